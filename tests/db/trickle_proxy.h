// A TCP proxy on loopback in front of a server: the client's bytes go
// through at once; the server's too, until trickle() is set, and from then
// on one byte every `pauseMs` (a stalled link, a proxy that trickles). Each
// accepted connection is served by a thread of its own; all end with the
// proxy.
#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace zvtest {

class TrickleProxy {
public:
    TrickleProxy(const QString& host, int port, int pauseMs = 2000);
    ~TrickleProxy();
    TrickleProxy(const TrickleProxy&) = delete;
    TrickleProxy& operator=(const TrickleProxy&) = delete;

    int port() const;
    void trickle(bool on);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zvtest
