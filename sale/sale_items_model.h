// The items of the current sale as the main screen's item lists show them:
// description, quantity, unit price and total of each row of a dataset on
// VendaDados, read-only. Follows the dataset: reopening, posting and
// deleting rows refresh the view, and the dataset's current row is the
// view's current row.
#pragma once

#include <QAbstractTableModel>

namespace zv {

class Dataset;

class SaleItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Description, Quantity, UnitPrice, Total, ColumnCount };

    explicit SaleItemsModel(QObject* parent = nullptr);
    ~SaleItemsModel() override;

    // The dataset shown (not owned; it must outlive the model or be
    // detached with setDataset(nullptr)).
    void setDataset(Dataset* items);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The dataset's current row changed (-1: none).
    void currentRowChanged(int row);

private:
    void refresh();

    Dataset* items_ = nullptr;
    int token_ = 0;
    int fields_[ColumnCount] = {-1, -1, -1, -1};
};

}  // namespace zv
