// A connection is never left dead. A Database whose connection is found
// lost (the server restarted, the network cut, the server ended it) closes
// it, and it is opened again:
// - the statement that finds it lost fails with DbError Kind::Connection and
//   its message; a transaction it was in went with it (the server undid it
//   whole), and every further statement of that transaction fails the same
//   way until the transaction's block is left: nothing is retried inside a
//   half-done transaction;
// - a read outside a transaction (a SELECT) that finds it lost runs once
//   more on the connection opened again: it changed nothing, so a
//   connection the server ended while the station stood idle goes unseen;
// - the next statement outside a transaction opens it again first; while
//   the server cannot be reached each attempt fails within the connection's
//   time-out (a statement on a cut network within the keep-alive's) with a
//   Portuguese message;
// - once it is open again, the reconnected hook runs.
#pragma once

#include <functional>

namespace zv {

class Database;

// Runs after any connection was opened again (on the thread that owns it),
// inside the operation that found it lost: it should only arrange for the
// screens to read their data again once that operation is over.
void setReconnectedHook(std::function<void(Database&)> hook);

}  // namespace zv
