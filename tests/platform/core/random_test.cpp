#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/core/exceptions.h"

namespace {

TEST(Random, GUIDHasTheUsualFormAndIsNew) {
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string g = zv::CreateGUID();
        EXPECT_TRUE(std::regex_match(g, form)) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, BelowStaysInRangeAndCoversIt) {
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto v = zv::SecureRandomBelow(10);
        ASSERT_LT(v, 10u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(zv::SecureRandomBelow(1), 0u);
    EXPECT_THROW(zv::SecureRandomBelow(0), zv::EZvException);
}

}  // namespace
