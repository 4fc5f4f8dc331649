// The printer-text cleaner on arbitrary bytes: what it gives back is UTF-8
// with no control byte (C0, DEL, C1, so no CR or LF either) and no "<", so
// no text from outside ever opens a tag of the receipt markup; cleaning it
// again changes nothing but the kept "<" marks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/printer_text.h"
#include "platform/core/text_utils.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string out = TextoImprimivel(in);
    if (!str::IsValidUtf8(out)) std::abort();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b < 0x20 || b == 0x7F || b == '<') std::abort();
        if (b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F) std::abort();
    }
    // A kept "<" is never taken for outside text's own mark: cleaned again,
    // each becomes "?", and nothing else moves.
    std::string marks = out;
    for (std::size_t at = marks.find(kMenorLiteral); at != std::string::npos; at = marks.find(kMenorLiteral, at + 1))
        marks.replace(at, kMenorLiteral.size(), "?");
    if (TextoImprimivel(out) != marks) std::abort();
    return 0;
}
