#include "orders/online_worker.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <atomic>
#include <mutex>

#include "platform/db/db_error.h"
#include "platform/support_log.h"

namespace zv::orders {

struct OnlineWorker::Shared {
    ConnectionSettings local;
    std::atomic<bool> stopping{false};
    std::atomic<int> pending{0};
    std::unique_ptr<OnlineLink> link;  // made, used and destroyed on the thread
    std::shared_ptr<Database> localDb;  // the same
    // Where the outcomes go; null once the worker is gone. Under the lock, so
    // that no outcome is posted to a receiver being destroyed.
    std::mutex replyLock;
    QObject* receiver = nullptr;
};

namespace {

QString messageOf(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

OnlineWorker::OnlineWorker(const ConnectionSettings& local)
    : shared_(std::make_shared<Shared>()), thread_(new QThread), receiver_(std::make_unique<QObject>()) {
    shared_->local = local;
    shared_->receiver = receiver_.get();
    thread_->setObjectName(QStringLiteral("pedidos on-line"));
    context_ = new QObject;
    context_->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

OnlineWorker::~OnlineWorker() {
    // The jobs still queued are skipped and no outcome comes back; the
    // link's connections end on the thread that made them.
    shared_->stopping = true;
    {
        const std::lock_guard<std::mutex> lock(shared_->replyLock);
        shared_->receiver = nullptr;
    }
    auto shared = shared_;
    QMetaObject::invokeMethod(
        context_,
        [shared] {
            shared->link.reset();
            shared->localDb.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (thread_->wait(QDeadlineTimer(kOnlineStopSeconds * 1000))) {
        delete thread_;
        return;
    }
    // The job under way waits on the service past the bound: it ends by
    // itself (its deadline, or the program's end), and the thread with it.
    zv::supportLog(QStringLiteral("pedidos on-line: a busca em andamento não terminou em %1 s; o programa "
                                  "segue sem esperá-la")
                       .arg(kOnlineStopSeconds));
    QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    if (thread_->isFinished()) delete thread_;
}

int OnlineWorker::pending() const { return shared_->pending; }

void OnlineWorker::post(std::function<std::function<void()>(OnlineLink&)> job,
                        std::function<std::function<void()>(const QString& error)> failed) {
    ++shared_->pending;
    QMetaObject::invokeMethod(
        context_,
        [shared = shared_, job = std::move(job), failed = std::move(failed)] {
            if (shared->stopping) return;
            std::function<void()> reply;
            try {
                if (!shared->link) {
                    shared->localDb = Database::open(shared->local);
                    shared->link = std::make_unique<OnlineLink>(shared->localDb);
                }
                reply = job(*shared->link);
            } catch (const std::exception& e) {
                // A connection that fails is opened again by its next
                // statement (platform/db/reconnect.h); one that could not be
                // opened at all is tried again by the next job.
                reply = failed(messageOf(e));
            }
            const std::lock_guard<std::mutex> lock(shared->replyLock);
            if (!shared->receiver) return;
            // Dropped by Qt when the receiver is gone before it runs.
            QMetaObject::invokeMethod(
                shared->receiver,
                [reply = std::move(reply), shared] {
                    --shared->pending;
                    if (reply) reply();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
void OnlineWorker::open(const ConnectionSettings& remote, std::function<void(const QString&)> done) {
    on_ = true;
    auto fail = [done](const QString& error) { return std::function<void()>([done, error] { done(error); }); };
    post(
        [remote, done](OnlineLink& link) {
            link.open(remote);
            return std::function<void()>([done] { done({}); });
        },
        fail);
}

void OnlineWorker::close(std::function<void(const QString&)> done) {
    on_ = false;
    auto fail = [done](const QString& error) { return std::function<void()>([done, error] { done(error); }); };
    post(
        [done](OnlineLink& link) {
            link.close();
            return std::function<void()>([done] { done({}); });
        },
        fail);
}

void OnlineWorker::sendInvoices(std::function<void(const QString&)> done) {
    auto fail = [done](const QString& error) { return std::function<void()>([done, error] { done(error); }); };
    post(
        [done](OnlineLink& link) {
            link.sendInvoices();
            return std::function<void()>([done] { done({}); });
        },
        fail);
}

void OnlineWorker::poll(std::function<void(const PollReport&)> done) {
    post(
        [done](OnlineLink& link) {
            PollReport r = link.poll();
            return std::function<void()>([done, r = std::move(r)] { done(r); });
        },
        [done](const QString& error) {
            PollReport r;
            r.error = error;
            r.failure = PollReport::Failure::Other;
            return std::function<void()>([done, r = std::move(r)] { done(r); });
        });
}

}  // namespace zv::orders
