// The PIX form's test console (page "Testes": every endpoint of the bound
// provider by hand, the payment simulations of two banks' test services,
// static and dynamic BR Codes written and analysed) and the certificate
// tools of the provider pages, with the Banco do Brasil answer hook.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <optional>

#include "pix/pix_brcode.h"
#include "pix/pix_json.h"
#include "pix/pix_schemas_cobv.h"
#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_listings.h"
#include "platform/clock.h"
#include "platform/core/openssl_utils.h"
#include "platform/core/text_utils.h"
#include "platform/core/whole_file.h"
#include "platform/dialogs.h"
#include "platform/qr_painter.h"
#include "ui_frm_pix.h"

using namespace zv;
using namespace zv::pix;

namespace {

// These two helpers carry text between Qt and the PIX classes as UTF-8, so accents survive in both
// directions.
QString qTeste(const std::string& s) { return QString::fromStdString(s); }
std::string s8Teste(const QString& s) { return s.toStdString(); }

// Strips the mask from a typed document, so that its length can tell CPF from CNPJ: 11 digits
// against 14.
std::string digitosDoTeste(const QString& text) { return str::OnlyNumber(s8Teste(text)); }

// An amount typed in a test input; 0 when it does not read. A fraction of
// a cent is refused at its box, which keeps the text selected to be typed
// again (nullopt: nothing is to be sent).
std::optional<Currency> amountOf(QLineEdit* e, const char* what) {
    // This test comes first because it can refuse the text. Once it has passed, text that still
    // gives no amount counts as zero, so callers see nullopt only for a refusal.
    if (!dialogs::wholeCentsIn(e, QString::fromUtf8(what))) return std::nullopt;
    return valorDigitado(e->text()).value_or(Currency());
}

// Milliseconds are dropped; the parts are taken as the control shows them, with no change of time
// zone.
TDateTime dateTimeOf(const QDateTime& d) {
    return EncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(),
                          d.time().minute(), d.time().second());
}
// The time in the control is ignored, so a query runs from midnight even if the operator typed
// another hour.
TDateTime startOfDay(const QDateTimeEdit* e) { return DateOf(dateTimeOf(e->dateTime())); }
// The last millisecond of the chosen day, found by going to the next midnight and one step back:
// 10 March at any hour gives 10 March 23:59:59.999. The whole final day is thus part of the query.
TDateTime endOfDay(const QDateTimeEdit* e) {
    return IncMilliSecond(IncDay(DateOf(dateTimeOf(e->dateTime())), 1), -1);
}

// PEM text with CR LF line ends, as the tools write their files.
QString crlf(const std::string& pem) {
    QString t = qTeste(pem);
    // Existing CR LF pairs are first reduced to LF. Without this step the next replacement would
    // turn "\r\n" into "\r\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

// A key or certificate file: written whole (synced, then renamed into
// place), a private key readable by its owner only from the moment it exists.
void saveFile(const QString& path, const QString& text, bool secret = false) {
    // A failure is rethrown as EZvException with the path in its message, so a caller's later
    // steps, such as putting the new name into a settings field, do not run after a failed write.
    try {
        writeWholeFile(QFile::encodeName(path).toStdString(), text.toUtf8().toStdString(), secret ? 0600 : 0644);
    } catch (const std::runtime_error&) {
        throw EZvException(("Não foi possível gravar o arquivo " + path).toStdString());
    }
}

// A file that cannot be opened gives an empty text, just as an empty file does; the callers test
// for existence beforehand.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Fills and connects the test console and the certificate tools. It is meant to run once per form,
// after the widgets exist: a second run would add the list items again and make each click run its
// handler twice.
void TFrmPix::bindTestConsole() {
    // Dates: the start of today to its end; a due date a week ahead.
    const QDate today = zv::currentDate();
    for (QDateTimeEdit* e :
         {ui->dtConsultarPixRecebidosInicio, ui->dtConsultarCobrancas_Inicio, ui->dtCobVConsultarInicio})
        e->setDateTime(QDateTime(today, QTime(0, 0)));
    for (QDateTimeEdit* e :
         {ui->dtConsultarPixRecebidosFim, ui->dtConsultarCobrancas_Fim, ui->dtCobVConsultarFim})
        e->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    // 168 hours are seven days; only the date is kept.
    ui->deCobVVencimento->setDate(zv::currentDateTime().addSecs(168 * 3600).date());

    // Documents: digits only, laid into the CPF or CNPJ mask as typed.
    for (QLineEdit* e : {ui->edtConsultarPixRecebidosCPFCNPJ, ui->edtConsultarCobrancas_CPFCNPJ,
                         ui->edCobVConsultarCPFCNPJ, ui->edtCriarCobrancaImediata_CPF_CNPJ}) {
        // The validator limits what can be typed to digits and the mask's own signs. Text set by
        // the program is not filtered by it, which lets the handler below write the masked form.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9./-]*")), e));
        connect(e, &QLineEdit::textChanged, this, [e](const QString& t) {
            const QString masked = maskDocument(t);
            if (masked == t) return;
            // Writing the masked text would emit textChanged again and re-enter this handler. The
            // cursor is then put at the end, because the mask may have added signs before it.
            const QSignalBlocker block(e);
            e->setText(masked);
            e->setCursorPosition(masked.size());
        });
    }
    // The document can be entered only once a debtor's name is there, in step with
    // btCriarCobrancaImediataClick, which sends a document only along with a name.
    ui->edtCriarCobrancaImediata_CPF_CNPJ->setEnabled(false);
    connect(ui->edtCriarCobrancaImediata_NomeDevedor, &QLineEdit::textChanged, this,
            [this](const QString& n) {
                ui->edtCriarCobrancaImediata_CPF_CNPJ->setEnabled(!n.trimmed().isEmpty());
            });

    // The order counts: btSolicitarDevolucaoPixClick takes index 1 as ndRETIRADA and any other as
    // ndORIGINAL.
    ui->cbxDevolverPix_Natureza->addItems({QStringLiteral("ndORIGINAL"), QStringLiteral("ndRETIRADA")});
    // The queries cast the selected index straight back to TZvPIXStatusCobranca. The items must
    // therefore stay in enumerator order, with stcNENHUM at 0, and the lists must not be sorted.
    for (QComboBox* c : {ui->cbxConsultarCobrancas_Status, ui->cbCobVConsultarStatus})
        for (int i = stcNENHUM; i <= stcREMOVIDA_PELO_PSP; ++i)
            c->addItem(qTeste(StatusCobrancaToNome(static_cast<TZvPIXStatusCobranca>(i))));
    // Here and in the two loops below, the item's position is the enumerator's value, which
    // btCobVCriarClick casts back. The number is also shown in front, as in "0 - " and the
    // description.
    for (int i = 0; i <= 2; ++i)
        ui->cbCobVMultaModalidade->addItem(
            QStringLiteral("%1 - ").arg(i) +
            qTeste(ValoresModalidadeToDescricao(static_cast<TZvPIXValoresModalidade>(i))));
    for (int i = 0; i <= 8; ++i)
        ui->cbCobVJurosModalidade->addItem(
            QStringLiteral("%1 - ").arg(i) +
            qTeste(JurosModalidadeToDescricao(static_cast<TZvPIXJurosModalidade>(i))));
    for (int i = 0; i <= 6; ++i)
        ui->cbCobVDescModalidade->addItem(
            QStringLiteral("%1 - ").arg(i) +
            qTeste(DescontoModalidadeToDescricao(static_cast<TZvPIXDescontoModalidade>(i))));
    // A selection must exist, since an index of -1 would be cast to a value outside the
    // enumerations.
    for (QComboBox* c : {ui->cbCobVMultaModalidade, ui->cbCobVJurosModalidade, ui->cbCobVDescModalidade})
        c->setCurrentIndex(0);
    // The result of a due-date charge stays hidden until btCobVCriarClick has created one.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->imCobVQRCode), static_cast<QWidget*>(ui->lbCobVCopiaECola),
          static_cast<QWidget*>(ui->edCobVCopiaECola), static_cast<QWidget*>(ui->btCobVCopiaECola)})
        w->hide();

    // Connects a button so that its handler runs inside guarded instead of being called directly;
    // many of the handlers below throw when something is wrong. The lambdas copy the member
    // pointer, as the parameter is gone by the time of the click.
    auto on = [this](QPushButton* b, void (TFrmPix::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }, false); });
    };
    on(ui->btConsultarPix, &TFrmPix::btConsultarPixClick);
    on(ui->btConsultarPixRecebidos, &TFrmPix::btConsultarPixRecebidosClick);
    on(ui->btSolicitarDevolucaoPix, &TFrmPix::btSolicitarDevolucaoPixClick);
    on(ui->btConsultarDevolucaoPix, &TFrmPix::btConsultarDevolucaoPixClick);
    on(ui->btCriarCobrancaImediata, &TFrmPix::btCriarCobrancaImediataClick);
    on(ui->btConsultarCobrancaImediata, &TFrmPix::btConsultarCobrancaImediataClick);
    on(ui->btConsultarCobrancas, &TFrmPix::btConsultarCobrancasClick);
    on(ui->btCancelarCobranca, &TFrmPix::btCancelarCobrancaClick);
    on(ui->btCobVCriar, &TFrmPix::btCobVCriarClick);
    on(ui->btCobVConsultar, &TFrmPix::btCobVConsultarClick);
    on(ui->btCobVConsultarLista, &TFrmPix::btCobVConsultarListaClick);
    on(ui->btCobVCancelar, &TFrmPix::btCobVCancelarClick);
    on(ui->btSimularPagBB, &TFrmPix::btSimularPagBBClick);
    on(ui->btSimularPagPagSeguro, &TFrmPix::btSimularPagPagSeguroClick);
    on(ui->btQREGerar, &TFrmPix::btQREGerarClick);
    on(ui->btQREAnalisar, &TFrmPix::btQREAnalisarClick);
    on(ui->btQRDGerar, &TFrmPix::btQRDGerarClick);
    on(ui->btQRDAnalisar, &TFrmPix::btQRDAnalisarClick);
    // A new random id is put into the field, where it can still be changed before the charge is
    // created.
    connect(ui->btCriarCobrancaImediata_GerarTxId, &QPushButton::clicked, this,
            [this] { ui->edtCriarCobrancaImediata_TxId->setText(qTeste(CriarTxIdAleatorio())); });
    connect(ui->btQRECopiar, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ui->mQRE->textCursor().selectedText()); });
    connect(ui->btQRDCopiar, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ui->mQRD->textCursor().selectedText()); });
    connect(ui->btCobVCopiaECola, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ui->edCobVCopiaECola->text().trimmed()); });
    // Changing an input of a BR Code empties what was made of it.
    for (QLineEdit* e : {ui->feQRE_Valor, ui->edtQRE_InfoAdicional, ui->edtQRE_TxId})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // Emptying the memo also emits its textChanged, which disables the analyse button, so
            // no stale code can be analysed.
            ui->mQRE->clear();
            ui->imgQRE->clear();
        });
    connect(ui->mQRE, &QPlainTextEdit::textChanged, this,
            [this] { ui->btQREAnalisar->setEnabled(!ui->mQRE->toPlainText().isEmpty()); });
    connect(ui->mQRD, &QPlainTextEdit::textChanged, this,
            [this] { ui->btQRDAnalisar->setEnabled(!ui->mQRD->toPlainText().isEmpty()); });
    // No textChanged has been emitted yet, so the starting state of both buttons is set by hand.
    ui->btQREAnalisar->setEnabled(false);
    ui->btQRDAnalisar->setEnabled(false);

    // "Limpar" under each memo.
    const std::pair<QPushButton*, QPlainTextEdit*> clears[] = {
        {ui->btLimparConsultarPix, ui->mConsultarPix},
        {ui->btLimparConsultarPixRecebidos, ui->mConsultarPixRecebidos},
        {ui->btLimparSolicitarDevolucao, ui->mSolicitarDevolucao},
        {ui->btLimparConsultarDevolucaoPix, ui->mConsultarDevolucaoPix},
        {ui->btLimparCriarCobrancaImediata, ui->mCriarCobrancaImediata},
        {ui->btLimparConsultarCobrancaImediata, ui->mConsultarCobrancaImediata},
        {ui->btLimparConsultarCobrancas, ui->mConsultarCobrancas},
        {ui->btLimparCancelarCobranca, ui->mCancelarCobranca},
        {ui->btCobVConsultarLimpar, ui->mCobVConsultar},
        {ui->btCobVConsultarListaLimpar, ui->mCobVConsultarLista},
        {ui->btCobVCancelarLimpar, ui->mCobVCancelar},
        {ui->btSimularPagBBLimpar, ui->mSimularPagBB},
        {ui->btSimularPagPagSeguroLimpar, ui->mSimularPagPagSeguro}};
    // The memo is the receiver of each connection, so the connection ends with the memo. The array
    // itself is needed only during this loop.
    for (const auto& [button, memo] : clears)
        connect(button, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
    // This button has a second connection, because a created charge also leaves a QR picture
    // beside its memo.
    connect(ui->btLimparCriarCobrancaImediata, &QPushButton::clicked, ui->imgQRCriarCobrancaImediata,
            &QLabel::clear);

    // ---- Certificate tools
    connect(ui->pgItauChaveCertificado, &QTabWidget::currentChanged, this, [this](int i) {
        // The page is compared by widget, not by number, so the tabs can be reordered. Its content
        // is loaded whenever the tab is opened and so follows changes made to the key file in the
        // meantime.
        if (ui->pgItauChaveCertificado->widget(i) == ui->tsItauGerarChaveCertificado)
            guarded([this] { mostrarGerarChaveItau(); });
    });
    // The Sicredi tab must load its key on opening, because btSicrediGerarCSRClick signs with the
    // key text in the memo.
    connect(ui->pgSicredi, &QTabWidget::currentChanged, this, [this](int i) {
        if (ui->pgSicredi->widget(i) == ui->tsSicrediGerarChaveCSR)
            guarded([this] { mostrarChaveCSRSicredi(); });
    });
    on(ui->btItauGerarChavePrivada, &TFrmPix::btItauGerarChavePrivadaClick);
    on(ui->btItauSolicitarCertificado, &TFrmPix::btItauSolicitarCertificadoClick);
    on(ui->btItauRenovarCertificado, &TFrmPix::btItauRenovarCertificadoClick);
    on(ui->btSantanderExtrairCertificadoPEM, &TFrmPix::btSantanderExtrairCertificadoPEMClick);
    on(ui->btSicoobExtrair, &TFrmPix::btSicoobExtrairClick);
    on(ui->btSicrediGerarChavePrivada, &TFrmPix::btSicrediGerarChavePrivadaClick);
    on(ui->btSicrediGerarCSR, &TFrmPix::btSicrediGerarCSRClick);
    connect(ui->btSantanderExtrairCertificadoInfo, &QPushButton::clicked, this, [] {
        dialogs::information(
            QStringLiteral("PSP Santander solicita um arquivo em formato PEM para disponibilizar as "
                           "credenciais Consumer Key e "
                           "Consumer Secret.\nApós a geração do certificado PEM a liberação das credenciais "
                           "deve ser feita no "
                           "Internet Banking Santander!"));
    });
    connect(ui->btSicoobExtrairInfo, &QPushButton::clicked, this, [] {
        dialogs::information(QStringLiteral(
            "Para utilizar o PSP Sicoob em ambiente de Produção é necessário extrair a Chave Privada e o "
            "Certificado PEM do Certificado PFX \nApós esse procedimento envie o arquivo PEM para o Sicoob "
            "pelo "
            "Internet Banking e receba seu Client ID para utilizar nas requisições"));
    });
    for (QPushButton* b : {ui->btSicrediGerarChavePrivadaInfo, ui->btSicrediGerarCSRInfo})
        connect(b, &QPushButton::clicked, this, [] {
            dialogs::information(QStringLiteral(
                "Para utilizar o PSP Sicredi em ambiente de Produção é necessário gerar uma Chave Privada e "
                "um "
                "CSR. \nApós esse procedimento envie esses arquivos para o Sicredi pelo Internet Banking e "
                "receba um novo arquivo certificado .CER para utilizar nas requisições"));
        });
    // Each pair joins a button to the field that takes its file. The copy "edit = edit" in the
    // lambda is needed because a structured binding cannot portably be captured by name in C++17.
    for (const auto& [button, edit] :
         {std::pair{ui->sbSantanderExtrairCertificadoPFX, ui->edSantanderExtrairCertificadoPFX},
          std::pair{ui->sbSicoobExtrairPFX, ui->edSicoobExtrairPFX}})
        connect(button, &QPushButton::clicked, this, [this, edit = edit] {
            const QString chosen =
                QFileDialog::getOpenFileName(this, QString(), settingsFilePath(edit->text()));
            // A cancelled dialog returns an empty name, and the field then keeps what it had.
            if (!chosen.isEmpty()) edit->setText(chosen);
        });

    // Banco do Brasil: the payer's text put into every payment it lists.
    pix.bancoDoBrasil().QuandoReceberRespostaHttp =
        [this](const std::string& url, const std::string& method, const std::vector<std::string>&, int& code,
               std::string& body) { ZvPSPBancoDoBrasil1QuandoReceberRespostaHttp(url, method, code, body); };
}

// ------------------------------------------------------------ endpoints

namespace {

// Appends line by line, so what is already in the memo stays; prepararTeste is what empties it
// before a test.
void escrever(QPlainTextEdit* memo, const QStringList& lines) {
    for (const QString& l : lines) memo->appendPlainText(l);
}

// An endpoint test's answer: the object's JSON and its listing, or the
// provider's problem.
void resposta(QPlainTextEdit* memo, TZvPixEndPoint& ep, bool ok, const TZvPIXSchema& answer,
              const std::function<QStringList()>& listing = {}) {
    // On failure the answer object is not shown, as it need not belong to this request; the
    // endpoint's problem object is written as JSON instead.
    if (!ok) {
        escrever(memo, {qTeste(ep.Problema().AsJSON())});
        return;
    }
    escrever(memo, {qTeste(answer.AsJSON())});
    // The listing comes as a function so that it is built only after a successful call. Without
    // one, the JSON stands alone.
    if (listing) escrever(memo, listing());
}

// A consulted list: how many were found, then each one's listing.
template <class List, class Show>
QStringList listagem(const List& lista, const QString& what, const QString& prefix, Show mostrar) {
    // The count is that of the entries in the list received, which for a paged query is one page.
    // Each entry follows after a blank line, with its index put into the prefix: "  Pix[%1]"
    // becomes "  Pix[0]", then "  Pix[1]".
    QStringList out{QString(), QStringLiteral("Encontrado: %1, ").arg(lista.Count()) + what};
    for (int i = 0; i < lista.Count(); ++i) out << QString() << mostrar(prefix.arg(i), lista[i]);
    return out;
}

}  // namespace

// The common start of the provider tests. The settings come first, so a refusal leaves the memo's
// earlier text in place. The null test at the end is what allows callers to dereference PSP()
// without one of their own, so a new handler must call this before touching the provider.
bool TFrmPix::prepararTeste(QPlainTextEdit* memo) {
    if (!ExigirConfiguracaoPix()) return false;
    memo->clear();
    if (!pix.client().PSP()) throw EZvPixException("PSP configurado é inválido");
    return true;
}

void TFrmPix::btConsultarPixClick() {
    QPlainTextEdit* m = ui->mConsultarPix;
    if (!prepararTeste(m)) return;
    TZvPixEndPointPix& ep = pix.client().PSP()->epPix();
    // The id is trimmed, since pasted ids easily carry blanks. The answer is shown twice: as JSON,
    // then as the readable listing from MostrarPix.
    resposta(m, ep, ep.ConsultarPix(s8Teste(ui->edtConsultarPix_e2eid->text().trimmed())), ep.Pix(),
             [&] { return MostrarPix(QStringLiteral("  Pix"), ep.Pix()); });
}

void TFrmPix::btConsultarPixRecebidosClick() {
    QPlainTextEdit* m = ui->mConsultarPixRecebidos;
    if (!prepararTeste(m)) return;
    TZvPixEndPointPix& ep = pix.client().PSP()->epPix();
    // The period covers whole days, from the first midnight to the last millisecond of the final
    // day. The document goes without its mask, and page number and page size are passed on as
    // entered.
    const bool ok = ep.ConsultarPixRecebidos(
        startOfDay(ui->dtConsultarPixRecebidosInicio), endOfDay(ui->dtConsultarPixRecebidosFim),
        s8Teste(ui->edtConsultarPixRecebidosTxId->text().trimmed()),
        digitosDoTeste(ui->edtConsultarPixRecebidosCPFCNPJ->text()), ui->seConsultarPixRecebidosPagina->value(),
        ui->seConsultarPixRecebidosItensPagina->value());
    resposta(m, ep, ok, ep.PixConsultados(), [&] {
        return listagem(ep.PixConsultados().pix(), QStringLiteral("documentos PIX"),
                        QStringLiteral("  Pix[%1]"),
                        [](const QString& prefix, const TZvPIX& p) { return MostrarPix(prefix, p); });
    });
}

void TFrmPix::btSolicitarDevolucaoPixClick() {
    QPlainTextEdit* m = ui->mSolicitarDevolucao;
    // The amount is checked before anything else, so a refused one neither clears the memo nor
    // reaches the provider.
    const std::optional<Currency> valor = amountOf(ui->feDevolverPix_Valor, "O valor da devolução");
    if (!valor || !prepararTeste(m)) return;
    TZvPixEndPointPix& ep = pix.client().PSP()->epPix();
    TZvPIXDevolucaoSolicitada& d = ep.DevolucaoSolicitada();
    // The request object belongs to the endpoint and is used again for each refund; without Clear,
    // values of an earlier request could remain in this one.
    d.Clear();
    d.setValor(*valor);
    d.setNatureza(ui->cbxDevolverPix_Natureza->currentIndex() == 1 ? ndRETIRADA : ndORIGINAL);
    d.setDescricao(s8Teste(ui->edtDevolverPix_Descricao->text()));
    // Two ids are needed: the payment's end-to-end id and the identifier of the refund itself, by
    // which btConsultarDevolucaoPixClick asks for it later.
    const bool ok = ep.SolicitarDevolucaoPix(s8Teste(ui->edtDevolverPix_e2eid->text().trimmed()),
                                             s8Teste(ui->edtDevolverPix_Identificador->text().trimmed()));
    resposta(m, ep, ok, ep.Devolucao(),
             [&] { return MostrarDevolucao(QStringLiteral("  Devolucao"), ep.Devolucao()); });
}

void TFrmPix::btConsultarDevolucaoPixClick() {
    QPlainTextEdit* m = ui->mConsultarDevolucaoPix;
    if (!prepararTeste(m)) return;
    TZvPixEndPointPix& ep = pix.client().PSP()->epPix();
    // Query and request leave their answer in the same object, ep.Devolucao(), so the listing is
    // the same for both.
    const bool ok = ep.ConsultarDevolucaoPix(s8Teste(ui->edtConsultarDevolucaoPix_e2eid->text().trimmed()),
                                             s8Teste(ui->edtConsultarDevolucaoPix_id->text().trimmed()));
    resposta(m, ep, ok, ep.Devolucao(),
             [&] { return MostrarDevolucao(QStringLiteral("  Devolucao"), ep.Devolucao()); });
}

// Fills the endpoint's request object from the page, creates the charge and shows its QR code. The
// steps that can refuse the input, namely amount, settings and debtor's document, come before the
// provider is called.
void TFrmPix::btCriarCobrancaImediataClick() {
    QPlainTextEdit* m = ui->mCriarCobrancaImediata;
    const std::optional<Currency> typed = amountOf(ui->feCriarCobrancaImediata_Valor, "O valor da cobrança");
    if (!typed || !prepararTeste(m)) return;
    TZvPSP& psp = *pix.client().PSP();
    TZvPIXCobSolicitada& cob = psp.epCob().CobSolicitada();
    cob.Clear();
    // Without a key configured at the provider the field is left unset instead of being sent
    // empty.
    if (!psp.ChavePIX().empty()) cob.setChave(psp.ChavePIX());
    cob.calendario().setExpiracao(ui->seCobrancaExpiracao->value());
    cob.setSolicitacaoPagador(s8Teste(ui->edtCriarCobrancaImediata_SolicitacaoAoPagador->text()));
    const QString nome = ui->edtCriarCobrancaImediata_NomeDevedor->text().trimmed();
    // The debtor is optional, but a name requires a document. The exception leaves the handler
    // before the charge is created.
    if (!nome.isEmpty()) {
        cob.devedor().setNome(s8Teste(nome));
        const std::string doc = digitosDoTeste(ui->edtCriarCobrancaImediata_CPF_CNPJ->text());
        if (doc.empty())
            throw EZvPixException("Caso o Nome do Devedor seja Informado, e necessário informar CPF ou CNPJ");
        // The length decides the field: the 11 digits of a CPF are below 12, the 14 of a CNPJ are
        // not.
        if (doc.size() < 12)
            cob.devedor().setCpf(doc);
        else
            cob.devedor().setCnpj(doc);
    }
    const Currency valor = *typed;
    cob.valor().setOriginal(valor);
    cob.valor().setModalidadeAlteracao(ui->chCriarCobrancaImediata_PermiterAlterarValor->isChecked());
    const std::string txid = s8Teste(ui->edtCriarCobrancaImediata_TxId->text().trimmed());
    // Comparing addresses tells whether Shipay is the bound provider. It alone gets an order
    // reference and an item as additional information.
    if (&psp == &pix.shipay()) {
        auto& ref = cob.infoAdicionais().New();
        ref.setNome("order_ref");
        // With no txid typed, the current date and time serve as the reference: 10 March 2025 at
        // 14:25:30 gives "250310142530".
        ref.setValor(txid.empty() ? s8Teste(zv::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")))
                                  : txid);
        auto& item = cob.infoAdicionais().New();
        item.setNome("item_1");
        // One generic item stands for the whole sale: with quantity 1 and the charged amount as
        // unit price, the item's total equals the charge.
        item.setValor("ean=0123456789012\nitem_title=produtos diversos\nquantity=1\nsku=0001\nunit_price=" +
                      FormatarValorPIX(valor));
    }
    TZvPixEndPointCob& ep = psp.epCob();
    resposta(m, ep, ep.CriarCobrancaImediata(txid), ep.CobGerada(), [&] {
        TZvPIXCobGerada& gerada = ep.CobGerada();
        // The provider's own copy-and-paste text is preferred. If it is empty or only blanks, the
        // code is built from the charge's location instead, so the picture and the text shown
        // below come from the same payload.
        std::string payload = s8Teste(qTeste(gerada.pixCopiaECola()).trimmed());
        if (payload.empty()) payload = pix.client().GerarQRCodeDinamico(gerada.location());
        // The fast transformation does not smooth, which keeps the edges between dark and light
        // modules hard.
        ui->imgQRCriarCobrancaImediata->setPixmap(QPixmap::fromImage(
            PaintQRCode(payload).scaled(200, 200, Qt::KeepAspectRatio, Qt::FastTransformation)));
        return MostrarCobranca(QStringLiteral("  CobGerada"), gerada)
               << QString() << QStringLiteral("- pixCopiaECola -") << qTeste(payload);
    });
}

void TFrmPix::btConsultarCobrancaImediataClick() {
    QPlainTextEdit* m = ui->mConsultarCobrancaImediata;
    if (!prepararTeste(m)) return;
    TZvPixEndPointCob& ep = pix.client().PSP()->epCob();
    // The revision is sent along with the txid, so an earlier state of the same charge can be
    // asked for.
    const bool ok = ep.ConsultarCobrancaImediata(s8Teste(ui->edtConsultarCobrancaImediata_TxId->text().trimmed()),
                                                 ui->seConsultarCobrancaImediata_Revisao->value());
    resposta(m, ep, ok, ep.CobCompleta(),
             [&] { return MostrarCobranca(QStringLiteral("  Cobranca"), ep.CobCompleta()); });
}

void TFrmPix::btConsultarCobrancasClick() {
    QPlainTextEdit* m = ui->mConsultarCobrancas;
    if (!prepararTeste(m)) return;
    TZvPixEndPointCob& ep = pix.client().PSP()->epCob();
    // The status index is cast directly, relying on the item order set up in bindTestConsole.
    const bool ok = ep.ConsultarCobrancas(
        startOfDay(ui->dtConsultarCobrancas_Inicio), endOfDay(ui->dtConsultarCobrancas_Fim),
        digitosDoTeste(ui->edtConsultarCobrancas_CPFCNPJ->text()),
        ui->chConsultarCobrancas_ComLocation->isChecked(),
        static_cast<TZvPIXStatusCobranca>(ui->cbxConsultarCobrancas_Status->currentIndex()),
        ui->seConsultarCobrancas_Pagina->value(), ui->seConsultarCobrancas_ItensPagina->value());
    resposta(m, ep, ok, ep.CobsConsultadas(), [&] {
        // The lambda names the element type, as listagem takes any list that has Count() and an
        // index operator.
        return listagem(
            ep.CobsConsultadas().cobs(), QStringLiteral("Cobranças"), QStringLiteral("  Cob[%1]"),
            [](const QString& prefix, const TZvPIXCobCompleta& c) { return MostrarCobranca(prefix, c); });
    });
}

void TFrmPix::btCancelarCobrancaClick() {
    QPlainTextEdit* m = ui->mCancelarCobranca;
    if (!prepararTeste(m)) return;
    TZvPixEndPointCob& ep = pix.client().PSP()->epCob();
    // A cancellation is a revision that carries nothing but the new status. Clear removes what an
    // earlier revision may have left, which would otherwise be sent as further changes.
    ep.CobRevisada().Clear();
    ep.CobRevisada().setStatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    const bool ok = ep.RevisarCobrancaImediata(s8Teste(ui->edtCancelarCobranca_TxId->text().trimmed()));
    // The revised charge comes back in CobGerada, the same object that a creation fills.
    resposta(m, ep, ok, ep.CobGerada(),
             [&] { return MostrarCobranca(QStringLiteral("  Cobrança"), ep.CobGerada()); });
}

void TFrmPix::btCobVCriarClick() {
    QPlainTextEdit* m = ui->mCriarCobrancaImediata;  // the due-date tab's errors go here too
    // Each box in turn: the first refused takes the operator back to it.
    const std::optional<Currency> valor = amountOf(ui->feCobVValor, "O valor da cobrança");
    // Returning after each box matters: were all four read first, several refusals would follow
    // one another and the focus would end on the last box instead of the first.
    if (!valor) return;
    const std::optional<Currency> multa = amountOf(ui->feCobVMultaValor, "O valor da multa");
    if (!multa) return;
    const std::optional<Currency> juros = amountOf(ui->feCobVJurosValor, "O valor dos juros");
    if (!juros) return;
    const std::optional<Currency> desconto = amountOf(ui->feCobVDescValor, "O valor do desconto");
    if (!desconto || !prepararTeste(m)) return;
    TZvPSP& psp = *pix.client().PSP();
    TZvPIXCobVSolicitada& cob = psp.epCobV().CobVSolicitada();
    // The request object is reused for each charge, so it is emptied before it is filled.
    cob.Clear();
    if (!psp.ChavePIX().empty()) cob.setChave(psp.ChavePIX());
    const QDate venc = ui->deCobVVencimento->date();
    // The due date goes without a time. The next line adds the number of days after it on which
    // the charge can still be paid.
    cob.calendario().setDataDeVencimento(EncodeDate(venc.year(), venc.month(), venc.day()));
    cob.calendario().setValidadeAposVencimento(ui->seCobVDiasPagar->value());
    const QString nome = ui->edCobVCompradorNome->text().trimmed();
    if (!nome.isEmpty()) {
        cob.devedor().setNome(s8Teste(nome));
        const std::string doc = digitosDoTeste(ui->edCobVCompradorDoc->text());
        // As with the immediate charge, a name without a document ends the handler before anything
        // is sent.
        if (doc.empty())
            throw EZvPixException("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
        if (doc.size() < 12)
            cob.devedor().setCpf(doc);
        else
            cob.devedor().setCnpj(doc);
    }
    cob.valor().setOriginal(*valor);
    // Fine, interest and discount follow one pattern: the list index is the modality, and the
    // number beside it is an amount or a percentage according to that modality. The numbers were
    // read by amountOf, so a percentage too has no more than two decimals.
    cob.valor().multa().setModalidade(
        static_cast<TZvPIXValoresModalidade>(ui->cbCobVMultaModalidade->currentIndex()));
    cob.valor().multa().setValorPerc(*multa);
    cob.valor().juros().setModalidade(
        static_cast<TZvPIXJurosModalidade>(ui->cbCobVJurosModalidade->currentIndex()));
    cob.valor().juros().setValorPerc(*juros);
    cob.valor().desconto().setModalidade(
        static_cast<TZvPIXDescontoModalidade>(ui->cbCobVDescModalidade->currentIndex()));
    cob.valor().desconto().setValorPerc(*desconto);
    // The txid is drawn anew on each click, so clicking twice asks for two charges instead of
    // repeating the first.
    const bool ok = psp.epCobV().CriarCobranca(CriarTxIdAleatorio());
    // The four result widgets follow the outcome, so after a failure the code of an earlier charge
    // does not stay on screen.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->imCobVQRCode), static_cast<QWidget*>(ui->lbCobVCopiaECola),
          static_cast<QWidget*>(ui->edCobVCopiaECola), static_cast<QWidget*>(ui->btCobVCopiaECola)})
        w->setVisible(ok);
    if (!ok) {
        escrever(m, {qTeste(psp.epCobV().Problema().AsJSON())});
        return;
    }
    TZvPIXCobVGerada& gerada = psp.epCobV().CobVGerada();
    std::string payload = s8Teste(qTeste(gerada.pixCopiaECola()).trimmed());
    // The same fallback as for the immediate charge, except that a due-date charge keeps its
    // location inside loc().
    if (payload.empty()) payload = pix.client().GerarQRCodeDinamico(gerada.loc().location());
    ui->imCobVQRCode->setPixmap(QPixmap::fromImage(
        PaintQRCode(payload).scaled(200, 200, Qt::KeepAspectRatio, Qt::FastTransformation)));
    ui->edCobVCopiaECola->setText(qTeste(payload));
}

void TFrmPix::btCobVConsultarClick() {
    QPlainTextEdit* m = ui->mCobVConsultar;
    if (!prepararTeste(m)) return;
    TZvPixEndPointCobV& ep = pix.client().PSP()->epCobV();
    // No listing is passed, so a successful answer appears as JSON only.
    resposta(m, ep,
             ep.ConsultarCobranca(s8Teste(ui->edCobVConsultarTxID->text().trimmed()),
                                  ui->seCobVConsultarRevisao->value()),
             ep.CobVCompleta());
}

void TFrmPix::btCobVConsultarListaClick() {
    QPlainTextEdit* m = ui->mCobVConsultarLista;
    if (!prepararTeste(m)) return;
    TZvPixEndPointCobV& ep = pix.client().PSP()->epCobV();
    const bool ok = ep.ConsultarCobrancas(
        startOfDay(ui->dtCobVConsultarInicio), endOfDay(ui->dtCobVConsultarFim),
        digitosDoTeste(ui->edCobVConsultarCPFCNPJ->text()), ui->chCobVConsultarLocation->isChecked(),
        static_cast<TZvPIXStatusCobranca>(ui->cbCobVConsultarStatus->currentIndex()),
        ui->seCobVConsultarPagina->value(), ui->seCobVConsultarItensPag->value());
    // Only the number of charges is added; their details are in the JSON written before it.
    resposta(m, ep, ok, ep.CobsVConsultadas(), [&] {
        return QStringList{
            QString(), QStringLiteral("Encontrado: %1, Cobranças").arg(ep.CobsVConsultadas().cobs().Count())};
    });
}

void TFrmPix::btCobVCancelarClick() {
    QPlainTextEdit* m = ui->mCobVCancelar;
    if (!prepararTeste(m)) return;
    TZvPixEndPointCobV& ep = pix.client().PSP()->epCobV();
    // Works like btCancelarCobrancaClick: an emptied revision with only the removed status, sent
    // for the given txid.
    ep.CobVRevisada().Clear();
    ep.CobVRevisada().setStatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    resposta(m, ep, ep.RevisarCobranca(s8Teste(ui->edCobVCancelarTxID->text().trimmed())), ep.CobVGerada());
}

// ------------------------------------------------------------ simulations

void TFrmPix::simular(QPlainTextEdit* memo, const std::function<QStringList()>& call) {
    // The flow's payment poll waits while the provider is called.
    const bool polling = tmConsultarPagto.isActive();
    // The timer is stopped for the call and later restarted only if it was running, so a
    // simulation does not start polling when no charge waits. The restart begins a full interval.
    tmConsultarPagto.stop();
    // Every standard exception becomes a line in the memo. Letting it pass would skip the restart
    // below and leave the waiting charge without its poll.
    try {
        escrever(memo, call());
    } catch (const std::exception& e) {
        escrever(memo, {QString::fromUtf8(e.what())});
    }
    if (polling) tmConsultarPagto.start();
}

void TFrmPix::btSimularPagBBClick() {
    if (!prepararTeste(ui->mSimularPagBB)) return;
    // The provider is recognised by address: the bound PSP must be this very component. Both this
    // test and the one for the environment stop the handler before any payment is simulated.
    if (pix.client().PSP() != &pix.bancoDoBrasil())
        throw EZvPixException("PSP Configurado, não é Banco do Brasil");
    if (pix.client().Ambiente() != ambTeste)
        throw EZvPixException("Função só disponível em ambiente de Testes");
    simular(ui->mSimularPagBB, [this] {
        // The call hands back status and body through these two variables, which are then shown as
        // they came, whether or not the status means success.
        int code = 0;
        std::string text;
        pix.bancoDoBrasil().SimularPagamentoPIX(s8Teste(ui->edSimularPagBBPixCopiaECola->text().trimmed()), code,
                                                text);
        return QStringList{QStringLiteral("Result Code: %1").arg(code), QString(), qTeste(text)};
    });
}

void TFrmPix::btSimularPagPagSeguroClick() {
    if (!prepararTeste(ui->mSimularPagPagSeguro)) return;
    if (pix.client().PSP() != &pix.pagSeguro()) throw EZvPixException("PSP Configurado não é PagSeguro");
    if (pix.client().Ambiente() != ambTeste)
        throw EZvPixException("Função só disponível em ambiente de Testes");
    // The token is tested before it is set, so an empty field does not replace a token given
    // earlier.
    const QString token = ui->edSimularPagPagSeguroToken->text().trimmed();
    if (token.isEmpty()) throw EZvPixException("Token Pay para simulação de pagamento não foi informado");
    pix.pagSeguro().SetTokenPay(s8Teste(token));
    simular(ui->mSimularPagPagSeguro, [this] {
        pix.pagSeguro().SimularPagamentoPIX(s8Teste(ui->edSimularPagPagSeguroTxID->text().trimmed()));
        // This call returns no status of its own, so the code is read from the component's HTTP
        // object afterwards.
        return QStringList{QStringLiteral("Result Code: %1").arg(pix.pagSeguro().Http().ResultCode)};
    });
}

// ------------------------------------------------------------ BR Codes

void TFrmPix::btQREGerarClick() {
    // An amount that is refused or settings that are incomplete leave the previous code on the
    // page.
    const std::optional<Currency> valor = amountOf(ui->feQRE_Valor, "O valor do QR Code");
    if (!valor || !ExigirConfiguracaoPix()) return;
    const std::string payload =
        pix.client().GerarQRCodeEstatico(*valor, s8Teste(ui->edtQRE_InfoAdicional->text()),
                                         s8Teste(ui->edtQRE_TxId->text().trimmed()));
    // Setting the text emits textChanged, and that enables the analyse button. The picture is made
    // from the same payload, so both always match.
    ui->mQRE->setPlainText(qTeste(payload));
    ui->imgQRE->setPixmap(QPixmap::fromImage(
        PaintQRCode(payload).scaled(200, 200, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TFrmPix::btQREAnalisarClick() {
    TZvPIXQRCodeEstatico qr;
    // Set before the text is assigned, so that it already applies while a faulty code is taken in.
    // The result of the analysis goes to the form's log, not to this page.
    qr.setIgnoreErrors(true);
    qr.setAsString(s8Teste(ui->mQRE->toPlainText()));
    for (const QString& l : AnalisarBRCode(qr)) AdicionarLog(l);
}

// No amount is asked for here: the code is made from the location and the txid, both trimmed.
void TFrmPix::btQRDGerarClick() {
    if (!ExigirConfiguracaoPix()) return;
    const std::string payload = pix.client().GerarQRCodeDinamico(s8Teste(ui->edtQRD_Location->text().trimmed()),
                                                                 s8Teste(ui->edtQRD_TxID->text().trimmed()));
    ui->mQRD->setPlainText(qTeste(payload));
    ui->imgQRD->setPixmap(QPixmap::fromImage(
        PaintQRCode(payload).scaled(200, 200, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TFrmPix::btQRDAnalisarClick() {
    TZvPIXQRCodeDinamico qr;
    // As for the static code, errors are to be ignored before the text is assigned, so a damaged
    // code can be analysed too.
    qr.setIgnoreErrors(true);
    qr.setAsString(s8Teste(ui->mQRD->toPlainText().trimmed()));
    for (const QString& l : AnalisarBRCode(qr)) AdicionarLog(l);
}

// ------------------------------------------------------------ certificate tools

namespace {

// A private key generated for a bank (2048-bit RSA, no password), as PEM.
std::string novaChavePrivada() {
    TZvOpenSSLUtils ssl;
    // 65537 is the usual public exponent for RSA.
    ssl.GenerateKeyPair(2048, 65537);
    return ssl.PrivateKeyAsPEM();
}

}  // namespace

// Prepares the generator tab from the configured names. An empty name is replaced by a default
// one, and settingsFilePath makes the path that is shown; btItauGerarChavePrivadaClick and
// btItauSolicitarCertificadoClick later write to exactly these paths.
void TFrmPix::mostrarGerarChaveItau() {
    conferirArquivosProvedor(kItau);
    const QString chave = ui->edtItauArqChavePrivada->text().trimmed();
    const QString arquivo =
        settingsFilePath(chave.isEmpty() ? QStringLiteral("ItauChavePrivada.pem") : chave);
    ui->edtItauArqChavePrivada2->setText(arquivo);
    if (QFile::exists(arquivo)) {
        TZvOpenSSLUtils ssl;
        // The key is loaded and exported again instead of being shown as plain file text, so what
        // appears is a key that OpenSSL has read.
        ssl.LoadPrivateKeyFromFile(s8Teste(arquivo));
        ui->mItauChavePrivadaPEM->setPlainText(crlf(ssl.PrivateKeyAsPEM()));
    } else {
        ui->mItauChavePrivadaPEM->setPlainText(QStringLiteral("Arquivo: ") + arquivo +
                                               QStringLiteral("  não encontrado"));
    }
    const QString cert = ui->edtItauArqCertificado->text().trimmed();
    ui->edtItauArqCertificado2->setText(
        settingsFilePath(cert.isEmpty() ? QStringLiteral("ItauCertificado.pem") : cert));
}

void TFrmPix::btItauGerarChavePrivadaClick() {
    const QString arquivo = ui->edtItauArqChavePrivada2->text().trimmed();
    // The question is asked only when a file would be replaced. Any answer but Yes returns before
    // a key is generated, because a replaced key could not be recovered and a certificate issued
    // for it would no longer match.
    if (QFile::exists(arquivo) &&
        dialogs::ask(DialogKind::Confirmation,
                     QStringLiteral("A chave já existe, deseja realmente sobreescrecer ?"), {},
                     DialogButtons::YesNo) != DialogButton::Yes)
        return;
    const QString pem = crlf(novaChavePrivada());
    // The key is shown before it is written; if the write throws, its text is still in the memo.
    ui->mItauChavePrivadaPEM->setPlainText(pem);
    saveFile(arquivo, pem, true);
}

// The precondition of both Itaú certificate requests. The check must run first, since the decision
// is read from the label it writes. If the key is not usable, the tab where it is configured is
// opened before the warning.
bool TFrmPix::exigirChaveItau() {
    conferirArquivosProvedor(kItau);
    if (ui->lbItauErroChavePrivada->text() == QLatin1String("OK")) return true;
    ui->pgItau->setCurrentWidget(ui->tsItauChaveCertificado);
    ui->pgItauChaveCertificado->setCurrentIndex(0);
    dialogs::warning(QStringLiteral("Favor configurar a Chave Privada"));
    return false;
}

void TFrmPix::btItauSolicitarCertificadoClick() {
    if (!exigirChaveItau()) return;
    const QString token = ui->mItauTokenTemporario->toPlainText().trimmed();
    if (token.isEmpty()) {
        dialogs::warning(QStringLiteral("Favor informar o Token temporário"));
        return;
    }
    // Hands the current controls to the provider, so the request uses the key just verified even
    // when the settings were not saved.
    AplicarAjustesPix();
    // The answer is cut into lines whether it uses LF or CR LF.
    QStringList linhas =
        qTeste(pix.itau().SolicitarCertificado(s8Teste(token))).split(QRegularExpression(QStringLiteral("\r?\n")));
    QString segredo;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(QStringLiteral("Secret"))) {
            // Takes everything after the first colon, so further colons stay part of the secret:
            // "Secret: ab:cd" gives "ab:cd". The line is then removed, and the search ends with
            // the first match, as the indexes after it have shifted.
            segredo = linhas[i].section(QLatin1Char(':'), 1).trimmed();
            linhas.removeAt(i);
            break;
        }
    // The client secret goes to its field, never into the certificate file.
    ui->edtItauClientSecret->setText(segredo);
    const QString cert = linhas.join(QStringLiteral("\r\n"));
    // A certificate is public, so the file gets the ordinary mode, unlike the private keys.
    saveFile(ui->edtItauArqCertificado2->text().trimmed(), cert);
    ui->mItauCertificadoPEM->setPlainText(cert);
}

void TFrmPix::btItauRenovarCertificadoClick() {
    if (!exigirChaveItau()) return;
    // The renewal request also runs with the settings as they stand in the controls.
    AplicarAjustesPix();
    const QString cert = crlf(pix.itau().RenovarCertificado());
    ui->mItauRenovarCertificadoPEM->setPlainText(cert);
    // Written under the name given on this tab; the configured certificate field is not touched.
    saveFile(settingsFilePath(ui->edtItauRenovarCertificadoArq->text().trimmed()), cert);
}

void TFrmPix::btSantanderExtrairCertificadoPEMClick() {
    const QString pfx = ui->edSantanderExtrairCertificadoPFX->text().trimmed();
    // The tests come before OpenSSL opens the file, so a missing source or target gets a plain
    // message.
    if (pfx.isEmpty() || !QFile::exists(settingsFilePath(pfx))) {
        dialogs::error(QStringLiteral("Arquivo PFX não informado/existe"));
        return;
    }
    const QString destino = ui->edSantanderExtrairCertificadoPEM->text().trimmed();
    if (destino.isEmpty()) {
        dialogs::error(QStringLiteral("Arquivo de destino PEM não informado"));
        return;
    }
    TZvOpenSSLUtils ssl;
    ssl.LoadPFXFromFile(s8Teste(settingsFilePath(pfx)), s8Teste(ui->edSantanderExtrairCertificadoSenhaPFX->text()));
    // Only the certificate is taken out of the PFX. The private key is not written anywhere, so
    // the resulting file can be handed to the bank.
    saveFile(settingsFilePath(destino), qTeste(ssl.CertificateAsPEM()));
    dialogs::information(QStringLiteral("Arquivo PEM gerado em: ") + settingsFilePath(destino));
}

// Splits a PFX into key and certificate files and configures both for Sicoob. All three names are
// checked first, so an incomplete form does not leave only one of the two files behind.
void TFrmPix::btSicoobExtrairClick() {
    const QString pfx = ui->edSicoobExtrairPFX->text().trimmed();
    if (pfx.isEmpty() || !QFile::exists(settingsFilePath(pfx))) {
        dialogs::error(QStringLiteral("Arquivo PFX não informado/existe"));
        return;
    }
    const QString chave = ui->edSicoobExtrairChavePrivada->text().trimmed();
    if (chave.isEmpty()) {
        dialogs::error(QStringLiteral("Arquivo de destino da Chave Privada não informado"));
        return;
    }
    const QString cert = ui->edSicoobExtrairCertificado->text().trimmed();
    if (cert.isEmpty()) {
        dialogs::error(QStringLiteral("Arquivo de destino do Certificado PEM não informado"));
        return;
    }
    TZvOpenSSLUtils ssl;
    ssl.LoadPFXFromFile(s8Teste(settingsFilePath(pfx)), s8Teste(ui->edSicoobExtrairSenhaPFX->text()));
    saveFile(settingsFilePath(chave), qTeste(ssl.PrivateKeyAsPEM()), true);
    // Each field changes only after its file was written, because saveFile throws on failure. It
    // gets the name as typed, not the full path; settingsFilePath resolves it where a path is
    // needed.
    ui->edSicoobArqChavePrivada->setText(chave);
    saveFile(settingsFilePath(cert), qTeste(ssl.CertificateAsPEM()));
    ui->edSicoobArqCertificado->setText(cert);
    // The labels still show the state of the former files until this check is run. The new names
    // are in the controls only; the settings file changes when the settings are saved.
    conferirArquivosProvedor(kSicoob);
    dialogs::information(QStringLiteral("- Chave Privada gerada em: ") + settingsFilePath(chave) +
                         QStringLiteral("\n- Certificado PEM gerado em: ") + settingsFilePath(cert));
}

// A file that does not exist leaves its memo as it is, so a key or CSR shown earlier is not wiped
// by returning to the tab.
void TFrmPix::mostrarChaveCSRSicredi() {
    const QString chave = settingsFilePath(ui->edSicrediGerarChavePrivada->text().trimmed());
    if (QFile::exists(chave)) ui->mSicrediChavePrivadaPEM->setPlainText(readFile(chave));
    const QString csr = settingsFilePath(ui->edSicrediGerarCSR->text().trimmed());
    if (QFile::exists(csr)) ui->mSicrediCSR->setPlainText(readFile(csr));
}

void TFrmPix::btSicrediGerarChavePrivadaClick() {
    const QString nome = ui->edSicrediGerarChavePrivada->text().trimmed();
    // As for Itaú, an existing key is replaced only after an explicit Yes.
    if (QFile::exists(settingsFilePath(nome)) &&
        dialogs::ask(DialogKind::Confirmation,
                     QStringLiteral("Chave Privada já existe, deseja realmente sobreescrecer ?"), {},
                     DialogButtons::YesNo) != DialogButton::Yes)
        return;
    const QString pem = crlf(novaChavePrivada());
    ui->mSicrediChavePrivadaPEM->setPlainText(pem);
    // Writing comes before the field and the check: on failure the configured key stays the old
    // one, and on success the check already finds the new file.
    saveFile(settingsFilePath(nome), pem, true);
    ui->edSicrediArqChavePrivada->setText(nome);
    conferirArquivosProvedor(kSicredi);
}

void TFrmPix::btSicrediGerarCSRClick() {
    const QString nome = ui->edSicrediGerarCSR->text().trimmed();
    if (QFile::exists(settingsFilePath(nome)) &&
        dialogs::ask(DialogKind::Confirmation,
                     QStringLiteral("Certificado CSR já existe, deseja realmente sobreescrecer ?"), {},
                     DialogButtons::YesNo) != DialogButton::Yes)
        return;
    // The CSR is signed with the key in the memo, so an empty memo means there is nothing to sign
    // with.
    if (ui->mSicrediChavePrivadaPEM->toPlainText().trimmed().isEmpty()) {
        dialogs::information(QStringLiteral("Antes de gerar o CSR é necessário gerar a Chave Privada"));
        return;
    }
    // Both fields are tested before reporting, so one message names everything that is lacking.
    QString erros;
    const QString recebedor = ui->edtRecebedorNome->text().trimmed();
    if (recebedor.isEmpty()) erros += QStringLiteral("\n- Campo Nome do Recebedor não informado");
    const QString email = ui->edSicrediGerarCSREmail->text().trimmed();
    if (email.isEmpty()) erros += QStringLiteral("\n- Campo E-mail não informado");
    if (!erros.isEmpty()) {
        dialogs::error(QStringLiteral("Erro ao gerar CSR:") + erros);
        return;
    }
    TZvOpenSSLUtils ssl;
    // Reading the key from the memo instead of the file ties the CSR to the key the operator sees.
    ssl.LoadPrivateKeyFromText(s8Teste(ui->mSicrediChavePrivadaPEM->toPlainText()));
    std::string cn;
    // Only letters and digits go into the common name: "Padaria São João" gives "PadariaSaoJoao"
    // and so "api-pix-PadariaSaoJoao". Accents are removed first, since their letters would
    // otherwise be lost. The cast is needed because isalnum is undefined for negative char values.
    for (char c : str::RemoveAccents(s8Teste(recebedor)))
        if (std::isalnum(static_cast<unsigned char>(c))) cn += c;
    TZvCSRSubject s;
    s.CommonName = "api-pix-" + cn;
    // These fields are the same for each shop; only the common name and the e-mail vary.
    s.Organization = "Confederacao Interestadual das Cooperativas Ligadas ao Sicredi";
    s.OrganizationalUnit = "API PIX Sicredi";
    s.Locality = "Porto Alegre";
    s.State = "Rio Grande do Sul";
    s.Country = "BR";
    s.Email = s8Teste(email);
    const QString pem = crlf(ssl.CreateCSR(s, "sha256"));
    // Shown first, then saved, so a failed write still leaves the CSR on screen.
    ui->mSicrediCSR->setPlainText(pem);
    saveFile(settingsFilePath(nome), pem);
}

// ------------------------------------------------------------ Banco do Brasil

namespace {

// The payer of a payment as one text: its own info, document and name.
std::string payerText(const TZvJSONObject& pix) {
    // Without a payer object there is nothing to compose, and the result is empty.
    if (!pix.IsJSONObject("pagador")) return {};
    const TZvJSONObject pagador = pix.AsObject("pagador");
    return pix.AsString("infoPagador") + " " + pagador.AsString("cpf") + pagador.AsString("cnpj") + " - " +
           pagador.AsString("nome");
}

}  // namespace

// Rewrites a payment answer of Banco do Brasil in place, through the body reference, so that
// infoPagador also carries the payer's document and name. It is bound to the component's response
// hook in bindTestConsole.
void TFrmPix::ZvPSPBancoDoBrasil1QuandoReceberRespostaHttp(const std::string& url, const std::string& method,
                                                           int code, std::string& body) {
    // Only successful GET answers from an address containing "/pix" are changed; other bodies are
    // not even parsed.
    if (method != "GET" || code != 200 || url.find("/pix") == std::string::npos) return;
    TZvJSONObject json = TZvJSONObject::Parse(body);
    TZvJSONArray lista = json.AsArray("pix");
    // A query for many payments answers with an array "pix", one for a single payment with the
    // payment itself. If the array has no entries, the outer object is therefore treated as the
    // payment.
    if (lista.Count() > 0) {
        for (int i = 0; i < lista.Count(); ++i) {
            TZvJSONObject item = lista.Items(i);
            // The text must be composed before the next line, because payerText reads the same
            // infoPagador that is then written.
            const std::string text = payerText(item);
            item.AddString("infoPagador", text);
        }
    } else {
        const std::string text = payerText(json);
        json.AddString("infoPagador", text);
    }
    // The body is written anew from the parsed object, so spacing may differ from what the bank
    // sent.
    body = json.ToJSON();
}
