// The bank providers against the HTTPS stand-in: each one's token request,
// the adaptations of its requests and answers, its error form, and which
// requests present the client certificate.
#include <gtest/gtest.h>

#include "platform/core/date_time.h"
#include "psp_cenario.h"

using namespace psp_teste;

namespace {

const std::string kBasicCliente = basic(std::string(kClientID) + ":" + kClientSecret);

void preencherCobranca(zv::TZvPSP& psp) {
    psp.epCob().CobSolicitada().calendario().setExpiracao(3600);
    psp.epCob().CobSolicitada().valor().setOriginal(Currency(10));
    psp.epCob().CobSolicitada().setChave(kChave);
}

bool alfanumerico(const std::string& s) {
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

const char* kE2E = "E12345678202403011200abcdefghijk";

}  // namespace

// ---- Santander

class Santander : public Cenario {
protected:
    Santander() {
        psp.URLSandbox = server.url();
        psp.URLProducao = server.url();
        ligar(psp);
        rotas["POST /sandbox/oauth/token"] = json(
            200, std::string("{\"access_token\":\"") + kToken + "\",\"expires_in\":900,\"client_id\":\" " +
                     kClientID + " \",\"refresh_token\":\"refresh-secreto-777\"}");
    }
    zv::TZvPSPSantander psp;
};

TEST_F(Santander, ChargeWithoutTxidGoesOutAsPutWithANewTxid) {
    preencherCobranca(psp);
    server.setHandler([this](const standin::Request& r) {
        if (r.method == "PUT" && r.path().rfind("/api/v1/sandbox/cob/", 0) == 0)
            return json(201, cobGerada());
        return responder(r);
    });
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());

    const auto token = pedidos("POST /sandbox/oauth/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].query(), "grant_type=client_credentials");
    EXPECT_EQ(token[0].body, std::string("client_id=") + kClientID + "&client_secret=" + kClientSecret);

    const standin::Request r = server.last();
    EXPECT_EQ(r.method, "PUT");
    const std::string txid = r.path().substr(std::string("/api/v1/sandbox/cob/").size());
    EXPECT_EQ(txid.size(), 32u);
    EXPECT_TRUE(alfanumerico(txid)) << txid;
    EXPECT_EQ(psp.epCob().CobGerada().txId(), kTxId);
    esperarLogSemSegredos();
}

TEST_F(Santander, ATokenForAnotherClientIsRefused) {
    rotas["POST /sandbox/oauth/token"] = json(
        200, std::string("{\"access_token\":\"") + kToken + "\",\"expires_in\":900,\"client_id\":\"outro\"}");
    EXPECT_EQ(mensagem([&] { psp.VerificarAutenticacao(); }), "Cliente_Id diferente do Informado");
    EXPECT_FALSE(psp.Autenticado());
}

TEST_F(Santander, ReassigningTheKeyForcesANewTokenAndPixListDropsMilliseconds) {
    rotas["GET /api/v1/sandbox/pix"] = json(200, "{\"parametros\":{},\"pix\":[]}");
    const zv::TDateTime inicio = zv::EncodeDateTime(2024, 3, 1, 8, 0, 0, 250);
    ASSERT_TRUE(psp.epPix().ConsultarPixRecebidos(inicio, inicio + 1));
    EXPECT_EQ(server.last().queryValue("inicio"), "2024-03-01T08:00:00Z");
    EXPECT_EQ(server.last().queryValue("fim"), "2024-03-02T08:00:00Z");

    psp.SetConsumerKey(kClientID);  // the same value still forces a new token
    EXPECT_FALSE(psp.Autenticado());
    ASSERT_TRUE(psp.epPix().ConsultarPixRecebidos(inicio, inicio + 1));
    EXPECT_EQ(pedidos("POST /sandbox/oauth/token").size(), 2u);
}

TEST_F(Santander, ClientCertificateOnlyInProduction) {
    psp.SetPFX(standin::pki().clientPfx);
    psp.SetSenhaPFX(standin::kPfxPassword);
    rotas[std::string("GET /api/v1/sandbox/cob/") + kTxId] = json(200, cobGerada());
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_FALSE(server.last().clientCertificate);

    pixcd.SetAmbiente(zv::ambProducao);
    rotas["POST /oauth/token"] = rotas["POST /sandbox/oauth/token"];
    rotas[std::string("GET /api/v1/cob/") + kTxId] = json(200, cobGerada());
    psp.SetClientID(kClientID);
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_TRUE(server.last().clientCertificate);
    EXPECT_EQ(server.last().clientSubject, "zovar-cliente");
    EXPECT_EQ(logTexto().find(standin::kPfxPassword), std::string::npos);
}

TEST_F(Santander, RevisionsGoToVersion2OfTheApi) {
    rotas[std::string("PATCH /api/v2/sandbox/cob/") + kTxId] = json(200, cobGerada());
    psp.epCob().CobRevisada().setStatus(zv::stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    ASSERT_TRUE(psp.epCob().RevisarCobrancaImediata(kTxId));
    EXPECT_EQ(server.last().body, "{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}");
}

// ---- Banco do Brasil

class BancoDoBrasil : public Cenario {
protected:
    BancoDoBrasil() {
        for (std::string* u : {&psp.URLOAuthHomologacao, &psp.URLOAuthProducao, &psp.URLAPIHomologacao,
                               &psp.URLAPIProducaoV1, &psp.URLAPIProducaoV2})
            *u = server.url();
        ligar(psp);
        psp.SetDeveloperApplicationKey("chave-do-desenvolvedor-42");
        rotas["POST /oauth/token"] = tokenOk();
    }
    zv::TZvPSPBancoDoBrasil psp;
};

TEST_F(BancoDoBrasil, Version1TestChargeIsPutOnCobqrcodeAndItsQrTextRenamed) {
    preencherCobranca(psp);
    rotas["PUT /pix/v1/cobqrcode/"] = json(200, cobGerada(kTxId, "textoImagemQRcode"));
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    EXPECT_EQ(psp.epCob().CobGerada().pixCopiaECola(), "00020101021226850014br.gov.bcb.pix");

    const auto token = pedidos("POST /oauth/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].body,
              "grant_type=client_credentials&scope=cob.write%20cob.read%20pix.write%20pix.read");
    EXPECT_EQ(token[0].header("Authorization"), kBasicCliente);
    EXPECT_EQ(server.last().queryValue("gw-dev-app-key"), "chave-do-desenvolvedor-42");
    esperarLogSemSegredos({"chave-do-desenvolvedor-42", kBasicCliente.substr(6)});
}

TEST_F(BancoDoBrasil, Version1ConsultationKeepsTheCobPathWithATrailingSlash) {
    rotas[std::string("GET /pix/v1/cob/") + kTxId] = json(200, cobGerada());
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    psp.BBAPIVersao = zv::apiVersao2;
    rotas[std::string("GET /pix/v2/cob/") + kTxId] = json(200, cobGerada());
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
}

TEST_F(BancoDoBrasil, ARefusedListOfChargesRaises) {
    EXPECT_EQ(mensagem([&] { psp.epCob().ConsultarCobrancas(0, 1); }), "Endpoint não implementado pelo PSP");
    EXPECT_NE(logTexto().find("EZvPixException: Endpoint não implementado pelo PSP"), std::string::npos);
}

TEST_F(BancoDoBrasil, ItsOwnErrorFormsFillTheProblem) {
    struct Caso {
        std::string corpo;
        int status;
        std::string titulo, detalhe;
    };
    const std::vector<Caso> casos = {
        {"{\"erros\":[{\"codigo\":\"4588905\",\"versao\":\"1\",\"mensagem\":\"Chave inexistente.\","
         "\"ocorrencia\":\"CHPIX-1\"}]}",
         4588905, "CHPIX-1", "Chave inexistente."},
        {"{\"erros\":[{\"codigo\":\"X12\",\"mensagem\":\"Falhou.\",\"ocorrencia\":\"OC-9\"}]}", -1, "OC-9",
         "Falhou."},
        {"{\"statusCode\":403,\"error\":\"Forbidden\",\"message\":\"Acesso negado.\"}", 403, "Forbidden",
         "Acesso negado."},
    };
    for (const Caso& c : casos) {
        rotas[std::string("GET /pix/v1/cob/") + kTxId] = json(400, c.corpo, "Bad Request");
        EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
        const auto& p = psp.epCob().Problema();
        EXPECT_EQ(p.status(), c.status) << c.corpo;
        EXPECT_EQ(p.title(), c.titulo);
        EXPECT_EQ(p.detail(), c.detalhe);
    }
}

TEST_F(BancoDoBrasil, Version2InProductionNeedsAClientCertificate) {
    pixcd.SetAmbiente(zv::ambProducao);
    psp.BBAPIVersao = zv::apiVersao2;
    EXPECT_EQ(mensagem([&] { psp.epCob().ConsultarCobrancaImediata(kTxId); }),
              "Certificado e/ou Chave Privada não informados");
    EXPECT_TRUE(pedidos(std::string("GET /pix/v2/cob/") + kTxId).empty());

    psp.SetCertificado(standin::pki().clientCertPem);
    psp.SetChavePrivada(standin::pki().clientKeyPem);
    rotas[std::string("GET /pix/v2/cob/") + kTxId] = json(200, cobGerada());
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_TRUE(server.last().clientCertificate);
    EXPECT_EQ(logTexto().find("PRIVATE KEY"), std::string::npos);
}

TEST_F(BancoDoBrasil, TestPaymentReportsTheServicesRefusal) {
    psp.SetChaveAplicacaoTestes("0123456789abcdef0123456789abcdef");
    rotas["POST /testes-portal-desenvolvedor/v1/boletos-pix/pagar"] =
        json(200, "{\"code\":0,\"texto\":\"Pago\"}");
    int code = -1;
    std::string texto;
    psp.SimularPagamentoPIX("000201pix", code, texto);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(texto, "Pago");
    EXPECT_EQ(server.last().queryNames(), std::vector<std::string>{"gw-app-key"});
    EXPECT_EQ(server.last().body, "{\"pix\":\"000201pix\"}");
    EXPECT_EQ(server.last().header("Authorization"), std::string("Bearer ") + kToken);

    rotas["POST /testes-portal-desenvolvedor/v1/boletos-pix/pagar"] =
        json(200, "{\"code\":7,\"texto\":\"Cobrança já paga\"}");
    EXPECT_EQ(mensagem([&] { psp.SimularPagamentoPIX("000201pix", code, texto); }),
              "Code: 7 - Cobrança já paga");
    EXPECT_EQ(mensagem([&] { psp.SimularPagamentoPIX(" ", code, texto); }),
              "Parâmetros pixCopiaECola inválido ou não informado");
    esperarLogSemSegredos({"0123456789abcdef0123456789abcdef"});
}

// ---- Sicoob

class Sicoob : public Cenario {
protected:
    Sicoob() {
        psp.URLSandbox = server.url();
        psp.URLAPIProducao = server.url();
        psp.URLAutenticacaoProducao = server.url();
        ligar(psp);
    }
    zv::TZvPSPSicoob psp;
};

TEST_F(Sicoob, SandboxUsesTheGivenTokenAndRenamesBrcode) {
    EXPECT_EQ(mensagem([&] { psp.VerificarAutenticacao(); }),
              "Access Token para o ambiente Sandbox não foi informado!");
    psp.SetTokenSandbox(" token-sandbox-888 ");
    preencherCobranca(psp);
    rotas["POST /pix/api/v2/cob"] = json(201, cobGerada(kTxId, "brcode"));
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    EXPECT_EQ(psp.epCob().CobGerada().pixCopiaECola(), "00020101021226850014br.gov.bcb.pix");
    EXPECT_EQ(server.count(), 1u);  // no token request
    EXPECT_EQ(server.last().header("Authorization"), "Bearer token-sandbox-888");
    EXPECT_EQ(server.last().header("client_id"), kClientID);
    EXPECT_NEAR(psp.ValidadeToken() - zv::Now(), 1.0, 1e-3);

    psp.epPix().DevolucaoSolicitada().setValor(Currency(1));
    rotas[std::string("PUT /pix/api/v2/pix/") + kE2E + "/devolucao/D1"] = json(200, "{\"id\":\"D1\"}");
    EXPECT_TRUE(psp.epPix().SolicitarDevolucaoPix(kE2E, "D1"));
    esperarLogSemSegredos({"token-sandbox-888"});
}

TEST_F(Sicoob, ProductionTokenIsRequestedWithTheClientCertificate) {
    pixcd.SetAmbiente(zv::ambProducao);
    psp.SetCertificado(standin::pki().clientCertPem);
    psp.SetChavePrivada(standin::pki().clientKeyEncryptedPem);
    psp.SetSenhaPFX(standin::kKeyPassword);
    rotas["POST /auth/realms/cooperado/protocol/openid-connect/token"] = tokenOk();
    psp.VerificarAutenticacao();
    const standin::Request r = server.last();
    EXPECT_TRUE(r.clientCertificate);
    EXPECT_EQ(r.body, std::string("grant_type=client_credentials&client_id=") + kClientID +
                          "&scope=cob.write%20cob.read%20pix.write%20pix.read");
    EXPECT_FALSE(r.hasHeader("Authorization"));
}

// ---- Itaú

class Itau : public Cenario {
protected:
    Itau() {
        psp.URLPortalDesenvolvedor = server.url();
        psp.URLTokenProducao = server.url();
        psp.URLAPIProducao = server.url();
        ligar(psp);
        psp.SetCertificado(standin::pki().clientCertPem);
        psp.SetChavePrivada(standin::pki().clientKeyPem);
        rotas["POST /api/jwt"] = tokenOk();
        rotas["POST /as/token.oauth2"] = tokenOk();
        rotas[std::string("GET /sandboxapi/pix_recebimentos_ext_v2/v2/cob/") + kTxId] =
            json(200, cobGerada());
        pixcd.Recebedor().SetNome("Mercado Zovar");
        pixcd.Recebedor().SetCidade("Curitiba");
        pixcd.Recebedor().SetUF("PR");
        zv::TZvPixDadosAutomacao dados;
        dados.NomeAplicacao = "Zovar PDV";
        pixcd.SetDadosAutomacao(dados);
    }
    zv::TZvPSPItau psp;
};

TEST_F(Itau, CorrelationIdIsFreshPerRequestUnlessSet) {
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    const std::string primeiro = server.last().header("x-correlationID");
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    const std::string segundo = server.last().header("x-correlationID");
    EXPECT_EQ(primeiro.size(), 38u);
    EXPECT_EQ(primeiro.front(), '{');
    EXPECT_NE(primeiro, segundo);
    EXPECT_EQ(server.last().header("x-sandbox-token"), kToken);
    EXPECT_FALSE(server.last().clientCertificate);  // only in production

    psp.xCorrelationID = "correlacao-fixa";
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    const auto consultas = pedidos(std::string("GET /sandboxapi/pix_recebimentos_ext_v2/v2/cob/") + kTxId);
    ASSERT_EQ(consultas.size(), 4u);
    EXPECT_EQ(consultas[2].header("x-correlationID"), "correlacao-fixa");
    EXPECT_EQ(consultas[3].header("x-correlationID"), "correlacao-fixa");

    const auto token = pedidos("POST /api/jwt");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].body, std::string("grant_type=client_credentials&client_id=") + kClientID +
                                 "&client_secret=" + kClientSecret);
    esperarLogSemSegredos();
}

TEST_F(Itau, CertificateRequestWithoutAndRenewalWithTheClientCertificate) {
    pixcd.SetAmbiente(zv::ambProducao);
    rotas["POST /seguranca/v1/certificado/solicitacao"] = json(200, "certificado-novo", "OK");
    rotas["POST /seguranca/v1/certificado/renovacao"] = json(200, "certificado-renovado", "OK");

    EXPECT_EQ(psp.SolicitarCertificado("token-temporario-1"), "certificado-novo");
    standin::Request r = server.last();
    EXPECT_FALSE(r.clientCertificate);
    EXPECT_EQ(r.header("Authorization"), "Bearer token-temporario-1");
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.body.rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u) << r.body;

    EXPECT_EQ(psp.RenovarCertificado(), "certificado-renovado");
    r = server.last();
    EXPECT_TRUE(r.clientCertificate);
    EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(pedidos("POST /as/token.oauth2").size(), 1u);
    esperarLogSemSegredos({"token-temporario-1"});

    pixcd.Recebedor().SetUF("");
    EXPECT_EQ(mensagem([&] { psp.GerarCertificadoCSR(); }), "Propriedade ZvPixCD.Recebedor.UF não atribuida");
    rotas["POST /seguranca/v1/certificado/solicitacao"] = json(400, "recusado", "Bad Request");
    pixcd.Recebedor().SetUF("PR");
    EXPECT_EQ(mensagem([&] { psp.SolicitarCertificado(""); }),
              "Erro HTTP: 400, Metodo: POST, URL: " + server.url() + "/seguranca/v1/certificado/solicitacao");
}

// ---- PagSeguro

class PagSeguro : public Cenario {
protected:
    PagSeguro() {
        // Only addresses with "secure" get the client certificate.
        psp.URLSandbox = server.url() + "/secure";
        psp.URLSimulacao = server.url();
        ligar(psp);
        psp.SetCertificado(standin::pki().clientCertPem);
        psp.SetChavePrivada(standin::pki().clientKeyPem);
        rotas["POST /secure/pix/oauth2"] = tokenOk();
    }
    zv::TZvPSPPagSeguro psp;
};

TEST_F(PagSeguro, TokenAndChargesPresentTheCertificateTheSimulationDoesNot) {
    preencherCobranca(psp);
    server.setHandler([this](const standin::Request& r) {
        if (r.method == "PUT" && r.path().rfind("/secure/instant-payments/cob/", 0) == 0)
            return json(201, cobGerada());
        return responder(r);
    });
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    const auto token = pedidos("POST /secure/pix/oauth2");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].body,
              "{\"grant_type\":\"client_credentials\",\"scope\":\"cob.write cob.read pix.write pix.read\"}");
    EXPECT_EQ(token[0].header("Authorization"), kBasicCliente);
    EXPECT_TRUE(token[0].clientCertificate);
    EXPECT_EQ(server.last().method, "PUT");
    EXPECT_TRUE(server.last().clientCertificate);

    EXPECT_EQ(mensagem([&] { psp.SimularPagamentoPIX(kTxId); }),
              "Token para simular pagamento não informado");
    EXPECT_EQ(mensagem([&] { psp.SimularPagamentoPIX(""); }), "Parâmetros txID inválido ou não informado");
    psp.SetTokenPay("token-de-pagamento-999");
    rotas[std::string("POST /pix/pay/") + kTxId] = json(200, "{}");
    EXPECT_TRUE(psp.SimularPagamentoPIX(kTxId));
    const standin::Request r = server.last();
    EXPECT_FALSE(r.clientCertificate);
    EXPECT_EQ(r.header("Authorization"), "Bearer token-de-pagamento-999");
    EXPECT_EQ(r.body, std::string("{\"status\":\"PAID\",\"tx_id\":\"") + kTxId + "\"}");
    esperarLogSemSegredos({"token-de-pagamento-999"});
}

// ---- GerenciaNet, Sicredi, Bradesco

TEST_F(Cenario, GerenciaNetTokenIsJsonWithBasicAuthenticationForOneHour) {
    zv::TZvPSPGerenciaNet psp;
    psp.URLHomologacao = server.url();
    ligar(psp);
    zv::TDateTime agora = zv::EncodeDateTime(2024, 5, 2, 10, 0, 0);
    psp.Relogio = [&] { return agora; };
    rotas["POST /oauth/token"] = tokenOk();
    psp.VerificarAutenticacao();
    const standin::Request r = server.last();
    EXPECT_EQ(r.body, "{\"grant_type\":\"client_credentials\"}");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Authorization"), kBasicCliente);
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_NEAR(psp.ValidadeToken(), zv::EncodeDateTime(2024, 5, 2, 11, 0, 0), 1e-8);
    esperarLogSemSegredos({kBasicCliente.substr(6)});
}

TEST_F(Cenario, SicrediRefundAnsweredOkCountsAsCreated) {
    zv::TZvPSPSicredi psp;
    psp.URLHomologacao = server.url();
    ligar(psp);
    psp.SandboxStatusCode = "200";
    rotas["POST /oauth/token"] = tokenOk();
    rotas[std::string("PUT /api/v2/pix/") + kE2E + "/devolucao/D7"] = json(200, "{\"id\":\"D7\"}");
    psp.epPix().DevolucaoSolicitada().setValor(Currency(2));
    EXPECT_TRUE(psp.epPix().SolicitarDevolucaoPix(kE2E, "D7"));
    EXPECT_EQ(psp.epPix().Devolucao().id(), "D7");
    EXPECT_EQ(server.last().queryValue("status_code"), "200");
    EXPECT_EQ(pedidos("POST /oauth/token")[0].header("Authorization"), kBasicCliente);
}

TEST_F(Cenario, BradescoDueDateChargeAnsweredOkCountsAsCreated) {
    zv::TZvPSPBradesco psp;
    psp.URLHomologacao = server.url();
    ligar(psp);
    rotas["POST /oauth/token"] = tokenOk();
    rotas[std::string("PUT /v2/cobv/") + kTxId] = json(200, "{\"txid\":\"" + std::string(kTxId) + "\"}");
    psp.epCobV().CobVSolicitada().setChave(kChave);
    EXPECT_TRUE(psp.epCobV().CriarCobranca(kTxId));
    EXPECT_EQ(psp.epCobV().CobVGerada().txId(), kTxId);
    EXPECT_TRUE(psp.epCobV().CobVSolicitada().IsEmpty());
}
