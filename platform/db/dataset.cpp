/*
 * Keeps the rows of a query in memory as values of each column's kind, moves a cursor over them
 * and writes changes back to a single table. A Field is a small handle on a dataset, a column and
 * possibly a fixed row; its setters convert the value and put it in the edit buffer, while its
 * getters convert on the way out. edit() and append() fill that buffer, post() sends it to the
 * database first and to the rows after, and cancel() drops it. Row changes made inside a
 * transaction are also journalled, so that transactionEnded() can take them back newest first on a
 * rollback. Listeners hear of state, value, row and cursor changes.
 */
#include "platform/db/dataset.h"

#include "platform/db/codes.h"

#include <QSqlField>
#include <QSqlRecord>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/db/db_error.h"

namespace zv {

namespace {

// Date given to a value that has only a time: 08:30 is kept as 1899-12-30 08:30, the day zero of
// OLE dates.
const QDate kDayZero(1899, 12, 30);

bool isCurrency(const QVariant& v) { return v.metaType() == QMetaType::fromType<Currency>(); }

// `what` carries its own article ("um inteiro") because the message puts it straight after "não
// é". Since it does not return, callers may dereference an optional right after their check.
[[noreturn]] void conversion(const QString& value, const QString& what, const QString& field) {
    throw DbError(DbError::Kind::Conversion,
                  QStringLiteral("'%1' não é %2 válido para o campo %3.").arg(value, what, field));
}

}  // namespace

// Text is refused, not shortened, so nothing is lost silently. A `size` of 0 means no limit,
// though the null character is still refused. The length counts UTF-16 units, so a character
// outside the basic plane uses two.
void checkText(const QString& text, int size, const QString& field) {
    if (text.contains(QChar(u'\0')))
        throw DbError(
            DbError::Kind::Conversion,
            QStringLiteral("O campo %1 contém um caractere inválido (caractere nulo); nada foi gravado.")
                .arg(field));
    if (size > 0 && text.size() > size)
        throw DbError(
            DbError::Kind::Conversion,
            QStringLiteral("O campo %1 aceita no máximo %2 caracteres; o texto informado tem %3. Nada foi "
                           "gravado.")
                .arg(field)
                .arg(size)
                .arg(text.size()));
}

namespace {

std::optional<Currency> parseNumberText(const QString& text) {
    return Currency::parseAny(text.trimmed().toStdString());
}

// Reads both notations, and a comma decides which. "1.234,5" has one, so the dot goes as a
// thousands mark and the result is 1234.5; "1.234" has none, so its dot is the decimal point and
// the result is 1.234.
std::optional<double> parseDoubleText(const QString& text) {
    QString t = text.trimmed();
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

// Tries the stored form first, then day-first forms from the longest to the shortest. A format has
// to fit the whole text, so the order does not cut a time off. An invalid result tells the caller
// that nothing fitted.
QDateTime parseAnyDateTime(const QString& text) {
    const QString t = text.trimmed();
    QDateTime dt = parseStoredDateTime(t);
    if (dt.isValid()) return dt;
    for (const char* fmt :
         {"dd/MM/yyyy hh:mm:ss.zzz", "dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "dd/MM/yyyy"}) {
        dt = QDateTime::fromString(t, QLatin1StringView(fmt));
        if (dt.isValid()) return QDateTime(dt.date(), dt.time());
    }
    return {};
}

// 2.5 gives 3 and -2.5 gives -3. The limit sits just under the largest qint64 (about 9.223e18),
// because llround has no defined result beyond it; NaN and infinities are refused for the same
// reason.
qint64 roundHalfAway(double d, const QString& field) {
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        conversion(QString::number(d), QStringLiteral("um inteiro"), field);
    return static_cast<qint64>(std::llround(d));
}

// After rounding to whole units raw() is a multiple of kScale, so the division is exact. Dividing
// without rounding would cut 2.7 down to 2.
qint64 currencyToInt(Currency c) { return c.roundedHalfUp(0).raw() / Currency::kScale; }

// Text outside this list, including empty text, counts as false and raises no error. "sim" has to
// stay in it, because setBool() stores "Sim" in text columns.
bool textIsTrue(const QString& s) {
    const QString t = s.trimmed().toLower();
    return t == u"sim" || t == u"s" || t == u"true" || t == u"t" || t == u"1" || t == u"yes" || t == u"y";
}

// `value` in the canonical form of `kind` (text cut to `size` when > 0);
// null and empty text give null. Throws DbError (Conversion) naming `field`.
QVariant convertValue(const QVariant& value, FieldKind kind, int size, const QString& field) {
    // Null is settled before the kind is looked at, so no case below has to expect it and null
    // stays null for each kind.
    if (!value.isValid() || value.isNull()) return QVariant();
    const int id = value.metaType().id();
    const bool cur = isCurrency(value);
    switch (kind) {
        case FieldKind::Unknown:
            return value;
        // Empty text stays empty text here. Turning blank text into null happens in the number and
        // date cases below, and in the Bool case it gives false.
        case FieldKind::Text: {
            QString s;
            if (cur)
                s = QString::fromStdString(value.value<Currency>().toPlainString());
            else if (id == QMetaType::Double)
                s = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            else
                s = value.toString();
            checkText(s, size, field);
            return s;
        }
        // Fractions are rounded, not refused: a double of 12.5 gives 13.
        case FieldKind::Integer: {
            if (cur) return currencyToInt(value.value<Currency>());
            if (id == QMetaType::Double) return roundHalfAway(value.toDouble(), field);
            if (id == QMetaType::Bool) return static_cast<qint64>(value.toBool() ? 1 : 0);
            if (id == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                if (t.isEmpty()) return QVariant();
                bool ok = false;
                // Plain digits are read directly, so large integers keep every digit and do not
                // depend on the range of Currency. Other notations go through Currency and are
                // rounded to a whole number.
                const qint64 i = t.toLongLong(&ok);
                if (ok) return i;
                const auto c = parseNumberText(t);
                if (!c) conversion(t, QStringLiteral("um número inteiro"), field);
                return currencyToInt(*c);
            }
            bool ok = false;
            const qint64 i = value.toLongLong(&ok);
            if (!ok) conversion(value.toString(), QStringLiteral("um número inteiro"), field);
            return i;
        }
        case FieldKind::Decimal: {
            // A Currency passes through untouched, so an exact amount does not take a detour
            // through a double.
            if (cur) return value;
            if (id == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                if (t.isEmpty()) return QVariant();
                auto c = parseNumberText(t);
                if (!c) conversion(t, QStringLiteral("um valor"), field);
                return QVariant::fromValue(*c);
            }
            const auto c = currencyOfNumber(value);
            if (!c) conversion(value.toString(), QStringLiteral("um valor"), field);
            return QVariant::fromValue(*c);
        }
        case FieldKind::Float: {
            if (cur) return value.value<Currency>().toDouble();
            if (id == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                if (t.isEmpty()) return QVariant();
                auto d = parseDoubleText(t);
                if (!d) conversion(t, QStringLiteral("um número"), field);
                return *d;
            }
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok) conversion(value.toString(), QStringLiteral("um número"), field);
            return d;
        }
        case FieldKind::DateTime: {
            if (id == QMetaType::QDateTime) {
                // Rebuilding from date and time drops any zone or offset and keeps the clock
                // reading: 10:00 UTC becomes plain 10:00. Stored and typed values can then be
                // compared without shifting hours.
                const QDateTime dt = value.toDateTime();
                return dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time())) : QVariant();
            }
            if (id == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
            if (id == QMetaType::QTime) return QDateTime(kDayZero, value.toTime());
            if (id == QMetaType::QString) {
                const QString t = value.toString().trimmed();
                if (t.isEmpty()) return QVariant();
                const QDateTime dt = parseAnyDateTime(t);
                if (!dt.isValid()) conversion(t, QStringLiteral("uma data"), field);
                return dt;
            }
            // Numbers and other types are refused as dates. The call throws, so control does not
            // run on into the Bool case.
            conversion(value.toString(), QStringLiteral("uma data"), field);
        }
        case FieldKind::Bool:
            if (id == QMetaType::QString) return textIsTrue(value.toString());
            if (cur) return !value.value<Currency>().isZero();
            return value.toBool();
        case FieldKind::Blob:
            // Text goes into a blob as UTF-8, which is how Field::asString() reads it back.
            if (id == QMetaType::QString) return value.toString().toUtf8();
            return value.toByteArray();
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------- Field

const FieldDef& Field::def() const { return ds_->fields_.at(index_); }

bool Field::isNull() const {
    const QVariant& v = cell();
    return !v.isValid() || v.isNull();
}

QVariant Field::value() const { return cell(); }

// Text for people to read, unlike the Text conversion above. A date at exactly midnight is shown
// without its time, so 2024-03-05 00:00 gives "05/03/2024"; other times are shown to the second,
// without milliseconds.
QString Field::asString() const {
    const QVariant& v = cell();
    if (!v.isValid() || v.isNull()) return {};
    if (isCurrency(v)) return QString::fromStdString(v.value<Currency>().toPlainString());
    switch (v.metaType().id()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("dd/MM/yyyy"));
            return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        }
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return v.toString();
    }
}

// Converts whatever the cell holds at the moment of reading, so a text cell "12" gives 12. Null
// and blank text give 0; callers that must tell these from a real zero use isNull(). Text that is
// no number throws with the field's name.
qint64 Field::asInt64() const {
    const QVariant v = convertValue(cell(), FieldKind::Integer, 0, name());
    return v.isValid() ? v.toLongLong() : 0;
}

// The range is checked before narrowing, so a value too large for 32 bits raises an error in place
// of wrapping to another number.
int Field::asInt() const {
    const qint64 v = asInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        conversion(QString::number(v), QStringLiteral("um inteiro de 32 bits"), name());
    return static_cast<int>(v);
}

Currency Field::asCurrency() const {
    const QVariant v = convertValue(cell(), FieldKind::Decimal, 0, name());
    return v.isValid() ? v.value<Currency>() : Currency();
}

double Field::asDouble() const {
    const QVariant v = convertValue(cell(), FieldKind::Float, 0, name());
    return v.isValid() ? v.toDouble() : 0.0;
}

// Null gives an invalid QDateTime, and asDate() then gives an invalid QDate.
QDateTime Field::asDateTime() const {
    const QVariant v = convertValue(cell(), FieldKind::DateTime, 0, name());
    return v.isValid() ? v.toDateTime() : QDateTime();
}

QDate Field::asDate() const { return asDateTime().date(); }

bool Field::asBool() const {
    const QVariant& v = cell();
    if (!v.isValid() || v.isNull()) return false;
    if (isCurrency(v)) return !v.value<Currency>().isZero();
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::QString:
            return textIsTrue(v.toString());
        // Compared as a double because toLongLong() rounds: 0.4 would become 0 and read as false.
        case QMetaType::Double:
            return v.toDouble() != 0.0;
        default:
            return v.toLongLong() != 0;
    }
}

// A negative row_ means the field follows the cursor and sees the edit buffer. A fixed row reads
// the stored rows, so it does not see typing that has not been posted. If rows were removed and
// the index is now past the end, it reads as null. The reference lasts only until the rows or the
// buffer change.
const QVariant& Field::cell() const {
    static const QVariant null;
    if (row_ < 0) return ds_->cell(index_);
    return row_ < ds_->recordCount() ? ds_->rows_[row_][index_] : null;
}

// Conversion runs before assign(), so a value that does not fit throws and leaves the buffer as it
// was.
void Field::setValue(const QVariant& value) {
    if (row_ >= 0) ds_->usage(QStringLiteral("o campo %1 de uma linha dada só pode ser lido.").arg(name()));
    ds_->assign(index_, ds_->convertForField(def(), value));
}
void Field::setString(const QString& value) { setValue(value); }
void Field::setInt(qint64 value) { setValue(QVariant(value)); }
void Field::setCurrency(Currency value) { setValue(QVariant::fromValue(value)); }
void Field::setDouble(double value) { setValue(QVariant(value)); }
// An invalid date clears the field; setDate() does the same.
void Field::setDateTime(const QDateTime& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setDate(const QDate& value) {
    setValue(value.isValid() ? QVariant(QDateTime(value, QTime(0, 0))) : QVariant());
}
// Text columns hold the Portuguese words that textIsTrue() understands. The size check still
// applies, so the column needs room for three characters.
void Field::setBool(bool value) {
    if (def().kind == FieldKind::Text)
        setValue(value ? QStringLiteral("Sim") : QStringLiteral("Não"));
    else
        setValue(QVariant(value));
}
void Field::clear() { setValue(QVariant()); }

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(Database* db, const QString& sql, const QString& name) : db_(db), name_(name), sql_(sql) {}

// The database holds a pointer to an enlisted dataset, so it has to let go of it before the object
// is gone.
Dataset::~Dataset() {
    if (enlistedIn_) enlistedIn_->delist(this);
}

// Records how to take back one change, with the transaction depth it was made at; outside a
// transaction there is nothing to take back. For Updated and Removed, call it before rows_
// changes, since `before` must hold the old row. For Inserted, `row` is the place the new row
// already has.
void Dataset::journal(Undo::Kind kind, int row, Row before) {
    if (!db_ || db_->transactionDepth() == 0) return;
    const int depth = db_->transactionDepth();
    if (kind == Undo::Kind::Replaced) {
        // The contents before the first reopening at this depth are enough:
        // later ones are undone back to them.
        for (const Undo& u : undo_)
            if (u.kind == Undo::Kind::Replaced && u.depth == depth) return;
        auto c = std::make_shared<Contents>();
        c->sql = sql_;
        c->table = table_;
        c->params = params_;
        // Only close() journals a reopening, and it drops these next.
        c->fields = std::move(fields_);
        c->rows = std::move(rows_);
        c->current = current_;
        c->bof = bof_;
        c->eof = eof_;
        undo_.push_back(Undo{kind, depth, -1, {}, std::move(c)});
    } else {
        undo_.push_back(Undo{kind, depth, row, std::move(before), nullptr});
    }
    // Enlisting happens once per outermost transaction: transactionEnded() resets enlistedIn_ when
    // depth 0 is reached, and the next journalled change enlists again.
    if (enlistedIn_ != db_) {
        if (enlistedIn_) enlistedIn_->delist(this);
        enlistedIn_ = db_;
        db_->enlist(this);
    }
}

// `outer` is the depth that remains after the transaction ended, so entries deeper than it belong
// to the one that ended. They are undone newest first because row numbers hold only for the state
// right after each change. With five rows, inserting row 5 and then removing row 2 is undone by
// putting row 2 back, which makes the inserted row number 5 again, and then erasing it.
void Dataset::transactionEnded(int outer, bool kept) {
    bool changed = false;
    while (!undo_.empty() && undo_.back().depth > outer) {
        // A kept inner transaction is not final. Its entries take the outer depth, so with `outer`
        // at 1 an entry of depth 2 becomes 1, and a later rollback of the outer transaction still
        // undoes it.
        if (kept) {
            // Into the transaction around it, or for good.
            for (Undo& u : undo_)
                if (u.depth > outer) u.depth = outer;
            break;
        }
        Undo u = std::move(undo_.back());
        undo_.pop_back();
        changed = true;
        const int size = recordCount();
        switch (u.kind) {
            case Undo::Kind::Inserted:
                if (u.row >= 0 && u.row < size) rows_.erase(rows_.begin() + u.row);
                break;
            case Undo::Kind::Updated:
                if (u.row >= 0 && u.row < size) rows_[u.row] = std::move(u.before);
                break;
            case Undo::Kind::Removed:
                // `<=` and not `<`, because a row removed from the end goes back to the position
                // just past the last row.
                if (u.row >= 0 && u.row <= size) rows_.insert(rows_.begin() + u.row, std::move(u.before));
                break;
            // A reopening is undone as a whole: statement, parameters, columns, rows and cursor
            // have to go back together, since row cells are found by column index.
            case Undo::Kind::Replaced: {
                Contents& c = *u.contents;
                sql_ = c.sql;
                table_ = c.table;
                params_ = c.params;
                fields_ = std::move(c.fields);
                rows_ = std::move(c.rows);
                current_ = c.current;
                bof_ = c.bof;
                eof_ = c.eof;
                break;
            }
        }
    }
    // Entries that a commit brought down to depth 0 are final and can no longer be undone.
    std::erase_if(undo_, [&](const Undo& u) { return u.depth == 0; });
    if (outer == 0 && enlistedIn_) {
        undo_.clear();
        enlistedIn_ = nullptr;  // the database forgets its list itself
    }
    // After a commit the rows are already right, so the cursor, the edit buffer and the listeners
    // are left alone.
    if (!changed) return;
    // A row being typed over rows that went back goes with them.
    buffer_.clear();
    modified_.clear();
    // A dataset closed inside the transaction has its rows again and so counts as open. The state
    // is set without setState(), so listeners get the single Opened event once the cursor is valid
    // too.
    if (state_ == State::Inactive) state_ = State::Browse;
    else if (isEditing()) state_ = State::Browse;
    // Undone inserts may have left the cursor past the end. These steps restore the rule that
    // current_ is -1 exactly when there are no rows, and the end flags survive only where the
    // cursor still stands at that end.
    if (current_ >= recordCount()) current_ = recordCount() - 1;
    if (current_ < 0 && !rows_.empty()) current_ = 0;
    if (rows_.empty()) current_ = -1;
    bof_ = bof_ && current_ <= 0;
    eof_ = rows_.empty() || (eof_ && current_ == recordCount() - 1);
    notify(Event::Opened);
}

// Used after a failed write. Unlike cancel() it sends no scroll event, even for a new row.
void Dataset::dropPending() {
    if (!isEditing()) return;
    buffer_.clear();
    modified_.clear();
    setState(State::Browse);
}

// Throws on each call, so code after a failed check is not reached. The statement goes along in
// the error to show which dataset was misused.
void Dataset::usage(const QString& message) const {
    const QString who = name_.isEmpty() ? QStringLiteral("conjunto de dados") : name_;
    throw DbError(DbError::Kind::Usage, QStringLiteral("%1: %2").arg(who, message), sql_);
}

// Closing comes first, while db_ is still the old database, because close() may journal there. The
// undo entries belong to transactions of that database and mean nothing to the new one.
void Dataset::setDatabase(Database* db) {
    close();
    if (enlistedIn_) enlistedIn_->delist(this);
    enlistedIn_ = nullptr;
    undo_.clear();
    db_ = db;
}

// Parameters go with the old statement. The write table is forgotten too, unless tableGiven_ says
// it does not depend on the statement.
void Dataset::setSql(const QString& sql) {
    close();
    sql_ = sql;
    params_.clear();
    if (!tableGiven_) table_.clear();
}

void Dataset::requireOpen() const {
    if (state_ == State::Inactive) usage(QStringLiteral("o conjunto de dados está fechado."));
}

// Run before the cursor moves: a row with changes is posted, and one without is dropped, so a new
// row nobody typed in is not inserted. If post() throws, the move does not take place.
void Dataset::checkBrowseMode() {
    if (!isEditing()) return;
    if (isModified()) {
        post();
        return;
    }
    buffer_.clear();
    modified_.clear();
    setState(State::Browse);
}

// Walks a copy, so a listener may add or remove listeners while it runs. One removed during the
// round still gets the current event.
void Dataset::notify(Event e) {
    auto copy = listeners_;
    for (auto& [token, fn] : copy) fn(*this, e);
}

// Listeners run first, then the hook. A hook that moves the cursor comes back here; the flag stops
// it from calling itself again, while listeners still hear of the inner move.
void Dataset::scrolled() {
    notify(Event::Scrolled);
    if (afterScroll_ && !inAfterScroll_) {
        inAfterScroll_ = true;
        try {
            afterScroll_(*this);
        } catch (...) {
            // Without the reset an exception would leave the hook switched off for good.
            inAfterScroll_ = false;
            throw;
        }
        inAfterScroll_ = false;
    }
}

void Dataset::setState(State s) {
    state_ = s;
    notify(Event::StateChanged);
}

void Dataset::first() {
    requireOpen();
    checkBrowseMode();
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    scrolled();
}

void Dataset::last() {
    requireOpen();
    checkBrowseMode();
    current_ = recordCount() - 1;
    eof_ = true;
    bof_ = rows_.empty();
    scrolled();
}

// eof_ turns true on the step that finds no further row, not on arriving at the last one. With
// three rows, two calls from row 0 reach row 2 with eof_ false and the third sets it. A loop that
// runs until eof_ therefore handles the last row as well.
void Dataset::next() {
    requireOpen();
    checkBrowseMode();
    if (rows_.empty() || current_ >= recordCount() - 1) {
        eof_ = true;
        return;
    }
    ++current_;
    bof_ = eof_ = false;
    scrolled();
}

// Mirror of next(): bof_ is set by the step that cannot go further back, and no scroll event is
// sent for it.
void Dataset::prior() {
    requireOpen();
    checkBrowseMode();
    if (rows_.empty() || current_ <= 0) {
        bof_ = true;
        return;
    }
    --current_;
    bof_ = eof_ = false;
    scrolled();
}

void Dataset::moveTo(int index) {
    requireOpen();
    if (index < 0 || index >= recordCount()) usage(QStringLiteral("linha %1 fora do conjunto.").arg(index));
    checkBrowseMode();
    bof_ = eof_ = false;
    // Compared after checkBrowseMode(), because posting a new row moves current_ to the end.
    // Staying on the same row sends no scroll event.
    if (index == current_) return;
    current_ = index;
    scrolled();
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions options) {
    return locate(QStringList{field}, QVariantList{value}, options);
}

// Scans from the first row on each call, so it finds the first match and not the next one after
// the cursor. When nothing matches, the cursor stays, but a pending edit has already been posted.
// Fields and values pair up by position, and all pairs must match.
bool Dataset::locate(const QStringList& names, const QVariantList& values, LocateOptions options) {
    requireOpen();
    if (names.size() != values.size())
        usage(QStringLiteral("locate com campos e valores em número diferente."));
    checkBrowseMode();
    std::vector<int> idx;
    std::vector<QVariant> wanted;
    for (int i = 0; i < names.size(); ++i) {
        const int f = fieldIndex(names[i]);
        if (f < 0) usage(QStringLiteral("campo '%1' não encontrado.").arg(names[i]));
        idx.push_back(f);
        QVariant w;
        try {
            w = values[i].isNull() ? QVariant() : convertForField(fields_[f], values[i]);
        } catch (const DbError&) {
            return false;  // a value the field cannot hold matches no row
        }
        if (fields_[f].kind == FieldKind::Text && w.isValid()) w = values[i].toString();  // no cut
        wanted.push_back(w);
    }
    for (int r = 0; r < recordCount(); ++r) {
        bool match = true;
        for (size_t k = 0; k < idx.size() && match; ++k) {
            const QVariant& have = rows_[r][idx[k]];
            const QVariant& want = wanted[k];
            const bool haveNull = !have.isValid() || have.isNull();
            const bool wantNull = !want.isValid() || want.isNull();
            // Null matches null and nothing else, so looking for null finds the first row where
            // the field is empty, unlike `=` in SQL.
            if (haveNull || wantNull) {
                match = haveNull && wantNull;
                continue;
            }
            if (isCurrency(want) || isCurrency(have)) {
                match =
                    isCurrency(want) && isCurrency(have) && want.value<Currency>() == have.value<Currency>();
            } else if (have.metaType().id() == QMetaType::QString ||
                       want.metaType().id() == QMetaType::QString) {
                const QString h = have.toString(), w = want.toString();
                const Qt::CaseSensitivity cs =
                    options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // With partialKey the row's text must begin with the wanted text: "Ana" finds "Ana
                // Maria". An empty wanted text then matches the first row whose value is not null.
                match = options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            } else {
                match = QVariant::compare(have, want) == QPartialOrdering::Equivalent;
            }
        }
        if (match) {
            current_ = r;
            bof_ = eof_ = false;
            scrolled();
            return true;
        }
    }
    return false;
}

QStringList Dataset::fieldNames() const {
    QStringList names;
    for (const FieldDef& f : fields_) names << f.name;
    return names;
}

// Case is ignored and the first match wins. If a query returns two columns of the same name, the
// second can be reached only by index.
int Dataset::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

Field Dataset::field(const QString& name) {
    requireOpen();
    const int i = fieldIndex(name);
    if (i < 0) usage(QStringLiteral("campo '%1' não encontrado.").arg(name));
    return Field(this, i);
}

// The handle keeps the row number, not the row itself: once an earlier row is removed, it reads
// the one that moved into that place.
Field Dataset::fieldAt(int row, const QString& name) {
    requireOpen();
    if (row < 0 || row >= recordCount()) usage(QStringLiteral("linha %1 fora do conjunto.").arg(row));
    const int i = fieldIndex(name);
    if (i < 0) usage(QStringLiteral("campo '%1' não encontrado.").arg(name));
    return Field(this, i, row);
}

Field Dataset::field(int index) {
    requireOpen();
    if (index < 0 || index >= fieldCount()) usage(QStringLiteral("campo %1 não existe.").arg(index));
    return Field(this, index);
}

// Reads stored rows, not the edit buffer, and gives null for a position out of range where
// fieldAt() throws.
QVariant Dataset::valueAt(int row, int field) const {
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount()) return {};
    return rows_[row][field];
}

// During an edit the buffer stands in for the current row. After append() current_ still points at
// the previous row, so the buffer has to be checked first.
const QVariant& Dataset::cell(int index) const {
    static const QVariant null;
    if (isEditing()) return buffer_[index];
    if (current_ < 0) return null;
    return rows_[current_][index];
}

// Expects a value already converted for the column, as Field::setValue() does. The column is
// marked even if the value is the same as before, so post() will write it.
void Dataset::assign(int index, const QVariant& canonical) {
    if (!isEditing())
        usage(QStringLiteral("o conjunto não está em modo de edição (campo %1).").arg(fields_[index].name));
    buffer_[index] = canonical;
    modified_[index] = true;
    notify(Event::ValueChanged);
}

QVariant Dataset::convertForField(const FieldDef& f, const QVariant& value) const {
    return convertValue(value, f.kind, f.size, f.name);
}

bool Dataset::isModified() const {
    for (bool m : modified_)
        if (m) return true;
    return false;
}

// On an empty dataset it starts a new row instead. A second call during an edit keeps what was
// typed.
void Dataset::edit() {
    requireOpen();
    if (isEditing()) return;
    if (rows_.empty()) {
        append();
        return;
    }
    // The buffer is a copy, and rows_ keeps the old values until the write succeeds, because
    // whereForRow() uses them to find the record.
    buffer_ = rows_[current_];
    modified_.assign(fields_.size(), false);
    setState(State::Edit);
}

// The new row exists only in the buffer until it is posted. current_ is left alone, so cancel()
// returns to the row that was current before.
void Dataset::append() {
    requireOpen();
    checkBrowseMode();
    buffer_.assign(fields_.size(), QVariant());
    modified_.assign(fields_.size(), false);
    bof_ = eof_ = false;
    setState(State::Insert);
    scrolled();
}

void Dataset::cancel() {
    if (!isEditing()) return;
    const bool wasInsert = state_ == State::Insert;
    buffer_.clear();
    modified_.clear();
    setState(State::Browse);
    // Leaving a new row changes which row is seen, so it counts as a scroll; cancelling an edit
    // stays on the same row.
    if (wasInsert) scrolled();
}

QString Dataset::writeTable() const {
    if (table_.isEmpty())
        usage(
            QStringLiteral("o comando lê mais de uma tabela (ou nenhuma): os dados não podem ser gravados."));
    return table_;
}

// Builds the condition that finds a stored row in the table, and returns whether it rests on key
// columns. Without a key every comparable column takes part, so the condition may fit more than
// one record; writeCurrentRow() and rereadRow() each deal with that case.
bool Dataset::whereForRow(const Row& original, QString& where, Params& params) const {
    const Dialect& d = db_->dialect();
    std::vector<int> cols;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].inTable && fields_[i].key) cols.push_back(static_cast<int>(i));
    const bool keyed = !cols.empty();
    if (!keyed) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            const FieldDef& f = fields_[i];
            if (!f.inTable || f.kind == FieldKind::Blob || f.kind == FieldKind::Unknown) continue;
            // SQL Server has long text types that `=` cannot compare, so text without a size limit
            // is left out of the condition.
            if (f.kind == FieldKind::Text && f.size == 0 && db_->engine() == Engine::SqlServer) continue;
            cols.push_back(static_cast<int>(i));
        }
    }
    QStringList parts;
    int n = 0;
    for (int i : cols) {
        const QVariant& v = original[i];
        // `= NULL` matches no row in SQL, so nulls need their own form and use no parameter.
        // Values 5, null and 7 in columns A, B and C give A = :zw1 AND B IS NULL AND C = :zw2.
        if (!v.isValid() || v.isNull()) {
            parts << d.name(fields_[i].name) + QStringLiteral(" IS NULL");
        } else {
            const QString p = QStringLiteral("zw%1").arg(++n);
            parts << QStringLiteral("%1 = :%2").arg(d.name(fields_[i].name), p);
            params.set(p, v);
        }
    }
    if (parts.isEmpty()) usage(QStringLiteral("não há colunas para localizar o registro na tabela."));
    where = parts.join(QStringLiteral(" AND "));
    return keyed;
}

// Writes only the columns that were set, so changes by others to the remaining columns are not
// overwritten. A changed key works too: SET takes the new value from the buffer, WHERE the old one
// from rows_. With nothing set, no statement is sent.
void Dataset::postUpdate() {
    const QString table = writeTable();
    const Dialect& d = db_->dialect();
    Params params;
    QStringList sets;
    int n = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!modified_[i]) continue;
        if (!fields_[i].inTable)
            usage(QStringLiteral("o campo %1 não é uma coluna de %2 e não pode ser gravado.")
                      .arg(fields_[i].name, table));
        // The zs prefix keeps these names apart from the zw names that whereForRow() adds to the
        // same parameters.
        const QString p = QStringLiteral("zs%1").arg(++n);
        sets << QStringLiteral("%1 = :%2").arg(d.name(fields_[i].name), p);
        params.set(p, buffer_[i]);
    }
    if (!sets.isEmpty())
        writeCurrentRow(
            QStringLiteral("UPDATE %1 SET %2").arg(d.name(table), sets.join(QStringLiteral(", "))), params,
            false);
    // Comes after the database accepted the change and before the old row is overwritten, as the
    // journal needs that row.
    journal(Undo::Kind::Updated, current_, rows_[current_]);
    rows_[current_] = buffer_;
}

// Shared by update and delete; the caller gives the statement without its WHERE. `params` is a
// copy, so adding the condition's values does not touch the caller's set.
void Dataset::writeCurrentRow(const QString& statement, Params params, bool deleting) {
    QString where;
    const bool keyed = whereForRow(rows_[current_], where, params);
    // Without a key the condition could match twice: the transaction undoes that.
    std::optional<Transaction> tx;
    if (!keyed) tx.emplace(*db_);
    const int changed = db_->execute(statement + QStringLiteral(" WHERE ") + where, params);
    // The condition uses the values as they were read, so no match means that the record has since
    // changed or gone.
    if (changed == 0)
        throw DbError(DbError::Kind::RowNotFound,
                      QStringLiteral("O registro de %1 não foi encontrado para %2: outra estação pode tê-lo "
                                     "alterado ou excluído.")
                          .arg(table_, deleting ? QStringLiteral("excluir") : QStringLiteral("gravar")));
    if (changed > 1)
        usage(QStringLiteral("a %1 atingiria %2 registros de %3, que não tem chave.")
                  .arg(deleting ? QStringLiteral("exclusão") : QStringLiteral("gravação"))
                  .arg(changed)
                  .arg(table_));
    // Reached only when exactly one record was hit. With two identical records in a table without
    // a key, `changed` is 2 and the throw above leaves the transaction uncommitted.
    if (tx) tx->commit();
}

// Passes only the columns that were set, so the database can apply its defaults to the others.
// Those defaults are not read back; the buffer keeps null for them until rereadRow().
void Dataset::postInsert() {
    const QString table = writeTable();
    ColumnValues values;
    int identity = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].identity) identity = static_cast<int>(i);
        if (!modified_[i]) continue;
        if (!fields_[i].inTable)
            usage(QStringLiteral("o campo %1 não é uma coluna de %2 e não pode ser gravado.")
                      .arg(fields_[i].name, table));
        values.emplace_back(fields_[i].name, buffer_[i]);
    }
    const QVariant id = db_->insert(table, values);
    // Takes over the number the database generated, unless the caller set one. Where the identity
    // is the key, a later update or delete of the row needs it in its condition.
    if (identity >= 0 && id.isValid() && !modified_[identity])
        buffer_[identity] = Dialect::normalize(id, fields_[identity].kind);
}

void Dataset::post() {
    if (!isEditing()) return;
    const bool inserting = state_ == State::Insert;
    try {
        if (!inserting) {
            postUpdate();
        } else {
            postInsert();
            // A new row goes to the end, whatever order the query asked for.
            rows_.push_back(buffer_);
            current_ = recordCount() - 1;
            journal(Undo::Kind::Inserted, current_);
        }
    } catch (...) {
        // Undone whole: the row is not written later by another post.
        dropPending();
        throw;
    }
    // The buffer is emptied before listeners are told, so what they read comes from the stored
    // row.
    buffer_.clear();
    modified_.clear();
    setState(State::Browse);
    rowsChanged(inserting ? RowChange::Kind::Inserted : RowChange::Kind::Updated, current_);
}

void Dataset::rowsChanged(RowChange::Kind kind, int row) {
    // Stored before the event, which carries no details itself, so that listeners can look up
    // which row changed and how.
    rowChange_ = RowChange{kind, row};
    notify(Event::RowsChanged);
}

// Every column must belong to the table, and the table needs a key. The row is looked up by the
// key held in memory, so a record whose key was changed elsewhere is treated as deleted.
void Dataset::rereadRow(int index) {
    requireOpen();
    if (index < 0 || index >= recordCount()) usage(QStringLiteral("linha %1 fora do conjunto.").arg(index));
    if (isEditing()) usage(QStringLiteral("a linha não pode ser lida de novo durante a edição."));
    const Dialect& d = db_->dialect();
    QStringList columns;
    for (const FieldDef& f : fields_) {
        if (!f.inTable) usage(QStringLiteral("o campo %1 não é uma coluna de %2.").arg(f.name, writeTable()));
        // Columns are selected in the order of fields_, which is why q.value(i) below belongs to
        // fields_[i].
        columns << d.name(f.name);
    }
    QString where;
    Params params;
    if (!whereForRow(rows_[index], where, params))
        usage(QStringLiteral("%1 não tem chave: a linha não pode ser lida de novo.").arg(writeTable()));
    const QString statement = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                  .arg(columns.join(QStringLiteral(", ")), d.name(writeTable()), where);
    QSqlQuery q = db_->run(statement, params);
    if (q.next()) {
        Row r(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i)
            r[i] = Dialect::normalize(q.value(static_cast<int>(i)), fields_[i].kind);
        db_->checkFetched(q, statement);
        q.finish();
        journal(Undo::Kind::Updated, index, rows_[index]);
        rows_[index] = std::move(r);
        rowsChanged(RowChange::Kind::Updated, index);
        return;
    }
    // next() returns false on an error as well as when there is no record, so the query is checked
    // before the row is taken for deleted.
    db_->checkFetched(q, statement);
    q.finish();
    // Deleted meanwhile (another station): it leaves the rows as remove() would.
    journal(Undo::Kind::Removed, index, rows_[index]);
    rows_.erase(rows_.begin() + index);
    // Keeps the cursor on the same record if a row before it went: removing row 1 moves cursor 4
    // to 3. If the cursor stood on a removed last row it steps back one, and to -1 when no row is
    // left.
    if (current_ > index || current_ >= recordCount()) --current_;
    bof_ = eof_ = rows_.empty();
    rowsChanged(RowChange::Kind::Removed, index);
    scrolled();
}

// Gives the new row its number and inserts it in one transaction, so whatever lock guards the
// number lasts until the row is there. An empty `scope` numbers the whole table; otherwise rows
// with equal scope values share a series. Set the scope fields before calling, as their values are
// read from the buffer.
qint64 Dataset::postNextCode(const QString& codeField, const QStringList& scope) {
    requireOpen();
    if (state_ != State::Insert) usage(QStringLiteral("postNextCode grava apenas uma linha nova (append)."));
    const int ci = fieldIndex(codeField);
    if (ci < 0 || !fields_[ci].inTable)
        usage(QStringLiteral("campo '%1' não encontrado na tabela.").arg(codeField));
    const QString table = writeTable();
    const Dialect& d = db_->dialect();

    QString select = QStringLiteral("SELECT MAX(%1) FROM %2").arg(d.name(fields_[ci].name), d.name(table));
    // These hints hold the range that was read until the transaction ends, so a second station
    // waits for its turn and cannot read the same maximum.
    if (db_->engine() == Engine::SqlServer) select += QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
    Params params;
    QStringList conds;
    int n = 0;
    for (const QString& s : scope) {
        const int si = fieldIndex(s);
        if (si < 0 || !fields_[si].inTable)
            usage(QStringLiteral("campo '%1' não encontrado na tabela.").arg(s));
        const QVariant& v = buffer_[si];
        // Rows with a null in a scope field form a series of their own.
        if (!v.isValid() || v.isNull()) {
            conds << d.name(fields_[si].name) + QStringLiteral(" IS NULL");
        } else {
            const QString p = QStringLiteral("zc%1").arg(++n);
            conds << QStringLiteral("%1 = :%2").arg(d.name(fields_[si].name), p);
            params.set(p, v);
        }
    }
    if (!conds.isEmpty()) select += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));

    // A failed attempt may leave a code, and possibly a generated identity, in the buffer, so each
    // retry starts from this copy.
    const Row saved = buffer_;
    const std::vector<bool> savedModified = modified_;
    for (int attempt = 1;; ++attempt) {
        try {
            // Declared inside the try block, so an exception ends the transaction before the
            // handler runs, and the retry starts in a new one.
            Transaction tx(*db_);
            qint64 code = 0;
            if (scope.isEmpty()) {
                // The table's own numbering (codes.h): its sequence where it
                // has one, else the highest + 1 under the table's lock.
                code = takeCodes(*db_, table, fields_[ci].name, 1).front();
            } else {
                // The rows that number together are a series of their own:
                // on PostgreSQL its lock (an advisory lock of the table and
                // the scope's values) keeps out only who numbers the same
                // series, never the table's other writers.
                if (db_->engine() == Engine::PostgreSQL) {
                    // The parts are joined with a separator so that scope values "1" and "23" do
                    // not give the same text as "12" and "3". Two series with equal hashes would
                    // merely wait for each other. The lock ends with the transaction and needs no
                    // release.
                    QStringList series{table.toLower()};
                    for (const QString& sc : scope) series << buffer_[fieldIndex(sc)].toString();
                    db_->scalar(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:ZT), hashtext(:ZS))"),
                                {{"ZT", table.toLower()}, {"ZS", series.join(QLatin1Char('\x1f'))}});
                }
                const QVariant highest = db_->scalar(select, params);
                // MAX over no rows is null and counts as 0, so a series starts at 1; a highest
                // code of 41 gives 42. A negative maximum is raised to 0 and also gives 1.
                code = std::max<qint64>(highest.isValid() ? highest.toLongLong() : 0, 0) + 1;
            }
            buffer_[ci] = code;
            modified_[ci] = true;
            postInsert();
            tx.commit();
            // The row joins rows_ only after the commit, so a commit that fails leaves no row in
            // memory that the table lacks.
            rows_.push_back(buffer_);
            current_ = recordCount() - 1;
            journal(Undo::Kind::Inserted, current_);
            buffer_.clear();
            modified_.clear();
            setState(State::Browse);
            rowsChanged(RowChange::Kind::Inserted, current_);
            return code;
        } catch (const DbError& e) {
            buffer_ = saved;
            modified_ = savedModified;
            // A writer that numbers without our lock (another program) took the same code: read again.
            if (!e.isUniqueViolation() || attempt >= 5) {
                // Errors other than a duplicate end the call at once, and so does a fifth
                // duplicate. The typed row is dropped, as in post().
                dropPending();
                throw;
            }
            // With a scope the next attempt reads MAX again and sees the other writer's row. The
            // table's own numbering may come from a sequence, which does not notice codes inserted
            // by hand.
            if (scope.isEmpty()) catchUpCodes(*db_, table, fields_[ci].name);
        }
    }
}

void Dataset::remove() {
    requireOpen();
    // A row not yet posted is not in the table, so deleting it is just cancelling it.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (rows_.empty()) usage(QStringLiteral("não há registro para excluir."));
    // Typed changes are dropped and not posted first. The state changes without an event;
    // listeners hear of the removal itself.
    if (state_ == State::Edit) {
        buffer_.clear();
        modified_.clear();
        state_ = State::Browse;
    }
    writeCurrentRow(QStringLiteral("DELETE FROM %1").arg(db_->dialect().name(writeTable())), {}, true);
    // Kept aside because current_ may change below, while the event must name the place the row
    // had.
    const int removed = current_;
    journal(Undo::Kind::Removed, current_, rows_[current_]);
    rows_.erase(rows_.begin() + current_);
    // The cursor now stands on the row that moved up. If the last row was removed it goes to the
    // new last one, or to -1 when none is left.
    if (current_ >= recordCount()) current_ = recordCount() - 1;
    bof_ = eof_ = rows_.empty();
    rowsChanged(RowChange::Kind::Removed, removed);
    scrolled();
}

// The token is the only way to remove the listener later, since std::function objects cannot be
// compared with each other.
int Dataset::addListener(std::function<void(Dataset&, Event)> listener) {
    const int token = nextListener_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

// An unknown or already removed token does nothing.
void Dataset::removeListener(int token) {
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

}  // namespace zv
