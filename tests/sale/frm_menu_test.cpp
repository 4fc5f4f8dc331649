// The main sale screen without a display: options and their station files,
// the files read at creation, showing and activation, the login at
// activation and the sale it starts, timers, keys, the wheel and the pages.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <string_view>

#include "app/station_settings.h"
#include "orders/online_orders.h"
#include "payment/frm_troco.h"
#include "platform/clock.h"
#include "support/clock_at.h"
#include "support/dialog_script.h"
#include "support/settle.h"
#include "support/sale_station.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"

using namespace zv;

namespace {

const QString kNewSale = QStringLiteral("Você deseja mesmo iniciar uma nova venda?");

class MainScreen : public test::SaleStation {
protected:
    // "Today" is the same day from the first step of a test to its last.
    test::ClockAt clock{test::ClockAt::todayAtNoon()};

    void SetUp() override {
        SaleStation::SetUp();
        openRegister(QStringLiteral("caixa"));
        // The login window: the user and password of `loginAs`, then OK
        // (or Cancelar when `cancelLogin`).
        loginHooks().showLoginWindow = [this] {
            ++loginWindows;
            if (!FrmLogin) FrmLogin = new TFrmLogin();
            FrmLogin->loadUsers();
            if (cancelLogin) {
                FrmLogin->CancelarClick();
                return;
            }
            const auto found = FrmLogin->ui->DBLookupListBox1->findItems(loginAs.first, Qt::MatchExactly);
            if (!found.isEmpty()) FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.first());
            FrmLogin->ui->Edit1->setText(loginAs.second);
            FrmLogin->OkClick();
        };
    }

    // The screen started with the operator's register closed: the login's
    // new sale says so (`script` acknowledges the messages from then on).
    void startWithTheRegisterClosed(test::ScriptedDialogs& script) {
        db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
        script.acknowledgeMessages();
        start();
        FrmMenu->FormActivate();
        ASSERT_EQ(script.texts(), QStringList{"Caixa não aberto"});
    }

    // The screen created and shown once, as start-up and the message loop do.
    TFrmMenu& start() {
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        return *FrmMenu;
    }
    // The program started again on the same station folder.
    TFrmMenu& restart() {
        delete FrmMenu;
        FrmMenu = nullptr;
        TDM1::destroy();
        TDM1::create(db);
        return start();
    }
    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }

    qint64 salesToday() {
        return count(QStringLiteral("select count(*) from Venda where Data >= :PAR1"),
                     {{"PAR1", QDateTime(currentDate(), QTime(0, 0))}});
    }

    std::pair<QString, QString> loginAs{QStringLiteral("caixa"), QStringLiteral("1234")};
    bool cancelLogin = false;
    int loginWindows = 0;
};

// ------------------------------------------------------------------ options

TEST_F(MainScreen, EveryOptionWritesAndDeletesItsFileAndComesBackAfterARestart) {
    test::ScriptedDialogs script;
    start();
    auto boxOf = [this](const station::FlagOption& o) {
        return FrmMenu->findChild<QCheckBox*>(QString::fromLatin1(o.control));
    };
    // Options the screen reads again when it starts (those of the tables
    // page are read by the page), but "Não Imprimir", which "Imprimir
    // Sempre" switches off.
    auto atStart = [](const station::FlagOption& o) {
        return o.when != station::When::Use && std::string_view(o.control) != "CHNaoImprimir";
    };
    // Each option switched on writes its file.
    for (const station::FlagOption& o : station::flagOptions()) {
        QCheckBox* box = boxOf(o);
        ASSERT_NE(box, nullptr) << o.control;
        box->click();
        EXPECT_TRUE(box->isChecked()) << o.control;
        EXPECT_TRUE(stationFile(QString::fromLatin1(o.file))) << o.file;
    }
    // "Imprimir Sempre" switched "Não Imprimir" off, and its file went.
    EXPECT_FALSE(ui().CHNaoImprimir->isChecked());
    EXPECT_FALSE(stationFile(QStringLiteral("CHNaoImprimir.tvk")));
    // They come back after a restart.
    restart();
    int on = 0;
    for (const station::FlagOption& o : station::flagOptions()) {
        on += boxOf(o)->isChecked();
        if (atStart(o)) {
            EXPECT_TRUE(boxOf(o)->isChecked()) << o.control << " after a restart";
        }
    }
    EXPECT_EQ(on, 31);  // all but CHNaoImprimir and the two of the tables page
    // Switched off, each deletes its file; "Não Imprimir" switched on.
    for (const station::FlagOption& o : station::flagOptions()) {
        if (!atStart(o)) continue;
        boxOf(o)->click();
        EXPECT_FALSE(boxOf(o)->isChecked()) << o.control;
        EXPECT_FALSE(stationFile(QString::fromLatin1(o.file))) << o.file;
    }
    ui().CHNaoImprimir->click();
    EXPECT_TRUE(stationFile(QStringLiteral("CHNaoImprimir.tvk")));
    // And so they stay after the next restart.
    restart();
    for (const station::FlagOption& o : station::flagOptions()) {
        if (atStart(o)) {
            EXPECT_FALSE(boxOf(o)->isChecked()) << o.control << " after a restart";
        }
    }
    EXPECT_TRUE(ui().CHNaoImprimir->isChecked());
    EXPECT_TRUE(script.shown().isEmpty()) << script.texts().join(" | ").toStdString();
}

TEST_F(MainScreen, TheTablesPageOptionsComeBackWhenThePageIsShownAndSurviveLeavingIt) {
    writeStationFile(QStringLiteral("chatualizaauto.txt"));
    writeStationFile(QStringLiteral("CHPerguntaAtualiza.txt"));
    start();
    EXPECT_FALSE(ui().ChAtualizaAuto->isChecked());
    ui().PageControl2->setCurrentWidget(ui().TabSheet7);
    EXPECT_TRUE(ui().ChAtualizaAuto->isChecked());
    EXPECT_TRUE(ui().CHPerguntaAtualiza->isChecked());
    EXPECT_TRUE(FrmMenu->Timer3->isActive());
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    EXPECT_FALSE(ui().ChAtualizaAuto->isChecked());
    EXPECT_FALSE(FrmMenu->Timer3->isActive());
    EXPECT_TRUE(station::flag(QStringLiteral("ChAtualizaAuto.txt")));
}

TEST_F(MainScreen, RadioPairsWriteOrDeleteTheirFileOnlyOnAChangeAndAskForARestart) {
    struct Case {
        const char* present;
        const char* absent;
        const char* file;
        const char* presentMessage;  // "" = none
        const char* absentMessage;
    } cases[] = {
        {"RadioButton1", "RadioCodigo", "Touch.tvk",
         "Você deve fechar o sistema e abrir novamente para que tenha efeito",
         "Você deve fechar o sistema para que tenha efeito"},
        {"RadioButton3", "RadioButton2", "Sequencial.tvk", "Você deve fechar o sistema para que tenha efeito",
         "Você deve fechar o sistema para que tenha efeito"},
        {"RadioButton5", "RadioButton4", "AdicValor.tvk", "Você deve fechar o sistema para que tenha efeito",
         "Você deve fechar o sistema para que tenha efeito"},
        {"RadioButton7", "RadioButton6", "Expandido.tvk", "", ""},
    };
    start();
    for (const Case& c : cases) {
        auto* present = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.present));
        auto* absent = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.absent));
        ASSERT_TRUE(present && absent);
        EXPECT_TRUE(absent->isChecked()) << c.absent << " is the start without the file";
        auto messages = [](const char* m) { return *m ? QStringList{QString::fromUtf8(m)} : QStringList{}; };
        {
            test::ScriptedDialogs script;
            script.acknowledgeMessages();
            present->click();
            EXPECT_TRUE(stationFile(QString::fromLatin1(c.file))) << c.file;
            EXPECT_EQ(script.texts(), messages(c.presentMessage)) << c.present;
        }
        {
            test::ScriptedDialogs script;  // selected again: nothing
            present->click();
        }
        {
            test::ScriptedDialogs script;
            script.acknowledgeMessages();
            restart();
            present = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.present));
            absent = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.absent));
            EXPECT_TRUE(present->isChecked()) << c.present << " after a restart";
            EXPECT_TRUE(script.texts().isEmpty()) << "reading the file writes nothing";
            absent->click();
            EXPECT_FALSE(stationFile(QString::fromLatin1(c.file))) << c.file;
            EXPECT_EQ(script.texts(), messages(c.absentMessage)) << c.absent;
        }
    }
    EXPECT_EQ(ui().PageControl2->currentWidget(), ui().TabSheet3);
    writeStationFile(QStringLiteral("Touch.tvk"));
    test::ScriptedDialogs script;
    restart();
    EXPECT_EQ(ui().PageControl2->currentWidget(), ui().TabSheet8);  // the start page follows the file
}

TEST_F(MainScreen, PrintAlwaysAndNeverPrintExcludeEachOther) {
    writeStationFile(QStringLiteral("Pr.tvk"));
    writeStationFile(QStringLiteral("CHNaoImprimir.tvk"));
    start();  // "Não Imprimir" is read later and wins
    EXPECT_TRUE(ui().CHNaoImprimir->isChecked());
    EXPECT_FALSE(ui().CHPrint->isChecked());
    EXPECT_FALSE(stationFile(QStringLiteral("Pr.tvk")));
    ui().CHPrint->click();
    EXPECT_TRUE(stationFile(QStringLiteral("Pr.tvk")));
    EXPECT_FALSE(stationFile(QStringLiteral("CHNaoImprimir.tvk")));
    ui().CHNaoImprimir->click();
    EXPECT_FALSE(stationFile(QStringLiteral("Pr.tvk")));
    EXPECT_TRUE(stationFile(QStringLiteral("CHNaoImprimir.tvk")));
}

TEST_F(MainScreen, SwitchingOffTheSellerQuestionNeedsASupervisorForAnOperatorWhoMayNotDelete) {
    writeStationFile(QStringLiteral("chVend.txt"));
    start();
    EXPECT_TRUE(ui().CHVend->isChecked());
    loginState().user = QStringLiteral("caixa");  // ExcluirLimpar "Não"
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1234"));  // an operator's password
        ui().CHVend->click();
        EXPECT_EQ(script.texts(),
                  (QStringList{"Você não tem permissão para desligar \"Solicitar vendedor\". Peça a um "
                               "supervisor que digite a senha dele.",
                               "Senha de um supervisor (com permissão de excluir) para desligar \"Solicitar "
                               "vendedor\"",
                               "Senha incorreta ou usuário não tem permissão."}));
        EXPECT_TRUE(ui().CHVend->isChecked());
        EXPECT_TRUE(stationFile(QStringLiteral("chVend.txt")));
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("4321"), DialogButton::Cancel);  // the right one, cancelled
        ui().CHVend->click();
        EXPECT_TRUE(ui().CHVend->isChecked());
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("4321"));
        ui().CHVend->click();
        EXPECT_FALSE(ui().CHVend->isChecked());
        EXPECT_FALSE(stationFile(QStringLiteral("ChVend.txt")));
    }
    ui().CHVend->click();
    loginState().user = QStringLiteral("gerente");  // may delete: no question
    test::ScriptedDialogs script;
    ui().CHVend->click();
    EXPECT_FALSE(stationFile(QStringLiteral("ChVend.txt")));
}

TEST_F(MainScreen, CopiesOnTheTouchPagesSetTheirMaster) {
    start();
    ui().CheckBox11->click();
    EXPECT_TRUE(ui().ChPreco->isChecked());
    ui().CheckBox10->click();
    EXPECT_TRUE(ui().ChPreco->isChecked());
    ui().CheckBox6->click();
    EXPECT_TRUE(ui().CH1->isChecked());
    ui().CheckBox5->click();
    EXPECT_TRUE(ui().ChSomarSub->isChecked());
    ui().CheckBox14->click();
    EXPECT_TRUE(ui().ChLetras->isChecked());
    EXPECT_TRUE(stationFile(QStringLiteral("ChLetras.txt")));
}

// ---------------------------------------------------------- value files

TEST_F(MainScreen, ValueFilesAreReadAtCreationShowingAndActivation) {
    const std::pair<const char*, const char*> files[] = {
        {"Impressora.txt", " EPSON TM-T20 \n"},
        {"IMPRESSORA2.TXT", "Cozinha"},
        {"Impressora3.txt", "Bar"},
        {"Impressora4.txt", "Pizzaria"},
        {"Impressora6.txt", "Entrega"},
        {"Serie.txt", "3\r\n"},
        {"Cli.txt", "CLIENTE BALCAO\n"},
        {"ZP.txt", "loja42"},
        {"HostZP.txt", "db.exemplo, 1433"},
        {"Col.tvk", "3"},
        {"Row.tvk", "5"},
        {"Print1.txt", "/dev/usb/lp0\n"},
        {"Localcomanda2.txt", "/dev/usb/lp1"},
        {"Tema.tvk", "Inexistente"},
    };
    for (const auto& [name, content] : files) writeStationFile(QString::fromLatin1(name), content);
    start();
    EXPECT_EQ(ui().MemoPrinter->text(), "EPSON TM-T20");
    EXPECT_EQ(ui().MemoPrinter2->text(), "Cozinha");
    EXPECT_EQ(ui().MemoPrinter3->text(), "Bar");
    EXPECT_EQ(ui().MemoPrinter4->text(), "Pizzaria");
    EXPECT_EQ(ui().MemoPrinter6->text(), "Entrega");
    EXPECT_EQ(ui().MemoSerie->text(), "3");
    EXPECT_EQ(ui().Memo3->text(), "CLIENTE BALCAO");
    EXPECT_EQ(ui().MemoZP->text(), "loja42");
    EXPECT_EQ(ui().MemoHostZP->text(), "db.exemplo, 1433");
    EXPECT_TRUE(ui().CHZP->isChecked());
    // Col.tvk holds the rows, Row.tvk the columns.
    EXPECT_EQ(FrmMenu->touchRows(), 3);
    EXPECT_EQ(FrmMenu->touchColumns(), 5);
    EXPECT_EQ(ui().cbxVclStyles->currentText(), "Light");  // an unknown style leaves the current one

    // Ports are read at every activation; the drawer's file is made empty.
    EXPECT_EQ(ui().Comando->text(), "LPT1");
    FrmMenu->FormActivate();
    EXPECT_EQ(ui().Comando->text(), "/dev/usb/lp0");
    EXPECT_EQ(ui().Comando2->text(), "/dev/usb/lp1");
    EXPECT_TRUE(stationFile(QStringLiteral("ComandoAbreFecha.txt")));
    EXPECT_EQ(ui().ComandoAbreFecha->text(), "");
    writeStationFile(QStringLiteral("Print1.txt"), "/dev/usb/lp9");
    FrmMenu->FormActivate();
    EXPECT_EQ(ui().Comando->text(), "/dev/usb/lp9");
}

TEST_F(MainScreen, MissingOrWrongFilesStandForTheirDefaultsWithOneNotice) {
    for (const char* f : {"Cli.txt", "Print1.txt", "Localcomanda3.txt", "EAN.txt"}) QFile::remove(dir.filePath(f));
    writeStationFile(QStringLiteral("Col.tvk"), "três");
    start();
    EXPECT_EQ(ui().Memo3->text(), "CONSUMIDOR");
    EXPECT_EQ(FrmMenu->touchRows(), 4);
    EXPECT_EQ(FrmMenu->touchColumns(), 6);
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->FormActivate();
    FrmMenu->FormActivate();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.texts()[0],
              "Arquivos de configuração do posto ausentes ou inválidos: Col.tvk, Cli.txt, EAN.txt, "
              "Localcomanda3.txt, Print1.txt. Foram usados os valores padrão.");
    EXPECT_EQ(ui().Comando->text(), "LPT1");
    // The rest of the activation ran: the login came and the sale was made.
    EXPECT_EQ(loginState().user, "caixa");
    EXPECT_EQ(salesToday(), 1);
}

TEST_F(MainScreen, TheGridSizeButtonWritesRowsToColAndColumnsToRow) {
    start();
    ui().MemoAlt->setText(QStringLiteral("5"));
    ui().MemoLarg->setText(QStringLiteral("8"));
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmMenu->Button7Click();
        EXPECT_EQ(script.texts(),
                  QStringList{"Alterado. Reinicie o sistema para que as alterações tenham efeito."});
    }
    EXPECT_EQ(*station::value(QStringLiteral("Col.tvk")), "5");
    EXPECT_EQ(*station::value(QStringLiteral("Row.tvk")), "8");
    ui().MemoAlt->setText(QStringLiteral("x"));
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Button7Click();
    EXPECT_EQ(*station::value(QStringLiteral("Col.tvk")), "5");
    restart();
    EXPECT_EQ(FrmMenu->touchRows(), 5);
    EXPECT_EQ(FrmMenu->touchColumns(), 8);
}

TEST_F(MainScreen, GeneralSalesButtonsWriteThePortAndTheFlagFiles) {
    start();
    const QString port = *station::value(QStringLiteral("Print1.txt"));
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answerText(QString(), DialogButton::Cancel,
                      QStringLiteral("Digite a porta para novas tentativas de impressão"));
    FrmMenu->SpeedButton8Click();  // nothing typed: nothing changes
    EXPECT_EQ(*station::value(QStringLiteral("Print1.txt")), port);
    script.answerText(QStringLiteral("/dev/usb/lp3"));
    FrmMenu->SpeedButton8Click();
    EXPECT_EQ(*station::value(QStringLiteral("Print1.txt")), "/dev/usb/lp3");
    EXPECT_EQ(ui().Comando->text(), "/dev/usb/lp3");
    FrmMenu->SpeedCorteClick();
    FrmMenu->SpeedNegritoClick();
    EXPECT_TRUE(stationFile(QStringLiteral("Corte.tvk")));
    EXPECT_TRUE(stationFile(QStringLiteral("Negrito.tvk")));
    EXPECT_EQ(script.texts().mid(2),
              (QStringList{"Comando alterado com sucesso", "Arquivo criado com sucesso",
                           "Arquivo criado com sucesso"}));
}

// ------------------------------------------------------- login and sales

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

// ------------------------------------------------------------ timers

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

// ------------------------------------------------------ keys and wheel

TEST_F(MainScreen, KeysOfTheScreen) {
    start();
    FrmMenu->FormActivate();
    ui().ChLetras->setChecked(true);  // letters stay in the code field
    QTest::keyClicks(ui().DBEdit6, QStringLiteral("abc1"));
    EXPECT_EQ(ui().DBEdit6->text(), "ABC1");  // letters become capitals
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("sem troco"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para a venda"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F1);
        EXPECT_EQ(DM1->Venda["Observacao"].asString(), "sem troco");
        script.answerText(QString(), DialogButton::Ok);  // emptied: the note stays
        QTest::keyClick(ui().DBEdit6, Qt::Key_F1);
        EXPECT_EQ(DM1->Venda["Observacao"].asString(), "sem troco");
        EXPECT_EQ(script.shown()[1].request.defaultText, "sem troco");
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::keyClick(ui().DBEdit6, Qt::Key_F8);
        EXPECT_EQ(script.texts(),
                  QStringList{"Você deve ter um item lançado para ter acesso as observações"});
    }
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("PIZZA"), Currency(1), Currency(40),
            QStringLiteral("1/2"));
    FrmMenu->SQL();
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("bem assada"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para o produto"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F8);
    }
    EXPECT_EQ(DM1->VendaDados["ClassFiscal"].asString(), "1/2 (E) bem assada");
    EXPECT_TRUE(DM1->VendaDados["Data"].asDateTime().isValid());
    // F6 without the picker made (the start-up makes it): nothing to say.
    {
        test::ScriptedDialogs script;
        QTest::keyClick(ui().DBEdit6, Qt::Key_F6);
        EXPECT_TRUE(script.shown().isEmpty());
    }
    // F11: the customer dialog on the sale.
    QString customerDialog;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            customerDialog = w->windowTitle();
            w->close();
        }
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F11);
    EXPECT_EQ(customerDialog, QStringLiteral("Busca de clientes"));
    // F10, as its button "[F10] Indicar nome do cliente" says: a name typed
    // into the sale (not registered).
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("JOANA"), DialogButton::Ok,
                          QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F10);
        EXPECT_EQ(DM1->Venda["Cliente"].asString(), QStringLiteral("JOANA"));
        EXPECT_EQ(script.shown().value(0).request.keys, InputKeys::Text);
    }
    // F7 receives the sale: the payment form opens on it.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = FrmTroco && FrmTroco->isVisible();
        if (FrmTroco) FrmTroco->reject();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_TRUE(shown);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
}

TEST_F(MainScreen, F9OnThePaymentFormFinishesTheSaleAndStartsTheNext) {
    start();
    FrmMenu->FormActivate();
    ui().CHNaoImprimir->setChecked(true);  // no tickets, no question
    const qint64 finished = DM1->Venda["Codigo"].asInt64();
    addItem(finished, QStringLiteral("X-BURGER"), Currency(1), Currency(25));
    FrmMenu->SQL();
    bool closed = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(FrmTroco && FrmTroco->isVisible());
        db->execute(QStringLiteral("update pagamentos set Valor = 30 where NumVenda = :PAR1 and "
                                   "FormaPGTO = 'DINHEIRO'"),
                    {{"PAR1", finished}});
        DM1->TabPagamentos.requery();
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        closed = !FrmTroco->isVisible();
        if (!closed) FrmTroco->reject();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_TRUE(closed);
    auto field = [&](const char* column) {
        return db
            ->scalar(
                QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(column)),
                {{"PAR1", finished}})
            .toString();
    };
    EXPECT_EQ(field("Status"), QStringLiteral("Faturada"));
    EXPECT_EQ(field("Transmitido"), QStringLiteral("Não"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1 and Valor = 25"),
              {{"PAR1", QString::number(finished)}}),
        1);  // the change (5,00) came off the cash
    // The next counter sale is current, with a zero line per method.
    const qint64 next = DM1->Venda["Codigo"].asInt64();
    EXPECT_GT(next, finished);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor = 0"),
                    {{"PAR1", next}}),
              count(QStringLiteral("select count(*) from TabFormas")));
}

TEST_F(MainScreen, EscOnThePaymentFormPutsTheLinesBackAsTheyWere) {
    start();
    FrmMenu->FormActivate();
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    addItem(sale, QStringLiteral("X-BURGER"), Currency(1), *Currency::parse("83.40"));
    FrmMenu->SQL();
    auto lineValue = [&](const char* method) {
        return db
            ->scalar(
                QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = :PAR2"),
                {{"PAR1", sale}, {"PAR2", QString::fromLatin1(method)}})
            .toDouble();
    };
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = FrmTroco && FrmTroco->isVisible();
        if (!shown) return;
        // The operator types 83,40 on the PIX line and 10,00 on the cash
        // line, then gives up with Esc.
        auto* grid = FrmTroco->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        QAbstractItemModel* lines = grid->model();
        for (int r = 0; r < lines->rowCount(); ++r) {
            const QString method = lines->index(r, 2).data().toString();
            if (method == QLatin1String("PIX")) lines->setData(lines->index(r, 3), QStringLiteral("83,40"));
            if (method == QLatin1String("DINHEIRO"))
                lines->setData(lines->index(r, 3), QStringLiteral("10,00"));
        }
        EXPECT_DOUBLE_EQ(lineValue("PIX"), 83.4);
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(FrmTroco->isVisible());
    EXPECT_DOUBLE_EQ(lineValue("PIX"), 0);
    EXPECT_DOUBLE_EQ(lineValue("DINHEIRO"), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor <> 0"),
                    {{"PAR1", sale}}),
              0);
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), sale);  // the sale is still the one at the counter
}

TEST_F(MainScreen, AWheelTurnIsAnArrowKeyForTheFocusedControlOfAnyScreen) {
    start();
    QListWidget other;  // a list of another screen
    other.addItems({"um", "dois", "três"});
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    other.setCurrentRow(1);
    ASSERT_EQ(QApplication::focusWidget(), &other);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(other.viewport(), &e);
    };
    wheel(-120);  // towards the user: Down
    EXPECT_EQ(other.currentRow(), 2);
    wheel(120);  // away: Up
    wheel(120);
    EXPECT_EQ(other.currentRow(), 0);
}

// The wheel over the "Venda" options changes none of them: an option
// changes only when it is touched.
TEST_F(MainScreen, AWheelTurnLeavesEveryOptionAsItWas) {
    start();
    FrmMenu->FormActivate();
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    test::ScriptedDialogs script;  // no question, no restart asked
    QAbstractButton* const options[] = {ui().RadioButton4, ui().RadioButton5, ui().CHNaoImprimir};
    for (QAbstractButton* option : options) {
        SCOPED_TRACE(option->objectName().toStdString());
        QApplication::setActiveWindow(FrmMenu);
        option->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), option);
        const bool radio4 = ui().RadioButton4->isChecked();
        const bool ticked = option->isChecked();
        for (const int delta : {-120, 120, -120}) {
            QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(option, &e);
        }
        EXPECT_EQ(option->isChecked(), ticked);
        EXPECT_EQ(ui().RadioButton4->isChecked(), radio4);
        EXPECT_EQ(QApplication::focusWidget(), option);
    }
    EXPECT_TRUE(ui().RadioButton4->isChecked());
    EXPECT_FALSE(stationFile(QStringLiteral("AdicValor.tvk")));
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(" | ").toStdString();
}

// ---------------------------------------------------------------- pages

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

}  // namespace

// ------------------------------------------------- add-ons and kitchen text

TEST_F(MainScreen, ItemCommandsNeedAnOpenRegister) {
    loginAs = {QStringLiteral("gerente"), QStringLiteral("4321")};
    start();
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmMenu->FormActivate();
    }
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const std::vector<std::pair<const char*, std::function<void()>>> commands{
        {"Adicionais", [this] { ui().SpeedButton2->click(); }},
        {"Com Adicionais", [this] { ui().Label122->click(); }},
        {"Exceções", [] { FrmMenu->ViagemClick(); }},
        {"1/3", [this] { ui().ButMeio->click(); }},
        {"Ver comandos", [this] { ui().Vercomandos1->trigger(); }},
    };
    for (const auto& [name, run] : commands) {
        const qsizetype before = script.shown().size();
        run();
        EXPECT_EQ(script.texts().mid(before), QStringList{QStringLiteral("Caixa não aberto")}) << name;
    }
}

TEST_F(MainScreen, TheKitchenTextBoxShowsAndSavesTheCurrentItemsText) {
    start();
    FrmMenu->FormActivate();
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("X-TUDO"), Currency(1), Currency(20),
            QStringLiteral(" \rSEM CEBOLA"));
    FrmMenu->SQL();
    EXPECT_EQ(ui().DBEdit1->text(), QStringLiteral(" ↵SEM CEBOLA"));
    ui().DBEdit1->setFocus();
    ui().DBEdit1->setText(QStringLiteral(" ↵SEM CEBOLA ↵BEM PASSADO"));
    QTest::keyClick(ui().DBEdit1, Qt::Key_Return);
    EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where Descricao = :PAR1"),
                         {{"PAR1", QStringLiteral("X-TUDO")}})
                  .toString(),
              QStringLiteral(" \rSEM CEBOLA \rBEM PASSADO"));
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

// A touch counter has no keys to type into the kitchen-text box: one touch
// on it asks the item's note with the whole on-screen keyboard and adds it
// as F8 does (the add-ons' mark stays), and the cursor goes back to the
// code field, on the wide and the compact screen alike.
TEST_F(MainScreen, OneTouchOnTheKitchenTextBoxAsksTheNoteOnTheScreensKeyboard) {
    start();
    FrmMenu->FormActivate();
    FrmMenu->show();
    for (QLineEdit* box : {ui().DBEdit1, ui().DBEdit2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        {
            // No item yet: said, nothing asked.
            test::ScriptedDialogs script;
            script.answer(DialogButton::Ok, QStringLiteral("Você deve ter um item lançado"));
            QTest::mouseClick(box, Qt::LeftButton);
        }
        addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("X-TUDO"), Currency(1), Currency(20),
                QStringLiteral("*"));
        FrmMenu->SQL();
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("SEM CEBOLA"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para o produto"));
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].request.keys, InputKeys::Text);
        EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where Descricao = :PAR1"),
                             {{"PAR1", QStringLiteral("X-TUDO")}})
                      .toString(),
                  QStringLiteral("* (E) SEM CEBOLA"));
        EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
        db->execute(QStringLiteral("delete from VendaDados"));
        FrmMenu->SQL();
    }
}

TEST_F(MainScreen, TheFlavourCommandAsksTheCountFirst) {
    start();
    FrmMenu->FormActivate();
    writeStationFile(QStringLiteral("Qtd.txt"), "2");
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("5"), DialogButton::Ok, QStringLiteral("Digite a quantidade de sabores"))
        .answer(DialogButton::Ok, QStringLiteral("Você só pode informar até 3 sabores"));
    ui().ButMeio->click();
    EXPECT_EQ(station::value(QStringLiteral("Qtd.txt")), QStringLiteral("2"));
}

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
