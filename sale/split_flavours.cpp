/*
 * Turns a pizza split between flavours into item rows of the current sale. askFlavourCount settles
 * the number of slots, the list functions supply groups, products and crusts to choose from, and
 * writeFlavourOrder takes the finished order, looks up each slot by barcode, prices the rows
 * through valueToCharge and flavourRows, and inserts them. Nothing is inserted until each slot is
 * found, the sale accepts items and the kitchen texts fit. flavourByCode reopens the shared
 * DM1->CadProd, while the list queries use datasets of their own.
 */
#include "sale/split_flavours.h"

#include <algorithm>

#include "app/login.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"
#include "sale/item_additions.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/station_settings.h"

namespace zv {

QString flavourMarker(int count) {
    if (count == 2) return QStringLiteral("(IA) 1/2");
    if (count == 3) return QStringLiteral("(IA) 1/3");
    return {};
}

// Raw values carry four decimals, so 5000 is 0,5 and 3333 is 0,3333. Three thirds add up to
// 0,9999: at 45,00 the rows total 44,9955, not 45,00.
Currency flavourFraction(int count) {
    if (count == 2) return Currency::fromRaw(5000);
    if (count == 3) return Currency::fromRaw(3333);
    return Currency(1);
}

// Starting from `current` means the slots can raise the charge but never lower it: 60,00 with
// slots at 40,00 and 52,00 stays 60,00. With no slots the result is `current`.
Currency valueToCharge(Currency current, const std::vector<Currency>& slotPrices) {
    Currency out = current;
    for (Currency p : slotPrices) out = std::max(out, p);
    return out;
}

// writeFlavourOrder sizes its loop with this too, so a count of 0 still becomes one row at
// quantity 1.
int shownSlots(int count) { return count == 2 || count == 3 ? count : 1; }

std::vector<FlavourRow> flavourRows(const std::vector<ProductRow>& flavours, Currency charge,
                                    const std::optional<Crust>& crust) {
    // The fraction and the marker follow the number of products passed in, not a count given
    // separately, so the rows always agree with each other.
    const int count = static_cast<int>(flavours.size());
    std::vector<FlavourRow> rows;
    for (const ProductRow& p : flavours) {
        FlavourRow r;
        r.codigoProduto = p.indiceText();
        r.descricao = p.descricao;
        r.classFiscal = flavourMarker(count);
        r.quant = flavourFraction(count);
        r.unit = charge;
        // An empty `rows` marks the first flavour. The crust must be added before the total is
        // worked out: 52,00 plus a crust of 10,00 at 0,5 gives 31,00 on this row, while the second
        // stays at 26,00. A single flavour has no marker, so its text starts with the " - ".
        if (crust && rows.empty()) {
            r.classFiscal += QStringLiteral(" - ") + crust->descricao;
            r.unit += crust->price;
        }
        r.total = r.unit * r.quant;
        rows.push_back(r);
    }
    return rows;
}

std::optional<int> checkFlavourCount(const QString& answer) {
    bool whole = false;
    // toInt also fails on an empty text, on decimals and on numbers too large for an int, so all
    // of these get the first message. Zero and negative numbers pass; shownSlots treats them as
    // one slot.
    const int n = answer.trimmed().toInt(&whole);
    if (!whole) {
        dialogs::error(QStringLiteral("Valor da quantidade de itens incorreto!"));
        return std::nullopt;
    }
    if (n > kMaxFlavours) {
        dialogs::error(QStringLiteral("Você só pode informar até 3 sabores"));
        return std::nullopt;
    }
    return n;
}

std::optional<int> askFlavourCount() {
    if (!requireOpenRegister()) return std::nullopt;
    // An empty optional is reported as an unreadable file, and the count is then not asked at all.
    const std::optional<QString> stored = station::value(flavourCountFile());
    if (!stored) {
        dialogs::error(unreadableStationFileMessage(flavourCountFile()));
        return std::nullopt;
    }
    const QString answer =
        dialogs::input(QStringLiteral("Sabores"), QStringLiteral("Digite a quantidade de sabores"), *stored,
                       InputKeys::Number);
    const std::optional<int> n = checkFlavourCount(answer);
    if (!n) return std::nullopt;
    // The count is stored before it is returned, so it becomes the default next time. If it can't
    // be stored, the command stops here even though the answer was valid.
    try {
        station::writeValue(flavourCountFile(), QString::number(*n));
    } catch (const station::StationFileError& e) {
        dialogs::error(QString::fromStdString(e.Message()));
        return std::nullopt;
    }
    return n;
}

ProductRow flavourByCode(const QString& code) {
    // This replaces whatever DM1->CadProd was showing, and each further slot replaces it again;
    // the caller keeps the returned ProductRow, not the dataset's row. Ordering by Indice makes
    // the lowest Indice win when several barcodes match.
    Dataset& prod = DM1->CadProd;
    prod.open(QStringLiteral("Select * from Cad_prod where %1 order by Indice")
                  .arg(prod.database()->dialect().like(QStringLiteral("codbarras"), QStringLiteral(":PAR1"))),
              {{"PAR1", escapeLikeEscapes(code)}});
    return productOf(prod);
}

std::vector<std::pair<ProductRow, Crust>> crustList() {
    // A product that meets both conditions is still listed once, since they are joined by "or" in
    // a single query.
    Dataset d(
        DM1->Database.get(),
        QStringLiteral("Select * from Cad_prod where grupo = :PAR1 or %1 order by descricao")
            .arg(DM1->Database->dialect().likeFolded(QStringLiteral("descricao"), QStringLiteral(":PAR2"))));
    d.setParam(QStringLiteral("PAR1"), QStringLiteral("BORDAS"));
    d.setParam(QStringLiteral("PAR2"), QStringLiteral("%borda%"));
    d.open();
    std::vector<std::pair<ProductRow, Crust>> out;
    for (d.first(); !d.eof(); d.next()) {
        const ProductRow p = productOf(d);
        out.push_back({p, Crust{p.descricao, p.precoVendaVarR}});
    }
    return out;
}

QStringList productGroupNames() {
    Dataset d(DM1->Database.get(), QStringLiteral("select Descricao from Grupos order by Descricao"));
    d.open();
    QStringList out;
    for (d.first(); !d.eof(); d.next()) out << d["Descricao"].asString();
    return out;
}

std::vector<PickerProduct> pickerProducts(const QString& group, const QString& search) {
    const Dialect& dialect = DM1->Database->dialect();
    // In SQL a comparison with NULL is never true, so products without a TipoProduto need their
    // own test to stay in the list.
    QString sql =
        QStringLiteral("select * from Cad_prod where (TipoProduto is null or %1 <> %2) and ")
            .arg(dialect.fold(QStringLiteral("TipoProduto")), dialect.fold(QStringLiteral(":PAR1")));
    // A search text replaces the group filter altogether, so it looks through the products of all
    // groups. PAR2 carries either the group or the search pattern, and its value below must be
    // chosen by the same test.
    sql += search.isEmpty() ? QStringLiteral("Grupo = :PAR2")
                            : dialect.likeFolded(QStringLiteral("Descricao"), QStringLiteral(":PAR2"));
    Dataset d(DM1->Database.get(), sql + QStringLiteral(" order by Descricao"));
    d.setParam(QStringLiteral("PAR1"), QStringLiteral("Matéria"));
    d.setParam(QStringLiteral("PAR2"), search.isEmpty() ? group : likeContains(search));
    d.open();
    std::vector<PickerProduct> out;
    for (d.first(); !d.eof(); d.next())
        out.push_back({productOf(d), d["CodBarras"].asString(), d["Marca"].asString()});
    return out;
}

QString flavourNotFoundMessage(int slot) {
    static const char* const kOrdinal[] = {"primeiro", "segundo", "terceiro"};
    // Clamping keeps the index inside the table: slot 0 reads as the first, slot 5 as the third.
    return QStringLiteral("O %1 produto não foi encontrado")
        .arg(QString::fromLatin1(kOrdinal[std::clamp(slot, 1, 3) - 1]));
}

FlavourOutcome writeFlavourOrder(const FlavourOrder& order, const QDateTime& now) {
    const int slotCount = shownSlots(order.count);
    std::vector<ProductRow> flavours;
    std::vector<Currency> prices;
    for (int i = 0; i < slotCount; ++i) {
        // A slot with no entry in `codes` counts as blank, and a blank slot is reported as not
        // found without a query.
        const QString code = i < static_cast<int>(order.codes.size()) ? order.codes[i].trimmed() : QString();
        const ProductRow p = code.isEmpty() ? ProductRow{} : flavourByCode(code);
        if (!p.found()) {
            dialogs::error(flavourNotFoundMessage(i + 1));
            return FlavourOutcome::NotFound;
        }
        flavours.push_back(p);
        prices.push_back(p.precoVendaVarR);
    }
    // Checked after the lookups, so a missing product is reported first, and before Venda's row is
    // read for the sale code.
    if (!saleTakesItems()) return FlavourOutcome::Refused;
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    // The charge shown by the dialog is only a lower limit; the prices just read can still raise
    // it.
    const std::vector<FlavourRow> rows =
        flavourRows(flavours, valueToCharge(order.charge, prices), order.crust);
    // All texts are checked before the transaction starts, so a crust name that is too long for
    // the first row stops the whole order.
    for (const FlavourRow& r : rows)
        if (r.classFiscal.size() > kKitchenTextLimit) {
            dialogs::error(kitchenTextTooLongMessage());
            return FlavourOutcome::Refused;
        }
    // The rows are fractions of one item, so they are inserted together or not at all. An empty
    // kitchen text, as for a single flavour without crust, is stored as NULL.
    const bool ok = writeInOneTransaction([&](Database& db) {
        for (const FlavourRow& r : rows)
            db.insert(QStringLiteral("VendaDados"),
                      {{"CodigoVenda", sale},
                       {"Data", now},
                       {"CodigoProduto", r.codigoProduto},
                       {"Descricao", r.descricao},
                       {"ValorUnit", QVariant::fromValue(r.unit)},
                       {"Quant", QVariant::fromValue(r.quant)},
                       {"ValorTotal", QVariant::fromValue(r.total)},
                       {"Operador", loginState().user},
                       {"Local", QStringLiteral("P1")},
                       {"ClassFiscal", r.classFiscal.isEmpty() ? QVariant() : QVariant(r.classFiscal)}});
    });
    return ok ? FlavourOutcome::Written : FlavourOutcome::Refused;
}

}  // namespace zv
