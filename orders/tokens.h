// Tokens ("fichas"): the customer pays first and gets one printed token per
// unit bought, exchanged later at the counter. A token is an item row of the
// sale with Tipo "Ficha", a number (NumFicha) and StatusFicha "Ativo" until
// all its paper tokens are redeemed ("Concluido"); FichasBaixadas counts the
// ones redeemed so far.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/core/currency.h"
#include "platform/core/random.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv::orders {

// One token ticket to print, `copies` times (one per unit).
struct TokenTicket {
    qint64 sale = 0;      // Comanda (the barcode of the summary)
    QString number;       // "Núm. Ficha"; empty when only printed
    QString description;  // "(" + copies + ")" + the item's description
    Currency unitPrice;
    int copies = 0;
    QString seller;    // "Atendente:"
    QString customer;  // "Cliente:"
};

// Hook of the token tickets: prints one copy of a ticket. Unset: nothing is printed.
using TokenPrinter = std::function<void(const TokenTicket&)>;

// The number of tickets of an item: its quantity rounded to a whole number,
// a half going to the even number (0,5 -> 0; 1,5 -> 2; 2,5 -> 2).
int tokenCopies(Currency quantity);

// "Registrar como ficha": numbers every visible item of the sale (a random
// number from 0 to 99998 per item, StatusFicha "Ativo") in one transaction,
// and returns its tickets, items of no whole unit included with 0 copies.
std::vector<TokenTicket> registerTokens(Database& db, qint64 sale, const TRandomBelow& random = {});

// "Imprimir em fichas": the tickets of the sale's visible items, without
// numbers; nothing is written.
std::vector<TokenTicket> tokenTickets(Database& db, qint64 sale);

// Prints every copy of every ticket through `print`.
void printTokenTickets(const std::vector<TokenTicket>& tickets, const TokenPrinter& print);

// The token list of the page "Fichas": active or redeemed tokens, optionally
// only those of one number. False when nothing was found.
bool loadTokens(Dataset& list, bool active, const QString& number = {});

// The paper tokens of a token item: its ticket copies, at least one (an item
// of no whole unit is numbered all the same and redeemed once).
int tokenUnits(Currency quantity);

// "Baixar ficha": one of the item's paper tokens is redeemed, in one
// statement (two stations never take the same one); the item turns
// "Concluido" with its last. False when it was not active any more
// (redeemed meanwhile at another station).
bool redeemToken(Database& db, qint64 item);

// Whether a token numbered `number` has been redeemed already.
bool tokenRedeemed(Database& db, const QString& number);

// "Esta ficha já foi baixada."
QString tokenRedeemedMessage();

}  // namespace zv::orders
