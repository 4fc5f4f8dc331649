#include "platform/db/open_connection.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include "platform/core/whole_file.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/sqlite_functions.h"
#include "platform/db/sqlite_statistics.h"
#include "platform/db/statement_deadline.h"
#include "platform/support_log.h"

namespace zv {

[[noreturn]] void connectionFailed(const ConnectionSettings& s, const QString& why) {
    throw DbError(
        DbError::Kind::Connection,
        QStringLiteral("Não foi possível conectar ao banco de dados (%1): %2").arg(s.describe(), why));
}

namespace {

// Why the driver could not connect, in the operator's words; the driver's
// own text goes to the support log.
QString refusalReason(const ConnectionSettings& s, const QString& driverText) {
    supportLog(QStringLiteral("conexão com %1: %2").arg(s.describe(), driverText));
    const QString t = driverText.toLower();
    if (t.contains(QLatin1String("password")) || t.contains(QLatin1String("login failed")) ||
        t.contains(QLatin1String("authentication")) || t.contains(QLatin1String("role ")))
        return QStringLiteral("o servidor recusou o usuário ou a senha do arquivo de conexão.");
    if (t.contains(QLatin1String("database")) && t.contains(QLatin1String("does not exist")))
        return QStringLiteral("o banco de dados do arquivo de conexão não existe nesse servidor.");
    if (t.contains(QLatin1String("unable to open database")) || t.contains(QLatin1String("permission")))
        return QStringLiteral("o arquivo do banco de dados não pode ser aberto (pasta ou permissão).");
    // TLS: the server's certificate refused here, or no TLS where the file asks for it.
    if (t.contains(QLatin1String("does not support ssl")))
        return QStringLiteral("o servidor não aceita conexão segura (TLS), que o arquivo de conexão pede (SslMode).");
    if (t.contains(QLatin1String("root certificate file")))
        return QStringLiteral("o servidor usa conexão segura (TLS) e não há certificado das autoridades para "
                              "verificá-lo; informe SslRootCert no arquivo de conexão.");
    if (t.contains(QLatin1String("does not match host name")) ||
        t.contains(QLatin1String("host name from server certificate")))
        return QStringLiteral("o certificado do servidor não é do endereço %1; verifique Host e SslRootCert no "
                              "arquivo de conexão.")
            .arg(s.host);
    if (t.contains(QLatin1String("certificate")) || t.contains(QLatin1String("ssl error")) ||
        t.contains(QLatin1String("ssl syscall")) || t.contains(QLatin1String("tls")))
        return QStringLiteral("o certificado do servidor não foi reconhecido como confiável (conexão segura "
                              "recusada); verifique SslRootCert no arquivo de conexão.");
    return QStringLiteral("o servidor não responde; verifique a rede e se o servidor está ligado.");
}

// A value of libpq's connection options, quoted its way.
QString libpqQuoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// PostgreSQL's connection options. Keep-alives and the TCP user time-out
// bound a statement on a cut network; connect_timeout bounds each attempt to
// connect. TLS as the connection file says (ConnectionSettings::
// effectiveSslMode); `plain`: the clear link to a server without TLS.
QString postgresOptions(const ConnectionSettings& s, bool plain) {
    QString options = QStringLiteral("connect_timeout=%1;application_name=Zovar;keepalives=1;"
                                     "keepalives_idle=10;keepalives_interval=3;keepalives_count=3;"
                                     "tcp_user_timeout=%2")
                          .arg(s.connectTimeout)
                          .arg(qMax(s.connectTimeout, 5) * 1000);
    options += QStringLiteral(";sslmode=") + (plain ? QStringLiteral("disable") : s.effectiveSslMode());
    if (!s.sslRootCert.isEmpty()) options += QStringLiteral(";sslrootcert=") + libpqQuoted(s.sslRootCertPath());
    return options;
}

}  // namespace

// Opens `q` (the connection of `db`) and prepares its session: SQLite's
// functions and pragmas, PostgreSQL's time zone.
void openConnection(Database& db, QSqlDatabase q, const ConnectionSettings& s) {
    // The session's statements run under the connection's deadline too.
    auto bounded = [&](QSqlQuery& x, const QString& statement) {
        const StatementDeadline deadline(q, s.commandTimeout * 1000);
        return x.exec(statement);
    };
    auto exec = [&](const QString& statement) {
        QSqlQuery x(q);
        if (!bounded(x, statement)) throw db.error(x.lastError(), statement);
    };
    if (s.engine == Engine::PostgreSQL) q.setConnectOptions(postgresOptions(s, false));
    bool opened = q.open();
    QString why;
    if (!opened) {
        why = q.lastError().databaseText().trimmed();
        if (why.isEmpty()) why = q.lastError().text().trimmed();
        // A file that names no TLS setting reaches a server that offers no
        // TLS in clear; one that offers it was verified above.
        if (s.plainWhenNoTls() && why.contains(QLatin1String("does not support SSL"), Qt::CaseInsensitive)) {
            q.setConnectOptions(postgresOptions(s, true));
            opened = q.open();
            if (!opened) {
                why = q.lastError().databaseText().trimmed();
                if (why.isEmpty()) why = q.lastError().text().trimmed();
            }
        }
    }
    if (!opened) connectionFailed(s, refusalReason(s, why));
    try {
        if (s.engine == Engine::SQLite) {
            QVariant h = q.driver()->handle();
            sqlite3* handle = nullptr;
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
                handle = *static_cast<sqlite3* const*>(h.constData());
                if (!handle || !registerSqliteFunctions(handle))
                    connectionFailed(s, QStringLiteral("as funções do banco não puderam ser registradas."));
            }
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
            exec(QStringLiteral("PRAGMA busy_timeout=10000"));
            startSqliteStatistics(handle);
        } else if (s.engine == Engine::PostgreSQL) {
            // Columns hold local wall-clock time; LOCALTIMESTAMP must agree with the station.
            const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
            static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9/_+-]+$"));
            if (!zone.isEmpty() && safe.match(zone).hasMatch()) {
                QSqlQuery tz(q);
                if (!bounded(tz, QStringLiteral("SET TIME ZONE '%1'").arg(zone))) {
                    const int offset = QDateTime::currentDateTime().offsetFromUtc();
                    exec(QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                             .arg(offset < 0 ? u'-' : u'+')
                             .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0')));
                }
            }
        }
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Connection) throw;
        connectionFailed(s, e.message());
    }
}

QString driverName(Engine e) {
    switch (e) {
        case Engine::SQLite:
            return QStringLiteral("QSQLITE");
        case Engine::PostgreSQL:
            return QStringLiteral("QPSQL");
        case Engine::SqlServer:
            return QStringLiteral("QODBC");
    }
    return {};
}

namespace {

QString odbcBraced(const QString& v) {
    QString s = v;
    s.replace(u'}', QStringLiteral("}}"));
    return u'{' + s + u'}';
}

// FreeTDS checks a server's certificate only when its configuration file
// says so (the connection string's certificate keys are not read): an
// encrypted link that checks the server gets a section of its own in a
// configuration file of this process, and the connection names that
// section. The file holds no password (it travels in the connection string).
QString freeTdsSection(const ConnectionSettings& s) {
    static QMutex mutex;
    static QStringList sections;
    QMutexLocker lock(&mutex);
    // mkdtemp: a new folder, for this account only.
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("zovar-freetds-XXXXXX")));
    if (!folder.isValid())
        connectionFailed(s, QStringLiteral("a pasta da configuração da conexão cifrada não pôde ser criada (%1).")
                                .arg(folder.errorString()));
    for (const QString& value : {s.host, s.tdsVersion, s.sslRootCertPath()})
        if (value.contains(u'\n') || value.contains(u'\r') || value.contains(u'[') || value.contains(u']'))
            connectionFailed(s, QStringLiteral("o servidor, a versão TDS ou o certificado trazem caracteres que a "
                                               "conexão cifrada não aceita."));
    QString host = s.host;
    QString instance;
    if (const qsizetype slash = host.indexOf(u'\\'); slash >= 0) {
        instance = host.mid(slash + 1);
        host = host.left(slash);
    }
    QString section = QStringLiteral("\thost = %1\n").arg(host);
    if (!instance.isEmpty() && s.port <= 0)
        section += QStringLiteral("\tinstance = %1\n").arg(instance);
    else
        section += QStringLiteral("\tport = %1\n").arg(s.port > 0 ? s.port : 1433);
    const QString rootCert = s.sslRootCertPath();
    section += QStringLiteral("\ttds version = %1\n\tencryption = require\n\tca file = %2\n"
                              "\tcheck certificate hostname = yes\n")
                   .arg(s.tdsVersion, rootCert.isEmpty() ? QStringLiteral("system") : rootCert);
    // One section per distinct server: a connection opened again reuses its own.
    qsizetype index = sections.indexOf(section);
    if (index < 0) {
        sections << section;
        index = sections.size() - 1;
        QByteArray text;
        for (qsizetype i = 0; i < sections.size(); ++i)
            text += QStringLiteral("[zovar-%1]\n%2\n").arg(i + 1).arg(sections[i]).toUtf8();
        const QString file = folder.filePath(QStringLiteral("freetds.conf"));
        try {
            writeWholeFile(QFile::encodeName(file).toStdString(), text.toStdString());
        } catch (const std::exception& e) {
            sections.removeLast();
            connectionFailed(s, QString::fromUtf8(e.what()));
        }
        qputenv("FREETDSCONF", QFile::encodeName(file));
    }
    return QStringLiteral("zovar-%1").arg(index + 1);
}

}  // namespace

// SQL Server's ODBC connection string. Encrypt: the whole link under TLS,
// the server's certificate checked against SslRootCert (the system's
// authorities when none) and its name against the host, unless
// TrustServerCertificate says not to check it.
QString sqlServerConnection(const ConnectionSettings& s) {
    QString where;
    if (s.encrypt && !s.trustServerCertificate)
        where = QStringLiteral("SERVERNAME=%1").arg(freeTdsSection(s));
    else
        where = QStringLiteral("SERVER=%1;PORT=%2;TDS_Version=%3")
                    .arg(odbcBraced(s.host))
                    .arg(s.port > 0 ? s.port : 1433)
                    .arg(s.tdsVersion);
    QString conn = QStringLiteral("DRIVER={%1};%2;DATABASE=%3;UID=%4;PWD=%5;ClientCharset=UTF-8")
                       .arg(s.odbcDriver, where, odbcBraced(s.database), odbcBraced(s.user), odbcBraced(s.password));
    if (s.encrypt && s.trustServerCertificate) conn += QStringLiteral(";Encryption=require");
    return conn;
}

}  // namespace zv
