/*
 * Settles which folder belongs to this station and derives file paths, an identifier and
 * whole-file writes from it. The other functions read the folder that resolveStationFolder
 * records, so it must be recorded before they are used. Writing goes through stationPath, and so
 * replaces an existing file whose name differs only in case.
 */
#include "platform/station.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include "platform/core/station_folder.h"
#include "platform/core/whole_file.h"

namespace zv {

QString resolveStationFolder(const QStringList& arguments) {
    QString dir;
    int i = arguments.indexOf("--station");
    // A "--station" with nothing after it, or with an empty value, falls through to the next
    // source.
    if (i >= 0 && i + 1 < arguments.size()) dir = arguments.at(i + 1);
    if (dir.isEmpty()) dir = qEnvironmentVariable("ZOVAR_HOME");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + "/.local/share/Zovar";
    dir = QDir(dir).absolutePath();
    // It holds customers' data, password hashes, fiscal notes and keys:
    // this account's alone.
    makeOwnerOnlyFolder(QFile::encodeName(dir).toStdString());
    setStationFolder(dir.toStdString());
    return dir;
}

QString stationDir() { return QString::fromStdString(stationFolder()); }

QString stationPath(const QString& name) {
    QDir dir(stationDir());
    // An exact match wins over names differing in case; with no match at all, the name is used as
    // given, so a new file can be created.
    if (dir.exists(name)) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return dir.filePath(name);
}

QString stationId() {
    QString host = QSysInfo::machineHostName().trimmed();
    if (host.isEmpty()) host = QStringLiteral("ESTACAO");
    // Cleaned first, so that "/a/b/../c" and "/a/c" give the same digest.
    const QByteArray folder = QDir::cleanPath(QFileInfo(stationDir()).absoluteFilePath()).toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(8));
    return host.left(80) + u'-' + digest;
}

bool writeStationFile(const QString& name, const QByteArray& content, QString* reason) {
    QSaveFile f(stationPath(name));
    // After a short write commit() is not reached, and QSaveFile discards its temporary file,
    // leaving the old one untouched.
    if (f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.commit()) return true;
    if (reason) *reason = f.errorString();
    return false;
}

}  // namespace zv
