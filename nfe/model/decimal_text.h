// Exact decimal numbers as the fiscal XML writes and reads them: a sign, the
// digits and the count of decimals, with no binary floating point between
// the value and its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/currency.h"

namespace zv {

class TDecimalTexto {
public:
    TDecimalTexto() = default;  // zero

    static TDecimalTexto FromInt(std::int64_t n);
    static TDecimalTexto FromCurrency(Currency c);
    // The shortest decimal text that reads back as the same double (the
    // value as it was typed: 2.675 stays 2.675). Not a number or infinite:
    // nullopt.
    static std::optional<TDecimalTexto> FromDouble(double d);
    // Trimmed text with an optional sign, digits with one decimal point and
    // an optional exponent ("12.5", "-.5", "1e3"). Both "." and "," count as
    // the decimal point; when several occur all but the last are dropped, so
    // "1.234,56" and "1,234.56" are both 1234.56. Anything else: nullopt.
    static std::optional<TDecimalTexto> Parse(std::string_view text);

    bool IsZero() const { return digits_ == "0"; }
    bool IsNegative() const { return negative_; }
    // No decimal other than 0.
    bool IsWhole() const;

    // Exactly `decimals` places with `sep`, no grouping; a value exactly
    // halfway goes away from zero; a result of zero has no sign.
    std::string Format(int decimals, char sep = '.') const;
    // Shortest plain text: "12.5", "-3", "0.001" (no exponent).
    std::string ToPlainString() const;

    // Rounded to four decimals, halves to even (as Currency reads a text);
    // nullopt outside the Currency range.
    std::optional<Currency> ToCurrency() const;
    double ToDouble() const;
    // Rounded to the nearest whole number, halves away from zero; nullopt
    // outside the 64-bit range.
    std::optional<std::int64_t> ToInt64() const;

private:
    TDecimalTexto(bool negative, std::string digits, int scale);
    void normalise();

    bool negative_ = false;
    std::string digits_ = "0";  // no leading zeros but a lone "0"
    int scale_ = 0;             // digits after the point (the last ones of digits_)
};

}  // namespace zv
