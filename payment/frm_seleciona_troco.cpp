/*
 * Runs a modal choice between a listed payment method and a typed cash amount, with one edit box
 * holding either answer. Whether Edit1 is enabled is the state the rest depends on: enabled means
 * its text must read as an amount, disabled means it holds a method's name and is taken as it is.
 * Clicks and Enter on the list end in DBGrid2CellClick, which sets that state. The confirm button,
 * Esc and the close box each check the answer before QDialog::done closes the dialog.
 */
#include "payment/frm_seleciona_troco.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "platform/core/typed_amount.h"
#include "platform/dataset_model.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "platform/touch_keyboard.h"
#include "station/dm1.h"
#include "ui_frm_seleciona_troco.h"

namespace {
// Compared exactly, case included: a row spelled "Dinheiro" would be handled as a non-cash method.
const QString kCash = QStringLiteral("DINHEIRO");
// What the box asks, as its caption says it.
const QString kAsksEither =
    QStringLiteral("Escolha a forma de pagamento, ou digite o valor em dinheiro que o cliente vai entregar:");
const QString kAsksCash = QStringLiteral("Valor em dinheiro que o cliente vai entregar:");
const QString kShowsMethod = QStringLiteral("Forma de pagamento selecionada:");
const QString kCashWhat = QStringLiteral("O valor em dinheiro que o cliente vai entregar");
}

TFrmSelecionaTroco::TFrmSelecionaTroco(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFrmSelecionaTroco>()),
      TabFormas(DM1 ? DM1->Database.get() : nullptr,
                QStringLiteral("Select * from TabFormas order by formapgto"), QStringLiteral("TabFormas")) {
    ui->setupUi(this);
    model_ = new zv::DatasetTableModel({{QStringLiteral("FormaPGTO"), QStringLiteral("Forma de pagamento")}},
                                       this);
    // Without DM1 the dataset stays closed and the list empty; the row handlers and method() test
    // isOpen() for this.
    if (DM1) {
        TabFormas.open();
        model_->setDataset(&TabFormas);
    }
    ui->DBGrid2->setModel(model_);
    ui->DBGrid2->verticalHeader()->hide();
    ui->DBGrid2->verticalHeader()->setDefaultSectionSize(44);
    ui->DBGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(ui->DBGrid2, &QTableView::clicked, this,
            [this](const QModelIndex& i) { DBGrid2CellClick(i.row()); });
    connect(ui->DBGrid2, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { DBGrid2DblClick(i.row()); });
    // The method chosen reads as chosen in its box, not as a faded field.
    ui->Edit1->setStyleSheet(
        QStringLiteral("QLineEdit:disabled { color: black; background: #dbeafe; font-weight: bold; }"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrmSelecionaTroco::BitBtn1Click);
    ui->DBGrid2->installEventFilter(this);
    ui->Edit1->installEventFilter(this);
    ui->Edit1->clear();
    // Starts in the cash state, so an amount can be typed without touching the list.
    ui->Edit1->setEnabled(true);
    ui->Teclado->setKeyboardLayout(zv::TouchKeyboard::Layout::NumericStrip);
    ui->Teclado->setTarget(ui->Edit1);
}

// The model is a child object, destroyed after the TabFormas member, so it must let go of the
// dataset first.
TFrmSelecionaTroco::~TFrmSelecionaTroco() { model_->setDataset(nullptr); }

QString TFrmSelecionaTroco::answer() const { return ui->Edit1->text(); }

// Follows the dataset's row, which only DBGrid2CellClick moves: typing an amount or moving the
// grid's highlight with the arrows leaves it unchanged.
QString TFrmSelecionaTroco::method() {
    if (!TabFormas.isOpen() || TabFormas.isEmpty()) return QString();
    return TabFormas["FormaPGTO"].asString();
}

void TFrmSelecionaTroco::DBGrid2CellClick(int row) {
    // Enter with no current cell arrives here as row -1 and changes nothing.
    if (!TabFormas.isOpen() || row < 0 || row >= TabFormas.recordCount()) return;
    TabFormas.moveTo(row);
    const QString name = TabFormas["FormaPGTO"].asString();
    if (name != kCash) {
        ui->Label1->setText(kShowsMethod);
        ui->Edit1->setText(name);
        ui->Edit1->setEnabled(false);
        ui->Teclado->setEnabled(false);
        return;
    }
    // Cash: the amount the customer hands over.
    ui->Label1->setText(kAsksCash);
    // Must come before setFocus, as a disabled widget does not take the focus; it also makes
    // cashAmountRead check the text again.
    ui->Edit1->setEnabled(true);
    ui->Teclado->setEnabled(true);
    zv::emptyField(ui->Edit1);
    ui->Edit1->setFocus();
}

void TFrmSelecionaTroco::DBGrid2DblClick(int row) {
    DBGrid2CellClick(row);
    // A method other than cash is the answer at once; cash still wants the
    // amount the customer hands over.
    if (!ui->Edit1->isEnabled()) BitBtn1Click();
}

void TFrmSelecionaTroco::DBGrid2KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) DBGrid2CellClick(ui->DBGrid2->currentIndex().row());
}

void TFrmSelecionaTroco::BitBtn1Click() {
    if (ui->Edit1->text().isEmpty()) {
        zv::dialogs::error(
            QStringLiteral("Você deve selecionar uma forma de pagamento ou indicar o valor do dinheiro"));
        return;
    }
    if (!cashAmountRead()) return;
    // accept() comes back through done(), which would otherwise repeat the check just made.
    accepting_ = true;
    accept();
    accepting_ = false;
}

void TFrmSelecionaTroco::Edit1KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) BitBtn1Click();
}

bool TFrmSelecionaTroco::FormCloseQuery() {
    if (ui->Edit1->text().isEmpty()) {
        zv::dialogs::error(QStringLiteral("Você deve selecionar uma forma de pagamento ou indicar o valor pago"));
        return false;
    }
    return cashAmountRead();
}

bool TFrmSelecionaTroco::cashAmountRead() {
    // The cash handed over is an amount, or the change worked out from it
    // would be no change at all.
    if (!ui->Edit1->isEnabled()) return true;
    const std::string typed = ui->Edit1->text().toStdString();
    const zv::TypedAmount t = zv::readTypedAmount(typed);
    if (t) return true;
    zv::dialogs::error(QString::fromStdString(zv::typedAmountRefusal(t, kCashWhat.toStdString(), typed)));
    // The refused text is left selected, so the next key typed replaces it.
    ui->Edit1->setFocus();
    ui->Edit1->selectAll();
    return false;
}

void TFrmSelecionaTroco::done(int result) {
    // Esc and every other way out ask the same question as the close box.
    if (!accepting_ && !FormCloseQuery()) return;
    // Leaving with an answer counts as accepting: Esc with a valid 50 in the box arrives as
    // Rejected and ends as Accepted.
    QDialog::done(result == QDialog::Accepted || !ui->Edit1->text().isEmpty() ? QDialog::Accepted : result);
}

void TFrmSelecionaTroco::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject() and so done(); the flag keeps the question from being
    // asked twice.
    accepting_ = true;
    QDialog::closeEvent(event);
    accepting_ = false;
}

bool TFrmSelecionaTroco::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->DBGrid2)
                DBGrid2KeyDown(key);
            else if (watched == ui->Edit1)
                Edit1KeyDown(key);
            // Enter stops here; passed on, it could reach the dialog and press its default button
            // as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
