/*
 * Decides whether a sale's note may be issued by weighing what the sale owes against what its
 * payment lines hold. One function reads the sale and its lines into a NoteMoney; a second, which
 * touches no database, turns that value into a refusal text or an empty string. The overload
 * taking a Database chains the two, so the refusal rules can also be run on values built by hand.
 */
#include "payment/note_money.h"

#include <QSqlQuery>

#include "books/money_rules.h"
#include "books/sale_state.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"

namespace zv {

namespace {

// Half a cent: what the lines may fall short of the total by rounding.
const Currency kHalfCent = Currency::fromRaw(50);

}  // namespace

// When the sale has no row, found stays false and the other fields keep their defaults, so a
// caller must look at found before the amounts. A null amount counts as zero.
NoteMoney readNoteMoney(Database& db, qint64 sale) {
    NoteMoney m;
    {
        QSqlQuery q = db.run(QStringLiteral("select Status, TotalGeral from Venda where Codigo = :PAR1"),
                             {{"PAR1", sale}});
        if (!q.next()) return m;
        m.found = true;
        m.status = q.value(0).toString().trimmed();
        m.total = Dialect::readDecimal(q.value(1)).orZero();
    }
    QSqlQuery q = db.run(
        QStringLiteral("select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 order by ID"), {{"PAR1", sale}});
    while (q.next()) {
        const Currency v = Dialect::readDecimal(q.value(1)).orZero();
        const MoneyCheck line = checkAmount(v, QStringLiteral("O valor de %1").arg(q.value(0).toString().trimmed()));
        // A refused line is left out of received. Only the first refusal in ID order is kept for
        // the message, while later good lines are still added up.
        if (!line) {
            if (m.badLine.isEmpty()) m.badLine = line.refusal;
            continue;
        }
        m.received += v;
    }
    return m;
}

QString noteMoneyRefusal(const NoteMoney& m, qint64 sale) {
    if (!m.found) return QStringLiteral("A venda %1 não existe mais: outra estação pode tê-la excluído.").arg(sale);
    const QString& s = m.status;
    const QString prefix = QStringLiteral("A NFC-e da venda %1 não pode ser emitida: ").arg(sale);
    // By the word alone: a note already issued has a number and is refused
    // before (its record says nothing more here).
    const SaleState state = saleStateOf(s, false);
    if (state == SaleState::Cancelled)
        return prefix + QStringLiteral("a venda foi cancelada e não recebeu dinheiro algum.");
    if (state == SaleState::Draft)
        return prefix + QStringLiteral("ela é uma pré-venda (rascunho). Importe-a e receba-a pelo \"[F7] Receber\" "
                                       "antes de emitir a nota.");
    if (state == SaleState::OpenOrder)
        return prefix + QStringLiteral("a mesa, comanda ou pedido ainda está aberto. Receba-o pelo \"[F7] "
                                       "Receber\" antes de emitir a nota.");
    // Paid: finished, or its note built or refused after the payment was recorded.
    const bool paidStatus =
        state == SaleState::Finished || state == SaleState::NoteBuilt || s == status::kNfceRejeitada;
    if (!paidStatus)
        return prefix + QStringLiteral("a venda ainda não foi recebida (situação: %1). Receba-a pelo \"[F7] "
                                       "Receber\": a nota é emitida ao finalizar.")
                            .arg(s.isEmpty() ? QStringLiteral("sem situação") : s);
    // Must come before the comparison of sums: received leaves refused lines out, so the shortfall
    // would hide the real cause.
    if (!m.badLine.isEmpty())
        return prefix + m.badLine + QStringLiteral(" Corrija o recebimento da venda antes de emitir a nota.");
    if (const MoneyCheck due = checkAmountDue(m.total); !due) return prefix + due.refusal;
    // For a total of 50,00, 49,99 received gives 49,995 and is refused, so a whole missing cent
    // counts; only a fraction up to half a cent is let through.
    if (m.received + kHalfCent < m.total)
        return prefix + QStringLiteral("as formas de pagamento somam %1 para uma venda de %2 (faltam %3). A nota "
                                       "declara o dinheiro recebido: receba o restante antes de emiti-la.")
                            .arg(reais(m.received), reais(m.total), reais(m.total - m.received));
    return {};
}

QString noteMoneyRefusal(Database& db, qint64 sale) { return noteMoneyRefusal(readNoteMoney(db, sale), sale); }

}  // namespace zv
