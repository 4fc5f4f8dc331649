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
#include "ui_frm_pix.h"

QPointer<TFrmPix> FrmPix;

using namespace zv;
using namespace zv::pix;

namespace {

const QStringList& ufList() {
    static const QStringList l =
        QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO")
            .split(QLatin1Char(' '));
    return l;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The class name of an exception as the log shows it.
QString exceptionName(const std::exception& e) {
    if (dynamic_cast<const EZvPixException*>(&e)) return q(NomeDaClasseExcecao(e));
    if (dynamic_cast<const EZvException*>(&e)) return QStringLiteral("EZvException");
    return QStringLiteral("Exception");
}

// The provider key fields with their key-type list and mark, per provider.
struct KeyControls {
    int provider;
    const char* edit;
    const char* types;
    const char* mark;
};
constexpr KeyControls kKeyControls[] = {
    {kBancoDoBrasil, "edtBBChavePIX", "cbxBBTipoChave", "imgBBErroChavePIX"},
    {kItau, "edtItauChavePIX", "cbxItauTipoChave", "imgItauErroChavePIX"},
    {kSantander, "edSantanderChavePIX", "cbSantanderTipoChave", "imgSantanderErroChavePIX"},
    {kSicredi, "edSicrediChavePIX", "cbSicrediTipoChave", "imgSicrediErroChavePIX"},
    {kSicoob, "edSicoobChavePIX", "cbSicoobTipoChave", "imgSicoobErroChavePIX"},
    {kPagSeguro, "edPagSeguroChavePIX", "cbPagSeguroTipoChave", "imgPagSeguroErroChavePIX"},
    {kGerenciaNet, "edGerenciaNetChavePIX", "cbGerenciaNetTipoChave", "imgGerenciaNetErroChavePIX"},
    {kBradesco, "edBradescoChavePIX", "cbBradescoTipoChave", "imgBradescoErroChavePIX"},
};

// Key, certificate and PFX files with the label that tells their state.
struct FileControls {
    int provider;
    const char* edit;
    const char* status;
    CredentialFile kind;
    const char* password;  // the PFX password edit, or nullptr
    const char* button;    // the file button
};
constexpr FileControls kFileControls[] = {
    {kBancoDoBrasil, "edBBArqPFX", "lbBBErroPFX", CredentialFile::Pfx, "edBBSenhaPFX", "sbBBArqPFX"},
    {kBancoDoBrasil, "edBBArqChavePrivada", "lbBBErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbBBArqChavePrivada"},
    {kBancoDoBrasil, "edBBArqCertificado", "lbBBErroCertificado", CredentialFile::Certificate, nullptr,
     "sbBBArqCertificado"},
    {kItau, "edtItauArqChavePrivada", "lbItauErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbItauAcharArqChavePrivada"},
    {kItau, "edtItauArqCertificado", "lbItauErroCertificado", CredentialFile::Certificate, nullptr,
     "sbItauAcharArqCertificado"},
    {kSantander, "edSantanderArqCertificadoPFX", "lbSantanderErroCertificadoPFX", CredentialFile::Pfx,
     "edSantanderSenhaCertificadoPFX", "sbSantanderAcharCertificadoPFX"},
    {kSicredi, "edSicrediArqChavePrivada", "lbSicrediErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbSicrediAcharArqChavePrivada"},
    {kSicredi, "edSicrediArqCertificado", "lbSicrediErroCertificado", CredentialFile::Certificate, nullptr,
     "sbSicrediAcharArqCertificado"},
    {kSicoob, "edSicoobArqChavePrivada", "lbSicoobErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbSicoobAcharArqChavePrivada"},
    {kSicoob, "edSicoobArqCertificado", "lbSicoobErroCertificado", CredentialFile::Certificate, nullptr,
     "sbSicoobAcharArqCertificado"},
    {kPagSeguro, "edPagSeguroArqChavePrivada", "lbPagSeguroErroChavePrivada", CredentialFile::PrivateKey,
     nullptr, "sbPagSeguroAcharArqChavePrivada"},
    {kPagSeguro, "edPagSeguroArqCertificado", "lbPagSeguroErroCertificado", CredentialFile::Certificate,
     nullptr, "sbPagSeguroAcharArqCertificado"},
    {kGerenciaNet, "edGerenciaNetArqPFX", "lbGerenciaNetErroPFX", CredentialFile::Pfx, nullptr,
     "sbGerenciaNetAcharArqPFX"},
    {kBradesco, "edBradescoArqPFX", "lbBradescoErroPFX", CredentialFile::Pfx, "edBradescoSenhaPFX",
     "sbBradescoAcharArqPFX"},
};

// The flow page disabled while a provider call runs, enabled again however
// the operation ends.
class FlowOff {
public:
    explicit FlowOff(QWidget* page) : page_(page) { page_->setEnabled(false); }
    ~FlowOff() { page_->setEnabled(true); }
    FlowOff(const FlowOff&) = delete;
    FlowOff& operator=(const FlowOff&) = delete;

private:
    QWidget* page_;
};

}  // namespace

TFrmPix::Timing& TFrmPix::timing() {
    static Timing t;
    return t;
}

TFrmPix::TFrmPix(PixSale sale, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFrmPix>()), sale_(std::move(sale)) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    FrmPix = this;
    NomeArquivoConfiguracao = pixSettingsFile();
    tmConsultarPagto.setInterval(timing().pollMs);
    tmConsultarDevolucao.setInterval(timing().refundPollMs);
    Timer2.setInterval(timing().finishMs);
    connect(&tmConsultarPagto, &QTimer::timeout, this,
            [this] { guarded([this] { tmConsultarPagtoTimer(); }, false); });
    connect(&tmConsultarDevolucao, &QTimer::timeout, this,
            [this] { guarded([this] { tmConsultarDevolucaoTimer(); }, false); });
    connect(&Timer2, &QTimer::timeout, this, [this] { guarded([this] { Timer2Timer(); }); });

    // 1. Every page control on its first page, the lists filled.
    fillLists();
    for (QTabWidget* t : findChildren<QTabWidget*>()) t->setCurrentIndex(0);
    ui->pgTesteEndPoints->setCurrentWidget(ui->tsCob);
    // On the counter's 1024x768 screen the inner page controls show their
    // tabs in as many rows as they need and the pages scroll.
    for (QTabWidget* t : findChildren<QTabWidget*>())
        if (t != ui->pgPrincipal) zv::wrapTabs(t);
    for (QWidget* page : {ui->tsFluxoPagto, ui->tsTestes, ui->tsConfiguracao}) zv::scrollContents(page);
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
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------- plumbing

void TFrmPix::guarded(const std::function<void()>& f, bool show) {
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
    if (show || ui->pgPrincipal->currentWidget() == ui->tsConfiguracao)
        dialogs::error(QString::fromUtf8(e.what()));
}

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
        auto* types = findChild<QComboBox*>(QString::fromLatin1(k.types));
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
    connect(ui->pgPrincipal, &QTabWidget::currentChanged, this,
            [this](int i) { guarded([&] { pageChanged(i); }); });

    // Field checks as the controls change.
    connect(ui->edtRecebedorNome, &QLineEdit::textChanged, this,
            [this] { ui->imgErrNome->setVisible(receiverNameFlagged(ui->edtRecebedorNome->text())); });
    connect(ui->edtRecebedorCEP, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString masked = maskCep(text);
        if (masked != text) {
            const QSignalBlocker block(ui->edtRecebedorCEP);
            ui->edtRecebedorCEP->setText(masked);
            ui->edtRecebedorCEP->setCursorPosition(masked.size());
        }
        const bool flagged = cepFlagged(ui->edtRecebedorCEP->text());
        ui->imgErrCEP->setVisible(flagged);
        ui->sbConsultaCEP->setVisible(!flagged);
    });
    ui->edtRecebedorCEP->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), ui->edtRecebedorCEP));
    connect(ui->sbConsultaCEP, &QPushButton::clicked, this, [this] { sbConsultaCEPClick(); });
    // Leaving a complete CEP with no city looks the city up.
    connect(ui->edtRecebedorCEP, &QLineEdit::editingFinished, this, [this] {
        if (!cepFlagged(ui->edtRecebedorCEP->text()) && ui->edtRecebedorCidade->text().trimmed().isEmpty())
            sbConsultaCEPClick();
    });
    connect(ui->cbxPSPAtual, &QComboBox::currentIndexChanged, this,
            [this](int i) { ui->imgErrPSP->setVisible(i < 0); });
    connect(ui->cbxAmbiente, &QComboBox::currentIndexChanged, this, [this](int i) {
        ui->tsItauChaveCertificado->setEnabled(i != 0);
        ui->pgItauChaveCertificado->setEnabled(i != 0);
        ui->lbItauAvisoChaveCertificadoDesabilitado->setVisible(i == 0);
    });
    connect(ui->cbBBVersaoAPI, &QComboBox::currentIndexChanged, this, [this] { atualizarPaineisBB(); });
    connect(ui->rgBBTipoCertificado, &QComboBox::currentIndexChanged, this, [this] { atualizarPaineisBB(); });
    for (const KeyControls& k : kKeyControls) {
        auto* edit = findChild<QLineEdit*>(QString::fromLatin1(k.edit));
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
        connect(edit, &QLineEdit::textEdited, status, &QLabel::clear);
        connect(edit, &QLineEdit::editingFinished, this, [this, f] {
            if (f.provider != kBradesco ||
                !findChild<QLineEdit*>(QString::fromLatin1(f.password))->text().isEmpty())
                conferirArquivosProvedor(f.provider);
        });
        connect(findChild<QPushButton*>(QString::fromLatin1(f.button)), &QPushButton::clicked, this,
                [this, f, edit] {
                    const QString chosen =
                        QFileDialog::getOpenFileName(this, QString(), settingsFilePath(edit->text()));
                    if (chosen.isEmpty()) return;
                    // A file inside the station folder is kept without the folder.
                    const QString folder = QFileInfo(settingsFilePath(QStringLiteral("x"))).absolutePath();
                    const QFileInfo info(chosen);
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
    for (const auto& [button, edit] : toggles)
        connect(button, &QPushButton::toggled, edit, [edit = edit](bool down) {
            edit->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password);
        });
    connect(ui->sbArqLog, &QPushButton::clicked, this, [this] {
        guarded([this] {
            const QString name = ui->edtArqLog->text().trimmed();
            if (name.isEmpty()) throw EZvException("Arquivo de Log não informado");
            const QString path = settingsFilePath(name);
            if (!QFileInfo::exists(path))
                throw EZvException(
                    (QStringLiteral("Arquivo ") + name + QStringLiteral(" não encontrado")).toStdString());
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
    });
}

// ============================================================ payment flow

void TFrmPix::BitBtn4Click() {
    RemoverLinhaGrade(ui->gdFluxoItens->currentRow());
    CalcularTotalFluxo();
    HabilitarInclusaoItem();
    const QString text = sale_.amountText ? sale_.amountText() : QString();
    const std::optional<Currency> amount = valorDigitado(text);
    if (!amount) throw EZvConvertError(("'" + text + "' não é um valor numérico válido").toStdString());
    AdicionarItemGrade(QStringLiteral("0123456789012"), QStringLiteral("Produto"), *amount);
    CalcularTotalFluxo();
    HabilitarInclusaoItem();
    ui->btFluxoPagar->setEnabled(true);
}

void TFrmPix::btFluxoPagarClick() {
    if (!ExigirConfiguracaoPix()) return;
    const FlowOff off(ui->pnFluxoBackground);
    Timer2.start();
    falhasSeguidas_ = 0;

    // The sale's charge still pending is consulted first: a customer who
    // paid is not charged twice.
    if (RetomarCobrancaPendente()) return;
    // Nor while a refund of an earlier payment of the sale is in process:
    // should it fail, that payment stands.
    if (sale_.hasSale()) {
        if (const Currency pending = refundsInProcess(pix, *sale_.db, sale_.code); pending > Currency()) {
            message(QStringLiteral("Nenhuma nova cobrança: ") + refundInProcessMessage(pending));
            return;
        }
        if (RetomarCobrancaPendente()) return;  // a refund not made: the payment stands
    }

    // No charge for less than a provider can be paid.
    if (FluxoDados.Total < PixCharge::kMinCharge) {
        message(QStringLiteral("Não há valor a cobrar (%1): uma cobrança PIX é de pelo menos %2. Digite o valor "
                               "a pagar em PIX.")
                    .arg(totalTexto(FluxoDados.Total), totalTexto(PixCharge::kMinCharge)));
        return;
    }
    TZvPSP* psp = pix.client().PSP();
    if (!psp) throw EZvPixException("PSP configurado é inválido");
    const Devedor devedor = devedorDoFluxo(ui->edFluxoClienteDoc->text(), ui->edFluxoClienteNome->text());
    if (devedor.situacao == Devedor::Situacao::SemDocumento) {
        message(QStringLiteral("Informe o Documento"));
        ui->edFluxoClienteDoc->setFocus();
        return;
    }
    std::vector<ItemFluxo> itens;
    for (int r = 0; r < ui->gdFluxoItens->rowCount(); ++r) {
        auto cell = [&](int c) {
            return ui->gdFluxoItens->item(r, c) ? ui->gdFluxoItens->item(r, c)->text() : QString();
        };
        itens.push_back({cell(0), cell(1), cell(2)});
    }
    const bool shipay = psp == &pix.shipay();
    prepararCobranca(*psp, shipay, FluxoDados.Total, ui->seCobrancaExpiracao->value(), devedor, itens,
                     zv::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")).toStdString());

    bool ok = false;
    try {
        ok = psp->epCob().CriarCobrancaImediata();
    } catch (const std::exception& e) {
        // No charge was made (a refused token, say): said, and no QR code.
        TratarExcecaoAplicacao(e, false);
        message(QStringLiteral("Erro ao criar cobrança: ") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return;
    }
    TZvPIXCobGerada& cob = psp->epCob().CobGerada();
    if (ok && !cobrancaCriadaLegivel(cob)) {
        ok = false;
        psp->epCob().Problema().setTitle("Resposta ilegível");
        psp->epCob().Problema().setDetail("O provedor não informou o txid da cobrança criada.");
    }
    if (ok) {
        FluxoDados.TxID = cob.txId();
        FluxoDados.QRCode = q(cob.pixCopiaECola()).trimmed().toStdString();
        if (FluxoDados.QRCode.empty()) FluxoDados.QRCode = pix.client().GerarQRCodeDinamico(cob.location());
        if (sale_.hasSale()) {
            // Recorded before the customer can see it.
            PixCharge c;
            c.sale = sale_.code;
            c.txid = q(FluxoDados.TxID);
            c.valor = FluxoDados.Total;
            c.status = QStringLiteral("ATIVA");
            c.provider = pix.boundIndex();
            c.copiaECola = q(FluxoDados.QRCode);
            c.user = sale_.user;
            PixChargeStore(*sale_.db).record(c);
        }
        MostrarQRCode();
        ConsultarCobrancaFluxo();
    } else {
        FluxoDados.EmErro = true;
        MostrarStatusFluxo(FluxoDados.StatusCobranca, FluxoDados.StatusDevolucao);
        message(QStringLiteral("Erro ao criar cobrança: ") + QLatin1Char('\n') +
                q(psp->epCob().Problema().AsJSON()));
    }
    // Polled, and shown in its window, only when there is a charge.
    if (FluxoDados.TxID.empty()) return;
    tmConsultarPagto.start();
    AbrirJanelaQRCode();
}

bool TFrmPix::RetomarCobrancaPendente() {
    if (!sale_.hasSale()) return false;
    PixChargeStore store(*sale_.db);
    const std::optional<PixCharge> pending = store.pendingOfSale(sale_.code);
    if (!pending) return false;
    TZvPSP* own = pix.provider(pending->provider);
    if (own && own != pix.client().PSP()) pix.client().SetPSP(own);
    const Currency pedido = FluxoDados.Total;
    FluxoDados.TxID = pending->txid.toStdString();
    FluxoDados.QRCode = pending->copiaECola.toStdString();
    FluxoDados.StatusCobranca = stcNENHUM;
    FluxoDados.StatusDevolucao = stdNENHUM;
    IniciarGradeItens();
    RemoverLinhaGrade(0);
    AdicionarItemGrade(QStringLiteral("0123456789012"), QStringLiteral("Produto"), pending->valor);
    CalcularTotalFluxo();
    MostrarQRCode();
    ConsultarCobrancaFluxo();
    if (FluxoDados.EmErro) {
        // Not known whether it was paid: no new charge; the poll goes on.
        tmConsultarPagto.start();
        AbrirJanelaQRCode();
        return true;
    }
    switch (FluxoDados.StatusCobranca) {
        case stcATIVA:
            ui->lbFluxoAviso->setText(
                QStringLiteral("Cobrança PIX desta venda já existente retomada (txid %1).")
                    .arg(pending->txid));
            ui->lbFluxoAviso->show();
            if (pending->valor != pedido && pedido > Currency())
                message(QStringLiteral(
                            "Esta venda já tem uma cobrança PIX em aberto de %1; ela foi retomada. Para "
                            "cobrar outro valor, cancele-a antes.")
                            .arg(totalTexto(pending->valor)));
            tmConsultarPagto.start();
            AbrirJanelaQRCode();
            return true;
        case stcCONCLUIDA:
            // The finishing timer closes the sale.
            return true;
        default:
            message(
                QStringLiteral("A cobrança PIX anterior desta venda (%1) expirou ou foi cancelada: uma nova "
                               "cobrança será gerada.")
                    .arg(totalTexto(pending->valor)));
            // Back to a free flow with the amount asked for.
            FluxoDados.TxID.clear();
            FluxoDados.QRCode.clear();
            FluxoDados.E2E.clear();
            FluxoDados.ChavePagamento.clear();
            FluxoDados.StatusCobranca = stcNENHUM;
            IniciarGradeItens();
            RemoverLinhaGrade(0);
            AdicionarItemGrade(QStringLiteral("0123456789012"), QStringLiteral("Produto"), pedido);
            CalcularTotalFluxo();
            MostrarStatusFluxo(stcNENHUM, stdNENHUM);
            ui->imFluxoQRCode->clear();
            ui->edFluxoCopiaECola->clear();
            return false;
    }
}

void TFrmPix::MostrarQRCode() {
    ui->edFluxoCopiaECola->setText(q(FluxoDados.QRCode));
    // The QR code carries exactly the payload's bytes (no byte-order mark),
    // or its CRC would not match.
    const QImage qr = PaintQRCode(FluxoDados.QRCode, QRLevel::M, 1);
    ui->imFluxoQRCode->setPixmap(
        QPixmap::fromImage(qr.scaled(240, 240, Qt::KeepAspectRatio, Qt::FastTransformation)));
    ui->imFluxoQRCode->setProperty("qrImage", qr);
}

void TFrmPix::AbrirJanelaQRCode() {
    if (qrWindow_) qrWindow_->close();
    qrWindow_ = new TFrmPIXGerado(this);
    qrWindow_->showCode(ui->imFluxoQRCode->property("qrImage").value<QImage>());
    qrWindow_->showAmount(ui->pnFluxoTotalStr->text());
    qrWindow_->show();
}

void TFrmPix::ConsultarCobrancaFluxo(bool fromPoll) {
    if (FluxoDados.TxID.empty()) {
        message(QStringLiteral("Nenhum TxID para ser consultado"));
        return;
    }
    const FlowOff off(ui->pnFluxoBackground);
    consultando_ = true;
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{consultando_};

    TZvPSP* psp = pix.client().PSP();
    const bool shipay = psp == &pix.shipay();
    QString erro;
    LeituraCobranca leitura;
    try {
        if (!psp->epCob().ConsultarCobrancaImediata(FluxoDados.TxID, 0)) {
            const TZvPIXProblema& p = psp->epCob().Problema();
            erro = q(p.title()) + QLatin1Char('\n') + q(p.detail());
        } else {
            leitura = lerCobranca(psp->epCob().CobCompleta(), FluxoDados.TxID, shipay, FluxoDados.Total);
            if (!leitura.valida) erro = leitura.erro + QLatin1Char('\n');
        }
    } catch (const std::exception& e) {
        // No connection, a time-out, a refused token: no answer, no status.
        TratarExcecaoAplicacao(e, false);
        erro = QStringLiteral("Sem resposta do provedor") + QLatin1Char('\n') + QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) {
        FluxoDados.EmErro = true;
        ++falhasSeguidas_;
        MostrarStatusFluxo(FluxoDados.StatusCobranca, FluxoDados.StatusDevolucao);
        ui->lbFluxoAviso->setText(QStringLiteral("Não foi possível consultar a cobrança: ") +
                                  erro.section(QLatin1Char('\n'), 0, 0) +
                                  (fromPoll ? QStringLiteral(". Nova consulta em instantes.") : QString()));
        ui->lbFluxoAviso->show();
        // During the poll the operator is told once, not at every tick.
        if (!fromPoll || falhasSeguidas_ == 1)
            message(QStringLiteral("Erro ao consultar cobrança") + QLatin1Char('\n') + erro);
        return;
    }
    // A good answer: the error is over.
    FluxoDados.EmErro = false;
    falhasSeguidas_ = 0;
    ui->lbFluxoAviso->hide();
    if (!leitura.e2e.empty()) FluxoDados.E2E = leitura.e2e;
    if (!leitura.chavePagamento.empty()) FluxoDados.ChavePagamento = leitura.chavePagamento;
    MostrarStatusFluxo(leitura.status, stdNENHUM);
    RegistrarConsulta();
}

void TFrmPix::RegistrarConsulta() {
    if (!sale_.hasSale() || FluxoDados.TxID.empty()) return;
    PixChargeStore(*sale_.db).update(q(FluxoDados.TxID), q(StatusCobrancaToTexto(FluxoDados.StatusCobranca)),
                                     q(FluxoDados.E2E), q(FluxoDados.ChavePagamento),
                                     q(StatusDevolucaoToTexto(FluxoDados.StatusDevolucao)));
}

void TFrmPix::MostrarStatusFluxo(TZvPIXStatusCobranca cobranca, TZvPIXStatusDevolucao devolucao) {
    if (!FluxoDados.EmErro) {
        FluxoDados.StatusCobranca = cobranca;
        FluxoDados.StatusDevolucao = devolucao;
    }
    AtualizarBotoesFluxo();
    const FluxoVisual v =
        visualDoFluxo(FluxoDados.EmErro, FluxoDados.StatusCobranca, FluxoDados.StatusDevolucao);
    ui->pnFluxoStatus->setText(v.caption);
    QPalette p = ui->pnFluxoStatus->palette();
    p.setColor(QPalette::Window, v.color.isValid() ? v.color : palette().color(QPalette::Highlight));
    ui->pnFluxoStatus->setPalette(p);
}

void TFrmPix::AtualizarBotoesFluxo() {
    const FluxoBotoes b = botoesDoFluxo(FluxoDados);
    ui->gbFluxoCliente->setEnabled(b.grupos);
    ui->gbFluxoItens->setEnabled(b.grupos);
    ui->btFluxoPagar->setVisible(b.gerarVisivel);
    ui->btFluxoPagar->setEnabled(b.gerarHabilitado);
    ui->pnFluxoQRCode->setVisible(b.qrVisivel);
    ui->pnFluxoCopiaECola->setVisible(b.qrVisivel);
    ui->btFluxoCancelarCobranca->setVisible(b.qrVisivel);
    ui->btFluxoEstornarPagto->setVisible(b.estornarVisivel);
    ui->btFluxoNovaVenda->setVisible(b.novaVendaVisivel);
    if (b.grupos) HabilitarInclusaoItem();
}

void TFrmPix::HabilitarInclusaoItem() {
    ui->btFluxoItemIncluir->setEnabled(botoesDoFluxo(FluxoDados).incluirHabilitado);
}

void TFrmPix::tmConsultarPagtoTimer() {
    // A tick that comes while a consultation (or its message) is still
    // running waits for the next one.
    if (consultando_) return;
    if (ui->pnFluxoStatus->text() != QLatin1String(kAguardando)) tmConsultarPagto.stop();
    if (FluxoDados.TxID.empty()) {
        message(QStringLiteral("Nenhuma cobrança a ser consultada"));
    } else {
        ConsultarCobrancaFluxo(true);
        ++FluxoDados.QtdConsultas;
    }
    // Polling goes on while the charge is waiting, also through a run of
    // failed consultations (at most 37 in a row).
    if (FluxoDados.StatusCobranca == stcATIVA && falhasSeguidas_ <= 36) {
        if (!tmConsultarPagto.isActive()) tmConsultarPagto.start();
    } else {
        tmConsultarPagto.stop();
    }
}

void TFrmPix::Timer2Timer() {
    if (ui->pnFluxoStatus->text() != QLatin1String(kFinalizado)) return;
    Timer2.stop();
    const QString total = ui->pnFluxoTotalStr->text();
    try {
        reportPrinter().print(comprovantePix(total, q(FluxoDados.QRCode), zv::currentDateTime()),
                              QString());
    } catch (const std::exception& e) {
        // The sale is paid: a printer that fails does not keep it open.
        dialogs::error(QStringLiteral("Não foi possível imprimir o comprovante PIX: ") +
                       QString::fromUtf8(e.what()));
    }
    const PixSale sale = sale_;
    if (qrWindow_) qrWindow_->close();
    close();
    if (!sale.hasSale()) return;
    if (sale.stillCurrent && !sale.stillCurrent()) {
        dialogs::information(
            QStringLiteral("Pagamento PIX confirmado para a venda %1. Finalize a venda pela tela "
                           "de recebimento.")
                .arg(sale.code));
        return;
    }
    if (sale.finish) sale.finish();
}

void TFrmPix::waitSettle() {
    if (timing().settleMs > 0) QThread::msleep(static_cast<unsigned long>(timing().settleMs));
}

void TFrmPix::btFluxoCancelarCobrancaClick() {
    tmConsultarPagto.stop();
    const FlowOff off(ui->pnFluxoBackground);
    ConsultarCobrancaFluxo();
    if (FluxoDados.StatusCobranca == stcCONCLUIDA) {
        message(QStringLiteral("Cobrança já foi PAGA. Impossível cancelar"));
        return;
    }
    if (!dialogs::confirm(QStringLiteral("Deseja realmente Cancelar a Cobrança?"))) {
        tmConsultarPagto.start();
        return;
    }
    TZvPSP* psp = pix.client().PSP();
    psp->epCob().CobRevisada().Clear();
    psp->epCob().CobRevisada().setStatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    if (psp->epCob().RevisarCobrancaImediata(FluxoDados.TxID)) {
        waitSettle();
        ConsultarCobrancaFluxo();
        message(QStringLiteral("Cobrança cancelada com sucesso"));
    } else {
        message(QStringLiteral("Falha ao Cancelar. Reiniciando Fluxo de Pagamento"));
        ReiniciarFluxo();
    }
}

void TFrmPix::btFluxoEstornarPagtoClick() {
    if (dialogs::confirm(QStringLiteral("Deseja realmente estornar o pagamento?"))) EstornarPagamentoFluxo();
}

void TFrmPix::EstornarPagamentoFluxo() {
    const std::string chave = chavePagamento();
    if (chave.empty()) {
        message(QStringLiteral("Nenhum End2End para ser estornado"));
        return;
    }
    const FlowOff off(ui->pnFluxoBackground);
    TZvPSP* psp = pix.client().PSP();
    TZvPIXDevolucaoSolicitada& d = psp->epPix().DevolucaoSolicitada();
    d.Clear();
    d.setValor(FluxoDados.Total);
    d.setNatureza(ndORIGINAL);
    d.setDescricao("Devolucao da Venda");
    if (psp->epPix().SolicitarDevolucaoPix(chave, idDevolucao(chave))) {
        // From now on the payment no longer counts for the sale.
        FluxoDados.StatusDevolucao = stdEM_PROCESSAMENTO;
        RegistrarConsulta();
        waitSettle();
        ConsultarDevolucaoFluxo();
        if (FluxoDados.StatusDevolucao == stdDEVOLVIDO)
            message(QStringLiteral("Pagamento Estornado com Sucesso"));
        else if (FluxoDados.StatusDevolucao == stdEM_PROCESSAMENTO)
            tmConsultarDevolucao.start();
    } else {
        message(QStringLiteral("Falha ao Estornar. Reiniciando o Fluxo de Pagamento"));
        ReiniciarFluxo();
    }
}

std::string TFrmPix::chavePagamento() const {
    return FluxoDados.ChavePagamento.empty() ? FluxoDados.E2E : FluxoDados.ChavePagamento;
}

void TFrmPix::ConsultarDevolucaoFluxo() {
    const std::string chave = chavePagamento();
    if (chave.empty()) {
        message(QStringLiteral("Nenhum E2E para ser consultar"));
        return;
    }
    const FlowOff off(ui->pnFluxoBackground);
    TZvPSP* psp = pix.client().PSP();
    if (!psp->epPix().ConsultarPix(chave)) {
        FluxoDados.EmErro = true;
        const TZvPIXProblema& p = psp->epPix().Problema();
        MostrarStatusFluxo(FluxoDados.StatusCobranca, FluxoDados.StatusDevolucao);
        message(QStringLiteral("Erro ao consultar devolucao") + QLatin1Char('\n') + q(p.title()) +
                QLatin1Char('\n') + q(p.detail()));
        return;
    }
    FluxoDados.EmErro = false;
    MostrarStatusFluxo(stcNENHUM, devolucaoPedida(psp->epPix().Pix()));
    if (sale_.hasSale())
        PixChargeStore(*sale_.db).update(q(FluxoDados.TxID), QStringLiteral("CONCLUIDA"), q(FluxoDados.E2E),
                                         q(FluxoDados.ChavePagamento),
                                         q(StatusDevolucaoToTexto(FluxoDados.StatusDevolucao)));
}

void TFrmPix::tmConsultarDevolucaoTimer() {
    tmConsultarDevolucao.stop();
    if (chavePagamento().empty())
        message(QStringLiteral("Nenhum pagamento a ser consultado (E2E)"));
    else
        ConsultarDevolucaoFluxo();
    if (FluxoDados.StatusDevolucao == stdEM_PROCESSAMENTO) tmConsultarDevolucao.start();
}

void TFrmPix::btFluxoNovaVendaClick() { ReiniciarFluxo(); }

void TFrmPix::ReiniciarFluxo() {
    if (TZvPSP* psp = pix.client().PSP()) psp->Clear();
    LimparDadosItem();
    IniciarGradeItens();
    FluxoDados.Total = Currency();
    FluxoDados.EmErro = false;
    FluxoDados.TxID.clear();
    FluxoDados.QRCode.clear();
    FluxoDados.ChavePagamento.clear();
    FluxoDados.StatusCobranca = stcNENHUM;
    FluxoDados.StatusDevolucao = stdNENHUM;
    falhasSeguidas_ = 0;
    ui->lbFluxoAviso->hide();
    CalcularTotalFluxo();
    MostrarStatusFluxo(stcNENHUM, stdNENHUM);
}

void TFrmPix::LimparDadosItem() {
    ui->edFluxoItemEAN->clear();
    ui->edFluxoItemDescricao->clear();
    ui->edFluxoItemValor->clear();
}

void TFrmPix::IniciarGradeItens() {
    QTableWidget* g = ui->gdFluxoItens;
    g->setRowCount(0);
    g->setColumnWidth(0, 175);
    g->setColumnWidth(1, 300);
    g->setColumnWidth(2, 120);
    AdicionarItemGrade(QStringLiteral("0123456789012"), QStringLiteral("Batata Doce"),
                       *Currency::parse("3.69"));
    g->setCurrentCell(0, 0);
}

void TFrmPix::RemoverLinhaGrade(int row) {
    if (row >= 0 && row < ui->gdFluxoItens->rowCount()) ui->gdFluxoItens->removeRow(row);
}

void TFrmPix::AdicionarItemGrade(const QString& ean, const QString& descricao, Currency valor) {
    QTableWidget* g = ui->gdFluxoItens;
    const int r = g->rowCount();
    g->insertRow(r);
    g->setItem(r, 0, new QTableWidgetItem(ean));
    g->setItem(r, 1, new QTableWidgetItem(descricao));
    auto* v = new QTableWidgetItem(valorCelula(valor));
    v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(r, 2, v);
}

void TFrmPix::CalcularTotalFluxo() {
    Currency total;
    for (int r = 0; r < ui->gdFluxoItens->rowCount(); ++r)
        if (QTableWidgetItem* cell = ui->gdFluxoItens->item(r, 2)) total += valorDaCelula(cell->text());
    FluxoDados.Total = total;
    ui->pnFluxoTotalStr->setText(totalTexto(total));
}

void TFrmPix::btFluxoItemIncluirClick() {
    const Currency valor = valorDigitado(ui->edFluxoItemValor->text()).value_or(Currency(1));
    if (ui->edFluxoItemDescricao->text().trimmed().isEmpty()) {
        message(QStringLiteral("Informe a Descrição do Item"));
        ui->edFluxoItemDescricao->setFocus();
    } else if (ui->edFluxoItemEAN->text().trimmed().isEmpty()) {
        message(QStringLiteral("Informe o Código EAN do Item"));
        ui->edFluxoItemEAN->setFocus();
    } else {
        AdicionarItemGrade(ui->edFluxoItemEAN->text().trimmed(), ui->edFluxoItemDescricao->text().trimmed(),
                           valor);
        CalcularTotalFluxo();
    }
    HabilitarInclusaoItem();
}

void TFrmPix::btFluxoItemExcluirClick() {
    if (!dialogs::confirm(QStringLiteral("Deseja realmente excluir o Item?"))) return;
    RemoverLinhaGrade(ui->gdFluxoItens->currentRow());
    CalcularTotalFluxo();
    HabilitarInclusaoItem();
}

void TFrmPix::btFluxoCopiaEColaClick() {
    QApplication::clipboard()->setText(ui->edFluxoCopiaECola->text().trimmed());
}

// =============================================================== settings

PixSettings TFrmPix::settingsFromControls() const {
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
                c->setCurrentIndex(ok && i >= 0 && i < c->count() ? i : -1);
            } else {
                c->setCurrentIndex(c->findText(v.trimmed()));
            }
        } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
            sp->setValue(v.toInt());
        } else if (auto* ch = qobject_cast<QCheckBox*>(w)) {
            ch->setChecked(v == QLatin1String("1"));
        }
        if (QLatin1String(r.section) == QLatin1String("BancoBrasil") &&
            QLatin1String(r.key) == QLatin1String("TipoCertificado"))
            atualizarPaineisBB();
        if (QLatin1String(r.section) == QLatin1String("Sicredi") &&
            QLatin1String(r.key) == QLatin1String("ArqChavePrivada"))
            ui->edSicrediGerarChavePrivada->setText(v);
    }
}

void TFrmPix::atualizarPaineisBB() {
    const bool v2 = ui->cbBBVersaoAPI->currentIndex() == 1;
    ui->pnBBCertificados->setVisible(v2);
    ui->pnBBPFX->setVisible(ui->rgBBTipoCertificado->currentIndex() == 0);
    ui->pnBBChaveECertificado->setVisible(ui->rgBBTipoCertificado->currentIndex() == 1);
}

void TFrmPix::LerAjustesPix() {
    AdicionarLog(QStringLiteral("- LerConfiguracao: ") + NomeArquivoConfiguracao);
    const PixSettings s = readPixSettings(NomeArquivoConfiguracao);
    for (const QString& p : s.problems) AdicionarLog(QStringLiteral("  ") + p);
    controlsFromSettings(s);
    AplicarAjustesPix();
    AtualizarIndicadoresPix();
}

void TFrmPix::GravarAjustesPix() {
    writePixSettings(settingsFromControls(), NomeArquivoConfiguracao);
    AtualizarIndicadoresPix();
}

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
    ui->edtRecebedorCidade->setText(QString::fromStdString(enderecos.front().Municipio));
    ui->cbxRecebedorUF->setCurrentIndex(
        ui->cbxRecebedorUF->findText(QString::fromStdString(enderecos.front().UF)));
}

void TFrmPix::btLerParametrosClick() { LerAjustesPix(); }

void TFrmPix::AtualizarIndicadoresPix() {
    ui->imgErrNome->setVisible(receiverNameFlagged(ui->edtRecebedorNome->text()));
    const bool cep = cepFlagged(ui->edtRecebedorCEP->text());
    ui->imgErrCEP->setVisible(cep);
    ui->sbConsultaCEP->setVisible(!cep);
    ui->imgErrPSP->setVisible(ui->cbxPSPAtual->currentIndex() < 0);
    for (const KeyControls& k : kKeyControls) {
        const QString key = findChild<QLineEdit*>(QString::fromLatin1(k.edit))->text();
        findChild<QComboBox*>(QString::fromLatin1(k.types))
            ->setCurrentIndex(IdentificarTipoChave(key.trimmed().toStdString()));
        findChild<QWidget*>(QString::fromLatin1(k.mark))->setVisible(pixKeyFlagged(key));
    }
    ui->imgItauErroClientID->setVisible(
        !ChaveAleatoriaValida(ui->edtItauClientID->text().trimmed().toStdString()));
    ui->imgItauErroClientSecret->setVisible(
        !ChaveAleatoriaValida(ui->edtItauClientSecret->text().trimmed().toStdString()));
    const bool teste = ui->cbxAmbiente->currentIndex() == 0;
    ui->pgItauChaveCertificado->setEnabled(!teste);
    ui->lbItauAvisoChaveCertificadoDesabilitado->setVisible(teste);
    atualizarPaineisBB();
    for (int p : {kItau, kSicoob, kSicredi, kSantander, kGerenciaNet}) conferirArquivosProvedor(p);
}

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

bool TFrmPix::ExigirConfiguracaoPix() {
    const SettingsStop stop = requiredSettings(settingsFromControls());
    if (!stop.stops()) return true;
    if (sale_.code != 0) {
        // At the counter the settings page is not the cashier's.
        dialogs::warning(stop.message +
                         QStringLiteral("\nPeça a um administrador que configure o PIX em \"Config. PIX\"."));
        return false;
    }
    changingPage_ = true;
    ui->pgPrincipal->setCurrentWidget(ui->tsConfiguracao);
    if (stop.page == SettingsStop::Page::General) {
        ui->pgConfPixPSP->setCurrentWidget(ui->tsConfPIX);
    } else {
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

void TFrmPix::pageChanged(int) {
    if (changingPage_) return;
    const bool settings = ui->pgPrincipal->currentWidget() == ui->tsConfiguracao;
    if (!settings && ui->btSalvarParametros->isEnabled()) {
        GravarAjustesPix();
        AplicarAjustesPix();
    }
    ui->btSalvarParametros->setEnabled(settings);
}

TFrmPIXGerado* TFrmPix::qrWindow() const { return qrWindow_.data(); }
