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
#include "test_db.h"

#ifdef ZV_TEST_PG

using namespace zv;

namespace {

bool writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// A PostgreSQL server that speaks TLS with the test authority's certificate
// for 127.0.0.1 and localhost ("server"), and holds one for another host
// ("other") to switch to.
class TlsPgServer {
public:
    TlsPgServer() {
        const standin::Pki& pki = standin::pki();
        const QString certs = certs_.path();
        if (!writeFile(certs + QStringLiteral("/server.crt"), pki.serverCertPem) ||
            !writeFile(certs + QStringLiteral("/server.key"), pki.serverKeyPem) ||
            !writeFile(certs + QStringLiteral("/other.crt"), pki.wrongNameCertPem) ||
            !writeFile(certs + QStringLiteral("/other.key"), pki.wrongNameKeyPem) ||
            !writeFile(certs + QStringLiteral("/ac.pem"), pki.caPem) ||
            !writeFile(certs + QStringLiteral("/estranha.pem"), pki.strangerCertPem))
            return;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_PG_TLS"), certs);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(ZV_SOURCE_DIR "/scripts/pg-test-server.sh"),
                                         QStringLiteral("start"), state_.path()});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return;
        QFile f(state_.filePath(QStringLiteral("connection.udl")));
        if (f.open(QIODevice::ReadOnly)) connection_ = QString::fromUtf8(f.readAll().trimmed());
    }
    ~TlsPgServer() {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(ZV_SOURCE_DIR "/scripts/pg-test-server.sh"),
                                         QStringLiteral("stop"), state_.path()});
        p.waitForFinished(60000);
    }
    TlsPgServer(const TlsPgServer&) = delete;
    TlsPgServer& operator=(const TlsPgServer&) = delete;

    bool running() const { return !connection_.isEmpty(); }
    QString certificate(const char* name) const { return certs_.filePath(QString::fromLatin1(name)); }
    // The connection string with these keys added.
    ConnectionSettings settings(const QString& extra) const {
        return ConnectionSettings::parse(connection_ + u';' + extra, QStringLiteral("Vorna.udl"));
    }

private:
    QTemporaryDir certs_;
    QTemporaryDir state_;
    QString connection_;
};

// Whether the session of `db` runs under TLS, by the server's own account.
bool encrypted(Database& db) {
    return db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
}

QString refusal(const ConnectionSettings& s) {
    try {
        Database::open(s);
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        return e.message();
    }
    return {};
}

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
    EXPECT_FALSE(refusal(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=") +
                                         server.certificate("estranha.pem")))
                     .isEmpty());
    // A root certificate that is not there is said in Portuguese before any connection.
    EXPECT_TRUE(refusal(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=falta.pem")))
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
        nameRefused = refusal(server.settings(QStringLiteral("SslMode=verify-full;SslRootCert=ac.pem")));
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
    const QString semModo = refusal(server.settings({}));
    EXPECT_FALSE(semModo.isEmpty()) << "reached a server whose certificate nobody trusts";
    EXPECT_TRUE(semModo.contains(QStringLiteral("conexão segura (TLS)"))) << semModo.toStdString();
    EXPECT_TRUE(semModo.contains(QStringLiteral("SslRootCert"))) << semModo.toStdString();
    EXPECT_FALSE(semModo.contains(QStringLiteral("não responde"))) << semModo.toStdString();
    const QString estranha =
        refusal(server.settings(QStringLiteral("SslRootCert=") + server.certificate("estranha.pem")));
    EXPECT_TRUE(estranha.contains(QStringLiteral("certificado do servidor não foi reconhecido como confiável")))
        << estranha.toStdString();
    auto dito = Database::open(server.settings(QStringLiteral("SslMode=prefer")));
    EXPECT_TRUE(encrypted(*dito));
}

// A server without TLS (the suite's own) is refused when the file asks for
// it, rather than reached in clear.
TEST(PostgresTls, RequireRefusesAServerWithoutTls) {
    const ConnectionSettings plain = zvtest::pgServer();
    ConnectionSettings s = ConnectionSettings::parse(plain.toConnectionString() + QStringLiteral(";SslMode=require"));
    EXPECT_FALSE(refusal(s).isEmpty());
    EXPECT_FALSE(encrypted(*Database::open(plain)));
}

#endif
