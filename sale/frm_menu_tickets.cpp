// The main screen's tickets: the handlers that print the current sale's
// customer, delivery, production, reserve and reprint tickets and the
// statement, bound at creation to the finish (ticketPrinter) and to the
// buttons; the station's printing settings handed to the ticket layer.
// The tickets themselves are in orders/tickets.h.
#include <QCheckBox>
#include <QPushButton>

#include "app/login.h"
#include "orders/tickets.h"
#include "payment/frm_troco.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "ui_frm_menu.h"

namespace {

qint64 currentCode() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return 0;
    return DM1->Venda["Codigo"].asInt64();
}

}  // namespace

void TFrmMenu::bindTickets() {
    ticketPrinter.delivery = [this] { PrintDeliveryClick(); };
    ticketPrinter.customer = [this] { PrintClick(); };
    ticketPrinter.group1 = [this] { Print2Click(); };
    ticketPrinter.group2 = [this] { Print3Click(); };
    ticketPrinter.group3 = [this] { Print4Click(); };
    ticketPrinter.reserve = [this] { PrintReservaClick(); };
    zv::orders::setTicketStationSource([this] { return ticketStation(); });

    // "Imprimir entrega" (the delivery marker) beside the item buttons of the
    // code page.
    auto* delivery = new QPushButton(QStringLiteral("Imprimir entrega"), ui->CH1->parentWidget());
    delivery->setObjectName(QStringLiteral("SpeedImpresso"));
    delivery->setCheckable(true);
    delivery->setAutoDefault(false);
    delivery->setFocusPolicy(Qt::NoFocus);
    ui->layoutBotoesItem->addWidget(delivery);
    connect(delivery, &QPushButton::clicked, this, &TFrmMenu::SpeedImpressoClick);
    connect(ui->CH1, &QCheckBox::toggled, delivery, &QPushButton::setChecked);
}

zv::orders::TicketStation TFrmMenu::ticketStation() {
    zv::orders::TicketStation s;
    s.ticketDevice = ui->Comando->text();
    s.productionDevices = {ui->Comando2->text(), ui->Comando3->text(), ui->Comando4->text()};
    s.courierDevice = ui->Comando6->text();
    s.ticketPrinter = ui->MemoPrinter->text();
    s.productionPrinters = {ui->MemoPrinter2->text(), ui->MemoPrinter3->text(), ui->MemoPrinter4->text()};
    s.secondDeliveryPrinter = ui->MemoPrinter6->text();
    s.delivery = ui->CH1->isChecked();
    s.addOnsInText = ui->CHForm->isChecked();
    s.cutItems = ui->CHCorte->isChecked();
    s.fortyColumns = ui->CH40->isChecked();
    s.smaller = ui->CHMenor->isChecked();
    s.noValue = ui->CHSemValor->isChecked();
    s.noTicketAfterNfce = ui->CHImp->isChecked();
    s.rawDelivery = ui->CHOld->isChecked();
    s.deliveryA4 = ui->CHA4->isChecked();
    s.noSecondDeliveryCopy = ui->CheckBox9->isChecked();
    // The number of the sale printed (a reprint's own, never the one shown
    // for the sale being rung up).
    s.callNumber = saleCallNumber();
    s.operatorName = ui->Label7->text();
    // The amount received and the change are those of the payment being
    // finished, while its form is open on the sale; a ticket printed at any
    // other time (a pickup registered, a reprint) never shows the amounts a
    // payment before it left on the form.
    if (printing_) {
        s.amountReceived = printing_->received;
        s.change = printing_->change;
    } else if (const TFrmTroco* payment = paymentForm(); payment && payment->isVisible()) {
        s.amountReceived = payment->form.m.Edit1;
        s.change = payment->form.m.Edit3;
    }
    s.deliveryPaid = ValorPagoEntrega;
    s.deliveryChange = TrocoEntrega;
    s.danfceInPlace = danfceInPlace_;
    s.files = zv::orders::TicketFiles::read();
    s.nextCallNumber = [this] {
        QString number;
        runSaleOperation([&] { number = QString::number(numbers_.next(zv::loginState().user)); });
        return number;
    };
    s.clearDeliveryMarker = [this] { ui->CH1->setChecked(false); };
    return s;
}

// The customer ticket of the current sale, with its items as the sale
// screen holds them.
void TFrmMenu::PrintClick() {
    const qint64 code = currentCode();
    if (!code) return;
    zv::orders::printCustomerTicket(*DM1->Database, code, zv::orders::ticketItemsOf(DM1->VendaDados),
                                    ticketStation());
}

void TFrmMenu::PrintDeliveryClick() {
    const qint64 code = currentCode();
    if (!code) return;
    zv::orders::printDeliveryTicket(*DM1->Database, code, zv::orders::ticketItemsOf(DM1->VendaDados),
                                    ticketStation());
}

void TFrmMenu::Print2Click() {
    if (const qint64 code = currentCode())
        zv::orders::printProductionTicket(*DM1->Database, code, 1, ticketStation());
}

void TFrmMenu::Print3Click() {
    if (const qint64 code = currentCode())
        zv::orders::printProductionTicket(*DM1->Database, code, 2, ticketStation());
}

void TFrmMenu::Print4Click() {
    if (const qint64 code = currentCode())
        zv::orders::printProductionTicket(*DM1->Database, code, 3, ticketStation());
}

void TFrmMenu::PrintReservaClick() {
    const qint64 code = currentCode();
    if (!code) return;
    zv::Database& db = *DM1->Database;
    zv::orders::printReserveTicket(
        db, code, zv::orders::loadTicketItems(db, code, zv::orders::ItemScope::All), ticketStation());
}

void TFrmMenu::RePrintClick() {
    if (const qint64 code = currentCode())
        zv::orders::printReprintTicket(*DM1->Database, code, ticketStation());
}

void TFrmMenu::SpeedExtratoClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const qint64 code = currentCode();
    if (!code) return;
    runSaleOperation([&] {
        zv::orders::printStatement(*DM1->Database, code, zv::orders::ticketItemsOf(DM1->VendaDados),
                                   ticketStation());
    });
}

void TFrmMenu::SpeedImpressoClick() { ui->CH1->setChecked(!ui->CH1->isChecked()); }
