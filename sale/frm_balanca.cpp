/*
 * Connects to a scale, shows its readings and edits its connection settings. Showing the dialog
 * connects at once with the stored settings, and hiding or destroying it disconnects. A reading is
 * asked for with LePeso and comes back through the OnLePeso signal, which fills the weight, the
 * raw answer and the message. The settings panel is loaded from the stored settings and written
 * back only by Button2Click, while setActive keeps the buttons and the panel in step with the
 * connection.
 */
#include "sale/frm_balanca.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include "platform/dialogs.h"
#include "platform/station.h"
#include "sale/quantity_scale.h"
#include "ui_frm_balanca.h"

namespace {

void fill(QComboBox* box, const QStringList& choices, const QString& design) {
    box->clear();
    box->addItems(choices);
    // On an editable box this writes the text even when the list lacks it; a box that is not
    // editable would ignore such a text. FormCreate therefore makes the boxes editable before
    // filling them.
    box->setCurrentText(design);
}

// A list field shows the text read, also one the list does not hold.
void showText(QComboBox* box, const QString& text) {
    const int at = box->findText(text, Qt::MatchExactly);
    if (at >= 0) {
        box->setCurrentIndex(at);
    } else {
        // The index is cleared first because setting it to -1 also empties the edit text; the
        // other way round the text would be lost.
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

}  // namespace

TFrmBalanca::TFrmBalanca(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmBalanca>()) {
    ui->setupUi(this);
    connect(ui->btnConectar, &QPushButton::clicked, this, &TFrmBalanca::btnConectarClick);
    connect(ui->btnDesconectar, &QPushButton::clicked, this, &TFrmBalanca::btnDesconectarClick);
    connect(ui->btnLerPeso, &QPushButton::clicked, this, &TFrmBalanca::btnLerPesoClick);
    connect(ui->chbMonitorar, &QCheckBox::clicked, this, &TFrmBalanca::chbMonitorarClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmBalanca::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmBalanca::Button2Click);
    connect(ui->SbArqLog, &QToolButton::clicked, this, &TFrmBalanca::SbArqLogClick);
    connect(&ZvBAL1, &zv::TZvBAL::OnLePeso, this, &TFrmBalanca::ZvBAL1LePeso);
    ui->edtTimeOut->installEventFilter(this);
    FormCreate();
}

// Destroying the dialog directly need not pass through FormClose, so the connection is ended here
// too.
TFrmBalanca::~TFrmBalanca() { ZvBAL1.Desativar(); }

void TFrmBalanca::FormCreate() {
    // Every list may hold a text of its own (a device path for the port).
    for (QComboBox* box : {ui->cmbBalanca, ui->cmbPortaSerial, ui->cmbBaudRate, ui->cmbDataBits,
                           ui->cmbParity, ui->cmbStopBits, ui->cmbHandShaking})
        box->setEditable(true);
    // The fixed texts are only starting values: LerConfiguracao at the end replaces all seven with
    // the stored settings.
    fill(ui->cmbBalanca, zv::scaleModelNames(), zv::scaleModelNames().first());
    fill(ui->cmbPortaSerial, zv::scalePortChoices(), QStringLiteral("COM1"));
    fill(ui->cmbBaudRate, zv::scaleBaudChoices(), QStringLiteral("4800"));
    fill(ui->cmbDataBits, zv::scaleDataBitsChoices(), QStringLiteral("8"));
    fill(ui->cmbParity, zv::scaleParityChoices(), QStringLiteral("none"));
    fill(ui->cmbStopBits, zv::scaleStopBitsChoices(), QStringLiteral("s1"));
    fill(ui->cmbHandShaking, zv::scaleHandShakeChoices(), QStringLiteral("Nenhum"));
    ui->pnConfig->hide();
    LerConfiguracao();
}

void TFrmBalanca::LerConfiguracao() {
    const zv::ScaleSettings s = zv::readScaleSettings();
    showText(ui->cmbBalanca, s.tipo);
    showText(ui->cmbPortaSerial, s.porta);
    showText(ui->cmbBaudRate, s.baud);
    showText(ui->cmbDataBits, s.dataBits);
    showText(ui->cmbParity, s.parity);
    showText(ui->cmbStopBits, s.stopBits);
    showText(ui->cmbHandShaking, s.handShaking);
}

// Takes the texts, not the list indexes, so a typed entry such as a device path is kept although
// its index would be -1.
zv::ScaleSettings TFrmBalanca::panelSettings() const {
    zv::ScaleSettings s;
    s.tipo = ui->cmbBalanca->currentText();
    s.porta = ui->cmbPortaSerial->currentText();
    s.baud = ui->cmbBaudRate->currentText();
    s.dataBits = ui->cmbDataBits->currentText();
    s.parity = ui->cmbParity->currentText();
    s.stopBits = ui->cmbStopBits->currentText();
    s.handShaking = ui->cmbHandShaking->currentText();
    return s;
}

void TFrmBalanca::GravarConfiguracao() {
    const zv::ScaleSettings s = panelSettings();
    QString reason;
    if (!zv::writeScaleSettings(s, zv::scaleSettingsPath(), &reason))
        zv::dialogs::error(QStringLiteral("Não foi possível gravar as configurações da balança em %1: %2")
                               .arg(zv::scaleSettingsPath(), reason));
}

// A name of blanks only gives an empty path, which SbArqLogClick takes as no log to open.
QString TFrmBalanca::logPath() const {
    const QString name = ui->edLog->text().trimmed();
    return name.isEmpty() ? QString() : zv::stationPath(name);
}

// The settings can be edited only while disconnected, so the panel does not drift from the values
// the open connection was started with.
void TFrmBalanca::setActive(bool active) {
    ui->btnConectar->setEnabled(!active);
    ui->pnConfig->setEnabled(!active);
    ui->btnDesconectar->setEnabled(active);
    ui->btnLerPeso->setEnabled(active);
}

// The stored settings are read into the panel first, so edits not saved with Button2Click are
// replaced and do not reach the scale. The old connection is ended before the new settings are
// applied.
void TFrmBalanca::btnConectarClick() {
    LerConfiguracao();
    ZvBAL1.Desativar();
    zv::applyScaleSettings(ZvBAL1, panelSettings(), logPath());
    try {
        ZvBAL1.Ativar();
    } catch (const zv::EZvScaleError& e) {
        // After a failed connection the buttons return to the disconnected state, which leaves
        // connecting again and the panel available.
        setActive(false);
        zv::dialogs::error(QString::fromStdString(e.Message()));
        return;
    }
    setActive(true);
}

void TFrmBalanca::btnDesconectarClick() {
    ZvBAL1.Desativar();
    setActive(false);
}

void TFrmBalanca::btnLerPesoClick() {
    if (!ZvBAL1.Ativo()) return;
    try {
        // The weight is not returned here; ZvBAL1LePeso receives it by signal. The timeout is
        // taken from the field at each reading, so a changed value needs no new connection.
        ZvBAL1.LePeso(zv::scaleTimeOut(ui->edtTimeOut->text()));
    } catch (const zv::EZvScaleError& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
    }
    if (ui->CheckBox1->isChecked()) close();
}

void TFrmBalanca::ZvBAL1LePeso(Currency peso, const QByteArray& resposta) {
    ui->sttPeso->setText(zv::weightText(peso));
    ui->sttResposta->setText(zv::visibleBytes(resposta));
    ui->Memo1->setPlainText(zv::scaleMessage(peso, ZvBAL1.UltimoPesoLido(), ui->Memo1->toPlainText()));
}

void TFrmBalanca::chbMonitorarClick() { ZvBAL1.setMonitorarBalanca(ui->chbMonitorar->isChecked()); }

void TFrmBalanca::Button1Click() {
    LerConfiguracao();
    // isHidden tells whether the panel itself was hidden; isVisible would also be false whenever
    // the dialog is not on screen, and the toggle would go wrong then.
    ui->pnConfig->setVisible(ui->pnConfig->isHidden());
}

void TFrmBalanca::Button2Click() { GravarConfiguracao(); }

void TFrmBalanca::SbArqLogClick() {
    const QString path = logPath();
    if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TFrmBalanca::FormShow() { btnConectarClick(); }

void TFrmBalanca::FormClose() {
    ZvBAL1.Desativar();
    setActive(false);
}

void TFrmBalanca::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window; they
    // must not start a new connection.
    if (!event->spontaneous()) FormShow();
}

void TFrmBalanca::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // In the same way, minimising the window leaves the scale connected; only a hide by the
    // program disconnects it.
    if (!event->spontaneous()) FormClose();
}

bool TFrmBalanca::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edtTimeOut && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!zv::timeOutKeyAccepted(key->key(), key->text())) return true;  // dropped
    }
    return QDialog::eventFilter(watched, event);
}
