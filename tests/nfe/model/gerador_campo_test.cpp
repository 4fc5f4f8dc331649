// Field rules of the XML generator: content by type, length and occurrence,
// decimals, dates, empty optional fields and the alert lines, as one table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nfe/model/gerador.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// An alert line of the default template, inside the group "emit".
std::string A(const std::string& id, const std::string& tag, const std::string& desc,
              const std::string& msg) {
    // The default template closes with a period and puts the description in brackets, so A("C03",
    // "xNome", "Razão Social", "Nenhum valor informado") gives "TAG:<emit> ID:C03/xNome(Razão
    // Social) - Nenhum valor informado." An empty description still leaves "()". The fixed
    // "<emit>" must match the FTagNivel set in the test body.
    return "TAG:<emit> ID:" + id + "/" + tag + "(" + desc + ") - " + msg + ".";
}

// Day 5 and month 3 differ, so a swap of the two shows in the result, and the one-digit parts
// check the zero padding: 05/03/2024, 14:07:09.
const TDateTime kDia = EncodeDateTime(2024, 3, 5, 14, 7, 9);
// The time part is zero here. A tcHor field takes that as no value, so the row expects the empty
// tag and an alert although the date is set.
const TDateTime kMeiaNoite = EncodeDate(2024, 3, 5);
// 44 characters long, so it passes the 44 to 44 length check and the final letter alone brings
// "Conteúdo inválido". The text is still written.
const char* const kChaveComLetra = "3524031122233300018155001000000001100000001A";

// One row holds the arguments of a wCampo call, the expected result and an optional setup. Rows
// are filled by position, so the order of the members is the order in the table; a new member
// belongs at the end with a default, or the existing rows shift.
struct CasoCampo {
    // Becomes the suffix of the test's name, so it must be unique and made of ASCII letters,
    // digits and underscores.
    const char* nome;
    TpcnTipoCampo tipo;
    const char* id;
    const char* tag;
    // For an empty text, occ 1 writes the empty tag and alerts unless min is 0, while 0, 2 and -1
    // write nothing. Zero counts as empty for numbers with occ 0, but a false boolean is written
    // even then.
    int min, max, occ;
    // The literal converts to the generator's value type, so the row decides whether text, an
    // integer, a double, a Currency or a boolean goes in. Currency::fromRaw counts
    // ten-thousandths: fromRaw(12250) is 1.225 and comes out as 1.23 with two decimals.
    TGeradorValor valor;
    const char* descricao;
    // The whole output of the call; an empty string demands that nothing was written.
    std::string xml;
    // Compared as a whole list, so number and order of the alerts count, and {} demands that there
    // are none.
    std::vector<std::string> alertas;
    // Changes the generator before the call. A row that needs a later member but no setup passes
    // {} here to keep its place.
    std::function<void(TGerador&)> preparar = {};
    // False skips the cleaning: "a & b" stays as it is instead of becoming "a &amp; b".
    bool parse = true;
    // Blanks around the attribute are dropped and one is put before it, so " Id=\"1\" " and
    // "Id=\"1\"" both lead to a tag that starts with <t Id="1".
    const char* atributo = "";
};

// clang-format off
const std::vector<CasoCampo>& casosDeCampo() {
    // Built on the first call, since the rows use date constants that are themselves set at run
    // time. Filling up to min puts zeros after the sign and leaves the decimal separator out of
    // the count: -5 with min 3 gives -05, and 1.5 with min 5 gives 001.50, five digits. The
    // maximum does count the separator: 12345678901234.5 has 16 characters and breaks a maximum of
    // 15.
    static const std::vector<CasoCampo> v = {
        // Occurrence and emptiness.
        {"vazio_obrigatorio_resumido", tcStr, "C03", "xNome", 2, 60, 1, "", "Razão Social", "<xNome/>",
         {A("C03", "xNome", "Razão Social", "Nenhum valor informado")}},
        {"vazio_obrigatorio_longo", tcStr, "C03", "xNome", 2, 60, 1, "", "Razão Social", "<xNome></xNome>",
         {A("C03", "xNome", "Razão Social", "Nenhum valor informado")},
         [](TGerador& g) { g.Opcoes.TagVaziaNoFormatoResumido = false; }},
        {"vazio_obrigatorio_min0_sem_alerta", tcStr, "X1", "xCpl", 0, 60, 1, "  ", "Complemento", "<xCpl/>", {}},
        {"vazio_opcional", tcStr, "C03", "xNome", 2, 60, 0, "", "Razão Social", "", {}},
        {"vazio_ocorrencia_2", tcStr, "C03", "xNome", 2, 60, 2, "", "Razão Social", "", {}},
        {"ocorrencia_negativa", tcEsp, "B13", "refNFe", 44, 44, -1, "", "Chave", "", {}},
        {"somente_validar", tcStr, "C03", "xNome", 2, 60, 1, "A", "Razão Social", "",
         {A("C03", "xNome", "Razão Social", "Tamanho menor que o mínimo permitido [A]")},
         [](TGerador& g) { g.Opcoes.SomenteValidar = true; }},
        // Length, counted in characters before cleaning.
        {"menor_que_minimo", tcStr, "C03", "xNome", 2, 60, 1, "A", "Razão Social", "<xNome>A</xNome>",
         {A("C03", "xNome", "Razão Social", "Tamanho menor que o mínimo permitido [A]")}},
        {"maior_que_maximo_escrito_inteiro", tcStr, "C04", "xFant", 1, 5, 0, "ABCDEFG", "Fantasia",
         "<xFant>ABCDEFG</xFant>", {A("C04", "xFant", "Fantasia", "Tamanho maior que o máximo permitido [ABCDEFG]")}},
        {"tamanho_em_caracteres", tcStr, "C09", "xMun", 1, 9, 1, "São Paulo", "Município", "<xMun>Sao Paulo</xMun>",
         {}},
        {"str_apara", tcStr, "X1", "t", 1, 2, 1, "  ab  ", "", "<t>ab</t>", {}},
        {"strorig_tamanho_sem_aparar", tcStrOrig, "X1", "t", 0, 4, 1, "  ab  ", "", "<t>ab</t>",
         {A("X1", "t", "", "Tamanho maior que o máximo permitido [  ab  ]")}},
        {"limpeza_nao_muda_tamanho", tcStr, "X1", "t", 1, 5, 1, "a&b<c", "", "<t>a&amp;b&lt;c</t>", {}},
        {"sem_limpeza", tcStr, "X1", "t", 1, 9, 1, "a & b", "", "<t>a & b</t>", {}, {}, false},
        {"numstr_preenche", tcNumStr, "X1", "n", 4, 4, 1, " 12 ", "", "<n>0012</n>", {}},
        {"esp_letra_invalido", tcEsp, "B13", "refNFe", 44, 44, 1, kChaveComLetra, "",
         std::string("<refNFe>") + kChaveComLetra + "</refNFe>", {A("B13", "refNFe", "", "Conteúdo inválido")}},
        {"esp_vazio_opcional_invalido", tcEsp, "X1", "n", 0, 9, 0, "", "Número", "",
         {A("X1", "n", "Número", "Conteúdo inválido")}},
        // Whole numbers.
        {"int_preenche", tcInt, "B02", "cUF", 2, 2, 1, 5, "Código da UF", "<cUF>05</cUF>", {}},
        {"int_texto_invalido", tcInt, "X1", "n", 1, 9, 1, "abc", "", "<n>0</n>", {}},
        {"int_zero_opcional", tcInt, "X1", "n", 1, 9, 0, 0, "", "", {}},
        {"int_zero_obrigatorio", tcInt, "X1", "n", 1, 9, 1, 0, "", "<n>0</n>", {}},
        {"int_fora_32_bits", tcInt, "X1", "n", 1, 10, 1, 3000000000LL, "", "<n>0</n>", {}},
        {"int64_grande", tcInt64, "X1", "n", 1, 10, 1, 3000000000LL, "", "<n>3000000000</n>", {}},
        {"int_negativo_preenche_apos_sinal", tcInt, "X1", "n", 3, 3, 1, -5, "", "<n>-05</n>", {}},
        {"int_texto", tcInt, "X1", "n", 1, 9, 1, " 42 ", "", "<n>42</n>", {}},
        {"int_maior_que_maximo", tcInt, "X1", "n", 1, 2, 1, 123, "", "<n>123</n>",
         {A("X1", "n", "", "Tamanho maior que o máximo permitido [123]")}},
        // Decimals.
        {"de2_double", tcDe2, "I11", "vProd", 1, 15, 1, 12.5, "Valor", "<vProd>12.50</vProd>", {}},
        {"de2_virgula", tcDe2, "I11", "vProd", 1, 15, 1, 12.5, "Valor", "<vProd>12,50</vProd>", {},
         [](TGerador& g) { g.Opcoes.DecimalChar = ','; }},
        {"de2_suprimir_inteiro", tcDe2, "I11", "vProd", 1, 15, 1, 10, "Valor", "<vProd>10</vProd>", {},
         [](TGerador& g) { g.Opcoes.SuprimirDecimais = true; }},
        {"de2_suprimir_fracao", tcDe2, "I11", "vProd", 1, 15, 1, Currency::fromRaw(105000), "Valor",
         "<vProd>10.50</vProd>", {}, [](TGerador& g) { g.Opcoes.SuprimirDecimais = true; }},
        {"de2_zero_opcional", tcDe2, "W07", "vFrete", 1, 15, 0, Currency(), "Frete", "", {}},
        {"de2_zero_obrigatorio", tcDe2, "W07", "vFrete", 1, 15, 1, Currency(), "Frete", "<vFrete>0.00</vFrete>", {}},
        {"de2_texto_invalido", tcDe2, "X1", "v", 1, 15, 1, "abc", "", "<v>0.00</v>", {}},
        {"de4_texto_invalido", tcDe4, "X1", "v", 1, 15, 1, "abc", "", "<v>0.00</v>", {}},
        {"de2_texto_virgula", tcDe2, "X1", "v", 1, 15, 1, "1.234,5", "", "<v>1234.50</v>", {}},
        {"de2_empate_longe_do_zero", tcDe2, "X1", "v", 1, 15, 1, Currency::fromRaw(12250), "", "<v>1.23</v>", {}},
        {"de2_empate_par_tambem_sobe", tcDe2, "X1", "v", 1, 15, 1, Currency::fromRaw(12350), "", "<v>1.24</v>", {}},
        {"de2_empate_negativo", tcDe2, "X1", "v", 1, 15, 1, Currency::fromRaw(-1250), "", "<v>-0.13</v>", {}},
        {"de2_abaixo_do_empate", tcDe2, "X1", "v", 1, 15, 1, Currency::fromRaw(12249), "", "<v>1.22</v>", {}},
        {"de2_arredonda_para_zero_sem_sinal", tcDe2, "X1", "v", 1, 15, 1, Currency::fromRaw(-40), "",
         "<v>0.00</v>", {}},
        {"de2_double_como_digitado", tcDe2, "X1", "v", 1, 15, 1, 2.675, "", "<v>2.68</v>", {}},
        {"de10_double", tcDe10, "I10a", "vUnCom", 1, 21, 1, 2.675, "", "<vUnCom>2.6750000000</vUnCom>", {}},
        {"de10_double_dez_casas", tcDe10, "I10a", "vUnCom", 1, 21, 1, 0.1234567891, "",
         "<vUnCom>0.1234567891</vUnCom>", {}},
        {"de10_double_onze_casas", tcDe10, "I10a", "vUnCom", 1, 21, 1, 0.12345678905, "",
         "<vUnCom>0.1234567891</vUnCom>", {}},
        {"de4_currency_maximo_exato", tcDe4, "X1", "v", 1, 20, 1, Currency::fromRaw(9223372036854775807LL), "",
         "<v>922337203685477.5807</v>", {}},
        {"de1", tcDe1, "X1", "v", 1, 5, 1, Currency::fromRaw(12500), "", "<v>1.3</v>", {}},
        {"de7", tcDe7, "X1", "v", 1, 15, 1, 1.5, "", "<v>1.5000000</v>", {}},
        {"de2_separador_conta_no_maximo", tcDe2, "W16", "vNF", 1, 15, 1, Currency::fromRaw(123456789012345000LL),
         "Total", "<vNF>12345678901234.50</vNF>",
         {A("W16", "vNF", "Total", "Tamanho maior que o máximo permitido [12345678901234.5]")}},
        {"de2_preenche_minimo", tcDe2, "X1", "v", 5, 15, 1, 1.5, "", "<v>001.50</v>", {}},
        // Dates and times.
        {"data_zero_obrigatoria", tcDat, "B09", "dEmi", 10, 10, 1, 0.0, "Data de emissão", "<dEmi/>",
         {A("B09", "dEmi", "Data de emissão", "Nenhum valor informado")}},
        {"data_zero_opcional", tcDat, "B09", "dEmi", 10, 10, 0, 0.0, "Data de emissão", "", {}},
        {"dat", tcDat, "X1", "d", 10, 10, 1, kDia, "", "<d>2024-03-05</d>", {}},
        {"dathor", tcDatHor, "X1", "d", 19, 19, 1, kDia, "", "<d>2024-03-05T14:07:09</d>", {}},
        {"dathor_hora_sem_data", tcDatHor, "X1", "d", 19, 19, 0, EncodeTime(14, 7, 9), "", "", {}},
        {"datcfe", tcDatCFe, "X1", "d", 8, 8, 1, kDia, "", "<d>20240305</d>", {}},
        {"datvcto", tcDatVcto, "X1", "d", 10, 10, 1, kDia, "", "<d>05/03/2024</d>", {}},
        {"datbol", tcDatBol, "X1", "d", 10, 10, 1, kDia, "", "<d>05/03/2024</d>", {}},
        {"dathorcfe", tcDatHorCFe, "X1", "d", 14, 14, 1, kDia, "", "<d>20240305140709</d>", {}},
        {"hor", tcHor, "X1", "h", 8, 8, 1, kDia, "", "<h>14:07:09</h>", {}},
        {"horcfe", tcHorCFe, "X1", "h", 6, 6, 1, kDia, "", "<h>140709</h>", {}},
        {"hor_meia_noite_vazia", tcHor, "X1", "h", 8, 8, 1, kMeiaNoite, "", "<h/>",
         {A("X1", "h", "", "Nenhum valor informado")}},
        {"ano_quatro_digitos", tcDat, "X1", "d", 10, 10, 1, EncodeDate(987, 1, 2), "", "<d>0987-01-02</d>", {}},
        {"data_texto_iso", tcDatHor, "X1", "d", 19, 19, 1, "2024-03-05T14:07:09-03:00", "",
         "<d>2024-03-05T14:07:09</d>", {}},
        {"data_texto_brasileiro", tcDat, "X1", "d", 10, 10, 1, "05/03/2024", "", "<d>2024-03-05</d>", {}},
        // Booleans, attributes, prefix, indentation.
        {"bool_true", tcBoolStr, "X1", "b", 4, 5, 1, true, "", "<b>true</b>", {}},
        {"bool_false_nunca_vazio", tcBoolStr, "X1", "b", 4, 5, 0, false, "", "<b>false</b>", {}},
        {"atributo", tcStr, "X1", "t", 0, 9, 1, "x", "", "<t Id=\"1\">x</t>", {}, {}, true, " Id=\"1\" "},
        {"atributo_vazio", tcStr, "X1", "t", 0, 9, 1, "", "", "<t Id=\"1\"/>", {}, {}, true, "Id=\"1\""},
        {"prefixo", tcStr, "X1", "t", 2, 9, 1, "x", "", "<nfe:t>x</nfe:t>",
         {A("X1", "nfe:t", "", "Tamanho menor que o mínimo permitido [x]")},
         [](TGerador& g) { g.Prefixo = "nfe:"; }},
        {"identado", tcStr, "X1", "t", 0, 9, 1, "x", "", "      <t>x</t>\r\n", {},
         [](TGerador& g) {
             // Without this flag the level has no effect on the text and no line break follows the
             // field.
             g.Opcoes.IdentarXML = true;
             // Two levels of three blanks, the default width, make the six blanks expected in
             // front of the tag.
             g.Opcoes.FNivelIdentacao = 2;
         }},
        {"identado_nivel_negativo", tcStr, "X1", "t", 0, 9, 1, "x", "", "<t>x</t>\r\n", {},
         [](TGerador& g) {
             g.Opcoes.IdentarXML = true;
             // A level below zero counts as no indentation; the line break at the end is still
             // written.
             g.Opcoes.FNivelIdentacao = -1;
         }},
    };
    return v;
}
// clang-format on

class GeradorCampo : public ::testing::TestWithParam<CasoCampo> {};

// Each row gets a fresh generator, so options, text and alerts of one row can't reach the next.
TEST_P(GeradorCampo, EscreveEAlerta) {
    const CasoCampo& c = GetParam();
    TGerador g;
    // Set directly instead of through wGrupo, so that the alerts carry a path while the XML holds
    // nothing but the field.
    g.FTagNivel = "<emit>";
    // The check is needed because calling an empty std::function throws std::bad_function_call.
    if (c.preparar) c.preparar(g);
    g.wCampo(c.tipo, c.id, c.tag, c.min, c.max, c.occ, c.valor, c.descricao, c.parse, c.atributo);
    // EXPECT instead of ASSERT, so a row with wrong XML still reports its alerts.
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);
}

// The prefix makes the suite's name Regras/GeradorCampo, apart from the plain tests below that use
// GeradorCampo alone. The lambda replaces the row index by the row's own name.
INSTANTIATE_TEST_SUITE_P(Regras, GeradorCampo, ::testing::ValuesIn(casosDeCampo()),
                         [](const auto& info) { return std::string(info.param.nome); });

// Numeric fields turn "abc" into zero, but a date field throws. The throw has to come before the
// first write, so the caller's XML and alert list stay as they were.
TEST(GeradorCampo, DataQueNaoSeLeFalhaSemEscrever) {
    // Four ways to fail: a text that is no date, a day missing from the calendar, a boolean, and a
    // number too large for a date.
    for (const TGeradorValor& v :
         {TGeradorValor("abc"), TGeradorValor("31/02/2024"), TGeradorValor(true), TGeradorValor(1e12)}) {
        // A new generator for each value, so the two checks for emptiness speak of this value
        // alone.
        TGerador g;
        EXPECT_THROW(g.wCampo(tcDat, "X1", "d", 10, 10, 1, v), EZvConvertError) << v.ToText();
        EXPECT_EQ(g.ArquivoFormatoXML, "");
        EXPECT_TRUE(g.ListaDeAlertas.empty());
    }
}

// ToText gives the plain value before a field type shapes it, with no fixed number of decimals and
// no padding.
TEST(GeradorCampo, ValorComoOChamadorEscreveu) {
    EXPECT_EQ(TGeradorValor(12.5).ToText(), "12.5");
    // Raw 125000 is 12.5000, and the trailing zeros are dropped, so a Currency reads like the
    // double above.
    EXPECT_EQ(TGeradorValor(Currency::fromRaw(125000)).ToText(), "12.5");
    EXPECT_EQ(TGeradorValor(-7).ToText(), "-7");
    // Capitalised here, unlike the "true" that a tcBoolStr field writes into the XML.
    EXPECT_EQ(TGeradorValor(true).ToText(), "True");
    // A value built without an argument is an empty text, not "0".
    EXPECT_EQ(TGeradorValor().ToText(), "");
}

}  // namespace
