// Password hashes for the users table (Cad_usu.SenhaHash): salted
// PBKDF2-HMAC-SHA256 in a self-describing text form
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// so that the cost can be raised later without breaking stored hashes. The
// cost is chosen so that the supervisor approval, which tries the typed
// password against every user's hash, stays well under 0.2 s for ~30 users
// (see bench/password_hash.cpp).
#pragma once

#include <string>
#include <string_view>

namespace zv {

inline constexpr int kPasswordHashIterations = 6000;

// A new hash of `password` with a fresh random 16-byte salt.
std::string hashPassword(std::string_view password, int iterations = kPasswordHashIterations);

// Whether `password` matches `stored` (constant-time comparison). A stored
// text that is not in the form above never matches.
bool verifyPassword(std::string_view password, std::string_view stored);

// Whether `stored` is a hash in the form above (as opposed to a clear text).
bool isPasswordHash(std::string_view stored);

// Whether a typed password equals a password stored in clear by older
// tools, compared in constant time (exact: case counts).
bool clearPasswordEquals(std::string_view typed, std::string_view stored);

}  // namespace zv
