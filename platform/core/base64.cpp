/*
 * Converts between bytes and Base64 text with OpenSSL's block functions, checking text strictly
 * before it is decoded.
 */
#include "platform/core/base64.h"

#include <openssl/evp.h>

namespace zv {

std::string base64Encode(const unsigned char* data, std::size_t size) {
    // Three bytes become four characters, rounded up: 4 bytes need 8. The NUL that EVP_EncodeBlock
    // appends falls on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<unsigned char>> base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        if (c == '=') {
            // Padding may stand only in the last two places; a letter after it, as in "QQ=A",
            // fails below.
            if (i + 2 < text.size()) return std::nullopt;
            ++pad;
        } else if (!alpha || pad > 0) {
            return std::nullopt;
        }
    }
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives n = 3, less 2, so one byte.
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace zv
