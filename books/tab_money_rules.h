// The money rules of tables and tabs, beside the rules of a sale
// (money_rules.h): a tab's advances are taken once and never beyond what the
// tab still owes, wherever its goods go; an order that holds money (a paid
// advance, a PIX charge that may be paid) is never deleted or joined away.
//
// An advance is money received by a sale of its own and taken off the bill
// of its tab through its PagamentoAntecipado row. When a receipt by product
// takes goods off the tab, the part of the advances that the goods left on
// the tab no longer cover goes with those goods: the row is split, the part
// going with the receipt (the same advance sale, VendaComanda = the
// receipt), so that the tab and its receipts together are paid their goods
// less the advances exactly once. A receipt that is not paid gives its part
// back to the tab.
//
// The functions work inside the caller's transaction, with the sales
// already locked (lockSale, in the order of their codes).
#pragma once

#include <QString>

#include <vector>

#include "platform/core/currency.h"
#include "platform/db/database.h"

namespace zv {

// A sale's money as its goods make it.
struct TabMoney {
    Currency goods;     // every item, hidden add-on rows too
    Currency net;       // the goods less the discounts, to the cent (amountToPay)
    Currency advances;  // applied advances on it
    bool visibleItems = false;

    // What is still to pay on it: the net less the advances.
    Currency owed() const { return net - advances; }
};
TabMoney tabMoney(Database& db, qint64 sale);

// Before the receipt by product `partial` of the tab `tab` is received: the
// advances the tab's remaining goods do not cover go with the receipt, at
// most the receipt's own net. Returns the amount carried.
Currency carryAdvanceToPartial(Database& db, qint64 tab, qint64 partial);

// The advances that went with `partial` back to `tab` (the receipt was not
// paid, or was cancelled).
void returnAdvanceToTab(Database& db, qint64 partial, qint64 tab);

// One payment line that an advance paid.
struct AdvanceLine {
    QString method;
    QString kind;  // Tipo of the advance sale's line
    Currency value;
};

// The lines of the advance sales that pay `sale`, each advance's part of
// them: the advance sale's lines in their order, the first rows of an
// advance taking the first money (a row's part starts where the rows of
// the same advance before it end). Their sum is tabMoney().advances.
std::vector<AdvanceLine> advanceLinesOf(Database& db, qint64 sale);

// Why the open order `sale` may not be deleted: it holds a paid advance
// (the money would be left with no goods). `what` names it as the message
// opens ("A comanda 12"). Empty when nothing keeps it.
QString heldAdvanceRefusal(Database& db, qint64 sale, const QString& what);

// Why the open order `sale` may not be deleted nor joined into another:
// it has a PIX charge that may be paid. Empty when it has none.
QString openPixRefusal(Database& db, qint64 sale, const QString& what);

// Why an advance of `amount` may not be paid on `tab` now: more than the
// tab still owes (its goods less discounts less the advances already
// paid), or no amount. Empty when it may.
QString advanceRefusal(Database& db, qint64 tab, Currency amount);

// Why the change of an item just written on `sale` (still inside the
// caller's transaction) may not stand: its goods past R$ 999.999,99, its
// money discount past its goods ("diminua o desconto antes"), or what was
// paid on it or may be (its advances, its PIX charges paid or open) past
// what it now comes to, its last item gone included ("lance os itens que
// faltam antes", "cancele a cobrança pelo PIX antes"). Empty when it may.
QString itemChangeRefusal(Database& db, qint64 sale);

// The PIX money a sale holds or may come to hold: its charges confirmed
// paid and the newest charge still open.
Currency pixHeld(Database& db, qint64 sale);

// The amount due of a sale about to be received: never negative. Empty when
// it may be received; otherwise the refusal, naming what to change.
QString dueRefusal(Database& db, qint64 sale);

}  // namespace zv
