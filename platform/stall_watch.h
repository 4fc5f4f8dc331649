// A watch on the station's own main loop: the screens answer at once, so a
// main loop that has not run for long means the station is stuck (a call
// to the database or a device that did not keep its deadline, a machine
// stalled) and, while it is, says nothing and sells nothing. The main loop
// beats every second or so; a thread of the watch looks at the beat:
//   - once the beat is older than the stall's length, the support log says
//     so at once (the line is there even when the program is then ended);
//   - when the main loop runs again, stalled() tells how long it was stuck
//     and whether the link to the database had failed just before or while
//     it was, for the screen to tell the operator.
//
//   auto* watch = new zv::StallWatch(60000, window);
//   QObject::connect(watch, &zv::StallWatch::stalled, window, ...);
//
// The time is read from a clock of milliseconds that runs on steadily; a
// test gives one of its own and drives beat() and look() by hand.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zv {

class StallWatch : public QObject {
    Q_OBJECT
public:
    // Milliseconds since some moment, never going back.
    using Clock = std::function<qint64()>;
    // Running: a timer of the main loop beats and a thread looks;
    // ByHand: neither, beat() and look() are called by whoever drives it.
    enum class Drive { Running, ByHand };

    // A link fault this long before a stall began (or during it) is told
    // with it.
    static constexpr qint64 kLinkFaultWindowMs = 10 * 60 * 1000;

    // A main loop that has not run for `stallMs` is stuck; the clock is the
    // one set by setStallClock(), the machine's steady clock by default.
    // Created and used on the main thread.
    explicit StallWatch(qint64 stallMs, QObject* parent = nullptr);
    StallWatch(qint64 stallMs, Clock clock, Drive drive, QObject* parent = nullptr);
    ~StallWatch() override;
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // The main loop ran now (the main thread's timer calls it).
    void beat();
    // The watch's look at the beat (its thread calls it): a beat older than
    // the stall's length is written to the support log, once for each stall.
    void look();
    // The link to the database failed now (main thread).
    void linkFault();

    qint64 stallMs() const { return stallMs_; }

signals:
    // The main loop ran again after being stuck for `ms` milliseconds; the
    // link had failed within kLinkFaultWindowMs before the stall or during
    // it.
    void stalled(qint64 ms, bool afterLinkFault);

private:
    void watch();

    const qint64 stallMs_;
    const Clock clock_;
    QTimer beat_;
    std::atomic<qint64> lastBeat_;
    qint64 previousBeat_ = 0;  // main thread
    qint64 linkFaultAt_ = -1;  // main thread; -1: none
    qint64 toldBeat_ = -1;     // look()'s own: the beat a stall was logged for
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

// What the operator is told after the station was stuck for `ms`
// milliseconds with the link to the database lost.
QString stallAfterLinkFaultText(qint64 ms);

// The clock of the watches made from now on (a test's); empty: the
// machine's steady clock.
void setStallClock(StallWatch::Clock clock);

}  // namespace zv
