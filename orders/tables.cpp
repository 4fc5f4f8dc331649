#include "orders/tables.h"

#include <QDate>

#include <QSqlQuery>

#include <algorithm>
#include <vector>

#include "books/tab_money_rules.h"
#include "payment/payment_lines.h"
#include "platform/core/currency.h"

namespace zv::orders {

namespace {

const QString kAberta = QStringLiteral("Aberta");
const QString kEnviada = QStringLiteral("Enviada");
const QString kMesa = QStringLiteral("Mesa");
const QString kBalcao = QStringLiteral("Balcão");
const QString kEntrega = QStringLiteral("Entrega");
const QString kHiddenMark = QStringLiteral("(IA)");
const QString kTime = QStringLiteral("hh:mm:ss");

// Open orders, by status.
const QString kOpen = QStringLiteral("status in (:ST1, :ST2)");

Params openTablesParams() { return {{"ST1", kAberta}, {"ST2", kEnviada}}; }

Params withParams(Params p, const Params& more) {
    for (const Param& m : more.items()) p.set(m.name, m.value);
    return p;
}

// An item row of a sale, as the table operations read it.
struct Item {
    qint64 code = 0;
    QString product;
    Currency quant;
    Currency unit;
    bool hidden = false;
    bool hasData = false;
    bool printed = false;  // Local "*"
    bool stockTaken = false;  // Estoque "*"
};

std::vector<Item> itemsOf(Database& db, qint64 sale) {
    Dataset ds(&db, QStringLiteral("select * from VendaDados where codigovenda = :PAR1 order by CodigoItem"));
    ds.open(ds.sql(), {{"PAR1", sale}});
    std::vector<Item> out;
    for (ds.first(); !ds.eof(); ds.next()) {
        Item it;
        it.code = ds["CodigoItem"].asInt64();
        it.product = ds["CodigoProduto"].asString();
        it.quant = ds["Quant"].asCurrency();
        it.unit = ds["ValorUnit"].asCurrency();
        it.hidden = ds["ClassFiscal"].asString() == kHiddenMark;
        it.hasData = !ds["Data"].isNull();
        it.printed = ds["Local"].asString() == QLatin1String("*");
        it.stockTaken = ds["Estoque"].asString() == QLatin1String("*");
        out.push_back(it);
    }
    return out;
}

bool hasAddOns(Database& db, qint64 item) {
    return db.scalar(QStringLiteral("select count(*) from TempAdicional where IDVendaDados = :PAR1"),
                     {{"PAR1", item}})
               .toLongLong() > 0;
}

void moveItem(Database& db, qint64 item, qint64 to, const QDateTime& now, bool setData) {
    if (setData)
        db.execute(
            QStringLiteral("update VendaDados set CodigoVenda = :TO, Data = :NOW where CodigoItem = :ID"),
            {{"TO", to}, {"NOW", now}, {"ID", item}});
    else
        db.execute(QStringLiteral("update VendaDados set CodigoVenda = :TO where CodigoItem = :ID"),
                   {{"TO", to}, {"ID", item}});
}

QVariant moneyOf(Currency c) { return QVariant::fromValue(c); }

// The row of `rows` that the item `it` may be added to: same product. Hidden
// rows carry the price of add-ons and go along with their items, never summed
// into another row; rows with add-ons stay apart. A row joins another only
// when both were sent to the kitchen or both not, and both had their stock
// taken or both not: a sum would otherwise print or take the stock of a part
// twice, or never. Null when none.
Item* sameRow(Database& db, std::vector<Item>& rows, const Item& it) {
    if (it.hidden || hasAddOns(db, it.code)) return nullptr;
    for (Item& t : rows)
        if (t.code != it.code && !t.hidden && t.product == it.product && t.printed == it.printed &&
            t.stockTaken == it.stockTaken && !hasAddOns(db, t.code))
            return &t;
    return nullptr;
}

// The quantity of `it` added to the row `into` (at its unit price), and `it` deleted.
void addInto(Database& db, Item& into, const Item& it) {
    into.quant += it.quant;
    db.execute(QStringLiteral("update VendaDados set Quant = :Q, ValorTotal = :T where CodigoItem = :ID"),
               {{"Q", moneyOf(into.quant)}, {"T", moneyOf(into.unit * into.quant)}, {"ID", into.code}});
    db.execute(QStringLiteral("delete from VendaDados where CodigoItem = :ID"), {{"ID", it.code}});
}

}  // namespace

QString tableNumber(const QString& typed) {
    const QString t = typed.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok, 10);
    if (!ok)
        throw EZvConvertError(QStringLiteral("'%1' não é um número inteiro válido").arg(typed).toStdString());
    return QString::number(n);
}

void lockTableNumbers(Database& db) {
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A trava das mesas pede uma transação aberta."));
    // The update holds the row until the transaction ends; the row is there
    // from the schema's step on, and comes back should somebody remove it.
    if (db.execute(QStringLiteral("update TravaMesas set Contador = Contador + 1 where ID = 1")) == 0) {
        db.insert(QStringLiteral("TravaMesas"), {{QStringLiteral("ID"), 1}, {QStringLiteral("Contador"), 1}});
    }
}

bool isOpenOrder(const QString& status) { return status == kAberta || status == kEnviada; }

void requireSale(Database& db, qint64 sale, bool openOrder) {
    const std::optional<QString> status = lockSale(db, sale);
    if (!status)
        throw OrderRefused(
            QStringLiteral("A comanda %1 não existe mais: outra estação pode tê-la excluído.").arg(sale));
    if (openOrder ? !isOpenOrder(*status) : isFinishedSale(*status))
        throw OrderRefused(QStringLiteral("A comanda %1 não está mais aberta (situação: %2): outra estação "
                                          "pode tê-la recebido.")
                               .arg(sale)
                               .arg(status->isEmpty() ? QStringLiteral("sem situação") : *status));
}

Currency recomputeTotal(Database& db, qint64 sale) {
    const Params byCode{{"PAR1", sale}};
    const Currency sum =
        Dialect::readDecimal(
            db.scalar(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                      byCode))
            .orZero();
    const qint64 visible =
        db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and "
                                 "(ClassFiscal <> :H or ClassFiscal is null)"),
                  {{"PAR1", sale}, {"H", kHiddenMark}})
            .toLongLong();
    QSqlQuery q = db.run(
        QStringLiteral("select DescontoReal, Valor12, DescontoCento from Venda where Codigo = :PAR1"), byCode);
    if (!q.next()) return Currency();
    // Without a visible item the money discount and the advances take no
    // part; they stay with the sale for the items that come back.
    const Currency real = Dialect::readDecimal(q.value(0)).orZero();
    const Currency valor12 = Dialect::readDecimal(q.value(1)).orRefuse(QStringLiteral("A taxa de serviço da venda"), q.value(1));
    const Currency cento = Dialect::readDecimal(q.value(2)).orZero();
    q.finish();
    const Currency total = visible == 0 ? amountToPay(sum, Currency(), valor12, cento)
                                        : amountToPay(sum, real, valor12, cento) - tabAdvances(db, sale);
    db.execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :PAR1"),
               {{"T", moneyOf(total)}, {"PAR1", sale}});
    return total;
}

void absorbSale(Database& db, qint64 from, qint64 into) {
    // A PIX charge that may be paid belongs to its own sale: joined away,
    // its payment would find no sale to finish.
    if (const QString refusal = openPixRefusal(db, from, QStringLiteral("A venda %1").arg(from)); !refusal.isEmpty())
        throw OrderRefused(refusal);
    const Params fromCode{{"PAR1", from}};
    // The giving sale's discounts, in money: its percentage worked out on
    // its own items, as its bill counted it.
    QSqlQuery q = db.run(QStringLiteral("select DescontoReal, DescontoCento from Venda where Codigo = :PAR1"),
                         fromCode);
    Currency discount;
    if (q.next()) {
        discount = Dialect::readDecimal(q.value(0)).orZero();
        const Currency cento = Dialect::readDecimal(q.value(1)).orZero();
        q.finish();
        if (cento > Currency()) {
            const Currency items =
                Dialect::readDecimal(
                    db.scalar(
                        QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                        fromCode))
                    .orZero();
            discount += (items * cento / Currency(100)).rounded(2);
        }
    }
    q.finish();
    db.execute(QStringLiteral("update VendaDados set CodigoVenda = :TO where codigovenda = :FROM"),
               {{"TO", into}, {"FROM", from}});
    // Its advances and the amounts composed on its payment rows.
    db.execute(QStringLiteral("update PagamentoAntecipado set VendaComanda = :TO where VendaComanda = :FROM"),
               {{"TO", into}, {"FROM", from}});
    QSqlQuery launched = db.run(QStringLiteral("select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 "
                                               "and Valor <> 0 order by ID"),
                                fromCode);
    std::vector<std::pair<QString, Currency>> amounts;
    while (launched.next())
        amounts.emplace_back(launched.value(0).toString(), Dialect::readDecimal(launched.value(1)).orZero());
    db.checkFetched(launched, QStringLiteral("pagamentos"));
    if (!amounts.empty()) ensurePaymentRows(db, into);
    for (const auto& [method, value] : amounts) {
        const QVariant row = db.scalar(
            db.dialect().limitRows(
                QStringLiteral("select ID from pagamentos where NumVenda = :PAR1 and FormaPGTO = :F order by ID"), 1),
            {{"PAR1", into}, {"F", method}});
        if (row.isValid() && !row.isNull())
            db.execute(QStringLiteral("update pagamentos set Valor = coalesce(Valor, 0) + :V where ID = :ID"),
                       {{"V", moneyOf(value)}, {"ID", row}});
    }
    db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), fromCode);
    if (!discount.isZero())
        db.execute(
            QStringLiteral("update Venda set DescontoReal = coalesce(DescontoReal, 0) + :D where Codigo = :PAR1"),
            {{"D", moneyOf(discount)}, {"PAR1", into}});
    db.execute(QStringLiteral("delete from Venda where codigo = :FROM"), {{"FROM", from}});
    recomputeTotal(db, into);
}

void appendSaleNote(Database& db, qint64 sale, const QString& text) {
    const QString before =
        db.scalar(QStringLiteral("select DadosAdicionais from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
            .toString();
    QString note = before + text;
    // The column holds so much: the oldest lines give way.
    const ColumnInfo* column = db.tableInfo(QStringLiteral("Venda")).column(QStringLiteral("DadosAdicionais"));
    if (column && column->size > 0 && note.size() > column->size) note = note.right(column->size);
    db.execute(QStringLiteral("update Venda set DadosAdicionais = :N where Codigo = :PAR1"),
               {{"N", note}, {"PAR1", sale}});
}

void loadTableList(Dataset& list, TableList which, const QString& search) {
    const Params notPickup{{"B", kBalcao}};
    switch (which) {
        case TableList::Open:
            list.open(QStringLiteral("select * from Venda where ") + kOpen +
                          QStringLiteral(" and status2 <> :B and status2 <> :E and valor5 is not null "
                                         "order by valor5, cliente"),
                      withParams(openTablesParams(), {{"B", kBalcao}, {"E", kEntrega}}));
            return;
        case TableList::Search:
            list.open(
                QStringLiteral("select * from Venda where ") + kOpen +
                    QStringLiteral(" and status2 <> :B and status2 <> :E and valor5 is not null and ") +
                    list.database()->dialect().likeFolded(QStringLiteral("cliente"), QStringLiteral(":C")) +
                    QStringLiteral(" order by valor5, cliente"),
                withParams(openTablesParams(), {{"B", kBalcao}, {"E", kEntrega}, {"C", likeContains(search)}}));
            return;
        case TableList::Registration:
            list.open(QStringLiteral("select * from Venda where ") + kOpen +
                          QStringLiteral(" and status2 <> :B and valor5 is not null order by valor5"),
                      withParams(openTablesParams(), notPickup));
            return;
        case TableList::Tables:
            list.open(QStringLiteral("select * from Venda where ") + kOpen +
                          QStringLiteral(" and status2 = :M order by valor5"),
                      withParams(openTablesParams(), {{"M", kMesa}}));
            return;
        case TableList::Refresh:
        case TableList::Transfer:
            list.open(
                QStringLiteral("select * from Venda where status = :ST1 and status2 = :M order by data"),
                {{"ST1", kAberta}, {"M", kMesa}});
            return;
    }
}

std::optional<qint64> findOpenTable(Database& db, const QString& number, qint64 except) {
    const QVariant v = db.scalar(
        QStringLiteral("select codigo from Venda where ") + kOpen +
            QStringLiteral(" and status2 <> :B and valor5 is not null and mesa = :N and codigo <> :X "
                           "order by valor5, codigo"),
        withParams(openTablesParams(), {{"B", kBalcao}, {"N", number}, {"X", except}}));
    if (v.isNull()) return std::nullopt;
    return v.toLongLong();
}

void setOrderColumns(Dataset& sale, const QString& number, const QString& seller, const QDateTime& now) {
    sale["FinanceiroLiberado"].setString(QStringLiteral("Sim"));
    sale["ComercialLiberado"].setString(QStringLiteral("Sim"));
    sale["CFOP"].setString(QStringLiteral("5102"));
    sale["CFOP1"].setString(QStringLiteral("Vendas"));
    sale["HoraEntrada"].setString(now.toString(kTime));
    sale["PrevisaoSaida"].setString(now.addSecs(40 * 60).toString(kTime));
    sale["Vendedor"].setString(seller);
    sale["Mesa"].setString(number);
    sale["Valor5"].setDouble(number.toDouble());
    sale["Comanda"].setString(number);
}

void ensurePaymentRows(Database& db, qint64 sale) {
    if (db.scalar(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", sale}})
            .toLongLong() == 0)
        createPaymentRows(db, sale);
}

bool isTable(Database& db, qint64 sale) {
    return !db.scalar(QStringLiteral("select valor5 from Venda where codigo = :PAR1"), {{"PAR1", sale}})
                .isNull();
}

RegisterResult registerTable(Database& db, const RegisterRequest& r, const ProductionPrinter& print) {
    RegisterResult result;
    std::vector<qint64> moved;  // rows that joined the table as rows of their own
    {
        Transaction tx(db);
        lockTableNumbers(db);
        requireSale(db, r.sale, false);
        Dataset sale(&db, QStringLiteral("select * from Venda where codigo = :PAR1"));
        sale.open(sale.sql(), {{"PAR1", r.sale}});
        if (sale.isEmpty()) throw OrderRefused(QStringLiteral("A venda %1 não existe mais.").arg(r.sale));
        const bool wasTable = !sale["Valor5"].isNull();
        const QString number = wasTable ? QString::number(sale["Valor5"].asInt64()) : r.number;
        // Writing the number first, as the sale screen does, before looking
        // for another order with it.
        sale.edit();
        sale["Mesa"].setString(number);
        sale.post();
        result.number = number;

        if (const std::optional<qint64> table = findOpenTable(db, number, r.sale)) {
            // Another open order has the number: the items go there. The
            // number lock keeps it open (closing an order frees its number
            // under the same lock only when it is deleted; a finish waits on
            // its row, taken here).
            requireSale(db, *table, true);
            Dataset target(&db, QStringLiteral("select * from Venda where codigo = :PAR1"));
            target.open(target.sql(), {{"PAR1", *table}});
            sale.edit();
            sale["Cliente"].setString(target["Cliente"].asString());
            sale["Mesa"].setString(target["Mesa"].asString());
            sale["Status2"].setString(kMesa);
            sale.post();

            std::vector<Item> tableItems = itemsOf(db, *table);
            for (const Item& it : itemsOf(db, r.sale)) {
                if (Item* same = r.keepItemsApart ? nullptr : sameRow(db, tableItems, it)) {
                    addInto(db, *same, it);
                } else {
                    moveItem(db, it.code, *table, r.now, !it.hasData);
                    moved.push_back(it.code);
                }
            }
            // The sale that gave its items is done with: its advances,
            // discounts and composed amounts go to the table with them, and
            // no row of it stays behind with an amount and no item.
            absorbSale(db, r.sale, *table);
            result.joined = true;
            result.table = *table;
        } else {
            sale.edit();
            sale["Status"].setString(kAberta);
            sale["Status2"].setString(kMesa);
            sale["Data"].setDateTime(r.now);
            sale["ObservacaoComercial"].setString(QStringLiteral("MESA"));
            setOrderColumns(sale, number, r.seller, r.now);
            if (!wasTable) sale["Cliente"].setString(r.customer);
            sale.post();
            ensurePaymentRows(db, r.sale);
            result.table = r.sale;
        }
        tx.commit();
    }
    // The kitchen gets the round once it is registered, with no lock held:
    // a printer that stalls holds up this station alone, and a registration
    // that failed prints nothing.
    if (!print) return result;
    print(db, result.table);
    // The round's rows, printed now, join the table's printed rows of the
    // same product.
    if (result.joined && !r.keepItemsApart && !moved.empty()) {
        try {
            runTransaction(db, [&] {
                lockTableNumbers(db);
                const std::optional<QString> status = lockSale(db, result.table);
                if (!status || !isOpenOrder(*status)) return;  // received meanwhile: left as it is
                std::vector<Item> rows = itemsOf(db, result.table);
                bool folded = false;
                for (qint64 code : moved) {
                    const auto it =
                        std::find_if(rows.begin(), rows.end(), [code](const Item& i) { return i.code == code; });
                    if (it == rows.end()) continue;
                    const Item row = *it;
                    rows.erase(it);
                    if (Item* same = sameRow(db, rows, row)) {
                        addInto(db, *same, row);
                        folded = true;
                    }
                }
                if (folded) recomputeTotal(db, result.table);
            });
        } catch (const DbError&) {
            // The rows stay apart: the table holds and charges the same.
        }
    }
    return result;
}

qint64 openEmptyTable(Database& db, const QString& number, const QString& customer, const QString& user,
                      const QString& seller, const QDateTime& now) {
    Transaction tx(db);
    lockTableNumbers(db);
    if (findOpenTable(db, number)) throw OrderRefused(QStringLiteral("Mesa já aberta"));
    const qint64 code = db.insert(QStringLiteral("Venda"),
                                  {{QStringLiteral("QuemAtende"), user},
                                   {QStringLiteral("Status"), kAberta},
                                   {QStringLiteral("Cliente"), customer},
                                   {QStringLiteral("Status2"), kMesa},
                                   {QStringLiteral("Data"), now},
                                   {QStringLiteral("ObservacaoComercial"), QStringLiteral("MESA")},
                                   {QStringLiteral("FinanceiroLiberado"), QStringLiteral("Sim")},
                                   {QStringLiteral("ComercialLiberado"), QStringLiteral("Sim")},
                                   {QStringLiteral("CFOP"), QStringLiteral("5102")},
                                   {QStringLiteral("CFOP1"), QStringLiteral("Vendas")},
                                   {QStringLiteral("HoraEntrada"), now.toString(kTime)},
                                   {QStringLiteral("PrevisaoSaida"), now.addSecs(40 * 60).toString(kTime)},
                                   {QStringLiteral("Vendedor"), seller},
                                   {QStringLiteral("Mesa"), number},
                                   {QStringLiteral("Valor5"), number.toDouble()},
                                   {QStringLiteral("Comanda"), number}})
                            .toLongLong();
    tx.commit();
    return code;
}

int flagForReprint(Database& db, qint64 sale) {
    return db.execute(QStringLiteral("update VendaDados set Local = :L where codigovenda = :PAR1 and "
                                     "(ClassFiscal <> :H or ClassFiscal is null)"),
                      {{"L", QStringLiteral("P1")}, {"PAR1", sale}, {"H", kHiddenMark}});
}

QString transferTable(Database& db, qint64 sale, const QString& number) {
    Transaction tx(db);
    lockTableNumbers(db);
    // Any open table counts, also one whose bill was asked for: two tables
    // with one number would share every later round.
    if (findOpenTable(db, number, sale))
        throw OrderRefused(QStringLiteral("Você não pode transferir mesa inteira para mesa já existente"));
    const QVariant before =
        db.scalar(QStringLiteral("select mesa from Venda where codigo = :PAR1"), {{"PAR1", sale}});
    if (db.execute(
            QStringLiteral("update Venda set Mesa = :N, Comanda = :N, Valor5 = :V where codigo = :PAR1"),
            {{"N", number}, {"V", number.toDouble()}, {"PAR1", sale}}) == 0)
        throw OrderRefused(QStringLiteral("A mesa escolhida não existe mais."));
    tx.commit();
    return before.toString();
}

void mergeInto(Database& db, qint64 from, qint64 into) {
    if (from == into) throw OrderRefused(QStringLiteral("Você não pode importar a mesma comanda"));
    runTransaction(db, [&] {
        lockTableNumbers(db);
        // Both rows, in the order of their codes; the giving sale must still
        // be an open order, or its items would be charged twice (or a paid
        // sale's header deleted).
        for (qint64 code : {std::min(from, into), std::max(from, into)}) requireSale(db, code, code == from);
        absorbSale(db, from, into);
    });
}

bool searchMergeList(Dataset& list, const QString& number) {
    list.open(QStringLiteral("select * from Venda where transmitido is null and ") + kOpen +
                  QStringLiteral(" and mesa = :N order by valor5"),
              withParams(openTablesParams(), {{"N", number}}));
    if (!list.isEmpty()) return true;
    list.open(QStringLiteral("select * from Venda where transmitido is null and ") + kOpen +
                  QStringLiteral(" order by valor5"),
              openTablesParams());
    return false;
}

int joinEqualNumbers(Database& db) {
    int removed = 0;
    runTransaction(db, [&] {
        lockTableNumbers(db);
        Dataset list(&db);
        loadTableList(list, TableList::Open);
        struct Row {
            qint64 code;
            qint64 number;
        };
        std::vector<Row> rows;
        for (list.first(); !list.eof(); list.next())
            rows.push_back({list["Codigo"].asInt64(), list["Valor5"].asInt64()});
        list.close();
        // Every row locked in the order of the codes; one that another
        // station received meanwhile takes no part.
        std::vector<qint64> codes;
        for (const Row& r : rows) codes.push_back(r.code);
        std::sort(codes.begin(), codes.end());
        std::vector<qint64> gone;
        for (qint64 c : codes) {
            const std::optional<QString> status = lockSale(db, c);
            if (!status || !isOpenOrder(*status)) gone.push_back(c);
            // One with a PIX charge that may be paid stays as it is.
            else if (!openPixRefusal(db, c, QString()).isEmpty())
                gone.push_back(c);
        }
        removed = 0;
        qint64 keep = 0;
        qint64 keepNumber = 0;
        bool first = true;
        std::vector<qint64> grown;  // keeping sales that took items: totalled again below
        for (const Row& r : rows) {
            if (std::find(gone.begin(), gone.end(), r.code) != gone.end()) continue;
            if (!first && r.number == keepNumber && r.code != keep) {
                absorbSale(db, r.code, keep);
                ++removed;
                if (grown.empty() || grown.back() != keep) grown.push_back(keep);
            } else {
                keep = r.code;
                keepNumber = r.number;
                first = false;
            }
        }
        // The joined tables show and charge what they hold now.
        for (qint64 code : grown) recomputeTotal(db, code);
    });
    return removed;
}

qint64 insertSaleBesideTable(Database& db, const QVariant& mesa, const QString& customer,
                             const QDateTime& now, const QString& seller, const QString& branch,
                             const ColumnValues& extra) {
    const QString time = QStringLiteral("hh:mm:ss");
    ColumnValues values{{QStringLiteral("FinanceiroLiberado"), QStringLiteral("Sim")},
                        {QStringLiteral("ComercialLiberado"), QStringLiteral("Sim")},
                        {QStringLiteral("CFOP"), QStringLiteral("5102")},
                        {QStringLiteral("CFOP1"), QStringLiteral("Vendas")},
                        {QStringLiteral("Data"), now},
                        {QStringLiteral("HoraEntrada"), now.toString(time)},
                        {QStringLiteral("PrevisaoSaida"), now.addSecs(40 * 60).toString(time)},
                        {QStringLiteral("Mesa"), mesa}};
    values.insert(values.end(), extra.begin(), extra.end());
    values.insert(values.end(), {{QStringLiteral("Cliente"), customer},
                                 {QStringLiteral("Vendedor"), seller},
                                 {QStringLiteral("Status"), QStringLiteral("Aberta")},
                                 {QStringLiteral("Filial"), branch},
                                 {QStringLiteral("TotalGeral"), QVariant::fromValue(Currency(0))}});
    return db.insert(QStringLiteral("Venda"), values).toLongLong();
}

}  // namespace zv::orders
