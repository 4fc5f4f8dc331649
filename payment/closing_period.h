// The end of a closing's period. A register closes the sales its operator
// made from its opening to its closing, and the next register starts at its
// own opening: a sale made after the end the cashier chose while the
// register was still open (the day taken to end at 23:59:59, the sale at
// 00:00:30, the next register opened at 08:00) would fall in no closing.
// So the end chosen may not leave out a sale made before the closing.
#pragma once

#include <QDateTime>
#include <QString>

#include "payment/cash_closing.h"

namespace zv {

class Database;

// Why `period` may not close `user`'s register at `now`: the first of the
// sales the closing counts (closingSalesFilter) made after the period's end
// and up to `now`, named with its time and the earliest end that takes it.
// Empty when none is.
QString closingPeriodRefusal(Database& db, const QString& user, const ClosingPeriod& period, const QDateTime& now);

}  // namespace zv
