// Base64 (standard alphabet, with padding) of binary values kept in text:
// protected secrets and password hashes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

std::string base64Encode(const unsigned char* data, std::size_t size);

// Strict reading: the standard alphabet, padding only at the end, no blanks
// and a length that is a multiple of four; nothing otherwise (also for an
// empty text).
std::optional<std::vector<unsigned char>> base64Decode(std::string_view text);

}  // namespace zv
