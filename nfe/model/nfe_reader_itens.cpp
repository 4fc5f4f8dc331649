// The NF-e reader: the items "det", their product "prod" and its sub-groups
// (presumed credit, NVE, import declarations, export details, batches,
// vehicle, medicine, weapon, fuel) and the item's observation fields.
#include <string>
#include <string_view>

#include "nfe/model/nfe_reader.h"
#include "nfe/model/nfe_reader_leitura.h"
#include "platform/core/text_utils.h"

namespace zv::leitura_nfe {

namespace {

// Cuts the items out of the document and fills one entry of nfe.Det from each. For the time of one
// item its text stands in for the whole document in the shared reader, so the field and group
// searches are confined to it. lerItem then takes the product, the taxes and the observations in
// turn, each extracting its own group at level 2 and sub-groups below that. Because the levels are
// overwritten as reading goes on, the fields of a group are read before its sub-groups, and the
// full text is put back after the last item.
constexpr std::size_t kNiveis = 11;

// The item number: the text after "nItem=" and the document's quote
// character, up to the next quote character. Not a whole number: a
// conversion error.
int numeroItem(std::string_view E, char aspas) {
    // With nItem="12" as the first attribute of "det" the marker is found at 5, and the value
    // starts at 5 + 7 = 12, past the six characters of the marker and the opening quote.
    const auto p = E.find("nItem=");
    std::string_view valor;
    // The second test keeps substr from throwing when the text ends right after the marker; the
    // value then stays empty.
    if (p != std::string_view::npos && p + 7 <= E.size()) {
        valor = E.substr(p + 7);
        // With no closing quote, find returns npos and the whole rest of the text is kept, which
        // then goes to the conversion as it is.
        valor = valor.substr(0, valor.find(aspas));
    }
    // A missing attribute arrives here as empty text and ends in the conversion error; it does not
    // become item 0.
    return str::StrToInt(valor);
}

}  // namespace

void Leitura::lerItens() {
    // The full text is set aside because the loop uses Arquivo for the item being read.
    std::string S = std::move(l.Arquivo);
    // The cutter works on a buffer of its own, so removing items from it leaves S whole for the
    // end of the method.
    TCorteItens corte(S);
    // Items of an earlier reading are dropped, so reading into the same document twice does not
    // pile them up.
    nfe.Det.Clear();
    std::string E;
    while (corte.Proximo(E)) {
        l.Arquivo = E;
        // Converted before the new entry is made, so a bad number raises its error without leaving
        // an empty item in the list.
        const int n = numeroItem(E, aspas_);
        // The item is read from the text cut out for it, whatever way its
        // number is written ("01" included), and the deeper levels start
        // empty: nothing of another item can be taken for this one's.
        l.FNivel.assign(kNiveis, std::string());
        // Levels 0 and 1 both hold the item, so a group asked for at level 2, such as "prod", is
        // searched for inside this item.
        l.FNivel[0] = E;
        l.FNivel[1] = E;
        // lerItem starts with a field and not with a group, so the current group has to be the
        // item's whole text already.
        l.Grupo = E;
        TDetCollectionItem& det = nfe.Det.New();
        det.Prod.nItem = n;
        lerItem(det);
    }
    // Parts read later, such as lerAssinatura, take the whole document from Arquivo.
    l.Arquivo = std::move(S);
}

// infAdProd lies directly under "det" and is read first, while the item itself is still the
// current group; lerProd replaces it at once.
void Leitura::lerItem(TDetCollectionItem& det) {
    det.infAdProd = texto("infAdProd");
    lerProd(det.Prod);
    lerImpostos(det);
    lerObsItem(det);
}

void Leitura::lerProd(TProd& prod) {
    grupo(2, "prod");
    prod.cProd = texto("cProd");
    prod.cEAN = texto("cEAN");
    prod.cBarra = texto("cBarra");
    prod.xProd = texto("xProd");
    prod.NCM = texto("NCM");
    prod.CEST = texto("CEST");
    // Layouts before 4.00 skip these fields, which then keep the values the item was created with.
    if (V >= 4) {
        prod.indEscala = codigo(CodigoToIndEscala, "indEscala");
        prod.CNPJFab = texto("CNPJFab");
        prod.cBenef = texto("cBenef");
        lerCredPresumido(prod);
    }

    // "prod" again: the presumed-credit groups took its place at level 2.
    grupo(2, "prod");
    prod.EXTIPI = texto("EXTIPI");
    prod.CFOP = bruto("CFOP");
    prod.uCom = texto("uCom");
    prod.qCom = decimal("qCom");
    // Unit prices go through real, as double, whereas the quantity and the totals are Currency
    // values.
    prod.vUnCom = real("vUnCom");
    prod.vProd = decimal("vProd");
    prod.cEANTrib = texto("cEANTrib");
    prod.cBarraTrib = texto("cBarraTrib");
    prod.uTrib = texto("uTrib");
    prod.qTrib = decimal("qTrib");
    prod.vUnTrib = real("vUnTrib");
    prod.vFrete = decimal("vFrete");
    prod.vSeg = decimal("vSeg");
    prod.vDesc = decimal("vDesc");
    prod.vOutro = decimal("vOutro");
    {
        bool ok = false;
        // Converted from the number's decimal text: "1" is read as 1.0 and looked up as "1". An
        // absent element is looked up as "0", not as empty text.
        prod.IndTot = CodigoToIndicadorTotal(ok, textoDecimal("indTot"));
    }
    prod.xPed = texto("xPed");
    prod.nItemPed = texto("nItemPed");
    prod.nRECOPI = texto("nRECOPI");
    prod.nFCI = texto("nFCI");

    prod.NVE.Clear();
    // The element is treated as a group of its own, and its value is then read from that group by
    // the same tag.
    repetido(3, "NVE", [&] { prod.NVE.New().NVE = texto("NVE"); });
    lerDI(prod);
    lerDetExport(prod);
    lerRastro(prod);
    if (grupo(3, "veicProd")) lerVeicProd(prod.veicProd);
    lerMed(prod);
    lerArma(prod);
    if (grupo(3, "comb")) lerComb(prod.comb);
}

// The k-th "gCred" gives the code; the k-th "pCredPresumido" and
// "vCredPresumido" of the item give its percentage and value.
void Leitura::lerCredPresumido(TProd& prod) {
    // Three searches run side by side over the item. "gCred" alone decides how many entries are
    // made; the other two are moved on once per entry.
    prod.CredPresumido.Clear();
    TLeitorGrupos gCred(l, 2, "gCred");
    TLeitorGrupos percentuais(l, 2, "pCredPresumido");
    TLeitorGrupos valores(l, 2, "vCredPresumido");
    while (gCred.Proximo()) {
        TCredPresumidoCollectionItem& c = prod.CredPresumido.New();
        // Has to be read before the next line, because moving on to the percentage makes that
        // element the current group.
        c.cCredPresumido = texto("cCredPresumido");
        percentuais.Proximo();
        c.pCredPresumido = real("pCredPresumido");
        valores.Proximo();
        c.vCredPresumido = real("vCredPresumido");
    }
}

// Two nested repetitions: the declarations at level 3 and the additions of each at level 4. The
// declaration's own fields come before the inner loop, which makes every addition the current
// group in turn.
void Leitura::lerDI(TProd& prod) {
    prod.DI.Clear();
    repetido(3, "DI", [&] {
        TDICollectionItem& di = prod.DI.New();
        di.nDi = texto("nDI");
        di.dDi = data("dDI");
        di.xLocDesemb = texto("xLocDesemb");
        di.UFDesemb = texto("UFDesemb");
        di.dDesemb = data("dDesemb");
        di.tpViaTransp = codigoInteiro(CodigoToTipoViaTransp, "tpViaTransp");
        di.vAFRMM = decimal("vAFRMM");
        di.tpIntermedio = codigoInteiro(CodigoToTipoIntermedio, "tpIntermedio");
        di.CNPJ = l.rCampoCNPJCPF();
        di.UFTerceiro = texto("UFTerceiro");
        di.cExportador = texto("cExportador");
        di.adi.Clear();
        repetido(4, "adi", [&] {
            TAdiCollectionItem& adi = di.adi.New();
            adi.nAdicao = inteiro("nAdicao");
            adi.nSeqAdi = inteiro("nSeqAdic");
            adi.cFabricante = texto("cFabricante");
            adi.vDescDI = decimal("vDescDI");
            adi.nDraw = texto("nDraw");
        });
    });
}

void Leitura::lerDetExport(TProd& prod) {
    prod.detExport.Clear();
    repetido(3, "detExport", [&] {
        TdetExportCollectionItem& e = prod.detExport.New();
        // Lies in "detExport" itself, so it is read before "exportInd" is extracted.
        e.nDraw = texto("nDraw");
        // Read whether or not "exportInd" is there (absent: empty and 0).
        grupo(4, "exportInd");
        e.nRE = texto("nRE");
        e.chNFe = texto("chNFe");
        e.qExport = decimal("qExport");
    });
}

// Every "rastro" under "prod" becomes one batch, in document order. This relies on "prod" still
// being held at level 2.
void Leitura::lerRastro(TProd& prod) {
    prod.rastro.Clear();
    repetido(3, "rastro", [&] {
        TRastroCollectionItem& r = prod.rastro.New();
        r.nLote = texto("nLote");
        r.qLote = decimal("qLote");
        r.dFab = data("dFab");
        r.dVal = data("dVal");
        r.cAgreg = texto("cAgreg");
    });
}

// Powers, weights and similar measures are kept as text with no numeric conversion. The years,
// type codes and seat count are whole numbers, 0 when absent.
void Leitura::lerVeicProd(TveicProd& v) {
    v.tpOP = codigo(CodigoToTipoOperacao, "tpOp");
    v.chassi = texto("chassi");
    v.cCor = texto("cCor");
    v.xCor = texto("xCor");
    v.pot = texto("pot");
    v.Cilin = texto("cilin");
    v.pesoL = texto("pesoL");
    v.pesoB = texto("pesoB");
    v.nSerie = texto("nSerie");
    v.tpComb = texto("tpComb");
    v.nMotor = texto("nMotor");
    v.CMT = texto("CMT");
    v.dist = texto("dist");
    v.anoMod = inteiro("anoMod");
    v.anoFab = inteiro("anoFab");
    v.tpPint = texto("tpPint");
    v.tpVeic = inteiro("tpVeic");
    v.espVeic = inteiro("espVeic");
    v.VIN = texto("VIN");
    v.condVeic = codigo(CodigoToCondicaoVeiculo, "condVeic");
    v.cMod = texto("cMod");
    v.cCorDENATRAN = texto("cCorDENATRAN");
    v.lota = inteiro("lota");
    v.tpRest = inteiro("tpRest");
}

// The list is cleared first, so a product without "med" ends with an empty one.
void Leitura::lerMed(TProd& prod) {
    prod.med.Clear();
    repetido(3, "med", [&] {
        TmedCollectionItem& m = prod.med.New();
        m.cProdANVISA = texto("cProdANVISA");
        m.xMotivoIsencao = texto("xMotivoIsencao");
        m.nLote = texto("nLote");
        m.qLote = decimal("qLote");
        m.dFab = data("dFab");
        m.dVal = data("dVal");
        m.vPMC = decimal("vPMC");
    });
}

void Leitura::lerArma(TProd& prod) {
    prod.arma.Clear();
    repetido(3, "arma", [&] {
        TarmaCollectionItem& a = prod.arma.New();
        a.tpArma = codigo(CodigoToTipoArma, "tpArma");
        a.nSerie = texto("nSerie");
        a.nCano = texto("nCano");
        a.descr = texto("descr");
    });
}

// The group's direct fields are read first. The sub-groups that follow share level 4 and replace
// one another there, while "comb" stays at level 3 for the next search.
void Leitura::lerComb(TComb& c) {
    c.cProdANP = inteiro("cProdANP");
    c.pMixGN = decimal("pMixGN");
    c.descANP = texto("descANP");
    c.pGLP = decimal("pGLP");
    c.pGNn = decimal("pGNn");
    c.pGNi = decimal("pGNi");
    c.vPart = decimal("vPart");
    c.CODIF = bruto("CODIF");
    c.qTemp = decimal("qTemp");
    c.UFcons = texto("UFCons");
    // Tag names are matched without regard to case: this is the fuel
    // group's first UF of consumption again.
    c.ICMSCons.UFcons = texto("UFcons");
    c.pBio = decimal("pBio");

    c.origComb.Clear();
    repetido(4, "origComb", [&] {
        TorigCombCollectionItem& o = c.origComb.New();
        o.indImport = codigo(CodigoToIndImport, "indImport");
        o.cUFOrig = inteiro("cUFOrig");
        o.pOrig = decimal("pOrig");
    });
    if (grupo(4, "CIDE")) {
        c.CIDE.qBCProd = decimal("qBCProd");
        c.CIDE.vAliqProd = decimal("vAliqProd");
        c.CIDE.vCIDE = decimal("vCIDE");
    }
    if (grupo(4, "encerrante")) {
        c.encerrante.nBico = inteiro("nBico");
        c.encerrante.nBomba = inteiro("nBomba");
        c.encerrante.nTanque = inteiro("nTanque");
        c.encerrante.vEncIni = decimal("vEncIni");
        c.encerrante.vEncFin = decimal("vEncFin");
    }
    if (grupo(4, "ICMSComb")) {
        c.ICMS.vBCICMS = decimal("vBCICMS");
        c.ICMS.vICMS = decimal("vICMS");
        c.ICMS.vBCICMSST = decimal("vBCICMSST");
        c.ICMS.vICMSST = decimal("vICMSST");
    }
    if (grupo(4, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = decimal("vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = decimal("vICMSSTDest");
    }
    if (grupo(4, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = decimal("vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = decimal("vICMSSTCons");
        // Replaces the value taken earlier from the fuel group with the one found inside
        // "ICMSCons"; without that group the earlier value stands.
        c.ICMSCons.UFcons = texto("UFCons");
    }
}

// Reads whatever group is current, so the caller must have made the observation current first.
// lerInfAdic uses it as well.
void Leitura::lerObs(TobsItem& obs) {
    obs.xCampo = l.rAtributo("xCampo");
    obs.xTexto = texto("xTexto");
}

// Comes last in the item: "obsItem" lies directly under "det" and takes over level 2. Without it
// both observations keep their initial values.
void Leitura::lerObsItem(TDetCollectionItem& det) {
    if (!grupo(2, "obsItem")) return;
    if (grupo(3, "obsCont")) lerObs(det.obsCont);
    if (grupo(3, "obsFisco")) lerObs(det.obsFisco);
}

}  // namespace zv::leitura_nfe
