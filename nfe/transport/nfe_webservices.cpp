#include "nfe/transport/nfe_webservices.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "nfe/model/access_key.h"
#include "nfe/model/dfe_exception.h"
#include "nfe/model/dfe_types.h"
#include "nfe/transport/leitura_resposta.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/sefaz_pedidos.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/base64.h"
#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Host of the SVRS authority, whose status answers may carry the time of a
// clock still on daylight-saving time.
constexpr const char* kHostSVRS = "svrs.rs.gov.br";
constexpr std::size_t kTamanhoMaximoDados = 512000;

std::string versaoTexto(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string dataHora(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }
std::string dataHoraOpcional(TDateTime dt) { return dt == 0 ? std::string() : dataHora(dt); }

std::string formatar(const char* formato, std::initializer_list<std::string> valores) {
    std::string r;
    auto it = valores.begin();
    for (const char* p = formato; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (it != valores.end()) r += *it++;
            ++p;
        } else {
            r += *p;
        }
    }
    return r;
}

std::string ambienteCodigo(TpcnTipoAmbiente a) { return TipoAmbienteToCodigo(a); }

// Every occurrence of de replaced by para, without regard to case.
std::string trocarSemCaixa(const std::string& texto, const std::string& de, const std::string& para) {
    const std::string baixo = str::LowerCase(texto);
    const std::string alvo = str::LowerCase(de);
    std::string r;
    std::size_t p = 0;
    for (std::size_t q = baixo.find(alvo); q != std::string::npos; q = baixo.find(alvo, p)) {
        r.append(texto, p, q - p);
        r += para;
        p = q + alvo.size();
    }
    r.append(texto, p, std::string::npos);
    return r;
}

std::string gzipBase64(const std::string& dados) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZvDFeException("Falha ao compactar os dados");
    std::string saida(deflateBound(&z, dados.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw EZvDFeException("Falha ao compactar os dados");
    return base64Encode(reinterpret_cast<const unsigned char*>(saida.data()), saida.size());
}

NotaFiscal* notaDaChave(TNotasFiscais& notas, const std::string& chave) {
    const std::string digitos = str::OnlyNumber(chave);
    for (int i = 0; i < notas.Count(); ++i)
        if (notas[i].NumID() == digitos) return &notas[i];
    return nullptr;
}

}  // namespace

bool HorarioDeVeraoNaUF(int cUF, TDateTime momento) {
    // The southern, south-eastern and central-western states kept summer
    // time until 2019: from the first Sunday of November (third Sunday of
    // October before 2018) to the third Sunday of February.
    static const int kEstados[] = {31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
    bool estado = false;
    for (int e : kEstados) estado = estado || e == cUF;
    if (!estado || momento <= 0) return false;
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(momento, ano, mes, dia);
    if (ano > 2019 || (ano == 2019 && mes > 2)) return false;
    auto domingo = [](int a, int m, int n) {  // n-th Sunday of the month
        TDateTime d = EncodeDate(a, m, 1);
        while (DayOfWeek(d) != 1) d += 1;
        return d + 7 * (n - 1);
    };
    const TDateTime dia0 = EncodeDate(ano, mes, dia);
    if (mes <= 2) return dia0 < domingo(ano, 2, 3);
    if (mes >= 10) return dia0 >= (ano >= 2018 ? domingo(ano, 11, 1) : domingo(ano, 10, 3));
    return false;
}

// ---- TNFeWebService --------------------------------------------------------------------

TNFeWebService::TNFeWebService(TZvNFe& AOwner)
    : TDFeWebService(AOwner), FPConfiguracoesNFe(&AOwner.Configuracoes()), FZvNFe(&AOwner) {
    FPLayout = LayNfeStatusServico;
}

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = stIdle;
    ZvNFe().SSL().UseCertificateHTTP = true;
}

void TNFeWebService::Constantes(TStatusZvNFe status, TLayOut layout, const char* arqEnv,
                                const char* arqResp) {
    FPStatus = status;
    FPLayout = layout;
    FPArqEnv = arqEnv;
    FPArqResp = arqResp;
}

void TNFeWebService::IniciarServico() {
    TDFeWebService::IniciarServico();
    FOldSSLType = ZvNFe().SSL().SSLType;
    FOldHeaderElement = FPHeaderElement;
    if (ConfNFe().Geral().VersaoDF == ve400) FPHeaderElement.clear();
    ZvNFe().SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    ZvNFe().LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = versaoTexto(versao);
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
    if (FPVersaoServico.empty()) FPVersaoServico = ZvNFe().LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

void TNFeWebService::FinalizarChamada() {
    ZvNFe().SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
    ZvNFe().SetStatus(stIdle);
}

TpcnModeloDF TNFeWebService::ModeloDaChave(const std::string& AChave) {
    const std::string chave = str::Trim(AChave);
    if (!chave.empty()) {
        bool ok = false;
        const TpcnModeloDF m = CodigoToModeloDF(ok, str::Copy(chave, 21, 2));
        if (ok) return m;
    }
    return ConfNFe().Geral().ModeloDF;
}

std::string TNFeWebService::Autoridade(int cUF) {
    switch (ConfNFe().Geral().FormaEmissao) {
        case teSVCAN:
            return "SVC-AN";
        case teSVCRS:
            return "SVC-RS";
        default:
            return CodigoUFToSiglaUF(cUF);
    }
}

void TNFeWebService::LerServico(TpcnModeloDF modelo, const std::string& autoridade, TpcnTipoAmbiente ambiente,
                                TLayOut layout, double VersaoBase) {
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = VersaoBase;
    ZvNFe().LerServicoDeParams(ModeloDFToPrefixo(modelo), autoridade, ambiente, LayOutToServico(layout),
                               versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = versaoTexto(versao);
}

void TNFeWebService::IniciarServicoDoLote(TNotasFiscais& notas, TpcnVersaoDF& VersaoDF) {
    bool ok = false;
    VersaoDF =
        notas.Count() == 0 ? ConfNFe().Geral().VersaoDF : NumeroToVersaoDF(ok, notas[0].NFe().infNFe.Versao);
    TNFeWebService::IniciarServico();
    // The batch's own version decides whether the envelope has a header.
    FPHeaderElement = VersaoDF < ve400 ? FOldHeaderElement : std::string();
}

void TNFeWebService::DefinirURLDoLote(TNotasFiscais& notas, TpcnVersaoDF VersaoDF, TLayOut autorizacao,
                                      TLayOut antigo, int& cUF, TpcnTipoAmbiente& tpAmb) {
    TpcnModeloDF modelo = ConfNFe().Geral().ModeloDF;
    cUF = ConfNFe().WebServices().UFCodigo();
    if (notas.Count() > 0) {
        const TNFe& nfe = notas[0].NFe();
        bool ok = false;
        modelo = CodigoToModeloDF(ok, std::to_string(nfe.Ide.modelo));
        cUF = nfe.Ide.cUF;
        if (nfe.Ide.tpAmb != ConfNFe().WebServices().Ambiente)
            throw EZvNFeException(
                "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                "(Configuracoes.WebServices.Ambiente)");
    }
    tpAmb = ConfNFe().WebServices().Ambiente;
    FPVersaoServico.clear();
    FPURL.clear();
    FPLayout = ZvNFe().EhAutorizacao(VersaoDF, modelo, cUF) ? autorizacao : antigo;
    LerServico(modelo, Autoridade(cUF), tpAmb, FPLayout, VersaoDFToNumero(VersaoDF));
}

void TNFeWebService::AnexarProtocolo(NotaFiscal& nota, const TProcNFe& prot, const std::string& XMLprot,
                                     bool Processar, const std::string* XMLNota) {
    if (!XMLNota && ConfNFe().Geral().ValidarDigest && !prot.digVal.empty() &&
        prot.digVal != nota.NFe().signature.DigestValue)
        throw EZvNFeException("DigestValue do documento " + nota.NumID() + " não confere.");

    TProcNFe& p = nota.NFe().procNFe;
    p.tpAmb = prot.tpAmb;
    p.verAplic = prot.verAplic;
    p.chNFe = prot.chNFe;
    p.Id = prot.Id;
    p.dhRecbto = prot.dhRecbto;
    p.nProt = prot.nProt;
    p.digVal = prot.digVal;
    p.cStat = prot.cStat;
    p.xMotivo = prot.xMotivo;
    p.cMsg = prot.cMsg;
    p.xMsg = prot.xMsg;
    if (!Processar) return;

    TProcNFe proc;
    proc.XML_NFe = RemoverDeclaracaoXML(XMLNota ? *XMLNota : nota.XMLAssinado());
    proc.XML_prot = XMLprot;
    proc.Versao = FPVersaoServico;
    CopiarOpcoesGerador(proc.Gerador.Opcoes);
    // Nothing written (no signed note, no protocol): the note keeps its XML
    // rather than becoming an empty document.
    if (!proc.GerarXML() && proc.Gerador.ArquivoFormatoXML.empty()) {
        std::string motivo;
        for (const std::string& a : proc.Gerador.ListaDeAlertas) motivo += (motivo.empty() ? "" : "; ") + a;
        throw EZvNFeException("Falha ao montar o XML processado do documento " + nota.NumID() +
                              (motivo.empty() ? std::string(".") : ": " + motivo));
    }
    nota.SetXMLOriginal(proc.Gerador.ArquivoFormatoXML);

    TArquivosConfNFe& arquivos = ConfNFe().Arquivos();
    if (arquivos.Salvar && (!arquivos.SalvarApenasNFeProcessadas || nota.Processada()))
        SalvarNotaProcessada(nota);
}

void TNFeWebService::SalvarNotaProcessada(NotaFiscal& nota) {
    std::string escrito;
    std::error_code ec;
    if (!nota.NomeArq().empty() && std::filesystem::exists(nota.NomeArq(), ec)) {
        ZvNFe().Gravar(nota.NomeArq(), nota.XMLOriginal());
        escrito = nota.NomeArq();
    }
    if (nota.CalcularNomeArquivoCompleto() != escrito) nota.GravarXML();
}

// ---- TNFeRecepcao ------------------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {
    TNFeRecepcao::Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

std::string TNFeRecepcao::Lote() const { return str::Trim(FLote); }
std::string TNFeRecepcao::Recibo() const { return str::Trim(FRecibo); }

void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeRecepcao, LayNfeRecepcao, "env-lot", "rec");
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FRecibo.clear();
    FProtocolo.clear();
    FTMed = 0;
    FcStat = 0;
    FdhRecbto = 0;
    FTpAmb = ConfNFe().WebServices().Ambiente;
    FcUF = ConfNFe().WebServices().UFCodigo();
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
    FNFeRetorno = std::make_unique<TretEnvNFe>();
}

void TNFeRecepcao::IniciarServico() {
    const int n = FNotasFiscais->Count();
    if (ConfNFe().Geral().ModeloDF == moNFCe) {
        FSincrono = true;
        if (n > 1)
            LevantarErro(
                "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                std::to_string(n));
    } else if (n > 50) {
        LevantarErro("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                     std::to_string(n));
    }
    IniciarServicoDoLote(*FNotasFiscais, FVersaoDF);
}

void TNFeRecepcao::DefinirURL() {
    DefinirURLDoLote(*FNotasFiscais, FVersaoDF, LayNfeAutorizacao, LayNfeRecepcao, FcUF, FTpAmb);
}

void TNFeRecepcao::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    if (FPLayout != LayNfeAutorizacao) {
        FPServico = R + "NfeRecepcao2";
        FPSoapAction = FPServico;
    } else if (FVersaoDF < ve400) {
        FPServico = R + "NfeAutorizacao";
        FPSoapAction = FPServico;
    } else {
        if (FPServico.empty()) FPServico = R + "NFeAutorizacao4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeAutorizacaoLote";
    }
    if (FZipado) {
        FPSoapAction += FVersaoDF < ve400 ? "LoteZip" : "ZIP";
        FPBodyElement = "nfeDadosMsgZip";
    } else {
        FPBodyElement = "nfeDadosMsg";
    }
}

void TNFeRecepcao::DefinirDadosMsg() {
    std::string indSinc;
    if (FPLayout == LayNfeAutorizacao || ConfNFe().Geral().ModeloDF == moNFCe || FVersaoDF >= ve310)
        indSinc = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";
    std::string notas;
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        const std::string& xml = (*FNotasFiscais)[i].XMLAssinado();
        const std::size_t a = xml.find("<NFe");
        const std::size_t b = a == std::string::npos ? a : xml.find("</NFe>", a);
        if (b == std::string::npos) continue;
        notas += "<NFe" + xml.substr(a + 4, b - a - 4) + "</NFe>";
    }
    FPDadosMsg = "<enviNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"" + FPVersaoServico +
                 "\"><idLote>" + Lote() + "</idLote>" + indSinc + notas + "</enviNFe>";
    if (FZipado) FPDadosMsg = gzipBase64(std::string(kDeclaracaoXMLUTF8) + FPDadosMsg);
    if (FPDadosMsg.size() > kTamanhoMaximoDados)
        LevantarErro("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                     std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    FRecibo.clear();
}

bool TNFeRecepcao::respostaAssincrona() const {
    bool ok = false;
    const TpcnModeloDF modelo =
        FNotasFiscais->Count() > 0
            ? CodigoToModeloDF(ok, std::to_string((*FNotasFiscais)[0].NFe().Ide.modelo))
            : ConfNFe().Geral().ModeloDF;
    return !FSincrono || (modelo == moNFe && FVersaoDF < ve310);
}

bool TNFeRecepcao::TratarResposta() {
    FPRetWS = ConteudoPrimeiroElemento(
        FPRetornoWS, {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                      "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
    ChecarRetornoVazio();
    std::string texto = DecodificarRetorno(FPRetWS);

    if (respostaAssincrona()) {
        TretEnvNFe& r = *FNFeRetorno;
        r.Leitor.Arquivo = texto;
        r.LerXml();
        Fversao = r.versao;
        FTpAmb = r.tpAmb;
        FverAplic = r.verAplic;
        FcStat = r.cStat;
        FxMotivo = r.xMotivo;
        FcUF = r.cUF;
        FdhRecbto = r.infRec.dhRecbto;
        FTMed = r.infRec.tMed;
        FPMsg = FxMotivo;
        FRecibo = r.infRec.nRec;
        return FcStat == 103;
    }

    if (texto.find("retEnviNFe") != std::string::npos)
        texto = trocarSemCaixa(texto, "retEnviNFe", "retConsSitNFe");
    else
        texto = trocarSemCaixa(texto, "retConsReciNFe", "retConsSitNFe");
    TRetConsSitNFe& r = *FNFeRetornoSincrono;
    r.Leitor.Arquivo = texto;
    r.LerXml();
    Fversao = r.versao;
    FTpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FRecibo = r.nRec;
    FcUF = r.cUF;
    FcStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
    FxMotivo = !r.protNFe.xMotivo.empty() ? r.protNFe.xMotivo : r.xMotivo;
    FPMsg = FxMotivo;
    // A synchronous request the authority only received (103 with a
    // receipt) is not refused: the send sequence fetches it by receipt.
    if (r.cStat == 103 && !Recibo().empty()) return true;
    const bool resultado = r.cStat == 104 && TZvNFe::CstatProcessado(r.protNFe.cStat);
    if (resultado) {
        FProtocolo = r.protNFe.nProt;
        if (NotaFiscal* nota = notaDaChave(*FNotasFiscais, r.protNFe.chNFe)) {
            TProcNFe prot = r.protNFe;
            prot.tpAmb = r.tpAmb;
            prot.verAplic = r.verAplic;
            AnexarProtocolo(*nota, prot, r.XMLprotNFe, true);
        }
    }
    return resultado;
}

std::string TNFeRecepcao::MontarMsgLog() {
    if (!respostaAssincrona()) {
        const TRetConsSitNFe& r = *FNFeRetornoSincrono;
        return formatar(
            "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus "
            "Descrição: %s \r\nUF: %s \r\ndhRecbto: %s \r\nchNFe: %s \r\n",
            {r.versao, ambienteCodigo(r.tpAmb), r.verAplic, std::to_string(r.protNFe.cStat),
             r.protNFe.xMotivo, CodigoUFToSiglaUF(r.cUF), dataHora(r.dhRecbto), r.chNfe});
    }
    const TretEnvNFe& r = *FNFeRetorno;
    return formatar(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus "
        "Descrição: %s \r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s \r\nTempo Médio: %s \r\n",
        {r.versao, ambienteCodigo(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo,
         CodigoUFToSiglaUF(r.cUF), r.infRec.nRec, dataHoraOpcional(r.infRec.dhRecbto),
         std::to_string(r.infRec.tMed)});
}

std::string TNFeRecepcao::CarimboArquivo() {
    if (respostaAssincrona()) return Lote();
    if (!Recibo().empty()) {
        FPArqResp = "pro-rec";
        return Recibo();
    }
    FPArqResp = "pro-lot";
    return Lote();
}

// ---- TNFeRetRecepcao -----------------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {
    TNFeRetRecepcao::Clear();
}

TNFeRetRecepcao::~TNFeRetRecepcao() = default;

std::string TNFeRetRecepcao::Recibo() const { return str::Trim(FRecibo); }

void TNFeRetRecepcao::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeRetRecepcao, LayNfeRetRecepcao, "ped-rec", "pro-rec");
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    FxMsg.clear();
    FcStat = 0;
    FcMsg = 0;
    FTpAmb = ConfNFe().WebServices().Ambiente;
    FcUF = ConfNFe().WebServices().UFCodigo();
    // Each poll starts from notes without the protocol data of an earlier answer.
    if (FNFeRetorno) {
        for (const TProtDFeCollectionItem& prot : FNFeRetorno->ProtDFe) {
            NotaFiscal* nota = notaDaChave(*FNotasFiscais, prot.chDFe);
            if (!nota) continue;
            TProcNFe& p = nota->NFe().procNFe;
            p.verAplic.clear();
            p.chNFe.clear();
            p.dhRecbto = 0;
            p.nProt.clear();
            p.digVal.clear();
            p.cStat = 0;
            p.xMotivo.clear();
            p.cMsg = 0;
            p.xMsg.clear();
        }
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

bool TNFeRetRecepcao::Executar() {
    ZvNFe().SetStatus(stNFeRetRecepcao);
    bool processando = false;
    try {
        const TWebServicesConf& ws = ConfNFe().WebServices();
        if (ws.AguardarConsultaRet > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ws.AguardarConsultaRet));
        const int intervalo = std::max(1000, ws.IntervaloTentativas());
        int contador = 0;
        processando = TNFeWebService::Executar();
        while (processando && ws.Tentativas() > contador) {
            ++contador;
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
            processando = TNFeWebService::Executar();
        }
    } catch (...) {
        ZvNFe().SetStatus(stIdle);
        throw;
    }
    ZvNFe().SetStatus(stIdle);
    return FcStat == 104 && AplicarProtocolos();
}

void TNFeRetRecepcao::IniciarServico() { IniciarServicoDoLote(*FNotasFiscais, FVersaoDF); }

void TNFeRetRecepcao::DefinirURL() {
    DefinirURLDoLote(*FNotasFiscais, FVersaoDF, LayNfeRetAutorizacao, LayNfeRetRecepcao, FcUF, FTpAmb);
}

void TNFeRetRecepcao::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    if (FPLayout != LayNfeRetAutorizacao) {
        FPServico = R + "NfeRetRecepcao2";
        FPSoapAction = FPServico;
    } else if (FVersaoDF < ve400) {
        FPServico = R + "NfeRetAutorizacao";
        FPSoapAction = FPServico;
    } else {
        if (FPServico.empty()) FPServico = R + "NFeRetAutorizacao4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRetAutorizacaoLote";
    }
}

void TNFeRetRecepcao::DefinirDadosMsg() {
    TConsReciDFe pedido(FPVersaoServico, "NFe", "xmlns=\"" + std::string(kNsNFe) + "\"");
    pedido.tpAmb = FTpAmb;
    pedido.nRec = Recibo();
    CopiarOpcoesGerador(pedido.Gerador.Opcoes);
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

bool TNFeRetRecepcao::TratarResposta() {
    FPRetWS = ConteudoPrimeiroElemento(FPRetornoWS, {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult",
                                                     "nfeResultMsg", "nfeRetRecepcao2Result"});
    ChecarRetornoVazio();
    TRetConsReciDFe& r = *FNFeRetorno;
    r.Leitor.Arquivo = DecodificarRetorno(FPRetWS);
    r.LerXML();
    Fversao = r.versao;
    FTpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FcStat = r.cStat;
    FcUF = r.cUF;
    FxMotivo = r.xMotivo;
    FcMsg = r.cMsg;
    FxMsg = r.xMsg;
    FPMsg = FxMotivo;
    return FcStat == 105;
}

bool TNFeRetRecepcao::AplicarProtocolos() {
    const TRetConsReciDFe& r = *FNFeRetorno;
    if (r.ProtDFe.Count() > 0) {
        FPMsg = r.ProtDFe.Items(0).xMotivo;
        FxMotivo = FPMsg;
    }
    for (const TProtDFeCollectionItem& item : r.ProtDFe) {
        NotaFiscal* nota = notaDaChave(*FNotasFiscais, item.chDFe);
        if (!nota) continue;
        TProcNFe prot;
        prot.tpAmb = item.tpAmb;
        prot.verAplic = item.verAplic;
        prot.chNFe = item.chDFe;
        prot.Id = item.Id;
        prot.dhRecbto = item.dhRecbto;
        prot.nProt = item.nProt;
        prot.digVal = item.digVal;
        prot.cStat = item.cStat;
        prot.xMotivo = item.xMotivo;
        prot.cMsg = item.cMSg;
        prot.xMsg = item.xMsg;
        AnexarProtocolo(*nota, prot, item.XMLprotDFe, TZvNFe::CstatProcessado(item.cStat));
    }
    bool algumaConfirmada = false, todasConfirmadas = true;
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        const bool c = (*FNotasFiscais)[i].Confirmada();
        algumaConfirmada = algumaConfirmada || c;
        todasConfirmadas = todasConfirmadas && c;
    }
    if (!todasConfirmadas) {
        FPMsg = "Nota(s) não confirmadas:\n";
        for (int i = 0; i < FNotasFiscais->Count(); ++i) {
            NotaFiscal& n = (*FNotasFiscais)[i];
            if (n.Confirmada()) continue;
            FPMsg +=
                std::to_string(n.NFe().Ide.nNF) + "->" + std::to_string(n.cStat()) + "-" + n.Msg() + "\n";
        }
    }
    if (r.ProtDFe.Count() > 0) {
        const TProtDFeCollectionItem& p = r.ProtDFe.Items(0);
        FChaveNFe = p.chDFe;
        FProtocolo = p.nProt;
        FcStat = p.cStat;
    }
    return algumaConfirmada;
}

void TNFeRetRecepcao::FinalizarChamada() {
    ZvNFe().SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
}

std::string TNFeRetRecepcao::MontarMsgLog() {
    const TRetConsReciDFe& r = *FNFeRetorno;
    return formatar(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\nStatus Código: %s "
        "\r\nStatus Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\nxMsg: %s \r\n",
        {r.versao, ambienteCodigo(r.tpAmb), r.verAplic, r.nRec, std::to_string(r.cStat), r.xMotivo,
         CodigoUFToSiglaUF(r.cUF), std::to_string(r.cMsg), r.xMsg});
}

// ---- TNFeStatusServico -----------------------------------------------------------------------

TNFeStatusServico::TNFeStatusServico(TZvNFe& AOwner) : TNFeWebService(AOwner) { TNFeStatusServico::Clear(); }

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeStatusServico, LayNfeStatusServico, "ped-sta", "sta");
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FxObs.clear();
    FcStat = 0;
    FTMed = 0;
    FdhRecbto = 0;
    FdhRetorno = 0;
    FtpAmb = ConfNFe().WebServices().Ambiente;
    FcUF = ConfNFe().WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    const TGeralConfNFe& g = ConfNFe().Geral();
    if (g.VersaoDF >= ve400) {
        if (FPServico.empty()) FPServico = R + "NFeStatusServico4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeStatusServicoNF";
    } else if (ConfNFe().WebServices().UFCodigo() == 29 && g.ModeloDF == moNFe && g.VersaoDF == ve310 &&
               g.FormaEmissao == teNormal) {
        FPServico = R + "NfeStatusServico";
        FPSoapAction = FPServico + "/NfeStatusServicoNF";
    } else {
        FPServico = R + "NfeStatusServico2";
        FPSoapAction = FPServico;
    }
}

void TNFeStatusServico::DefinirDadosMsg() {
    TConsStatServ pedido(FPVersaoServico, true, "", "xmlns=\"" + std::string(kNsNFe) + "\"");
    pedido.tpAmb = ConfNFe().WebServices().Ambiente;
    pedido.cUF = ConfNFe().WebServices().UFCodigo();
    pedido.GerarXML(FPDadosMsg);
}

bool TNFeStatusServico::TratarResposta() {
    FPRetWS = ConteudoPrimeiroElemento(
        FPRetornoWS, {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
    ChecarRetornoVazio();
    TRetConsStatServ r("");
    r.XmlRetorno = DecodificarRetorno(FPRetWS);
    r.LerXml();
    Fversao = r.versao;
    FtpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FcStat = r.cStat;
    FxMotivo = r.xMotivo;
    FcUF = r.cUF;
    FdhRecbto = r.dhRecbto;
    if (FPURL.find(kHostSVRS) != std::string::npos && r.dhRecbto != 0) {
        const double minutos = std::abs(r.dhRecbto - Now()) * 24 * 60;
        if (static_cast<long long>(minutos) > 50 && !HorarioDeVeraoNaUF(FcUF, r.dhRecbto))
            FdhRecbto = r.dhRecbto - 1.0 / 24;
    }
    FTMed = r.tMed;
    FdhRetorno = r.dhRetorno;
    FxObs = r.xObs;
    FPMsg = FxMotivo + "\n" + FxObs;
    if (ConfNFe().WebServices().AjustaAguardaConsultaRet)
        ConfNFe().WebServices().AguardarConsultaRet = FTMed * 1000;
    return FcStat == 107;
}

std::string TNFeStatusServico::MontarMsgLog() {
    return formatar(
        "Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\nStatus "
        "Descrição: "
        "%s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\nObservação: %s\r\n",
        {Fversao, ambienteCodigo(FtpAmb), FverAplic, std::to_string(FcStat), FxMotivo,
         CodigoUFToSiglaUF(FcUF), dataHoraOpcional(FdhRecbto), std::to_string(FTMed),
         dataHoraOpcional(FdhRetorno), FxObs});
}

std::string TNFeStatusServico::MontarMsgErro(const std::exception&) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- TNFeConsulta -------------------------------------------------------------------------------

TNFeConsulta::TNFeConsulta(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {
    TNFeConsulta::Clear();
}

std::string TNFeConsulta::str_trim(const std::string& s) { return str::Trim(s); }

void TNFeConsulta::SetNFeChave(const std::string& AValue) {
    if (AValue == FNFeChave) return;
    const std::string digitos = str::OnlyNumber(AValue);
    if (!ChaveNFeConfere(digitos)) throw EZvNFeException("Chave \"" + AValue + "\" inválida.");
    FNFeChave = digitos;
}

void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeConsulta, LayNfeConsulta, "ped-sit", "sit");
    FverAplic.clear();
    FXMotivo.clear();
    Fversao.clear();
    FProtocolo.clear();
    FRetNFeDFe.clear();
    FDhRecbto = 0;
    FcStat = 0;
    FTpAmb = ConfNFe().WebServices().Ambiente;
    FcUF = ConfNFe().WebServices().UFCodigo();
    FprotNFe = std::make_unique<TProcNFe>();
    FretCancNFe = std::make_unique<TRetCancNFe>();
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::DefinirURL() {
    const TpcnModeloDF modelo = ModeloDaChave(FNFeChave);
    FcUF = str::StrToIntDef(str::Copy(FNFeChave, 1, 2), 0);
    FTpAmb =
        FNotasFiscais->Count() > 0 ? (*FNotasFiscais)[0].NFe().Ide.tpAmb : ConfNFe().WebServices().Ambiente;
    LerServico(modelo, Autoridade(FcUF), FTpAmb, FPLayout, VersaoDFToNumero(ConfNFe().Geral().VersaoDF));
}

void TNFeConsulta::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    const TGeralConfNFe& g = ConfNFe().Geral();
    if (g.VersaoDF >= ve400) {
        if (FPServico.empty()) FPServico = R + "NFeConsultaProtocolo4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeConsultaNF";
    } else if (ConfNFe().WebServices().UFCodigo() == 29 && g.ModeloDF == moNFe && g.VersaoDF == ve310 &&
               g.FormaEmissao == teNormal) {
        FPServico = R + "NfeConsulta";
        FPSoapAction = FPServico;
    } else {
        FPServico = R + "NfeConsulta2";
        FPSoapAction = FPServico;
    }
}

void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe pedido;
    pedido.tpAmb = FTpAmb;
    pedido.chNFe = FNFeChave;
    pedido.Versao = FPVersaoServico;
    CopiarOpcoesGerador(pedido.Gerador.Opcoes);
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

std::string TNFeConsulta::MontarcUFCabecalho() {
    return "<cUF>" + std::to_string(str::StrToIntDef(str::Copy(FNFeChave, 1, 2), 0)) + "</cUF>";
}

bool TNFeConsulta::TratarResposta() {
    FPRetWS = ConteudoPrimeiroElemento(FPRetornoWS,
                                       {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    ChecarRetornoVazio();
    const std::string texto = DecodificarRetorno(FPRetWS);
    TRetConsSitNFe r;
    r.Leitor.Arquivo = texto;
    r.LerXml();
    Fversao = r.versao;
    FTpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FcStat = r.cStat;
    FXMotivo = r.xMotivo;
    FcUF = r.cUF;
    FPMsg = FXMotivo;

    bool achou = false;
    if (r.retCancNFe.cStat > 0) {
        *FretCancNFe = r.retCancNFe;
        FretCancNFe->versao = r.versao;
        FProtocolo = r.retCancNFe.nProt;
        FDhRecbto = r.retCancNFe.dhRecbto;
        FPMsg = r.xMotivo;
        achou = true;
    }
    *FprotNFe = r.protNFe;
    if (r.procEventoNFe && r.procEventoNFe->Count() > 0) {
        FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (const TRetEventoNFeCollectionItem& ev : *r.procEventoNFe) {
            TRetEventoNFe& copia = FprocEventoNFe->New().RetEventoNFe;
            copia.idLote = ev.RetEventoNFe.idLote;
            copia.tpAmb = ev.RetEventoNFe.tpAmb;
            copia.verAplic = ev.RetEventoNFe.verAplic;
            copia.cOrgao = ev.RetEventoNFe.cOrgao;
            copia.cStat = ev.RetEventoNFe.cStat;
            copia.xMotivo = ev.RetEventoNFe.xMotivo;
            copia.XML = ev.RetEventoNFe.XML;
            copia.InfEvento = ev.RetEventoNFe.InfEvento;
            for (const TRetInfEventoCollectionItem& item : ev.RetEventoNFe.retEvento) {
                copia.retEvento.New().RetInfEvento = item.RetInfEvento;
                const TRetInfEvento& ri = item.RetInfEvento;
                if (ri.tpEvento == teCancelamento || ri.tpEvento == teCancSubst) {
                    achou = true;
                    FProtocolo = ri.nProt;
                    FDhRecbto = ri.dhRegEvento;
                    FPMsg = ri.xMotivo;
                }
            }
        }
    }
    if (!achou && !r.protNFe.nProt.empty()) {
        FProtocolo = r.protNFe.nProt;
        FDhRecbto = r.protNFe.dhRecbto;
        FPMsg = r.protNFe.xMotivo;
    }

    const bool resultado = TZvNFe::CstatProcessado(r.cStat) || TZvNFe::CstatCancelada(r.cStat);
    const std::size_t inicioEventos = texto.find("<procEventoNFe");
    std::string eventos;
    if (inicioEventos != std::string::npos) {
        const std::size_t fim = texto.find("</retConsSitNFe", inicioEventos);
        eventos =
            texto.substr(inicioEventos, fim == std::string::npos ? std::string::npos : fim - inicioEventos);
    }
    TArquivosConfNFe& arquivos = ConfNFe().Arquivos();

    if (resultado && FNotasFiscais->Count() > 0) {
        if (NotaFiscal* nota = notaDaChave(*FNotasFiscais, FNFeChave)) {
            bool atualizar = !r.XMLprotNFe.empty();
            if (TZvNFe::CstatCancelada(r.cStat) && !ConfNFe().Geral().AtualizarXMLCancelado)
                atualizar = false;
            if (TZvNFe::CstatProcessado(r.protNFe.cStat)) atualizar = true;
            if (ConfNFe().Geral().ValidarDigest && !r.protNFe.digVal.empty() &&
                !nota->NFe().signature.DigestValue.empty() &&
                !str::SameText(r.protNFe.digVal, nota->NFe().signature.DigestValue))
                throw EZvNFeException("DigestValue do documento " + nota->NumID() + " não confere.");
            nota->NFe().procNFe.cStat = r.cStat;
            if (atualizar) {
                TProcNFe& p = nota->NFe().procNFe;
                if (TZvNFe::CstatCancelada(r.cStat) && ConfNFe().Geral().AtualizarXMLCancelado) {
                    p.tpAmb = r.tpAmb;
                    p.verAplic = r.verAplic;
                    p.chNFe = r.chNfe;
                    p.dhRecbto = FDhRecbto;
                    p.nProt = FProtocolo;
                    p.digVal = r.protNFe.digVal;
                    p.cStat = r.cStat;
                    p.xMotivo = r.xMotivo;
                    p.Versao = r.protNFe.Versao;
                    nota->GerarXML();
                } else {
                    TProcNFe prot = r.protNFe;
                    const std::string xmlProt = str::StringReplace(r.XMLprotNFe, "'", "\"");
                    const std::string versaoAntes = FPVersaoServico;
                    if (!r.protNFe.Versao.empty()) FPVersaoServico = r.protNFe.Versao;
                    try {
                        const std::string original = nota->XMLOriginal();
                        AnexarProtocolo(*nota, prot, xmlProt, TZvNFe::CstatProcessado(r.protNFe.cStat),
                                        &original);
                    } catch (...) {
                        FPVersaoServico = versaoAntes;
                        throw;
                    }
                    FPVersaoServico = versaoAntes;
                }
            }
            if (!eventos.empty()) {
                const std::string proc = nota->XMLOriginal();
                const std::size_t a = proc.find("<nfeProc");
                const std::size_t b = proc.rfind("</nfeProc>");
                std::string conteudoProc;
                if (a != std::string::npos && b != std::string::npos && b > a)
                    conteudoProc = ConteudoDoGrupo(proc.substr(a, b + 10 - a));
                FRetNFeDFe = std::string(kDeclaracaoXMLUTF8) + "<NFeDFe><procNFe versao=\"" + Fversao +
                             "\">" + conteudoProc + "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" +
                             eventos + "</procEventoNFe></NFeDFe>";
            }
            if (arquivos.Salvar && atualizar) {
                const TNFe& nfe = nota->NFe();
                const std::string pasta =
                    PathWithDelim(arquivos.GetPathNFe(arquivos.EmissaoPathNFe ? nfe.Ide.dEmi.value : Now(),
                                                      nfe.Emit.CNPJCPF, nfe.Emit.IE, nfe.Ide.modelo));
                if (!FRetNFeDFe.empty()) ZvNFe().Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta);
                SalvarNotaProcessada(*nota);
                if (FExtrairEventos) salvarEventos(eventos);
            }
        }
    } else if (resultado && FNotasFiscais->Count() == 0 && FExtrairEventos && arquivos.Salvar &&
               !eventos.empty()) {
        salvarEventos(eventos);
    }
    return resultado;
}

void TNFeConsulta::salvarEventos(const std::string& eventos) {
    for (const std::string& ev : GruposDoTexto(eventos, "procEventoNFe")) {
        const std::string texto = "<procEventoNFe versao=\"" + Fversao + "\" xmlns=\"" + std::string(kNsNFe) +
                                  "\">" + ConteudoDoGrupo(ev) + "</procEventoNFe>";
        const std::size_t id = texto.find("Id=");
        const std::string nome =
            (id == std::string::npos ? FormatDateTime("yyyymmddhhnnss", Now()) : texto.substr(id + 6, 52)) +
            "-procEventoNFe.xml";
        bool ok = false;
        const TpcnTpEvento tipo = CodigoToTpEventoNFe(ok, ConteudoPrimeiroElemento(texto, {"tpEvento"}));
        const std::string pasta =
            ConfNFe().Arquivos().GetPathEvento(tipo, ConteudoPrimeiroElemento(texto, {"CNPJ"}));
        ZvNFe().Gravar(nome, texto, pasta);
    }
}

std::string TNFeConsulta::MontarMsgLog() {
    return formatar(
        "Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus "
        "Código: "
        "%s \r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s "
        "\r\nDigest Value: %s \r\n",
        {Fversao, FNFeChave, ambienteCodigo(FTpAmb), FverAplic, std::to_string(FcStat), FXMotivo,
         CodigoUFToSiglaUF(FcUF), FNFeChave, dataHora(FDhRecbto), FProtocolo, FprotNFe->digVal});
}

// ---- TNFeEnvEvento -------------------------------------------------------------------------------

TNFeEnvEvento::TNFeEnvEvento(TZvNFe& AOwner, TEventoNFe& AEvento)
    : TNFeWebService(AOwner), FEvento(&AEvento) {
    TNFeEnvEvento::Clear();
}

void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    Constantes(stNFeEvento, LayNFeEvento, "ped-eve", "eve");
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    FIE.clear();
    FTpAmb = ConfNFe().WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

void TNFeEnvEvento::DefinirURL() {
    std::string chave;
    TpcnTpEvento tipo = teNaoMapeado;
    if (FEvento->Evento.Count() > 0) {
        const TInfEvento& e = FEvento->Evento.Items(0).InfEvento;
        FCNPJ = e.CNPJ;
        FTpAmb = e.tpAmb;
        FIE = e.detEvento.IE;
        chave = e.chNFe;
        tipo = e.tpEvento;
    }
    const TpcnModeloDF modelo = ModeloDaChave(chave);
    const int cUF = str::StrToIntDef(str::Copy(str::OnlyNumber(chave), 1, 2), 0);
    std::string autoridade = Autoridade(cUF);
    switch (tipo) {
        case teEPECNFe:
            if (ConfNFe().WebServices().UFCodigo() == 35 && modelo == moNFCe)
                FPLayout = LayNFCeEPEC;
            else {
                FPLayout = LayNFeEventoAN;
                autoridade = "AN";
            }
            break;
        case teCCe:
        case teCancelamento:
        case tePedProrrog1:
        case tePedProrrog2:
        case teCanPedProrrog1:
        case teCanPedProrrog2:
        case teCancSubst:
            FPLayout = LayNFeEvento;
            break;
        case teInsucessoEntregaNFe:
        case teCancInsucessoEntregaNFe:
            FPLayout = LayNFeEvento;
            autoridade = "SVRS";
            break;
        default:
            FPLayout = LayNFeEventoAN;
            autoridade = "AN";
            break;
    }
    LerServico(modelo, autoridade, FTpAmb, FPLayout, VersaoDFToNumero(ConfNFe().Geral().VersaoDF));
}

void TNFeEnvEvento::DefinirServicoEAction() {
    const std::string R = RaizWSDL();
    if (ConfNFe().Geral().VersaoDF >= ve400) {
        if (FPServico.empty()) FPServico = R + "NFeRecepcaoEvento4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRecepcaoEvento";
    } else {
        FPServico = R + "RecepcaoEvento";
        FPSoapAction = FPServico;
    }
}

void TNFeEnvEvento::DefinirDadosMsg() {
    TEventoNFe envio;
    envio.idLote = FidLote;
    TSchemaNFe esquema = schErro;
    for (const TInfEventoCollectionItem& fonte : FEvento->Evento) {
        const TInfEvento& s = fonte.InfEvento;
        TInfEvento& e = envio.Evento.New().InfEvento;
        e.tpAmb = FTpAmb;
        e.CNPJ = s.CNPJ;
        e.SetcOrgao(s.cOrgao());
        e.chNFe = s.chNFe;
        e.dhEvento = s.dhEvento;
        e.tpEvento = s.tpEvento;
        e.nSeqEvento = s.nSeqEvento;
        e.versaoEvento = s.versaoEvento;
        const TDetEvento& o = s.detEvento;
        TDetEvento& d = e.detEvento;
        // The author's fields of the events that carry them.
        const auto autor = [&](bool comTipo) {
            d.cOrgaoAutor = o.cOrgaoAutor;
            if (comTipo) d.tpAutor = o.tpAutor;
            d.verAplic = o.verAplic;
        };
        switch (s.tpEvento) {
            case teCCe:
                d.xCorrecao = o.xCorrecao;
                d.SetxCondUso(o.xCondUso());
                esquema = schEnvCCe;
                break;
            case teCancelamento:
                d.nProt = o.nProt;
                d.xJust = o.xJust;
                esquema = schcancNFe;
                break;
            case teManifDestConfirmacao:
                esquema = schManifDestConfirmacao;
                break;
            case teManifDestCiencia:
                esquema = schManifDestCiencia;
                break;
            case teManifDestDesconhecimento:
                esquema = schManifDestDesconhecimento;
                break;
            case teManifDestOperNaoRealizada:
                d.xJust = o.xJust;
                esquema = schManifDestOperNaoRealizada;
                break;
            case teEPECNFe:
                autor(true);
                d.dhEmi = o.dhEmi;
                d.tpNF = o.tpNF;
                d.IE = o.IE;
                d.dest = o.dest;
                d.vNF = o.vNF;
                d.vICMS = o.vICMS;
                d.vST = o.vST;
                esquema = schEnvEPEC;
                break;
            case tePedProrrog1:
            case tePedProrrog2:
                d.nProt = o.nProt;
                d.itemPedido = o.itemPedido;
                esquema = s.tpEvento == tePedProrrog1 ? schPedProrrog1 : schPedProrrog2;
                break;
            case teCanPedProrrog1:
            case teCanPedProrrog2:
                d.idPedidoCancelado = o.idPedidoCancelado;
                d.nProt = o.nProt;
                esquema = s.tpEvento == teCanPedProrrog1 ? schCanPedProrrog1 : schCanPedProrrog2;
                break;
            case teCancSubst:
                autor(true);
                d.nProt = o.nProt;
                d.xJust = o.xJust;
                d.chNFeRef = o.chNFeRef;
                esquema = schCancSubst;
                break;
            case teComprEntregaNFe:
                autor(true);
                d.dhEntrega = o.dhEntrega;
                d.nDoc = o.nDoc;
                d.xNome = o.xNome;
                d.latGPS = o.latGPS;
                d.longGPS = o.longGPS;
                d.hashComprovante = o.hashComprovante;
                d.dhHashComprovante = o.dhHashComprovante;
                esquema = schCompEntrega;
                break;
            case teCancComprEntregaNFe:
                autor(true);
                d.nProtEvento = o.nProtEvento;
                esquema = schCancCompEntrega;
                break;
            case teAtorInteressadoNFe:
                autor(true);
                d.autXML = o.autXML;
                d.tpAutorizacao = o.tpAutorizacao;
                d.SetxCondUso(o.xCondUso());
                esquema = schAtorInteressadoNFe;
                break;
            case teInsucessoEntregaNFe:
                autor(false);
                d.dhTentativaEntrega = o.dhTentativaEntrega;
                d.nTentativa = o.nTentativa;
                d.tpMotivo = o.tpMotivo;
                d.xJustMotivo = o.xJustMotivo;
                d.latGPS = o.latGPS;
                d.longGPS = o.longGPS;
                d.hashTentativaEntrega = o.hashTentativaEntrega;
                d.dhHashTentativaEntrega = o.dhHashTentativaEntrega;
                d.UF = o.UF;
                esquema = schInsucessoEntregaNFe;
                break;
            case teCancInsucessoEntregaNFe:
                autor(false);
                d.nProtEvento = o.nProtEvento;
                esquema = schCancInsucessoEntregaNFe;
                break;
            default:
                break;
        }
    }

    envio.Versao = FPVersaoServico;
    CopiarOpcoesGerador(envio.Gerador.Opcoes);
    if (esquema == schAtorInteressadoNFe) envio.Gerador.Opcoes.RetirarAcentos = false;
    envio.GerarXML();
    const std::string gerado = envio.Gerador.ArquivoFormatoXML;

    const std::size_t inicio = gerado.find("<evento ");
    const std::string cabeca = gerado.substr(0, inicio);
    std::string partes;
    if (inicio != std::string::npos) {
        const std::size_t fim = gerado.rfind("</envEvento>");
        partes = gerado.substr(inicio,
                               fim == std::string::npos || fim < inicio ? std::string::npos : fim - inicio);
    }
    // Each evento is signed on its own; the signer's declaration is dropped,
    // as the message goes inside the SOAP body.
    std::string assinados;
    std::size_t p = 0;
    for (std::size_t q = partes.find("</evento>", p); q != std::string::npos;
         q = partes.find("</evento>", p)) {
        const std::string evento = partes.substr(p, q + 9 - p);
        p = q + 9;
        AssinarDadosMsg(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        assinados += RemoverDeclaracaoXML(FPDadosMsg);
    }
    FPDadosMsg = cabeca + assinados + "</envEvento>";

    FPMsg.clear();
    const double versao = ZvNFe().LerNumeroVersao(FPVersaoServico);
    std::string msg;
    const bool valido = ZvNFe().SSL().Validar(FPDadosMsg, ZvNFe().GerarNomeArqSchema(FPLayout, versao), msg);
    FPMsg = msg;
    if (!valido || esquema == schErro) {
        if (FPMsg.empty()) FPMsg = "Schema do Evento não foi definido";
        throw EZvNFeException("Falha na validação da Mensagem do Evento: " + FPMsg);
    }
    for (const std::string& evento : GruposDoTexto(partes, "evento")) {
        const std::vector<std::string> det = GruposDoTexto(evento, "detEvento");
        if (det.empty()) continue;
        const std::string detalhe = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                                    std::string(kNsNFe) + "\">" + ConteudoDoGrupo(det[0]) + "</detEvento>";
        std::string m;
        if (!ZvNFe().SSL().Validar(detalhe, ZvNFe().GerarNomeArqSchemaEvento(esquema, versao), m)) {
            FPMsg = m;
            throw EZvNFeException("Falha na validação dos dados do Evento: " + FPMsg);
        }
    }
    for (int i = 0; i < FEvento->Evento.Count() && i < envio.Evento.Count(); ++i)
        FEvento->Evento.Items(i).InfEvento.id = envio.Evento.Items(i).InfEvento.id;
}

bool TNFeEnvEvento::TratarResposta() {
    FEvento->idLote = FidLote;
    FPRetWS = ConteudoPrimeiroElemento(
        FPRetornoWS, {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
    ChecarRetornoVazio();
    TRetEventoNFe& r = *FEventoRetorno;
    r.Leitor.Arquivo = DecodificarRetorno(FPRetWS);
    r.LerXml();
    FcStat = r.cStat;
    FxMotivo = r.xMotivo;
    FTpAmb = r.tpAmb;
    FPMsg = FxMotivo;

    if (FcStat == 128) {
        const std::string V = ZvNFe().LerVersaoDeParams(LayNFeEvento);
        const std::vector<std::string> infEnv = GruposDoTexto(FPDadosMsg, "infEvento");
        const std::vector<std::string> signedInfo = GruposDoTexto(FPDadosMsg, "SignedInfo");
        const std::vector<std::string> sigValue = GruposDoTexto(FPDadosMsg, "SignatureValue");
        const std::vector<std::string> keyInfo = GruposDoTexto(FPDadosMsg, "KeyInfo");
        const std::vector<std::string> infRet = GruposDoTexto(FPRetWS, "infEvento");
        const std::string ns = " xmlns=\"" + std::string(kNsNFe) + "\"";
        for (int i = 0; i < FEvento->Evento.Count(); ++i) {
            TInfEventoCollectionItem& fonte = FEvento->Evento.Items(i);
            for (int j = 0; j < r.retEvento.Count(); ++j) {
                TRetInfEvento& item = r.retEvento.Items(j).RetInfEvento;
                if (item.chNFe != fonte.InfEvento.chNFe) continue;
                TRetInfEvento& ret = fonte.RetInfEvento;
                ret.tpAmb = item.tpAmb;
                ret.nProt = item.nProt;
                ret.dhRegEvento = item.dhRegEvento;
                ret.cStat = item.cStat;
                ret.xMotivo = item.xMotivo;
                std::string texto;
                if (item.cStat == 135 || item.cStat == 136 || item.cStat == 155) {
                    auto em = [](const std::vector<std::string>& v, int k) {
                        return k < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(k)]
                                                              : std::string();
                    };
                    texto = "<procEventoNFe versao=\"" + V + "\"" + ns + "><evento versao=\"" + V + "\">" +
                            em(infEnv, i) + "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                            em(signedInfo, i) + em(sigValue, i) + em(keyInfo, i) + "</Signature></evento>" +
                            "<retEvento versao=\"" + V + "\">" + em(infRet, j) +
                            "</retEvento></procEventoNFe>";
                    if (ConfNFe().Arquivos().Salvar) {
                        const TInfEvento& e0 = FEvento->Evento.Items(0).InfEvento;
                        const std::string pasta = ConfNFe().Arquivos().GetPathEvento(
                            e0.tpEvento, fonte.InfEvento.CNPJ, fonte.InfEvento.detEvento.IE);
                        const std::string nome = str::OnlyNumber(fonte.InfEvento.id) + "-procEventoNFe.xml";
                        ZvNFe().Gravar(nome, texto, pasta);
                        const std::string completo = PathWithDelim(pasta) + nome;
                        item.NomeArquivo = completo;
                        ret.NomeArquivo = completo;
                    }
                }
                // The processed event as text for its reader: the accented
                // letters the authority wrote as references decoded.
                const std::string xml = texto.empty()
                                            ? std::string()
                                            : DecodificarReferenciasDeCaracteres(ConverterXMLParaUTF8(texto));
                item.XML = xml;
                ret.XML = xml;
                break;
            }
        }
    }
    return FcStat == 128;
}

std::string TNFeEnvEvento::MontarMsgLog() {
    const TRetEventoNFe& r = *FEventoRetorno;
    std::string s = formatar(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus "
        "Descrição: %s \r\n",
        {r.versao, ambienteCodigo(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo});
    if (r.retEvento.Count() > 0)
        s += "Recebimento: " + dataHoraOpcional(r.retEvento.Items(0).RetInfEvento.dhRegEvento) + " \r\n";
    return s;
}

// ---- TWebServices ---------------------------------------------------------------------------------

TWebServices::TWebServices(TZvNFe& AOwner) : FZvNFe(&AOwner) {
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais());
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais());
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais());
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe());
}

TWebServices::~TWebServices() {
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FConsulta.reset();
    FEnvEvento.reset();
}

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    FEnviar->SetSincrono(ASincrono);
    FEnviar->SetZipado(AZipado);
    if (!FEnviar->Executar()) FEnviar->LevantarErro(FEnviar->Msg());
    // The client's own flag: an NFC-e goes synchronously whatever was asked.
    if (FEnviar->Sincrono() && (FEnviar->Recibo().empty() || FEnviar->cStat() != 103)) return true;
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar()) FRetorno->LevantarErro(FRetorno->Msg());
    return true;
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

}  // namespace zv
