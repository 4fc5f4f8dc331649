// Transactions and the savepoints inside them, on the engine under test:
// what each rollback undoes and what each commit keeps.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/db/db_error.h"
#include "dataset_fixture.h"

using namespace zv;
using zvtest::DatasetTest;

TEST_F(DatasetTest, TransactionsAndSavepoints) {
    {
        Transaction outer(*t.db);
        insertRow(QStringLiteral("fora"), 1);
        {
            Transaction inner(*t.db);
            insertRow(QStringLiteral("dentro desfeito"), 2);
            inner.rollback();
        }
        {
            Transaction inner(*t.db);
            insertRow(QStringLiteral("dentro mantido"), 3);
            inner.commit();
        }
        EXPECT_EQ(t.db->transactionDepth(), 1);
        outer.commit();
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count(QStringLiteral("Numero = 2")), 0);
    try {
        Transaction tx(*t.db);
        insertRow(QStringLiteral("perdido"), 4);
        throw std::runtime_error("falha no meio");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(count(QStringLiteral("Numero = 4")), 0);
    // A failed statement inside a savepoint leaves the outer transaction usable.
    {
        Transaction outer(*t.db);
        insertRow(QStringLiteral("antes"), 5);
        try {
            Transaction inner(*t.db);
            t.db->execute(QStringLiteral("INSERT INTO NaoExiste VALUES (1)"));
            inner.commit();
        } catch (const DbError&) {
        }
        insertRow(QStringLiteral("depois"), 6);
        outer.commit();
    }
    EXPECT_EQ(count(QStringLiteral("Numero in (5, 6)")), 2);
}

// Savepoints kept inside one another and beside one another, then undone
// at each depth: what a rollback undoes is its own work and that of the
// savepoints kept inside it, never that of one kept before it.
TEST_F(DatasetTest, SavepointsKeptAndUndoneAtEachDepth) {
    const auto kept = [this](int numero, const std::function<void()>& inside = {}) {
        Transaction tx(*t.db);
        insertRow(QStringLiteral("mantido"), numero);
        if (inside) inside();
        tx.commit();
    };
    {
        Transaction outer(*t.db);
        insertRow(QStringLiteral("fora"), 10);
        kept(11, [&] { kept(12); });
        {
            Transaction undone(*t.db);
            insertRow(QStringLiteral("desfeito"), 13);
            kept(14, [&] { kept(15); });
            kept(16);
            undone.rollback();
        }
        kept(17);
        {
            Transaction inner(*t.db);
            kept(18);
            try {
                Transaction failed(*t.db);
                t.db->execute(QStringLiteral("INSERT INTO NaoExiste VALUES (1)"));
                failed.commit();
            } catch (const DbError&) {
            }
            kept(19);
            insertRow(QStringLiteral("dentro"), 20);
            inner.commit();
        }
        for (int i = 0; i < 50; ++i) kept(100 + i);
        EXPECT_EQ(t.db->transactionDepth(), 1);
        outer.commit();
    }
    EXPECT_EQ(count(QStringLiteral("Numero in (10, 11, 12, 17, 18, 19, 20)")), 7);
    EXPECT_EQ(count(QStringLiteral("Numero between 13 and 16")), 0);
    EXPECT_EQ(count(QStringLiteral("Numero between 100 and 149")), 50);
    {
        Transaction outer(*t.db);
        kept(30, [&] { kept(31); });
        outer.rollback();
    }
    EXPECT_EQ(count(QStringLiteral("Numero in (30, 31)")), 0);
}
