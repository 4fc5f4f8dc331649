// Opening a connection of Database: the driver's options of each engine
// (PostgreSQL's libpq options, SQL Server's ODBC string and FreeTDS
// section), the session prepared once it is open, and the reason of a
// refusal in the operator's words.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/db/connection.h"

namespace zv {

class Database;

// Throws DbError (Kind::Connection): "Não foi possível conectar ao banco de
// dados (...): " + why.
[[noreturn]] void connectionFailed(const ConnectionSettings& s, const QString& why);
// Opens `q` (the connection of `db`) and prepares its session: SQLite's
// functions and pragmas, PostgreSQL's time zone.
void openConnection(Database& db, QSqlDatabase q, const ConnectionSettings& s);
// The Qt driver of an engine.
QString driverName(Engine e);
// SQL Server's ODBC connection string.
QString sqlServerConnection(const ConnectionSettings& s);

}  // namespace zv
