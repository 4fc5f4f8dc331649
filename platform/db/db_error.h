// The one exception type of the database layer. Its message is Portuguese and
// ready to be shown to the operator; start-up shows it and ends the program
// when the main database cannot be reached.
#pragma once

#include <QString>

#include <stdexcept>

namespace zv {

class DbError : public std::runtime_error {
public:
    enum class Kind {
        Connection,       // connection file missing or wrong, server unreachable
        Statement,        // the database refused a statement
        UniqueViolation,  // a statement broke a unique or primary key
        RowNotFound,      // the row to update or delete is gone (changed by another station)
        Usage,            // the program used a dataset wrongly (closed, no such field, not editing)
        Conversion,       // a value does not convert to the field's type, or lies beyond what a column holds
        Conflict,         // another station held what the transaction needed (deadlock, serialisation
                          // failure, a busy SQLite file): the database undid the transaction, which
                          // may be run again from its start
        Refused,          // the rules the program keeps on its data refused what the transaction wrote
                          // (the guard of platform/db/write_guard.h): it was rolled back, nothing of it
                          // is written; the message names the rule and what to change
    };

    DbError(Kind kind, const QString& message, const QString& detail = {}, const QString& nativeCode = {});

    Kind kind() const { return kind_; }
    // The Portuguese message for the operator.
    const QString& message() const { return message_; }
    // Technical detail for the log (the statement, the driver's own text); never shown alone.
    const QString& detail() const { return detail_; }
    // The engine's own error code (SQLSTATE on PostgreSQL, result code on SQLite), when known.
    const QString& nativeCode() const { return nativeCode_; }
    bool isUniqueViolation() const { return kind_ == Kind::UniqueViolation; }
    bool isConflict() const { return kind_ == Kind::Conflict; }

private:
    Kind kind_;
    QString message_;
    QString detail_;
    QString nativeCode_;
};

}  // namespace zv
