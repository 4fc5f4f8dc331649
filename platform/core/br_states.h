// The 27 Brazilian federation units: letters, IBGE state code and the
// standard UTC offset of the state capital (no daylight saving, which Brazil
// dropped in 2019).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zv {

struct TBrState {
    const char* uf;
    int ibgeCode;
    int utcOffsetMinutes;
};

const std::array<TBrState, 27>& BrStates();

// Exact (upper-case) letters; nullptr when unknown.
const TBrState* FindBrState(std::string_view uf);
const TBrState* FindBrState(int ibgeCode);

bool IsBrStateUF(std::string_view uf);
// -1 when the letters are unknown.
int UFToIbgeCode(std::string_view uf);
// Empty when the code is unknown.
std::string IbgeCodeToUF(int ibgeCode);

}  // namespace zv
