// The accounting check of a whole database, as a manager counts a shop's
// day at night. Every test that moves money ends with it:
//
//   #include "support/books_check.h"
//   ...
//   EXPECT_BOOKS_BALANCE(*db);        // a zv::Database& or a shared_ptr to one
//
// booksFaults(db) lists every broken rule, one readable line each (empty:
// the books balance). It only reads, on SQLite and PostgreSQL alike, and
// may run while the program's data module is still attached.
//
// The rules, for every sale by its status:
//   - a finished sale (Faturada, Cupom Gerado, NFCE ENVIADA, NFCE OFFLINE,
//     NFCE REJEITADA, NFCE DENEGADA) that took money has items, and its
//     payment lines add up to its total, to the cent: the finish takes the
//     change off the cash line, so money beyond it is never change (cards,
//     credit, a second copy of the total);
//   - with a financial CFOP, each cash-side line ("VISTA") has exactly one
//     receipt (ContasReceber "RECEBIMENTO DE CONTAS", received) and one
//     bank credit ("VENDA NÚM.: <code> - ...") of its method and amount,
//     and nothing else of the kind; each credit line ("PRAZO") has its
//     instalments, of its method, adding up to the line with the plan's
//     interest; a sale whose CFOP is not financial has none of them;
//   - the note a sale carries (its XML) has vNF equal to the total (for a
//     tab, or to the total and the advances paid on it) and payment groups
//     that, less the change, add up to it;
//   - the stock the sales took, less what their reversals put back, equals
//     the items marked taken (wherever they are now; the service charge and
//     an advance's item are marked only so that nothing is taken for them),
//     product by product;
//   - a cancelled sale (NFCE CANCELADA, Cancelada) counts nothing: no
//     payment line holding money, no receipt, bank credits cancelled by
//     debits, no stock still taken;
//   - a draft carries no payment; an item belongs to an existing sale; a
//     sale still open with an amount has items; a station keeps at most one
//     empty counter sale (its current one);
//   - no finished sale is missing or finished twice: whatever names a sale
//     (its history line "INSERIU A VENDA Nº", receipts, bank entries, an
//     NFC-e number authorised or issued offline) names one that exists
//     and is finished or cancelled, the history line once;
//   - a closed cash register's closing lines ("Fechamento") hold, method by
//     method, exactly the payments received by its user's finished sales
//     between its opening and its closing.
//
// and the rules an accountant holds the money to, each named in Portuguese
// when broken:
//   - the money received for a finished sale (its payment lines, less the
//     change) equals its goods (service charge and fees are items too)
//     less its discounts less the advances already paid on it, to the
//     cent, and so does its recorded total;
//   - no negative total, item, payment line or discount (the sign as stored,
//     before any rounding), no payment line of a fraction of a cent; no
//     discount beyond the goods (nor above 100 %);
//   - a register's withdrawals ("Sangria") never pass the cash its drawer
//     held: its float and the cash its user's finished sales received in
//     its period;
//   - a PIX charge paid (and not refunded) is counted once: a finished
//     sale's paid charges equal its PIX lines;
//   - an advance is received once by its own finished sale and taken off
//     the bills of its tab's sales exactly once, never beyond what the sale
//     it pays owes;
//   - a note's vNF is the money received for it (the advances included);
//   - every finished sale lies inside exactly one opening of its user's
//     register;
//   - no receipt ("RECEBIMENTO DE CONTAS") of a finished sale left open;
//   - no prepaid card's credit below zero.
#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/database.h"

namespace zvtest {

// Every broken rule of the books of `db`; empty when they balance.
QStringList booksFaults(zv::Database& db);

::testing::AssertionResult booksBalance(const char* expression, zv::Database& db);
inline ::testing::AssertionResult booksBalance(const char* expression,
                                               const std::shared_ptr<zv::Database>& db) {
    return booksBalance(expression, *db);
}

}  // namespace zvtest

#define EXPECT_BOOKS_BALANCE(db) EXPECT_PRED_FORMAT1(::zvtest::booksBalance, db)
#define ASSERT_BOOKS_BALANCE(db) ASSERT_PRED_FORMAT1(::zvtest::booksBalance, db)
