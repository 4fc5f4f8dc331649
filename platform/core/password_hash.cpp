/*
 * Makes and checks salted password hashes kept as one text that carries its own algorithm, cost
 * and salt. Reading a stored text goes through parse, so verifying, recognising and the rehash
 * test agree on what a valid hash is. Verification derives the hash again with the parameters in
 * the text, not the current cost, so changing the cost leaves existing hashes usable and only
 * makes needsRehash report them. The current cost is process-wide state, read by needsRehash and
 * by hashPassword when no cost is given.
 */
#include "platform/core/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>

#include "platform/core/base64.h"

namespace zv {

namespace {

constexpr std::string_view kScrypt = "scrypt";
constexpr std::string_view kPbkdf2 = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Bounds the time one stored text can demand; number alone would let through up to 99,999,999.
constexpr int kMaxIterations = 10'000'000;

std::atomic<int> costLog2N{kPasswordHashCost.log2N};
std::atomic<int> costR{kPasswordHashCost.r};
std::atomic<int> costP{kPasswordHashCost.p};

// Applied to costs set by callers and to those read from stored texts. At the upper limits scrypt
// needs about 128 * 32 * 2^20 bytes, or 4 GiB.
bool costInRange(const PasswordHashCost& c) {
    return c.log2N >= 1 && c.log2N <= 20 && c.r >= 1 && c.r <= 32 && c.p >= 1 && c.p <= 16;
}

bool scrypt(std::string_view password, const std::vector<unsigned char>& salt, const PasswordHashCost& c,
            unsigned char* out) {
    const std::uint64_t n = std::uint64_t{1} << c.log2N;
    // OpenSSL fails the derivation if it needs more memory than the limit passed, so the limit
    // follows the cost. At the default cost this is 128 * 8 * (32768 + 1 + 2) = 33,557,504 bytes,
    // and 1 MiB of slack is added in the call.
    const std::uint64_t memory = 128 * static_cast<std::uint64_t>(c.r) * (n + static_cast<std::uint64_t>(c.p) + 2);
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n,
                          static_cast<std::uint64_t>(c.r), static_cast<std::uint64_t>(c.p), memory + (1u << 20),
                          out, kHashBytes) == 1;
}

bool pbkdf2(std::string_view password, const std::vector<unsigned char>& salt, int iterations, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(kHashBytes),
                             out) == 1;
}

// Empty fields are kept, so "a$$b" gives three parts and parse can rely on the count. The parts
// are views into the stored text and must not outlive it.
std::vector<std::string_view> split(std::string_view stored) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = stored.find('$', start);
        parts.push_back(stored.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

// Digits only, with no sign or blank. Eight of them at most keep the value within an int without
// an overflow check.
std::optional<int> number(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

struct Parsed {
    bool scrypt = false;
    PasswordHashCost cost;  // scrypt
    int iterations = 0;     // pbkdf2
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// The name and the number of fields must both fit one of the two forms; "at" is then the index of
// the salt, with the hash right after it.
std::optional<Parsed> parse(std::string_view stored) {
    const std::vector<std::string_view> parts = split(stored);
    Parsed p;
    std::size_t at = 0;
    if (parts.size() == 6 && parts[0] == kScrypt) {
        const auto ln = number(parts[1]), r = number(parts[2]), par = number(parts[3]);
        if (!ln || !r || !par) return std::nullopt;
        p.scrypt = true;
        p.cost = {*ln, *r, *par};
        if (!costInRange(p.cost)) return std::nullopt;
        at = 4;
    } else if (parts.size() == 4 && parts[0] == kPbkdf2) {
        const auto it = number(parts[1]);
        if (!it || *it < 1 || *it > kMaxIterations) return std::nullopt;
        p.iterations = *it;
        at = 2;
    } else {
        return std::nullopt;
    }
    auto salt = base64Decode(parts[at]);
    auto hash = base64Decode(parts[at + 1]);
    // The exact hash size matters because verifyPassword compares kHashBytes bytes without looking
    // at the vector's length.
    if (!salt || !hash || salt->empty() || hash->size() != kHashBytes) return std::nullopt;
    p.salt = std::move(*salt);
    p.hash = std::move(*hash);
    return p;
}

}  // namespace

PasswordHashCost passwordHashCost() { return {costLog2N.load(), costR.load(), costP.load()}; }

void setPasswordHashCost(PasswordHashCost cost) {
    if (!costInRange(cost)) throw std::invalid_argument("password hash cost out of range");
    costLog2N = cost.log2N;
    costR = cost.r;
    costP = cost.p;
}

std::string hashPassword(std::string_view password) { return hashPassword(password, passwordHashCost()); }

std::string hashPassword(std::string_view password, PasswordHashCost cost) {
    if (!costInRange(cost)) throw std::invalid_argument("password hash cost out of range");
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the password salt");
    unsigned char hash[kHashBytes];
    if (!scrypt(password, salt, cost, hash)) throw std::runtime_error("password hash failed");
    const std::string text = std::string(kScrypt) + '$' + std::to_string(cost.log2N) + '$' + std::to_string(cost.r) +
                             '$' + std::to_string(cost.p) + '$' + base64Encode(salt.data(), salt.size()) + '$' +
                             base64Encode(hash, sizeof hash);
    OPENSSL_cleanse(hash, sizeof hash);
    return text;
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    const auto p = parse(stored);
    if (!p) return false;
    unsigned char hash[kHashBytes];
    const bool ok = p->scrypt ? scrypt(password, p->salt, p->cost, hash) : pbkdf2(password, p->salt, p->iterations, hash);
    // When the derivation failed, the buffer may hold no result, so it is not compared.
    const bool same = ok && CRYPTO_memcmp(hash, p->hash.data(), kHashBytes) == 0;
    OPENSSL_cleanse(hash, sizeof hash);
    return same;
}

bool isPasswordHash(std::string_view stored) { return parse(stored).has_value(); }

// Any difference in cost counts, whether higher or lower, and so does a text that does not parse,
// such as a clear password.
bool needsRehash(std::string_view stored) {
    const auto p = parse(stored);
    return !p || !p->scrypt || !(p->cost == passwordHashCost());
}

bool clearPasswordEquals(std::string_view typed, std::string_view stored) {
    // Equal-length digests compared in constant time: neither the position
    // of the first difference nor the stored length shows in the timing.
    unsigned char a[EVP_MAX_MD_SIZE], b[EVP_MAX_MD_SIZE];
    unsigned int la = 0, lb = 0;
    if (EVP_Digest(typed.data(), typed.size(), a, &la, EVP_sha256(), nullptr) != 1 ||
        EVP_Digest(stored.data(), stored.size(), b, &lb, EVP_sha256(), nullptr) != 1 || la != lb)
        return false;
    return CRYPTO_memcmp(a, b, la) == 0;
}

// A non-empty hash decides alone: if it does not match or parse, the clear text is not tried.
bool storedPasswordMatches(std::string_view typed, const StoredPassword& stored) {
    if (typed.empty()) return false;
    if (!stored.hash.empty()) return verifyPassword(typed, stored.hash);
    if (!stored.clear.empty()) return clearPasswordEquals(typed, stored.clear);
    return false;
}

// Works in batches and stops after the first one with a match. With 10 users and parallel 4 the
// batches are 0-3, 4-7 and 8-9; a match at 5 costs eight checks. If several users share the
// password, the lowest index wins.
int firstMatchingPassword(std::string_view typed, const std::vector<StoredPassword>& users, int parallel) {
    // At least 1, since a step of 0 would never advance the loop.
    const std::size_t batch = static_cast<std::size_t>(std::max(parallel, 1));
    for (std::size_t start = 0; start < users.size(); start += batch) {
        const std::size_t end = std::min(users.size(), start + batch);
        std::vector<std::future<bool>> checks;
        // The batch's first user is checked on the calling thread, so one thread fewer is started.
        // Capturing by reference works because futures from std::async wait for their task when
        // destroyed, even if an exception leaves the loop.
        for (std::size_t i = start + 1; i < end; ++i)
            checks.push_back(std::async(std::launch::async, [&typed, &users, i] {
                return storedPasswordMatches(typed, users[i]);
            }));
        const bool first = storedPasswordMatches(typed, users[start]);
        std::vector<bool> found{first};
        for (auto& c : checks) found.push_back(c.get());
        for (std::size_t i = 0; i < found.size(); ++i)
            if (found[i]) return static_cast<int>(start + i);
    }
    return -1;
}

}  // namespace zv
