// Open orders that will not be paid on the sale screen: deleting one, and
// finishing every open delivery or pickup as paid in cash at once.
#pragma once

#include <QString>

#include <vector>

#include "payment/payment_lines.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "station/operator.h"

namespace zv::orders {

enum class PlaceList { Deliveries, Pickups };

// The open deliveries (Status2 "Entrega", "Aberta" or sent with a courier,
// "Enviada") or the open pickups ("Balcão", "Aberta"), by time.
void loadPlaceList(Dataset& list, PlaceList which);

// "Liberar": the password typed unlocks the sales grid and the delete
// buttons when it is the password of an administrator whose
// IndicesParcelas is "Sim".
bool unlocksSalesGrid(Database& db, const QString& typed);

// Whether a user may delete open orders (ExcluirLimpar not "Não").
bool mayDeleteOrders(const UserRecord& user);
// Whether the password typed is that of a user who may delete them.
bool approvesDeletion(Database& db, const QString& typed);

// The rows of an open order, locked by the caller, gone: the stock its
// items took given back in `user`'s name, its items with their add-ons,
// its payment rows and its row.
void removeOrderRows(Database& db, qint64 sale, const QString& user);

// Refuses (OrderRefused) deleting the open order `sale`, locked by the
// caller, while it holds money: a paid advance, or a PIX charge that may
// be paid. `what` names it as the message opens ("A comanda 12").
void refuseHeldMoney(Database& db, qint64 sale, const QString& what);

// Deletes the order with its items (and their add-ons) and payment rows,
// the stock its items took given back in `user`'s name (nothing of it
// stays behind, counted as sold or as a sale without items), under the
// table-number lock and the row's own. Refused (OrderRefused) when it is no
// longer an open order: another station received or deleted it meanwhile,
// and when it holds money: a paid advance, or a PIX charge that may be paid.
void deleteOrder(Database& db, qint64 sale, const QString& user = {});

struct FinishOutcome {
    int finished = 0;  // now "Faturada"
    int skipped = 0;   // cash row already holding an amount, or no cash method
    std::vector<qint64> finishedOrders;  // the orders finished, in order
    // Those of them paid by a method that makes the NFC-e due (marked
    // fiscal, TabFormas.Desconsiderar 1): their notes are still to be issued.
    std::vector<qint64> notesDue;
    // Orders still open that were left so, in order: their cash row already
    // holds an amount (a composition launched, say), or they have no cash
    // row. An order that is no longer open is not among them.
    std::vector<qint64> leftWithAmount, leftWithoutCash;
    // Orders left open because their lines cannot pay them as they stand,
    // each with the reason ("há uma cobrança PIX em aberto, ...").
    std::vector<std::pair<qint64, QString>> leftWithReason;
};

// What the PIX charges and advances of an order are, for its bulk finish.
struct BulkPix {
    Currency confirmed;            // its charges confirmed paid
    bool open = false;             // a charge the customer may still pay
    bool refundInProcess = false;  // a refund under way
    Currency advances;             // paid in advance on it
};

// How an order's payment lines pay it in a bulk finish.
struct BulkSettlement {
    bool finish = false;
    std::vector<PaymentLine> lines;  // the lines to write, when it finishes
    bool withoutTaker = false;       // no line of the method that takes what is left
    bool takerHeldAmount = false;    // that line already holds an amount
    QString reason;                  // otherwise why it stays open, in Portuguese
};

// The lines of an order that owes `due`, as the bulk finish pays it: a PIX
// charge paid is its PIX line; the other lines stay as composed (never past
// `due`: only the taker gives way); the line whose method begins with
// `takerPrefix` (any case), empty until now, takes what is left, in cents,
// so that the lines equal `due`. The order stays open, with the reason, when
// it owes less than nothing (advances past its goods), has a PIX charge open
// or a refund under way, a PIX amount no charge paid, a credit line (it
// needs its instalments), a prepaid-card line (it needs the card), or lines
// past `due`.
BulkSettlement settleForBulkFinish(std::vector<PaymentLine> lines, Currency due, const QString& takerPrefix,
                                   const BulkPix& pix);

// "Finalizar todas": every order of the list gets its payment rows when it
// has none; an order whose cash row ("Dinheiro...", any case) is 0 or less
// and whose lines can pay it (settleForBulkFinish) is paid on them, the cash
// row taking what is left of what it owes, and becomes "Faturada" with
// Status2 emptied, dated the moment it is finished. One history row per order
// ("O USUÁRIO: " + user + " SALVOU UMA VENDA"). All in one transaction.
FinishOutcome finishAll(Database& db, PlaceList which, const QString& user);
// The same for the orders `codes` that a list shows, in that order. An order
// that is no longer open in its list (finished or deleted at another
// station meanwhile) is left alone and counted as skipped, without history.
FinishOutcome finishListed(Database& db, PlaceList which, const std::vector<qint64>& codes,
                           const QString& user);
// "Finalizar todas" of the iFood page: the same for the iFood orders `codes`
// still listed (Status2 "IFOOD", Status3 empty), paid through the method
// whose name begins with "IFood" (any case); the order's FormaPGTO "IFood".
FinishOutcome finishIfoodOrders(Database& db, const std::vector<qint64>& codes, const QString& user);

}  // namespace zv::orders
