/*
 * Pins how the UTC offset of fiscal documents is chosen: from the machine, from a table of states
 * or from a manual text. Most tests store a process-wide setting and then ask for offsets or
 * converted times, so the fixture saves and restores it around each one. Some calls take a
 * configuration directly instead. The last test covers the table of state letters and codes.
 */
#include "platform/core/fiscal_time_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/core/br_states.h"
#include "platform/core/exceptions.h"
#include "support/with_tz.h"

namespace {

using namespace zv;

// Restores the process-wide setting after each test.
class FiscalTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = FiscalTimeZone(); }
    void TearDown() override { SetFiscalTimeZone(saved_); }
    TTimeZoneConf saved_;
};

TEST_F(FiscalTimeZoneTest, DefaultIsTheMachineOffset) {
    EXPECT_EQ(TTimeZoneConf{}.ModoDeteccao, tzSistema);
    // tzset makes the C library reread TZ, so it has to follow each change of the variable.
    setenv("TZ", "BRT3", 1);
    tzset();
    SetFiscalTimeZone(TTimeZoneConf{});
    EXPECT_EQ(FiscalUtcOffsetText("AC", EncodeDateTime(2024, 3, 1, 8, 0, 0)), "-03:00");
    setenv("TZ", "UTC0", 1);
    tzset();
    // The setting was not stored again, so this shows that the machine's offset is looked up at
    // the call. The state plays no part in this mode: AC gets +00:00.
    EXPECT_EQ(FiscalUtcOffsetText("AC", EncodeDateTime(2024, 3, 1, 8, 0, 0)), "+00:00");
    unsetenv("TZ");
    tzset();
}

TEST_F(FiscalTimeZoneTest, AnAuthoritysTimeIsMovedToTheShopsZone) {
    // 11:00:05 at -03:00 is 14:00:05 UTC, from which the expected shop times follow: 10:00:05 at
    // -04:00, and 00:00:05 of the next day at +10:00.
    const TFiscalDateTime sefaz(EncodeDateTime(2024, 5, 1, 11, 0, 5), -180);
    struct {
        const char* tz;
        TTimeZoneModoDeteccao modo;
        const char* zona;
        const char* uf;
        TDateTime shop;
    } cases[] = {
        {"UTC0", tzSistema, "", "SP", EncodeDateTime(2024, 5, 1, 14, 0, 5)},
        {"<-03>3", tzSistema, "", "SP", EncodeDateTime(2024, 5, 1, 11, 0, 5)},
        {"<-04>4", tzSistema, "", "SP", EncodeDateTime(2024, 5, 1, 10, 0, 5)},
        {"<+10>-10", tzSistema, "", "SP", EncodeDateTime(2024, 5, 2, 0, 0, 5)},
        {"UTC0", tzPCN, "", "SP", EncodeDateTime(2024, 5, 1, 11, 0, 5)},
        {"UTC0", tzPCN, "", "AM", EncodeDateTime(2024, 5, 1, 10, 0, 5)},
        {"UTC0", tzManual, "-02:00", "AM", EncodeDateTime(2024, 5, 1, 12, 0, 5)},
    };
    for (const auto& c : cases) {
        // The sign in a POSIX zone is reversed: "<-04>4" lies four hours behind UTC.
        test::WithTZ tz(c.tz);
        SetFiscalTimeZone({c.modo, c.zona});
        // Comparing text to the second keeps tiny differences between doubles from failing the
        // case.
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", FiscalLocalTime(sefaz, c.uf)),
                  FormatDateTime("dd/mm/yyyy hh:nn:ss", c.shop))
            << c.tz << " " << c.uf;
    }
    // A time of this machine (no offset) and an empty one stay as they are.
    test::WithTZ tz("UTC0");
    SetFiscalTimeZone({tzPCN, ""});
    // Without an offset there is nothing to convert from, so the time is unchanged although state
    // 13 has its own zone in this mode.
    EXPECT_EQ(FiscalLocalTime(TFiscalDateTime(EncodeDateTime(2024, 5, 1, 11, 0, 5)), 13),
              EncodeDateTime(2024, 5, 1, 11, 0, 5));
    EXPECT_EQ(FiscalLocalTime(TFiscalDateTime(), "SP"), 0);
    EXPECT_EQ(FormatDateTime("hh:nn", FiscalLocalTime(sefaz, 13)), "10:00") << "Amazonas by its code";
}

TEST_F(FiscalTimeZoneTest, ManualZoneAppliesToEveryState) {
    SetFiscalTimeZone({tzManual, "-03:00"});
    const TDateTime t = EncodeDateTime(2024, 3, 1, 8, 30, 15);
    EXPECT_EQ(DateTimeWithFiscalOffset(t, "SP"), "2024-03-01T08:30:15-03:00");
    EXPECT_EQ(DateTimeWithFiscalOffset(t, "AC"), "2024-03-01T08:30:15-03:00");
    // The numeric state code goes through the same rule as the letters.
    EXPECT_EQ(DateTimeWithFiscalOffset(t, 35), "2024-03-01T08:30:15-03:00");
    EXPECT_EQ(FiscalUtcOffset("AM", t), -180);
}

TEST_F(FiscalTimeZoneTest, StateTableGivesStandardOffsets) {
    SetFiscalTimeZone({tzPCN, ""});
    const TDateTime t = EncodeDateTime(2024, 1, 15, 12, 0, 0);
    struct {
        const char* uf;
        const char* offset;
    } cases[] = {{"AC", "-05:00"}, {"AM", "-04:00"}, {"MT", "-04:00"}, {"MS", "-04:00"},
                 {"RO", "-04:00"}, {"RR", "-04:00"}, {"SP", "-03:00"}, {"PA", "-03:00"},
                 {"DF", "-03:00"}, {"XX", "-03:00"}, {"", "-03:00"}};
    // Unknown or empty states fall back to -03:00 instead of failing.
    for (const auto& c : cases) EXPECT_EQ(FiscalUtcOffsetText(c.uf, t), c.offset) << c.uf;
    // State codes, with the national authorities 90 and 91 as the Federal District.
    EXPECT_EQ(FiscalUtcOffsetText(12, t), "-05:00");
    EXPECT_EQ(FiscalUtcOffsetText(91, t), "-03:00");
    EXPECT_EQ(FiscalUtcOffsetText(90, t), "-03:00");
}

TEST_F(FiscalTimeZoneTest, BadManualZoneIsRefused) {
    SetFiscalTimeZone({tzManual, "-03:00"});
    for (const char* bad : {"", "-3:00", "-0300", "03:00", "-03:60", "-15:00", "abc"}) {
        EXPECT_THROW(SetFiscalTimeZone({tzManual, bad}), EZvConvertError) << bad;
        // A configuration passed directly is checked as strictly as a stored one. The text needs a
        // sign, two-digit hours, a colon and minutes below 60, and fifteen hours is out of range.
        EXPECT_THROW(FiscalUtcOffset(TTimeZoneConf{tzManual, bad}, "SP", 0), EZvConvertError) << bad;
    }
    // A refused text must leave the earlier setting in force, so checking has to come before
    // storing.
    EXPECT_EQ(FiscalTimeZone(), (TTimeZoneConf{tzManual, "-03:00"}));  // unchanged
    try {
        SetFiscalTimeZone({tzManual, "-3"});
    } catch (const EZvConvertError& e) {
        EXPECT_EQ(e.Message(), "Fuso horário inválido: -3. Use o formato ±hh:mm");
    }
    EXPECT_NO_THROW(SetFiscalTimeZone({tzSistema, "lixo"}));  // the text only counts in manual mode
}

TEST_F(FiscalTimeZoneTest, CurrentTimeInUF) {
    // The two times come from separate clock readings, so they may differ by up to five seconds.
    const auto close = [](TDateTime a, TDateTime b) { return std::llabs(MilliSecondsBetween(a, b)) < 5000; };
    EXPECT_TRUE(close(CurrentTimeInUF({tzManual, "-03:00"}, "SP"), IncHour(NowUTC(), -3)));
    EXPECT_TRUE(close(CurrentTimeInUF({tzManual, "+01:30"}, "SP"), IncMinute(NowUTC(), 90)));
    EXPECT_TRUE(close(CurrentTimeInUF({tzPCN, ""}, "AC"), IncHour(NowUTC(), -5)));
    // In machine mode the state is ignored, so AC gets the local time.
    EXPECT_TRUE(close(CurrentTimeInUF({tzSistema, ""}, "AC"), Now()));
}

TEST(BrStates, LettersAndCodes) {
    EXPECT_EQ(BrStates().size(), 27u);
    EXPECT_EQ(UFToIbgeCode("SP"), 35);
    // Letters must be upper case here; anything not found gives -1, and an unknown code gives
    // empty text.
    EXPECT_EQ(UFToIbgeCode("sp"), -1);
    EXPECT_EQ(IbgeCodeToUF(53), "DF");
    EXPECT_EQ(IbgeCodeToUF(99), "");
    // The round trip also shows that no two states share a code, since one of them would come back
    // with the other's letters.
    for (const auto& s : BrStates()) EXPECT_EQ(IbgeCodeToUF(UFToIbgeCode(s.uf)), s.uf);
}

}  // namespace
