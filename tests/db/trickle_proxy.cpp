#include "trickle_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

struct TrickleProxy::State {
    std::string host;
    int targetPort = 0;
    int pauseMs = 2000;
    int listener = -1;
    int port = 0;
    std::atomic<bool> trickling{false};
    std::atomic<bool> loseCommit{false};
    std::atomic<bool> refusing{false};
    std::atomic<int> commitsLost{0};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<std::thread> threads;
};

namespace {

int connectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

bool sendAll(int fd, const char* p, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

// A simple query "COMMIT" as the client sends it: 'Q', its length, the text.
const std::string kCommitQuery("Q\0\0\0\x0b" "COMMIT\0", 12);
// ReadyForQuery: the server's answer to a query is complete.
const std::string kReady("Z\0\0\0\x05", 5);

// The answer of the commit just passed on is read from `server` and dropped.
void dropAnswer(int server) {
    std::string answer;
    for (int waited = 0; answer.find(kReady) == std::string::npos && waited < 10000; waited += 100) {
        pollfd p{server, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(server, buf, sizeof buf, 0);
        if (n <= 0) return;
        answer.append(buf, static_cast<size_t>(n));
    }
}

void serve(const std::shared_ptr<TrickleProxy::State>& s, int client) {
    const int server = s->refusing ? -1 : connectTo(s->host, s->targetPort);
    std::string pending;  // the server's bytes not yet passed on
    while (server >= 0 && !s->stopping) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        const bool trickling = s->trickling;
        const int wait = trickling && !pending.empty() ? s->pauseMs : 100;
        if (::poll(fds, 2, wait) < 0) break;
        char buf[16384];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0 || !sendAll(server, buf, n)) break;
            if (s->loseCommit && std::string(buf, static_cast<size_t>(n)).find(kCommitQuery) != std::string::npos &&
                s->loseCommit.exchange(false)) {
                dropAnswer(server);
                ++s->commitsLost;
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
            pending.clear();
        } else if (fds[1].revents == 0 && fds[0].revents == 0) {
            // A pause has passed: one byte.
            if (!sendAll(client, pending.data(), 1)) break;
            pending.erase(0, 1);
        }
    }
    if (server >= 0) ::close(server);
    ::close(client);
}

}  // namespace

TrickleProxy::TrickleProxy(const QString& host, int port, int pauseMs) : state_(std::make_shared<State>()) {
    state_->host = host.toStdString();
    state_->targetPort = port;
    state_->pauseMs = pauseMs;
    state_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
            pollfd p{s->listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(s->listener, nullptr, nullptr);
            if (client < 0) continue;
            const std::lock_guard<std::mutex> lock(s->mutex);
            s->threads.emplace_back([s, client] { serve(s, client); });
        }
    });
}

TrickleProxy::~TrickleProxy() {
    state_->stopping = true;
    std::vector<std::thread> threads;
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

void TrickleProxy::trickle(bool on) { state_->trickling = on; }

void TrickleProxy::loseNextCommitAnswer() { state_->loseCommit = true; }

void TrickleProxy::refuse(bool on) { state_->refusing = on; }

int TrickleProxy::commitsLost() const { return state_->commitsLost; }

}  // namespace zvtest
