// The NF-e reader at its limits: 990 items, documents cut short at any
// point, text that is not XML, binary bytes and about 10 MB of repeated
// groups. A reading either raises one of the system's errors or leaves a
// partly filled document; it never crashes and never reads past its text.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "nfe/model/nfe_reader.h"
#include "nfe_comparar.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

const std::string kCabecalho =
    "<NFe><infNFe versao=\"4.00\" Id=\"NFe35240311222333000181650010000000421000000002\">"
    "<ide><cUF>35</cUF><tpNF>1</tpNF></ide>";
const std::string kRodape = "</infNFe></NFe>";
const std::string kTotal = "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>";
// About 10 MB; 2 MB in the sanitizer build, which runs the same paths many
// times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kDezMB = 2u << 20;
#else
constexpr std::size_t kDezMB = 10u << 20;
#endif

std::string lerDadosLimites(const std::string& nome) {
    std::ifstream f(std::string(ZV_TEST_DATA) + "/nfe/model/reader/" + nome, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A realistic item of about one kilobyte.
std::string itemCompleto(int n) {
    const std::string i = std::to_string(n);
    return "<det nItem=\"" + i + "\">\r\n  <prod><cProd>" + i +
           "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE NUMERO " + i +
           "</xProd><NCM>21069090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
           "<vUnCom>10.50</vUnCom><vProd>21.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
           "<qTrib>2.0000</qTrib><vUnTrib>10.50</vUnTrib><indTot>1</indTot></prod>\r\n"
           "  <imposto><vTotTrib>" +
           i +
           ".00</vTotTrib><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN>"
           "</ICMSSN102></ICMS><PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
           "</PISOutr></PIS><COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
           "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS></imposto>\r\n"
           "  <infAdProd>Observacao do item " +
           i +
           " com algum texto para ocupar espaco no documento, como "
           "fazem as notas reais que levam lote, validade e outras informacoes do produto "
           "vendido.</infAdProd>"
           "</det>\r\n";
}

// Reads the text; EZvException is the only error a reading may raise.
bool ler(TNFe& nfe, const std::string& xml) {
    try {
        nfe.SetXMLString(xml);
        return true;
    } catch (const EZvException&) {
        return false;
    }
}

TEST(NFeRLimites, NoveCentosENoventaItens) {
    std::string xml = kCabecalho;
    for (int n = 1; n <= 990; ++n) xml += itemCompleto(n);
    xml += kTotal + kRodape;
    TNFe nfe;
    nfe.SetXMLString(xml);
    ASSERT_EQ(nfe.Det.Count(), 990);
    for (int i = 0; i < 990; ++i) {
        const TDetCollectionItem& d = nfe.Det[i];
        ASSERT_EQ(d.Prod.nItem, i + 1);
        ASSERT_EQ(d.Prod.cProd, std::to_string(i + 1));
        ASSERT_EQ(d.Imposto.vTotTrib, Currency(i + 1));
        ASSERT_EQ(d.Imposto.ICMS.CSOSN, csosn102);
        ASSERT_EQ(d.Imposto.PIS.CST, pis49);
        ASSERT_EQ(d.Imposto.IPI.CST, ipi00);  // no IPI group
        ASSERT_TRUE(d.infAdProd.starts_with("Observacao do item " + std::to_string(i + 1) + " "));
    }
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency(1));
}

TEST(NFeRLimites, DocumentoCortadoAntesDoFim) {
    const std::string completo = lerDadosLimites("nfe_400_proc.xml");
    // Cut after the transport group: the items and the groups before are
    // read, the rest is absent.
    const std::string cortado = completo.substr(0, completo.find("</transp>") + 9);
    TNFe nfe;
    nfe.procNFe.xMotivo = "antes";
    nfe.SetXMLString(cortado);
    EXPECT_EQ(nfe.Det.Count(), 5);
    EXPECT_EQ(nfe.Transp.Vol.Count(), 2);
    EXPECT_EQ(nfe.Cobr.Dup.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.signature.DigestValue, "");
    EXPECT_EQ(nfe.procNFe.xMotivo, "antes");

    // Cut inside the items: without "<total" no item is read.
    TNFe semTotal;
    semTotal.SetXMLString(completo.substr(0, completo.find("<det nItem=\"4\">")));
    EXPECT_EQ(semTotal.Det.Count(), 0);
    EXPECT_EQ(semTotal.Emit.xNome, "Padaria São João & Cia Ltda");

    // Every length: an error of the system or a partly filled document.
    for (std::size_t n = 0; n <= completo.size(); n += 37) {
        TNFe parcial;
        ler(parcial, completo.substr(0, n));
    }
}

TEST(NFeRLimites, TextoQueNaoEXMLEBytesBinarios) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int caso = 0; caso < 200; ++caso) {
        std::string lixo(static_cast<std::size_t>(caso * 37 % 4000), '\0');
        for (char& c : lixo) c = static_cast<char>(byte(rng));
        TNFe a;
        EXPECT_FALSE(ler(a, lixo));  // no digit after "Id=": refused at once
        // With a valid header the garbage goes through every step.
        TNFe b;
        ler(b, kCabecalho + lixo + "<det nItem=\"1\">" + lixo + "</det><total>" + lixo + kRodape);
    }
}

// About 10 MB of one repeated group: read in time that grows with the text
// (each group is searched for once), every group read.
TEST(NFeRLimites, DezMBDeDuplicatas) {
    std::string xml = kCabecalho + "<cobr>";
    int n = 0;
    while (xml.size() < kDezMB) xml += "<dup><nDup>" + std::to_string(++n) + "</nDup><vDup>1.00</vDup></dup>";
    xml += "</cobr>" + kRodape;
    TNFe nfe;
    nfe.SetXMLString(xml);
    ASSERT_EQ(nfe.Cobr.Dup.Count(), n);
    EXPECT_EQ(nfe.Cobr.Dup[n - 1].nDup, std::to_string(n));
}

TEST(NFeRLimites, DezMBDeItens) {
    std::string xml = kCabecalho;
    int n = 0;
    while (xml.size() < kDezMB) xml += itemCompleto(++n);
    xml += kTotal + kRodape;
    TNFe nfe;
    nfe.SetXMLString(xml);
    ASSERT_EQ(nfe.Det.Count(), n);
    EXPECT_EQ(nfe.Det[n - 1].Prod.cProd, std::to_string(n));
}

TEST(NFeRLimites, DezMBDeGruposNoProdutoDeUmItem) {
    std::string xml = kCabecalho + "<det nItem=\"1\"><prod><cProd>A</cProd>";
    int n = 0;
    while (xml.size() < kDezMB) xml += "<NVE>" + std::to_string(++n) + "</NVE>";
    xml += "</prod></det>" + kTotal + kRodape;
    TNFe nfe;
    nfe.SetXMLString(xml);
    ASSERT_EQ(nfe.Det.Count(), 1);
    ASSERT_EQ(nfe.Det[0].Prod.NVE.Count(), n);
    EXPECT_EQ(nfe.Det[0].Prod.NVE[n - 1].NVE, std::to_string(n));
}

TEST(NFeRLimites, DezMBDeGruposAbertosSemFechamento) {
    std::string xml = kCabecalho + "<cobr>" + std::string(kDezMB / 16, 'x');
    while (xml.size() < kDezMB) xml += "<det nItem=\"1\"><dup><vol><autXML>";
    xml += "</dup:x></cobr><total>" + kRodape;
    TNFe nfe;
    EXPECT_TRUE(ler(nfe, xml));
    EXPECT_EQ(nfe.Det.Count(), 0);
    // One duplicate runs to "</dup:"; the ones inside it are not read again.
    EXPECT_EQ(nfe.Cobr.Dup.Count(), 1);
    EXPECT_EQ(nfe.autXML.Count(), 0);
}

TEST(NFeRLimites, DiferencasListadasCampoACampo) {
    // The comparison the round trip relies on finds a change anywhere.
    TNFe a, b;
    const std::string xml = lerDadosLimites("nfe_400_proc.xml");
    a.SetXMLString(xml);
    b.SetXMLString(xml);
    ASSERT_TRUE(teste::Diferencas(a, b).empty());
    b.Det[3].Prod.comb.origComb[1].pOrig = Currency(1);
    b.Transp.Vol[1].Lacres.New();
    b.pag.vTroco = Currency();
    b.Ide.dEmi = 0;
    std::vector<std::string> caminhos;
    for (const auto& d : teste::Diferencas(a, b)) caminhos.push_back(d.caminho);
    EXPECT_EQ(caminhos, (std::vector<std::string>{"Ide.dEmi", "Det[3].Prod.comb.origComb[1].pOrig",
                                                  "Transp.Vol[1].Lacres.Count", "pag.vTroco"}));
}

}  // namespace
