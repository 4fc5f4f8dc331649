/*
 * Decides which columns of a service row may enter the shop's tables and turns each value into one
 * its column can hold. copyRecordFields looks a column up here, then passes its value and rule to
 * importedOrderValue, which relies on importedValue for conversion, range and text checks and adds
 * the order's stricter rules. An empty optional drops one column, while an exception derived from
 * RefusedValue refuses the whole order and carries the table and column for the reason. No state
 * is kept between calls.
 */
#include "orders/online_import.h"

#include <QDateTime>

#include <utility>

#include "orders/online_numbers.h"

namespace zv::orders {

namespace {

using R = OnlineRule;

// The order's own columns, kept here alone: the import takes these and no
// other.
constexpr OnlineColumn kVenda[] = {
    {"Cliente"},       {"Vendedor"},         {"Mesa"},
    {"Valor5"},        {"Observacao"},       {"FormaPGTO"},
    {"Fone"},          {"FoneCliente"},      {"Celular"},
    {"Endereco"},      {"PontoRef"},         {"Bairro"},
    {"Cidade"},        {"VTroco"},           {"TotalGeral", R::Amount},
    {"DescontoReal", R::Amount},             {"DescontoCento", R::Amount},
    {"Valor12", R::Amount},                  {"Troco", R::Amount},
};
// CodigoProduto is listed although copyItems overrides it with the shop's product: being listed,
// it counts in the content fingerprint that readOrder makes.
constexpr OnlineColumn kVendaDados[] = {
    {"CodigoProduto"},          {"Descricao"},             {"ClassFiscal"},
    {"Quant", R::Quantity},     {"ValorUnit", R::Amount},  {"ValorTotal", R::Amount},
};
constexpr OnlineColumn kCliFornec[] = {
    {"Nome"},     {"RazaoSocial"}, {"CPF-CNPJ"},        {"Fone1"},      {"Fone2"},
    {"Celular"},  {"Endereco"},    {"Numero"},          {"Bairro"},     {"Cidade"},
    {"UF"},       {"CEP"},         {"PontoReferencia"}, {"Observacao"}, {"Email"},
    {"EnderecoEntrega"},           {"NumEntrega"},      {"BairroEntrega"},
};

bool numberKind(FieldKind kind) {
    return kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Float;
}

// Used only for comparisons; the value kept stays in its converted type, so an amount loses no
// digits here.
double numberOf(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
}

}  // namespace

QString onlineValueText(const QVariant& v) {
    // A null and an empty text both give an empty result; readOrder puts a marker byte before the
    // text to keep them apart in the fingerprint.
    if (v.isNull() || !v.isValid()) return {};
    if (v.metaType() == QMetaType::fromType<Currency>())
        return QString::fromStdString(v.value<Currency>().toPlainString());
    switch (v.metaType().id()) {
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        case QMetaType::Double:
        case QMetaType::Float:
            // 17 significant digits tell any two different doubles apart, so the smallest change
            // of a price changes the fingerprint.
            return QString::number(v.toDouble(), 'g', 17);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(Qt::ISODateWithMs);
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::QTime:
            return v.toTime().toString(Qt::ISODateWithMs);
        default:
            break;
    }
    const QString text = v.toString();
    // A kind with no text of its own is named by its kind.
    return text.isEmpty() && !v.canConvert<QString>() ? QString::fromLatin1(v.typeName()) : text;
}

std::span<const OnlineColumn> onlineOrderColumns(const QString& table) {
    if (table.compare(QLatin1String("Venda"), Qt::CaseInsensitive) == 0) return kVenda;
    if (table.compare(QLatin1String("VendaDados"), Qt::CaseInsensitive) == 0) return kVendaDados;
    if (table.compare(QLatin1String("Cli_fornec"), Qt::CaseInsensitive) == 0) return kCliFornec;
    // With no entries, onlineOrderColumn finds nothing and copyRecordFields takes no column of the
    // row.
    return {};
}

// The pointer leads into the constant arrays above, so it stays valid and must not be freed.
const OnlineColumn* onlineOrderColumn(const QString& table, const QString& column) {
    for (const OnlineColumn& c : onlineOrderColumns(table))
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

RefusedValue::RefusedValue(const char* what, QString t, QString c)
    : std::runtime_error(what), table(std::move(t)), column(std::move(c)) {}

TextTooLong::TextTooLong(QString t, QString c, int l, int r)
    : RefusedValue("text too long", std::move(t), std::move(c)), length(l), room(r) {}

// Has no data of its own: refusedValueReason treats whatever is neither TextTooLong nor BadNumber
// as this case, so a new subclass needs its own branch there.
TextWithNul::TextWithNul(QString t, QString c) : RefusedValue("text with NUL", std::move(t), std::move(c)) {}

BadNumber::BadNumber(QString t, QString c, QString v)
    : RefusedValue("bad number", std::move(t), std::move(c)), value(std::move(v)) {}

std::optional<QVariant> importedValue(const QVariant& value, FieldKind kind, int size, const QString& table,
                                      const QString& column) {
    // This is a filled optional holding a null, so the column is written as null; std::nullopt
    // would leave it out of the insert.
    if (value.isNull() || !value.isValid()) return QVariant();
    // NaN, infinities and numbers beyond any sale are left out.
    if (const int id = value.metaType().id();
        (id == QMetaType::Double || id == QMetaType::Float) && !onlineNumberInRange(value.toDouble()))
        return std::nullopt;
    // A floating value out of range never gets this far, whatever the column's kind; the later
    // range check covers number columns alone.
    QVariant converted = Dialect::normalize(value, kind);
    if (!converted.isValid()) return std::nullopt;
    const int id = converted.metaType().id();
    // A number column takes numbers only ("NaN" read as text included).
    if (numberKind(kind) && (id == QMetaType::QString || id == QMetaType::QByteArray)) return std::nullopt;
    // A number read from a text ("nan", "1e300", "99999999999999999") is
    // held to the same range as one the service stored as a number.
    if (numberKind(kind) && !onlineNumberInRange(numberOf(converted))) return std::nullopt;
    if (id == QMetaType::QString) {
        // The NUL check covers every kind that converts to a string, the length check only
        // FieldKind::Text. Length counts UTF-16 units, so an emoji takes two: with size 10, ten
        // units pass and eleven raise.
        const QString text = converted.toString();
        if (text.contains(QChar(u'\0'))) throw TextWithNul(table, column);
        if (kind == FieldKind::Text && size > 0 && text.size() > size)
            throw TextTooLong(table, column, int(text.size()), size);
    }
    return converted;
}

std::optional<QVariant> importedOrderValue(const QVariant& value, FieldKind kind, int size, OnlineRule rule,
                                           const QString& table, const QString& column) {
    std::optional<QVariant> kept = importedValue(value, kind, size, table, column);
    // The rule binds number columns only: for other kinds the result passes through, even when it
    // is empty, and a null number stays null.
    if (!numberKind(kind) || value.isNull() || !value.isValid()) return kept;
    auto bad = [&] { return BadNumber(table, column, onlineValueText(value).left(40)); };
    if (!kept || kept->isNull()) throw bad();
    const double n = numberOf(*kept);
    // An amount of 0 passes and -0.01 is refused; a quantity of 0.5 passes and 0 is refused.
    if ((rule == OnlineRule::Amount && n < 0) || (rule == OnlineRule::Quantity && n <= 0)) throw bad();
    return kept;
}

}  // namespace zv::orders
