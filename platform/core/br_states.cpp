/*
 * Holds the federation units in one static table and searches it in sequence, by letters or by
 * code. Both FindBrState overloads return a pointer into that table, valid until the program ends
 * and not to be freed. The helpers turn a null result into false, -1 or an empty string.
 */
#include "platform/core/br_states.h"

namespace zv {

const std::array<TBrState, 27>& BrStates() {
    // Acre is UTC-5; Amazonas, Mato Grosso, Mato Grosso do Sul, Rondônia and
    // Roraima UTC-4; every other state UTC-3.
    static const std::array<TBrState, 27> kStates = {{
        {"AC", 12, -300}, {"AL", 27, -180}, {"AP", 16, -180}, {"AM", 13, -240}, {"BA", 29, -180},
        {"CE", 23, -180}, {"DF", 53, -180}, {"ES", 32, -180}, {"GO", 52, -180}, {"MA", 21, -180},
        {"MT", 51, -240}, {"MS", 50, -240}, {"MG", 31, -180}, {"PA", 15, -180}, {"PB", 25, -180},
        {"PR", 41, -180}, {"PE", 26, -180}, {"PI", 22, -180}, {"RJ", 33, -180}, {"RN", 24, -180},
        {"RS", 43, -180}, {"RO", 11, -240}, {"RR", 14, -240}, {"SC", 42, -180}, {"SP", 35, -180},
        {"SE", 28, -180}, {"TO", 17, -180},
    }};
    return kStates;
}

const TBrState* FindBrState(std::string_view uf) {
    for (const auto& s : BrStates())
        if (uf == s.uf) return &s;
    return nullptr;
}

const TBrState* FindBrState(int ibgeCode) {
    for (const auto& s : BrStates())
        if (s.ibgeCode == ibgeCode) return &s;
    return nullptr;
}

bool IsBrStateUF(std::string_view uf) { return FindBrState(uf) != nullptr; }

int UFToIbgeCode(std::string_view uf) {
    const auto* s = FindBrState(uf);
    return s ? s->ibgeCode : -1;
}

std::string IbgeCodeToUF(int ibgeCode) {
    const auto* s = FindBrState(ibgeCode);
    return s ? s->uf : "";
}

}  // namespace zv
