#include "platform/db/statement_deadline.h"

#include <QSqlDriver>
#include <QVariant>

#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zv {

using Clock = std::chrono::steady_clock;

struct StatementDeadline::Entry {
    int socket = -1;
    Clock::time_point deadline;
    std::atomic<bool> expired{false};
    // A connection being opened: the server's port and the sockets the
    // process had before.
    int port = 0;
    std::set<std::string> before;
};

namespace {

// The sockets of this process, by the kernel's name ("socket:[inode]"),
// with their descriptors.
std::vector<std::pair<int, std::string>> processSockets() {
    std::vector<std::pair<int, std::string>> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        char link[64];
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        const std::string target(link, static_cast<size_t>(n));
        if (target.rfind("socket:[", 0) == 0) found.emplace_back(static_cast<int>(fd), target);
    }
    ::closedir(dir);
    return found;
}

// The port a socket is connected to (0: none, or not an internet socket).
int peerPort(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return 0;
}

// Cuts the connection of a deadline that passed.
void cut(const StatementDeadline::Entry& e) {
    if (e.socket >= 0) {
        ::shutdown(e.socket, SHUT_RDWR);
        return;
    }
    for (const auto& [fd, name] : processSockets())
        if (!e.before.count(name) && peerPort(fd) == e.port) ::shutdown(fd, SHUT_RDWR);
}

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
        bool sooner = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            armed_.push_back(e);
            // The thread wakes by then anyway and looks again: a deadline
            // after it needs no waking (every statement's deadline is later
            // than the one before it, so most statements wake nothing).
            sooner = e->deadline < wakesAt_;
            if (sooner) wakesAt_ = e->deadline;
        }
        if (sooner) wake_.notify_one();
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
                    cut(**it);
                    it = armed_.erase(it);
                } else {
                    next = std::min(next, (*it)->deadline);
                    ++it;
                }
            }
            wakesAt_ = next;
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }
    std::mutex mutex_;
    // When the thread looks at the deadlines next (max: when woken).
    Clock::time_point wakesAt_ = Clock::time_point::max();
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

StatementDeadline StatementDeadline::opening(int port, int ms) {
    StatementDeadline d;
    if (ms <= 0 || port <= 0) return d;
    d.entry_ = std::make_shared<Entry>();
    d.entry_->port = port;
    for (const auto& socket : processSockets()) d.entry_->before.insert(socket.second);
    d.entry_->deadline = Clock::now() + std::chrono::milliseconds(ms);
    Watchdog::instance().arm(d.entry_);
    return d;
}

StatementDeadline::~StatementDeadline() {
    if (entry_) Watchdog::instance().disarm(entry_);
}

bool StatementDeadline::expired() const { return entry_ && entry_->expired; }

}  // namespace zv
