/*
 * Keeps a value as two byte strings of equal length whose XOR is the clear text. Set() draws a pad
 * and rewrites both, Get() combines them again, and the clear copies that Set() and operator= take
 * for themselves go through WipeText() before being released.
 */
#include "platform/core/scrambled_text.h"

#include <openssl/crypto.h>

#include "platform/core/random.h"

namespace zv {

void WipeText(std::string& text) {
    // A plain fill before release may be optimised away; OPENSSL_cleanse is not.
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

TZvScrambledText& TZvScrambledText::operator=(const TZvScrambledText& other) {
    // Going through clear text gives this object a pad of its own instead of sharing the other's.
    if (this != &other) {
        std::string clear = other.Get();
        Set(clear);
        WipeText(clear);
    }
    return *this;
}

TZvScrambledText::~TZvScrambledText() { Clear(); }

void TZvScrambledText::Clear() {
    WipeText(data_);
    WipeText(pad_);
}

bool TZvScrambledText::Set(std::string_view clear) {
    std::string held = Get();
    const bool same = held == clear;
    WipeText(held);
    // An equal value, or empty set on empty, keeps the old pad.
    if (same) return false;
    Clear();
    pad_.assign(clear.size(), '\0');
    if (!pad_.empty() && !SecureRandomBytes(pad_.data(), pad_.size())) {
        // Without a random source the value still is never kept in clear:
        // a fixed, non-zero pattern stands in.
        for (std::size_t i = 0; i < pad_.size(); ++i) pad_[i] = static_cast<char>(0xA5 ^ (i * 31));
    }
    data_.resize(clear.size());
    for (std::size_t i = 0; i < clear.size(); ++i) data_[i] = static_cast<char>(clear[i] ^ pad_[i]);
    return true;
}

std::string TZvScrambledText::Get() const {
    std::string out(data_.size(), '\0');
    for (std::size_t i = 0; i < data_.size(); ++i) out[i] = static_cast<char>(data_[i] ^ pad_[i]);
    return out;
}

}  // namespace zv
