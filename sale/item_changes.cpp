/*
 * Changes the items of the current sale for the operator: deletes one, steps or sets its quantity,
 * raises its price or sets its total. An operation first runs its guards and prompts, then writes
 * through commitChange, which puts the item and the service charge in one transaction and keeps
 * them only if the sale's rules accept the result. Totals are recalculated after the commit. The
 * operations share the cursor of DM1's item list and act on whichever row is current, so the key
 * is used to return to the item after a reload.
 */
#include "sale/item_changes.h"

#include <QDateTime>

#include "app/login.h"
#include "books/money_rules.h"
#include "books/sale_state.h"
#include "books/tab_money_rules.h"
#include "orders/table_close.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"
#include "sale/current_sale.h"
#include "sale/item_entry.h"
#include "station/action_log.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/station_settings.h"

namespace zv {

namespace {

// Compared with the whole of ClassFiscal: it matches a row holding just this marker, not a longer
// text that begins with it.
const QString kHidden = QStringLiteral("(IA)");
// A flag file: while it exists, deleteItem accepts a sale with an amount in DescontoReal.
// toggleDeletePermission creates and removes it.
const QString kPermissionFile = QStringLiteral("PE.tvk");

Dataset& items() { return DM1->VendaDados; }

// The value typed in the quantity prompt, which starts with `initial`; an
// error when it is no number.
std::optional<Currency> askValue(const QString& caption, const QString& initial) {
    const QString text = itemEntryHooks().askQuantity(caption, initial);
    // Only text that is no number is refused here; zero and negative values reach the caller,
    // which decides what they mean.
    const std::optional<Currency> v = readQuantity(text);
    if (!v) dialogs::error(notANumberMessage(text));
    return v;
}

// The amount of money typed in the quantity prompt, which starts with
// `initial`: whole cents, no sign, within the counter's limit (refused
// with what to type otherwise: "0,004" is no amount); "0" is the prompt
// cancelled.
std::optional<Currency> askAmount(const QString& caption, const QString& initial, const QString& what) {
    const QString text = itemEntryHooks().askQuantity(caption, initial);
    Currency v;
    if (const MoneyCheck c = checkTypedAmount(text, what, &v); !c) {
        dialogs::error(c.refusal);
        return std::nullopt;
    }
    return v;
}

// Gives back the stock taken for the item (its product's QtdEstoque and QuantCD).
void returnStock(Database& db, const QString& codigoProduto, Currency quant) {
    const Dialect& d = db.dialect();
    Dataset product(&db,
                    QStringLiteral("Select * from Cad_prod where %1 <> %2 and %3 = :PAR2")
                        .arg(d.fold(QStringLiteral("tipoproduto")), d.fold(QStringLiteral(":PAR1")),
                             d.asText(QStringLiteral("indice"))),
                    QStringLiteral("Cad_prod"));
    product.setParam(QStringLiteral("PAR1"), QStringLiteral("Matéria"));
    product.setParam(QStringLiteral("PAR2"), codigoProduto);
    product.open();
    // A product that is not found, or is of type "Matéria", has nothing given back, and the
    // deletion goes on without an error.
    if (product.isEmpty()) return;
    product.edit();
    // Both counters rise by the same quantity. This runs inside deleteItem's transaction, so the
    // stock comes back only if the deletion is committed.
    product["QtdEstoque"].setCurrency(product["QtdEstoque"].asCurrency() + quant);
    product["QuantCD"].setCurrency(product["QuantCD"].asCurrency() + quant);
    product.post();
}

// Removes the item's add-on rows and, for each, the first hidden row of the
// sale with the same description.
void removeAddOns(Database& db, const QVariant& codigoItem, qint64 sale) {
    const Dialect& d = db.dialect();
    Dataset addOns(
        &db,
        QStringLiteral("Select * from TempAdicional where idvendadados = :PAR1 order by tipo, descricao"),
        QStringLiteral("TempAdicional"));
    addOns.setParam(QStringLiteral("PAR1"), codigoItem);
    addOns.open();
    for (addOns.first(); !addOns.eof(); addOns.next()) {
        // The description is escaped so that a % or _ in a name matches only itself. Each round
        // deletes its match before the next search: two add-ons with the same description
        // therefore take two different hidden rows, lowest CodigoItem first.
        const QVariant hidden = db.scalar(
            QStringLiteral("Select TOP 1 CodigoItem from VendaDados where codigovenda = :PAR1 and %1 and "
                           "ClassFiscal = :PAR3 order by CodigoItem")
                .arg(d.like(QStringLiteral("descricao"), QStringLiteral(":PAR2"))),
            {{"PAR1", sale}, {"PAR2", escapeLike(addOns["Descricao"].asString())}, {"PAR3", kHidden}});
        // An add-on need not have a hidden row in the sale; its own TempAdicional row is deleted
        // either way.
        if (hidden.isValid() && !hidden.isNull())
            db.execute(QStringLiteral("delete from VendaDados where CodigoItem = :PAR1"), {{"PAR1", hidden}});
        db.execute(QStringLiteral("delete from TempAdicional where ID = :PAR1"),
                   {{"PAR1", addOns["ID"].value()}});
    }
}

// Whether the sale still has an item the list shows.
bool hasVisibleItems(Database& db, qint64 sale) {
    // Null is tested apart because in SQL a comparison with null is not true: without it, items
    // that have no kitchen text would not be counted.
    return db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and "
                                    "(ClassFiscal <> :H or ClassFiscal is null)"),
                     {{"PAR1", sale}, {"H", kHidden}})
               .toLongLong() > 0;
}

// The item's values as they are to be written: within the money rules
// (never negative, never past R$ 999.999,99); a refusal is said.
bool itemValuesAllowed(Currency unit, Currency total) {
    // The unit price needs its own check, since a quantity below 1 makes it larger than the total:
    // 0,25 at 80,00 totals only 20,00.
    MoneyCheck c = checkAmount(total, QStringLiteral("O valor total do item"));
    if (c) c = checkAmount(unit, QStringLiteral("O preço do item"));
    if (!c) dialogs::error(c.refusal);
    return c.ok();
}

}  // namespace

// Runs `write` on the item whose key is `changed`, and reports in two ways: false when the sale's
// rules refuse the result, already said to the operator, and an exception when the write itself
// fails. Callers recalculate the totals only after true.
bool ItemChanges::commitChange(const QVariant& changed, const std::function<void()>& write) {
    Database& db = *DM1->Database;
    const qint64 code = DM1->Venda["Codigo"].asInt64();
    QString refusal;
    try {
        Transaction tx(db);
        // The service charge follows the goods, unless it is the item changed.
        std::optional<orders::ServiceChargeBase> charge = orders::serviceChargeOf(db, code);
        // The charge's base was read before the write, while the goods were still the old ones.
        // When the charge itself is being edited or deleted it is left out, or the refit would
        // work against the operator's own change.
        if (charge && charge->item.toLongLong() == changed.toLongLong()) charge.reset();
        write();
        if (charge) orders::refitServiceCharge(db, code, *charge);
        // The rules judge the sale as it stands after the write and the refit, still uncommitted.
        // On a refusal the commit is skipped, and the transaction ends with this block, before the
        // reload below reads the list.
        refusal = itemChangeRefusal(db, code);
        if (refusal.isEmpty()) tx.commit();
    } catch (...) {
        // All or nothing: the list shows what the database kept.
        sale_.reload();
        // The transaction is already gone when the handler starts, so the reload shows the kept
        // rows; the error then goes on to the caller.
        throw;
    }
    if (!refusal.isEmpty()) {
        sale_.reload();
        dialogs::error(refusal);
        return false;
    }
    // Reached only once the change is committed; a refused or failed write never gets here.
    itemsWrittenByRow();
    return true;
}

bool ItemChanges::itemsCheck() {
    if (items().isOpen() && !items().isEmpty()) return true;
    dialogs::message(QStringLiteral("Nenhum item registrado"));
    return false;
}

bool ItemChanges::saleCheck() {
    Dataset& venda = DM1->Venda;
    // Status and Transmitido decide together whether the items are final, so both are read from
    // the current sale row.
    if (!itemsFinal(saleStateOfRow(venda["Status"].asString(), venda["Transmitido"].asString()))) return true;
    dialogs::message(QStringLiteral("Comanda em status de transmição"));
    return false;
}

void ItemChanges::totalsKeeping(const QVariant& codigoItem) {
    // Calculating reloads the list, which may leave another row current. Without going back by
    // key, the operator's next command would change a different item.
    sale_.calculate();
    if (items().isOpen()) items().locate(QStringLiteral("CodigoItem"), codigoItem);
}

// Asks everything before writing anything: refusals, a supervisor's approval where needed, and the
// confirmation all come ahead of the transaction. True means the item is gone and the totals are
// recalculated.
bool ItemChanges::deleteItem(bool formato72) {
    if (!requireOpenRegister() || !itemsCheck()) return false;
    Dataset& venda = DM1->Venda;
    Dataset& item = items();
    // The partial payment is kept as text; one that cannot be read as an amount counts as zero and
    // does not block.
    if (Currency::parseAny(state_.parcial.toStdString()).value_or(Currency()) != Currency()) {
        dialogs::error(QStringLiteral("Você não pode mais excluir itens de uma venda com pagamento parcial"));
        return false;
    }
    // Only DescontoReal is looked at here, and the flag file lifts this refusal alone: a partial
    // payment still blocks the deletion.
    if (venda["DescontoReal"].asCurrency() > Currency() && !station::flag(kPermissionFile)) {
        dialogs::error(
            QStringLiteral("Você não pode mais excluir itens de uma venda com DESCONTO INFORMADO"));
        return false;
    }
    if (item["Local"].asString() == QStringLiteral("*") ||
        venda["Status"].asString() == QStringLiteral("Aberta")) {
        // A supervisor's word for an item the kitchen already has, or for an open table.
        if (!requestApproval(Approval::DeletePrintedItem).approved) return false;
    }
    // Any text in Transmitido stops the deletion, even after a supervisor has approved it.
    if (!venda["Transmitido"].asString().isEmpty()) {
        dialogs::message(
            QStringLiteral("Você não pode modificar uma venda com status de transmissão ou em Aberto"));
        return false;
    }
    if (!dialogs::confirm(QStringLiteral("Você tem certesa que deseja excluir esse item?"))) return false;
    // Copied now because the log sentence is written after the row has gone from the list.
    const QString description = item["Descricao"].asString();
    // A refusal leaves everything as it was: checked before anything changes.
    if (description.left(9) == QStringLiteral("CANCELADO")) {
        dialogs::message(QStringLiteral("Você não pode cancelar um item cancelado"));
        return false;
    }

    Database& db = *DM1->Database;
    const QString code = venda["Codigo"].asString();
    if (!commitChange(item["CodigoItem"].value(), [&] {
            // Stock and add-ons are handled before the removal because they read the item's own
            // fields; afterwards the list no longer stands on this row.
            if (item["Estoque"].asString() == QStringLiteral("*"))
                returnStock(db, item["CodigoProduto"].asString(), item["Quant"].asCurrency());
            // Under formato72 the item's TempAdicional rows and hidden rows are left alone, and
            // only the item row is removed.
            if (!formato72) removeAddOns(db, item["CodigoItem"].value(), venda["Codigo"].asInt64());
            item.remove();
            // The discount was the goods': it goes with the last of them,
            // and the next item rung up starts a sale without one.
            if (!hasVisibleItems(db, venda["Codigo"].asInt64()) &&
                (venda["DescontoReal"].asCurrency() > Currency() || venda["DescontoCento"].asCurrency() > Currency())) {
                // Cleared in the same transaction as the item, so a refused deletion keeps the
                // discount too. Hidden rows that remain do not count as goods here.
                venda.edit();
                venda["DescontoReal"].setCurrency(Currency());
                venda["DescontoCento"].setCurrency(Currency());
                venda.post();
            }
        }))
        return false;
    sale_.calculate();
    // Logged after the commit, so the log names only deletions that took effect.
    actionLog().writeSentence(QStringLiteral("Produto excluido: \"") + description +
                              QStringLiteral("\" da comanda: ") + code);
    return true;
}

// The common end of the quantity and price changes. It takes the three values as given and does
// not check that they agree, so the caller must work out the one that follows from the other two.
bool ItemChanges::writeValues(Currency quant, Currency unit, Currency total, bool stamp) {
    Dataset& item = items();
    // Checked before the transaction opens: values outside the money rules are refused with the
    // row untouched.
    if (!itemValuesAllowed(unit, total)) return false;
    const QVariant id = item["CodigoItem"].value();
    if (!commitChange(id, [&] {
            item.edit();
            item["Quant"].setCurrency(quant);
            item["ValorUnit"].setCurrency(unit);
            item["ValorTotal"].setCurrency(total);
            // Only the one-unit steps ask for the stamp; a typed quantity, price or total keeps
            // the item's date.
            if (stamp) item["Data"].setDateTime(zv::currentDateTime());
            item.post();
        }))
        return false;
    // The row is read back from the database before the totals are calculated, so the list holds
    // the values as stored.
    if (items().locate(QStringLiteral("CodigoItem"), id)) items().rereadRow(items().currentIndex());
    totalsKeeping(id);
    return true;
}

// Keeps the unit price and recomputes the total: 2,5 at 4,00 stepped by 1 becomes 3,5 and 14,00.
// It sets no lower bound of its own; removeOneUnit checks that before stepping down.
bool ItemChanges::stepQuantity(int units) {
    Dataset& item = items();
    const Currency quant = item["Quant"].asCurrency() + Currency(units);
    const Currency unit = item["ValorUnit"].asCurrency();
    return writeValues(quant, unit, unit * quant, true);
}

bool ItemChanges::addOneUnit() {
    if (!requireOpenRegister() || !itemsCheck() || !saleCheck()) return false;
    return stepQuantity(1);
}

// True means that something was written, which may be only the removed discount: the quantity can
// stay as it was.
bool ItemChanges::removeOneUnit() {
    if (!requireOpenRegister() || !itemsCheck() || !saleCheck()) return false;
    Dataset& venda = DM1->Venda;
    const QVariant id = items()["CodigoItem"].value();
    bool changed = false;
    if (venda["DescontoReal"].asCurrency() > Currency() || venda["DescontoCento"].asCurrency() > Currency()) {
        if (dialogs::ask(DialogKind::Warning,
                         QStringLiteral("Essa ação excluirá o desconto. Deseja continuar?")) !=
            DialogButton::Ok)
            return false;
        // Written apart from the item's change and before it, so the discount stays removed even
        // if the quantity then cannot go down or the step is refused.
        venda.edit();
        venda["DescontoReal"].setCurrency(Currency());
        venda["DescontoCento"].setCurrency(Currency());
        venda.post();
        state_.desc = QStringLiteral("0,00");
        // The totals reload the list: the item the operator chose stays current.
        totalsKeeping(id);
        changed = true;
    }
    Dataset& item = items();
    // The reload may have left the list empty or on another row. Stepping then would take a unit
    // from an item the operator did not choose.
    if (item.isEmpty() || item["CodigoItem"].value() != id) return changed;
    // The quantity is rounded to a whole number for this test alone: 1,4 counts as 1 and stays,
    // while 1,6 counts as 2 and steps down to 0,6. The last unit is never taken here; that is
    // deleteItem's work.
    if (item["Quant"].asCurrency().rounded(0) <= Currency(1)) return changed;
    return stepQuantity(-1) || changed;
}

bool ItemChanges::changeQuantity() {
    if (!requireOpenRegister() || !itemsCheck() || !saleCheck()) return false;
    Dataset& item = items();
    const std::optional<Currency> quant =
        askValue(QStringLiteral("Quantidade"), plainQuantity(item["Quant"].asCurrency()));
    if (!quant || quant->isZero()) return false;  // "0": the prompt was cancelled
    if (*quant < Currency()) {
        dialogs::error(QStringLiteral("A quantidade não pode ser negativa: digite uma quantidade maior que zero."));
        return false;
    }
    // The unit price stays and the total follows: a typed 2,5 at 4,00 gives 10,00.
    const Currency unit = item["ValorUnit"].asCurrency();
    return writeValues(*quant, unit, unit * *quant, false);
}

bool ItemChanges::raiseUnitPrice() {
    if (!requireOpenRegister() || !itemsCheck() || !saleCheck()) return false;
    Dataset& item = items();
    const std::optional<Currency> price =
        askAmount(QStringLiteral("Preço"), QString::fromStdString(item["ValorUnit"].asCurrency().formatBR(2, false)),
                  QStringLiteral("O preço do item"));
    // "0": the prompt was cancelled, and the price stays.
    if (!price || price->isZero()) return false;
    // The price can only go up or stay; typing the current price again passes and is written.
    if (*price < item["ValorUnit"].asCurrency()) {
        dialogs::error(QStringLiteral("Valor menor que o atual"));
        return false;
    }
    const Currency quant = item["Quant"].asCurrency();
    // The quantity stays and the total follows: 3 units raised from 4,00 to 5,00 go from 12,00 to
    // 15,00.
    return writeValues(quant, *price, *price * quant, false);
}

bool ItemChanges::setItemTotal() {
    if (!requireOpenRegister() || !itemsCheck() || !saleCheck()) return false;
    Dataset& item = items();
    const std::optional<Currency> total =
        askAmount(QStringLiteral("Preço"), QString::fromStdString(item["ValorTotal"].asCurrency().formatBR(2, false)),
                  QStringLiteral("O valor total do item"));
    if (!total || total->isZero()) return false;  // "0": the prompt was cancelled
    // Here the unit price stays and the quantity gives way: a typed total of 30,00 at 12,00 makes
    // it 2,5. A unit price of zero is refused first, as there would be nothing to divide by.
    const Currency unit = item["ValorUnit"].asCurrency();
    if (unit.isZero()) {
        dialogs::error(
            QStringLiteral("O item está com valor unitário zero: a quantidade não pode ser calculada."));
        return false;
    }
    return writeValues(*total / unit, unit, *total, false);
}

bool ItemChanges::toggleDeletePermission() {
    if (!requireOpenRegister()) return false;
    if (!requestApproval(Approval::DeletePermission).approved) return false;
    // The file's existence is the whole setting, so each approved call turns it to the opposite.
    if (station::flag(kPermissionFile))
        station::removeFlag(kPermissionFile);
    else
        station::writeFlag(kPermissionFile);
    dialogs::message(QStringLiteral("Processo concluido"));
    return true;
}

// Gives the panel its captions, not the item's amount. A kitchen text of any kind leads to the
// add-on query, so an item with only a note also ends with the caption for add-ons without value.
PanelTotal panelTotal(Database& db, const QVariant& codigoItem, const QString& classFiscal, bool formato72) {
    PanelTotal out;
    if (classFiscal.isEmpty() || formato72) {
        out.caption = QStringLiteral("Valor Total");
        return out;
    }
    // Each add-on row holds what the item was charged for it (0 on a station
    // whose add-ons are without value).
    const Currency addOns =
        Dialect::readDecimal(
            db.scalar(QStringLiteral(
                          "Select SUM(valortotal) AS VTot from TempAdicional where idvendadados = :PAR1"),
                      {{"PAR1", codigoItem}}))
            .orZero();
    out.withAddOns = true;
    out.caption = QStringLiteral("Valor Total");
    // A sum over no rows is null and was read as zero above, so it takes the same caption as
    // add-ons charged at 0.
    out.addOns = addOns.isZero() ? QStringLiteral("Com Adicionais (sem valor)")
                                 : QStringLiteral("Com Adicionais: ") + QString::fromStdString(addOns.formatBR(2));
    return out;
}

// The inverse of pricing by quantity: 10,00 at a shown unit price of 4,00 gives 2,5. Text that
// does not parse, or a price of zero or less, gives nothing, so the division never meets a zero.
std::optional<Currency> quantityForAmount(const QString& amount, const QString& shownUnitPrice) {
    const auto price = Currency::parseBR(shownUnitPrice.trimmed().toStdString());
    const auto value = Currency::parseBR(amount.trimmed().toStdString());
    if (!price || !value || *price <= Currency()) return std::nullopt;
    return *value / *price;
}

}  // namespace zv
