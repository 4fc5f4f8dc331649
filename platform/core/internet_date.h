// Internet date-times as mail and HTTP headers (and some JSON services)
// write them:
//   RFC 822 / 1123   "Sun, 06 Nov 1994 08:49:37 GMT"   (weekday optional,
//                    two- or four-digit year, seconds optional)
//   RFC 850          "Sunday, 06-Nov-94 08:49:37 GMT"
//   asctime          "Sun Nov  6 08:49:37 1994"
// and, as a fallback, the numeric form "1994-11-06 08:49:37[.zzz][zone]".
// The zone is "GMT", "UT", "UTC", "Z", a North American zone (EST, EDT,
// CST, CDT, MST, MDT, PST, PDT) or a numeric offset ("-0300", "+05:30");
// a text without a zone is UTC. Two-digit years 00-49 are 20xx, 50-99 19xx.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/date_time.h"

namespace zv {

// The instant of the text in UTC; nullopt when it does not read.
std::optional<TDateTime> TryDecodeInternetDateTimeUTC(std::string_view text);

// The instant of the text as the machine's local wall-clock time; 0 when
// the text does not read.
TDateTime DecodeInternetDateTime(std::string_view text);

}  // namespace zv
