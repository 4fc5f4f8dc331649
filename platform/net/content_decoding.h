// Bodies sent compressed: gzip, zlib (deflate) and zip (the first entry,
// stored or deflated), recognised by their signatures.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// The body begins with a gzip (1F 8B), zlib (78 01/5E/9C/DA) or zip
// ("PK" 03 04) signature.
bool TemAssinaturaCompactada(std::string_view body);

// Decompresses such a body into out; false (out untouched) when the body
// has no known signature or does not decompress.
bool Descompactar(std::string_view body, std::string& out);

}  // namespace zv
