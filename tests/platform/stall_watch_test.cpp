// The watch on the station's main loop, on a clock the test moves: a loop
// stuck for the stall's length is in the support log while it is stuck
// (once), and told once it runs again, with whether the link to the database
// had failed just before or while it was; a loop that beats, however late
// within the length, is never taken for stuck. The running watch does the
// same by its own timer and thread.
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/station_folder.h"
#include "platform/stall_watch.h"
#include "platform/support_log.h"

namespace {

constexpr qint64 kStall = 60000;

QString logText() {
    QFile f(zv::supportLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class StallWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = zv::stationFolder();
        zv::setStationFolder(dir.path().toStdString());
    }
    void TearDown() override { zv::setStationFolder(previous); }

    zv::StallWatch::Clock clock() {
        return [this] { return now.load(); };
    }

    QTemporaryDir dir;
    std::string previous;
    std::atomic<qint64> now{1'000'000};
};

TEST_F(StallWatchTest, AStuckMainLoopIsLoggedOnceWhileStuckAndToldWhenItRunsAgain) {
    zv::StallWatch watch(kStall, clock(), zv::StallWatch::Drive::ByHand);
    QSignalSpy told(&watch, &zv::StallWatch::stalled);
    // Beating, late but within the length: nothing.
    for (int i = 0; i < 5; ++i) {
        now += kStall - 1;
        watch.look();
        watch.beat();
    }
    EXPECT_EQ(told.count(), 0);
    EXPECT_FALSE(logText().contains(QStringLiteral("parado"))) << logText().toStdString();

    // Stuck: the watch's looks find it once the length has passed, and
    // write it once.
    now += kStall - 1;
    watch.look();
    EXPECT_FALSE(logText().contains(QStringLiteral("parado")));
    now += 1;
    watch.look();
    EXPECT_TRUE(logText().contains(QStringLiteral("está parado há 60 s"))) << logText().toStdString();
    now += 107000;
    watch.look();
    EXPECT_EQ(logText().count(QStringLiteral("está parado")), 1) << logText().toStdString();

    // Running again: told how long, no link fault.
    watch.beat();
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toLongLong(), 167000);
    EXPECT_FALSE(told.at(0).at(1).toBool());
    EXPECT_TRUE(logText().contains(QStringLiteral("voltou a responder depois de 167 s parado\n")))
        << logText().toStdString();
    now += 1000;
    watch.beat();
    watch.look();
    EXPECT_EQ(told.count(), 1);

    // A second stall is logged and told again.
    now += kStall;
    watch.look();
    watch.beat();
    EXPECT_EQ(logText().count(QStringLiteral("está parado")), 2) << logText().toStdString();
    EXPECT_EQ(told.count(), 2);
}

TEST_F(StallWatchTest, AStallIsToldWithTheLinkFaultThatCameBeforeItOrWhileItLasted) {
    zv::StallWatch watch(kStall, clock(), zv::StallWatch::Drive::ByHand);
    QSignalSpy told(&watch, &zv::StallWatch::stalled);
    // The loop running for `ms`, beating every second.
    const auto run = [&](qint64 ms) {
        for (qint64 ran = 0; ran < ms; ran += 1000) {
            now += 1000;
            watch.beat();
        }
    };
    const auto stall = [&](qint64 ms) {
        now += ms;
        watch.beat();
    };
    // A stall with no link fault ever.
    run(1000);
    stall(kStall);
    // A link fault the window before the stall began.
    watch.linkFault();
    run(zv::StallWatch::kLinkFaultWindowMs);
    stall(kStall + 5000);
    // One longer before: the stall is not its.
    watch.linkFault();
    run(zv::StallWatch::kLinkFaultWindowMs + 1000);
    stall(kStall);
    // One while the loop was stuck (the call that hung reported it).
    run(1000);
    now += 30000;
    watch.linkFault();
    stall(40000);
    ASSERT_EQ(told.count(), 4);
    const std::vector<std::pair<qint64, bool>> expected{
        {kStall, false}, {kStall + 5000, true}, {kStall, false}, {70000, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(told.at(i).at(0).toLongLong(), expected[i].first) << i;
        EXPECT_EQ(told.at(i).at(1).toBool(), expected[i].second) << i;
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("depois de 65 s parado (após uma falha da conexão")))
        << logText().toStdString();
}

// The running watch: its thread writes the stall while the main loop does
// not run (the test's thread holds it), and its timer tells it once the loop
// runs again. The clock is the test's: only the waits for the thread and
// the timer to come round are real, bounded.
TEST_F(StallWatchTest, TheRunningWatchLooksByItselfAndBeatsOnTheMainLoop) {
    zv::setStallClock(clock());
    zv::StallWatch watch(kStall);
    zv::setStallClock({});
    QSignalSpy told(&watch, &zv::StallWatch::stalled);
    now += kStall;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!logText().contains(QStringLiteral("está parado")) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(logText().contains(QStringLiteral("está parado há 60 s"))) << logText().toStdString();
    EXPECT_EQ(told.count(), 0);
    while (told.count() == 0 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toLongLong(), kStall);
}

TEST(StallText, TheOperatorIsToldHowLongAndWhatToDo) {
    const QString shortOne = zv::stallAfterLinkFaultText(65400);
    EXPECT_TRUE(
        shortOne.startsWith(QStringLiteral("A estação ficou parada por 65 s depois de uma falha da conexão")))
        << shortOne.toStdString();
    EXPECT_TRUE(shortOne.contains(zv::supportLogFile())) << shortOne.toStdString();
    EXPECT_TRUE(zv::stallAfterLinkFaultText(167000).contains(QStringLiteral("por 2 min 47 s depois")));
}

}  // namespace
