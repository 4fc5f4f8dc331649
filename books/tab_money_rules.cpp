/*
 * Works out what a sale or tab owes from its item rows, its discounts and its applied advances,
 * and moves advance rows between a tab and a receipt taken off it. tabMoney is the base: carrying
 * an advance, the advance and item refusals and the due check compare against the figures it
 * returns. The carry and the payment breakdown read their rows through advanceRows, so both follow
 * the same ID order. The refusal functions return the message to show, or an empty string when
 * nothing stands in the way. Figures are read anew on each call, so rows written earlier in the
 * same transaction already count.
 */
#include "books/tab_money_rules.h"

#include <QSqlQuery>

#include <algorithm>

#include "books/money_rules.h"
#include "platform/db/dialect.h"

namespace zv {

namespace {

QVariant money(Currency c) { return QVariant::fromValue(c); }

// One PagamentoAntecipado row. `paying` is the code of the sale that received the money, and
// `value` is the part of that money this row applies. After a split, several rows share one
// `paying`.
struct AdvanceRow {
    QVariant id;
    qint64 paying = 0;
    Currency value;
};

// The applied advances on `sale`, in the order of their rows.
std::vector<AdvanceRow> advanceRows(Database& db, qint64 sale) {
    QSqlQuery q = db.run(QStringLiteral("select ID, VendaPagamento, Valor from PagamentoAntecipado where "
                                        "VendaComanda = :PAR1 and Aplicado = :S order by ID"),
                         {{"PAR1", sale}, {"S", QStringLiteral("Sim")}});
    std::vector<AdvanceRow> out;
    while (q.next())
        out.push_back({q.value(0), q.value(1).toLongLong(), Dialect::readDecimal(q.value(2)).orZero()});
    return out;
}

}  // namespace

TabMoney tabMoney(Database& db, qint64 sale) {
    TabMoney m;
    const Params byCode{{"PAR1", sale}};
    // A sale without items gives a null sum, which becomes zero here.
    m.goods =
        Dialect::readDecimal(
            db.scalar(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                      byCode))
            .orZero();
    // The null test is needed because in SQL a null ClassFiscal compared with <> is neither true
    // nor false, so such items would drop out of the count.
    m.visibleItems = db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and "
                                              "(ClassFiscal <> :H or ClassFiscal is null)"),
                               {{"PAR1", sale}, {"H", QStringLiteral("(IA)")}})
                         .toLongLong() > 0;
    QSqlQuery q = db.run(
        QStringLiteral("select DescontoReal, Valor12, DescontoCento from Venda where Codigo = :PAR1"), byCode);
    if (q.next()) {
        const Currency valor12 =
            Dialect::readDecimal(q.value(1)).orRefuse(QStringLiteral("A taxa de serviço da venda"), q.value(1));
        // The money discount counts while a visible item exists. With nothing but "(IA)" rows left
        // it is passed as zero, so an emptied sale is not pushed below zero by its old discount.
        m.net = amountToPay(m.goods, m.visibleItems ? Dialect::readDecimal(q.value(0)).orZero() : Currency(),
                            valor12, Dialect::readDecimal(q.value(2)).orZero());
    }
    q.finish();
    // Runs even when Venda has no such row: net then stays at its default while the advances are
    // still summed.
    for (const AdvanceRow& r : advanceRows(db, sale)) m.advances += r.value;
    return m;
}

// Both sales must already hold their final items, since both amounts are computed from the item
// rows. Example: the tab keeps a net of 30 with advances of 35 (ID 5) and 15 (ID 7), and the
// receipt owes 40. Uncovered is 50 - 30 = 20. Row 7 moves whole, leaving 5 to carry; row 5 drops
// to 30 and a new row of 5 is inserted for the receipt.
Currency carryAdvanceToPartial(Database& db, qint64 tab, qint64 partial) {
    const TabMoney left = tabMoney(db, tab);
    // A negative net counts as zero. Otherwise the uncovered amount could exceed the advances
    // themselves, and the rows below could not supply it.
    const Currency uncovered = left.advances - std::max(left.net, Currency());
    if (uncovered <= Currency()) return Currency();
    const TabMoney receipt = tabMoney(db, partial);
    // owed() already takes off advances sitting on the receipt, so what is carried cannot push it
    // past its own net.
    Currency toCarry = std::min(uncovered, receipt.owed());
    if (toCarry <= Currency()) return Currency();
    // The loop runs toCarry down to zero, so the amount to report is kept first.
    const Currency carried = toCarry;
    // The newest advances go first; an advance split keeps its first part
    // on the tab.
    std::vector<AdvanceRow> rows = advanceRows(db, tab);
    std::reverse(rows.begin(), rows.end());
    for (const AdvanceRow& r : rows) {
        if (toCarry <= Currency()) break;
        if (r.value <= toCarry) {
            db.execute(QStringLiteral("update PagamentoAntecipado set VendaComanda = :TO where ID = :ID"),
                       {{"TO", partial}, {"ID", r.id}});
            toCarry -= r.value;
            continue;
        }
        // The row is larger than what is left to carry, so it is split: with 30 in the row and 12
        // to carry, 18 stays here and a new row of 12 goes to the receipt. The two parts must add
        // up to the old value, because later rows of the same advance find their start from these
        // sums.
        db.execute(QStringLiteral("update PagamentoAntecipado set Valor = :V where ID = :ID"),
                   {{"V", money(r.value - toCarry)}, {"ID", r.id}});
        // The new row takes its account value, date and user from the row being split, so both
        // parts describe the same advance.
        QSqlQuery row = db.run(QStringLiteral("select ValorConta, Data, Usuario from PagamentoAntecipado where ID = :ID"),
                               {{"ID", r.id}});
        row.next();
        db.insert(QStringLiteral("PagamentoAntecipado"), {{QStringLiteral("VendaPagamento"), r.paying},
                                                          {QStringLiteral("VendaComanda"), partial},
                                                          {QStringLiteral("Valor"), money(toCarry)},
                                                          {QStringLiteral("ValorConta"), row.value(0)},
                                                          {QStringLiteral("Data"), row.value(1)},
                                                          {QStringLiteral("Usuario"), row.value(2)},
                                                          {QStringLiteral("Aplicado"), QStringLiteral("Sim")}});
        toCarry = Currency();
    }
    return carried;
}

// Rows are moved back as they are and not merged. A split advance then lies on the tab as two rows
// whose values add up to the original, which the sums and advanceLinesOf handle like any others.
void returnAdvanceToTab(Database& db, qint64 partial, qint64 tab) {
    db.execute(QStringLiteral("update PagamentoAntecipado set VendaComanda = :TO where VendaComanda = :FROM"),
               {{"TO", tab}, {"FROM", partial}});
}

std::vector<AdvanceLine> advanceLinesOf(Database& db, qint64 sale) {
    std::vector<AdvanceLine> out;
    // The starting point is summed over the rows of the same paying sale wherever they are
    // applied, not just on `sale`, because the other parts of a split advance may sit on another
    // tab or receipt.
    for (const AdvanceRow& r : advanceRows(db, sale)) {
        // Where this row's part of its advance starts.
        Currency skip = Dialect::readDecimal(
                            db.scalar(QStringLiteral("select sum(Valor) from PagamentoAntecipado where "
                                                     "VendaPagamento = :P and Aplicado = :S and ID < :ID"),
                                      {{"P", r.paying}, {"S", QStringLiteral("Sim")}, {"ID", r.id}}))
                            .orZero();
        Currency take = r.value;
        QSqlQuery lines = db.run(QStringLiteral("select FormaPGTO, Tipo, Valor from pagamentos where NumVenda = :P "
                                                "and Valor > 0 order by ID"),
                                 {{"P", r.paying}});
        while (take > Currency() && lines.next()) {
            Currency value = Dialect::readDecimal(lines.value(2)).orZero();
            // First use up `skip`, then take from what remains of the line. Example: an advance
            // sale was paid 30 in one line and 20 in the next, with row 5 worth 35 and row 9 worth
            // 15. Row 5 yields 30 and 5. Row 9 starts with skip 35: the first line is passed over
            // whole, 5 of the second is skipped, and the remaining 15 is its part.
            const Currency skipped = std::min(skip, value);
            skip -= skipped;
            value -= skipped;
            if (value <= Currency()) continue;
            const Currency part = std::min(value, take);
            take -= part;
            out.push_back({lines.value(0).toString(), lines.value(1).toString(), part});
        }
    }
    return out;
}

QString heldAdvanceRefusal(Database& db, qint64 sale, const QString& what) {
    const TabMoney m = tabMoney(db, sale);
    if (m.advances <= Currency()) return {};
    return QStringLiteral("%1 tem %2 pagos em adiantamento: em vez de excluir, receba pela tela de recebimento ([F7] Receber; o "
                          "adiantamento é descontado do que falta pagar).")
        .arg(what, reais(m.advances));
}

QString openPixRefusal(Database& db, qint64 sale, const QString& what) {
    bool pending = false;
    QSqlQuery q = db.run(QStringLiteral("select Status, Devolucao, Valor from PixCobrancas where NumVenda = :PAR1"),
                         {{"PAR1", sale}});
    // The loop reads to the end instead of stopping at the first match. A failed fetch also ends
    // next(), so checkFetched afterwards is what tells a broken read from a sale without charges.
    while (q.next())
        if ((pixChargeOpen(q.value(0).toString()) ||
             pixChargeConfirmed(q.value(0).toString(), q.value(1).toString())) &&
            takesPart(Dialect::readDecimal(q.value(2)).orZero()))
            pending = true;
    db.checkFetched(q, QStringLiteral("PixCobrancas"));
    if (!pending) return {};
    return QStringLiteral("%1 tem uma cobrança PIX em aberto ou paga: receba pela tela de recebimento, ou "
                          "cancele a cobrança pelo PIX, antes de excluir ou juntar a outro pedido.")
        .arg(what);
}

// Advances already on the tab are taken off first: with a net of 100 and 60 advanced, the new
// amount is checked against 40.
QString advanceRefusal(Database& db, qint64 tab, Currency amount) {
    return checkAdvance(amount, tabMoney(db, tab).owed()).refusal;
}

QString itemChangeRefusal(Database& db, qint64 sale) {
    const TabMoney m = tabMoney(db, sale);
    if (m.goods > kMaxAmount)
        return QStringLiteral("Os itens da venda somariam %1 e passariam do limite de %2 de uma venda: diminua a "
                              "quantidade ou o valor.")
            .arg(reais(m.goods), reais(kMaxAmount));
    const Currency discount =
        Dialect::readDecimal(db.scalar(QStringLiteral("select DescontoReal from Venda where Codigo = :PAR1"),
                                       {{"PAR1", sale}}))
            .orZero();
    // Both sides are rounded to cents so that fractions of a cent in the sum do not refuse a
    // discount equal to the goods. Without visible items the test is skipped, matching tabMoney,
    // which ignores the discount then.
    if (m.visibleItems && discount.rounded(2) > m.goods.rounded(2))
        return QStringLiteral("O desconto de %1 passaria do valor dos produtos (%2): diminua o desconto antes de "
                              "mudar o item.")
            .arg(reais(discount), reais(m.goods));
    // What was paid on it, or may be, stays covered by its goods: the
    // advances and its PIX charges, open or paid (every item gone included).
    const Currency pix = pixHeld(db, sale);
    const Currency held = m.advances + pix;
    // Equal amounts pass, so the last item can go when nothing is held and the net comes to zero.
    if (held.rounded(2) > m.net.rounded(2)) {
        if (pix.isZero())
            return QStringLiteral("A comanda tem %1 pagos em adiantamento e ficaria com %2: lance os itens que faltam "
                                  "antes de tirar este, ou receba a comanda como está.")
                .arg(reais(m.advances), reais(m.net));
        return QStringLiteral("A venda tem %1 em cobrança PIX (paga ou em aberto)%2 e ficaria com %3: receba a "
                              "venda como está, ou cancele a cobrança pelo PIX antes de tirar o item.")
            .arg(reais(pix),
                 m.advances.isZero() ? QString()
                                     : QStringLiteral(" e %1 pagos em adiantamento").arg(reais(m.advances)),
                 reais(m.net));
    }
    return {};
}

Currency pixHeld(Database& db, qint64 sale) {
    // Its charges confirmed paid, and the newest one that is open or
    // confirmed and holds money, when it is open.
    Currency held, newestOpen;
    QSqlQuery q = db.run(QStringLiteral("select Status, Devolucao, Valor from PixCobrancas where NumVenda = :PAR1 "
                                        "order by ID"),
                         {{"PAR1", sale}});
    while (q.next()) {
        const Currency value = Dialect::readDecimal(q.value(2)).orZero();
        const bool confirmed = pixChargeConfirmed(q.value(0).toString(), q.value(1).toString());
        const bool open = pixChargeOpen(q.value(0).toString());
        if (confirmed) held += value;
        // Later rows overwrite earlier ones, so several open charges count once, by the newest.
        // Example in ID order: confirmed 20, open 15, open 30 gives 20 + 30 = 50. A confirmed
        // charge after them resets newestOpen to zero, while one that is neither open nor
        // confirmed leaves it alone.
        if ((open || confirmed) && takesPart(value)) newestOpen = open ? value : Currency();
    }
    db.checkFetched(q, QStringLiteral("PixCobrancas"));
    return held + newestOpen;
}

QString dueRefusal(Database& db, qint64 sale) {
    const TabMoney m = tabMoney(db, sale);
    // The net is judged before the advances, so a sale whose goods and discounts do not add up
    // gets that message first.
    if (const MoneyCheck due = checkAmountDue(m.net); !due) return due.refusal;
    if (m.visibleItems && m.owed() < Currency())
        return QStringLiteral("Os adiantamentos desta comanda (%1) passam do que ela deve (%2): lance os itens "
                              "que faltam antes de recebê-la.")
            .arg(reais(m.advances), reais(m.net));
    return {};
}

}  // namespace zv
