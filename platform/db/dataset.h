// A dataset: the rows of one statement held in memory with a current row,
// read and written through fields, in the way the sale screens use their
// tables and queries.
//
//   Dataset venda(db, "Select TOP 0* from Venda order by codigo");
//   venda.open("select * from venda where codigo = :PAR1", {{"PAR1", 12}});
//   venda.edit();
//   venda["Cliente"].setString("CONSUMIDOR");
//   venda.post();
//
// Rules:
// - open() runs the statement with its parameters (always bound) and loads
//   every row; the first row is current. Reading a field of a closed dataset
//   is an error; reading one of an open empty dataset gives null (empty text,
//   0, no date).
// - Field names are compared without regard to case. Typed getters convert:
//   null reads as "", 0, Currency 0, an invalid date-time; text that is not a
//   number is an error for the number getters. Setters convert to the field's
//   kind; a text longer than its column, or holding a NUL character, is
//   refused with a message naming the field and its size (checkText), never
//   cut: a program that means to cut says so itself.
// - Navigation: first() sets bof(), last() sets eof(); next() at the last row
//   (or on an empty dataset) sets eof() without moving, prior() at the first
//   sets bof(). Loop with first(); while (!eof()) { ...; next(); }.
// - Editing: edit() on an empty dataset appends a row (there is no row to
//   change, so a new one is started); edit() while editing changes nothing;
//   append() while editing first posts the pending row. Setting a field outside
//   Edit/Insert is an error. post() writes the row (UPDATE of the changed
//   columns by key, or INSERT), and after an insert the identity column holds
//   the value the database gave; post() and cancel() outside Edit/Insert do
//   nothing. Moving to another row (first/next/prior/last/moveTo/locate)
//   or requery() posts a pending edit (or drops an untouched one); close(),
//   setSql() and open() cancel it.
// - Rows are written to the one table the statement reads ("select ... from
//   T where ..."), found in the statement or given with setTable(); a
//   statement over several tables is read-only. The row is found by the
//   table's primary key, or by all its original values when it has none; an
//   update or delete that finds no row is an error (another station changed
//   or deleted it).
// - After-scroll: the handler runs after open(), requery(), first(), last(),
//   a next()/prior()/moveTo() that changed the row, a locate() that found a
//   row, append(), remove(), and cancel() of an insert. It never runs on
//   post() or close().
// - A failed operation is undone whole, the rows held with it: a post()
//   that fails drops the pending row (it is never written by a later post,
//   append or move); an open() or requery() that fails leaves the dataset
//   as it was (still open on its rows and statement). Rows written, read
//   again or reopened inside a transaction follow it: when it is rolled
//   back (or goes with a lost connection) the dataset holds again what it
//   held before it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/params.h"

namespace zv {

class Dataset;

// Throws DbError (Conversion) with a Portuguese message naming `field` when
// `text` holds a NUL character or is longer than `size` characters (size 0:
// unbounded).
void checkText(const QString& text, int size, const QString& field);

// Description of one field of an open dataset.
struct FieldDef {
    QString name;  // as the database reports it
    FieldKind kind = FieldKind::Unknown;
    int size = 0;          // text: the column's width (0 = unbounded)
    bool inTable = false;  // a column of the table the dataset writes to
    bool identity = false;
    bool key = false;
};

// A field of a dataset's current row (a light handle: dataset and index),
// or of a row given by its position, for reading only (Dataset::fieldAt).
class Field {
public:
    Field(Dataset* ds, int index, int row = -1) : ds_(ds), index_(index), row_(row) {}

    const FieldDef& def() const;
    const QString& name() const { return def().name; }

    bool isNull() const;
    QVariant value() const;    // canonical form (Currency for decimals)
    QString asString() const;  // decimals "12.5", dates "dd/MM/yyyy hh:mm:ss" (no time at 00:00:00)
    int asInt() const;         // decimals and floats rounded, halves away from zero
    qint64 asInt64() const;
    Currency asCurrency() const;  // floats rounded to four decimals
    double asDouble() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    bool asBool() const;  // numbers: not 0; texts: "Sim", "S", "True", "T", "1", "Yes"

    void setValue(const QVariant& value);  // null QVariant = NULL
    void setString(const QString& value);
    void setInt(qint64 value);
    void setCurrency(Currency value);
    void setDouble(double value);
    void setDateTime(const QDateTime& value);
    void setDate(const QDate& value);
    void setBool(bool value);  // texts get "Sim"/"Não"
    void clear();              // NULL

private:
    const QVariant& cell() const;

    Dataset* ds_;
    int index_;
    int row_;  // -1: the current row
};

// How Dataset::locate compares text fields.
struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // the field starts with the value
};

class Dataset : private TransactionRows {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class Event { Opened, Closed, Scrolled, StateChanged, ValueChanged, RowsChanged };

    explicit Dataset(Database* db = nullptr, const QString& sql = {}, const QString& name = {});
    Dataset(const std::shared_ptr<Database>& db, const QString& sql = {}, const QString& name = {})
        : Dataset(db.get(), sql, name) {}
    ~Dataset() override;
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    // Name used in messages ("Venda", "TabFormas").
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    Database* database() const { return db_; }
    void setDatabase(Database* db);

    // Statement and parameters. setSql() closes the dataset and forgets the
    // parameters; setTable() names the table rows are written to.
    const QString& sql() const { return sql_; }
    void setSql(const QString& sql);
    void setParam(const QString& name, const QVariant& value) { params_.set(name, value); }
    template <typename T>
    requires std::same_as<T, Currency>
    void setParam(const QString& name, T value) { params_.set(name, value); }
    const Params& params() const { return params_; }
    void setTable(const QString& table) {
        table_ = table;
        tableGiven_ = !table.isEmpty();
    }
    const QString& table() const { return table_; }

    void open();
    // close(); setSql(sql); set the parameters; open().
    void open(const QString& sql, const Params& params = {});
    void close();
    // Runs the statement again (first row current).
    void requery();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    // Rows and navigation.
    int recordCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    int currentIndex() const { return current_; }  // -1 when empty
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int index);
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});

    // Fields of the current row.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    QStringList fieldNames() const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Index of the field called `name` (without regard to case), -1 when none.
    int fieldIndex(const QString& name) const;
    const FieldDef& fieldDef(int index) const { return fields_.at(index); }
    Field field(const QString& name);  // throws DbError when there is no such field
    Field field(int index);
    Field operator[](const QString& name) { return field(name); }
    // A value of any row without moving (for lists and grids).
    QVariant valueAt(int row, int field) const;
    // The field `name` of the row `row`, read as the current row's are,
    // without moving (no listener is told): its setters refuse.
    Field fieldAt(int row, const QString& name);

    // Reads the row `index` again from its table by its key (the values the
    // database holds, defaults and conversions included) and tells the
    // listeners; a row no longer there leaves the dataset. Only for a
    // dataset whose fields are all columns of its table, with a key; not
    // while editing.
    void rereadRow(int index);

    // The row the last RowsChanged event was about.
    struct RowChange {
        enum class Kind { Inserted, Updated, Removed };
        Kind kind = Kind::Updated;
        int row = -1;
    };
    const RowChange& rowChange() const { return rowChange_; }

    // Editing.
    void edit();
    void append();
    void post();
    void cancel();
    void remove();  // deletes the current row
    bool isModified() const;

    // Posts the pending appended row with a new code in `codeField`.
    // Without `scope`, the table's numbering (platform/db/codes.h): its
    // sequence on PostgreSQL where it has one, which never makes another
    // station wait, else one more than the table's highest value (1 when the
    // table is empty or its highest is below 1). With `scope`, one more than
    // the highest of the rows whose `scope` columns equal this row's, read
    // and inserted under the lock of that series (PostgreSQL), of the file
    // (SQLite) or of the range (SQL Server), held to the end of the
    // transaction: two stations never take the same code. Returns the code.
    qint64 postNextCode(const QString& codeField, const QStringList& scope = {});

    // After-scroll handler (one per dataset; see the rules above).
    void setAfterScroll(std::function<void(Dataset&)> handler) { afterScroll_ = std::move(handler); }
    // Listeners for screens that show the dataset; returns a token.
    int addListener(std::function<void(Dataset&, Event)> listener);
    void removeListener(int token);

private:
    friend class Field;
    using Row = std::vector<QVariant>;

    // What the dataset held before a transaction changed it: one entry per
    // change, undone newest first.
    struct Contents {
        QString sql, table;
        Params params;
        std::vector<FieldDef> fields;
        std::vector<Row> rows;
        int current = -1;
        bool bof = true, eof = true;
    };
    struct Undo {
        enum class Kind { Inserted, Updated, Removed, Replaced };
        Kind kind = Kind::Updated;
        int depth = 0;  // of the transaction the change was made in
        int row = -1;
        Row before;
        std::shared_ptr<Contents> contents;  // Replaced
    };
    void transactionEnded(int outer, bool kept) override;
    // Notes a change made inside a transaction (nothing outside one).
    void journal(Undo::Kind kind, int row, Row before = {});
    // Drops an edit or an insert in progress, as cancel() does.
    void dropPending();

    void requireOpen() const;
    void checkBrowseMode();
    void setCurrent(int index, bool notify);
    void scrolled();
    void notify(Event e);
    void rowsChanged(RowChange::Kind kind, int row);
    void setState(State s);
    const QVariant& cell(int index) const;
    void assign(int index, const QVariant& canonical);
    QVariant convertForField(const FieldDef& f, const QVariant& value) const;
    QString writeTable() const;
    // The condition that finds `original` in the table; true when it uses the
    // primary key (false: every original value).
    bool whereForRow(const Row& original, QString& where, Params& params) const;
    // Runs `statement` + " WHERE " + the condition of the current row; it
    // must touch exactly that row.
    void writeCurrentRow(const QString& statement, Params params, bool deleting);
    void postInsert();
    void postUpdate();
    [[noreturn]] void usage(const QString& message) const;

    Database* db_ = nullptr;
    QString name_;
    QString sql_;
    Params params_;
    QString table_;
    bool tableGiven_ = false;
    std::vector<FieldDef> fields_;
    std::vector<Row> rows_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    State state_ = State::Inactive;
    Row buffer_;  // the row being edited or inserted
    std::vector<bool> modified_;
    std::function<void(Dataset&)> afterScroll_;
    std::vector<std::pair<int, std::function<void(Dataset&, Event)>>> listeners_;
    int nextListener_ = 1;
    bool inAfterScroll_ = false;
    RowChange rowChange_;
    std::vector<Undo> undo_;
    Database* enlistedIn_ = nullptr;
};

}  // namespace zv
