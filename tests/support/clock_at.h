// The station's clock set for a test: it reads `moment` at once and runs on
// from there, so that a test of "today" is not decided by the hour it runs
// at (a day that ends, or a year, half-way through the test). The machine's
// clock is back when it goes.
#pragma once

#include <QDateTime>

#include "platform/clock.h"

namespace zv::test {

class ClockAt {
public:
    explicit ClockAt(const QDateTime& moment) { setClock(moment); }
    ~ClockAt() { setClock({}); }
    ClockAt(const ClockAt&) = delete;
    ClockAt& operator=(const ClockAt&) = delete;

    // Today's date at noon: twelve hours from either end of the day.
    static QDateTime todayAtNoon() { return QDateTime(QDate::currentDate(), QTime(12, 0)); }
};

}  // namespace zv::test
