// The NF-e reader: the taxes of one item ("imposto") and its returned-goods
// group ("impostoDevol"). The situation groups (ICMS00, ICMSSN102, PISAliq
// ...) are never looked at by name: every known field is read from the whole
// tax group, and CST/CSOSN tell which situation the document holds.
#include "nfe/model/nfe_reader_leitura.h"

namespace zv::leitura_nfe {

// Fills the taxes of one item from its text, one group at a time. lerImpostos extracts "imposto"
// at level 2 and the taxes under it at level 3, and the method for a tax reads its fields from the
// group extracted last. A tax whose group is absent keeps the values the item was created with.
// The levels are shared state: extracting a group replaces the text at its level, so the fields of
// an outer group are read before an inner one is extracted, and "impostoDevol" waits until
// "imposto" is finished with.
void Leitura::lerImpostos(TDetCollectionItem& det) {
    TImposto& imp = det.Imposto;
    grupo(2, "imposto");  // absent: vTotTrib reads 0
    imp.vTotTrib = decimal("vTotTrib");
    if (grupo(3, "ICMS")) lerICMS(imp.ICMS);
    if (grupo(3, "ICMSUFDest")) lerICMSUFDest(imp.ICMSUFDest);
    if (grupo(3, "IPI")) lerIPI(imp.IPI);
    if (grupo(3, "II")) {
        imp.II.vBc = decimal("vBC");
        imp.II.vDespAdu = decimal("vDespAdu");
        imp.II.vII = decimal("vII");
        imp.II.vIOF = decimal("vIOF");
    }
    // lerPIS and lerCOFINS are called without a test because both look for two groups, the plain
    // one and the ST one, and do their own testing.
    lerPIS(imp);
    lerCOFINS(imp);
    if (grupo(3, "ISSQN")) lerISSQN(imp.ISSQN);

    // This takes the place of "imposto" at level 2, so the taxes above must have been read by now.
    if (grupo(2, "impostoDevol")) {
        det.pDevol = decimal("pDevol");
        // Level 2 now holds "impostoDevol", so this finds the IPI of the returned goods and not
        // the group lerIPI has read.
        if (grupo(3, "IPI")) det.vIPIDevol = decimal("vIPIDevol");
    }
}

// Reads the fields while "ICMS" is the current group; the search for the two special groups at the
// end changes the current group and must stay last. A field the situation does not carry is still
// assigned, as 0, empty text or the table's value for an unknown code.
void Leitura::lerICMS(TICMS& icms) {
    icms.orig = codigo(CodigoToOrigemMercadoria, "orig");
    icms.CST = codigo(CodigoToCSTIcms, "CST");
    // The code passes through a whole number: "102" becomes 102 and then "102" again for the
    // table. An absent CSOSN is therefore looked up as "0", whereas an absent CST is looked up as
    // empty text.
    icms.CSOSN = codigoInteiro(CodigoToCSOSNIcms, "CSOSN");
    icms.modBC = codigo(CodigoToDeterminacaoBaseIcms, "modBC");
    icms.pRedBC = decimal("pRedBC");
    icms.vBC = decimal("vBC");
    icms.pICMS = decimal("pICMS");
    icms.vICMSOp = decimal("vICMSOp");
    icms.pDif = decimal("pDif");
    icms.vICMSDif = decimal("vICMSDif");
    icms.vICMS = decimal("vICMS");
    icms.vBCFCP = decimal("vBCFCP");
    icms.pFCP = decimal("pFCP");
    icms.vFCP = decimal("vFCP");

    icms.modBCST = codigo(CodigoToDeterminacaoBaseIcmsST, "modBCST");
    icms.pMVAST = decimal("pMVAST");
    icms.pRedBCST = decimal("pRedBCST");
    icms.vBCST = decimal("vBCST");
    icms.pICMSST = decimal("pICMSST");
    icms.vICMSST = decimal("vICMSST");
    icms.vBCFCPST = decimal("vBCFCPST");
    icms.pFCPST = decimal("pFCPST");
    icms.vFCPST = decimal("vFCPST");
    icms.UFST = texto("UFST");
    icms.pBCOp = decimal("pBCOp");
    icms.vBCSTRet = decimal("vBCSTRet");
    icms.vICMSSTRet = decimal("vICMSSTRet");
    icms.vICMSDeson = decimal("vICMSDeson");
    icms.vBCFCPSTRet = decimal("vBCFCPSTRet");
    icms.pFCPSTRet = decimal("pFCPSTRet");
    icms.vFCPSTRet = decimal("vFCPSTRet");
    icms.pST = decimal("pST");

    icms.motDesICMS = codigo(CodigoToMotivoDesoneracaoICMS, "motDesICMS");
    icms.pCredSN = decimal("pCredSN");
    icms.vCredICMSSN = decimal("vCredICMSSN");
    icms.vBCSTDest = decimal("vBCSTDest");
    icms.vICMSSTDest = decimal("vICMSSTDest");
    icms.pRedBCEfet = decimal("pRedBCEfet");
    icms.vBCEfet = decimal("vBCEfet");
    icms.pICMSEfet = decimal("pICMSEfet");
    icms.vICMSEfet = decimal("vICMSEfet");
    icms.vICMSSTDeson = decimal("vICMSSTDeson");

    icms.motDesICMSST = codigo(CodigoToMotivoDesoneracaoICMS, "motDesICMSST");
    icms.pFCPDif = decimal("pFCPDif");
    icms.vFCPDif = decimal("vFCPDif");
    icms.vFCPEfet = decimal("vFCPEfet");
    icms.adRemICMS = decimal("adRemICMS");
    icms.vICMSMono = decimal("vICMSMono");
    icms.adRemICMSReten = decimal("adRemICMSReten");
    icms.vICMSMonoReten = decimal("vICMSMonoReten");
    icms.vICMSMonoDif = decimal("vICMSMonoDif");
    icms.adRemICMSRet = decimal("adRemICMSRet");
    icms.vICMSMonoRet = decimal("vICMSMonoRet");
    icms.qBCMono = decimal("qBCMono");
    icms.qBCMonoReten = decimal("qBCMonoReten");
    icms.pRedAdRem = decimal("pRedAdRem");
    // The reason is read only beside a reduction other than zero. Otherwise motRedAdRem keeps its
    // initial value instead of receiving the table's value for an unknown code.
    if (icms.pRedAdRem != Currency()) icms.motRedAdRem = codigo(CodigoToMotRedAdRem, "motRedAdRem");
    icms.qBCMonoRet = decimal("qBCMonoRet");
    icms.vICMSMonoOp = decimal("vICMSMonoOp");
    icms.vICMSSubstituto = decimal("vICMSSubstituto");

    const std::string deduz = texto("indDeduzDeson");
    // Absence must stay distinct from a written "0": "1" gives tieSim, "0" gives tieNao, and no
    // element or any other text gives tieNenhum.
    icms.indDeduzDeson = deduz == "1" ? tieSim : deduz == "0" ? tieNao : tieNenhum;
    icms.cBenefRBC = texto("cBenefRBC");

    // Shared ICMS ("ICMSPart") and ICMS passed on ("ICMSST") are told apart
    // from their plain situations by the group they hold.
    if (grupo(4, "ICMSPart")) {
        // The CST read above is refined, not read again: a CST of 10 inside "ICMSPart" becomes
        // cstPart10, while the same 10 without that group stays cst10. A CST other than 10 or 90
        // is left alone here.
        if (icms.CST == cst10) icms.CST = cstPart10;
        if (icms.CST == cst90) icms.CST = cstPart90;
    } else if (grupo(4, "ICMSST")) {
        // The same refinement for "ICMSST", looked for when "ICMSPart" is absent: 41 becomes
        // cstRep41 and 60 becomes cstRep60.
        if (icms.CST == cst41) icms.CST = cstRep41;
        if (icms.CST == cst60) icms.CST = cstRep60;
    }
}

// The group lies beside "ICMS" under "imposto". It can be found after lerICMS has run because that
// method replaces level 4 and leaves level 2 as it was.
void Leitura::lerICMSUFDest(TICMSUFDest& d) {
    d.vBCUFDest = decimal("vBCUFDest");
    d.vBCFCPUFDest = decimal("vBCFCPUFDest");
    d.pFCPUFDest = decimal("pFCPUFDest");
    d.pICMSUFDest = decimal("pICMSUFDest");
    d.pICMSInter = decimal("pICMSInter");
    d.pICMSInterPart = decimal("pICMSInterPart");
    d.vFCPUFDest = decimal("vFCPUFDest");
    d.vICMSUFDest = decimal("vICMSUFDest");
    d.vICMSUFRemet = decimal("vICMSUFRemet");
}

// The fields common to all IPI situations come first, since extracting "IPITrib" or "IPINT" makes
// that group current in place of "IPI".
void Leitura::lerIPI(TIPI& ipi) {
    ipi.clEnq = texto("clEnq");
    ipi.CNPJProd = texto("CNPJProd");
    ipi.cSelo = texto("cSelo");
    ipi.qSelo = inteiro("qSelo");
    ipi.cEnq = texto("cEnq");
    // Without IPITrib or IPINT the situation follows the note's direction.
    if (nfe.Ide.tpNF == tnEntrada) ipi.CST = ipi53;
    // Depends on nfe.Ide having been read before the items. A direction that is neither entry nor
    // exit leaves the CST as it was.
    if (nfe.Ide.tpNF == tnSaida) ipi.CST = ipi03;
    // Extracted at level 3 like "IPI" itself, so it is searched for in "imposto", which is still
    // held at level 2.
    if (grupo(3, "IPITrib")) {
        ipi.CST = codigo(CodigoToCstIpi, "CST");
        ipi.vBC = decimal("vBC");
        ipi.qUnid = decimal("qUnid");
        ipi.vUnid = decimal("vUnid");
        ipi.pIPI = decimal("pIPI");
        ipi.vIPI = decimal("vIPI");
    }
    // This group gives nothing but a CST, which replaces the default chosen from the direction;
    // the amounts keep their initial values.
    if (grupo(3, "IPINT")) ipi.CST = codigo(CodigoToCstIpi, "CST");
}

// Takes the whole TImposto because it fills two of its members. PIS by percentage and PIS by
// quantity share one set of fields, and the elements of the form not used read as 0.
void Leitura::lerPIS(TImposto& imp) {
    if (grupo(3, "PIS")) {
        imp.PIS.CST = codigo(CodigoToCstPis, "CST");
        imp.PIS.vBC = decimal("vBC");
        imp.PIS.pPIS = decimal("pPIS");
        imp.PIS.vPIS = decimal("vPIS");
        imp.PIS.qBCProd = decimal("qBCProd");
        imp.PIS.vAliqProd = decimal("vAliqProd");
    }
    if (grupo(3, "PISST")) {
        // These tags are the same as those of the plain PIS; the group just extracted is what
        // makes them the ST values.
        imp.PISST.vBc = decimal("vBC");
        imp.PISST.pPis = decimal("pPIS");
        imp.PISST.qBCProd = decimal("qBCProd");
        imp.PISST.vAliqProd = decimal("vAliqProd");
        imp.PISST.vPIS = decimal("vPIS");
        imp.PISST.indSomaPISST = codigo(CodigoToIndSomaPISST, "indSomaPISST");
    }
}

// Works as lerPIS does: both groups are looked for independently, so an item may fill COFINS,
// COFINSST, both or neither.
void Leitura::lerCOFINS(TImposto& imp) {
    if (grupo(3, "COFINS")) {
        imp.COFINS.CST = codigo(CodigoToCstCofins, "CST");
        imp.COFINS.vBC = decimal("vBC");
        imp.COFINS.pCOFINS = decimal("pCOFINS");
        imp.COFINS.qBCProd = decimal("qBCProd");
        imp.COFINS.vAliqProd = decimal("vAliqProd");
        imp.COFINS.vCOFINS = decimal("vCOFINS");
    }
    if (grupo(3, "COFINSST")) {
        imp.COFINSST.vBC = decimal("vBC");
        imp.COFINSST.pCOFINS = decimal("pCOFINS");
        imp.COFINSST.qBCProd = decimal("qBCProd");
        imp.COFINSST.vAliqProd = decimal("vAliqProd");
        imp.COFINSST.vCOFINS = decimal("vCOFINS");
        imp.COFINSST.indSomaCOFINSST = codigo(CodigoToIndSomaCOFINSST, "indSomaCOFINSST");
    }
}

// Reads one flat group that lerImpostos has already made current. Municipality and country codes
// go through whole numbers, so an absent one is stored as 0, while cListServ, cServico and
// nProcesso stay text.
void Leitura::lerISSQN(TISSQN& iss) {
    iss.vBC = decimal("vBC");
    iss.vAliq = decimal("vAliq");
    iss.vISSQN = decimal("vISSQN");
    iss.cMunFG = inteiro("cMunFG");
    iss.cListServ = texto("cListServ");
    iss.cSitTrib = codigo(CodigoToISSQNcSitTrib, "cSitTrib");
    iss.vDeducao = decimal("vDeducao");
    iss.vOutro = decimal("vOutro");
    iss.vDescIncond = decimal("vDescIncond");
    iss.vDescCond = decimal("vDescCond");
    iss.vISSRet = decimal("vISSRet");
    iss.indISS = codigo(CodigoToIndISS, "indISS");
    iss.cServico = texto("cServico");
    iss.cMun = inteiro("cMun");
    iss.cPais = inteiro("cPais");
    iss.nProcesso = texto("nProcesso");
    iss.indIncentivo = codigo(CodigoToIndIncentivo, "indIncentivo");
}

}  // namespace zv::leitura_nfe
