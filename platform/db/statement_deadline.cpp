#include "platform/db/statement_deadline.h"

#include <QSqlDriver>
#include <QVariant>

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace zv {

using Clock = std::chrono::steady_clock;

struct StatementDeadline::Entry {
    int socket = -1;
    Clock::time_point deadline;
    std::atomic<bool> expired{false};
};

namespace {

// The socket of a PostgreSQL connection: the driver's handle is libpq's
// connection, and libpq (loaded with the driver) tells its socket.
int socketOf(const QSqlDatabase& db) {
    if (!db.driver()) return -1;
    const QVariant h = db.driver()->handle();
    // The handle's type is named by libpq's struct tag (or its typedef).
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return -1;
    void* conn = *static_cast<void* const*>(h.constData());
    using SocketFn = int (*)(const void*);
    static std::atomic<SocketFn> fn{nullptr};
    SocketFn f = fn.load();
    if (!f) {
        if (void* lib = ::dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
            f = reinterpret_cast<SocketFn>(::dlsym(lib, "PQsocket"));
            ::dlclose(lib);
            fn.store(f);
        }
    }
    return f && conn ? f(conn) : -1;
}

// One thread for every armed deadline of the process.
class Watchdog {
public:
    static Watchdog& instance() {
        // Never destroyed: the thread may still wait when the program ends.
        static Watchdog* w = new Watchdog;
        return *w;
    }
    void arm(const std::shared_ptr<StatementDeadline::Entry>& e) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            armed_.push_back(e);
        }
        wake_.notify_one();
    }
    void disarm(const std::shared_ptr<StatementDeadline::Entry>& e) {
        // Under the lock: once it returns, the socket is never touched again.
        const std::lock_guard<std::mutex> lock(mutex_);
        armed_.remove(e);
    }

private:
    Watchdog() { std::thread([this] { run(); }).detach(); }
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const auto now = Clock::now();
            auto next = Clock::time_point::max();
            for (auto it = armed_.begin(); it != armed_.end();) {
                if ((*it)->deadline <= now) {
                    (*it)->expired = true;
                    ::shutdown((*it)->socket, SHUT_RDWR);
                    it = armed_.erase(it);
                } else {
                    next = std::min(next, (*it)->deadline);
                    ++it;
                }
            }
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<std::shared_ptr<StatementDeadline::Entry>> armed_;
};

}  // namespace

StatementDeadline::StatementDeadline(const QSqlDatabase& db, int ms) {
    if (ms <= 0 || db.driverName() != QLatin1String("QPSQL") || !db.isOpen()) return;
    const int socket = socketOf(db);
    if (socket < 0) return;
    entry_ = std::make_shared<Entry>();
    entry_->socket = socket;
    entry_->deadline = Clock::now() + std::chrono::milliseconds(ms);
    Watchdog::instance().arm(entry_);
}

StatementDeadline::~StatementDeadline() {
    if (entry_) Watchdog::instance().disarm(entry_);
}

bool StatementDeadline::expired() const { return entry_ && entry_->expired; }

}  // namespace zv
