// The login window used as an operator uses it, for stations whose start-up
// shows it.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include "app/frm_login.h"
#include "ui_frm_login.h"

namespace zv::test {

// Chooses `user` in the window's list (a failure of the test when it is
// not listed), types `password` and presses OK.
inline void logInThroughTheWindow(const QString& user, const QString& password) {
    if (!FrmLogin) FrmLogin = new TFrmLogin();
    FrmLogin->loadUsers();
    const auto found = FrmLogin->ui->DBLookupListBox1->findItems(user, Qt::MatchExactly);
    if (found.isEmpty()) {
        ADD_FAILURE() << "the login window does not list " << user.toStdString();
        return;
    }
    FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.first());
    FrmLogin->ui->Edit1->setText(password);
    FrmLogin->OkClick();
}

}  // namespace zv::test
