/*
 * Reads the add-ons a sale item can take, keeps the operator's choice in memory and writes it to
 * the item. The two choice classes only count and mark; the store functions take the result, open
 * one transaction, change the item's text and total add-on by add-on, and save the item once at
 * the end. Removal runs the same way backwards for one stored row, taking its total off the item.
 * A choice has to be started for each item, since that sets its limit and drops the marks of the
 * item before.
 */
#include "sale/add_ons.h"

#include <algorithm>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"
#include "sale/current_sale.h"
#include "sale/item_additions.h"
#include "station/dm1.h"
#include "station/station_settings.h"

namespace zv {

namespace {

const QString kAddOnType = QStringLiteral("A");

// Writes through the `db` it is given, so the row belongs to the caller's transaction and goes or
// stays with the item's new total.
void insertAddition(Database& db, const QVariant& codigoItem, const QString& descricao, Currency quant,
                    Currency unit, Currency total) {
    db.insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", codigoItem},
                                                {"Descricao", descricao},
                                                {"Quant", quant.toDouble()},
                                                {"ValorUnit", QVariant::fromValue(unit)},
                                                {"ValorTotal", QVariant::fromValue(total)},
                                                {"Tipo", kAddOnType}});
}

}  // namespace

QString addOnGroupName() { return QStringLiteral("ADICIONAIS"); }

namespace {

// `where` becomes part of the SQL text, so callers build it from fixed conditions and pass every
// value, such as a typed search, through `params`.
std::vector<AddOnProduct> addOnProducts(const QString& where, const Params& params) {
    Dataset d(DM1->Database.get(),
              QStringLiteral("select Indice, Descricao, PrecoVendaVarR from Cad_prod where ") + where +
                  QStringLiteral(" order by Descricao"));
    for (const Param& p : params.items()) d.setParam(p.name, p.value);
    d.open();
    std::vector<AddOnProduct> out;
    for (d.first(); !d.eof(); d.next())
        out.push_back({d["Indice"].asInt64(), d["Descricao"].asString(), d["PrecoVendaVarR"].asCurrency()});
    return out;
}

}  // namespace

std::vector<AddOnProduct> groupAddOns(const QString& search) {
    const Dialect& d = DM1->Database->dialect();
    QString where = QStringLiteral("Grupo = :PAR1");
    Params params{{"PAR1", addOnGroupName()}};
    // The condition and its parameter are added together, so PAR2 is set only when the query names
    // it.
    if (!search.isEmpty()) {
        where += QStringLiteral(" and ") + d.likeFolded(QStringLiteral("Descricao"), QStringLiteral(":PAR2"));
        params.set(QStringLiteral("PAR2"), likeContains(search));
    }
    return addOnProducts(where, params);
}

QStringList addOnSubgroups() {
    Dataset d(DM1->Database.get(),
              QStringLiteral("select s.Descricao from SubGrupo s join Grupos g on g.ID = s.IDGrupo "
                             "where g.Descricao = :PAR1 order by s.Descricao"));
    d.setParam(QStringLiteral("PAR1"), addOnGroupName());
    d.open();
    QStringList out;
    for (d.first(); !d.eof(); d.next()) out << d["Descricao"].asString();
    return out;
}

std::vector<AddOnProduct> subgroupProducts(const QString& subgroup) {
    const Dialect& d = DM1->Database->dialect();
    // The null test is needed because a comparison with null is not true in SQL: without it,
    // products with no type would drop out of the list. Both sides are folded, so the column and
    // the value are compared in the same form.
    return addOnProducts(QStringLiteral("SubGrupo = :PAR1 and (TipoProduto is null or %1 <> %2)")
                             .arg(d.fold(QStringLiteral("TipoProduto")), d.fold(QStringLiteral(":PAR2"))),
                         {{"PAR1", subgroup}, {"PAR2", QStringLiteral("Matéria")}});
}

std::vector<ListAddOn> productAddOns(const QString& codigoProduto) {
    const Dialect& d = DM1->Database->dialect();
    Dataset rows(
        DM1->Database.get(),
        QStringLiteral("select * from CadAtacadoDados where %1 = :PAR1 and %2 = %3 order by Descricao")
            .arg(d.asText(QStringLiteral("CodigoItem")), d.fold(QStringLiteral("Tipo")),
                 d.fold(QStringLiteral(":PAR2"))));
    rows.setParam(QStringLiteral("PAR1"), codigoProduto.trimmed());
    rows.setParam(QStringLiteral("PAR2"), QStringLiteral("Venda"));
    rows.open();
    std::vector<ListAddOn> out;
    for (rows.first(); !rows.eof(); rows.next())
        out.push_back({rows["Codigo"].asInt64(), rows["Descricao"].asString(), rows["Quant"].asCurrency(),
                       rows["ValorUnit"].asCurrency()});
    return out;
}

// Rows of every Tipo come back, not only the "A" rows stored here.
std::vector<StoredAddition> itemAdditions(const QVariant& codigoItem) {
    Dataset d(
        DM1->Database.get(),
        QStringLiteral("select * from TempAdicional where IDVendaDados = :PAR1 order by Tipo, Descricao"));
    d.setParam(QStringLiteral("PAR1"), codigoItem);
    d.open();
    std::vector<StoredAddition> out;
    for (d.first(); !d.eof(); d.next())
        out.push_back({d["ID"].value(), d["Descricao"].asString(), d["Quant"].asCurrency(),
                       d["ValorUnit"].asCurrency(), d["ValorTotal"].asCurrency(), d["Tipo"].asString()});
    return out;
}

// ------------------------------------------------------------ group add-ons

void GroupAddOnChoice::start(Currency required, Currency itemTotal) {
    clear();
    // A negative requirement counts as 0, which missingUnits() reads as no requirement.
    required_ = required > Currency() ? required : Currency();
    itemTotal_ = itemTotal;
}

// Leaves the required count and the item's total in place, so finalValue() falls back to the
// item's total alone.
void GroupAddOnChoice::clear() {
    chosen_.clear();
    units_ = 0;
    value_ = Currency();
}

int GroupAddOnChoice::countOf(qint64 indice) const {
    const auto it = chosen_.find(indice);
    return it == chosen_.end() ? 0 : it->second.count;
}

void GroupAddOnChoice::toggle(const AddOnProduct& p) {
    const auto it = chosen_.find(p.indice);
    if (it != chosen_.end()) {
        const int n = it->second.count;
        units_ -= n;
        // Uses the price kept at selection, not the one in `p`, so exactly what was added comes
        // off even if the product was read again at another price. With 3 units at 2,50, units_
        // drops by 3 and value_ by 7,50.
        value_ -= it->second.product.price * n;
        chosen_.erase(it);
        return;
    }
    chosen_[p.indice] = {p, 1};
    units_ += 1;
    value_ += p.price;
}

void GroupAddOnChoice::raise(const AddOnProduct& p) {
    const auto it = chosen_.find(p.indice);
    if (it == chosen_.end()) {
        // A first unit is added without looking at the limit below, so further add-ons can still
        // be selected once the required count is passed.
        toggle(p);
        return;
    }
    // The test is on the units before the increase. With 2 required, a raise at 2 units still
    // gives 3, and the next one does nothing. With 0 required, one selected unit already exceeds
    // it, so each count stays at 1.
    if (Currency(units_) > required_) return;
    it->second.count += 1;
    units_ += 1;
    value_ += it->second.product.price;
}

void GroupAddOnChoice::lower(const AddOnProduct& p) {
    const auto it = chosen_.find(p.indice);
    // The last unit is not taken off here; toggle() unselects the add-on.
    if (it == chosen_.end() || it->second.count == 1) return;
    it->second.count -= 1;
    units_ -= 1;
    value_ -= it->second.product.price;
}

// Compared as Currency, so a fraction counts: with 1,5 required, 1 unit is missing and 2 are
// enough.
bool GroupAddOnChoice::missingUnits() const { return required_ > Currency() && Currency(units_) < required_; }

std::vector<GroupAddOnChoice::Chosen> GroupAddOnChoice::chosen() const {
    std::vector<Chosen> out;
    for (const auto& [indice, c] : chosen_) out.push_back(c);
    // The map yields the add-ons by Indice, and the stable sort keeps that order between equal
    // descriptions.
    std::stable_sort(out.begin(), out.end(), [](const Chosen& a, const Chosen& b) {
        return a.product.descricao < b.product.descricao;
    });
    return out;
}

QString generalNumber(Currency value) { return plainQuantity(value); }

QString missingUnitsMessage(Currency required) {
    return QStringLiteral("Você deve informar mais que ") + generalNumber(required) +
           QStringLiteral(" itens  adicionais nesse produtto");
}

Currency requiredAddOnUnits(const QString& codigoProduto) {
    // A blank code asks for nothing, and the database is not queried.
    if (codigoProduto.trimmed().isEmpty()) return Currency();
    Database& db = *DM1->Database;
    const Currency q =
        Dialect::readDecimal(db.scalar(QStringLiteral("select QTDReal from Cad_prod where %1 = :PAR1")
                                           .arg(db.dialect().asText(QStringLiteral("Indice"))),
                                       {{"PAR1", codigoProduto.trimmed()}}))
            .orZero();
    return q > Currency() ? q : Currency();
}

AddOnStore storeGroupAddOns(const QVariant& codigoItem, const GroupAddOnChoice& choice, bool formato72) {
    // Tested before the empty choice, so choosing nothing for a product that requires units shows
    // the warning instead of closing the dialog.
    if (choice.missingUnits()) {
        dialogs::warning(missingUnitsMessage(choice.required()));
        return AddOnStore::MissingUnits;
    }
    const std::vector<GroupAddOnChoice::Chosen> chosen = choice.chosen();
    if (chosen.empty()) return AddOnStore::NothingChosen;
    const bool ok = writeInOneTransaction([&](Database& db) {
        ItemRowEdit item(db, codigoItem);
        for (const GroupAddOnChoice::Chosen& c : chosen) {
            if (formato72) {
                // In the text format an add-on is one line and is charged
                // once, whatever the count chosen.
                item.classFiscal = appendKitchenText(item.classFiscal, QStringLiteral("\r") + c.product.descricao);
                item.addToTotal(c.product.price);
            } else {
                // With 3 units at 2,50 this adds 7,50 to the item, where the text format above
                // adds 2,50.
                const Currency total = c.product.price * c.count;
                insertAddition(db, codigoItem,
                               QString::number(c.count) + QLatin1Char(' ') + c.product.descricao,
                               Currency(c.count), c.product.price, total);
                item.classFiscal = markedForAdditions(item.classFiscal);
                item.addToTotal(total);
            }
        }
        // Saved after the loop, in the same transaction as the rows, so the item carries the text
        // and total of all its add-ons at once.
        item.save();
    });
    return ok ? AddOnStore::Stored : AddOnStore::Refused;
}

// ------------------------------------------------------------- list add-ons

void ListAddOnChoice::start(int maximum) {
    selected_.clear();
    maximum_ = maximum;
}

bool ListAddOnChoice::toggle(qint64 codigo) {
    // Comes before the limit test, so a row can still be unselected when the maximum is reached.
    if (isSelected(codigo)) {
        selected_.erase(codigo);
        return true;
    }
    // A maximum of 0 or less refuses every selection.
    if (count() >= maximum_) {
        dialogs::information(QStringLiteral("Quantidade máxima de itens atingida"));
        return false;
    }
    selected_.insert(codigo);
    return true;
}

std::optional<int> listAddOnMaximum() {
    const std::optional<QString> text = station::value(flavourCountFile());
    bool whole = false;
    const int n = text ? text->toInt(&whole) : 0;
    // A missing file and a text that is no whole number both leave `whole` false. A "0" in the
    // file is a valid answer and is returned as such.
    if (!whole) {
        dialogs::error(unreadableStationFileMessage(flavourCountFile()));
        return std::nullopt;
    }
    return n;
}

AddOnStore storeListAddOns(const QVariant& codigoItem, const std::vector<ListAddOn>& chosen,
                           const ListAddOnOptions& options) {
    if (chosen.empty()) return AddOnStore::NothingChosen;
    const bool ok = writeInOneTransaction([&](Database& db) {
        ItemRowEdit item(db, codigoItem);
        for (const ListAddOn& row : chosen) {
            const Currency a = row.valorUnit;
            // Taken before the price changes, so that the difference further down is this row's
            // share alone.
            const Currency before = item.total;
            if (options.fixedValue) {
                // With unit 10, quantity 2 and a = 3 the total becomes 23 and the unit price
                // follows to 11,50. The next row starts from that unit, so fixed values add up.
                if (options.withValue) item.setTotal(item.unit * item.quant + a);
            } else {
                // Here the price counts once per unit of the item: with unit 10, quantity 2 and a
                // = 3, the unit becomes 13, the total 26, and the row is stored with 6.
                if (options.withValue) item.unit += a;
                item.total = item.quant * item.unit;
            }
            // This format writes no TempAdicional row, so these add-ons do not appear in
            // itemAdditions().
            if (options.formato72) {
                item.classFiscal = appendKitchenText(
                    item.classFiscal, QStringLiteral("\r 1 ") + row.descricao + QLatin1Char(' '));
            } else {
                // The row's total is what the item was charged for it: 0 on
                // a station whose add-ons are without value, so that the
                // item list says so and removing it takes off only that.
                insertAddition(db, codigoItem, row.descricao.trimmed(), row.quant, a, item.total - before);
                item.classFiscal = markedForAdditions(item.classFiscal);
            }
        }
        item.save();
    });
    return ok ? AddOnStore::Stored : AddOnStore::Refused;
}

// ---------------------------------------------------------------- removal

bool removeAddition(const QVariant& codigoItem, const QVariant& additionId) {
    // Asked before the transaction begins, so none is held open while the operator decides.
    if (dialogs::ask(DialogKind::Warning, QStringLiteral("Deseja excluir esse item?")) != DialogButton::Ok)
        return false;
    return writeInOneTransaction([&](Database& db) {
        // Read from the table inside the transaction, and before the delete, which would take the
        // value away.
        const Currency total =
            Dialect::readDecimal(
                db.scalar(QStringLiteral("select ValorTotal from TempAdicional where ID = :PAR1"),
                          {{"PAR1", additionId}}))
                .orZero();
        ItemRowEdit item(db, codigoItem);
        item.addToTotal(-total);
        // A count other than 1 means the row was already gone. The exception leaves before save(),
        // so the item does not lose the same amount twice.
        if (db.execute(QStringLiteral("delete from TempAdicional where ID = :PAR1"),
                       {{"PAR1", additionId}}) != 1)
            throw ItemChangeRefused(
                QStringLiteral("O adicional não existe mais (foi excluído em outra estação)."));
        // Counted after the delete, so the removed row is not included; a remaining row of any
        // Tipo keeps the marker.
        const bool left = db.scalar(QStringLiteral("select count(*) from TempAdicional where IDVendaDados = "
                                                   ":PAR1"),
                                    {{"PAR1", codigoItem}})
                              .toLongLong() > 0;
        // Only a text that is exactly the marker is cleared; any other kitchen text stays.
        if (!left && item.classFiscal == addOnMarker()) item.classFiscal.clear();
        item.save();
    });
}

}  // namespace zv
