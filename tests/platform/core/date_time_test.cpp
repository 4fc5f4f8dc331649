/*
 * Pins the date type, a double whose whole part counts days from 30 December 1899 and whose
 * fraction is the time of day. Encoding and decoding are checked first, since the arithmetic,
 * formatting and ISO 8601 tests build their inputs and read their results through them. The last
 * tests set the TZ rules before asking for machine offsets or the current time, so their results
 * do not depend on the host's zone.
 */
#include "platform/core/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/core/exceptions.h"
#include "support/with_tz.h"

namespace {

using namespace zv;

TEST(DateTime, EncodesDaysFromTheBaseDay) {
    struct {
        int y, m, d;
        double want;
    } cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1970, 1, 1, 25569},
        {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {1899, 12, 29, -1}, {1, 1, 1, -693593},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.want, y, m, d);
        // Packs the three parts into one number for a single comparison, for example 20240229 for
        // 29 February 2024.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    TDateTime out;
    // The Try forms report an impossible date or time by returning false, while the plain forms
    // throw EZvConvertError.
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, out));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_THROW(EncodeDate(2024, 4, 31), EZvConvertError);
    EXPECT_THROW(EncodeTime(10, 60, 0), EZvConvertError);
}

TEST(DateTime, TimeIsTheFractionAlsoBeforeTheBaseDay) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
    // The fraction counts forward from midnight even when the day is negative: -1.25 is 06:00 on
    // the 29th, not 18:00 on the 28th.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    const auto p = DecodeDateTime(-1.25);
    EXPECT_EQ(p, (TDateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
    const auto q = DecodeDateTime(EncodeDateTime(2024, 3, 1, 23, 59, 59, 999));
    EXPECT_EQ(q, (TDateTimeParts{2024, 3, 1, 23, 59, 59, 999}));
    // Rounding to the millisecond carries into the next day.
    EXPECT_EQ(DecodeDateTime(45351.99999999999), (TDateTimeParts{2024, 3, 1, 0, 0, 0, 0}));
    EXPECT_EQ(DateOf(45351.75), 45351);
    EXPECT_DOUBLE_EQ(TimeOf(45351.75), 0.75);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 1)), 6);  // a Friday
    // Days are numbered from Sunday as 1, and the day before the base day was also a Friday.
    EXPECT_EQ(DayOfWeek(-1), 6);
    // Nonsense values decode as the base day instead of overflowing.
    EXPECT_EQ(DecodeDateTime(NAN), TDateTimeParts{});
    EXPECT_EQ(DecodeDateTime(1e300), TDateTimeParts{});
}

TEST(DateTime, Arithmetic) {
    const TDateTime t = EncodeDateTime(2024, 12, 31, 23, 30, 0);
    EXPECT_EQ(DecodeDateTime(IncMinute(t, 40)), (TDateTimeParts{2025, 1, 1, 0, 10, 0, 0}));
    EXPECT_EQ(DecodeDateTime(IncHour(t, -24)), (TDateTimeParts{2024, 12, 30, 23, 30, 0, 0}));
    EXPECT_EQ(DecodeDateTime(IncSecond(0, -1)), (TDateTimeParts{1899, 12, 29, 23, 59, 59, 0}));
    // One second before the base day is close to -2, not to 0, because day -1 carries a fraction
    // of 86399/86400. Adding -1/86400 to the double would therefore give the wrong moment.
    EXPECT_DOUBLE_EQ(IncSecond(0, -1), -1 - (86399.0 / 86400.0));
    EXPECT_EQ(MilliSecondsBetween(t, IncMilliSecond(t, 1234)), 1234);
    // The conversion applies no zone: the value is read as UTC, so 11:00 on 1 March 2024 gives
    // this count.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 3, 1, 11, 0, 0)), 1709290800);
    EXPECT_EQ(UnixToDateTime(1709290800), EncodeDateTime(2024, 3, 1, 11, 0, 0));
}

TEST(DateTime, FormatsWithPatterns) {
    const TDateTime t = EncodeDateTime(2024, 3, 5, 8, 7, 6, 45);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", t), "05/03/2024 08:07:06");
    EXPECT_EQ(FormatDateTime("dd/mm/yy hh:nn:ss:zzz", t), "05/03/24 08:07:06:045");
    EXPECT_EQ(FormatDateTime("hh:mm d/m", t), "08:07 5/3");  // mm after hh is minutes
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd'T'hh", t), "2024-03-05T08");
    EXPECT_EQ(FormatDateTime("\"Hoje\" dd", t), "Hoje 05");
}

TEST(DateTime, ISO8601WritesOffsets) {
    const TDateTime t = EncodeDateTime(2024, 3, 1, 8, 0, 0, 5);
    EXPECT_EQ(DateTimeToISO8601(t), "2024-03-01T08:00:00");
    EXPECT_EQ(DateTimeToISO8601(t, true), "2024-03-01T08:00:00.005");
    // The offset is only written after the time, in minutes east of UTC; the clock reading itself
    // is not shifted.
    EXPECT_EQ(DateTimeToISO8601Offset(t, -180), "2024-03-01T08:00:00-03:00");
    EXPECT_EQ(DateTimeToISO8601Offset(t, 330, true), "2024-03-01T08:00:00.005+05:30");
    // "Z" has to be requested by the last argument; otherwise a zero offset is written as +00:00.
    EXPECT_EQ(DateTimeToISO8601Offset(t, 0, true, true), "2024-03-01T08:00:00.005Z");
    EXPECT_EQ(DateTimeToISO8601Offset(t, 0), "2024-03-01T08:00:00+00:00");
    EXPECT_EQ(DateToISO8601(t), "2024-03-01");
    EXPECT_EQ(DateTimeToISO8601(0, true), "1899-12-30T00:00:00.000");
}

TEST(DateTime, ISO8601Reads) {
    struct {
        const char* text;
        bool ok;
        TDateTimeParts parts;
        bool hasOffset;
        int offset;
    } cases[] = {
        {"2024-03-01T08:00:00-03:00", true, {2024, 3, 1, 8, 0, 0, 0}, true, -180},
        {"2024-03-01T08:00:00.123Z", true, {2024, 3, 1, 8, 0, 0, 123}, true, 0},
        {" 2024-03-01T08:00:00.5+0530 ", true, {2024, 3, 1, 8, 0, 0, 500}, true, 330},
        {"2024-03-01T08:00:00.123456-02", true, {2024, 3, 1, 8, 0, 0, 123}, true, -120},
        {"2024-03-01 08:15", true, {2024, 3, 1, 8, 15, 0, 0}, false, 0},
        {"2024-03-01", true, {2024, 3, 1, 0, 0, 0, 0}, false, 0},
        {"2024-02-30", false, {}, false, 0},
        {"2024-03-01T25:00:00", false, {}, false, 0},
        {"2024-03-01T08:00:00-3:00", false, {}, false, 0},
        {"2024-03-01T08:00:00.", false, {}, false, 0},
        {"2024-3-01", false, {}, false, 0},
        {"01/03/2024", false, {}, false, 0},
        {"", false, {}, false, 0},
        {"2024-03-01T08:00:00-03:00x", false, {}, false, 0},
    };
    for (const auto& c : cases) {
        // Outer spaces are ignored and seconds may be missing. A fraction is read by place value
        // and cut at milliseconds, so .5 is 500 and .123456 is 123. Impossible dates, one-digit
        // fields, a bare point and trailing characters are refused.
        auto r = TryISO8601ToDateTime(c.text);
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        // The value keeps the time as written; the offset is reported beside it and not applied.
        EXPECT_EQ(DecodeDateTime(r->value), c.parts) << c.text;
        EXPECT_EQ(r->hasOffset, c.hasOffset) << c.text;
        EXPECT_EQ(r->offsetMinutes, c.offset) << c.text;
    }
    auto r = TryISO8601ToDateTime("2024-03-01T08:00:00-03:00");
    // utc() subtracts the offset: 08:00 less -180 minutes is 11:00.
    EXPECT_EQ(DecodeDateTime(r->utc()), (TDateTimeParts{2024, 3, 1, 11, 0, 0, 0}));
    EXPECT_THROW(ISO8601ToDateTime("ontem"), EZvConvertError);
    // Offsets need a sign; fourteen hours are accepted and fifteen are not.
    EXPECT_EQ(TextToUtcOffset("+14:00"), 840);
    EXPECT_FALSE(TextToUtcOffset("+15:00"));
    EXPECT_FALSE(TextToUtcOffset("03:00"));
}

using test::WithTZ;

TEST(DateTime, MachineOffsetFollowsItsZoneRules) {
    // Brasília with the summer time it had until 2019.
    WithTZ tz("BRT3BRST,M10.3.0/0,M2.3.0/0");
    // POSIX rules count hours west of Greenwich, so BRT3 is -180 minutes. Summer time runs from
    // the third Sunday of October to the third Sunday of February, which puts January at -120.
    EXPECT_EQ(SystemUtcOffsetAtLocal(EncodeDateTime(2018, 7, 1, 12, 0, 0)), -180);
    EXPECT_EQ(SystemUtcOffsetAtLocal(EncodeDateTime(2018, 1, 15, 12, 0, 0)), -120);
    EXPECT_EQ(SystemUtcOffsetAtUTC(EncodeDateTime(2018, 7, 1, 15, 0, 0)), -180);
    EXPECT_EQ(DecodeDateTime(LocalToUTC(EncodeDateTime(2018, 7, 1, 12, 0, 0))),
              (TDateTimeParts{2018, 7, 1, 15, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(UTCToLocal(EncodeDateTime(2018, 1, 15, 14, 0, 0))),
              (TDateTimeParts{2018, 1, 15, 12, 0, 0, 0}));
}

TEST(DateTime, NowAgreesWithTheSystemClock) {
    // With the zone at UTC, local and UTC time must both match the Unix clock. Two seconds allow
    // for the time between the readings.
    WithTZ tz("UTC0");
    const auto unixNow = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(DateTimeToUnix(NowUTC()) - unixNow), 2);
    EXPECT_LE(std::llabs(DateTimeToUnix(Now()) - unixNow), 2);
    EXPECT_EQ(Today(), DateOf(Now()));
}

}  // namespace
