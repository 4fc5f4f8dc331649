// The main screen's tables, tabs and tokens: the pages "Mesas / Comandas",
// "Fichas" and "Vendas Gerais", the table registration's buttons and menu
// entry, the receipts of part of a table, the pre-sale import and the
// salesperson of the receive. The pages and dialogs live in orders/ and reach
// this screen through the hooks given here.
#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/login.h"
#include "orders/receipt_screens.h"
#include "orders/sale_screens.h"
#include "orders/table_screens.h"
#include "orders/tickets.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "ui_frm_menu.h"

namespace {

// Makes a button that the caller still has to place in a layout and connect; the parent owns it.
// The object name matters: the screen finds buttons by name, as `option` and
// `setDeleteButtonsEnabled` do, so renaming one breaks such a lookup without a compile error.
QPushButton* orderButton(const QString& caption, const char* name, QWidget* parent, int height,
                         const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(height);
    // Neither Enter nor a click may draw the keyboard away: without these two settings a button
    // could answer Enter in a dialog or take the focus from the field being typed in.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// The delete buttons of the order pages, by their names.
const char* const kDeleteButtons[] = {"SpeedDeletarMesa", "SpeedButton17", "SpeedButton19", "SpeedButton48"};

}  // namespace

// Each hook captures the screen and reads its fields when it is called, not when it is made. The
// hooks therefore stay current from sale to sale, but must not be called once the screen is gone.
zv::orders::OrderScreenHooks TFrmMenu::orderHooks() {
    zv::orders::OrderScreenHooks h;
    h.requireLogin = [] { return zv::requireLogin(); };
    // The operation runs between `pullSaleState` and `pushSaleState`, and what it throws is shown
    // as an error after unposted edits are dropped.
    h.run = [this](const std::function<void()>& op) { runSaleOperation(op); };
    // This and the next two go straight to `sale_`, without the label exchange and error handling
    // that `SQL` and `CalcularClick` add. They belong inside an operation given to `run`.
    h.reload = [this] { sale_->reload(); };
    h.calculate = [this] { sale_->calculate(); };
    h.showTotals = [this] { sale_->showTotals(); };
    h.receive = [this] { SalvarClick(); };
    // Unlike `startFresh` below, this is a whole operation of its own and also puts the waiting
    // quantity back to 1.
    h.newSale = [this] { inserirClick(); };
    h.startFresh = [this] { sale_->startFresh(); };
    h.chooseCustomer = [this] { ReiniciaClick(); };
    h.takeStock = [this] { EstoqueClick(); };
    // The label is the stored value: `pullSaleState` takes "1" as true and `pushSaleState` writes
    // it back from `state_`. A change made in the middle of an operation is lost at its end unless
    // the state is pulled again before that.
    h.anchorPayments = [this](bool on) { ui->LbAncoraMesa->setText(on ? QStringLiteral("1") : QStringLiteral("0")); };
    // An unknown name reads the same as an unchecked box, so a misspelt one goes unnoticed.
    h.option = [this](const QString& name) {
        auto* box = findChild<QAbstractButton*>(name);
        return box && box->isChecked();
    };
    // `setChecked` emits `toggled` but not `clicked`, so a handler bound to `clicked` does not
    // run; an unknown name changes nothing.
    h.setOption = [this](const QString& name, bool on) {
        if (auto* box = findChild<QAbstractButton*>(name)) box->setChecked(on);
    };
    h.showPage = [this](const QString& name) {
        if (auto* page = findChild<QWidget*>(name)) ui->PageControl2->setCurrentWidget(page);
    };
    h.currentPage = [this] {
        QWidget* page = ui->PageControl2->currentWidget();
        return page ? page->objectName() : QString();
    };
    // While this code is not empty, `startNextSale` replaces it with the code of the new sale, so
    // it does not go on pointing at a finished one.
    h.storedSale = [this] { return CodigoVendaGuardada; };
    h.storeSale = [this](const QString& code) { CodigoVendaGuardada = code; };
    h.pauseAutoRefresh = [this] {
        TabSheet7Hide();  // stops the refresh, keeping the option's file
        Timer4->start();
    };
    h.showDiscount = [this](const QString& text) { ui->Desc->setText(text); };
    h.statement = [this] { SpeedExtratoClick(); };
    h.productionTickets = [this] {
        // With no sale loaded nothing prints, since there would be no `Codigo` to read.
        if (DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty())
            zv::orders::printProductionRound(*DM1->Database, DM1->Venda["Codigo"].asInt64(), ticketStation());
    };
    h.customerTicket = [this] { PrintClick(); };
    h.reprintTicket = [this] { RePrintClick(); };
    return h;
}

// Meant to run once, after the form's widgets exist: a second call would add every button, page
// and menu entry again. The frames come first because later connections look for buttons inside
// them.
void TFrmMenu::bindOrders() {
    const zv::orders::OrderScreenHooks hooks = orderHooks();
    mesas = new TFrameMesas(hooks, ui->TabSheet7);
    ui->layoutMesas->insertWidget(1, mesas, 1);
    fichas = new TFrameFichas(ui->TabSheet10);
    ui->layoutTabSheet10->addWidget(fichas, 1);
    TFrameVendasGerais::Hooks own;
    // Read at the moment of asking, so the page gets what is typed then.
    own.password = [this] { return ui->Edit1->text(); };
    own.deleteButtonsEnabled = [this](bool on) { setDeleteButtonsEnabled(on); };
    vendasGerais = new TFrameVendasGerais(hooks, own, ui->TabSheet2);
    ui->layoutGerais->addWidget(vendasGerais, 1);

    // The code page's function buttons: "Registrar como ficha" and "[Ctrl+M] Mesa"
    // in the free places of their last row.
    const int height = ui->BtnF6->minimumHeight();
    auto* tokens = orderButton(QStringLiteral("Registrar como ficha"), "SpeedButton36", ui->BtnF6->parentWidget(),
                               height);
    auto* table = orderButton(QStringLiteral("[Ctrl+M] Mesa"), "SpeedMesa", ui->BtnF6->parentWidget(), height,
                              QStringLiteral("Registrar em mesa"));
    ui->layoutSplitView2->addWidget(tokens, 3, 1);
    ui->layoutSplitView2->addWidget(table, 3, 2);
    connect(tokens, &QPushButton::clicked, this, &TFrmMenu::SpeedButton36Click);
    connect(table, &QPushButton::clicked, this, &TFrmMenu::MESAClick);

    // The touch page: "Mesa" among the buttons under "Receber".
    auto* touchTable =
        orderButton(QStringLiteral("Mesa"), "BtnTouchMesa", ui->BtnTouchReceber->parentWidget(),
                    ui->BtnTouchReceber->minimumHeight(), QStringLiteral("Registrar em mesa"));
    addTouchButton(touchTable);
    connect(touchTable, &QPushButton::clicked, this, &TFrmMenu::MESAClick);

    // The total panel: the receipts of part of a table.
    auto* byProduct = orderButton(QStringLiteral("Receb. p/ prod."), "SpeedButton25", ui->PanelTotais, 40,
                                  QStringLiteral("Receber produtos da mesa"));
    auto* compose = orderButton(QStringLiteral("Compor pgto"), "SpeedCompor", ui->PanelTotais, 40,
                                QStringLiteral("Receber a comanda"));
    // Read once, before either button is added, so both share one new row. With 6 rows in use (0
    // to 5) both go to row 6, in columns 0-1 and 3-4; asking again after the first would give 7.
    const int totals = ui->layoutTotais->rowCount();
    ui->layoutTotais->addWidget(byProduct, totals, 0, 1, 2);
    ui->layoutTotais->addWidget(compose, totals, 3, 1, 2);
    connect(byProduct, &QPushButton::clicked, this, &TFrmMenu::SpeedButton25Click);
    connect(compose, &QPushButton::clicked, this, &TFrmMenu::SpeedComporClick);
    // These two buttons belong to the tables frame and are found by name. If a name there changes,
    // the connection fails at run time and the button does nothing.
    connect(mesas->findChild<QPushButton*>(QStringLiteral("SpeedComporMesa")), &QPushButton::clicked, this,
            &TFrmMenu::SpeedComporClick);
    connect(mesas->findChild<QPushButton*>(QStringLiteral("BtnReceberMesa")), &QPushButton::clicked, this,
            &TFrmMenu::BtnReceberMesaClick);

    // The options page: "Mesas Abertas".
    auto* open = orderButton(QStringLiteral("Mesas Abertas"), "ButMesas", ui->Speedbutton1->parentWidget(),
                             ui->Speedbutton1->minimumHeight());
    ui->layoutCaixaBotoes->addWidget(open, ui->layoutCaixaBotoes->rowCount(), 0);
    connect(open, &QPushButton::clicked, this, &TFrmMenu::ButMesasClick);

    // The menu: "Registrar Mesa" (Ctrl+M) and "Imprimir em fichas" (Ctrl+I).
    auto* registerTable = new QAction(QStringLiteral("Registrar Mesa"), this);
    registerTable->setObjectName(QStringLiteral("RegistrarMesa1"));
    registerTable->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    registerTable->setShortcutContext(Qt::WindowShortcut);
    auto* printTokens = new QAction(QStringLiteral("Imprimir em fichas"), this);
    printTokens->setObjectName(QStringLiteral("Imprimiremfichas1"));
    printTokens->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    printTokens->setShortcutContext(Qt::WindowShortcut);
    ui->Menu1->addSeparator();
    ui->Menu1->addAction(registerTable);
    ui->Menu1->addAction(printTokens);
    // The window holds the actions as well as the menu, so the shortcuts do not depend on the menu
    // being shown.
    addAction(registerTable);
    addAction(printTokens);
    connect(registerTable, &QAction::triggered, this, &TFrmMenu::MESAClick);
    connect(printTokens, &QAction::triggered, this, &TFrmMenu::Imprimiremfichas1Click);

    // "Solicitar vendedor": the seller question of the receive.
    askSeller = [this] { askSalesperson(this); };
}

// Reads the tables or the tokens each time their page is shown; other pages are left alone.
void TFrmMenu::ordersPageShown(QWidget* page) {
    if (page == ui->TabSheet7)
        mesas->load(zv::orders::TableList::Open);
    else if (page == ui->TabSheet10)
        fichas->TabFichasShow();
}

// Shared by the code page's button, the touch button and Ctrl+M, so the frame may be asked while
// its page is hidden.
void TFrmMenu::MESAClick() { mesas->MESAClick(); }

void TFrmMenu::SpeedButton36Click() { registerAsTokens(orderHooks()); }

void TFrmMenu::Imprimiremfichas1Click() { printAsTokens(orderHooks()); }

void TFrmMenu::ButMesasClick() {
    if (!zv::requireOpenRegister()) return;
    ui->PageControl2->setCurrentWidget(ui->TabSheet7);
}

// Tells the receive whether the chosen tile is already the loaded sale: tile 120 with sale 120
// loaded gives true, with 121 false. A tile of 0 never counts as current, and the checks before
// the comparison keep `Codigo` from being read without a row.
void TFrmMenu::BtnReceberMesaClick() {
    const qint64 chosen = mesas->chosenTile();
    const bool current = chosen != 0 && DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty() &&
                         DM1->Venda["Codigo"].asInt64() == chosen;
    receiveListedOrder(current, QStringLiteral("mesa ou comanda"), ui->TabSheet7);
}

void TFrmMenu::SpeedButton25Click() { receiveByProduct(orderHooks()); }

void TFrmMenu::SpeedComporClick() { composePayment(orderHooks()); }

void TFrmMenu::TabSheet6Show() { vendasGerais->TabSheet6Show(); }

void TFrmMenu::Button5Click() { vendasGerais->Button5Click(); }

// The search covers nested frames and takes every button of a given name, not just the first.
// Names not found are skipped, and a button created later keeps its own state until the next call.
void TFrmMenu::setDeleteButtonsEnabled(bool enabled) {
    for (const char* name : kDeleteButtons)
        for (auto* b : findChildren<QAbstractButton*>(QString::fromLatin1(name))) b->setEnabled(enabled);
}
