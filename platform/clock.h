// The station's clock in Qt's types. Code that needs the date or the time of
// day reads it here (or through Now() of platform/core/date_time.h), never
// from QDateTime::currentDateTime(): both follow the machine's clock, moved
// where a test sets the clock to a moment of its choosing.
#pragma once

#include <QDate>
#include <QDateTime>

namespace zv {

QDateTime currentDateTime();
QDate currentDate();

// Sets the clock so that it reads `moment` now and runs on from there; an
// invalid moment puts it back on the machine's clock.
void setClock(const QDateTime& moment);

}  // namespace zv
