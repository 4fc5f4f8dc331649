// What the database says about its tables and result columns: the column
// kinds each engine reports, read once per table and kept (Database::
// tableInfo), and the kind of a result column from the driver's own type.
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

#include "platform/db/database.h"

namespace zv {

namespace {

// The first number after an opening bracket: "VARCHAR(40)" gives 40 and "DECIMAL(10,2)" gives 10.
// A type with no number there gives 0, which stands for no stated length.
int sizeInParens(const QString& type) {
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// SQLite declared type -> kind (same substrings SQLite uses for affinity).
FieldKind kindFromSqliteType(const QString& declared) {
    const QString t = declared.toUpper();
    // The order of these tests decides when a declared type holds more than one of the words: INT
    // is looked for first, so "POINT" is an Integer. A type that matches none of them, or an empty
    // one, is Unknown.
    if (t.contains(u"INT")) return FieldKind::Integer;
    if (t.contains(u"CHAR") || t.contains(u"TEXT") || t.contains(u"CLOB")) return FieldKind::Text;
    if (t.contains(u"DEC") || t.contains(u"NUMERIC") || t.contains(u"MONEY")) return FieldKind::Decimal;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) return FieldKind::Float;
    if (t.contains(u"DATE") || t.contains(u"TIME")) return FieldKind::DateTime;
    if (t.contains(u"BLOB") || t.contains(u"BINARY")) return FieldKind::Blob;
    if (t.contains(u"BOOL") || t == u"BIT") return FieldKind::Bool;
    return FieldKind::Unknown;
}

// Takes the short names of pg_type.typname, as kPgColumns selects them, and compares them whole
// and case-sensitively: "int4" is known, "integer" is not.
FieldKind kindFromPgType(const QString& t) {
    if (t == u"int2" || t == u"int4" || t == u"int8") return FieldKind::Integer;
    if (t == u"varchar" || t == u"bpchar" || t == u"text" || t == u"name" || t == u"citext")
        return FieldKind::Text;
    if (t == u"numeric" || t == u"money") return FieldKind::Decimal;
    if (t == u"float4" || t == u"float8") return FieldKind::Float;
    if (t == u"timestamp" || t == u"timestamptz" || t == u"date" || t == u"time") return FieldKind::DateTime;
    if (t == u"bool") return FieldKind::Bool;
    if (t == u"bytea") return FieldKind::Blob;
    return FieldKind::Unknown;
}

FieldKind kindFromMsType(const QString& raw) {
    const QString t = raw.toLower();
    if (t == u"int" || t == u"bigint" || t == u"smallint" || t == u"tinyint") return FieldKind::Integer;
    if (t == u"decimal" || t == u"numeric" || t == u"money" || t == u"smallmoney") return FieldKind::Decimal;
    if (t == u"float" || t == u"real") return FieldKind::Float;
    // "date" as a part also takes in datetime, datetime2 and smalldatetime. "time" must match
    // whole, or "timestamp", which in SQL Server is a row version and no moment, would become a
    // DateTime.
    if (t.contains(u"date") || t == u"time") return FieldKind::DateTime;
    if (t.contains(u"char") || t == u"text" || t == u"ntext" || t == u"sysname") return FieldKind::Text;
    if (t == u"bit") return FieldKind::Bool;
    if (t.contains(u"binary") || t == u"image") return FieldKind::Blob;
    return FieldKind::Unknown;
}


}  // namespace

// The pointer leads into this object's own columns: it must not outlive them, nor a change to the
// list. A name that is not there gives null, which the caller has to test.
const ColumnInfo* TableInfo::column(const QString& n) const {
    for (const ColumnInfo& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The first identity column in the table's order, or an empty string when there is none.
QString TableInfo::identityColumn() const {
    for (const ColumnInfo& c : columns)
        if (c.identity) return c.name;
    return {};
}

// The names come in the order of the table's columns, which need not be the order of the columns
// within the primary key.
QStringList TableInfo::keyColumns() const {
    QStringList k;
    for (const ColumnInfo& c : columns)
        if (c.key) k << c.name;
    return k;
}

const TableInfo& Database::tableInfo(const QString& table) {
    const QString key = table.toLower();
    auto it = tables_.find(key);
    // Whatever was kept is given back without asking the database, even for a table that was not
    // there when it was read (exists is false). The key is in lower case, so "Sales" and "SALES"
    // share one entry.
    if (it != tables_.end()) return it->second;
    return tables_.emplace(key, readTableInfo(table)).first->second;
}

namespace {

// One column of a PostgreSQL table, from the columns read as in
// readTableInfo (name, type, modifier, identity, default, key).
ColumnInfo pgColumn(const QSqlQuery& q, int from) {
    ColumnInfo c;
    c.name = q.value(from).toString();
    const QString type = q.value(from + 1).toString();
    c.kind = kindFromPgType(type);
    const int mod = q.value(from + 2).toInt();
    // PostgreSQL keeps the length of these types with 4 added: varchar(40) has the modifier 44,
    // which gives 40. Without a stated length the modifier is -1 and the size keeps its default.
    if ((type == u"varchar" || type == u"bpchar") && mod > 4) c.size = mod - 4;
    // Two ways to number rows count as identity: a column declared as one (attidentity is not
    // empty) and a serial column, whose default calls nextval on a sequence.
    c.identity = !q.value(from + 3).toString().isEmpty() || q.value(from + 4).toString().startsWith(u"nextval(");
    const QVariant pk = q.value(from + 5);
    c.key = pk.toString() == u"t" || pk.toString() == u"true" || pk.toBool();
    return c;
}

// The columns of a PostgreSQL table as pgColumn reads them, for the tables
// `a.attrelid` names.
const char* const kPgColumns =
    "a.attname, t.typname, a.atttypmod, a.attidentity, "
    "COALESCE(pg_get_expr(d.adbin, d.adrelid), ''), "
    "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
    "AND a.attnum = ANY (i.indkey)) "
    "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
    "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum ";

}  // namespace

void Database::readTableInfos(const QStringList& tables) {
    QStringList unknown;
    // Leaves out empty names, tables already kept and names repeated in other letter case, so that
    // no table is asked for twice.
    for (const QString& table : tables)
        if (!table.isEmpty() && !tables_.count(table.toLower()) && !unknown.contains(table, Qt::CaseInsensitive))
            unknown << table;
    // The joint statement is PostgreSQL's alone, and for a single name it would save no round
    // trip; those cases go through tableInfo, which keeps each result itself.
    if (engine() != Engine::PostgreSQL || unknown.size() < 2) {
        for (const QString& table : unknown) tableInfo(table);
        return;
    }
    // The names go as one JSON list: a value, not a part of the statement.
    QJsonArray names;
    for (const QString& table : unknown) names.append(table);
    // n.o is the name's place in the list, and ties each row to the table that was asked for. A
    // name to_regclass cannot resolve gives NULL, joins no column and so brings no rows instead of
    // an error.
    QSqlQuery q = run(QStringLiteral("SELECT n.o, ") + QLatin1String(kPgColumns) +
                          QStringLiteral("JOIN json_array_elements_text(CAST(:TABS AS json)) WITH ORDINALITY "
                                         "AS n(name, o) ON a.attrelid = to_regclass(n.name) "
                                         "WHERE a.attnum > 0 AND NOT a.attisdropped ORDER BY n.o, a.attnum"),
                      {{"TABS", QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact))}});
    // One slot for each name asked, filled or not: a slot left without columns is how a missing
    // table is told below.
    std::vector<TableInfo> read(static_cast<size_t>(unknown.size()));
    while (q.next()) {
        // The places count from 1: rows of the second name carry 2 and land in read[1]. The
        // column's own fields follow that number, hence pgColumn starts at 1.
        const qsizetype at = q.value(0).toLongLong() - 1;
        if (at >= 0 && at < unknown.size()) read[static_cast<size_t>(at)].columns.push_back(pgColumn(q, 1));
    }
    // next() returns false at an error just as at the end of the rows, so this stands before
    // anything is kept: a table read halfway would otherwise stay in tables_ with columns missing.
    checkFetched(q, QStringLiteral("pg_attribute"));
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        TableInfo& info = read[static_cast<size_t>(i)];
        info.name = unknown[i];
        info.exists = !info.columns.empty();
        // Missing tables are kept too, so they are not asked for again. The key has to be made as
        // tableInfo makes it, or the entry would not be found there.
        tables_.emplace(unknown[i].toLower(), std::move(info));
    }
}

TableInfo Database::readTableInfo(const QString& table) {
    TableInfo info;
    info.name = table;
    switch (engine()) {
        case Engine::SQLite: {
            QString quoted = table;
            quoted.replace(u'\'', QStringLiteral("''"));
            QSqlQuery q = run(QStringLiteral("PRAGMA table_info('%1')").arg(quoted));
            int pkCount = 0;
            while (q.next()) {
                ColumnInfo c;
                c.name = q.value(1).toString();
                const QString type = q.value(2).toString();
                c.kind = kindFromSqliteType(type);
                if (c.kind == FieldKind::Text) c.size = sizeInParens(type);
                // Field 5 is the column's place in the primary key, counted from 1, and 0 for a
                // column outside it.
                c.key = q.value(5).toInt() > 0;
                if (c.key) ++pkCount;
                // SQLite numbers rows by itself only through a sole primary key declared exactly
                // INTEGER, which stands for the rowid; "INT" or "BIGINT" does not. Whether the key
                // is the sole one is known only after the last row.
                c.identity = c.key && type.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
                info.columns.push_back(c);
            }
            // With a key of two INTEGER columns both were marked above, and neither is numbered by
            // SQLite, so the marks are taken back.
            if (pkCount != 1)
                for (ColumnInfo& c : info.columns) c.identity = false;
            break;
        }
        case Engine::PostgreSQL: {
            // System columns have numbers below 1, and dropped columns stay in pg_attribute marked
            // as dropped; the conditions leave out both.
            QSqlQuery q = run(QStringLiteral("SELECT ") + QLatin1String(kPgColumns) +
                                  QStringLiteral("WHERE a.attrelid = to_regclass(:TAB) AND a.attnum > 0 AND NOT "
                                                 "a.attisdropped ORDER BY a.attnum"),
                              {{"TAB", table}});
            while (q.next()) info.columns.push_back(pgColumn(q, 0));
            break;
        }
        case Engine::SqlServer: {
            // The join goes by user_type_id because system_type_id is shared by several types
            // (nvarchar and sysname), which would give a column more than one row.
            QSqlQuery q =
                run(QStringLiteral("SELECT c.name, t.name, c.max_length, c.is_identity, "
                                   "CASE WHEN EXISTS (SELECT 1 FROM sys.indexes i JOIN sys.index_columns ic "
                                   "ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
                                   "WHERE i.object_id = c.object_id AND i.is_primary_key = 1 AND "
                                   "ic.column_id = c.column_id) "
                                   "THEN 1 ELSE 0 END "
                                   "FROM sys.columns c JOIN sys.types t ON t.user_type_id = c.user_type_id "
                                   "WHERE c.object_id = OBJECT_ID(:TAB) ORDER BY c.column_id"),
                    {{"TAB", table}});
            while (q.next()) {
                ColumnInfo c;
                c.name = q.value(0).toString();
                const QString type = q.value(1).toString().toLower();
                c.kind = kindFromMsType(type);
                if (c.kind == FieldKind::Text) {
                    const int len = q.value(2).toInt();
                    // max_length counts bytes, and the n types take two for a character:
                    // nvarchar(50) reports 100 and gives 50, varchar(50) gives 50. The (max) types
                    // report -1, and for text and ntext the number is no length of the text, so
                    // these give 0.
                    c.size = len <= 0 || type == u"text" || type == u"ntext"
                                 ? 0
                                 : (type.startsWith(u'n') ? len / 2 : len);
                }
                c.identity = q.value(3).toInt() != 0;
                c.key = q.value(4).toInt() != 0;
                info.columns.push_back(c);
            }
            break;
        }
    }
    // For each engine a table without columns counts as one that does not exist, since an unknown
    // name brings back no rows.
    info.exists = !info.columns.empty();
    return info;
}

FieldKind Database::kindOf(const QSqlField& f) const {
    const int id = f.typeID();
    // The driver's type numbers mean something only within their engine, so the engine is chosen
    // first: 8 is a Float on SQL Server and Unknown on PostgreSQL. Numbers not listed give Unknown
    // rather than a near kind.
    switch (engine()) {
        case Engine::PostgreSQL:
            switch (id) {
                case 20:
                case 21:
                case 23:
                    return FieldKind::Integer;
                case 25:
                case 1042:
                case 1043:
                    return FieldKind::Text;
                case 700:
                case 701:
                    return FieldKind::Float;
                case 1700:
                case 790:
                    return FieldKind::Decimal;
                case 1082:
                case 1083:
                case 1114:
                case 1184:
                    return FieldKind::DateTime;
                case 16:
                    return FieldKind::Bool;
                case 17:
                    return FieldKind::Blob;
                default:
                    return FieldKind::Unknown;
            }
        case Engine::SqlServer:
            switch (id) {
                case 4:
                case 5:
                case -6:
                case -5:
                    return FieldKind::Integer;
                case 2:
                case 3:
                    return FieldKind::Decimal;
                case 6:
                case 7:
                case 8:
                    return FieldKind::Float;
                case 91:
                case 92:
                case 93:
                    return FieldKind::DateTime;
                case 1:
                case 12:
                case -1:
                case -8:
                case -9:
                case -10:
                    return FieldKind::Text;
                case -7:
                    return FieldKind::Bool;
                case -2:
                case -3:
                case -4:
                    return FieldKind::Blob;
                default:
                    return FieldKind::Unknown;
            }
        case Engine::SQLite:
            // In SQLite the type belongs to each value and not to the result column, so no kind is
            // told from the field; the declared types come through tableInfo.
            return FieldKind::Unknown;
    }
    // Reached only if engine() gives a value outside the three cases, as each of them returns.
    return FieldKind::Unknown;
}

}  // namespace zv
