// "Executar o fechamento" and the closing reports: the differences, the
// totals, the register closed with the float for the next day, the ranking,
// the PDF files and their text, the printing for administrators and the end
// of the program.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <map>

#include "payment/frm_fechamento.h"
#include "payment/register_station.h"
#include "platform/secrets.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/station_settings.h"
#include "ui_frm_fechamento.h"
#include "ui_frm_menu.h"

using namespace zv;
using test::brl;

namespace {

// Whether the PDF prints `expected`; a total ("label: R$ amount") must have
// its amount on the same printed line as its label, never wrapped below it.
bool printed(const QString& pdf, const QString& expected) {
    // Splits "Total DE VENDAS: R$ 500,00" into its label with the colon and its amount with an
    // optional sign before the R$. Text without that shape, such as "R$ 310,00" alone or "Dig.:
    // 560,00 + ...", is not taken as a total.
    static const QRegularExpression total(QStringLiteral("^(.*:) (-?R\\$ \\S+)$"));
    const QRegularExpressionMatch m = total.match(expected);
    // Anything but a total may stand anywhere in the text. Both sides go through the same
    // normalisation, so that characters the PDF stores in another form still compare equal.
    if (!m.hasMatch()) return test::pdfText(pdf).contains(test::nfkc(expected));
    QProcess p;
    // The -layout option keeps what is printed side by side on one text line, which the check
    // below depends on; the last "-" sends the text to standard output. The tool pdftotext must be
    // installed where the tests run.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString label = test::nfkc(m.captured(1)), amount = test::nfkc(m.captured(2));
    for (const QString& line : test::nfkc(QString::fromUtf8(p.readAllStandardOutput())).split(u'\n')) {
        const qsizetype at = line.indexOf(label);
        // The amount is searched for behind the label, so one printed in front of it does not
        // count. A missing amount gives -1, which is never above at. If the label occurs on
        // several lines, one with the amount is enough.
        if (at >= 0 && line.indexOf(amount, at + label.size()) > at) return true;
    }
    return false;
}

// The questions of a run, in the order in which the scripts answer them from kRanking on: ranking,
// float, products, actions, which report, end. An operator closing with the own password is not
// asked kRanking or kWhich. The products and actions questions are named in the scripts so that an
// answer cannot slip to the wrong dialog.
const QString kSaldo = QStringLiteral("Digite o valor final para lastro no próximo dia");
const QString kProducts = QStringLiteral("Deseja imprimir os produtos vendidos no dia?");
const QString kActions = QStringLiteral("Deseja imprimir as ações do dia?");
const QString kRanking = QStringLiteral("Deseja buscar os produtos na comanda de fechamento?");
const QString kWhich = QStringLiteral("Deseja imprimir o relatório COMPLETO?");
const QString kEnd = QStringLiteral("O sistema será finalizado agora. Clique em OK para continuar");

// Runs the closing without its screen. A test logs in, books a day with shift() or line(), scripts
// the dialogs and calls run(). The hooks given to runClosing() count the calls for covering and
// closing the screen and keep the totals, while the reports hook produces the real PDF files.
// ClosingScreen builds on this fixture to test the form itself.
class ClosingRun : public test::RegisterStation {
protected:
    // Plants the two markers of an open register, so that a test can see a successful close remove
    // them.
    void SetUp() override {
        RegisterStation::SetUp();
        writeStationFile(QStringLiteral("Abertura.txt"));
        writeStationFile(QStringLiteral("AberturaData.txt"));
    }

    // The operator's shift: float 100,00; counted 310 and 250 against
    // recorded 300 and 200; sales of 300 in cash and 200 by card (5 of
    // discount); a withdrawal of 20.
    void shift(const QString& user, const QString& seller) {
        // The id is kept because tests check the status of this very row after the run.
        registerId = openTodaysRegister(user, brl("100"));
        SaleRow a;
        a.quemAtende = user;
        a.vendedor = seller;
        a.total = brl("300");
        a.discount = brl("5");
        payment(sale(a), QStringLiteral("DINHEIRO"), brl("300"));
        a.total = brl("200");
        // The same SaleRow is used again, so the discount has to be cleared; otherwise the shift
        // would have 10 of discounts instead of 5.
        a.discount = Currency();
        payment(sale(a), QStringLiteral("CARTAO"), brl("200"));
        line(user, QStringLiteral("DINHEIRO"), brl("300"), brl("310"));
        line(user, QStringLiteral("CARTAO"), brl("200"), brl("250"));
        withdrawal(user, QStringLiteral("Troco"), brl("20"));
        // Comes last, since it loads the lines just written into the dataset the closing works on;
        // rows added later would not be in it.
        loadClosingLines(user, todaysPeriod());
    }
    // A closing line of `user` as the period form writes it.
    void line(const QString& user, const QString& method, Currency sistema, std::optional<Currency> digitado,
              std::optional<Currency> diferenca = std::nullopt) {
        // A missing digitado or diferenca is stored as NULL, which is not the same as a zero. The
        // diferenca parameter lets a test plant the result of an earlier run. Data is the present
        // moment, so the line falls in today's period.
        db->insert(QStringLiteral("FechamentoCaixa"),
                   {{"FormaPGTO", method},
                    {"Sistema", QVariant::fromValue(sistema)},
                    {"Digitado", digitado ? QVariant::fromValue(*digitado) : QVariant()},
                    {"Diferenca", diferenca ? QVariant::fromValue(*diferenca) : QVariant()},
                    {"Operador", user},
                    {"Tipo", QStringLiteral("Fechame")},
                    {"Data", QDateTime::currentDateTime()}});
    }

    // Returns the result of runClosing(), which is empty when the run was refused or could not be
    // finished. Covering, showing and closing are merely recorded here; nothing of the form is
    // needed.
    std::optional<ClosingResult> run() {
        ClosingScreenHooks hooks;
        hooks.cover = [this] { ++covers; };
        hooks.show = [this](const ClosingTotals& t) { shown = t; };
        hooks.reports = [this](const ClosingResult& r) {
            // The period and user are the ones the run itself works with, so the files land where
            // complete() and simplified() look for them.
            produceClosingReports(todaysPeriod(), loginState().user, r);
        };
        hooks.close = [this] { ++closes; };
        return runClosing(todaysPeriod(), QString(), hooks);
    }

    // The rest of an administrator's run: no ranking, a float of 0, neither
    // products nor actions in the statement, the complete report printed.
    static void administratorsRunToTheEnd(DialogScript& script) {
        // Adds to a script that may already hold answers. A caller whose run shows other dialogs
        // first, such as the number of sales found, has to add those before this call.
        script.cancel(kRanking)
            .answerText(QStringLiteral("0"), DialogButton::Ok, kSaldo)
            .cancel(kProducts)
            .cancel(kActions)
            .answer(DialogButton::Yes, kWhich)
            .answer(DialogButton::Ok, kEnd);
    }

    // The path depends on the user logged in at the time of the call, so it has to be asked for
    // after logIn().
    QString complete() const { return closingReportPath(today, loginState().user, false); }
    QString simplified() const { return closingReportPath(today, loginState().user, true); }

    // The counters add up over several runs in one test, so a test that loops over cases sets back
    // the one it checks. The totals in shown stay empty as long as no run gets as far as showing
    // them.
    qint64 registerId = 0;
    int covers = 0;
    int closes = 0;
    std::optional<ClosingTotals> shown;
};

// Follows one ordinary closing through all it touches: dialogs, totals, line differences, register
// row, marker files, program end and both PDF files.
TEST_F(ClosingRun, AnOperatorClosesWithTheOwnPasswordBothReportsAreStoredAndTheProgramEnds) {
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    shift(QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    // What was sold in the shift, for the products sold.
    const qint64 first = db->scalar(QStringLiteral("select min(Codigo) from Venda")).toLongLong();
    // The items are added in ascending order of quantity, while the report is expected to list 3
    // GUARANÁ and 2 X-SALADA.
    addItem(first, QStringLiteral("X-SALADA"), Currency(2), brl("43"));
    addItem(first, QStringLiteral("GUARANÁ LATA 350ML"), Currency(3), brl("18"));
    test::ScriptedDialogs script;
    // The two sales of shift() are announced before the password is asked for.
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas: 2"))
        .answerText(QStringLiteral("1234"), DialogButton::Ok)
        .answerText(QStringLiteral("50"), DialogButton::Ok, kSaldo)
        .answer(DialogButton::Ok, kProducts)
        .answer(DialogButton::Ok, kActions)
        .answer(DialogButton::Ok, kEnd);
    const std::optional<ClosingResult> r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Plain);

    // The totals of the screen.
    ASSERT_TRUE(shown);
    // The counted total includes the withdrawal: 310 + 250 + 20 = 580. Against sales of 500 that
    // is 80 over, and against 600, with the float of 100 added, 20 short.
    EXPECT_EQ(shown->typed, brl("580"));
    EXPECT_EQ(shown->sales, brl("500"));
    EXPECT_EQ(shown->differenceWithoutFloat(), brl("80"));
    EXPECT_EQ(shown->salesWithFloat(), brl("600"));
    EXPECT_EQ(shown->differenceWithFloat(), brl("-20"));
    EXPECT_EQ(shown->withdrawals, brl("20"));
    EXPECT_EQ(shown->registerTotal(), brl("480"));
    EXPECT_EQ(shown->discounts, brl("5"));
    EXPECT_EQ(shown->breakdown, QStringLiteral("Dig.: 560,00 + Sangrias: 20,00 = 580,00"));
    EXPECT_EQ(covers, 1) << "an operator sees only the counted total";
    EXPECT_EQ(closes, 1);

    // The differences, the register and the files. The drawer's cash is
    // counted with the float in it and without the withdrawal: 310 against
    // 300 + 100 - 20.
    EXPECT_EQ(money(QStringLiteral("select Diferenca from FechamentoCaixa where FormaPGTO = 'DINHEIRO'")),
              brl("-70"));
    // The float and the withdrawal concern cash alone, so the card is 250 - 200 = 50. With the -70
    // of the cash the lines add up to -20, the same as differenceWithFloat().
    EXPECT_EQ(money(QStringLiteral("select Diferenca from FechamentoCaixa where FormaPGTO = 'CARTAO'")),
              brl("50"));
    EXPECT_EQ(registerStatus(registerId), QStringLiteral("Fechado"));
    // 50 is the float typed for the next day, not the money counted.
    EXPECT_EQ(money(QStringLiteral("select SaldoFinal from AberturaCaixa")), brl("50"));
    EXPECT_EQ(db->scalar(QStringLiteral("select DataFechamento from AberturaCaixa")).toDateTime().date(),
              today);
    // A finished close swaps the markers: the closing one appears and the two opening ones from
    // SetUp() go.
    EXPECT_TRUE(stationFile(QStringLiteral("Fechamento.txt")));
    EXPECT_FALSE(stationFile(QStringLiteral("Abertura.txt")));
    EXPECT_FALSE(stationFile(QStringLiteral("AberturaData.txt")));
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(printer.printed.empty()) << "an operator prints nothing";
    EXPECT_FALSE(cashRegisterOpen());

    // Both reports, as PDF.
    ASSERT_TRUE(QFile::exists(complete())) << complete().toStdString();
    // Both reports are stored although the operator was not asked which one he wants and nothing
    // was printed.
    ASSERT_TRUE(QFile::exists(simplified()));
    EXPECT_TRUE(complete().endsWith(QStringLiteral("Fechamentos/Fechamento") + today.toString("dd") + "(" +
                                    today.toString("ddMMyyyy") + "-caixa).pdf"));
    // This text serves the failure messages; printed() reads the PDF again for itself.
    const QString full = test::pdfText(complete());
    // Entries with a label, a colon and an R$ amount must stand on one printed line; the short
    // ones, such as "100,00", may occur anywhere. "R$ 380,00" is the cash expected: 300 + 100 -
    // 20.
    for (const char* expected : {"Fechamento de caixa",
                                 "Atendente:",
                                 "Saldo inicial:",
                                 "100,00",
                                 "Lastro:",
                                 "50,00",
                                 "Forma PGTO.:",
                                 "Sistema",
                                 "Digitado",
                                 "DINHEIRO",
                                 "R$ 310,00",
                                 "Diferença",
                                 "-R$ 70,00",
                                 "Demonstrativo:",
                                 "+ Saldo inicial",
                                 "- Sangrias",
                                 "= Esperado",
                                 "R$ 380,00",
                                 "Total DE VENDAS: R$ 500,00",
                                 "Saldo inicial: R$ 100,00",
                                 "Total DE VENDAS com saldo inicial: R$ 600,00",
                                 "Total digitado: R$ 560,00",
                                 "Total DE DESCONTOS INFORMADOS: R$ 5,00",
                                 "Total digitado + Sangrias: R$ 580,00",
                                 "Total digitado discriminado: Dig.: 560,00 + Sangrias: 20,00 = 580,00",
                                 "Total SANGRIAS: R$ 20,00",
                                 "*Sangrias",
                                 "* Troco -20,00",
                                 "Total diferença com saldo: -R$ 20,00",
                                 "Lastro final para o prox. dia: R$ 50,00",
                                 "Quantidade pedidos: 2",
                                 "Produtos vendidos:",
                                 "3 GUARANÁ LATA 350ML",
                                 "2 X-SALADA",
                                 "Produtos excluidos:"})
        EXPECT_TRUE(printed(complete(), QString::fromUtf8(expected))) << expected << "\n"
                                                                        << full.toStdString();
    // Roll paper as long as the report, not 1.2 m of it.
    for (const QString& pdf : {complete(), simplified()}) {
        // The width is that of the roll and fixed, while the height follows the content, so it
        // gets a range instead of one value.
        const QSizeF page = test::pdfPageSizeMm(pdf);
        EXPECT_NEAR(page.width(), 74, 0.5) << pdf.toStdString();
        EXPECT_GT(page.height(), 60) << pdf.toStdString();
        EXPECT_LT(page.height(), 250) << pdf.toStdString();
    }
    const QString simple = test::pdfText(simplified());
    for (const char* expected :
         {"Fechamento de caixa", "Total DE VENDAS: R$ 500,00", "* Troco -20,00", "Quantidade pedidos: 2"})
        EXPECT_TRUE(printed(simplified(), QString::fromUtf8(expected))) << expected << "\n"
                                                                          << simple.toStdString();
    // The simplified report must not give away the counts per method or the differences. The
    // search respects case, which matters: "Total digitado + Sangrias" does belong to this report,
    // and the "Digitado" of the column heading does not.
    for (const char* absent :
         {"Digitado", "Diferença", "diferença", "Lastro", "discriminado", "Produtos excluidos"})
        EXPECT_FALSE(simple.contains(test::nfkc(QString::fromUtf8(absent)))) << absent;
}

// The complete report read back from its PDF adds up, to the cent, as it
// is printed, and against the shift as this test booked it: the lines'
// recorded amounts are the sales; the drawer's line holds them with the
// float and less the withdrawals, each printed on a line of its own; every
// line's difference is its count less what it was to hold; the statement's
// sums are of the lines above them; the orders counted are those the run
// announced.
TEST_F(ClosingRun, TheCompleteReportAddsUpAsPrintedAgainstTheShiftsOwnBooks) {
    // The expected values are worked out here from what the test books, and the printed ones are
    // parsed back from the PDF; no value passes from the program's totals to the expected side.
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    // The shift's books.
    const Currency opening = brl("150");
    // Cash has two sales so that a line has something to add up: 200,12 + 80,30 = 280,42. With
    // 131,10 by card and 45,90 by PIX the sales come to 457,42.
    const std::map<QString, std::vector<Currency>> sold = {
        {QStringLiteral("DINHEIRO"), {brl("200,12"), brl("80,30")}},
        {QStringLiteral("CARTAO"), {brl("131,10")}},
        {QStringLiteral("PIX"), {brl("45,90")}}};
    const std::vector<std::pair<QString, Currency>> taken = {{QStringLiteral("Troco"), brl("50")},
                                                            {QStringLiteral("Malote"), brl("20,10")}};
    // Counted: the drawer exactly (sales + float - withdrawals), the card
    // 1,10 short; the PIX comes counted with what the provider confirmed.
    std::map<QString, Currency> counted = {{QStringLiteral("DINHEIRO"), brl("360,32")},
                                           {QStringLiteral("CARTAO"), brl("130")}};
    registerId = openTodaysRegister(QStringLiteral("caixa"), opening);
    Currency sales, withdrawn;
    int orders = 0;
    std::map<QString, Currency> recorded;
    for (const auto& [method, amounts] : sold)
        for (const Currency& a : amounts) {
            // Code 04 is what makes the period form take the PIX amount as counted; under another
            // code the line would be left to be typed.
            paidSale(a, method, method == QLatin1String("PIX") ? QStringLiteral("04") : QStringLiteral("01"));
            // A method met for the first time starts at zero, since the map creates a default
            // Currency for it. Each amount is a sale of its own, so orders ends at 4.
            recorded[method] += a;
            sales += a;
            ++orders;
        }
    for (const auto& [what, amount] : taken) {
        withdrawal(QStringLiteral("caixa"), what, amount);
        withdrawn += amount;
    }
    // Added after the sales are booked, because it has to equal the recorded PIX sum. From here on
    // counted holds all three methods.
    counted[QStringLiteral("PIX")] = recorded[QStringLiteral("PIX")];
    Currency countedTotal;
    for (const auto& [method, amount] : counted) countedTotal += amount;
    // Counted 360,32 + 130 + 45,90 = 536,22; to be held 457,42 + 150 - 70,10 = 537,32. The 1,10
    // missing is the card's. The assertion after it checks the test's own arithmetic before it is
    // used to judge the report.
    const Currency expectedDifference = countedTotal - (sales + opening - withdrawn);
    ASSERT_EQ(expectedDifference, brl("-1,10"));

    // The period form's lines, counted on the screen's grid.
    {
        // The inner block ends this script before the one for the closing run is set up.
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("1234"), DialogButton::Ok)
            .answer(DialogButton::Ok, QStringLiteral("ESTA AÇÃO É IRREVERSÍVEL"));
        ASSERT_TRUE(prepareClosing(todaysPeriod()));
    }
    // A reference to the dataset behind the screen's grid. Counts posted here are what the run and
    // the reports read, just as if they had been typed in the grid.
    Dataset& lines = DM1->FechaCaixa;
    for (const auto& [method, amount] : counted) {
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), method)) << method.toStdString();
        // The PIX line is checked and left alone; writing the amount here would hide a period form
        // that failed to fill it in.
        if (method == QLatin1String("PIX")) {
            EXPECT_EQ(lines["Digitado"].asCurrency(), amount);
            continue;
        }
        // The dataset takes a new value only between edit() and post().
        lines.edit();
        lines["Digitado"].setCurrency(amount);
        lines.post();
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas: %1").arg(orders))
        .answerText(QStringLiteral("1234"), DialogButton::Ok)
        .answerText(QStringLiteral("0"), DialogButton::Ok, kSaldo)
        .cancel(kProducts)
        .cancel(kActions)
        .answer(DialogButton::Ok, kEnd);
    ASSERT_TRUE(run());

    // The report as printed: one amount per label, read from the text.
    QProcess p;
    // Again with -layout, because the parsing below goes line by line and needs each label
    // together with its amounts.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), complete(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList text = test::nfkc(QString::fromUtf8(p.readAllStandardOutput())).split(u'\n');
    // The sign stands before the R$ and is captured apart from the digits, which may hold dots for
    // the thousands and end in two decimals.
    static const QRegularExpression amountText(QStringLiteral("(-?)R\\$ ([0-9.]+,[0-9]{2})"));
    const auto amountsOf = [](const QString& line) {
        std::vector<Currency> out;
        for (auto it = amountText.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The pattern has already limited the text to an amount, so the result of parseBR() is
            // used without a test. The sign is put back afterwards: "-R$ 1,10" becomes -1,10.
            const Currency value = *Currency::parseBR(m.captured(2).toStdString());
            out.push_back(m.captured(1).isEmpty() ? value : -value);
        }
        return out;
    };
    // The three optional amounts are printed for the cash line alone; that they are absent
    // elsewhere is checked as well.
    struct PrintedLine {
        Currency system, counted, difference;
        std::optional<Currency> opening, withdrawals, expected;
    };
    std::map<QString, PrintedLine> printedLines;
    std::map<QString, Currency> totals;  // the statement's, by label
    // Remembers the method last seen. The rows for float, withdrawals, expected amount and
    // difference do not name it and belong to the method printed above them.
    QString method;
    for (const QString& l : text) {
        const QString t = l.trimmed();
        const std::vector<Currency> a = amountsOf(t);
        // Also skips rows whose amounts have no R$, such as the listed withdrawals and the "Dig.:
        // ..." breakdown; they would otherwise be taken for totals.
        if (a.empty()) continue;
        const QString first = t.section(u' ', 0, 0);
        // A method row is known by its first word and must hold exactly two amounts, recorded and
        // counted, in that order.
        if (sold.count(first)) {
            method = first;
            ASSERT_EQ(a.size(), 2u) << t.toStdString();
            printedLines[method].system = a[0];
            printedLines[method].counted = a[1];
        } else if (t.startsWith(QStringLiteral("+ Saldo inicial"))) {
            printedLines[method].opening = a[0];
        } else if (t.startsWith(QStringLiteral("- Sangrias"))) {
            printedLines[method].withdrawals = a[0];
        } else if (t.startsWith(QStringLiteral("= Esperado"))) {
            printedLines[method].expected = a[0];
        } else if (t.startsWith(QStringLiteral("Diferença"))) {
            printedLines[method].difference = a[0];
        } else if (t.contains(u':')) {
            // The key is the text before the first colon, and the last amount of the row is its
            // value. A label that is printed again further down replaces the earlier entry.
            totals[t.section(u':', 0, 0)] = a.back();
        }
    }
    // If a method row was not recognised, the loop below would skip it without a word, so the
    // number is checked first.
    ASSERT_EQ(printedLines.size(), sold.size()) << text.join(u'\n').toStdString();

    // Every line against the books, and its own sum.
    Currency systemSum, countedSum, differenceSum;
    for (const auto& [m, line] : printedLines) {
        // Adds the method to the message of a failure inside the loop.
        SCOPED_TRACE(m.toStdString());
        EXPECT_EQ(line.system, recorded[m]);
        EXPECT_EQ(line.counted, counted[m]);
        Currency expected = line.system;
        if (m == QLatin1String("DINHEIRO")) {
            // The optionals are read right after this, so the test must stop if one of them is
            // missing.
            ASSERT_TRUE(line.opening && line.withdrawals && line.expected);
            EXPECT_EQ(*line.opening, opening);
            EXPECT_EQ(*line.withdrawals, withdrawn);
            // 280,42 + 150 - 70,10 = 360,32, computed from the printed amounts and not from the
            // books, so the report has to agree with itself.
            EXPECT_EQ(*line.expected, line.system + *line.opening - *line.withdrawals);
            expected = *line.expected;
        } else {
            EXPECT_FALSE(line.opening || line.withdrawals || line.expected);
        }
        // Counted less expected: 0 for cash and PIX, 130 - 131,10 = -1,10 for the card.
        EXPECT_EQ(line.difference, line.counted - expected);
        systemSum += line.system;
        countedSum += line.counted;
        differenceSum += line.difference;
    }
    // The statement: its amounts are those of the books, and its sums are
    // of the lines printed above them.
    const auto total = [&](const char* label) {
        // Looks a label up in the statement. A missing one is reported with the whole text and
        // then treated as zero, since a lambda that returns a value cannot use a fatal assertion.
        const auto it = totals.find(QString::fromUtf8(label));
        EXPECT_NE(it, totals.end()) << label << "\n" << text.join(u'\n').toStdString();
        return it == totals.end() ? Currency() : it->second;
    };
    // The total is compared twice, with the books and with the sum of the printed lines, so a
    // report that is consistent but wrong fails as well.
    EXPECT_EQ(total("Total DE VENDAS"), sales);
    EXPECT_EQ(total("Total DE VENDAS"), systemSum);
    EXPECT_EQ(total("Saldo inicial"), opening);
    EXPECT_EQ(total("Total DE VENDAS com saldo inicial"), total("Total DE VENDAS") + total("Saldo inicial"));
    EXPECT_EQ(total("Total digitado"), countedSum);
    EXPECT_EQ(total("Total SANGRIAS"), withdrawn);
    EXPECT_EQ(total("Total digitado + Sangrias"), total("Total digitado") + total("Total SANGRIAS"));
    // 606,32 - 607,42 = -1,10. The same figure must come out of the line differences and of the
    // test's own books.
    EXPECT_EQ(total("Total diferença com saldo"),
              total("Total digitado + Sangrias") - total("Total DE VENDAS com saldo inicial"));
    EXPECT_EQ(total("Total diferença com saldo"), differenceSum);
    EXPECT_EQ(total("Total diferença com saldo"), expectedDifference);
    // The withdrawals listed add up to their total.
    Currency listed;
    // A withdrawal is printed as "* Troco -50,00", without the R$ that amountsOf() looks for, so "
    // -" is turned into " -R$ " first. The amounts read are negative, and subtracting them gives
    // the positive sum of 70,10.
    for (const QString& l : text)
        if (l.trimmed().startsWith(QStringLiteral("* ")))
            for (const Currency& a : amountsOf(l.trimmed().replace(QStringLiteral(" -"), QStringLiteral(" -R$ "))))
                listed += -a;
    EXPECT_EQ(listed, withdrawn);
    EXPECT_TRUE(printed(complete(), QStringLiteral("Quantidade pedidos: %1").arg(orders)));
    EXPECT_TRUE(printed(complete(), QStringLiteral("Dig.: 536,22 + Sangrias: 70,10 = 606,32")));
}

// With the administrator's password the run goes on as gerente's: the ranking is offered, the
// report to print is asked for and printed, and the closing carries his name. The register closed
// is still that of caixa.
TEST_F(ClosingRun, AnOperatorWhoGivesTheAdministratorsPasswordClosesAfterTheRankingAndPrintsTheChosenReport) {
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    shift(QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    // Items of the operator's sales, grouped by description, quantity and total.
    SaleRow s;
    // A third finished sale of caixa beside the two of shift(), hence "Vendas detectadas: 3".
    const qint64 v = sale(s);
    // The two groups of X-BURGUER become one ranking row with the quantity 2 + 1 = 3. Its value is
    // the 37,8 of the larger group, not the sum of 56,7.
    addItem(v, QStringLiteral("X-BURGUER"), brl("2"), brl("37,8"));
    addItem(v, QStringLiteral("X-BURGUER"), brl("1"), brl("18,9"));
    addItem(v, QStringLiteral("COCA-COLA LATA 350ML"), brl("1"), brl("6,5"));
    // Has the largest quantity of the operator's items but no value, so it must not appear in the
    // ranking.
    addItem(v, QStringLiteral("BRINDE"), brl("5"), brl("0"));
    s.quemAtende = QStringLiteral("caixa2");  // another user: neither a sale nor items of caixa
    addItem(sale(s), QStringLiteral("OUTRO CAIXA"), brl("9"), brl("9"));
    // A row left from an earlier ranking. With 99 it would come first, so the checks below show
    // that the table is emptied before it is filled.
    db->execute(QStringLiteral("insert into RankingProd (Descricao, Quant) values ('VELHO', 99)"));
    // Two log entries, of which the report lists just the one that names a deleted product. The
    // leading space joins the text to the "O usuário caixa" put before it.
    actionLog().write(QStringLiteral(" excluiu o item. Produto excluido: \"PIZZA\" da venda 3"));
    actionLog().write(QStringLiteral(" efetuou login"));

    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas: 3"))
        .answerText(QStringLiteral("4321"), DialogButton::Ok)
        .answer(DialogButton::Ok, kRanking)
        .answerText(QStringLiteral("75,5"), DialogButton::Ok, kSaldo)
        .answer(DialogButton::Ok, kProducts)
        .answer(DialogButton::Ok, kActions)
        .answer(DialogButton::Yes, kWhich)
        .answer(DialogButton::Ok, kEnd);
    const std::optional<ClosingResult> r = run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->inForce.usuario, QStringLiteral("gerente"));
    EXPECT_TRUE(r->rankingBuilt);
    EXPECT_EQ(registerStatus(registerId), QStringLiteral("Fechado"));
    EXPECT_EQ(money(QStringLiteral("select SaldoFinal from AberturaCaixa")), brl("75,5"));

    Dataset ranking(db, QStringLiteral("select * from RankingProd order by Quant desc"));
    ranking.open();
    // X-BURGUER and COCA-COLA remain; VELHO, BRINDE and the item of caixa2 are gone.
    ASSERT_EQ(ranking.recordCount(), 2);
    EXPECT_EQ(ranking["Descricao"].asString(), QStringLiteral("X-BURGUER"));
    EXPECT_EQ(ranking["Quant"].asDouble(), 3.0);
    EXPECT_EQ(ranking["Valor"].asCurrency(), brl("37,8")) << "the value of the first group";

    // Asserted because the first printed form is read right below.
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].form, QStringLiteral("Fechamento de caixa"));
    ASSERT_EQ(printer.previewed.size(), 1u);
    const QStringList& lines = printer.printed[0].lines;
    EXPECT_TRUE(lines.contains(QStringLiteral("Atendente: gerente")));
    // The list is searched for a line equal to the text, so the trailing space of the heading is
    // needed.
    const int products = lines.indexOf(QStringLiteral("Produtos vendidos: "));
    ASSERT_GE(products, 0);
    EXPECT_EQ(lines.mid(products + 1, 3),
              QStringList({"Quant.   Descricao ", "3    X-BURGUER", "1    COCA-COLA LATA 350ML"}));
    const int deleted = lines.indexOf(QStringLiteral("Produtos excluidos: "));
    ASSERT_GE(deleted, 0);
    // Skips the heading and the rule under it. The next line must be a rule again, which proves
    // that the login entry was left out.
    EXPECT_EQ(lines.value(deleted + 2),
              QStringLiteral("O usuário caixa excluiu o item. Produto excluido: \"PIZZA\" da venda 3"));
    EXPECT_EQ(lines.value(deleted + 3), QStringLiteral("========================================"));
    // The complete report was chosen for printing, yet the simplified one is stored too.
    EXPECT_TRUE(QFile::exists(simplified()));
    EXPECT_EQ(programEnds, 1);
}

// This user gets a different first message, without the number of sales, and no password question.
// Answering No to the complete report prints the simplified form.
TEST_F(ClosingRun, TheAdministratorNamedAdministradorClosesWithoutPasswordAndMayPrintTheSimplifiedReport) {
    addUser(QStringLiteral("ADMINISTRADOR"), QStringLiteral("9"), true, QStringLiteral("Administrador"));
    logIn(QStringLiteral("ADMINISTRADOR"), QStringLiteral("9"));
    shift(QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMINISTRADOR"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Fechamento administrativo"))
        .cancel(kRanking)
        .answerText(QStringLiteral("0"), DialogButton::Ok, kSaldo)
        .answer(DialogButton::Ok, kProducts)
        .cancel(kActions)
        .answer(DialogButton::No, kWhich)
        .answer(DialogButton::Ok, kEnd);
    ASSERT_TRUE(run());
    EXPECT_EQ(covers, 1) << "an administrator without the sales right sees only the counted total";
    EXPECT_EQ(registerStatus(registerId), QStringLiteral("Fechado"));
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].form, QStringLiteral("Fechamento de caixa simplificado"));
    // The products sold were asked for: they are listed, although the
    // ranking of the closing was not built.
    EXPECT_TRUE(printer.printed[0].lines.contains(QStringLiteral("Produtos vendidos: ")));
}

// The first password is nobody's; the second is valid but belongs to another operator. Both get
// the same error and a new question, and Cancel is the way out of that loop.
TEST_F(ClosingRun, WrongPasswordsAreRefusedAndCancellingLeavesTheRegisterOpen) {
    addUser(QStringLiteral("outro"), QStringLiteral("555"), true, QStringLiteral("Operador"));
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    shift(QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas"))
        .answerText(QStringLiteral("nada"), DialogButton::Ok)
        .answer(DialogButton::Ok, QStringLiteral("Senha incorreta"))
        .answerText(QStringLiteral("555"), DialogButton::Ok)  // another operator's
        .answer(DialogButton::Ok, QStringLiteral("Senha incorreta"))
        .cancel();
    EXPECT_FALSE(run());
    // Dialog 0 is the number of sales, 1 the password question and 2 the first refusal.
    EXPECT_EQ(script.shown()[2].request.kind, DialogKind::Error);
    EXPECT_EQ(registerStatus(registerId), QStringLiteral("Aberto"));
    // The totals must not be shown before a password is accepted.
    EXPECT_FALSE(shown);
    EXPECT_FALSE(QFile::exists(complete()));
    EXPECT_EQ(programEnds, 0);
}

// Text that is no number brings an error and the question again. Cancel at the float does not stop
// the closing: it goes on with 0,00, whatever stands in the field.
TEST_F(ClosingRun, AFloatThatIsNoNumberIsAskedForAgain) {
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    shift(QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas"))
        .answerText(QStringLiteral("1234"), DialogButton::Ok)
        .answerText(QStringLiteral("muito"), DialogButton::Ok, kSaldo)
        .answer(DialogButton::Ok,
                QStringLiteral("O lastro para o próximo dia não é um valor: digite um número como 10,50."))
        .answerText(QStringLiteral("abc"), DialogButton::Cancel, kSaldo)  // Cancel keeps "0,00"
        .answer(DialogButton::Ok, kProducts)
        .answer(DialogButton::Ok, kActions)
        .answer(DialogButton::Ok, kEnd);
    ASSERT_TRUE(run());
    // Dialogs 0 to 2 are the sales, the password and the first float question; 3 is the error and
    // 4 the repeated question.
    EXPECT_EQ(script.shown()[3].request.kind, DialogKind::Error);
    EXPECT_EQ(script.shown()[4].request.defaultText, QStringLiteral("muito")) << "asked again with what was typed";
    EXPECT_EQ(registerStatus(registerId), QStringLiteral("Fechado"));
    EXPECT_EQ(money(QStringLiteral("select SaldoFinal from AberturaCaixa")), brl("0"));
    EXPECT_EQ(programEnds, 1);
}

TEST_F(ClosingRun, ARegisterRowThatCannotBeSavedStaysOpenAndTheProgramGoesOn) {
    // The trigger blocks updates alone, so shift() can still insert a register and the failure
    // comes at the moment of closing.
    db->execute(
        QStringLiteral("create trigger Bloqueio before update on AberturaCaixa "
                       "begin select raise(abort, 'registro bloqueado'); end"));
    // The operator and the administrator are told of the failed save in different words, so each
    // gets a case.
    struct Case {
        const char* user;
        const char* password;  // nullptr: an administrator, asked no password
        const char* failure;
    } cases[] = {
        {"caixa", "1234", "Edição da Abertura para indicação de saldo final falhou."},
        {"gerente", nullptr, "Indicação do valor do lastro inicial falhou."},
    };
    for (const Case& c : cases) {
        const QString user = QString::fromUtf8(c.user);
        // Without a password in the case the administrator's is still needed to log in; the
        // closing itself does not ask him.
        logIn(user, c.password ? QString::fromUtf8(c.password) : QStringLiteral("4321"));
        shift(user, user.toUpper());
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas"));
        // After the number of sales an operator meets the password question and an administrator
        // the one about the ranking.
        if (c.password)
            script.answerText(QString::fromUtf8(c.password), DialogButton::Ok);
        else
            script.cancel(kRanking);
        script.answerText(QStringLiteral("50"), DialogButton::Ok, kSaldo)
            .answer(DialogButton::Ok, QString::fromUtf8(c.failure));
        // The counter belongs to the fixture and would carry over from the case before.
        closes = 0;
        EXPECT_FALSE(run()) << c.user;
        EXPECT_EQ(registerStatus(registerId), QStringLiteral("Aberto")) << c.user;
        EXPECT_EQ(closes, 0) << c.user << ": the closing screen stays for another run";
        // The reports are made after the register is saved, so a failed save leaves none. The path
        // is that of the user of this case.
        EXPECT_FALSE(QFile::exists(complete())) << c.user;
        EXPECT_EQ(programEnds, 0) << c.user;
    }
}

// A close the books refuse (a withdrawal stamped after it, from a station
// whose clock runs ahead) says why after what failed, and leaves the
// register open for the closing to be run again.
TEST_F(ClosingRun, ACloseTheBooksRefuseSaysWhy) {
    const QString failure = QStringLiteral("Edição da Abertura para indicação de saldo final falhou.");
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    shift(QStringLiteral("caixa"), QStringLiteral("CAIXA"));
    // Stamped an hour ahead, so the closing would be earlier than one of its own withdrawals.
    withdrawal(QStringLiteral("caixa"), QStringLiteral("Adiantada"), brl("5"), QDateTime::currentDateTime().addSecs(3600));
    test::ScriptedDialogs script;
    // The scripted text is just the beginning of what is shown, which is enough for a script; the
    // whole message is examined below.
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas"))
        .answerText(QStringLiteral("1234"), DialogButton::Ok)
        .answerText(QStringLiteral("50"), DialogButton::Ok, kSaldo)
        .answer(DialogButton::Ok, failure);
    closes = 0;
    EXPECT_FALSE(run());
    const QString told = script.shown().back().request.text;
    // What failed comes first, then a line break, then the reason. The wording of the reason is
    // left open and just a minimum length is required.
    EXPECT_TRUE(told.startsWith(failure + QLatin1Char('\n'))) << told.toStdString();
    EXPECT_GT(told.size(), failure.size() + 10) << "the books' reason follows: " << told.toStdString();
    EXPECT_EQ(registerStatus(registerId), QStringLiteral("Aberto"));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(programEnds, 0);
}

// A line left uncounted is short of all it expects: no difference of an
// earlier run stays on it, so that the lines add up to the closing's.
TEST_F(ClosingRun, EveryLineGetsItsDifferenceAndOnlyTheOperatorsWithdrawalsCount) {
    // The differences of 1, 7 and 3 planted on the lines must all be replaced, also on the line
    // with a count of 0 and on the one with none.
    logIn(QStringLiteral("gerente"), QStringLiteral("4321"));  // no password step
    registerId = openTodaysRegister(QStringLiteral("gerente"), brl("0"));
    line(QStringLiteral("gerente"), QStringLiteral("DINHEIRO"), brl("100"), brl("90"), brl("1"));
    line(QStringLiteral("gerente"), QStringLiteral("CARTAO"), brl("30"), brl("0"), brl("7"));
    line(QStringLiteral("gerente"), QStringLiteral("CHEQUE"), brl("10"), std::nullopt, brl("3"));
    line(QStringLiteral("gerente"), QStringLiteral("PIX"), brl("0"), brl("30"));
    withdrawal(QStringLiteral("gerente"), QStringLiteral("Troco"), brl("20"));
    // Another user's withdrawal and, below, one from yesterday; if either were counted, the 80
    // expected in the drawer and the 20 in the breakdown would change.
    withdrawal(QStringLiteral("caixa"), QStringLiteral("Outro"), brl("40"));
    withdrawal(QStringLiteral("gerente"), QStringLiteral("Ontem"), brl("9"),
               QDateTime(today.addDays(-1), QTime(23, 0)));
    loadClosingLines(QStringLiteral("gerente"), todaysPeriod());
    test::ScriptedDialogs script;
    // No sales were booked, so no number of sales is announced and the script begins with the
    // ranking question.
    administratorsRunToTheEnd(script);
    ASSERT_TRUE(run());
    // The cash counted against the cash recorded less the operator's own
    // withdrawal (90 against 100 - 20); the card and the cheque counted at
    // nothing against 30 and 10.
    const std::pair<const char*, const char*> differences[] = {
        {"DINHEIRO", "10"}, {"CARTAO", "-30"}, {"CHEQUE", "-10"}, {"PIX", "30"}};
    for (const auto& [method, difference] : differences)
        EXPECT_EQ(money(QStringLiteral("select Diferenca from FechamentoCaixa where FormaPGTO = :PAR1"),
                        {{"PAR1", QString::fromLatin1(method)}}),
                  brl(difference))
            << method;
    ASSERT_TRUE(shown);
    // 90 + 0 + 30 = 120: the uncounted cheque adds nothing to the counted total.
    EXPECT_EQ(shown->breakdown, QStringLiteral("Dig.: 120,00 + Sangrias: 20,00 = 140,00"));
    EXPECT_EQ(covers, 0) << "an administrator with the sales right sees every total";
    EXPECT_TRUE(printer.printed[0].lines.contains(QStringLiteral("   * Troco -20,00")));
    EXPECT_FALSE(printer.printed[0].lines.contains(QStringLiteral("   * Outro -40,00")));
}

// A failed save is reported, and the closing goes on. The counted total must still take in both
// lines, the one that could not be saved and the one after it.
TEST_F(ClosingRun, DifferencesThatCannotBeSavedLeaveTheCountedTotalWhole) {
    logIn(QStringLiteral("gerente"), QStringLiteral("4321"));  // no password step
    shift(QStringLiteral("gerente"), QStringLiteral("GERENTE"));
    // Blocks the cash line alone. The card's difference must stay empty as well, so the
    // differences are saved together or not at all.
    db->execute(
        QStringLiteral("create trigger Bloqueio before update on FechamentoCaixa "
                       "when new.FormaPGTO = 'DINHEIRO' begin select raise(abort, 'bloqueado'); end"));
    test::ScriptedDialogs script;
    // The failure is told before the number of sales found, so it stands first in the script.
    script.answer(DialogButton::Ok, QStringLiteral("Indicação da diferença falhou."))
        .answer(DialogButton::Ok, QStringLiteral("Vendas detectadas: 2"));
    administratorsRunToTheEnd(script);
    ASSERT_TRUE(run());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->breakdown, QStringLiteral("Dig.: 560,00 + Sangrias: 20,00 = 580,00"));
    EXPECT_EQ(shown->typed, brl("580"));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from FechamentoCaixa where Diferenca is not null"))
                  .toInt(),
              0)
        << "no difference saved";
}

// Calls buildStatement() with made-up totals and compares its two lists line by line; no run and
// no database rows are involved.
TEST_F(ClosingRun, TheStatementsPutEachLineInTheReportsThatShowIt) {
    StatementInput in;
    // typed includes the withdrawals, so the statement's "Total digitado" is 100 - 20 = 80. The
    // difference with the float is 100 - (90 + 10) = 0.
    in.totals.typed = brl("100");
    in.totals.withdrawals = brl("20");
    in.totals.sales = brl("90");
    in.totals.discounts = brl("1,5");
    in.totals.openingFloat = brl("10");
    // Written without decimals after the 20 on purpose of comparison: the statement must carry the
    // text over as it is and not format it again.
    in.totals.breakdown = QStringLiteral("Dig.: 80,00 + Sangrias: 20 = 100,00");
    // Large enough to show the dot for the thousands: R$ 1.234,50.
    in.nextFloat = brl("1234,5");
    in.orders = 4;
    const QString signs = QStringLiteral("========================================");
    const QStringList sales = {"Total DE VENDAS: R$ 90,00", "Saldo inicial: R$ 10,00",
                               "Total DE VENDAS com saldo inicial: R$ 100,00",
                               "Total DE DESCONTOS INFORMADOS: R$ 1,50"};
    // Withdrawals, products and actions are still unset here, so their sections must be missing
    // altogether, headings included.
    ClosingStatement st = buildStatement(in);
    const QStringList simplified =
        sales + QStringList{"Total SANGRIAS: R$ 20,00", "Total digitado + Sangrias: R$ 100,00", "Quantidade pedidos: 4"};
    EXPECT_EQ(st.simplified, simplified);
    // The float on a line of its own; no difference "without the float",
    // which would show the float as over.
    const QStringList complete = QStringList{signs, ""} + sales +
                                 QStringList{"Total digitado: R$ 80,00",
                                             "Total SANGRIAS: R$ 20,00",
                                             "Total digitado + Sangrias: R$ 100,00",
                                             "Total digitado discriminado: Dig.: 80,00 + Sangrias: 20 = 100,00",
                                             "Total diferença com saldo: R$ 0,00",
                                             "Lastro final para o prox. dia: R$ 1.234,50",
                                             signs,
                                             "Quantidade pedidos: 4",
                                             "",
                                             signs};
    EXPECT_EQ(st.complete, complete);

    // Filling in the three optional parts must add their sections and leave the other lines as
    // they were.
    in.withdrawals = {{QStringLiteral("Troco"), brl("-20")}};
    in.products = std::vector<std::pair<double, QString>>{{2.5, QStringLiteral("QUEIJO")}};
    in.actions = QStringList{QStringLiteral("O usuário caixa ... Produto excluido: \"X\"")};
    st = buildStatement(in);
    // The withdrawals follow the five lines from "Total DE VENDAS" to "Total SANGRIAS", so they
    // begin at index 5 and push the rest down by two.
    EXPECT_EQ(st.simplified.mid(5, 2), QStringList({" *Sangrias", "   * Troco -20,00"}));
    // Compared to the end of the list, which also proves that the deleted products do not reach
    // the simplified report.
    EXPECT_EQ(st.simplified.mid(9),
              QStringList({"Produtos vendidos: ", "Quant.   Descricao ", "2,5    QUEIJO"}));
    EXPECT_EQ(st.complete.mid(st.complete.size() - 5),
              QStringList({signs, "Produtos excluidos: ", signs,
                           "O usuário caixa ... Produto excluido: \"X\"", signs}));
}

// Uses amounts and texts longer than those of the other tests and checks the finished layout of
// both forms, not a PDF.
TEST_F(ClosingRun, EveryLineOfTheReportsStaysInsideTheMargins) {
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    shift(QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    StatementInput in;
    in.totals.typed = brl("123456,78");
    in.totals.sales = brl("123456,78");
    in.totals.breakdown = QStringLiteral("Dig.: 123.456,78 + Sangrias: 20 = 123.476,78");
    in.withdrawals = {{QStringLiteral("Troco para o caixa da tarde"), brl("-20")}};
    in.products = std::vector<std::pair<double, QString>>{{12, QStringLiteral("PORÇÃO DE BATATA FRITA")}};
    in.actions = QStringList{QStringLiteral(
        "O usuário caixa excluiu da comanda 12 o item Produto excluido: \"PIZZA QUATRO QUEIJOS\"")};
    const ClosingStatement st = buildStatement(in);
    for (const bool full : {true, false}) {
        const ReportForm report =
            closingReport(full, DM1->FechaCaixa, QStringLiteral("caixa"), brl("100"), brl("50"), brl("20"),
                          full ? st.complete : st.simplified, QDateTime::currentDateTime());
        // The right limit in millimetres: the paper's width less its right margin. The 0.01 in the
        // comparisons allows for rounding.
        const double right = report.paperSizeMm().width() - report.page().marginsMm.right();
        for (const ReportForm::Page& page : report.layout())
            for (const ReportForm::Placed& p : page) {
                EXPECT_LE(p.x + p.w, right + 0.01) << p.cell.text.toStdString();
                // A rule is a drawn line without text, so just its position matters.
                if (p.rule) continue;
                // A memo breaks its lines between words: each word fits.
                for (const QString& line : p.cell.text.split(QLatin1Char('\n')))
                    for (const QString& piece :
                         p.cell.wrap ? line.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{line})
                        EXPECT_LE(report.textWidthMm(p.cell.font, piece), p.w + 0.01)
                            << (full ? "complete: " : "simplified: ") << piece.toStdString();
            }
    }
}

TEST_F(ClosingRun, FileNamesKeepTheDayTheUserAndNothingThatLeavesTheFolder) {
    const QDate day(2025, 3, 14);
    // The date in words, the user's name and "fe.txt", the same pattern as the marker that the
    // period form writes.
    EXPECT_EQ(dayMarkerName(day, QStringLiteral("operador1")),
              QStringLiteral("14 de Março de 2025operador1fe.txt"));
    // The day alone comes first, then the full date and the user in brackets; the simplified
    // report adds its suffix before the extension.
    EXPECT_EQ(QFileInfo(closingReportPath(day, QStringLiteral("caixa"), false)).fileName(),
              QStringLiteral("Fechamento14(14032025-caixa).pdf"));
    EXPECT_EQ(QFileInfo(closingReportPath(day, QStringLiteral("caixa"), true)).fileName(),
              QStringLiteral("Fechamento14(14032025-caixa)SIMPLIFICADO.pdf"));
    // Dots and separators are dropped, so the name cannot lead to another folder. Characters that
    // Windows does not allow in file names go too, while spaces and accents stay.
    EXPECT_EQ(fileNamePart(QStringLiteral("../../etc/x")), QStringLiteral("etcx"));
    EXPECT_EQ(fileNamePart(QStringLiteral("a\\b:c*?\"<>|d")), QStringLiteral("abcd"));
    EXPECT_EQ(fileNamePart(QStringLiteral("José Ávila")), QStringLiteral("José Ávila"));
    // Even with a user called "../x" the file stays in the folder of the reports.
    EXPECT_EQ(QFileInfo(closingReportPath(day, QStringLiteral("../x"), false)).dir().dirName(),
              QStringLiteral("Fechamentos"));
}

// ---------------------------------------------------------- the screen

class ClosingScreen : public ClosingRun {
protected:
    // The user, the register and the lines must exist before FormShow() runs, and the period has
    // to be set on the form by then.
    void SetUp() override {
        ClosingRun::SetUp();
        logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
        shift(QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
        screen = std::make_unique<TFrmFechamento>();
        screen->setPeriod(todaysPeriod());
        screen->FormShow();
    }
    void TearDown() override {
        screen.reset();  // before the data module it shows
        ClosingRun::TearDown();
    }
    // Held by pointer so that TearDown() can destroy the form before the base class clears up; a
    // plain member would live on until after that.
    std::unique_ptr<TFrmFechamento> screen;
};

TEST_F(ClosingScreen, TheSystemColumnOpensOnlyWithTheClosingPassword) {
    EXPECT_FALSE(screen->systemColumnVisible());
    // Unticks the box by program first, so that click() is a tick each time, whatever the attempt
    // before left.
    auto tick = [this](const QString& typed) {
        test::ScriptedDialogs script;
        script.answerText(typed, DialogButton::Ok);
        screen->ui->CheckBox1->setChecked(false);
        screen->ui->CheckBox1->click();
    };
    // As long as no password is stored nothing opens the column, not even the word that becomes
    // the password two lines later.
    tick(QStringLiteral("segredo"));  // no password set
    EXPECT_FALSE(screen->systemColumnVisible());
    // The setting holds the password in the form protectSecret() gives it, not as plain text.
    station::writeValue(TFrmFechamento::columnPasswordFile(), protectSecret(QStringLiteral("segredo")));
    tick(QStringLiteral("errado"));
    EXPECT_FALSE(screen->systemColumnVisible());
    tick(QStringLiteral("segredo"));
    EXPECT_TRUE(screen->systemColumnVisible());
    // No script is set up here because unticking must not ask anything; the column, once opened,
    // stays visible.
    screen->ui->CheckBox1->click();  // unticking changes nothing
    EXPECT_TRUE(screen->systemColumnVisible());
}

// Column 0 is the method and cannot be edited; column 1 takes the count. An accepted amount goes
// straight to the database row, without a separate save.
TEST_F(ClosingScreen, TheGridTakesTheCountedAmountsAndThePartialSumAddsThemUp) {
    QAbstractItemModel* grid = screen->ui->DBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Digitado"));
    EXPECT_FALSE(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->setData(grid->index(0, 1), QStringLiteral("1.000,25")));
    EXPECT_EQ(money(QStringLiteral("select Digitado from FechamentoCaixa where FormaPGTO = 'DINHEIRO'")),
              brl("1000,25"));
    {
        test::ScriptedDialogs script;
        // Refused at the cell with the method it was typed for, as every
        // typed amount: letters, a sign, a fraction of a cent.
        for (const auto& [typed, said] :
             {std::pair{"muito", "O valor digitado de %1 não é um valor: digite um número como 10,50."},
              std::pair{"-10", "O valor digitado de %1 não pode ser negativo."},
              std::pair{"10,005", "O valor digitado de %1 (10,005) tem mais de duas casas decimais"}}) {
            // The message names the method of the row, so it is read from the grid instead of
            // being assumed.
            const QString method = grid->index(1, 0).data().toString();
            script.answer(DialogButton::Ok, QString::fromUtf8(said).arg(method));
            EXPECT_FALSE(grid->setData(grid->index(1, 1), QString::fromLatin1(typed))) << typed;
        }
    }
    screen->Button1Click();
    // 1.000,25 + 250: the three refused entries have left the count of the second row as it was.
    EXPECT_EQ(screen->ui->LbSomando->text(), QStringLiteral("1.250,25"));
}

// The same run as the operator's above, started from the form, so it checks that the form's own
// hooks fill the labels, put up the cover and hide the window.
TEST_F(ClosingScreen, ExecutarOFechamentoFillsTheTotalsBehindTheCoverAndEnds) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas"))
        .answerText(QStringLiteral("1234"), DialogButton::Ok)
        .answerText(QStringLiteral("0"), DialogButton::Ok, kSaldo)
        .answer(DialogButton::Ok, kProducts)
        .answer(DialogButton::Ok, kActions)
        .answer(DialogButton::Ok, kEnd);
    // The form has to be visible first, or the check that it is hidden at the end would prove
    // nothing.
    screen->show();
    screen->ui->Label14->click();
    EXPECT_TRUE(screen->covered());
    EXPECT_EQ(screen->ui->Digitado->text(), QStringLiteral("580,00"));
    EXPECT_EQ(screen->ui->LbDescr->text(), QStringLiteral("Dig.: 560,00 + Sangrias: 20,00 = 580,00"));
    EXPECT_EQ(screen->ui->LbTotalFinal->text(), QStringLiteral("480,00"));
    // The difference with the float included: 580 counted against 500 + 100.
    EXPECT_EQ(screen->ui->Diferenca2->text(), QStringLiteral("-20,00"));
    EXPECT_EQ(screen->ui->LbSangria->text(), QStringLiteral("20,00"));
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(QFile::exists(complete()));
}

TEST_F(ClosingRun, TheClosingEntryNeedsAnOpenRegister) {
    FrmMenu = new TFrmMenu();
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    // A register of today does exist but is closed, so the entry must look at the status and not
    // just for a row.
    addRegister(QStringLiteral("caixa"), QStringLiteral("Fechado"), brl("1"), QDateTime(today, QTime(1, 0)));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Você deve Iniciar o movimento antes de fechar o caixa"));
    FrmMenu->FechaCaixaClick();
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Warning);
}

}  // namespace

// A day of many small amounts: the sales, the discounts and their count
// come out of the database's sums to the cent (0,10 and 0,20 add up to no
// 0,30000000000000004 here).
TEST_F(ClosingRun, ManySmallAmountsAddUpToTheCent) {
    logIn(QStringLiteral("gerente"), QStringLiteral("4321"));  // no password step
    registerId = openTodaysRegister(QStringLiteral("gerente"), brl("0"));
    {
        // Puts the 2000 sales and payments in one transaction, so they are not committed one by
        // one, and commits before the sums are read.
        Transaction tx(*db);
        SaleRow s;
        s.quemAtende = QStringLiteral("gerente");
        s.vendedor = QStringLiteral("GERENTE");
        for (int i = 0; i < 2000; ++i) {
            // 1000 times 0,1 and 1000 times 0,2 make 300. The discounts have the two values
            // swapped and come to 300 as well.
            s.total = i % 2 ? brl("0,2") : brl("0,1");
            s.discount = i % 2 ? brl("0,1") : brl("0,2");
            // Seven seconds apart from 8:00 on, the last sale is at 11:53:13, well inside the day.
            s.time = QTime(8, 0).addSecs(i * 7);
            payment(sale(s), QStringLiteral("DINHEIRO"), s.total);
        }
        tx.commit();
    }
    const std::vector<MethodSum> sums = paymentSums(*db, QStringLiteral("gerente"), todaysPeriod());
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0].total, brl("300"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Vendas detectadas: 2000"));
    administratorsRunToTheEnd(script);
    ASSERT_TRUE(run());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->sales, brl("300"));
    EXPECT_EQ(shown->discounts, brl("300"));
    EXPECT_EQ(shown->salesFound, 2000);
}

// An item's description may hold 200 characters, the ranking's 150: the
// ranking keeps the first 150 and is built.
TEST_F(ClosingRun, TheRankingKeepsALongDescriptionCutToItsColumn) {
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    SaleRow s;
    s.total = brl("30");
    const qint64 v = sale(s);
    // 13 characters repeated 14 times are 182: too long for the ranking's column, but not for the
    // item's.
    const QString longName = QStringLiteral("PIZZA GRANDE ").repeated(14).left(190);
    addItem(v, longName, Currency(2), brl("20"));
    addItem(v, longName, Currency(1), brl("10"));
    // Called directly, without a closing run; true tells that the ranking was built in spite of
    // the long name.
    ASSERT_TRUE(rebuildRanking(*db, QStringLiteral("caixa"), todaysPeriod()));
    Dataset ranking(db, QStringLiteral("select * from RankingProd"));
    ranking.open();
    ASSERT_EQ(ranking.recordCount(), 1);
    EXPECT_EQ(ranking["Descricao"].asString(), longName.left(150));
    EXPECT_EQ(ranking["Quant"].asDouble(), 3.0);
    // The value of the group with the quantity 2, not the 30 of both groups.
    EXPECT_EQ(ranking["Valor"].asCurrency(), brl("20"));
}

// The ranking as the closing report lists it: each description once, with
// the quantity of all its groups (description, quantity, total) and the
// total of its group of the largest quantity; equal quantities in the order
// of their descriptions' largest groups, those of the same quantity by
// description (no description first), quantity and total. Items of no value,
// other operators' and unfinished sales are left out.
TEST_F(ClosingRun, TheRankingListsEachDescriptionOnceLargestQuantityFirst) {
    logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    SaleRow s;
    // The groups are spread over two sales, so the ranking has to gather them across sales and not
    // within one.
    const qint64 first = sale(s), second = sale(s);
    addItem(first, QStringLiteral("BANANA"), Currency(1), brl("1"));
    addItem(first, QStringLiteral("MACA"), Currency(3), brl("6"));
    // An item without a description is ranked like the others and forms an entry of its own: 1 + 2
    // = 3 with the value 4.
    addItem(first, QString(), Currency(1), brl("2"));
    addItem(first, QStringLiteral("QUEIJO"), brl("0,25"), brl("5"));
    addItem(second, QStringLiteral("BANANA"), Currency(2), brl("2"));
    addItem(second, QString(), Currency(2), brl("4"));
    addItem(second, QStringLiteral("BRINDE"), Currency(5), Currency());
    addItem(second, QStringLiteral("QUEIJO"), brl("0,5"), brl("10"));
    s.quemAtende = QStringLiteral("caixa2");
    // If this item or the open sale's below were counted, MACA would reach 12 and BANANA 10, and
    // the order would change.
    addItem(sale(s), QStringLiteral("MACA"), Currency(9), brl("18"));
    s.quemAtende = QStringLiteral("caixa");
    s.status = QStringLiteral("Aberta");
    addItem(sale(s), QStringLiteral("BANANA"), Currency(7), brl("7"));

    ASSERT_TRUE(rebuildRanking(*db, QStringLiteral("caixa"), todaysPeriod()));
    Dataset ranking(db, QStringLiteral("select Descricao, Quant, Valor from RankingProd order by Quant desc"));
    ranking.open();
    struct Row {
        // A QVariant, so that a missing description (NULL) can be told from an empty one.
        QVariant description;
        double quantity;
        Currency value;
    };
    // Three entries tie at 3. MACA leads because its largest group is 3 against 2 for the others;
    // of those two the one without a description comes first. QUEIJO follows with 0,25 + 0,5 =
    // 0,75.
    const Row expected[] = {{QStringLiteral("MACA"), 3, brl("6")},
                            {QVariant(), 3, brl("4")},
                            {QStringLiteral("BANANA"), 3, brl("2")},
                            {QStringLiteral("QUEIJO"), 0.75, brl("10")}};
    ASSERT_EQ(ranking.recordCount(), static_cast<int>(std::size(expected)));
    for (const Row& r : expected) {
        SCOPED_TRACE(r.description.toString().toStdString());
        // Checked apart from the text, because NULL and an empty string both read as an empty
        // string in the next line.
        EXPECT_EQ(ranking["Descricao"].isNull(), r.description.isNull());
        EXPECT_EQ(ranking["Descricao"].asString(), r.description.toString());
        // Compared exactly, which works because 3 and 0,75 have an exact binary form.
        EXPECT_EQ(ranking["Quant"].asDouble(), r.quantity);
        EXPECT_EQ(ranking["Valor"].asCurrency(), r.value);
        // Moves the dataset along with the loop, so the order of the rows is tested too.
        ranking.next();
    }
}
