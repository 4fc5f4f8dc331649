// The database link's own deadline: through a link that trickles the
// server's answer one byte every 2 s, or that goes silent (nothing arrives,
// nothing is reset), a statement ends at the connection's CommandTimeout with
// a Portuguese message, however long the answer would take; the link then
// connects again and works once the network is sound.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/db/db_error.h"
#include "test_db.h"
#include "trickle_proxy.h"

#ifdef ZV_TEST_PG

using namespace zv;
using zvtest::TrickleProxy;

namespace {

// The test's database reached through `proxy`, with a deadline of 2 s.
ConnectionSettings through(const zvtest::TestDatabase& t, const TrickleProxy& proxy) {
    EXPECT_GT(proxy.port(), 0);
    return proxy.settingsThrough(t.settings, 2);
}

}  // namespace

TEST(DatabaseDeadline, ATricklingLinkEndsAStatementAtItsDeadline) {
    zvtest::TestDatabase t;
    TrickleProxy proxy(t.settings.host, t.settings.port);
    auto db = Database::open(through(t, proxy));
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
        {"a read on a silent link", "não foi concluída", [&] {
             proxy.setMode(TrickleProxy::Mode::Silent);
             db->scalar(QStringLiteral("select :PAR1"), {{"PAR1", 5}});
         }},
        {"a write inside a transaction on a silent link", "não foi concluída", [&] {
             db->begin();
             db->execute(QStringLiteral("insert into lenta values (6)"));
             proxy.setMode(TrickleProxy::Mode::Silent);
             db->execute(QStringLiteral("insert into lenta values (:PAR1)"), {{"PAR1", 7}});
         }},
        {"a commit on a silent link", "pode ter sido gravada", [&] {
             db->begin();
             db->execute(QStringLiteral("insert into lenta values (8)"));
             proxy.setMode(TrickleProxy::Mode::Silent);
             db->commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        try {
            c.run();
            ADD_FAILURE() << "the statement returned through a trickling link";
        } catch (const DbError& e) {
            EXPECT_LT(clock.elapsed(), 4000);
            EXPECT_EQ(e.kind(), DbError::Kind::Connection);
            EXPECT_TRUE(e.message().contains(QStringLiteral("não respondeu no prazo de 2 s"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.told))) << e.message().toStdString();
        }
        while (db->transactionDepth() > 0) db->rollback();
        // Until the operator has been told (the event loop turned), the
        // connection is not tried again: the statements of the operation
        // that failed fail at once.
        clock.restart();
        EXPECT_THROW(db->scalar(QStringLiteral("select 3")), DbError);
        EXPECT_LT(clock.elapsed(), 500);
        proxy.setMode(TrickleProxy::Mode::Pass);
        QCoreApplication::processEvents();
        // The network sound again: the next statement connects anew.
        EXPECT_EQ(db->scalar(QStringLiteral("select 2")).toInt(), 2);
    }
    // Nothing of the transactions cut short was kept.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from lenta where a in (1, 2, 6, 7)")).toInt(), 0);
}

// The driver frees a statement it prepared on the server (a round trip)
// when the statement's query object goes: a link that goes silent right
// then holds the station no longer than the deadline, and the answer
// already read is the statement's.
TEST(DatabaseDeadline, FreeingAPreparedStatementOnASilentLinkEndsAtTheDeadline) {
    zvtest::TestDatabase t;
    TrickleProxy proxy(t.settings.host, t.settings.port);
    auto db = Database::open(through(t, proxy));
    proxy.silenceOn("DEALLOCATE");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(db->scalar(QStringLiteral("select :PAR1 + 1"), {{"PAR1", 40}}).toInt(), 41);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_GE(clock.elapsed(), 1500) << "the driver freed nothing on the server";
    proxy.setMode(TrickleProxy::Mode::Pass);
    QCoreApplication::processEvents();
    EXPECT_EQ(db->scalar(QStringLiteral("select :PAR1"), {{"PAR1", 2}}).toInt(), 2);
}

// Deadlines of different lengths at once: a statement of a short deadline on
// a silent link ends at its own deadline while another connection waits out
// a longer one, and the longer one still holds its statement to its end.
TEST(DatabaseDeadline, AShortDeadlineEndsInTimeWhileALongerOneIsArmed) {
    zvtest::TestDatabase t;
    TrickleProxy proxy(t.settings.host, t.settings.port);
    auto cut = Database::open(through(t, proxy));
    ConnectionSettings longer = t.settings;
    longer.commandTimeout = 60;
    std::atomic<bool> asleep{false}, slept{false};
    // A connection of its own thread, as every connection is.
    std::thread other([&] {
        auto slow = Database::open(longer);
        asleep = true;
        slow->scalar(QStringLiteral("select pg_sleep(4)"));
        slept = true;
    });
    while (!asleep) QThread::msleep(10);
    QThread::msleep(300);
    proxy.setMode(TrickleProxy::Mode::Silent);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(cut->scalar(QStringLiteral("select :PAR1"), {{"PAR1", 1}}), DbError);
    EXPECT_LT(clock.elapsed(), 3500);
    EXPECT_GE(clock.elapsed(), 1500);
    other.join();
    EXPECT_TRUE(slept);
    proxy.setMode(TrickleProxy::Mode::Pass);
    QCoreApplication::processEvents();
    EXPECT_EQ(cut->scalar(QStringLiteral("select :PAR1"), {{"PAR1", 2}}).toInt(), 2);
}

// A station's last message held in the network after it gave its session
// up (its commit, or a write of its own, cut at the deadline) while its new
// session gets through: the server has done or undone it before the new
// session reads, and what the station reads then stays so when the message
// held finally reaches the server.
TEST(DatabaseDeadline, WhatASessionGivenUpStillHeldIsSettledBeforeTheNextOneReads) {
    zvtest::TestDatabase t;
    TrickleProxy proxy(t.settings.host, t.settings.port);
    auto db = Database::open(through(t, proxy));
    db->execute(QStringLiteral("create table tardia(a int)"));
    const struct {
        const char* what;
        const char* held;  // the message the network holds
        int value;
        std::function<void()> run;
    } cases[] = {
        {"a commit", "COMMIT", 1, [&] {
             db->begin();
             db->execute(QStringLiteral("insert into tardia values (1)"));
             db->commit();
         }},
        {"a write of its own", "insert into tardia", 2, [&] {
             db->execute(QStringLiteral("insert into tardia values (2)"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 given = db->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        proxy.holdLinkOn(c.held);
        try {
            c.run();
            ADD_FAILURE() << "the statement returned through a link that holds it";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("pode ter sido gravada"))) << e.message().toStdString();
        }
        while (db->transactionDepth() > 0) db->rollback();
        QCoreApplication::processEvents();
        const Params value{{"PAR1", c.value}};
        const QString rows = QStringLiteral("select count(*) from tardia where a = :PAR1");
        const int read = db->scalar(rows, value).toInt();
        // The message held reaches the server, and the session given up is
        // gone there.
        proxy.releaseHeld();
        QElapsedTimer clock;
        clock.start();
        while ((!proxy.heldLinkEnded() ||
                t.db->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :PAR1"),
                             {{"PAR1", given}})
                        .toInt() > 0) &&
               clock.elapsed() < 10000)
            QThread::msleep(20);
        ASSERT_TRUE(proxy.heldLinkEnded());
        EXPECT_EQ(t.db->scalar(rows, value).toInt(), read) << "the server did it after the station read";
        EXPECT_EQ(db->scalar(rows, value).toInt(), read);
    }
}

// Opening a connection: the driver's statements of a new session, on a link
// that goes silent once it is logged in, end at the deadline too.
TEST(DatabaseDeadline, ASessionSetUpOnASilentLinkEndsAtTheDeadline) {
    zvtest::TestDatabase t;
    TrickleProxy proxy(t.settings.host, t.settings.port);
    const ConnectionSettings s = through(t, proxy);
    proxy.silenceOn("SET DATESTYLE");
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(Database::open(s), DbError);
    EXPECT_LT(clock.elapsed(), 6000);
}

#endif
