// Repeated groups and items read by resuming the search: the same groups, in
// the same order, as the plain reading that searches from the start for every
// item, on hand-made cases and on many random texts built from the pieces of
// tags that matter (closing forms, prefixes, blanks, CR LF, markers cut in two).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "leitura_ingenua.h"
#include "nfe/model/leitor.h"
#include "nfe/model/nfe_reader.h"

using namespace zv;

namespace {

std::vector<std::string> gruposPorBusca(std::string_view texto, std::string_view tag, std::string_view fim,
                                        int maximo) {
    TBuscaGrupos busca(texto, tag, fim);
    std::vector<std::string> out;
    for (int k = 1; k <= maximo; ++k) out.push_back(busca.Proximo());
    return out;
}

std::vector<std::string> gruposIngenuos(std::string_view texto, std::string_view tag, std::string_view fim,
                                        int maximo) {
    std::vector<std::string> out;
    for (int k = 1; k <= maximo; ++k) out.push_back(ingenuo::Extrai(texto, tag, fim, k));
    return out;
}

std::vector<std::string> itensPorCorte(std::string_view doc) {
    TCorteItens corte(doc);
    std::vector<std::string> out;
    std::string E;
    while (corte.Proximo(E)) out.push_back(E);
    return out;
}

std::string aleatorio(std::mt19937& rng, const std::vector<std::string>& pecas, int maxPecas) {
    std::uniform_int_distribution<int> n(0, maxPecas);
    std::uniform_int_distribution<std::size_t> p(0, pecas.size() - 1);
    std::string s;
    for (int i = n(rng); i > 0; --i) s += pecas[p(rng)];
    return s;
}

TEST(LeitorGrupos, MesmosGruposQueALeituraSimples) {
    const std::vector<std::string> pecas = {"<a>",   "</a>", "<a ",  "</a:", "<a:", "<ab>",
                                            "</ab>", "<b>",  "</b>", "x",    " ",   "\r\n",
                                            "<",     "/",    ">",    "a",    "</",  "<a><b>"};
    const struct {
        const char* tag;
        const char* fim;
    } tags[] = {{"a", ""},  {"ab", ""}, {" a ", ""}, {"a", "b"},
                {"b", "a"}, {"", ""},   {"/a", "a"}, {"a>", "a"}};
    std::mt19937 rng(20240305);
    for (int caso = 0; caso < 3000; ++caso) {
        const std::string texto = aleatorio(rng, pecas, 40);
        for (const auto& t : tags) {
            ASSERT_EQ(gruposPorBusca(texto, t.tag, t.fim, 12), gruposIngenuos(texto, t.tag, t.fim, 12))
                << "texto: " << texto << " tag: " << t.tag << " fim: " << t.fim;
        }
        // rExtrai with any item gives the plain reading's group.
        TLeitor l;
        l.Arquivo = texto;
        const int item = 1 + caso % 9;
        EXPECT_EQ(l.rExtrai(1, "a", "", item), ingenuo::Extrai(texto, "a", "", item)) << texto;
    }
}

TEST(LeitorGrupos, ItensCortadosComoNaLeituraSimples) {
    const std::vector<std::string> pecas = {"<det nItem=\"1\">",
                                            "<det nItem='2'>",
                                            "</det>",
                                            "<prod>x</prod>",
                                            "\r\n",
                                            "\r",
                                            "\n",
                                            " ",
                                            "<det n",
                                            "Item=\"3\">",
                                            "</de",
                                            "t>",
                                            "<",
                                            "x",
                                            "<total>",
                                            "<det nItem="};
    std::mt19937 rng(990);
    for (int caso = 0; caso < 5000; ++caso) {
        const std::string doc =
            aleatorio(rng, pecas, 30) + (caso % 4 ? "<total>" : "") + aleatorio(rng, pecas, 4);
        ASSERT_EQ(itensPorCorte(doc), ingenuo::Itens(doc)) << doc;
    }
}

TEST(LeitorGrupos, ItensEntreRestosQueFormamMarcasAoJuntar) {
    // Removing item 1 joins "<det n" and "Item=..." into the opening of the
    // next item; removing item 2 joins "</de" and "t>".
    const std::string doc =
        "<det nItem=\"1\">A</det><det n<det nItem=\"2\">B</det>Item=\"3\">C</de<det nItem=\"4\">D</det>t>"
        "<total>";
    const auto itens = itensPorCorte(doc);
    EXPECT_EQ(itens, ingenuo::Itens(doc));
    ASSERT_GE(itens.size(), 3u);
    EXPECT_EQ(itens[2], "<det nItem=\"3\">C</de<det nItem=\"4\">D</det>");
}

TEST(LeitorGrupos, RepetidosPreenchemGrupoENivelComoRExtrai) {
    TLeitor l;
    l.Arquivo = "<x><g>1</g><g>2</g></x><g>3</g>";
    l.rExtrai(1, "x");
    TLeitorGrupos grupos(l, 2, "g");
    ASSERT_TRUE(grupos.Proximo());
    EXPECT_EQ(l.Grupo, "<g>1</g>");
    EXPECT_EQ(l.FNivel[2], "<g>1</g>");
    // Another extraction at the level above does not disturb the groups.
    l.rExtrai(1, "g", "", 3);
    ASSERT_TRUE(grupos.Proximo());
    EXPECT_EQ(l.Grupo, "<g>2</g>");
    EXPECT_FALSE(grupos.Proximo());
    EXPECT_EQ(l.Grupo, "");
    EXPECT_EQ(l.FNivel[2], "<g>2</g>");
    EXPECT_THROW(TLeitorGrupos(l, 11, "g"), EZvArgumentOutOfRange);
}

TEST(LeitorGrupos, ParaDepoisDeUmGrupoSemFechamento) {
    // Without "</a>" every later group would hold all the ones after it.
    const std::string texto = "<a>1</a><a>2<a>3<a>4</a:x>";
    ASSERT_EQ(ingenuo::Grupos(texto, "a").size(), 4u);
    TLeitor l;
    l.Arquivo = texto;
    TLeitorGrupos grupos(l, 1, "a");
    std::vector<std::string> lidos;
    while (grupos.Proximo()) lidos.push_back(l.Grupo);
    EXPECT_EQ(lidos, (std::vector<std::string>{"<a>1</a>", "<a>2<a>3<a>4</a:"}));
}

TEST(LeitorGrupos, MilharesDeGruposSemFechamentoTerminam) {
    std::string texto;
    for (int i = 0; i < 200000; ++i) texto += "<dup>";
    texto += "</dup:x>";
    TLeitor l;
    l.Arquivo = texto;
    TLeitorGrupos grupos(l, 1, "dup");
    int n = 0;
    while (grupos.Proximo()) ++n;
    EXPECT_EQ(n, 1);
}

}  // namespace
