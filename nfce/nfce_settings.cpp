/*
 * Loads, stores and applies the NFC-e settings of a station. The values live in an ini file next
 * to the program; eachKey lists every key once, and IniReader and IniWriter walk that list in
 * opposite directions. carregarConsoleNFCe gives the component its base values, reads the file
 * over the defaults and applies the result, while salvarConfiguracoesNFCe writes first, reads back
 * and then applies. Secrets are stored protected, and one that cannot be revealed is carried along
 * so that a later save does not lose it. estadoDoEmitente checks that the issuer's state, city and
 * service agree before a note is issued.
 */
#include "nfce/nfce_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <optional>

#include "nfe/model/code_tables.h"
#include "nfe/model/field_checks.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/station_folder.h"
#include "platform/dialogs.h"
#include "platform/secrets.h"
#include "platform/station.h"
#include "station/dm1.h"

namespace zv {

namespace {

// cleanPath drops a trailing slash, so callers can append "/Logs" or "/Arqs" directly.
QString programFolder() {
    QString f = QString::fromStdString(stationFolder());
    if (f.isEmpty()) f = QDir::currentPath();
    return QDir::cleanPath(f);
}

// The settings file is named after the executable: a program called Caixa.exe uses CaixaNFCE.ini,
// so renaming the executable makes it look for another file. Without an application object the
// fallback name is used.
QString programBaseName() {
    if (QCoreApplication::instance()) {
        const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!base.isEmpty()) return base;
    }
    return QStringLiteral("Zovar");
}

// Needs an enum whose values run from 0 to `last` without gaps. An index outside is pulled to the
// nearest end: with a last value of 5, 9 becomes 5 and -1 becomes 0.
template <class E>
E clampEnum(int index, E last) {
    return static_cast<E>(std::clamp(index, 0, static_cast<int>(last)));
}

// A secret as stored: protected values are revealed, clear ones kept.
QString readSecret(const QSettings& ini, const QString& key) {
    const QString stored = ini.value(key).toString();
    // An empty value is not passed on to be revealed. A failure to reveal leaves as an exception,
    // which IniReader catches.
    return stored.isEmpty() ? QString() : revealSecret(stored);
}

// An empty secret is stored as empty text, not in protected form, which is how readSecret
// recognises that there is none.
void writeSecret(QSettings& ini, const QString& key, const QString& clear) {
    ini.setValue(key, clear.isEmpty() ? QString() : protectSecret(clear));
}

// The default counts only when the key is missing. A key that is present but holds anything other
// than 1, true or sim, even nothing, reads as false although the default may be true.
bool readBool(const QSettings& ini, const QString& key, bool def) {
    const QVariant v = ini.value(key);
    if (!v.isValid()) return def;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("sim");
}

// Unlike readBool, a present value that is no integer, an empty one included, also falls back to
// the default.
int readInt(const QSettings& ini, const QString& key, int def) {
    bool ok = false;
    const int v = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

// A key present but empty gives empty text, so a field the operator cleared does not get its
// default back.
QString readText(const QSettings& ini, const QString& key, const QString& def = {}) {
    const QVariant v = ini.value(key);
    return v.isValid() ? v.toString() : def;
}

// A text field that must hold an integer when not empty.
std::optional<int> integerField(const QString& text, const char* name) {
    // Empty and wrong are told apart: empty text returns nothing, text that is no integer throws
    // with the field's name in the message.
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw NFCeSettingsError(QStringLiteral("'%1' não é um valor inteiro válido para %2.")
                                    .arg(text, QString::fromLatin1(name))
                                    .toStdString());
    return v;
}

}  // namespace

QString descricaoDoValorNFCe(const QString& chave) {
    static const std::pair<const char*, const char*> nomes[] = {
        {"Certificado/Senha", "a senha do certificado digital (página Certificado)"},
        {"Geral/Token", "o código de segurança do contribuinte, CSC (página Geral, Token)"},
        {"Geral/CSRT", "o código do responsável técnico, CSRT (página Geral)"},
        {"Proxy/Pass", "a senha do proxy (página WebService, Proxy)"},
        {"Email/Pass", "a senha do e-mail (página Email)"},
    };
    for (const auto& [k, nome] : nomes)
        if (chave == QLatin1String(k)) return QString::fromUtf8(nome);
    // A key outside the table is described by its own parts: "Email/Host" becomes "o campo Host
    // (página Email)".
    const QString pagina = chave.section(QLatin1Char('/'), 0, 0);
    const QString campo = chave.section(QLatin1Char('/'), 1);
    return QStringLiteral("o campo %1 (página %2)").arg(campo, pagina);
}

// Lets the caller add its own full stop without doubling it: "falhou.." becomes "falhou", while an
// ellipsis, as in "falhou...", is kept.
QString semPontoFinal(QString texto) {
    texto = texto.trimmed();
    while (texto.endsWith(QLatin1Char('.')) && !texto.endsWith(QLatin1String("..."))) texto.chop(1);
    return texto;
}

QString NFCeSettings::textoNaoLidos() const {
    QStringList linhas;
    for (auto it = naoLidos.cbegin(); it != naoLidos.cend(); ++it) {
        QString nome = descricaoDoValorNFCe(it.key());
        // Safe to index, since descricaoDoValorNFCe returns text for any key, even an empty one.
        nome[0] = nome[0].toUpper();
        linhas << nome + QStringLiteral(": ") + semPontoFinal(it.value()) + QLatin1Char('.');
    }
    return linhas.join(QLatin1Char('\n'));
}

QString nfceSettingsFile() { return stationPath(programBaseName() + QStringLiteral("NFCE.ini")); }

// In these lists the position of a name is the number kept in the settings: versaoDF 3 is ve400
// and modeloDF 1 is moNFCe. The rotulos lists further down give the operator's wording for the
// same positions, so an entry added, removed or moved in one must be changed in its partner too.
QStringList nomesSSLLib() {
    return {"libNone", "libOpenSSL", "libCapicom", "libCapicomDelphiSoap", "libWinCrypt", "libCustom"};
}
QStringList nomesCryptLib() { return {"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"}; }
QStringList nomesHttpLib() { return {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"}; }
QStringList nomesXmlSignLib() { return {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"}; }
QStringList nomesSSLType() {
    return {"LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
            "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
}
QStringList nomesFormaEmissao() {
    return {"teNormal", "teContingencia", "teSCAN",  "teDPEC",   "teFSDA",
            "teSVCAN",  "teSVCRS",        "teSVCSP", "teOffLine"};
}
QStringList nomesModeloDF() { return {"moNFe", "moNFCe"}; }
QStringList nomesVersaoDF() { return {"ve200", "ve300", "ve310", "ve400"}; }

QStringList rotulosSSLLib() {
    return {"Nenhuma", "OpenSSL", "Capicom", "Capicom com SOAP", "WinCrypt", "Personalizada"};
}
QStringList rotulosCryptLib() { return {"Nenhuma", "OpenSSL", "Capicom", "WinCrypt"}; }
QStringList rotulosHttpLib() { return {"Nenhuma", "WinINet", "WinHTTP", "OpenSSL", "Indy"}; }
QStringList rotulosXmlSignLib() { return {"Nenhuma", "XmlSec", "MSXML", "MSXML com Capicom", "LibXml2"}; }
QStringList rotulosSSLType() {
    return {"Todos", "SSL 2", "SSL 3", "TLS 1.0", "TLS 1.1", "TLS 1.2", "TLS 1.3", "SSH 2"};
}
QStringList rotulosFormaEmissao() {
    return {"Normal", "Contingência", "SCAN",   "DPEC",    "FS-DA",
            "SVC-AN", "SVC-RS",       "SVC-SP", "Off-line"};
}
QStringList rotulosModeloDF() { return {"NF-e (55)", "NFC-e (65)"}; }
QStringList rotulosVersaoDF() { return {"2.00", "3.00", "3.10", "4.00"}; }

// Takes the position in the HTTP library list; the SSL type is open to choice with WinHTTP and
// OpenSSL and with no other library.
bool tipoSSLHabilitado(int httpLib) { return httpLib == httpWinHttp || httpLib == httpOpenSSL; }

// Values under 1000 are taken as seconds and the rest as milliseconds: 5 gives 5000, 999 gives
// 999000 and 1000 stays 1000. A positive result is at least 1000, so converting it again changes
// nothing. intervaloEmMilissegundos follows the same rule with the test turned round.
int aguardarEmMilissegundos(int valor) { return valor < 1000 ? valor * 1000 : valor; }
int intervaloEmMilissegundos(int valor) { return valor > 999 ? valor : valor * 1000; }

namespace {

// Every key of the file with the value that holds it; `secret` marks the
// values written in protected form. Reading and writing both walk this list.
template <class S, class F>
void eachKey(S& s, F&& f) {
    // S is const when writing and mutable when reading, and the type of each field picks the
    // functor's overload. A field added here is both loaded and saved; a key renamed here no
    // longer finds the value that existing files hold under the old name.
    auto& c = s.certificado;
    f("Certificado/SSLLib", c.sslLib);
    f("Certificado/CryptLib", c.cryptLib);
    f("Certificado/HttpLib", c.httpLib);
    f("Certificado/XmlSignLib", c.xmlSignLib);
    f("Certificado/SSLType", c.sslType);
    f("Certificado/Caminho", c.caminho);
    // The keys marked true are the ones descricaoDoValorNFCe has its own wording for; a new secret
    // should get an entry there as well, or its failure is reported by the bare key.
    f("Certificado/Senha", c.senha, true);
    f("Certificado/NumSerie", c.numSerie);

    auto& g = s.geral;
    f("Geral/AtualizarXML", g.atualizarXML);
    f("Geral/ExibirErroSchema", g.exibirErroSchema);
    f("Geral/FormatoAlerta", g.formatoAlerta);
    f("Geral/FormaEmissao", g.formaEmissao);
    f("Geral/ModeloDF", g.modeloDF);
    f("Geral/VersaoDF", g.versaoDF);
    f("Geral/IdToken", g.idToken);
    f("Geral/Token", g.token, true);
    f("Geral/IdCSRT", g.idCSRT);
    f("Geral/CSRT", g.csrt, true);
    f("Geral/RetirarAcentos", g.retirarAcentos);
    f("Geral/Salvar", g.salvar);
    f("Geral/PathSalvar", g.pathSalvar);
    f("Geral/Offline", g.offline);
    f("Geral/PathSchemas", g.pathSchemas);
    f("Geral/LarguraCupom", g.larguraCupom);
    f("Geral/PixPagamentoInstantaneo", g.pixPagamentoInstantaneo);

    auto& w = s.webService;
    f("WebService/UF", w.uf);
    f("WebService/Ambiente", w.ambiente);
    f("WebService/Visualizar", w.visualizar);
    f("WebService/SalvarSOAP", w.salvarSOAP);
    f("WebService/AjustarAut", w.ajustarAut);
    // The wait, the attempts, the interval and the timeout are kept as the operator typed them.
    // Whether they are numbers is checked only when aplicarConfiguracoesNFCe uses them.
    f("WebService/Aguardar", w.aguardar);
    f("WebService/Tentativas", w.tentativas);
    f("WebService/Intervalo", w.intervalo);
    f("WebService/Sincrono", w.sincrono);
    f("WebService/FormatoImpresso", w.formatoImpresso);
    f("WebService/PortaImpresso", w.portaImpresso);
    f("WebService/TimeOut", w.timeOut);
    f("WebService/ArquivoCA", w.arquivoCA);

    f("Proxy/Host", s.proxy.host);
    f("Proxy/Porta", s.proxy.porta);
    f("Proxy/User", s.proxy.user);
    f("Proxy/Pass", s.proxy.pass, true);

    auto& a = s.arquivos;
    f("Arquivos/Salvar", a.salvar);
    f("Arquivos/PastaMensal", a.pastaMensal);
    f("Arquivos/AddLiteral", a.addLiteral);
    f("Arquivos/EmissaoPathNFe", a.emissaoPathNFe);
    f("Arquivos/SalvarCCeCanPathEvento", a.salvarCCeCanPathEvento);
    f("Arquivos/SepararPorCNPJ", a.separarPorCNPJ);
    f("Arquivos/SepararPorModelo", a.separarPorModelo);
    f("Arquivos/PathNFe", a.pathNFe);
    f("Arquivos/PathInu", a.pathInu);
    f("Arquivos/PathEvento", a.pathEvento);
    f("Arquivos/PathCan", a.pathCan);
    f("Arquivos/PathDPEC", a.pathDPEC);
    f("Arquivos/PathCCe", a.pathCCe);

    auto& e = s.emitente;
    f("Emitente/CNPJ", e.cnpj);
    f("Emitente/IE", e.ie);
    f("Emitente/RazaoSocial", e.razaoSocial);
    f("Emitente/Fantasia", e.fantasia);
    f("Emitente/Fone", e.fone);
    f("Emitente/CEP", e.cep);
    f("Emitente/Logradouro", e.logradouro);
    f("Emitente/Numero", e.numero);
    f("Emitente/Complemento", e.complemento);
    f("Emitente/Bairro", e.bairro);
    f("Emitente/CodCidade", e.codCidade);
    f("Emitente/Cidade", e.cidade);
    f("Emitente/UF", e.uf);

    auto& m = s.email;
    f("Email/Host", m.host);
    f("Email/Port", m.port);
    f("Email/User", m.user);
    f("Email/Assunto", m.assunto);
    f("Email/Pass", m.pass, true);
    f("Email/SSL", m.ssl);
    f("Email/Mensagem", m.mensagem);
    f("Email/ArquivoCA", m.arquivoCA);

    f("DANFE/Tipo", s.danfe.tipo);
    f("DANFE/LogoMarca", s.danfe.logoMarca);

    f("RespTec/CNPJ", s.respTec.cnpj);
    f("RespTec/Contato", s.respTec.contato);
    f("RespTec/Email", s.respTec.email);
    f("RespTec/Fone", s.respTec.fone);
}

// Reads each key over the default it already holds; a secret that cannot
// be revealed is left empty and named.
struct IniReader {
    // Both members are references, so the functor must not outlive the lerIniNFCe call that builds
    // it. s is the same object whose fields eachKey passes in; it is needed here for the lists of
    // unreadable secrets.
    const QSettings& ini;
    NFCeSettings& s;
    void operator()(const char* key, int& v, bool = false) const { v = readInt(ini, QLatin1String(key), v); }
    void operator()(const char* key, bool& v, bool = false) const {
        v = readBool(ini, QLatin1String(key), v);
    }
    void operator()(const char* key, QString& v, bool secret = false) const {
        const QString k = QLatin1String(key);
        if (!secret) {
            v = readText(ini, k, v);
            return;
        }
        try {
            v = readSecret(ini, k);
        } catch (const std::exception& e) {
            // One unreadable secret does not stop the loading. The reason goes to naoLidos for the
            // operator's message, and the text exactly as stored goes to guardadosIlegiveis, from
            // which IniWriter puts it back.
            v.clear();
            s.naoLidos.insert(k, QString::fromUtf8(e.what()));
            s.guardadosIlegiveis.insert(k, ini.value(k).toString());
        }
    }
    // Message lines: the hexadecimal bytes of their UTF-8 text.
    void operator()(const char* key, QStringList& v, bool = false) const {
        // A missing or empty key decodes to no bytes and leaves the default message. Otherwise
        // 410D0A42 decodes to the two lines A and B.
        const QByteArray bytes = QByteArray::fromHex(readText(ini, QLatin1String(key)).toLatin1());
        if (!bytes.isEmpty()) v = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    }
};

// Holds the whole settings besides the file, because writing an empty secret depends on whether
// its stored form was unreadable.
struct IniWriter {
    QSettings& ini;
    const NFCeSettings& s;
    void operator()(const char* key, int v, bool = false) const { ini.setValue(QLatin1String(key), v); }
    void operator()(const char* key, bool v, bool = false) const { ini.setValue(QLatin1String(key), v); }
    void operator()(const char* key, const QString& v, bool secret = false) const {
        const QString k = QLatin1String(key);
        // A secret has two ways out. Left empty after a failed reading, its stored text goes back
        // unchanged, so saving some other field does not wipe a password; in any other case the
        // current value is protected and replaces what was there.
        if (!secret)
            ini.setValue(k, v);
        else if (v.isEmpty() && s.guardadosIlegiveis.contains(k))
            ini.setValue(k, s.guardadosIlegiveis.value(k));  // not retyped: kept as it was
        else
            writeSecret(ini, k, v);
    }
    void operator()(const char* key, const QStringList& v, bool = false) const {
        // Hexadecimal keeps line breaks and accented letters out of the ini file's own quoting;
        // the separator must stay the one IniReader splits on.
        ini.setValue(QLatin1String(key),
                     QString::fromLatin1(v.join(QStringLiteral("\r\n")).toUtf8().toHex().toUpper()));
    }
};

}  // namespace

NFCeSettings lerIniNFCe(const QString& file) {
    NFCeSettings s;
    const QString folder = programFolder();
    // Set before the file is read, because eachKey leaves a field at its present value when its
    // key is missing.
    s.geral.pathSalvar = folder + QStringLiteral("/Logs");
    s.geral.pathSchemas = folder + QStringLiteral("/Schemas/");
    if (!QFile::exists(file)) {
        // A new station issues layout-4.00 NFC-e online, in homologation,
        // with PIX declared as an instant payment (17), until the operator
        // chooses otherwise: the defaults of a file's missing keys would
        // build layout-2.00 notes in offline contingency, PIX as "other"
        // (99), as an existing station's file has it.
        s.geral.versaoDF = 3;
        // Position in nomesModeloDF, moNFCe, as 3 above is ve400 in nomesVersaoDF.
        s.geral.modeloDF = 1;
        s.geral.offline = false;
        s.geral.pixPagamentoInstantaneo = true;
        // 1 is the one value that aplicarConfiguracoesNFCe turns into homologation; any other
        // number means production.
        s.webService.ambiente = 1;
        return s;
    }
    const QSettings ini(file, QSettings::IniFormat);
    // The same settings are walked and handed to the reader, which also records in them the
    // secrets it could not reveal.
    eachKey(s, IniReader{ini, s});
    return s;
}

void escreverIniNFCe(const NFCeSettings& s, const QString& file) {
    QSettings ini(file, QSettings::IniFormat);
    eachKey(s, IniWriter{ini, s});
    // Forces the write now, so that a failure shows in status() while it can still be thrown. Keys
    // in the file that eachKey does not list are left as they are.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw NFCeSettingsError(
            QStringLiteral("Não foi possível gravar a configuração em %1").arg(file).toStdString());
}

// Must run before aplicarConfiguracoesNFCe, which overrides most of this with the operator's
// values. ValidarDigest, SalvarApenasNFeProcessadas and QuebradeLinha are not touched there, so
// what is set here is what stays.
void configurarComponenteNFCe(TZvNFe& nfe) {
    auto& c = nfe.Configuracoes();
    auto& g = c.Geral();
    g.SetSSLLib(libCustom);
    g.SetSSLCryptLib(cryWinCrypt);
    g.SetSSLHttpLib(httpOpenSSL);
    g.SetSSLXmlSignLib(xsLibXml2);
    g.SetFormatoAlerta(std::string(kFormatoAlertaPadrao));
    g.ValidarDigest = false;
    g.ModeloDF = moNFCe;
    g.AtualizarXMLCancelado = true;
    auto& a = c.Arquivos();
    a.AdicionarLiteral = true;
    a.EmissaoPathNFe = true;
    a.SalvarApenasNFeProcessadas = true;
    const std::string arqs = (programFolder() + QStringLiteral("/Arqs")).toStdString();
    a.PathNFe = arqs;
    a.PathInu = arqs;
    auto& w = c.WebServices();
    w.SetUF("PR");
    // This wait and the attempts below are what an operator's empty field falls back to, and the
    // console then shows them.
    w.AguardarConsultaRet = 10000;
    w.SetTentativas(20);
    w.AjustaAguardaConsultaRet = true;
    w.Salvar = true;
    w.QuebradeLinha.assign(1, '|');
    c.RespTec().IdCSRT = 0;
}

// Works in both directions: settings go to the component, and the libraries, the serial number and
// the empty numeric fields come back from it into `s`. It may throw after changing both.
void aplicarConfiguracoesNFCe(NFCeSettings& s, TZvNFe& nfe) {
    auto& c = nfe.Configuracoes();
    auto& g = c.Geral();
    // Libraries: what the component accepted is what the console shows.
    g.SetSSLLib(clampEnum(s.certificado.sslLib, libCustom));
    g.SetSSLCryptLib(clampEnum(s.certificado.cryptLib, cryWinCrypt));
    g.SetSSLHttpLib(clampEnum(s.certificado.httpLib, httpIndy));
    g.SetSSLXmlSignLib(clampEnum(s.certificado.xmlSignLib, xsLibXml2));
    c.WebServices().SetSSLType(clampEnum(s.certificado.sslType, LT_SSHv2));
    s.certificado.sslLib = g.SSLLib();
    s.certificado.cryptLib = g.SSLCryptLib();
    s.certificado.httpLib = g.SSLHttpLib();
    s.certificado.xmlSignLib = g.SSLXmlSignLib();
    s.certificado.sslType = c.WebServices().SSLType();

    // Certificate: this platform has no certificate store, so the PKCS#12
    // file and its password name the certificate; the serial number, when
    // given, must be that file's.
    c.Certificados().SetArquivoPFX(s.certificado.caminho.toStdString());
    c.Certificados().SetSenha(s.certificado.senha.toStdString());
    c.Certificados().SetNumeroSerie(s.certificado.numSerie.toStdString());
    s.certificado.numSerie = QString::fromStdString(c.Certificados().NumeroSerie());

    g.AtualizarXMLCancelado = s.geral.atualizarXML;
    g.ExibirErroSchema = s.geral.exibirErroSchema;
    g.SetFormatoAlerta(s.geral.formatoAlerta.toStdString());
    g.FormaEmissao = clampEnum(s.geral.formaEmissao, teOffLine);
    g.ModeloDF = clampEnum(s.geral.modeloDF, moNFCe);
    g.VersaoDF = clampEnum(s.geral.versaoDF, ve400);
    g.SetIdCSC(s.geral.idToken.toStdString());
    g.SetCSC(s.geral.token.toStdString());
    bool okId = false;
    const int idCSRT = s.geral.idCSRT.trimmed().toInt(&okId);
    // An identifier that is empty or no number becomes 0 without a message, unlike the numeric
    // fields below, which are reported.
    c.RespTec().IdCSRT = okId ? idCSRT : 0;
    c.RespTec().CSRT = s.geral.csrt.toStdString();
    g.Salvar = true;
    c.Arquivos().SetPathSalvar(s.geral.pathSalvar.toStdString());
    c.Arquivos().SetPathSchemas(s.geral.pathSchemas.toStdString());

    // A value that is not a number is named; the others are applied.
    QStringList erros;
    // Returns nothing for empty and for wrong text alike. That is why the branches below test for
    // emptiness again: an empty field is filled with the component's value, while a wrong one
    // stays on the screen as typed for the operator to correct.
    auto inteiro = [&erros](const QString& texto, const char* nome) -> std::optional<int> {
        try {
            return integerField(texto, nome);
        } catch (const NFCeSettingsError& e) {
            erros << QString::fromUtf8(e.what());
            return std::nullopt;
        }
    };
    auto& w = c.WebServices();
    w.SetUF(s.webService.uf.toStdString());
    // Dates and times of the notes and events are the issuer's state's,
    // whatever zone the machine runs in.
    w.TimeZoneConf = {tzPCN, {}};
    w.Ambiente = s.webService.ambiente == 1 ? taHomologacao : taProducao;
    w.Visualizar = s.webService.visualizar;
    w.Salvar = true;
    w.AjustaAguardaConsultaRet = s.webService.ajustarAut;
    // "5" sets 5000 ms and "5000" sets the same. Empty text takes the component's value, 10000
    // right after configurarComponenteNFCe; being in milliseconds already, it passes unchanged the
    // next time. "abc" adds an error and leaves the component's wait alone.
    if (auto v = inteiro(s.webService.aguardar, "Aguardar"))
        w.AguardarConsultaRet = aguardarEmMilissegundos(*v);
    else if (s.webService.aguardar.trimmed().isEmpty())
        s.webService.aguardar = QString::number(w.AguardarConsultaRet);
    if (auto v = inteiro(s.webService.tentativas, "Tentativas"))
        w.SetTentativas(*v);
    else if (s.webService.tentativas.trimmed().isEmpty())
        s.webService.tentativas = QString::number(w.Tentativas());
    if (auto v = inteiro(s.webService.intervalo, "Intervalo"))
        w.SetIntervaloTentativas(intervaloEmMilissegundos(*v));
    else if (s.webService.intervalo.trimmed().isEmpty())
        s.webService.intervalo = QString::number(w.IntervaloTentativas());
    // Passed on as typed, without the conversion from seconds used for the wait and the interval.
    if (auto v = inteiro(s.webService.timeOut, "Tempo de espera"))
        w.SetTimeOut(*v);
    else if (s.webService.timeOut.trimmed().isEmpty())
        s.webService.timeOut = QString::number(w.TimeOut());
    w.SetArquivoCA(s.webService.arquivoCA.toStdString());
    w.SetProxyHost(s.proxy.host.toStdString());
    w.SetProxyPort(s.proxy.porta.toStdString());
    w.SetProxyUser(s.proxy.user.toStdString());
    w.SetProxyPass(s.proxy.pass.toStdString());

    auto& a = c.Arquivos();
    a.Salvar = s.arquivos.salvar;
    a.SepararPorMes = s.arquivos.pastaMensal;
    a.AdicionarLiteral = s.arquivos.addLiteral;
    a.EmissaoPathNFe = s.arquivos.emissaoPathNFe;
    a.SepararPorCNPJ = s.arquivos.separarPorCNPJ;
    a.SepararPorModelo = s.arquivos.separarPorModelo;
    a.PathNFe = s.arquivos.pathNFe.toStdString();
    a.PathInu = s.arquivos.pathInu.toStdString();
    a.PathEvento = s.arquivos.pathEvento.toStdString();
    // Thrown only after everything else is applied, with one line for each wrong number, so the
    // operator sees them all together and the valid values are already in force.
    if (!erros.isEmpty()) throw NFCeSettingsError(erros.join(QLatin1Char('\n')).toStdString());
}

// Problems are collected and shown in a single dialog at the end instead of being thrown, so the
// console still opens and the operator can correct the values there.
void carregarConsoleNFCe(NFCeSettings& settings, TZvNFe& nfe, const QString& file) {
    configurarComponenteNFCe(nfe);
    QStringList erros;
    settings = lerIniNFCe(file);
    if (!settings.naoLidos.isEmpty())
        erros << QStringLiteral("Valores que não puderam ser lidos (informe-os de novo em Config. NFCE):\n") +
                     settings.textoNaoLidos();
    // Wrong numbers arrive here after all else was applied. An exception from one of the
    // component's setters stops the applying at that point, and what would have followed keeps its
    // base value.
    try {
        aplicarConfiguracoesNFCe(settings, nfe);
    } catch (const std::exception& e) {
        erros << QString::fromUtf8(e.what());
    }
    nfe.Configuracoes().WebServices().Salvar = true;
    if (!erros.isEmpty())
        dialogs::error(QStringLiteral("Erro na leitura da configuração\n") + erros.join(QLatin1Char('\n')));
}

// An empty result means no printer is named: the operator is to be asked, or Impressora.txt cannot
// be opened.
QString impressoraDanfceNFCe(bool perguntarImpressao) {
    if (perguntarImpressao) return {};
    QFile f(stationPath(QStringLiteral("Impressora.txt")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // The whole text is trimmed before the first line is taken, so blank lines at the top are
    // skipped: an empty line followed by "Caixa 1" and "Balcão" gives "Caixa 1".
    return QString::fromUtf8(f.readAll()).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
}

int ultimoNumeroNFCe() {
    if (!DM1) return 0;
    auto& numeros = DM1->NumNFCE;
    if (!numeros.isOpen() || numeros.isEmpty()) return 0;
    // Moves the cursor of the dataset shared through DM1, so code that was standing on another row
    // loses its place. The result is the last row in the dataset's own order, not a computed
    // maximum.
    numeros.last();
    return numeros["Numero"].asInt();
}

// The file is written before the values are applied, so when aplicarConfiguracoesNFCe throws for a
// wrong number the settings are already saved and in `settings`. If the writing itself fails,
// neither `settings` nor the component changes.
void salvarConfiguracoesNFCe(NFCeSettings& settings, TZvNFe& nfe, const QString& file) {
    escreverIniNFCe(settings, file);
    // Reading back gives fresh lists of unreadable secrets: one that was typed again drops out,
    // one put back unread is listed again.
    NFCeSettings lido = lerIniNFCe(file);
    // State the file does not keep stays as the console had it.
    lido.offlinesAutomaticas = settings.offlinesAutomaticas;
    lido.inicioNFE = settings.inicioNFE;
    settings = lido;
    aplicarConfiguracoesNFCe(settings, nfe);
}

// The offline flag and the form of issue are two separate keys and must change together. The
// switch is saved, so it outlasts a restart, and every other setting is written and applied along
// with it.
void alternarContingenciaNFCe(NFCeSettings& settings, bool offline, TZvNFe& nfe, const QString& file) {
    settings.geral.offline = offline;
    settings.geral.formaEmissao = offline ? static_cast<int>(teOffLine) : static_cast<int>(teNormal);
    salvarConfiguracoesNFCe(settings, nfe, file);
}

// The checks run in order and the first that fails sets recusa and ends the work; an empty recusa
// means that state, city and service agree. uf and cUF are filled in even when the answer is a
// refusal.
EstadoDoEmitente estadoDoEmitente(const NFCeSettings& s) {
    EstadoDoEmitente e;
    const QString ufEmitente = s.emitente.uf.trimmed().toUpper();
    const QString ufServico = s.webService.uf.trimmed().toUpper();
    // Without a state of its own the issuer takes the service's, and the last check below then
    // holds by itself.
    e.uf = ufEmitente.isEmpty() ? ufServico : ufEmitente;
    e.cUF = SiglaUFToCodigoUF(e.uf.toStdString());
    const QString ondeMudar = QStringLiteral(
        " Corrija o cadastro da empresa (ou a Config. NFCE, Emitente): a NFC-e não é emitida enquanto "
        "eles não concordarem.");
    if (e.cUF <= 0) {
        e.recusa = QStringLiteral("A UF do emitente (\"%1\") não é a de um estado.").arg(e.uf) + ondeMudar;
        return e;
    }
    const QString cidade = s.emitente.codCidade.trimmed();
    bool ok = false;
    const int cMun = cidade.toInt(&ok);
    // The length is tested apart from the number, because toInt would also accept shorter codes
    // and ones with leading zeros.
    if (!ok || cidade.size() != 7 || !CodigoMunicipioValido(cMun)) {
        e.recusa = QStringLiteral(
                       "O código da cidade do emitente (\"%1\") não é um código IBGE de cidade (7 "
                       "dígitos, os dois primeiros do estado).")
                       .arg(cidade) +
                   ondeMudar;
        return e;
    }
    // The first two of the seven digits are the state: 3550308 / 100000 is 35, São Paulo, which is
    // refused for an issuer in PR, whose code is 41.
    if (cMun / 100000 != e.cUF) {
        const QString outro = QString::fromStdString(CodigoUFToSiglaUF(cMun / 100000));
        e.recusa = QStringLiteral(
                       "O código da cidade do emitente (%1) é de uma cidade de %2, e a UF do emitente é "
                       "%3: a NFC-e levaria o horário de %3 e o código de %2, e a SEFAZ a recusa.")
                       .arg(cidade, outro.isEmpty() ? QStringLiteral("outro estado") : outro, e.uf) +
                   ondeMudar;
        return e;
    }
    // The service's state is the one aplicarConfiguracoesNFCe gives the component, so a difference
    // here would send the note elsewhere. A blank one is not compared.
    if (!ufServico.isEmpty() && ufServico != e.uf)
        e.recusa = QStringLiteral(
                       "A UF da SEFAZ na Config. NFCE (WebService, %1) não é a do emitente (%2): a NFC-e "
                       "iria à SEFAZ de outro estado. Escolha %2 na Config. NFCE.")
                       .arg(ufServico, e.uf);
    return e;
}

}  // namespace zv
