// The NF-e TXT layout: its definitions, the TXT form the XML writer produces
// with them, and the TXT reader, which must give back the document written.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/print/nfe_txt_layout.h"
#include "nfe/print/nfe_txt_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"
#include "tests/nfe/model/nfe_comparar.h"
#include "tests/nfe/model/nfe_fixtures.h"

using namespace zv;

namespace {

// The TXT form of a document as the note collection writes it: the writer
// run again on the written sample with the TXT form on.
std::string textoTXT(TNFe& doc) {
    TNFeW w(doc);
    bool ok = false;
    w.VersaoDF = NumeroToVersaoDF(ok, doc.infNFe.Versao);
    w.ModeloDF = doc.Ide.modelo == 65 ? moNFCe : moNFe;
    w.tpAmb = doc.Ide.tpAmb;
    w.tpEmis = doc.Ide.tpEmis;
    w.Opcoes.GerarTagAssinatura = taSempre;
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.FonteLayoutTXT = layout_txt::DefinicoesLayoutTXT;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoTXT;
}

// A file of one document: the header line and the document's lines.
std::string arquivoTXT(TNFe& doc) { return "NOTA FISCAL|1\r\n" + textoTXT(doc); }

std::vector<std::string> linhas(const std::string& texto) { return layout_txt::LinhasNaoVazias(texto); }

// The line of the record id, "" when absent.
std::string registro(const std::string& texto, std::string_view id, int ocorrencia = 1) {
    for (const std::string& l : linhas(texto))
        if (l.substr(0, l.find('|')) == id && --ocorrencia == 0) return l;
    return {};
}

bool lerTxt(TNFe& doc, const std::string& texto) {
    TNFeRTXT leitor(doc);
    leitor.CarregarTexto(texto);
    return leitor.LerTxt();
}

// ---- definitions ----------------------------------------------------------------

TEST(NFeTXTLayout, LinhasPorVersao) {
    const std::pair<const char*, std::size_t> casos[] = {{"4.00", 130}, {"3.10", 118}, {"2.00", 105},
                                                         {"1.10", 87},  {"4.0", 0},    {"3.00", 0},
                                                         {" 4.00", 0},  {"", 0}};
    for (const auto& [versao, n] : casos) {
        SCOPED_TRACE(versao);
        const std::string texto = layout_txt::LinhasLayoutTXT(versao);
        EXPECT_EQ(layout_txt::LinhasNaoVazias(texto).size(), n);
        EXPECT_EQ(layout_txt::DefinicoesLayoutTXT(versao).size(), n);
    }
}

TEST(NFeTXTLayout, TextoEmMaiusculasComLFAntesDeCR) {
    const std::string texto = layout_txt::LinhasLayoutTXT("4.00");
    EXPECT_EQ(texto.find("\n\r"), texto.find('\n'));
    EXPECT_EQ(texto.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // Split at both characters there is an empty line between two lines.
    std::size_t vazias = 0, n = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\n' || texto[i] == '\r') ++n;
        if (texto[i] == '\r' && i > 0 && texto[i - 1] == '\n') ++vazias;
    }
    EXPECT_EQ(vazias, 130u);
    EXPECT_EQ(n, 260u);
}

TEST(NFeTXTLayout, LinhasConferidasAMao) {
    const auto v400 = layout_txt::DefinicoesLayoutTXT("4.00");
    EXPECT_EQ(v400[0], "<B>NOTA FISCAL|1");
    EXPECT_EQ(v400[1], "<B01>A|4.00|^ID^");
    EXPECT_EQ(v400[11], "<C01>C02A|CPF\xC2\xA8");
    EXPECT_EQ(v400[29], "<H01>H|NITEM\xC2\xA8|INFADPROD\xC2\xA8");
    EXPECT_EQ(v400[46], "<N01>N|");
    EXPECT_EQ(v400[71], "<Q01>Q");
    EXPECT_EQ(v400[116], "<YA01A>YA01|INDPAG\xC2\xA8|TPAG\xC2\xA8|VPAG\xC2\xA8");
    EXPECT_EQ(v400[129], "<ZD07>ZD07|IDCSRT\xC2\xA8|HASHCSRT\xC2\xA8");
    const auto v200 = layout_txt::DefinicoesLayoutTXT("2.00");
    EXPECT_EQ(v200[0], "<B01>NOTA FISCAL|1");
    EXPECT_EQ(v200[1], "<B01>A|2.00|^ID^");
    const auto v310 = layout_txt::DefinicoesLayoutTXT("3.10");
    EXPECT_EQ(v310[102], "<X22>X22|PLACA\xC2\xA8|UF\xC2\xA8|RNTC\xC2\xA8|VAGAO\xC2\xA8|BALSA\xC2\xA8");
    const auto v110 = layout_txt::DefinicoesLayoutTXT("1.10");
    EXPECT_EQ(v110[86], "<ZB01>ZB|XNEMP\xC2\xA8|XPED\xC2\xA8|XCONT\xC2\xA8");
}

// ---- the TXT form of a document ---------------------------------------------------

TEST(NFeTXTEscrita, RegistrosPrincipaisConferidosAMao) {
    TNFe doc;
    writeFixture(nfeFixture("nfce-minima"), doc);
    const std::string txt = textoTXT(doc);
    SCOPED_TRACE(txt);
    EXPECT_EQ(registro(txt, "NOTA FISCAL"), "");  // 4.00: the header is the file's
    EXPECT_EQ(linhas(txt).front(), "A|4.00|" + doc.infNFe.ID);
    EXPECT_TRUE(txt.ends_with("\r\n"));

    // B: every field of the definition, empty ones included.
    const std::string b = registro(txt, "B");
    EXPECT_EQ(std::count(b.begin(), b.end(), '|'), 22);
    EXPECT_TRUE(b.starts_with("B|" + std::to_string(doc.Ide.cUF) + "|" + std::to_string(doc.Ide.cNF) + "|"));
    EXPECT_NE(b.find("|65|"), std::string::npos);
    EXPECT_NE(b.find("-03:00|"), std::string::npos);

    EXPECT_EQ(registro(txt, "C02"), "C02|" + str::OnlyNumber(doc.Emit.CNPJCPF));
    EXPECT_EQ(registro(txt, "C"),
              "C|" + doc.Emit.xNome + "|" + doc.Emit.xFant + "|" + str::OnlyNumber(doc.Emit.IE) + "||||1");
    EXPECT_EQ(registro(txt, "H"), "H|1|" + doc.Det[0].infAdProd);
    const std::string i = registro(txt, "I");
    EXPECT_TRUE(i.starts_with("I|" + doc.Det[0].Prod.cProd + "|")) << i;
    EXPECT_EQ(std::count(i.begin(), i.end(), '|'), 25);
    EXPECT_EQ(registro(txt, "N"), "N|");
    const std::string w02 = registro(txt, "W02");
    EXPECT_EQ(std::count(w02.begin(), w02.end(), '|'), 20);
    EXPECT_TRUE(w02.ends_with(
        "|" + doc.Total.ICMSTot.vNF.toString(2) + "|" +
        (doc.Total.ICMSTot.vTotTrib == Currency() ? std::string() : doc.Total.ICMSTot.vTotTrib.toString(2))))
        << w02;
    EXPECT_EQ(registro(txt, "YA01").substr(0, 5), "YA01|");
}

TEST(NFeTXTEscrita, IdsComLetraFinalEmMinuscula) {
    TNFe doc;
    writeFixture(nfeFixture("nfe-icms-ipi-transporte"), doc);
    const std::string txt = textoTXT(doc);
    for (const std::string& l : linhas(txt)) {
        const std::string id = l.substr(0, l.find('|'));
        SCOPED_TRACE(l);
        if (id.size() > 2 && std::isalpha(static_cast<unsigned char>(id.back()))) {
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(id.back())));
        }
        EXPECT_EQ(l.find("\xC2\xA8"), std::string::npos);
        EXPECT_EQ(l.find('>'), std::string::npos);
    }
}

TEST(NFeTXTEscrita, TresItensTresSequencias) {
    for (const NFeFixture& f : nfeFixtures()) {
        TNFe doc;
        writeFixture(f, doc);
        if (doc.Det.Count() < 2) continue;
        SCOPED_TRACE(f.name);
        const std::string txt = textoTXT(doc);
        std::vector<std::string> ids;
        for (const std::string& l : linhas(txt)) ids.push_back(l.substr(0, l.find('|')));
        int h = 0;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (ids[k] != "H") continue;
            ++h;
            ASSERT_LT(k + 1, ids.size());
            EXPECT_EQ(ids[k + 1], "I");
            EXPECT_EQ(registro(txt, "H", h).substr(0, 3 + std::to_string(h).size()),
                      "H|" + std::to_string(h) + "|");
        }
        EXPECT_EQ(h, doc.Det.Count());
    }
}

TEST(NFeTXTEscrita, Leiaute300SemTexto) {
    TNFe doc;
    writeFixture(nfeFixture("nfce-minima"), doc);
    TNFeW w(doc);
    w.VersaoDF = ve300;
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.FonteLayoutTXT = layout_txt::DefinicoesLayoutTXT;
    w.GerarXml();
    EXPECT_TRUE(w.Gerador.ArquivoFormatoTXT.empty());
}

}  // namespace

namespace {

// ---- reading back --------------------------------------------------------------

// What the TXT form does not carry, by path: groups outside the layout, and
// fields no record of the version holds.
const std::regex& naoLevado() {
    static const std::regex r(
        "^(signature\\..*|procNFe\\..*|infNFeSupl\\..*|infIntermed\\..*|Ide\\.indIntermed|"
        "pag\\.Itens\\[\\d+\\]\\.(xPag|dPag|CNPJPag|UFPag|CNPJReceb|idTermPag|tpIntegra)|"
        "Det\\[\\d+\\]\\.(obsCont|obsFisco)\\..*|Det\\[\\d+\\]\\.Prod\\.(cBarra|cBarraTrib)|"
        "Det\\[\\d+\\]\\.Prod\\.(CredPresumido|comb\\.origComb)\\..*|"
        "Det\\[\\d+\\]\\.Imposto\\.(PISST\\.indSomaPISST|COFINSST\\.indSomaCOFINSST)|"
        "InfAdic\\.procRef\\[\\d+\\]\\.tpAto)$");
    return r;
}

// Codes the XML leaves out when empty (no code given): the TXT reads such
// an empty field as the table's first value.
bool codigoVazioLidoComoPrimeiro(const teste::Diferenca& d) {
    static const std::regex r(
        "^(Det\\[\\d+\\]\\.Imposto\\.ICMS\\.(CST|CSOSN|modBC|modBCST|motDesICMS)|"
        "Det\\[\\d+\\]\\.Prod\\.indEscala|pag\\.Itens\\[\\d+\\]\\.tBand)$");
    return std::regex_match(d.caminho, r);
}

// What the writer changes on the way, as it does in the XML: numbers written
// as digits only, the recipient's name and the first NFC-e item's
// description in homologation, the seals of a
// volume, which the layouts from 3.10 on keep under the volume's tag and the
// writer does not reach.
bool efeitoDaEscrita(const teste::Diferenca& d) {
    if (d.texto && str::OnlyNumber(d.a) == d.b && !d.b.empty()) return true;
    if (d.caminho == "Dest.xNome" && d.b == "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
        return true;
    if (d.caminho == "Det[0].Prod.xProd" &&
        d.b == "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
        return true;
    // A foreign recipient's address as the writer completes it.
    if (d.caminho.starts_with("Dest.EnderDest.") && (d.a.empty() || d.a == "0"))
        return d.caminho.ends_with(".cMun") || d.caminho.ends_with(".xMun") || d.caminho.ends_with(".UF");
    static const std::regex lacres("^Transp\\.Vol\\[\\d+\\]\\.Lacres\\..*$");
    return std::regex_match(d.caminho, lacres);
}

TEST(NFeTXTLeitura, AmostrasEscritasELidasDeVolta) {
    for (const NFeFixture& f : nfeFixtures()) {
        SCOPED_TRACE(f.name);
        TNFe escrito;
        writeFixture(f, escrito);
        const std::string arquivo = arquivoTXT(escrito);
        TNFe lido;
        ASSERT_TRUE(lerTxt(lido, arquivo)) << arquivo;
        std::vector<teste::Diferenca> resto;
        for (const teste::Diferenca& d : teste::Diferencas(escrito, lido)) {
            if (std::regex_match(d.caminho, naoLevado())) continue;
            if (codigoVazioLidoComoPrimeiro(d) || efeitoDaEscrita(d)) continue;
            resto.push_back(d);
        }
        EXPECT_TRUE(resto.empty()) << teste::Listar(resto) << arquivo;
    }
}

}  // namespace
