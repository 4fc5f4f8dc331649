/*
 * Collects the flavours of one split item and hands them to writeFlavourOrder as a single order.
 * The station's count file decides how many slots are shown. A slot is filled either by looking up
 * its typed code on each key release or from the picker panel, and both ways write the same
 * widgets and the same entry of prices_. runOk then gathers codes, charge and crust, and closes
 * the dialog or starts it afresh.
 */
#include "sale/frm_codigos.h"

#include <QKeyEvent>
#include <QTableWidget>

#include "platform/empty_field.h"
#include "sale/current_sale.h"
#include "sale/frm_menu.h"
#include "sale/item_additions.h"
#include "station/station_settings.h"
#include "ui_frm_codigos.h"

namespace {

QString money(Currency c) { return QString::fromStdString(c.formatBR(2)); }

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TFrmCodigos::TFrmCodigos(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmCodigos>()) {
    ui->setupUi(this);
    ui->PanelBusca->hide();
    ui->DBGrid1->hide();
    ui->Borda->hide();
    for (int slot = 1; slot <= zv::kMaxFlavours; ++slot) codeField(slot)->installEventFilter(this);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButtonClick(1); });
    connect(ui->SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButtonClick(2); });
    connect(ui->SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButtonClick(3); });
    connect(ui->Buscar, &QPushButton::clicked, this, &TFrmCodigos::BuscarClick);
    connect(ui->DBCtrlGrid2, &QListWidget::itemClicked, this, &TFrmCodigos::DBCtrlGrid2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmCodigos::Button1Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFrmCodigos::CheckBox1Click);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TFrmCodigos::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ui->DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
}

TFrmCodigos::~TFrmCodigos() = default;

// Slots count from 1, while prices_ is indexed by slot - 1. Any number other than 1 or 2 gives the
// third field here and in the two methods below, so callers must stay within 1 to 3.
QLineEdit* TFrmCodigos::codeField(int slot) const {
    return slot == 1 ? ui->Edit1 : slot == 2 ? ui->Edit2 : ui->Edit3;
}
QLabel* TFrmCodigos::descriptionLabel(int slot) const {
    return slot == 1 ? ui->LbDesc1 : slot == 2 ? ui->LbDesc2 : ui->LbDesc3;
}
QLabel* TFrmCodigos::priceLabel(int slot) const {
    return slot == 1 ? ui->LbPreco1 : slot == 2 ? ui->LbPreco2 : ui->LbPreco3;
}

void TFrmCodigos::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// Runs on every show, and again from runOk when an order confirmed by Enter was not written.
void TFrmCodigos::FormActivate() {
    for (int slot = 1; slot <= zv::kMaxFlavours; ++slot) {
        codeField(slot)->clear();
        descriptionLabel(slot)->clear();
    }
    ui->Borda->setText(QStringLiteral("0"));
    const QString stored = zv::station::value(zv::flavourCountFile()).value_or(QString());
    ui->LbQtd->setText(stored);
    bool whole = false;
    const int n = stored.toInt(&whole);
    // A missing file or text that is not a whole number counts as 1, while "2" gives 2. count_
    // keeps the number as read because runOk passes it on with the order; only the display uses
    // the result of shownSlots.
    count_ = whole ? n : 1;
    const int shown = zv::shownSlots(count_);
    for (int slot = 1; slot <= zv::kMaxFlavours; ++slot) {
        for (QWidget* w :
             {static_cast<QWidget*>(codeField(slot)), static_cast<QWidget*>(descriptionLabel(slot)),
              static_cast<QWidget*>(priceLabel(slot))})
            w->setVisible(slot <= shown);
    }
    ui->SpeedButton2->setVisible(shown >= 2);
    ui->LabelV2->setVisible(shown >= 2);
    ui->SpeedButton3->setVisible(shown >= 3);
    ui->LabelV3->setVisible(shown >= 3);
    ui->LbValor->setText(money(charge_));
    ui->Edit1->setFocus();
}

// The lookup runs on every release, not just Enter, so price and description follow the text as it
// is typed. A code that is not found sets the price to zero and empties the description, so an
// earlier product's price does not stay in the slot.
void TFrmCodigos::EditKeyUp(int slot, int key) {
    const zv::ProductRow p = zv::flavourByCode(codeField(slot)->text());
    prices_[slot - 1] = p.found() ? p.precoVendaVarR : Currency();
    priceLabel(slot)->setText(money(prices_[slot - 1]));
    descriptionLabel(slot)->setText(p.found() ? p.descricao : QString());
    if (!isEnter(key)) return;
    // With two slots shown, Enter in slot 1 moves to slot 2, and Enter in slot 2 confirms the
    // order.
    if (slot < zv::shownSlots(count_))
        codeField(slot + 1)->setFocus();
    else
        runOk(true);
}

void TFrmCodigos::Edit2Enter() {
    if (ui->Edit1->text().isEmpty()) ui->Edit1->setFocus();
}

// The slot is remembered for Button1Click, which fills it. The product rows are emptied too, so a
// result from an earlier search cannot be taken for this slot.
void TFrmCodigos::SpeedButtonClick(int slot) {
    pickerSlot_ = slot;
    zv::emptyField(ui->EditBusca);
    ui->DBCtrlGrid2->clear();
    ui->DBCtrlGrid2->addItems(zv::productGroupNames());
    showPicked({});
    ui->PanelBusca->show();
}

void TFrmCodigos::BuscarClick() { showPicked(zv::pickerProducts({}, ui->EditBusca->text())); }

void TFrmCodigos::DBCtrlGrid2Click() {
    if (QListWidgetItem* tile = ui->DBCtrlGrid2->currentItem()) showPicked(zv::pickerProducts(tile->text()));
}

// Row r of the grid is picked_[r], and Button1Click relies on that to find the product. Reordering
// the grid alone, by sorting for example, would put the wrong product into the slot.
void TFrmCodigos::showPicked(std::vector<zv::PickerProduct> products) {
    picked_ = std::move(products);
    QTableWidget* t = ui->DBGrid2;
    t->clear();
    t->setColumnCount(6);
    t->setHorizontalHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Código de barras"),
                                  QStringLiteral("Preço"), QStringLiteral("Preço 2"), QStringLiteral("Marca"),
                                  QStringLiteral("Qtd. Estoque")});
    t->setRowCount(static_cast<int>(picked_.size()));
    for (int r = 0; r < static_cast<int>(picked_.size()); ++r) {
        const zv::PickerProduct& p = picked_[r];
        const QString cells[] = {
            p.product.descricao,          p.codBarras, money(p.product.precoVendaVarR),
            money(p.product.precoVendaR), p.marca,     zv::plainQuantity(p.product.qtdEstoque)};
        for (int c = 0; c < 6; ++c) t->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!picked_.empty()) t->setCurrentCell(0, 0);
}

// Setting the code field from here causes no key release, so EditKeyUp does not run and the price
// and description must be set alongside it. With no valid row the slot stays as it was and the
// panel just closes.
void TFrmCodigos::Button1Click() {
    const int r = ui->DBGrid2->currentRow();
    if (pickerSlot_ >= 1 && r >= 0 && r < static_cast<int>(picked_.size())) {
        const zv::PickerProduct& p = picked_[r];
        prices_[pickerSlot_ - 1] = p.product.precoVendaVarR;
        priceLabel(pickerSlot_)->setText(money(p.product.precoVendaVarR));
        descriptionLabel(pickerSlot_)->setText(p.product.descricao);
        codeField(pickerSlot_)->setText(p.codBarras);
    }
    ui->PanelBusca->hide();
}

void TFrmCodigos::CheckBox1Click() {
    if (!ui->CheckBox1->isChecked()) {
        ui->DBGrid1->hide();
        return;
    }
    // Read again on each tick, in the order of the grid's rows, because runOk uses the grid's row
    // as an index into crusts_.
    crusts_ = zv::crustList();
    QTableWidget* t = ui->DBGrid1;
    t->clear();
    t->setColumnCount(2);
    t->setHorizontalHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Preço")});
    t->setRowCount(static_cast<int>(crusts_.size()));
    for (int r = 0; r < static_cast<int>(crusts_.size()); ++r) {
        t->setItem(r, 0, new QTableWidgetItem(crusts_[r].second.descricao));
        t->setItem(r, 1, new QTableWidgetItem(money(crusts_[r].second.price)));
    }
    // Selecting the row also makes it current, so a crust is already chosen when the operator
    // ticks the box and goes straight to OK.
    if (!crusts_.empty()) t->selectRow(0);
    t->show();
}

void TFrmCodigos::OKBtnClick() { runOk(false); }

// fromEnter matters only when the order was not written: Enter empties the slots for another try,
// while the button closes the dialog as rejected.
void TFrmCodigos::runOk(bool fromEnter) {
    zv::FlavourOrder order;
    order.count = count_;
    // Hidden slots are included, so the code of slot n is at index n - 1 whatever the count is.
    for (int slot = 1; slot <= zv::kMaxFlavours; ++slot) order.codes.push_back(codeField(slot)->text());
    // The previous charge is an input as well as the result, so a second run in the same dialog
    // starts from the value the first one left.
    charge_ = zv::valueToCharge(charge_, {prices_[0], prices_[1], prices_[2]});
    ui->LbValor->setText(money(charge_));
    order.charge = charge_;
    const int crustRow = ui->DBGrid1->currentRow();
    // The row alone is not enough: unticking the box only hides the grid, which keeps its current
    // row.
    if (ui->CheckBox1->isChecked() && crustRow >= 0 && crustRow < static_cast<int>(crusts_.size())) {
        order.crust = crusts_[crustRow].second;
        ui->Borda->setText(QStringLiteral("1"));
    }
    const zv::FlavourOutcome outcome = zv::writeFlavourOrder(order);
    if (outcome == zv::FlavourOutcome::Written) {
        written_ = true;
        if (FrmMenu) FrmMenu->CalcularClick();
        accept();
        return;
    }
    if (fromEnter) {
        FormActivate();
        return;
    }
    reject();
}

bool TFrmCodigos::eventFilter(QObject* watched, QEvent* event) {
    for (int slot = 1; slot <= zv::kMaxFlavours; ++slot) {
        if (watched != codeField(slot)) continue;
        // By the time of the release the field has already taken the character, so the lookup sees
        // the new text. Only Enter is swallowed; other releases go on to the field.
        if (event->type() == QEvent::KeyRelease) {
            EditKeyUp(slot, static_cast<QKeyEvent*>(event)->key());
            return isEnter(static_cast<QKeyEvent*>(event)->key());
        }
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)->key()))
            return true;  // Enter is handled on release, not by the dialog's default button
        // Slot 2 sends the focus back while slot 1 is empty, so the first flavour is entered
        // first.
        if (event->type() == QEvent::FocusIn && slot == 2) Edit2Enter();
    }
    return QDialog::eventFilter(watched, event);
}
