// Bodies sent compressed: gzip, zlib (deflate) and zip (the first entry,
// stored or deflated), recognised by their signatures.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// The body begins with a gzip (1F 8B), zlib (78 01/5E/9C/DA) or zip
// ("PK" 03 04) signature.
bool TemAssinaturaCompactada(std::string_view body);

// The most a compressed answer may inflate to, unless the caller says.
inline constexpr std::size_t kLimiteDescompactadoPadrao = 16u << 20;

// Decompresses such a body into out; false (out untouched) when the body
// has no known signature, does not decompress, or would inflate past
// `limite` bytes (stopped there: a small body cannot take the memory).
bool Descompactar(std::string_view body, std::string& out, std::size_t limite = kLimiteDescompactadoPadrao);

}  // namespace zv
