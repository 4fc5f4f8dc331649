// Closing a table: the bill is asked for (Status "Enviada"), a service
// charge may be added as an item, and a closed table can be opened again,
// dropping the charge. The table is paid later through the ordinary receive.
//
// The service charge is an item "TAXA DE SERVICOS" of quantity 1 whose value
// is the rate times what is still to pay on the table's goods (the net
// total: items less discounts and advance payments, never a charge already
// on it), rounded to the cent (halves to the even cent, as every total), so
// that the bill's lines add up to its total and the amount received is the
// amount shown:
//
//   80,00 at 12,5 %  ->  charge 10,00, total 90,00
//   33,35 at 10 %    ->  charge  3,34 (3,335, half to even), total 36,69
//
// The charge is no product sold: it is never sent to a production printer
// (Local "*") and takes no stock (Estoque "*").
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"

namespace zv::orders {

inline const QString kServiceChargeText = QStringLiteral("TAXA DE SERVICOS");

// The product that items standing for no product (the service charge, an
// advance payment) refer to: the product of lowest Indice, as text; empty
// when the catalogue is empty.
QString chargeProduct(Database& db);

// The rate typed by the operator, a percentage from 0 to 100 with a decimal
// comma or point ("12,5"); nothing for any other text ("Taxa inválida, será
// lançado 10%" is then shown and 10 taken).
std::optional<Currency> serviceRate(const QString& typed);

// rate / 100 x total, rounded to the cent (halves to even).
Currency serviceCharge(Currency rate, Currency total);

// The service charge of `rate` on what is still to pay on the sale's goods
// as they stand (its net total less any charge it holds already: a charge
// is never taken on a charge), and the sale totalled again; inside the
// caller's transaction, with the sale locked. A sale has one charge: the
// first one it holds takes the new value (its others go), otherwise the
// item is added. Billed, reopened and billed again at 10 %, 65,90 of goods
// keep one charge of 6,59. The charge.
Currency addServiceCharge(Database& db, qint64 sale, Currency rate, const QString& user,
                          const QDateTime& now = zv::currentDateTime());
// A service-charge item of `charge` added to the sale as it is (the part of
// a table's charge that goes with its goods to a receipt by product).
void insertServiceCharge(Database& db, qint64 sale, Currency charge, const QString& user,
                         const QDateTime& now = zv::currentDateTime());
// Deletes the sale's first visible "TAXA DE SERVICOS" item, when it has one,
// and totals it again; inside the caller's transaction. False when none.
bool removeServiceCharge(Database& db, qint64 sale);

// A sale's service charge as it stands: its item, its value and what it
// was worked out on (what the sale owes without it).
struct ServiceChargeBase {
    QVariant item;  // its CodigoItem
    Currency charge;
    Currency base;
};
// The first visible service charge of `sale`; nothing when it has none.
std::optional<ServiceChargeBase> serviceChargeOf(Database& db, qint64 sale);
// After the goods of `sale` changed (inside the caller's transaction): the
// charge `before` follows them at its own rate, charge × new base ÷ old
// base in cents (6,59 on 65,90; the 52,90 pizza deleted: 1,30 on 13,00),
// and the sale is totalled again. The new charge.
Currency refitServiceCharge(Database& db, qint64 sale, const ServiceChargeBase& before);

struct BillOutcome {
    Currency charge;  // 0 without a charge
    Currency total;   // the table's TotalGeral afterwards
};

// "[F3] Fechar mesa / comanda": the open table `sale` asks for its bill:
// Status "Enviada" and, with a rate, the service charge; in one transaction
// under the table's lock. Refused (OrderRefused) with "Fechamento já
// solicitado" when its bill was asked for already, and when it is no open
// table any more (received or deleted at another station).
BillOutcome requestBill(Database& db, qint64 sale, std::optional<Currency> rate, const QString& user,
                        const QDateTime& now = zv::currentDateTime());

// What a reopening did, for the message that ends it.
struct ReopenOutcome {
    QString table;               // the table's number
    bool chargeRemoved = false;  // a service charge was taken off
    Currency total;              // the table's total afterwards
};

// "Reabrir Mesa": the table is open again (Status "Aberta", the customer's
// document FaxCliente emptied) and, with `dropCharge`, loses its first
// service charge; one transaction. Refused when it is no table or was
// received or deleted meanwhile.
ReopenOutcome reopenTable(Database& db, qint64 sale, bool dropCharge);
// "Mesa 3 reaberta. A taxa de serviço foi retirada. Total: R$ 83,44."
QString reopenedText(const ReopenOutcome& outcome, bool dropCharge);

}  // namespace zv::orders
