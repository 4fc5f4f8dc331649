/*
 * Lets the operator pick extras for a sale item and remove those already stored. The two choosing
 * dialogs work alike: prepare takes the current item's key and its list, clicks and keys change
 * choice_, and refresh redraws the grid from listed_ and choice_. Nothing is stored until
 * Button1Click hands the key and the choices to the store functions; the totals are recalculated
 * only when rows were stored. The third dialog reads the stored rows and deletes the selected one.
 * In all three a grid row's index is also its index in the vector behind it.
 */
#include "sale/frm_adicionais.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "platform/db/dataset.h"
#include "platform/empty_field.h"
#include "sale/frm_comandos.h"
#include "sale/frm_menu.h"
#include "sale/item_additions.h"
#include "station/dm1.h"
#include "ui_frm_adicionail.h"
#include "ui_frm_adicionais.h"
#include "ui_frm_adicionais_diretos.h"
#include "ui_frm_menu.h"

zv::ScreenInstance<TFrmAdicionail> FrmAdicionail;
zv::ScreenInstance<TFrmAdicionais> FrmAdicionais;

namespace {

QString addOnMoney(Currency c) { return QString::fromStdString(c.formatBR(2)); }

// Rebuilds the whole grid but keeps the cursor near its old place: the row is noted before
// anything is cleared, then limited to the new size. With row 5 current and 3 new rows the cursor
// goes to row 2; with no current row (-1) it goes to row 0.
void fillTable(QTableWidget* t, const QStringList& headers, const std::vector<QStringList>& rows) {
    const int keep = t->currentRow();
    // clear() removes the header texts along with the cells, so the headers are set again on each
    // fill.
    t->clear();
    t->setColumnCount(static_cast<int>(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            t->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    // An empty list must skip this: std::clamp would get an upper bound of -1 below its lower
    // bound of 0, which is undefined.
    if (!rows.empty()) t->setCurrentCell(std::clamp(keep, 0, static_cast<int>(rows.size()) - 1), 0);
}

// A key of a choice grid: Space toggles the current row (as a touch on it
// does), Enter confirms.
// True when the key was used.
bool choiceGridKey(QEvent* event, const std::function<void()>& toggle, const std::function<void()>& ok) {
    // Only the press counts; the release of the same key goes on to the grid and does not toggle a
    // second time.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space) {
        toggle();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ok();
        return true;
    }
    return false;
}

// A choice grid a finger picks from: rows of a button's height, the
// description taking the width.
void touchChoiceGrid(QTableWidget* grid) {
    grid->setStyleSheet(QStringLiteral("QTableWidget { font-size: 13pt; }"));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(44);
}

// The totals belong to the main screen; when there is none, the stored rows simply stay without a
// recalculation.
void recalculate() {
    if (FrmMenu) FrmMenu->CalcularClick();
}

}  // namespace

// ------------------------------------------------------------ group dialog

TFrmAdicionail::TFrmAdicionail(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmAdicionail>()) {
    ui->setupUi(this);
    // Ends through OK or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // textEdited is emitted for typing, not for text set by code, so resetting the field in
    // FormShow starts no search and FormShow lists the group itself.
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TFrmAdicionail::Edit1KeyUp);
    connect(ui->DBCtrlGrid4, &QListWidget::itemClicked, this, &TFrmAdicionail::DBCtrlGrid4Click);
    // One touch on an add-on ticks it (or takes it off again): a touch
    // counter has no double click to spare.
    connect(ui->DBGrid1, &QTableWidget::cellClicked, this, &TFrmAdicionail::DBGrid1DblClick);
    touchChoiceGrid(ui->DBGrid1);
    connect(ui->Cima2, &QPushButton::clicked, this, &TFrmAdicionail::Cima2Click);
    connect(ui->Cima4, &QPushButton::clicked, this, &TFrmAdicionail::Cima4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmAdicionail::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmAdicionail::Button2Click);
    // The filter sees Space and Enter before the grid does, so that the grid's own handling of
    // these keys does not run as well.
    ui->DBGrid1->installEventFilter(this);
}

TFrmAdicionail::~TFrmAdicionail() = default;

void TFrmAdicionail::showForCurrentItem() {
    if (prepare()) exec();
}

// Without a current item it returns before changing anything. The key kept in item_ is the one
// Button1Click stores the add-ons under, so this must run before the dialog is shown.
bool TFrmAdicionail::prepare() {
    const std::optional<QVariant> key = zv::currentItemKey();
    if (!key) return false;
    item_ = *key;
    FormShow();
    return true;
}

void TFrmAdicionail::FormShow() {
    zv::Dataset& items = DM1->VendaDados;
    // The product code and the starting total come from the dataset's current row, not from item_,
    // so FormShow has to run while that row is still the item prepare took.
    choice_.start(zv::requiredAddOnUnits(items["CodigoProduto"].asString()),
                  items["ValorTotal"].asCurrency());
    zv::emptyField(ui->Edit1);
    ui->DBCtrlGrid4->clear();
    ui->DBCtrlGrid4->addItems(zv::addOnSubgroups());
    list(zv::groupAddOns());
}

void TFrmAdicionail::Edit1KeyUp() { list(zv::groupAddOns(ui->Edit1->text())); }

void TFrmAdicionail::DBCtrlGrid4Click() {
    if (QListWidgetItem* tile = ui->DBCtrlGrid4->currentItem()) list(zv::subgroupProducts(tile->text()));
}

// Search text and subgroup tiles both end here and replace only what is listed. choice_ is left
// alone, so an add-on ticked under one subgroup still counts while another is shown.
void TFrmAdicionail::list(std::vector<zv::AddOnProduct> products) {
    listed_ = std::move(products);
    refresh();
}

void TFrmAdicionail::refresh() {
    std::vector<QStringList> rows;
    for (const zv::AddOnProduct& p : listed_) {
        // The count is looked up by indice, not by row, since the same add-on can stand in another
        // row after a search. A count of 2 gives "*" and "2"; a count of 0 leaves both cells
        // blank.
        const int n = choice_.countOf(p.indice);
        rows.push_back({n > 0 ? QStringLiteral("*") : QString(), QString::number(p.indice), p.descricao,
                        addOnMoney(p.price), n > 0 ? QString::number(n) : QString()});
    }
    fillTable(ui->DBGrid1,
              {QStringLiteral("Selecionado"), QStringLiteral("Código"), QStringLiteral("Descrição"),
               QStringLiteral("Preço"), QStringLiteral("Quantidade")},
              rows);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ui->LbQtd->setText(zv::generalNumber(choice_.required()));
    ui->LbSoma->setText(QString::number(choice_.units()));
    ui->LbValor->setText(zv::generalNumber(choice_.value()));
    ui->LbItem->setText(addOnMoney(choice_.itemTotal()));
    ui->LbFinal->setText(addOnMoney(choice_.finalValue()));
}

// The pointer leads into listed_ and holds only until list() replaces that vector; null when no
// row is current, as in an empty grid.
const zv::AddOnProduct* TFrmAdicionail::current() const {
    const int r = ui->DBGrid1->currentRow();
    return r >= 0 && r < static_cast<int>(listed_.size()) ? &listed_[r] : nullptr;
}

// A click makes its cell current before cellClicked arrives, so mouse, touch and Space all work
// through the current row.
void TFrmAdicionail::DBGrid1DblClick() {
    if (const zv::AddOnProduct* p = current()) choice_.toggle(*p);
    refresh();
}

// refresh keeps the current row, so repeated presses go on raising the same add-on.
void TFrmAdicionail::Cima2Click() {
    if (const zv::AddOnProduct* p = current()) choice_.raise(*p);
    refresh();
}

void TFrmAdicionail::Cima4Click() {
    if (const zv::AddOnProduct* p = current()) choice_.lower(*p);
    refresh();
}

void TFrmAdicionail::Button1Click() {
    const bool formato72 = FrmMenu && FrmMenu->ui->CHForm->isChecked();
    switch (zv::storeGroupAddOns(item_, choice_, formato72)) {
        // The dialog stays open with the choices intact, so that the operator can add the units
        // still missing.
        case zv::AddOnStore::MissingUnits:
            return;
        // Both cases close the dialog without a recalculation, because no rows of the sale were
        // changed.
        case zv::AddOnStore::NothingChosen:
        case zv::AddOnStore::Refused:
            choice_.clear();
            QDialog::accept();
            return;
        case zv::AddOnStore::Stored:
            // The choices are dropped and the dialog is closed first; the main screen's
            // recalculation comes last, when the rows are already stored.
            choice_.clear();
            QDialog::accept();
            recalculate();
            return;
    }
}

void TFrmAdicionail::Button2Click() {
    choice_.clear();
    // The qualified call is needed: reject() is overridden to call this method, so a plain
    // reject() here would call itself without end. Through that override Esc also clears the
    // choices.
    QDialog::reject();
}

bool TFrmAdicionail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid1 && choiceGridKey(
                                      event, [this] { DBGrid1DblClick(); }, [this] { Button1Click(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------- product list

TFrmAdicionais::TFrmAdicionais(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmAdicionais>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    connect(ui->DBGrid1, &QTableWidget::cellClicked, this, &TFrmAdicionais::DBGrid1DblClick);
    touchChoiceGrid(ui->DBGrid1);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmAdicionais::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmAdicionais::Button2Click);
    ui->DBGrid1->installEventFilter(this);
}

TFrmAdicionais::~TFrmAdicionais() = default;

void TFrmAdicionais::showForCurrentItem() {
    if (prepare()) exec();
}

// The add-on list is read once here, by the product code of the current row; FormActivate and
// refresh then work from listed_ without reading it again.
bool TFrmAdicionais::prepare() {
    const std::optional<QVariant> key = zv::currentItemKey();
    if (!key) return false;
    item_ = *key;
    listed_ = zv::productAddOns(DM1->VendaDados["CodigoProduto"].asString());
    FormActivate();
    return true;
}

void TFrmAdicionais::FormActivate() {
    const std::optional<int> maximum = zv::listAddOnMaximum();
    // When no maximum can be read, the one already in choice_ is passed back in: after a use with
    // 3, a use without a value starts with 3 again.
    choice_.start(maximum.value_or(choice_.maximum()));
    ui->QTD->setText(QString::number(choice_.maximum()));
    refresh();
}

void TFrmAdicionais::refresh() {
    std::vector<QStringList> rows;
    for (const zv::ListAddOn& a : listed_)
        rows.push_back({choice_.isSelected(a.codigo) ? QStringLiteral("\u2714") : QStringLiteral("\u25a1"),
                        a.descricao, zv::generalNumber(a.quant), addOnMoney(a.valorUnit)});
    fillTable(ui->DBGrid1,
              {QStringLiteral("Sel."), QStringLiteral("Descrição"), QStringLiteral("Qtd."), QStringLiteral("Valor")},
              rows);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->QTD2->setText(QString::number(choice_.count()));
}

void TFrmAdicionais::DBGrid1DblClick() {
    const int r = ui->DBGrid1->currentRow();
    // A grid without a current row reports -1, and Space can arrive in that state, so the index is
    // checked before listed_ is read.
    if (r < 0 || r >= static_cast<int>(listed_.size())) return;
    choice_.toggle(listed_[r].codigo);
    refresh();
}

void TFrmAdicionais::Button1Click() {
    std::vector<zv::ListAddOn> chosen;
    // Walking listed_ gives the chosen add-ons in grid order, whatever order they were ticked in.
    for (const zv::ListAddOn& a : listed_)
        if (choice_.isSelected(a.codigo)) chosen.push_back(a);
    const zv::ListAddOnOptions options{formato72, withValue, ui->CheckBox1->isChecked()};
    const bool stored = zv::storeListAddOns(item_, chosen, options) == zv::AddOnStore::Stored;
    // The choices are cleared and the dialog closed whatever the result; only the recalculation
    // depends on stored, which is why it was noted beforehand.
    choice_.clear();
    QDialog::accept();
    if (stored) recalculate();
}

void TFrmAdicionais::Button2Click() {
    choice_.clear();
    // Qualified for the same reason as in the group dialog: the overridden reject() calls this
    // method.
    QDialog::reject();
}

bool TFrmAdicionais::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid1 && choiceGridKey(
                                      event, [this] { DBGrid1DblClick(); }, [this] { Button1Click(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ----------------------------------------------------------- additions grid

TFrmAdicionaisDiretos::TFrmAdicionaisDiretos(const QVariant& codigoItem, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmAdicionaisDiretos>()), item_(codigoItem) {
    ui->setupUi(this);
    connect(ui->OK, &QPushButton::clicked, this, &TFrmAdicionaisDiretos::OKClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog opened here is modal and may store further additions for the item, so the rows
    // are read again once it returns.
    connect(ui->SpeedAdic, &QPushButton::clicked, this, [this] {
        if (FrmAdicionail) FrmAdicionail->showForCurrentItem();
        FormShow();
    });
    connect(ui->SpeedExcecoes, &QPushButton::clicked, this, [this] {
        if (FrmComandos) FrmComandos->showForCurrentItem();
        FormShow();
    });
    // The rows are loaded during construction, so the grid is filled before the dialog is first
    // shown.
    FormShow();
}

TFrmAdicionaisDiretos::~TFrmAdicionaisDiretos() = default;

// rows_ and the grid are renewed together, which lets OKClick turn the selected row into the id of
// the stored addition.
void TFrmAdicionaisDiretos::FormShow() {
    rows_ = zv::itemAdditions(item_);
    std::vector<QStringList> rows;
    for (const zv::StoredAddition& a : rows_)
        rows.push_back(
            {a.descricao, zv::generalNumber(a.quant), addOnMoney(a.valorUnit), addOnMoney(a.valorTotal), a.tipo});
    fillTable(ui->DBGrid1,
              {QStringLiteral("Descrição"), QStringLiteral("Qtd."), QStringLiteral("Valor unit."),
               QStringLiteral("Total"), QStringLiteral("Tipo")},
              rows);
}

void TFrmAdicionaisDiretos::OKClick() {
    const int r = ui->DBGrid1->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    // When nothing was removed it stops here: sale, totals and grid stay as they were.
    if (!zv::removeAddition(item_, rows_[r].id)) return;
    if (FrmMenu) {
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        // The item is located last, after the reload and the recalculation, so that whichever row
        // these leave current, the sale's selection ends on this item again.
        DM1->VendaDados.locate(QStringLiteral("CodigoItem"), item_);
    }
    FormShow();
}
