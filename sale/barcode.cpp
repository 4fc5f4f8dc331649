/*
 * Recognises a 13-character scale label by the prefix of the station's mask and splits it into
 * code, weight, total and check digit.
 */
#include "sale/barcode.h"

#include "platform/core/ean13_label.h"
#include "station/station_settings.h"

namespace zv {

QString defaultScaleMask() { return QStringLiteral("2CCCC0TTTTTTDV"); }

QString stationScaleMask() {
    const QString mask = station::value(QStringLiteral("EAN.txt")).value_or(QString()).trimmed();
    return mask.isEmpty() ? defaultScaleMask() : mask;
}

QString scaleLabelPrefix(const QString& mask) {
    const int c = mask.indexOf(QLatin1Char('C'));
    // A mask that starts with "C" gives an empty prefix, which every label matches, leaving only
    // the length check in splitLabel.
    return c < 0 ? mask : mask.left(c);
}

LabelSplit splitLabel(const QString& label, const QString& mask) {
    LabelSplit out;
    if (label.size() != 13 || !label.startsWith(scaleLabelPrefix(mask))) return out;
    const ScaleLabel parts = SplitScaleLabel(label.toStdString(), mask.toStdString(),
                                             [](const std::string&) { return splitterUnitPrice(); });
    // Reached only when SplitScaleLabel returns; if it throws, the caller gets no LabelSplit.
    out.split = true;
    out.prefix = scaleLabelPrefix(mask);
    out.code = QString::fromStdString(parts.code);
    out.weight = parts.weight;
    out.total = parts.total;
    out.checkDigit = QString::fromStdString(parts.checkDigit);
    return out;
}

}  // namespace zv
