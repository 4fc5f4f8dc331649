#include "platform/db/fit_to_column.h"

#include "platform/db/database.h"

namespace zv {

QString fitToColumn(Database& db, const QString& table, const QString& column, const QString& text) {
    QString t = text;
    t.remove(QChar(u'\0'));
    const ColumnInfo* c = db.tableInfo(table).column(column);
    const int size = c ? c->size : 0;
    if (size <= 0 || t.size() <= size) return t;
    // A character outside the basic plane takes two units: never half of it.
    const int n = t.at(size - 1).isHighSurrogate() ? size - 1 : size;
    return t.left(n);
}

}  // namespace zv
