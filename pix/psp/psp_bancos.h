// The bank and payment-institution providers that follow the central
// bank's PIX API with small deviations: Itaú, Banco do Brasil, Santander,
// Sicredi, Sicoob, PagSeguro, GerenciaNet and Bradesco. Each supplies its
// API addresses, its token request, extra headers and query keys, the rules
// for presenting the client certificate, and fixes applied to requests and
// answers through the two hooks of the base.
//
// The host of every address is a setting (public member) with the
// provider's published host as default; the paths after it are the
// provider's. Production means Ambiente = ambProducao of the bound
// component; every other value selects the test addresses, except for
// Santander, which has one host per environment.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pix/psp/zv_psp.h"
#include "platform/core/openssl_utils.h"
#include "platform/core/scrambled_text.h"

namespace zv {

// The provider asks its host for a credential (a private key, say).
using TZvQuandoNecessitarCredencial =
    std::function<void(TZvOpenSSLCredential TipoCredencial, std::string& Resposta)>;

// ---- Itaú ---------------------------------------------------------------

class TZvPSPItau : public TZvPSPCertificate {
public:
    explicit TZvPSPItau(TZvComponent* AOwner = nullptr);

    std::string URLTokenProducao = "https://sts.itau.com.br";  // token, certificate request and renewal
    std::string URLAPIProducao = "https://secure.api.itau";    // PIX API
    std::string URLPortalDesenvolvedor = "https://devportal.itau.com.br";  // every sandbox use

    std::string SandboxStatusCode;
    // Sent as "x-correlationID"; a new GUID per request when empty.
    std::string xCorrelationID;
    TZvQuandoNecessitarCredencial QuandoNecessitarCredenciais;

    // The private key as PEM text: from ArquivoChavePrivada when the file
    // exists, else from ChavePrivada, else asked through
    // QuandoNecessitarCredenciais; empty when none.
    std::string ObterChavePrivada();
    // A certificate signing request (PEM) for that key: CN = ClientID,
    // O = receiver name, OU = NomeAplicacao, L = city, ST = state, C = BR,
    // SHA-512. Raises "Propriedade %s não atribuida" for missing data.
    std::string GerarCertificadoCSR();
    // Asks the bank for a client certificate; the answer body as it came.
    std::string SolicitarCertificado(const std::string& TokenTemporario);
    // Asks the bank to renew the client certificate.
    std::string RenovarCertificado();

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;
    bool CertificadoEmUso(const std::string& Method, const std::string& AURL) override;
    bool ChavePrivadaEmUso(const std::string& Method, const std::string& AURL) override;

private:
    std::string EnviarCSR(const std::string& url, const std::string& csr);
    TZvOpenSSLUtils fSSLUtils;
};

// ---- Banco do Brasil ----------------------------------------------------

enum TZvBBAPIVersao : int { apiVersao1, apiVersao2 };

class TZvPSPBancoDoBrasil : public TZvPSPCertificate {
public:
    explicit TZvPSPBancoDoBrasil(TZvComponent* AOwner = nullptr);

    std::string URLOAuthProducao = "https://oauth.bb.com.br";
    std::string URLOAuthHomologacao = "https://oauth.hm.bb.com.br";
    std::string URLAPIProducaoV1 = "https://api.bb.com.br";
    std::string URLAPIProducaoV2 = "https://api-pix.bb.com.br";
    std::string URLAPIHomologacao = "https://api.hm.bb.com.br";  // also the developer-portal test service

    TZvBBAPIVersao BBAPIVersao = apiVersao1;
    std::string DeveloperApplicationKey() const { return fDeveloperApplicationKey.Get(); }
    void SetDeveloperApplicationKey(std::string_view v) { fDeveloperApplicationKey.Set(v); }
    // Application key of the developer portal's test service.
    std::string ChaveAplicacaoTestes() const { return fChaveAplicacaoTestes.Get(); }
    void SetChaveAplicacaoTestes(std::string_view v) { fChaveAplicacaoTestes.Set(v); }

    // Pays a test charge in the homologation environment.
    void SimularPagamentoPIX(const std::string& pixCopiaECola, int& Code, std::string& Texto);

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) override;
    std::string CaminhoDoEndPoint(const std::string& Method, const std::string& EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp,
                              TZvPIXProblema& Problema) override;
    void Autenticar() override;

private:
    void QuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL, std::string& AMethod);
    void QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                       const std::string& AMethod, int& AResultCode,
                                       std::string& RespostaHttp);
    TZvScrambledText fDeveloperApplicationKey;
    TZvScrambledText fChaveAplicacaoTestes;
};

// ---- Santander ----------------------------------------------------------

class TZvPSPSantander : public TZvPSPCertificate {
public:
    explicit TZvPSPSantander(TZvComponent* AOwner = nullptr);

    std::string URLProducao = "https://trust-pix.santander.com.br";
    std::string URLPreProducao = "https://trust-pix-h.santander.com.br";
    std::string URLSandbox = "https://pix.santander.com.br";

    // The same values as ClientID and ClientSecret; assigning either always
    // forces a new token request.
    std::string ConsumerKey() const { return ClientID(); }
    void SetConsumerKey(std::string_view v);
    std::string ConsumerSecret() const { return ClientSecret(); }
    void SetConsumerSecret(std::string_view v);
    void SetClientID(std::string_view value) override;
    void SetClientSecret(std::string_view value) override;

    void RenovarToken() override;

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;
    bool PFXEmUso(const std::string& Method, const std::string& AURL) override;

private:
    void QuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL, std::string& AMethod);
    // The refresh token of the last token answer.
    TZvScrambledText fRefreshURL;
};

// ---- Sicredi ------------------------------------------------------------

class TZvPSPSicredi : public TZvPSPCertificate {
public:
    explicit TZvPSPSicredi(TZvComponent* AOwner = nullptr);

    std::string URLProducao = "https://api-pix.sicredi.com.br";
    std::string URLHomologacao = "https://api-pix-h.sicredi.com.br";

    std::string SandboxStatusCode;
    TZvQuandoNecessitarCredencial QuandoNecessitarCredenciais;

    // The base's, then SandboxStatusCode emptied and the credential event
    // removed.
    void Clear() override;

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;

private:
    void QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                       const std::string& AMethod, int& AResultCode,
                                       std::string& RespostaHttp);
};

// ---- Sicoob -------------------------------------------------------------

class TZvPSPSicoob : public TZvPSPCertificate {
public:
    explicit TZvPSPSicoob(TZvComponent* AOwner = nullptr);

    std::string URLAutenticacaoProducao = "https://auth.sicoob.com.br";
    std::string URLAPIProducao = "https://api.sicoob.com.br";
    std::string URLSandbox = "https://sandbox.sicoob.com.br/sicoob/sandbox";

    std::string SandboxStatusCode;
    // The access token of the sandbox (outside production no token is
    // requested).
    std::string TokenSandbox() const { return fTokenSandbox.Get(); }
    void SetTokenSandbox(std::string_view v) { fTokenSandbox.Set(v); }
    TZvQuandoNecessitarCredencial QuandoNecessitarCredenciais;

    // The base's, then SandboxStatusCode and TokenSandbox emptied and the
    // credential event removed.
    void Clear() override;

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;

private:
    void QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                       const std::string& AMethod, int& AResultCode,
                                       std::string& RespostaHttp);
    TZvScrambledText fTokenSandbox;
};

// ---- PagSeguro ----------------------------------------------------------

class TZvPSPPagSeguro : public TZvPSPCertificate {
public:
    explicit TZvPSPPagSeguro(TZvComponent* AOwner = nullptr);

    std::string URLProducao = "https://secure.api.pagseguro.com";
    std::string URLSandbox = "https://secure.sandbox.api.pagseguro.com";
    // Payment simulation; the only address without "secure", to which no
    // client certificate is presented.
    std::string URLSimulacao = "https://sandbox.api.pagseguro.com";

    // Bearer of the payment simulation (from the provider's portal).
    std::string TokenPay() const { return fTokenPay.Get(); }
    void SetTokenPay(std::string_view v) { fTokenPay.Set(v); }

    // Marks a sandbox charge as paid.
    bool SimularPagamentoPIX(const std::string& aTxID);

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    void ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;

private:
    void QuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL, std::string& AMethod);
    TZvScrambledText fTokenPay;
};

// ---- GerenciaNet --------------------------------------------------------

class TZvPSPGerenciaNet : public TZvPSPCertificate {
public:
    explicit TZvPSPGerenciaNet(TZvComponent* AOwner = nullptr);

    std::string URLProducao = "https://api-pix.gerencianet.com.br";
    std::string URLHomologacao = "https://api-pix-h.gerencianet.com.br";

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void Autenticar() override;
};

// ---- Bradesco -----------------------------------------------------------

class TZvPSPBradesco : public TZvPSPCertificate {
public:
    explicit TZvPSPBradesco(TZvComponent* AOwner = nullptr);

    std::string URLProducao = "https://qrpix.bradesco.com.br";
    std::string URLHomologacao = "https://qrpix-h.bradesco.com.br";

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void Autenticar() override;

private:
    void QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                       const std::string& AMethod, int& AResultCode,
                                       std::string& RespostaHttp);
};

}  // namespace zv
