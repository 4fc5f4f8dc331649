// The customer dialog searches again after every key the operator types:
// on a shop's few thousand customers each search must answer at once. A
// SQLite database with 5000 customers (names, phones, mobiles, addresses);
// the searches a phone order makes: part of a name, part of a phone, one
// letter (the longest list), a full mobile with punctuation, and a name as
// its first keys come: two letters (shorter than a trigram: the customers
// are read in name order) and three (the trigram full-text table on SQLite).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include "books/sale_ledger.h"
#include "orders/customers.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "station/schema.h"

namespace {

struct Shop {
    QTemporaryDir dir;
    std::shared_ptr<zv::Database> db;

    Shop() {
        zv::ConnectionSettings s;
        s.engine = zv::Engine::SQLite;
        s.file = dir.filePath(QStringLiteral("busca.db"));
        db = zv::Database::open(s);
        zv::ensureMainSchema(*db);
        const char* first[] = {"ANA",   "BRUNO",  "CARLA", "DANIEL", "ELISA",
                               "FÁBIO", "GISELE", "HUGO",  "IARA",   "JOÃO"};
        const char* last[] = {"SILVA", "SOUZA", "OLIVEIRA", "SANTOS", "PEREIRA",
                              "LIMA",  "GOMES", "RIBEIRO",  "ALVES",  "COSTA"};
        zv::Transaction tx(*db);
        for (int i = 0; i < 5000; ++i) {
            const QString name =
                QStringLiteral("%1 %2 %3")
                    .arg(QString::fromUtf8(first[i % 10]), QString::fromUtf8(last[(i / 10) % 10]))
                    .arg(i);
            db->insert(
                QStringLiteral("Cli_fornec"),
                {{QStringLiteral("Nome"), name},
                 {QStringLiteral("Fone1"), QStringLiteral("443%1").arg(1000000 + i * 37 % 9000000)},
                 {QStringLiteral("Celular"), QStringLiteral("449%1").arg(10000000 + i * 7919 % 89999999)},
                 {QStringLiteral("Endereco"), QStringLiteral("RUA %1").arg(i % 300)},
                 {QStringLiteral("Bairro"), QStringLiteral("BAIRRO %1").arg(i % 40)},
                 {QStringLiteral("Cidade"), QStringLiteral("MARINGÁ")}});
        }
        tx.commit();
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

void search(benchmark::State& state, const QString& typed) {
    zv::Dataset customers(shop().db);
    int rows = 0;
    for (auto _ : state) {
        zv::orders::searchCustomers(customers, typed);
        rows = customers.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["linhas"] = rows;
}

}  // namespace

BENCHMARK_CAPTURE(search, part_of_a_name, QStringLiteral("gisele lima"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, part_of_a_phone, QStringLiteral("3100"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, mobile_with_punctuation, QStringLiteral("(44) 91001-0000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, one_letter, QStringLiteral("A"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, two_letters, QStringLiteral("GI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, three_letters, QStringLiteral("GIS"))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As the program starts: the sale ledger checks what every connection writes.
    zv::installSaleLedger();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
