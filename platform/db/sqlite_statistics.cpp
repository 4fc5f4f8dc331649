#include "platform/db/sqlite_statistics.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/sqlite_lock_wait.h"

namespace zv {

namespace {

using Clock = std::chrono::steady_clock;

// The rows of each table as its statistics describe them (the first number
// of each of its indexes' lines: the rows the analysis counted).
std::vector<std::pair<std::string, sqlite3_int64>> describedRows(sqlite3* db) {
    std::vector<std::pair<std::string, sqlite3_int64>> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT tbl, max(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl NOT LIKE 'sqlite\\_%' "
                           "ESCAPE '\\' GROUP BY tbl ORDER BY tbl",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return out;  // no statistics at all: the planner goes by the indexes' shape
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);
    return out;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

// The rows a table holds about now, from the ends of its rowids (two seeks,
// whatever its size): rows deleted make it more, never less. -1 when the
// table has no rowid or is not there.
sqlite3_int64 rowsAboutNow(sqlite3* db, const std::string& table) {
    const std::string sql = "SELECT max(rowid) - min(rowid) + 1 FROM " + quoted(table);
    sqlite3_stmt* st = nullptr;
    sqlite3_int64 rows = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_type(st, 0) == SQLITE_NULL ? 0 : sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return rows;
}

// Non-zero stops the statement running: its deadline has passed.
int statisticsPastDeadline(void* deadline) { return Clock::now() >= *static_cast<Clock::time_point*>(deadline) ? 1 : 0; }

}  // namespace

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

namespace {

struct Grown {
    std::string table;
    double ratio;
};

// The tables a virtual table keeps its rows in (a full-text index's): their
// rowids are keys of its own, far apart, so that the ends of its rowids
// tell nothing of its rows; its statistics are its virtual table's affair.
std::set<std::string> shadowTables(sqlite3* db) {
    std::set<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_list WHERE type = 'shadow'", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The program's tables (neither SQLite's own nor a virtual table's) of
// which the statistics describe nothing: an analysis that found one empty
// writes no line of its indexes, and an empty line of the table alone is
// not kept. They are described as empty.
std::vector<std::pair<std::string, sqlite3_int64>> undescribedTables(
    sqlite3* db, const std::vector<std::pair<std::string, sqlite3_int64>>& described) {
    std::set<std::string> known;
    for (const auto& d : described) known.insert(d.first);
    std::vector<std::pair<std::string, sqlite3_int64>> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!known.count(name)) out.emplace_back(name, 0);
        }
    sqlite3_finalize(st);
    return out;
}

// The tables whose rows are well past those their statistics describe (and
// those that hold rows their statistics describe none of), the most grown
// first.
std::vector<Grown> grownTables(sqlite3* db) {
    std::vector<Grown> grown;
    const std::set<std::string> shadows = shadowTables(db);
    std::vector<std::pair<std::string, sqlite3_int64>> tables = describedRows(db);
    const auto undescribed = undescribedTables(db, tables);
    tables.insert(tables.end(), undescribed.begin(), undescribed.end());
    for (const auto& [table, described] : tables) {
        if (shadows.count(table)) continue;
        const sqlite3_int64 now = rowsAboutNow(db, table);
        if (now > 2 * described && now - described > 1000)
            grown.push_back({table, static_cast<double>(now) / static_cast<double>(std::max<sqlite3_int64>(1, described))});
    }
    std::stable_sort(grown.begin(), grown.end(), [](const Grown& a, const Grown& b) { return a.ratio > b.ratio; });
    return grown;
}

}  // namespace

QStringList sqliteTablesBehind(sqlite3* db) {
    QStringList out;
    if (db)
        for (const Grown& g : grownTables(db)) out << QString::fromStdString(g.table);
    return out;
}

QStringList refreshGrownSqliteStatistics(sqlite3* db, int budgetMs, int lockWaitMs) {
    QStringList analysed;
    if (!db || !sqlite3_get_autocommit(db) || budgetMs <= 0) return analysed;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    const std::vector<Grown> grown = grownTables(db);
    if (grown.empty()) return analysed;
    // Each analysis reads a few hundred rows of each index (the bound every
    // connection sets); another station's lock is waited for only within
    // the time left.
    sqlite3_exec(db, "PRAGMA analysis_limit=400", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(db, 1000, &statisticsPastDeadline, &deadline);
    for (const Grown& g : grown) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        waitForSqliteLocks(db, static_cast<int>(left));
        const std::string sql = "ANALYZE " + quoted(g.table);
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            analysed << QString::fromStdString(g.table);
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    waitForSqliteLocks(db, lockWaitMs);
    return analysed;
}

}  // namespace zv
