// One value of a row of the online-ordering service as a column of the
// shop's own table takes it in (the import of copyRecordFields,
// orders/online_orders.h): no Qt SQL, so it is checked on arbitrary values.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

#include "platform/db/dialect.h"

namespace zv::orders {

// A text of the service longer than the column that would hold it here.
// Nothing is cut: the order it belongs to is not taken in.
class TextTooLong : public std::runtime_error {
public:
    TextTooLong(QString table, QString column, int length, int room);
    QString table;
    QString column;
    int length = 0;
    int room = 0;
};

// `value` (as the service's database gave it) for the column `column` of
// `table`, of `kind` and, for a text, `size` characters (0: unbounded): a
// null stays null; other values are converted to the column's kind. Nothing (the column left out) for a value that does not convert, a
// number that is NaN, infinite or beyond ±1e12, or a text for a number
// column. A text longer than a text column raises TextTooLong.
std::optional<QVariant> importedValue(const QVariant& value, FieldKind kind, int size, const QString& table,
                                      const QString& column);

}  // namespace zv::orders
