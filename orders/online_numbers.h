// Numbers of the online-ordering service's database, checked before they
// become a local sale: the service is written by other programs, so a value
// may be NaN, infinite, or far beyond anything a shop sells. Plain C++.
#pragma once

#include <optional>

namespace zv::orders {

// The highest table number an order of the service may carry.
inline constexpr long long kMaiorMesaOnline = 9999;
// The largest magnitude of any other number taken from the service
// (quantities, prices, totals, codes).
inline constexpr double kMaiorNumeroOnline = 1e12;

// The table of an order from its number (valor5), rounded to the nearest
// whole number: 1 to kMaiorMesaOnline; nothing for any other value.
std::optional<long long> onlineTableNumber(double valor5);

// Whether a number read from the service can be kept: finite and within
// ±kMaiorNumeroOnline. Others are left out of the local row.
bool onlineNumberInRange(double value);

}  // namespace zv::orders
