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

}  // namespace zv
