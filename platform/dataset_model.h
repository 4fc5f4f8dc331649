// A grid's view of a dataset: chosen fields as columns, one row per row of
// the dataset, money shown as "1.234,56", quantities in their shortest form
// ("1", "0,5", "2,25"). Follows the dataset (reopening,
// posting and deleting refresh the view). Columns marked editable take the
// operator's text: a money column reads it as a typed amount ("90",
// "1.234,5"; platform/core/typed_amount.h: no sign, no letters, at most two
// decimals; an emptied cell is 0), and the row is posted at once; text
// that is not such an amount is refused with a message through the dialog
// service, naming the amount as setAmountName() says.
#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace zv {

class Dataset;

class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Text, Money, Quantity };
    struct Column {
        QString field;
        QString title;
        Kind kind = Kind::Text;
        bool editable = false;
        // A second field shown on a line of its own under the first (the
        // cell holds both; not editable), shown as `belowKind` (none: as the
        // first).
        QString below = {};
        std::optional<Kind> belowKind = {};
    };

    explicit DatasetTableModel(std::vector<Column> columns, QObject* parent = nullptr);
    ~DatasetTableModel() override;

    // The dataset shown (not owned; it must outlive the model or be
    // detached with setDataset(nullptr)).
    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    const std::vector<Column>& columns() const { return columns_; }
    // How a refusal of a typed amount names a row's amount: `opening` and
    // the row's `field` ("O valor" and FormaPGTO: "O valor de CARTAO");
    // "O valor" when not set.
    void setAmountName(const QString& opening, const QString& field) {
        amountOpening_ = opening;
        amountField_ = field;
    }
    // How many texts the editable columns refused so far (a caller that
    // saves a cell tells from it whether the text was taken).
    int refusals() const { return refusals_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void refresh();

    std::vector<Column> columns_;
    std::vector<int> fields_;
    std::vector<int> below_;
    Dataset* dataset_ = nullptr;
    int token_ = 0;
    bool writing_ = false;
    QString amountOpening_ = QStringLiteral("O valor");
    QString amountField_;
    int refusals_ = 0;
};

}  // namespace zv

namespace zv {

// Labels that show fields of a dataset's current row and follow it (opened,
// moved, posted). Unbound when destroyed.
class DatasetLabels : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Money, DateTime };

    explicit DatasetLabels(QObject* parent = nullptr);
    ~DatasetLabels() override;

    void bind(QLabel* label, const QString& field, Kind kind = Kind::Text);
    // The dataset shown (not owned); nullptr unbinds.
    void setDataset(Dataset* dataset);
    void refresh();

private:
    struct Binding {
        QPointer<QLabel> label;
        QString field;
        Kind kind;
    };
    std::vector<Binding> bindings_;
    Dataset* dataset_ = nullptr;
    int token_ = 0;
};

}  // namespace zv
