// Credit sales: the credit payment line of the current sale becomes open
// receivables (ContasReceber), one per instalment of the plan chosen on the
// line (pagamentos.Parcelas = IndiceParcelas.Indice).
//
// A plan: `Parcelas` instalments, `Juros` per cent of interest charged once
// on the whole amount, due dates `step` days apart, where `step` is the
// plan's name's first two characters as a whole number (30 when they are
// not one: "30/60/90" means 30 days, "1X - Vista" 30). The first due date
// proposed is `step` days ahead, today for a plan paid at once (its name
// holds "VISTA": "A VISTA", "1X - Vista") and for one that opens with a
// down payment ("1+1": one today and one 30 days on). The amount with
// interest, value × Juros / 100 + value, is rounded to cents; each
// instalment is that amount / Parcelas in cents and the last one takes what
// the division leaves, so the instalments add up to the amount exactly.
//
// A credit sale's receivables are written by the finishing of the sale in
// its own transaction, after the customer's credit check: the operation is
// split into the plan (the questions, nothing written) and the writing.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

#include "books/money_rules.h"
#include "payment/cheques.h"
#include "platform/core/currency.h"

namespace zv {

class Database;

int planStepDays(const QString& indice);
// Whether the plan's first instalment falls due today (see above).
bool firstDueToday(const QString& indice);
// value × Juros / 100 + value, in cents (a half cent to the even cent), is
// the books' amountWithInterest (books/money_rules.h).
// `amount` in `count` instalments of whole cents, the remainder on the last
// one (one instalment when `count` is below 1).
std::vector<Currency> instalmentValues(Currency amount, int count);
// `count` due dates from `first`, `stepDays` apart.
QList<QDate> dueDates(const QDate& first, int stepDays, int count);
// A date typed by the operator: "dd/MM/yyyy" or "dd/MM/yy"; invalid when neither.
QDate typedDate(const QString& text);

// The receivables of one credit line, worked out and not yet written.
struct InstalmentPlan {
    bool financial = false;  // the sale's CFOP is financial: there is something to write
    bool cheques = false;    // the operator asked to register the cheques
    qint64 sale = 0;         // Venda.Codigo
    QString method;          // the line's FormaPGTO (Portador)
    QString customer;        // Venda.Cliente
    QVariant customerId;     // the data module's customer record (CodCli)
    QVariant city;           // Praca: the city of the customer named Venda.Cliente
    QString branch;          // the logged-in user's branch
    QString user;            // the logged-in user, for the history
    Currency invoice;        // Venda.TotalGeral (ValorFatura)
    std::vector<Currency> values;
    QList<QDate> dates;
    // The cheques typed for the instalments (the n-th pays the n-th
    // instalment, of its amount): written with the receivables.
    std::vector<Cheque> chequeRows;

    // What the receivables add up to.
    Currency total() const;
};

// FinanceiroClick up to the writing, for the current line of
// DM1->TabPagamentos:
//   - nothing unless the sale's CFOP (CadCFOP.Codigo = Venda.cfop) has
//     Financeiro "SIM";
//   - when the sale has items: the first due date asked ("Data Inicial",
//     default today + step), a plan without instalments (or no plan of the
//     line's name) warned of and taken as one instalment, the values and
//     due dates worked out;
//   - for a method whose Executar is "CHEQUE" the question "Você deseja
//     cadastrar os cheques?".
// Nothing is written. A first due date that does not read throws
// EZvConvertError.
InstalmentPlan planInstalments();

// The receivables of `plan` (status "Aberta", numbered 1..N) with their
// history sentences, and the cheques typed for them (plan.chequeRows), in
// one transaction (a savepoint of the caller's): the finish that takes the
// sale writes them all or none.
// Returns how many were written; database errors propagate with nothing
// written.
int writeInstalments(Database& db, const InstalmentPlan& plan);
// Why a cheque of `value` may not pay the instalment n (0-based) of
// `plan`: not its amount, or no such instalment. Empty when it may.
QString chequeInstalmentRefusal(const InstalmentPlan& plan, size_t n, Currency value);

struct InstalmentRun {
    bool financial = false;  // the sale's CFOP is financial: the operation ran
    int created = 0;         // receivables written
    bool cheques = false;    // the operator asked to register the cheques
};

// The whole operation on its own: planInstalments(), writeInstalments(),
// then DM1->VendaDados holds the sale's items marked "P2" and DM1->Receber
// the sale's open receivables.
InstalmentRun createInstalments();

}  // namespace zv
