// Table definitions and versioned schema steps. A step only adds: it creates
// the tables that are missing (with their keys and indexes) and adds the
// columns an existing table lacks; it never drops, changes or fills existing
// columns or rows, so it runs safely on a database that another program
// (the back office) already holds. Each module keeps its version in the table
// ZovarVersao; later versions are appended to a module's step list.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/db/dialect.h"

namespace zv {

class Database;

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;  // characters of a Text column
};

struct IndexDef {
    QStringList columns;
    bool unique = false;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;         // besides an Identity column (which is the key by itself)
    std::vector<IndexDef> indexes;  // created with a new table only
};

// Column helpers for table definitions.
inline ColumnDef identity(const QString& n) { return {n, ColumnType::Identity, 0}; }
inline ColumnDef integer(const QString& n) { return {n, ColumnType::Integer, 0}; }
inline ColumnDef text(const QString& n, int size) { return {n, ColumnType::Text, size}; }
inline ColumnDef longText(const QString& n) { return {n, ColumnType::LongText, 0}; }
inline ColumnDef decimal(const QString& n) { return {n, ColumnType::Decimal, 0}; }
inline ColumnDef floating(const QString& n) { return {n, ColumnType::Float, 0}; }
inline ColumnDef dateTime(const QString& n) { return {n, ColumnType::DateTime, 0}; }
inline ColumnDef blob(const QString& n) { return {n, ColumnType::Blob, 0}; }

struct SchemaStep {
    int version = 0;
    QString description;
    std::vector<TableDef> tables;
    std::function<void(Database&)> extra;  // optional further work of the step (additions only)
};

// Creates `table` when missing, or adds the columns it lacks.
void ensureTable(Database& db, const TableDef& table);

// The version of `module` recorded in the database (0 when none).
int schemaVersion(Database& db, const QString& module);

// Applies, in one transaction and under a lock that keeps two stations from
// doing it at once, every step above the module's recorded version, and
// records the last version. Returns the version the database has now.
// Throws DbError when a step fails (nothing of the failed run is kept).
int migrate(Database& db, const QString& module, const std::vector<SchemaStep>& steps);

}  // namespace zv
