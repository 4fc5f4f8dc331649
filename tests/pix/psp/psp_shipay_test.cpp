// The Shipay provider against the HTTPS stand-in: its login and token
// renewal, the standard charge flow rewritten into its order API and back,
// its own order operations, its error form and the masked credentials.
#include <gtest/gtest.h>

#include <functional>

#include "pix/pix_brcode.h"
#include "pix/psp/psp_shipay.h"
#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"
#include "psp_cenario.h"

using namespace psp_teste;

namespace {

constexpr const char* kAccessKey = "chave-de-acesso-321";
// Shipay's order id has dashes, which a PIX txid cannot hold. The provider therefore shows the
// order as the 32-digit form below and must put the dashes back, in groups of 8-4-4-4-12, when it
// calls the order API.
constexpr const char* kOrderId = "0123abcd-4567-89ef-0123-456789abcdef";
constexpr const char* kOrderHex = "0123abcd456789ef0123456789abcdef";  // the id without dashes

// Builds a real BR Code with the library's own class, because the provider has to parse it: the
// charge's location is taken from the URL inside this text.
std::string payloadDinamico() {
    zv::TZvPIXQRCodeDinamico qr;
    qr.setIgnoreErrors(true);
    qr.setURL("pix.exemplo.com.br/qr/v2/abc");
    qr.setMerchantName("LOJA ZOVAR");
    qr.setMerchantCity("SAO PAULO");
    return qr.AsString();
}

// An answer to order creation has no amount, payer or expiry, so the charge built from it must
// take those from the request. The status is a parameter because the cancellation answers in the
// same form.
std::string orderCreated(const std::string& status = "pending") {
    return std::string("{\"order_id\":\"") + kOrderId + "\",\"status\":\"" + status +
           "\",\"wallet\":\"pix\",\"pix_psp\":\"Banco X\",\"pix_dict_key\":\"" + kChave +
           "\",\"qr_code\":\"data:image/png;base64,AAAA\",\"qr_code_text\":\"" + payloadDinamico() + "\"}";
}

// An order as a query returns it. Created at 08:00 and expiring at 09:00, it gives the 3600
// seconds that the charge tests expect.
std::string orderInfo(const std::string& status, const std::string& extra = {}) {
    return std::string("{\"order_id\":\"") + kOrderId + "\",\"status\":\"" + status +
           "\",\"wallet\":\"pix\",\"total_order\":12.34,\"paid_amount\":12.34,\"wallet_payment_id\":\"E999\","
           "\"created_at\":\"2024-03-01T08:00:00\",\"expiration_date\":\"2024-03-01T09:00:00\","
           "\"payment_date\":\"2024-03-01T08:05:00\"" +
           extra + "}";
}

// Fixture with a clock and a login counter under the test's control. Both are declared before the
// provider, so they outlive it and the callbacks that capture this fixture stay valid.
class Shipay : public Cenario {
protected:
    Shipay() {
        psp.SetURLSandBox(server.url());
        ligar(psp);
        psp.SetAccessKey(kAccessKey);
        // The provider reads the time through this function at each use, so a test makes a token
        // expire by moving agora, without waiting.
        psp.Relogio = [this] { return agora; };
        psp.OnDepoisAutenticar = [this](const std::string&, zv::TDateTime) { ++logins; };
        // The login answer states no lifetime, so the provider has to decide by itself when the
        // token is due for renewal.
        rotas["POST /pdvauth"] = json(200, std::string("{\"access_token\":\"") + kToken +
                                               "\",\"refresh_token\":\"refresh-secreto-777\"}");
        // "pix" stands second on purpose: picking it shows a choice by name, not just the first
        // wallet of the list.
        rotas["GET /v1/wallets"] = json(200, "[{\"wallet\":\"mercadopago\"},{\"wallet\":\"pix\"}]");
        rotas["POST /order"] = json(200, orderCreated());
    }

    // The order reference has no field in a standard charge, so it travels as additional
    // information under the name order_ref. It is the first entry, and a later test relies on that
    // position to change it.
    void preencherCobranca() {
        auto& c = psp.epCob().CobSolicitada();
        c.calendario().setExpiracao(3600);
        c.valor().setOriginal(Currency::parse("12.34").value());
        c.setChave(kChave);
        c.devedor().setNome("Fulano");
        c.devedor().setCpf("52998224725");
        auto& ref = c.infoAdicionais().New();
        ref.setNome("order_ref");
        ref.setValor("venda-77");
    }

    void esperarSemSegredosShipay() const { esperarLogSemSegredos({kAccessKey}); }

    zv::TDateTime agora = zv::EncodeDateTime(2024, 3, 1, 8, 0, 0);
    int logins = 0;
    zv::TZvPSPShipay psp;
};

}  // namespace

TEST_F(Shipay, ChargeCreationLogsInAndBecomesAnOrder) {
    preencherCobranca();
    // No test code logs in: the first request that needs a token does it, then the wallet list is
    // fetched, then the order is posted. The expectations below check each of these requests.
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata(kTxId)) << psp.epCob().Problema().AsJSON();

    const auto login = pedidos("POST /pdvauth");
    ASSERT_EQ(login.size(), 1u);
    // The client secret is sent under the name secret_key, next to the access key. This body holds
    // both in clear, which is why the log check at the end matters.
    EXPECT_EQ(login[0].body, std::string("{\"access_key\":\"") + kAccessKey + "\",\"secret_key\":\"" +
                                 kClientSecret + "\",\"client_id\":\"" + kClientID + "\"}");
    EXPECT_FALSE(login[0].hasHeader("Authorization"));
    EXPECT_EQ(logins, 1);

    // No wallet in the charge: the account's wallets are fetched and "pix" taken.
    ASSERT_EQ(pedidos("GET /v1/wallets").size(), 1u);
    const auto ordem = pedidos("POST /order");
    ASSERT_EQ(ordem.size(), 1u);  // with a txid, still a POST without path segment
    EXPECT_EQ(ordem[0].header("Authorization"), std::string("Bearer ") + kToken);
    // The charge lists no items, so one generic item is made whose unit price is the full total,
    // 12.34 with quantity 1.0. The reference venda-77 gains the suffix -zv, and the txid passed to
    // the call appears nowhere in the body.
    EXPECT_EQ(
        ordem[0].body,
        "{\"buyer\":{\"cpf_cnpj\":\"52998224725\",\"name\":\"Fulano\"},\"items\":[{\"ean\":\"2000010000005\","
        "\"item_title\":\"Item Vendido\",\"quantity\":1.0,\"sku\":\"00001\",\"unit_price\":12.34}],"
        "\"order_ref\":\"venda-77-zv\",\"pix_dict_key\":\"12345678000195\",\"total\":12.34,\"wallet\":"
        "\"pix\"}");

    const auto& cob = psp.epCob().CobGerada();
    // The charge comes back under the order's id, not under the kTxId given by the caller. Later
    // queries and cancellations must use this returned value.
    EXPECT_EQ(cob.txId(), kOrderHex);
    EXPECT_EQ(cob.status(), zv::stcATIVA);
    EXPECT_EQ(cob.calendario().expiracao(), 3600);  // no expiration_date in the answer
    EXPECT_EQ(cob.pixCopiaECola(), payloadDinamico());
    // The answer has no location field; this is the URL read out of the BR Code text. The amount
    // and the payer checked below come from the requested charge.
    EXPECT_EQ(cob.location(), "pix.exemplo.com.br/qr/v2/abc");
    EXPECT_EQ(cob.valor().original(), Currency::parse("12.34").value());
    EXPECT_EQ(cob.devedor().cpf(), "52998224725");
    EXPECT_EQ(psp.epCob().CobGerada().infoAdicionais().Count(), 4);
    esperarSemSegredosShipay();
}

TEST_F(Shipay, OrderReferenceAndWalletRules) {
    // With its wallet in the charge no wallet list is fetched; a reference that
    // already holds the suffix goes unchanged.
    preencherCobranca();
    // The suffix is recognised in upper case too; a case-sensitive check would send VENDA-9-ZV-zv.
    psp.epCob().CobSolicitada().infoAdicionais().Items(0).setValor("VENDA-9-ZV");
    auto& w = psp.epCob().CobSolicitada().infoAdicionais().New();
    // The entry's name matches in any letter case, and its value is trimmed and put in lower case:
    // " PicPay " becomes picpay.
    w.setNome("Wallet");
    w.setValor(" PicPay ");
    auto& item = psp.epCob().CobSolicitada().infoAdicionais().New();
    item.setNome("item_1");
    // An item is written as name=value lines. The price uses a decimal comma, read as 6.17, and 2
    // x 6.17 equals the charge's total of 12.34.
    item.setValor("sku=77\nitem_title=Pizza\nquantity=2\nunit_price=6,17\nean=7891234567895");
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    EXPECT_TRUE(pedidos("GET /v1/wallets").empty());
    const std::string corpo = server.last().body;
    EXPECT_NE(corpo.find("\"order_ref\":\"VENDA-9-ZV\""), std::string::npos) << corpo;
    EXPECT_NE(corpo.find("\"wallet\":\"picpay\""), std::string::npos) << corpo;
    EXPECT_NE(
        corpo.find("{\"ean\":\"7891234567895\",\"item_title\":\"Pizza\",\"quantity\":2.0,\"sku\":\"77\","
                   "\"unit_price\":6.17}"),
        std::string::npos)
        << corpo;

    // Neither wallet is "pix": the first one.
    psp.Clear();
    rotas["GET /v1/wallets"] = json(200, "[{\"wallet\":\"mercadopago\"},{\"wallet\":\"picpay\"}]");
    // The Clear above removed the whole charge, including its wallet entry, so it is filled again
    // and the wallet has to come from the list.
    preencherCobranca();
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    EXPECT_NE(server.last().body.find("\"wallet\":\"mercadopago\""), std::string::npos);

    // Without a reference nothing is sent.
    psp.epCob().CobSolicitada().valor().setOriginal(Currency(1));
    // The creation just made emptied the requested charge, so setting the amount alone gives one
    // without a reference. The unchanged count shows that the refusal comes before any request.
    const std::size_t antes = server.count();
    EXPECT_EQ(mensagem([&] { psp.epCob().CriarCobrancaImediata(); }),
              "\"order_ref\" ou \"txid\" não informado");
    EXPECT_EQ(server.count(), antes);

    // The host may complete the order before it is checked and sent.
    psp.QuandoEnviarOrder = [](zv::TShipayOrder& o) {
        // The callback runs before the reference is checked and completed: the same charge that
        // was refused above now passes, and mesa-4 still receives its suffix.
        o.setOrder_ref("mesa-4");
        o.setCallback_url("https://loja.exemplo/retorno");
    };
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    EXPECT_NE(server.last().body.find("\"callback_url\":\"https://loja.exemplo/retorno\""),
              std::string::npos);
    EXPECT_NE(server.last().body.find("\"order_ref\":\"mesa-4-zv\""), std::string::npos);
}

TEST_F(Shipay, ConsultationOfAChargeFallsBackToOrderV) {
    const std::string txid = kOrderHex;
    // The 400 of the first address makes the provider ask again at /orderv/ with the same id. The
    // caller sees a plain success and no trace of the first failure.
    rotas[std::string("GET /order/") + kOrderId] = json(400, "{\"code\":400,\"message\":\"use orderv\"}");
    rotas[std::string("GET /orderv/") + kOrderId] = json(200, orderInfo("approved"));
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(txid)) << psp.epCob().Problema().AsJSON();
    const auto segundo = pedidos(std::string("GET /orderv/") + kOrderId);
    ASSERT_EQ(segundo.size(), 1u);
    EXPECT_EQ(segundo[0].header("Authorization"), std::string("Bearer ") + kToken);
    const auto& cob = psp.epCob().CobCompleta();
    EXPECT_EQ(cob.status(), zv::stcCONCLUIDA);
    EXPECT_EQ(cob.txId(), kOrderHex);
    EXPECT_EQ(cob.calendario().expiracao(), 3600);
    // An approved order is shown as a concluded charge with one payment, whose end-to-end id is
    // the wallet_payment_id. The payment's txid keeps the dashes, while the charge's txid has
    // none.
    ASSERT_EQ(cob.pix().Count(), 1);
    EXPECT_EQ(cob.pix()[0].endToEndId(), "E999");
    EXPECT_EQ(cob.pix()[0].txid(), kOrderId);
    EXPECT_EQ(cob.pix()[0].valor(), Currency::parse("12.34").value());

    // A second failure reaches the endpoint, with the provider's message.
    rotas[std::string("GET /orderv/") + kOrderId] =
        json(404, "{\"code\":404,\"message\":\"Pedido não encontrado\"}", "Not Found");
    // Both addresses fail now, and the endpoint reports it by returning false, not by raising. The
    // provider's code and message become status and detail; its answer has nothing for the title,
    // which stays empty.
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp.epCob().Problema().status(), 404);
    EXPECT_EQ(psp.epCob().Problema().detail(), "Pedido não encontrado");
    EXPECT_EQ(psp.epCob().Problema().title(), "");
}

TEST_F(Shipay, CancelAndRefund) {
    preencherCobranca();
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());

    rotas[std::string("DELETE /order/") + kOrderId] = json(200, orderCreated("cancelled"));
    auto& rev = psp.epCob().CobRevisada();
    // Asking for this status turns the revision into a DELETE without a body. The answer
    // "cancelled" is then read as removed by the PSP, so the resulting status differs from the one
    // requested.
    rev.setStatus(zv::stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    ASSERT_TRUE(psp.epCob().RevisarCobrancaImediata(kOrderHex)) << psp.epCob().Problema().AsJSON();
    EXPECT_EQ(server.last().method, "DELETE");
    EXPECT_EQ(server.last().body, "");
    EXPECT_EQ(psp.epCob().CobGerada().status(), zv::stcREMOVIDA_PELO_PSP);
    // Translated with the order of the last creation.
    EXPECT_EQ(psp.epCob().CobGerada().devedor().nome(), "Fulano");

    rotas[std::string("DELETE /order/") + kOrderId + "/refund"] = json(200, orderInfo("refunded"));
    psp.epPix().DevolucaoSolicitada().setValor(Currency::parse("10.50").value());
    // The order id stands where the standard call takes an end-to-end id. The refund id dev1 is
    // not sent, since the body holds just the amount, and the refund comes back under the order's
    // id instead.
    ASSERT_TRUE(psp.epPix().SolicitarDevolucaoPix(kOrderId, "dev1")) << psp.epPix().Problema().AsJSON();
    EXPECT_EQ(server.last().body, "{\"amount\":10.5}");
    EXPECT_EQ(psp.epPix().Devolucao().id(), kOrderHex);
    EXPECT_EQ(psp.epPix().Devolucao().status(), zv::stdDEVOLVIDO);

    // A refund still pending, a payment partly refunded: in process, not
    // made; an order back at "approved" lists no refund.
    for (const char* state : {"refund_pending", "partial_refunded"}) {
        rotas[std::string("GET /order/") + kOrderId] = json(200, orderInfo(state));
        ASSERT_TRUE(psp.epPix().ConsultarPix(kOrderId)) << state;
        ASSERT_EQ(psp.epPix().Pix().devolucoes().Count(), 1) << state;
        EXPECT_EQ(psp.epPix().Pix().devolucoes()[0].status(), zv::stdEM_PROCESSAMENTO) << state;
    }
    rotas[std::string("DELETE /order/") + kOrderId + "/refund"] = json(200, orderInfo("refund_pending"));
    psp.epPix().DevolucaoSolicitada().setValor(Currency::parse("10.50").value());
    ASSERT_TRUE(psp.epPix().SolicitarDevolucaoPix(kOrderId, "dev2")) << psp.epPix().Problema().AsJSON();
    EXPECT_EQ(psp.epPix().Devolucao().status(), zv::stdEM_PROCESSAMENTO);
    rotas[std::string("GET /order/") + kOrderId] = json(200, orderInfo("approved"));
    ASSERT_TRUE(psp.epPix().ConsultarPix(kOrderId));
    EXPECT_EQ(psp.epPix().Pix().devolucoes().Count(), 0);
    rotas[std::string("GET /order/") + kOrderId] = json(200, orderInfo("partial_refunded"));
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kOrderHex));
    // As a charge, a partly refunded order has no matching status and reads as stcNENHUM; callers
    // must not take that value for a failed query, which returned true.
    EXPECT_EQ(psp.epCob().CobCompleta().status(), zv::stcNENHUM);
}

TEST_F(Shipay, ListQueriesAreRewritten) {
    rotas["GET /orders/list"] = json(
        200, std::string("{\"count\":1,\"offset\":2,\"total\":1,\"data\":[{\"order_id\":\"") + kOrderId +
                 "\",\"status\":\"approved\",\"order_created_at\":\"2024-03-01T08:00:00\",\"total_order\":5,"
                 "\"customer_name\":\"Ana\",\"wallet_payment_id\":\"E1\"}]}");
    // The empty document, the false flag and stcNENHUM mean no filter and must leave no trace in
    // the query. The page values 2 and 10 go out as offset and limit.
    ASSERT_TRUE(psp.epCob().ConsultarCobrancas(zv::EncodeDateTime(2024, 3, 1, 8, 0, 0),
                                               zv::EncodeDateTime(2024, 3, 2, 8, 0, 0), "", false,
                                               zv::stcNENHUM, 2, 10))
        << psp.epCob().Problema().AsJSON();
    const standin::Request r = server.last();
    EXPECT_EQ(r.path(), "/orders/list");
    EXPECT_EQ(r.queryNames(), (std::vector<std::string>{"start_date", "end_date", "offset", "limit"}));
    EXPECT_EQ(r.queryValue("start_date"), "2024-03-01T08:00:00");
    EXPECT_EQ(r.queryValue("offset"), "2");
    EXPECT_EQ(r.queryValue("limit"), "10");
    ASSERT_EQ(psp.epCob().CobsConsultadas().cobs().Count(), 1);
    // The listed order has a creation time but no expiry, and no charge was requested in this
    // test, so 3600 is the default the provider falls back on.
    EXPECT_EQ(psp.epCob().CobsConsultadas().cobs()[0].calendario().expiracao(), 3600);

    // The received payments are read from the same order list as the charges, so the one route
    // serves both queries; the customer's name becomes infoPagador.
    ASSERT_TRUE(psp.epPix().ConsultarPixRecebidos(zv::EncodeDate(2024, 3, 1), zv::EncodeDate(2024, 3, 2)));
    ASSERT_EQ(psp.epPix().PixConsultados().pix().Count(), 1);
    EXPECT_EQ(psp.epPix().PixConsultados().pix()[0].infoPagador(), "Ana");
}

TEST_F(Shipay, ExpiredTokenIsRenewedWithTheRefreshToken) {
    rotas["GET /v1/wallets"] = json(200, "[{\"wallet\":\"pix\"}]");
    psp.GetWallets();
    EXPECT_EQ(logins, 1);
    rotas["POST /refresh-token"] =
        json(200, "{\"access_token\":\"token-novo-888\",\"refresh_token\":\"refresh-novo-999\"}");
    // Moves the clock 241 minutes ahead, past the life the provider gives a token, so the next
    // call has to renew it first.
    agora = zv::IncMinute(agora, 4 * 60 + 1);
    psp.GetWallets();
    const auto renovacao = pedidos("POST /refresh-token");
    ASSERT_EQ(renovacao.size(), 1u);
    // The renewal is authorised by the refresh token, not by the expired access token. The query
    // that follows must already use the new one.
    EXPECT_EQ(renovacao[0].header("Authorization"), "Bearer refresh-secreto-777");
    EXPECT_EQ(server.last().header("Authorization"), "Bearer token-novo-888");
    EXPECT_EQ(logins, 1);  // a renewal is no login
    EXPECT_EQ(pedidos("POST /pdvauth").size(), 1u);
    esperarLogSemSegredos({kAccessKey, "token-novo-888", "refresh-novo-999"});

    // A refused renewal raises once; the next request logs in again.
    rotas["POST /refresh-token"] = json(401, "{\"message\":\"expirado\"}", "Unauthorized");
    agora = zv::IncMinute(agora, 4 * 60 + 1);
    EXPECT_EQ(mensagem([&] { psp.GetWallets(); }),
              "Erro HTTP: 401, Metodo: POST, URL: " + server.url() + "/refresh-token");
    // The refresh route still answers 401, so this call can succeed just by logging in again: the
    // refused refresh token has been dropped. Together with the first login that makes two.
    psp.GetWallets();
    EXPECT_EQ(pedidos("POST /pdvauth").size(), 2u);
    EXPECT_EQ(logins, 2);
}

TEST_F(Shipay, LoginFailures) {
    // Status 200 is not enough: without an access_token the login counts as failed and the wallet
    // query raises. Nothing is kept from it, so the next call tries to log in again and meets the
    // 401.
    rotas["POST /pdvauth"] = json(200, "{\"refresh_token\":\"x\"}");
    EXPECT_EQ(mensagem([&] { psp.GetWallets(); }), "Erro de Autenticação");
    rotas["POST /pdvauth"] = json(401, "{\"message\":\"negado\"}", "Unauthorized");
    EXPECT_EQ(mensagem([&] { psp.GetWallets(); }),
              "Erro HTTP: 401, Metodo: POST, URL: " + server.url() + "/pdvauth");
}

TEST_F(Shipay, OwnOrderOperations) {
    struct Caso {
        std::function<void()> chamada;
        std::string esperado;
    };
    const std::string invalido = "Parâmetros %s inválido ou não informado";
    const std::vector<Caso> casos{
        {[&] { psp.PostOrder(); }, "Objeto /order não preenchido"},
        {[&] {
             // The total makes the order non-empty, so the missing expiration is what stops the
             // call. It also stays in the shared record, so the case that expects an empty order
             // has to come first.
             psp.Order().setTotal(Currency(1));
             psp.PostOrderV();
         },
         "Propriedade expiration não atribuida"},
        {[&] { psp.PostOrderDueDate(); }, "Objeto OrderDueDate não preenchido"},
        {[&] { psp.GetOrderInfo(" "); }, zv::str::Format(invalido, {"order_id"})},
        {[&] { psp.RefundOrder("x", Currency()); }, zv::str::Format(invalido, {"ValorReembolso"})},
    };
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(mensagem(casos[i].chamada), casos[i].esperado) << i;
    // Zero requests also means no login: the arguments are checked before a token is sought.
    EXPECT_EQ(server.count(), 0u);

    rotas[std::string("GET /order/") + kOrderId] = json(200, orderInfo("approved"));
    psp.GetOrderInfo(kOrderId);
    EXPECT_EQ(psp.OrderInfo().paid_amount(), Currency::parse("12.34").value());
    // An answer about another order is refused.
    rotas["GET /order/outro-pedido"] = json(200, orderInfo("approved"));
    // The answer holds kOrderId while another id was asked for, and the mismatch raises even
    // though the status is 200.
    EXPECT_EQ(mensagem([&] { psp.GetOrderInfo("outro-pedido"); }), "order_id diferente do informado");

    rotas[std::string("DELETE /order/") + kOrderId + "/refund"] = json(200, orderInfo("refund_pending"));
    // True means that the refund was accepted; the order is still at refund_pending and the money
    // may not have been returned yet.
    EXPECT_TRUE(psp.RefundOrder(kOrderId, Currency(3)));
    EXPECT_EQ(server.last().body, "{\"amount\":3}");

    psp.Order().setOrder_ref("r1");
    psp.Order().setTotal(Currency(2));
    psp.Order().setWallet("pix");
    rotas["POST /order"] = json(422, "{\"code\":422,\"message\":\"carteira inválida\"}", "Unprocessable");
    // The argument true adds the e-order header. On a refusal the exception gives the HTTP data,
    // and the provider's code and message are left in OrderError().
    EXPECT_EQ(mensagem([&] { psp.PostOrder(true); }),
              "Erro HTTP: 422, Metodo: POST, URL: " + server.url() + "/order");
    EXPECT_EQ(server.last().header("x-shipay-order-type"), "e-order");
    EXPECT_EQ(psp.OrderError().code(), 422);
    EXPECT_EQ(psp.OrderError().message(), "carteira inválida");

    rotas["GET /orders/list"] = json(200, "{\"count\":0,\"offset\":0,\"total\":0}");
    // A zero end date and a zero offset are left out of the query, and the colons of the time are
    // percent-encoded. The answer has no data list, which must be accepted as an empty result.
    psp.GetOrdersList(zv::EncodeDateTime(2024, 3, 1, 8, 0, 0), 0, 0, 50);
    EXPECT_EQ(server.last().query(), "start_date=2024-03-01T08%3A00%3A00&limit=50");
    esperarSemSegredosShipay();
}
