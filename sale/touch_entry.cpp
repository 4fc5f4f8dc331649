/*
 * Adds a product chosen on the touch screen to the current sale. addFromKey finds the product by
 * its Indice and addFromGrid takes the current row of a product dataset; both pass the register,
 * login and sale checks and then hand over to addProduct. That asks the quantity, raises an
 * existing row or appends a new one, has the totals calculated and reloads DM1->CadProd so that
 * the add-ons can be offered. The steps share DM1's datasets and the login state, so their order
 * matters. The TileOutcome tells the caller where the path ended.
 */
#include "sale/touch_entry.h"

#include <stdexcept>

#include "app/login.h"
#include "books/sale_state.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/dialogs.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
#include "station/login_state.h"

namespace zv {

namespace {

// Mod1 is the path of addFromKey, Mod2 that of addFromGrid. They differ in the unit price, in how
// a zero quantity cancels and in when a grouped row gets a new time.
enum class Family { Mod1, Mod2 };

// Cancelled and transmitted sales take no more items.
bool saleOpenForItems() {
    Dataset& venda = DM1->Venda;
    // The row's fields are read further down, so a closed or empty dataset has to be turned away
    // first.
    if (!venda.isOpen() || venda.isEmpty()) {
        dialogs::warning(noActiveSaleText());
        return false;
    }
    if (itemsFinal(saleStateOfRow(venda["Status"].asString(), venda["Transmitido"].asString()))) {
        dialogs::message(QStringLiteral("Comanda em status de transmição"));
        return false;
    }
    return true;
}

// DM1->CadProd on the products (not raw material) of the added product's
// description; its current row brings its add-on list.
void reloadProductOf(const QString& descricao) {
    const Dialect& d = DM1->Database->dialect();
    DM1->CadProd.open(QStringLiteral("Select * from Cad_prod where %1 <> %2 and %3 = %4")
                          .arg(d.fold(QStringLiteral("tipoproduto")), d.fold(QStringLiteral(":PAR1")),
                               d.fold(QStringLiteral("descricao")), d.fold(QStringLiteral(":PAR2"))),
                      {{"PAR1", QStringLiteral("Matéria")}, {"PAR2", descricao}});
}

// Nothing of a failed write is kept; the reason is shown.
TileOutcome failed(const QString& why) {
    // The items are reloaded before the message box, so the list no longer holds the failed change
    // while the user reads the reason.
    reloadItemsAfterFailure();
    dialogs::error(why);
    return TileOutcome::Failed;
}

// The add-on list goes with CadProd's current row, so the answer fits the added product only after
// reloadProductOf.
bool hasAddOns() { return DM1->AtacDados.isOpen() && !DM1->AtacDados.isEmpty(); }

// Quantity, grouping or a new row, totals, the product's add-ons.
TileOutcome addProduct(Family family, const ProductRow& p, const EntryOptions& options,
                       const TileActions& actions, const QDateTime& now) {
    const QString text = itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1"));
    // Mod1 compares the typed text itself, before it is parsed; Mod2 tests the parsed value
    // further down, so whatever reads as zero cancels there.
    if (family == Family::Mod1 && text == QStringLiteral("0")) return TileOutcome::Cancelled;
    const std::optional<Currency> quantity = readQuantity(text);
    if (!quantity) {
        dialogs::error(notANumberMessage(text));
        return TileOutcome::BadQuantity;
    }
    // No item is worth less than nothing.
    if (*quantity < Currency()) {
        dialogs::error(QStringLiteral("A quantidade %1 é negativa: digite 1 ou mais.").arg(text.trimmed()));
        return TileOutcome::BadQuantity;
    }
    if (family == Family::Mod2 && quantity->isZero()) return TileOutcome::Cancelled;

    Dataset& items = DM1->VendaDados;
    // locate also moves the dataset to the row it finds, and the grouping branch below works on
    // that current row. With grouping off, or no row of this product, a new row is appended.
    const bool grouping =
        options.group && items.isOpen() && items.locate(QStringLiteral("CodigoProduto"), p.indiceText());
    try {
        if (grouping) {
            // The row keeps its own unit price; the product's present price is not consulted. A
            // row of 2 at 7,50 plus 1 becomes 3 and 22,50. Both amounts are worked out before
            // edit(), so arithmetic that throws does not leave the row half changed.
            const Currency quant = items["Quant"].asCurrency() + *quantity;
            const Currency total = productRounded(quant, items["ValorUnit"].asCurrency(), 2);
            items.edit();
            // Mod2 moves the row's time to the latest addition, while Mod1 keeps the first time
            // and only fills in a missing one.
            if (family == Family::Mod2 || items["Data"].isNull()) items["Data"].setDateTime(now);
            items["Quant"].setCurrency(quant);
            items["ValorTotal"].setCurrency(total);
            items.post();
            items.rereadRow(items.currentIndex());
            itemsWrittenByRow();
        } else {
            const Currency unit = family == Family::Mod1 ? mod1Price(p, options.usePrice2)
                                                         : mod2Price(p, options.usePrice2, now);
            appendItemRow(p, now, newRowAmounts(*quantity, unit));
        }
    } catch (const DbError& e) {
        return failed(e.message());
    } catch (const EZvException& e) {
        return failed(QString::fromStdString(e.Message()));
    } catch (const std::overflow_error& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    // Reached only when the write succeeded, for a grouped row as well as a new one.
    if (actions.calculate) actions.calculate();
    reloadProductOf(p.descricao);
    // Raising the quantity of an existing row does not offer the add-ons again.
    if (grouping) return TileOutcome::Grouped;
    if (hasAddOns()) itemEntryHooks().showAddOns(options.addOnsByGroup);
    return TileOutcome::Added;
}

}  // namespace

// Both the user and the branch must be logged in. Otherwise the result is false even after newSale
// has run, so the current attempt is dropped and the product has to be chosen again.
bool requireActiveSale(const TileActions& actions) {
    const LoginState& login = loginState();
    if (login.user != notLoggedIn() && login.branch != notLoggedIn()) return true;
    dialogs::information(QStringLiteral(
        "Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você."));
    if (actions.newSale) actions.newSale();
    return false;
}

// Takes no date, so unlike mod2Price it never applies a promotion.
Currency mod1Price(const ProductRow& p, bool usePrice2) {
    return usePrice2 ? p.precoVendaR : p.precoVendaVarR;
}

Currency mod2Price(const ProductRow& p, bool usePrice2, const QDateTime& now) {
    // The price the code field shows: price 2, the promotion in its date and
    // hours, the normal price.
    return shownPrice(p, usePrice2, now);
}

// An invalid date formats as an empty text, which leaves just the label.
QString itemTimeHint(const QDateTime& data) {
    return QStringLiteral("Data: ") + data.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

TileOutcome addFromKey(const QString& key, Dataset& lookup, const EntryOptions& options,
                       const TileActions& actions, const QDateTime& now) {
    if (!requireOpenRegister()) return TileOutcome::RegisterClosed;
    if (!requireActiveSale(actions)) return TileOutcome::NotLoggedIn;
    const Dialect& d = lookup.database()->dialect();
    // Indice is compared as text, so a key that is not a number simply finds nothing. The caller's
    // dataset is left open on the result.
    lookup.open(
        QStringLiteral("select * from cad_prod where %1 = :PAR1").arg(d.asText(QStringLiteral("indice"))),
        {{"PAR1", key}});
    const ProductRow p = productOf(lookup);
    if (!p.found()) return TileOutcome::NoProduct;
    // Checked after the lookup, so an unknown key returns NoProduct without any message about the
    // sale; addFromGrid checks the sale first.
    if (!saleOpenForItems()) return TileOutcome::SaleClosed;
    return addProduct(Family::Mod1, p, options, actions, now);
}

TileOutcome addFromGrid(Dataset& products, const EntryOptions& options, const TileActions& actions,
                        const QDateTime& now) {
    if (!requireOpenRegister()) return TileOutcome::RegisterClosed;
    // A missing seller is assigned only when there is a sale row to assign it to, and before the
    // login check can end the call.
    if (loginState().seller == notLoggedIn() && DM1->Venda.isOpen() && !DM1->Venda.isEmpty())
        assignSellerWhenMissing();
    if (!requireActiveSale(actions)) return TileOutcome::NotLoggedIn;
    if (!saleOpenForItems()) return TileOutcome::SaleClosed;
    // The product is copied out first because addProduct reopens DM1->CadProd, which would change
    // the current row if `products` is that dataset.
    const ProductRow p = productOf(products);
    if (!p.found()) return TileOutcome::NoProduct;
    const TileOutcome r = addProduct(Family::Mod2, p, options, actions, now);
    if (r == TileOutcome::Added) {
        // CadProd now holds what reloadProductOf loaded, not necessarily the grid's row. A filled
        // ISS asks for the add-ons with true, whatever options.addOnsByGroup says; grouped rows do
        // not get here.
        if (DM1->CadProd.isOpen() && !DM1->CadProd.isEmpty() && !DM1->CadProd[QStringLiteral("ISS")].isNull())
            itemEntryHooks().showAddOns(true);
    }
    return r;
}

}  // namespace zv
