// Texts in character columns: widths with and without markup, padding,
// word wrap and the spreading of "|"-separated parts.
#include "platform/core/text_columns.h"

#include <gtest/gtest.h>

namespace {

using namespace zv::str;

TEST(TextColumns, WidthsCountCharactersAndSkipTags) {
    // The ô takes two bytes in UTF-8, so a byte count would give 11 here where the width is 10.
    EXPECT_EQ(Columns("Eletrônica"), 10);
    EXPECT_EQ(Columns("<n>Série</n>"), 12);
    EXPECT_EQ(Columns("<n>Série</n>", true), 5);
    EXPECT_EQ(Columns("</ce><c><qrcode_largura>4</qrcode_largura>", true), 1);
    EXPECT_EQ(Columns("a < b > c", true), 9);  // not tags
    EXPECT_EQ(PadRightCols("Ação", 6, '.'), "Ação..");
    EXPECT_EQ(PadLeftCols("Ação", 6), "  Ação");
    // Five fill characters surround the three columns of text: two go left and three right, so the
    // odd one lands on the right.
    EXPECT_EQ(PadCenterCols(" X ", 8, '='), "== X ===");
    EXPECT_EQ(PadRightCols("abcdef", 3), "abc");
    EXPECT_EQ(CutColumns("ção", 2), "çã");
}

TEST(TextColumns, WrapBreaksAtBlanksAndCutsLongWords) {
    struct {
        const char* text;
        int cols;
        bool markup;
        const char* want;
    } cases[] = {
        {"uma frase longa demais", 10, false, "uma frase\r\nlonga\r\ndemais"},
        {"curta", 10, false, "curta"},
        {"exatamente", 10, false, "exatamente"},
        {"https://www.exemplo.gov.br/nfce", 10, false, "https://ww\r\nw.exemplo.\r\ngov.br/nfc\r\ne"},
        {"linha um\r\nlinha dois", 6, false, "linha\r\num\r\nlinha\r\ndois"},
        {"CNPJ: 1 <n>NOME DA LOJA</n>", 12, true, "CNPJ: 1 <n>NOME\r\nDA LOJA</n>"},
        {"CNPJ: 1 <n>NOME DA LOJA</n>", 12, false, "CNPJ: 1\r\n<n>NOME DA\r\nLOJA</n>"},
        {"Série Única Consumidor", 11, false, "Série Única\r\nConsumidor"},
        {"", 5, false, ""},
    };
    // With markup on, "CNPJ: 1 NOME" is exactly 12 columns and the break falls after NOME; with
    // markup off the three characters of the opening tag count too and push NOME to the next line.
    // Blanks at a break are dropped.
    for (const auto& c : cases) EXPECT_EQ(WrapColumns(c.text, c.cols, c.markup), c.want) << c.text;
    EXPECT_EQ(LineCount("a\r\nb\nc"), 3);
    // The count is the breaks plus one, so empty text is still one line.
    EXPECT_EQ(LineCount(""), 1);
}

TEST(TextColumns, SpreadFillsTheLineExactly) {
    struct {
        const char* text;
        int n;
        const char* want;
    } cases[] = {
        {"Total|10,00", 12, "Total  10,00"},
        {"a|b|c", 8, "a  b   c"},      // 5 blanks over 2 runs: the last run gets the odd one
        {"a|b|c|d", 10, "a  b  c  d"},
        {"sem separador", 15, "sem separador  "},
        {"longo demais para a linha", 10, "longo dema"},
        {"  Troco R$|5,00  ", 16, "Troco R$    5,00"},
        {"FORMA DE PAGAMENTO | VALOR PAGO R$", 40, "FORMA DE PAGAMENTO         VALOR PAGO R$"},
        {"Ação|1", 8, "Ação   1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpreadColumns(c.text, c.n), c.want) << c.text;
        // Checks the width apart from the text itself: "Ação   1" must fill 8 columns although it
        // is 10 bytes long.
        EXPECT_EQ(Columns(SpreadColumns(c.text, c.n)), c.n) << c.text;
    }
}

}  // namespace
