#include "platform/db/sqlite_use_mark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/core/whole_file.h"

namespace zv {

namespace {

constexpr const char* kMarkInfix = "-em-uso-";
constexpr const char* kMarkHead = "zovar: arquivo em uso";
// A mark is a few lines; anything longer is no mark of ours.
constexpr qint64 kMarkBytes = 4096;

QByteArray readSmallFile(const QString& path, qint64 limit) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(limit);
}

// The machine's boot: a process of another boot has ended (a power cut, a
// restart), whatever its number.
QByteArray bootId() {
    static const QByteArray id = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"), 64).trimmed();
    return id;
}

// When the process began (clock ticks since the boot), which tells it from
// a later process given the same number; empty where it cannot be read.
QByteArray processStart(qint64 pid) {
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid), kMarkBytes);
    // "pid (name) state ppid ...": the name may hold blanks and brackets;
    // the fields after the last ')' start with the state (field 3), and the
    // start time is field 22.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return {};
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    constexpr int kStartAfterName = 22 - 3;
    return fields.size() > kStartAfterName ? fields[kStartAfterName] : QByteArray();
}

struct Identity {
    QByteArray boot;
    qint64 pid = 0;
    QByteArray start;
};

QByteArray markText(const Identity& who) {
    return QByteArray(kMarkHead) + "\nboot=" + who.boot + "\npid=" + QByteArray::number(who.pid) +
           "\ninicio=" + who.start + "\n";
}

bool parseMark(const QByteArray& text, Identity& who) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 4 || lines[0] != kMarkHead) return false;
    auto value = [&](int i, const char* key) -> std::optional<QByteArray> {
        const QByteArray prefix = QByteArray(key) + '=';
        if (!lines[i].startsWith(prefix)) return std::nullopt;
        return lines[i].mid(prefix.size());
    };
    const auto boot = value(1, "boot");
    const auto pid = value(2, "pid");
    const auto start = value(3, "inicio");
    if (!boot || !pid || !start) return false;
    bool ok = false;
    who.boot = *boot;
    who.pid = pid->toLongLong(&ok);
    who.start = *start;
    return ok && who.pid > 0;
}

bool running(const Identity& who) {
    if (who.boot != bootId()) return false;
    if (!who.start.isEmpty()) return processStart(who.pid) == who.start;
    // No process table to read: the number alone says it.
    return ::kill(static_cast<pid_t>(who.pid), 0) == 0 || errno == EPERM;
}

// Writes `text` as the whole of `path`, synced with its folder: the mark
// is on the disk before the database is opened.
bool writeSynced(const QString& path, const QByteArray& text) {
    try {
        writeWholeFile(QFile::encodeName(path).toStdString(), std::string_view(text.constData(), text.size()), 0644);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

QString markPath(const QString& path, qint64 pid) {
    return QFileInfo(path).absoluteFilePath() + QLatin1String(kMarkInfix) + QString::number(pid);
}

struct Mark {
    QString file;
    qint64 owner = 0;  // the process that wrote it (a forked child shares the table, not the mark)
    bool written = false;
};

std::mutex& marksMutex() {
    static std::mutex m;
    return m;
}

// This process's marks, by their file.
std::map<QString, std::weak_ptr<Mark>>& marks() {
    static std::map<QString, std::weak_ptr<Mark>> m;
    return m;
}

}  // namespace

std::shared_ptr<void> markSqliteFileInUse(const QString& path) {
    const qint64 pid = ::getpid();
    const QString file = markPath(path, pid);
    const std::lock_guard<std::mutex> lock(marksMutex());
    if (auto held = marks()[file].lock()) return held;
    auto made = std::shared_ptr<Mark>(new Mark{file, pid, false}, [](Mark* m) {
        {
            const std::lock_guard<std::mutex> inner(marksMutex());
            // A new mark of the same file taken meanwhile keeps the file.
            auto it = marks().find(m->file);
            if (it != marks().end() && it->second.expired()) {
                marks().erase(it);
                if (m->written && m->owner == ::getpid()) ::unlink(QFile::encodeName(m->file).constData());
            }
        }
        delete m;
    });
    made->written = writeSynced(file, markText({bootId(), pid, processStart(pid)}));
    marks()[file] = made;
    return made;
}

QStringList sqliteMarksOfEndedProcesses(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1String(kMarkInfix);
    QStringList ended;
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!name.startsWith(prefix)) continue;
        // A mark's name ends in its process number; a mark still being
        // written (its temporary beside it) is no mark yet: its process
        // has opened nothing.
        bool number = false;
        name.mid(prefix.size()).toLongLong(&number);
        if (!number) continue;
        const QString file = folder.filePath(name);
        Identity who;
        if (!parseMark(readSmallFile(file, kMarkBytes), who) || !running(who)) ended << file;
    }
    return ended;
}

void removeSqliteMarks(const QStringList& marksFound) {
    for (const QString& file : marksFound) QFile::remove(file);
}

}  // namespace zv
