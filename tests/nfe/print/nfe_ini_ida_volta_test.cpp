// Every sample document written as an INI form and read back into a new
// document: the two are equal field by field, but for what the form does
// not carry (listed below), and writing the document read gives the same
// text again.
#include <gtest/gtest.h>

#include <regex>

#include "../model/nfe_comparar.h"
#include "../model/nfe_fixtures.h"
#include "nfe/print/nfe_ini.h"

using namespace zv;

namespace {

// Fields the form does not hold: the key (computed, never read), the
// signature, the protocol (written only), the NFC-e supplement, the CSRT of
// the technical responsible, the exit time of layout 2.00 and two values that
// have no tag of their own; the key's check digit is computed with the key.
const std::regex kForaDoFormulario(
    R"(^(infNFe\.ID|signature\..*|procNFe\..*|infNFeSupl\..*|infRespTec\.(idCSRT|hashCSRT)|Ide\.hSaiEnt|Ide\.cDV)"
    R"(|Det\[\d+\]\.Imposto\.(COFINS\.vBCProd|ISSQN\.indISSRet))$)");

TNFeIniPadroes padroesDe(const TNFe& d) {
    TNFeIniPadroes p;
    bool ok = false;
    p.VersaoDF = NumeroToVersaoDF(ok, d.infNFe.Versao);
    p.Ambiente = d.Ide.tpAmb;
    p.FormaEmissao = d.Ide.tpEmis;
    return p;
}

TpcnModeloDF modeloDe(const TNFe& d) { return d.Ide.modelo == 65 ? moNFCe : moNFe; }

}  // namespace

TEST(NFeIniRoundTrip, EverySampleReadsBackAsWritten) {
    for (const NFeFixture& f : nfeFixtures()) {
        SCOPED_TRACE(f.name);
        TNFe original;
        writeFixture(f, original);
        const std::string ini = GerarNFeIni(original, modeloDe(original));

        TNFe lido;
        LerNFeIni(lido, ini, padroesDe(original));
        std::vector<teste::Diferenca> inesperadas;
        for (const teste::Diferenca& d : teste::Diferencas(original, lido)) {
            if (std::regex_match(d.caminho, kForaDoFormulario)) continue;
            // Medicines carry either the 4.00 fields or the batch fields.
            if (std::regex_match(d.caminho, std::regex(R"(^Det\[\d+\]\.Prod\.med\[\d+\]\..*)"))) continue;
            inesperadas.push_back(d);
        }
        EXPECT_TRUE(inesperadas.empty()) << teste::Listar(inesperadas);

        // The key is computed and the protocol only written, never read.
        lido.infNFe.ID = original.infNFe.ID;
        lido.procNFe.Assign(original.procNFe);
        EXPECT_EQ(GerarNFeIni(lido, modeloDe(original)), ini);
    }
}
