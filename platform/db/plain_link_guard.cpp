/*
 * Relays one PostgreSQL connection between a Unix socket and a TCP link, reading the server's side
 * of the login on the way. start() makes a folder, listens in it, reaches the server and then
 * starts a thread on State::run, which accepts one client and copies bytes both ways. Until the
 * login is over the server's bytes go through passLogin, which forwards what the login reader lets
 * out or ends the link and records why. The owner and the thread share State: atomics carry the
 * stop flag and the refusal, and the descriptors are the thread's until the destructor has joined
 * it.
 */
#include "platform/db/plain_link_guard.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace zv {

namespace {

// The name the driver gives the socket file of a folder and port.
constexpr int kRelayPort = 5432;
// Sends all of `n` bytes, giving up when `stopping` is set (a peer that
// takes nothing never holds the relay).
bool sendAll(int fd, const char* p, size_t n, const std::atomic<bool>& stopping) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by
        // default ends the process. MSG_DONTWAIT keeps a full socket buffer from blocking here, so
        // the stop flag is looked at between waits of 100 ms.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (stopping) return false;
            pollfd f{fd, POLLOUT, 0};
            ::poll(&f, 1, 100);
            continue;
        }
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// With the default timeouts, a silent peer on an idle link is given up after about 10 + 3 × 3 = 19
// seconds.
void setTimeouts(int fd, const LinkTimeouts& t) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &t.keepAliveIdle, sizeof t.keepAliveIdle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &t.keepAliveInterval, sizeof t.keepAliveInterval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &t.keepAliveCount, sizeof t.keepAliveCount);
    if (t.userTimeoutMs > 0) {
        const unsigned int ms = static_cast<unsigned int>(t.userTimeoutMs);
        ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
    }
}

// A TCP connection to host:port within `seconds`, or -1.
int connectTo(const QString& host, int port, int seconds) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    // One deadline covers all the addresses of the host: with 10 seconds, a first address that
    // uses 7 leaves 3 for the next.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now());
                pollfd p{fd, POLLOUT, 0};
                socklen_t len = sizeof error;
                // Set before the wait so that running out of time counts as a failure; when poll
                // reports the socket ready, SO_ERROR overwrites it, with 0 if the connection was
                // made.
                error = ETIMEDOUT;
                if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) == 1)
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            }
        }
        if (error != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// Held by shared_ptr from both the guard and the thread's lambda. A descriptor of -1 means closed,
// which keeps the destructor from closing again what run() has already closed.
struct PlainLinkGuard::State {
    QString folder;
    int listener = -1;
    int server = -1;
    int connectSeconds = 10;
    std::atomic<bool> stopping{false};
    std::atomic<PlainLinkGuard::Refused> refused{PlainLinkGuard::Refused::None};
    std::atomic<int> iterations{0};
    LoginReader login;
    std::thread relay;

    void run();
    // The server's bytes while the driver logs in: passed on message by
    // message, and the link ended at a request for the password in clear.
    // False: the link is to end.
    bool passLogin(int client, std::string& pending, bool& loggedIn);
};

void PlainLinkGuard::State::run() {
    int client = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(connectSeconds);
    // Waits in slices of 100 ms so that a stop is noticed soon. If the driver never comes, client
    // stays -1, the copying loop is skipped and the server link is closed below.
    while (!stopping && client < 0 && std::chrono::steady_clock::now() < until) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 100) == 1) client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // One connection only: nobody else comes in.
    ::close(listener);
    listener = -1;
    QFile::remove(QDir(folder).filePath(QStringLiteral(".s.PGSQL.%1").arg(kRelayPort)));
    std::string pending;
    bool loggedIn = false;
    while (client >= 0 && !stopping) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, 100) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[16384];
        // Hang-up and error are handled as readable so that recv reports them: it returns 0 or -1
        // and the loop ends.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0 || !sendAll(server, buf, static_cast<size_t>(n), stopping)) break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buf, sizeof buf, 0);
            if (n <= 0) break;
            if (loggedIn) {
                if (!sendAll(client, buf, static_cast<size_t>(n), stopping)) break;
                // Once logged in, bytes are forwarded as they come and no longer reach the login
                // reader.
                continue;
            }
            pending.append(buf, static_cast<size_t>(n));
            if (!passLogin(client, pending, loggedIn)) break;
        }
    }
    if (client >= 0) {
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }
    ::shutdown(server, SHUT_RDWR);
    ::close(server);
    server = -1;
}

// Nothing is carried over in pending, which is emptied after each take. An empty pass with ok true
// sends nothing and keeps the link open.
bool PlainLinkGuard::State::passLogin(int client, std::string& pending, bool& loggedIn) {
    std::string pass;
    const bool ok = login.take(pending, pass);
    pending.clear();
    loggedIn = login.loggedIn();
    if (!ok) {
        // Stored before the refusal, so that a thread that sees the refusal also reads the count
        // that goes with it.
        iterations = login.iterations();
        refused = login.refusal();
    }
    return ok && (pass.empty() || sendAll(client, pass.data(), pass.size(), stopping));
}

std::shared_ptr<PlainLinkGuard> PlainLinkGuard::start(const QString& host, int port, const LinkTimeouts& timeouts,
                                                      QString* why) {
    auto fail = [&](const QString& reason) {
        if (why) *why = reason;
        return std::shared_ptr<PlainLinkGuard>();
    };
    // mkdtemp: a new folder that only this account enters.
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("zovar-pg-XXXXXX")));
    // mkdtemp replaces the X's in pattern with the name it chose, so the folder is read back from
    // pattern afterwards.
    if (!::mkdtemp(pattern.data()))
        return fail(QStringLiteral("a pasta temporária da conexão não pôde ser criada (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // From here on a failed return also drops the guard, whose destructor closes the sockets
    // opened so far and removes the folder.
    std::shared_ptr<PlainLinkGuard> guard(new PlainLinkGuard);
    guard->state_ = std::make_shared<State>();
    State& s = *guard->state_;
    s.folder = QFile::decodeName(pattern);
    s.connectSeconds = timeouts.connectSeconds;

    const QByteArray path =
        QFile::encodeName(QDir(s.folder).filePath(QStringLiteral(".s.PGSQL.%1").arg(kRelayPort)));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // An equal length is refused too, to leave room for the final zero: with the 108 bytes of
    // Linux, a path of 107 fits and one of 108 does not.
    if (static_cast<size_t>(path.size()) >= sizeof a.sun_path)
        return fail(QStringLiteral("o caminho da pasta temporária é longo demais para a conexão."));
    std::memcpy(a.sun_path, path.constData(), static_cast<size_t>(path.size()));
    s.listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(s.listener, 1) != 0)
        return fail(QStringLiteral("a conexão local com o driver não pôde ser preparada."));

    s.server = connectTo(host, port, timeouts.connectSeconds);
    if (s.server < 0)
        return fail(QStringLiteral("o servidor não responde; verifique a rede e se o servidor está ligado."));
    setTimeouts(s.server, timeouts);
    // The lambda holds the state and not the guard: holding the guard would keep it alive, and the
    // destructor that stops the thread would not run.
    guard->state_->relay = std::thread([state = guard->state_] { state->run(); });
    return guard;
}

PlainLinkGuard::~PlainLinkGuard() {
    if (!state_) return;
    // The flag comes before the join, since it is what ends the thread's loops; the descriptors
    // are looked at after the join, since run() changes them without a lock.
    state_->stopping = true;
    if (state_->relay.joinable()) state_->relay.join();
    if (state_->listener >= 0) ::close(state_->listener);
    if (state_->server >= 0) ::close(state_->server);
    QDir(state_->folder).removeRecursively();
}

QString PlainLinkGuard::folder() const { return state_->folder; }

int PlainLinkGuard::port() const { return kRelayPort; }

PlainLinkGuard::Refused PlainLinkGuard::refused() const { return state_->refused; }

int PlainLinkGuard::scramIterations() const { return state_->iterations; }

bool isThisMachine(const QString& host) {
    const QString h = host.trimmed();
    return h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || h == QLatin1String("127.0.0.1") ||
           h == QLatin1String("::1") || h.startsWith(u'/');
}

}  // namespace zv
