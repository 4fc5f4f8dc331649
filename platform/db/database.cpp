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

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/db_faults.h"
#include "platform/db/open_connection.h"
#include "platform/db/reconnect.h"
#include "platform/db/statement_deadline.h"
#include "platform/db/sqlite_statistics.h"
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

// A connection unused for longer than this is tried (a "select 1", run
// again on a new connection if it was lost) before a statement that writes
// outside a transaction: a connection the server ended while the station
// stood idle is then opened again before the write, never after it.
constexpr qint64 kIdleCheckMs = 500;

}  // namespace


Database::Database(const ConnectionSettings& settings, const QString& connectionName)
    : settings_(settings), dialect_(settings.engine), connectionName_(connectionName) {}

Database::~Database() {
    if (qdb_.isOpen()) {
        if (depth_ > 0) {
            QSqlQuery q(qdb_);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        if (engine() == Engine::SQLite) refreshSqliteStatistics(sqliteHandle(qdb_));
        qdb_.close();
    }
    // Rows kept from a transaction that never ended go back with it.
    while (depth_ > 0) {
        --depth_;
        ended(false);
    }
    qdb_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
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
            q.setDatabaseName(path);
            q.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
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
    openConnection(*db, q, s);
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
    qdb_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_ = name;
    qdb_ = fresh;
}

void Database::reconnect() {
    if (lastReconnectFailure_.isValid() && lastReconnectFailure_.elapsed() < settings_.reconnectPauseMs)
        throw DbError(DbError::Kind::Connection, reconnectMessage_, reconnectDetail_);
    freshConnection();
    try {
        openConnection(*this, qdb_, settings_);
        for (const QString& statement : sessionStatements_) exec(statement);
    } catch (const DbError& e) {
        qdb_.close();
        lastReconnectFailure_.start();
        reconnectMessage_ =
            QStringLiteral(
                "A conexão com o banco de dados foi perdida e o servidor (%1) ainda não responde. "
                "A operação não foi feita; tente de novo em instantes.")
                .arg(settings_.describe());
        reconnectDetail_ = e.message();
        throw DbError(DbError::Kind::Connection, reconnectMessage_, reconnectDetail_, e.nativeCode());
    }
    lastReconnectFailure_.invalidate();
    lost_ = false;
    if (connectionHook()) connectionHook()(*this, true);
}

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
    // The driver may have closed it already.
    qdb_.close();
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
    QSqlQuery probe(qdb_);
    bool late = false;
    if (bounded([&] { return probe.exec(QStringLiteral("select 1")); }, late)) return;
    DbError e = late ? overdue(QStringLiteral("select 1")) : failure(probe.lastError(), QStringLiteral("select 1"));
    if (qdb_.isOpen()) throw e;
    reconnect();
}

void Database::keepForSession(const QString& statement) {
    exec(statement);
    sessionStatements_ << statement;
}

void Database::exec(const QString& statement) {
    ensureConnected();
    QSqlQuery q(qdb_);
    bool late = false;
    if (!bounded([&] { return q.exec(statement); }, late))
        throw late ? overdue(statement) : failure(q.lastError(), statement);
    lastUsed_.start();
}

bool Database::bounded(const std::function<bool()>& attempt, bool& late) {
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
    // Qt's SQLite driver files every failed step (a constraint, a full
    // disk) as a connection error: for SQLite only a closed file is lost.
    const EngineFault f =
        !qdb_.isOpen() || (e.type() == QSqlError::ConnectionError && engine() != Engine::SQLite)
            ? EngineFault{DbError::Kind::Connection, kLost}
            : engineFault(engine(), code, text);
    // The server's own text is for support: it goes to the support log,
    // and the operator reads the sentence alone.
    if (f.withServerText && !text.isEmpty())
        supportLog(QStringLiteral("banco de dados: ") + f.sentence + QStringLiteral(" | ") + code +
                   QStringLiteral(" | ") + text + QStringLiteral(" | ") + statement);
    return DbError(f.kind, f.sentence, statement + QStringLiteral(" -- ") + text, code);
}

QSqlQuery Database::run(const QString& statement, const Params& params) {
    QVariantList values;
    const QString sql = dialect_.render(statement, params, values);
    if (observer_) observer_(sql, values);
    ensureConnected();
    const bool reads = onlyReads(sql);
    if (!reads) {
        ++writes_;
        checkIdleConnection();
    }
    auto attempt = [&](QSqlQuery& q) {
        // PostgreSQL reads the whole answer within exec(), under the
        // statement's deadline (forward only, rows would come later, each
        // read unbounded).
        q.setForwardOnly(engine() != Engine::PostgreSQL);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (values.isEmpty()) return q.exec(sql);
        if (!q.prepare(sql)) return false;
        for (const QVariant& v : values) q.addBindValue(v);
        return q.exec();
    };
    QSqlQuery q(qdb_);
    bool late = false;
    if (bounded([&] { return attempt(q); }, late)) {
        lastUsed_.start();
        return q;
    }
    // A server that did not answer in time is not asked again.
    if (late) throw overdue(sql);
    DbError e = failure(q.lastError(), sql);
    // A read outside a transaction runs once more on the connection opened
    // again; a write might have been done before the connection dropped,
    // and inside a transaction the work before it is gone: those fail.
    if (qdb_.isOpen() || depth_ > 0 || !reads) throw e;
    reconnect();
    QSqlQuery again(qdb_);
    if (!bounded([&] { return attempt(again); }, late)) throw late ? overdue(sql) : failure(again.lastError(), sql);
    lastUsed_.start();
    return again;
}

int Database::execute(const QString& statement, const Params& params) {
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
            // is opened again and the transaction begun on it.
            if (qdb_.isOpen()) throw;
            reconnect();
            outermost();
        }
    } else if (engine() == Engine::SqlServer) {
        exec(QStringLiteral("SAVE TRANSACTION zv_sp%1").arg(depth_));
    } else {
        exec(QStringLiteral("SAVEPOINT zv_sp%1").arg(depth_));
    }
    ++depth_;
}

void Database::commit() {
    if (depth_ == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Não há transação aberta para confirmar."));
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
        if (engine() != Engine::SqlServer) exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(depth_));
        return;
    }
    if (engine() == Engine::SqlServer) {
        if (!qdb_.commit()) throw failure(qdb_.lastError(), QStringLiteral("COMMIT"));
        return;
    }
    QSqlQuery q(qdb_);
    bool late = false;
    if (!bounded([&] { return q.exec(QStringLiteral("COMMIT")); }, late)) {
        DbError e = late ? overdue(QStringLiteral("COMMIT")) : failure(q.lastError(), QStringLiteral("COMMIT"));
        if (qdb_.isOpen()) {
            QSqlQuery r(qdb_);
            r.exec(QStringLiteral("ROLLBACK"));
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

}  // namespace zv
