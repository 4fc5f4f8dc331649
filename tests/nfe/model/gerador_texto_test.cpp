// Cleaning of text values: code page, accents, control characters, XML
// escaping, blanks and line breaks.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/gerador.h"

using namespace zv;

namespace {

// The defaults give the standard cleaning, so most rows need just a name, an input and a result.
struct CasoTexto {
    const char* nome;
    std::string entrada;
    std::string esperado;
    // When false, accents stay, but escaping still applies, and characters outside Windows-1252
    // still become "?".
    bool retirarAcentos = true;
    // When true, runs of blanks shrink to one and the ends are trimmed.
    bool retirarEspacos = true;
    // Takes the place of each line break, CR LF counting as one; when empty, the lines are joined
    // with nothing between them.
    std::string quebraLinha = "";
};

class GeradorLimpeza : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(GeradorLimpeza, Limpa) {
    const CasoTexto& c = GetParam();
    TGerador g;
    g.Opcoes.RetirarAcentos = c.retirarAcentos;
    g.Opcoes.RetirarEspacos = c.retirarEspacos;
    g.Opcoes.QuebraLinha = c.quebraLinha;
    EXPECT_EQ(g.TratarTextoXML(c.entrada), c.esperado);
}

// Text that is already escaped is escaped again ("&amp;" becomes "&amp;amp;"), so values must come
// in raw. The literals with control characters are split because a hex escape would otherwise
// swallow the letter after it: "\x01c" is one escape, not two characters.
INSTANTIATE_TEST_SUITE_P(
    Casos, GeradorLimpeza,
    ::testing::Values(
        CasoTexto{"padrao", "Pão  de   queijo & cia", "Pao de queijo &amp; cia"},
        CasoTexto{"cinco_caracteres_xml", "<a href=\"x\">'y'</a> & z",
                  "&lt;a href=&quot;x&quot;&gt;&#39;y&#39;&lt;/a&gt; &amp; z"},
        CasoTexto{"e_comercial_primeiro", "&amp;", "&amp;amp;"},
        CasoTexto{"acentos", "Ação ÇÃO ñ ü ý ÿ Ð ð ß Ø ø Þ þ ÷ ×", "Acao CAO n u y y D o B 0 0 b b / x"},
        CasoTexto{"simbolos_viram_branco", "1º andar, nº 5 ª 30° R$ 9 €", "1 andar, n 5 30 R$ 9"},
        CasoTexto{"fora_do_windows_1252", "中文 abc 😀", "?? abc ?"},
        CasoTexto{"byte_invalido_lido_como_1252", "P\xE3o", "Pao"},
        CasoTexto{"backspace_vira_branco", "Queijo\bMinas", "Queijo Minas"},
        CasoTexto{"controles_viram_branco",
                  "a\tb\x01"
                  "c\x1f"
                  "d\x7f"
                  "e",
                  "a b c d e"},
        CasoTexto{"quebra_some", "linha1\r\nlinha2\rlinha3\nlinha4", "linha1linha2linha3linha4"},
        CasoTexto{"quebra_ponto_e_virgula", "linha1\r\nlinha2\rlinha3\nlinha4", "linha1;linha2;linha3;linha4",
                  true, true, ";"},
        CasoTexto{"quebra_lf_mantida", "a\r\nb", "a\nb", true, true, "\n"},
        CasoTexto{"quebra_nas_pontas_vira_marca", "\r\n a \r\n", "; a ;", true, true, ";"},
        CasoTexto{"so_brancos", "   \r\n  ", ""},
        CasoTexto{"espacos_mantidos", "a   b", "a   b", true, false},
        CasoTexto{"acentos_mantidos", "Ação € ½", "Ação € ½", false},
        CasoTexto{"acentos_mantidos_fora_do_1252", "Ação 中", "Ação ?", false},
        CasoTexto{"acentos_mantidos_controles_proibidos",
                  "a\bb\x01"
                  "c\td",
                  "a b c\td", false},
        CasoTexto{"acentos_mantidos_escapa", "Pão & <queijo>", "Pão &amp; &lt;queijo&gt;", false}),
    [](const auto& info) { return std::string(info.param.nome); });

// Escaping alone leaves accents and blanks untouched; those belong to TratarTextoXML.
TEST(GeradorLimpeza, EscaparSoOsCincoCaracteres) {
    EXPECT_EQ(EscaparTextoXML("a<b>c&d\"e'f ção"), "a&lt;b&gt;c&amp;d&quot;e&#39;f ção");
}

TEST(GeradorLimpeza, SaidaPadraoEhAsciiImprimivel) {
    std::string todos;
    // Byte values 1 to 255 in a row aren't valid UTF-8, so this also covers the reading of stray
    // bytes. The text added after them brings proper multi-byte characters.
    for (int c = 1; c < 256; ++c) todos += static_cast<char>(c);
    const std::string s = TGerador().TratarTextoXML(todos + " São Paulo 中 €");
    // Unsigned, so that a failure prints the byte as 128 to 255 and not as a negative number where
    // char is signed.
    for (unsigned char c : s) EXPECT_TRUE(c >= 32 && c <= 126) << int(c);
}

}  // namespace
