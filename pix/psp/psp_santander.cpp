/*
 * Adapts the certificate-based PIX provider to Santander's addresses, login and small departures
 * from the standard calls. Host and path follow the environment, and Autenticar posts the client's
 * credentials and accepts a token only when the answer names the same client. Changing a
 * credential resets fpAutenticado. Before a request goes out, the query times may be shortened and
 * the hook may change the method or the address.
 */
#include "pix/psp/psp_bancos.h"
#include "platform/core/text_utils.h"

namespace zv {

TZvPSPSantander::TZvPSPSantander(TZvComponent* AOwner) : TZvPSPCertificate(AOwner, "TZvPSPSantander") {
    fpQuandoAcessarEndPoint = [this](const std::string& e, std::string& u, std::string& m) {
        QuandoAcessarEndPoint(e, u, m);
    };
}

// A token obtained with the former credentials no longer fits, so the authenticated mark is
// dropped. The consumer key and secret are other names for the same pair and pass through these
// setters, with the same effect.
void TZvPSPSantander::SetClientID(std::string_view value) {
    TZvPSPCertificate::SetClientID(value);
    fpAutenticado = false;
}

void TZvPSPSantander::SetClientSecret(std::string_view value) {
    TZvPSPCertificate::SetClientSecret(value);
    fpAutenticado = false;
}

void TZvPSPSantander::SetConsumerKey(std::string_view v) { SetClientID(v); }
void TZvPSPSantander::SetConsumerSecret(std::string_view v) { SetClientSecret(v); }

std::string TZvPSPSantander::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    switch (Ambiente) {
        case ambProducao:
            return URLProducao + "/api/v1";
        case ambPreProducao:
            return URLPreProducao + "/api/v1";
        case ambTeste:
            // Leaves the switch for the sandbox address below, which thus also serves as the
            // fallback for a value outside the enumeration.
            break;
    }
    return URLSandbox + "/api/v1/sandbox";
}

void TZvPSPSantander::Autenticar() {
    LimparHTTP();
    std::string url;
    switch (Ambiente()) {
        case ambProducao:
            url = URLProducao + "/oauth/token";
            break;
        case ambPreProducao:
            url = URLPreProducao + "/oauth/token";
            break;
        case ambTeste:
            url = URLSandbox + "/sandbox/oauth/token";
            break;
    }
    // The grant type travels in the query string while the credentials go in the form body, which
    // keeps the secret out of the URL.
    url += "?grant_type=client_credentials";
    TZvQueryParams campos;
    campos.Add("client_id", ClientID());
    campos.Add("client_secret", ClientSecret());
    DefinirCorpoFormulario(campos);
    campos.Clear();
    const TZvJSONObject json = PedirToken(url);
    // A token issued to another client is not ours to use.
    if (str::Trim(json.AsString("client_id")) != str::Trim(ClientID()))
        RegistrarELevantar(EZvPixHttpException("Cliente_Id diferente do Informado"));
    // Reached after the client check has passed, so a token issued for another client is not
    // stored.
    AceitarToken(json);
    fRefreshURL.Set(json.AsString("refresh_token"));
}

void TZvPSPSantander::RenovarToken() { TZvPSPCertificate::RenovarToken(); }

void TZvPSPSantander::DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) {
    if (Method != "GET" || EndPoint != "/pix" || fURLQueryParams.Empty()) return;
    // The list of received PIX takes its times without milliseconds.
    for (const char* nome : {"inicio", "fim"}) {
        // For "yyyy-mm-ddT10:20:30.123-03:00" the dot is at index 19 and the first non-digit after
        // it at 23, so four characters go and "yyyy-mm-ddT10:20:30-03:00" remains. Without a zone
        // suffix the cut runs to the end of the text.
        std::string valor = fURLQueryParams.Values(nome);
        if (valor.size() > 19 && valor[19] == '.') {
            const std::size_t z = valor.find_first_not_of("0123456789", 20);
            valor.erase(19, (z == std::string::npos ? valor.size() : z) - 19);
            fURLQueryParams.SetValues(nome, valor);
        }
    }
}

void TZvPSPSantander::QuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL,
                                            std::string& AMethod) {
    // Creating a charge without an identifier turns into a PUT under a random txid. Changes to an
    // existing charge go to version 2 of the API, so ".../api/v1/cob/x" becomes
    // ".../api/v2/cob/x".
    if (AMethod == "POST" && AEndPoint == "/cob") {
        AMethod = "PUT";
        AURL += "/" + CriarTxIdAleatorio();
    } else if (AMethod == "PATCH" && (AEndPoint == "/cob" || AEndPoint == "/cobv")) {
        AURL = str::StringReplace(AURL, "/api/v1", "/api/v2");
    }
}

bool TZvPSPSantander::PFXEmUso(const std::string& Method, const std::string& AURL) {
    // The base's own conditions must hold and the environment must be production; elsewhere the
    // PFX is left out.
    return TZvPSPCertificate::PFXEmUso(Method, AURL) && EmProducao();
}

}  // namespace zv
