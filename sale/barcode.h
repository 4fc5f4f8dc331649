// Scale labels on the sale screen: the mask of the station's scale (station
// file EAN.txt) and the splitter's rule for one label. The label itself is
// read by platform/core/ean13_label.h.
#pragma once

#include <QString>

#include "platform/core/currency.h"

namespace zv {

// The mask used when the station has no EAN.txt.
QString defaultScaleMask();
// The trimmed text of EAN.txt, or the default mask when the file is absent
// or empty.
QString stationScaleMask();
// The part of a mask before its first "C" ("2" for the default mask).
QString scaleLabelPrefix(const QString& mask);

// The unit price the splitter gives every code (it only fills the other of
// weight and total; the sale reads the one the shop's labels carry).
inline Currency splitterUnitPrice() { return Currency(10); }

// The fields of a split label; all empty when the label was not split.
struct LabelSplit {
    bool split = false;
    QString prefix;
    QString code;
    Currency weight;
    Currency total;
    QString checkDigit;
};

// The splitter's rule ("Desmembrar"): a label of exactly 13 characters that
// begins with the mask's prefix is split by the mask with the splitter's
// unit price; any other text yields empty fields. A label that begins with
// the prefix but does not split throws EZvScaleLabelError ("Codificação
// inválida!", "Digito verificador do código EAN13 inválido!").
LabelSplit splitLabel(const QString& label, const QString& mask);

}  // namespace zv
