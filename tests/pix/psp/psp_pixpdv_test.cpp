// The PixPDV provider against the HTTPS stand-in: basic authorization with
// the CNPJ and the token, the body hash header, its own QR operations, the
// argument checks and the error answer.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <functional>

#include "pix/psp/psp_pixpdv.h"
#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"
#include "psp_cenario.h"

using namespace psp_teste;

namespace {

// Same digits as kChave but punctuated, so a provider that stripped the punctuation would change
// both the authorization header and the statustoken body, and the tests would notice.
constexpr const char* kCNPJ = "12.345.678/0001-95";
constexpr const char* kTokenPDV = "token-pixpdv-4242";

// HMAC-SHA256 written out from its definition (RFC 2104) over plain SHA-256,
// to check the header against something other than the code under test.
std::string hmacSha256(const std::string& mensagem, std::string chave) {
    // Returns the 32 raw digest bytes, not hex text: the outer hash must take the inner digest as
    // bytes, and hex is produced once, at the end.
    auto sha = [](const std::string& s) {
        unsigned char d[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
        return std::string(reinterpret_cast<char*>(d), sizeof d);
    };
    // Hashing has to come before the resize. A 100-byte key becomes its 32-byte digest and is then
    // padded with zeros to 64; resizing first would merely cut it to 64 bytes and give another
    // result.
    if (chave.size() > 64) chave = sha(chave);
    chave.resize(64, '\0');
    std::string ipad(64, '\0'), opad(64, '\0');
    for (int i = 0; i < 64; ++i) {
        ipad[i] = static_cast<char>(chave[i] ^ 0x36);
        opad[i] = static_cast<char>(chave[i] ^ 0x5c);
    }
    // The inner hash covers the padded key and the message, the outer one the padded key and that
    // digest. Swapping the pads or the order of concatenation breaks the result.
    const std::string d = sha(opad + sha(ipad + mensagem));
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a plain char may be negative for bytes from 0x80 up, and the
    // shift would then index before the table. Byte 0x5b gives '5' and then 'b'.
    for (unsigned char c : d) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Fixture with a provider already bound and holding its credentials. The provider is a member of
// the derived class, so it is built after the component and the server of Cenario and destroyed
// before them, which keeps the pointer given by ligar valid for its whole life.
class PixPDV : public Cenario {
protected:
    PixPDV() {
        psp.URLHost = server.url();
        ligar(psp);
        psp.SetCNPJ(kCNPJ);
        psp.SetToken(kTokenPDV);
        // Both default routes sit under /api-h/, the prefix of the test environment. The table is
        // looked up when a request arrives, so a test may add or replace a route between two
        // calls; a path without a route gets the 404 answer.
        rotas["POST /api-h/v1/qrdinamico"] =
            json(200, "{\"data\":{\"qrcodeId\":\"qr-77\",\"qrcode\":\"00020126\",\"url\":\"https://q/77\"}}");
        rotas["GET /api-h/v1/saldo"] =
            json(200, "{\"data\":{\"total\":150.5,\"disponivel\":100,\"bloqueado\":50.5}}");
    }
    // The shared check knows the client secret and the bearer tokens; the PixPDV token has to be
    // added here because it is a different credential.
    void esperarSemSegredosPDV() const { esperarLogSemSegredos({kTokenPDV}); }

    zv::TZvPSPPixPDV psp;
};

}  // namespace

// Follows one post from the filled record to the parsed answer. The body is compared as text, so
// field order and number form count: Currency(10) must be written 10, not 10.00.
TEST_F(PixPDV, DynamicQrCarriesBasicAuthorizationAndTheBodyHash) {
    psp.QrDinamico().setValor(Currency(10));
    psp.QrDinamico().setMinutos(15);
    psp.PostQrDinamico();

    const auto pedido = pedidos("POST /api-h/v1/qrdinamico");
    ASSERT_EQ(pedido.size(), 1u);
    const standin::Request& r = pedido[0];
    EXPECT_EQ(r.body, "{\"valor\":10,\"minutos\":15}");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // The user name is the CNPJ exactly as stored, punctuation included.
    EXPECT_EQ(r.header("Authorization"), basic(std::string(kCNPJ) + ":" + kTokenPDV));
    EXPECT_EQ(r.header("X-PoweredBy"), "Zovar");
    // The hash is recomputed over the body as the server received it, which proves that the signed
    // text and the sent text are the same bytes. The key is the client secret, not the PixPDV
    // token.
    EXPECT_EQ(r.header("Json-Hash"), hmacSha256(r.body, kClientSecret));
    EXPECT_EQ(psp.QrGerado().QrCodeId(), "qr-77");
    EXPECT_EQ(psp.QrGerado().Url(), "https://q/77");
    EXPECT_TRUE(psp.Autenticado());
    esperarSemSegredosPDV();
}

// Calls the hash function directly, body first and key second. The published vector at the end
// guards against the helper above and the provider sharing one mistake, which comparing them with
// each other could not show.
TEST_F(PixPDV, BodyHashFollowsTheBodyAndTheSecret) {
    EXPECT_EQ(zv::TZvPSPPixPDV::CalcularJsonHash("{\"a\":1}", "k"), hmacSha256("{\"a\":1}", "k"));
    EXPECT_EQ(zv::TZvPSPPixPDV::CalcularJsonHash("{\"a\":1}", "k"),
              zv::TZvPSPPixPDV::CalcularJsonHash("{\"a\":1}", "k"));
    EXPECT_NE(zv::TZvPSPPixPDV::CalcularJsonHash("{\"a\":2}", "k"),
              zv::TZvPSPPixPDV::CalcularJsonHash("{\"a\":1}", "k"));
    // A key longer than the block is hashed first; an empty one still signs.
    const std::string longa(100, 'x');
    EXPECT_EQ(zv::TZvPSPPixPDV::CalcularJsonHash("corpo", longa), hmacSha256("corpo", longa));
    EXPECT_EQ(zv::TZvPSPPixPDV::CalcularJsonHash("corpo", ""), hmacSha256("corpo", ""));
    // RFC 4231, case 2.
    EXPECT_EQ(zv::TZvPSPPixPDV::CalcularJsonHash("what do ya want for nothing?", "Jefe"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST_F(PixPDV, WithoutTokenNoAuthorizationIsSent) {
    // Replaces the token set by the fixture. With an empty one the header is left out altogether
    // instead of carrying an empty password, while the hash stays because its key is the client
    // secret.
    psp.SetToken("");
    psp.QrDinamico().setValor(Currency(5));
    psp.PostQrDinamico();
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
    EXPECT_TRUE(server.last().hasHeader("Json-Hash"));
}

TEST_F(PixPDV, QueriesCarryNoHashAndClearTheRecords) {
    psp.QrDinamico().setValor(Currency(10));
    psp.QrCobranca().setValor(Currency(20));
    // Both request records were filled just before, and the query empties them. A caller must
    // therefore fill a record after its queries, right before the post that uses it.
    psp.GetSaldo();
    const standin::Request r = server.last();
    EXPECT_EQ(r.path(), "/api-h/v1/saldo");
    EXPECT_FALSE(r.hasHeader("Json-Hash"));
    EXPECT_EQ(r.header("Authorization"), basic(std::string(kCNPJ) + ":" + kTokenPDV));
    // Amounts are compared as Currency values parsed from decimal text, so the check does not
    // depend on floating-point rounding.
    EXPECT_EQ(psp.Saldo().Total(), Currency::parse("150.5").value());
    EXPECT_EQ(psp.Saldo().Bloqueado(), Currency::parse("50.5").value());
    EXPECT_TRUE(psp.QrDinamico().IsEmpty());
    EXPECT_TRUE(psp.QrCobranca().IsEmpty());
}

TEST_F(PixPDV, StatusSummaryAndStatementQueries) {
    rotas["GET /api-h/v1/qrstatus"] =
        json(200,
             "{\"data\":{\"status\":\"approved\",\"endToEndId\":\"E1\",\"sender\":{\"nome\":\"Ana\","
             "\"data\":\"2024-03-01T10:20:30.000Z\",\"valor\":12.5}}}");
    // The surrounding spaces are kept in the query, yet an id made of spaces alone is refused, as
    // the argument checks below show. Blankness is tested without altering the value that is sent.
    psp.GetQrStatus(" qr-77 ");
    EXPECT_EQ(server.last().queryValue("qrcodeid"), " qr-77 ");  // sent untrimmed
    EXPECT_EQ(psp.QrStatus().Status(), zv::pqsApproved);
    EXPECT_EQ(psp.QrStatus().Sender().Nome(), "Ana");
    // The answer ends in Z, and the hour is expected to stay 10:20:30: the time is read as
    // written, with no shift to the local zone.
    EXPECT_EQ(psp.QrStatus().Sender().Data(), zv::EncodeDateTime(2024, 3, 1, 10, 20, 30));

    rotas["GET /api-h/v1/qrresumo"] = json(
        200,
        "{\"data\":{\"resumo\":[{\"status\":\"EXPIRED\",\"transacaoId\":\"t1\",\"transacaoTipo\":\"QR\","
        "\"expirou\":\"2024-03-02T08:00:00.000Z\",\"sender\":{\"nome\":\"X\"}},"
        "{\"status\":\"APPROVED\",\"transacaoId\":\"t2\",\"transacaoTipo\":\"QR\",\"expirou\":\"2024-03-02\","
        "\"sender\":{\"nome\":\"Bia\"}}]}}");
    // The times of day are there to be dropped: 23:59 on 1 March must go out as 2024-03-01,
    // neither rounded to the next day nor sent with its time.
    psp.GetQrResumo(zv::EncodeDateTime(2024, 3, 1, 23, 59, 0), zv::EncodeDateTime(2024, 3, 31, 8, 0, 0),
                    zv::tpdtRecebimento);
    const standin::Request r = server.last();
    EXPECT_EQ(r.queryNames(), (std::vector<std::string>{"inicio", "fim", "tipo"}));
    EXPECT_EQ(r.queryValue("inicio"), "2024-03-01");
    EXPECT_EQ(r.queryValue("fim"), "2024-03-31");
    EXPECT_EQ(r.queryValue("tipo"), "recebimento");
    EXPECT_FALSE(r.hasHeader("Json-Hash"));
    ASSERT_EQ(psp.QrResumo().Itens().Count(), 2);
    EXPECT_EQ(psp.QrResumo().Itens()[0].Expirou(), zv::EncodeDateTime(2024, 3, 2, 8, 0, 0));
    // The expired item came with a sender named X, but its record must stay empty. The second item
    // is the reverse: approved, it keeps its sender, and its expiry reads as zero although the
    // answer has one.
    EXPECT_TRUE(psp.QrResumo().Itens()[0].Sender().IsEmpty());
    EXPECT_EQ(psp.QrResumo().Itens()[1].Sender().Nome(), "Bia");
    EXPECT_EQ(psp.QrResumo().Itens()[1].Expirou(), 0);

    rotas["GET /api-h/v1/extrato"] = json(
        200,
        "{\"data\":{\"extrato\":[{\"transacaoId\":\"t9\",\"data\":\"2024-03-05T09:00:00Z\",\"valor\":1234.56,"
        "\"tipo\":\"C\"}]}}");
    psp.GetExtrato(zv::EncodeDate(2024, 3, 1), zv::EncodeDate(2024, 3, 31));
    // Comparing the whole query also proves that the statement sends no tipo, unlike the summary.
    EXPECT_EQ(server.last().query(), "inicio=2024-03-01&fim=2024-03-31");
    ASSERT_EQ(psp.Extrato().Itens().Count(), 1);
    EXPECT_EQ(psp.Extrato().Itens()[0].Valor(), Currency::parse("1234.56").value());
}

TEST_F(PixPDV, PostsWithSmallBodies) {
    rotas["POST /api-h/v1/statustoken"] =
        json(200, "{\"data\":{\"cnpj\":\"12345678000195\",\"nome\":\"Loja\",\"fantasia\":\"Zovar\"}}");
    psp.PostStatusToken();
    EXPECT_EQ(server.last().body, std::string("{\"cnpj\":\"") + kCNPJ + "\"}");
    EXPECT_EQ(psp.StatusTokenDados().Fantasia(), "Zovar");

    rotas["POST /api-h/v1/qrrefund"] = json(200, "{\"data\":{\"refundId\":\"rf-1\"}}");
    psp.PostQrRefund("qr-77");
    EXPECT_EQ(server.last().body, "{\"qrcodeId\":\"qr-77\"}");
    EXPECT_EQ(psp.QrRefund().QrRefundId(), "rf-1");

    // The simulated payment answers with the token's owner data.
    rotas["POST /api-h/v1/qrsimulateapproved"] =
        json(200, "{\"data\":{\"cnpj\":\"1\",\"nome\":\"Outra\",\"fantasia\":\"\"}}");
    // This refills the same record that PostStatusToken filled above, so the name changes from
    // Loja to Outra; whoever needs the first data must copy it before this call.
    psp.PostQrSimulaPagar("qr-77");
    EXPECT_EQ(psp.StatusTokenDados().Nome(), "Outra");

    rotas["POST /api-h/v1/retirada"] = json(200, "{\"data\":{\"transacaoId\":\"w1\",\"conta\":\"123\"}}");
    psp.PostRetirada(Currency::parse("10.5").value());
    EXPECT_EQ(server.last().body, "{\"valor\":10.5}");
    EXPECT_EQ(server.last().header("Json-Hash"), hmacSha256("{\"valor\":10.5}", kClientSecret));
    EXPECT_EQ(psp.Retirada().Conta(), "123");
}

TEST_F(PixPDV, ChargeQrWithPayerAndRules) {
    rotas["POST /api-h/v1/qrcobranca"] = json(200, "{\"data\":{\"qrcodeId\":\"qc-1\"}}");
    auto& c = psp.QrCobranca();
    c.setValor(Currency(100));
    // In this body the due date is written day first, so 10 April becomes 10/04/2024, whereas the
    // query dates above are year first.
    c.setVencimento(zv::EncodeDate(2024, 4, 10));
    c.Pagador().setNome("Fulano");
    c.Pagador().setCnpj("12345678000195");
    c.Multa().setModalidade(zv::pvmPercentual);
    c.Multa().setValorPerc(Currency(2));
    psp.PostQrCobranca();
    // The payer's CNPJ goes into the shared field cpf_cnpj and the percentage mode is written as
    // tipo 2. Interest and discount were not set, so they must be absent rather than sent empty.
    EXPECT_EQ(server.last().body,
              "{\"valor\":100,\"vencimento\":\"10/04/2024\",\"pagador\":{\"nome\":\"Fulano\",\"cpf_cnpj\":"
              "\"12345678000195\"},\"multa\":{\"tipo\":2,\"valor\":2}}");
    EXPECT_EQ(psp.QrGerado().QrCodeId(), "qc-1");
}

TEST_F(PixPDV, ArgumentChecksRaiseBeforeAnyRequest) {
    const std::string invalido = "Parâmetros %s inválido ou não informado";
    auto msg = [&](const char* nome) { return zv::str::Format(invalido, {nome}); };
    zv::TZvPSPPixPDV& p = psp;
    struct Caso {
        std::function<void()> chamada;
        std::string esperado;
    };
    // The calls run later, in the loop and in this order, on one shared provider. Each QR case
    // clears its record first so that nothing is left from the case before; the case that empties
    // the CNPJ stands last because it is not undone.
    const std::vector<Caso> casos{
        {[&] {
             p.QrDinamico().Clear();
             p.PostQrDinamico();
         },
         "Objeto /qrdinamico não preenchido"},
        {[&] {
             p.QrDinamico().Clear();
             // Minutes alone make the record non-empty, so the call gets past the "não preenchido"
             // check and is stopped by the missing value.
             p.QrDinamico().setMinutos(5);
             p.PostQrDinamico();
         },
         msg("Valor")},
        {[&] {
             p.QrCobranca().Clear();
             p.PostQrCobranca();
         },
         "Objeto /qrcobranca não preenchido"},
        {[&] {
             p.QrCobranca().Clear();
             p.QrCobranca().setValor(Currency(1));
             // A mode without its amount is the error here; the charge value of 1 is there so that
             // the earlier check on Valor passes.
             p.QrCobranca().Juros().setModalidade(zv::pjmValorDiasCorridos);
             p.PostQrCobranca();
         },
         msg("Valor/Percentual de Juros")},
        {[&] {
             p.QrCobranca().Clear();
             p.QrCobranca().setValor(Currency(1));
             p.QrCobranca().Multa().setModalidade(zv::pvmValorFixo);
             p.PostQrCobranca();
         },
         msg("Valor/Percentual de Multa")},
        {[&] {
             p.QrCobranca().Clear();
             p.QrCobranca().setValor(Currency(1));
             p.QrCobranca().Desconto().setModalidade(zv::pdmValorDiaCorrido);
             p.PostQrCobranca();
         },
         msg("Valor/Percentual de Desconto")},
        {[&] {
             p.QrCobranca().Clear();
             p.QrCobranca().setValor(Currency(1));
             p.QrCobranca().Desconto().setModalidade(zv::pdmValorFixo);
             // With the amount 5 present the percentage check passes, which leaves the missing
             // discount date as the reason for refusal.
             p.QrCobranca().Desconto().setValorPerc(Currency(5));
             p.PostQrCobranca();
         },
         msg("Data do Desconto")},
        {[&] { p.PostQrRefund(" "); }, msg("QRCode_ID")},
        {[&] { p.PostQrSimulaPagar(""); }, msg("QRCode_ID")},
        {[&] { p.GetQrStatus("  "); }, msg("QrCodeId")},
        {[&] { p.PostRetirada(Currency()); }, msg("Valor")},
        {[&] { p.GetQrResumo(1, 2, static_cast<zv::TZvPSPPIXPDVTipoData>(7)); }, msg("Tipo")},
        {[&] {
             p.SetCNPJ("");
             p.PostStatusToken();
         },
         msg("CNPJ")},
    };
    // When a call raises nothing, mensagem returns "(sem exceção)", so a lost check shows up as a
    // mismatch. The index printed on failure tells which row it was.
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(mensagem(casos[i].chamada), casos[i].esperado) << i;
    EXPECT_EQ(server.count(), 0u);
    EXPECT_NE(logTexto().find("EZvPixException: Objeto /qrdinamico"), std::string::npos);
}

// The exception text has just the status, method and URL. The provider's own code and description
// are kept in Error(), which must already be filled when the exception reaches the caller.
TEST_F(PixPDV, AnErrorAnswerFillsErrorAndRaises) {
    rotas["POST /api-h/v1/qrdinamico"] =
        json(400, "{\"error\":{\"code\":17,\"description\":\"Valor acima do permitido\"}}", "Bad Request");
    psp.QrDinamico().setValor(Currency(10));
    try {
        psp.PostQrDinamico();
        FAIL() << "sem exceção";
    } catch (const zv::EZvPixHttpException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erro HTTP: 400, Metodo: POST, URL: " + server.url() + "/api-h/v1/qrdinamico");
    }
    EXPECT_EQ(psp.Error().Code(), 17);
    EXPECT_EQ(psp.Error().Description(), "Valor acima do permitido");
}

TEST_F(PixPDV, ProductionAddressAndStandardChargesGoThroughUnchanged) {
    EXPECT_EQ(pixcd.Ambiente(), zv::ambTeste);
    pixcd.SetAmbiente(zv::ambPreProducao);
    psp.GetSaldo();
    EXPECT_EQ(server.last().path(), "/api-h/v1/saldo");
    pixcd.SetAmbiente(zv::ambProducao);
    // The fixture has no route under /api/, so without this one the query would get a 404 and
    // raise.
    rotas["GET /api/v1/saldo"] = json(200, "{\"data\":{}}");
    psp.GetSaldo();
    EXPECT_EQ(server.last().path(), "/api/v1/saldo");

    rotas["POST /api/v1/cob"] = json(201, cobGerada());
    psp.epCob().CobSolicitada().calendario().setExpiracao(3600);
    psp.epCob().CobSolicitada().valor().setOriginal(Currency(10));
    psp.epCob().CobSolicitada().setChave(kChave);
    // The standard charge endpoint passes through the same provider: the charge is sent to /cob
    // under the production prefix with the same authorization and hash, and the txid of the answer
    // is read back as it came.
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    const standin::Request r = server.last();
    EXPECT_EQ(r.method + " " + r.path(), "POST /api/v1/cob");
    EXPECT_EQ(r.header("Authorization"), basic(std::string(kCNPJ) + ":" + kTokenPDV));
    EXPECT_EQ(r.header("Json-Hash"), hmacSha256(r.body, kClientSecret));
    EXPECT_EQ(psp.epCob().CobGerada().txId(), kTxId);
    esperarSemSegredosPDV();
}
