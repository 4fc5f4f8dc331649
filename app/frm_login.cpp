#include "app/frm_login.h"

#include <QKeyEvent>
#include <QStyle>

#include "app/login.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "ui_frm_login.h"

TFrmLogin* FrmLogin = nullptr;

TFrmLogin::TFrmLogin(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmLogin>()) {
    // Before the window has children: changing the flags later moves them all.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    ui->setupUi(this);
    ui->Ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->Cancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->Ok->setIconSize(QSize(28, 28));
    ui->Cancelar->setIconSize(QSize(28, 28));
    ui->Keyboard->setTarget(ui->Edit1);
    connect(ui->Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ui->Cancelar, &QPushButton::clicked, this, [this] { CancelarClick(); });
    // Enter in the password field (Edit1KeyPress) performs OK.
    connect(ui->Edit1, &QLineEdit::returnPressed, this, [this] { OkClick(); });
    connect(ui->DBLookupListBox1, &QListWidget::itemClicked, this, [this] { DBLookupListBox1Click(); });
    // Arrow keys (and the mouse wheel, which the program turns into them)
    // choose a name as well.
    connect(ui->DBLookupListBox1, &QListWidget::currentTextChanged, this,
            [this](const QString& name) { userName_ = name; });
    for (QWidget* w : {static_cast<QWidget*>(ui->Edit1), static_cast<QWidget*>(ui->DBLookupListBox1)})
        w->installEventFilter(this);
}

TFrmLogin::~TFrmLogin() = default;

QString& TFrmLogin::lastUser() {
    static QString name;
    return name;
}

void TFrmLogin::loadUsers() {
    ui->DBLookupListBox1->clear();
    userName_.clear();
    if (!DM1) return;
    zv::Dataset users(DM1->Database, QStringLiteral("select Usuario from Cad_usu order by Usuario"));
    users.open();
    for (users.first(); !users.eof(); users.next())
        ui->DBLookupListBox1->addItem(users["Usuario"].asString());
    ui->DBLookupListBox1->setCurrentRow(-1);
    userName_.clear();
}

void TFrmLogin::showEvent(QShowEvent* event) {
    loggedIn_ = false;
    ending_ = false;
    zv::emptyField(ui->Edit1);
    try {
        loadUsers();
    } catch (const std::exception& e) {
        zv::dialogs::error(QString::fromUtf8(e.what()));
    }
    // The user who logged in last (the first of the list at start-up) is
    // chosen, and the password field waits for the password; Up and Down in
    // it choose another user.
    QListWidget* users = ui->DBLookupListBox1;
    const auto last = users->findItems(lastUser(), Qt::MatchExactly);
    if (!last.isEmpty())
        users->setCurrentItem(last.first());
    else if (users->count() > 0)
        users->setCurrentRow(0);
    ui->Edit1->setFocus();
    QDialog::showEvent(event);
    // Centred on the main screen.
    if (FrmMenu && FrmMenu->isVisible()) move(FrmMenu->geometry().center() - rect().center());
}

void TFrmLogin::OkClick() {
    if (loggedIn_ || ending_) return;
    zv::UserRecord user;
    const zv::CredentialCheck check = zv::checkCredentials(userName_, ui->Edit1->text(), &user);
    if (check != zv::CredentialCheck::Ok) {
        zv::dialogs::warning(zv::credentialMessage(check));
        return;
    }
    loggedIn_ = true;
    lastUser() = userName_;
    zv::completeLogin(user);
    QDialog::done(QDialog::Accepted);
}

void TFrmLogin::CancelarClick() {
    ending_ = true;
    zv::endProgram();
    QDialog::done(QDialog::Rejected);
}

void TFrmLogin::DBLookupListBox1Click() {
    if (QListWidgetItem* item = ui->DBLookupListBox1->currentItem()) userName_ = item->text();
    ui->Edit1->setFocus();
}

void TFrmLogin::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        CancelarClick();
    }
}

bool TFrmLogin::FormCloseQuery() {
    if (loggedIn_ || ending_) return true;
    zv::UserRecord user;
    const zv::CredentialCheck check = zv::checkCredentials(userName_, ui->Edit1->text(), &user);
    if (check != zv::CredentialCheck::Ok) {
        zv::dialogs::warning(zv::credentialMessage(check));
        return false;
    }
    // Closed with valid fields (the close box): the same login as OK, so
    // that the register, the history and the new sale are not skipped.
    loggedIn_ = true;
    lastUser() = userName_;
    zv::completeLogin(user);
    return true;
}

void TFrmLogin::done(int result) {
    if (FormCloseQuery()) QDialog::done(result);
}

void TFrmLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        FormKeyDown(event);
    else
        QDialog::keyPressEvent(event);
}

bool TFrmLogin::eventFilter(QObject* watched, QEvent* event) {
    // The window sees the keys of its fields first.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            FormKeyDown(key);
            return true;
        }
        QListWidget* users = ui->DBLookupListBox1;
        if (watched == ui->Edit1 && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            users->count() > 0) {
            const int step = key->key() == Qt::Key_Up ? -1 : 1;
            users->setCurrentRow(std::clamp(users->currentRow() + step, 0, users->count() - 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
