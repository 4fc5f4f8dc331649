/*
 * Brings text, doubles and results of arithmetic to one integer count of ten-thousandths. Text is
 * split at its separators by parseWith and scaled by fromParts, and both answer nullopt for
 * malformed or out-of-range input. Sums, products and quotients are computed in 128 bits and
 * narrowed through checked, which throws instead of wrapping. zvDivRoundHalfEven is the rounding
 * step shared by rounded, toString, products and quotients, while formatBR and toPlainString
 * rework the text of toString.
 */
#include "platform/core/currency.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Indexed by 4 minus the decimals kept, this gives the raw size of the last kept place: two
// decimals give 100.
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000};

// Narrows a 128-bit result to the stored width, throwing std::overflow_error when it does not fit.
std::int64_t checked(__int128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("Valor fora da faixa permitida");
    return static_cast<std::int64_t>(v);
}

// Keeps the kPow10 index within 0..4 whatever count the caller passes.
int clampDecimals(int d) { return d < 0 ? 0 : (d > 4 ? 4 : d); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits of the whole part (any grouping already removed) and of the
// fraction; returns the raw value rounded half to even at four decimals.
std::optional<Currency> fromParts(bool negative, std::string_view whole, std::string_view frac) {
    if (whole.empty() && frac.empty()) return std::nullopt;
    __int128 units = 0;
    for (char c : whole) {
        if (!isDigit(c)) return std::nullopt;
        units = units * 10 + (c - '0');
        // Checked after each digit, so even a very long number cannot overflow the 128-bit
        // accumulator.
        if (units > (__int128)std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    }
    __int128 f = 0;
    std::size_t i = 0;
    for (; i < frac.size() && i < 4; ++i) {
        if (!isDigit(frac[i])) return std::nullopt;
        f = f * 10 + (frac[i] - '0');
    }
    // Fills missing decimals: "1.5" has f = 5, which becomes 5000 and raw 15000.
    for (std::size_t k = i; k < 4; ++k) f *= 10;
    __int128 raw = units * Currency::kScale + f;
    if (frac.size() > 4) {
        // Round the rest half to even.
        std::string_view rest = frac.substr(4);
        for (char c : rest)
            if (!isDigit(c)) return std::nullopt;
        int first = rest[0] - '0';
        bool beyond = false;
        for (std::size_t k = 1; k < rest.size(); ++k)
            if (rest[k] != '0') beyond = true;
        // Works on the magnitude, before the sign is applied, so both signs round alike. "1.00005"
        // is a tie on the even raw 10000 and stays; "1.00015" is a tie on the odd 10001 and
        // becomes 10002.
        if (first > 5 || (first == 5 && (beyond || (raw % 2) != 0))) raw += 1;
    }
    if (negative) raw = -raw;
    if (raw > (__int128)std::numeric_limits<std::int64_t>::max() ||
        raw < (__int128)std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

// A groupSep of 0 turns grouping off. One sign is removed here; a second sign or a second decimal
// separator is left in the digits and rejected by fromParts.
std::optional<Currency> parseWith(std::string_view text, char decimalSep, char groupSep) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::size_t sep = s.find(decimalSep);
    std::string_view wholeText = sep == std::string_view::npos ? s : s.substr(0, sep);
    std::string_view frac = sep == std::string_view::npos ? std::string_view{} : s.substr(sep + 1);
    if (sep != std::string_view::npos && frac.empty() && wholeText.empty()) return std::nullopt;
    std::string whole;
    if (groupSep != 0 && wholeText.find(groupSep) != std::string_view::npos) {
        // Groups of three after the first group of one to three digits.
        std::size_t start = 0, groups = 0;
        while (true) {
            std::size_t next = wholeText.find(groupSep, start);
            std::string_view g = wholeText.substr(
                start, next == std::string_view::npos ? std::string_view::npos : next - start);
            // With ',' and '.', "1.234,56" passes as groups "1" and "234", while "1.5" fails
            // because its second group has one digit.
            if (groups == 0 ? (g.empty() || g.size() > 3) : g.size() != 3) return std::nullopt;
            whole.append(g);
            ++groups;
            if (next == std::string_view::npos) break;
            start = next + 1;
        }
    } else {
        whole.assign(wholeText);
    }
    return fromParts(negative, whole, frac);
}

}  // namespace

// Division truncates toward zero, so the remainder decides whether to move one step away from it.
// For -35/10, q = -3 and the doubled remainder equals 10; q is odd, so the result is -4. For
// -25/10, q = -2 is even and stays.
std::int64_t zvDivRoundHalfEven(__int128 num, __int128 den) {
    if (den == 0) throw std::domain_error("Divisão por zero");
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;  // same sign as num
    __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (q % 2) != 0)) q += (num < 0 ? -1 : 1);
    return checked(q);
}

Currency Currency::fromDouble(double value) {
    if (!std::isfinite(value)) throw std::overflow_error("Valor fora da faixa permitida");
    const double scaled = value * kScale;
    // The limit lies a little under the 64-bit maximum, leaving room for the step of one below and
    // keeping the final cast defined.
    if (scaled >= 9.2e18 || scaled <= -9.2e18) throw std::overflow_error("Valor fora da faixa permitida");
    // The product is rounded; fma gives its exact error, so the result is the
    // integer nearest to the exact value * 10^4 (a value read back from a
    // double column comes back exactly). nearbyint rounds to nearest-even.
    const double error = std::fma(value, static_cast<double>(kScale), -scaled);
    double r = std::nearbyint(scaled);
    // Distance from r to the exact product. If scaled is 2.5 and error is 2e-16, nearbyint picks
    // 2, rest exceeds 0.5 and r becomes 3.
    const double rest = (scaled - r) + error;
    const bool odd = std::fmod(r, 2.0) != 0.0;
    if (rest > 0.5 || (rest == 0.5 && odd))
        r += 1.0;
    else if (rest < -0.5 || (rest == -0.5 && odd))
        r -= 1.0;
    return fromRaw(static_cast<std::int64_t>(r));
}

std::optional<Currency> Currency::parse(std::string_view text) { return parseWith(text, '.', 0); }

std::optional<Currency> Currency::parseBR(std::string_view text) { return parseWith(text, ',', '.'); }

std::optional<Currency> Currency::parseAny(std::string_view text) {
    // The comma alone decides: "1.234" is read as 1.234, but "1.234,00" as one thousand two
    // hundred and thirty-four.
    if (text.find(',') != std::string_view::npos) return parseBR(text);
    return parse(text);
}

Currency Currency::rounded(int decimals) const {
    std::int64_t unit = kPow10[4 - clampDecimals(decimals)];
    // Multiplying back can exceed 64 bits near the limits, hence the wide product and checked. At
    // two decimals, raw 1350 divides to 14 and returns as 1400.
    return fromRaw(checked((__int128)zvDivRoundHalfEven(raw_, unit) * unit));
}

Currency Currency::roundedHalfUp(int decimals) const {
    std::int64_t unit = kPow10[4 - clampDecimals(decimals)];
    std::int64_t q = raw_ / unit, r = raw_ % unit;
    // At two decimals, raw 1250 leaves q = 12 and r = 50; twice 50 reaches the unit, so q becomes
    // 13 and the result is 0.13.
    if ((r < 0 ? -r : r) * 2 >= unit) q += raw_ < 0 ? -1 : 1;
    return fromRaw(checked((__int128)q * unit));
}

Currency Currency::truncatedTo(int decimals) const {
    std::int64_t unit = kPow10[4 - clampDecimals(decimals)];
    // Dropping the remainder cannot increase the magnitude, so no range check is needed: raw
    // -12399 at two decimals becomes -12300.
    return fromRaw(raw_ / unit * unit);
}

std::string Currency::toString(int decimals) const {
    decimals = clampDecimals(decimals);
    std::int64_t unit = kPow10[4 - decimals];
    __int128 v = zvDivRoundHalfEven(raw_, unit);
    // The sign is taken after rounding, so -0.004 at two decimals gives "0.00". The 128-bit width
    // also allows the lowest 64-bit value to be negated.
    bool neg = v < 0;
    if (neg) v = -v;
    __int128 whole = v / kPow10[decimals];
    __int128 frac = v % kPow10[decimals];
    std::string w;
    // A do loop, so that a whole part of zero still yields one digit.
    do {
        w.insert(w.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole > 0);
    std::string out = neg ? "-" + w : w;
    if (decimals > 0) {
        std::string f(decimals, '0');
        for (int i = decimals - 1; i >= 0; --i) {
            f[i] = char('0' + int(frac % 10));
            frac /= 10;
        }
        out += '.';
        out += f;
    }
    return out;
}

std::string Currency::toPlainString() const {
    // Four decimals guarantee a point, which stops the removal of zeros before it reaches the
    // whole part: "10.0000" shrinks to "10." and then "10".
    std::string s = toString(4);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string Currency::formatBR(int decimals, bool grouping) const {
    std::string s = toString(decimals);
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    std::size_t dot = s.find('.');
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string{} : s.substr(dot + 1);
    if (grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(std::size_t(i), 1, '.');
    std::string out = whole;
    if (!frac.empty()) out += "," + frac;
    // A value that rounds to zero shows without a sign.
    bool allZero = out.find_first_not_of("0.,") == std::string::npos;
    return (neg && !allZero) ? "-" + out : out;
}

Currency Currency::operator+(Currency o) const { return fromRaw(checked((__int128)raw_ + o.raw_)); }
Currency Currency::operator-(Currency o) const { return fromRaw(checked((__int128)raw_ - o.raw_)); }
Currency Currency::operator*(Currency o) const {
    // Both factors carry the scale, so one is divided out: 1.5 * 2.5 is 15000 * 25000 / 10000 =
    // 37500, or 3.7500.
    return fromRaw(zvDivRoundHalfEven((__int128)raw_ * o.raw_, kScale));
}
Currency Currency::operator/(Currency o) const {
    if (o.raw_ == 0) throw std::domain_error("Divisão por zero");
    // Scaling the dividend first keeps four decimals: 10 / 3 gives raw 33333.
    return fromRaw(zvDivRoundHalfEven((__int128)raw_ * kScale, o.raw_));
}
// A plain integer carries no scale, so this product is exact and needs no rounding.
Currency Currency::operator*(long long n) const { return fromRaw(checked((__int128)raw_ * n)); }
