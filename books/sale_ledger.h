// The sale ledger: the money of one sale as its rows stand (its items, its
// discounts, its payment lines, the advances paid on it and by it, its
// receipts and instalments, its bank entries, its PIX charges, the prepaid
// credit it took), the money of a register's drawer and of a prepaid card,
// and the rules an accountant holds them to. Each rule is a plain function
// of those values (checkSaleBook, checkRegisterBook, checkCardBook)
// answering a MoneyCheck: empty when the money may stand, otherwise the
// refusal in Portuguese, naming the rule and what to change.
//
// One set of rules, run in two places:
//   - by the data layer before every commit: installSaleLedger() (at
//     start-up, and in every test program that opens a database, as the
//     program does) registers the ledger as the write guard of every
//     connection (platform/db/write_guard.h), so that the commit of any
//     transaction that wrote a watched table (saleLedgerColumns: Venda,
//     VendaDados, pagamentos, PagamentoAntecipado, ContasReceber,
//     LancBancario, PixCobrancas, CartoesPDV, LancamentosCreditos,
//     AberturaCaixa, FechamentoCaixa) checks every sale, register and card
//     it touched, whatever road wrote the rows. A refusal rolls the
//     transaction back whole and raises DbError (Kind::Refused) with the
//     message ("A venda 12 não foi gravada: ... Nada foi gravado.");
//   - by the tests' accounting check of a whole database
//     (tests/support/books_check.h), over every sale, register and card.
// A transaction that touches many sales reads them by sets (readSaleBooks).
//
// The rules of a sale, by its state (books/sale_state.h):
//   every state but cancelled and deleted:
//     - items: total, unit price and quantity 0 or more; total, price and
//       quantity × price at most R$ 999.999,99 (an item's total keeps its
//       four decimals: the sale rounds once, to the cent);
//     - the money discount, every payment line and every advance the sale
//       received or that was taken off it: whole cents, 0 or more, at most
//       R$ 999.999,99; the percentage from 0 to 100; the recorded total 0
//       or more and within the limit;
//     - with visible items: the discounts within the goods (without one,
//       its goods taken to a receipt by product, they wait for the items
//       that come back), and the advances taken off it too, but for an open
//       tab's beyond its goods that the receipts by product of its table
//       still to pay hold the goods for;
//   open (a counter sale, an open order, a coupon made, a note built and
//     not sent): an amount only with items, between operations (an open
//     tab whose goods went to a receipt by product waits below 0); no
//     receivable, no bank entry
//     and no prepaid credit taken; ringing up and typing the lines stay
//     free;
//   draft: as open, and no payment line holding money;
//   note issued (its record still to come): the advances taken off it
//     within its goods less discounts; its lines reach what it owes (goods
//     less discounts less advances), only cash beyond it (the change its
//     note declares); its PIX charges confirmed paid equal its PIX lines;
//   finished: the advances taken off it within its goods less discounts;
//     its lines (the finish takes the change off the cash line) equal what
//     it owes to the cent, and so does its recorded total; with a financial
//     CFOP, each cash-side line (VISTA) has one receipt ("RECEBIMENTO DE
//     CONTAS", received) and one bank credit ("VENDA NÚM.: ...") of its
//     method and amount, and its credit lines (PRAZO) instalments of their
//     method adding up to the line with its plan's interest, nothing else;
//     without one, no receivable and no bank money; its PIX charges
//     confirmed paid equal its PIX lines; the prepaid credit it took equals
//     its prepaid lines; the advances it received taken off its tab once,
//     no more than it received;
//   cancelled: no money left: no payment line holding money, no
//     receivable, its bank entries undone, its prepaid credit given back,
//     no advance taken off it whose own sale still holds the money;
//   deleted: no item, no payment line holding money, no receivable, no
//     bank entry, no prepaid credit and no advance left of it.
// A register (one opening of a user): the float and the withdrawals whole
// cents, 0 or more, within the limit; every withdrawal inside an opening of
// its user's register; the withdrawals never past the cash its drawer held
// (its float and the cash its user's sales received in its period); every
// amount of its closing's rows whole cents, of the sign it may have
// (ClosingLineBook).
// A prepaid card: its credit whole cents, 0 or more, within the limit.
//
// The sale's lock, its advances and whether it is finished live here too:
// the sale's domain and the orders use them alike.
#pragma once

#include <QDateTime>
#include <QString>

#include <map>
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
    QString plan = {};  // Parcelas: the instalment plan of a credit line
};

// An advance taken off the sale, and what its own sale still holds.
struct LedgerAdvance {
    qint64 payer = 0;  // the sale that received it
    Currency amount;
    Currency payerHolds;  // the payer's payment lines
    bool payerCancelled = false;
    bool payerCounts = true;  // the payer's money counts (finished or its note issued)
};

// A receivable of the sale (ContasReceber "REF. VENDA <code>..."): a receipt
// of a cash-side line, or an instalment of a credit line.
struct LedgerReceivable {
    QString plan;  // PlanoContas: "RECEBIMENTO DE CONTAS" for a receipt
    QString bearer;  // Portador: the payment method
    Currency value;
    QString status;
    bool receipt() const;
};

// A bank entry naming the sale: a credit of its sale ("VENDA NÚM.: <code>
// - ..."), or a debit of its reversal ("ESTORNO VENDA NÚM.: ...").
struct LedgerBankEntry {
    QString kind;  // Especie: the payment method
    Currency value;
    bool debit = false;
};

// A sale's money as its rows stand.
struct SaleBook {
    qint64 code = 0;
    bool exists = true;
    QString status;
    bool recorded = false;
    SaleState state() const { return exists ? saleStateOf(status, recorded) : SaleState::Missing; }
    bool financial = false;  // its CFOP creates receivables
    QString user;            // QuemAtende
    QDateTime date;
    Currency total, descontoReal, descontoCento, valor12;
    // Items (hidden add-on rows included).
    int items = 0, visibleItems = 0;
    Currency goods;
    Currency lowestTotal, lowestUnit, lowestQuant;
    Currency highestTotal, highestUnit, highestProduct;  // product: quantity × price
    QString lowestTotalItem, highestItem;                // a description for the message
    std::vector<LedgerLine> lines;
    std::vector<Currency> advancesReceived;  // the advances this sale took in (PagamentoAntecipado rows)
    Currency advancesReceivedApplied;        // of them, those taken off a tab
    std::vector<LedgerAdvance> advancesOn;   // applied advances taken off it
    // The goods of the other open sales of its table (its receipts by
    // product still to pay), read when its advances pass its goods.
    Currency besideGoods;
    std::vector<LedgerReceivable> receivables;
    std::vector<LedgerBankEntry> bank;
    Currency prepaidTaken;  // the credit its prepaid lines took from a card, less what was given back
    Currency pixConfirmed;
    std::map<QString, double> interest;  // the interest per cent of the plans its credit lines name
    bool moneyTouched = false;  // the transaction wrote its lines, advances, receivables or bank entries
    // The parts read: a part not read is not checked (the guard reads what
    // the sale's state and the transaction call for, the accounting check
    // everything).
    bool linesRead = false, advancesRead = false, receivablesRead = false, bankRead = false,
         prepaidRead = false, pixRead = false;
    // Read with the whole database, between operations (the accounting
    // check), not at a commit inside one.
    bool wholeBooks = false;

    Currency advancesApplied() const;
    // Goods less discounts, to the cent (no visible item: nothing).
    Currency net() const;
    // What the customer owes: the net less the advances taken off it.
    Currency owed() const { return net() - advancesApplied(); }
};

// The rules of the state the sale is in (above).
MoneyCheck checkSaleBook(const SaleBook& book);

// What a transaction wrote of a sale: those parts are read whatever the
// sale's state.
enum SalePart : unsigned {
    PartLines = 1,
    PartAdvances = 2,
    PartReceivables = 4,
    PartBank = 8,
    PartCard = 16,
    PartPix = 32,
};
struct SaleScope {
    qint64 code = 0;
    unsigned written = 0;  // SalePart bits
};

// The sales of `scope` as the database holds them now (inside the caller's
// transaction), read by sets of rows, not a sale at a time; a code with no
// sale reads as deleted. Each sale's parts are read as its state and what
// was written of it call for.
std::vector<SaleBook> readSaleBooks(Database& db, const std::vector<SaleScope>& scope);
// Every sale of the database and every code its rows name with no sale,
// each part read whole.
std::vector<SaleBook> readAllSaleBooks(Database& db);
// One sale, as readSaleBooks reads it.
SaleBook readSaleBook(Database& db, qint64 sale, unsigned written = 0);

// The cash that `user`'s sales whose money counts received from `from` on
// (to `to`, both included, when it is valid): their cash lines, the change
// already off them.
Currency cashReceived(Database& db, const QString& user, const QDateTime& from, const QDateTime& to = {});

// A withdrawal is a FechamentoCaixa row whose Tipo is the word "Sangria",
// which this program writes so and another station or an older program may
// have written in another case or with spaces ("sangria", "SANGRIA "): the
// ledger, the closing and the movements take every such row alike.
// The word as the program writes it.
QString withdrawalWord();
// Whether a row's Tipo is a withdrawal's, whatever its case and spaces.
bool isWithdrawalWord(const QString& tipo);
// The condition of a statement on FechamentoCaixa picking the withdrawals
// by `column` (`withdrawals` false: every other row, those of no Tipo
// included), its word bound as :`name` in `params`.
QString withdrawalCondition(Params& params, bool withdrawals = true, const QString& column = QStringLiteral("Tipo"),
                            const QString& name = QStringLiteral("zvSangria"));

// A withdrawal (FechamentoCaixa "Sangria", whatever its case).
struct LedgerWithdrawal {
    Currency amount;  // Sistema's opposite
    QDateTime at;
};

// A register's money: one opening of a user's register, or the user's
// withdrawals outside any opening (`opened` invalid).
struct RegisterBook {
    qint64 id = 0;
    QString user;
    QDateTime opened, closed;  // closed: invalid while it is open
    bool open = false;
    Currency openingFloat;
    std::vector<LedgerWithdrawal> withdrawals;  // in its period (outside any: those of no opening)
    Currency cash;  // the cash its user's sales received in its period (read when it has withdrawals)
    Currency drawer() const;  // float + cash − withdrawals
};
MoneyCheck checkRegisterBook(const RegisterBook& book);
// A register's close (or its reopening: its Status or DataFechamento
// written), checked as any change of its drawer for what the close itself
// changes: its user's books as they stand after it (`closed`, as
// readRegisterBooks reads them) against its latest opening as if it were
// still open (`open`, readRegisterAsOpen). A close that leaves out of its
// period a withdrawal or cash the open drawer held (a movement dated after
// the moment it was closed, by another station's clock) is refused, naming
// it; books that were wrong before it, as an older program left them, are
// not its doing and do not stop it.
MoneyCheck checkRegisterClose(const std::vector<RegisterBook>& closed, const RegisterBook& open);
// `user`'s latest opening as if it were still open: every withdrawal of the
// user since it opened and the cash of the user's sales since then.
std::optional<RegisterBook> readRegisterAsOpen(Database& db, const QString& user);
// The user's latest opening, with the withdrawals made after it closed (or
// all of them, when the user never opened a register), and the openings
// whose periods hold `at` (the moments of the sales of the user whose
// money the transaction moved).
std::vector<RegisterBook> readRegisterBooks(Database& db, const QString& user, const std::vector<QDateTime>& at = {});
// Every opening of every register, and each user's withdrawals outside any.
std::vector<RegisterBook> readAllRegisterBooks(Database& db);

// A credit line's amount with its plan's interest is amountWithInterest
// (books/money_rules.h).

// A row of a register's closing (FechamentoCaixa: a line of the closing,
// one per payment method, or a withdrawal) as its amounts stand: what the
// system recorded (Sistema), what the operator counted (Digitado), their
// difference (Diferenca) and the totals (TotalSistema, TotalDigitado,
// TotalDiferenca). Every amount is whole cents; the recorded and counted
// amounts and their totals are 0 or more, but a withdrawal's Sistema, which
// is minus the money taken out, is 0 or less; a difference may be either.
struct ClosingLineBook {
    qint64 id = 0;
    QString method;  // FormaPGTO
    QString user;    // Operador
    bool withdrawal = false;
    struct Amount {
        QString what;  // the words that name it: "O valor digitado"
        Currency value;
        int sign = 1;  // 1: 0 or more; -1: 0 or less; 0: either
    };
    std::vector<Amount> amounts;  // those the row holds (a null is none)
};
// "O valor digitado de DINHEIRO (R$ 125,005) não é um valor em centavos."
MoneyCheck checkClosingLine(const ClosingLineBook& line);
// The rows of `ids` as the database holds them now (a row gone is not read).
std::vector<ClosingLineBook> readClosingLines(Database& db, const std::vector<qint64>& ids);

// A prepaid card (CartoesPDV).
struct CardBook {
    qint64 id = 0;
    QString number;
    Currency credit;
};
MoneyCheck checkCardBook(const CardBook& book);
std::vector<CardBook> readCardBooks(Database& db, const std::vector<qint64>& ids);
std::vector<CardBook> readAllCardBooks(Database& db);

// An amount stored as money: whole cents, 0 or more, at most kMaxAmount;
// the sign is read before any rounding. `what` opens the message.
MoneyCheck checkStoredAmount(Currency amount, const QString& what);

// The ledger's watch list: every table that carries a sale's, a register's
// or a card's money, and the column that tells what each written row
// belongs to. The collectors of every engine are made from it
// (write_guard.h), at start-up (ensureSaleLedgerCollectors).
const std::vector<WatchedColumn>& saleLedgerColumns();
// The database's collectors made from the watch list when they are older
// than it (PostgreSQL, SQL Server; SQLite makes its own in each connection).
// Called after the schema is brought up to date.
void ensureSaleLedgerCollectors(Database& db);

// The guard of every connection (write_guard.h): the ledger's tables and
// the check of what each transaction touched. The program calls it at
// start-up; every test fixture that opens a database does the same.
void installSaleLedger();

}  // namespace zv
