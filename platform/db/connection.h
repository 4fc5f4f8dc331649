// Connection files: `Vorna.udl` (main database), `Local.udl` (action log) and
// any other data-link file in the station folder. Each holds one connection
// string of key=value pairs that names the engine:
//
//   Engine=SQLite;File=Zovar.db
//   Engine=PostgreSQL;Host=10.0.0.5;Port=5432;Database=zovar;User=caixa;Password=<protected>
//   Engine=SQLServer;Host=servidor;Port=1433;Database=Vorna;User=sa;Password=<protected>
//
// Keys are compared without regard to case; a value holding ';' is written in
// double quotes ("a;b", a quote inside doubled). Lines starting with '#', ';'
// or '[' are comments; the other lines are joined, so one key per line works
// too. Engine defaults to SQLite and File to "Zovar.db"; a relative File is
// taken from the station folder. Passwords are read through revealSecret, so a
// protected or a clear password both work. An OLE DB data-link string
// (Provider=SQLOLEDB.1;Data Source=...;Initial Catalog=...;User ID=...) is read
// as SQL Server. docs/connections.md describes the format for installers.
//
// Encryption of the link is asked for in the same file. PostgreSQL: SslMode
// (disable, allow, prefer, require, verify-ca, verify-full) and SslRootCert
// (the authorities' certificates, PEM; relative: station folder). Without
// SslMode the link is verify-full: a server that speaks TLS must show a
// certificate the authorities sign for its name (SslRootCert, else the
// user's ~/.postgresql/root.crt). To another machine the link is never in
// clear unless the file says SslMode=disable, and then goes through the
// guard that never lets out what would give the password away
// (plain_link_guard.h); a SCRAM log-in over TLS is bound to the TLS session,
// and require, prefer and allow (no check of who answers) are warned of at
// every start. To this machine a server that offers no TLS at all is
// reached in clear for a file that gives neither key (or prefer, allow)
// while the station never reached it over TLS (reachedOverTls), or for
// SslMode=disable. SQL Server: Encrypt
// (yes/no) and TrustServerCertificate (yes/no); an encrypted link checks the
// server's certificate and name against SslRootCert, or the system's
// authorities, unless TrustServerCertificate=yes. A TLS key for the other
// engine is refused, so a file never seems to ask for what it does not get.
#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

enum class Engine { SQLite, PostgreSQL, SqlServer };

// "SQLite", "PostgreSQL", "SQLServer".
QString engineName(Engine engine);

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString file;  // SQLite: database file (relative: station folder)
    QString host;  // PostgreSQL / SQL Server
    int port = 0;  // 0: the engine's default port
    QString database;
    QString user;
    QString password;         // clear text, in memory only
    QString odbcDriver;       // SQL Server: ODBC driver name, default "FreeTDS"
    QString tdsVersion;       // SQL Server through FreeTDS, default "7.4"
    int connectTimeout = 10;  // seconds
    // PostgreSQL: the longest a statement may take, reading its answer
    // included, before the link is cut on the client's side (seconds; the
    // file's CommandTimeout, 0: none). See platform/db/statement_deadline.h.
    int commandTimeout = 30;
    // After an attempt to reconnect failed, the statements of the next
    // moment fail at once with its message instead of each waiting for the
    // server again: one operation takes at most one connection time-out.
    int reconnectPauseMs = 1000;
    QString sslMode;          // PostgreSQL: one of the six modes; empty: verify-full (see above)
    QString sslRootCert;      // PostgreSQL / SQL Server: authorities (PEM) as written in the file
    bool encrypt = false;     // SQL Server: the whole link under TLS
    bool trustServerCertificate = false;  // SQL Server: the certificate is not checked
    QString source;           // where the settings came from (file name), for messages

    // Parses a connection string (the content of a connection file).
    // Throws DbError (Kind::Connection) with a Portuguese message, also for a
    // protected password that this installation's key does not open.
    static ConnectionSettings parse(const QString& text, const QString& source = {});
    // The connection string, password in protected form (protectSecret).
    QString toConnectionString() const;
    // SQLite: the absolute path of the database file.
    QString sqlitePath() const;
    // The absolute path of SslRootCert; empty when none is given.
    QString sslRootCertPath() const;
    // The mode PostgreSQL is asked for: SslMode, else verify-full (a server
    // that speaks TLS is reached only when its certificate and name check).
    QString effectiveSslMode() const;
    // Neither SslMode nor SslRootCert given: a PostgreSQL server of this
    // machine that offers no TLS at all may be reached in clear (only while
    // it was never reached over TLS); one that offers it is verified all
    // the same.
    bool plainWhenNoTls() const;
    // Short description for messages and logs (never the password).
    QString describe() const;
    // Whether both name the same database (same engine and place).
    bool sameTarget(const ConnectionSettings& other) const;
};

// A PostgreSQL server this station has reached over TLS is remembered in a
// file beside the connection file (its name with ".tls": Vorna.udl.tls, one
// "host:port" a line), and never reached in clear again unless the
// connection file asks for it (SslMode=disable). Settings that come from no
// file are remembered by their Database alone.
bool reachedOverTls(const ConnectionSettings& settings);
// Adds the server of `settings` to its file; false (and the reason) when the
// file cannot be written.
bool rememberTls(const ConnectionSettings& settings, QString* reason = nullptr);
// The file that remembers it ("Vorna.udl.tls"); empty without a source.
QString tlsMemoryFile(const ConnectionSettings& settings);

// Reads a connection file of the station folder (name compared without regard
// to case). Throws DbError with a Portuguese message when the file is missing,
// unreadable or wrong, or holds a protected password this installation cannot
// read.
ConnectionSettings readConnectionFile(const QString& fileName);
// The settings of a connection file's bytes (UTF-8, or UTF-16 with its
// byte-order mark) named `fileName` in messages. Throws DbError as above.
ConnectionSettings connectionSettingsFromBytes(const QByteArray& bytes, const QString& fileName);
// Writes a connection file into the station folder (password protected).
// Throws DbError with a Portuguese message when it cannot.
void writeConnectionFile(const QString& fileName, const ConnectionSettings& settings);

}  // namespace zv
