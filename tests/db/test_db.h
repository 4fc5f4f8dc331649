// Support of the database suite. The same tests run in two programs:
// test_db on SQLite files, test_db_pg on the PostgreSQL server that the
// "pg" CTest fixture starts (connection file ZV_PG_TEST_CONNECTION, or the
// connection string in the environment variable ZV_PG_TEST).
#pragma once

#include <QString>
#include <QTemporaryDir>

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

// A fresh empty database for one test (a new SQLite file, or a new
// PostgreSQL database dropped afterwards), and a station folder of its own
// that becomes the process's station folder.
class TestDatabase {
public:
    TestDatabase();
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

// Connection settings of the PostgreSQL test server (database "postgres").
zv::ConnectionSettings pgServer();

}  // namespace zvtest
