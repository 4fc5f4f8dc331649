/*
 * Copies an executed query's result into memory while being constructed, then answers the usual
 * QSqlQuery calls by moving a position over the stored cells, without going back to the source
 * query.
 */
#include "platform/db/held_result.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <vector>

namespace zv {

namespace {

class HeldResult : public QSqlResult {
public:
    HeldResult(QSqlQuery& q) : QSqlResult(q.driver()) {
        record_ = q.record();
        record_.clearValues();
        affected_ = q.numRowsAffected();
        columns_ = record_.count();
        const bool select = q.isSelect();
        if (select) {
            while (q.next()) {
                for (int i = 0; i < columns_; ++i) cells_.push_back(q.value(i));
                ++rows_;
            }
            // The rows a statement that returns rows touched are the rows it
            // returned (a result read forward only knows its count only
            // once read).
            affected_ = rows_;
        }
        setQuery(q.lastQuery());
        setSelect(select);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        // Taken after the walk above, so an error met while reading the rows is carried over too.
        setLastError(q.lastError());
    }

protected:
    QVariant data(int i) override {
        if (at() < 0 || at() >= rows_ || i < 0 || i >= columns_) return {};
        // Cells lie row after row: with 3 columns, row 2, column 1 is cell 2 * 3 + 1 = 7.
        return cells_[static_cast<size_t>(at()) * static_cast<size_t>(columns_) + static_cast<size_t>(i)];
    }
    bool isNull(int i) override { return data(i).isNull(); }
    // The copy holds rows, not a statement it could run again.
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override {
        if (i < 0 || i >= rows_) {
            setAt(i < 0 ? QSql::BeforeFirstRow : QSql::AfterLastRow);
            return false;
        }
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // With no rows this is fetch(-1): false, the position before the first row.
    bool fetchLast() override { return fetch(rows_ - 1); }
    int size() override { return isSelect() ? rows_ : -1; }
    int numRowsAffected() override { return affected_; }
    QSqlRecord record() const override { return record_; }

private:
    QSqlRecord record_;
    std::vector<QVariant> cells_;
    int columns_ = 0;
    int rows_ = 0;
    int affected_ = -1;
};

}  // namespace

// The returned QSqlQuery owns the new result and deletes it with its last copy.
QSqlQuery heldCopy(QSqlQuery& executed) { return QSqlQuery(new HeldResult(executed)); }

}  // namespace zv
