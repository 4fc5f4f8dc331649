/*
 * Works out what a sale costs and decides whether the amounts entered for it may stand: discounts,
 * advances, payment lines, prepaid credit and PIX charges. The functions keep no state; they take
 * amounts and answer with a value, a yes or no, or a MoneyCheck that is either allowed or refused
 * with a Portuguese sentence telling the user what to type instead. The checks build on one
 * another: single amounts go through checkAmount, the line checks run it over the list before they
 * compare sums, and the first refusal is returned at once. Sums are mostly compared after rounding
 * to cents, so leftover fractions of a cent don't block a sale.
 */
#include "books/money_rules.h"

#include <QStringList>

namespace zv {

namespace {

// Amounts are compared to the cent.
Currency cents(Currency c) { return c.rounded(2); }

}  // namespace

// Matches by prefix and ignores case, so a longer name such as "DINHEIRO 2" counts as cash too.
bool isCashMethod(const QString& method) { return method.startsWith(QLatin1String("Dinheiro"), Qt::CaseInsensitive); }

// The whole text has to match: "02" is not accepted here, just as "4" is not accepted by
// isPixCode.
bool isPrepaidCode(const QString& ecf) { return ecf == QLatin1String("2"); }

bool isPixCode(const QString& ecf) { return ecf == QLatin1String("04"); }

// The percentage is taken on the full item sum, not on what is left after the fixed deductions:
// 100.00 less 10.00, less 5.00, less 10 % gives 75.00, not 76.50. The result can be negative;
// checkAmountDue is what refuses that.
Currency amountToPay(Currency itemSum, Currency descontoReal, Currency valor12, Currency descontoCento) {
    // Worked in ten-billionths, so that the percentage is exact, then rounded
    // once to cents.
    const __int128 s = itemSum.raw();
    // 128 bits leave room for the products below, which multiply two already scaled numbers and
    // could outgrow 64 bits.
    const __int128 rest = s - descontoReal.raw() - valor12.raw();
    // Amount and percentage both carry four decimals, and the percent sign adds two more, hence
    // the factor of a million on the first term. Both terms must stay on this same scale to be
    // subtracted.
    const __int128 total = rest * 1'000'000 - s * descontoCento.raw();
    // Dividing by 100,000,000 leaves whole cents, and times 100 returns to the raw scale. Ties go
    // to the even cent: 10.05 less 10 % is 904.5 cents, which becomes 9.04.
    return Currency::fromRaw(zvDivRoundHalfEven(total, 100'000'000) * 100);
}

// Interest is added to the line once, not compounded, and the sum is rounded to cents: 200.00 at
// 1.5 % gives 203.00.
Currency amountWithInterest(Currency lineValue, double jurosPercent) {
    return (lineValue + lineValue * Currency::fromDouble(jurosPercent) / Currency(100)).rounded(2);
}

QString reais(Currency amount) { return QStringLiteral("R$ ") + QString::fromStdString(amount.formatBR(2)); }

MoneyCheck checkAmount(Currency amount, const QString& what) {
    // Rounding first lets a residue such as -0.004 pass as zero, while -0.01 is refused.
    if (cents(amount) < Currency())
        return MoneyCheck::refused(what + QStringLiteral(" não pode ser negativo."));
    // The limit is compared unrounded, and an amount exactly equal to it passes.
    if (amount > kMaxAmount)
        return MoneyCheck::refused(what + QStringLiteral(" (") + reais(amount) +
                                   QStringLiteral(") passa do limite de ") + reais(kMaxAmount) +
                                   QStringLiteral(": digite um valor menor."));
    return MoneyCheck::allowed();
}

// Writes to out only when the text was read successfully, so after a refusal the caller's old
// value is still there. A null out just validates the text.
MoneyCheck checkTypedAmount(const QString& text, const QString& what, Currency* out) {
    const std::string typed = text.toStdString();
    const TypedAmount t = readTypedAmount(typed);
    if (!t) return MoneyCheck::refused(QString::fromStdString(typedAmountRefusal(t, what.toStdString(), typed)));
    if (out) *out = t.value;
    return MoneyCheck::allowed();
}

// A total of zero is accepted; only one that is negative after rounding to cents is refused.
MoneyCheck checkAmountDue(Currency due) {
    if (cents(due) < Currency())
        return MoneyCheck::refused(QStringLiteral("O total da venda ficou negativo (") + reais(due) +
                                   QStringLiteral("): diminua o desconto ou o adiantamento."));
    return MoneyCheck::allowed();
}

// Two ceilings apply in turn: the value of the goods, which binds everybody, and then the
// percentage allowance, which an admin skips.
MoneyCheck checkDiscount(Currency discount, Currency goods, const DiscountAllowance& allowance) {
    if (cents(discount) < Currency()) return MoneyCheck::refused(QStringLiteral("O desconto não pode ser negativo."));
    if (cents(discount) > cents(goods))
        return MoneyCheck::refused(QStringLiteral("O desconto de ") + reais(discount) +
                                   QStringLiteral(" passa do valor dos produtos (") + reais(goods) +
                                   QStringLiteral("): digite no máximo ") + reais(goods) + QStringLiteral("."));
    if (!allowance.admin) {
        // The ceiling is rounded to cents so that the figure shown in the message is itself
        // accepted: 5 % of 80.00 allows 4.00, and 4.01 is refused.
        const Currency allowed = (allowance.percent * goods / Currency(100)).rounded(2);
        if (cents(discount) > allowed)
            return MoneyCheck::refused(
                QStringLiteral("O desconto de ") + reais(discount) + QStringLiteral(" passa do permitido (") +
                QString::fromStdString(allowance.percent.formatBR(2)) + QStringLiteral(" % = ") + reais(allowed) +
                QStringLiteral("): digite no máximo ") + reais(allowed) +
                QStringLiteral(" ou peça o desconto administrativo."));
    }
    return MoneyCheck::allowed();
}

MoneyCheck checkDiscountPercent(Currency percent) {
    if (percent < Currency()) return MoneyCheck::refused(QStringLiteral("O desconto não pode ser negativo."));
    if (percent > Currency(100))
        return MoneyCheck::refused(QStringLiteral("O desconto de ") + QString::fromStdString(percent.formatBR(2)) +
                                   QStringLiteral(" % passa de 100 %: digite no máximo 100."));
    return MoneyCheck::allowed();
}

namespace {

QString valueOf(const QString& method) { return QStringLiteral("O valor de ") + method; }

// Stops at the first bad line and names its method in the message. An empty list passes.
MoneyCheck eachLine(const std::vector<MoneyLine>& lines) {
    for (const MoneyLine& l : lines)
        if (MoneyCheck c = checkAmount(l.amount, valueOf(l.method)); !c) return c;
    return MoneyCheck::allowed();
}

MoneyCheck shortBy(Currency missing) {
    return MoneyCheck::refused(QStringLiteral("Faltam ") + reais(missing) +
                               QStringLiteral(" para fechar a venda."));
}

}  // namespace

// Counts every line, cash or not, and never returns less than zero: 30.00 by card and 40.00 in
// cash for 50.00 due give 20.00. It doesn't check that cash covers the change; checkLinesWithinDue
// ensures that, to the cent, by keeping the other methods within the total.
Currency changeOf(const std::vector<MoneyLine>& lines, Currency due) {
    Currency sum;
    for (const MoneyLine& l : lines) sum += l.amount;
    return sum > due ? sum - due : Currency();
}

MoneyCheck checkLinesWithinDue(const std::vector<MoneyLine>& lines, Currency due) {
    if (MoneyCheck c = eachLine(lines); !c) return c;
    if (MoneyCheck c = checkAmountDue(due); !c) return c;
    Currency other;
    QStringList others;
    for (const MoneyLine& l : lines) {
        // Lines worth zero are skipped so that the message names only methods that contribute to
        // the excess, and picks singular or plural by their number.
        if (l.cash || !(cents(l.amount) > Currency())) continue;
        other += l.amount;
        others << l.method;
    }
    if (cents(other) > cents(due))
        return MoneyCheck::refused(others.join(QStringLiteral(", ")) +
                                   (others.size() > 1 ? QStringLiteral(" somam ") : QStringLiteral(" soma ")) +
                                   reais(other) + QStringLiteral(" e passa") +
                                   (others.size() > 1 ? QStringLiteral("m") : QString()) +
                                   QStringLiteral(" do total de ") + reais(due) +
                                   QStringLiteral(": só o dinheiro dá troco. Diminua ") +
                                   (others.size() > 1 ? QStringLiteral("esses valores.") : QStringLiteral("esse valor.")));
    return MoneyCheck::allowed();
}

// Adds the lower bound to checkLinesWithinDue: the lines must also reach the total. Any surplus
// left at this point comes from cash and is what changeOf returns.
MoneyCheck checkTypedLines(const std::vector<MoneyLine>& lines, Currency due) {
    if (MoneyCheck c = checkLinesWithinDue(lines, due); !c) return c;
    Currency sum;
    for (const MoneyLine& l : lines) sum += l.amount;
    // Both sides are rounded before subtracting, so the missing amount shown is in whole cents and
    // at least 0.01.
    if (cents(sum) < cents(due)) return shortBy(cents(due) - cents(sum));
    return MoneyCheck::allowed();
}

// Demands equality to the cent and treats cash like any other method. Cash of 60.00 for 50.00 due
// passes checkTypedLines but is refused here, so change has to be taken off the lines beforehand.
MoneyCheck checkSettledLines(const std::vector<MoneyLine>& lines, Currency due) {
    if (MoneyCheck c = eachLine(lines); !c) return c;
    if (MoneyCheck c = checkAmountDue(due); !c) return c;
    Currency sum;
    for (const MoneyLine& l : lines) sum += l.amount;
    if (cents(sum) < cents(due)) return shortBy(cents(due) - cents(sum));
    if (cents(sum) > cents(due))
        return MoneyCheck::refused(QStringLiteral("As formas de pagamento passam do total de ") + reais(due) +
                                   QStringLiteral(" em ") + reais(cents(sum) - cents(due)) +
                                   QStringLiteral(": só o dinheiro dá troco. Diminua os valores que não são "
                                                  "dinheiro."));
    return MoneyCheck::allowed();
}

MoneyCheck checkPrepaidAmount(bool cardLoaded, Currency credit, Currency amount) {
    if (MoneyCheck c = checkAmount(amount, QStringLiteral("O valor do cartão pré-pago")); !c) return c;
    // Tested before the card, so an unused prepaid line at 0,00 doesn't require a loaded card.
    if (cents(amount).isZero()) return MoneyCheck::allowed();
    if (!cardLoaded)
        return MoneyCheck::refused(
            QStringLiteral("Essa forma de pagamento só vale com o cartão pré-pago do cliente: feche o pagamento, "
                           "busque o cartão em \"Buscar cartão pré-pago\" e receba de novo."));
    // A negative credit is reported as it is, but the suggested maximum is then shown as zero.
    if (cents(credit) < cents(amount))
        return MoneyCheck::refused(QStringLiteral("Valor maior que o crédito remanescente do cartão pré-pago (") +
                                   reais(credit) + QStringLiteral("): digite no máximo ") +
                                   reais(credit < Currency() ? Currency() : credit) + QStringLiteral("."));
    return MoneyCheck::allowed();
}

MoneyCheck checkPixLine(Currency amount) {
    if (MoneyCheck c = checkAmount(amount, QStringLiteral("O valor PIX")); !c) return c;
    // Zero passes, since it means the line is unused; a positive amount must reach the minimum for
    // a charge. The comparison is unrounded.
    if (amount > Currency() && amount < kMinPixAmount)
        return MoneyCheck::refused(QStringLiteral("O valor PIX de ") + reais(amount) +
                                   QStringLiteral(" é menor que o mínimo de ") + reais(kMinPixAmount) +
                                   QStringLiteral(" de uma cobrança: ponha esse valor em outra forma de "
                                                  "pagamento ou deixe a linha PIX em 0,00."));
    return MoneyCheck::allowed();
}

// A completed charge stops counting once its refund is in progress or done. Other refund values
// leave it confirmed.
bool pixChargeConfirmed(const QString& status, const QString& refund) {
    return status == QLatin1String("CONCLUIDA") && refund != QLatin1String("EM_PROCESSAMENTO") &&
           refund != QLatin1String("DEVOLVIDO");
}

// False doesn't mean paid, only that the status is no longer or not "ATIVA"; ask
// pixChargeConfirmed for payment.
bool pixChargeOpen(const QString& status) { return status == QLatin1String("ATIVA"); }

// Stricter than checkPixLine: there is no exemption for zero, because a charge is about to be made
// for this amount.
MoneyCheck checkPixCharge(Currency amount) {
    if (MoneyCheck c = checkAmount(amount, QStringLiteral("O valor da cobrança PIX")); !c) return c;
    if (amount < kMinPixAmount)
        return MoneyCheck::refused(QStringLiteral("Não há valor PIX a cobrar (") + reais(amount) +
                                   QStringLiteral("): digite na linha PIX o valor a pagar em PIX, de pelo "
                                                  "menos ") +
                                   reais(kMinPixAmount) + QStringLiteral(", e confirme com Enter."));
    return MoneyCheck::allowed();
}

// The confirmed amount is taken as fixed, so a mismatch either way is solved by changing the
// lines. With 30.00 confirmed against 50.00 in PIX lines, the user is told to put 30.00 there and
// receive the rest by another method.
MoneyCheck checkPixConfirmed(Currency confirmed, Currency pixLines) {
    if (cents(confirmed) == cents(pixLines)) return MoneyCheck::allowed();
    if (cents(confirmed) < cents(pixLines))
        return MoneyCheck::refused(
            QStringLiteral("O valor PIX confirmado (") + reais(confirmed) +
            QStringLiteral(") é menor que o valor em PIX da venda (") + reais(pixLines) +
            QStringLiteral("). Ponha ") + reais(confirmed) +
            QStringLiteral(" na linha PIX e receba o restante em outra forma de pagamento."));
    return MoneyCheck::refused(QStringLiteral("O valor PIX confirmado (") + reais(confirmed) +
                               QStringLiteral(") é maior que o valor em PIX da venda (") + reais(pixLines) +
                               QStringLiteral("). Ponha ") + reais(confirmed) +
                               QStringLiteral(" na linha PIX e diminua as outras formas de pagamento, ou "
                                              "estorne o pagamento PIX e gere uma nova cobrança."));
}

MoneyCheck checkAdvance(Currency advance, Currency owed) {
    if (MoneyCheck c = checkAmount(advance, QStringLiteral("O adiantamento")); !c) return c;
    // A negative balance counts as nothing owed, so only an advance of zero passes and the message
    // never suggests a negative maximum.
    const Currency left = owed < Currency() ? Currency() : owed;
    if (cents(advance) > cents(left))
        return MoneyCheck::refused(QStringLiteral("O adiantamento de ") + reais(advance) +
                                   QStringLiteral(" passa do que ainda falta pagar (") + reais(left) +
                                   QStringLiteral("): digite no máximo ") + reais(left) + QStringLiteral("."));
    return MoneyCheck::allowed();
}

}  // namespace zv
