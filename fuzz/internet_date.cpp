// Internet date-times (mail and HTTP headers, answers of the PIX
// providers) on arbitrary text: no overflow (the sanitizers abort), and a
// text that reads is a finite instant within a day of the years 1 to
// 9999 (its zone may move it past either end), whose parts are valid.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/date_time.h"
#include "platform/core/internet_date.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto t = TryDecodeInternetDateTimeUTC(text)) {
        if (!std::isfinite(*t)) std::abort();
        int y = 0, m = 0, d = 0;
        DecodeDate(*t, y, m, d);
        if (y < 0 || y > 10000 || m < 1 || m > 12 || d < 1 || d > 31) std::abort();
    }
    (void)DecodeInternetDateTime(text);
    return 0;
}
