// QR codes of texts: the text's UTF-8 bytes as they stand (no byte-order
// mark, no character-set marker), error correction level M unless asked
// otherwise, surrounded by a quiet zone of `quietZone` light modules.
//
//   QImage qr = zv::PaintQRCode(url);  // one pixel per module
//   report.addDetail().line({zv::ReportCell::picture(qr, 36, 36, true)});
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace zv {

enum class QRLevel { L, M, Q, H };

// A symbol's modules, row by row, quiet zone included.
struct QRMatrix {
    int size = 0;            // modules per side
    std::vector<bool> dark;  // size * size, row-major
    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

// Throws EZvException ("Não foi possível gerar o QR Code: ...") when the text
// does not fit a QR code.
QRMatrix EncodeQRCode(const std::string& utf8, QRLevel level = QRLevel::M, int quietZone = 1);
// The symbol as a black-and-white picture, one pixel per module.
QImage PaintQRCode(const std::string& utf8, QRLevel level = QRLevel::M, int quietZone = 1);

}  // namespace zv
