/*
 * Runs the program's start-up and checks what it shows, what it makes and what it leaves behind
 * when a step fails. Most tests build a step list with programSteps() and hand it to a
 * StartupRunner, then read back its texts, gauge and failure; one runs the steps itself to learn
 * which screen appears after which text. The two data module steps are passed in as functions, so
 * the tests can record them, make them throw or leave them out without a database. The screens are
 * global instances shared by the tests, so they have to be destroyed before another start-up
 * begins. Reading a screen that start-up has put off makes it, so a check against null can itself
 * create the screen it looks at.
 */
#include "app/startup.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <stdexcept>

#include "app/apres.h"
#include "app/frm_aviso.h"
#include "app/frm_confirma_venda.h"
#include "app/frm_login.h"
#include "app/pass_dlg.h"
#include "app/startup_steps.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "payment/frm_desconto.h"
#include "payment/frm_fechamento.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "platform/password_dialog.h"
#include "platform/style.h"
#include "sale/frm_adicionais.h"
#include "sale/frm_cardapio.h"
#include "sale/frm_comandos.h"
#include "sale/frm_ean.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_impresso.h"
#include "sale/frm_menu.h"
#include "support/dialog_script.h"
#include "ui_frm_confirma_venda.h"

namespace {

using zv::StartupRunner;
using zv::StartupStep;

const char* const kConnecting = "Conectando ao banco de dados.............";
// Shown twice in a start-up, first for the main window and again near the end for
// FrmConfirmaVenda, so the text alone does not identify a step.
const char* const kMenu = "Criando Menu principal do software...";
const char* const kOpening = "Abrindo o programa...";

// Every splash text of a complete start-up, in order; each "Criando ..."
// row after the first seven creates one screen.
const QStringList& completeOrder() {
    // Holds 26 texts while the gauge of the same start-up ends at 25, so texts and gauge steps are
    // not one to one. A change to the steps has to be made in both expectations.
    static const QStringList texts = {
        kConnecting,
        kMenu,
        "Criando Lançamentos bancários...",
        "Criando formulários...",
        "Criando Login do sistema...",
        "Criando Passrword...",
        "Criando FrmAviso...",
        "Criando FrmImpresso...",
        "Criando Fechamento...",
        "Criando FrmComandos...",
        "Criando FrmDesconto...",
        "Criando ambiente de mesas...",
        "Criando Adicionais...",
        "Criando Cardapio...",
        "Criando CadCli...",
        "Criando FiltrarVendas...",
        "Criando Bairro...",
        "Criando EAN...",
        "Criando FrmFormas...",
        "Criando FrmTroco...",
        "Criando Adicional...",
        "Criando FrmPgtoCartoes...",
        kMenu,
        "Criando ImportaNFCE...",
        "Criando FormNFCE...",
        kOpening,
    };
    return texts;
}

// Walks the whole list once and looks for each text of the part after the previous match, so order
// counts and gaps are allowed. An empty part is accepted.
bool isSubsequence(const QStringList& part, const QStringList& whole) {
    int j = 0;
    for (const QString& p : part) {
        while (j < whole.size() && whole[j] != p) ++j;
        // The rest of the list was searched without a match: the text is absent or stands before
        // an earlier match.
        if (j == whole.size()) return false;
        // Moves past the match so that one entry cannot serve twice. The menu text, for example,
        // may appear twice in the part because the complete order has it twice, but a third one
        // would fail.
        ++j;
    }
    return true;
}

QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    // Kept in a const variable so that the range loop does not detach Qt's shared list.
    const auto all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible()) out << w;
    return out;
}

class Startup : public ::testing::Test {
protected:
    // Runs after failed tests as well, so a start-up that stopped halfway does not leave its
    // screens to the next test.
    void TearDown() override {
        zv::destroyScreens();
        EXPECT_TRUE(shownWindows().isEmpty());
    }
    zv::test::ScriptedDialogs dialogs;
};

TEST_F(Startup, CompleteStartUpShowsTheTextsInOrderAndEndsTheGaugeAt25) {
    // The two empty lambdas do nothing but still count as steps. With DataModuleSteps{} they would
    // be left out and the gauge would end at 23.
    StartupRunner runner(zv::programSteps({[] {}, [] {}}));
    ASSERT_TRUE(runner.run());
    EXPECT_EQ(runner.texts(), completeOrder());
    EXPECT_EQ(runner.gaugeValue(), 25);
    // Each step runs the bar again from the left, one unit further each time.
    std::vector<int> expected;
    // Builds the sweeps 1, then 1 2, then 1 2 3, up to 1 to 25, which is 325 values in all.
    // Comparing the whole trail catches a bar that jumps to its value or does not start again from
    // the left.
    for (int k = 1; k <= 25; ++k)
        for (int v = 1; v <= k; ++v) expected.push_back(v);
    EXPECT_EQ(runner.gaugeTrail(), expected);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Startup, SplashIsABorderlessWindowWithCaptionGaugeAndPanel) {
    // Set at the end of the step. A failed ASSERT inside the lambda leaves only the lambda, and a
    // step that never runs reports nothing, so the test needs this flag to know that the checks
    // were reached.
    bool checked = false;
    std::vector<StartupStep> steps = {
        {"Criando FrmTroco...",
         [&] {
             // The splash has no global instance and is gone once run() returns, so it is looked
             // up among the visible windows while a step is running.
             TApres* splash = nullptr;
             for (QWidget* w : shownWindows())
                 if (auto* a = qobject_cast<TApres*>(w)) splash = a;
             ASSERT_NE(splash, nullptr);
             EXPECT_EQ(splash->size(), QSize(555, 355));
             EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
             EXPECT_EQ(splash->findChild<QLabel*>("Caption")->text(), "FRENTE DE CAIXA PDV");
             // The range is 100 although a complete start-up ends at 25, so the bar fills a
             // quarter of its width.
             EXPECT_EQ(splash->findChild<QProgressBar*>("Gauge1")->maximum(), 100);
             // The text is up before the screens of its step are made.
             EXPECT_EQ(splash->findChild<QLabel*>("Panel1")->text(), "Criando FrmTroco...");
             checked = true;
         },
         true}};
    StartupRunner runner(steps);
    ASSERT_TRUE(runner.run());
    EXPECT_TRUE(checked);
    // The list had one step that counts, so the gauge stands at 1.
    EXPECT_EQ(runner.gaugeValue(), 1);
}

TEST_F(Startup, ProgramStepsFollowTheOrderAndMakeTheMainWindowFirst) {
    QStringList order;
    zv::DataModuleSteps dm;
    dm.create = [&] {
        order << "DM1";
        // Evaluated while the step runs, when the main window is the next thing to be made. After
        // run() the order could no longer be seen this way.
        EXPECT_EQ(FrmMenu, nullptr) << "the data module comes before every screen";
    };
    dm.openCompany = [&] {
        order << "Empresa";
        // The company record is opened later than the data module is created, once the main window
        // exists.
        EXPECT_NE(FrmMenu, nullptr);
    };
    StartupRunner runner(zv::programSteps(dm));
    ASSERT_TRUE(runner.run());
    // Looser than the equality of the first test: a text left out passes, but one that is moved or
    // unknown fails.
    EXPECT_TRUE(isSubsequence(runner.texts(), completeOrder())) << runner.texts().join(" | ").toStdString();
    EXPECT_EQ(runner.texts().first(), kConnecting);
    EXPECT_EQ(runner.texts().last(), kOpening);
    EXPECT_EQ(order, QStringList({"DM1", "Empresa"}));
    EXPECT_EQ(zv::activeStyle(), "Light");
    ASSERT_NE(FrmMenu, nullptr);
    EXPECT_EQ(zv::mainWindow(), FrmMenu);
    EXPECT_EQ(FrmMenu->windowTitle(), "Zovar PDV");
    EXPECT_FALSE(FrmMenu->isVisible()) << "the message loop shows it, not start-up";
    // PasswordDlg is one of the screens put off until a read, so the comparison itself makes it.
    // What is checked is that start-up has set it up to be made; the same goes for FrmAviso below.
    EXPECT_NE(PasswordDlg, nullptr);
    ASSERT_NE(FrmLogin, nullptr);
    EXPECT_EQ(FrmLogin->windowTitle(), "Login do sistema");
    ASSERT_NE(FrmAviso, nullptr);
    EXPECT_EQ(FrmAviso->windowTitle(), QStringLiteral("C U I D A D O   -   A T E N Ç Ã O"));
    EXPECT_TRUE(shownWindows().isEmpty()) << "the splash is gone";

    zv::destroyScreens();
    // From here on the reads must give null without making a screen again, which the count of zero
    // at the end confirms.
    EXPECT_EQ(FrmMenu, nullptr);
    EXPECT_EQ(PasswordDlg, nullptr);
    EXPECT_EQ(FrmLogin, nullptr);
    EXPECT_EQ(FrmAviso, nullptr);
    EXPECT_EQ(zv::screenCount(), 0);
}

// Each line of the program's own list, run in turn: the screens that
// exist for the first time once it ran, in the order of the list.
TEST_F(Startup, EachLineOfTheProgramsListMakesItsScreens) {
    // The lambdas return a plain pointer, so calling one is a read and makes a screen that was put
    // off. The method relies on a read giving null until the step of that screen has run.
    // TFrmBuscaClienteVendas has no instance of its own and is found as a child of the main
    // window, whose existence is tested first because the table is read again after the
    // destruction.
    const std::pair<const char*, std::function<QObject*()>> instances[] = {
        {"TFrmMenu", [] { return FrmMenu; }},
        {"TFrmEscolhaProdVenda", [] { return FrmEscolhaProdVenda; }},
        {"TFrmBuscaClienteVendas",
         []() -> QObject* { return FrmMenu ? FrmMenu->findChild<TFrmBuscaClienteVendas*>() : nullptr; }},
        {"TFrmPendentes", [] { return FrmPendentes; }},
        {"TFrmLogin", [] { return FrmLogin; }},
        {"TPasswordDlg1", [] { return PasswordDlg1; }},
        {"TPasswordDlg", [] { return PasswordDlg; }},
        {"TPass", [] { return Pass; }},
        {"TPassDLG", [] { return PassDLG; }},
        {"TFrmAviso", [] { return FrmAviso; }},
        {"TFrmImpresso", [] { return FrmImpresso; }},
        {"TFrmFechamento", [] { return FrmFechamento; }},
        {"TFrmComandos", [] { return FrmComandos; }},
        {"TFrmDesconto", [] { return FrmDesconto; }},
        {"TFrmAdicionais", [] { return FrmAdicionais; }},
        {"TFrmCardapio", [] { return FrmCardapio; }},
        {"TFrmCadCli", [] { return FrmCadCli; }},
        {"TFiltrarVendas", [] { return FiltrarVendas; }},
        {"TFrmBairro", [] { return FrmBairro; }},
        {"TEAN", [] { return EAN; }},
        {"TFrmTroco", [] { return FrmTroco; }},
        {"TFrmTroco2", [] { return FrmTroco2; }},
        {"TFrmAdicionail", [] { return FrmAdicionail; }},
        {"TFrmConfirmaVenda", [] { return FrmConfirmaVenda; }},
        {"TFrmImportaNFCE", [] { return FrmImportaNFCE; }},
        {"TFormNFCE", [] { return FormNFCE; }},
    };
    QStringList made;  // "text: screen"
    QSet<QString> seen;
    // A step without a text belongs to the last text shown, so the text is carried over from step
    // to step.
    QString text;
    // The steps are run directly, without a StartupRunner, so that the instances can be looked at
    // between two steps.
    for (const StartupStep& step : zv::programSteps({[] {}, [] {}})) {
        if (!step.text.isEmpty()) text = step.text;
        // A step may hold a text and no function, and calling an empty std::function would throw.
        if (step.run) step.run();
        for (const auto& [name, instance] : instances)
            if (!seen.contains(QString::fromLatin1(name)) && instance()) {
                // A screen is credited to the first step after which it exists and is skipped from
                // then on.
                seen << QString::fromLatin1(name);
                made << text + QStringLiteral(": ") + QString::fromLatin1(name);
            }
    }
    // Several texts of the complete order, such as "Criando FrmFormas...", have no row because no
    // screen of the table appears with them. Others have several rows: the password step alone
    // accounts for four screens. Within one text the order comes from the steps and then from the
    // table.
    const QStringList expected = {
        QString(kMenu) + ": TFrmMenu",
        "Criando formulários...: TFrmEscolhaProdVenda",
        "Criando formulários...: TFrmBuscaClienteVendas",
        "Criando formulários...: TFrmPendentes",
        "Criando Login do sistema...: TFrmLogin",
        "Criando Passrword...: TPasswordDlg1",
        "Criando Passrword...: TPasswordDlg",
        "Criando Passrword...: TPass",
        "Criando Passrword...: TPassDLG",
        "Criando FrmAviso...: TFrmAviso",
        "Criando FrmImpresso...: TFrmImpresso",
        "Criando Fechamento...: TFrmFechamento",
        "Criando FrmComandos...: TFrmComandos",
        "Criando FrmDesconto...: TFrmDesconto",
        "Criando Adicionais...: TFrmAdicionais",
        "Criando Cardapio...: TFrmCardapio",
        "Criando CadCli...: TFrmCadCli",
        "Criando FiltrarVendas...: TFiltrarVendas",
        "Criando Bairro...: TFrmBairro",
        "Criando EAN...: TEAN",
        "Criando FrmTroco...: TFrmTroco",
        "Criando FrmTroco...: TFrmTroco2",
        "Criando Adicional...: TFrmAdicionail",
        QString(kMenu) + ": TFrmConfirmaVenda",
        "Criando ImportaNFCE...: TFrmImportaNFCE",
        "Criando FormNFCE...: TFormNFCE",
    };
    EXPECT_EQ(made, expected) << made.join(" | ").toStdString();
    // The prompts of the password step, each with its caption.
    ASSERT_TRUE(PasswordDlg1 && PasswordDlg && Pass && PassDLG && FrmConfirmaVenda);
    EXPECT_EQ(PasswordDlg1->windowTitle(), QStringLiteral("Senha Administrador"));
    EXPECT_EQ(PasswordDlg->windowTitle(), QStringLiteral("Senha"));
    EXPECT_EQ(Pass->windowTitle(), QStringLiteral("Senha"));
    EXPECT_EQ(FrmConfirmaVenda->ui->BtnAbrir->text(), QStringLiteral("ABRIR NOVA VENDA"));
    // In a dialog the default button is the one that Enter presses, so Enter opens a new sale.
    EXPECT_TRUE(FrmConfirmaVenda->ui->BtnAbrir->isDefault());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join(" | ").toStdString();

    // Every one of them is freed at the end, and its instance set back to null.
    zv::destroyScreens();
    // The same reads that made the screens above must now return null.
    for (const auto& [name, instance] : instances) EXPECT_EQ(instance(), nullptr) << name;
}

TEST_F(Startup, ProgramStepsWithoutTheDataModuleLeaveItsStepsOut) {
    StartupRunner runner(zv::programSteps(zv::DataModuleSteps{}));
    ASSERT_TRUE(runner.run());
    StartupRunner withDataModule(zv::programSteps({[] {}, [] {}}));
    // Both runners are built before this call, but the first one's screens must be gone before the
    // second start-up makes its own.
    zv::destroyScreens();
    ASSERT_TRUE(withDataModule.run());
    // The create and openCompany steps move the gauge by one each.
    EXPECT_EQ(withDataModule.gaugeValue(), runner.gaugeValue() + 2);
}

TEST_F(Startup, AFailingStepShowsItsMessageAndLeavesNoWindow) {
    struct Case {
        const char* where;
        // Chooses which of the two data module steps throws: create, before any screen exists, or
        // openCompany, after the main window was made.
        bool failOnCreate;
        // With a standard exception the user sees its own text. Anything else carries no text that
        // could be shown, so a general sentence is expected.
        bool stdException;
        QString expected;
    } cases[] = {
        {"data module", true, true,
         "Não foi possível conectar ao banco de dados (Vorna.udl): servidor não responde"},
        {"company record, after the main screen", false, true, "Invalid object name 'Empresa'"},
        {"unknown error", true, false, "Erro inesperado ao iniciar o programa."},
    };
    for (const Case& c : cases) {
        // A new script for each case, so that the count of one dialog below covers this case
        // alone.
        zv::test::ScriptedDialogs script;
        // Queued beforehand because the error dialog opens inside run(), where the test can no
        // longer step in.
        script.answer(zv::DialogButton::Ok, c.expected);
        zv::DataModuleSteps dm;
        // Holds the case by reference, which is enough because the steps run within the same pass
        // of the loop.
        auto fail = [&c] {
            if (c.stdException) throw std::runtime_error(c.expected.toStdString());
            throw 42;
        };
        // The step that does not fail gets an empty lambda instead of an empty std::function,
        // which would drop it from the list.
        dm.create = c.failOnCreate ? std::function<void()>(fail) : [] {};
        dm.openCompany = c.failOnCreate ? std::function<void()>([] {}) : std::function<void()>(fail);

        StartupRunner runner(zv::programSteps(dm));
        EXPECT_FALSE(runner.run()) << c.where;
        EXPECT_EQ(runner.failure(), c.expected);
        ASSERT_EQ(script.shown().size(), 1) << c.where;
        EXPECT_EQ(script.shown()[0].request.kind, zv::DialogKind::Error);
        EXPECT_EQ(script.shown()[0].request.text, c.expected);
        // In the second case the main window had already been made when the step threw, so this
        // shows that a failed run destroys what it had created.
        EXPECT_EQ(FrmMenu, nullptr) << c.where;
        EXPECT_EQ(PasswordDlg, nullptr);
        EXPECT_EQ(zv::screenCount(), 0);
        EXPECT_TRUE(shownWindows().isEmpty()) << c.where;
        // The last text must not be reached, since the failure ends the sequence.
        EXPECT_FALSE(runner.texts().contains(kOpening));
    }
}

TEST_F(Startup, ClosingTheMainWindowEndsTheProgram) {
    StartupRunner runner(zv::programSteps(zv::DataModuleSteps{}));
    ASSERT_TRUE(runner.run());
    // The setting belongs to the whole application, so it is saved here and put back at the end
    // for the tests that follow.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    // With Qt's own rule switched off, the end of the event loop has to come from the main window
    // being closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget other;  // another window left open does not keep the program running
    other.show();
    zv::mainWindow()->show();
    // Left to the event loop because a quit requested before exec() has started has no effect.
    QTimer::singleShot(0, [] { zv::mainWindow()->close(); });
    // Ends the loop with 3 if closing the main window does not, so the comparison with 0 fails
    // instead of the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QApplication::exec(), 0);
    other.close();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

}  // namespace
