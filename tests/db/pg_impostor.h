// Someone on the network between a station and its PostgreSQL server on
// another machine: it listens on 127.0.0.2 (another machine, as far as the
// station can tell) and does one thing to every station that connects,
// its act:
// - NoTlsRelay: answers "no TLS" to the station's request for it and passes
//   the rest on to the server in clear, both ways (the station's log-in
//   would give it the session);
// - Md5Salt: answers "no TLS" and, as the server, asks for an md5 answer
//   over a salt of its own (a hash to try passwords against, or to pass on);
// - WeakScram: answers "no TLS" and, as the server, offers SCRAM and sends a
//   salt of its own at one iteration (a proof cheap to try passwords
//   against);
// - TlsRelay: speaks TLS to the station with a certificate of its own
//   (certPem/keyPem), and TLS to the server, and passes the log-in on;
// - TlsRelayStrip: the same, with SCRAM-SHA-256-PLUS (SCRAM bound to the TLS
//   session) taken out of the server's offer.
// It keeps what the station sent it (decrypted, for the relays), and
// whether the server let the relayed log-in in.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace zvtest {

class PgImpostor {
public:
    enum class Act { NoTlsRelay, Md5Salt, WeakScram, TlsRelay, TlsRelayStrip };

    // `host`:`port`: the real server (relays); certPem/keyPem: the TLS relay's own.
    explicit PgImpostor(Act act, const QString& host = {}, int port = 0, std::string certPem = {},
                        std::string keyPem = {});
    ~PgImpostor();
    PgImpostor(const PgImpostor&) = delete;
    PgImpostor& operator=(const PgImpostor&) = delete;

    int port() const;
    // Connections accepted so far.
    int accepted() const;
    // Everything stations sent, past their request for TLS.
    QByteArray received() const;
    // What stations sent once asked for their password (the md5 or SCRAM
    // challenge of a fake server, or the server's offer passed on).
    QByteArray answered() const;
    // Whether the server told a relay that the log-in succeeded.
    bool loggedIn() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zvtest
