#include <gtest/gtest.h>

#include <random>

#include "platform/core/currency.h"

// A four-decimal value stored in a double (SQLite REAL, float columns) comes
// back exactly while a double still tells four decimals apart (below 2^39).
TEST(CurrencyFromDouble, FourDecimalValuesComeBackExactly) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long long> raw(-5'000'000'000'000'000LL, 5'000'000'000'000'000LL);
    for (int i = 0; i < 200000; ++i) {
        const Currency c = Currency::fromRaw(raw(rng));
        ASSERT_EQ(Currency::fromDouble(c.toDouble()), c) << c.toString();
    }
    for (const char* s :
         {"285162921113.6669", "367535886884.1597", "0.0001", "-0.0001", "4.5", "499999999999.9999"}) {
        const Currency c = *Currency::parse(s);
        EXPECT_EQ(Currency::fromDouble(c.toDouble()), c) << s;
    }
}

TEST(CurrencyFromDouble, NearestFourDecimalValue) {
    EXPECT_EQ(Currency::fromDouble(0.00005).raw(), 0);  // 0.00005 is a little below the half in binary
    EXPECT_EQ(Currency::fromDouble(0.12345678).raw(), 1235);
    EXPECT_EQ(Currency::fromDouble(-0.12345678).raw(), -1235);
    EXPECT_EQ(Currency::fromDouble(1e10).raw(), 100000000000000LL);
}
