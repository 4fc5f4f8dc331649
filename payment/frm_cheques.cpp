/*
 * Runs one entry form in two modes, told apart by plan_.sale. With a sale, set through
 * forInstalments, accepted cheques only collect in typed_, whose size also says which instalment
 * comes next, and the caller reads them back afterwards; without one, each cheque goes straight to
 * the database. The grid swaps between two models to match: typed_ copied into typedModel_, or
 * list_ as the last filter loaded it. An entry opens with inserirClick and closes through
 * endEntry, which keep the buttons and the grid in step. Database work goes through withDatabase,
 * so a failure becomes a message and a false result.
 */
#include "payment/frm_cheques.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QHeaderView>

#include <algorithm>
#include <QKeyEvent>

#include "platform/clock.h"
#include "platform/dataset_model.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "platform/touch_rows.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "ui_frm_cheques.h"

namespace {

// An invalid date gives an empty text, so the box or cell stays blank.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QString moneyText(Currency v) { return QString::fromStdString(v.formatBR(2)); }

// Runs a database step; its failure is shown and false returned.
template <class F>
bool withDatabase(F&& step) {
    // Only DbError is caught here; another exception passes on to the caller. Callers that report
    // success test the result first.
    try {
        step();
        return true;
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
    return false;
}

}  // namespace

// list_ is bound to the database of DM1, or to none when DM1 does not exist; the handlers that
// need the database test DM1 again.
TFrmCheques::TFrmCheques(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCheques>()), list_(DM1 ? DM1->Database.get() : nullptr) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    // The order matters: the stretched section set below is column 4, counted from zero, which is
    // "Emitente". A column put in before it shifts that number.
    model_ = new zv::DatasetTableModel({C{QStringLiteral("NumCheque"), QStringLiteral("Nº do cheque")},
                                        C{QStringLiteral("Banco"), QStringLiteral("Banco")},
                                        C{QStringLiteral("Agencia"), QStringLiteral("Agência")},
                                        C{QStringLiteral("Conta"), QStringLiteral("Conta")},
                                        C{QStringLiteral("Emitente"), QStringLiteral("Emitente")},
                                        C{QStringLiteral("Valor"), QStringLiteral("Valor"), K::Money},
                                        C{QStringLiteral("DataVencimento"), QStringLiteral("Vencimento")},
                                        C{QStringLiteral("NumDocumento"), QStringLiteral("Venda")},
                                        C{QStringLiteral("Compensado"), QStringLiteral("Compensado")}},
                                       this);
    model_->setDataset(&list_);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    connect(ui->inserir, &QPushButton::clicked, this, &TFrmCheques::inserirClick);
    connect(ui->Salvar, &QPushButton::clicked, this, &TFrmCheques::SalvarClick);
    connect(ui->Cancelar, &QPushButton::clicked, this, &TFrmCheques::CancelarClick);
    connect(ui->Baixar, &QPushButton::clicked, this, &TFrmCheques::BaixarClick);
    // Closing keeps typed_ as it is, so typedCheques() can still be read once the dialog has
    // returned.
    connect(ui->Fechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmCheques::SpeedButton2Click);
    connect(ui->DBComboBox1, &QComboBox::currentTextChanged, this, [this] { DBComboBox1Change(); });
    // Drop-downs a finger picks from.
    for (QComboBox* box : findChildren<QComboBox*>()) zv::touchRows(box);
    // Enter moves on from every field; on the filter fields it filters.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w))
            w->installEventFilter(this);
    // Both ends of the period start at today, so a filter by due date covers this one day until
    // the operator changes it.
    const QDate today = zv::currentDate();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
}

// model_ is a child of the dialog and is deleted by the QObject base, after the member list_ is
// already gone. Detaching the dataset first keeps the model from holding a pointer to a destroyed
// one.
TFrmCheques::~TFrmCheques() { model_->setDataset(nullptr); }

void TFrmCheques::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// Runs at every show, but fills the bank box once: banksLoaded_ is set after the whole loop, so a
// load that failed is tried again at the next show.
void TFrmCheques::FormActivate() {
    if (!DM1 || banksLoaded_) return;
    withDatabase([this] {
        zv::Dataset& banks = DM1->CadBanco;
        if (!banks.isOpen()) banks.open();
        for (banks.first(); !banks.eof(); banks.next()) ui->DBComboBox1->addItem(banks["Codigo"].asString());
        banksLoaded_ = true;
    });
}

// Starts from the cheques already in plan.chequeRows, so the entry resumes at the first instalment
// without one. plan_ and typed_ must be set before the two calls, which read them to choose the
// grid's model and the values offered. When every instalment has its cheque, inserirClick warns
// and opens no entry.
void TFrmCheques::forInstalments(const zv::InstalmentPlan& plan) {
    plan_ = plan;
    typed_ = plan.chequeRows;
    showList();
    inserirClick();
}

void TFrmCheques::showList() {
    if (plan_.sale) {
        showTyped();
        return;
    }
    if (!DM1) return;
    ui->DBGrid1->setModel(model_);
    withDatabase([this] { SpeedButton2Click(); });
}

// Rebuilds the rows from typed_ each time. clear() drops the header labels too, which is why they
// are set again after it.
void TFrmCheques::showTyped() {
    if (!typedModel_) typedModel_ = new QStandardItemModel(this);
    typedModel_->clear();
    typedModel_->setHorizontalHeaderLabels({QStringLiteral("Parcela"), QStringLiteral("Nº do cheque"),
                                            QStringLiteral("Banco"), QStringLiteral("Emitente"),
                                            QStringLiteral("Valor"), QStringLiteral("Vencimento")});
    for (size_t n = 0; n < typed_.size(); ++n) {
        const zv::Cheque& c = typed_[n];
        QList<QStandardItem*> row;
        for (const QString& text : {QString::number(n + 1), c.numCheque.trimmed(), c.banco.trimmed(),
                                    c.emitente.trimmed(), moneyText(c.valor), dateText(c.vencimento)}) {
            auto* cell = new QStandardItem(text);
            cell->setEditable(false);
            row << cell;
        }
        typedModel_->appendRow(row);
    }
    ui->DBGrid1->setModel(typedModel_);
}

void TFrmCheques::offerNext() {
    // The instalment the next cheque pays: one cheque per instalment, in order.
    const int recorded = plan_.sale ? int(typed_.size()) : 0;
    // The count of cheques taken is the index of the next instalment. With values 50,00 and 60,00
    // and one cheque taken, n is 1 and 60,00 is offered. Past the end of the plan the value stays
    // blank and the due date falls back to today.
    const std::size_t n = static_cast<std::size_t>(recorded);
    const QDate today = zv::currentDate();
    zv::emptyField(ui->NumCheque);
    zv::emptyField(ui->Agencia);
    zv::emptyField(ui->DBEdit5);
    ui->Data->setText(dateText(today));
    ui->Operacao->setCurrentText(QStringLiteral("Crédito"));
    if (plan_.sale) {
        ui->Valor->setText(n < plan_.values.size() ? moneyText(plan_.values[n]) : QString());
        ui->DataVencimento->setText(
            dateText(recorded < plan_.dates.size() ? plan_.dates.at(recorded) : today));
        ui->NumDocumento->setText(QString::number(plan_.sale));
        ui->Historico->setPlainText(QStringLiteral("REF. VENDA ") + QString::number(plan_.sale));
        // The customer of the sale usually signs the cheque; the walk-in
        // customer never does.
        if (ui->Emitente->text().isEmpty() && plan_.customer.compare(QStringLiteral("CONSUMIDOR"),
                                                                     Qt::CaseInsensitive) != 0)
            ui->Emitente->setText(plan_.customer);
    } else {
        zv::emptyField(ui->Valor);
        ui->DataVencimento->setText(dateText(today));
        zv::emptyField(ui->NumDocumento);
        ui->Historico->clear();
        zv::emptyField(ui->Emitente);
    }
}

void TFrmCheques::inserirClick() {
    // Refused before the entry opens: a plan of three values with three cheques taken has no
    // instalment left. The zero amount passed on stands for a cheque not typed yet.
    if (plan_.sale && typed_.size() >= plan_.values.size()) {
        zv::dialogs::warning(zv::chequeInstalmentRefusal(plan_, typed_.size(), Currency()));
        return;
    }
    ui->PageControl1->setCurrentWidget(ui->TabSheet2);
    ui->DBGrid1->setEnabled(false);
    offerNext();
    ui->NumCheque->setFocus();
    ui->inserir->setEnabled(false);
    ui->Salvar->setEnabled(true);
    ui->Cancelar->setEnabled(true);
}

// Undoes the widget states set by inserirClick; a state changed there needs its counterpart here.
// The typed fields are left alone, and offerNext refills them.
void TFrmCheques::endEntry() {
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->DBGrid1->setEnabled(true);
    ui->inserir->setEnabled(true);
    ui->Salvar->setEnabled(false);
    ui->Cancelar->setEnabled(false);
}

// Each check that fails returns before endEntry, so the entry stays open with what was typed and
// can be corrected and saved again.
void TFrmCheques::SalvarClick() {
    zv::Cheque c;
    c.numCheque = ui->NumCheque->text();
    c.banco = ui->DBComboBox1->currentText();
    c.conta = ui->Conta->currentText();
    c.agencia = ui->Agencia->text();
    c.emitente = ui->Emitente->text();
    c.cnpjCpf = ui->DBEdit5->text();
    c.historico = ui->Historico->toPlainText();
    c.operacao = ui->Operacao->currentText();
    c.numDocumento = ui->NumDocumento->text();
    c.data = zv::typedDate(ui->Data->text());
    c.vencimento = zv::typedDate(ui->DataVencimento->text());
    // A fraction of a cent is refused at its box, which asks again.
    if (!zv::dialogs::wholeCentsIn(ui->Valor, QStringLiteral("O valor do cheque"))) return;
    // Text that gives no amount counts as zero and is left for the checks below to judge.
    c.valor = Currency::parseAny(ui->Valor->text().trimmed().toStdString()).value_or(Currency());
    // Zero for a cheque typed outside a sale.
    c.sale = plan_.sale;
    if (const QString why = zv::chequeProblem(c); !why.isEmpty()) {
        zv::dialogs::error(why);
        return;
    }
    if (plan_.sale) {
        // For the sale being finished: the next instalment's cheque, of its
        // amount, written by the finish with the sale.
        if (const QString why = zv::chequeInstalmentRefusal(plan_, typed_.size(), c.valor); !why.isEmpty()) {
            zv::dialogs::error(why);
            return;
        }
        // Added before the message, so the size is now the instalment's number counted from 1: the
        // first cheque is checked against size 0 and announced as instalment 1.
        typed_.push_back(c);
        zv::dialogs::information(QStringLiteral("Cheque nº %1 de R$ %2 da parcela %3 anotado: ele é gravado com a "
                                                "venda.")
                                     .arg(c.numCheque.trimmed(), moneyText(c.valor))
                                     .arg(typed_.size()));
        // Emptied so that offerNext can propose the sale's customer again; it leaves a signer
        // already in the box untouched.
        zv::emptyField(ui->Emitente);
        endEntry();
        showList();
        return;
    }
    if (!DM1) return;
    // On a database error the entry stays open with its fields, and the success message is
    // skipped.
    if (!withDatabase([&] { zv::recordCheque(*DM1->Database, c, zv::loginState().user); })) return;
    zv::dialogs::information(QStringLiteral("Cheque nº %1 de R$ %2 registrado.")
                                 .arg(c.numCheque.trimmed(), moneyText(c.valor)));
    zv::emptyField(ui->Emitente);
    endEntry();
    showList();
}

// Drops the entry without touching typed_, so the same instalment is offered next time. The signer
// stays in the box and is kept by offerNext when a sale is being paid.
void TFrmCheques::CancelarClick() {
    endEntry();
    zv::emptyField(ui->NumCheque);
}

// Shows the bank's name, blank when the code is not found, and refills the account box for that
// bank. A code that is not a number is queried as 0. Both datasets belong to DM1, so the query
// opened here stays on its CadConta.
void TFrmCheques::DBComboBox1Change() {
    if (!DM1) return;
    withDatabase([this] {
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
    });
}

void TFrmCheques::SpeedButton2Click() {
    if (!DM1) return;
    // The index is cast straight to ChequeFilter, so the entries of the box must keep the order of
    // that enum. With nothing selected the index is -1, and max turns it into 0, the first filter.
    const auto filter = static_cast<zv::ChequeFilter>(std::max(0, ui->ComboBox1->currentIndex()));
    withDatabase([&] {
        zv::loadCheques(list_, filter, ui->DateTimePicker1->date(), ui->DateTimePicker2->date());
    });
    // Brings the recorded cheques back even while a sale's cheques were shown; typed_ is kept and
    // showList shows it again. An entry in progress is closed without being saved.
    ui->DBGrid1->setModel(model_);
    endEntry();
}

void TFrmCheques::BaixarClick() {
    // The row numbers read below index list_, so they mean nothing while the grid shows
    // typedModel_; that case is refused along with a list not loaded yet.
    if (!DM1 || !list_.isOpen() || ui->DBGrid1->model() != model_) {
        zv::dialogs::warning(QStringLiteral("Filtre a lista dos cheques gravados para escolher os que o banco "
                                            "compensou."));
        return;
    }
    // The keys are gathered before the question and the update, while the selected rows still
    // match the records of list_.
    QList<qint64> ids;
    const int idField = list_.fieldIndex(QStringLiteral("ID"));
    for (const QModelIndex& row : ui->DBGrid1->selectionModel()->selectedRows())
        ids << list_.valueAt(row.row(), idField).toLongLong();
    if (ids.isEmpty()) {
        zv::dialogs::warning(QStringLiteral("Selecione na lista os cheques que o banco compensou."));
        return;
    }
    if (!zv::dialogs::confirm(QStringLiteral("Baixar %1 cheque(s) selecionado(s) como compensado(s)?")
                                  .arg(ids.size())))
        return;
    // The message gives the count clearCheques returned, not the number of rows selected.
    int cleared = 0;
    if (!withDatabase([&] { cleared = zv::clearCheques(*DM1->Database, ids); })) return;
    zv::dialogs::information(QStringLiteral("%1 cheque(s) baixado(s).").arg(cleared));
    // Reads the list again under the same filter, so the grid reflects the change.
    withDatabase([this] { list_.requery(); });
}

bool TFrmCheques::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->ComboBox1 || watched == ui->DateTimePicker1 || watched == ui->DateTimePicker2)
                SpeedButton2Click();
            else
                focusNextChild();
            // Enter is consumed here; passed on, it would reach QDialog, which may press its
            // default button. The history box has no filter installed, so Enter there still starts
            // a new line.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
