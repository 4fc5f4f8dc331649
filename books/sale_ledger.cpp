/*
 * Holds a sale, a register or a prepaid card, already read into a book of values, to the rules its
 * stored records must keep together, and answers the first refusal met. checkSaleBook is the
 * sale's entrance: it reads the state, sends a missing or cancelled sale to its own check, and
 * puts the others through items, amounts and goods before the check of their state. The book's
 * Read flags tell which records were loaded, and wholeBooks turns on rules that hold only between
 * operations. lockSale and tabAdvances alone query the database; withdrawalCondition writes SQL
 * text for a caller's query.
 */
#include "books/sale_ledger.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "platform/db/dialect.h"

namespace zv {

namespace {

// LedgerReceivable::receipt compares a receivable's plan with this text exactly. It is stored
// data: with another spelling here, receipts already written would be counted as instalments.
const QString kReceipt = QStringLiteral("RECEBIMENTO DE CONTAS");

// Beyond the money range: the nearer end of the range; no number: zero.
Currency decimalOf(const QVariant& raw) { return Dialect::readDecimal(raw).amount; }

// The braces build every check before this runs, so a later check is worked out even when an
// earlier one refuses, and must cope with such values. The order in the braces decides only which
// refusal is shown.
MoneyCheck first(std::initializer_list<MoneyCheck> checks) {
    for (const MoneyCheck& c : checks)
        if (!c) return c;
    return MoneyCheck::allowed();
}

QString lineName(const LedgerLine& l) { return QStringLiteral("O valor de ") + l.method; }

// Adds the lines without the takesPart filter, so a negative or sub-cent amount weighs in the sum
// too.
Currency sumOf(const std::vector<LedgerLine>& lines) {
    Currency s;
    for (const LedgerLine& l : lines) s += l.amount;
    return s;
}

// Asks for anything other than zero, not for takesPart: a line of -5,00 or 0,004 takes no part in
// a sale, yet it still counts here as money left on a cancelled, deleted or draft sale.
bool holdsMoney(const std::vector<LedgerLine>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const LedgerLine& l) { return !l.amount.isZero(); });
}

// Uses the same non-zero test as holdsMoney, so a refusal raised by that one has at least one
// method to name.
QString methodsHolding(const std::vector<LedgerLine>& lines) {
    QStringList out;
    for (const LedgerLine& l : lines)
        if (!l.amount.isZero()) out << l.method;
    return out.join(QStringLiteral(", "));
}

// Methods as the receivables and bank entries keep them (30 characters).
QString methodKey(const QString& method) { return method.left(30); }

using Amounts = std::vector<std::pair<QString, Currency>>;

// Takes its own copy in order to sort it, by method and then by amount, so the same set reads the
// same in both halves of a message: "CARTAO 10,00; DINHEIRO 5,00". An empty set reads "nenhum".
QString amountsText(Amounts v) {
    std::sort(v.begin(), v.end());
    QStringList out;
    for (const auto& [m, c] : v) out << m + QLatin1Char(' ') + QString::fromStdString(c.formatBR(2));
    return out.isEmpty() ? QStringLiteral("nenhum") : out.join(QStringLiteral("; "));
}

// Compares as sets with repeats: the order does not matter, the number of entries does. Two lines
// of 10,00 in one method match two receipts of 10,00, but not a single receipt of 20,00.
bool sameAmounts(Amounts a, Amounts b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// The cash-side lines the finish writes a receipt and a bank credit for.
Amounts cashSideLines(const SaleBook& b) {
    // The methods are cut by methodKey, because the receipts and bank entries they are compared
    // with hold at most 30 characters; an uncut longer name would never match.
    Amounts out;
    for (const LedgerLine& l : b.lines)
        if (takesPart(l.amount) && l.kind == QLatin1String("VISTA")) out.emplace_back(methodKey(l.method), l.amount);
    return out;
}

// Credits less debits: a credit of 50,00 and its reversal of 50,00 come to zero, although both
// entries are still there.
Currency bankNet(const SaleBook& b) {
    Currency net;
    for (const LedgerBankEntry& e : b.bank) net += e.debit ? Currency() - e.value : e.value;
    return net;
}

Currency receivablesSum(const SaleBook& b) {
    Currency s;
    for (const LedgerReceivable& r : b.receivables) s += r.value;
    return s;
}

MoneyCheck checkItems(const SaleBook& b) {
    // The checks below look at the lowest and highest figures over the items, which say nothing
    // when there are no items.
    if (b.items == 0) return MoneyCheck::allowed();
    const auto named = [](const QString& description) {
        return description.isEmpty() ? QStringLiteral("Um item") : QStringLiteral("O item ") + description;
    };
    if (b.lowestTotal < Currency() || b.lowestUnit < Currency() || b.lowestQuant < Currency())
        return MoneyCheck::refused(QStringLiteral("%1 ficou com valor ou quantidade negativa (R$ %2): "
                                                  "um item vale 0 ou mais. Corrija o valor ou exclua o item.")
                                       .arg(named(b.lowestTotalItem), QString::fromStdString(b.lowestTotal.formatBR(2))));
    // One comparison covers the three highest figures of the items. An item at exactly 999.999,99
    // passes; one cent more is refused.
    const Currency highest = std::max({b.highestTotal, b.highestUnit, b.highestProduct});
    if (highest > kMaxAmount)
        return MoneyCheck::refused(QStringLiteral("%1 (%2) passa do limite de %3 por item: corrija o "
                                                  "preço ou a quantidade.")
                                       .arg(named(b.highestItem), reais(highest), reais(kMaxAmount)));
    return MoneyCheck::allowed();
}

// The discounts of the sale in money: the money discount, Valor12 and the
// percentage on the goods.
Currency discountsOf(const SaleBook& b) { return b.goods - b.net(); }

// An open tab whose goods went to a receipt by product shows its advance
// beyond what is left until that receipt is paid.
bool waitingForItsGoods(const SaleBook& b, bool finished) {
    // Example: an advance of 50,00 on a tab with 20,00 of goods left gives a total of -30,00,
    // which is accepted while the tab is open. Once the sale is finished the same total is refused
    // as negative.
    return !finished && b.total < Currency() && b.advancesApplied() > Currency();
}

MoneyCheck checkAmounts(const SaleBook& b, bool finished) {
    // For a waiting tab the sign of the total is turned, so -30,00 is checked as 30,00: the
    // negative sign is forgiven, but the total must still be in whole cents and within the limit.
    const bool waiting = waitingForItsGoods(b, finished);
    if (MoneyCheck c = first({checkStoredAmount(b.descontoReal, QStringLiteral("O desconto")),
                              checkDiscountPercent(b.descontoCento),
                              checkStoredAmount(waiting ? Currency() - b.total : b.total,
                                                QStringLiteral("O total da venda"))});
        !c)
        return c;
    // Valor12 is held only to its sign here; whole cents and the limit are not asked of it.
    if (b.valor12 < Currency()) return MoneyCheck::refused(QStringLiteral("O desconto não pode ser negativo."));
    for (const LedgerLine& l : b.lines)
        if (MoneyCheck c = checkStoredAmount(l.amount, lineName(l)); !c) return c;
    // Advances are checked on both sides: those this sale received as payment, and those taken off
    // this sale.
    for (Currency a : b.advancesReceived)
        if (MoneyCheck c = checkStoredAmount(a, QStringLiteral("O adiantamento")); !c) return c;
    for (const LedgerAdvance& a : b.advancesOn)
        if (MoneyCheck c = checkStoredAmount(a.amount, QStringLiteral("O adiantamento")); !c) return c;
    return MoneyCheck::allowed();
}

MoneyCheck checkWithinGoods(const SaleBook& b, bool finished) {
    const Currency applied = b.advancesApplied();
    // Without a visible item (its goods taken to a receipt by product) the
    // discounts and advances wait for the items that come back.
    if (b.visibleItems == 0) return MoneyCheck::allowed();
    // Example: with a net of 20,00 and advances of 50,00 the excess is 30,00. An open tab passes
    // when besideGoods is 30,00 or more and is refused at 25,00; a finished sale is refused either
    // way.
    const Currency net = b.net();
    // A net below zero means discounts larger than the goods: goods of 50,00 with 60,00 off give
    // -10,00, and discountsOf gets the 60,00 back for the message as goods less net.
    if (net < Currency())
        return MoneyCheck::refused(QStringLiteral("Os descontos (%1) passam do valor dos produtos (%2): diminua o "
                                                  "desconto para no máximo %2.")
                                       .arg(reais(discountsOf(b)), reais(b.goods.rounded(2))));
    // An open tab's advance beyond its goods waits for the goods a receipt
    // by product of its table took, while that receipt is still to pay (it
    // takes that part with it when it is received); a finished sale's never.
    if (applied > net && (finished || applied - net > b.besideGoods))
        return MoneyCheck::refused(QStringLiteral("Os adiantamentos já pagos (%1) passam do que a venda vale agora "
                                                  "(%2): a venda não pode ficar abaixo do que já foi pago. Mantenha "
                                                  "os itens ou estorne o adiantamento.")
                                       .arg(reais(applied), reais(net)));
    // Between operations: a tab's road takes an advance off it in the
    // transaction before the one that receives it.
    for (const LedgerAdvance& a : b.advancesOn)
        if (b.wholeBooks && !a.payerCounts)
            return MoneyCheck::refused(QStringLiteral("O adiantamento de %1 da venda %2 foi descontado desta venda "
                                                      "sem que a venda %2 tenha sido recebida: receba o adiantamento "
                                                      "antes.")
                                           .arg(reais(a.amount))
                                           .arg(a.payer));
    return MoneyCheck::allowed();
}

// Whatever is not finished holds no receivable, no bank money and no
// prepaid credit taken: the finish writes them with its record.
MoneyCheck checkNothingRecorded(const SaleBook& b, const QString& what) {
    // A part that was not read passes unjudged, since an empty list would then prove nothing.
    // Receivables are refused by their presence, whatever they add up to.
    if (b.receivablesRead && !b.receivables.empty())
        return MoneyCheck::refused(QStringLiteral("A venda está %1 e tem %2 em %3 contas a receber: exclua o "
                                                  "financeiro da venda.")
                                       .arg(what, reais(receivablesSum(b)))
                                       .arg(b.receivables.size()));
    // Bank entries are judged by their net, unlike receivables: a credit and the reversal that
    // undoes it may both stay on a cancelled sale.
    if (b.bankRead && !bankNet(b).isZero())
        return MoneyCheck::refused(QStringLiteral("A venda está %1 e seus lançamentos bancários somam %2: estorne "
                                                  "os lançamentos da venda.")
                                       .arg(what, reais(bankNet(b))));
    if (b.prepaidRead && !b.prepaidTaken.isZero())
        return MoneyCheck::refused(QStringLiteral("A venda está %1 e tirou %2 do cartão pré-pago: devolva o crédito "
                                                  "ao cartão.")
                                       .arg(what, reais(b.prepaidTaken)));
    return MoneyCheck::allowed();
}

MoneyCheck checkOpen(const SaleBook& b) {
    // Between the operations of a day: an item's road writes the sale's
    // total and its items in transactions of their own.
    if (b.wholeBooks && b.items == 0 && !b.total.isZero() && !waitingForItsGoods(b, false))
        return MoneyCheck::refused(QStringLiteral("A venda em aberto vale %1 e não tem itens: lance os itens ou "
                                                  "zere o total.")
                                       .arg(reais(b.total)));
    // Reached also by a draft, once checkSaleBook has made sure that it holds no payment.
    return checkNothingRecorded(b, QStringLiteral("em aberto"));
}

// With a financial CFOP: one received receipt per cash-side line, the
// credit lines' instalments with their plans' interest; without one, none.
MoneyCheck checkReceivables(const SaleBook& b) {
    // Without the receivables loaded there is nothing to compare, and an empty list would look
    // like missing receipts.
    if (!b.receivablesRead) return MoneyCheck::allowed();
    if (!b.financial) {
        // Between operations: the issuing screen mends a finished sale's
        // CFOP after its receivables were written.
        if (b.receivables.empty() || !b.wholeBooks) return MoneyCheck::allowed();
        return MoneyCheck::refused(QStringLiteral("A operação (CFOP) da venda não gera financeiro e ela tem %1 em %2 "
                                                  "contas a receber: exclua o financeiro da venda.")
                                       .arg(reais(receivablesSum(b)))
                                       .arg(b.receivables.size()));
    }
    // Receipts are kept one by one, since each cash-side line has its own. Instalments are summed
    // by method, since one credit line may be split into several.
    Amounts receipts;
    std::map<QString, Currency> instalments, due;
    for (const LedgerReceivable& r : b.receivables) {
        if (!r.receipt()) {
            // An instalment only adds to its method's total; its status is not looked at, because
            // it may still be waiting to be paid.
            instalments[methodKey(r.bearer)] += r.value;
            continue;
        }
        receipts.emplace_back(methodKey(r.bearer), r.value);
        // Only the beginning of the status is compared, so a longer status that starts with
        // "Recebida" also counts as received.
        if (!r.status.startsWith(QLatin1String("Recebida")))
            return MoneyCheck::refused(QStringLiteral("O recebimento de %1 (%2) da venda finalizada está em aberto: "
                                                      "receba a venda de novo.")
                                           .arg(reais(r.value), r.bearer));
    }
    // Both lists went through methodKey, so they differ only by a missing, an extra or a changed
    // receipt.
    if (const Amounts cash = cashSideLines(b); !sameAmounts(receipts, cash))
        return MoneyCheck::refused(QStringLiteral("Os recebimentos da venda (%1) não conferem com as formas de "
                                                  "pagamento à vista (%2): receba a venda de novo.")
                                       .arg(amountsText(receipts), amountsText(cash)));
    for (const LedgerLine& l : b.lines) {
        // The filter matches cashSideLines: a line of 0,00 expects no instalment, and a kind other
        // than PRAZO is not counted here.
        if (!takesPart(l.amount) || l.kind != QLatin1String("PRAZO")) continue;
        // A plan with no entry in the interest table counts as free of interest, so its
        // instalments must add up to the plain line amount.
        const auto plan = b.interest.find(l.plan);
        // Interest is rounded line by line before the lines of a method are added. A line of
        // 100,00 at 5 per cent makes 105,00 due, which three instalments of 35,00 meet. Rounding
        // the sum instead could differ by a cent.
        due[methodKey(l.method)] += amountWithInterest(l.amount, plan == b.interest.end() ? 0.0 : plan->second);
    }
    // The maps must agree in methods as well as in amounts, so instalments of a method with no
    // credit line are refused too.
    if (instalments != due) {
        const auto text = [](const std::map<QString, Currency>& m) {
            return amountsText(Amounts(m.begin(), m.end()));
        };
        return MoneyCheck::refused(QStringLiteral("As parcelas da venda (%1) não conferem com as formas de pagamento "
                                                  "a prazo e seus juros (%2): receba a venda de novo.")
                                       .arg(text(instalments), text(due)));
    }
    return MoneyCheck::allowed();
}

// With a financial CFOP: one bank credit per cash-side line and no debit;
// without one, the entries that name it undo each other.
MoneyCheck checkBank(const SaleBook& b) {
    if (!b.bankRead) return MoneyCheck::allowed();
    if (!b.financial) {
        // Here only the net counts: entries that undo each other pass, and between operations even
        // a net other than zero does.
        if (bankNet(b).isZero() || !b.wholeBooks) return MoneyCheck::allowed();
        return MoneyCheck::refused(QStringLiteral("A operação (CFOP) da venda não gera financeiro e seus lançamentos "
                                                  "bancários somam %1: estorne os lançamentos da venda.")
                                       .arg(reais(bankNet(b))));
    }
    Amounts credits;
    for (const LedgerBankEntry& e : b.bank) {
        // A debit is refused at once, even when another credit would make the net come out right:
        // a finished sale keeps its credits and no reversal.
        if (e.debit)
            return MoneyCheck::refused(QStringLiteral("A venda está finalizada e tem um estorno bancário de %1 (%2): "
                                                      "cancele a venda ou exclua o estorno.")
                                           .arg(reais(e.value), e.kind));
        credits.emplace_back(methodKey(e.kind), e.value);
    }
    // Entries are compared one by one as the receipts are, so one credit covering two lines does
    // not pass.
    if (const Amounts cash = cashSideLines(b); !sameAmounts(credits, cash))
        return MoneyCheck::refused(QStringLiteral("Os lançamentos bancários da venda (%1) não conferem com as formas "
                                                  "de pagamento à vista (%2): receba a venda de novo.")
                                       .arg(amountsText(credits), amountsText(cash)));
    return MoneyCheck::allowed();
}

MoneyCheck checkPrepaid(const SaleBook& b) {
    if (!b.prepaidRead) return MoneyCheck::allowed();
    // The prepaid lines are found by their method code, not by name or kind, and their sum must
    // equal what was taken from the card. With no such line the sum is zero, and any credit taken
    // is refused.
    Currency lines;
    for (const LedgerLine& l : b.lines)
        if (takesPart(l.amount) && isPrepaidCode(l.ecf)) lines += l.amount;
    if (b.prepaidTaken == lines) return MoneyCheck::allowed();
    return MoneyCheck::refused(QStringLiteral("O crédito tirado do cartão pré-pago (%1) não confere com as formas de "
                                              "pagamento do cartão (%2): receba a venda de novo.")
                                   .arg(reais(b.prepaidTaken), reais(lines)));
}

MoneyCheck checkPix(const SaleBook& b) {
    if (!b.pixRead) return MoneyCheck::allowed();
    Currency pix;
    for (const LedgerLine& l : b.lines)
        if (takesPart(l.amount) && isPixCode(l.ecf)) pix += l.amount;
    // The comparison is made without a PIX line as well: a confirmed charge of 10,00 on a sale
    // with no PIX line is a difference and is refused.
    return checkPixConfirmed(b.pixConfirmed, pix);
}

// The advances this sale received, taken off its tab once: never more
// than it received.
MoneyCheck checkAdvancesReceived(const SaleBook& b) {
    if (!b.advancesRead || b.advancesReceivedApplied.isZero()) return MoneyCheck::allowed();
    // The two must be equal: with 40,00 received, 80,00 taken off (the same advance twice) is
    // refused, and so is 20,00. An advance not yet taken off a tab has already passed above.
    if (b.advancesReceivedApplied == sumOf(b.lines)) return MoneyCheck::allowed();
    return MoneyCheck::refused(QStringLiteral("O adiantamento recebido nesta venda (%1) foi descontado %2 nas "
                                              "comandas: um adiantamento é descontado uma vez, do que foi recebido.")
                                   .arg(reais(sumOf(b.lines)), reais(b.advancesReceivedApplied)));
}

MoneyCheck checkIssued(const SaleBook& b) {
    std::vector<MoneyLine> lines;
    for (const LedgerLine& l : b.lines) lines.push_back(MoneyLine{l.method, l.amount, isCashMethod(l.method)});
    // The lines of this state still hold the change, so they are checked as typed: with 50,00
    // owed, 60,00 in cash passes with 10,00 of change. checkFinished would refuse the same lines.
    if (MoneyCheck c = checkTypedLines(lines, b.owed()); !c) return c;
    return checkPix(b);
}

MoneyCheck checkFinished(const SaleBook& b) {
    const Currency owed = b.owed();
    std::vector<MoneyLine> lines;
    // Cash is told by the method's name through isCashMethod, not by the line's stored kind.
    for (const LedgerLine& l : b.lines) lines.push_back(MoneyLine{l.method, l.amount, isCashMethod(l.method)});
    // Comes before the settled lines check so that a sale without a single item, visible or not,
    // gets a message about its items and not one about a difference in payment.
    if (b.visibleItems == 0 && b.items == 0 && !sumOf(b.lines).isZero())
        return MoneyCheck::refused(QStringLiteral("Uma venda finalizada sem itens não recebe dinheiro (%1 em %2): "
                                                  "registre os itens ou zere as formas de pagamento.")
                                       .arg(reais(sumOf(b.lines)), methodsHolding(b.lines)));
    // The finish takes the change off the cash line: the lines are what
    // the sale owes, to the cent.
    if (b.linesRead)
        if (MoneyCheck c = checkSettledLines(lines, owed); !c) return c;
    // The lines and the stored total are each compared with what is owed, so after this point all
    // three agree whenever the lines were read.
    if (b.total != owed)
        return MoneyCheck::refused(QStringLiteral("O total gravado (%1) não confere com os produtos menos descontos "
                                                  "e adiantamentos (%2): receba a venda de novo.")
                                       .arg(reais(b.total), reais(owed)));
    // All five are worked out and the first refusal in this order is shown. Each one passes by
    // itself when its records were not read.
    return first({checkReceivables(b), checkBank(b), checkPix(b), checkPrepaid(b), checkAdvancesReceived(b)});
}

MoneyCheck checkCancelled(const SaleBook& b) {
    // A cancelled sale whose money was not touched is left as it is; the checks below apply only
    // when moneyTouched is set.
    if (!b.moneyTouched) return MoneyCheck::allowed();
    if (holdsMoney(b.lines))
        return MoneyCheck::refused(QStringLiteral("A venda está cancelada e ainda tem %1 em formas de pagamento (%2): "
                                                  "estorne também os pagamentos.")
                                       .arg(reais(sumOf(b.lines)), methodsHolding(b.lines)));
    if (MoneyCheck c = checkNothingRecorded(b, QStringLiteral("cancelada")); !c) return c;
    // An advance paid on this sale is accepted once its payer sale is cancelled or holds nothing;
    // otherwise the customer's money would stay recorded for a sale that no longer stands.
    for (const LedgerAdvance& a : b.advancesOn)
        if (!a.payerCancelled && !a.payerHolds.isZero())
            return MoneyCheck::refused(
                QStringLiteral("A venda está cancelada e o adiantamento de %1 (venda %2) pago nela continua "
                               "recebido: cancele e estorne também o adiantamento.")
                    .arg(reais(a.amount))
                    .arg(a.payer));
    return MoneyCheck::allowed();
}

MoneyCheck checkDeleted(const SaleBook& b) {
    // The loop returns in its first round: a single advance is enough to refuse, and the message
    // names the first one.
    for (const LedgerAdvance& a : b.advancesOn)
        return MoneyCheck::refused(QStringLiteral("O adiantamento de %1 (venda %2) foi pago nesta venda: ela não pode "
                                                  "ser excluída. Receba a venda ou estorne o adiantamento antes.")
                                       .arg(reais(a.amount))
                                       .arg(a.payer));
    if (b.items > 0)
        return MoneyCheck::refused(QStringLiteral("A venda foi excluída e seus %1 itens ficaram: exclua os itens com "
                                                  "a venda.")
                                       .arg(b.items));
    if (holdsMoney(b.lines))
        return MoneyCheck::refused(QStringLiteral("A venda foi excluída e seus pagamentos de %1 (%2) ficaram: ela não "
                                                  "pode ser excluída com dinheiro recebido.")
                                       .arg(reais(sumOf(b.lines)), methodsHolding(b.lines)));
    if (b.receivablesRead && !b.receivables.empty())
        return MoneyCheck::refused(QStringLiteral("A venda tem %1 em %2 contas a receber: ela não pode ser excluída "
                                                  "antes que o financeiro dela seja estornado.")
                                       .arg(reais(receivablesSum(b)))
                                       .arg(b.receivables.size()));
    // Stricter than for a cancelled sale: entries that undo each other are refused too, because
    // they would go on naming a sale that is gone.
    if (b.bankRead && !b.bank.empty())
        return MoneyCheck::refused(QStringLiteral("A venda tem %1 lançamentos bancários: ela não pode ser excluída.")
                                       .arg(b.bank.size()));
    if (b.prepaidRead && !b.prepaidTaken.isZero())
        return MoneyCheck::refused(QStringLiteral("A venda tirou %1 do cartão pré-pago: ela não pode ser excluída "
                                                  "antes que o crédito volte ao cartão.")
                                       .arg(reais(b.prepaidTaken)));
    return MoneyCheck::allowed();
}

}  // namespace

// ------------------------------------------------------- the sale's state

std::optional<QString> lockSale(Database& db, qint64 sale) {
    // A row lock lasts until its transaction ends. Without an open transaction it would be gone as
    // soon as the statement finished, so the call throws instead of pretending to lock.
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A trava da venda pede uma transação aberta."));
    QString statement = QStringLiteral("select Status, Codigo from Venda where Codigo = :PAR1");
    // PostgreSQL takes the lock with a clause at the end and SQL Server with table hints, hence
    // the whole statement is replaced for the latter. On another engine the plain select runs and
    // locks no row by itself.
    if (db.engine() == Engine::PostgreSQL)
        statement += QStringLiteral(" for update");
    else if (db.engine() == Engine::SqlServer)
        statement = QStringLiteral("select Status, Codigo from Venda with (updlock, rowlock) where Codigo = :PAR1");
    QSqlQuery q = db.run(statement, {{"PAR1", sale}});
    if (!q.next()) return std::nullopt;
    // A sale with a null status answers an empty string, so the caller can tell it from a sale
    // that does not exist, which answers nullopt.
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

bool isFinishedSale(const QString& status) { return itemsFinal(saleStateOf(status, false)); }

Currency tabAdvances(Database& db, qint64 tab) {
    // Only advances marked as applied are counted. A sum over no rows is null in SQL, and
    // decimalOf makes it zero.
    return decimalOf(db.scalar(QStringLiteral("select sum(Valor) from PagamentoAntecipado where VendaComanda = :PAR1 "
                                              "and Aplicado = :S"),
                               {{"PAR1", tab}, {"S", QStringLiteral("Sim")}}));
}

// ------------------------------------------------------------ the ledger

bool LedgerReceivable::receipt() const { return plan == kReceipt; }

Currency SaleBook::advancesApplied() const {
    Currency s;
    for (const LedgerAdvance& a : advancesOn) s += a.amount;
    return s;
}

Currency SaleBook::net() const {
    // Returned before the discounts are applied: with no visible goods, a discount of 10,00 would
    // otherwise give a net of -10,00.
    if (visibleItems == 0) return Currency();
    return amountToPay(goods, descontoReal, valor12, descontoCento);
}

// An amount as stored, in reais to its last decimal ("R$ -6,50", "R$ 0,004").
QString storedReais(Currency amount) {
    // Starts from four decimals and drops closing zeros while more than two are left: 6,5000
    // becomes 6,50 and 0,0040 becomes 0,004. A sub-cent amount thus shows why it was refused,
    // where two decimals would hide it.
    QString t = QString::fromStdString(amount.formatBR(4));
    while (t.endsWith(QLatin1Char('0')) && t.size() - t.lastIndexOf(QLatin1Char(',')) > 3) t.chop(1);
    return QStringLiteral("R$ ") + t;
}

MoneyCheck checkStoredAmount(Currency amount, const QString& what) {
    // Told in reais; what to change is the road's to say (a computed amount
    // is typed by no one).
    if (amount < Currency())
        return MoneyCheck::refused(what + QStringLiteral(" não pode ser negativo (") + storedReais(amount) +
                                   QStringLiteral(")."));
    // An amount that rounding to the cent changes, such as 10,005, holds a part of a cent. The
    // limit is tested after this, so its message can show two decimals without losing anything.
    if (amount != amount.rounded(2))
        return MoneyCheck::refused(what + QStringLiteral(" (") + storedReais(amount) +
                                   QStringLiteral(") não é um valor em centavos."));
    if (amount > kMaxAmount)
        return MoneyCheck::refused(what + QStringLiteral(" (") + reais(amount) + QStringLiteral(") passa do limite de ") +
                                   reais(kMaxAmount) + QStringLiteral(": digite um valor menor."));
    return MoneyCheck::allowed();
}

MoneyCheck checkSaleBook(const SaleBook& b) {
    const SaleState state = b.state();
    // A missing or cancelled sale leaves before the shared checks: what matters there is what was
    // left behind, not whether its items and amounts still add up.
    if (state == SaleState::Missing) return checkDeleted(b);
    if (state == SaleState::Cancelled) return checkCancelled(b);
    const bool finished = countsMoney(state);
    // Later checks rely on this step: checkFinished and checkIssued compare sums of lines whose
    // amounts have been found to be 0 or more, in whole cents and within the limit.
    if (MoneyCheck c = first({checkItems(b), checkAmounts(b, finished), checkWithinGoods(b, finished)});
        !c)
        return c;
    switch (state) {
        case SaleState::Finished:
            return checkFinished(b);
        case SaleState::NoteIssued:
            return checkIssued(b);
        case SaleState::Draft:
            if (holdsMoney(b.lines))
                return MoneyCheck::refused(QStringLiteral("Um rascunho não recebe pagamento (%1 em %2): zere as "
                                                          "formas de pagamento antes de salvá-lo.")
                                               .arg(reais(sumOf(b.lines)), methodsHolding(b.lines)));
            return checkOpen(b);
        default:
            return checkOpen(b);
    }
}

// Withdrawals are positive amounts here and are subtracted: a float of 100,00 with 250,00 in cash
// and 300,00 withdrawn leaves 50,00. The result may be negative, which checkRegisterBook looks
// for.
Currency RegisterBook::drawer() const {
    Currency taken;
    for (const LedgerWithdrawal& w : withdrawals) taken += w.amount;
    return openingFloat + cash - taken;
}

MoneyCheck checkRegisterBook(const RegisterBook& b) {
    // Without a valid opening time there is no open register, so a withdrawal has no drawer to
    // come from. Past the empty test at least one exists, and the message names the last.
    if (!b.opened.isValid()) {
        if (b.withdrawals.empty()) return MoneyCheck::allowed();
        return MoneyCheck::refused(QStringLiteral("A sangria de %1 de %2 não está dentro de um caixa aberto: abra o "
                                                  "caixa antes de retirar dinheiro dele.")
                                       .arg(reais(b.withdrawals.back().amount), b.user));
    }
    if (MoneyCheck c = checkStoredAmount(b.openingFloat, QStringLiteral("O valor da abertura do caixa")); !c) return c;
    Currency taken;
    for (const LedgerWithdrawal& w : b.withdrawals) {
        // Each withdrawal is checked by itself before the drawer is, so a negative one cannot make
        // up for another that takes too much.
        if (MoneyCheck c = checkStoredAmount(w.amount, QStringLiteral("A sangria")); !c) return c;
        taken += w.amount;
    }
    // Named as the drawer stood before the last withdrawal.
    if (!b.withdrawals.empty() && b.drawer() < Currency())
        return MoneyCheck::refused(QStringLiteral("As sangrias (%1) passam do dinheiro que o caixa recebeu: no caixa "
                                                  "há %2. Retire no máximo o que há no caixa.")
                                       .arg(reais(taken), reais(b.drawer() + b.withdrawals.back().amount)));
    return MoneyCheck::allowed();
}

MoneyCheck checkRegisterClose(const std::vector<RegisterBook>& closed, const RegisterBook& open) {
    for (const RegisterBook& b : closed) {
        const MoneyCheck c = checkRegisterBook(b);
        if (c) continue;
        // A register that already breaks the rules while open is not refused for being closed,
        // since the close did not cause the difference. The refusal is kept for books that fail
        // only because of the chosen closing moment.
        if (!checkRegisterBook(open)) return MoneyCheck::allowed();
        QString at = QStringLiteral("agora");
        // Looks for the closing time of the register being closed; "agora" stays when no closed
        // book with its id has a valid one.
        for (const RegisterBook& r : closed)
            if (r.id == open.id && r.closed.isValid())
                at = r.closed.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        return MoneyCheck::refused(QStringLiteral("Fechado em %1, o caixa deixa de fora o que entrou ou saiu dele depois "
                                                  "desse momento (%2) Feche o caixa depois do último movimento dele.")
                                       .arg(at, c.refusal));
    }
    return MoneyCheck::allowed();
}

QString withdrawalWord() { return QStringLiteral("Sangria"); }

bool isWithdrawalWord(const QString& tipo) {
    return tipo.trimmed().compare(withdrawalWord(), Qt::CaseInsensitive) == 0;
}

QString withdrawalCondition(Params& params, bool withdrawals, const QString& column, const QString& name) {
    // The word folded as the engines fold it (ASCII letters alike on every
    // engine, which is all the word holds).
    params.set(name, withdrawalWord().toLower());
    // The word is bound as a parameter, while the column is put into the text as it stands, so the
    // caller must pass a column expression that fits its query.
    if (withdrawals) return QStringLiteral("lower(trim(%1)) = :%2").arg(column, name);
    // Comparing null with <> gives neither true nor false in SQL, so without the null test a row
    // with no type would drop out of both conditions. Here it counts as not being a withdrawal.
    return QStringLiteral("(%1 is null or lower(trim(%1)) <> :%2)").arg(column, name);
}

MoneyCheck checkClosingLine(const ClosingLineBook& line) {
    for (const ClosingLineBook::Amount& a : line.amounts) {
        const QString named = a.what + QStringLiteral(" de ") + line.method.trimmed();
        // Comes before the sign tests and applies whatever the sign is, so a part of a cent is
        // refused even in an amount that may be positive or negative.
        if (a.value != a.value.rounded(2))
            return MoneyCheck::refused(named + QStringLiteral(" (") + storedReais(a.value) +
                                       QStringLiteral(") não é um valor em centavos: digite até os centavos, como "
                                                      "10,50."));
        // A sign above zero marks an amount that may not be negative, and one below zero an amount
        // that may not be positive. With a sign of zero both are accepted, and a value of 0,00
        // passes in each case.
        if (a.sign > 0 && a.value < Currency())
            return MoneyCheck::refused(named + QStringLiteral(" não pode ser negativo (") + storedReais(a.value) +
                                       QStringLiteral(")."));
        if (a.sign < 0 && a.value > Currency())
            return MoneyCheck::refused(named + QStringLiteral(" (") + storedReais(a.value) +
                                       QStringLiteral(") é o dinheiro retirado com o sinal trocado: uma sangria "
                                                      "grava o que sai do caixa abaixo de zero."));
    }
    return MoneyCheck::allowed();
}

MoneyCheck checkCardBook(const CardBook& b) {
    // A card with no credit left passes; a negative credit, one with a part of a cent or one above
    // the limit is refused with the card's number in the message.
    return checkStoredAmount(b.credit, QStringLiteral("O crédito do cartão pré-pago %1").arg(b.number));
}

}  // namespace zv
