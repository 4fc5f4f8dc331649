/*
 * Runs the field validators over accepted and refused values: places, dates, customs numbers,
 * service items and tax identifiers. Where a rule depends on the current year or on a check digit,
 * the test builds the number itself, with yy supplying the year. The country check answers 1, 0 or
 * -1; the others answer yes or no.
 */
#include "nfe/model/field_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"

namespace {

using namespace zv;

// Gives the year shifted by delta as two digits. The remainder and the padding keep it two
// characters wide across a century: 2099 plus 1 gives "00".
std::string yy(int delta) { return str::ZeroPad((YearOf(Now()) + delta) % 100, 2); }

TEST(FieldChecks, StateCodesAndLetters) {
    // 90 and 91 are accepted as codes, though CodigoUFToSiglaUF has no letters for 90.
    for (int c : {11, 12, 35, 53, 90, 91}) EXPECT_TRUE(CodigoUFValido(c)) << c;
    for (int c : {0, 10, 18, 99, -35}) EXPECT_FALSE(CodigoUFValido(c)) << c;
    for (const char* uf : {"SP", "EX", "TO", "AC"}) EXPECT_TRUE(SiglaUFValida(uf)) << uf;
    for (const char* uf : {"sp", "", "XX", "SPX"}) EXPECT_FALSE(SiglaUFValida(uf)) << uf;
}

TEST(FieldChecks, MunicipalityCodes) {
    struct {
        int code;
        bool ok;
    } cases[] = {
        {9999999, true},  {3550308, true}, {4106902, true},  {5300108, true},  // São Paulo, Curitiba,
                                                                               // Brasília
        {3550309, false},                                                      // wrong check digit
        {2201919, true},  {5203962, true},                                     // listed, no check digit
        {2201910, false},                                                      // same six digits, not listed
        {3500000, false}, {123456, false}, {9950308, false}, {-3550308, false}, {0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CodigoMunicipioValido(c.code), c.ok) << c.code;
}

// Three answers are possible: 1 for a listed code, 0 for one that is not listed but whose check
// digit holds, and -1 when neither is true.
TEST(FieldChecks, CountryCodes) {
    EXPECT_EQ(CodigoPaisValido(1058), 1);  // Brazil
    EXPECT_EQ(CodigoPaisValido(132), 1);   // listed with a leading zero
    EXPECT_EQ(CodigoPaisValido(19), 0);    // "0019": not listed, check digit holds
    EXPECT_EQ(CodigoPaisValido(1059), -1);
    EXPECT_EQ(CodigoPaisValido(-1), -1);
    EXPECT_EQ(CodigoPaisValido(11058), 1);  // the last four digits count
}

// The month must lie between 01 and 12, while year 00 is accepted. The length is exactly four
// digits.
TEST(FieldChecks, YearMonth) {
    EXPECT_TRUE(AAMMValido("2412"));
    EXPECT_TRUE(AAMMValido("0001"));
    for (const char* bad : {"2413", "2400", "24-12", "241", "24121", ""})
        EXPECT_FALSE(AAMMValido(bad)) << bad;
}

TEST(FieldChecks, ExportRegistry) {
    EXPECT_TRUE(NumeroREValido(""));
    // Twelve zeros pass like an empty field, although a sequence of 000 is refused once a year is
    // given.
    EXPECT_TRUE(NumeroREValido("000000000000"));
    // Two digits of year, seven of number and three of sequence make twelve. The year comes from
    // the clock because the accepted window moves with it.
    EXPECT_TRUE(NumeroREValido(yy(0) + "1234567001"));
    EXPECT_TRUE(NumeroREValido(yy(-1) + "1234567999"));
    EXPECT_TRUE(NumeroREValido(yy(1) + "1234567001"));
    EXPECT_FALSE(NumeroREValido(yy(-3) + "1234567001"));  // three years ago
    EXPECT_FALSE(NumeroREValido(yy(0) + "1234567000"));   // sequence 000
    EXPECT_FALSE(NumeroREValido(yy(0) + "123456700"));
    EXPECT_FALSE(NumeroREValido(yy(0) + "12345670a1"));
}

TEST(FieldChecks, DrawbackAndRecopi) {
    // Eight digits, then the mod-11 digit (weights 2..9 from the right).
    const std::string base = yy(0) + "123456";  // year + six digits
    int sum = 0, w = 2;
    for (auto it = base.rbegin(); it != base.rend(); ++it, ++w) sum += (*it - '0') * w;
    const int r = sum % 11;
    // With year 24 the base is "24123456" and the sum 127; 127 % 11 is 6, so the digit is 5.
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so they become 0.
    const std::string ok = base + std::to_string(r < 2 ? 0 : 11 - r);
    EXPECT_TRUE(NumeroDrawbackValido(ok));
    EXPECT_TRUE(NumeroDrawbackValido("20" + ok));  // eleven digits lose the first two
    EXPECT_TRUE(NumeroDrawbackValido(ok.substr(0, 4) + "." + ok.substr(4)));
    std::string wrong = ok;
    // Raises the last digit by one and turns 9 into 0, so the text stays numeric and only the
    // check digit is wrong.
    wrong[8] = wrong[8] == '9' ? '0' : static_cast<char>(wrong[8] + 1);
    EXPECT_FALSE(NumeroDrawbackValido(wrong));
    EXPECT_FALSE(NumeroDrawbackValido(yy(-5) + ok.substr(2)));
    EXPECT_FALSE(NumeroDrawbackValido("12345"));

    // RECOPI: weights 1, 2, 3 ... from the right.
    std::string rec = "201203010000000001";
    // Two digits are added in turn, and the second sum includes the first digit. Here the sums are
    // 133 and 143, with remainders 1 and 0, so both digits are 0.
    for (int k = 0; k < 2; ++k) {
        int s = 0, wt = 1;
        for (auto it = rec.rbegin(); it != rec.rend(); ++it, ++wt) s += (*it - '0') * wt;
        const int rr = s % 11;
        rec += std::to_string(rr < 2 ? 0 : 11 - rr);
    }
    EXPECT_TRUE(NumeroRECOPIValido(rec));
    std::string badRec = rec;
    badRec[19] = badRec[19] == '9' ? '0' : static_cast<char>(badRec[19] + 1);
    EXPECT_FALSE(NumeroRECOPIValido(badRec));
    EXPECT_FALSE(NumeroRECOPIValido(rec.substr(0, 19)));
}

TEST(FieldChecks, NveServiceListModelSuframa) {
    EXPECT_TRUE(CodigoNVEValido("AB1234"));
    EXPECT_TRUE(CodigoNVEValido("ab1234"));
    // In UTF-8 "Á" takes two bytes, so the last text is six bytes long and a length test alone
    // would let it through.
    for (const char* bad : {"A12345", "ab123", "AB12345", "1B1234", "ÁB123"})
        EXPECT_FALSE(CodigoNVEValido(bad)) << bad;

    // An item is its group times 100 plus its number, so 1705 stands for 17.05. The list has gaps,
    // such as 714 and 715, so a range test is not enough.
    for (int item : {101, 108, 201, 302, 305, 423, 713, 716, 722, 1705, 1708, 1724, 2401, 2504, 4001})
        EXPECT_TRUE(CodigoListaServicoValido(item)) << item;
    for (int item : {100, 109, 202, 301, 714, 715, 1707, 1725, 2402, 4002, 4101, 0, -101})
        EXPECT_FALSE(CodigoListaServicoValido(item)) << item;

    EXPECT_TRUE(ModeloRefNFValido(1, 4.0));
    EXPECT_TRUE(ModeloRefNFValido(2, 4.0));
    EXPECT_FALSE(ModeloRefNFValido(3, 4.0));
    EXPECT_TRUE(ModeloRefNFValido(1, 3.10));
    // Model 2 depends on the layout version: it is valid at 4.0 but not at 3.10.
    EXPECT_FALSE(ModeloRefNFValido(2, 3.10));

    // The ninth digit takes part in its own sum with weight 1.
    EXPECT_TRUE(InscricaoSuframaValida("100112008"));
    EXPECT_TRUE(InscricaoSuframaValida("10.0112.008"));
    // A sum over the first eight digits alone, with weights from 2, gives 28, remainder 6 and
    // digit 5, which is refused. With the ninth digit 8 included the sum is 36, remainder 3, and
    // 11 - 3 gives 8 again.
    EXPECT_FALSE(InscricaoSuframaValida("100112005"));
    EXPECT_FALSE(InscricaoSuframaValida("10011200"));
}

TEST(FieldChecks, DigitsAndDocumentsThroughTheValidator) {
    EXPECT_TRUE(ApenasDigitos("0123"));
    EXPECT_FALSE(ApenasDigitos(""));
    EXPECT_FALSE(ApenasDigitos("12.3"));
    EXPECT_TRUE(CNPJValido("11222333000181"));
    EXPECT_FALSE(CNPJValido("11222333000182"));
    EXPECT_TRUE(CPFValido("11144477735"));
    EXPECT_FALSE(CPFValido("11144477736"));
    EXPECT_TRUE(CNPJouCPFValido("11144477735"));
    EXPECT_TRUE(CNPJouCPFValido("11222333000181"));
    // Twelve digits fit neither the eleven of a CPF nor the fourteen of a CNPJ.
    EXPECT_FALSE(CNPJouCPFValido("111444777350"));
    EXPECT_TRUE(InscricaoEstadualValida("110.042.490.114", "SP"));
    EXPECT_FALSE(InscricaoEstadualValida("110.042.490.115", "SP"));
    EXPECT_TRUE(GTINValido("7891000100103"));
    EXPECT_FALSE(GTINValido("7891000100104"));
    EXPECT_TRUE(PrefixoGTINValido("7891000100103"));
    // The check digit of this number holds: the weighted sum is 97, and 3 completes 100. Only its
    // prefix is refused.
    EXPECT_FALSE(PrefixoGTINValido("2001234567893"));
}

}  // namespace
