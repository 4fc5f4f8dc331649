// A PostgreSQL link in clear to a server on another machine (the connection
// file says SslMode=disable) passes through a relay of this process that
// lets everything through but a request for the password that would let
// whoever answers learn it: the password in clear text, an md5 answer
// (computed over a salt the other side chooses: a fast hash to try
// passwords against offline, and the very answer a relay needs) and a SCRAM
// exchange at fewer iterations than a server keeps (a proof cheap to try
// passwords against). The relay ends the link instead, before the driver
// sees the request. A SCRAM exchange at the server's count passes: the
// password does not travel, though a relay on the path may still use the
// session it opens (why a network link is to be under TLS).
//
// The driver reaches the relay through a socket file of a folder only this
// account can enter (host = folder(), port = port()); the relay holds the
// link to the server, with the keep-alives and the user time-out asked for.
// One relay serves one connection and ends with it.
#pragma once

#include <QString>

#include <memory>

#include "platform/db/login_messages.h"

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
    // What the server asked for that the relay refused (the link was then
    // ended, nothing of the password sent).
    using Refused = LoginRefusal;
    Refused refused() const;
    // The iterations a refused SCRAM exchange asked for.
    int scramIterations() const;

    struct State;

private:
    PlainLinkGuard() = default;
    std::shared_ptr<State> state_;
};

// Whether `host` is this machine as a connection file names it: localhost,
// 127.0.0.1, ::1, or a socket folder (an absolute path).
bool isThisMachine(const QString& host);

}  // namespace zv
