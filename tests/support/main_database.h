// Main databases for the tests, built once and copied: the program's tables
// (ensureMainSchema), with or without the demo data (seedDemoData). Building
// them costs more than most tests that use them (a hundred tables, each
// statement committed to disk, the demo users' password hashes), so each
// build of a test program makes one SQLite file of each kind, kept in the
// build folder, and each test gets a copy of it. A new build of the program
// makes them anew (the schema or the demo data may have changed).
#pragma once

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/demo_data.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "station/schema.h"

namespace zv::test {

enum class MainContent { Schema, SchemaAndDemo };

// Fills an empty database as a copy of `content` would be.
inline void fillMainDatabase(Database& db, MainContent content) {
    ensureMainSchema(db);
    if (content == MainContent::SchemaAndDemo) seedDemoData(db);
}

// Sixteen hex digits that name this build of the running test program (its
// path, size and time of writing).
inline QString testBuildKey() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(exe.absoluteFilePath().toUtf8());
    h.addData(QByteArray::number(exe.size()));
    h.addData(QByteArray::number(exe.lastModified().toMSecsSinceEpoch()));
    return QString::fromLatin1(h.result().toHex().left(16));
}

// Writes at `path` (replacing what is there) a SQLite main database with
// `content`. Test programs running at once may each build the first copy:
// each writes its own file and puts it in place in one step, so a reader
// never sees half of one.
inline void copyMainDatabase(const QString& path, MainContent content) {
#ifdef ZV_BINARY_DIR
    const QString folder = QStringLiteral(ZV_BINARY_DIR "/test-templates");
#else
    const QString folder = QDir::tempPath() + QStringLiteral("/zovar-test-templates");
#endif
    QDir().mkpath(folder);
    const QString prefix = QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                           (content == MainContent::Schema ? QStringLiteral("-schema-") : QStringLiteral("-demo-"));
    const QString made = folder + QLatin1Char('/') + prefix + testBuildKey() + QStringLiteral(".db");
    if (!QFile::exists(made)) {
        const QString part = made + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
        QFile::remove(part);
        {
            ConnectionSettings settings;
            settings.engine = Engine::SQLite;
            settings.file = part;
            auto db = Database::open(settings);
            fillMainDatabase(*db, content);
        }  // closed: the write-ahead log is folded into the file
        // Copies of earlier builds of the program go.
        for (const QString& old : QDir(folder).entryList({prefix + QStringLiteral("*.db")}, QDir::Files))
            if (folder + QLatin1Char('/') + old != made) QFile::remove(folder + QLatin1Char('/') + old);
        std::error_code error;
        std::filesystem::rename(part.toStdString(), made.toStdString(), error);
        if (error) throw std::runtime_error("test database not kept: " + error.message());
    }
    QFile::remove(path);
    if (!QFile::copy(made, path))
        throw std::runtime_error("test database not copied to " + path.toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace zv::test
