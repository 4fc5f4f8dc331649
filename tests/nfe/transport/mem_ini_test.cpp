// The in-memory INI text: written values, sections with and without lines,
// and the choice between joining and ignoring a repeated section.
#include <gtest/gtest.h>

#include "nfe/transport/mem_ini.h"

using namespace zv;

// Checks the INI text both ways: values written one by one come out as text, and text read in
// answers by section and key, with names compared regardless of case.
TEST(MemIniFile, WrittenValuesKeepTheirOrderAndReplaceInPlace) {
    TMemIniFile ini;
    ini.WriteString("B", "x", "1");
    ini.WriteString("A", "y", "2");
    ini.WriteString("b", "X", "3");
    ini.WriteString("B", "z", "");
    EXPECT_EQ(ini.Text(), "[B]\r\nx=3\r\nz=\r\n\r\n[A]\r\ny=2\r\n\r\n");
    EXPECT_TRUE(ini.SectionHasLines("a"));
}

TEST(MemIniFile, ASectionWithoutLinesCountsAsEmpty) {
    TMemIniFile ini;
    ini.SetText("[Vazia]\n\n; comment\n[SemIgual]\nlinha solta\n[Normal]\nk = v = w \n");
    EXPECT_TRUE(ini.SectionExists("Vazia"));
    EXPECT_FALSE(ini.SectionHasLines("Vazia"));
    // A loose line without "=" makes the section non-empty although it yields no key, while blank
    // lines and comments do not count.
    EXPECT_TRUE(ini.SectionHasLines("SemIgual"));
    EXPECT_FALSE(ini.ValueExists("SemIgual", "linha solta"));
    EXPECT_EQ(ini.ReadString("normal", "K"), "v = w");
    EXPECT_FALSE(ini.SectionHasLines("Ausente"));
}

TEST(MemIniFile, ARepeatedSectionJoinsTheFirstUnlessIgnored) {
    const char* texto = "[S]\na=1\n[T]\nb=2\n[s]\na=9\nc=3\n";
    TMemIniFile junta;
    junta.SetText(texto);
    EXPECT_EQ(junta.ReadString("S", "a"), "1");
    // The later [s] adds c to [S], but its a=9 does not replace the 1 read first.
    EXPECT_EQ(junta.ReadString("S", "c"), "3");

    TMemIniFile primeira;
    primeira.SetIgnorarSecoesRepetidas(true);
    primeira.SetText(texto);
    EXPECT_EQ(primeira.ReadString("S", "a"), "1");
    EXPECT_FALSE(primeira.ValueExists("S", "c"));
    EXPECT_EQ(primeira.ReadSections(), (std::vector<std::string>{"S", "T"}));
}
