// The time zone of fiscal documents. Date-times in NF-e/NFC-e XML carry the
// UTC offset of the state concerned; which offset that is follows one
// process-wide setting, which the fiscal settings copy in before every
// document or request is written:
//  - tzSistema: the computer's own offset at that moment (the default);
//  - tzPCN: the standard offset of the state (table in br_states.h);
//  - tzManual: a fixed "±hh:mm" text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/date_time.h"

namespace zv {

// A date-time of a fiscal document or of an authority's answer: the
// wall-clock time written in it and, when it was read from a text that
// wrote one, the UTC offset beside it. A time read keeps its offset through
// the model and is written back with it, whatever the process-wide setting
// below says: the authority's receipt time "2024-05-17T12:30:18-02:00" comes
// out as it came in. A time given here (Now(), a date typed) has no offset
// and is written with the state's offset under the setting.
//
// It converts to and from TDateTime, the wall-clock value, so reading,
// printing and comparing go on as with a TDateTime; storing a TDateTime
// into it drops the offset (a new time is a time of this machine).
//
//   TFiscalDateTime t(EncodeDateTime(2024, 5, 17, 12, 30, 18), -120);
//   DateTimeWithFiscalOffset(t, "SP")  // "2024-05-17T12:30:18-02:00"
//   t = Now();                         // no offset: the state's is written
struct TFiscalDateTime {
    TDateTime value = 0;
    std::optional<int> offsetMinutes;  // minutes east of UTC, as written

    TFiscalDateTime() = default;
    TFiscalDateTime(TDateTime wallClock) : value(wallClock) {}
    TFiscalDateTime(TDateTime wallClock, std::optional<int> offset)
        : value(wallClock), offsetMinutes(offset) {}
    operator TDateTime() const { return value; }

    // The same wall-clock time with the same offset (or both without one).
    bool SameAs(const TFiscalDateTime& other) const {
        return value == other.value && offsetMinutes == other.offsetMinutes;
    }
};

enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

struct TTimeZoneConf {
    TTimeZoneModoDeteccao ModoDeteccao = tzSistema;
    std::string TimeZoneStr;  // "±hh:mm", used with tzManual
    bool operator==(const TTimeZoneConf&) const = default;
};

// The part of the fiscal web-service settings the clock needs.
struct TWebServicesTimeZone {
    TTimeZoneConf TimeZoneConf;
    std::string UF;  // the issuer's UF letters
};

// Raises EZvConvertError "Fuso horário inválido: <text>" when the manual text
// does not read as ±hh:mm.
void ValidarTimeZoneConf(const TTimeZoneConf& conf);

// The process-wide setting. Setting validates it first (above).
TTimeZoneConf FiscalTimeZone();
void SetFiscalTimeZone(const TTimeZoneConf& conf);

// Offset in minutes east of UTC for a state (UF letters) at a wall-clock
// time of the machine (tzSistema) under a setting. A UF outside the table
// counts as the Federal District (Brasília time); so do the national
// authority codes 90 and 91 in the code form.
int FiscalUtcOffset(const TTimeZoneConf& conf, std::string_view uf, TDateTime localTime);
int FiscalUtcOffset(std::string_view uf, TDateTime localTime);  // process-wide setting
int FiscalUtcOffset(int cUF, TDateTime localTime);              // process-wide setting

// "-03:00" for a state and moment: the moment's own offset when it has one,
// else the state's under the process-wide setting.
std::string FiscalUtcOffsetText(std::string_view uf, const TFiscalDateTime& localTime);
std::string FiscalUtcOffsetText(int cUF, const TFiscalDateTime& localTime);
// "yyyy-mm-ddThh:nn:ss-03:00": the date-time as written, with its own
// offset when it has one, else with the offset of the state under the
// process-wide setting.
std::string DateTimeWithFiscalOffset(const TFiscalDateTime& dt, std::string_view uf);
std::string DateTimeWithFiscalOffset(const TFiscalDateTime& dt, int cUF);
// The offset of a date-time read from a text "yyyy-mm-ddThh:nn:ss" (with
// any fraction of a second) followed by "Z", "±hh:mm", "±hhmm" or "±hh";
// none when the text has no offset there, or is of another form.
std::optional<int> WrittenUtcOffset(std::string_view text);

// The shop's own wall-clock time of a date-time: one read with an offset
// (the authority's "2024-05-01T11:00:05-03:00") moved to the zone the shop
// writes its own times in under the process-wide setting: the machine's zone
// with tzSistema, else the state's or the manual offset. One without an offset
// is a time of this machine already and comes back as it is; so does 0.
//   TZ=UTC0, tzSistema:  "2024-05-01T11:00:05-03:00" -> 01/05/2024 14:00:05
//   tzPCN, "AM":         "2024-05-01T11:00:05-03:00" -> 01/05/2024 10:00:05
TDateTime FiscalLocalTime(const TFiscalDateTime& dt, std::string_view uf);
TDateTime FiscalLocalTime(const TFiscalDateTime& dt, int cUF);

// The wall-clock time of a date-time in the zone of a document's own time:
// the authority's receipt time "2024-05-01T11:00:05-03:00" of a note issued
// at "2024-05-01T13:59:58+00:00" reads 14:00:05, whatever the machine's zone.
// The document's time without an offset is written with the state's offset
// under the process-wide setting, so that is its zone. A date-time without
// an offset, and 0, come back as they are.
TDateTime FiscalTimeInZoneOf(const TFiscalDateTime& dt, const TFiscalDateTime& documentTime, int cUF);

// The current wall-clock time in the state's zone: the machine's clock with
// tzSistema, else UTC now moved by the state's offset under conf.
TDateTime CurrentTimeInUF(const TTimeZoneConf& conf, std::string_view uf);

}  // namespace zv
