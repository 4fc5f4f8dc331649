#include "platform/db/database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <optional>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/db_faults.h"
#include "platform/db/open_connection.h"
#include "platform/db/reconnect.h"
#include "platform/db/statement_deadline.h"
#include "platform/station.h"
#include "platform/support_log.h"

namespace zv {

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

int sizeInParens(const QString& type) {
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// SQLite declared type -> kind (same substrings SQLite uses for affinity).
FieldKind kindFromSqliteType(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(u"INT")) return FieldKind::Integer;
    if (t.contains(u"CHAR") || t.contains(u"TEXT") || t.contains(u"CLOB")) return FieldKind::Text;
    if (t.contains(u"DEC") || t.contains(u"NUMERIC") || t.contains(u"MONEY")) return FieldKind::Decimal;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) return FieldKind::Float;
    if (t.contains(u"DATE") || t.contains(u"TIME")) return FieldKind::DateTime;
    if (t.contains(u"BLOB") || t.contains(u"BINARY")) return FieldKind::Blob;
    if (t.contains(u"BOOL") || t == u"BIT") return FieldKind::Bool;
    return FieldKind::Unknown;
}

FieldKind kindFromPgType(const QString& t) {
    if (t == u"int2" || t == u"int4" || t == u"int8") return FieldKind::Integer;
    if (t == u"varchar" || t == u"bpchar" || t == u"text" || t == u"name" || t == u"citext")
        return FieldKind::Text;
    if (t == u"numeric" || t == u"money") return FieldKind::Decimal;
    if (t == u"float4" || t == u"float8") return FieldKind::Float;
    if (t == u"timestamp" || t == u"timestamptz" || t == u"date" || t == u"time") return FieldKind::DateTime;
    if (t == u"bool") return FieldKind::Bool;
    if (t == u"bytea") return FieldKind::Blob;
    return FieldKind::Unknown;
}

FieldKind kindFromMsType(const QString& raw) {
    const QString t = raw.toLower();
    if (t == u"int" || t == u"bigint" || t == u"smallint" || t == u"tinyint") return FieldKind::Integer;
    if (t == u"decimal" || t == u"numeric" || t == u"money" || t == u"smallmoney") return FieldKind::Decimal;
    if (t == u"float" || t == u"real") return FieldKind::Float;
    if (t.contains(u"date") || t == u"time") return FieldKind::DateTime;
    if (t.contains(u"char") || t == u"text" || t == u"ntext" || t == u"sysname") return FieldKind::Text;
    if (t == u"bit") return FieldKind::Bool;
    if (t.contains(u"binary") || t == u"image") return FieldKind::Blob;
    return FieldKind::Unknown;
}

}  // namespace

const ColumnInfo* TableInfo::column(const QString& n) const {
    for (const ColumnInfo& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QString TableInfo::identityColumn() const {
    for (const ColumnInfo& c : columns)
        if (c.identity) return c.name;
    return {};
}

QStringList TableInfo::keyColumns() const {
    QStringList k;
    for (const ColumnInfo& c : columns)
        if (c.key) k << c.name;
    return k;
}

Database::Database(const ConnectionSettings& settings, const QString& connectionName)
    : settings_(settings), dialect_(settings.engine), connectionName_(connectionName) {}

Database::~Database() {
    if (qdb_.isOpen()) {
        if (depth_ > 0) {
            QSqlQuery q(qdb_);
            q.exec(QStringLiteral("ROLLBACK"));
        }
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

namespace {

// `text` as a JSON string.
void appendJsonString(QString& out, const QString& text) {
    out += u'"';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"')
            out += QLatin1String("\\\"");
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c < 0x20)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    out += u'"';
}

// A value as the dialect binds it (Dialect::toBind), written as JSON; false
// for a kind JSON does not carry (binary data).
bool appendJsonValue(QString& out, const QVariant& value) {
    if (value.isNull()) {
        out += QLatin1String("null");
        return true;
    }
    switch (value.metaType().id()) {
        case QMetaType::QString:
            appendJsonString(out, value.toString());
            return true;
        case QMetaType::Double:
            out += QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            return true;
        case QMetaType::LongLong:
            out += QString::number(value.toLongLong());
            return true;
        default:
            return false;
    }
}

}  // namespace

void Database::insertRows(const QString& table, const QStringList& columns,
                          const std::vector<QVariantList>& rows) {
    if (rows.empty()) return;
    if (columns.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Nenhuma coluna para gravar em %1.").arg(table));
    const TableInfo& info = tableInfo(table);
    std::vector<int> sizes;
    QStringList names, stored;
    for (const QString& col : columns) {
        const ColumnInfo* c = info.column(col);
        sizes.push_back(c && c->kind == FieldKind::Text ? c->size : 0);
        names << dialect_.name(col);
        stored << (c ? c->name : QString());
    }
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("Uma linha para %1 tem %2 valores para %3 colunas.")
                              .arg(table)
                              .arg(row.size())
                              .arg(columns.size()));
        for (int i = 0; i < row.size(); ++i)
            if (row[i].metaType().id() == QMetaType::QString)
                checkText(row[i].toString(), sizes[static_cast<size_t>(i)], columns[i]);
    }
    const QString list = names.join(QStringLiteral(", "));

    // PostgreSQL: the rows go as one JSON text to a statement, made into
    // rows of the table by the server. With a placeholder for each value
    // the driver writes every value into the statement's text and the
    // server parses each again: about four times the server's work for a
    // long list, and as much again in the program.
    if (engine() == Engine::PostgreSQL && !stored.contains(QString())) {
        std::vector<QString> batches;
        constexpr size_t kRowsPerStatement = 1000;
        bool json = true;
        for (size_t start = 0; json && start < rows.size(); start += kRowsPerStatement) {
            QString text = QStringLiteral("[");
            for (size_t r = start; json && r < std::min(rows.size(), start + kRowsPerStatement); ++r) {
                if (r > start) text += u',';
                text += u'{';
                for (int i = 0; json && i < columns.size(); ++i) {
                    if (i > 0) text += u',';
                    appendJsonString(text, stored[i]);
                    text += u':';
                    json = appendJsonValue(text, dialect_.toBind(rows[r][i]));
                }
                text += u'}';
            }
            text += u']';
            batches.push_back(std::move(text));
        }
        if (json) {
            const QString sql = QStringLiteral(
                                    "INSERT INTO %1 (%2) SELECT %2 FROM json_populate_recordset(NULL::%1, "
                                    "CAST(:zrows AS json))")
                                    .arg(dialect_.name(table), list);
            std::optional<Transaction> whole;
            if (batches.size() > 1) whole.emplace(*this);
            for (const QString& batch : batches) execute(sql, {{"zrows", batch}});
            if (whole) whole->commit();
            return;
        }
    }

    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(dialect_.name(table), list);
    // At most 900 values to a statement: under the limit of every engine.
    const size_t perStatement = std::max<size_t>(1, 900 / static_cast<size_t>(columns.size()));
    std::optional<Transaction> whole;
    if (rows.size() > perStatement) whole.emplace(*this);
    for (size_t start = 0; start < rows.size(); start += perStatement) {
        const size_t end = std::min(rows.size(), start + perStatement);
        Params params;
        QStringList tuples;
        int n = 0;
        for (size_t r = start; r < end; ++r) {
            QStringList marks;
            for (const QVariant& value : rows[r]) {
                const QString p = QStringLiteral("zr%1").arg(++n);
                marks << u':' + p;
                params.add(p, value);
            }
            tuples << u'(' + marks.join(QStringLiteral(", ")) + u')';
        }
        execute(head + tuples.join(QStringLiteral(", ")), params);
    }
    if (whole) whole->commit();
}

QVariant Database::insert(const QString& table, const ColumnValues& values) {
    const TableInfo& info = tableInfo(table);
    const QString identity = info.identityColumn();
    Params params;
    QStringList cols, marks;
    QVariant given;
    int i = 0;
    for (const auto& [col, value] : values) {
        // Texts are refused, not cut, beyond their column, on every engine.
        if (value.metaType().id() == QMetaType::QString) {
            const ColumnInfo* c = info.column(col);
            checkText(value.toString(), c && c->kind == FieldKind::Text ? c->size : 0, col);
        }
        const QString p = QStringLiteral("zv%1").arg(++i);
        cols << dialect_.name(col);
        marks << u':' + p;
        params.set(p, value);
        if (!identity.isEmpty() && col.compare(identity, Qt::CaseInsensitive) == 0) given = value;
    }
    QString sql = QStringLiteral("INSERT INTO %1").arg(dialect_.name(table));
    sql += values.empty() ? QStringLiteral(" DEFAULT VALUES")
                          : QStringLiteral(" (%1) VALUES (%2)")
                                .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (identity.isEmpty() || given.isValid()) {
        run(sql, params);
        return given;
    }
    switch (engine()) {
        case Engine::SQLite: {
            QSqlQuery q = run(sql, params);
            return q.lastInsertId().toLongLong();
        }
        case Engine::PostgreSQL: {
            QSqlQuery q = run(sql + QStringLiteral(" RETURNING ") + dialect_.name(identity), params);
            return q.next() ? QVariant(q.value(0).toLongLong()) : QVariant();
        }
        case Engine::SqlServer: {
            QSqlQuery q = run(QStringLiteral("SET NOCOUNT ON; ") + sql +
                                  QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS BIGINT)"),
                              params);
            while (!q.isSelect() && q.nextResult()) {
            }
            return q.next() ? QVariant(q.value(0).toLongLong()) : QVariant();
        }
    }
    return {};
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

const TableInfo& Database::tableInfo(const QString& table) {
    const QString key = table.toLower();
    auto it = tables_.find(key);
    if (it != tables_.end()) return it->second;
    return tables_.emplace(key, readTableInfo(table)).first->second;
}

TableInfo Database::readTableInfo(const QString& table) {
    TableInfo info;
    info.name = table;
    switch (engine()) {
        case Engine::SQLite: {
            QString quoted = table;
            quoted.replace(u'\'', QStringLiteral("''"));
            QSqlQuery q = run(QStringLiteral("PRAGMA table_info('%1')").arg(quoted));
            int pkCount = 0;
            while (q.next()) {
                ColumnInfo c;
                c.name = q.value(1).toString();
                const QString type = q.value(2).toString();
                c.kind = kindFromSqliteType(type);
                if (c.kind == FieldKind::Text) c.size = sizeInParens(type);
                c.key = q.value(5).toInt() > 0;
                if (c.key) ++pkCount;
                c.identity = c.key && type.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
                info.columns.push_back(c);
            }
            if (pkCount != 1)
                for (ColumnInfo& c : info.columns) c.identity = false;
            break;
        }
        case Engine::PostgreSQL: {
            QSqlQuery q =
                run(QStringLiteral(
                        "SELECT a.attname, t.typname, a.atttypmod, a.attidentity, "
                        "COALESCE(pg_get_expr(d.adbin, d.adrelid), ''), "
                        "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
                        "AND a.attnum = ANY (i.indkey)) "
                        "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                        "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                        "WHERE a.attrelid = to_regclass(:TAB) AND a.attnum > 0 AND NOT a.attisdropped "
                        "ORDER BY a.attnum"),
                    {{"TAB", table}});
            while (q.next()) {
                ColumnInfo c;
                c.name = q.value(0).toString();
                const QString type = q.value(1).toString();
                c.kind = kindFromPgType(type);
                const int mod = q.value(2).toInt();
                if ((type == u"varchar" || type == u"bpchar") && mod > 4) c.size = mod - 4;
                c.identity =
                    !q.value(3).toString().isEmpty() || q.value(4).toString().startsWith(u"nextval(");
                const QVariant pk = q.value(5);
                c.key = pk.toString() == u"t" || pk.toString() == u"true" || pk.toBool();
                info.columns.push_back(c);
            }
            break;
        }
        case Engine::SqlServer: {
            QSqlQuery q =
                run(QStringLiteral("SELECT c.name, t.name, c.max_length, c.is_identity, "
                                   "CASE WHEN EXISTS (SELECT 1 FROM sys.indexes i JOIN sys.index_columns ic "
                                   "ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
                                   "WHERE i.object_id = c.object_id AND i.is_primary_key = 1 AND "
                                   "ic.column_id = c.column_id) "
                                   "THEN 1 ELSE 0 END "
                                   "FROM sys.columns c JOIN sys.types t ON t.user_type_id = c.user_type_id "
                                   "WHERE c.object_id = OBJECT_ID(:TAB) ORDER BY c.column_id"),
                    {{"TAB", table}});
            while (q.next()) {
                ColumnInfo c;
                c.name = q.value(0).toString();
                const QString type = q.value(1).toString().toLower();
                c.kind = kindFromMsType(type);
                if (c.kind == FieldKind::Text) {
                    const int len = q.value(2).toInt();
                    c.size = len <= 0 || type == u"text" || type == u"ntext"
                                 ? 0
                                 : (type.startsWith(u'n') ? len / 2 : len);
                }
                c.identity = q.value(3).toInt() != 0;
                c.key = q.value(4).toInt() != 0;
                info.columns.push_back(c);
            }
            break;
        }
    }
    info.exists = !info.columns.empty();
    return info;
}

FieldKind Database::kindOf(const QSqlField& f) const {
    const int id = f.typeID();
    switch (engine()) {
        case Engine::PostgreSQL:
            switch (id) {
                case 20:
                case 21:
                case 23:
                    return FieldKind::Integer;
                case 25:
                case 1042:
                case 1043:
                    return FieldKind::Text;
                case 700:
                case 701:
                    return FieldKind::Float;
                case 1700:
                case 790:
                    return FieldKind::Decimal;
                case 1082:
                case 1083:
                case 1114:
                case 1184:
                    return FieldKind::DateTime;
                case 16:
                    return FieldKind::Bool;
                case 17:
                    return FieldKind::Blob;
                default:
                    return FieldKind::Unknown;
            }
        case Engine::SqlServer:
            switch (id) {
                case 4:
                case 5:
                case -6:
                case -5:
                    return FieldKind::Integer;
                case 2:
                case 3:
                    return FieldKind::Decimal;
                case 6:
                case 7:
                case 8:
                    return FieldKind::Float;
                case 91:
                case 92:
                case 93:
                    return FieldKind::DateTime;
                case 1:
                case 12:
                case -1:
                case -8:
                case -9:
                case -10:
                    return FieldKind::Text;
                case -7:
                    return FieldKind::Bool;
                case -2:
                case -3:
                case -4:
                    return FieldKind::Blob;
                default:
                    return FieldKind::Unknown;
            }
        case Engine::SQLite:
            return FieldKind::Unknown;
    }
    return FieldKind::Unknown;
}

}  // namespace zv
