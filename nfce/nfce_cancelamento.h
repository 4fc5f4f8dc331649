// What a cancelled NFC-e does to its sale once the authority has registered
// the cancellation: the sale and its number are marked cancelled, and, when
// the operator asks for it and may, the sale's processes are reversed in
// one transaction: its payment lines are deleted, its stock goes back to
// the location it left, (when asked) its receivables are deleted, each
// one already received giving a bank debit of its value, the advances that
// paid a tab are reversed with it, and a discount the
// sale took from the customer's promotional credit (a sale marked "NCNB")
// is given back to that credit. The sale row and
// its items stay, with their number: a sale with an NFC-e is never deleted.
//
//   registrarCancelamento(db, venda, numero, serie, evento, usuario);
//   if (podeEstornar(db, usuario)) estornarVenda(db, venda, {true, usuario});
#pragma once

#include <QString>

#include "platform/core/currency.h"

namespace zv {

class Database;
struct SerieNFCe;
struct ResultadoEvento;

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

}  // namespace zv
