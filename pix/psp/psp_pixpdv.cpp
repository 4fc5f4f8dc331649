/*
 * Sends requests to the PixPDV service and loads the answers into schema objects that the provider
 * keeps. An operation builds a JSON body or query pairs and hands them to Executar, which sends
 * them and fills either the result object or fError. The Configurar overrides add the credentials
 * and the body hash to the outgoing request. The GET operations call Clear first and so empty the
 * request objects too, while the POST operations leave those in place because their bodies may
 * come from them.
 */
#include "pix/psp/psp_pixpdv.h"

#include "platform/core/openssl_utils.h"
#include "platform/core/text_utils.h"

namespace zv {

TZvPSPPixPDV::TZvPSPPixPDV(TZvComponent* AOwner) : TZvPSP(AOwner, "TZvPSPPixPDV") {}

std::string TZvPSPPixPDV::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    // Both environments share one host and differ in the path; whatever is not ambProducao goes to
    // "/api-h/v1".
    return URLHost + (Ambiente == ambProducao ? "/api/v1" : "/api-h/v1");
}

void TZvPSPPixPDV::ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint) {
    TZvPSP::ConfigurarAutenticacao(Method, EndPoint);
    std::string token = fToken.Get();
    // Without a token the user name is not set either, even when a CNPJ is known, so half a
    // credential is not sent.
    if (!token.empty()) {
        fHttpSend.UserName = fCNPJ;
        fHttpSend.SetPassword(token);
    }
    WipeText(token);
}

// The hash covers the exact bytes of the body, so a single added space changes it. Converting the
// secret matters for accented letters: "ç" is two bytes in UTF-8 but one in the key. The converted
// copy is wiped once used.
std::string TZvPSPPixPDV::CalcularJsonHash(std::string_view corpo, std::string_view segredo) {
    // The key is the secret's 8-bit text, as the service keeps it.
    std::string chave = str::Utf8ToAnsi(segredo);
    std::string hash = TZvOpenSSLUtils::HMACSHA256Hex(corpo, chave);
    WipeText(chave);
    return hash;
}

void TZvPSPPixPDV::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TZvPSP::ConfigurarHeaders(Method, AURL);
    fHttpSend.Headers.push_back("X-PoweredBy: Zovar");
    // The hash is taken from the document as it stands now, so the body must be in place before
    // this call and must not change afterwards. A request without a body, such as the GETs, gets
    // no "Json-Hash".
    if (!fHttpSend.Document.empty()) {
        std::string segredo = ClientSecret();
        fHttpSend.Headers.push_back("Json-Hash: " + CalcularJsonHash(fHttpSend.Document, segredo));
        WipeText(segredo);
    }
}

// Empties request objects (fQrDinamico, fQrCobranca) along with the answers, so a caller must fill
// them after this and not before. CNPJ and token stay, and references handed out by the accessors
// remain valid because the members are emptied in place.
void TZvPSPPixPDV::Clear() {
    TZvPSP::Clear();
    fError.Clear();
    fStatusTokenDados.Clear();
    fQrDinamico.Clear();
    fQrCobranca.Clear();
    fQrGerado.Clear();
    fQrStatus.Clear();
    fQrRefund.Clear();
    fQrResumo.Clear();
    fSaldo.Clear();
    fRetirada.Clear();
    fExtrato.Clear();
}

void TZvPSPPixPDV::ParametroInvalido(const std::string& nome) const {
    RegistrarELevantar(EZvPixException(str::Format("Parâmetros %s inválido ou não informado", {nome})));
}

void TZvPSPPixPDV::Executar(const std::string& method, const std::string& path, const std::string* corpo,
                            TZvPIXSchema& resposta, const Consulta& consulta) {
    PrepararHTTP();
    for (const auto& [nome, valor] : consulta) fURLQueryParams.Add(nome, valor);
    if (corpo) DefinirCorpoJSON(*corpo);
    int codigo = 0;
    std::string texto;
    AcessarEndPoint(method, path, codigo, texto);
    // An answer that is not valid UTF-8 is taken as 8-bit text and converted before parsing, which
    // keeps accents readable in both the result and the error.
    if (!str::IsValidUtf8(texto)) texto = str::AnsiToUtf8(texto);
    if (codigo == 200) {
        resposta.setAsJSON(texto);
        return;
    }
    // The answer is stored before the raise, so a caller that catches the exception can read the
    // details from Error().
    fError.setAsJSON(texto);
    LevantarErroHttp(fHttpSend.ResultCode, method, CalcularURLEndPoint(method, path));
}

namespace {
std::string CorpoComTexto(const char* nome, const std::string& valor) {
    TZvJSONObject json;
    json.AddString(nome, valor);
    return json.ToJSON();
}
}  // namespace

void TZvPSPPixPDV::PostStatusToken() {
    if (str::Trim(fCNPJ).empty()) ParametroInvalido("CNPJ");
    const std::string corpo = CorpoComTexto("cnpj", fCNPJ);
    Executar("POST", "/statustoken", &corpo, fStatusTokenDados);
}

// The result object fQrGerado is shared with PostQrCobranca. It is cleared after the checks and
// before sending, so a failed request does not leave an earlier QR code looking like the new one.
void TZvPSPPixPDV::PostQrDinamico() {
    if (fQrDinamico.IsEmpty())
        RegistrarELevantar(EZvPixException(str::Format("Objeto %s não preenchido", {"/qrdinamico"})));
    if (fQrDinamico.Valor().isZero()) ParametroInvalido("Valor");
    const std::string corpo = str::Trim(fQrDinamico.AsJSON());
    fQrGerado.Clear();
    Executar("POST", "/qrdinamico", &corpo, fQrGerado);
}

void TZvPSPPixPDV::PostQrCobranca() {
    const TPixPDVQrCobranca& c = fQrCobranca;
    if (c.IsEmpty())
        RegistrarELevantar(EZvPixException(str::Format("Objeto %s não preenchido", {"/qrcobranca"})));
    // Interest, fine and discount are optional, but once a modality is chosen its value may not be
    // zero. ParametroInvalido does not return, so the first failing check ends the call.
    if (c.Juros().modalidade() != pjmNenhum && c.Juros().valorPerc().isZero())
        ParametroInvalido("Valor/Percentual de Juros");
    if (c.Multa().modalidade() != pvmNenhum && c.Multa().valorPerc().isZero())
        ParametroInvalido("Valor/Percentual de Multa");
    const TZvPIXDesconto& d = c.Desconto();
    if (d.modalidade() != pdmNenhum && d.valorPerc().isZero())
        ParametroInvalido("Valor/Percentual de Desconto");
    // These two discount modes depend on a date. The count is tested first because Items(0) needs
    // an entry to exist; the date is checked on the first entry alone.
    if ((d.modalidade() == pdmValorFixo || d.modalidade() == pdmPercentual) &&
        (d.descontosDataFixa().Count() == 0 || d.descontosDataFixa().Items(0).data() == 0))
        ParametroInvalido("Data do Desconto");
    const std::string corpo = str::Trim(c.AsJSON());
    fQrGerado.Clear();
    Executar("POST", "/qrcobranca", &corpo, fQrGerado);
}

void TZvPSPPixPDV::PostQrRefund(const std::string& aQrCodeId) {
    if (str::Trim(aQrCodeId).empty()) ParametroInvalido("QRCode_ID");
    const std::string corpo = CorpoComTexto("qrcodeId", aQrCodeId);
    Executar("POST", "/qrrefund", &corpo, fQrRefund);
}

void TZvPSPPixPDV::PostQrSimulaPagar(const std::string& aQrCodeId) {
    if (str::Trim(aQrCodeId).empty()) ParametroInvalido("QRCode_ID");
    const std::string corpo = CorpoComTexto("qrcodeId", aQrCodeId);
    // The simulated payment answers with the token's owner data.
    Executar("POST", "/qrsimulateapproved", &corpo, fStatusTokenDados);
}

void TZvPSPPixPDV::PostRetirada(Currency aValor) {
    if (aValor.isZero()) ParametroInvalido("Valor");
    TZvJSONObject json;
    json.AddCurrency("valor", aValor);
    const std::string corpo = json.ToJSON();
    Executar("POST", "/retirada", &corpo, fRetirada);
}

void TZvPSPPixPDV::GetQrStatus(const std::string& aQRCodeId) {
    if (str::Trim(aQRCodeId).empty()) ParametroInvalido("QrCodeId");
    Clear();
    Executar("GET", "/qrstatus", nullptr, fQrStatus, {{"qrcodeid", aQRCodeId}});
}

void TZvPSPPixPDV::GetQrResumo(TDateTime inicio, TDateTime fim, TZvPSPPIXPDVTipoData tipo) {
    const char* nomes[] = {"emissao", "recebimento", "vencimento"};
    // The value indexes `nomes` below, so the range test has to come first, and the names must
    // keep the order of the enumeration, from tpdtEmissao to tpdtVencimento.
    if (tipo < tpdtEmissao || tipo > tpdtVencimento) ParametroInvalido("Tipo");
    Clear();
    Executar("GET", "/qrresumo", nullptr, fQrResumo,
             {{"inicio", DateToISO8601(inicio)}, {"fim", DateToISO8601(fim)}, {"tipo", nomes[tipo]}});
}

void TZvPSPPixPDV::GetSaldo() {
    Clear();
    Executar("GET", "/saldo", nullptr, fSaldo);
}

void TZvPSPPixPDV::GetExtrato(TDateTime inicio, TDateTime fim) {
    Clear();
    Executar("GET", "/extrato", nullptr, fExtrato,
             {{"inicio", DateToISO8601(inicio)}, {"fim", DateToISO8601(fim)}});
}

}  // namespace zv
