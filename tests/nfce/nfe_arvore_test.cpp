// The console's document tree: the PIS and COFINS groups of an item show
// the fields their CST uses, under their own labels, and the ST groups all.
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
    const auto nos = arvore.findItems(grupo, Qt::MatchExactly | Qt::MatchRecursive);
    if (nos.isEmpty()) return {QStringLiteral("(sem grupo)")};
    QStringList r;
    for (int k = 0; k < nos[0]->childCount(); ++k)
        r << nos[0]->child(k)->text(0).section(QLatin1Char('='), 0, 0);
    return r;
}

TEST(NFeArvore, PisAndCofinsShowTheFieldsOfTheirCst) {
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
        TZvNFe componente;
        TImposto& imposto = componente.NotasFiscais().Add().NFe().Det.New().Imposto;
        imposto.PIS.CST = c.pis;
        imposto.COFINS.CST = c.cofins;
        QTreeWidget arvore;
        MostrarNFeEmArvore(arvore, componente.NotasFiscais());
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
    imposto.PISST.vBc = Currency(100);
    imposto.PISST.vPIS = Currency(2);
    imposto.COFINSST.vBC = Currency(100);
    QTreeWidget arvore;
    MostrarNFeEmArvore(arvore, componente.NotasFiscais());
    EXPECT_EQ(rotulos(arvore, QStringLiteral("PISST")),
              (QStringList{"vBc", "pPis", "qBCProd", "vAliqProd", "vPIS"}));
    EXPECT_EQ(rotulos(arvore, QStringLiteral("COFINSST")),
              (QStringList{"vBC", "pCOFINS", "qBCProd", "vAliqProd", "vCOFINS"}));
    EXPECT_EQ(arvore.findItems(QStringLiteral("vPIS=2"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

}  // namespace
}  // namespace zv::test
