// The guard of what a transaction writes, called by the database layer
// itself before every commit, whatever wrote the rows (a dataset's post, a
// statement run by hand, many rows at once): so that a rule guarding data
// holds on every road, also on the roads nobody remembered.
//
// The program registers one guard at start-up (setWriteGuard) and the
// layer calls it for every connection (a connection to another program's
// database opts out: Database::setGuarded(false)). The guard names the
// columns that tell what a written row belongs to (WatchedColumn: the sale
// of an item, the user of a register's movement); the database notes, for
// every row a statement inserts, changes or deletes in those tables, each
// such value as it was and as it is (its collectors: triggers that write
// into a table of the session, zv_touched, emptied as it is read), and
// before the commit hands the values noted to WriteGuard::check, inside
// the transaction. A check that refuses raises DbError (Kind::Refused)
// with the message to show: the transaction is rolled back whole and
// nothing of it is written. A write outside a transaction that names a
// watched table runs in a transaction of its own, checked the same way.
//
// Collectors: SQLite's are temporary triggers of each connection, made when
// the connection first begins a transaction (and again for a table made
// later); PostgreSQL's and SQL Server's live in the database, made by a
// schema step (installWriteCollectors), and note only for the sessions of
// this program (PostgreSQL: the session setting zovar.collect; SQL Server:
// the session's table #zv_touched).
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zv {

class Database;

// A column whose value tells what a row belongs to, and the kind of thing
// it names (a number of the guard's own: a sale, a register...).
struct WatchedColumn {
    QString table;
    QString column;
    int kind = 0;
    // On an update, the row is noted only when one of these columns is
    // written (SQLite: named by the statement; PostgreSQL: changed; SQL
    // Server: on every update), matched by `column`; empty: on every
    // update. Each column of a table is noted by its own list, whatever
    // another column of the table is noted for.
    QStringList changes = {};
    // The row's own key, that pairs a row as it was with the row as it is
    // (with `changes`; empty: `column`).
    QString rowKey = {};
    // Only rows whose column `onlyColumn` holds the text `onlyValue` are
    // noted (empty: every row).
    QString onlyColumn = {};
    QString onlyValue = {};
};

// A value noted: of a watched column, in a row written, before or after.
struct Touched {
    int kind = 0;
    QString key;
    bool operator==(const Touched&) const = default;
};

class WriteGuard {
public:
    virtual ~WriteGuard() = default;
    virtual const std::vector<WatchedColumn>& watched() const = 0;
    // Inside the transaction, before its commit: what it wrote, each value
    // once. Raises DbError (Kind::Refused) to refuse it.
    virtual void check(Database& db, const std::vector<Touched>& touched) = 0;
};

// The refusal of a write that a watched table took from outside the data
// layer's transactions (below the connection, or a statement alone), which
// the collectors raise on the spot: on SQLite as the statement runs, on
// PostgreSQL at its commit when nothing read what it noted. The message the
// operator reads; Database's errors that carry it are Kind::Refused.
QString uncheckedWriteRefusal();

// The guard of every connection (null: none).
void setWriteGuard(std::shared_ptr<WriteGuard> guard);
const std::shared_ptr<WriteGuard>& writeGuard();

// Makes the collectors that live in the database (PostgreSQL, SQL Server)
// for `watched`: one trigger per table and kind of statement, made again
// when it is there. Nothing on SQLite, whose collectors live in each
// connection. Inside the caller's transaction (a schema step).
void installWriteCollectors(Database& db, const std::vector<WatchedColumn>& watched);

// Writes without the check while it lives (the program's own schema steps,
// which repair rows written before a rule was kept; an import of the shop's
// past): what they touch is not checked at the commit. Made inside a
// transaction, it leaves that whole transaction unchecked.
class UncheckedWrites {
public:
    explicit UncheckedWrites(Database& db);
    ~UncheckedWrites();
    UncheckedWrites(const UncheckedWrites&) = delete;
    UncheckedWrites& operator=(const UncheckedWrites&) = delete;

private:
    Database& db_;
};

}  // namespace zv
