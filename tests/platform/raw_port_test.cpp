// Raw printing to a printer port: a file beside the program or a device
// (a pseudo-terminal stands in for the printer), in the printers' code page.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/core/station_folder.h"
#include "platform/raw_port.h"

using namespace zv;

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

    QTemporaryDir dir;
    std::string previous;
};

TEST_F(RawPort, LinesAreCp1252WithCrLf) {
    EXPECT_EQ(rawBytes({QStringLiteral("Número"), QStringLiteral("R$ 5,00")}),
              QByteArray("N\xfamero\r\nR$ 5,00\r\n"));
    // Characters outside the code page do not stop the ticket.
    EXPECT_FALSE(rawBytes({QStringLiteral("\u2603")}).isEmpty());
}

TEST_F(RawPort, ANameWithoutAFolderIsAFileBesideTheProgramAndIsRewritten) {
    EXPECT_EQ(rawPortPath(QStringLiteral(" LPT1 ")), dir.filePath(QStringLiteral("LPT1")));
    writeRawLines(QStringLiteral("LPT1"), {QStringLiteral("primeiro ticket, mais longo")});
    writeRawLines(QStringLiteral("LPT1"), {QStringLiteral("segundo")});
    EXPECT_EQ(read(dir.filePath(QStringLiteral("LPT1"))), QByteArray("segundo\r\n"));

    const QString full = dir.filePath(QStringLiteral("vale.txt"));
    writeRawBytes(full, QByteArray("\x1b@abc", 5));
    EXPECT_EQ(read(full), QByteArray("\x1b@abc", 5));
}

TEST_F(RawPort, AnUnreachablePortIsAPortugueseError) {
    EXPECT_THROW(writeRawLines(QString(), {QStringLiteral("x")}), RawPortError);
    try {
        writeRawLines(dir.filePath(QStringLiteral("nao/existe/LPT1")), {QStringLiteral("x")});
        FAIL() << "no error";
    } catch (const RawPortError& e) {
        EXPECT_NE(std::string(e.what()).find("Não foi possível abrir a porta da impressora"),
                  std::string::npos);
    }
}

TEST_F(RawPort, ADeviceGetsTheBytesAsTheyStand) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slavePath = QString::fromLocal8Bit(ptsname(master));
    // Keep the device raw (no CR added to LF) while the test holds it open.
    const int slave = ::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);

    const QByteArray sent("\x1b@Total\n\x1dV\x00", 11);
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
    ::close(slave);
    ::close(master);
}

}  // namespace
