// Initial values of a new NF-e document and of new list items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/code_tables_payment.h"
#include "nfe/model/nfe_document.h"

using namespace zv;

namespace {

// One row of the tables below. The condition is worked out while the row is built, so a failing
// row can report its label but not the value that was found.
struct Check {
    // Label printed when the row fails. The rows pass string literals, so the stored pointer stays
    // valid for the whole run.
    const char* what;
    bool ok;
};

// The order of the steps matters. The lists are checked while the document is still untouched,
// then one item is added to some of them, and the second table reads the initial values of those
// items together with the rest of the document.
TEST(ModelDefaults, NewDocumentAndNewItems) {
    TNFe doc;
    // A reference into doc and not a copy, so the rows of the second table read the header as it
    // stands after the items were added.
    const TIde& ide = doc.Ide;

    // Lists are empty before anything is added to them.
    const std::vector<Check> listas = {
        {"Ide.NFref", ide.NFref.Count() == 0},
        {"autXML", doc.autXML.Count() == 0},
        {"Det", doc.Det.Count() == 0},
        {"pag", doc.pag.Count() == 0},
        {"Transp.Vol", doc.Transp.Vol.Count() == 0},
        {"Transp.Reboque", doc.Transp.Reboque.Count() == 0},
        {"Cobr.Dup", doc.Cobr.Dup.Count() == 0},
        {"InfAdic.obsCont", doc.InfAdic.obsCont.Count() == 0},
        {"InfAdic.obsFisco", doc.InfAdic.obsFisco.Count() == 0},
        {"InfAdic.procRef", doc.InfAdic.procRef.Count() == 0},
        {"cana.fordia", doc.cana.fordia.Count() == 0},
        {"cana.deduc", doc.cana.deduc.Count() == 0},
    };
    // EXPECT_TRUE lets the loop go on after a failure, so one run names each list that does not
    // start empty.
    for (const Check& c : listas) EXPECT_TRUE(c.ok) << c.what;

    // From here on some lists hold an item. The table above is not affected, because its
    // conditions were stored as plain bools before this call.
    const TNFrefCollectionItem& ref = doc.Ide.NFref.New();
    const TDetCollectionItem& det = doc.Det.New();
    // prod and icms refer to objects inside the new item, so that item has to stay in doc.Det for
    // as long as they are read.
    const TProd& prod = det.Prod;
    const TICMS& icms = det.Imposto.ICMS;
    // pag is a list that also has a field of its own: this reference gives the defaults of one
    // payment line, while vTroco is read from doc.pag itself.
    const TpagCollectionItem& pag = doc.pag.New();
    const TVolCollectionItem& vol = doc.Transp.Vol.New();
    // det is a const reference, so the item is reached again through doc, where its DI list can be
    // changed. Index 0 is that same item, the only one in Det.
    const TDICollectionItem& di = doc.Det.Items(0).Prod.DI.New();

    // Not every initial value is neutral. The addresses of Emit and Dest start with 1058 and
    // BRASIL, while Retirada and Entrega start with 0 and an empty name. IndTot starts at a value
    // that converts to "1", and tBand at 255, which must convert to an empty code. A change of a
    // default in the model therefore has to be matched here on purpose.
    const std::vector<Check> checks = {
        // Document root and header groups.
        {"infNFe.Versao 0", doc.infNFe.Versao == 0},
        {"infNFe.ID empty", doc.infNFe.ID.empty()},
        {"Emit.CRT crtRegimeNormal", doc.Emit.CRT == crtRegimeNormal},
        {"Emit.EnderEmit.cPais 1058", doc.Emit.EnderEmit.cPais == 1058},
        {"Emit.EnderEmit.xPais BRASIL", doc.Emit.EnderEmit.xPais == "BRASIL"},
        {"Dest.EnderDest.cPais 1058", doc.Dest.EnderDest.cPais == 1058},
        {"Dest.EnderDest.xPais BRASIL", doc.Dest.EnderDest.xPais == "BRASIL"},
        {"Dest.indIEDest inContribuinte", doc.Dest.indIEDest == inContribuinte},
        {"Retirada.cPais 0", doc.Retirada.cPais == 0},
        {"Retirada.xPais empty", doc.Retirada.xPais.empty()},
        {"Entrega.cPais 0", doc.Entrega.cPais == 0},
        {"Entrega.xPais empty", doc.Entrega.xPais.empty()},
        {"Ide.tpNF tnEntrada", ide.tpNF == tnEntrada},
        {"Ide.tpAmb taProducao", ide.tpAmb == taProducao},
        {"Ide.indPag ipVista", ide.indPag == ipVista},
        {"Ide.tpEmis teNormal", ide.tpEmis == teNormal},
        {"Ide.finNFe fnNormal", ide.finNFe == fnNormal},
        {"Ide.indIntermed iiSemOperacao", ide.indIntermed == iiSemOperacao},
        {"Ide.modelo 0", ide.modelo == 0},
        {"Ide.dEmi no date", ide.dEmi == 0},
        {"Avulsa.vDAR 0", doc.Avulsa.vDAR.isZero()},
        // Referenced document: its three groups exist with initial values.
        {"NFref.RefNF.modelo 0", ref.RefNF.modelo == 0},
        {"NFref.RefNFP.modelo empty", ref.RefNFP.modelo.empty()},
        {"NFref.RefECF.modelo ECFModRefVazio", ref.RefECF.modelo == ECFModRefVazio},
        // Item and product.
        {"Prod.indEscala ieNenhum", prod.indEscala == ieNenhum},
        {"Prod.IndTot itSomaTotalNFe", prod.IndTot == itSomaTotalNFe},
        {"Prod.IndTot writes 1", IndicadorTotalToCodigo(prod.IndTot) == "1"},
        {"Prod.vUnCom 0", prod.vUnCom == 0.0},
        {"Prod.NVE empty", prod.NVE.Count() == 0},
        {"Prod.detExport empty", prod.detExport.Count() == 0},
        {"Prod.rastro empty", prod.rastro.Count() == 0},
        {"Prod.med empty", prod.med.Count() == 0},
        {"Prod.arma empty", prod.arma.Count() == 0},
        {"Prod.CredPresumido empty", prod.CredPresumido.Count() == 0},
        {"Prod.comb.encerrante.nBico 0", prod.comb.encerrante.nBico == 0},
        {"Prod.comb.origComb empty", prod.comb.origComb.Count() == 0},
        {"Prod.veicProd.tpOP toVendaConcessionaria", prod.veicProd.tpOP == toVendaConcessionaria},
        {"DI.adi empty", di.adi.Count() == 0},
        {"DI.tpViaTransp tvMaritima", di.tpViaTransp == tvMaritima},
        // Item taxes.
        {"ICMS.CST cst00", icms.CST == cst00},
        {"ICMS.CSOSN csosnVazio", icms.CSOSN == csosnVazio},
        {"ICMS.orig oeNacional", icms.orig == oeNacional},
        {"ICMS.modBC dbiMargemValorAgregado", icms.modBC == dbiMargemValorAgregado},
        {"ICMS.modBCST dbisPrecoTabelado", icms.modBCST == dbisPrecoTabelado},
        {"ICMS.motDesICMS mdiTaxi", icms.motDesICMS == mdiTaxi},
        {"ICMS.indDeduzDeson tieNenhum", icms.indDeduzDeson == tieNenhum},
        {"ICMS.vBC 0", icms.vBC.isZero()},
        {"ICMS.vICMSMonoRet 0", icms.vICMSMonoRet.isZero()},
        {"ICMS.cBenefRBC empty", icms.cBenefRBC.empty()},
        {"IPI.CST ipi00", det.Imposto.IPI.CST == ipi00},
        {"PIS.CST pis01", det.Imposto.PIS.CST == pis01},
        {"COFINS.CST cof01", det.Imposto.COFINS.CST == cof01},
        {"PISST.indSomaPISST ispNenhum", det.Imposto.PISST.indSomaPISST == ispNenhum},
        {"COFINSST.indSomaCOFINSST iscNenhum", det.Imposto.COFINSST.indSomaCOFINSST == iscNenhum},
        {"ISSQN.cSitTrib ISSQNcSitTribVazio", det.Imposto.ISSQN.cSitTrib == ISSQNcSitTribVazio},
        {"ISSQN.indIncentivo iiSim", det.Imposto.ISSQN.indIncentivo == iiSim},
        // Closing groups.
        {"pag.vTroco 0", doc.pag.vTroco.isZero()},
        {"pag line indPag ipNenhum", pag.indPag == ipNenhum},
        {"pag line tPag fpDinheiro", pag.tPag == fpDinheiro},
        {"pag line tpIntegra tiNaoInformado", pag.tpIntegra == tiNaoInformado},
        {"pag line tBand marker 255", static_cast<int>(pag.tBand) == 255},
        {"pag line tBand writes no code", BandeiraCartaoToCodigo(pag.tBand).empty()},
        {"Transp.modFrete mfContaEmitente", doc.Transp.modFrete == mfContaEmitente},
        {"Vol.Lacres empty", vol.Lacres.Count() == 0},
        {"Total.ISSQNtot.cRegTrib RTISSMicroempresaMunicipal",
         doc.Total.ISSQNtot.cRegTrib == RTISSMicroempresaMunicipal},
        {"Total.ISSQNtot.dCompet no date", doc.Total.ISSQNtot.dCompet == 0},
        {"Total.ICMSTot.vNF 0", doc.Total.ICMSTot.vNF.isZero()},
        {"cana.qTotMes 0", doc.cana.qTotMes == 0.0},
        {"infRespTec.idCSRT 0", doc.infRespTec.idCSRT == 0},
        // Signature block and protocol.
        {"signature.URI empty", doc.signature.URI.empty()},
        {"procNFe.nProt empty", doc.procNFe.nProt.empty()},
        {"procNFe.cStat 0", doc.procNFe.cStat == 0},
    };
    // The label is the only clue in a failure message, so a new row needs a text that names both
    // the field and the value expected of it.
    for (const Check& c : checks) EXPECT_TRUE(c.ok) << c.what;
}

}  // namespace
