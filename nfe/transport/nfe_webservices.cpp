/*
 * Sends batches of fiscal notes to the tax authority, polls for their result, asks for the service
 * status, and writes the protocols received back into the notes. Each service class supplies the
 * steps of one call: reset, start, address, service and action names, request text, answer
 * reading, log text. The order matters, because the start step fixes the batch version, the
 * address step uses it to choose layout and service version, and the later steps read both.
 * TWebServices::Envia joins the send and the poll, which share the owner's note collection, so a
 * protocol fetched by receipt lands on the very notes that were sent.
 */
#include "nfe/transport/nfe_webservices.h"
#include "nfe/transport/nfe_webservices_texto.h"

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
// Equals 500 * 1024 bytes. It is compared with the final request text, so for a zipped batch it
// limits the Base64 form and not the XML inside.
constexpr std::size_t kTamanhoMaximoDados = 512000;

std::string versaoTexto(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

namespace webservice_texto {

std::string dataHora(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }
// A zero date means "not given" and leaves the log field empty instead of showing a formatted zero
// date.
std::string dataHoraOpcional(TDateTime dt) { return dt == 0 ? std::string() : dataHora(dt); }

// Values are matched to "%s" by position only. A placeholder without a value gives nothing and
// surplus values are dropped. Inserted text is not scanned again, so a "%s" inside an authority's
// message comes out unchanged.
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

}  // namespace webservice_texto

namespace {

// Every occurrence of de replaced by para, without regard to case.
std::string trocarSemCaixa(const std::string& texto, const std::string& de, const std::string& para) {
    // Matches are searched in the lower-case copy but cut from the original, so positions must
    // agree in both: LowerCase has to keep the byte count. The search text must not be empty,
    // since an empty match would never move p forward.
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

// Compresses in one call and returns the Base64 of a gzip stream, the form in which
// DefinirDadosMsg sends a zipped batch.
std::string gzipBase64(const std::string& dados) {
    z_stream z{};
    // In zlib, 15 is the largest window and the added 16 asks for a gzip header and trailer
    // instead of the zlib ones.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZvDFeException("Falha ao compactar os dados");
    // deflateBound gives the worst-case size, so a single deflate with Z_FINISH can reach
    // Z_STREAM_END; there is no loop to supply more output space.
    std::string saida(deflateBound(&z, dados.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd releases the stream, and the result is tested only
    // afterwards, so the zlib state is freed on failure too.
    saida.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw EZvDFeException("Falha ao compactar os dados");
    return base64Encode(reinterpret_cast<const unsigned char*>(saida.data()), saida.size());
}

}  // namespace

namespace webservice_texto {

// Only the digits of the key are compared, so a prefix or punctuation does not matter. The first
// match wins and null means the batch has no such note. The pointer refers into the collection and
// is not owned by the caller.
NotaFiscal* notaDaChave(TNotasFiscais& notas, const std::string& chave) {
    const std::string digitos = str::OnlyNumber(chave);
    for (int i = 0; i < notas.Count(); ++i)
        if (notas[i].NumID() == digitos) return &notas[i];
    return nullptr;
}

}  // namespace webservice_texto

using namespace webservice_texto;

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
    // Nothing from March 2019 onwards counts as summer time; January and February 2019 still
    // belong to the last period.
    if (ano > 2019 || (ano == 2019 && mes > 2)) return false;
    // Day 1 of the week is Sunday here. For February 2018, which began on a Thursday, the loop
    // stops at the 4th, and n = 3 adds 14 days, giving the 18th.
    auto domingo = [](int a, int m, int n) {  // n-th Sunday of the month
        TDateTime d = EncodeDate(a, m, 1);
        while (DayOfWeek(d) != 1) d += 1;
        return d + 7 * (n - 1);
    };
    // The time of day is cut off, so the change happens at whole days: the first day of the period
    // counts as summer time and the closing Sunday does not. In 2018, 17 February gives true and
    // 18 February false.
    const TDateTime dia0 = EncodeDate(ano, mes, dia);
    if (mes <= 2) return dia0 < domingo(ano, 2, 3);
    if (mes >= 10) return dia0 >= (ano >= 2018 ? domingo(ano, 11, 1) : domingo(ano, 10, 3));
    return false;
}

// ---- TNFeWebService --------------------------------------------------------------------

TNFeWebService::TNFeWebService(TZvNFe& AOwner)
    : TDFeWebService(AOwner), FPConfiguracoesNFe(&AOwner.Configuracoes()), FZvNFe(&AOwner) {
    // A starting value only: the service classes below set their own layout through Constantes in
    // Clear.
    FPLayout = LayNfeStatusServico;
}

// Service classes call this first and Constantes after it, which replaces the idle status set
// here. It also changes the SSL settings of the component, which are shared by all its services.
void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = stIdle;
    ZvNFe().SSL().UseCertificateHTTP = true;
}

// Gives a service its identity: the status shown while it runs, the initial layout, and the name
// parts for its request and response files. The batch services may replace the layout later, in
// DefinirURLDoLote.
void TNFeWebService::Constantes(TStatusZvNFe status, TLayOut layout, const char* arqEnv,
                                const char* arqResp) {
    FPStatus = status;
    FPLayout = layout;
    FPArqEnv = arqEnv;
    FPArqResp = arqResp;
}

void TNFeWebService::IniciarServico() {
    TDFeWebService::IniciarServico();
    // Both values are kept so that FinalizarChamada can put them back; without that, a header
    // emptied for one call would stay empty for the next.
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
    // versao is passed by reference along with the three texts, and its value after the call
    // becomes the service version.
    double versao = 0;
    ZvNFe().LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = versaoTexto(versao);
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
    // The version is looked up only when the address step has left none, so a version already
    // fixed for this call is kept.
    if (FPVersaoServico.empty()) FPVersaoServico = ZvNFe().LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

void TNFeWebService::FinalizarChamada() {
    ZvNFe().SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
    ZvNFe().SetStatus(stIdle);
}

// In the 44-digit access key, characters 21 and 22 hold the model, after state (2), year and month
// (4) and CNPJ (14). The key must come without a prefix, which would shift the positions. An empty
// key or unknown model falls back to the configured model.
TpcnModeloDF TNFeWebService::ModeloDaChave(const std::string& AChave) {
    const std::string chave = str::Trim(AChave);
    if (!chave.empty()) {
        bool ok = false;
        const TpcnModeloDF m = CodigoToModeloDF(ok, str::Copy(chave, 21, 2));
        if (ok) return m;
    }
    return ConfNFe().Geral().ModeloDF;
}

// In the two SVC contingency modes the address depends on the contingency authority alone and the
// state code is ignored; otherwise the state's own abbreviation is used.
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
    // VersaoBase is the version asked for; what the lookup leaves in versao is the version the
    // request will carry.
    double versao = VersaoBase;
    ZvNFe().LerServicoDeParams(ModeloDFToPrefixo(modelo), autoridade, ambiente, LayOutToServico(layout),
                               versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = versaoTexto(versao);
}

// The first note decides the version for the whole batch; an empty batch uses the configured one.
// The version goes back through VersaoDF, which the address step needs afterwards.
void TNFeWebService::IniciarServicoDoLote(TNotasFiscais& notas, TpcnVersaoDF& VersaoDF) {
    bool ok = false;
    VersaoDF =
        notas.Count() == 0 ? ConfNFe().Geral().VersaoDF : NumeroToVersaoDF(ok, notas[0].NFe().infNFe.Versao);
    // The qualified name is needed: a virtual call would reach the override in the batch classes,
    // which calls this method again without end.
    TNFeWebService::IniciarServico();
    // The batch's own version decides whether the envelope has a header.
    FPHeaderElement = VersaoDF < ve400 ? FOldHeaderElement : std::string();
}

// Takes model and state from the first note, or from the configuration when the batch is empty,
// and returns the state and environment used. VersaoDF must already have been set by
// IniciarServicoDoLote.
void TNFeWebService::DefinirURLDoLote(TNotasFiscais& notas, TpcnVersaoDF VersaoDF, TLayOut autorizacao,
                                      TLayOut antigo, int& cUF, TpcnTipoAmbiente& tpAmb) {
    TpcnModeloDF modelo = ConfNFe().Geral().ModeloDF;
    cUF = ConfNFe().WebServices().UFCodigo();
    if (notas.Count() > 0) {
        const TNFe& nfe = notas[0].NFe();
        bool ok = false;
        modelo = CodigoToModeloDF(ok, std::to_string(nfe.Ide.modelo));
        cUF = nfe.Ide.cUF;
        // A note made for one environment must not go to the other, so a mismatch stops the call
        // before any address is looked up. Only the first note is compared.
        if (nfe.Ide.tpAmb != ConfNFe().WebServices().Ambiente)
            throw EZvNFeException(
                "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                "(Configuracoes.WebServices.Ambiente)");
    }
    tpAmb = ConfNFe().WebServices().Ambiente;
    FPVersaoServico.clear();
    FPURL.clear();
    // The layout is chosen before LerServico because the lookup is made by it, and
    // DefinirServicoEAction later tests the same field to pick the service names.
    FPLayout = ZvNFe().EhAutorizacao(VersaoDF, modelo, cUF) ? autorizacao : antigo;
    LerServico(modelo, Autoridade(cUF), tpAmb, FPLayout, VersaoDFToNumero(VersaoDF));
}

// Copies a protocol into a note and, when Processar is set, joins note and protocol into one
// processed document. XMLNota, when given, replaces the note's signed XML and also switches off
// the digest comparison.
void TNFeWebService::AnexarProtocolo(NotaFiscal& nota, const TProcNFe& prot, const std::string& XMLprot,
                                     bool Processar, const std::string* XMLNota) {
    // The digest is checked before the first assignment, so a protocol belonging to other content
    // raises an error and leaves the note untouched. An answer without a digest is accepted.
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
    // For a refused note the status and reason are still recorded above, but its XML and files
    // stay as they were.
    if (!Processar) return;

    TProcNFe proc;
    // The note is about to be nested inside another document, where an XML declaration is not
    // allowed.
    proc.XML_NFe = RemoverDeclaracaoXML(XMLNota ? *XMLNota : nota.XMLAssinado());
    proc.XML_prot = XMLprot;
    proc.Versao = FPVersaoServico;
    CopiarOpcoesGerador(proc.Gerador.Opcoes);
    // Nothing written (no signed note, no protocol): the note keeps its XML
    // rather than becoming an empty document.
    if (!proc.GerarXML() && proc.Gerador.ArquivoFormatoXML.empty()) {
        // This point needs both a false result and no text; a false result that still produced a
        // document is accepted. The generator's alerts are joined with "; " to give the reason.
        std::string motivo;
        for (const std::string& a : proc.Gerador.ListaDeAlertas) motivo += (motivo.empty() ? "" : "; ") + a;
        throw EZvNFeException("Falha ao montar o XML processado do documento " + nota.NumID() +
                              (motivo.empty() ? std::string(".") : ": " + motivo));
    }
    nota.SetXMLOriginal(proc.Gerador.ArquivoFormatoXML);

    // Saving comes after SetXMLOriginal because SalvarNotaProcessada writes that text. With
    // SalvarApenasNFeProcessadas on, a note that does not count as processed is skipped.
    TArquivosConfNFe& arquivos = ConfNFe().Arquivos();
    if (arquivos.Salvar && (!arquivos.SalvarApenasNFeProcessadas || nota.Processada()))
        SalvarNotaProcessada(nota);
}

void TNFeWebService::SalvarNotaProcessada(NotaFiscal& nota) {
    std::string escrito;
    std::error_code ec;
    // A file the note was loaded from or saved to is updated in place. The error code form of
    // exists keeps an unreadable path from throwing; it simply counts as absent.
    if (!nota.NomeArq().empty() && std::filesystem::exists(nota.NomeArq(), ec)) {
        ZvNFe().Gravar(nota.NomeArq(), nota.XMLOriginal());
        escrito = nota.NomeArq();
    }
    // The note is also saved under its computed name, unless that is the file just written. When
    // no file was updated, escrito is empty and so differs from a computed path.
    if (nota.CalcularNomeArquivoCompleto() != escrito) nota.GravarXML();
}

// ---- TNFeRecepcao ------------------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TZvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {
    // Clear also creates the two answer objects that TratarResposta and MontarMsgLog dereference
    // without a test, so the constructor must run it.
    TNFeRecepcao::Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

std::string TNFeRecepcao::Lote() const { return str::Trim(FLote); }
std::string TNFeRecepcao::Recibo() const { return str::Trim(FRecibo); }

// Resets the results of the last send. The batch number and the synchronous and zip flags are not
// touched, so a caller who reuses the object sets them again, as Envia does.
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
    // The limits are checked before the service starts: one note for NFC-e, fifty for NF-e. The
    // configured model decides here, not that of the notes, and NFC-e turns the synchronous flag
    // on whatever the caller chose.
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

// Up to 3.10 the names are fixed here and replace whatever the lookup gave; from 4.00 on the
// looked-up names are kept and only empty ones are filled in.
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
        // The suffix is appended, so the action must be fresh from DefinirURL on each call. In
        // 4.00 "/nfeAutorizacaoLote" becomes "/nfeAutorizacaoLoteZIP"; before it, "NfeAutorizacao"
        // becomes "NfeAutorizacaoLoteZip".
        FPSoapAction += FVersaoDF < ve400 ? "LoteZip" : "ZIP";
        FPBodyElement = "nfeDadosMsgZip";
    } else {
        FPBodyElement = "nfeDadosMsg";
    }
}

void TNFeRecepcao::DefinirDadosMsg() {
    std::string indSinc;
    // The synchronous indicator is left out only when the old layout, a model other than NFC-e and
    // a version below 3.10 all coincide.
    if (FPLayout == LayNfeAutorizacao || ConfNFe().Geral().ModeloDF == moNFCe || FVersaoDF >= ve310)
        indSinc = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";
    std::string notas;
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        const std::string& xml = (*FNotasFiscais)[i].XMLAssinado();
        // Only the span from "<NFe" to "</NFe>" is taken, so an XML declaration or an outer
        // element around the note does not enter the batch. The search respects case, so
        // "<nfeProc" is not mistaken for the note. A note lacking either tag adds nothing.
        const std::size_t a = xml.find("<NFe");
        const std::size_t b = a == std::string::npos ? a : xml.find("</NFe>", a);
        if (b == std::string::npos) continue;
        notas += "<NFe" + xml.substr(a + 4, b - a - 4) + "</NFe>";
    }
    FPDadosMsg = "<enviNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"" + FPVersaoServico +
                 "\"><idLote>" + Lote() + "</idLote>" + indSinc + notas + "</enviNFe>";
    // The declaration is added only inside the compressed data, which forms a document of its own;
    // the plain text is sent without one.
    if (FZipado) FPDadosMsg = gzipBase64(std::string(kDeclaracaoXMLUTF8) + FPDadosMsg);
    if (FPDadosMsg.size() > kTamanhoMaximoDados)
        LevantarErro("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                     std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    // A receipt left from an earlier send must not survive, because Envia and CarimboArquivo
    // decide by whether one is present.
    FRecibo.clear();
}

// Tells which of the two answer objects holds the reply. TratarResposta, MontarMsgLog and
// CarimboArquivo all ask here and so stay in step. An NF-e below 3.10 is asynchronous even with
// the synchronous flag on.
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
        // Here success means only that the batch was accepted for processing; the notes have no
        // protocol yet, and Envia goes on with the receipt.
        return FcStat == 103;
    }

    // A synchronous answer is read with the parser for a single-note query, so its root element is
    // renamed to the one that parser's type is named after: "<retEnviNFe>...</retEnviNFe>" becomes
    // "<retConsSitNFe>...</retConsSitNFe>".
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
    // The note's own status and reason take precedence over those of the batch: batch status 104
    // with protocol status 100 gives FcStat 100. The tests below therefore use r.cStat, which
    // keeps the batch status.
    FcStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
    FxMotivo = !r.protNFe.xMotivo.empty() ? r.protNFe.xMotivo : r.xMotivo;
    FPMsg = FxMotivo;
    // A synchronous request the authority only received (103 with a
    // receipt) is not refused: the send sequence fetches it by receipt.
    if (r.cStat == 103 && !Recibo().empty()) return true;
    // Both levels must agree: the batch was handled and the note's protocol has a processed
    // status. A handled batch with a refused note gives false.
    const bool resultado = r.cStat == 104 && TZvNFe::CstatProcessado(r.protNFe.cStat);
    if (resultado) {
        FProtocolo = r.protNFe.nProt;
        if (NotaFiscal* nota = notaDaChave(*FNotasFiscais, r.protNFe.chNFe)) {
            // A copy is completed with the environment and application version of the outer
            // answer, leaving the parsed answer as received. A key that matches no note attaches
            // nothing and does not change the result.
            TProcNFe prot = r.protNFe;
            prot.tpAmb = r.tpAmb;
            prot.verAplic = r.verAplic;
            AnexarProtocolo(*nota, prot, r.XMLprotNFe, true);
        }
    }
    return resultado;
}

std::string TNFeRecepcao::MontarMsgLog() {
    // Reads the object that TratarResposta filled; the other one is still empty from Clear.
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

// Besides returning the number for the file name, this changes FPArqResp in the synchronous case,
// so that the response file is named after its content. Clear sets it back to "rec".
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
        // This has to run before the answer object is replaced below, since the old answer is what
        // tells which notes to reset. In the constructor there is no earlier answer and the loop
        // is skipped.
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

// Asks for the batch result until it is no longer being processed or the attempts run out, then
// applies the protocols. Here the result of the inherited Executar means "ask again", as
// TratarResposta defines it.
bool TNFeRetRecepcao::Executar() {
    ZvNFe().SetStatus(stNFeRetRecepcao);
    bool processando = false;
    try {
        // Held by reference, so a waiting time that the status service adjusted earlier is the one
        // used here.
        const TWebServicesConf& ws = ConfNFe().WebServices();
        if (ws.AguardarConsultaRet > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ws.AguardarConsultaRet));
        // At least one second passes between polls, however small the configured interval.
        const int intervalo = std::max(1000, ws.IntervaloTentativas());
        int contador = 0;
        processando = TNFeWebService::Executar();
        // The first request is not counted: with Tentativas at 5, up to 6 requests are made.
        while (processando && ws.Tentativas() > contador) {
            ++contador;
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
            processando = TNFeWebService::Executar();
        }
    } catch (...) {
        // FinalizarChamada of this class leaves the status alone, so it must be set back here on
        // failure and again below on the normal way out.
        ZvNFe().SetStatus(stIdle);
        throw;
    }
    ZvNFe().SetStatus(stIdle);
    // FcStat must be tested first, since AplicarProtocolos overwrites it with the status of a
    // note. A batch still in process after the last attempt ends as false, with its protocols not
    // applied.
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
        // As in the send service, only 4.00 keeps looked-up names; the older versions use the
        // fixed ones above.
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
    // True means the batch is still being processed and Executar should ask again; it does not
    // mean success.
    return FcStat == 105;
}

// Gives each protocol to its note, builds the message for the caller and reports whether at least
// one note was confirmed. Protocols whose key is not in the collection are passed over.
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
        // The last argument is false for a refused note, which then receives status and reason but
        // keeps its XML.
        AnexarProtocolo(*nota, prot, item.XMLprotDFe, TZvNFe::CstatProcessado(item.cStat));
    }
    bool algumaConfirmada = false, todasConfirmadas = true;
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        const bool c = (*FNotasFiscais)[i].Confirmada();
        algumaConfirmada = algumaConfirmada || c;
        todasConfirmadas = todasConfirmadas && c;
    }
    // The reason taken from the first protocol is replaced by a list of the notes left out. Note
    // 12 with status 204 and message "x" gives the line "12->204-x".
    if (!todasConfirmadas) {
        FPMsg = "Nota(s) não confirmadas:\n";
        for (int i = 0; i < FNotasFiscais->Count(); ++i) {
            NotaFiscal& n = (*FNotasFiscais)[i];
            if (n.Confirmada()) continue;
            FPMsg +=
                std::to_string(n.NFe().Ide.nNF) + "->" + std::to_string(n.cStat()) + "-" + n.Msg() + "\n";
        }
    }
    // Key, protocol number and status describe only the first note of the batch; for the others
    // the notes themselves must be consulted.
    if (r.ProtDFe.Count() > 0) {
        const TProtDFeCollectionItem& p = r.ProtDFe.Items(0);
        FChaveNFe = p.chDFe;
        FProtocolo = p.nProt;
        FcStat = p.cStat;
    }
    // One confirmed note is enough: with two of three confirmed the result is true, and FPMsg
    // names the third. With an empty collection it is false.
    return algumaConfirmada;
}

// Replaces the inherited version without calling it, so the component's status does not drop to
// idle between two polls; Executar resets it at the end.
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
    // Unlike the batch services, this one has no notes to go by, so version, model and state all
    // come from the configuration.
    if (g.VersaoDF >= ve400) {
        if (FPServico.empty()) FPServico = R + "NFeStatusServico4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeStatusServicoNF";
    } else if (ConfNFe().WebServices().UFCodigo() == 29 && g.ModeloDF == moNFe && g.VersaoDF == ve310 &&
               g.FormaEmissao == teNormal) {
        // This exception needs state code 29, NF-e, version 3.10 and normal emission together. Its
        // action also carries the operation name, while the other old services use the service
        // name alone.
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
        // Dates count in days, hence the factor 24 * 60. The fraction is cut, so the gap must
        // reach 51 minutes. An answer of 11:00 read at 10:00 is 60 minutes off and, if the state
        // has no summer time then, is stored as 10:00.
        const double minutos = std::abs(r.dhRecbto - Now()) * 24 * 60;
        if (static_cast<long long>(minutos) > 50 && !HorarioDeVeraoNaUF(FcUF, r.dhRecbto))
            FdhRecbto = r.dhRecbto - 1.0 / 24;
    }
    FTMed = r.tMed;
    FdhRetorno = r.dhRetorno;
    FxObs = r.xObs;
    FPMsg = FxMotivo + "\n" + FxObs;
    // The average time in seconds becomes the wait in milliseconds before the first receipt poll:
    // 3 gives 3000. This changes the shared configuration and so affects later sends.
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

// The exception's own text is not used; the caller gets this fixed message whatever the cause.
std::string TNFeStatusServico::MontarMsgErro(const std::exception&) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- TWebServices ---------------------------------------------------------------------------------

TWebServices::TWebServices(TZvNFe& AOwner) : FZvNFe(&AOwner) {
    // The services keep pointers to the owner's collections, so the owner must have its notes and
    // events ready before this constructor runs and must keep them alive longer than the services.
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais());
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais());
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais());
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe());
}

TWebServices::~TWebServices() {
    // Releases the services in a fixed order; left to the language, they would go in the reverse
    // order of their declaration.
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FConsulta.reset();
    FEnvEvento.reset();
}

// Sends the batch and, when the answer is only a receipt, fetches the result with it. Failure is
// reported through LevantarErro, which this code relies on not to return, so the only value given
// back is true.
bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
    FEnviar->Clear();
    // Clearing the poll service before sending also removes from the notes the protocol data of
    // its previous answer.
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    FEnviar->SetSincrono(ASincrono);
    FEnviar->SetZipado(AZipado);
    if (!FEnviar->Executar()) FEnviar->LevantarErro(FEnviar->Msg());
    // The client's own flag: an NFC-e goes synchronously whatever was asked.
    if (FEnviar->Sincrono() && (FEnviar->Recibo().empty() || FEnviar->cStat() != 103)) return true;
    // Reached by an asynchronous send, or by a synchronous one answered with 103 and a receipt; in
    // both cases the notes still lack their protocols.
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar()) FRetorno->LevantarErro(FRetorno->Msg());
    return true;
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

}  // namespace zv
