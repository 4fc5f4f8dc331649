/*
 * Rebuilds the text one UTF-8 character at a time, replacing whatever a printer or the tag markup
 * could take as a command.
 */
#include "platform/core/printer_text.h"

#include <algorithm>

#include "platform/core/text_utils.h"

namespace zv {

std::string TextoImprimivel(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size();) {
        const auto b = static_cast<unsigned char>(texto[i]);
        // At least one byte is consumed, so the loop advances even if the reported size is 0.
        const std::size_t n = std::max<std::size_t>(str::Utf8CharSize(texto, i), 1);
        const std::string_view c = texto.substr(i, n);
        i += n;
        // Broken sequences are settled first, so the later branches handle only valid characters.
        if (b >= 0x80 && (n == 1 || !str::IsValidUtf8(c))) {
            out += '?';
        } else if (n == 1 && (b < 0x20 || b == 0x7F)) {
            out += ' ';
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(c[1]) <= 0x9F) {
            out += ' ';  // C1 controls
        } else if (c == "<") {
            out += kMenorLiteral;
        } else if (c == kMenorLiteral) {
            out += '?';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace zv
