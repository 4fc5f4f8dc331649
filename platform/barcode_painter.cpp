/*
 * Text is encoded as Code 128 by the Zint library and its bars are turned into one dark or light
 * value per module. The painter then makes one pixel of each module in an image one pixel high,
 * leaving the stretching to its user. Failures are thrown as EZvException.
 */
#include "platform/barcode_painter.h"

#include <zint.h>

#include <cmath>
#include <memory>

namespace zv {

namespace {

// Lets the unique_ptr free the symbol when falha throws; the error text has been copied into a
// string by then.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

[[noreturn]] void falha(const std::string& motivo) {
    throw EZvException("Não foi possível gerar o código de barras: " + motivo);
}

}  // namespace

std::vector<bool> EncodeCode128(const std::string& data) {
    if (data.empty()) falha("texto vazio");
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) falha("memória insuficiente");
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    symbol->scale = 1;
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                   static_cast<int>(data.size()));
    // Codes below ZINT_ERROR are warnings and the symbol is still usable.
    if (rc >= ZINT_ERROR) falha(symbol->errtxt);
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) falha(symbol->errtxt);
    // The vector output gives one rectangle per bar, in X-dimension units
    // times the scale.
    const int modules = symbol->width;
    std::vector<bool> dark(static_cast<std::size_t>(modules), false);
    // Taking the scale from the result avoids assuming it: 136 units over 68 modules give 2, so a
    // bar at 4 with width 2 darkens module 2.
    const double unit = symbol->vector->width / modules;
    for (zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        const int from = static_cast<int>(std::lround(r->x / unit));
        const int to = static_cast<int>(std::lround((r->x + r->width) / unit));
        for (int i = std::max(from, 0); i < std::min(to, modules); ++i)
            dark[static_cast<std::size_t>(i)] = true;
    }
    return dark;
}

QImage PaintCode128(const std::string& data, int quietZone) {
    const std::vector<bool> modules = EncodeCode128(data);
    quietZone = std::max(quietZone, 0);
    QImage image(static_cast<int>(modules.size()) + 2 * quietZone, 1, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the light modules and both quiet zones depend on this.
    image.fill(Qt::white);
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (modules[i]) image.setPixel(static_cast<int>(i) + quietZone, 0, qRgb(0, 0, 0));
    return image;
}

}  // namespace zv
