// Raw printing: where a printer setting prints (device, network printer,
// CUPS queue, a file of the print folder, the port names), and the sending
// itself to real peers: a pseudo-terminal standing in for a serial printer,
// network printer stand-ins that take, refuse or stall, a private CUPS
// scheduler; every send bounded by its time-out.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/station_folder.h"
#include "platform/raw_port.h"
#include "platform/support_log.h"
#include "support/cups_stand_in.h"
#include "support/printer_stand_in.h"

using namespace zv;
using Kind = RawDestination::Kind;

namespace {

class RawPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = stationFolder();
        setStationFolder(dir.path().toStdString());
    }
    void TearDown() override { setStationFolder(previous); }

    QByteArray read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }
    void writeFile(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QString failure(const QString& setting) {
        try {
            rawDestination(setting);
        } catch (const RawPortError& e) {
            return QString::fromStdString(e.Message());
        }
        return {};
    }

    QTemporaryDir dir;
    std::string previous;
};

TEST_F(RawPort, LinesAreCp1252WithCrLf) {
    // The code page selected first (ESC "t" 16), then the lines in it.
    EXPECT_EQ(codePageCommand(), QByteArray("\x1bt\x10", 3));
    EXPECT_EQ(rawBytes({QStringLiteral("Número"), QStringLiteral("R$ 5,00")}),
              codePageCommand() + QByteArray("N\xfamero\r\nR$ 5,00\r\n"));
    // Characters outside the code page do not stop the ticket.
    EXPECT_EQ(ansiBytes(QStringLiteral("a\u2603ç")), QByteArray("a?\xe7"));
    // Text is printed, never obeyed: control characters (the drawer's ESC p,
    // a real-time DLE DC4, a cut's GS V, C1 controls) become blanks, and so
    // do CR and LF: a text never adds lines of its own ("PAGO" after CR LF in
    // a name stays on the name's line). Only a tab passes.
    EXPECT_EQ(ansiBytes(QString::fromUtf8("A\x1bp0\x19\xc3\xba\x10\x14\x01\x1dVB\x7f\xc2\x9b\t1\r\n")),
              QByteArray("A p0 \xfa    VB  \t1  "));
    EXPECT_EQ(rawBytes({QStringLiteral("MARIA\r\nPAGO"), QStringLiteral("X\rY\nZ")}),
              codePageCommand() + QByteArray("MARIA  PAGO\r\nX Y Z\r\n"));
}

TEST_F(RawPort, WhereASettingPrints) {
    const QString folder = rawPrintFolder();
    EXPECT_EQ(folder, dir.filePath(QStringLiteral("Impressoes")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/cozinha")));
    struct Case {
        QString setting;
        Kind kind;
        QString path, host;
        quint16 port;
        QString queue;
    };
    const std::vector<Case> cases = {
        {"192.168.0.50:9100", Kind::Network, {}, "192.168.0.50", 9100, {}},
        {" impressora-bar.local:9101 ", Kind::Network, {}, "impressora-bar.local", 9101, {}},
        {"[::1]:9100", Kind::Network, {}, "[::1]", 9100, {}},
        {"cups:COZINHA", Kind::Queue, {}, {}, 0, "COZINHA"},
        {"CUPS:bar_2@servidor:631", Kind::Queue, {}, "servidor", 631, "bar_2"},
        {"\\\\CAIXA\\EPSON-TM", Kind::Queue, {}, "CAIXA", 0, "EPSON-TM"},
        {"Ticket.txt", Kind::File, folder + "/Ticket.txt", {}, 0, {}},
        {"cozinha/pedidos.prn", Kind::File, folder + "/cozinha/pedidos.prn", {}, 0, {}},
        {folder + "/Entrega2.txt", Kind::File, folder + "/Entrega2.txt", {}, 0, {}},
        {"/dev/tty", Kind::Device, "/dev/tty", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        const RawDestination d = rawDestination(c.setting);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.path, c.path);
        EXPECT_EQ(d.host, c.host);
        EXPECT_EQ(d.port, c.port);
        EXPECT_EQ(d.queue, c.queue);
    }
}

TEST_F(RawPort, ATypedNameNeverWritesOutsideThePrintFolder) {
    const QString folder = rawPrintFolder();
    writeFile(QStringLiteral("Zovar.db"), "banco");
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("Zovar.db")), folder + QStringLiteral("/atalho.prn")));
    for (const QString& setting : {QStringLiteral("../Zovar.db"), dir.filePath(QStringLiteral("Zovar.db")),
                                   QStringLiteral("/etc/hostname"), QStringLiteral("/tmp/ticket.txt"),
                                   QStringLiteral("atalho.prn"), QStringLiteral("cozinha/../../Zovar.db"),
                                   QStringLiteral("naoexiste/ticket.txt"), QStringLiteral(".")}) {
        SCOPED_TRACE(setting.toStdString());
        EXPECT_THROW(writeRawLines(setting, {QStringLiteral("x")}), RawPortError);
        EXPECT_TRUE(failure(setting).contains(QStringLiteral("pasta de impressão")))
            << failure(setting).toStdString();
    }
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Zovar.db"))), QByteArray("banco"));
    for (const QString& bad :
         {QStringLiteral(""), QStringLiteral("cups:"), QStringLiteral("cups:fila com espaço"),
          QStringLiteral("cups:x@servidor com espaço"), QStringLiteral("host:0"),
          QStringLiteral("host:70000"), QStringLiteral("\\\\servidor")})
        EXPECT_FALSE(failure(bad).isEmpty()) << bad.toStdString();
    EXPECT_EQ(failure(QString()), QStringLiteral("Nenhuma porta de impressora informada."));
}

TEST_F(RawPort, AFileOfThePrintFolderIsRewrittenEachTime) {
    writeRawLines(QStringLiteral("Ticket.txt"), {QStringLiteral("primeiro ticket, mais longo")});
    writeRawLines(QStringLiteral("Ticket.txt"), {QStringLiteral("segundo")});
    EXPECT_EQ(read(rawPrintFolder() + QStringLiteral("/Ticket.txt")), codePageCommand() + QByteArray("segundo\r\n"));
}

TEST_F(RawPort, PortNamesTakeTheStationsPrinterOrSayThereIsNone) {
    // Without a printer named for it, LPT1 has none on this computer (no /dev/usb/lp0 nor /dev/lp0).
    if (!QFile::exists(QStringLiteral("/dev/usb/lp0")) && !QFile::exists(QStringLiteral("/dev/lp0"))) {
        const QString why = failure(QStringLiteral("LPT1"));
        EXPECT_TRUE(why.contains(QStringLiteral("A porta LPT1 não tem impressora"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("LPT1.txt")));
        EXPECT_THROW(writeRawLines(QStringLiteral("lpt1:"), {QStringLiteral("x")}), RawPortError);
    }
    writeFile(QStringLiteral("LPT1.txt"), "127.0.0.1:9100\r\n");
    for (const QString& name : {QStringLiteral("LPT1"), QStringLiteral("prn"), QStringLiteral("Lpt1:")}) {
        const RawDestination d = rawDestination(name);
        EXPECT_EQ(d.kind, Kind::Network) << name.toStdString();
        EXPECT_EQ(d.port, 9100);
        EXPECT_EQ(d.setting, name);
    }
    writeFile(QStringLiteral("LPT2.txt"), "Vale.txt");
    EXPECT_EQ(rawDestination(QStringLiteral("LPT2")).path, rawPrintFolder() + QStringLiteral("/Vale.txt"));
    // A port named for another port is no printer.
    writeFile(QStringLiteral("LPT3.txt"), "LPT1");
    EXPECT_TRUE(failure(QStringLiteral("LPT3")).contains(QStringLiteral("indica outra porta")));
}

TEST_F(RawPort, TheTimeOutComesFromTheStationAndStaysInBounds) {
    EXPECT_EQ(rawPrintTimeoutMs(), kDefaultRawPrintTimeoutMs);
    writeFile(QStringLiteral("TempoImpressao.txt"), " 2\r\n");
    EXPECT_EQ(rawPrintTimeoutMs(), 2000);
    for (const char* bad : {"0", "61", "dez", ""}) {
        writeFile(QStringLiteral("TempoImpressao.txt"), bad);
        EXPECT_EQ(rawPrintTimeoutMs(), kDefaultRawPrintTimeoutMs) << bad;
    }
}

// A serial printer on a pseudo-terminal: the bytes arrive as they stand
// (no LF made CR LF by the terminal), NUL bytes included.
TEST_F(RawPort, ASerialPrinterGetsTheBytesAsTheyStand) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slavePath = QString::fromLocal8Bit(ptsname(master));
    // The terminal keeps its default output processing: the sender must turn it off.
    const int slave = ::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_EQ(rawDestination(slavePath).kind, Kind::Device);

    const QByteArray sent("\x1bW\x01Total\n\x1bW\x00\r\n\x1dV\x01", 17);
    writeRawBytes(slavePath, sent);
    QByteArray got;
    pollfd p{master, POLLIN, 0};
    while (got.size() < sent.size() && poll(&p, 1, 2000) > 0) {
        char buf[64];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<int>(n));
    }
    EXPECT_EQ(got, sent);

    // A printer that takes nothing more: the send gives up at its time-out.
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(sendRaw(rawDestination(slavePath), QByteArray(1 << 20, 'x'), 500), RawPortError);
    EXPECT_LT(clock.elapsed(), 3000);
    ::close(slave);
    ::close(master);
}

TEST_F(RawPort, ANetworkPrinterTakesTheJobRefusesOrStallsWithinTheTimeOut) {
    test::PrinterStandIn printer;
    ASSERT_TRUE(printer.ok());
    const QByteArray job("\x1bW\x01COZINHA\x1bW\x00\r\nX-BURGU\xc9R\r\n", 26);
    writeRawBytes(printer.address(), job);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs().at(0), job);

    printer.setMode(test::PrinterStandIn::Mode::Refuse);
    try {
        sendRaw(rawDestination(printer.address()), job, 2000);
        FAIL() << "refused printer accepted the job";
    } catch (const RawPortError& e) {
        // Said in Portuguese; the system's own words go to the support log.
        EXPECT_EQ(QString::fromStdString(e.Message()),
                  QStringLiteral("A impressora %1 não respondeu: confira se ela está ligada e na rede.")
                      .arg(printer.address()));
        QFile log(supportLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("A impressora %1 não respondeu").arg(printer.address())) &&
                    logged.contains(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))))
            << logged.toStdString();
    }

    printer.setMode(test::PrinterStandIn::Mode::Stall);
    QElapsedTimer clock;
    clock.start();
    try {
        sendRaw(rawDestination(printer.address()), job, 700);
        FAIL() << "stalled printer accepted the job";
    } catch (const RawPortError& e) {
        EXPECT_EQ(QString::fromStdString(e.Message()),
                  QStringLiteral("A impressora %1 não respondeu em 1 s.").arg(printer.address()));
    }
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(printer.jobCount(), 1);

    printer.setMode(test::PrinterStandIn::Mode::Accept);
    writeRawLines(printer.address(), {QStringLiteral("de volta")});
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_EQ(printer.jobs().at(1), codePageCommand() + QByteArray("de volta\r\n"));
}

// A printer that takes the job and then answers without end, as fast as the
// connection takes its bytes, and never closes: the send ends at its
// time-out all the same, told as a printer that did not respond.
TEST_F(RawPort, APrinterThatAnswersWithoutEndIsHeldToTheTimeOut) {
    test::PrinterStandIn printer(0, test::PrinterStandIn::Mode::Flood);
    ASSERT_TRUE(printer.ok());
    const QByteArray job("\x1bt\x10NOTA\r\n", 9);
    QElapsedTimer clock;
    clock.start();
    try {
        sendRaw(rawDestination(printer.address()), job, 700);
        FAIL() << "a flooding printer was taken for one that finished the job";
    } catch (const RawPortError& e) {
        EXPECT_EQ(QString::fromStdString(e.Message()),
                  QStringLiteral("A impressora %1 não respondeu em 1 s.").arg(printer.address()));
    }
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs().at(0), job);
}

// The demo's printers: each job a file of the folder, numbered after the
// files already there, so that a stand-in started again keeps the tickets
// of its earlier runs.
TEST_F(RawPort, ThePrinterStandInProgramKeepsTheTicketsOfItsEarlierRuns) {
    quint16 port = 0;
    {
        QTcpServer probe;  // a free port, let go before the program takes it
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QString folder = dir.filePath(QStringLiteral("impressoras"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString earlier = QDir(folder).filePath(QStringLiteral("impressora-%1-007.prn").arg(port));
    const QString otherPort = QDir(folder).filePath(QStringLiteral("impressora-1-042.prn"));
    for (const QString& name : {earlier, otherPort}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ticket de ontem");
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    for (int run = 0; run < 2; ++run) {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ZV_PRINTER_STAND_IN),
                      {QStringLiteral("--pasta"), folder, QString::number(port)});
        ASSERT_TRUE(program.waitForStarted());
        QByteArray said;
        QDeadlineTimer up(5000);
        while (!said.contains(address.toLatin1()) && !up.hasExpired() && program.waitForReadyRead(200))
            said += program.readAll();
        ASSERT_TRUE(said.contains(address.toLatin1())) << said.toStdString();
        writeRawLines(address, {QStringLiteral("venda %1").arg(run)});
        const QString job = QDir(folder).filePath(
            QStringLiteral("impressora-%1-%2.prn").arg(port).arg(8 + run, 3, 10, QLatin1Char('0')));
        QDeadlineTimer written(5000);
        while (!QFile::exists(job) && !written.hasExpired()) program.waitForReadyRead(100);
        program.terminate();
        ASSERT_TRUE(program.waitForFinished());
        EXPECT_EQ(read(job), codePageCommand() + QStringLiteral("venda %1\r\n").arg(run).toLatin1());
    }
    EXPECT_EQ(read(earlier), QByteArray("ticket de ontem"));
    EXPECT_EQ(read(otherPort), QByteArray("ticket de ontem"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
}

TEST_F(RawPort, ACupsQueuePrintsRaw) {
    test::CupsStandIn cups;
    if (!cups.ok()) GTEST_SKIP() << "fila CUPS não testada: " << cups.reason().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("cozinha")));
    const QByteArray job("\x1bW\x01PRODU\xc7\xc3O\x1bW\x00\r\n\x1bm\r\n\x1dV\x01", 23);
    writeRawBytes(QStringLiteral("cups:cozinha@") + cups.server(), job);
    EXPECT_EQ(cups.jobs(QStringLiteral("cozinha"), job.size()), job) << cups.log().toStdString();
    // A queue the server does not have is refused, and said.
    try {
        writeRawBytes(QStringLiteral("cups:naoexiste@") + cups.server(), job);
        FAIL() << "unknown queue accepted";
    } catch (const RawPortError& e) {
        EXPECT_TRUE(
            QString::fromStdString(e.Message()).startsWith(QStringLiteral("A fila CUPS naoexiste recusou")));
    }
}

TEST_F(RawPort, WithoutTheCupsClientAQueueIsAFailureSaid) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());
    try {
        writeRawBytes(QStringLiteral("cups:cozinha"), "x");
        ADD_FAILURE() << "printed without lp";
    } catch (const RawPortError& e) {
        EXPECT_TRUE(QString::fromStdString(e.Message()).contains(QStringLiteral("não está instalado")));
    }
    qputenv("PATH", path);
}

}  // namespace
