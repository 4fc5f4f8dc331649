// A quantity as the screens and tickets show it: "3", "2,5", "0,125".
#pragma once

#include <QString>

#include "platform/core/currency.h"

namespace zv {

// The shortest text of the quantity, with a decimal comma: "3", "2,5".
QString plainQuantity(Currency quantity);

}  // namespace zv
