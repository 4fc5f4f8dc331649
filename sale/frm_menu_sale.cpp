// The main screen's current sale: its state read and written, new, saved,
// paid and finished, the next counter sale, the discount and the notes.
#include <QTimer>

#include "app/login.h"
#include "orders/composition.h"
#include "orders/delivery_screens.h"
#include "orders/online_orders.h"
#include "orders/tables.h"
#include "payment/finish_sale.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "platform/core/ean13_label.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/consumer_customer.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_menu.h"
#include "sale/frm_menu_operation.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/station_settings.h"
#include "ui_frm_menu.h"

namespace {

using zv::menu_detail::showError;
using zv::station::flag;

const QString kZero = QStringLiteral("0,00");

}  // namespace

// ------------------------------------------------------------ current sale

void TFrmMenu::runSaleOperation(const std::function<void()>& op) { saleOperation(op); }

void TFrmMenu::queueSaleStateReread(int delayMs) {
    if (rereadQueued_) return;
    rereadQueued_ = true;
    QTimer::singleShot(delayMs, this, [this] {
        rereadQueued_ = false;
        rereadSaleState();
    });
}

bool TFrmMenu::rereadSaleState() {
    if (!stale_) return false;
    // Never inside another operation or its dialog: the sale is theirs.
    if (modalDialogOpen() || idleRefreshing_) {
        queueSaleStateReread(300);
        return false;
    }
    if (!DM1 || !zv::loginState().loggedIn()) {
        stale_ = false;
        return false;
    }
    pullSaleState();
    qint64 gone = 0;
    // A finished sale read on the way is no sale to ring up when the read
    // stops before the new one is made: none is current then.
    auto notRingable = [this] {
        if (sale_->hasCurrentSale() && !sale_->currentTakesItems()) sale_->letGo();
    };
    try {
        zv::Dataset& venda = DM1->Venda;
        if (venda.isEditing()) venda.cancel();
        // The sale that was current when the connection was lost stays so
        // while it is still open, else the one current now (an operation
        // done since); a finished sale, another station's counter sale, or
        // none gives way to a new counter sale. A sale whose note was
        // issued and whose record is still to be written stays: its next
        // finish writes the record.
        const qint64 current = sale_->hasCurrentSale() ? sale_->currentCode().toLongLong() : 0;
        // The items the screen showed, of the sale it showed: a sale of the
        // operator's that the database no longer holds is named.
        const bool showedItems = staleSale_ == shownSale_ && DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty();
        bool kept = false;
        bool finished = false;
        for (const qint64 code : {staleSale_, current}) {
            if (code <= 0 || kept) continue;
            venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
            if (venda.isEmpty()) {
                if (code == staleSale_ && showedItems) gone = code;
                continue;
            }
            const zv::SaleStanding standing = zv::saleStanding(*DM1->Database, code);
            if (standing == zv::SaleStanding::Finished) {
                finished = true;
                // Finished by a finish of this station told "pode ter sido
                // gravada": its tickets print now, once.
                if (unconfirmed_.count(code)) {
                    sale_->reload();
                    printIfUnconfirmed(code);
                }
                continue;
            }
            const QString status = venda["Status"].asString();
            const bool counterSale = status.isEmpty() || status == QLatin1String("Efetuada");
            kept = standing == zv::SaleStanding::Issued ||
                   (!zv::orders::isFinishedSale(status) && (!counterSale || zv::openedHere(venda)));
        }
        if (kept)
            sale_->calculate();
        else
            sale_->startFresh(finished ? zv::FreshSale::AfterFinish : zv::FreshSale::Counter);
        DM1->openCashRegisterQuery(zv::loginState().user);
        stale_ = false;
        if (kept) gone = 0;
    } catch (const zv::DbError& e) {
        // Still out of reach: tried again quietly in a moment; any other
        // fault is the next operation's to tell.
        if (e.kind() == zv::DbError::Kind::Connection)
            queueSaleStateReread(3000);
        else
            stale_ = false;
        notRingable();
        gone = 0;
    } catch (const std::exception&) {
        stale_ = false;
        notRingable();
        gone = 0;
    }
    pushSaleState();
    if (gone > 0) zv::dialogs::warning(zv::saleGoneText(gone));
    return gone > 0;
}

void TFrmMenu::pullSaleState() {
    state_.subtotal = ui->Subtotal->text();
    state_.desc = ui->Desc->text();
    state_.advance = ui->Adiant->text();
    state_.parcial = ui->Parcial->text();
    state_.resto = ui->RESTO->text();
    state_.quantity = ui->Label32->text();
    state_.defaultCustomer = ui->Memo3->text();
    state_.anchorPayments = ui->LbAncoraMesa->text() == QLatin1String("1");
    state_.usePrice2 = ui->ChPreco->isChecked();
    state_.sumQuantities = ui->ChSomaQtd->isChecked();
    state_.codeFieldEnabled = ui->DBEdit6->isEnabled();
}

void TFrmMenu::pushSaleState() {
    const qint64 current = sale_->hasCurrentSale() ? sale_->currentCode().toLongLong() : 0;
    // The screen keeps the sale it had: an operation that left none current
    // (a failure on the way, the connection lost) has it read again by its
    // key once the operation is over, or a new one started when it is gone
    // or finished.
    if (current == 0 && shownSale_ != 0 && DM1 && zv::loginState().loggedIn()) {
        if (!stale_) {
            stale_ = true;
            staleSale_ = shownSale_;
        }
        queueSaleStateReread(0);
    }
    shownSale_ = current;
    ui->Subtotal->setText(state_.subtotal);
    ui->Desc->setText(state_.desc);
    // A tab's advance is money paid, not a discount: its own line, shown
    // while there is one.
    ui->Adiant->setText(state_.advance);
    const bool advance = Currency::parseAny(state_.advance.toStdString()).value_or(Currency()) != Currency();
    ui->LbAdiant->setVisible(advance);
    ui->Adiant->setVisible(advance);
    ui->Parcial->setText(state_.parcial);
    ui->RESTO->setText(state_.resto);
    ui->Label32->setText(state_.quantity);
    ui->LbAncoraMesa->setText(state_.anchorPayments ? QStringLiteral("1") : QStringLiteral("0"));
    ui->ChPreco->setChecked(state_.usePrice2);
    ui->DBEdit6->setEnabled(state_.codeFieldEnabled);
    ui->DBText1->setText(saleCallNumber());
    QString total = kZero;
    if (sale_->hasCurrentSale())
        total = QString::fromStdString(DM1->Venda["TotalGeral"].asCurrency().formatBR(2));
    ui->DBTotalGeral->setText(total);
    // Whose sale it is: the customer of F11, a table's or a delivery's.
    QString customer;
    if (sale_->hasCurrentSale()) customer = DM1->Venda["Cliente"].asString().trimmed();
    ui->LbClienteVenda->setText(QStringLiteral("Cliente: ") + customer);
    showLoginState();
}

void TFrmMenu::showLoginState() {
    const zv::LoginState& login = zv::loginState();
    ui->Label7->setText(login.user);
    ui->Label16->setText(login.branch);
    ui->LbVendedor->setText(login.seller);
}

QString TFrmMenu::callNumberText() const { return ui->DBText1->text(); }

QString TFrmMenu::saleCallNumber() const {
    if (!DM1 || !sale_->hasCurrentSale() || !DM1->Venda.hasField(QStringLiteral("AutoSenha"))) return {};
    return DM1->Venda["AutoSenha"].asString().trimmed();
}

void TFrmMenu::inserirClick() {
    saleOperation([this] { sale_->newSale(); });
    // A quantity asked for an item of the sale before never reaches another sale.
    setDefaultQuantity(QStringLiteral("1"));
}

void TFrmMenu::loginNewSale() {
    saleOperation([this] { sale_->newSale(true); });
}

void TFrmMenu::SQL() {
    saleOperation([this] { sale_->reload(); });
}

void TFrmMenu::CalcularClick() {
    saleOperation([this] { sale_->calculate(); });
}

bool TFrmMenu::loggedInOrNewSale() {
    if (zv::loginState().loggedIn()) return true;
    zv::dialogs::information(QStringLiteral(
        "Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você."));
    inserirClick();
    return false;
}

void TFrmMenu::IncluirClick() {
    if (!DM1) return;
    if (!loggedInOrNewSale() || !zv::requireOpenRegister()) return;
    zv::Dataset& items = DM1->VendaDados;
    const bool hasRows = items.isOpen() && !items.isEmpty();
    if (hasRows) CalcularClick();
    if (items.isEditing()) {
        saleOperation([&items] { items.post(); });
        SQL();
        CalcularClick();
    } else {
        SQL();
        if (hasRows) CalcularClick();
    }
    if (!FrmEscolhaProdVenda) return;
    // The picker asks its own quantity: one waiting for the code field goes.
    setDefaultQuantity(QStringLiteral("1"));
    // Open without waiting (a letter in a code field): shown again, modally.
    FrmEscolhaProdVenda->hide();
    FrmEscolhaProdVenda->exec();
}

void TFrmMenu::SalvarClick() {
    // The automatic refresh stays off while the sale is received.
    const bool refresh = ui->ChAtualizaAuto->isChecked();
    if (refresh) ui->ChAtualizaAuto->click();
    zv::ReceiveOptions options;
    options.sumSubgroups = ui->ChSomarSub->isChecked();
    // "Solicitar vendedor" (CHVend): the seller dialog, once per sale (a
    // payment form closed and opened again keeps the seller chosen).
    if (ui->CHVend->isChecked() && askSeller)
        options.askSeller = [this, code = sale_->currentCode()] {
            if (sellerAskedFor_ == code) return;
            sellerAskedFor_ = code;
            askSeller();
        };
    bool ready = false;
    pullSaleState();
    try {
        if (zv::loginState().loggedIn() || zv::requireLogin()) {
            if (zv::cashRegisterOpen()) Timer4->stop();
            ready = sale_->receive(options);
        }
    } catch (const zv::DbError& e) {
        showError(QStringLiteral("Erro ao tentar salvar a venda.\n") + e.message());
    } catch (const zv::EZvException& e) {
        showError(QStringLiteral("Erro ao tentar salvar a venda.\n") + QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        showError(QStringLiteral("Erro ao tentar salvar a venda.\n") + QString::fromUtf8(e.what()));
    }
    pushSaleState();
    if (ready) {
        TrocoClick();
        if (ui->RadioCodigo->isChecked()) ui->PageControl2->setCurrentWidget(ui->TabSheet3);
        saleOperation([] { zv::openConsumerCustomers(DM1->CadCliFornec, QStringLiteral("Consumidor")); });
    }
    if (refresh && !ui->ChAtualizaAuto->isChecked()) ui->ChAtualizaAuto->click();
}

TFrmTroco* TFrmMenu::paymentForm() const { return payment_ ? payment_.data() : FrmTroco; }

void TFrmMenu::TrocoClick() {
    try {
        DM1->Receber.open(QStringLiteral("Select * from ContasReceber where descricao =:PAR1"),
                          {{"PAR1", QStringLiteral("REF. VENDA ") + sale_->currentCode()}});
        TFrmTroco* form = nullptr;
        if (flag(QStringLiteral("Troco.txt"))) {
            if (!FrmTroco2) FrmTroco2 = new TFrmTroco2(this);
            form = FrmTroco2;
        } else {
            if (!FrmTroco) FrmTroco = new TFrmTroco(this);
            form = FrmTroco;
        }
        payment_ = form;
        if (!form->ticketPort) form->ticketPort = [this] { return ui->Comando->text(); };
        if (!form->finishing) form->finishing = [this] { finishSale(); };
        if (!form->withoutNote)
            form->withoutNote = [] {
                return DM1->Venda.isOpen() && !DM1->Venda.isEmpty() &&
                       zv::orders::isTabAdvance(*DM1->Database, DM1->Venda["Codigo"].asInt64());
            };
        // A tab paid in part in advance: its note declares the advances, as
        // the advance's finish said it would.
        if (!form->noteDue)
            form->noteDue = [] {
                return DM1->Venda.isOpen() && !DM1->Venda.isEmpty() && zv::nfceIssuerPlugged() &&
                       zv::tabAdvances(*DM1->Database, DM1->Venda["Codigo"].asInt64()) > Currency();
            };
        // The form's reads first: for a sale they could not read (the
        // connection lost, the server away) it is not opened; the failure
        // was told and the operator receives again.
        if (form->prepare()) form->exec();
    } catch (const std::exception& e) {
        showError(
            QStringLiteral("Erro ao tentar trazer o troco na tela: ") + QString::fromUtf8(e.what()) +
            QStringLiteral("\nProblemas direcionados à alocação de endereços na memória que ocasionaram "
                           "estouro de pilha e recriação do formulário.\n\nRecomendado fechar o programa "
                           "e abrir novamente"));
    }
    // Back on the code page, the code field takes the focus.
    if (ui->PageControl2->currentIndex() == 0) focusField(ui->DBEdit6);
}

// The payment form's "[F9] Fechar/Receb. venda - NFC-e": the sale is
// finished and recorded, its tickets print, the form closes and the next
// counter sale starts.
void TFrmMenu::finishSale() {
    TFrmTroco* form = paymentForm();
    if (flag(QStringLiteral("Rascunho.tvk"))) {
        // "Gerar Rascunho": the sale waits as a draft; the next one starts.
        bool saved = false;
        const QString code = sale_->currentCode();
        saleOperation([&] {
            zv::saveDraft();
            saved = true;
        });
        if (!saved) return;
        form->accept();
        zv::dialogs::information(
            QStringLiteral("Venda nº %1 guardada como rascunho: importe-a em \"Importar pré-venda\" para receber.")
                .arg(code));
        startNextSale();
        return;
    }
    zv::FinishOptions options;
    options.checkStock = ui->CheckBox2->isChecked();
    options.ticketNumber = saleCallNumber();
    form->fillFinishOptions(options);
    zv::FinishHooks hooks;
    hooks.instalments = [form] { return form->FinanceiroClick(); };
    hooks.cheques = [form](zv::InstalmentPlan& plan) {
        if (form->chequeWindow) form->chequeWindow(plan);
    };
    hooks.moveStock = saleStockMovement;
    hooks.recorded = [](qint64 sale) { zv::orders::applyTabAdvance(*DM1->Database, sale); };
    hooks.withoutNote = [](qint64 sale) { return zv::orders::isTabAdvance(*DM1->Database, sale); };
    zv::resetNfceIssue();
    const qint64 code = DM1->Venda["Codigo"].asInt64();
    const zv::FinishResult result = zv::finishSale(form->form, options, hooks);
    const FinishedTickets paid{form->form.m.CheckEmissao, zv::lastNfceIssue().danfcePrinted, form->form.m.Edit1,
                               form->form.m.Edit3};
    if (result == zv::FinishResult::Gone) {
        // Nothing of it is left to pay: the form closes on a new sale.
        unconfirmed_.erase(code);
        form->accept();
        startNextSale();
        return;
    }
    if (result == zv::FinishResult::AlreadyFinished) {
        // Finished before: by another station, or by an attempt whose end
        // was not seen, nothing is printed again; by a finish here told
        // "pode ter sido gravada", its tickets print now. The next sale
        // starts.
        printIfUnconfirmed(code);
        form->accept();
        startNextSale();
        return;
    }
    // Its tickets wait until the sale is found finished.
    if (result == zv::FinishResult::Unconfirmed) unconfirmed_[code] = paid;
    if (result != zv::FinishResult::Finished) {
        form->focusLines();
        return;
    }
    // The sale is recorded: from here on nothing reopens its finish. What
    // fails (the server away a moment) is told, and the form closes.
    unconfirmed_.erase(code);
    printFinished(code, paid);
    form->accept();
    startNextSale();
}

void TFrmMenu::printFinished(qint64 code, const FinishedTickets& paid) {
    saleOperation([&] { markOnlineOrderInvoiced(code); });
    zv::TicketOptions tickets;
    tickets.printAlways = ui->CHPrint->isChecked();
    tickets.neverPrint = ui->CHNaoImprimir->isChecked();
    tickets.skipFirst = ui->ChPrimeira->isChecked();
    tickets.delivery = ui->CH1->isChecked();
    tickets.nfceBox = paid.nfceBox;
    saleOperation([&] { tickets.secondPrinter = zv::saleHasSecondPrinter(*DM1->Database, code); });
    tickets.danfcePrinted = paid.danfcePrinted;
    tickets.askFirstTicket = ui->ChImpSempre->isChecked();
    tickets.secondTicket = ui->CHImpSeg->isChecked();
    tickets.sale = code;
    danfceInPlace_ = tickets.danfcePrinted;
    printing_ = paid;
    zv::printTickets(tickets, ticketPrinter);
    printing_.reset();
    danfceInPlace_ = true;
}

bool TFrmMenu::printIfUnconfirmed(qint64 code) {
    const auto owed = unconfirmed_.find(code);
    if (owed == unconfirmed_.end()) return false;
    if (!sale_->hasCurrentSale() || DM1->Venda["Codigo"].asInt64() != code) return false;
    const FinishedTickets paid = owed->second;
    unconfirmed_.erase(owed);
    printFinished(code, paid);
    return true;
}

// The next counter sale, at once after a finish: the walk-in customer
// looked up again, a new sale with the finish's defaults and its zero
// payment lines, the labels cleared, and the code field ready. The fresh
// sale is the one the entry pages come back to (a table paid from the
// tables page asks for no other new sale).
void TFrmMenu::startNextSale() {
    saleOperation([this] { sale_->startFresh(zv::FreshSale::AfterFinish); });
    if (!CodigoVendaGuardada.isEmpty()) CodigoVendaGuardada = sale_->currentCode();
    ui->ChPreco->setChecked(false);
    setDefaultQuantity(QStringLiteral("1"));
    pushSaleState();
    focusField(ui->DBEdit6);
    if (focusedField_ != ui->DBEdit6) {
        SQL();
        CalcularClick();
    }
}

// ------------------------------------------------------------ discount

void TFrmMenu::SpeedButton7Click() {
    if (!zv::requireOpenRegister()) return;
    if (!DM1->VendaDados.isOpen() || DM1->VendaDados.isEmpty()) {
        zv::dialogs::error(QStringLiteral("NENHUM ITEM EXISTENTE PARA DESCONTO"));
        return;
    }
    TFrmDesconto* dialog = discountDialog();
    dialog->setAdministrative(false);
    if (zv::approvalAsked(zv::Approval::SaleDiscount, zv::operatorRecord()) &&
        !zv::requestApproval(zv::Approval::SaleDiscount).approved)
        return;
    dialog->exec();
}

void TFrmMenu::D1Click() {
    if (!zv::requireOpenRegister()) return;
    SpeedButton7Click();
}

void TFrmMenu::Button14Click() {
    if (!zv::requireOpenRegister()) return;
    if (!zv::requestApproval(zv::Approval::AdminDiscount).approved) return;
    TFrmDesconto* dialog = discountDialog();
    dialog->setAdministrative(true);
    dialog->show();
    dialog->setAdministrativeLimits();
}

TFrmDesconto* TFrmMenu::discountDialog() {
    if (!FrmDesconto) FrmDesconto = new TFrmDesconto(this);
    // Inside the discount's transaction: a failure goes back to it.
    FrmDesconto->recalculate = [this] {
        pullSaleState();
        sale_->calculate();
        pushSaleState();
    };
    FrmDesconto->showDiscount = [this](const QString& text) { ui->Desc->setText(text); };
    return FrmDesconto;
}

void TFrmMenu::AutosenhaClick() {
    // A new number for the current sale.
    saleOperation([this] {
        const QString number = QString::number(numbers_.next(zv::loginState().user));
        if (sale_->hasCurrentSale() && DM1->Venda.hasField(QStringLiteral("AutoSenha"))) {
            DM1->Venda.edit();
            DM1->Venda["AutoSenha"].setString(number);
            DM1->Venda.post();
        }
    });
}

void TFrmMenu::SpeedAlteraClick() {
    saleOperation([this] {
        if (!numbers_.change(saleCallNumber())) return;
        if (sale_->hasCurrentSale() && DM1->Venda.hasField(QStringLiteral("AutoSenha"))) {
            DM1->Venda.edit();
            DM1->Venda["AutoSenha"].setString(numbers_.currentText());
            DM1->Venda.post();
        }
    });
}

void TFrmMenu::saleNote() {
    if (!sale_->hasCurrentSale()) return;
    zv::Dataset& venda = DM1->Venda;
    const QString note =
        zv::dialogs::input(QStringLiteral("Obs."), QStringLiteral("Digite a observação para a venda"),
                           venda["Observacao"].asString());
    if (note.isEmpty()) return;
    saleOperation([&] {
        venda.edit();
        venda["Observacao"].setString(note);
        venda.post();
    });
}

void TFrmMenu::itemNote() {
    if (!DM1 || !DM1->VendaDados.isOpen() || DM1->VendaDados.isEmpty()) {
        zv::dialogs::error(QStringLiteral("Você deve ter um item lançado para ter acesso as observações"));
        return;
    }
    if (!itemTextEnabled_) return;
    const QString note =
        zv::dialogs::input(QStringLiteral("Obs."), QStringLiteral("Digite a observação para o produto"));
    if (note.isEmpty()) return;
    zv::Dataset& items = DM1->VendaDados;
    saleOperation([&] {
        items.edit();
        items["ClassFiscal"].setString(items["ClassFiscal"].asString() + QStringLiteral(" (E) ") + note);
        if (items["Data"].isNull()) items["Data"].setDateTime(zv::currentDateTime());
        items.post();
    });
}
