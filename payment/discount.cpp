/*
 * Decides whether a discount typed by the operator may stand, and writes it to the sale once it
 * does. Deciding changes no data: the entry and its limits go in, and a decision comes out that
 * names the obstacle or carries the amount. Granting takes that amount and stores the sale, its
 * new total and a history sentence in one transaction, then logs the same sentence. It does not
 * repeat the allowance checks, so the decision must come first.
 */
#include "payment/discount.h"

#include <QDateTime>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "books/money_rules.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/core/typed_amount.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/sale_reread.h"

namespace zv {

namespace {

std::optional<Currency> number(const QString& text) {
    return Currency::parseAny(text.trimmed().toStdString());
}

QString plain(Currency value) {
    return QString::fromStdString(value.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

// Multiplying before dividing avoids rounding the rate first: 12,5 per cent of 80,00 is 1000 /
// 100, which gives 10.
QString allowedAmountText(Currency permitted, Currency total) {
    return plain(permitted * total / Currency(100));
}

QString amountAsPercentText(Currency amount, Currency total) {
    if (total.isZero()) return QString();
    return QString::fromStdString((amount * Currency(100) / total).formatBR(2));
}

const char* const kOutOfRangeDiscount =
    "O valor do desconto está fora da faixa aceita. Digite um valor ou percentual menor.";

namespace {

// The decision starts as Fail, the struct's default, so returning it before the kind is changed
// means the entry could not be worked out.
DiscountDecision decide(const DiscountEntry& entry, const DiscountLimits& limits) {
    DiscountDecision d;
    if (entry.reason.isEmpty()) {
        d.kind = DiscountDecision::Kind::NoReason;
        return d;
    }
    // A blank field counts as zero, so filling one of the two is enough.
    const QString amountText =
        entry.amountText.trimmed().isEmpty() ? QStringLiteral("0,00") : entry.amountText;
    const QString percentText =
        entry.percentText.trimmed().isEmpty() ? QStringLiteral("0") : entry.percentText;
    const std::optional<Currency> amount = number(amountText);
    const std::optional<Currency> percent = number(percentText);
    // A total of 0 or a field that is no number cannot be worked out.
    // The allowance is measured on the goods, whatever an advance or the
    // discount already granted took off the total.
    const Currency base = limits.goods.value_or(limits.total);
    if (base.isZero() || !amount || !percent) return d;
    if (const QString why = discountAmountRefusal(amountText); !why.isEmpty()) {
        d.kind = DiscountDecision::Kind::Refused;
        d.refusal = why;
        return d;
    }

    // Neither field takes money back, nor more than the whole.
    auto refused = [&d](const MoneyCheck& c) {
        d.kind = DiscountDecision::Kind::Refused;
        d.refusal = c.refusal;
        return d;
    };
    if (const MoneyCheck c = checkAmount(*amount, QStringLiteral("O desconto")); !c) return refused(c);
    if (const MoneyCheck c = checkDiscountPercent(*percent); !c) return refused(c);

    d.label4 = amountAsPercentText(*amount, base);
    // The share is compared as shown, with two decimals: 10,00 on 99,99 is about 10,001 per cent
    // but reads 10,00 and passes a limit of 10 here. checkDiscount still tests the granted amount
    // afterwards.
    const Currency amountPercent = number(d.label4).value_or(Currency());
    // Set ahead of the comparisons so that their early returns report OverLimit. An administrator
    // skips the two on percentages but not the one on maxAmount, which is left out when that text
    // is no number.
    d.kind = DiscountDecision::Kind::OverLimit;
    if (!limits.admin && limits.permitted < amountPercent) return d;
    if (!limits.admin && limits.permitted < *percent) return d;
    if (const std::optional<Currency> max = number(limits.maxAmount); max && *max < *amount) return d;

    // 5,00 plus 10 per cent of 80,00 makes 13,00.
    const Currency granted = (*amount + *percent * base / Currency(100)).rounded(2);
    // Both fields together: within the goods and the allowance.
    if (const MoneyCheck c = checkDiscount(granted, base,
                                           DiscountAllowance{limits.permitted, limits.admin});
        !c)
        return refused(c);
    if (limits.held > Currency()) {
        // With goods of 100,00 and 70,00 held, at most 30,00 may go; if more is held than the
        // goods are worth, the limit is 0 and not negative.
        const Currency most = std::max(base - limits.held, Currency());
        if (granted > most)
            return refused(MoneyCheck::refused(
                QStringLiteral("O desconto de %1 deixaria a venda devendo menos do que os %2 já pagos nela "
                               "(adiantamento ou PIX): digite no máximo %3.")
                    .arg(reais(granted), reais(limits.held), reais(most))));
    }
    d.kind = DiscountDecision::Kind::Grant;
    d.descontoReal = granted;
    return d;
}

}  // namespace

QString discountAmountRefusal(const QString& amountText) {
    const std::string typed = amountText.toStdString();
    const TypedAmount t = readTypedAmount(typed);
    if (t.fault != TypedAmount::Fault::SubCent) return {};
    return QString::fromStdString(typedAmountRefusal(t, "O desconto", typed));
}

// An overflow while deciding arrives as an exception; the half-filled decision is dropped and a
// fresh one returned.
DiscountDecision decideDiscount(const DiscountEntry& entry, const DiscountLimits& limits) {
    try {
        return decide(entry, limits);
    } catch (const std::overflow_error&) {
        // An amount or a percentage beyond what money holds.
        DiscountDecision d;
        d.kind = DiscountDecision::Kind::OutOfRange;
        return d;
    }
}

QString discountSentence(const QString& user, Currency descontoReal, const QString& code, Currency total,
                         const QString& reason) {
    // Joined with + and not with arg, so a percent sign in the reason stays as typed.
    return QStringLiteral("O usuário ") + user + QStringLiteral(" concedeu um desconto de: \"") +
           QString::fromStdString(descontoReal.formatBR(2)) + QStringLiteral("\" na comanda: ") + code +
           QStringLiteral(" totalizando com o desconto: ") + QString::fromStdString(total.formatBR(2)) +
           QStringLiteral(" Motivo: ") + reason;
}

QString grantDiscount(Currency descontoReal, const QString& reason,
                      const std::function<void()>& recalculate) {
    Dataset& venda = DM1->Venda;
    Database& db = *DM1->Database;
    QString sentence;
    const QVariant code = venda["Codigo"].value();
    try {
        Transaction tx(db);
        venda.edit();
        // The granted amount already includes the percentage, so none may stay here to be counted
        // again.
        venda["DescontoCento"].setCurrency(Currency(0));
        venda["DescontoReal"].setCurrency(descontoReal);
        venda.post();
        if (recalculate) recalculate();
        // The discount never leaves the sale owing less than nothing.
        if (const MoneyCheck c = checkAmountDue(venda["TotalGeral"].asCurrency()); !c)
            throw EZvException(c.refusal.toStdString());
        // Built after the recalculation, so the sentence quotes the total with the discount taken
        // off.
        sentence = discountSentence(loginState().user, venda["DescontoReal"].asCurrency(),
                                    venda["Codigo"].asString(), venda["TotalGeral"].asCurrency(), reason);
        Dataset& history = DM1->Historico;
        if (!history.isOpen()) history.open();
        history.append();
        history["Data"].setDateTime(zv::currentDateTime());
        history["Historico"].setString(sentence);
        history.post();
        tx.commit();
    } catch (...) {
        // tx has already been destroyed and its changes undone when this handler runs, so the sale
        // is read again to replace the values edited in memory.
        rereadSale(code);
        throw;
    }
    // The action log is the station's own record, in its own database.
    actionLog().writeSentence(sentence);
    return sentence;
}

}  // namespace zv
