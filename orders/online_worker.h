// The online-ordering link off the screen's thread: OnlineWorker runs an
// OnlineLink on a thread of its own, with connections of its own (the
// service's and one to the shop's database, opened there from the
// station's settings), so a slow or trickling service never freezes the
// counter. Each call is queued and returns at once; the jobs run one after
// the other in the order given, and each hands its outcome to `done` on
// the thread that made the worker (the screen's), once that thread runs its
// events again. A job whose worker is gone before it ends is dropped.
//
// The worker's end is bounded: it waits kOnlineStopSeconds at most for the
// job under way (a poll stalled on a link that answers nothing, or one
// whose driver call has no deadline of its own). A job still running then
// is left to end by itself, holding only what is its own, while the
// program goes on closing; the support log says so.
//
//   OnlineWorker w(DM1->Database->settings());
//   w.open(onlineLinkSettings(client, host), [](const QString& error) { ... });
//   w.poll([](const PollReport& r) { ... });           // every 15 s
//   w.close([](const QString& error) { ... });
#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

#include "orders/online_orders.h"
#include "platform/db/connection.h"

namespace zv::orders {

// The longest the worker's end waits for the job under way.
inline constexpr int kOnlineStopSeconds = 3;

class OnlineWorker {
public:
    // `local`: the shop's database, as the screen's connection reaches it.
    explicit OnlineWorker(const ConnectionSettings& local);
    // Waits for the job under way, kOnlineStopSeconds at most; the jobs
    // still queued are dropped, and no job's outcome is handed on.
    ~OnlineWorker();
    OnlineWorker(const OnlineWorker&) = delete;
    OnlineWorker& operator=(const OnlineWorker&) = delete;

    // As OnlineLink::open, close and sendInvoices: `done` gets the
    // Portuguese message of a failure, empty for none.
    void open(const ConnectionSettings& remote, std::function<void(const QString& error)> done);
    void close(std::function<void(const QString& error)> done);
    void sendInvoices(std::function<void(const QString& error)> done);
    // One poll (OnlineLink::poll); a failure of the shop's own database is
    // the report's error too.
    void poll(std::function<void(const PollReport&)> done);

    // Jobs queued or under way.
    int pending() const;
    // Whether the link is on (open was asked last, not close).
    bool isOn() const { return on_; }

private:
    // Runs `job` on the worker's thread; what it returns runs back on the
    // caller's. `failed` makes the reply for a job that threw.
    void post(std::function<std::function<void()>(OnlineLink&)> job,
              std::function<std::function<void()>(const QString& error)> failed);

    // What the thread's jobs use: theirs alone, so that a job left running
    // past the worker's end touches nothing of the worker's.
    struct Shared;
    std::shared_ptr<Shared> shared_;
    QThread* thread_ = nullptr;   // deleted once it has ended
    QObject* context_ = nullptr;  // lives on thread_
    std::unique_ptr<QObject> receiver_;  // lives on the caller's thread
    bool on_ = false;
};

}  // namespace zv::orders
