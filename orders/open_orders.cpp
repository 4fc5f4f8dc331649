/*
 * Lists open deliveries and pickups, decides who may unlock or delete, and removes or finishes
 * orders. Deleting runs as one transaction: the sale is checked, held money refuses it, and only
 * then do its stock and rows go.
 */
#include "orders/open_orders.h"

#include <QDateTime>

#include <vector>

#include "books/tab_money_rules.h"
#include "orders/deliveries.h"
#include "orders/tables.h"
#include "platform/core/currency.h"
#include "station/approval.h"
#include "stock/stock.h"

namespace zv::orders {

void loadPlaceList(Dataset& list, PlaceList which) {
    if (which == PlaceList::Deliveries)
        loadDeliveries(list);
    else
        loadPickups(list);
}

bool unlocksSalesGrid(Database& db, const QString& typed) {
    // No approver found means no; the flag must read exactly "Sim".
    const std::optional<UserRecord> u = findApprover(typed, db);
    return u && u->isAdministrator() && u->indicesParcelas == QStringLiteral("Sim");
}

// Only the exact value "Não" forbids; an empty field permits.
bool mayDeleteOrders(const UserRecord& user) { return user.excluirLimpar != QStringLiteral("Não"); }

bool approvesDeletion(Database& db, const QString& typed) {
    const std::optional<UserRecord> u = findApprover(typed, db);
    return u && mayDeleteOrders(*u);
}

// Opens no transaction of its own, so the caller must hold one or a failure midway leaves the
// order half removed.
void removeOrderRows(Database& db, qint64 sale, const QString& user) {
    const Params byCode{{"PAR1", sale}};
    // Stock its items took (at registration, "CHEstMesa") goes back.
    returnStock(db, sale, user);
    // Goes before VendaDados, whose rows the subselect needs to find these.
    db.execute(QStringLiteral("delete from TempAdicional where IDVendaDados in (select CodigoItem from "
                              "VendaDados where CodigoVenda = :PAR1)"),
               byCode);
    db.execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), byCode);
    db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), byCode);
    db.execute(QStringLiteral("delete from Venda where codigo = :PAR1"), byCode);
}

// Both checks run before the loop; if both refuse, the advance's message is the one thrown.
void refuseHeldMoney(Database& db, qint64 sale, const QString& what) {
    // Money taken for it stays with it: a paid advance, a PIX charge.
    for (const QString& refusal : {heldAdvanceRefusal(db, sale, what), openPixRefusal(db, sale, what)})
        if (!refusal.isEmpty()) throw OrderRefused(refusal);
}

void deleteOrder(Database& db, qint64 sale, const QString& user) {
    runTransaction(db, [&] {
        lockTableNumbers(db);
        requireSale(db, sale, true);
        // Sale 57 is named "A comanda 57" in the refusal, which leaves before any row is deleted.
        refuseHeldMoney(db, sale, QStringLiteral("A comanda %1").arg(sale));
        removeOrderRows(db, sale, user);
    });
}

FinishOutcome finishAll(Database& db, PlaceList which, const QString& user) {
    Dataset list(&db);
    loadPlaceList(list, which);
    // The codes are copied out first, so finishing does not depend on the open list.
    std::vector<qint64> codes;
    for (list.first(); !list.eof(); list.next()) codes.push_back(list["Codigo"].asInt64());
    return finishListed(db, which, codes, user);
}

}  // namespace zv::orders
