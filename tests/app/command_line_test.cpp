/*
 * Checks the program's start-up options at three levels: the parser alone, the real executable run
 * as a child process, and the demo station called in-process. Option parsing is a plain table of
 * argument lists. The secret tests share one key file between this process and the child, so that
 * a value protected by the child can be read back here. The demo tests move the process-wide
 * station folder to a temporary one and set the earlier folder again at the end, because later
 * tests in the same run use the same setting.
 */
#include "app/command_line.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/station_folder.h"
#include "platform/station.h"

#include "app/demo_station.h"
#include "platform/report_form.h"
#include "platform/secrets.h"

namespace {

// The station folder is accepted as a separate argument or after "=", and the order of options
// does not matter. A missing or empty folder, an unknown option and a stray word are all errors.
TEST(CommandLine, ReadsTheOptions) {
    struct Case {
        QStringList args;
        QString station;
        bool demo, protect, help, error;
    } cases[] = {
        {{}, "", false, false, false, false},
        {{"--station", "/srv/caixa1"}, "/srv/caixa1", false, false, false, false},
        {{"--station=/srv/caixa 2", "--demo"}, "/srv/caixa 2", true, false, false, false},
        {{"--demo", "--station", "x"}, "x", true, false, false, false},
        {{"--protect-secret"}, "", false, true, false, false},
        {{"-h"}, "", false, false, true, false},
        {{"--station"}, "", false, false, false, true},
        {{"--station="}, "", false, false, false, true},
        {{"--estacao", "x"}, "", false, false, false, true},
        {{"extra"}, "", false, false, false, true},
    };
    for (const Case& c : cases) {
        zv::CommandLine l = zv::CommandLine::parse(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(l.error.isEmpty(), !c.error) << what;
        // On an error only the presence of the message is checked; the other fields of a failed
        // parse carry no promise.
        if (c.error) continue;
        EXPECT_EQ(l.station, c.station) << what;
        EXPECT_EQ(l.demo, c.demo) << what;
        EXPECT_EQ(l.protectSecret, c.protect) << what;
        EXPECT_EQ(l.help, c.help) << what;
    }
}

// Both processes must use the same key: this one gets it through setKeyFile, the child through
// ZOVAR_KEY_FILE. With different keys, revealSecret here could not read what the child printed.
class ProtectSecret : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The fixture creates neither the subfolder nor the key file, so the tests start without a
        // key of their own.
        keyFile_ = dir_.filePath("key/secret.key");
        zv::secret::setKeyFile(keyFile_.toStdString());
    }
    // The temporary folder is deleted with the fixture object, so the key setting must not go on
    // pointing into it.
    void TearDown() override { zv::secret::setKeyFile(""); }
    // Runs the real program with `input` on its standard input.
    int runProgram(const QStringList& args, const QByteArray& input, QByteArray* out, QByteArray* err) {
        QProcess p;
        // Starts from the full system environment because setProcessEnvironment replaces the
        // child's environment instead of adding to it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZOVAR_KEY_FILE", keyFile_);
        // Lets the program start on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZV_BINARY_DIR "/app/zovar"), args);
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns int.
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        // Signals end of input. Without it, a child reading the empty input would wait for a line
        // until the time limit below.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        *out = p.readAllStandardOutput();
        *err = p.readAllStandardError();
        // A crash gives -1, which differs from the codes 0, 1 and 2 that the tests expect.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir_;
    QString keyFile_;
};

TEST_F(ProtectSecret, ProgramPrintsTheProtectedFormOfTheLineRead) {
    QByteArray out, err;
    // Only the first line is the secret. Its spaces, ";" and "=" must survive, although they also
    // separate the fields of a connection file.
    ASSERT_EQ(runProgram({"--protect-secret"}, "S3nh@ do banco;x=1\nsegunda linha\n", &out, &err), 0)
        << err.toStdString();
    // Trimming drops the line end after the printed value.
    const QString stored = QString::fromUtf8(out).trimmed();
    EXPECT_TRUE(zv::isProtectedSecret(stored)) << stored.toStdString();
    EXPECT_FALSE(out.contains("S3nh@"));
    EXPECT_EQ(zv::revealSecret(stored), "S3nh@ do banco;x=1");
    // The key's path goes to standard error, so standard output holds nothing but the value to be
    // stored.
    EXPECT_TRUE(err.contains(keyFile_.toUtf8())) << "tells which key was used";

    // Windows line ends are not part of the secret.
    ASSERT_EQ(runProgram({"--protect-secret"}, "abc\r\n", &out, &err), 0);
    EXPECT_EQ(zv::revealSecret(QString::fromUtf8(out).trimmed()), "abc");
}

// The exit code tells the cases apart: 1 for a secret that is refused, 2 for a wrong option, 0 for
// the help.
TEST_F(ProtectSecret, RefusesAnEmptySecretAndBadOptions) {
    QByteArray out, err;
    EXPECT_EQ(runProgram({"--protect-secret"}, "", &out, &err), 1);
    EXPECT_TRUE(out.isEmpty());
    // A lone line end counts as an empty secret, just like no input at all.
    EXPECT_EQ(runProgram({"--protect-secret"}, "\n", &out, &err), 1);
    EXPECT_EQ(runProgram({"--nao-existe"}, "", &out, &err), 2);
    EXPECT_TRUE(err.contains("--nao-existe"));
    EXPECT_EQ(runProgram({"--help"}, "", &out, &err), 0);
    EXPECT_TRUE(out.contains("--protect-secret"));
}

TEST(DemoStation, WritesConnectionFilesOnlyIntoAFolderNotSetUpYet) {
    QTemporaryDir tmp;
    // This subfolder does not exist yet; prepareDemoStation has to make it.
    const QString dir = tmp.filePath("Zovar-demo");
    const QString previous = zv::stationDir();
    zv::setStationFolder(dir.toStdString());
    QString error;
    ASSERT_TRUE(zv::prepareDemoStation(&error)) << error.toStdString();
    auto read = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(f.readAll());
    };
    EXPECT_TRUE(read(dir + "/Vorna.udl").contains("File=Zovar.db"));
    EXPECT_TRUE(read(dir + "/Local.udl").contains("File=Local.db"));
    EXPECT_TRUE(QFile::exists(dir + "/Zovar.db"));

    // A folder already set up keeps its files, whatever the case of the name.
    QFile::remove(dir + "/Vorna.udl");
    {
        // On a case-sensitive file system this is a different name from Vorna.udl, so the file is
        // found only if names are compared without regard to case.
        QFile f(dir + "/VORNA.UDL");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Engine=PostgreSQL;Host=10.0.0.5\n");
    }
    // With Local.udl gone too, the next call shows that one existing connection file is enough to
    // leave the whole folder alone: the missing one is not written either.
    QFile::remove(dir + "/Local.udl");
    ASSERT_TRUE(zv::prepareDemoStation(&error));
    EXPECT_FALSE(QFile::exists(dir + "/Vorna.udl"));
    EXPECT_FALSE(QFile::exists(dir + "/Local.udl"));
    EXPECT_EQ(read(dir + "/VORNA.UDL"), "Engine=PostgreSQL;Host=10.0.0.5\n");

    // A folder that cannot be made is reported.
    zv::setStationFolder("/proc/zovar-demo");
    // On Linux not even root can create a folder under /proc, so this fails whatever the rights of
    // the test user.
    EXPECT_FALSE(zv::prepareDemoStation(&error));
    EXPECT_FALSE(error.isEmpty());
    zv::setStationFolder(previous.toStdString());
}

// The demo prints its report forms (opening, PIX receipt ...) on the
// machine's printers, or as PDF files in the station's print folder when
// the machine has none.
TEST(DemoStation, ReportFormsBecomePdfFilesOnAMachineWithoutPrinters) {
    // Stands in for the machine's printers: `names` is the installed list, and each print is
    // recorded as "form@printer".
    struct System : zv::ReportPrinter {
        QStringList names;
        QStringList printed;
        QStringList printerNames() override { return names; }
        QString defaultPrinter() override { return names.value(0); }
        void print(const zv::ReportForm& form, const QString& name) override {
            printed << form.name() + QLatin1Char('@') + name;
        }
        void preview(const zv::ReportForm&) override {}
    } system;
    QTemporaryDir tmp;
    const QString previous = zv::stationDir();
    zv::setStationFolder(tmp.path().toStdString());
    // The demo printer is made while the list is empty and is used again after a printer is added,
    // so it must not fix its choice at construction.
    const std::unique_ptr<zv::ReportPrinter> demo = zv::demoReportPrinter(system);
    zv::ReportForm form(QStringLiteral("Abertura de caixa"));
    form.header().text(QStringLiteral("Abertura de caixa 100,00"));

    demo->print(form, {});
    const QStringList pdfs = QDir(tmp.filePath("Impressoes")).entryList({"*.pdf"}, QDir::Files);
    // Fatal, since the lines below index the first entry.
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(pdfs[0].startsWith("Abertura-de-caixa-")) << pdfs[0].toStdString();
    QFile pdf(tmp.filePath("Impressoes/" + pdfs[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_TRUE(system.printed.isEmpty());

    // With a printer installed, the form goes to it and no file is written.
    system.names = {QStringLiteral("Balcao")};
    demo->print(form, QStringLiteral("Balcao"));
    EXPECT_EQ(system.printed, QStringList{"Abertura de caixa@Balcao"});
    // Still the one PDF from the first print.
    EXPECT_EQ(QDir(tmp.filePath("Impressoes")).entryList({"*.pdf"}, QDir::Files).size(), 1);
    zv::setStationFolder(previous.toStdString());
}

}  // namespace
