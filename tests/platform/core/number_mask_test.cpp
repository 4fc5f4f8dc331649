// Numbers through decimal-pattern masks, Brazilian separators.
#include "platform/core/number_mask.h"

#include <gtest/gtest.h>

namespace {

using zv::FloatToStrBR;
using zv::FormatFloatMask;
using zv::MaskWithDecimals;

TEST(NumberMask, MasksOfTheFiscalPrints) {
    struct {
        const char* mask;
        double value;
        const char* want;
    } cases[] = {
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", 0, "0,00"},
        {",0.00", 1234567.891, "1.234.567,89"},
        {",0.00", -1234.5, "-1.234,50"},
        {"0.00", 1234.5, "1234,50"},
        {",0.000", 3, "3,000"},
        {",0.0000", 0.12345, "0,1235"},
        {"-,0.00", 4, "-4,00"},
        {"+,0.00", 2.5, "+2,50"},
        {"0", 2.5, "3"},
        {"0", 0.4, "0"},
        {"0.##", 2.5, "2,5"},
        {"0.##", 2, "2"},
        {"#.##", 0.5, ",5"},
        {"000", 7, "007"},
        {"'R$ ',0.00", 10, "R$ 10,00"},
        {",0.00;(,0.00)", -3, "(3,00)"},
        {",0.00;-,0.00;'zero'", 0, "zero"},
        // Halves go away from zero on the shortest decimal form.
        {",0.00", 2.675, "2,68"},
        {",0.00", 1.005, "1,01"},
        {",0.00", -2.675, "-2,68"},
        {",0.00", 999.995, "1.000,00"},
        {",0.00", -0.001, "0,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatMask(c.mask, c.value), c.want) << c.mask << " " << c.value;
}

TEST(NumberMask, PlainNumbersAndBuiltMasks) {
    EXPECT_EQ(FloatToStrBR(3), "3");
    EXPECT_EQ(FloatToStrBR(1.5), "1,5");
    EXPECT_EQ(FloatToStrBR(-0.25), "-0,25");
    EXPECT_EQ(FloatToStrBR(0.1 + 0.2), "0,3");
    EXPECT_EQ(FormatFloatMask("", 1.5), "1,5");
    EXPECT_EQ(MaskWithDecimals(2), ",0.00");
    EXPECT_EQ(MaskWithDecimals(3), ",0.000");
    EXPECT_EQ(MaskWithDecimals(0), "0");
    EXPECT_EQ(MaskWithDecimals(-1), "0");
}

}  // namespace
