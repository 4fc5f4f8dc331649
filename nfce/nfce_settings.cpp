#include "nfce/nfce_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <optional>

#include "nfe/transport/zv_nfe.h"
#include "platform/core/station_folder.h"
#include "platform/dialogs.h"
#include "platform/secrets.h"
#include "platform/station.h"

namespace zv {

namespace {

QString programFolder() {
    QString f = QString::fromStdString(stationFolder());
    if (f.isEmpty()) f = QDir::currentPath();
    return QDir::cleanPath(f);
}

QString programBaseName() {
    if (QCoreApplication::instance()) {
        const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!base.isEmpty()) return base;
    }
    return QStringLiteral("Zovar");
}

template <class E>
E clampEnum(int index, E last) {
    return static_cast<E>(std::clamp(index, 0, static_cast<int>(last)));
}

// A secret as stored: protected values are revealed, clear ones kept.
QString readSecret(const QSettings& ini, const QString& key) {
    const QString stored = ini.value(key).toString();
    return stored.isEmpty() ? QString() : revealSecret(stored);
}

void writeSecret(QSettings& ini, const QString& key, const QString& clear) {
    ini.setValue(key, clear.isEmpty() ? QString() : protectSecret(clear));
}

bool readBool(const QSettings& ini, const QString& key, bool def) {
    const QVariant v = ini.value(key);
    if (!v.isValid()) return def;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("sim");
}

int readInt(const QSettings& ini, const QString& key, int def) {
    bool ok = false;
    const int v = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

QString readText(const QSettings& ini, const QString& key, const QString& def = {}) {
    const QVariant v = ini.value(key);
    return v.isValid() ? v.toString() : def;
}

// A text field that must hold an integer when not empty.
std::optional<int> integerField(const QString& text, const char* name) {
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

QString nfceSettingsFile() { return stationPath(programBaseName() + QStringLiteral("NFCE.ini")); }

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

bool tipoSSLHabilitado(int httpLib) { return httpLib == httpWinHttp || httpLib == httpOpenSSL; }

int aguardarEmMilissegundos(int valor) { return valor < 1000 ? valor * 1000 : valor; }
int intervaloEmMilissegundos(int valor) { return valor > 999 ? valor : valor * 1000; }

NFCeSettings lerIniNFCe(const QString& file) {
    NFCeSettings s;
    const QString folder = programFolder();
    s.geral.pathSalvar = folder + QStringLiteral("/Logs");
    s.geral.pathSchemas = folder + QStringLiteral("/Schemas/");
    QSettings ini(file, QSettings::IniFormat);

    auto& c = s.certificado;
    c.sslLib = readInt(ini, "Certificado/SSLLib", 0);
    c.cryptLib = readInt(ini, "Certificado/CryptLib", 0);
    c.httpLib = readInt(ini, "Certificado/HttpLib", 0);
    c.xmlSignLib = readInt(ini, "Certificado/XmlSignLib", 0);
    c.sslType = readInt(ini, "Certificado/SSLType", 0);
    c.caminho = readText(ini, "Certificado/Caminho");
    c.senha = readSecret(ini, "Certificado/Senha");
    c.numSerie = readText(ini, "Certificado/NumSerie");

    auto& g = s.geral;
    g.atualizarXML = readBool(ini, "Geral/AtualizarXML", true);
    g.exibirErroSchema = readBool(ini, "Geral/ExibirErroSchema", true);
    g.formatoAlerta = readText(ini, "Geral/FormatoAlerta", g.formatoAlerta);
    g.formaEmissao = readInt(ini, "Geral/FormaEmissao", 0);
    g.modeloDF = readInt(ini, "Geral/ModeloDF", 0);
    g.versaoDF = readInt(ini, "Geral/VersaoDF", 0);
    g.idToken = readText(ini, "Geral/IdToken");
    g.token = readSecret(ini, "Geral/Token");
    g.idCSRT = readText(ini, "Geral/IdCSRT", QStringLiteral("0"));
    g.csrt = readSecret(ini, "Geral/CSRT");
    g.retirarAcentos = readBool(ini, "Geral/RetirarAcentos", true);
    g.salvar = readBool(ini, "Geral/Salvar", true);
    g.pathSalvar = readText(ini, "Geral/PathSalvar", g.pathSalvar);
    g.offline = readBool(ini, "Geral/Offline", true);
    g.pathSchemas = readText(ini, "Geral/PathSchemas", g.pathSchemas);
    g.larguraCupom = readText(ini, "Geral/LarguraCupom", g.larguraCupom);

    auto& w = s.webService;
    w.uf = readText(ini, "WebService/UF", w.uf);
    w.ambiente = readInt(ini, "WebService/Ambiente", 0);
    w.visualizar = readBool(ini, "WebService/Visualizar", false);
    w.salvarSOAP = readBool(ini, "WebService/SalvarSOAP", false);
    w.ajustarAut = readBool(ini, "WebService/AjustarAut", false);
    w.aguardar = readText(ini, "WebService/Aguardar", w.aguardar);
    w.tentativas = readText(ini, "WebService/Tentativas", w.tentativas);
    w.intervalo = readText(ini, "WebService/Intervalo", w.intervalo);
    w.sincrono = readText(ini, "WebService/Sincrono", w.sincrono);
    w.formatoImpresso = readText(ini, "WebService/FormatoImpresso", w.formatoImpresso);
    w.portaImpresso = readText(ini, "WebService/PortaImpresso", w.portaImpresso);

    s.proxy.host = readText(ini, "Proxy/Host");
    s.proxy.porta = readText(ini, "Proxy/Porta");
    s.proxy.user = readText(ini, "Proxy/User");
    s.proxy.pass = readSecret(ini, "Proxy/Pass");

    auto& a = s.arquivos;
    a.salvar = readBool(ini, "Arquivos/Salvar", false);
    a.pastaMensal = readBool(ini, "Arquivos/PastaMensal", false);
    a.addLiteral = readBool(ini, "Arquivos/AddLiteral", false);
    a.emissaoPathNFe = readBool(ini, "Arquivos/EmissaoPathNFe", false);
    a.salvarCCeCanPathEvento = readBool(ini, "Arquivos/SalvarCCeCanPathEvento", false);
    a.separarPorCNPJ = readBool(ini, "Arquivos/SepararPorCNPJ", false);
    a.separarPorModelo = readBool(ini, "Arquivos/SepararPorModelo", false);
    a.pathNFe = readText(ini, "Arquivos/PathNFe");
    a.pathInu = readText(ini, "Arquivos/PathInu");
    a.pathEvento = readText(ini, "Arquivos/PathEvento");
    a.pathCan = readText(ini, "Arquivos/PathCan");
    a.pathDPEC = readText(ini, "Arquivos/PathDPEC");
    a.pathCCe = readText(ini, "Arquivos/PathCCe");

    auto& e = s.emitente;
    e.cnpj = readText(ini, "Emitente/CNPJ");
    e.ie = readText(ini, "Emitente/IE");
    e.razaoSocial = readText(ini, "Emitente/RazaoSocial");
    e.fantasia = readText(ini, "Emitente/Fantasia");
    e.fone = readText(ini, "Emitente/Fone");
    e.cep = readText(ini, "Emitente/CEP");
    e.logradouro = readText(ini, "Emitente/Logradouro");
    e.numero = readText(ini, "Emitente/Numero");
    e.complemento = readText(ini, "Emitente/Complemento");
    e.bairro = readText(ini, "Emitente/Bairro");
    e.codCidade = readText(ini, "Emitente/CodCidade");
    e.cidade = readText(ini, "Emitente/Cidade");
    e.uf = readText(ini, "Emitente/UF");

    auto& m = s.email;
    m.host = readText(ini, "Email/Host");
    m.port = readText(ini, "Email/Port");
    m.user = readText(ini, "Email/User");
    m.assunto = readText(ini, "Email/Assunto");
    m.pass = readSecret(ini, "Email/Pass");
    m.ssl = readBool(ini, "Email/SSL", false);
    // The message lines, kept as the hexadecimal bytes of their UTF-8 text.
    const QByteArray msg = QByteArray::fromHex(readText(ini, "Email/Mensagem").toLatin1());
    if (!msg.isEmpty()) m.mensagem = QString::fromUtf8(msg).split(QStringLiteral("\r\n"));

    s.danfe.tipo = readInt(ini, "DANFE/Tipo", 0);
    s.danfe.logoMarca = readText(ini, "DANFE/LogoMarca");

    s.respTec.cnpj = readText(ini, "RespTec/CNPJ");
    s.respTec.contato = readText(ini, "RespTec/Contato");
    s.respTec.email = readText(ini, "RespTec/Email");
    s.respTec.fone = readText(ini, "RespTec/Fone");
    return s;
}

void escreverIniNFCe(const NFCeSettings& s, const QString& file) {
    QSettings ini(file, QSettings::IniFormat);
    const auto& c = s.certificado;
    ini.setValue("Certificado/SSLLib", c.sslLib);
    ini.setValue("Certificado/CryptLib", c.cryptLib);
    ini.setValue("Certificado/HttpLib", c.httpLib);
    ini.setValue("Certificado/XmlSignLib", c.xmlSignLib);
    ini.setValue("Certificado/SSLType", c.sslType);
    ini.setValue("Certificado/Caminho", c.caminho);
    writeSecret(ini, "Certificado/Senha", c.senha);
    ini.setValue("Certificado/NumSerie", c.numSerie);

    const auto& g = s.geral;
    ini.setValue("Geral/AtualizarXML", g.atualizarXML);
    ini.setValue("Geral/ExibirErroSchema", g.exibirErroSchema);
    ini.setValue("Geral/FormatoAlerta", g.formatoAlerta);
    ini.setValue("Geral/FormaEmissao", g.formaEmissao);
    ini.setValue("Geral/ModeloDF", g.modeloDF);
    ini.setValue("Geral/VersaoDF", g.versaoDF);
    ini.setValue("Geral/IdToken", g.idToken);
    writeSecret(ini, "Geral/Token", g.token);
    ini.setValue("Geral/IdCSRT", g.idCSRT);
    writeSecret(ini, "Geral/CSRT", g.csrt);
    ini.setValue("Geral/RetirarAcentos", g.retirarAcentos);
    ini.setValue("Geral/Salvar", g.salvar);
    ini.setValue("Geral/PathSalvar", g.pathSalvar);
    ini.setValue("Geral/Offline", g.offline);
    ini.setValue("Geral/PathSchemas", g.pathSchemas);
    ini.setValue("Geral/LarguraCupom", g.larguraCupom);

    const auto& w = s.webService;
    ini.setValue("WebService/UF", w.uf);
    ini.setValue("WebService/Ambiente", w.ambiente);
    ini.setValue("WebService/Visualizar", w.visualizar);
    ini.setValue("WebService/SalvarSOAP", w.salvarSOAP);
    ini.setValue("WebService/AjustarAut", w.ajustarAut);
    ini.setValue("WebService/Aguardar", w.aguardar);
    ini.setValue("WebService/Tentativas", w.tentativas);
    ini.setValue("WebService/Intervalo", w.intervalo);
    ini.setValue("WebService/Sincrono", w.sincrono);
    ini.setValue("WebService/FormatoImpresso", w.formatoImpresso);
    ini.setValue("WebService/PortaImpresso", w.portaImpresso);

    ini.setValue("Proxy/Host", s.proxy.host);
    ini.setValue("Proxy/Porta", s.proxy.porta);
    ini.setValue("Proxy/User", s.proxy.user);
    writeSecret(ini, "Proxy/Pass", s.proxy.pass);

    const auto& a = s.arquivos;
    ini.setValue("Arquivos/Salvar", a.salvar);
    ini.setValue("Arquivos/PastaMensal", a.pastaMensal);
    ini.setValue("Arquivos/AddLiteral", a.addLiteral);
    ini.setValue("Arquivos/EmissaoPathNFe", a.emissaoPathNFe);
    ini.setValue("Arquivos/SalvarCCeCanPathEvento", a.salvarCCeCanPathEvento);
    ini.setValue("Arquivos/SepararPorCNPJ", a.separarPorCNPJ);
    ini.setValue("Arquivos/SepararPorModelo", a.separarPorModelo);
    ini.setValue("Arquivos/PathNFe", a.pathNFe);
    ini.setValue("Arquivos/PathInu", a.pathInu);
    ini.setValue("Arquivos/PathEvento", a.pathEvento);
    ini.setValue("Arquivos/PathCan", a.pathCan);
    ini.setValue("Arquivos/PathDPEC", a.pathDPEC);
    ini.setValue("Arquivos/PathCCe", a.pathCCe);

    const auto& e = s.emitente;
    ini.setValue("Emitente/CNPJ", e.cnpj);
    ini.setValue("Emitente/IE", e.ie);
    ini.setValue("Emitente/RazaoSocial", e.razaoSocial);
    ini.setValue("Emitente/Fantasia", e.fantasia);
    ini.setValue("Emitente/Fone", e.fone);
    ini.setValue("Emitente/CEP", e.cep);
    ini.setValue("Emitente/Logradouro", e.logradouro);
    ini.setValue("Emitente/Numero", e.numero);
    ini.setValue("Emitente/Complemento", e.complemento);
    ini.setValue("Emitente/Bairro", e.bairro);
    ini.setValue("Emitente/CodCidade", e.codCidade);
    ini.setValue("Emitente/Cidade", e.cidade);
    ini.setValue("Emitente/UF", e.uf);

    const auto& m = s.email;
    ini.setValue("Email/Host", m.host);
    ini.setValue("Email/Port", m.port);
    ini.setValue("Email/User", m.user);
    ini.setValue("Email/Assunto", m.assunto);
    writeSecret(ini, "Email/Pass", m.pass);
    ini.setValue("Email/SSL", m.ssl);
    ini.setValue("Email/Mensagem",
                 QString::fromLatin1(m.mensagem.join(QStringLiteral("\r\n")).toUtf8().toHex().toUpper()));

    ini.setValue("DANFE/Tipo", s.danfe.tipo);
    ini.setValue("DANFE/LogoMarca", s.danfe.logoMarca);

    ini.setValue("RespTec/CNPJ", s.respTec.cnpj);
    ini.setValue("RespTec/Contato", s.respTec.contato);
    ini.setValue("RespTec/Email", s.respTec.email);
    ini.setValue("RespTec/Fone", s.respTec.fone);

    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw NFCeSettingsError(
            QStringLiteral("Não foi possível gravar a configuração em %1").arg(file).toStdString());
}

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
    w.AguardarConsultaRet = 10000;
    w.SetTentativas(20);
    w.AjustaAguardaConsultaRet = true;
    w.Salvar = true;
    w.QuebradeLinha.assign(1, '|');
    c.RespTec().IdCSRT = 0;
}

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
    c.RespTec().IdCSRT = okId ? idCSRT : 0;
    c.RespTec().CSRT = s.geral.csrt.toStdString();
    g.Salvar = true;
    c.Arquivos().SetPathSalvar(s.geral.pathSalvar.toStdString());
    c.Arquivos().SetPathSchemas(s.geral.pathSchemas.toStdString());

    auto& w = c.WebServices();
    w.SetUF(s.webService.uf.toStdString());
    w.Ambiente = s.webService.ambiente == 1 ? taHomologacao : taProducao;
    w.Visualizar = s.webService.visualizar;
    w.Salvar = true;
    w.AjustaAguardaConsultaRet = s.webService.ajustarAut;
    if (auto v = integerField(s.webService.aguardar, "Aguardar"))
        w.AguardarConsultaRet = aguardarEmMilissegundos(*v);
    else
        s.webService.aguardar = QString::number(w.AguardarConsultaRet);
    if (auto v = integerField(s.webService.tentativas, "Tentativas"))
        w.SetTentativas(*v);
    else
        s.webService.tentativas = QString::number(w.Tentativas());
    if (auto v = integerField(s.webService.intervalo, "Intervalo"))
        w.SetIntervaloTentativas(intervaloEmMilissegundos(*v));
    else
        s.webService.intervalo = QString::number(w.IntervaloTentativas());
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
}

void carregarConsoleNFCe(NFCeSettings& settings, TZvNFe& nfe, const QString& file) {
    configurarComponenteNFCe(nfe);
    try {
        settings = lerIniNFCe(file);
        aplicarConfiguracoesNFCe(settings, nfe);
    } catch (const std::exception&) {
        dialogs::error(QStringLiteral("Erro na leitura da configuração"));
    }
    nfe.Configuracoes().WebServices().Salvar = true;
}

void salvarConfiguracoesNFCe(NFCeSettings& settings, TZvNFe& nfe, const QString& file) {
    escreverIniNFCe(settings, file);
    NFCeSettings lido = lerIniNFCe(file);
    // State the file does not keep stays as the console had it.
    lido.offlinesAutomaticas = settings.offlinesAutomaticas;
    lido.inicioNFE = settings.inicioNFE;
    settings = lido;
    aplicarConfiguracoesNFCe(settings, nfe);
}

void alternarContingenciaNFCe(NFCeSettings& settings, bool offline, TZvNFe& nfe, const QString& file) {
    settings.geral.offline = offline;
    settings.geral.formaEmissao = offline ? static_cast<int>(teOffLine) : static_cast<int>(teNormal);
    salvarConfiguracoesNFCe(settings, nfe, file);
}

}  // namespace zv
