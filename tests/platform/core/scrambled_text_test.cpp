#include "platform/core/scrambled_text.h"

#include <gtest/gtest.h>

TEST(ScrambledText, HoldsAndGivesBackTheValue) {
    zv::TZvScrambledText t;
    EXPECT_TRUE(t.Empty());
    EXPECT_FALSE(t.Set(""));  // already empty
    EXPECT_TRUE(t.Set("segredo do cliente \xC3\xA7"));
    EXPECT_EQ(t.Get(), "segredo do cliente \xC3\xA7");
    EXPECT_FALSE(t.Set("segredo do cliente \xC3\xA7"));  // the same value changes nothing
    EXPECT_TRUE(t.Set(std::string("com\0zero", 8)));
    EXPECT_EQ(t.Get(), std::string("com\0zero", 8));

    zv::TZvScrambledText copia = t;
    EXPECT_EQ(copia.Get(), t.Get());
    copia = zv::TZvScrambledText("outro");
    EXPECT_EQ(copia.Get(), "outro");
    copia.Clear();
    EXPECT_TRUE(copia.Empty());
    EXPECT_EQ(copia.Get(), "");
}

TEST(ScrambledText, WipeEmptiesTheText) {
    std::string s = "senha";
    zv::WipeText(s);
    EXPECT_TRUE(s.empty());
}
