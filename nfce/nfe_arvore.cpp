/*
 * Turns parsed NF-e documents into rows of a QTreeWidget, for display only. MostrarNFeEmArvore
 * empties the widget and hands each note to nota, which walks the document group by group and
 * passes items, taxes, addresses and vehicles to the smaller functions. All of them write through
 * No, a thin handle on one tree item: filho goes a level down, while f, i and d add leaves at the
 * current level. The order of the calls is therefore the order of the rows on screen. Optional
 * groups are skipped by testing one key field; the other groups appear even when their values are
 * empty or zero.
 */
#include "nfce/nfe_arvore.h"

#include <QDateTime>
#include <QLocale>
#include <QTreeWidget>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/notas_fiscais.h"
#include "platform/core/date_time.h"

namespace zv {

namespace {

// The model keeps its text in std::string, and fromStdString reads those bytes as UTF-8, so
// accented names survive only while the model holds UTF-8.
QString qArvore(const std::string& s) { return QString::fromStdString(s); }

// The values as the tree writes them after their labels.
// Decimals without a thousands separator, in the station's decimal sign.
QLocale semMilhar() {
    // A default QLocale is built on each call, so a change of the application's default locale
    // shows on the next fill. The flag is added to the options already set instead of replacing
    // them. With a decimal comma, 1234.5 comes out as "1234,5" and not "1.234,5".
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}
// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. The 'g' format
// drops trailing zeros by itself, but turns to exponent notation for very large or very small
// magnitudes.
QString decimal(double v) { return semMilhar().toString(v, 'g', 15); }
// Money and quantities exactly as the fixed-point value holds them, with no
// trailing zeros: 123456.78 is "123456,78".
QString decimal(Currency v) {
    // Works on the text of the value and never passes through a double, so no digit changes on the
    // way. A text such as "12.5000" is cut to "12.5" and then becomes "12,5" under a decimal
    // comma.
    QString t = QString::fromStdString(v.toString(4));
    // Zeros are cut only after a decimal point is found; without this test a whole "100" would
    // shrink to "1".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        // When all the decimals were zeros the point is left hanging: "12.0000" becomes "12." and
        // then "12".
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    // A negative text with nothing but zeros, "-0.0000", is trimmed to "-0" by the steps above;
    // the sign is dropped here.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    // The station's decimal sign goes in last because the trimming above looks for a plain point.
    return t.replace(QLatin1Char('.'), semMilhar().decimalPoint());
}
// Rebuilds the moment from its decoded parts, down to whole seconds. Milliseconds are not carried
// over, so they can't upset the comparison with midnight in dataHora.
QDateTime qdt(TDateTime d) {
    const TDateTimeParts p = DecodeDateTime(d);
    return {QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second)};
}
QString data(TDateTime d) { return QLocale().toString(qdt(d).date(), QLocale::ShortFormat); }
QString dataHora(TDateTime d) {
    const QDateTime dt = qdt(d);
    // A time of exactly 00:00:00 is taken as "no time given" and only the date is shown, which
    // also holds for a real midnight. Any other time follows the date in a fixed 24-hour form,
    // whatever the locale's own time format is.
    if (dt.time() == QTime(0, 0)) return QLocale().toString(dt.date(), QLocale::ShortFormat);
    return QLocale().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           QLocale().toString(dt.time(), QStringLiteral("HH:mm:ss"));
}
// The last three digits of a position counted from 1.
QString posicao(int i) { return QStringLiteral("%1").arg((i + 1) % 1000, 3, 10, QLatin1Char('0')); }

// A handle on one tree item, cheap to copy because it holds just the pointer. Creating a
// QTreeWidgetItem with a parent appends it to that parent and gives the parent ownership, so
// nothing here is deleted by hand and a discarded handle leaves its item in place.
struct No {
    // Not owned: it stays valid only until the tree is cleared or the item is deleted.
    QTreeWidgetItem* item;
    // Returns the new child, so calls chained after it write inside that child and no longer in
    // this node.
    No filho(const QString& nome) const { return {new QTreeWidgetItem(item, {nome})}; }
    // Adds a leaf and returns this same node, so the next call in a chain makes a sibling and not
    // a grandchild. An empty value still gets its leaf, with the label alone. The label is read as
    // UTF-8.
    const No& f(const char* rotulo, const QString& valor) const {
        new QTreeWidgetItem(item, {QString::fromUtf8(rotulo) + valor});
        return *this;
    }
    const No& f(const char* rotulo, const std::string& valor) const { return f(rotulo, qArvore(valor)); }
    // QString::number ignores the locale, so codes and note numbers get no digit grouping.
    const No& i(const char* rotulo, long long valor) const { return f(rotulo, QString::number(valor)); }
    // Fixed-point values and doubles need separate overloads, since each goes to its own decimal
    // function: the first trims exact text, the second rounds to fifteen significant digits.
    const No& d(const char* rotulo, Currency valor) const { return f(rotulo, decimal(valor)); }
    const No& d(const char* rotulo, double valor) const { return f(rotulo, decimal(valor)); }
};

// Serves both the issuer and the recipient. The caller makes the group node; the leaves go
// straight under it.
void endereco(const No& n, const TEndereco& e, bool emitente) {
    n.f("Fone=", e.fone).i("CEP=", e.CEP).f("xLgr=", e.xLgr).f("nro=", e.nro).f("xCpl=", e.xCpl);
    n.f("xBairro=", e.xBairro).i("cMun=", e.cMun).f("xMun=", e.xMun);
    n.f(emitente ? "UF" : "UF=", e.UF).i("cPais=", e.cPais).f("xPais=", e.xPais);
}

// PIS and COFINS, and their ST groups, show the same fields under their own
// labels: the base and its rate, the quantity and its rate per unit, the tax.
struct Contribuicao {
    // The labels bring their own "=" and are kept as bare pointers, so they must outlive the call;
    // string literals do.
    const char* rotuloBase;
    const char* rotuloAliquota;
    const char* rotuloValor;
    // Callers fill the struct by position. Swapping two of these amounts would still compile and
    // would show values under the wrong labels.
    Currency base, aliquota, qBCProd, vAliqProd, valor;
};

// Makes no node of its own, so contribuicao can put the CST leaf first and the ST groups can do
// without one. The tax value is written whatever the flags say; with both flags set, five leaves
// appear.
void campos(const No& n, const Contribuicao& c, bool porBase, bool porUnidade) {
    if (porBase) n.d(c.rotuloBase, c.base).d(c.rotuloAliquota, c.aliquota);
    if (porUnidade) n.d("qBCProd=", c.qBCProd).d("vAliqProd=", c.vAliqProd);
    n.d(c.rotuloValor, c.valor);
}

// By the CST: 01 and 02 a rate on the base, 03 a rate per unit, 99 both;
// any other only the CST.
void contribuicao(const No& imposto, const QString& grupo, const std::string& cst, const Contribuicao& c) {
    // The group node and its CST leaf are made before the code is examined, so PIS and COFINS show
    // up on every item.
    const No n = imposto.filho(grupo);
    n.f("CST=", cst);
    // The codes are compared as two-character text. For PIS, "03" shows qBCProd, vAliqProd and
    // vPIS; "99" adds vBC and pPIS before them; "06" stops at the CST, even if a tax value is
    // stored.
    const bool porBase = cst == "01" || cst == "02" || cst == "99";
    const bool porUnidade = cst == "03" || cst == "99";
    if (porBase || porUnidade) campos(n, c, porBase, porUnidade);
}

// The item's import declarations (up to the first without a number), its
// vehicle, medicines, weapons and fuel. The fuel's inner groups are named
// with the item's position.
void especificos(const No& n, const TProd& p, int posicaoItem) {
    for (int k = 0; k < p.DI.Count(); ++k) {
        const TDICollectionItem& di = p.DI[k];
        // This ends the loop instead of skipping one entry: a numbered declaration placed after an
        // unnumbered one isn't shown either.
        if (di.nDi.empty()) break;
        const No d = n.filho(QStringLiteral("DI") + posicao(k));
        d.f("nDi=", di.nDi).f("dDi=", data(di.dDi)).f("xLocDesemb=", di.xLocDesemb);
        d.f("UFDesemb=", di.UFDesemb).f("dDesemb=", data(di.dDesemb)).f("cExportador=", di.cExportador);
        // The additions hang under their own declaration and their numbering restarts there, so
        // two declarations can each have a "LADI001".
        for (int a = 0; a < di.adi.Count(); ++a) {
            const TAdiCollectionItem& adi = di.adi[a];
            d.filho(QStringLiteral("LADI") + posicao(a))
                .i("nAdicao=", adi.nAdicao)
                .i("nSeqAdi=", adi.nSeqAdi)
                .f("cFabricante=", adi.cFabricante)
                .d("vDescDI=", adi.vDescDI);
        }
    }
    // The chassis number decides whether the item counts as a vehicle; when it is empty, none of
    // the other vehicle fields is shown.
    const TveicProd& v = p.veicProd;
    if (!v.chassi.empty()) {
        const No veiculo = n.filho(QStringLiteral("Veiculo"));
        veiculo.f("tpOP=", TipoOperacaoToCodigo(v.tpOP)).f("chassi=", v.chassi).f("cCor=", v.cCor);
        veiculo.f("xCor=", v.xCor).f("pot=", v.pot).f("Cilin=", v.Cilin).f("pesoL=", v.pesoL);
        veiculo.f("pesoB=", v.pesoB).f("nSerie=", v.nSerie).f("tpComb=", v.tpComb).f("nMotor=", v.nMotor);
        veiculo.f("CMT=", v.CMT).f("dist=", v.dist).i("anoMod=", v.anoMod).i("anoFab=", v.anoFab);
        veiculo.f("tpPint=", v.tpPint).i("tpVeic=", v.tpVeic).i("espVeic=", v.espVeic).f("VIN=", v.VIN);
        veiculo.f("condVeic=", CondicaoVeiculoToCodigo(v.condVeic)).f("cMod=", v.cMod);
    }
    // Medicines, and the weapons after them, are listed without any test on their contents: each
    // entry gets a node, and an empty list adds nothing.
    for (int k = 0; k < p.med.Count(); ++k) {
        const TmedCollectionItem& m = p.med[k];
        n.filho(QStringLiteral("Medicamento") + posicao(k))
            .f("nLote=", m.nLote)
            .d("qLote=", m.qLote)
            .f("dFab=", data(m.dFab))
            .f("dVal=", data(m.dVal))
            .d("vPMC=", m.vPMC);
    }
    for (int k = 0; k < p.arma.Count(); ++k) {
        const TarmaCollectionItem& a = p.arma[k];
        n.filho(QStringLiteral("Arma") + posicao(k))
            .f("nSerie=", a.nSerie)
            .f("tpArma=", TipoArmaToCodigo(a.tpArma))
            .f("nCano=", a.nCano)
            .f("descr=", a.descr);
    }
    const TComb& c = p.comb;
    // A product code above zero marks the item as fuel.
    if (c.cProdANP > 0) {
        // posicao turns the zero-based index into a name suffix: index 2 gives "003", so the third
        // item has "CIDE003". The suffix keeps three digits, so index 999 wraps to "000".
        const QString item = posicao(posicaoItem);
        const No comb = n.filho(QStringLiteral("Combustivel"));
        comb.i("cProdANP=", c.cProdANP).f("CODIF=", c.CODIF).d("qTemp=", c.qTemp).f("UFcons=", c.UFcons);
        comb.filho(QStringLiteral("CIDE") + item)
            .d("qBCprod=", c.CIDE.qBCProd)
            .d("vAliqProd=", c.CIDE.vAliqProd)
            .d("vCIDE=", c.CIDE.vCIDE);
        comb.filho(QStringLiteral("ICMSComb") + item)
            .d("vBCICMS=", c.ICMS.vBCICMS)
            .d("vICMS=", c.ICMS.vICMS)
            .d("vBCICMSST=", c.ICMS.vBCICMSST)
            .d("vICMSST=", c.ICMS.vICMSST);
        // Unlike CIDE and ICMSComb, which any fuel item gets, this group and ICMSCons need a base
        // above zero.
        if (c.ICMSInter.vBCICMSSTDest > Currency(0))
            comb.filho(QStringLiteral("ICMSInter") + item)
                .d("vBCICMSSTDest=", c.ICMSInter.vBCICMSSTDest)
                .d("vICMSSTDest=", c.ICMSInter.vICMSSTDest);
        if (c.ICMSCons.vBCICMSSTCons > Currency(0))
            comb.filho(QStringLiteral("ICMSCons") + item)
                .d("vBCICMSSTCons=", c.ICMSCons.vBCICMSSTCons)
                .d("vICMSSTCons=", c.ICMSCons.vICMSSTCons)
                .f("UFCons=", c.ICMSCons.UFcons);
    }
}

// Writes the item's own fields first, then its special groups, then the taxes. nItem is the number
// stored in the document, while posicaoItem is the place in the list and serves only for node
// names; the two needn't agree.
void produto(const No& n, const TDetCollectionItem& det, int posicaoItem) {
    const TProd& p = det.Prod;
    n.i("nItem=", p.nItem).f("cProd=", p.cProd).f("cEAN=", p.cEAN).f("xProd=", p.xProd).f("NCM=", p.NCM);
    n.f("EXTIPI=", p.EXTIPI).f("CFOP=", p.CFOP).f("uCom=", p.uCom).d("qCom=", p.qCom).d("vUnCom=", p.vUnCom);
    n.d("vProd=", p.vProd).f("cEANTrib=", p.cEANTrib).f("uTrib=", p.uTrib).d("qTrib=", p.qTrib);
    n.d("vUnTrib=", p.vUnTrib).d("vFrete=", p.vFrete).d("vSeg=", p.vSeg).d("vDesc=", p.vDesc);
    n.d("vOutro=", p.vOutro).f("indTot=", IndicadorTotalToCodigo(p.IndTot)).f("xPed=", p.xPed);
    n.f("nItemPedido=", p.nItemPed).f("infAdProd=", det.infAdProd);
    especificos(n, p, posicaoItem);

    const TImposto& t = det.Imposto;
    const No imposto = n.filho(QStringLiteral("Imposto"));
    // The service tax when the item has a service situation, else the ICMS.
    if (t.ISSQN.cSitTrib != ISSQNcSitTribVazio) {
        // ISSQN and ICMS exclude each other here, so an item with a service situation shows no
        // ICMS node at all.
        imposto.filho(QStringLiteral("ISSQN"))
            .d("vBC=", t.ISSQN.vBC)
            .d("vAliq=", t.ISSQN.vAliq)
            .d("vISSQN=", t.ISSQN.vISSQN)
            .i("cMunFG=", t.ISSQN.cMunFG);
    } else {
        // Every ICMS field listed here is shown whatever the CST or CSOSN, with no choice by code
        // as PIS and COFINS have. Fields that don't apply appear with whatever the model holds.
        const TICMS& c = t.ICMS;
        imposto.filho(QStringLiteral("ICMS"))
            .f("CST=", CSTIcmsToCodigo(c.CST))
            .f("CSOSN=", CSOSNIcmsToCodigo(c.CSOSN))
            .f("orig=", OrigemMercadoriaToCodigo(c.orig))
            .f("modBC=", DeterminacaoBaseIcmsToCodigo(c.modBC))
            .d("pRedBC=", c.pRedBC)
            .d("vBC=", c.vBC)
            .d("pICMS=", c.pICMS)
            .d("vICMS=", c.vICMS)
            .f("modBCST=", DeterminacaoBaseIcmsSTToCodigo(c.modBCST))
            .d("pMVAST=", c.pMVAST)
            .d("pRedBCST=", c.pRedBCST)
            .d("vBCST=", c.vBCST)
            .d("pICMSST=", c.pICMSST)
            .d("vICMSST=", c.vICMSST)
            .d("vBCSTRet=", c.vBCSTRet)
            .d("vICMSSTRet=", c.vICMSSTRet)
            .d("pCredSN=", c.pCredSN)
            .d("vCredICMSSN=", c.vCredICMSSN);
    }
    // The base alone decides: with vBC at zero the whole group is left out, its CST included. II
    // below follows the same rule with its own base.
    if (t.IPI.vBC > Currency(0)) {
        const TIPI& i = t.IPI;
        imposto.filho(QStringLiteral("IPI"))
            .f("CST=", CstIpiToCodigo(i.CST))
            .f("clEnq=", i.clEnq)
            .f("CNPJProd=", i.CNPJProd)
            .f("cSelo=", i.cSelo)
            .i("qSelo=", i.qSelo)
            .f("cEnq=", i.cEnq)
            .d("vBC=", i.vBC)
            .d("qUnid=", i.qUnid)
            .d("vUnid=", i.vUnid)
            .d("pIPI=", i.pIPI)
            .d("vIPI=", i.vIPI);
    }
    if (t.II.vBc > Currency(0))
        imposto.filho(QStringLiteral("II"))
            .d("vBc=", t.II.vBc)
            .d("vDespAdu=", t.II.vDespAdu)
            .d("vII=", t.II.vII)
            .d("vIOF=", t.II.vIOF);
    // The braces follow the member order of Contribuicao: three labels, then base, rate, quantity,
    // rate per unit and tax.
    contribuicao(
        imposto, QStringLiteral("PIS"), CstPisToCodigo(t.PIS.CST),
        {"vBC=", "pPIS=", "vPIS=", t.PIS.vBC, t.PIS.pPIS, t.PIS.qBCProd, t.PIS.vAliqProd, t.PIS.vPIS});
    // The ST groups have no CST to choose the fields by, so a base above zero brings the group in
    // and both flags are set to show base and quantity together.
    if (t.PISST.vBc > Currency(0))
        campos(imposto.filho(QStringLiteral("PISST")),
               {"vBc=", "pPis=", "vPIS=", t.PISST.vBc, t.PISST.pPis, t.PISST.qBCProd, t.PISST.vAliqProd,
                t.PISST.vPIS},
               true, true);
    const TCOFINS& c = t.COFINS;
    contribuicao(imposto, QStringLiteral("COFINS"), CstCofinsToCodigo(c.CST),
                 {"vBC=", "pCOFINS=", "vCOFINS=", c.vBC, c.pCOFINS, c.qBCProd, c.vAliqProd, c.vCOFINS});
    const TCOFINSST& st = t.COFINSST;
    if (st.vBC > Currency(0))
        campos(imposto.filho(QStringLiteral("COFINSST")),
               {"vBC=", "pCOFINS=", "vCOFINS=", st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS},
               true, true);
}

// The vehicle of the transport and each trailer: the same fields.
void veiculo(const No& n, const TVeiculoTransporte& v) {
    n.f("placa=", v.placa).f("UF=", v.UF).f("RNTC=", v.RNTC);
}
// An observation of the contributor or of the tax office.
void observacao(const No& n, const TobsItem& o) { n.f("xCampo=", o.xCampo).f("xTexto=", o.xTexto); }

// Builds the whole subtree of one note and only reads from the document. The local references
// point into nfe, so it must stay unchanged until this returns.
void nota(QTreeWidget& arvore, const TNFe& nfe) {
    // The tree itself is the parent here, which makes the item top-level; everything below takes
    // an item as its parent. The Id serves as the caption and again as the first leaf.
    const No raiz{new QTreeWidgetItem(&arvore, {qArvore(nfe.infNFe.ID)})};
    raiz.f("ID= ", nfe.infNFe.ID);
    // Shown without testing for a protocol, so a note that has none still gets this node with the
    // model's unset values.
    const TProcNFe& p = nfe.procNFe;
    raiz.filho(QStringLiteral("procNFe"))
        .f("tpAmb= ", TipoAmbienteToCodigo(p.tpAmb))
        .f("verAplic= ", p.verAplic)
        .f("chNFe= ", p.chNFe)
        .f("dhRecbto= ", dataHora(p.dhRecbto))
        .f("nProt= ", p.nProt)
        .f("digVal= ", p.digVal)
        .i("cStat= ", p.cStat)
        .f("xMotivo= ", p.xMotivo);
    const TIde& i = nfe.Ide;
    const No ide = raiz.filho(QStringLiteral("Ide"));
    ide.i("cNF= ", i.cNF).f("natOp= ", i.natOp).f("indPag= ", IndicadorPagamentoToCodigo(i.indPag));
    ide.i("modelo= ", i.modelo).i("serie= ", i.serie).i("nNF= ", i.nNF).f("dEmi= ", data(i.dEmi));
    ide.f("dSaiEnt= ", data(i.dSaiEnt)).f("hSaiEnt= ", data(i.hSaiEnt)).f("tpNF= ", TipoNFeToCodigo(i.tpNF));
    ide.f("finNFe= ", FinalidadeNFeToCodigo(i.finNFe)).f("verProc= ", i.verProc).i("cUF= ", i.cUF);
    ide.i("cMunFG= ", i.cMunFG).f("tpImp= ", TipoImpressaoToCodigo(i.tpImp));
    ide.f("tpEmis= ", TipoEmissaoToCodigo(i.tpEmis))
        .i("cDV= ", i.cDV)
        .f("tpAmb= ", TipoAmbienteToCodigo(i.tpAmb));
    ide.f("finNFe= ", FinalidadeNFeToCodigo(i.finNFe)).f("procEmi= ", ProcessoEmissaoToCodigo(i.procEmi));
    ide.f("verProc= ", i.verProc).f("dhCont= ", dataHora(i.dhCont)).f("xJust= ", i.xJust);
    // Each reference under the one before it.
    No pai = ide;
    // pai moves down with each reference, so two of them give Ide > NFRef001 > NFRef002. An entry
    // with neither a key nor a COO adds nothing and leaves pai where it was. Suffixes count
    // entries, not nodes: if the second of three is empty, NFRef003 hangs under NFRef001.
    for (int k = 0; k < i.NFref.Count(); ++k) {
        const TNFrefCollectionItem& r = i.NFref[k];
        if (!r.refNFe.empty()) {
            pai = pai.filho(QStringLiteral("NFRef") + posicao(k));
            pai.f("refNFe= ", r.refNFe)
                .i("cUF= ", r.RefNF.cUF)
                .f("AAMM= ", r.RefNF.AAMM)
                .f("CNPJ= ", r.RefNF.CNPJ);
            pai.i("modelo= ", r.RefNF.modelo).i("serie= ", r.RefNF.serie).i("nNF= ", r.RefNF.nNF);
        }
        // A separate test and not an else: an entry that has both kinds puts its refECF node under
        // the NFRef node just made.
        if (!r.RefECF.nCOO.empty()) {
            pai = pai.filho(QStringLiteral("refECF") + posicao(k));
            pai.f("mod= ", ECFModRefToCodigo(r.RefECF.modelo))
                .f("nECF= ", r.RefECF.nECF)
                .f("nCOO= ", r.RefECF.nCOO);
        }
    }
    const TEmit& e = nfe.Emit;
    const No emitente = raiz.filho(QStringLiteral("Emit"));
    emitente.f("CNPJCPF= ", e.CNPJCPF)
        .f("IE=", e.IE)
        .f("xNome=", e.xNome)
        .f("xFant=", e.xFant)
        .f("IEST=", e.IEST);
    emitente.f("IM=", e.IM).f("CNAE=", e.CNAE).f("CRT=", CRTToCodigo(e.CRT));
    endereco(emitente.filho(QStringLiteral("EnderEmit")), e.EnderEmit, true);
    const TAvulsa& av = nfe.Avulsa;
    // The agency's CNPJ decides whether this group exists; the rest of its fields are not
    // examined.
    if (!av.CNPJ.empty()) {
        const No avulsa = raiz.filho(QStringLiteral("Avulsa"));
        avulsa.f("CNPJ=", av.CNPJ).f("xOrgao=", av.xOrgao).f("matr=", av.matr).f("xAgente=", av.xAgente);
        avulsa.f("fone=", av.fone).f("UF=", av.UF).f("nDAR=", av.nDAR).f("dEmi=", data(av.dEmi));
        avulsa.d("vDAR=", av.vDAR).f("repEmi=", av.repEmi).f("dPag=", data(av.dPag));
    }
    const TDest& d = nfe.Dest;
    const No dest = raiz.filho(QStringLiteral("Dest"));
    dest.f("CNPJCPF= ", d.CNPJCPF)
        .f("IE=", d.IE)
        .f("ISUF=", d.ISUF)
        .f("xNome=", d.xNome)
        .f("email=", d.Email);
    endereco(dest.filho(QStringLiteral("EnderDest")), d.EnderDest, false);
    // Items hang directly under the note, with no list node between. The zero-based k is passed on
    // so that the fuel groups get the same suffix as their "Produto" node.
    for (int k = 0; k < nfe.Det.Count(); ++k)
        produto(raiz.filho(QStringLiteral("Produto") + posicao(k)), nfe.Det[k], k);

    const No total = raiz.filho(QStringLiteral("Total"));
    const TICMSTot& t = nfe.Total.ICMSTot;
    total.filho(QStringLiteral("ICMSTot"))
        .d("vBC=", t.vBC)
        .d("vICMS=", t.vICMS)
        .d("vBCST=", t.vBCST)
        .d("vST=", t.vST)
        .d("vProd=", t.vProd)
        .d("vFrete=", t.vFrete)
        .d("vSeg=", t.vSeg)
        .d("vDesc=", t.vDesc)
        .d("vII=", t.vII)
        .d("vIPI=", t.vIPI)
        .d("vPIS=", t.vPIS)
        .d("vCOFINS=", t.vCOFINS)
        .d("vOutro=", t.vOutro)
        .d("vNF=", t.vNF);
    const TISSQNtot& s = nfe.Total.ISSQNtot;
    // Service totals appear only with a service value above zero, whereas ICMSTot and retTrib are
    // always shown.
    if (s.vServ > Currency(0))
        total.filho(QStringLiteral("ISSQNtot"))
            .d("vServ=", s.vServ)
            .d("vBC=", s.vBC)
            .d("vISS=", s.vISS)
            .d("vPIS=", s.vPIS)
            .d("vCOFINS=", s.vCOFINS);
    const TretTrib& r = nfe.Total.retTrib;
    total.filho(QStringLiteral("retTrib"))
        .d("vRetPIS=", r.vRetPIS)
        .d("vRetCOFINS=", r.vRetCOFINS)
        .d("vRetCSLL=", r.vRetCSLL)
        .d("vBCIRRF=", r.vBCIRRF)
        .d("vIRRF=", r.vIRRF)
        .d("vBCRetPrev=", r.vBCRetPrev)
        .d("vRetPrev=", r.vRetPrev);

    const No transp = raiz.filho(QStringLiteral("Transp"));
    const TTransporta& tr = nfe.Transp.Transporta;
    // modFrete belongs to the transport group in the model but is shown as the first leaf of the
    // carrier's node, which exists even with no carrier filled in.
    transp.filho(QStringLiteral("Transporta"))
        .f("modFrete=", ModalidadeFreteToCodigo(nfe.Transp.modFrete))
        .f("CNPJCPF=", tr.CNPJCPF)
        .f("xNome=", tr.xNome)
        .f("IE=", tr.IE)
        .f("xEnder=", tr.xEnder)
        .f("xMun=", tr.xMun)
        .f("UF=", tr.UF);
    const TretTransp& rt = nfe.Transp.retTransp;
    transp.filho(QStringLiteral("retTransp"))
        .d("vServ=", rt.vServ)
        .d("vBCRet=", rt.vBCRet)
        .d("pICMSRet=", rt.pICMSRet)
        .d("vICMSRet=", rt.vICMSRet)
        .f("CFOP=", rt.CFOP)
        .i("cMunFG=", rt.cMunFG);
    veiculo(transp.filho(QStringLiteral("veicTransp")), nfe.Transp.veicTransp);
    // Trailers are siblings of the single vehicle node, which is made even when its fields are
    // empty.
    for (int k = 0; k < nfe.Transp.Reboque.Count(); ++k)
        veiculo(transp.filho(QStringLiteral("Reboque") + posicao(k)), nfe.Transp.Reboque[k]);
    for (int k = 0; k < nfe.Transp.Vol.Count(); ++k) {
        const TVolCollectionItem& v = nfe.Transp.Vol[k];
        const No volume = transp.filho(QStringLiteral("Volume") + posicao(k));
        volume.i("qVol=", v.qVol)
            .f("esp=", v.esp)
            .f("marca=", v.marca)
            .f("nVol=", v.nVol)
            .d("pesoL=", v.pesoL)
            .d("pesoB", v.pesoB);
        // Each seal under the one before it.
        No lacre = volume;
        // lacre starts again at each volume and moves down one level per seal. The name joins the
        // volume's and the seal's positions, so the second volume with two seals gives Lacre002001
        // > Lacre002002.
        for (int l = 0; l < v.Lacres.Count(); ++l) {
            lacre = lacre.filho(QStringLiteral("Lacre") + posicao(k) + posicao(l));
            lacre.f("nLacre=", v.Lacres[l].nLacre);
        }
    }
    const No cobr = raiz.filho(QStringLiteral("Cobr"));
    const TFat& f = nfe.Cobr.Fat;
    cobr.filho(QStringLiteral("Fat"))
        .f("nFat=", f.nFat)
        .d("vOrig=", f.vOrig)
        .d("vDesc=", f.vDesc)
        .d("vLiq=", f.vLiq);
    // Instalments are siblings under "Cobr", next to the "Fat" node and not inside it.
    for (int k = 0; k < nfe.Cobr.Dup.Count(); ++k)
        cobr.filho(QStringLiteral("Duplicata") + posicao(k))
            .f("nDup=", nfe.Cobr.Dup[k].nDup)
            .f("dVenc=", data(nfe.Cobr.Dup[k].dVenc))
            .d("vDup=", nfe.Cobr.Dup[k].vDup);
    const TInfAdic& ia = nfe.InfAdic;
    const No infAdic = raiz.filho(QStringLiteral("InfAdic"));
    infAdic.f("infCpl=", ia.infCpl).f("infAdFisco=", ia.infAdFisco);
    // Both kinds of observation and the processes share the "InfAdic" node; each list has its own
    // prefix and counts from 001.
    for (int k = 0; k < ia.obsCont.Count(); ++k)
        observacao(infAdic.filho(QStringLiteral("obsCont") + posicao(k)), ia.obsCont[k]);
    for (int k = 0; k < ia.obsFisco.Count(); ++k)
        observacao(infAdic.filho(QStringLiteral("obsFisco") + posicao(k)), ia.obsFisco[k]);
    for (int k = 0; k < ia.procRef.Count(); ++k)
        infAdic.filho(QStringLiteral("procRef") + posicao(k))
            .f("nProc=", ia.procRef[k].nProc)
            .f("indProc=", IndicadorProcessoToCodigo(ia.procRef[k].indProc));
    // The state of embarkation decides for this group, and xNEmp for the purchase group below; a
    // purchase with only xPed or xCont filled is not shown.
    if (!nfe.exporta.UFembarq.empty())
        raiz.filho(QStringLiteral("exporta"))
            .f("UFembarq=", nfe.exporta.UFembarq)
            .f("xLocEmbarq=", nfe.exporta.xLocEmbarq);
    if (!nfe.compra.xNEmp.empty())
        raiz.filho(QStringLiteral("compra"))
            .f("xNEmp=", nfe.compra.xNEmp)
            .f("xPed=", nfe.compra.xPed)
            .f("xCont=", nfe.compra.xCont);
}

}  // namespace

// Clearing deletes the old items, so any pointer kept to one is dead afterwards and selection and
// expansion are lost. Notes are added in collection order, and an empty collection leaves an empty
// tree. Like other widget work in Qt, it must run on the GUI thread.
void MostrarNFeEmArvore(QTreeWidget& arvore, TNotasFiscais& notas) {
    arvore.clear();
    for (int k = 0; k < notas.Count(); ++k) nota(arvore, notas[k].NFe());
}

}  // namespace zv
