// The database link's own deadline: through a link that trickles the
// server's answer one byte every 2 s, a statement ends at the connection's
// CommandTimeout with a Portuguese message, however long the answer would
// take; the link then connects again and works once the network is sound.
#include <gtest/gtest.h>

#include <functional>

#include "platform/db/db_error.h"
#include "test_db.h"
#include "trickle_proxy.h"

#ifdef ZV_TEST_PG

using namespace zv;
using zvtest::TrickleProxy;

TEST(DatabaseDeadline, ATricklingLinkEndsAStatementAtItsDeadline) {
    zvtest::TestDatabase t;
    TrickleProxy proxy(t.settings.host, t.settings.port);
    ASSERT_GT(proxy.port(), 0);
    ConnectionSettings s = t.settings;
    s.host = QStringLiteral("127.0.0.1");
    s.port = proxy.port();
    s.commandTimeout = 2;
    auto db = Database::open(s);
    EXPECT_EQ(db->scalar(QStringLiteral("select 1")).toInt(), 1);

    db->execute(QStringLiteral("create table lenta(a int)"));
    // Each case turns the trickle on where its statement is to hang.
    const struct {
        const char* what;
        const char* told;
        std::function<void()> run;
    } cases[] = {
        {"a read", "não foi concluída", [&] {
             proxy.trickle(true);
             db->scalar(QStringLiteral("select repeat('x', 4000)"));
         }},
        {"a write inside a transaction", "não foi concluída", [&] {
             db->begin();
             db->execute(QStringLiteral("insert into lenta values (1)"));
             proxy.trickle(true);
             db->execute(QStringLiteral("insert into lenta values (2)"));
         }},
        // The server may have done what it never confirmed: said so.
        {"a write", "pode ter sido gravada", [&] {
             proxy.trickle(true);
             db->execute(QStringLiteral("insert into lenta values (3)"));
         }},
        {"a commit", "pode ter sido gravada", [&] {
             db->begin();
             db->execute(QStringLiteral("insert into lenta values (4)"));
             proxy.trickle(true);
             db->commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "the statement returned through a trickling link";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection);
            EXPECT_TRUE(e.message().contains(QStringLiteral("não respondeu no prazo de 2 s"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.told))) << e.message().toStdString();
        }
        proxy.trickle(false);
        while (db->transactionDepth() > 0) db->rollback();
        // The network sound again: the next statement connects anew.
        EXPECT_EQ(db->scalar(QStringLiteral("select 2")).toInt(), 2);
    }
    // Nothing of the transaction cut short was kept.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from lenta where a in (1, 2)")).toInt(), 0);
}

#endif
