#include "platform/db/sqlite_statistics.h"

#include <sqlite3.h>

namespace zv {

void startSqliteStatistics(sqlite3* db) {
    if (!db) return;
    sqlite3_exec(db, "PRAGMA analysis_limit=400", nullptr, nullptr, nullptr);
    // 0x10000: every table, not only those this connection has used yet
    // (SQLite before 3.46 knows only the low bits and checks the used ones).
    sqlite3_exec(db, "PRAGMA optimize=0x10002", nullptr, nullptr, nullptr);
}

void refreshSqliteStatistics(sqlite3* db) {
    if (!db || !sqlite3_get_autocommit(db)) return;
    sqlite3_exec(db, "PRAGMA optimize", nullptr, nullptr, nullptr);
}

}  // namespace zv
