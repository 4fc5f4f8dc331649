// BR Code payloads: writing, reading back, the CRC, the length and accent
// rules and the errors of writer and reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pix/pix_brcode.h"
#include "platform/core/text_utils.h"

using namespace zv;

namespace {

// The example payload of the central bank's BR Code manual.
const std::string kManualStatic =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
    "Tal6008BRASILIA62070503***63041D3D";

// Runs f and requires an EZvPixException with exactly this message. ADD_FAILURE records the miss
// without throwing, and any other exception type passes through to gtest.
void expectPixError(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "expected EZvPixException: " << message;
    } catch (const EZvPixException& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

// The payload with its CRC: the last four characters are the CRC of all
// that comes before them.
void expectCrcMatches(const std::string& payload) {
    // A shorter payload would make size() - 8 wrap around, and substr would throw. The ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_GT(payload.size(), 8u);
    EXPECT_EQ(payload.substr(payload.size() - 8, 4), "6304");
    // Only the last four characters are cut off, so the ID and length "6304" are themselves part
    // of the checksummed text.
    EXPECT_EQ(payload.substr(payload.size() - 4), CRC16BRCode(payload.substr(0, payload.size() - 4)));
}

}  // namespace

// 29B1 is the usual check value of CRC-16 with polynomial 1021 and start value FFFF. The empty
// text returns that start value unchanged, which shows there is no final inversion.
TEST(BRCode, CrcCheckValue) {
    EXPECT_EQ(CRC16BRCode("123456789"), "29B1");
    EXPECT_EQ(CRC16BRCode(""), "FFFF");
}

// Items are written as a two-digit ID, a two-digit length and the value. Template 26 holds 0014 +
// 14 characters (18) and 0136 + the 36-character key (40), hence 2658. The txid was never set and
// goes out as ***.
TEST(BRCode, StaticPayloadOfTheManual) {
    TZvPIXQRCodeEstatico qr;
    qr.setMerchantName("Fulano de Tal");
    qr.setMerchantCity("BRASILIA");
    qr.setPixKey("123e4567-e12b-12d1-a456-426655440000");
    EXPECT_EQ(qr.PixKeyType(), tchAleatoria);
    const std::string payload = qr.AsString();
    EXPECT_EQ(payload, kManualStatic);
    // Writing stores the CRC in the object, so this shows that a stored CRC does not leak into the
    // next one.
    EXPECT_EQ(qr.AsString(), payload);  // written twice, same text
    EXPECT_EQ(qr.CRC16(), "1D3D");
}

TEST(BRCode, StaticPayloadWithEveryItemAndAccentedInfo) {
    TZvPIXQRCodeEstatico qr;
    // Clear brings back the defaults rather than emptying everything: the format, currency and
    // country items still appear in the payload below.
    qr.Clear();
    // Accents are removed and the name is cut to 25 characters, so "Ltda e mais" ends as "Ltd".
    qr.setMerchantName("  José Açougue São João Ltda e mais");  // trimmed, 25 characters, no accents
    qr.setMerchantCity("São Paulo");
    qr.setPostalCode("01310-100");
    qr.setPixKey(" fulano@example.com ");
    qr.setTransactionAmount(Currency(10));
    qr.setAdditionalInfo(" Pão de queijo ");  // accents kept; the length counts characters
    // The provider code is written with eight digits, 0308 followed by 00000001, and is read back
    // as the number 1.
    qr.setPss(1);
    qr.setTxId("PEDIDO123");
    EXPECT_EQ(qr.MerchantName(), "Jose Acougue Sao Joao Ltd");
    EXPECT_EQ(qr.MerchantCity(), "Sao Paulo");
    EXPECT_EQ(qr.PixKey(), "fulano@example.com");
    EXPECT_EQ(qr.AdditionalInfo(), "Pão de queijo");

    // The length of template 26 adds up as 18 + 22 (key) + 17 (information) + 12 (provider) = 69.
    // "Pão de queijo" counts as 13 although it takes 14 bytes in UTF-8.
    const std::string payload = qr.AsString();
    // CRC over the UTF-8 bytes of the payload.
    EXPECT_EQ(
        payload,
        "00020126690014br.gov.bcb.pix0118fulano@example.com0213Pão de queijo03080000000152040000530398654051"
        "0.005802BR5925Jose Acougue Sao Joao Ltd6009Sao Paulo61080131010062130509PEDIDO1236304A470");
    expectCrcMatches(payload);

    TZvPIXQRCodeEstatico back;
    back.setAsString(payload);
    EXPECT_EQ(back.PixKey(), "fulano@example.com");
    EXPECT_EQ(back.PixKeyType(), tchEmail);
    EXPECT_EQ(back.AdditionalInfo(), "Pão de queijo");
    EXPECT_EQ(back.pss(), 1);
    EXPECT_EQ(back.TransactionAmount(), Currency(10));
    EXPECT_EQ(back.MerchantName(), "Jose Acougue Sao Joao Ltd");
    EXPECT_EQ(back.MerchantCity(), "Sao Paulo");
    // The dash of the postal code was dropped on writing, so only the digits come back.
    EXPECT_EQ(back.PostalCode(), "01310100");
    EXPECT_EQ(back.TxId(), "PEDIDO123");
    EXPECT_EQ(back.CRC16(), "A470");
    EXPECT_EQ(back.PayloadFormatIndicator(), 1);
    // A static payload carries no ID 01, so the method reads as 0.
    EXPECT_EQ(back.PointOfInformationMethod(), 0);
    EXPECT_EQ(back.MerchantCategoryCode(), 0);
    EXPECT_EQ(back.TransactionCurrency(), 986);
    EXPECT_EQ(back.CountryCode(), "BR");
    // Writing again what was read gives the same text, so reading lost nothing that the writer
    // needs.
    EXPECT_EQ(back.AsString(), payload);
}

// The dynamic kind puts a location where the static one has its key, and writes 12 under ID 01.
// The 54-character location makes template 26 18 + 4 + 54 = 76 characters long.
TEST(BRCode, DynamicPayloadWrittenAndReadBack) {
    TZvPIXQRCodeDinamico qr;
    qr.setMerchantName("Fulano de Tal");
    qr.setMerchantCity("BRASILIA");
    qr.setURL(" https://pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    EXPECT_EQ(qr.URL(), "pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    EXPECT_EQ(
        qr.AsString(),
        "00020101021226760014br.gov.bcb.pix2554pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca2552040000"
        "53039865802BR5913Fulano de Tal6008BRASILIA62070503***63047EC0");

    // The object is changed after a first write, so the second must rebuild template 62 and the
    // CRC. The 32-character txid plus its 4 header characters gives 6236.
    qr.setTxId("7978c0c97ea847e78e8849634473c1f1");
    qr.setTransactionAmount(Currency::parse("25.90").value());
    const std::string payload = qr.AsString();
    EXPECT_EQ(
        payload,
        "00020101021226760014br.gov.bcb.pix2554pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca2552040000"
        "5303986540525.905802BR5913Fulano de "
        "Tal6008BRASILIA623605327978c0c97ea847e78e8849634473c1f16304F28B");

    TZvPIXQRCodeDinamico back;
    back.setAsString(payload);
    EXPECT_EQ(back.URL(), "pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    EXPECT_EQ(back.PointOfInformationMethod(), 12);
    EXPECT_EQ(back.TxId(), "7978c0c97ea847e78e8849634473c1f1");
    EXPECT_EQ(back.TransactionAmount(), Currency::parse("25.9").value());
    EXPECT_EQ(back.AsString(), payload);
}

TEST(BRCode, LocationWithoutHttpsPrefixIsStoredWhole) {
    TZvPIXQRCodeDinamico qr;
    qr.setURL("http://pix.example.com/x");
    EXPECT_EQ(qr.URL(), "http://pix.example.com/x");
}

// Setters normalise a value when it is stored, so GetValueID shows the text as it will be written.
TEST(BRCode, AmountAndCodesAsTheyAreStored) {
    TZvPIXQRCodeEstatico qr;
    qr.setTransactionAmount(Currency(10));
    EXPECT_EQ(qr.GetValueID(54), "10.00");
    // Zero and negative amounts are stored as an empty value, so item 54 is then left out of the
    // payload instead of being written as 0.00.
    qr.setTransactionAmount(Currency());
    EXPECT_EQ(qr.GetValueID(54), "");
    qr.setTransactionAmount(Currency(-3));
    EXPECT_EQ(qr.GetValueID(54), "");

    EXPECT_EQ(qr.GetValueID(52), "0000");
    qr.setMerchantCategoryCode(100);
    EXPECT_EQ(qr.GetValueID(52), "0100");
    // The country is put in upper case and brought to exactly two characters, by padding with a
    // blank or by cutting.
    qr.setCountryCode("b");
    EXPECT_EQ(qr.GetValueID(58), "B ");
    qr.setCountryCode("bra");
    EXPECT_EQ(qr.GetValueID(58), "BR");
    // A short CRC gets zeros in front and a long one keeps its first four characters; the letter
    // case is left alone.
    qr.setCRC16("1a");
    EXPECT_EQ(qr.CRC16(), "001a");
    qr.setCRC16("123456");
    EXPECT_EQ(qr.CRC16(), "1234");
    qr.setMerchantAccountInformationCards("123456789012345678");
    EXPECT_EQ(qr.MerchantAccountInformationCards(), "12345678901234");
    // An empty txid becomes ***, the text that stands for no txid.
    qr.setTxId("");
    EXPECT_EQ(qr.TxId(), "***");
    // Provider 0 means none: the item stays empty and is not written as eight zeros.
    qr.setPss(0);
    EXPECT_EQ(qr.MerchantAccountInformation().GetValueID(3), "");
}

// Unlike the txid, key and provider checks, this one does not look at IgnoreErrors. The value is
// refused before it is stored, so the code is still 0 afterwards. 99 and 10000 lie just outside
// the range.
TEST(BRCode, MerchantCategoryCodeOutOfRangeRaisesEvenWhenIgnoringErrors) {
    TZvPIXQRCodeEstatico qr;
    qr.setIgnoreErrors(true);
    for (int mcc : {99, 1, 10000, -1})
        expectPixError([&] { qr.setMerchantCategoryCode(mcc); }, "MCC fora da Faixa, 0100-9999");
    EXPECT_EQ(qr.MerchantCategoryCode(), 0);
}

// Static codes take at most 25 characters and dynamic ones 26 to 35, so no txid other than ***
// suits both kinds.
TEST(BRCode, TxIdLimitsByKind) {
    TZvPIXQRCodeEstatico st;
    expectPixError([&] { st.setTxId(std::string(26, 'A')); }, "Chave TxId excede 25 Caracteres");
    expectPixError([&] { st.setTxId("PEDIDO-1"); }, "Caracteres inválidos no TxId");
    st.setTxId(std::string(25, 'A'));
    // Asterisks would fail the character rule, but *** as a whole is accepted.
    st.setTxId("***");
    EXPECT_EQ(st.TxId(), "***");
    st.setIgnoreErrors(true);
    // With errors ignored the text is stored whole, not cut to 25.
    st.setTxId(std::string(26, 'A'));
    EXPECT_EQ(st.TxId(), std::string(26, 'A'));

    TZvPIXQRCodeDinamico dy;
    expectPixError([&] { dy.setTxId(std::string(25, 'A')); }, "Chave TxId inferior a 26 Caracteres");
    expectPixError([&] { dy.setTxId(std::string(36, 'A')); }, "Chave TxId excede 35 Caracteres");
    // The minimum of 26 does not apply to an empty txid, which becomes *** here too.
    dy.setTxId("");
    EXPECT_EQ(dy.TxId(), "***");
}

// The message quotes the key with its blanks, while the stored key is trimmed. With errors ignored
// an invalid key is kept, and its type is then tchNenhuma.
TEST(BRCode, KeyAndProviderChecksGoThroughReportError) {
    TZvPIXQRCodeEstatico qr;
    expectPixError([&] { qr.setPixKey(" abc "); }, "Chave Inválida:  abc ");
    expectPixError([&] { qr.setPss(100000000); }, "Código ISPB fora da Faixa, 0-99999999");
    qr.setIgnoreErrors(true);
    qr.setPixKey(" abc ");
    EXPECT_EQ(qr.PixKey(), "abc");
    EXPECT_EQ(qr.PixKeyType(), tchNenhuma);
    qr.setPss(100000000);
    EXPECT_EQ(qr.pss(), 100000000);
}

// Each row starts from a complete static code and takes away one required item, so the message can
// only be about that item. Errors are reported on writing, not when the item is blanked.
TEST(BRCode, WriterRefusesMissingRequiredItems) {
    struct Case {
        const char* name;
        std::function<void(TZvBRCode&)> spoil;
        std::string message;
    };
    // The format, category and country items are blanked through SetValueID because their setters
    // store a padded or checked value. A city of one blank is trimmed and counts as missing.
    const Case cases[] = {
        {"no name", [](TZvBRCode& q) { q.setMerchantName(""); },
         "Campo obrigatório, não informado: MerchantName"},
        {"no city", [](TZvBRCode& q) { q.setMerchantCity(" "); },
         "Campo obrigatório, não informado: MerchantCity"},
        {"no format", [](TZvBRCode& q) { q.SetValueID(0, ""); },
         "Campo obrigatório, não informado: PayloadFormatIndicator"},
        {"no mcc", [](TZvBRCode& q) { q.SetValueID(52, ""); },
         "Campo obrigatório, não informado: MerchantCategoryCode"},
        {"no currency", [](TZvBRCode& q) { q.setTransactionCurrency(0); },
         "Campo obrigatório, não informado: TransactionCurrency"},
        {"no country", [](TZvBRCode& q) { q.SetValueID(58, ""); },
         "Campo obrigatório, não informado: CountryCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZvPIXQRCodeEstatico qr;
        qr.setMerchantName("Loja");
        qr.setMerchantCity("Recife");
        qr.setPixKey("fulano@example.com");
        c.spoil(qr);
        expectPixError([&] { qr.AsString(); }, c.message);
        // The same incomplete object can now be written, and its CRC is still computed over what
        // is there.
        qr.setIgnoreErrors(true);
        expectCrcMatches(qr.AsString());
    }

    // The key and the location are required by their own kinds of code, on top of the items common
    // to both.
    TZvPIXQRCodeEstatico noKey;
    noKey.setMerchantName("Loja");
    noKey.setMerchantCity("Recife");
    expectPixError([&] { noKey.AsString(); }, "Campo obrigatório, não informado: PixKey");
    TZvPIXQRCodeDinamico noUrl;
    noUrl.setMerchantName("Loja");
    noUrl.setMerchantCity("Recife");
    expectPixError([&] { noUrl.AsString(); }, "Campo obrigatório, não informado: URL");
}

// Name and city (59 and 60) disappear along with template 26, while the items that have defaults
// are still written, including the txid as ***.
TEST(BRCode, IgnoreErrorsWritesWithoutRequiredItems) {
    TZvPIXQRCodeEstatico qr;
    qr.setIgnoreErrors(true);
    // No key, name or city: template 26 is left out altogether.
    EXPECT_EQ(qr.AsString(), "0002015204000053039865802BR62070503***63043294");
}

TEST(BRCode, LongAdditionalInfoIsCutToFitTemplate26) {
    TZvPIXQRCodeEstatico qr;
    qr.setMerchantName("Loja");
    qr.setMerchantCity("Recife");
    qr.setPixKey("123e4567-e12b-12d1-a456-426655440000");
    // 7 + 60 + 4 = 71 characters. Template 26 would need 18 + 40 + 4 + 71 = 133, which is 34 over
    // 99, so 71 - 34 = 37 characters remain.
    const std::string info = "Pedido " + std::string(60, 'x') + " ção";
    qr.setAdditionalInfo(info);
    // Writing changes the object: the shortened information is stored back, so the checks below
    // must come after this call.
    const std::string payload = qr.AsString();
    const std::string t26 = qr.GetValueID(26);
    EXPECT_EQ(str::Utf8Length(t26), 99);
    // 18 + 40 (key) leave 41 for 02 with its 4 header characters: 37.
    EXPECT_EQ(qr.AdditionalInfo(), str::Utf8Copy(info, 1, 37));
    expectCrcMatches(payload);

    // An additional information no longer than the excess is removed.
    TZvPIXQRCodeDinamico dy;
    dy.setMerchantName("Loja");
    dy.setMerchantCity("Recife");
    dy.setURL(std::string(76, 'u'));  // 18 + 80 = 98
    // Adds 4 + 3 = 7 characters, which makes 105. The excess of 6 is more than the 3 characters
    // there are to cut, so the whole item goes and 98 remain.
    dy.MerchantAccountInformation().SetValueID(2, "abc");
    dy.AsString();
    EXPECT_EQ(dy.MerchantAccountInformation().GetValueID(2), "");
    EXPECT_EQ(str::Utf8Length(dy.GetValueID(26)), 98);

    // The location alone does not fit: always raised.
    TZvPIXQRCodeDinamico tooLong;
    tooLong.setIgnoreErrors(true);
    tooLong.setMerchantName("Loja");
    tooLong.setMerchantCity("Recife");
    // 18 + 4 + 90 = 112, with no additional information to shorten. A location is never cut, and
    // IgnoreErrors does not help because a two-digit length cannot express 112.
    tooLong.setURL(std::string(90, 'u'));
    expectPixError([&] { tooLong.AsString(); }, "O tamanho máximo para conteúdo EMV é 99");
}

// IDs and lengths are both written with two digits, so 99 is the largest of either. Reading an ID
// above it raises too.
TEST(BRCode, ListLimitsAreAlwaysRaised) {
    TZvEMVList list;
    expectPixError([&] { list.GetValueID(100); }, "O ID máximo para EMV é 99");
    expectPixError([&] { list.SetValueID(100, "x"); }, "O ID máximo para EMV é 99");
    expectPixError([&] { list.SetValueID(5, std::string(100, 'x')); },
                   "O tamanho máximo para conteúdo EMV é 99");
    // 99 characters is the longest value accepted. The IDs are set in the order 5, 1, 3 to show
    // that writing sorts them.
    list.SetValueID(5, std::string(99, 'x'));
    list.SetValueID(1, " a ");
    list.SetValueID(3, "   ");
    // Ascending IDs, values trimmed, blank values left out.
    EXPECT_EQ(list.AsString(), "0101a0599" + std::string(99, 'x'));
    list.SetValueID(5, "");
    EXPECT_EQ(list.Count(), 2);
}

// The rows fail on a letter in the ID or length, on a length of zero (twice) and on a negative
// length.
TEST(BRCode, ReaderChecksOnlyTheItemSyntax) {
    for (const char* bad : {"0A02ab", "000001", "0100", "00-1ab"}) {
        SCOPED_TRACE(bad);
        TZvPIXQRCodeEstatico qr;
        expectPixError([&] { qr.setAsString(bad); }, "String EMV inválida");
    }
    // A value cut short by the end of the text is no error.
    TZvEMVList list;
    // The length says 5 but only two characters follow, and those two are taken as the value.
    list.setAsString("0105ab");
    EXPECT_EQ(list.GetValueID(1), "ab");
    list.setAsString("0102ab9");  // a last single character is ignored
    EXPECT_EQ(list.Count(), 1);

    // Wrong CRC, no key, no name, invalid txid: all read as they are.
    TZvPIXQRCodeEstatico qr;
    // Reading keeps the CRC found in the text without comparing it, so a caller who wants it
    // verified has to do that separately.
    std::string wrong = kManualStatic;
    wrong.replace(wrong.size() - 4, 4, "0000");
    qr.setAsString(wrong);
    EXPECT_EQ(qr.CRC16(), "0000");
    EXPECT_EQ(qr.AsString(), kManualStatic);  // writing recomputes it

    TZvPIXQRCodeDinamico dy;
    // Both lengths run past the end: 62 announces 7 characters and has 6, and the txid inside
    // announces 3 and has 2. The 2-character txid is also below the minimum the setter would
    // demand.
    dy.setAsString("0002016207050312");
    EXPECT_EQ(dy.TxId(), "12");
    EXPECT_EQ(dy.URL(), "");
    EXPECT_EQ(dy.PointOfInformationMethod(), 12);  // default kept
    EXPECT_EQ(dy.TransactionCurrency(), 986);
    // A second read on the same object drops the earlier txid. What comes back is an empty text,
    // not ***.
    dy.setAsString("000201");
    EXPECT_EQ(dy.TxId(), "");  // no ID 62: the template is empty
}

// Each template brings its own identifier under ID 00: 0012 + 12 characters is 16, plus 0103abc
// (7) gives 2723, and plus 0502zz (6) gives 8022.
TEST(BRCode, OtherInformationTemplateSurvivesARoundTrip) {
    TZvPIXQRCodeEstatico qr;
    qr.setMerchantName("Loja");
    qr.setMerchantCity("Recife");
    qr.setPixKey("fulano@example.com");
    qr.MerchantAccountOtherInformation().SetValueID(1, "abc");
    qr.UnreservedTemplates().SetValueID(5, "zz");
    const std::string payload = qr.AsString();
    EXPECT_NE(payload.find("2723"
                           "0012br.com.other"
                           "0103abc"),
              std::string::npos);
    // 80 after 62, and the CRC after 80.
    EXPECT_NE(payload.find("80220012br.com.other0502zz6304"), std::string::npos);

    TZvPIXQRCodeEstatico back;
    back.setAsString(payload);
    EXPECT_EQ(back.MerchantAccountOtherInformation().GetValueID(1), "abc");
    EXPECT_EQ(back.AsString(), payload);
}

TEST(BRCode, SingleItem) {
    TZvTLV tlv;
    tlv.setAsString("0503***");
    EXPECT_EQ(tlv.T(), 5);
    EXPECT_EQ(tlv.V(), "***");
    EXPECT_EQ(tlv.L(), 3);
    // The length counts characters, not bytes: "Pão" takes four bytes in UTF-8 and is written with
    // 03.
    tlv.setV("Pão");
    EXPECT_EQ(tlv.AsString(), "0503Pão");
    // A single item cuts a long value to 99 characters, where TZvEMVList raises.
    tlv.setV(std::string(120, 'a'));
    EXPECT_EQ(tlv.L(), 99);
    // Here the length must match the value exactly, so "0504***" is refused, although the list
    // reader accepts a value cut short.
    for (const char* bad : {"0504***", "x503***", "05x3***", "", "-103***"}) {
        SCOPED_TRACE(bad);
        // Loads a valid item first, so the checks after the error show that a failed read empties
        // the item rather than keeping the old content.
        tlv.setAsString("0101a");
        expectPixError([&] { tlv.setAsString(bad); }, "String TLV inválida");
        EXPECT_EQ(tlv.T(), 0);
        EXPECT_EQ(tlv.V(), "");
    }
}
