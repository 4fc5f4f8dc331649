// A PostgreSQL server of a test's own that speaks TLS with the test
// authority's certificate for 127.0.0.1 and localhost ("server"; for
// 127.0.0.2 alone with `Certificate::Elsewhere`), and holds one for another
// host ("other") to switch to. With an `auth` (scram-sha-256, md5) its
// connections over TCP log in that way with `password` (the postgres user's).
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "support/https_stand_in.h"

namespace zvtest {

inline bool writeTestFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// What the operator reads when `s` cannot be opened; empty when it opened.
inline QString connectionRefusal(const zv::ConnectionSettings& s) {
    try {
        zv::Database::open(s);
    } catch (const zv::DbError& e) {
        EXPECT_EQ(e.kind(), zv::DbError::Kind::Connection);
        return e.message();
    }
    return {};
}

class TlsPgServer {
public:
    enum class Certificate { ThisMachine, Elsewhere };

    explicit TlsPgServer(const QString& auth = {}, const QString& password = {},
                         Certificate certificate = Certificate::ThisMachine)
        : password_(password) {
        const standin::Pki& pki = standin::pki();
        const QString certs = certs_.path();
        const std::string& served =
            certificate == Certificate::Elsewhere ? pki.elsewhereCertPem : pki.serverCertPem;
        if (!writeTestFile(certs + QStringLiteral("/server.crt"), served) ||
            !writeTestFile(certs + QStringLiteral("/server.key"), pki.serverKeyPem) ||
            !writeTestFile(certs + QStringLiteral("/other.crt"), pki.wrongNameCertPem) ||
            !writeTestFile(certs + QStringLiteral("/other.key"), pki.wrongNameKeyPem) ||
            !writeTestFile(certs + QStringLiteral("/ac.pem"), pki.caPem) ||
            !writeTestFile(certs + QStringLiteral("/estranha.pem"), pki.strangerCertPem))
            return;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_PG_TLS"), certs);
        if (!auth.isEmpty()) {
            env.insert(QStringLiteral("ZV_PG_AUTH"), auth);
            env.insert(QStringLiteral("ZV_PG_PASSWORD"), password);
        }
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
    // The connection string with these keys added (and the password).
    zv::ConnectionSettings settings(const QString& extra) const {
        zv::ConnectionSettings s = zv::ConnectionSettings::parse(connection_ + u';' + extra, QStringLiteral("Vorna.udl"));
        if (!password_.isEmpty()) s.password = password_;
        return s;
    }

private:
    QString password_;
    QTemporaryDir certs_;
    QTemporaryDir state_;
    QString connection_;
};

}  // namespace zvtest
