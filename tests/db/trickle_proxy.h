// A TCP proxy on loopback in front of a server: the client's bytes go
// through at once; the server's too, until trickle() is set, and from then
// on one byte every `pauseMs` (a stalled link, a proxy that trickles). Each
// accepted connection is served by a thread of its own; all end with the
// proxy.
//
// In front of PostgreSQL without TLS it can also lose the answer of a
// commit: after loseNextCommitAnswer() the next COMMIT a client sends
// reaches the server, which does it, and its answer is dropped while both
// links are closed (the station sees its connection end without knowing
// whether the commit was done). While refuse() is set, new connections are
// closed at once (a server that cannot be reached).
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
    void loseNextCommitAnswer();
    void refuse(bool on);
    // Commits whose answer was dropped so far.
    int commitsLost() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zvtest
