/*
 * Loads product lists into DM1->CadProd and adds that dataset's current product to the current
 * sale. The load functions differ in the condition, order and limit they hand to loadProducts(),
 * which builds the statement and reopens the dataset. addPickedProduct() then reads the current
 * row, asks for a quantity and takes it through the number, bulk, stock, divide and sale checks
 * before insertRow() posts to DM1->VendaDados. The shared datasets in DM1 connect the steps, so a
 * list has to be loaded before a product can be picked.
 */
#include "sale/product_picker.h"

#include <QRegularExpression>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/item_entry.h"
#include "sale/quantity_scale.h"
#include "station/dm1.h"

namespace zv {
namespace {

// The products that are not raw material, and `more` conditions.
void loadProducts(const QString& more, Params params, const QString& order = {}, long long limit = 0) {
    const Dialect& d = DM1->Database->dialect();
    QString sql = QStringLiteral("Select * from Cad_prod where %1 <> %2")
                      .arg(d.fold(QStringLiteral("tipoproduto")), d.fold(QStringLiteral(":PARM")));
    if (!more.isEmpty()) sql += QStringLiteral(" and ") + more;
    if (!order.isEmpty()) sql += QStringLiteral(" order by ") + order;
    // The limit is applied to the finished statement, after where and order by are in place; 0
    // means no limit.
    if (limit > 0) sql = d.limitRows(sql, limit);
    // params is this function's own copy, so adding PARM leaves the caller's values as they were.
    params.set(QStringLiteral("PARM"), QStringLiteral("Matéria"));
    DM1->CadProd.close();
    DM1->CadProd.open(sql, params);
}

QString orderBy(const QString& column) {
    // A column name cannot be bound as a parameter and ends up in the statement text, so it must
    // look like a plain identifier: "Descricao desc" has a blank and falls back to Descricao.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return DM1->Database->dialect().name(plain.match(column).hasMatch() ? column
                                                                        : QStringLiteral("Descricao"));
}

void insertRow(const ProductRow& p, Currency quant, Currency unit, const QDateTime& now,
               std::optional<Currency> total = std::nullopt) {
    Dataset& items = DM1->VendaDados;
    items.append();
    items["CodigoVenda"].setInt(DM1->Venda["Codigo"].asInt64());
    items["Data"].setDateTime(now);
    items["CodigoProduto"].setString(p.indiceText());
    items["Descricao"].setString(p.descricao);
    items["ValorUnit"].setCurrency(unit);
    items["Local"].setString(p.endereco);
    items["Quant"].setCurrency(quant);
    // A given total is stored as it came; otherwise it is worked out, such as 0,257 × 12,90 =
    // 3,3153, stored as 3,32.
    items["ValorTotal"].setCurrency(total ? *total : productRounded(quant, unit, 2));
    items.post();
}

// The decimals of the unit price of a line sold by its total: the shop's
// CasasDecimaisNFE, 2 when it is empty (or there is no parameter row).
int bulkPriceDecimals() {
    Dataset& param = DM1->TabParametros;
    if (!param.isOpen() || param.isEmpty()) return 2;
    bool ok = false;
    const int n = param["CasasDecimaisNFE"].asString().trimmed().toInt(&ok);
    // "3" gives 3, "7" is held to 4, and text that is no whole number gives 2.
    return ok ? std::clamp(n, 0, 4) : 2;
}

void offerAddOns() {
    if (!DM1->AtacDados.isOpen() || DM1->AtacDados.isEmpty()) return;
    dialogs::information(QStringLiteral("Existe produtos adicionais"));
    itemEntryHooks().showAddOns(false);
}

void run(const std::function<void()>& f) {
    // Calling an empty std::function throws, so a callback that was not set is skipped.
    if (f) f();
}

}  // namespace

void loadFirstProducts() { loadProducts({}, {}, {}, 500); }

void searchProducts(const QString& text) {
    const Dialect& d = DM1->Database->dialect();
    loadProducts(d.likeFolded(QStringLiteral("descricao"), QStringLiteral(":PAR1")),
                 {{"PAR1", likeContains(text)}});
}

void loadAllProducts() { loadProducts({}, {}); }

void loadGroupProducts(const QString& group, const QString& orderColumn) {
    loadProducts(QStringLiteral("grupo = :PAR1"), {{"PAR1", group}}, orderBy(orderColumn));
}

void loadSubgroupProducts(const QString& subgroup, const QString& orderColumn) {
    loadProducts(QStringLiteral("subgrupo = :PAR1"), {{"PAR1", subgroup}}, orderBy(orderColumn));
}

PickOutcome addPickedProduct(const PickerEntry& entry, const QDateTime& now) {
    if (!DM1->CadProd.isOpen() || DM1->CadProd.isEmpty()) {
        dialogs::warning(QStringLiteral("Nenhum produto para inserir"));
        return PickOutcome::NoProducts;
    }
    const ProductRow p = productOf(DM1->CadProd);
    const PickerQuantity asked = itemEntryHooks().askPickerQuantity(p.precoVendaVarR);
    const QString& text = asked.text;
    // "Cancelar" answers "0" (OK never does: a 0 typed becomes 1 there).
    if (text.trimmed() == QStringLiteral("0")) return PickOutcome::Cancelled;
    std::optional<Currency> quantity = readQuantity(text);
    if (!quantity) {
        dialogs::error(notANumberMessage(text));
        return PickOutcome::BadQuantity;
    }
    // Sold in bulk: the value typed is the line's total; the quantity is
    // what that total buys at the product's price (1 for a product without
    // price). A total of 0 or less adds nothing.
    std::optional<Currency> bulkTotal;
    Currency bulkUnit;
    if (asked.totalPrice && *quantity > Currency()) {
        bulkTotal = *quantity;
        bulkUnit = p.precoVendaVarR.rounded(bulkPriceDecimals());
        // A total of 10,00 at 4,00 buys 2,5. Testing the price after rounding also keeps a price
        // that rounds to 0 out of the division.
        quantity = bulkUnit > Currency() ? *bulkTotal / bulkUnit : Currency(1);
    }
    // A bulk total of 0 or less ends here too, because it skipped the conversion above.
    if (*quantity <= Currency()) {
        dialogs::error(notPositiveQuantityMessage());
        return PickOutcome::NotPositive;
    }
    if (stockChecked()) {
        switch (checkStock(p.qtdEstoque, *quantity, EntryPanel::Code)) {
            case StockCheck::NoStock:
                dialogs::error(QStringLiteral("PRODUTO SEM ESTOQUE"));
                run(entry.resetDefaultQuantity);
                return PickOutcome::NoStock;
            case StockCheck::ShortStock:
                dialogs::error(QStringLiteral("ESTOQUE MENOR QUE A QUANTIDADE A VENDER "));
                run(entry.resetDefaultQuantity);
                return PickOutcome::ShortStock;
            case StockCheck::Ok:
                break;
        }
    }
    int rows = 1;
    // Dividing needs a whole number: "3" gives three rows, while "1,5" is refused. A bulk line
    // stays one row.
    if (entry.divide && !bulkTotal) {
        bool whole = false;
        rows = text.trimmed().toInt(&whole);
        if (!whole) {
            dialogs::error(notANumberMessage(text));
            return PickOutcome::BadQuantity;
        }
        if (!divideRowsAllowed(rows)) return PickOutcome::BadQuantity;
    }
    // The sale is tested last, right before the rows are written.
    if (!saleTakesItems()) return PickOutcome::NoSale;
    const Currency unit = entry.usePrice2 ? p.precoVendaR : p.precoVendaVarR;
    try {
        // A bulk or plain line closes the picker before offering add-ons; dividing keeps it open
        // until the last row is done.
        if (bulkTotal) {
            insertRow(p, *quantity, bulkUnit, now, bulkTotal);
            run(entry.closePicker);
            offerAddOns();
            run(entry.calculate);
        } else if (entry.divide) {
            // One row of 1 per unit, each followed by its add-ons and the totals.
            for (int i = 0; i < rows; ++i) {
                insertRow(p, Currency(1), unit, now);
                offerAddOns();
                run(entry.calculate);
            }
            run(entry.closePicker);
        } else {
            insertRow(p, *quantity, unit, now);
            run(entry.closePicker);
            offerAddOns();
            run(entry.calculate);
        }
    } catch (const DbError& e) {
        // The error may have come while the row was still open for editing, so that row is
        // cancelled. A failure of the cancel itself is swallowed, which leaves the first error as
        // the one shown. Rows posted earlier in a divided entry are not taken back here.
        Dataset& items = DM1->VendaDados;
        try {
            if (items.isEditing()) items.cancel();
        } catch (const DbError&) {
        }
        dialogs::error(e.message());
        return PickOutcome::Failed;
    } catch (const std::exception& e) {
        dialogs::error(QString::fromUtf8(e.what()));
        return PickOutcome::Failed;
    }
    return PickOutcome::Added;
}

}  // namespace zv
