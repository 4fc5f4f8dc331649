// Support of the database suite. The same tests run in two programs:
// test_db on SQLite files, test_db_pg on the PostgreSQL server that the
// "pg" CTest fixture starts (connection file ZV_PG_TEST_CONNECTION, or the
// connection string in the environment variable ZV_PG_TEST).
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <ostream>

#include "platform/db/connection.h"
#include "platform/db/database.h"

// Readable Qt texts in test failures.
#ifndef ZV_TEST_QT_PRINT_TO
#define ZV_TEST_QT_PRINT_TO
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
#endif

namespace zvtest {

zv::Engine testEngine();
const char* engineLabel();

// What a test's database holds at the start: nothing, the program's tables,
// or the tables and the demo data.
enum class Content { Empty, MainSchema, MainSchemaAndDemo };

// A fresh database for one test (a new SQLite file, or a new PostgreSQL
// database dropped afterwards), and a station folder of its own that
// becomes the process's station folder. A database with content is a copy of
// one built once (SQLite: a file per build of the test program; PostgreSQL:
// a template database on the test server).
class TestDatabase {
public:
    explicit TestDatabase(Content content = Content::Empty);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Another connection to the same database.
    std::shared_ptr<zv::Database> connect() const;
    // Writes a connection file naming this database into the station folder.
    void writeConnectionFile(const QString& name) const;

    zv::ConnectionSettings settings;
    std::shared_ptr<zv::Database> db;
    QTemporaryDir station;

private:
    QString pgName_;
};

// Tells when a connection of a test's database waits for a lock another one
// holds: a station blocked by the test's own transaction. PostgreSQL shows
// it (pg_stat_activity); on a SQLite file the connections that may come to
// wait count it themselves (watch() them before they start).
class LockWaits {
public:
    explicit LockWaits(const TestDatabase& t) : t_(t) {}
    // `station` counts the times it finds the database locked (SQLite; on
    // PostgreSQL nothing to do). It waits for the lock as long as before.
    void watch(zv::Database& station);
    // Returns once some connection waits for a lock now (on SQLite, a watched
    // one); a test failure after 30 s.
    void untilSomeoneWaits();

private:
    const TestDatabase& t_;
    std::atomic<int> sqliteWaits_{0};
};

// Connection settings of the PostgreSQL test server (database "postgres").
zv::ConnectionSettings pgServer();

}  // namespace zvtest
