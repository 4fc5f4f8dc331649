// The main screen's handlers for the customer side of the sale (prepaid
// card, registered customer, customer name, token, pre-sale), its stock-out
// and the buttons that only open another screen. Their work is in
// sale/customer.h and stock/stock.h; here they are bound to the screen.
#include <QAction>
#include <QLineEdit>

#include "app/login.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "orders/sale_screens.h"
#include "pix/screens/pix_counter.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "sale/customer.h"
#include "sale/frm_cardapio.h"
#include "sale/frm_ean.h"
#include "sale/frm_impresso.h"
#include "sale/frm_menu.h"
#include "sale/frm_quantidade.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "stock/stock.h"
#include "tools/frm_consulta_preco.h"
#include "tools/lot_grid.h"
#include "ui_frm_menu.h"

void TFrmMenu::bindCustomer() {
    auto onClick = [this](QAbstractButton* b, void (TFrmMenu::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, handler);
    };
    onClick(ui->ButBuscaCartao, &TFrmMenu::ButBuscaCartaoClick);
    connect(ui->EdtNumCartao, &QLineEdit::returnPressed, this, &TFrmMenu::ButBuscaCartaoClick);
    for (QAbstractButton* b : {ui->Reinicia, ui->Reinicia2, ui->BtnF11}) onClick(b, &TFrmMenu::ReiniciaClick);
    for (QAbstractButton* b : {ui->SpeedIndicar, ui->SpeedIndicar2}) onClick(b, &TFrmMenu::SpeedIndicarClick);
    connect(ui->IndicarCliente1, &QAction::triggered, this, &TFrmMenu::SpeedIndicarClick);
    onClick(ui->Button6, &TFrmMenu::Button6Click);
    onClick(ui->ButPrevenda, &TFrmMenu::ButPrevendaClick);
    onClick(ui->SpeedButton11, &TFrmMenu::SpeedButton11Click);
    onClick(ui->ItensAlterar, &TFrmMenu::ItensAlterarClick);
    onClick(ui->ButEAN, &TFrmMenu::ButEANClick);
    onClick(ui->SpeedButton9, &TFrmMenu::SpeedButton9Click);
    onClick(ui->But, &TFrmMenu::ButClick);
    onClick(ui->SpeedButton34, &TFrmMenu::SpeedButton34Click);
    connect(ui->Consultadepreos1, &QAction::triggered, this, &TFrmMenu::Consultadepreos1Click);
    showPrepaidCard();
}

// ------------------------------------------------------------------ stock

void TFrmMenu::EstoqueClick() { zv::takeSaleStock(ui->Label7->text()); }

// ---------------------------------------------------------- prepaid card

void TFrmMenu::showPrepaidCard() {
    const zv::PrepaidCardView card = DM1 ? zv::prepaidCardView(DM1->TabCartoesPDV) : zv::PrepaidCardView{};
    ui->NumCartao->setText(card.number);
    ui->ClienteCartao->setText(card.holder);
    ui->CreditoCartao->setText(card.credit);
}

void TFrmMenu::ButBuscaCartaoClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    bool found = false;
    bool failed = true;
    runSaleOperation([&] {
        found = zv::selectPrepaidCard(DM1->TabCartoesPDV, ui->EdtNumCartao->text());
        failed = false;
    });
    zv::emptyField(ui->EdtNumCartao);
    if (failed) {
        showPrepaidCard();
        return;
    }
    if (found) {
        focusCodeField();
    } else {
        if (DM1->TabCartoesPDV.isOpen()) DM1->TabCartoesPDV.close();  // a failed lookup selects nothing
        zv::dialogs::warning(QStringLiteral("Cartão não localizado"));
        ui->EdtNumCartao->setFocus();
    }
    showPrepaidCard();
}

void TFrmMenu::EdtNumCartaoKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) ButBuscaCartaoClick();
}

// -------------------------------------------------------------- customer

// ReiniciaClick (F11) is with the deliveries: frm_menu_deliveries.cpp.

void TFrmMenu::SpeedIndicarClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    if (!DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    const QString name = zv::dialogs::input(
        QStringLiteral("Cliente"), QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."));
    runSaleOperation([&] { zv::setSaleCustomerName(DM1->Venda, DM1->CadCliFornec, name); });
}

void TFrmMenu::Button6Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    if (!DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    const QString answer = tokenPrompt
                               ? tokenPrompt()
                               : TFrmQuantidade::ask(QStringLiteral("Quantidade"), TFrmQuantidade::TextOnly);
    runSaleOperation([&] { zv::appendSaleToken(DM1->Venda, answer); });
}

void TFrmMenu::ButPrevendaClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    TFrmPrevenda dialog(this);
    dialog.FormShow();
    if (dialog.exec() != QDialog::Accepted) return;
    runSaleOperation([this] {
        sale_->reload();
        sale_->calculate();
    });
}

// ------------------------------------------------------- screen openers

void TFrmMenu::SpeedButton11Click() {
    if (FrmImpresso) FrmImpresso->exec();
}

void TFrmMenu::ItensAlterarClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    if (FrmCardapio) FrmCardapio->exec();
}

void TFrmMenu::ButEANClick() {
    if (EAN) EAN->exec();
}

// "Config. NFCE" and "Gerar NFCE": the NFC-e console and the issuing screen.
void TFrmMenu::SpeedButton9Click() {
    // The certificate's password and the CSC are an administrator's.
    if (!FormNFCE || !settingsApproved(zv::Approval::FiscalSettings)) return;
    execFiscalScreen(*FormNFCE);
}

void TFrmMenu::ButClick() {
    if (FrmImportaNFCE) execFiscalScreen(*FrmImportaNFCE);
}

void TFrmMenu::execFiscalScreen(QDialog& screen) {
    // The fiscal screens work on the sales they choose (the issuing
    // screen's list, the console's notes in contingency sent one by one):
    // the main screen gets its own current sale back afterwards, with its
    // totals, so that the next code typed goes on it.
    const QString current = sale_->currentCode();
    screen.exec();
    // A note cancelled or issued there changes the register's money.
    showRegisterBalance();
    if (current.isEmpty() || !DM1 || sale_->currentCode() == current) return;
    runSaleOperation([this, current] {
        zv::Dataset& venda = DM1->Venda;
        if (venda.isEditing()) venda.cancel();
        venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", current.toLongLong()}});
        sale_->reload();
        sale_->calculate();
    });
}

// "Config. PIX": a new PIX form, on its first page.
void TFrmMenu::SpeedButton34Click() {
    if (settingsApproved(zv::Approval::PixSettings)) zv::pix::openPixSettings(this);
}

bool TFrmMenu::settingsApproved(zv::Approval op) {
    if (!DM1 || !zv::requireLogin()) return false;
    if (!zv::approvalAsked(op, zv::operatorRecord())) return true;
    bool approved = false;
    runSaleOperation([&] { approved = zv::requestApproval(op).approved; });
    return approved;
}

void TFrmMenu::Consultadepreos1Click() {
    if (!DM1) return;
    TFrmConsultaPreco lookup(&DM1->CadProd, this);
    lookup.exec();
}

// ---------------------------------------------------------------- lots

void TFrmMenu::lotsOf(const QVariant& indice) {
    if (!DM1 || !indice.isValid() || indice.isNull()) return;
    const bool hideEmpty = DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty() &&
                           DM1->TabParametros["SaldoNegativo"].asString() == QStringLiteral("Não");
    int lots = 0;
    runSaleOperation([&] { lots = zv::loadLots(DM1->TabLotes, indice.toLongLong(), hideEmpty); });
    if (lots > 0) ButGradeClick();
}

void TFrmMenu::ButGradeClick() {
    if (!DM1 || !DM1->TabLotes.isOpen()) return;
    TFrmGrade grade(this);
    grade.fill(DM1->TabLotes);
    if (lotGridHook)
        lotGridHook(grade);
    else
        grade.exec();
    if (grade.result() != QDialog::Accepted) return;
    ui->DBEdit8->setText(grade.total());
    focusField(ui->DBEdit8);
}
