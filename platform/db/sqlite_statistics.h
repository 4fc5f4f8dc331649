// The statistics SQLite's planner reads (sqlite_stat1) are written only when
// a connection asks for them. A station's database starts empty, and the
// statistics its schema steps took describe empty tables; years later the
// planner would still believe them. As SQLite recommends for connections
// that live long, each connection bounds how much of a table an analysis
// reads (analysis_limit: a few hundred rows of each index, milliseconds even
// on years of sales) and runs PRAGMA optimize when it opens, after every few
// hours of work and when it closes: SQLite then analyses the tables the
// connection used whose statistics are missing or far behind their rows.
// A station that is switched off rather than closed, or whose history came
// in after its statistics were read (an import, a copy of another
// station's database), never gets there: the program's start-up reads again
// the statistics of every table that has grown well past the size they
// describe (or that holds rows they describe none of: a table the schema's
// analysis found empty), within a bound of time, and those the bound left are read
// again later while the station runs (statistics_catch_up.h).
// The statements a cashier waits for do not depend on it (each has an index
// that serves it whatever the statistics); the rest of the planner's
// choices stay current.
#pragma once

#include <QStringList>

struct sqlite3;

namespace zv {

// How long a connection works between two refreshes.
inline constexpr int kSqliteStatisticsIntervalMs = 4 * 60 * 60 * 1000;
// How long start-up may spend reading statistics again (and waiting for
// another station's lock to do it).
inline constexpr int kSqliteStatisticsStartMs = 300;

// On a connection just opened: the analysis bound, then PRAGMA optimize.
void startSqliteStatistics(sqlite3* db);
// PRAGMA optimize (after hours of work, and before the connection closes).
// Failures are left unsaid: statistics are an aid, never the work itself.
void refreshSqliteStatistics(sqlite3* db);
// Analyses again each table whose rows are now more than twice (and a
// thousand more than) the rows its statistics describe (none for a table
// they do not name), the most grown
// first, for at most `budgetMs` (an analysis still running then is undone,
// the tables after it left for the next start-up); `lockWaitMs` is the
// connection's own wait for another station's lock, put back afterwards.
// The tables analysed. Failures are left unsaid, as above.
QStringList refreshGrownSqliteStatistics(sqlite3* db, int budgetMs, int lockWaitMs);
// The tables refreshGrownSqliteStatistics would analyse now, in its order
// (two seeks a table to tell).
QStringList sqliteTablesBehind(sqlite3* db);

}  // namespace zv
