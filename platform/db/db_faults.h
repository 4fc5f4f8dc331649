// What a failure of each database engine means to the operator: the kind of
// fault and the Portuguese sentence shown (the server's own text goes to the
// detail and the support log, after the sentence only for the faults the
// operator cannot tell apart).
#pragma once

#include <QString>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"

namespace zv {

struct EngineFault {
    DbError::Kind kind = DbError::Kind::Statement;
    QString sentence;
    bool withServerText = true;
};

// The sentence of a connection lost.
const QString& lostConnectionSentence();

// The fault of the native error `code` with the server's `text`. SQLite:
// `file` is the database file, whose disk is looked at when the engine
// could not write (a full disk shows as an input/output error when the
// file's shared memory cannot grow).
EngineFault engineFault(Engine engine, const QString& code, const QString& text, const QString& file = {});

// The server's `text` of a failure of `statement` as the support log keeps
// it: its first line (the error's kind, with the table, column and
// constraint it names), without the values of the row. A server tells the
// row it refused in lines of their own (PostgreSQL's DETAIL: "Key
// (cpf)=(123.456.789-09) already exists", "Failing row contains (...)") and
// in quotes or parentheses within the line ('invalid input syntax for type
// integer: "4111111111111111"', SQL Server's "The duplicate key value is
// (...)"): those lines are dropped, and a quoted or bracketed text is kept
// only when it is a name the statement uses (a table, a column, or a
// constraint named after them), else it reads "(valor omitido)"; so is a
// run of five or more digits anywhere. The statement itself holds no
// values (they are bound).
QString serverTextWithoutValues(const QString& text, const QString& statement);

}  // namespace zv
