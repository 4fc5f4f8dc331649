// Two stations on one table number: the operations on table numbers take
// turns, so a number is never taken twice. Stations merging, deleting,
// receiving by product, closing and paying the same tables at once: no item
// is charged twice, no paid sale is touched, every refusal is said.
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <QSqlQuery>
#include <QThread>

#include <map>
#include <set>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "orders/open_orders.h"
#include "orders/partial_receipt.h"
#include "orders/table_close.h"
#include "orders/tables.h"
#include "orders/tickets.h"
#include "platform/core/station_folder.h"
#include "platform/db/dataset.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "support/printer_stand_in.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class TableLockTest : public ::testing::Test {
protected:

    qint64 counterSale(const QString& product) {
        const qint64 sale = t.db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Efetuada")},
                                                                   {"Cliente", QStringLiteral("CONSUMIDOR")}})
                                .toLongLong();
        t.db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                    {"CodigoProduto", product},
                                                    {"Descricao", product},
                                                    {"Quant", QVariant::fromValue(Currency(1))},
                                                    {"ValorUnit", QVariant::fromValue(Currency(10))},
                                                    {"ValorTotal", QVariant::fromValue(Currency(10))}});
        return sale;
    }

    TestDatabase t{zvtest::Content::MainSchema};
};

}  // namespace

// The second station waits for the first, then sees its table.
TEST_F(TableLockTest, AnEmptyTableOpenedWhileAnotherStationHoldsTheNumbersIsRefused) {
    zvtest::LockWaits waits(t);
    auto other = t.connect();
    QString refusal;
    std::thread station;
    {
        Transaction tx(*other);
        orders::lockTableNumbers(*other);
        station = std::thread([&] {
            auto mine = t.connect();
            waits.watch(*mine);
            try {
                orders::openEmptyTable(*mine, QStringLiteral("7"), QStringLiteral("ANA"),
                                       QStringLiteral("caixa"), QStringLiteral("CAIXA"));
            } catch (const orders::OrderRefused& e) {
                refusal = e.message();
            }
        });
        waits.untilSomeoneWaits();  // the station waits for the lock
        orders::openEmptyTable(*other, QStringLiteral("7"), QStringLiteral("BIA"), QStringLiteral("gerente"),
                               QStringLiteral("GERENTE"));
        tx.commit();
    }
    station.join();
    EXPECT_EQ(refusal, QStringLiteral("Mesa já aberta"));
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Venda where mesa = '7'")).toInt(), 1);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select cliente from Venda where mesa = '7'")).toString(), "BIA");
}

// A round joined to an open table goes to the kitchen once it is registered:
// a kitchen printer that stalls holds up the station printing, never another
// station's work on the table numbers, and the round lies on the table first.
TEST_F(TableLockTest, AStalledKitchenPrinterDuringAJoinHoldsUpNoOtherStation) {
    QTemporaryDir folder;
    const std::string before = stationFolder();
    setStationFolder(folder.path().toStdString());
    const auto restore = qScopeGuard([&] { setStationFolder(before); });
    {
        QFile timeout(folder.filePath(QStringLiteral("TempoImpressao.txt")));
        ASSERT_TRUE(timeout.open(QIODevice::WriteOnly));
        timeout.write("3");
    }
    test::PrinterStandIn kitchen(0, test::PrinterStandIn::Mode::Stall);
    ASSERT_TRUE(kitchen.ok());
    const qint64 table = orders::openEmptyTable(*t.db, QStringLiteral("9"), QStringLiteral("ANA"),
                                                QStringLiteral("caixa"), QStringLiteral("CAIXA"));
    const qint64 round = counterSale(QStringLiteral("CHOPP"));
    const qint64 later = counterSale(QStringLiteral("PORCAO"));
    orders::TicketStation st = orders::ticketStationFromFiles();
    st.productionDevices = {kitchen.address(), folder.filePath(QStringLiteral("p2.prn")),
                            folder.filePath(QStringLiteral("p3.prn"))};

    std::atomic<bool> printing{false};
    std::atomic<bool> printed{false};
    QString failure;
    std::thread station([&] {
        auto mine = t.connect();
        orders::RegisterRequest r;
        r.sale = round;
        r.number = QStringLiteral("9");
        orders::registerTable(*mine, r, [&](Database& on, qint64 sale) {
            // Registered before anything prints.
            EXPECT_EQ(on.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"),
                                {{"C", table}})
                          .toInt(),
                      1);
            printing = true;
            try {
                orders::printProductionTicket(on, sale, 1, st);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            printed = true;
        });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen.stalled() >= 1; }, 5000));
    ASSERT_TRUE(printing);
    // While the kitchen printer holds that station, this one opens a table
    // and adds its own round to table 9.
    QElapsedTimer clock;
    clock.start();
    orders::openEmptyTable(*t.db, QStringLiteral("10"), QStringLiteral("BIA"), QStringLiteral("gerente"),
                           QStringLiteral("GERENTE"));
    orders::RegisterRequest r;
    r.sale = later;
    r.number = QStringLiteral("9");
    const orders::RegisterResult joined = orders::registerTable(*t.db, r);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(printed) << "the other station went on only once the printer gave up";
    station.join();
    EXPECT_TRUE(joined.joined);
    EXPECT_EQ(joined.table, table);
    EXPECT_FALSE(failure.isEmpty());  // the stalled printer's time-out, said to the station that printed
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"), {{"C", table}})
                  .toInt(),
              2);
    // Not printed: the round waits for the next run (or the reserve ticket).
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C and Local = '*'"),
                           {{"C", table}})
                  .toInt(),
              0);
}

// Six stations register their sales on table 9 at once: one table, every item on it.
TEST_F(TableLockTest, StationsRegisteringOnOneNumberAtOnceMakeOneTable) {
    constexpr int kStations = 6;
    std::vector<qint64> sales;
    for (int i = 0; i < kStations; ++i) sales.push_back(counterSale(QStringLiteral("P%1").arg(i)));
    std::mutex mutex;
    QStringList errors;
    std::vector<std::thread> threads;
    for (qint64 sale : sales)
        threads.emplace_back([&, sale] {
            try {
                auto mine = t.connect();
                orders::RegisterRequest r;
                r.sale = sale;
                r.number = QStringLiteral("9");
                r.customer = QStringLiteral("MESA NOVE");
                orders::registerTable(*mine, r);
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                errors << QString::fromUtf8(e.what());
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Venda where valor5 is not null")).toInt(), 1);
    const qint64 table =
        t.db->scalar(QStringLiteral("select codigo from Venda where valor5 is not null")).toLongLong();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                           {{"PAR1", table}})
                  .toInt(),
              kStations);
}

namespace {

// The payment form's finish, as far as the tables care: under the sale's
// lock, a sale still open is paid with the items it holds at that moment.
// The items charged, or none when it was no longer open.
std::vector<qint64> payNow(Database& db, qint64 sale) {
    std::vector<qint64> charged;
    runTransaction(db, [&] {
        charged.clear();
        const std::optional<QString> status = orders::lockSale(db, sale);
        if (!status || orders::isFinishedSale(*status)) return;
        QSqlQuery q =
            db.run(QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :S order by "
                                  "CodigoItem"),
                   {{"S", sale}});
        while (q.next()) charged.push_back(q.value(0).toLongLong());
        // Paid in cash, its total as it stands.
        orders::recomputeTotal(db, sale);
        db.execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :S"), {{"S", sale}});
        db.insert(QStringLiteral("pagamentos"),
                  {{"NumVenda", sale},
                   {"FormaPGTO", QStringLiteral("DINHEIRO")},
                   {"Tipo", QStringLiteral("VISTA")},
                   {"Valor", db.scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :S"), {{"S", sale}})}});
        db.execute(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :S"), {{"S", sale}});
    });
    return charged;
}

}  // namespace

TEST_F(TableLockTest, StationsWorkingOnTheSameTablesChargeNoItemTwice) {
    constexpr int kTables = 6;
    std::vector<qint64> tables;
    for (int i = 0; i < kTables; ++i) {
        const qint64 sale = counterSale(QStringLiteral("P%1").arg(i));
        t.db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                    {"CodigoProduto", QStringLiteral("Q%1").arg(i)},
                                                    {"Descricao", QStringLiteral("Q%1").arg(i)},
                                                    {"Quant", QVariant::fromValue(Currency(3))},
                                                    {"ValorUnit", QVariant::fromValue(Currency(5))},
                                                    {"ValorTotal", QVariant::fromValue(Currency(15))}});
        orders::RegisterRequest r;
        r.sale = sale;
        r.number = QString::number(i + 1);
        orders::registerTable(*t.db, r);
        tables.push_back(sale);
    }
    const Currency before =
        Currency::fromDouble(t.db->scalar(QStringLiteral("select sum(Quant) from VendaDados")).toDouble());

    std::mutex mutex;
    QStringList refusals, errors;
    std::map<qint64, std::vector<qint64>> charged;  // paid sale -> its items at the payment
    std::set<qint64> deleted;
    auto refused = [&](const orders::OrderRefused& e) {
        std::lock_guard lock(mutex);
        refusals << e.message();
    };
    auto paid = [&](qint64 sale, std::vector<qint64> items) {
        if (items.empty()) return;
        std::lock_guard lock(mutex);
        charged[sale] = std::move(items);
    };
    auto station = [&](const std::function<void(Database&, int)>& work) {
        return std::thread([&, work] {
            try {
                auto db = t.connect();
                for (int i = 0; i < kTables; ++i) work(*db, i);
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                errors << QString::fromUtf8(e.what());
            }
        });
    };
    std::vector<std::thread> stations;
    // Merges each table into the next one.
    stations.push_back(station([&](Database& db, int i) {
        try {
            orders::mergeInto(db, tables[i], tables[(i + 1) % kTables]);
        } catch (const orders::OrderRefused& e) {
            refused(e);
        }
    }));
    // Deletes every other table.
    stations.push_back(station([&](Database& db, int i) {
        if (i % 2) return;
        try {
            orders::deleteOrder(db, tables[i]);
            std::lock_guard lock(mutex);
            deleted.insert(tables[i]);
        } catch (const orders::OrderRefused& e) {
            refused(e);
        }
    }));
    // Receives one unit of each table's first item by product, and pays it.
    stations.push_back(station([&](Database& db, int i) {
        try {
            orders::PartialRequest r;
            r.table = tables[i];
            const qint64 partial = orders::openPartialSale(db, r);
            const QVariant item =
                db.scalar(db.dialect().limitRows(
                              QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :S "
                                             "order by CodigoItem"),
                              1),
                          {{"S", tables[i]}});
            if (item.isValid() && !item.isNull())
                orders::moveToPartial(db, tables[i], partial, item.toLongLong(), Currency(1),
                                      QStringLiteral("X"));
            paid(partial, payNow(db, partial));
        } catch (const orders::OrderRefused& e) {
            refused(e);
        }
    }));
    // Closes every table with 10 %.
    stations.push_back(station([&](Database& db, int i) {
        try {
            orders::requestBill(db, tables[i], Currency(10), QStringLiteral("Y"));
        } catch (const orders::OrderRefused& e) {
            refused(e);
        }
    }));
    // Pays every table.
    stations.push_back(station([&](Database& db, int i) { paid(tables[i], payNow(db, tables[i])); }));
    for (auto& s : stations) s.join();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    for (const QString& r : refusals) EXPECT_FALSE(r.trimmed().isEmpty());

    // Every paid sale still holds exactly the items it was paid with, and no
    // item was paid twice; no paid sale was deleted.
    std::set<qint64> seen;
    for (const auto& [sale, items] : charged) {
        EXPECT_FALSE(t.db->scalar(QStringLiteral("select Codigo from Venda where Codigo = :S"), {{"S", sale}})
                         .isNull())
            << "paid sale " << sale << " deleted";
        EXPECT_FALSE(deleted.count(sale)) << sale;
        QSqlQuery q = t.db->run(QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :S and "
                                               "Descricao <> :D order by CodigoItem"),
                                {{"S", sale}, {"D", orders::kServiceChargeText}});
        std::vector<qint64> now;
        while (q.next()) now.push_back(q.value(0).toLongLong());
        std::vector<qint64> paidItems;
        for (qint64 item : items)
            if (t.db->scalar(QStringLiteral("select Descricao from VendaDados where CodigoItem = :I"),
                             {{"I", item}})
                    .toString() != orders::kServiceChargeText)
                paidItems.push_back(item);
        EXPECT_EQ(now, paidItems) << "the items of paid sale " << sale << " changed";
        for (qint64 item : items) EXPECT_TRUE(seen.insert(item).second) << "item " << item << " paid twice";
    }
    // Nothing was made up: the units of the rounds are still there, but for
    // the orders deleted.
    const Currency after = Currency::fromDouble(
        t.db->scalar(QStringLiteral("select sum(Quant) from VendaDados where Descricao <> :D"),
                     {{"D", orders::kServiceChargeText}})
            .toDouble());
    // An order deleted takes its items with it (no item stays without its
    // sale): then only fewer units may be left, never more.
    if (deleted.empty())
        EXPECT_EQ(after, before);
    else
        EXPECT_LE(after, before);
    EXPECT_BOOKS_BALANCE(t.db);
}
