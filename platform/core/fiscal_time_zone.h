// The time zone of fiscal documents. Date-times in NF-e/NFC-e XML carry the
// UTC offset of the state concerned; which offset that is follows one
// process-wide setting, which the fiscal settings copy in before every
// document or request is written:
//  - tzSistema: the computer's own offset at that moment (the default);
//  - tzPCN: the standard offset of the state (table in br_states.h);
//  - tzManual: a fixed "±hh:mm" text.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/date_time.h"

namespace zv {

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

// "-03:00" for a state and moment, under the process-wide setting.
std::string FiscalUtcOffsetText(std::string_view uf, TDateTime localTime);
std::string FiscalUtcOffsetText(int cUF, TDateTime localTime);
// "yyyy-mm-ddThh:nn:ss-03:00": the date-time as written, with the offset of
// the state under the process-wide setting.
std::string DateTimeWithFiscalOffset(TDateTime dt, std::string_view uf);
std::string DateTimeWithFiscalOffset(TDateTime dt, int cUF);

// The current wall-clock time in the state's zone: the machine's clock with
// tzSistema, else UTC now moved by the state's offset under conf.
TDateTime CurrentTimeInUF(const TTimeZoneConf& conf, std::string_view uf);

}  // namespace zv
