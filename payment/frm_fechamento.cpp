/*
 * Shows the closing lines for counting and runs the closing over them. The grid is a view of
 * DM1->FechaCaixa through lines_, and the partial sum and the check of the counted amounts read
 * that same dataset. Label14Click checks the amounts, then runClosing calls back through hooks to
 * cover the totals, fill them in, produce the reports and close the screen. setPeriod has to come
 * first, since the run and the reports use period_; result_ keeps the outcome for ButPrintClick.
 */
#include "payment/frm_fechamento.h"

#include <QHeaderView>
#include <QLocale>

#include "books/money_rules.h"
#include "payment/cash_register.h"
#include "platform/clock.h"
#include "platform/core/password_hash.h"
#include "platform/dataset_model.h"
#include "platform/dialogs.h"
#include "platform/secrets.h"
#include "platform/touch_keyboard.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/station_settings.h"
#include "ui_frm_fechamento.h"

zv::ScreenInstance<TFrmFechamento> FrmFechamento;

namespace {

// These are positions in the column list given to the model in the constructor; a change of order
// there must be made here too, or the wrong column is hidden.
enum LineColumn { MethodColumn, CountedColumn, SystemColumn };

}  // namespace

TFrmFechamento::TFrmFechamento(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrmFechamento>()) {
    ui->setupUi(this);
    // Makes this a window of its own even when it is given a parent.
    setWindowFlag(Qt::Window);
    // FormCreate: the calendar shows the day of the closing.
    ui->MonthCalendar1->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ui->MonthCalendar1->setSelectedDate(zv::currentDate());

    using Column = zv::DatasetTableModel::Column;
    using Kind = zv::DatasetTableModel::Kind;
    lines_ = new zv::DatasetTableModel(
        {Column{QStringLiteral("FormaPGTO"), QStringLiteral("Forma PGTO."), Kind::Text, false},
         Column{QStringLiteral("Digitado"), QStringLiteral("Digitado"), Kind::Money, true},
         Column{QStringLiteral("Sistema"), QStringLiteral("Sistema"), Kind::Money, false}},
        this);
    if (DM1) lines_->setDataset(&DM1->FechaCaixa);
    ui->DBGrid1->setModel(lines_);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(44);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(MethodColumn, QHeaderView::Stretch);
    // Hidden from the start, so the count is made without sight of the recorded amounts;
    // CheckBox1Click is the one place that shows the column.
    ui->DBGrid1->setColumnHidden(SystemColumn, true);

    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFrmFechamento::CheckBox1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmFechamento::Button1Click);
    connect(ui->Label14, &QPushButton::clicked, this, &TFrmFechamento::Label14Click);
    connect(ui->ButPrint, &QPushButton::clicked, this, &TFrmFechamento::ButPrintClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QWidget::close);
    // The counted amounts are typed on the screen's own keys.
    ui->Teclado->setKeyboardLayout(zv::TouchKeyboard::Layout::NumericStrip);
    lines_->setAmountName(QStringLiteral("O valor digitado"), QStringLiteral("FormaPGTO"));
}

// The model is a child and is deleted only after this body, by the base class, so it lets go of
// DM1's dataset first.
TFrmFechamento::~TFrmFechamento() { lines_->setDataset(nullptr); }

void TFrmFechamento::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TFrmFechamento::FormShow() {
    for (QLabel* l : {ui->Digitado, ui->Sistema, ui->Saldo, ui->Diferenca, ui->Diferenca2, ui->LbSangria,
                      ui->LbTotalFinal})
        l->setText(QStringLiteral("0,00"));
}

QString TFrmFechamento::columnPasswordFile() { return QStringLiteral("SenhaFechamento.txt"); }

void TFrmFechamento::CheckBox1Click() {
    // Only ticking the box asks for the password.
    if (!ui->CheckBox1->isChecked()) return;
    const zv::DialogAnswer typed =
        zv::dialogs::password(QStringLiteral("Senha do fechamento (a do posto) para ver os valores do sistema"));
    // Cancel and an empty answer end here, before the stored password is read.
    if (typed.button != zv::DialogButton::Ok || typed.text.isEmpty()) return;
    const std::optional<QString> stored = zv::station::value(columnPasswordFile());
    if (!stored || stored->isEmpty()) return;  // no password set: the column stays hidden
    QString password;
    // The file's text has to go through revealSecret before it can be compared; when that throws,
    // the message is shown and the column stays hidden.
    try {
        password = zv::revealSecret(*stored);
    } catch (const std::exception& e) {
        zv::dialogs::error(QString::fromStdString(e.what()));
        return;
    }
    // A wrong password brings no message: the column just does not appear.
    if (zv::clearPasswordEquals(typed.text.toStdString(), password.toStdString()))
        ui->DBGrid1->setColumnHidden(SystemColumn, false);
}

bool TFrmFechamento::systemColumnVisible() const { return !ui->DBGrid1->isColumnHidden(SystemColumn); }

void TFrmFechamento::Button1Click() {
    if (!DM1 || !DM1->FechaCaixa.isOpen()) return;
    zv::Dataset& lines = DM1->FechaCaixa;
    Currency sum;
    // The sum is only displayed, never written. The walk moves the dataset's own cursor and leaves
    // it past the last line.
    for (lines.first(); !lines.eof(); lines.next()) sum += lines["Digitado"].asCurrency();
    ui->LbSomando->setText(zv::moneyText(sum));
}

bool TFrmFechamento::covered() const { return ui->PainelTotais->currentWidget() == ui->Shape1; }

// Saldo and Diferenca2 take in the opening float, while Sistema and Diferenca leave it out, so the
// two differences are not interchangeable.
void TFrmFechamento::showTotals(const zv::ClosingTotals& t) {
    using zv::moneyText;
    ui->LbDescr->setText(t.breakdown);
    ui->LbTotalFinal->setText(moneyText(t.registerTotal()));
    ui->Diferenca2->setText(moneyText(t.differenceWithFloat()));
    ui->Saldo->setText(moneyText(t.salesWithFloat()));
    ui->Sistema->setText(moneyText(t.sales));
    ui->LbDesc->setText(moneyText(t.discounts));
    ui->Diferenca->setText(moneyText(t.differenceWithoutFloat()));
    ui->Digitado->setText(moneyText(t.typed));
    ui->LbSangria->setText(moneyText(t.withdrawals));
}

// Why the closing lines may not be closed as they stand: a counted amount
// that is no amount the counter takes (below 0, past the limit, not whole
// cents: 125,005), whatever wrote it. Empty when they may.
QString TFrmFechamento::countedRefusal() {
    if (!DM1 || !DM1->FechaCaixa.isOpen()) return {};
    zv::Dataset& lines = DM1->FechaCaixa;
    for (lines.first(); !lines.eof(); lines.next()) {
        // A line with no counted amount passes; only amounts that were entered are judged.
        if (lines["Digitado"].isNull()) continue;
        const Currency counted = lines["Digitado"].asCurrency();
        // Both ends are allowed: 0,00 and kMaxAmount itself pass. 125,00 equals its rounding to
        // two places, but 125,005 does not and is refused. The first bad line ends the walk, so
        // the message names one line at a time.
        if (counted >= Currency() && counted <= zv::kMaxAmount && counted == counted.rounded(2)) continue;
        return QStringLiteral("O valor digitado de %1 (%2) não é um valor em centavos de R$ 0,00 a %3: digite-o de "
                              "novo na grade antes de executar o fechamento.")
            .arg(lines["FormaPGTO"].asString().trimmed(),
                 QString::fromStdString(counted.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(',')),
                 zv::reais(zv::kMaxAmount));
    }
    return {};
}

void TFrmFechamento::Label14Click() {
    if (!DM1) return;
    // Checked before the hooks are set up, so a refused run has not covered the totals or touched
    // result_.
    if (const QString refusal = countedRefusal(); !refusal.isEmpty()) {
        zv::dialogs::error(refusal);
        return;
    }
    ui->LbSangria->setText(QStringLiteral("0,00"));
    zv::ClosingScreenHooks hooks;
    hooks.cover = [this] { ui->PainelTotais->setCurrentWidget(ui->Shape1); };
    hooks.show = [this](const zv::ClosingTotals& t) { showTotals(t); };
    // The result is stored here as well as after the run, because this hook is called while
    // runClosing is still at work and ButPrintClick does nothing without result_.
    hooks.reports = [this](const zv::ClosingResult& r) {
        result_ = r;
        ButPrintClick();
    };
    hooks.close = [this] { close(); };
    QString printer;
    // Without the station file the printer name stays empty and the run goes on.
    if (auto name = zv::station::value(QStringLiteral("Impressora.txt"))) printer = *name;
    // Replaces the earlier result even when the run gives nothing back, so ButPrintClick cannot
    // print figures from a run before this one.
    result_ = zv::runClosing(period_, printer, hooks);
}

void TFrmFechamento::ButPrintClick() {
    if (!result_) return;
    zv::produceClosingReports(period_, zv::loginState().user, *result_);
}
