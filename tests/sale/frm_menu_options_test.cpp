// The main sale screen's options and station files: each option writes and
// deletes its file and comes back after a restart, radio pairs ask for a
// restart, the files of values read at creation, showing and activation, and
// what stands for a file missing or wrong.
#include <QCheckBox>
#include <QRadioButton>

#include <string_view>

#include "main_screen.h"
#include "station/station_settings.h"

using namespace zv;
using zv::test::MainScreen;

// Drives the main sale screen against a folder of small station files and checks three things: the
// state of its controls, the files on disk and the dialogs shown. A test puts files in the folder,
// calls start() to build and show the form, then works the controls. Activation is a separate
// step, which tests call through FormActivate when they need the login, the ports or the notice
// about bad files. restart() builds a new form over the same folder, so a widget pointer taken
// earlier must be looked up again. A ScriptedDialogs object plays the operator while it is in
// scope and keeps the texts shown in order.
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
        // The string_view compares the characters; == between plain char pointers would compare
        // addresses.
        return o.when != station::When::Use && std::string_view(o.control) != "CHNaoImprimir";
    };
    // Each option switched on writes its file.
    for (const station::FlagOption& o : station::flagOptions()) {
        QCheckBox* box = boxOf(o);
        // findChild returns null when the table names a control the form lacks or one that is not
        // a check box; the assertion ends the test before the click uses it.
        ASSERT_NE(box, nullptr) << o.control;
        // A click toggles the box, so this also relies on the box being off beforehand: one
        // already on would go off and fail the next check.
        box->click();
        // Checked right after its own click because a later option may undo it: CHNaoImprimir
        // passes here and is off by the end of the loop, so the table has to list it before the
        // option that switches it off.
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
        // boxOf reads FrmMenu at the time of the call, so it finds the boxes of the new form. The
        // bool adds 0 or 1 to the count.
        on += boxOf(o)->isChecked();
        if (atStart(o)) {
            EXPECT_TRUE(boxOf(o)->isChecked()) << o.control << " after a restart";
        }
    }
    // The table thus holds 31 + 1 + 2 = 34 options, and a new one read at start makes this 32. The
    // count also catches a tables page option that comes on too early, which the loop above does
    // not check.
    EXPECT_EQ(on, 31);  // all but CHNaoImprimir and the two of the tables page
    // Switched off, each deletes its file; "Não Imprimir" switched on.
    for (const station::FlagOption& o : station::flagOptions()) {
        // The skipped boxes are off at this point although two of them still have their files; a
        // click would switch them on instead.
        if (!atStart(o)) continue;
        boxOf(o)->click();
        EXPECT_FALSE(boxOf(o)->isChecked()) << o.control;
        EXPECT_FALSE(stationFile(QString::fromLatin1(o.file))) << o.file;
    }
    // Only now can this option be seen to survive a restart, since "Imprimir Sempre" is off and no
    // longer clears it.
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
    // Written in small letters here and asked for as ChAtualizaAuto.txt at the end: letter case in
    // the name must not matter.
    writeStationFile(QStringLiteral("chatualizaauto.txt"));
    writeStationFile(QStringLiteral("CHPerguntaAtualiza.txt"));
    start();
    EXPECT_FALSE(ui().ChAtualizaAuto->isChecked());
    ui().PageControl2->setCurrentWidget(ui().TabSheet7);
    EXPECT_TRUE(ui().ChAtualizaAuto->isChecked());
    EXPECT_TRUE(ui().CHPerguntaAtualiza->isChecked());
    EXPECT_TRUE(FrmMenu->Timer3->isActive());
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    // Leaving the page unticks the box and stops the timer but must keep the file. If this
    // unticking were handled like the operator's own click, the option would be lost for the next
    // visit.
    EXPECT_FALSE(ui().ChAtualizaAuto->isChecked());
    EXPECT_FALSE(FrmMenu->Timer3->isActive());
    EXPECT_TRUE(station::flag(QStringLiteral("ChAtualizaAuto.txt")));
}

TEST_F(MainScreen, RadioPairsWriteOrDeleteTheirFileOnlyOnAChangeAndAskForARestart) {
    // One pair of radio buttons standing for one file: the first is selected while the file
    // exists, the second while it does not.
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
        // Looked up in each round because the restart further down deletes the form the previous
        // round used.
        auto* present = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.present));
        auto* absent = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.absent));
        ASSERT_TRUE(present && absent);
        EXPECT_TRUE(absent->isChecked()) << c.absent << " is the start without the file";
        // An empty text must give an empty list; a list holding one empty string would not equal
        // the texts of a script that showed nothing.
        auto messages = [](const char* m) { return *m ? QStringList{QString::fromUtf8(m)} : QStringList{}; };
        {
            test::ScriptedDialogs script;
            script.acknowledgeMessages();
            present->click();
            EXPECT_TRUE(stationFile(QString::fromLatin1(c.file))) << c.file;
            EXPECT_EQ(script.texts(), messages(c.presentMessage)) << c.present;
        }
        {
            // Clicking a radio button that is already checked still emits clicked() but not
            // toggled(), so a repeated choice has to be told apart from a change.
            test::ScriptedDialogs script;  // selected again: nothing
            present->click();
        }
        {
            test::ScriptedDialogs script;
            script.acknowledgeMessages();
            restart();
            // The old pointers went with the old form, so both buttons are fetched again before
            // use.
            present = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.present));
            absent = FrmMenu->findChild<QRadioButton*>(QString::fromLatin1(c.absent));
            EXPECT_TRUE(present->isChecked()) << c.present << " after a restart";
            // Selecting the button from its file at start must not count as the operator's change,
            // or the restart message would appear at each start.
            EXPECT_TRUE(script.texts().isEmpty()) << "reading the file writes nothing";
            absent->click();
            EXPECT_FALSE(stationFile(QString::fromLatin1(c.file))) << c.file;
            EXPECT_EQ(script.texts(), messages(c.absentMessage)) << c.absent;
        }
    }
    // The form here comes from the last round's restart. Touch.tvk was deleted in the first round,
    // so that start found no file and opened TabSheet3.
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
    // Start-up does more than read here: the losing option's file is deleted too, so the folder
    // never keeps both.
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
    // The user is set directly, without activating the form, so no login window or new sale takes
    // part.
    loginState().user = QStringLiteral("caixa");  // ExcluirLimpar "Não"
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1234"));  // an operator's password
        ui().CHVend->click();
        // Three texts in order: the refusal with its advice, the password prompt, then the
        // rejection of 1234. The first and last are acknowledged, the middle one takes the
        // scripted answer.
        EXPECT_EQ(script.texts(),
                  (QStringList{"Você não tem permissão para desligar \"Solicitar vendedor\". Peça a um "
                               "supervisor que digite a senha dele.",
                               "Senha de um supervisor (com permissão de excluir) para desligar \"Solicitar "
                               "vendedor\"",
                               "Senha incorreta ou usuário não tem permissão."}));
        // The click has already unticked the box by the time the password is asked, so a refusal
        // has to tick it again and leave the file alone.
        EXPECT_TRUE(ui().CHVend->isChecked());
        EXPECT_TRUE(stationFile(QStringLiteral("chVend.txt")));
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // The button decides, not the text: a correct password with Cancel changes nothing.
        script.answerText(QStringLiteral("4321"), DialogButton::Cancel);  // the right one, cancelled
        ui().CHVend->click();
        EXPECT_TRUE(ui().CHVend->isChecked());
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // The password authorises this one action while the logged-in user is still "caixa".
        script.answerText(QStringLiteral("4321"));
        ui().CHVend->click();
        EXPECT_FALSE(ui().CHVend->isChecked());
        EXPECT_FALSE(stationFile(QStringLiteral("ChVend.txt")));
    }
    // Switches the question on again, which asks for no password, so that the last click has
    // something to switch off.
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
    // Shares its master with CheckBox11. ChPreco is already on, so the copy must set it rather
    // than flip it, or it would go off here.
    ui().CheckBox10->click();
    EXPECT_TRUE(ui().ChPreco->isChecked());
    ui().CheckBox6->click();
    EXPECT_TRUE(ui().CH1->isChecked());
    ui().CheckBox5->click();
    EXPECT_TRUE(ui().ChSomarSub->isChecked());
    ui().CheckBox14->click();
    EXPECT_TRUE(ui().ChLetras->isChecked());
    // Setting the master through its copy also writes the master's file.
    EXPECT_TRUE(stationFile(QStringLiteral("ChLetras.txt")));
}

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
    // One of the names is in capitals, and its value is still expected on the screen.
    for (const auto& [name, content] : files) writeStationFile(QString::fromLatin1(name), content);
    start();
    // Blanks and line ends around a value are cut, while the blank inside the name stays; likewise
    // "3\r\n" becomes "3" below.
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
    // Until this call Comando showed LPT1 although Print1.txt was already there, so start() alone
    // does not read the ports.
    FrmMenu->FormActivate();
    EXPECT_EQ(ui().Comando->text(), "/dev/usb/lp0");
    EXPECT_EQ(ui().Comando2->text(), "/dev/usb/lp1");
    EXPECT_TRUE(stationFile(QStringLiteral("ComandoAbreFecha.txt")));
    EXPECT_EQ(ui().ComandoAbreFecha->text(), "");
    writeStationFile(QStringLiteral("Print1.txt"), "/dev/usb/lp9");
    FrmMenu->FormActivate();
    // The file changed between two activations, and the new port is taken up without a restart.
    EXPECT_EQ(ui().Comando->text(), "/dev/usb/lp9");
}

TEST_F(MainScreen, MissingOrWrongFilesStandForTheirDefaultsWithOneNotice) {
    for (const char* f : {"Cli.txt", "Print1.txt", "Localcomanda3.txt", "EAN.txt"}) QFile::remove(dir.filePath(f));
    // Present but not a number, so it counts as wrong and the rows fall back to 4 below.
    writeStationFile(QStringLiteral("Col.tvk"), "três");
    start();
    EXPECT_EQ(ui().Memo3->text(), "CONSUMIDOR");
    EXPECT_EQ(FrmMenu->touchRows(), 4);
    EXPECT_EQ(FrmMenu->touchColumns(), 6);
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->FormActivate();
    // The second activation shows that the notice is not repeated and that no second login sale is
    // made.
    FrmMenu->FormActivate();
    // The single notice gathers files read at different moments: Col.tvk and Cli.txt during
    // start(), Print1.txt at activation. The assertion also guards the index used next.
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
    // The names are crossed: the height, 5, goes to Col.tvk and the width, 8, to Row.tvk. Swapping
    // them would turn the grid of existing stations. The dereference needs the file to exist.
    EXPECT_EQ(*station::value(QStringLiteral("Col.tvk")), "5");
    EXPECT_EQ(*station::value(QStringLiteral("Row.tvk")), "8");
    // Not a number, so the button must leave the 5 in Col.tvk; the restart then gives 5 rows and 8
    // columns.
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
    // The field on the screen follows at once, without another activation.
    EXPECT_EQ(ui().Comando->text(), "/dev/usb/lp3");
    FrmMenu->SpeedCorteClick();
    FrmMenu->SpeedNegritoClick();
    EXPECT_TRUE(stationFile(QStringLiteral("Corte.tvk")));
    EXPECT_TRUE(stationFile(QStringLiteral("Negrito.tvk")));
    // The first two texts are the port prompts, one cancelled and one answered. The cancelled one
    // adds no message, so five texts are expected in all and the last three are compared.
    EXPECT_EQ(script.texts().mid(2),
              (QStringList{"Comando alterado com sucesso", "Arquivo criado com sucesso",
                           "Arquivo criado com sucesso"}));
}
