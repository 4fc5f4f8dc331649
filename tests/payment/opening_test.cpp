// Opening the cash register from the main screen: the float offered and
// stored, the printout, the first sale of the register, the refusal of a
// second open register, "Incluir Valores" and the check of the options page.
#include "payment/register_station.h"
#include "station/dm1.h"
#include "ui_frm_menu.h"

using namespace zv;
using test::brl;

namespace {

// These texts serve as the expected wording of the scripted dialogs. A fragment of the message is
// enough for a match, as "Deseja Reimprimir" further down stands for a longer question.
const QString kFloatPrompt = QStringLiteral("Digite o valor do início do movimento");
const QString kPrintQuestion = QStringLiteral("Deseja imprimir a abertura?");
const QString kAlreadyOpen = QStringLiteral("Você deve finalizar o movimento antes de iniciar novamente");

// The fixture logs in as caixa but leaves the register closed, so a test picks its own starting
// state: nothing, closed registers of past days, or one already open. Login comes after the menu
// form is built.
class Opening : public test::RegisterStation {
protected:
    void SetUp() override {
        RegisterStation::SetUp();
        FrmMenu = new TFrmMenu();
        logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
    }

    // Counts the rows of user caixa with one status, "Aberto" unless told otherwise. A closed
    // register is therefore not seen by the default call; tests that must prove an empty table
    // count AberturaCaixa without a filter.
    qint64 registers(const QString& status = QStringLiteral("Aberto")) {
        return count(
            QStringLiteral("select count(*) from AberturaCaixa where Usuario = 'caixa' and Status = :PAR1"),
            {{"PAR1", status}});
    }
    // Counts the sales of the whole table, so tests take a value before the click and compare the
    // difference.
    qint64 sales() { return count(QStringLiteral("select count(*) from Venda")); }
};

// The first opening offers no float (Enter on a box that says "0" would
// open the register at nothing unasked): the amount is typed on the
// numeric keys.
TEST_F(Opening, TheFirstOpeningOffersNoFloatStoresTheOneTypedPrintsOnRequestAndStartsTheFirstSale) {
    EXPECT_FALSE(cashRegisterOpen());
    {
        // The script lives in its own block so that it is gone before the second script of this
        // test is set up for the sale operation.
        test::ScriptedDialogs script;
        // Typed with one decimal on purpose: "150,5" has to be stored as 150,50 and printed with
        // both decimals.
        script.answerText(QStringLiteral("150,5"), DialogButton::Ok, kFloatPrompt)
            .answer(DialogButton::Ok, kPrintQuestion);
        FrmMenu->Speedbutton1Click();
        // Stops the test here if no dialog came up, because the lines below index the first one.
        ASSERT_GE(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].request.title, QStringLiteral("Valor"));
        // The empty default belongs to a user without an earlier closing; the next test shows the
        // other case, where the last closing supplies the text.
        EXPECT_EQ(script.shown()[0].request.defaultText, QString());
        EXPECT_EQ(script.shown()[0].request.keys, InputKeys::Number);
    }
    EXPECT_EQ(registers(), 1);
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa where Usuario = 'caixa'")),
              brl("150,50"));
    EXPECT_TRUE(cashRegisterOpen()) << "the open-register guard passes";

    // Exactly one slip, and an ASSERT because the reference below points into the first printed
    // entry.
    ASSERT_EQ(printer.printed.size(), 1u);
    const QStringList& slip = printer.printed[0].lines;
    EXPECT_EQ(slip.value(0), QStringLiteral("Abertura de caixa"));
    EXPECT_TRUE(slip.contains(QStringLiteral("Atendente: caixa")));
    EXPECT_TRUE(slip.contains(QStringLiteral("Saldo inicial: 150,50")));
    EXPECT_TRUE(slip.contains(QStringLiteral("MATRIZ")));
    // Just the start of the line is compared, since the date and time after it change from run to
    // run.
    EXPECT_TRUE(slip.value(1).startsWith(QStringLiteral("Data: ")));

    // The register's first sale: no status, "MULTIPLO", nothing to pay yet.
    Dataset& venda = DM1->Venda;
    // Opening the register also leaves the data module standing on the new sale, which is why its
    // fields can be read here without a search.
    ASSERT_TRUE(venda.isOpen());
    EXPECT_TRUE(venda["Status"].isNull());
    EXPECT_EQ(venda["formapgto"].asString(), QStringLiteral("MULTIPLO"));
    EXPECT_EQ(venda["TotalGeral"].asCurrency(), Currency(0));
    EXPECT_EQ(venda["QuemAtende"].asString(), QStringLiteral("caixa"));
    EXPECT_EQ(venda["Vendedor"].asString(), QStringLiteral("CAIXA 1"));
    EXPECT_EQ(venda["Cliente"].asString(), QStringLiteral("CONSUMIDOR"));
    EXPECT_EQ(venda["CFOP"].asString(), QStringLiteral("5102"));
    // The sale gets one zero payment row per method of TabFormas. Comparing with that table's own
    // count keeps the check right when a method is added.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor = 0"),
                    {{"PAR1", venda["Codigo"].asInt64()}}),
              count(QStringLiteral("select count(*) from TabFormas")));
    // No call number yet: the sale takes its own with its first item.
    EXPECT_TRUE(FrmMenu->callNumberText().isEmpty());
    // The form's labels must already show the new sale and register, without another click to
    // refresh them.
    EXPECT_EQ(FrmMenu->ui->Desc->text(), QStringLiteral("0,00"));
    EXPECT_EQ(FrmMenu->ui->DBTextStatusCaixa->text(), QStringLiteral("Aberto"));
    EXPECT_EQ(FrmMenu->ui->DBTextValorAbertura->text(), QStringLiteral("150,50"));

    // Sale operations now pass the guard (the first sale is empty: it
    // gives way unasked).
    test::ScriptedDialogs script;
    FrmMenu->inserirClick();
    // Read through DM1 again: the current sale now has the status "Efetuada", where the register's
    // first sale had none.
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
}

TEST_F(Opening, TheFloatLeftByTheLastClosingIsOfferedInItsShortestFormAndPrintedWithTwoDecimals) {
    // Two closed registers tell the sources apart: the offer must be the 150,5 left by yesterday's
    // closing, not its opening value of 100 and not the 99 left the day before.
    addRegister(QStringLiteral("caixa"), QStringLiteral("Fechado"), brl("80"),
                QDateTime(today.addDays(-2), QTime(8, 0)), brl("99"));
    addRegister(QStringLiteral("caixa"), QStringLiteral("Fechado"), brl("100"),
                QDateTime(today.addDays(-1), QTime(8, 0)), brl("150,5"));
    test::ScriptedDialogs script;
    // Cancel on a box that already offers last closing's float still opens the register with that
    // float, as the stored 150,50 below shows.
    script.answer(DialogButton::Cancel, kFloatPrompt).answer(DialogButton::Ok, kPrintQuestion);
    FrmMenu->Speedbutton1Click();
    EXPECT_EQ(script.shown()[0].request.defaultText, QStringLiteral("150,5"));
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa where Status = 'Aberto'")),
              brl("150,50"));
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_TRUE(printer.printed[0].lines.contains(QStringLiteral("Saldo inicial: 150,50")));
}

// Letters are refused at the box with the reason, the box asked again;
// cancelled, no register, but the first sale all the same.
TEST_F(Opening, AFloatThatIsNoNumberIsToldAtTheBoxAndCancelledStoresNoRegisterButTheFirstSale) {
    // The count before the click is the baseline, so the test doesn't depend on how many sales the
    // station starts with.
    const qint64 before = sales();
    test::ScriptedDialogs script;
    // Three dialogs in this order: the amount box (0), the error (1) and the amount box again (2).
    // The indexes used below follow from it.
    script.answerText(QStringLiteral("abc"), DialogButton::Ok, kFloatPrompt)
        .answer(DialogButton::Ok,
                QStringLiteral("O valor da abertura do caixa não é um valor: digite um número como 10,50."))
        .cancel(kFloatPrompt);
    FrmMenu->Speedbutton1Click();
    EXPECT_EQ(script.shown()[1].request.kind, DialogKind::Error);
    EXPECT_EQ(script.shown()[2].request.defaultText, QStringLiteral("abc")) << "asked again with what was typed";
    // Counted without user or status, so a row stored under another status would fail the test
    // too.
    EXPECT_EQ(count(QStringLiteral("select count(*) from AberturaCaixa")), 0);
    EXPECT_EQ(sales(), before + 1);
    // The payment rows come with the sale even though no register was stored. The number is fixed
    // here, so a payment method added to the station's TabFormas changes it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"),
                    {{"PAR1", DM1->Venda["Codigo"].asInt64()}}),
              7);
    EXPECT_TRUE(printer.printed.empty());
}

// A float outside the money rules opens no register and says what to type:
// negative, past the limit; zero and an ordinary float open it exactly.
TEST_F(Opening, AFloatOutsideTheMoneyRulesOpensNoRegister) {
    // One typed text and its outcome. An empty `said` marks the accepted case, and `stored` is
    // read just for that one.
    struct Case {
        const char* typed;
        const char* said;  // refused with this; empty: opened with `stored`
        const char* stored;
    };
    // The accepted "0" must stay last: the refused cases expect an empty table, and a register
    // left open would bring the already-open warning instead of the amount box. "-0,004" must be
    // refused as negative, not rounded to zero and accepted. The 23-digit number is beyond a
    // 64-bit integer and must still get the message about the limit.
    const Case cases[] = {
        {"-500,00", "O valor da abertura do caixa não pode ser negativo.", ""},
        {"-0,01", "O valor da abertura do caixa não pode ser negativo.", ""},
        {"-0,004", "O valor da abertura do caixa não pode ser negativo.", ""},
        {"100,005", "O valor da abertura do caixa (100,005) tem mais de duas casas decimais", ""},
        {"cem", "O valor da abertura do caixa não é um valor", ""},
        {"", "O valor da abertura do caixa ficou em branco", ""},
        {"9999999999999", "passa do limite de R$ 999.999,99: digite um valor menor.", ""},
        {"99999999999999999999999", "passa do limite de R$ 999.999,99: digite um valor menor.", ""},
        {"0", "", "0"},
    };
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.answerText(QString::fromUtf8(c.typed), DialogButton::Ok, kFloatPrompt);
        // A refused amount brings the error and then the box again, so the script has to cancel
        // that second box to end the loop. An accepted one goes straight to the print question,
        // which is declined.
        if (*c.said)
            script.answer(DialogButton::Ok, QString::fromUtf8(c.said)).cancel(kFloatPrompt);
        else
            script.cancel(kPrintQuestion);
        FrmMenu->Speedbutton1Click();
        if (*c.said) {
            EXPECT_EQ(script.shown()[1].request.kind, DialogKind::Error) << c.typed;
            EXPECT_EQ(count(QStringLiteral("select count(*) from AberturaCaixa")), 0) << c.typed;
            EXPECT_FALSE(cashRegisterOpen()) << c.typed;
        } else {
            EXPECT_EQ(registers(), 1) << c.typed;
            EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa where Status = 'Aberto'")),
                      brl(c.stored))
                << c.typed;
        }
    }
    // "Incluir Valores" takes nothing negative either.
    {
        // Works on the register that the "0" case above left open; without it the click would stop
        // at the message that no register is open.
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("-50"), DialogButton::Ok, QStringLiteral("Digite o valor da inclusão"))
            .answer(DialogButton::Ok, QStringLiteral("O valor da inclusão não pode ser negativo."))
            .cancel(QStringLiteral("Digite o valor da inclusão"))
            .cancel(QStringLiteral("Deseja Reimprimir"));
        FrmMenu->SpeedValoresClick();
    }
    // Still the zero of the opening: the refused -50 was not added.
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa where Status = 'Aberto'")), Currency());
}

TEST_F(Opening, APrinterFailureAfterTheOpeningSaysTheRegisterIsOpenAndThePrintoutFailed) {
    // The printer fails after the register has been stored, so the outcome is a warning about the
    // slip, while the register and its first sale stay.
    printer.failing = true;
    const qint64 before = sales();
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("10"), DialogButton::Ok, kFloatPrompt)
        .answer(DialogButton::Ok, kPrintQuestion)
        .answer(DialogButton::Ok, QStringLiteral("O caixa foi aberto, mas a abertura não foi impressa"));
    FrmMenu->Speedbutton1Click();
    EXPECT_EQ(script.shown().back().request.kind, DialogKind::Warning);
    // The texts of the dialogs are joined so that one search proves the message about a failed
    // opening appeared in none of them.
    EXPECT_FALSE(script.texts().join(QLatin1Char('|')).contains(QStringLiteral("Erro ao abrir o movimento")));
    EXPECT_EQ(registers(), 1);
    EXPECT_TRUE(cashRegisterOpen());
    EXPECT_EQ(sales(), before + 1);
}

TEST_F(Opening, AnOpenRegisterIsOnlyWarnedAboutAndNothingIsStored) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    // Taken after the register is set up, so whatever that setup stores is not counted as an
    // effect of the click.
    const qint64 before = sales();
    test::ScriptedDialogs script;
    // A single answer is scripted: the warning comes in place of the amount box, not after it.
    script.answer(DialogButton::Ok, kAlreadyOpen);
    FrmMenu->Speedbutton1Click();
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Warning);
    EXPECT_EQ(registers(), 1);
    EXPECT_EQ(sales(), before);
}

TEST_F(Opening, ARegisterOpenedOnAnotherStationMeanwhileIsRefusedAtTheInsert) {
    test::ScriptedDialogs script;
    // While the float is being typed, another station opens the register.
    script.answerText(QStringLiteral("20"), DialogButton::Ok, kFloatPrompt)
        .answer(DialogButton::Ok, kAlreadyOpen);
    // Sits in front of the script and lets something happen at the moment the amount box appears,
    // after the first check for an open register and before the insert. It then passes the request
    // on, so the scripted answers still apply.
    struct Intruder : DialogBackend {
        DialogBackend* next;
        std::function<void()> act;
        DialogAnswer show(const DialogRequest& r) override {
            // The exchange empties `act` before running it, so the other station's register is
            // added once even if a further input box is shown.
            if (r.kind == DialogKind::Input && act) std::exchange(act, nullptr)();
            return next->show(r);
        }
    } intruder;
    intruder.next = &script;
    intruder.act = [this] {
        addRegister(QStringLiteral("caixa"), QStringLiteral("Aberto"), brl("5"),
                    QDateTime::currentDateTime());
    };
    // The returned backend must be put back before this scope ends, because `intruder` is a local
    // object and the application would otherwise keep a pointer to it.
    DialogBackend* previous = setDialogBackend(&intruder);
    const qint64 before = sales();
    FrmMenu->Speedbutton1Click();
    setDialogBackend(previous);
    EXPECT_EQ(registers(), 1);
    // The 5 of the other station is the one row left; the 20 typed here was not stored, and the
    // refusal starts no first sale either.
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa")), brl("5"));
    EXPECT_EQ(sales(), before);
}

TEST_F(Opening, IncluirValoresAddsToTheFloatAndReprintsWithTheNewTitle) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    // The spaces around the name must be ignored when the printer is looked up. The wanted printer
    // is second in the installed list, so taking the first one would fail the test.
    FrmMenu->ui->MemoPrinter->setText(QStringLiteral("  Balcao  "));
    printer.installed = {QStringLiteral("Cozinha"), QStringLiteral("Balcao")};
    {
        test::ScriptedDialogs script;
        script
            .answerText(QStringLiteral("50"), DialogButton::Ok, QStringLiteral("Digite o valor da inclusão"))
            .answer(DialogButton::Ok, QStringLiteral("Valores incluidos. Deseja Reimprimir a abertura?"));
        FrmMenu->SpeedValoresClick();
        // This box starts at "0,00", unlike the opening's amount box, which starts empty when
        // there is no earlier closing.
        EXPECT_EQ(script.shown()[0].request.defaultText, QStringLiteral("0,00"));
    }
    // The amount is added to the float, 100 + 50 = 150, and does not replace it.
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa")), brl("150"));
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].printer, QStringLiteral("Balcao"));
    EXPECT_EQ(printer.printed[0].lines.value(0), QStringLiteral("Novo valor de abertura"));
    EXPECT_TRUE(printer.printed[0].lines.contains(QStringLiteral("Saldo inicial: 150,00")));
    EXPECT_EQ(FrmMenu->ui->DBTextValorAbertura->text(), QStringLiteral("150,00"));

    // Cancelled: nothing added, and the question still follows.
    test::ScriptedDialogs script;
    script.cancel(QStringLiteral("Digite o valor da inclusão"))
        .answer(DialogButton::Cancel, QStringLiteral("Deseja Reimprimir"));
    FrmMenu->SpeedValoresClick();
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa")), brl("150"));
    EXPECT_EQ(FrmMenu->openingPrintout.RLLabel20, QStringLiteral("Novo valor de abertura"));
}

TEST_F(Opening, IncluirValoresNeedsAnOpenRegisterAndANumber) {
    {
        test::ScriptedDialogs script;
        // Without an open register the message is the one dialog scripted; the amount is not asked
        // for.
        script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
        FrmMenu->SpeedValoresClick();
    }
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    test::ScriptedDialogs script;
    // This answer names no expected text; the error that follows identifies the box. After the
    // refusal the amount box comes back and is cancelled, and the reprint question still follows.
    script.answerText(QStringLiteral("dez"), DialogButton::Ok)
        .answer(DialogButton::Ok, QStringLiteral("O valor da inclusão não é um valor"))
        .cancel(QStringLiteral("Digite o valor da inclusão"))
        .cancel(QStringLiteral("Deseja Reimprimir"));
    FrmMenu->SpeedValoresClick();
    EXPECT_EQ(money(QStringLiteral("select Valor from AberturaCaixa")), brl("100"));
}

TEST_F(Opening, TheOptionsPageWarnsAboutMoreThanOneOpenRegister) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    {
        test::ScriptedDialogs script;  // one open register: nothing to say
        FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet5);
        // Leaves the options page again, because Qt signals a page change just when the current
        // page really changes; the second visit below depends on that.
        FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet3);
    }
    // The ID of the added register is kept to prove that the check doesn't leave the dataset
    // standing on that row.
    const qint64 second = addRegister(QStringLiteral("caixa"), QStringLiteral("Aberto"), brl("7"),
                                      QDateTime::currentDateTime());
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("EXISTE MAIS DE UM CAIXA ABERTO NO SISTEMA"));
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet5);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
    EXPECT_NE(DM1->TabAberturaCaixa["ID"].asInt64(), second) << "the first row stays current";
}

TEST_F(Opening, TheFloatOfferedIsRoundedToCentsInItsShortestForm) {
    // Ties on the half cent go to the even cent: 10,005 becomes 10,00 and is shown as "10", while
    // 10,015 becomes 10,02. The negative value is merely formatted here; refusing it is the work
    // of the opening itself.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},       {"150,5", "150,5"},  {"1234,56", "1234,56"},
        {"10,005", "10"}, {"10,015", "10,02"}, {"-3,1", "-3,1"}};
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(floatPrompt(brl(value)), QString::fromLatin1(shown)) << value;
}

}  // namespace
