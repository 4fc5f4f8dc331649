// The console's settings file and how it reaches the NF-e component.
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "nfce/nfce_settings.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"
#include "tests/support/dialog_script.h"

namespace zv {
namespace {

// Each test gets a temporary folder of its own, and both the station folder and the key file of
// the secrets are pointed into it. No test thus depends on another's file or key, and none touches
// the settings of the machine it runs on.
class NFCeSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Read before the next line replaces it, because TearDown puts this value back.
        before_ = stationFolder();
        setStationFolder(dir.path().toStdString());
        secret::setKeyFile(dir.filePath(QStringLiteral("secret.key")).toStdString());
        // Only the path is set here; no file is created. A test that reads it straight away sees a
        // new station, and one that needs an existing station writes a key first.
        file = dir.filePath(QStringLiteral("ZovarNFCE.ini"));
    }
    // Runs before the fixture's members are destroyed, so the key file and the station folder no
    // longer name the temporary folder by the time QTemporaryDir deletes it.
    void TearDown() override {
        secret::setKeyFile({});
        setStationFolder(before_);
    }
    // Gives the text as it is stored, past lerIniNFCe, which hands secrets back in clear. A key
    // that is absent gives an empty string.
    QString raw(const QString& key) { return QSettings(file, QSettings::IniFormat).value(key).toString(); }

    QTemporaryDir dir;
    QString file;
    std::string before_;
};

// A new station (no file) issues layout-4.00 NFC-e online in homologation.
TEST_F(NFCeSettingsFile, ANewStationIssuesLayout400OnlineInHomologation) {
    const NFCeSettings s = lerIniNFCe(file);
    EXPECT_FALSE(s.geral.offline);
    EXPECT_EQ(s.webService.ambiente, 1);
    // versaoDF and modeloDF are positions in the name lists, not values of the component's enums,
    // so the test looks the name up instead of comparing a bare number.
    EXPECT_EQ(nomesVersaoDF().at(s.geral.versaoDF), QStringLiteral("ve400"));
    EXPECT_EQ(nomesModeloDF().at(s.geral.modeloDF), QStringLiteral("moNFCe"));
    EXPECT_EQ(s.webService.timeOut, QStringLiteral("15000"));
    EXPECT_TRUE(s.geral.pixPagamentoInstantaneo) << "PIX declared with its own code (17)";
    TZvNFe nfe;
    // Applying takes the settings by a reference it may write to, so the const result of the load
    // is copied first.
    NFCeSettings aplicada = s;
    aplicarConfiguracoesNFCe(aplicada, nfe);
    EXPECT_EQ(nfe.Configuracoes().Geral().VersaoDF, ve400);
    EXPECT_EQ(nfe.Configuracoes().WebServices().Ambiente, taHomologacao);
    EXPECT_EQ(nfe.Configuracoes().WebServices().TimeOut(), 15000);
}

// An existing file keeps being read as it is: missing keys take the
// console's own defaults.
TEST_F(NFCeSettingsFile, DefaultsOfMissingKeys) {
    {
        // The block ends the life of this QSettings, whose destructor writes the pending key to
        // disk before the file is loaded. A single key is enough to make the station an existing
        // one.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Geral/LarguraCupom"), QStringLiteral("300"));
    }
    NFCeSettings s = lerIniNFCe(file);
    // An existing file without the key gives offline on, layout index 0 and environment index 0,
    // where a station with no file gets off, ve400 and 1. The two sets of defaults must stay
    // apart, or an upgrade would change how a working shop issues.
    EXPECT_TRUE(s.geral.offline);
    EXPECT_EQ(s.geral.versaoDF, 0);
    EXPECT_EQ(s.webService.ambiente, 0);
    EXPECT_EQ(s.webService.uf, QStringLiteral("SP"));
    // Four list positions checked in one sum: as none is negative, it is 0 only when each of them
    // is 0.
    EXPECT_EQ(
        s.certificado.sslLib + s.certificado.cryptLib + s.certificado.httpLib + s.certificado.xmlSignLib, 0);
    EXPECT_EQ(s.webService.aguardar, QStringLiteral("0"));
    EXPECT_EQ(s.webService.tentativas, QStringLiteral("5"));
    EXPECT_EQ(s.webService.intervalo, QStringLiteral("0"));
    EXPECT_EQ(s.webService.formatoImpresso, QStringLiteral("Cupom"));
    EXPECT_EQ(s.webService.portaImpresso, QStringLiteral("C:\\Impresso.txt"));
    EXPECT_EQ(s.geral.larguraCupom, QStringLiteral("300"));
    EXPECT_FALSE(s.geral.pixPagamentoInstantaneo) << "an existing station declares PIX as it did";
    EXPECT_EQ(s.geral.pathSalvar, dir.path() + QStringLiteral("/Logs"));
    EXPECT_TRUE(nfceSettingsFile().endsWith(QStringLiteral("NFCE.ini")));
}

TEST_F(NFCeSettingsFile, SaveThenLoadGivesTheSameValuesWithSecretsProtected) {
    NFCeSettings s = lerIniNFCe(file);
    s.certificado.senha = QStringLiteral("senha-do-pfx");
    s.certificado.numSerie = QStringLiteral("0A1B");
    s.geral.token = QStringLiteral("CSC-123");
    s.geral.idToken = QStringLiteral("000001");
    s.geral.csrt = QStringLiteral("HASH");
    // The file does not exist yet, so this equals the new-station default. The check still counts:
    // once saved, the file exists, and a missing offline key would read as true. Reading false
    // proves that the key was written; ambiente 1 works the same way against a missing-key default
    // of 0.
    s.geral.offline = false;
    s.geral.formaEmissao = 8;
    s.proxy.pass = QStringLiteral("proxy-secreto");
    s.email.pass = QStringLiteral("smtp-secreto");
    // Two lines, with accents and a comma at the end of the first; QSettings also separates list
    // entries by commas, so the text must come back with the same lines and characters.
    s.email.mensagem = {QStringLiteral("Olá,"), QStringLiteral("segue a nota fiscal.")};
    s.emitente.razaoSocial = QStringLiteral("PADARIA SÃO JOÃO");
    s.webService.uf = QStringLiteral("PR");
    s.webService.ambiente = 1;
    // This flag and geral.salvar get opposite values, so reading either from the other's key would
    // fail one of the checks below.
    s.arquivos.salvar = true;
    s.geral.salvar = false;
    s.danfe.tipo = 1;
    s.respTec.contato = QStringLiteral("SUPORTE");
    escreverIniNFCe(s, file);

    // Checked on the stored text, since a load returns these values in clear and would not show
    // whether they were protected on disk.
    for (const char* key : {"Certificado/Senha", "Geral/Token", "Geral/CSRT", "Proxy/Pass", "Email/Pass"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(secret::isProtected(raw(QString::fromLatin1(key)).toStdString()));
    }
    const NFCeSettings l = lerIniNFCe(file);
    EXPECT_EQ(l.certificado.senha, s.certificado.senha);
    EXPECT_EQ(l.geral.token, s.geral.token);
    EXPECT_EQ(l.geral.csrt, s.geral.csrt);
    EXPECT_EQ(l.proxy.pass, s.proxy.pass);
    EXPECT_EQ(l.email.pass, s.email.pass);
    EXPECT_EQ(l.email.mensagem, s.email.mensagem);
    EXPECT_EQ(l.emitente.razaoSocial, s.emitente.razaoSocial);
    EXPECT_EQ(l.geral.formaEmissao, 8);
    EXPECT_FALSE(l.geral.offline);
    EXPECT_EQ(l.webService.ambiente, 1);
    EXPECT_TRUE(l.arquivos.salvar);     // "Salvar Arquivos em Pastas Separadas"
    EXPECT_FALSE(l.geral.salvar);       // "Salvar Arquivos de Envio e Resposta"
    EXPECT_TRUE(l.geral.atualizarXML);  // independent of the two "Salvar"
    EXPECT_EQ(l.danfe.tipo, 1);
    EXPECT_EQ(l.respTec.contato, QStringLiteral("SUPORTE"));
}

TEST_F(NFCeSettingsFile, ClearSecretsOfAnOlderFileAreReadAndProtectedAtTheNextSave) {
    {
        // Written directly, without the protection that escreverIniNFCe applies, as a file with a
        // clear token would hold it.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("Geral/Token", "CSC-EM-CLARO");
    }
    NFCeSettings s = lerIniNFCe(file);
    EXPECT_EQ(s.geral.token, QStringLiteral("CSC-EM-CLARO"));
    // Nothing is retyped between load and save: saving alone turns the clear token into a
    // protected one.
    escreverIniNFCe(s, file);
    EXPECT_TRUE(secret::isProtected(raw(QStringLiteral("Geral/Token")).toStdString()));
}

TEST_F(NFCeSettingsFile, WaitsAndIntervalsInMilliseconds) {
    struct Case {
        int value, aguardar, intervalo;
    };
    // Values below 1000 count as seconds and are multiplied by 1000; from 1000 on they are already
    // milliseconds. The edge lies between 999, which gives 999000, and 1000, which stays 1000.
    for (const Case c : {Case{5, 5000, 5000}, Case{1500, 1500, 1500}, Case{2, 2000, 2000},
                         Case{1000, 1000, 1000}, Case{999, 999000, 999000}}) {
        EXPECT_EQ(aguardarEmMilissegundos(c.value), c.aguardar) << c.value;
        EXPECT_EQ(intervaloEmMilissegundos(c.value), c.intervalo) << c.value;
    }
}

TEST_F(NFCeSettingsFile, AppliedToTheComponent) {
    TZvNFe nfe;
    // No settings are read for this step: the component gets a base of model moNFCe, state PR and
    // 20 attempts, and the 20 matters again below.
    configurarComponenteNFCe(nfe);
    EXPECT_EQ(nfe.Configuracoes().Geral().ModeloDF, moNFCe);
    EXPECT_EQ(nfe.Configuracoes().WebServices().UF(), "PR");
    EXPECT_EQ(nfe.Configuracoes().WebServices().Tentativas(), 20);

    NFCeSettings s = lerIniNFCe(file);
    s.webService.aguardar = QStringLiteral("5");
    s.webService.intervalo = QStringLiteral("2");
    // Left empty on purpose: the component keeps its 20 attempts, and applying writes that number
    // back into the settings.
    s.webService.tentativas = QString();
    s.webService.uf = QStringLiteral("MG");
    s.webService.ambiente = 1;
    s.geral.versaoDF = 3;
    s.geral.idCSRT = QStringLiteral("2");
    s.certificado.httpLib = 3;  // OpenSSL
    aplicarConfiguracoesNFCe(s, nfe);
    auto& c = nfe.Configuracoes();
    EXPECT_EQ(c.WebServices().AguardarConsultaRet, 5000);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 2000);
    EXPECT_EQ(s.webService.tentativas, QStringLiteral("20"));  // the component's value is shown
    EXPECT_EQ(c.WebServices().UF(), "MG");
    EXPECT_EQ(c.WebServices().Ambiente, taHomologacao);
    EXPECT_EQ(c.Geral().VersaoDF, ve400);
    EXPECT_EQ(c.RespTec().IdCSRT, 2);
    EXPECT_TRUE(c.Geral().Salvar);
    EXPECT_TRUE(c.WebServices().Salvar);
    EXPECT_EQ(s.certificado.httpLib, 3);
    EXPECT_TRUE(tipoSSLHabilitado(s.certificado.httpLib));
    EXPECT_FALSE(tipoSSLHabilitado(1));  // WinINet

    // Text that is no number is refused with an exception rather than taken as 0.
    // carregarConsoleNFCe turns such a failure into a message for the operator.
    s.webService.aguardar = QStringLiteral("cinco");
    EXPECT_THROW(aplicarConfiguracoesNFCe(s, nfe), NFCeSettingsError);
}

TEST_F(NFCeSettingsFile, TheConsoleStartsWithTheFileAndReportsAValueItCannotTake) {
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("WebService/UF", "RS");
        ini.setValue("WebService/Intervalo", "dois");
    }
    TZvNFe nfe;
    NFCeSettings s;
    // Set up before the load, because the load shows a message box that somebody has to answer.
    test::ScriptedDialogs dialogs;
    dialogs.acknowledgeMessages();
    {
        // A second QSettings on the same file adds its keys and keeps those written above, so the
        // load finds good values together with the bad interval.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("Proxy/Host", "proxy.loja");
        ini.setValue("Arquivos/PathEvento", "/tmp/eventos");
    }
    carregarConsoleNFCe(s, nfe, file);
    // One bad value gives exactly one message, and the load returns normally instead of throwing.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Erro na leitura da configuração")));
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("Intervalo"))) << "the value is named";
    EXPECT_EQ(nfe.Configuracoes().WebServices().UF(), "RS");
    // The file has no model key, so the default for a missing key applies, index 0. A station
    // without a file would get moNFCe.
    EXPECT_EQ(nfe.Configuracoes().Geral().ModeloDF, moNFe);  // from the file's index 0
    EXPECT_TRUE(nfe.Configuracoes().WebServices().Salvar);
    // The values after the bad one are applied too.
    EXPECT_EQ(nfe.Configuracoes().WebServices().ProxyHost(), "proxy.loja");
    EXPECT_EQ(nfe.Configuracoes().Arquivos().PathEvento, "/tmp/eventos");
    EXPECT_EQ(s.webService.intervalo, QStringLiteral("dois")) << "what the file holds stays shown";
}

// A station folder restored on another machine: its protected values belong
// to another installation. Every other value is read and applied, the
// unreadable one is named, and a save that does not retype it keeps it as it
// was stored.
TEST_F(NFCeSettingsFile, AValueOfAnotherInstallationIsNamedAndEveryOtherValueKept) {
    // The values set below differ from what missing keys would give (SP, layout index 0, offline
    // on), so finding them after the load proves that they were read from the file.
    NFCeSettings original = lerIniNFCe(file);
    original.webService.uf = QStringLiteral("PR");
    original.geral.versaoDF = 3;
    original.geral.offline = false;
    original.certificado.caminho = QStringLiteral("/loja/certificado.pfx");
    original.certificado.senha = QStringLiteral("senha-do-certificado");
    original.webService.arquivoCA = QStringLiteral("/loja/ca.pem");
    escreverIniNFCe(original, file);
    // Kept as stored, protected text, to tell later whether a save touched it.
    const QString guardada = raw(QStringLiteral("Certificado/Senha"));

    // Another key file stands for the other machine: the settings file stays as it is, but its
    // protected password can no longer be opened.
    secret::setKeyFile(dir.filePath(QStringLiteral("outra-maquina.key")).toStdString());
    TZvNFe nfe;
    NFCeSettings s;
    test::ScriptedDialogs dialogs;
    dialogs.acknowledgeMessages();
    carregarConsoleNFCe(s, nfe, file);
    ASSERT_EQ(dialogs.texts().size(), 1);
    // Named in words, as the operator finds it in Config. NFCE.
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("A senha do certificado digital (página Certificado)")))
        << dialogs.texts()[0].toStdString();
    // The message must name the field as the screen does, not by its key in the file, and must not
    // end up with a doubled full stop.
    EXPECT_FALSE(dialogs.texts()[0].contains(QStringLiteral("Certificado/Senha")));
    EXPECT_FALSE(dialogs.texts()[0].contains(QStringLiteral(".."))) << dialogs.texts()[0].toStdString();
    // The password field is empty, just as if none had been set; the key listed in naoLidos is
    // what tells the two cases apart.
    EXPECT_TRUE(s.naoLidos.contains(QStringLiteral("Certificado/Senha")));
    EXPECT_TRUE(s.certificado.senha.isEmpty());
    EXPECT_EQ(s.webService.uf, QStringLiteral("PR"));
    EXPECT_EQ(s.geral.versaoDF, 3);
    EXPECT_FALSE(s.geral.offline);
    EXPECT_EQ(s.certificado.caminho, QStringLiteral("/loja/certificado.pfx"));
    EXPECT_EQ(nfe.Configuracoes().WebServices().UF(), "PR");
    EXPECT_EQ(nfe.Configuracoes().Geral().VersaoDF, ve400);

    // Saved without retyping it: the stored value is written back untouched.
    salvarConfiguracoesNFCe(s, nfe, file);
    // Compared as stored text, since the present key cannot open it. An empty field here means not
    // read, and must not erase the password in the file.
    EXPECT_EQ(raw(QStringLiteral("Certificado/Senha")), guardada);
    EXPECT_EQ(raw(QStringLiteral("WebService/UF")), QStringLiteral("PR"));
    // Retyped: written protected for this installation.
    s.certificado.senha = QStringLiteral("senha-do-certificado");
    salvarConfiguracoesNFCe(s, nfe, file);
    // The same password as before, yet stored differently, because it is now protected with this
    // installation's key; the reload below can therefore open it and lists nothing as unread.
    EXPECT_NE(raw(QStringLiteral("Certificado/Senha")), guardada);
    EXPECT_EQ(lerIniNFCe(file).certificado.senha, QStringLiteral("senha-do-certificado"));
    EXPECT_TRUE(lerIniNFCe(file).naoLidos.isEmpty());
}

TEST_F(NFCeSettingsFile, TheContingencySwitchSavesTheEmissionForm) {
    TZvNFe nfe;
    NFCeSettings s = lerIniNFCe(file);
    alternarContingenciaNFCe(s, true, nfe, file);
    // The file holds index 8, while the component gets the enum value teOffLine; switching back
    // stores index 0.
    EXPECT_EQ(raw(QStringLiteral("Geral/FormaEmissao")), QStringLiteral("8"));
    EXPECT_EQ(nfe.Configuracoes().Geral().FormaEmissao, teOffLine);
    alternarContingenciaNFCe(s, false, nfe, file);
    EXPECT_EQ(lerIniNFCe(file).geral.formaEmissao, 0);
    // The switch changes formaEmissao and leaves the separate offline flag alone. False also shows
    // that the flag was saved, as a missing key would read as true.
    EXPECT_FALSE(lerIniNFCe(file).geral.offline);
}

// The issuer's state, its code and its zone from one place: the shop's UF
// (else the authority's), the code of that state, and the city code and the
// authority's state that must agree with it.
TEST(IssuerState, TheStateItsCodeAndItsCityAgreeOrTheShopIsTold) {
    // One issuer with the state of its address, the authority's state and its city code, then the
    // state code expected and a part of the message expected.
    struct Case {
        const char* uf;
        const char* servico;
        const char* cidade;
        int cUF;
        const char* told;  // empty: nothing to mend
    };
    // A city code begins with its state's code: 4115200 belongs to 41, PR, so it clashes with AM,
    // which is 13. 4115201 has the right length but a wrong check digit, and 41152 is too short.
    // The state itself is trimmed and read in either case, and only an empty one falls back to the
    // authority's; an unknown one such as XX is refused.
    const Case cases[] = {
        {"PR", "PR", "4115200", 41, ""},
        {" pr ", "PR", "4115200", 41, ""},
        {"", "PR", "4115200", 41, ""},
        {"AM", "AM", "4115200", 13,
         "O código da cidade do emitente (4115200) é de uma cidade de PR, e a UF do emitente é AM"},
        {"PR", "PR", "4115201", 41, "não é um código IBGE de cidade"},
        {"PR", "PR", "41152", 41, "não é um código IBGE de cidade"},
        {"XX", "PR", "4115200", -1, "A UF do emitente (\"XX\") não é a de um estado"},
        {"PR", "SP", "4115200", 41,
         "A UF da SEFAZ na Config. NFCE (WebService, SP) não é a do emitente (PR)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uf) + "/" + c.servico + "/" + c.cidade);
        NFCeSettings s;
        s.emitente.uf = QString::fromLatin1(c.uf);
        s.webService.uf = QString::fromLatin1(c.servico);
        s.emitente.codCidade = QString::fromLatin1(c.cidade);
        const EstadoDoEmitente e = estadoDoEmitente(s);
        // Checked for refused cases too: the code is still given when only the city or the
        // authority disagrees, and is -1 when the state itself is unknown.
        EXPECT_EQ(e.cUF, c.cUF);
        if (*c.told) {
            EXPECT_TRUE(e.recusa.contains(QString::fromUtf8(c.told))) << e.recusa.toStdString();
        } else {
            EXPECT_TRUE(e.recusa.isEmpty()) << e.recusa.toStdString();
            // Each accepted case ends in the clean form PR, whether it was typed as " pr " or left
            // empty.
            EXPECT_EQ(e.uf, QStringLiteral("PR"));
        }
    }
}

}  // namespace
}  // namespace zv
