// Sicredi and Sicoob.
#include "pix/psp/psp_bancos.h"
#include "platform/core/text_utils.h"

namespace zv {

// ---- Sicredi ------------------------------------------------------------

TZvPSPSicredi::TZvPSPSicredi(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPSicredi") {
    fpQuandoReceberRespostaEndPoint = [this](const std::string& e, const std::string& u, const std::string& m,
                                             int& c, std::string& r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
    // Within the constructor this call resolves to this class's Clear, not to an override in a
    // derived class.
    Clear();
}

void TZvPSPSicredi::Clear() {
    TZvPSPCertificate::Clear();
    SandboxStatusCode.clear();
    // The host's handler goes too, so it must be assigned again after each Clear.
    QuandoNecessitarCredenciais = nullptr;
}

std::string TZvPSPSicredi::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    // The parentheses matter: the path is added to whichever host was chosen, not just to the
    // second.
    return (Ambiente == ambProducao ? URLProducao : URLHomologacao) + "/api/v2";
}

void TZvPSPSicredi::Autenticar() {
    AutenticarComEscopoEBasic((EmProducao() ? URLProducao : URLHomologacao) + "/oauth/token");
    // Cleared after the request, because clearing earlier would not remove a refresh token stored
    // while the answer is handled.
    fpRefreshToken.Clear();
}

void TZvPSPSicredi::DefinirParametrosDeConsulta(const std::string&, const std::string&) {
    // An empty SandboxStatusCode leaves the query alone; a set one is added for every method and
    // endpoint that gets here.
    if (!SandboxStatusCode.empty()) fURLQueryParams.Add("status_code", SandboxStatusCode);
}

void TZvPSPSicredi::QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string&,
                                                  const std::string& AMethod, int& AResultCode,
                                                  std::string&) {
    // The bank answers a refund or similar PUT on "/pix" with 200 where 201 is expected; other
    // codes, errors included, pass as they are.
    if (AMethod == "PUT" && AEndPoint == "/pix" && AResultCode == 200) AResultCode = 201;
}

// ---- Sicoob -------------------------------------------------------------

TZvPSPSicoob::TZvPSPSicoob(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPSicoob") {
    fpQuandoReceberRespostaEndPoint = [this](const std::string& e, const std::string& u, const std::string& m,
                                             int& c, std::string& r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
    Clear();
}

// Also run by the constructor, so a new object and a cleared one start from the same state.
void TZvPSPSicoob::Clear() {
    TZvPSPCertificate::Clear();
    SandboxStatusCode.clear();
    fTokenSandbox.Clear();
    QuandoNecessitarCredenciais = nullptr;
}

std::string TZvPSPSicoob::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    return (Ambiente == ambProducao ? URLAPIProducao : URLSandbox) + "/pix/api/v2";
}

void TZvPSPSicoob::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    // The base goes first and this method only appends, so its headers are kept. Without a
    // ClientID no "client_id" header is sent.
    TZvPSPCertificate::ConfigurarHeaders(Method, AURL);
    const std::string id = ClientID();
    if (!id.empty()) fHttpSend.Headers.push_back("client_id: " + id);
}

void TZvPSPSicoob::DefinirParametrosDeConsulta(const std::string&, const std::string&) {
    if (!SandboxStatusCode.empty()) fURLQueryParams.Add("status_code", SandboxStatusCode);
}

void TZvPSPSicoob::Autenticar() {
    if (!EmProducao()) {
        // The sandbox hands out its token on the portal: nothing is requested.
        std::string token = str::Trim(TokenSandbox());
        // The token was trimmed, so one made of blanks counts as missing and raises before any
        // state changes.
        if (token.empty())
            RegistrarELevantar(
                EZvPixHttpException("Access Token para o ambiente Sandbox não foi informado!"));
        fpToken.Set(token);
        WipeText(token);
        // The portal token arrives without a lifetime, so one is assumed: 86400 seconds, or 24
        // hours from now. Token, validity and fpAutenticado are set together, standing in for what
        // AceitarToken gets from a real answer.
        fpValidadeToken = IncSecond(Agora(), 86400);
        fpAutenticado = true;
        return;
    }
    LimparHTTP();
    const std::string url = URLAutenticacaoProducao + "/auth/realms/cooperado/protocol/openid-connect/token";
    TZvQueryParams campos;
    campos.Add("grant_type", "client_credentials");
    // Production identifies the client by ID and scopes; no client secret goes into this form.
    campos.Add("client_id", ClientID());
    campos.Add("scope", TextoDosEscopos(Scopes()));
    DefinirCorpoFormulario(campos);
    AceitarToken(PedirToken(url));
}

void TZvPSPSicoob::QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string&,
                                                 const std::string& AMethod, int& AResultCode,
                                                 std::string& RespostaHttp) {
    if (AMethod == "PUT" && AEndPoint == "/pix" && AResultCode == 200) AResultCode = 201;
    // The field is renamed only for a created charge, status 201, on these two routes:
    // "brcode":"X" becomes "pixCopiaECola":"X". The "/pix" correction above cannot trigger it,
    // since that endpoint is not among them.
    if (AResultCode == 201 &&
        ((AMethod == "PUT" && AEndPoint == "/cobv") || (AMethod == "POST" && AEndPoint == "/cob")))
        RespostaHttp = str::StringReplace(RespostaHttp, "\"brcode\"", "\"pixCopiaECola\"");
}

}  // namespace zv
