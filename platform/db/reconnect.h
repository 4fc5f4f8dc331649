// A connection is never left dead. A Database whose connection is found
// lost (the server restarted, the network cut, the server ended it) closes
// it, and it is opened again:
// - the statement that finds it lost fails with DbError Kind::Connection and
//   its message; a transaction it was in went with it (the server undid it
//   whole), and every further statement of that transaction fails the same
//   way until the transaction's block is left: nothing is retried inside a
//   half-done transaction, and a transaction whose BEGIN finds the
//   connection lost begins on a new one;
// - a read outside a transaction (a SELECT) that finds it lost runs once
//   more on the connection opened again: it changed nothing;
// - a write outside a transaction on a connection idle for a moment is
//   preceded by a "select 1" that finds it lost first: a connection the
//   server ended while the station stood idle goes unseen; a write that
//   itself finds it lost fails (it may have been done) and is never
//   repeated;
// - the next statement outside a transaction opens it again first, with
//   the session's own statements (Database::keepForSession); while the
//   server cannot be reached each attempt fails within the connection's
//   time-out (a statement on a cut network within the TCP user time-out and
//   the keep-alives') with a Portuguese message, and for a second after
//   a failed attempt further statements fail at once with the same message;
// - a result whose rows stop coming (the connection lost while they were
//   read) fails the same way: a part of a result is never taken for the
//   whole (Database::checkFetched);
// - the connection hook runs when a connection is found lost, however it
//   is found (a statement that failed, or the driver seeing it go while it
//   fetched rows or freed a statement, found before the next statement),
//   and when it is open again: never "open again" without "lost" first.
#pragma once

#include <functional>

namespace zv {

class Database;

// Runs when any connection is found lost (`open` false: inside the
// statement that found it, before its error is raised) and when it is
// opened again (`open` true: inside the operation that reopened it), on the
// thread that owns it. It should only arrange for the screens to read their
// data again once that operation is over.
void setConnectionHook(std::function<void(Database&, bool open)> hook);

}  // namespace zv
