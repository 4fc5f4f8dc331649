// What of a row of the online-ordering service becomes part of a sale here
// (the import of copyRecordFields, orders/online_orders.h): which columns
// are an order's own, and one value as the shop's column takes it. No Qt
// SQL, so it is checked on arbitrary values.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <span>
#include <stdexcept>

#include "platform/db/dialect.h"

namespace zv::orders {

// ---------------------------------------------------------------- columns

// What a number column of an order may hold, besides being a number within
// the range of an order (online_numbers.h).
enum class OnlineRule {
    Any,       // text, dates, codes: as the column's kind takes them
    Amount,    // money: never below zero
    Quantity,  // above zero
};

struct OnlineColumn {
    const char* name;  // the shop's column
    OnlineRule rule = OnlineRule::Any;
};

// The columns of the shop's table `table` ("Venda", "VendaDados",
// "Cli_fornec") that an order from the service fills: the order's own data
// (its customer, its note, its items and their prices, the table). Every
// other column of the shop's tables is the shop's: its note's file, key and
// number, its status and stock marks, a customer's credit; the service's
// values for them are never taken. Empty for any other table.
std::span<const OnlineColumn> onlineOrderColumns(const QString& table);
// The entry of `column` (any case) in onlineOrderColumns(table); nullptr
// when the service does not fill it.
const OnlineColumn* onlineOrderColumn(const QString& table, const QString& column);

// ---------------------------------------------------------------- values

// A value of the service as text, whatever its kind: a decimal as its
// digits ("52.5"), a number in full, a date in ISO form, bytes as they are;
// empty for a null. What a fingerprint of an order and a reason read.
QString onlineValueText(const QVariant& value);

// A value of the service that cannot become part of a sale here: the order
// it belongs to is set aside whole, nothing of it is cut or left out.
class RefusedValue : public std::runtime_error {
public:
    RefusedValue(const char* what, QString table, QString column);
    QString table;
    QString column;
};

// A text longer than the column that would hold it here.
class TextTooLong : public RefusedValue {
public:
    TextTooLong(QString table, QString column, int length, int room);
    int length = 0;
    int room = 0;
};

// A text holding a NUL character (no database here keeps one).
class TextWithNul : public RefusedValue {
public:
    TextWithNul(QString table, QString column);
};

// A number that is none (NaN, infinite, a text), beyond the range of an
// order, or against its column's rule (a negative amount, a quantity of
// zero); `value` as the service gave it.
class BadNumber : public RefusedValue {
public:
    BadNumber(QString table, QString column, QString value);
    QString value;
};

// `value` (as the service's database gave it) for the column `column` of
// `table`, of `kind` and, for a text, `size` characters (0: unbounded): a
// null stays null; other values are converted to the column's kind.
// Nothing (the column left out) for a value that does not convert, a
// number that is NaN, infinite or beyond ±1e12, or a text for a number
// column. A text longer than a text column raises TextTooLong; a text with
// a NUL character, TextWithNul.
std::optional<QVariant> importedValue(const QVariant& value, FieldKind kind, int size, const QString& table,
                                      const QString& column);

// The same for a column of an order (`rule` from onlineOrderColumns): a
// value that is not null but cannot be kept as a number of a number
// column, or breaks `rule`, raises BadNumber instead of being left out.
std::optional<QVariant> importedOrderValue(const QVariant& value, FieldKind kind, int size, OnlineRule rule,
                                           const QString& table, const QString& column);

}  // namespace zv::orders
