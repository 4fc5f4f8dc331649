// The lists of the issuing screen "Gerar NFCE" sized once for the counter's
// screen: no sideways scrolling, every title whole.
#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

class QTableView;

namespace zv {

// Each column of `grade` (its model already set) as wide as its title's
// longest line and the widest text it is expected to show (`amostras`, one
// per column; empty: the title alone), except the columns `esticadas`,
// which share what is left and cut their text with "…" (the whole text is
// the cell's tip). Rows are two lines high, for the cells that show two
// fields.
void ajustarColunasEmissao(QTableView& grade, const std::vector<QString>& amostras,
                           std::initializer_list<int> esticadas);

}  // namespace zv
