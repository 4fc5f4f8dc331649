// The stations suite: several stations, each a process running the
// program's screens (station_driver.h), selling the same products at once on
// one database, on SQLite and on the PostgreSQL server of the test run; and
// a station killed in the middle of its finishes and started again.
// Afterwards the database must hold exactly what the stations reported.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "stations_suite.h"

using namespace zv;
using zvtest::suite::Report;
using zvtest::suite::StationsSuite;

// Four stations start at moments apart and sell cash, card, credit and split
// sales of the same four products at once.
TEST_F(StationsSuite, StationsSellingTheSameProductsAtOnceKeepEveryRecordRight) {
    const int stations = 4, sales = 10;
    std::vector<QString> folders;
    for (int n = 0; n < stations; ++n) folders.push_back(stationFolder(n));
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<QByteArray> output(stations);
    for (int n = 0; n < stations; ++n) {
        procs.push_back(launch(folders[n], sales, 1000u + static_cast<unsigned>(n)));
        // The next station starts once this one is selling: every station
        // starts while the others have sales open, the second one while the
        // first has the day's only sale.
        QElapsedTimer clock;
        clock.start();
        while (!output[n].contains("READY ") && procs[n]->state() != QProcess::NotRunning &&
               clock.elapsed() < 60000)
            if (procs[n]->waitForReadyRead(200)) output[n] += procs[n]->readAllStandardOutput();
    }
    std::vector<Report> reports(stations);
    for (int n = 0; n < stations; ++n) {
        ASSERT_TRUE(procs[n]->waitForFinished(120000)) << "estação " << n;
        output[n] += procs[n]->readAllStandardOutput();
        reports[n].read(QString::fromUtf8(output[n]));
        EXPECT_EQ(procs[n]->exitCode(), 0)
            << QString::fromUtf8(procs[n]->readAllStandardError()).toStdString();
        EXPECT_TRUE(reports[n].done) << "estação " << n;
        EXPECT_EQ(static_cast<int>(reports[n].sales.size()), sales) << "estação " << n;
        EXPECT_TRUE(reports[n].stopped.empty());
        expectQuietDialogs(reports[n]);
    }
    expectOwnSales(reports);
    expectWholeRecords(reports);
    expectStock(reports);
    EXPECT_BOOKS_BALANCE(t.db);
}

// One station killed (SIGKILL) at random moments while it sells, and started
// again each time, a bounded number of times: no sale is left half finished,
// no receivable belongs to an unfinished sale, the stock went down by
// exactly the finished sales' units, and what was interrupted with items was
// offered back at the next login (continued and finished, or discarded).
TEST_F(StationsSuite, AStationKilledWhileItSellsLeavesNoHalfFinishedSale) {
    const QString folder = stationFolder(0);
    const unsigned seed = QRandomGenerator::global()->generate() % 100000;
    SCOPED_TRACE("semente " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<Report> runs;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 8 && clock.elapsed() < 20000; ++round) {
        auto p = launch(folder, 1000, seed + static_cast<unsigned>(round),
                        round % 3 == 2 ? "discard" : "continue");
        QByteArray output;
        QElapsedTimer started;
        started.start();
        while (!output.contains("READY ") && p->state() != QProcess::NotRunning && started.elapsed() < 30000)
            if (p->waitForReadyRead(100)) output += p->readAllStandardOutput();
        // A moment in the middle of its sales: typing, receiving or finishing.
        // The first round waits for an item on the sale, so that however slow
        // the machine, at least one kill interrupts a sale with items.
        const int moment = round == 0 ? 0 : static_cast<int>(rng() % 700);
        if (round == 0) {
            started.restart();
            while (!output.contains("\nITEM ") && p->state() != QProcess::NotRunning &&
                   started.elapsed() < 30000)
                if (p->waitForReadyRead(10)) output += p->readAllStandardOutput();
        }
        started.restart();
        while (started.elapsed() < moment && p->state() != QProcess::NotRunning)
            if (p->waitForReadyRead(10)) output += p->readAllStandardOutput();
        p->kill();
        p->waitForFinished(10000);
        output += p->readAllStandardOutput();
        Report r;
        r.read(QString::fromUtf8(output));
        EXPECT_FALSE(r.station.isEmpty()) << "rodada " << round << ": a estação não começou";
        expectQuietDialogs(r);
        runs.push_back(r);
    }
    // Started once more, it finishes what it was offered and one sale more.
    auto last = launch(folder, 1, seed + 99u, "continue");
    ASSERT_TRUE(last->waitForFinished(60000));
    Report end;
    end.read(QString::fromUtf8(last->readAllStandardOutput()));
    EXPECT_TRUE(end.done);
    expectQuietDialogs(end);
    runs.push_back(end);

    expectWholeRecords(runs);
    // Nothing of this station is left open with items, and every sale
    // offered back was finished or deleted.
    EXPECT_EQ(
        t.db->scalar(QStringLiteral(
                         "select count(*) from Venda v where (Status is null or Status = '' or Status = "
                         "'Efetuada') and exists (select 1 from VendaDados d where d.CodigoVenda = "
                         "v.Codigo)"))
            .toLongLong(),
        0);
    int offered = 0;
    for (const Report& r : runs)
        for (qint64 code : r.offered) {
            ++offered;
            const QVariant status = t.db->scalar(
                QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", code}});
            EXPECT_TRUE(!status.isValid() || status.toString() == QLatin1String("Faturada")) << code;
        }
    EXPECT_GT(offered, 0) << "nenhuma venda interrompida com itens";
    expectStockOfFinishedSales();
    EXPECT_BOOKS_BALANCE(t.db);
}

// Two stations, each started three times, selling at once: every call
// number of the day is given once, and each sale with items has its own,
// kept from its first item.
TEST_F(StationsSuite, TheDaysCallNumbersNeverRepeatAcrossStationsAndRestarts) {
    const std::vector<QString> folders{stationFolder(0), stationFolder(1)};
    std::vector<Report> reports;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int n = 0; n < 2; ++n)
            procs.push_back(launch(folders[n], 3, 300u + static_cast<unsigned>(10 * round + n)));
        for (auto& p : procs) {
            ASSERT_TRUE(p->waitForFinished(120000));
            Report r;
            r.read(QString::fromUtf8(p->readAllStandardOutput()));
            EXPECT_TRUE(r.done) << QString::fromUtf8(p->readAllStandardError()).toStdString();
            EXPECT_EQ(r.sales.size(), 3u);
            expectQuietDialogs(r);
            reports.push_back(r);
        }
    }
    QSqlQuery q = t.db->run(QStringLiteral("select Codigo, AutoSenha from Venda v where exists (select 1 from "
                                           "VendaDados d where d.CodigoVenda = v.Codigo) order by Codigo"));
    std::map<QString, qint64> saleOf;
    int sales = 0;
    while (q.next()) {
        ++sales;
        const qint64 code = q.value(0).toLongLong();
        const QString number = q.value(1).toString().trimmed();
        EXPECT_FALSE(number.isEmpty()) << "venda " << code << " sem senha";
        if (number.isEmpty()) continue;
        EXPECT_EQ(saleOf.count(number), 0u)
            << "senha " << number.toStdString() << " das vendas " << saleOf[number] << " e " << code;
        saleOf[number] = code;
    }
    EXPECT_EQ(sales, 2 * 3 * 3);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from autosenha")).toLongLong(),
              t.db->scalar(QStringLiteral("select count(distinct Senha) from autosenha")).toLongLong());
    expectWholeRecords(reports);
}
