// PIX vocabulary: wire texts, key and identifier checks, producers, the
// date-time texts and the schema base classes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pix/pix_base.h"
#include "pix/pix_schemas.h"

using namespace zv;

// Writing gives the exact wire text, which is lower case for cobv, while reading ignores case and
// surrounding blanks. A text must match as a whole: "ATIVO" is close to "ATIVA" but still gives
// the neutral value. That neutral value is written as an empty text. The ToNome functions return
// the name of the enumerator, which is not a wire text.
TEST(PixBase, WireTexts) {
    EXPECT_EQ(StatusCobrancaToTexto(stcREMOVIDA_PELO_USUARIO_RECEBEDOR), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(StatusCobrancaToTexto(stcNENHUM), "");
    EXPECT_EQ(TextoToStatusCobranca("  ativa "), stcATIVA);
    EXPECT_EQ(TextoToStatusCobranca("ATIVO"), stcNENHUM);
    EXPECT_EQ(StatusDevolucaoToTexto(stdNAO_REALIZADO), "NAO_REALIZADO");
    EXPECT_EQ(TextoToStatusDevolucao("devolvido"), stdDEVOLVIDO);
    EXPECT_EQ(NaturezaDevolucaoToTexto(ndRETIRADA), "RETIRADA");
    EXPECT_EQ(TextoToNaturezaDevolucao("Original"), ndORIGINAL);
    EXPECT_EQ(ModalidadeAgenteToTexto(maAGPSS), "AGPSS");
    EXPECT_EQ(TextoToModalidadeAgente("agtot"), maAGTOT);
    EXPECT_EQ(TipoCobrancaToTexto(tcoCobV), "cobv");
    EXPECT_EQ(TextoToTipoCobranca("COB"), tcoCob);
    EXPECT_EQ(TextoToTipoCobranca("cobV"), tcoCobV);
    EXPECT_EQ(TextoToTipoCobranca("cobx"), tcoNenhuma);
    EXPECT_EQ(TipoChaveToNome(tchCelular), "tchCelular");
    EXPECT_EQ(StatusCobrancaToNome(stcATIVA), "stcATIVA");
    EXPECT_EQ(APIVersionToNome(ver262), "ver262");
}

// The key type is worked out from the text alone, after trimming, so each row sits at the edge of
// one rule. "5511987654321" has 13 digits and no plus sign, so it is neither CPF (11), CNPJ (14)
// nor phone. "+551198765432" is one digit short of the accepted phone.
TEST(PixBase, KeyTypes) {
    struct Case {
        const char* key;
        TZvPIXTipoChave type;
    };
    const Case cases[] = {
        {"52998224725", tchCPF},
        {" 52998224725 ", tchCPF},
        {"52998224724", tchNenhuma},  // wrong check digit: not tried as anything else
        {"11222333000181", tchCNPJ},
        {"11222333000182", tchNenhuma},
        {"+5511987654321", tchCelular},
        {"+551198765432", tchNenhuma},
        {"5511987654321", tchNenhuma},
        {"fulano@example.com", tchEmail},
        {"fulano@", tchNenhuma},
        {"123e4567-e12b-12d1-a456-426655440000", tchAleatoria},
        {"zzze4567-e12b-12d1-a456-426655440000", tchAleatoria},  // letters past F accepted
        {"123e456-7e12b-12d1-a456-426655440000", tchNenhuma},    // one dash moved
        {"123e4567-e12b-12d1-a456-4266554400@0", tchNenhuma},    // at sign: e-mail rule only
        {"", tchNenhuma},
        {"abc", tchNenhuma},
    };
    for (const Case& c : cases) EXPECT_EQ(IdentificarTipoChave(c.key), c.type) << c.key;
    // The message quotes the key as it was given, untrimmed: one blank belongs to the message and
    // the second to the key.
    EXPECT_EQ(ConferirChavePix(" abc"), "Chave Inválida:  abc");
    EXPECT_EQ(ConferirChavePix("52998224725"), "");
    // The text has the right 36 characters and its four dashes in place; only the fifth dash, at
    // the end where a letter or digit belongs, makes it invalid.
    EXPECT_FALSE(ChaveAleatoriaValida("123e4567-e12b-12d1-a456-42665544000-"));
}

// These checks return the error message, and an empty text means the value is accepted.
// ConferirTxId takes the maximum length before the minimum, so swapping the two numbers would
// compile and reverse the rule.
TEST(PixBase, TxIdIspbAndEndToEndChecks) {
    const std::string t25(25, 'a');
    EXPECT_EQ(ConferirTxId(t25, 35, 26), "Chave TxId inferior a 26 Caracteres");
    EXPECT_EQ(ConferirTxId(std::string(36, 'a'), 35, 26), "Chave TxId excede 35 Caracteres");
    // 31 characters lie within 26 to 35, so only the dash can cause this message.
    EXPECT_EQ(ConferirTxId(std::string(29, 'a') + "-b", 35, 26), "Caracteres inválidos no TxId");
    // With its blanks the text has 30 characters, which is also in range; it passes because the
    // outer blanks are not counted as invalid characters.
    EXPECT_EQ(ConferirTxId("  " + std::string(26, 'a') + "  ", 35, 26), "");
    EXPECT_EQ(ConferirTxId("", 25, 0), "");
    EXPECT_EQ(ConferirISPB(99999999), "");
    EXPECT_EQ(ConferirISPB(-5), "");
    EXPECT_EQ(ConferirISPB(100000000), "Código ISPB fora da Faixa, 0-99999999");
    EXPECT_EQ(ConferirEndToEndId(""), "");
    EXPECT_EQ(ConferirEndToEndId(std::string(32, '7')), "");
    // The third text has the right 32 characters and fails on its dash alone; the other two miss
    // the length by one on either side.
    for (const std::string& bad : {std::string(31, 'a'), std::string(33, 'a'), std::string(31, 'a') + "-"})
        EXPECT_EQ(ConferirEndToEndId(bad), "EndToEndIdentification deve ser 32 caracteres alfanuméricos");
}

// A produced txid is 32 upper-case hexadecimal digits, which fits the 26 to 35 characters asked of
// it here. The set drops duplicates, so a size of 20 proves that the 20 calls gave different
// texts.
TEST(PixBase, Producers) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string t = CriarTxIdAleatorio();
        ASSERT_EQ(t.size(), 32u);
        EXPECT_EQ(t.find_first_not_of("0123456789ABCDEF"), std::string::npos) << t;
        EXPECT_EQ(ConferirTxId(t, 35, 26), "");
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(FormatarComoUUID("123e4567e12b12d1a456426655440000"), "123e4567-e12b-12d1-a456-426655440000");
    EXPECT_EQ(FormatarValorPIX(Currency()), "0.00");
    EXPECT_EQ(FormatarValorPIX(Currency::parse("1234.5").value()), "1234.50");
    EXPECT_EQ(FormatarValorPIX(Currency::parse("-12.5").value()), "-12.50");
    // The third decimal is rounded, not cut: cutting 0.999 would give 0.99.
    EXPECT_EQ(FormatarValorPIX(Currency::parse("0.999").value()), "1.00");
}

// The bias is the number of minutes to add to local time to reach UTC, so its sign is the opposite
// of the one in the text: 180 is written -03:00, and -330 is +05:30 because 330 = 5 * 60 + 30.
TEST(PixBase, DateTimeTexts) {
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(pixjson::DataHoraToTexto(dt, 180), "2024-03-05T14:07:09.045-03:00");
    EXPECT_EQ(pixjson::DataHoraToTexto(dt, 0), "2024-03-05T14:07:09.045Z");
    EXPECT_EQ(pixjson::DataHoraToTexto(dt, -330), "2024-03-05T14:07:09.045+05:30");
    // Zero is a real date here, the day TDateTime counts from, and is written out like any other.
    EXPECT_EQ(pixjson::DataHoraToTexto(0, 0), "1899-12-30T00:00:00.000Z");

    struct Case {
        const char* text;
        TDateTime dt;
        int bias;
    };
    // The fraction is read as decimals of a second: .5 is 500 ms, and .123456 is cut to 123 ms.
    // The zone may come with or without its colon.
    const Case cases[] = {
        {"2024-03-05T14:07:09.045-03:00", dt, 180},
        {"2024-03-05T14:07:09.045Z", dt, 0},
        {"2024-03-05T14:07:09.045+05:30", dt, -330},
        {"2024-03-05T14:07:09-03:00", EncodeDateTime(2024, 3, 5, 14, 7, 9), 180},  // no 3 ms from the zone
        {"2024-03-05T14:07:09.5Z", EncodeDateTime(2024, 3, 5, 14, 7, 9, 500), 0},
        {"2024-03-05T14:07:09.123456-0300", EncodeDateTime(2024, 3, 5, 14, 7, 9, 123), 180},
        {"2024-03-05T14:07:09", EncodeDateTime(2024, 3, 5, 14, 7, 9), 0},  // no zone: bias 0
        {"2024-03-05", EncodeDate(2024, 3, 5), 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, a value no row expects, so a reader that left them untouched
        // would fail even on the rows that expect 0.
        TDateTime got = -1;
        int bias = -1;
        pixjson::TextoToDataHora(c.text, got, bias);
        EXPECT_EQ(MilliSecondsBetween(got, c.dt), 0) << c.text;
        EXPECT_EQ(bias, c.bias) << c.text;
    }
    TDateTime got = 0;
    int bias = 0;
    // A letter in the year and a month of 13 both raise, unlike the empty text, which reads as 0.
    EXPECT_THROW(pixjson::TextoToDataHora("20x4-03-05T10:00:00Z", got, bias), EZvConvertError);
    EXPECT_THROW(pixjson::TextoToDataHora("2024-13-05T10:00:00Z", got, bias), EZvConvertError);
}

namespace {

// A schema class that provides none of the operations.
class TBare : public TZvPIXSchema {};

}  // namespace

// The message names the class of the actual object, TBare, and the operation that is lacking. For
// AsJSON that is DoWriteToJSon, the step AsJSON relies on.
TEST(PixBase, SchemaBaseRaisesForWhatAClassDoesNotProvide) {
    TBare bare;
    auto expectMessage = [](auto f, const std::string& message) {
        try {
            f();
            // Reached only when f returns without raising. An exception of another type is not
            // caught here and fails the test through gtest.
            ADD_FAILURE() << message;
        } catch (const EZvPixException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    expectMessage([&] { bare.Clear(); }, "Método Clear não implementado para Classe TBare");
    expectMessage([&] { bare.AssignSchema(bare); }, "Método AssignSchema não implementado para Classe TBare");
    expectMessage([&] { (void)bare.AsJSON(); }, "Método DoWriteToJSon não implementado para Classe TBare");
    TZvPIXSchemaArray array("x");
    expectMessage([&] { array.NewSchema(); },
                  "Método NewSchema não implementado para Classe TZvPIXSchemaArray");
}

TEST(PixBase, SchemaAndArrayBasics) {
    TZvPIXDevolucao empty;
    EXPECT_EQ(empty.AsJSON(), "{}");

    // The name given to the constructor is the JSON key of the array. Without items nothing is
    // written, not even an empty list, but an item with no values counts and is written as {}.
    TZvPIXDevolucoes array("devolucoes");
    EXPECT_EQ(array.AsJSON(), "{}");
    array.New();
    EXPECT_EQ(array.AsJSON(), R"({"devolucoes":[{}]})");

    TZvPIXDevolucao& item = array.Items(0);
    item.setId("D1");
    item.setValor(Currency(5));
    TZvPIXDevolucoes copy("outra");
    // Assign copies the items and leaves the target its own name, so the result is written under
    // "outra".
    copy.Assign(array);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_NE(&copy.Items(0), &array.Items(0));  // a new object owned by the copy
    EXPECT_EQ(copy.Items(0).id(), "D1");
    // The source is cleared before the copy is written, so items shared between the two would show
    // up as lost data.
    array.Clear();
    EXPECT_EQ(copy.AsJSON(), R"({"outra":[{"valor":"5.00","id":"D1"}]})");

    // A text that is not a JSON object: the object is cleared and the JSON
    // layer's error raised.
    TZvPIXDevolucao d;
    // Gives the object a value, so that the check after the failed read can see it was cleared.
    d.setId("X");
    EXPECT_THROW(d.setAsJSON("[1,2]"), EZvJSONException);
    EXPECT_EQ(d.id(), "");
    EXPECT_THROW(d.setAsJSON("{\"id\":"), EZvJSONException);
    // An empty text is no error and leaves an empty object.
    d.setAsJSON("");
    EXPECT_TRUE(d.IsEmpty());
}
