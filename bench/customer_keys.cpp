// The customer dialog searches again at every key: each key of a name typed
// in full ("MARIA DA S", from its first key), a phone and a mobile with
// punctuation, on a shop of 20,000 customers (the history benchmark's), on
// SQLite and, with ZV_BENCH_PG set to a connection string (as
// scripts/pg-test-server.sh writes it), on PostgreSQL in a database of its
// own, dropped at the end. The customers' table is vacuumed on PostgreSQL
// once filled, as the server's own vacuum keeps it.
//
// ZV_BENCH_STATS chooses the statistics the search meets: "nenhuma" (none:
// SQLite as a station leaves it; PostgreSQL is analysed by its autovacuum
// anyway, soon after the fill), "novas" (ANALYZE after the fill) or
// "pequena" (ANALYZE when the table held a dozen customers, the rest
// written afterwards). Default "nenhuma".
//
// ZV_BENCH_KEEP set: the PostgreSQL database stays (its name is
// zv_bench_clientes_ and the process id), to be read again by hand.
//
// Wall time per search; the program's CPU time is the "cpu" column (on
// PostgreSQL the server's work is in the wall time only). The counter
// "linhas" is the number of customers listed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "books/sale_ledger.h"
#include "orders/customers.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "station/schema.h"
#include "support/sales_history.h"

namespace {

using zv::Database;

constexpr int kCustomers = 20000;

class Shop {
public:
    explicit Shop(bool postgres) {
        const QString stats = qEnvironmentVariable("ZV_BENCH_STATS", QStringLiteral("nenhuma"));
        if (postgres) {
            settings_ = zv::ConnectionSettings::parse(qEnvironmentVariable("ZV_BENCH_PG"), QStringLiteral("ZV_BENCH_PG"));
            admin_ = settings_;
            pgName_ = QStringLiteral("zv_bench_clientes_%1").arg(QCoreApplication::applicationPid());
            Database::open(admin_)->execute(
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName_));
            settings_.database = pgName_;
        } else {
            settings_.engine = zv::Engine::SQLite;
            settings_.file = dir_.filePath(QStringLiteral("clientes.db"));
        }
        db = Database::open(settings_);
        zv::ensureMainSchema(*db);
        if (stats == QLatin1String("pequena")) {
            zvtest::fillCustomers(*db, 12);
            zvtest::analyze(*db);
            zvtest::fillCustomers(*db, kCustomers - 12);
        } else {
            zvtest::fillCustomers(*db, kCustomers);
        }
        if (stats == QLatin1String("novas")) zvtest::analyze(*db);
        if (postgres) db->execute(QStringLiteral("VACUUM Cli_fornec"));
    }
    ~Shop() {
        db.reset();
        if (!pgName_.isEmpty() && qEnvironmentVariableIsEmpty("ZV_BENCH_KEEP"))
            Database::open(admin_)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
    }

    std::shared_ptr<Database> db;

private:
    QTemporaryDir dir_;
    zv::ConnectionSettings settings_, admin_;
    QString pgName_;
};

std::map<bool, std::unique_ptr<Shop>> shops;

void search(benchmark::State& state, bool postgres, const QString& typed) {
    if (postgres && qEnvironmentVariableIsEmpty("ZV_BENCH_PG")) {
        state.SkipWithError("ZV_BENCH_PG não definido: sem servidor PostgreSQL");
        return;
    }
    auto& shop = shops[postgres];
    if (!shop) shop = std::make_unique<Shop>(postgres);
    zv::Dataset customers(shop->db);
    int rows = 0;
    for (auto _ : state) {
        zv::orders::searchCustomers(customers, typed);
        rows = customers.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["linhas"] = rows;
}

void registerAll() {
    const QString name = QStringLiteral("MARIA DA S");
    for (bool postgres : {false, true}) {
        const std::string engine = postgres ? "pg" : "sqlite";
        for (int keys = 1; keys <= name.size(); ++keys) {
            const QString typed = name.left(keys);
            benchmark::RegisterBenchmark(("busca/" + engine + "/" + std::to_string(keys) + ":" +
                                          typed.toStdString())
                                             .c_str(),
                                         [postgres, typed](benchmark::State& s) { search(s, postgres, typed); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        for (const char* typed : {"3001", "(44) 9123-4"})
            benchmark::RegisterBenchmark(("busca/" + engine + "/fone:" + typed).c_str(),
                                         [postgres, typed](benchmark::State& s) {
                                             search(s, postgres, QString::fromUtf8(typed));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As the program starts: the sale ledger checks what every connection writes.
    zv::installSaleLedger();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shops.clear();
    return 0;
}
