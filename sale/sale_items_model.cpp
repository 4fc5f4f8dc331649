/*
 * Presents a sale's item dataset as a table for a view, with further columns for adding, removing
 * and deleting. One listener receives the dataset's events and passes on the current row, follows
 * a single-row change in place, or rebuilds everything. rows_ and panels_ describe what the view
 * was last told, so they change together between the begin and end calls. A row's panel is painted
 * when first needed and kept until that row changes or the model is reset.
 */
#include "sale/sale_items_model.h"

#include <QDateTime>

#include "platform/core/currency.h"
#include "platform/db/dataset.h"
#include "sale/current_sale.h"
#include "sale/touch_entry.h"

namespace zv {

namespace {

// Indexed by column, so the names must stand in the order of the columns up to Time; the add,
// remove and delete columns have no field.
const char* const kFields[SaleItemsModel::Time + 1] = {"Descricao", "Quant", "ValorUnit", "ValorTotal",
                                                       "Data"};

// A value that does not normalize to a decimal gives a blank cell, not a zero.
QString moneyCell(const QVariant& v, int decimals) {
    const QVariant c = Dialect::normalize(v, FieldKind::Decimal);
    if (!c.isValid()) return QString();
    return QString::fromStdString(c.value<Currency>().formatBR(decimals));
}

}  // namespace

SaleItemsModel::SaleItemsModel(QObject* parent) : QAbstractTableModel(parent) {}

// The listener captures this, so it must be taken off before the model goes. A dataset still set
// here must therefore still exist.
SaleItemsModel::~SaleItemsModel() { setDataset(nullptr); }

void SaleItemsModel::setDataset(Dataset* items) {
    if (items_ && token_) items_->removeListener(token_);
    items_ = items;
    token_ = 0;
    if (items_)
        token_ = items_->addListener([this](Dataset& ds, Dataset::Event e) {
            // State and value events are passed over; an event without a branch of its own
            // rebuilds the table.
            if (e == Dataset::Event::Scrolled)
                emit currentRowChanged(ds.currentIndex());
            else if (e == Dataset::Event::RowsChanged)
                followRow(ds.rowChange());
            else if (e != Dataset::Event::StateChanged && e != Dataset::Event::ValueChanged)
                refresh();
        });
    refresh();
}

void SaleItemsModel::followRow(const Dataset::RowChange& change) {
    using Kind = Dataset::RowChange::Kind;
    const int now = items_->isOpen() ? items_->recordCount() : 0;
    const int row = change.row;
    // The dataset has already changed while rows_ still holds the old count. With 3 rows shown, an
    // insertion at row 3 fits if the dataset now has 4; if it has 5, one insertion does not
    // explain the difference.
    const bool fits = row >= 0 && (change.kind == Kind::Inserted   ? row < now && now == rows_ + 1
                                   : change.kind == Kind::Removed ? row < rows_ && now == rows_ - 1
                                                                  : row < now && now == rows_);
    // A change that does not match the rows shown: everything again.
    if (!fits) {
        refresh();
        return;
    }
    switch (change.kind) {
        case Kind::Inserted:
            beginInsertRows({}, row, row);
            rows_ = now;
            // The other rows keep their painted panels, which move along with them.
            panels_.insert(panels_.begin() + row, std::nullopt);
            endInsertRows();
            break;
        case Kind::Removed:
            beginRemoveRows({}, row, row);
            rows_ = now;
            panels_.erase(panels_.begin() + row);
            endRemoveRows();
            break;
        case Kind::Updated:
            // Dropped before the signal, since a view may ask for the cells at once and would get
            // the old panel.
            panels_[static_cast<std::size_t>(row)].reset();
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
            break;
    }
}

void SaleItemsModel::setPanelPainter(std::function<PanelTotal(int row)> painter) {
    painter_ = std::move(painter);
    // Also throws away the panels made by the former painter.
    refresh();
}

void SaleItemsModel::setDeletePicture(const QPixmap& picture) {
    deletePicture_ = picture;
    refresh();
}

void SaleItemsModel::refresh() {
    beginResetModel();
    for (int c = 0; c <= Time; ++c)
        fields_[c] = items_ && items_->isOpen() ? items_->fieldIndex(QString::fromLatin1(kFields[c])) : -1;
    rows_ = items_ && items_->isOpen() ? items_->recordCount() : 0;
    panels_.assign(static_cast<std::size_t>(rows_), std::nullopt);
    endResetModel();
    // Sent after the reset, because a view loses its current row when its model is reset.
    if (items_ && items_->isOpen()) emit currentRowChanged(items_->currentIndex());
}

int SaleItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int SaleItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Null without a painter or for a row out of range. The pointer leads into panels_, so it must not
// be kept past the next change or refresh of the rows.
const PanelTotal* SaleItemsModel::panel(int row) const {
    if (!painter_ || row < 0 || row >= static_cast<int>(panels_.size())) return nullptr;
    std::optional<PanelTotal>& p = panels_[static_cast<std::size_t>(row)];
    if (!p) p = painter_(row);
    return &*p;
}

QVariant SaleItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !items_) return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        if (column == Description) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (column >= Time) return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::DecorationRole && column == Delete && !deletePicture_.isNull()) return deletePicture_;
    if (role == Qt::ToolTipRole) {
        switch (column) {
            case AddUnit:
                return QStringLiteral("Adicionar uma unidade");
            case RemoveUnit:
                return QStringLiteral("Retirar uma unidade");
            case Delete:
                return QStringLiteral("Excluir o item");
            case Description: {
                // When the item was entered.
                const QVariant t =
                    Dialect::normalize(items_->valueAt(index.row(), fields_[Time]), FieldKind::DateTime);
                return itemTimeHint(t.toDateTime());
            }
            default:
                return {};
        }
    }
    if (role != Qt::DisplayRole) return {};
    // The add, remove and delete columns return from this switch, before fields_ is indexed, which
    // is filled only up to Time.
    switch (column) {
        case AddUnit:
            return QStringLiteral("+");
        case RemoveUnit:
            return QStringLiteral("−");
        case Delete:
            // With a picture set, the decoration role supplies the cell's content and the text
            // stays blank.
            return deletePicture_.isNull() ? QStringLiteral("✕") : QString();
        default:
            break;
    }
    const QVariant v = items_->valueAt(index.row(), fields_[column]);
    const PanelTotal* p = panel(index.row());
    switch (column) {
        case Description:
            // Add-ons go on a new line below the description, within the same cell.
            return p && p->withAddOns ? v.toString() + QLatin1Char('\n') + p->addOns : v.toString();
        case Quantity: {
            const QVariant c = Dialect::normalize(v, FieldKind::Decimal);
            return c.isValid() ? plainQuantity(c.value<Currency>()) : QString();
        }
        case Time: {
            const QVariant t = Dialect::normalize(v, FieldKind::DateTime);
            return t.isValid() ? t.toDateTime().toString(QStringLiteral("hh:mm")) : QString();
        }
        default:
            return moneyCell(v, 2);
    }
}

QVariant SaleItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Description:
            return QStringLiteral("Produto");
        case Quantity:
            return QStringLiteral("Qtd.");
        case UnitPrice:
            return QStringLiteral("Unitário");
        case Total:
            return QStringLiteral("Total");
        case Time:
            return QStringLiteral("Hora");
        default:
            return {};
    }
}

}  // namespace zv
