#include "platform/db/login_messages.h"

#include <algorithm>
#include <cstdint>

namespace zv {

namespace {

// The longest message of the log-in phase taken (the server's requests are
// a few bytes; its parameters, a few hundred).
constexpr std::uint32_t kLongestLoginMessage = 1 << 20;
// The server's requests while logging in: the password in clear text, an
// md5 answer, its first SCRAM message (its salt and iterations), done.
constexpr std::uint32_t kClearTextPassword = 3;
constexpr std::uint32_t kMd5Password = 5;
constexpr std::uint32_t kScramContinue = 11;
constexpr std::uint32_t kLoggedIn = 0;

std::uint32_t bigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) |
           std::uint32_t(u[3]);
}

// The iteration count of a server's first SCRAM message
// ("r=...,s=...,i=4096"); 0 when it gives none or no number.
int iterationsOf(std::string_view message) {
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t end = std::min(message.find(',', at), message.size());
        const std::string_view part = message.substr(at, end - at);
        if (part.size() > 2 && part.substr(0, 2) == "i=") {
            int n = 0;
            for (char c : part.substr(2)) {
                if (c < '0' || c > '9' || n > 100000000) return 0;
                n = n * 10 + (c - '0');
            }
            return n;
        }
        at = end + 1;
    }
    return 0;
}

}  // namespace

bool LoginReader::take(std::string_view bytes, std::string& pass) {
    if (refusal_ != LoginRefusal::None) return false;
    if (loggedIn_) {
        pass.append(bytes);
        return true;
    }
    pending_.append(bytes);
    std::size_t at = 0;
    auto done = [&](bool ok) {
        pending_.erase(0, at);
        if (ok && loggedIn_) {
            pass += pending_;
            pending_.clear();
        }
        return ok;
    };
    while (!loggedIn_ && pending_.size() - at >= 5) {
        const char* m = pending_.data() + at;
        const std::uint32_t length = bigEndian32(m + 1);
        if (length < 4 || length > kLongestLoginMessage) {
            refusal_ = LoginRefusal::Malformed;
            return done(false);
        }
        if (pending_.size() - at < std::size_t(length) + 1) break;
        if (m[0] == 'R' && length >= 8) {
            const std::uint32_t request = bigEndian32(m + 5);
            if (request == kClearTextPassword) refusal_ = LoginRefusal::ClearPassword;
            if (request == kMd5Password) refusal_ = LoginRefusal::Md5;
            if (request == kScramContinue) {
                const int n = iterationsOf(std::string_view(m + 9, length - 8));
                if (n < kLeastScramIterations) {
                    iterations_ = n;
                    refusal_ = LoginRefusal::WeakScram;
                }
            }
            if (refusal_ != LoginRefusal::None) return done(false);
            loggedIn_ = request == kLoggedIn;
        }
        pass.append(m, std::size_t(length) + 1);
        at += std::size_t(length) + 1;
    }
    return done(true);
}

}  // namespace zv
