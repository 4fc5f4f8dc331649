// Item entry through the real main screen, shown on the offscreen window
// system: for each item the barcode typed into the code field and Enter, the
// quantity typed and Enter, and the events that follow (the item lists and
// totals redrawn) handled. Measured at 10, 200 and 400 items already in the
// sale: the time per item should not grow with the sale.
//
// SQLite in a temporary folder by default. With ZV_BENCH_PG set to a
// connection string (as scripts/pg-test-server.sh writes it, e.g.
// "Engine=PostgreSQL;Host=127.0.0.1;Port=5433;Database=postgres;User=postgres")
// the same runs on a fresh database of that server as well. With
// ZV_BENCH_LEDGER=off the sale ledger's checks at each commit are left out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtTest/QTest>

#include "bench_screens.h"
#include "item_station.h"
#include "platform/dialog_script.h"
#include "ui_frm_menu.h"

namespace zv::test {
namespace {

// Products enough for every item to be a product of its own.
constexpr int kProducts = 480;
// Items measured at each size.
constexpr int kMeasured = 20;

QString barcode(int n) { return QStringLiteral("78900%1").arg(n, 8, 10, QLatin1Char('0')); }

class EntryStation : public ItemStation {
public:
    explicit EntryStation(bool postgres) : postgres_(postgres) {}
    ~EntryStation() override { dropDatabase(); }

    void TestBody() override {}

    bool prepare() {
        SetUp();
        if (::testing::Test::HasFailure()) return false;
        Transaction t(*db);
        for (int n = 0; n < kProducts; ++n)
            addProduct(barcode(n), QStringLiteral("PRODUTO DE TESTE %1").arg(n), "6,35");
        t.commit();
        FrmMenu = new TFrmMenu();
        FrmMenu->show();
        FrmMenu->FormShow();
        QApplication::processEvents();
        return true;
    }

    void finish() {
        TearDown();
        dropDatabase();
    }

    // One item as the cashier rings it up.
    void enter(int n) {
        Ui::TFrmMenu& ui = *FrmMenu->ui;
        QTest::keyClicks(ui.DBEdit6, barcode(n % kProducts));
        QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
        ui.DBEdit8->clear();
        QTest::keyClicks(ui.DBEdit8, QStringLiteral("1"));
        QTest::keyClick(ui.DBEdit8, Qt::Key_Return);
        QApplication::processEvents();
    }

    int items() const { return FrmMenu->ui->DBCtrlGrid1->model()->rowCount(); }

protected:
    ConnectionSettings databaseSettings() override {
        if (!postgres_) return ItemStation::databaseSettings();
        ConnectionSettings s =
            ConnectionSettings::parse(qEnvironmentVariable("ZV_BENCH_PG"), QStringLiteral("ZV_BENCH_PG"));
        admin_ = s;
        pgName_ = QStringLiteral("zv_bench_%1").arg(QCoreApplication::applicationPid());
        Database::open(admin_)->execute(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName_));
        s.database = pgName_;
        return s;
    }

private:
    void dropDatabase() {
        if (pgName_.isEmpty()) return;
        db.reset();
        Database::open(admin_)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
        pgName_.clear();
    }

    bool postgres_;
    ConnectionSettings admin_;
    QString pgName_;
};

void entry(benchmark::State& state, bool postgres) {
    const int before = static_cast<int>(state.range(0));
    EntryStation station(postgres);
    if (!station.prepare()) {
        state.SkipWithError("a estação de teste não pôde ser preparada");
        return;
    }
    DialogScript script;  // nothing may be asked
    script.setFailureHandler([&state](const QString& why) {
        const std::string s = why.toStdString();
        state.SkipWithError(s.c_str());
    });
    int n = 0;
    while (n < before) station.enter(n++);
    for (auto _ : state) station.enter(n++);
    if (station.items() != n) state.SkipWithError("um item não entrou na venda");
    state.counters["itens_antes"] = before;
    station.finish();
}

void BM_ItemSQLite(benchmark::State& state) { entry(state, false); }
BENCHMARK(BM_ItemSQLite)->Arg(10)->Arg(200)->Arg(400)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);

void BM_ItemPostgreSQL(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("ZV_BENCH_PG")) {
        state.SkipWithError("ZV_BENCH_PG não definido: sem servidor PostgreSQL");
        return;
    }
    entry(state, true);
}
BENCHMARK(BM_ItemPostgreSQL)->Arg(10)->Arg(200)->Arg(400)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv::test

int main(int argc, char** argv) {
    useOffscreenScreens();
    QApplication app(argc, argv);
    installSaleLedgerAsTheProgram();
    ::testing::InitGoogleTest(&argc, argv);
    return runBenchmarks(argc, argv);
}
