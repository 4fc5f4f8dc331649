/*
 * Converts between a floating-point day count and calendar fields, text, Unix seconds and the
 * system's time zone. A value is split into a whole day and the milliseconds within it; for sums
 * and differences these become one linear millisecond count, since the fraction of a negative
 * value runs away from zero. Encoding and parsing validate their fields, with Try functions
 * reporting failure by result and their counterparts throwing EZvConvertError. Now and Today
 * derive from NowUTC, which adds the shared clock offset to the system clock before the zone is
 * applied.
 */
#include "platform/core/date_time.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

constexpr std::int64_t kMsDay = 86400000;
// Beyond year 9999 either way; larger values are treated as "no date" so that
// decoding never overflows.
constexpr double kMaxAbsDateTime = 3000000.0;

// Counts in years that begin in March, so the leap day comes last and January and February belong
// to the year before. Each 400-year era has 146097 days. For 1970-01-01, y = 1969, era = 4, yoe =
// 369, doy = 306 and doe = 135080, which sums to 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    // Rounds the era down for negative years too, keeping yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // From March on, each run of five months has 153 days, which this integer formula spreads over
    // 31 and 30 day months.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

// Inverse of daysFromCivil, through the same era and March-based year. Day 0 gives doe = 135080,
// yoe = 369, doy = 306 and mp = 10, hence 1 January 1970.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096 is reduced
    // to 145999, giving year 399 and not 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// NaN, infinities and values out of range become day zero, so the integer casts that follow stay
// defined.
double sane(TDateTime dt) { return (std::isfinite(dt) && std::fabs(dt) < kMaxAbsDateTime) ? dt : 0.0; }

// Day number and milliseconds into that day, rounded to the millisecond.
void split(TDateTime dt, std::int64_t& day, std::int64_t& ms) {
    dt = sane(dt);
    const double ip = std::trunc(dt);
    day = static_cast<std::int64_t>(ip);
    // The fraction counts forward from midnight even when the day is negative: -1.25 is day -1 at
    // 06:00.
    ms = std::llround(std::fabs(dt - ip) * kMSecsPerDay);
    // Rounding can reach a full day, which is carried so that the time never reads 24:00:
    // 1.999999999 becomes day 2 at 00:00.
    if (ms >= kMsDay) {
        ms -= kMsDay;
        day += 1;
    }
}

// Inverse of split: for a negative day the time is subtracted, so day -1 at 06:00 is -1.25 again.
TDateTime join(std::int64_t day, std::int64_t ms) {
    const double t = static_cast<double>(ms) / kMSecsPerDay;
    return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

std::int64_t toLinear(TDateTime dt) {
    std::int64_t day, ms;
    split(dt, day, ms);
    return day * kMsDay + ms;
}

TDateTime fromLinear(std::int64_t linear) {
    std::int64_t day = linear / kMsDay;
    std::int64_t rem = linear % kMsDay;
    // Division truncates toward zero, so a negative remainder borrows a day: -64800000 becomes day
    // -1 with 21600000 ms.
    if (rem < 0) {
        rem += kMsDay;
        day -= 1;
    }
    return join(day, rem);
}

std::string two(int v) { return str::ZeroPad(v, 2); }

// Reads exactly `count` digits and leaves i just past them. On failure i and value hold a partial
// result, so callers must give up.
bool readDigits(std::string_view s, std::size_t& i, int count, int& value) {
    value = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // Shifts a count based on 1970 to the day numbering of TDateTime.
    out = static_cast<double>(daysFromCivil(year, month, day)) + kUnixEpochDateTime;
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    out = ((hour * 3600000.0) + minute * 60000.0 + second * 1000.0 + millisecond) / kMSecsPerDay;
    return true;
}

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& out) {
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, d) ||
        !TryEncodeTime(p.hour, p.minute, p.second, p.millisecond, t))
        return false;
    // Time is added away from zero, the same convention as join, so split recovers both parts.
    out = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime out = 0;
    if (!TryEncodeDate(year, month, day, out)) throw EZvConvertError("Data inválida");
    return out;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime out = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, out)) throw EZvConvertError("Hora inválida");
    return out;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
    TDateTime out = 0;
    if (!TryEncodeDateTime(p, out)) throw EZvConvertError("Data/hora inválida");
    return out;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return EncodeDateTime(TDateTimeParts{year, month, day, hour, minute, second, millisecond});
}

TDateTimeParts DecodeDateTime(TDateTime dt) {
    std::int64_t day, ms;
    split(dt, day, ms);
    TDateTimeParts p;
    // The day goes back to a count based on 1970, as civilFromDays expects; the time fields come
    // from milliseconds already rounded by split.
    civilFromDays(day - static_cast<std::int64_t>(kUnixEpochDateTime), p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    const auto p = DecodeDateTime(dt);
    year = p.year;
    month = p.month;
    day = p.day;
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& millisecond) {
    const auto p = DecodeDateTime(dt);
    hour = p.hour;
    minute = p.minute;
    second = p.second;
    millisecond = p.millisecond;
}

TDateTime DateOf(TDateTime dt) {
    std::int64_t day, ms;
    split(dt, day, ms);
    return static_cast<double>(day);
}

TDateTime TimeOf(TDateTime dt) {
    std::int64_t day, ms;
    split(dt, day, ms);
    // Not negative even for a negative dt, since split measures the time from midnight.
    return static_cast<double>(ms) / kMSecsPerDay;
}

int YearOf(TDateTime dt) { return DecodeDateTime(dt).year; }
int MonthOf(TDateTime dt) { return DecodeDateTime(dt).month; }
int DayOf(TDateTime dt) { return DecodeDateTime(dt).day; }

int DayOfWeek(TDateTime dt) {
    std::int64_t day, ms;
    split(dt, day, ms);
    // 1899-12-30 was a Saturday.
    std::int64_t w = (day + 6) % 7;
    // Lifts negative remainders into 0..6. The result runs from 1 for Sunday to 7 for Saturday:
    // day 0 gives 6 + 1 = 7.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

// The other Inc functions end here, so steps across day zero are correct and the result is rounded
// to whole milliseconds.
TDateTime IncMilliSecond(TDateTime dt, std::int64_t ms) { return fromLinear(toLinear(dt) + ms); }
TDateTime IncSecond(TDateTime dt, std::int64_t s) { return IncMilliSecond(dt, s * 1000); }
TDateTime IncMinute(TDateTime dt, std::int64_t m) { return IncMilliSecond(dt, m * 60000); }
TDateTime IncHour(TDateTime dt, std::int64_t h) { return IncMilliSecond(dt, h * 3600000); }
TDateTime IncDay(TDateTime dt, int days) {
    return IncMilliSecond(dt, static_cast<std::int64_t>(days) * kMsDay);
}

// Signed: negative when b is earlier than a.
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) { return toLinear(b) - toLinear(a); }

TDateTime UnixToDateTime(std::int64_t unixSeconds) {
    return fromLinear(unixSeconds * 1000 + static_cast<std::int64_t>(kUnixEpochDateTime) * kMsDay);
}

std::int64_t DateTimeToUnix(TDateTime dt) {
    // Milliseconds since 1970, negative before it; 1499 then becomes 1 second, 1500 becomes 2 and
    // -1500 becomes -2.
    const std::int64_t ms = toLinear(dt) - static_cast<std::int64_t>(kUnixEpochDateTime) * kMsDay;
    // Round half away from zero to whole seconds.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

namespace {
// Shared by all threads. Relaxed order is enough because the number stands alone and guards no
// other data.
std::atomic<std::int64_t> clockOffsetMs{0};
}

std::int64_t ClockOffsetMs() { return clockOffsetMs.load(std::memory_order_relaxed); }

void SetClockOffsetMs(std::int64_t ms) { clockOffsetMs.store(ms, std::memory_order_relaxed); }

TDateTime NowUTC() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // The offset is added in UTC, before any zone conversion, so a moved clock also gets the zone
    // offset of the moment it shows.
    return fromLinear(ms + ClockOffsetMs() + static_cast<std::int64_t>(kUnixEpochDateTime) * kMsDay);
}

TDateTime Now() { return UTCToLocal(NowUTC()); }

TDateTime Today() { return DateOf(Now()); }

int SystemUtcOffsetAtUTC(TDateTime utc) {
    const std::time_t t = static_cast<std::time_t>(DateTimeToUnix(utc));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    // tm_gmtoff is in seconds east of UTC, so -10800 gives -180 minutes. A failed conversion above
    // counts as UTC.
    return static_cast<int>(tm.tm_gmtoff / 60);
}

int SystemUtcOffsetAtLocal(TDateTime local) {
    const auto p = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // Lets mktime decide from the zone rules whether daylight saving applied at that local time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return 0;
    std::tm back{};
    // Converting the instant back yields the offset in force there, which the local fields alone
    // do not tell.
    if (!localtime_r(&t, &back)) return 0;
    return static_cast<int>(back.tm_gmtoff / 60);
}

// At -180 minutes, 09:00 local becomes 12:00 UTC.
TDateTime LocalToUTC(TDateTime local) { return IncMinute(local, -SystemUtcOffsetAtLocal(local)); }

TDateTime UTCToLocal(TDateTime utc) { return IncMinute(utc, SystemUtcOffsetAtUTC(utc)); }

// Walks the pattern run by run: the letter selects the field and the length of its run selects
// zero padding. Letters count in either case, and other characters are copied.
std::string FormatDateTime(std::string_view pattern, TDateTime dt) {
    const auto p = DecodeDateTime(dt);
    std::string out;
    bool afterHour = false;
    std::size_t i = 0;
    // Counts the run starting at i without moving i, which advances at the end of the loop.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char lc = static_cast<char>(c | 0x20);
        if (c == '\'' || c == '"') {
            const auto end = pattern.find(c, i + 1);
            // Text between quotes is copied without being read as fields; without a closing quote
            // the rest of the pattern is literal.
            const auto stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        std::size_t n = 0;
        switch (lc) {
            case 'y':
                n = run('y');
                // Three or more letters print four digits, fewer print the last two: 2024 gives
                // "24".
                out += n >= 3 ? str::ZeroPad(p.year, 4) : two(p.year % 100);
                afterHour = false;
                break;
            case 'm':
                n = run('m');
                // An "m" run after hours means minutes, so "hh:mm" works while "yyyy-mm" prints
                // the month. Separators leave the flag set, which lets the colon stand between
                // them.
                if (afterHour) {
                    out += n >= 2 ? two(p.minute) : std::to_string(p.minute);
                    afterHour = false;
                } else {
                    out += n >= 2 ? two(p.month) : std::to_string(p.month);
                }
                break;
            case 'd':
                n = run('d');
                out += n >= 2 ? two(p.day) : std::to_string(p.day);
                afterHour = false;
                break;
            case 'h':
                n = run('h');
                out += n >= 2 ? two(p.hour) : std::to_string(p.hour);
                afterHour = true;
                break;
            case 'n':
                n = run('n');
                out += n >= 2 ? two(p.minute) : std::to_string(p.minute);
                afterHour = false;
                break;
            case 's':
                n = run('s');
                out += n >= 2 ? two(p.second) : std::to_string(p.second);
                afterHour = false;
                break;
            case 'z':
                n = run('z');
                out += n >= 3 ? str::ZeroPad(p.millisecond, 3) : std::to_string(p.millisecond);
                break;
            default:
                out += c;
                n = 1;
                break;
        }
        i += n;
    }
    return out;
}

std::string UtcOffsetToText(int offsetMinutes, bool zForUTC) {
    if (offsetMinutes == 0 && zForUTC) return "Z";
    // Splitting the absolute value keeps the sign out of both parts: -210 gives "-03:30".
    const int a = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return std::string(offsetMinutes < 0 ? "-" : "+") + two(a / 60) + ":" + two(a % 60);
}

// Accepts "Z", "-03", "-0300" and "-03:00"; the last three all give -180.
std::optional<int> TextToUtcOffset(std::string_view text) {
    if (text == "Z" || text == "z") return 0;
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    std::size_t i = 1;
    int h = 0, m = 0;
    if (!readDigits(text, i, 2, h)) return std::nullopt;
    if (i < text.size()) {
        if (text[i] == ':') ++i;
        // Minutes must be complete and end the text, so "-03:" and "-03:00x" are refused.
        if (!readDigits(text, i, 2, m) || i != text.size()) return std::nullopt;
    }
    if (h > 14 || m > 59) return std::nullopt;
    const int total = h * 60 + m;
    return text[0] == '-' ? -total : total;
}

std::string DateToISO8601(TDateTime dt) { return FormatDateTime("yyyy-mm-dd", dt); }

std::string DateTimeToISO8601(TDateTime dt, bool withMilliseconds) {
    return FormatDateTime(withMilliseconds ? "yyyy-mm-dd'T'hh:nn:ss.zzz" : "yyyy-mm-dd'T'hh:nn:ss", dt);
}

std::string DateTimeToISO8601Offset(TDateTime dt, int offsetMinutes, bool withMilliseconds, bool zForUTC) {
    // The offset is only written after the time and does not shift it, so dt must already be in
    // that offset.
    return DateTimeToISO8601(dt, withMilliseconds) + UtcOffsetToText(offsetMinutes, zForUTC);
}

// Reads a date, then an optional time and an optional offset. The value keeps the clock reading as
// written; the offset is returned beside it and is not applied.
std::optional<TISO8601DateTime> TryISO8601ToDateTime(std::string_view text) {
    const std::string s = str::Trim(text);
    TDateTimeParts p;
    p.year = p.month = p.day = 0;
    std::size_t i = 0;
    auto expect = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    if (!readDigits(s, i, 4, p.year) || !expect('-') || !readDigits(s, i, 2, p.month) || !expect('-') ||
        !readDigits(s, i, 2, p.day))
        return std::nullopt;
    if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
        ++i;
        if (!readDigits(s, i, 2, p.hour) || !expect(':') || !readDigits(s, i, 2, p.minute))
            return std::nullopt;
        // Seconds may be absent, and a fraction is read only after them.
        if (expect(':')) {
            if (!readDigits(s, i, 2, p.second)) return std::nullopt;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                int digits = 0;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    // Digits past the third are dropped without rounding: ".1239" gives 123 ms.
                    if (digits < 3) p.millisecond = p.millisecond * 10 + (s[i] - '0');
                    ++digits;
                    ++i;
                }
                if (digits == 0) return std::nullopt;
                // Scales a short fraction to milliseconds: ".5" is read as 5 and becomes 500.
                for (int k = digits; k < 3; ++k) p.millisecond *= 10;
            }
        }
    }
    TISO8601DateTime r;
    // What remains must be an offset in full. It may follow a date directly, as in
    // "2024-05-01-03:00".
    if (i < s.size()) {
        auto off = TextToUtcOffset(std::string_view(s).substr(i));
        if (!off) return std::nullopt;
        r.hasOffset = true;
        r.offsetMinutes = *off;
    }
    // Field ranges are checked here, so "2023-02-29" has the right shape but is refused.
    if (!TryEncodeDateTime(p, r.value)) return std::nullopt;
    return r;
}

TDateTime ISO8601ToDateTime(std::string_view text) {
    auto r = TryISO8601ToDateTime(text);
    if (!r) throw EZvConvertError("Data/hora inválida: " + std::string(text));
    // Drops hasOffset and offsetMinutes; a caller that needs them has to use TryISO8601ToDateTime.
    return r->value;
}

}  // namespace zv
