// Fields read from a group many times over, as the readers of a document do
// (each group's tags looked up in a table built once): every read gives what
// the search from the start of the group gives, for tags present, absent,
// in another letter case, with attributes, repeated, nested, cut short or
// written oddly, and after the group changes under the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "leitura_ingenua.h"
#include "nfe/model/leitor.h"

using namespace zv;

namespace {

struct Caso {
    const char* grupo;
    std::vector<const char*> tags;
};

const std::vector<Caso> kCasos = {
    {"<ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS>"
     "</ICMS00></ICMS>",
     {"orig", "CST", "CSOSN", "vBC", "pICMS", "vICMS", "ICMS", "ICMS00", "vBCST", "", "ICMS0"}},
    {"<prod><CPROD>A1</CPROD><cEAN>SEM GTIN</cEAN><xProd>X &amp; Y</xProd><qCom>2</qCom></prod>",
     {"cProd", "cprod", "CPROD", "CEAN", "xProd", "qCom", "QCOM", "vProd", "prod"}},
    // Repeated and nested names: the first opening and the first closing.
    {"<a><b>1</b><b>2</b><c><b>3</b></c></a>", {"b", "c", "a", "B", "d"}},
    {"<x>antes</y><y>depois</y></x><y>", {"y", "x", "Y"}},
    // Closing before opening, a closing alone, an opening alone.
    {"<g></v><v>9</v></g>", {"v", "g"}},
    {"<g>texto solto</v></g>", {"v"}},
    {"<g attr=\"1\">sem fim<v>1</g>", {"v", "g"}},
    // Tags with attributes, self-closing, with blanks and a "<" inside.
    {"<g><v a=\"1\">com atributo</v><w/><z >x</z><q<r>k</r></g>", {"v", "w", "z", "q", "r", "q<r", "z "}},
    // Names beginning with "/" and a text with no ">" after its last "<".
    {"<g><//x>1</x></g><</x>", {"/x", "x", "/", "g"}},
    {"<g><x>1</x><", {"x", "g"}},
    // Whitespace around the content and the name asked for.
    {"<g><v>\r\n  valor  \t</v></g>", {"v", " v ", "\tv"}},
    {"", {"v", ""}},
};

TEST(LeitorCampos, CadaLeituraDaOMesmoQueABuscaDoInicio) {
    for (const Caso& c : kCasos) {
        TLeitor l;
        l.Grupo = c.grupo;
        // Every tag twice over, so that the later reads come from the table.
        for (int volta = 0; volta < 3; ++volta)
            for (const char* tag : c.tags)
                EXPECT_EQ(l.rCampo(tcEsp, tag).AsString(), ingenuo::Campo(c.grupo, tag))
                    << "grupo " << c.grupo << " tag [" << tag << "] volta " << volta;
    }
}

TEST(LeitorCampos, OGrupoTrocadoPorOutroDoMesmoTamanhoELidoDeNovo) {
    TLeitor l;
    l.Grupo = "<g><v>1</v><w>2</w></g>";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.rCampo(tcInt, "v").AsInteger(), 1);
    l.Grupo = "<g><w>1</w><v>2</v></g>";
    EXPECT_EQ(l.rCampo(tcInt, "v").AsInteger(), 2);
    EXPECT_EQ(l.rCampo(tcInt, "w").AsInteger(), 1);
    l.Grupo[6] = '5';  // changed in place
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.rCampo(tcInt, "w").AsInteger(), 5);
}

TEST(LeitorCampos, UmaCopiaDoLeitorLeSeuProprioGrupo) {
    TLeitor a;
    a.Grupo = "<g><v>1</v></g>";
    for (int i = 0; i < 4; ++i) a.rCampo(tcInt, "v");
    TLeitor b = a;
    a.Grupo = "<g><v>2</v></g>";
    a = TLeitor(a);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.rCampo(tcInt, "v").AsInteger(), 1);
        EXPECT_EQ(a.rCampo(tcInt, "v").AsInteger(), 2);
    }
}

// A group of many distinct names: the table grows and keeps every one.
TEST(LeitorCampos, UmGrupoDeMuitosNomes) {
    std::string grupo = "<g>";
    for (int i = 0; i < 3000; ++i) grupo += "<n" + std::to_string(i) + ">" + std::to_string(i * 7) + "</n" +
                                            std::to_string(i) + ">";
    grupo += "</g>";
    TLeitor l;
    l.Grupo = grupo;
    for (int i = 0; i < 3000; i += 7)
        EXPECT_EQ(l.rCampo(tcInt, std::string("N").append(std::to_string(i))).AsInteger(), i * 7);
    EXPECT_EQ(l.rCampo(tcInt, "n3000").AsInteger(), 0);
    // A small group after it.
    l.Grupo = "<g><n5>1</n5></g>";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.rCampo(tcInt, "n5").AsInteger(), 1);
        EXPECT_EQ(l.rCampo(tcInt, "n6").AsInteger(), 0);
    }
}

// Groups asked for that the level's text cannot hold come back empty, and
// the ones it holds are found, whatever was asked before.
TEST(LeitorCampos, GruposAusentesEPresentesNoMesmoTexto) {
    TLeitor l;
    l.Arquivo = "<det nItem=\"1\"><prod><cProd>A</cProd></prod><imposto><ICMS><ICMS00><orig>0</orig></ICMS00>"
                "</ICMS><PIS><PISAliq><CST>01</CST></PISAliq></PIS></imposto></det>";
    for (const char* ausente : {"ISSQN", "IPI", "II", "ICMSUFDest", "PISST", "COFINS", "obsItem", "det nItem=\"2\""})
        EXPECT_EQ(l.rExtrai(1, ausente), ingenuo::Extrai(l.Arquivo, ausente, {}, 1)) << ausente;
    EXPECT_EQ(l.rExtrai(1, "imposto"), ingenuo::Extrai(l.Arquivo, "imposto", {}, 1));
    for (const char* tag : {"ICMS", "ICMS0", "PIS", "PISA", "P", "ICMSST", "IPI"})
        EXPECT_EQ(l.rExtrai(2, tag), ingenuo::Extrai(l.FNivel[1], tag, {}, 1)) << tag;
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"1\"", "det"), ingenuo::Extrai(l.Arquivo, "det nItem=\"1\"", "det", 1));
}

}  // namespace
