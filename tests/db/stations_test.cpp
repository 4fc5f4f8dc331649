// Several stations on one database, on SQLite and on the PostgreSQL server
// of the test run: two connections meeting on the same rows in a fixed
// order (each case shows one race), and the stations suite of
// stations_suite.cpp.
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/demo_data.h"
#include "app/schema.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "sale/stock.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class TwoStations : public ::testing::Test {
protected:
    void SetUp() override {
        ensureMainSchema(*t.db);
        seedDemoData(*t.db);
    }

    // A counter sale with one item of `quant` of the product of Indice `product`.
    qint64 saleOf(Database& db, qint64 product, Currency quant) {
        const qint64 sale = db.insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Efetuada")},
                                                                {"Cliente", QStringLiteral("CONSUMIDOR")}})
                                .toLongLong();
        db.insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                 {"CodigoProduto", QString::number(product)},
                                                 {"Descricao", QStringLiteral("ITEM")},
                                                 {"Quant", QVariant::fromValue(quant)},
                                                 {"ValorUnit", QVariant::fromValue(Currency(1))},
                                                 {"ValorTotal", QVariant::fromValue(quant)}});
        return sale;
    }

    Currency stockOf(qint64 product, const char* column = "QuantFilial01") {
        const QVariant v =
            Dialect::normalize(t.db->scalar(QStringLiteral("select %1 from Cad_prod where Indice = :PAR1")
                                                .arg(QString::fromLatin1(column)),
                                            {{"PAR1", product}}),
                               FieldKind::Decimal);
        return v.value<Currency>();
    }

    qint64 productIndice(const char* description) {
        return t.db
            ->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :PAR1"),
                     {{"PAR1", QString::fromUtf8(description)}})
            .toLongLong();
    }

    // Waits until another connection of this database waits for a lock
    // (PostgreSQL shows it; a SQLite file gives no sign, so a short while).
    void untilSomeoneWaits() {
        if (t.settings.engine != Engine::PostgreSQL) {
            QThread::msleep(150);
            return;
        }
        auto watcher = t.connect();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (watcher
                    ->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                            "current_database() and wait_event_type = 'Lock'"))
                    .toLongLong() > 0)
                return;
            QThread::msleep(5);
        }
        ADD_FAILURE() << "no connection came to wait for a lock";
    }

    TestDatabase t;
};

}  // namespace

// A takes stock and holds its transaction; B takes stock of the same
// product; A commits: both decrements are kept.
TEST_F(TwoStations, StockTakenAtOnceLosesNoUnit) {
    const qint64 burger = productIndice("X-BURGUER");
    const qint64 bread = productIndice("PÃO DE HAMBÚRGUER");  // a raw material of the burger
    const qint64 saleA = saleOf(*t.db, burger, Currency(3));
    const qint64 saleB = saleOf(*t.db, burger, Currency(2));
    const QString items =
        QStringLiteral("select * from VendaDados where codigovenda = :PAR1 order by CodigoItem");

    Dataset itemsA(t.db, items);
    itemsA.open(items, {{"PAR1", saleA}});
    std::atomic<int> takenB{-1};
    std::thread b;
    {
        Transaction a(*t.db);
        EXPECT_EQ(takeStock({*t.db, itemsA, saleA, QStringLiteral("caixa"), QStringLiteral("QuantFilial01")}),
                  1);
        b = std::thread([&] {
            auto db = t.connect();
            Dataset itemsB(db, items);
            itemsB.open(items, {{"PAR1", saleB}});
            takenB =
                takeStock({*db, itemsB, saleB, QStringLiteral("caixa"), QStringLiteral("QuantFilial01")});
        });
        untilSomeoneWaits();
        a.commit();
    }
    b.join();
    EXPECT_EQ(takenB, 1);
    EXPECT_EQ(stockOf(burger), Currency(95));
    EXPECT_EQ(stockOf(burger, "QtdEstoque"), Currency(95));
    EXPECT_EQ(stockOf(bread), Currency(95));
    EXPECT_EQ(
        t.db->scalar(QStringLiteral("select count(distinct Codigo) from LancamentosEstoques")).toLongLong(),
        2);
    // The history shows each stock-out after the other.
    QSqlQuery h =
        t.db->run(QStringLiteral("select EstAnterior, EstAtual from HistoricoEstoques order by ID"));
    QStringList got;
    while (h.next())
        got << QString::number(h.value(0).toDouble()) + u'>' + QString::number(h.value(1).toDouble());
    EXPECT_EQ(got, (QStringList{"100>97", "97>95"}));
}

// Work undone by a conflict with another station runs again from its start;
// a conflict that stays is raised with nothing kept; inside an open
// transaction the work runs once.
TEST_F(TwoStations, AConflictRunsTheTransactionAgain) {
    auto rows = [&] { return t.db->scalar(QStringLiteral("select count(*) from Bairro")).toLongLong(); };
    const qint64 start = rows();
    int runs = 0;
    runTransaction(*t.db, [&] {
        ++runs;
        t.db->insert(QStringLiteral("Bairro"), {{"Bairro", QStringLiteral("NOVO")}});
        if (runs == 1) throw DbError(DbError::Kind::Conflict, QStringLiteral("conflito"));
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rows(), start + 1);

    runs = 0;
    EXPECT_THROW(runTransaction(
                     *t.db,
                     [&] {
                         ++runs;
                         t.db->insert(QStringLiteral("Bairro"), {{"Bairro", QStringLiteral("OUTRO")}});
                         throw DbError(DbError::Kind::Conflict, QStringLiteral("conflito"));
                     },
                     3),
                 DbError);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(rows(), start + 1);

    runs = 0;
    {
        Transaction outer(*t.db);
        EXPECT_THROW(runTransaction(*t.db,
                                    [&] {
                                        ++runs;
                                        throw DbError(DbError::Kind::Conflict, QStringLiteral("conflito"));
                                    }),
                     DbError);
    }
    EXPECT_EQ(runs, 1);
}

#ifdef ZV_TEST_PG
// Two stations that lock two rows in opposite orders: the server ends one
// of them, which is told in Portuguese as a conflict that may run again.
TEST_F(TwoStations, ADeadlockIsAConflictInPortuguese) {
    const qint64 one = productIndice("X-BURGUER"), two = productIndice("X-SALADA");
    const QString touch = QStringLiteral("update Cad_prod set QtdEstoque = QtdEstoque where Indice = :PAR1");
    std::atomic<bool> bHoldsTwo{false};
    std::optional<DbError> failure;
    std::thread b;
    auto attempt = [&](Database& db, qint64 first, qint64 second, const std::function<void()>& between) {
        try {
            Transaction tx(db);
            db.execute(touch, {{"PAR1", first}});
            between();
            db.execute(touch, {{"PAR1", second}});
            tx.commit();
        } catch (const DbError& e) {
            failure = e;
        }
    };
    attempt(*t.db, one, two, [&] {
        b = std::thread([&] {
            auto db = t.connect();
            attempt(*db, two, one, [&] { bHoldsTwo = true; });
        });
        while (!bHoldsTwo) QThread::msleep(2);
        untilSomeoneWaits();
    });
    b.join();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->isConflict()) << failure->nativeCode().toStdString();
    EXPECT_EQ(failure->message(), QStringLiteral("Outra estação gravava os mesmos dados ao mesmo tempo e a "
                                                 "operação foi desfeita. Tente de novo."));
}
#endif
