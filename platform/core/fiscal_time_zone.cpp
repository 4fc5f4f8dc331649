/*
 * Works out the UTC offset written beside a fiscal date-time and moves such times between zones.
 * One mutex-guarded setting picks the source of the offset: the machine, the state table or a
 * manual text. Numeric state codes become UF letters before the table is searched. An offset
 * stored in a date-time takes precedence over the setting when text is written.
 */
#include "platform/core/fiscal_time_zone.h"

#include <mutex>

#include "platform/core/br_states.h"
#include "platform/core/exceptions.h"

namespace zv {
namespace {

std::mutex& confMutex() {
    static std::mutex m;
    return m;
}

TTimeZoneConf& confValue() {
    static TTimeZoneConf c;
    return c;
}

// Strictly "±hh:mm".
std::optional<int> manualOffset(std::string_view text) {
    // TextToUtcOffset alone would also take "Z", "-03" or "-0300"; the length and the colon leave
    // only the six-character form.
    if (text.size() != 6 || text[3] != ':') return std::nullopt;
    return TextToUtcOffset(text);
}

int stateOffset(std::string_view uf) {
    const TBrState* s = FindBrState(uf);
    // The result is dereferenced without another check, so the state table must keep its "DF"
    // entry.
    if (!s) s = FindBrState("DF");
    return s->utcOffsetMinutes;
}

std::string ufOfCode(int cUF) {
    const std::string uf = IbgeCodeToUF(cUF);
    return uf.empty() ? std::string("DF") : uf;
}

}  // namespace

void ValidarTimeZoneConf(const TTimeZoneConf& conf) {
    if (conf.ModoDeteccao == tzManual && !manualOffset(conf.TimeZoneStr))
        throw EZvConvertError("Fuso horário inválido: " + conf.TimeZoneStr + ". Use o formato ±hh:mm");
}

TTimeZoneConf FiscalTimeZone() {
    std::lock_guard lock(confMutex());
    return confValue();
}

void SetFiscalTimeZone(const TTimeZoneConf& conf) {
    // Checked before the store, so a bad text raises with the old setting still in force.
    ValidarTimeZoneConf(conf);
    std::lock_guard lock(confMutex());
    confValue() = conf;
}

int FiscalUtcOffset(const TTimeZoneConf& conf, std::string_view uf, TDateTime localTime) {
    switch (conf.ModoDeteccao) {
        case tzPCN:
            return stateOffset(uf);
        case tzManual:
            if (auto m = manualOffset(conf.TimeZoneStr)) return *m;
            // manualOffset has just failed on this same text, so this call raises and the return
            // after it is not reached.
            ValidarTimeZoneConf(conf);  // raises
            return 0;
        case tzSistema:
        default:
            return SystemUtcOffsetAtLocal(localTime);
    }
}

int FiscalUtcOffset(std::string_view uf, TDateTime localTime) {
    return FiscalUtcOffset(FiscalTimeZone(), uf, localTime);
}

int FiscalUtcOffset(int cUF, TDateTime localTime) { return FiscalUtcOffset(ufOfCode(cUF), localTime); }

std::string FiscalUtcOffsetText(std::string_view uf, const TFiscalDateTime& localTime) {
    return UtcOffsetToText(localTime.offsetMinutes.value_or(FiscalUtcOffset(uf, localTime.value)));
}

std::string FiscalUtcOffsetText(int cUF, const TFiscalDateTime& localTime) {
    return UtcOffsetToText(localTime.offsetMinutes.value_or(FiscalUtcOffset(cUF, localTime.value)));
}

std::string DateTimeWithFiscalOffset(const TFiscalDateTime& dt, std::string_view uf) {
    return DateTimeToISO8601Offset(dt.value, dt.offsetMinutes.value_or(FiscalUtcOffset(uf, dt.value)));
}

std::string DateTimeWithFiscalOffset(const TFiscalDateTime& dt, int cUF) {
    return DateTimeToISO8601Offset(dt.value, dt.offsetMinutes.value_or(FiscalUtcOffset(cUF, dt.value)));
}

std::optional<int> WrittenUtcOffset(std::string_view text) {
    constexpr std::size_t kDateTime = 19;  // yyyy-mm-ddThh:nn:ss
    // More than 19 characters means something follows the seconds, and it also keeps the fixed
    // positions read here in range.
    if (text.size() <= kDateTime || text[4] != '-' || text[7] != '-' || text[13] != ':') return std::nullopt;
    std::string_view rest = text.substr(kDateTime);
    if (rest.front() == '.' || rest.front() == ',') {
        // Starts past the separator, so ".123-03:00" is cut down to "-03:00".
        std::size_t n = 1;
        while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
        rest.remove_prefix(n);
    }
    if (rest.empty()) return std::nullopt;
    return TextToUtcOffset(rest);
}

TDateTime FiscalLocalTime(const TFiscalDateTime& dt, std::string_view uf) {
    // 0 means no date, so it must stay 0 and not shift to a time hours away from the base day.
    if (!dt.offsetMinutes || dt.value == 0) return dt.value;
    const TDateTime utc = IncMinute(dt.value, -*dt.offsetMinutes);
    const TTimeZoneConf conf = FiscalTimeZone();
    // SystemUtcOffsetAtLocal expects a wall-clock time, so a UTC moment goes through UTCToLocal;
    // the state and manual modes below ignore the time they are given.
    if (conf.ModoDeteccao == tzSistema) return UTCToLocal(utc);
    return IncMinute(utc, FiscalUtcOffset(conf, uf, utc));
}

TDateTime FiscalLocalTime(const TFiscalDateTime& dt, int cUF) { return FiscalLocalTime(dt, ufOfCode(cUF)); }

TDateTime FiscalTimeInZoneOf(const TFiscalDateTime& dt, const TFiscalDateTime& documentTime, int cUF) {
    if (!dt.offsetMinutes || dt.value == 0) return dt.value;
    const int zone = documentTime.offsetMinutes.value_or(FiscalUtcOffset(cUF, documentTime.value));
    // With the document at +00:00 and dt at -03:00, the shift is 0 - (-180) = 180 minutes.
    return IncMinute(dt.value, zone - *dt.offsetMinutes);
}

TDateTime CurrentTimeInUF(const TTimeZoneConf& conf, std::string_view uf) {
    if (conf.ModoDeteccao == tzSistema) return Now();
    const TDateTime utc = NowUTC();
    return IncMinute(utc, FiscalUtcOffset(conf, uf, utc));
}

}  // namespace zv
