/*
 * Reads connection files into checked ConnectionSettings, writes them back, and keeps the list of
 * PostgreSQL servers reached over TLS. On reading, readConnectionFile fetches the bytes,
 * connectionSettingsFromBytes decodes them, and parse cuts them into pairs, interprets each key
 * and then checks the settings against the engine chosen. Writing goes the other way, through
 * toConnectionString. The source that parse stores is used twice: it names the file in messages,
 * and it gives the name of the file that holds the TLS list. Faults found in the text are thrown
 * as DbError through fail().
 */
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <utility>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/secrets.h"
#include "platform/station.h"

namespace zv {

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Being [[noreturn]], it may stand last in a function that returns a value, as in parseYesNo.
[[noreturn]] void fail(const QString& message) { throw DbError(DbError::Kind::Connection, message); }

// Only the subject of the sentence: callers append the rest with its own leading space or
// punctuation.
QString label(const QString& source) {
    return source.isEmpty() ? QStringLiteral("A conexão") : QStringLiteral("O arquivo de conexão ") + source;
}

// Splits "k=v;k2="v;2"" into pairs; values may be quoted with " or '.
Pairs splitPairs(const QString& text, const QString& source) {
    // One scan from left to right, each round taking one pair. A=1;B="x;""y" gives (A, 1) and (B,
    // x;"y). Keys keep their spelling, and a repeated key stays in the list, in order.
    Pairs pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace())) ++i;
        // After a closing ';' only separators are left: that is the end, not a pair without '='.
        if (i >= n) break;
        int eq = text.indexOf(u'=', i);
        int semi = text.indexOf(u';', i);
        // The '=' must come before the next ';'. Without this test "abc;Host=x" would give a key
        // named "abc;Host".
        if (eq < 0 || (semi >= 0 && semi < eq))
            fail(label(source) + QStringLiteral(" está mal formado perto de \"%1\".")
                                     .arg(text.mid(i, semi < 0 ? -1 : semi - i).trimmed()));
        QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == u' ') ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // Look ahead before closing: two quotes in a row stand for one inside the
                    // value. Only the kind of quote that opened the value counts, so a ' between
                    // double quotes is plain text.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                fail(label(source) + QStringLiteral(" tem aspas sem fechamento no valor de %1.").arg(key));
            // Only white space may stand between the closing quote and the ';'. The scan stops on
            // the ';', which the next round skips.
            while (i < n && text[i] != u';') {
                if (!text[i].isSpace())
                    fail(label(source) +
                         QStringLiteral(" tem texto depois das aspas no valor de %1.").arg(key));
                ++i;
            }
        } else {
            // An unquoted value runs to the next ';' and may hold '=' itself: "Password=a=b" gives
            // "a=b". Its outer spaces are dropped.
            int end = text.indexOf(u';', i);
            if (end < 0) end = n;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        pairs.emplace_back(key, value);
    }
    return pairs;
}

// The reverse of how splitPairs reads a value. Outer spaces call for quotes too, since an unquoted
// value is trimmed when read.
QString quoteValue(const QString& value) {
    bool plain =
        !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'') && value.trimmed() == value;
    if (plain) return value;
    QString q = value;
    // Inner quotes are doubled before the outer ones go on, so a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Accepts 1 to 65535. Zero is refused because in the settings it means that no port was given.
int parsePort(const QString& value, const QString& source) {
    bool ok = false;
    int port = value.toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        fail(label(source) + QStringLiteral(" traz uma porta inválida: %1.").arg(value));
    return port;
}

// yes/no in the spellings data-link files use.
bool parseYesNo(const QString& key, const QString& value, const QString& source) {
    // A value in neither list, an empty one included, is an error: it never passes silently for
    // "no".
    const QString v = value.trimmed().toLower();
    if (v == u"yes" || v == u"true" || v == u"sim" || v == u"1" || v == u"mandatory") return true;
    if (v == u"no" || v == u"false" || v == u"não" || v == u"nao" || v == u"0" || v == u"optional") return false;
    fail(label(source) + QStringLiteral(" traz um valor inválido para %1: %2 (use yes ou no).").arg(key, value));
}

// Serves both the check of SslMode and the list shown in its error message. The entries must stay
// in lower case, since parse lowers the value before looking it up.
const QStringList& sslModes() {
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"),
                                   QStringLiteral("verify-full")};
    return modes;
}

// "tcp:host,1433" or "host\instance" (OLE DB Data Source).
void applyDataSource(ConnectionSettings& s, QString value, const QString& source) {
    if (value.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive)) value = value.mid(4);
    // "tcp:srv\inst,1433" gives host "srv\inst" and port 1433. Without a comma the port is left
    // alone, so one set by a separate Port key stands.
    int comma = value.lastIndexOf(u',');
    if (comma >= 0) {
        s.port = parsePort(value.mid(comma + 1).trimmed(), source);
        value = value.left(comma);
    }
    s.host = value.trimmed();
}

}  // namespace

// toConnectionString writes these names after "Engine=", so parse must accept each of them in
// lower case.
QString engineName(Engine engine) {
    switch (engine) {
        case Engine::SQLite:
            return QStringLiteral("SQLite");
        case Engine::PostgreSQL:
            return QStringLiteral("PostgreSQL");
        case Engine::SqlServer:
            return QStringLiteral("SQLServer");
    }
    return {};
}

ConnectionSettings ConnectionSettings::parse(const QString& text, const QString& source) {
    QStringList lines;
    // Comments are dropped line by line, before the lines are joined; a '#' further along a line
    // belongs to the value. As the lines are joined with ';', a quoted value cannot keep a line
    // break.
    for (const QString& raw : text.split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        lines << line;
    }
    const QString joined = lines.join(u';');
    // A file of nothing but comments and blank lines ends here as well.
    if (joined.trimmed().isEmpty()) fail(label(source) + QStringLiteral(" está vazio."));

    const Pairs pairs = splitPairs(joined, source);
    // Looked for ahead of the main loop because Provider may come after keys that are accepted
    // only in a data-link string.
    bool oledb = false;
    for (const auto& [key, value] : pairs)
        if (key.compare(QStringLiteral("Provider"), Qt::CaseInsensitive) == 0) oledb = true;

    ConnectionSettings s;
    s.source = source;
    bool engineGiven = false;
    for (const auto& [rawKey, value] : pairs) {
        // Lowered for comparing only; messages show the key as the file spells it.
        const QString key = rawKey.toLower();
        if (key == u"engine") {
            const QString e = value.toLower();
            if (e == u"sqlite")
                s.engine = Engine::SQLite;
            else if (e == u"postgresql" || e == u"postgres" || e == u"pg")
                s.engine = Engine::PostgreSQL;
            else if (e == u"sqlserver" || e == u"mssql" || e == u"sql server")
                s.engine = Engine::SqlServer;
            else
                fail(label(source) + QStringLiteral(" traz um tipo de banco desconhecido: %1.").arg(value));
            engineGiven = true;
        } else if (key == u"provider") {
            // Compared by prefix, so a version suffix passes, as in "SQLOLEDB.1".
            if (!value.startsWith(QStringLiteral("SQLOLEDB"), Qt::CaseInsensitive) &&
                !value.startsWith(QStringLiteral("MSOLEDBSQL"), Qt::CaseInsensitive) &&
                !value.startsWith(QStringLiteral("SQLNCLI"), Qt::CaseInsensitive))
                fail(label(source) + QStringLiteral(" traz um provedor não suportado: %1.").arg(value));
            s.engine = Engine::SqlServer;
            engineGiven = true;
        } else if (key == u"file") {
            s.file = value;
        } else if (key == u"host" || key == u"server") {
            s.host = value;
        } else if (key == u"data source") {
            applyDataSource(s, value, source);
        } else if (key == u"port") {
            s.port = parsePort(value, source);
        } else if (key == u"database" || key == u"initial catalog") {
            s.database = value;
        } else if (key == u"user" || key == u"user id" || key == u"uid") {
            s.user = value;
        } else if (key == u"password" || key == u"pwd") {
            try {
                s.password = revealSecret(value);
            } catch (const secret::Error& e) {
                // A key file that is missing or not this installation's: the
                // connection cannot be made, said like any other fault of the file.
                fail(label(source) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
        } else if (key == u"driver") {
            s.odbcDriver = value;
        } else if (key == u"tds_version" || key == u"tdsversion") {
            s.tdsVersion = value;
        } else if (key == u"timeout" || key == u"connect timeout") {
            bool ok = false;
            int t = value.toInt(&ok);
            // Zero is refused here, unlike in CommandTimeout below, where it stands for no limit.
            if (!ok || t <= 0)
                fail(label(source) + QStringLiteral(" traz um tempo limite inválido: %1.").arg(value));
            s.connectTimeout = t;
        } else if (key == u"commandtimeout" || key == u"command timeout") {
            bool ok = false;
            const int t = value.toInt(&ok);
            if (!ok || t < 0 || t > 3600)
                fail(label(source) + QStringLiteral(" traz um CommandTimeout inválido: %1 (segundos, de 0 a 3600).")
                                         .arg(value));
            s.commandTimeout = t;
        } else if (key == u"sslmode" || key == u"ssl mode") {
            // Kept in lower case, so "Verify-CA" is stored and written back as "verify-ca". An
            // empty value is not in the list and fails, so after parse an empty sslMode means that
            // the key was not given.
            s.sslMode = value.trimmed().toLower();
            if (!sslModes().contains(s.sslMode))
                fail(label(source) + QStringLiteral(" traz um SslMode desconhecido: %1 (use %2).")
                                         .arg(value, sslModes().join(QStringLiteral(", "))));
        } else if (key == u"sslrootcert" || key == u"ssl root cert") {
            // The driver reads its options from one line: a ';' cannot travel.
            if (value.contains(u';'))
                fail(label(source) + QStringLiteral(" traz em SslRootCert um caminho com ';', que não é aceito."));
            s.sslRootCert = value;
        } else if (key == u"encrypt" || key == u"use encryption for data") {
            s.encrypt = parseYesNo(rawKey, value, source);
        } else if (key == u"trustservercertificate" || key == u"trust server certificate") {
            s.trustServerCertificate = parseYesNo(rawKey, value, source);
        } else if (!oledb) {
            // A misspelt key would otherwise leave its setting at the default unnoticed. Data-link
            // strings carry keys that have no use here, so with a Provider they are passed over.
            fail(label(source) + QStringLiteral(" traz a chave desconhecida \"%1\".").arg(rawKey));
        }
    }
    if (!engineGiven) s.engine = Engine::SQLite;
    // Defaults and required keys wait until all pairs are read, since the engine may be named
    // after the keys that depend on it.
    if (s.engine == Engine::SQLite) {
        if (s.file.isEmpty()) s.file = QStringLiteral("Zovar.db");
    } else {
        if (s.host.isEmpty()) fail(label(source) + QStringLiteral(" não informa o servidor (Host)."));
        if (s.database.isEmpty())
            fail(label(source) + QStringLiteral(" não informa o banco de dados (Database)."));
        if (s.engine == Engine::SqlServer) {
            if (s.odbcDriver.isEmpty()) s.odbcDriver = QStringLiteral("FreeTDS");
            if (s.tdsVersion.isEmpty()) s.tdsVersion = QStringLiteral("7.4");
            // Must follow the default driver set above: an empty name would fail this test.
            if (s.encrypt && !s.odbcDriver.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive))
                fail(label(source) + QStringLiteral(" pede Encrypt com o driver %1; a conexão cifrada é feita "
                                                    "pelo driver FreeTDS.")
                                         .arg(s.odbcDriver));
        }
    }
    // A TLS setting the engine would not apply is refused rather than ignored.
    if (s.engine != Engine::PostgreSQL && !s.sslMode.isEmpty())
        fail(label(source) + QStringLiteral(" traz SslMode, que vale só para PostgreSQL (SQL Server: Encrypt)."));
    // Tests the values, not the presence of the keys: "Encrypt=no" in a PostgreSQL file asks for
    // nothing and passes.
    if (s.engine != Engine::SqlServer && (s.encrypt || s.trustServerCertificate))
        fail(label(source) +
             QStringLiteral(" traz Encrypt ou TrustServerCertificate, que valem só para SQL Server "
                            "(PostgreSQL: SslMode)."));
    if (s.engine == Engine::SQLite && !s.sslRootCert.isEmpty())
        fail(label(source) + QStringLiteral(" traz SslRootCert, que não vale para SQLite."));
    return s;
}

// Writes a single line that parse reads back. source and reconnectPauseMs are not written: parse
// takes the first from its argument and leaves the second at its default.
QString ConnectionSettings::toConnectionString() const {
    QStringList parts;
    parts << QStringLiteral("Engine=") + engineName(engine);
    if (engine == Engine::SQLite) {
        parts << QStringLiteral("File=") + quoteValue(file);
    } else {
        parts << QStringLiteral("Host=") + quoteValue(host);
        if (port > 0) parts << QStringLiteral("Port=%1").arg(port);
        parts << QStringLiteral("Database=") + quoteValue(database);
        if (!user.isEmpty()) parts << QStringLiteral("User=") + quoteValue(user);
        if (!password.isEmpty()) parts << QStringLiteral("Password=") + quoteValue(protectSecret(password));
        if (engine == Engine::SqlServer) {
            // Values equal to the default are left out, here and for the time-outs below. These
            // literals must match the defaults in parse and in the struct, or a setting left out
            // would read back as another value.
            if (!odbcDriver.isEmpty() && odbcDriver != u"FreeTDS")
                parts << QStringLiteral("Driver=") + quoteValue(odbcDriver);
            if (!tdsVersion.isEmpty() && tdsVersion != u"7.4")
                parts << QStringLiteral("TDS_Version=") + quoteValue(tdsVersion);
            if (encrypt) parts << QStringLiteral("Encrypt=yes");
            if (trustServerCertificate) parts << QStringLiteral("TrustServerCertificate=yes");
        }
        // Needs no quotes: the modes parse accepts are plain words.
        if (!sslMode.isEmpty()) parts << QStringLiteral("SslMode=") + sslMode;
        if (!sslRootCert.isEmpty()) parts << QStringLiteral("SslRootCert=") + quoteValue(sslRootCert);
    }
    if (connectTimeout != 10) parts << QStringLiteral("Timeout=%1").arg(connectTimeout);
    if (commandTimeout != 30) parts << QStringLiteral("CommandTimeout=%1").arg(commandTimeout);
    return parts.join(u';');
}

QString ConnectionSettings::sqlitePath() const {
    // The result does not depend on the process's working directory, and "dados/../Zovar.db" comes
    // out the same as "Zovar.db".
    if (QDir::isAbsolutePath(file)) return QDir::cleanPath(file);
    return QDir::cleanPath(QDir(stationDir()).absoluteFilePath(file));
}

QString ConnectionSettings::sslRootCertPath() const {
    // Tested first, since an empty name would resolve to the station folder itself.
    if (sslRootCert.isEmpty()) return {};
    if (QDir::isAbsolutePath(sslRootCert)) return QDir::cleanPath(sslRootCert);
    return QDir::cleanPath(QDir(stationDir()).absoluteFilePath(sslRootCert));
}

// The default is supplied here and not stored in sslMode, so that plainWhenNoTls can still tell a
// file without the key from one that says verify-full.
QString ConnectionSettings::effectiveSslMode() const {
    if (!sslMode.isEmpty()) return sslMode;
    return QStringLiteral("verify-full");
}

// Looks at the settings only. Whether the server was reached over TLS before is a separate
// question, answered by reachedOverTls.
bool ConnectionSettings::plainWhenNoTls() const {
    return engine == Engine::PostgreSQL && sslMode.isEmpty() && sslRootCert.isEmpty();
}

QString ConnectionSettings::describe() const {
    switch (engine) {
        case Engine::SQLite:
            return QStringLiteral("SQLite %1").arg(sqlitePath());
        case Engine::PostgreSQL:
        case Engine::SqlServer: {
            QString where = host;
            if (port > 0) where += QStringLiteral(":%1").arg(port);
            return QStringLiteral("%1 em %2, banco %3").arg(engineName(engine), where, database);
        }
    }
    return {};
}

bool ConnectionSettings::sameTarget(const ConnectionSettings& o) const {
    if (engine != o.engine) return false;
    // Compares resolved paths, so a relative File equals the absolute path of the same file.
    if (engine == Engine::SQLite)
        return QFileInfo(sqlitePath()).absoluteFilePath() == QFileInfo(o.sqlitePath()).absoluteFilePath();
    // The user counts as part of the target; password, TLS settings and time-outs do not.
    return host.compare(o.host, Qt::CaseInsensitive) == 0 && port == o.port &&
           database.compare(o.database, Qt::CaseInsensitive) == 0 && user == o.user;
}

namespace {

// One spelling per server, as lines are compared as text: host "DB1" with port 0 and "db1" with
// port 5432 both give "db1:5432".
QString tlsServerLine(const ConnectionSettings& s) {
    return QStringLiteral("%1:%2").arg(s.host.trimmed().toLower()).arg(s.port > 0 ? s.port : 5432);
}

QStringList tlsServers(const ConnectionSettings& s) {
    const QString file = tlsMemoryFile(s);
    if (file.isEmpty()) return {};
    QFile f(stationPath(file));
    // Bounded: a few servers, one short line each.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList servers;
    // Brought to the form tlsServerLine gives. The final line break leaves an empty last piece,
    // which is dropped.
    for (const QString& line : QString::fromUtf8(f.read(64 * 1024)).split(u'\n'))
        if (!line.trimmed().isEmpty()) servers << line.trimmed().toLower();
    return servers;
}

}  // namespace

QString tlsMemoryFile(const ConnectionSettings& s) {
    // Named after the connection file, so each file has its own list, even when two name the same
    // server.
    if (s.source.isEmpty() || s.engine != Engine::PostgreSQL) return {};
    return s.source + QStringLiteral(".tls");
}

bool reachedOverTls(const ConnectionSettings& s) { return tlsServers(s).contains(tlsServerLine(s)); }

bool rememberTls(const ConnectionSettings& s, QString* reason) {
    const QString file = tlsMemoryFile(s);
    // With no file to write to there is nothing to do, which counts as success.
    if (file.isEmpty()) return true;
    QStringList servers = tlsServers(s);
    // A server already listed costs no write, so repeated connections leave the file alone.
    if (servers.contains(tlsServerLine(s))) return true;
    servers << tlsServerLine(s);
    // The whole list is written again, which is why the servers already known are read first.
    return writeStationFile(file, servers.join(u'\n').toUtf8() + '\n', reason);
}

ConnectionSettings readConnectionFile(const QString& fileName) {
    const QString path = stationPath(fileName);
    QFile f(path);
    if (!f.exists())
        fail(QStringLiteral("O arquivo de conexão %1 não foi encontrado na pasta da estação (%2).")
                 .arg(fileName, QDir::toNativeSeparators(stationDir())));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Não foi possível ler o arquivo de conexão %1: %2.").arg(path, f.errorString()));
    // Passes the bare name, not the path: it becomes source, and the name built from it for the
    // TLS list goes through stationPath again.
    return connectionSettingsFromBytes(f.readAll(), fileName);
}

ConnectionSettings connectionSettingsFromBytes(const QByteArray& bytes, const QString& fileName) {
    QString text;
    // The mark picks the byte order (FF FE is little-endian), and its two bytes are cut off before
    // decoding.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        // Data-link files written by Windows tools are UTF-16 with a byte-order mark.
        QStringDecoder dec(bytes.startsWith("\xff\xfe") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = dec(bytes.mid(2));
    } else {
        QStringDecoder dec(QStringDecoder::Utf8);
        text = dec(bytes);
        // Asked only after the text is decoded, as the error shows up during the conversion. Bytes
        // of another encoding would otherwise turn into replacement characters within a name or
        // password.
        if (dec.hasError()) fail(QStringLiteral("O arquivo de conexão %1 não está em UTF-8.").arg(fileName));
        // A mark left at the start would become part of the first key, and "Engine" would be
        // refused as unknown.
        if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
    }
    return ConnectionSettings::parse(text, fileName);
}

void writeConnectionFile(const QString& fileName, const ConnectionSettings& settings) {
    const QString path = stationPath(fileName);
    QString text;
    // The text is built in full before the file is touched, so a password that cannot be protected
    // leaves the file as it was. The error is turned into the DbError that callers expect.
    try {
        text = settings.toConnectionString();
    } catch (const secret::Error& e) {
        fail(QStringLiteral("Não foi possível gravar o arquivo de conexão %1: %2")
                 .arg(path, QString::fromUtf8(e.what())));
    }
    QString reason;
    if (!writeStationFile(fileName, text.toUtf8() + '\n', &reason))
        fail(QStringLiteral("Não foi possível gravar o arquivo de conexão %1: %2.").arg(path, reason));
}

}  // namespace zv
