#include "payment/frm_cheques.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "app/dm1.h"
#include "platform/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "ui_frm_cheques.h"

TFrmCheques::TFrmCheques(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TFrmCheques>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    connect(ui->inserir, &QPushButton::clicked, this, &TFrmCheques::inserirClick);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmCheques::SpeedButton2Click);
    connect(ui->DBComboBox1, &QComboBox::currentTextChanged, this, [this] { DBComboBox1Change(); });
    // Enter moves on from every field; on the filter fields it filters.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w))
            w->installEventFilter(this);
}

TFrmCheques::~TFrmCheques() = default;

void TFrmCheques::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormActivate();
}

void TFrmCheques::closeEvent(QCloseEvent* event) {
    // Closing only hides the window.
    event->accept();
}

void TFrmCheques::FormActivate() {
    const QDate today = zv::currentDate();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
    if (!DM1) return;
    try {
        zv::Dataset& banks = DM1->CadBanco;
        if (!banks.isOpen()) banks.open();
        for (banks.first(); !banks.eof(); banks.next()) ui->DBComboBox1->addItem(banks["Codigo"].asString());
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
}

void TFrmCheques::inserirClick() {
    ui->PageControl1->setCurrentWidget(ui->TabSheet2);
    ui->DBGrid1->setEnabled(false);
    ui->NumCheque->setFocus();
    ui->inserir->setEnabled(false);
    ui->Salvar->setEnabled(true);
    ui->Cancelar->setEnabled(true);
}

void TFrmCheques::DBComboBox1Change() {
    if (!DM1) return;
    try {
        zv::Dataset& banks = DM1->CadBanco;
        if (!banks.isOpen()) banks.open();
        const QString code = ui->DBComboBox1->currentText();
        ui->LbNomeBanco->setText(banks.locate(QStringLiteral("Codigo"), code) ? banks["Nome"].asString()
                                                                              : QString());
        zv::Dataset& accounts = DM1->CadConta;
        accounts.open(QStringLiteral("Select * from conta where banco =:PAR"), {{"PAR", code.toLongLong()}});
        ui->Conta->clear();
        for (accounts.first(); !accounts.eof(); accounts.next())
            ui->Conta->addItem(accounts["Conta"].asString());
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
}

void TFrmCheques::SpeedButton2Click() {}

bool TFrmCheques::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->ComboBox1 || watched == ui->DateTimePicker1 || watched == ui->DateTimePicker2)
                SpeedButton2Click();
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
