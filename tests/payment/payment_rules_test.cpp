// The payment form's rules over plain values: the sum of the lines with the
// cut of a non-cash line, the small-shortfall top-up, Space on a line, the
// received and change boxes, the prepaid-card guard and the method codes;
// and the instalments of a credit line.
#include <gtest/gtest.h>

#include "payment/instalments.h"
#include "payment/payment_lines.h"

using namespace zv;

namespace {

// The optional from parseBR is dereferenced unchecked, so the text must be an amount it can read.
// The tests pass Brazilian notation, "1.234,5" being 1234.50.
Currency brlPayment(const char* text) { return *Currency::parseBR(text); }

PaymentLine line(const char* method, const char* value) {
    PaymentLine l;
    l.formaPgto = QString::fromUtf8(method);
    l.valor = brlPayment(value);
    return l;
}

// Comparing with the result checks the number of lines and their order as well as their amounts.
std::vector<Currency> values(std::initializer_list<const char*> texts) {
    std::vector<Currency> out;
    for (const char* t : texts) out.push_back(brlPayment(t));
    return out;
}

TEST(SumLines, CashMayExceedTheTotalAndTheExcessIsTheChange) {
    // The empty third argument passes no method flag, so this test has no marker to check. Cash of
    // 100,00 on a sale of 50,00 is left uncut: the sum stays 100,00 and the change is 100,00 -
    // 50,00 = 50,00.
    const SumResult r = sumLines({line("CARTAO", "0"), line("DINHEIRO", "100,00")}, brlPayment("50,00"), {});
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.covered);
    EXPECT_EQ(r.sum, brlPayment("100,00"));
    EXPECT_EQ(r.values, values({"0", "100,00"}));
    EXPECT_EQ(r.current, -1);
    EXPECT_EQ(changeText(r.sum, brlPayment("50,00")), QStringLiteral("50,00"));
}

TEST(SumLines, ANonCashLineOverTheTotalIsCutToTheTotal) {
    // The card's 60,00 is cut to 50,00, and the sum is that of the cut lines. A sum taken before
    // the cut would be 60,00 and would show 10,00 of change on a card.
    const SumResult r = sumLines({line("CARTAO", "60,00"), line("DINHEIRO", "0")}, brlPayment("50,00"), {});
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.covered);
    EXPECT_EQ(r.values, values({"50,00", "0"}));
    EXPECT_EQ(r.sum, brlPayment("50,00"));
}

TEST(SumLines, ACutThatCannotConvergeGivesUpAfterTenPasses) {
    // Cash 20,00 first: the card is set to 50,00 again and again.
    const SumResult r = sumLines({line("DINHEIRO", "20,00"), line("CARTAO", "60,00")}, brlPayment("50,00"), {});
    // With the card at 50,00 the sum is 20,00 + 50,00 = 70,00, still over 50,00, so the same cut
    // is due again and changes nothing. The result says so through finished, and current holds the
    // index of the card line.
    EXPECT_FALSE(r.finished);
    EXPECT_FALSE(r.covered);
    EXPECT_EQ(r.values, values({"20,00", "50,00"}));
    EXPECT_EQ(r.current, 1);
}

TEST(SumLines, AShortfallOfACentGoesToTheCashLine) {
    // 40,00 + 9,99 = 49,99 is short by 0,01, which is added to the cash line. The line changes
    // after the sum was compared with the total, so covered stays false until the lines are summed
    // again; current is the index of the raised line.
    const SumResult r = sumLines({line("CARTAO", "40,00"), line("DINHEIRO", "9,99")}, brlPayment("50,00"), {});
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.covered);  // not refreshed in this pass
    EXPECT_TRUE(r.toppedUp);
    EXPECT_EQ(r.values, values({"40,00", "10,00"}));
    EXPECT_EQ(r.current, 1);
    // A sale of a cent with nothing typed: the cash line takes the cent.
    const SumResult cent = sumLines({line("CARTAO", "0"), line("DINHEIRO", "0")}, brlPayment("0,01"), {});
    EXPECT_TRUE(cent.toppedUp);
    EXPECT_EQ(cent.values, values({"0", "0,01"}));
}

TEST(SumLines, ALargerShortfallIsLeftAsItIs) {
    // Short by 20,00, which is too much for the top-up. finished is true all the same: it says
    // that the passes settled, not that the sale is paid, so a caller has to look at covered too.
    const SumResult r = sumLines({line("CARTAO", "30,00"), line("DINHEIRO", "0")}, brlPayment("50,00"), {});
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.covered);
    EXPECT_FALSE(r.toppedUp);
    EXPECT_EQ(r.sum, brlPayment("30,00"));
    EXPECT_EQ(r.values, values({"30,00", "0"}));
}

TEST(SumLines, TheNfceMarkerFollowsTheLastPaidMethodWithANumericCode) {
    // The flag gives a number for a method, or nullopt when its code is not one. PIX gives 1 and
    // DINHEIRO gives 0, so the same two lines in another order end in a different marker.
    const MethodFlag flag = [](const QString& method) -> std::optional<int> {
        if (method == QLatin1String("PIX")) return 1;
        if (method == QLatin1String("DINHEIRO")) return 0;
        return std::nullopt;  // "CHEQUE": not a number
    };
    // The marker has three states. DINHEIRO comes last and sets false, which is not the same as
    // having no value. CHEQUE last leaves PIX's true in place, and CHEQUE alone leaves the marker
    // empty.
    EXPECT_EQ(sumLines({line("PIX", "10,00"), line("DINHEIRO", "5,00")}, brlPayment("15,00"), flag).marca, false);
    EXPECT_EQ(sumLines({line("DINHEIRO", "5,00"), line("PIX", "10,00")}, brlPayment("15,00"), flag).marca, true);
    EXPECT_EQ(sumLines({line("PIX", "10,00"), line("CHEQUE", "5,00")}, brlPayment("15,00"), flag).marca, true);
    EXPECT_FALSE(sumLines({line("CHEQUE", "15,00")}, brlPayment("15,00"), flag).marca.has_value());
    // Lines without an amount are not looked at.
    EXPECT_FALSE(sumLines({line("PIX", "0"), line("CHEQUE", "15,00")}, brlPayment("15,00"), flag).marca.has_value());
}

// What the payment form says of the note before the finish: that it is
// issued, or why not, the first rule that fits.
TEST(NoteOutlook, TheFormSaysWhetherTheSaleGetsItsNoteAndWhyNot) {
    // The ending shared by the three cases whose first flag is false. The advance has no note of
    // its own either, but its text goes without this hint.
    const QString tick = QStringLiteral(" Marque \"Emissão da NFC-E\" para emiti-la.");
    // The braces fill NoteOutlook by position, so reordering its fields would change what the
    // cases mean. Two cases pin the order of the rules: the advance has its first flag true and
    // still gets no note, and the unticked box is named before the DINHEIRO paid.
    struct Case {
        const char* name;
        NoteOutlook o;
        QString said;
    } cases[] = {
        {"issued", {true, false, false, false, {QStringLiteral("DINHEIRO")}}, QStringLiteral("A NFC-e será emitida.")},
        {"a tab's note with its advance", {true, false, true, false, {QStringLiteral("CREDIARIO")}},
         QStringLiteral("A NFC-e será emitida, declarando o pagamento antecipado da comanda.")},
        {"the advance itself", {true, true, false, false, {QStringLiteral("DINHEIRO")}},
         QStringLiteral("Sem NFC-e própria: é um pagamento antecipado da comanda. A NFC-e da comanda, quando ela for "
                        "recebida, declara este pagamento.")},
        {"unticked", {false, false, false, true, {QStringLiteral("DINHEIRO")}},
         QStringLiteral("Sem NFC-e: \"Emissão da NFC-E\" foi desmarcada.") + tick},
        {"methods that issue none",
         {false, false, false, false, {QStringLiteral("CREDIARIO"), QStringLiteral("CARTAO PRE-PAGO")}},
         QStringLiteral("Sem NFC-e: o pagamento em CREDIARIO e CARTAO PRE-PAGO não emite a nota nesta estação.") + tick},
        {"nothing paid", {false, false, false, false, {}},
         QStringLiteral("Sem NFC-e até aqui: nenhuma forma de pagamento recebeu valor (digite o valor na linha e "
                        "toque em Enter).") +
             tick},
    };
    for (const Case& c : cases) EXPECT_EQ(noteOutlookText(c.o), c.said) << c.name;
}

TEST(SpaceValue, TheFirstRuleThatFitsGivesTheLineItsValue) {
    // The amounts are the line, the sale's total, what is received so far and the value expected
    // after Space. In the third row 1.600,00 - 100,00 = 1.500,00 is added to the 10,00. In the
    // fourth the line becomes the shortfall alone, 50,00 - 40,00 = 10,00, and not 80,00 + 10,00.
    struct Case {
        const char* line;
        const char* total;
        const char* received;
        const char* expected;
    } cases[] = {
        {"0", "50,00", "0", "50,00"},                 // an empty line takes the whole total
        {"50,00", "50,00", "50,00", "0"},             // Space on an exactly paid sale clears the line
        {"10,00", "1.600,00", "100,00", "1.510,00"},  // short by 1.500,00: raised by it
        {"80,00", "50,00", "40,00", "10,00"},         // short although the line alone reaches the total
        {"20,00", "50,00", "70,00", "20,00"},         // change: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(spaceValue(brlPayment(c.line), brlPayment(c.total), brlPayment(c.received)), brlPayment(c.expected))
            << c.line << " " << c.total << " " << c.received;
}

TEST(Boxes, ReceivedHasNoGroupingAndChangeHasGroupingAndSign) {
    EXPECT_EQ(receivedText(brlPayment("1.234,5")), QStringLiteral("1234,50"));
    EXPECT_EQ(receivedText(Currency()), QStringLiteral("0,00"));
    // The received sum comes first and the total second, so a sale still short shows a negative
    // change: 38,00 - 50,00 = -12,00.
    EXPECT_EQ(changeText(brlPayment("2.000,00"), brlPayment("765,44")), QStringLiteral("1.234,56"));
    EXPECT_EQ(changeText(brlPayment("38,00"), brlPayment("50,00")), QStringLiteral("-12,00"));
    // boxAmount reads both forms, with and without the grouping dot, and the sign, so the text of
    // either box can be turned back into its amount. Empty text and text that is no number give
    // zero instead of an error.
    EXPECT_EQ(boxAmount(QStringLiteral("1.234,56")), brlPayment("1234,56"));
    EXPECT_EQ(boxAmount(QStringLiteral("1234,56")), brlPayment("1234,56"));
    EXPECT_EQ(boxAmount(QStringLiteral("-12,00")), brlPayment("-12,00"));
    EXPECT_EQ(boxAmount(QStringLiteral("")), Currency());
    EXPECT_EQ(boxAmount(QStringLiteral("abc")), Currency());
}

TEST(Prepaid, ALineIsCheckedAgainstTheLoadedCard) {
    // The arguments are whether a card is loaded, its credit and the line's amount. A line equal
    // to the credit passes, and a line of zero passes even without a card.
    EXPECT_EQ(checkPrepaid(false, Currency(), brlPayment("30,00")), PrepaidCheck::NoCard);
    EXPECT_EQ(checkPrepaid(true, brlPayment("20,00"), brlPayment("30,00")), PrepaidCheck::OverCredit);
    EXPECT_EQ(checkPrepaid(true, brlPayment("30,00"), brlPayment("30,00")), PrepaidCheck::Ok);
    EXPECT_EQ(checkPrepaid(false, Currency(), Currency()), PrepaidCheck::Ok);
    // Each says what to do.
    EXPECT_TRUE(prepaidMessage(PrepaidCheck::NoCard).contains(QStringLiteral("busque o cartão")));
    EXPECT_TRUE(prepaidMessage(PrepaidCheck::OverCredit).startsWith(QStringLiteral("Valor maior que o crédito remanescente")));
}

TEST(MethodCodes, TheCodesTheFormActsOn) {
    // These codes are compared as text, so the leading zero counts: "02" ticks the box while "2"
    // is the prepaid card. Turning them into numbers first would merge the two. nfceFlagOf does
    // read a number, and there "04" is 4.
    for (const char* c : {"02", "3", "04"}) EXPECT_TRUE(ticksNfceBox(QString::fromLatin1(c))) << c;
    for (const char* c : {"2", "01", "4", ""}) EXPECT_FALSE(ticksNfceBox(QString::fromLatin1(c))) << c;
    EXPECT_TRUE(isPixCode(QStringLiteral("04")));
    EXPECT_FALSE(isPixCode(QStringLiteral("4")));
    EXPECT_TRUE(isPrepaidCode(QStringLiteral("2")));
    EXPECT_FALSE(isPrepaidCode(QStringLiteral("02")));
    EXPECT_EQ(nfceFlagOf(QStringLiteral("1")), 1);
    EXPECT_EQ(nfceFlagOf(QStringLiteral("04")), 4);
    EXPECT_EQ(nfceFlagOf(QStringLiteral("x")), std::nullopt);
}

TEST(Instalments, PlanStepComesFromTheNamesFirstTwoCharacters) {
    // "15" is read from "15/30". "1X" is no number and an empty name has no characters, so both
    // fall back to 30 days.
    EXPECT_EQ(planStepDays(QStringLiteral("30/60/90")), 30);
    EXPECT_EQ(planStepDays(QStringLiteral("15/30")), 15);
    EXPECT_EQ(planStepDays(QStringLiteral("1X - Vista")), 30);
    EXPECT_EQ(planStepDays(QString()), 30);
}

TEST(Instalments, InterestIsChargedOnceAndTheLastInstalmentTakesTheRemainder) {
    // 3% of 300,00 is added one time, whatever the number of instalments: 309,00.
    EXPECT_EQ(amountWithInterest(brlPayment("300,00"), 3.0), brlPayment("309,00"));
    EXPECT_EQ(instalmentValues(brlPayment("309,00"), 3), values({"103,00", "103,00", "103,00"}));
    // 100,00 / 3 is rounded to 33,33 and the last instalment is 100,00 - 66,66 = 33,34. When the
    // rounding goes up the last one is smaller: 200,00 gives 66,67 twice and then 66,66. A count
    // of zero gives one instalment of the whole amount.
    const std::vector<Currency> thirds = instalmentValues(brlPayment("100,00"), 3);
    EXPECT_EQ(thirds, values({"33,33", "33,33", "33,34"}));  // whole cents
    EXPECT_EQ(instalmentValues(brlPayment("200,00"), 3), values({"66,67", "66,67", "66,66"}));
    EXPECT_EQ(amountWithInterest(brlPayment("33,33"), 2.5), brlPayment("34,16"));  // 34,16325
    EXPECT_EQ(instalmentValues(brlPayment("100,00"), 0), values({"100,00"}));
    // The instalments always add up to the amount.
    for (int n = 1; n <= 12; ++n) {
        // 1.000,01 is 100001 cents, which from 1 to 12 divides evenly only by 1 and 11, so the
        // other counts exercise the remainder.
        Currency sum;
        for (Currency v : instalmentValues(brlPayment("1.000,01"), n)) sum += v;
        EXPECT_EQ(sum, brlPayment("1.000,01")) << n;
    }
}

TEST(Instalments, DueDatesAreStepDaysApartAndTypedDatesRead) {
    // The first date is itself the first instalment, and the step counts days, not months: 31
    // January plus 30 days is 2 March in 2026, and 30 more is 1 April.
    const QDate first(2026, 1, 31);
    EXPECT_EQ(dueDates(first, 30, 3), (QList<QDate>{first, QDate(2026, 3, 2), QDate(2026, 4, 1)}));
    // Typed dates are day first. Blanks around them are dropped and a two-digit year falls in this
    // century, where Qt's own "yy" gives 19xx by default. A day that does not exist is invalid and
    // is not moved into March.
    EXPECT_EQ(typedDate(QStringLiteral("05/02/2027")), QDate(2027, 2, 5));
    EXPECT_EQ(typedDate(QStringLiteral(" 05/02/27 ")), QDate(2027, 2, 5));
    EXPECT_FALSE(typedDate(QStringLiteral("31/02/2027")).isValid());
    EXPECT_FALSE(typedDate(QStringLiteral("amanhã")).isValid());
}

}  // namespace
