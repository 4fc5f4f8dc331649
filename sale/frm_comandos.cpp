/*
 * Lists the kitchen commands in an editable grid and stores the selected ones in the sale on OK.
 * Each reload goes through list(), which replaces listed_ and rebuilds the grid in the same order,
 * so a grid row is also an index into listed_; editing, pictures, deleting and selecting depend on
 * that. The current row and the selection are separate: the first is what gets edited, pictured or
 * deleted, the second is what OK stores.
 */
#include "sale/frm_comandos.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "platform/touch_keyboard.h"
#include "sale/frm_menu.h"
#include "sale/item_additions.h"
#include "station/dm1.h"
#include "station/station_settings.h"
#include "ui_frm_comandos.h"

zv::ScreenInstance<TFrmComandos> FrmComandos;

namespace {

// These are the grid's column numbers. Their order must match the headers and the cells array in
// list().
enum Column { kOrdenacao, kComando, kValor };

}  // namespace

TFrmComandos::TFrmComandos(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmComandos>()) {
    ui->setupUi(this);
    ui->CheckBox1->setChecked(true);
    ui->DBGrid1->setSelectionMode(QAbstractItemView::MultiSelection);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TFrmComandos::Edit1KeyUp);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmComandos::SpeedButton2Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFrmComandos::CheckBox1Click);
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TFrmComandos::CheckBox2Click);
    // NoUpdate moves the current row without touching the selection; in multi-selection mode a
    // plain move could change what OK will store. The bounds hold at the ends: from row 0 the step
    // up gives -1 and max keeps 0.
    connect(ui->SpeedButton3, &QPushButton::clicked, this, [this] {
        ui->DBGrid1->setCurrentCell(std::max(0, ui->DBGrid1->currentRow() - 1), kComando,
                                    QItemSelectionModel::NoUpdate);
    });
    connect(ui->SpeedButton4, &QPushButton::clicked, this, [this] {
        ui->DBGrid1->setCurrentCell(std::min(ui->DBGrid1->rowCount() - 1, ui->DBGrid1->currentRow() + 1),
                                    kComando, QItemSelectionModel::NoUpdate);
    });
    connect(ui->DBGrid1, &QTableWidget::cellChanged, this, &TFrmComandos::cellEdited);
    connect(ui->DBGrid1, &QTableWidget::currentCellChanged, this, &TFrmComandos::showPicture);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmComandos::SpeedButton1Click);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TFrmComandos::SpeedButton5Click);
    connect(ui->BtnNovo, &QPushButton::clicked, this, &TFrmComandos::BtnNovoClick);
    connect(ui->BtnExcluir, &QPushButton::clicked, this, &TFrmComandos::BtnExcluirClick);
    keyboard_ = new zv::TouchKeyboard(ui->PanelTeclado);
    keyboard_->setTarget(ui->Edit1);
    auto* dock = new QVBoxLayout(ui->PanelTeclado);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->addWidget(keyboard_);
    ui->PanelTeclado->hide();
    ui->DBGrid1->installEventFilter(this);
}

TFrmComandos::~TFrmComandos() = default;

// FormShow is called here because no show event runs it; the options, permission and list must be
// ready before exec.
void TFrmComandos::showForCurrentItem() {
    FormShow();
    exec();
}

void TFrmComandos::FormShow() {
    // A set flag ticks its box, but a cleared one leaves the box as it stands.
    if (zv::station::flag(zv::intoItemFile())) ui->CheckBox1->setChecked(true);
    if (zv::station::flag(zv::additionRowsFile())) ui->CheckBox2->setChecked(true);
    // Must come before FormActivate, since list() uses readOnly_ to decide which cells can be
    // edited.
    if (!zv::mayEditCommands()) readOnly_ = true;
    FormActivate();
}

void TFrmComandos::FormActivate() {
    zv::emptyField(ui->Edit1);
    list(zv::kitchenCommands());
}

void TFrmComandos::Edit1KeyUp() { list(zv::kitchenCommands(ui->Edit1->text())); }

// filling_ is raised while the cells are made, because setItem emits cellChanged and cellEdited
// would otherwise save each cell as if the operator had typed it.
void TFrmComandos::list(std::vector<zv::KitchenCommand> commands) {
    listed_ = std::move(commands);
    filling_ = true;
    QTableWidget* t = ui->DBGrid1;
    t->clear();
    t->setColumnCount(3);
    t->setHorizontalHeaderLabels(
        {QStringLiteral("Ordem"), QStringLiteral("Comando"), QStringLiteral("Valor")});
    t->setRowCount(static_cast<int>(listed_.size()));
    for (int r = 0; r < static_cast<int>(listed_.size()); ++r) {
        const zv::KitchenCommand& c = listed_[r];
        const QString cells[] = {QString::number(c.ordenacao), c.comando,
                                 QString::fromStdString(c.valor.formatBR(2))};
        for (int col = kOrdenacao; col <= kValor; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Without the permission the command text and its value are locked, but the order
            // column stays editable.
            if (readOnly_ && col != kOrdenacao) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            t->setItem(r, col, item);
        }
    }
    // The first row becomes current but not selected, so OK stores nothing the operator did not
    // pick. A new search also comes through here and drops the earlier selection.
    t->clearSelection();
    if (!listed_.empty()) t->setCurrentCell(0, kComando, QItemSelectionModel::NoUpdate);
    filling_ = false;
}

// Works on a copy, and listed_ takes it only once it has been saved. Typing "abc" as a value fails
// to parse, so the error is shown, the save is skipped and the old command is kept.
void TFrmComandos::cellEdited(int row, int column) {
    if (filling_ || row < 0 || row >= static_cast<int>(listed_.size())) return;
    zv::KitchenCommand c = listed_[row];
    const QString text = ui->DBGrid1->item(row, column)->text().trimmed();
    bool ok = true;
    if (column == kOrdenacao) c.ordenacao = text.toInt(&ok);
    if (column == kComando) c.comando = text.toUpper();
    if (column == kValor) {
        const std::optional<Currency> v = Currency::parseBR(text.toStdString());
        ok = v.has_value();
        if (v) c.valor = *v;
    }
    if (!ok) zv::dialogs::error(QStringLiteral("'%1' não é um valor válido.").arg(text));
    if (!ok || !zv::saveKitchenCommand(c)) c = listed_[row];
    listed_[row] = c;
    // Queued because rebuilding the grid deletes the very item whose change signal is still being
    // handled. The reload also puts the old text back after a refused edit, and shows an accepted
    // one in its upper-case or formatted form.
    QMetaObject::invokeMethod(
        this, [this] { list(zv::kitchenCommands(ui->Edit1->text())); }, Qt::QueuedConnection);
}

// With no current row the pixmap stays null, which clears the previous command's picture.
void TFrmComandos::showPicture() {
    const int r = ui->DBGrid1->currentRow();
    QPixmap picture;
    if (r >= 0 && r < static_cast<int>(listed_.size()))
        picture.loadFromData(zv::commandPicture(listed_[r].id));
    ui->Image1->setPixmap(picture);
}

void TFrmComandos::SpeedButton1Click() {
    const int r = ui->DBGrid1->currentRow();
    if (r < 0 || r >= static_cast<int>(listed_.size())) return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Carregar imagem"), {},
                                                      QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty()) return;
    if (zv::storeCommandPicture(listed_[r].id, path)) showPicture();
}

namespace {

bool mayChangeCommands(bool readOnly) {
    if (!readOnly) return true;
    zv::dialogs::warning(QStringLiteral("Usuário sem permissão para alterar os comandos."));
    return false;
}

}  // namespace

void TFrmComandos::BtnNovoClick() {
    if (!mayChangeCommands(readOnly_)) return;
    const zv::DialogAnswer answer =
        zv::dialogs::inputAnswer(QStringLiteral("Novo comando"), QStringLiteral("Digite o novo comando"), {});
    if (!answer.accepted() || answer.text.trimmed().isEmpty()) return;
    const std::optional<qint64> id = zv::addKitchenCommand(answer.text);
    if (!id) return;
    // The search is emptied so that the new command is listed even if it does not match the text.
    // It is then found by its id, not by position, and its value cell is made current, ready for a
    // price.
    zv::emptyField(ui->Edit1);
    list(zv::kitchenCommands());
    for (int r = 0; r < static_cast<int>(listed_.size()); ++r)
        if (listed_[r].id == *id) ui->DBGrid1->setCurrentCell(r, kValor, QItemSelectionModel::NoUpdate);
}

void TFrmComandos::BtnExcluirClick() {
    if (!mayChangeCommands(readOnly_)) return;
    const int r = ui->DBGrid1->currentRow();
    if (r < 0 || r >= static_cast<int>(listed_.size())) return;
    if (!zv::dialogs::confirm(QStringLiteral("Excluir o comando %1?").arg(listed_[r].comando))) return;
    // Reloads with the search text still applied, so the operator stays in the same filtered list.
    if (zv::deleteKitchenCommand(listed_[r].id)) list(zv::kitchenCommands(ui->Edit1->text()));
}

void TFrmComandos::SpeedButton5Click() { ui->PanelTeclado->setVisible(ui->PanelTeclado->isHidden()); }

// Walks the list rather than the selection, so the result does not depend on the order of picking:
// rows 4 and then 1 come back as 1, 4.
std::vector<zv::KitchenCommand> TFrmComandos::selected() const {
    std::vector<zv::KitchenCommand> out;
    const QItemSelectionModel* sel = ui->DBGrid1->selectionModel();
    for (int r = 0; r < static_cast<int>(listed_.size()); ++r)
        if (sel->isRowSelected(r, {})) out.push_back(listed_[r]);
    return out;
}

// CheckBox1 decides whether the commands go into the current item or become rows of the sale. With
// no current item, or a sale that takes no items, the dialog stays open with the selection intact.
// An empty selection writes nothing and closes as accepted, because the outcome starts as Stored.
void TFrmComandos::SpeedButton2Click() {
    const std::vector<zv::KitchenCommand> chosen = selected();
    zv::CommandOutcome outcome = zv::CommandOutcome::Stored;
    if (!chosen.empty()) {
        if (ui->CheckBox1->isChecked()) {
            const std::optional<QVariant> key = zv::currentItemKey();
            if (!key) return;
            outcome = zv::storeCommandsInItem(*key, chosen, ui->CheckBox2->isChecked());
        } else {
            if (!zv::saleTakesItems()) return;
            outcome = zv::storeCommandsAsRows(DM1->Venda["Codigo"].asInt64(), chosen);
        }
    }
    // These two outcomes leave the dialog open and skip the recalculation.
    if (outcome == zv::CommandOutcome::Printed || outcome == zv::CommandOutcome::Stopped) return;
    if (FrmMenu) FrmMenu->CalcularClick();
    accept();
}

// A failed write is reported but the box keeps its new state. SpeedButton2Click reads the box and
// not the file, so the choice still applies.
void TFrmComandos::CheckBox1Click() {
    try {
        zv::station::setFlag(zv::intoItemFile(), ui->CheckBox1->isChecked());
    } catch (const zv::station::StationFileError& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
    }
}

void TFrmComandos::CheckBox2Click() {
    try {
        zv::station::setFlag(zv::additionRowsFile(), ui->CheckBox2->isChecked());
    } catch (const zv::station::StationFileError& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
    }
}

// Takes these keys before the grid does, whose own handling could change the selection. Enter
// confirms, Space toggles the current row and the arrows only move.
bool TFrmComandos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        QTableWidget* t = ui->DBGrid1;
        switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                SpeedButton2Click();
                return true;
            case Qt::Key_Space: {
                const int r = t->currentRow();
                // The whole row is toggled because selected() asks isRowSelected, which needs
                // every cell of the row.
                if (r >= 0)
                    t->selectionModel()->select(t->model()->index(r, 0),
                                                QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
                return true;
            }
            case Qt::Key_Up:
            case Qt::Key_Down: {
                // With five rows, Down on row 4 gives 5 and is held at 4, and Up on row 0 stays at
                // 0.
                const int r =
                    std::clamp(t->currentRow() + (k->key() == Qt::Key_Up ? -1 : 1), 0, t->rowCount() - 1);
                t->setCurrentCell(r, kComando, QItemSelectionModel::NoUpdate);
                return true;
            }
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
