#include "platform/db/database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/db_faults.h"
#include "platform/db/held_result.h"
#include "platform/db/open_connection.h"
#include "platform/db/reconnect.h"
#include "platform/db/statement_deadline.h"
#include "platform/db/sqlite_statistics.h"
#include "platform/db/sqlite_lock_wait.h"
#include "platform/db/sqlite_use_mark.h"
#include "platform/db/write_guard.h"
#include "platform/station.h"
#include "platform/support_log.h"

namespace zv {

namespace {

// The SQLite connection under `q` (none for another engine).
sqlite3* sqliteHandle(const QSqlDatabase& q) {
    const QVariant h = q.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// SQLite compiles a statement against the tables as this connection last
// saw them, and learns only at the statement's first step that another
// connection has changed them since; the driver sizes the first row by the
// columns compiled, so a `*` that has more columns now would be read past
// the row's end. A statement that reads a table checks the schema's version
// as it begins and takes the tables anew: one such read before a statement
// that may list every column brings the connection up to date (a `*` of
// an aggregate, `count(*)`, lists none).
bool mayListEveryColumn(const QString& sql) {
    for (qsizetype at = sql.indexOf(u'*'); at >= 0; at = sql.indexOf(u'*', at + 1)) {
        qsizetype before = at - 1;
        while (before >= 0 && sql[before].isSpace()) --before;
        if (before < 0 || sql[before] != u'(') return true;
    }
    return false;
}

void seeTablesAsTheyAreNow(const QSqlDatabase& q, const QString& sql) {
    if (!mayListEveryColumn(sql)) return;
    if (sqlite3* db = sqliteHandle(q))
        sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

QAtomicInteger<quint64> connectionCounter;

std::function<void(Database&, bool)>& connectionHook() {
    static std::function<void(Database&, bool)> hook;
    return hook;
}

const QString& kLost = lostConnectionSentence();

// A statement that only reads: run again after a reconnection outside a
// transaction, it cannot do anything twice.
bool onlyReads(const QString& sql) {
    return sql.trimmed().left(7).toLower().startsWith(QLatin1String("select"));
}

// A statement that changes what tables there are or their columns.
bool changesTables(const QString& sql) {
    const QString head = sql.trimmed().left(7).toLower();
    return head.startsWith(QLatin1String("alter")) || head.startsWith(QLatin1String("drop")) ||
           head.startsWith(QLatin1String("create"));
}

// Runs a statement without values on `db`; its query goes before it returns.
bool execText(const QSqlDatabase& db, const QString& statement, QSqlError& failed) {
    QSqlQuery q(db);
    if (q.exec(statement)) return true;
    failed = q.lastError();
    return false;
}

// A connection unused for longer than this is tried (a "select 1", run
// again on a new connection if it was lost) before a statement that writes
// outside a transaction: a connection the server ended while the station
// stood idle is then opened again before the write, never after it.
constexpr qint64 kIdleCheckMs = 500;

// The longest the connection is left closed after a statement's deadline
// passed, when the thread's event loop does not run meanwhile.
constexpr qint64 kHoldAfterDeadlineMs = 3000;

}  // namespace


Database::Database(const ConnectionSettings& settings, const QString& connectionName)
    : settings_(settings),
      dialect_(settings.engine),
      connectionName_(connectionName),
      link_(std::make_unique<OpenedLink>()) {}

QString Database::linkWarning() const { return link_->warning; }

QStringList Database::refreshGrownStatistics(int budgetMs) {
    if (engine() != Engine::SQLite || !qdb_.isOpen() || depth_ > 0) return {};
    return refreshGrownSqliteStatistics(sqliteHandle(qdb_), budgetMs, kSqliteLockWaitMs);
}

QStringList Database::statisticsBehind() {
    if (engine() != Engine::SQLite || !qdb_.isOpen()) return {};
    return sqliteTablesBehind(sqliteHandle(qdb_));
}

Database::~Database() {
    if (qdb_.isOpen()) {
        if (depth_ > 0) {
            QSqlError ignored;
            bool late = false;
            bounded([&] { return execText(qdb_, QStringLiteral("ROLLBACK"), ignored); }, late);
        }
        if (engine() == Engine::SQLite) refreshSqliteStatistics(sqliteHandle(qdb_));
        qdb_.close();
    }
    // After the close: a statement kept on a server is not freed over a
    // link that may be gone (the session's end freed it there).
    retireStatements();
    // Rows kept from a transaction that never ended go back with it.
    while (depth_ > 0) {
        --depth_;
        ended(false);
    }
    qdb_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    retired_.clear();
}

void Database::retireStatements() {
    // The statements go once their driver has gone with its closed
    // connection (the caller removes it): a statement whose driver is still
    // there tries to free itself over the closed connection, and the driver
    // says it cannot ("Unable to free statement").
    for (auto& [sql, q] : prepared_) retired_.push_back(std::move(q));
    for (auto& [sql, k] : kept_) retired_.push_back(std::move(k.query));
    prepared_.clear();
    kept_.clear();
    ranOnce_.clear();
}

std::shared_ptr<Database> Database::openFile(const QString& fileName, Missing missing) {
    return open(readConnectionFile(fileName), missing);
}

std::shared_ptr<Database> Database::open(const ConnectionSettings& s, Missing missing) {
    const QString driver = driverName(s.engine);
    if (!QSqlDatabase::isDriverAvailable(driver))
        connectionFailed(s, QStringLiteral("o driver %1 não está instalado.").arg(driver));
    const QString rootCert = s.sslRootCertPath();
    if (!rootCert.isEmpty() && !QFileInfo(rootCert).isReadable())
        connectionFailed(s, QStringLiteral("o certificado das autoridades (SslRootCert) %1 não foi encontrado "
                                           "ou não pode ser lido.")
                                .arg(QDir::toNativeSeparators(rootCert)));

    const QString name = QStringLiteral("zv_db_%1").arg(++connectionCounter);
    std::shared_ptr<Database> db(new Database(s, name));
    db->qdb_ = QSqlDatabase::addDatabase(driver, name);
    QSqlDatabase& q = db->qdb_;
    switch (s.engine) {
        case Engine::SQLite: {
            const QString path = s.sqlitePath();
            if (missing == Missing::Refuse && !s.source.isEmpty() && !QFileInfo::exists(path))
                throw DbError(DbError::Kind::Connection,
                              QStringLiteral("O arquivo do banco de dados %1, indicado no arquivo de conexão %2, "
                                             "não foi encontrado. Corrija o nome ou a pasta (File=) em %2, ou "
                                             "restaure o arquivo do banco; um banco novo não é criado.")
                                  .arg(QDir::toNativeSeparators(path),
                                       QDir::toNativeSeparators(stationPath(s.source))));
            QDir().mkpath(QFileInfo(path).absolutePath());
            // On the disk before anything is written to the file: a start
            // that finds it left by a process gone checks the whole file.
            db->useMark_ = markSqliteFileInUse(path);
            q.setDatabaseName(path);
            q.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteLockWaitMs));
            break;
        }
        case Engine::PostgreSQL:
            q.setHostName(s.host);
            q.setPort(s.port > 0 ? s.port : 5432);
            q.setDatabaseName(s.database);
            q.setUserName(s.user);
            q.setPassword(s.password);
            // The options are set at each opening (openConnection).
            break;
        case Engine::SqlServer: {
            q.setDatabaseName(sqlServerConnection(s));
            q.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                    .arg(s.connectTimeout));
            break;
        }
    }
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    openConnection(*db, q, s, *db->link_);
    return db;
}

void Database::freshConnection() {
    // The queries of the session that went (statements prepared on it, that
    // would be freed or run on the new session by name) stay with the old
    // connection object: it goes, and they with it.
    const QString name = QStringLiteral("zv_db_%1").arg(++connectionCounter);
    QSqlDatabase fresh = QSqlDatabase::cloneDatabase(qdb_, name);
    fresh.setNumericalPrecisionPolicy(QSql::HighPrecision);
    qdb_.close();
    retireStatements();
    link_->guard.reset();
    qdb_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    retired_.clear();
    connectionName_ = name;
    qdb_ = fresh;
}

void Database::reconnect() {
    if (reconnectHeld()) throw DbError(DbError::Kind::Connection, heldMessage_);
    *holdReconnect_ = false;
    if (lastReconnectFailure_.isValid() && lastReconnectFailure_.elapsed() < settings_.reconnectPauseMs)
        throw DbError(DbError::Kind::Connection, reconnectMessage_, reconnectDetail_);
    freshConnection();
    try {
        openConnection(*this, qdb_, settings_, *link_);
        for (const QString& statement : sessionStatements_) exec(statement);
        endAbandonedSessions();
    } catch (const DbError& e) {
        qdb_.close();
        lastReconnectFailure_.start();
        // A server that answers and is refused (its TLS, the password) is
        // told as such: waiting would not mend it.
        const qsizetype reason = e.message().indexOf(QLatin1String("): "));
        const bool answered = reason > 0 && !e.message().contains(QLatin1String("não responde"));
        reconnectMessage_ =
            answered ? QStringLiteral("A conexão com o banco de dados foi perdida e não pôde ser refeita: %1 A "
                                      "operação não foi feita.")
                           .arg(e.message().mid(reason + 3))
                     : QStringLiteral("A conexão com o banco de dados foi perdida e o servidor (%1) ainda não "
                                      "responde. A operação não foi feita; tente de novo em instantes.")
                           .arg(settings_.describe());
        reconnectDetail_ = e.message();
        throw DbError(DbError::Kind::Connection, reconnectMessage_, reconnectDetail_, e.nativeCode());
    }
    lastReconnectFailure_.invalidate();
    lost_ = false;
    // The session's table of values noted went with the old session.
    collectorsReady_ = false;
    sqliteCollectors_.clear();
    if (connectionHook()) connectionHook()(*this, true);
}

void Database::endAbandonedSessions() {
    // A session given up is not gone on the server: a link that went silent
    // may still hold what this station sent last (a commit, a write of its
    // own) and hand it to the server at any moment, and a transaction of it
    // holds its locks meanwhile. It is ended before the new session reads or
    // writes anything: the server then has done it or undone it, and what
    // the station reads from now on stays so. The process is named with its
    // start, never another session that took its number.
    const qint64 waitMs = settings_.commandTimeout > 0 ? qMax(100, settings_.commandTimeout * 500) : 5000;
    const QString session = QStringLiteral(
        "from pg_stat_activity where pid = ? and (extract(epoch from backend_start) * 1000000)::bigint = ?");
    // The first column of `statement`'s row for the session (null: no such
    // session); a refusal of the server in `refused`.
    auto ask = [&](const QString& statement, const QVariantList& values, QSqlError& refused) {
        QVariant answer;
        QSqlError failed;
        bool late = false;
        const bool done = bounded(
            [&] {
                QSqlQuery q(qdb_);
                if (!q.prepare(statement)) {
                    failed = q.lastError();
                    return false;
                }
                for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(static_cast<int>(i), values[i]);
                if (!q.exec()) {
                    failed = q.lastError();
                    return false;
                }
                if (q.next()) answer = q.value(0);
                return true;
            },
            late);
        if (late) throw overdue(statement);
        if (!done) {
            DbError e = failure(failed, statement);
            if (!qdb_.isOpen()) throw e;
            refused = failed;
        }
        return answer;
    };
    while (!abandoned_.empty()) {
        const auto [pid, started] = abandoned_.back();
        QSqlError refused;
        QVariant ended = ask(QStringLiteral("select pg_terminate_backend(pid, ?) ") + session,
                             {waitMs, pid, started}, refused);
        if (refused.type() != QSqlError::NoError && refused.nativeErrorCode() == QLatin1String("42883")) {
            // A server older than the wait: the session is told to end, and
            // waited for here.
            refused = QSqlError();
            ended = ask(QStringLiteral("select pg_terminate_backend(pid) ") + session, {pid, started}, refused);
            QElapsedTimer waited;
            waited.start();
            while (ended.toBool() && refused.type() == QSqlError::NoError && waited.elapsed() < waitMs &&
                   ask(QStringLiteral("select 1 ") + session, {pid, started}, refused).isValid())
                QThread::msleep(20);
        }
        abandoned_.pop_back();
        // Refused (a role that may not end it), or still there: the server
        // ends it once its link closes.
        if (refused.type() != QSqlError::NoError || (ended.isValid() && !ended.toBool()))
            supportLog(QStringLiteral("banco de dados: a sessão %1, abandonada, não foi encerrada no servidor | %2")
                           .arg(pid)
                           .arg(refused.type() != QSqlError::NoError ? refused.databaseText()
                                                                     : QStringLiteral("não terminou no prazo")));
    }
}

bool Database::reconnectHeld() const { return *holdReconnect_ && heldSince_.elapsed() < kHoldAfterDeadlineMs; }

void Database::ensureConnected() {
    if (qdb_.isOpen()) return;
    // Found closed between statements (the driver saw it go while it
    // fetched rows or freed a statement): lost all the same.
    connectionLost();
    // Inside a transaction the transaction went with the connection.
    if (depth_ > 0) throw DbError(DbError::Kind::Connection, kLost);
    reconnect();
}

DbError Database::failure(const QSqlError& e, const QString& statement) {
    DbError err = error(e, statement);
    if (err.kind() == DbError::Kind::Connection) {
        connectionLost();
    }
    return err;
}

void Database::connectionLost() {
    // The server may not know the session is gone (a link that went silent):
    // it is ended there from the next one.
    if (link_->backendPid > 0) abandoned_.emplace_back(link_->backendPid, link_->backendStart);
    link_->backendPid = link_->backendStart = 0;
    // The driver may have closed it already.
    qdb_.close();
    retireStatements();
    if (lost_) return;
    lost_ = true;
    if (connectionHook()) connectionHook()(*this, false);
}

void Database::checkFetched(const QSqlQuery& q, const QString& statement) {
    if (q.lastError().type() == QSqlError::NoError) return;
    // Rows that stopped coming: what was read is not the whole result.
    throw failure(q.lastError(), statement);
}

void Database::checkIdleConnection() {
    if (depth_ > 0 || engine() == Engine::SQLite || !lastUsed_.isValid() ||
        lastUsed_.elapsed() < kIdleCheckMs)
        return;
    QSqlError failed;
    bool late = false;
    if (bounded([&] { return execText(qdb_, QStringLiteral("select 1"), failed); }, late)) return;
    DbError e = late ? overdue(QStringLiteral("select 1")) : failure(failed, QStringLiteral("select 1"));
    if (late || qdb_.isOpen()) throw e;
    reconnect();
}

void Database::keepForSession(const QString& statement) {
    exec(statement);
    sessionStatements_ << statement;
}

void Database::exec(const QString& statement) {
    ensureConnected();
    QSqlError failed;
    bool late = false;
    if (!bounded([&] { return execText(qdb_, statement, failed); }, late))
        throw late ? overdue(statement) : failure(failed, statement);
    lastUsed_.start();
}

bool Database::bounded(const std::function<bool()>& attempt, bool& late) {
    // Every query object of the attempt is made and goes inside it: the
    // driver frees a prepared statement on the server when its object goes.
    // The deadline is disarmed before anything may close the connection
    // (its socket is never touched once closed).
    const StatementDeadline deadline(qdb_, settings_.commandTimeout * 1000);
    const bool done = attempt();
    late = !done && deadline.expired();
    return done;
}

DbError Database::overdue(const QString& statement) {
    // A commit, or a write of its own, may have been done by the server
    // before the link stalled: the operator checks before doing it again.
    // Inside a transaction the server undoes the whole of it.
    const bool unsure = statement.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
                        (depth_ == 0 && !onlyReads(statement));
    connectionLost();
    // The operator reads this first: the connection is opened again by a
    // later operation, never inside this one (an attempt on a network that
    // does not answer would wait for the connection's time-out before the
    // word). A thread whose event loop does not run waits out the bound.
    heldMessage_ = QStringLiteral("O servidor do banco de dados (%1) não respondeu no prazo de %2 s; a operação não "
                                  "foi feita. Verifique a rede e tente de novo.")
                       .arg(settings_.describe())
                       .arg(settings_.commandTimeout);
    *holdReconnect_ = true;
    heldSince_.start();
    if (QThread::currentThread()->eventDispatcher())
        QTimer::singleShot(0, [hold = std::weak_ptr<bool>(holdReconnect_)] {
            if (const auto h = hold.lock()) *h = false;
        });
    const QString what = unsure ? QStringLiteral("a operação pode ter sido gravada; confira antes de repeti-la.")
                                : QStringLiteral("a operação não foi concluída. Verifique a rede e tente de novo.");
    return DbError(DbError::Kind::Connection,
                   QStringLiteral("O servidor do banco de dados (%1) não respondeu no prazo de %2 s; %3")
                       .arg(settings_.describe())
                       .arg(settings_.commandTimeout)
                       .arg(what),
                   statement);
}


DbError Database::error(const QSqlError& e, const QString& statement) const {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    const QString code = e.nativeErrorCode();
    // A write of a watched table the collectors refused on the spot.
    if (text.contains(uncheckedWriteRefusal()))
        return DbError(DbError::Kind::Refused, uncheckedWriteRefusal(), statement, code);
    // Qt's SQLite driver files every failed step (a constraint, a full
    // disk) as a connection error: for SQLite only a closed file is lost.
    const EngineFault f =
        !qdb_.isOpen() || (e.type() == QSqlError::ConnectionError && engine() != Engine::SQLite)
            ? EngineFault{DbError::Kind::Connection, kLost}
            : engineFault(engine(), code, text, engine() == Engine::SQLite ? settings_.sqlitePath() : QString());
    // The server's own text is for support: it goes to the support log,
    // and the operator reads the sentence alone. Neither keeps the values
    // of the row the server refused (a customer's CPF, a card number).
    const QString kept = serverTextWithoutValues(text, statement);
    if (f.withServerText && !kept.isEmpty())
        supportLog(QStringLiteral("banco de dados: ") + f.sentence + QStringLiteral(" | ") + code +
                   QStringLiteral(" | ") + kept + QStringLiteral(" | ") + statement);
    return DbError(f.kind, f.sentence, statement + QStringLiteral(" -- ") + kept, code);
}

QSqlQuery Database::run(const QString& statement, const Params& params) {
    QVariantList values;
    const QString sql = dialect_.render(statement, params, values);
    const bool reads = onlyReads(sql);
    if (!reads && watchesStatement(sql)) {
        refuseUnwatchableWrite(sql);
        // Checked before it is kept: alone, in a transaction of its own.
        if (depth_ == 0) {
            Transaction alone(*this);
            QSqlQuery q = run(statement, params);
            alone.commit();
            return q;
        }
        watchedWrite_ = true;
    }
    if (observer_) observer_(sql, values);
    ensureConnected();
    if (!reads) {
        ++writes_;
        checkIdleConnection();
    }
    // PostgreSQL: the whole answer is read under the statement's deadline
    // and the caller gets its rows held apart (a statement the driver
    // prepared is freed when its query goes, within the deadline too). The
    // query reads forward only: otherwise the driver asks the server the
    // name of each table a result's columns come from, an exchange for
    // every table the connection reads.
    const bool hold = engine() == Engine::PostgreSQL;
    // From its second run on, a statement with values is kept prepared for
    // the next.
    const bool keeps = hold && !values.isEmpty() && link_->plansEachRun;
    QSqlQuery result;
    QSqlError failed;
    bool stale = false;
    // The statement that failed, kept until run() ends: when its failure
    // closed the connection (the session lost), it goes with the other
    // statements of that session (retireStatements), not freed over it.
    std::optional<QSqlQuery> failedQuery;
    struct Retire {
        Database& db;
        std::optional<QSqlQuery>& query;
        ~Retire() {
            if (query && !db.qdb_.isOpen()) db.retired_.push_back(std::move(*query));
        }
    } retire{*this, failedQuery};
    auto attempt = [&] {
        // A statement kept from an earlier run is out of the kept ones while
        // it runs: a failure takes only it with it.
        std::optional<QSqlQuery> kept = keeps ? takeKept(sql) : std::nullopt;
        seeTablesAsTheyAreNow(qdb_, sql);
        QSqlQuery q = kept ? std::move(*kept) : QSqlQuery(qdb_);
        if (!kept) {
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        }
        bool done = false;
        if (values.isEmpty()) {
            done = q.exec(sql);
        } else if (kept || q.prepare(sql)) {
            for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(static_cast<int>(i), values[i]);
            done = q.exec();
        }
        if (!done) {
            failed = q.lastError();
            // Another session changed a table it names: the server refuses a
            // kept statement whose columns or values no longer have the
            // types it was prepared with.
            const QString code = failed.nativeErrorCode();
            stale = kept && (code.startsWith(QLatin1String("42")) || code == QLatin1String("0A000"));
            failedQuery = std::move(q);
            return false;
        }
        result = hold ? heldCopy(q) : std::move(q);
        if (hold && result.lastError().isValid()) {
            // Rows that stopped coming: the statement failed.
            failed = result.lastError();
            result = QSqlQuery();
            return false;
        }
        if (keeps && qdb_.isOpen() && (kept || ranBefore(sql))) {
            q.finish();
            keep(sql, std::move(q));
        }
        return true;
    };
    bool late = false;
    if (bounded(attempt, late)) {
        lastUsed_.start();
        // The statements kept were prepared on the tables as they were.
        if (!kept_.empty() && changesTables(sql)) dropKept();
        return result;
    }
    // A server that did not answer in time is not asked again.
    if (late) throw overdue(sql);
    if (stale && qdb_.isOpen()) {
        // Every kept statement may be as old: they are prepared again. The
        // statement was refused before it ran: alone, it runs again;
        // inside a transaction the transaction went with it, and may be run
        // again from its start.
        dropKept();
        if (depth_ > 0)
            throw DbError(DbError::Kind::Conflict,
                          QStringLiteral("Outra estação mudou as tabelas do banco de dados durante a operação, "
                                         "que foi desfeita. Tente de novo."),
                          sql + QStringLiteral(" -- ") + serverTextWithoutValues(failed.databaseText(), sql),
                          failed.nativeErrorCode());
        stale = false;
        if (bounded(attempt, late)) {
            lastUsed_.start();
            return result;
        }
        if (late) throw overdue(sql);
    }
    DbError e = failure(failed, sql);
    // A read outside a transaction runs once more on the connection opened
    // again; a write might have been done before the connection dropped,
    // and inside a transaction the work before it is gone: those fail.
    if (qdb_.isOpen() || depth_ > 0 || !reads) throw e;
    reconnect();
    if (!bounded(attempt, late)) throw late ? overdue(sql) : failure(failed, sql);
    lastUsed_.start();
    return result;
}

namespace {
// Statements run() keeps prepared on a PostgreSQL session: more than the
// distinct statements of a sale from its first item to the next sale.
constexpr std::size_t kKeptStatements = 200;
// Texts remembered as run once (a statement run once is never kept).
constexpr std::size_t kRememberedStatements = 4000;
}  // namespace

bool Database::ranBefore(const QString& sql) {
    // A bounded memory of the texts run: forgotten all at once when full.
    if (ranOnce_.size() >= kRememberedStatements) ranOnce_.clear();
    return !ranOnce_.insert(qHash(sql)).second;
}

std::optional<QSqlQuery> Database::takeKept(const QString& sql) {
    const auto found = kept_.find(sql);
    if (found == kept_.end()) return std::nullopt;
    std::optional<QSqlQuery> q(std::move(found->second.query));
    kept_.erase(found);
    return q;
}

void Database::keep(const QString& sql, QSqlQuery query) {
    if (kept_.size() >= kKeptStatements) {
        // Freed on the server as it goes, within the caller's deadline.
        const auto oldest = std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        kept_.erase(oldest);
    }
    kept_.insert_or_assign(sql, KeptStatement{std::move(query), ++keptUses_});
}

void Database::dropKept() {
    if (!kept_.empty()) freeStatements([this] { kept_.clear(); });
}

void Database::freeStatements(const std::function<void()>& clear) {
    bool late = false;
    if (qdb_.isOpen())
        bounded(
            [&] {
                clear();
                return true;
            },
            late);
    clear();
}

int Database::execute(const QString& statement, const Params& params) {
    if (depth_ == 0 && !onlyReads(statement) && watchesStatement(statement)) {
        // Alone, in a transaction of its own (as run() would): the rows it
        // changed are counted before the commit's check runs statements of
        // its own, which SQLite would count instead.
        Transaction alone(*this);
        const int changed = run(statement, params).numRowsAffected();
        alone.commit();
        return changed;
    }
    QSqlQuery q = run(statement, params);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString& statement, const Params& params) {
    QSqlQuery q = run(statement, params);
    if (!q.next()) {
        // No row, or a row that never came (the connection lost): only the
        // first is a null.
        checkFetched(q, statement);
        return QVariant();
    }
    QVariant v = q.value(0);
    return v.isNull() ? QVariant() : v;
}


void Database::begin() {
    if (depth_ == 0) {
        auto outermost = [this] {
            releasePending_ = false;
            prepareCollectors();
            watchedWrite_ = false;
            uncheckedTx_ = false;
            switch (engine()) {
                case Engine::SQLite:
                    exec(QStringLiteral("BEGIN IMMEDIATE"));
                    break;
                case Engine::PostgreSQL:
                    exec(QStringLiteral("BEGIN"));
                    break;
                case Engine::SqlServer:
                    ensureConnected();
                    if (!qdb_.transaction())
                        throw failure(qdb_.lastError(), QStringLiteral("BEGIN TRANSACTION"));
                    break;
            }
        };
        try {
            outermost();
        } catch (const DbError&) {
            // Nothing was done yet: a connection the BEGIN itself found lost
            // is opened again and the transaction begun on it (one that did
            // not answer in time is told first).
            if (qdb_.isOpen() || reconnectHeld()) throw;
            reconnect();
            outermost();
        }
    } else if (engine() == Engine::SqlServer) {
        exec(QStringLiteral("SAVE TRANSACTION zv_sp%1").arg(depth_));
    } else if (releasePending_) {
        // The savepoint kept before at this depth is released with the
        // setting of this one, in one exchange.
        exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1; SAVEPOINT zv_sp%1").arg(depth_));
        releasePending_ = false;
    } else {
        exec(QStringLiteral("SAVEPOINT zv_sp%1").arg(depth_));
    }
    ++depth_;
}

void Database::commit() {
    if (depth_ == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Não há transação aberta para confirmar."));
    // A transaction left unchecked reads what it noted away too (its mark
    // would refuse its commit on PostgreSQL).
    if (depth_ == 1 && (watchedWrite_ || (collectorsReady_ && (engine() == Engine::SQLite || uncheckedTx_ ||
                                                              unchecked_ > 0)))) {
        // What the transaction wrote is checked before it is kept; refused,
        // nothing of it is. On SQLite, where it costs no exchange, read at
        // every commit, also of a transaction no statement of which named a
        // watched table: nothing noted is left for another one.
        try {
            checkWrites();
        } catch (...) {
            try {
                rollback();
            } catch (...) {
                // The connection went: the server undid the transaction.
            }
            throw;
        }
    }
    --depth_;
    try {
        commitLevel();
    } catch (...) {
        // Nothing of it was kept.
        ended(false);
        throw;
    }
    ended(true);
    if (depth_ == 0 && engine() == Engine::SQLite) {
        if (!statisticsAge_.isValid()) statisticsAge_.start();
        if (statisticsAge_.elapsed() >= kSqliteStatisticsIntervalMs) {
            refreshSqliteStatistics(sqliteHandle(qdb_));
            statisticsAge_.start();
        }
    }
}

void Database::commitLevel() {
    // The transaction went with a lost connection.
    if (!qdb_.isOpen()) {
        connectionLost();
        throw DbError(DbError::Kind::Connection, kLost);
    }
    if (depth_ > 0) {
        // PostgreSQL: released with the next savepoint set at this depth, or
        // by the commit of the transaction (its work is the enclosing
        // level's all the same: a rollback of that level undoes it too).
        if (engine() == Engine::PostgreSQL)
            releasePending_ = true;
        else if (engine() == Engine::SQLite)
            exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(depth_));
        return;
    }
    if (engine() == Engine::SqlServer) {
        if (!qdb_.commit()) throw failure(qdb_.lastError(), QStringLiteral("COMMIT"));
        return;
    }
    QSqlError failed;
    bool late = false;
    if (!bounded([&] { return execText(qdb_, QStringLiteral("COMMIT"), failed); }, late)) {
        DbError e = late ? overdue(QStringLiteral("COMMIT")) : failure(failed, QStringLiteral("COMMIT"));
        if (qdb_.isOpen()) {
            QSqlError ignored;
            bounded([&] { return execText(qdb_, QStringLiteral("ROLLBACK"), ignored); }, late);
        }
        throw e;
    }
}

void Database::rollback() {
    if (depth_ == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Não há transação aberta para desfazer."));
    --depth_;
    ++writes_;
    // The rows kept in memory go back first, whatever the server says.
    ended(false);
    // The server undid the whole transaction when the connection dropped.
    if (!qdb_.isOpen()) {
        connectionLost();
        return;
    }
    if (depth_ > 0) {
        if (engine() == Engine::SqlServer) {
            exec(QStringLiteral("ROLLBACK TRANSACTION zv_sp%1").arg(depth_));
        } else {
            // Those kept inside it go with it.
            releasePending_ = false;
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT zv_sp%1").arg(depth_));
            exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(depth_));
        }
        return;
    }
    if (engine() == Engine::SqlServer) {
        if (!qdb_.rollback()) throw failure(qdb_.lastError(), QStringLiteral("ROLLBACK"));
        return;
    }
    exec(QStringLiteral("ROLLBACK"));
}

void Database::enlist(TransactionRows* rows) {
    if (std::find(enlisted_.begin(), enlisted_.end(), rows) == enlisted_.end()) enlisted_.push_back(rows);
}

void Database::delist(TransactionRows* rows) { std::erase(enlisted_, rows); }

void Database::ended(bool kept) {
    // A copy: rows delist themselves when the outermost transaction ends.
    const std::vector<TransactionRows*> rows = enlisted_;
    for (TransactionRows* r : rows) {
        try {
            r->transactionEnded(depth_, kept);
        } catch (...) {
            // Each holder puts back its own rows; one that fails stops no other.
        }
    }
    if (depth_ == 0) enlisted_.clear();
}

void setConnectionHook(std::function<void(Database&, bool open)> hook) { connectionHook() = std::move(hook); }

void runTransaction(Database& db, const std::function<void()>& work, int attempts) {
    if (db.transactionDepth() > 0) {
        Transaction tx(db);
        work();
        tx.commit();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(db);
            work();
            tx.commit();
            return;
        } catch (const DbError& e) {
            if (!e.isConflict() || attempt >= attempts) throw;
        }
        // The other station goes on; a random pause keeps two retries apart.
        QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(10, 60) * attempt));
    }
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        db_.rollback();
    } catch (...) {
        // The connection is gone or the engine already ended the transaction.
    }
}

void Transaction::commit() {
    done_ = true;
    db_.commit();
}

void Transaction::rollback() {
    done_ = true;
    db_.rollback();
}

// ------------------------------------------------------------ later syncs

void Database::syncCommitted() {
    if (laterSync_ == 0 || writes_ == syncedWrites_) return;
    sqlite3* handle = sqliteHandle(qdb_);
    // The log of this connection's file: its frames hold every commit made
    // since the last sync (a checkpoint syncs the log before it copies it).
    sqlite3_file* log = nullptr;
    int rc = handle ? sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) : SQLITE_MISUSE;
    if (rc == SQLITE_OK && log && log->pMethods) rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK)
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("O banco de dados não pôde gravar no disco o que a operação registrou. "
                                     "Verifique o disco do computador e faça a operação de novo."),
                      QStringLiteral("sync do log: código %1").arg(rc));
    syncedWrites_ = writes_;
}

LaterSync::LaterSync(Database& db) : db_(db) {
    if (db_.engine() != Engine::SQLite || db_.depth_ > 0) return;
    try {
        if (db_.laterSync_ == 0) {
            // Only in write-ahead logging: a rollback journal is synced
            // at each commit whatever is asked.
            if (db_.scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("wal"),
                                                                                      Qt::CaseInsensitive) != 0)
                return;
            db_.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            db_.syncedWrites_ = db_.writes_;
        }
        ++db_.laterSync_;
        deferred_ = true;
    } catch (const DbError&) {
        // Every commit stays synced by itself.
    }
}

LaterSync::~LaterSync() {
    if (!deferred_ || --db_.laterSync_ > 0) return;
    ++db_.laterSync_;
    try {
        db_.syncCommitted();
    } catch (const DbError&) {
        // The commit that follows syncs the log, these frames with it.
    }
    db_.laterSync_ = 0;
    try {
        db_.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (const DbError&) {
        // A connection found lost is opened again synced at each commit.
    }
}

}  // namespace zv
