#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/db/codes.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station/schema.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class NumberingTest : public ::testing::Test {
protected:
    TestDatabase t{zvtest::Content::MainSchema};
};

qint64 drawCode(Dataset& ds, const QString& table) {
    ds.append();
    if (table == u"LancBancario") ds["Historico"].setString(QStringLiteral("teste"));
    return ds.postNextCode(QStringLiteral("Codigo"));
}

}  // namespace

// The codes of a table the program numbers go on after the highest the
// table holds: another program that numbered past them is followed. On
// PostgreSQL they come from the table's sequence (never a wait for another
// station's transaction): a code once handed out is never handed out again,
// even after its row is deleted; on SQLite they are the highest + 1.
TEST_F(NumberingTest, HighestPlusOneOnTheTableItself) {
    const bool sequence = t.db->engine() == Engine::PostgreSQL;
    for (const char* table : {"ContasReceber", "LancBancario", "LancamentosEstoques"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(numberedBySequence(*t.db, QString::fromLatin1(table), QStringLiteral("Codigo")), sequence);
        Dataset ds(t.db, QStringLiteral("Select TOP 0* from %1").arg(QString::fromLatin1(table)));
        ds.open();
        EXPECT_EQ(drawCode(ds, QString::fromLatin1(table)), 1);  // empty table
        EXPECT_EQ(drawCode(ds, QString::fromLatin1(table)), 2);
        // Another program numbered past us: we continue after its highest code.
        t.db->execute(QStringLiteral("INSERT INTO %1 (Codigo) VALUES (41)").arg(QString::fromLatin1(table)));
        EXPECT_EQ(drawCode(ds, QString::fromLatin1(table)), 42);
        EXPECT_EQ(ds.recordCount(), 3);
        EXPECT_EQ(ds["Codigo"].asInt(), 42);
        // Another program took the very code that came next: it is passed over.
        t.db->execute(QStringLiteral("INSERT INTO %1 (Codigo) VALUES (43)").arg(QString::fromLatin1(table)));
        EXPECT_EQ(drawCode(ds, QString::fromLatin1(table)), 44);
    }
    // Every row gone, a highest code below 1: SQLite starts again at 1; a
    // sequence never hands out a code it handed out before.
    t.db->execute(QStringLiteral("DELETE FROM ContasReceber"));
    t.db->execute(QStringLiteral("INSERT INTO ContasReceber (Codigo) VALUES (-5)"));
    Dataset ds(t.db, QStringLiteral("Select TOP 0* from ContasReceber"));
    ds.open();
    EXPECT_EQ(drawCode(ds, QStringLiteral("ContasReceber")), sequence ? 45 : 1);
}

TEST_F(NumberingTest, CodesCountPerScope) {
    Dataset ds(t.db, QStringLiteral("Select TOP 0* from NFCEletr"));
    ds.open();
    auto take = [&](const QString& company) {
        ds.append();
        ds["IDEmpresa"].setString(company);
        ds["NF"].setString(QStringLiteral("1"));
        return ds.postNextCode(QStringLiteral("Numero"), {QStringLiteral("IDEmpresa")});
    };
    EXPECT_EQ(take(QStringLiteral("1")), 1);
    EXPECT_EQ(take(QStringLiteral("1")), 2);
    EXPECT_EQ(take(QStringLiteral("2")), 1);
    EXPECT_EQ(take(QStringLiteral("1")), 3);
}

TEST_F(NumberingTest, OnlyANewRowTakesACode) {
    Dataset ds(t.db, QStringLiteral("Select * from ContasReceber"));
    ds.open();
    EXPECT_THROW(ds.postNextCode(QStringLiteral("Codigo")), DbError);
    ds.append();
    EXPECT_THROW(ds.postNextCode(QStringLiteral("NaoExiste")), DbError);
    ds.cancel();
}

#ifdef ZV_TEST_PG
// Eight connections draw 1,000 codes at once: every code is taken once.
TEST_F(NumberingTest, ConcurrentConnectionsNeverShareACode) {
    constexpr int kConnections = 8, kEach = 125;
    std::mutex mutex;
    QList<qint64> codes;
    QStringList errors;
    std::vector<std::thread> threads;
    for (int c = 0; c < kConnections; ++c)
        threads.emplace_back([&] {
            try {
                auto db = t.connect();
                Dataset ds(db, QStringLiteral("Select TOP 0* from LancBancario"));
                ds.open();
                QList<qint64> mine;
                for (int i = 0; i < kEach; ++i) mine << drawCode(ds, QStringLiteral("LancBancario"));
                std::lock_guard lock(mutex);
                codes << mine;
            } catch (const DbError& e) {
                std::lock_guard lock(mutex);
                errors << e.message();
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(codes.size(), kConnections * kEach);
    const QSet<qint64> distinct(codes.begin(), codes.end());
    EXPECT_EQ(distinct.size(), kConnections * kEach);
    EXPECT_EQ(*std::min_element(codes.begin(), codes.end()), 1);
    EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), kConnections * kEach);
    EXPECT_EQ(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM LancBancario")).toInt(),
              kConnections * kEach);
}

#else
// Two processes on one SQLite file: every code is taken once.
TEST_F(NumberingTest, TwoProcessesOnOneSqliteFile) {
    constexpr int kEach = 200;
    QList<QProcess*> children;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--numbering-child"), t.settings.file, QString::number(kEach)});
        children << p;
    }
    QList<qint64> codes;
    for (QProcess* p : children) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty()) codes << line.trimmed().toLongLong();
        delete p;
    }
    ASSERT_EQ(codes.size(), 2 * kEach);
    const QSet<qint64> distinct(codes.begin(), codes.end());
    EXPECT_EQ(distinct.size(), 2 * kEach);
    EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), 2 * kEach);
}

// A station drawing codes one after another, each in a transaction of its
// own and with no pause, does not keep another station on the same file
// out: the other draws its code between two of them.
TEST_F(NumberingTest, ACodeDrawnWhileAnotherStationDrawsOneAfterAnother) {
    std::atomic<bool> stop{false}, stopped{false};
    std::atomic<int> drawn{0};
    QList<qint64> theirs;
    QString failure;
    std::thread other([&] {
        try {
            auto db = t.connect();
            Dataset ds(db, QStringLiteral("Select TOP 0* from LancBancario"));
            ds.open();
            while (!stop) {
                theirs << drawCode(ds, QStringLiteral("LancBancario"));
                ++drawn;
            }
        } catch (const DbError& e) {
            failure = e.message();
        }
        stopped = true;
    });
    while (drawn < 20 && !stopped) QThread::msleep(1);  // the other is drawing
    Dataset ds(t.db, QStringLiteral("Select TOP 0* from LancBancario"));
    ds.open();
    qint64 mine = 0;
    QString myFailure;
    try {
        mine = drawCode(ds, QStringLiteral("LancBancario"));
    } catch (const DbError& e) {
        myFailure = e.message();
    }
    stop = true;
    other.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(myFailure.isEmpty()) << myFailure.toStdString();
    EXPECT_FALSE(theirs.contains(mine));
    EXPECT_EQ(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM LancBancario")).toInt(), theirs.size() + 1);
}
#endif
