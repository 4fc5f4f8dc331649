// Changes of the items of the current sale from the main screen's item list:
// deleting an item (with its rules, supervisor approval, stock return and
// add-on removal), adding or removing one unit, the value changes of the
// context menu and the station's permission to delete items of discounted
// sales (PE.tvk). Each acts on the current row of DM1->VendaDados and ends
// with the totals of the sale when it changed something.
//
// Every change keeps the sale's money right: an item's price and total are
// 0 or more and at most R$ 999.999,99, and so are the sale's goods; a money
// discount never outlives its goods, a tab is never taken below what was
// paid on it in advance (each refused with what to change, nothing
// written); a service charge on the sale follows its goods.
//
//   zv::ItemChanges changes(sale, state);
//   if (changes.deleteItem(formato72)) ...;   // messages and questions are shown
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include "platform/core/currency.h"

namespace zv {

class CurrentSale;
class Database;
struct SaleScreenState;

class ItemChanges {
public:
    ItemChanges(CurrentSale& sale, SaleScreenState& state) : sale_(sale), state_(state) {}

    // "[F2] Excluir Item". Refused: no open register, no items, a partial
    // payment (state.parcial), a value discount without PE.tvk, a printed
    // item or an open table without a supervisor, a transmitted sale, the
    // confirmation declined, an item already "CANCELADO". Otherwise, in one
    // transaction: the stock of an item whose stock was taken goes back, its
    // add-ons go with their hidden rows (unless `formato72`), the row goes,
    // and with the last item the sale's discount; then the totals and the
    // action-log sentence. True when deleted.
    bool deleteItem(bool formato72);

    // The plus and minus of an item panel. Removing a unit from a discounted
    // sale first asks to drop the discount; an item of one unit or less keeps
    // its quantity.
    bool addOneUnit();
    bool removeOneUnit();

    // "Mudar Quantidade": a new quantity (the prompt starts with the item's
    // own), the total following it; "0" (the prompt cancelled) leaves the
    // item as it was.
    bool changeQuantity();
    // "Mudar Valor na venda": a new unit price, not below the current one;
    // the prompt starts with the item's price, and cancelling it keeps it.
    bool raiseUnitPrice();
    // "Mudar valor total (quant. automatica)": a new total; the quantity
    // follows from the unit price.
    bool setItemTotal();

    // "Criar/Excluir Permissão para exclusão": with an administrator's
    // password (and the operator's own right to delete), creates PE.tvk or
    // removes it, then "Processo concluido".
    bool toggleDeletePermission();

private:
    bool itemsCheck();
    bool saleCheck();
    // Writes the change `write` of the item `changed` in one transaction
    // with what follows it on the sale: its service charge refitted to the
    // goods (orders::refitServiceCharge), unless the charge is the item
    // changed; then the sale's money rules (itemChangeRefusal). A refusal is
    // said, nothing stays and the list is read again. True when written.
    bool commitChange(const QVariant& changed, const std::function<void()>& write);
    // The current item's quantity, unit price and total (and its time, with
    // `stamp`), within the money rules; then the totals.
    bool writeValues(Currency quant, Currency unit, Currency total, bool stamp);
    // Quant + units, its total, its time; then the totals.
    bool stepQuantity(int units);
    // Runs the totals and brings the list back to the item `codigoItem`.
    void totalsKeeping(const QVariant& codigoItem);

    CurrentSale& sale_;
    SaleScreenState& state_;
};

// What an item panel shows of the item's add-ons. With add-on rows
// (ClassFiscal not empty, "Formato 7.2" off) the line under the description
// names what they were charged ("Com Adicionais: 4,00", already in the item's
// total) or that they were not ("Com Adicionais (sem valor)"); the total's
// caption stays "Valor Total".
struct PanelTotal {
    bool withAddOns = false;  // the label "Com Adicionais" shows
    QString caption;
    QString addOns;  // the line under the description
};
PanelTotal panelTotal(Database& db, const QVariant& codigoItem, const QString& classFiscal, bool formato72);

// "Mudar Valor": the quantity an amount buys at the unit price shown
// ("1.234,50"); nothing when either does not read or the price is not above 0.
std::optional<Currency> quantityForAmount(const QString& amount, const QString& shownUnitPrice);

}  // namespace zv
