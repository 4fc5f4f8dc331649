#include "platform/core/ean13_label.h"

#include <cstdint>

namespace zv {

namespace {

const char* const kBadMask = "Codificação inválida!";
const char* const kBadCheckDigit = "Digito verificador do código EAN13 inválido!";

bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The characters of `label` under the letter `letter` of `mask`: from its
// first place, as many as the mask has. Empty when the mask has none.
std::string_view field(std::string_view label, std::string_view mask, char letter) {
    const std::size_t first = mask.find(letter);
    if (first == std::string_view::npos) return {};
    std::size_t count = 0;
    for (char c : mask)
        if (c == letter) ++count;
    if (first + count > label.size()) throw EZvScaleLabelError(kBadMask);
    return label.substr(first, count);
}

// Digits read as a whole number, divided by 10^decimals.
Currency number(std::string_view digits, int decimals) {
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    std::int64_t scale = 1;
    for (int i = decimals; i < 4; ++i) scale *= 10;
    return Currency::fromRaw(v * scale);
}

}  // namespace

int Ean13CheckDigit(std::string_view first12) {
    if (first12.size() != 12 || !allDigits(first12)) return -1;
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i) sum += (first12[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

bool IsValidEan13(std::string_view code) {
    return code.size() == 13 && allDigits(code) && Ean13CheckDigit(code.substr(0, 12)) == code[12] - '0';
}

ScaleLabel SplitScaleLabel(std::string_view label, std::string_view mask,
                           const std::function<Currency(const std::string& code)>& unitPrice) {
    if (mask.size() < 13) throw EZvScaleLabelError(kBadMask);
    if (!IsValidEan13(label)) throw EZvScaleLabelError(kBadCheckDigit);
    ScaleLabel out;
    out.code = std::string(field(label, mask, 'C'));
    // Thirteen digits at most: far inside the range of Currency.
    out.weight = number(field(label, mask, 'P'), 3);
    out.total = number(field(label, mask, 'T'), 2);
    out.checkDigit = std::string(label.substr(label.size() - 1));
    const Currency price = unitPrice ? unitPrice(out.code) : Currency();
    if (out.weight > Currency())
        out.total = price * out.weight;
    else if (out.total > Currency() && price > Currency())
        out.weight = out.total / price;
    return out;
}

}  // namespace zv
