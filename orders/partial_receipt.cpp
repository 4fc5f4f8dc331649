#include "orders/partial_receipt.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

#include "books/tab_money_rules.h"
#include "orders/table_close.h"
#include "orders/tables.h"
#include "stock/quantity_text.h"

namespace zv::orders {

namespace {

const QString kHidden = QStringLiteral("(IA)");

QVariant asMoney(Currency c) { return QVariant::fromValue(c); }

struct Row {
    qint64 code = 0;
    qint64 sale = 0;
    QString product, description, local, stock;
    Currency quant, unit, total;
    QVariant data;
    bool hidden = false;
    bool addOns = false;

    bool printed() const { return local == QLatin1String("*"); }
    bool stockTaken() const { return stock == QLatin1String("*"); }
};

const QString kColumns = QStringLiteral(
    "select CodigoItem, CodigoVenda, CodigoProduto, Descricao, Local, Estoque, Quant, ValorUnit, ValorTotal, "
    "Data, ClassFiscal, (select count(*) from TempAdicional a where a.IDVendaDados = VendaDados.CodigoItem) "
    "from VendaDados ");

Row rowOf(QSqlQuery& q) {
    Row r;
    r.code = q.value(0).toLongLong();
    r.sale = q.value(1).toLongLong();
    r.product = q.value(2).toString();
    r.description = q.value(3).toString();
    r.local = q.value(4).toString();
    r.stock = q.value(5).toString();
    r.quant = Dialect::readDecimal(q.value(6)).orZero();
    r.unit = Dialect::readDecimal(q.value(7)).orZero();
    r.total = Dialect::readDecimal(q.value(8)).orZero();
    r.data = q.value(9);
    r.hidden = q.value(10).toString() == kHidden;
    r.addOns = q.value(11).toLongLong() > 0;
    return r;
}

std::optional<Row> itemRow(Database& db, qint64 item) {
    QSqlQuery q = db.run(kColumns + QStringLiteral("where CodigoItem = :PAR1"), {{"PAR1", item}});
    if (!q.next()) return std::nullopt;
    return rowOf(q);
}

std::vector<Row> rowsOf(Database& db, qint64 sale) {
    QSqlQuery q = db.run(kColumns + QStringLiteral("where CodigoVenda = :PAR1 order by CodigoItem"),
                         {{"PAR1", sale}});
    std::vector<Row> out;
    while (q.next()) out.push_back(rowOf(q));
    return out;
}

// Both sales locked in the order of their codes; the table must not be
// received, the partial sale must still be there.
void lockBoth(Database& db, qint64 table, qint64 partial) {
    for (qint64 code : {std::min(table, partial), std::max(table, partial)}) {
        if (code == table) {
            requireSale(db, table, false);
        } else if (!lockSale(db, partial)) {
            throw OrderRefused(QStringLiteral("O recebimento parcial %1 não existe mais.").arg(partial));
        }
    }
}

void setQuantity(Database& db, const Row& r, Currency quant, Currency total) {
    db.execute(QStringLiteral("update VendaDados set Quant = :Q, ValorTotal = :T where CodigoItem = :ID"),
               {{"Q", asMoney(quant)}, {"T", asMoney(total)}, {"ID", r.code}});
}

// A visible item of the table that `item` can join: same description, the
// same print and stock marks, and no add-ons on either.
std::optional<Row> joinableOnTable(Database& db, qint64 table, const Row& item) {
    if (item.addOns || item.hidden) return std::nullopt;
    for (const Row& t : rowsOf(db, table))
        if (!t.hidden && t.description == item.description && t.printed() == item.printed() &&
            t.stockTaken() == item.stockTaken() && !t.addOns)
            return t;
    return std::nullopt;
}

// An item of the partial sale back on the table: added to a row it can
// join, otherwise moved back as its own row.
void backToTable(Database& db, qint64 table, const Row& item, const QString* seller) {
    if (const std::optional<Row> same = joinableOnTable(db, table, item)) {
        setQuantity(db, *same, same->quant + item.quant, same->total + item.total);
        db.execute(QStringLiteral("delete from VendaDados where CodigoItem = :ID"), {{"ID", item.code}});
        return;
    }
    if (seller)
        db.execute(QStringLiteral("update VendaDados set CodigoVenda = :TO, Operador = :O where CodigoItem = :ID"),
                   {{"TO", table}, {"O", *seller}, {"ID", item.code}});
    else
        db.execute(QStringLiteral("update VendaDados set CodigoVenda = :TO where CodigoItem = :ID"),
                   {{"TO", table}, {"ID", item.code}});
}

bool isCharge(const Row& r) { return !r.hidden && r.description == kServiceChargeText; }

// What a sale's goods carry with them: its service charge and its
// discounts, and the goods (every item but the charges) they were taken on.
struct Carried {
    Currency goods;
    std::optional<qint64> charge;  // its first service charge
    Currency chargeValue;
    Currency charges;  // every charge it holds
    Currency discount;  // DescontoReal
    Currency percent;   // DescontoCento
};

Carried carriedOf(Database& db, qint64 sale) {
    Carried c;
    for (const Row& r : rowsOf(db, sale)) {
        if (!isCharge(r)) {
            c.goods += r.total;
            continue;
        }
        c.charges += r.total;
        if (!c.charge) {
            c.charge = r.code;
            c.chargeValue = r.total;
        }
    }
    QSqlQuery q =
        db.run(QStringLiteral("select DescontoReal, DescontoCento from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    if (q.next()) {
        c.discount = Dialect::readDecimal(q.value(0)).orZero();
        c.percent = Dialect::readDecimal(q.value(1)).orZero();
    }
    return c;
}

// The part of `value` (taken on `whole` of goods) that `part` of them
// carries, in cents; all of it for the whole.
Currency shareOf(Currency value, Currency part, Currency whole) {
    if (!(whole > Currency()) || !(part > Currency())) return Currency();
    if (part >= whole) return value;
    return (value * part / whole).rounded(2);
}

void setCharge(Database& db, qint64 item, Currency value) {
    db.execute(QStringLiteral("update VendaDados set ValorUnit = :V, ValorTotal = :V where CodigoItem = :ID"),
               {{"V", asMoney(value)}, {"ID", item}});
}

void setDiscount(Database& db, qint64 sale, Currency value) {
    db.execute(QStringLiteral("update Venda set DescontoReal = :D where Codigo = :PAR1"),
               {{"D", asMoney(value)}, {"PAR1", sale}});
}

// A charge that comes back to `sale`: into its own charge, when it has one
// (a sale without a charge takes none: the receipt's own charge goes).
void chargeBack(Database& db, qint64 sale, Currency value) {
    if (value.isZero()) return;
    const Carried c = carriedOf(db, sale);
    if (c.charge) setCharge(db, *c.charge, c.chargeValue + value);
}

enum class Way { ToReceipt, ToTable };

// After goods left `from` for `to`, inside the transaction (`before` is
// `from` as it was): the part of `from`'s service charge and money discount
// that was taken on those goods goes with them, so that neither is taken
// twice nor left on a sale without its goods; the parts always add up to
// what the whole was (a table's 6,84 on 68,40: 3,85 with the 38,50 taken
// to a receipt, 2,99 on the 29,90 left). A charge going to a receipt that
// has none becomes its charge item; one coming back goes into the table's
// charge. A table's percentage discount is the receipt's too.
void followGoods(Database& db, qint64 from, qint64 to, const Carried& before, Way way, const QString& user) {
    const Carried after = carriedOf(db, from);
    if (before.charge) {
        const Currency keep = shareOf(before.chargeValue, after.goods, before.goods);
        const Currency moved = before.chargeValue - keep;
        if (!moved.isZero()) {
            setCharge(db, *before.charge, keep);
            const Carried target = carriedOf(db, to);
            if (target.charge)
                setCharge(db, *target.charge, target.chargeValue + moved);
            else if (way == Way::ToReceipt)
                insertServiceCharge(db, to, moved, user);
        }
    }
    if (!before.discount.isZero()) {
        const Currency keep = shareOf(before.discount, after.goods, before.goods);
        const Currency moved = before.discount - keep;
        if (!moved.isZero()) {
            setDiscount(db, from, keep);
            setDiscount(db, to, carriedOf(db, to).discount + moved);
        }
    }
    if (way == Way::ToReceipt && before.percent > Currency() && carriedOf(db, to).percent.isZero())
        db.execute(QStringLiteral("update Venda set DescontoCento = :P where Codigo = :PAR1"),
                   {{"P", asMoney(before.percent)}, {"PAR1", to}});
}

}  // namespace

qint64 openPartialSale(Database& db, const PartialRequest& r) {
    qint64 code = 0;
    runTransaction(db, [&] {
        requireSale(db, r.table, false);
        const QVariant mesa =
            db.scalar(QStringLiteral("select Mesa from Venda where Codigo = :PAR1"), {{"PAR1", r.table}});
        code = insertSaleBesideTable(db, mesa, QStringLiteral("CONSUMIDOR"), r.now, r.user, r.branch);
    });
    return code;
}

MoveOutcome moveToPartial(Database& db, qint64 table, qint64 partial, qint64 item, Currency quantity,
                          const QString& seller) {
    MoveOutcome out;
    runTransaction(db, [&] {
        out = {};
        lockBoth(db, table, partial);
        const std::optional<Row> row = itemRow(db, item);
        if (row && row->sale == partial)
            throw OrderRefused(QStringLiteral("Escolha outra mesa para transferir o produto"));
        if (!row || row->sale != table || row->hidden)
            throw OrderRefused(
                QStringLiteral("Este item não está mais na mesa: outra estação pode tê-lo movido ou recebido."));
        if (quantity > row->quant)
            throw OrderRefused(QStringLiteral("A quantidade é maior do que a quantidade do produto"));
        if (quantity <= Currency(0)) throw OrderRefused(QStringLiteral("Digite uma quantidade maior que zero."));
        if (isCharge(*row))
            throw OrderRefused(QStringLiteral("A taxa de serviço acompanha os produtos: transfira os produtos, e a "
                                              "parte da taxa que cabe a eles vai junto."));
        const Carried before = carriedOf(db, table);
        if (quantity == row->quant) {
            db.execute(QStringLiteral("update VendaDados set CodigoVenda = :TO where CodigoItem = :ID"),
                       {{"TO", partial}, {"ID", item}});
            out = {item, true};
        } else {
            // The part is whole cents of the item's value; the row keeps the
            // rest, so that the parts always add up to the item and the last
            // one takes what is left.
            const Currency left = row->quant - quantity;
            const Currency part = std::min((row->unit * quantity).rounded(2), row->total);
            setQuantity(db, *row, left, row->total - part);
            out.item = db.insert(QStringLiteral("VendaDados"),
                                 {{QStringLiteral("CodigoVenda"), partial},
                                  {QStringLiteral("CodigoProduto"), row->product},
                                  {QStringLiteral("Descricao"), row->description},
                                  {QStringLiteral("ValorUnit"), asMoney(row->unit)},
                                  {QStringLiteral("Quant"), asMoney(quantity)},
                                  {QStringLiteral("ValorTotal"), asMoney(part)},
                                  {QStringLiteral("Operador"), seller},
                                  {QStringLiteral("Data"), row->data},
                                  {QStringLiteral("Local"), row->local.isEmpty() ? QVariant() : QVariant(row->local)},
                                  {QStringLiteral("Estoque"), row->stock.isEmpty() ? QVariant() : QVariant(row->stock)}})
                           .toLongLong();
            out.whole = false;
        }
        followGoods(db, table, partial, before, Way::ToReceipt, seller);
        recomputeTotal(db, table);
        recomputeTotal(db, partial);
    });
    return out;
}

void setItemOperator(Database& db, qint64 item, const QString& name) {
    db.execute(QStringLiteral("update VendaDados set Operador = :O where CodigoItem = :ID"),
               {{"O", name}, {"ID", item}});
}

void giveBack(Database& db, qint64 table, qint64 partial, qint64 item, const QString& seller) {
    runTransaction(db, [&] {
        lockBoth(db, table, partial);
        const std::optional<Row> row = itemRow(db, item);
        if (!row || row->sale != partial) return;  // given back already
        if (isCharge(*row)) {
            // A charge is no item of the table: it goes back into the
            // table's own charge.
            chargeBack(db, table, row->total);
            db.execute(QStringLiteral("delete from VendaDados where CodigoItem = :ID"), {{"ID", row->code}});
        } else {
            const Carried before = carriedOf(db, partial);
            backToTable(db, table, *row, &seller);
            followGoods(db, partial, table, before, Way::ToTable, seller);
        }
        recomputeTotal(db, table);
        recomputeTotal(db, partial);
    });
}

void cancelPartial(Database& db, qint64 table, qint64 partial) {
    runTransaction(db, [&] {
        lockBoth(db, table, partial);
        // Its goods, and the charge and discount that went with them, back
        // on the table (the charge into the table's own, never as an item).
        const Carried receipt = carriedOf(db, partial);
        for (const Row& r : rowsOf(db, partial))
            if (!isCharge(r)) backToTable(db, table, r, nullptr);
        chargeBack(db, table, receipt.charges);
        if (!receipt.discount.isZero()) setDiscount(db, table, carriedOf(db, table).discount + receipt.discount);
        returnAdvanceToTab(db, partial, table);
        const Params byCode{{"PAR1", partial}};
        db.execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), byCode);
        db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), byCode);
        db.execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), byCode);
        recomputeTotal(db, table);
    });
}

void takeAdvanceForPartial(Database& db, qint64 table, qint64 partial) {
    runTransaction(db, [&] {
        lockBoth(db, table, partial);
        carryAdvanceToPartial(db, table, partial);
        recomputeTotal(db, table);
        recomputeTotal(db, partial);
    });
}

PartialTotals partialTotals(Database& db, qint64 partial) {
    PartialTotals t;
    const Params byCode{{"PAR1", partial}};
    t.sum = Dialect::readDecimal(
                db.scalar(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                          byCode))
                .orZero();
    t.items = static_cast<int>(
        db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), byCode).toLongLong());
    t.total = recomputeTotal(db, partial);
    return t;
}

Currency addPartialServiceCharge(Database& db, qint64 table, qint64 partial, Currency rate,
                                 const QString& user) {
    Currency charge;
    runTransaction(db, [&] {
        lockBoth(db, table, partial);
        if (db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                      {{"PAR1", partial}})
                .toLongLong() == 0)
            throw OrderRefused(QStringLiteral("Selecione produtos para incluir a taxa"));
        charge = addServiceCharge(db, partial, rate, user);
    });
    return charge;
}

bool removePartialServiceCharge(Database& db, qint64 partial) {
    bool removed = false;
    runTransaction(db, [&] { removed = removeServiceCharge(db, partial); });
    return removed;
}

void notePartialReceipt(Database& db, qint64 table, qint64 partial, const QString& totalText,
                        const QDateTime& now) {
    const QString time = now.toString(QStringLiteral("hh:mm:ss"));
    const QChar cr(13);
    QString note = cr + QStringLiteral("Pgto. parcial Produtos: ") + cr;
    for (const Row& r : rowsOf(db, partial))
        note += time + QStringLiteral("   Prod.: ") + plainQuantity(r.quant) + QStringLiteral(" x ") +
                r.description + cr;
    note += time + QStringLiteral("   Total dos produtos desse pgto.: ") + totalText;
    runTransaction(db, [&] {
        if (!lockSale(db, table)) return;  // deleted meanwhile: nothing to note on
        appendSaleNote(db, table, note);
        // A table whose goods all went keeps no charge of nothing.
        const Carried left = carriedOf(db, table);
        if (left.goods.isZero() && left.charge && left.charges.isZero()) {
            db.execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1 and Descricao = :D and "
                                      "(ClassFiscal <> :H or ClassFiscal is null)"),
                       {{"PAR1", table}, {"D", kServiceChargeText}, {"H", kHidden}});
            recomputeTotal(db, table);
        }
    });
}

}  // namespace zv::orders
