// How a SQLite connection waits for a lock another process holds (another
// station on the same file). SQLite's own wait looks again at ever longer
// intervals, a tenth of a second apart after the first half second, while
// the holder takes the lock back microseconds after each commit: a station
// that writes one row after another then keeps the other out for as long as
// it writes, and the other's operation fails once its wait is over though
// the file was free between every two of those writes. Here the lock is
// looked at again every millisecond, so the waiting station finds one of
// those moments and writes in its turn; it gives up only after `timeoutMs`
// of waiting.
#pragma once

struct sqlite3;

namespace zv {

// How long a station waits for another station's lock.
inline constexpr int kSqliteLockWaitMs = 10000;

void waitForSqliteLocks(sqlite3* db, int timeoutMs);

// One look of that wait, for a busy handler of one's own that does more
// (counts the waits): `count` is 0 at the first look of each wait. Sleeps a
// millisecond and answers true (look again), or false once `timeoutMs` have
// passed since the first look.
bool lookAgainForLock(int count, int timeoutMs);

}  // namespace zv
