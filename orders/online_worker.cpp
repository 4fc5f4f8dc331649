#include "orders/online_worker.h"

#include <QMetaObject>
#include <QPointer>

#include "platform/db/db_error.h"

namespace zv::orders {

namespace {

QString messageOf(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

OnlineWorker::OnlineWorker(const ConnectionSettings& local) : local_(local) {
    thread_.setObjectName(QStringLiteral("pedidos on-line"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

OnlineWorker::~OnlineWorker() {
    // The jobs still queued are skipped; the link's connections end on the
    // thread that made them, and the thread with them.
    *stopping_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            link_.reset();
            localDb_.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    thread_.wait();
}

void OnlineWorker::post(std::function<std::function<void()>(OnlineLink&)> job,
                        std::function<std::function<void()>(const QString& error)> failed) {
    ++*pending_;
    auto pending = pending_;
    QMetaObject::invokeMethod(
        context_,
        [this, job = std::move(job), failed = std::move(failed), pending] {
            if (*stopping_) return;
            std::function<void()> reply;
            try {
                if (!link_) {
                    localDb_ = Database::open(local_);
                    link_ = std::make_unique<OnlineLink>(localDb_);
                }
                reply = job(*link_);
            } catch (const std::exception& e) {
                // A connection that fails is opened again by its next
                // statement (platform/db/reconnect.h); one that could not be
                // opened at all is tried again by the next job.
                reply = failed(messageOf(e));
            }
            // Dropped by Qt when the receiver is gone.
            QMetaObject::invokeMethod(
                &receiver_,
                [reply = std::move(reply), pending] {
                    --*pending;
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
            return std::function<void()>([done, r = std::move(r)] { done(r); });
        });
}

}  // namespace zv::orders
