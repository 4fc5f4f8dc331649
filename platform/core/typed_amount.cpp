#include "platform/core/typed_amount.h"

#include <stdexcept>

namespace zv {
namespace {

std::string_view trimmedTypedText(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A minus as keyboards and pasted texts write it: "-", "−" (U+2212), "–" (U+2013).
bool startsWithMinus(std::string_view s) {
    return s.starts_with('-') || s.starts_with("\xE2\x88\x92") || s.starts_with("\xE2\x80\x93");
}

// The digits after the decimal separator (the comma when there is one,
// otherwise a single point), as Currency::parseAny reads them.
std::string_view fractionDigits(std::string_view s) {
    std::size_t sep = s.find(',');
    if (sep == std::string_view::npos) sep = s.find('.');
    return sep == std::string_view::npos ? std::string_view{} : s.substr(sep + 1);
}

}  // namespace

TypedAmount readTypedAmount(std::string_view text) {
    TypedAmount t;
    const std::string_view s = trimmedTypedText(text);
    if (s.empty()) {
        t.fault = TypedAmount::Fault::Empty;
        return t;
    }
    if (startsWithMinus(s)) {
        t.fault = TypedAmount::Fault::Negative;
        return t;
    }
    // Only digits and the separators: a sign, a letter or an operator is no
    // amount ("+10", "1+1").
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == ',' || c == '.')) {
            t.fault = TypedAmount::Fault::NotANumber;
            return t;
        }
    std::optional<Currency> value;
    try {
        value = Currency::parseAny(s);
    } catch (const std::overflow_error&) {
        // Digits beyond what money holds.
        t.fault = TypedAmount::Fault::TooLarge;
        return t;
    }
    if (!value) {
        // Well formed but with more digits than money holds: the same text
        // of zeros reads.
        std::string zeros(s);
        for (char& c : zeros)
            if (c >= '0' && c <= '9') c = '0';
        t.fault = Currency::parseAny(zeros) ? TypedAmount::Fault::TooLarge : TypedAmount::Fault::NotANumber;
        return t;
    }
    const std::string_view fraction = fractionDigits(s);
    if (fraction.size() > 2 && fraction.substr(2).find_first_not_of('0') != std::string_view::npos) {
        t.fault = TypedAmount::Fault::SubCent;
        return t;
    }
    t.value = *value;
    if (*value > kMaxTypedAmount) t.fault = TypedAmount::Fault::TooLarge;
    return t;
}

std::string typedAmountRefusal(const TypedAmount& t, std::string_view what, std::string_view typed) {
    std::string w(what);
    const std::string limit = "R$ " + kMaxTypedAmount.formatBR(2);
    switch (t.fault) {
        case TypedAmount::Fault::None:
            return {};
        case TypedAmount::Fault::Empty:
            return w + " ficou em branco: digite um número como 10,50.";
        case TypedAmount::Fault::NotANumber:
            return w + " não é um valor: digite um número como 10,50.";
        case TypedAmount::Fault::Negative:
            return w + " não pode ser negativo.";
        case TypedAmount::Fault::SubCent:
            return w + " (" + std::string(trimmedTypedText(typed)) +
                   ") tem mais de duas casas decimais: digite até os centavos, como 10,50.";
        case TypedAmount::Fault::TooLarge:
            if (t.value.isZero()) return w + " passa do limite de " + limit + ": digite um valor menor.";
            return w + " (R$ " + t.value.formatBR(2) + ") passa do limite de " + limit + ": digite um valor menor.";
    }
    return {};
}

}  // namespace zv
