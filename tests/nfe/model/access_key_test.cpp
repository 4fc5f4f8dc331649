/*
 * Pins down the 44-digit access key of Brazilian electronic fiscal documents: composing it,
 * computing its check digit, choosing its numeric code, reading fields back, formatting it and
 * hashing it. Two published keys anchor the expected values, and the remaining keys are assembled
 * from 43 digits by withDigit, which appends the digit the library computes. The extractor test
 * walks the rows of keyTable and compares what is read back with the fields written beside each
 * key. Random draws go through an injected generator where exact results matter, and through the
 * default generator where a range check is enough.
 */
#include "nfe/model/access_key.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "nfe/model/dfe_exception.h"
#include "nfe/model/field_checks.h"

namespace {

using namespace zv;

// Keys published in the fiscal authorities' technical documents, with their
// known check digits.
constexpr const char* kKeyPR = "41180678393592000146558900000006041028190697";
// The key splits as 35 | 0805 | 99999090910270 | 55 | 001 | 000000001 | 5 | 18005127 | 3: state,
// year and month, issuer, model, series, number, emission type, numeric code, check digit. The
// substr offsets in the tests below rely on these widths.
constexpr const char* kKeySP = "35080599999090910270550010000000015180051273";

// Needs 43 digits. EXPECT_TRUE is non-fatal, so a refused input marks the test failed but still
// returns a string, ending in whatever dv then holds.
std::string withDigit(const std::string& first43) {
    int dv = 0;
    EXPECT_TRUE(CalcularDigitoChave(dv, first43)) << first43;
    return first43 + std::to_string(dv);
}

TEST(AccessKey, CheckDigitOfPublishedKeys) {
    for (const std::string key : {kKeyPR, kKeySP}) {
        // Starts at -1, which no digit equals, so a call that reported success without writing dv
        // would fail the comparison.
        int dv = -1;
        EXPECT_TRUE(CalcularDigitoChave(dv, key.substr(0, 43)));
        EXPECT_EQ(dv, key[43] - '0') << key;
        EXPECT_TRUE(ChaveNFeConfere(key)) << key;
    }
}

// A single nonzero digit isolates one weight. Weights run 2 to 9 from the right and then repeat;
// the first of 43 digits lies 42 places from the last, and 42 % 8 = 2, so its weight is 2 + 2 = 4.
TEST(AccessKey, CheckDigitWeightsAndRemainders) {
    const std::string zeros(43, '0');
    struct {
        std::string digits;
        int dv;
    } cases[] = {
        {"1" + zeros.substr(1), 7},     // weight 4 on the first digit: 11 - 4
        {"01" + zeros.substr(2), 8},    // weight 3
        {"001" + zeros.substr(3), 9},   // weight 2
        {"0001" + zeros.substr(4), 2},  // weight 9: 11 - 9
        {"3" + zeros.substr(1), 0},     // remainder 1 gives 0
        {zeros, 0},                     // remainder 0 gives 0
        {zeros.substr(1) + "5", 0},     // last digit weight 2: 10 % 11 = 10 -> 1
    };
    // Replaces the 0 written in the last row: 5 * 2 = 10, and 11 - 10 = 1. The index is tied to
    // the row's position, so a row inserted above it must move this index too.
    cases[6].dv = 1;
    for (const auto& c : cases) {
        int dv = -1;
        EXPECT_TRUE(CalcularDigitoChave(dv, c.digits));
        EXPECT_EQ(dv, c.dv) << c.digits;
    }
    int dv = 0;
    EXPECT_FALSE(CalcularDigitoChave(dv, zeros.substr(1)));  // 42 digits
    EXPECT_FALSE(CalcularDigitoChave(dv, zeros + "0"));      // 44 digits
    // Separators are dropped before the length is checked: 43 digits remain here, although the
    // string is longer.
    EXPECT_TRUE(CalcularDigitoChave(dv, "4118.0678-3935 9200 0146 5589 0000 0006 0410 2819 069"));
    EXPECT_EQ(dv, 7);
}

TEST(AccessKey, ComposesThePublishedKeys) {
    // The pieces are 41, 1806, 78393592000146, 55, 890, 000000604, 1 and 02819069. CNPJ
    // punctuation is stripped, short numbers are padded with zeros on the left, and the day of the
    // date leaves no trace.
    EXPECT_EQ(ComporChaveNFe(41, "78.393.592/0001-46", 890, EncodeDate(2018, 6, 15), 604, 1, 2819069, 55),
              kKeyPR);
    EXPECT_EQ(
        ComporChaveNFe(35, "99999090910270", 1, EncodeDateTime(2008, 5, 31, 23, 59, 0), 1, 5, 18005127, 55),
        kKeySP);
}

TEST(AccessKey, ComposeWidthsAndNumericCode) {
    const TDateTime d = EncodeDate(2024, 3, 1);
    // A CPF is padded to 14; a number wider than its field keeps its leftmost digits.
    const std::string k = ComporChaveNFe(35, "111.444.777-35", 1234, d, 1234567890, 9, 123456789, 65);
    EXPECT_EQ(k.substr(0, 43),
              "35"
              "2403"
              "00011144477735"
              "65"
              "123"
              "123456789"
              "9"
              "12345678");
    // cNF -2 (below -1) carries zeros.
    EXPECT_EQ(ComporChaveNFe(35, "11222333000181", 1, d, 10, 1, -2, 65).substr(35, 8), "00000000");
    // cNF 0 and -1 draw a code: forbidden draws (the number itself and the
    // repeated or sequential codes) are skipped.
    for (int asked : {0, -1}) {
        // With document number 10 the first four draws are refused in turn: the number itself, a
        // sequence, 01234567 once padded to eight, and all zeros. The list is rebuilt for each
        // asked value, and a sixth draw would call front() on an empty deque.
        std::deque<std::uint64_t> draws = {10, 12345678, 1234567, 0, 4242};
        std::uint64_t boundSeen = 0;
        auto rnd = [&](std::uint64_t bound) {
            boundSeen = bound;
            auto v = draws.front();
            draws.pop_front();
            return v;
        };
        const std::string key = ComporChaveNFe(35, "11222333000181", 1, d, 10, 1, asked, 65, rnd);
        EXPECT_EQ(key.substr(35, 8), "00004242");
        EXPECT_EQ(boundSeen, 99999999u);
        EXPECT_TRUE(ChaveNFeConfere(key));
        EXPECT_EQ(ExtrairCodigoNumericoChave(key), 4242);
    }
    // With the system's generator the code is one allowed for the number.
    for (int i = 0; i < 50; ++i) {
        const std::string key = ComporChaveNFe(35, "11222333000181", 1, d, 77, 1, 0, 65);
        EXPECT_TRUE(CodigoNumericoPermitido(ExtrairCodigoNumericoChave(key), 77, 8)) << key;
        EXPECT_TRUE(ChaveNFeConfere(key)) << key;
    }
    // A negative document number or state code raises instead of putting a minus sign into the
    // key.
    EXPECT_THROW(ComporChaveNFe(35, "11222333000181", 1, d, -5, 1, 1, 65), EZvDFeException);
    EXPECT_THROW(ComporChaveNFe(-35, "11222333000181", 1, d, 5, 1, 1, 65), EZvDFeException);
}

// The verdict depends on the padded width: 7777777 is a repeated code at seven digits but passes
// at eight, where it reads 07777777.
TEST(AccessKey, NumericCodeRules) {
    struct {
        int cNF, nNF, digits;
        bool ok;
    } cases[] = {
        {12345679, 1, 8, true},  {12345678, 1, 8, false}, {1234567, 1, 8, false},  // "01234567"
        {99999999, 1, 8, false}, {0, 1, 8, false},        {55, 55, 8, false},      // the number itself
        {1234567, 1, 7, false},  {123456, 1, 7, false},   {7777777, 1, 7, false},
        {7777777, 1, 8, true},   {4242, 1, 7, true},
    };
    for (const auto& c : cases) EXPECT_EQ(CodigoNumericoPermitido(c.cNF, c.nNF, c.digits), c.ok) << c.cNF;

    std::uint64_t bound = 0;
    EXPECT_EQ(GerarCodigoNumerico(1, 7,
                                  [&](std::uint64_t b) {
                                      bound = b;
                                      return 31;
                                  }),
              31);
    EXPECT_EQ(bound, 9999999u);
    // Width 6 is refused here, even though model 59 keys carry a six-digit code that the extractor
    // reads.
    EXPECT_THROW(GerarCodigoNumerico(1, 6), EZvDFeException);
    // This generator can only return the forbidden number 5, so the call must give up with an
    // exception rather than draw forever.
    EXPECT_THROW(GerarCodigoNumerico(5, 8, [](std::uint64_t) { return 5; }), EZvDFeException);
    for (int i = 0; i < 100; ++i) {
        const int c = GerarCodigoNumerico(3, 8);
        // The bound handed to the generator is exclusive, so 99999999 leaves 99999998 as the
        // largest possible draw.
        EXPECT_TRUE(c >= 0 && c <= 99999998 && CodigoNumericoPermitido(c, 3, 8)) << c;
    }
}

TEST(AccessKey, ConfereRemovesNonDigitsAndChecksEveryField) {
    const std::string k = kKeyPR;
    EXPECT_TRUE(ChaveNFeConfere(FormatarChaveAcesso(k)));
    EXPECT_TRUE(ChaveNFeConfere("NFe" + k));
    EXPECT_TRUE(ChaveNFeConfere("4118.0678.3935-9200/0146 5589 0000 0006 0410 2819 0697"));

    std::string letter = k;
    // The letter is removed like a separator, which leaves 43 digits and so too short a key.
    letter[10] = 'A';
    EXPECT_FALSE(ChaveNFeConfere(letter));
    std::string wrongDv = k;
    wrongDv[43] = '8';
    EXPECT_FALSE(ChaveNFeConfere(wrongDv));
    // Recomputing the check digit after each change keeps it valid, so the rejection must come
    // from the altered field itself.
    EXPECT_FALSE(ChaveNFeConfere(withDigit("99" + k.substr(2, 41))));                   // state 99
    EXPECT_FALSE(ChaveNFeConfere(withDigit(k.substr(0, 4) + "13" + k.substr(6, 37))));  // month 13
    // Raising the CNPJ's last digit from 6 to 7 breaks the CNPJ's own check digits while the key's
    // digit stays right.
    EXPECT_FALSE(ChaveNFeConfere(withDigit(k.substr(0, 6) + "78393592000147" + k.substr(20, 23))));  // CNPJ
    // Control case: rebuilding the unaltered key passes, so withDigit is not what causes the
    // rejections above.
    EXPECT_TRUE(ChaveNFeConfere(withDigit(k.substr(0, 43))));
    EXPECT_FALSE(ChaveNFeConfere(k.substr(0, 43)));
    EXPECT_FALSE(ChaveNFeConfere(k + "0"));
    EXPECT_FALSE(ChaveNFeConfere(""));
    EXPECT_FALSE(ChaveNFeConfere("not a key at all"));
}

// Expected fields as the extractors return them: doc has no padding, so a CPF has 11 digits, and
// tpEmis is 0 where the model has no emission type. A dv of -1 means the digit is taken from the
// key.
struct KeyFields {
    std::string key;
    std::string modelo;
    int cUF;
    std::string doc;
    int serie, tpEmis, cNF, dv;
};

// Rows differ in what decides the layout. The two model 55 rows with emission type 3 show the CPF
// rule: number 000020123 puts a 2 at digit 30 and gives a CPF, while 100000123 has 0 there and
// gives a CNPJ.
std::vector<KeyFields> keyTable() {
    const std::string date = "2403";
    return {
        {kKeyPR, "55", 41, "78393592000146", 890, 1, 2819069, 7},
        {kKeySP, "55", 35, "99999090910270", 1, 5, 18005127, 3},
        // NFC-e issued by a person: series 920 means a CPF in positions 10-20.
        {withDigit("35" + date +
                   "00011144477735"
                   "65"
                   "920"
                   "000000123"
                   "1"
                   "87654321"),
         "65", 35, "11144477735", 920, 1, 87654321, -1},
        // Emission type 3: digit 30 being 2 means a CPF.
        {withDigit("35" + date +
                   "00011144477735"
                   "55"
                   "900"
                   "000020123"
                   "3"
                   "87654321"),
         "55", 35, "11144477735", 900, 3, 87654321, -1},
        {withDigit("35" + date +
                   "11222333000181"
                   "55"
                   "900"
                   "100000123"
                   "3"
                   "87654321"),
         "55", 35, "11222333000181", 900, 3, 87654321, -1},
        // Model 57 with emission type 3, model 58 with series 920: CPF.
        {withDigit("35" + date +
                   "00011144477735"
                   "57"
                   "001"
                   "000000123"
                   "3"
                   "87654321"),
         "57", 35, "11144477735", 1, 3, 87654321, -1},
        {withDigit("35" + date +
                   "00011144477735"
                   "58"
                   "920"
                   "000000123"
                   "1"
                   "87654321"),
         "58", 35, "11144477735", 920, 1, 87654321, -1},
        // Model 59: nine-digit series, no emission type, six-digit code.
        {withDigit("35" + date +
                   "11222333000181"
                   "59"
                   "900001234"
                   "000123"
                   "654321"),
         "59", 35, "11222333000181", 900001234, 0, 654321, -1},
        // Model 62: a site digit, then a seven-digit code.
        {withDigit("35" + date +
                   "11222333000181"
                   "62"
                   "001"
                   "000000123"
                   "1"
                   "0"
                   "7654321"),
         "62", 35, "11222333000181", 1, 1, 7654321, -1},
    };
}

TEST(AccessKey, EveryExtractorOnATableOfKeys) {
    for (auto f : keyTable()) {
        // f is a copy, so filling in dv leaves the table alone. For these rows the comparison only
        // proves that the last character is read; ChaveNFeConfere below tests the digit's value.
        if (f.dv < 0) f.dv = f.key[43] - '0';
        SCOPED_TRACE(f.key);
        EXPECT_EQ(f.key.size(), 44u);
        EXPECT_EQ(ExtrairModeloChave(f.key), f.modelo);
        EXPECT_EQ(ExtrairCodigoUFChave(f.key), f.cUF);
        EXPECT_EQ(ExtrairCNPJCPFChave(f.key), f.doc);
        EXPECT_EQ(ExtrairSerieChave(f.key), f.serie);
        EXPECT_EQ(ExtrairTipoEmissaoChave(f.key), f.tpEmis);
        EXPECT_EQ(ExtrairCodigoNumericoChave(f.key), f.cNF);
        EXPECT_EQ(ExtrairDigitoChave(f.key), f.dv);
        EXPECT_TRUE(ChaveNFeConfere(f.key));
    }
}

TEST(AccessKey, ExtractorsRaiseOnKeysWithoutNumbers) {
    // Exactly 44 characters, so the length is right and the failure comes from the missing digits.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQR";
    std::string modelLetters = kKeyPR;
    // Index 20 is the first model character, so the rest of the key stays numeric and the
    // extractors must still raise on the unreadable model.
    modelLetters[20] = 'X';
    for (const std::string& bad : {letters, modelLetters, std::string("35"), std::string()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ExtrairSerieChave(bad), EZvDFeException);
        EXPECT_THROW(ExtrairTipoEmissaoChave(bad), EZvDFeException);
        EXPECT_THROW(ExtrairCodigoNumericoChave(bad), EZvDFeException);
        EXPECT_THROW(ExtrairCNPJCPFChave(bad), EZvDFeException);
    }
    EXPECT_THROW(ExtrairDigitoChave(letters), EZvDFeException);
    EXPECT_THROW(ExtrairDigitoChave(""), EZvDFeException);
    try {
        ExtrairSerieChave("ABC");
    } catch (const EZvDFeException& e) {
        EXPECT_EQ(e.Message(), "Chave de acesso inválida: ABC");
    }
    // The state code reads 0 instead, and the model is plain text.
    EXPECT_EQ(ExtrairCodigoUFChave(letters), 0);
    // Characters 20 and 21 of the letters are U and V; a string too short to reach them gives an
    // empty model.
    EXPECT_EQ(ExtrairModeloChave(letters), "UV");
    EXPECT_EQ(ExtrairModeloChave("123"), "");
    // The check that calls them turns a raise into false.
    EXPECT_FALSE(ChaveNFeConfere(modelLetters));
}

TEST(AccessKey, Formatting) {
    EXPECT_EQ(FormatarChaveAcesso(kKeyPR), "4118 0678 3935 9200 0146 5589 0000 0006 0410 2819 0697");
    // Non-digits go first, then groups of four are cut from the left, so a short last group stays
    // short.
    EXPECT_EQ(FormatarChaveAcesso("NFe1234-5678-90"), "1234 5678 90");
    EXPECT_EQ(FormatarChaveAcesso(""), "");
    EXPECT_EQ(FormatarNumeroNota("123"), "000.000.123");
    // Ten digits lose the last one, the same leftmost-digits rule as in composing a key; shorter
    // numbers are padded to nine.
    EXPECT_EQ(FormatarNumeroNota("1234567890"), "123.456.789");
    EXPECT_EQ(FormatarNumeroNota(" 45 "), "000.000.045");
    EXPECT_EQ(FormatarNumeroNota(""), "000.000.000");
}

TEST(AccessKey, HashCSRTOfThePublishedExample) {
    EXPECT_EQ(HashCSRTdaChave("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", kKeyPR),
              "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // Empty input still gives a full hash: 20 bytes in Base64 take 28 characters, including one
    // padding sign.
    EXPECT_EQ(HashCSRTdaChave("", "").size(), 28u);
}

}  // namespace
