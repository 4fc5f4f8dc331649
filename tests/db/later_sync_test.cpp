// The commits of a road synced together (LaterSync): they are commits like
// any other for every connection, the log is synced when asked and at the
// end of the road, and every commit is synced by itself again afterwards.
#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

int synchronousSetting(Database& db) { return db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(); }

constexpr int kNormal = 1, kFull = 2;

class LaterSyncs : public ::testing::Test {
protected:
    void SetUp() override {
        t.db->execute(QStringLiteral("create table Passos (Texto varchar(20))"));
    }
    void step(const QString& text) {
        runTransaction(*t.db, [&] {
            t.db->execute(QStringLiteral("insert into Passos (Texto) values (:T)"), {{"T", text}});
        });
    }
    int steps(Database& db) { return db.scalar(QStringLiteral("select count(*) from Passos")).toInt(); }

    TestDatabase t{zvtest::Content::Empty};
};

TEST_F(LaterSyncs, TheRoadsCommitsAreCommitsForEveryConnection) {
    auto other = t.connect();
    {
        const LaterSync later(*t.db);
        step(QStringLiteral("cabeçalho"));
        step(QStringLiteral("número"));
        EXPECT_EQ(steps(*other), 2);
        EXPECT_NO_THROW(t.db->syncCommitted());
        step(QStringLiteral("registro"));
        EXPECT_EQ(steps(*other), 3);
    }
    EXPECT_EQ(steps(*other), 3);
    // A connection made afterwards reads them from the file.
    EXPECT_EQ(steps(*t.connect()), 3);
}

TEST_F(LaterSyncs, OnSqliteEachCommitIsSyncedAgainOnceTheRoadEnds) {
    if (t.db->engine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL: o servidor grava cada confirmação";
    EXPECT_EQ(synchronousSetting(*t.db), kFull);
    {
        const LaterSync later(*t.db);
        EXPECT_EQ(synchronousSetting(*t.db), kNormal);
        {
            // Within the road, another road of its own changes nothing.
            const LaterSync inner(*t.db);
            step(QStringLiteral("dentro"));
        }
        EXPECT_EQ(synchronousSetting(*t.db), kNormal);
        step(QStringLiteral("depois"));
    }
    EXPECT_EQ(synchronousSetting(*t.db), kFull);
    EXPECT_NO_THROW(t.db->syncCommitted());
}

TEST_F(LaterSyncs, InsideATransactionNothingChanges) {
    if (t.db->engine() != Engine::SQLite) GTEST_SKIP() << "PostgreSQL: o servidor grava cada confirmação";
    Transaction tx(*t.db);
    {
        const LaterSync later(*t.db);
        EXPECT_EQ(synchronousSetting(*t.db), kFull);
        t.db->execute(QStringLiteral("insert into Passos (Texto) values ('x')"));
    }
    tx.commit();
    EXPECT_EQ(synchronousSetting(*t.db), kFull);
    EXPECT_EQ(steps(*t.db), 1);
}

TEST_F(LaterSyncs, ARoadCutByAnErrorLeavesWhatItCommittedAndSyncsAgain) {
    try {
        const LaterSync later(*t.db);
        step(QStringLiteral("antes"));
        runTransaction(*t.db, [&] {
            t.db->execute(QStringLiteral("insert into Passos (Texto) values ('desfeito')"));
            throw DbError(DbError::Kind::Refused, QStringLiteral("recusado"));
        });
    } catch (const DbError&) {
    }
    EXPECT_EQ(steps(*t.connect()), 1);
    if (t.db->engine() == Engine::SQLite) {
        EXPECT_EQ(synchronousSetting(*t.db), kFull);
    }
}

}  // namespace
