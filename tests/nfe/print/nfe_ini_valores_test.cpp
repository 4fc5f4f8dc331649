// Value forms of the NF-e INI form: integers, decimals, dates and the names
// of numbered sections.
#include <gtest/gtest.h>

#include "nfe/print/nfe_ini.h"
#include "platform/core/exceptions.h"

using namespace zv;
using namespace zv::ini;

// Blanks around the number are allowed, but trailing letters, a bare 0x and values beyond the int
// range are not: 99999999999 exceeds 2147483647.
TEST(NFeIniValues, IntegersTakeSignsAndHexadecimalOnly) {
    struct Caso {
        const char* texto;
        bool ok;
        int valor;
    } casos[] = {{"12", true, 12},    {" -7 ", true, -7},       {"+3", true, 3}, {"0x1F", true, 31},
                 {"0XfF", true, 255}, {"12a", false, 0},        {"", false, 0},  {"1.5", false, 0},
                 {"0x", false, 0},    {"99999999999", false, 0}};
    for (const Caso& c : casos) {
        int v = 0;
        EXPECT_EQ(LerInteiro(c.texto, v), c.ok) << c.texto;
        // The value is compared only after success, so what a failed call leaves in v is not fixed
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.valor) << c.texto;
        }
    }
    EXPECT_EQ(InteiroEstrito("42"), 42);
    try {
        InteiroEstrito("4x");
        FAIL();
    } catch (const EZvConvertError& e) {
        EXPECT_STREQ(e.what(), "'4x' não é um valor inteiro válido");
    }
}

// The last separator is the decimal one and the others are dropped: in "1.234,56" that is the
// comma, in "1,234.56" the point, and both give 1234.56.
TEST(NFeIniValues, DecimalsTakeEitherSeparatorAndKeepTheLastOne) {
    struct Caso {
        const char* texto;
        bool ok;
        double valor;
    } casos[] = {{"1.234,56", true, 1234.56},
                 {"1,234.56", true, 1234.56},
                 {"1234.56", true, 1234.56},
                 {" 10,5 ", true, 10.5},
                 {"-0,25", true, -0.25},
                 {"abc", false, 0},
                 {"", false, 0}};
    for (const Caso& c : casos) {
        double v = 0;
        EXPECT_EQ(LerDecimal(c.texto, v), c.ok) << c.texto;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.valor) << c.texto;
        }
    }
    Currency c;
    // 0,12345 is 1234.5 ten-thousandths, exactly halfway; the even neighbour is 1234, where
    // rounding up would give 1235.
    ASSERT_TRUE(LerDecimal("0,12345", c));
    EXPECT_EQ(c, Currency::fromRaw(1234));  // nearest fourth decimal, half to even
}

TEST(NFeIniValues, DecimalsAreWrittenInTheGeneralFormWithAComma) {
    EXPECT_EQ(EscreverDecimal(10.5), "10,5");
    EXPECT_EQ(EscreverDecimal(0.0), "0");
    EXPECT_EQ(EscreverDecimal(4.0), "4");
    // The sum is 0.30000000000000004 as a double; the general form rounds that tail away but keeps
    // the twelve digits of the next case.
    EXPECT_EQ(EscreverDecimal(0.1 + 0.2), "0,3");
    EXPECT_EQ(EscreverDecimal(1.23456789012), "1,23456789012");
    EXPECT_EQ(EscreverDecimal(Currency::fromRaw(105000)), "10,5");
    EXPECT_EQ(EscreverDecimal(Currency{}), "0");
    // One raw unit is the smallest step and must appear as a plain decimal, not with an exponent.
    EXPECT_EQ(EscreverDecimal(Currency::fromRaw(-1)), "-0,0001");
}

TEST(NFeIniValues, DatesReadInDayMonthYearOrder) {
    const TDateTime d = EncodeDate(2024, 3, 5);
    EXPECT_EQ(LerDataHora("05/03/2024"), d);
    EXPECT_EQ(LerDataHora("5-3-2024"), d);
    EXPECT_EQ(LerDataHora("05.03.2024"), d);
    EXPECT_EQ(LerDataHora("05/03/2024 14:30:00"), EncodeDateTime(2024, 3, 5, 14, 30, 0));
    EXPECT_EQ(LerDataHora("05/03/2024 14:30"), EncodeDateTime(2024, 3, 5, 14, 30, 0));
    // The zone suffix is accepted but not applied: 14:30 stays 14:30 with -03:00 as well as with
    // Z.
    EXPECT_EQ(LerDataHora("05/03/2024 14:30:00-03:00"), EncodeDateTime(2024, 3, 5, 14, 30, 0));
    EXPECT_EQ(LerDataHora("05/03/2024 14:30:00Z"), EncodeDateTime(2024, 3, 5, 14, 30, 0));
    // Empty text, "0" and 30/12/1899 all mean the zero date, which is how an unset date survives
    // writing and reading.
    EXPECT_EQ(LerDataHora(""), 0);
    EXPECT_EQ(LerDataHora("0"), 0);
    EXPECT_EQ(LerDataHora("30/12/1899"), 0);
    // 05/13/2024 must fail and not be read as month and day exchanged.
    for (const char* ruim : {"31/02/2024", "abc", "2024", "05/03/2024 25:00", "05/13/2024"}) {
        try {
            LerDataHora(ruim);
            ADD_FAILURE() << ruim;
        } catch (const EZvConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'").append(ruim).append("' não é uma data válida"));
        }
    }
}

TEST(NFeIniValues, DatesAreWrittenAsShortDateAndLongTime) {
    EXPECT_EQ(EscreverData(EncodeDateTime(2024, 3, 5, 14, 30, 0)), "05/03/2024");
    EXPECT_EQ(EscreverDataHora(EncodeDateTime(2024, 3, 5, 14, 30, 0)), "05/03/2024 14:30:00");
    // A time of midnight is left out, so a bare date and the same date at 00:00:00 are written
    // alike.
    EXPECT_EQ(EscreverDataHora(EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(EscreverDataHora(0), "30/12/1899");
    EXPECT_EQ(LerDataHora(EscreverDataHora(0)), 0);
}

// Each number takes three digits, and a longer one keeps its leading digits: 1000 becomes 100, the
// same name as item 100. Numero takes the width as its second argument, so gCred joins a
// three-digit item and a one-digit position.
TEST(NFeIniValues, NumberedSectionsPadAndCutTheirNumbers) {
    EXPECT_EQ(Numerada("Produto", 1), "Produto001");
    EXPECT_EQ(Numerada("DI", 1, 2), "DI001002");
    EXPECT_EQ(Numerada("LADI", 1, 2, 3), "LADI001002003");
    EXPECT_EQ(Numerada("Produto", 1000), "Produto100");
    EXPECT_EQ("autXML" + Numero(7, 2), "autXML07");
    EXPECT_EQ(Numerada("gCred", 4) + Numero(2, 1), "gCred0042");
}
