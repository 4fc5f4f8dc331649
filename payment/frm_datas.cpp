/*
 * Takes the end of a closing period whose start is given, has it checked, and hands the period on
 * to the closing screen. Button1Click drives it: period() reads the fields, closingPeriodRefusal
 * may turn the period down, prepareClosing works while the gauge moves, and after that
 * FrmFechamento gets the period and is shown. A step that refuses returns early, so the dialog
 * stays open with what was typed.
 */
#include "payment/frm_datas.h"

#include "payment/closing_period.h"
#include "payment/frm_fechamento.h"
#include "platform/clock.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "ui_frm_datas.h"

namespace {

constexpr int kGaugeStep = 10;

// A time typed in a "hh:mm:ss" field; nothing after the error is shown.
std::optional<QTime> typedTime(const QString& text) {
    // The hour must lie between 00 and 23: "23:59:59" is the latest time that reads, and
    // "24:00:00" is refused like any other bad text.
    const QTime t = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    if (!t.isValid()) {
        zv::dialogs::error(QStringLiteral("'%1' não é uma hora válida").arg(text));
        return std::nullopt;
    }
    return t;
}

}  // namespace

TFrmDatas::TFrmDatas(const QDateTime& opening, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmDatas>()) {
    ui->setupUi(this);
    ui->DateTimePicker1->setDate(opening.date());
    ui->MaskEdit1->setText(opening.time().toString(QStringLiteral("hh:mm:ss")));
    ui->DateTimePicker2->setDate(zv::currentDate());
    ui->Gauge1->setRange(0, 100);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmDatas::Button1Click);
    // "Cancelar": the closing is left before anything is written; the
    // register stays open.
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmDatas::reject);
}

TFrmDatas::~TFrmDatas() = default;

void TFrmDatas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TFrmDatas::FormActivate() { ui->DateTimePicker2->setDate(zv::currentDate()); }

std::optional<zv::ClosingPeriod> TFrmDatas::period() {
    const std::optional<QTime> start = typedTime(ui->MaskEdit1->text());
    if (!start) return std::nullopt;
    const std::optional<QTime> end = typedTime(ui->MaskEdit2->text());
    if (!end) return std::nullopt;
    return zv::ClosingPeriod{QDateTime(ui->DateTimePicker1->date(), *start),
                             QDateTime(ui->DateTimePicker2->date(), *end)};
}

void TFrmDatas::Button1Click() {
    const std::optional<zv::ClosingPeriod> p = period();
    if (!p) return;
    // Every sale of the register falls in its closing.
    QString leftOut;
    // A database error takes the same path as a refusal: its message goes into leftOut, is shown
    // below, and the closing stops before prepareClosing.
    try {
        if (DM1)
            leftOut = zv::closingPeriodRefusal(*DM1->Database, zv::loginState().user, *p,
                                               zv::currentDateTime());
    } catch (const zv::DbError& e) {
        leftOut = e.message();
    }
    if (!leftOut.isEmpty()) {
        zv::dialogs::error(leftOut);
        return;
    }
    ui->Gauge1->setValue(0);
    // The gauge shows activity, not a share of the work: each callback adds 10, and from 90 the
    // next step would reach 100, so it starts again at 0.
    const bool ready = zv::prepareClosing(*p, [this] {
        int v = ui->Gauge1->value() + kGaugeStep;
        ui->Gauge1->setValue(v >= 100 ? 0 : v);
    });
    if (!ready) return;
    if (FrmFechamento) {
        // The period goes in before the screen is shown, because its run and its reports work on
        // the period stored there.
        FrmFechamento->setPeriod(*p);
        FrmFechamento->showMaximized();
        FrmFechamento->raise();
    }
    accept();
}
