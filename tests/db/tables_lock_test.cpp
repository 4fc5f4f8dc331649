// Two stations on one table number: the operations on table numbers take
// turns, so a number is never taken twice.
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app/schema.h"
#include "orders/tables.h"
#include "platform/db/dataset.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class TableLockTest : public ::testing::Test {
protected:
    void SetUp() override { ensureMainSchema(*t.db); }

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

    TestDatabase t;
};

}  // namespace

// The second station waits for the first, then sees its table.
TEST_F(TableLockTest, AnEmptyTableOpenedWhileAnotherStationHoldsTheNumbersIsRefused) {
    auto other = t.connect();
    QString refusal;
    std::thread station;
    {
        Transaction tx(*other);
        orders::lockTableNumbers(*other);
        station = std::thread([&] {
            auto mine = t.connect();
            try {
                orders::openEmptyTable(*mine, QStringLiteral("7"), QStringLiteral("ANA"),
                                       QStringLiteral("caixa"), QStringLiteral("CAIXA"));
            } catch (const orders::OrderRefused& e) {
                refusal = e.message();
            }
        });
        QThread::msleep(300);  // the station is now waiting for the lock
        orders::openEmptyTable(*other, QStringLiteral("7"), QStringLiteral("BIA"), QStringLiteral("gerente"),
                               QStringLiteral("GERENTE"));
        tx.commit();
    }
    station.join();
    EXPECT_EQ(refusal, QStringLiteral("Mesa já aberta"));
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Venda where mesa = '7'")).toInt(), 1);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select cliente from Venda where mesa = '7'")).toString(), "BIA");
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
