// Exact decimal texts behind the decimal field types: reading, rounding
// (halves away from zero) and the shortest text of a double.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "nfe/model/decimal_text.h"

using namespace zv;

namespace {

struct CasoDecimal {
    const char* entrada;
    // Decimal places asked of Format; shorter texts are filled with zeros and longer ones rounded.
    int casas;
    const char* esperado;  // nullptr: not a number
};

// The last separator is the decimal one and those before it only group digits: "1.234.567" reads
// as 1234.567 and gives 1235 with no decimals.
TEST(DecimalTexto, LerEArredondar) {
    // Rounding can carry into the whole part (9.995 gives 10.00), and a result of zero loses its
    // sign (-0.004 gives 0.00). Blanks are accepted around the number but not inside it.
    const CasoDecimal casos[] = {
        {"12.5", 2, "12.50"},
        {"12,5", 2, "12.50"},
        {" -0012.50 ", 2, "-12.50"},
        {"1.234,56", 2, "1234.56"},
        {"1,234.56", 2, "1234.56"},
        {"1.234.567", 0, "1235"},
        {".5", 1, "0.5"},
        {"5.", 0, "5"},
        {"+3", 2, "3.00"},
        {"1e3", 2, "1000.00"},
        {"-1.5E-2", 3, "-0.015"},
        {"0.125", 2, "0.13"},
        {"0.135", 2, "0.14"},
        {"-0.125", 2, "-0.13"},
        {"0.1249999", 2, "0.12"},
        {"9.995", 2, "10.00"},
        {"-0.004", 2, "0.00"},
        {"0.0000000000049", 10, "0.0000000000"},
        {"0.00000000005", 10, "0.0000000001"},
        {"", 2, nullptr},
        {"abc", 2, nullptr},
        {"1.2.3x", 2, nullptr},
        {"-", 2, nullptr},
        {"1e", 2, nullptr},
        {"1e999", 2, nullptr},
        {"12 5", 2, nullptr},
    };
    for (const auto& c : casos) {
        const auto d = TDecimalTexto::Parse(c.entrada);
        if (!c.esperado) {
            EXPECT_FALSE(d.has_value()) << c.entrada;
            continue;
        }
        // ASSERT, because reading an empty optional in the next line would be undefined; a failure
        // here ends the whole test and skips the remaining rows.
        ASSERT_TRUE(d.has_value()) << c.entrada;
        EXPECT_EQ(d->Format(c.casas), c.esperado) << c.entrada;
    }
}

TEST(DecimalTexto, DoubleComoFoiDigitado) {
    // The shortest text that reads back as the same double, then the
    // decimal rule: 2.675 (stored as 2.67499999...) rounds like the text.
    EXPECT_EQ(TDecimalTexto::FromDouble(2.675)->Format(2), "2.68");
    // The double nearest 1.005 lies just below it, so rounding the stored binary value would give
    // 1.00.
    EXPECT_EQ(TDecimalTexto::FromDouble(1.005)->Format(2), "1.01");
    EXPECT_EQ(TDecimalTexto::FromDouble(0.1)->Format(10), "0.1000000000");
    EXPECT_EQ(TDecimalTexto::FromDouble(12.1234567891)->Format(10), "12.1234567891");
    // Large values are written out in digits, without an exponent.
    EXPECT_EQ(TDecimalTexto::FromDouble(1e21)->Format(0), "1000000000000000000000");
    EXPECT_EQ(TDecimalTexto::FromDouble(-2.5e-7)->Format(6), "0.000000");
    // NaN and infinity have no decimal text, so the result is an empty optional that callers must
    // test before using.
    EXPECT_FALSE(TDecimalTexto::FromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(TDecimalTexto::FromDouble(std::numeric_limits<double>::infinity()).has_value());
}

TEST(DecimalTexto, CurrencySemPassarPorDouble) {
    const Currency maximo = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    const Currency minimo = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
    // These limits have 19 digits, more than a double can hold, so a detour through double would
    // change the last ones.
    EXPECT_EQ(TDecimalTexto::FromCurrency(maximo).Format(4), "922337203685477.5807");
    EXPECT_EQ(TDecimalTexto::FromCurrency(minimo).Format(4), "-922337203685477.5808");
    EXPECT_EQ(TDecimalTexto::FromCurrency(maximo).Format(2, ','), "922337203685477,58");
    EXPECT_TRUE(TDecimalTexto::FromCurrency(Currency::fromRaw(-0)).IsZero());
    EXPECT_TRUE(TDecimalTexto::FromCurrency(Currency(10)).IsWhole());
    // Raw 100001 is 10.0001: a single ten-thousandth is enough to make the value not whole.
    EXPECT_FALSE(TDecimalTexto::FromCurrency(Currency::fromRaw(100001)).IsWhole());
}

TEST(DecimalTexto, Conversoes) {
    const auto d = TDecimalTexto::Parse("1234.56785");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ToPlainString(), "1234.56785");
    EXPECT_EQ(d->ToCurrency(), Currency::fromRaw(12345678));  // halves to even at four places
    EXPECT_DOUBLE_EQ(d->ToDouble(), 1234.56785);
    // Whole numbers round halves away from zero, as -2.5 to -3 below shows, unlike ToCurrency
    // above.
    EXPECT_EQ(d->ToInt64(), 1235);
    EXPECT_EQ(TDecimalTexto::Parse("-2.5")->ToInt64(), -3);
    // Too large for 64 bits, so the conversion returns nothing instead of a cut value.
    EXPECT_FALSE(TDecimalTexto::Parse("1e30")->ToCurrency().has_value());
    EXPECT_FALSE(TDecimalTexto::Parse("1e30")->ToInt64().has_value());
    EXPECT_EQ(TDecimalTexto::Parse("1e-300")->ToDouble(), 1e-300);
    // Zero has one plain form, without sign or decimals.
    EXPECT_EQ(TDecimalTexto::Parse("-0.000")->ToPlainString(), "0");
}

}  // namespace
