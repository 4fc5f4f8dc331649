// The serial scale against a stand-in scale on a pseudo-terminal: readings,
// codes, time-outs, port settings, monitoring and the log; and the answer
// parsers on their own.
#include "platform/scale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include "support/pty_scale.h"

namespace {

using zv::ScaleProtocol;
using zv::TZvBAL;
namespace code = zv::scale_code;

// Start and end bytes of a framed answer. visibleBytes prints them as #2 and #3, the form the log
// checks further down look for.
const QByteArray kStx("\x02");
const QByteArray kEtx("\x03");

// A name that is not in the list gives -1, which scaleProtocol maps to None and Ativar refuses, so
// a misspelt model fails its test instead of quietly reading as another scale.
int position(const char* model) { return static_cast<int>(zv::scaleModelNames().indexOf(model)); }

// The parse result is dereferenced without a check, so the text must be a valid number with a
// decimal comma, such as "1,25".
Currency kg(const char* text) { return *Currency::parseBR(text); }

// The digits between the start and end bytes count grams: 01250 is 1250 g, so 1,25 kg. Bytes
// before the start byte are skipped, and a run of I, N, S or ? in place of the digits gives a code
// instead of a weight.
TEST(ScaleAnswers, GramsFraming) {
    struct Case {
        QByteArray answer;
        // Empty means that the bytes do not hold a whole answer. That is not code::TimeOut, which
        // is itself a parsed value, given here for a frame of question marks.
        std::optional<Currency> expected;
    } cases[] = {
        {kStx + "01250" + kEtx, kg("1,25")},
        {kStx + "00005" + kEtx, kg("0,005")},
        {kStx + "012500" + kEtx, kg("12,5")},  // six digits are grams too
        {"lixo" + kStx + "00100" + kEtx, kg("0,1")},
        {kStx + "IIIII" + kEtx, code::Unstable},
        {kStx + "NNNNN" + kEtx, code::Negative},
        {kStx + "SSSSS" + kEtx, code::Overweight},
        {kStx + "?????" + kEtx, code::TimeOut},
        {kStx + "0125", std::nullopt},   // not complete yet
        {"01250" + kEtx, std::nullopt},  // no start
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zv::parseScaleAnswer(ScaleProtocol::Grams, c.answer), c.expected)
            << zv::visibleBytes(c.answer).toStdString();
}

// Here the number is already in kilograms, with a comma or a point, and a line end or the end byte
// closes it. A status letter wins over a number after it ("I  1,250" is Unstable), and a minus
// sign gives the Negative code, not a weight below zero.
TEST(ScaleAnswers, KilogramsFraming) {
    struct Case {
        QByteArray answer;
        std::optional<Currency> expected;
    } cases[] = {
        {"  1,250 kg\r", kg("1,25")},
        {kStx + "0.375" + kEtx, kg("0,375")},
        {"\r\n2.5\r\n", kg("2,5")},  // a line end before the text closes an earlier answer
        {"I\r", code::Unstable},
        {"I  1,250\r", code::Unstable},
        {" -0,120 kg\r", code::Negative},
        {"S\r", code::Overweight},
        {"---\r", code::TimeOut},
        {"  1,25", std::nullopt},
        {"\r", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zv::parseScaleAnswer(ScaleProtocol::Kilograms, c.answer), c.expected)
            << zv::visibleBytes(c.answer).toStdString();
    // With no protocol even a complete line with a number in it is not an answer.
    EXPECT_EQ(zv::parseScaleAnswer(ScaleProtocol::None, "1,0\r"), std::nullopt);
}

TEST(ScaleAnswers, VisibleBytesAndModels) {
    // Each byte is followed by a space. Control bytes, quotes and bytes from 127 up are written as
    // # and their decimal code, while a space stays itself, hence the three spaces between ~ and
    // #127.
    EXPECT_EQ(zv::visibleBytes(kStx + "01" + kEtx), "#2 0 1 #3 ");
    EXPECT_EQ(zv::visibleBytes("a\"'`~ \x7f\xff"), "a #34 #39 #96 ~   #127 #255 ");
    const QStringList& models = zv::scaleModelNames();
    ASSERT_EQ(models.size(), 37);
    EXPECT_EQ(models.first(), "balNenhum");
    // The activation test passes this position as a bare 2, so moving the model in the list would
    // change what that test checks.
    EXPECT_EQ(models.indexOf("balToledo"), 2);
    EXPECT_EQ(models.last(), "balSiciliano");
    EXPECT_EQ(zv::scaleProtocol(0), ScaleProtocol::None);
    EXPECT_EQ(zv::scaleProtocol(-1), ScaleProtocol::None);
    // Valid positions run from 0 to 36, so 37 is the first one past the end. Both ends fall back
    // to None.
    EXPECT_EQ(zv::scaleProtocol(37), ScaleProtocol::None);
    EXPECT_EQ(zv::scaleProtocol(position("balFilizola")), ScaleProtocol::Grams);
    EXPECT_EQ(zv::scaleProtocol(position("balUrano")), ScaleProtocol::Kilograms);
    // COM ports count from 1 and the ttyS devices from 0, so COM3 is ttyS2. COM0 would need a
    // device before ttyS0 and is returned as it was given.
    EXPECT_EQ(zv::serialDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(zv::serialDevice("com3"), "/dev/ttyS2");
    EXPECT_EQ(zv::serialDevice(" /dev/ttyUSB0 "), "/dev/ttyUSB0");
    EXPECT_EQ(zv::serialDevice("COM0"), "COM0");
}

class ScaleOnPty : public ::testing::Test {
protected:
    // Leaves the scale configured but not active, so that a test can still change the model, the
    // port or the log before it calls Ativar. If the terminal could not be opened, the ASSERT also
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        bal.setModelo(position("balToledo"));
        bal.setPorta(pty.path());
        bal.setBaud(9600);
        bal.setDataBits(8);
    }

    // Declared before the scale, so it is destroyed after it: the scale goes while its terminal
    // still exists.
    zv::test::PtyScale pty;
    TZvBAL bal;
};

TEST_F(ScaleOnPty, ReadingsAndCodesReachTheEvent) {
    ASSERT_NO_THROW(bal.Ativar());
    EXPECT_TRUE(bal.Ativo());
    QSignalSpy spy(&bal, &TZvBAL::OnLePeso);
    struct Case {
        std::optional<QByteArray> answer;
        Currency expected;
    } cases[] = {
        {kStx + "01250" + kEtx, kg("1,25")},     {kStx + "IIIII" + kEtx, code::Unstable},
        {kStx + "NNNNN" + kEtx, code::Negative}, {kStx + "SSSSS" + kEtx, code::Overweight},
        {kStx + "00000" + kEtx, Currency(0)},
    };
    for (const Case& c : cases) {
        // The reply has to be set before LePeso, which sends the request and blocks this thread
        // until an answer or the time-out.
        pty.answer(c.answer);
        EXPECT_EQ(bal.LePeso(2000), c.expected);
        EXPECT_EQ(bal.UltimoPesoLido(), c.expected);
        EXPECT_EQ(bal.UltimaResposta(), *c.answer);
    }
    // Codes and a weight of zero raise the event just as a positive weight does: five readings,
    // five signals.
    ASSERT_EQ(spy.size(), 5);
    EXPECT_EQ(spy[0][0].value<Currency>(), kg("1,25"));
    EXPECT_EQ(spy[0][1].toByteArray(), kStx + "01250" + kEtx);
    // A reading asks with a single ENQ byte (0x05), so five readings leave exactly five of them at
    // the other end.
    EXPECT_EQ(pty.received(), QByteArray(5, '\x05'));
}

TEST_F(ScaleOnPty, NoAnswerIsATimeOutAfterTheTimeGiven) {
    ASSERT_NO_THROW(bal.Ativar());
    QSignalSpy spy(&bal, &TZvBAL::OnLePeso);
    pty.answer(std::nullopt);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(bal.LePeso(300), code::TimeOut);
    // The bound is 20 ms under the 300 asked for, which leaves room for timers that fire slightly
    // early.
    EXPECT_GE(t.elapsed(), 280);
    ASSERT_EQ(spy.size(), 1);
    // On a time-out the event carries 0 while LePeso returns code::TimeOut, so a listener cannot
    // tell silence from an empty scale by the weight alone.
    EXPECT_EQ(spy[0][0].value<Currency>(), Currency(0));
    // Half an answer is no answer either.
    pty.answer(kStx + "012");
    EXPECT_EQ(bal.LePeso(200), code::TimeOut);
    EXPECT_EQ(bal.UltimaResposta(), kStx + "012");
    // A late answer of an earlier request is not taken for the next one.
    pty.answer(kStx + "00700" + kEtx);
    EXPECT_EQ(bal.LePeso(2000), kg("0,7"));
}

// A scale that sends without end and never frames an answer: the reading
// is a time-out within the time given, and what it keeps of the bytes is
// the size of an answer, not all it sent.
TEST_F(ScaleOnPty, AScaleSendingWithoutEndIsATimeOutWithinTheTimeGiven) {
    ASSERT_NO_THROW(bal.Ativar());
    pty.answer(std::nullopt);
    // The sender needs its own thread because LePeso holds this one. No ASSERT may stand between
    // here and the join: leaving the test with the thread still joinable would end the whole
    // program.
    std::thread flood([&] { pty.flood(QByteArray(512, '9'), 1500); });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(bal.LePeso(300), code::TimeOut);
    // Taken before the join, which waits for the flood to finish and would add that time to the
    // reading's.
    const qint64 took = t.elapsed();
    flood.join();
    EXPECT_GE(took, 280);
    EXPECT_LT(took, 1500);
    // The limit is below even one 512-byte block of the flood, so keeping a single block whole
    // would already fail.
    EXPECT_LE(bal.UltimaResposta().size(), 256);
    EXPECT_FALSE(bal.UltimaResposta().isEmpty());
}

TEST_F(ScaleOnPty, KilogramModelsReadTheirText) {
    bal.setModelo(position("balUrano"));
    ASSERT_NO_THROW(bal.Ativar());
    // The words around the number are skipped, and the S in PESO is not taken for the overweight
    // letter.
    pty.answer(QByteArray("PESO:  2,345 kg\r"));
    EXPECT_EQ(bal.LePeso(2000), kg("2,345"));
}

TEST_F(ScaleOnPty, ThePortTakesTheSettings) {
    // A pseudo-terminal always reports eight data bits and clears the parity
    // enable bit; the speed, the stop bits and the odd-parity bit stay as set.
    struct Case {
        int baud;
        int dataBits;
        // Of the values used, 1 sets the odd-parity bit, while 0 and 2 leave it clear. For
        // stopBits, 0 gives one stop bit and 2 gives two.
        int parity;
        int stopBits;
        speed_t speed;
        bool odd;
        bool twoStops;
    } cases[] = {
        {9600, 8, 0, 0, B9600, false, false},
        {4800, 7, 2, 2, B4800, false, true},
        {2400, 7, 1, 0, B2400, true, false},
        {19200, 5, 0, 2, B19200, false, true},
    };
    for (const Case& c : cases) {
        bal.setBaud(c.baud);
        bal.setDataBits(c.dataBits);
        bal.setParity(c.parity);
        bal.setStopBits(c.stopBits);
        ASSERT_NO_THROW(bal.Ativar()) << c.baud;
        // Read while the port is active and before Desativar, so these are the settings that
        // Ativar applied in this round.
        const termios t = pty.settings();
        EXPECT_EQ(pty.speed(), c.speed) << c.baud;
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd) << c.baud;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.baud;
        bal.Desativar();
        EXPECT_FALSE(bal.Ativo());
    }
}

TEST_F(ScaleOnPty, ActivationRefusesWhatCannotWork) {
    // Each case spoils one setting and keeps the others valid, so the message can be traced to
    // that setting.
    struct Case {
        int model;
        QString port;
        int baud;
        int dataBits;
        const char* message;
    } cases[] = {
        {0, pty.path(), 9600, 8, "Selecione o modelo da balança"},
        {-1, pty.path(), 9600, 8, "Selecione o modelo da balança"},
        {2, pty.path(), 9600, 9, "Data bits inválido: 9"},
        {2, pty.path(), 0, 8, "Baud rate inválido: 0"},
        {2, "", 9600, 8, "Informe a porta serial"},
        {2, "/dev/nao-existe-zovar", 9600, 8,
         "Não foi possível abrir a porta da balança (/dev/nao-existe-zovar)"},
    };
    for (const Case& c : cases) {
        bal.setModelo(c.model);
        bal.setPorta(c.port);
        bal.setBaud(c.baud);
        bal.setDataBits(c.dataBits);
        try {
            bal.Ativar();
            ADD_FAILURE() << "activated: " << c.message;
        } catch (const zv::EZvScaleError& e) {
            // A substring is enough: the message may carry more than the text expected here.
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(bal.Ativo());
    }
    EXPECT_THROW(bal.LePeso(100), zv::EZvScaleError);  // not active
}

TEST_F(ScaleOnPty, MonitoringSignalsEachNewWeight) {
    bal.setIntervaloMonitoramento(20);
    bal.setMonitorarBalanca(true);
    ASSERT_NO_THROW(bal.Ativar());
    QList<Currency> seen;
    QObject::connect(&bal, &TZvBAL::OnLePeso, [&](Currency w, const QByteArray&) { seen << w; });
    // Runs the event loop until `count` weights have arrived or five seconds have passed. It
    // checks nothing itself, so a signal that never came shows up in the comparisons after it.
    auto waitFor = [&](int count) {
        QElapsedTimer t;
        t.start();
        while (seen.size() < count && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    pty.answer(kStx + "00500" + kEtx);
    waitFor(1);
    // Three more requests from this point prove that the same weight was read again. Without them,
    // one signal could just mean that no further reading had taken place.
    const int requests = pty.requests();
    // The same weight again and again is signalled once.
    QElapsedTimer t;
    t.start();
    while (pty.requests() < requests + 3 && t.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1);
    pty.answer(kStx + "IIIII" + kEtx);
    waitFor(2);
    pty.answer(kStx + "00750" + kEtx);
    waitFor(3);
    // The whole list is compared, so the order counts too, and a change to a code is signalled
    // like a change of weight.
    EXPECT_EQ(seen, (QList<Currency>{kg("0,5"), code::Unstable, kg("0,75")}));
    bal.setMonitorarBalanca(false);
    const int stopped = pty.requests();
    // 150 ms is more than seven of the 20 ms intervals, long enough for monitoring that had not
    // stopped to go past the one request allowed.
    t.restart();
    while (t.elapsed() < 150) QCoreApplication::processEvents();
    EXPECT_LE(pty.requests(), stopped + 1);  // at most the one already on its way
}

TEST_F(ScaleOnPty, TheLogKeepsEachExchange) {
    QTemporaryDir dir;
    const QString log = dir.filePath("BalLog.txt");
    bal.setArqLog(log);
    ASSERT_NO_THROW(bal.Ativar());
    pty.answer(kStx + "01250" + kEtx);
    bal.LePeso(2000);
    // Closing the port writes the "Desativada" entry, so it has to come before the file is read.
    bal.Desativar();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Enviado: #5")) << text.toStdString();
    EXPECT_TRUE(text.contains("Recebido: #2 0 1 2 5 0 #3")) << text.toStdString();
    EXPECT_TRUE(text.contains("Desativada"));
}

}  // namespace
