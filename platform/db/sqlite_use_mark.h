// The sign that a SQLite file's last use did not end normally. A process
// that opens the file for writing leaves beside it a small file of its own,
// "<file>-em-uso-<pid>", naming the process (the machine's boot, the
// process number and the moment the process began), written and synced to
// the disk before the database is opened; it removes it when its last
// connection to the file closes normally. A mark whose process is no
// longer running (killed, crashed, a power cut: another boot) is the sign
// of a bad end. The marks of live processes (the program, its tools, a
// second instance on the same file) are theirs and never taken for one.
//
// A mark that cannot be read whole (cut by a power cut while written) is
// taken as a bad end too: the whole check then runs once more than needed,
// never once less.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace zv {

// Marks the file at `path` in use by this process until the last holder of
// the returned value lets it go. Several connections of one process share
// one mark. A mark that cannot be written (a read-only folder) is given up
// silently: the file's next start then cannot tell a bad end from a normal
// one and is taken as after a normal end, as before marks existed.
std::shared_ptr<void> markSqliteFileInUse(const QString& path);

// The marks beside `path` left by processes no longer running (their files).
QStringList sqliteMarksOfEndedProcesses(const QString& path);

// Removes those marks, once the file they speak of was found sound.
void removeSqliteMarks(const QStringList& marks);

}  // namespace zv
