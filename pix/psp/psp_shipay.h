// The Shipay provider: a wallet aggregator with an order API of its own.
//
// It offers Shipay's operations (wallets, orders, refunds, order lists,
// orders with a due date) on the Shipay records, and lets the standard
// "/cob" and "/pix" endpoints work against it: each such call is rewritten
// on the way out (method, path, path and query parameters, body) and its
// answer is rewritten back into the PIX API's JSON, so the endpoint objects
// read it as if a central-bank API had answered. "/cobv" calls go out
// unchanged.
//
// Shipay logs in with access key, secret key and client id, and answers
// an access token (valid for 4 hours) and a refresh token that renews it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pix/pix_schemas_shipay.h"
#include "pix/psp/zv_psp.h"
#include "platform/core/scrambled_text.h"

namespace zv {

using TShipayQuandoEnviarOrder = std::function<void(TShipayOrder& ShipayOrder)>;

class TZvPSPShipay : public TZvPSP {
public:
    static constexpr const char* kURLProducaoPadrao = "https://api.shipay.com.br";
    static constexpr const char* kURLSandBoxPadrao = "https://api-staging.shipay.com.br";

    explicit TZvPSPShipay(TZvComponent* AOwner = nullptr);

    // The stored address, or the built-in one while it is empty.
    std::string URLProducao() const { return fURLProducao.empty() ? kURLProducaoPadrao : fURLProducao; }
    void SetURLProducao(std::string_view v) { fURLProducao = std::string(v); }
    std::string URLSandBox() const { return fURLSandBox.empty() ? kURLSandBoxPadrao : fURLSandBox; }
    void SetURLSandBox(std::string_view v) { fURLSandBox = std::string(v); }

    std::string AccessKey() const { return fAccessKey.Get(); }
    void SetAccessKey(std::string_view v) { fAccessKey.Set(v); }
    std::string SecretKey() const { return ClientSecret(); }
    void SetSecretKey(std::string_view v) { SetClientSecret(v); }

    TShipayOrder& Order() { return fOrder; }
    TShipayOrderCreated& OrderCreated() { return fOrderCreated; }
    TShipayOrderDueDate& OrderDueDate() { return fOrderDueDate; }
    TShipayOrderError& OrderError() { return fOrderError; }
    TShipayOrderInfo& OrderInfo() { return fOrderInfo; }
    TShipayOrdersList& OrderList() { return fOrderList; }
    TShipayWalletArray& Wallets() { return fWallets; }

    // Called with the order built from a charge, before it is checked and sent.
    TShipayQuandoEnviarOrder QuandoEnviarOrder;

    // ---- Shipay operations; each raises on failure
    void PostOrder(bool IsEOrder = false);
    void PostOrderV(bool IsEOrder = false);
    void GetWallets();
    void GetOrderInfo(const std::string& order_id);
    void GetOrderVInfo(const std::string& order_id);
    // True when the order ends cancelled or refunded.
    bool DeleteOrder(const std::string& order_id);
    // True when cancelled, refunded or with the refund pending.
    bool RefundOrder(const std::string& order_id, Currency ValorReembolso);
    void GetOrdersList(TDateTime start_date, TDateTime end_date = 0, int offset = 0, int limit = 0);
    void PostOrderDueDate();
    bool PatchOrderDueDate(const std::string& order_id);
    bool DeleteOrderDueDate(const std::string& order_id);

    void Clear() override;
    void Autenticar() override;
    void VerificarValidadeToken() override;
    void RenovarToken() override;

    // ---- Translations between the PIX API and Shipay (JSON text to text)
    std::string CobSolicitadaToOrder(const std::string& ACobSolicitadaJSON);
    std::string OrderCreatedToCobGerada(const std::string& AOrderCreatedJSON);
    std::string OrderInfoToCobCompleta(const std::string& AOrderInfoJSON);
    std::string OrdersListToCobsConsultadas(const std::string& AOrdersListJSON);
    std::string OrderInfoToPix(const std::string& AOrderInfoJSON);
    std::string OrdersListToPixConsultados(const std::string& AOrdersListJSON);
    std::string OrderInfoToDevolucao(const std::string& AOrderInfoJSON);
    std::string DevolucaoSolicitadaToRefund(const std::string& ADevolucaoSolicitadaJSON);

protected:
    std::string ObterURLAmbiente(TZvPixCDAmbiente Ambiente) override;
    void DefinirParametrosDeCaminho(const std::string& Method, const std::string& EndPoint) override;
    void DefinirParametrosDeConsulta(const std::string& Method, const std::string& EndPoint) override;
    void AjustarCorpoRequisicao(const std::string& Method, const std::string& EndPoint,
                                std::string& ABody) override;
    std::string CaminhoDoEndPoint(const std::string& Method, const std::string& EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp,
                              TZvPIXProblema& Problema) override;
    std::vector<std::string> NomesDeCredenciais() const override;

private:
    using Consulta = std::vector<std::pair<std::string, std::string>>;
    void ShipayQuandoAcessarEndPoint(const std::string& AEndPoint, std::string& AURL, std::string& AMethod);
    void ShipayQuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                             const std::string& AMethod, int& AResultCode,
                                             std::string& RespostaHttp);
    void TratarRespostaAutenticacao(const std::string& URL, int ResultCode, const std::string& RespostaHttp);
    [[noreturn]] void ParametroInvalido(const std::string& nome) const;
    // Sends one Shipay operation; the answer as UTF-8 text.
    bool Enviar(const std::string& method, const std::string& path, const std::vector<std::string>& segmentos,
                const Consulta& consulta, const std::string* corpo, bool eOrder, int& codigo,
                std::string& resposta);
    // A failed operation: the answer into OrderError, then "Erro HTTP".
    [[noreturn]] void FalhaDaOperacao(const std::string& method, const std::string& path,
                                      const std::string& resposta);
    // GET, DELETE or PATCH of one order, its answer into OrderInfo.
    void OperacaoDeOrdem(const std::string& method, const std::string& path, const std::string& order_id,
                         const std::vector<std::string>& extras = {}, const std::string* corpo = nullptr);
    void PostarOrdem(const std::string& path, bool IsEOrder, const std::string& corpo, bool aceita200);

    TZvScrambledText fAccessKey;
    TShipayOrder fOrder;
    TShipayOrderCreated fOrderCreated;
    TShipayOrderDueDate fOrderDueDate;
    TShipayOrderError fOrderError;
    TShipayOrderInfo fOrderInfo;
    TShipayOrdersList fOrderList;
    std::string fURLProducao;
    std::string fURLSandBox;
    TShipayWalletArray fWallets{"wallets"};
};

}  // namespace zv
