// Rows written by the database layer itself: one row with the identity the
// database gave it (Database::insert), and many rows to a statement, all or
// none (Database::insertRows).
#include <QSqlQuery>

#include <algorithm>
#include <optional>

#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv {

namespace {

// `text` as a JSON string.
void appendJsonString(QString& out, const QString& text) {
    out += u'"';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"')
            out += QLatin1String("\\\"");
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c < 0x20)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    out += u'"';
}

// A value as the dialect binds it (Dialect::toBind), written as JSON; false
// for a kind JSON does not carry (binary data).
bool appendJsonValue(QString& out, const QVariant& value) {
    if (value.isNull()) {
        out += QLatin1String("null");
        return true;
    }
    switch (value.metaType().id()) {
        case QMetaType::QString:
            appendJsonString(out, value.toString());
            return true;
        case QMetaType::Double:
            out += QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            return true;
        case QMetaType::LongLong:
            out += QString::number(value.toLongLong());
            return true;
        default:
            return false;
    }
}

}  // namespace

void Database::insertRows(const QString& table, const QStringList& columns,
                          const std::vector<QVariantList>& rows) {
    if (rows.empty()) return;
    if (columns.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Nenhuma coluna para gravar em %1.").arg(table));
    const TableInfo& info = tableInfo(table);
    std::vector<int> sizes;
    QStringList names, stored;
    for (const QString& col : columns) {
        const ColumnInfo* c = info.column(col);
        sizes.push_back(c && c->kind == FieldKind::Text ? c->size : 0);
        names << dialect_.name(col);
        stored << (c ? c->name : QString());
    }
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("Uma linha para %1 tem %2 valores para %3 colunas.")
                              .arg(table)
                              .arg(row.size())
                              .arg(columns.size()));
        for (int i = 0; i < row.size(); ++i)
            if (row[i].metaType().id() == QMetaType::QString)
                checkText(row[i].toString(), sizes[static_cast<size_t>(i)], columns[i]);
    }
    const QString list = names.join(QStringLiteral(", "));

    // PostgreSQL: the rows go as one JSON text to a statement, made into
    // rows of the table by the server. With a placeholder for each value
    // the driver writes every value into the statement's text and the
    // server parses each again: about four times the server's work for a
    // long list, and as much again in the program.
    if (engine() == Engine::PostgreSQL && !stored.contains(QString())) {
        std::vector<QString> batches;
        constexpr size_t kRowsPerStatement = 1000;
        bool json = true;
        for (size_t start = 0; json && start < rows.size(); start += kRowsPerStatement) {
            QString text = QStringLiteral("[");
            for (size_t r = start; json && r < std::min(rows.size(), start + kRowsPerStatement); ++r) {
                if (r > start) text += u',';
                text += u'{';
                for (int i = 0; json && i < columns.size(); ++i) {
                    if (i > 0) text += u',';
                    appendJsonString(text, stored[i]);
                    text += u':';
                    json = appendJsonValue(text, dialect_.toBind(rows[r][i]));
                }
                text += u'}';
            }
            text += u']';
            batches.push_back(std::move(text));
        }
        if (json) {
            const QString sql = QStringLiteral(
                                    "INSERT INTO %1 (%2) SELECT %2 FROM json_populate_recordset(NULL::%1, "
                                    "CAST(:zrows AS json))")
                                    .arg(dialect_.name(table), list);
            std::optional<Transaction> whole;
            if (batches.size() > 1) whole.emplace(*this);
            for (const QString& batch : batches) execute(sql, {{"zrows", batch}});
            if (whole) whole->commit();
            return;
        }
    }

    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(dialect_.name(table), list);
    // At most 900 values to a statement: under the limit of every engine.
    const size_t perStatement = std::max<size_t>(1, 900 / static_cast<size_t>(columns.size()));
    std::optional<Transaction> whole;
    if (rows.size() > perStatement) whole.emplace(*this);
    for (size_t start = 0; start < rows.size(); start += perStatement) {
        const size_t end = std::min(rows.size(), start + perStatement);
        Params params;
        QStringList tuples;
        int n = 0;
        for (size_t r = start; r < end; ++r) {
            QStringList marks;
            for (const QVariant& value : rows[r]) {
                const QString p = QStringLiteral("zr%1").arg(++n);
                marks << u':' + p;
                params.add(p, value);
            }
            tuples << u'(' + marks.join(QStringLiteral(", ")) + u')';
        }
        execute(head + tuples.join(QStringLiteral(", ")), params);
    }
    if (whole) whole->commit();
}

QVariant Database::insert(const QString& table, const ColumnValues& values) {
    // A row of a watched table is checked before it is kept, its identity
    // read inside the transaction.
    if (depth_ == 0 && watchesTable(table)) {
        Transaction alone(*this);
        QVariant given = insert(table, values);
        alone.commit();
        return given;
    }
    const TableInfo& info = tableInfo(table);
    const QString identity = info.identityColumn();
    Params params;
    QStringList cols, marks;
    QVariant given;
    int i = 0;
    for (const auto& [col, value] : values) {
        // Texts are refused, not cut, beyond their column, on every engine.
        if (value.metaType().id() == QMetaType::QString) {
            const ColumnInfo* c = info.column(col);
            checkText(value.toString(), c && c->kind == FieldKind::Text ? c->size : 0, col);
        }
        const QString p = QStringLiteral("zv%1").arg(++i);
        cols << dialect_.name(col);
        marks << u':' + p;
        params.set(p, value);
        if (!identity.isEmpty() && col.compare(identity, Qt::CaseInsensitive) == 0) given = value;
    }
    QString sql = QStringLiteral("INSERT INTO %1").arg(dialect_.name(table));
    sql += values.empty() ? QStringLiteral(" DEFAULT VALUES")
                          : QStringLiteral(" (%1) VALUES (%2)")
                                .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (identity.isEmpty() || given.isValid()) {
        run(sql, params);
        return given;
    }
    switch (engine()) {
        case Engine::SQLite: {
            QSqlQuery q = run(sql, params);
            return q.lastInsertId().toLongLong();
        }
        case Engine::PostgreSQL: {
            QSqlQuery q = run(sql + QStringLiteral(" RETURNING ") + dialect_.name(identity), params);
            return q.next() ? QVariant(q.value(0).toLongLong()) : QVariant();
        }
        case Engine::SqlServer: {
            QSqlQuery q = run(QStringLiteral("SET NOCOUNT ON; ") + sql +
                                  QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS BIGINT)"),
                              params);
            while (!q.isSelect() && q.nextResult()) {
            }
            return q.next() ? QVariant(q.value(0).toLongLong()) : QVariant();
        }
    }
    return {};
}

}  // namespace zv
