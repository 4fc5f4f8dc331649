#include "nfce/nfce_console.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

#include "nfce/nfce_mensagens.h"
#include "nfce/sefaz_call.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfce_escpos.h"
#include "nfe/print/danfce_report_form.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/inutilizacao_nfe.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/nfe_webservices.h"
#include "nfe/transport/smtp_mail.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/clock.h"
#include "platform/core/br_states.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"
#include "platform/core/whole_file.h"
#include "platform/pos_printer.h"
#include "platform/raw_port.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "station/dm1.h"
#include "station/station_settings.h"

namespace zv {

namespace {

std::string utf8Of(const QString& s) { return s.toStdString(); }
QString q(const std::string& s) { return QString::fromStdString(s); }

bool autorizada(int cStat) { return cStat == 100 || cStat == 150; }

QString textoDaFalha(const std::exception& e) {
    if (auto* zv = dynamic_cast<const EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}
bool denegada(int cStat) {
    return cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302 || cStat == 303;
}

QByteArray lerBytes(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString lerTexto(const QString& arquivo) { return QString::fromUtf8(lerBytes(arquivo)).trimmed(); }

// Whether the note of key `outra` is a copy of the note of key `chave`
// under the same number: a note built again under its number (a
// contingency copy, a draft built anew, another month) keeps the random
// code the number was given here, so only the form, its month and
// the check digit differ. Another sale's note under the number, even with
// the very same goods, total and customer, has a code of its own.
bool mesmaNota(const QString& chave, const QString& outra) {
    static const QRegularExpression digitos(QStringLiteral("^\\d{44}$"));
    if (!digitos.match(chave).hasMatch() || !digitos.match(outra).hasMatch()) return false;
    // cUF; CNPJ, model, series and number; cNF.
    return QStringView(chave).mid(0, 2) == QStringView(outra).mid(0, 2) &&
           QStringView(chave).mid(6, 28) == QStringView(outra).mid(6, 28) &&
           QStringView(chave).mid(35, 8) == QStringView(outra).mid(35, 8);
}

// The key a note's XML carries (its infNFe Id), empty without one.
QString chaveDoXml(const QString& xml) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// A consult of a cancelled note writes the authorisation's protocol into
// the note, never the cancellation's: the note's file keeps its
// authorisation, and the cancellation has its event file.
class NotaMantemAutorizacao {
public:
    explicit NotaMantemAutorizacao(TZvNFe& nfe)
        : geral_(nfe.Configuracoes().Geral()), antes_(geral_.AtualizarXMLCancelado) {
        geral_.AtualizarXMLCancelado = false;
    }
    ~NotaMantemAutorizacao() { geral_.AtualizarXMLCancelado = antes_; }
    NotaMantemAutorizacao(const NotaMantemAutorizacao&) = delete;
    NotaMantemAutorizacao& operator=(const NotaMantemAutorizacao&) = delete;

private:
    TGeralConfNFe& geral_;
    bool antes_;
};

std::unique_ptr<NFCeConsole>& instancia() {
    static std::unique_ptr<NFCeConsole> c;
    return c;
}

}  // namespace

QString ResultadoEnvio::textoMotivo() const {
    return cStat > 0 ? QString::number(cStat) + QStringLiteral(" - ") + motivo : motivo;
}

NFCeConsole& nfceConsole() {
    if (!instancia()) instancia() = std::make_unique<NFCeConsole>();
    return *instancia();
}

void descartarNfceConsole() { instancia().reset(); }

namespace {
std::function<void()>& acaoAoAbrir() {
    static std::function<void()> a;
    return a;
}
}  // namespace

void aoAbrirConsole(std::function<void()> acao) { acaoAoAbrir() = std::move(acao); }

void consoleAberto() {
    if (acaoAoAbrir()) acaoAoAbrir()();
}

NFCeConsole::NFCeConsole(QString arquivoConfig)
    : arquivo_(std::move(arquivoConfig)),
      nfe_(std::make_unique<TZvNFe>()),
      pos_(std::make_unique<TZvPosPrinter>()),
      danfceRelatorio_(std::make_unique<TZvNFeDANFCeFortes>()),
      danfceEscPos_(std::make_unique<TZvNFeDANFeESCPOS>()),
      danfeA4_(std::make_unique<TZvNFeDANFeRL>()),
      mail_(std::make_unique<TZvMailSmtp>()) {
    configurarRenderizadores();
    recarregar();
    // The station's clock against the authority's, as every answer tells.
    aoDiferirRelogio([this](const QString& texto) {
        // An answer within the tolerance after a warning: the warning goes.
        if (texto.isEmpty() && !avisoDoRelogio.isEmpty())
            memoDados << QString() << QStringLiteral("Relógio")
                      << QStringLiteral("O relógio deste computador voltou a concordar com o da SEFAZ.");
        if (!texto.isEmpty()) memoDados << QString() << QStringLiteral("Relógio") << texto;
        avisoDoRelogio = texto;
    });
}

NFCeConsole::~NFCeConsole() {
    aoDiferirRelogio({});
    // The renderers hold links to the component and to the printer.
    if (nfe_) nfe_->SetMAIL(nullptr);
    mail_.reset();
    danfeA4_.reset();
    danfceEscPos_.reset();
    danfceRelatorio_.reset();
    pos_.reset();
    nfe_.reset();
}

void NFCeConsole::configurarRenderizadores() {
    // The receipt printer: ESC/POS, the QR code of model 2 at 4 dots a
    // module, lowest correction level, no lines between receipts.
    pos_->Modelo = ppEscPosEpson;
    pos_->ConfigQRCode.Tipo = 2;
    pos_->ConfigQRCode.LarguraModulo = 4;
    pos_->ConfigQRCode.ErrorLevel = 0;
    pos_->LinhasEntreCupons = 0;
    // The station's receipt printers print in one code page, the tickets'
    // (platform/raw_port.h): the DANFCe selects and writes the same.
    pos_->PaginaDeCodigo = pc1252;

    TZvNFeDANFCeFortes& r = *danfceRelatorio_;
    r.MostraPreview = false;
    r.Sistema = "Zovar PDV";
    r.MargemInferior = r.MargemSuperior = 0.8;
    r.MargemEsquerda = 0.6;
    r.MargemDireita = 0.51;
    r.CasasDecimais().SetqCom(2);
    r.CasasDecimais().SetvUnCom(2);
    r.ImprimeNomeFantasia = true;
    r.LarguraBobina = 280;
    r.ImprimeQRCodeLateral = true;
    r.SetImprimeEmUmaLinha(true);

    TZvNFeDANFeESCPOS& e = *danfceEscPos_;
    e.Sistema = r.Sistema;
    e.MargemInferior = r.MargemInferior;
    e.MargemSuperior = r.MargemSuperior;
    e.MargemEsquerda = r.MargemEsquerda;
    e.MargemDireita = r.MargemDireita;
    e.CasasDecimais().SetqCom(2);
    e.CasasDecimais().SetvUnCom(2);
    e.SetTipoDANFE(tiSimplificado);
    e.SetPosPrinter(pos_.get());

    danfeA4_->MostraPreview = false;
    danfeA4_->MargemInferior = danfeA4_->MargemSuperior = danfeA4_->MargemEsquerda = danfeA4_->MargemDireita =
        0.7;
    danfeA4_->ExibeCampoFatura = false;
}

void NFCeConsole::recarregar() {
    carregarConsoleNFCe(settings_, *nfe_, arquivo_);
    // The issuer is the shop's record: a station just started (no sale
    // issued yet, a settings file without the issuer) voids, consults and
    // cancels as the shop.
    try {
        copiarEmitenteDaEmpresa();
    } catch (const std::exception&) {
        // No database yet: the file's issuer until the next copy.
    }
}

void NFCeConsole::salvarConfig() { salvarConfiguracoesNFCe(settings_, *nfe_, arquivo_); }

void NFCeConsole::alternarContingencia(bool offline) {
    // For this station's issuing only: the file keeps what the console saved.
    settings_.geral.offline = offline;
    settings_.geral.formaEmissao = offline ? static_cast<int>(teOffLine) : static_cast<int>(teNormal);
    aplicar();
}

void NFCeConsole::aplicar() {
    try {
        aplicarConfiguracoesNFCe(settings_, *nfe_);
    } catch (const NFCeSettingsError&) {
        // Named when the settings were read; every other value is applied.
    }
}

bool NFCeConsole::copiarEmitenteDaEmpresa() {
    if (!DM1) return false;
    Dataset& empresa = DM1->Empresa;
    if (!empresa.isOpen()) empresa.open();
    if (empresa.isEmpty()) return false;
    empresa.first();
    auto v = [&](const char* c) { return empresa[QLatin1String(c)].asString(); };
    // The company's columns and the issuer's fields they fill; only the
    // phone may be empty.
    NFCeSettings::Emitente& e = settings_.emitente;
    const struct {
        const char* coluna;
        QString* campo;
        bool obrigatorio;
    } campos[] = {
        {"CNPJ", &e.cnpj, true},           {"InscEst", &e.ie, true},    {"RazaoSocial", &e.razaoSocial, true},
        {"Nome", &e.fantasia, true},       {"Fone1", &e.fone, false},   {"CEP", &e.cep, true},
        {"Endereco", &e.logradouro, true}, {"Numero", &e.numero, true}, {"Bairro", &e.bairro, true},
        {"CodCidade", &e.codCidade, true}, {"Cidade", &e.cidade, true}, {"UF", &e.uf, true}};
    for (const auto& c : campos)
        if (c.obrigatorio && v(c.coluna).isEmpty()) return false;
    for (const auto& c : campos) *c.campo = v(c.coluna);
    // The component takes the settings again (a note loaded since may have
    // left its own emission form there).
    aplicar();
    return true;
}

QString NFCeConsole::impedimentoLocal() {
    const NFCeSettings& s = settings_;
    const QString config = QStringLiteral(" (Config. NFCE)");
    // Values the station needs to sign and send that the settings file did
    // not give.
    QStringList necessarios{QStringLiteral("Certificado/Senha"), QStringLiteral("Geral/Token")};
    if (!s.proxy.host.trimmed().isEmpty()) necessarios << QStringLiteral("Proxy/Pass");
    if (!s.geral.csrt.isEmpty() || s.naoLidos.contains(QStringLiteral("Geral/CSRT")))
        necessarios << QStringLiteral("Geral/CSRT");
    for (const QString& chave : necessarios)
        if (s.naoLidos.contains(chave))
            return QStringLiteral("Não foi possível ler %1 na configuração da NFC-e (%2). Informe-o de novo%3.")
                .arg(descricaoDoValorNFCe(chave), semPontoFinal(s.naoLidos.value(chave)), config);
    TDFeSSL& ssl = nfe_->SSL();
    const std::string& pfx = nfe_->Configuracoes().Certificados().ArquivoPFX();
    if (pfx.empty() && nfe_->Configuracoes().Certificados().DadosPFX().empty())
        return QStringLiteral("Certificado digital não informado") + config;
    if (!pfx.empty() && !QFileInfo(q(pfx)).isReadable())
        return QStringLiteral("Não foi possível ler o certificado digital %1").arg(q(pfx)) + config;
    try {
        ssl.CarregarCertificado();
    } catch (const std::exception& e) {
        const auto* zv = dynamic_cast<const EZvException*>(&e);
        return QStringLiteral("Certificado digital recusado (senha incorreta ou arquivo danificado): %1")
                   .arg(semPontoFinal(zv ? q(zv->Message()) : QString::fromUtf8(e.what()))) +
               config;
    }
    // The certificate signs for the shop: the root of its CNPJ is the
    // issuer's (the signing refuses it otherwise, after the number).
    if (!nfe_->OnAntesDeAssinar()) {
        try {
            ssl.ValidarCNPJCertificado(utf8Of(s.emitente.cnpj));
        } catch (const std::exception& e) {
            const auto* zv = dynamic_cast<const EZvException*>(&e);
            return QStringLiteral("Certificado digital de outra empresa que não a do emitente (CNPJ %1): %2")
                       .arg(s.emitente.cnpj.trimmed(),
                            semPontoFinal(zv ? q(zv->Message()) : QString::fromUtf8(e.what()))) +
                   config;
        }
    }
    const TDateTime vence = ssl.CertDataVenc();
    if (vence > 0 && vence < Now())
        return QStringLiteral("Certificado digital vencido em %1").arg(q(FormatDateTime("dd/mm/yyyy", vence))) +
               config;
    if (s.geral.idToken.trimmed().isEmpty() || s.geral.token.isEmpty())
        return QStringLiteral("CSC (IdToken e Token) da NFC-e não informado") + config;
    const QString esquemas = s.geral.pathSchemas.trimmed();
    if (s.geral.versaoDF == static_cast<int>(ve400) &&
        !QFileInfo(QDir(esquemas).filePath(QStringLiteral("nfe_v4.00.xsd"))).isReadable())
        return QStringLiteral("Schemas da NF-e não encontrados em %1").arg(esquemas) + config;
    const QString ca = s.webService.arquivoCA.trimmed();
    if (!ca.isEmpty() && !QFileInfo(ca).isReadable())
        return QStringLiteral("Não foi possível ler o arquivo de autoridades %1").arg(ca) + config;
    // The shop's state, its city and the authority agree.
    return estadoDoEmitente(s).recusa;
}

void NFCeConsole::notaGravada(const QString& arquivo) {
    auto& notas = nfe_->NotasFiscais();
    if (notas.Count() != 1) {
        notaEmMemoria_ = {};
        return;
    }
    notaEmMemoria_ = {arquivo, lerBytes(arquivo), notas[0].XMLOriginal()};
}

void NFCeConsole::formaDeEmissaoDaNota(const QByteArray& bytes) {
    // The note is written again with the component's emission form: it
    // keeps its own (a contingency note stays one when it is sent later).
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<tpEmis>(\\d)</tpEmis>")).match(QString::fromUtf8(bytes));
    bool ok = false;
    const TpcnTipoEmissao tpEmis =
        m.hasMatch() ? CodigoToTipoEmissao(ok, m.captured(1).toStdString()) : teNormal;
    nfe_->Configuracoes().Geral().FormaEmissao = ok ? tpEmis : teNormal;
}

void NFCeConsole::carregarNota(const QString& arquivo, bool paraAssinar) {
    notaProcessada_ = {};
    const QByteArray bytes = lerBytes(arquivo);
    formaDeEmissaoDaNota(bytes);
    auto& notas = nfe_->NotasFiscais();
    // The note this console built into the file is still the file's note
    // and still the one in memory: signed, it gives the text the file read
    // again would give.
    const NotaEmMemoria lembrada = std::exchange(notaEmMemoria_, {});
    if (paraAssinar && !lembrada.arquivo.isEmpty() && lembrada.arquivo == arquivo && notas.Count() == 1 &&
        notas[0].NomeArq() == utf8Of(arquivo) && notas[0].XMLOriginal() == lembrada.xml && bytes == lembrada.bytes)
        return;
    notas.Clear();
    if (!notas.LoadFromFile(utf8Of(arquivo))) throw EZvNFeException("Não foi possível ler a nota " + utf8Of(arquivo));
}

void NFCeConsole::assinarArquivo(const QString& arquivo, bool validar) {
    carregarNota(arquivo, true);
    NotaFiscal& nota = nfe_->NotasFiscais()[0];
    nota.Assinar();
    if (validar) nota.Validar();
    nota.GravarXML(utf8Of(arquivo));
}

ResultadoEnvio NFCeConsole::desfechoDaNota(NotaFiscal& nota, const QString& arquivo) {
    ResultadoEnvio r;
    const TProcNFe& p = nota.NFe().procNFe;
    r.cStat = p.cStat;
    r.motivo = q(p.xMotivo);
    r.chave = q(nota.NumID());
    r.protocolo = q(p.nProt);
    r.arquivo = arquivo;
    r.desfecho = autorizada(p.cStat) ? DesfechoEnvio::Autorizada
                 : denegada(p.cStat) ? DesfechoEnvio::Denegada
                                     : DesfechoEnvio::Rejeitada;
    // The processed note (the signed note with its protocol) in its file;
    // its bytes are kept for the DANFCe that follows.
    nota.GravarXML(utf8Of(arquivo));
    QByteArray bytes = lerBytes(arquivo);
    r.xml = QString::fromUtf8(bytes).trimmed();
    notaProcessada_ = {arquivo, std::move(bytes), QFileInfo(arquivo).lastModified()};
    return r;
}

ResultadoEnvio NFCeConsole::consultar(NotaFiscal& nota, const QString& arquivo) {
    ResultadoEnvio r;
    r.arquivo = arquivo;
    r.chave = q(nota.NumID());
    try {
        const NotaMantemAutorizacao autorizacao(*nfe_);
        chamarSefaz(*nfe_, [&] { nfe_->Consultar(); });
    } catch (const std::exception& e) {
        r.desfecho = DesfechoEnvio::SemResposta;
        r.motivo = textoDaFalha(e);
        return r;
    }
    const TNFeConsulta& c = nfe_->WebServices().Consulta();
    if (autorizada(nota.NFe().procNFe.cStat) || denegada(nota.NFe().procNFe.cStat) ||
        (!nota.NFe().procNFe.nProt.empty() && nota.NFe().procNFe.cStat > 0))
        return desfechoDaNota(nota, arquivo);
    // The authority does not hold it (217), or said something else: no answer.
    r.desfecho = DesfechoEnvio::SemResposta;
    r.cStat = c.cStat();
    r.motivo = q(c.XMotivo());
    return r;
}

ResultadoEnvio NFCeConsole::enviarArquivo(const QString& arquivo) {
    ResultadoEnvio r;
    r.arquivo = arquivo;
    r.desfecho = DesfechoEnvio::Rejeitada;
    memoResp.clear();
    memoRespWS.clear();
    auto& notas = nfe_->NotasFiscais();
    try {
        carregarNota(arquivo, true);
        // Signed and kept on disk before it leaves: a send that gets no
        // answer leaves it ready to be consulted and sent again.
        NotaFiscal& nota = notas[0];
        nota.Assinar();
        nota.Validar();
        nota.GravarXML(utf8Of(arquivo));
    } catch (const std::exception& e) {
        r.desfecho = DesfechoEnvio::FalhaLocal;
        r.motivo = falhaLocalEmPalavras(textoDaFalha(e));
        return r;
    }
    NotaFiscal& nota = notas[0];
    r.chave = q(nota.NumID());

    QString erro;
    // Whether a failed send may have reached the authority.
    bool podeTerChegado = true;
    try {
        chamarSefaz(*nfe_, [&] { nfe_->Enviar("1", false, true, false); });
    } catch (const FalhaDeConexaoSefaz& e) {
        erro = textoDaFalha(e);
        podeTerChegado = e.podeTerChegado();
    } catch (const std::exception& e) {
        erro = textoDaFalha(e);
    }
    TWebServices& ws = nfe_->WebServices();
    const bool porRecibo = !ws.Retorno().Recibo().empty();
    memoResp = q(porRecibo ? ws.Retorno().RetWS() : ws.Enviar().RetWS());
    memoRespWS = q(porRecibo ? ws.Retorno().RetornoWS() : ws.Enviar().RetornoWS());
    memoDados << QString() << QStringLiteral("Envio NFe")
              << QStringLiteral("tpAmb: ") + q(TipoAmbienteToCodigo(ws.Enviar().TpAmb()))
              << QStringLiteral("verAplic: ") + q(ws.Enviar().verAplic())
              << QStringLiteral("cStat: ") + QString::number(ws.Enviar().cStat())
              << QStringLiteral("cUF: ") + QString::number(ws.Enviar().cUF())
              << QStringLiteral("xMotivo: ") + q(ws.Enviar().xMotivo())
              << QStringLiteral("cMsg: ") + QString::number(ws.Retorno().cMsg())
              << QStringLiteral("xMsg: ") + q(ws.Retorno().xMsg())
              << QStringLiteral("Recibo: ") + q(ws.Enviar().Recibo())
              << QStringLiteral("Protocolo: ") + q(ws.Enviar().Protocolo());

    if (!ws.Enviar().Transmitido()) {
        // It never left the station (the note or its message refused here):
        // nothing was sent, so nothing can have been authorised.
        r.desfecho = DesfechoEnvio::FalhaLocal;
        r.motivo = falhaLocalEmPalavras(erro);
        return r;
    }
    const bool respondeu =
        !ws.Enviar().RetornoWS().empty() && (!porRecibo || !ws.Retorno().RetornoWS().empty());
    int cStat = nota.NFe().procNFe.cStat;
    QString motivo = q(nota.NFe().procNFe.xMotivo);
    if (cStat == 0) {
        cStat = porRecibo ? ws.Retorno().cStat() : ws.Enviar().cStat();
        motivo = q(porRecibo ? ws.Retorno().xMotivo() : ws.Enviar().xMotivo());
    }
    if (!respondeu) {
        // Maybe it got through and the answer was lost: ask for the note.
        ResultadoEnvio c = consultar(nota, arquivo);
        if (c.desfecho == DesfechoEnvio::SemResposta) {
            c.talvezNaSefaz = podeTerChegado && c.cStat != 217;
            c.motivo = erro.isEmpty() ? c.motivo : erro;
        }
        return c;
    }
    if (autorizada(cStat) || denegada(cStat)) return desfechoDaNota(nota, arquivo);
    if (cStat == 204 || cStat == 105 || cStat == 108 || cStat == 109) {
        // A duplicate holds the protocol of an earlier send; a batch still
        // in processing or a paused service may yet have it.
        ResultadoEnvio c = consultar(nota, arquivo);
        // A batch still in processing may yet be authorised.
        if (c.desfecho == DesfechoEnvio::SemResposta && cStat == 105) c.talvezNaSefaz = c.cStat != 217;
        if (c.desfecho == DesfechoEnvio::SemResposta && cStat == 204) {
            c.desfecho = DesfechoEnvio::Rejeitada;
            c.cStat = cStat;
            c.motivo = motivo;
        }
        return c;
    }
    if (cStat == 539) {
        // The number is held by another key: an earlier note of this number
        // (sent before a contingency) that got through.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("chNFe:(\\d{44})")).match(motivo);
        const QString outro =
            m.hasMatch() ? QFileInfo(arquivo).dir().filePath(m.captured(1) + QStringLiteral("-nfe.xml"))
                         : QString();
        // Only the sale's own note (an earlier copy of this note, by its
        // key) is taken for it: another sale's note keeps its number, and
        // this one is refused for it.
        if (!outro.isEmpty() && mesmaNota(r.chave, m.captured(1)) && QFile::exists(outro) &&
            chaveDoXml(lerTexto(outro)) == m.captured(1)) {
            carregarNota(outro);
            ResultadoEnvio c = consultar(nfe_->NotasFiscais()[0], outro);
            c.outraChave = true;
            if (c.desfecho == DesfechoEnvio::Autorizada) return c;
        }
        if (m.hasMatch()) r.chaveDoNumero = m.captured(1);
    }
    r.cStat = cStat;
    r.motivo = motivo.isEmpty() ? erro : motivo;
    return r;
}

void NFCeConsole::gerarTXT(const QString& arquivo, const QString& destino) {
    auto& notas = nfe_->NotasFiscais();
    if (!arquivo.isEmpty() && !notas.LoadFromFile(utf8Of(arquivo), false))
        throw EZvNFeException("Não foi possível ler a nota " + utf8Of(arquivo));
    if (!notas.GravarTXT(utf8Of(destino))) throw EZvNFeException("Nenhuma NF-e carregada para gerar o TXT.");
}

QString NFCeConsole::statusServico() {
    chamarSefaz(*nfe_, [&] { nfe_->WebServices().StatusServico().Executar(); });
    const TNFeStatusServico& s = nfe_->WebServices().StatusServico();
    memoResp = q(s.RetWS());
    memoRespWS = q(s.RetornoWS());
    auto dataHora = [](TDateTime d) {
        return d == 0 ? QString() : q(FormatDateTime("dd/mm/yyyy hh:nn:ss", d));
    };
    memoDados << QString() << QStringLiteral("Status Serviço")
              << QStringLiteral("tpAmb: ") + q(TipoAmbienteToCodigo(s.tpAmb()))
              << QStringLiteral("verAplic: ") + q(s.verAplic())
              << QStringLiteral("cStat: ") + QString::number(s.cStat())
              << QStringLiteral("xMotivo: ") + q(s.xMotivo())
              << QStringLiteral("cUF: ") + QString::number(s.cUF())
              << QStringLiteral("dhRecbto: ") + dataHora(s.dhRecbto())
              << QStringLiteral("tMed: ") + QString::number(s.TMed())
              << QStringLiteral("dhRetorno: ") + dataHora(s.dhRetorno())
              << QStringLiteral("xObs: ") + q(s.xObs());
    return QString::number(s.cStat()) + QStringLiteral(" - ") + q(s.xMotivo());
}

const TNFeConsulta& NFCeConsole::consultarNota(const QString& arquivo) {
    carregarNota(arquivo);
    {
        const NotaMantemAutorizacao autorizacao(*nfe_);
        chamarSefaz(*nfe_, [&] { nfe_->Consultar(); });
    }
    const TNFeConsulta& c = nfe_->WebServices().Consulta();
    memoResp = q(c.RetWS());
    memoRespWS = q(c.RetornoWS());
    return c;
}

ResultadoEnvio NFCeConsole::consultarArquivo(const QString& arquivo) {
    const TNFeConsulta& c = consultarNota(arquivo);
    NotaFiscal& nota = nfe_->NotasFiscais()[0];
    ResultadoEnvio r;
    r.arquivo = arquivo;
    r.chave = q(nota.NumID());
    r.cStat = c.cStat();
    r.motivo = q(c.XMotivo());
    r.protocolo = q(c.Protocolo());
    r.desfecho = autorizada(nota.NFe().procNFe.cStat) ? DesfechoEnvio::Autorizada
                 : denegada(nota.NFe().procNFe.cStat) ? DesfechoEnvio::Denegada
                 : c.cStat() == 217                   ? DesfechoEnvio::SemResposta
                                                      : DesfechoEnvio::Rejeitada;
    // The note with what the authority holds, in the file it came from.
    if (!nota.NFe().procNFe.nProt.empty()) nota.GravarXML(utf8Of(arquivo));
    r.xml = lerTexto(arquivo);
    memoDados << QString() << QStringLiteral("Consulta")
              << QStringLiteral("cStat: ") + QString::number(r.cStat)
              << QStringLiteral("xMotivo: ") + r.motivo << QStringLiteral("Protocolo: ") + r.protocolo;
    return r;
}

ResultadoEnvio NFCeConsole::consultarChave(const QString& chave) {
    {
        const NotaMantemAutorizacao autorizacao(*nfe_);
        chamarSefaz(*nfe_, [&] { nfe_->Consultar(utf8Of(chave)); });
    }
    const TNFeConsulta& c = nfe_->WebServices().Consulta();
    memoResp = q(c.RetWS());
    memoRespWS = q(c.RetornoWS());
    ResultadoEnvio r;
    r.chave = chave;
    r.cStat = c.cStat();
    r.motivo = q(c.XMotivo());
    r.protocolo = q(c.Protocolo());
    r.desfecho = autorizada(r.cStat) || TZvNFe::CstatCancelada(r.cStat) ? DesfechoEnvio::Autorizada
                 : denegada(r.cStat)                                    ? DesfechoEnvio::Denegada
                 : r.cStat == 217                                       ? DesfechoEnvio::SemResposta
                                                                        : DesfechoEnvio::Rejeitada;
    memoDados << QString() << QStringLiteral("Consulta pela chave") << QStringLiteral("Chave: ") + chave
              << QStringLiteral("cStat: ") + QString::number(r.cStat) << QStringLiteral("xMotivo: ") + r.motivo
              << QStringLiteral("Protocolo: ") + r.protocolo;
    return r;
}

ResultadoEvento NFCeConsole::cancelarArquivo(const QString& arquivo, const QString& justificativa) {
    const std::int64_t lote =
        zv::currentDateTime().toString(QStringLiteral("yyMMddHHmm")).toLongLong();
    try {
        carregarNota(arquivo);
    } catch (const std::exception&) {
        throw EZvNFeException("Não foi possível carregar o XML da Nota Fiscal Eletrônica correspondente!");
    }
    TEventoNFe& eventos = nfe_->EventoNFe();
    eventos.Evento.Clear();
    TInfEvento& e = eventos.Evento.New().InfEvento;
    e.tpEvento = teCancelamento;
    // The event's moment on the clock of the note's state.
    e.dhEvento = CurrentTimeInUF(nfe_->Configuracoes().WebServices().TimeZoneConf,
                                 IbgeCodeToUF(nfe_->NotasFiscais()[0].NFe().Ide.cUF));
    e.detEvento.xJust = utf8Of(justificativa.simplified());
    chamarSefaz(*nfe_, [&] { nfe_->EnviarEvento(lote); });
    const TNFeEnvEvento& envio = nfe_->WebServices().EnvEvento();
    memoResp = q(envio.RetWS());
    memoRespWS = q(envio.RetornoWS());
    ResultadoEvento r;
    const TRetEventoNFe& ret = envio.EventoRetorno();
    if (ret.retEvento.Count() == 0) {
        r.cStat = envio.cStat();
        r.motivo = q(envio.xMotivo());
        return r;
    }
    const TRetInfEvento& info = ret.retEvento.Items(0).RetInfEvento;
    r.cStat = info.cStat;
    r.motivo = q(info.xMotivo);
    r.protocolo = q(info.nProt);
    memoResp += QStringLiteral("\nData e Hora: ") +
                q(FormatDateTime("dd/mm/yyyy hh:nn:ss",
                                 FiscalLocalTime(info.dhRegEvento, nfe_->NotasFiscais()[0].NFe().Ide.cUF))) +
                QStringLiteral("\nNúmero do protocolo: ") + r.protocolo +
                QStringLiteral("\nCódigo do Status: ") + QString::number(r.cStat);
    if (!r.registrado()) return r;
    // The processed event beside the note.
    const std::string xml = eventos.Evento.Count() > 0 ? eventos.Evento.Items(0).RetInfEvento.XML : info.XML;
    r.xml = q(xml).trimmed();
    gravarEvento(arquivo, r);
    return r;
}

void NFCeConsole::gravarEvento(const QString& arquivo, ResultadoEvento& r) {
    // The cancellation is registered whatever becomes of its file: a file
    // that cannot be written is said, not taken for a failed cancellation.
    r.arquivo = QFileInfo(arquivo).dir().filePath(q(nfe_->NotasFiscais()[0].NumID()) +
                                                  QStringLiteral("-can-procEventoNFe.xml"));
    // Whole or not at all: a power cut never leaves half an event.
    try {
        writeWholeFile(utf8Of(r.arquivo), r.xml.toUtf8().toStdString());
    } catch (const std::runtime_error& e) {
        r.erroArquivo = QStringLiteral("Não foi possível gravar o evento em %1: %2")
                            .arg(r.arquivo, QString::fromLocal8Bit(e.what()));
        r.arquivo.clear();
    }
}

ResultadoEvento NFCeConsole::consultarCancelamento(const QString& arquivo) {
    const TNFeConsulta& c = consultarNota(arquivo);
    ResultadoEvento r;
    r.consultado = true;
    r.cStat = c.cStat();
    r.motivo = q(c.XMotivo());
    // The cancellation event the authority holds for the note, if any.
    const std::string texto = c.RetWS();
    for (std::size_t desde = 0;;) {
        const std::size_t a = texto.find("<procEventoNFe", desde);
        if (a == std::string::npos) break;
        const std::size_t b = texto.find("</procEventoNFe>", a);
        if (b == std::string::npos) break;
        const std::string proc = texto.substr(a, b + 16 - a);
        desde = b;
        if (proc.find("<tpEvento>110111</tpEvento>") == std::string::npos) continue;
        const std::string ret = str::Between(proc, "<retEvento", "</retEvento>");
        const int cStat = str::StrToIntDef(str::Between(ret, "<cStat>", "</cStat>"), 0);
        if (cStat != 135 && cStat != 155) continue;
        r.cStat = cStat;
        r.motivo = q(str::Between(ret, "<xMotivo>", "</xMotivo>"));
        r.protocolo = q(str::Between(ret, "<nProt>", "</nProt>"));
        r.xml = q(DecodificarReferenciasDeCaracteres(proc)).trimmed();
        if (!r.xml.contains(QLatin1String("xmlns=")))
            r.xml.replace(QStringLiteral("<procEventoNFe "),
                          QStringLiteral("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "));
        gravarEvento(arquivo, r);
        break;
    }
    if (!r.registrado() && TZvNFe::CstatCancelada(r.cStat) && r.cStat != 135 && r.cStat != 155) {
        // Cancelled (101, 151) without the event in the answer.
        r.protocolo = q(c.Protocolo());
        r.cStat = 135;
    }
    memoDados << QString() << QStringLiteral("Consulta do cancelamento")
              << QStringLiteral("cStat: ") + QString::number(c.cStat()) << QStringLiteral("xMotivo: ") + r.motivo
              << QStringLiteral("Protocolo: ") + r.protocolo;
    return r;
}

ResultadoEvento NFCeConsole::cancelarNota(const QString& arquivo, const QString& justificativa) {
    ResultadoEvento r;
    try {
        r = cancelarArquivo(arquivo, justificativa);
    } catch (const EZvNFeException& e) {
        if (QString::fromStdString(e.Message()).startsWith(QLatin1String("Não foi possível carregar"))) throw;
        // The answer was lost: the authority may hold the cancellation.
        return consultarCancelamento(arquivo);
    } catch (const std::exception&) {
        return consultarCancelamento(arquivo);
    }
    if (r.cStat == 573) return consultarCancelamento(arquivo);
    return r;
}

ResultadoInutilizacao NFCeConsole::inutilizar(int serie, int inicio, int fim, const QString& justificativa) {
    copiarEmitenteDaEmpresa();
    const QString cnpj = settings_.emitente.cnpj;
    if (cnpj.trimmed().isEmpty())
        throw EZvNFeException(
            "CNPJ do emitente não informado: preencha o cadastro da empresa (CNPJ, inscrição estadual, "
            "endereço) ou o Emitente da Config. NFCE.");
    const int ano = zv::currentDate().year() % 100;
    chamarSefaz(*nfe_, [&] {
        nfe_->Inutilizar(utf8Of(cnpj), utf8Of(justificativa.simplified()), ano, 65, serie, inicio, fim);
    });
    const TNFeInutilizacao& ws = nfe_->Inutilizacao();
    memoResp = q(ws.RetWS());
    memoRespWS = q(ws.RetornoWS());
    const TInutNFe& inut = nfe_->InutNFe();
    ResultadoInutilizacao r;
    r.cStat = inut.RetInutNFe.cStat;
    r.motivo = q(inut.RetInutNFe.xMotivo);
    r.protocolo = q(inut.RetInutNFe.nProt);
    memoDados << QString() << QStringLiteral("Inutilização")
              << QStringLiteral("cStat: ") + QString::number(r.cStat)
              << QStringLiteral("xMotivo: ") + r.motivo << QStringLiteral("nProt: ") + r.protocolo;
    if (!r.inutilizada()) return r;
    QString pasta = settings_.arquivos.pathInu.trimmed();
    if (pasta.isEmpty()) pasta = stationPath(QStringLiteral("Inutilizacao"));
    QDir().mkpath(pasta);
    r.arquivo =
        QDir(pasta).filePath(q(str::OnlyNumber(inut.RetInutNFe.ID)) + QStringLiteral("-procInutNFe.xml"));
    try {
        writeWholeFile(utf8Of(r.arquivo), inut.XMLProcInutNFe);
    } catch (const std::runtime_error&) {
        throw EZvNFeException("Não foi possível gravar a inutilização em " + utf8Of(r.arquivo));
    }
    return r;
}

bool NFCeConsole::paraPdf() {
    const QString impressora = impressoraDanfceNFCe(station::flag(QStringLiteral("CHPerguntaNF.tvk")));
    pdfSemImpressora_ = impressora.isEmpty() && reportPrinter().printerNames().isEmpty();
    return impressora.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0 || pdfSemImpressora_;
}

void NFCeConsole::prepararPortaDireta() {
    const QString porta = settings_.webService.portaImpresso.trimmed();
    pos_->Porta = utf8Of(porta);
    pos_->Saida = [porta](const std::string& bytes) {
        writeRawBytes(porta, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    };
}

void NFCeConsole::imprimirEvento(const QString& arquivo) {
    ultimoPdf_.clear();
    // The note; its event is the processed cancellation kept beside it (the
    // one the cancellation or the consult wrote), else the one the
    // cancellation left in the component.
    carregarNota(arquivo);
    const QString evento = QFileInfo(arquivo).dir().filePath(q(nfe_->NotasFiscais()[0].NumID()) +
                                                             QStringLiteral("-can-procEventoNFe.xml"));
    if (const QString texto = lerTexto(evento); !texto.isEmpty()) {
        TRetEventoNFe lido;
        lido.Leitor.Arquivo = utf8Of(texto);
        if (lido.LerXml() && lido.retEvento.Count() > 0) {
            TEventoNFe& eventos = nfe_->EventoNFe();
            eventos.Evento.Clear();
            TInfEventoCollectionItem& e = eventos.Evento.New();
            e.InfEvento = lido.InfEvento;
            e.RetInfEvento = lido.retEvento.Items(0).RetInfEvento;
        }
    }
    TNFe& doc = nfe_->NotasFiscais()[0].NFe();
    const QString formato = settings_.webService.formatoImpresso;
    if (formato == QLatin1String("A4") || formato == QLatin1String("Cupom")) {
        // "A4": the event report; "Cupom": the DANFCe's own cancelled receipt
        // on the receipt printer.
        TZvDFeDANFeReport& r = formato == QLatin1String("A4")
                                   ? static_cast<TZvDFeDANFeReport&>(*danfeA4_)
                                   : static_cast<TZvDFeDANFeReport&>(*danfceRelatorio_);
        nfe_->SetDANFE(&r);
        r.Logo = utf8Of(settings_.danfe.logoMarca.trimmed());
        // The receipt of a cancelled note says so.
        struct Cancelada {
            TZvDFeDANFeReport& r;
            ~Cancelada() { r.Cancelada = false; }
        } cancelada{r};
        r.Cancelada = true;
        if (paraPdf()) {
            QDir().mkpath(stationPath(QStringLiteral("DANFCe")));
            r.SetPathPDF(utf8Of(stationPath(QStringLiteral("DANFCe")) + QLatin1Char('/')));
            r.ImprimirEVENTOPDF(&doc);
            ultimoPdf_ = q(r.ArquivoPDF);
        } else {
            r.Impressora = utf8Of(impressoraDanfceNFCe(false));
            r.ImprimirEVENTO(&doc);
        }
        return;
    }
    nfe_->SetDANFE(danfceEscPos_.get());
    prepararPortaDireta();
    danfceEscPos_->ImprimirEVENTO(&doc);
}

void NFCeConsole::imprimirInutilizacao() {
    ultimoPdf_.clear();
    nfe_->NotasFiscais().Clear();
    const QString formato = settings_.webService.formatoImpresso;
    if (formato == QLatin1String("A4") || formato == QLatin1String("Cupom")) {
        // The voiding report is an A4 page: it goes to the A4 printer, and
        // never to a receipt roll ("Cupom" keeps it as a PDF).
        nfe_->SetDANFE(danfeA4_.get());
        if (formato == QLatin1String("Cupom") || paraPdf()) {
            QDir().mkpath(stationPath(QStringLiteral("DANFCe")));
            danfeA4_->SetPathPDF(utf8Of(stationPath(QStringLiteral("DANFCe")) + QLatin1Char('/')));
            danfeA4_->ImprimirINUTILIZACAOPDF();
            ultimoPdf_ = q(danfeA4_->ArquivoPDF);
        } else {
            danfeA4_->Impressora = utf8Of(impressoraDanfceNFCe(false));
            danfeA4_->ImprimirINUTILIZACAO();
        }
        return;
    }
    nfe_->SetDANFE(danfceEscPos_.get());
    prepararPortaDireta();
    danfceEscPos_->ImprimirINUTILIZACAO();
}

void NFCeConsole::enviarEmail(const QString& arquivo, const QString& para) {
    const NFCeSettings::Email& m = settings_.email;
    if (m.host.trimmed().isEmpty())
        throw EZvNFeException("Servidor SMTP não configurado (Config. NFCE, Email).");
    carregarNota(arquivo);
    TZvMailSmtp& mail = *mail_;
    mail.Host = utf8Of(m.host.trimmed());
    mail.Port = m.port.trimmed().toInt();
    mail.Username = utf8Of(m.user.trimmed());
    mail.Password = utf8Of(m.pass);
    mail.From = mail.Username;
    mail.FromName = "Zovar PDV";
    // TLS from the first byte on port 465. On any other, STARTTLS required
    // with "SMTP exige conexão segura" and always with a user or password
    // (which never go in clear); without either, plain SMTP (a shop's relay).
    mail.SSL = mail.Port == 465;
    mail.TLS = m.ssl || !mail.Username.empty() || !mail.Password.empty();
    mail.CaPem.clear();
    if (!m.arquivoCA.trimmed().isEmpty()) {
        QFile ca(m.arquivoCA.trimmed());
        if (!ca.open(QIODevice::ReadOnly))
            throw EZvNFeException("Não foi possível ler o arquivo de autoridades " + utf8Of(m.arquivoCA));
        mail.CaPem = ca.readAll().toStdString();
    }
    nfe_->SetMAIL(&mail);
    // The DANFCe as PDF, by the receipt's report form.
    const QString pasta = stationPath(QStringLiteral("DANFCe"));
    QDir().mkpath(pasta);
    danfceRelatorio_->SetPathPDF(utf8Of(pasta) + "/");
    nfe_->SetDANFE(danfceRelatorio_.get());
    std::vector<std::string> linhas;
    for (const QString& l : m.mensagem) linhas.push_back(utf8Of(l));
    const std::string assunto = m.assunto.trimmed().isEmpty() ? "NFC-e" : utf8Of(m.assunto);
    nfe_->NotasFiscais()[0].EnviarEmail(utf8Of(para.trimmed()), assunto, linhas, true);
}

void NFCeConsole::imprimirArquivo(const QString& arquivo) {
    ultimoPdf_.clear();
    pdfSemImpressora_ = false;
    carregarNota(arquivo);
    imprimirNotaCarregada();
}

void NFCeConsole::imprimirNotaProcessada(const QString& arquivo) {
    const NotaProcessada processada = std::exchange(notaProcessada_, {});
    const QFileInfo agora(arquivo);
    if (processada.arquivo.isEmpty() || processada.arquivo != arquivo || agora.size() != processada.bytes.size() ||
        agora.lastModified() != processada.gravadaEm) {
        imprimirArquivo(arquivo);
        return;
    }
    ultimoPdf_.clear();
    pdfSemImpressora_ = false;
    formaDeEmissaoDaNota(processada.bytes);
    notaEmMemoria_ = {};
    auto& notas = nfe_->NotasFiscais();
    notas.Clear();
    // Read as LoadFromFile reads the file; the print takes the document
    // read, so the XML is not written again from it to be compared (the
    // send wrote and checked this very text).
    if (!notas.LoadFromFileText(utf8Of(arquivo), processada.bytes.toStdString(), false))
        throw EZvNFeException("Não foi possível ler a nota " + utf8Of(arquivo));
    imprimirNotaCarregada();
}

void NFCeConsole::imprimirNotaCarregada() {
    TNFe& doc = nfe_->NotasFiscais()[0].NFe();
    const std::string logo = utf8Of(settings_.danfe.logoMarca.trimmed());
    const QString formato = settings_.webService.formatoImpresso;
    // A note issued in offline contingency (not yet authorised) is printed
    // twice: the consumer's copy, then the one the shop keeps until the note
    // is sent. Any other note once, as the consumer's.
    const bool contingencia = doc.Ide.tpEmis == teOffLine && doc.procNFe.nProt.empty();
    const std::vector<bool> vias = contingencia ? std::vector<bool>{true, false} : std::vector<bool>{false};
    if (formato == QLatin1String("A4") || formato == QLatin1String("Cupom")) {
        TZvDFeDANFeReport& r = formato == QLatin1String("A4")
                                   ? static_cast<TZvDFeDANFeReport&>(*danfeA4_)
                                   : static_cast<TZvDFeDANFeReport&>(*danfceRelatorio_);
        r.Logo = logo;
        bool ok = false;
        const int largura = settings_.geral.larguraCupom.trimmed().toInt(&ok);
        if (ok) danfceRelatorio_->LarguraBobina = largura;
        const QString impressora = impressoraDanfceNFCe(station::flag(QStringLiteral("CHPerguntaNF.tvk")));
        if (paraPdf()) {
            QDir().mkpath(stationPath(QStringLiteral("DANFCe")));
            r.SetPathPDF(utf8Of(stationPath(QStringLiteral("DANFCe")) + QLatin1Char('/')));
            r.ImprimirDANFEPDF(&doc);
            ultimoPdf_ = q(r.ArquivoPDF);
        } else {
            r.Impressora = utf8Of(impressora);
            for (const bool consumidor : vias) {
                danfceRelatorio_->ViaConsumidor = consumidor;
                r.ImprimirDANFE(&doc);
            }
            danfceRelatorio_->ViaConsumidor = false;
        }
        return;
    }
    // "Direta": the receipt-printer markup to the port of "Local:".
    danfceEscPos_->Logo = logo;
    prepararPortaDireta();
    for (const bool consumidor : vias) {
        danfceEscPos_->ViaConsumidor = consumidor;
        danfceEscPos_->ImprimirDANFE(&doc);
    }
    danfceEscPos_->ViaConsumidor = false;
}

}  // namespace zv
