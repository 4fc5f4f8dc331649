/*
 * Converts a quantity to display text by replacing toPlainString's decimal point with a comma.
 */
#include "stock/quantity_text.h"

namespace zv {

QString plainQuantity(Currency quantity) {
    return QString::fromStdString(quantity.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace zv
