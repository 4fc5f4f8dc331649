/*
 * Connects the common certificate-based provider to Itaú and handles the client certificate's
 * request and renewal. Production uses separate token and API hosts, while every other environment
 * goes through the developer portal. For a certificate, the private key is loaded into fSSLUtils,
 * a signing request is created from that state, and EnviarCSR posts it as plain text. The HTTP
 * object is shared with ordinary calls, so it is cleared before each of these requests is put
 * together.
 */
#include <filesystem>

#include "pix/psp/psp_bancos.h"
#include "pix/psp/zv_pixcd.h"
#include "platform/core/random.h"
#include "platform/core/text_utils.h"

namespace zv {

TZvPSPItau::TZvPSPItau(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPItau") {}

std::string TZvPSPItau::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    if (Ambiente == ambProducao) return URLAPIProducao + "/pix_recebimentos/v2";
    return URLPortalDesenvolvedor + "/sandboxapi/pix_recebimentos_ext_v2/v2";
}

void TZvPSPItau::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TZvPSPCertificate::ConfigurarHeaders(Method, AURL);
    const std::string id = str::Trim(xCorrelationID);
    // Blanks count as empty here, so they too lead to a new GUID.
    fHttpSend.Headers.push_back("x-correlationID: " + (id.empty() ? CreateGUID() : id));
    std::string token = fpToken.Get();
    // The sandbox wants the token in a header of its own as well. This applies to ambTeste alone,
    // not to every environment outside production.
    if (Ambiente() == ambTeste && !token.empty()) fHttpSend.Headers.push_back("x-sandbox-token: " + token);
    WipeText(token);
}

void TZvPSPItau::DefinirParametrosDeConsulta(const std::string&, const std::string&) {
    if (!SandboxStatusCode.empty()) fURLQueryParams.Add("status_code", SandboxStatusCode);
}

void TZvPSPItau::Autenticar() {
    LimparHTTP();
    const std::string url =
        EmProducao() ? URLTokenProducao + "/as/token.oauth2" : URLPortalDesenvolvedor + "/api/jwt";
    TZvQueryParams campos;
    campos.Add("grant_type", "client_credentials");
    campos.Add("client_id", ClientID());
    campos.Add("client_secret", ClientSecret());
    DefinirCorpoFormulario(campos);
    // The list holds the client secret, so it is emptied as soon as the form body has been made
    // from it.
    campos.Clear();
    // The answer is kept because it is read twice: by AceitarToken and then for the refresh token.
    const TZvJSONObject json = PedirToken(url);
    AceitarToken(json);
    fpRefreshToken.Set(json.AsString("refresh_token"));
}

// The bank's own client certificate only in production, and never to the
// certificate request (which is how the first certificate is obtained).
bool TZvPSPItau::CertificadoEmUso(const std::string& Method, const std::string& AURL) {
    return TZvPSPCertificate::CertificadoEmUso(Method, AURL) && EmProducao() &&
           AURL.find("/solicitacao") == std::string::npos;
}

// Adds the same conditions as CertificadoEmUso, so keep the two in step: a certificate is of no
// use in the TLS handshake without its key. A renewal address does not contain "/solicitacao", so
// in production it is not excluded.
bool TZvPSPItau::ChavePrivadaEmUso(const std::string& Method, const std::string& AURL) {
    return TZvPSPCertificate::ChavePrivadaEmUso(Method, AURL) && EmProducao() &&
           AURL.find("/solicitacao") == std::string::npos;
}

std::string TZvPSPItau::ObterChavePrivada() {
    // Starts from an empty state, so a key from an earlier call cannot survive when no source
    // supplies one.
    fSSLUtils.Clear();
    const std::string arquivo = CaminhoDoArquivo(ArquivoChavePrivada());
    std::error_code ec;
    // With ec the check reports failure instead of throwing, and an unreadable path counts as
    // absent. A configured file that does not exist thus falls through to ChavePrivada rather than
    // raising.
    if (!arquivo.empty() && std::filesystem::exists(arquivo, ec)) {
        fSSLUtils.LoadPrivateKeyFromFile(arquivo);
    } else if (!fChavePrivada.Empty()) {
        std::string chave = ChavePrivada();
        fSSLUtils.LoadPrivateKeyFromText(chave);
        WipeText(chave);
    } else {
        std::string resposta;
        if (QuandoNecessitarCredenciais) QuandoNecessitarCredenciais(crePrivKey, resposta);
        if (str::Trim(resposta).empty()) return {};
        fSSLUtils.LoadPrivateKeyFromText(resposta);
        WipeText(resposta);
    }
    return fSSLUtils.PrivateKeyAsPEM();
}

std::string TZvPSPItau::GerarCertificadoCSR() {
    ExigirPixCD();
    // Called for its side effect: it leaves the key in fSSLUtils, where CreateCSR needs it. The
    // returned PEM text is not used and is wiped at once.
    std::string chave = ObterChavePrivada();
    WipeText(chave);
    TZvPixCD& cd = *fPixCD;
    // Returns the trimmed value, or raises with the property's name. Values are checked one by
    // one, so with several missing only the first is reported, starting with ClientID.
    const auto exigir = [this](const std::string& valor, const char* nome) {
        if (str::Trim(valor).empty())
            RegistrarELevantar(EZvPSPException(str::Format("Propriedade %s não atribuida", {nome})));
        return str::Trim(valor);
    };
    TZvCSRSubject sujeito;
    sujeito.CommonName = exigir(ClientID(), "ClientID");
    sujeito.Organization = exigir(cd.Recebedor().Nome(), "ZvPixCD.Recebedor.Nome");
    sujeito.Locality = exigir(cd.Recebedor().Cidade(), "ZvPixCD.Recebedor.Cidade");
    sujeito.State = exigir(cd.Recebedor().UF(), "ZvPixCD.Recebedor.UF");
    sujeito.OrganizationalUnit =
        exigir(cd.DadosAutomacao().NomeAplicacao, "ZvPixCD.DadosAutomacao.NomeAplicacao");
    sujeito.Country = "BR";
    return fSSLUtils.CreateCSR(sujeito, "sha512");
}

std::string TZvPSPItau::EnviarCSR(const std::string& url, const std::string& csr) {
    // Relies on the caller having cleared the HTTP object and added the authorization; only body
    // and type are set here.
    fHttpSend.Document = csr;
    fHttpSend.MimeType = "text/plain";
    int codigo = 0;
    std::string resposta;
    TransmitirHttp("POST", url, codigo, resposta);
    // Only 200 is accepted; any other status, 201 included, raises.
    if (codigo != 200) LevantarErroHttp(codigo, "POST", url);
    return resposta;
}

std::string TZvPSPItau::SolicitarCertificado(const std::string& TokenTemporario) {
    ExigirPixCD();
    std::string url;
    if (EmProducao()) {
        url = URLTokenProducao + "/seguranca/v1/certificado/solicitacao";
    } else {
        // The portal needs a valid access token first. In production the caller's temporary token
        // can serve instead, so no login is forced.
        VerificarAutenticacao();
        url = URLPortalDesenvolvedor + "/sandboxapi/seguranca/v1/certificado/solicitacao";
    }
    // Made before the HTTP object is touched, so a missing property raises before the request is
    // begun.
    const std::string csr = GerarCertificadoCSR();
    LimparHTTP();
    // A blank temporary token falls back to the current access token; if that is empty too, no
    // bearer is added.
    std::string bearer = str::Trim(TokenTemporario).empty() ? fpToken.Get() : TokenTemporario;
    if (!bearer.empty()) InserirBearer(bearer);
    WipeText(bearer);
    return EnviarCSR(url, csr);
}

std::string TZvPSPItau::RenovarCertificado() {
    ExigirPixCD();
    std::string url;
    if (EmProducao()) {
        url = URLTokenProducao + "/seguranca/v1/certificado/renovacao";
    } else {
        VerificarAutenticacao();
        url = URLPortalDesenvolvedor + "/sandboxapi/seguranca/v1/certificado/renovacao";
    }
    const std::string csr = GerarCertificadoCSR();
    // The order counts: clear what an earlier call left, prepare, then add the authorization,
    // which clearing afterwards could remove. Unlike the first request, renewal uses the
    // provider's usual authentication and takes no temporary token.
    LimparHTTP();
    PrepararHTTP();
    ConfigurarAutenticacao("POST", "/renovacao");
    return EnviarCSR(url, csr);
}

}  // namespace zv
