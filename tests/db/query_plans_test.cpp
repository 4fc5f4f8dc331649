// The statements a cashier waits for never read the shop's history in
// proportion to its size, whatever the engine's statistics say. A station on
// a database with weeks of finished sales starts, logs in, sells, receives,
// starts the next sale, throws an open sale away, issues NFC-e (online, and
// a lost answer sent again from contingency), reads its numbers, closes its
// day and closes a whole day of the history. Every read it sent, and every
// update and delete, is run again (a write undone afterwards) and the
// engine says how much work it did (SQLite: the virtual machine's
// steps of the statement; PostgreSQL: the rows its scans read, kept or
// threw away, each row once). Then the history is doubled and the same reads
// must cost about the same: an index seek does, a walk through the history
// doubles. The statistics:
//   - none: SQLite's as the schema's steps left them, taken on empty tables
//     (what a station made on this version has until SQLite's own optimize
//     runs). PostgreSQL is not measured so: its planner takes a table never
//     analysed for about empty when its declared row is wider than a page
//     (Venda's is), and a server's autovacuum analyses a table within a
//     minute of its first fifty rows;
//   - small: those read when the shop held a dozen sales (a station's first
//     close), the history come afterwards (an import, a copy, a station
//     always switched off rather than closed). On PostgreSQL, whose
//     statistics cannot be put back, they are measured first, from the
//     history to twice it, and the others then from twice to three times;
//   - old: those read when the history was half what it is (two thirds on
//     PostgreSQL);
//   - fresh: read again (ANALYZE), the plan of each read also free of
//     whole-table scans of the history.
// A change that loses an index, or a statement the planner can no longer
// serve from one whatever the statistics, fails here.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "app/login.h"
#include "books/sale_state.h"
#include "issuing_station.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_numbering.h"
#include "orders/customers.h"
#include "payment/cash_closing.h"
#include "platform/clock.h"
#include "platform/core/secret_box.h"
#include "platform/db/dataset.h"
#include "platform/db/sqlite_lock_wait.h"
#include "platform/db/statistics_catch_up.h"
#include "platform/db/write_guard.h"
#include "platform/dialog_script.h"
#include "platform/station.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station_driver.h"
#include "support/database_probe.h"
#include "support/sales_history.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// The tables that grow with every sale (those the history fill writes).
const std::set<QString> kHistoryTables{
    "venda",        "vendadados",       "pagamentos",          "contasreceber", "lancbancario",
    "historicosistema", "historicoestoques", "lancamentosestoques", "nfceletr",   "autosenha",
    "pixcobrancas"};

struct Read {
    QString sql;
    QVariantList values;
    // PostgreSQL: the planner's settings the statement ran under (the
    // set_config read just before it in its transaction).
    QString settings;
};

bool isSetting(const QString& sql) { return sql.trimmed().startsWith(QLatin1String("select set_config("), Qt::CaseInsensitive); }

// The statement with its values written in (EXPLAIN takes no bound values
// on every engine), as the driver quotes them.
QString withValues(Database& db, const Read& r) {
    QString out;
    int next = 0;
    bool quoted = false;
    for (const QChar c : r.sql) {
        if (c == u'\'') quoted = !quoted;
        if (c == u'?' && !quoted && next < r.values.size()) {
            const QVariant& v = r.values[next++];
            QSqlField f(QStringLiteral("v"), v.metaType());
            f.setValue(v);
            out += DatabaseProbe::connection(db).driver()->formatValue(f);
        } else {
            out += c;
        }
    }
    return out;
}

// The tables a statement names, by themselves and by their aliases.
std::map<QString, QString> tablesOf(const QString& sql) {
    static const QRegularExpression from(QStringLiteral("\\b(?:from|join|update)\\s+([A-Za-z_][A-Za-z0-9_]*)"
                                                        "(?:\\s+(?:as\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const std::set<QString> keywords{"where", "order", "group", "join", "left",  "inner",
                                            "on",    "union", "limit", "set",  "values"};
    std::map<QString, QString> out;
    for (auto it = from.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(1).toLower();
        out[table] = table;
        const QString alias = m.captured(2).toLower();
        if (!alias.isEmpty() && !keywords.count(alias)) out[alias] = table;
    }
    return out;
}

// The history tables the plan of `r` reads whole.
QStringList scannedHistory(Database& db, const Read& r) {
    const QString sql = withValues(db, r);
    const auto tables = tablesOf(sql);
    QStringList plan;
    {
        QSqlQuery q = db.run((db.engine() == Engine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ")
                                                            : QStringLiteral("EXPLAIN ")) +
                             sql);
        while (q.next()) plan << q.value(db.engine() == Engine::SQLite ? 3 : 0).toString();
    }
    // The first rows of a table, with no condition and no sort, are read
    // as they come: at most the limit.
    static const QRegularExpression firstRows(QStringLiteral("^(?!.*\\bwhere\\b).*\\blimit \\d+$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const bool sorts = plan.join(u' ').contains(QLatin1String("TEMP B-TREE")) ||
                       plan.join(u' ').contains(QLatin1String("Sort"));
    if (firstRows.match(sql.trimmed()).hasMatch() && !sorts) return {};
    static const QRegularExpression sqliteScan(QStringLiteral("^SCAN ([A-Za-z_][A-Za-z0-9_]*)"));
    static const QRegularExpression pgScan(QStringLiteral("Seq Scan on ([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList out;
    for (const QString& line : plan) {
        const auto m = (db.engine() == Engine::SQLite ? sqliteScan : pgScan).match(line.trimmed());
        if (!m.hasMatch()) continue;
        const auto t = tables.find(m.captured(1).toLower());
        const QString table = t == tables.end() ? m.captured(1).toLower() : t->second;
        if (kHistoryTables.count(table))
            out << table + QStringLiteral(": ") + plan.join(QStringLiteral(" / "));
    }
    return out;
}

bool isRead(const QString& sql) {
    const QString s = sql.trimmed().left(6).toLower();
    return s.startsWith(QLatin1String("select")) || s.startsWith(QLatin1String("with"));
}

// An update or a delete: a write whose rows the engine finds as a read's.
bool isPlannedWrite(const QString& sql) {
    const QString s = sql.trimmed().left(6).toLower();
    return s.startsWith(QLatin1String("update")) || s.startsWith(QLatin1String("delete"));
}

// Every read of `db` while `work` runs (and, `withWrites`, every update and
// delete).
std::vector<Read> readsOf(Database& db, const std::function<void()>& work, bool withWrites = false) {
    std::vector<Read> reads;
    QString settings;
    db.setStatementObserver([&](const QString& sql, const QVariantList& values) {
        if (isSetting(sql))
            settings = sql;
        else if (isRead(sql) || (withWrites && isPlannedWrite(sql)))
            reads.push_back({sql, values, std::exchange(settings, QString())});
    });
    work();
    db.setStatementObserver({});
    return reads;
}

// Every read, update and delete of `db` while `work` runs.
std::vector<Read> readsAndWritesOf(Database& db, const std::function<void()>& work) {
    return readsOf(db, work, true);
}

// The work the engine did to answer `r`: on SQLite the virtual machine's
// steps (each row a walk visits costs some), on PostgreSQL the rows the
// scans of the executed plan produced or threw away, times their loops. Neither
// grows with the depth of an index, only with the rows visited. A write is
// undone afterwards, unchecked (it wrote nothing).
qint64 workOf(Database& db, const Read& r) {
    if (db.engine() == Engine::SQLite) {
        std::optional<Transaction> undone;
        std::optional<UncheckedWrites> unchecked;
        if (isPlannedWrite(r.sql)) {
            undone.emplace(db);
            unchecked.emplace(db);
        }
        QSqlQuery q(DatabaseProbe::connection(db));
        q.setForwardOnly(true);
        if (!q.prepare(r.sql)) throw std::runtime_error(r.sql.toStdString());
        for (const QVariant& v : r.values) q.addBindValue(v);
        if (!q.exec()) throw std::runtime_error(r.sql.toStdString());
        while (q.next()) {
        }
        const QVariant h = q.result()->handle();
        sqlite3_stmt* st = *static_cast<sqlite3_stmt* const*>(h.constData());
        const qint64 steps = st ? sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0) : 0;
        q.finish();
        unchecked.reset();
        if (undone) undone->rollback();
        return steps;
    }
    // EXPLAIN ANALYZE runs the statement: undone afterwards (a read that
    // locks its rows, FOR UPDATE, locks nothing for long).
    Transaction tx(db);
    const UncheckedWrites unchecked(db);
    if (!r.settings.isEmpty()) db.scalar(r.settings);
    QString json;
    {
        QSqlQuery q = db.run(QStringLiteral("EXPLAIN (ANALYZE, FORMAT JSON) ") + withValues(db, r));
        if (q.next()) json = q.value(0).toString();
    }
    tx.rollback();
    std::function<qint64(const QJsonObject&)> rows = [&](const QJsonObject& node) {
        const double loops = std::max(1.0, node.value(QStringLiteral("Actual Loops")).toDouble());
        // The rows read are those the scans produced or threw away, and
        // those a join threw away; a sort, a hash or an aggregate above
        // them handles the same rows again, more or less of them as the
        // planner shapes the plan. A bitmap heap scan reads the rows its
        // bitmap index scans found, counted there: of its own only those of
        // whole pages it checked.
        const QString type = node.value(QStringLiteral("Node Type")).toString();
        const bool fromBitmap = type == QLatin1String("Bitmap Heap Scan");
        const bool scan = type.endsWith(QLatin1String("Scan"));
        double own = scan && !fromBitmap ? node.value(QStringLiteral("Actual Rows")).toDouble() : 0;
        own += node.value(QStringLiteral("Rows Removed by Join Filter")).toDouble() +
               node.value(QStringLiteral("Rows Removed by Index Recheck")).toDouble();
        if (scan && !fromBitmap) own += node.value(QStringLiteral("Rows Removed by Filter")).toDouble();
        qint64 total = static_cast<qint64>(own * loops);
        for (const QJsonValue& child : node.value(QStringLiteral("Plans")).toArray())
            total += rows(child.toObject());
        return total;
    };
    const QJsonArray top = QJsonDocument::fromJson(json.toUtf8()).array();
    return top.isEmpty() ? 0 : rows(top.first().toObject().value(QStringLiteral("Plan")).toObject());
}

// The plan of `r` as the engine explains it, for a failure's message.
QString planOf(Database& db, const Read& r) {
    QStringList plan;
    Transaction tx(db);
    if (!r.settings.isEmpty()) db.scalar(r.settings);
    {
        QSqlQuery q = db.run((db.engine() == Engine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ")
                                                            : QStringLiteral("EXPLAIN ")) +
                             withValues(db, r));
        while (q.next()) plan << q.value(db.engine() == Engine::SQLite ? 3 : 0).toString().trimmed();
    }
    tx.rollback();
    return plan.join(QStringLiteral(" / "));
}

// Each distinct read once, with the work it costs now.
std::vector<std::pair<Read, qint64>> workOfEach(Database& db, const std::vector<Read>& reads) {
    std::set<QString> seen;
    std::vector<std::pair<Read, qint64>> out;
    for (const Read& r : reads)
        if (seen.insert(r.sql + u'|' + withValues(db, r)).second) out.emplace_back(r, workOf(db, r));
    return out;
}

// The reads whose work grew with the history: more than a quarter over what
// they cost on the smaller one (and past a margin that absorbs a few rows of
// the day's own growth).
QStringList grownWith(Database& db, const std::vector<std::pair<Read, qint64>>& before, const char* when) {
    const qint64 margin = db.engine() == Engine::SQLite ? 300 : 40;
    QStringList out;
    for (const auto& [r, was] : before) {
        const qint64 now = workOf(db, r);
        if (now > was + was / 4 + margin)
            out << QStringLiteral("%1: %2 -> %3 (%4)\n  %5\n  %6")
                       .arg(QString::fromLatin1(when))
                       .arg(was)
                       .arg(now)
                       .arg(db.engine() == Engine::SQLite ? QStringLiteral("passos") : QStringLiteral("linhas"))
                       .arg(r.sql, planOf(db, r));
    }
    return out;
}

class QueryPlans : public ::testing::Test {
protected:
    // The history of the fill, in 400-sale days: the first block ends three
    // days ago; the second, as long, lies before it.
    static constexpr int kPerDay = 400, kSmallShop = 12, kCustomers = 2000;
    // The history's first block (ZV_PLAN_HISTORY for a larger one, by hand).
    static int historySales() {
        const int asked = qEnvironmentVariableIntValue("ZV_PLAN_HISTORY");
        return asked > 0 ? (asked + kPerDay - 1) / kPerDay * kPerDay : 6000;
    }

    void SetUp() override {
        zvtest::prepareSuiteDatabase(*t.db);
        zvtest::prepareStationFolder(t.station.path(), t.settings);
        // The server reads no statistics of its own while the test runs:
        // the statement must hold with none (as before its autovacuum
        // reached a table) as well as with fresh ones.
        if (t.db->engine() == Engine::PostgreSQL)
            for (const QString& table : kHistoryTables)
                t.db->execute(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(table));
        // SQLite's statistics as the schema's steps left them (connections
        // closing during the test refresh them, as a station's do).
        keepStatistics(QStringLiteral("as_made"));
        // A shop of a dozen sales, the oldest of all, whose statistics were
        // read then.
        fill(oldestDay(), kSmallShop);
        zvtest::analyze(*t.db);
        keepStatistics(QStringLiteral("small"));
        zvtest::fillCustomers(*t.db, kCustomers);
        fill(closedDay());
    }

    // The day of the history the test closes (the last of the first block).
    static QDate closedDay() { return QDate::currentDate().addDays(-3); }

    static bool hasTable(Database& db, const QString& name) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = :N"), {{"N", name}})
                   .toInt() > 0;
    }
    static QStringList sqliteStatTables() {
        return {QStringLiteral("sqlite_stat1"), QStringLiteral("sqlite_stat4")};
    }
    // SQLite: a copy of the statistics as they are now, under `name`.
    void keepStatistics(const QString& name) {
        if (t.db->engine() != Engine::SQLite) return;
        for (const QString& stat : sqliteStatTables())
            if (hasTable(*t.db, stat))
                t.db->execute(QStringLiteral("CREATE TABLE zv_%1_%2 AS SELECT * FROM %1").arg(stat, name));
    }

    // A connection of its own on the test database, which reads the
    // statistics as they are now; with `kept`, SQLite's are first put back
    // to the copy of that name.
    std::shared_ptr<Database> measuring(const QString& kept = {}) {
        auto db = Database::open(t.settings);
        if (!kept.isEmpty() && db->engine() == Engine::SQLite) {
            for (const QString& stat : sqliteStatTables()) {
                if (!hasTable(*db, stat)) continue;
                db->execute(QStringLiteral("DELETE FROM %1").arg(stat));
                db->execute(QStringLiteral("INSERT INTO %1 SELECT * FROM zv_%1_%2").arg(stat, kept));
            }
            db = Database::open(t.settings);
        }
        return db;
    }

    void fill(const QDate& lastDay, int sales = historySales()) {
        zvtest::HistoryShape shape;
        shape.station = stationId();
        shape.salesPerDay = kPerDay;
        shape.xmlBytes = 600;
        shape.itemsPerSale = 3;
        shape.lastDay = lastDay;
        zvtest::fillSalesHistory(*t.db, sales, shape);
    }
    // As much history again, older than what is there (the `block`th), and
    // as many customers again, whose names no search of the test finds and
    // whose keys lie below the others (the customers added since a lookup
    // stay those the lookup saw added).
    void growTheHistory(int block) {
        fill(QDate::currentDate().addDays(-4 - (block - 1) * historySales() / kPerDay));
        std::vector<QVariantList> others;
        for (int i = 0; i < kCustomers; ++i)
            others.push_back({-(block * kCustomers + i), QStringLiteral("ZENAIDE BORGES %1-%2").arg(block).arg(i)});
        t.db->insertRows(QStringLiteral("Cli_fornec"), {QStringLiteral("ID"), QStringLiteral("Nome")}, others);
    }
    // Before every block the test may write.
    static QDate oldestDay() { return QDate::currentDate().addDays(-5 - 3 * historySales() / kPerDay); }

    TestDatabase t{zvtest::Content::Empty};
};

TEST_F(QueryPlans, TheCashiersWaitsCostTheSameWhateverTheHistory) {
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver driver(dialogs);
    ASSERT_TRUE(driver.start());
    const QString user = loginState().user;
    const QString coca =
        t.db->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :PAR1"),
                     {{"PAR1", zvtest::suiteProducts()[1].description}})
            .toString();
    standin::SefazStandIn sefaz(zvtest::sefazOptions());
    // Start-up's datasets, as the data module opens them.
    std::vector<Read> reads = readsOf(*t.db, [&] { TDM1(t.db).openAtLoad(); });
    const std::vector<Read> station = readsAndWritesOf(*DM1->Database, [&] {
        // The login with its new sale.
        completeLogin(operatorRecord());
        // Item entry, F7 and the finish, the next sale.
        driver.addItem(coca, 2);
        ASSERT_GT(driver.receive(zvtest::PayKind::Cash), 0) << dialogs.shown.join(u'|').toStdString();
        // "Nova venda" over a sale with items: it is thrown away.
        driver.addItem(coca, 1);
        completeLogin(operatorRecord());
        // The NFC-e of a sale issued online (its number, its key), then one
        // whose answer is lost: issued in contingency, and sent again once
        // the authority is back, the first note found by a consult.
        ASSERT_NO_FATAL_FAILURE(zvtest::issuingStation(t, sefaz));
        descartarNfceConsole();  // read again with the issuer's settings
        EXPECT_EQ(emitirNfceDaVenda(zvtest::threeCans(*DM1->Database)), NfceOutcome::Sent)
            << dialogs.shown.join(u'|').toStdString();
        sefaz.setMode(standin::SefazMode::lose);
        const qint64 lost = zvtest::threeCans(*DM1->Database);
        EXPECT_EQ(emitirNfceDaVenda(lost), NfceOutcome::Offline) << dialogs.shown.join(u'|').toStdString();
        sefaz.setMode(standin::SefazMode::authorise);
        EXPECT_TRUE(completarVendaEmContingencia(lost));
        NFCeEmissao again(nfceConsole());
        again.estado.lblocal = DM1->Venda["LocalXML2"].asString();
        EXPECT_EQ(again.enviar(), NfceOutcome::Sent) << dialogs.shown.join(u'|').toStdString();
        // The customer search as the operator types, from its first key: a
        // name, a phone, a mobile with punctuation.
        for (const QString& typed : {QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("mar"),
                                     QStringLiteral("maria da s"), QStringLiteral("3000123"),
                                     QStringLiteral("(44) 9123-4")}) {
            Dataset customers(DM1->Database);
            orders::searchCustomers(customers, typed);
            if (typed.front().isLetter()) {
                EXPECT_GT(customers.recordCount(), 0) << typed.toStdString();
            }
        }
        // The NFC-e numbers of a sale.
        const SerieNFCe serie{QStringLiteral("1"), 1, 65};
        ultimoNumeroDaSerie(*DM1->Database, serie);
        numeroDaVenda(*DM1->Database, serie, driver.currentSale());
        // The numbers in a state of their own: those the contingency send
        // consults and sends, those the console offers for voiding.
        numerosAConsultar(*DM1->Database, serie, driver.currentSale());
        vendasEmContingencia(*DM1->Database, serie);
        numerosAInutilizar(*DM1->Database, serie);
        // Those a stop of a station left in issue (settled at the login and
        // at the console).
        numerosEmEmissao(*DM1->Database, serie, zv::currentDateTime());
        // The closing of the day.
        const ClosingPeriod today{QDateTime(zv::currentDate(), QTime(0, 0)),
                                  QDateTime(zv::currentDate(), QTime(23, 59, 59))};
        paymentSums(*DM1->Database, user, today);
        periodSales(*DM1->Database, user, today);
        rebuildRanking(*DM1->Database, user, today);
        // The closing of a whole day of the history as the manager waits for
        // it (the period's OK, the run, both reports): a day of many sales
        // with sales made before it and after it.
        const QDate past = closedDay();
        const ClosingPeriod day{QDateTime(past, QTime(0, 0)), QDateTime(past, QTime(23, 59, 59))};
        dialogs.password = QStringLiteral("1234");  // the cashier's own
        ClosingScreenHooks hooks;
        hooks.reports = [&](const ClosingResult& r) { produceClosingReports(day, user, r); };
        ASSERT_TRUE(prepareClosing(day)) << dialogs.shown.join(u'|').toStdString();
        ASSERT_TRUE(runClosing(day, QString(), hooks)) << dialogs.shown.join(u'|').toStdString();
        EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Vendas detectadas: %1").arg(kPerDay)))
            << dialogs.shown.join(u'|').toStdString();
        clearProgramEnding();
        // The sales offered back as not finished, one of them with its note
        // answered and its record never written (the station stopped
        // between the two).
        {
            const UncheckedWrites stopped(*DM1->Database);
            DM1->Database->execute(
                QStringLiteral("update Venda set Status = :S, Transmitido = NULL, Estacao = :E where Codigo = :C"),
                {{"S", status::kNfceEnviada}, {"E", stationId()}, {"C", lost}});
        }
        const std::vector<InterruptedSale> offered = interruptedSales(*DM1->Database);
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const InterruptedSale& s) { return s.code == lost; }));
    });
    descartarNfceConsole();
    secret::setKeyFile({});
    reads.insert(reads.end(), station.begin(), station.end());
    ASSERT_GT(reads.size(), 30u);

    const bool sqlite = t.db->engine() == Engine::SQLite;
    QStringList grown;
    int block = 2;
    if (!sqlite) {
        // The statistics of the small shop, from the history to twice it.
        const auto small = workOfEach(*measuring(), reads);
        growTheHistory(block++);
        grown += grownWith(*measuring(), small, "estatísticas de uma loja pequena");
        // Then those a server's autovacuum would have read by now.
        zvtest::analyze(*t.db);
    }
    const auto before = workOfEach(*measuring(sqlite ? QStringLiteral("as_made") : QString()), reads);
    zvtest::analyze(*t.db);
    keepStatistics(QStringLiteral("half"));
    growTheHistory(block);
    if (sqlite) {
        grown += grownWith(*measuring(QStringLiteral("as_made")), before, "sem estatísticas");
        grown += grownWith(*measuring(QStringLiteral("small")), before, "estatísticas de uma loja pequena");
    }
    grown += grownWith(*measuring(sqlite ? QStringLiteral("half") : QString()), before, "estatísticas antigas");
    zvtest::analyze(*t.db);
    auto analysed = measuring();
    Database& db = *analysed;
    grown += grownWith(db, before, "estatísticas novas");
    EXPECT_TRUE(grown.isEmpty()) << zvtest::engineLabel() << ": " << grown.size() << " de " << before.size()
                                 << " comandos crescem com o histórico:\n"
                                 << grown.join(QStringLiteral("\n")).toStdString();

    // With the statistics read, no plan walks a whole history table.
    QStringList scans;
    for (const auto& [r, work] : before)
        for (const QString& scan : scannedHistory(db, r)) scans << scan + QStringLiteral("\n  ") + r.sql;
    EXPECT_TRUE(scans.isEmpty()) << zvtest::engineLabel() << ":\n"
                                 << scans.join(QStringLiteral("\n")).toStdString();
}

// The closing finds a day's sales through their date alone: a sale of the
// shop's first day received on the closed day (a tab opened long ago, its
// code among the oldest) costs the day's closing what another sale of the
// day costs, with the statistics of the small shop and with fresh ones.
TEST_F(QueryPlans, TheClosingOfADayReadsThatDayWhateverItsSalesCodes) {
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver driver(dialogs);
    ASSERT_TRUE(driver.start());
    const QString user = loginState().user;
    const QDate past = closedDay();
    const ClosingPeriod day{QDateTime(past, QTime(0, 0)), QDateTime(past, QTime(23, 59, 59))};
    const QVariant registerId =
        t.db->scalar(QStringLiteral("select max(ID) from AberturaCaixa where Usuario = :U"), {{"U", user}});
    dialogs.password = QStringLiteral("1234");  // the cashier's own
    // The reads of the day's closing (the period's OK, the run, both
    // reports), the register open again and a new sale current before it.
    const auto closingReads = [&](int sales) {
        completeLogin(operatorRecord());
        {
            // Undone by hand, as no road of the program undoes a closing.
            const UncheckedWrites reopened(*t.db);
            t.db->execute(QStringLiteral("delete from FechamentoCaixa"));
            t.db->execute(QStringLiteral("update AberturaCaixa set Status = :S where ID = :C"),
                          {{"S", QStringLiteral("Aberto")}, {"C", registerId}});
        }
        DM1->openCashRegisterQuery(user);
        dialogs.shown.clear();
        ClosingScreenHooks hooks;
        hooks.reports = [&](const ClosingResult& r) { produceClosingReports(day, user, r); };
        bool closed = false;
        const std::vector<Read> reads = readsOf(*DM1->Database, [&] {
            closed = prepareClosing(day) && runClosing(day, QString(), hooks).has_value();
        });
        EXPECT_TRUE(closed) << dialogs.shown.join(u'|').toStdString();
        EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Vendas detectadas: %1").arg(sales)))
            << dialogs.shown.join(u'|').toStdString();
        clearProgramEnding();
        return reads;
    };
    const auto total = [](const std::vector<std::pair<Read, qint64>>& work) {
        qint64 sum = 0;
        for (const auto& [r, w] : work) sum += w;
        return sum;
    };
    // The reads that cost most, with their plans, for a failure's message.
    const auto costliest = [&](Database& db, std::vector<std::pair<Read, qint64>> work) {
        std::sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList out;
        for (size_t i = 0; i < std::min<size_t>(3, work.size()); ++i)
            out << QStringLiteral("%1: %2\n  %3").arg(work[i].second).arg(work[i].first.sql, planOf(db, work[i].first));
        return out.join(u'\n');
    };

    const std::vector<Read> theDay = closingReads(kPerDay);
    {
        // The shop's first sale received on the day.
        const UncheckedWrites received(*t.db);
        t.db->execute(QStringLiteral("update Venda set Data = :D where Codigo = (select min(Codigo) from Venda)"),
                      {{"D", QDateTime(past, QTime(12, 0))}});
    }
    const std::vector<Read> withTheTab = closingReads(kPerDay + 1);
    for (const char* statistics : {"estatísticas de uma loja pequena", "estatísticas novas"}) {
        if (std::string(statistics) == "estatísticas novas") zvtest::analyze(*t.db);
        auto db = measuring(t.db->engine() == Engine::SQLite && std::string(statistics) != "estatísticas novas"
                                ? QStringLiteral("small")
                                : QString());
        const auto alone = workOfEach(*db, theDay);
        const auto tab = workOfEach(*db, withTheTab);
        const qint64 margin = db->engine() == Engine::SQLite ? 3000 : 400;
        EXPECT_LE(total(tab), total(alone) + total(alone) / 10 + margin)
            << zvtest::engineLabel() << ", " << statistics << ": " << total(alone) << " -> " << total(tab) << "\n"
            << costliest(*db, tab).toStdString();
        if (db->engine() != Engine::PostgreSQL) continue;
        // The payment rows that hold money are read from their own index,
        // never through an index of every payment row (nor the whole
        // table), with the statistics of the small shop as with fresh ones.
        int moneyReads = 0;
        for (const Read& r : withTheTab) {
            if (!r.sql.contains(QLatin1String("p.Valor <> 0"))) continue;
            ++moneyReads;
            const QString plan = planOf(*db, r);
            EXPECT_TRUE(plan.contains(QLatin1String("ix_pagamentos_numvenda_valor")))
                << statistics << ": " << plan.toStdString();
            for (const char* other :
                 {"ix_pagamentos_numvenda on", "ix_pagamentos_numvenda_forma", "Seq Scan on pagamentos"})
                EXPECT_FALSE(plan.contains(QLatin1String(other))) << statistics << ": " << plan.toStdString();
        }
        EXPECT_EQ(moneyReads, 2) << statistics;  // the period's OK and the run
    }
}

// The one read of the customer search for each typed text (part of a name,
// part of a phone, a mobile with punctuation), on the suite's database with
// 2,000 customers.
std::vector<std::pair<QString, Read>> customerSearchReads(TestDatabase& t) {
    zvtest::prepareSuiteDatabase(*t.db);
    zvtest::fillCustomers(*t.db, 2000);
    zvtest::analyze(*t.db);
    std::vector<std::pair<QString, Read>> out;
    for (const QString& typed :
         {QStringLiteral("maria da s"), QStringLiteral("3000123"), QStringLiteral("(44) 9123-4")}) {
        Dataset customers(t.db);
        std::vector<Read> reads = readsOf(*t.db, [&] { orders::searchCustomers(customers, typed); });
        // The reads of the customers (on PostgreSQL a setting of the
        // planner's comes before).
        reads.erase(std::remove_if(reads.begin(), reads.end(),
                                   [](const Read& r) { return !r.sql.contains(QLatin1String("Cli_fornec")); }),
                    reads.end());
        EXPECT_EQ(reads.size(), 1u) << typed.toStdString();
        if (!reads.empty()) out.emplace_back(typed, reads.front());
    }
    return out;
}

// The customer search as the operator types it (part of a name, part of a
// phone, a mobile with punctuation): on PostgreSQL the trigram indexes of
// the folded name and of the phones can answer it: with whole-table and
// whole-index walks refused (the planner may prefer them on a small test
// table), its plan still reads Cli_fornec through them.
TEST(CustomerSearchPlan, TheTypedTextIsFoundThroughTheTrigramIndexes) {
    if (zvtest::testEngine() != Engine::PostgreSQL) GTEST_SKIP() << "SQLite: o teste seguinte";
    TestDatabase t{zvtest::Content::Empty};
    const std::vector<std::pair<QString, Read>> searches = customerSearchReads(t);
    ASSERT_EQ(t.db->scalar(QStringLiteral("select count(*) from pg_extension where extname = 'pg_trgm'"))
                  .toLongLong(),
              1);
    for (const auto& [typed, read] : searches) {
        QStringList plan;
        {
            Transaction tx(*t.db);
            t.db->execute(QStringLiteral("SET LOCAL enable_seqscan = off"));
            t.db->execute(QStringLiteral("SET LOCAL enable_indexscan = off"));
            QSqlQuery q = t.db->run(QStringLiteral("EXPLAIN ") + withValues(*t.db, read));
            while (q.next()) plan << q.value(0).toString();
            tx.rollback();
        }
        const QString text = plan.join(QStringLiteral(" / "));
        EXPECT_FALSE(text.contains(QLatin1String("Seq Scan")))
            << typed.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("_trgm")))
            << typed.toStdString() << ": " << text.toStdString();
    }
}

// The customer search of each text of `typed` on 2,000 customers, each
// one read (of the customers' table alone when `customersOnly`), its list
// looked at by `list`; then 4,000 customers whose names hold none of the
// texts are added, and none of those reads may cost more. SQLite without
// statistics; PostgreSQL with those its autovacuum would have read.
void expectSearchesIgnoreOtherCustomers(std::initializer_list<const char*> typed, bool customersOnly,
                                        const std::function<void(const QString&, const Dataset&)>& list) {
    TestDatabase t{zvtest::Content::Empty};
    zvtest::prepareSuiteDatabase(*t.db);
    zvtest::fillCustomers(*t.db, 2000);
    if (t.db->engine() == Engine::PostgreSQL) zvtest::analyze(*t.db);
    std::vector<Read> reads;
    for (const char* text : typed) {
        const QString typedText = QString::fromUtf8(text);
        Dataset customers(t.db);
        std::vector<Read> one = readsOf(*t.db, [&] { orders::searchCustomers(customers, typedText); });
        if (customersOnly)
            one.erase(std::remove_if(one.begin(), one.end(),
                                     [](const Read& r) { return !r.sql.contains(QLatin1String("Cli_fornec")); }),
                      one.end());
        EXPECT_EQ(one.size(), 1u) << text;
        list(typedText, customers);
        reads.insert(reads.end(), one.begin(), one.end());
    }
    const auto before = workOfEach(*t.db, reads);
    std::vector<QVariantList> others;
    for (int i = 0; i < 4000; ++i) others.push_back({QStringLiteral("ZENAIDE BORGES %1").arg(i)});
    t.db->insertRows(QStringLiteral("Cli_fornec"), {QStringLiteral("Nome")}, others);
    const QStringList grown = grownWith(*t.db, before, "mais clientes");
    EXPECT_TRUE(grown.isEmpty()) << zvtest::engineLabel() << ":\n" << grown.join(QStringLiteral("\n")).toStdString();
}

// The first keys of the customer search (one or two characters) read the
// names that begin with them through an index.
TEST(CustomerSearchPlan, TheFirstKeysReadOnlyTheNamesThatBeginWithThem) {
    expectSearchesIgnoreOtherCustomers({"m", "MA", "jo"}, false, [](const QString& typed, const Dataset& customers) {
        EXPECT_GT(customers.recordCount(), 0) << typed.toStdString();
    });
}

// A longer text (part of a name, of a phone, a mobile with punctuation)
// lists the first customers that hold it by name, found through the
// trigram indexes.
TEST(CustomerSearchPlan, ALongerTextReadsOnlyTheCustomersThatHoldIt) {
    expectSearchesIgnoreOtherCustomers({"maria da s", "3000123", "(44) 9123-4", "mar"}, true,
                                       [](const QString& typed, const Dataset& customers) {
                                           EXPECT_LE(customers.recordCount(), orders::kSearchRows)
                                               << typed.toStdString();
                                       });
}

// On SQLite the same searches read the trigram full-text table of the
// customers and, of Cli_fornec, the rows it names (by their key) and the
// partial index of the names beyond the triggers' fold: never every customer.
TEST(CustomerSearchPlan, OnSqliteTheTypedTextIsFoundThroughTheFullTextTable) {
    if (zvtest::testEngine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL: o teste anterior";
    TestDatabase t{zvtest::Content::Empty};
    for (const auto& [typed, read] : customerSearchReads(t)) {
        QStringList plan;
        QSqlQuery q = t.db->run(QStringLiteral("EXPLAIN QUERY PLAN ") + withValues(*t.db, read));
        while (q.next()) plan << q.value(3).toString().trimmed();
        const QString text = plan.join(QStringLiteral(" / "));
        static const QRegularExpression fullText(
            QStringLiteral("^SCAN Cli_fornec_busca VIRTUAL TABLE INDEX \\d+:M"));
        EXPECT_TRUE(std::any_of(plan.begin(), plan.end(),
                                [](const QString& line) { return fullText.match(line).hasMatch(); }))
            << typed.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH Cli_fornec USING INTEGER PRIMARY KEY (rowid=?)")))
            << typed.toStdString() << ": " << text.toStdString();
        for (const QString& line : plan) {
            if (line.startsWith(QLatin1String("SCAN Cli_fornec")) &&
                !line.startsWith(QLatin1String("SCAN Cli_fornec_busca"))) {
                EXPECT_EQ(line,
                          QStringLiteral("SCAN Cli_fornec USING COVERING INDEX ix_cli_fornec_nome_sem_dobra"))
                    << typed.toStdString() << ": " << text.toStdString();
            }
        }
    }
}

// The rows a table's statistics describe (SQLite), 0 when it has none.
qint64 describedRows(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("select coalesce(max(CAST(stat AS INTEGER)), 0) from sqlite_stat1 where tbl = :T"),
                     {{"T", table}})
        .toLongLong();
}

// A database whose statistics were read when it held a dozen sales, and
// whose history came in afterwards.
void outgrownStatistics(TestDatabase& t) {
    zvtest::prepareSuiteDatabase(*t.db);
    zvtest::prepareStationFolder(t.station.path(), t.settings);
    zvtest::HistoryShape shape;
    shape.station = stationId();
    shape.lastDay = QDate::currentDate().addDays(-30);
    zvtest::fillSalesHistory(*t.db, 12, shape);
    zvtest::analyze(*t.db);
    ASSERT_EQ(describedRows(*t.db, QStringLiteral("Venda")), 12);
    shape.lastDay = QDate::currentDate().addDays(-2);
    zvtest::fillSalesHistory(*t.db, 3000, shape);
}

const char* const kOutgrown[] = {"Venda", "VendaDados", "pagamentos", "autosenha", "NFCEletr"};

// A station whose statistics were read when it held a dozen sales, and whose
// history came in afterwards, reads them again as it starts: the tables that
// grew well past them, and only those, within start-up's bound; those the
// bound left (a machine under load) are read while the station runs, until
// none is left.
TEST(StationStatistics, StartUpReadsAgainTheStatisticsTheHistoryOutgrew) {
    if (zvtest::testEngine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL: o servidor lê as estatísticas";
    TestDatabase t{zvtest::Content::Empty};
    ASSERT_NO_FATAL_FAILURE(outgrownStatistics(t));
    const qint64 methods = describedRows(*t.db, QStringLiteral("TabFormas"));

    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver driver(dialogs);
    ASSERT_TRUE(driver.start()) << dialogs.shown.join(u'|').toStdString();
    if (StatisticsCatchUp* later = DM1->statisticsLeft.get()) {
        // Start-up's bound passed with tables left: the station reads them
        // at its timer's ticks (run here one after the other).
        EXPECT_TRUE(later->running());
        for (int tick = 0; tick < 20 && later->pending(); ++tick) later->runOnce();
        EXPECT_FALSE(later->pending());
        EXPECT_FALSE(later->running());
    }
    EXPECT_TRUE(DM1->Database->statisticsBehind().isEmpty()) << DM1->Database->statisticsBehind().join(u',').toStdString();
    for (const char* grown : kOutgrown)
        EXPECT_GT(describedRows(*t.db, QString::fromLatin1(grown)), 1500) << grown;
    EXPECT_EQ(describedRows(*t.db, QStringLiteral("TabFormas")), methods);
}

// Another station's lock is waited for only within the bound, and then
// nothing is read: the tables are left behind, never skipped for good. Read
// again later while the lock is still held, nothing again, and the next
// bound is longer; the lock gone, the next tick reads them all and the timer
// stops.
TEST(StationStatistics, TheStatisticsABoundLeftAreReadLaterWhileTheStationRuns) {
    if (zvtest::testEngine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL: o servidor lê as estatísticas";
    TestDatabase t{zvtest::Content::Empty};
    ASSERT_NO_FATAL_FAILURE(outgrownStatistics(t));
    StatisticsCatchUp later(t.db, 100);
    {
        auto other = t.connect();
        Transaction writing(*other);
        other->execute(QStringLiteral("update Empresa set Fone1 = Fone1"));
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(t.db->refreshGrownStatistics(100).isEmpty());
        EXPECT_LT(waited.elapsed(), kSqliteLockWaitMs);
        EXPECT_EQ(describedRows(*t.db, QStringLiteral("Venda")), 12);
        EXPECT_FALSE(t.db->statisticsBehind().isEmpty());

        later.start();
        EXPECT_TRUE(later.running());
        EXPECT_TRUE(later.runOnce().isEmpty());
        EXPECT_TRUE(later.pending());
        EXPECT_TRUE(later.running());
        EXPECT_EQ(later.budgetMs(), 200);
        writing.rollback();
    }
    // No tick inside a transaction of the station's.
    {
        Transaction busy(*t.db);
        EXPECT_TRUE(later.runOnce().isEmpty());
        EXPECT_EQ(later.budgetMs(), 200);
        busy.rollback();
    }
    QStringList read;
    for (int tick = 0; tick < 20 && later.pending(); ++tick) read += later.runOnce();
    EXPECT_FALSE(later.pending());
    EXPECT_FALSE(later.running());
    for (const char* grown : kOutgrown) {
        EXPECT_TRUE(read.contains(QString::fromLatin1(grown))) << grown << ": " << read.join(u',').toStdString();
        EXPECT_GT(describedRows(*t.db, QString::fromLatin1(grown)), 1500) << grown;
    }
    EXPECT_TRUE(t.db->statisticsBehind().isEmpty()) << t.db->statisticsBehind().join(u',').toStdString();
}

// A table the schema's analysis found empty has no statistics at all: once
// it holds the history, the start-up reads them with those the history
// outgrew; one without statistics that holds a few rows is not among them.
TEST(StationStatistics, StartUpReadsTheStatisticsOfATableThatHadNone) {
    if (zvtest::testEngine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL: o servidor lê as estatísticas";
    TestDatabase t{zvtest::Content::Empty};
    ASSERT_NO_FATAL_FAILURE(outgrownStatistics(t));
    for (const char* none : {"NFCEletr", "TabFormas"})
        t.db->execute(QStringLiteral("delete from sqlite_stat1 where tbl = :T"),
                      {{"T", QString::fromLatin1(none)}});
    ASSERT_EQ(describedRows(*t.db, QStringLiteral("NFCEletr")), 0);
    EXPECT_TRUE(t.db->statisticsBehind().contains(QStringLiteral("NFCEletr")))
        << t.db->statisticsBehind().join(u',').toStdString();
    EXPECT_FALSE(t.db->statisticsBehind().contains(QStringLiteral("TabFormas")));

    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver driver(dialogs);
    ASSERT_TRUE(driver.start()) << dialogs.shown.join(u'|').toStdString();
    if (StatisticsCatchUp* later = DM1->statisticsLeft.get())
        for (int tick = 0; tick < 20 && later->pending(); ++tick) later->runOnce();
    EXPECT_TRUE(DM1->Database->statisticsBehind().isEmpty())
        << DM1->Database->statisticsBehind().join(u',').toStdString();
    for (const char* grown : kOutgrown)
        EXPECT_GT(describedRows(*t.db, QString::fromLatin1(grown)), 1500) << grown;
}

}  // namespace
