// The check of a station's SQLite file before the program works on it: the
// file's structure read through (SQLite's quick_check: every page of every
// table and index, their cells and their order, without comparing each
// index with its table), on a connection of its own that only reads, so
// that nothing is written to a file found damaged. A damaged file is
// refused with what to do; the pages and rows the check named go to the
// support log.
//
// The check is bounded in time: a file too large to be read through in
// `budgetMs` is taken as it is (the part read was sound), and the support
// log says how far the check went.
#pragma once

#include <QString>
#include <QStringList>

namespace zv {

struct SqliteFileCheck {
    enum class Outcome {
        Sound,     // read through, nothing found
        Damaged,   // SQLite found the file damaged (findings), or cannot read it as a database
        Unfinished // the time ran out before the end (nothing found in the part read)
    };
    Outcome outcome = Outcome::Sound;
    QStringList findings;  // SQLite's words, at most a few
    qint64 elapsedMs = 0;
};

inline constexpr int kSqliteCheckBudgetMs = 3000;

// Checks the file at `path` (nothing when it does not exist).
SqliteFileCheck checkSqliteFile(const QString& path, int budgetMs = kSqliteCheckBudgetMs);

// Checks the file at `path` as the start of the program does: a damaged one
// throws DbError (Kind::Connection) whose message names the file and says
// what to do (the backup, the support log); its findings are written to the
// support log. An unfinished check is noted there.
void refuseDamagedSqliteFile(const QString& path, int budgetMs = kSqliteCheckBudgetMs);

}  // namespace zv
