// The PIX form's payment flow: the charge for the sale, its QR code, the
// payment and refund polls, cancelling and refunding, the item grid and the
// finish with the receipt.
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
#include "platform/empty_field.h"
#include "platform/page_buttons.h"
#include "platform/qr_painter.h"
#include "platform/report_form.h"
#include "pix/screens/frm_pix_parts.h"
#include "ui_frm_pix.h"

using namespace zv;
using namespace zv::pix;
using namespace zv::pix::form;

namespace {

// The flow page disabled while a provider call runs, enabled again however
// the operation ends.
class FlowOff {
public:
    // The page is held by plain pointer and must outlive the guard. Declare the guard as a named
    // local variable, since a temporary would enable the page again at the end of its own
    // statement.
    explicit FlowOff(QWidget* page) : page_(page) { page_->setEnabled(false); }
    ~FlowOff() { page_->setEnabled(true); }
    // A copy would enable the page when destroyed, while the original still needs it disabled.
    FlowOff(const FlowOff&) = delete;
    FlowOff& operator=(const FlowOff&) = delete;

private:
    QWidget* page_;
};

}  // namespace

// ============================================================ payment flow

void TFrmPix::BitBtn4Click() {
    // Replaces the selected row with one item carrying the sale's amount. After a reset that row
    // is the sample item selected by `IniciarGradeItens`, so with an amount of 50.00 the total
    // goes from 3.69 to 50.00.
    RemoverLinhaGrade(ui->gdFluxoItens->currentRow());
    CalcularTotalFluxo();
    HabilitarInclusaoItem();
    const QString text = sale_.amountText ? sale_.amountText() : QString();
    const std::optional<Currency> amount = valorDigitado(text);
    // `guarded` shows this to the operator. The selected row is already removed and the total
    // recomputed by then, so the old amount cannot be charged by mistake.
    if (!amount) throw EZvConvertError(("'" + text + "' não é um valor numérico válido").toStdString());
    AdicionarItemGrade(QStringLiteral("0123456789012"), QStringLiteral("Produto"), *amount);
    CalcularTotalFluxo();
    HabilitarInclusaoItem();
    // Set directly, because `HabilitarInclusaoItem` touches only the button that adds items.
    ui->btFluxoPagar->setEnabled(true);
}

// Creates the charge in steps that each may end the operation: settings, pending charge, refunds
// in process, minimum amount, provider, debtor, creation, txid. Until the creation call nothing
// new is asked of the provider beyond consultations, so the earlier returns leave no new charge
// behind.
void TFrmPix::btFluxoPagarClick() {
    // The warning has already been given when this returns false, so nothing more is said here.
    if (!ExigirConfiguracaoPix()) return;
    const FlowOff off(ui->pnFluxoBackground);
    // Started before any payment exists. Its ticks do nothing until the status panel reads
    // `kFinalizado`, so it also finishes the sale when the pending charge taken up below turns out
    // to be paid.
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
        // Asked a second time because checking the refunds can change what is recorded for the
        // sale, so a charge absent from the first search may be pending now.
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
    // This is the only debtor state that stops the charge; the others are passed on to
    // `prepararCobranca`.
    if (devedor.situacao == Devedor::Situacao::SemDocumento) {
        message(QStringLiteral("Informe o Documento"));
        ui->edFluxoClienteDoc->setFocus();
        return;
    }
    std::vector<ItemFluxo> itens;
    for (int r = 0; r < ui->gdFluxoItens->rowCount(); ++r) {
        auto cell = [&](int c) {
            // A cell without an item gives a null pointer from `item()`, which is read as empty
            // text.
            return ui->gdFluxoItens->item(r, c) ? ui->gdFluxoItens->item(r, c)->text() : QString();
        };
        itens.push_back({cell(0), cell(1), cell(2)});
    }
    // Providers are told apart by address: each is one object inside `pix`, and the client's bound
    // provider points to one of them.
    const bool shipay = psp == &pix.shipay();
    // The last argument is a twelve-digit time stamp, two digits each for year, month, day, hour,
    // minute and second. Two charges prepared within the same second get the same text.
    prepararCobranca(*psp, shipay, FluxoDados.Total, ui->seCobrancaExpiracao->value(), devedor, itens,
                     zv::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")).toStdString());

    bool ok = false;
    // Caught here instead of in `guarded` so the operator reads that the creation failed. The log
    // call passes `false` because the message below already shows the text.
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
        // An answer without usable data counts as a failure even though the call succeeded. The
        // provider's problem object is filled in so that the common error branch below has
        // something to show.
        ok = false;
        psp->epCob().Problema().setTitle("Resposta ilegível");
        psp->epCob().Problema().setDetail("O provedor não informou o txid da cobrança criada.");
    }
    // One txid is one charge: a txid the provider gave another charge
    // already is not taken (its payment would confirm both).
    if (ok && sale_.hasSale()) {
        // Returns before `TxID` is taken over, so the refused charge is neither shown, recorded
        // nor polled.
        if (const QString refusal = PixChargeStore(*sale_.db).txidRefusal(q(cob.txId())); !refusal.isEmpty()) {
            message(refusal);
            return;
        }
    }
    if (ok) {
        FluxoDados.TxID = cob.txId();
        FluxoDados.QRCode = q(cob.pixCopiaECola()).trimmed().toStdString();
        // When the provider sends no copy-and-paste text, the payload is built from the charge's
        // location instead.
        if (FluxoDados.QRCode.empty()) FluxoDados.QRCode = pix.client().GerarQRCodeDinamico(cob.location());
        if (sale_.hasSale()) {
            // Recorded before the customer can see it.
            PixCharge c;
            // If recording throws, the QR code is not shown and polling does not start, so the
            // customer cannot pay a charge the sale knows nothing about.
            c.sale = sale_.code;
            c.txid = q(FluxoDados.TxID);
            c.valor = FluxoDados.Total;
            c.status = QStringLiteral("ATIVA");
            // Kept so that `RetomarCobrancaPendente` can go back to the provider that holds the
            // charge, even after the configured one has changed.
            c.provider = pix.boundIndex();
            c.copiaECola = q(FluxoDados.QRCode);
            c.user = sale_.user;
            PixChargeStore(*sale_.db).record(c);
        }
        MostrarQRCode();
        // Consulted at once so that the status panel and the buttons reflect the provider's answer
        // without waiting for the first tick.
        ConsultarCobrancaFluxo();
    } else {
        // Set before the call below, which then keeps the previous statuses and shows the error
        // state.
        FluxoDados.EmErro = true;
        MostrarStatusFluxo(FluxoDados.StatusCobranca, FluxoDados.StatusDevolucao);
        message(QStringLiteral("Erro ao criar cobrança: ") + QLatin1Char('\n') +
                q(psp->epCob().Problema().AsJSON()));
    }
    // Polled, and shown in its window, only when there is a charge.
    if (FluxoDados.TxID.empty()) return;
    // Started whatever the first consultation found. `tmConsultarPagtoTimer` stops it again once
    // the charge is no longer `stcATIVA`.
    tmConsultarPagto.start();
    AbrirJanelaQRCode();
}

// True tells the caller to stop, because the flow now stands on the recorded charge or its state
// is unknown. False means no pending charge stands in the way. The consultation inside also
// updates the stored record.
bool TFrmPix::RetomarCobrancaPendente() {
    if (!sale_.hasSale()) return false;
    PixChargeStore store(*sale_.db);
    const std::optional<PixCharge> pending = store.pendingOfSale(sale_.code);
    if (!pending) return false;
    TZvPSP* own = pix.provider(pending->provider);
    // The txid is known only to the provider that created it, so that one is bound before
    // consulting. It stays bound in this form's client afterwards.
    if (own && own != pix.client().PSP()) pix.client().SetPSP(own);
    // Saved first, because the grid and the total are about to take the recorded amount. It is
    // compared below and put back if the old charge has ended.
    const Currency pedido = FluxoDados.Total;
    FluxoDados.TxID = pending->txid.toStdString();
    FluxoDados.QRCode = pending->copiaECola.toStdString();
    // Cleared so that the `switch` below judges the answer of this consultation and not a status
    // left from before.
    FluxoDados.StatusCobranca = stcNENHUM;
    FluxoDados.StatusDevolucao = stdNENHUM;
    // Resetting the grid adds the sample item, so row 0 is removed before the recorded amount goes
    // in. This must come before the consultation, which compares the provider's answer with
    // `FluxoDados.Total`.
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
            // Told only when another amount was really asked for. With 50.00 pending, asking for
            // 80.00 gives the message; asking for 50.00 or 0.00 does not.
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
        // Every status other than active or paid ends up here. The consultation has already stored
        // it, so clearing the txid below loses nothing from the record.
        default:
            message(
                QStringLiteral("A cobrança PIX anterior desta venda (%1) expirou ou foi cancelada: uma nova "
                               "cobrança será gerada.")
                    .arg(totalTexto(pending->valor)));
            // Back to a free flow with the amount asked for.
            FluxoDados.TxID.clear();
            FluxoDados.QRCode.clear();
            FluxoDados.E2E.clear();
            // Both payment names are cleared along with the txid, so a later refund cannot refer
            // to the old charge's payment.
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
    // `FastTransformation` does no smoothing, so the edges between dark and light modules stay
    // sharp when the code is enlarged.
    ui->imFluxoQRCode->setPixmap(
        QPixmap::fromImage(qr.scaled(240, 240, Qt::KeepAspectRatio, Qt::FastTransformation)));
    // The unscaled image is kept on the label for `AbrirJanelaQRCode`, which therefore has to run
    // after this method.
    ui->imFluxoQRCode->setProperty("qrImage", qr);
}

void TFrmPix::AbrirJanelaQRCode() {
    // One QR window at a time: the previous one is closed before the pointer is replaced, or it
    // would stay open with an outdated code.
    if (qrWindow_) qrWindow_->close();
    qrWindow_ = new TFrmPIXGerado(this);
    qrWindow_->showCode(ui->imFluxoQRCode->property("qrImage").value<QImage>());
    qrWindow_->showAmount(ui->pnFluxoTotalStr->text());
    qrWindow_->show();
}

// Returns nothing: callers read the outcome from `FluxoDados`, first `EmErro`, then
// `StatusCobranca`. A failed consultation leaves both statuses as they were and writes nothing to
// the store.
void TFrmPix::ConsultarCobrancaFluxo(bool fromPoll) {
    if (FluxoDados.TxID.empty()) {
        message(QStringLiteral("Nenhum TxID para ser consultado"));
        return;
    }
    const FlowOff off(ui->pnFluxoBackground);
    // Stays set until the method ends, including while a message is open, so a poll tick in that
    // time does not start a second consultation. `Done` clears it on every way out, exceptions
    // included.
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
            // The line break keeps `erro` from being empty even when the provider gives neither
            // title nor detail. The test below treats any text as a failure.
            erro = q(p.title()) + QLatin1Char('\n') + q(p.detail());
        } else {
            // The reading is checked against the txid and total of the flow, so both must already
            // belong to the charge being consulted.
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
        // Counted before the message test below: a first failure in the poll makes it 1 and opens
        // the message, a second makes it 2 and changes only the notice. A failure just before
        // polling began already counts as the first.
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
    // Only non-empty values are taken, so an answer that omits them does not erase the payment
    // names learned earlier.
    if (!leitura.e2e.empty()) FluxoDados.E2E = leitura.e2e;
    if (!leitura.chavePagamento.empty()) FluxoDados.ChavePagamento = leitura.chavePagamento;
    MostrarStatusFluxo(leitura.status, stdNENHUM);
    // Comes after `MostrarStatusFluxo` because it stores the statuses held in `FluxoDados`, not
    // those in `leitura`.
    RegistrarConsulta();
}

void TFrmPix::RegistrarConsulta() {
    // A flow opened without a sale, as for the settings, has nothing to record.
    if (!sale_.hasSale() || FluxoDados.TxID.empty()) return;
    PixChargeStore(*sale_.db).update(q(FluxoDados.TxID), q(StatusCobrancaToTexto(FluxoDados.StatusCobranca)),
                                     q(FluxoDados.E2E), q(FluxoDados.ChavePagamento),
                                     q(StatusDevolucaoToTexto(FluxoDados.StatusDevolucao)));
}

// While `EmErro` is set, both arguments are ignored and the last known statuses remain. Clear the
// flag first to show a new status.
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
    // An invalid colour stands for the default, which is the form's own highlight colour.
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
    // The cancel button follows the QR code: both are shown together or not at all.
    ui->btFluxoCancelarCobranca->setVisible(b.qrVisivel);
    ui->btFluxoEstornarPagto->setVisible(b.estornarVisivel);
    ui->btFluxoNovaVenda->setVisible(b.novaVendaVisivel);
    // With the groups disabled the add button cannot be used anyway, so its state is worked out
    // only when they are open.
    if (b.grupos) HabilitarInclusaoItem();
}

void TFrmPix::HabilitarInclusaoItem() {
    ui->btFluxoItemIncluir->setEnabled(botoesDoFluxo(FluxoDados).incluirHabilitado);
}

void TFrmPix::tmConsultarPagtoTimer() {
    // A tick that comes while a consultation (or its message) is still
    // running waits for the next one.
    if (consultando_) return;
    // Stopped when the panel shows something other than waiting, an error for instance. The status
    // check at the end starts it again if the charge is still active.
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
        // An error leaves the last status untouched, so a charge once seen as active stays polled
        // through failures. At the default 5 s, 37 failed ticks in a row take about three minutes
        // before polling ends. A running timer is left alone, since `start()` would begin its
        // interval anew.
        if (!tmConsultarPagto.isActive()) tmConsultarPagto.start();
    } else {
        tmConsultarPagto.stop();
    }
}

void TFrmPix::Timer2Timer() {
    // The panel's caption is the signal that the payment is complete, so the text set by
    // `visualDoFluxo` and this constant must stay the same.
    if (ui->pnFluxoStatus->text() != QLatin1String(kFinalizado)) return;
    // Stopped before printing and dialogs, whose event loops could otherwise deliver another tick
    // and finish the sale twice.
    Timer2.stop();
    const QString total = ui->pnFluxoTotalStr->text();
    try {
        // On the station's main printer, as its other receipts.
        selectReportPrinter(sale_.printer);
        printReport(comprovantePix(total, q(FluxoDados.QRCode), zv::currentDateTime()));
    } catch (const std::exception& e) {
        // The sale is paid: a printer that fails does not keep it open.
        dialogs::error(QStringLiteral("O pagamento PIX foi confirmado, mas o comprovante não foi impresso: ") +
                       QString::fromUtf8(e.what()));
    }
    // Copied because `close()` schedules the deletion of this form, and the callbacks below may
    // run an event loop in which `sale_` disappears.
    const PixSale sale = sale_;
    if (qrWindow_) qrWindow_->close();
    close();
    if (!sale.hasSale()) return;
    // `stillCurrent` is optional, and without it the sale counts as current. If the payment form
    // has moved on to another sale, the operator is told which sale was paid and `finish` is not
    // called.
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
    // Sleeps on the interface thread, so the window does not respond meanwhile. A value of 0 or
    // less skips the pause.
    if (timing().settleMs > 0) QThread::msleep(static_cast<unsigned long>(timing().settleMs));
}

void TFrmPix::btFluxoCancelarCobrancaClick() {
    // Polling stops first, so no tick consults the charge while the question is open.
    tmConsultarPagto.stop();
    const FlowOff off(ui->pnFluxoBackground);
    // The customer may have paid since the last poll, so the status is refreshed before the
    // cancellation is offered.
    ConsultarCobrancaFluxo();
    if (FluxoDados.StatusCobranca == stcCONCLUIDA) {
        message(QStringLiteral("Cobrança já foi PAGA. Impossível cancelar"));
        return;
    }
    if (!dialogs::confirm(QStringLiteral("Deseja realmente Cancelar a Cobrança?"))) {
        // The operator kept the charge, so polling takes up where it was stopped above.
        tmConsultarPagto.start();
        return;
    }
    TZvPSP* psp = pix.client().PSP();
    // Emptied first so that the revision carries only the new status and no field left from an
    // earlier one.
    psp->epCob().CobRevisada().Clear();
    psp->epCob().CobRevisada().setStatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    if (psp->epCob().RevisarCobrancaImediata(FluxoDados.TxID)) {
        waitSettle();
        // Brings the status after the cancellation into the panel and the store. Polling was
        // stopped at the start and is not resumed here.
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
    // Taken before the provider is called: without a name for the payment there is nothing to
    // refund.
    const std::string chave = chavePagamento();
    if (chave.empty()) {
        message(QStringLiteral("Nenhum End2End para ser estornado"));
        return;
    }
    const FlowOff off(ui->pnFluxoBackground);
    TZvPSP* psp = pix.client().PSP();
    TZvPIXDevolucaoSolicitada& d = psp->epPix().DevolucaoSolicitada();
    d.Clear();
    // The refund is for the whole total of the flow; there is no partial refund here.
    d.setValor(FluxoDados.Total);
    d.setNatureza(ndORIGINAL);
    d.setDescricao("Devolucao da Venda");
    if (psp->epPix().SolicitarDevolucaoPix(chave, idDevolucao(chave))) {
        // From now on the payment no longer counts for the sale.
        FluxoDados.StatusDevolucao = stdEM_PROCESSAMENTO;
        // Stored before the provider is asked again, so the refund stays on record even if the
        // consultation below fails.
        RegistrarConsulta();
        waitSettle();
        ConsultarDevolucaoFluxo();
        // A failed consultation leaves the status in process, so the refund poll starts in that
        // case too. Any other status gets neither message nor poll.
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
    // The key given by the provider's reading takes precedence, and the endToEndId is used when
    // there is none.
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
    // The charge status is passed as `stcNENHUM` so that the panel follows the refund.
    // `RegistrarConsulta` would store that value, so the update below names the charge `CONCLUIDA`
    // itself.
    MostrarStatusFluxo(stcNENHUM, devolucaoPedida(psp->epPix().Pix()));
    if (sale_.hasSale())
        PixChargeStore(*sale_.db).update(q(FluxoDados.TxID), QStringLiteral("CONCLUIDA"), q(FluxoDados.E2E),
                                         q(FluxoDados.ChavePagamento),
                                         q(StatusDevolucaoToTexto(FluxoDados.StatusDevolucao)));
}

void TFrmPix::tmConsultarDevolucaoTimer() {
    // Works as a single shot: stopped at the start and started again at the end only while the
    // refund is in process, so ticks cannot pile up behind a slow answer or an open message.
    tmConsultarDevolucao.stop();
    if (chavePagamento().empty())
        message(QStringLiteral("Nenhum pagamento a ser consultado (E2E)"));
    else
        ConsultarDevolucaoFluxo();
    if (FluxoDados.StatusDevolucao == stdEM_PROCESSAMENTO) tmConsultarDevolucao.start();
}

void TFrmPix::btFluxoNovaVendaClick() { ReiniciarFluxo(); }

void TFrmPix::ReiniciarFluxo() {
    // No provider may be bound yet, for instance when the constructor calls this before the
    // settings are complete.
    if (TZvPSP* psp = pix.client().PSP()) psp->Clear();
    LimparDadosItem();
    IniciarGradeItens();
    FluxoDados.Total = Currency();
    // Cleared before `MostrarStatusFluxo` below; otherwise the panel would keep showing the error.
    FluxoDados.EmErro = false;
    FluxoDados.TxID.clear();
    FluxoDados.QRCode.clear();
    FluxoDados.ChavePagamento.clear();
    FluxoDados.StatusCobranca = stcNENHUM;
    FluxoDados.StatusDevolucao = stdNENHUM;
    falhasSeguidas_ = 0;
    ui->lbFluxoAviso->hide();
    // Sums the grid that now holds the sample item, so the total after a reset is 3.69 and not
    // zero.
    CalcularTotalFluxo();
    MostrarStatusFluxo(stcNENHUM, stdNENHUM);
}

void TFrmPix::LimparDadosItem() {
    zv::emptyField(ui->edFluxoItemEAN);
    zv::emptyField(ui->edFluxoItemDescricao);
    zv::emptyField(ui->edFluxoItemValor);
}

// Leaves one sample row behind, not an empty grid. Callers that want only their own item remove
// row 0 afterwards.
void TFrmPix::IniciarGradeItens() {
    QTableWidget* g = ui->gdFluxoItens;
    g->setRowCount(0);
    g->setColumnWidth(0, 175);
    g->setColumnWidth(1, 300);
    g->setColumnWidth(2, 120);
    AdicionarItemGrade(QStringLiteral("0123456789012"), QStringLiteral("Batata Doce"),
                       *Currency::parse("3.69"));
    // Selects the sample row, since `BitBtn4Click` removes whichever row is current.
    g->setCurrentCell(0, 0);
}

void TFrmPix::RemoverLinhaGrade(int row) {
    // Qt gives -1 when no row is current; that and any row past the end are ignored.
    if (row >= 0 && row < ui->gdFluxoItens->rowCount()) ui->gdFluxoItens->removeRow(row);
}

void TFrmPix::AdicionarItemGrade(const QString& ean, const QString& descricao, Currency valor) {
    QTableWidget* g = ui->gdFluxoItens;
    const int r = g->rowCount();
    g->insertRow(r);
    g->setItem(r, 0, new QTableWidgetItem(ean));
    g->setItem(r, 1, new QTableWidgetItem(descricao));
    // The grid holds amounts as text and `CalcularTotalFluxo` reads them back with
    // `valorDaCelula`, so the two formats must match. The table takes ownership of the items.
    auto* v = new QTableWidgetItem(valorCelula(valor));
    v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(r, 2, v);
}

// The total always comes from the rows themselves, so call this after every change to the grid. An
// empty grid gives zero, which `btFluxoPagarClick` refuses to charge.
void TFrmPix::CalcularTotalFluxo() {
    Currency total;
    for (int r = 0; r < ui->gdFluxoItens->rowCount(); ++r)
        if (QTableWidgetItem* cell = ui->gdFluxoItens->item(r, 2)) total += valorDaCelula(cell->text());
    FluxoDados.Total = total;
    ui->pnFluxoTotalStr->setText(totalTexto(total));
}

void TFrmPix::btFluxoItemIncluirClick() {
    // A fraction of a cent is refused at its box, which asks again.
    if (!zv::dialogs::wholeCentsIn(ui->edFluxoItemValor, QStringLiteral("O valor do item"))) return;
    // A value that cannot be read as an amount becomes `Currency(1)` instead of being refused.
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
    // With no row selected nothing is removed, and the total is simply worked out again.
    RemoverLinhaGrade(ui->gdFluxoItens->currentRow());
    CalcularTotalFluxo();
    HabilitarInclusaoItem();
}

void TFrmPix::btFluxoCopiaEColaClick() {
    // Takes the text from the field, which `MostrarQRCode` fills with the same payload as the QR
    // code.
    QApplication::clipboard()->setText(ui->edFluxoCopiaECola->text().trimmed());
}
