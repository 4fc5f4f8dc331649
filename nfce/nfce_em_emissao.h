// The NFC-e numbers left "EM EMISSAO" past their send's deadline: a station
// that stopped (killed, its power cut) or lost its link while its note was
// on its way to the authority never heard the answer, and the number, its
// sale and the note stay in issue. Each one is settled with the authority,
// consulted by the note's access key (from the note's file on this station,
// or made from what the number's row keeps: issuer, series, number, day and
// random code):
//   - authorised: the number "AUTORIZADA" with its key, protocol and XML;
//     the sale waiting for it takes the note ("NFCE ENVIADA"), its
//     receivables the number;
//   - denied: the number "DENEGADA", the sale "NFCE DENEGADA";
//   - not at the authority: the number is voided there ("INUTILIZADA"; kept
//     "INUTILIZAR" for the console when the voiding is refused) and the sale
//     goes back to be received, without a note;
//   - no answer: the number stays in issue, settled at the next try.
// The cashier is told each one, by the sale it was.
//
// The send's deadline is the console's: the wait for an answer (TimeOut)
// for every try of the send and of its consult, and a minute more.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

#include "nfce/nfce_console.h"

namespace zv {

struct AcertoDeNumero {
    int numero = 0;
    qint64 venda = 0;
    QString texto;  // what the cashier reads
};

// How long after its number was taken a note may still be on its way.
qint64 prazoDoEnvioMs(const NFCeSettings& settings);

// Settles the numbers of the station's series taken before `agora` less the
// send's deadline and still "EM EMISSAO". Nothing is asked or shown.
std::vector<AcertoDeNumero> acertarNumerosEmEmissao(NFCeConsole& console, const QDateTime& agora);

// The same with the station's console and clock, what was settled told to
// the cashier in one box; nothing when the station issues no NFC-e or no
// number waits. Failures are told, never raised.
void acertarNumerosEmEmissaoEAvisar();

}  // namespace zv
