/*
 * Fills one item of an NF-e from its numbered INI sections. LerItem is the entry point: it reads
 * the product section first, then passes parts of the same det to one reader for each group of
 * sections. Each reader builds the section names from the item number and, for lists, a counter
 * from 1. Many groups are read only when a key field is filled, and otherwise keep whatever det
 * already held. Most bad values turn into zero or a default, but the strict integer reads raise,
 * and det then stays filled up to that point.
 */
#include "nfe/print/nfe_ini_leitura.h"

namespace zv::ini {

namespace {

// Upper bound for most of the numbered lists below. The loops normally stop sooner, at the first
// section without its key field; the bound only keeps a longer run from being read past entry 999.
constexpr int kMaxEntradasItens = 999;

void lerProduto(const Secao& s, TDetCollectionItem& det) {
    TProd& p = det.Prod;
    det.infAdProd = s.Texto({"infAdProd"});
    p.cProd = s.Texto({"cProd", "Codigo"});
    // Unlike Texto, this passes over empty values and tries the next key, so an empty cEAN still
    // lets EAN supply the code. With neither filled, the value already in the field survives.
    s.TextoSeHouver({"cEAN", "EAN"}, p.cEAN);
    p.cBarra = s.Texto({"cBarra"});
    p.xProd = s.Texto({"xProd", "Descricao"});
    p.NCM = s.Texto({"NCM"});
    p.CEST = s.Texto({"CEST"});
    // The default text stands in only for a missing key. A key that is present but empty hands its
    // empty text to the code table, which comes to the same here but not where the default is "0"
    // or "1".
    p.indEscala = s.Codigo({"indEscala"}, "", CodigoToIndEscala);
    p.CNPJFab = s.Texto({"CNPJFab"});
    p.cBenef = s.Texto({"cBenef"});
    p.EXTIPI = s.Texto({"EXTIPI"});
    p.CFOP = s.Texto({"CFOP"});
    p.uCom = s.Texto({"uCom", "Unidade"});
    p.qCom = s.Dec({"qCom", "Quantidade"});
    p.vUnCom = s.DecD({"vUnCom", "ValorUnitario"});
    p.vProd = s.Dec({"vProd", "ValorTotal"});
    s.TextoSeHouver({"cEANTrib"}, p.cEANTrib);
    p.cBarraTrib = s.Texto({"cBarraTrib"});
    // The taxable unit, quantity and price fall back to the commercial ones, so uCom, qCom and
    // vUnCom must be read before these lines. With qCom 12 and no qTrib key, qTrib becomes 12. The
    // fallback covers a missing key only: an empty uTrib stays empty, and a qTrib that does not
    // parse gives zero, not 12.
    p.uTrib = s.Texto({"uTrib"}, p.uCom);
    p.qTrib = s.Dec({"qTrib"}, p.qCom);
    p.vUnTrib = s.DecD({"vUnTrib"}, p.vUnCom);
    p.vFrete = s.Dec({"vFrete"});
    p.vSeg = s.Dec({"vSeg"});
    p.vDesc = s.Dec({"vDesc", "ValorDesconto"});
    p.vOutro = s.Dec({"vOutro"});
    p.IndTot = s.Codigo({"indTot"}, "1", CodigoToIndicadorTotal);
    p.xPed = s.Texto({"xPed"});
    p.nItemPed = s.Texto({"nItemPed"});
    p.nFCI = s.Texto({"nFCI"});
    p.nRECOPI = s.Texto({"nRECOPI"});
    det.pDevol = s.Dec({"pDevol"});
    det.vIPIDevol = s.Dec({"vIPIDevol"});
    det.Imposto.vTotTrib = s.Dec({"vTotTrib"});
}

// Each list here is read by position and must have no gaps: the first section without its key
// field ends it. If sections 1, 2 and 4 exist for an item, entry 4 is not read. The key field is
// tested before New, so the end of a list adds no blank entry.
void lerListasProduto(const TMemIniFile& ini, TProd& p, int i) {
    // The counter is appended to the section name as a single digit, hence the limit of 9 instead
    // of the general one.
    for (int j = 1; j <= 9; ++j) {
        const Secao s(ini, Numerada("gCred", i) + Numero(j, 1));
        // Only a missing or empty value ends this list and the NVE, rastro and DI lists. The text
        // "FIM" does not stop them, whereas FimDeLista, used by the other lists, treats it as an
        // end.
        if (s.Bruto({"cCredPresumido"}).empty()) break;
        TCredPresumidoCollectionItem& c = p.CredPresumido.New();
        c.cCredPresumido = s.Texto({"cCredPresumido"});
        c.pCredPresumido = s.DecD({"pCredPresumido"});
        c.vCredPresumido = s.DecD({"vCredPresumido"});
    }
    for (int j = 1; j <= kMaxEntradasItens; ++j) {
        const Secao s(ini, Numerada("NVE", i, j));
        if (s.Bruto({"NVE"}).empty()) break;
        p.NVE.New().NVE = s.Texto({"NVE"});
    }
    for (int j = 1; j <= kMaxEntradasItens; ++j) {
        const Secao s(ini, Numerada("rastro", i, j));
        if (s.Bruto({"nLote"}).empty()) break;
        TRastroCollectionItem& r = p.rastro.New();
        r.nLote = s.Texto({"nLote"});
        r.qLote = s.Dec({"qLote"});
        r.dFab = s.Data({"dFab"});
        r.dVal = s.Data({"dVal"});
        r.cAgreg = s.Texto({"cAgreg"});
    }
    for (int j = 1; j <= kMaxEntradasItens; ++j) {
        const Secao s(ini, Numerada("DI", i, j));
        // The older name is tried first, and the read of nDi below uses the same key order. The
        // two must stay alike, or the value tested could differ from the value stored.
        if (s.Bruto({"NumeroDI", "nDi"}).empty()) break;
        TDICollectionItem& di = p.DI.New();
        di.nDi = s.Texto({"NumeroDI", "nDi"});
        di.dDi = s.Data({"dDi", "DataRegistroDI"});
        di.xLocDesemb = s.Texto({"xLocDesemb", "LocalDesembaraco"});
        di.UFDesemb = s.Texto({"UFDesemb", "UFDesembaraco"});
        di.dDesemb = s.Data({"dDesemb", "DataDesembaraco"});
        di.cExportador = s.Texto({"cExportador", "CodigoExportador"});
        di.tpViaTransp = s.Codigo({"tpViaTransp"}, "", CodigoToTipoViaTransp);
        di.vAFRMM = s.Dec({"vAFRMM"});
        di.tpIntermedio = s.Codigo({"tpIntermedio"}, "", CodigoToTipoIntermedio);
        di.CNPJ = s.Texto({"CNPJ"});
        di.UFTerceiro = s.Texto({"UFTerceiro"});
        for (int k = 1; k <= kMaxEntradasItens; ++k) {
            // The name is chosen anew for each k, so one DI can mix LADI and adi sections. The
            // test is for existence, not for having lines as in Escolher: a LADI section that
            // exists but lacks the number ends the list, and adi is not tried.
            const Secao a = ini.SectionExists(Numerada("LADI", i, j, k))
                                ? Secao(ini, Numerada("LADI", i, j, k))
                                : Secao(ini, Numerada("adi", i, j, k));
            if (FimDeLista(a.Valor({"nAdicao", "NumeroAdicao"}))) break;
            TAdiCollectionItem& adi = di.adi.New();
            // FimDeLista has already ruled out a missing, empty or "FIM" number, so this raises
            // only for other text that is not an integer. The entry has been added to di.adi by
            // then, and the exception leaves it there.
            adi.nAdicao = a.Estrito({"nAdicao", "NumeroAdicao"});
            // Defaults to the position in the list when the key is missing or not an integer: the
            // third section without nSeqAdi gets 3.
            adi.nSeqAdi = a.Inteiro({"nSeqAdi"}, k);
            adi.cFabricante = a.Texto({"cFabricante", "CodigoFabricante"});
            adi.vDescDI = a.Dec({"vDescDI", "DescontoADI"});
            adi.nDraw = a.Texto({"nDraw"});
        }
    }
    for (int j = 1; j <= kMaxEntradasItens; ++j) {
        const Secao s(ini, Numerada("detExport", i, j));
        // Any one of the three fields is enough to keep an entry, so the list ends only when all
        // of them are missing, empty or "FIM". A section holding just chNFe is therefore stored,
        // with the other two texts empty.
        if (FimDeLista(s.Valor({"nRE"})) && FimDeLista(s.Valor({"chNFe"})) && FimDeLista(s.Valor({"nDraw"})))
            break;
        TdetExportCollectionItem& e = p.detExport.New();
        e.nDraw = s.Texto({"nDraw"});
        e.nRE = s.Texto({"nRE"});
        e.chNFe = s.Texto({"chNFe"});
        e.qExport = s.Dec({"qExport"});
    }
}

void lerVeiculo(const TMemIniFile& ini, TveicProd& v, int i) {
    const Secao s = Escolher(ini, Numerada("Veiculo", i), Numerada("veicProd", i));
    // The chassis decides whether the item has a vehicle at all. Without it v is left untouched,
    // even if other keys of the section are filled.
    if (!s.Preenchido({"Chassi"})) return;
    v.tpOP = s.Codigo({"tpOP"}, "0", CodigoToTipoOperacao);
    v.chassi = s.Texto({"Chassi"});
    v.cCor = s.Texto({"cCor"});
    v.xCor = s.Texto({"xCor"});
    v.pot = s.Texto({"pot"});
    v.Cilin = s.Texto({"Cilin", "CM3"});
    v.pesoL = s.Texto({"pesoL"});
    v.pesoB = s.Texto({"pesoB"});
    v.nSerie = s.Texto({"nSerie"});
    v.tpComb = s.Texto({"tpComb"});
    v.nMotor = s.Texto({"nMotor"});
    v.CMT = s.Texto({"CMT", "CMKG"});
    v.dist = s.Texto({"dist"});
    v.anoMod = s.Inteiro({"anoMod"});
    v.anoFab = s.Inteiro({"anoFab"});
    v.tpPint = s.Texto({"tpPint"});
    v.tpVeic = s.Inteiro({"tpVeic"});
    v.espVeic = s.Inteiro({"espVeic"});
    v.VIN = s.Texto({"VIN"});
    v.condVeic = s.Codigo({"condVeic"}, "1", CodigoToCondicaoVeiculo);
    v.cMod = s.Texto({"cMod"});
    v.cCorDENATRAN = s.Texto({"cCorDENATRAN"});
    v.lota = s.Inteiro({"lota"});
    v.tpRest = s.Inteiro({"tpRest"});
}

void lerMedicamentosArmas(const TMemIniFile& ini, TProd& p, int i) {
    for (int j = 1; j <= kMaxEntradasItens; ++j) {
        const Secao s = ini.SectionExists(Numerada("Medicamento", i, j))
                            ? Secao(ini, Numerada("Medicamento", i, j))
                            : Secao(ini, Numerada("med", i, j));
        // Entries are recognised by cProdANVISA alone; a section with a lot or a price but no such
        // code ends the list.
        if (FimDeLista(s.Valor({"cProdANVISA"}))) break;
        TmedCollectionItem& m = p.med.New();
        m.cProdANVISA = s.Texto({"cProdANVISA"});
        m.xMotivoIsencao = s.Texto({"xMotivoIsencao"});
        m.nLote = s.Texto({"nLote"});
        m.qLote = s.Dec({"qLote"});
        m.dFab = s.Data({"dFab"});
        m.dVal = s.Data({"dVal"});
        m.vPMC = s.Dec({"vPMC"});
    }
    for (int j = 1; j <= kMaxEntradasItens; ++j) {
        const Secao s(ini, Numerada("Arma", i, j));
        // The serial number marks an entry as real. A weapon section without nSerie ends the list
        // and hides the ones after it.
        if (FimDeLista(s.Valor({"nSerie"}))) break;
        TarmaCollectionItem& a = p.arma.New();
        a.tpArma = s.Codigo({"tpArma"}, "0", CodigoToTipoArma);
        a.nSerie = s.Texto({"nSerie"});
        a.nCano = s.Texto({"nCano"});
        a.descr = s.Texto({"descr"});
    }
}

void lerCombustivel(const TMemIniFile& ini, TComb& c, int i) {
    const Secao s = Escolher(ini, Numerada("Combustivel", i), Numerada("comb", i));
    // Guards the whole fuel group, including the separate origComb, CIDE, encerrante and ICMS
    // sections further down. Without cProdANP none of them is read, even when they exist.
    if (!s.Preenchido({"cProdANP"})) return;
    c.cProdANP = s.Inteiro({"cProdANP"});
    c.pMixGN = s.Dec({"pMixGN"});
    c.descANP = s.Texto({"descANP"});
    c.pGLP = s.Dec({"pGLP"});
    c.pGNn = s.Dec({"pGNn"});
    c.pGNi = s.Dec({"pGNi"});
    c.vPart = s.Dec({"vPart"});
    c.CODIF = s.Texto({"CODIF"});
    c.qTemp = s.Dec({"qTemp"});
    c.UFcons = s.Texto({"UFCons"});
    c.pBio = s.Dec({"pBio"});
    // The counter goes into the section name with two digits, which is why this list stops at 99.
    for (int j = 1; j <= 99; ++j) {
        const Secao o(ini, Numerada("origComb", i) + Numero(j, 2));
        if (FimDeLista(o.Valor({"cUFOrig"}))) break;
        TorigCombCollectionItem& g = c.origComb.New();
        g.indImport = o.Codigo({"indImport"}, "0", CodigoToIndImport);
        // A filled code that is not an integer becomes 0 here and does not raise; the entry is
        // kept.
        g.cUFOrig = o.Inteiro({"cUFOrig"});
        g.pOrig = o.Dec({"pOrig"});
    }
    // CIDE, encerrante and ICMSComb have no test of their own. Once the fuel code is present their
    // fields are always assigned, so a missing section sets them to zero.
    const Secao cide(ini, Numerada("CIDE", i));
    c.CIDE.qBCProd = cide.Dec({"qBCprod"});
    c.CIDE.vAliqProd = cide.Dec({"vAliqProd"});
    c.CIDE.vCIDE = cide.Dec({"vCIDE"});
    const Secao e(ini, Numerada("encerrante", i));
    c.encerrante.nBico = e.Inteiro({"nBico"});
    c.encerrante.nBomba = e.Inteiro({"nBomba"});
    c.encerrante.nTanque = e.Inteiro({"nTanque"});
    c.encerrante.vEncIni = e.Dec({"vEncIni"});
    c.encerrante.vEncFin = e.Dec({"vEncFin"});
    const Secao ic(ini, Numerada("ICMSComb", i));
    c.ICMS.vBCICMS = ic.Dec({"vBCICMS"});
    c.ICMS.vICMS = ic.Dec({"vICMS"});
    c.ICMS.vBCICMSST = ic.Dec({"vBCICMSST"});
    c.ICMS.vICMSST = ic.Dec({"vICMSST"});
    const Secao inter(ini, Numerada("ICMSInter", i));
    // ICMSInter and ICMSCons, by contrast, are assigned only when their base is filled. The test
    // looks at the text, so a base of "0" counts as filled.
    if (inter.Preenchido({"vBCICMSSTDest"})) {
        c.ICMSInter.vBCICMSSTDest = inter.Dec({"vBCICMSSTDest"});
        c.ICMSInter.vICMSSTDest = inter.Dec({"vICMSSTDest"});
    }
    const Secao cons(ini, Numerada("ICMSCons", i));
    if (cons.Preenchido({"vBCICMSSTCons"})) {
        c.ICMSCons.vBCICMSSTCons = cons.Dec({"vBCICMSSTCons"});
        c.ICMSCons.vICMSSTCons = cons.Dec({"vICMSSTCons"});
        c.ICMSCons.UFcons = cons.Texto({"UFCons"});
    }
}

void lerICMS(const TMemIniFile& ini, TICMS& m, int i) {
    const Secao s(ini, Numerada("ICMS", i));
    // This value only decides whether the group is present; the codes are read again below. CST is
    // tried first, then CSOSN, and if each is missing, empty or "FIM" nothing in m changes.
    std::string entrada = s.Bruto({"CST"});
    if (entrada.empty() || entrada == "FIM") entrada = s.Bruto({"CSOSN"});
    if (entrada.empty() || entrada == "FIM") return;
    m.orig = s.Codigo({"orig", "Origem"}, "0", CodigoToOrigemMercadoria);
    // Both codes are assigned whichever one opened the group. With only CSOSN=102 in the section,
    // CST is read from the default "00"; with only CST=00, CSOSN gets what the table returns for
    // an empty text. CST alone therefore does not tell which of the two the section gave.
    m.CST = s.Codigo({"CST"}, "00", CodigoToCSTIcms);
    m.CSOSN = s.Codigo({"CSOSN"}, "", CodigoToCSOSNIcms);
    m.modBC = s.Codigo({"modBC", "Modalidade"}, "0", CodigoToDeterminacaoBaseIcms);
    m.pRedBC = s.Dec({"pRedBC", "PercentualReducao"});
    m.cBenefRBC = s.Texto({"cBenefRBC"});
    m.vBC = s.Dec({"vBC", "ValorBase"});
    m.pICMS = s.Dec({"pICMS", "Aliquota"});
    m.vICMS = s.Dec({"vICMS", "Valor"});
    m.vBCFCP = s.Dec({"vBCFCP", "ValorBaseFCP"});
    m.pFCP = s.Dec({"pFCP", "PercentualFCP"});
    m.vFCP = s.Dec({"vFCP", "ValorFCP"});
    m.modBCST = s.Codigo({"modBCST", "ModalidadeST"}, "0", CodigoToDeterminacaoBaseIcmsST);
    m.pMVAST = s.Dec({"pMVAST", "PercentualMargemST"});
    m.pRedBCST = s.Dec({"pRedBCST", "PercentualReducaoST"});
    m.vBCST = s.Dec({"vBCST", "ValorBaseST"});
    m.pICMSST = s.Dec({"pICMSST", "AliquotaST"});
    m.vICMSST = s.Dec({"vICMSST", "ValorST"});
    m.vBCFCPST = s.Dec({"vBCFCPST", "ValorBaseFCPST"});
    m.pFCPST = s.Dec({"pFCPST", "PercentualFCPST"});
    m.vFCPST = s.Dec({"vFCPST", "ValorFCPST"});
    m.UFST = s.Texto({"UFST"});
    m.pBCOp = s.Dec({"pBCOp"});
    m.vBCSTRet = s.Dec({"vBCSTRet"});
    m.pST = s.Dec({"pST"});
    m.vICMSSTRet = s.Dec({"vICMSSTRet"});
    m.vBCFCPSTRet = s.Dec({"vBCFCPSTRet", "ValorBaseFCPSTRes"});
    m.pFCPSTRet = s.Dec({"pFCPSTRet", "PercentualFCPSTRet"});
    m.vFCPSTRet = s.Dec({"vFCPSTRet", "ValorFCPSTRet"});
    m.motDesICMS = s.Codigo({"motDesICMS"}, "0", CodigoToMotivoDesoneracaoICMS);
    m.pCredSN = s.Dec({"pCredSN"});
    m.vCredICMSSN = s.Dec({"vCredICMSSN"});
    m.vBCSTDest = s.Dec({"vBCSTDest"});
    m.vICMSSTDest = s.Dec({"vICMSSTDest"});
    m.vICMSDeson = s.Dec({"vICMSDeson"});
    m.vICMSOp = s.Dec({"vICMSOp"});
    m.pDif = s.Dec({"pDif"});
    m.vICMSDif = s.Dec({"vICMSDif"});
    m.pRedBCEfet = s.Dec({"pRedBCEfet"});
    m.vBCEfet = s.Dec({"vBCEfet"});
    m.pICMSEfet = s.Dec({"pICMSEfet"});
    m.vICMSEfet = s.Dec({"vICMSEfet"});
    m.vICMSSubstituto = s.Dec({"vICMSSubstituto"});
    m.vICMSSTDeson = s.Dec({"vICMSSTDeson"});
    m.motDesICMSST = s.Codigo({"motDesICMSST"}, "0", CodigoToMotivoDesoneracaoICMS);
    m.pFCPDif = s.Dec({"pFCPDif"});
    m.vFCPDif = s.Dec({"vFCPDif"});
    m.vFCPEfet = s.Dec({"vFCPEfet"});
    m.adRemICMS = s.Dec({"adRemICMS"});
    m.vICMSMono = s.Dec({"vICMSMono"});
    m.adRemICMSReten = s.Dec({"adRemICMSReten"});
    m.vICMSMonoReten = s.Dec({"vICMSMonoReten"});
    m.vICMSMonoDif = s.Dec({"vICMSMonoDif"});
    m.adRemICMSRet = s.Dec({"adRemICMSRet"});
    m.vICMSMonoRet = s.Dec({"vICMSMonoRet"});
    m.qBCMono = s.Dec({"qBCMono"});
    m.qBCMonoReten = s.Dec({"qBCMonoReten"});
    m.pRedAdRem = s.Dec({"pRedAdRem"});
    m.motRedAdRem = s.Codigo({"motRedAdRem"}, "0", CodigoToMotRedAdRem);
    m.qBCMonoRet = s.Dec({"qBCMonoRet"});
    m.vICMSMonoOp = s.Dec({"vICMSMonoOp"});
    m.indDeduzDeson = s.Codigo({"indDeduzDeson"}, "", CodigoToIndicadorEx);
}

void lerICMSUFDest(const TMemIniFile& ini, TICMSUFDest& u, int i) {
    const Secao s(ini, Numerada("ICMSUFDest", i));
    // The destination base opens the group. A section that gives only the rates or the values is
    // skipped and u keeps its contents.
    if (!s.Preenchido({"vBCUFDest"})) return;
    u.vBCUFDest = s.Dec({"vBCUFDest"});
    u.vBCFCPUFDest = s.Dec({"vBCFCPUFDest"});
    u.pICMSUFDest = s.Dec({"pICMSUFDest"});
    u.pICMSInter = s.Dec({"pICMSInter"});
    u.pICMSInterPart = s.Dec({"pICMSInterPart"});
    u.vICMSUFDest = s.Dec({"vICMSUFDest"});
    u.vICMSUFRemet = s.Dec({"vICMSUFRemet"});
    u.pFCPUFDest = s.Dec({"pFCPUFDest"});
    u.vFCPUFDest = s.Dec({"vFCPUFDest"});
}

// Reads the group's CST; false when the table does not know it (the group
// then holds the table's first value and nothing more is read).
template <class E>
bool lerCST(const Secao& s, E& cst, E (*ler)(bool&, std::string_view)) {
    // Stays false unless the table function reports a match. The group's CST is assigned either
    // way, so callers must look at the result before they read the rest.
    bool ok = false;
    cst = ler(ok, s.Bruto({"CST"}));
    return ok;
}

void lerIPIeII(const TMemIniFile& ini, TImposto& t, int i) {
    const Secao s(ini, Numerada("IPI", i));
    // The order of the two tests matters: Preenchido runs first, so a section without a CST never
    // reaches lerCST and t.IPI.CST keeps its value.
    if (s.Preenchido({"CST"}) && lerCST(s, t.IPI.CST, CodigoToCstIpi)) {
        TIPI& p = t.IPI;
        p.cEnq = s.Texto({"cEnq", "CodigoEnquadramento"});
        p.clEnq = s.Texto({"clEnq", "ClasseEnquadramento"});
        p.CNPJProd = s.Texto({"CNPJProd", "CNPJProdutor"});
        p.cSelo = s.Texto({"cSelo", "CodigoSeloIPI"});
        p.qSelo = s.Inteiro({"qSelo", "QuantidadeSelos"});
        p.vBC = s.Dec({"vBC", "ValorBase"});
        p.qUnid = s.Dec({"qUnid", "Quantidade"});
        p.vUnid = s.Dec({"vUnid", "ValorUnidade"});
        p.pIPI = s.Dec({"pIPI", "Aliquota"});
        p.vIPI = s.Dec({"vIPI", "Valor"});
    }
    const Secao ii(ini, Numerada("II", i));
    // Preenchido looks at the first key present, even if it is empty. An empty vBC next to
    // ValorBase=100 leaves the group closed, because ValorBase is not consulted.
    if (ii.Preenchido({"vBC", "ValorBase"})) {
        t.II.vBc = ii.Dec({"vBC", "ValorBase"});
        t.II.vDespAdu = ii.Dec({"vDespAdu", "ValorDespAduaneiras"});
        t.II.vII = ii.Dec({"vII", "ValorII"});
        t.II.vIOF = ii.Dec({"vIOF", "ValorIOF"});
    }
}

// "F" + "IM" stands for two missing keys.
bool substituicaoInformada(const Secao& s) {
    // Joins the base and the quantity into one text, so a single comparison covers both.
    // ValorBase=100 without Quantidade gives "100IM", which differs from "FIM" and counts as
    // informed.
    auto juntar = [&](std::string_view base, std::string_view qtd) {
        return s.Texto({base}, "F") + s.Texto({qtd}, "IM");
    };
    std::string r = juntar("ValorBase", "Quantidade");
    // The tag names are tried only when both older keys gave "FIM". With vBC=50 alone the second
    // round gives "50IM" and the group is read; with no key at all it gives "FIM" again and the
    // group is skipped. Two older keys that are present but empty give an empty text, which also
    // means not informed, without a second round.
    if (r == "FIM") r = juntar("vBC", "qBCProd");
    return !r.empty() && r != "FIM";
}

// The values that PIS and COFINS, and their substitution groups, share.
struct ValoresPisCofins {
    // These are references into the caller's tax group, so lerValores writes straight into it even
    // through a const ValoresPisCofins. Callers fill the struct by position and all five have the
    // same type: a swapped pair would compile and put values in the wrong fields.
    Currency &vBC, &aliquota, &qBCProd, &vAliqProd, &valor;
};

// Keys of the rate and the value (tag name, then the older name), and the
// older name of the rate per unit.
struct ChavesPisCofins {
    // Also filled by position with values of one type, so the order here and at each call must
    // agree.
    std::string_view aliquota, aliquotaAntiga, aliqProdAntiga, valor, valorAntigo;
};

// Assigns all five fields whatever the section holds; a missing or unparsable value becomes zero.
// Callers must decide beforehand that the group is present.
void lerValores(const Secao& s, const ValoresPisCofins& v, const ChavesPisCofins& c) {
    v.vBC = s.Dec({"vBC", "ValorBase"});
    v.aliquota = s.Dec({c.aliquota, c.aliquotaAntiga});
    v.qBCProd = s.Dec({"qBCProd", "Quantidade"});
    v.vAliqProd = s.Dec({"vAliqProd", c.aliqProdAntiga});
    v.valor = s.Dec({c.valor, c.valorAntigo});
}

void lerPISCOFINS(const TMemIniFile& ini, TImposto& t, int i) {
    const Secao pis(ini, Numerada("PIS", i));
    // A PIS section whose CST is missing or unknown to the table contributes no values. The same
    // rule holds for COFINS below.
    if (pis.Preenchido({"CST"}) && lerCST(pis, t.PIS.CST, CodigoToCstPis))
        lerValores(pis, {t.PIS.vBC, t.PIS.pPIS, t.PIS.qBCProd, t.PIS.vAliqProd, t.PIS.vPIS},
                   {"pPIS", "Aliquota", "ValorAliquota", "vPIS", "Valor"});
    const Secao pisst(ini, Numerada("PISST", i));
    // The substitution group is not gated by a CST, so its presence is judged from the base or the
    // quantity. Its older key names differ from those of plain PIS: AliquotaPerc for the rate and
    // AliquotaValor for the rate per unit.
    if (substituicaoInformada(pisst)) {
        lerValores(pisst, {t.PISST.vBc, t.PISST.pPis, t.PISST.qBCProd, t.PISST.vAliqProd, t.PISST.vPIS},
                   {"pPis", "AliquotaPerc", "AliquotaValor", "vPIS", "ValorPISST"});
        t.PISST.indSomaPISST = pisst.Codigo({"indSomaPISST"}, "", CodigoToIndSomaPISST);
    }
    const Secao cof(ini, Numerada("COFINS", i));
    if (cof.Preenchido({"CST"}) && lerCST(cof, t.COFINS.CST, CodigoToCstCofins))
        lerValores(cof,
                   {t.COFINS.vBC, t.COFINS.pCOFINS, t.COFINS.qBCProd, t.COFINS.vAliqProd, t.COFINS.vCOFINS},
                   {"pCOFINS", "Aliquota", "ValorAliquota", "vCOFINS", "Valor"});
    const Secao cofst(ini, Numerada("COFINSST", i));
    // Independent of the COFINS section above: this group is read even when the plain one was
    // missing or had an unknown CST.
    if (substituicaoInformada(cofst)) {
        TCOFINSST& c = t.COFINSST;
        lerValores(cofst, {c.vBC, c.pCOFINS, c.qBCProd, c.vAliqProd, c.vCOFINS},
                   {"pCOFINS", "AliquotaPerc", "AliquotaValor", "vCOFINS", "ValorCOFINSST"});
        c.indSomaCOFINSST = cofst.Codigo({"indSomaCOFINSST"}, "", CodigoToIndSomaCOFINSST);
    }
}

void lerISSQN(const TMemIniFile& ini, TISSQN& q, int i) {
    const Secao s(ini, Numerada("ISSQN", i));
    // The older name wins here, the reverse of most reads in these sections: with both keys
    // present, ValorBase is the one used.
    const std::string base = s.Bruto({"ValorBase", "vBC"});
    Currency vBC;
    // Stricter than Preenchido: the base must also parse and be above zero. A base of "0" leaves q
    // untouched, whereas the same text would open the II or ICMSUFDest group.
    if (base.empty() || base == "FIM" || !LerDecimal(base, vBC) || vBC <= Currency{}) return;
    q.vBC = vBC;
    q.vAliq = s.Dec({"vAliq", "Aliquota"});
    q.vISSQN = s.Dec({"vISSQN", "ValorISSQN"});
    // Raises when the city code is missing or not an integer, so a positive base makes it
    // mandatory. It comes after the test above, so items without ISSQN are not affected. The base,
    // rate and value are already stored when it raises.
    q.cMunFG = s.Estrito({"cMunFG", "MunicipioFatoGerador"});
    q.cListServ = s.Texto({"cListServ", "CodigoServico"});
    q.cSitTrib = s.Codigo({"cSitTrib"}, "", CodigoToISSQNcSitTrib);
    q.vDeducao = s.Dec({"vDeducao", "ValorDeducao"});
    q.vOutro = s.Dec({"vOutro", "ValorOutro"});
    q.vDescIncond = s.Dec({"vDescIncond", "ValorDescontoIncondicional"});
    q.vDescCond = s.Dec({"vDescCond", "vDescontoCondicional"});
    q.vISSRet = s.Dec({"vISSRet", "ValorISSRetido"});
    q.indISS = s.Codigo({"indISS"}, "", CodigoToIndISS);
    q.cServico = s.Texto({"cServico"});
    q.cMun = s.Inteiro({"cMun"});
    // The country falls back to Brazil both when the key is missing and when its text is not an
    // integer.
    q.cPais = s.Inteiro({"cPais"}, kCodigoPaisBrasil);
    q.nProcesso = s.Texto({"nProcesso"});
    q.indIncentivo = s.Codigo({"indIncentivo"}, "", CodigoToIndIncentivo);
}

}  // namespace

// The calls share det but mostly fill separate parts of it, so only the product read and the
// impostoDevol block depend on their order.
void LerItem(const TMemIniFile& ini, TDetCollectionItem& det, int i) {
    // One section is chosen for the whole product: if Produto has any line, det is ignored, and
    // keys missing from Produto are not looked up there.
    const Secao prod = Escolher(ini, Numerada("Produto", i), Numerada("det", i));
    lerProduto(prod, det);
    lerListasProduto(ini, det.Prod, i);
    const Secao devol(ini, Numerada("impostoDevol", i));
    // Must follow lerProduto, which has already set both fields from the product section. A filled
    // pDevol here replaces the pair together: with vIPIDevol=5 in the product section and only
    // pDevol=100 in this one, vIPIDevol ends as 0. When pDevol is not filled, the product
    // section's values stand.
    if (devol.Preenchido({"pDevol"})) {
        det.pDevol = devol.Dec({"pDevol"});
        det.vIPIDevol = devol.Dec({"vIPIDevol"});
    }
    lerVeiculo(ini, det.Prod.veicProd, i);
    lerMedicamentosArmas(ini, det.Prod, i);
    lerCombustivel(ini, det.Prod.comb, i);
    lerICMS(ini, det.Imposto.ICMS, i);
    lerICMSUFDest(ini, det.Imposto.ICMSUFDest, i);
    lerIPIeII(ini, det.Imposto, i);
    lerPISCOFINS(ini, det.Imposto, i);
    lerISSQN(ini, det.Imposto.ISSQN, i);
    // The two observation groups are assigned without a test, so a missing section leaves both
    // texts empty and not as they were.
    const Secao oc(ini, Numerada("obsContItem", i));
    det.obsCont.xCampo = oc.Texto({"xCampo"});
    det.obsCont.xTexto = oc.Texto({"xTexto"});
    const Secao of(ini, Numerada("obsFiscoItem", i));
    det.obsFisco.xCampo = of.Texto({"xCampo"});
    det.obsFisco.xTexto = of.Texto({"xTexto"});
}

}  // namespace zv::ini
