// The station's own note files: what the counter may hand out as a note
// (the attachment of "Enviar e-mail"). A sale's note file is a path kept on
// the sale's row, and a row may hold a path it was never given by this
// station (data from elsewhere, an old import): only a file named as a note
// ("<the 44 digits of its key>-nfe.xml") that lies, links resolved, in the
// folders this station writes its notes to, and has no other name, is taken.
#pragma once

#include <QString>

namespace zv {

struct NFCeSettings;

// The note file `arquivo` names, its links resolved once, when it is a note
// file of this station's note folders: the settings' NFe folder
// (Arquivos/PathNFe), the folder of the saved files (Geral/PathSalvar;
// empty: the station's "Docs"), each with its subfolders, or the station's
// "NFCe" folder. Empty when it is not, and for a file with more than one
// name (a hard link: the same file may also lie anywhere else). The path
// returned is the one checked: it is the one to hand on.
QString notaDaPastaDaEstacao(const QString& arquivo, const NFCeSettings& s);

// "O arquivo ... não é uma nota desta estação ..." for a file refused by
// notaDaPastaDaEstacao.
QString arquivoNaoEhNotaDaEstacao(const QString& arquivo);

}  // namespace zv
