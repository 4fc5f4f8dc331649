// Someone on the network between the station and its PostgreSQL server on
// another machine (127.0.0.2 here), with a real server behind it that logs
// in by SCRAM or by md5: on a first contact, after the station's memory of
// TLS is gone, relaying TLS with a certificate of its own, or posing as the
// server with a salt of its own. No session is opened for it, and nothing
// it could log in with or try passwords against leaves the station; the
// operator reads what happened.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/startup_steps.h"
#include "pg_impostor.h"
#include "platform/core/station_folder.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "station/dm1.h"
#include "support/dialog_script.h"
#include "support/https_stand_in.h"
#include "tls_pg_server.h"
#include "trickle_proxy.h"

#ifdef ZV_TEST_PG

using namespace zv;
using zvtest::PgImpostor;
using zvtest::TlsPgServer;
using Act = zvtest::PgImpostor::Act;

namespace {

const QString kPassword = QStringLiteral("senha-da-loja-8842");

QString refusal(const ConnectionSettings& s) { return zvtest::connectionRefusal(s); }

// `server`'s settings reached at 127.0.0.2:`port`, named by Vorna.udl, with
// the keys of `extra` (SslRootCert: the test authority, copied to the
// station folder).
ConnectionSettings at(const TlsPgServer& server, int port, const QString& extra) {
    ConnectionSettings s = server.settings({});
    s.host = QStringLiteral("127.0.0.2");
    s.port = port;
    s.sslMode.clear();
    s.sslRootCert.clear();
    ConnectionSettings out = ConnectionSettings::parse(
        s.toConnectionString() + (extra.isEmpty() ? QString() : u';' + extra), QStringLiteral("Vorna.udl"));
    return out;
}

class ManInTheMiddle : public ::testing::Test {
protected:
    void SetUp() override {
        setStationFolder(station_.path().toStdString());
        ASSERT_TRUE(zvtest::writeTestFile(station_.filePath(QStringLiteral("ac.pem")), standin::pki().caPem));
    }
    // The server's address as the impostor reaches it.
    static QString host(const TlsPgServer& s) { return s.settings({}).host; }
    static int port(const TlsPgServer& s) { return s.settings({}).port; }

    QTemporaryDir station_;
};

struct ImpostorCase {
    const char* name;
    Act act;
    const char* keys;   // the connection file's TLS keys
    const char* told;   // what the operator reads
    bool stationTalks;  // the station sends its start-up (a link it asked for, in clear or TLS)
};

// Through each impostor, for each file: refused, no session, nothing sent
// once asked for the password (no md5 answer, no SCRAM proof), and no
// password in any byte the impostor got.
void expectNothingLeaves(const TlsPgServer& server, const QString& serverHost, int serverPort,
                         std::initializer_list<ImpostorCase> cases) {
    const standin::Pki& pki = standin::pki();
    for (const ImpostorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool tls = c.act == Act::TlsRelay || c.act == Act::TlsRelayStrip;
        // A relay's certificate: the right authority for another name in
        // verify-ca's case, else one of its own.
        const bool sameAuthority = QByteArray(c.keys).contains("verify-ca");
        PgImpostor impostor(c.act, serverHost, serverPort,
                            tls ? (sameAuthority ? pki.wrongNameCertPem : pki.strangerCertPem) : std::string(),
                            tls ? (sameAuthority ? pki.wrongNameKeyPem : pki.strangerKeyPem) : std::string());
        ASSERT_GT(impostor.port(), 0);
        const QString told = refusal(at(server, impostor.port(), QString::fromLatin1(c.keys)));
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_GT(impostor.accepted(), 0);
        EXPECT_FALSE(impostor.loggedIn());
        EXPECT_TRUE(impostor.answered().isEmpty()) << impostor.answered().toHex().toStdString();
        EXPECT_FALSE(impostor.received().contains(kPassword.toUtf8()));
        if (!c.stationTalks) {
            EXPECT_TRUE(impostor.received().isEmpty()) << impostor.received().toStdString();
        }
    }
}

}  // namespace

// A server that logs in by SCRAM only. On the first contact (no memory of
// TLS) a relay that answers "no TLS" gets nothing but the request for TLS,
// whatever the file asks for short of a clear link; a file that asks for
// the clear link (SslMode=disable) reaches a fake server whose salt is
// refused before any proof is made. A TLS relay is refused for its
// certificate (verify-full), or for the log-in it cannot bind to the TLS
// session (the modes that take any certificate, verify-ca with a
// certificate of the right authority for another name), whether or not it
// strips the bound mechanism from the offer.
TEST_F(ManInTheMiddle, AScramServerNeverGivesARelayTheSession) {
    TlsPgServer server(QStringLiteral("scram-sha-256"), kPassword);
    ASSERT_TRUE(server.running());
    expectNothingLeaves(
        server, host(server), port(server),
        {
            {"primeiro contato, sem chaves", Act::NoTlsRelay, "", "sempre cifrada: nada foi enviado", false},
            {"primeiro contato, prefer", Act::NoTlsRelay, "SslMode=prefer", "sempre cifrada", false},
            {"primeiro contato, allow", Act::NoTlsRelay, "SslMode=allow", "sempre cifrada", false},
            {"primeiro contato, require", Act::NoTlsRelay, "SslMode=require", "sempre cifrada", false},
            {"primeiro contato, verify-full", Act::NoTlsRelay, "SslMode=verify-full;SslRootCert=ac.pem",
             "sempre cifrada", false},
            {"sal falso, disable", Act::WeakScram, "SslMode=disable", "SCRAM com 1 iterações", true},
            {"sal falso, sem chaves", Act::WeakScram, "", "sempre cifrada", false},
            {"TLS de outro, sem chaves", Act::TlsRelayStrip, "", "certificado", false},
            {"TLS de outro, verify-full", Act::TlsRelay, "SslMode=verify-full;SslRootCert=ac.pem",
             "certificado do servidor", false},
            {"TLS de outro, require, sem PLUS", Act::TlsRelayStrip, "SslMode=require", "channel binding", true},
            {"TLS de outro, prefer, sem PLUS", Act::TlsRelayStrip, "SslMode=prefer", "channel binding", true},
            {"TLS da mesma autoridade, verify-ca, sem PLUS", Act::TlsRelayStrip,
             "SslMode=verify-ca;SslRootCert=ac.pem", "channel binding", true},
        });
    // Relayed whole, the log-in bound to the relay's TLS session fails at
    // the server: no session for the relay.
    for (const char* keys : {"SslMode=require", "SslMode=verify-ca;SslRootCert=ac.pem"}) {
        SCOPED_TRACE(keys);
        const bool sameAuthority = QByteArray(keys).contains("verify-ca");
        const standin::Pki& pki = standin::pki();
        PgImpostor relay(Act::TlsRelay, host(server), port(server),
                         sameAuthority ? pki.wrongNameCertPem : pki.strangerCertPem,
                         sameAuthority ? pki.wrongNameKeyPem : pki.strangerKeyPem);
        EXPECT_FALSE(refusal(at(server, relay.port(), QString::fromLatin1(keys))).isEmpty());
        EXPECT_GT(relay.accepted(), 0);
        EXPECT_FALSE(relay.loggedIn());
    }
}

// A station that reached its server over TLS (verify-full, its name on the
// certificate) and whose memory of it is then deleted: through a relay that
// answers "no TLS" it is refused all the same, told now as a first
// contact, and while the memory is there as a link that was TLS before.
TEST_F(ManInTheMiddle, WithTheMemoryOfTlsGoneTheLinkStaysUnderTls) {
    TlsPgServer server(QStringLiteral("scram-sha-256"), kPassword, TlsPgServer::Certificate::Elsewhere);
    ASSERT_TRUE(server.running());
    zvtest::TrickleProxy path(host(server), port(server), 2000, QStringLiteral("127.0.0.2"));
    {
        auto db = Database::open(at(server, path.port(), QStringLiteral("SslRootCert=ac.pem")));
        EXPECT_TRUE(db->scalar(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()")).toBool());
        EXPECT_TRUE(db->linkWarning().isEmpty());
    }
    const QString memory = station_.filePath(QStringLiteral("Vorna.udl.tls"));
    ASSERT_TRUE(QFile::exists(memory));
    path.setMode(zvtest::TrickleProxy::Mode::NoTls);
    for (const char* keys : {"", "SslMode=prefer"}) {
        SCOPED_TRACE(keys);
        const QString told = refusal(at(server, path.port(), QString::fromLatin1(keys)));
        EXPECT_TRUE(told.contains(QStringLiteral("já se conectou a ele com TLS"))) << told.toStdString();
    }
    ASSERT_TRUE(QFile::remove(memory));
    for (const char* keys : {"", "SslMode=prefer"}) {
        SCOPED_TRACE(keys);
        const QString told = refusal(at(server, path.port(), QString::fromLatin1(keys)));
        EXPECT_TRUE(told.contains(QStringLiteral("sempre cifrada: nada foi enviado"))) << told.toStdString();
    }
    expectNothingLeaves(server, host(server), port(server),
                        {{"sem a memória", Act::NoTlsRelay, "", "sempre cifrada: nada foi enviado", false}});
    EXPECT_FALSE(QFile::exists(memory));
}

// A server that logs in by md5 (its password kept as an md5 hash). Over TLS
// verified by name the station logs in as before; over the modes that take
// any certificate it refuses the log-in that cannot be bound to the TLS
// session; in clear (SslMode=disable) the md5 request is refused before
// anything is answered, whether the real server makes it through a relay
// or a fake one over its own salt.
TEST_F(ManInTheMiddle, AnMd5ServerNeverHasItsAnswerSentOutsideAVerifiedLink) {
    TlsPgServer server(QStringLiteral("md5"), kPassword, TlsPgServer::Certificate::Elsewhere);
    ASSERT_TRUE(server.running());
    zvtest::TrickleProxy path(host(server), port(server), 2000, QStringLiteral("127.0.0.2"));
    {
        auto db = Database::open(at(server, path.port(), QStringLiteral("SslMode=verify-full;SslRootCert=ac.pem")));
        EXPECT_EQ(db->scalar(QStringLiteral("select 7")).toInt(), 7);
    }
    EXPECT_TRUE(refusal(at(server, path.port(), QStringLiteral("SslMode=require"))).contains(QStringLiteral("channel binding")));
    expectNothingLeaves(server, host(server), port(server),
                        {
                            {"relé, disable", Act::NoTlsRelay, "SslMode=disable", "pediu a senha por md5", true},
                            {"relé, sem chaves", Act::NoTlsRelay, "", "sempre cifrada: nada foi enviado", false},
                            {"sal falso, disable", Act::Md5Salt, "SslMode=disable", "pediu a senha por md5", true},
                            {"sal falso, sem chaves", Act::Md5Salt, "", "sempre cifrada", false},
                            {"sal falso, prefer", Act::Md5Salt, "SslMode=prefer", "sempre cifrada", false},
                        });
}

// The modes that take any certificate are said at every start, with what
// secures the link.
TEST_F(ManInTheMiddle, TheModesThatTakeAnyCertificateAreWarnedOfAtEveryStart) {
    TlsPgServer server(QStringLiteral("scram-sha-256"), kPassword, TlsPgServer::Certificate::Elsewhere);
    ASSERT_TRUE(server.running());
    zvtest::TrickleProxy path(host(server), port(server), 2000, QStringLiteral("127.0.0.2"));
    for (const char* mode : {"require", "prefer", "allow"}) {
        SCOPED_TRACE(mode);
        for (int start = 0; start < 2; ++start) {
            auto db = Database::open(at(server, path.port(), QStringLiteral("SslMode=") + QLatin1String(mode)));
            const QString warning = db->linkWarning();
            EXPECT_TRUE(warning.contains(QStringLiteral("SslMode=%1 no arquivo Vorna.udl aceita qualquer "
                                                        "certificado")
                                             .arg(QLatin1String(mode))))
                << warning.toStdString();
            EXPECT_TRUE(warning.contains(QStringLiteral("SslMode=verify-full e SslRootCert")));
        }
    }
    auto verified = Database::open(at(server, path.port(), QStringLiteral("SslRootCert=ac.pem")));
    EXPECT_TRUE(verified->linkWarning().isEmpty());
}

// The program's start says the same: a Vorna.udl without TLS settings to a
// server on another machine that answers "no TLS" ends the start with the
// steps that set TLS up, and one with SslMode=require opens with the
// warning that it takes any certificate.
TEST_F(ManInTheMiddle, TheStartSaysWhatTheLinkIs) {
    TlsPgServer server(QStringLiteral("scram-sha-256"), kPassword, TlsPgServer::Certificate::Elsewhere);
    ASSERT_TRUE(server.running());
    PgImpostor relay(Act::NoTlsRelay, host(server), port(server));
    writeConnectionFile(QStringLiteral("Vorna.udl"), at(server, relay.port(), {}));
    {
        zv::test::ScriptedDialogs script;
        script.acknowledgeMessages();
        StartupRunner runner(programSteps(dataModuleSteps()));
        EXPECT_FALSE(runner.run());
        const QString told = script.texts().join(u'|');
        EXPECT_TRUE(told.contains(QStringLiteral("sempre cifrada: nada foi enviado"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("SslMode=disable no arquivo Vorna.udl"))) << told.toStdString();
        destroyScreens();
    }
    EXPECT_FALSE(relay.loggedIn());
    zvtest::TrickleProxy path(host(server), port(server), 2000, QStringLiteral("127.0.0.2"));
    writeConnectionFile(QStringLiteral("Vorna.udl"), at(server, path.port(), QStringLiteral("SslMode=require")));
    {
        zv::test::ScriptedDialogs script;
        script.acknowledgeMessages();
        dataModuleSteps().create();
        const QString told = script.texts().join(u'|');
        EXPECT_TRUE(told.contains(QStringLiteral("aceita qualquer certificado"))) << told.toStdString();
        EXPECT_TRUE(DM1 != nullptr);
        destroyScreens();
        if (DM1) TDM1::destroy();
    }
}

#endif
