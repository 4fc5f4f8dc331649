// Closing the cash register, in three steps:
//   1. the period form's OK (prepareClosing): the operator's own password,
//      the closing lines of FechamentoCaixa with what the system recorded
//      per payment method in the period, the marker files;
//   2. "Executar o fechamento" (runClosing): the counted amounts against the
//      recorded ones, the withdrawals, the sales and discount totals, the
//      register row closed with the float left for the next day, the
//      product ranking;
//   3. the closing reports (produceClosingReports): the complete and the
//      simplified report stored as PDF in the station folder's
//      "Fechamentos", one of them printed for an administrator, and the end
//      of the program.
// The closing lines are the rows of DM1->FechaCaixa (FormaPGTO, Sistema =
// recorded, Digitado = counted, Diferenca, Operador, Tipo "Fechame"); the
// register is the current row of DM1->TabAberturaCaixa.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/currency.h"
#include "platform/report_form.h"
#include "station/operator.h"

namespace zv {

class Database;
class Dataset;
class Dialect;
class Params;

// From `start` to `end`, both included, to the second.
struct ClosingPeriod {
    QDateTime start;
    QDateTime end;
};

// The operation codes of the sales a closing counts: 5101 to 5551 and the
// same codes beginning with 6.
const QStringList& closingCfops();

// The closing sales filter on Venda (named `v` in the statement): a sale
// whose money was received (finishedSaleCondition: open orders, drafts and
// cancelled notes do not count), QuemAtende = `user` (the whole name,
// without regard to case and accents: "caixa" is not "caixa2"), Data within
// the period and a CFOP of the list. Its parameters are added to `params`.
// The closing lines, the closing's totals, the movements view and the
// reports all take the period's money from it (paymentSums).
QString closingSalesFilter(const Dialect& d, Params& params, const QString& user,
                           const ClosingPeriod& period);

// The date as the station writes it in files and report names: 14/03/2025.
QString shortDate(const QDate& day);
// A text made fit to be part of a file name of the station folder: path
// separators and the characters file systems refuse are left out.
QString fileNamePart(const QString& text);
// The per-day marker of a closing: "14 de Março de 2025caixafe.txt".
QString dayMarkerName(const QDate& day, const QString& user);
// The closing reports' PDF files in the folder "Fechamentos" of the
// station folder: "Fechamento14(14032025-caixa).pdf" and
// "Fechamento14(14032025-caixa)SIMPLIFICADO.pdf".
QString closingReportPath(const QDate& day, const QString& user, bool simplified);

// ------------------------------------------------------ 1. closing period

// The orders still open (tables, tabs, pickups, deliveries, online
// orders: "Aberta" or "Enviada"), one line each: place and number, code,
// customer, amount and status. They are named at the closing and never
// counted as sold.
QStringList openOrders(Database& db);
QString openOrdersWarning(const QStringList& orders);

// What the payments of the period add up to, per payment method and code.
struct MethodSum {
    QString method;  // FormaPGTO
    QString code;    // ECF ("04" = PIX: taken as already counted)
    Currency total;
};
std::vector<MethodSum> paymentSums(Database& db, const QString& user, const ClosingPeriod& period);

// The closing's sales of the period (closingSalesFilter): how many, and
// the sum of their DescontoReal. Counted and summed by the database.
struct PeriodSales {
    int count = 0;
    Currency discounts;
};
PeriodSales periodSales(Database& db, const QString& user, const ClosingPeriod& period);

// DM1->FechaCaixa := the closing lines of an earlier run in the period
// (Operador = `user`, the name the lines are written with, as the
// withdrawals are; not withdrawals), oldest first.
void loadClosingLines(const QString& user, const ClosingPeriod& period);
// One transaction: every line loaded gets Sistema 0, then each sum is added
// to the line of its method (or a new line of `user`); a line's Digitado is
// raised to its method's "04" sum when it holds less (counted once, also
// when the line comes from an earlier run). `step` runs after each sum.
void writeClosingLines(const std::vector<MethodSum>& sums, const QString& user,
                       const std::function<void()>& step);

// The period form's OK, the period already read: the open-sales warning,
// the operator's own password (another user's is refused), the
// confirmation, the marker files, the note on the current sale, the closing
// lines and the count of sales found. True when the closing screen is to be
// shown; false when the run stopped (a message said why, or the password
// was left empty or matched nobody).
bool prepareClosing(const ClosingPeriod& period, const std::function<void()>& gaugeStep = {});

// ------------------------------------------------------ 2. the closing run

// The row (from 0) of the closing lines that holds the drawer's cash: the
// first line of a cash method; nothing when none is.
std::optional<int> cashLineOf(Dataset& lines);

// What a closing line is to hold: what it recorded; the drawer's line
// (the first of a cash method) also the opening float, less the withdrawals.
Currency expectedOnLine(Currency recorded, bool drawer, Currency openingFloat, Currency withdrawals);

struct ClosingTotals {
    Currency typed;         // T: the counted amounts plus the withdrawals
    Currency withdrawals;   // W: the money taken out (0 or more)
    Currency sales;         // S: TotalGeral of the period's sales
    Currency discounts;     // D: their DescontoReal
    Currency openingFloat;  // F
    QString breakdown;      // "Dig.: 80,00 + Sangrias: 20 = 100,00"
    int salesFound = 0;

    Currency salesWithFloat() const { return openingFloat + sales; }   // "Total Vendas com saldo inicial:"
    Currency differenceWithoutFloat() const { return typed - sales; }  // "Total Diferença sem saldo inicial:"
    Currency differenceWithFloat() const {
        return typed - salesWithFloat();
    }                                                               // "Total Diferença com saldo inicial:"
    Currency registerTotal() const { return sales - withdrawals; }  // "Total Caixa:"
};

struct ClosingResult {
    ClosingTotals totals;
    UserRecord inForce;  // the operator, or the user whose password closed the register
    std::vector<std::pair<QString, Currency>> withdrawalRows;  // description, Sistema (negative)
    bool registerClosed = false;
    bool rankingBuilt = false;
    Currency nextFloat;  // the register's SaldoFinal
};

// What the closing screen gives the run.
struct ClosingScreenHooks {
    std::function<void()> cover;                        // hides the totals but the counted one
    std::function<void(const ClosingTotals&)> show;     // fills the totals' labels
    std::function<void(const ClosingResult&)> reports;  // the closing reports; throws on failure
    std::function<void()> close;                        // closes the screen
};

// "Executar o fechamento". Returns the result; nothing when the operator
// left it at the password or the register row could not be saved closed
// (the register stays open, no report is made and the program goes on).
std::optional<ClosingResult> runClosing(const ClosingPeriod& period, const QString& mainPrinter,
                                        const ClosingScreenHooks& hooks);

// Rebuilds the product ranking RankingProd from the items of `user`'s sales
// in the period (one transaction). True when rebuilt.
bool rebuildRanking(Database& db, const QString& user, const ClosingPeriod& period);

// ------------------------------------------------------------- 3. reports

struct StatementInput {
    ClosingTotals totals;
    Currency nextFloat;
    int orders = 0;
    std::vector<std::pair<QString, Currency>> withdrawals;
    std::optional<std::vector<std::pair<double, QString>>> products;  // quantity, description
    std::optional<QStringList> actions;                               // the action-log sentences
};
struct ClosingStatement {
    QStringList complete;
    QStringList simplified;
};
ClosingStatement buildStatement(const StatementInput& in);

// The complete (RLReport1) or simplified (RLReport2) report of the closing
// lines in `lines`, on roll paper 74 mm wide (at most 1200 mm, as long as its
// content). On the complete one the drawer's line shows under its counted
// amount the float, the withdrawals and what it was to hold, each on a line
// of its own, so that every line's difference is its counted amount less
// what is printed above it.
ReportForm closingReport(bool complete, Dataset& lines, const QString& attendant, Currency openingFloat,
                         Currency nextFloat, Currency withdrawals, const QStringList& statement,
                         const QDateTime& when);

// The last step of a closing run: the statements, both PDF files, the
// printing for an administrator, the final message and the end of the
// program. Printing errors are raised.
void produceClosingReports(const ClosingPeriod& period, const QString& user, const ClosingResult& result);

}  // namespace zv
