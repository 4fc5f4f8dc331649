/*
 * Gives each test a database of its own on the engine the build selects, and lets a test wait
 * until another connection is blocked on a lock. On SQLite the database is a file in the fixture's
 * folder; on PostgreSQL it is created from a shared template, so the schema is filled in once per
 * build key and content. The constructor leaves its connection settings in place, and further
 * stations connect through them. LockWaits notices blocked SQLite connections through a counting
 * busy handler, which must be installed with watch() first, and blocked PostgreSQL ones by
 * querying the server.
 */
#include "test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <sqlite3.h>

#include "platform/core/station_folder.h"
#include "platform/db/db_error.h"
#include "support/database_probe.h"
#include "platform/db/sqlite_lock_wait.h"
#include "support/main_database.h"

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

// The environment variable wins; the file named at build time is read only when that variable is
// empty. With neither, it throws rather than falling back to some default server.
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

namespace {

zv::test::MainContent mainContent(Content content) {
    return content == Content::MainSchema ? zv::test::MainContent::Schema : zv::test::MainContent::SchemaAndDemo;
}

// The template database on the test server that holds `content`, made by
// the first test that needs it (under a lock of the server: test programs
// run at once) for this build of the test program.
QString pgTemplate(const zv::ConnectionSettings& server, Content content) {
    const QString name = QStringLiteral("zvt_tpl_%1_%2")
                             .arg(content == Content::MainSchema ? QStringLiteral("s") : QStringLiteral("d"),
                                  zv::test::testBuildKey());
    auto admin = zv::Database::open(server);
    // A session lock: a second program stops here until the first is done, then finds the name in
    // pg_database and skips the build. If filling throws, the lock ends with this session.
    admin->scalar(QStringLiteral("select pg_advisory_lock(740034)"));
    if (admin->scalar(QStringLiteral("select count(*) from pg_database where datname = :PAR1"), {{"PAR1", name}})
            .toLongLong() == 0) {
        // Built under a provisional name, so an interrupted fill never passes for a finished
        // template; the next run drops the leftover and starts again.
        const QString part = name + QStringLiteral("_part");
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(part));
        admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(part));
        {
            // The inner block lets go of this connection before the rename, which PostgreSQL
            // refuses while a session is connected to the database.
            zv::ConnectionSettings s = server;
            s.database = part;
            auto db = zv::Database::open(s);
            zv::test::fillMainDatabase(*db, mainContent(content));
        }
        admin->execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(part, name));
    }
    admin->scalar(QStringLiteral("select pg_advisory_unlock(740034)"));
    return name;
}

}  // namespace

TestDatabase::TestDatabase(Content content) {
    zv::setStationFolder(station.path().toStdString());
    if (testEngine() == zv::Engine::SQLite) {
        settings.engine = zv::Engine::SQLite;
        settings.file = station.filePath(QStringLiteral("teste.db"));
        if (content != Content::Empty) zv::test::copyMainDatabase(settings.file, mainContent(content));
    } else {
        settings = pgServer();
        const QString from = content == Content::Empty ? QStringLiteral("template0") : pgTemplate(settings, content);
        // Process id plus a running number, so process 4711 gets zvt_4711_1, then zvt_4711_2, and
        // programs running at once do not collide.
        pgName_ = QStringLiteral("zvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        auto admin = zv::Database::open(settings);
        admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8'").arg(pgName_, from));
        settings.database = pgName_;
    }
    db = zv::Database::open(settings);
}

TestDatabase::~TestDatabase() {
    // The fixture's own connection goes first; FORCE then ends any session a test still holds,
    // which would otherwise block the drop.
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

namespace {

// SQLite's busy handler on a watched connection: counts each time the
// database is found locked, and waits as the connection's own handler does.
int countedBusyWait(void* waits, int tries) {
    static_cast<std::atomic<int>*>(waits)->fetch_add(1);
    // Returning 0 makes SQLite give up and report the database as busy; 1 makes it try again.
    return zv::lookAgainForLock(tries, zv::kSqliteLockWaitMs) ? 1 : 0;
}

}  // namespace

void LockWaits::watch(zv::Database& station) {
    if (station.engine() != zv::Engine::SQLite) return;
    const QVariant h = zv::DatabaseProbe::connection(station).driver()->handle();
    ASSERT_TRUE(h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0);
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    // SQLite keeps one busy handler per connection, so this replaces the earlier one. It also
    // keeps the counter's address, so this LockWaits must outlive every use of the watched
    // connection.
    ASSERT_EQ(sqlite3_busy_handler(handle, countedBusyWait, &sqliteWaits_), SQLITE_OK);
}

void LockWaits::untilSomeoneWaits() {
    std::shared_ptr<zv::Database> watcher;
    if (t_.settings.engine == zv::Engine::PostgreSQL) watcher = t_.connect();
    // Waits counted before are over or go on (a waiting connection is found
    // locked again every millisecond): only a wait from now on counts.
    sqliteWaits_ = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        // Only sessions of this test's database count, so lock waits in other tests on the same
        // server do not end the wait early.
        if (watcher ? watcher
                              ->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                      "current_database() and wait_event_type = 'Lock'"))
                              .toLongLong() > 0
                    : sqliteWaits_.load() > 0)
            return;
        QThread::msleep(2);
    }
    // The failure is not fatal: the caller goes on, and can still release its lock and join its
    // threads.
    ADD_FAILURE() << "no connection came to wait for a lock";
}

// Each call opens a separate connection; a thread needs its own, as Qt ties an SQL connection to
// the thread that created it.
std::shared_ptr<zv::Database> TestDatabase::connect() const { return zv::Database::open(settings); }

void TestDatabase::writeConnectionFile(const QString& name) const {
    zv::setStationFolder(station.path().toStdString());
    zv::writeConnectionFile(name, settings);
}

}  // namespace zvtest
