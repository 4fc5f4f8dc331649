// The main screen's pickups and deliveries: the pages "Entregas" and
// "Retirada", the registration of the current sale as a pickup or a
// delivery, and the customer dialog of F11. The pages and the registration's
// work live in orders/; here they are bound to the screen.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "app/login.h"
#include "orders/customer_screens.h"
#include "orders/deliveries.h"
#include "orders/delivery_screens.h"
#include "orders/tables.h"
#include "payment/finish_sale.h"
#include "payment/frm_seleciona_troco.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/frm_menu.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/printer_trouble.h"
#include "ui_frm_menu.h"

namespace dialogs = zv::dialogs;
using zv::orders::PlaceList;

namespace {

bool hasVisibleItems() { return DM1 && DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty(); }

QPushButton* registrationButton(const QString& caption, const char* name, QWidget* parent, int height) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(height);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

zv::orders::SaleScreenHooks TFrmMenu::saleScreenHooks() {
    zv::orders::SaleScreenHooks hooks;
    hooks.run = [this](const std::function<void()>& op) { runSaleOperation(op); };
    hooks.reloadSale = [this] { sale_->reload(); };
    hooks.calculate = [this] { sale_->calculate(); };
    hooks.showTotals = [this] { sale_->showTotals(); };
    hooks.storedSale = [this] { return CodigoVendaGuardada; };
    hooks.backToEntry = [this] {
        if (ui->RadioCodigo->isChecked()) ui->PageControl2->setCurrentWidget(ui->TabSheet3);
    };
    hooks.showCodePage = [this] { ui->PageControl2->setCurrentWidget(ui->TabSheet3); };
    return hooks;
}

void TFrmMenu::bindDeliveries() {
    const zv::orders::SaleScreenHooks hooks = saleScreenHooks();
    entregas = new TFrameEntregas(hooks, ui->TabSheet4);
    ui->layoutTabSheet4->addWidget(entregas, 1);
    retirada = new TFrameRetirada(hooks, ui->TabSheet9);
    ui->layoutTabSheet9->addWidget(retirada, 1);
    // "Compor pgto. (antec.)": the payment composition of the pickup chosen.
    connect(retirada->findChild<QPushButton*>(QStringLiteral("SpeedComporRetirada")), &QPushButton::clicked, this,
            &TFrmMenu::SpeedComporClick);
    connect(entregas->findChild<QPushButton*>(QStringLiteral("BtnReceberEntrega")), &QPushButton::clicked, this,
            &TFrmMenu::BtnReceberEntregaClick);
    connect(retirada->findChild<QPushButton*>(QStringLiteral("BtnReceberRetirada")), &QPushButton::clicked, this,
            &TFrmMenu::BtnReceberRetiradaClick);

    // "[Ctrl+R] Retirada" and "[Ctrl+E] Entrega" below the sale's buttons of
    // the code page, "Retirada" and "Entrega" among the buttons under
    // "Receber" of the touch page, and the menu's "Registrar Retirada" and
    // "Registrar entrega".
    const int row = ui->layoutBotoes->rowCount();
    auto* pickup = registrationButton(QStringLiteral("[Ctrl+R] Retirada"), "SpeedBalc",
                                      ui->Salvar->parentWidget(), ui->Salvar->minimumHeight());
    pickup->setToolTip(QStringLiteral("Registrar COMO RETIRADA"));
    auto* delivery = registrationButton(QStringLiteral("[Ctrl+E] Entrega"), "SpeedEntrega",
                                        ui->Salvar->parentWidget(), ui->Salvar->minimumHeight());
    delivery->setToolTip(QStringLiteral("Registrar como ENTREGA"));
    ui->layoutBotoes->addWidget(pickup, row, 0);
    ui->layoutBotoes->addWidget(delivery, row, 1);
    connect(pickup, &QPushButton::clicked, this, &TFrmMenu::SpeedBalcClick);
    connect(delivery, &QPushButton::clicked, this, &TFrmMenu::SpeedEntregaClick);
    auto* touchPickup =
        registrationButton(QStringLiteral("Retirada"), "BtnTouchRetirada",
                           ui->BtnTouchReceber->parentWidget(), ui->BtnTouchReceber->minimumHeight());
    auto* touchDelivery =
        registrationButton(QStringLiteral("Entrega"), "BtnTouchEntrega", ui->BtnTouchReceber->parentWidget(),
                           ui->BtnTouchReceber->minimumHeight());
    addTouchButton(touchPickup);
    addTouchButton(touchDelivery);
    connect(touchPickup, &QPushButton::clicked, this, &TFrmMenu::SpeedBalcClick);
    connect(touchDelivery, &QPushButton::clicked, this, &TFrmMenu::SpeedEntregaClick);
    QAction* pickupEntry = ui->Menu1->addAction(QStringLiteral("Registrar Retirada"));
    pickupEntry->setObjectName(QStringLiteral("RegistrarRetirada1"));
    connect(pickupEntry, &QAction::triggered, this, &TFrmMenu::SpeedBalcClick);
    QAction* deliveryEntry = ui->Menu1->addAction(QStringLiteral("Registrar entrega"));
    deliveryEntry->setObjectName(QStringLiteral("Registrarentrega1"));
    connect(deliveryEntry, &QAction::triggered, this, &TFrmMenu::SpeedEntregaClick);
    auto* ctrlR = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), this);
    connect(ctrlR, &QShortcut::activated, this, &TFrmMenu::SpeedBalcClick);
    auto* ctrlE = new QShortcut(QKeySequence(QStringLiteral("Ctrl+E")), this);
    connect(ctrlE, &QShortcut::activated, this, &TFrmMenu::SpeedEntregaClick);
}

// The order touched in the page's list is the current sale: it is received
// as F7 receives it, and the page shows its list again without it. Nothing
// touched (the current sale is the counter's own) is told, never received.
void TFrmMenu::receiveListedOrder(bool listed, const QString& kind, QWidget* page) {
    if (!listed) {
        dialogs::information(
            QStringLiteral("Toque na %1 da lista que vai receber e depois em \"[F7] Receber\".").arg(kind));
        return;
    }
    SalvarClick();
    if (ui->PageControl2->currentWidget() != page) return;
    if (page == ui->TabSheet4)
        TabSheet4Show();
    else if (page == ui->TabSheet9)
        TabSheet9Show();
    else
        Button10Click();
}

namespace {
qint64 currentSaleCode() { return DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty() ? DM1->Venda["Codigo"].asInt64() : 0; }
}  // namespace

void TFrmMenu::BtnReceberEntregaClick() {
    receiveListedOrder(entregas->rowOf(currentSaleCode()) >= 0, QStringLiteral("entrega"), ui->TabSheet4);
}

void TFrmMenu::BtnReceberRetiradaClick() {
    receiveListedOrder(retirada->rowOf(currentSaleCode()) >= 0, QStringLiteral("retirada"), ui->TabSheet9);
}

TFrmBuscaClienteVendas* TFrmMenu::customerDialog() {
    if (!customerDialog_) {
        customerDialog_ = new TFrmBuscaClienteVendas(this);
        customerDialog_->context = [this] {
            zv::orders::CustomerContext c;
            c.delivery = ui->CH1->isChecked();
            c.askFee = ui->CHTaxa->isChecked();
            c.user = ui->Label7->text();
            c.seller = ui->LbVendedor->text();
            return c;
        };
    }
    return customerDialog_;
}

// "[F11] Clientes...", "[F11] Alterar cliente na venda": the customer dialog
// on the current sale, which is posted afterwards.
void TFrmMenu::ReiniciaClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    ui->DBEdit6->setEnabled(true);
    if (!sale_->hasCurrentSale()) return;
    runSaleOperation([] { DM1->Venda.edit(); });
    customerDialog()->exec();
    runSaleOperation([this] {
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        sale_->reload();
    });
}

bool TFrmMenu::printRegistrationTicket(const std::function<void()>& print, const QString& failure) {
    try {
        if (print) print();
        return true;
    } catch (const zv::PrinterTrouble& trouble) {
        zv::tellPrinterTrouble(trouble);  // said with the round's others
    } catch (const zv::DbError& e) {
        dialogs::error(failure + QLatin1Char('\n') + e.message());
    } catch (const std::exception& e) {
        dialogs::error(failure + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
    return false;
}

// Production printers 1, 2 and 3 in this order, as a finish prints them:
// a printer that fails does not keep the others from printing, and
// production printer 1's items go to the reserve ticket when it fails.
void TFrmMenu::printProductionTickets(qint64 sale) {
    zv::TicketOptions o;
    o.printAlways = true;
    o.skipFirst = true;
    o.sale = sale;
    zv::printTickets(o, ticketPrinter);
}

void TFrmMenu::nextSaleAfterRegistration(QWidget* page) {
    runSaleOperation([this, page] {
        sale_->startFresh();
        if (page == ui->TabSheet4)
            zv::orders::loadDeliveries(DM1->Venda2);
        else
            zv::orders::loadPickups(DM1->Venda2);
    });
}

namespace {

// The checks before the current sale is registered as a pickup or a
// delivery: the register open, somebody logged in, and items in the sale;
// without items `noItems` is said and the list's `page` shown.
bool readyToRegister(Ui::TFrmMenu& ui, const QString& noItems, QWidget* page) {
    if (!DM1 || !zv::requireOpenRegister()) return false;
    if (!zv::requireLogin()) return false;
    if (!hasVisibleItems()) {
        dialogs::warning(noItems);
        ui.PageControl2->setCurrentWidget(page);
        return false;
    }
    return zv::requireOpenRegister();
}

void logRegistration(qint64 code, bool delivery) {
    try {
        zv::actionLog().write(QStringLiteral(" registrou a comanda: %1 como MESA").arg(code));
    } catch (const zv::DbError& e) {
        // The action log is a record of its own: the order stays registered.
        if (delivery)
            dialogs::error(QStringLiteral("Erro em TABACOES informe ao suporte ERRO AO CADASTRAR AS AÇÕES DO "
                                          "USUÁRIO\n") +
                           e.message());
        else
            dialogs::error(e.message());
    }
}

}  // namespace

void TFrmMenu::SpeedBalcClick() {
    if (!readyToRegister(*ui, QStringLiteral("Nenhum item para indicar como retirada"), ui->TabSheet9))
        return;
    if (!dialogs::confirm(QStringLiteral("Você deseja mesmo registrar essa venda como RETIRADA BALCÃO?")))
        return;
    ui->CH1->setChecked(false);
    // The customer as for a delivery: the one chosen before (F11) stays,
    // otherwise the customer search; closed without a choice, the name is
    // typed (it is not registered).
    bool chosen = false;
    runSaleOperation([&] { chosen = customerDialog()->keepSaleCustomer(); });
    if (!chosen) {
        ReiniciaClick();
        runSaleOperation([&] { chosen = customerDialog()->keepSaleCustomer(); });
    }
    const QString customer =
        chosen ? DM1->Venda["Cliente"].asString()
                   : dialogs::input(QStringLiteral("Cliente"),
                                    QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."));
    const qint64 code = sale_->currentCode().toLongLong();
    zv::orders::PlaceRegistration r;
    r.sale = code;
    r.place = PlaceList::Pickups;
    r.callNumber = saleCallNumber();
    r.seller = ui->LbVendedor->text();
    bool registered = false;
    runSaleOperation([&] {
        // The customer's name goes in with the order, in its transaction.
        DM1->Venda.edit();
        DM1->Venda["Cliente"].setString(customer);
        zv::Transaction tx(*DM1->Database);
        DM1->Venda.post();
        zv::orders::registerPlace(*DM1->Database, r);
        tx.commit();
        registered = true;
    });
    if (!registered) {
        runSaleOperation([&] { zv::rereadSale(code); });
        return;
    }
    runSaleOperation([&] {
        if (DM1->CadCliFornec.isOpen()) DM1->CadCliFornec.locate(QStringLiteral("Nome"), customer);
    });
    logRegistration(code, false);
    {
        // Each printer that fails is said once, after all the tickets.
        zv::PrintRound round(code);
        if (dialogs::confirm(QStringLiteral("Deseja imprimir a comanda do cliente?")))
            printRegistrationTicket(ticketPrinter.customer,
                                    QStringLiteral("Problemas com a impressão da primeira comanda."));
        printProductionTickets(code);
        round.tell();
    }
    nextSaleAfterRegistration(ui->TabSheet9);
}

void TFrmMenu::SpeedEntregaClick() {
    if (!readyToRegister(*ui, QStringLiteral("Nenhum item para indicar como entrega"), ui->TabSheet4)) return;
    if (!dialogs::confirm(QStringLiteral("Você deseja mesmo registrar essa venda como Entrega?"))) return;
    // The customer, with the fee of the customer's neighbourhood: the one
    // chosen before (F11) stays, otherwise the customer dialog asks.
    ui->CH1->setChecked(true);
    bool kept = false;
    runSaleOperation([&] { kept = customerDialog()->keepSaleCustomer(); });
    if (!kept) ReiniciaClick();
    ui->CH1->setChecked(false);
    CalcularClick();
    if (!sale_->hasCurrentSale()) return;
    const qint64 code = sale_->currentCode().toLongLong();

    zv::orders::DeliveryChange change = zv::orders::noDeliveryChange();
    if (dialogs::confirm(QStringLiteral("Informar o troco?"), {}, zv::DialogButtons::YesNo)) {
        TFrmSelecionaTroco choice(this);
        choice.exec();
        try {
            change = zv::orders::deliveryChange(choice.answer(), choice.method(),
                                                DM1->Venda["TotalGeral"].asCurrency());
        } catch (const zv::orders::OrderRefused& e) {
            dialogs::error(e.message());
            return;  // nothing written: the sale stays as it was
        }
    }
    ValorPagoEntrega = change.paidText();
    TrocoEntrega = change.changeText();

    zv::orders::PlaceRegistration r;
    r.sale = code;
    r.place = PlaceList::Deliveries;
    r.callNumber = saleCallNumber();
    r.seller = ui->LbVendedor->text();
    r.change = change;
    bool registered = false;
    try {
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        zv::orders::registerPlace(*DM1->Database, r);
        registered = true;
    } catch (const zv::orders::OrderRefused& e) {
        dialogs::error(e.message());
    } catch (const zv::DbError& e) {
        dialogs::error(QStringLiteral("ERRO AO CADASTRAR OS PAGAMENTOS NA VENDA AO INDICAR ENTREGA: nada foi "
                                      "gravado.\n") +
                       e.message());
    }
    if (!registered) {
        ValorPagoEntrega.clear();
        TrocoEntrega.clear();
        runSaleOperation([&] { zv::rereadSale(code); });
        return;
    }
    runSaleOperation([&] {
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
        sale_->reload();
    });
    logRegistration(code, true);
    {
        // Each printer that fails is said once, after all the tickets.
        zv::PrintRound round(code);
        printRegistrationTicket(ticketPrinter.delivery, QStringLiteral("Erro no PRINTDELIVERY"));
        if (!ui->CheckBox9->isChecked() && dialogs::confirm(QStringLiteral("Imprimir novamente o impresso da entrega?"),
                                                            {}, zv::DialogButtons::YesNo))
            printRegistrationTicket(ticketPrinter.delivery, QStringLiteral("Erro no PRINTDELIVERY"));
        ValorPagoEntrega.clear();
        TrocoEntrega.clear();
        printProductionTickets(code);
        round.tell();
    }
    nextSaleAfterRegistration(ui->TabSheet4);
}
