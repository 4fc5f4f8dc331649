// Groups, level path, indentation, alerts, CNPJ/CPF fields and the TXT form
// of the generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/gerador.h"

using namespace zv;

namespace {

using Alertas = std::vector<std::string>;

// A group name adds itself to the path in FTagNivel and a name with a leading "/" takes it off
// again. Alerts copy the path at the moment of the call, so groups must be opened before their
// fields and closed in reverse order.
TEST(GeradorGrupo, CaminhoDosGruposNosAlertas) {
    TGerador g;
    g.wGrupo("emit", "C01");
    g.wGrupo("enderEmit", "C05");
    EXPECT_EQ(g.FTagNivel, "<emit><enderEmit>");
    g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, "", "Logradouro");
    g.wGrupo("/enderEmit");
    EXPECT_EQ(g.FTagNivel, "<emit>");
    g.wGrupo("/emit");
    EXPECT_EQ(g.FTagNivel, "");
    EXPECT_EQ(g.ArquivoFormatoXML, "<emit><enderEmit><xLgr/></enderEmit></emit>");
    EXPECT_EQ(g.ListaDeAlertas,
              Alertas{"TAG:<emit><enderEmit> ID:C06/xLgr(Logradouro) - Nenhum valor informado."});
}

// The start tag carries an attribute and the end tag doesn't, so "/det" has to find its place in
// the path by the name and cut from there. The level goes 3, 2, 1 over the two end tags.
TEST(GeradorGrupo, FimDeDetCortaOCaminhoEVoltaONivel) {
    TGerador g;
    g.wGrupo("infNFe", "A01");
    g.wGrupo("det nItem=\"1\"", "H01");
    g.wGrupo("prod", "I01");
    EXPECT_EQ(g.FTagNivel, "<infNFe><det nItem=\"1\"><prod>");
    EXPECT_EQ(g.Opcoes.FNivelIdentacao, 3);
    g.wGrupo("/prod");
    g.wGrupo("/det");
    EXPECT_EQ(g.FTagNivel, "<infNFe>");
    EXPECT_EQ(g.Opcoes.FNivelIdentacao, 1);
    EXPECT_EQ(g.ArquivoFormatoXML, "<infNFe><det nItem=\"1\"><prod></prod></det>");
}

TEST(GeradorGrupo, ListaDeTagsIgnoradas) {
    TGerador g;
    // Items stand between bars and are compared with the start of the tag, so "infNFe versao"
    // covers the tag whatever its version and Id. Ignored tags are still written to the XML; they
    // just don't enter the path.
    g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"", "A01");
    g.wGrupo("obsCont xCampo=\"a\"", "Z05");
    EXPECT_EQ(g.FTagNivel, "");
    g.wGrupo("ide", "B01");
    EXPECT_EQ(g.FTagNivel, "<ide>");

    // An item counts only when a bar follows it; a name on the list begins
    // with the item, letter case counting.
    TGerador h;
    // No bar closes "abc", so it isn't an item and "abcd" enters the path.
    h.FIgnorarTagNivel = "|abc";
    h.wGrupo("abcd");
    // Changing the list affects later groups only; "<abcd>" stays in the path.
    h.FIgnorarTagNivel = "|ab|";
    h.wGrupo("abX");
    h.wGrupo("AB");
    EXPECT_EQ(h.FTagNivel, "<abcd><AB>");
}

// A start tag is written first and then raises the level; an end tag lowers it first and is then
// written. That puts "a" and "/a" in the same column and "b" three blanks in.
TEST(GeradorGrupo, Identacao) {
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.wGrupo("a", "X");
    g.wCampo(tcStr, "", "b", 0, 9, 1, "x");
    g.wGrupo("/a");
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n   <b>x</b>\r\n</a>\r\n");
    EXPECT_EQ(g.Opcoes.FNivelIdentacao, 0);

    // More end tags than start tags: no blanks in front.
    g.ArquivoFormatoXML.clear();
    // The level is back at 0 from the part above, so this unpaired end tag takes it to -1.
    g.wGrupo("/z");
    g.wCampo(tcStr, "", "b", 0, 9, 1, "x");
    EXPECT_EQ(g.Opcoes.FNivelIdentacao, -1);
    EXPECT_EQ(g.ArquivoFormatoXML, "</z>\r\n<b>x</b>\r\n");

    // A group that does not indent.
    TGerador h;
    h.Opcoes.IdentarXML = true;
    // The last argument keeps the level unchanged, so the next group starts in the first column
    // although this one is never closed.
    h.wGrupo("?xml version=\"1.0\"?", "", false);
    h.wGrupo("a");
    EXPECT_EQ(h.ArquivoFormatoXML, "<?xml version=\"1.0\"?>\r\n<a>\r\n");
}

// A listed tag goes one level further back before it is written. Level by level: "a" leaves 1;
// "vazio" drops to 0, is written and returns to 1; "b" gets one blank and leaves 2; "/fim" loses
// one as an end tag and one as a listed tag, ending at 0.
TEST(GeradorGrupo, TagDeIdentacaoRecuada) {
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 1;
    g.FIgnorarTagIdentacao = "|vazio|/fim|";
    g.wGrupo("a");
    g.wGrupo("vazio x=\"1\"/");
    g.wGrupo("b");
    g.wGrupo("/fim");
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n<vazio x=\"1\"/>\r\n <b>\r\n</fim>\r\n");
    EXPECT_EQ(g.Opcoes.FNivelIdentacao, 0);
}

// SomenteValidar holds back the field but not the groups or the raw text. The prefix goes on both
// group tags, while wTexto adds neither prefix nor escaping.
TEST(GeradorGrupo, PrefixoTextoESomenteValidar) {
    TGerador g;
    g.Prefixo = "ds:";
    g.Opcoes.SomenteValidar = true;
    g.wGrupo("a");
    g.wCampo(tcStr, "", "b", 0, 9, 1, "x");
    g.wTexto("<cru & sem limpeza/>");
    g.wGrupo("/a");
    EXPECT_EQ(g.ArquivoFormatoXML, "<ds:a><cru & sem limpeza/></ds:a>");
    EXPECT_EQ(g.FTagNivel, "");
}

TEST(GeradorGrupo, FormatoDosAlertas) {
    TGerador g;
    g.FTagNivel = "<emit>";
    g.wAlerta("C03", "xNome", "  Razão Social ", "Nenhum valor informado");
    // A message of blanks alone adds no alert, which is why three calls leave two lines.
    g.wAlerta("C03", "xNome", "Razão Social", "   ");
    // Each marker is replaced wherever it occurs, %TAG% twice here, and %TAGNIVEL% must not be
    // mistaken for %TAG% followed by other text.
    g.Opcoes.FormatoAlerta = "%MSG% em %TAG% [%ID%] %DESCRICAO% %TAGNIVEL% %TAG%";
    g.wAlerta("C03", "xNome", "Razão", "Erro");
    EXPECT_EQ(g.ListaDeAlertas, (Alertas{"TAG:<emit> ID:C03/xNome(Razão Social) - Nenhum valor informado.",
                                         "Erro em xNome [C03] Razão <emit> xNome"}));
}

// ---- CNPJ and CPF ----------------------------------------------------------

struct CasoDoc {
    const char* nome;
    std::string valor;
    // When false, an empty document writes nothing at all; when true, a CNPJ tag is written.
    bool obrigatorio;
    // Fills with zeros on the left, up to 11 digits for a CPF and 14 for a CNPJ.
    bool zeros;
    std::string xml;
    Alertas alertas;
};

class GeradorCNPJCPF : public ::testing::TestWithParam<CasoDoc> {};

// Punctuation goes first, then the number of digits picks the tag: the rows with 4 and 11 digits
// become CPF, those with 12 or more CNPJ, and an empty value CNPJ too.
TEST_P(GeradorCNPJCPF, Escreve) {
    const CasoDoc& c = GetParam();
    TGerador g;
    g.wCampoCNPJCPF("C02", "C02a", c.valor, c.obrigatorio, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);
}

// Nothing stands between "TAG:" and "ID:" because these tests open no group.
const std::string kCPFInvalido = "TAG: ID:C02a/CPF(CPF) - Conteúdo inválido.";
const std::string kCNPJInvalido = "TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.";
// Names both ids and both tags, as a number of the wrong length can't be put down to either. It
// comes after the alert for the check digits, and the list comparison depends on that order.
const std::string kTamanhoInvalido = "TAG: ID:C02a-C02/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.";

// Filling cures the length but not the check digits: 123456789012 becomes 00123456789012 and keeps
// one alert of its two. Fifteen digits are cut to the first fourteen before the check, so
// 112223330001819 passes as 11222333000181. A required empty value filled with zeros brings no
// alert.
INSTANTIATE_TEST_SUITE_P(
    Casos, GeradorCNPJCPF,
    ::testing::Values(
        CasoDoc{"cpf_pontuado", " 123.456.789-09 ", true, true, "<CPF>12345678909</CPF>", {}},
        CasoDoc{"cpf_digito_errado", "123.456.789-00", true, true, "<CPF>12345678900</CPF>", {kCPFInvalido}},
        CasoDoc{"cpf_curto_preenchido", "1234", true, true, "<CPF>00000001234</CPF>", {kCPFInvalido}},
        CasoDoc{"cpf_curto_sem_preencher",
                "1234",
                true,
                false,
                "<CPF>1234</CPF>",
                {kCPFInvalido, kTamanhoInvalido}},
        CasoDoc{"vazio_obrigatorio", "", true, true, "<CNPJ>00000000000000</CNPJ>", {}},
        CasoDoc{"vazio_obrigatorio_sem_preencher", "", true, false, "<CNPJ/>", {}},
        CasoDoc{"vazio_opcional", "", false, true, "", {}},
        CasoDoc{"cnpj_valido", "11.222.333/0001-81", false, true, "<CNPJ>11222333000181</CNPJ>", {}},
        CasoDoc{"cnpj_digito_errado",
                "11222333000100",
                true,
                true,
                "<CNPJ>11222333000100</CNPJ>",
                {kCNPJInvalido}},
        CasoDoc{"doze_digitos_sem_preencher",
                "123456789012",
                true,
                false,
                "<CNPJ>123456789012</CNPJ>",
                {kCNPJInvalido, kTamanhoInvalido}},
        CasoDoc{"doze_digitos_preenchidos",
                "123456789012",
                true,
                true,
                "<CNPJ>00123456789012</CNPJ>",
                {kCNPJInvalido}},
        CasoDoc{"quinze_digitos_cortados", "112223330001819", true, true, "<CNPJ>11222333000181</CNPJ>", {}}),
    [](const auto& info) { return std::string(info.param.nome); });

// The four calls share one generator, so text and alerts add up. A number with wrong check digits
// is written all the same, and with 249 in place of 1058 a valid number is left out of the XML.
TEST(GeradorCNPJ, ParteBrasileiraOuEstrangeira) {
    TGerador g;
    g.wCampoCNPJ("E02", "11.222.333/0001-81", 1058, true);
    g.wCampoCNPJ("E02", "11222333000100", 1058, true);
    g.wCampoCNPJ("E02", "", 1058, false);
    g.wCampoCNPJ("E02", "11222333000181", 249, true);
    EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CNPJ>11222333000100</CNPJ><CNPJ/>");
    const std::string invalido = "TAG: ID:E02/CNPJ(CNPJ(MF)) - Conteúdo inválido.";
    // The three texts are equal, so this checks how many alerts there are, not which call raised
    // each.
    EXPECT_EQ(g.ListaDeAlertas, (Alertas{invalido, invalido, invalido}));
}

// ---- TXT -------------------------------------------------------------------

TEST(GeradorTXT, SemLayoutSoMudaIDNivel) {
    // LayoutArquivoTXT stays empty, so there are no lines to fill; IDNivel still follows the
    // groups, turned to upper case.
    TGerador g;
    g.wGrupo("emit", "c01");
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "Loja");
    g.gtAjustarRegistros("NFe1");
    EXPECT_EQ(g.IDNivel, "C01");
    EXPECT_EQ(g.ArquivoFormatoTXT, "");
    // The id passed with the end tag replaces the current one, so an empty id clears it.
    g.wGrupo("/emit", "");
    EXPECT_EQ(g.IDNivel, "");
}

TEST(GeradorTXT, GrupoComCNPJDescartaModeloNaoPreenchido) {
    TGerador g;
    // A layout line starts with its group's id in angle brackets, and the blanks after it are
    // dropped. The bytes C2 A8 are "¨" in UTF-8 and mark a name that waits for a value.
    g.LayoutArquivoTXT = {"<C01>   C02|CNPJ\xC2\xA8", "<C01>  C02a|CPF\xC2\xA8"};
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02a", "11222333000181");
    g.wGrupo("/emit", "");
    // Must come after the last group: this step drops lines that were never filled, here the CPF
    // one.
    g.gtAjustarRegistros("NFe35240311222333000181550010000000011000000010");
    EXPECT_EQ(g.ArquivoFormatoTXT, "C02|11222333000181\r\n");
}

TEST(GeradorTXT, IdDoDocumentoEAtributoDoGrupo) {
    TGerador g;
    // ^ID^ takes the argument of gtAjustarRegistros, NFe35, not the Id="NFe1" of the group. The
    // versao mark is filled from the attribute in the group's tag.
    g.LayoutArquivoTXT = {"<B01>     A|4.00|^ID^", "<B01> A2|versao\xC2\xA8"};
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"", "b01");
    g.gtAjustarRegistros("NFe35");
    EXPECT_EQ(g.ArquivoFormatoTXT, "A|4.00|NFe35\r\nA2|4.00\r\n");
}

TEST(GeradorTXT, CamposVaziosCodigoDoRegistroEMaiusculas) {
    TGerador g;
    // Ids and field names match in any letter case: "<e01>" serves group E01 and XNOME fills
    // xNome. In a line with at least one value, unfilled names become empty but keep their bars,
    // hence "E|Fulano & Cia||". The code C05A comes out as C05a, while NOTA FISCAL, B12 and AB
    // stay unchanged.
    g.LayoutArquivoTXT = {"<e01> E|xNome\xC2\xA8|IE\xC2\xA8|fone\xC2\xA8", "<C05> C05A|xLgr\xC2\xA8",
                          "<Z01> NOTA FISCAL|1", "<Z01> B12|x\xC2\xA8", "<Z01> AB|y\xC2\xA8"};
    g.wGrupo("dest", "E01");
    g.wCampo(tcStr, "E04", "XNOME", 1, 60, 1, "Fulano & Cia");
    g.wCampo(tcStr, "E17", "fone", 1, 14, 0, "");
    g.wGrupo("/dest", "");
    g.wGrupo("enderEmit", "C05");
    g.wCampo(tcStr, "C06", "xLgr", 1, 60, 1, "Rua A");
    g.wGrupo("/enderEmit", "");
    g.wGrupo("z", "Z01");
    // Fills a waiting name directly, without a field type, length or id.
    g.gtCampo("x", "7");
    g.gtCampo("y", "8");
    g.gtAjustarRegistros("NFe1");
    // Texts go to the TXT form uncleaned.
    EXPECT_EQ(g.ArquivoFormatoTXT, "E|Fulano & Cia||\r\nC05a|Rua A\r\nNOTA FISCAL|1\r\nB12|7\r\nAB|8\r\n");
}

// Each opening of the group adds a copy of its line. "B" finds cProd waiting in the second copy
// only, but xProd still waits in both, so "Y" fills the first line as well.
TEST(GeradorTXT, GrupoRepetidoPreencheInstanciasAnteriores) {
    TGerador g;
    g.LayoutArquivoTXT = {"<I01> I|cProd\xC2\xA8|xProd\xC2\xA8"};
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "A");
    g.wGrupo("/prod", "");
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "B");
    g.wCampo(tcStr, "I04", "xProd", 1, 60, 1, "Y");
    g.wGrupo("/prod", "");
    g.gtAjustarRegistros("NFe1");
    EXPECT_EQ(g.ArquivoFormatoTXT, "I|A|Y\r\nI|B|Y\r\n");
}

}  // namespace
