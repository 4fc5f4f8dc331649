/*
 * Turns the product found and the quantity typed, or a scale label already split, into item rows
 * of the current sale. The shared state is DM1: a lookup leaves the product in CadProd, productOf
 * copies its current row and the rows go to VendaDados, so the lookup has to come before
 * addCurrentProduct. The price and rounding helpers work the amounts out from plain values, then
 * the write runs in a transaction, tried first with the totals and, if they fail, with the rows
 * alone. Labels take a shorter path that posts one row. Dialogs of other screens are reached
 * through replaceable hooks.
 */
#include "sale/item_entry.h"

#include <QDate>
#include <QTime>

#include <limits>
#include <stdexcept>

#include "app/login.h"
#include "books/money_rules.h"
#include "books/sale_ledger.h"
#include "books/tab_money_rules.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/barcode.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
#include "station/login_state.h"

namespace zv {

namespace {

// Indexed by the decimals dropped: 4 - decimals in scaledUp and 8 - decimals in productRounded, so
// `decimals` has to stay within 0 to 4.
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// No product carries it: looking it up leaves the product list empty.
const QString kNoSuchBarcode = QStringLiteral("99999828877711");

const Currency kMinimumQuantity = Currency::fromRaw(100);  // 0,01
const Currency kStockMargin = Currency::fromRaw(10);       // 0,001

// The four-digit formats go first. Qt reads a two-digit year as 19xx, hence the hundred years
// added: "31/12/25" reads as 1925 and becomes 2025. Text that fits no format throws, so an
// unreadable date stops the entry instead of choosing a price.
QDate readPromotionDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid()) return d;
    }
    for (const char* format : {"dd/MM/yy", "d/M/yy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid()) return d.addYears(100);  // two-digit years are of this century
    }
    throw EZvPromotionError(
        QStringLiteral("A data de fim da promoção do produto (\"%1\") não é uma data válida.")
            .arg(t)
            .toStdString());
}

// Seconds may be left out and count as zero: an end of "22:00" is 22:00:00 exactly, not the whole
// minute.
QTime readPromotionTime(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid()) return time;
    }
    throw EZvPromotionError(
        QStringLiteral("O horário da promoção do produto (\"%1\") não é um horário válido.")
            .arg(t)
            .toStdString());
}

// The price while a promotion is defined; nothing without one.
std::optional<Currency> promotionPrice(const ProductRow& p, const QDateTime& now) {
    // An empty result lets entryPrice go on to the quantity price. Once a promotion is defined a
    // price comes back in each case, the normal one included, and that is what keeps the quantity
    // price out.
    if (!p.promotionDefined()) return std::nullopt;
    // The promotion still holds on its last day.
    if (now.date() > readPromotionDate(p.dataFimPromo)) return p.precoVendaVarR;
    // The hours are read only up to the last day, so unreadable hours of a finished promotion
    // throw nothing. With 08:00 to 12:00, a sale at 12:00:00 gets the promotional price and one at
    // 12:00:01 the normal one.
    const QTime start = readPromotionTime(p.horaInicio);
    const QTime end = readPromotionTime(p.horaFim);
    const QTime t = now.time();
    return t >= start && t <= end ? p.precoPromo : p.precoVendaVarR;
}

// With the parameters closed or empty the answer is false, and addScaleLabel then takes the
// label's total rather than its weight.
bool weightLabels() {
    Dataset& param = DM1->TabParametros;
    return param.isOpen() && !param.isEmpty() && param["EAN"].asString() == QStringLiteral("Peso");
}

// A value counted in units of 10^-decimals, as a Currency.
Currency scaledUp(std::int64_t units, int decimals) {
    // Worked out in 128 bits so that the range is tested before narrowing. 112 units of 2 decimals
    // are 112 × 100 = 11200 raw, which is 1,12.
    const __int128 raw = static_cast<__int128>(units) * kPow10[4 - decimals];
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("Valor fora da faixa permitida");
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

// The plain stand-ins of the screens' dialogs (installSaleDialogs puts the
// screens in place).
ItemEntryHooks standInHooks() {
    ItemEntryHooks h;
    h.askQuantity = [](const QString& caption, const QString& initial) {
        // A cancelled prompt gives "0", which is below kMinimumQuantity, so addCurrentProduct ends
        // with TooSmall and writes nothing.
        const DialogAnswer a = dialogs::inputAnswer(caption, caption + QLatin1Char(':'), initial);
        return a.button == DialogButton::Ok ? a.text : QStringLiteral("0");
    };
    // Goes through itemEntryHooks() when the prompt is run, not when the hooks are built: a
    // replaced askQuantity serves the picker too, and the static in itemEntryHooks() is not
    // entered again during its own construction.
    h.askPickerQuantity = [](Currency) {
        return PickerQuantity{itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1")),
                              false};
    };
    h.showAddOns = [](bool) {};
    h.showProductPicker = [](const QString&) {};
    h.codeNotFound = [] { dialogs::warning(notFoundLabel(), QStringLiteral("Alerta")); };
    return h;
}

}  // namespace

// Called from the error handlers before their message is shown, so a DbError raised here is
// dropped; letting it out would lose the message that explains the first failure. The pending edit
// is cancelled before the list is read again.
void reloadItemsAfterFailure() {
    Dataset& items = DM1->VendaDados;
    try {
        if (items.isEditing()) items.cancel();
        if (items.isOpen()) items.requery();
    } catch (const DbError&) {
    }
}

// Does nothing once a seller is set, so it can be called on each entry. The login state is changed
// before the sale is posted.
void assignSellerWhenMissing() {
    if (loginState().seller != notLoggedIn()) return;
    const QString seller = operatorRecord().vendedor;
    loginState().seller = seller;
    Dataset& venda = DM1->Venda;
    venda.edit();
    venda["Vendedor"].setString(seller);
    venda.post();
}

// Only fills the columns: the caller has to append before and post after. ValorTotal is taken from
// `a` as given, because a price label's total is not worked out again from its quantity.
void fillNewRow(Dataset& items, const ProductRow& p, qint64 sale, const QDateTime& now, const RowAmounts& a) {
    items["Data"].setDateTime(now);
    items["CodigoVenda"].setInt(sale);
    items["CodigoProduto"].setString(p.indiceText());
    items["Descricao"].setString(p.descricao);
    items["ValorUnit"].setCurrency(a.unit);
    items["Local"].setString(p.endereco);
    items["Quant"].setCurrency(a.quant);
    items["ValorTotal"].setCurrency(a.total);
}

void appendItemRow(const ProductRow& p, const QDateTime& now, const RowAmounts& a) {
    Dataset& items = DM1->VendaDados;
    items.append();
    fillNewRow(items, p, DM1->Venda["Codigo"].asInt64(), now, a);
    items.post();
    items.rereadRow(items.currentIndex());
    itemsWrittenByRow();
}

// The order matters: the sale has to exist before its columns are read. A sale still being
// inserted counts as existing even when the dataset is empty. Each refusal shows its message here,
// so callers add none.
bool saleTakesItems() {
    Dataset& venda = DM1->Venda;
    if (!venda.isOpen() || (venda.isEmpty() && venda.state() != Dataset::State::Insert)) {
        dialogs::warning(noActiveSaleText());
        return false;
    }
    if (!venda["Transmitido"].asString().isEmpty()) {
        dialogs::message(QStringLiteral("Você não pode mais alterar essa venda."));
        return false;
    }
    // A finished sale on the screen (a note in contingency has no record of
    // its sending yet) takes no item: said, never silently left out.
    const QString status = venda["Status"].asString();
    if (isFinishedSale(status)) {
        dialogs::warning(QStringLiteral("A venda %1 já foi finalizada (situação: %2): ela não recebe mais itens. "
                                        "Inicie uma nova venda (F5).")
                             .arg(venda["Codigo"].asString(), status));
        return false;
    }
    return true;
}

bool stockChecked() {
    Dataset& param = DM1->TabParametros;
    return param.isOpen() && !param.isEmpty() && param["SaldoNegativo"].asString() == QStringLiteral("Não");
}

// The values are copied, so the row stays as read if CadProd moves afterwards. Without a product
// the default row goes back, with a null `indice`, and found() is false.
ProductRow productOf(Dataset& d) {
    ProductRow p;
    if (!d.isOpen() || d.isEmpty()) return p;
    p.indice = d["Indice"].value();
    p.descricao = d["Descricao"].asString();
    p.endereco = d["Endereco"].asString();
    p.qtdEstoque = d["QtdEstoque"].asCurrency();
    p.precoVendaVarR = d["PrecoVendaVarR"].asCurrency();
    p.precoVendaR = d["PrecoVendaR"].asCurrency();
    p.precoPromo = d["PrecoPromo"].asCurrency();
    p.qtdPromo = d["QtdPromo"].asCurrency();
    p.dataFimPromo = d["DataFimPromo"].asString();
    p.horaInicio = d["HoraInicio"].asString();
    p.horaFim = d["HoraFim"].asString();
    return p;
}

// Price 2 is settled before the promotion is looked at, so with it an unreadable promotion date
// does not throw.
Currency entryPrice(const ProductRow& p, bool usePrice2, Currency typedQuantity, const QDateTime& now) {
    if (usePrice2) return p.precoVendaR;
    // While a promotion is defined the quantity price is not consulted, even
    // after its last day.
    if (auto promo = promotionPrice(p, now)) return *promo;
    // The quantity price starts at QtdPromo itself: with QtdPromo 10, a typed 10 or 12 pays
    // PrecoVendaR and 9 pays PrecoVendaVarR. A QtdPromo of zero turns the rule off.
    if (p.qtdPromo > Currency() && p.qtdPromo <= typedQuantity) return p.precoVendaR;
    return p.precoVendaVarR;
}

Currency shownPrice(const ProductRow& p, bool usePrice2, const QDateTime& now) {
    if (usePrice2) return p.precoVendaR;
    return promotionPrice(p, now).value_or(p.precoVendaVarR);
}

// Rounds the exact product a single time, since rounding first to four decimals and then to cents
// could shift a half. 0,125 × 9,00 is 1250 × 90000 = 112500000; divided by 10^6 that is 112,5,
// which goes to the even 112 and gives 1,12. 0,125 × 9,08 gives 113,5, which goes to 114 and gives
// 1,14.
Currency productRounded(Currency a, Currency b, int decimals) {
    const __int128 exact = static_cast<__int128>(a.raw()) * b.raw();  // ten-thousandths squared
    return scaledUp(zvDivRoundHalfEven(exact, kPow10[8 - decimals]), decimals);
}

RowAmounts newRowAmounts(Currency quant, Currency unit) {
    // The quantity stays as typed or weighed (it is what leaves the stock);
    // the total is rounded from it to cents.
    return {quant, unit, productRounded(quant, unit, 2)};
}

RowAmounts groupedRowAmounts(Currency oldQuant, Currency oldUnit, Currency added, const ProductRow& p) {
    RowAmounts a{oldQuant + added, oldUnit, Currency()};
    // Below QtdPromo the row keeps its own price, not the product's present one. Once the sum
    // reaches it, the whole row is repriced: 8 at 5,00 plus 4 more, with QtdPromo 10 and
    // PrecoVendaR 4,00, becomes 12 × 4,00 = 48,00.
    if (p.qtdPromo > Currency() && p.qtdPromo <= a.quant) a.unit = p.precoVendaR;
    a.total = productRounded(a.quant, a.unit, 2);
    return a;
}

// With a stock of 5, both panels accept 5,000. At 5,001 `beyond` is exactly 5, so Code refuses and
// Touch accepts; at 5,002 both refuse. Stock of zero or less is NoStock whatever the quantity.
StockCheck checkStock(Currency stock, Currency quantity, EntryPanel panel) {
    if (stock <= Currency()) return StockCheck::NoStock;
    const Currency beyond = quantity - kStockMargin;
    const bool short_ = panel == EntryPanel::Code ? beyond >= stock : beyond > stock;
    return short_ ? StockCheck::ShortStock : StockCheck::Ok;
}

std::optional<Currency> readQuantity(const QString& text) {
    return Currency::parseBR(text.trimmed().toStdString());
}

QString notANumberMessage(const QString& text) {
    return QStringLiteral("'%1' não é um número válido.").arg(text.trimmed());
}

namespace {

const QString kRawMaterial = QStringLiteral("Matéria");

// Built in one place because stillLookedUp compares the statement's text with what CadProd holds:
// two spellings of the same query would make it answer false.
QString barcodeLookup() {
    const Dialect& d = DM1->Database->dialect();
    return QStringLiteral("Select * from Cad_prod where %1 <> %2 and codbarras =:PAR2")
        .arg(d.fold(QStringLiteral("tipoproduto")), d.fold(QStringLiteral(":PAR1")));
}

}  // namespace

bool lookupByBarcode(const QString& code) {
    DM1->CadProd.open(barcodeLookup(), {{"PAR1", kRawMaterial}, {"PAR2", code}});
    return !DM1->CadProd.isEmpty();
}

// Lets a caller reuse the last lookup instead of repeating it. A doubt of any kind gives false:
// another statement, another row, an edit under way or an empty result. The code is compared as
// exact text, so it has to be passed just as it was looked up.
bool stillLookedUp(const QString& code) {
    if (!DM1) return false;
    Dataset& products = DM1->CadProd;
    if (!products.isOpen() || products.isEditing() || products.isEmpty() || products.currentIndex() != 0 ||
        products.sql() != barcodeLookup())
        return false;
    const QVariant* kind = products.params().find(QStringLiteral("PAR1"));
    const QVariant* typed = products.params().find(QStringLiteral("PAR2"));
    return kind && typed && kind->toString() == kRawMaterial && typed->toString() == code;
}

namespace {

// An item the sale's money cannot take, refused with what to change: said
// once, and the entry is not tried again without its totals.
struct EntryRefusal {
    QString message;
};

// Why items of `added` rung up on `sale` as it stands (the entry's own rows
// undone) may not stand, as the cashier who rang them up reads it: asked
// only once the ledger refused them, so that an entry that goes through
// costs no reading of its own. Empty when it is none of these.
QString entryRefusal(Database& db, qint64 sale, Currency added) {
    const TabMoney m = tabMoney(db, sale);
    // By now the refused transaction is undone, so the stored goods lack the entry's rows and
    // `added` has to be put on top.
    const Currency goods = m.goods + added;
    if (goods > kMaxAmount)
        return QStringLiteral("Com este item os produtos da venda somariam %1 e passariam do limite de %2 de uma "
                              "venda: digite uma quantidade menor.")
            .arg(reais(goods), reais(kMaxAmount));
    const Currency discount =
        Dialect::readDecimal(db.scalar(QStringLiteral("select DescontoReal from Venda where Codigo = :PAR1"),
                                       {{"PAR1", sale}}))
            .orZero();
    // Compared in cents, and a discount equal to the goods passes. With goods of 10,00 and a
    // discount of 15,00, an item of 3,00 leaves 13,00 and is told this way.
    if (discount.rounded(2) > goods.rounded(2))
        return QStringLiteral("O desconto de %1 da venda passaria do valor dos produtos (%2): diminua o desconto "
                              "antes de lançar o item, ou lance os itens que faltam primeiro.")
            .arg(reais(discount), reais(goods));
    return {};
}

}  // namespace

// The cheap checks come first and return before anything is written; each sets its own outcome so
// that the caller knows which field to focus. From the transaction on, a failure leaves the
// outcome at its initial NotBuilt.
EntryResult addCurrentProduct(EntryPanel panel, const QString& quantityText, const EntryOptions& options,
                              const QDateTime& now, const std::function<void()>& totals) {
    EntryResult r;
    if (!requireOpenRegister()) {
        r.outcome = EntryOutcome::RegisterClosed;
        return r;
    }
    if (quantityText.trimmed().isEmpty()) {
        r.outcome = EntryOutcome::EmptyQuantity;
        return r;
    }
    const std::optional<Currency> quantity = readQuantity(quantityText);
    if (!quantity) {
        dialogs::error(notANumberMessage(quantityText));
        r.outcome = EntryOutcome::BadQuantity;
        return r;
    }
    if (*quantity < kMinimumQuantity) {
        r.outcome = EntryOutcome::TooSmall;
        return r;
    }
    if (!saleTakesItems()) {
        r.outcome = EntryOutcome::NoSale;
        return r;
    }
    const ProductRow p = productOf(DM1->CadProd);
    if (!p.found()) {
        r.outcome = EntryOutcome::NoProduct;
        return r;
    }
    // Posted before the stock check and outside the transaction below, so the seller stays on the
    // sale even when the entry is then refused.
    assignSellerWhenMissing();
    if (stockChecked()) {
        switch (checkStock(p.qtdEstoque, *quantity, panel)) {
            case StockCheck::NoStock:
                dialogs::error(QStringLiteral("PRODUTO SEM ESTOQUE"));
                r.outcome = EntryOutcome::NoStock;
                return r;
            case StockCheck::ShortStock:
                dialogs::error(QStringLiteral("ESTOQUE MENOR QUE A QUANTIDADE A VENDER "));
                r.outcome = EntryOutcome::ShortStock;
                return r;
            case StockCheck::Ok:
                break;
        }
    }
    // Set before the rows are written, so it can be true on an entry that fails later: it counts
    // only together with an outcome of Added.
    r.openAddOns = DM1->AtacDados.isOpen() && !DM1->AtacDados.isEmpty();

    Dataset& items = DM1->VendaDados;
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    // Rows of one unit each: the typed quantity must be a whole number, or
    // no row is added.
    int rows = 1;
    Currency perRow = *quantity;
    if (!options.group && options.divide) {
        bool whole = false;
        // Read from the text, not from `quantity`, so "3" gives 3 rows while "2,5" adds none. The
        // minimum tested above rules out zero and negative counts.
        rows = quantityText.trimmed().toInt(&whole);
        if (!whole) return r;  // NotBuilt, nothing said
        // Asked before the transaction opens, so that none is held while the operator answers. A
        // declined question and a count past the limit both end as BadQuantity.
        if (!divideRowsAllowed(rows)) {
            r.outcome = EntryOutcome::BadQuantity;
            return r;
        }
        perRow = Currency(1);
    }
    // What the entry adds to the sale's goods, once worked out.
    Currency added;
    // A refusal of the ledger, told as the entry's own when it is one.
    const auto refused = [&](const DbError& e) {
        // Other kinds of error, and refusals entryRefusal does not recognise, simply return, and
        // the calling handler decides what follows. EntryRefusal is thrown from inside a handler,
        // so it skips the neighbouring ones and reaches the outer try.
        if (e.kind() != DbError::Kind::Refused) return;
        if (const QString why = entryRefusal(*DM1->Database, sale, added); !why.isEmpty()) throw EntryRefusal{why};
    };
    // Leaving by an exception skips the commit, so rows and totals stand or fall together. It also
    // sets `added` before posting, which `refused` needs if the ledger then objects.
    const auto write = [&](bool withTotals) {
        Transaction tx(*DM1->Database);
        // A successful locate also makes the matching row current, and the edit below acts on that
        // row. When grouping finds no match, one row with the whole quantity is inserted, even
        // with `divide` on.
        const bool grouping =
            options.group && items.isOpen() && items.locate(QStringLiteral("CodigoProduto"), p.indiceText());
        if (grouping) {
            const RowAmounts a =
                groupedRowAmounts(items["Quant"].asCurrency(), items["ValorUnit"].asCurrency(), *quantity, p);
            // Only the difference counts as added, and it can be negative: 8 at 5,00 is 40,00, and
            // 2 more that bring the price down to 3,00 make 30,00, so the goods fall by 10,00.
            added = a.total - items["ValorTotal"].asCurrency();
            items.edit();
            if (items["Data"].isNull()) items["Data"].setDateTime(now);
            items["Quant"].setCurrency(a.quant);
            items["ValorUnit"].setCurrency(a.unit);
            items["ValorTotal"].setCurrency(a.total);
            items.post();
            items.rereadRow(items.currentIndex());
        } else {
            // The price follows the whole typed quantity, not `perRow`: 12 divided into 12 rows of
            // 1 still earns the quantity price when QtdPromo is 10.
            const RowAmounts a = newRowAmounts(perRow, entryPrice(p, options.usePrice2, *quantity, now));
            added = a.total * Currency(rows);
            for (int i = 0; i < rows; ++i) {
                items.append();
                fillNewRow(items, p, sale, now, a);
                items["Operador"].setString(loginState().user);
                items.post();
                items.rereadRow(items.currentIndex());
            }
        }
        if (withTotals) {
            // The list holds the rows as written: the totals' reload keeps them.
            itemsWrittenByRow();
            totals();
        }
        tx.commit();
        if (!withTotals) itemsWrittenByRow();
    };
    // An unreadable promotion or an overflow in the attempt with totals is swallowed there, comes
    // up again in the attempt without them and is then reported by the handlers at the end.
    try {
        if (totals) {
            try {
                write(true);
                r.totalled = true;
            } catch (const DbError& e) {
                // A connection lost took the transaction with it.
                if (e.kind() == DbError::Kind::Connection) throw;
                // Items the sale's money cannot take are not kept alone.
                refused(e);
            } catch (const EZvException&) {
            } catch (const std::exception&) {
            }
            // `totalled` stays false on this path, which tells the caller that the totals are
            // still to be worked out.
            if (!r.totalled) {
                // Undone whole: the rows alone, the totals after them.
                for (Dataset* d : {&DM1->Venda, &items})
                    if (d->isEditing()) d->cancel();
                try {
                    write(false);
                } catch (const DbError& e) {
                    refused(e);
                    throw;
                }
            }
        } else {
            try {
                write(false);
            } catch (const DbError& e) {
                refused(e);
                throw;
            }
        }
        r.outcome = EntryOutcome::Added;
    } catch (const EntryRefusal& e) {
        // Nothing of the entry stays: the sale and its list as stored.
        if (DM1->Venda.isEditing()) DM1->Venda.cancel();
        // The sale itself is read again, not just its items, because the undone attempt may have
        // written totals to it. A pending edit is cancelled first.
        rereadSale(DM1->Venda["Codigo"].value());
        reloadItemsAfterFailure();
        dialogs::error(e.message);
    } catch (const EZvPromotionError& e) {
        reloadItemsAfterFailure();
        dialogs::error(QString::fromStdString(e.Message()));
    } catch (const DbError& e) {
        reloadItemsAfterFailure();
        dialogs::error(e.message());
    } catch (const std::overflow_error& e) {
        reloadItemsAfterFailure();
        dialogs::error(QString::fromUtf8(e.what()));
    }
    return r;
}

// Starts from the label's parts rather than a typed quantity, and replaces what CadProd held with
// the product of the label's code.
LabelOutcome addScaleLabel(const LabelSplit& split, bool usePrice2, const QDateTime& now) {
    if (!requireOpenRegister() || !saleTakesItems()) return LabelOutcome::Refused;
    // A label without a code part is looked up under a barcode no product has, so it takes the
    // ordinary not-found path and leaves CadProd empty.
    if (!lookupByBarcode(split.code.isEmpty() ? kNoSuchBarcode : split.code)) {
        dialogs::message(codeNotFoundMessage());
        return LabelOutcome::NotFound;
    }
    const ProductRow p = productOf(DM1->CadProd);
    RowAmounts a;
    a.unit = usePrice2 ? p.precoVendaR : p.precoVendaVarR;
    if (weightLabels()) {
        // The total is worked out from the weight: 0,350 at 20,00 gives 7,00.
        a = newRowAmounts(split.weight, a.unit);
    } else {
        // The price is the divisor below, so zero or less has to be turned away first.
        if (a.unit <= Currency()) {
            dialogs::error(
                QStringLiteral("O produto \"%1\" está sem preço de venda: a etiqueta não pode ser lançada.")
                    .arg(p.descricao));
            return LabelOutcome::ZeroPrice;
        }
        a.total = split.total;
        // The label's total is kept as it is and not recomputed: 10,00 at 3,00 gives a quantity of
        // 3,3333, which multiplied back would no longer be exactly 10,00.
        a.quant = a.total / a.unit;
    }
    try {
        appendItemRow(p, now, a);
    } catch (const DbError& e) {
        reloadItemsAfterFailure();
        dialogs::error(e.message());
        return LabelOutcome::Refused;
    }
    return LabelOutcome::Added;
}

// Built on first use and returned by reference, so assigning a member changes the hook for later
// callers until resetItemEntryHooks replaces the whole set.
ItemEntryHooks& itemEntryHooks() {
    static ItemEntryHooks hooks = standInHooks();
    return hooks;
}

void resetItemEntryHooks() { itemEntryHooks() = standInHooks(); }

QString notFoundLabel() { return QStringLiteral("CÓDIGO NÃO LOCALIZADO"); }

QString codeNotFoundMessage() { return QStringLiteral("Código não localizado"); }

// With the present limits, 50 rows go through unasked, 51 to 500 need a Yes, and 501 is refused
// without a question.
bool divideRowsAllowed(int rows) {
    if (rows > kDivideMostRows) {
        dialogs::error(QStringLiteral("\"Dividir ao lançar\" lança no máximo %1 itens de uma vez e a quantidade "
                                      "digitada é %2: digite uma quantidade menor ou desmarque \"Dividir ao "
                                      "lançar\".")
                           .arg(kDivideMostRows)
                           .arg(rows));
        return false;
    }
    if (rows <= kDivideAskFrom) return true;
    return dialogs::ask(DialogKind::Confirmation,
                        QStringLiteral("\"Dividir ao lançar\" vai lançar %1 itens de quantidade 1. Deseja "
                                       "continuar?")
                            .arg(rows),
                        {}, DialogButtons::YesNo) == DialogButton::Yes;
}

}  // namespace zv
