// The statements a cashier waits for read the shop's history through its
// indexes: a station on a database with weeks of finished sales (and the
// statistics read) starts, logs in, sells, receives, starts the next sale,
// throws an open sale away, takes NFC-e numbers and sums its closing; every
// read it sends is explained by the engine (EXPLAIN QUERY PLAN on SQLite,
// EXPLAIN on PostgreSQL), and none may scan a table that grows with the
// history. A change that loses an index, or a query the planner can no
// longer serve from one, fails here.
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/dm1.h"
#include "app/login.h"
#include "app/login_state.h"
#include "nfce/nfce_numbering.h"
#include "orders/customers.h"
#include "payment/cash_closing.h"
#include "platform/clock.h"
#include "platform/db/dataset.h"
#include "platform/station.h"
#include "station_driver.h"
#include "support/sales_history.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// The tables that grow with every sale (those the history fill writes).
const std::set<QString> kHistoryTables{
    "venda",        "vendadados",       "pagamentos",        "contasreceber",
    "lancbancario", "historicosistema", "historicoestoques", "lancamentosestoques",
    "nfceletr"};

struct Read {
    QString sql;
    QVariantList values;
};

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
            out += db.qt().driver()->formatValue(f);
        } else {
            out += c;
        }
    }
    return out;
}

// The tables a statement names, by themselves and by their aliases.
std::map<QString, QString> tablesOf(const QString& sql) {
    static const QRegularExpression from(
        QStringLiteral(
            "\\b(?:from|join)\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(?:as\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"),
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

// Every read of `db` while `work` runs.
std::vector<Read> readsOf(Database& db, const std::function<void()>& work) {
    std::vector<Read> reads;
    db.setStatementObserver([&](const QString& sql, const QVariantList& values) {
        if (isRead(sql)) reads.push_back({sql, values});
    });
    work();
    db.setStatementObserver({});
    return reads;
}

class QueryPlans : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::prepareSuiteDatabase(*t.db);
        zvtest::prepareStationFolder(t.station.path(), t.settings);
        zvtest::fillCustomers(*t.db, 2000);
        zvtest::HistoryShape shape;
        shape.station = stationId();
        shape.salesPerDay = 400;
        shape.xmlBytes = 600;
        shape.itemsPerSale = 3;
        shape.lastDay = QDate::currentDate().addDays(-3);
        zvtest::fillSalesHistory(*t.db, 12000, shape);
        zvtest::analyze(*t.db);
    }

    TestDatabase t{zvtest::Content::Empty};
};

TEST_F(QueryPlans, TheCashiersWaitsReadTheHistoryThroughIndexes) {
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver driver(dialogs);
    ASSERT_TRUE(driver.start());
    const QString user = loginState().user;
    const QString coca =
        t.db->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :PAR1"),
                     {{"PAR1", zvtest::suiteProducts()[1].description}})
            .toString();
    // Start-up's datasets, as the data module opens them.
    std::vector<Read> reads = readsOf(*t.db, [&] { TDM1(t.db).openAtLoad(); });
    const std::vector<Read> station = readsOf(*DM1->Database, [&] {
        // The login with its new sale.
        completeLogin(operatorRecord());
        // Item entry, F7 and the finish, the next sale.
        driver.addItem(coca, 2);
        ASSERT_GT(driver.receive(zvtest::PayKind::Cash), 0) << dialogs.shown.join(u'|').toStdString();
        // "Nova venda" over a sale with items: it is thrown away.
        driver.addItem(coca, 1);
        completeLogin(operatorRecord());
        // The NFC-e numbers of a sale.
        const SerieNFCe serie{QStringLiteral("1"), 1, 65};
        ultimoNumeroDaSerie(*DM1->Database, serie);
        numeroDaVenda(*DM1->Database, serie, driver.currentSale());
        // The numbers in a state of their own: those the contingency send
        // consults and sends, those the console offers for voiding.
        numerosAConsultar(*DM1->Database, serie, driver.currentSale());
        vendasEmContingencia(*DM1->Database, serie);
        numerosAInutilizar(*DM1->Database, serie);
        // The closing of the day.
        const ClosingPeriod today{QDateTime(zv::currentDate(), QTime(0, 0)),
                                  QDateTime(zv::currentDate(), QTime(23, 59, 59))};
        paymentSums(*DM1->Database, user, today);
        periodSales(*DM1->Database, user, today);
        rebuildRanking(*DM1->Database, user, today);
    });
    reads.insert(reads.end(), station.begin(), station.end());
    ASSERT_GT(reads.size(), 30u);
    std::set<QString> seen;
    QStringList scans;
    for (const Read& r : reads) {
        if (!seen.insert(r.sql).second) continue;
        for (const QString& s : scannedHistory(*DM1->Database, r))
            scans << s + QStringLiteral("\n  ") + r.sql;
    }
    EXPECT_TRUE(scans.isEmpty()) << zvtest::engineLabel() << ":\n"
                                 << scans.join(QStringLiteral("\n")).toStdString();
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
        const std::vector<Read> reads = readsOf(*t.db, [&] { orders::searchCustomers(customers, typed); });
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

}  // namespace
