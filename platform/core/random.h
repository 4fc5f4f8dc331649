// Cryptographic randomness (the operating system's generator through
// OpenSSL) and GUIDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zv {

// Fills buf with n random bytes; false when the generator fails.
bool SecureRandomBytes(void* buf, std::size_t n);

// A uniform random integer in [0, bound). bound must be above 0. Raises
// EZvException "Falha ao gerar número aleatório" when the generator fails.
std::uint64_t SecureRandomBelow(std::uint64_t bound);

// A source of uniform integers in [0, bound): SecureRandomBelow by default;
// tests pass their own.
using TRandomBelow = std::function<std::uint64_t(std::uint64_t bound)>;

// A new random (version 4) GUID in its usual text form, upper case with
// braces: "{0F8FAD5B-D9CB-469F-A165-70867728950E}". Empty when no random
// bytes could be had.
std::string CreateGUID();

}  // namespace zv
