// The console's document tree: the PIS and COFINS groups of an item show
// the fields their CST uses, under their own labels, and the ST groups all;
// the item's declarations, vehicle, medicines, weapons and fuel, the
// carrier's groups with the seal chain, the observations and the optional
// groups each where the note puts them.
#include <QLocale>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "nfce/nfe_arvore.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"

namespace zv::test {
namespace {

// The labels under the first node called `grupo`, in order.
QStringList rotulos(QTreeWidget& arvore, const QString& grupo) {
    // The match is on the whole text at any depth, and only the first node found is read, so in a
    // tree of several items a bare group name gives the first item's group.
    const auto nos = arvore.findItems(grupo, Qt::MatchExactly | Qt::MatchRecursive);
    // A missing group gives this marker, while a group without children gives an empty list, so a
    // test can tell the two apart.
    if (nos.isEmpty()) return {QStringLiteral("(sem grupo)")};
    QStringList r;
    // Only direct children are read, and the value is cut off: "vPIS=2" gives "vPIS". A child
    // without an equals sign keeps its whole text.
    for (int k = 0; k < nos[0]->childCount(); ++k)
        r << nos[0]->child(k)->text(0).section(QLatin1Char('='), 0, 0);
    return r;
}

TEST(NFeArvore, PisAndCofinsShowTheFieldsOfTheirCst) {
    // Each string lists the expected labels in order, joined by commas. CST 01 and 02 show base
    // and percentage, 03 quantity and unit rate, 99 both pairs, and 49 nothing but the CST itself.
    struct {
        TpcnCstPis pis;
        TpcnCstCofins cofins;
        const char* camposPis;
        const char* camposCofins;
    } cases[] = {
        {pis01, cof01, "CST,vBC,pPIS,vPIS", "CST,vBC,pCOFINS,vCOFINS"},
        {pis02, cof02, "CST,vBC,pPIS,vPIS", "CST,vBC,pCOFINS,vCOFINS"},
        {pis03, cof03, "CST,qBCProd,vAliqProd,vPIS", "CST,qBCProd,vAliqProd,vCOFINS"},
        {pis99, cof99, "CST,vBC,pPIS,qBCProd,vAliqProd,vPIS", "CST,vBC,pCOFINS,qBCProd,vAliqProd,vCOFINS"},
        {pis49, cof49, "CST", "CST"},
    };
    for (const auto& c : cases) {
        // A new component for each case keeps the tree to one note with one item, so the first PIS
        // group found is the one of this case.
        TZvNFe componente;
        TImposto& imposto = componente.NotasFiscais().Add().NFe().Det.New().Imposto;
        imposto.PIS.CST = c.pis;
        imposto.COFINS.CST = c.cofins;
        QTreeWidget arvore;
        MostrarNFeEmArvore(arvore, componente.NotasFiscais());
        // Comparing the joined text checks the names, their order and their number at once.
        EXPECT_EQ(rotulos(arvore, QStringLiteral("PIS")).join(QLatin1Char(',')), QLatin1String(c.camposPis));
        EXPECT_EQ(rotulos(arvore, QStringLiteral("COFINS")).join(QLatin1Char(',')),
                  QLatin1String(c.camposCofins));
        EXPECT_EQ(rotulos(arvore, QStringLiteral("PISST")), QStringList{QStringLiteral("(sem grupo)")})
            << "no ST base, no ST group";
    }
}

TEST(NFeArvore, TheStGroupsShowEveryFieldWhenTheyHaveABase) {
    TZvNFe componente;
    TImposto& imposto = componente.NotasFiscais().Add().NFe().Det.New().Imposto;
    // The two ST groups spell the base differently, vBc here and vBC in COFINSST. The labels keep
    // each spelling, so the expected lists must as well.
    imposto.PISST.vBc = Currency(100);
    imposto.PISST.vPIS = Currency(2);
    // Only the base is set here, yet the group is expected to list all five fields, those left at
    // zero included.
    imposto.COFINSST.vBC = Currency(100);
    QTreeWidget arvore;
    MostrarNFeEmArvore(arvore, componente.NotasFiscais());
    EXPECT_EQ(rotulos(arvore, QStringLiteral("PISST")),
              (QStringList{"vBc", "pPis", "qBCProd", "vAliqProd", "vPIS"}));
    EXPECT_EQ(rotulos(arvore, QStringLiteral("COFINSST")),
              (QStringList{"vBC", "pCOFINS", "qBCProd", "vAliqProd", "vCOFINS"}));
    // The whole text has to match, so this also fixes how the value is written: "2", without
    // trailing zeros, and in one place of the tree.
    EXPECT_EQ(arvore.findItems(QStringLiteral("vPIS=2"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

// The path of a node from the top: "NFe1/Produto001/DI001".
QString caminho(const QTreeWidgetItem* no) {
    QStringList partes;
    // Climbs until parent() is null at the top-level item. A null start gives an empty path, so
    // looking up a missing node fails the comparison and does not crash.
    for (; no; no = no->parent()) partes.prepend(no->text(0));
    return partes.join(QLatin1Char('/'));
}

// Gives the first node with exactly this text, or null. "DI001" does not find "LADI001", because
// the whole text must match.
QTreeWidgetItem* no(QTreeWidget& arvore, const QString& nome) {
    const auto nos = arvore.findItems(nome, Qt::MatchExactly | Qt::MatchRecursive);
    return nos.isEmpty() ? nullptr : nos[0];
}

TEST(NFeArvore, TheItemGroupsStandUnderTheirItem) {
    TZvNFe componente;
    TNFe& nfe = componente.NotasFiscais().Add().NFe();
    nfe.infNFe.ID = "NFe1";
    // Four items, so that a suffix taken from the item's number (004) differs from one that counts
    // within the item (001, 002).
    for (int i = 0; i < 4; ++i) nfe.Det.New();
    TProd& p = nfe.Det[3].Prod;  // the fourth item
    TDICollectionItem& di1 = p.DI.New();
    di1.nDi = "DI-1";
    di1.adi.New().nAdicao = 7;
    di1.adi.New().nAdicao = 8;
    p.DI.New();  // no number: it and everything after it are not shown
    p.DI.New().nDi = "DI-3";
    p.veicProd.chassi = "9BWZZZ377VT004251";
    p.veicProd.anoMod = 2024;
    p.med.New().nLote = "L1";
    p.med.New().nLote = "L2";
    p.arma.New().nSerie = "A1";
    p.comb.cProdANP = 210203001;
    // This value brings up ICMSInter; ICMSCons gets none and is expected to be absent, whereas
    // CIDE and ICMSComb are expected although nothing is set in them.
    p.comb.ICMSInter.vBCICMSSTDest = Currency(10);
    // Index 2 is the third item, which the tree calls Produto003.
    nfe.Det[2].Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
    nfe.Det[2].Imposto.ISSQN.vBC = Currency(50);
    QTreeWidget arvore;
    MostrarNFeEmArvore(arvore, componente.NotasFiscais());

    // In these names DI, LADI, Medicamento and Arma are numbered within their parent, while the
    // fuel's subgroups carry the item's number: CIDE004 belongs to Produto004.
    const struct {
        const char* nome;
        const char* caminho;  // empty: not in the tree
    } casos[] = {
        {"DI001", "NFe1/Produto004/DI001"},
        {"LADI002", "NFe1/Produto004/DI001/LADI002"},
        {"DI002", ""},
        {"DI003", ""},
        {"Veiculo", "NFe1/Produto004/Veiculo"},
        {"Medicamento002", "NFe1/Produto004/Medicamento002"},
        {"Arma001", "NFe1/Produto004/Arma001"},
        {"Combustivel", "NFe1/Produto004/Combustivel"},
        {"CIDE004", "NFe1/Produto004/Combustivel/CIDE004"},
        {"ICMSComb004", "NFe1/Produto004/Combustivel/ICMSComb004"},
        {"ICMSInter004", "NFe1/Produto004/Combustivel/ICMSInter004"},
        {"ICMSCons004", ""},
        {"ISSQN", "NFe1/Produto003/Imposto/ISSQN"},
    };
    for (const auto& c : casos) {
        QTreeWidgetItem* n = no(arvore, QString::fromLatin1(c.nome));
        // An absent node gives an empty string, which equals the empty path in the table; a node
        // that is present has a path of at least its own name, so an unexpected one fails.
        EXPECT_EQ(n ? caminho(n) : QString(), QLatin1String(c.caminho)) << c.nome;
    }
    EXPECT_EQ(rotulos(arvore, QStringLiteral("LADI001")),
              (QStringList{"nAdicao", "nSeqAdi", "cFabricante", "vDescDI"}));
    EXPECT_TRUE(no(arvore, QStringLiteral("anoMod=2024")));
    EXPECT_TRUE(no(arvore, QStringLiteral("nLote=L2")));
    // The service item has no ICMS group; the others keep theirs.
    const QTreeWidgetItem* servico = no(arvore, QStringLiteral("Produto003"));
    // Imposto is taken by position, as the item's last child; the assertion below confirms it
    // before its first child is read.
    const QTreeWidgetItem* imposto = servico->child(servico->childCount() - 1);
    ASSERT_EQ(imposto->text(0), QStringLiteral("Imposto"));
    EXPECT_EQ(imposto->child(0)->text(0), QStringLiteral("ISSQN"));
    // Four items less the one with ISSQN leave three. The exact match keeps ICMSComb004 and
    // ICMSInter004 out of the count.
    EXPECT_EQ(arvore.findItems(QStringLiteral("ICMS"), Qt::MatchExactly | Qt::MatchRecursive).size(), 3);
}

TEST(NFeArvore, TransportSealsObservationsAndTheOptionalGroups) {
    // The first pass leaves the optional groups empty and expects them absent; the second fills
    // them and expects them present.
    for (const bool preenchidos : {false, true}) {
        TZvNFe componente;
        TNFe& nfe = componente.NotasFiscais().Add().NFe();
        nfe.infNFe.ID = "NFe1";
        TVolCollectionItem& vol = nfe.Transp.Vol.New();
        vol.Lacres.New().nLacre = "S1";
        vol.Lacres.New().nLacre = "S2";
        nfe.Transp.Reboque.New().placa = "ABC1234";
        nfe.InfAdic.obsCont.New().xCampo = "Campo";
        nfe.InfAdic.obsFisco.New().xTexto = "Texto";
        nfe.InfAdic.procRef.New().nProc = "123";
        // One filled field in each group is enough for it to be shown.
        if (preenchidos) {
            nfe.Avulsa.CNPJ = "11222333000181";
            nfe.exporta.UFembarq = "SP";
            nfe.compra.xNEmp = "EMP-9";
        }
        QTreeWidget arvore;
        MostrarNFeEmArvore(arvore, componente.NotasFiscais());
        // These are expected in both passes, including Transporta and retTransp, in which nothing
        // is set.
        for (const char* fixo : {"Transporta", "retTransp", "veicTransp", "Reboque001", "Volume001",
                                 "obsCont001", "obsFisco001", "procRef001"})
            EXPECT_TRUE(no(arvore, QString::fromLatin1(fixo))) << fixo;
        // The seals form a chain: the second hangs under the first, not beside it. The name holds
        // the volume's number and then the seal's, 001 and 002.
        EXPECT_EQ(caminho(no(arvore, QStringLiteral("Lacre001002"))),
                  QStringLiteral("NFe1/Transp/Volume001/Lacre001001/Lacre001002"));
        EXPECT_EQ(rotulos(arvore, QStringLiteral("retTransp")),
                  (QStringList{"vServ", "vBCRet", "pICMSRet", "vICMSRet", "CFOP", "cMunFG"}));
        EXPECT_TRUE(no(arvore, QStringLiteral("xCampo=Campo")));
        // indProc is not set above, so this is its default value, shown all the same.
        EXPECT_TRUE(no(arvore, QStringLiteral("indProc=0")));
        for (const char* opcional : {"Avulsa", "exporta", "compra"})
            EXPECT_EQ(no(arvore, QString::fromLatin1(opcional)) != nullptr, preenchidos) << opcional;
        if (preenchidos) {
            // In the note's order: Avulsa after Emit, exporta and compra last.
            QTreeWidgetItem* raiz = arvore.topLevelItem(0);
            // The direct children of the note are compared as a whole, so a group that is added,
            // missing or moved fails here.
            QStringList grupos;
            for (int k = 0; k < raiz->childCount(); ++k) grupos << raiz->child(k)->text(0);
            EXPECT_EQ(grupos, (QStringList{"ID= NFe1", "procNFe", "Ide", "Emit", "Avulsa", "Dest", "Total",
                                           "Transp", "Cobr", "InfAdic", "exporta", "compra"}));
        }
    }
}

// On a Brazilian station the values are written with the decimal comma and
// no thousands separator: 123456,78, never 123.456,78.
TEST(NFeArvore, DecimalsCarryNoThousandsSeparator) {
    // A default-constructed QLocale copies the current default, which is put back once the tree is
    // built. The default is shared by the whole process and would otherwise reach later tests.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TZvNFe componente;
    TNFe& nfe = componente.NotasFiscais().Add().NFe();
    TProd& p = nfe.Det.New().Prod;
    p.qCom = *Currency::parse("1500.5");
    p.vUnCom = 82.2794;
    p.vProd = *Currency::parse("123456.78");
    // A whole amount, expected without decimals or separators: 1234567, not 1.234.567 or
    // 1234567,00.
    nfe.Total.ICMSTot.vNF = *Currency::parse("1234567");
    QTreeWidget arvore;
    MostrarNFeEmArvore(arvore, componente.NotasFiscais());
    QLocale::setDefault(antes);
    for (const char* texto : {"qCom=1500,5", "vUnCom=82,2794", "vProd=123456,78", "vNF=1234567"})
        EXPECT_FALSE(arvore.findItems(QString::fromLatin1(texto), Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
            << texto;
    // Looks for the text anywhere in a node, so 123.456,78 would be caught under any label.
    EXPECT_TRUE(arvore.findItems(QStringLiteral("123.456"), Qt::MatchContains | Qt::MatchRecursive).isEmpty());
}

}  // namespace
}  // namespace zv::test
