// The PixPDV provider: a PIX service with QR resources of its own (token
// status, dynamic and charge QR codes, QR state, refunds, a simulated
// payment, summary, balance, withdrawal and statement). It does not
// translate the central bank's resources: a standard "/cob", "/cobv" or
// "/pix" call goes to the PixPDV address unchanged.
//
// Every request carries HTTP basic authorization made of the receiver's
// CNPJ and the PixPDV token (when a token is set); every request with a
// body carries "Json-Hash", the HMAC-SHA256 of the body keyed by the
// client secret, as 64 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pix/pix_schemas_pixpdv.h"
#include "pix/psp/zv_psp.h"
#include "platform/core/scrambled_text.h"

namespace zv {

class TZvPSPPixPDV : public TZvPSP {
public:
    explicit TZvPSPPixPDV(TZvComponent* AOwner = nullptr);

    // The PixPDV API host; "/api/v1" (production) or "/api-h/v1" follows.
    std::string URLHost = "https://pixpdv.com.br";

    // The receiver's CNPJ as given (user name of the basic authorization).
    const std::string& CNPJ() const { return fCNPJ; }
    void SetCNPJ(std::string_view value) { fCNPJ = std::string(value); }
    // The PixPDV token (password of the basic authorization), held scrambled.
    std::string Token() const { return fToken.Get(); }
    void SetToken(std::string_view value) { fToken.Set(value); }

    TPixPDVError& Error() { return fError; }
    TPixPDVStatusTokenDados& StatusTokenDados() { return fStatusTokenDados; }
    TPixPDVQrDinamico& QrDinamico() { return fQrDinamico; }
    TPixPDVQrCobranca& QrCobranca() { return fQrCobranca; }
    TPixPDVQrGerado& QrGerado() { return fQrGerado; }
    TPixPDVQrStatus& QrStatus() { return fQrStatus; }
    TPixPDVQrRefund& QrRefund() { return fQrRefund; }
    TPixPDVQrResumo& QrResumo() { return fQrResumo; }
    TPixPDVQrSimulaPagar& QrSimulaPagar() { return fQrSimulaPagar; }
    TPixPDVSaldo& Saldo() { return fSaldo; }
    TPixPDVRetirada& Retirada() { return fRetirada; }
    TPixPDVExtrato& Extrato() { return fExtrato; }

    // Each raises on failure: EZvPixException for a missing argument or
    // request, EZvPixHttpException "Erro HTTP: ..." for any status but 200
    // (Error then holds the answer).
    void PostStatusToken();
    void PostQrDinamico();
    void PostQrCobranca();
    void PostQrRefund(const std::string& aQrCodeId);
    void PostQrSimulaPagar(const std::string& aQrCodeId);
    void PostRetirada(Currency aValor);
    void GetQrStatus(const std::string& aQRCodeId);
    void GetQrResumo(TDateTime inicio, TDateTime fim, TZvPSPPIXPDVTipoData tipo);
    void GetSaldo();
    void GetExtrato(TDateTime inicio, TDateTime fim);

    void Clear() override;

    // The "Json-Hash" of a body with a secret.
    static std::string CalcularJsonHash(std::string_view corpo, std::string_view segredo);

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    void ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint) override;

private:
    [[noreturn]] void ParametroInvalido(const std::string& nome) const;
    // Prepares, sends the body (when not null) and loads a 200 answer into
    // `resposta`; any other status into Error, then raises.
    using Consulta = std::vector<std::pair<std::string, std::string>>;
    void Executar(const std::string& method, const std::string& path, const std::string* corpo,
                  TZvPIXSchema& resposta, const Consulta& consulta = {});

    std::string fCNPJ;
    TZvScrambledText fToken;
    TPixPDVError fError{"error"};
    TPixPDVStatusTokenDados fStatusTokenDados{"data"};
    TPixPDVQrDinamico fQrDinamico;
    TPixPDVQrCobranca fQrCobranca;
    TPixPDVQrGerado fQrGerado{"data"};
    TPixPDVQrStatus fQrStatus{"data"};
    TPixPDVQrRefund fQrRefund{"data"};
    TPixPDVQrResumo fQrResumo{"data"};
    TPixPDVQrSimulaPagar fQrSimulaPagar{"data"};
    TPixPDVSaldo fSaldo{"data"};
    TPixPDVRetirada fRetirada{"data"};
    TPixPDVExtrato fExtrato{"data"};
};

}  // namespace zv
