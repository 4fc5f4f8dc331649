/*
 * Runs a modal prompt on a local dialog and hands back the text left in its field. Buttons and
 * keys meet in the same click handlers, because an event filter on the child widgets passes key
 * presses to FormKeyDown first. The dialog's result code is ignored by ask and askPicker, so
 * whatever closes the prompt must first leave the right text in the field.
 */
#include "sale/frm_quantidade.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/dialogs.h"
#include "sale/frm_balanca.h"
#include "sale/item_entry.h"
#include "sale/quantity_scale.h"
#include "ui_frm_balanca.h"
#include "ui_frm_quantidade.h"

TFrmQuantidade::TFrmQuantidade(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmQuantidade>()) {
    ui->setupUi(this);
    ui->Teclado->setKeyboardLayout(zv::TouchKeyboard::Layout::Numeric);
    ui->Teclado->setTarget(ui->Edit1);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmQuantidade::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFrmQuantidade::Button3Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmQuantidade::Button2Click);
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TFrmQuantidade::CheckBox2Click);
    // Keys reach the form before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    ui->Edit1->selectAll();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TFrmQuantidade::~TFrmQuantidade() = default;

QString TFrmQuantidade::ask(const QString& caption, Mode mode, const QString& initial) {
    TFrmQuantidade dialog(QApplication::activeWindow());
    dialog.ui->Label1->setText(caption);
    dialog.ui->Edit1->setText(initial);
    dialog.ui->Edit1->selectAll();
    dialog.setMode(mode);
    dialog.exec();
    return dialog.ui->Edit1->text();
}

zv::PickerQuantity TFrmQuantidade::askPicker(Currency price) {
    TFrmQuantidade dialog(QApplication::activeWindow());
    // Must be set before exec, since ticking the box copies this price into the field.
    dialog.bulkPrice_ = price;
    dialog.ui->CheckBox2->show();
    dialog.exec();
    return {dialog.ui->Edit1->text(), dialog.ui->CheckBox2->isChecked()};
}

void TFrmQuantidade::CheckBox2Click() {
    const bool bulk = ui->CheckBox2->isChecked();
    ui->Label1->setText(bulk ? QStringLiteral("Preço total") : QStringLiteral("Quantidade"));
    ui->Edit1->setText(bulk ? QString::fromStdString(bulkPrice_.formatBR(2, false)) : QStringLiteral("1"));
    ui->Edit1->selectAll();
}

// Hiding Button3 also serves as the mode flag: Button1Click tests it to decide whether text that
// is no number may be accepted.
void TFrmQuantidade::setMode(Mode mode) {
    const bool full = mode == Full;
    ui->Button2->setVisible(full);
    ui->Button3->setVisible(full);
    ui->CheckBox1->setVisible(full);
}

// Text that is no number also returns true, after the error, so a caller that must refuse it has
// to test for it separately.
bool TFrmQuantidade::checkAnswer() {
    switch (zv::checkQuantityAnswer(ui->Edit1->text())) {
        case zv::QuantityAnswer::Ok:
            return true;
        case zv::QuantityAnswer::NotPositive:
            zv::dialogs::warning(zv::notPositiveQuantityMessage());
            ui->Edit1->setText(QStringLiteral("1"));
            return false;
        case zv::QuantityAnswer::NotANumber:
            zv::dialogs::error(zv::notANumberMessage(ui->Edit1->text()));
            return true;
    }
    return true;
}

void TFrmQuantidade::Button1Click() {
    // A quantity or a price that is no number is said once and typed again:
    // the prompt stays open (a token may be any text).
    const bool number = zv::checkQuantityAnswer(ui->Edit1->text()) != zv::QuantityAnswer::NotANumber;
    // The result is ignored on purpose: typing 0 shows the warning, turns the field into "1" and
    // still closes with "1".
    checkAnswer();
    if (!number && !ui->Button3->isHidden()) {
        ui->Edit1->selectAll();
        ui->Edit1->setFocus();
        return;
    }
    accept();
}

// Esc comes here too, even in TextOnly mode where the button is hidden, so a token prompt can also
// answer "0".
void TFrmQuantidade::Button3Click() {
    ui->Edit1->setText(QStringLiteral("0"));
    done(QDialog::Rejected);
}

void TFrmQuantidade::reject() {
    // The close box: the answer stays as typed.
    done(QDialog::Rejected);
}

void TFrmQuantidade::Button2Click() {
    auto* scale = new TFrmBalanca(this);
    scale_ = scale;
    if (ui->CheckBox1->isChecked()) {
        scale->show();  // activates the scale
        scale->btnLerPesoClick();
    } else {
        scale->exec();
    }
    const QString weight = scale->ui->sttPeso->text();
    // Cleared before the delete so that scaleScreen never returns a dangling pointer.
    scale_ = nullptr;
    delete scale;
    if (weight.isEmpty()) return;
    ui->Edit1->setText(weight);
    // Unlike OK, a weight of 0 or less keeps the prompt open, with "1" in the field for the
    // operator to confirm.
    if (checkAnswer()) accept();
}

bool TFrmQuantidade::FormKeyDown(int key) {
    switch (key) {
        case Qt::Key_Escape:
            Button3Click();
            return true;
        case Qt::Key_F4:
            Button2Click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Button1Click();
            return true;
        default:
            return false;
    }
}

void TFrmQuantidade::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event->key())) QDialog::keyPressEvent(event);
}

bool TFrmQuantidade::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Returning true consumes the key, so Enter does not also reach the focused control or the
        // dialog's default button.
        if (FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return QDialog::eventFilter(watched, event);
}
