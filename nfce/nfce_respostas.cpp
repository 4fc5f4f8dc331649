/*
 * Prepares an authority's answer for saving and for display. The two views, indented text and
 * tree, share percorrer, which bounds the document, reads it token by token and hands each token
 * to the caller's function. Since tokens are handed over before the end is known to be well
 * formed, each caller discards what it built when percorrer returns false.
 */
#include "nfce/nfce_respostas.h"

#include <QDir>
#include <QSaveFile>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/parse_bounds.h"

namespace zv {

QString comDeclaracaoXml(const QString& texto) {
    if (texto.trimmed().startsWith(QLatin1String("<?xml"))) return texto;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + texto;
}

QString semAssinaturas(QString texto) {
    static const QString abre = QStringLiteral("<Signature");
    static const QString fecha = QStringLiteral("</Signature>");
    // After a removal the text has closed up, so the search goes on from the same index, where the
    // next signature may now begin.
    for (qsizetype inicio = texto.indexOf(abre); inicio >= 0; inicio = texto.indexOf(abre, inicio)) {
        const qsizetype fim = texto.indexOf(fecha, inicio);
        // An element never closed is left as it is; without this stop the loop would find it again
        // for ever.
        if (fim < 0) break;
        texto.remove(inicio, fim + fecha.size() - inicio);
    }
    return texto;
}

QString gravarRespostaXml(const QString& texto, const QString& pasta) {
    const QString caminho = QDir(pasta).filePath(QStringLiteral("temp.xml"));
    QSaveFile arquivo(caminho);
    const QByteArray bytes = comDeclaracaoXml(texto).toUtf8();
    // QSaveFile replaces the old file only at commit, so a failed write leaves the previous
    // temp.xml untouched.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw EZvException("Não foi possível gravar " + caminho.toStdString() + ": " +
                           arquivo.errorString().toStdString());
    return caminho;
}

namespace {

// Reads the document token by token; false when it is no well-formed XML
// or declares a document type (whose entities this never expands).
template <typename F>
bool percorrer(const QString& texto, F&& porToken) {
    // Bounded before it is read: the reader checks each attribute against
    // the others of its element.
    if (!xmlBeyondBounds(texto.toStdString()).empty()) return false;
    // On malformed input the reader yields an Invalid token, which is still passed on, and then
    // reports its end.
    QXmlStreamReader leitor(texto);
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.tokenType() == QXmlStreamReader::DTD) return false;
        porToken(leitor);
    }
    return !leitor.hasError();
}

}  // namespace

QString xmlIndentado(const QString& texto) {
    QString saida;
    QXmlStreamWriter escritor(&saida);
    escritor.setAutoFormatting(true);
    escritor.setAutoFormattingIndent(2);
    const bool ok = percorrer(comDeclaracaoXml(texto), [&](QXmlStreamReader& leitor) {
        // Blanks between elements are dropped, or they would be written as text and spoil the
        // writer's own indentation.
        if (leitor.isCharacters() && leitor.isWhitespace()) return;
        escritor.writeCurrentToken(leitor);
    });
    return ok ? saida : texto;
}

void MostrarRetornoEmArvore(QTreeWidget& arvore, const QString& texto) {
    arvore.setUpdatesEnabled(false);
    arvore.clear();
    // The elements still open, innermost last. For <a><b>x</b></a>, a goes to the top level, b
    // under a and x under b; each end tag pops one.
    std::vector<QTreeWidgetItem*> pais;
    QTreeWidgetItem* raiz = nullptr;
    auto novo = [&](const QString& rotulo) {
        auto* item = pais.empty() ? new QTreeWidgetItem(&arvore) : new QTreeWidgetItem(pais.back());
        item->setText(0, QLatin1Char(' ') + rotulo);
        if (!raiz) raiz = item;
        return item;
    };
    const bool ok = percorrer(semAssinaturas(texto), [&](QXmlStreamReader& leitor) {
        switch (leitor.tokenType()) {
            case QXmlStreamReader::StartElement:
                pais.push_back(novo(leitor.name().toString()));
                break;
            case QXmlStreamReader::EndElement:
                if (!pais.empty()) pais.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (!leitor.isWhitespace() && !pais.empty()) novo(leitor.text().toString());
                break;
            case QXmlStreamReader::Comment:
                if (!pais.empty()) novo(leitor.text().toString());
                break;
            default:
                break;
        }
    });
    if (!ok) arvore.clear();
    arvore.setUpdatesEnabled(true);
    // raiz may be used only when ok: clear() has deleted its item otherwise.
    if (ok && raiz) arvore.scrollToItem(raiz);
}

}  // namespace zv
