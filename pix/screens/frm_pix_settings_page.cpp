// The PIX form's settings page: the controls to and from the settings file,
// the providers' key and credential indicators, the CEP lookup.
#include "pix/screens/frm_pix.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QUrl>

#include "pix/pix_brcode.h"
#include "pix/screens/frm_pix_gerado.h"
#include "pix/screens/pix_charges.h"
#include "pix/screens/pix_receipts.h"
#include "platform/cep_station.h"
#include "platform/clock.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/dialogs.h"
#include "platform/page_buttons.h"
#include "platform/qr_painter.h"
#include "platform/report_form.h"
#include "pix/screens/frm_pix_parts.h"
#include "ui_frm_pix.h"

using namespace zv;
using namespace zv::pix;
using namespace zv::pix::form;

// =============================================================== settings

PixSettings TFrmPix::settingsFromControls() const {
    // Starting from the defaults keeps a value for settings that have no row in the table. Each
    // row then overwrites its own key with the control's content; a control of none of the four
    // kinds below stores an empty text.
    PixSettings s = defaultPixSettings();
    for (const SettingRow& r : pixSettingRows()) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(r.control));
        QString v;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            v = e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            v = r.kind == SettingKind::Index ? QString::number(c->currentIndex()) : c->currentText();
        else if (auto* sp = qobject_cast<QSpinBox*>(w))
            v = QString::number(sp->value());
        else if (auto* ch = qobject_cast<QCheckBox*>(w))
            v = ch->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        s.set(QString::fromLatin1(r.section), QString::fromLatin1(r.key), v);
    }
    return s;
}

// The reverse of settingsFromControls, row by row in the table's order. Both must treat a kind of
// control alike, or a setting would change by being loaded and saved.
void TFrmPix::controlsFromSettings(const PixSettings& s) {
    for (const SettingRow& r : pixSettingRows()) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(r.control));
        const QString v = s.value(QString::fromLatin1(r.section), QString::fromLatin1(r.key));
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(v);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (r.kind == SettingKind::Index) {
                bool ok = false;
                const int i = v.toInt(&ok);
                // Text that is no number or lies outside the list selects nothing: with three
                // items, "2" picks the last, while "3" and "x" both give -1.
                c->setCurrentIndex(ok && i >= 0 && i < c->count() ? i : -1);
            } else {
                // The match is exact, and findText returns -1 for a text not in the list, which
                // leaves the box without a selection.
                c->setCurrentIndex(c->findText(v.trimmed()));
            }
        } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
            // Unreadable text counts as 0, which the spin box then brings into its own range.
            sp->setValue(v.toInt());
        } else if (auto* ch = qobject_cast<QCheckBox*>(w)) {
            ch->setChecked(v == QLatin1String("1"));
        }
        if (QLatin1String(r.section) == QLatin1String("BancoBrasil") &&
            QLatin1String(r.key) == QLatin1String("TipoCertificado"))
            atualizarPaineisBB();
        // The key generator's file name follows the configured private key, so both fields name
        // the same file after loading.
        if (QLatin1String(r.section) == QLatin1String("Sicredi") &&
            QLatin1String(r.key) == QLatin1String("ArqChavePrivada"))
            ui->edSicrediGerarChavePrivada->setText(v);
    }
}

// The PFX panel goes with certificate type 0 and the key and certificate panel with type 1, so
// with no type selected neither is shown. The panel pnBBCertificados depends on the API version
// alone.
void TFrmPix::atualizarPaineisBB() {
    const bool v2 = ui->cbBBVersaoAPI->currentIndex() == 1;
    ui->pnBBCertificados->setVisible(v2);
    ui->pnBBPFX->setVisible(ui->rgBBTipoCertificado->currentIndex() == 0);
    ui->pnBBChaveECertificado->setVisible(ui->rgBBTipoCertificado->currentIndex() == 1);
}

// The order matters: applying and the indicators both read the controls, so the controls must be
// filled first.
void TFrmPix::LerAjustesPix() {
    AdicionarLog(QStringLiteral("- LerConfiguracao: ") + NomeArquivoConfiguracao);
    const PixSettings s = readPixSettings(NomeArquivoConfiguracao);
    for (const QString& p : s.problems) AdicionarLog(QStringLiteral("  ") + p);
    controlsFromSettings(s);
    AplicarAjustesPix();
    AtualizarIndicadoresPix();
}

// Saves and refreshes the marks but does not hand the settings to the provider component;
// btSalvarParametrosClick adds that step.
void TFrmPix::GravarAjustesPix() {
    writePixSettings(settingsFromControls(), NomeArquivoConfiguracao);
    AtualizarIndicadoresPix();
}

// Takes the settings from the controls, not from the file, so edits that were never saved take
// effect too.
void TFrmPix::AplicarAjustesPix() {
    pix.setSicoobSandboxToken(ui->edSicoobTokenSandbox->text());
    pix.apply(settingsFromControls(), NomeArquivoConfiguracao);
}

void TFrmPix::btSalvarParametrosClick() {
    GravarAjustesPix();
    AplicarAjustesPix();
}

void TFrmPix::sbConsultaCEPClick() {
    std::vector<TZvCEPEndereco> enderecos;
    try {
        // Only digits are sent: "01310-100" becomes "01310100".
        const QString digitos = ui->edtRecebedorCEP->text().remove(QRegularExpression(QStringLiteral("\\D")));
        enderecos = servicoCEPDaEstacao().BuscarPorCEP(digitos.toStdString());
    } catch (const EZvException& e) {
        dialogs::error(QStringLiteral("Erro ao executar Consulta do CEP\n") +
                       QString::fromStdString(e.Message()));
        return;
    }
    if (enderecos.empty()) {
        dialogs::error(QStringLiteral("Erro ao executar Consulta do CEP\nCEP não encontrado."));
        return;
    }
    // Several addresses may come back for one CEP; city and state are taken from the first. A
    // state that is not in the list leaves the box unselected.
    ui->edtRecebedorCidade->setText(QString::fromStdString(enderecos.front().Municipio));
    ui->cbxRecebedorUF->setCurrentIndex(
        ui->cbxRecebedorUF->findText(QString::fromStdString(enderecos.front().UF)));
}

void TFrmPix::btLerParametrosClick() { LerAjustesPix(); }

void TFrmPix::AtualizarIndicadoresPix() {
    ui->imgErrNome->setVisible(receiverNameFlagged(ui->edtRecebedorNome->text()));
    const bool cep = cepFlagged(ui->edtRecebedorCEP->text());
    ui->imgErrCEP->setVisible(cep);
    // The lookup is offered only for a CEP that is not flagged, so mark and button are never shown
    // together.
    ui->sbConsultaCEP->setVisible(!cep);
    ui->imgErrPSP->setVisible(ui->cbxPSPAtual->currentIndex() < 0);
    for (const KeyControls& k : kKeyControls) {
        const QString key = findChild<QLineEdit*>(QString::fromLatin1(k.edit))->text();
        findChild<QComboBox*>(QString::fromLatin1(k.types))
            ->setCurrentIndex(IdentificarTipoChave(key.trimmed().toStdString()));
        findChild<QWidget*>(QString::fromLatin1(k.mark))->setVisible(pixKeyFlagged(key));
    }
    // The Itaú client ID and secret are tested with the same check as a random PIX key.
    ui->imgItauErroClientID->setVisible(
        !ChaveAleatoriaValida(ui->edtItauClientID->text().trimmed().toStdString()));
    ui->imgItauErroClientSecret->setVisible(
        !ChaveAleatoriaValida(ui->edtItauClientSecret->text().trimmed().toStdString()));
    // Index 0 of the list is the test environment, where the Itaú key and certificate tabs are
    // disabled and a notice says so.
    const bool teste = ui->cbxAmbiente->currentIndex() == 0;
    ui->pgItauChaveCertificado->setEnabled(!teste);
    ui->lbItauAvisoChaveCertificadoDesabilitado->setVisible(teste);
    atualizarPaineisBB();
    for (int p : {kItau, kSicoob, kSicredi, kSantander, kGerenciaNet}) conferirArquivosProvedor(p);
}

// Writes the state of each of the provider's files into its label. Santander's missing name or
// password gets its own message before the file is looked at; in all other cases the text comes
// from checkCredentialFile.
void TFrmPix::conferirArquivosProvedor(int provider) {
    for (const FileControls& f : kFileControls) {
        if (f.provider != provider) continue;
        const QString name = findChild<QLineEdit*>(QString::fromLatin1(f.edit))->text();
        QString status;
        if (provider == kSantander && name.trimmed().isEmpty())
            status = QStringLiteral("Arquivo não informado");
        else if (provider == kSantander && ui->edSantanderSenhaCertificadoPFX->text().isEmpty())
            status = QStringLiteral("Senha do Certificado PFX não informada");
        else
            status = checkCredentialFile(
                f.kind, name,
                f.password ? findChild<QLineEdit*>(QString::fromLatin1(f.password))->text() : QString());
        auto* label = findChild<QLabel*>(QString::fromLatin1(f.status));
        label->setText(status);
        label->setStyleSheet(status == QLatin1String("OK") ? QStringLiteral("color: #007000;")
                                                           : QStringLiteral("color: #b00000;"));
    }
}

// Returns true when the settings on screen suffice. Otherwise it warns, returns false and, unless
// a sale is open, first brings up the page where the missing setting is entered; callers must then
// stop without contacting the provider.
bool TFrmPix::ExigirConfiguracaoPix() {
    const SettingsStop stop = requiredSettings(settingsFromControls());
    if (!stop.stops()) return true;
    if (sale_.code != 0) {
        // At the counter the settings page is not the cashier's.
        dialogs::warning(stop.message +
                         QStringLiteral("\nPeça a um administrador que configure o PIX em \"Config. PIX\"."));
        return false;
    }
    // The flag is up only while the code itself switches pages. It goes down before the warning,
    // since the message box runs its own event loop.
    changingPage_ = true;
    ui->pgPrincipal->setCurrentWidget(ui->tsConfiguracao);
    if (stop.page == SettingsStop::Page::General) {
        ui->pgConfPixPSP->setCurrentWidget(ui->tsConfPIX);
    } else {
        // Each stop other than General concerns Itaú: either its credentials tab or its key and
        // certificate tab.
        ui->pgConfPixPSP->setCurrentWidget(ui->tsConfPSPs);
        ui->pgPSPs->setCurrentWidget(ui->tsItau);
        ui->pgItau->setCurrentWidget(stop.page == SettingsStop::Page::ItauCredentials
                                         ? ui->tsItauChaveClientID
                                         : ui->tsItauChaveCertificado);
        ui->pgItauChaveCertificado->setCurrentIndex(0);
    }
    changingPage_ = false;
    dialogs::warning(stop.message);
    return false;
}
