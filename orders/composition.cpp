/*
 * Adds payment amounts to a tab's rows in pagamentos and can turn the sum into an advance, a
 * second sale tied to the tab by a PagamentoAntecipado row. launchPayment raises the rows;
 * createAdvancePayment copies them to the new sale, sets the tab's rows back to 0 and writes the
 * link. The link's Aplicado column is the state shared by the later steps: while it is null,
 * applyTabAdvance can take the advance off the tab's bill and dropUnfinishedAdvance can delete the
 * advance sale. Refusals are thrown as OrderRefused.
 */
#include "orders/composition.h"

#include <QSqlQuery>

#include "books/money_rules.h"
#include "books/tab_money_rules.h"
#include "orders/table_close.h"
#include "orders/tables.h"
#include "platform/db/dataset.h"

namespace zv::orders {

namespace {

// Keeps the Currency type inside the QVariant, so the amount is not turned into a double on its
// way to the database layer.
QVariant money(Currency c) { return QVariant::fromValue(c); }

}  // namespace

void launchPayment(Database& db, qint64 tab, const QString& method, Currency value, Currency launched,
                   Currency bill) {
    if (const MoneyCheck c = checkAmount(value, QStringLiteral("O valor")); !c) throw OrderRefused(c.refusal);
    // The sum may reach the bill but not pass it: with a bill of 50,00 and 30,00 launched, 20,00
    // is accepted and 20,01 refused.
    if (launched + value > bill) throw OrderRefused(QStringLiteral("Valor de soma maior do que o valor da conta"));
    runTransaction(db, [&] {
        requireSale(db, tab, false);
        // Comes before the search for the row of `method` below, which expects the tab's rows to
        // be there.
        ensurePaymentRows(db, tab);
        appendSaleNote(db, tab,
                       QStringLiteral("\r\nPgto. em: ") + method + QStringLiteral(" - valor: ") +
                           QString::fromStdString(value.formatBR(2)));
        // Where a method has several rows the lowest ID is taken, so repeated launches add up on
        // the same row.
        const QVariant row = db.scalar(
            db.dialect().limitRows(
                QStringLiteral("select ID from pagamentos where NumVenda = :PAR1 and FormaPGTO = :F order by ID"),
                1),
            {{"PAR1", tab}, {"F", method}});
        // Throwing inside the transaction also takes back the note appended above, so no line is
        // left for an amount that was not launched.
        if (!row.isValid() || row.isNull())
            throw OrderRefused(QStringLiteral("A forma de pagamento %1 não existe nesta comanda.").arg(method));
        // In SQL null plus a number is null; without coalesce the first amount launched on an
        // empty row would be lost.
        db.execute(QStringLiteral("update pagamentos set Valor = coalesce(Valor, 0) + :V where ID = :ID"),
                   {{"V", money(value)}, {"ID", row}});
    });
}

// Opens no transaction of its own, so createAdvancePayment can make it part of its own. The rows
// stay and their amounts become 0; the note lines that launchPayment appended are not touched.
void clearComposition(Database& db, qint64 tab) {
    db.execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :PAR1"), {{"PAR1", tab}});
}

qint64 createAdvancePayment(Database& db, const AdvanceRequest& r) {
    qint64 code = 0;
    runTransaction(db, [&] {
        requireSale(db, r.tab, false);
        // Read again under the tab's lock: another station may have taken
        // items off it, or paid an advance, since the form opened.
        if (const QString refusal = advanceRefusal(db, r.tab, r.amount); !refusal.isEmpty())
            throw OrderRefused(refusal);
        QSqlQuery tab = db.run(QStringLiteral("select Mesa, Valor5 from Venda where Codigo = :PAR1"),
                               {{"PAR1", r.tab}});
        tab.next();
        const QVariant mesa = tab.value(0);
        const QVariant valor5 = tab.value(1);
        code = insertSaleBesideTable(db, mesa, QStringLiteral("CONSUMIDOR Mesa: ") + mesa.toString(), r.now, r.user, r.branch, {{QStringLiteral("Valor5"), valor5}});
        // Its one item: no product sold, so never printed for the kitchen
        // nor taken from stock; seller and time of the tab's last item.
        QSqlQuery last = db.run(db.dialect().limitRows(QStringLiteral("select Operador, Data from VendaDados "
                                                                      "where CodigoVenda = :PAR1 order by "
                                                                      "CodigoItem desc"),
                                                       1),
                                {{"PAR1", r.tab}});
        // A tab without items gives no row here; the advance's item then gets a null seller and a
        // null time.
        const bool hasLast = last.next();
        const QString product = chargeProduct(db);
        db.insert(QStringLiteral("VendaDados"),
                  {{QStringLiteral("CodigoVenda"), code},
                   {QStringLiteral("CodigoProduto"), product.isEmpty() ? QVariant() : QVariant(product)},
                   {QStringLiteral("Descricao"), QStringLiteral("Pagamento adiantado")},
                   {QStringLiteral("Quant"), money(Currency(1))},
                   {QStringLiteral("ValorUnit"), money(r.amount)},
                   {QStringLiteral("ValorTotal"), money(r.amount)},
                   {QStringLiteral("Operador"), hasLast ? last.value(0) : QVariant()},
                   {QStringLiteral("Data"), hasLast ? last.value(1) : QVariant()},
                   {QStringLiteral("Local"), QStringLiteral("*")},
                   {QStringLiteral("Estoque"), QStringLiteral("*")}});
        // The tab's payment rows, pair by pair by their key, with the amounts launched.
        Dataset rows(&db, QStringLiteral("select * from pagamentos where NumVenda = :PAR1 order by ID"));
        rows.open(rows.sql(), {{"PAR1", r.tab}});
        // Rows that hold no launched amount are copied too, so the new sale has the same payment
        // methods as the tab.
        for (rows.first(); !rows.eof(); rows.next()) {
            db.insert(QStringLiteral("pagamentos"), {{QStringLiteral("NumVenda"), code},
                                                     {QStringLiteral("FormaPGTO"), rows["FormaPGTO"].value()},
                                                     {QStringLiteral("Tipo"), rows["Tipo"].value()},
                                                     {QStringLiteral("ECF"), rows["ECF"].value()},
                                                     {QStringLiteral("Data"), r.now.date()},
                                                     {QStringLiteral("Valor"), money(rows["Valor"].asCurrency())}});
        }
        // Must follow the copy: cleared earlier, the tab would hand zeros to the advance sale.
        clearComposition(db, r.tab);
        // Aplicado is not written here; applyTabAdvance and dropUnfinishedAdvance look for links
        // where it is null.
        db.insert(QStringLiteral("PagamentoAntecipado"), {{QStringLiteral("VendaPagamento"), code},
                                                          {QStringLiteral("VendaComanda"), r.tab},
                                                          {QStringLiteral("Valor"), money(r.amount)},
                                                          {QStringLiteral("ValorConta"), money(r.bill)},
                                                          {QStringLiteral("Data"), r.now},
                                                          {QStringLiteral("Usuario"), r.user}});
        // Totalled last, when the sale's item and payment rows are in place.
        recomputeTotal(db, code);
    });
    return code;
}

void applyTabAdvance(Database& db, qint64 sale) {
    QSqlQuery link = db.run(QStringLiteral("select ID, VendaComanda, ValorConta from PagamentoAntecipado "
                                           "where VendaPagamento = :PAR1 and Aplicado is null order by ID"),
                            {{"PAR1", sale}});
    // An ordinary sale has no link and leaves here with nothing changed.
    if (!link.next()) return;
    const QVariant id = link.value(0);
    const qint64 tab = link.value(1).toLongLong();
    const Currency bill = Dialect::readDecimal(link.value(2)).orZero();
    // Ends the read before the lock and the updates run on the same database.
    link.finish();
    requireSale(db, tab, true);
    // The null test is repeated in the update: when it changes no row the advance was applied in
    // the meantime, and the note must not be written twice.
    if (db.execute(QStringLiteral("update PagamentoAntecipado set Aplicado = :S where ID = :ID and Aplicado is null"),
                   {{"S", QStringLiteral("Sim")}, {"ID", id}}) == 0)
        return;
    appendSaleNote(db, tab,
                   QStringLiteral("\r\nValor da comanda até o final do pagamento parcial: ") +
                       QString::fromStdString(bill.formatBR(2)));
    // The advance now counts on the tab's bill (tabAdvances), whatever
    // becomes of its items and discounts until it is received.
    recomputeTotal(db, tab);
}

bool isTabAdvance(Database& db, qint64 sale) {
    // Counts applied and unapplied links alike, so the answer stays the same after the advance has
    // been finished.
    return db.scalar(QStringLiteral("select count(*) from PagamentoAntecipado where VendaPagamento = :PAR1"),
                     {{"PAR1", sale}})
               .toLongLong() > 0;
}

bool dropUnfinishedAdvance(Database& db, qint64 sale) {
    bool dropped = false;
    runTransaction(db, [&] {
        // Set again inside the body, so that a repeated run would not keep the result of an
        // earlier one.
        dropped = false;
        const std::optional<QString> status = lockSale(db, sale);
        if (!status || isFinishedSale(*status)) return;
        // Keeps the deletes below away from sales that have no open link, such as an ordinary sale
        // still being made.
        if (db.scalar(QStringLiteral("select count(*) from PagamentoAntecipado where VendaPagamento = :PAR1 and "
                                     "Aplicado is null"),
                      {{"PAR1", sale}})
                .toLongLong() == 0)
            return;
        // The rows that name the sale go first and the sale itself last.
        const Params byCode{{"PAR1", sale}};
        db.execute(QStringLiteral("delete from PagamentoAntecipado where VendaPagamento = :PAR1"), byCode);
        db.execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), byCode);
        db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), byCode);
        db.execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), byCode);
        dropped = true;
    });
    return dropped;
}

}  // namespace zv::orders
