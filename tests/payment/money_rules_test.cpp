// The money rules over plain values: each rule with the amounts a cashier
// may type (negative, zero, exact, over the total, over 100 %, over the
// allowance, over the card's credit, absurdly large), refused with the
// message that names what to change, or let through.
#include <gtest/gtest.h>

#include "books/money_rules.h"
#include "payment/cash_register.h"
#include "payment/payment_lines.h"

using namespace zv;

namespace {

// The parsed result is dereferenced without a check, so pass only text that parseBR accepts.
// Malformed typing belongs in the checkTypedAmount cases, which take the raw string.
Currency brlRule(const char* text) { return *Currency::parseBR(text); }

// The cash flag is set by hand here and in other(), so these tests do not depend on how a method's
// name is recognised as cash; the last test covers that.
MoneyLine cash(const char* v) { return MoneyLine{QStringLiteral("DINHEIRO"), brlRule(v), true}; }
MoneyLine other(const char* method, const char* v) { return MoneyLine{QString::fromUtf8(method), brlRule(v), false}; }

// A case: what the rule answered, against the message expected (empty:
// allowed; otherwise a part the refusal must contain).
void expectAnswer(const MoneyCheck& got, const char* expected, const char* label) {
    const QString want = QString::fromUtf8(expected);
    // The empty case needs its own branch because every string contains the empty string: without
    // it, a row expecting "allowed" would not notice a refusal.
    if (want.isEmpty()) {
        EXPECT_TRUE(got.ok()) << label << ": " << got.refusal.toStdString();
    } else {
        EXPECT_FALSE(got.ok()) << label;
        // Only a part has to match, so a row may quote just the words or amounts it is about. The
        // full refusal is printed on failure to show what the rule really said.
        EXPECT_TRUE(got.refusal.contains(want)) << label << ": " << got.refusal.toStdString();
    }
}

}  // namespace

TEST(MoneyRules, AmountsAreNeverNegativeAndBounded) {
    // The limit itself is allowed: 999.999,99 passes and 1.000.000,00, one cent more, is refused.
    // The row -0,004 has both a minus sign and three decimals and expects the negative message, so
    // the sign takes precedence over the decimals.
    struct Case {
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"10,50", ""},
        {"0", ""},
        {"999.999,99", ""},
        {"-10", "O valor de CARTAO não pode ser negativo."},
        {"-0,01", "não pode ser negativo"},
        {"1.000.000,00", "passa do limite de R$ 999.999,99"},
        {"9999999999999", "(R$ 9.999.999.999.999,00) passa do limite de R$ 999.999,99: digite um valor menor."},
        {"99999999999999999999999", "passa do limite de R$ 999.999,99"},
        {"", "ficou em branco: digite um número como 10,50."},
        {"-0,004", "O valor de CARTAO não pode ser negativo."},
        {"10,005", "(10,005) tem mais de duas casas decimais"},
        {"10,5x", "não é um valor"},
        {"dez", "não é um valor"},
    };
    for (const Case& c : cases) {
        // A starting value that no row types, so the check after a refusal can tell an untouched
        // output from one that was overwritten.
        Currency out = brlRule("1,23");
        const MoneyCheck check = checkTypedAmount(QString::fromUtf8(c.typed), QStringLiteral("O valor de CARTAO"), &out);
        expectAnswer(check, c.refusal, c.typed);
        if (check) {
            // The accepted amount is compared with a separate parse of the same text, so a row
            // needs no column for its value.
            EXPECT_EQ(out, *Currency::parseAny(c.typed)) << c.typed;
        } else {
            EXPECT_EQ(out, brlRule("1,23")) << c.typed << ": a refused amount is not handed out";
        }
    }
}

TEST(MoneyRules, TheAmountDueIsNeverNegative) {
    expectAnswer(checkAmountDue(brlRule("0")), "", "zero");
    expectAnswer(checkAmountDue(brlRule("59,80")), "", "goods");
    expectAnswer(checkAmountDue(brlRule("-25,00")), "O total da venda ficou negativo (R$ -25,00)", "negative");
}

TEST(MoneyRules, ADiscountLiesBetweenZeroAndTheGoodsWithinTheAllowance) {
    const DiscountAllowance cashier{brlRule("5"), false};
    // The allowance is 0 % but the flag is true, and a discount of the whole 59,80 still passes:
    // the flag lifts the percentage limit. It does not lift the other bounds, as 89,70 on goods of
    // 59,80 and -50 are refused for this allowance too.
    const DiscountAllowance admin{brlRule("0"), true};
    struct Case {
        const char* discount;
        const char* goods;
        DiscountAllowance allowance;
        const char* refusal;
    } cases[] = {
        {"0", "59,80", cashier, ""},
        {"2,99", "59,80", cashier, ""},  // 5 % of 59,80 = 2,99
        {"3,00", "59,80", cashier, "passa do permitido (5,00 % = R$ 2,99): digite no máximo R$ 2,99"},
        {"-50", "59,80", cashier, "O desconto não pode ser negativo."},
        {"-50", "59,80", admin, "O desconto não pode ser negativo."},
        {"59,80", "59,80", admin, ""},
        {"89,70", "59,80", admin, "O desconto de R$ 89,70 passa do valor dos produtos (R$ 59,80)"},
        {"9999999999999", "59,80", admin, "passa do valor dos produtos"},
    };
    for (const Case& c : cases)
        expectAnswer(checkDiscount(brlRule(c.discount), brlRule(c.goods), c.allowance), c.refusal, c.discount);
    // Here the Currency value carries a percentage, not money. Exactly 100 is still allowed.
    expectAnswer(checkDiscountPercent(brlRule("100")), "", "100 %");
    expectAnswer(checkDiscountPercent(brlRule("150")), "passa de 100 %", "150 %");
    expectAnswer(checkDiscountPercent(brlRule("-1")), "não pode ser negativo", "-1 %");
}

TEST(MoneyRules, TypedLinesReachTheTotalAndOnlyCashGivesChange) {
    // Change is the sum of the lines less the amount due: 30,00 in cash plus 30,00 on the card
    // against 50,00 gives 10,00. Two non-cash lines of 30,00 reach the same 60,00 but are refused,
    // since no cash is there to give the 10,00 back.
    struct Case {
        const char* label;
        std::vector<MoneyLine> lines;
        const char* due;
        const char* refusal;
        const char* change;
    } cases[] = {
        {"exact cash", {cash("50,00"), other("CARTAO", "0")}, "50,00", "", "0"},
        {"cash with change", {cash("100,00"), other("CARTAO", "0")}, "50,00", "", "50,00"},
        {"card and cash change", {cash("30,00"), other("CARTAO", "30,00")}, "50,00", "", "10,00"},
        {"short", {cash("20,00"), other("CARTAO", "0")}, "50,00", "Faltam R$ 30,00 para fechar a venda.", "0"},
        {"negative card", {cash("25,00"), other("CARTAO", "-5,00")}, "20,00", "O valor de CARTAO não pode ser negativo.",
         "0"},
        {"card and credit over", {cash("0"), other("CARTAO", "30,00"), other("CREDIARIO", "30,00")}, "50,00",
         "CARTAO, CREDIARIO somam R$ 60,00 e passam do total de R$ 50,00: só o dinheiro dá troco.", "10,00"},
        {"absurd cash", {cash("9999999999999")}, "50,00", "passa do limite", "0"},
        {"negative due", {cash("0")}, "-25,00", "O total da venda ficou negativo", "25,00"},
    };
    for (const Case& c : cases) {
        expectAnswer(checkTypedLines(c.lines, brlRule(c.due)), c.refusal, c.label);
        // Change is compared only for lines that were let through; in a refused row the change
        // column has no effect on the result.
        if (QString::fromUtf8(c.refusal).isEmpty()) {
            EXPECT_EQ(changeOf(c.lines, brlRule(c.due)), brlRule(c.change)) << c.label;
        }
    }
}

TEST(MoneyRules, LinesStillBeingTypedMayFallShortButNeverPassTheTotalOutsideCash) {
    // The same lines are refused by checkTypedLines with "Faltam R$ 30,00"; this check lets them
    // pass because the cashier may still be filling in the rest.
    expectAnswer(checkLinesWithinDue({cash("20,00"), other("CARTAO", "0")}, brlRule("50,00")), "", "short");
    // The lines add up to 130,00 for a sale of 50,00, yet they pass: the card alone just reaches
    // the total, and the excess is all cash.
    expectAnswer(checkLinesWithinDue({cash("80,00"), other("CARTAO", "50,00")}, brlRule("50,00")), "", "cash over");
    // One cent over is enough. With a single method at fault the message uses the singular "soma"
    // and "passa", where two methods give "somam" and "passam".
    expectAnswer(checkLinesWithinDue({cash("0"), other("CARTAO", "50,01")}, brlRule("50,00")),
                 "CARTAO soma R$ 50,01 e passa do total de R$ 50,00: só o dinheiro dá troco. Diminua esse valor.",
                 "one card over");
    expectAnswer(checkLinesWithinDue({cash("0"), other("CARTAO", "-1")}, brlRule("50,00")), "não pode ser negativo",
                 "negative");
}

TEST(MoneyRules, SettledLinesEqualTheAmountDueToTheCent) {
    // In the row with negative cash, -5,00 and 55,00 do add up to the 50,00 due, so comparing sums
    // alone would accept it; each line's sign has to be checked as well. A sale of zero settled by
    // a zero line is valid.
    struct Case {
        const char* label;
        std::vector<MoneyLine> lines;
        const char* due;
        const char* refusal;
    } cases[] = {
        {"exact", {cash("20,00"), other("CARTAO", "30,00")}, "50,00", ""},
        {"zero sale", {cash("0")}, "0", ""},
        {"short", {cash("20,00")}, "50,00", "Faltam R$ 30,00 para fechar a venda."},
        {"over", {cash("0"), other("CARTAO", "30,00"), other("CREDIARIO", "30,00")}, "50,00",
         "As formas de pagamento passam do total de R$ 50,00 em R$ 10,00"},
        {"negative cash after change", {cash("-5,00"), other("CARTAO", "55,00")}, "50,00",
         "O valor de DINHEIRO não pode ser negativo."},
        {"a cent short", {cash("49,99")}, "50,00", "Faltam R$ 0,01"},
    };
    for (const Case& c : cases) expectAnswer(checkSettledLines(c.lines, brlRule(c.due)), c.refusal, c.label);
}

TEST(MoneyRules, APrepaidCardPaysOnlyWhenLoadedAndWithinItsCredit) {
    // A zero amount passes even with no card loaded, so sales that do not use the prepaid card are
    // not held up by this rule.
    expectAnswer(checkPrepaidAmount(false, brlRule("0"), brlRule("0")), "", "nothing on the card's line");
    expectAnswer(checkPrepaidAmount(false, brlRule("0"), brlRule("20,00")), "só vale com o cartão pré-pago", "no card");
    // The arguments are whether a card is loaded, its credit, and the amount asked of it. Spending
    // the credit down to zero is allowed.
    expectAnswer(checkPrepaidAmount(true, brlRule("50,00"), brlRule("50,00")), "", "the whole credit");
    expectAnswer(checkPrepaidAmount(true, brlRule("50,00"), brlRule("70,00")),
                 "Valor maior que o crédito remanescente do cartão pré-pago (R$ 50,00): digite no máximo R$ 50,00",
                 "over the credit");
    expectAnswer(checkPrepaidAmount(true, brlRule("50,00"), brlRule("-10,00")), "não pode ser negativo", "negative");
}

// A line takes part in its sale from one cent: no other threshold.
TEST(MoneyRules, AnAmountHoldsMoneyFromOneCent) {
    EXPECT_TRUE(takesPart(brlRule("0,01")));
    EXPECT_TRUE(takesPart(brlRule("24,99")));
    EXPECT_FALSE(takesPart(brlRule("0")));
    EXPECT_FALSE(takesPart(brlRule("-0,01")));
    // Raw units are finer than a cent: 99 of them are above zero but still do not reach 0,01. A
    // plain "greater than zero" test would wrongly count this line.
    EXPECT_FALSE(takesPart(Currency::fromRaw(99)));
}

TEST(MoneyRules, APixLineIsPaidOnlyByAConfirmedChargeOfItsOwnAmount) {
    // Zero is fine for a line, meaning the sale has no PIX part, while checkPixCharge refuses zero
    // because there would be nothing to charge.
    expectAnswer(checkPixLine(brlRule("0")), "", "no PIX");
    expectAnswer(checkPixLine(brlRule("0,01")), "", "a cent");
    // Built from raw units to get a positive amount below one cent, which must be refused and not
    // treated like an empty line.
    expectAnswer(checkPixLine(Currency::fromRaw(40)), "é menor que o mínimo de R$ 0,01", "a part of a cent");
    expectAnswer(checkPixCharge(brlRule("0,01")), "", "a charge of a cent");
    expectAnswer(checkPixLine(brlRule("-1")), "não pode ser negativo", "negative");
    expectAnswer(checkPixCharge(brlRule("0")), "Não há valor PIX a cobrar (R$ 0,00)", "a charge of nothing");
    expectAnswer(checkPixCharge(brlRule("25,50")), "", "a charge");
    expectAnswer(checkPixConfirmed(brlRule("25,50"), brlRule("25,50")), "", "confirmed exactly");
    // The confirmed amount comes first and the sale's PIX amount second. The refusal also tells
    // the cashier which amount to put on the PIX line, here the 0,00 that was confirmed.
    expectAnswer(checkPixConfirmed(brlRule("0"), brlRule("25,50")),
                 "O valor PIX confirmado (R$ 0,00) é menor que o valor em PIX da venda (R$ 25,50). Ponha R$ 0,00 na "
                 "linha PIX",
                 "confirmed less");
    // A surplus is refused like a shortfall: 30,00 confirmed does not cover a line of 25,50,
    // because the two must be equal.
    expectAnswer(checkPixConfirmed(brlRule("30,00"), brlRule("25,50")), "é maior que o valor em PIX da venda", "confirmed more");
}

TEST(MoneyRules, AnAdvanceIsNeverMoreThanWhatIsOwed) {
    expectAnswer(checkAdvance(brlRule("20,00"), brlRule("52,90")), "", "part");
    expectAnswer(checkAdvance(brlRule("52,90"), brlRule("52,90")), "", "all");
    expectAnswer(checkAdvance(brlRule("72,90"), brlRule("52,90")),
                 "O adiantamento de R$ 72,90 passa do que ainda falta pagar (R$ 52,90)", "over");
    expectAnswer(checkAdvance(brlRule("-1"), brlRule("52,90")), "O adiantamento não pode ser negativo.", "negative");
    // A negative balance counts as nothing owed: the message shows R$ 0,00 instead of -3,00, and
    // even an advance of 1,00 is too much.
    expectAnswer(checkAdvance(brlRule("1"), brlRule("-3")), "ainda falta pagar (R$ 0,00)", "nothing owed");
}

TEST(MoneyRules, CashIsTheMethodWhoseNameBeginsWithDinheiro) {
    EXPECT_TRUE(isCashMethod(QStringLiteral("DINHEIRO")));
    // The match ignores case and looks only at the start of the name, so text after it does not
    // stop the method from being cash.
    EXPECT_TRUE(isCashMethod(QStringLiteral("Dinheiro (troco)")));
    EXPECT_FALSE(isCashMethod(QStringLiteral("CARTAO")));
    PaymentLine l;
    l.formaPgto = QStringLiteral("dinheiro");
    l.valor = brlRule("5");
    // The cash flag is worked out from formaPgto during the conversion, so the lower-case name
    // must come out as cash with its amount unchanged.
    const std::vector<MoneyLine> m = moneyLines({l});
    // ASSERT ends the test here if the size is wrong; the lines below index m[0], which would be
    // out of range on an empty vector.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].cash);
    EXPECT_EQ(m[0].amount, brlRule("5"));
}
