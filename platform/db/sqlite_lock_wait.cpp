#include "platform/db/sqlite_lock_wait.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace zv {

namespace {

using Clock = std::chrono::steady_clock;

// SQLite's busy handler, called by the thread that runs the statement;
// `count` is 0 at the first look of each new wait, `arg` the time-out in
// milliseconds. Non-zero: look again.
int lookAgain(void* arg, int count) {
    thread_local Clock::time_point began;
    const Clock::time_point now = Clock::now();
    if (count == 0) began = now;
    const auto timeout = std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(arg));
    if (now - began >= timeout) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

}  // namespace

void waitForSqliteLocks(sqlite3* db, int timeoutMs) {
    if (!db) return;
    sqlite3_busy_handler(db, &lookAgain, reinterpret_cast<void*>(static_cast<std::intptr_t>(timeoutMs)));
}

}  // namespace zv
