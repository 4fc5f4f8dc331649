// The cashier's and the manager's waits over a shop's history: a station
// database filled with past finished sales of the real shape (items,
// payment rows, receipt, bank entry, history lines, stock history and
// movements, the NFC-e number with its XML: tests/support/sales_history.h)
// and 20,000 customers, then measured through the real screens at each
// history size:
//   inicio       start-up to the login window
//   item         one item rung up (barcode, Enter, quantity, Enter)
//   receber      F7 on a 10-item cash sale, its finish, the next sale ready
//   receber_400  the same with 400 items
//   nova_venda   "NOVA VENDA" over a sale with an item (it is thrown away)
//   nfce_numero  the NFC-e number of a sale taken and read back, with the
//                series' last number (what the issuing reads of the notes)
//   cliente      the customer search, one key typed
//   fechamento_500, fechamento_50000
//                the closing's sums and ranking of a 500-sale day, and of a
//                50,000-sale day (written before it is measured and removed
//                afterwards, so that the history stays what it says)
//   memoria      (at the largest size) resident memory after 50 and after
//                2,000 sales of the station (the counters, in MB)
// The history is made of 500-sale days ending the day before yesterday;
// yesterday holds the 500-sale day that is closed. A size counts the past
// sales besides that day.
//
// ZV_BENCH_HISTORY lists the sizes (default "0,100000,300000"); SQLite in a
// temporary folder, and with ZV_BENCH_PG set to a connection string (as
// scripts/pg-test-server.sh writes it) PostgreSQL as well, on a database of
// its own dropped at the end. ZV_BENCH_XML sets the bytes of XML a note
// keeps (default 4000).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <unistd.h>

#include "app/action_log.h"
#include "app/application.h"
#include "app/dm1.h"
#include "app/frm_login.h"
#include "app/login.h"
#include "app/login_state.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "bench_screens.h"
#include "db/station_driver.h"
#include "nfce/nfce_numbering.h"
#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/print/nfe_txt_layout.h"
#include "orders/customers.h"
#include "payment/cash_closing.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/station.h"
#include "sale/frm_menu.h"
#include "support/sales_history.h"
#include "ui_frm_menu.h"

namespace {

using zv::Database;

constexpr int kPerDay = 500;
constexpr int kCustomers = 20000;
constexpr int kBigDay = 50000;

std::vector<int> sizes() {
    std::vector<int> out;
    const QString listed = qEnvironmentVariable("ZV_BENCH_HISTORY", QStringLiteral("0,100000,300000"));
    for (const QString& part : listed.split(u',', Qt::SkipEmptyParts)) {
        const int n = part.trimmed().toInt();
        out.push_back(std::max(0, (n + kPerDay - 1) / kPerDay * kPerDay));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int xmlBytes() { return std::max(200, qEnvironmentVariableIntValue("ZV_BENCH_XML") ?: 4000); }

double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// One engine's shop: its database, grown from size to size, and the
// station folder that names it.
class Shop {
public:
    explicit Shop(bool postgres) : postgres_(postgres) {}
    ~Shop() {
        db.reset();
        if (!pgName_.isEmpty())
            Database::open(admin_)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
    }

    bool postgres() const { return postgres_; }

    // The database as it is at `size` past sales (made at the first call).
    void reach(int size) {
        if (!db) create();
        if (size <= past_) return;
        // The history is laid out from its oldest day forward, so that
        // codes and dates grow together as a shop's do.
        const int last = sizes().back();
        const QDate first = historyEnd().addDays(-(last / kPerDay) + 1);
        zvtest::HistoryShape shape = baseShape();
        shape.lastDay = first.addDays(size / kPerDay - 1);
        // Appended days run back from lastDay: the new ones follow the
        // old ones.
        zvtest::fillSalesHistory(*db, size - past_, shape);
        past_ = size;
        zvtest::analyze(*db);
    }

    // The closing's 50,000-sale day, on its own date (removed by dropBigDay).
    void fillBigDay() {
        zvtest::HistoryShape shape = baseShape();
        shape.salesPerDay = kBigDay;
        shape.lastDay = bigDay();
        zvtest::fillSalesHistory(*db, kBigDay, shape);
        // Its statistics as a day that came in over hours has them (the
        // engines' own analysis runs as the rows arrive), not those of the
        // history before it.
        zvtest::analyze(*db);
    }
    void dropBigDay() {
        const QDateTime from(bigDay(), QTime(0, 0)), to(bigDay().addDays(1), QTime(0, 0));
        const zv::Params day{{"A", from}, {"B", to}};
        zv::Transaction tx(*db);
        for (const char* t : {"VendaDados", "HistoricoSistema", "HistoricoEstoques", "LancamentosEstoques"})
            db->execute(QStringLiteral("delete from %1 where Data >= :A and Data < :B").arg(QString::fromLatin1(t)), day);
        db->execute(QStringLiteral("delete from pagamentos where NumVenda in (select Codigo from Venda where Data >= :A "
                                   "and Data < :B)"),
                    day);
        db->execute(QStringLiteral("delete from ContasReceber where DataConta >= :A and DataConta < :B"), day);
        db->execute(QStringLiteral("delete from LancBancario where Data >= :A and Data < :B"), day);
        db->execute(QStringLiteral("delete from NFCEletr where Data = :D"),
                    {{"D", bigDay().toString(QStringLiteral("dd/MM/yyyy"))}});
        db->execute(QStringLiteral("delete from Venda where Data >= :A and Data < :B"), day);
        tx.commit();
        // A shop never throws a day away: the file and the indexes are made
        // whole again, so that the next history size is measured as a shop
        // that grew to it, not on the holes of the days removed.
        db->execute(QStringLiteral("VACUUM"));
        zvtest::analyze(*db);
    }

    static QDate closedDay() { return QDate::currentDate().addDays(-1); }
    static QDate bigDay() { return QDate::currentDate().addDays(-4); }

    std::shared_ptr<Database> db;
    zv::ConnectionSettings settings;
    QTemporaryDir folder;

private:
    static QDate historyEnd() { return QDate::currentDate().addDays(-5); }

    zvtest::HistoryShape baseShape() const {
        zvtest::HistoryShape shape;
        shape.station = stationId_;
        shape.salesPerDay = kPerDay;
        shape.xmlBytes = xmlBytes();
        return shape;
    }

    void create() {
        if (postgres_) {
            settings = zv::ConnectionSettings::parse(qEnvironmentVariable("ZV_BENCH_PG"), QStringLiteral("ZV_BENCH_PG"));
            admin_ = settings;
            pgName_ = QStringLiteral("zv_bench_hist_%1").arg(QCoreApplication::applicationPid());
            Database::open(admin_)->execute(
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName_));
            settings.database = pgName_;
        } else {
            settings.engine = zv::Engine::SQLite;
            settings.file = folder.filePath(QStringLiteral("loja.db"));
        }
        db = Database::open(settings);
        zvtest::prepareSuiteDatabase(*db);
        zvtest::prepareStationFolder(folder.path(), settings);
        stationId_ = zv::stationId();
        zvtest::fillCustomers(*db, kCustomers);
        // Yesterday's 500 sales: the day that is closed.
        zvtest::HistoryShape day = baseShape();
        day.lastDay = closedDay();
        zvtest::fillSalesHistory(*db, kPerDay, day);
        // The customers as a server keeps them after its own vacuum: the
        // entries of the name's trigram index merged into it (a list of
        // 20,000 still pending would be read whole by each search).
        if (postgres_) db->execute(QStringLiteral("VACUUM Cli_fornec"));
        zvtest::analyze(*db);
    }

    bool postgres_;
    int past_ = 0;
    QString stationId_;
    zv::ConnectionSettings admin_;
    QString pgName_;
};

std::unique_ptr<Shop> shops[2];

Shop& shop(bool postgres) {
    auto& s = shops[postgres ? 1 : 0];
    if (!s) s = std::make_unique<Shop>(postgres);
    return *s;
}

// Before the application object goes (the PostgreSQL database is dropped).
void dropShops() {
    for (auto& s : shops) s.reset();
}

// A logged-in station on the shop's database, taken down at the end.
struct Station {
    zvtest::OperatorDialogs dialogs;
    std::unique_ptr<zvtest::StationDriver> driver;
    QString coca;

    explicit Station(Shop& s) {
        zv::setStationFolder(s.folder.path().toStdString());
        driver = std::make_unique<zvtest::StationDriver>(dialogs);
        if (!driver->start()) {
            driver.reset();
            return;
        }
        coca = s.db->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :PAR1"),
                            {{"PAR1", zvtest::suiteProducts()[1].description}})
                   .toString();
    }
    bool ok() const { return driver && !coca.isEmpty(); }
};

bool ready(benchmark::State& state, Shop& s, int size) {
    if (s.postgres() && qEnvironmentVariableIsEmpty("ZV_BENCH_PG")) {
        state.SkipWithError("ZV_BENCH_PG não definido: sem servidor PostgreSQL");
        return false;
    }
    s.reach(size);
    state.counters["vendas_passadas"] = size;
    return true;
}

// Notes when the login window shows, and cancels it.
class LoginWatch : public QObject {
public:
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && FrmLogin && watched == FrmLogin && !shown) {
            shown = true;
            QTimer::singleShot(0, [] {
                if (FrmLogin) FrmLogin->CancelarClick();
            });
        }
        return false;
    }
};

void startup(benchmark::State& state, bool postgres, int size) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    zv::setStationFolder(s.folder.path().toStdString());
    LoginWatch watch;
    qApp->installEventFilter(&watch);
    // One round: start-up until the login window shows, then everything
    // taken down again (not counted).
    auto round = [&](bool counted) {
        zv::loginHooks().endProgram = [] {};
        watch.shown = false;
        zv::StartupRunner runner(zv::programSteps());
        if (!runner.run()) return false;
        zv::mainWindow()->show();
        QElapsedTimer clock;
        clock.start();
        while (!watch.shown && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (counted) state.PauseTiming();
        QCoreApplication::processEvents();
        zv::destroyScreens();
        zv::actionLog().detach();
        TDM1::destroy();
        zv::clearProgramEnding();
        zv::resetLoginHooks();
        if (counted) state.ResumeTiming();
        return watch.shown;
    };
    // The first round pays what the process pays once (fonts, styles).
    if (!round(false)) state.SkipWithError("o início não chegou à janela de login");
    for (auto _ : state)
        if (!round(true)) {
            state.SkipWithError("o início não chegou à janela de login");
            break;
        }
    qApp->removeEventFilter(&watch);
}

void item(benchmark::State& state, bool postgres, int size) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    int inSale = 0;
    for (auto _ : state) {
        st.driver->addItem(st.coca, 1);
        QApplication::processEvents();
        if (++inSale == 20) {
            state.PauseTiming();
            st.driver->receive(zvtest::PayKind::Cash);
            inSale = 0;
            state.ResumeTiming();
        }
    }
}

void receiveItems(benchmark::State& state, bool postgres, int size, int items) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    // The statements the finish sends (the last one measured).
    int statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < items; ++i) st.driver->addItem(st.coca, 1);
        QApplication::processEvents();
        statements = 0;
        DM1->Database->setStatementObserver([&](const QString&, const QVariantList&) { ++statements; });
        state.ResumeTiming();
        const qint64 finished = st.driver->receive(zvtest::PayKind::Cash);
        DM1->Database->setStatementObserver({});
        if (finished == 0) {
            state.SkipWithError(st.dialogs.shown.join(u'|').toStdString().c_str());
            break;
        }
        QApplication::processEvents();
    }
    state.counters["comandos"] = statements;
}

void newSale(benchmark::State& state, bool postgres, int size) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        st.driver->addItem(st.coca, 1);
        QApplication::processEvents();
        state.ResumeTiming();
        FrmMenu->inserirClick();
        QApplication::processEvents();
    }
}

void nfceNumber(benchmark::State& state, bool postgres, int size) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    const zv::SerieNFCe serie{QStringLiteral("1"), 1, 65};
    qint64 sale = 900000000;
    const qint64 highest = s.db->scalar(QStringLiteral("select max(Numero) from NFCEletr")).toLongLong();
    for (auto _ : state) {
        const int taken = zv::tomarNumeroNFCe(*s.db, serie, ++sale);
        benchmark::DoNotOptimize(taken);
        benchmark::DoNotOptimize(zv::numeroDaVenda(*s.db, serie, sale));
        benchmark::DoNotOptimize(zv::ultimoNumeroDaSerie(*s.db, serie));
    }
    // The numbers taken here go again (after the loop: not counted).
    s.db->execute(QStringLiteral("delete from NFCEletr where Numero > :PAR1"), {{"PAR1", highest}});
}

void customer(benchmark::State& state, bool postgres, int size) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    zv::Dataset customers(s.db);
    const QString typed = QStringLiteral("MARIA DA S");
    int key = 0, rows = 0;
    for (auto _ : state) {
        zv::orders::searchCustomers(customers, typed.left(1 + key++ % typed.size()));
        rows = customers.recordCount();
    }
    state.counters["linhas"] = rows;
}

void closing(benchmark::State& state, bool postgres, int size, bool bigDay) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    if (bigDay) s.fillBigDay();
    const QDate day = bigDay ? Shop::bigDay() : Shop::closedDay();
    const zv::ClosingPeriod period{QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59))};
    for (auto _ : state) {
        benchmark::DoNotOptimize(zv::paymentSums(*s.db, QStringLiteral("caixa"), period));
        zv::rebuildRanking(*s.db, QStringLiteral("caixa"), period);
    }
    if (bigDay) s.dropBigDay();
}

void memory(benchmark::State& state, bool postgres, int size) {
    Shop& s = shop(postgres);
    if (!ready(state, s, size)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    double after50 = 0, after2000 = 0;
    for (auto _ : state) {
        for (int n = 1; n <= 2000; ++n) {
            st.driver->addItem(st.coca, 1);
            if (st.driver->receive(zvtest::PayKind::Cash) == 0) {
                state.SkipWithError("uma venda não foi finalizada");
                break;
            }
            QApplication::processEvents();
            if (n == 50) after50 = residentMb();
        }
        after2000 = residentMb();
    }
    state.counters["mb_apos_50"] = after50;
    state.counters["mb_apos_2000"] = after2000;
    state.counters["mb_diferenca"] = after2000 - after50;
}

void registerAll() {
    using Fn = void (*)(benchmark::State&, bool, int);
    const std::vector<int> all = sizes();
    for (const bool pg : {false, true}) {
        const char* engine = pg ? "pg" : "sqlite";
        for (const int n : all) {
            auto add = [&](const char* name, Fn fn, int iterations) {
                benchmark::RegisterBenchmark(QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(name),
                                                                            QString::fromLatin1(engine))
                                                 .arg(n)
                                                 .toStdString()
                                                 .c_str(),
                                             [fn, pg, n](benchmark::State& st) { fn(st, pg, n); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(iterations);
            };
            add("inicio", startup, 5);
            add("item", item, 40);
            add("receber", [](benchmark::State& st, bool p, int s) { receiveItems(st, p, s, 10); }, 10);
            add("receber_400", [](benchmark::State& st, bool p, int s) { receiveItems(st, p, s, 400); }, 10);
            add("nova_venda", newSale, 10);
            add("nfce_numero", nfceNumber, 20);
            add("cliente", customer, 30);
            add("fechamento_500", [](benchmark::State& st, bool p, int s) { closing(st, p, s, false); }, 5);
            add("fechamento_50000", [](benchmark::State& st, bool p, int s) { closing(st, p, s, true); }, 3);
            if (n == all.back()) add("memoria", memory, 1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    useOffscreenScreens();
    zv::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zovar"));
    QApplication::setQuitOnLastWindowClosed(false);
    InitNFeEventRegistry();
    zv::RegistrarLayoutTXTNFe();
    registerAll();
    const int status = runBenchmarks(argc, argv);
    ClearTpEventoRegistry();
    dropShops();
    return status;
}
