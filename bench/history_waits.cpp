// The cashier's and the manager's waits over a shop's history: one station
// database per history size, filled with past finished sales of the real
// shape (items, payment rows, receipt, bank entry, history lines, stock
// history and movements, the NFC-e number with its XML:
// tests/support/sales_history.h) and 20,000 customers, each left as a
// station leaves it (no ANALYZE by the benchmark: SQLite with the statistics
// its schema steps took and what its own optimize adds; PostgreSQL with what
// its autovacuum reads on its own), then measured through the real screens:
//   inicio       the program started as a new process until its login window
//                shows (needs a display: DISPLAY set), after a normal end
//   inicio_apos_parada
//                the same after a bad end of the program (the mark of a
//                process gone left beside the SQLite file): the whole file
//                is checked first
//   item         one item rung up (barcode, Enter, quantity, Enter)
//   receber      F7 on a 10-item cash sale, its finish, the next sale ready
//   receber_400  the same with 400 items
//   nfce         F7 on a 3-item cash sale finished with its NFC-e, sent to
//                the SEFAZ stand-in over mutual TLS and authorised
//   nova_venda   "NOVA VENDA" over a sale with an item (it is thrown away)
//   nfce_numero  the NFC-e number of a sale taken and read back, with the
//                series' last number (what the issuing reads of the notes)
//   entrada      the login with its new sale (the register found, the sales
//                left with a PIX charge looked for)
//   cliente_1a2  the customer search's first two keys ("M", "MA")
//   cliente      the customer search from its third key on
//   fechamento_500, fechamento_50000
//                the closing of a 500-sale day and of a 50,000-sale day as
//                the manager waits for it: the period's OK (lines, sums),
//                the run (totals, the register closed, the ranking) and both
//                PDF reports (on PostgreSQL once the server's autovacuum of
//                the shop's database is done and has reached the closing's
//                tables, awaitServerUpkeep); under
//                `valgrind --tool=callgrind --instr-atstart=no` only the
//                closings themselves are counted (and in `receber` and
//                `receber_400` only F7 with its finish and the next sale)
//   memoria      (at the largest size) resident memory after 50 and after
//                2,000 sales of ten different products each, paid in cash
//                (the counters, in MB)
// Every shop holds, besides its history, the 500-sale day closed (yesterday)
// and the 50,000-sale day (four days ago); its history ends five days ago.
// A size counts the past sales besides those two days.
//
// The sizes are measured round by round (ZV_BENCH_ROUNDS rounds, default
// 3): in each round every wait at each size, one after the other, so that a
// wait's figures at its sizes come from the same minutes of the machine. The
// program ends with a summary: each wait's median over the rounds per size
// and its ratio to the smallest size.
//
// ZV_BENCH_HISTORY lists the sizes (default "0,100000,300000"); SQLite in a
// temporary folder, and with ZV_BENCH_PG set to a connection string (as
// scripts/pg-test-server.sh writes it) PostgreSQL as well, a database per
// size, dropped at the end. ZV_BENCH_XML sets the bytes of XML a note keeps
// (default 4000), ZV_BENCH_BIG_DAY the sales of the large day (default
// 50,000; fewer make the shop quickly, under valgrind say, and
// `fechamento_50000` closes that smaller day). With ZV_BENCH_KEEP set, the
// filled databases are kept when the program ends (the SQLite folders and
// the PostgreSQL databases, each named on the standard error once filled),
// for a later look at their plans; otherwise they are removed.
//
// ZV_BENCH_KINDS lists the kinds of shop measured side by side (default
// "loja"): "loja", the database as the benchmark leaves it; "pequena", one
// whose statistics were read when it held a dozen sales (a station's first
// close) before its history came in (an import, a copy, a station always
// switched off rather than closed), and in which a sale of the history's
// first day was received on each closing day (a tab opened long ago: an
// old code dated that day). Its waits are named with the engine
// ("sqlite-pequena", "pg-pequena").
//
// ZV_BENCH_UPKEEP=nenhuma: on PostgreSQL the closings wait for none of the
// server's upkeep (awaitServerUpkeep), the first one run straight after
// its shop was written.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "app/application.h"
#include "app/login.h"
#include "bench_screens.h"
#include "db/issuing_folder.h"
#include "db/station_driver.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_numbering.h"
#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/print/nfe_txt_layout.h"
#include "orders/customers.h"
#include "payment/cash_closing.h"
#include "payment/finish_sale.h"
#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/sqlite_use_mark.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "sale/frm_menu.h"
#include "sale/item_entry.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "support/sales_history.h"
#include "support/sefaz_stand_in.h"
#include "ui_frm_menu.h"

namespace {

using zv::Database;

constexpr int kPerDay = 500;
constexpr int kCustomers = 20000;
constexpr int kBigDayDefault = 50000;
// The sales of the large day (ZV_BENCH_BIG_DAY, default 50,000).
int bigDaySales() {
    const QString v = qEnvironmentVariable("ZV_BENCH_BIG_DAY");
    return v.isEmpty() ? kBigDayDefault : std::max(0, v.toInt());
}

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

int rounds() { return std::max(1, qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS") ?: 3); }
int xmlBytes() { return std::max(200, qEnvironmentVariableIntValue("ZV_BENCH_XML") ?: 4000); }

double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// The secret key the shops' settings keep their passwords with.
struct Peers {
    QTemporaryDir keys;
    Peers() { zv::secret::setKeyFile(QDir(keys.path()).filePath(QStringLiteral("secret.key")).toStdString()); }
    ~Peers() { zv::secret::setKeyFile({}); }
};
std::unique_ptr<Peers> peers;

// One shop at one history size: its database and the station folder that
// names it, set to issue NFC-e against a SEFAZ stand-in of its own (each
// shop numbers its notes from 1, as a shop of its own does).
class Shop {
public:
    Shop(bool postgres, int size, bool small) : postgres_(postgres), size_(size), small_(small) {}
    ~Shop() {
        db.reset();
        if (!pgName_.isEmpty() && !keep())
            Database::open(admin_)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
    }

    bool postgres() const { return postgres_; }
    int size() const { return size_; }

    // Made at the first call: the history laid out from its oldest day
    // forward (codes and dates grow together, as a shop's do), then the
    // 50,000-sale day, then the day that is closed.
    void reach() {
        if (db) return;
        if (postgres_) {
            settings = zv::ConnectionSettings::parse(qEnvironmentVariable("ZV_BENCH_PG"), QStringLiteral("ZV_BENCH_PG"));
            admin_ = settings;
            pgName_ = QStringLiteral("zv_bench_hist_%1_%2%3")
                          .arg(QCoreApplication::applicationPid())
                          .arg(size_)
                          .arg(small_ ? QStringLiteral("_pequena") : QString());
            Database::open(admin_)->execute(
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName_));
            settings.database = pgName_;
        } else {
            settings.engine = zv::Engine::SQLite;
            settings.file = folder.filePath(QStringLiteral("loja.db"));
        }
        db = Database::open(settings);
        zvtest::prepareSuiteDatabase(*db);
        zv::setStationFolder(folder.path().toStdString());
        zvtest::prepareStationFolder(folder.path(), settings);
        sefaz = std::make_unique<standin::SefazStandIn>(zvtest::sefazOptions());
        zvtest::issuingStationFolder(folder.path(), *sefaz);
        stationId_ = zv::stationId();
        zvtest::HistoryShape shape = baseShape();
        if (small_) {
            // A dozen sales before all the rest, and the statistics read then.
            shape.lastDay = historyEnd().addDays(-size_ / kPerDay - 1);
            zvtest::fillSalesHistory(*db, 12, shape);
            zvtest::analyze(*db);
        }
        zvtest::fillCustomers(*db, kCustomers);
        shape.lastDay = historyEnd();
        zvtest::fillSalesHistory(*db, size_, shape);
        shape.salesPerDay = std::max(1, bigDaySales());
        shape.lastDay = bigDay();
        zvtest::fillSalesHistory(*db, bigDaySales(), shape);
        shape.salesPerDay = kPerDay;
        shape.lastDay = closedDay();
        zvtest::fillSalesHistory(*db, kPerDay, shape);
        if (small_) {
            // The first two sales of the shop received on the closing days.
            for (const QDate& day : {bigDay(), closedDay()})
                db->execute(QStringLiteral("update Venda set Data = :D where Codigo = (select min(Codigo) from Venda "
                                           "where Data < :H)"),
                            {{"D", QDateTime(day, QTime(12, 0))}, {"H", QDateTime(bigDay(), QTime(0, 0))}});
        }
        // The customers as a server keeps them after its own vacuum: the
        // entries of the name's trigram index merged into it (a list of
        // 20,000 still pending would be read whole by each search).
        if (postgres_) db->execute(QStringLiteral("VACUUM Cli_fornec"));
        if (keep()) {
            folder.setAutoRemove(false);
            std::fprintf(stderr, "base mantida (%d vendas passadas): %s\n", size_,
                         qPrintable(postgres_ ? pgName_ : settings.file));
        }
    }

    static QDate closedDay() { return QDate::currentDate().addDays(-1); }
    static QDate bigDay() { return QDate::currentDate().addDays(-4); }

    std::shared_ptr<Database> db;
    zv::ConnectionSettings settings;
    QTemporaryDir folder;
    std::unique_ptr<standin::SefazStandIn> sefaz;

private:
    static bool keep() { return !qEnvironmentVariableIsEmpty("ZV_BENCH_KEEP"); }
    static QDate historyEnd() { return QDate::currentDate().addDays(-5); }

    zvtest::HistoryShape baseShape() const {
        zvtest::HistoryShape shape;
        shape.station = stationId_.isEmpty() ? zv::stationId() : stationId_;
        shape.salesPerDay = kPerDay;
        shape.xmlBytes = xmlBytes();
        return shape;
    }

    bool postgres_;
    int size_;
    bool small_;
    QString stationId_;
    zv::ConnectionSettings admin_;
    QString pgName_;
};

std::map<std::tuple<bool, int, bool>, std::unique_ptr<Shop>> shops;

Shop& shop(bool postgres, int size, bool small) {
    auto& s = shops[{postgres, size, small}];
    if (!s) s = std::make_unique<Shop>(postgres, size, small);
    return *s;
}

// The kinds of shop measured (ZV_BENCH_KINDS): false the benchmark's own,
// true the one of statistics read when it was small.
std::vector<bool> kinds() {
    std::vector<bool> out;
    for (const QString& k : qEnvironmentVariable("ZV_BENCH_KINDS", QStringLiteral("loja")).split(u',', Qt::SkipEmptyParts)) {
        if (k.trimmed() == QLatin1String("loja")) out.push_back(false);
        if (k.trimmed() == QLatin1String("pequena")) out.push_back(true);
    }
    if (out.empty()) out.push_back(false);
    return out;
}

// Before the application object goes (the PostgreSQL databases are dropped).
void dropShops() {
    shops.clear();
    peers.reset();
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

bool ready(benchmark::State& state, Shop& s) {
    if (s.postgres() && qEnvironmentVariableIsEmpty("ZV_BENCH_PG")) {
        state.SkipWithError("ZV_BENCH_PG não definido: sem servidor PostgreSQL");
        return false;
    }
    s.reach();
    zv::setStationFolder(s.folder.path().toStdString());
    state.counters["vendas_passadas"] = s.size();
    return true;
}

// The program itself, started anew for each round, until its login window
// is mapped on the display (scripts/window-shown-after.c, built beside the
// benchmark), the time it reports kept as the iteration's.
// A process of ours that had the SQLite file open and is gone without
// closing it (its mark stays).
void leaveMarkOfEndedProcess(const QString& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const auto mark = zv::markSqliteFileInUse(path);
        ::_exit(0);
    }
    if (child > 0) ::waitpid(child, nullptr, 0);
}

void startup(benchmark::State& state, Shop& s, bool afterBadEnd) {
    if (!ready(state, s)) return;
    if (afterBadEnd && s.postgres()) {
        state.SkipWithError("só o SQLite verifica o arquivo após uma parada inesperada");
        return;
    }
    const QString watcher = QStringLiteral(ZV_WINDOW_WATCHER);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFile::exists(watcher)) {
        state.SkipWithError("sem tela (DISPLAY) ou sem window-shown-after: rode sob xvfb-run");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    auto once = [&]() -> std::optional<double> {
        // The watcher ends the program with SIGTERM, which leaves its mark:
        // taken away here as the program's normal end does, or one of a
        // process gone left for the start after a bad end.
        const QString file = zv::readConnectionFile(QStringLiteral("Vorna.udl")).sqlitePath();
        zv::removeSqliteMarks(zv::sqliteMarksOfEndedProcesses(file));
        if (afterBadEnd) leaveMarkOfEndedProcess(file);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(watcher, {QStringLiteral("Login do sistema"), QStringLiteral("20000"), QStringLiteral(ZV_ZOVAR_PROGRAM),
                          QStringLiteral("--station"), s.folder.path()});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
        bool ok = false;
        const double ms = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        return ok ? std::optional(ms) : std::nullopt;
    };
    // The first start pays what the machine pays once (the files read
    // into its cache).
    once();
    for (auto _ : state) {
        const std::optional<double> ms = once();
        if (!ms) {
            state.SkipWithError("o programa não chegou à janela de login");
            break;
        }
        state.SetIterationTime(*ms / 1000.0);
    }
}

void item(benchmark::State& state, Shop& s) {
    if (!ready(state, s)) return;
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

void receiveItems(benchmark::State& state, Shop& s, int items) {
    if (!ready(state, s)) return;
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
        CALLGRIND_START_INSTRUMENTATION;
        const qint64 finished = st.driver->receive(zvtest::PayKind::Cash);
        CALLGRIND_STOP_INSTRUMENTATION;
        DM1->Database->setStatementObserver({});
        if (finished == 0) {
            state.SkipWithError(st.dialogs.shown.join(u'|').toStdString().c_str());
            break;
        }
        QApplication::processEvents();
    }
    state.counters["comandos"] = statements;
}

// The finish with its NFC-e, as the program plugs the issuing in.
void nfceFinish(benchmark::State& state, Shop& s) {
    if (!ready(state, s)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    // The station issues the NFC-e of every sale ("Emite.txt").
    const QString always = QDir(s.folder.path()).filePath(QStringLiteral("Emite.txt"));
    QFile(always).open(QIODevice::WriteOnly);
    zv::descartarNfceConsole();
    zv::setNfceIssuer(zv::emitirNfceDaVenda);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 3; ++i) st.driver->addItem(st.coca, 1);
        QApplication::processEvents();
        state.ResumeTiming();
        const qint64 finished = st.driver->receive(zvtest::PayKind::Cash);
        state.PauseTiming();
        const QString status =
            finished == 0 ? QString()
                          : s.db->scalar(QStringLiteral("select Status from Venda where Codigo = :C"), {{"C", finished}})
                                .toString();
        if (status != QLatin1String("NFCE ENVIADA")) {
            state.SkipWithError(("a NFC-e não foi autorizada: " + status + u'|' + st.dialogs.shown.join(u'|'))
                                    .toStdString()
                                    .c_str());
            break;
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
    zv::setNfceIssuer({});
    zv::descartarNfceConsole();
    QFile::remove(always);
}

void newSale(benchmark::State& state, Shop& s) {
    if (!ready(state, s)) return;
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

// The login as the login window completes it: the register, the history
// line, the sales left with a PIX charge, the new sale.
void login(benchmark::State& state, Shop& s) {
    if (!ready(state, s)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    const zv::UserRecord user = zv::operatorRecord();
    for (auto _ : state) {
        zv::completeLogin(user);
        QApplication::processEvents();
    }
}

void nfceNumber(benchmark::State& state, Shop& s) {
    if (!ready(state, s)) return;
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

// The customer search as "MARIA DA S" is typed, one key at a time: from
// its third key (`first` false), or its first two keys (`first` true).
void customer(benchmark::State& state, Shop& s, bool first) {
    if (!ready(state, s)) return;
    zv::Dataset customers(s.db);
    const QString typed = QStringLiteral("MARIA DA S");
    const int from = first ? 1 : 3, keys = first ? 2 : static_cast<int>(typed.size()) - 2;
    int key = 0, rows = 0;
    for (auto _ : state) {
        zv::orders::searchCustomers(customers, typed.left(from + key++ % keys));
        rows = customers.recordCount();
    }
    state.counters["linhas"] = rows;
}

// On PostgreSQL, the server's own upkeep of a history just written (its
// autovacuum's VACUUM and ANALYZE of millions of rows, on the benchmark's
// cores) finished first, and the tables the closing reads vacuumed as the
// station's settings have the server vacuum them while a day's sales come
// in (fewer rows added since their last vacuum than their threshold), for
// at most three minutes: a shop's history came in over years and a day's
// 50,000 sales over hours, and what is timed is the closing's own work.
// With ZV_BENCH_UPKEEP=nenhuma nothing is waited for: the closing straight
// after the shop was written.
void awaitServerUpkeep(Shop& s) {
    if (!s.postgres() || qEnvironmentVariable("ZV_BENCH_UPKEEP") == QLatin1String("nenhuma")) return;
    // A table's insert threshold, its own setting or the server's.
    const auto setting = [](const char* name) {
        return QStringLiteral("coalesce((select cast(split_part(o, '=', 2) as float8) from unnest(c.reloptions) o "
                              "where o like '%1=%'), cast(current_setting('%1') as float8))")
            .arg(QLatin1String(name));
    };
    const QString pending =
        QStringLiteral("select (select count(*) from pg_stat_activity where backend_type = 'autovacuum worker' and "
                       "datname = current_database()) + (select count(*) from pg_stat_user_tables t join pg_class c "
                       "on c.oid = t.relid where t.relname in ('venda', 'vendadados', 'pagamentos') and "
                       "t.n_ins_since_vacuum >= %1 + %2 * greatest(c.reltuples, 0))")
            .arg(setting("autovacuum_vacuum_insert_threshold"), setting("autovacuum_vacuum_insert_scale_factor"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 180000 && s.db->scalar(pending).toInt() > 0) QThread::msleep(500);
}

// The closing of `day` as the manager waits for it: the period form's OK,
// the run with its ranking and both PDF reports. Before each (not counted)
// the operator's register is open again and the earlier closing's lines and
// reports are gone.
void closing(benchmark::State& state, Shop& s, const QDate& day) {
    if (!ready(state, s)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    const QString user = zv::loginState().user;
    const zv::ClosingPeriod period{QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59))};
    const QVariant registerId =
        s.db->scalar(QStringLiteral("select max(ID) from AberturaCaixa where Usuario = :U"), {{"U", user}});
    // The operator's own password for the period's OK; the proposed
    // amounts, and every question answered with its first button.
    st.dialogs.password = QStringLiteral("1234");
    zv::ClosingScreenHooks hooks;
    hooks.reports = [&](const zv::ClosingResult& r) { zv::produceClosingReports(period, user, r); };
    auto reopen = [&] {
        s.db->execute(QStringLiteral("delete from FechamentoCaixa"));
        s.db->execute(QStringLiteral("update AberturaCaixa set Status = :S where ID = :C"),
                      {{"S", QStringLiteral("Aberto")}, {"C", registerId}});
        DM1->openCashRegisterQuery(user);
        QDir(QDir(s.folder.path()).filePath(QStringLiteral("Fechamentos"))).removeRecursively();
        zv::clearProgramEnding();
    };
    bool made = true;
    for (auto _ : state) {
        state.PauseTiming();
        reopen();
        awaitServerUpkeep(s);
        state.ResumeTiming();
        CALLGRIND_START_INSTRUMENTATION;
        try {
            made = zv::prepareClosing(period) && zv::runClosing(period, QString(), hooks).has_value();
        } catch (const std::exception& e) {
            st.dialogs.shown << QString::fromUtf8(e.what());
            made = false;
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        state.PauseTiming();
        // Both reports, named after the day the closing runs.
        made = made && QFile::exists(zv::closingReportPath(QDate::currentDate(), user, false)) &&
               QFile::exists(zv::closingReportPath(QDate::currentDate(), user, true));
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError(("o fechamento não terminou: " + st.dialogs.shown.join(u'|')).toStdString().c_str());
            break;
        }
    }
    // The register open again for the waits that follow.
    reopen();
}

// 2,000 sales of ten different products each, paid in cash.
void memory(benchmark::State& state, Shop& s) {
    if (!ready(state, s)) return;
    Station st(s);
    if (!st.ok()) {
        state.SkipWithError("a estação não entrou");
        return;
    }
    QStringList barcodes;
    {
        QSqlQuery q = s.db->run(QStringLiteral("select CodBarras from Cad_prod where CodBarras is not null and "
                                               "CodBarras <> '' order by Indice"));
        while (q.next() && barcodes.size() < 10) barcodes << q.value(0).toString().trimmed();
    }
    if (barcodes.size() < 10) {
        state.SkipWithError("a loja não tem dez produtos com código de barras");
        return;
    }
    // Stock for every sale; the add-ons' window left closed (the items are
    // what is measured, not a window waiting for a touch).
    s.db->execute(QStringLiteral("update Cad_prod set QtdEstoque = 10000000"));
    const auto addOns = zv::itemEntryHooks().showAddOns;
    zv::itemEntryHooks().showAddOns = [](bool) {};
    double after50 = 0, after2000 = 0;
    for (auto _ : state) {
        for (int n = 1; n <= 2000; ++n) {
            for (const QString& code : barcodes) st.driver->addItem(code, 1);
            if (st.driver->receive(zvtest::PayKind::Cash) == 0) {
                state.SkipWithError("uma venda não foi finalizada");
                break;
            }
            QApplication::processEvents();
            if (n == 50) after50 = residentMb();
        }
        after2000 = residentMb();
    }
    zv::itemEntryHooks().showAddOns = addOns;
    state.counters["mb_apos_50"] = after50;
    state.counters["mb_apos_2000"] = after2000;
    state.counters["mb_diferenca"] = after2000 - after50;
}

// Each run's time per iteration, by wait, engine and size, and the summary
// of the rounds at the end.
class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const QStringList parts = QString::fromStdString(r.benchmark_name()).split(u'/');
            if (parts.size() < 3) continue;
            times_[{parts[0], parts[1]}][parts[2].toInt()].push_back(r.GetAdjustedRealTime());
        }
    }
    void print() const {
        std::printf("\nMediana das rodadas (ms) e razão ao menor tamanho:\n");
        for (const auto& [wait, bySize] : times_) {
            std::printf("%-18s %-7s", qPrintable(wait.first), qPrintable(wait.second));
            double first = 0;
            for (const auto& [size, values] : bySize) {
                std::vector<double> v = values;
                std::sort(v.begin(), v.end());
                const double median = v[v.size() / 2];
                if (first == 0) first = median;
                std::printf("  %7d: %9.2f (%.2fx)", size, median, first > 0 ? median / first : 0.0);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::pair<QString, QString>, std::map<int, std::vector<double>>> times_;
};

void registerAll() {
    using Fn = std::function<void(benchmark::State&, Shop&)>;
    struct Wait {
        const char* name;
        Fn fn;
        int iterations;
    };
    const std::vector<Wait> waits{
        {"inicio", [](benchmark::State& st, Shop& s) { startup(st, s, false); }, 3},
        {"inicio_apos_parada", [](benchmark::State& st, Shop& s) { startup(st, s, true); }, 3},
        {"item", item, 40},
        {"receber", [](benchmark::State& st, Shop& s) { receiveItems(st, s, 10); }, 10},
        {"receber_400", [](benchmark::State& st, Shop& s) { receiveItems(st, s, 400); }, 3},
        {"nfce", nfceFinish, 5},
        {"nova_venda", newSale, 10},
        {"nfce_numero", nfceNumber, 20},
        {"entrada", login, 10},
        {"cliente_1a2", [](benchmark::State& st, Shop& s) { customer(st, s, true); }, 30},
        {"cliente", [](benchmark::State& st, Shop& s) { customer(st, s, false); }, 30},
        {"fechamento_500", [](benchmark::State& st, Shop& s) { closing(st, s, Shop::closedDay()); }, 3},
        {"fechamento_50000", [](benchmark::State& st, Shop& s) { closing(st, s, Shop::bigDay()); }, 1},
    };
    const std::vector<int> all = sizes();
    const auto engine = [](bool pg, bool small) {
        return QString::fromLatin1(pg ? "pg" : "sqlite") + (small ? QStringLiteral("-pequena") : QString());
    };
    for (int round = 1; round <= rounds(); ++round)
        for (const bool pg : {false, true})
            for (const Wait& w : waits)
                for (const bool small : kinds())
                    for (const int n : all) {
                        auto* b = benchmark::RegisterBenchmark(
                                      QStringLiteral("%1/%2/%3/rodada%4")
                                          .arg(QString::fromLatin1(w.name), engine(pg, small))
                                          .arg(n)
                                          .arg(round)
                                          .toStdString()
                                          .c_str(),
                                      [fn = w.fn, pg, n, small](benchmark::State& st) { fn(st, shop(pg, n, small)); })
                                      ->Unit(benchmark::kMillisecond)
                                      ->Iterations(w.iterations);
                        if (std::string(w.name).starts_with("inicio")) b->UseManualTime();
                    }
    for (const bool pg : {false, true})
        for (const bool small : kinds())
            benchmark::RegisterBenchmark(
                QStringLiteral("memoria/%1/%2").arg(engine(pg, small)).arg(all.back()).toStdString().c_str(),
                [pg, n = all.back(), small](benchmark::State& st) { memory(st, shop(pg, n, small)); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    useOffscreenScreens();
    zv::Application app(argc, argv);
    installSaleLedgerAsTheProgram();
    QApplication::setApplicationName(QStringLiteral("Zovar"));
    QApplication::setQuitOnLastWindowClosed(false);
    InitNFeEventRegistry();
    zv::RegistrarLayoutTXTNFe();
    peers = std::make_unique<Peers>();
    registerAll();
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.print();
    benchmark::Shutdown();
    ClearTpEventoRegistry();
    dropShops();
    return 0;
}
