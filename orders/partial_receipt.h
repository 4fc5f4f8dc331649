// Receipt of a table by product: items (or part of an item's quantity) are
// picked out of the table into a sale of their own, the partial sale, which
// is received at once; the rest stays on the table. Cancelling puts
// everything back.
//
// The partial sale has Status "Aberta" and no table number (Valor5) nor
// place (Status2), so no list shows it. Items move by their key: a whole
// item moves as its row (its print and stock marks and its add-ons go with
// it); a part of a quantity becomes a new row that keeps the marks of the
// row it came from, so that nothing is printed for the kitchen or taken from
// stock twice. Hidden add-on rows stay on the table.
//
// The table's service charge and money discount go with its goods: each
// item moved takes its part of them (in cents, the parts adding up to the
// whole) to the receipt, and an item given back brings its part back, so
// that the table and its receipts together are charged the rate once and
// granted the discount once, and no charge or discount is left on a table
// whose goods are gone. A receipt's charge given back or cancelled goes
// back into the table's charge, never as an item; a table's charge item
// is never moved by itself.
//
// Every change runs in one transaction that locks the table and the partial
// sale (in the order of their codes) and checks that the table is still
// there and not received: two stations working on one table never move an
// item twice or into a sale already paid.
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"

namespace zv::orders {

struct PartialRequest {
    qint64 table = 0;
    QString user;    // Label7: the partial sale's seller
    QString branch;  // Label16
    QDateTime now = zv::currentDateTime();
};

// Creates the partial sale of the table; its code.
qint64 openPartialSale(Database& db, const PartialRequest& r);

struct MoveOutcome {
    qint64 item = 0;     // the partial sale's row that holds the quantity moved
    bool whole = false;  // the table's row itself moved
};

// "=>": `quantity` of the table's item `item` goes to the partial sale; a
// part gets `seller` as its Operador, and its value is the quantity times
// the unit price in whole cents, the table's row keeping the rest of its
// value (52,90 in thirds of 0,333, 0,333 and 0,334: 17,62, 17,62 and the
// 17,66 left). Refused (OrderRefused) with "A
// quantidade é maior do que a quantidade do produto", with "Escolha outra
// mesa para transferir o produto" for an item of the partial sale, and when
// the item is no longer on the table or the table was received.
MoveOutcome moveToPartial(Database& db, qint64 table, qint64 partial, qint64 item, Currency quantity,
                          const QString& seller);

// The Operador of an item of the partial sale (the professional chosen).
void setItemOperator(Database& db, qint64 item, const QString& name);

// "<=": the partial sale's item `item` goes back to the table: added to the
// table's visible item of the same description when their marks agree and
// neither has add-ons, otherwise the row itself goes back (Operador =
// `seller`).
void giveBack(Database& db, qint64 table, qint64 partial, qint64 item, const QString& seller);

// "[ESC] Cancelar recebimento": every item of the partial sale back to the
// table, once each, with the advances that went with it, and the partial
// sale deleted. Refused when the table was
// received or deleted meanwhile: its items stay on the partial sale, to be
// received.
void cancelPartial(Database& db, qint64 table, qint64 partial);

struct PartialTotals {
    Currency sum;    // "Total do pagamento parcial:"
    Currency total;  // its TotalGeral
    int items = 0;
};
// The partial sale totalled again.
PartialTotals partialTotals(Database& db, qint64 partial);

// "Incluir taxa de serviço" on the partial sale (see table_close.h): the
// rate of its goods, in place of the part of the table's charge it holds;
// refused with "Selecione produtos para incluir a taxa" when it has no item.
Currency addPartialServiceCharge(Database& db, qint64 table, qint64 partial, Currency rate,
                                 const QString& user);
// "Excluir taxa de serviço": its first service charge, when it has one.
bool removePartialServiceCharge(Database& db, qint64 partial);

// "[F10] Receber": the part of the table's advances that the goods left on
// the table no longer cover goes with the partial sale (see
// tab_money_rules.h), and both are totalled again. Under both locks.
void takeAdvanceForPartial(Database& db, qint64 table, qint64 partial);

// After the partial sale was received: the table's DadosAdicionais gets
// "Pgto. parcial Produtos: " and, per item, the time, "   Prod.: ",
// quantity, " x ", description; then the time and "   Total dos produtos
// desse pgto.: " + `totalText`; lines separated by a carriage return.
void notePartialReceipt(Database& db, qint64 table, qint64 partial, const QString& totalText,
                        const QDateTime& now = zv::currentDateTime());

}  // namespace zv::orders
