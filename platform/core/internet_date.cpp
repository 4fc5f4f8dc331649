/*
 * The text is cut into tokens at blanks and commas, and readToken recognises each one by its shape
 * and stores what it means in one shared Parts. Because tokens are judged one at a time, the day,
 * month, year, time and zone may come in different orders, which is how one reader serves several
 * formats. A repeated date part or an unknown token ends the reading with nullopt. Once the text
 * is used up, the required parts are checked, encoded and moved to UTC by the zone offset.
 */
#include "platform/core/internet_date.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/core/text_utils.h"

namespace zv {
namespace {

constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<const char*, 7> kWeekdays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

bool digitsOnly(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A digit run as a number; a run too long for any date part reads as a value
// no part accepts (the caller's range checks refuse it) instead of overflowing.
int toInt(std::string_view s) {
    // The run stops growing at this limit, so v * 10 + 9 stays below ten million and fits an int.
    constexpr int kTooLarge = 1'000'000;
    int v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
        if (v >= kTooLarge) return kTooLarge;
    }
    return v;
}

// Compares the first three letters without regard to case, so "Nov", "NOVEMBER" and "Sept" all
// read. Returns 1 to 12, or 0 for no month.
int monthOf(std::string_view token) {
    if (token.size() < 3) return 0;
    const std::string low = str::LowerCase(token.substr(0, 3));
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (low == kMonths[i]) return static_cast<int>(i) + 1;
    return 0;
}

bool isWeekday(std::string_view token) {
    if (token.size() < 3) return false;
    const std::string low = str::LowerCase(token.substr(0, 3));
    for (const char* d : kWeekdays)
        if (low == d) return true;
    return false;
}

// Minutes east of UTC of a zone token; nullopt when it is no zone.
std::optional<int> zoneOf(std::string_view token) {
    const std::string up = str::UpperCase(token);
    if (up == "GMT" || up == "UT" || up == "UTC" || up == "Z") return 0;
    struct Named {
        const char* name;
        int offset;
    };
    static constexpr Named kNamed[] = {{"EST", -300}, {"EDT", -240}, {"CST", -360}, {"CDT", -300},
                                       {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}};
    for (const Named& n : kNamed)
        if (up == n.name) return n.offset;
    // Three characters are the least for a sign and two digits, so a lone "-" or "+3" is no zone.
    if (token.size() >= 3 && (token[0] == '+' || token[0] == '-')) return TextToUtcOffset(token);
    return std::nullopt;
}

// Year -1 and month or day 0 mean "not read yet"; the readers use these values to refuse a part
// given twice. The offset stays 0, which is UTC, when no zone appears.
struct Parts {
    int year = -1, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, ms = 0;
    bool hasTime = false;
    int offset = 0;
};

// "hh:nn", "hh:nn:ss", "hh:nn:ss.fff", optionally followed by a zone.
bool readTime(std::string_view t, Parts& p) {
    std::size_t i = 0;
    // Reads one or two digits at i and moves past them. A third digit is left over: in "08:491"
    // the "1" is then tried as a zone and the time is refused.
    auto number = [&](int& out) {
        const std::size_t start = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && i - start < 2) ++i;
        if (i == start) return false;
        out = toInt(t.substr(start, i - start));
        return true;
    };
    if (!number(p.hour) || i >= t.size() || t[i] != ':') return false;
    ++i;
    if (!number(p.minute)) return false;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!number(p.second)) return false;
    }
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        const std::size_t start = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        std::string frac(t.substr(start, i - start));
        // Padding and cutting to three digits gives milliseconds: "5" becomes 500 and "123456"
        // becomes 123, without rounding.
        frac = (frac + "000").substr(0, 3);
        p.ms = toInt(frac);
    }
    // Whatever follows the time must be a zone as a whole, as in "08:49:37Z".
    if (i < t.size()) {
        const auto z = zoneOf(t.substr(i));
        if (!z) return false;
        p.offset = *z;
    }
    if (p.hour > 23 || p.minute > 59 || p.second > 60) return false;
    if (p.second == 60) p.second = 59;  // a leap second reads as the second before
    p.hasTime = true;
    return true;
}

// Decides by length and by what is already known. In "06 Nov 94" the 6 becomes the day and 94,
// being over 31, the year 1994. In "06 Nov 12" the 12 is a year, 2012, because the day is taken.
bool readNumber(std::string_view t, Parts& p) {
    const int v = toInt(t);
    const auto twoDigitYear = [](int y) { return y < 50 ? 2000 + y : 1900 + y; };
    if (t.size() >= 4) {
        if (p.year >= 0) return false;
        p.year = v;
    } else if (t.size() == 3) {
        if (p.year >= 0) return false;
        p.year = 1900 + v;  // three-digit years count from 1900
    } else if (v > 31 || p.day != 0) {
        if (p.year >= 0) return false;
        p.year = twoDigitYear(v);
    } else {
        p.day = v;
    }
    return true;
}

// Declared ahead because readDashed and readToken call each other.
bool readToken(std::string_view t, Parts& p);

// "06-Nov-94" and "1994-11-06": parts joined by dashes.
bool readDashed(std::string_view t, Parts& p) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '-') {
            parts.push_back(t.substr(start, i - start));
            start = i + 1;
        }
    }
    // A four-digit first part marks year-month-day order, which must fill an untouched date. Other
    // forms go part by part through readToken, so "06-Nov-94" gives day 6, month 11 and year 1994.
    if (parts.size() == 3 && parts[0].size() == 4 && digitsOnly(parts[0]) && digitsOnly(parts[1]) &&
        digitsOnly(parts[2])) {
        if (p.year >= 0 || p.day != 0 || p.month != 0) return false;
        p.year = toInt(parts[0]);
        p.month = toInt(parts[1]);
        p.day = toInt(parts[2]);
        return true;
    }
    for (std::string_view part : parts)
        if (part.empty() || !readToken(part, p)) return false;
    return true;
}

// The order of the tests matters. Times come first because they may also hold dashes and zones,
// and zones come before dashed dates because "-0300" contains a dash too.
bool readToken(std::string_view t, Parts& p) {
    if (t.empty()) return true;
    if (std::isdigit(static_cast<unsigned char>(t[0])) && t.find(':') != std::string_view::npos) {
        // An ISO date glued to its time by "T".
        const std::size_t tpos = t.find_first_of("Tt");
        // The "T" must stand before the first colon; otherwise the one in "08:49:37UTC" would be
        // taken for the separator.
        if (tpos != std::string_view::npos && tpos < t.find(':'))
            return readDashed(t.substr(0, tpos), p) && readTime(t.substr(tpos + 1), p);
        return readTime(t, p);
    }
    if (digitsOnly(t)) return readNumber(t, p);
    if (const auto z = zoneOf(t)) {
        p.offset = *z;
        return true;
    }
    if (t.find('-') != std::string_view::npos) return readDashed(t, p);
    if (const int m = monthOf(t)) {
        if (p.month != 0) return false;
        p.month = m;
        return true;
    }
    // The weekday is accepted and dropped; it is not compared with the date.
    if (isWeekday(t)) return true;
    // A zone written in parentheses after a numeric one: "(BRT)".
    if (t.front() == '(' && t.back() == ')') return true;
    return false;
}

}  // namespace

std::optional<TDateTime> TryDecodeInternetDateTimeUTC(std::string_view text) {
    Parts p;
    std::size_t i = 0;
    bool any = false;
    while (i < text.size()) {
        while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ',') ++i;
        if (i > start) {
            if (!readToken(text.substr(start, i - start), p)) return std::nullopt;
            any = true;
        }
    }
    // A date without a time is refused, and so is a time without a full date.
    if (!any || !p.hasTime || p.year < 0 || p.month == 0 || p.day == 0) return std::nullopt;
    TDateTime dt = 0;
    if (!TryEncodeDateTime({p.year, p.month, p.day, p.hour, p.minute, p.second, p.ms}, dt)) return std::nullopt;
    // The offset counts minutes east of UTC, so it is subtracted: 08:00 EST has offset -300 and
    // becomes 13:00 UTC.
    return IncMinute(dt, -p.offset);
}

TDateTime DecodeInternetDateTime(std::string_view text) {
    const auto utc = TryDecodeInternetDateTimeUTC(text);
    return utc ? UTCToLocal(*utc) : 0;
}

}  // namespace zv
