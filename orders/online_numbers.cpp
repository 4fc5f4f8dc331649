/*
 * Range checks on numbers read from the service, without state.
 */
#include "orders/online_numbers.h"

#include <cmath>

namespace zv::orders {

std::optional<long long> onlineTableNumber(double valor5) {
    if (!std::isfinite(valor5)) return std::nullopt;
    const double n = std::round(valor5);
    // Tested after rounding: 0.5 becomes table 1, while 0.4 becomes 0 and gives none.
    if (n < 1 || n > static_cast<double>(kMaiorMesaOnline)) return std::nullopt;
    return static_cast<long long>(n);
}

bool onlineNumberInRange(double value) { return std::isfinite(value) && std::fabs(value) <= kMaiorNumeroOnline; }

}  // namespace zv::orders
