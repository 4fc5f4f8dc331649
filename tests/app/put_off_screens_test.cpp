// Screens start-up makes once the login window shows, or when first read.
#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <utility>

#include "app/frm_aviso.h"
#include "app/frm_confirma_venda.h"
#include "app/frm_login.h"
#include "app/pass_dlg.h"
#include "app/startup.h"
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
#include "sale/frm_adicionais.h"
#include "sale/frm_cardapio.h"
#include "sale/frm_comandos.h"
#include "support/dialog_script.h"

namespace {

// Each screen made after the login shows: whether it exists now (making
// nothing), and a read of its instance as any caller makes it.
struct PutOff {
    // Streamed into the expectations, so a failure inside a loop over the screens tells which
    // screen it was.
    const char* name;
    std::function<QObject*()> made;
    std::function<QObject*()> read;
};

// The size of this list is compared with putOffScreenCount(), so a screen newly put off by
// start-up needs an entry here or the count checks fail. The lambdas reach the global instances
// when they are called, not when the table is built, so building it makes no screen.
const std::vector<PutOff>& putOffScreens() {
    static const std::vector<PutOff> all = {
        {"FrmPendentes", [] { return FrmPendentes.made(); }, [] { return FrmPendentes.get(); }},
        {"PasswordDlg1", [] { return PasswordDlg1.made(); }, [] { return PasswordDlg1.get(); }},
        {"PasswordDlg", [] { return PasswordDlg.made(); }, [] { return PasswordDlg.get(); }},
        {"Pass", [] { return Pass.made(); }, [] { return Pass.get(); }},
        {"PassDLG", [] { return PassDLG.made(); }, [] { return PassDLG.get(); }},
        {"FrmAviso", [] { return FrmAviso.made(); }, [] { return FrmAviso.get(); }},
        {"FrmFechamento", [] { return FrmFechamento.made(); }, [] { return FrmFechamento.get(); }},
        {"FrmComandos", [] { return FrmComandos.made(); }, [] { return FrmComandos.get(); }},
        {"FrmDesconto", [] { return FrmDesconto.made(); }, [] { return FrmDesconto.get(); }},
        {"FrmAdicionais", [] { return FrmAdicionais.made(); }, [] { return FrmAdicionais.get(); }},
        {"FrmCardapio", [] { return FrmCardapio.made(); }, [] { return FrmCardapio.get(); }},
        {"FrmCadCli", [] { return FrmCadCli.made(); }, [] { return FrmCadCli.get(); }},
        {"FiltrarVendas", [] { return FiltrarVendas.made(); }, [] { return FiltrarVendas.get(); }},
        {"FrmBairro", [] { return FrmBairro.made(); }, [] { return FrmBairro.get(); }},
        {"FrmTroco", [] { return FrmTroco.made(); }, [] { return FrmTroco.get(); }},
        {"FrmTroco2", [] { return FrmTroco2.made(); }, [] { return FrmTroco2.get(); }},
        {"FrmAdicionail", [] { return FrmAdicionail.made(); }, [] { return FrmAdicionail.get(); }},
        {"FrmConfirmaVenda", [] { return FrmConfirmaVenda.made(); }, [] { return FrmConfirmaVenda.get(); }},
        {"FrmImportaNFCE", [] { return FrmImportaNFCE.made(); }, [] { return FrmImportaNFCE.get(); }},
        {"FormNFCE", [] { return FormNFCE.made(); }, [] { return FormNFCE.get(); }},
    };
    return all;
}

// Screens made but hidden are top-level widgets too, so the visibility test is what separates a
// screen that exists from one that shows.
QList<QWidget*> visibleWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out << w;
    return out;
}

// Each test begins after a complete start-up and ends with its screens destroyed, because the
// instances are globals that the next test would otherwise inherit.
class PutOffScreens : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runner.run()); }
    void TearDown() override {
        // Comes before the checks below, which expect nothing to be left, neither made nor still
        // waiting to be made. One test has already called it by then, so a second call in a row
        // has to be harmless.
        zv::destroyScreens();
        for (const PutOff& s : putOffScreens()) EXPECT_EQ(s.made(), nullptr) << s.name;
        EXPECT_EQ(zv::putOffScreenCount(), 0);
        EXPECT_TRUE(visibleWindows().isEmpty());
    }
    zv::test::ScriptedDialogs dialogs;
    // Empty DataModuleSteps leave the data module's two steps out, so these tests run without a
    // database.
    zv::StartupRunner runner{zv::programSteps(zv::DataModuleSteps{})};
};

TEST_F(PutOffScreens, AreMadeOnTheirFirstReadAndTheSameOneAfter) {
    EXPECT_EQ(zv::putOffScreenCount(), static_cast<int>(putOffScreens().size()));
    for (const PutOff& s : putOffScreens()) {
        // Checked inside the loop rather than before it, so it also fails when reading an earlier
        // screen made this one along the way.
        ASSERT_EQ(s.made(), nullptr) << s.name << " is made only when something reaches it";
        QObject* first = s.read();
        ASSERT_NE(first, nullptr) << s.name;
        EXPECT_EQ(s.made(), first) << s.name;
        EXPECT_EQ(s.read(), first) << s.name << " is made once";
    }
    // Each first read takes one screen off the count, so after a read of each entry none is
    // waiting.
    EXPECT_EQ(zv::putOffScreenCount(), 0);
    // As start-up made them: with their captions, hidden, owned by nobody.
    EXPECT_EQ(PasswordDlg1->windowTitle(), QStringLiteral("Senha Administrador"));
    EXPECT_EQ(Pass->windowTitle(), QStringLiteral("Senha"));
    // Goes through made() so that the loop looks at what the reads above produced and makes
    // nothing itself.
    for (const PutOff& s : putOffScreens()) {
        auto* w = qobject_cast<QWidget*>(s.made());
        ASSERT_NE(w, nullptr) << s.name;
        EXPECT_FALSE(w->isVisible()) << s.name;
        EXPECT_EQ(w->parent(), nullptr) << s.name;
    }
}

TEST_F(PutOffScreens, AreMadeOneByOneOnceTheLoginWindowShows) {
    // Nothing is made while nothing shows.
    QCoreApplication::processEvents();
    // Start-up has run and events have been handled, yet the count is still the full list: the
    // login window has to be visible before the making begins.
    EXPECT_EQ(zv::putOffScreenCount(), static_cast<int>(putOffScreens().size()));

    ASSERT_NE(FrmLogin, nullptr);
    FrmLogin->show();
    QElapsedTimer clock;
    clock.start();
    // The screens are made from the event loop, so events must be pumped for the count to fall.
    // The limit of 20 seconds turns a screen that is never made into a failed check below instead
    // of a test that hangs.
    while (zv::putOffScreenCount() > 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(zv::putOffScreenCount(), 0);
    for (const PutOff& s : putOffScreens()) EXPECT_NE(s.made(), nullptr) << s.name;
    EXPECT_EQ(visibleWindows(), QList<QWidget*>{FrmLogin}) << "none of them shows";
    FrmLogin->hide();
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(PutOffScreens, ThoseNeverReachedAreNotMadeWhenTheProgramEnds) {
    // A screen that reads another as it goes must not make it then.
    TFrmTroco* payment = FrmTroco;
    // Turning the instance into a plain pointer was a read, so this one screen exists while the
    // others are still waiting when the destruction starts.
    ASSERT_NE(payment, nullptr);
    zv::destroyScreens();
    EXPECT_EQ(FrmTroco, nullptr);
    // read() makes a screen while the program runs. After destroyScreens() it must give null
    // instead, or a destructor that reads another instance would bring a screen back.
    for (const PutOff& s : putOffScreens()) EXPECT_EQ(s.read(), nullptr) << s.name;
    EXPECT_EQ(zv::screenCount(), 0);
}

TEST_F(PutOffScreens, TheInstanceReadsAsThePointerItStandsFor) {
    // Compared with a screen that exists, a screen still to be made is not it
    // and is not made for the comparison.
    TFormNFCE other;
    // The comparison can be answered without making anything: a screen that does not exist yet
    // cannot be the one at this address.
    EXPECT_FALSE(FormNFCE == &other);
    EXPECT_EQ(FormNFCE.made(), nullptr);
    // Compared with null, it is made: it counts as existing.
    EXPECT_TRUE(FormNFCE != nullptr);
    TFormNFCE* made = FormNFCE.made();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(FormNFCE == made);

    // Set by hand, the instance is what was set and nothing is made for it.
    ASSERT_EQ(FrmDesconto.made(), nullptr);
    TFrmDesconto mine;
    // Assigning a pointer ends the waiting state, so get() returns the assigned object. It is a
    // local, so the instance is set back to null before it goes out of scope.
    FrmDesconto = &mine;
    EXPECT_FALSE(FrmDesconto.putOff());
    EXPECT_EQ(FrmDesconto.get(), &mine);
    FrmDesconto = nullptr;
    // Unlike the comparison with null above, this one makes nothing: a null that was assigned is a
    // value, not a screen still to be made.
    EXPECT_EQ(FrmDesconto, nullptr);

    // A copy is a read.
    const zv::ScreenInstance<TFrmComandos> copy = FrmComandos;
    // The copy was taken while FrmComandos was still waiting. Copying made the screen, so both
    // hold the same pointer instead of each making its own.
    EXPECT_NE(copy.made(), nullptr);
    EXPECT_EQ(copy.made(), FrmComandos.made());
}

}  // namespace
