/*
 * Turns a vehicle's fuel code into its description by position in a fixed table, and hands back
 * the code's own text when the table has no row for it.
 */
#include "nfe/model/nfe_items.h"

#include <array>
#include <string_view>

#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Row i describes code i + 1, so the rows must stay in code order without gaps.
constexpr std::array<std::string_view, 18> kCombustiveis = {
    "01 - ALCOOL",
    "02 - GASOLINA",
    "03 - DIESEL",
    "04 - GASOGENIO",
    "05 - GAS METANO",
    "06 - ELETRICO/FONTE INTERNA",
    "07 - ELETRICO/FONTE EXTERNA",
    "08 - GASOL/GAS NATURAL COMBUSTIVEL",
    "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
    "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
    "11 - VIDE/CAMPO/OBSERVACAO",
    "12 - ALCOOL/GAS NATURAL VEICULAR",
    "13 - GASOLINA/GAS NATURAL VEICULAR",
    "14 - DIESEL/GAS NATURAL VEICULAR",
    "15 - GAS NATURAL VEICULAR",
    "16 - ALCOOL/GASOLINA",
    "17 - GASOLINA/ALCOOL/GAS NATURAL",
    "18 - GASOLINA/ELETRICO",
};

}  // namespace

std::string TveicProd::CombDescricao() const {
    // Text that is no number becomes 0, which the range check rejects; "02" becomes 2 and picks
    // index 1, "02 - GASOLINA".
    const int codigo = str::StrToIntDef(tpComb, 0);
    if (codigo >= 1 && codigo <= static_cast<int>(kCombustiveis.size()))
        return std::string(kCombustiveis[static_cast<std::size_t>(codigo - 1)]);
    return tpComb;
}

}  // namespace zv
