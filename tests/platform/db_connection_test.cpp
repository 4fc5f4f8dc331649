/*
 * Tests how database connection settings are read from text, checked, written to a file and read
 * back. Text goes through ConnectionSettings::parse, which yields the settings or throws a DbError
 * whose Portuguese message names the file. Stored passwords depend on a key file, and connection
 * files are looked up in a station folder; both are set through free functions, so the fixture
 * points the key at a temporary folder before each test, and tests that touch files or relative
 * paths set the station folder themselves first.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/secrets.h"
#include "support/qt_print.h"

using namespace zv;

namespace {

// Parses the text under the file name Vorna.udl and returns the message of the DbError. A text
// that parses gives an empty string, so a check for a particular message fails instead of passing
// unnoticed; any other exception goes on to the test.
QString messageOf(const QString& text) {
    try {
        ConnectionSettings::parse(text, QStringLiteral("Vorna.udl"));
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

// Connection tests protect their passwords with a key of their own, never
// the key of the user running them.
class ConnectionFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before a key path inside it is handed over; a failed ASSERT here
        // keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        secret::setKeyFile(dir.filePath(QStringLiteral("secret.key")).toStdString());
    }
    // Runs before the fixture's members are destroyed, so the key setting is changed while the
    // folder is still there.
    void TearDown() override { secret::setKeyFile(""); }

    // Each test gets its own fixture object and so its own folder, deleted with its contents when
    // the object goes away.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ConnectionFile, ParsesEachEngine) {
    ConnectionSettings s = ConnectionSettings::parse(QStringLiteral("Engine=SQLite;File=dados/Zovar.db"));
    EXPECT_EQ(s.engine, Engine::SQLite);
    EXPECT_EQ(s.file, QStringLiteral("dados/Zovar.db"));

    // Key names and engine names ignore case, and blanks around them are dropped. Inside quotes a
    // semicolon belongs to the value and a doubled quote stands for one, so the password read is
    // a;b"c.
    s = ConnectionSettings::parse(
        QStringLiteral(" engine = postgresql ; host=10.0.0.5; PORT=5433;Database=zovar;"
                       "User=caixa;Password=\"a;b\"\"c\";Timeout=3"));
    EXPECT_EQ(s.engine, Engine::PostgreSQL);
    EXPECT_EQ(s.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.database, QStringLiteral("zovar"));
    EXPECT_EQ(s.user, QStringLiteral("caixa"));
    EXPECT_EQ(s.password, QStringLiteral("a;b\"c"));
    EXPECT_EQ(s.connectTimeout, 3);

    // One key per line and comments work too.
    s = ConnectionSettings::parse(
        QStringLiteral("# loja\nEngine=SQLServer\nHost=servidor\nDatabase=Vorna\nUser=sa\n"));
    EXPECT_EQ(s.engine, Engine::SqlServer);
    // Neither the driver nor the protocol version is in the text; both are defaults filled in for
    // SQL Server.
    EXPECT_EQ(s.odbcDriver, QStringLiteral("FreeTDS"));
    EXPECT_EQ(s.tdsVersion, QStringLiteral("7.4"));

    // An OLE DB data-link string of the back office.
    s = ConnectionSettings::parse(QStringLiteral(
        "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
        "Provider=SQLOLEDB.1;Password=x1;Persist Security Info=True;User ID=sa;Initial Catalog=Vorna;"
        "Data Source=tcp:SERVIDOR,1444"));
    // The provider name selects the engine. "tcp:SERVIDOR,1444" is taken apart: the protocol
    // prefix is dropped and the number after the comma becomes the port. The section header and
    // the line beginning with a semicolon are skipped, and Persist Security Info is accepted
    // although unknown keys are otherwise an error.
    EXPECT_EQ(s.engine, Engine::SqlServer);
    EXPECT_EQ(s.host, QStringLiteral("SERVIDOR"));
    EXPECT_EQ(s.port, 1444);
    EXPECT_EQ(s.database, QStringLiteral("Vorna"));
    EXPECT_EQ(s.user, QStringLiteral("sa"));
    EXPECT_EQ(s.password, QStringLiteral("x1"));

    // Engine defaults to SQLite, File to Zovar.db.
    s = ConnectionSettings::parse(QStringLiteral("Timeout=5"));
    EXPECT_EQ(s.engine, Engine::SQLite);
    EXPECT_EQ(s.file, QStringLiteral("Zovar.db"));
}

TEST_F(ConnectionFile, WrongFilesGetPortugueseMessages) {
    EXPECT_EQ(messageOf(QString()), QStringLiteral("O arquivo de conexão Vorna.udl está vazio."));
    // A file with nothing but comments holds no setting and is reported as empty, although no
    // settings at all could have meant the SQLite defaults.
    EXPECT_EQ(messageOf(QStringLiteral("# só comentário")),
              QStringLiteral("O arquivo de conexão Vorna.udl está vazio."));
    EXPECT_EQ(messageOf(QStringLiteral("Engine=Oracle")),
              QStringLiteral("O arquivo de conexão Vorna.udl traz um tipo de banco desconhecido: Oracle."));
    EXPECT_EQ(messageOf(QStringLiteral("Engine=PostgreSQL;Database=x")),
              QStringLiteral("O arquivo de conexão Vorna.udl não informa o servidor (Host)."));
    EXPECT_EQ(messageOf(QStringLiteral("Engine=PostgreSQL;Host=x")),
              QStringLiteral("O arquivo de conexão Vorna.udl não informa o banco de dados (Database)."));
    EXPECT_EQ(messageOf(QStringLiteral("Engine=PostgreSQL;Host=x;Database=y;Port=abc")),
              QStringLiteral("O arquivo de conexão Vorna.udl traz uma porta inválida: abc."));
    // An unknown key is an error and not ignored: with "Arquivo" skipped, File would quietly fall
    // back to Zovar.db and open another database.
    EXPECT_EQ(messageOf(QStringLiteral("Engine=SQLite;Arquivo=x.db")),
              QStringLiteral("O arquivo de conexão Vorna.udl traz a chave desconhecida \"Arquivo\"."));
    // The message names the key but not the value, which for a password would put the secret on
    // the screen.
    EXPECT_EQ(messageOf(QStringLiteral("Engine=SQLite;File=\"x.db")),
              QStringLiteral("O arquivo de conexão Vorna.udl tem aspas sem fechamento no valor de File."));
    EXPECT_EQ(messageOf(QStringLiteral("Engine")),
              QStringLiteral("O arquivo de conexão Vorna.udl está mal formado perto de \"Engine\"."));
}

TEST_F(ConnectionFile, AProtectedPasswordThisInstallationCannotReadIsAConnectionError) {
    // Encrypts with the key file chosen in SetUp, so the first parse, under the same key, gets the
    // plain password back.
    const QString stored = protectSecret(QStringLiteral("s3nh@"));
    EXPECT_EQ(
        ConnectionSettings::parse(QStringLiteral("Engine=PostgreSQL;Host=x;Database=y;Password=") + stored)
            .password,
        QStringLiteral("s3nh@"));
    // Another installation's key (here: none at all) does not open it.
    secret::setKeyFile(dir.filePath(QStringLiteral("outra.key")).toStdString());
    try {
        // Only the exception matters, so the result is dropped. The file name given here has to
        // show up in the message.
        ConnectionSettings::parse(QStringLiteral("Engine=PostgreSQL;Host=x;Database=y;Password=") + stored,
                                  QStringLiteral("Local.udl"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        // Compares the beginning only; whatever detail follows is left open.
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O arquivo de conexão Local.udl: A senha protegida não pode ser lida")))
            << e.message().toStdString();
    }
}

TEST_F(ConnectionFile, WrittenFilesReadBackWithTheirPasswordProtected) {
    // Has to come before the write, since writeConnectionFile and readConnectionFile get a bare
    // file name and find its folder through this setting.
    setStationFolder(dir.path().toStdString());
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = QStringLiteral("db.loja");
    s.database = QStringLiteral("zovar");
    s.user = QStringLiteral("caixa");
    // Holds a semicolon and a quote, the characters with a meaning of their own in the file
    // format, so a value written carelessly would not read back the same.
    s.password = QStringLiteral("s3nh@;\"x");
    writeConnectionFile(QStringLiteral("Vorna.udl"), s);
    QFile f(dir.filePath(QStringLiteral("Vorna.udl")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Looks at the raw file, because reading it through the parser would hide whether the password
    // was stored in the clear. The next check wants the prefix that marks a protected value.
    EXPECT_FALSE(text.contains(s.password));
    EXPECT_TRUE(text.contains(QStringLiteral("Password=zv1:"))) << text.toStdString();
    // The file was written as Vorna.udl. On a file system that tells case apart, opening the name
    // as given would fail, so the folder has to be searched.
    const ConnectionSettings back =
        readConnectionFile(QStringLiteral("VORNA.udl"));  // name without regard to case
    EXPECT_EQ(back.password, s.password);
    EXPECT_TRUE(back.sameTarget(s));
    // The description must not give the password away.
    EXPECT_FALSE(back.describe().contains(s.password));

    // A relative SQLite file lives in the station folder.
    ConnectionSettings lite;
    lite.file = QStringLiteral("Zovar.db");
    EXPECT_EQ(lite.sqlitePath(), QDir(dir.path()).filePath(QStringLiteral("Zovar.db")));

    try {
        // Nothing has written this file in the test's fresh folder, so the read has to fail.
        readConnectionFile(QStringLiteral("Local.udl"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O arquivo de conexão Local.udl não foi encontrado na pasta da estação")));
    }
}

// The engines' TLS settings: read, written back, refused where the engine
// would not apply them or where the value is unknown.
TEST_F(ConnectionFile, TlsSettingsOfEachEngine) {
    setStationFolder(dir.path().toStdString());
    ConnectionSettings s = ConnectionSettings::parse(
        QStringLiteral("Engine=PostgreSQL;Host=db.loja;Database=zovar;SslMode=Verify-Full;SslRootCert=ac.pem"));
    // The mode is stored in lower case however it was typed, and a relative certificate path is
    // resolved against the station folder, as a SQLite file is.
    EXPECT_EQ(s.sslMode, QStringLiteral("verify-full"));
    EXPECT_EQ(s.sslRootCertPath(), QDir(dir.path()).filePath(QStringLiteral("ac.pem")));
    // Writing, reading and writing again must give the same text, so no setting is lost or changed
    // on the way.
    EXPECT_EQ(ConnectionSettings::parse(s.toConnectionString()).toConnectionString(), s.toConnectionString());
    EXPECT_TRUE(s.toConnectionString().contains(QStringLiteral("SslMode=verify-full;SslRootCert=ac.pem")))
        << s.toConnectionString().toStdString();

    // A root certificate alone means the full check; nothing at all, the full
    // check too, with a clear link only to a server that offers no TLS.
    s = ConnectionSettings::parse(QStringLiteral("Engine=PostgreSQL;Host=h;Database=d;SslRootCert=/etc/ac.pem"));
    EXPECT_EQ(s.effectiveSslMode(), QStringLiteral("verify-full"));
    EXPECT_FALSE(s.plainWhenNoTls());
    // An absolute path is kept as it is and not joined to the station folder.
    EXPECT_EQ(s.sslRootCertPath(), QStringLiteral("/etc/ac.pem"));
    s = ConnectionSettings::parse(QStringLiteral("Engine=PostgreSQL;Host=h;Database=d"));
    EXPECT_EQ(s.effectiveSslMode(), QStringLiteral("verify-full"));
    EXPECT_TRUE(s.plainWhenNoTls());
    // An explicit SslMode switches the automatic fallback off, even prefer; it applies when
    // neither the mode nor a certificate is given.
    EXPECT_FALSE(ConnectionSettings::parse(QStringLiteral("Engine=PostgreSQL;Host=h;Database=d;SslMode=prefer"))
                     .plainWhenNoTls());

    s = ConnectionSettings::parse(
        QStringLiteral("Engine=SQLServer;Host=srv;Database=Vorna;Encrypt=yes;TrustServerCertificate=no"));
    EXPECT_TRUE(s.encrypt);
    EXPECT_FALSE(s.trustServerCertificate);
    // The setting has to survive being written out, or a saved file would ask for a different kind
    // of link.
    EXPECT_TRUE(ConnectionSettings::parse(s.toConnectionString()).encrypt);
    // The back office's data-link file says it its own way.
    s = ConnectionSettings::parse(QStringLiteral(
        "Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=Vorna;Data Source=SRV;Use Encryption for Data=True"));
    EXPECT_TRUE(s.encrypt);

    // Each refused text is otherwise complete, so the TLS setting alone causes the error. A
    // setting meant for another engine is refused, not ignored, and where there is a counterpart
    // the message names it.
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"Engine=PostgreSQL;Host=h;Database=d;SslMode=sim",
         "O arquivo de conexão Vorna.udl traz um SslMode desconhecido: sim (use disable, allow, prefer, require, "
         "verify-ca, verify-full)."},
        {"Engine=SQLServer;Host=h;Database=d;SslMode=require",
         "O arquivo de conexão Vorna.udl traz SslMode, que vale só para PostgreSQL (SQL Server: Encrypt)."},
        {"Engine=PostgreSQL;Host=h;Database=d;Encrypt=yes",
         "O arquivo de conexão Vorna.udl traz Encrypt ou TrustServerCertificate, que valem só para SQL Server "
         "(PostgreSQL: SslMode)."},
        {"Engine=SQLite;SslRootCert=ac.pem", "O arquivo de conexão Vorna.udl traz SslRootCert, que não vale para SQLite."},
        {"Engine=SQLServer;Host=h;Database=d;Encrypt=strict",
         "O arquivo de conexão Vorna.udl traz um valor inválido para Encrypt: strict (use yes ou no)."},
        {"Engine=SQLServer;Host=h;Database=d;Encrypt=yes;Driver=ODBC Driver 18 for SQL Server",
         "O arquivo de conexão Vorna.udl pede Encrypt com o driver ODBC Driver 18 for SQL Server; a conexão "
         "cifrada é feita pelo driver FreeTDS."},
        {"Engine=PostgreSQL;Host=h;Database=d;SslRootCert=\"a;b.pem\"",
         "O arquivo de conexão Vorna.udl traz em SslRootCert um caminho com ';', que não é aceito."},
    };
    // The literals hold UTF-8 bytes, so both sides are converted to QString explicitly before the
    // accented messages are compared.
    for (const auto& c : refused) EXPECT_EQ(messageOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.message));
}
