// What the console makes of an authority's answer: the document given its
// declaration and written as "temp.xml", laid out indented, and shown as a
// tree of its nodes without the signatures; text that is no XML, or that
// declares a document type, is never read as one.
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "nfce/nfce_respostas.h"
#include "platform/core/exceptions.h"

namespace zv::test {
namespace {

const QString kResposta = QStringLiteral(
    "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>100</cStat>"
    "<protNFe><infProt><nProt>141240000000001</nProt></infProt>"
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>x</SignedInfo></Signature></protNFe>"
    "<!-- registro --><Signature><SignatureValue>y</SignatureValue></Signature></retConsSitNFe>");

// The tree as indented lines, two blanks a level.
QStringList linhas(QTreeWidget& arvore) {
    QStringList r;
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* n, int nivel) {
        r << QString(nivel * 2, QLatin1Char(' ')) + n->text(0);
        for (int k = 0; k < n->childCount(); ++k) add(n->child(k), nivel + 1);
    };
    for (int k = 0; k < arvore.topLevelItemCount(); ++k) add(arvore.topLevelItem(k), 0);
    return r;
}

TEST(NFCeRespostas, TheAnswerTreeHasEveryNodeButTheSignatures) {
    QTreeWidget arvore;
    MostrarRetornoEmArvore(arvore, kResposta);
    EXPECT_EQ(linhas(arvore),
              (QStringList{" retConsSitNFe", "   tpAmb", "     2", "   cStat", "     100", "   protNFe",
                           "     infProt", "       nProt", "         141240000000001", "    registro "}));
    // Text that is no XML leaves the tree empty, as does a document type
    // (whose entities would otherwise be expanded).
    for (const QString& ruim :
         {QStringLiteral("<a><b></a>"),
          QStringLiteral("<!DOCTYPE a [<!ENTITY e \"eeeeeeeeee\">]><a>&e;&e;&e;</a>")}) {
        MostrarRetornoEmArvore(arvore, ruim);
        EXPECT_EQ(arvore.topLevelItemCount(), 0) << ruim.toStdString();
    }
}

TEST(NFCeRespostas, TheAnswerBecomesADocumentOfItsOwn) {
    EXPECT_EQ(comDeclaracaoXml(QStringLiteral("<a/>")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"));
    EXPECT_EQ(comDeclaracaoXml(QStringLiteral("<?xml version=\"1.0\"?><a/>")),
              QStringLiteral("<?xml version=\"1.0\"?><a/>"));
    EXPECT_EQ(
        semAssinaturas(QStringLiteral("<a><Signature>1</Signature><b/><Signature x=\"2\">2</Signature></a>")),
        QStringLiteral("<a><b/></a>"));

    QTemporaryDir pasta;
    const QString arquivo = gravarRespostaXml(QStringLiteral("<a>ção</a>"), pasta.path());
    EXPECT_EQ(arquivo, pasta.filePath(QStringLiteral("temp.xml")));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ção</a>"));
    f.close();
    gravarRespostaXml(QStringLiteral("<b/>"), pasta.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("<b/>")) << "replaced";
    EXPECT_THROW(gravarRespostaXml(QStringLiteral("<a/>"), pasta.filePath(QStringLiteral("nao/existe"))),
                 EZvException);

    const QString indentado = xmlIndentado(QStringLiteral("<a><b>1</b><c/></a>"));
    EXPECT_TRUE(indentado.contains(QStringLiteral("\n  <b>1</b>\n  <c/>\n</a>"))) << indentado.toStdString();
    EXPECT_EQ(xmlIndentado(QStringLiteral("não é xml")), QStringLiteral("não é xml"));
}

}  // namespace
}  // namespace zv::test
