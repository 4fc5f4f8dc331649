/*
 * Keeps the chosen moment as a millisecond offset from the machine's clock, which currentDateTime
 * adds back on each reading.
 */
#include "platform/clock.h"

#include "platform/core/date_time.h"

namespace zv {

QDateTime currentDateTime() { return QDateTime::currentDateTime().addMSecs(ClockOffsetMs()); }

QDate currentDate() { return currentDateTime().date(); }

void setClock(const QDateTime& moment) {
    SetClockOffsetMs(moment.isValid() ? QDateTime::currentDateTime().msecsTo(moment) : 0);
}

}  // namespace zv
