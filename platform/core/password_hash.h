// Password hashes for the users table (Cad_usu.SenhaHash), salted with 16
// random bytes per user, in a self-describing text form:
//
//   scrypt$<log2 N>$<r>$<p>$<salt, base64>$<hash, base64>
//
// scrypt is memory-hard: each guess costs 128·r·N bytes of memory as well as
// the time (32 MiB and about 0.08 s on one core at the default cost). That
// slows guessing without making a short password safe: the 10,000 4-digit
// PINs of one user take about 13 minutes per core to try, so whoever can read
// the users table can find such a PIN within the hour.
// Hashes of the older form
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// still verify; the login writes a new hash in their place (needsRehash).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct PasswordHashCost {
    int log2N = 15;  // N = 2^log2N
    int r = 8;
    int p = 1;
    friend bool operator==(const PasswordHashCost&, const PasswordHashCost&) = default;
};
inline constexpr PasswordHashCost kPasswordHashCost{};

// The cost of the hashes this program makes: kPasswordHashCost unless set
// otherwise (test programs choose a cheap one, to keep the suite quick).
PasswordHashCost passwordHashCost();
void setPasswordHashCost(PasswordHashCost cost);

// A new hash of `password` with a fresh random salt, at passwordHashCost()
// or at `cost`. std::invalid_argument for a cost out of range.
std::string hashPassword(std::string_view password);
std::string hashPassword(std::string_view password, PasswordHashCost cost);

// Whether `password` matches `stored` (constant-time comparison). A stored
// text that is in neither form above never matches.
bool verifyPassword(std::string_view password, std::string_view stored);

// Whether `stored` is a hash in one of the forms above (as opposed to a
// clear text).
bool isPasswordHash(std::string_view stored);

// Whether `stored` should be replaced by a new hash at the next successful
// login: a hash of the older form or of another cost than passwordHashCost().
bool needsRehash(std::string_view stored);

// Whether a typed password equals a password stored in clear by older
// tools, compared in constant time (exact: case counts).
bool clearPasswordEquals(std::string_view typed, std::string_view stored);

// A user's stored password: the hash when there is one, else the clear text
// older tools wrote.
struct StoredPassword {
    std::string hash;
    std::string clear;
};
// Whether `typed` is that password. An empty typed text, and a user with
// neither a hash nor a clear password, never match: no password is no login.
bool storedPasswordMatches(std::string_view typed, const StoredPassword& stored);

// The first of `users` (in their order) whose password `typed` is, or -1.
// Up to `parallel` users are checked at once, in order, so that a match
// near the front costs one hash's time whatever the number of users.
int firstMatchingPassword(std::string_view typed, const std::vector<StoredPassword>& users, int parallel);

}  // namespace zv
