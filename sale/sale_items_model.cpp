#include "sale/sale_items_model.h"

#include "platform/core/currency.h"
#include "platform/db/dataset.h"
#include "sale/current_sale.h"

namespace zv {

namespace {

const char* const kFields[SaleItemsModel::ColumnCount] = {"Descricao", "Quant", "ValorUnit", "ValorTotal"};

QString money(const QVariant& v, int decimals) {
    const QVariant c = Dialect::normalize(v, FieldKind::Decimal);
    if (!c.isValid()) return QString();
    return QString::fromStdString(c.value<Currency>().formatBR(decimals));
}

}  // namespace

SaleItemsModel::SaleItemsModel(QObject* parent) : QAbstractTableModel(parent) {}

SaleItemsModel::~SaleItemsModel() { setDataset(nullptr); }

void SaleItemsModel::setDataset(Dataset* items) {
    if (items_ && token_) items_->removeListener(token_);
    items_ = items;
    token_ = 0;
    if (items_)
        token_ = items_->addListener([this](Dataset& ds, Dataset::Event e) {
            if (e == Dataset::Event::Scrolled)
                emit currentRowChanged(ds.currentIndex());
            else if (e != Dataset::Event::StateChanged && e != Dataset::Event::ValueChanged)
                refresh();
        });
    refresh();
}

void SaleItemsModel::refresh() {
    beginResetModel();
    for (int c = 0; c < ColumnCount; ++c)
        fields_[c] = items_ && items_->isOpen() ? items_->fieldIndex(QString::fromLatin1(kFields[c])) : -1;
    endResetModel();
    if (items_ && items_->isOpen()) emit currentRowChanged(items_->currentIndex());
}

int SaleItemsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !items_ || !items_->isOpen()) return 0;
    return items_->recordCount();
}

int SaleItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SaleItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !items_) return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == Description ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                     : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const QVariant v = items_->valueAt(index.row(), fields_[column]);
    switch (column) {
        case Description:
            return v.toString();
        case Quantity: {
            const QVariant c = Dialect::normalize(v, FieldKind::Decimal);
            return c.isValid() ? plainQuantity(c.value<Currency>()) : QString();
        }
        default:
            return money(v, 2);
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
        default:
            return {};
    }
}

}  // namespace zv
