// The payment composition of a tab: amounts launched against payment methods
// on the tab's payment rows until they add up to its bill; then either the
// whole tab is received, or what was launched is taken as an advance
// payment: a sale of its own ("Pagamento adiantado") carrying the launched
// amounts is received at once, and the tab's bill is reduced by it.
//
// The advance lives in its PagamentoAntecipado row, the link between the
// two sales: once the advance sale is finished the row is marked applied
// (Aplicado "Sim", a line in the tab's DadosAdicionais), in the finish's own
// transaction (applyTabAdvance), and from then on the tab's bill is its
// items less its discounts less its applied advances (tabAdvances). The
// advance stays with the tab whatever becomes of its items and discounts
// (items moved out and back, a partial receipt closed unpaid) and goes with
// it when it is joined to another tab. A payment form closed without
// finishing, a refused finish or a crash leaves the tab's bill whole, and
// the advance sale that was never paid is dropped (dropUnfinishedAdvance).
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"

namespace zv::orders {

// "Lançar pagamento": `value` added to the tab's payment row of `method` and
// the line "Pgto. em: " + method + " - valor: " + value appended to its
// DadosAdicionais; one transaction under the tab's lock. Refused with "Valor
// de soma maior do que o valor da conta" when `launched` + value passes
// `bill`, and when the tab was received or deleted meanwhile.
void launchPayment(Database& db, qint64 tab, const QString& method, Currency value, Currency launched,
                   Currency bill);

// Esc of the composition: every payment row of the tab back to 0.
void clearComposition(Database& db, qint64 tab);

struct AdvanceRequest {
    qint64 tab = 0;
    Currency amount;  // what was launched ("Soma")
    Currency bill;    // the tab's bill when the composition opened ("Conta")
    QString user;     // Label7: the advance sale's seller
    QString branch;   // Label16
    QDateTime now = zv::currentDateTime();
};

// "Recebimento parcial da comanda": the advance-payment sale (Status
// "Aberta", no Status2, the tab's Mesa and Valor5, customer "CONSUMIDOR
// Mesa: " + the tab's Mesa) with its item "Pagamento adiantado" of the
// amount and the tab's payment rows (the launched amounts, the tab's rows
// back to 0), and its link to the tab; one transaction. Its code.
qint64 createAdvancePayment(Database& db, const AdvanceRequest& r);

// Called by the finish of every sale, inside its transaction: when `sale`
// is an advance payment not yet taken off its tab, the tab (locked, still
// an open order, else OrderRefused and the finish is undone) gets the line
// "Valor da comanda até o final do pagamento parcial: " + the bill, the
// advance is marked applied and the tab is totalled again. Once only.
void applyTabAdvance(Database& db, qint64 sale);

// Whether `sale` is the sale of an advance payment on a tab. It carries no
// NFC-e of its own: it is money on account, not goods sold; the tab's note
// declares it as a payment when the tab is received.
bool isTabAdvance(Database& db, qint64 sale);

// The advance sale `sale` when its payment was not finished: deleted with
// its item, payment rows and link, so that nothing of it remains open and
// unseen. False when it was finished (or is no advance sale).
bool dropUnfinishedAdvance(Database& db, qint64 sale);

}  // namespace zv::orders
