/*
 * Pins the fixed-point money type, whose raw value counts ten-thousandths, from text through
 * arithmetic and back to text. Hand-picked cases fix the parsing rules, the printed forms and the
 * direction of ties. A randomised test then compares sums, differences, products and roundings
 * with plain integer arithmetic on the raw counts.
 */
#include "platform/core/currency.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

// The text must be valid plain notation, because the optional is dereferenced without a check.
Currency C(const char* s) { return *Currency::parse(s); }

TEST(Currency, ParsesPlainAndBrazilianText) {
    struct Case {
        const char* text;
        bool br;
        bool ok;
        // Expected count of ten-thousandths, so "10" is 100000. Digits past the fourth round half
        // to even: 0.00005 becomes 0 but 0.00015 becomes 2.
        std::int64_t raw;
    } cases[] = {
        {"10", false, true, 100000},          {"-0.5", false, true, -5000},
        {".5", false, true, 5000},            {"1234.5678", false, true, 12345678},
        {"0.00005", false, true, 0},          {"0.00015", false, true, 2},
        {"0.000051", false, true, 1},         {"1,5", false, false, 0},
        {"", false, false, 0},                {"-", false, false, 0},
        {"12a", false, false, 0},             {"1.234,56", true, true, 12345600},
        {"-0,5", true, true, -5000},          {" 10 ", true, true, 100000},
        {"1.234.567,8", true, true, 12345678000}, {"12.34,5", true, false, 0},
        {"1234,5", true, true, 12345000},     {"1.2345,0", true, false, 0},
        {",", true, false, 0},
    };
    for (const auto& c : cases) {
        auto v = c.br ? Currency::parseBR(c.text) : Currency::parse(c.text);
        // Stops the test on a mismatch, so the value is not read from an empty optional below.
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v->raw(), c.raw) << c.text;
        }
    }
    // Both notations reach the same amount: with a comma present the point groups thousands, and
    // without one it marks the decimals.
    EXPECT_EQ(Currency::parseAny("1.234,5")->raw(), 12345000);
    EXPECT_EQ(Currency::parseAny("1234.5")->raw(), 12345000);
}

TEST(Currency, FormatsWithTheRequestedDecimals) {
    EXPECT_EQ(C("1234.5").formatBR(), "1.234,50");
    EXPECT_EQ(C("0").formatBR(), "0,00");
    EXPECT_EQ(C("-1234567.891").formatBR(2), "-1.234.567,89");
    EXPECT_EQ(C("999.995").formatBR(2), "1.000,00");  // 999.995 is a tie: to even
    // A negative amount that rounds to zero prints without its minus sign.
    EXPECT_EQ(C("-0.004").formatBR(2), "0,00");
    EXPECT_EQ(C("12.5").formatBR(0), "12");
    EXPECT_EQ(C("13.5").formatBR(0), "14");
    EXPECT_EQ(C("10").toString(2), "10.00");
    EXPECT_EQ(C("-0.0001").toPlainString(), "-0.0001");
    EXPECT_EQ(C("10.50").toPlainString(), "10.5");
    EXPECT_EQ(C("1234.5").formatBR(2, false), "1234,50");
}

TEST(Currency, RoundsHalfToEven) {
    EXPECT_EQ(C("0.125").rounded(2), C("0.12"));
    EXPECT_EQ(C("0.375").rounded(2), C("0.38"));
    EXPECT_EQ(C("-0.125").rounded(2), C("-0.12"));
    EXPECT_EQ(C("2.5").rounded(0), C("2"));
    EXPECT_EQ(C("3.5").rounded(0), C("4"));
    EXPECT_EQ(C("0.125").roundedHalfUp(2), C("0.13"));
    // Half-up here means away from zero, so the negative tie grows in magnitude, unlike rounded(),
    // which gives -0.12.
    EXPECT_EQ(C("-0.125").roundedHalfUp(2), C("-0.13"));
    EXPECT_EQ(C("1.9999").truncatedTo(2), C("1.99"));
    EXPECT_EQ(C("-1.9999").truncatedTo(0), C("-1"));
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2), C("0.3"));
    EXPECT_EQ(Currency::fromDouble(2.00005), C("2.0000"));  // the double sits below the tie
}

TEST(Currency, ProductsAndQuotientsRoundToFourDecimals) {
    EXPECT_EQ(C("1.5") * C("3"), C("4.5"));
    EXPECT_EQ(C("0.0001") * C("0.5"), C("0"));       // 0.00005 -> even 0
    EXPECT_EQ(C("0.0003") * C("0.5"), C("0.0002"));  // 0.00015 -> even 0.0002
    EXPECT_EQ(C("10") / C("3"), C("3.3333"));
    EXPECT_EQ(C("-10") / C("3"), C("-3.3333"));
    EXPECT_EQ(C("2") / C("3"), C("0.6667"));
    EXPECT_THROW(C("1") / C("0"), std::domain_error);
    // Passing the largest raw count by one step must throw, not wrap to a negative amount.
    EXPECT_THROW(Currency::fromRaw(INT64_MAX) + C("0.0001"), std::overflow_error);
}

// Sums, products and roundings of random decimal(19,4) values agree with an
// exact integer reference computed on the raw counts.
TEST(Currency, AgreesWithAnIntegerReferenceOnRandomValues) {
    std::mt19937_64 rng(20261217);
    // These bounds keep 10000 sums below 10^16, which fits 64 bits. A product can approach 10^20
    // before it is scaled back, hence the 128-bit reference.
    std::uniform_int_distribution<std::int64_t> big(-99'999'999'9999, 99'999'999'9999);
    std::uniform_int_distribution<std::int64_t> small(-9'999'9999, 9'999'9999);
    __int128 sum = 0;
    Currency total;
    for (int i = 0; i < 10000; ++i) {
        std::int64_t a = big(rng), b = small(rng);
        Currency ca = Currency::fromRaw(a), cb = Currency::fromRaw(b);
        total += ca;
        sum += a;
        ASSERT_EQ((ca - cb).raw(), a - b);
        // Product: exact value a*b / 10^4, rounded half to even.
        __int128 p = (__int128)a * b;
        __int128 q = p / 10000, r = p % 10000;
        if (r < 0) r = -r;
        // Division truncates toward zero, so the correction follows the sign of p. For p = -15000,
        // q is -1 and r is 5000; the tie meets an odd q, which moves to -2.
        if (r > 5000 || (r == 5000 && q % 2 != 0)) q += p < 0 ? -1 : 1;
        ASSERT_EQ((ca * cb).raw(), (std::int64_t)q) << a << " * " << b;
        // Two-decimal rounding and text round trip.
        Currency r2 = ca.rounded(2);
        std::int64_t q2 = a / 100, r2r = a % 100;
        if (r2r < 0) r2r = -r2r;
        // The same rule at two decimals: raw 1250 stays at 12 hundreds, while raw 1350 goes from
        // 13 to 14.
        if (r2r > 50 || (r2r == 50 && q2 % 2 != 0)) q2 += a < 0 ? -1 : 1;
        ASSERT_EQ(r2.raw(), q2 * 100);
        ASSERT_EQ(Currency::parse(ca.toString())->raw(), a);
        ASSERT_EQ(Currency::parseBR(ca.formatBR(4))->raw(), a);
    }
    EXPECT_EQ((__int128)total.raw(), sum);
}

}  // namespace
