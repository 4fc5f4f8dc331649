/*
 * Writes Portuguese dates in words by joining unpadded day and year numbers to a month name from a
 * fixed table.
 */
#include "platform/core/date_words.h"

namespace zv {

std::string MesPorExtenso(int month) {
    static const char* const names[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                        "Maio",     "Junho",     "Julho",    "Agosto",
                                        "Setembro", "Outubro",   "Novembro", "Dezembro"};
    // Guards the index below, which reaches 0 to 11.
    if (month < 1 || month > 12) return std::string();
    return names[month - 1];
}

std::string DataPorExtenso(int year, int month, int day) {
    return std::to_string(day) + " de " + MesPorExtenso(month) + " de " + std::to_string(year);
}

}  // namespace zv
