/*
 * Shows a dataset in two ways: as a table with one row per record, and as labels that follow the
 * current record. Both register a listener on the dataset and answer its events with a refresh
 * that reads values again; the table stores just the field indexes. An edit goes the other way,
 * through setData: the text is checked for the column's kind, then the row is put in edit, set and
 * posted. The listener captures the object, so it has to be removed before the object or the
 * dataset goes away.
 */
#include "platform/dataset_model.h"

#include <stdexcept>

#include <QLabel>

#include "platform/core/currency.h"
#include "platform/core/typed_amount.h"
#include "platform/core/validators.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"

namespace zv {

namespace {

// A value that normalizes to nothing gives an empty text, not "0,00", so a missing amount can be
// told from zero.
QString moneyText(const QVariant& v) {
    const QVariant c = Dialect::normalize(v, FieldKind::Decimal);
    return c.isValid() ? QString::fromStdString(c.value<Currency>().formatBR(2)) : QString();
}

// The plain form has a decimal point, shown here as a comma: "2.25" becomes "2,25".
QString quantityText(const QVariant& v) {
    const QVariant c = Dialect::normalize(v, FieldKind::Decimal);
    return c.isValid() ? QString::fromStdString(c.value<Currency>().toPlainString()).replace(QLatin1Char('.'),
                                                                                              QLatin1Char(','))
                       : QString();
}

// The number kinds are handled before the null test because their own functions deal with missing
// values.
QString cellText(const QVariant& v, DatasetTableModel::Kind kind) {
    if (kind == DatasetTableModel::Kind::Money) return moneyText(v);
    if (kind == DatasetTableModel::Kind::Quantity) return quantityText(v);
    if (v.isNull()) return QString();
    // Dates as the operator writes them, the time only when there is one.
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime when = v.toDateTime();
        // Midnight is taken as no time given: 5 March at 00:00:00 shows as "05/03" and the year,
        // at 08:30:00 with the time after it.
        return when.time() == QTime(0, 0) ? when.toString(QStringLiteral("dd/MM/yyyy"))
                                          : when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    return v.toString();
}

}  // namespace

// fields_ and below_ run parallel to columns_, with -1 for no field. Their sizes are read from
// columns_ after the move, which works because the class declares columns_ first.
DatasetTableModel::DatasetTableModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      fields_(columns_.size(), -1),
      below_(columns_.size(), -1) {}

DatasetTableModel::~DatasetTableModel() { setDataset(nullptr); }

void DatasetTableModel::setDataset(Dataset* dataset) {
    // The token belongs to the old dataset, so it is given back before the pointer changes.
    if (dataset_ && token_) dataset_->removeListener(token_);
    dataset_ = dataset;
    token_ = 0;
    if (dataset_)
        token_ = dataset_->addListener([this](Dataset&, Dataset::Event e) {
            // These three events leave the set of rows as it was. writing_ holds back the reset
            // while setData posts, since a reset would invalidate the index in use and the view's
            // selection; setData announces the changed row itself.
            if (!writing_ && e != Dataset::Event::Scrolled && e != Dataset::Event::StateChanged &&
                e != Dataset::Event::ValueChanged)
                refresh();
        });
    refresh();
}

void DatasetTableModel::refresh() {
    // Field positions may differ after a reopening, so names are looked up again. It is done
    // inside the reset so that views drop what they held for the old layout.
    beginResetModel();
    const bool open = dataset_ && dataset_->isOpen();
    for (size_t c = 0; c < columns_.size(); ++c) {
        fields_[c] = open ? dataset_->fieldIndex(columns_[c].field) : -1;
        below_[c] = open && !columns_[c].below.isEmpty() ? dataset_->fieldIndex(columns_[c].below) : -1;
    }
    endResetModel();
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children in a table, so a valid parent has no rows; columnCount follows the
    // same rule.
    if (parent.isValid() || !dataset_ || !dataset_->isOpen()) return 0;
    return dataset_->recordCount();
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    // A negative index means the dataset was closed or lacks the field at the last refresh; the
    // cell is then empty.
    if (!index.isValid() || !dataset_ || fields_[index.column()] < 0) return {};
    const Column& col = columns_[index.column()];
    if (role == Qt::TextAlignmentRole)
        return col.kind == Kind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                      : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QString text = cellText(dataset_->valueAt(index.row(), fields_[index.column()]), col.kind);
    // The second line is for display; the edit role gets the first field alone.
    if (below_[index.column()] < 0 || role == Qt::EditRole) return text;
    return text + QLatin1Char('\n') +
           cellText(dataset_->valueAt(index.row(), below_[index.column()]), col.belowKind.value_or(col.kind));
}

// Takes one cell from typed text to a posted row. The dataset moves to that row first, so it stays
// the current one even when the text is refused. Each return after writing_ is set clears it
// again, and a refusal before edit() leaves the row out of edit state.
bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !dataset_ || fields_[index.column()] < 0) return false;
    const Column& col = columns_[index.column()];
    if (!col.editable || !col.below.isEmpty()) return false;
    const QString text = value.toString().trimmed();
    writing_ = true;
    bool ok = false;
    try {
        dataset_->moveTo(index.row());
        if (col.kind == Kind::Money) {
            const std::string typed = text.toStdString();
            const TypedAmount amount = text.isEmpty() ? TypedAmount{} : readTypedAmount(typed);
            if (!amount) {
                // Cleared before the message, so that dataset events arriving while it is shown
                // refresh the view again.
                writing_ = false;
                ++refusals_;
                // Without a naming field, or when the dataset lacks it, the refusal uses the
                // opening alone.
                const int naming = amountField_.isEmpty() ? -1 : dataset_->fieldIndex(amountField_);
                const QString what =
                    naming < 0 ? amountOpening_
                               : amountOpening_ + QStringLiteral(" de ") +
                                     dataset_->valueAt(index.row(), naming).toString();
                dialogs::error(QString::fromStdString(typedAmountRefusal(amount, what.toStdString(), typed)));
                return false;
            }
            dataset_->edit();
            dataset_->field(fields_[index.column()]).setCurrency(amount.value);
        } else if (col.kind != Kind::Text) {
            // Stays empty when the text cannot be read or overflows, and both end in the same
            // refusal. An emptied cell is zero.
            std::optional<Currency> amount;
            try {
                amount = text.isEmpty() ? std::optional<Currency>(Currency()) : Currency::parseAny(text.toStdString());
            } catch (const std::overflow_error&) {
                // Digits beyond what money holds are no value either.
            }
            if (!amount) {
                writing_ = false;
                ++refusals_;
                dialogs::error(QStringLiteral("'%1' não é um valor válido").arg(text));
                return false;
            }
            dataset_->edit();
            dataset_->field(fields_[index.column()]).setCurrency(*amount);
        } else {
            // Never cut: a text longer than its column, or with a control
            // character, is refused with the column's limit.
            const int size = dataset_->fieldDef(fields_[index.column()]).size;
            // With a column size of 40, a text of 41 characters is refused; a column that gives no
            // size gets the limit of 100000.
            const std::string problem =
                TZvValidador::ValidarTexto(col.title.toStdString(), text.toStdString(),
                                           size > 0 ? static_cast<std::size_t>(size) : 100000);
            if (!problem.empty()) {
                writing_ = false;
                ++refusals_;
                dialogs::error(QString::fromStdString(problem));
                return false;
            }
            dataset_->edit();
            dataset_->field(fields_[index.column()]).setString(text);
        }
        dataset_->post();
        ok = true;
    } catch (const DbError& e) {
        // Drops the half-made change before the message. writing_ is still true here, so the
        // cancel does not reset the view.
        if (dataset_->isEditing()) dataset_->cancel();
        writing_ = false;
        ++refusals_;
        dialogs::error(e.message());
        return false;
    }
    writing_ = false;
    // The whole row is announced, not just the cell, because posting may change other fields of it
    // and the listener was held back.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return ok;
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && columns_[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return columns_[section].title;
}

}  // namespace zv

namespace zv {

DatasetLabels::DatasetLabels(QObject* parent) : QObject(parent) {}

DatasetLabels::~DatasetLabels() {
    // The labels may be gone already: only the listener is removed.
    if (dataset_ && token_) dataset_->removeListener(token_);
}

void DatasetLabels::bind(QLabel* label, const QString& field, Kind kind) {
    // What a field holds is shown as written, never read as markup.
    label->setTextFormat(Qt::PlainText);
    // Shown at once, so bind and setDataset may be called in either order.
    bindings_.push_back({label, field, kind});
    refresh();
}

void DatasetLabels::setDataset(Dataset* dataset) {
    if (dataset_ && token_) dataset_->removeListener(token_);
    dataset_ = dataset;
    token_ = 0;
    if (dataset_)
        token_ = dataset_->addListener([this](Dataset&, Dataset::Event e) {
            // Scrolled is let through here, unlike in the table, because a move to another record
            // changes what the labels show.
            if (e != Dataset::Event::StateChanged && e != Dataset::Event::ValueChanged) refresh();
        });
    refresh();
}

void DatasetLabels::refresh() {
    const bool row = dataset_ && dataset_->isOpen() && !dataset_->isEmpty() && dataset_->currentIndex() >= 0;
    for (const Binding& b : bindings_) {
        // The pointer turns null when its label is destroyed; the binding stays in the list and is
        // passed over.
        if (!b.label) continue;
        QString text;
        // Without a current row or a field of that name the text stays empty, which clears what
        // the previous row left in the label.
        const int field = row ? dataset_->fieldIndex(b.field) : -1;
        if (field >= 0) {
            const QVariant v = dataset_->valueAt(dataset_->currentIndex(), field);
            if (!v.isNull()) {
                switch (b.kind) {
                    case Kind::Text:
                        // The program's notes break their lines with a
                        // carriage return alone.
                        text = v.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                        // The pairs were replaced first; in the other order "a\r\nb" would get two
                        // line breaks.
                        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                        break;
                    case Kind::Money:
                        text = moneyText(v);
                        break;
                    case Kind::DateTime:
                        // The time is shown even at midnight, unlike in the table's cells.
                        text = Dialect::normalize(v, FieldKind::DateTime)
                                   .toDateTime()
                                   .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
                        break;
                }
            }
        }
        b.label->setText(text);
    }
}

}  // namespace zv
