/*
 * Decides whether a chosen path is one of this station's note files. notaDaPastaDaEstacao resolves
 * the path, then checks the kind of file, its name and its folder, and returns the resolved path,
 * or an empty string at the first test that fails. arquivoNaoEhNotaDaEstacao builds the message
 * for a refusal.
 */
#include "nfce/pasta_das_notas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "nfce/nfce_settings.h"
#include "platform/core/station_folder.h"
#include "platform/station.h"

#include <sys/stat.h>

namespace zv {

namespace {

// arquivo must already be canonical, as only the folder is resolved here. A folder that is unset
// or doesn't exist contains nothing.
bool dentroDe(const QString& arquivo, const QString& pasta) {
    if (pasta.trimmed().isEmpty()) return false;
    const QString raiz = QFileInfo(pasta.trimmed()).canonicalFilePath();
    // The added slash keeps "/x/Docs2/a.xml" from matching "/x/Docs"; subfolders at any depth do
    // match.
    return !raiz.isEmpty() && arquivo.startsWith(raiz + QLatin1Char('/'));
}

}  // namespace

QString notaDaPastaDaEstacao(const QString& arquivo, const NFCeSettings& s) {
    if (arquivo.trimmed().isEmpty()) return {};
    // The file itself, links resolved once: a link named as a note is what
    // it points to, and what is checked from here on is that path alone.
    const QString real = QFileInfo(arquivo.trimmed()).canonicalFilePath();
    // canonicalFilePath is empty when the file doesn't exist.
    if (real.isEmpty()) return {};
    struct stat st {};
    // A second hard link is another name for the same file that resolving links can't reveal,
    // hence the count of one.
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return {};
    static const QRegularExpression nome(QStringLiteral("^\\d{44}-nfe\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!nome.match(QFileInfo(real).fileName()).hasMatch()) return {};
    const QString salvar = s.geral.pathSalvar.trimmed().isEmpty()
                               ? QDir(QString::fromStdString(stationFolder())).filePath(QStringLiteral("Docs"))
                               : s.geral.pathSalvar;
    const bool nossa = dentroDe(real, s.arquivos.pathNFe) || dentroDe(real, salvar) ||
                       dentroDe(real, stationPath(QStringLiteral("NFCe")));
    // Use this result instead of the original argument: it is the path the checks were made on.
    return nossa ? real : QString();
}

QString arquivoNaoEhNotaDaEstacao(const QString& arquivo) {
    return QStringLiteral("O arquivo \"%1\" não é uma nota desta estação (um arquivo <chave>-nfe.xml da pasta "
                          "das notas): nada foi enviado. Escolha a venda de novo ou gere a nota nesta estação.")
        .arg(arquivo.trimmed().left(200));
}

}  // namespace zv
