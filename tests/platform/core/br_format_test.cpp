// Brazilian formatters of documents, postal codes, telephones and state
// registrations.
#include "platform/core/br_format.h"

#include <gtest/gtest.h>

namespace {

using namespace zv;

TEST(BrFormat, DocumentsAndPostalCodes) {
    EXPECT_EQ(FormatarCNPJ("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(FormatarCNPJ("11.222.333/0001-81"), "11.222.333/0001-81");
    // Thirteen digits are taken as a number that lost its leading zero, so a zero is put back on
    // the left before the punctuation.
    EXPECT_EQ(FormatarCNPJ("1222333000181"), "01.222.333/0001-81");
    EXPECT_EQ(FormatarCNPJ(""), "");
    EXPECT_EQ(FormatarCPF("12345678909"), "123.456.789-09");
    EXPECT_EQ(FormatarCPF("2345678909"), "023.456.789-09");
    // The digits, not the punctuation, fill the mask: eleven give the CPF form and fourteen the
    // CNPJ form.
    EXPECT_EQ(FormatarCNPJouCPF("123.456.789-09"), "123.456.789-09");
    EXPECT_EQ(FormatarCNPJouCPF("11.222.333/0001-81"), "11.222.333/0001-81");
    EXPECT_EQ(FormatarCEP(1310100), "01310-100");
    // Zero stands for no postal code and gives empty text, while the seven-digit 1310100 above is
    // padded to 01310-100.
    EXPECT_EQ(FormatarCEP(0), "");
    EXPECT_EQ(FormatarCEP("13010-000"), "13010-000");
}

TEST(BrFormat, Telephones) {
    struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"1133334444", "(11) 3333-4444"},   {"(11) 3333-4444", "(11) 3333-4444"},
        {"11933334444", "(11) 93333-4444"}, {"01133334444", "(11) 3333-4444"},
        {"33334444", "3333-4444"},          {"933334444", "93333-4444"},
        {"08001234567", "0800 123 4567"},   {" 123 ", "123"},
    };
    // A zero before the area code is dropped, but 0800 numbers keep theirs and have their own
    // grouping. Text too short for a telephone comes back trimmed and otherwise unchanged.
    for (const auto& c : cases) EXPECT_EQ(FormatarFone(c.in), c.want) << c.in;
}

TEST(BrFormat, StateRegistrationsInTheirStatesPunctuation) {
    struct {
        const char* ie;
        const char* uf;
        const char* want;
    } cases[] = {
        {"111222333444", "SP", "111.222.333.444"},
        {"111.222.333.444", "sp", "111.222.333.444"},
        {"12345678", "RJ", "12.345.67-8"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"2243658792", "RS", "224/3658792"},
        {"123456789", "BA", "1234567-89"},
        {"12345678", "BA", "123456-78"},
        {"ISENTO", "SP", "ISENTO"},
        {" isento ", "RJ", "isento"},
        {"12345", "SP", "12345"},            // not an SP length: as given
        {"111222333444", "XX", "111222333444"},
        {"P-01100424.3/002", "SP", "P-01100424.3/002"},
    };
    // The state picks the mask and its letters may be in either case. Length matters as well: BA
    // takes nine digits as 1234567-89 and eight as 123456-78. Unknown states and text that fits no
    // mask keep their content.
    for (const auto& c : cases) EXPECT_EQ(FormatarIE(c.ie, c.uf), c.want) << c.ie << " " << c.uf;
}

}  // namespace
