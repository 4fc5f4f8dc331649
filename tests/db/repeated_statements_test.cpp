// A statement a connection runs again and again (on PostgreSQL kept
// prepared from its second run on) reads the tables as they are at each
// run: after another station adds a column to the table it reads, drops the
// table and makes it again with other columns, inside a transaction that is
// then run again, after a transaction rolled back or refused, and after the
// connection's own changes to the tables. The statements kept on the server
// stay few, however many the connection runs.
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>

#include "platform/db/db_error.h"
#include "test_db.h"
#include "trickle_proxy.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class RepeatedStatements : public ::testing::Test {
protected:
    void SetUp() override {
        t.db->execute(QStringLiteral("create table rep_itens (id integer primary key, nome varchar(20))"));
        t.db->execute(QStringLiteral("insert into rep_itens (id, nome) values (1, 'um'), (2, 'dois')"));
        other = t.connect();
    }

    // `select *` of the row `id`, run as a station runs it: its columns'
    // names, in order, and the row's name.
    std::pair<QStringList, QString> row(Database& db, int id) {
        QSqlQuery q = db.run(QStringLiteral("select * from rep_itens where id = :ID"), {{"ID", id}});
        QStringList names;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) names << r.fieldName(i).toLower();
        EXPECT_TRUE(q.next());
        return {names, q.value(1).toString()};
    }

    // Runs the read until it is kept for its next run.
    void runOften(Database& db) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(row(db, 1).second, QStringLiteral("um"));
    }

    TestDatabase t;
    std::shared_ptr<Database> other;
};

}  // namespace

TEST_F(RepeatedStatements, AColumnAddedByAnotherStationIsReadAtTheNextRun) {
    runOften(*t.db);
    other->execute(QStringLiteral("alter table rep_itens add column preco integer"));
    const auto [names, name] = row(*t.db, 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("id"), QStringLiteral("nome"), QStringLiteral("preco")}));
    EXPECT_EQ(name, QStringLiteral("dois"));
    // And again, kept on the table as it is now.
    EXPECT_EQ(row(*t.db, 1).first.size(), 3);
    EXPECT_EQ(row(*t.db, 1).second, QStringLiteral("um"));
}

TEST_F(RepeatedStatements, ATableMadeAgainWithOtherColumnsIsReadAsItIsNow) {
    runOften(*t.db);
    other->execute(QStringLiteral("drop table rep_itens"));
    other->execute(QStringLiteral("create table rep_itens (id integer primary key, nome varchar(20), "
                                  "quantidade integer)"));
    other->execute(QStringLiteral("insert into rep_itens (id, nome, quantidade) values (1, 'novo', 5)"));
    for (int i = 0; i < 3; ++i) {
        const auto [names, name] = row(*t.db, 1);
        EXPECT_EQ(names.size(), 3);
        EXPECT_EQ(name, QStringLiteral("novo"));
    }
}

TEST_F(RepeatedStatements, AChangedTableInsideATransactionRunsTheWorkAgainOnTheTableAsItIsNow) {
    runOften(*t.db);
    other->execute(QStringLiteral("alter table rep_itens add column preco integer"));
    int runs = 0;
    QStringList seen;
    runTransaction(*t.db, [&] {
        ++runs;
        t.db->execute(QStringLiteral("update rep_itens set nome = :N where id = 2"), {{"N", QStringLiteral("dois")}});
        seen = row(*t.db, 1).first;
        t.db->execute(QStringLiteral("update rep_itens set nome = :N where id = 2"), {{"N", QStringLiteral("2")}});
    });
    EXPECT_EQ(seen.size(), 3);
    EXPECT_GE(runs, 1);
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(row(*t.db, 2).second, QStringLiteral("2"));
    // Outside runTransaction the operator is told to try again, and trying
    // again works.
    other->execute(QStringLiteral("alter table rep_itens add column custo integer"));
    bool told = false;
    try {
        Transaction tx(*t.db);
        seen = row(*t.db, 1).first;
        tx.commit();
    } catch (const DbError& e) {
        told = true;
        EXPECT_TRUE(e.isConflict()) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Tente de novo"))) << e.message().toStdString();
    }
    if (!told) {
        EXPECT_EQ(seen.size(), 4);
    }
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(row(*t.db, 1).first.size(), 4);
}

TEST_F(RepeatedStatements, AfterATransactionRolledBackOrRefusedTheStatementsRunOn) {
    const QString put = QStringLiteral("insert into rep_itens (id, nome) values (:ID, :N)");
    {
        Transaction tx(*t.db);
        for (int id = 10; id < 13; ++id) t.db->execute(put, {{"ID", id}, {"N", QStringLiteral("x")}});
        runOften(*t.db);
        tx.rollback();
    }
    runOften(*t.db);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from rep_itens")).toInt(), 2);
    // A kept insert refused (the key taken) inside a transaction: the
    // transaction goes, the statements do not.
    {
        Transaction tx(*t.db);
        t.db->execute(put, {{"ID", 20}, {"N", QStringLiteral("y")}});
        EXPECT_THROW(t.db->execute(put, {{"ID", 1}, {"N", QStringLiteral("z")}}), DbError);
    }
    EXPECT_EQ(t.db->transactionDepth(), 0);
    for (int id = 30; id < 33; ++id) t.db->execute(put, {{"ID", id}, {"N", QStringLiteral("w")}});
    runOften(*t.db);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from rep_itens")).toInt(), 5);
}

TEST_F(RepeatedStatements, TheConnectionsOwnChangeOfATableIsReadAtOnce) {
    runOften(*t.db);
    t.db->execute(QStringLiteral("alter table rep_itens add column preco integer"));
    t.db->forgetTables();
    EXPECT_EQ(row(*t.db, 1).first.size(), 3);
    t.db->execute(QStringLiteral("alter table rep_itens drop column preco"));
    EXPECT_EQ(row(*t.db, 1).first.size(), 2);
    EXPECT_EQ(row(*t.db, 2).second, QStringLiteral("dois"));
}

#ifdef ZV_TEST_PG
namespace {

QStringList* qtMessages = nullptr;

// What Qt (its drivers) said while `work` ran.
QStringList qtMessagesDuring(const std::function<void()>& work) {
    QStringList said;
    qtMessages = &said;
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (qtMessages) *qtMessages << m;
    });
    work();
    qInstallMessageHandler(before);
    qtMessages = nullptr;
    return said;
}

}  // namespace

// A connection that ends (the program's end), or whose session is lost and
// made again, leaves nothing for the driver to free over a closed
// connection: the statements it kept go with their session, without the
// driver's "Unable to free statement: connection pointer is NULL".
TEST_F(RepeatedStatements, TheStatementsKeptGoWithTheirSessionAndTheDriverSaysNothing) {
    {
        std::shared_ptr<Database> db = t.connect();
        runOften(*db);
        EXPECT_EQ(qtMessagesDuring([&] { db.reset(); }), QStringList()) << "the program's end";
    }
    std::shared_ptr<Database> db = t.connect();
    runOften(*db);
    const QVariant pid = db->scalar(QStringLiteral("select pg_backend_pid()"));
    other->scalar(QStringLiteral("select pg_terminate_backend(:P)"), {{"P", pid}});
    const QStringList said = qtMessagesDuring([&] {
        try {
            row(*db, 1);
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection) << e.message().toStdString();
        }
        // Made again by the next statement.
        EXPECT_EQ(row(*db, 1).second, QStringLiteral("um"));
        db.reset();
    });
    EXPECT_TRUE(said.filter(QStringLiteral("free statement")).isEmpty()) << said.join(u'|').toStdString();
}

// Each statement kept is one prepared statement on the server, freed when
// more are kept than a sale needs or when the tables change.
TEST_F(RepeatedStatements, TheStatementsKeptOnTheServerStayFew) {
    const QString kept = QStringLiteral("select count(*) from pg_prepared_statements");
    const int before = t.db->scalar(kept).toInt();
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 500; ++i)
            t.db->scalar(QStringLiteral("select id from rep_itens where id = :ID and %1 = %1").arg(i), {{"ID", 1}});
    const int after = t.db->scalar(kept).toInt();
    EXPECT_LE(after - before, 250);
    EXPECT_GT(after - before, 0) << "no statement was kept";
    t.db->execute(QStringLiteral("alter table rep_itens add column preco integer"));
    EXPECT_LE(t.db->scalar(kept).toInt(), before + 1);
}

// A read is one exchange with the server, from its first run for a
// statement without values, once kept for one with values: the driver asks
// nothing more of the tables its columns come from. The rows a write
// returns are the rows it touched.
TEST_F(RepeatedStatements, AReadIsOneExchangeWithTheServer) {
    zvtest::TrickleProxy proxy(t.settings.host, t.settings.port);
    auto db = Database::open(proxy.settingsThrough(t.settings));
    struct Case {
        const char* name;
        int runsBefore;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"sem valores", 0,
         [&] {
             QSqlQuery q = db->run(QStringLiteral("select * from rep_itens order by id"));
             EXPECT_EQ(q.record().count(), 2);
             int rows = 0;
             while (q.next()) ++rows;
             EXPECT_EQ(rows, 2);
         }},
        {"com valores", 2,
         [&] { EXPECT_EQ(row(*db, 2), (std::pair{QStringList{"id", "nome"}, QString("dois")})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < c.runsBefore; ++run) c.read();
        const int before = proxy.exchanges();
        c.read();
        EXPECT_EQ(proxy.exchanges() - before, 1);
    }
    EXPECT_EQ(db->execute(QStringLiteral("update rep_itens set nome = nome || :S returning id"), {{"S", "!"}}), 2);
    EXPECT_EQ(db->execute(QStringLiteral("update rep_itens set nome = :S where id > :ID returning id"),
                          {{"S", "x"}, {"ID", 5}}),
              0);
}
#endif
