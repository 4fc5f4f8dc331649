#include "platform/db/sqlite_lock_wait.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace zv {

namespace {

// SQLite's busy handler, called by the thread that runs the statement;
// `arg` is the time-out in milliseconds. Non-zero: look again.
int lookAgain(void* arg, int count) {
    return lookAgainForLock(count, static_cast<int>(reinterpret_cast<std::intptr_t>(arg))) ? 1 : 0;
}

}  // namespace

bool lookAgainForLock(int count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A thread waits for one lock at a time: the wait it is in began here.
    thread_local Clock::time_point began;
    const Clock::time_point now = Clock::now();
    if (count == 0) began = now;
    if (now - began >= std::chrono::milliseconds(timeoutMs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void waitForSqliteLocks(sqlite3* db, int timeoutMs) {
    if (!db) return;
    sqlite3_busy_handler(db, &lookAgain, reinterpret_cast<void*>(static_cast<std::intptr_t>(timeoutMs)));
}

}  // namespace zv
