// The rows of an executed query held apart from the driver. PostgreSQL's
// driver frees a prepared statement on the server, a round trip that waits
// for the server without a bound, when its query object goes; the database
// layer lets that object go while the statement's deadline still holds and
// hands its callers a copy of the result instead, every row read while the
// deadline holds.
#pragma once

#include <QSqlQuery>

namespace zv {

// A query over a copy of `executed`'s result: its columns, rows, rows
// changed and error (no last identity: PostgreSQL's driver asks the server
// for one, and an identity comes back by RETURNING). `executed` is walked
// to its end.
QSqlQuery heldCopy(QSqlQuery& executed);

}  // namespace zv
