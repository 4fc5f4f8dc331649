// What a test reaches below a Database, which the program never does: the
// driver's connection, to read the work a query plan did, to count the
// engine's lock waits, or to close the link under the connection as a
// driver that saw it go does. A write through it inside a transaction is
// noted by the collectors and checked at the commit like any other.
#pragma once

#include <QSqlDatabase>

#include "platform/db/database.h"

namespace zv {

class DatabaseProbe {
public:
    static QSqlDatabase connection(const Database& db) { return db.qdb_; }
};

}  // namespace zv
