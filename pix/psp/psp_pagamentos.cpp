// PagSeguro, GerenciaNet and Bradesco.
#include "pix/psp/psp_bancos.h"
#include "platform/core/text_utils.h"

namespace zv {

// ---- PagSeguro ----------------------------------------------------------

TZvPSPPagSeguro::TZvPSPPagSeguro(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPPagSeguro") {
    // The lambda captures `this`, so a hook copied to another object would still act on this one.
    fpQuandoAcessarEndPoint = [this](const std::string& e, std::string& u, std::string& m) {
        QuandoAcessarEndPoint(e, u, m);
    };
}

std::string TZvPSPPagSeguro::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    return (Ambiente == ambProducao ? URLProducao : URLSandbox) + "/instant-payments";
}

// The base runs first, so the fields emptied below also lose whatever it put there. What decides
// is the word "secure" occurring anywhere in the URL, in lower case; an address with that word
// keeps its certificate and key.
void TZvPSPPagSeguro::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TZvPSPCertificate::ConfigurarHeaders(Method, AURL);
    if (AURL.find("secure") == std::string::npos) {
        // The payment simulation takes no client certificate (a PFX stays).
        fHttpSend.Certificate.clear();
        fHttpSend.CertificateFile.clear();
        WipeText(fHttpSend.PrivateKey);
        fHttpSend.PrivateKeyFile.clear();
    }
}

void TZvPSPPagSeguro::ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint) {
    if (NivelDeLog() >= 3) RegistrarNoLog("ConfigurarAutenticacao( " + Method + ", " + EndPoint + " )");
    // "/pay" is a marker passed by SimularPagamentoPIX, which needs a token of its own; other
    // endpoints take the access token. An empty token adds no bearer header, and the local copy is
    // wiped in either case.
    std::string token = EndPoint == "/pay" ? TokenPay() : fpToken.Get();
    if (!token.empty()) InserirBearer(token);
    WipeText(token);
}

// The token address starts from the bare host, because ObterURLAmbiente would add
// "/instant-payments". The body is JSON and names the scopes being asked for, while the client's
// credentials travel in the basic header.
void TZvPSPPagSeguro::Autenticar() {
    LimparHTTP();
    const std::string url = (EmProducao() ? URLProducao : URLSandbox) + "/pix/oauth2";
    TZvJSONObject corpo;
    corpo.AddString("grant_type", "client_credentials");
    corpo.AddString("scope", TextoDosEscopos(Scopes()));
    DefinirCorpoJSON(corpo.ToJSON());
    DefinirBasicDoTransporte();
    const TZvJSONObject json = PedirToken(url);
    AceitarToken(json);
    // Runs after AceitarToken has returned, so an exception there skips this store.
    fpRefreshToken.Set(json.AsString("refresh_token"));
}

void TZvPSPPagSeguro::QuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL,
                                            std::string& AMethod) {
    // A charge posted without an identifier is sent as a PUT under a random one: POST ".../cob"
    // becomes PUT ".../cob/" plus the new txid. Other methods and endpoints keep their address.
    if (AMethod == "POST" && AEndPoint == "/cob") {
        AMethod = "PUT";
        AURL += "/" + CriarTxIdAleatorio();
    }
}

// Returns true or raises; a refused simulation is an exception, not a false. Both the txid and the
// payment token are checked before the pending request is touched.
bool TZvPSPPagSeguro::SimularPagamentoPIX(const std::string& aTxID) {
    const std::string txid = str::Trim(aTxID);
    if (txid.empty())
        RegistrarELevantar(EZvPSPException(str::Format("Parâmetros %s inválido ou não informado", {"txID"})));
    if (fTokenPay.Empty()) RegistrarELevantar(EZvPSPException("Token para simular pagamento não informado"));
    TZvJSONObject corpo;
    corpo.AddString("status", "PAID");
    corpo.AddString("tx_id", aTxID);
    LimparHTTP();
    fHttpSend.Protocol = "1.1";
    DefinirCorpoJSON(corpo.ToJSON());
    // TransmitirHttp is called directly here, so the token has to be added by hand, and "/pay"
    // makes ConfigurarAutenticacao choose TokenPay.
    ConfigurarAutenticacao("POST", "/pay");
    const std::string url = URLSimulacao + "/pix/pay/" + txid;
    int codigo = 0;
    std::string resposta;
    TransmitirHttp("POST", url, codigo, resposta);
    if (codigo != 200) LevantarErroHttp(codigo, "POST", url);
    return true;
}

// ---- GerenciaNet --------------------------------------------------------

TZvPSPGerenciaNet::TZvPSPGerenciaNet(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPGerenciaNet") {}

std::string TZvPSPGerenciaNet::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    return (Ambiente == ambProducao ? URLProducao : URLHomologacao) + "/v2";
}

// As the token address lies outside "/v2", it is built from the host and not from
// ObterURLAmbiente. The JSON body carries the grant type alone, without scopes.
void TZvPSPGerenciaNet::Autenticar() {
    LimparHTTP();
    const std::string url = (EmProducao() ? URLProducao : URLHomologacao) + "/oauth/token";
    TZvJSONObject corpo;
    corpo.AddString("grant_type", "client_credentials");
    DefinirCorpoJSON(corpo.ToJSON());
    DefinirBasicDoTransporte();
    AceitarToken(PedirToken(url));
}

// ---- Bradesco -----------------------------------------------------------

TZvPSPBradesco::TZvPSPBradesco(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPBradesco") {
    fpQuandoReceberRespostaEndPoint = [this](const std::string& e, const std::string& u, const std::string& m,
                                             int& c, std::string& r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
}

std::string TZvPSPBradesco::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    return (Ambiente == ambProducao ? URLProducao : URLHomologacao) + "/v2";
}

// Same address layout as GerenciaNet, but the grant type is posted as a form field and not as
// JSON.
void TZvPSPBradesco::Autenticar() {
    LimparHTTP();
    const std::string url = (EmProducao() ? URLProducao : URLHomologacao) + "/oauth/token";
    TZvQueryParams campos;
    campos.Add("grant_type", "client_credentials");
    DefinirCorpoFormulario(campos);
    DefinirBasicDoTransporte();
    AceitarToken(PedirToken(url));
}

void TZvPSPBradesco::QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string&,
                                                   const std::string& AMethod, int& AResultCode,
                                                   std::string&) {
    // A due-date charge created with 200 is reported as 201. The code is a reference, so the
    // caller sees the new value; an error such as 400 passes through as it came.
    if (AMethod == "PUT" && AEndPoint == "/cobv" && AResultCode == 200) AResultCode = 201;
}

}  // namespace zv
