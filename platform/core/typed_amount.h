// An amount of money as the operator types it, read the same way in every
// box that asks one (a payment line, the opening float, a withdrawal, the
// closing's counts, the cash a delivery's customer hands over): whole
// cents, no sign, at most kMaxTypedAmount. Nothing is dropped or rounded
// on the way: a text that is not such an amount is refused, and the
// refusal says what to type instead.
//
//   "10"  "10,5"  "1.234,56"  "10.50"  "10,500"   the amount
//   ""  " "                                      Empty
//   "-10"  "-0,004"  "−5" (U+2212)               Negative (before anything else)
//   "dez"  "10,5x"  "1+1"  "+10"  "1,2,3"        NotANumber
//   "10,005"  "1.234" (a point alone: decimals)  SubCent
//   "1.000.000,00"                               TooLarge
//
// The decimal separator is the comma when there is one (points then group
// thousands), otherwise a single point.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/currency.h"

namespace zv {

// The largest amount the counter takes in one entry: R$ 999.999,99.
inline constexpr Currency kMaxTypedAmount = Currency::fromRaw(9'999'999'900);

struct TypedAmount {
    enum class Fault { None, Empty, NotANumber, Negative, SubCent, TooLarge };
    Fault fault = Fault::None;
    Currency value;  // the amount when fault is None; the number read for TooLarge (0 when it has no room)

    bool ok() const { return fault == Fault::None; }
    explicit operator bool() const { return ok(); }
};

// Reads `text` (UTF-8) as above.
TypedAmount readTypedAmount(std::string_view text);

// The refusal of a text that read with `t.fault`, in Portuguese (UTF-8),
// opening with `what` ("O valor de CARTAO", "O valor da abertura do caixa"):
//   Empty              "<what> ficou em branco: digite um número como 10,50."
//   NotANumber         "<what> não é um valor: digite um número como 10,50."
//   Negative           "<what> não pode ser negativo."
//   SubCent            "<what> (10,005) tem mais de duas casas decimais: digite até os centavos, como 10,50."
//   TooLarge           "<what> (R$ 1.000.000,00) passa do limite de R$ 999.999,99: digite um valor menor."
// `typed` is the text as typed (the sub-cent message shows it). Empty for None.
std::string typedAmountRefusal(const TypedAmount& t, std::string_view what, std::string_view typed);

}  // namespace zv
