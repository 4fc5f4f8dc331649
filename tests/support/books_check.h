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
// The rules:
//   - the ledger's (books/sale_ledger.h), the same the data layer holds
//     every commit to, over every sale (and every code the money rows name
//     with no sale), every opening of a register with its withdrawals and
//     every prepaid card: a finished sale's lines, total, receipts, bank
//     credits, instalments, PIX charges and prepaid credit against its
//     goods less discounts less advances, an open or cancelled sale's
//     money, a draft's, a deleted sale's rows, each drawer against its
//     withdrawals, each card's credit;
// and those of the whole database, beside them:
//   - the note a sale carries (its XML) has vNF equal to the total (for a
//     tab, or to the total and the advances paid on it), the money received
//     for it, and payment groups that, less the change, add up to it;
//   - the stock the sales took, less what their reversals put back, equals
//     the items marked taken (wherever they are now; the service charge and
//     an advance's item are marked only so that nothing is taken for them),
//     product by product;
//   - a station keeps at most one empty counter sale (its current one);
//   - no finished sale is missing or finished twice: its history line
//     "INSERIU A VENDA Nº" and an NFC-e number authorised, issued offline or
//     cancelled name one sale that exists and is finished or cancelled, the
//     history line once;
//   - every finished sale lies inside exactly one opening of its user's
//     register;
//   - a closed cash register's closing lines ("Fechamento") hold, method by
//     method, exactly the payments received by its user's finished sales
//     between its opening and its closing.
#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/currency.h"
#include "platform/db/database.h"

namespace zvtest {

// Every broken rule of the books of `db`; empty when they balance.
QStringList booksFaults(zv::Database& db);

::testing::AssertionResult booksBalance(const char* expression, zv::Database& db);

// What the payment lines of `sale` add up to (nothing when it has none).
Currency salePaid(zv::Database& db, qint64 sale);
inline ::testing::AssertionResult booksBalance(const char* expression,
                                               const std::shared_ptr<zv::Database>& db) {
    return booksBalance(expression, *db);
}

}  // namespace zvtest

#define EXPECT_BOOKS_BALANCE(db) EXPECT_PRED_FORMAT1(::zvtest::booksBalance, db)
#define ASSERT_BOOKS_BALANCE(db) ASSERT_PRED_FORMAT1(::zvtest::booksBalance, db)
