// The money an NFC-e declares: a note is issued from "Gerar NFCE" only for
// a sale whose money was received. A counter sale rung up and never
// received, an open table, tab or order, a pre-sale (draft), a cancelled
// sale, or a sale whose payment lines fall short of its total is refused,
// and the refusal says why and what to do, in Portuguese.
//
// Received means both:
//   - the sale's status is one the finish (or the bulk finishing) leaves a
//     paid sale in: "Faturada", or an NFC-e status without a number yet
//     ("NFCE FATURADA", "NFCE REJEITADA": the note failed after the
//     payment was recorded);
//   - its payment lines (pagamentos, net of the change) hold at least its
//     total (TotalGeral, already less the tab's advances, which the note
//     declares on their own lines), each an amount the money rules take
//     (books/money_rules.h: 0 or more, within the limit).
// The finish's own road (the payment form) hands the sale to the issuing
// after its lines are settled and is not gated here.
#pragma once

#include <QString>

#include "platform/core/currency.h"

namespace zv {

class Database;

struct NoteMoney {
    QString status;
    Currency total;     // TotalGeral
    Currency received;  // the payment lines' sum
    QString badLine;    // a line the money rules refuse (negative, beyond the limit)
    bool found = false;
};

// The sale's status, total and received money as the database holds them.
NoteMoney readNoteMoney(Database& db, qint64 sale);

// Empty when the sale's note may be issued; otherwise the refusal to show.
QString noteMoneyRefusal(const NoteMoney& money, qint64 sale);
QString noteMoneyRefusal(Database& db, qint64 sale);

}  // namespace zv
