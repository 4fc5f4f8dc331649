// The login window "Login do sistema": the list of users, the password and
// "Ok" / "Cancelar". It cannot close without a valid login: its closing
// check refuses an empty or wrong user and password. "Cancelar" and Escape
// end the program.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmLogin;
}

class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* parent = nullptr);
    ~TFrmLogin() override;

    std::unique_ptr<Ui::TFrmLogin> ui;

    // The user name chosen in the list; empty until a name is clicked.
    const QString& userName() const { return userName_; }
    // Fills the user list from the users' table.
    void loadUsers();

    // Handlers.
    void OkClick();
    void CancelarClick();
    void DBLookupListBox1Click();
    void FormKeyDown(QKeyEvent* event);
    // The closing check: true when the window may close.
    bool FormCloseQuery();

    void done(int result) override;

    // The user who logged in last in this run of the program.
    static QString& lastUser();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString userName_;
    bool loggedIn_ = false;  // OK has logged in during this showing
    bool ending_ = false;    // the program is ending
};

// The instance created at start-up; null before.
extern TFrmLogin* FrmLogin;
