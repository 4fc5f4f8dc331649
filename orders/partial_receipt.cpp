#include "orders/partial_receipt.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

#include "books/tab_money_rules.h"
#include "orders/table_close.h"
#include "orders/tables.h"
#include "sale/current_sale.h"

namespace zv::orders {

namespace {

const QString kHidden = QStringLiteral("(IA)");

QVariant money(Currency c) { return QVariant::fromValue(c); }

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
               {{"Q", money(quant)}, {"T", money(total)}, {"ID", r.code}});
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
                                  {QStringLiteral("ValorUnit"), money(row->unit)},
                                  {QStringLiteral("Quant"), money(quantity)},
                                  {QStringLiteral("ValorTotal"), money(part)},
                                  {QStringLiteral("Operador"), seller},
                                  {QStringLiteral("Data"), row->data},
                                  {QStringLiteral("Local"), row->local.isEmpty() ? QVariant() : QVariant(row->local)},
                                  {QStringLiteral("Estoque"), row->stock.isEmpty() ? QVariant() : QVariant(row->stock)}})
                           .toLongLong();
            out.whole = false;
        }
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
        backToTable(db, table, *row, &seller);
        recomputeTotal(db, table);
        recomputeTotal(db, partial);
    });
}

void cancelPartial(Database& db, qint64 table, qint64 partial) {
    runTransaction(db, [&] {
        lockBoth(db, table, partial);
        for (const Row& r : rowsOf(db, partial)) backToTable(db, table, r, nullptr);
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
    });
}

}  // namespace zv::orders
