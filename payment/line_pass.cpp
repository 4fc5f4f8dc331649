// The pass over the payment lines: what each line holds once the change
// came off and a shortfall went to cash, and the customer's credit a credit
// line is held to.
#include "payment/finish_sale.h"

#include <QSqlQuery>

#include "payment/payment_lines.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"

namespace zv {

namespace {

QString money(Currency c) { return QString::fromStdString(c.formatBR(2)); }

}  // namespace

// Tests the same line conditions as settleLines does for moving a shortfall to cash, but not
// whether the total is covered: the caller has to know that something is missing.
bool shortfallGoesToCash(const std::vector<PaymentLine>& lines) {
    const int cash = cashLineIndex(lines);
    return !lines.empty() && !takesPart(lines.back().valor) && cash >= 0 &&
           !(lines[static_cast<size_t>(cash)].valor > Currency());
}

// A prefix test, so "DINHEIRO" and "Dinheiro 2" both count as cash.
bool isCashLine(const QString& formaPgto) {
    return formaPgto.startsWith(QLatin1String("Dinheiro"), Qt::CaseInsensitive);
}

// With several cash lines the first one takes the shortfall and gives the change; -1 when there is
// none.
int cashLineIndex(const std::vector<PaymentLine>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (isCashLine(lines[i].formaPgto)) return static_cast<int>(i);
    return -1;
}

// Works on a copy of the amounts in s.values, index for index with `lines`, and leaves the input
// as it is. A stop returns at once, with what was gathered up to that line. Lines neither PRAZO
// nor VISTA add nothing to accepted.
Settlement settleLines(const std::vector<PaymentLine>& lines, Currency total, const CreditApproval& credit) {
    Settlement s;
    for (const PaymentLine& l : lines) s.values.push_back(l.valor);
    for (size_t i = 0; i < lines.size(); ++i) {
        const PaymentLine& l = lines[i];
        if (!takesPart(l.valor)) continue;
        if (isPrepaidCode(l.ecf)) s.abater += l.valor;
        if (l.tipo == QLatin1String("PRAZO")) {
            if (l.parcelas.isEmpty()) {
                s.stop = SettleStop::MissingPlan;
                s.stopMethod = l.formaPgto;
                return s;
            }
            s.formaPgto += QLatin1Char('|') + l.formaPgto;
            // An empty callback skips the credit check. Otherwise it gets the line's index, before
            // that line's amount is accepted.
            if (credit && !credit(static_cast<int>(i))) {
                s.stop = SettleStop::Credit;
                return s;
            }
        } else if (l.tipo == QLatin1String("VISTA")) {
            s.formaPgto += QLatin1Char('|') + l.formaPgto;
        } else {
            continue;
        }
        s.accepted += l.valor;
        if (!(total > s.accepted)) s.covered = true;
    }
    const int cash = cashLineIndex(lines);
    if (!s.covered) {
        // An amount on the last line while the total is still not reached ends the pass as short,
        // even if a cash line could have taken the rest.
        if (!lines.empty() && takesPart(lines.back().valor)) {
            s.stop = SettleStop::Short;
            return s;
        }
        if (cash >= 0 && !(s.values[static_cast<size_t>(cash)] > Currency())) {
            s.formaPgto = s.formaPgto.isEmpty() ? QStringLiteral("DINHEIRO")
                                                : QStringLiteral("DINHEIRO | ") + s.formaPgto;
            // With a total of 100.00 and 60.00 accepted, an empty cash line receives 40.00.
            // Accepted then equals the total, so no change arises below; covered stays false.
            const Currency shortfall = total - s.accepted;
            if (shortfall > Currency()) s.values[static_cast<size_t>(cash)] = shortfall;
            s.accepted = total;
        }
    }
    // Change comes off the cash line alone: 100.00 in cash for a total of 80.00 gives change of
    // 20.00 and leaves 80.00 on the line. Without a positive cash line the excess stays in
    // accepted and no change is set.
    if (total < s.accepted && cash >= 0 && s.values[static_cast<size_t>(cash)] > Currency()) {
        s.change = s.accepted - total;
        s.values[static_cast<size_t>(cash)] -= s.change;
    }
    return s;
}

// Two names are used: customerName selects the open receivables that are summed, saleCustomer the
// record holding the limit and the block.
CreditStanding creditStanding(Database& db, const QString& customerName, const QString& saleCustomer) {
    CreditStanding s;
    QSqlQuery q =
        db.run(QStringLiteral("Select Valor from ContasReceber WHERE Cliente=:PAR1 and Status=:PAR2"),
               {{"PAR1", customerName}, {"PAR2", QStringLiteral("Aberta")}});
    while (q.next())
        s.used += Dialect::readDecimal(q.value(0)).orRefuse(QStringLiteral("Uma conta a receber do cliente"), q.value(0));
    QSqlQuery c = db.run(QStringLiteral("select Credito, Status from Cli_fornec where Nome = :PAR1"),
                         {{"PAR1", saleCustomer}});
    if (c.next()) {
        s.limit = Dialect::readDecimal(c.value(0)).orRefuse(QStringLiteral("O crédito do cliente"), c.value(0));
        s.blocked = c.value(1).toString() == QLatin1String("Bloqueado");
    }
    // Goes negative once the open receivables exceed the limit: 500.00 less 620.00 leaves -120.00.
    s.remaining = s.limit - s.used;
    return s;
}

QString overLimitQuestion(const CreditStanding& s) {
    return QStringLiteral(
               "Atenção! Limite de crédito do cliente é menor do que o pedido a ser aprovado ou o "
               "cliente esta BLOQUEADO.\nO limite de crédito do cliente é: ") +
           money(s.limit) + QStringLiteral("\nO limite estabelecido esta tomado em: ") + money(s.used) +
           QStringLiteral("\nO que resta do limite é: ") + money(s.remaining) +
           QStringLiteral("\n\nDeseja DESBLOQUEAR a venda no prazo?");
}

}  // namespace zv
