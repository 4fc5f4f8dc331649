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
#include "platform/db/plain_link_guard.h"
#include "platform/db/sqlite_functions.h"
#include "platform/db/sqlite_lock_wait.h"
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

// The file a connection came from, for messages ("Vorna.udl").
QString fileOf(const ConnectionSettings& s) {
    return s.source.isEmpty() ? QStringLiteral("de conexão") : s.source;
}

// A password asked for in a form anyone on the network could use (`how`), on a
// connection without TLS: what was not sent and why, and the two ways out.
QString passwordWithheld(const ConnectionSettings& s, const QString& how, const QString& withheld) {
    return QStringLiteral(
               "o servidor pediu a senha %1, numa conexão sem TLS: %2. Ligue o TLS no servidor e "
               "informe SslRootCert no arquivo %3, ou faça o servidor pedir a senha por scram-sha-256.")
        .arg(how, withheld, fileOf(s));
}

// Why the driver could not connect, in the operator's words; the driver's
// own text goes to the support log.
QString refusalReason(const ConnectionSettings& s, const QString& driverText) {
    supportLog(QStringLiteral("conexão com %1: %2").arg(s.describe(), driverText));
    if (driverText == u"clear-text password refused")
        return passwordWithheld(s, QStringLiteral("em texto aberto"),
                                QStringLiteral("a senha não foi enviada (quem estivesse na rede a leria)"));
    if (driverText == u"downgrade refused")
        return QStringLiteral("o servidor respondeu sem conexão segura (TLS), mas esta estação já se conectou a "
                              "ele com TLS: alguém pode estar no caminho da rede, e a conexão em texto aberto foi "
                              "recusada. Verifique a rede e o TLS do servidor; se o TLS foi desligado de "
                              "propósito, informe SslMode=disable no arquivo %1.")
            .arg(fileOf(s));
    if (driverText == u"md5 password refused")
        return passwordWithheld(s, QStringLiteral("por md5"),
                                QStringLiteral("a resposta não foi enviada (com ela, quem estivesse na rede "
                                               "poderia entrar no banco ou descobrir a senha)"));
    if (driverText.startsWith(u"weak scram refused "))
        return QStringLiteral("o servidor pediu a senha por SCRAM com %1 iterações, menos que as %2 de um servidor "
                              "PostgreSQL, numa conexão sem TLS: a prova da senha não foi enviada (quem estivesse "
                              "na rede poderia descobrir a senha a partir dela). Alguém pode estar no caminho da "
                              "rede; ligue o TLS no servidor e informe SslRootCert no arquivo %3.")
            .arg(driverText.mid(19))
            .arg(kLeastScramIterations)
            .arg(fileOf(s));
    if (driverText == u"no tls to another machine")
        return QStringLiteral("o servidor não aceita conexão segura (TLS), ou alguém no caminho da rede respondeu "
                              "por ele, e a conexão com outra máquina é sempre cifrada: nada foi enviado a ele. "
                              "Para ligar o TLS: no servidor, ssl = on, "
                              "ssl_cert_file e ssl_key_file em postgresql.conf e linhas hostssl com scram-sha-256 "
                              "em pg_hba.conf; na estação, copie para a pasta da estação o certificado da "
                              "autoridade que assinou o do servidor e informe SslRootCert=<arquivo> no arquivo "
                              "%1. Só numa rede que nenhum estranho alcança, SslMode=disable no arquivo %1 faz a "
                              "conexão sem cifra. Veja docs/connections.md.")
            .arg(fileOf(s));
    const QString t = driverText.toLower();
    if (t.contains(QLatin1String("channel binding")))
        return QStringLiteral("o servidor (ou alguém no caminho da rede) não fez o login ligado à conexão segura "
                              "(SCRAM com channel binding): a conexão foi recusada, pois um intermediário poderia "
                              "usá-lo. Faça o servidor pedir a senha por scram-sha-256 (password_encryption = "
                              "scram-sha-256, a senha do usuário gravada de novo e linhas hostssl com "
                              "scram-sha-256 em pg_hba.conf), ou informe SslMode=verify-full e SslRootCert no "
                              "arquivo %1.")
            .arg(fileOf(s));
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

// The socket's keep-alives and user time-out from the connection's
// CommandTimeout: a link whose server vanished without a word (no reset)
// is given up within about that time, as a statement is.
LinkTimeouts linkTimeouts(const ConnectionSettings& s) {
    LinkTimeouts t;
    t.connectSeconds = s.connectTimeout;
    const int limit = s.commandTimeout > 0 ? s.commandTimeout : 30;
    t.keepAliveIdle = qMax(1, limit / 2);
    t.keepAliveCount = 3;
    t.keepAliveInterval = qMax(1, (limit - t.keepAliveIdle) / t.keepAliveCount);
    t.userTimeoutMs = limit * 1000;
    return t;
}

// PostgreSQL's connection options. Keep-alives and the TCP user time-out
// bound a statement on a cut network; connect_timeout bounds each attempt to
// connect. `sslMode`: what libpq is asked for ("disable" for a clear link).
QString postgresOptions(const ConnectionSettings& s, const QString& sslMode) {
    const LinkTimeouts t = linkTimeouts(s);
    QString options = QStringLiteral("connect_timeout=%1;application_name=Zovar;keepalives=1;"
                                     "keepalives_idle=%2;keepalives_interval=%3;keepalives_count=%4;"
                                     "tcp_user_timeout=%5")
                          .arg(s.connectTimeout)
                          .arg(t.keepAliveIdle)
                          .arg(t.keepAliveInterval)
                          .arg(t.keepAliveCount)
                          .arg(t.userTimeoutMs);
    options += QStringLiteral(";sslmode=") + sslMode;
    // A clear link is clear: no other encryption is tried on it.
    if (sslMode == u"disable") options += QStringLiteral(";gssencmode=disable");
    if (!s.sslRootCert.isEmpty()) options += QStringLiteral(";sslrootcert=") + libpqQuoted(s.sslRootCertPath());
    return options;
}

QString driverText(const QSqlDatabase& q) {
    QString why = q.lastError().databaseText().trimmed();
    if (why.isEmpty()) why = q.lastError().text().trimmed();
    return why;
}

// Whether libpq refused a TLS session because the server's request was no
// SCRAM exchange with channel binding (md5, a password, none at all).
bool noChannelBinding(const QString& why) {
    return why.contains(QLatin1String("channel binding required"), Qt::CaseInsensitive);
}

// Opens a PostgreSQL connection.
//
// To another machine the link is under TLS, the server's certificate and
// name verified (verify-full), whatever the path answers, unless the file
// says SslMode=disable: a server, or someone on the path, that answers "no
// TLS" is refused before anything but the request for TLS is sent. Over
// TLS a SCRAM log-in must bind itself to the TLS session (channel_binding
// = require): a relay that holds the station's TLS session and another to
// the server cannot log in with the station's proof. A server verified by
// name that asks for another way of logging in (md5, none) is answered
// over that TLS session, as before. SslMode=require, prefer and allow
// encrypt without checking who answers (a warning at every start); a link
// in clear to another machine goes through the guard.
//
// To this machine (loopback or a socket folder) TLS as the file asks for
// it, and with no mode, or prefer or allow, a server that offers no TLS is
// reached in clear while this station never reached it over TLS.
bool openPostgres(QSqlDatabase& q, const ConnectionSettings& s, OpenedLink& link, QString& why) {
    const int port = s.port > 0 ? s.port : 5432;
    const bool remote = !isThisMachine(s.host);
    // The driver's own statements of a new session, after it connected,
    // are bounded like any other.
    const int deadline = (s.connectTimeout + qMax(s.commandTimeout, 0)) * 1000;
    link.guard.reset();
    auto attempt = [&](const QString& sslMode, const QString& binding = {}) {
        const bool plain = sslMode == u"disable";
        const StatementDeadline opening = StatementDeadline::opening(port, s.commandTimeout > 0 ? deadline : 0);
        if (plain && remote) {
            link.guard = PlainLinkGuard::start(s.host, port, linkTimeouts(s), &why);
            if (!link.guard) return false;
            q.setHostName(link.guard->folder());
            q.setPort(link.guard->port());
        } else {
            link.guard.reset();
            q.setHostName(s.host);
            q.setPort(port);
        }
        QString options = postgresOptions(s, sslMode);
        if (!binding.isEmpty()) options += QStringLiteral(";channel_binding=") + binding;
        q.setConnectOptions(options);
        if (q.open()) return true;
        why = driverText(q);
        if (link.guard) switch (link.guard->refused()) {
                case PlainLinkGuard::Refused::ClearPassword:
                    why = QStringLiteral("clear-text password refused");
                    break;
                case PlainLinkGuard::Refused::Md5:
                    why = QStringLiteral("md5 password refused");
                    break;
                case PlainLinkGuard::Refused::WeakScram:
                    why = QStringLiteral("weak scram refused %1").arg(link.guard->scramIterations());
                    break;
                case PlainLinkGuard::Refused::None:
                case PlainLinkGuard::Refused::Malformed:
                    break;
            }
        return false;
    };
    const QString mode = s.sslMode;
    if (mode == u"disable") return attempt(mode);
    if (remote) {
        const bool unchecked = mode == u"require" || mode == u"prefer" || mode == u"allow";
        const QString asked = unchecked ? QStringLiteral("require") : s.effectiveSslMode();
        bool opened = attempt(asked, QStringLiteral("require"));
        // The server proved its name: another way of logging in goes over
        // this TLS session as it went before.
        if (!opened && asked == u"verify-full" && noChannelBinding(why))
            opened = attempt(asked, QStringLiteral("disable"));
        if (!opened) {
            if (why.contains(QLatin1String("does not support SSL"), Qt::CaseInsensitive))
                why = link.onceTls || reachedOverTls(s) ? QStringLiteral("downgrade refused")
                                                        : QStringLiteral("no tls to another machine");
            return false;
        }
        link.tls = true;
        if (unchecked) {
            link.warning =
                QStringLiteral("A conexão com o banco de dados (%1) é cifrada, mas SslMode=%2 no arquivo %3 aceita "
                               "qualquer certificado: numa rede, quem estiver entre esta estação e o servidor "
                               "pode se passar pelo servidor e receber a prova da senha. Informe "
                               "SslMode=verify-full e SslRootCert (o certificado da autoridade que assinou o do "
                               "servidor); veja docs/connections.md.")
                    .arg(s.describe(), mode, fileOf(s));
            supportLog(link.warning);
        }
        return true;
    }
    if (!mode.isEmpty() && mode != u"allow" && mode != u"prefer") {
        if (!attempt(mode)) return false;
        link.tls = true;
        return true;
    }
    // No mode (verify-full, unless the file gives SslRootCert alone and
    // asks for nothing else), or one that settles for TLS unchecked.
    const QString first = mode.isEmpty() ? s.effectiveSslMode() : QStringLiteral("require");
    if (attempt(first)) {
        link.tls = true;
        return true;
    }
    if (!why.contains(QLatin1String("does not support SSL"), Qt::CaseInsensitive) ||
        (mode.isEmpty() && !s.plainWhenNoTls()))
        return false;
    if (link.onceTls || reachedOverTls(s)) {
        why = QStringLiteral("downgrade refused");
        return false;
    }
    return attempt(QStringLiteral("disable"));
}

}  // namespace

// Opens `q` (the connection of `db`) and prepares its session: SQLite's
// functions and pragmas, PostgreSQL's time zone.
void openConnection(Database& db, QSqlDatabase q, const ConnectionSettings& s, OpenedLink& link) {
    // The session's statements run under the connection's deadline too.
    auto bounded = [&](QSqlQuery& x, const QString& statement) {
        const StatementDeadline deadline(q, s.commandTimeout * 1000);
        return x.exec(statement);
    };
    auto exec = [&](const QString& statement) {
        QSqlQuery x(q);
        if (!bounded(x, statement)) throw db.error(x.lastError(), statement);
    };
    QString why;
    bool opened = false;
    if (s.engine == Engine::PostgreSQL) {
        link.warning.clear();
        opened = openPostgres(q, s, link, why);
        if (opened && link.tls) {
            // Never in clear again for this server.
            link.onceTls = true;
            QString reason;
            if (!rememberTls(s, &reason))
                supportLog(QStringLiteral("conexão com %1: o arquivo %2 não pôde ser gravado (%3)")
                               .arg(s.describe(), tlsMemoryFile(s), reason));
        }
    } else {
        opened = q.open();
        if (!opened) why = driverText(q);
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
                // From the first statement on (the driver's own wait, set
                // to as long, is replaced).
                waitForSqliteLocks(handle, kSqliteLockWaitMs);
            }
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
            startSqliteStatistics(handle);
        } else if (s.engine == Engine::PostgreSQL) {
            // A server older than the setting keeps its generic plans: its
            // statements are then prepared for each run, as before.
            QSqlQuery plans(q);
            link.plansEachRun = bounded(plans, QStringLiteral("SET plan_cache_mode = force_custom_plan"));
            // The session's own name on the server: a session this
            // connection gives up (its link cut) is ended there by the next.
            link.backendPid = link.backendStart = 0;
            QSqlQuery who(q);
            if (bounded(who, QStringLiteral("select pg_backend_pid(), (extract(epoch from backend_start) * "
                                            "1000000)::bigint from pg_stat_activity where pid = pg_backend_pid()")) &&
                who.next()) {
                link.backendPid = who.value(0).toLongLong();
                link.backendStart = who.value(1).toLongLong();
            }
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
