// The tag reader on hand-written fragments: groups by level, fields by type,
// attributes, entities, CDATA, dates and the decimal rule.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/leitor.h"
#include "pasta_temporaria.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// Checks TLeitor along the path a caller takes: Arquivo is set or loaded, rExtrai cuts a group out
// of one level into the next and into Grupo, then rCampo, rCampoCNPJCPF and rAtributo read from
// Grupo. The field and attribute tables skip the extraction and set Grupo directly, so a failure
// there points at the value reading alone. The last tests go through CarregarArquivo instead. The
// extraction tests share the text below, where PISST stands before PIS and a line break ends the
// document.
const char* const kNFeFragmentos =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe3524\">"
    "<ide><cUF>35</cUF><NFref><refNFe>111</refNFe></NFref><NFref><refNFe>222</refNFe></NFref></ide>"
    "<det nItem=\"1\"><prod><cProd>A</cProd></prod><imposto><ICMS><ICMS00><orig>0</orig><vICMS>1.00</vICMS>"
    "</ICMS00></ICMS><PISST><vPIS>9.99</vPIS></PISST><PIS><PISAliq><vPIS>2.00</vPIS></PISAliq></PIS>"
    "</imposto></det>"
    "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>"
    "</infNFe></NFe>\r\n";

// Level 1 searches the whole document and level 2 searches what level 1 last found, so the NFref
// calls depend on ide having been extracted first. The last argument picks the item, counted from
// 1.
TEST(LeitorExtrai, GruposPorNivel) {
    TLeitor l;
    l.Arquivo = kNFeFragmentos;
    EXPECT_EQ(
        l.rExtrai(1, "ide"),
        "<ide><cUF>35</cUF><NFref><refNFe>111</refNFe></NFref><NFref><refNFe>222</refNFe></NFref></ide>");
    // A successful extraction leaves the same text in Grupo and in its level; rCampo reads from
    // Grupo, so it follows the most recent extraction.
    EXPECT_EQ(l.Grupo, l.FNivel[1]);
    EXPECT_EQ(l.rCampo(tcInt, "cUF").AsInteger(), 35);
    EXPECT_EQ(l.rExtrai(2, "NFref", "", 1), "<NFref><refNFe>111</refNFe></NFref>");
    EXPECT_EQ(l.rExtrai(2, "NFref", "", 2), "<NFref><refNFe>222</refNFe></NFref>");
    EXPECT_EQ(l.rCampo(tcStr, "refNFe").AsString(), "222");
    // A caller's loop over the items stops at the first empty one.
    EXPECT_EQ(l.rExtrai(2, "NFref", "", 3), "");
    // A failed search empties Grupo, so a field read after it cannot pick up a value from the
    // previous item.
    EXPECT_EQ(l.Grupo, "");

    // The opening tag with attributes is found through the form with a blank;
    // the trailing line break is not part of the group.
    const std::string inf = l.rExtrai(1, "infNFe");
    EXPECT_TRUE(inf.starts_with("<infNFe versao=\"4.00\" Id=\"NFe3524\"><ide>"));
    EXPECT_TRUE(inf.ends_with("</det></infNFe>"));
    EXPECT_EQ(l.FNivel[0], l.Arquivo);
}

// Tags that begin alike must not match each other. PISST comes before PIS and has its own vPIS, so
// matching by prefix would return 9.99 instead of 2.00.
TEST(LeitorExtrai, NomesParecidosNaoSeConfundem) {
    TLeitor l;
    l.Arquivo = kNFeFragmentos;
    l.rExtrai(1, "imposto");
    EXPECT_EQ(l.rExtrai(2, "ICMS"), "<ICMS><ICMS00><orig>0</orig><vICMS>1.00</vICMS></ICMS00></ICMS>");
    EXPECT_EQ(l.rExtrai(2, "PIS"), "<PIS><PISAliq><vPIS>2.00</vPIS></PISAliq></PIS>");
    EXPECT_EQ(l.rExtrai(3, "PISAliq"), "<PISAliq><vPIS>2.00</vPIS></PISAliq>");
    EXPECT_EQ(l.rCampo(tcDe2, "vPIS").AsCurrency(), Currency(2));
}

// An item can be asked for by number or by an opening that carries its attribute; the second form
// needs the closing name given apart, since the closing tag has no attribute. The number still
// matters there, because closing tags are counted before the opening is looked for.
TEST(LeitorExtrai, ItensComAtributoEFechamentoProprio) {
    TLeitor l;
    l.Arquivo = kNFeFragmentos;
    const std::string segundo = "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>";
    EXPECT_EQ(l.rExtrai(1, "det", "", 2), segundo);
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det", 2), segundo);
    // Item 1 lies before the first closing tag: the second item is not there.
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det"), "");
    l.Arquivo = segundo;
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det"), segundo);
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"3\"", "det"), "");
}

// Failure empties Grupo but leaves the level alone, so a search one level down can succeed inside
// a group that the failed call never returned. The result has to be tested before going deeper.
TEST(LeitorExtrai, NivelQueFalhaGuardaOTextoAnterior) {
    TLeitor l;
    l.Arquivo = kNFeFragmentos;
    l.rExtrai(1, "det");
    ASSERT_NE(l.rExtrai(2, "prod"), "");
    EXPECT_EQ(l.rExtrai(2, "transp"), "");
    // Level 2 still holds "prod", where level 3 now searches.
    EXPECT_EQ(l.FNivel[2], "<prod><cProd>A</cProd></prod>");
    EXPECT_EQ(l.rExtrai(3, "cProd"), "<cProd>A</cProd>");
}

// Valid levels run from 1 to 10, as level 0 holds the source text itself. Asking for level 10
// while level 9 was never filled is allowed and does not throw.
TEST(LeitorExtrai, NivelForaDaFaixa) {
    TLeitor l;
    l.Arquivo = kNFeFragmentos;
    EXPECT_THROW(l.rExtrai(0, "ide"), EZvArgumentOutOfRange);
    EXPECT_THROW(l.rExtrai(11, "ide"), EZvArgumentOutOfRange);
    EXPECT_NO_THROW(l.rExtrai(10, "ide"));
}

// ---- Fields ----------------------------------------------------------------

struct CasoFragmento {
    const char* nome;
    std::string grupo;
    TpcnTipoCampo tipo;
    const char* tag;
    std::string esperado;  // AsString of the value
};

class LeitorCampo : public ::testing::TestWithParam<CasoFragmento> {};

TEST_P(LeitorCampo, Le) {
    const CasoFragmento& c = GetParam();
    TLeitor l;
    l.Grupo = c.grupo;
    // All types are compared through their text form: a decimal loses its trailing zeros, so 12.50
    // is expected as 12.5, and dates come out year first however the fragment wrote them.
    EXPECT_EQ(l.rCampo(c.tipo, c.tag).AsString(), c.esperado);
}

// In 1.234,56 and 1,234.56 the last separator is the decimal one, so both give 1234.56. tcInt
// drops everything but digits: -15 gives 15, and 99999999999, too large for 32 bits, gives 0,
// while tcInt64 keeps it. tcHor puts the time on day zero, 1899-12-30. Entities are decoded in a
// single pass, so an escaped ampersand followed by "lt;" does not turn into a less-than sign.
// CDATA content and tcEsp stay undecoded.
INSTANTIATE_TEST_SUITE_P(
    Fragmentos, LeitorCampo,
    ::testing::Values(
        // Decimal rule.
        CasoFragmento{"de2_ponto", "<prod><vProd>12.50</vProd></prod>", tcDe2, "vProd", "12.5"},
        CasoFragmento{"de2_virgula", "<vProd>12,50</vProd>", tcDe2, "vProd", "12.5"},
        CasoFragmento{"de2_uma_casa", "<vProd>12.5</vProd>", tcDe2, "vProd", "12.5"},
        CasoFragmento{"de2_milhar_ponto", "<vProd>1.234,56</vProd>", tcDe2, "vProd", "1234.56"},
        CasoFragmento{"de2_milhar_virgula", "<vProd>1,234.56</vProd>", tcDe2, "vProd", "1234.56"},
        CasoFragmento{"de10", "<vUnCom>0.1234567891</vUnCom>", tcDe10, "vUnCom", "0.1234567891"},
        CasoFragmento{"de2_ausente", "<prod></prod>", tcDe2, "vProd", "0"},
        CasoFragmento{"de2_texto", "<vProd>abc</vProd>", tcDe2, "vProd", "0"},
        CasoFragmento{"de2_negativo", "<vProd> -3.5 </vProd>", tcDe2, "vProd", "-3.5"},
        // Whole numbers keep their digits only.
        CasoFragmento{"int_zeros", "<nNF>0012</nNF>", tcInt, "nNF", "12"},
        CasoFragmento{"int_negativo", "<nNF>-15</nNF>", tcInt, "nNF", "15"},
        CasoFragmento{"int_separador", "<nNF>1.234</nNF>", tcInt, "nNF", "1234"},
        CasoFragmento{"int_sem_digito", "<nNF>abc</nNF>", tcInt, "nNF", "0"},
        CasoFragmento{"int_maior_que_32_bits", "<nNF>99999999999</nNF>", tcInt, "nNF", "0"},
        CasoFragmento{"int64", "<idLote>99999999999</idLote>", tcInt64, "idLote", "99999999999"},
        // Dates and times: the wall-clock time as written.
        CasoFragmento{"dathor_offset", "<dhEmi>2024-03-05T14:07:09-03:00</dhEmi>", tcDatHor, "dhEmi",
                  "2024-03-05T14:07:09"},
        CasoFragmento{"dathor_barra_branco", "<dhEmi>05/03/2024 14:07:09</dhEmi>", tcDatHor, "dhEmi",
                  "2024-03-05T14:07:09"},
        CasoFragmento{"dathor_barra_T", "<dhEmi>05/03/2024T14:07:09</dhEmi>", tcDatHor, "dhEmi",
                  "2024-03-05T14:07:09"},
        CasoFragmento{"dathor_barra_junto", "<dhEmi>05/03/202414:07:09</dhEmi>", tcDatHor, "dhEmi",
                  "2024-03-05T14:07:09"},
        CasoFragmento{"dathor_sem_segundos", "<dhEmi>2024-03-05T14:07</dhEmi>", tcDatHor, "dhEmi",
                  "2024-03-05T14:07:00"},
        CasoFragmento{"dathor_ausente", "<ide></ide>", tcDatHor, "dhEmi", ""},
        CasoFragmento{"dat", "<dEmi>2024-03-05</dEmi>", tcDat, "dEmi", "2024-03-05T00:00:00"},
        CasoFragmento{"hor", "<hSaiEnt>14:07:09</hSaiEnt>", tcHor, "hSaiEnt", "1899-12-30T14:07:09"},
        // Tags, entities and CDATA.
        CasoFragmento{"tag_sem_caixa", "<VPROD>7</VPROD>", tcStr, "vProd", "7"},
        CasoFragmento{"tag_aparada", "<xNome>A</xNome>", tcStr, " xNome ", "A"},
        CasoFragmento{"auto_fechada", "<emit><xNome/></emit>", tcStr, "xNome", ""},
        CasoFragmento{"fechamento_antes", "</xNome><xNome>A", tcStr, "xNome", ""},
        CasoFragmento{"abertura_com_atributo",
                  "<obsCont xCampo=\"Placa\"><xTexto a=\"1\">ABC1234</xTexto></obsCont>", tcStr, "xTexto",
                  "ABC1234"},
        CasoFragmento{"conteudo_aparado", "<xNome>  A \r\n</xNome>", tcStr, "xNome", "A"},
        CasoFragmento{"entidades", "<xNome>A &amp; B &lt;C&gt; &quot;D&quot; &#39;E&#39;</xNome>", tcStr, "xNome",
                  "A & B <C> \"D\" 'E'"},
        CasoFragmento{"entidade_uma_passada", "<xNome>&amp;lt;</xNome>", tcStr, "xNome", "&lt;"},
        CasoFragmento{"hexadecimal", "<xNome>P&#xE3;o &#x1F600;</xNome>", tcStr, "xNome", "Pão 😀"},
        CasoFragmento{"hexadecimal_invalido", "<xNome>a&#xZZ;b</xNome>", tcStr, "xNome", "aZZb"},
        CasoFragmento{"hexadecimal_sem_fim", "<xNome>a &#x41</xNome>", tcStr, "xNome", "a A"},
        CasoFragmento{"hexadecimal_sem_caractere", "<xNome>a&#xD800;&#x0;b</xNome>", tcStr, "xNome", "a??b"},
        CasoFragmento{"decimal_fica", "<xNome>&#65;&#39;</xNome>", tcStr, "xNome", "&#65;'"},
        CasoFragmento{"e_solto", "<xNome>P & B</xNome>", tcStr, "xNome", "P & B"},
        CasoFragmento{"cdata", "<xNome><![CDATA[ A &amp; <b> ]]></xNome>", tcStr, "xNome", "A &amp; <b>"},
        CasoFragmento{"esp_cru", "<xNome>a &amp; b</xNome>", tcEsp, "xNome", "a &amp; b"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A value can be converted to another type than the one it was read as. A missing tag gives 0,
// both as a number and as a date.
TEST(LeitorCampo, ConversoesDoValor) {
    TLeitor l;
    l.Grupo = "<vProd>1.234,5678</vProd><qCom>2.00005</qCom><nNF>-42</nNF><cStat>100</cStat>";
    // Raw units are ten-thousandths, so 1234.5678 is 12345678 of them.
    EXPECT_EQ(l.rCampo(tcDe4, "vProd").AsCurrency(), Currency::fromRaw(12345678));
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe4, "vProd").AsFloat(), 1234.5678);
    // 2.00005 is 20000.5 raw units, halfway between two values, and goes to 20000 instead of up to
    // 20001.
    EXPECT_EQ(l.rCampo(tcDe10, "qCom").AsCurrency(), Currency::fromRaw(20000));  // halves to even
    EXPECT_EQ(l.rCampo(tcInt, "nNF").AsInteger(), 42);
    EXPECT_EQ(l.rCampo(tcStr, "cStat").AsInteger(), 100);
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsString(), "100");
    EXPECT_EQ(l.rCampo(tcStr, "vazio").AsInteger(), 0);
    EXPECT_EQ(l.rCampo(tcDatHor, "vazio").AsDateTime(), 0);
}

// Unreadable numbers fall back to 0 in the table above, but a date or time that is present and
// unreadable throws: 30 February, letters for the month, hour 25.
TEST(LeitorCampo, Erros) {
    TLeitor l;
    l.Grupo = "<a>2024-02-30T10:00:00</a><b>2024-xx-05</b><c>14:07</c><d>abc</d><e>25:00:00</e>";
    EXPECT_THROW(l.rCampo(tcDatHor, "a"), EZvConvertError);
    EXPECT_THROW(l.rCampo(tcDat, "b"), EZvConvertError);
    // tcHor requires the seconds, although tcDatHor accepts 2024-03-05T14:07 without them.
    EXPECT_THROW(l.rCampo(tcHor, "c"), EZvConvertError);
    EXPECT_THROW(l.rCampo(tcDatHor, "d"), EZvConvertError);
    EXPECT_THROW(l.rCampo(tcHor, "e"), EZvConvertError);
    try {
        l.rCampo(tcStrOrig, "d");
        // Without this line the test would also pass when nothing is thrown.
        FAIL();
    } catch (const EZvException& e) {
        EXPECT_EQ(e.Message(), "Tag <D> com conteúdo inválido. abc");
    }
    EXPECT_THROW(l.rCampo(tcDe1, "d"), EZvException);
    EXPECT_THROW(l.rCampo(tcBoolStr, "ausente"), EZvException);
}

// CNPJ wins when both are filled. A CNPJ of blanks counts as empty, so the CPF is taken, and with
// neither tag the result is empty rather than an error.
TEST(LeitorCampo, CNPJOuCPF) {
    TLeitor l;
    l.Grupo = "<dest><CNPJ> </CNPJ><CPF>12345678909</CPF></dest>";
    EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");
    l.Grupo = "<dest><CNPJ>11222333000181</CNPJ><CPF>12345678909</CPF></dest>";
    EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
    l.Grupo = "<dest></dest>";
    EXPECT_EQ(l.rCampoCNPJCPF(), "");
}

// ---- Attributes ------------------------------------------------------------

struct CasoAtributo {
    const char* nome;
    std::string grupo;
    // Given with or without the equals sign; text may precede the name, as in "Reference URI=".
    const char* atributo;
    // The search starts after this tag. When it is empty or not in the group, the search covers
    // the group from its beginning.
    const char* tag;
    std::string esperado;
};

class LeitorAtributo : public ::testing::TestWithParam<CasoAtributo> {};

TEST_P(LeitorAtributo, Le) {
    const CasoAtributo& c = GetParam();
    TLeitor l;
    l.Grupo = c.grupo;
    EXPECT_EQ(l.rAtributo(c.atributo, c.tag), c.esperado);
}

// The value is what stands between quotes or apostrophes, and blanks around the equals sign are
// allowed. A missing quote gives an empty result, not the rest of the text. Unlike the tags that
// rCampo reads, attribute names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Fragmentos, LeitorAtributo,
    ::testing::Values(CasoAtributo{"id_depois_de_versao", "<infNFe versao=\"4.00\" Id=\"NFe3524\">",
                                   "Id=", "infNFe", "NFe3524"},
                      CasoAtributo{"apostrofos", "<infNFe versao='4.00' Id='NFe1'>", "Id=", "infNFe", "NFe1"},
                      CasoAtributo{"sem_igual_no_nome", "<infNFe versao=\"4.00\" Id = \"NFe1\">", "Id",
                                   "infNFe", "NFe1"},
                      CasoAtributo{"sem_tag_acha_em_qualquer_lugar", "<obsItem><obsCont xCampo=\"Placa\">",
                                   "xCampo", "", "Placa"},
                      CasoAtributo{"depois_da_tag", "<a Id=\"1\"><b Id=\"2\">", "Id", "b", "2"},
                      CasoAtributo{"tag_ausente_usa_o_primeiro", "<a Id=\"1\"><b Id=\"2\">", "Id", "c", "1"},
                      CasoAtributo{"referencia_com_cerquilha", "<Reference URI=\"#NFe3524\">",
                                   "Reference URI=", "", "#NFe3524"},
                      CasoAtributo{"entidades", "<a x=\"a &amp; b\">", "x", "", "a & b"},
                      CasoAtributo{"ausente", "<a x=\"1\">", "y", "", ""},
                      CasoAtributo{"valor_vazio", "<a x=\"\">", "x", "", ""},
                      CasoAtributo{"sem_aspas", "<a x=1>", "x", "", ""},
                      CasoAtributo{"sem_aspas_de_fecho", "<a x=\"1>", "x", "", ""},
                      CasoAtributo{"nome_vazio", "<a x=\"1\">", " ", "", ""},
                      CasoAtributo{"sensivel_a_caixa", "<a ID=\"1\">", "Id", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// Positions count from 1, and 0 means not found, also for an empty search text. Matches may
// overlap: the last "aa" in "aaa" starts at 2.
TEST(Leitor, PosLast) {
    EXPECT_EQ(TLeitor::PosLast("ab", "abcab"), 4);
    EXPECT_EQ(TLeitor::PosLast("aa", "aaa"), 2);
    EXPECT_EQ(TLeitor::PosLast("x", "abc"), 0);
    EXPECT_EQ(TLeitor::PosLast("", "abc"), 0);
}

// ---- Files -----------------------------------------------------------------

using LeitorArquivo = PastaTemporaria;

// LF, CR LF and a lone CR all come out as CR LF, which is also added after a last line that had no
// break. A byte order mark is dropped, and the byte E3, which is not valid UTF-8 before "o", is
// read as a single-byte character. An empty file stays empty and gains no line break.
TEST_F(LeitorArquivo, LinhasTerminamEmCRLF) {
    struct {
        const char* bytes;
        const char* texto;
    } const casos[] = {
        {"<a>\n<b>1</b>\n</a>\n", "<a>\r\n<b>1</b>\r\n</a>\r\n"},
        {"<a>\r\n<b>1</b>\r</a>", "<a>\r\n<b>1</b>\r\n</a>\r\n"},
        {"\xEF\xBB\xBF<a>S\xC3\xA3o</a>", "<a>São</a>\r\n"},
        {"<a>S\xE3o</a>\n", "<a>São</a>\r\n"},
        {"", ""},
    };
    // One reader serves all the cases, so each load has to replace the earlier text; the empty
    // file at the end would expose leftovers.
    TLeitor l;
    for (const auto& c : casos) {
        EXPECT_TRUE(l.CarregarArquivo(gravar("a.xml", c.bytes)));
        EXPECT_EQ(l.Arquivo, c.texto);
    }
}

// A missing file and the path of a folder both throw, and the earlier text remains, so Arquivo may
// be replaced only once the reading has succeeded.
TEST_F(LeitorArquivo, ArquivoAusenteNaoMudaNada) {
    TLeitor l;
    l.Arquivo = "antes";
    EXPECT_THROW(l.CarregarArquivo((pasta_ / "nao_existe.xml").string()), EZvException);
    EXPECT_THROW(l.CarregarArquivo(pasta_.string()), EZvException);
    EXPECT_EQ(l.Arquivo, "antes");
}

}  // namespace
