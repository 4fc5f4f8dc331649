// The authority takes a note issued in offline contingency up to 24 hours
// after its issue. The notes of the station's series still in contingency
// whose time is nearly up (12 hours or less left) or already up are told at
// the login and when the console opens, each with its number, its sale and
// the moment it must reach the authority, and what to do: send them now.
//
//   const auto notas = contingenciasPertoDoPrazo(db, serieNFCeDaEstacao(), currentDateTime());
//   if (const QString aviso = avisoDoPrazoDaContingencia(notas); !aviso.isEmpty()) dialogs::warning(aviso);
#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

#include "nfce/nfce_numbering.h"

namespace zv {

class Database;

inline constexpr int kPrazoDaContingenciaHoras = 24;
inline constexpr int kAvisoDaContingenciaHoras = 12;

struct ContingenciaNoPrazo {
    int numero = 0;
    qint64 venda = 0;
    QDateTime emitida;  // the note's dhEmi
    QDateTime prazo;    // emitida + 24 h
};

// The series' notes in contingency ("CONTINGENCIA") whose deadline is 12
// hours or less after `agora` (or already past), in order of their
// deadlines. A note whose issue cannot be read from its XML is left out.
std::vector<ContingenciaNoPrazo> contingenciasPertoDoPrazo(Database& db, const SerieNFCe& s,
                                                           const QDateTime& agora);

// The warning for those notes (empty for none), with `agora` to say which
// are late already.
QString avisoDoPrazoDaContingencia(const std::vector<ContingenciaNoPrazo>& notas, const QDateTime& agora);

// The warning for the station's series now (DM1's database, the station's
// clock), shown when there is one; its text (empty for none). A database
// that cannot be read now shows nothing: the send says what is wrong.
QString avisarPrazoDaContingencia();

}  // namespace zv
