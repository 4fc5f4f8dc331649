/*
 * Carries out standard PIX calls on Shipay, which works with orders, and also offers Shipay's own
 * order operations. For "/cob" and "/pix" the overrides rewrite body, path, query and method, and
 * the response hook turns the order that comes back into the standard JSON and status code. The
 * direct operations go through Enviar and leave their answers in the order objects. fOrder links
 * the two halves of a new charge: it is filled when the request is translated and read again when
 * the answer is. Access relies on a token that is renewed or replaced when its time runs out.
 */
#include "pix/psp/psp_shipay.h"

#include <cstdlib>
#include <sstream>

#include "pix/pix_brcode.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Converts only text that is not valid UTF-8; converting valid text a second time would garble its
// accents.
std::string utf8Shipay(const std::string& s) { return str::IsValidUtf8(s) ? s : str::AnsiToUtf8(s); }
// Turns an order id in UUID form, 36 characters, into a 32-character txid.
// DefinirParametrosDeCaminho puts the dashes back when such a txid is used to address the order.
std::string semTracos(const std::string& s) { return str::StringReplace(s, "-", ""); }
bool contemTexto(const std::string& s, const std::string& parte) { return s.find(parte) != std::string::npos; }

// Whole seconds from a to b, never negative.
int segundosEntre(TDateTime a, TDateTime b) {
    return static_cast<int>(std::llabs(MilliSecondsBetween(a, b)) / 1000);
}

// yyyy-mm-ddThh:nn:ss of the value as it is.
std::string dataHoraShipay(TDateTime dt) { return FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", dt); }

void adicionarInfo(TZvPIXInfoAdicionalArray& infos, const std::string& nome, const std::string& valor) {
    auto& i = infos.New();
    i.setNome(nome);
    i.setValor(valor);
}

// An order that was paid and then refunded, or whose refund is pending, remains a concluded
// charge; the refund is reported separately by ShipayStatusToStatusDevolucao. Cancelled and
// expired orders both appear as removed by the provider.
TZvPIXStatusCobranca ShipayStatusToStatusCobranca(TShipayOrderStatus s) {
    switch (s) {
        case spsPending:
        case spsPendingV:
            return stcATIVA;
        case spsApproved:
        case spsRefunded:
        case spsRefundPending:
            return stcCONCLUIDA;
        case spsCancelled:
        case spsExpired:
            return stcREMOVIDA_PELO_PSP;
        default:
            return stcNENHUM;
    }
}

// A refund Shipay still has pending is in process, not made: until it is
// "refunded" the payment may yet stand (an order back at "approved").
TZvPIXStatusDevolucao ShipayStatusToStatusDevolucao(TShipayOrderStatus s) {
    switch (s) {
        // Seen from the refund side, an approved order still has its payment standing, so the
        // refund did not take place.
        case spsApproved:
            return stdNAO_REALIZADO;
        case spsRefunded:
            return stdDEVOLVIDO;
        case spsRefundPending:
        case spsPartial_Refunded:
            return stdEM_PROCESSAMENTO;
        default:
            return stdNENHUM;
    }
}

// A key the answer gives, when it is one.
template <class T>
void definirChave(T& destino, const std::string& chave) {
    // A text of no recognised key type is skipped, and `destino` keeps the key it had.
    if (IdentificarTipoChave(chave) != tchNenhuma) destino.setChave(chave);
}

// The EAN-13 check digit of twelve digits (GS1: weights 1 and 3 from the left).
char digitoEAN13(const std::string& doze) {
    // For "200001000000" the 2 weighs 1 and the 1, at index 5, weighs 3, so the sum is 5 and the
    // digit 10 - 5 = 5. The outer remainder turns 10 into 0 when the sum is a multiple of ten. The
    // argument must hold digits alone.
    int soma = 0;
    for (std::size_t i = 0; i < doze.size(); ++i) soma += (doze[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return static_cast<char>('0' + (10 - soma % 10) % 10);
}

}  // namespace

TZvPSPShipay::TZvPSPShipay(TZvComponent* AOwner) : TZvPSP(AOwner, "TZvPSPShipay") {
    fpIsBacen = false;
    // Both hooks capture `this` and are tied to this object. This one swaps the method before
    // sending, and the response hook below relies on seeing the swapped method.
    fpQuandoAcessarEndPoint = [this](const std::string& e, std::string& u, std::string& m) {
        ShipayQuandoAcessarEndPoint(e, u, m);
    };
    fpQuandoReceberRespostaEndPoint = [this](const std::string& e, const std::string& u, const std::string& m,
                                             int& c, std::string& r) {
        ShipayQuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
}

std::string TZvPSPShipay::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    // Any environment other than production uses the sandbox.
    return Ambiente == ambProducao ? URLProducao() : URLSandBox();
}

// Extends the base's list, so the names it already gives stay in use beside Shipay's two keys.
std::vector<std::string> TZvPSPShipay::NomesDeCredenciais() const {
    std::vector<std::string> nomes = TZvPSP::NomesDeCredenciais();
    nomes.insert(nomes.end(), {"access_key", "secret_key"});
    return nomes;
}

// The wallet list goes too, so the next charge that names no wallet has to fetch it again. fOrder
// and fOrderDueDate are requests and not answers; fill them after this call.
void TZvPSPShipay::Clear() {
    TZvPSP::Clear();
    fOrder.Clear();
    fOrderDueDate.Clear();
    fOrderCreated.Clear();
    fOrderInfo.Clear();
    fOrderList.Clear();
    fOrderError.Clear();
    fWallets.Clear();
}

// ---- Token life-cycle

void TZvPSPShipay::TratarRespostaAutenticacao(const std::string& URL, int ResultCode,
                                              const std::string& RespostaHttp) {
    const TZvJSONObject json = ExigirRespostaToken(URL, ResultCode, RespostaHttp);
    std::string token = json.AsString("access_token");
    std::string refresh = json.AsString("refresh_token");
    // Checked before anything is stored: an answer without an access token raises and leaves the
    // tokens and validity held so far unchanged. The refresh token, which may still have been
    // present, is wiped first.
    if (str::Trim(token).empty()) {
        WipeText(refresh);
        RegistrarELevantar(EZvPixHttpException("Erro de Autenticação"));
    }
    fpToken.Set(token);
    fpRefreshToken.Set(refresh);
    WipeText(token);
    WipeText(refresh);
    // The answer carries no validity of its own.
    fpValidadeToken = IncHour(Agora(), 4);
    // Set last, when both tokens and the validity are in place.
    fpAutenticado = true;
}

// Login sends the two keys and the client id in the JSON body, with no authorization header. The
// local copies of the keys are wiped once the JSON object has them, and the serialized text once
// the request has it.
void TZvPSPShipay::Autenticar() {
    LimparHTTP();
    const std::string url = ObterURLAmbiente(Ambiente()) + "/pdvauth";
    TZvJSONObject corpo;
    std::string access = AccessKey(), secret = SecretKey();
    corpo.AddString("access_key", access);
    corpo.AddString("secret_key", secret);
    corpo.AddString("client_id", ClientID());
    WipeText(access);
    WipeText(secret);
    std::string texto = corpo.ToJSON();
    DefinirCorpoJSON(texto);
    WipeText(texto);
    int codigo = 0;
    std::string resposta;
    TransmitirHttp("POST", url, codigo, resposta);
    // The document still holds both keys in plain text. It is wiped before the answer is handled,
    // since a refused login raises there and would skip a later wipe.
    WipeText(fHttpSend.Document);
    TratarRespostaAutenticacao(url, codigo, resposta);
    WipeText(resposta);
    WipeText(fHttpRespStream);
}

// The refresh token takes the place of the access token in the bearer header and the request has
// no body. The answer goes through the same handling as a login, so both tokens and the four-hour
// validity are replaced together.
void TZvPSPShipay::RenovarToken() {
    LimparHTTP();
    const std::string url = ObterURLAmbiente(Ambiente()) + "/refresh-token";
    std::string refresh = fpRefreshToken.Get();
    InserirBearer(refresh);
    WipeText(refresh);
    int codigo = 0;
    std::string resposta;
    TransmitirHttp("POST", url, codigo, resposta);
    TratarRespostaAutenticacao(url, codigo, resposta);
    WipeText(resposta);
    WipeText(fHttpRespStream);
}

void TZvPSPShipay::VerificarValidadeToken() {
    // A validity of zero means that none has been recorded, so there is nothing to renew. The
    // comparison is strict: at the exact moment of expiry the token still counts as good.
    if (fpValidadeToken == 0 || !(Agora() > fpValidadeToken)) return;
    // Without a refresh token there is nothing to renew with, so a full login takes place.
    if (fpRefreshToken.Empty()) {
        if (NivelDeLog() >= 3) RegistrarNoLog("Autenticar");
        AutenticarEAvisar();
    } else {
        if (NivelDeLog() >= 3) RegistrarNoLog("RenovarToken");
        try {
            RenovarToken();
        } catch (const EZvPixException&) {
            // A refused renewal would be tried again on every request: the
            // next one logs in afresh instead.
            fpRefreshToken.Clear();
            fpAutenticado = false;
            throw;
        }
    }
}

// ---- Shipay operations

void TZvPSPShipay::ParametroInvalido(const std::string& nome) const {
    RegistrarELevantar(EZvPixException(str::Format("Parâmetros %s inválido ou não informado", {nome})));
}

// Common route of the direct operations. The rewriting overrides and hooks act on "/cob" and
// "/pix" alone, so the Shipay paths given here go out as written. The status comes back in
// `codigo` and the text, as UTF-8, in `resposta`; judging them is left to the caller.
bool TZvPSPShipay::Enviar(const std::string& method, const std::string& path,
                          const std::vector<std::string>& segmentos, const Consulta& consulta,
                          const std::string* corpo, bool eOrder, int& codigo, std::string& resposta) {
    PrepararHTTP();
    fURLPathParams = segmentos;
    for (const auto& [nome, valor] : consulta) fURLQueryParams.Add(nome, valor);
    if (corpo) DefinirCorpoJSON(*corpo);
    if (eOrder) fHttpSend.Headers.push_back("x-shipay-order-type: e-order");
    codigo = 0;
    const bool ok = AcessarEndPoint(method, path, codigo, resposta);
    resposta = utf8Shipay(resposta);
    return ok;
}

void TZvPSPShipay::FalhaDaOperacao(const std::string& method, const std::string& path,
                                   const std::string& resposta) {
    // Kept before raising, so that a caller that catches the exception can still read Shipay's own
    // error.
    fOrderError.setAsJSON(resposta);
    LevantarErroHttp(fHttpSend.ResultCode, method, CalcularURLEndPoint(method, path));
}

void TZvPSPShipay::PostarOrdem(const std::string& path, bool IsEOrder, const std::string& corpo,
                               bool aceita200) {
    int codigo = 0;
    std::string resposta;
    const bool ok = Enviar("POST", path, {}, {}, &corpo, IsEOrder, codigo, resposta);
    // 201 is the normal answer to a creation. The plain and "/orderv" orders also accept 200,
    // while the due-date order passes false and treats 200 as a failure.
    if (ok && (codigo == 201 || (aceita200 && codigo == 200)))
        fOrderCreated.setAsJSON(resposta);
    else
        FalhaDaOperacao("POST", path, resposta);
}

void TZvPSPShipay::PostOrder(bool IsEOrder) {
    if (fOrder.IsEmpty())
        RegistrarELevantar(EZvPixException(str::Format("Objeto %s não preenchido", {"/order"})));
    // The body is taken before fOrderCreated is cleared and sent. Clearing it means that a failed
    // post leaves no earlier order to be mistaken for the new one.
    const std::string corpo = str::Trim(fOrder.AsJSON());
    fOrderCreated.Clear();
    PostarOrdem("/order", IsEOrder, corpo, true);
}

void TZvPSPShipay::PostOrderV(bool IsEOrder) {
    if (fOrder.IsEmpty())
        RegistrarELevantar(EZvPixException(str::Format("Objeto %s não preenchido", {"/orderv"})));
    // This endpoint needs a lifetime in the order, so zero or a negative value is refused before
    // any request is made.
    if (fOrder.expiration() <= 0)
        RegistrarELevantar(EZvPixException(str::Format("Propriedade %s não atribuida", {"expiration"})));
    const std::string corpo = str::Trim(fOrder.AsJSON());
    fOrderCreated.Clear();
    PostarOrdem("/orderv", IsEOrder, corpo, true);
}

void TZvPSPShipay::PostOrderDueDate() {
    if (fOrderDueDate.IsEmpty())
        RegistrarELevantar(EZvPixException(str::Format("Objeto %s não preenchido", {"OrderDueDate"})));
    const std::string corpo = str::Trim(fOrderDueDate.AsJSON());
    fOrderCreated.Clear();
    PostarOrdem("/v1/bacen/order-due-date", false, corpo, false);
}

void TZvPSPShipay::GetWallets() {
    fWallets.Clear();
    int codigo = 0;
    std::string resposta;
    const bool ok = Enviar("GET", "/v1/wallets", {}, {}, nullptr, false, codigo, resposta);
    // Raised directly and not through FalhaDaOperacao, so fOrderError is not filled by a failed
    // wallet query.
    if (!ok || codigo != 200)
        LevantarErroHttp(fHttpSend.ResultCode, "GET", CalcularURLEndPoint("GET", "/v1/wallets"));
    // The answer is a bare array.
    fWallets.setAsJSON("{\"wallets\":" + resposta + "}");
    // An empty list is an error, so after a normal return there is at least one wallet.
    // CobSolicitadaToOrder relies on this when it reads Items(0).
    if (fWallets.Count() == 0)
        RegistrarELevantar(EZvPixHttpException("Nenhuma Carteira associada a essa conta"));
}

// Shared by the operations on one existing order. The id becomes the first path segment and
// `extras` follow it, so a refund goes to "/order/{id}/refund". Earlier answers and requests are
// cleared first, and the order returned ends up in fOrderInfo for the caller to judge.
void TZvPSPShipay::OperacaoDeOrdem(const std::string& method, const std::string& path,
                                   const std::string& order_id, const std::vector<std::string>& extras,
                                   const std::string* corpo) {
    if (str::Trim(order_id).empty()) ParametroInvalido("order_id");
    Clear();
    std::vector<std::string> segmentos{order_id};
    segmentos.insert(segmentos.end(), extras.begin(), extras.end());
    int codigo = 0;
    std::string resposta;
    Enviar(method, path, segmentos, {}, corpo, false, codigo, resposta);
    // The status alone decides here, which is why the result of Enviar is not used; a 201 or 204
    // also counts as a failure.
    if (codigo != 200) FalhaDaOperacao(method, path, resposta);
    fOrderInfo.setAsJSON(resposta);
    // The answer must name the order that was asked for; otherwise the caller would act on the
    // state of another one.
    if (fOrderInfo.order_id() != str::Trim(order_id))
        RegistrarELevantar(EZvPixException("order_id diferente do informado"));
}

void TZvPSPShipay::GetOrderInfo(const std::string& order_id) { OperacaoDeOrdem("GET", "/order", order_id); }
void TZvPSPShipay::GetOrderVInfo(const std::string& order_id) { OperacaoDeOrdem("GET", "/orderv", order_id); }

// False is not a transport error, which would have raised: the request was answered, but the order
// is in some state other than cancelled or refunded.
bool TZvPSPShipay::DeleteOrder(const std::string& order_id) {
    OperacaoDeOrdem("DELETE", "/order", order_id);
    return fOrderInfo.status() == spsCancelled || fOrderInfo.status() == spsRefunded;
}

bool TZvPSPShipay::RefundOrder(const std::string& order_id, Currency ValorReembolso) {
    // Refuses negative amounts as well as zero, before the current data is cleared.
    if (ValorReembolso <= Currency()) ParametroInvalido("ValorReembolso");
    TZvJSONObject json;
    json.AddCurrency("amount", ValorReembolso);
    const std::string corpo = json.ToJSON();
    OperacaoDeOrdem("DELETE", "/order", order_id, {"refund"}, &corpo);
    const TShipayOrderStatus s = fOrderInfo.status();
    // A refund still pending counts as accepted, so true does not mean that the money has gone
    // back; fOrderInfo tells the two apart.
    return s == spsCancelled || s == spsRefunded || s == spsRefundPending;
}

// The change is asked for by the method and the path, with no body. The result reflects the state
// the order is in afterwards.
bool TZvPSPShipay::PatchOrderDueDate(const std::string& order_id) {
    OperacaoDeOrdem("PATCH", "/v1/bacen/order-due-date", order_id);
    return fOrderInfo.status() == spsCancelled || fOrderInfo.status() == spsRefunded;
}

bool TZvPSPShipay::DeleteOrderDueDate(const std::string& order_id) {
    OperacaoDeOrdem("DELETE", "/v1/bacen/order-due-date", order_id);
    const TShipayOrderStatus s = fOrderInfo.status();
    // As with RefundOrder, a pending refund counts as success.
    return s == spsCancelled || s == spsRefunded || s == spsRefundPending;
}

// Only the start date is mandatory. A zero end date, limit or offset is left out of the query
// instead of being sent as zero, and the times go out without a zone.
void TZvPSPShipay::GetOrdersList(TDateTime start_date, TDateTime end_date, int offset, int limit) {
    Clear();
    Consulta consulta{{"start_date", dataHoraShipay(start_date)}};
    if (end_date != 0) consulta.emplace_back("end_date", dataHoraShipay(end_date));
    if (limit != 0) consulta.emplace_back("limit", std::to_string(limit));
    if (offset != 0) consulta.emplace_back("offset", std::to_string(offset));
    int codigo = 0;
    std::string resposta;
    Enviar("GET", "/orders/list", {}, consulta, nullptr, false, codigo, resposta);
    if (codigo != 200) FalhaDaOperacao("GET", "/orders/list", resposta);
    fOrderList.setAsJSON(resposta);
}

// ---- Rewriting of the standard endpoints

void TZvPSPShipay::AjustarCorpoRequisicao(const std::string& Method, const std::string& EndPoint,
                                          std::string& ABody) {
    if (EndPoint == "/cob") {
        // Creation is accepted under both methods, so this works whether or not the hook has
        // already turned PUT into POST. A cancellation needs no body on Shipay's side, so one
        // asking for removal by the receiver is emptied; other changes keep theirs.
        if (Method == "PUT" || Method == "POST")
            ABody = CobSolicitadaToOrder(ABody);
        else if ((Method == "DELETE" || Method == "PATCH") &&
                 contemTexto(ABody, "REMOVIDA_PELO_USUARIO_RECEBEDOR"))
            ABody.clear();
    } else if (EndPoint == "/pix" && (Method == "PUT" || Method == "DELETE")) {
        // Both names of the refund call are accepted, since the hook turns its PUT into DELETE.
        ABody = DevolucaoSolicitadaToRefund(ABody);
    }
}

std::string TZvPSPShipay::CaminhoDoEndPoint(const std::string& Method, const std::string& EndPoint) {
    // More than one query parameter means a search: "inicio" and "fim" together lead to the list,
    // while a call with one parameter or none addresses a single order.
    const std::string lista = fURLQueryParams.Count() > 1 ? "/orders/list" : "/order";
    if (EndPoint == "/cob") return lista;
    if (EndPoint == "/pix")
        return (Method == "PUT" || Method == "GET") ? lista : "/reconciliation/v2/pix-any-bank";
    return str::Trim(EndPoint);
}

void TZvPSPShipay::DefinirParametrosDeCaminho(const std::string& Method, const std::string& EndPoint) {
    // Runs on the standard endpoints alone; direct operations have set their own segments in
    // Enviar, and those must stay.
    if (fURLPathParams.empty() || (EndPoint != "/cob" && EndPoint != "/pix")) return;
    if (EndPoint == "/pix" && Method == "PUT") {
        // A refund keeps the first segment, which has to be the order id, and replaces what
        // followed it: {id, "devolucao", x} becomes {id, "refund"}.
        fURLPathParams = {fURLPathParams.front(), "refund"};
    } else if (EndPoint == "/pix" && Method == "GET") {
        fURLPathParams = {fURLPathParams.front()};
    } else if (Method != "POST" && Method != "PUT") {
        if (EndPoint != "/cob") return;
        for (std::string& s : fURLPathParams) {
            // 32 characters is the length semTracos leaves, so such a txid gets its dashes back to
            // match the order id. Other lengths, among them an id that still has its dashes, pass
            // unchanged.
            if (s.size() != 32) continue;
            const std::string novo = FormatarComoUUID(s);
            if (NivelDeLog() >= 2) RegistrarNoLog("Parametro(Path) alterado: " + s + " => " + novo);
            s = novo;
        }
    } else {
        // The order id is given by Shipay, so the txid of a new charge is not sent in the path.
        fURLPathParams.clear();
    }
}

void TZvPSPShipay::DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) {
    (void)Method;
    if (fURLQueryParams.Empty() || (EndPoint != "/cob" && EndPoint != "/pix")) return;
    // The translated parameters go into a separate list because the original is being walked by
    // index. Names are compared in lower case, and those with no counterpart are dropped.
    TZvQueryParams novos;
    for (int i = 0; i < fURLQueryParams.Count(); ++i) {
        const std::string nome = str::LowerCase(fURLQueryParams.Names(i));
        const std::string valor = fURLQueryParams.ValueFromIndex(i);
        std::string novoNome, novoValor = valor;
        if (nome == "inicio" || nome == "fim") {
            novoNome = nome == "inicio" ? "start_date" : "end_date";
            // The text is read into local time and written again without a zone, the form
            // GetOrdersList also uses.
            novoValor = dataHoraShipay(pixjson::TextoToDataHoraLocal(valor));
        } else if (nome == "paginacao.paginaatual") {
            novoNome = "offset";
        } else if (nome == "paginacao.itensporpagina") {
            novoNome = "limit";
        } else {
            continue;
        }
        RegistrarNoLog("Parametro(Query) alterado: " + fURLQueryParams.Lines()[i] + " => " + novoNome + "=" +
                       novoValor);
        novos.Add(novoNome, novoValor);
    }
    // If no name was recognised the original query stays as it was.
    if (!novos.Empty()) fURLQueryParams = novos;
}

void TZvPSPShipay::ShipayQuandoAcessarEndPoint(const std::string& AEndPoint, std::string& /*AURL*/,
                                               std::string& AMethod) {
    // Creating becomes POST whether or not the caller chose a txid, and changing a charge becomes
    // DELETE, as the change translated here is a cancellation. A refund, PUT on "/pix", is also a
    // DELETE. The response hook tests for these new methods.
    if (AEndPoint == "/cob") {
        if (AMethod == "POST" || AMethod == "PUT") AMethod = "POST";
        if (AMethod == "PATCH") AMethod = "DELETE";
    } else if (AEndPoint == "/pix" && AMethod == "PUT") {
        AMethod = "DELETE";
    }
}

void TZvPSPShipay::ShipayQuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                                       const std::string& AMethod, int& AResultCode,
                                                       std::string& RespostaHttp) {
    const std::string metodo = str::UpperCase(AMethod);
    // The endpoint name is the same for one charge and for a search, so the address shows which
    // kind of answer has arrived.
    const bool lista = contemTexto(URL, "/orders/list");
    if (AEndPoint == "/cob") {
        // Both success codes become 201, the status the standard gives for a created charge.
        // Failures are left untranslated for the error handling.
        if (metodo == "POST" && (AResultCode == 200 || AResultCode == 201)) {
            RespostaHttp = OrderCreatedToCobGerada(utf8Shipay(RespostaHttp));
            AResultCode = 201;
        } else if (metodo == "DELETE" && AResultCode == 200) {
            RespostaHttp = OrderCreatedToCobGerada(utf8Shipay(RespostaHttp));
        } else if (metodo == "GET" && !lista) {
            // A refused query is repeated once on the other address. `AResultCode` then holds the
            // status of the second answer, so 400 followed by 200 ends in a translated charge, and
            // a second failure stays a failure.
            if (AResultCode == 400) {
                // An order with a due date answers on /orderv.
                epCob().Clear();
                // The request is prepared afresh, so the bearer token has to be added again.
                // TransmitirHttp is used directly, and the repeat therefore does not pass through
                // this hook a second time.
                PrepararHTTP();
                std::string token = fpToken.Get();
                if (!token.empty()) InserirBearer(token);
                WipeText(token);
                TransmitirHttp(AMethod, str::StringReplace(URL, "/order", "/orderv"), AResultCode,
                               RespostaHttp);
            }
            if (AResultCode == 200) RespostaHttp = OrderInfoToCobCompleta(utf8Shipay(RespostaHttp));
        } else if (metodo == "GET" && lista && AResultCode == 200) {
            RespostaHttp = OrdersListToCobsConsultadas(utf8Shipay(RespostaHttp));
        }
    } else if (AEndPoint == "/pix") {
        // Shipay answers the refund with 200, while the standard reports a newly requested refund
        // as 201.
        if (metodo == "DELETE" && AResultCode == 200) {
            RespostaHttp = OrderInfoToDevolucao(utf8Shipay(RespostaHttp));
            AResultCode = 201;
        } else if (metodo == "GET" && AResultCode == 200) {
            RespostaHttp =
                lista ? OrdersListToPixConsultados(utf8Shipay(RespostaHttp)) : OrderInfoToPix(utf8Shipay(RespostaHttp));
        }
    }
}

void TZvPSPShipay::TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp,
                                        TZvPIXProblema& Problema) {
    // A cheap text test avoids parsing answers that cannot be in Shipay's form. The status of the
    // problem is then the answer's own "code" and not the HTTP status.
    if (contemTexto(RespostaHttp, "\"message\"")) {
        try {
            const TZvJSONObject json = TZvJSONObject::Parse(utf8Shipay(RespostaHttp));
            Problema.setStatus(json.AsInteger("code"));
            Problema.setDetail(json.AsString("message"));
            return;
        } catch (const EZvJSONException&) {
            // Not an object: the usual handling below.
        }
    }
    TZvPSP::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
}

// ---- Translations

std::string TZvPSPShipay::CobSolicitadaToOrder(const std::string& ACobSolicitadaJSON) {
    // fOrder stays filled after the request is sent, because OrderCreatedToCobGerada takes buyer,
    // total and reference from it. Clearing it first keeps data of an earlier charge out of this
    // one.
    fOrder.Clear();
    TZvPIXCobSolicitada cob;
    cob.setAsJSON(ACobSolicitadaJSON);
    fOrder.buyer().setName(cob.devedor().nome());
    // The CNPJ wins when it is present; otherwise the CPF is used, even if empty.
    fOrder.buyer().setCpf_cnpj(str::Trim(cob.devedor().cnpj()).empty() ? cob.devedor().cpf()
                                                                       : cob.devedor().cnpj());
    fOrder.setTotal(cob.valor().original());
    fOrder.setPix_dict_key(cob.chave());
    auto& infos = cob.infoAdicionais();
    // The standard charge has no field for these two, so they are passed as additional information
    // under the names "order_ref" and "wallet".
    if (auto* i = infos.Find("order_ref")) fOrder.setOrder_ref(i->valor());
    if (auto* i = infos.Find("wallet")) fOrder.setWallet(i->valor());
    // Items are read from entries "item_1", "item_2" and so on, and the first gap ends the
    // reading: with "item_1" and "item_3" present, one item is taken.
    for (int n = 1;; ++n) {
        auto* info = infos.Find("item_" + std::to_string(n));
        if (!info) break;
        auto& item = fOrder.items().New();
        // An entry holds one name=value pair per line, for example "sku=123" and then
        // "quantity=2". The split is at the first "=", so a value may contain that sign; lines
        // without it and unknown names are ignored.
        std::istringstream linhas(info->valor());
        std::string linha;
        // This default holds when no quantity line follows. A quantity that is not all digits,
        // such as "2,5", also gives 1.
        item.setQuantity(1);
        while (std::getline(linhas, linha)) {
            if (!linha.empty() && linha.back() == '\r') linha.pop_back();
            const std::size_t igual = linha.find('=');
            if (igual == std::string::npos) continue;
            const std::string nome = linha.substr(0, igual), valor = linha.substr(igual + 1);
            if (nome == "ean")
                item.setEan(valor);
            else if (nome == "item_title")
                item.setItem_title(valor);
            else if (nome == "sku")
                item.setSku(valor);
            else if (nome == "quantity")
                item.setQuantity(str::IsAllDigits(str::Trim(valor)) && !str::Trim(valor).empty()
                                     ? std::stoi(str::Trim(valor))
                                     : 1);
            else if (nome == "unit_price")
                item.setUnit_price(Currency::parseAny(str::Trim(valor)).value_or(Currency()));
        }
    }
    // The handler runs after the charge has been read and before the checks and defaults, so it
    // can still supply the reference, wallet or items.
    if (QuandoEnviarOrder) QuandoEnviarOrder(fOrder);
    if (str::Trim(fOrder.order_ref()).empty())
        RegistrarELevantar(EZvPixException("\"order_ref\" ou \"txid\" não informado"));
    // The mark is added once and looked for without regard to case: "PED10" becomes "PED10-zv",
    // while "PED10-ZV" stays as it is.
    if (!contemTexto(str::LowerCase(fOrder.order_ref()), "-zv")) fOrder.setOrder_ref(fOrder.order_ref() + "-zv");
    if (str::Trim(fOrder.wallet()).empty()) {
        if (fWallets.Count() == 0) {
            GetWallets();
            // Fetching the wallets was a full request of its own, made while the charge was being
            // prepared; its remains must not go out with the order.
            LimparHTTP();
        }
        // The first wallet is the default, and one named "pix" takes precedence when there are
        // several.
        std::string escolhida = fWallets.Items(0).wallet();
        if (fWallets.Count() > 1)
            for (const auto& w : fWallets)
                if (w.wallet() == "pix") escolhida = "pix";
        fOrder.setWallet(escolhida);
    }
    // An order without items gets a generic one whose price is the whole total, so quantity times
    // price still agrees with the order.
    if (fOrder.items().Count() == 0) {
        auto& item = fOrder.items().New();
        item.setSku("00001");
        // Prefix, five-digit code and six zeros make the twelve digits digitoEAN13 expects:
        // "200001000000", which gives the EAN "2000010000005".
        const std::string doze = "2" + item.sku() + "000000";
        item.setEan(doze + digitoEAN13(doze));
        item.setItem_title("Item Vendido");
        item.setQuantity(1);
        item.setUnit_price(fOrder.total());
    }
    return fOrder.AsJSON();
}

// Joins the answer with the order that was sent: identifier, state and QR text come from Shipay,
// while payer, value and reference come from fOrder. CobSolicitadaToOrder must therefore have
// filled it for the same charge.
std::string TZvPSPShipay::OrderCreatedToCobGerada(const std::string& AOrderCreatedJSON) {
    fOrderCreated.setAsJSON(AOrderCreatedJSON);
    const TShipayOrderCreated& o = fOrderCreated;
    TZvPIXCobGerada cob;
    cob.calendario().setCriacao(Agora());
    // `o` refers to fOrderCreated, so the expiry set here is seen by the next line. An order
    // without one gets 60 minutes, which gives an expiration of 3600 seconds.
    if (o.expiration_date() == 0) fOrderCreated.setExpiration_date(IncMinute(cob.calendario().criacao(), 60));
    cob.calendario().setExpiracao(segundosEntre(cob.calendario().criacao(), o.expiration_date()));
    cob.setTxId(semTracos(o.order_id()));
    cob.setStatus(ShipayStatusToStatusCobranca(o.status()));
    cob.setPixCopiaECola(o.qr_code_text());
    definirChave(cob, o.pix_dict_key());
    adicionarInfo(cob.infoAdicionais(), "order_id", o.order_id());
    adicionarInfo(cob.infoAdicionais(), "wallet", o.wallet());
    // With this wallet the QR text is a PIX payload, from which the charge's location can be read;
    // for other wallets the location is left unset.
    if (o.wallet() == "pix") {
        adicionarInfo(cob.infoAdicionais(), "pix_psp", o.pix_psp());
        try {
            TZvPIXQRCodeDinamico qr;
            qr.setIgnoreErrors(true);
            qr.setAsString(o.qr_code_text());
            cob.setLocation(qr.URL());
            cob.loc().setLocation(qr.URL());
            cob.loc().setTipoCob(tcoCob);
        } catch (const std::exception&) {
            // A payload that does not read leaves the location empty.
        }
    }
    cob.devedor().setNome(fOrder.buyer().name());
    const std::string& doc = fOrder.buyer().cpf_cnpj();
    // Length tells the documents apart: 11 digits make a CPF and 14 a CNPJ. An empty document
    // takes the CPF branch.
    if (doc.size() < 12)
        cob.devedor().setCpf(doc);
    else
        cob.devedor().setCnpj(doc);
    cob.valor().setOriginal(fOrder.total());
    adicionarInfo(cob.infoAdicionais(), "order_ref", fOrder.order_ref());
    return cob.AsJSON();
}

// Unlike the answer to a creation, an order query brings everything needed, so fOrder is not used
// and the creation time is the order's own.
std::string TZvPSPShipay::OrderInfoToCobCompleta(const std::string& AOrderInfoJSON) {
    fOrderInfo.setAsJSON(AOrderInfoJSON);
    TShipayOrderInfo& o = fOrderInfo;
    TZvPIXCobCompleta cob;
    cob.calendario().setCriacao(o.created_at());
    if (o.expiration_date() == 0) o.setExpiration_date(IncMinute(o.created_at(), 60));
    cob.calendario().setExpiracao(segundosEntre(o.created_at(), o.expiration_date()));
    cob.valor().setOriginal(o.total_order());
    cob.setTxId(semTracos(o.order_id()));
    cob.setStatus(ShipayStatusToStatusCobranca(o.status()));
    adicionarInfo(cob.infoAdicionais(), "order_id", o.order_id());
    adicionarInfo(cob.infoAdicionais(), "wallet", o.wallet());
    if (!o.wallet_payment_id().empty())
        adicionarInfo(cob.infoAdicionais(), "wallet_payment_id", o.wallet_payment_id());
    if (o.wallet() == "pix") adicionarInfo(cob.infoAdicionais(), "pix_psp", o.pix_psp());
    // The wallet's payment id is taken as the sign that a payment exists, so an unpaid order
    // yields a charge with an empty payment list. The order total goes in as the original value
    // and the paid amount as the value received, and the two may differ.
    if (!o.wallet_payment_id().empty()) {
        TZvPIX& p = cob.pix().New();
        p.setEndToEndId(o.wallet_payment_id());
        p.setTxid(o.order_id());
        p.componentesValor().original().setValor(o.total_order());
        p.setValor(o.paid_amount());
        p.setHorario(o.payment_date());
    }
    return cob.AsJSON();
}

std::string TZvPSPShipay::OrdersListToCobsConsultadas(const std::string& AOrdersListJSON) {
    fOrderList.setAsJSON(AOrdersListJSON);
    TZvPIXCobsConsultadas cobs;
    // The smaller of the announced count and the entries present is used, so a count larger than
    // the list does not lead to reading past its end.
    const int n = std::min(fOrderList.count(), fOrderList.data().Count());
    for (int i = 0; i < n; ++i) {
        // Not const, because an order without an expiry has the 60-minute default written into it
        // just below.
        TShipayOrderData& o = fOrderList.data()[i];
        TZvPIXCobCompleta& cob = cobs.cobs().New();
        cob.calendario().setCriacao(o.order_created_at());
        if (o.order_expiration_date() == 0) o.setOrder_expiration_date(IncMinute(o.order_created_at(), 60));
        cob.calendario().setExpiracao(segundosEntre(o.order_created_at(), o.order_expiration_date()));
        cob.valor().setOriginal(o.total_order());
        cob.setTxId(semTracos(o.order_id()));
        cob.setStatus(ShipayStatusToStatusCobranca(o.status()));
        adicionarInfo(cob.infoAdicionais(), "order_id", o.order_id());
        if (!o.wallet_payment_id().empty())
            adicionarInfo(cob.infoAdicionais(), "wallet_payment_id", o.wallet_payment_id());
    }
    return cobs.AsJSON();
}

std::string TZvPSPShipay::OrderInfoToPix(const std::string& AOrderInfoJSON) {
    fOrderInfo.setAsJSON(AOrderInfoJSON);
    const TShipayOrderInfo& o = fOrderInfo;
    TZvPIX pix;
    pix.setEndToEndId(o.wallet_payment_id());
    pix.setTxid(semTracos(o.order_id()));
    pix.setValor(o.paid_amount());
    // An entry for the refund is added only in these three states. A pending or partial refund is
    // reported as in process, a completed one as returned.
    if (o.status() == spsRefunded || o.status() == spsRefundPending || o.status() == spsPartial_Refunded) {
        TZvPIXDevolucao& d = pix.devolucoes().New();
        d.setId(semTracos(o.order_id()));
        d.setStatus(ShipayStatusToStatusDevolucao(o.status()));
        d.setMotivo(o.message());
    }
    return pix.AsJSON();
}

std::string TZvPSPShipay::OrdersListToPixConsultados(const std::string& AOrdersListJSON) {
    fOrderList.setAsJSON(AOrdersListJSON);
    TZvPIXConsultados lista;
    // Limited by both numbers for the same reason as in OrdersListToCobsConsultadas.
    const int n = std::min(fOrderList.count(), fOrderList.data().Count());
    for (int i = 0; i < n; ++i) {
        const TShipayOrderData& o = fOrderList.data()[i];
        TZvPIX& p = lista.pix().New();
        p.setEndToEndId(o.wallet_payment_id());
        p.setTxid(semTracos(o.order_id()));
        // The value here is the order total, whereas OrderInfoToPix reports the amount paid.
        p.setValor(o.total_order());
        p.setHorario(o.order_payment_date());
        p.setInfoPagador(o.customer_name());
    }
    return lista.AsJSON();
}

std::string TZvPSPShipay::OrderInfoToDevolucao(const std::string& AOrderInfoJSON) {
    fOrderInfo.setAsJSON(AOrderInfoJSON);
    const TShipayOrderInfo& o = fOrderInfo;
    // The first path segment is the order the refund was sent to, and an answer about another
    // order is refused. With no path segments there is nothing to compare and the answer is
    // accepted.
    if (!fURLPathParams.empty() && o.order_id() != str::Trim(fURLPathParams.front()))
        RegistrarELevantar(EZvPixException("order_id diferente do informado"));
    TZvPIXDevolucao d;
    d.setId(semTracos(o.order_id()));
    d.setStatus(ShipayStatusToStatusDevolucao(o.status()));
    d.setMotivo(o.message());
    return d.AsJSON();
}

// Only the amount crosses over: a refund request for 10.00 becomes an object with the single field
// "amount", and its other fields are not sent.
std::string TZvPSPShipay::DevolucaoSolicitadaToRefund(const std::string& ADevolucaoSolicitadaJSON) {
    TZvPIXDevolucaoSolicitada d;
    d.setAsJSON(ADevolucaoSolicitadaJSON);
    TZvJSONObject json;
    json.AddCurrency("amount", d.valor());
    return json.ToJSON();
}

}  // namespace zv
