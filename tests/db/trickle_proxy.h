// A TCP proxy in front of a PostgreSQL server, standing for the network and
// for whoever sits on it. Each accepted connection is served by a thread of
// its own; all end with the proxy. What it does to the links, open or new,
// is its mode:
// - Pass: the bytes go through at once;
// - Trickle: the client's at once, the server's one byte every `pauseMs`
//   (a stalled link);
// - Silent: nothing goes through either way and every socket stays open, no
//   reset (a cable or a router that drops packets); the bytes held go on
//   once the mode changes back;
// - NoTls: a man in the middle that answers "no TLS" to the client's request
//   for it and passes the rest to the server in clear;
// - AskClearPassword: a man in the middle that answers "no TLS" and asks the
//   client for its password in clear text itself; what the client sends is
//   kept (received()).
//
// In front of PostgreSQL without TLS it can also lose the answer of a
// commit: after loseNextCommitAnswer() the next COMMIT a client sends
// reaches the server, which does it, and its answer is dropped while both
// links are closed (the station sees its connection end without knowing
// whether the commit was done). While refuse() is set, new connections are
// closed at once (a server that cannot be reached). In front of PostgreSQL
// without TLS it counts the exchanges the clients ask for (exchanges()).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

#include "platform/db/connection.h"

namespace zvtest {

class TrickleProxy {
public:
    enum class Mode { Pass, Trickle, Silent, NoTls, AskClearPassword };

    // Listens on `listen` (a loopback address: 127.0.0.2 stands for another
    // machine) at a free port.
    TrickleProxy(const QString& host, int port, int pauseMs = 2000,
              const QString& listen = QStringLiteral("127.0.0.1"));
    ~TrickleProxy();
    TrickleProxy(const TrickleProxy&) = delete;
    TrickleProxy& operator=(const TrickleProxy&) = delete;

    int port() const;
    // `server`'s settings with this proxy in its place; a deadline of
    // `deadlineSeconds` to connect and for each statement (0: `server`'s own).
    zv::ConnectionSettings settingsThrough(const zv::ConnectionSettings& server, int deadlineSeconds = 0) const;
    void setMode(Mode mode);
    void trickle(bool on) { setMode(on ? Mode::Trickle : Mode::Pass); }
    // Silent from the moment a client sends `text` (that message held too):
    // a link that drops exactly then.
    void silenceOn(const QByteArray& text);
    // The link on which a client next sends `text` goes silent alone from
    // that message on (held with it), whatever the mode, while every other
    // link, open or new, goes on: the packets of one connection held in the
    // network while a new connection gets through. releaseHeld() lets what
    // it held go on to the server (and then the client's end of the link,
    // if it closed it meanwhile); heldLinkEnded() tells that the link did so
    // and is closed.
    void holdLinkOn(const QByteArray& text);
    void releaseHeld();
    bool heldLinkEnded() const;
    // Everything clients sent to the proxy itself in AskClearPassword.
    QByteArray received() const;
    // Connections accepted so far.
    int accepted() const;
    void loseNextCommitAnswer();
    void refuse(bool on);
    // Commits whose answer was dropped so far.
    int commitsLost() const;
    // Exchanges clients asked of the server so far, once connected: each
    // simple query (one text, however many statements it holds) and each
    // Sync of the extended protocol waits for the server's answer once.
    int exchanges() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zvtest
