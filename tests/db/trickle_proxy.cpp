/*
 * Relays bytes between database clients and a PostgreSQL server and spoils the link on request: it
 * can slow the answers to single bytes, fall silent, hold one link, lose the answer of a commit,
 * refuse TLS or ask for a clear password. One thread accepts connections and starts another for
 * each client, which runs serve() until either side closes or the proxy stops. The public methods
 * only set or read fields of the shared State, which the threads look at as they go. The
 * destructor raises `stopping`, joins every thread and only then closes the listener.
 */
#include "trickle_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

// Shared by the proxy and its threads. The addresses, ports, pause and listener are set before the
// first thread starts and only read by the threads; the switches and counters are atomic.
struct TrickleProxy::State {
    std::string host;
    std::string listen;
    int targetPort = 0;
    int pauseMs = 2000;
    int listener = -1;
    // Stays 0 when the listener could not be set up.
    int port = 0;
    std::atomic<Mode> mode{Mode::Pass};
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    // Good for one commit: the link that loses its answer clears it.
    std::atomic<bool> loseCommit{false};
    std::atomic<bool> refusing{false};
    std::atomic<int> commitsLost{0};
    std::atomic<int> exchanges{0};
    // Guards `threads`, `received`, `trigger` and `holdTrigger`.
    mutable std::mutex mutex;
    std::vector<std::thread> threads;
    QByteArray received;
    QByteArray trigger;  // silent once a client sends it
    QByteArray holdTrigger;  // the link that sends it is held
    std::atomic<bool> releaseHeld{false};
    std::atomic<bool> heldEnded{false};
};

namespace {

using Mode = TrickleProxy::Mode;

// Tries each address the name resolves to until one connects; -1 when none does. The caller closes
// the socket.
int connectProxyTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            // Back to -1, so the loop tries the next address and a last failure is reported as
            // such.
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// send() may take only part of the bytes, so it is repeated for the rest. MSG_NOSIGNAL makes a
// closed peer an error here instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const char* p, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

quint32 bigEndian32(const char* p) {
    // Unsigned bytes, since a plain char of 0x80 or more could be negative and spoil the sum.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// The messages a client sends, read as they pass: first the requests for
// TLS or GSS encryption and the start-up message (a length, no type), then
// messages of a type byte and a length. Counts the simple queries and the
// Syncs: each waits for one answer of the server.
class ClientMessages {
public:
    // Messages may be cut anywhere between two calls: whole ones are consumed, an incomplete tail
    // stays in `bytes_` for the next call.
    void read(const char* p, size_t n, std::atomic<int>& exchanges) {
        bytes_.append(p, n);
        size_t at = 0;
        for (;;) {
            const size_t head = started_ ? 5 : 4;
            if (bytes_.size() - at < head) break;
            const char* m = bytes_.data() + at;
            const quint32 length = bigEndian32(m + (started_ ? 1 : 0));
            // The length counts itself but not the type byte: a "COMMIT" query has length 11 and
            // takes 12 bytes.
            const size_t whole = (started_ ? 1 : 0) + length;
            if (length < 4 || bytes_.size() - at < whole) break;
            if (!started_) {
                // 80877103 asks for TLS, 80877104 for GSS encryption.
                const quint32 code = length >= 8 ? bigEndian32(m + 4) : 0;
                // After a request for encryption the client still sends an untyped message, so the
                // typed ones begin only after some other code, that of the start-up message.
                started_ = code != 80877103 && code != 80877104;
            } else if (m[0] == 'Q' || m[0] == 'S') {
                ++exchanges;
            }
            at += whole;
        }
        bytes_.erase(0, at);
    }

private:
    std::string bytes_;
    bool started_ = false;
};

// A simple query "COMMIT" as the client sends it: 'Q', its length, the text.
const std::string kCommitQuery("Q\0\0\0\x0b" "COMMIT\0", 12);
// ReadyForQuery: the server's answer to a query is complete.
const std::string kReady("Z\0\0\0\x05", 5);

// The answer of the commit just passed on is read from `server` and dropped.
void dropAnswer(int server) {
    std::string answer;
    // The answer is collected, so an end mark split between two reads is still found. Waiting for
    // it lets the server finish the commit before the link is cut; the wait is at most 100 rounds
    // of 100 ms.
    for (int waited = 0; answer.find(kReady) == std::string::npos && waited < 10000; waited += 100) {
        pollfd p{server, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(server, buf, sizeof buf, 0);
        if (n <= 0) return;
        answer.append(buf, static_cast<size_t>(n));
    }
}

// Reads exactly `n` bytes within a few seconds.
bool readExactly(int fd, char* p, size_t n) {
    while (n > 0) {
        // The five seconds apply to each wait for more bytes.
        pollfd f{fd, POLLIN, 0};
        if (::poll(&f, 1, 5000) <= 0) return false;
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

constexpr quint32 kProxySslRequest = 80877103;

// The client's first bytes: a request for TLS is answered "no" and gone;
// anything else (the start-up message of a client that asks for no TLS) is
// handed back in `head`. False when nothing came.
bool refuseTls(int client, std::string& head) {
    head.assign(8, '\0');
    // Eight bytes are enough to tell: the length and the code that follows it.
    if (!readExactly(client, head.data(), 8)) return false;
    if (bigEndian32(head.data()) != 8 || bigEndian32(head.data() + 4) != kProxySslRequest) return true;
    // An empty head tells the caller that the start-up message is still to come on this
    // connection.
    head.clear();
    return sendAll(client, "N", 1);
}

// The man in the middle that asks for the password in clear: the client's
// start-up message read, the request sent, whatever comes back kept.
void askClearPassword(const std::shared_ptr<TrickleProxy::State>& s, int client) {
    std::string startup;
    if (!refuseTls(client, startup)) return;
    // After a refused TLS request nothing of the start-up message has been read, so its length is
    // read now; otherwise `startup` already holds its first 8 bytes.
    if (startup.empty()) {
        startup.assign(4, '\0');
        if (!readExactly(client, startup.data(), 4)) return;
    }
    const quint32 length = bigEndian32(startup.data());
    // At least 8, or `length - had` below could wrap around when 8 bytes are already there. The
    // upper bound limits the memory taken.
    if (length < 8 || length > 10000) return;
    const size_t had = startup.size();
    startup.resize(length);
    if (!readExactly(client, startup.data() + had, length - had)) return;
    // An authentication request: type 'R', length 8 for itself and the code, and code 3, the
    // password in clear.
    static const char request[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
    if (!sendAll(client, request, sizeof request)) return;
    while (!s->stopping) {
        pollfd f{client, POLLIN, 0};
        if (::poll(&f, 1, 100) < 0) break;
        if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        const std::lock_guard<std::mutex> lock(s->mutex);
        s->received.append(buf, n);
    }
}

void serve(const std::shared_ptr<TrickleProxy::State>& s, int client) {
    // The mode at connection time decides on these two behaviours; changing to them later leaves
    // an open link relaying as usual.
    const Mode first = s->mode;
    if (first == Mode::AskClearPassword) {
        askClearPassword(s, client);
        ::close(client);
        return;
    }
    std::string head;
    if (first == Mode::NoTls && !refuseTls(client, head)) {
        ::close(client);
        return;
    }
    // Without a server the loop below is skipped and the client is simply closed, whether by
    // refuse() or because the connection failed.
    const int server = s->refusing ? -1 : connectProxyTo(s->host, s->targetPort);
    if (server >= 0 && !head.empty() && !sendAll(server, head.data(), static_cast<ssize_t>(head.size()))) {
        ::close(server);
        ::close(client);
        return;
    }
    std::string pending;  // the server's bytes not yet passed on
    std::string held;     // the client's, held since the link went silent
    bool holding = false, wasHeld = false;  // this link alone is held
    ClientMessages sent;
    // The head went to the server outside the loop; uncounted, the parser would start in the
    // middle of a message.
    if (!head.empty()) sent.read(head.data(), head.size(), s->exchanges);
    while (server >= 0 && !s->stopping) {
        // A held link neither reads nor writes, while the others go on.
        if (holding) {
            if (!s->releaseHeld) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            holding = false;
        }
        // Read anew each round, so setMode() also acts on open links.
        const Mode mode = s->mode;
        if (mode == Mode::Silent) {
            // Nothing read, nothing sent, nothing closed.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Held bytes go out before anything new is read from the client, which keeps their order.
        if (!held.empty()) {
            if (!sendAll(server, held.data(), static_cast<ssize_t>(held.size()))) break;
            sent.read(held.data(), held.size(), s->exchanges);
            held.clear();
        }
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        const bool trickling = mode == Mode::Trickle;
        // While trickling with bytes to pass on, the wait is the pause itself; otherwise 100 ms,
        // so that a stop or a change of mode is soon noticed.
        const int wait = trickling && !pending.empty() ? s->pauseMs : 100;
        if (::poll(fds, 2, wait) < 0) break;
        char buf[16384];
        // Hang-ups and errors are read too: recv() then reports the end and the loop is left.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            {
                const std::lock_guard<std::mutex> lock(s->mutex);
                if (!s->holdTrigger.isEmpty() && QByteArray::fromRawData(buf, n).contains(s->holdTrigger)) {
                    // Cleared under the lock, so just one link is held for each call of
                    // holdLinkOn(). The server has not yet seen the text.
                    s->holdTrigger.clear();
                    holding = wasHeld = true;
                    held.append(buf, static_cast<size_t>(n));
                    continue;
                }
                if (!s->trigger.isEmpty() && QByteArray::fromRawData(buf, n).contains(s->trigger)) {
                    s->trigger.clear();
                    // Unlike a hold, this silences every link of the proxy.
                    s->mode = Mode::Silent;
                    // What the client sent waits with the rest.
                    held.append(buf, static_cast<size_t>(n));
                    continue;
                }
            }
            if (!sendAll(server, buf, n)) break;
            sent.read(buf, static_cast<size_t>(n), s->exchanges);
            // The exchange lets a single link take the request, even if two commit at once.
            if (s->loseCommit && std::string(buf, static_cast<size_t>(n)).find(kCommitQuery) != std::string::npos &&
                s->loseCommit.exchange(false)) {
                dropAnswer(server);
                ++s->commitsLost;
                // Both sides are closed: the client has sent its commit and cannot tell from the
                // link whether it took effect.
                break;
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buf, sizeof buf, 0);
            if (n <= 0) break;
            pending.append(buf, static_cast<size_t>(n));
        }
        if (pending.empty()) continue;
        if (!trickling) {
            if (!sendAll(client, pending.data(), static_cast<ssize_t>(pending.size()))) break;
            // No event on either side means that poll() ran its full time. With a pause of 2000 ms
            // an answer of 5 bytes takes about 10 s, and longer if traffic restarts the wait.
            pending.clear();
        } else if (fds[1].revents == 0 && fds[0].revents == 0) {
            // A pause has passed: one byte.
            if (!sendAll(client, pending.data(), 1)) break;
            pending.erase(0, 1);
        }
    }
    if (server >= 0) ::close(server);
    ::close(client);
    // Set after the closing, so a test that sees it knows the held link is gone.
    if (wasHeld) s->heldEnded = true;
}

}  // namespace

// The port is left at 0 in the address, so the system picks a free one and getsockname() tells
// which. If any step fails, no thread is started.
TrickleProxy::TrickleProxy(const QString& host, int port, int pauseMs, const QString& listen)
    : state_(std::make_shared<State>()) {
    state_->host = host.toStdString();
    state_->listen = listen.toStdString();
    state_->targetPort = port;
    state_->pauseMs = pauseMs;
    state_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, listen.toLatin1().constData(), &a.sin_addr);
    socklen_t len = sizeof a;
    if (::bind(state_->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(state_->listener, 16) != 0 ||
        ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    state_->port = ntohs(a.sin_port);
    std::shared_ptr<State> s = state_;
    const std::lock_guard<std::mutex> lock(s->mutex);
    s->threads.emplace_back([s] {
        while (!s->stopping) {
            // Waits in short steps, because a blocking accept() would not notice `stopping`.
            pollfd p{s->listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(s->listener, nullptr, nullptr);
            if (client < 0) continue;
            ++s->accepted;
            const std::lock_guard<std::mutex> lock(s->mutex);
            s->threads.emplace_back([s, client] { serve(s, client); });
        }
    });
}

TrickleProxy::~TrickleProxy() {
    state_->stopping = true;
    std::vector<std::thread> threads;
    // The accepting thread may add a client after the list was taken, so this repeats until the
    // list is empty. The joins run without the lock, which that thread needs to add its client.
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->threads.empty()) break;
            threads.swap(state_->threads);
        }
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
    ::close(state_->listener);
}

int TrickleProxy::port() const { return state_->port; }

zv::ConnectionSettings TrickleProxy::settingsThrough(const zv::ConnectionSettings& server, int deadlineSeconds) const {
    zv::ConnectionSettings s = server;
    s.host = QString::fromStdString(state_->listen);
    s.port = state_->port;
    // A deadline of 0 or less keeps the server's own timeouts.
    if (deadlineSeconds > 0) {
        s.commandTimeout = deadlineSeconds;
        s.connectTimeout = deadlineSeconds;
    }
    return s;
}

void TrickleProxy::setMode(Mode mode) { state_->mode = mode; }

QByteArray TrickleProxy::received() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->received;
}

int TrickleProxy::accepted() const { return state_->accepted; }

void TrickleProxy::loseNextCommitAnswer() { state_->loseCommit = true; }

// Concerns new connections only; they are still accepted and counted, then closed. Open links go
// on.
void TrickleProxy::refuse(bool on) { state_->refusing = on; }

int TrickleProxy::commitsLost() const { return state_->commitsLost; }

void TrickleProxy::holdLinkOn(const QByteArray& text) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    // Both flags are reset before the new text is set, or the release of an earlier hold would let
    // this one through at once.
    state_->releaseHeld = false;
    state_->heldEnded = false;
    state_->holdTrigger = text;
}

void TrickleProxy::releaseHeld() { state_->releaseHeld = true; }

bool TrickleProxy::heldLinkEnded() const { return state_->heldEnded; }

int TrickleProxy::exchanges() const { return state_->exchanges; }

void TrickleProxy::silenceOn(const QByteArray& text) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    // Used up by the first match; the silence then lasts until setMode() ends it.
    state_->trigger = text;
}

}  // namespace zvtest
