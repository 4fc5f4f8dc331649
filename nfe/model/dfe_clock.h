// The current date-time in the issuer's state, as the fiscal settings say.
#pragma once

#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

namespace zv {

// With tzSistema the machine's clock; otherwise UTC now moved by the offset
// of the configured UF (state table with tzPCN, the manual zone with
// tzManual).
inline TDateTime DataHoraAtualNaUF(const TWebServicesTimeZone& webServices) {
    return CurrentTimeInUF(webServices.TimeZoneConf, webServices.UF);
}

}  // namespace zv
