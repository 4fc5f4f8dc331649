// The sale ledger: the money of one sale as its rows stand (its items, its
// discounts, its payment lines, the advances paid on it and by it, its
// receipts, its PIX charges) and the rules an accountant holds it to, by the
// state the sale is in; and the money of a register's drawer. Each rule is
// a plain function of those values (checkSaleBook, checkRegisterBook)
// answering a MoneyCheck: empty when the money may stand, otherwise the
// refusal in Portuguese, naming the rule and what to change.
//
// The data layer checks them itself: installSaleLedger() (at start-up, and
// in every test fixture that opens a database, as the program does)
// registers the ledger as the write guard of every connection
// (platform/db/write_guard.h), so that the commit of any transaction that
// wrote Venda, VendaDados, pagamentos, PagamentoAntecipado, ContasReceber,
// LancBancario, AberturaCaixa or FechamentoCaixa checks every sale and
// register it touched, whatever road wrote the rows. A refusal rolls the
// transaction back whole and raises DbError (Kind::Refused) with the
// message ("A venda 12 não pode ser gravada assim: ..."), which the screens
// show as they show any other refusal of the database.
//
// The rules, by the sale's state (books/sale_state.h):
//   every state but cancelled:
//     - items: total, unit price and quantity 0 or more; total, price and
//       quantity × price at most R$ 999.999,99 (an item's total keeps its
//       four decimals: the sale rounds once, to the cent);
//     - the money discount, every payment line and every advance the sale
//       received: whole cents, 0 or more, at most R$ 999.999,99; the
//       percentage from 0 to 100; the recorded total 0 or more and within
//       the limit;
//     - with visible items: the discounts within the goods (without one,
//       its goods taken to a receipt by product, they wait for the items
//       that come back);
//   open (a counter sale, an open order, a coupon made, a note built and
//     not sent): nothing more, so that ringing up and typing the lines
//     stay free;
//   draft: no payment line holding money;
//   note issued (its record still to come) and finished: the advances
//     taken off it within its goods less discounts; the lines (the finish
//     takes the change off the cash line) equal what it owes (goods less
//     discounts less advances) to the cent (those of a note issued reach
//     it, only cash beyond: the change its note declares), and so does its
//     recorded total; its receipts ("RECEBIMENTO DE CONTAS"), when the finish wrote
//     them (a financial CFOP), equal its cash-side lines of 0,02 or more;
//     its PIX charges confirmed paid equal its PIX lines;
//   cancelled, when the transaction moved its money: no money left (no
//     payment line holding money, no receipt, no advance taken off it
//     whose own sale still holds the money);
//   deleted: no advance taken off it, no receipt of it left.
// A register (by its user): the float and the withdrawals whole cents, 0 or
// more, within the limit; an open register's withdrawals never past the
// cash it holds (its float and the cash its user's sales received since
// its opening).
//
// The sale's lock, its advances and whether it is finished live here too:
// the sale's domain and the orders use them alike.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "books/money_rules.h"
#include "books/sale_state.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/write_guard.h"

namespace zv {

// ------------------------------------------------------- the sale's state

// Locks the sale row `sale` until the transaction open on `db` ends (SQLite
// holds the whole file for the transaction already) and reads its Status
// as it is now; nullopt when the sale is gone. Locks are taken in one order
// everywhere: the table numbers first, then sale rows by ascending Codigo,
// then their items; the finish of a sale locks its own row first.
std::optional<QString> lockSale(Database& db, qint64 sale);

// A sale that is done with: paid, cancelled, or carrying an NFC-e or a
// fiscal coupon (itemsFinal). Its items and amounts are never changed again.
bool isFinishedSale(const QString& status);

// What was paid in advance on the tab `tab` (PagamentoAntecipado rows taken
// off it by their finished advance sales): its bill is that much less.
Currency tabAdvances(Database& db, qint64 tab);

// ------------------------------------------------------------ the ledger

// One payment line as the ledger sees it.
struct LedgerLine {
    QString method;
    Currency amount;
    QString kind;  // Tipo: "VISTA", "PRAZO"
    QString ecf;
};

// An advance taken off the sale, and what its own sale still holds.
struct LedgerAdvance {
    qint64 payer = 0;  // the sale that received it
    Currency amount;
    Currency payerHolds;  // the payer's payment lines
    bool payerCancelled = false;
};

// A sale's money as its rows stand.
struct SaleBook {
    qint64 code = 0;
    bool exists = true;
    QString status;
    bool recorded = false;
    SaleState state() const { return exists ? saleStateOf(status, recorded) : SaleState::Missing; }
    bool financial = false;  // its CFOP creates receivables
    Currency total, descontoReal, descontoCento, valor12;
    // Items (hidden add-on rows included).
    int items = 0, visibleItems = 0;
    Currency goods;
    Currency lowestTotal, lowestUnit, lowestQuant;
    Currency highestTotal, highestUnit, highestProduct;  // product: quantity × price
    QString lowestTotalItem, highestItem;                // a description for the message
    std::vector<LedgerLine> lines;
    std::vector<Currency> advancesReceived;  // the advances this sale took in (PagamentoAntecipado rows)
    std::vector<LedgerAdvance> advancesOn;   // applied advances taken off it
    Currency receipts;                       // RECEBIMENTO DE CONTAS rows
    int receiptRows = 0;
    Currency receivables;  // every ContasReceber row of the sale (receipts and instalments)
    int receivableRows = 0;
    Currency pixConfirmed;
    bool moneyTouched = false;  // the transaction wrote its lines, advances, receipts or bank entries

    Currency advancesApplied() const;
    // Goods less discounts, to the cent (no visible item: nothing).
    Currency net() const;
    // What the customer owes: the net less the advances taken off it.
    Currency owed() const { return net() - advancesApplied(); }
};

// The rules of the state the sale is in (above).
MoneyCheck checkSaleBook(const SaleBook& book);

// The sale as the database holds it now (inside the caller's transaction).
SaleBook readSaleBook(Database& db, qint64 sale);

// The cash that `user`'s sales whose money counts received from `from` on
// (to `to`, both included, when it is valid): their cash lines, the change
// already off them.
Currency cashReceived(Database& db, const QString& user, const QDateTime& from, const QDateTime& to = {});

// A register's money.
struct RegisterBook {
    QString user;
    bool open = false;  // an open register of the user exists
    Currency openingFloat;
    std::vector<Currency> withdrawals;  // the amounts taken out (Sistema's opposite), since the opening
    Currency drawer;                    // float + cash received − withdrawals
};
MoneyCheck checkRegisterBook(const RegisterBook& book);
RegisterBook readRegisterBook(Database& db, const QString& user);

// An amount stored as money: whole cents, 0 or more, at most kMaxAmount;
// the sign is read before any rounding. `what` opens the message.
MoneyCheck checkStoredAmount(Currency amount, const QString& what);

// The columns the ledger's guard watches: what each written row of its
// tables belongs to (a sale, a bank entry, a register's user).
const std::vector<WatchedColumn>& saleLedgerColumns();

// The guard of every connection (write_guard.h): the ledger's tables and
// the check of what each transaction touched. The program calls it at
// start-up; every test fixture that opens a database does the same.
void installSaleLedger();

}  // namespace zv
