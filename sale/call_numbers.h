// Customer call numbers ("senha"): the number called out when an order is
// ready. Numbers run per day for the whole shop (every station and user, so
// that two customers are never called by the same number in a day, however
// often the program is started again), in sequence (1, 2, 3 ...) or, while
// the station file Sequencial.tvk exists, at random from 0 to 998 among the
// numbers not yet given that day. One row of the table autosenha per number
// issued (Filial: the user who took it). A sale gets its number with its
// first item and keeps it (Venda.AutoSenha): the main screen shows the
// current sale's own number beside "Senha:", and its tickets, reprints
// included, print it.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "platform/core/random.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv {

class CallNumbers {
public:
    // `db`: the main screen's own connection to the main database.
    explicit CallNumbers(std::shared_ptr<Database> db = nullptr);

    void setDatabase(std::shared_ptr<Database> db);
    // The source of random numbers (tests pass their own).
    void setRandomSource(TRandomBelow random) { random_ = std::move(random); }

    // Takes the next number of today for `user` and makes it current.
    // Throws DbError. Returns the number.
    int next(const QString& user);

    // The next number taken now, in a transaction of its own, for the
    // sale `sale` that is about to get its first item: the item's own
    // transaction then writes it on the sale without taking the day's
    // numbering lock (held only as long as the number's own transaction,
    // never while another station writes its item). Nothing when a number
    // is kept for that sale already. Throws DbError.
    void reserve(qint64 sale, const QString& user);

    // The number of the current sale of `venda` (its AutoSenha). A sale
    // with items and no number yet takes the one kept for it (reserve), or
    // the next one, set on its row in edit (the caller posts it). Empty for
    // a sale without items or none.
    QString ofSale(Dataset& venda, bool hasItems, const QString& user);

    // Changes the number `shown` (the current one when empty) by hand:
    // confirmation, input box, and the action-log sentence. False when
    // nothing changed.
    bool change(const QString& shown = {});

    // The current number as the screen shows it; empty when there is none.
    QString currentText();

    // The row of the number taken last, or of the one a change by hand
    // found (never the day's numbers: they grow with its sales).
    Dataset DBAutoSenha;

private:
    std::shared_ptr<Database> db_;
    TRandomBelow random_;
    struct Reserved {
        qint64 sale = 0;
        int number = 0;
    };
    std::optional<Reserved> reserved_;
};

}  // namespace zv
