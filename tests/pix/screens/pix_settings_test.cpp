// The PIX settings file: defaults, secrets kept protected, the proxy
// password's scrambled form, the token of manual authentication, the checks
// that stop PIX operations, and how the settings reach the providers.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "pix/screens/pix_providers.h"
#include "pix/screens/pix_settings.h"
#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"

using namespace zv;
using namespace zv::pix;

namespace {

// Each test gets a new temporary folder holding both the key file and `zovar.ini`, so no test sees
// settings or a key left by another.
class PixSettingsFile : public ::testing::Test {
protected:
    // The key path must be in place before the first read or write of a secret. A failed ASSERT
    // here keeps the test body from running, so nothing is written outside a valid folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setStationFolder(dir.path().toStdString());
        secret::setKeyFile(dir.filePath(QStringLiteral("secret.key")).toStdString());
        file = dir.filePath(QStringLiteral("zovar.ini"));
    }
    // The key path is set outside the fixture object and would outlive it, so it is taken back
    // while `dir` still exists.
    void TearDown() override { secret::setKeyFile({}); }

    // Reads the stored text directly, past `readPixSettings`, so a protected value comes back
    // still protected. Keys are written "Section/Name", and a key absent from the file gives an
    // empty string.
    QString raw(const QString& key) { return QSettings(file, QSettings::IniFormat).value(key).toString(); }

    QTemporaryDir dir;
    QString file;
};

// Nothing creates the file beforehand, so each value here must come from the defaults and not from
// disk.
TEST_F(PixSettingsFile, AMissingFileGivesTheDefaults) {
    const PixSettings s = readPixSettings(file);
    EXPECT_EQ(s.number(QStringLiteral("PIX"), QStringLiteral("PSP")), 0) << "Shipay";
    EXPECT_EQ(s.number(QStringLiteral("PIX"), QStringLiteral("TimeOut")), 90000);
    EXPECT_EQ(s.number(QStringLiteral("Cobranca"), QStringLiteral("Expiracao")), 3600);
    EXPECT_EQ(s.number(QStringLiteral("Log"), QStringLiteral("Nivel")), 1);
    EXPECT_EQ(s.value(QStringLiteral("Itau"), QStringLiteral("ArqChavePrivada")),
              QStringLiteral("ItauChavePrivada.pem"));
    EXPECT_EQ(s.value(QStringLiteral("Bradesco"), QStringLiteral("ArqPFX")), QStringLiteral("Bradesco.pfx"));
    // First use: the receiver is not set, so every PIX operation stops.
    EXPECT_EQ(requiredSettings(s).message, QStringLiteral("Favor configurar os campos sinalizados"));
}

// Follows one file through three states: saved with secrets, given a clear value from outside,
// then damaged. The stages build on each other, since later ones read what earlier ones left in
// the file.
TEST_F(PixSettingsFile, SecretsAreWrittenProtectedAndReadBackAndClearOnesStillRead) {
    PixSettings s = defaultPixSettings();
    s.set(QStringLiteral("Shipay"), QStringLiteral("SecretKey"), QStringLiteral("segredo-da-loja"));
    s.set(QStringLiteral("Bradesco"), QStringLiteral("SenhaPFX"), QStringLiteral("senha-pfx"));
    s.set(QStringLiteral("PixPDV"), QStringLiteral("Token"), QStringLiteral("token-pdv"));
    s.set(QStringLiteral("Proxy"), QStringLiteral("Pass"), QStringLiteral("senha do proxy ção"));
    s.set(QStringLiteral("Shipay"), QStringLiteral("ClientID"), QStringLiteral("cliente"));
    writePixSettings(s, file);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The search is over raw bytes, so the proxy password is looked for by its ASCII start only;
    // its accented ending would depend on the file's encoding.
    for (const char* clear : {"segredo-da-loja", "senha-pfx", "token-pdv", "senha do proxy"})
        EXPECT_FALSE(text.contains(clear)) << clear;
    EXPECT_TRUE(secret::isProtected(raw(QStringLiteral("Shipay/SecretKey")).toStdString()));
    EXPECT_EQ(raw(QStringLiteral("Shipay/ClientID")), QStringLiteral("cliente")) << "not a secret";
    // The proxy password is Base64 text of its scrambled bytes.
    EXPECT_FALSE(QByteArray::fromBase64(raw(QStringLiteral("Proxy/Pass")).toLatin1()).isEmpty());

    // A fresh read from disk, so the values compared come from the file and not from `s`.
    const PixSettings back = readPixSettings(file);
    EXPECT_EQ(back.value(QStringLiteral("Shipay"), QStringLiteral("SecretKey")),
              QStringLiteral("segredo-da-loja"));
    EXPECT_EQ(back.value(QStringLiteral("Bradesco"), QStringLiteral("SenhaPFX")),
              QStringLiteral("senha-pfx"));
    EXPECT_EQ(back.value(QStringLiteral("Proxy"), QStringLiteral("Pass")),
              QStringLiteral("senha do proxy ção"));

    // A value an older file kept in clear is read, and protected at the next save.
    QSettings(file, QSettings::IniFormat)
        .setValue(QStringLiteral("Itau/ClientSecret"), QStringLiteral("antigo"));
    // `old` carries the whole file, not just the Itau value, so saving it back keeps the Shipay
    // secret that the last stage alters.
    PixSettings old = readPixSettings(file);
    EXPECT_EQ(old.value(QStringLiteral("Itau"), QStringLiteral("ClientSecret")), QStringLiteral("antigo"));
    writePixSettings(old, file);
    EXPECT_TRUE(secret::isProtected(raw(QStringLiteral("Itau/ClientSecret")).toStdString()));

    // A protected value altered in the file reads as empty, and is told.
    QString altered = raw(QStringLiteral("Shipay/SecretKey"));
    // A character well inside the value (its nonce), never padding bits.
    altered[8] = altered[8] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The temporary QSettings is destroyed at the end of the statement, which writes the change
    // out before the next read.
    QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Shipay/SecretKey"), altered);
    const PixSettings bad = readPixSettings(file);
    EXPECT_TRUE(bad.value(QStringLiteral("Shipay"), QStringLiteral("SecretKey")).isEmpty());
    // Exactly one problem also shows that the other stored secrets still read correctly beside the
    // damaged one. ASSERT is needed because the next line indexes the list.
    ASSERT_EQ(bad.problems.size(), 1);
    EXPECT_TRUE(bad.problems[0].contains(QStringLiteral("SecretKey")));
}

// The texts run from empty through 1, 31 and 51 characters, on both sides of the key length of 31
// that one of them mentions, and end with an accented one.
TEST_F(PixSettingsFile, TheProxyPasswordScramblesBothWays) {
    for (const QString& p :
         {QString(), QStringLiteral("a"), QStringLiteral("Zovar:senha-do-proxy/embaralha!"),
          QStringLiteral("uma senha bem mais longa que a chave de trinta e um"),
          QStringLiteral("acentuação")}) {
        const QString stored = scrambleProxyPassword(p);
        EXPECT_EQ(unscrambleProxyPassword(stored), p) << p.toStdString();
        // The empty and one-character texts are checked only for the round trip; the longer ones
        // must also differ from their stored form.
        if (p.size() > 3) {
            EXPECT_NE(stored, p);
        }
    }
}

// Manual authentication is saved as on before the token is written, because a save with it off
// removes the token.
TEST_F(PixSettingsFile, TheTokenIsKeptOnlyWithManualAuthentication) {
    PixSettings s = defaultPixSettings();
    s.set(QStringLiteral("Autenticar"), QStringLiteral("Manual"), QStringLiteral("1"));
    writePixSettings(s, file);
    // The 123 milliseconds make the test notice a validity stored only to the second.
    const TDateTime validade = EncodeDateTime(2030, 5, 6, 7, 8, 9, 123);
    writeAuthToken(file, "token-guardado", validade);
    std::string token;
    TDateTime back = 0;
    readAuthToken(file, token, back);
    EXPECT_EQ(token, "token-guardado");
    // Compares the distance in milliseconds, so a tiny rounding difference between the two values
    // does not fail the test.
    EXPECT_EQ(MilliSecondsBetween(back, validade), 0);
    // The token was read back just above, so this cannot pass merely because nothing was stored.
    EXPECT_FALSE(raw(QStringLiteral("Autenticar/Token")).contains(QStringLiteral("token-guardado")));

    // Saving with manual authentication off removes the token and its validity.
    s.set(QStringLiteral("Autenticar"), QStringLiteral("Manual"), QStringLiteral("0"));
    writePixSettings(s, file);
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_FALSE(ini.contains(QStringLiteral("Autenticar/Token")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Autenticar/Validade")));
}

TEST_F(PixSettingsFile, AnEmptyLevelIsLowAndTheCsrNameIsKeptOnlyForAFileThatExists) {
    QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Log/Nivel"), QString());
    // A key present but empty must give the same 1 as a missing file, not 0.
    EXPECT_EQ(readPixSettings(file).number(QStringLiteral("Log"), QStringLiteral("Nivel")), 1);

    PixSettings s = defaultPixSettings();
    s.set(QStringLiteral("Sicredi"), QStringLiteral("CertificadoCSR"), QStringLiteral("Pedido.csr"));
    writePixSettings(s, file);
    EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("Sicredi/CertificadoCSR")));
    // The same settings are saved twice and only the file's existence changes in between. It is
    // left empty, so existing is enough.
    QFile csr(dir.filePath(QStringLiteral("Pedido.csr")));
    ASSERT_TRUE(csr.open(QIODevice::WriteOnly));
    csr.close();
    writePixSettings(s, file);
    EXPECT_EQ(raw(QStringLiteral("Sicredi/CertificadoCSR")), QStringLiteral("Pedido.csr"));
}

TEST(PixSettingsChecks, FieldMasksAndMarks) {
    // The hyphen appears from the sixth digit on: 18000 stays bare, while 1800000 becomes
    // 18000-00, which is still flagged as incomplete.
    EXPECT_EQ(maskCep(QStringLiteral("18000000")), QStringLiteral("18000-000"));
    EXPECT_EQ(maskCep(QStringLiteral("1800000")), QStringLiteral("18000-00"));
    EXPECT_EQ(maskCep(QStringLiteral("18000")), QStringLiteral("18000"));
    EXPECT_FALSE(cepFlagged(QStringLiteral("18000-000")));
    EXPECT_TRUE(cepFlagged(QStringLiteral("18000-00")));
    // The limit lies between four and five characters: LOJA is flagged, LOJAS is not.
    EXPECT_TRUE(receiverNameFlagged(QStringLiteral("LOJA")));
    EXPECT_FALSE(receiverNameFlagged(QStringLiteral("LOJAS")));
    // The number of digits picks the mask: 11 give the CPF form, 14 the CNPJ form.
    EXPECT_EQ(maskDocument(QStringLiteral("12345678901")), QStringLiteral("123.456.789-01"));
    EXPECT_EQ(maskDocument(QStringLiteral("12345678000195")), QStringLiteral("12.345.678/0001-95"));
    // An empty key is accepted; only text that fits no key type is flagged.
    EXPECT_FALSE(pixKeyFlagged(QString()));
    EXPECT_FALSE(pixKeyFlagged(QStringLiteral("loja@exemplo.com.br")));
    EXPECT_TRUE(pixKeyFlagged(QStringLiteral("nem chave nem nada")));
}

// Starts from settings that pass, then breaks or adds one thing at a time, so each stop has a
// single cause.
TEST(PixSettingsChecks, WhatStopsAPixOperation) {
    PixSettings s = defaultPixSettings();
    s.set(QStringLiteral("Recebedor"), QStringLiteral("Nome"), QStringLiteral("LOJAS"));
    s.set(QStringLiteral("Recebedor"), QStringLiteral("CEP"), QStringLiteral("18000-000"));
    EXPECT_FALSE(requiredSettings(s).stops());
    s.set(QStringLiteral("Recebedor"), QStringLiteral("Nome"), QStringLiteral("LOJA"));
    EXPECT_EQ(requiredSettings(s).page, SettingsStop::Page::General);
    // The valid name goes back first; otherwise the receiver would still be at fault when the Itaú
    // credentials are tested.
    s.set(QStringLiteral("Recebedor"), QStringLiteral("Nome"), QStringLiteral("LOJAS"));
    s.set(QStringLiteral("PIX"), QStringLiteral("PSP"), QStringLiteral("2"));  // Itaú
    EXPECT_EQ(requiredSettings(s).message,
              QStringLiteral("Favor configurar as credenciais de acesso ao Itaú"));
    s.set(QStringLiteral("Itau"), QStringLiteral("ClientID"),
          QStringLiteral("8f0e6a52-7b8e-4c3a-9a5d-2b1c3d4e5f60"));
    s.set(QStringLiteral("Itau"), QStringLiteral("ClientSecret"),
          QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"));
    EXPECT_FALSE(requiredSettings(s).stops())
        << "the key and certificate are asked only outside the test environment";
    s.set(QStringLiteral("PIX"), QStringLiteral("Ambiente"), QStringLiteral("1"));
    EXPECT_EQ(requiredSettings(s).message, QStringLiteral("Favor configurar a Chave Privada e Certificado"));
}

TEST(PixProvidersApply, TheIndexChoosesTheProviderAndTheServerTakesEveryAddress) {
    // One object takes every `apply` below, so each call must also replace what the previous one
    // set.
    PixProviders p;
    PixSettings s = defaultPixSettings();
    s.set(QStringLiteral("PIX"), QStringLiteral("PSP"), QStringLiteral("9"));
    s.set(QStringLiteral("PixPDV"), QStringLiteral("CNPJ"), QStringLiteral("12345678000195"));
    p.apply(s);
    // Compares addresses: the client must point at the provider object `p` itself holds, not at a
    // copy.
    EXPECT_EQ(p.client().PSP(), &p.pixPdv());
    EXPECT_EQ(p.boundIndex(), kPixPDV);
    EXPECT_EQ(p.bradesco().URLHomologacao, "https://qrpix-h.bradesco.com.br");

    s.set(QStringLiteral("PIX"), QStringLiteral("URLServidor"), QStringLiteral("https://127.0.0.1:4443/"));
    s.set(QStringLiteral("PIX"), QStringLiteral("PSP"), QStringLiteral("8"));
    s.set(QStringLiteral("Bradesco"), QStringLiteral("ChavePIX"), QStringLiteral("nem chave"));
    p.apply(s);
    EXPECT_EQ(p.client().PSP(), &p.bradesco());
    // The trailing slash of the configured address is dropped.
    EXPECT_EQ(p.bradesco().URLHomologacao, "https://127.0.0.1:4443");
    // Shipay takes the address too, although Bradesco is the one bound.
    EXPECT_EQ(p.shipay().URLSandBox(), "https://127.0.0.1:4443");
    EXPECT_TRUE(p.bradesco().ChavePIX().empty()) << "a key of no type is left out";
    s.set(QStringLiteral("PIX"), QStringLiteral("URLServidor"), QString());
    p.apply(s);
    EXPECT_EQ(p.bradesco().URLHomologacao, "https://qrpix-h.bradesco.com.br")
        << "the published address is back";

    s.set(QStringLiteral("PIX"), QStringLiteral("PSP"), QStringLiteral("10"));
    // Caught by hand, since the message text is checked as well as the type. FAIL leaves the test
    // at once, so the last check runs only after the exception.
    try {
        p.apply(s);
        FAIL() << "no exception";
    } catch (const EZvPixException& e) {
        EXPECT_STREQ(e.what(), "PSP configurado é inválido");
    }
    EXPECT_EQ(p.client().PSP(), &p.bradesco()) << "the provider bound before stays";
}

}  // namespace
