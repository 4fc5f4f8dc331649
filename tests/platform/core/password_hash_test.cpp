#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "platform/core/base64.h"
#include "platform/core/password_hash.h"

using namespace zv;

namespace {

// A hash of the older form, as stored before: PBKDF2-SHA256.
std::string olderHash(const std::string& password, int iterations) {
    const unsigned char salt[16] = {7, 1, 2, 3};
    unsigned char hash[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt, iterations,
                      EVP_sha256(), sizeof hash, hash);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + base64Encode(salt, sizeof salt) + "$" +
           base64Encode(hash, sizeof hash);
}

const PasswordHashCost kCheap{10, 8, 1};

}  // namespace

TEST(PasswordHash, VerifiesTheRightPasswordOnly) {
    const std::string h = hashPassword("1234", kCheap);
    EXPECT_TRUE(h.starts_with("scrypt$10$8$1$"));
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_TRUE(verifyPassword("1234", h));
    for (const char* wrong : {"", "12345", "123", "4321", "1234 "})
        EXPECT_FALSE(verifyPassword(wrong, h)) << wrong;
    EXPECT_NE(hashPassword("1234", kCheap), h);  // a fresh salt every time
    const std::string accented = hashPassword("sEnHa çÃo", kCheap);
    EXPECT_TRUE(verifyPassword("sEnHa çÃo", accented));
    EXPECT_FALSE(verifyPassword("senha ção", accented));  // case counts
}

TEST(PasswordHash, NewHashesAreMemoryHardAtTheProgramsCost) {
    EXPECT_EQ(passwordHashCost(), kPasswordHashCost);
    EXPECT_GE(kPasswordHashCost.log2N, 15);  // 32 MiB a guess with r = 8
    const std::string h = hashPassword("1234");
    EXPECT_TRUE(h.starts_with("scrypt$15$8$1$")) << h;
    EXPECT_TRUE(verifyPassword("1234", h));
    EXPECT_FALSE(needsRehash(h));
}

TEST(PasswordHash, OlderAndCheaperHashesStillVerifyAndAreDueForANewHash) {
    const std::string older = olderHash("x", 6000);
    EXPECT_TRUE(isPasswordHash(older));
    EXPECT_TRUE(verifyPassword("x", older));
    EXPECT_FALSE(verifyPassword("y", older));
    EXPECT_TRUE(needsRehash(older));
    EXPECT_TRUE(needsRehash(hashPassword("x", kCheap)));
    EXPECT_TRUE(needsRehash("1234"));  // a clear text
}

TEST(PasswordHash, MalformedStoredTextsNeverMatch) {
    const std::string h = hashPassword("1234", kCheap);
    const std::string tail = h.substr(h.find('$', 14) + 1);  // salt and hash
    const std::string older = olderHash("1234", 10);
    const std::string olderTail = older.substr(older.find('$', 14) + 1);
    const std::string parts[] = {
        "",
        "1234",  // a clear password is no hash
        "scrypt$10$8$1$abc",
        "scrypt$0$8$1$" + tail,
        "scrypt$40$8$1$" + tail,
        "scrypt$10$0$1$" + tail,
        "scrypt$10$8$99$" + tail,
        "scrypt$1x$8$1$" + tail,
        "pbkdf2-sha1$10$" + olderTail,
        "pbkdf2-sha256$0$" + olderTail,
        "pbkdf2-sha256$99999999999$" + olderTail,
        h.substr(0, h.size() - 4),
        h + "$",
        h.substr(0, h.rfind('$') + 1) + "!!!!",
    };
    for (const std::string& s : parts) {
        EXPECT_FALSE(isPasswordHash(s)) << s;
        EXPECT_FALSE(verifyPassword("1234", s)) << s;
    }
    EXPECT_THROW(hashPassword("x", {0, 8, 1}), std::invalid_argument);
}

TEST(PasswordHash, ClearPasswordsOfOlderToolsCompareExactly) {
    struct Case {
        const char* typed;
        const char* stored;
        bool equal;
    } cases[] = {
        {"1234", "1234", true},   {"", "", true},           {"abc", "ABC", false}, {"1234", "12345", false},
        {"12345", "1234", false}, {"1234 ", "1234", false}, {"", "1234", false},   {"ção", "ção", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clearPasswordEquals(c.typed, c.stored), c.equal) << c.typed << "|" << c.stored;
}

// No password is no login: an empty text never matches, nor does a user
// with neither a hash nor a clear password; with a hash the clear text is
// not read.
TEST(PasswordHash, StoredPasswordsAndTheFirstUserWhosePasswordItIs) {
    const std::string h = hashPassword("1234", kCheap);
    EXPECT_TRUE(storedPasswordMatches("1234", {h, ""}));
    EXPECT_TRUE(storedPasswordMatches("abc", {"", "abc"}));
    EXPECT_FALSE(storedPasswordMatches("abc", {h, "abc"}));
    EXPECT_FALSE(storedPasswordMatches("", {"", ""}));
    EXPECT_FALSE(storedPasswordMatches("", {"", "abc"}));
    EXPECT_FALSE(storedPasswordMatches("x", {"", ""}));

    std::vector<StoredPassword> users;
    for (int i = 0; i < 7; ++i) users.push_back({hashPassword("senha" + std::to_string(i % 5), kCheap), ""});
    for (int parallel : {1, 2, 3, 8}) {
        EXPECT_EQ(firstMatchingPassword("senha3", users, parallel), 3) << parallel;
        EXPECT_EQ(firstMatchingPassword("senha1", users, parallel), 1) << parallel;  // also user 6
        EXPECT_EQ(firstMatchingPassword("outra", users, parallel), -1) << parallel;
        EXPECT_EQ(firstMatchingPassword("", users, parallel), -1) << parallel;
    }
}
