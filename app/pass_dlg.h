// The password dialogs made at start-up besides the supervisor prompt
// "Senha" (platform/password_dialog.h): the code prompt of the tab search
// (TPassDLG: the tab's code, "OK" and "Cancelar", the on-screen keyboard),
// and two more instances of the password prompt, "Senha Administrador" and
// "Password Dialog". Tabs are found on the tables page and approvals go
// through the "Senha" prompt, so no operation of the program shows these.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/screen_instance.h"

class TPasswordDlg;

namespace Ui {
class TPassDLG;
}

class TPassDLG : public QDialog {
    Q_OBJECT
public:
    explicit TPassDLG(QWidget* parent = nullptr);
    ~TPassDLG() override;

    std::unique_ptr<Ui::TPassDLG> ui;

    // The code typed; emptied at every showing.
    QString code() const;

protected:
    void showEvent(QShowEvent* event) override;
};

// The instances created at start-up; null before.
extern zv::ScreenInstance<TPassDLG> PassDLG;
extern zv::ScreenInstance<TPasswordDlg> PasswordDlg1;  // "Senha Administrador"
extern zv::ScreenInstance<TPasswordDlg> Pass;          // "Password Dialog"

namespace zv {
// The two further password prompts, each with its own caption.
TPasswordDlg* newPasswordDlg1();
TPasswordDlg* newPass();
}  // namespace zv
