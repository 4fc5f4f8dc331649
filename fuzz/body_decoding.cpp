// The decoding of compressed bodies (gzip, zlib, zip) on arbitrary bytes:
// it never inflates past the limit it is given (a bomb stops there), leaves
// its output untouched when it fails, and what it decodes decodes the same
// a second time. The first byte picks the limit (up to 255 KiB).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/content_decoding.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t limite = (static_cast<std::size_t>(data[0]) + 1) << 10;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool assinatura = TemAssinaturaCompactada(body);
    std::string out = "intocado";
    const bool ok = Descompactar(body, out, limite);
    if (!ok) {
        if (out != "intocado") std::abort();
        return 0;
    }
    if (!assinatura || out.size() > limite) std::abort();
    std::string again;
    if (!Descompactar(body, again, limite) || again != out) std::abort();
    return 0;
}
