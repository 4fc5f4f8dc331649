/*
 * Turns one set of statements and values into what SQLite, PostgreSQL and SQL Server each accept,
 * and reads their results back into common types. SQL fragments (quoting, row limits, folding,
 * casts, dates, column types) are chosen by the dialect's engine and returned as text for the
 * caller to splice in. A finished statement goes through render, which puts "?" in place of named
 * parameters and passes each value through toBind, where amounts, texts and dates are checked and
 * converted. Values read go the other way, through normalize and, for amounts, readDecimal. The
 * only state that changes here is a per-thread store of statement analyses.
 */
#include "platform/db/dialect.h"

#include <QHash>
#include <QLocale>
#include <QMetaType>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/db/db_error.h"
#include "platform/db/sql_text.h"

namespace zv {

namespace {

// Accented letters of Portuguese (and a few neighbours) with their plain
// letters, for PostgreSQL's translate(); same length on both sides.
const char16_t kAccented[] = u"ÁÀÂÃÄÅáàâãäåÉÈÊËéèêëÍÌÎÏíìîïÓÒÔÕÖóòôõöÚÙÛÜúùûüÇçÑñÝýÿ";
// Paired by position with kAccented, 53 letters each. PostgreSQL's translate() deletes a letter
// that has no partner, and foldBuiltIn reads both arrays with the same index, so a letter added to
// one needs its partner at the same place in the other.
const char16_t kPlain[] = u"AAAAAAaaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCcNnYyy";

// The date given to a time that has none: 08:30 is bound as 1899-12-30 08:30:00.000.
const QDate kDialectDayZero(1899, 12, 30);

// The largest amount or quantity stored, on every engine: 500 billion. A
// SQLite file holds decimals as doubles, which tell four decimals apart only
// below 2^39; the other engines are held to the same limit so that a value
// one of them takes is never refused by another.
constexpr qint64 kLimitRaw = 5'000'000'000'000'000LL;
// The same limit in whole units, for values that arrive as doubles: 5,000,000,000,000,000
// ten-thousandths / 10,000 = 500,000,000,000. Change both together. Just below 2^39 neighbouring
// doubles are 2^-14 (about 0.00006) apart, closer than the 0.0001 step of the fourth decimal;
// above it they are 2^-13 (about 0.00012) apart and some amounts would merge.
constexpr double kLimit = 500'000'000'000.0;

[[noreturn]] void beyondLimit(const QString& value) {
    throw DbError(
        DbError::Kind::Conversion,
        QStringLiteral("O valor %1 passa do maior valor aceito (500.000.000.000); nada foi gravado.")
            .arg(value));
}

// Half of a character (a UTF-16 surrogate without its pair, as a paste or
// an outside text may bring) would be stored changed without a word: the
// text is refused, shown with the half marked.
void refuseLoneSurrogates(const QString& text) {
    QString marked;
    bool lone = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A complete pair is copied as one and the extra ++i skips its second half; otherwise that
        // half would be taken for a lone one at the next turn.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            marked += c;
            marked += text.at(++i);
        } else if (c.isSurrogate()) {
            // Only this flag refuses the text. A replacement character that was already in the
            // text is an ordinary character and passes.
            lone = true;
            marked += QChar(QChar::ReplacementCharacter);
        } else {
            marked += c;
        }
    }
    if (!lone) return;
    constexpr int kShown = 60;
    const qsizetype at = marked.indexOf(QChar(QChar::ReplacementCharacter));
    // Shows up to 60 characters with the first mark near the middle: a mark at 100 starts the
    // excerpt at 70, with "…" on each side where text was cut.
    const qsizetype from = std::max<qsizetype>(0, at - kShown / 2);
    QString shown = marked.mid(from, kShown);
    if (from > 0) shown.prepend(QStringLiteral("…"));
    if (from + kShown < marked.size()) shown.append(QStringLiteral("…"));
    throw DbError(DbError::Kind::Conversion,
                  QStringLiteral("O texto \"%1\" tem um caractere incompleto (marcado com \"%2\") que o banco de dados "
                                 "não aceita: a operação não foi feita e nada foi gravado. Apague esse caractere e "
                                 "digite o texto de novo.")
                      .arg(shown, QString(QChar(QChar::ReplacementCharacter))));
}

}  // namespace

// Plain identifiers go out unquoted, so PostgreSQL folds them to lower case; anything else is
// quoted and keeps its case. The closing quote is doubled inside the name so that it cannot end it
// early: a]b becomes [a]]b] on SQL Server, and a"b becomes "a""b" on the others.
QString Dialect::name(const QString& identifier) const {
    if (sql::isPlainIdentifier(identifier)) return identifier;
    if (engine_ == Engine::SqlServer) {
        QString n = identifier;
        n.replace(u']', QStringLiteral("]]"));
        return u'[' + n + u']';
    }
    QString n = identifier;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Limits a complete SELECT to n rows. Elsewhere than SQL Server the trailing semicolons are cut
// first, since LIMIT after one would fall outside the statement.
QString Dialect::limitRows(const QString& select, long long n) const {
    if (engine_ != Engine::SqlServer) {
        QString s = select.trimmed();
        while (s.endsWith(u';')) s.chop(1);
        return s + QStringLiteral(" LIMIT %1").arg(n);
    }
    // SQL Server: TOP n right after SELECT [DISTINCT].
    QString s = select;
    // Relies on the first "select" in the text being the one to limit; 6 is the length of the
    // word.
    int i = s.indexOf(QStringLiteral("select"), 0, Qt::CaseInsensitive) + 6;
    QString rest = s.mid(i);
    QString lead;
    const QString trimmed = rest.trimmed();
    if (trimmed.startsWith(QStringLiteral("distinct"), Qt::CaseInsensitive)) {
        // TOP must follow DISTINCT. With n = 5, "select distinct a from t" is split into "select",
        // " distinct" and " a from t", giving "select distinct TOP 5 a from t".
        int d = rest.indexOf(QStringLiteral("distinct"), 0, Qt::CaseInsensitive) + 8;
        lead = rest.left(d);
        rest = rest.mid(d);
    }
    return s.left(i) + lead + QStringLiteral(" TOP %1").arg(n) + rest;
}

// Makes an expression compare without regard to case or accents. SQLite calls zv_fold, which is
// not a function of the engine and so must be registered on the connection. PostgreSQL strips the
// accents first, leaving lower() with plain letters: "Ação" becomes "Acao", then "acao". SQL
// Server changes no letter, only the collation of the comparison, so a folded expression that is
// selected keeps its case and accents there.
QString Dialect::fold(const QString& expr) const {
    switch (engine_) {
        case Engine::SQLite:
            return QStringLiteral("zv_fold(%1)").arg(expr);
        case Engine::PostgreSQL:
            return QStringLiteral("lower(translate(%1, '%2', '%3'))")
                .arg(expr, QString::fromUtf16(kAccented), QString::fromUtf16(kPlain));
        case Engine::SqlServer:
            return QStringLiteral("(%1 COLLATE Latin1_General_CI_AI)").arg(expr);
    }
    return expr;
}

// Same folding with SQLite's own functions, for where zv_fold cannot be counted on. SQLite's
// built-in lower() changes ASCII letters only, so both cases of each accented letter are replaced
// before it.
QString Dialect::foldBuiltIn(const QString& expr) const {
    // SQLite's parser takes about 25 nested calls: the replacements go in
    // groups, each over the result of the one before in a subquery of its own.
    constexpr qsizetype kGroup = 18;
    const QString accented = QString::fromUtf16(kAccented), plain = QString::fromUtf16(kPlain);
    QString from, value = expr;
    for (qsizetype first = 0, group = 0; first < accented.size(); first += kGroup, ++group) {
        // The 53 letters make groups of 18, 18 and 17. The first group wraps expr and becomes the
        // innermost subquery, zv_dobra0; the second works on that column and becomes zv_dobra1;
        // the third works on zv_dobra1 and is returned inside lower().
        for (qsizetype i = first; i < std::min(first + kGroup, accented.size()); ++i)
            value = QStringLiteral("replace(%1, '%2', '%3')").arg(value, accented.at(i), plain.at(i));
        const QString name = QStringLiteral("zv_dobra%1").arg(group);
        if (first + kGroup >= accented.size()) return QStringLiteral("(SELECT lower(%1)%2)").arg(value, from);
        from = QStringLiteral(" FROM (SELECT %1 AS %2%3)").arg(value, name, from);
        value = name;
    }
    return QStringLiteral("lower(%1)").arg(expr);
}

// True for a value with a character that foldBuiltIn does not handle, and whose folding therefore
// may differ from zv_fold's. The ends of the range are written as char(1) and char(127) because
// they are control characters.
QString Dialect::beyondBuiltInFold(const QString& expr) const {
    // GLOB: a character outside [\x01-\x7f] and the accented letters.
    return QStringLiteral("%1 GLOB '*[^' || char(1) || '-' || char(127) || '%2]*'")
        .arg(expr, QString::fromUtf16(kAccented));
}

// Both sides are folded, else a pattern typed with accents or capitals would miss. Pattern is an
// SQL expression, such as a parameter; its text should come from escapeLike or its relatives,
// which use the same backslash as ESCAPE.
QString Dialect::likeFolded(const QString& expr, const QString& pattern) const {
    return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(fold(expr), fold(pattern));
}

QString Dialect::like(const QString& expr, const QString& pattern) const {
    return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(expr, pattern);
}

// SQLite refuses the statement when the named index does not exist or cannot be used, so renaming
// or dropping an index breaks the queries that name it here. The name is inserted without quoting.
QString Dialect::indexedBy(const QString& index) const {
    return engine_ == Engine::SQLite ? QStringLiteral(" INDEXED BY ") + index : QString();
}

// NOT INDEXED bars SQLite's secondary indexes but still allows a lookup by an integer primary key.
QString Dialect::byKeysOnly() const { return engine_ == Engine::SQLite ? QStringLiteral(" NOT INDEXED") : QString(); }

// SQLite does not reorder the tables of a CROSS JOIN, and accepts an ON clause after it. The other
// engines allow no ON after CROSS JOIN, so they get a plain JOIN and choose their own order.
QString Dialect::joinInOrder() const {
    return engine_ == Engine::SQLite ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN");
}

// SQL Server cuts a text longer than 50 characters here; the others keep it whole.
QString Dialect::asText(const QString& expr) const {
    if (engine_ == Engine::SqlServer) return QStringLiteral("CAST(%1 AS NVARCHAR(50))").arg(expr);
    return QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
}

// Fractions differ by engine: a decimal 1.7 becomes 2 on PostgreSQL, which rounds, and 1 on SQLite
// and SQL Server, which truncate.
QString Dialect::asInteger(const QString& expr) const {
    if (engine_ == Engine::SqlServer) return QStringLiteral("CAST(%1 AS INT)").arg(expr);
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
}

// Local wall-clock time, not UTC. SQLite compares dates as text, so its format must match what
// dateTimeText writes, milliseconds included. On PostgreSQL the value is that of the start of the
// transaction and stays the same throughout it.
QString Dialect::now() const {
    switch (engine_) {
        case Engine::SQLite:
            return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
        case Engine::PostgreSQL:
            return QStringLiteral("LOCALTIMESTAMP(3)");
        case Engine::SqlServer:
            return QStringLiteral("GETDATE()");
    }
    return {};
}

// Midnight of the current day. SQLite's fixed " 00:00:00.000" gives the same text that toBind
// makes of a date, so that the two compare equal.
QString Dialect::today() const {
    switch (engine_) {
        case Engine::SQLite:
            return QStringLiteral("(date('now', 'localtime') || ' 00:00:00.000')");
        case Engine::PostgreSQL:
            return QStringLiteral("CAST(CURRENT_DATE AS TIMESTAMP(3))");
        case Engine::SqlServer:
            return QStringLiteral("CAST(CAST(GETDATE() AS DATE) AS DATETIME)");
    }
    return {};
}

namespace {

// The analysis of a statement, kept by each thread: the program renders the
// same statements again and again (the sale ledger's, of some thousands of
// characters, at every commit). One longer than kKeptLength (many rows'
// values at once, seldom the same twice) is analysed at each run, so that
// what is kept stays small.
constexpr qsizetype kKeptLength = 32 * 1024;
// Counts statements, not placeholders: the number of analyses a thread keeps before it drops them
// all and starts again.
constexpr qsizetype kKeptPlaceholders = 512;

// The reference returned holds only until the next call on the same thread, which may overwrite
// `once`, or clear or grow the table.
const sql::Analysis& analysisOf(const QString& statement) {
    thread_local QHash<QString, sql::Analysis> kept;
    thread_local sql::Analysis once;
    if (statement.size() > kKeptLength) return once = sql::analyze(statement);
    if (const auto it = kept.constFind(statement); it != kept.constEnd()) return *it;
    if (kept.size() >= kKeptPlaceholders) kept.clear();
    return *kept.insert(statement, sql::analyze(statement));
}

}  // namespace

// Gives the text to prepare and appends to `values` one value for each "?", in the order of the
// analysis, which must be the order in the text because the marks are positional. A parameter
// without a value and a value without a parameter are both refused; names match whatever their
// case. On a throw, `values` may already hold some entries.
QString Dialect::render(const QString& statement, const Params& params, QVariantList& values) const {
    const sql::Analysis& a = analysisOf(statement);
    struct Span {
        int begin, end;
        QString with;
    };
    std::vector<Span> spans;
    // Long lists of values (many rows to a statement) are found by name
    // through a table rather than by walking the list for each one.
    const bool many = params.items().size() > 16;
    QHash<QString, const QVariant*> byName;
    QSet<QString> named;
    if (many) {
        for (const Param& p : params.items()) byName.insert(p.name.toLower(), &p.value);
        for (const sql::Placeholder& p : a.placeholders) named.insert(p.name.toLower());
    }
    for (const sql::Placeholder& p : a.placeholders) {
        const QVariant* v = many ? byName.value(p.name.toLower()) : params.find(p.name);
        if (!v)
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("O parâmetro %1 não recebeu valor.").arg(p.name), statement);
        spans.push_back({p.begin, p.end, QStringLiteral("?")});
        values << toBind(*v);
    }
    // A value that no placeholder uses is most likely a misspelt name, so it stops the statement
    // instead of being ignored.
    for (const Param& p : params.items()) {
        bool used = many ? named.contains(p.name.toLower())
                         : std::any_of(a.placeholders.begin(), a.placeholders.end(), [&](const sql::Placeholder& ph) {
                               return ph.name.compare(p.name, Qt::CaseInsensitive) == 0;
                           });
        if (!used)
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("O parâmetro %1 não existe no comando.").arg(p.name), statement);
    }
    // Statements are written with TOP. For engines without it the TOP span is replaced by nothing
    // and the count goes to the end as LIMIT.
    const bool limit = a.topBegin >= 0 && engine_ != Engine::SqlServer;
    if (limit) spans.push_back({a.topBegin, a.topEnd, QString()});
    // The copy below moves forward only, and the TOP span was added last although it stands near
    // the start, so the spans must be in text order.
    std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.begin < y.begin; });

    QString out;
    out.reserve(statement.size() + 16);
    int pos = 0;
    for (const Span& s : spans) {
        out += QStringView(statement).mid(pos, s.begin - pos);
        out += s.with;
        pos = s.end;
    }
    out += QStringView(statement).mid(pos);
    if (limit) {
        while (!out.isEmpty() && (out.back().isSpace() || out.back() == u';')) out.chop(1);
        // With the trailing spaces and semicolons gone, a statement ending in "FROM t; " with a
        // count of 10 ends in "FROM t LIMIT 10".
        out += QStringLiteral(" LIMIT %1").arg(a.topCount);
    }
    return out;
}

// SQL Server reads the form with "T" the same way under every language setting, which is not so
// for the one with a space. The value is rebuilt from its date and time alone, so its time zone is
// dropped and the wall clock is written as it stands.
QString Dialect::dateTimeText(const QDateTime& value) const {
    const QString fmt = engine_ == Engine::SqlServer ? QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")
                                                     : QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
    return QDateTime(value.date(), value.time()).toString(fmt);
}

// Converts a value to the form the engine stores, or throws a Conversion error before anything is
// sent. Null of whatever type becomes a null text. Types not listed, such as byte arrays, pass
// unchanged.
QVariant Dialect::toBind(const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return QVariant(QMetaType::fromType<QString>());
    const QMetaType t = value.metaType();
    if (t == QMetaType::fromType<Currency>()) {
        const Currency c = value.value<Currency>();
        if (c.raw() > kLimitRaw || c.raw() < -kLimitRaw) beyondLimit(QString::fromStdString(c.formatBR(2)));
        // SQLite keeps decimals as doubles: exact to four places below the limit.
        if (engine_ == Engine::SQLite) return c.toDouble();
        // Text with four decimals reaches the server's decimal column exactly, without passing
        // through a double.
        return QString::fromStdString(c.toString(4));
    }
    switch (t.id()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // Catches NaN and the infinities as well; exactly 500,000,000,000 is still accepted.
            if (!std::isfinite(d) || d > kLimit || d < -kLimit) beyondLimit(QString::number(d, 'f', 2));
            return d;
        }
        case QMetaType::QString: {
            // A NUL character would end the text early on some engines (or
            // break the statement): refused on all.
            const QString text = value.toString();
            if (text.contains(QChar(u'\0')))
                throw DbError(
                    DbError::Kind::Conversion,
                    QStringLiteral("Um texto informado contém um caractere inválido (caractere nulo); "
                                   "nada foi gravado."));
            refuseLoneSurrogates(text);
            return value;
        }
        case QMetaType::QDateTime:
            return dateTimeText(value.toDateTime());
        case QMetaType::QDate:
            return dateTimeText(QDateTime(value.toDate(), QTime(0, 0)));
        case QMetaType::QTime:
            return dateTimeText(QDateTime(kDialectDayZero, value.toTime()));
        case QMetaType::Bool:
            return static_cast<qint64>(value.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return value.toLongLong();
        default:
            return value;
    }
}

// Whole numbers and doubles as an amount, or nothing when it does not fit. It applies the range of
// Currency itself, not the 500 billion limit of toBind.
std::optional<Currency> currencyOfNumber(const QVariant& number) {
    const int id = number.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        try {
            return Currency::fromDouble(number.toDouble());
        } catch (const std::exception&) {
            return std::nullopt;  // not finite, or too large
        }
    }
    bool ok = false;
    const qint64 units = number.toLongLong(&ok);
    // Dividing by the scale first leaves room for the amount in raw units, which would otherwise
    // overflow 64 bits.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / Currency::kScale;
    if (!ok || units > kLimit || units < -kLimit) return std::nullopt;
    return Currency(static_cast<long long>(units));
}

namespace {

// The digits of s from `at`, `n` of them; -1 when one is not a digit.
int digitsAt(const QString& s, int at, int n) {
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd HH:mm:ss", with ".zzz" or not, as
// the databases give them row after row, read without the general parser;
// anything else (or an invalid date or time) is left to it.
std::optional<QDateTime> plainStoredDateTime(const QString& s) {
    // The length is tested first, which makes the fixed positions after it valid: 19 characters
    // without milliseconds, 23 with them.
    if ((s.size() != 19 && s.size() != 23) || s[4] != u'-' || s[7] != u'-' ||
        (s[10] != u'T' && s[10] != u' ') || s[13] != u':' || s[16] != u':' || (s.size() == 23 && s[19] != u'.'))
        return std::nullopt;
    const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    const int h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2), sec = digitsAt(s, 17, 2);
    const int ms = s.size() == 23 ? digitsAt(s, 20, 3) : 0;
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || ms < 0) return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    // Digits alone do not make a date: "2024-02-30 10:00:00" passes the tests above and is turned
    // away here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

}  // namespace

// Reads a stored date and time: the fixed forms first, then a date alone as midnight, then the
// general ISO parser. Text it cannot read gives an invalid QDateTime, which callers must test for.
QDateTime parseStoredDateTime(const QString& text) {
    const QString s = text.trimmed();
    if (auto plain = plainStoredDateTime(s)) return *plain;
    if (s.size() == 10) {
        QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    QString iso = s;
    if (iso.size() > 10 && iso[10] == u' ') iso[10] = u'T';
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid()) return {};
    // An offset in the text is dropped, not applied: "2024-03-02T10:00:00-03:00" gives 10:00.
    return QDateTime(dt.date(), dt.time());
}

// Brings what a driver returned to the one type expected for the field's kind. Null becomes an
// invalid QVariant for every kind. A number, amount or date that cannot be converted is returned
// as read, so the caller must not assume the type from the kind.
QVariant Dialect::normalize(const QVariant& raw, FieldKind kind) {
    if (!raw.isValid() || raw.isNull()) return QVariant();
    const int id = raw.metaType().id();
    switch (kind) {
        case FieldKind::Unknown:
            return raw;
        case FieldKind::Text:
            if (id == QMetaType::QString) return raw;
            if (id == QMetaType::Double)
                return QString::number(raw.toDouble(), 'g', QLocale::FloatingPointShortest);
            return raw.toString();
        case FieldKind::Integer:
            // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
            if (id == QMetaType::Double) return static_cast<qint64>(std::llround(raw.toDouble()));
            {
                bool ok = false;
                qint64 v = raw.toLongLong(&ok);
                return ok ? QVariant(v) : raw;
            }
        case FieldKind::Decimal: {
            if (raw.metaType() == QMetaType::fromType<Currency>()) return raw;
            // A number beyond the money range, or no number, stays as read:
            // the field's getters refuse it.
            const StoredDecimal d = readDecimal(raw);
            return d.isAmount() ? QVariant::fromValue(d.amount) : raw;
        }
        case FieldKind::Float:
            if (id == QMetaType::Double) return raw;
            {
                bool ok = false;
                double d = raw.toDouble(&ok);
                return ok ? QVariant(d) : raw;
            }
        case FieldKind::DateTime:
            if (id == QMetaType::QDateTime) {
                const QDateTime dt = raw.toDateTime();
                return QDateTime(dt.date(),
                                 dt.time());  // wall clock as stored, whatever spec the driver gave
            }
            if (id == QMetaType::QDate) return QDateTime(raw.toDate(), QTime(0, 0));
            if (id == QMetaType::QString) {
                const QDateTime dt = parseStoredDateTime(raw.toString());
                return dt.isValid() ? QVariant(dt) : raw;
            }
            return raw;
        case FieldKind::Bool:
            if (id == QMetaType::Bool) return raw;
            return raw.toLongLong() != 0;
        case FieldKind::Blob:
            return raw.toByteArray();
    }
    return raw;
}

namespace {

using DecimalKind = StoredDecimal::Kind;

// Carries the edge of the range, with the sign of the value, in place of an amount that does not
// fit; the kind tells it from a real amount of that size.
StoredDecimal beyondRange(bool negative) {
    return {DecimalKind::BeyondRange, Currency::fromRaw(negative ? -StoredDecimal::kEdgeRaw : StoredDecimal::kEdgeRaw)};
}

StoredDecimal amountWithin(Currency c) {
    if (c.raw() > StoredDecimal::kEdgeRaw || c.raw() < -StoredDecimal::kEdgeRaw) return beyondRange(c.raw() < 0);
    return {DecimalKind::Amount, c};
}

StoredDecimal amountOfDouble(double d) {
    // NaN goes first: the next test would take it for a value beyond the range.
    if (std::isnan(d)) return {DecimalKind::NotNumber, {}};
    constexpr double kEdge = StoredDecimal::kEdgeRaw / Currency::kScale;
    // Tested before fromDouble, which throws on what it cannot hold. amountWithin then checks
    // again, on the rounded amount.
    if (!std::isfinite(d) || d > kEdge || d < -kEdge) return beyondRange(d < 0);
    return amountWithin(Currency::fromDouble(d));
}

}  // namespace

// Sorts a raw value into null, amount, beyond range or not a number, without throwing for any of
// these; orRefuse turns the last two into errors. Whole numbers must be handled even for decimal
// columns, because SQLite stores 10.0 in a DECIMAL column as the integer 10.
StoredDecimal Dialect::readDecimal(const QVariant& raw) {
    if (!raw.isValid() || raw.isNull()) return {};
    if (raw.metaType() == QMetaType::fromType<Currency>()) return {DecimalKind::Amount, raw.value<Currency>()};
    constexpr qint64 kEdgeUnits = StoredDecimal::kEdgeRaw / Currency::kScale;
    switch (raw.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return amountOfDouble(raw.toDouble());
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            // Plain decimal text is read digit by digit; a number in another
            // form (an exponent, more digits than the range) through a double.
            const QString text = raw.toString().trimmed();
            if (const auto c = Currency::parse(text.toStdString())) return amountWithin(*c);
            bool ok = false;
            // The C locale keeps the point as decimal separator whatever the machine's settings:
            // "1.5e3" gives 1500.
            const double d = QLocale::c().toDouble(text, &ok);
            return ok ? amountOfDouble(d) : StoredDecimal{DecimalKind::NotNumber, {}};
        }
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::UInt: {
            const qulonglong units = raw.toULongLong();
            // Compared while still unsigned: a value above the signed 64-bit range could turn
            // negative in the cast and pass as an amount.
            if (units > static_cast<qulonglong>(kEdgeUnits)) return beyondRange(false);
            return {DecimalKind::Amount, Currency(static_cast<long long>(units))};
        }
        default: {
            bool ok = false;
            const qint64 units = raw.toLongLong(&ok);
            if (!ok) return {DecimalKind::NotNumber, {}};
            if (units > kEdgeUnits || units < -kEdgeUnits) return beyondRange(units < 0);
            return {DecimalKind::Amount, Currency(static_cast<long long>(units))};
        }
    }
}

// Returns the amount, for null the one the default value carries, and throws for the other kinds.
// `what` opens the sentence shown, and of the raw value at most 40 characters are quoted.
Currency StoredDecimal::orRefuse(const QString& what, const QVariant& raw) const {
    if (kind == Kind::Null || kind == Kind::Amount) return amount;
    constexpr int kShown = 40;
    QString read = raw.toString().trimmed();
    if (read.size() > kShown) read = read.left(kShown) + QStringLiteral("…");
    throw DbError(DbError::Kind::Conversion,
                  kind == Kind::BeyondRange
                      ? QStringLiteral("%1 passa do maior valor aceito: %2.").arg(what, read)
                      : QStringLiteral("%1 não é um número: \"%2\".").arg(what, read));
}

// The type as written in CREATE TABLE; `size` counts only for Text. DECIMAL(19,4) leaves 15 digits
// before the point, enough for the 12 of the largest amount. SQL Server's DATETIME keeps steps of
// about 3 ms, so a time ending in .005 is read back as .007.
QString Dialect::columnType(ColumnType type, int size) const {
    const bool pg = engine_ == Engine::PostgreSQL, ms = engine_ == Engine::SqlServer;
    switch (type) {
        case ColumnType::Identity:
            if (pg) return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            if (ms) return QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY");
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        // SQLite: "INT", not "INTEGER": an INTEGER PRIMARY KEY would be given by the database.
        case ColumnType::Integer:
            return pg ? QStringLiteral("INTEGER") : QStringLiteral("INT");
        case ColumnType::Text:
            return QStringLiteral("%1(%2)").arg(ms ? "NVARCHAR" : "VARCHAR").arg(size);
        case ColumnType::LongText:
            return ms ? QStringLiteral("NVARCHAR(MAX)") : QStringLiteral("TEXT");
        case ColumnType::Decimal:
            return pg ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("DECIMAL(19,4)");
        case ColumnType::Float:
            return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("FLOAT");
        case ColumnType::DateTime:
            if (pg) return QStringLiteral("TIMESTAMP(3)");
            return QStringLiteral("DATETIME");
        case ColumnType::Blob:
            if (pg) return QStringLiteral("BYTEA");
            if (ms) return QStringLiteral("VARBINARY(MAX)");
            return QStringLiteral("BLOB");
    }
    return {};
}

// Makes typed text match literally in a LIKE with ESCAPE '\': "50%_a" becomes "50\%\_a". The
// bracket is included because it opens a character set on SQL Server. Apply it once only, as a
// second pass would escape the backslashes of the first.
QString escapeLike(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[') out += u'\\';
        out += c;
    }
    return out;
}

// For patterns whose % and _ are meant as wildcards: "10%[a]" becomes "10%\[a]", with the percent
// still active.
QString escapeLikeEscapes(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == u'\\' || c == u'[') out += u'\\';
        out += c;
    }
    return out;
}

// "a_b" gives "%a\_b%". Empty text gives "%%", which matches every value except null.
QString likeContains(const QString& text) { return u'%' + escapeLike(text) + u'%'; }
QString likeStartsWith(const QString& text) { return escapeLike(text) + u'%'; }

}  // namespace zv
