// The checks an order of the online-ordering service passes before it is
// taken in, on arbitrary values: each 8 bytes are a number as the service's
// database may hold it (NaN and infinities included), the rest a number
// written as text. A table number is always a table (1 to the highest), and
// a number kept is always finite and within the range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orders/online_numbers.h"

using namespace zv::orders;

namespace {

void check(double v) {
    if (const auto mesa = onlineTableNumber(v)) {
        if (*mesa < 1 || *mesa > kMaiorMesaOnline || !std::isfinite(v)) std::abort();
        if (std::fabs(static_cast<double>(*mesa) - v) > 0.5) std::abort();
    }
    if (onlineNumberInRange(v) && !(std::isfinite(v) && std::fabs(v) <= kMaiorNumeroOnline)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size && i < 64; i += 8) {
        double v = 0;
        std::memcpy(&v, data + i, sizeof v);
        check(v);
    }
    const std::string texto(reinterpret_cast<const char*>(data) + i, size - i);
    check(std::strtod(texto.c_str(), nullptr));
    return 0;
}
