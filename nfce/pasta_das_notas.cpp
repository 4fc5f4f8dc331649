#include "nfce/pasta_das_notas.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "nfce/nfce_settings.h"
#include "platform/core/station_folder.h"
#include "platform/station.h"

namespace zv {

namespace {

bool dentroDe(const QString& arquivo, const QString& pasta) {
    if (pasta.trimmed().isEmpty()) return false;
    const QString raiz = QFileInfo(pasta.trimmed()).canonicalFilePath();
    return !raiz.isEmpty() && arquivo.startsWith(raiz + QLatin1Char('/'));
}

}  // namespace

bool notaDaPastaDaEstacao(const QString& arquivo, const NFCeSettings& s) {
    if (arquivo.trimmed().isEmpty()) return false;
    const QFileInfo info(arquivo.trimmed());
    // The file itself, links resolved: a link named as a note is what it points to.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile()) return false;
    static const QRegularExpression nome(QStringLiteral("^\\d{44}-nfe\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!nome.match(QFileInfo(real).fileName()).hasMatch()) return false;
    const QString salvar = s.geral.pathSalvar.trimmed().isEmpty()
                               ? QDir(QString::fromStdString(stationFolder())).filePath(QStringLiteral("Docs"))
                               : s.geral.pathSalvar;
    return dentroDe(real, s.arquivos.pathNFe) || dentroDe(real, salvar) ||
           dentroDe(real, stationPath(QStringLiteral("NFCe")));
}

QString arquivoNaoEhNotaDaEstacao(const QString& arquivo) {
    return QStringLiteral("O arquivo \"%1\" não é uma nota desta estação (um arquivo <chave>-nfe.xml da pasta "
                          "das notas): nada foi enviado. Escolha a venda de novo ou gere a nota nesta estação.")
        .arg(arquivo.trimmed().left(200));
}

}  // namespace zv
