/*
 * Runs two dialogs and a list page that all work on one shared record, the current sale in
 * DM1->Venda. Importing a pre-sale, clicking a row of the general list or finding a code reopens
 * that dataset on the chosen code; the salesperson dialog edits the open record and posts it. The
 * list page keeps its own dataset for the grid and calls the sale screen's hooks to reload,
 * recalculate and print. The dialogs catch database errors themselves, while the page does most of
 * its work inside the run hook. FormShow must be called before a dialog is used, since the
 * constructors load no data.
 */
#include "orders/sale_screens.h"

#include <QHeaderView>

#include "orders/open_orders.h"
#include "orders/tables.h"
#include "payment/cash_register.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "station/operator.h"
#include "ui_frame_vendas_gerais.h"
#include "ui_frm_indica_vend.h"
#include "ui_frm_prevenda.h"

namespace dialogs = zv::dialogs;

namespace {

zv::Database& db() { return *DM1->Database; }

// Gives 0 when no sale is open or the dataset has no row, so callers treat 0 as "no current sale".
qint64 currentCode() {
    if (!DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return 0;
    return DM1->Venda["Codigo"].asInt64();
}

// The models of a screen's grids are its children and go after the datasets
// they listen to: they let go of them first.
void releaseModels(QObject* screen) {
    for (auto* model : screen->findChildren<zv::DatasetTableModel*>()) model->setDataset(nullptr);
}

// Keeps the dataset's current record on the clicked row, so a button handler can read its fields
// directly. This relies on view rows and dataset records having the same order. The dataset is
// captured by reference and must live as long as the view can be clicked.
void followClicks(QTableView* view, zv::Dataset& dataset) {
    QObject::connect(view, &QTableView::clicked, view, [&dataset](const QModelIndex& i) {
        // The dataset may have been closed or reloaded with fewer rows than the view's index
        // refers to, so both are checked before moving.
        if (dataset.isOpen() && i.row() < dataset.recordCount()) dataset.moveTo(i.row());
    });
}

}  // namespace

// ------------------------------------------------------------ pre-sales

TFrmPrevenda::TFrmPrevenda(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmPrevenda>()) {
    ui->setupUi(this);
    // DM1 is used without a check here, so the data module must exist before this dialog is built.
    Prevendas.setDatabase(DM1->Database.get());
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    auto* model = new zv::DatasetTableModel({C{QStringLiteral("Codigo"), QStringLiteral("Código")},
                                             C{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
                                             C{QStringLiteral("Data"), QStringLiteral("Data")},
                                             C{QStringLiteral("TotalGeral"), QStringLiteral("Total"), K::Money},
                                             C{QStringLiteral("Vendedor"), QStringLiteral("Vendedor")}},
                                            this);
    model->setDataset(&Prevendas);
    ui->DBGrid1->setModel(model);
    // This call sets the mode of all columns, so it has to come before the next one, which makes
    // column 1 (the customer) take the spare width.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    followClicks(ui->DBGrid1, Prevendas);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmPrevenda::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmPrevenda::Button2Click);
}

// Runs in the destructor body because Prevendas, a member, is destroyed before the base class
// deletes the child models.
TFrmPrevenda::~TFrmPrevenda() { releaseModels(this); }

void TFrmPrevenda::FormShow() {
    try {
        zv::orders::loadPresales(Prevendas);
        // Selecting from code emits no clicked signal, so this only highlights the row; the
        // dataset's own position is what the import reads.
        if (!Prevendas.isEmpty()) ui->DBGrid1->selectRow(0);
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
}

void TFrmPrevenda::Button1Click() {
    if (!Prevendas.isOpen() || Prevendas.isEmpty()) {
        dialogs::warning(QStringLiteral("Você deve possuir alguma pré-venda para importar"));
        return;
    }
    const qint64 code = Prevendas["Codigo"].asInt64();
    try {
        // Pending changes of the previous sale are saved before the dataset is reopened on another
        // one. On failure the dialog stays open and reports the error.
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
        return;
    }
    accept();
}

void TFrmPrevenda::Button2Click() { reject(); }

// ------------------------------------------------------------ salesperson

TFrmIndicaVend::TFrmIndicaVend(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmIndicaVend>()) {
    ui->setupUi(this);
    connect(ui->DBLookupComboBox1, &QComboBox::activated, this, &TFrmIndicaVend::DBLookupComboBox1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmIndicaVend::Button1Click);
}

TFrmIndicaVend::~TFrmIndicaVend() = default;

// Fills the combo from people_ in the same order, so a combo index is also an index into people_;
// the other handlers depend on that. If loading fails, the combo shows whatever people_ already
// held, which is nothing on a first call.
void TFrmIndicaVend::FormShow() {
    zv::Dataset& venda = DM1->Venda;
    try {
        people_ = zv::orders::salespeople(db());
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
    ui->DBLookupComboBox1->clear();
    int current = -1;
    const QString seller = venda["Vendedor"].asString();
    for (size_t i = 0; i < people_.size(); ++i) {
        ui->DBLookupComboBox1->addItem(people_[i].name);
        // The sale stores the seller by name, so the match is by name and the first one wins: with
        // Ana, Rui, Rui and seller Rui, current becomes 1. With no match it stays -1 and nothing
        // is selected.
        if (current < 0 && !seller.isEmpty() && people_[i].name == seller) current = static_cast<int>(i);
    }
    ui->DBLookupComboBox1->setCurrentIndex(current);
    ui->DBEdit1->setText(seller);
    // A null commission is shown as an empty box, which keeps it distinct from a commission of
    // zero.
    ui->DBComboBox2->setEditText(venda["ComissaoVendedor"].isNull()
                                     ? QString()
                                     : zv::plainNumber(venda["ComissaoVendedor"].asCurrency()));
}

// Connected to activated, which fires only on a user's choice, so the preselection made in
// FormShow does not write to the sale. The record is left in edit state here; Button1Click posts
// it.
void TFrmIndicaVend::DBLookupComboBox1Click(int index) {
    if (index < 0 || index >= static_cast<int>(people_.size())) return;
    zv::Dataset& venda = DM1->Venda;
    const zv::orders::Salesperson& p = people_[static_cast<size_t>(index)];
    try {
        venda.edit();
        venda["Vendedor"].setString(p.name);
        venda["ComissaoVendedor"].setCurrency(p.commission);
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
        return;
    }
    ui->DBEdit1->setText(p.name);
    ui->DBComboBox2->setEditText(zv::plainNumber(p.commission));
}

void TFrmIndicaVend::Button1Click() {
    zv::Dataset& venda = DM1->Venda;
    const int chosen = ui->DBLookupComboBox1->currentIndex();
    // Only the Ok answer keeps the dialog open; any other answer finishes without a chosen
    // salesperson.
    if (chosen < 0 && dialogs::ask(zv::DialogKind::Warning,
                                   QStringLiteral("Quer indicar um vendedor para finalizar a venda?")) ==
                          zv::DialogButton::Ok)
        return;  // stays open for a choice
    const QString typed = ui->DBComboBox2->currentText().trimmed();
    std::optional<Currency> commission;
    if (!typed.isEmpty()) {
        // Parsed before the sale is touched, so text that is no number leaves the record as it was
        // and the dialog open.
        commission = Currency::parseAny(typed.toStdString());
        if (!commission) {
            dialogs::error(QStringLiteral("'%1' não é um valor válido").arg(typed));
            return;
        }
    }
    try {
        // The sale is put in edit state only when the value differs: a stored 5 with 5 typed
        // changes nothing, while 7 typed is written.
        if (commission && (venda["ComissaoVendedor"].isNull() || venda["ComissaoVendedor"].asCurrency() != *commission)) {
            venda.edit();
            venda["ComissaoVendedor"].setCurrency(*commission);
        } else if (!commission && venda["ComissaoVendedor"].isNull() && chosen >= 0) {
            // With the box left blank and no commission on the sale, the chosen person's own
            // commission is used.
            venda.edit();
            venda["ComissaoVendedor"].setCurrency(people_[static_cast<size_t>(chosen)].commission);
        }
        // Also saves the seller written earlier by DBLookupComboBox1Click, even when the
        // commission needed no change here.
        if (venda.isEditing()) venda.post();
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
        return;
    }
    done_ = true;
    accept();
}

// Esc and the close box both arrive here, and go through the same checks and posting as "OK"; the
// dialog therefore stays open if Button1Click returns early.
void TFrmIndicaVend::reject() {
    if (done_)
        QDialog::reject();
    else
        Button1Click();
}

void askSalesperson(QWidget* parent) {
    TFrmIndicaVend dialog(parent);
    dialog.FormShow();
    dialog.exec();
}

// ------------------------------------------------------------ "Vendas Gerais"

TFrameVendasGerais::TFrameVendasGerais(zv::orders::OrderScreenHooks hooks, Hooks own, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrameVendasGerais>()), hooks_(std::move(hooks)), own_(std::move(own)) {
    ui->setupUi(this);
    // The page can be built without a data module; its dataset then has no database, and the
    // handlers that need DM1 return at once.
    if (DM1) VendasGerais.setDatabase(DM1->Database.get());
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    auto* model = new zv::DatasetTableModel({C{QStringLiteral("Codigo"), QStringLiteral("Código")},
                                             C{QStringLiteral("Data"), QStringLiteral("Data")},
                                             C{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
                                             C{QStringLiteral("Status"), QStringLiteral("Situação")},
                                             C{QStringLiteral("TotalGeral"), QStringLiteral("Total"), K::Money}},
                                            this);
    model->setDataset(&VendasGerais);
    ui->DBGrid2->setModel(model);
    ui->DBGrid2->verticalHeader()->hide();
    ui->DBGrid2->verticalHeader()->setDefaultSectionSize(40);
    ui->DBGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->DBGrid2->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(ui->DBGrid2, &QTableView::clicked, this,
            [this](const QModelIndex& i) { DBGrid2CellClick(i.row()); });
    connect(ui->Button5, &QPushButton::clicked, this, &TFrameVendasGerais::Button5Click);
    connect(ui->SpeedButton41, &QPushButton::clicked, this, &TFrameVendasGerais::SpeedButton41Click);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TFrameVendasGerais::SpeedButton5Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TFrameVendasGerais::SpeedButton3Click);
}

TFrameVendasGerais::~TFrameVendasGerais() { releaseModels(this); }

// The lock has no field of its own: it is the grid's enabled state, which Qt also reports as false
// while a parent widget is disabled.
bool TFrameVendasGerais::unlocked() const { return ui->DBGrid2->isEnabled(); }

void TFrameVendasGerais::setUnlocked(bool unlocked) {
    ui->DBGrid2->setEnabled(unlocked);
    // This button stays enabled in both states; its handler checks unlocked() itself.
    ui->SpeedButton5->setEnabled(true);
    if (own_.deleteButtonsEnabled) own_.deleteButtonsEnabled(unlocked);
}

void TFrameVendasGerais::TabSheet6Show() {
    if (!DM1) return;
    const qint64 current = currentCode();
    // An empty string stands for no current sale.
    hooks_.storeSale(current ? QString::number(current) : QString());
    hooks_.run([&] { zv::orders::loadRecentSales(VendasGerais); });
    // Checked outside the run hook, because the list may not be open if loading did not succeed.
    if (VendasGerais.isOpen() && VendasGerais.locate(QStringLiteral("Codigo"), current))
        ui->DBGrid2->selectRow(VendasGerais.currentIndex());
}

// Has no error handling of its own, so callers wrap it in hooks_.run. An edit in progress is
// discarded, unlike in the pre-sale import, which posts it. The reload comes after the reopen so
// that the sale screen works from the new record, and a code with no row shows no discount.
void TFrameVendasGerais::makeCurrent(qint64 code) {
    if (DM1->Venda.isEditing()) DM1->Venda.cancel();
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
    hooks_.reload();
    if (!DM1->Venda.isEmpty())
        hooks_.showDiscount(QString::fromStdString(DM1->Venda["DescontoReal"].asCurrency().formatBR(2)));
}

void TFrameVendasGerais::DBGrid2CellClick(int row) {
    if (!unlocked() || !VendasGerais.isOpen() || row < 0 || row >= VendasGerais.recordCount()) return;
    VendasGerais.moveTo(row);
    const qint64 code = VendasGerais["Codigo"].asInt64();
    hooks_.run([&] { makeCurrent(code); });
}

void TFrameVendasGerais::Button5Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    bool ok = false;
    try {
        ok = zv::orders::unlocksSalesGrid(db(), own_.password ? own_.password() : QString());
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    }
    // The result is applied either way, so a wrong password or a failed check locks a grid that
    // was open.
    setUnlocked(ok);
    if (ok)
        dialogs::information(
            QStringLiteral("Processo liberado. Para travar basta digitar uma senha incorreta."));
    else
        dialogs::error(QStringLiteral("Senha incorreta ou usuário não administrador"));
}

void TFrameVendasGerais::SpeedButton41Click() {
    if (!DM1) return;
    if (dialogs::ask(zv::DialogKind::Warning, QStringLiteral("Confirma a reimpressão de todos os itens?")) !=
        zv::DialogButton::Ok)
        return;
    const qint64 code = currentCode();
    if (!code) return;
    hooks_.run([&] {
        hooks_.reload();
        // A sale already paid keeps its total as it was paid.
        if (!zv::orders::isFinishedSale(DM1->Venda["Status"].asString())) hooks_.calculate();
        hooks_.showDiscount(QString::fromStdString(DM1->Venda["DescontoReal"].asCurrency().formatBR(2)));
        // Items are flagged before the production tickets hook runs, and only when the sale has
        // items.
        if (DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty()) zv::orders::flagForReprint(db(), code);
        hooks_.productionTickets();
    });
    hooks_.newSale();
}

void TFrameVendasGerais::SpeedButton5Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    if (!unlocked()) return;
    // The reprint follows the customer ticket; a failure stops both and is shown.
    hooks_.run([&] {
        hooks_.customerTicket();
        hooks_.reprintTicket();
    });
}

void TFrameVendasGerais::SpeedButton3Click() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    const zv::DialogAnswer a =
        dialogs::inputAnswer(QStringLiteral("Busca"), QStringLiteral("Digite o código da venda"), {},
                             zv::InputKeys::Number);
    if (!a.accepted() || a.text.trimmed().isEmpty()) return;
    bool number = false;
    // Text that is no whole number, or is too large for 64 bits, leaves number false; both lookups
    // are then skipped and the sale is reported as not found.
    const qint64 code = a.text.trimmed().toLongLong(&number);
    bool found = false;
    hooks_.run([&] {
        // The loaded list is tried first so its row can be highlighted. A sale outside the list is
        // looked up in the table instead: it becomes current too, but no row is selected.
        if (number && VendasGerais.isOpen() && VendasGerais.locate(QStringLiteral("Codigo"), code)) {
            ui->DBGrid2->selectRow(VendasGerais.currentIndex());
            found = true;
        } else if (number && !db().scalar(QStringLiteral("select Codigo from Venda where Codigo = :PAR1"),
                                           {{"PAR1", code}})
                                  .isNull()) {
            found = true;
        }
        if (found) makeCurrent(code);
    });
    if (!found) dialogs::information(QStringLiteral("Venda não encontrada"));
}
