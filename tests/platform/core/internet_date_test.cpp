#include "platform/core/internet_date.h"

#include <gtest/gtest.h>

using zv::EncodeDateTime;
using zv::TryDecodeInternetDateTimeUTC;

TEST(InternetDate, TheThreeFormsAndTheirZones) {
    const zv::TDateTime instante = EncodeDateTime(1994, 11, 6, 8, 49, 37);
    const struct {
        const char* texto;
        zv::TDateTime utc;
    } casos[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", instante},
        {"Sunday, 06-Nov-94 08:49:37 GMT", instante},
        {"Sun Nov  6 08:49:37 1994", instante},
        {"06 Nov 1994 08:49:37", instante},                             // no weekday, no zone: UTC
        {"Sun, 06 Nov 1994 05:49:37 -0300", instante},                  // numeric zone
        {"Sun, 06 Nov 1994 05:49:37 -03:00 (BRT)", instante},
        {"Sun, 06 Nov 1994 03:49:37 EST", instante},
        {"sun, 06 nov 1994 08:49:37 utc", instante},                    // case ignored
        {"Sun, 06 Nov 94 08:49 GMT", EncodeDateTime(1994, 11, 6, 8, 49, 0)},
        {"Mon, 01 Jan 24 00:00:00 GMT", EncodeDateTime(2024, 1, 1, 0, 0, 0)},
        {"1994-11-06 08:49:37", instante},                              // numeric fallback
        {"2024-03-01 08:00:00.250-03:00", EncodeDateTime(2024, 3, 1, 11, 0, 0, 250)},
        {"2024-03-01T11:00:00Z", EncodeDateTime(2024, 3, 1, 11, 0, 0)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto utc = TryDecodeInternetDateTimeUTC(c.texto);
        ASSERT_TRUE(utc.has_value());
        EXPECT_EQ(zv::MilliSecondsBetween(c.utc, *utc), 0);
    }
}

TEST(InternetDate, LocalTimeOfTheInstant) {
    const zv::TDateTime utc = EncodeDateTime(2024, 3, 1, 12, 0, 0);
    EXPECT_EQ(zv::MilliSecondsBetween(zv::DecodeInternetDateTime("Fri, 01 Mar 2024 12:00:00 GMT"), zv::UTCToLocal(utc)),
              0);
}

TEST(InternetDate, TextsThatDoNotRead) {
    for (const char* texto : {"", "   ", "ontem", "Sun, 06 Nov 1994", "32 Nov 1994 08:00:00", "06 Foo 1994 08:00:00",
                              "06 Nov 1994 25:00:00", "06 Nov 1994 08:00:00 XYZ", "06 Nov 1994 1995 08:00"}) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(TryDecodeInternetDateTimeUTC(texto).has_value());
        EXPECT_EQ(zv::DecodeInternetDateTime(texto), 0);
    }
}
