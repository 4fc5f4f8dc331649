/*
 * Builds each log line first, then takes the mutex, rolls the file over if it has grown too large,
 * and appends. The file is opened and closed at each call, so no handle stays open between lines.
 */
#include "platform/support_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "platform/core/station_folder.h"
#include "platform/core/support_note.h"

namespace zv {

namespace {

constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr int kMaxChars = 4000;

QMutex& logMutex() {
    static QMutex m;
    return m;
}

// The technical notes of the code without Qt (platform/core/support_note.h)
// go to this log in every program that links it.
const bool routed = [] {
    setSupportNoteSink([](std::string_view text) {
        supportLog(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    return true;
}();

}  // namespace

QString supportLogFile() {
    return QDir(QString::fromStdString(stationFolder())).filePath(QStringLiteral("Suporte.log"));
}

void supportLog(const QString& what) {
    QString line = what.left(kMaxChars);
    // A line break inside a server's message would otherwise split one event over several lines.
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line.trimmed() +
           QLatin1Char('\n');
    // Held from the size check to the write, so that no other thread of this program writes
    // between the check and the rename.
    QMutexLocker lock(&logMutex());
    const QString path = supportLogFile();
    if (QFile::exists(path) && QFileInfo(path).size() > kMaxBytes) {
        const QString previous = path + QStringLiteral(".1");
        // QFile::rename does not overwrite, so the older file has to go first.
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(line.toUtf8());
}

}  // namespace zv
