// A PostgreSQL link in clear to a server on another machine passes through a
// relay of this process that lets everything through but the server's
// request for the password in clear text. The driver answers such a request
// with the password itself, readable by anyone on the network path (a man in
// the middle that answered "no TLS" asks exactly that); the relay ends the
// link instead, before the driver sees the request. The other ways to log
// in (SCRAM, MD5) never send the password and pass.
//
// The driver reaches the relay through a socket file of a folder only this
// account can enter (host = folder(), port = port()); the relay holds the
// link to the server, with the keep-alives and the user time-out asked for.
// One relay serves one connection and ends with it.
#pragma once

#include <QString>

#include <memory>

namespace zv {

struct LinkTimeouts {
    int connectSeconds = 10;
    int keepAliveIdle = 10;      // seconds
    int keepAliveInterval = 3;   // seconds
    int keepAliveCount = 3;
    int userTimeoutMs = 30000;   // 0: the system's
};

class PlainLinkGuard {
public:
    // Connects to the server and waits for the driver. Returns null with
    // `why` (Portuguese) when the server cannot be reached.
    static std::shared_ptr<PlainLinkGuard> start(const QString& host, int port, const LinkTimeouts& timeouts,
                                                 QString* why);
    ~PlainLinkGuard();
    PlainLinkGuard(const PlainLinkGuard&) = delete;
    PlainLinkGuard& operator=(const PlainLinkGuard&) = delete;

    // Where the driver connects: a folder (its host) and a port (the name
    // of the socket file in it).
    QString folder() const;
    int port() const;
    // Whether the server asked for the password in clear (the link was
    // then ended, the password never sent).
    bool refusedClearPassword() const;

    struct State;

private:
    PlainLinkGuard() = default;
    std::shared_ptr<State> state_;
};

// Whether `host` is this machine as a connection file names it: localhost,
// 127.0.0.1, ::1, or a socket folder (an absolute path).
bool isThisMachine(const QString& host);

}  // namespace zv
