// The main sale screen without a display, on the demo station with the
// operator's register open: the screen created and shown as start-up does,
// the program started again on the same station folder, and the login
// window answered with the user and password of the test's choice.
#pragma once

#include <QDateTime>

#include <utility>

#include "platform/clock.h"
#include "support/clock_at.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"

namespace zv::test {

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

}  // namespace zv::test
