/*
 * Records how the prompt was closed besides what was typed. The buttons set closedBy_ before they
 * close the dialog, since rejected() is emitted inside reject() and its handler fills in only a
 * value that is still None. Each showing resets both the text and this state.
 */
#include "platform/password_dialog.h"

#include <QKeyEvent>

#include "ui_password_dialog.h"

zv::ScreenInstance<TPasswordDlg> PasswordDlg;

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TPasswordDlg>()) {
    ui->setupUi(this);
    ui->OKBtn->setText(zv::buttonCaption(zv::DialogButton::Ok));
    ui->CancelBtn->setText(zv::buttonCaption(zv::DialogButton::Cancel));
    ui->Keyboard->setTarget(ui->Password);
    connect(ui->OKBtn, &QPushButton::clicked, this, [this] {
        closedBy_ = zv::DialogButton::Ok;
        accept();
    });
    connect(ui->CancelBtn, &QPushButton::clicked, this, [this] {
        closedBy_ = zv::DialogButton::Cancel;
        reject();
    });
    connect(this, &QDialog::rejected, this, [this] {
        // Escape is the Cancel button's key; the close box is no button.
        if (closedBy_ == zv::DialogButton::None && escapePressed_) closedBy_ = zv::DialogButton::Cancel;
    });
}

TPasswordDlg::~TPasswordDlg() = default;

void TPasswordDlg::setPrompt(const QString& prompt) { ui->Label1->setText(prompt); }

QString TPasswordDlg::password() const { return ui->Password->text(); }

void TPasswordDlg::showEvent(QShowEvent* event) {
    // Each showing starts with an empty field.
    ui->Password->clear();
    ui->Password->setFocus();
    closedBy_ = zv::DialogButton::None;
    escapePressed_ = false;
    QDialog::showEvent(event);
}

void TPasswordDlg::keyPressEvent(QKeyEvent* event) {
    // Noted before the base class handles the key, because QDialog rejects from within that call
    // and the rejected() handler reads the flag.
    if (event->key() == Qt::Key_Escape) escapePressed_ = true;
    QDialog::keyPressEvent(event);
}
