/*
 * Holds a decimal as a sign, a run of digits and a count of decimals, and does its arithmetic on
 * the digit text. Text and doubles come in through Parse, integers and Currency straight from
 * their magnitude, and both routes end in the private constructor, whose normalise gives each
 * value one canonical form. On the way out, Format does the padding, rounding and sign, and the
 * other conversions start from its text.
 */
#include "nfe/model/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Exponents beyond this read as "not a number" (no fiscal value comes near).
constexpr long kMaxExpoente = 400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Adds one to a text of digits.
void incrementar(std::string& digits) {
    // Carries from right to left: "129" becomes "130", and "999" turns to "000" and then gets a
    // new leading 1.
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

TDecimalTexto::TDecimalTexto(bool negative, std::string digits, int scale)
    : negative_(negative), digits_(std::move(digits)), scale_(scale) {
    normalise();
}

void TDecimalTexto::normalise() {
    // Only zeros after the point may go, since each one removed also lowers scale_: digits "12500"
    // with scale 3 become "125" with scale 1. Zeros of a whole number such as "500" stay.
    while (scale_ > 0 && digits_.size() > 1 && digits_.back() == '0') {
        digits_.pop_back();
        --scale_;
    }
    if (scale_ > 0 && digits_ == "0") scale_ = 0;
    const auto first = digits_.find_first_not_of('0');
    if (first == std::string::npos) {
        // Zero in any spelling, "-0.00" included, ends as an unsigned "0" without decimals; IsZero
        // and IsNegative depend on this form.
        digits_.assign(1, '0');
        scale_ = 0;
        negative_ = false;
    } else if (first > 0) {
        digits_ = digits_.substr(first);
    }
}

TDecimalTexto TDecimalTexto::FromInt(std::int64_t n) {
    const bool neg = n < 0;
    // Negating in unsigned arithmetic keeps the lowest 64-bit value valid, whose magnitude does
    // not fit a signed integer.
    const auto mag = neg ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return TDecimalTexto(neg, std::to_string(mag), 0);
}

TDecimalTexto TDecimalTexto::FromCurrency(Currency c) {
    const std::int64_t raw = c.raw();
    const bool neg = raw < 0;
    const auto mag = neg ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // The raw count is in ten-thousandths, so 12500 with scale 4 is 1.25.
    return TDecimalTexto(neg, std::to_string(mag), 4);
}

std::optional<TDecimalTexto> TDecimalTexto::FromDouble(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    if (r.ec != std::errc()) return std::nullopt;
    // to_chars may choose exponent notation such as "1e+23", which Parse also reads.
    return Parse(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

std::optional<TDecimalTexto> TDecimalTexto::Parse(std::string_view text) {
    std::string s = str::Trim(text);
    // Every decimal mark but the last is a thousands separator.
    const auto last = s.find_last_of(".,");
    if (last != std::string::npos) {
        std::string t;
        t.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '.' || s[i] == ',') {
                if (i == last) t += '.';
            } else {
                t += s[i];
            }
        }
        s = std::move(t);
    }
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    std::string digits;
    int frac = 0;
    bool anyDigit = false;
    while (i < s.size() && isDigit(s[i])) {
        digits += s[i++];
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            digits += s[i++];
            ++frac;
            anyDigit = true;
        }
    }
    if (!anyDigit) return std::nullopt;
    long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
        if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
        while (i < s.size() && isDigit(s[i])) {
            exp = exp * 10 + (s[i++] - '0');
            // Checked at each digit, so a long exponent is refused before exp can overflow.
            if (exp > kMaxExpoente) return std::nullopt;
        }
        if (expNeg) exp = -exp;
    }
    if (i != s.size()) return std::nullopt;
    // Leading zeros would only lengthen the digits an exponent shifts.
    const auto first = digits.find_first_not_of('0');
    // When all digits are zero one is kept, so the text is never empty. "0.05" arrives as "005"
    // with two decimals and becomes "5".
    digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
    if (static_cast<long>(digits.size()) - frac + exp > kMaxExpoente) return std::nullopt;
    // The exponent moves the point: "1.5e3" has digits "15", one decimal and exponent 3, so the
    // scale is -2 and two zeros are appended, giving 1500.
    long scale = frac - exp;
    if (scale < 0) {
        digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    return TDecimalTexto(neg, std::move(digits), static_cast<int>(scale));
}

// Holds because normalise has removed trailing decimal zeros: "5.00" is stored with scale 0.
bool TDecimalTexto::IsWhole() const { return scale_ == 0; }

std::string TDecimalTexto::Format(int decimals, char sep) const {
    if (decimals < 0) decimals = 0;
    std::string m = digits_;
    // Ensures a digit before the point, so 0.001, stored as "1" with scale 3, becomes "0001" and
    // the cut below stays inside the text.
    if (static_cast<int>(m.size()) < scale_ + 1)
        m.insert(0, static_cast<std::size_t>(scale_ + 1) - m.size(), '0');
    if (scale_ > decimals) {
        const auto drop = static_cast<std::size_t>(scale_ - decimals);
        const char first = m[m.size() - drop];
        m.erase(m.size() - drop);
        // The first dropped digit alone decides. For 2.675 at two places, "2675" loses its 5 and
        // "267" becomes "268", written 2.68. Working on the magnitude sends halves away from zero
        // for both signs.
        if (first >= '5') incrementar(m);
    } else {
        m.append(static_cast<std::size_t>(decimals - scale_), '0');
    }
    if (static_cast<int>(m.size()) < decimals + 1)
        m.insert(0, static_cast<std::size_t>(decimals + 1) - m.size(), '0');
    std::string whole = m.substr(0, m.size() - static_cast<std::size_t>(decimals));
    const std::string fraction = m.substr(m.size() - static_cast<std::size_t>(decimals));
    const auto nz = whole.find_first_not_of('0');
    whole.erase(0, nz == std::string::npos ? whole.size() - 1 : nz);
    // Tested after rounding, so -0.004 at two places gives "0.00" without a sign.
    const bool zero = m.find_first_not_of('0') == std::string::npos;
    std::string out = (negative_ && !zero) ? "-" : "";
    out += whole;
    if (decimals > 0) {
        out += sep;
        out += fraction;
    }
    return out;
}

std::string TDecimalTexto::ToPlainString() const { return Format(scale_); }

std::optional<Currency> TDecimalTexto::ToCurrency() const { return Currency::parse(ToPlainString()); }

double TDecimalTexto::ToDouble() const {
    const std::string s = ToPlainString();
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large for a double, or too small (then zero).
        const bool grande = static_cast<int>(digits_.size()) > scale_;
        // from_chars leaves d unchanged when out of range, so the direction comes from the digits:
        // more digits than decimals means a magnitude of at least 1, hence too large.
        return grande ? (negative_ ? -HUGE_VAL : HUGE_VAL) : 0.0;
    }
    return d;
}

std::optional<std::int64_t> TDecimalTexto::ToInt64() const { return str::TryStrToInt64(Format(0)); }

}  // namespace zv
