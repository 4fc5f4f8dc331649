// What the NFC-e console shows of an authority's answer: the XML text as a
// document of its own ("temp.xml" in the station folder, laid out with its
// elements indented for the "XML Resposta" page) and as a tree of its nodes
// without the signatures (the "RetornoConsulta NFe 2.01" page).
//
//   const QString arquivo = zv::gravarRespostaXml(console.memoRespWS);
//   zv::MostrarRetornoEmArvore(*ui->TreeViewRetornoConsulta, console.memoResp);
#pragma once

#include <QString>

class QTreeWidget;

namespace zv {

// The text with an XML declaration in front when it has none.
QString comDeclaracaoXml(const QString& texto);
// The text with every element "Signature" taken out (from "<Signature" to
// its closing tag, as often as there is one).
QString semAssinaturas(QString texto);
// The text (with its declaration) written as "temp.xml" in `pasta`,
// replacing it; its path. Throws EZvException when it cannot be written.
QString gravarRespostaXml(const QString& texto, const QString& pasta);
// The document laid out one element per line, indented; the text itself
// when it does not read as XML (or declares a document type).
QString xmlIndentado(const QString& texto);
// The answer's nodes as a tree, from the document element down: an element
// shows its name, a text, character-data or comment node its text, each
// after one blank; signatures left out. A text that does not read as XML
// (or declares a document type) leaves the tree empty.
void MostrarRetornoEmArvore(QTreeWidget& arvore, const QString& texto);

}  // namespace zv
