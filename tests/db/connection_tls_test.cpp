// The database link under TLS: a PostgreSQL server of the test's own with a
// certificate the test makes, reached with the connection file's SslMode and
// SslRootCert.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/https_stand_in.h"
#include "platform/core/station_folder.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "tls_pg_server.h"
#include "trickle_proxy.h"
#include "test_db.h"

#ifdef ZV_TEST_PG

using namespace zv;
using zvtest::TlsPgServer;

namespace {

// Whether the session of `db` runs under TLS, by the server's own account.
bool encrypted(Database& db) {
    return db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
}

QString tlsRefusal(const ConnectionSettings& s) { return zvtest::connectionRefusal(s); }

}  // namespace

TEST(PostgresTls, VerifyFullReachesOnlyTheServerItsCertificateNames) {
    TlsPgServer server;
    ASSERT_TRUE(server.running());
    QTemporaryDir station;
    setStationFolder(station.path().toStdString());
    ASSERT_TRUE(QFile::copy(server.certificate("ac.pem"), station.filePath(QStringLiteral("ac.pem"))));

    // The authority's certificate in the station folder, named relatively.
    {
        auto db = Database::open(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=ac.pem")));
        EXPECT_TRUE(encrypted(*db));
        // A root certificate alone asks for the full check.
        auto alone = Database::open(server.settings(QStringLiteral("SslRootCert=ac.pem")));
        EXPECT_TRUE(encrypted(*alone));
    }
    // A certificate no trusted authority signed is refused.
    EXPECT_FALSE(tlsRefusal(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=") +
                                         server.certificate("estranha.pem")))
                     .isEmpty());
    // A root certificate that is not there is said in Portuguese before any connection.
    EXPECT_TRUE(tlsRefusal(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=falta.pem")))
                    .endsWith(QStringLiteral("o certificado das autoridades (SslRootCert) ") +
                              station.filePath(QStringLiteral("falta.pem")) +
                              QStringLiteral(" não foi encontrado ou não pode ser lido.")));

    // The server now shows a certificate of the same authority for another
    // host: verify-ca still connects, verify-full refuses the name.
    {
        auto admin = Database::open(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=ac.pem")));
        admin->execute(QStringLiteral("ALTER SYSTEM SET ssl_cert_file = 'other.crt'"));
        admin->execute(QStringLiteral("ALTER SYSTEM SET ssl_key_file = 'other.key'"));
        admin->scalar(QStringLiteral("SELECT pg_reload_conf()"));
    }
    // The reload reaches new sessions within moments.
    QString nameRefused;
    for (int i = 0; i < 50 && nameRefused.isEmpty(); ++i) {
        nameRefused = tlsRefusal(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=ac.pem")));
        if (nameRefused.isEmpty()) QThread::msleep(100);
    }
    EXPECT_FALSE(nameRefused.isEmpty());
    auto byAuthority = Database::open(server.settings(QStringLiteral("SslMode=verify-ca;SslRootCert=ac.pem")));
    EXPECT_TRUE(encrypted(*byAuthority));
}

// A file that names no TLS mode still verifies a server that speaks TLS:
// a certificate nobody here trusts is refused, and told as a certificate
// refused, not as a server that does not answer. Only a mode the file names
// (verify-ca with its authority, prefer) reaches it otherwise.
TEST(PostgresTls, WithoutSslModeATlsServerIsVerified) {
    TlsPgServer server;
    ASSERT_TRUE(server.running());
    QTemporaryDir station;
    setStationFolder(station.path().toStdString());
    qunsetenv("PGSSLROOTCERT");
    const QString semModo = tlsRefusal(server.settings({}));
    EXPECT_FALSE(semModo.isEmpty()) << "reached a server whose certificate nobody trusts";
    EXPECT_TRUE(semModo.contains(QStringLiteral("conexão segura (TLS)"))) << semModo.toStdString();
    EXPECT_TRUE(semModo.contains(QStringLiteral("SslRootCert"))) << semModo.toStdString();
    EXPECT_FALSE(semModo.contains(QStringLiteral("não responde"))) << semModo.toStdString();
    const QString estranha =
        tlsRefusal(server.settings(QStringLiteral("SslRootCert=") + server.certificate("estranha.pem")));
    EXPECT_TRUE(estranha.contains(QStringLiteral("certificado do servidor não foi reconhecido como confiável")))
        << estranha.toStdString();
    auto dito = Database::open(server.settings(QStringLiteral("SslMode=prefer")));
    EXPECT_TRUE(encrypted(*dito));
}

// A server without TLS is refused when the file asks for it, rather than
// reached in clear. The server here answers "no TLS" whatever the suite's
// own server offers: a proxy in front of it says so.
TEST(PostgresTls, RequireRefusesAServerWithoutTls) {
    const ConnectionSettings server = zvtest::pgServer();
    zvtest::TrickleProxy noTls(server.host, server.port);
    noTls.setMode(zvtest::TrickleProxy::Mode::NoTls);
    ConnectionSettings plain = server;
    plain.host = QStringLiteral("127.0.0.1");
    plain.port = noTls.port();
    ConnectionSettings s = ConnectionSettings::parse(plain.toConnectionString() + QStringLiteral(";SslMode=require"));
    const QString refused = tlsRefusal(s);
    EXPECT_TRUE(refused.contains(QStringLiteral("não aceita conexão segura (TLS)"))) << refused.toStdString();
    // On this machine a file that asks for nothing reaches it in clear, and says nothing.
    auto db = Database::open(plain);
    EXPECT_FALSE(encrypted(*db));
    EXPECT_TRUE(db->linkWarning().isEmpty()) << db->linkWarning().toStdString();
}

namespace {

// Settings of `base` that reach it at 127.0.0.2:`port` (another machine, as
// far as the station can tell), named by the station's Vorna.udl.
ConnectionSettings elsewhere(const ConnectionSettings& base, int port, const QString& extra = {}) {
    ConnectionSettings s = base;
    s.host = QStringLiteral("127.0.0.2");
    s.port = port;
    s.sslMode.clear();
    s.sslRootCert.clear();
    return ConnectionSettings::parse(s.toConnectionString() + (extra.isEmpty() ? QString() : u';' + extra),
                                     QStringLiteral("Vorna.udl"));
}

}  // namespace

// A man in the middle on the way to another machine answers "no TLS" and
// asks for the password in clear text: whatever the file's mode, the
// password never leaves the station, and the operator reads what happened
// and what to set. Only a file that asks for a link in clear goes as far as
// the request.
TEST(PostgresTls, AManInTheMiddleAskingForThePasswordInClearNeverGetsIt) {
    QTemporaryDir station;
    setStationFolder(station.path().toStdString());
    const ConnectionSettings server = zvtest::pgServer();
    const QString password = QStringLiteral("senha-da-loja-7319");
    for (const char* mode : {"", "SslMode=prefer", "SslMode=allow", "SslMode=require", "SslMode=disable"}) {
        SCOPED_TRACE(mode);
        zvtest::TrickleProxy mitm(server.host, server.port, 2000, QStringLiteral("127.0.0.2"));
        mitm.setMode(zvtest::TrickleProxy::Mode::AskClearPassword);
        ASSERT_GT(mitm.port(), 0);
        ConnectionSettings s = elsewhere(server, mitm.port(), QString::fromLatin1(mode));
        s.user = QStringLiteral("caixa");
        s.password = password;
        const QString told = tlsRefusal(s);
        if (s.sslMode == u"disable") {
            EXPECT_TRUE(told.contains(QStringLiteral("pediu a senha em texto aberto"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("a senha não foi enviada"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("SslRootCert no arquivo Vorna.udl"))) << told.toStdString();
        } else {
            EXPECT_TRUE(told.contains(QStringLiteral("sempre cifrada: nada foi enviado"))) << told.toStdString();
            EXPECT_TRUE(mitm.received().isEmpty()) << mitm.received().toStdString();
        }
        EXPECT_GT(mitm.accepted(), 0);
        EXPECT_FALSE(mitm.received().contains(password.toUtf8())) << mitm.received().toStdString();
    }
}

// A server on another machine that offers no TLS, for an installation that
// never had it (a file without TLS settings): refused at every start, with
// the steps that set TLS up and the key that asks for a clear link. A file
// that asks for the clear link gets it without a word.
TEST(PostgresTls, AFileWithoutTlsToAServerWithoutTlsOnAnotherMachineIsRefusedWithTheSteps) {
    QTemporaryDir station;
    setStationFolder(station.path().toStdString());
    const ConnectionSettings server = zvtest::pgServer();
    zvtest::TrickleProxy noTls(server.host, server.port, 2000, QStringLiteral("127.0.0.2"));
    noTls.setMode(zvtest::TrickleProxy::Mode::NoTls);
    const ConnectionSettings s = elsewhere(server, noTls.port());
    for (int start = 0; start < 2; ++start) {
        const QString told = tlsRefusal(s);
        for (const char* step : {"não aceita conexão segura", "ssl = on", "hostssl", "SslRootCert=<arquivo> no arquivo Vorna.udl",
                                 "SslMode=disable no arquivo Vorna.udl", "docs/connections.md"})
            EXPECT_TRUE(told.contains(QString::fromUtf8(step))) << step << ": " << told.toStdString();
    }
    auto asked = Database::open(elsewhere(server, noTls.port(), QStringLiteral("SslMode=disable")));
    EXPECT_TRUE(asked->linkWarning().isEmpty());
    EXPECT_FALSE(encrypted(*asked));
    EXPECT_EQ(asked->scalar(QStringLiteral("select :PAR1"), {{"PAR1", 41}}).toInt(), 41);
}

// A station that reached its server over TLS once never reaches it in clear
// again unless its file asks for it: a man in the middle that answers "no
// TLS" afterwards is refused, and said so, also by a later start (the
// station remembers it beside the connection file) and by a session opened
// again after a cut.
TEST(PostgresTls, AStationThatReachedItsServerOverTlsNeverFallsBackToClear) {
    // SCRAM: over TLS to another machine the log-in is bound to the TLS session.
    TlsPgServer server(QStringLiteral("scram-sha-256"), QStringLiteral("senha-do-servidor-51"));
    ASSERT_TRUE(server.running());
    QTemporaryDir station;
    setStationFolder(station.path().toStdString());
    ASSERT_TRUE(QFile::copy(server.certificate("ac.pem"), station.filePath(QStringLiteral("ac.pem"))));
    const ConnectionSettings direct = server.settings({});
    zvtest::TrickleProxy path(direct.host, direct.port, 2000, QStringLiteral("127.0.0.2"));
    // The certificate names 127.0.0.1: its authority is checked, not its name.
    {
        auto db = Database::open(elsewhere(direct, path.port(), QStringLiteral("SslMode=verify-ca;SslRootCert=ac.pem")));
        EXPECT_TRUE(encrypted(*db));
    }
    QFile memory(station.filePath(QStringLiteral("Vorna.udl.tls")));
    ASSERT_TRUE(memory.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(memory.readAll()).trimmed(), QStringLiteral("127.0.0.2:%1").arg(path.port()));

    path.setMode(zvtest::TrickleProxy::Mode::NoTls);
    for (const char* mode : {"", "SslMode=prefer", "SslMode=allow"}) {
        SCOPED_TRACE(mode);
        const QString told = tlsRefusal(elsewhere(direct, path.port(), QString::fromLatin1(mode)));
        EXPECT_TRUE(told.contains(QStringLiteral("já se conectou a ele com TLS"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("SslMode=disable no arquivo Vorna.udl"))) << told.toStdString();
    }
    // Asked for by the file, the clear link is made.
    auto asked = Database::open(elsewhere(direct, path.port(), QStringLiteral("SslMode=disable")));
    EXPECT_FALSE(encrypted(*asked));

    // Settings from no file: the connection itself remembers. Reached over
    // TLS, cut, and opened again through the man in the middle: refused.
    path.setMode(zvtest::TrickleProxy::Mode::Pass);
    ConnectionSettings unnamed = elsewhere(direct, path.port(), QStringLiteral("SslMode=prefer"));
    unnamed.source.clear();
    auto db = Database::open(unnamed);
    EXPECT_TRUE(encrypted(*db));
    path.setMode(zvtest::TrickleProxy::Mode::NoTls);
    asked->scalar(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_ssl where ssl"));
    QString cut;
    for (int i = 0; i < 3 && cut.isEmpty(); ++i) {
        try {
            db->scalar(QStringLiteral("select 1"));
        } catch (const DbError& e) {
            cut = e.message() + u' ' + e.detail();
        }
        QThread::msleep(1100);
    }
    EXPECT_TRUE(cut.contains(QStringLiteral("já se conectou a ele com TLS"))) << cut.toStdString();
}

#endif
