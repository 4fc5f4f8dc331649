/*
 * Builds the PIX window, connects its controls to their handlers and sends handler errors to one
 * place. The constructor goes in a fixed order: controls, timer intervals, lists, connections, log
 * hook, settings, then a reset of the payment flow. Most handlers run inside `guarded`, which
 * hands exceptions to `TratarExcecaoAplicacao` for the log memo and, in some cases, a dialog.
 * Leaving the settings page saves and applies the settings, with the enabled state of the save
 * button recording that this page was the active one. The timers get their intervals here but are
 * started by the payment flow.
 */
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

// Each constructor points this at its own form. The QPointer clears itself when that form is
// deleted, so test it for null before use.
QPointer<TFrmPix> FrmPix;

using namespace zv;
using namespace zv::pix;
using namespace zv::pix::form;

namespace {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The combo box shows the states in exactly this order.
const QStringList& ufList() {
    static const QStringList l =
        QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO")
            .split(QLatin1Char(' '));
    return l;
}

// The class name of an exception as the log shows it.
QString exceptionName(const std::exception& e) {
    // The PIX exception is tested before the general one, so an object that matches both casts is
    // logged under its more specific name.
    if (dynamic_cast<const EZvPixException*>(&e)) return q(NomeDaClasseExcecao(e));
    if (dynamic_cast<const EZvException*>(&e)) return QStringLiteral("EZvException");
    return QStringLiteral("Exception");
}

}  // namespace

// One set of values shared by all forms. The three timer intervals are copied in the constructor,
// so a change reaches only forms built afterwards, while `settleMs` is read again at each pause.
TFrmPix::Timing& TFrmPix::timing() {
    static Timing t;
    return t;
}

TFrmPix::TFrmPix(PixSale sale, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFrmPix>()), sale_(std::move(sale)) {
    // From here on use `sale_`: the `sale` parameter has been moved from.
    ui->setupUi(this);
    // Closing the form also schedules its deletion, so it has to be created with `new`. Code that
    // goes on after `close()` should work on copies of what it needs.
    setAttribute(Qt::WA_DeleteOnClose);
    FrmPix = this;
    NomeArquivoConfiguracao = pixSettingsFile();
    // Only the intervals are set here. The flow starts each timer when there is something to wait
    // for.
    tmConsultarPagto.setInterval(timing().pollMs);
    tmConsultarDevolucao.setInterval(timing().refundPollMs);
    Timer2.setInterval(timing().finishMs);
    // Errors in the two polls are logged without forcing a dialog, since a repeating timer could
    // raise one at every tick. `Timer2` uses the default and does show its errors.
    connect(&tmConsultarPagto, &QTimer::timeout, this,
            [this] { guarded([this] { tmConsultarPagtoTimer(); }, false); });
    connect(&tmConsultarDevolucao, &QTimer::timeout, this,
            [this] { guarded([this] { tmConsultarDevolucaoTimer(); }, false); });
    connect(&Timer2, &QTimer::timeout, this, [this] { guarded([this] { Timer2Timer(); }); });

    // 1. Every page control on its first page, the lists filled.
    fillLists();
    // Done before `bindControls` connects `pageChanged`, so these page moves can't trigger a save
    // of settings that have not been read yet.
    for (QTabWidget* t : findChildren<QTabWidget*>()) t->setCurrentIndex(0);
    ui->pgTesteEndPoints->setCurrentWidget(ui->tsCob);
    // On the counter's 1024x768 screen the inner page controls show their
    // tabs in as many rows as they need and the pages scroll.
    for (QTabWidget* t : findChildren<QTabWidget*>())
        if (t != ui->pgPrincipal) zv::wrapTabs(t);
    for (QWidget* page : {ui->tsFluxoPagto, ui->tsTestes, ui->tsConfiguracao}) zv::scrollContents(page);
    // Comes after `fillLists`, so filling the combo boxes runs no handlers, and before the
    // settings are read, so controls changed by that read update their error marks.
    bindControls();
    // A charge at the counter: the cashier sees the payment only, never the
    // provider's credentials or its test calls (those are "Config. PIX").
    if (sale_.code != 0)
        for (QWidget* page : {ui->tsTestes, ui->tsConfiguracao})
            ui->pgPrincipal->setTabVisible(ui->pgPrincipal->indexOf(page), false);
    // 2. The client's log lines go to the log memo (and to the log file).
    pix.client().QuandoGravarLog = [this](const std::string& line, bool&) { AdicionarLog(q(line)); };
    // 4. The settings, read and applied.
    guarded([this] { LerAjustesPix(); }, false);
    // 5. The settings check: a flagged setting moves to the settings page.
    guarded([this] { ExigirConfiguracaoPix(); }, false);
    // 6.
    ReiniciarFluxo();
}

TFrmPix::~TFrmPix() {
    // The fields' focus loss while the children go away must not reach this
    // half-destroyed form.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->disconnect(this);
    // Repeats what `closeEvent` does, because a form deleted without being closed never passes
    // through that handler.
    tmConsultarPagto.stop();
    tmConsultarDevolucao.stop();
    Timer2.stop();
    if (qrWindow_) qrWindow_->close();
}

void TFrmPix::closeEvent(QCloseEvent* event) {
    // The charge stays recorded with the sale: the next attempt takes it up.
    tmConsultarPagto.stop();
    tmConsultarDevolucao.stop();
    Timer2.stop();
    if (qrWindow_) qrWindow_->close();
    // The base class decides on the event. With `WA_DeleteOnClose` set, an accepted close leads to
    // the deletion of the form.
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------- plumbing

void TFrmPix::guarded(const std::function<void()>& f, bool show) {
    // Keeps exceptions from escaping into Qt's event loop, which does not support them. Only types
    // derived from `std::exception` are caught here. The rest of the handler after the throwing
    // call is skipped, so a handler must leave usable state at each point that can throw.
    try {
        f();
    } catch (const std::exception& e) {
        TratarExcecaoAplicacao(e, show);
    }
}

void TFrmPix::message(const QString& text) { dialogs::message(text); }

void TFrmPix::AdicionarLog(const QString& line) { ui->mLog->appendPlainText(line); }

void TFrmPix::TratarExcecaoAplicacao(const std::exception& e, bool show) {
    AdicionarLog(QString());
    AdicionarLog(QStringLiteral("***************") + exceptionName(e) + QStringLiteral("***************"));
    AdicionarLog(QString::fromUtf8(e.what()));
    AdicionarLog(QString());
    // With `show` false the error is still shown while the settings page is active, because the
    // operator there is working on the very values that may have caused it.
    if (show || ui->pgPrincipal->currentWidget() == ui->tsConfiguracao)
        dialogs::error(QString::fromUtf8(e.what()));
}

// Several handlers use the row number of these lists as a value, so the order of the entries is
// part of the logic. Row 0 of `cbxAmbiente`, for example, is the one that disables the Itaú
// certificate page.
void TFrmPix::fillLists() {
    ui->cbxPSPAtual->addItems(providerCaptions());
    ui->cbxRecebedorUF->addItems(ufList());
    ui->cbxAmbiente->addItems(
        {QStringLiteral("ambTeste"), QStringLiteral("ambProducao"), QStringLiteral("ambPreProducao")});
    ui->cbxNivelLog->addItems({QStringLiteral("Nenhum"), QStringLiteral("Baixo"), QStringLiteral("Normal"),
                               QStringLiteral("Alto"), QStringLiteral("Muito Alto")});
    ui->cbBBVersaoAPI->addItems({QStringLiteral("apiVersao1"), QStringLiteral("apiVersao2")});
    ui->rgBBTipoCertificado->addItems({QStringLiteral("PFX"), QStringLiteral("Chave/Certificado")});
    for (const KeyControls& k : kKeyControls) {
        // `findChild` returns null for an unknown name and the result is used unchecked, so the
        // names in `kKeyControls` must match the object names in the form.
        auto* types = findChild<QComboBox*>(QString::fromLatin1(k.types));
        // The key field's handler selects a row by the enum value itself, so the rows must line up
        // with the values: the first one has to be 0, without gaps up to `tchAleatoria`.
        for (int t = tchNenhuma; t <= tchAleatoria; ++t)
            types->addItem(q(TipoChaveToNome(static_cast<TZvPIXTipoChave>(t))));
    }
    ui->gdFluxoItens->setHorizontalHeaderLabels(
        {QStringLiteral("EAN"), QStringLiteral("Descrição"), QStringLiteral("Valor")});
    ui->gdFluxoItens->verticalHeader()->hide();
}

void TFrmPix::bindControls() {
    // A touch counter has no Esc key: "Fechar" closes the form as Esc does.
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Works wherever the focus is inside this window, but not in other top-level windows such as
    // the QR window.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(ui->BitBtn4, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
    connect(ui->btFluxoPagar, &QPushButton::clicked, this,
            [this] { guarded([this] { btFluxoPagarClick(); }); });
    connect(ui->btFluxoCancelarCobranca, &QPushButton::clicked, this,
            [this] { guarded([this] { btFluxoCancelarCobrancaClick(); }); });
    connect(ui->btFluxoEstornarPagto, &QPushButton::clicked, this,
            [this] { guarded([this] { btFluxoEstornarPagtoClick(); }); });
    connect(ui->btFluxoNovaVenda, &QPushButton::clicked, this,
            [this] { guarded([this] { btFluxoNovaVendaClick(); }); });
    connect(ui->btFluxoItemIncluir, &QPushButton::clicked, this,
            [this] { guarded([this] { btFluxoItemIncluirClick(); }); });
    connect(ui->btFluxoItemExcluir, &QPushButton::clicked, this,
            [this] { guarded([this] { btFluxoItemExcluirClick(); }); });
    connect(ui->btFluxoCopiaECola, &QPushButton::clicked, this, [this] { btFluxoCopiaEColaClick(); });
    connect(ui->btSalvarParametros, &QPushButton::clicked, this,
            [this] { guarded([this] { btSalvarParametrosClick(); }); });
    connect(ui->btLerParametros, &QPushButton::clicked, this,
            [this] { guarded([this] { btLerParametrosClick(); }); });
    connect(ui->btLogLimpar, &QPushButton::clicked, ui->mLog, &QPlainTextEdit::clear);
    // Capturing by reference is fine here: `guarded` runs the inner lambda before the outer one
    // returns.
    connect(ui->pgPrincipal, &QTabWidget::currentChanged, this,
            [this](int i) { guarded([&] { pageChanged(i); }); });

    // Field checks as the controls change.
    connect(ui->edtRecebedorNome, &QLineEdit::textChanged, this,
            [this] { ui->imgErrNome->setVisible(receiverNameFlagged(ui->edtRecebedorNome->text())); });
    connect(ui->edtRecebedorCEP, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString masked = maskCep(text);
        if (masked != text) {
            // Writing the masked text would emit `textChanged` and enter this handler again. The
            // blocker prevents that, which is why the check below reads the field instead of
            // `text`.
            const QSignalBlocker block(ui->edtRecebedorCEP);
            ui->edtRecebedorCEP->setText(masked);
            ui->edtRecebedorCEP->setCursorPosition(masked.size());
        }
        const bool flagged = cepFlagged(ui->edtRecebedorCEP->text());
        ui->imgErrCEP->setVisible(flagged);
        // The lookup button and the error mark exclude each other: a CEP can be looked up only
        // once it passes the check.
        ui->sbConsultaCEP->setVisible(!flagged);
    });
    // Limits typing to digits and hyphens and also accepts an empty field. The length is left to
    // `cepFlagged`.
    ui->edtRecebedorCEP->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), ui->edtRecebedorCEP));
    connect(ui->sbConsultaCEP, &QPushButton::clicked, this, [this] { sbConsultaCEPClick(); });
    // Leaving a complete CEP with no city looks the city up.
    connect(ui->edtRecebedorCEP, &QLineEdit::editingFinished, this, [this] {
        // A city already filled in is left alone, so passing through the CEP field does not
        // replace what the operator typed.
        if (!cepFlagged(ui->edtRecebedorCEP->text()) && ui->edtRecebedorCidade->text().trimmed().isEmpty())
            sbConsultaCEPClick();
    });
    // Qt reports index -1 when nothing is selected, which is the one case that shows the mark.
    connect(ui->cbxPSPAtual, &QComboBox::currentIndexChanged, this,
            [this](int i) { ui->imgErrPSP->setVisible(i < 0); });
    // Index 0 is `ambTeste`. There the Itaú key and certificate controls are disabled and the
    // notice explaining it is shown.
    connect(ui->cbxAmbiente, &QComboBox::currentIndexChanged, this, [this](int i) {
        ui->tsItauChaveCertificado->setEnabled(i != 0);
        ui->pgItauChaveCertificado->setEnabled(i != 0);
        ui->lbItauAvisoChaveCertificadoDesabilitado->setVisible(i == 0);
    });
    connect(ui->cbBBVersaoAPI, &QComboBox::currentIndexChanged, this, [this] { atualizarPaineisBB(); });
    connect(ui->rgBBTipoCertificado, &QComboBox::currentIndexChanged, this, [this] { atualizarPaineisBB(); });
    for (const KeyControls& k : kKeyControls) {
        auto* edit = findChild<QLineEdit*>(QString::fromLatin1(k.edit));
        // `k` is captured by value because the loop variable is gone when the signal arrives.
        connect(edit, &QLineEdit::textChanged, this, [this, k](const QString& key) {
            const TZvPIXTipoChave tipo = IdentificarTipoChave(key.trimmed().toStdString());
            findChild<QComboBox*>(QString::fromLatin1(k.types))->setCurrentIndex(tipo);
            findChild<QWidget*>(QString::fromLatin1(k.mark))->setVisible(pixKeyFlagged(key));
        });
    }
    for (QLineEdit* e : {ui->edtItauClientID, ui->edtItauClientSecret})
        connect(e, &QLineEdit::textChanged, this, [this, e](const QString& v) {
            (e == ui->edtItauClientID ? ui->imgItauErroClientID : ui->imgItauErroClientSecret)
                ->setVisible(!ChaveAleatoriaValida(v.trimmed().toStdString()));
        });
    for (const FileControls& f : kFileControls) {
        auto* edit = findChild<QLineEdit*>(QString::fromLatin1(f.edit));
        auto* status = findChild<QLabel*>(QString::fromLatin1(f.status));
        // `textEdited` fires for typing but not for `setText`, so loading a path from the settings
        // or the file dialog does not clear the status through this connection.
        connect(edit, &QLineEdit::textEdited, status, &QLabel::clear);
        connect(edit, &QLineEdit::editingFinished, this, [this, f] {
            // Leaving a Bradesco file field with no password entered skips the check. The file
            // button below checks regardless of the password.
            if (f.provider != kBradesco ||
                !findChild<QLineEdit*>(QString::fromLatin1(f.password))->text().isEmpty())
                conferirArquivosProvedor(f.provider);
        });
        connect(findChild<QPushButton*>(QString::fromLatin1(f.button)), &QPushButton::clicked, this,
                [this, f, edit] {
                    const QString chosen =
                        QFileDialog::getOpenFileName(this, QString(), settingsFilePath(edit->text()));
                    // An empty name means the dialog was cancelled, so the field keeps its path.
                    if (chosen.isEmpty()) return;
                    // A file inside the station folder is kept without the folder.
                    const QString folder = QFileInfo(settingsFilePath(QStringLiteral("x"))).absolutePath();
                    const QFileInfo info(chosen);
                    // Only a direct match of the folder shortens the path. With the folder `/zv`,
                    // choosing `/zv/a.pfx` stores `a.pfx`, while `/zv/sub/a.pfx` keeps its full
                    // path.
                    edit->setText(info.absolutePath() == folder ? info.fileName() : chosen);
                    conferirArquivosProvedor(f.provider);
                });
    }
    connect(ui->btItauValidarChaveCertificado, &QPushButton::clicked, this,
            [this] { conferirArquivosProvedor(kItau); });
    bindTestConsole();
    // Passwords show only while their toggle is down.
    const std::pair<QPushButton*, QLineEdit*> toggles[] = {
        {ui->sbVerSenhaProxy, ui->edtProxySenha},
        {ui->sbBBVerSenhaPFX, ui->edBBSenhaPFX},
        {ui->sbSantanderVerSenhaPFX, ui->edSantanderSenhaCertificadoPFX},
        {ui->sbBradescoVerSenhaPFX, ui->edBradescoSenhaPFX}};
    // `edit = edit` makes a copy because a structured binding cannot be captured directly in
    // C++17. The field is the context object, so the connection ends with it.
    for (const auto& [button, edit] : toggles)
        connect(button, &QPushButton::toggled, edit, [edit = edit](bool down) {
            edit->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password);
        });
    connect(ui->sbArqLog, &QPushButton::clicked, this, [this] {
        guarded([this] {
            const QString name = ui->edtArqLog->text().trimmed();
            // Thrown so that `guarded` both logs the text and shows it, as for the missing file
            // below.
            if (name.isEmpty()) throw EZvException("Arquivo de Log não informado");
            const QString path = settingsFilePath(name);
            if (!QFileInfo::exists(path))
                throw EZvException(
                    (QStringLiteral("Arquivo ") + name + QStringLiteral(" não encontrado")).toStdString());
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
    });
}

void TFrmPix::pageChanged(int) {
    // While this flag is set, a page change neither saves nor touches the save button.
    if (changingPage_) return;
    const bool settings = ui->pgPrincipal->currentWidget() == ui->tsConfiguracao;
    // The page has already changed when this runs, so the button's state tells which page was
    // left: enabled means the settings page. Going from settings to tests saves once, and going on
    // from tests to the flow saves nothing.
    if (!settings && ui->btSalvarParametros->isEnabled()) {
        GravarAjustesPix();
        AplicarAjustesPix();
    }
    // Not reached when saving or applying throws. The button then stays enabled and the next page
    // change tries the save again.
    ui->btSalvarParametros->setEnabled(settings);
}

TFrmPIXGerado* TFrmPix::qrWindow() const { return qrWindow_.data(); }
