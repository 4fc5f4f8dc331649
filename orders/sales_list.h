// The lists of sales the sale screen picks a sale from: the pre-sales to
// import, the newest sales of "Vendas Gerais", and the salespeople a sale
// can be credited to.
#pragma once

#include <QString>

#include <vector>

#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv::orders {

// The pre-sales ("Rascunho"), by code: codigo, cliente, data, totalgeral,
// status, vendedor.
void loadPresales(Dataset& list);

// The 200 sales of highest code, newest first.
inline constexpr int kRecentSales = 200;
void loadRecentSales(Dataset& list);

// A salesperson (Cad_func) and the commission a sale credited to them gets:
// theirs when above 0, else 0.
struct Salesperson {
    QString name;
    Currency commission;
};
std::vector<Salesperson> salespeople(Database& db);

}  // namespace zv::orders
