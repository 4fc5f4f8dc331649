// The codes the program gives rows of tables whose key is a plain number it
// chooses (ContasReceber, LancBancario, LancamentosEstoques: no identity
// column, as other programs of the shop write them too).
//
// On PostgreSQL a table that has its code sequence (codeSequence(): made by
// the schema, set past the highest code then) takes its codes from it: a
// sequence hands a number to each transaction at once and never makes one
// wait for another, so finishes of different sales never queue on their
// receipts' or stock movements' numbers. A code so taken is never taken
// again, whether its transaction commits or not (a transaction undone, or
// rows deleted, leave a gap). Another program that numbers by the highest
// code + 1 and went past the sequence is followed: the next code is the one
// after its highest. One that takes a code the sequence was about to hand
// out makes the insert fail on the key: catchUpCodes() moves the sequence
// past the highest code, and the row is numbered again.
//
// Without a sequence (SQLite, SQL Server, a table the schema did not give
// one) a code is the highest + 1, read under a lock held to the end of the
// caller's transaction: SQLite's transaction holds the whole file already,
// SQL Server's read takes its range lock, PostgreSQL locks the table.
#pragma once

#include <QString>

#include <vector>

namespace zv {

class Database;

// "zv_contasreceber_codigo": the sequence of `table`'s column `column`.
QString codeSequence(const QString& table, const QString& column);

// Whether `table` takes its codes of `column` from its sequence on `db`.
bool numberedBySequence(Database& db, const QString& table, const QString& column);

// `count` new codes of `table`'s `column`, in ascending order. Without a
// sequence they come under the lock of the caller's transaction, which
// must be open.
std::vector<qint64> takeCodes(Database& db, const QString& table, const QString& column, int count);

// After an insert refused on the key: a sequence is moved past the highest
// code the table holds (no effect without one).
void catchUpCodes(Database& db, const QString& table, const QString& column);

// Schema: the sequence of `table`'s `column` made on PostgreSQL (when it is
// not there yet) and set past the highest code the table holds; nothing on
// the other engines.
void createCodeSequence(Database& db, const QString& table, const QString& column);

}  // namespace zv
