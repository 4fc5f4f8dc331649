// Opening a connection of Database: the driver's options of each engine
// (PostgreSQL's libpq options, SQL Server's ODBC string and FreeTDS
// section), the session prepared once it is open, and the reason of a
// refusal in the operator's words.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

#include "platform/db/connection.h"
#include "platform/db/plain_link_guard.h"

namespace zv {

class Database;

// Throws DbError (Kind::Connection): "Não foi possível conectar ao banco de
// dados (...): " + why.
[[noreturn]] void connectionFailed(const ConnectionSettings& s, const QString& why);
// What opening a PostgreSQL link found, kept by its Database from one
// opening to the next.
struct OpenedLink {
    // A clear link to another machine: the guard it passes through.
    std::shared_ptr<PlainLinkGuard> guard;
    // This opening reached the server over TLS.
    bool tls = false;
    // Some opening of this Database did (then never in clear again).
    bool onceTls = false;
    // A clear link the connection file did not ask for: said at every start.
    QString warning;
    // The session plans every run of a prepared statement for its own
    // values (plan_cache_mode), as a statement prepared for one run is: a
    // statement may then be kept prepared from one run to the next.
    bool plansEachRun = false;
    // PostgreSQL: the session's server process and when it started (in
    // microseconds since 1970, as the server counts), which together name
    // that session and no other; 0 when the server did not tell.
    qint64 backendPid = 0;
    qint64 backendStart = 0;
};

// Opens `q` (the connection of `db`) and prepares its session: SQLite's
// functions and pragmas, PostgreSQL's TLS (as `link` records) and time zone.
void openConnection(Database& db, QSqlDatabase q, const ConnectionSettings& s, OpenedLink& link);
// The Qt driver of an engine.
QString driverName(Engine e);
// SQL Server's ODBC connection string.
QString sqlServerConnection(const ConnectionSettings& s);

}  // namespace zv
