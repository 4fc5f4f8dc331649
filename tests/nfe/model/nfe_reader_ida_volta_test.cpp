// Write, read, write again, over every sample document of the writer (fixed
// time zone and cNF): the second text is the first byte for byte, and the
// document read equals the one the first write left, field by field, but for
// the writer's and the reader's one-way effects, each listed below with the
// condition under which it may show.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nfe/model/gerador.h"
#include "nfe/model/leitor.h"
#include "nfe/model/nfe_reader.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_comparar.h"
#include "nfe_fixtures.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"

using namespace zv;

namespace {

// Writes a document as the samples are written: same time zone, version,
// model, environment and emission type, signature block always.
std::string escreverIdaVolta(TNFe& doc) {
    SetFiscalTimeZone({tzManual, kFixtureTimeZone});
    TNFeW w(doc);
    bool ok = false;
    w.VersaoDF = NumeroToVersaoDF(ok, doc.infNFe.Versao);
    w.ModeloDF = doc.Ide.modelo == 65 ? moNFCe : moNFe;
    w.tpAmb = doc.Ide.tpAmb;
    w.tpEmis = doc.Ide.tpEmis;
    w.Opcoes.GerarTagAssinatura = taSempre;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// A text as the generator writes it, read back: accents and runs of blanks
// are gone.
std::string textoDoGerador(const std::string& s) {
    TGerador g;
    g.wCampo(tcStr, "", "x", 0, 1 << 20, 1, s);
    TLeitor l;
    l.Grupo = g.ArquivoFormatoXML;
    return l.rCampo(tcStr, "x").AsString();
}

// A group of the written text: "ide", or a group of the i-th item.
std::string grupoEscrito(const std::string& xml, int item, const std::string& grupo) {
    TLeitor l;
    l.Arquivo = xml;
    if (item < 0) return l.rExtrai(1, grupo);
    if (l.rExtrai(1, "det", "", item + 1).empty()) return {};
    l.rExtrai(2, "imposto");
    return l.rExtrai(3, grupo);
}

bool temTag(const std::string& grupo, const std::string& tag) {
    return grupo.find("<" + tag + ">") != std::string::npos;
}

// What the reader gives for the fields of an "ide" and an item ICMS group
// that are present but hold none of them.
const std::map<std::string, std::string>& valoresAusentes() {
    static const std::map<std::string, std::string> valores = [] {
        TNFe z;
        z.SetXMLString(
            "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide></ide><det nItem=\"1\"><imposto><ICMS></ICMS>"
            "</imposto></det><total></total></infNFe></NFe>");
        return teste::Valores(z);
    }();
    return valores;
}

std::string itemZero(const std::string& caminho) {
    return std::regex_replace(caminho, std::regex(R"(^Det\[\d+\])"), "Det[0]");
}

struct Contexto {
    const std::string& xml;
    const TNFe& escrito;  // as the first write left it
};

struct Efeito {
    const char* nome;
    std::regex caminho;
    std::function<bool(const teste::Diferenca&, const std::smatch&, const Contexto&)> vale;
};

const std::string kHomologacaoDest = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
const std::string kHomologacaoItem = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

const std::vector<Efeito>& efeitos() {
    using D = teste::Diferenca;
    static const std::vector<Efeito> lista = {
        {"cNF 0 kept as -2", std::regex(R"(Ide\.cNF)"),
         [](const D& d, const std::smatch&, const Contexto&) { return d.a == "0" && d.b == "-2"; }},
        {"no recipient group: not a taxpayer", std::regex(R"(Dest\.indIEDest)"),
         [](const D& d, const std::smatch&, const Contexto& c) {
             return c.xml.find("<dest>") == std::string::npos &&
                    d.b == std::to_string(static_cast<int>(inNaoContribuinte));
         }},
        {"country of an address read without one",
         std::regex(R"((Emit\.EnderEmit|Dest\.EnderDest)\.(cPais|xPais))"),
         [](const D& d, const std::smatch& m, const Contexto&) {
             return m[2] == "cPais" ? d.a == "0" && d.b == "1058" : d.a.empty() && d.b == "BRASIL";
         }},
        {"IPI situation preset by the note's direction", std::regex(R"(Det\[(\d+)\]\.Imposto\.IPI\.CST)"),
         [](const D& d, const std::smatch& m, const Contexto& c) {
             const std::string ipi = grupoEscrito(c.xml, std::stoi(m[1]), "IPI");
             const TpcnCstIpi preset = c.escrito.Ide.tpNF == tnEntrada ? ipi53 : ipi03;
             return !ipi.empty() && !temTag(ipi, "IPITrib") && !temTag(ipi, "IPINT") &&
                    d.b == std::to_string(static_cast<int>(preset));
         }},
        {"field the writer does not write: read as absent",
         std::regex(R"(Ide\.(indPag)|Det\[(\d+)\]\.Imposto\.ICMS\.(\w+))"),
         [](const D& d, const std::smatch& m, const Contexto& c) {
             const bool ide = m[1].matched;
             const std::string grupo =
                 ide ? grupoEscrito(c.xml, -1, "ide") : grupoEscrito(c.xml, std::stoi(m[2]), "ICMS");
             const auto ausente = valoresAusentes().find(itemZero(d.caminho));
             return !grupo.empty() && !temTag(grupo, ide ? m[1].str() : m[3].str()) &&
                    ausente != valoresAusentes().end() && d.b == ausente->second;
         }},
        {"text cleaned by the generator (accents, blanks)", std::regex(R"(.*)"),
         [](const D& d, const std::smatch&, const Contexto&) {
             return d.texto && d.b == textoDoGerador(d.a);
         }},
        {"numbers written as digits only", std::regex(R"(.*(CNPJCPF|\.fone|\.IE|\.CEST))"),
         [](const D& d, const std::smatch&, const Contexto&) { return d.b == str::OnlyNumber(d.a); }},
        {"homologation text of the recipient's name", std::regex(R"(Dest\.xNome)"),
         [](const D& d, const std::smatch&, const Contexto& c) {
             return c.escrito.Ide.tpAmb == taHomologacao && d.b == kHomologacaoDest;
         }},
        {"homologation text of an NFC-e's first item", std::regex(R"(Det\[0\]\.Prod\.xProd)"),
         [](const D& d, const std::smatch&, const Contexto& c) {
             return c.escrito.Ide.tpAmb == taHomologacao && c.escrito.Ide.modelo == 65 &&
                    d.b == kHomologacaoItem;
         }},
        {"a time set here keeps, once read, the offset it was written with",
         std::regex(R"(Ide\.(dEmi|dSaiEnt|dhCont)|procNFe\.dhRecbto)"),
         [](const D& d, const std::smatch&, const Contexto&) { return d.b == d.a + kFixtureTimeZone; }},
        {"a billing group read remembers the elements it held", std::regex(R"(Cobr\.Fat\.lidos)"),
         [](const D& d, const std::smatch&, const Contexto& c) {
             const auto de = c.xml.find("<fat>"), ate = c.xml.find("</fat>");
             if (de == std::string::npos || ate == std::string::npos) return false;
             const std::string fat = c.xml.substr(de, ate - de);
             std::string presentes;
             for (const char* e : {"nFat", "vOrig", "vDesc", "vLiq"})
                 if (temTag(fat, e)) presentes += (presentes.empty() ? "" : " ") + std::string(e);
             return d.a == "-" && d.b == presentes;
         }},
        {"municipality of an address abroad", std::regex(R"(Dest\.EnderDest\.(cMun|xMun|UF))"),
         [](const D& d, const std::smatch& m, const Contexto& c) {
             const char* exterior = m[1] == "cMun" ? "9999999" : m[1] == "xMun" ? "EXTERIOR" : "EX";
             return c.escrito.Dest.EnderDest.cPais != 1058 && d.b == exterior;
         }},
    };
    return lista;
}

// The differences no one-way effect explains; counts each effect that did.
std::vector<teste::Diferenca> inexplicadas(const std::vector<teste::Diferenca>& ds, const Contexto& c,
                                           std::map<std::string, int>& usados) {
    std::vector<teste::Diferenca> resto;
    for (const teste::Diferenca& d : ds) {
        bool explicada = false;
        for (const Efeito& e : efeitos()) {
            std::smatch m;
            if (std::regex_match(d.caminho, m, e.caminho) && e.vale(d, m, c)) {
                ++usados[e.nome];
                explicada = true;
                break;
            }
        }
        if (!explicada) resto.push_back(d);
    }
    return resto;
}

TEST(NFeRIdaEVolta, EscreverLerEscreverDaOMesmoTexto) {
    for (const NFeFixture& f : nfeFixtures()) {
        SCOPED_TRACE(f.name);
        TNFe escrito;
        const std::string xml = writeFixture(f, escrito);
        ASSERT_FALSE(xml.empty());
        TNFe lido;
        lido.SetXMLString(xml);
        EXPECT_EQ(escreverIdaVolta(lido), xml);
    }
}

TEST(NFeRIdaEVolta, DocumentoLidoIgualAoEscritoCampoACampo) {
    std::map<std::string, int> usados;
    for (const NFeFixture& f : nfeFixtures()) {
        SCOPED_TRACE(f.name);
        TNFe escrito;
        const std::string xml = writeFixture(f, escrito);
        TNFe lido;
        lido.SetXMLString(xml);
        const auto resto = inexplicadas(teste::Diferencas(escrito, lido), {xml, escrito}, usados);
        EXPECT_TRUE(resto.empty()) << teste::Listar(resto);
    }
    // The samples show the effects they were chosen for.
    for (const char* efeito :
         {"no recipient group: not a taxpayer", "field the writer does not write: read as absent",
          "text cleaned by the generator (accents, blanks)", "numbers written as digits only"})
        EXPECT_GT(usados[efeito], 0) << efeito;
}

TEST(NFeRIdaEVolta, EfeitosDeUmSentidoSoQuandoSuaCondicaoVale) {
    // A real change of a value is not taken for a one-way effect.
    TNFe escrito;
    const std::string xml = writeFixture(nfeFixture("nfe-icms-ipi-transporte"), escrito);
    TNFe lido;
    lido.SetXMLString(xml);
    lido.Dest.indIEDest = inNaoContribuinte;             // the note has a recipient
    lido.Det[0].Imposto.ICMS.vBC = Currency(1);          // written
    lido.Det[1].Imposto.ICMS.modBC = dbiNenhum;          // written
    lido.Det[2].Imposto.IPI.CST = ipi03;                 // written in IPITrib
    lido.Emit.xNome = "PADARIA E LANCHONETE BOM SABOR";  // not the cleaned text
    std::map<std::string, int> usados;
    std::vector<std::string> caminhos;
    for (const auto& d : inexplicadas(teste::Diferencas(escrito, lido), {xml, escrito}, usados))
        caminhos.push_back(d.caminho);
    EXPECT_EQ(caminhos, (std::vector<std::string>{"Emit.xNome", "Dest.indIEDest", "Det[0].Imposto.ICMS.vBC",
                                                  "Det[1].Imposto.ICMS.modBC", "Det[2].Imposto.IPI.CST"}));
}

TEST(NFeRIdaEVolta, DocumentoCompletoDoLeitorLidoEscritoELidoDeNovo) {
    // The reader's own document with every group: read, written in layout
    // 4.00, read again. Beyond the one-way effects above, only what this
    // layout does not carry (or carries under another condition) is lost.
    std::ifstream arquivo(std::string(ZV_TEST_DATA) + "/nfe/model/reader/nfe_400_proc.xml", std::ios::binary);
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    TNFe lido;
    lido.SetXMLString(texto.str());
    // A raw field is read without entity decoding: give it the digits its
    // layout allows, so a write does not escape its "&" once more.
    lido.Det[3].Prod.comb.CODIF = "123";
    const std::string xml = escreverIdaVolta(lido);
    TNFe relido;
    relido.SetXMLString(xml);
    EXPECT_EQ(escreverIdaVolta(relido), xml);

    const std::regex naoLevados(
        // ICMS of the Simples Nacional in a note of the normal regime: the
        // writer writes the normal regime's group, by CST, which is empty.
        R"(Det\[1\]\.Imposto\.ICMS\..*)"
        // Fields of other ICMS situations than 02.
        R"(|Det\[4\]\.Imposto\.ICMS\.(motDesICMS|vICMSDeson|pRedAdRem|indDeduzDeson|cBenefRBC))"
        // Groups of layout 2.00, and the GLP shares written for the GLP
        // product code only.
        R"(|Det\[3\]\.Prod\.comb\.(ICMS|ICMSInter|ICMSCons)\..*|Det\[3\]\.Prod\.comb\.(pGLP|pGNn|pGNi|vPart))"
        // The act type of a process of an authority other than SEFAZ.
        R"(|InfAdic\.procRef\[0\]\.tpAto)"
        // The technical responsible's CSRT comes from the writer's settings.
        R"(|infRespTec\.(idCSRT|hashCSRT))");
    std::map<std::string, int> usados;
    std::set<std::string> perdidos;
    for (const auto& d : inexplicadas(teste::Diferencas(lido, relido), {xml, lido}, usados)) {
        if (std::regex_match(d.caminho, naoLevados))
            perdidos.insert(d.caminho);
        else
            ADD_FAILURE() << teste::Listar({d});
    }
    EXPECT_TRUE(perdidos.count("Det[3].Prod.comb.ICMSInter.vICMSSTDest"));
    EXPECT_TRUE(usados["text cleaned by the generator (accents, blanks)"] > 0);
}

}  // namespace
