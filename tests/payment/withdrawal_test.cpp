// Withdrawals ("Sangria"), the movements view ("Ver movimentos") and the
// sales report's checks ("Relat. Vendas").
#include "payment/frm_fechar.h"
#include "payment/frm_rel_vendas.h"
#include "payment/register_station.h"
#include "station/dm1.h"
#include "ui_frm_fechar.h"
#include "ui_frm_menu.h"
#include "ui_frm_rel_vendas.h"

using namespace zv;
using test::brl;

namespace {

// The prompts of the two boxes of a withdrawal, in the order they are asked. The scripted answers
// name the box they are meant for by these texts, so a change of wording on the form has to be
// made here too.
const QString kDescription = QStringLiteral("Digite sobre o que será a sangria");
const QString kAmount = QStringLiteral("Digite o valor da retirada");

// The menu form with the operator "caixa" logged in and no register open: a test that needs one
// opens it itself, so the refusals for a closed register can be tested from the same start.
class Withdrawals : public test::RegisterStation {
protected:
    void SetUp() override {
        // The base goes first, since it prepares the station and sets today, which the register
        // helpers use for their dates.
        RegisterStation::SetUp();
        FrmMenu = new TFrmMenu();
        logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
        // The bank debit starts from this expected balance. The first test follows it: 500 before,
        // 450 after a withdrawal of 50.
        db->execute(QStringLiteral("update Conta set SaldoPrevisto = 500 where Conta = '0001'"));
    }

    // Counts the withdrawal rows alone, as FechamentoCaixa tells its rows apart by Tipo.
    qint64 withdrawals() {
        return count(QStringLiteral("select count(*) from FechamentoCaixa where Tipo = 'Sangria'"));
    }
};

TEST_F(Withdrawals, AWithdrawalWritesItsLineTheBankDebitTheLogSentenceAndPrintsTheReceipt) {
    // The float of 100,00 is the cash that the withdrawal can draw on. Without an open register
    // the click ends at "Caixa não aberto".
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    // The script has to be in place before the click, because the click runs through its dialogs
    // and returns only when the last one is answered.
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("Troco"), DialogButton::Ok, kDescription)
        .answerText(QStringLiteral("50,00"), DialogButton::Ok, kAmount)
        .answer(DialogButton::Ok, QStringLiteral("Sangria de R$ 50,00 registrada."));  // said when done
    FrmMenu->SpeedSangriaClick();

    Dataset line(db, QStringLiteral("select * from FechamentoCaixa"));
    line.open();
    ASSERT_EQ(line.recordCount(), 1);
    EXPECT_EQ(line["FormaPGTO"].asString(), QStringLiteral("Troco"));
    // The register's line keeps the withdrawal as a negative amount, so adding it to the takings
    // lowers the drawer. The bank entry below keeps 50 as a positive Valor and tells its direction
    // by "Débito".
    EXPECT_EQ(line["Sistema"].asCurrency(), brl("-50"));
    EXPECT_EQ(line["Operador"].asString(), QStringLiteral("caixa"));
    EXPECT_EQ(line["Tipo"].asString(), QStringLiteral("Sangria"));
    EXPECT_TRUE(line["Digitado"].isNull());
    EXPECT_TRUE(line["Diferenca"].isNull());

    Dataset entry(db, QStringLiteral("select * from LancBancario"));
    entry.open();
    ASSERT_EQ(entry.recordCount(), 1);
    EXPECT_EQ(entry["Codigo"].asInt64(), 1);
    EXPECT_EQ(entry["Operacao"].asString(), QStringLiteral("Débito"));
    EXPECT_EQ(entry["Especie"].asString(), QStringLiteral("Dinheiro"));
    EXPECT_EQ(entry["Banco"].asString(), QStringLiteral("1"));
    EXPECT_EQ(entry["Conta"].asString(), QStringLiteral("0001"));
    EXPECT_EQ(entry["Historico"].asString(), QStringLiteral("Sangria - Troco"));
    EXPECT_EQ(entry["Valor"].asDouble(), 50.0);
    // The balances are worked out from the account's SaldoPrevisto, 500 - 50 = 450, and kept in
    // the entry only. The account row still says 500 afterwards.
    EXPECT_EQ(entry["SaldoAnterior"].asDouble(), 500.0);
    EXPECT_EQ(entry["SaldoAtual"].asDouble(), 450.0);
    EXPECT_EQ(entry["Data"].asDate(), today);
    EXPECT_EQ(db->scalar(QStringLiteral("select SaldoPrevisto from Conta where Conta = '0001'")).toDouble(),
              500.0)
        << "the account row itself is not changed";

    EXPECT_EQ(actionLogLines().last(),
              QStringLiteral("O usuário caixa incluiu a sangria: \"Troco\" no valor: 50,00"));

    ASSERT_EQ(printer.printed.size(), 1u);
    const QStringList& receipt = printer.printed[0].lines;
    EXPECT_EQ(receipt.value(0), QStringLiteral("Sangria / Retiradas"));
    EXPECT_TRUE(receipt.contains(QStringLiteral("Atendente: caixa")));
    EXPECT_TRUE(receipt.contains(QStringLiteral("Valor: 50,00")));
    EXPECT_TRUE(receipt.contains(QStringLiteral("Histórico:")));
    EXPECT_TRUE(receipt.contains(QStringLiteral("Troco")));
    // The prefix "Doc. nº: " is nine characters long, so mid(9) leaves the number. Without such a
    // line value(0) is an empty string, whose toInt gives 0 and would pass the upper bound; the
    // check of number is what fails then.
    const QString doc = receipt.filter(QStringLiteral("Doc. nº: ")).value(0).mid(9);
    bool number = false;
    EXPECT_LE(doc.toInt(&number), 99998);
    EXPECT_TRUE(number) << doc.toStdString();

    // The next debit takes the next number.
    test::ScriptedDialogs again;
    // Ok without a typed text accepts what the description box already holds. "1,5" is read as
    // 1,50, and the debit is numbered 2 after the first one's 1.
    again.answer(DialogButton::Ok, kDescription)
        .answerText(QStringLiteral("1,5"), DialogButton::Ok, kAmount)
        .answer(DialogButton::Ok, QStringLiteral("Sangria de R$ 1,50 registrada."));
    FrmMenu->SpeedSangriaClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select max(Codigo) from LancBancario")).toInt(), 2);
}

// "Cancelar" on the amount leaves: no withdrawal, no receipt. The
// description cancelled keeps its "Sangria".
TEST_F(Withdrawals, CancellingTheAmountRecordsNothingAndTheDescriptionKeepsItsDefault) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    {
        test::ScriptedDialogs script;
        // Cancelling the description does not stop the withdrawal, as the amount is still asked.
        // Cancelling the amount does.
        script.cancel(kDescription).cancel(kAmount);
        FrmMenu->SpeedSangriaClick();
        // This must hold before the second dialog is read by its index below.
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_EQ(script.shown()[1].request.keys, InputKeys::Number) << "the amount on the numeric keys";
    }
    EXPECT_EQ(withdrawals(), 0);
    EXPECT_TRUE(printer.printed.empty());
    // The first script has gone out of scope with its block, so this one starts with no answers or
    // dialogs left from it.
    test::ScriptedDialogs script;
    script.cancel(kDescription)
        .answerText(QStringLiteral("5"), DialogButton::Ok, kAmount)
        .answer(DialogButton::Ok, QStringLiteral("Sangria de R$ 5,00"));
    FrmMenu->SpeedSangriaClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select FormaPGTO from FechamentoCaixa")).toString(),
              QStringLiteral("Sangria"));
}

TEST_F(Withdrawals, NothingIsRecordedWithoutAnOpenRegisterOrWithAnAmountThatIsNoNumber) {
    // The order of the rows matters: a register once opened stays open for the rest of the loop,
    // so the closed case comes first. A null amount means that no box is reached at all.
    struct Case {
        bool open;
        const char* amount;
        const char* message;
    } cases[] = {
        {false, nullptr, "Caixa não aberto"},
        {true, "cinquenta", "O valor da retirada não é um valor: digite um número como 10,50."},
        {true, "-5", "O valor da retirada não pode ser negativo."},
        {true, "-0,004", "O valor da retirada não pode ser negativo."},
        {true, "50,005", "O valor da retirada (50,005) tem mais de duas casas decimais"},
        // Beyond what the counter takes: said as typed, never negated.
        {true, "9999999999999",
         "O valor da retirada (R$ 9.999.999.999.999,00) passa do limite de R$ 999.999,99: digite um valor menor."},
        // More than the drawer's cash (its float of 100,00).
        {true, "100,01",
         "A sangria de R$ 100,01 passa do dinheiro que o caixa tem (R$ 100,00): digite no máximo R$ 100,00."},
    };
    for (const Case& c : cases) {
        // Opened once, at the first row that needs it. A second register with its own float would
        // blur the limit of 100,00 that the last row goes over by one cent.
        if (c.open && !cashRegisterOpen()) openTodaysRegister(QStringLiteral("caixa"), brl("100"));
        test::ScriptedDialogs script;
        // "-0,004" would round to zero, yet it is refused as negative, so the sign is looked at
        // before any rounding. "50,005" is refused instead of rounded, and the huge amount gets
        // the message of the fixed limit, not that of the drawer.
        if (c.amount)
            script.answer(DialogButton::Ok, kDescription)
                .answerText(QString::fromLatin1(c.amount), DialogButton::Ok, kAmount);
        // The messages hold accents and are read as UTF-8, while the amounts are plain ASCII.
        script.answer(DialogButton::Ok, QString::fromUtf8(c.message));
        // Refused at the box, which is asked again with the text typed.
        if (c.amount) script.cancel(kAmount);
        FrmMenu->SpeedSangriaClick();
        // The tables are not emptied between the rows, so a refusal that wrote anything would also
        // fail the rows after it.
        EXPECT_EQ(withdrawals(), 0) << c.message;
        EXPECT_EQ(count(QStringLiteral("select count(*) from LancBancario")), 0) << c.message;
        EXPECT_TRUE(printer.printed.empty()) << c.message;
    }
}

// An amount refused (more than the drawer holds) asks again, as the float's
// box does: the amount typed next is the withdrawal.
TEST_F(Withdrawals, ARefusedAmountIsAskedAgainAndTheNextOneIsTaken) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("Banco"), DialogButton::Ok, kDescription)
        .answerText(QStringLiteral("150"), DialogButton::Ok, kAmount)
        .answer(DialogButton::Ok, QStringLiteral("passa do dinheiro que o caixa tem (R$ 100,00)"))
        .answerText(QStringLiteral("80"), DialogButton::Ok, kAmount)
        .answer(DialogButton::Ok, QStringLiteral("Sangria de R$ 80,00 registrada."));
    FrmMenu->SpeedSangriaClick();
    // The five dialogs are the description, the amount 150, its refusal, the amount 80 and the
    // closing message. Index 3 is therefore the second amount box, which offers the refused amount
    // again as "150,00".
    ASSERT_EQ(script.shown().size(), 5);
    EXPECT_EQ(script.shown()[3].request.defaultText, QStringLiteral("150,00")) << "asked again with the amount typed";
    EXPECT_EQ(withdrawals(), 1);
    // Only the accepted amount reaches the register and the bank: 80 is within the float of 100,
    // and the 150 leaves no row.
    EXPECT_EQ(db->scalar(QStringLiteral("select Sistema from FechamentoCaixa")).toDouble(), -80.0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LancBancario")), 1);
}

TEST_F(Withdrawals, APrinterFailureLeavesTheWithdrawalRecorded) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    printer.failing = true;
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kDescription)
        .answerText(QStringLiteral("5"), DialogButton::Ok, kAmount)
        .answer(DialogButton::Ok, QStringLiteral("Impressora desligada"))
        .answer(DialogButton::Ok, QStringLiteral("Sangria de R$ 5,00 registrada."));
    FrmMenu->SpeedSangriaClick();
    EXPECT_EQ(withdrawals(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LancBancario")), 1);
}

// ------------------------------------------------------------- movements

using Movements = Withdrawals;

TEST_F(Movements, TheViewShowsThePaymentsByMethodTheWithdrawalsAndTheMoneyInTheDrawer) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    // The three sales that count: 200 and 50 in cash make the 250,00 of DINHEIRO, and the card
    // adds 100, 350 together.
    paidSale(brl("200"), QStringLiteral("DINHEIRO"));
    paidSale(brl("100"), QStringLiteral("CARTAO"), QStringLiteral("3"));
    paidSale(brl("50"), QStringLiteral("DINHEIRO"));
    SaleRow other;  // another operator's sale is not counted
    other.quemAtende = QStringLiteral("gerente");
    other.vendedor = QStringLiteral("GERENTE");
    payment(sale(other), QStringLiteral("DINHEIRO"), brl("999"));
    SaleRow open;  // nor a sale not yet paid, nor a cancelled note
    // The row is reused with another status, and each call of sale writes a new sale, so the 77
    // and the 66 belong to two different ones.
    open.status = QStringLiteral("Efetuada");
    payment(sale(open), QStringLiteral("DINHEIRO"), brl("77"));
    open.status = QStringLiteral("NFCE CANCELADA");
    payment(sale(open), QStringLiteral("DINHEIRO"), brl("66"));
    // The operator's 50 lowers the drawer. The 30 of "gerente" must show in the lower grid without
    // touching the operator's sums.
    withdrawal(QStringLiteral("caixa"), QStringLiteral("Troco"), brl("50"));
    withdrawal(QStringLiteral("gerente"), QStringLiteral("Banco"), brl("30"));
    // The current sale is another seller's: the payments are the operator's.
    DM1->Venda.open(QStringLiteral("select * from Venda where Vendedor = 'GERENTE'"));

    test::ScriptedDialogs script;  // no second password after the administrator's
    // The full name is needed: in this namespace Movements alone is the fixture's alias.
    std::optional<zv::Movements> seen;
    QStringList methods, lower;
    QString inDrawer, withdrawn;
    // The callback receives the computed figures. The view built in it ends with it, so the grids
    // and labels are copied out as text.
    ASSERT_TRUE(showMovements(today, [&](const zv::Movements& m) {
        seen = m;
        TFrmFechar view(m, today);
        // Called by hand, as this view is never shown on a screen and gets no activation of its
        // own.
        view.FormActivate();
        const QAbstractItemModel* upper = view.ui->DBGrid1->model();
        for (int r = 0; r < upper->rowCount(); ++r)
            methods << upper->index(r, 0).data().toString() + "=" + upper->index(r, 1).data().toString();
        const QAbstractItemModel* down = view.ui->DBGrid2->model();
        for (int r = 0; r < down->rowCount(); ++r) lower << down->index(r, 0).data().toString();
        inDrawer = view.ui->Label3->text();
        withdrawn = view.ui->LbSangria->text();
    }));
    // Stops the test before the empty optional is read, should the callback not have run.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->payments, brl("350"));
    EXPECT_EQ(seen->withdrawals, brl("-50"));
    // The drawer follows from these figures: float 100 + cash 250 - withdrawn 50 = 300,00.
    // Starting from all payments would give 400,00 and count the card's 100 as money in the
    // drawer.
    EXPECT_EQ(seen->openingFloat, brl("100"));
    // Sorted first, so the check does not depend on the order in which the methods are listed.
    methods.sort();
    EXPECT_EQ(methods, QStringList({"CARTAO=100,00", "DINHEIRO=250,00"}));
    EXPECT_EQ(withdrawn, QStringLiteral("-50,00"));
    // The drawer holds the float and the cash, less what was withdrawn; the
    // card payment is not in it.
    EXPECT_EQ(inDrawer, QStringLiteral("300,00"));
    // The lower grid lists every cash line of the day, another user's too.
    EXPECT_EQ(lower, QStringList({"Troco", "Banco"}));
}

TEST_F(Movements, TheButtonAsksAnAdministratorWhoMayEditInstalments) {
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    // An administrator by role who is refused all the same: the role alone does not open the view.
    // The operator's own password gets the very same text.
    addUser(QStringLiteral("chefe"), QStringLiteral("777"), true, QStringLiteral("Administrador"),
            QStringLiteral("Sim"), QStringLiteral("Não"));
    struct Case {
        const char* password;
        const char* refusal;
    } cases[] = {{"777", "Usuário não autorizado"},
                 {"1234", "Usuário não autorizado"},
                 {"000", "Usuário não autorizado"}};
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.answerText(QString::fromLatin1(c.password), DialogButton::Ok)
            .answer(DialogButton::Ok, QString::fromUtf8(c.refusal));
        FrmMenu->ButFecharClick();
        // One password box and one refusal: a refused password is not asked again, and the user
        // has to press the button anew.
        EXPECT_EQ(script.shown().size(), 2) << c.password;
    }
    test::ScriptedDialogs script;
    script.cancel();
    FrmMenu->ButFecharClick();
}

TEST_F(Movements, AClosedRegisterShowsNoView) {
    // The row is only written, not loaded into DM1 as openTodaysRegister would do. The view is
    // refused with a message, a false result and no call of the callback.
    addRegister(QStringLiteral("caixa"), QStringLiteral("Fechado"), brl("10"), QDateTime(today, QTime(1, 0)));
    bool shown = false;
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Seu caixa está fechado."));
        EXPECT_FALSE(showMovements(today, [&](const zv::Movements&) { shown = true; }));
    }
    EXPECT_FALSE(shown);
}

// ----------------------------------------------------------- sales report

TEST_F(Withdrawals, TheSalesReportNeedsAnOpenRegisterAndAnAdministratorsPassword) {
    {
        // This has to come first, while no register is open: at that point the password is not
        // looked at.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
        FrmMenu->RelVendasClick();
    }
    openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    // An empty and an unknown password get the same answer. The operator's own is a correct
    // password, so it passes that check and is refused for not being an administrator's.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Senha incorreta"}, {"9999", "Senha incorreta"}, {"1234", "Usuário não administrador"}};
    for (const auto& [password, refusal] : cases) {
        // The password is taken from the menu's own field, not from a dialog, so the refusal is
        // the only answer scripted.
        FrmMenu->ui->Edit1->setText(QString::fromLatin1(password));
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QString::fromUtf8(refusal));
        FrmMenu->RelVendasClick();
        EXPECT_TRUE(FrmMenu->ui->Edit1->text().isEmpty()) << "the password is not left on the screen";
    }
}

TEST_F(Withdrawals, TheSalesReportListsTheFinishedSalesOfTheDay) {
    // The report is built directly further down, past the checks of the menu, so no register is
    // opened here. These two sales are the ones expected: 10,50 + 20,00 = 30,50.
    paidSale(brl("10,5"), QStringLiteral("DINHEIRO"));
    paidSale(brl("20"), QStringLiteral("CARTAO"));
    // Statuses of sales that are not finished. Each row carries 100, so one let in by mistake
    // would show in both the count and the total.
    for (const char* status : {"Aberta", "Efetuada", "Enviada"}) {
        SaleRow s;
        s.status = QString::fromLatin1(status);
        s.total = brl("100");
        sale(s);
    }
    SaleRow yesterday;
    yesterday.dayOffset = -1;
    yesterday.total = brl("7");
    sale(yesterday);
    TFrmRelVendas report(today);
    EXPECT_EQ(report.ui->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(report.ui->LbQuantidade->text(), QStringLiteral("2"));
    EXPECT_EQ(report.ui->LbTotal->text(), QStringLiteral("30,50"));
    // Setting the date is enough to load the other day, with no further call. Yesterday's sale of
    // 7,00 is then the whole total, and it was absent from today's.
    report.ui->DateTimePicker1->setDate(today.addDays(-1));
    EXPECT_EQ(report.ui->LbTotal->text(), QStringLiteral("7,00"));
}

}  // namespace
