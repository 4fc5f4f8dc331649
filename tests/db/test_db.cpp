#include "test_db.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/station_folder.h"
#include "platform/db/db_error.h"

namespace zvtest {

namespace {
std::atomic<int> counter{0};
}

zv::Engine testEngine() {
#ifdef ZV_TEST_PG
    return zv::Engine::PostgreSQL;
#else
    return zv::Engine::SQLite;
#endif
}

const char* engineLabel() { return testEngine() == zv::Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

zv::ConnectionSettings pgServer() {
    QString text = qEnvironmentVariable("ZV_PG_TEST");
#ifdef ZV_PG_TEST_CONNECTION
    if (text.isEmpty()) {
        QFile f(QStringLiteral(ZV_PG_TEST_CONNECTION));
        if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
    }
#endif
    if (text.isEmpty())
        throw std::runtime_error(
            "PostgreSQL test server not found: run through ctest (fixture pg) or set ZV_PG_TEST");
    return zv::ConnectionSettings::parse(text, QStringLiteral("servidor de teste"));
}

TestDatabase::TestDatabase() {
    zv::setStationFolder(station.path().toStdString());
    if (testEngine() == zv::Engine::SQLite) {
        settings.engine = zv::Engine::SQLite;
        settings.file = station.filePath(QStringLiteral("teste.db"));
    } else {
        settings = pgServer();
        pgName_ = QStringLiteral("zvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        auto admin = zv::Database::open(settings);
        admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName_));
        settings.database = pgName_;
    }
    db = zv::Database::open(settings);
}

TestDatabase::~TestDatabase() {
    db.reset();
    if (!pgName_.isEmpty()) {
        try {
            auto admin = zv::Database::open(pgServer());
            admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
        } catch (const zv::DbError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

std::shared_ptr<zv::Database> TestDatabase::connect() const { return zv::Database::open(settings); }

void TestDatabase::writeConnectionFile(const QString& name) const {
    zv::setStationFolder(station.path().toStdString());
    zv::writeConnectionFile(name, settings);
}

}  // namespace zvtest
