/*
 * Turns one item of a fiscal document into INI sections whose names carry the item number, such as
 * Produto001 or ICMS001. EscreverItem is the entry point: it runs the helpers with the same
 * TMemIniFile and the same number i, which is what ties the sections of one item together. The
 * helpers write their keys through an Escrita bound to one section, and enumerated fields pass
 * through a ToCodigo function first. Some sections are written for every item, others only when a
 * key field or a base amount is filled. The layout version affects only the medicine sections.
 */
#include "nfe/print/nfe_ini_escrita.h"

namespace zv::ini {

namespace {

// Takes the whole det rather than det.Prod because the section mixes sources: infAdProd, pDevol
// and vIPIDevol sit in det itself and vTotTrib in its tax group. The section name uses i while the
// nItem key holds the number stored in the product; the two are not compared here.
void escreverProduto(TMemIniFile& ini, const TDetCollectionItem& det, int i) {
    const TProd& p = det.Prod;
    Escrita s(ini, Numerada("Produto", i));
    s.Inteiro("nItem", p.nItem);
    s.Texto("infAdProd", det.infAdProd);
    s.Texto("cProd", p.cProd);
    s.Texto("cEAN", p.cEAN);
    s.Texto("cBarra", p.cBarra);
    s.Texto("xProd", p.xProd);
    s.Texto("NCM", p.NCM);
    s.Texto("CEST", p.CEST);
    s.Texto("indEscala", IndEscalaToCodigo(p.indEscala));
    s.Texto("CNPJFab", p.CNPJFab);
    s.Texto("cBenef", p.cBenef);
    s.Texto("EXTIPI", p.EXTIPI);
    s.Texto("CFOP", p.CFOP);
    s.Texto("uCom", p.uCom);
    s.Dec("qCom", p.qCom);
    s.DecD("vUnCom", p.vUnCom);
    s.Dec("vProd", p.vProd);
    s.Texto("cEANTrib", p.cEANTrib);
    s.Texto("cBarraTrib", p.cBarraTrib);
    s.Texto("uTrib", p.uTrib);
    s.Dec("qTrib", p.qTrib);
    s.DecD("vUnTrib", p.vUnTrib);
    s.Dec("vFrete", p.vFrete);
    s.Dec("vSeg", p.vSeg);
    s.Dec("vDesc", p.vDesc);
    s.Dec("vOutro", p.vOutro);
    s.Texto("IndTot", IndicadorTotalToCodigo(p.IndTot));
    s.Texto("xPed", p.xPed);
    s.Texto("nItemPed", p.nItemPed);
    s.Texto("nFCI", p.nFCI);
    s.Texto("nRECOPI", p.nRECOPI);
    // These two values are written whatever they hold. EscreverItem writes the same pair again
    // under impostoDevol, but only for a positive pDevol, so a change to either key concerns both
    // places.
    s.Dec("pDevol", det.pDevol);
    s.Dec("vIPIDevol", det.vIPIDevol);
    s.Dec("vTotTrib", det.Imposto.vTotTrib);
}

// Writes the repeated groups of a product, one section per entry, numbered by item and then by
// position counted from 1: the second lot of item 3 goes to Rastro003002. For NVE, rastro and DI
// the first entry with an empty key field ends the loop, so entries behind it are not written. The
// detExport loop skips an empty entry and goes on.
void escreverListasProduto(TMemIniFile& ini, const TProd& p, int i) {
    // The order of the two tests matters: Count() is checked first and short-circuit evaluation
    // then keeps p.NVE[j] from being read past the end. The rastro and DI loops depend on the same
    // order.
    for (int j = 0; j < p.NVE.Count() && !p.NVE[j].NVE.empty(); ++j)
        Escrita(ini, Numerada("NVE", i, j + 1)).Texto("NVE", p.NVE[j].NVE);
    for (int j = 0; j < p.rastro.Count() && !p.rastro[j].nLote.empty(); ++j) {
        const TRastroCollectionItem& r = p.rastro[j];
        Escrita s(ini, Numerada("Rastro", i, j + 1));
        s.Texto("nLote", r.nLote);
        s.Dec("qLote", r.qLote);
        s.DataHora("dFab", r.dFab);
        s.DataHora("dVal", r.dVal);
        s.Texto("cAgreg", r.cAgreg);
    }
    for (int j = 0; j < p.DI.Count() && !p.DI[j].nDi.empty(); ++j) {
        const TDICollectionItem& di = p.DI[j];
        Escrita s(ini, Numerada("DI", i, j + 1));
        s.Texto("nDi", di.nDi);
        s.Data("dDi", di.dDi);
        s.Texto("xLocDesemb", di.xLocDesemb);
        s.Texto("UFDesemb", di.UFDesemb);
        s.Data("dDesemb", di.dDesemb);
        s.Texto("cExportador", di.cExportador);
        // The code text is kept in a variable because it decides twice: an empty text leaves
        // tpViaTransp out, and only code 1 brings vAFRMM along. With code 7, for example, the
        // section gets tpViaTransp but no vAFRMM.
        const std::string via = TipoViaTranspToCodigo(di.tpViaTransp);
        if (!via.empty()) s.Texto("tpViaTransp", via);
        if (via == "1") s.Dec("vAFRMM", di.vAFRMM);
        const std::string intermedio = TipoIntermedioToCodigo(di.tpIntermedio);
        if (!intermedio.empty()) s.Texto("tpIntermedio", intermedio);
        // An empty code passes this test too, so a DI without a tpIntermedio code still gets CNPJ
        // and UFTerceiro. Only code 1 leaves both out.
        if (intermedio != "1") {
            s.Texto("CNPJ", di.CNPJ);
            s.Texto("UFTerceiro", di.UFTerceiro);
        }
        // No field of an addition ends this loop, so each one is written. The name takes three
        // numbers: the third addition of the second DI of item 1 goes to LADI001002003, which
        // keeps the additions of different DI entries apart.
        for (int k = 0; k < di.adi.Count(); ++k) {
            const TAdiCollectionItem& a = di.adi[k];
            Escrita e(ini, Numerada("LADI", i, j + 1, k + 1));
            e.Inteiro("nAdicao", a.nAdicao);
            e.Inteiro("nSeqAdi", a.nSeqAdi);
            e.Texto("cFabricante", a.cFabricante);
            e.Dec("vDescDI", a.vDescDI);
            e.Texto("nDraw", a.nDraw);
        }
    }
    for (int j = 0; j < p.detExport.Count(); ++j) {
        const TdetExportCollectionItem& e = p.detExport[j];
        // An export detail without a drawback act still carries its export
        // registration or key: written whenever it holds one of the three.
        if (e.nDraw.empty() && e.nRE.empty() && e.chNFe.empty()) continue;
        // The number follows the position j, not a count of the sections written. If only the
        // first and third entries of item 1 hold data, the names are detExport001001 and
        // detExport001003.
        Escrita s(ini, Numerada("detExport", i, j + 1));
        s.Texto("nDraw", e.nDraw);
        s.Texto("nRe", e.nRE);
        s.Texto("chNFe", e.chNFe);
        s.Dec("qExport", e.qExport);
    }
}

void escreverVeiculo(TMemIniFile& ini, const TveicProd& v, int i) {
    // The chassis decides whether the item counts as a vehicle: without it no section is opened,
    // even when other fields of v are filled.
    if (v.chassi.empty()) return;
    Escrita s(ini, Numerada("Veiculo", i));
    s.Texto("tpOP", TipoOperacaoToCodigo(v.tpOP));
    s.Texto("Chassi", v.chassi);
    s.Texto("cCor", v.cCor);
    s.Texto("xCor", v.xCor);
    s.Texto("pot", v.pot);
    s.Texto("Cilin", v.Cilin);
    s.Texto("pesoL", v.pesoL);
    s.Texto("pesoB", v.pesoB);
    s.Texto("nSerie", v.nSerie);
    s.Texto("tpComb", v.tpComb);
    s.Texto("nMotor", v.nMotor);
    s.Texto("CMT", v.CMT);
    s.Texto("dist", v.dist);
    s.Inteiro("anoMod", v.anoMod);
    s.Inteiro("anoFab", v.anoFab);
    s.Texto("tpPint", v.tpPint);
    s.Inteiro("tpVeic", v.tpVeic);
    s.Inteiro("espVeic", v.espVeic);
    s.Texto("VIN", v.VIN);
    s.Texto("condVeic", CondicaoVeiculoToCodigo(v.condVeic));
    s.Texto("cMod", v.cMod);
    s.Texto("cCorDENATRAN", v.cCorDENATRAN);
    s.Inteiro("lota", v.lota);
    s.Inteiro("tpRest", v.tpRest);
}

// Only the medicine loop looks at the layout version; the weapon loop writes the same keys for
// every layout. Neither loop tests its entries, so an entry with empty fields still opens a
// section.
void escreverMedicamentosArmas(TMemIniFile& ini, const TProd& p, int i, double versao) {
    // The version is a double, so the comparison leaves a small margin: a 4.0 that arrives as
    // 3.9999999999 still counts as layout 4, while 3.1 stays well below the limit.
    const bool v400 = versao >= 4.0 - 1e-9;
    for (int j = 0; j < p.med.Count(); ++j) {
        const TmedCollectionItem& m = p.med[j];
        Escrita s(ini, Numerada("Medicamento", i, j + 1));
        if (v400) {
            // From layout 4 on the section carries no lot keys. Lots then reach the file through
            // the Rastro sections, which escreverListasProduto fills from p.rastro without looking
            // at the version. vPMC is shared by both branches and follows them.
            s.Texto("cProdANVISA", m.cProdANVISA);
            s.Texto("xMotivoIsencao", m.xMotivoIsencao);
        } else {
            s.Texto("nLote", m.nLote);
            s.Dec("qLote", m.qLote);
            s.Data("dFab", m.dFab);
            s.Data("dVal", m.dVal);
        }
        s.Dec("vPMC", m.vPMC);
    }
    for (int j = 0; j < p.arma.Count(); ++j) {
        const TarmaCollectionItem& a = p.arma[j];
        Escrita s(ini, Numerada("Arma", i, j + 1));
        s.Texto("tpArma", TipoArmaToCodigo(a.tpArma));
        s.Texto("nSerie", a.nSerie);
        s.Texto("nCano", a.nCano);
        s.Texto("descr", a.descr);
    }
}

// A cProdANP of zero or less means there is no fuel data and nothing is written. Past that test,
// Combustivel, CIDE, encerrante and ICMSComb are written whatever their amounts, while ICMSInter
// and ICMSCons each need a positive base of their own.
void escreverCombustivel(TMemIniFile& ini, const TComb& c, int i) {
    if (c.cProdANP <= 0) return;
    Escrita s(ini, Numerada("Combustivel", i));
    s.Inteiro("cProdANP", c.cProdANP);
    s.Dec("pMixGN", c.pMixGN);
    s.Texto("descANP", c.descANP);
    s.Dec("pGLP", c.pGLP);
    s.Dec("pGNn", c.pGNn);
    s.Dec("pGNi", c.pGNi);
    s.Dec("vPart", c.vPart);
    s.Texto("CODIF", c.CODIF);
    s.Dec("qTemp", c.qTemp);
    s.Texto("UFCons", c.UFcons);
    s.Dec("pBio", c.pBio);
    for (int j = 0; j < c.origComb.Count(); ++j) {
        // The position has two digits here, unlike the three that the two-number form of Numerada
        // would give, so it is appended by hand: the second origin of item 1 goes to
        // origComb00102.
        Escrita o(ini, Numerada("origComb", i) + Numero(j + 1, 2));
        o.Texto("indImport", IndImportToCodigo(c.origComb[j].indImport));
        o.Inteiro("cUFOrig", c.origComb[j].cUFOrig);
        o.Dec("pOrig", c.origComb[j].pOrig);
    }
    Escrita cide(ini, Numerada("CIDE", i));
    cide.Dec("qBCprod", c.CIDE.qBCProd);
    cide.Dec("vAliqProd", c.CIDE.vAliqProd);
    cide.Dec("vCIDE", c.CIDE.vCIDE);
    Escrita e(ini, Numerada("encerrante", i));
    e.Inteiro("nBico", c.encerrante.nBico);
    e.Inteiro("nBomba", c.encerrante.nBomba);
    e.Inteiro("nTanque", c.encerrante.nTanque);
    e.Dec("vEncIni", c.encerrante.vEncIni);
    e.Dec("vEncFin", c.encerrante.vEncFin);
    Escrita ic(ini, Numerada("ICMSComb", i));
    ic.Dec("vBCICMS", c.ICMS.vBCICMS);
    ic.Dec("vICMS", c.ICMS.vICMS);
    ic.Dec("vBCICMSST", c.ICMS.vBCICMSST);
    ic.Dec("vICMSST", c.ICMS.vICMSST);
    if (c.ICMSInter.vBCICMSSTDest > Currency{}) {
        Escrita t(ini, Numerada("ICMSInter", i));
        t.Dec("vBCICMSSTDest", c.ICMSInter.vBCICMSSTDest);
        t.Dec("vICMSSTDest", c.ICMSInter.vICMSSTDest);
    }
    if (c.ICMSCons.vBCICMSSTCons > Currency{}) {
        Escrita t(ini, Numerada("ICMSCons", i));
        t.Dec("vBCICMSSTCons", c.ICMSCons.vBCICMSSTCons);
        t.Dec("vICMSSTCons", c.ICMSCons.vICMSSTCons);
        t.Texto("UFCons", c.ICMSCons.UFcons);
    }
}

// Writes one flat section with the fields of every ICMS situation and chooses nothing by CST. CST
// and CSOSN are both sent, so whoever reads the section has to decide which of them applies. A
// field added to TICMS has to be added here as well to reach the file.
void escreverICMS(TMemIniFile& ini, const TICMS& m, int i) {
    Escrita s(ini, Numerada("ICMS", i));
    s.Texto("orig", OrigemMercadoriaToCodigo(m.orig));
    s.Texto("CST", CSTIcmsToCodigo(m.CST));
    s.Texto("CSOSN", CSOSNIcmsToCodigo(m.CSOSN));
    s.Texto("modBC", DeterminacaoBaseIcmsToCodigo(m.modBC));
    s.Dec("pRedBC", m.pRedBC);
    s.Texto("cBenefRBC", m.cBenefRBC);
    s.Dec("vBC", m.vBC);
    s.Dec("pICMS", m.pICMS);
    s.Dec("vICMS", m.vICMS);
    s.Dec("vBCFCP", m.vBCFCP);
    s.Dec("pFCP", m.pFCP);
    s.Dec("vFCP", m.vFCP);
    s.Texto("modBCST", DeterminacaoBaseIcmsSTToCodigo(m.modBCST));
    s.Dec("pMVAST", m.pMVAST);
    s.Dec("pRedBCST", m.pRedBCST);
    s.Dec("vBCST", m.vBCST);
    s.Dec("pICMSST", m.pICMSST);
    s.Dec("vICMSST", m.vICMSST);
    s.Dec("vBCFCPST", m.vBCFCPST);
    s.Dec("pFCPST", m.pFCPST);
    s.Dec("vFCPST", m.vFCPST);
    s.Texto("UFST", m.UFST);
    s.Dec("pBCOp", m.pBCOp);
    s.Dec("vBCSTRet", m.vBCSTRet);
    s.Dec("pST", m.pST);
    s.Dec("vICMSSTRet", m.vICMSSTRet);
    s.Dec("vBCFCPSTRet", m.vBCFCPSTRet);
    s.Dec("pFCPSTRet", m.pFCPSTRet);
    s.Dec("vFCPSTRet", m.vFCPSTRet);
    s.Texto("motDesICMS", MotivoDesoneracaoICMSToCodigo(m.motDesICMS));
    s.Dec("pCredSN", m.pCredSN);
    s.Dec("vCredICMSSN", m.vCredICMSSN);
    s.Dec("vBCSTDest", m.vBCSTDest);
    s.Dec("vICMSSTDest", m.vICMSSTDest);
    s.Dec("vICMSDeson", m.vICMSDeson);
    s.Dec("vICMSOp", m.vICMSOp);
    s.Dec("pDif", m.pDif);
    s.Dec("vICMSDif", m.vICMSDif);
    s.Dec("pRedBCEfet", m.pRedBCEfet);
    s.Dec("vBCEfet", m.vBCEfet);
    s.Dec("pICMSEfet", m.pICMSEfet);
    s.Dec("vICMSEfet", m.vICMSEfet);
    s.Dec("vICMSSubstituto", m.vICMSSubstituto);
    s.Dec("vICMSSTDeson", m.vICMSSTDeson);
    // The ST reason shares its code table with motDesICMS, so a change to
    // MotivoDesoneracaoICMSToCodigo affects both keys.
    s.Texto("motDesICMSST", MotivoDesoneracaoICMSToCodigo(m.motDesICMSST));
    s.Dec("pFCPDif", m.pFCPDif);
    s.Dec("vFCPDif", m.vFCPDif);
    s.Dec("vFCPEfet", m.vFCPEfet);
    s.Dec("adRemICMS", m.adRemICMS);
    s.Dec("vICMSMono", m.vICMSMono);
    s.Dec("adRemICMSReten", m.adRemICMSReten);
    s.Dec("vICMSMonoReten", m.vICMSMonoReten);
    s.Dec("vICMSMonoDif", m.vICMSMonoDif);
    s.Dec("adRemICMSRet", m.adRemICMSRet);
    s.Dec("vICMSMonoRet", m.vICMSMonoRet);
    s.Dec("qBCMono", m.qBCMono);
    s.Dec("qBCMonoReten", m.qBCMonoReten);
    s.Dec("pRedAdRem", m.pRedAdRem);
    s.Texto("motRedAdRem", MotRedAdRemToCodigo(m.motRedAdRem));
    s.Dec("qBCMonoRet", m.qBCMonoRet);
    s.Dec("vICMSMonoOp", m.vICMSMonoOp);
    s.Texto("indDeduzDeson", IndicadorExToCodigo(m.indDeduzDeson));
}

// Has no test of its own, so the section is opened for each item, also when the amounts are zero.
void escreverICMSUFDest(TMemIniFile& ini, const TICMSUFDest& u, int i) {
    Escrita s(ini, Numerada("ICMSUFDEST", i));
    s.Dec("vBCUFDest", u.vBCUFDest);
    s.Dec("vBCFCPUFDest", u.vBCFCPUFDest);
    s.Dec("pICMSUFDest", u.pICMSUFDest);
    s.Dec("pICMSInter", u.pICMSInter);
    s.Dec("pICMSInterPart", u.pICMSInterPart);
    s.Dec("vICMSUFDest", u.vICMSUFDest);
    s.Dec("vICMSUFRemet", u.vICMSUFRemet);
    s.Dec("pFCPUFDest", u.pFCPUFDest);
    s.Dec("vFCPUFDest", u.vFCPUFDest);
}

// The keys that the PIS or COFINS situation uses.
void escreverPISCOFINS(Escrita& s, const std::string& cst, Currency vBC, const char* chaveAliq, Currency aliq,
                       Currency qBCProd, Currency vAliqProd, const char* chaveValor, Currency valor) {
    // The situation code is written before any test, so the section holds at least this key.
    s.Texto("CST", cst);
    // Code 99 belongs to both groups, since it may be charged by value or by quantity; it gets the
    // value pair, the quantity pair and the final amount. Code 03 gets only the quantity pair and
    // the amount, and a code such as 04 stops after CST.
    const bool porValor = cst == "01" || cst == "02" || cst == "99";
    const bool porQuantidade = cst == "03" || cst == "99";
    if (!porValor && !porQuantidade) return;
    if (porValor) {
        s.Dec("vBC", vBC);
        // The rate and amount keys come in as parameters because their names differ between the
        // two taxes, as in pPIS and pCOFINS; the base and quantity keys have the same name in
        // both.
        s.Dec(chaveAliq, aliq);
    }
    if (porQuantidade) {
        s.Dec("qBCProd", qBCProd);
        s.Dec("vAliqProd", vAliqProd);
    }
    s.Dec(chaveValor, valor);
}

// Each tax has its own condition. IPI is recognised by its cEnq, the import tax, PISST, COFINSST
// and ISSQN by a positive base, while PIS and COFINS are opened without a test and leave the
// choice of keys to escreverPISCOFINS.
void escreverImpostos(TMemIniFile& ini, const TImposto& t, int i) {
    // cEnq, not the amount, opens the group, so an IPI with a zero vIPI is still written as long
    // as cEnq is filled.
    if (!t.IPI.cEnq.empty()) {
        Escrita s(ini, Numerada("IPI", i));
        s.Texto("CST", CstIpiToCodigo(t.IPI.CST));
        s.Texto("cEnq", t.IPI.cEnq);
        s.Texto("clEnq", t.IPI.clEnq);
        s.Texto("CNPJProd", t.IPI.CNPJProd);
        s.Texto("cSelo", t.IPI.cSelo);
        s.Inteiro("qSelo", t.IPI.qSelo);
        s.Dec("vBC", t.IPI.vBC);
        s.Dec("qUnid", t.IPI.qUnid);
        s.Dec("vUnid", t.IPI.vUnid);
        s.Dec("pIPI", t.IPI.pIPI);
        s.Dec("vIPI", t.IPI.vIPI);
    }
    if (t.II.vBc > Currency{}) {
        Escrita s(ini, Numerada("II", i));
        s.Dec("vBc", t.II.vBc);
        s.Dec("vDespAdu", t.II.vDespAdu);
        s.Dec("vII", t.II.vII);
        s.Dec("vIOF", t.II.vIOF);
    }
    Escrita pis(ini, Numerada("PIS", i));
    escreverPISCOFINS(pis, CstPisToCodigo(t.PIS.CST), t.PIS.vBC, "pPIS", t.PIS.pPIS, t.PIS.qBCProd,
                      t.PIS.vAliqProd, "vPIS", t.PIS.vPIS);
    if (t.PISST.vBc > Currency{}) {
        Escrita s(ini, Numerada("PISST", i));
        s.Dec("vBc", t.PISST.vBc);
        s.Dec("pPis", t.PISST.pPis);
        s.Dec("qBCProd", t.PISST.qBCProd);
        s.Dec("vAliqProd", t.PISST.vAliqProd);
        s.Dec("vPIS", t.PISST.vPIS);
        s.Texto("indSomaPISST", IndSomaPISSTToCodigo(t.PISST.indSomaPISST));
    }
    Escrita cof(ini, Numerada("COFINS", i));
    escreverPISCOFINS(cof, CstCofinsToCodigo(t.COFINS.CST), t.COFINS.vBC, "pCOFINS", t.COFINS.pCOFINS,
                      t.COFINS.qBCProd, t.COFINS.vAliqProd, "vCOFINS", t.COFINS.vCOFINS);
    if (t.COFINSST.vBC > Currency{}) {
        Escrita s(ini, Numerada("COFINSST", i));
        s.Dec("vBC", t.COFINSST.vBC);
        s.Dec("pCOFINS", t.COFINSST.pCOFINS);
        s.Dec("qBCProd", t.COFINSST.qBCProd);
        s.Dec("vAliqProd", t.COFINSST.vAliqProd);
        s.Dec("vCOFINS", t.COFINSST.vCOFINS);
        s.Texto("indSomaCOFINSST", IndSomaCOFINSSTToCodigo(t.COFINSST.indSomaCOFINSST));
    }
    const TISSQN& q = t.ISSQN;
    if (q.vBC > Currency{}) {
        Escrita s(ini, Numerada("ISSQN", i));
        s.Dec("vBC", q.vBC);
        s.Dec("vAliq", q.vAliq);
        s.Dec("vISSQN", q.vISSQN);
        s.Inteiro("cMunFG", q.cMunFG);
        s.Texto("cListServ", q.cListServ);
        s.Texto("cSitTrib", ISSQNcSitTribToCodigo(q.cSitTrib));
        s.Dec("vDeducao", q.vDeducao);
        s.Dec("vOutro", q.vOutro);
        s.Dec("vDescIncond", q.vDescIncond);
        s.Dec("vDescCond", q.vDescCond);
        s.Dec("vISSRet", q.vISSRet);
        s.Texto("indISS", IndISSToCodigo(q.indISS));
        s.Texto("cServico", q.cServico);
        s.Inteiro("cMun", q.cMun);
        s.Inteiro("cPais", q.cPais);
        s.Texto("nProcesso", q.nProcesso);
        s.Texto("indIncentivo", IndIncentivoToCodigo(q.indIncentivo));
    }
}

}  // namespace

// Writes the sections of one item. The number i becomes part of every section name, and lerItens
// looks for Produto001, Produto002 and so on until one is missing, so the caller has to number
// items from 1 without gaps. versao is passed on to the medicine sections only.
void EscreverItem(TMemIniFile& ini, const TDetCollectionItem& det, int i, double versao) {
    escreverProduto(ini, det, i);
    escreverListasProduto(ini, det.Prod, i);
    if (det.pDevol > Currency{}) {
        Escrita s(ini, Numerada("impostoDevol", i));
        s.Dec("pDevol", det.pDevol);
        s.Dec("vIPIDevol", det.vIPIDevol);
    }
    escreverVeiculo(ini, det.Prod.veicProd, i);
    escreverMedicamentosArmas(ini, det.Prod, i, versao);
    escreverCombustivel(ini, det.Prod.comb, i);
    for (int j = 0; j < det.Prod.CredPresumido.Count(); ++j) {
        const TCredPresumidoCollectionItem& c = det.Prod.CredPresumido[j];
        // The credit's position is a single digit after the three-digit item number: the third
        // credit of item 2 goes to gCred0023.
        Escrita s(ini, Numerada("gCred", i) + Numero(j + 1, 1));
        s.Texto("cCredPresumido", c.cCredPresumido);
        s.DecD("pCredPresumido", c.pCredPresumido);
        s.DecD("vCredPresumido", c.vCredPresumido);
    }
    escreverICMS(ini, det.Imposto.ICMS, i);
    escreverICMSUFDest(ini, det.Imposto.ICMSUFDest, i);
    escreverImpostos(ini, det.Imposto, i);
    // xTexto alone decides: a note that has a field name in xCampo but no text is left out. The
    // same rule holds for obsFisco below.
    if (!det.obsCont.xTexto.empty()) {
        Escrita s(ini, Numerada("obsContItem", i));
        s.Texto("xCampo", det.obsCont.xCampo);
        s.Texto("xTexto", det.obsCont.xTexto);
    }
    if (!det.obsFisco.xTexto.empty()) {
        Escrita s(ini, Numerada("obsFiscoItem", i));
        s.Texto("xCampo", det.obsFisco.xCampo);
        s.Texto("xTexto", det.obsFisco.xTexto);
    }
}

}  // namespace zv::ini
