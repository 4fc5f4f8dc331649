/*
 * Recognises a compressed body by its first bytes and inflates it in memory under a size limit.
 * Both public functions rely on the same signature test, so they agree on what counts as
 * compressed. Gzip and zlib bodies go straight to zlib; a zip body first has its local header read
 * to find the data of the first entry.
 */
#include "platform/net/content_decoding.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace zv {
namespace {

enum class Tipo { nenhum, gzip, zlib, zip };

Tipo tipoDe(std::string_view b) {
    if (b.size() >= 2) {
        // Compared as unsigned: where char is signed, the byte 8B would read as -117 and never
        // match.
        const auto b0 = static_cast<unsigned char>(b[0]);
        const auto b1 = static_cast<unsigned char>(b[1]);
        if (b0 == 0x1F && b1 == 0x8B) return Tipo::gzip;
        if (b0 == 0x78 && (b1 == 0x01 || b1 == 0x5E || b1 == 0x9C || b1 == 0xDA)) return Tipo::zlib;
    }
    if (b.size() >= 4 && b.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return Tipo::zip;
    return Tipo::nenhum;
}

// windowBits: 15 + 32 detects gzip and zlib headers; -15 is raw deflate.
bool inflar(std::string_view in, int windowBits, std::string& out, std::size_t limite) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    if (in.size() > std::numeric_limits<uInt>::max()) return false;
    z.avail_in = static_cast<uInt>(in.size());
    // Gathered apart and moved to `out` only after the stream's end was reached, so a failure
    // leaves `out` as it was.
    std::string result;
    char buf[16384];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const std::size_t n = sizeof buf - z.avail_out;
        // `result` never grows past `limite`, so the subtraction cannot wrap. With a limit of
        // 20000, a first block of 16384 fits and leaves 3616; a second full block is refused.
        if (n > limite - result.size()) {
            rc = Z_BUF_ERROR;
            break;
        }
        result.append(buf, n);
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // truncated input
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
    out = std::move(result);
    return true;
}

// Reads `n` bytes (at most 4) as a little-endian number: 34 12 gives 0x1234. The caller makes sure
// they lie inside `b`.
std::uint32_t le(std::string_view b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

bool descompactarZip(std::string_view b, std::string& out, std::size_t limite) {
    if (b.size() < 30) return false;
    const std::uint32_t metodo = le(b, 8, 2);
    const std::uint32_t flags = le(b, 6, 2);
    std::uint32_t tamanho = le(b, 18, 4);
    // The data follows the 30 fixed bytes, the name and the extra field: a name of 8 and no extra
    // field put it at 38.
    const std::size_t inicio = 30 + le(b, 26, 2) + le(b, 28, 2);
    if (inicio > b.size()) return false;
    // With a data descriptor the sizes come after the data: take the rest.
    if ((flags & 0x08) != 0 || tamanho > b.size() - inicio) tamanho = static_cast<std::uint32_t>(b.size() - inicio);
    const std::string_view dados = b.substr(inicio, tamanho);
    if (metodo == 0) {
        // Stored data does not pass through inflar, so the limit is checked here.
        if (dados.size() > limite) return false;
        out.assign(dados);
        return true;
    }
    if (metodo == 8) return inflar(dados, -15, out, limite);
    return false;
}

}  // namespace

bool TemAssinaturaCompactada(std::string_view body) { return tipoDe(body) != Tipo::nenhum; }

bool Descompactar(std::string_view body, std::string& out, std::size_t limite) {
    switch (tipoDe(body)) {
        case Tipo::gzip:
        case Tipo::zlib:
            return inflar(body, 15 + 32, out, limite);
        case Tipo::zip:
            return descompactarZip(body, out, limite);
        case Tipo::nenhum:
            break;
    }
    return false;
}

}  // namespace zv
