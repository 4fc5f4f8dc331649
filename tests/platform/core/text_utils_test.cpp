/*
 * Pins down the edge cases of the string helpers: searching and cutting by one-based position,
 * padding, trimming, number parsing, formatting, and UTF-8 and Windows-1252 text. The tests share
 * no state and can run in any order. Bad positions and counts are expected to give a shortened or
 * unchanged text, while failed number parsing shows as an empty optional, a false result, a
 * default or an exception, depending on the function called.
 */
#include "platform/core/text_utils.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

namespace {

using namespace zv::str;

TEST(TextUtils, PositionsAreOneBasedAndZeroMeansAbsent) {
    EXPECT_EQ(Pos("b", "abcb"), 2);
    // The offset says where the search starts, but the result still counts from the beginning of
    // the text: 4, not 2.
    EXPECT_EQ(Pos("b", "abcb", 3), 4);
    EXPECT_EQ(Pos("b", "abcb", 5), 0);  // offset past the end
    EXPECT_EQ(Pos("b", "abcb", 0), 0);  // offset below 1
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("x", ""), 0);
    EXPECT_EQ(LastPos("b", "abcb"), 4);
    EXPECT_EQ(LastPos("q", "abcb"), 0);
    EXPECT_EQ(PosText("NFE", "<nfe>"), 2);
}

TEST(TextUtils, CopyDeleteInsertDegradeInsteadOfOverrunning) {
    struct {
        const char* s;
        int index, count;
        const char* want;
    } copies[] = {
        {"abcdef", 2, 3, "bcd"}, {"abcdef", 5, 10, "ef"}, {"abcdef", 7, 1, ""}, {"abcdef", 0, 2, "ab"},
        {"abcdef", -5, 2, "ab"}, {"abcdef", 3, -1, ""},   {"", 1, 5, ""},       {"abc", 1, kMaxCount, "abc"},
    };
    // An index below 1 is raised to 1 without shortening the count, so index 0 with count 2 gives
    // "ab" and not "a". A negative count gives nothing, and kMaxCount takes the rest of the text.
    for (const auto& c : copies) EXPECT_EQ(Copy(c.s, c.index, c.count), c.want) << c.s << " " << c.index;
    EXPECT_EQ(LeftStr("abc", 5), "abc");
    EXPECT_EQ(RightStr("abc", 2), "bc");
    EXPECT_EQ(RightStr("abc", 9), "abc");
    EXPECT_EQ(RightStr("abc", -1), "");

    std::string s = "abcdef";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef");
    Delete(s, 3, 100);
    EXPECT_EQ(s, "ad");
    // These three calls must change nothing: an index below 1, one past the end, and a count of
    // zero. Unlike Copy, Delete does not move a low index up to 1.
    Delete(s, 0, 1);
    Delete(s, 9, 1);
    Delete(s, 1, 0);
    EXPECT_EQ(s, "ad");
    Insert("X", s, 2);
    EXPECT_EQ(s, "aXd");
    // Insert does clamp: a position below 1 puts the text in front, one past the end appends it.
    Insert("<", s, -3);
    Insert(">", s, 99);
    EXPECT_EQ(s, "<aXd>");
}

TEST(TextUtils, TextBetweenMarkers) {
    EXPECT_EQ(Between("<a>1</a><a>2</a>", "<a>", "</a>"), "1");
    EXPECT_EQ(Between("<a>1</a>", "<a>", "</a>", true), "<a>1</a>");
    // Both markers have to be there; a missing end marker gives an empty result, not the rest of
    // the text.
    EXPECT_EQ(Between("<a>1", "<a>", "</a>"), "");
    EXPECT_EQ(Between("1</a>", "<a>", "</a>"), "");
    EXPECT_EQ(Between("x<a>", "<a>", "</a>"), "");  // start marker at the very end
    EXPECT_EQ(Between("[]", "[", "]"), "");
}

TEST(TextUtils, DigitsPaddingTrimmingCase) {
    EXPECT_EQ(OnlyNumber("12.345-6/a"), "123456");
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12 3"));
    EXPECT_EQ(PadLeft("12", 5, '0'), "00012");
    EXPECT_EQ(PadLeft("123456", 3), "123");  // longer keeps its first characters
    EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
    EXPECT_EQ(PadRight("abcdef", 2), "ab");
    EXPECT_EQ(PadLeft("ab", 0), "");
    EXPECT_EQ(ZeroPad(" 7 ", 3), "007");
    // The number overload also cuts from the right when too long: twelve digits in a width of 9
    // lose the low-order "012".
    EXPECT_EQ(ZeroPad(123456789012LL, 9), "123456789");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(UpperCase("São"), "SãO");  // ASCII letters only
    EXPECT_EQ(LowerCase("ABC1"), "abc1");
    EXPECT_TRUE(SameText("NFe", "nfE"));
    EXPECT_FALSE(SameText("NFe", "NFe "));
    EXPECT_TRUE(StartsText("<?XML", "<?xml version"));
    EXPECT_TRUE(StartsStr("ab", "abc"));
    EXPECT_TRUE(EndsStr("bc", "abc"));
    EXPECT_FALSE(EndsStr("abcd", "abc"));
    EXPECT_EQ(StringReplace("a-b-c", "-", "+"), "a+b+c");
    // The fourth argument false replaces the first match only; in the next call the fifth, true,
    // ignores case.
    EXPECT_EQ(StringReplace("a-b-c", "-", "", false), "ab-c");
    EXPECT_EQ(StringReplace("xAbxab", "AB", "#", true, true), "x#x#");
    EXPECT_EQ(StringReplace("abc", "", "#"), "abc");
}

TEST(TextUtils, IntegerConversion) {
    struct {
        const char* s;
        bool ok;
        long long v;
    } cases[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"+3", true, 3},
        {"", false, 0},
        {"-", false, 0},
        {"4 2", false, 0},
        {"12a", false, 0},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"42 ", false, 0},
    };
    for (const auto& c : cases) {
        auto v = TryStrToInt64(c.s);
        // ASSERT leaves the test on a mismatch, so the optional is dereferenced below only when it
        // holds a value. Leading blanks are accepted and trailing ones refused, and one past
        // INT64_MAX fails instead of wrapping.
        ASSERT_EQ(v.has_value(), c.ok) << c.s;
        if (c.ok) {
            EXPECT_EQ(*v, c.v) << c.s;
        }
    }
    int i = 0;
    // 3000000000 fits in 64 bits but not in a 32-bit int, so the narrower conversion has to refuse
    // it.
    EXPECT_FALSE(TryStrToInt("3000000000", i));
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_EQ(StrToInt64Def("12", 0), 12);
    try {
        StrToInt("1x");
        FAIL();
    } catch (const zv::EZvConvertError& e) {
        EXPECT_EQ(e.Message(), "'1x' não é um valor inteiro válido");
    }
}

TEST(TextUtils, FormatReplacesSpecifiersInOrder) {
    EXPECT_EQ(Format("Chave TxId excede %d Caracteres", {"35"}), "Chave TxId excede 35 Caracteres");
    EXPECT_EQ(Format("Método %s não implementado para Classe %s", {"Clear", "TX"}),
              "Método Clear não implementado para Classe TX");
    // A doubled percent sign gives one and uses up no argument; a specifier without an argument
    // stays as written.
    EXPECT_EQ(Format("100%% %s %s", {"a"}), "100% a %s");
}

TEST(TextUtils, Utf8CountsCharacters) {
    EXPECT_EQ(Utf8Length("José"), 4);
    EXPECT_EQ(Utf8Copy("Comércio", 1, 4), "Comé");
    EXPECT_EQ(Utf8Copy("Comércio", 4, 2), "ér");
    EXPECT_EQ(Utf8Copy("ab", 3, 2), "");
    EXPECT_EQ(Utf8Length("\xff\xfe"), 2);  // invalid bytes count one each
    EXPECT_EQ(Utf8CharSize("Jé", 1), 2u);
    // Byte C3 announces a two-byte character, but "x" cannot continue it. Positions here are
    // zero-based byte offsets, unlike those of Utf8Copy.
    EXPECT_EQ(Utf8CharSize("\xc3x", 0), 1u);  // a broken sequence steps one byte
    EXPECT_EQ(Utf8CharSize("ab", 2), 0u);
}

TEST(TextUtils, Utf8ValidityAndAppend) {
    EXPECT_TRUE(IsValidUtf8("Pão 日 😀"));
    EXPECT_TRUE(IsValidUtf8(""));
    // In order: a lead byte followed by a plain letter, an overlong slash, a surrogate, a code
    // point above U+10FFFF and a three-byte character cut short.
    for (const char* bad : {"P\xE3o", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    std::string s;
    // The four code points take one, two, three and four bytes, so each encoded length is tried.
    for (char32_t cp : {U'a', U'ã', U'日', U'😀'}) AppendUtf8(s, cp);
    EXPECT_EQ(s, "aã日😀");
}

TEST(TextUtils, RemoveAccentsGivesPrintableAscii) {
    EXPECT_EQ(RemoveAccents("José da Silva Comércio"), "Jose da Silva Comercio");
    EXPECT_EQ(RemoveAccents("ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"), "AAAAAAACEEEEIIII");
    // Each letter or sign gives exactly one character, so the length in characters is kept.
    EXPECT_EQ(RemoveAccents("ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"), "DNOOOOOx0UUUUYbB");
    EXPECT_EQ(RemoveAccents("àáâãäåæçèéêëìíîï"), "aaaaaaaceeeeiiii");
    EXPECT_EQ(RemoveAccents("ðñòóôõö÷øùúûüýþÿ"), "onooooo/0uuuuyby");
    EXPECT_EQ(RemoveAccents("a\tb\nc\rd\be"), "a b\nc\rd\be");  // tab becomes a blank
    // Characters with no plain counterpart, here º and €, become blanks and are not removed.
    EXPECT_EQ(RemoveAccents("Nº 5 €"), "N  5  ");
    EXPECT_EQ(RemoveAccents("x\xE9y"), "xey");  // a stray Windows-1252 byte
}

TEST(TextUtils, AnsiConversionRoundTrips) {
    EXPECT_EQ(Utf8ToAnsi("Pão €"), "P\xE3o \x80");
    EXPECT_EQ(AnsiToUtf8("P\xE3o \x80"), "Pão €");
    EXPECT_EQ(Utf8ToAnsi("日"), "?");
}

}  // namespace
