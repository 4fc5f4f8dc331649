/*
 * Runs a product search dialog whose three lists are table models over datasets: the products come
 * from the shared DM1->CadProd, the groups and subgroups from the form's own two. Searches and
 * touched tiles reload CadProd through load(). A listener on CadProd moves the grid's selection,
 * and a selection made in the grid moves CadProd, so both stay on one row, which OkClick relies on
 * when it adds a product. Key presses of the child widgets go through eventFilter before the
 * widgets get them.
 */
#include "sale/frm_escolha_prod_venda.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "sale/frm_menu.h"
#include "sale/product_picker.h"
#include "station/dm1.h"
#include "station/station_settings.h"
#include "ui_frm_escolha_prod_venda.h"
#include "ui_frm_menu.h"

TFrmEscolhaProdVenda* FrmEscolhaProdVenda = nullptr;

namespace {

// While this file exists the box CheckAuto starts ticked, which means automatic search is off.
const QString kFlagFile = QStringLiteral("BuscaAuto.tvk");

// Qt reports the main Enter key and the keypad's as two different codes.
bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TFrmEscolhaProdVenda::TFrmEscolhaProdVenda(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFrmEscolhaProdVenda>()) {
    ui->setupUi(this);
    ui->LbOrdem->hide();
    ui->Teclado->setKeyboardLayout(zv::TouchKeyboard::Layout::Standard);
    ui->Teclado->setTarget(ui->Edit1);

    using Col = zv::DatasetTableModel::Column;
    using Kind = zv::DatasetTableModel::Kind;
    products_ = new zv::DatasetTableModel(
        {Col{"Descricao", "Descrição"}, Col{"CodBarras", "Código de barras"},
         Col{"PrecoVendaVarR", "Preço", Kind::Money}, Col{"PrecoVendaR", "Preço 2", Kind::Money},
         Col{"Marca", "Marca"}, Col{"QtdEstoque", "Qtd. Estoque", Kind::Money},
         Col{"observacao", "Observação"}},
        this);
    ui->DBGrid1->setModel(products_);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the line above, which sets the mode of all columns and would undo the stretch of
    // the description.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->DBGrid1->verticalHeader()->hide();
    groups_ = new zv::DatasetTableModel({Col{"Descricao", "Grupo"}}, this);
    ui->DBCtrlGrid2->setModel(groups_);
    subgroups_ = new zv::DatasetTableModel({Col{"Descricao", "SubGrupo"}}, this);
    ui->DBCtrlGrid4->setModel(subgroups_);

    connect(ui->Ok, &QPushButton::clicked, this, &TFrmEscolhaProdVenda::OkClick);
    connect(ui->Image1, &QToolButton::clicked, this, &TFrmEscolhaProdVenda::OkClick);
    connect(ui->BtBusca, &QPushButton::clicked, this, &TFrmEscolhaProdVenda::BtBuscaClick);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmEscolhaProdVenda::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmEscolhaProdVenda::SpeedButton2Click);
    connect(ui->CheckAuto, &QCheckBox::clicked, this, &TFrmEscolhaProdVenda::CheckAutoClick);
    // A touch on a tile is a touch on its text.
    connect(ui->DBCtrlGrid2, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The handler reads the dataset's current row, not the index, so the dataset has to stand
        // on the touched tile first.
        if (Grupos2.isOpen() && index.isValid()) Grupos2.moveTo(index.row());
        DBText11Click();
    });
    connect(ui->DBCtrlGrid4, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (TabSubGrupos.isOpen() && index.isValid()) TabSubGrupos.moveTo(index.row());
        DBText13Click();
    });
    // The view gets a new selection model with setModel, so this connection has to come after it.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [](const QModelIndex& current) {
                if (!DM1 || !current.isValid() || !DM1->CadProd.isOpen()) return;
                // The comparison ends the circle between grid and dataset. If CadProd moves from
                // row 4 to 5, its listener selects row 5 in the grid, this slot then finds 5 on
                // both sides and stops.
                if (DM1->CadProd.currentIndex() != current.row()) DM1->CadProd.moveTo(current.row());
            });
    // Keys pass through the form first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // Needs the models made above, since it attaches the datasets to them.
    FormCreate();
}

TFrmEscolhaProdVenda::~TFrmEscolhaProdVenda() {
    // The listener calls into this form, while CadProd belongs to DM1 and can outlive it. The id
    // is still 0 if the form was built without DM1.
    if (DM1 && productListener_) DM1->CadProd.removeListener(productListener_);
    // The models are children of the dialog and are deleted by the QObject base, after the members
    // Grupos2 and TabSubGrupos are gone. Detaching them here keeps them from pointing at destroyed
    // datasets.
    products_->setDataset(nullptr);
    groups_->setDataset(nullptr);
    subgroups_->setDataset(nullptr);
}

void TFrmEscolhaProdVenda::FormCreate() {
    if (!DM1) return;
    products_->setDataset(&DM1->CadProd);
    // Registered before the first load below, so that the opening of the list already selects its
    // current product.
    productListener_ = DM1->CadProd.addListener([this](zv::Dataset&, zv::Dataset::Event e) {
        if (e == zv::Dataset::Event::Opened || e == zv::Dataset::Event::Scrolled) selectCurrentProduct();
    });
    Grupos2.setDatabase(DM1->Database.get());
    Grupos2.setName(QStringLiteral("Grupos2"));
    TabSubGrupos.setDatabase(DM1->Database.get());
    TabSubGrupos.setName(QStringLiteral("TabSubGrupos"));
    groups_->setDataset(&Grupos2);
    subgroups_->setDataset(&TabSubGrupos);
    // Both steps share one loader: if Grupos cannot be opened, the first products are not loaded
    // either.
    load([this] {
        Grupos2.open(QStringLiteral("Select * from Grupos"));
        zv::loadFirstProducts();
    });
}

// Runs the loader at once, before returning, so callers may capture locals by reference. A DbError
// ends it at the failing step and is shown; other exceptions pass through.
void TFrmEscolhaProdVenda::load(const std::function<void()>& loader) {
    try {
        loader();
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
}

void TFrmEscolhaProdVenda::selectCurrentProduct() {
    if (!DM1) return;
    const int row = DM1->CadProd.isOpen() ? DM1->CadProd.currentIndex() : -1;
    // The row is -1 while CadProd is closed, and the model may hold fewer rows than the dataset's
    // position implies.
    if (row < 0 || row >= products_->rowCount()) return;
    const QModelIndex index = products_->index(row, 0);
    if (ui->DBGrid1->currentIndex().row() == row) return;
    ui->DBGrid1->setCurrentIndex(index);
    ui->DBGrid1->scrollTo(index);
}

bool TFrmEscolhaProdVenda::autoSearch() const { return !ui->CheckAuto->isChecked(); }

void TFrmEscolhaProdVenda::FormShow() {
    // A missing file does not untick the option.
    if (zv::station::flag(kFlagFile)) ui->CheckAuto->setChecked(true);
}

void TFrmEscolhaProdVenda::FormActivate() {
    ui->Edit1->setFocus();
    if (FrmMenu) ui->LbOperador->setText(FrmMenu->ui->Label7->text());
    zv::emptyField(ui->Edit1);
}

// The order matters: show() runs showEvent, which empties Edit1, so the text is set only
// afterwards. Setting it starts no search by itself, because automatic search follows key
// releases.
void TFrmEscolhaProdVenda::showSearching(const QString& text) {
    show();
    raise();
    activateWindow();
    ui->Edit1->setText(text);
    ui->Edit1->setFocus();
    ui->Edit1->setCursorPosition(static_cast<int>(text.size()));
}

void TFrmEscolhaProdVenda::OkClick() {
    if (!DM1) return;
    // The options are read at each call, so a change on the main screen counts from the next
    // product added. Without FrmMenu the entry keeps its defaults.
    zv::PickerEntry entry;
    if (FrmMenu) {
        entry.divide = FrmMenu->ui->CHDividir->isChecked();
        entry.usePrice2 = FrmMenu->ui->ChPreco->isChecked();
        entry.calculate = [] { FrmMenu->CalcularClick(); };
        entry.resetDefaultQuantity = [] { FrmMenu->setDefaultQuantity(QStringLiteral("1")); };
    }
    entry.closePicker = [this] { close(); };
    zv::addPickedProduct(entry);
}

void TFrmEscolhaProdVenda::BtBuscaClick() {
    if (!DM1) return;
    load([this] { zv::searchProducts(ui->Edit1->text()); });
}

void TFrmEscolhaProdVenda::Edit1KeyUp(int key) {
    // Up and Down walk through the results; searching again on their release would reload the list
    // being walked.
    if (!autoSearch() || key == Qt::Key_Up || key == Qt::Key_Down) return;
    BtBuscaClick();
}

bool TFrmEscolhaProdVenda::Edit1KeyDown(int key) {
    if (isEnterKey(key)) {
        // With automatic search the list has followed the typing, so Enter adds the current
        // product. Without it the first Enter searches and moves to the grid, where a second one
        // adds the product through eventFilter.
        if (autoSearch()) {
            OkClick();
        } else {
            BtBuscaClick();
            ui->DBGrid1->setFocus();
        }
        return true;
    }
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && DM1 && DM1->CadProd.isOpen()) {
        // Moves the dataset and lets the listener move the grid, so the focus stays in the search
        // field.
        key == Qt::Key_Down ? DM1->CadProd.next() : DM1->CadProd.prior();
        return true;
    }
    return false;
}

void TFrmEscolhaProdVenda::SpeedButton1Click() {
    if (!DM1) return;
    load([] { zv::loadAllProducts(); });
}

void TFrmEscolhaProdVenda::groupTouched(bool reloadSubgroups) {
    if (!DM1 || !Grupos2.isOpen() || Grupos2.isEmpty()) return;
    const QString group = Grupos2["Descricao"].asString();
    const QVariant id = Grupos2["ID"].value();
    // The products come first: if they fail to load, the subgroups keep the rows of the group
    // touched before.
    load([&] {
        zv::loadGroupProducts(group, ui->LbOrdem->text());
        if (reloadSubgroups)
            TabSubGrupos.open(QStringLiteral("Select * from SubGrupo where idgrupo = :PAR1 order by %1")
                                  .arg(DM1->Database->dialect().name(QStringLiteral("Descricao"))),
                              {{"PAR1", id}});
    });
}

void TFrmEscolhaProdVenda::Panel51Click() { groupTouched(false); }

void TFrmEscolhaProdVenda::DBText11Click() { groupTouched(true); }

void TFrmEscolhaProdVenda::DBCtrlGrid4Click() {
    // TabSubGrupos stays closed until the text of a group tile is touched.
    if (!DM1 || !TabSubGrupos.isOpen() || TabSubGrupos.isEmpty()) return;
    const QString subgroup = TabSubGrupos["Descricao"].asString();
    load([&] { zv::loadSubgroupProducts(subgroup, ui->LbOrdem->text()); });
}

void TFrmEscolhaProdVenda::DBText13Click() { DBCtrlGrid4Click(); }

void TFrmEscolhaProdVenda::SpeedButton2Click() { close(); }

// Connected to clicked, not toggled, so the setChecked in FormShow does not write the file again.
// If the file cannot be changed, the box keeps its new state.
void TFrmEscolhaProdVenda::CheckAutoClick() {
    try {
        if (ui->CheckAuto->isChecked())
            zv::station::writeValue(kFlagFile, QStringLiteral("Auto"));
        else
            zv::station::removeFlag(kFlagFile);
    } catch (const zv::station::StationFileError& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
    }
}

void TFrmEscolhaProdVenda::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and must not reset the search.
    if (event->spontaneous()) return;
    FormShow();
    FormActivate();
    activatedByShow_ = true;
}

bool TFrmEscolhaProdVenda::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The activation that follows showing was already handled.
        if (!activatedByShow_) FormActivate();
        // Skips one activation per showing. showEvent sets the flag, the first WindowActivate
        // finds it and clears it, and the next one, on coming back from another window, runs
        // FormActivate and empties the field.
        activatedByShow_ = false;
    }
    return QDialog::event(event);
}

bool TFrmEscolhaProdVenda::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Releases are passed on in any case. Those of auto-repeat start no search, so a held key
        // searches once, when let go.
        if (event->type() == QEvent::KeyRelease) {
            // The field has taken the key already: the search sees its text.
            if (watched == ui->Edit1 && !key->isAutoRepeat()) Edit1KeyUp(key->key());
            return QDialog::eventFilter(watched, event);
        }
        if (key->key() == Qt::Key_Escape) {
            SpeedButton2Click();
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0] >= QLatin1Char('a') && text[0] <= QLatin1Char('z')) {
            // Letters are typed as capitals.
            QKeyEvent upper(event->type(), key->key(), key->modifiers(), text.toUpper(), key->isAutoRepeat(),
                            key->count());
            // The new event passes through this filter again, but its text is now "A" and not "a",
            // so it fails the range test and goes on to the widget instead of looping.
            QCoreApplication::sendEvent(watched, &upper);
            return true;
        }
        if (watched == ui->Edit1 && Edit1KeyDown(key->key())) return true;
        // Returning true also keeps Enter from reaching QDialog, which would press its default
        // button.
        if (watched == ui->DBGrid1 && isEnterKey(key->key())) {
            OkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
