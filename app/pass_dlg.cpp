/*
 * Builds the tab code prompt, which starts empty at each showing, and makes two password prompts
 * that differ only in object name and caption. The two factory functions only create a prompt;
 * they neither show it nor set the instances defined here.
 */
#include "app/pass_dlg.h"

#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "platform/password_dialog.h"
#include "ui_pass_dlg.h"

zv::ScreenInstance<TPassDLG> PassDLG;
zv::ScreenInstance<TPasswordDlg> PasswordDlg1;
zv::ScreenInstance<TPasswordDlg> Pass;

TPassDLG::TPassDLG(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TPassDLG>()) {
    ui->setupUi(this);
    ui->OKBtn->setText(zv::buttonCaption(zv::DialogButton::Ok));
    ui->CancelBtn->setText(zv::buttonCaption(zv::DialogButton::Cancel));
    ui->Keyboard->setTarget(ui->Password);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TPassDLG::~TPassDLG() = default;

// A code of blanks alone comes back empty; text typed before a cancel can still be read until the
// next showing.
QString TPassDLG::code() const { return ui->Password->text().trimmed(); }

void TPassDLG::showEvent(QShowEvent* event) {
    zv::emptyField(ui->Password);
    ui->Password->setFocus();
    QDialog::showEvent(event);
}

namespace zv {
namespace {

TPasswordDlg* passwordPrompt(const char* objectName, const QString& caption) {
    // Created without a parent, so the caller has to see to its deletion.
    auto* dlg = new TPasswordDlg();
    dlg->setObjectName(QString::fromLatin1(objectName));
    dlg->setWindowTitle(caption);
    return dlg;
}

}  // namespace

TPasswordDlg* newPasswordDlg1() {
    return passwordPrompt("PasswordDlg1", QStringLiteral("Senha Administrador"));
}
TPasswordDlg* newPass() { return passwordPrompt("Pass", QStringLiteral("Senha")); }

}  // namespace zv
