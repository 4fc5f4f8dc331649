// The main sale screen's login at activation and the sale it starts: the
// labels, the history and one new sale, a login without an open register or
// cancelled, a new sale asked before the current one is replaced, and the
// register-closed notice answered with the keyboard.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include "main_screen.h"
#include "support/settle.h"

using namespace zv;
using zv::test::MainScreen;

namespace {

const QString kNewSale = QStringLiteral("Você deseja mesmo iniciar uma nova venda?");

}  // namespace

TEST_F(MainScreen, LoginOnADayWithSalesEndsWithTheLabelsTheHistoryAndOneNewSale) {
    addSale(QStringLiteral("Faturada"), currentDateTime().addSecs(-900));
    addSale(QStringLiteral("Faturada"), currentDateTime().addSecs(-600));
    // Another station's sale, newer and unfinished: never made current here.
    const qint64 unfinished = addSale(QStringLiteral("Efetuada"), currentDateTime().addSecs(-300),
                                      Currency(8), QStringLiteral("CAIXA02-1a2b3c4d"));
    addItem(unfinished, QStringLiteral("SUCO"), Currency(1), Currency(8));
    start();  // two sales of this station today: the reopening appends a third, without status
    EXPECT_EQ(salesToday(), 4);
    EXPECT_EQ(ui().Label7->text(), "Não logado");

    test::ScriptedDialogs script;  // the day's last sale is empty: the login replaces it unasked
    FrmMenu->FormActivate();
    EXPECT_EQ(loginWindows, 1);
    EXPECT_EQ(ui().Label7->text(), "caixa");
    EXPECT_EQ(ui().Label16->text(), "MATRIZ");
    EXPECT_EQ(ui().LbVendedor->text(), "CAIXA 1");
    EXPECT_EQ(db->scalar(QStringLiteral("select Historico from HistoricoSistema")).toString(),
              "O USUÁRIO: CAIXA 1 EFETUOU LOGIN");

    // The reopening row went (no status), the other station's unfinished
    // sale stays as it was (not current), and exactly one new sale is current.
    EXPECT_EQ(salesToday(), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                    {{"PAR1", unfinished}}),
              1);
    Dataset& v = DM1->Venda;
    EXPECT_EQ(v.state(), Dataset::State::Edit);
    EXPECT_EQ(v["Status"].asString(), "Efetuada");
    EXPECT_EQ(v["Vendedor"].asString(), "CAIXA 1");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Status is null")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Vendedor = 'CAIXA 1'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1 and Valor = 0"),
                    {{"PAR1", v["Codigo"].asInt64()}}),
              7);
    EXPECT_EQ(ui().DBText1->text(), "");  // no number before the sale's first item
    for (QLabel* l : {ui().Subtotal, ui().Desc, ui().Parcial, ui().RESTO}) EXPECT_EQ(l->text(), "0,00");

    FrmMenu->FormActivate();  // logged in: no second login
    EXPECT_EQ(loginWindows, 1);
}

TEST_F(MainScreen, LoginOnAnEmptyDayMakesOneSaleWithoutAsking) {
    start();
    EXPECT_EQ(salesToday(), 0);
    test::ScriptedDialogs script;
    FrmMenu->FormActivate();
    EXPECT_TRUE(script.shown().isEmpty());
    EXPECT_EQ(salesToday(), 1);
    EXPECT_EQ(DM1->Venda["Vendedor"].asString(), "CAIXA 1");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Vendedor is null or Vendedor = ''")), 0);
}

TEST_F(MainScreen, ALoginWithoutAnOpenRegisterSaysSoAndMakesNoSale) {
    loginAs = {QStringLiteral("gerente"), QStringLiteral("4321")};
    start();
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->FormActivate();
    EXPECT_EQ(script.texts(), QStringList{"Caixa não aberto"});
    EXPECT_EQ(ui().Label7->text(), "gerente");
    EXPECT_EQ(salesToday(), 0);
}

TEST_F(MainScreen, CancellingTheLoginEndsTheProgram) {
    cancelLogin = true;
    start();
    test::ScriptedDialogs script;
    FrmMenu->FormActivate();
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(salesToday(), 0);
    EXPECT_EQ(ui().Label7->text(), "Não logado");
    FrmMenu->FormActivate();  // ending: no more login windows
    EXPECT_EQ(loginWindows, 1);
}

TEST_F(MainScreen, EscapeInTheLoginWindowEndsTheProgram) {
    loginHooks().showLoginWindow = [this] {
        if (!FrmLogin) FrmLogin = new TFrmLogin();
        QTimer::singleShot(0, [] { QTest::keyClick(FrmLogin->ui->Edit1, Qt::Key_Escape); });
        FrmLogin->exec();
    };
    start();
    FrmMenu->FormActivate();
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(FrmLogin->isVisible());
    EXPECT_EQ(salesToday(), 0);
}

TEST_F(MainScreen, F5AndTheButtonAskBeforeReplacingTheCurrentSaleAndF9Totals) {
    start();
    FrmMenu->FormActivate();
    const qint64 first = DM1->Venda["Codigo"].asInt64();
    addItem(first, QStringLiteral("X-BURGUER"), Currency(2), *Currency::parseBR("37,80"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_F9);
    EXPECT_EQ(ui().Subtotal->text(), "37,80");
    EXPECT_EQ(ui().DBTotalGeral->text(), "37,80");
    EXPECT_EQ(ui().Label32->text(), "1");  // item lines: "Somar quantidades" is off
    EXPECT_EQ(ui().DBGrid4->model()->rowCount(), 1);
    EXPECT_EQ(ui().DBText1->text(), "1");  // the day's first number, the sale's own
    {
        test::ScriptedDialogs script;
        script.cancel(kNewSale);
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), first);
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kNewSale);
    ui().inserir->click();
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), first);
    EXPECT_EQ(ui().DBTotalGeral->text(), "0,00");
    EXPECT_EQ(ui().DBGrid4->model()->rowCount(), 0);
    EXPECT_EQ(ui().DBText1->text(), "");  // the new sale's number comes with its first item
}

namespace {

// Real message boxes answered with the keyboard: each box that comes up is
// counted and closed with Enter, as a cashier without a mouse does; the
// release of that Enter reaches the screen's focused field afterwards, as
// the window system delivers it once the box is gone.
class KeyboardCashier {
public:
    KeyboardCashier() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            ++boxes;
            texts << box->text();
            QTest::keyPress(box, Qt::Key_Return);
        });
        poll_.start(5);
    }
    // Enter pressed on `field`, and its release where the focus is then.
    void enter(QWidget* field) {
        QTest::keyPress(field, Qt::Key_Return);
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : field;
        QTest::keyRelease(focused, Qt::Key_Return);
        test::settle();
    }

    int boxes = 0;
    QStringList texts;

private:
    QTimer poll_;
};

}  // namespace

TEST_F(MainScreen, EnterOnTheRegisterClosedBoxClosesItForGood) {
    {
        test::ScriptedDialogs script;
        startWithTheRegisterClosed(script);
    }
    FrmMenu->show();
    FrmMenu->focusField(ui().DBEdit6);
    KeyboardCashier cashier;
    cashier.enter(ui().DBEdit6);
    EXPECT_EQ(cashier.texts, QStringList{"Caixa não aberto"});
    // The Enter that closed the box: its release is no new Enter.
    QTest::keyRelease(ui().DBEdit6, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(cashier.boxes, 1);
    // A new Enter on the field says it again, once.
    cashier.enter(ui().DBEdit6);
    EXPECT_EQ(cashier.boxes, 2);
}

// Told at the login that the register is closed, the cashier goes to open
// it: leaving the empty code field for the "Opções" page (or any page) says
// nothing more; a code typed there is still told.
TEST_F(MainScreen, OnTheWayToOpenTheRegisterTheCashierIsNotToldTwice) {
    test::ScriptedDialogs script;
    startWithTheRegisterClosed(script);
    FrmMenu->show();
    QApplication::setActiveWindow(FrmMenu);
    FrmMenu->focusField(ui().DBEdit6);
    ASSERT_EQ(QApplication::focusWidget(), ui().DBEdit6);
    for (QWidget* page : {ui().TabSheet5, ui().TabSheet7, ui().TabSheet3, ui().TabSheet5})
        ui().PageControl2->setCurrentWidget(page);
    EXPECT_EQ(script.texts(), QStringList{"Caixa não aberto"});
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    FrmMenu->focusField(ui().DBEdit6);
    ui().DBEdit6->setText(QStringLiteral("7891234000019"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    EXPECT_EQ(script.texts(), (QStringList{"Caixa não aberto", "Caixa não aberto"}));
}

TEST_F(MainScreen, TheLoginWithTheRegisterClosedSaysSoOnce) {
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
    // The real login window, its password confirmed with Enter.
    loginHooks().showLoginWindow = [this] {
        ++loginWindows;
        if (!FrmLogin) FrmLogin = new TFrmLogin(FrmMenu);
        QTimer::singleShot(0, [] {
            FrmLogin->loadUsers();
            const auto found =
                FrmLogin->ui->DBLookupListBox1->findItems(QStringLiteral("caixa"), Qt::MatchExactly);
            FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.value(0));
            FrmLogin->DBLookupListBox1Click();
            QTest::keyClicks(FrmLogin->ui->Edit1, QStringLiteral("1234"));
            QTest::keyPress(FrmLogin->ui->Edit1, Qt::Key_Return);
        });
        FrmLogin->exec();
    };
    KeyboardCashier cashier;
    FrmMenu = new TFrmMenu();
    FrmMenu->show();
    // Shown, activated, logged in, told the register is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cashier.boxes > 0; }, 10000));
    test::settle();
    // The Enter that logged in and the one that closed the box end on the
    // code field.
    QTest::keyRelease(ui().DBEdit6, Qt::Key_Return);
    QTest::keyRelease(ui().DBEdit6, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(loginWindows, 1);
    EXPECT_EQ(ui().Label7->text(), "caixa");
    EXPECT_EQ(cashier.texts, QStringList{"Caixa não aberto"});
}
