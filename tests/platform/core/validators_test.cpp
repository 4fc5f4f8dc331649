/*
 * Checks the validators for Brazilian taxpayer numbers, product codes, e-mail addresses, state
 * codes and state registrations against tables of good and bad input. Most validators come in
 * pairs, one answering yes or no and one returning a message, and the loops call both on the same
 * input so that the two cannot drift apart: an empty message has to mean valid. The last test
 * takes the check digit helpers alone. Nothing is shared between tests.
 */
#include "platform/core/validators.h"

#include <gtest/gtest.h>

namespace {

using zv::TZvValidador;

TEST(Validators, CPF) {
    struct {
        const char* cpf;
        bool ok;
        const char* msg;
    } cases[] = {
        {"11144477735", true, ""},
        {"111.444.777-35", true, ""},
        {"00000000000", true, ""},  // check digits only
        {"99999999999", true, ""},
        {"11144477734", false, "CPF inválido: dígito verificador não confere"},
        {"11144477725", false, "CPF inválido: dígito verificador não confere"},
        {"1114447773", false, "CPF deve ter 11 dígitos"},
        {"111444777350", false, "CPF deve ter 11 dígitos"},
        {"", false, "CPF não informado"},
        {"abc", false, "CPF não informado"},
    };
    // Worked through for 111444777: weights 10 down to 2 give 162, remainder 8 by 11, so the first
    // digit is 11 - 8 = 3; weights 11 down to 2 over the ten digits give 204, remainder 6, so the
    // second is 5. The two wrong numbers of full length spoil one check digit each.
    for (const auto& c : cases) {
        EXPECT_EQ(TZvValidador::CPFValido(c.cpf), c.ok) << c.cpf;
        // The message follows the digits that are left once other characters are dropped: "abc"
        // leaves none and counts as not given, and a wrong length is reported as such and not as a
        // wrong check digit.
        EXPECT_EQ(TZvValidador::ValidarCPF(c.cpf), c.msg) << c.cpf;
        EXPECT_EQ(zv::CPFConfere(c.cpf), c.ok) << c.cpf;
    }
}

TEST(Validators, CNPJ) {
    struct {
        const char* cnpj;
        bool ok;
        const char* msg;
    } cases[] = {
        {"11222333000181", true, ""},
        {"11.222.333/0001-81", true, ""},
        {"00000000000191", true, ""},
        {"00000000000000", true, ""},
        {"11222333000182", false, "CNPJ inválido: dígito verificador não confere"},
        {"11222333000191", false, "CNPJ inválido: dígito verificador não confere"},
        {"1122233300018", false, "CNPJ deve ter 14 dígitos"},
        {"", false, "CNPJ não informado"},
    };
    // For 112223330001 the weights 5 to 2 and then 9 to 2 give 102, remainder 3, so the first
    // digit is 8; with that digit added and the weights starting at 6 the sum is 120, remainder
    // 10, so the second is 1. As with the CPF, one case spoils each digit.
    for (const auto& c : cases) {
        EXPECT_EQ(TZvValidador::CNPJValido(c.cnpj), c.ok) << c.cnpj;
        EXPECT_EQ(TZvValidador::ValidarCNPJ(c.cnpj), c.msg) << c.cnpj;
        EXPECT_EQ(zv::CNPJConfere(c.cnpj), c.ok) << c.cnpj;
    }
}

TEST(Validators, CPFOrCNPJ) {
    EXPECT_TRUE(zv::CPFouCNPJConfere("111.444.777-35"));
    EXPECT_TRUE(zv::CPFouCNPJConfere("11.222.333/0001-81"));
    // The first four have neither 11 nor 14 digits; the last has the right length but a wrong
    // check digit.
    for (const char* bad : {"", "1234567890", "123456789012", "1234567890123", "11144477734"})
        EXPECT_FALSE(zv::CPFouCNPJConfere(bad)) << bad;
    EXPECT_EQ(zv::FiltrarDigitos("a1.2-3/4 b"), "1234");
    // More than 11 digits is read as a CNPJ.
    EXPECT_EQ(TZvValidador::ValidarCNPJouCPF("123456789012"), "CNPJ deve ter 14 dígitos");
    // Up to 11 digits the text is judged as a CPF, so the message speaks of 11 digits here and of
    // 14 above.
    EXPECT_EQ(TZvValidador::ValidarCNPJouCPF("1234567890"), "CPF deve ter 11 dígitos");
    EXPECT_TRUE(TZvValidador::CNPJouCPFValido("11222333000181"));
    EXPECT_TRUE(TZvValidador::CNPJouCPFValido("11144477735"));
}

TEST(Validators, GTIN) {
    struct {
        const char* gtin;
        bool ok;
        const char* msg;
    } cases[] = {
        {"96385074", true, ""},        // GTIN-8
        {"036000291452", true, ""},    // GTIN-12 (UPC-A)
        {"7891000100103", true, ""},   // GTIN-13
        {"4006381333931", true, ""},   // GTIN-13
        {"10012345678902", true, ""},  // GTIN-14
        {"7891000100104", false, "GTIN inválido: dígito verificador não confere"},
        {"96385075", false, "GTIN inválido: dígito verificador não confere"},
        {"789100010010", false, "GTIN inválido: dígito verificador não confere"},
        {"78910001001", false, "GTIN deve ter 8, 12, 13 ou 14 dígitos"},
        {"789100010010 ", false, "GTIN deve conter apenas dígitos"},
        {"SEM GTIN", false, "GTIN deve conter apenas dígitos"},
        {"", false, "GTIN não informado"},
    };
    // Unlike CPF and CNPJ, the text is not filtered first: one trailing blank is enough to refuse
    // it. "789100010010" is a 13-digit code without its last digit; 12 is an accepted length, so
    // only the check digit gives it away.
    for (const auto& c : cases) {
        EXPECT_EQ(TZvValidador::GTINValido(c.gtin), c.ok) << c.gtin;
        EXPECT_EQ(TZvValidador::ValidarGTIN(c.gtin), c.msg) << c.gtin;
    }
}

TEST(Validators, GTINPrefix) {
    struct {
        const char* gtin;
        bool ok;
    } cases[] = {
        {"7891000100103", true},   // Brazil
        {"4006381333931", true},   // Germany
        {"9788535902778", true},   // a book (ISBN)
        {"036000291452", true},    // United States, as GTIN-12
        {"96385074", true},        // GTIN-8
        {"17891000100100", true},  // GTIN-14: the indicator digit is skipped
        {"2001234567893", false},  // restricted circulation (in-store)
        {"0212345678902", false},  // restricted circulation, from a UPC "2..."
        {"9912345678901", false},  // coupon
        {"1501234567890", false},  // unassigned
        {"02345673", false},       // GTIN-8 beginning with 0
        {"123", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TZvValidador::PrefixoGTINValido(c.gtin), c.ok) << c.gtin;
        EXPECT_EQ(TZvValidador::ValidarPrefixoGTIN(c.gtin).empty(), c.ok) << c.gtin;
    }
    // The message quotes the three prefix digits, not the whole code.
    EXPECT_EQ(TZvValidador::ValidarPrefixoGTIN("2001234567893"), "Prefixo do GTIN inválido: 200");
}

TEST(Validators, Email) {
    struct {
        const char* email;
        bool ok;
    } cases[] = {
        {"fulano@empresa.com.br", true},
        {"a.b+c_d@sub-dom.example.org", true},
        {"x@y.io", true},
        {"FULANO@EMPRESA.COM", true},
        {"", false},
        {"fulano", false},
        {"fulano@", false},
        {"@empresa.com", false},
        {"a@@b.com", false},
        {"a@b@c.com", false},
        {"a@empresa", false},
        {"a@empresa.c", false},
        {"a@empresa.c0m", false},
        {".a@b.com", false},
        {"a.@b.com", false},
        {"a..b@c.com", false},
        {"a b@c.com", false},
        {"a@-b.com", false},
        {"a@b-.com", false},
        {"a@b..com", false},
        {" a@b.com", false},
        {"jo\xc3\xa3o@b.com", false},
    };
    // The table fixes these rules: exactly one @, no dot at either end of the name or doubled, a
    // domain of at least two parts with no hyphen at the edge of a part, and a last part of two or
    // more letters. Blanks are not trimmed and accented letters are refused.
    for (const auto& c : cases) {
        EXPECT_EQ(TZvValidador::EmailValido(c.email), c.ok) << c.email;
        EXPECT_EQ(TZvValidador::ValidarEmail(c.email).empty(), c.ok) << c.email;
    }
    EXPECT_EQ(TZvValidador::ValidarEmail("a@b"), "E-mail inválido");
    EXPECT_EQ(TZvValidador::ValidarEmail(""), "E-mail não informado");
}

TEST(Validators, UF) {
    // All 27 codes are listed, the 26 states and the Federal District.
    for (const char* uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                           "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"}) {
        EXPECT_TRUE(TZvValidador::UFValida(uf)) << uf;
        EXPECT_EQ(TZvValidador::ValidarUF(uf), "") << uf;
    }
    // The match is exact: lower case, a leading blank or an extra letter is refused, so callers
    // have to normalise the text first.
    for (const char* uf : {"sp", "EX", "XX", "S", "SPA", " SP"})
        EXPECT_FALSE(TZvValidador::UFValida(uf)) << uf;
    EXPECT_EQ(TZvValidador::ValidarUF("sp"), "UF inválida: sp");
    EXPECT_EQ(TZvValidador::ValidarUF(""), "UF não informada");
}

// Examples published by the states' registration services; each valid one
// is also tried with its last digit changed.
TEST(Validators, StateRegistrationFromPublishedExamples) {
    // Some states appear more than once because they have registrations of different lengths: BA
    // with 8 and 9 digits, RN with 9 and 10, PE and RO with 9 and 14.
    struct {
        const char* uf;
        const char* ie;
    } valid[] = {
        {"AC", "01.004.823/001-12"},  {"AL", "240000048"},        {"AP", "030123459"},
        {"AM", "99.999.999-0"},       {"BA", "123456-63"},        {"BA", "612345-57"},
        {"BA", "1000003-06"},         {"CE", "06000001-5"},       {"DF", "07300001001-09"},
        {"ES", "99999999-0"},         {"GO", "10.987.654-7"},     {"MA", "12000038-5"},
        {"MT", "0013000001-9"},       {"MG", "062.307.904/0081"}, {"PA", "15-999999-5"},
        {"PB", "06000001-5"},         {"PR", "123.45678-50"},     {"PE", "0321418-40"},
        {"PE", "18.1.001.0000004-9"}, {"PI", "01234567-9"},       {"RJ", "99.999.99-3"},
        {"RN", "20.040.040-1"},       {"RN", "20.0.040.040-0"},   {"RS", "224/3658792"},
        {"RO", "0000000062521-3"},    {"RO", "101.62521-3"},      {"RR", "24006628-1"},
        {"SC", "251.040.852"},        {"SP", "110.042.490.114"},  {"SE", "27123456-3"},
        {"TO", "29 01 022783 6"},
    };
    for (const auto& c : valid) {
        EXPECT_TRUE(TZvValidador::IEValida(c.ie, c.uf)) << c.uf << " " << c.ie;
        EXPECT_EQ(TZvValidador::ValidarIE(c.ie, c.uf), "") << c.uf << " " << c.ie;
        std::string wrong = c.ie;
        char& last = wrong.back();
        // Moves the last digit up by one, with 9 going round to 0, so the text keeps its length
        // and punctuation and only the digit check can refuse it. This relies on each example
        // ending in a digit.
        last = last == '9' ? '0' : static_cast<char>(last + 1);
        EXPECT_FALSE(TZvValidador::IEValida(wrong, c.uf)) << c.uf << " " << wrong;
    }
    // Rural producers of São Paulo: "P", and a check digit in the ninth place.
    EXPECT_TRUE(TZvValidador::IEValida("P-01100424.3/002", "SP"));
    // Only the ninth digit differs from the valid number above, 4 in place of 3.
    EXPECT_FALSE(TZvValidador::IEValida("P-01100424.4/002", "SP"));
    // A registration of one state is no registration of another.
    EXPECT_FALSE(TZvValidador::IEValida("110.042.490.114", "MG"));
    // This is the AC example without its punctuation. DF registrations also have 13 digits, so the
    // length alone could not tell them apart.
    EXPECT_FALSE(TZvValidador::IEValida("0100482300112", "DF"));
    // The word for an exempt taxpayer is accepted in place of a number, in lower case too.
    EXPECT_TRUE(TZvValidador::IEValida("isento", "SP"));
    // The leading P is allowed for SP only; elsewhere it is reported as a bad character, not as a
    // wrong number.
    EXPECT_EQ(TZvValidador::ValidarIE("P-01100424.3/002", "MG"),
              "Inscrição Estadual com caracteres inválidos");
    EXPECT_EQ(TZvValidador::ValidarIE("123", "SP"), "Inscrição Estadual inválida para a UF SP");
    EXPECT_EQ(TZvValidador::ValidarIE("", "SP"), "Inscrição Estadual não informada");
    EXPECT_EQ(TZvValidador::ValidarIE("110042490114", "XX"), "UF inválida: XX");
}

TEST(Validators, Modulo11) {
    // Weights 2 to 9 run from the right and start again at 2: the sum is 202, remainder 4 by 11,
    // and 11 - 4 = 7.
    EXPECT_EQ(TZvValidador::Modulo11("123456789"), 7);
    // A remainder of 0 would give 11, which is no digit, so the result is 0. Text with a non-digit
    // gives -1 in the next call.
    EXPECT_EQ(TZvValidador::Modulo11("0"), 0);
    EXPECT_EQ(TZvValidador::Modulo11("1a"), -1);
    // Weights 1 and 3 alternate from the left over these 12 digits and give 47; 3 more reach the
    // next multiple of ten.
    EXPECT_EQ(TZvValidador::DigitoGTIN("789100010010"), 3);
}

}  // namespace
