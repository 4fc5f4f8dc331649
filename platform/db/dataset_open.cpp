// A dataset's opening: its statement run and its rows read in, its fields
// described by the table it writes to; and its closing.
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/db/dataset.h"
#include "platform/db/sql_text.h"

namespace zv {

namespace {

// "select top 0 * from T", or with "order by" one column of T: a statement
// that reads the columns of the table `info` describes and no row.
bool readsOnlyColumns(const QString& sql, const TableInfo& info) {
    if (sql.size() > 200 || !sql.contains(QLatin1String("top 0"), Qt::CaseInsensitive)) return false;
    static const QRegularExpression columnsOnly(
        QStringLiteral("^\\s*select\\s+top\\s+0\\s*\\*\\s*from\\s+(\\w+)(?:\\s+order\\s+by\\s+(\\w+))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = columnsOnly.match(sql);
    if (!m.hasMatch() || m.captured(1).compare(info.name, Qt::CaseInsensitive) != 0) return false;
    return !m.hasCaptured(2) || info.column(m.captured(2)) != nullptr;
}

}  // namespace

void Dataset::open(const QString& sql, const Params& params) {
    // A statement that fails leaves the dataset on the one before.
    const QString oldSql = sql_, oldTable = table_;
    const Params oldParams = params_;
    dropPending();
    sql_ = sql;
    params_.clear();
    if (!tableGiven_) table_.clear();
    for (const Param& p : params.items()) params_.set(p.name, p.value);
    const size_t journaled = undo_.size();
    try {
        open();
        // A reopening noted just now is undone to the statement of before.
        if (undo_.size() > journaled && undo_.back().kind == Undo::Kind::Replaced && undo_.back().contents) {
            Contents& c = *undo_.back().contents;
            c.sql = oldSql;
            c.table = oldTable;
            c.params = oldParams;
        }
    } catch (...) {
        if (state_ != State::Inactive || sql_ == sql) {
            sql_ = oldSql;
            table_ = oldTable;
            params_ = oldParams;
        }
        throw;
    }
}

void Dataset::open() {
    if (!db_) usage(QStringLiteral("nenhum banco de dados ligado."));
    // What was being typed goes; the rows held stay until the new ones
    // are all read (a statement that fails leaves them).
    dropPending();
    // The table's description first: no other statement may run on the
    // connection while this one's rows are being read.
    const QString table = tableGiven_ ? table_ : sql::analyze(sql_).baseTable;
    const TableInfo* info = nullptr;
    if (!table.isEmpty()) {
        const TableInfo& t = db_->tableInfo(table);
        if (t.exists) info = &t;
    }
    std::vector<FieldDef> fields;
    std::vector<Row> rows;
    if (info && readsOnlyColumns(sql_, *info)) {
        // The columns are the table's, as its description gives them: the
        // server is not asked for a result that has no rows.
        fields.reserve(info->columns.size());
        for (const ColumnInfo& col : info->columns)
            fields.push_back(FieldDef{col.name, col.kind, col.size, true, col.identity, col.key});
    } else {
        QSqlQuery q = db_->run(sql_, params_);
        const QSqlRecord rec = q.record();
        fields.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            FieldDef f;
            f.name = rec.fieldName(i);
            // A result of the table's columns in its order ("select *")
            // finds each at its own place: no walk of the table's columns
            // for each of its fields (a table's columns never share a name,
            // whatever the case).
            const ColumnInfo* col = nullptr;
            if (info && static_cast<std::size_t>(i) < info->columns.size() &&
                info->columns[static_cast<std::size_t>(i)].name.compare(f.name, Qt::CaseInsensitive) == 0)
                col = &info->columns[static_cast<std::size_t>(i)];
            else if (info)
                col = info->column(f.name);
            if (col) {
                f.kind = col->kind;
                f.size = col->size;
                f.inTable = true;
                f.identity = col->identity;
                f.key = col->key;
            } else {
                f.kind = db_->kindOf(rec.field(i));
            }
            fields.push_back(f);
        }
        while (q.next()) {
            Row r(fields.size());
            for (size_t i = 0; i < fields.size(); ++i)
                r[i] = Dialect::normalize(q.value(static_cast<int>(i)), fields[i].kind);
            rows.push_back(std::move(r));
        }
        // Rows cut short by a lost connection are an error, never the result.
        db_->checkFetched(q, sql_);
        q.finish();
    }
    close();
    table_ = table;
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    state_ = State::Browse;
    notify(Event::Opened);
    scrolled();
}

void Dataset::close() {
    if (state_ == State::Inactive) return;
    journal(Undo::Kind::Replaced, -1);
    state_ = State::Inactive;
    rows_.clear();
    fields_.clear();
    buffer_.clear();
    modified_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    notify(Event::Closed);
}

void Dataset::requery() {
    requireOpen();
    checkBrowseMode();
    open();
}

}  // namespace zv
