// A shop's past, written straight into a station database: finished counter
// sales with the rows a finish leaves (the sale, its items, its payment rows,
// the receipt, the bank entry, the history lines, the stock history and
// movements, the NFC-e number with its XML, the call number, and for one
// sale in ten paid by PIX its paid charge), and registered customers.
// Rows are written many to a statement and many statements to a
// transaction, so that a year of sales takes minutes, not days; every
// commit is checked by the sale ledger as any other road's, and the books
// of the sales written balance. Used by the query-plan tests and the
// history benchmark.
#pragma once

#include <QDateTime>
#include <QString>

namespace zv {
class Database;
}

namespace zvtest {

struct HistoryShape {
    int itemsPerSale = 4;
    int xmlBytes = 4000;       // the NFC-e XML kept per note
    int salesPerDay = 500;     // the days run back from `lastDay`
    QDate lastDay;             // the newest day of the history (default: yesterday)
    QString station;           // Venda.Estacao
    QString user = QStringLiteral("caixa");
    QString idEmpresa = QStringLiteral("1");  // NFCEletr.IDEmpresa
    int serie = 1;                            // NFCEletr.Serie (model 65)
};

// Appends `count` finished sales, the newest on `shape.lastDay`, older ones
// `salesPerDay` a day before it. The products are those of Cad_prod; the
// payment rows those of TabFormas (the first cash method takes the total,
// or for every tenth sale the PIX method, when there is one).
// The NFC-e numbers continue after the highest of the series.
void fillSalesHistory(zv::Database& db, int count, const HistoryShape& shape = {});

// Appends `count` customers with names, phones and addresses of the usual
// shape ("MARIA DA SILVA 123", "(44) 99123-4567").
void fillCustomers(zv::Database& db, int count);

// Reads the statistics again (ANALYZE) after a fill.
void analyze(zv::Database& db);

}  // namespace zvtest
