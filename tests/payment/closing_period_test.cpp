// The closing period: which sales count, the sums per payment method, the
// closing lines, the password, the confirmation and the marker files.
#include <QFile>

#include "payment/frm_datas.h"
#include "payment/register_station.h"
#include "platform/core/date_words.h"
#include "station/dm1.h"
#include "ui_frm_datas.h"

using namespace zv;
using test::brl;

namespace {

// Text of the warning about open sales, which is scripted ahead of the password question because
// it is shown first.
const QString kOpenSales = QStringLiteral("ainda em aberto");
// Text of the last confirmation before lines are written; prepare() answers it with OK, the
// cancelling test with Cancel.
const QString kIrreversible = QStringLiteral("ESTA AÇÃO É IRREVERSÍVEL");

// Each test starts with caixa logged in and today's register opened with 100,00. Tests book sales,
// run the period form's OK through prepare() and read the result back with lines(). A test that
// logs in as someone else has to open a register for that user too, as the one for ana does.
class ClosingPeriodTest : public test::RegisterStation {
protected:
    // The register is opened for the name that has just logged in, because prepareClosing() takes
    // its operator from the login state and not from an argument.
    void SetUp() override {
        RegisterStation::SetUp();
        logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
        openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    }

    // The OK of the period form answered with the operator's password and
    // OK: nothing else is asked or shown; the period holds `methods` groups
    // of payments (method and code) of `found` sales.
    bool prepare(const ClosingPeriod& period, int methods, int found,
                 const QString& password = QStringLiteral("1234")) {
        // The answers are used up in order: first the password, then the confirmation. The script
        // is local, so it covers this one run and the next call starts with a fresh one.
        test::ScriptedDialogs script;
        script.answerText(password, DialogButton::Ok).answer(DialogButton::Ok, kIrreversible);
        const bool ready = prepareClosing(period);
        // A third dialog, such as the open sales warning, fails here and the message lists the
        // texts that were shown. The checks are EXPECTs because a fatal assertion cannot be used
        // in a function that returns a value.
        EXPECT_EQ(script.shown().size(), 2) << script.texts().join(u'|').toStdString();
        // Groups are by method and code, so this number can be larger than the number of lines
        // written: PIX under two codes is two groups but one line.
        EXPECT_EQ(paymentSums(*db, loginState().user, period).size(), static_cast<size_t>(methods));
        EXPECT_EQ(periodSales(*db, loginState().user, period).count, found);
        return ready;
    }

    // One closing line in a form that can be compared and printed. An empty digitado stands for
    // NULL, not yet counted, which is different from a count of zero.
    struct Line {
        QString method;
        Currency sistema;
        std::optional<Currency> digitado;
        // Lets EXPECT_EQ compare whole vectors of lines member by member.
        bool operator==(const Line&) const = default;
        // GoogleTest finds this friend by argument lookup and prints readable amounts when two
        // lists differ, instead of raw bytes.
        friend void PrintTo(const Line& l, std::ostream* os) {
            *os << l.method.toStdString() << " Sistema " << l.sistema.formatBR(2) << " Digitado "
                << (l.digitado ? l.digitado->formatBR(2) : std::string("(vazio)"));
        }
    };
    // Reads through a dataset of its own, so the cursor of DM1->FechaCaixa, which the closing
    // screen uses, is not moved. The order by ID makes the expected lists check the sequence of
    // the lines as well as their content.
    std::vector<Line> lines() {
        Dataset l(db, QStringLiteral("select * from FechamentoCaixa where Tipo <> 'Sangria' order by ID"));
        l.open();
        std::vector<Line> out;
        for (l.first(); !l.eof(); l.next())
            out.push_back(
                {l["FormaPGTO"].asString(), l["Sistema"].asCurrency(),
                 l["Digitado"].isNull() ? std::nullopt : std::optional(l["Digitado"].asCurrency())});
        return out;
    }
};

// Each case takes a sale that counts, changes one thing about it, gives it one payment of 10 and
// looks whether paymentSums() returns one group or none.
TEST_F(ClosingPeriodTest, OnlyFinishedSalesOfTheOperatorInThePeriodWithASaleCfopCount) {
    struct Case {
        const char* what;
        SaleRow sale;
        bool counts;
    };
    // Starts from a default SaleRow, which has to count by itself, as the first case proves;
    // otherwise a case expecting no group would pass for the wrong reason.
    auto row = [](auto&& change) {
        SaleRow s;
        change(s);
        return s;
    };
    // The operator's name is compared without regard to case or accents but as a whole: "CAIXA"
    // and "Cáixa" are caixa, "caixa2" and "subcaixa" are not.
    const Case cases[] = {
        {"finished", row([](SaleRow&) {}), true},
        {"fiscal receipt sent", row([](SaleRow& s) { s.status = QStringLiteral("NFCE ENVIADA"); }), true},
        {"name in other case", row([](SaleRow& s) { s.quemAtende = QStringLiteral("CAIXA"); }), true},
        {"name with an accent", row([](SaleRow& s) { s.quemAtende = QStringLiteral("Cáixa"); }), true},
        {"interstate CFOP", row([](SaleRow& s) { s.cfop = QStringLiteral("6405"); }), true},
        {"last second", row([](SaleRow& s) { s.time = QTime(23, 59, 59); }), true},
        {"CFOP 5949", row([](SaleRow& s) { s.cfop = QStringLiteral("5949"); }), false},
        {"open", row([](SaleRow& s) { s.status = QStringLiteral("Aberta"); }), false},
        {"received only", row([](SaleRow& s) { s.status = QStringLiteral("Efetuada"); }), false},
        {"consigned", row([](SaleRow& s) { s.status = QStringLiteral("CONSIGNADO"); }), false},
        {"cancelled invoice", row([](SaleRow& s) { s.status = QStringLiteral("NFE CANCELADA"); }), false},
        {"no status", row([](SaleRow& s) { s.status = QString(); }), false},
        {"empty status", row([](SaleRow& s) { s.status = QStringLiteral(""); }), false},
        {"another user", row([](SaleRow& s) { s.quemAtende = QStringLiteral("gerente"); }), false},
        {"name inside a longer one", row([](SaleRow& s) { s.quemAtende = QStringLiteral("caixa2"); }), false},
        {"name ending a longer one", row([](SaleRow& s) { s.quemAtende = QStringLiteral("subcaixa"); }),
         false},
        {"yesterday", row([](SaleRow& s) { s.dayOffset = -1; }), false},
        {"tomorrow", row([](SaleRow& s) {
             // Midnight of the next day is the first moment past the period; with the 23:59:59
             // case above it tests the end from both sides.
             s.dayOffset = 1;
             s.time = QTime(0, 0);
         }),
         false},
    };
    for (const Case& c : cases) {
        // Removing the payments is enough to start afresh: the sales of earlier cases stay, but
        // without a payment they add nothing to the sums.
        db->execute(QStringLiteral("delete from pagamentos"));
        payment(sale(c.sale), QStringLiteral("DINHEIRO"), brl("10"));
        const std::vector<MethodSum> sums = paymentSums(*db, QStringLiteral("caixa"), todaysPeriod());
        EXPECT_EQ(sums.size(), c.counts ? 1u : 0u) << c.what;
    }
    // A user name with LIKE wildcards is taken literally.
    db->execute(QStringLiteral("delete from pagamentos"));
    // There must be a payment to find, or the empty results below would prove nothing.
    payment(sale(row([](SaleRow&) {})), QStringLiteral("DINHEIRO"), brl("10"));
    // As LIKE patterns all three would match caixa; as plain names they match nobody.
    for (const char* user : {"caix_", "cai%", "%"})
        EXPECT_TRUE(paymentSums(*db, QString::fromLatin1(user), todaysPeriod()).empty()) << user;
}

// Five payments on four sales form four groups: cash, card, and PIX under codes 04 and 01. They
// become three lines, with PIX at 12,5 + 7,5 = 20. Its counted amount is 12,5, because just the
// code 04 payment is taken as counted.
TEST_F(ClosingPeriodTest, TheSumsMakeOneLinePerMethodAndPixIsTakenAsCounted) {
    const qint64 a = paidSale(brl("30"), QStringLiteral("DINHEIRO"));
    payment(a, QStringLiteral("PIX"), brl("12,5"), QStringLiteral("04"));
    paidSale(brl("20"), QStringLiteral("DINHEIRO"));
    paidSale(brl("7,5"), QStringLiteral("PIX"), QStringLiteral("01"));  // a method whose code changed
    paidSale(brl("40"), QStringLiteral("CARTAO"), QStringLiteral("3"));
    Dataset& venda = DM1->Venda;
    // Makes sale a the current one before the run, so that the end of the test can check both the
    // note written to it and that the dataset still stands on it.
    venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", a}});

    // Sale a was paid in two methods but is one sale, so four are found and not five.
    ASSERT_TRUE(prepare(todaysPeriod(), 4, 4));
    const std::vector<Line> expected = {{QStringLiteral("CARTAO"), brl("40"), std::nullopt},
                                        {QStringLiteral("DINHEIRO"), brl("50"), std::nullopt},
                                        {QStringLiteral("PIX"), brl("20"), brl("12,5")}};
    EXPECT_EQ(lines(), expected);
    Dataset l(db, QStringLiteral("select * from FechamentoCaixa"));
    l.open();
    EXPECT_EQ(l["Operador"].asString(), QStringLiteral("caixa"));
    // The same Tipo that the closing run's fixture gives the lines it writes by hand.
    EXPECT_EQ(l["Tipo"].asString(), QStringLiteral("Fechame"));
    EXPECT_EQ(l["Data"].asDate(), today);
    EXPECT_EQ(DM1->FechaCaixa.recordCount(), 3) << "the closing screen's grid shows the lines";

    // The marker files and the note on the current sale.
    const QString marker = QString::fromStdString(DataPorExtenso(today.year(), today.month(), today.day())) +
                           QStringLiteral("caixafe.txt");
    // One fixed name and one made of the date in words, the user's name and "fe.txt"; both hold
    // the date. Trimming allows for a line end after it.
    for (const QString& name : {QStringLiteral("Fechamento.txt"), marker}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), today.toString(QStringLiteral("dd/MM/yyyy")));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select Observacao from Venda where Codigo = :PAR1"), {{"PAR1", a}})
                  .toString(),
              QStringLiteral(" caixa fechou o caixa"));
    EXPECT_EQ(venda["Codigo"].asInt64(), a) << "the current sale stays the current sale";
}

// 9 is typed as the count between the runs and a payment of 5 is added. The second run must give
// 10 + 5 = 15, not 10 + 15 = 25, and keep the 9.
TEST_F(ClosingPeriodTest, ASecondRunForASellerNamedLikeTheUserRecomputesTheSameLines) {
    addUser(QStringLiteral("ana"), QStringLiteral("55"), true, QStringLiteral("Operador"),
            QStringLiteral("Sim"), QStringLiteral("Não"), Currency(0), QStringLiteral("ana"));
    logIn(QStringLiteral("ana"), QStringLiteral("55"));
    openTodaysRegister(QStringLiteral("ana"), brl("0"));
    SaleRow s;
    s.quemAtende = s.vendedor = QStringLiteral("ana");
    s.total = brl("10");
    payment(sale(s), QStringLiteral("DINHEIRO"), brl("10"));
    ASSERT_TRUE(prepare(todaysPeriod(), 1, 1, QStringLiteral("55")));
    // 9 equals neither the first sum nor the second, so a count overwritten by a sum would show.
    db->execute(QStringLiteral("update FechamentoCaixa set Digitado = 9"));
    // The second sale repeats the total of 10 but is paid with 5; the line follows the payments,
    // not the sale totals.
    payment(sale(s), QStringLiteral("DINHEIRO"), brl("5"));
    ASSERT_TRUE(prepare(todaysPeriod(), 1, 2, QStringLiteral("55")));
    const std::vector<Line> expected = {{QStringLiteral("DINHEIRO"), brl("15"), brl("9")}};
    EXPECT_EQ(lines(), expected) << "recomputed from 0; the count typed stays";
}

// Looking up the earlier lines by the seller's name would miss them and add a second set; they
// must be found by the user's name.
TEST_F(ClosingPeriodTest, ASecondRunRecomputesTheSameLinesWhenTheSellerNameDiffersFromTheUserName) {
    // caixa sells as "CAIXA 1"; the lines carry the user name.
    paidSale(brl("10"), QStringLiteral("DINHEIRO"));
    ASSERT_TRUE(prepare(todaysPeriod(), 1, 1));
    db->execute(QStringLiteral("update FechamentoCaixa set Digitado = 9"));
    paidSale(brl("5"), QStringLiteral("DINHEIRO"));
    ASSERT_TRUE(prepare(todaysPeriod(), 1, 2));
    const std::vector<Line> expected = {{QStringLiteral("DINHEIRO"), brl("15"), brl("9")}};
    EXPECT_EQ(lines(), expected) << "one set of lines, recomputed from 0";
    EXPECT_EQ(db->scalar(QStringLiteral("select Operador from FechamentoCaixa")).toString(),
              QStringLiteral("caixa"));
    EXPECT_EQ(DM1->FechaCaixa.recordCount(), 1) << "the closing screen's grid shows that one set";
}

// The PIX count is set to the sum on each run, not added to the earlier one: a repeat leaves 12,5
// and not 25, and a further 5 makes 17,5. The cash count of 9 is typed by hand and stays.
TEST_F(ClosingPeriodTest, ASecondRunCountsThePixAmountsOnce) {
    paidSale(brl("12,5"), QStringLiteral("PIX"), QStringLiteral("04"));
    paidSale(brl("10"), QStringLiteral("DINHEIRO"));
    ASSERT_TRUE(prepare(todaysPeriod(), 2, 2));
    db->execute(QStringLiteral("update FechamentoCaixa set Digitado = 9 where FormaPGTO = 'DINHEIRO'"));
    ASSERT_TRUE(prepare(todaysPeriod(), 2, 2));
    std::vector<Line> expected = {{QStringLiteral("DINHEIRO"), brl("10"), brl("9")},
                                  {QStringLiteral("PIX"), brl("12,5"), brl("12,5")}};
    EXPECT_EQ(lines(), expected) << "the same period again";

    paidSale(brl("5"), QStringLiteral("PIX"), QStringLiteral("04"));
    ASSERT_TRUE(prepare(todaysPeriod(), 2, 3));
    expected = {{QStringLiteral("DINHEIRO"), brl("10"), brl("9")},
                {QStringLiteral("PIX"), brl("17,5"), brl("17,5")}};
    EXPECT_EQ(lines(), expected) << "with the PIX received since the earlier run";
}

// A run with nothing to sum still asks both questions and succeeds; it just writes no line.
TEST_F(ClosingPeriodTest, NoPaymentsOrAnEndBeforeTheStartMakeNoLine) {
    ASSERT_TRUE(prepare(todaysPeriod(), 0, 0));
    EXPECT_TRUE(lines().empty());
    // With a sale on the books, the empty result below comes from the reversed period and not from
    // a lack of payments.
    paidSale(brl("10"), QStringLiteral("DINHEIRO"));
    ClosingPeriod backwards = todaysPeriod();
    backwards.end = backwards.start.addDays(-1);
    ASSERT_TRUE(prepare(backwards, 0, 0));
    EXPECT_TRUE(lines().empty());
}

// The password question coming after the warning shows that the run went on. The empty password
// then ends it, hence the false.
TEST_F(ClosingPeriodTest, OpenSalesAreWarnedAboutAndTheRunGoesOn) {
    SaleRow open;
    open.status = QStringLiteral("Aberta");
    sale(open);
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kOpenSales).answerText(QString(), DialogButton::Ok);
    EXPECT_FALSE(prepareClosing(todaysPeriod()));
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Warning);
}

// An empty, unknown or cancelled password ends the run silently. A valid password of another user,
// even the administrator's, is answered with an error. The cancelled case types the right
// password, so there it is the button that refuses.
TEST_F(ClosingPeriodTest, OnlyTheOperatorsOwnPasswordGoesOnAndNothingIsWrittenOtherwise) {
    paidSale(brl("10"), QStringLiteral("DINHEIRO"));
    struct Case {
        const char* what;
        QString password;
        DialogButton button;
        const char* message;  // nullptr: none
    } cases[] = {
        {"empty", QString(), DialogButton::Ok, nullptr},
        {"nobody's", QStringLiteral("0000"), DialogButton::Ok, nullptr},
        {"cancelled", QStringLiteral("1234"), DialogButton::Cancel, nullptr},
        {"the administrator's", QStringLiteral("4321"), DialogButton::Ok,
         "Você deve indicar a senha do usuário da abertura do caixa"},
    };
    // The cases share one database, so each must leave no line and no marker file behind for the
    // next one's checks to mean anything.
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.answerText(c.password, c.button);
        if (c.message) script.answer(DialogButton::Ok, QString::fromUtf8(c.message));
        EXPECT_FALSE(prepareClosing(todaysPeriod())) << c.what;
        if (c.message) {
            EXPECT_EQ(script.shown().back().request.kind, DialogKind::Error);
        }
        EXPECT_TRUE(lines().empty()) << c.what;
        EXPECT_FALSE(stationFile(QStringLiteral("Fechamento.txt"))) << c.what;
    }
}

// The lines may be recomputed only after the confirmation; doing it sooner would lose the earlier
// run's line when the operator cancels.
TEST_F(ClosingPeriodTest, CancellingTheConfirmationLeavesTheEarlierLinesAsTheyWere) {
    paidSale(brl("10"), QStringLiteral("DINHEIRO"));
    ASSERT_TRUE(prepare(todaysPeriod(), 1, 1));
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("1234"), DialogButton::Ok)
        .cancel(kIrreversible)
        .answer(DialogButton::Ok, QStringLiteral("Processo cancelado"));
    EXPECT_FALSE(prepareClosing(todaysPeriod()));
    // Stops the test before lines()[0] would read from an empty vector.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].sistema, brl("10"));
}

// The start is the moment passed to the form and its fields are disabled; the end defaults to the
// last second of the day.
TEST_F(ClosingPeriodTest, ThePeriodFormReadsItsTimesAndShowsTheConversionError) {
    TFrmDatas form(QDateTime(today, QTime(7, 30, 15)));
    EXPECT_FALSE(form.ui->DateTimePicker1->isEnabled());
    EXPECT_FALSE(form.ui->MaskEdit1->isEnabled());
    EXPECT_EQ(form.ui->MaskEdit1->text(), QStringLiteral("07:30:15"));
    EXPECT_EQ(form.ui->MaskEdit2->text(), QStringLiteral("23:59:59"));
    const std::optional<ClosingPeriod> p = form.period();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->start, QDateTime(today, QTime(7, 30, 15)));
    EXPECT_EQ(p->end, QDateTime(today, QTime(23, 59, 59)));

    // There is no hour 25, so Button1Click() must end with the conversion error. The script holds
    // no password answer, because the run must not get that far.
    form.ui->MaskEdit2->setText(QStringLiteral("25:00:00"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("não é uma hora válida"));
    form.Button1Click();
    EXPECT_TRUE(lines().empty());
}

// The list is not a plain range: 5123 belongs to it while 5121 and 5107 do not. The count of 52
// catches a code added or dropped that the samples miss.
TEST_F(ClosingPeriodTest, TheCfopListHoldsTheSaleCodesOfBothRanges) {
    const QStringList& codes = closingCfops();
    EXPECT_EQ(codes.size(), 52);
    for (const char* c : {"5101", "5123", "5401", "5405", "5551", "6101", "6551"})
        EXPECT_TRUE(codes.contains(QString::fromLatin1(c))) << c;
    for (const char* c : {"5107", "5121", "5949", "1102"})
        EXPECT_FALSE(codes.contains(QString::fromLatin1(c))) << c;
}

}  // namespace
