// A SQLite main database with the program's tables, in a folder of the test.
#pragma once

#include <QTemporaryDir>

#include <memory>

#include "platform/db/database.h"
#include "station/schema.h"
#include "support/main_database.h"

namespace zv::test {

inline std::shared_ptr<Database> openToolsDatabase(const QTemporaryDir& dir) {
    ConnectionSettings settings;
    settings.engine = Engine::SQLite;
    settings.file = dir.filePath(QStringLiteral("zovar.db"));
    copyMainDatabase(settings.file, MainContent::Schema);
    return Database::open(settings);
}

}  // namespace zv::test
