// What a cancelled NFC-e does to its sale: a note is cancelled only with
// the reversal of its sale, asked (and approved) before the authority is
// asked, and recorded with the cancellation in one transaction once the
// authority has registered it. The sale and its number are marked
// cancelled and the sale's processes reversed: its payment lines are
// deleted, its stock goes back to the location it left, its receivables
// are deleted, each one already received giving a bank debit of its value,
// the prepaid credit it took goes back to its card, the advances that
// paid a tab are reversed with it, and a discount the sale took from the
// customer's promotional credit (a sale marked "NCNB") is given back to
// that credit; the cash it gives back leaves the drawer of the register
// that took it, which must hold it. The sale row and its items stay, with
// their number: a sale with an NFC-e is never deleted.
//
//   CancelamentoDaNota c{venda, serie, numero, {}, opcoes};
//   if (QString r = estornoRecusadoAgora(db, c); !r.isEmpty()) ... // nothing sent
//   c.evento = console.cancelarNota(...);                             // the authority
//   guardarCancelamentoPendente(c);  // kept until it is recorded
//   gravarCancelamento(db, c);       // one transaction
//   descartarCancelamentoPendente(c.venda);
//
// A cancellation whose record fails (the database away, another station's
// withdrawal meanwhile) stays in the station's file of pending ones and is
// recorded by itself: at start-up and by a timer (vigiarCancelamentosPendentes).
#pragma once

#include <QString>

#include <vector>

#include "nfce/nfce_console.h"
#include "nfce/nfce_numbering.h"
#include "platform/core/currency.h"

class QObject;

namespace zv {

class Database;

// The sale "NFCE CANCELADA", its number "CANCELADA" with the event's
// protocol, the history line; in one transaction.
void registrarCancelamento(Database& db, qint64 venda, const SerieNFCe& serie, int numero,
                           const ResultadoEvento& evento, const QString& usuario);

// The user's right to reverse a sale (Cad_usu.Estorno "Sim").
bool podeEstornar(Database& db, const QString& usuario);

struct OpcoesEstorno {
    bool financeiro = true;  // its receivables and bank credits are undone too
    QString usuario;
    QString aprovador;  // the user who approved it for an operator without the right (history)
    QString banco, conta;  // of the bank debits (the parameters' preferred ones)
};

// The whole amount of the note of `venda`: its total and, for a tab, the
// advances paid on it, which the note declares among its payments.
Currency valorDaNota(Database& db, qint64 venda);

// Why the reversal of `venda` cannot go through whole: an advance that paid
// it paid another sale too, whose note is still valid (the advance cannot
// go back in part). Asked before the note is cancelled; empty when nothing
// stops it.
QString estornoRecusado(Database& db, qint64 venda);

// The reversal of the sale `venda`, in one transaction: nothing of it stays
// when any step fails. The advance sales that paid it (a tab) are reversed
// with it: their lines, receivables and bank credits, each one "Cancelada",
// and the advances no longer applied ("Estornado"). Returns the number of
// receivables deleted.
int estornarVenda(Database& db, qint64 venda, const OpcoesEstorno& opcoes);

// A note's cancellation with the reversal of its sale.
struct CancelamentoDaNota {
    qint64 venda = 0;
    SerieNFCe serie;
    int numero = 0;
    ResultadoEvento evento;  // the authority's answer (cStat, motivo, protocolo)
    OpcoesEstorno estorno;
};

// Why the cancellation and its reversal could not be recorded as the books
// stand now: tried in a transaction that is undone whatever happens, with
// the ledger's check of its commit. Empty when it would be recorded.
QString estornoRecusadoAgora(Database& db, const CancelamentoDaNota& c);

// The cancellation and the reversal in one transaction, under the sale's
// lock: nothing of either stays when a step fails. Refused (EZvException)
// when the cash it gives back is more than the drawer of the register that
// took it holds. Returns the receivables
// deleted, or -1 when the sale was found cancelled already (recorded
// before: nothing is written).
int gravarCancelamento(Database& db, const CancelamentoDaNota& c);

// The station's cancellations registered by the authority and not yet
// recorded (the file EstornosPendentes.json of the station folder), by
// sale. Keeping one replaces the one of its sale; false, with the reason,
// when the file cannot be written.
bool guardarCancelamentoPendente(const CancelamentoDaNota& c, QString* motivo = nullptr);
void descartarCancelamentoPendente(qint64 venda);
std::vector<CancelamentoDaNota> cancelamentosPendentes();

// Records every pending cancellation it can (gravarCancelamento), each one
// recorded or found recorded leaving the file; one that fails stays, its
// reason in the support log. Nothing while a transaction is open on `db`.
// Returns how many were recorded.
int gravarCancelamentosPendentes(Database& db);

// Every kIntervaloPendentesMs a timer of `dono` ("TimerEstornosPendentes")
// records the pending cancellations on the data module's database; the
// first try is made at once.
inline constexpr int kIntervaloPendentesMs = 30000;
void vigiarCancelamentosPendentes(QObject* dono);

}  // namespace zv
