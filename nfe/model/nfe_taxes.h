// Taxes of one NF-e/NFC-e item: the group "imposto" with ICMS, IPI, import
// tax, PIS and COFINS (each with its substitution group), ISSQN and the ICMS
// shared with the destination state.
//
// The model holds the values only; which situation group an item carries
// ("ICMS00", "ICMSSN102", "PISAliq" ...) follows from CST/CSOSN and is
// decided by the XML writer. Percentages are held in percent (18.00 = 18 %).
#pragma once

#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_group.h"
#include "platform/core/currency.h"

namespace zv {

// "ICMS": one flat group with the fields of every ICMS situation group; the
// fields that apply depend on CST (normal regime) or CSOSN (Simples Nacional).
// modBCST, motDesICMS and motDesICMSST may also hold the no-value byte 255
// (NoValue<...>()), which stands for a code that is not given.
struct TICMS : TNFeGroup<TICMS> {
    TpcnOrigemMercadoria orig = oeNacional;
    TpcnCSTIcms CST = cst00;
    TpcnCSOSNIcms CSOSN = csosnVazio;
    TpcnDeterminacaoBaseIcms modBC = dbiMargemValorAgregado;

    Currency pRedBC, vBC, pICMS, vICMS;

    TpcnDeterminacaoBaseIcmsST modBCST = dbisPrecoTabelado;
    Currency pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    std::string UFST;

    Currency pBCOp, vBCSTRet, vICMSSTRet;
    TpcnMotivoDesoneracaoICMS motDesICMS = mdiTaxi;
    Currency pCredSN, vCredICMSSN;

    Currency vBCSTDest, vICMSSTDest, vICMSDeson, vICMSOp, pDif, vICMSDif;

    Currency vBCFCP, pFCP, vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet, pST;

    Currency pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet, vICMSSubstituto, vICMSSTDeson;
    TpcnMotivoDesoneracaoICMS motDesICMSST = mdiTaxi;

    Currency pFCPDif, vFCPDif, vFCPEfet;

    // Monophasic fuel taxation: the ad rem rates are amounts per unit of the
    // base quantities qBCMono, qBCMonoReten and qBCMonoRet.
    Currency adRemICMS, vICMSMono, qBCMono, adRemICMSReten, vICMSMonoReten, qBCMonoReten, pRedAdRem;
    TmotRedAdRem motRedAdRem = motTranspColetivo;
    Currency vICMSMonoOp, vICMSMonoDif, adRemICMSRet, vICMSMonoRet, qBCMonoRet;

    TIndicadorEx indDeduzDeson = tieNenhum;
    std::string cBenefRBC;
};

struct TIPI : TNFeGroup<TIPI> {
    std::string clEnq;  // layouts before 4.00 only
    std::string CNPJProd;
    std::string cSelo;
    int qSelo = 0;
    std::string cEnq;
    TpcnCstIpi CST = ipi00;
    Currency vBC, qUnid, vUnid, pIPI, vIPI;
};

// "II": import tax.
struct TII : TNFeGroup<TII> {
    Currency vBc;  // tag "vBC"
    Currency vDespAdu, vII, vIOF;
};

struct TPIS : TNFeGroup<TPIS> {
    TpcnCstPis CST = pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST : TNFeGroup<TPISST> {
    Currency vBc;   // tag "vBC"
    Currency pPis;  // tag "pPIS"
    Currency qBCProd, vAliqProd, vPIS;
    TIndSomaPISST indSomaPISST = ispNenhum;
};

struct TCOFINS : TNFeGroup<TCOFINS> {
    TpcnCstCofins CST = cof01;
    Currency vBC, pCOFINS, vCOFINS;
    Currency vBCProd;  // no tag of the layout; only copied
    Currency vAliqProd, qBCProd;
};

struct TCOFINSST : TNFeGroup<TCOFINSST> {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST = iscNenhum;
};

// "ISSQN": municipal service tax of an item that is a service.
struct TISSQN : TNFeGroup<TISSQN> {
    Currency vBC, vAliq, vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    TpcnISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;  // layout 2.00 only
    Currency vDeducao, vOutro, vDescIncond, vDescCond;
    TpcnindISSRet indISSRet = iirSim;  // no tag of the layout; only copied
    Currency vISSRet;
    TpcnindISS indISS = iiExigivel;
    std::string cServico;
    int cMun = 0;
    int cPais = 0;
    std::string nProcesso;
    TpcnindIncentivo indIncentivo = iiSim;
};

// "ICMSUFDest": ICMS shared with the destination state in sales to final
// consumers of another state.
struct TICMSUFDest : TNFeGroup<TICMSUFDest> {
    Currency vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart, vFCPUFDest,
        vICMSUFDest, vICMSUFRemet;
};

// "imposto" of one item.
struct TImposto : TNFeGroup<TImposto> {
    Currency vTotTrib;  // approximate total of the item's taxes
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

}  // namespace zv
