/*
 * Runs the Pix, immediate-charge and due-date-charge calls against a payment provider through one
 * shared request routine. A public method logs its arguments, checks them, fills a path, a query
 * or a JSON body, and hands these to Executar with the one HTTP status it counts as success. The
 * caller fills the request object first, then calls the method, and on true reads the response
 * object, on false the problem object. These objects are wiped during each request, so a result
 * has to be read or copied before the next call on the same endpoint. A failed check stops the
 * call before that wipe, leaving request and earlier results in place.
 */
#include <functional>

#include "pix/psp/zv_psp.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

namespace {

using Consulta = std::vector<std::pair<std::string, std::string>>;

// Query date-times: no zone conversion, milliseconds and "Z".
std::string dataConsulta(TDateTime dt) { return FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz'Z'", dt); }
// Date-times of the log lines.
std::string dataLog(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }
// Capitalised form for log lines only; the query string writes its own lowercase "true" and
// "false".
std::string booleano(bool b) { return b ? "True" : "False"; }
// Text that is already valid UTF-8, plain ASCII included, passes unchanged; anything else is taken
// as ANSI and converted, so accented answers in either encoding reach the JSON reader as UTF-8.
std::string utf8(const std::string& s) { return str::IsValidUtf8(s) ? s : str::AnsiToUtf8(s); }

}  // namespace

// ---- TZvPixEndPoint -----------------------------------------------------

TZvPixEndPoint::TZvPixEndPoint(TZvPSP* psp, std::string endPoint)
    : fPSP(psp), fHTTP(psp ? &psp->fHttpSend : nullptr), fpEndPoint(std::move(endPoint)) {
    // The initialiser above tests psp before taking the address of its HTTP object, so a null
    // pointer gets as far as this exception. Derived constructors can use psp in their bodies
    // because this check has already run.
    if (!psp) throw EZvPixException("Componente ZvPSP não atribuido");
}

void TZvPixEndPoint::Clear() { fProblema.Clear(); }

// Writes only from log level 2 upwards. The public methods call it before their checks, so a
// rejected call still leaves its arguments in the log.
void TZvPixEndPoint::Registrar(const std::string& linha) const {
    if (fPSP->NivelDeLog() >= 2) fPSP->RegistrarNoLog(linha);
}

// Callers carry on after this call as if the check had passed, so they depend on it not returning.
void TZvPixEndPoint::Levantar(const EZvPixException& e) const { fPSP->RegistrarELevantar(e); }

// A value of blanks only counts as missing, in line with the trimming done when the value becomes
// a path segment.
void TZvPixEndPoint::ExigirParametro(std::string_view valor, std::string_view nome) const {
    if (str::Trim(valor).empty())
        fPSP->RegistrarELevantar(
            EZvPixException(str::Format("Parâmetros %s inválido ou não informado", {nome})));
}

// Stops a write call whose request object was never filled, or was emptied by the previous
// request.
void TZvPixEndPoint::ExigirObjeto(const TZvPIXSchema& objeto, std::string_view nome) const {
    if (objeto.IsEmpty())
        fPSP->RegistrarELevantar(EZvPixException(str::Format("Objeto %s não preenchido", {nome})));
}

// Adds the payer filter to a query. Punctuation is dropped first: "123.456.789-09" becomes
// "12345678909", whose 11 digits give the key "cpf", while a 14-digit number gives "cnpj". Input
// without a digit means no filter and adds nothing.
void TZvPixEndPoint::AdicionarDocumento(Consulta& consulta, std::string_view cpfCnpj) const {
    const std::string digitos = str::OnlyNumber(cpfCnpj);
    if (digitos.empty()) return;
    // The validator answers with an error text, empty when the number is accepted.
    const std::string erro = TZvValidador::ValidarCNPJouCPF(digitos);
    if (!erro.empty()) fPSP->RegistrarELevantar(EZvPixException(erro));
    consulta.emplace_back(digitos.size() > 11 ? "cnpj" : "cpf", digitos);
}

// Sends one request and returns true only if the status equals sucesso and the answer could be
// read into resposta. A null corpo sends no body. The order matters: corpo is copied into the HTTP
// document before Clear empties the request object, and resposta is filled after it, since
// resposta is itself one of the members being cleared.
bool TZvPixEndPoint::Executar(const std::string& method, const std::vector<std::string>& segmentos,
                              const Consulta& consulta, const std::string* corpo, int sucesso,
                              TZvPIXSchema& resposta) {
    fPSP->PrepararHTTP();
    fPSP->fURLPathParams = segmentos;
    for (const auto& [nome, valor] : consulta) fPSP->fURLQueryParams.Add(nome, valor);
    if (corpo) {
        // The adjustment works on a copy because corpo is const, and the document is set
        // afterwards so that it carries the adjusted text.
        std::string body = *corpo;
        fPSP->AjustarCorpoRequisicao(method, fpEndPoint, body);
        fHTTP->Document = body;
        fHTTP->MimeType = "application/json";
    }
    // The request object is consumed by the call, whatever its outcome.
    Clear();
    int codigo = 0;
    std::string respostaHttp;
    fPSP->AcessarEndPoint(method, fpEndPoint, codigo, respostaHttp);
    // The match is exact: where 201 is expected, a 200 takes the error path below.
    if (codigo == sucesso) {
        try {
            resposta.setAsJSON(utf8(respostaHttp));
            return true;
        } catch (const std::exception& e) {
            // A success status over an answer we cannot read is no success:
            // the caller gets the status, the reason and the body as they came.
            resposta.Clear();
            fProblema.Clear();
            fPSP->CompletarProblemaHttp(fProblema);
            if (fPSP->NivelDeLog() >= 2)
                fPSP->RegistrarNoLog(std::string("  Resposta inválida: ") + e.what());
            return false;
        }
    }
    // For any other status the details go into fProblema, and resposta stays as Clear left it.
    fPSP->TratarRetornoComErro(codigo, respostaHttp, fProblema);
    return false;
}

// ---- /pix ---------------------------------------------------------------

TZvPixEndPointPix::TZvPixEndPointPix(TZvPSP* psp) : TZvPixEndPoint(psp, "/pix") {}

// The base call empties the problem object, so an old error does not survive next to a new result.
// A new request or response member must be added here too, or it would carry over into the next
// call.
void TZvPixEndPointPix::Clear() {
    TZvPixEndPoint::Clear();
    fDevolucao.Clear();
    fDevolucaoSolicitada.Clear();
    fPix.Clear();
    fPixConsultados.Clear();
}

bool TZvPixEndPointPix::ConsultarPix(const std::string& e2eid) {
    Registrar("ConsultarPix( " + e2eid + " )");
    ExigirParametro(e2eid, "e2eid");
    // The format of the end-to-end id is checked only in Bacen mode; otherwise any non-blank id is
    // sent.
    if (fPSP->IsBacen()) {
        const std::string erro = ConferirEndToEndId(e2eid);
        if (!erro.empty()) Levantar(EZvPixException(erro));
    }
    return Executar("GET", {str::Trim(e2eid)}, {}, nullptr, 200, fPix);
}

bool TZvPixEndPointPix::ConsultarPixRecebidos(TDateTime Inicio, TDateTime Fim, const std::string& TxId,
                                              const std::string& CpfCnpj, int PagAtual, int ItensPorPagina) {
    Registrar("ConsultarPixRecebidos( " + dataLog(Inicio) + ", " + dataLog(Fim) + ", " + TxId + ", " +
              CpfCnpj + ", " + std::to_string(PagAtual) + ", " + std::to_string(ItensPorPagina) + " )");
    Consulta consulta{{"inicio", dataConsulta(Inicio)}, {"fim", dataConsulta(Fim)}};
    const std::string txid = str::Trim(TxId);
    // The two keys go together: txIdPresente is sent only along with a txid, and a blank TxId
    // leaves both out, so the list is not filtered by it.
    if (!txid.empty()) {
        consulta.emplace_back("txid", txid);
        consulta.emplace_back("txIdPresente", "true");
    }
    AdicionarDocumento(consulta, CpfCnpj);
    // Page number and page size are independent, and zero or a negative value omits the key. With
    // PagAtual 0 and ItensPorPagina 50, only paginacao.itensPorPagina=50 is sent.
    if (PagAtual > 0) consulta.emplace_back("paginacao.paginaAtual", std::to_string(PagAtual));
    if (ItensPorPagina > 0) consulta.emplace_back("paginacao.itensPorPagina", std::to_string(ItensPorPagina));
    return Executar("GET", {}, consulta, nullptr, 200, fPixConsultados);
}

bool TZvPixEndPointPix::SolicitarDevolucaoPix(const std::string& e2eid, const std::string& idDevolucao) {
    Registrar("SolicitarDevolucaoPix( " + e2eid + ", " + idDevolucao + " )");
    ExigirParametro(e2eid, "e2eid");
    // Outside Bacen mode a blank idDevolucao is accepted here, unlike in ConsultarDevolucaoPix,
    // which requires it in both modes.
    if (fPSP->IsBacen()) ExigirParametro(idDevolucao, "idDevolucao");
    ExigirObjeto(fDevolucaoSolicitada, "DevolucaoSolicitada");
    // Serialised into a local string because Executar clears fDevolucaoSolicitada while the
    // request is under way.
    const std::string corpo = fDevolucaoSolicitada.AsJSON();
    return Executar("PUT", {str::Trim(e2eid), "devolucao", str::Trim(idDevolucao)}, {}, &corpo, 201,
                    fDevolucao);
}

bool TZvPixEndPointPix::ConsultarDevolucaoPix(const std::string& e2eid, const std::string& idDevolucao) {
    Registrar("ConsultarDevolucaoPix( " + e2eid + ", " + idDevolucao + " )");
    ExigirParametro(e2eid, "e2eid");
    ExigirParametro(idDevolucao, "idDevolucao");
    return Executar("GET", {str::Trim(e2eid), "devolucao", str::Trim(idDevolucao)}, {}, nullptr, 200,
                    fDevolucao);
}

// ---- /cob ---------------------------------------------------------------

TZvPixEndPointCob::TZvPixEndPointCob(TZvPSP* psp) : TZvPixEndPoint(psp, "/cob") {
    // The mode is read once, at construction, and copied to the five schemas; nothing in this
    // class refreshes it if the component's mode changes later.
    const bool bacen = psp->IsBacen();
    fCobCompleta.setIsBacen(bacen);
    fCobRevisada.setIsBacen(bacen);
    fCobsConsultadas.setIsBacen(bacen);
    fCobSolicitada.setIsBacen(bacen);
    fCobGerada.setIsBacen(bacen);
}

void TZvPixEndPointCob::Clear() {
    TZvPixEndPoint::Clear();
    fCobCompleta.Clear();
    fCobRevisada.Clear();
    fCobsConsultadas.Clear();
    fCobSolicitada.Clear();
    fCobGerada.Clear();
}

bool TZvPixEndPointCob::CriarCobrancaImediata(const std::string& TxId) {
    Registrar("CriarCobrancaImediata( " + TxId + " )");
    ExigirObjeto(fCobSolicitada, "CobSolicitada");
    const std::string corpo = fCobSolicitada.AsJSON();
    const std::string txid = str::Trim(TxId);
    // Without a txid the charge is created by POST on the bare endpoint; with one it is a PUT on
    // that txid. Both expect 201 and fill fCobGerada.
    if (txid.empty()) return Executar("POST", {}, {}, &corpo, 201, fCobGerada);
    return Executar("PUT", {txid}, {}, &corpo, 201, fCobGerada);
}

bool TZvPixEndPointCob::RevisarCobrancaImediata(const std::string& TxId) {
    Registrar("RevisarCobrancaImediata( " + TxId + " )");
    ExigirParametro(TxId, "txid");
    ExigirObjeto(fCobRevisada, "CobRevisada");
    const std::string corpo = fCobRevisada.AsJSON();
    // The revised charge lands in fCobGerada, the same object that creation fills, and not in
    // fCobRevisada, which holds only the request.
    return Executar("PATCH", {str::Trim(TxId)}, {}, &corpo, 200, fCobGerada);
}

bool TZvPixEndPointCob::ConsultarCobrancaImediata(const std::string& TxId, int Revisao) {
    Registrar("ConsultarCobrancaImediata( " + TxId + ", " + std::to_string(Revisao) + " )");
    ExigirParametro(TxId, "txid");
    Consulta consulta;
    // Zero stands for no particular revision and leaves the key out.
    if (Revisao != 0) consulta.emplace_back("revisao", std::to_string(Revisao));
    return Executar("GET", {str::Trim(TxId)}, consulta, nullptr, 200, fCobCompleta);
}

namespace {

// The query of a list of charges, immediate or due-date.
Consulta consultaCobrancas(TDateTime inicio, TDateTime fim, bool locationPresente,
                           TZvPIXStatusCobranca status, int pagAtual, int itensPorPagina,
                           const std::function<void(Consulta&)>& documento) {
    Consulta consulta{{"inicio", dataConsulta(inicio)}, {"fim", dataConsulta(fim)}};
    // The document filter comes in as a callback because AdicionarDocumento is a member of the
    // endpoint and this is a free function. An invalid document raises here, before a request is
    // prepared.
    documento(consulta);
    // Sent in both cases, so false is passed on as an explicit value and not as a missing filter.
    consulta.emplace_back("locationPresente", locationPresente ? "true" : "false");
    // stcNENHUM means charges of any status, expressed by omitting the key.
    if (status != stcNENHUM) consulta.emplace_back("status", StatusCobrancaToTexto(status));
    if (pagAtual > 0) consulta.emplace_back("paginacao.paginaAtual", std::to_string(pagAtual));
    if (itensPorPagina > 0) consulta.emplace_back("paginacao.itensPorPagina", std::to_string(itensPorPagina));
    return consulta;
}

}  // namespace

bool TZvPixEndPointCob::ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string& CpfCnpj,
                                           bool LocationPresente, TZvPIXStatusCobranca AStatus, int PagAtual,
                                           int ItensPorPagina) {
    Registrar("ConsultarCobrancas( " + dataLog(Inicio) + ", " + dataLog(Fim) + ", " + CpfCnpj + ", " +
              booleano(LocationPresente) + ", " + StatusCobrancaToTexto(AStatus) + ", " +
              std::to_string(PagAtual) + ", " + std::to_string(ItensPorPagina) + " )");
    const Consulta consulta =
        consultaCobrancas(Inicio, Fim, LocationPresente, AStatus, PagAtual, ItensPorPagina,
                          [&](Consulta& c) { AdicionarDocumento(c, CpfCnpj); });
    return Executar("GET", {}, consulta, nullptr, 200, fCobsConsultadas);
}

// ---- /cobv --------------------------------------------------------------

TZvPixEndPointCobV::TZvPixEndPointCobV(TZvPSP* psp) : TZvPixEndPoint(psp, "/cobv") {}

void TZvPixEndPointCobV::Clear() {
    TZvPixEndPoint::Clear();
    fCobVCompleta.Clear();
    fCobVRevisada.Clear();
    fCobsVConsultadas.Clear();
    fCobVSolicitada.Clear();
    fCobVGerada.Clear();
}

// Unlike an immediate charge, a due-date charge has no POST variant here: the txid is mandatory
// and the call is always a PUT.
bool TZvPixEndPointCobV::CriarCobranca(const std::string& TxId) {
    // The log text differs from the method name, which keeps these lines apart from those of the
    // immediate charges.
    Registrar("CriarCobrancaVencimento( " + TxId + " )");
    ExigirParametro(TxId, "txid");
    ExigirObjeto(fCobVSolicitada, "CobVSolicitada");
    const std::string corpo = fCobVSolicitada.AsJSON();
    return Executar("PUT", {str::Trim(TxId)}, {}, &corpo, 201, fCobVGerada);
}

bool TZvPixEndPointCobV::RevisarCobranca(const std::string& TxId) {
    Registrar("RevisarCobranca(" + TxId + ")");
    ExigirParametro(TxId, "txid");
    ExigirObjeto(fCobVRevisada, "CobVRevisada");
    const std::string corpo = fCobVRevisada.AsJSON();
    // As with immediate charges, the answer to a revision goes to the object that creation fills,
    // here fCobVGerada.
    return Executar("PATCH", {str::Trim(TxId)}, {}, &corpo, 200, fCobVGerada);
}

bool TZvPixEndPointCobV::ConsultarCobranca(const std::string& TxId, int Revisao) {
    Registrar("ConsultarCobrancaVencimento( " + TxId + ", " + std::to_string(Revisao) + " )");
    ExigirParametro(TxId, "txid");
    Consulta consulta;
    if (Revisao != 0) consulta.emplace_back("revisao", std::to_string(Revisao));
    return Executar("GET", {str::Trim(TxId)}, consulta, nullptr, 200, fCobVCompleta);
}

bool TZvPixEndPointCobV::ConsultarCobrancas(TDateTime aInicio, TDateTime aFim, const std::string& aCpfCnpj,
                                            bool aLocationPresente, TZvPIXStatusCobranca aStatus,
                                            int aPagAtual, int aItensPorPagina) {
    Registrar(str::Format(
        "ConsultarCobrancas(%s, %s, %s, %s, %s, %s, %s)",
        {dataLog(aInicio), dataLog(aFim), aCpfCnpj, booleano(aLocationPresente),
         StatusCobrancaToTexto(aStatus), std::to_string(aPagAtual), std::to_string(aItensPorPagina)}));
    // Shares the query builder with the immediate charges, so a change to its keys affects both
    // lists; only the endpoint and the response object differ.
    const Consulta consulta =
        consultaCobrancas(aInicio, aFim, aLocationPresente, aStatus, aPagAtual, aItensPorPagina,
                          [&](Consulta& c) { AdicionarDocumento(c, aCpfCnpj); });
    return Executar("GET", {}, consulta, nullptr, 200, fCobsVConsultadas);
}

}  // namespace zv
