// The program ends (killed) while a PIX charge is open: started again on
// the same station, the login offers the sale, the PIX line consults the
// open charge instead of charging anew, and once the customer has paid the
// sale finishes once.
#include <QProcessEnvironment>
#include <QSaveFile>

#include <csignal>

#include "pix_station.h"

using namespace zv;
using namespace zv::pix;

namespace {

const char* const kChildStation = "ZV_PIX_CRASH_STATION";
const char* const kChildProvider = "ZV_PIX_CRASH_PSP";

// The first program: rings up a sale, charges it by PIX and waits, with
// the charge open, to be killed. Runs only as the child of the test below.
class PixCrashChild : public test::PixStation {};

TEST_F(PixCrashChild, ChargesAndWaits) {
    const QString station = qEnvironmentVariable(kChildStation);
    if (station.isEmpty()) GTEST_SKIP() << "run by PixCrash";
    setUpStation(station);
    startCounter();
    const qint64 code = ringUp(*Currency::parseBR("20,00"));
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answer(DialogButton::Ok, QStringLiteral("Deseja gerar o QRCode?"));
    receive([&] {
        payByPix(QStringLiteral("20,00"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        // Whole or not at all: the test reads the sale's code as soon as
        // the file is there.
        QSaveFile ready(QDir(station).filePath(QStringLiteral("pronto")));
        ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
        ready.write(QByteArray::number(code));
        ASSERT_TRUE(ready.commit());
        QTest::qWait(120000);  // killed long before
    });
}

class PixCrash : public test::PixStation {};

TEST_F(PixCrash, TheOpenChargeIsFoundAfterARestartAndTheSaleFinishesOnce) {
    test::PspStandInProcess psp;
    QTemporaryDir station;
    {
        // The station's settings, written before the first program starts.
        setStationFolder(station.path().toStdString());
        secret::setKeyFile(QDir(station.path()).filePath(QStringLiteral("secret.key")).toStdString());
        setPixSettingsFile(QDir(station.path()).filePath(QStringLiteral("zovar.ini")));
        writeSettings(psp, kShipay, 15000);  // no answer is held back here: room for a loaded machine
    }
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildStation), station.path());
    // The child runs the one test it is given, whatever shard of the
    // program this one is.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PixCrashChild.ChargesAndWaits")});
    const QString ready = QDir(station.path()).filePath(QStringLiteral("pronto"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready) || first.state() == QProcess::NotRunning; },
                                60000));
    ASSERT_TRUE(QFile::exists(ready)) << "the first program ended before charging";
    QFile f(ready);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 code = f.readAll().toLongLong();
    ASSERT_GT(code, 0);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished(10000);
    ASSERT_EQ(psp.charges().size(), 1);

    // Started again on the same station: the login offers the sale.
    setUpStation(station.path());
    ASSERT_EQ(charges(code).size(), 1u);
    EXPECT_EQ(charges(code)[0].status, QStringLiteral("ATIVA"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Yes, QStringLiteral("Deseja retomar essa venda agora?"));
    startCounter();
    ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), code);
    script.answer(DialogButton::Ok, QStringLiteral("Deseja gerar o QRCode?"));
    scriptFinish(script);
    receive([&] {
        payByPix(QStringLiteral("20,00"));
        // The open charge was consulted, not a new one made.
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        EXPECT_EQ(psp.charges().size(), 1);
        EXPECT_TRUE(pixForm()->ui->lbFluxoAviso->text().contains(QStringLiteral("retomada")));
        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(waitFinished(code));
    });
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(code), 1);
    EXPECT_EQ(psp.charges().size(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Codigo = :PAR1 and Status = 'Faturada'"),
                    {{"PAR1", code}}),
              1);
    EXPECT_EQ(printer->printed.size(), 1);
}

}  // namespace
