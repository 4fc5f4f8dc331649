// The PIX provider stand-in as the tests run it: a program of its own
// (scripts/psp-stand-in.sh), started, driven and stopped through its
// script, and the station's PIX settings pointing at it. The test program
// defines ZV_PSP_STAND_IN (the stand-in's executable) and ZV_SOURCE_DIR.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "pix/screens/pix_settings.h"

namespace zv::test {

// The provider stand-in, started and driven through its script.
class PspStandInProcess {
public:
    explicit PspStandInProcess(const QString& dir = {}) {
        if (dir.isEmpty()) {
            own_ = std::make_unique<QTemporaryDir>();
            dir_ = own_->path();
        } else {
            dir_ = dir;
        }
        start();
    }
    ~PspStandInProcess() { script({QStringLiteral("stop"), dir_}); }
    PspStandInProcess(const PspStandInProcess&) = delete;
    PspStandInProcess& operator=(const PspStandInProcess&) = delete;

    void start() {
        EXPECT_EQ(script({QStringLiteral("start"), dir_}), 0) << output_.toStdString();
        url_ = file(QStringLiteral("url")).trimmed();
    }
    void stop() { script({QStringLiteral("stop"), dir_}); }

    // pagar, expirar, recusar, travar, ilegivel, normal ...
    bool command(const QString& cmd, const QString& txid = {}) {
        QStringList args{cmd, dir_};
        if (!txid.isEmpty()) args << txid;
        return script(args) == 0;
    }
    QJsonArray charges() {
        script({QStringLiteral("cobrancas"), dir_});
        return QJsonDocument::fromJson(output_.toUtf8())
            .object()
            .value(QStringLiteral("cobrancas"))
            .toArray();
    }
    QJsonObject lastCharge() {
        const QJsonArray all = charges();
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }

    const QString& dir() const { return dir_; }
    const QString& url() const { return url_; }
    QString path(const QString& name) const { return QDir(dir_).filePath(name); }

private:
    QString file(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int script(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZOVAR_PSP_STAND_IN"), QStringLiteral(ZV_PSP_STAND_IN));
        env.insert(QStringLiteral("ZOVAR_PSP_STAND_IN_OWNER"),
                   QString::number(QCoreApplication::applicationPid()));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"),
                QStringList{QStringLiteral(ZV_SOURCE_DIR "/scripts/psp-stand-in.sh")} + args);
        p.waitForFinished(30000);
        output_ = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    std::unique_ptr<QTemporaryDir> own_;
    QString dir_, url_, output_;
};

// The station's PIX settings (pix::pixSettingsFile()): the receiver, the
// provider `provider` (its index in the list), the stand-in's address and
// authority, and the credentials the stand-in takes.
inline void writePixStandInSettings(const PspStandInProcess& psp, int provider, int timeoutMs = 3000) {
    pix::PixSettings s = pix::defaultPixSettings();
    s.set("Recebedor", "Nome", "LOJA DE TESTES");
    s.set("Recebedor", "CEP", "01310-100");
    s.set("Recebedor", "Cidade", "SAO PAULO");
    s.set("Recebedor", "UF", "SP");
    s.set("PIX", "PSP", QString::number(provider));
    s.set("PIX", "TimeOut", QString::number(timeoutMs));
    s.set("PIX", "URLServidor", psp.url());
    s.set("PIX", "ArqCA", psp.path(QStringLiteral("ca.pem")));
    s.set("Cobranca", "Expiracao", "600");
    s.set("Shipay", "ClientID", "cliente-teste");
    s.set("Shipay", "SecretKey", "segredo-shipay");
    s.set("Shipay", "AccessKey", "acesso-shipay");
    s.set("Bradesco", "ChavePIX", "12345678000195");
    s.set("Bradesco", "ClientID", "cliente-bradesco");
    s.set("Bradesco", "ClientSecret", "segredo-bradesco");
    s.set("Bradesco", "ArqPFX", psp.path(QStringLiteral("cliente.pfx")));
    s.set("Bradesco", "SenhaPFX", "senha-do-pfx");
    pix::writePixSettings(s, pix::pixSettingsFile());
}

}  // namespace zv::test
