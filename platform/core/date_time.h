// Date-times as the fiscal model and the PIX messages keep them: a double
// counting days from 1899-12-30 00:00, the time of day as the fraction
// (0.5 is noon). 0 means "no date". Dates before the base day are negative,
// with the time still added as a positive fraction of that day
// (-1.25 is 1899-12-29 06:00).
//
// Wall-clock values carry no zone; the ISO 8601 helpers write and read the
// UTC offset beside them. Offsets here are minutes east of UTC
// (Brasília is -180, written "-03:00").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

using TDateTime = double;

constexpr TDateTime kUnixEpochDateTime = 25569.0;  // 1970-01-01
constexpr double kMSecsPerDay = 86400000.0;

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const TDateTimeParts&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Encoding raises EZvConvertError ("Data inválida" / "Hora inválida") for
// values outside the calendar (year 1..9999); the Try forms return false.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const TDateTimeParts& p);

// Decoding rounds to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& millisecond);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday

TDateTime IncDay(TDateTime dt, int days);
TDateTime IncHour(TDateTime dt, std::int64_t hours);
TDateTime IncMinute(TDateTime dt, std::int64_t minutes);
TDateTime IncSecond(TDateTime dt, std::int64_t seconds);
TDateTime IncMilliSecond(TDateTime dt, std::int64_t ms);
// Whole milliseconds between two date-times (b - a), rounded.
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

// The station's clock: local wall-clock time, today's date, and UTC. It is
// the machine's clock moved by ClockOffsetMs(), which is 0 but where a test
// sets the clock to a moment of its choosing (the clock runs on from there).
TDateTime Now();
TDateTime Today();
TDateTime NowUTC();
std::int64_t ClockOffsetMs();
void SetClockOffsetMs(std::int64_t ms);

TDateTime UnixToDateTime(std::int64_t unixSeconds);
std::int64_t DateTimeToUnix(TDateTime dt);  // whole seconds, rounded

// The machine's UTC offset (minutes east) in force at a local wall-clock time
// or at a UTC moment (daylight-saving rules of the machine included).
int SystemUtcOffsetAtLocal(TDateTime local);
int SystemUtcOffsetAtUTC(TDateTime utc);
TDateTime LocalToUTC(TDateTime local);
TDateTime UTCToLocal(TDateTime utc);

// Pattern formatting: yyyy yy m mm d dd h hh n nn s ss z zzz; "m"/"mm" right
// after an hour token means minutes; text in '...' or "..." is copied; every
// other character is copied as it is. Example: "dd/mm/yyyy hh:nn:ss".
std::string FormatDateTime(std::string_view pattern, TDateTime dt);

// "-03:00", "+05:30", "+00:00" (or "Z" when zForUTC and the offset is 0).
std::string UtcOffsetToText(int offsetMinutes, bool zForUTC = false);
// Reads "Z", "±hh:mm", "±hhmm" or "±hh"; hours up to 14, minutes up to 59.
std::optional<int> TextToUtcOffset(std::string_view text);

// ISO 8601: "yyyy-mm-ddThh:nn:ss" (with ".zzz" when asked), then the offset
// when one is given.
std::string DateTimeToISO8601(TDateTime dt, bool withMilliseconds = false);
std::string DateTimeToISO8601Offset(TDateTime dt, int offsetMinutes, bool withMilliseconds = false,
                                    bool zForUTC = false);
// "yyyy-mm-dd".
std::string DateToISO8601(TDateTime dt);

struct TISO8601DateTime {
    TDateTime value = 0;  // the wall-clock time written in the text
    bool hasOffset = false;
    int offsetMinutes = 0;  // minutes east of UTC, when hasOffset
    TDateTime utc() const { return hasOffset ? IncMinute(value, -offsetMinutes) : value; }
};
// Accepts "yyyy-mm-dd", optionally followed by "T" (or a blank) and
// "hh:nn", "hh:nn:ss" or "hh:nn:ss.fff" (any number of fraction digits, the
// first three kept), then optionally "Z", "±hh:mm", "±hhmm" or "±hh".
// Blanks around the text are ignored; anything else gives nullopt.
std::optional<TISO8601DateTime> TryISO8601ToDateTime(std::string_view text);
// The wall-clock time of the text; raises EZvConvertError with
// "Data/hora inválida: <text>" when it does not read.
TDateTime ISO8601ToDateTime(std::string_view text);

}  // namespace zv
