// Dates written in words, as the closing's marker files and the printed
// texts name them: "14 de Março de 2025".
#pragma once

#include <string>

namespace zv {

// "Janeiro" ... "Dezembro" for 1 to 12; an empty text for any other value.
std::string MesPorExtenso(int month);
// The day, " de ", the month's name, " de " and the year, day and year
// without leading zeros: DataPorExtenso(2025, 3, 14) is "14 de Março de 2025".
std::string DataPorExtenso(int year, int month, int day);

}  // namespace zv
