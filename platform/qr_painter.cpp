/*
 * Encodes the bytes of a text as a QR symbol with libqrencode and copies its modules into a matrix
 * padded with light ones. PaintQRCode draws that matrix one pixel per module, so the picture's
 * side equals the matrix size.
 */
#include "platform/qr_painter.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zv {

QRMatrix EncodeQRCode(const std::string& utf8, QRLevel level, int quietZone) {
    // Indexed by the value of QRLevel, so both must keep the order L, M, Q, H.
    static constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // 8-bit data: the bytes of the text unchanged.
    errno = 0;
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.data()),
                          0, kLevels[static_cast<int>(level)]),
        QRcode_free);
    if (!code)
        throw EZvException(std::string("Não foi possível gerar o QR Code: ") +
                           (errno == ERANGE ? "texto longo demais" : std::strerror(errno)));
    if (quietZone < 0) quietZone = 0;
    QRMatrix m;
    // The smallest symbol, 21 modules wide, with a quiet zone of 1 gives 23; its first module
    // lands at index 1 * 23 + 1 = 24.
    m.size = code->width + 2 * quietZone;
    m.dark.assign(static_cast<std::size_t>(m.size * m.size), false);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            m.dark[static_cast<std::size_t>((y + quietZone) * m.size + x + quietZone)] =
                code->data[y * code->width + x] & 1;
    return m;
}

QImage PaintQRCode(const std::string& utf8, QRLevel level, int quietZone) {
    const QRMatrix m = EncodeQRCode(utf8, level, quietZone);
    QImage image(m.size, m.size, QImage::Format_RGB32);
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x)
            image.setPixel(x, y, m.at(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

}  // namespace zv
