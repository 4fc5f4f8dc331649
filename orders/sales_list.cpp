/*
 * Fills the lists of sales into a Dataset the caller owns, which stays open for the screen to move
 * through, and hands the salespeople over as a plain vector read to its end.
 */
#include "orders/sales_list.h"

#include <QSqlQuery>

namespace zv::orders {

void loadPresales(Dataset& list) {
    list.open(QStringLiteral("select Codigo, Cliente, Data, TotalGeral, Status, Vendedor from Venda "
                             "where Status = :S order by Codigo"),
              {{"S", QStringLiteral("Rascunho")}});
}

void loadRecentSales(Dataset& list) {
    list.open(list.database()->dialect().limitRows(
        QStringLiteral("select Codigo, Data, Cliente, Vendedor, Status, Mesa, TotalGeral from Venda "
                       "order by Codigo desc"),
        kRecentSales));
}

std::vector<Salesperson> salespeople(Database& db) {
    std::vector<Salesperson> out;
    // ID settles the order of two people with the same name, which Nome alone leaves open.
    QSqlQuery q = db.run(QStringLiteral("select Nome, Comissao from Cad_func order by Nome, ID"));
    while (q.next()) {
        const Currency commission = Dialect::readDecimal(q.value(1)).orZero();
        out.push_back({q.value(0).toString(), commission > Currency(0) ? commission : Currency(0)});
    }
    return out;
}

}  // namespace zv::orders
