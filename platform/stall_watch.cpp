/*
 * Detects a blocked main loop from two sides. In running mode a timer on the main loop stamps the
 * time in beat(), while a separate thread compares that stamp with the clock in look(). The atomic
 * lastBeat_ is what the two exchange. look() logs a stall while it lasts; beat() measures it
 * afterwards, logs its end and emits stalled(), using the time noted by linkFault().
 */
#include "platform/stall_watch.h"

#include <algorithm>
#include <chrono>

#include "platform/support_log.h"

namespace zv {

namespace {

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

StallWatch::Clock& stallClock() {
    static StallWatch::Clock clock;
    return clock;
}

StallWatch::Clock clockOrSteady(StallWatch::Clock clock) {
    // Calling an empty std::function throws, and the constructor reads the clock at once.
    return clock ? std::move(clock) : StallWatch::Clock(steadyMs);
}

// The beat and the watch look often enough to tell a stall of the length
// given within a tenth of it.
int stepMs(qint64 stallMs) { return static_cast<int>(std::clamp<qint64>(stallMs / 10, 10, 1000)); }

}  // namespace

void setStallClock(StallWatch::Clock clock) { stallClock() = std::move(clock); }

StallWatch::StallWatch(qint64 stallMs, QObject* parent)
    : StallWatch(stallMs, stallClock(), Drive::Running, parent) {}

// Members are initialised in the order of their declaration, so clock_ must stay declared before
// lastBeat_, which calls it.
StallWatch::StallWatch(qint64 stallMs, Clock clock, Drive drive, QObject* parent)
    : QObject(parent),
      stallMs_(stallMs),
      clock_(clockOrSteady(std::move(clock))),
      lastBeat_(clock_()),
      previousBeat_(lastBeat_) {
    if (drive != Drive::Running) return;
    // A stall length of 60000 ms gives a step of 1000 ms (6000 clamped), one of 500 ms gives 50
    // ms.
    beat_.setInterval(stepMs(stallMs_));
    connect(&beat_, &QTimer::timeout, this, &StallWatch::beat);
    beat_.start();
    thread_ = std::thread([this] { watch(); });
}

StallWatch::~StallWatch() {
    {
        // Setting the flag under the mutex keeps the thread from missing the wake-up between
        // testing it and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StallWatch::beat() {
    const qint64 now = clock_();
    const qint64 began = previousBeat_;
    const qint64 gap = now - began;
    previousBeat_ = now;
    lastBeat_ = now;
    if (gap < stallMs_) return;
    // A fault during the stall is later than `began` and passes too. With a stall that began at
    // 700000, a fault at 100000 still counts and one at 99999 does not.
    const bool afterLinkFault = linkFaultAt_ >= 0 && linkFaultAt_ + kLinkFaultWindowMs >= began;
    supportLog(QStringLiteral("estação: o programa voltou a responder depois de %1 s parado%2")
                   .arg(gap / 1000)
                   .arg(afterLinkFault ? QStringLiteral(" (após uma falha da conexão com o banco de dados)")
                                       : QString()));
    emit stalled(gap, afterLinkFault);
}

void StallWatch::look() {
    // Read once, so that the age and the mark in toldBeat_ belong to the same beat even if beat()
    // runs meanwhile.
    const qint64 last = lastBeat_;
    const qint64 stuck = clock_() - last;
    if (stuck < stallMs_ || toldBeat_ == last) return;
    toldBeat_ = last;
    supportLog(
        QStringLiteral("estação: o programa está parado há %1 s (a tela não responde)").arg(stuck / 1000));
}

void StallWatch::linkFault() { linkFaultAt_ = clock_(); }

QString stallAfterLinkFaultText(qint64 ms) {
    const qint64 s = ms / 1000;
    // 119 s stays "119 s"; 125 s becomes "2 min 05 s".
    const QString length =
        s < 120 ? QStringLiteral("%1 s").arg(s)
                : QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral(
               "A estação ficou parada por %1 depois de uma falha da conexão com o banco de dados, "
               "sem avisar nem vender nada nesse tempo. Confira a venda que está na tela antes de "
               "continuar; se isso se repetir, chame o suporte e entregue a ele o arquivo %2.")
        .arg(length, supportLogFile());
}

void StallWatch::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives false when the step runs out, which leads to a look, and true once stopping_
    // is set, which ends the thread.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(stepMs(stallMs_)), [this] { return stopping_; }))
        look();
}

}  // namespace zv
