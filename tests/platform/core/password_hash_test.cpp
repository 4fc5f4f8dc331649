#include <gtest/gtest.h>

#include "platform/core/password_hash.h"

using namespace zv;

TEST(PasswordHash, VerifiesTheRightPasswordOnly) {
    const std::string h = hashPassword("1234");
    EXPECT_TRUE(h.starts_with("pbkdf2-sha256$" + std::to_string(kPasswordHashIterations) + "$"));
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_TRUE(verifyPassword("1234", h));
    for (const char* wrong : {"", "12345", "123", "4321", "1234 "})
        EXPECT_FALSE(verifyPassword(wrong, h)) << wrong;
    EXPECT_NE(hashPassword("1234"), h);  // a fresh salt every time
    const std::string accented = hashPassword("sEnHa çÃo");
    EXPECT_TRUE(verifyPassword("sEnHa çÃo", accented));
    EXPECT_FALSE(verifyPassword("senha ção", accented));  // case counts
}

TEST(PasswordHash, TheCostTravelsWithTheHash) {
    const std::string cheap = hashPassword("x", 1);
    EXPECT_TRUE(cheap.starts_with("pbkdf2-sha256$1$"));
    EXPECT_TRUE(verifyPassword("x", cheap));
}

TEST(PasswordHash, MalformedStoredTextsNeverMatch) {
    const std::string h = hashPassword("1234");
    const std::string parts[] = {
        "",
        "1234",  // a clear password is no hash
        "pbkdf2-sha256$10000$abc",
        "pbkdf2-sha1$10000$" + h.substr(h.find('$', 14) + 1),
        "pbkdf2-sha256$0$" + h.substr(h.find('$', 14) + 1),
        "pbkdf2-sha256$99999999999$" + h.substr(h.find('$', 14) + 1),
        "pbkdf2-sha256$1x$" + h.substr(h.find('$', 14) + 1),
        h.substr(0, h.size() - 4),
        h + "$",
        h.substr(0, h.rfind('$') + 1) + "!!!!",
    };
    for (const std::string& s : parts) {
        EXPECT_FALSE(isPasswordHash(s)) << s;
        EXPECT_FALSE(verifyPassword("1234", s)) << s;
    }
    EXPECT_THROW(hashPassword("x", 0), std::invalid_argument);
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
