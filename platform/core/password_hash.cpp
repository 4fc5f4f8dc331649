#include "platform/core/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/base64.h"

namespace zv {

namespace {

constexpr std::string_view kPrefix = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr int kMaxIterations = 10'000'000;

bool derive(std::string_view password, const unsigned char* salt, size_t saltLen, int iterations,
            unsigned char* out, size_t outLen) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltLen), iterations, EVP_sha256(), static_cast<int>(outLen),
                             out) == 1;
}

struct Parsed {
    int iterations;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

std::optional<Parsed> parse(std::string_view stored) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = stored.find('$', start);
        parts.push_back(
            stored.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    if (parts.size() != 4 || parts[0] != kPrefix) return std::nullopt;
    if (parts[1].empty() || parts[1].size() > 8) return std::nullopt;
    int iterations = 0;
    for (char c : parts[1]) {
        if (c < '0' || c > '9') return std::nullopt;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < 1 || iterations > kMaxIterations) return std::nullopt;
    auto salt = base64Decode(parts[2]);
    auto hash = base64Decode(parts[3]);
    if (!salt || !hash || salt->empty() || hash->size() != kHashBytes) return std::nullopt;
    return Parsed{iterations, std::move(*salt), std::move(*hash)};
}

}  // namespace

std::string hashPassword(std::string_view password, int iterations) {
    if (iterations < 1 || iterations > kMaxIterations)
        throw std::invalid_argument("password hash cost out of range");
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("no random bytes for the password salt");
    unsigned char hash[kHashBytes];
    if (!derive(password, salt, sizeof salt, iterations, hash, sizeof hash))
        throw std::runtime_error("password hash failed");
    return std::string(kPrefix) + '$' + std::to_string(iterations) + '$' + base64Encode(salt, sizeof salt) +
           '$' + base64Encode(hash, sizeof hash);
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    const auto p = parse(stored);
    if (!p) return false;
    unsigned char hash[kHashBytes];
    if (!derive(password, p->salt.data(), p->salt.size(), p->iterations, hash, sizeof hash)) return false;
    return CRYPTO_memcmp(hash, p->hash.data(), kHashBytes) == 0;
}

bool isPasswordHash(std::string_view stored) { return parse(stored).has_value(); }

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

}  // namespace zv
