#include "platform/db/write_guard.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace zv {

namespace {

// The watched columns by table (lower-case name), in the guard's order.
std::map<QString, std::vector<WatchedColumn>> byTable(const std::vector<WatchedColumn>& watched) {
    std::map<QString, std::vector<WatchedColumn>> out;
    for (const WatchedColumn& w : watched) out[w.table.toLower()].push_back(w);
    return out;
}

// The guard registered, with the pattern of the statements that name one
// of its tables as a word (the table a statement writes, or one it reads
// while writing: never less than what it may write).
struct Registered {
    std::shared_ptr<WriteGuard> guard;
    QRegularExpression names;
    std::vector<QString> tables;  // lower case
};

Registered& registered() {
    static Registered r;
    return r;
}

// Statements that change no row (the schema, the session, transactions).
bool changesNoRow(const QString& sql) {
    static const QRegularExpression head(
        QStringLiteral("^\\s*(create|alter|drop|pragma|begin|commit|rollback|savepoint|release|analyze|"
                       "vacuum|reindex|explain)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return head.match(sql).hasMatch();
}

const char* kEvents[] = {"INSERT", "UPDATE", "DELETE"};

// The noted value that says a PostgreSQL transaction wrote a watched table:
// its commit is refused while it is there (the check reads it away).
constexpr int kWrittenMark = 0;

// The refusal as an SQL literal.
QString refusalLiteral() {
    QString text = uncheckedWriteRefusal();
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString triggerName(const QString& table, int event) {
    return QStringLiteral("zv_w_%1_%2").arg(table.toLower()).arg(QChar(u"iud"[event]));
}

// The condition of the rows a column is noted for (" AND ...", or nothing),
// its columns named with `prefix`; the value a literal of plain letters.
QString onlyRows(const WatchedColumn& c, const QString& prefix) {
    if (c.onlyColumn.isEmpty()) return {};
    QString value = c.onlyValue;
    value.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral(" AND %1%2 = '%3'").arg(prefix, c.onlyColumn, value);
}

// A table's watched columns grouped by the columns whose update notes them
// (empty: any update), each group in the guard's order: each entry of a
// table is noted only on an update of its own columns, never because
// another entry's were written.
std::vector<std::vector<WatchedColumn>> byChanges(const std::vector<WatchedColumn>& columns) {
    std::vector<std::vector<WatchedColumn>> out;
    for (const WatchedColumn& c : columns) {
        QStringList mine = c.changes;
        mine.sort(Qt::CaseInsensitive);
        const auto same = std::find_if(out.begin(), out.end(), [&](const std::vector<WatchedColumn>& g) {
            QStringList theirs = g.front().changes;
            theirs.sort(Qt::CaseInsensitive);
            return theirs.join(u',').toLower() == mine.join(u',').toLower();
        });
        if (same == out.end())
            out.push_back({c});
        else
            same->push_back(c);
    }
    return out;
}

// SQLite: a temporary trigger of the connection per table and statement
// (an update: per group of columns noted on the same columns' update,
// `group` numbering them), for `columns`.
QString sqliteTrigger(const QString& table, const std::vector<WatchedColumn>& columns, int event, int group = 0) {
    // A statement alone (the data layer runs each write of a watched table
    // in a transaction): nothing would read what it notes before the next
    // transaction's commit, which it would refuse in its own name.
    QString body = QStringLiteral("SELECT RAISE(ABORT, %1) WHERE zv_autocommit() = 1; ").arg(refusalLiteral());
    const QStringList changes = event == 1 && !columns.empty() ? columns.front().changes : QStringList();
    for (const WatchedColumn& c : columns)
        for (const char* row : {"old", "new"}) {
            if ((event == 0 && row[0] == 'o') || (event == 2 && row[0] == 'n')) continue;
            body += QStringLiteral("INSERT OR IGNORE INTO zv_touched (kind, k) SELECT %1, CAST(%2.%3 AS TEXT) "
                                   "WHERE %2.%3 IS NOT NULL%4; ")
                        .arg(c.kind)
                        .arg(QLatin1String(row), c.column, onlyRows(c, QLatin1String(row) + u'.'));
        }
    const QString what = changes.isEmpty()
                             ? QString::fromLatin1(kEvents[event])
                             : QStringLiteral("UPDATE OF ") + changes.join(QStringLiteral(", "));
    const QString name = group == 0 ? triggerName(table, event) : triggerName(table, event) + QString::number(group);
    return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.%3 BEGIN %4END")
        .arg(name, what, table, body);
}

// The values of a statement's rows: PostgreSQL's transition tables,
// SQL Server's inserted and deleted. On an update, a column noted only for
// some columns' update is noted from the rows as they were and are, paired
// by its row's key, of which one of those columns changed.
QString noted(const std::vector<WatchedColumn>& columns, int event, const QString& oldRows,
              const QString& newRows, const QString& textType) {
    QStringList parts;
    for (const WatchedColumn& c : columns) {
        if (event == 1 && !c.changes.isEmpty()) {
            const QString key = c.rowKey.isEmpty() ? c.column : c.rowKey;
            QStringList changed;
            for (const QString& col : c.changes) changed << QStringLiteral("n.%1 IS DISTINCT FROM o.%1").arg(col);
            for (const char* side : {"n", "o"})
                parts << QStringLiteral("SELECT %1 AS kind, CAST(%9.%2 AS %3) AS k FROM %4 n JOIN %5 o ON o.%6 = n.%6 "
                                        "WHERE (%7)%8")
                             .arg(c.kind)
                             .arg(c.column, textType, newRows, oldRows, key, changed.join(QStringLiteral(" OR ")),
                                  onlyRows(c, QStringLiteral("n.")), QLatin1String(side));
            continue;
        }
        for (const QString* rows : {&oldRows, &newRows}) {
            if ((event == 0 && rows == &oldRows) || (event == 2 && rows == &newRows)) continue;
            parts << QStringLiteral("SELECT %1 AS kind, CAST(%2 AS %3) AS k FROM %4 WHERE 1 = 1%5")
                         .arg(c.kind)
                         .arg(c.column, textType, *rows, onlyRows(c, QString()));
        }
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace

QString uncheckedWriteRefusal() {
    return QStringLiteral("Uma gravação numa tabela de dinheiro foi feita por fora da conferência do programa e foi "
                          "recusada: grave pelo programa, que confere o dinheiro antes de guardar. Nada foi gravado.");
}

void setWriteGuard(std::shared_ptr<WriteGuard> guard) {
    Registered& r = registered();
    r.tables.clear();
    QStringList words;
    if (guard)
        for (const auto& [table, columns] : byTable(guard->watched())) {
            words << QRegularExpression::escape(table);
            r.tables.push_back(table);
        }
    r.names = QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(words.join(u'|')),
                                 QRegularExpression::CaseInsensitiveOption);
    r.guard = std::move(guard);
}

const std::shared_ptr<WriteGuard>& writeGuard() { return registered().guard; }

void installWriteCollectors(Database& db, const std::vector<WatchedColumn>& watched) {
    for (const auto& [table, columns] : byTable(watched)) {
        if (!db.tableExists(table)) continue;
        if (db.engine() == Engine::PostgreSQL) {
            for (int event = 0; event < 3; ++event) {
                const QString name = triggerName(table, event);
                db.execute(QStringLiteral(
                               "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $zv$ BEGIN "
                               "IF current_setting('zovar.collect', true) = 'on' THEN "
                               "INSERT INTO zv_touched (kind, k) SELECT DISTINCT x.kind, x.k FROM (%2) x "
                               "WHERE x.k IS NOT NULL ON CONFLICT DO NOTHING; "
                               "INSERT INTO zv_touched (kind, k) VALUES (%3, '') ON CONFLICT DO NOTHING; "
                               "END IF; RETURN NULL; END $zv$")
                               .arg(name,
                                    noted(columns, event, QStringLiteral("zv_old"), QStringLiteral("zv_new"),
                                          QStringLiteral("text")))
                               .arg(kWrittenMark));
                db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
                const QString transition = event == 0   ? QStringLiteral("NEW TABLE AS zv_new")
                                           : event == 2 ? QStringLiteral("OLD TABLE AS zv_old")
                                                        : QStringLiteral("OLD TABLE AS zv_old NEW TABLE AS zv_new");
                db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 REFERENCING %4 FOR EACH STATEMENT "
                                          "EXECUTE PROCEDURE %1()")
                               .arg(name, QLatin1String(kEvents[event]), table, transition));
            }
        } else if (db.engine() == Engine::SqlServer) {
            // One trigger for the three statements: a row of `deleted` is
            // a row as it was, one of `inserted` as it is.
            QStringList parts;
            for (const WatchedColumn& c : columns)
                for (const char* rows : {"deleted", "inserted"})
                    parts << QStringLiteral("SELECT %1 AS kind, CAST(%2 AS NVARCHAR(450)) AS k FROM %3 WHERE 1 = 1%4")
                                 .arg(c.kind)
                                 .arg(c.column, QLatin1String(rows), onlyRows(c, QString()));
            db.execute(QStringLiteral(
                           "CREATE OR ALTER TRIGGER zv_w_%1 ON %2 AFTER INSERT, UPDATE, DELETE AS BEGIN "
                           "SET NOCOUNT ON; IF OBJECT_ID('tempdb..#zv_touched') IS NOT NULL "
                           "INSERT INTO #zv_touched (kind, k) SELECT DISTINCT x.kind, x.k FROM (%3) x "
                           "WHERE x.k IS NOT NULL AND NOT EXISTS (SELECT 1 FROM #zv_touched t WHERE t.kind = "
                           "x.kind AND t.k = x.k); END")
                           .arg(table, table, parts.join(QStringLiteral(" UNION ALL "))));
        }
    }
}

UncheckedWrites::UncheckedWrites(Database& db) : db_(db) {
    ++db_.unchecked_;
    // Inside a transaction: what it writes is kept or undone as a whole,
    // so none of it is checked.
    if (db_.depth_ > 0) db_.uncheckedTx_ = true;
}

UncheckedWrites::~UncheckedWrites() { --db_.unchecked_; }

// ------------------------------------------------------ Database's side

bool Database::guardActive() const { return guarded_ && writeGuard() != nullptr; }

void Database::setGuarded(bool on) {
    if (on == guarded_) return;
    // Off: the session's collectors go, so that its writes are neither
    // noted nor refused; on again, they are made at the next transaction.
    if (!on && collectorsReady_ && qdb_.isOpen() && depth_ == 0) {
        if (engine() == Engine::SQLite) {
            // Every collector of the connection, whatever made it.
            QStringList triggers;
            {
                QSqlQuery q = runUnobserved(QStringLiteral(
                    "select name from sqlite_temp_master where type = 'trigger' and name like 'zv\\_w\\_%' escape '\\'"));
                while (q.next()) triggers << q.value(0).toString();
            }
            for (const QString& name : triggers) exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(name));
            exec(QStringLiteral("delete from zv_touched"));
        } else if (engine() == Engine::PostgreSQL) {
            exec(QStringLiteral("SET zovar.collect = 'off'"));
            exec(QStringLiteral("delete from zv_touched"));
        }
        collectorsReady_ = false;
        sqliteCollectors_.clear();
    }
    guarded_ = on;
}

bool Database::watchesStatement(const QString& sql) const {
    if (!guardActive()) return false;
    return registered().names.match(sql).hasMatch() && !changesNoRow(sql);
}

bool Database::watchesTable(const QString& table) const {
    if (!guardActive()) return false;
    const std::vector<QString>& tables = registered().tables;
    return std::find(tables.begin(), tables.end(), table.toLower()) != tables.end();
}

void Database::refuseUnwatchableWrite(const QString& sql) const {
    static const QRegularExpression replacing(QStringLiteral("\\b((insert|update)\\s+or\\s+replace|replace\\s+into)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (!replacing.match(sql).hasMatch()) return;
    const QString table = registered().names.match(sql).captured(1);
    throw DbError(DbError::Kind::Refused,
                  QStringLiteral("A gravação em %1 foi recusada: \"insert or replace\" apaga a linha que havia sem que "
                                 "a conferência do dinheiro a veja. Grave com insert ou update. Nada foi gravado.")
                      .arg(table),
                  sql);
}

QSqlQuery Database::runUnobserved(const QString& statement) {
    ensureConnected();
    QSqlQuery q(qdb_);
    q.setForwardOnly(true);
    bool late = false;
    if (!bounded([&] { return q.exec(statement); }, late))
        throw late ? overdue(statement) : failure(q.lastError(), statement);
    lastUsed_.start();
    return q;
}

void Database::readPrepared(const QString& statement, const Params& params,
                            const std::function<void(QSqlQuery&)>& read) {
    // Reads only: a write goes through run(), where the guard sees it.
    if (!statement.trimmed().left(6).startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Uma leitura preparada só lê (select): grave pelo comando comum."), statement);
    readKept(statement, params, read, true);
}

void Database::readKept(const QString& statement, const Params& params, const std::function<void(QSqlQuery&)>& read,
                        bool observed) {
    if (engine() == Engine::SqlServer) {
        QSqlQuery q = run(statement, params);
        read(q);
        return;
    }
    QVariantList values;
    const QString sql = dialect_.render(statement, params, values);
    if (observed && observer_) observer_(sql, values);
    ensureConnected();
    // Out of the kept ones while it runs: whatever the reading meets (the
    // connection lost, an error) takes only this one with it.
    std::optional<QSqlQuery> q;
    bool prepared = false;
    if (auto kept = prepared_.find(sql); kept != prepared_.end()) {
        q.emplace(std::move(kept->second));
        prepared_.erase(kept);
        prepared = true;
    } else {
        q.emplace(qdb_);
        // PostgreSQL reads the whole answer within exec(), under the
        // statement's deadline (as run()).
        q->setForwardOnly(engine() != Engine::PostgreSQL);
        q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    const auto attempt = [&] {
        if (!prepared && !(prepared = q->prepare(sql))) return false;
        for (qsizetype i = 0; i < values.size(); ++i) q->bindValue(static_cast<int>(i), values[i]);
        return q->exec();
    };
    bool late = false;
    if (!bounded(attempt, late)) throw late ? overdue(sql) : failure(q->lastError(), sql);
    lastUsed_.start();
    read(*q);
    checkFetched(*q, sql);
    // Reset, so that it holds no snapshot of the file until it runs again.
    q->finish();
    if (qdb_.isOpen()) prepared_.emplace(sql, std::move(*q));
}

void Database::dropPrepared() {
    if (!prepared_.empty()) freeStatements([this] { prepared_.clear(); });
}

void Database::prepareCollectors() {
    if (!guardActive()) return;
    const WriteGuard& guard = *writeGuard();
    if (!collectorsReady_) {
        switch (engine()) {
            case Engine::SQLite:
                exec(QStringLiteral(
                    "CREATE TEMP TABLE IF NOT EXISTS zv_touched (kind INTEGER NOT NULL, k TEXT NOT "
                    "NULL, PRIMARY KEY (kind, k)) WITHOUT ROWID"));
                // The rows a conflict clause replaces are deleted with
                // their delete triggers, the collectors' included.
                exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
                break;
            case Engine::PostgreSQL:
                // Emptied by the check as it reads it: a table the server
                // empties at every commit is truncated (its files cut, its
                // index made again) at each commit that touched any
                // temporary table, most of the commit's time.
                exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zv_touched (kind integer NOT NULL, k text NOT "
                                    "NULL, PRIMARY KEY (kind, k))"));
                // The collectors mark a transaction that wrote a watched
                // table; at its commit the mark must have been read away by
                // the check, or the commit is refused: a write the data
                // layer did not see (below the connection, or a statement
                // alone) is never kept unchecked nor left to the next.
                exec(QStringLiteral("CREATE OR REPLACE FUNCTION pg_temp.zv_unread() RETURNS trigger LANGUAGE "
                                    "plpgsql AS $zv$ BEGIN IF EXISTS (SELECT 1 FROM zv_touched WHERE kind = %1) "
                                    "THEN RAISE EXCEPTION USING ERRCODE = 'ZV001', MESSAGE = %2; END IF; "
                                    "RETURN NULL; END $zv$")
                         .arg(kWrittenMark)
                         .arg(refusalLiteral()));
                exec(QStringLiteral("DROP TRIGGER IF EXISTS zv_unread ON zv_touched"));
                exec(QStringLiteral("CREATE CONSTRAINT TRIGGER zv_unread AFTER INSERT ON zv_touched DEFERRABLE "
                                    "INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.kind = %1) EXECUTE PROCEDURE "
                                    "pg_temp.zv_unread()")
                         .arg(kWrittenMark));
                exec(QStringLiteral("SET zovar.collect = 'on'"));
                break;
            case Engine::SqlServer:
                exec(QStringLiteral("IF OBJECT_ID('tempdb..#zv_touched') IS NULL CREATE TABLE #zv_touched (kind "
                                    "INT NOT NULL, k NVARCHAR(450) NOT NULL, PRIMARY KEY (kind, k))"));
                break;
        }
        collectorsReady_ = true;
        sqliteCollectors_.clear();
    }
    if (engine() != Engine::SQLite) return;
    if (sqliteCollectors_.size() == registered().tables.size()) return;
    const auto watched = byTable(guard.watched());
    // The tables and columns as the file holds them now, read without
    // counting as writes (the connection's count is about rows).
    std::set<QString> tables;
    {
        QSqlQuery q = runUnobserved(QStringLiteral("select lower(name) from sqlite_master where type = 'table'"));
        while (q.next()) tables.insert(q.value(0).toString());
    }
    for (const auto& [table, columns] : watched) {
        if (sqliteCollectors_.count(table) || !tables.count(table)) continue;
        std::set<QString> names;
        {
            QSqlQuery q = runUnobserved(QStringLiteral("select lower(name) from pragma_table_info('%1')").arg(table));
            while (q.next()) names.insert(q.value(0).toString());
        }
        std::vector<WatchedColumn> present;
        for (const WatchedColumn& c : columns)
            if (names.count(c.column.toLower())) present.push_back(c);
        exec(sqliteTrigger(table, present, 0));
        exec(sqliteTrigger(table, present, 2));
        int group = 0;
        for (const std::vector<WatchedColumn>& same : byChanges(present)) exec(sqliteTrigger(table, same, 1, group++));
        sqliteCollectors_.insert(table);
    }
}

QString Database::trialRun(const std::function<void()>& work) {
    if (depth_ != 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Um ensaio de gravação pede uma conexão sem transação aberta."));
    begin();
    try {
        work();
        if (watchedWrite_) checkWrites();
    } catch (const DbError& e) {
        if (depth_ > 0) rollback();
        if (e.kind() != DbError::Kind::Refused) throw;
        return e.message();
    } catch (...) {
        if (depth_ > 0) rollback();
        throw;
    }
    rollback();
    return {};
}

void Database::checkWrites() {
    watchedWrite_ = false;
    if (!collectorsReady_) return;
    const QString touchedTable =
        engine() == Engine::SqlServer ? QStringLiteral("#zv_touched") : QStringLiteral("zv_touched");
    std::vector<Touched> touched;
    const auto noted = [&touched](QSqlQuery& q) {
        while (q.next()) touched.push_back({q.value(0).toInt(), q.value(1).toString()});
    };
    if (engine() == Engine::PostgreSQL) {
        // Read and emptied in one exchange.
        readKept(QStringLiteral("delete from zv_touched returning kind, k"), {}, noted, false);
        std::sort(touched.begin(), touched.end(), [](const Touched& a, const Touched& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.key < b.key;
        });
    } else {
        const QString read = QStringLiteral("select kind, k from %1 order by kind, k").arg(touchedTable);
        if (engine() == Engine::SQLite) {
            readKept(read, {}, noted, false);
        } else {
            QSqlQuery q = runUnobserved(read);
            noted(q);
            checkFetched(q, touchedTable);
        }
        if (touched.empty()) return;
        exec(QStringLiteral("delete from %1").arg(touchedTable));
    }
    touched.erase(std::remove_if(touched.begin(), touched.end(), [](const Touched& t) { return t.kind == kWrittenMark; }),
                  touched.end());
    if (touched.empty()) return;
    if (unchecked_ > 0 || uncheckedTx_ || !guardActive()) return;
    const std::shared_ptr<WriteGuard> guard = writeGuard();
    guard->check(*this, touched);
}

}  // namespace zv
