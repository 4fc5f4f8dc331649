// The client's own deadline on a statement of a PostgreSQL connection. The
// server's statement_timeout and the TCP keep-alives do not end a wait for a
// server that answers a byte at a time (a stalled link, a proxy that
// trickles): while a deadline is armed, a watchdog thread shuts the
// connection's socket down once it passes, so the driver's read fails at
// once and the statement ends with the connection lost. Other engines, and
// a deadline of 0, arm nothing.
//
//   StatementDeadline d(qdb, 30000);
//   bool ok = query.exec();          // returns by the deadline at the latest
//   if (!ok && d.expired()) ...      // told as a server that did not answer
//
// Opening a connection is bounded the same way (StatementDeadline::opening):
// the driver runs statements of its own on the new session before open()
// returns, on a socket nobody outside it knows yet; at the deadline the
// sockets this process opened to the server's port since are shut down.
#pragma once

#include <QSqlDatabase>

#include <memory>

namespace zv {

class StatementDeadline {
public:
    StatementDeadline(const QSqlDatabase& db, int ms);
    // For QSqlDatabase::open() of a connection to `port` (0 or `ms` <= 0:
    // nothing armed).
    static StatementDeadline opening(int port, int ms);
    StatementDeadline(StatementDeadline&&) = default;
    ~StatementDeadline();
    StatementDeadline(const StatementDeadline&) = delete;
    StatementDeadline& operator=(const StatementDeadline&) = delete;

    // Whether the deadline passed and the connection was cut.
    bool expired() const;

    struct Entry;

private:
    StatementDeadline() = default;
    std::shared_ptr<Entry> entry_;
};

}  // namespace zv
