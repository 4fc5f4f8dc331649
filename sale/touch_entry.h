// Products added to the current sale by a touch on a tile of the touch
// tabs. "Touch Mod.1" tiles carry only their product's key (Cad_prod.Indice
// as text); a "Touch Mod.2 / Híbrido" tile is the current row of the
// catalogue's product result.
//
//   TileActions a{[&] { screen.inserirClick(); }, [&] { screen.CalcularClick(); }};
//   addFromKey(tileKey, lookup, options, a);   // Mod.1
//   addFromGrid(CadProd3, options, a);         // Mod.2
//
// A touch asks the quantity (itemEntryHooks().askQuantity), then raises the
// quantity of the first equal item when "Agrupar itens na venda" is on, or
// writes a new item row: ValorTotal = Quant × ValorUnit, four decimals.
// Totals run after every change; DM1->CadProd then stands on the first
// product with the added product's description, with its add-on list, and
// a new row opens the add-on dialog when that list has rows.
//
// The two families differ:
//                       Mod.1                         Mod.2
//   checks, in order    register, login, product,     register, seller, login,
//                       sale state                    sale state, product
//   cancelled quantity  the text "0"                  the value 0
//   grouped: item time  set only when empty           always now
//   price               price 2 or normal             price 2, promotion in its
//                                                     date and hours, normal
//   afterwards          nothing                       group add-on dialog when
//                                                     the product's ISS is set
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "sale/item_entry.h"

namespace zv {

class Dataset;

// The sale screen's operations a touch runs.
struct TileActions {
    std::function<void()> newSale;    // "NOVA VENDA"
    std::function<void()> calculate;  // "[F9] CALCULAR"
};

enum class TileOutcome {
    Added,           // a new row
    Grouped,         // the quantity of an equal row raised
    RegisterClosed,  // "Caixa não aberto"
    NotLoggedIn,     // the sale is not active: a new sale was started
    NoProduct,       // an empty tile, an unknown key or an empty result: nothing said
    SaleClosed,      // cancelled or transmitted: "Comanda em status de transmição"
    Cancelled,       // quantity cancelled
    BadQuantity,     // the quantity is not a number (message shown)
    Failed,          // the row could not be written (message shown, nothing kept)
};

// The sale is active while a user is logged in; otherwise the information
// "Esta venda não está ativa no processo. O sistema irá abrir uma nova venda
// para você." and a new sale. True when active.
bool requireActiveSale(const TileActions& actions);

// Unit prices of a new row.
Currency mod1Price(const ProductRow& p, bool usePrice2);
// Throws EZvPromotionError when the promotion's last day or hours cannot be read.
Currency mod2Price(const ProductRow& p, bool usePrice2, const QDateTime& now);

// "Data: 15/03/2025 12:00:00", the hint of an item's description.
QString itemTimeHint(const QDateTime& data);

// Mod.1: the product whose Indice is `key` (looked up on `lookup`, the
// screen's CadProd1).
TileOutcome addFromKey(const QString& key, Dataset& lookup, const EntryOptions& options,
                       const TileActions& actions, const QDateTime& now = zv::currentDateTime());
// Mod.2: the current row of `products` (the catalogue's CadProd3).
TileOutcome addFromGrid(Dataset& products, const EntryOptions& options, const TileActions& actions,
                        const QDateTime& now = zv::currentDateTime());

}  // namespace zv
