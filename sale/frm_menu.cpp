#include "sale/frm_menu.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "app/login.h"
#include "catalogue/touch_tabs.h"
#include "orders/composition.h"
#include "orders/delivery_screens.h"
#include "orders/online_orders.h"
#include "orders/online_worker.h"
#include "orders/tables.h"
#include "payment/finish_sale.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "platform/clock.h"
#include "platform/core/ean13_label.h"
#include "platform/db/db_error.h"
#include "platform/db/reconnect.h"
#include "platform/dialogs.h"
#include "platform/stall_watch.h"
#include "platform/steady_tabs.h"
#include "platform/style.h"
#include "platform/touch_ask.h"
#include "sale/barcode.h"
#include "sale/consumer_customer.h"
#include "sale/frm_ean.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_menu_operation.h"
#include "sale/sale_items_model.h"
#include "sale/touch_entry.h"
#include "station/action_log.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/station_settings.h"
#include "ui_frm_ean.h"
#include "ui_frm_menu.h"

TFrmMenu* FrmMenu = nullptr;

namespace {

using zv::station::flag;

constexpr int kItemRowHeight = 57;
constexpr int kCompactRowHeight = 48;
constexpr int kCompactScreenWidth = 1100;
constexpr int kButtonColumnWidth = 42;
// No operation of the screen keeps it from answering this long: each call
// to the database, the authority or a device has a deadline of its own.
constexpr qint64 kStallMs = 60000;

// The item lists' value columns follow their contents, measured on the rows
// in view, while the list shows. A list that does not show (the compact one
// on a wide screen) would measure every row of the sale at each change; its
// columns keep their widths until it shows again.
class ColumnsToContentsWhileShown : public QObject {
public:
    using QObject::QObject;

    static void apply(QTableView* view, bool shown) {
        QHeaderView* header = view->horizontalHeader();
        for (int c : {zv::SaleItemsModel::Quantity, zv::SaleItemsModel::UnitPrice, zv::SaleItemsModel::Total,
                      zv::SaleItemsModel::Time})
            header->setSectionResizeMode(c, shown ? QHeaderView::ResizeToContents : QHeaderView::Interactive);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            if (auto* view = qobject_cast<QTableView*>(watched)) apply(view, event->type() == QEvent::Show);
        return false;
    }
};

// A whole number of rows or columns of the touch grid; nothing when the
// text is not one.
std::optional<int> gridSize(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 50) return std::nullopt;
    return n;
}

using zv::menu_detail::showError;

// Runs a write of station files; a file that cannot be written is reported
// (the option keeps the state the operator gave it). True when written.
template <class F>
bool stationWrite(F&& write) {
    try {
        write();
        return true;
    } catch (const zv::station::StationFileError& e) {
        showError(QString::fromStdString(e.Message()));
        return false;
    }
}

// The buttons that create a flag file for the ticket printing.
void createFlagFile(const QString& name) {
    if (stationWrite([&] { zv::station::writeFlag(name); }))
        zv::dialogs::information(QStringLiteral("Arquivo criado com sucesso"));
}

}  // namespace

TFrmMenu::TFrmMenu(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TFrmMenu>()) {
    ui->setupUi(this);
    if (DM1) {
        menuDb_ = openMenuConnection();
        numbers_.setDatabase(menuDb_);
    }
    sale_ = std::make_unique<zv::CurrentSale>(state_, numbers_, menuDb_);
    // A connection of this screen lost, or opened again: once the
    // operation is over, the current sale, its items and payment lines and
    // the register are read again.
    zv::setConnectionHook([this](zv::Database& db, bool open) {
        if (!DM1 || (&db != DM1->Database.get() && &db != menuDb_.get())) return;
        if (!open && stallWatch_) stallWatch_->linkFault();
        if (!open && !stale_) {
            stale_ = true;
            // The sale current then; a sale being made has no code yet:
            // the one the screen showed.
            staleSale_ = sale_->currentCode().toLongLong();
            if (staleSale_ <= 0) staleSale_ = shownSale_;
            zv::noteSaleLostWithConnection(staleSale_);
        }
        if (stale_) queueSaleStateReread(0);
        if (open && !lostLookup_.isEmpty()) QTimer::singleShot(0, this, [this] { retryLostLookup(); });
        if (open && lostAddOns_) QTimer::singleShot(0, this, [this] { retryLostAddOns(); });
    });
    linkProbe_ = new QTimer(this);
    linkProbe_->setInterval(1000);
    connect(linkProbe_, &QTimer::timeout, this, &TFrmMenu::probeLink);
    // A station stuck for a minute (its main loop not running: it says and
    // sells nothing) is written to the support log at once; a stall that
    // followed a link fault is told to the operator once it runs again.
    stallWatch_ = new zv::StallWatch(kStallMs, this);
    connect(stallWatch_, &zv::StallWatch::stalled, this, &TFrmMenu::tellStall);

    // The touch tabs: the tile page above the options of the first, the
    // product grid below the entry fields of the second.
    zv::TouchHooks touchHooks;
    touchHooks.saleActive = [this] { return zv::requireActiveSale({[this] { inserirClick(); }, {}}); };
    touchHooks.registerOpen = [] { return zv::requireOpenRegister(); };
    touchHooks.usePrice2 = [this] { return ui->ChPreco->isChecked(); };
    touchHooks.tileTouched = [this](const QString& key) { TileClick(key); };
    touchHooks.gridTouched = [this] { DBCtrlGrid3Click(); };
    touch_ = new zv::TouchTabs(menuDb_, DM1 ? DM1->Database.get() : nullptr, std::move(touchHooks), this,
                               ui->TabSheet1, ui->TabSheet8);
    ui->layoutTouch1->insertWidget(1, touch_->mod1(), 1);
    ui->layoutTouch2->addWidget(touch_->mod2(), 1);
    // Their options ride in the bars over the group and subgroup lists.
    QHBoxLayout* groups1 = touch_->mod1()->groupsBar();
    groups1->insertWidget(1, ui->CheckBox6);
    groups1->insertWidget(2, ui->CheckBox11);
    QHBoxLayout* subgroups1 = touch_->mod1()->subgroupsBar();
    subgroups1->insertWidget(1, ui->CheckBox7);
    subgroups1->addWidget(ui->BtnNovaVendaTouch1);
    subgroups1->addWidget(ui->BtnReceberTouch1);
    QHBoxLayout* groups2 = touch_->mod2()->groupsBar();
    groups2->insertWidget(1, ui->CheckBox4);
    groups2->insertWidget(2, ui->CheckBox5);
    groups2->insertWidget(3, ui->CheckBox10);
    // The pages as a wrapping row of buttons over them.
    ui->BotoesPaginas->attach(ui->PageControl2);

    // The item lists: panels of 57 pixels, or the compact grid.
    items_ = new zv::SaleItemsModel(this);
    for (QTableView* view : {ui->DBCtrlGrid1, ui->DBGrid4}) {
        view->setModel(items_);
        view->verticalHeader()->hide();
        // Sized to the rows in view only: measuring every row of the sale
        // at each change would cost more with every item added.
        view->horizontalHeader()->setResizeContentsPrecision(0);
        ColumnsToContentsWhileShown::apply(view, view->isVisible());
        view->installEventFilter(new ColumnsToContentsWhileShown(view));
        view->horizontalHeader()->setSectionResizeMode(zv::SaleItemsModel::Description, QHeaderView::Stretch);
        // The panel buttons: a finger wide.
        for (int c :
             {zv::SaleItemsModel::AddUnit, zv::SaleItemsModel::RemoveUnit, zv::SaleItemsModel::Delete}) {
            view->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            view->setColumnWidth(c, kButtonColumnWidth);
        }
        // Long descriptions take a second line rather than being cut.
        view->setWordWrap(true);
        view->setTextElideMode(Qt::ElideNone);
        for (QAction* a : {ui->M1, ui->MudarValornavenda1, ui->Mudarvalortotalquantautomatica1,
                           ui->CriarPermissoparaexcluso1, ui->IndicarCliente1, ui->MudarQuantidade1})
            view->addAction(a);
        // A touch on a panel makes its item current; its buttons act on it.
        connect(view, &QTableView::clicked, this, [this](const QModelIndex& index) {
            if (!DM1 || !DM1->VendaDados.isOpen() || index.row() >= DM1->VendaDados.recordCount()) return;
            DM1->VendaDados.moveTo(index.row());
            switch (index.column()) {
                case zv::SaleItemsModel::AddUnit:
                    Cima2Click();
                    break;
                case zv::SaleItemsModel::RemoveUnit:
                    Cima4Click();
                    break;
                case zv::SaleItemsModel::Delete:
                    OKClick();
                    break;
                default:
                    break;
            }
        });
    }
    for (QTableView* view : {ui->DBCtrlGrid1, ui->DBGrid4}) {
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [](const QModelIndex& now) {
                    if (DM1 && DM1->VendaDados.isOpen() && now.isValid() &&
                        now.row() < DM1->VendaDados.recordCount() && !DM1->VendaDados.isEditing())
                        DM1->VendaDados.moveTo(now.row());
                });
    }
    items_->setPanelPainter([this](int row) { return DBCtrlGrid1PaintPanel(row); });
    ui->DBCtrlGrid1->verticalHeader()->setDefaultSectionSize(kItemRowHeight);
    ui->DBGrid4->verticalHeader()->setDefaultSectionSize(kCompactRowHeight);
    connect(items_, &zv::SaleItemsModel::currentRowChanged, this, [this](int row) {
        for (QTableView* view : {ui->DBCtrlGrid1, ui->DBGrid4})
            if (row >= 0) {
                view->setCurrentIndex(items_->index(row, 0));
                view->selectRow(row);
            } else {
                view->clearSelection();
            }
    });
    if (DM1) items_->setDataset(&DM1->VendaDados);

    // The tab widgets hold the whole screen: a total or a field's colour
    // changed on a page repaints that widget, not every one of the screen.
    for (QTabWidget* tabs : findChildren<QTabWidget*>()) zv::keepTabsSteady(tabs);

    codePanel_ = {zv::EntryPanel::Code, ui->DBEdit6, ui->DBEdit7, ui->DBEdit8, ui->Edit2,
                  ui->dbedit10,         ui->Label28, ui->Shape2};
    touchPanel_ = {zv::EntryPanel::Touch, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, nullptr,
                   ui->Label18,           ui->Shape1};
    connect(qApp, &QApplication::focusChanged, this, &TFrmMenu::applicationFocusChanged);
    // A touch on a code field asks the code with the on-screen keys.
    for (EntryFields* p : {&codePanel_, &touchPanel_})
        zv::askOnTouch(p->code, [this, p](QLineEdit*) { codeTouched(*p); });

    // Timers: the clock runs from the start, the others when switched on.
    auto timer = [this](int ms, void (TFrmMenu::*handler)()) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, handler);
        return t;
    };
    Timer1 = timer(1000, &TFrmMenu::Timer1Timer);
    Timer2 = timer(10000, &TFrmMenu::Timer2Timer);
    TimerZarpo = timer(15000, &TFrmMenu::TimerZarpoTimer);
    Timer3 = timer(20000, &TFrmMenu::Timer3Timer);
    Timer4 = timer(30000, &TFrmMenu::Timer4Timer);
    Timer1->start();
    Timer1Timer();

    auto onClick = [this](QAbstractButton* b, void (TFrmMenu::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, handler);
    };
    onClick(ui->inserir, &TFrmMenu::inserirClick);
    onClick(ui->BtnNovaVendaTouch1, &TFrmMenu::inserirClick);
    onClick(ui->BtnNovaVendaTouch2, &TFrmMenu::inserirClick);
    onClick(ui->Calcular, &TFrmMenu::CalcularClick);
    onClick(ui->BtnTouchCalcular, &TFrmMenu::CalcularClick);
    onClick(ui->Salvar, &TFrmMenu::SalvarClick);
    onClick(ui->BtnTouchReceber, &TFrmMenu::SalvarClick);
    onClick(ui->BtnReceberTouch1, &TFrmMenu::SalvarClick);
    onClick(ui->Autosenha, &TFrmMenu::AutosenhaClick);
    onClick(ui->BtnTouchAutoSenha, &TFrmMenu::AutosenhaClick);
    onClick(ui->SpeedAltera, &TFrmMenu::SpeedAlteraClick);
    onClick(ui->Image53, &TFrmMenu::Image53Click);
    onClick(ui->Image54, &TFrmMenu::Image54Click);
    onClick(ui->Button7, &TFrmMenu::Button7Click);
    onClick(ui->SpeedButton8, &TFrmMenu::SpeedButton8Click);
    onClick(ui->SpeedCorte, &TFrmMenu::SpeedCorteClick);
    onClick(ui->SpeedNegrito, &TFrmMenu::SpeedNegritoClick);
    onClick(ui->CheckBox1, &TFrmMenu::CheckBox1Click);
    onClick(ui->BtnF1, &TFrmMenu::saleNote);
    onClick(ui->BtnF8, &TFrmMenu::itemNote);
    onClick(ui->BtnF2, &TFrmMenu::OKClick);
    onClick(ui->BtnF4, &TFrmMenu::askDefaultQuantity);
    onClick(ui->BtnF6, &TFrmMenu::IncluirClick);
    onClick(ui->BtnF12, &TFrmMenu::cashDrawer);
    onClick(ui->SpeedButton7, &TFrmMenu::SpeedButton7Click);
    onClick(ui->SpeedButton15, &TFrmMenu::SpeedButton7Click);
    onClick(ui->Button14, &TFrmMenu::Button14Click);
    connect(ui->D1, &QAction::triggered, this, &TFrmMenu::D1Click);
    connect(ui->M1, &QAction::triggered, this, &TFrmMenu::M1Click);
    connect(ui->MudarValornavenda1, &QAction::triggered, this, &TFrmMenu::MudarValornavenda1Click);
    connect(ui->MudarQuantidade1, &QAction::triggered, this, &TFrmMenu::MudarQuantidade1Click);
    connect(ui->Mudarvalortotalquantautomatica1, &QAction::triggered, this,
            &TFrmMenu::Mudarvalortotalquantautomatica1Click);
    connect(ui->CriarPermissoparaexcluso1, &QAction::triggered, this,
            &TFrmMenu::CriarPermissoparaexcluso1Click);
    connect(ui->T1, &QAction::triggered, this, &TFrmMenu::T1Click);
    connect(ui->ExibirPlayer1, &QAction::triggered, this, &TFrmMenu::ExibirPlayer1Click);
    connect(ui->O1, &QAction::triggered, this, &TFrmMenu::O1Click);
    connect(ui->PageControl2, &QTabWidget::currentChanged, this, &TFrmMenu::pageChanged);
    bindOptions();
    bindCashRegister();
    bindAddOns();
    bindOrders();
    bindDeliveries();
    bindOnline();
    bindTickets();
    bindCustomer();
    bindTools();
    // "Verificar estoque": the finish takes the sale's items out of the stock.
    saleStockMovement = [this] { EstoqueClick(); };
    // Deleting open orders waits for an administrator's "Liberar".
    setDeleteButtonsEnabled(false);

    // The window sees every key of its controls first; the wheel hook
    // works for every screen.
    qApp->installEventFilter(this);
    FormCreate();
}

TFrmMenu::~TFrmMenu() {
    // The link's thread ends before the hooks it might reach.
    onlineLink.reset();
    zv::setConnectionHook({});
    qApp->removeEventFilter(this);
    // The controls go after this screen's own part: their focus moves are no
    // longer its business.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    items_->setDataset(nullptr);
    delete touch_;
}

// ---------------------------------------------------------------- options

void TFrmMenu::bindOptions() {
    for (const zv::station::FlagOption& o : zv::station::flagOptions()) {
        auto* box = findChild<QCheckBox*>(QString::fromLatin1(o.control));
        const QString file = QString::fromLatin1(o.file);
        connect(box, &QCheckBox::toggled, this,
                [this, box, file](bool on) { flagOptionToggled(box, file, on); });
    }
    for (const zv::station::RadioOption& o : zv::station::radioOptions()) {
        const QString file = QString::fromLatin1(o.file);
        for (bool present : {true, false}) {
            auto* button = findChild<QRadioButton*>(QString::fromLatin1(present ? o.present : o.absent));
            const QString message = QString::fromUtf8(present ? o.presentMessage : o.absentMessage);
            connect(button, &QRadioButton::toggled, this, [=, this](bool on) {
                if (on) radioSelected(button, file, present, message);
            });
        }
    }
    // Copies of options on the touch pages set their master.
    const std::pair<QCheckBox*, QCheckBox*> copies[] = {
        {ui->CheckBox11, ui->ChPreco},  {ui->CheckBox10, ui->ChPreco},   {ui->CheckBox6, ui->CH1},
        {ui->CheckBox4, ui->CH1},       {ui->CheckBox7, ui->ChSomarSub}, {ui->CheckBox5, ui->ChSomarSub},
        {ui->CheckBox14, ui->ChLetras},
    };
    for (const auto& [copy, master] : copies)
        connect(copy, &QCheckBox::clicked, master, &QCheckBox::setChecked);
}

void TFrmMenu::flagOptionToggled(QCheckBox* box, const QString& file, bool on) {
    const QString name = box->objectName();
    if (name == QLatin1String("CHVend")) {
        CHVendClick();
        return;
    }
    stationWrite([&] { zv::station::setFlag(file, on); });
    if (name == QLatin1String("CHNaoImprimir"))
        CHNaoImprimirClick();
    else if (name == QLatin1String("CHPrint"))
        CHPrintClick();
    else if (name == QLatin1String("ChAtualizaAuto"))
        ChAtualizaAutoClick();
    else if (name == QLatin1String("CheckBox8"))
        CheckBox8Click();
}

void TFrmMenu::radioSelected(QAbstractButton*, const QString& file, bool present, const QString& message) {
    if (present == flag(file)) return;  // the file already says so
    if (stationWrite([&] { zv::station::setFlag(file, present); }) && !message.isEmpty())
        zv::dialogs::warning(message);
}

void TFrmMenu::setOption(QCheckBox* box, const QString& file) { box->setChecked(flag(file)); }

void TFrmMenu::CHNaoImprimirClick() {
    if (ui->CHNaoImprimir->isChecked()) ui->CHPrint->setChecked(false);
}

void TFrmMenu::CHPrintClick() {
    if (ui->CHPrint->isChecked()) ui->CHNaoImprimir->setChecked(false);
}

void TFrmMenu::ChAtualizaAutoClick() {
    if (ui->ChAtualizaAuto->isChecked())
        Timer3->start();
    else
        Timer3->stop();
}

void TFrmMenu::CheckBox8Click() {
    if (ui->CheckBox8->isChecked())
        Timer2->start();
    else
        Timer2->stop();
}

void TFrmMenu::CHVendClick() {
    const QString file = QStringLiteral("ChVend.txt");
    try {
        if (ui->CHVend->isChecked()) {
            zv::station::writeFlag(file);
            return;
        }
        if (sellerApproval_) return;
        // Switching the seller question off is a supervisor's decision for
        // an operator who may not delete.
        if (zv::approvalAsked(zv::Approval::SellerOptionOff, zv::operatorRecord())) {
            sellerApproval_ = true;
            const zv::ApprovalOutcome out = zv::requestApproval(zv::Approval::SellerOptionOff);
            sellerApproval_ = false;
            if (!out.approved) {
                ui->CHVend->setChecked(true);
                return;
            }
        }
        zv::station::removeFlag(file);
    } catch (const zv::station::StationFileError& e) {
        showError(QString::fromStdString(e.Message()));
    } catch (const zv::DbError& e) {
        sellerApproval_ = false;
        showError(e.message());
        ui->CHVend->setChecked(true);
    }
}

void TFrmMenu::CheckBox1Click() {
    const QString file = QStringLiteral("IMG.tvk");
    if (stationWrite([&] { zv::station::setFlag(file, !flag(file)); }))
        zv::dialogs::warning(zv::station::restartMessage());
}

void TFrmMenu::Button7Click() {
    if (!gridSize(ui->MemoAlt->text()) || !gridSize(ui->MemoLarg->text())) {
        zv::dialogs::warning(QStringLiteral("Digite números inteiros de 1 a 50 em linhas e colunas."));
        return;
    }
    // Col.tvk holds the rows, Row.tvk the columns.
    if (!stationWrite([this] {
            zv::station::writeValue(QStringLiteral("Col.tvk"), ui->MemoAlt->text().trimmed());
            zv::station::writeValue(QStringLiteral("Row.tvk"), ui->MemoLarg->text().trimmed());
        }))
        return;
    zv::dialogs::information(
        QStringLiteral("Alterado. Reinicie o sistema para que as alterações tenham efeito."));
}

void TFrmMenu::SpeedButton8Click() {
    const QString port =
        zv::dialogs::input(QStringLiteral("Porta de Impressora"),
                           QStringLiteral("Digite a porta para novas tentativas de impressão"));
    if (port.isEmpty()) return;
    ui->Comando->setText(port);
    if (stationWrite([&] { zv::station::writeValue(QStringLiteral("Print1.txt"), port); }))
        zv::dialogs::information(QStringLiteral("Comando alterado com sucesso"));
}

void TFrmMenu::SpeedCorteClick() { createFlagFile(QStringLiteral("Corte.tvk")); }

void TFrmMenu::SpeedNegritoClick() { createFlagFile(QStringLiteral("Negrito.tvk")); }

// ------------------------------------------------------------- life cycle

void TFrmMenu::FormCreate() {
    using zv::station::value;
    if (flag(QStringLiteral("Expandido.tvk"))) ui->RadioButton7->setChecked(true);
    setOption(ui->CheckBox3, QStringLiteral("Agrupar.tvk"));
    if (!flag(QStringLiteral("Sequencial.tvk"))) ui->RadioButton2->setChecked(true);
    if (flag(QStringLiteral("Estoque.tvk"))) ui->CheckBox2->setChecked(true);
    if (flag(QStringLiteral("AdicValor.tvk"))) ui->RadioButton5->setChecked(true);
    if (flag(QStringLiteral("Pr.tvk"))) ui->CHPrint->setChecked(true);
    if (flag(QStringLiteral("CHLeitor.txt"))) ui->CHLeitor->setChecked(true);
    if (auto serie = value(QStringLiteral("Serie.txt"))) ui->MemoSerie->setText(*serie);
    // The touch tiles read these two when the catalogue fills them.
    setOption(ui->CheckBox13, QStringLiteral("RetiraFoto.tvk"));
    setOption(ui->ChNeg, QStringLiteral("NegTou.tvk"));
    if (auto rows = value(QStringLiteral("Col.tvk"))) ui->MemoAlt->setText(*rows);
    if (auto columns = value(QStringLiteral("Row.tvk"))) ui->MemoLarg->setText(*columns);

    ui->cbxVclStyles->addItems(zv::availableStyles());
    if (auto theme = value(QStringLiteral("Tema.tvk"))) {
        // A name the program does not carry leaves the current style.
        const int i = ui->cbxVclStyles->findText(theme->trimmed(), Qt::MatchFixedString);
        if (i >= 0 && zv::applyStyle(*theme)) ui->cbxVclStyles->setCurrentIndex(i);
    } else {
        ui->cbxVclStyles->setCurrentText(zv::activeStyle());
    }

    // A grid size that is not a number stands for its default.
    if (auto rows = gridSize(ui->MemoAlt->text()))
        touchRows_ = *rows;
    else
        missing_ << QStringLiteral("Col.tvk");
    if (auto columns = gridSize(ui->MemoLarg->text()))
        touchColumns_ = *columns;
    else
        missing_ << QStringLiteral("Row.tvk");
    touch_->mod2()->setGridSize(touchColumns_, touchRows_);
    touch_->setTileLook(ui->CheckBox13->isChecked(), ui->ChNeg->isChecked());

    ui->DateTimePicker1->setDate(zv::currentDate());
    readRequiredValues({QStringLiteral("Cli.txt")});
    // The scale labels' layout: without its file the built-in one is read.
    if (!zv::station::value(QStringLiteral("EAN.txt"))) missing_ << QStringLiteral("EAN.txt");
    if (flag(QStringLiteral("Touch.tvk"))) {
        ui->PageControl2->setCurrentWidget(ui->TabSheet8);
        ui->RadioButton1->setChecked(true);
    }
    if (!DM1) return;
    try {
        zv::Dataset& param = DM1->TabParametros;
        if (param.isOpen() && !param.isEmpty()) {
            const QString picture = param["ImagemP"].asString();
            if (!picture.isEmpty()) deletePicture_.load(picture);
            const QString program = param["NomePrograma"].asString();
            if (!program.isEmpty()) setWindowTitle(QStringLiteral("Zovar PDV ") + program);
        }
        DM1->openCashRegisterQuery(zv::loginState().user);
    } catch (const zv::DbError& e) {
        showError(e.message());
    }
}

void TFrmMenu::readRequiredValues(const QStringList& files) {
    for (const QString& file : files) {
        QLineEdit* field = nullptr;
        if (file == QLatin1String("Cli.txt"))
            field = ui->Memo3;
        else if (file == QLatin1String("Print1.txt"))
            field = ui->Comando;
        else
            field =
                findChild<QLineEdit*>(QStringLiteral("Comando") + file.mid(12, 1));  // Localcomanda2.txt ...
        if (auto text = zv::station::value(file)) {
            field->setText(*text);
            continue;
        }
        for (const zv::station::RequiredValue& r : zv::station::requiredValues())
            if (file == QLatin1String(r.file) && field->text().isEmpty())
                field->setText(QString::fromUtf8(r.fallback));
        if (!missing_.contains(file)) missing_ << file;
    }
}

void TFrmMenu::showMissingFilesOnce() {
    if (missing_.isEmpty() || missingShown_) return;
    missingShown_ = true;
    zv::dialogs::warning(
        QStringLiteral(
            "Arquivos de configuração do posto ausentes ou inválidos: %1. Foram usados os valores padrão.")
            .arg(missing_.join(QStringLiteral(", "))));
}

void TFrmMenu::FormShow() {
    if (shown_) return;
    shown_ = true;
    using zv::station::value;
    auto switchOn = [](QCheckBox* box, const char* file) {
        if (flag(QString::fromLatin1(file))) box->setChecked(true);
    };
    switchOn(ui->CHPerguntaNF, "CHPerguntaNF.tvk");
    switchOn(ui->CHNaoImprimir, "CHNaoImprimir.tvk");
    switchOn(ui->CHAdicionais, "CHAdicionais.tvk");
    setOption(ui->CHVend, QStringLiteral("ChVend.txt"));
    switchOn(ui->CHMenor, "chmenor.tvk");
    switchOn(ui->CHDividir, "CHDividir.txt");
    switchOn(ui->CHSemValor, "CHSemValor.tvk");
    switchOn(ui->CH40, "CH40.tvk");
    for (const auto& [box, file] :
         {std::pair{ui->ChSomaQtd, "SomaQtd.tvk"}, std::pair{ui->CHImpSeg, "CHImpSeg.tvk"},
          std::pair{ui->ChImpSempre, "CHImpSempre.tvk"}, std::pair{ui->ChRasc, "Rascunho.tvk"}})
        switchOn(box, file);

    if (auto zp = value(QStringLiteral("ZP.txt"))) {
        ui->MemoZP->setText(*zp);
        if (auto host = value(QStringLiteral("HostZP.txt"))) ui->MemoHostZP->setText(*host);
        startingLink_ = true;
        ui->CHZP->setChecked(true);
        startingLink_ = false;
    } else {
        ui->CHZP->setChecked(false);
    }
    UpdateGrupoClick();
    setDefaultQuantity(QStringLiteral("1"));
    ui->DateTimePicker1->setDate(zv::currentDate());
    reloadCommands();

    QPixmap logo;
    if (flag(QStringLiteral("Logo.jpg")) && logo.load(zv::station::path(QStringLiteral("Logo.jpg"))))
        ui->Image40->setPixmap(
            logo.scaled(ui->Image40->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    if (ui->PageControl2->currentWidget() == ui->TabSheet3) TabSheet2Show();
    switchOn(ui->CHForm, "CHForm.tvk");
    switchOn(ui->CHA4, "CHA4.tvk");
    switchOn(ui->CHEstMesa, "CHEstMesa.tvk");
    const bool changeValue = flag(QStringLiteral("PermiteValor.txt"));
    ui->M1->setEnabled(changeValue);
    ui->Mudarvalortotalquantautomatica1->setEnabled(changeValue);

    if (auto printer = value(QStringLiteral("Impressora.txt"))) ui->MemoPrinter->setText(*printer);
    switchOn(ui->CheckBox12, "PrintMob.tvk");
    setOption(ui->ChLetras, QStringLiteral("ChLetras.txt"));
    switchOn(ui->CHOld, "chold.tvk");
    if (auto printer = value(QStringLiteral("Impressora2.txt"))) ui->MemoPrinter2->setText(*printer);
    switchOn(ui->CheckBox8, "VerMob.tvk");
    if (auto printer = value(QStringLiteral("Impressora3.txt"))) ui->MemoPrinter3->setText(*printer);
    if (auto printer = value(QStringLiteral("Impressora4.txt"))) ui->MemoPrinter4->setText(*printer);
    if (auto printer = value(QStringLiteral("Impressora6.txt"))) ui->MemoPrinter6->setText(*printer);
    switchOn(ui->CHTaxa, "Taxa.tvk");
    switchOn(ui->ChPrimeira, "Prim.tvk");
    switchOn(ui->CheckBox9, "SegDel.tvk");
    switchOn(ui->CHCorte, "CorteIn.tvk");
    switchOn(ui->ChInt, "Inteiros.tvk");
    switchOn(ui->CHImp, "ImpNF.tvk");
    switchOn(ui->CHAgrupMesa, "CHAgrupMesa.tvk");

    if (DM1) {
        // The action log answers for itself: a log that cannot be reached is
        // said at once, not at the first sentence.
        try {
            zv::actionLog().open();
        } catch (const zv::DbError& e) {
            showError(e.message());
        }
        try {
            if (DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty())
                itemTextEnabled_ = DM1->TabParametros["F8Balcao"].asString() != QStringLiteral("Não");
            // Today's sales of this station, the newest current: another
            // station's open sale is never made current here.
            sale_->openTodaysSales();
            if (ui->CheckBox8->isChecked()) Timer2->start();
            saleOperation([this] { sale_->appendReopening(); });
            saleOperation([this] { sale_->reload(); });
            if (auto picture = value(QStringLiteral("LocalImagem.txt"))) {
                ui->MemoImagem->setText(*picture);
                if (!picture->isEmpty()) deletePicture_.load(*picture);
            }
            DM1->openCashRegisterQuery(zv::loginState().user);
        } catch (const zv::DbError& e) {
            showError(e.message());
        }
    }
    items_->setDeletePicture(deletePicture_.isNull() ? QPixmap()
                                                     : deletePicture_.scaled(20, 20, Qt::KeepAspectRatio,
                                                                             Qt::SmoothTransformation));
    const QScreen* s = screen();
    if (s && s->geometry().width() < kCompactScreenWidth) applyCompactLayout();
    focusCodeField();
    loadAlertSound();
}

void TFrmMenu::applyCompactLayout() {
    compact_ = true;
    ui->SpeedButton2->setText(QStringLiteral("Adic."));
    ui->SpeedButton15->setText(QStringLiteral("Desconto"));
    ui->DBCtrlGrid1->hide();
    ui->DBGrid4->show();
    ui->DBEdit1->hide();
    ui->DBEdit2->show();
    // Room for the description: the compact list leaves out the unit price
    // and the time.
    ui->DBGrid4->setColumnHidden(zv::SaleItemsModel::UnitPrice, true);
    ui->DBGrid4->setColumnHidden(zv::SaleItemsModel::Time, true);
}

void TFrmMenu::FormActivate() {
    if (activating_ || !DM1 || zv::programEnding()) return;
    activating_ = true;
    try {
        if (!DM1->Venda.isOpen()) DM1->Venda.open();
        if (!DM1->VendaDados.isOpen()) DM1->VendaDados.open();
        if (!zv::loginState().loggedIn()) {
            zv::requireLogin();
            showLoginState();
        }
        if (!zv::programEnding()) {
            readRequiredValues({QStringLiteral("Localcomanda2.txt"), QStringLiteral("Localcomanda3.txt"),
                                QStringLiteral("Localcomanda4.txt"), QStringLiteral("Localcomanda6.txt")});
            const QString drawer = QStringLiteral("ComandoAbreFecha.txt");
            if (!flag(drawer)) zv::station::writeValue(drawer, QString());
            ui->ComandoAbreFecha->setText(zv::station::value(drawer).value_or(QString()));
            readRequiredValues({QStringLiteral("Print1.txt")});
            if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                setWindowState(windowState() | Qt::WindowMaximized);
            bringBackShownSale();
            focusCodeField();
            showMissingFilesOnce();
        }
    } catch (const zv::DbError& e) {
        showError(e.message());
    } catch (const zv::station::StationFileError& e) {
        showError(QString::fromStdString(e.Message()));
    }
    activating_ = false;
}

void TFrmMenu::bringBackShownSale() {
    if (!shownSale_ || modalDialogOpen() || !zv::loginState().loggedIn()) return;
    const qint64 current = sale_->hasCurrentSale() ? sale_->currentCode().toLongLong() : 0;
    if (current == shownSale_) return;
    // Another window (the NFC-e screens) made another sale current: the
    // sale being rung up comes back while it is open here; a finished sale
    // left current gives way to a new one.
    bool back = false;
    saleOperation([&] { back = sale_->bringBack(shownSale_); });
    if (back) return;
    const bool finished =
        sale_->hasCurrentSale() && zv::isFinishedSale(DM1->Venda["Status"].asString());
    // Once: the screen now shows what is current (a failure is said once).
    if (finished && shownSale_ != 0) inserirClick();
}

void TFrmMenu::focusCodeField() {
    const QWidget* page = ui->PageControl2->currentWidget();
    if (page != ui->TabSheet3 && ui->PageControl2->currentIndex() != 0) return;
    focusField(ui->DBEdit6);
}

void TFrmMenu::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
    scheduleActivate();
}

void TFrmMenu::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) scheduleActivate();
}

void TFrmMenu::scheduleActivate() {
    if (activatePending_) return;
    activatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        activatePending_ = false;
        FormActivate();
    });
}

void TFrmMenu::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The main window: closing it ends the program, whatever other windows
    // are still open.
    if (event->isAccepted()) QCoreApplication::quit();
}

// ------------------------------------------------------------------ timers

bool TFrmMenu::modalDialogOpen() const { return QApplication::activeModalWidget() != nullptr; }

void TFrmMenu::Timer1Timer() {
    ui->Label22->setText(zv::currentDateTime().time().toString(QStringLiteral("hh:mm:ss")));
}

void TFrmMenu::Timer3Timer() {
    // Never in the middle of another operation's dialog (the login, the
    // payment form, a question): the current sale is theirs.
    // Nor while the screen waits to read its data again after a lost
    // connection.
    if (idleRefreshing_ || modalDialogOpen() || !DM1 || stale_) return;
    // A server out of reach skips this turn quietly.
    try {
        DM1->Database->scalar(QStringLiteral("select 1"));
    } catch (const zv::DbError&) {
        return;
    }
    idleRefreshing_ = true;
    const bool items = DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty();
    bool go = true;
    if (items && ui->CHPerguntaAtualiza->isChecked())
        go = zv::dialogs::ask(
                 zv::DialogKind::Warning,
                 QStringLiteral("A atualização automática estava ativa. O sistema permanece com tempo "
                                "ocioso... Ele irá atualizar agora. Continuar?")) == zv::DialogButton::Ok;
    if (go) {
        Timer4->stop();
        Button10Click();
        if (items) saleOperation([this] { sale_->startFresh(); });
    }
    idleRefreshing_ = false;
}

void TFrmMenu::Timer4Timer() {
    ui->ChAtualizaAuto->setChecked(true);
    Timer3->start();
    Timer4->stop();
}

// ------------------------------------------------- menu, panels and pages

void TFrmMenu::T1Click() {
    setWindowFlag(Qt::FramelessWindowHint, true);
    showMaximized();
}

// The grid has four columns: "Mesa" ends the first row, "Retirada" and
// "Entrega" the second, and the open menu keeps its two rows.
void TFrmMenu::addTouchButton(QPushButton* button) {
    QGridLayout* grid = ui->layoutSplitView1;
    const int columns = std::max(1, grid->columnCount());
    int cell = 0;
    while (grid->itemAtPosition(cell / columns, cell % columns)) ++cell;
    grid->addWidget(button, cell / columns, cell % columns);
}

void TFrmMenu::Image53Click() { ui->SplitView1->setVisible(ui->SplitView1->isHidden()); }

void TFrmMenu::Image54Click() {
    // The menu takes the place of the entry fields; the code field and the
    // sale's buttons stay.
    const bool open = ui->PilhaCodigo->currentWidget() != ui->SplitView2;
    if (open && focusedField_ && ui->PanelEntrada->isAncestorOf(focusedField_)) focusField(ui->DBEdit6);
    ui->PilhaCodigo->setCurrentWidget(open ? ui->SplitView2 : ui->PanelEntrada);
}

void TFrmMenu::pageChanged(int index) {
    const QWidget* before = ui->PageControl2->widget(currentPage_);
    const QWidget* now = ui->PageControl2->widget(index);
    currentPage_ = index;
    if (before == ui->TabSheet7 && now != ui->TabSheet7) TabSheet7Hide();
    if (now == ui->TabSheet3)
        TabSheet3Show();
    else if (now == ui->TabSheet8)
        TabSheet8Show();
    else if (now == ui->TabSheet7)
        TabSheet7Show();
    else if (now == ui->TabSheet4)
        TabSheet4Show();
    else if (now == ui->TabSheet9)
        TabSheet9Show();
    else if (now == ui->TabSheet5)
        TabSheet5Show();
    else if (now == ui->TabSheet1)
        TabSheet1Show();
    else if (now == ui->TabSheet10)
        ordersPageShown(ui->TabSheet10);
    else if (now == ui->TabSheet2)
        TabSheet6Show();
    else if (now == ui->TabSheet11)
        TabSheet12Show();
}

void TFrmMenu::TabSheet2Show() {
    // The station's second picture ("Imagem2.tvk" switches to "Logo2.jpg")
    // in place of the logo.
    const bool second = flag(QStringLiteral("Imagem2.tvk"));
    ui->Image41->setVisible(second);
    ui->Image40->setVisible(!second);
    if (!second || !ui->Image41->pixmap().isNull()) return;
    QPixmap picture;
    if (picture.load(zv::station::path(QStringLiteral("Logo2.jpg"))))
        ui->Image41->setPixmap(
            picture.scaled(ui->Image41->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFrmMenu::TabSheet3Show() {
    TabSheet2Show();
    // Back on an entry page after a view that changed the current sale:
    // the sale being rung up before comes back while it is still open here;
    // otherwise a new counter sale, once.
    if (CodigoVendaGuardada.isEmpty()) return;
    const QString stored = CodigoVendaGuardada;
    CodigoVendaGuardada.clear();
    if (sale_->currentCode() == stored) return;
    bool back = false;
    saleOperation([&] { back = sale_->bringBack(stored.toLongLong()); });
    if (!back) inserirClick();
}

void TFrmMenu::TabSheet8Show() { TabSheet3Show(); }

void TFrmMenu::TabSheet7Show() {
    CodigoVendaGuardada = sale_->currentCode();
    Button10Click();
    if (flag(QStringLiteral("ChAtualizaAuto.txt"))) ui->ChAtualizaAuto->setChecked(true);
    if (flag(QStringLiteral("CHPerguntaAtualiza.txt"))) ui->CHPerguntaAtualiza->setChecked(true);
}

void TFrmMenu::TabSheet7Hide() {
    // The refresh stops away from the tables, but the option survives.
    const QString file = QStringLiteral("ChAtualizaAuto.txt");
    const bool was = flag(file);
    ui->ChAtualizaAuto->setChecked(false);
    if (was) stationWrite([&] { zv::station::writeFlag(file); });
}

void TFrmMenu::TabSheet4Show() {
    CodigoVendaGuardada = sale_->currentCode();
    entregas->TabSheet4Show();
}

void TFrmMenu::TabSheet9Show() {
    CodigoVendaGuardada = sale_->currentCode();
    retirada->TabSheet9Show();
}

void TFrmMenu::UpdateGrupoClick() {
    if (DM1) touch_->UpdateGrupoClick();
}

void TFrmMenu::TabSheet1Show() {
    if (DM1) touch_->TabSheet1Show();
}

void TFrmMenu::TileClick(const QString& key) {
    setDefaultQuantity(QStringLiteral("1"));
    saleOperation([&] { zv::addFromKey(key, touch_->catalogue.CadProd1, entryOptions(), tileActions()); });
}

void TFrmMenu::DBCtrlGrid3Click() {
    setDefaultQuantity(QStringLiteral("1"));
    saleOperation([&] { zv::addFromGrid(touch_->catalogue.CadProd3, entryOptions(), tileActions()); });
}

void TFrmMenu::O1Click() { touch_->O1Click(); }

zv::TileActions TFrmMenu::tileActions() {
    return {[this] { sale_->newSale(); }, [this] { sale_->calculate(); }};
}

void TFrmMenu::Button10Click() { ordersPageShown(ui->TabSheet7); }
