// The delivery list of one station while other stations add, send and
// finish deliveries at the same time, on SQLite and on the PostgreSQL server
// of the test run: no delivery is lost from a list or shown twice, and no
// delivery is finished twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/demo_data.h"
#include "orders/deliveries.h"
#include "orders/open_orders.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "test_db.h"

using namespace zv;
using namespace zv::orders;
using zvtest::TestDatabase;
using Clock = std::chrono::steady_clock;

namespace {

class DeliveryStations : public ::testing::Test {
protected:
    void SetUp() override {
    }

    // A counter sale of one item, registered as a delivery by `db`.
    static qint64 newDelivery(Database& db, int n) {
        const Currency total(10 + n % 7);
        const qint64 sale =
            db.insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Efetuada")},
                                                {"Cliente", QStringLiteral("CLIENTE %1").arg(n)},
                                                {"TotalGeral", QVariant::fromValue(total)}})
                .toLongLong();
        db.insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                 {"Descricao", QStringLiteral("PIZZA")},
                                                 {"Quant", QVariant::fromValue(Currency(1))},
                                                 {"ValorUnit", QVariant::fromValue(total)},
                                                 {"ValorTotal", QVariant::fromValue(total)}});
        PlaceRegistration r;
        r.sale = sale;
        r.place = PlaceList::Deliveries;
        r.callNumber = QString::number(n);
        registerPlace(db, r);
        return sale;
    }

    TestDatabase t{zvtest::Content::MainSchemaAndDemo};
};

// What the adding station did to each delivery, and when (after its commit,
// or before its transaction began).
struct Journal {
    struct Entry {
        Clock::time_point opened;                  // registration committed
        std::optional<Clock::time_point> closing;  // finish or deletion about to begin
        std::optional<Clock::time_point> closed;   // finish or deletion committed
    };
    std::mutex mutex;
    std::map<qint64, Entry> entries;
};

}  // namespace

TEST_F(DeliveryStations, AListReadWhileAnotherStationAddsSendsAndFinishesLosesNoneAndShowsNoneTwice) {
    constexpr int kDeliveries = 60;
    Journal journal;
    std::atomic<bool> done{false};
    QStringList problems;
    std::mutex problemsMutex;
    auto problem = [&](const QString& p) {
        std::lock_guard<std::mutex> lock(problemsMutex);
        if (problems.size() < 20) problems << p;
    };

    // Station A: adds deliveries; sends some with a courier, finishes or
    // deletes older ones.
    std::thread adder([&] {
        try {
            auto db = t.connect();
            std::mt19937 random(7);
            std::vector<qint64> open;
            for (int n = 0; n < kDeliveries; ++n) {
                const qint64 code = newDelivery(*db, n);
                {
                    std::lock_guard<std::mutex> lock(journal.mutex);
                    journal.entries[code].opened = Clock::now();
                }
                open.push_back(code);
                if (open.size() < 4) continue;
                const std::size_t pick = random() % open.size();
                const qint64 target = open[pick];
                switch (random() % 3) {
                    case 0:
                        dispatch(*db, target, QStringLiteral("JOÃO ENTREGADOR"));  // still listed
                        break;
                    default: {
                        {
                            std::lock_guard<std::mutex> lock(journal.mutex);
                            journal.entries[target].closing = Clock::now();
                        }
                        const bool gone = random() % 2 ? deleteListedOrder(*db, target, PlaceList::Deliveries)
                                                       : finishListed(*db, PlaceList::Deliveries, {target},
                                                                      QStringLiteral("estacao-a"))
                                                                 .finished == 1;
                        if (!gone) problem(QStringLiteral("A could not close %1").arg(target));
                        std::lock_guard<std::mutex> lock(journal.mutex);
                        journal.entries[target].closed = Clock::now();
                        open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
                    }
                }
            }
        } catch (const DbError& e) {
            problem(QStringLiteral("A: ") + e.message() + QLatin1Char(' ') + e.detail());
        }
        done = true;
    });

    // Station B: reads its delivery list again and again, as the page does.
    int reads = 0;
    std::set<qint64> everShown;
    try {
        auto db = t.connect();
        Dataset list(db);
        while (!done || reads < 3) {
            const Clock::time_point before = Clock::now();
            loadDeliveries(list);
            const Clock::time_point after = Clock::now();
            ++reads;
            std::set<qint64> shown;
            for (list.first(); !list.eof(); list.next()) {
                const qint64 code = list["Codigo"].asInt64();
                if (!shown.insert(code).second) problem(QStringLiteral("%1 shown twice").arg(code));
            }
            std::lock_guard<std::mutex> lock(journal.mutex);
            for (const auto& [code, e] : journal.entries) {
                const bool openThroughout = e.opened < before && (!e.closing || *e.closing > after);
                const bool closedBefore = e.closed && *e.closed < before;
                if (openThroughout && !shown.count(code))
                    problem(QStringLiteral("%1 lost from a list").arg(code));
                if (closedBefore && shown.count(code))
                    problem(QStringLiteral("%1 shown after it was closed").arg(code));
            }
            everShown.insert(shown.begin(), shown.end());
        }
    } catch (const DbError& e) {
        problem(QStringLiteral("B: ") + e.message());
    }
    adder.join();
    // Nothing but the deliveries of station A was ever listed.
    for (qint64 code : everShown)
        if (!journal.entries.count(code)) problem(QStringLiteral("%1 unknown").arg(code));
    EXPECT_GE(reads, 3);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();

    // The last list is exactly the deliveries still open.
    Dataset list(t.db);
    loadDeliveries(list);
    std::set<qint64> still;
    for (const auto& [code, e] : journal.entries)
        if (!e.closed) still.insert(code);
    std::set<qint64> shown;
    for (list.first(); !list.eof(); list.next()) shown.insert(list["Codigo"].asInt64());
    EXPECT_EQ(shown, still);
    EXPECT_BOOKS_BALANCE(t.db);
}

// Two stations press "Finalizar todas" on the same list at the same moment:
// every delivery is finished once, with one history row and its total once
// on its cash line.
TEST_F(DeliveryStations, TwoStationsFinishingTheSameListFinishEachDeliveryOnce) {
    std::vector<qint64> codes;
    for (int n = 0; n < 12; ++n) codes.push_back(newDelivery(*t.db, n));
    const qint64 historyBefore =
        t.db->scalar(QStringLiteral("select count(*) from HistoricoSistema")).toLongLong();
    std::atomic<int> finished{0};
    QStringList errors;
    std::mutex errorsMutex;
    std::vector<std::thread> stations;
    for (const char* user : {"estacao-a", "estacao-b"})
        stations.emplace_back([&, user] {
            try {
                auto db = t.connect();
                finished +=
                    finishListed(*db, PlaceList::Deliveries, codes, QString::fromLatin1(user)).finished;
            } catch (const DbError& e) {
                std::lock_guard<std::mutex> lock(errorsMutex);
                errors << e.message();
            }
        });
    for (std::thread& s : stations) s.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(finished, static_cast<int>(codes.size()));
    // Each delivery finished once: its line of the list, of its receipt and
    // of its finish, once each.
    EXPECT_EQ(
        t.db->scalar(QStringLiteral("select count(*) from HistoricoSistema")).toLongLong() - historyBefore,
        3 * static_cast<qint64>(codes.size()));
    for (const char* kind : {"%SALVOU UMA VENDA%", "%INSERIU A CONTA A RECEBER%", "%INSERIU A VENDA N%"})
        EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from HistoricoSistema where Historico like :P"),
                               {{"P", QString::fromUtf8(kind)}})
                      .toLongLong(),
                  static_cast<qint64>(codes.size()))
            << kind;
    for (qint64 code : codes) {
        EXPECT_EQ(
            t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", code}})
                .toString(),
            QStringLiteral("Faturada"));
        const Currency total =
            Dialect::normalize(
                t.db->scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"),
                             {{"PAR1", code}}),
                FieldKind::Decimal)
                .value<Currency>();
        const Currency cash =
            Dialect::normalize(
                t.db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"),
                             {{"PAR1", code}}),
                FieldKind::Decimal)
                .value<Currency>();
        EXPECT_EQ(cash, total) << code;
    }
    EXPECT_BOOKS_BALANCE(t.db);
}
