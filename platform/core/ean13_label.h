// EAN-13 labels printed by weighing scales: a prefix, the product's code and
// either the weight or the price to pay, laid out by a mask such as
// "2CCCC0TTTTTTDV":
//   C  one character of the product code
//   P  one digit of the weight, in grams (thousandths of a kilogram)
//   T  one digit of the total, in cents
// Every other character of the mask only holds a place (the prefix, a fixed
// digit, the check digit "DV"). Each field starts where its letter first
// appears and is as long as the number of times the letter appears.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/currency.h"
#include "platform/core/exceptions.h"

namespace zv {

// A label that does not split: "Codificação inválida!" (mask shorter than
// 13 characters, or a field beyond the label) or "Digito verificador do
// código EAN13 inválido!".
class EZvScaleLabelError : public EZvException {
public:
    using EZvException::EZvException;
};

// The check digit of twelve digits by the EAN-13 rule; -1 when `first12` is
// not twelve digits.
int Ean13CheckDigit(std::string_view first12);
// Thirteen digits whose last one is the check digit of the others.
bool IsValidEan13(std::string_view code);

struct ScaleLabel {
    std::string code;        // the characters under the "C"s
    Currency weight;         // kilograms; 0 when the mask has no "P"
    Currency total;          // money; 0 when the mask has no "T"
    std::string checkDigit;  // the label's last character
};

// Splits a label by `mask`. `unitPrice` gives the price per kilogram of the
// code read: with a weight, the total becomes price × weight; with only a
// total, the weight becomes total ÷ price (when the price is above 0).
// Throws EZvScaleLabelError.
ScaleLabel SplitScaleLabel(std::string_view label, std::string_view mask,
                           const std::function<Currency(const std::string& code)>& unitPrice);

}  // namespace zv
