// The stations suite on a PostgreSQL server of the test's own, restarted,
// stopped, ending the stations' sessions or cut off from them while they
// sell: what was cut is told, nothing is half-written, and once the server
// is back the stations sell on without being started again.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "payment/frm_troco.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "stations_suite.h"
#include "trickle_proxy.h"
#include "ui_frm_menu.h"

using namespace zv;
using zvtest::suite::Report;
using zvtest::suite::StationsSuite;

#ifdef ZV_TEST_PG

namespace {

// A PostgreSQL server of the test's own (scripts/pg-test-server.sh), to be
// restarted, stopped and started again while stations use it. While it
// exists, the tests' databases are made on it.
class OwnPgServer {
public:
    OwnPgServer() {
        if (!control("start")) return;
        QFile f(state_.filePath(QStringLiteral("connection.udl")));
        if (f.open(QIODevice::ReadOnly)) connection_ = f.readAll().trimmed();
        qputenv("ZV_PG_TEST", connection_);
    }
    // The process's own server is named again for the tests after this one.
    ~OwnPgServer() {
        if (hadServer_)
            qputenv("ZV_PG_TEST", previous_);
        else
            qunsetenv("ZV_PG_TEST");
        control("stop");
    }
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;
    bool running() const { return !connection_.isEmpty(); }
    // "restart" (immediate: every connection cut), "halt", "resume".
    bool control(const char* command) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Durable commits, as on a real server: an immediate restart then
        // loses nothing a station was told was committed.
        p.start(QStringLiteral("bash"),
                {QStringLiteral(ZV_SOURCE_DIR "/scripts/pg-test-server.sh"), QString::fromLatin1(command),
                 state_.path(), QStringLiteral("durable")});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    const bool hadServer_ = qEnvironmentVariableIsSet("ZV_PG_TEST");
    const QByteArray previous_ = qgetenv("ZV_PG_TEST");
    QTemporaryDir state_;
    QByteArray connection_;
};

// Stations on a PostgreSQL server of the test's own, restarted or stopped
// while they sell. The server is the first base: it is up before the
// test's database is made on it, and outlives its removal.
class OwnServer {
protected:
    OwnPgServer server_;
};

class ServerRestarts : public OwnServer, public StationsSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        StationsSuite::SetUp();
    }
    void TearDown() override {
        server_.control("resume");  // a test that stopped half-way leaves it up
        StationsSuite::TearDown();
    }

    // Runs `operations` one after another right after a restart: at most the
    // first is told the connection was lost, in Portuguese and without the
    // server's own text (that goes to the support log); every one after it
    // runs.
    static void onlyTheFirstMayFindItLost(const std::vector<std::function<void()>>& operations) {
        int failed = 0;
        for (std::size_t n = 0; n < operations.size(); ++n) {
            try {
                operations[n]();
            } catch (const DbError& e) {
                ++failed;
                EXPECT_EQ(n, 0u) << e.message().toStdString() << " | " << e.detail().toStdString();
                EXPECT_EQ(e.kind(), DbError::Kind::Connection) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("suporte"))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("server"))) << e.message().toStdString();
            }
        }
        EXPECT_LE(failed, 1);
    }
};

// The same, with this process as a station on the test's database, its
// screens started (the operator's dialogs heard), and the demo's coke to sell.
class ServerRestartsOnScreen : public ServerRestarts {
protected:
    void SetUp() override {
        ServerRestarts::SetUp();
        if (HasFatalFailure()) return;
        zvtest::prepareStationFolder(t.station.path(), t.settings);
        station.emplace(dialogs);
        ASSERT_TRUE(station->start());
        coke = barcodeOf.rbegin()->second;
    }
    void TearDown() override {
        station.reset();
        ServerRestarts::TearDown();
    }

    zvtest::OperatorDialogs dialogs;
    std::optional<zvtest::StationDriver> station;
    QString coke;
};

}  // namespace

// A station finishing sales while the server restarts in immediate mode
// (every connection cut): the operation in flight is told and left
// unfinished, nothing is half-written, and once the server is back every
// sale finishes without the program being started again.
TEST_F(ServerRestarts, AStationSellsOnAcrossAnImmediateRestart) {
    const QString folder = stationFolder(0);
    // Every attempt while the server is down spends one of these: enough
    // that a slow restart still leaves several sales after it.
    const int sales = 22;
    auto p = launch(folder, sales, 4242u);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (output.count("SALE ") < 3 && p->state() != QProcess::NotRunning && clock.elapsed() < 60000)
        if (p->waitForReadyRead(100)) output += p->readAllStandardOutput();
    ASSERT_GE(output.count("SALE "), 3) << output.toStdString();
    ASSERT_TRUE(server_.control("restart"));
    ASSERT_TRUE(p->waitForFinished(120000));
    output += p->readAllStandardOutput();
    Report r;
    r.read(QString::fromUtf8(output));
    EXPECT_TRUE(r.done) << QString::fromUtf8(p->readAllStandardError()).toStdString();
    expectQuietDialogs(r, true);
    // The cut was told (the operation in flight, or the first one while
    // the server was down).
    EXPECT_FALSE(r.dialogs.filter(QStringLiteral("A conexão com o banco de dados foi perdida")).isEmpty())
        << output.toStdString();
    // Once a sale finished after the cut, every later one finished too,
    // without a word about the connection.
    const QString text = QString::fromUtf8(output);
    const qsizetype firstStop = text.indexOf(QStringLiteral("\nSTOPPED "));
    const qsizetype lastLost = text.lastIndexOf(QStringLiteral("A conexão com o banco de dados foi perdida"));
    const qsizetype resumed = text.indexOf(QStringLiteral("\nSALE "), qMax(firstStop, lastLost));
    ASSERT_GE(resumed, 0) << text.toStdString();
    const QString after = text.mid(resumed);
    EXPECT_FALSE(after.contains(QStringLiteral("STOPPED "))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("A conexão com o banco de dados foi perdida")))
        << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("Nenhuma venda ativa"))) << after.toStdString();
    EXPECT_GE(after.count(QStringLiteral("\nSALE ")), 3) << text.toStdString();
    std::vector<Report> reports{r};
    expectWholeRecords(reports);
    expectStockOfFinishedSales();
    // A sale left open with items is one the station was told had stopped.
    QSqlQuery open =
        t.db->run(QStringLiteral("select Codigo from Venda v where (Status is null or Status = '' "
                                 "or Status = 'Efetuada') and exists (select 1 from VendaDados d "
                                 "where d.CodigoVenda = v.Codigo) order by Codigo"));
    while (open.next()) {
        const qint64 code = open.value(0).toLongLong();
        EXPECT_TRUE(std::find(r.stopped.begin(), r.stopped.end(), code) != r.stopped.end())
            << code << "\n"
            << text.toStdString();
    }
    // No sale finished twice, every finished one whole.
    EXPECT_BOOKS_BALANCE(t.db);
}

// The server ends the station's sessions again and again while it sells
// (an administrator, a pooler): each operation cut is told as a lost
// connection, never as a statement refused, no product is called missing,
// and every finished sale is whole and in the history once.
TEST_F(ServerRestarts, AStationSellsOnAcrossTerminatedSessions) {
    const QString folder = stationFolder(0);
    auto p = launch(folder, 40, 777u);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (output.count("SALE ") < 2 && p->state() != QProcess::NotRunning && clock.elapsed() < 60000)
        if (p->waitForReadyRead(100)) output += p->readAllStandardOutput();
    ASSERT_GE(output.count("SALE "), 2) << output.toStdString();
    qint64 ended = 0;
    for (int n = 0; n < 20 && p->state() != QProcess::NotRunning; ++n) {
        ended += t.db->scalar(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                                             "where datname = current_database() and pid <> pg_backend_pid()"))
                     .toLongLong();
        const int pause = 150 + 50 * (n % 5);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < pause && p->state() != QProcess::NotRunning)
            if (p->waitForReadyRead(20)) output += p->readAllStandardOutput();
    }
    EXPECT_GT(ended, 0);
    if (p->state() != QProcess::NotRunning) {
        ASSERT_TRUE(p->waitForFinished(120000));
    }
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    output += p->readAllStandardOutput();
    Report r;
    r.read(QString::fromUtf8(output));
    EXPECT_TRUE(r.done) << QString::fromUtf8(p->readAllStandardError()).toStdString();
    expectQuietDialogs(r, true);
    for (const QString& text : r.dialogs) {
        EXPECT_FALSE(text.contains(QStringLiteral("recusou a operação"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("NÃO LOCALIZADO"))) << text.toStdString();
    }
    EXPECT_GE(r.sales.size(), 12u) << output.toStdString();
    std::vector<Report> reports{r};
    expectWholeRecords(reports);
    expectStockOfFinishedSales();
    EXPECT_BOOKS_BALANCE(t.db);
}

// The server goes away while the payment form finishes its sale: the
// operator is told, the form stays open on the sale; once the server is back
// the same button finishes it (read again first), and the main screen has
// the next sale current. Then F5 over a sale with items cut by an outage
// asks before anything is thrown away.
TEST_F(ServerRestartsOnScreen, APaymentFormCutByAnOutageFinishesOnceTheServerIsBack) {
    station->addItem(coke, 2);
    const qint64 sale = station->currentSale();
    ASSERT_GT(sale, 0);
    dialogs.shown.clear();
    bool halted = false, resumed = false;
    const qint64 finished = station->receive([&](Dataset&, Currency) {
        halted = server_.control("halt");
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        EXPECT_TRUE(FrmTroco->isVisible()) << "o formulário fechou com o servidor fora";
        resumed = server_.control("resume");
        // The operator waits past the pause after a failed attempt.
        QTest::qWait(1200);
    });
    ASSERT_TRUE(halted);
    ASSERT_TRUE(resumed);
    const QString shown = dialogs.shown.join(u'|');
    EXPECT_EQ(finished, sale) << shown.toStdString();
    EXPECT_FALSE(dialogs.shown.filter(QStringLiteral("A conexão com o banco de dados foi perdida")).isEmpty())
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("conjunto de dados está fechado"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("recusou"))) << shown.toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("Faturada"));
    EXPECT_EQ(finishesInHistory(sale), 1);
    // The next sale is current on the main screen.
    const qint64 next = station->currentSale();
    EXPECT_GT(next, sale);

    // A finish cut by an outage that the operator leaves (Esc): the sale
    // stays current on the main screen, and F5 over it asks first.
    station->addItem(coke, 1);
    ASSERT_EQ(station->currentSale(), next);
    bool again = false;
    station->receive([&](Dataset&, Currency) {
        again = server_.control("halt");
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        again = server_.control("resume") && again;
        QTest::qWait(1200);
        throw DbError(DbError::Kind::Usage, QStringLiteral("O operador deixou o recebimento."));
    });
    ASSERT_TRUE(again);
    EXPECT_EQ(station->currentSale(), next);
    EXPECT_NE(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", next}})
                  .toString(),
              QStringLiteral("Faturada"));
    dialogs.shown.clear();
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_F5);
    EXPECT_FALSE(dialogs.shown.filter(QStringLiteral("Você deseja mesmo iniciar uma nova venda?")).isEmpty())
        << dialogs.shown.join(u'|').toStdString();
    std::vector<Report> none;
    expectWholeRecords(none);
    EXPECT_BOOKS_BALANCE(t.db);
}

namespace {

// A listener on the port of the halted server that takes connections and
// never answers: a server machine that hangs, or a network that swallows
// what is sent. A station's attempt to connect waits for its time-out.
class SilentListener {
public:
    explicit SilentListener(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ =
            fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0;
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

}  // namespace

// The server away for a while, first refusing connections (stopped), then
// taking them and never answering (hung): each attempt meanwhile fails
// within the connection's time-out with its Portuguese message and writes
// nothing; once the server is back the same connection works again.
TEST_F(ServerRestarts, WhileTheServerIsAwayEachAttemptFailsWithinItsTimeOutAndWorkResumes) {
    // A short connection time-out, so that the bound shows quickly, and a
    // short pause after a failed attempt, for the operator to wait out.
    ConnectionSettings settings = t.settings;
    settings.connectTimeout = 2;
    settings.reconnectPauseMs = 100;
    auto station = Database::open(settings);
    const qint64 sale =
        station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("")}})
            .toLongLong();
    ASSERT_GT(sale, 0);
    t.db.reset();
    ASSERT_TRUE(server_.control("halt"));
    std::vector<qint64> took;
    auto attempt = [&](int n) {
        SCOPED_TRACE(n);
        QElapsedTimer clock;
        clock.start();
        try {
            runTransaction(*station, [&] {
                station->execute(QStringLiteral("update Venda set Status = 'Efetuada' where Codigo = :PAR1"),
                                 {{"PAR1", sale}});
            });
            ADD_FAILURE() << "gravou com o servidor fora";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection);
            EXPECT_TRUE(e.message().contains(QStringLiteral("banco de dados"))) << e.message().toStdString();
        }
        took.push_back(clock.elapsed());
        // The operator reads the message before trying again (past the pause).
        QThread::msleep(settings.reconnectPauseMs + 20);
    };
    // Stopped, then hung: about five seconds away in all.
    for (int n = 0; n < 2; ++n) attempt(n);
    {
        SilentListener hung(settings.port);
        ASSERT_TRUE(hung.listening());
        for (int n = 2; n < 4; ++n) attempt(n);
    }
    const qint64 bound = (settings.connectTimeout + 1) * 1000;
    for (qint64 ms : took) EXPECT_LT(ms, bound);
    // The hung server made the attempts wait for the time-out.
    EXPECT_GE(took.back(), 1500);
    ASSERT_TRUE(server_.control("resume"));
    QThread::msleep(settings.reconnectPauseMs + 20);
    EXPECT_EQ(station->execute(QStringLiteral("update Venda set Status = 'Efetuada' where Codigo = :PAR1"),
                               {{"PAR1", sale}}),
              1);
    t.db = t.connect();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("Efetuada"));
}

// Right after an immediate restart of the server, ten operations of every
// kind (reads and writes with values, a dataset, a transaction): at most the
// first is told the connection was lost, in Portuguese and without the
// server's own text (that goes to the support log); none is refused as a
// statement, and every one after it runs on the new connection, its
// statements prepared there.
TEST_F(ServerRestarts, TheOperationsAfterARestartRunOnTheNewConnection) {
    auto station = Database::open(t.settings);
    const qint64 sale =
        station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("Efetuada")}})
            .toLongLong();
    Dataset items(station.get());
    auto touch = [&] {
        items.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
        return station->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    };
    EXPECT_EQ(touch().toString(), QStringLiteral("Efetuada"));
    t.db.reset();
    ASSERT_TRUE(server_.control("restart"));
    const std::vector<std::function<void()>> operations = {
        [&] { station->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}}); },
        [&] {
            station->execute(QStringLiteral("update Venda set Observacao = :PAR2 where Codigo = :PAR1"),
                             {{"PAR1", sale}, {"PAR2", QStringLiteral("depois")}});
        },
        [&] { touch(); },
        [&] { items.requery(); },
        [&] {
            runTransaction(*station, [&] {
                station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("Efetuada")}});
            });
        },
        [&] { station->scalar(QStringLiteral("select count(*) from Venda where Status = :PAR1"), {{"PAR1", QStringLiteral("Efetuada")}}); },
        [&] {
            items.edit();
            items["Observacao"].setString(QStringLiteral("pelo conjunto"));
            items.post();
        },
        [&] { station->scalar(QStringLiteral("select max(Codigo) from Venda")); },
        [&] {
            station->execute(QStringLiteral("update Venda set Status = :PAR2 where Codigo = :PAR1"),
                             {{"PAR1", sale}, {"PAR2", QStringLiteral("Faturada")}});
        },
        [&] { touch(); },
    };
    onlyTheFirstMayFindItLost(operations);
    EXPECT_EQ(touch().toString(), QStringLiteral("Faturada"));
}

// Statements run often enough to be kept prepared on the session, then an
// immediate restart: at most the first operation is told the connection was
// lost; each statement then runs on the new session, prepared there, inside
// a transaction and outside, and goes on being kept there.
TEST_F(ServerRestarts, TheStatementsKeptOnASessionArePreparedAgainOnTheNewOne) {
    auto station = Database::open(t.settings);
    const qint64 sale =
        station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("Efetuada")}})
            .toLongLong();
    const QString read = QStringLiteral("select Status from Venda where Codigo = :PAR1");
    const QString write = QStringLiteral("update Venda set Observacao = :PAR2 where Codigo = :PAR1");
    auto both = [&](const QString& note) {
        station->execute(write, {{"PAR1", sale}, {"PAR2", note}});
        return station->scalar(read, {{"PAR1", sale}}).toString();
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(both(QStringLiteral("antes")), QStringLiteral("Efetuada"));
    const QString keptOnSession = QStringLiteral("select count(*) from pg_prepared_statements");
    EXPECT_GE(station->scalar(keptOnSession).toInt(), 2);
    t.db.reset();
    ASSERT_TRUE(server_.control("restart"));
    const std::vector<std::function<void()>> operations = {
        [&] { station->scalar(read, {{"PAR1", sale}}); },
        [&] { both(QStringLiteral("depois")); },
        [&] { runTransaction(*station, [&] { both(QStringLiteral("na transação")); }); },
        [&] { both(QStringLiteral("fim")); },
    };
    onlyTheFirstMayFindItLost(operations);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(both(QStringLiteral("fim")), QStringLiteral("Efetuada"));
    EXPECT_EQ(station->scalar(QStringLiteral("select Observacao from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("fim"));
    // Kept on the new session, once each.
    const int kept = station->scalar(keptOnSession).toInt();
    EXPECT_GE(kept, 2);
    EXPECT_LE(kept, 6);
}

// Right after an immediate restart of the server, the barcode the operator
// types is added: the lookup that finds the connection gone runs again on
// the new one, and the product is never called missing.
TEST_F(ServerRestartsOnScreen, ABarcodeTypedRightAfterARestartIsAdded) {
    station->addItem(coke, 1);
    const qint64 sale = station->currentSale();
    ASSERT_EQ(station->units(), Currency(1));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(server_.control("restart"));
        station->addItem(coke, 2);
        EXPECT_EQ(station->currentSale(), sale);
        EXPECT_EQ(station->units(), Currency(1 + 2 * (round + 1))) << dialogs.shown.join(u'|').toStdString();
        EXPECT_FALSE(FrmMenu->ui->Label28->isVisibleTo(FrmMenu)) << "the code was called missing";
    }
    for (const QString& text : dialogs.shown)
        EXPECT_FALSE(text.contains(QStringLiteral("LOCALIZADO"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select sum(Quant) from VendaDados where CodigoVenda = :PAR1"),
                           {{"PAR1", sale}})
                  .toDouble(),
              7.0);
    EXPECT_EQ(station->receive(zvtest::PayKind::Cash), sale);
    EXPECT_BOOKS_BALANCE(t.db);
}

// F5 over a sale with items: its delete is committed, and the server goes
// away before the screen reads its sale again. Once the server is back, F7
// never receives the sale that is gone: the operator is told what became of
// it, a new sale is current, and nothing is recorded for the old one.
TEST_F(ServerRestartsOnScreen, ASaleDiscardedAcrossAnOutageIsNeverReceived) {
    station->addItem(coke, 2);
    const qint64 sale = station->currentSale();
    ASSERT_GT(sale, 0);
    bool deleted = false, halted = false;
    DM1->Database->setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (halted) return;
        if (sql.contains(QStringLiteral("delete from Venda where Codigo"), Qt::CaseInsensitive)) {
            deleted = true;
            return;
        }
        // The first statement after the delete's transaction.
        if (deleted && DM1->Database->transactionDepth() == 0) halted = server_.control("halt");
    });
    dialogs.shown.clear();
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_F5);
    DM1->Database->setStatementObserver({});
    ASSERT_TRUE(deleted);
    ASSERT_TRUE(halted);
    ASSERT_TRUE(server_.control("resume"));
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toLongLong(),
              0)
        << "the delete was not committed";
    // The operator reads the message, past the pause after a failed
    // attempt, and goes on: F7.
    QTest::qWait(1200);
    const qint64 finished = station->receive(zvtest::PayKind::Cash);
    const QString told = dialogs.shown.join(u'|');
    EXPECT_NE(finished, sale) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::number(sale))) << "nothing said of the sale gone: " << told.toStdString();
    EXPECT_GT(station->currentSale(), sale) << told.toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                           {{"PAR1", QString::number(sale)}})
                  .toLongLong(),
              0);
    EXPECT_EQ(finishesInHistory(sale), 0);
    // And the next sale sells as any other.
    station->addItem(coke, 1);
    const qint64 next = station->currentSale();
    EXPECT_EQ(station->receive(zvtest::PayKind::Cash), next) << dialogs.shown.join(u'|').toStdString();
    EXPECT_BOOKS_BALANCE(t.db);
}

// A barcode scanned while the server restarts, then nothing more: the
// station stands idle, and once the server is back the code is looked up by
// itself and the product offered; the code stays whole in its field
// meanwhile, and the next code scanned over it replaces it (13 digits, not
// 26), as the operator expects of a scanner.
TEST_F(ServerRestartsOnScreen, ABarcodeCutByAnOutageIsLookedUpByItselfOnceTheServerIsBack) {
    const qint64 sale = station->currentSale();
    ASSERT_GT(sale, 0);
    Ui::TFrmMenu& ui = *FrmMenu->ui;
    // Scanned over whatever the field holds, as a scanner types: the
    // characters, then Enter.
    auto scan = [&] {
        FrmMenu->focusField(ui.DBEdit6);
        QTest::keyClicks(ui.DBEdit6, coke);
        QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dialogs.shown.clear();
        FrmMenu->focusField(ui.DBEdit6);
        ui.DBEdit6->clear();
        ASSERT_TRUE(server_.control("halt"));
        scan();
        EXPECT_FALSE(dialogs.shown.filter(QStringLiteral("A conexão com o banco de dados")).isEmpty())
            << dialogs.shown.join(u'|').toStdString();
        EXPECT_EQ(ui.DBEdit6->text(), coke) << "the code scanned was lost";
        // The station keeps trying on its own; the operator scans again.
        QTest::qWait(2500);
        scan();
        EXPECT_EQ(ui.DBEdit6->text(), coke) << "the second scan joined the first";
        EXPECT_FALSE(ui.Label28->isVisibleTo(FrmMenu)) << "the code was called missing";
        // The server back after a while of nobody touching the station
        // (longer than the first round's wait between the station's tries).
        QTest::qWait(round == 0 ? 500 : 4000);
        ASSERT_TRUE(server_.control("resume"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.DBEdit8->text().isEmpty(); }, 15000))
            << "the code was never looked up again: " << dialogs.shown.join(u'|').toStdString();
        EXPECT_EQ(ui.DBEdit7->text(),
                  t.db->scalar(QStringLiteral("select Descricao from Cad_prod where CodBarras = :PAR1"),
                               {{"PAR1", coke}})
                      .toString()
                      .toUpper());
        ui.DBEdit8->setText(QStringLiteral("1"));
        QTest::keyClick(ui.DBEdit8, Qt::Key_Return);
        EXPECT_EQ(station->currentSale(), sale);
        EXPECT_EQ(station->units(), Currency(round + 1)) << dialogs.shown.join(u'|').toStdString();
        for (const QString& text : dialogs.shown)
            EXPECT_FALSE(text.contains(QStringLiteral("LOCALIZADO"), Qt::CaseInsensitive)) << text.toStdString();
    }
    EXPECT_EQ(station->receive(zvtest::PayKind::Cash), sale);
    EXPECT_BOOKS_BALANCE(t.db);
}

// Three stations selling at once through a network that goes silent for a
// while (nothing arrives either way, no connection is reset) and then comes
// back: each operation cut is told within its deadline, nothing is
// half-written, every sale cut is finished once the network is back, and no
// sale is left open with items.
TEST_F(StationsSuite, StationsSellOnAcrossASilentCut) {
    zvtest::TrickleProxy network(t.settings.host, t.settings.port);
    ASSERT_GT(network.port(), 0);
    ConnectionSettings through = network.settingsThrough(t.settings, 3);
    const int stations = 3, sales = 14;
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<QByteArray> output(stations);
    for (int n = 0; n < stations; ++n)
        procs.push_back(launch(stationFolder(n, &through), sales, 5150u + static_cast<unsigned>(n)));
    auto gather = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            for (int n = 0; n < stations; ++n)
                if (procs[n]->waitForReadyRead(20)) output[n] += procs[n]->readAllStandardOutput();
    };
    // Every station has finished a sale before the cut.
    QElapsedTimer clock;
    clock.start();
    auto sold = [&] {
        return std::all_of(output.begin(), output.end(), [](const QByteArray& o) { return o.contains("SALE "); });
    };
    while (!sold() && clock.elapsed() < 90000) gather(100);
    ASSERT_TRUE(sold());
    network.setMode(zvtest::TrickleProxy::Mode::Silent);
    gather(7000);
    network.setMode(zvtest::TrickleProxy::Mode::Pass);
    std::vector<Report> reports(stations);
    for (int n = 0; n < stations; ++n) {
        SCOPED_TRACE("estação " + std::to_string(n));
        ASSERT_TRUE(procs[n]->waitForFinished(240000) || procs[n]->state() == QProcess::NotRunning);
        output[n] += procs[n]->readAllStandardOutput();
        reports[n].read(QString::fromUtf8(output[n]));
        EXPECT_EQ(procs[n]->exitCode(), 0) << QString::fromUtf8(procs[n]->readAllStandardError()).toStdString();
        EXPECT_TRUE(reports[n].done);
        expectQuietDialogs(reports[n], true);
        for (const QString& text : reports[n].dialogs) {
            EXPECT_FALSE(text.contains(QStringLiteral("LOCALIZADO"), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("recusou a operação"))) << text.toStdString();
        }
    }
    // The cut was felt, and told as a link that did not answer.
    int told = 0;
    for (const Report& r : reports)
        told += static_cast<int>(r.dialogs.filter(QStringLiteral("não respondeu no prazo")).size());
    EXPECT_GT(told, 0);
    expectWholeRecords(reports);
    expectStockOfFinishedSales();
    expectNoOpenSaleWithItems();
    EXPECT_BOOKS_BALANCE(t.db);
    if (HasFailure())
        for (int n = 0; n < stations; ++n) std::cerr << "estação " << n << ":\n" << output[n].toStdString();
}

#endif
