// What the operator types as an amount: every box reads it here, so every
// trap a hurried cashier falls into is refused here with its reason, and
// nothing typed is dropped, rounded or turned around.
#include <gtest/gtest.h>

#include "platform/core/typed_amount.h"

using zv::TypedAmount;
using Fault = zv::TypedAmount::Fault;

TEST(TypedAmount, ReadsWholeCentsAndRefusesEveryOtherTextWithItsReason) {
    struct Case {
        const char* typed;
        Fault fault;
        std::int64_t cents;  // the amount read (Fault::None)
        const char* refusal;  // part of the message for "O valor de CARTAO"
    } cases[] = {
        {"10", Fault::None, 1000, ""},
        {"10,5", Fault::None, 1050, ""},
        {" 1.234,56 ", Fault::None, 123456, ""},
        {"10.50", Fault::None, 1050, ""},
        {"10,500", Fault::None, 1050, ""},  // trailing zeros are still whole cents
        {"0", Fault::None, 0, ""},
        {",5", Fault::None, 50, ""},
        {"999.999,99", Fault::None, 99999999, ""},
        {"", Fault::Empty, 0, "O valor de CARTAO ficou em branco: digite um número como 10,50."},
        {"   ", Fault::Empty, 0, "ficou em branco"},
        // A sign is never dropped: "-10" is not 10,00, and the sign is seen
        // before any rounding ("-0,004" is not 0,00).
        {"-10", Fault::Negative, 0, "O valor de CARTAO não pode ser negativo."},
        {"-0,004", Fault::Negative, 0, "não pode ser negativo"},
        {"\xE2\x88\x92" "5", Fault::Negative, 0, "não pode ser negativo"},  // U+2212, as pasted
        {" -0", Fault::Negative, 0, "não pode ser negativo"},
        {"+10", Fault::NotANumber, 0, "não é um valor"},
        // Letters, operators and stray separators are no amount.
        {"dez", Fault::NotANumber, 0, "não é um valor"},
        {"10,5x", Fault::NotANumber, 0, "não é um valor"},
        {"1+1", Fault::NotANumber, 0, "não é um valor"},
        {"1,2,3", Fault::NotANumber, 0, "não é um valor"},
        {"12.34.5", Fault::NotANumber, 0, "não é um valor"},
        {"10 50", Fault::NotANumber, 0, "não é um valor"},
        // A fraction of a cent is refused, never rounded away.
        {"10,005", Fault::SubCent, 0,
         "O valor de CARTAO (10,005) tem mais de duas casas decimais: digite até os centavos, como 10,50."},
        {"11,495", Fault::SubCent, 0, "(11,495) tem mais de duas casas decimais"},
        {"0,00001", Fault::SubCent, 0, "mais de duas casas decimais"},
        {"1.234", Fault::SubCent, 0, "mais de duas casas decimais"},  // a point alone is the decimal sign
        // Past the counter's limit, said with the amount read.
        {"1.000.000,00", Fault::TooLarge, 0,
         "O valor de CARTAO (R$ 1.000.000,00) passa do limite de R$ 999.999,99: digite um valor menor."},
        {"99999999999999999999999", Fault::TooLarge, 0, "O valor de CARTAO passa do limite de R$ 999.999,99"},
    };
    for (const Case& c : cases) {
        const TypedAmount t = zv::readTypedAmount(c.typed);
        EXPECT_EQ(t.fault, c.fault) << "'" << c.typed << "'";
        const std::string refusal = zv::typedAmountRefusal(t, "O valor de CARTAO", c.typed);
        if (c.fault == Fault::None) {
            EXPECT_EQ(t.value, Currency::fromRaw(c.cents * 100)) << c.typed;
            EXPECT_TRUE(refusal.empty()) << c.typed << ": " << refusal;
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << "'" << c.typed << "': " << refusal;
        }
    }
}
