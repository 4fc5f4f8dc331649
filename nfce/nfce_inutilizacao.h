// "Inutilizar Numeração": numbers of the station's series voided at the
// authority, with every answer that says what a number is settled on the
// number's row, so that a number is offered for voiding only while it may
// still be voided:
//   102  voided: "INUTILIZADA" with the voiding's protocol;
//   256  a number of the range is voided already (a voiding whose answer
//        was lost and was sent again): the range is asked number by number
//        and a number so answered is "INUTILIZADA";
//   241  a number of the range is used at the authority: number by number,
//        and a number so answered carries a note there. The key the number
//        was built with is consulted: the station's own note found
//        authorised, denied or cancelled takes that state with its
//        protocol; otherwise another note holds the number ("OUTRA NOTA",
//        spent);
//   any other answer changes nothing and is said.
//
//   const ResultadoDaInutilizacao r = inutilizarNumeros(console, db, serie, 7, 9, motivo);
#pragma once

#include <QString>
#include <QStringList>

#include "nfce/nfce_console.h"
#include "nfce/nfce_numbering.h"

namespace zv {

class Database;

struct ResultadoDaInutilizacao {
    // One line per number or range settled, for the operator.
    QStringList resolvidos;
    // The authority refused the voiding for another reason (its code and
    // reason, with the number when it came for one): the numbers stay as
    // they were.
    int cStatRecusa = 0;
    QString motivoRecusa;
    // The whole range voided by one voiding.
    bool faixaInteira = false;
    // The last answer voided numbers (its receipt can be printed).
    bool inutilizou = false;
    QString protocolo;  // of the last voiding done
    QString arquivo;    // its processed voiding
};

// Voids `de` to `ate` (the reason at least 15 characters). A call without
// answer throws: what was settled before it stays, the rest stays to void.
ResultadoDaInutilizacao inutilizarNumeros(NFCeConsole& console, Database& db, const SerieNFCe& serie, int de,
                                          int ate, const QString& justificativa);

}  // namespace zv
