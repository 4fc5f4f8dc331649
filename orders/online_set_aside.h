// Orders of the online-ordering service that cannot be taken in (a text
// too long or holding a NUL character, an item that is no product of the
// shop, a number that is none or no table) are set aside: they stay
// waiting in the service, untouched, and the polls pass over them so that
// every other order goes on being taken in. The shop's table
// PedidosSeparados keeps each by its code in the service, with the reason
// and a fingerprint of what the service held for it: an order the service
// changes since is tried again, and so is one the operator asks for again
// once what the reason names is mended here (a product added to the
// catalogue, ProdutoZP.txt).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace zv {
class Database;
}

namespace zv::orders {

struct SetAsideOrder {
    QString order;   // its code in the service
    QString reason;  // Portuguese, what could not be taken
    QDateTime when;
};

// Whether the order `order` is set aside with the same `fingerprint`: the
// poll passes over it.
bool stillSetAside(Database& db, const QString& order, const QString& fingerprint);
// Sets the order aside (again); true when it was not set aside yet, or was
// for another content of the service (a new fault, to be said).
bool setAsideOrder(Database& db, const SetAsideOrder& order, const QString& fingerprint);
// The order no longer set aside: taken in, or asked for again.
void clearSetAside(Database& db, const QString& order);
// Marks set aside before `before` of orders not in `waiting` (the orders
// still waiting in the service) are dropped: the service no longer offers
// them.
void dropSetAsideNotWaiting(Database& db, const QStringList& waiting, const QDateTime& before);
// Every order set aside, oldest first.
std::vector<SetAsideOrder> setAsideOrders(Database& db);

// "O pedido 12 do Zarpo foi separado: <reason>."
QString setAsideText(const SetAsideOrder& order);
// What the operator can do about set-aside orders.
QString setAsideAdvice();

}  // namespace zv::orders
