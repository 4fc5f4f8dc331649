/*
 * Checks Base64 encoding against a known padded text, and checks that the decoder's result tests
 * false for malformed input instead of yielding partial bytes.
 */
#include "platform/core/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, RoundTripsEveryLengthOfTheLastGroup) {
    const std::string bytes = "\x00\xff\x10zovar";
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::string text = zv::base64Encode(data, n);
        EXPECT_EQ(text.size() % 4, 0u) << n;
        const auto back = zv::base64Decode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(std::string(back->begin(), back->end()), bytes.substr(0, n)) << text;
    }
    // Two bytes fill three characters, so one "=" completes the group of four.
    EXPECT_EQ(zv::base64Encode(reinterpret_cast<const unsigned char*>("Zv"), 2), "WnY=");
}

TEST(Base64, ReadsOnlyStrictText) {
    // Empty text is refused too, as are missing or misplaced padding and surrounding whitespace.
    for (const char* bad : {"", "WnY", "WnY=\n", " WnY=", "Wn=Y", "WnY=WnY=", "W*Y=", "===="})
        EXPECT_FALSE(zv::base64Decode(bad)) << '"' << bad << '"';
}

}  // namespace
