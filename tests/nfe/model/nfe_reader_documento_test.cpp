// The NF-e reader on a whole authorised layout-4.00 document that carries
// every group the reader knows (several groups no real note would combine),
// compared field by field with the document it describes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "nfe/model/nfe_reader.h"
#include "nfe_comparar.h"
#include "platform/core/date_time.h"

using namespace zv;

namespace {

// Binary mode hands the bytes over as they are stored, carriage returns included, so the tests can
// compare the raw text and strip its line breaks themselves. A file that cannot be opened gives an
// empty string, with no error raised here.
std::string lerDados(const std::string& nome) {
    std::ifstream f(std::string(ZV_TEST_DATA) + "/nfe/model/reader/" + nome, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Builds the expected amount from decimal text, so 0.35 does not pass through a binary
// floating-point literal first. The result of parse is dereferenced unchecked: pass only literals
// that are well-formed numbers.
Currency C(const char* texto) { return *Currency::parse(texto); }

// The access key, 44 digits, agrees with what cabecalho sets: state 35, year and month 2403, the
// issuer's CNPJ, model 55, series 001, number 000001234, cNF 12345678 and check digit 1. The Id,
// the signature's URI, the QR text and the protocol repeat it, so change it here together with
// those fields.
const char* const kChave = "35240311222333000181550010000012341123456781";

// Sets by hand what stands before the items, from the Id to the autXML list. Lists grow through
// New(), so d must be a fresh document; on a filled one the entries would be added to those
// already there.
void cabecalho(TNFe& d) {
    d.infNFe.ID = std::string("NFe") + kChave;
    d.infNFe.Versao = 4;

    TIde& ide = d.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.indPag = ipNenhum;  // 4.00 has no indPag: the empty code
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 1234;
    // Date-times keep the offset written beside them.
    ide.dEmi = {EncodeDateTime(2024, 3, 5, 14, 7, 9), -180};
    // Offsets count minutes: -180 stands for -03:00, so this is 2024-03-05T15:30:00-03:00. The
    // clock time is kept as written and is not converted to UTC.
    ide.dSaiEnt = {EncodeDateTime(2024, 3, 5, 15, 30, 0), -180};
    ide.tpNF = tnSaida;
    ide.idDest = doInterestadual;
    ide.cMunFG = 3550308;
    ide.tpImp = tiRetrato;
    ide.tpEmis = teSVCAN;
    ide.cDV = 1;
    ide.tpAmb = taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcOutros;
    ide.indIntermed = iiOperacaoComIntermediador;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = "Zovar 1.0";
    ide.dhCont = {EncodeDateTime(2024, 3, 5, 13, 0, 0), -180};
    ide.xJust = "SEFAZ FORA DO AR POR MAIS DE UMA HORA";
    // Every reference gets its ECF model from its own "mod" (none, "01",
    // "04" are no ECF codes: the table's first row).
    auto& r1 = ide.NFref.New();
    // Each of the five entries fills a different member: refNFe here, then RefNF, RefNFP, refCTe
    // and RefECF. What an entry does not set is expected at the value a new entry starts with.
    r1.refNFe = "35240311222333000181550010000000991000000995";
    auto& r2 = ide.NFref.New();
    r2.RefNF.cUF = 35;
    r2.RefNF.AAMM = "2401";
    r2.RefNF.CNPJ = "11222333000181";
    r2.RefNF.modelo = 1;
    r2.RefNF.serie = 2;
    r2.RefNF.nNF = 77;
    auto& r3 = ide.NFref.New();
    r3.RefNFP.cUF = 31;
    r3.RefNFP.AAMM = "2312";
    r3.RefNFP.CNPJCPF = "12345678909";
    r3.RefNFP.IE = "ISENTO";
    // This model is text, yet "04" is expected as "4", without its leading zero. RefECF below is
    // the opposite case: nECF "001" and nCOO "000123" keep their zeros.
    r3.RefNFP.modelo = "4";
    r3.RefNFP.serie = 0;
    r3.RefNFP.nNF = 15;
    auto& r4 = ide.NFref.New();
    r4.refCTe = "35240311222333000181570010000000011000000010";
    auto& r5 = ide.NFref.New();
    // The only entry that sets an ECF model. A reader that carried this value over to the other
    // references, or missed it here, would show up as a difference.
    r5.RefECF.modelo = ECFModRef2D;
    r5.RefECF.nECF = "001";
    r5.RefECF.nCOO = "000123";

    TEmit& emit = d.Emit;
    emit.CNPJCPF = "11222333000181";
    // The plain & is the decoded form, since XML text has to write it as an entity. CODIF in item4
    // is the contrast: there the entity is expected to stay undecoded.
    emit.xNome = "Padaria São João & Cia Ltda";
    emit.xFant = "Padaria São João";
    emit.EnderEmit.xLgr = "Rua das Flores";
    emit.EnderEmit.nro = "100";
    emit.EnderEmit.xCpl = "Loja 2";
    emit.EnderEmit.xBairro = "Centro";
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.xMun = "São Paulo";
    emit.EnderEmit.UF = "SP";
    // The postal code is a number, so the eight digits 01001000 become 1001000. Do not add the
    // leading zero here: C++ would read the literal as octal.
    emit.EnderEmit.CEP = 1001000;
    emit.EnderEmit.cPais = 1058;
    emit.EnderEmit.xPais = "Brasil";
    emit.EnderEmit.fone = "1133334444";
    emit.IE = "110042490114";
    emit.IEST = "123456789";
    emit.IM = "9988776";
    emit.CNAE = "1091101";
    emit.CRT = crtRegimeNormal;

    TAvulsa& av = d.Avulsa;
    av.CNPJ = "01234567000199";
    av.xOrgao = "Posto Fiscal Centro";
    av.matr = "4455";
    av.xAgente = "Maria Souza";
    av.fone = "1122223333";
    av.UF = "SP";
    av.nDAR = "DAR-9";
    // A plain date: unlike the date-times of ide, it is given no offset. dPag below is the same.
    av.dEmi = EncodeDate(2024, 3, 4);
    av.vDAR = C("12.34");
    av.repEmi = "Repartição 1";
    av.dPag = EncodeDate(2024, 3, 5);

    TDest& dest = d.Dest;
    dest.CNPJCPF = "12345678909";
    dest.xNome = "José da Silva";
    dest.EnderDest.xLgr = "Av. Brasil";
    dest.EnderDest.nro = "S/N";
    dest.EnderDest.xBairro = "Jardim";
    dest.EnderDest.cMun = 3304557;
    dest.EnderDest.xMun = "Rio de Janeiro";
    dest.EnderDest.UF = "RJ";
    dest.EnderDest.CEP = 20000000;
    dest.EnderDest.cPais = 1058;  // absent: the country default
    dest.EnderDest.xPais = "BRASIL";
    dest.EnderDest.fone = "2199998888";
    dest.indIEDest = inNaoContribuinte;
    dest.ISUF = "123456789";
    dest.IM = "55443";
    dest.Email = "jose@example.com";

    TRetirada& ret = d.Retirada;  // no country default here
    ret.CNPJCPF = "11222333000181";
    ret.xNome = "Depósito Norte";
    ret.xLgr = "Rua A";
    ret.nro = "1";
    ret.xBairro = "Vila";
    ret.cMun = 3550308;
    ret.xMun = "São Paulo";
    ret.UF = "SP";

    TEntrega& ent = d.Entrega;
    ent.CNPJCPF = "98765432100";
    ent.xNome = "Ana Lima";
    ent.xLgr = "Rua B";
    ent.nro = "2";
    ent.xCpl = "Casa";
    ent.xBairro = "Bela Vista";
    ent.cMun = 3304557;
    ent.xMun = "Rio de Janeiro";
    ent.UF = "RJ";
    ent.CEP = 20040002;
    ent.cPais = 1058;
    ent.xPais = "BRASIL";
    ent.fone = "21988887777";
    ent.Email = "ana@example.com";
    ent.IE = "ISENTO";

    // CNPJCPF takes either kind of number: 14 digits, then 11, then 14 again. The three entries
    // are expected in this order.
    d.autXML.New().CNPJCPF = "99888777000166";
    d.autXML.New().CNPJCPF = "11144477735";
    d.autXML.New().CNPJCPF = "55444333000122";
}

// What every item read from a group without the field gets from the code
// tables (the empty code, or the first row).
void icmsAusente(TICMS& icms) {
    // Call this before an item sets its own ICMS values: it overwrites seven members, and a later
    // call would wipe the origin, the tax code and the calculation modes just set.
    icms.orig = oeVazio;
    icms.CST = cstVazio;
    icms.CSOSN = csosnVazio;
    icms.modBC = dbiNenhum;
    icms.modBCST = NoValue<TpcnDeterminacaoBaseIcmsST>();
    icms.motDesICMS = NoValue<TpcnMotivoDesoneracaoICMS>();
    icms.motDesICMSST = NoValue<TpcnMotivoDesoneracaoICMS>();
}

// The fullest product of the sample. Where a list has two entries, the second often fills fewer
// members (the second adi has no vDescDI or nDraw, the second detExport only nDraw), so a value
// that leaked from the first entry would show as a difference.
void item1(TNFe& d) {
    TDetCollectionItem& det = d.Det.New();
    TProd& p = det.Prod;
    p.nItem = 1;
    p.cProd = "001";
    p.cEAN = "7891234567895";
    p.cBarra = "ABC123";
    p.xProd = "Pão de queijo & café";
    p.NCM = "19059090";
    p.NVE.New().NVE = "AA0001";
    p.NVE.New().NVE = "AB0002";
    p.CEST = "1234567";
    p.indEscala = ieRelevante;
    p.CNPJFab = "44555666000177";
    p.cBenef = "SP123456";
    auto& g1 = p.CredPresumido.New();
    g1.cCredPresumido = "CRED01";
    g1.pCredPresumido = 1.5;
    g1.vCredPresumido = 2.25;
    auto& g2 = p.CredPresumido.New();
    g2.cCredPresumido = "CRED02";
    g2.pCredPresumido = 2;
    g2.vCredPresumido = 3.1;
    p.EXTIPI = "01";
    p.CFOP = "6102";
    p.uCom = "UN";
    p.qCom = C("2");
    p.vUnCom = 10.5;
    // 2 units at 10.5 give 21, and that 21 is the base of the taxes below: ICMS 18% = 3.78, FCP 2%
    // = 0.42, IPI 5% = 1.05, PIS 1.65% = 0.35 after rounding. The reader is compared with
    // literals; nothing is calculated in the test.
    p.vProd = C("21");
    p.cEANTrib = "7891234567895";
    p.cBarraTrib = "ABC123";
    p.uTrib = "UN";
    p.qTrib = C("2");
    p.vUnTrib = 10.5;
    p.vFrete = C("1");
    p.vSeg = C("0.5");
    p.vDesc = C("0.25");
    p.vOutro = C("0.1");
    p.IndTot = itSomaTotalNFe;
    auto& di = p.DI.New();
    di.nDi = "DI-2024-1";
    di.dDi = EncodeDate(2024, 2, 1);
    di.xLocDesemb = "Santos";
    di.UFDesemb = "SP";
    di.dDesemb = EncodeDate(2024, 2, 3);
    di.tpViaTransp = tvAerea;
    di.vAFRMM = C("10");
    di.tpIntermedio = tiContaOrdem;
    di.CNPJ = "66777888000199";
    di.UFTerceiro = "RJ";
    di.cExportador = "EXP-1";
    auto& a1 = di.adi.New();
    a1.nAdicao = 1;
    a1.nSeqAdi = 1;
    a1.cFabricante = "FAB-A";
    a1.vDescDI = C("0.5");
    a1.nDraw = "20240001";
    auto& a2 = di.adi.New();
    a2.nAdicao = 2;
    a2.nSeqAdi = 2;
    a2.cFabricante = "FAB-B";
    auto& e1 = p.detExport.New();
    e1.nDraw = "20249999";
    e1.nRE = "123456789012";
    e1.chNFe = "35240311222333000181550010000000991000000995";
    e1.qExport = C("1.5");
    p.detExport.New().nDraw = "20248888";
    p.xPed = "PED-77";
    p.nItemPed = "3";
    p.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
    auto& ra = p.rastro.New();
    ra.nLote = "L-1";
    ra.qLote = C("10");
    ra.dFab = EncodeDate(2024, 1, 10);
    ra.dVal = EncodeDate(2024, 7, 10);
    ra.cAgreg = "AGR1";
    auto& rb = p.rastro.New();
    rb.nLote = "L-2";
    rb.qLote = C("5");
    rb.dFab = EncodeDate(2024, 1, 11);
    rb.dVal = EncodeDate(2024, 7, 11);

    TImposto& imp = det.Imposto;
    imp.vTotTrib = C("3.15");
    icmsAusente(imp.ICMS);
    imp.ICMS.orig = oeNacional;
    imp.ICMS.CST = cst00;
    imp.ICMS.modBC = dbiValorOperacao;
    imp.ICMS.vBC = C("21");
    imp.ICMS.pICMS = C("18");
    imp.ICMS.vICMS = C("3.78");
    imp.ICMS.pFCP = C("2");
    imp.ICMS.vFCP = C("0.42");
    imp.IPI.CNPJProd = "44555666000177";
    imp.IPI.cSelo = "SELO1";
    imp.IPI.qSelo = 3;
    imp.IPI.cEnq = "999";
    imp.IPI.CST = ipi50;
    imp.IPI.vBC = C("21");
    imp.IPI.pIPI = C("5");
    imp.IPI.vIPI = C("1.05");
    imp.II.vBc = C("21");
    imp.II.vDespAdu = C("1");
    imp.II.vII = C("2");
    imp.II.vIOF = C("0.5");
    imp.PIS.CST = pis01;
    imp.PIS.vBC = C("21");
    imp.PIS.pPIS = C("1.65");
    imp.PIS.vPIS = C("0.35");
    // PISST goes by quantity, 2 x 0.1 = 0.2, and leaves base and percentage unset. COFINSST below
    // goes by value, 21 x 3% = 0.63, so between them the two groups cover both ways of stating the
    // tax.
    imp.PISST.qBCProd = C("2");
    imp.PISST.vAliqProd = C("0.1");
    imp.PISST.vPIS = C("0.2");
    imp.PISST.indSomaPISST = ispPISSTCompoe;
    imp.COFINS.CST = cof01;
    imp.COFINS.vBC = C("21");
    imp.COFINS.pCOFINS = C("7.6");
    imp.COFINS.vCOFINS = C("1.6");
    imp.COFINSST.vBC = C("21");
    imp.COFINSST.pCOFINS = C("3");
    imp.COFINSST.vCOFINS = C("0.63");
    // Deliberately the opposite answer to indSomaPISST, so that mixing up the two flags cannot go
    // unnoticed.
    imp.COFINSST.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
    TICMSUFDest& u = imp.ICMSUFDest;
    u.vBCUFDest = C("21");
    u.vBCFCPUFDest = C("21");
    u.pFCPUFDest = C("2");
    u.pICMSUFDest = C("20");
    u.pICMSInter = C("12");
    u.pICMSInterPart = C("100");
    u.vFCPUFDest = C("0.42");
    // The rate difference between the states applied to the base: 20% - 12% = 8%, and 8% of 21 is
    // 1.68. With pICMSInterPart at 100 the whole amount goes to the destination state.
    u.vICMSUFDest = C("1.68");
    // The returned-goods values are members of the item itself, beside Prod and Imposto, not of
    // the IPI group.
    det.pDevol = C("100");
    det.vIPIDevol = C("5");
    det.infAdProd = "Produto fresco";
    det.obsCont.xCampo = "Lote";
    det.obsCont.xTexto = "L-9";
    det.obsFisco.xCampo = "Fisco";
    det.obsFisco.xTexto = "F-1";
}

// A vehicle under a CSOSN code, with an ISSQN group in the same item. The barcode members cBarra
// and cBarraTrib are left unset, unlike in item1.
void item2(TNFe& d) {
    TDetCollectionItem& det = d.Det.New();
    TProd& p = det.Prod;
    p.nItem = 2;
    p.cProd = "002";
    p.cEAN = "SEM GTIN";
    p.xProd = "Automóvel";
    p.NCM = "87032100";
    p.CFOP = "6102";
    p.uCom = "UN";
    p.qCom = C("1");
    p.vUnCom = 50000;
    p.vProd = C("50000");
    p.cEANTrib = "SEM GTIN";
    p.uTrib = "UN";
    p.qTrib = C("1");
    p.vUnTrib = 50000;
    p.IndTot = itSomaTotalNFe;  // "1.0" is the number 1
    TveicProd& v = p.veicProd;
    v.tpOP = toVendaConcessionaria;
    v.chassi = "9BWZZZ377VT004251";
    v.cCor = "01";
    v.xCor = "Branco";
    v.pot = "110";
    v.Cilin = "1600";
    // The vehicle's weights and CMT are text, so the trailing zeros of "1.2000" have to survive; a
    // conversion to a number and back would lose them.
    v.pesoL = "1.2000";
    v.pesoB = "1.3000";
    v.nSerie = "SER1";
    v.tpComb = "16";
    v.nMotor = "MOT1";
    v.CMT = "1.5000";
    v.dist = "2600";
    v.anoMod = 2024;
    v.anoFab = 2023;
    v.tpPint = "M";
    v.tpVeic = 6;
    v.espVeic = 1;
    v.VIN = "R";
    v.condVeic = cvAcabado;
    v.cMod = "123456";
    v.cCorDENATRAN = "02";
    v.lota = 5;
    v.tpRest = 0;

    TImposto& imp = det.Imposto;
    icmsAusente(imp.ICMS);
    imp.ICMS.orig = oeEstrangeiraImportacaoDireta;
    // The code goes into CSOSN while CST keeps the cstVazio set by icmsAusente. item1 is the
    // mirror case, with CST filled and CSOSN empty.
    imp.ICMS.CSOSN = csosn102;
    imp.IPI.cEnq = "999";
    imp.IPI.CST = ipi53;
    imp.PIS.CST = pis07;
    imp.COFINS.CST = cof07;
    TISSQN& iss = imp.ISSQN;
    // 5% of 100 gives the 5 of vISSQN. The deductions and discounts are 1, 2, 3 and 4, all
    // different, so two swapped members would be noticed.
    iss.vBC = C("100");
    iss.vAliq = C("5");
    iss.vISSQN = C("5");
    iss.cMunFG = 3550308;
    iss.cListServ = "14.01";
    iss.vDeducao = C("1");
    iss.vOutro = C("2");
    iss.vDescIncond = C("3");
    iss.vDescCond = C("4");
    iss.vISSRet = C("0.5");
    iss.indISS = iiExigivel;
    iss.cServico = "SRV1";
    iss.cMun = 3550308;
    iss.cPais = 1058;
    iss.nProcesso = "PROC-1";
    iss.indIncentivo = iiNao;
}

// A sparse product: quantity, units, prices and barcodes are not set and are expected at the
// values a new item starts with, not at those of the items before it.
void item3(TNFe& d) {
    TDetCollectionItem& det = d.Det.New();
    TProd& p = det.Prod;
    p.nItem = 3;
    p.cProd = "003";
    p.xProd = "Remédio";
    p.NCM = "30049099";
    p.CFOP = "6102";
    p.IndTot = itSomaTotalNFe;
    auto& m = p.med.New();
    m.cProdANVISA = "1234567890123";
    m.xMotivoIsencao = "Isento";
    m.vPMC = C("45.9");
    auto& a1 = p.arma.New();
    a1.tpArma = taUsoPermitido;
    a1.nSerie = "AR-1";
    a1.nCano = "CN-1";
    a1.descr = "Pistola calibre .380";
    auto& a2 = p.arma.New();
    a2.tpArma = taUsoRestrito;
    a2.nSerie = "AR-2";
    a2.nCano = "CN-2";
    a2.descr = "Revólver";

    TICMS& icms = det.Imposto.ICMS;
    icmsAusente(icms);
    // The enumerator records the group as well as the number: 60 inside ICMSST becomes cstRep60,
    // just as 10 inside ICMSPart becomes cstPart10 in item4. The plain code would lose that
    // distinction.
    icms.orig = oeNacional;
    icms.CST = cstRep60;  // CST 60 with an "ICMSST" group
    icms.vBCSTRet = C("10");
    icms.pST = C("18");
    icms.vICMSSubstituto = C("1");
    icms.vICMSSTRet = C("0.8");
    icms.vBCSTDest = C("10");
    icms.vICMSSTDest = C("1.2");
    det.Imposto.IPI.cEnq = "999";
    det.Imposto.IPI.CST = ipi03;  // neither IPITrib nor IPINT in an exit note
}

// A fuel item that fills the comb group with its subgroups, then an ICMS shared between states.
void item4(TNFe& d) {
    TDetCollectionItem& det = d.Det.New();
    TProd& p = det.Prod;
    p.nItem = 4;
    p.cProd = "004";
    p.xProd = "Gasolina comum";
    p.NCM = "27101259";
    p.CFOP = "5656";
    p.IndTot = itSomaTotalNFe;
    TComb& c = p.comb;
    c.cProdANP = 320102001;
    c.descANP = "GASOLINA C COMUM";
    c.pGLP = C("10");
    c.pGNn = C("20");
    c.pGNi = C("30");
    c.vPart = C("4.5");
    c.CODIF = "&amp;123";  // raw
    c.qTemp = C("100.5");
    c.UFcons = "SP";
    // 100 x 0.1 = 10, the vCIDE below. The amounts of ICMS, ICMSInter and ICMSCons further down
    // simply run from 1 to 8, which gives each member a value of its own.
    c.CIDE.qBCProd = C("100");
    c.CIDE.vAliqProd = C("0.1");
    c.CIDE.vCIDE = C("10");
    c.encerrante.nBico = 1;
    c.encerrante.nBomba = 2;
    c.encerrante.nTanque = 3;
    c.encerrante.vEncIni = C("1000");
    c.encerrante.vEncFin = C("1100");
    c.pBio = C("12");
    // Two origins, 60% from state 35 and 40% imported through state 41, adding up to 100.
    auto& o1 = c.origComb.New();
    o1.indImport = iiNacional;
    o1.cUFOrig = 35;
    o1.pOrig = C("60");
    auto& o2 = c.origComb.New();
    o2.indImport = iiImportado;
    o2.cUFOrig = 41;
    o2.pOrig = C("40");
    c.ICMS.vBCICMS = C("1");
    c.ICMS.vICMS = C("2");
    c.ICMS.vBCICMSST = C("3");
    c.ICMS.vICMSST = C("4");
    c.ICMSInter.vBCICMSSTDest = C("5");
    c.ICMSInter.vICMSSTDest = C("6");
    c.ICMSCons.vBCICMSSTCons = C("7");
    c.ICMSCons.vICMSSTCons = C("8");
    c.ICMSCons.UFcons = "RJ";

    TICMS& icms = det.Imposto.ICMS;
    icmsAusente(icms);
    icms.orig = oeNacional;
    icms.CST = cstPart10;  // CST 10 in "ICMSPart"
    icms.modBC = dbiValorOperacao;
    icms.vBC = C("100");
    icms.pICMS = C("18");
    icms.vICMS = C("18");
    icms.modBCST = dbisMargemValorAgregado;
    icms.pMVAST = C("40");
    // The margin of 40% raises the base from 100 to 140. 18% of 140 is 25.2, and less the 18 of
    // the item's own ICMS this leaves the 7.2 of vICMSST.
    icms.vBCST = C("140");
    icms.pICMSST = C("18");
    icms.vICMSST = C("7.2");
    icms.pBCOp = C("50");
    icms.UFST = "RJ";
}

// The one item with itNaoSomaTotalNFe. Neither NCM nor a value is set, and the tax is a fixed
// amount per unit rather than a percentage: 100 x 1.2 = 120.
void item5(TNFe& d) {
    TDetCollectionItem& det = d.Det.New();
    TProd& p = det.Prod;
    p.nItem = 5;
    p.cProd = "005";
    p.xProd = "Diesel";
    p.CFOP = "5656";
    p.IndTot = itNaoSomaTotalNFe;
    TICMS& icms = det.Imposto.ICMS;
    icmsAusente(icms);
    icms.orig = oeNacional;
    icms.CST = cst02;
    icms.qBCMono = C("100");
    icms.adRemICMS = C("1.2");
    icms.vICMSMono = C("120");
    icms.pRedAdRem = C("10");
    icms.motRedAdRem = motTranspColetivo;
    icms.vICMSDeson = C("2");
    icms.motDesICMS = mdiOutros;
    icms.indDeduzDeson = tieSim;
    icms.cBenefRBC = "RBC01";
}

// Sets what follows the items: totals, transport, billing, payments, additional data, signature
// and protocol. It appends to lists as well, so it may run once per document.
void fechamento(TNFe& d) {
    TICMSTot& t = d.Total.ICMSTot;
    // Many totals can be traced to the items: the base 121 is 21 + 100, the ICMS 21.78 is 3.78 +
    // 18, and vProd 50021 is 21 + 50000. When an item changes, nfe_400_proc.xml and these literals
    // have to change together.
    t.vBC = C("121");
    t.vICMS = C("21.78");
    t.vICMSDeson = C("2");
    t.vFCPUFDest = C("0.42");
    t.vICMSUFDest = C("1.68");
    t.vICMSUFRemet = C("0.01");
    t.vFCP = C("0.42");
    t.vBCST = C("140");
    t.vST = C("7.2");
    // No item has this value or the vFCPSTRet below. 0.11 and 0.12 are merely distinct, so that
    // the two neighbours cannot be confused.
    t.vFCPST = C("0.11");
    t.vFCPSTRet = C("0.12");
    t.qBCMono = C("100");
    t.vICMSMono = C("120");
    t.qBCMonoReten = C("1");
    t.vICMSMonoReten = C("1.1");
    t.qBCMonoRet = C("2");
    t.vICMSMonoRet = C("2.2");
    t.vProd = C("50021");
    t.vFrete = C("1");
    t.vSeg = C("0.5");
    t.vDesc = C("0.25");
    t.vII = C("2");
    t.vIPI = C("1.05");
    t.vIPIDevol = C("5");
    t.vPIS = C("0.35");
    t.vCOFINS = C("1.6");
    t.vOutro = C("0.1");
    t.vNF = C("50030.45");
    t.vTotTrib = C("3.15");
    TISSQNtot& s = d.Total.ISSQNtot;
    s.vServ = C("100");
    s.vBC = C("100");
    s.vISS = C("5");
    s.vPIS = C("0.65");
    s.vCOFINS = C("3");
    s.dCompet = EncodeDate(2024, 3, 5);
    s.vDeducao = C("1");
    s.vOutro = C("2");
    s.vDescIncond = C("3");
    s.vDescCond = C("4");
    s.vISSRet = C("0.5");
    s.cRegTrib = RTISSMEI;
    TretTrib& r = d.Total.retTrib;
    r.vRetPIS = C("0.1");
    r.vRetCOFINS = C("0.2");
    r.vRetCSLL = C("0.3");
    r.vBCIRRF = C("100");
    r.vIRRF = C("1.5");
    r.vBCRetPrev = C("100");
    r.vRetPrev = C("11");

    TTransp& tr = d.Transp;
    tr.modFrete = mfContaDestinatario;
    tr.Transporta.CNPJCPF = "77888999000100";
    tr.Transporta.xNome = "Transportes Rápidos";
    tr.Transporta.IE = "223344556677";
    tr.Transporta.xEnder = "Rodovia 10, km 5";
    tr.Transporta.xMun = "Campinas";
    tr.Transporta.UF = "SP";
    tr.retTransp.vServ = C("50");
    tr.retTransp.vBCRet = C("50");
    tr.retTransp.pICMSRet = C("12");
    tr.retTransp.vICMSRet = C("6");
    tr.retTransp.CFOP = "5352";
    tr.veicTransp.placa = "ABC1D23";
    tr.veicTransp.UF = "SP";
    tr.veicTransp.RNTC = "RNTC1";
    // The first trailer has no RNTC and the second has one, so both the absent and the present
    // case are checked in one list.
    auto& rb1 = tr.Reboque.New();
    rb1.placa = "REB0001";
    rb1.UF = "SP";
    auto& rb2 = tr.Reboque.New();
    rb2.placa = "REB0002";
    rb2.UF = "MG";
    rb2.RNTC = "RNTC2";
    tr.vagao = "VAG-1";
    tr.balsa = "BAL-1";
    auto& v1 = tr.Vol.New();
    v1.qVol = 2;
    v1.esp = "CAIXA";
    v1.marca = "ZOVAR";
    v1.nVol = "1-2";
    v1.pesoL = C("10.5");
    v1.pesoB = C("11");
    // The seals belong to this volume alone: the first has none. The brand, the numbering and the
    // weights are missing here and must not be taken over from the first volume.
    auto& v2 = tr.Vol.New();
    v2.qVol = 1;
    v2.esp = "PALETE";
    v2.Lacres.New().nLacre = "LAC-1";
    v2.Lacres.New().nLacre = "LAC-2";
    v2.Lacres.New().nLacre = "LAC-3";

    d.Cobr.Fat.nFat = "FAT-1234";
    d.Cobr.Fat.vOrig = C("50030.45");
    d.Cobr.Fat.vDesc = C("0.45");
    d.Cobr.Fat.vLiq = C("50030");
    // Marks the four invoice elements as present in the text that was read. The writer depends on
    // it: with lidos reset it falls back to its own option for these fields, as
    // FaturaSemNumeroVoltaValida shows.
    d.Cobr.Fat.lidos = TFat::Elementos{true, true, true, true};
    // The two instalments of 25015 make up the net invoice value: 50030.45 - 0.45 = 50030.
    auto& d1 = d.Cobr.Dup.New();
    d1.nDup = "001";
    d1.dVenc = EncodeDate(2024, 4, 5);
    d1.vDup = C("25015");
    auto& d2 = d.Cobr.Dup.New();
    d2.nDup = "002";
    d2.dVenc = EncodeDate(2024, 5, 5);
    d2.vDup = C("25015");

    // The payments of 100 and 49935.45 total 50035.45; less the change of 5 they equal vNF,
    // 50030.45.
    d.pag.vTroco = C("5");
    auto& p1 = d.pag.New();
    // In this layout the payment term is stated per payment, which is why cabecalho expects
    // ipNenhum in ide.
    p1.indPag = ipVista;
    p1.tPag = fpDinheiro;
    p1.vPag = C("100");
    // Only this payment carries the card, terminal and recipient members; the cash payment before
    // it must keep them at their initial values.
    auto& p2 = d.pag.New();
    p2.indPag = ipPrazo;
    p2.tPag = fpCartaoCredito;
    p2.xPag = "Cartão da loja";
    p2.vPag = C("49935.45");
    p2.dPag = EncodeDate(2024, 3, 5);
    p2.CNPJPag = "11222333000181";
    p2.UFPag = "SP";
    p2.tpIntegra = tiPagIntegrado;
    p2.CNPJ = "01027058000191";
    p2.tBand = bcVisa;
    p2.cAut = "AUT123";
    p2.CNPJReceb = "11222333000181";
    p2.idTermPag = "TERM01";

    d.infIntermed.CNPJ = "33444555000166";
    d.infIntermed.idCadIntTran = "loja-123";

    TInfAdic& ia = d.InfAdic;
    ia.infAdFisco = "Fisco: regime especial";
    // The angle brackets are part of the text. In the XML they are escaped, and once decoded they
    // must not be taken for an element.
    ia.infCpl = "Obrigado pela preferência <volte sempre>";
    auto& oc1 = ia.obsCont.New();
    oc1.xCampo = "Pedido";
    oc1.xTexto = "PED-77";
    auto& oc2 = ia.obsCont.New();
    oc2.xCampo = "Vendedor";
    oc2.xTexto = "Carlos";
    auto& of = ia.obsFisco.New();
    of.xCampo = "Processo";
    of.xTexto = "123/2024";
    auto& pr = ia.procRef.New();
    pr.nProc = "PR-1";
    pr.indProc = ipJusticaFederal;
    pr.tpAto = taTermoAcordo;

    d.exporta.UFSaidaPais = "SP";
    d.exporta.xLocExporta = "Porto de Santos";
    d.exporta.xLocDespacho = "Recinto 1";
    d.compra.xNEmp = "NE-1";
    d.compra.xPed = "PED-77";
    d.compra.xCont = "CT-9";

    TCana& cana = d.cana;
    cana.safra = "2023/2024";
    cana.ref = "03/2024";
    auto& f1 = cana.fordia.New();
    f1.dia = 1;
    f1.qtde = C("10.5");
    auto& f2 = cana.fordia.New();
    f2.dia = 2;
    f2.qtde = C("11");
    // The daily quantities 10.5 and 11 give 21.5; with the earlier 100 the overall total is 121.5.
    // Likewise 200 less the deduction of 1 leaves the 199 of vLiqFor.
    cana.qTotMes = 21.5;
    cana.qTotAnt = 100;
    cana.qTotGer = 121.5;
    auto& de = cana.deduc.New();
    de.xDed = "Taxa";
    de.vDed = C("1");
    cana.vFor = C("200");
    cana.vTotDed = C("1");
    cana.vLiqFor = C("199");

    d.infRespTec.CNPJ = "12345678000195";
    d.infRespTec.xContato = "Suporte Zovar";
    d.infRespTec.email = "suporte@example.com";
    d.infRespTec.fone = "1140028922";
    d.infRespTec.idCSRT = 1;
    d.infRespTec.hashCSRT = "aWv6LeEM4X6u4+qBI2OYZ8grigw=";

    // The reference is # followed by the Id that cabecalho sets. Prefixo is left alone: the
    // signature of this sample is expected without a namespace prefix.
    d.signature.URI = std::string("#NFe") + kChave;
    d.signature.DigestValue = "q4HkOvzh6x5e0c3Lk1w8mHf0BJo=";
    d.signature.SignatureValue = "U2lnbmF0dXJlVmFsdWU=";
    d.signature.X509Certificate = "Q2VydGlmaWNhZG8=";

    // The QR text and consult address belong to NFC-e, model 65, but are expected here on a model
    // 55 note: the reader takes the group wherever it stands.
    d.infNFeSupl.qrCode =
        std::string("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + kChave + "|2|2|1|ABC";
    d.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";

    TProcNFe& pn = d.procNFe;
    pn.tpAmb = taHomologacao;
    pn.verAplic = "SP_NFE_PL009_V4";
    pn.chNFe = kChave;
    pn.Id = "ID135240000012345";
    pn.dhRecbto = {EncodeDateTime(2024, 3, 5, 14, 8, 10), -180};
    pn.nProt = "135240000012345";
    // The same digest as signature.DigestValue: the protocol confirms the signed content, so the
    // two literals change together.
    pn.digVal = "q4HkOvzh6x5e0c3Lk1w8mHf0BJo=";
    pn.cStat = 100;
    pn.xMotivo = "Autorizado o uso da NF-e";
    pn.cMsg = 200;
    pn.xMsg = "Mensagem da SEFAZ";
}

// Builds the whole expected document. The order of the calls matters for the items, because each
// appends itself with New() and its place in Det has to match its nItem.
void esperado(TNFe& d) {
    cabecalho(d);
    item1(d);
    item2(d);
    item3(d);
    item4(d);
    item5(d);
    fechamento(d);
}

// The main check: the file read through SetXMLString against the document built by hand. A value
// the reader keeps must stand in esperado too, so extending the sample file means extending these
// functions as well.
TEST(NFeRDocumento, Layout400ComTodosOsGrupos) {
    TNFe lido;
    lido.SetXMLString(lerDados("nfe_400_proc.xml"));
    TNFe d;
    esperado(d);
    const auto dif = teste::Diferencas(lido, d);
    EXPECT_TRUE(dif.empty()) << teste::Listar(dif);
}

// Reading must leave both the reader and its text reusable. Document a is read twice by the same
// reader, b once by a new one, and the two must not differ.
TEST(NFeRDocumento, LeituraRepetidaPeloMesmoLeitorDaOMesmoDocumento) {
    TNFe a;
    TNFeR r(a);
    r.Leitor.Arquivo = lerDados("nfe_400_proc.xml");
    EXPECT_TRUE(r.LerXml());
    // The whole text is back after the items: a second run reads it again.
    EXPECT_EQ(r.Leitor.Arquivo, lerDados("nfe_400_proc.xml"));
    TNFe b;
    TNFeR r2(b);
    // The new reader gets the text as the first one left it, not a fresh copy of the file, so a
    // text damaged by the first run would spoil b as well.
    r2.Leitor.Arquivo = r.Leitor.Arquivo;
    r2.LerXml();
    // The second run fills a document that is already full. Lists that were appended to instead of
    // replaced would now hold ten items where b has five.
    EXPECT_TRUE(r.LerXml());
    const auto dif = teste::Diferencas(a, b);
    EXPECT_TRUE(dif.empty()) << teste::Listar(dif);
}

// Joins the lines and drops their indentation, then compares both readings with each other; the
// values themselves are checked by Layout400ComTodosOsGrupos.
TEST(NFeRDocumento, SemQuebrasNemEspacosLeOMesmo) {
    // The same document on one line, as SEFAZ returns it.
    std::string compacto;
    const std::string texto = lerDados("nfe_400_proc.xml");
    // True from the start of a line until its first character other than a space; it begins as
    // true so that the first line is treated like the others.
    bool entreTags = true;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char ch = texto[i];
        // Both line-end characters are dropped, since the file is read in binary and may hold
        // either.
        if (ch == '\n' || ch == '\r') {
            entreTags = true;
            continue;
        }
        // Only leading spaces go: a line of four spaces and <xLgr>Rua A</xLgr> loses the four,
        // while the space in "Rua A" stays because the flag is already off. A tab counts as
        // content and is kept.
        if (entreTags && ch == ' ') continue;
        entreTags = false;
        compacto += ch;
    }
    TNFe a, b;
    a.SetXMLString(texto);
    b.SetXMLString(compacto);
    const auto dif = teste::Diferencas(a, b);
    EXPECT_TRUE(dif.empty()) << teste::Listar(dif);
}

}  // namespace
