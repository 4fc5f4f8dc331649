// Linear bar codes for printed documents: Code 128 (a text of digits is
// encoded in subset C, two digits per symbol character, as fiscal keys are).
//
//   QImage bars = zv::PaintCode128(chave);  // one pixel per module, one row
//   ReportCell c = ReportCell::picture(bars, 78, 10, true);
//   c.stretch = true;                        // fills the box
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace zv {

// The modules of the symbol from the first bar to the last (no quiet zone):
// true for a dark module. Throws EZvException ("Não foi possível gerar o
// código de barras: ...") for an empty text or one Code 128 cannot encode.
std::vector<bool> EncodeCode128(const std::string& data);
// The symbol as a picture one pixel high, one pixel per module, with
// `quietZone` light modules on either side.
QImage PaintCode128(const std::string& data, int quietZone = 0);

}  // namespace zv
