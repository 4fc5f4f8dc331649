#include "orders/online_import.h"

#include <utility>

#include "orders/online_numbers.h"

namespace zv::orders {

TextTooLong::TextTooLong(QString t, QString c, int l, int r)
    : std::runtime_error("text too long"), table(std::move(t)), column(std::move(c)), length(l), room(r) {}

std::optional<QVariant> importedValue(const QVariant& value, FieldKind kind, int size, const QString& table,
                                      const QString& column) {
    if (value.isNull() || !value.isValid()) return QVariant();
    // NaN, infinities and numbers beyond any sale are left out.
    if (const int id = value.metaType().id();
        (id == QMetaType::Double || id == QMetaType::Float) && !onlineNumberInRange(value.toDouble()))
        return std::nullopt;
    QVariant converted = Dialect::normalize(value, kind);
    if (!converted.isValid()) return std::nullopt;
    // A number column takes numbers only ("NaN" read as text included).
    const bool numberColumn =
        kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Float;
    if (numberColumn && (converted.metaType().id() == QMetaType::QString ||
                         converted.metaType().id() == QMetaType::QByteArray))
        return std::nullopt;
    // A number read from a text ("nan", "1e300", "99999999999999999") is
    // held to the same range as one the service stored as a number.
    if (numberColumn) {
        const double n = converted.metaType() == QMetaType::fromType<Currency>()
                             ? converted.value<Currency>().toDouble()
                             : converted.toDouble();
        if (!onlineNumberInRange(n)) return std::nullopt;
    }
    if (kind == FieldKind::Text && size > 0) {
        const QString text = converted.toString();
        if (text.size() > size) throw TextTooLong(table, column, int(text.size()), size);
    }
    return converted;
}

}  // namespace zv::orders
