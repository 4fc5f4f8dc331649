// The one place where SQLite, PostgreSQL and SQL Server differ: row limits,
// text comparison without regard to case and accents, casts between text and
// numbers, quoted names, the current date and time, value binding and column
// types. Statements are written once, in the common form:
//   - named parameters ":PAR1" (bound, never pasted);
//   - "SELECT TOP n ..." for a row limit (rewritten for SQLite/PostgreSQL);
//   - names as created; a name that is not a plain identifier goes through
//     name(), e.g. name("CPF-CNPJ") — always spelt "CPF-CNPJ" and "RG-InscEst";
//   - fold/likeFolded where the comparison must ignore case and accents;
//   - asText where a number column meets text (VendaDados.CodigoProduto holds
//     the text of Cad_prod.Indice: compare asText("Indice") with it).
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include "platform/core/currency.h"
#include "platform/db/connection.h"
#include "platform/db/params.h"

namespace zv {

// What a field holds, whatever the engine stores.
enum class FieldKind { Unknown, Text, Integer, Decimal, Float, DateTime, Bool, Blob };

// Column types of table definitions. Decimal is decimal(19,4) (Currency),
// Float a double, Text a text of at most `size` characters, Identity an
// integer key given by the database on insert and never reused.
enum class ColumnType { Identity, Integer, Text, LongText, Decimal, Float, DateTime, Blob };

// A column's number read as money, exactly as the column holds it. What it is:
// Null (no value), Amount (the value, to four decimals), BeyondRange (a
// number no Currency holds: past 900 trillion either way, or infinite) or
// NotNumber (a text that is no number, a blob, NaN).
struct StoredDecimal {
    enum class Kind { Null, Amount, BeyondRange, NotNumber };
    // The largest amount read, either way: 900 trillion.
    static constexpr std::int64_t kEdgeRaw = 9'000'000'000'000'000'000LL;

    Kind kind = Kind::Null;
    // Amount: the value; BeyondRange: the nearer end of the range (the sign
    // kept); Null and NotNumber: zero.
    Currency amount;

    bool isAmount() const { return kind == Kind::Amount; }
    // The value; zero for no value, one beyond the range and one not a number.
    Currency orZero() const { return isAmount() ? amount : Currency(); }
    // The value, zero for no value; one beyond the range or not a number is
    // refused (DbError, Conversion) with `what` and the value read named.
    Currency orRefuse(const QString& what, const QVariant& raw) const;
};

class Dialect {
public:
    explicit Dialect(Engine engine) : engine_(engine) {}
    Engine engine() const { return engine_; }

    // A table or column name ready for a statement: plain identifiers stay
    // bare (the database then compares them without regard to case); others
    // are quoted ("CPF-CNPJ", [CPF-CNPJ] on SQL Server).
    QString name(const QString& identifier) const;
    // `select` limited to its first n rows.
    QString limitRows(const QString& select, long long n) const;
    // A text expression without case and accents, for equality or LIKE.
    QString fold(const QString& expr) const;
    // fold(expr) as the engine's own functions write it (a subquery of
    // nested replace() and lower()), for statements that programs without
    // ours run too (the triggers of a SQLite table): the ASCII letters and
    // the accented letters of Portuguese (the set PostgreSQL's fold covers)
    // without case and accents; any other character is left as it is.
    QString foldBuiltIn(const QString& expr) const;
    // A condition, with the engine's own functions, true when the text `expr`
    // holds a character that foldBuiltIn leaves as it is and that is no ASCII
    // character: where fold(expr) and foldBuiltIn(expr) may differ. SQLite.
    QString beyondBuiltInFold(const QString& expr) const;
    // fold(expr) LIKE fold(pattern), with '\' as escape character; pattern is
    // usually a parameter built with likeContains/likeStartsWith.
    QString likeFolded(const QString& expr, const QString& pattern) const;
    // expr LIKE pattern with '\' as escape character (case as the engine does).
    QString like(const QString& expr, const QString& pattern) const;
    // Where a statement must take one index whatever the statistics say: on
    // SQLite " INDEXED BY index" to write after the table's name (the
    // statement fails if the index cannot serve it), and the join that keeps
    // its tables in the order written ("CROSS JOIN", taking an ON clause
    // there); nothing and "JOIN" elsewhere, where the statement is shaped
    // for the planner instead.
    QString indexedBy(const QString& index) const;
    QString joinInOrder() const;
    // SQLite: " NOT INDEXED", a table read by its keys (rowid) alone, never
    // walked through an index of another column; nothing elsewhere.
    QString byKeysOnly() const;
    // The text of a number expression, and the number of a text expression.
    QString asText(const QString& expr) const;
    QString asInteger(const QString& expr) const;
    // The current local date and time (milliseconds), and today at 00:00.
    QString now() const;
    QString today() const;

    // Our statement text in the engine's form: named parameters become
    // positional, their bound values appended to `values` in order; "TOP n"
    // becomes the engine's row limit. Throws DbError (Usage) when a parameter
    // of the text has no value or a value names no parameter of the text.
    QString render(const QString& statement, const Params& params, QVariantList& values) const;

    // A value as the engine stores it: Currency, dates and times, booleans.
    // Amounts and quantities (Currency and doubles) beyond 500 billion, and
    // texts holding a NUL character, are refused on every engine (DbError,
    // Conversion): SQLite holds decimal(19,4) as a double, exact only below
    // that, and one limit for all engines means a value is taken or refused
    // alike wherever the shop's database lives.
    // Dates and times are local wall-clock values; a QTime alone is stored on
    // 30/12/1899 (the day-zero convention of time-only columns).
    QVariant toBind(const QVariant& value) const;
    QString dateTimeText(const QDateTime& value) const;
    // A value read from any engine in its canonical form for `kind`: Text
    // QString, Integer qint64, Decimal Currency, Float double, DateTime
    // QDateTime (local), Blob QByteArray; Unknown keeps the value. Null stays
    // null (an invalid QVariant).
    static QVariant normalize(const QVariant& raw, FieldKind kind);
    // A decimal column's value as money, whatever the engine's driver hands
    // back: SQLite's integer, real (the nearest four-decimal value) or text,
    // PostgreSQL's numeric as text (exact, more than four decimals rounded
    // half to even), a Currency. normalize(raw, FieldKind::Decimal) reads
    // through it: the Currency of an Amount, the value as read otherwise.
    static StoredDecimal readDecimal(const QVariant& raw);

    // Column type of a table definition in this engine's DDL.
    QString columnType(ColumnType type, int size) const;

private:
    Engine engine_;
};

// Operator text made literal inside a LIKE pattern: '\', '%', '_' and '['
// are escaped with '\' (statements built by Dialect::like/likeFolded use
// ESCAPE '\').
QString escapeLike(const QString& text);
// The same for a pattern the operator types on purpose: '%' and '_' stay
// wildcards; only the escape character '\' (and '[') are taken literally, so
// no typed text can end a pattern with a dangling escape.
QString escapeLikeEscapes(const QString& text);
// "%" + escaped text + "%", and escaped text + "%".
QString likeContains(const QString& text);
QString likeStartsWith(const QString& text);

// The money value of a number (a double, or an integer of whole units);
// nothing when it lies beyond the range Currency holds.
std::optional<Currency> currencyOfNumber(const QVariant& number);

// Parses a stored date-time text ("yyyy-MM-dd hh:mm:ss.zzz", with 'T' or
// without milliseconds or time). Invalid QDateTime when it is none.
QDateTime parseStoredDateTime(const QString& text);

}  // namespace zv
