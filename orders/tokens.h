// Tokens ("fichas"): the customer pays first and gets a printed token to
// exchange later at the counter. A token is an item row of the sale with
// Tipo "Ficha", a number (NumFicha) and StatusFicha "Ativo" until it is
// redeemed ("Concluido"). One item is one number, so it is one paper token:
// the token stands for the item's units (its quantity rounded to a whole
// number, shown as its "Qtd.") and is redeemed once for all of them; two
// papers under one number could not be told apart at the counter.
// FichasBaixadas holds the units redeemed.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/core/currency.h"
#include "platform/core/random.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv::orders {

// One token ticket: the item's units under its number, printed once; an
// item of no whole unit (units 0) is numbered and gets no ticket.
struct TokenTicket {
    qint64 sale = 0;      // Comanda (the barcode of the summary)
    QString number;       // "Núm. Ficha"; empty when only printed
    QString description;  // the item's description
    Currency unitPrice;
    int units = 0;        // "Qtd.": the units the token stands for
    QString seller;    // "Atendente:"
    QString customer;  // "Cliente:"
};

// Hook of the token tickets: prints one ticket. Unset: nothing is printed.
using TokenPrinter = std::function<void(const TokenTicket&)>;

// The units of an item's token: its quantity rounded to a whole number, a
// half going to the even number (0,5 -> 0; 1,5 -> 2; 2,5 -> 2).
int tokenCopies(Currency quantity);

// "Registrar como ficha": numbers every visible item of the sale (a random
// number from 0 to 99998 per item, StatusFicha "Ativo") in one transaction,
// and returns its tickets, items of no whole unit included with 0 units.
std::vector<TokenTicket> registerTokens(Database& db, qint64 sale, const TRandomBelow& random = {});

// "Imprimir em fichas": the tickets of the sale's visible items, without
// numbers; nothing is written.
std::vector<TokenTicket> tokenTickets(Database& db, qint64 sale);

// Prints each ticket of some units once through `print`.
void printTokenTickets(const std::vector<TokenTicket>& tickets, const TokenPrinter& print);

// The token list of the page "Fichas": active or redeemed tokens, optionally
// only those of one number. False when nothing was found.
bool loadTokens(Dataset& list, bool active, const QString& number = {});

// The units a token item stands for when it is redeemed: its token's
// units, at least one (an item of no whole unit is numbered all the same
// and redeemed once).
int tokenUnits(Currency quantity);

// "Baixar ficha": the item's token is redeemed for all its units, in one
// statement (two stations never take it both). False when it was not active
// any more (redeemed meanwhile at another station).
bool redeemToken(Database& db, qint64 item);

// Whether a token numbered `number` has been redeemed already.
bool tokenRedeemed(Database& db, const QString& number);

// "Esta ficha já foi baixada."
QString tokenRedeemedMessage();

}  // namespace zv::orders
