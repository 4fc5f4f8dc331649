// The provider base through a plain provider (Bradesco: OAuth client
// credentials, central bank resources under "/v2") against the HTTPS
// stand-in: token life-cycle, the endpoint requests as the server sees them,
// answers and error answers, verified TLS and the log.
#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/core/date_time.h"
#include "psp_cenario.h"

using namespace psp_teste;
using zv::TZvPSPBradesco;

namespace {

// Fixture shared by nearly all tests here: a provider already bound to the scenario and a token
// route that succeeds. A test then adds or replaces entries in the route table, even between two
// calls, to decide what the server answers next.
class PSPBase : public Cenario {
protected:
    PSPBase() {
        psp.URLHomologacao = server.url();
        psp.URLProducao = server.url();
        ligar(psp);
        rotas["POST /oauth/token"] = tokenOk();
    }

    // Fills the request object for one charge. A successful creation empties it, so it has to be
    // filled again before another one.
    void preencherCobranca() {
        psp.epCob().CobSolicitada().calendario().setExpiracao(3600);
        // The raw value counts ten-thousandths: 123400 is 12.34, which is the text expected in the
        // request body.
        psp.epCob().CobSolicitada().valor().setOriginal(Currency::fromRaw(123400));
        psp.epCob().CobSolicitada().setChave(kChave);
        psp.epCob().CobSolicitada().setSolicitacaoPagador("Venda 42");
    }

    TZvPSPBradesco psp;
};

}  // namespace

TEST_F(PSPBase, TokenThenChargeCreatedWithBearer) {
    rotas[std::string("PUT /v2/cob/") + kTxId] = json(201, cobGerada());
    preencherCobranca();

    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata(kTxId));

    const auto token = pedidos("POST /oauth/token");
    // Fatal on purpose: the lines below index element 0, which would be out of range if no request
    // had arrived.
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].body, "grant_type=client_credentials");
    EXPECT_EQ(token[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(token[0].header("Authorization"), basic(std::string(kClientID) + ":" + kClientSecret));
    EXPECT_EQ(token[0].version, "HTTP/1.1");

    const auto cob = pedidos(std::string("PUT /v2/cob/") + kTxId);
    ASSERT_EQ(cob.size(), 1u);
    EXPECT_EQ(cob[0].header("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(cob[0].header("Content-Type"), "application/json");
    EXPECT_EQ(cob[0].header("Accept-Encoding"), "gzip, compress, deflate");
    // The body is searched for fragments rather than compared whole, so the order of the JSON
    // members does not matter.
    EXPECT_NE(cob[0].body.find("\"original\":\"12.34\""), std::string::npos) << cob[0].body;
    EXPECT_NE(cob[0].body.find("\"solicitacaoPagador\":\"Venda 42\""), std::string::npos);

    const auto& gerada = psp.epCob().CobGerada();
    EXPECT_EQ(gerada.txId(), kTxId);
    EXPECT_EQ(gerada.status(), zv::stcATIVA);
    EXPECT_EQ(gerada.location(), "pix.exemplo.com.br/qr/v2/abc");
    EXPECT_EQ(gerada.pixCopiaECola(), "00020101021226850014br.gov.bcb.pix");
    EXPECT_EQ(gerada.valor().original(), Currency::fromRaw(123400));
    // The request object is consumed by the call.
    EXPECT_TRUE(psp.epCob().CobSolicitada().IsEmpty());
    EXPECT_TRUE(psp.Autenticado());
}

// Without a txid the charge goes by POST to the collection instead of PUT to a named resource. The
// two calls together may cost only one token request.
TEST_F(PSPBase, ChargeWithoutTxidIsPostedAndLaterRequestsReuseTheToken) {
    rotas["POST /v2/cob"] = json(201, cobGerada());
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, cobGerada());
    preencherCobranca();
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    EXPECT_TRUE(psp.epCob().CobSolicitada().IsEmpty());
    // The second argument is the revision and travels as "revisao=2" in the query. The route key
    // holds the method and path only, so it matches with or without a query.
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId, 2));
    EXPECT_EQ(psp.epCob().CobCompleta().txId(), kTxId);

    EXPECT_EQ(pedidos("POST /oauth/token").size(), 1u);
    const auto consulta = pedidos(std::string("GET /v2/cob/") + kTxId);
    ASSERT_EQ(consulta.size(), 1u);
    EXPECT_EQ(consulta[0].query(), "revisao=2");
    EXPECT_TRUE(consulta[0].body.empty());
}

TEST_F(PSPBase, ValidityComesFromExpiresInAndAnExpiredTokenIsRenewed) {
    zv::TDateTime agora = zv::EncodeDateTime(2024, 3, 1, 8, 0, 0);
    // The lambda reads agora by reference, so assigning to the variable later moves the provider's
    // clock without waiting.
    psp.Relogio = [&] { return agora; };
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, cobGerada());

    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    // Obtained at 08:00:00 and valid for one hour, the token lasts until 09:00:00. TDateTime
    // counts days, so the tolerance of 1e-8 is a little under one millisecond.
    EXPECT_NEAR(psp.ValidadeToken(), zv::EncodeDateTime(2024, 3, 1, 9, 0, 0), 1e-8);

    agora = zv::EncodeDateTime(2024, 3, 1, 8, 59, 59);  // still valid
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(pedidos("POST /oauth/token").size(), 1u);

    agora = zv::EncodeDateTime(2024, 3, 1, 9, 0, 1);  // past its validity
    // A different token text shows that the renewed one is really sent, not just fetched.
    rotas["POST /oauth/token"] = tokenOk("token-novo-666");
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(pedidos("POST /oauth/token").size(), 2u);
    // Renewal puts the token POST before the GET, so the last request received is the charge
    // query.
    EXPECT_EQ(server.last().header("Authorization"), "Bearer token-novo-666");
}

TEST_F(PSPBase, RefusedOrEmptyTokenAnswersRaiseAndAreLogged) {
    struct Caso {
        standin::Answer resposta;
        std::string mensagem;
    };
    // An HTTP error status is reported with method and address. A 200 whose token is only spaces,
    // or whose body cannot be parsed, gives the general authentication message instead.
    const std::vector<Caso> casos = {
        {json(401, "{\"error\":\"invalid_client\"}"),
         "Erro HTTP: 401, Metodo: POST, URL: " + server.url() + "/oauth/token"},
        {json(200, "{\"access_token\":\"  \",\"expires_in\":3600}"), "Erro de Autenticação"},
        {json(200, "isto não é JSON"), "Erro de Autenticação"},
    };
    for (const Caso& c : casos) {
        rotas["POST /oauth/token"] = c.resposta;
        // The last two cases expect the same message, so without clearing, the text logged by one
        // could satisfy the check of the next.
        log.clear();
        try {
            psp.VerificarAutenticacao();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "sem exceção para " << c.mensagem;
        } catch (const zv::EZvPixHttpException& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
        EXPECT_FALSE(psp.Autenticado());
        EXPECT_NE(logTexto().find("EZvPixHttpException: " + c.mensagem), std::string::npos) << logTexto();
    }
}

TEST_F(PSPBase, ErrorAnswersFillTheProblemWithTheProvidersMessage) {
    struct Caso {
        const char* nome;
        standin::Answer resposta;
        int status;
        std::string titulo, detalhe;
    };
    // The title comes from the JSON and otherwise from the HTTP reason phrase. The detail comes
    // from the JSON and otherwise is the raw body, as for the 422 answer, which has a title but no
    // detail.
    const std::vector<Caso> casos = {
        {"problema JSON",
         json(400,
              "{\"type\":\"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida\",\"title\":\"Cobrança "
              "inválida.\",\"status\":400,\"detail\":\"A requisição que busca alterar ou criar uma cobrança "
              "não "
              "respeita o schema.\",\"violacoes\":[{\"razao\":\"O campo valor.original não respeita o "
              "schema.\","
              "\"propriedade\":\"cob.valor.original\"}]}",
              "Bad Request"),
         400, "Cobrança inválida.",
         "A requisição que busca alterar ou criar uma cobrança não respeita o schema."},
        {"corpo vazio", json(503, "", "Service Unavailable"), 503, "Service Unavailable", ""},
        {"corpo que não é JSON", json(502, "<html>Bad gateway</html>", "Bad Gateway"), 502, "Bad Gateway",
         "<html>Bad gateway</html>"},
        {"JSON sem detail", json(422, "{\"title\":\"Recusado\"}", "Unprocessable Entity"), 422, "Recusado",
         "{\"title\":\"Recusado\"}"},
    };
    // The same provider serves every case, so each answer must replace the previous problem
    // completely. The empty body right after the full JSON would expose a detail left over from
    // it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        rotas[std::string("GET /v2/cob/") + kTxId] = c.resposta;
        EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
        const auto& p = psp.epCob().Problema();
        EXPECT_EQ(p.status(), c.status);
        EXPECT_EQ(p.title(), c.titulo);
        EXPECT_EQ(p.detail(), c.detalhe);
        EXPECT_TRUE(psp.epCob().CobCompleta().IsEmpty());
        // None of these statuses costs the provider its token; a 401 does, as the next test shows.
        EXPECT_TRUE(psp.Autenticado());
    }
    // The loop ended on an answer without violations, so the first one is requested again to count
    // the entry it carries.
    rotas[std::string("GET /v2/cob/") + kTxId] = casos[0].resposta;
    ASSERT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    ASSERT_EQ(psp.epCob().Problema().violacoes().Count(), 1);
}

// A 401 on a resource drops the token but is not retried within the same call: the first query
// simply fails. The second query authenticates anew, which makes two token requests in total.
TEST_F(PSPBase, UnauthorizedAnswerMakesTheNextRequestAuthenticateAgain) {
    rotas[std::string("GET /v2/cob/") + kTxId] = json(401, "{\"title\":\"Não autorizado\",\"status\":401}");
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_FALSE(psp.Autenticado());
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, cobGerada());
    EXPECT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(pedidos("POST /oauth/token").size(), 2u);
}

// The JSON is cut off after "txid". The call returns false although the problem keeps status 200
// and the raw text, so callers must go by the return value and not by the status.
TEST_F(PSPBase, SuccessStatusOverAnUnreadableAnswerIsNoSuccess) {
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, "{\"txid\": ");
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(psp.epCob().Problema().status(), 200);
    EXPECT_EQ(psp.epCob().Problema().detail(), "{\"txid\": ");
    EXPECT_TRUE(psp.epCob().CobCompleta().IsEmpty());
}

TEST_F(PSPBase, NoAnswerGivesStatus500) {
    // Authentication has to happen while the address still works. VerificarAutenticacao raises
    // when it fails, whereas this test is about a resource request that fails and fills the
    // problem.
    psp.VerificarAutenticacao();  // the token comes from the stand-in
    psp.URLHomologacao = "https://127.0.0.1:" + std::to_string(standin::closedPort());
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    // No server sent this 500; the provider sets it itself when the connection yields no answer.
    EXPECT_EQ(psp.epCob().Problema().status(), 500);
}

// Does not use the fixture because each certificate needs a server of its own, so the binding is
// done by hand here.
TEST(PSPTls, AnUntrustedOrMisnamedServerIsRefused) {
    for (auto cert : {standin::ServerCert::stranger, standin::ServerCert::wrongName}) {
        standin::Options o;
        o.cert = cert;
        standin::Server server(o);
        // The handler would grant a token to anyone who got through, so a failure can only come
        // from the TLS connection.
        server.setHandler([](const standin::Request&) { return tokenOk(); });
        // Declared before the provider that receives its address, and therefore destroyed after
        // it.
        zv::TZvPixCD pixcd;
        pixcd.SetNivelLog(0);
        TZvPSPBradesco psp;
        psp.URLHomologacao = server.url();
        psp.Http().CABundle = standin::pki().caPem;
        psp.SetZvPixCD(&pixcd);
        psp.SetClientID(kClientID);
        psp.SetClientSecret(kClientSecret);
        EXPECT_THROW(psp.VerificarAutenticacao(), zv::EZvPixHttpException);
        // The handshake fails before any HTTP request is sent, so the client credentials do not
        // reach this server.
        EXPECT_EQ(server.count(), 0u);
        EXPECT_FALSE(psp.Autenticado());
    }
}

TEST_F(PSPBase, QueryOfAListCarriesDatesDocumentAndPaging) {
    rotas["GET /v2/cob"] = json(200, "{\"parametros\":{},\"cobs\":[]}");
    struct Caso {
        std::string documento, nome, valor;
    };
    // Punctuation is removed first; 11 digits then go out as "cpf" and 14 as "cnpj". Text without
    // digits adds neither parameter and raises nothing, unlike a number with a wrong check digit,
    // which is rejected in the argument test below.
    const std::vector<Caso> casos = {
        {"529.982.247-25", "cpf", "52998224725"},
        {"11.222.333/0001-81", "cnpj", "11222333000181"},
        {"sem números", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        // Dates of 0 are not left out: they are sent as day zero of TDateTime, 1899-12-30.
        ASSERT_TRUE(psp.epCob().ConsultarCobrancas(0, 0, c.documento, false, zv::stcNENHUM, 2, 50));
        const standin::Request r = server.last();
        EXPECT_EQ(r.queryValue("inicio"), "1899-12-30T00:00:00.000Z");
        EXPECT_EQ(r.queryValue("fim"), "1899-12-30T00:00:00.000Z");
        EXPECT_EQ(r.queryValue("locationPresente"), "false");
        EXPECT_EQ(r.queryValue("paginacao.paginaAtual"), "2");
        EXPECT_EQ(r.queryValue("paginacao.itensPorPagina"), "50");
        EXPECT_FALSE(r.hasHeader("Content-Type"));
        if (c.nome.empty()) {
            EXPECT_EQ(r.query().find("cpf"), std::string::npos);
            EXPECT_EQ(r.query().find("cnpj"), std::string::npos);
        } else {
            EXPECT_EQ(r.queryValue(c.nome), c.valor);
        }
    }
    // The last argument is 5 milliseconds, which must survive as ".005". Adding 1 moves the end by
    // one day, and 08:00 is written as 08:00Z with no time zone shift.
    const zv::TDateTime inicio = zv::EncodeDateTime(2024, 3, 1, 8, 0, 0, 5);
    ASSERT_TRUE(psp.epCob().ConsultarCobrancas(inicio, inicio + 1, {}, true, zv::stcATIVA));
    const standin::Request r = server.last();
    // With the paging arguments left at their defaults, the page number is omitted but the page
    // size is still sent. The empty document adds no parameter either.
    EXPECT_EQ(r.queryNames(), (std::vector<std::string>{"inicio", "fim", "locationPresente", "status",
                                                        "paginacao.itensPorPagina"}));
    EXPECT_EQ(r.queryValue("inicio"), "2024-03-01T08:00:00.005Z");
    EXPECT_EQ(r.queryValue("fim"), "2024-03-02T08:00:00.005Z");
    EXPECT_EQ(r.queryValue("status"), "ATIVA");
}

namespace {

// A provider whose base address ends in "/" and that needs no token.
class ProvedorSimples : public zv::TZvPSPCertificate {
public:
    explicit ProvedorSimples(std::string base)
        : TZvPSPCertificate(nullptr, "ProvedorSimples"), base_(std::move(base)) {}

protected:
    // Ignores the environment, so both use the same address. Resources hang directly under it,
    // giving "/api/cob" without the "/v2" of the other provider.
    std::string ObterURLAmbiente(zv::TZvPixCDAmbiente) override { return base_; }

private:
    std::string base_;
};

}  // namespace

TEST_F(PSPBase, PathSegmentsAreEncodedAndTheBaseAddressJoinedOnce) {
    // The two trailing slashes and the one before "cob" must collapse into a single one: "/api//"
    // and "/cob" give "/api/cob".
    ProvedorSimples simples(server.url() + "/api//");
    ligar(simples);
    // No route matches, so the call fails; only the target the server saw matters. "/" becomes %2F
    // and "?" becomes %3F, so a txid cannot add a path segment or start a query.
    EXPECT_FALSE(simples.epCob().ConsultarCobrancaImediata("ab/cd?x"));
    EXPECT_EQ(server.last().target, "/api/cob/ab%2Fcd%3Fx");
    EXPECT_FALSE(server.last().hasHeader("Authorization"));

    // This constructor takes whole units, unlike fromRaw: 5 is sent as "5.00".
    simples.epPix().DevolucaoSolicitada().setValor(Currency(5));
    rotas["PUT /api/pix/E12345678202403011200abcdefghijk/devolucao/D1"] = json(201, "{\"id\":\"D1\"}");
    EXPECT_TRUE(simples.epPix().SolicitarDevolucaoPix("E12345678202403011200abcdefghijk", "D1"));
    EXPECT_EQ(server.last().body, "{\"valor\":\"5.00\"}");
    EXPECT_TRUE(simples.epPix().DevolucaoSolicitada().IsEmpty());
    EXPECT_EQ(simples.epPix().Devolucao().id(), "D1");
}

TEST_F(PSPBase, ArgumentChecksRaiseBeforeAnythingIsSentOrCleared) {
    // Filled first so that the end of the test can show that no rejected call emptied it.
    preencherCobranca();
    struct Caso {
        std::function<void()> chamada;
        std::string mensagem;
    };
    // Each call is valid up to the argument under test: "E1" passes as e2eid so that the missing
    // return id is what gets reported, and the full identifiers let the refund reach its unfilled
    // object. The last document has the check digit 4 where 5 would be right.
    const std::vector<Caso> casos = {
        {[&] { psp.epCob().ConsultarCobrancaImediata("  "); }, "Parâmetros txid inválido ou não informado"},
        {[&] { psp.epCob().RevisarCobrancaImediata(kTxId); }, "Objeto CobRevisada não preenchido"},
        {[&] { psp.epCobV().CriarCobranca(kTxId); }, "Objeto CobVSolicitada não preenchido"},
        {[&] { psp.epPix().ConsultarPix(""); }, "Parâmetros e2eid inválido ou não informado"},
        {[&] { psp.epPix().ConsultarDevolucaoPix("E1", ""); },
         "Parâmetros idDevolucao inválido ou não informado"},
        {[&] { psp.epPix().SolicitarDevolucaoPix("E12345678202403011200abcdefghijk", "D1"); },
         "Objeto DevolucaoSolicitada não preenchido"},
        {[&] { psp.epCob().ConsultarCobrancas(0, 0, "529.982.247-24"); }, ""},
    };
    for (const Caso& c : casos) {
        try {
            c.chamada();
            ADD_FAILURE() << "sem exceção: " << c.mensagem;
        } catch (const zv::EZvPixException& e) {
            // An empty message means that only the exception type is checked.
            if (!c.mensagem.empty()) {
                EXPECT_EQ(std::string(e.what()), c.mensagem);
            }
        }
    }
    // Not even a token was requested, so the checks come before authentication.
    EXPECT_EQ(server.count(), 0u);
    EXPECT_FALSE(psp.epCob().CobSolicitada().IsEmpty());
}

TEST_F(PSPBase, AnUnboundProviderRefusesToWork) {
    // Given a working address but never bound to a component, so the zero count below is due to
    // the refusal and not to a missing address.
    TZvPSPBradesco solto;
    solto.URLHomologacao = server.url();
    try {
        solto.epCob().ConsultarCobrancaImediata(kTxId);
        FAIL();
    } catch (const zv::EZvPixException& e) {
        EXPECT_STREQ(e.what(), "Componente ZvPSP não atribuido");
    }
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(PSPBase, ManualAuthenticationIsUsedOnlyWithTokenAndValidity) {
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, cobGerada());
    zv::TDateTime validade = 0;
    // The handler reads validade by reference, so the same handler first offers a token without
    // validity and later one with it.
    psp.OnAntesAutenticar = [&](std::string& token, zv::TDateTime& v) {
        token = "token-manual-321";
        v = validade;
    };
    std::string depois;
    psp.OnDepoisAutenticar = [&](const std::string& token, zv::TDateTime) { depois = token; };

    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));  // validity 0: ignored
    EXPECT_EQ(pedidos("POST /oauth/token").size(), 1u);
    // The offered token was discarded and the normal request made, so the second event reports the
    // token from the server.
    EXPECT_EQ(depois, kToken);

    // Needed for the second half: while the first token is valid, the provider would not ask for
    // authentication again.
    psp.SetClientSecret("outro-segredo");  // a different secret clears the authentication
    EXPECT_FALSE(psp.Autenticado());
    // One day ahead of the real clock, which this test does not replace.
    validade = zv::Now() + 1;
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(pedidos("POST /oauth/token").size(), 1u);
    EXPECT_EQ(server.last().header("Authorization"), "Bearer token-manual-321");
    EXPECT_EQ(logTexto().find("token-manual-321"), std::string::npos);
    EXPECT_NE(logTexto().find("Efetuada autenticação manual"), std::string::npos);
}

TEST_F(PSPBase, SameSecretKeepsTheAuthenticationAndTheKeyIsChecked) {
    psp.VerificarAutenticacao();
    // Assigning the values already in place must not drop a valid token.
    psp.SetClientSecret(kClientSecret);
    psp.SetClientID(kClientID);
    EXPECT_TRUE(psp.Autenticado());
    EXPECT_EQ(psp.ClientSecret(), kClientSecret);

    try {
        psp.SetChavePIX("");
        FAIL();
    } catch (const zv::EZvPixException& e) {
        EXPECT_STREQ(e.what(), "Chave Inválida: ");
    }
    // Surrounding spaces are trimmed before the key is stored and classified; the 14 digits left
    // make it a CNPJ.
    psp.SetChavePIX(" 12345678000195 ");
    EXPECT_EQ(psp.ChavePIX(), kChave);
    EXPECT_EQ(psp.TipoChave(), zv::tchCNPJ);
    EXPECT_EQ(psp.TextoDosEscopos(psp.Scopes()), "cob.write cob.read pix.write pix.read");
}

TEST_F(PSPBase, CredentialsNeverReachTheLogInClear) {
    rotas[std::string("PUT /v2/cob/") + kTxId] = json(201, cobGerada());
    preencherCobranca();
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata(kTxId));
    const std::string basico = basic(std::string(kClientID) + ":" + kClientSecret);
    // Skips the six characters of "Basic " and keeps the encoded pair. A search for the plain id
    // or secret would not find them in that form, so it is passed as a further text to look for.
    esperarLogSemSegredos({basico.substr(6)});
    const std::string t = logTexto();
    EXPECT_NE(t.find("Authorization:Bearer ********"), std::string::npos) << t;
    EXPECT_NE(t.find("\"access_token\":\"********\""), std::string::npos) << t;
    EXPECT_NE(t.find("TransmitirHttp( PUT, " + server.url() + "/v2/cob/" + kTxId + " )"), std::string::npos);
    EXPECT_NE(t.find(std::string("CriarCobrancaImediata( ") + kTxId + " )"), std::string::npos);
}

TEST_F(PSPBase, LogLevelDecidesWhatIsWritten) {
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, cobGerada());
    pixcd.SetNivelLog(1);
    log.clear();
    // This call also fetches the token, so at level 1 neither a successful authentication nor a
    // successful query writes anything.
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_TRUE(log.empty()) << logTexto();
    pixcd.SetNivelLog(2);
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    const std::string t = logTexto();
    // Level 2 names the endpoint without the txid and gives the result, but leaves out the request
    // headers.
    EXPECT_NE(t.find("AcessarEndPoint( GET, /cob )"), std::string::npos);
    EXPECT_NE(t.find("  ResultCode: 200 - OK"), std::string::npos);
    EXPECT_EQ(t.find("Req.Headers"), std::string::npos);
}

TEST_F(PSPBase, CompressedAnswersAreReadDecompressed) {
    const std::string corpo = cobGerada();
    // Worst-case size for the buffer. compress2 then overwrites it with the length really used,
    // and the resize below cuts the unused zero bytes that would otherwise be sent as part of the
    // body.
    uLongf tamanho = compressBound(static_cast<uLong>(corpo.size()));
    std::string compactado(tamanho, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(compactado.data()), &tamanho,
                        reinterpret_cast<const Bytef*>(corpo.data()), static_cast<uLong>(corpo.size()), 9),
              Z_OK);
    compactado.resize(tamanho);
    standin::Answer a = json(200, compactado);
    // The client learns of the compression from this header alone; compress2 writes the zlib
    // format that HTTP calls "deflate".
    a.headers.push_back("Content-Encoding: deflate");
    rotas[std::string("GET /v2/cob/") + kTxId] = a;
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(psp.epCob().CobCompleta().txId(), kTxId);
    EXPECT_NE(logTexto().find("    Decompress Content"), std::string::npos);
}

TEST_F(PSPBase, ProxyAndTimeOutComeFromTheComponent) {
    standin::ConnectProxy proxy(basic("usuario:senha-proxy"));
    zv::TZvHttpProxy p;
    p.Host = "127.0.0.1";
    p.Port = std::to_string(proxy.port());
    p.User = "usuario";
    p.SetPass("senha-proxy");
    pixcd.SetProxy(p);
    rotas[std::string("GET /v2/cob/") + kTxId] = json(200, cobGerada());
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    ASSERT_EQ(proxy.requests().size(), 2u);  // the token and the charge
    // The proxy is asked for a tunnel to host and port only, so the target shows neither the path
    // nor the txid.
    EXPECT_EQ(proxy.requests()[1].target, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(logTexto().find("senha-proxy"), std::string::npos);

    // An empty proxy object returns to direct connections, which is why the proxy's count must
    // still be 2 at the end.
    pixcd.SetProxy(zv::TZvHttpProxy());
    pixcd.SetTimeOut(300);
    standin::Answer silencio;
    // The server accepts the request but stays silent, so the time-out ends the call, with the
    // same status 500 as a refused connection.
    silencio.silent = true;
    rotas[std::string("GET /v2/cob/") + kTxId] = silencio;
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(psp.epCob().Problema().status(), 500);
    EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST(PSPQueryParams, EncodingOfNamesAndValuesAndBack) {
    zv::TZvQueryParams q;
    q.Add("inicio", "2024-03-01T08:00:00.000Z");
    q.Add("nome", "João & Maria/\"x\"+y=z?");
    // An entry without a name is left out of the URL, while one with an empty value stays as
    // "vazio=".
    q.Add("", "sem nome");
    q.Add("vazio", "");
    // A space becomes %20 and not "+", a literal "+" becomes %2B, and "ã" is encoded as its two
    // UTF-8 bytes, %C3%A3. The double quote is left as it is.
    EXPECT_EQ(q.AsURL(),
              "inicio=2024-03-01T08%3A00%3A00.000Z&nome=Jo%C3%A3o%20%26%20Maria%2F%22x%22%2By%3Dz%3F&vazio=");
    EXPECT_EQ(zv::CodificarElementoURL("#%;<>@[\\]^`{|}~-_.!*'()"),
              "%23%25%3B%3C%3E%40%5B%5C%5D%5E%60%7B%7C%7D~-_.!*'()");
    q.SetValues("vazio", "1");
    EXPECT_EQ(q.Values("vazio"), "1");
    EXPECT_EQ(zv::TZvQueryParams().AsURL(), "");

    zv::TZvQueryParams lido;
    // Reading trims the outer spaces, drops the leading "?" and decodes the escapes; a name
    // without "=" is kept as a bare line.
    lido.SetAsURL("  ?a=1&b=%C3%A9%20x&c  ");
    EXPECT_EQ(lido.Lines(), (std::vector<std::string>{"a=1", "b=é x", "c"}));
    EXPECT_EQ(lido.Values("b"), "é x");
}
