// The items of the current sale as the main screen's item lists show them:
// description, quantity, unit price, total and time of each row of a dataset
// on VendaDados, read-only, and the panel buttons of each item (add a unit,
// remove a unit, delete). Follows the dataset: a reopened dataset refreshes
// the whole view, a row posted, read again or deleted only that row; the
// dataset's current row is the view's current row.
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>

#include <functional>
#include <vector>

#include "platform/db/dataset.h"
#include "sale/item_changes.h"

namespace zv {

class SaleItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Description, Quantity, UnitPrice, Total, Time, AddUnit, RemoveUnit, Delete, ColumnCount };

    explicit SaleItemsModel(QObject* parent = nullptr);
    ~SaleItemsModel() override;

    // The dataset shown (not owned; it must outlive the model or be
    // detached with setDataset(nullptr)).
    void setDataset(Dataset* items);
    // What a row's panel shows beside its own total (the add-ons of the
    // item); asked once per row after each refresh. None: nothing is added.
    void setPanelPainter(std::function<PanelTotal(int row)> painter);
    // The picture of the delete button (empty: a cross).
    void setDeletePicture(const QPixmap& picture);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The dataset's current row changed (-1: none).
    void currentRowChanged(int row);

private:
    void refresh();
    void followRow(const Dataset::RowChange& change);
    const PanelTotal* panel(int row) const;

    Dataset* items_ = nullptr;
    // The rows the views know of: the dataset's count after the last
    // change told to them.
    int rows_ = 0;
    int token_ = 0;
    int fields_[Time + 1] = {-1, -1, -1, -1, -1};
    std::function<PanelTotal(int row)> painter_;
    mutable std::vector<std::optional<PanelTotal>> panels_;
    QPixmap deletePicture_;
};

}  // namespace zv
