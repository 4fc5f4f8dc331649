// A connection to one database (SQLite file, PostgreSQL or SQL Server),
// opened from connection settings or a connection file of the station
// folder. Statements run through the engine's Dialect; errors come as
// DbError with Portuguese messages. A Database belongs to the thread that
// opened it.
#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/params.h"

class QSqlError;
class QSqlField;

namespace zv {

struct OpenedLink;

// One column of a table as the database holds it.
struct ColumnInfo {
    QString name;  // as the database reports it
    FieldKind kind = FieldKind::Unknown;
    int size = 0;           // characters of a text column; 0 = unbounded or not text
    bool identity = false;  // given by the database on insert
    bool key = false;       // part of the primary key
};

struct TableInfo {
    QString name;
    bool exists = false;
    std::vector<ColumnInfo> columns;

    // The column called `name` (without regard to case), or nullptr.
    const ColumnInfo* column(const QString& name) const;
    // The identity column's name, empty when the table has none.
    QString identityColumn() const;
    QStringList keyColumns() const;
};

// What a transaction's end means to rows kept in memory (a dataset's):
// rows written or read inside a transaction follow it, kept when it is
// committed into the transaction around it (or for good), undone with it
// when it is rolled back or goes with a lost connection.
class TransactionRows {
public:
    virtual ~TransactionRows() = default;
    // The transaction or savepoint that ran at depth `outer` + 1 ended:
    // `kept` (committed) or undone.
    virtual void transactionEnded(int outer, bool kept) = 0;
};

// Values of one row for Database::insert, by column name.
using ColumnValues = std::vector<std::pair<QString, QVariant>>;

class Database {
public:
    // What opening a SQLite file that is not there does. A station's
    // connection file names a database that must exist (a file renamed or a
    // wrong folder is refused, never replaced by an empty one): only the
    // demonstration and the installation create one, and say so.
    enum class Missing { Refuse, Create };

    // Opens a connection. SQLite: write-ahead logging and a 10 s busy wait
    // are switched on; a file missing is created (with its folder) when
    // `missing` says so or when the settings come from no connection file
    // (`source` empty: made by the program itself), and refused otherwise.
    // Throws DbError (Kind::Connection) with a Portuguese message.
    static std::shared_ptr<Database> open(const ConnectionSettings& settings, Missing missing = Missing::Refuse);
    // Reads the connection file of the station folder and opens it.
    static std::shared_ptr<Database> openFile(const QString& fileName, Missing missing = Missing::Refuse);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return dialect_.engine(); }
    // A PostgreSQL link in clear to another machine that the connection file
    // did not ask for (a server without TLS, never reached over TLS): the
    // warning the start shows, naming what secures it; empty otherwise.
    QString linkWarning() const;
    const Dialect& dialect() const { return dialect_; }
    const ConnectionSettings& settings() const { return settings_; }
    // Whether the connection is open now (one found lost is closed until
    // it is opened again). The driver's connection itself is never handed
    // out: every statement goes through this class, where the write guard
    // sees what it writes.
    bool isOpen() const { return qdb_.isOpen(); }

    // Runs a statement that returns no rows; the number of rows it changed.
    int execute(const QString& statement, const Params& params = {});
    // The first column of the first row, or a null QVariant when no row.
    QVariant scalar(const QString& statement, const Params& params = {});
    // Inserts one row and returns the identity the database gave it (null
    // when the table has no identity column). No values: a row of defaults.
    QVariant insert(const QString& table, const ColumnValues& values);
    // Inserts `rows`, each a value for every column of `columns` in order,
    // many rows to a statement, all or none (in the caller's transaction,
    // or in one of its own when they take more than one statement); nothing
    // is handed back. Texts are refused beyond their column as by insert(),
    // before any row is written.
    void insertRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows);
    // Runs a statement and hands back the executed query (forward only), for
    // readers that walk a result themselves.
    QSqlQuery run(const QString& statement, const Params& params = {});
    // A read this connection runs again and again (the write guard's, at
    // every commit): on SQLite and PostgreSQL its statement is prepared once
    // per connection and kept (until the connection goes or forgetTables()),
    // its rows handed to `read` and the statement reset before this returns;
    // on SQL Server as run(). Raises DbError as run().
    void readPrepared(const QString& statement, const Params& params,
                      const std::function<void(QSqlQuery&)>& read);
    // After the rows of a query of run() were walked: raises the error of
    // a result whose rows stopped coming (the connection lost half-way),
    // so that a part of a result is never taken for the whole.
    void checkFetched(const QSqlQuery& query, const QString& statement);
    // What this connection committed is on disk when it returns: under a
    // LaterSync (below), the log synced now when anything was written since
    // its last sync; otherwise every commit was synced by itself already.
    // Called before anything those commits hold leaves the station (a note
    // sent to the authority, a receipt printed). Throws DbError when the
    // disk refuses the sync.
    void syncCommitted();
    // Counts every statement of this connection that may write (all but
    // plain reads) and every rollback: rows kept in memory since a count
    // was taken are still as stored, as far as this connection knows, while
    // the count is unchanged.
    quint64 writes() const { return writes_; }
    // Sees every statement as the engine receives it, with the values bound
    // to its placeholders in order, just before it runs (a reader of what
    // an operation asks of the database, such as the query-plan checks).
    using StatementObserver = std::function<void(const QString& sql, const QVariantList& values)>;
    void setStatementObserver(StatementObserver observer) { observer_ = std::move(observer); }

    // At start-up, on SQLite: reads again the statistics of the tables that
    // have grown well past the rows they describe, for at most `budgetMs`
    // (sqlite_statistics.h); the tables read. Nothing on the other engines,
    // whose server keeps its statistics itself.
    QStringList refreshGrownStatistics(int budgetMs);
    // The tables that refreshGrownStatistics() would read again now (none
    // on the other engines).
    QStringList statisticsBehind();

    // Whether the write guard (write_guard.h) checks what this connection
    // writes: on for every connection, off for one to another program's
    // database, which keeps no rows of this program.
    void setGuarded(bool on);
    bool guarded() const { return guarded_; }

    // Transactions. begin() inside a transaction sets a savepoint: the inner
    // commit() keeps its work for the outer one, the inner rollback() undoes
    // only it. On SQLite the outermost transaction takes the write lock at
    // once (BEGIN IMMEDIATE), so two stations never deadlock on an upgrade.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }
    // A trial of `work`: run in a transaction of its own, what it wrote
    // checked by the write guard as its commit would check it, and then
    // undone whatever happens. Returns the guard's refusal (empty: the
    // commit would keep it); any other error of the work is raised. Only
    // outside a transaction.
    QString trialRun(const std::function<void()>& work);
    // Rows told when the transactions they were written in end (only while
    // a transaction is open; a transaction's end forgets them all).
    void enlist(TransactionRows* rows);
    void delist(TransactionRows* rows);

    // Runs `statement` (a setting of the session: a time-out, a search
    // path) now, and again each time the connection is opened again.
    void keepForSession(const QString& statement);

    // What the database says about a table (cached; forgetTables() after DDL).
    const TableInfo& tableInfo(const QString& table);
    bool tableExists(const QString& table) { return tableInfo(table).exists; }
    // Reads at once what tableInfo() would read of each of `tables` not yet
    // known (on PostgreSQL one statement for all, instead of one a table).
    void readTableInfos(const QStringList& tables);
    void forgetTables() {
        tables_.clear();
        sqliteCollectors_.clear();
        dropPrepared();  // planned on the tables as they were
        dropKept();
    }

    // The kind of a result column, from the driver's own type information.
    FieldKind kindOf(const QSqlField& field) const;
    // A DbError for a failed statement.
    DbError error(const QSqlError& error, const QString& statement) const;

private:
    Database(const ConnectionSettings& settings, const QString& connectionName);
    void exec(const QString& statement);
    TableInfo readTableInfo(const QString& table);
    // A lost connection (see reconnect.h): reconnect() opens it again and
    // runs the session's statements; ensureConnected() does it before a
    // statement outside a transaction; failure() is the error of a failed
    // statement and closes a connection it finds lost; connectionLost()
    // closes it and tells the hook once, however it was found lost;
    // checkIdleConnection() tries a connection left idle before a write.
    void reconnect();
    bool reconnectHeld() const;
    void ensureConnected();
    DbError failure(const QSqlError& error, const QString& statement);
    // The error of a statement whose answer did not come within the
    // connection's CommandTimeout (the link was cut: lost, as above).
    DbError overdue(const QString& statement);
    // Runs `attempt` (a statement of this connection) under the connection's
    // CommandTimeout; `late`: it failed because the deadline passed.
    bool bounded(const std::function<bool()>& attempt, bool& late);
    // Frees statements prepared on the session (`clear` empties the place
    // that keeps them): a server frees each as its query goes, within the
    // deadline.
    void freeStatements(const std::function<void()>& clear);
    void connectionLost();
    // PostgreSQL: the sessions this connection gave up, ended on the server
    // once a new one is open (see endAbandonedSessions).
    void endAbandonedSessions();
    // A new connection object of the same settings in place of the one in use.
    void freshConnection();
    void checkIdleConnection();
    // The write guard's side (write_guard.cpp): whether it checks this
    // connection, whether a statement or a table is one it watches, the
    // collectors of the session made before a transaction begins, and the
    // check of what the transaction wrote before it commits.
    friend class UncheckedWrites;
    friend class LaterSync;
    // The tests' look below the connection (tests/support/database_probe.h):
    // a query plan's work, the engine's lock waits, a link cut under it.
    friend class DatabaseProbe;
    // A statement the guard could not follow (SQLite's "insert or replace"
    // on a watched table deletes rows without telling the collectors):
    // refused before it runs.
    void refuseUnwatchableWrite(const QString& sql) const;
    bool guardActive() const;
    bool watchesStatement(const QString& sql) const;
    bool watchesTable(const QString& table) const;
    void prepareCollectors();
    void checkWrites();
    QSqlQuery runUnobserved(const QString& statement);
    // readPrepared(), seen by the statement observer only when `observed`
    // (the guard's own bookkeeping is not the operation's).
    void dropPrepared();
    void readKept(const QString& statement, const Params& params, const std::function<void(QSqlQuery&)>& read,
                  bool observed);
    // The transaction of depth depth_ + 1 ended: tells the enlisted rows.
    void ended(bool kept);
    void commitLevel();

    ConnectionSettings settings_;
    Dialect dialect_;
    QString connectionName_;
    QSqlDatabase qdb_;
    // SQLite: this process's mark beside the file while it is open
    // (sqlite_use_mark.h); it goes after the connection closes.
    std::shared_ptr<void> useMark_;
    int depth_ = 0;
    // PostgreSQL: savepoints committed and not yet released, the first of
    // them set at depth depth_ (the others inside it).
    bool releasePending_ = false;
    quint64 writes_ = 0;
    StatementObserver observer_;
    std::map<QString, TableInfo> tables_;  // by lower-case name
    QStringList sessionStatements_;
    std::vector<TransactionRows*> enlisted_;
    bool lost_ = false;                   // found lost, not yet opened again
    QElapsedTimer lastUsed_;              // since the last statement that worked
    QElapsedTimer lastReconnectFailure_;  // invalid after a reconnection that worked
    QElapsedTimer statisticsAge_;         // SQLite: since its statistics were last refreshed
    QString reconnectMessage_, reconnectDetail_;
    std::unique_ptr<OpenedLink> link_;  // PostgreSQL: TLS and the guard of a clear link
    // PostgreSQL: the sessions lost and not yet ended on the server (their
    // process and start, as OpenedLink names them).
    std::vector<std::pair<qint64, qint64>> abandoned_;
    // After a statement's deadline passed, the connection is not opened
    // again until the thread's event loop has run (the operator is told
    // first), and for no longer than kHoldAfterDeadlineMs: every statement
    // meanwhile fails at once with this message.
    std::shared_ptr<bool> holdReconnect_ = std::make_shared<bool>(false);
    QElapsedTimer heldSince_;
    QString heldMessage_;
    bool guarded_ = true;
    int unchecked_ = 0;             // UncheckedWrites alive
    int laterSync_ = 0;             // LaterSync alive that left the commits unsynced
    quint64 syncedWrites_ = 0;      // writes_ at the last sync under them
    bool uncheckedTx_ = false;      // one lived inside the transaction open now
    bool watchedWrite_ = false;     // the transaction ran a statement naming a watched table
    bool collectorsReady_ = false;  // the session's table of values noted is there
    std::set<QString> sqliteCollectors_;  // tables with this connection's triggers
    std::map<QString, QSqlQuery> prepared_;  // readPrepared's statements, by their text
    // PostgreSQL: the statements with values run() prepared and ran more
    // than once, kept by their text for their next run (one exchange with
    // the server instead of three: no PREPARE, no DEALLOCATE), the least
    // recently used freed beyond kKeptStatements. Only on a session that
    // plans each run.
    struct KeptStatement {
        QSqlQuery query;
        quint64 lastUse = 0;
    };
    std::map<QString, KeptStatement> kept_;
    quint64 keptUses_ = 0;
    std::unordered_set<size_t> ranOnce_;  // the texts' hashes
    // The statements of a closed connection, kept until its driver is gone
    // (retireStatements).
    std::vector<QSqlQuery> retired_;
    void retireStatements();
    bool ranBefore(const QString& sql);
    std::optional<QSqlQuery> takeKept(const QString& sql);
    void keep(const QString& sql, QSqlQuery query);
    void dropKept();
};

// A transaction for one block: commit() keeps the work; leaving the block
// without commit() rolls it back (also when an exception leaves it).
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Database& db_;
    bool done_ = false;
};

// The commits of one road that is done again from its start when it is cut
// before its end (the finish of a sale, told finished only once it
// returns), put on disk together instead of one by one. While it lives, the
// connection's commits on SQLite (in write-ahead logging) are kept in the
// log without a sync of their own; Database::syncCommitted() syncs the log
// before anything of them leaves the station, and the end of the scope
// syncs what is still pending and syncs every commit again: what the road
// committed is on disk before the road returns. A power cut in between
// loses at most the commits since the last sync, as a cut in the middle of
// the road's exchange with the authority would. On PostgreSQL and SQL
// Server nothing changes: the server syncs each commit. Made outside a
// transaction (inside one it changes nothing).
class LaterSync {
public:
    explicit LaterSync(Database& db);
    ~LaterSync();
    LaterSync(const LaterSync&) = delete;
    LaterSync& operator=(const LaterSync&) = delete;

private:
    Database& db_;
    bool deferred_ = false;
};

// Runs `work` inside a transaction and commits it. When the database undoes
// the transaction because another station held what it needed (DbError
// Kind::Conflict: a deadlock, a serialisation failure, a SQLite file busy
// past its wait), the work runs again from its start after a short random
// pause, at most `attempts` times in all; then the conflict is raised. The
// work must read again whatever it depends on. Inside a transaction already
// open only the outermost one can be run again: `work` runs once, in a
// savepoint, and a conflict goes up to the caller.
void runTransaction(Database& db, const std::function<void()>& work, int attempts = 5);

}  // namespace zv
