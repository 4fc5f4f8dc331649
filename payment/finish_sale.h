// Finishing the current sale from the payment form ("[F9] Fechar/Receb.
// venda - NFC-e", F4, "Solicitar..."): the payment lines are checked against
// the total, credit lines get their instalments and the customer's credit
// check, a shortfall goes to an empty cash line and the change comes off it,
// the NFC-e is handed to the issuing, and the sale is recorded as finished:
// receipts and bank entries of the cash-side lines, the status, the stock,
// the prepaid-card credit and the history. Then the tickets print and the
// next counter sale starts.
//
// The sale's own rows (header, line values, the credit lines' instalments,
// receipts, bank entries, status, stock, prepaid credit, history) are
// written in one transaction: a database error or a crash leaves the sale as
// it was, current and unfinished, and the operator finishes it again. A
// refused finish writes nothing. When another station held what the
// transaction needed (a deadlock), the transaction runs again, a bounded
// number of times. Only the NFC-e, which the issuing stores itself, parts
// the writing in two: the header and line values are committed before the
// issuing reads them, the rest after it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

#include "payment/instalments.h"
#include "payment/payment_lines.h"
#include "platform/core/currency.h"
#include "platform/db/dataset.h"

namespace zv {

class Database;

// ------------------------------------------------------ the line pass

enum class SettleStop {
    None,
    MissingPlan,  // a credit line without instalment plan
    Short,        // the lines fall short and the last one holds an amount
    Credit,       // the credit check refused a credit line
};

struct Settlement {
    SettleStop stop = SettleStop::None;
    QString stopMethod;            // the line that stopped it (MissingPlan)
    QString formaPgto;             // Venda.Formapgto afterwards ("|CARTAO|DINHEIRO")
    std::vector<Currency> values;  // every line's value afterwards
    Currency accepted;             // the accepted total
    Currency abater;               // prepaid credit to consume
    bool covered = false;          // the accepted lines reach the total
    Currency change;               // what came off the cash line: handed back (Venda.TrocoDado)
};

// A credit line with its plan is approved (true) or refused (false, the
// finish stops); it runs the instalments and the customer's credit check.
using CreditApproval = std::function<bool(int lineIndex)>;

// The walk over the lines: lines that hold no money (takesPart,
// books/money_rules.h: less than one cent) are skipped; prepaid-card lines
// ("2") add to the credit to consume; a cash-side line ("VISTA") and an
// approved credit line add to the accepted total and their method to the
// sale's Formapgto; a credit line without plan stops. Then a shortfall:
// stops when the last line holds money; else an empty "Dinheiro..."
// line takes it (Formapgto gets "DINHEIRO" in front). Then the change comes
// off a cash line that holds an amount.
Settlement settleLines(const std::vector<PaymentLine>& lines, Currency total, const CreditApproval& credit);

// Whether a line's method is the cash one: it begins with "Dinheiro",
// ignoring case.
bool isCashLine(const QString& formaPgto);
// The first cash line; -1 when none.
int cashLineIndex(const std::vector<PaymentLine>& lines);
// Whether the pass above puts a shortfall on the cash line: the last line
// is empty and the cash line holds nothing.
bool shortfallGoesToCash(const std::vector<PaymentLine>& lines);

// The customer's credit: open receivables under `customerName` (the
// instalments just made among them) against the limit of the customer whose
// name is exactly `saleCustomer`.
struct CreditStanding {
    Currency limit;
    Currency used;
    Currency remaining;
    bool blocked = false;
};
CreditStanding creditStanding(Database& db, const QString& customerName, const QString& saleCustomer);
// The Yes/No question shown when a credit line is over the limit.
QString overLimitQuestion(const CreditStanding& s);

// ------------------------------------------------ the NFC-e hand-off

// What the NFC-e issuing made of the sale. The issuing writes the sale's
// fiscal state (Status, numnfce, XML) itself.
enum class NfceOutcome { NotSent, Sent, Offline, Rejected };

// The issuing of the current sale's NFC-e (DM1->Venda stands on it),
// plugged in at start-up. Without one (a finish run without the program's
// start-up, as in the tests of the sale alone) the sale is not sent and the
// finish goes on as for a sale without NFC-e.
using NfceIssuer = std::function<NfceOutcome(qint64 saleCode)>;
void setNfceIssuer(NfceIssuer issuer);
bool nfceIssuerPlugged();
NfceOutcome issueSaleNfce(qint64 saleCode);

// What the last NFC-e hand-off of this station gave: the issuing's outcome
// and whether the sale's DANFCe really printed (the issuing reports it with
// reportDanfcePrinted). The customer ticket is left out only for a printed
// DANFCe. issueSaleNfce starts it afresh; resetNfceIssue clears it before a
// finish that may issue none.
// A note refused before its number was taken (the sale as it stands cannot
// carry one: too many items, an item or the customer to mend) leaves the
// sale open: the finish writes nothing of it and says the refusal.
struct NfceIssue {
    NfceOutcome outcome = NfceOutcome::NotSent;
    bool danfcePrinted = false;
    std::optional<QString> refused;  // why, in the cashier's words
};
const NfceIssue& lastNfceIssue();
void resetNfceIssue();
void reportDanfcePrinted(bool printed);
void reportNfceRefused(const QString& reason);

// The sale's observation for the NFC-e: ticket number and change.
QString nfceObservation(const QString& ticketNumber, const QString& change);

// --------------------------------------------------------- the finish

// The main screen's options and fields the finish reads.
struct FinishOptions {
    bool checkStock = false;  // "Verificar estoque"
    QString ticketNumber;     // the customer call number shown (DBText1)
    QString bank;             // ComboBox2
    QString account;          // ComboBox3
    QStringList methods;      // ComboBox1's entries ("DINHEIRO" and the methods)
};

struct FinishHooks {
    // The instalments of the credit line DM1->TabPagamentos stands on,
    // worked out with the operator (first due date, cheques) but not
    // written: the finish writes them with the rest of the sale once the
    // customer's credit check let the line through. Empty: planInstalments().
    std::function<InstalmentPlan()> instalments;
    // The cheques of an approved credit line whose cheques the operator
    // asked to register (plan.cheques), typed before anything of the sale
    // is written, into plan.chequeRows: the finish writes them with the
    // receivables, or none when it stops. Empty: none are asked.
    std::function<void(InstalmentPlan& plan)> cheques;
    // The stock movement of the sale's items; may throw.
    std::function<void()> moveStock;
    // What the sale's orders write with its record, in the same transaction
    // (the advance payment of a tab); may throw, and the finish is undone.
    std::function<void(qint64 saleCode)> recorded;
    // Whether the sale carries no NFC-e of its own (the advance payment of
    // a tab, which the tab's note declares): none is issued, whatever the
    // payment form's box says, and the operator is told. Empty: every sale
    // may carry one.
    std::function<bool(qint64 saleCode)> withoutNote;
};

// Stopped: the form stays open on the sale. Finished: the sale was
// recorded now. AlreadyFinished: the sale had been finished before (by an
// earlier attempt whose end the operator did not see, or at another
// station); nothing was written again, and the form is to close.
// Unconfirmed: the commit went out and its answer never came, and the
// database cannot be asked now: the sale may be finished (the operator was
// told so); the form stays open on it, and the next finish finds out.
// Gone: the database no longer holds the sale (it was thrown away here, by
// a new sale whose end the screen did not see, or at another station):
// nothing was written, the operator was told, and the form is to close.
enum class FinishResult { Stopped, Finished, AlreadyFinished, Unconfirmed, Gone };

// Where the sale `saleCode` stands, as the database holds it now:
//   Open      still to be paid (no status, "Efetuada", an open order...);
//   Issued    its NFC-e was issued (or refused) by a finish whose record
//             then failed: its next finish writes the record, without
//             issuing the note again;
//   Finished  its record was written (Transmitido filled), or its status
//             is final ("Faturada", "Cancelada", a note cancelled...): it
//             is never paid again (a sale whose fiscal coupon was made
//             before it was paid, "Cupom Gerado", is paid once as any
//             other);
//   Missing   no such sale.
enum class SaleStanding { Open, Issued, Finished, Missing };
SaleStanding saleStanding(Database& db, qint64 saleCode);
// The same, read by the sale's key under its lock (in a transaction of its
// own, or the caller's): what a finish or a receive is about to work on.
SaleStanding lockedSaleStanding(Database& db, qint64 saleCode);
// What the operator reads of a sale that is gone when it was to be received
// or finished, and what the screen does instead.
QString saleGoneText(qint64 saleCode);

// "Gerar Rascunho" (station file Rascunho.tvk): the finish keeps the current
// sale as a draft for a cashier to import and receive later: Status
// "Rascunho" and the history line, in one transaction. Nothing is paid,
// issued, received, taken from stock or printed. Database errors propagate
// with the sale as it was.
void saveDraft();

// Steps of the finish up to the recorded sale (the tickets and the next
// sale are the caller's). DM1->Venda stands on the sale, DM1->TabPagamentos
// holds its lines. Database errors propagate with nothing of the record
// written.
//
// The sale's status is read again under its lock inside each transaction:
// a sale no longer open is refused (AlreadyFinished, said to the operator)
// and nothing is written, so a second attempt on a finished sale changes
// nothing. A sale whose NFC-e was issued by an attempt whose record then
// failed is completed: its record is written, the note is not issued again.
FinishResult finishSale(PaymentForm& form, const FinishOptions& options, const FinishHooks& hooks);

// --------------------------------------------------- receipts of a sale

// The receipt (ContasReceber "RECEBIMENTO DE CONTAS", received today) and
// the bank credit (LancBancario "VENDA NÚM.: <sale> - <customer>") of one
// cash-side payment of a finished sale, with the history sentence of the
// receipt; written on the caller's transaction.
struct CashReceipt {
    qint64 sale = 0;
    QString shownMethod;   // after " Forma pgto.: " in the description
    QVariant customerId;   // CodCli
    QString customer;      // Cliente
    QString method;        // Portador and Especie: the line's FormaPGTO
    Currency value;
    QVariant branch;       // the user's Filial
    QString bank, account;
    Currency accountBalance;  // the account's SaldoPrevisto: SaldoAnterior
    QString user;             // for the history
};
class CashReceipts {
public:
    explicit CashReceipts(Database& db);
    void write(const CashReceipt& receipt);

private:
    Dataset receipt_;
    Dataset bank_;
    Dataset history_;
};

// ------------------------------------------------------------ tickets

struct TicketOptions {
    bool printAlways = false;    // CHPrint "Imprimir Sempre"
    bool neverPrint = false;     // CHNaoImprimir "Não Imprimir": no customer ticket
    bool skipFirst = false;      // ChPrimeira "Não Imprimir a primeira via"
    bool delivery = false;       // CH1: the customer ticket is the delivery ticket
    bool nfceBox = false;        // the payment form's "Emissão da NFC-E"
    bool secondPrinter = false;  // an item's group has a second printer
    bool danfcePrinted = false;  // the DANFCe of the sale printed (lastNfceIssue())
    bool askFirstTicket = false; // ChImpSempre "Perguntar impressão": "Deseja imprimir a 1ª ficha?"
    bool secondTicket = false;   // CHImpSeg "Imprimir segunda ficha": the customer ticket twice
    qint64 sale = 0;             // the sale printed, named in what to do when a printer fails
};

// Whether the customer ticket gives way to the DANFCe: the NFC-e box is
// ticked and the DANFCe really printed.
bool danfceReplacesCustomerTicket(const TicketOptions& options);

// The ticket operations of the orders; each may throw. An operation that is
// called for but empty is a failure, said like any other.
struct TicketPrinter {
    std::function<void()> delivery;  // PrintDeliveryClick
    std::function<void()> customer;  // PrintClick
    std::function<void()> group1;    // Print2Click
    std::function<void()> group2;    // Print3Click
    std::function<void()> group3;    // Print4Click
    std::function<void()> reserve;   // PrintReservaClick
};

// The production tickets and the customer ticket, each guarded: a printer
// that fails is said once at the end, naming the printer, what did not
// print and what to do (station/printer_trouble.h); another error shows its
// message; the printing goes on. The production printers print first and
// always (an item prints once, on the first of its group's printers):
// production printer 1 failing is followed by the reserve ticket on the
// ticket printer. The customer ticket then follows the options, or asks
// customerTicketQuestion() when they leave it to the cashier; it is itself
// asked for with "Deseja imprimir a 1ª ficha?" under askFirstTicket, and
// printed a second time (when the first printed) under secondTicket.
void printTickets(const TicketOptions& options, const TicketPrinter& printer);
// "Imprimir a ficha do cliente?", saying that the production tickets print
// whatever the answer.
QString customerTicketQuestion();

// Whether an item of the sale belongs to a group with a second printer.
bool saleHasSecondPrinter(Database& db, qint64 saleCode);

}  // namespace zv
