// The password prompt "Senha" used for supervisor approval and the closing
// checks: a masked field, "OK" and "Cancelar", and the on-screen keyboard.
// Shown through zv::dialogs::password(); one instance is made at start-up.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/dialogs.h"
#include "platform/screen_instance.h"

namespace Ui {
class TPasswordDlg;
}

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    ~TPasswordDlg() override;

    void setPrompt(const QString& prompt);
    QString password() const;
    // The button that closed the dialog the last time: Ok, Cancel (also
    // Escape), or None (the window's close box).
    zv::DialogButton closedBy() const { return closedBy_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TPasswordDlg> ui;
    zv::DialogButton closedBy_ = zv::DialogButton::None;
    bool escapePressed_ = false;
};

// The instance created at start-up; null before.
extern zv::ScreenInstance<TPasswordDlg> PasswordDlg;
