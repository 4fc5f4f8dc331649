// Stock-out of a sale: every item not yet taken leaves the stock column of
// the operator's stock location, the product's total stock is summed again,
// the raw materials of its composition leave the same column, and the item
// gets a stock history entry (HistoricoEstoques), a stock movement entry
// (LancamentosEstoques) and the taken marker VendaDados.Estoque = "*", so
// that a second run takes only the items added since.
//
//   zv::StockOut out{DM1->Database, DM1->VendaDados, saleCode, user, location};
//   int taken = zv::takeStock(out);
//
// The whole run is one transaction (a savepoint when the caller already holds
// one, e.g. the finishing of a sale): on any error nothing of it stays, the
// item list is read again and the error is raised. Stock columns change by
// relative updates (column = column - quantity) of product rows locked first,
// in the order of their Indice, so that stations selling the same products at
// once lose no unit and never wait for each other in a circle; a run undone
// by such a conflict on its own transaction is run again (runTransaction).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/clock.h"

namespace zv {

class Database;
class Dataset;

// The Cad_prod columns that hold the quantity of one stock location.
const QStringList& stockLocationColumns();
// The location column `name` names (without regard to case), as the table
// spells it; empty when it names none.
QString stockLocationColumn(const QString& name);

struct StockOut {
    Database& db;
    Dataset& items;       // the sale's item rows (VendaDados), as loaded by the caller
    qint64 saleCode = 0;  // Venda.Codigo, for the movement's justification
    QString user;         // the logged-in user, written on the movement
    QString location;     // Cad_usu.Estoque of that user: the column to take from
    QDateTime now = zv::currentDateTime();
};

// Takes the stock of the items not yet marked; returns how many were taken.
// Items whose product is not found are left as they are. Throws DbError when
// the location names no stock column (before anything is taken) or the
// database fails.
int takeStock(const StockOut& out);

// The stock-out of the main screen: the items loaded in DM1->VendaDados,
// of the sale DM1->Venda, from the location on `user`'s row of
// DM1->Usuario (which is moved onto it). Errors as takeStock.
int takeSaleStock(const QString& user);

// The text of the movement entry: VENDA EFETUADA NÚMERO: "1234".
QString stockJustification(qint64 saleCode);

// Puts back what the stock-out of the sale `saleCode` took (its movement
// entries): each product and the raw materials of its composition go back
// to the column they left, with a history entry and a movement entry
// ("ESTORNO DA VENDA NÚMERO: ..."), and the sale's items lose the taken
// marker. Runs in the caller's transaction; a sale already put back is not
// put back twice. Returns how many items went back.
int returnStock(Database& db, qint64 saleCode, const QString& user,
                const QDateTime& now = zv::currentDateTime());

}  // namespace zv
