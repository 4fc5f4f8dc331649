/*
 * A mask is split into sections, each section is parsed into literals and digit counts, and the
 * number is then printed through the section chosen by its sign. decimalDigits does the rounding
 * on text rather than on the binary value, and always on the absolute value, so the sign is added
 * by FormatFloatMask or comes from the literals of the negative section. Grouping and the decimal
 * comma are put in last, when the digits are final.
 */
#include "platform/core/number_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zv {
namespace {

// One section of a mask, reduced to what the number needs.
struct Section {
    std::string prefix;  // literals before the first digit place
    std::string suffix;  // literals after it (and any placed between digits)
    int intZeros = 0;    // digits always printed before the decimal place
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool hasDigits = false;
};

// Quotes are kept in the pieces because parseSection needs them to tell literals from digit
// places; a ";" inside quotes does not split. The result has at least one piece, even for an empty
// mask.
std::vector<std::string> splitSections(std::string_view mask) {
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : mask) {
        if (quote) {
            if (c == quote) quote = 0;
            out.back() += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out.back() += c;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

Section parseSection(std::string_view s) {
    Section r;
    bool afterPoint = false;
    bool seenDigit = false;
    char quote = 0;
    // Held back because its place depends on what follows: text before the first digit place goes
    // to the prefix, later text to the suffix. In "R$ ,0.00" the prefix is "R$ ", and the comma
    // just turns grouping on.
    std::string pending;  // literals since the last digit place
    for (char c : s) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                pending += c;
            continue;
        }
        switch (c) {
            case '\'':
            case '"':
                quote = c;
                break;
            case '0':
            case '#':
                if (!seenDigit) {
                    r.prefix += pending;
                    pending.clear();
                } else {
                    r.suffix += pending;
                    pending.clear();
                }
                seenDigit = true;
                if (afterPoint) {
                    ++r.maxDecimals;
                    // A "0" makes every decimal place up to it compulsory: "0.0#" gives a minimum
                    // of 1 and a maximum of 2, while "0.#0" gives 2 and 2.
                    if (c == '0') r.minDecimals = r.maxDecimals;
                } else if (c == '0') {
                    ++r.intZeros;
                }
                break;
            case '.':
                if (!afterPoint) {
                    afterPoint = true;
                    // A point with no digit place before it, as in ".00", ends the prefix as a
                    // digit would.
                    if (!seenDigit) {
                        r.prefix += pending;
                        pending.clear();
                        seenDigit = true;
                    }
                } else {
                    pending += c;
                }
                break;
            case ',':
                if (!afterPoint)
                    r.grouping = true;
                else
                    pending += c;
                break;
            default:
                pending += c;
        }
    }
    r.hasDigits = seenDigit;
    if (seenDigit)
        r.suffix += pending;
    else
        r.prefix += pending;
    return r;
}

// The absolute value as decimal digits: integer part and fraction digits,
// rounded half away from zero to `decimals` places from its 15-digit form.
void decimalDigits(double value, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]xx
    std::string digits;
    // The first digit stands alone and the separator after it is skipped, so the digits carry no
    // point; pointAt keeps its place instead.
    digits += buf[0];
    const char* p = buf + 2;
    while (*p && *p != 'e') digits += *p++;
    const int exponent = *p ? std::atoi(p + 1) : 0;
    // Decimal point after digit index exponent (0-based: after the first digit when 0).
    int pointAt = exponent + 1;
    // Small values get leading zeros: 0.00123 has exponent -3 and pointAt -2, so two zeros go in
    // front, giving "00123..." with the point at 0.
    if (pointAt < 0) {
        digits.insert(0, static_cast<std::size_t>(-pointAt), '0');
        pointAt = 0;
    }
    if (pointAt > static_cast<int>(digits.size()))
        digits.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    // Round to `decimals` places.
    const int keep = pointAt + decimals;
    // For 2.675 with 2 decimals the digits are "2675...", pointAt is 1 and keep is 3. The digit
    // there is "5", so "267" is raised to "268" and prints as 2 and 68.
    if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
        if (up) {
            int i = static_cast<int>(digits.size()) - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<std::size_t>(i)] == '9') {
                    digits[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<std::size_t>(i)];
                    break;
                }
            }
            // The carry ran off the left end, so a new leading digit moves the point. 9.99 with 1
            // decimal goes from "99" to "100" with the point at 2, which is 10 and 0. With 0.6 and
            // no decimals the kept digits are empty and become "1".
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++pointAt;
            }
        }
    }
    if (static_cast<int>(digits.size()) < pointAt + decimals)
        digits.append(static_cast<std::size_t>(pointAt + decimals) - digits.size(), '0');
    intPart = digits.substr(0, static_cast<std::size_t>(pointAt));
    fracPart = digits.substr(static_cast<std::size_t>(pointAt), static_cast<std::size_t>(decimals));
    // Leading zeros go, so an integer part of zero is returned empty. The mask's "0" places bring
    // the zero back: 0.5 prints "0,5" with "0.#" but ",5" with "#.#".
    const std::size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

std::string formatSection(const Section& s, double value) {
    if (!s.hasDigits) return s.prefix;
    std::string intPart, frac;
    decimalDigits(value, s.maxDecimals, intPart, frac);
    while (static_cast<int>(frac.size()) > s.minDecimals && frac.back() == '0') frac.pop_back();
    // Zeros are added before grouping, so they are grouped as well: 5 through ",0000" prints
    // "0.005".
    if (static_cast<int>(intPart.size()) < s.intZeros)
        intPart.insert(0, static_cast<std::size_t>(s.intZeros) - intPart.size(), '0');
    if (s.grouping && intPart.size() > 3) {
        std::string grouped;
        const int n = static_cast<int>(intPart.size());
        for (int i = 0; i < n; ++i) {
            // A point goes in wherever a multiple of three digits remains: for "1234" that is at i
            // = 1, giving "1.234".
            if (i > 0 && (n - i) % 3 == 0) grouped += '.';
            grouped += intPart[static_cast<std::size_t>(i)];
        }
        intPart = grouped;
    }
    std::string out = s.prefix + intPart;
    if (!frac.empty()) out += ',' + frac;
    return out + s.suffix;
}

// Tells whether the value rounds to zero at the section's decimals, so that -0.001 through "0.00"
// prints "0,00" and not "-0,00".
bool allZeros(const Section& s, double value) {
    std::string i, f;
    decimalDigits(value, s.maxDecimals, i, f);
    return i.empty() && f.find_first_not_of('0') == std::string::npos;
}

}  // namespace

std::string FormatFloatMask(std::string_view mask, double value) {
    if (mask.empty()) return FloatToStrBR(value);
    const std::vector<std::string> texts = splitSections(mask);
    std::vector<Section> sections;
    for (const std::string& t : texts) sections.push_back(parseSection(t));
    // The test is on the exact value: 0.001 does not use the zero section even if it prints as
    // zero. An empty section falls back to the first one.
    if (value == 0 && sections.size() >= 3 && !texts[2].empty()) return formatSection(sections[2], 0);
    // No minus is added here; the section shows the sign itself, as "0.00;(0.00)" prints -5 as
    // "(5,00)".
    if (value < 0 && sections.size() >= 2 && !texts[1].empty()) return formatSection(sections[1], value);
    const Section& s = sections[0];
    std::string out = formatSection(s, value);
    if (value < 0 && !allZeros(s, value)) out.insert(0, 1, '-');
    return out;
}

std::string FloatToStrBR(double value) {
    char buf[64];
    // As usual with %g, values from 1e15 up come out with an exponent, such as "1e+15".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string out = buf;
    for (char& c : out)
        if (c == '.') c = ',';
    if (out == "-0") out = "0";
    return out;
}

std::string MaskWithDecimals(int decimals) {
    // The mask without decimals has no grouping, so 1234 prints "1234" here but "1.234,00" with 2.
    if (decimals <= 0) return "0";
    return ",0." + std::string(static_cast<std::size_t>(decimals), '0');
}

}  // namespace zv
