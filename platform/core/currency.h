// Exact money and quantity values: a signed 64-bit count of ten-thousandths.
// Every decimal(19,4) column maps to this type; arithmetic never goes through
// a double. Products and quotients round to four decimals, a value exactly
// halfway going to the even neighbour.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(3) is 3.0000.
    constexpr Currency(int units) : raw_(static_cast<std::int64_t>(units) * kScale) {}
    constexpr Currency(long long units) : raw_(static_cast<std::int64_t>(units) * kScale) {}

    static constexpr Currency fromRaw(std::int64_t raw) {
        Currency c;
        c.raw_ = raw;
        return c;
    }
    // From a floating-point value at a boundary (float columns, Double
    // fields): the nearest four-decimal value, halves to even.
    static Currency fromDouble(double value);

    // Plain text with a point for decimals and an optional sign:
    // "10", "-0.5", "1234.5678", ".5". Up to four decimals are kept exactly;
    // further decimals round half to even. Nothing else is accepted.
    static std::optional<Currency> parse(std::string_view text);
    // Brazilian text: "1.234,56", "-0,5", "10". The point groups thousands,
    // the comma separates decimals. Surrounding blanks are ignored.
    static std::optional<Currency> parseBR(std::string_view text);
    // Either form: a comma is the decimal separator when present (points are
    // then thousands), otherwise a single point is the decimal separator.
    static std::optional<Currency> parseAny(std::string_view text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / kScale; }
    // Whole part, truncated toward zero.
    constexpr std::int64_t truncated() const { return raw_ / kScale; }

    // Round to 0..4 decimals, halves to even (0.125 -> 0.12, 0.375 -> 0.38).
    Currency rounded(int decimals) const;
    // Round to 0..4 decimals, halves away from zero.
    Currency roundedHalfUp(int decimals) const;
    // Cut to 0..4 decimals toward zero.
    Currency truncatedTo(int decimals) const;

    // "1234.56": point, no grouping, exactly `decimals` places (0..4),
    // rounded half to even from the stored value.
    std::string toString(int decimals = 4) const;
    // Shortest plain text: "10", "10.5", "0.0001".
    std::string toPlainString() const;
    // "1.234,56": Brazilian grouping and comma, `decimals` places (0..4).
    std::string formatBR(int decimals = 2, bool grouping = true) const;

    constexpr Currency operator-() const { return fromRaw(-raw_); }
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;  // throws std::domain_error on zero
    Currency operator*(long long n) const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    Currency& operator*=(Currency o) { return *this = *this * o; }
    Currency& operator/=(Currency o) { return *this = *this / o; }

    constexpr bool isZero() const { return raw_ == 0; }
    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool operator==(const Currency&) const = default;

private:
    std::int64_t raw_ = 0;
};

// Rounds num/den to the nearest integer, halves to even. den != 0.
std::int64_t zvDivRoundHalfEven(__int128 num, __int128 den);
