// The main sale screen's pages and timers: the sale being rung up back on
// the entry pages and after another window, the idle refresh and the tables
// timer, the side panels and the compact layout, the online orders' footer.
#include <QApplication>
#include <QDialog>
#include <QtTest/QTest>

#include "main_screen.h"
#include "orders/online_orders.h"

using namespace zv;
using zv::test::MainScreen;

TEST_F(MainScreen, TheIdleRefreshStartsAFreshSaleOnlyWithItemsAndNeverUnderADialog) {
    start();
    FrmMenu->FormActivate();
    const qint64 first = DM1->Venda["Codigo"].asInt64();
    FrmMenu->Timer3Timer();  // no items: nothing
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), first);

    addItem(first, QStringLiteral("SUCO"), Currency(1), Currency(8));
    FrmMenu->SQL();
    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    FrmMenu->Timer3Timer();
    FrmMenu->Timer2Timer();
    FrmMenu->TimerZarpoTimer();
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), first);
    modal.hide();

    ui().CHPerguntaAtualiza->setChecked(true);
    {
        test::ScriptedDialogs script;
        script.cancel(QStringLiteral("A atualização automática estava ativa."));
        FrmMenu->Timer3Timer();
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), first);
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok);
    FrmMenu->Timer3Timer();
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), first);
    // Without the new-sale question and without deleting the sale with items.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where codigo = :PAR1"), {{"PAR1", first}}), 1);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Warning);
}

TEST_F(MainScreen, TheTablesTimerSwitchesTheAutomaticRefreshOnAgain) {
    start();
    FrmMenu->Timer4->start();
    FrmMenu->Timer4Timer();
    EXPECT_TRUE(ui().ChAtualizaAuto->isChecked());
    EXPECT_TRUE(stationFile(QStringLiteral("ChAtualizaAuto.txt")));
    EXPECT_TRUE(FrmMenu->Timer3->isActive());
    EXPECT_FALSE(FrmMenu->Timer4->isActive());
    ui().CheckBox8->click();
    EXPECT_TRUE(FrmMenu->Timer2->isActive());
    EXPECT_EQ(FrmMenu->Timer1->interval(), 1000);
    EXPECT_TRUE(FrmMenu->Timer1->isActive());
}

// Back on an entry page after a view that made another sale current: the
// sale being rung up comes back while it is open here; one finished
// meanwhile gives way to a new sale.
TEST_F(MainScreen, BackOnTheEntryPagesTheSaleBeingRungUpComesBack) {
    start();
    FrmMenu->FormActivate();
    const qint64 first = DM1->Venda["Codigo"].asInt64();
    {
        test::ScriptedDialogs script;  // the options and back: no question
        ui().PageControl2->setCurrentWidget(ui().TabSheet5);
        ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    }
    // The tables view, where another sale became current, then back.
    ui().PageControl2->setCurrentWidget(ui().TabSheet7);
    const qint64 table = addSale(QStringLiteral("Aberta"));
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", table}});
    test::ScriptedDialogs script;  // the table stays, the sale of before comes back unasked
    ui().PageControl2->setCurrentWidget(ui().TabSheet8);
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), first);
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);  // once only
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), first);
    // The sale of before finished meanwhile: a new one.
    ui().PageControl2->setCurrentWidget(ui().TabSheet7);
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", table}});
    db->execute(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :PAR1"), {{"PAR1", first}});
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), table);
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), first);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
}

// A window of its own (the NFC-e screens) that leaves a finished sale
// current on the data module: when the main screen is active again it shows
// the sale being rung up, its items, totals and call number.
TEST_F(MainScreen, AfterAnotherWindowTheScreenShowsTheSaleBeingRungUp) {
    start();
    FrmMenu->FormActivate();
    const qint64 ringing = DM1->Venda["Codigo"].asInt64();
    addItem(ringing, QStringLiteral("X-BURGUER"), Currency(2), *Currency::parseBR("37,80"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_F9);
    const QString number = ui().DBText1->text();
    EXPECT_FALSE(number.isEmpty());
    const qint64 finished = addSale(QStringLiteral("NFCE OFFLINE"));
    addItem(finished, QStringLiteral("SUCO"), Currency(1), Currency(8));
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", finished}});
    test::ScriptedDialogs script;  // nothing is asked
    FrmMenu->FormActivate();
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), ringing);
    EXPECT_EQ(ui().DBText1->text(), number);
    EXPECT_EQ(ui().Subtotal->text(), "37,80");
    EXPECT_EQ(ui().DBGrid4->model()->rowCount(), 1);
    // The sale being rung up finished meanwhile (elsewhere): a new sale
    // takes the place of the finished one left current.
    writeStraight(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :PAR1"), {{"PAR1", ringing}});
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", finished}});
    FrmMenu->FormActivate();
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), ringing);
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), finished);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
    EXPECT_EQ(ui().DBGrid4->model()->rowCount(), 0);
}

TEST_F(MainScreen, SidePanelsAndTheCompactLayout) {
    start();
    EXPECT_FALSE(ui().SplitView2->isVisibleTo(FrmMenu));
    FrmMenu->Image54Click();
    EXPECT_TRUE(ui().SplitView2->isVisibleTo(FrmMenu));
    FrmMenu->Image54Click();
    EXPECT_FALSE(ui().SplitView2->isVisibleTo(FrmMenu));
    FrmMenu->Image53Click();
    EXPECT_FALSE(ui().SplitView1->isHidden());
    // The test screen is narrower than 1100 pixels.
    EXPECT_TRUE(FrmMenu->compactLayout());
    EXPECT_EQ(ui().SpeedButton2->text(), "Adic.");
    EXPECT_TRUE(ui().DBGrid4->isVisibleTo(FrmMenu));
    EXPECT_FALSE(ui().DBCtrlGrid1->isVisibleTo(FrmMenu));
    // No PermiteValor.txt: the value menu items are off.
    EXPECT_FALSE(ui().M1->isEnabled());
    EXPECT_FALSE(ui().Mudarvalortotalquantautomatica1->isEnabled());
}

// The footer's line of the online orders says "sem conexão" only when a
// poll could not reach the service; another failure says the poll failed;
// a poll held back a moment by another connection of the database changes
// nothing (the next one takes the orders up); a poll that ran clears it.
TEST_F(MainScreen, TheOnlineFooterSaysNoConnectionOnlyWhenThePollCouldNotReachTheService) {
    FrmMenu = new TFrmMenu();
    using Failure = orders::PollReport::Failure;
    struct Case {
        const char* name;
        Failure failure;
        const char* error;
        const char* footer;  // nullptr: hidden
    } cases[] = {
        {"the service out of reach", Failure::LinkDown, "O servidor não responde.", "Pedidos on-line: sem conexão"},
        {"a poll that ran", Failure::None, "", nullptr},
        {"another failure", Failure::Other, "O banco de dados recusou a operação.",
         "Pedidos on-line: a última busca falhou; nova tentativa em instantes"},
        {"held back a moment: as it was", Failure::Busy, "O banco de dados está ocupado por outra estação.",
         "Pedidos on-line: a última busca falhou; nova tentativa em instantes"},
        {"a poll that ran again", Failure::None, "", nullptr},
        {"held back a moment, nothing said before", Failure::Busy, "O banco de dados está ocupado.", nullptr},
    };
    for (const Case& c : cases) {
        orders::PollReport r;
        r.failure = c.failure;
        r.error = QString::fromUtf8(c.error);
        FrmMenu->takeOnlinePoll(r);
        EXPECT_EQ(FrmMenu->LbLog->isVisibleTo(FrmMenu), c.footer != nullptr) << c.name;
        if (c.footer) {
            EXPECT_EQ(FrmMenu->LbLog->text(), QString::fromUtf8(c.footer)) << c.name;
        }
    }
}
