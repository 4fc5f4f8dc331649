/*
 * Runs a loopback listener and its connections from one thread around a poll loop, and stores the
 * bytes of a connection read to its end as one job. Callers steer that thread through the atomics
 * mode_ and stop_, each followed by a byte in the wake_ pipe so that poll returns at once. Jobs,
 * handler and applied mode pass between threads under mutex_, and changed_ wakes the callers
 * waiting for a job or a mode. The listening socket is opened before the thread starts and closed
 * for good after it is joined.
 */
#include "support/printer_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <map>

namespace zv::test {

PrinterStandIn::PrinterStandIn(quint16 port, Mode mode) : mode_(mode), applied_(mode) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    port_ = port;
    if (!listenNow()) {
        port_ = 0;
        return;
    }
    if (mode == Mode::Refuse) {
        ::close(listen_);
        listen_ = -1;
    }
    thread_ = std::thread([this] { run(); });
}

PrinterStandIn::~PrinterStandIn() {
    // The flag is set before the wake-up, so the loop sees it on its next turn. The sockets and
    // the pipe are closed only after the join, since the thread still polls them until then.
    stop_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

QString PrinterStandIn::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

bool PrinterStandIn::listenNow() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_ < 0) return false;
    const int yes = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0) {
        ::close(listen_);
        listen_ = -1;
        return false;
    }
    // With port_ 0 the system picks the port, so the number is read back here. Later calls pass
    // that number to bind and the address given to the sender stays valid.
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    return true;
}

void PrinterStandIn::wake() {
    const char c = 1;
    // The result can be ignored: the pipe does not block, and when it is full a wake-up is already
    // waiting in it.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
}

void PrinterStandIn::setMode(Mode mode) {
    mode_ = mode;
    wake();
    // Back only once the thread works in the new mode: a connection made
    // after this call meets it.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return applied_ == mode; });
}

std::vector<QByteArray> PrinterStandIn::jobs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_;
}

int PrinterStandIn::jobCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(jobs_.size());
}

// Counts the jobs held now, so after clear() it counts from zero again. A job already in makes it
// return without waiting.
bool PrinterStandIn::waitForJobs(int count, int ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return static_cast<int>(jobs_.size()) >= count; });
}

void PrinterStandIn::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
}

void PrinterStandIn::onJob(std::function<void(const QByteArray&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void PrinterStandIn::run() {
    std::map<int, QByteArray> open;  // connections being read
    std::vector<int> held;           // connections taken while stalling
    std::vector<int> flooded;        // connections answered on and on
    // The status a printer repeats: "online, paper present" (DLE EOT
    // answers), enough of it at each turn that the sender always finds
    // more to read; for five seconds a connection, as the printers seen
    // doing it did, then the connection is closed.
    const QByteArray status(64 * 1024, '\x12');
    constexpr auto kFloodFor = std::chrono::seconds(5);
    std::map<int, std::chrono::steady_clock::time_point> floodEnds;
    Mode applied = mode_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        applied_ = applied;
    }
    auto dropHeld = [&] {
        for (int fd : held) ::close(fd);
        held.clear();
        stalled_ = 0;
    };
    auto dropFlooded = [&] {
        for (int fd : flooded) {
            open.erase(fd);
            ::close(fd);
        }
        flooded.clear();
        floodEnds.clear();
    };
    while (!stop_) {
        const Mode now = mode_;
        if (now != applied) {
            if (now == Mode::Refuse && listen_ >= 0) {
                ::close(listen_);
                listen_ = -1;
            } else if (now != Mode::Refuse && listen_ < 0) {
                listenNow();
            }
            // Connections left from the old mode are closed before the new one is announced. Going
            // from Stall to Accept, for example, closes the held senders and sets stalled_ to 0,
            // then setMode() returns.
            if (now != Mode::Stall) dropHeld();
            if (now != Mode::Flood) dropFlooded();
            applied = now;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                applied_ = applied;
            }
            changed_.notify_all();
        }
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
        // The listener stands ahead of the connections, so a pass accepts before it closes
        // anything: a new client cannot get the descriptor number of an entry still to be handled.
        if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
        for (const auto& [fd, bytes] : open) fds.push_back({fd, POLLIN, 0});
        // A flooding connection is in both `open` and `flooded` while its job is read, and is
        // polled for input only. Once the job is in it leaves `open`, and is polled for room to
        // write.
        for (int fd : flooded)
            if (!open.count(fd)) fds.push_back({fd, POLLOUT, 0});
        // A time-out or an interrupted poll goes back to the top, where stop_ and mode_ are read
        // again, at the latest after half a second.
        if (::poll(fds.data(), fds.size(), 500) <= 0) continue;
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == wake_[0]) {
                char buf[64];
                // The bytes mean nothing in themselves, but left in the pipe they would make every
                // later poll return at once.
                while (::read(wake_[0], buf, sizeof buf) > 0) {
                }
            } else if (p.fd == listen_) {
                const int client = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (client < 0) continue;
                if (applied == Mode::Stall) {
                    held.push_back(client);
                    ++stalled_;
                } else {
                    open.emplace(client, QByteArray());
                    if (applied == Mode::Flood) {
                        flooded.push_back(client);
                        floodEnds[client] = std::chrono::steady_clock::now() + kFloodFor;
                    }
                }
            } else if (!open.count(p.fd)) {
                // A flooded connection whose job is in: more status, until
                // its time is up or the sender goes.
                const bool over = std::chrono::steady_clock::now() >= floodEnds[p.fd];
                // MSG_NOSIGNAL turns a sender that has gone into an error here instead of a
                // SIGPIPE that would end the program. A full socket buffer (EAGAIN) keeps the
                // connection for the next turn.
                if (over || (::send(p.fd, status.constData(), status.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN &&
                             errno != EINTR)) {
                    std::erase(flooded, p.fd);
                    floodEnds.erase(p.fd);
                    ::close(p.fd);
                }
            } else {
                char buf[4096];
                const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    open[p.fd].append(buf, static_cast<int>(n));
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                // The sender closed its side: the job is complete. A
                // flooding printer keeps the connection and answers on.
                const QByteArray job = open[p.fd];
                open.erase(p.fd);
                if (std::find(flooded.begin(), flooded.end(), p.fd) == flooded.end()) ::close(p.fd);
                std::function<void(const QByteArray&)> handler;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // A connection closed without sending a byte is kept too, as an empty job, and
                    // counts in jobCount().
                    jobs_.push_back(job);
                    handler = handler_;
                }
                changed_.notify_all();
                // Runs on a copy and with mutex_ released, so the handler may call jobs(), clear()
                // or onJob(). Waiters are notified before it: waitForJobs() can return while the
                // handler is still running.
                if (handler) handler(job);
            }
        }
    }
    // Goes first because it also takes its connections out of `open`; the loop below would
    // otherwise close the same descriptors again. Jobs not yet complete are discarded.
    dropFlooded();
    for (const auto& [fd, bytes] : open) ::close(fd);
    dropHeld();
}

}  // namespace zv::test
