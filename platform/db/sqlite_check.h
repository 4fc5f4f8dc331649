// The check of a station's SQLite file before the program works on it: the
// file's structure read through (SQLite's quick_check: every page of every
// table and index, their cells and their order, without comparing each
// index with its table), on a connection of its own that only reads, so
// that nothing is written to a file found damaged. A damaged file is
// refused with what to do; the pages and rows the check named go to the
// support log.
//
// The start runs it only when the file's last use did not end normally (a
// process that had it open is gone without closing it: killed, crashed, a
// power cut; sqlite_use_mark.h). It then reads the whole file, however
// long that takes (SQLite walks the pages in one step that cannot be
// interrupted); the support log says how long it took. After a normal end
// the file is not read at all, and the start does not grow with the file.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zv {

struct SqliteFileCheck {
    enum class Outcome {
        Sound,     // read through, nothing found
        Damaged    // SQLite found the file damaged (findings), or cannot read it as a database
    };
    Outcome outcome = Outcome::Sound;
    QStringList findings;  // SQLite's words, at most a few
    bool complete = false; // read to the end (a sound file may not have been: busy, unreadable)
    qint64 elapsedMs = 0;
};

// Checks the whole file at `path` (nothing when it does not exist).
SqliteFileCheck checkSqliteFile(const QString& path);

// What the start shows while the whole file is read (the splash's text).
inline constexpr const char* kSqliteCheckNotice =
    "Verificando o banco de dados após uma parada inesperada (pode demorar)...";

// What the start of the program does with the file at `path` before it
// opens it: nothing after a normal end; after a bad end, `tell` is given
// kSqliteCheckNotice and the whole file is checked. A damaged one throws
// DbError (Kind::Connection) whose message names the file and says what to
// do (the backup, the support log); its findings are written to the support
// log and the marks of the bad end are kept (the next start checks again).
// A sound one loses those marks.
void refuseDamagedSqliteFile(const QString& path, const std::function<void(const QString&)>& tell = {});

}  // namespace zv
