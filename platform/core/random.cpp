/*
 * Draws bytes from OpenSSL's generator and shapes them into bounded integers and GUIDs; a
 * generator failure becomes false, an exception or an empty text, depending on the function.
 */
#include "platform/core/random.h"

#include <openssl/rand.h>

#include <limits>

#include "platform/core/exceptions.h"

namespace zv {

bool SecureRandomBytes(void* buf, std::size_t n) {
    if (n == 0) return true;
    // RAND_bytes takes an int length, so a larger size would not survive the cast.
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    return RAND_bytes(static_cast<unsigned char*>(buf), static_cast<int>(n)) == 1;
}

std::uint64_t SecureRandomBelow(std::uint64_t bound) {
    if (bound == 0) throw EZvArgumentOutOfRange();
    // Rejection sampling: draw from the largest multiple of bound.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % bound;
    // For bound 10 the largest 64-bit value leaves remainder 5, so the top six values are redrawn;
    // keeping them would favour 0 to 5. At most half of all draws are rejected.
    while (true) {
        std::uint64_t v = 0;
        if (!SecureRandomBytes(&v, sizeof v)) throw EZvException("Falha ao gerar número aleatório");
        if (v < limit) return v % bound;
    }
}

std::string CreateGUID() {
    unsigned char b[16];
    if (!SecureRandomBytes(b, sizeof b)) return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 0x0F];
    }
    out += '}';
    return out;
}

}  // namespace zv
