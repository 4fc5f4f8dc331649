// One value of a row of the online-ordering service taken into a column of
// the shop's table, on arbitrary values: the first byte picks the value's
// type (a double, an integer, a text, bytes, a date-time), the second the
// column's kind and the third its size; the rest is the value. A value
// kept is null or of the column's kind; a number kept is finite and within
// the range of an order; a text kept fits its column and holds no NUL (a
// longer one raises TextTooLong, one with a NUL TextWithNul, nothing else
// comes out). As a column of an order (the fourth byte picks its rule) a
// number is kept within its rule or refused (BadNumber), never left out.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orders/online_import.h"
#include "orders/online_numbers.h"

using namespace zv;
using namespace zv::orders;

namespace {

QVariant valueOf(std::uint8_t type, const char* p, std::size_t n) {
    switch (type % 6) {
        case 0: {
            double d = 0;
            std::memcpy(&d, p, std::min(n, sizeof d));
            return d;
        }
        case 1: {
            qint64 i = 0;
            std::memcpy(&i, p, std::min(n, sizeof i));
            return i;
        }
        case 2:
            return QString::fromUtf8(p, static_cast<qsizetype>(n));
        case 3:
            return QByteArray(p, static_cast<qsizetype>(n));
        case 4: {
            qint64 ms = 0;
            std::memcpy(&ms, p, std::min(n, sizeof ms));
            return QDateTime::fromMSecsSinceEpoch(ms % (400LL * 365 * 86400000), Qt::UTC);
        }
        default:
            return QVariant();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static constexpr FieldKind kinds[] = {FieldKind::Unknown, FieldKind::Text,     FieldKind::Integer,
                                          FieldKind::Decimal, FieldKind::Float,    FieldKind::DateTime,
                                          FieldKind::Bool,    FieldKind::Blob};
    const FieldKind kind = kinds[data[1] % 8];
    const int room = data[2];
    const QVariant value = valueOf(data[0], reinterpret_cast<const char*>(data) + 3, size - 3);
    // The same value as a column of an order, by the rule the fourth byte picks.
    static constexpr OnlineRule rules[] = {OnlineRule::Any, OnlineRule::Amount, OnlineRule::Quantity};
    const OnlineRule rule = rules[size > 3 ? data[3] % 3 : 0];
    const bool number = kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Float;
    try {
        const std::optional<QVariant> order =
            importedOrderValue(value, kind, room, rule, QStringLiteral("venda"), QStringLiteral("coluna"));
        if (number && !value.isNull() && value.isValid()) {
            // A number of an order is kept, or refused: never left out.
            if (!order || order->isNull()) std::abort();
            const double n = order->metaType() == QMetaType::fromType<Currency>() ? order->value<Currency>().toDouble()
                                                                                  : order->toDouble();
            if ((rule == OnlineRule::Amount && n < 0) || (rule == OnlineRule::Quantity && n <= 0)) std::abort();
        }
    } catch (const BadNumber&) {
        if (!number) std::abort();
    } catch (const RefusedValue&) {
        // As importedValue refuses it, below.
    }
    std::optional<QVariant> kept;
    try {
        kept = importedValue(value, kind, room, QStringLiteral("venda"), QStringLiteral("coluna"));
    } catch (const TextTooLong& e) {
        if (kind != FieldKind::Text || room == 0 || e.length <= e.room) std::abort();
        return 0;
    } catch (const TextWithNul&) {
        // Only a text holding a NUL.
        const QString text = value.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                                             : value.toString();
        if (!text.contains(QChar(u'\0'))) std::abort();
        return 0;
    }
    if (kept && kept->metaType().id() == QMetaType::QString && kept->toString().contains(QChar(u'\0'))) std::abort();
    if (!kept || kept->isNull()) return 0;
    const int id = kept->metaType().id();
    switch (kind) {
        case FieldKind::Integer:
        case FieldKind::Float:
        case FieldKind::Decimal: {
            if (id == QMetaType::QString || id == QMetaType::QByteArray) std::abort();
            const double n = kept->metaType() == QMetaType::fromType<Currency>() ? kept->value<Currency>().toDouble()
                                                                                 : kept->toDouble();
            if (!onlineNumberInRange(n)) std::abort();
            break;
        }
        case FieldKind::Text:
            if (room > 0 && kept->toString().size() > room) std::abort();
            break;
        default:
            break;
    }
    return 0;
}
