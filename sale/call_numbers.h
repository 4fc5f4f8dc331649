// Customer call numbers ("senha"): the number called out when an order is
// ready. Numbers run per logged-in user and per day, in sequence (1, 2, 3 ...)
// or, while the station file Sequencial.tvk exists, at random from 0 to 998.
// One row of the table autosenha per number issued; the current row of
// DBAutoSenha is the number the main screen shows beside "Senha:".
#pragma once

#include <QString>

#include <memory>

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

    // Takes the next number of `user` for today and makes it current.
    // Throws DbError. Returns the number.
    int next(const QString& user);

    // Changes the current number by hand: confirmation, input box, and the
    // action-log sentence. False when nothing changed.
    bool change();

    // The current number as the screen shows it; empty when there is none.
    QString currentText();

    // The user's numbers of today, the current row being the number shown.
    Dataset DBAutoSenha;

private:
    std::shared_ptr<Database> db_;
    TRandomBelow random_;
};

}  // namespace zv
