// The login window used as an operator uses it, for stations whose start-up
// shows it.
#pragma once

#include <QString>

#include "app/frm_login.h"
#include "ui_frm_login.h"

namespace zv::test {

// Chooses `user` in the window's list, types `password` and presses OK.
inline void logInThroughTheWindow(const QString& user, const QString& password) {
    if (!FrmLogin) FrmLogin = new TFrmLogin();
    FrmLogin->loadUsers();
    const auto found = FrmLogin->ui->DBLookupListBox1->findItems(user, Qt::MatchExactly);
    if (!found.isEmpty()) FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.first());
    FrmLogin->ui->Edit1->setText(password);
    FrmLogin->OkClick();
}

}  // namespace zv::test
