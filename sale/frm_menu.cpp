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
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "app/action_log.h"
#include "app/approval.h"
#include "app/dm1.h"
#include "app/login.h"
#include "app/login_state.h"
#include "app/station_settings.h"
#include "catalogue/touch_tabs.h"
#include "payment/finish_sale.h"
#include "payment/frm_desconto.h"
#include "orders/composition.h"
#include "orders/delivery_screens.h"
#include "orders/online_orders.h"
#include "orders/online_worker.h"
#include "orders/tables.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "platform/clock.h"
#include "platform/core/ean13_label.h"
#include "platform/db/db_error.h"
#include "platform/db/reconnect.h"
#include "platform/dialogs.h"
#include "platform/style.h"
#include "sale/barcode.h"
#include "sale/consumer_customer.h"
#include "sale/frm_ean.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/sale_items_model.h"
#include "sale/touch_entry.h"
#include "ui_frm_ean.h"
#include "ui_frm_menu.h"

TFrmMenu* FrmMenu = nullptr;

namespace {

using zv::station::flag;

constexpr int kItemRowHeight = 57;
constexpr int kCompactRowHeight = 48;
constexpr int kCompactScreenWidth = 1100;
constexpr int kButtonColumnWidth = 42;

const QString kZero = QStringLiteral("0,00");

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

void showError(const QString& text) { zv::dialogs::error(text); }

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
        if (!open && !stale_) {
            stale_ = true;
            staleSale_ = sale_->currentCode().toLongLong();
        }
        if (stale_) queueSaleStateReread(0);
    });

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

    codePanel_ = {zv::EntryPanel::Code, ui->DBEdit6, ui->DBEdit7, ui->DBEdit8, ui->Edit2,
                  ui->dbedit10,         ui->Label28, ui->Shape2};
    touchPanel_ = {zv::EntryPanel::Touch, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, nullptr,
                   ui->Label18,           ui->Shape1};
    connect(qApp, &QApplication::focusChanged, this, &TFrmMenu::applicationFocusChanged);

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
        sale_->hasCurrentSale() && zv::orders::isFinishedSale(DM1->Venda["Status"].asString());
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

// ------------------------------------------------------------ current sale

template <class F>
void TFrmMenu::saleOperation(F&& op) {
    pullSaleState();
    // A refused value leaves the sale's rows as they were: an edit it
    // interrupted is dropped, never posted by the next operation.
    auto dropEdits = [] {
        if (!DM1) return;
        for (zv::Dataset* d : {&DM1->Venda, &DM1->VendaDados})
            if (d->isEditing()) d->cancel();
    };
    try {
        op();
    } catch (const zv::DbError& e) {
        dropEdits();
        showError(e.message());
    } catch (const zv::EZvException& e) {
        dropEdits();
        showError(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        // An amount beyond what money can hold, typed or multiplied.
        dropEdits();
        showError(QString::fromUtf8(e.what()));
    }
    pushSaleState();
}

void TFrmMenu::runSaleOperation(const std::function<void()>& op) { saleOperation(op); }

void TFrmMenu::queueSaleStateReread(int delayMs) {
    if (rereadQueued_) return;
    rereadQueued_ = true;
    QTimer::singleShot(delayMs, this, [this] {
        rereadQueued_ = false;
        rereadSaleState();
    });
}

void TFrmMenu::rereadSaleState() {
    if (!stale_) return;
    // Never inside another operation or its dialog: the sale is theirs.
    if (modalDialogOpen() || idleRefreshing_) {
        queueSaleStateReread(300);
        return;
    }
    if (!DM1 || !zv::loginState().loggedIn()) {
        stale_ = false;
        return;
    }
    pullSaleState();
    try {
        zv::Dataset& venda = DM1->Venda;
        if (venda.isEditing()) venda.cancel();
        // The sale that was current stays so while it is still open; one
        // that got finished, or none, gives way to a new counter sale.
        const qint64 code = sale_->hasCurrentSale() ? sale_->currentCode().toLongLong() : staleSale_;
        bool kept = false;
        if (code > 0) {
            venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
            kept = !venda.isEmpty() && venda["Status"].asString() != QLatin1String("Faturada");
        }
        if (kept)
            sale_->calculate();
        else
            sale_->startFresh();
        DM1->openCashRegisterQuery(zv::loginState().user);
        stale_ = false;
    } catch (const zv::DbError& e) {
        // Still out of reach: tried again quietly in a moment; any other
        // fault is the next operation's to tell.
        if (e.kind() == zv::DbError::Kind::Connection)
            queueSaleStateReread(3000);
        else
            stale_ = false;
    } catch (const std::exception&) {
        stale_ = false;
    }
    pushSaleState();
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
    shownSale_ = sale_->hasCurrentSale() ? sale_->currentCode().toLongLong() : 0;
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
    hooks.cheques = [form](const zv::InstalmentPlan& plan) {
        if (form->chequeWindow) form->chequeWindow(plan);
    };
    hooks.moveStock = saleStockMovement;
    hooks.recorded = [](qint64 sale) { zv::orders::applyTabAdvance(*DM1->Database, sale); };
    hooks.withoutNote = [](qint64 sale) { return zv::orders::isTabAdvance(*DM1->Database, sale); };
    zv::resetNfceIssue();
    const zv::FinishResult result = zv::finishSale(form->form, options, hooks);
    if (result == zv::FinishResult::AlreadyFinished) {
        // Finished before (an attempt whose end was not seen, or another
        // station): nothing is printed again; the next sale starts.
        form->accept();
        startNextSale();
        return;
    }
    if (result != zv::FinishResult::Finished) {
        form->focusLines();
        return;
    }
    // The sale is recorded: from here on nothing reopens its finish. What
    // fails (the server away a moment) is told, and the form closes.
    const qint64 code = DM1->Venda["Codigo"].asInt64();
    saleOperation([&] { markOnlineOrderInvoiced(code); });
    zv::TicketOptions tickets;
    tickets.printAlways = ui->CHPrint->isChecked();
    tickets.neverPrint = ui->CHNaoImprimir->isChecked();
    tickets.skipFirst = ui->ChPrimeira->isChecked();
    tickets.delivery = ui->CH1->isChecked();
    tickets.nfceBox = form->form.m.CheckEmissao;
    saleOperation([&] { tickets.secondPrinter = zv::saleHasSecondPrinter(*DM1->Database, code); });
    tickets.danfcePrinted = zv::lastNfceIssue().danfcePrinted;
    tickets.askFirstTicket = ui->ChImpSempre->isChecked();
    tickets.secondTicket = ui->CHImpSeg->isChecked();
    danfceInPlace_ = tickets.danfcePrinted;
    zv::printTickets(tickets, ticketPrinter);
    danfceInPlace_ = true;
    form->accept();
    startNextSale();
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
    const Currency total =
        DM1->Venda.isOpen() && !DM1->Venda.isEmpty() ? DM1->Venda["TotalGeral"].asCurrency() : Currency();
    dialog->setLimits(QStringLiteral("100"), zv::plainNumber(total));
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

// -------------------------------------------------------- keys and wheel

bool TFrmMenu::eventFilter(QObject* watched, QEvent* event) {
    // The operator's next key or touch on this screen after a lost
    // connection: its data is read again first.
    if (stale_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
        rereadSaleState();
    switch (event->type()) {
        case QEvent::Wheel:
            return ScrollMouse(static_cast<QWheelEvent*>(event));
        case QEvent::ShortcutOverride:
            // The screen's own shortcuts ("[Ctrl+E] Entrega", Ctrl+M ...) win
            // over a field's use of the same keys (a line edit's Ctrl+E is the
            // end of its line): the field is not offered the key.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
                isScreenShortcut(static_cast<QKeyEvent*>(event))) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!watched->isWidgetType()) break;
            auto* key = static_cast<QKeyEvent*>(event);
            if (static_cast<QWidget*>(watched)->window() != this) {
                // A key of another window (a message box, a dialog): a key
                // pressed here before no longer ends here.
                pressedKeys_.clear();
                break;
            }
            const std::pair<const QObject*, int> pressed{watched, key->key()};
            if (event->type() == QEvent::KeyRelease) {
                // Only the release of a key pressed on the same control
                // counts: the Enter that closed a message box ends on the
                // field that has the focus again, and is no key for it.
                if (!key->isAutoRepeat() && !keyResend_) {
                    if (std::find(pressedKeys_.begin(), pressedKeys_.end(), pressed) == pressedKeys_.end())
                        return false;
                    std::erase_if(pressedKeys_, [&](const auto& p) { return p.second == key->key(); });
                }
                if (!keyResend_ && !key->isAutoRepeat() && FormKeyUp(key)) return true;
                return fieldKeyUp(watched, key);
            }
            if (!keyResend_ &&
                std::find(pressedKeys_.begin(), pressedKeys_.end(), pressed) == pressedKeys_.end())
                pressedKeys_.push_back(pressed);
            // A key pressed with Ctrl or Alt is part of a shortcut even when
            // Ctrl is let go before it.
            if (!keyResend_ && !key->isAutoRepeat()) {
                std::erase(shortcutKeys_, key->key());
                if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                    shortcutKeys_.push_back(key->key());
            }
            if (!keyResend_ && (FormKeyDown(key) || FormKeyPress(watched, key))) return true;
            return fieldKeyDown(watched, key);
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFrmMenu::isScreenShortcut(const QKeyEvent* event) const {
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    const QKeySequence pressed(event->keyCombination());
    for (const QShortcut* s : findChildren<QShortcut*>())
        if (s->isEnabled() && s->key() == pressed) return true;
    for (const QAction* a : actions())
        if (a->isEnabled() && a->shortcuts().contains(pressed)) return true;
    return false;
}

namespace {

bool isOptionControl(const QWidget* w) {
    if (!w) return false;
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) return true;
    return qobject_cast<const QComboBox*>(w) != nullptr;
}

}  // namespace

bool TFrmMenu::ScrollMouse(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return false;
    QWidget* target = QApplication::focusWidget();
    // An option (a box, a round button, a drop-down) changes only when it is
    // touched: the wheel over the options page is no choice of the cashier.
    if (isOptionControl(target)) return true;
    if (target) {
        QKeyEvent press(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    return true;
}

bool TFrmMenu::FormKeyUp(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            saleNote();
            break;
        case Qt::Key_F5:
            inserirClick();
            break;
        case Qt::Key_F7:
            SalvarClick();
            break;
        case Qt::Key_F8:
            itemNote();
            break;
        case Qt::Key_F9:
            CalcularClick();
            break;
        case Qt::Key_F2:
            OKClick();
            break;
        case Qt::Key_F6:
            IncluirClick();
            break;
        case Qt::Key_F3:  // kitchen exceptions of the item
            ViagemClick();
            break;
        case Qt::Key_F11:  // the sale's customer
            ReiniciaClick();
            break;
        case Qt::Key_F12:
            cashDrawer();
            break;
        default:
            return false;
    }
    return true;
}

bool TFrmMenu::FormKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_F4) return false;
    askDefaultQuantity();
    return true;
}

bool TFrmMenu::FormKeyPress(QObject* receiver, QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() != 1 || text[0] < QLatin1Char('a') || text[0] > QLatin1Char('z')) return false;
    // Letters are typed as capitals.
    QKeyEvent upper(event->type(), event->key(), event->modifiers(), text.toUpper(), event->isAutoRepeat(),
                    event->count());
    keyResend_ = true;
    QCoreApplication::sendEvent(receiver, &upper);
    keyResend_ = false;
    return true;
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


// ------------------------------------------------------------- item entry

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keys that may be released in a code field without opening the product
// picker: digits, arrows, space, backspace, Enter, Esc and F1 to F12.
bool keepsCodeField(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_Left && key <= Qt::Key_Down) ||
           (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Space || key == Qt::Key_Backspace ||
           isEnter(key) || key == Qt::Key_Escape ||
           // A modifier alone is no letter of a product's name.
           key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

const QString kYellow = QStringLiteral("#fef08a");

}  // namespace

zv::EntryOptions TFrmMenu::entryOptions() const {
    zv::EntryOptions o;
    o.group = ui->CheckBox3->isChecked();
    o.divide = ui->CHDividir->isChecked();
    o.usePrice2 = ui->ChPreco->isChecked();
    o.addOnsByGroup = ui->CHAdicionais->isChecked();
    return o;
}

TFrmMenu::EntryFields* TFrmMenu::panelOf(QWidget* field) {
    for (EntryFields* p : {&codePanel_, &touchPanel_})
        for (QWidget* w :
             std::initializer_list<QWidget*>{p->code, p->description, p->quantity, p->price, p->total})
            if (w && w == field) return p;
    return nullptr;
}

void TFrmMenu::focusField(QWidget* field) {
    if (routingFocus_) {
        // A left handler moves the focus on: it goes there instead.
        pendingFocus_ = field;
        return;
    }
    QWidget* previous = focusedField_;
    if (previous == field) {
        if (field) field->setFocus();
        return;
    }
    routingFocus_ = true;
    pendingFocus_ = field;
    if (previous) fieldLeft(previous);
    QWidget* target = pendingFocus_;
    focusedField_ = target;
    routingFocus_ = false;
    if (!target) return;
    target->setFocus();
    if (target != previous) fieldEntered(target);
}

void TFrmMenu::applicationFocusChanged(QWidget*, QWidget* now) {
    // Only moves inside this screen: a dialog taking the focus for a while
    // leaves the field where it was.
    if (routingFocus_ || !now || now->window() != this || now == focusedField_) return;
    if (panelOf(now))
        focusField(now);
    else if (focusedField_)
        focusField(nullptr);
}

void TFrmMenu::fieldEntered(QWidget* field) {
    EntryFields* p = panelOf(field);
    if (!p) return;
    if (field == p->code)
        codeEntered(*p);
    else if (field == p->quantity)
        quantityEntered(*p);
    else if (p->kind == zv::EntryPanel::Code && (field == p->price || field == p->total))
        Edit2Enter();
    else if (p->kind == zv::EntryPanel::Code && field == p->description)
        DBEdit7Enter();
}

void TFrmMenu::Edit2Enter() {
    // "Remover foco Valor total": no price field without a product.
    if (ui->ChRemoverFoco->isChecked() && ui->DBEdit6->text().isEmpty()) focusField(ui->DBEdit6);
}

void TFrmMenu::dbedit10Enter() { Edit2Enter(); }

void TFrmMenu::DBEdit7Enter() {
    // With the code reader the description is never typed.
    if (ui->CHLeitor->isChecked()) focusField(ui->DBEdit6);
}

void TFrmMenu::fieldLeft(QWidget* field) {
    EntryFields* p = panelOf(field);
    if (!p) return;
    if (field == p->code)
        codeLeft(*p);
    else if (field == p->quantity)
        quantityLeft(*p);
    else if (field == p->description || field == p->price)
        descriptionLeft(*p);
    else if (field == p->total)
        dbedit10Exit();
}

bool TFrmMenu::fieldKeyDown(QObject* watched, QKeyEvent* event) {
    if (watched == ui->DBCtrlGrid1 || watched == ui->DBGrid4) return DBCtrlGrid1KeyDown(event->key());
    auto* w = qobject_cast<QWidget*>(watched);
    EntryFields* p = w ? panelOf(w) : nullptr;
    if (!p) return false;
    if (w == p->code) {
        codeKeyDown(*p, event->key());
    } else if (w == p->quantity) {
        if (quantityKeyPress(*p, event->text())) return true;
        quantityKeyDown(*p, event->key());
    } else if (w == p->total) {
        dbedit10KeyDown(event->key());
    }
    return false;
}

bool TFrmMenu::fieldKeyUp(QObject* watched, QKeyEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    EntryFields* p = w ? panelOf(w) : nullptr;
    // A key held with Ctrl or Alt is a shortcut ("[Ctrl+M] Mesa",
    // "[Ctrl+R] Retirada"), not the start of a product's name.
    bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (std::erase(shortcutKeys_, event->key()) > 0) shortcut = true;
    if (p && w == p->code && !shortcut) codeKeyUp(*p, event->key());
    return false;
}

void TFrmMenu::colourCode(EntryFields& p, bool yellow) {
    const QString colour = yellow ? kYellow : QStringLiteral("white");
    p.code->setStyleSheet(QStringLiteral("background: %1;").arg(colour));
    p.frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 2px solid %3; }")
                               .arg(p.frame->objectName(), colour,
                                    yellow ? QStringLiteral("#ca8a04") : QStringLiteral("#94a3b8")));
}

void TFrmMenu::codeEntered(EntryFields& p) {
    CalcularClick();
    for (QLineEdit* f : {p.description, p.price, p.quantity, p.total, p.code})
        if (f) f->clear();
    colourCode(p, true);
}

void TFrmMenu::codeKeyDown(EntryFields& p, int key) {
    if (!DM1) return;
    if (!zv::cashRegisterOpen()) {
        zv::requireOpenRegister();
        return;
    }
    // The text before the key takes effect.
    // Only Enter uses the product: the other keys leave the lookup to it
    // (each would be a query while the code is still being typed).
    if (!isEnter(key)) return;
    const QString code = p.code->text();
    bool found = false, looked = false;
    saleOperation([&] {
        found = zv::lookupByBarcode(code);
        looked = true;
    });
    // A lookup that failed (the server away) was said as it failed: the
    // product is not called missing.
    if (!looked) {
        focusField(p.code);
        return;
    }
    if (code.isEmpty()) focusField(p.code);
    if (found) {
        try {
            const Currency price = zv::shownPrice(zv::productOf(DM1->CadProd), ui->ChPreco->isChecked(),
                                                  zv::currentDateTime());
            p.price->setText(QString::fromStdString(price.formatBR(2)));
        } catch (const zv::EZvPromotionError& e) {
            showError(QString::fromStdString(e.Message()));
            return;
        }
        p.notFound->hide();
        focusField(p.quantity);
    } else if (code.size() == 13) {
        scaleLabel(p, code);
        focusField(p.code);
    } else {
        p.code->clear();
        focusField(p.code);
        p.notFound->show();
        // A code typed and not found is said aloud; Enter on an empty field
        // only keeps the label.
        if (!code.isEmpty()) zv::itemEntryHooks().codeNotFound();
    }
}

void TFrmMenu::scaleLabel(EntryFields& p, const QString& label) {
    const QString mask = EAN ? EAN->ui->edtCodificacao->text() : zv::stationScaleMask();
    zv::LabelSplit split;
    try {
        split = zv::splitLabel(label, mask);
    } catch (const zv::EZvScaleLabelError& e) {
        showError(QString::fromStdString(e.Message()));
        return;
    }
    p.code->setText(split.code);
    zv::LabelOutcome outcome = zv::LabelOutcome::Refused;
    saleOperation([&] { outcome = zv::addScaleLabel(split, ui->ChPreco->isChecked()); });
    if (outcome != zv::LabelOutcome::Added) return;
    CalcularClick();
    if (EAN) {
        EAN->ui->edtCodigoEtiqueta->clear();
        EAN->Button1Click();
    }
    p.code->clear();
}

void TFrmMenu::codeKeyUp(EntryFields& p, int key) {
    if (!zv::cashRegisterOpen()) {
        zv::requireOpenRegister();
        return;
    }
    if (ui->ChLetras->isChecked() || keepsCodeField(key)) return;
    // Anything else looks for the product by name.
    setDefaultQuantity(QStringLiteral("1"));
    const QString text = p.code->text();
    p.code->clear();
    zv::itemEntryHooks().showProductPicker(text);
}

void TFrmMenu::codeLeft(EntryFields& p) {
    if (!DM1) return;
    if (!loggedInOrNewSale() || !zv::requireOpenRegister()) return;
    const QString code = p.code->text();
    bool found = false;
    saleOperation([&] { found = zv::lookupByBarcode(code); });
    const zv::ProductRow product = zv::productOf(DM1->CadProd);
    if (found && !code.isEmpty()) {
        const bool checkStock = DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty() &&
                                DM1->TabParametros["SaldoNegativo"].asString() == QStringLiteral("Não");
        if (checkStock) {
            const Currency standard = zv::readQuantity(ui->QtdPadrao->text()).value_or(Currency(1));
            QString refusal;
            if (product.qtdEstoque <= Currency())
                refusal = QStringLiteral("PRODUTO SEM ESTOQUE");
            else if (product.qtdEstoque < standard)
                refusal = QStringLiteral("ESTOQUE MENOR QUE A QUANTIDADE A VENDER ");
            if (!refusal.isEmpty()) {
                showError(refusal);
                setDefaultQuantity(QStringLiteral("1"));
                p.code->clear();
                focusField(p.code);
                return;
            }
        }
        focusField(p.quantity);
        colourCode(p, false);
    } else if (!code.isEmpty()) {
        colourCode(p, true);
        focusField(p.code);
    }
    if (sale_->hasCurrentSale() && !DM1->Venda["Transmitido"].asString().isEmpty()) {
        zv::dialogs::message(QStringLiteral("Você não pode mais alterar essa venda."));
    } else if (!code.isEmpty()) {
        p.description->setText(found ? product.descricao.toUpper() : QString());
        p.quantity->setText(ui->QtdPadrao->text());
        // Typing replaces the quantity offered: "2" is two, not twelve.
        p.quantity->selectAll();
        setDefaultQuantity(QStringLiteral("1"));
        colourCode(p, false);
        if (found && p.kind == zv::EntryPanel::Code) lotsOf(product.indice);
    } else {
        for (QLineEdit* f : {p.description, p.total, p.quantity})
            if (f) f->clear();
    }
}

void TFrmMenu::quantityEntered(EntryFields& p) {
    const bool reader = ui->CHLeitor->isChecked();
    if (p.code->text().isEmpty() && !reader) focusField(p.code);
    p.quantity->selectAll();
    // A scanned product goes in at once with the default quantity.
    if (reader) pressEnterLater();
}

void TFrmMenu::pressEnterLater() {
    QTimer::singleShot(0, this, [this] {
        QWidget* field = focusedField_;
        EntryFields* p = field ? panelOf(field) : nullptr;
        if (!p) return;
        if (field == p->code)
            codeKeyDown(*p, Qt::Key_Return);
        else if (field == p->quantity)
            quantityKeyDown(*p, Qt::Key_Return);
        else if (field == p->total)
            dbedit10KeyDown(Qt::Key_Return);
    });
}

void TFrmMenu::quantityKeyDown(EntryFields& p, int key) {
    if (!isEnter(key)) return;
    const QString quantity = p.quantity->text().trimmed();
    if (!p.code->text().isEmpty() && !quantity.isEmpty()) {
        const std::optional<Currency> q = zv::readQuantity(quantity);
        if (!q) {
            showError(zv::notANumberMessage(quantity));
            return;
        }
        if (*q < Currency()) return;
        if (p.total) focusField(p.total);
        addItem(p);
        focusField(p.code);
    } else if (p.code->text().isEmpty()) {
        focusField(p.code);
    }
}

bool TFrmMenu::quantityKeyPress(EntryFields& p, const QString& text) {
    if (!ui->ChInt->isChecked() || text != QStringLiteral(",")) return false;
    // Whole quantities only: the entry starts over at the code field.
    focusField(p.code);
    p.code->clear();
    showError(QStringLiteral("Você deve indicar apenas numeros inteiros"));
    return true;
}

void TFrmMenu::quantityLeft(EntryFields& p) {
    const QString quantity = p.quantity->text().trimmed();
    if (quantity.isEmpty()) return;
    const std::optional<Currency> q = zv::readQuantity(quantity);
    if (!q) {
        showError(zv::notANumberMessage(quantity));
        return;
    }
    if (*q >= Currency::fromRaw(100)) return;
    showError(QStringLiteral("Você não pode indicar a quantidade zerada"));
    p.quantity->clear();
    focusField(p.quantity);
}

void TFrmMenu::descriptionLeft(EntryFields& p) {
    if (!DM1) return;
    if (!p.code->text().isEmpty()) {
        zv::Dataset& items = DM1->VendaDados;
        if (items.isEditing())
            items["ValorTotal"].setCurrency(items["Quant"].asCurrency() * items["ValorUnit"].asCurrency());
        if (p.total) {
            const std::optional<Currency> q = zv::readQuantity(p.quantity->text());
            const Currency price = zv::productOf(DM1->CadProd).precoVendaVarR;
            p.total->setText(q ? QString::fromStdString((*q * price).formatBR(2)) : QString());
        }
        return;
    }
    if (!ui->CHLeitor->isChecked()) {
        focusField(p.code);
    } else if (!p.quantity->text().isEmpty()) {
        setDefaultQuantity(p.quantity->text());
        focusField(p.code);
    }
}

void TFrmMenu::addItem(EntryFields& p) {
    zv::EntryResult r;
    const zv::EntryOptions options = entryOptions();
    const QString quantity = p.quantity->text();
    const QString code = p.code->text();
    saleOperation([&] {
        // The product of the code typed: the shared product list may have
        // moved since (a price lookup, the picker).
        zv::lookupByBarcode(code);
        r = zv::addCurrentProduct(p.kind, quantity, options);
    });
    using O = zv::EntryOutcome;
    switch (r.outcome) {
        case O::RegisterClosed:
            focusField(p.code);
            return;
        case O::EmptyQuantity:
            focusField(p.quantity);
            return;
        case O::NoProduct:
            p.notFound->show();
            focusField(p.code);
            return;
        case O::NoStock:
        case O::ShortStock:
            setDefaultQuantity(QStringLiteral("1"));
            focusField(p.code);
            return;
        case O::BadQuantity:
        case O::TooSmall:
        case O::NoSale:
            return;
        case O::Added:
        case O::NotBuilt:
            break;
    }
    setDefaultQuantity(QStringLiteral("1"));
    backToCode(p);
    if (r.openAddOns) zv::itemEntryHooks().showAddOns(options.addOnsByGroup);
}

void TFrmMenu::backToCode(EntryFields& p) {
    if (focusedField_ == p.code)
        codeEntered(p);
    else
        focusField(p.code);
}

void TFrmMenu::adicionarClick() { addItem(codePanel_); }
void TFrmMenu::adicionar2Click() { addItem(touchPanel_); }
void TFrmMenu::DBEdit6Enter() { codeEntered(codePanel_); }
void TFrmMenu::DBEdit6KeyDown(int key) { codeKeyDown(codePanel_, key); }
void TFrmMenu::DBEdit6KeyUp(int key) { codeKeyUp(codePanel_, key); }
void TFrmMenu::DBEdit6Exit() { codeLeft(codePanel_); }
void TFrmMenu::DBEdit8Enter() { quantityEntered(codePanel_); }
void TFrmMenu::DBEdit8KeyDown(int key) { quantityKeyDown(codePanel_, key); }
bool TFrmMenu::DBEdit8KeyPress(const QString& text) { return quantityKeyPress(codePanel_, text); }
void TFrmMenu::DBEdit8Exit() { quantityLeft(codePanel_); }
void TFrmMenu::DBEdit7Exit() { descriptionLeft(codePanel_); }
void TFrmMenu::Edit5Enter() { codeEntered(touchPanel_); }
void TFrmMenu::Edit5KeyDown(int key) { codeKeyDown(touchPanel_, key); }
void TFrmMenu::Edit5KeyUp(int key) { codeKeyUp(touchPanel_, key); }
void TFrmMenu::Edit5Exit() { codeLeft(touchPanel_); }
void TFrmMenu::Edit7Enter() { quantityEntered(touchPanel_); }
void TFrmMenu::Edit7KeyDown(int key) { quantityKeyDown(touchPanel_, key); }
bool TFrmMenu::Edit7KeyPress(const QString& text) { return quantityKeyPress(touchPanel_, text); }
void TFrmMenu::Edit7Exit() { quantityLeft(touchPanel_); }
void TFrmMenu::Edit6Exit() { descriptionLeft(touchPanel_); }
void TFrmMenu::Edit8Exit() { descriptionLeft(touchPanel_); }

void TFrmMenu::dbedit10KeyDown(int key) {
    EntryFields& p = codePanel_;
    if (p.code->text().isEmpty()) {
        focusField(p.code);
    } else if (isEnter(key)) {
        adicionarClick();
        focusField(p.code);
    }
}

void TFrmMenu::dbedit10Exit() {
    EntryFields& p = codePanel_;
    if (p.code->text().isEmpty() || !DM1) {
        focusField(p.code);
        return;
    }
    if (!DM1->VendaDados.isEditing()) return;
    saleOperation([this] {
        DM1->VendaDados.post();
        sale_->reload();
    });
    CalcularClick();
    focusField(p.code);
}

void TFrmMenu::askDefaultQuantity() {
    // A product already in the entry takes the quantity in its own field;
    // otherwise it waits, shown, for the next product of the code field.
    QWidget* field = focusedField_;
    EntryFields* p = field ? panelOf(field) : nullptr;
    QLineEdit* entry = p && field != p->code && !p->code->text().isEmpty() ? p->quantity : nullptr;
    const QString answer = zv::itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1"));
    const std::optional<Currency> q = zv::readQuantity(answer);
    if (!q) {
        setDefaultQuantity(QStringLiteral("1"));
        return;
    }
    // "0" is a cancelled prompt: the default quantity stays.
    if (*q <= Currency()) return;
    if (entry) {
        entry->setText(zv::plainQuantity(*q));
        focusField(entry);
        entry->selectAll();
        return;
    }
    setDefaultQuantity(zv::plainQuantity(*q));
}

void TFrmMenu::setDefaultQuantity(const QString& quantity) {
    ui->QtdPadrao->setText(quantity);
    const bool waiting = quantity.trimmed() != QLatin1String("1");
    ui->QtdPadrao->setVisible(waiting);
    ui->LbQtdPadrao->setVisible(waiting);
}

// -------------------------------------------------------------- item list

template <class F>
void TFrmMenu::itemChange(F&& change) {
    if (!DM1) return;
    saleOperation([&] {
        zv::ItemChanges changes(*sale_, state_);
        change(changes);
    });
}

void TFrmMenu::OKClick() {
    itemChange([this](zv::ItemChanges& c) { c.deleteItem(ui->CHForm->isChecked()); });
}

void TFrmMenu::Cima2Click() {
    itemChange([](zv::ItemChanges& c) { c.addOneUnit(); });
}

void TFrmMenu::Cima4Click() {
    itemChange([](zv::ItemChanges& c) { c.removeOneUnit(); });
}

void TFrmMenu::MudarValornavenda1Click() {
    itemChange([](zv::ItemChanges& c) { c.raiseUnitPrice(); });
}

void TFrmMenu::MudarQuantidade1Click() {
    // The new quantity, then the unit price of the same item; the totals on
    // the screen follow the quantity before the price is asked.
    bool changed = false;
    itemChange([&changed](zv::ItemChanges& c) { changed = c.changeQuantity(); });
    if (changed) MudarValornavenda1Click();
}

void TFrmMenu::Mudarvalortotalquantautomatica1Click() {
    itemChange([](zv::ItemChanges& c) { c.setItemTotal(); });
}

void TFrmMenu::CriarPermissoparaexcluso1Click() {
    itemChange([](zv::ItemChanges& c) { c.toggleDeletePermission(); });
}

void TFrmMenu::M1Click() {
    if (!zv::requireOpenRegister()) return;
    const QString amount = zv::itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1"));
    const std::optional<Currency> q = zv::quantityForAmount(amount, ui->Edit2->text());
    if (!q) return;
    ui->DBEdit8->setText(zv::plainQuantity(*q));
    // The item goes in from the quantity field.
    quantityKeyDown(codePanel_, Qt::Key_Return);
}

bool TFrmMenu::DBCtrlGrid1KeyDown(int key) {
    switch (key) {
        case Qt::Key_Delete:
            OKClick();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (ui->PageControl2->currentWidget() != ui->TabSheet3) return false;
            focusField(ui->DBEdit6);
            return true;
        default:
            return false;
    }
}

zv::PanelTotal TFrmMenu::DBCtrlGrid1PaintPanel(int row) {
    zv::PanelTotal none;
    none.caption = QStringLiteral("Valor Total");
    if (!DM1 || !DM1->VendaDados.isOpen() || row < 0 || row >= DM1->VendaDados.recordCount()) return none;
    zv::Dataset& items = DM1->VendaDados;
    try {
        return zv::panelTotal(menuDb_ ? *menuDb_ : *DM1->Database,
                              items.valueAt(row, items.fieldIndex(QStringLiteral("CodigoItem"))),
                              items.valueAt(row, items.fieldIndex(QStringLiteral("ClassFiscal"))).toString(),
                              ui->CHForm->isChecked());
    } catch (const zv::DbError&) {
        return none;  // the panel shows its own total only
    }
}
