/*
 * Checks the Portuguese month names and the written-out date, including the empty result for a
 * month number out of range.
 */
#include "platform/core/date_words.h"

#include <gtest/gtest.h>

namespace {

TEST(DateWords, MonthNamesForOneToTwelveAndEmptyOtherwise) {
    const char* expected[] = {"",      "Janeiro", "Fevereiro", "Março",   "Abril",    "Maio",     "Junho",
                              "Julho", "Agosto",  "Setembro",  "Outubro", "Novembro", "Dezembro", ""};
    // The month number is the table index; 0 and 13 probe just outside both ends.
    for (int m = 0; m <= 13; ++m) EXPECT_EQ(zv::MesPorExtenso(m), expected[m]) << m;
    EXPECT_EQ(zv::MesPorExtenso(-1), "");
}

TEST(DateWords, DateRunsDayMonthAndYearWithoutLeadingZeros) {
    EXPECT_EQ(zv::DataPorExtenso(2025, 3, 14), "14 de Março de 2025");
    EXPECT_EQ(zv::DataPorExtenso(2024, 1, 5), "5 de Janeiro de 2024");
    EXPECT_EQ(zv::DataPorExtenso(999, 12, 31), "31 de Dezembro de 999");
}

}  // namespace
