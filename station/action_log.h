// The station's action log: table TabMovimento in the database named by
// Local.udl, one sentence per operator action. Sentences are written by
// write(): "O usuário " + the logged-in user ("Não logado" before any login)
// + the action, e.g. write(" excluiu a comanda: 12 Valor da comanda: 25,00");
// the few sentences that name no user go through writeSentence().
// The closing report lists the day's entries back.
#pragma once

#include <QString>

#include <memory>

#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv {

class ActionLog {
public:
    // Writes to `db` from now on (tests, or a station whose log shares the
    // main database) instead of the database of Local.udl.
    void attach(std::shared_ptr<Database> db);
    // Forgets the connection; the next open() reads Local.udl again.
    void detach();
    // Connects (Local.udl unless attached), brings TabMovimento up to date
    // and opens the log empty. Does nothing when already open. Throws
    // DbError with a Portuguese message.
    void open();
    bool isOpen() const { return TabAcoes.isOpen(); }

    // Appends "O usuário " + loginState().user + action with the current
    // date and time; opens the log first when needed.
    void write(const QString& action);
    // Appends a sentence that carries no user ("Produto excluido: ..."),
    // with the current date and time.
    void writeSentence(const QString& sentence);

    std::shared_ptr<Database> database() const { return db_; }

    // The log's dataset (no existing rows: appending never reads the table).
    Dataset TabAcoes{static_cast<Database*>(nullptr), QStringLiteral("Select TOP 0* from TabMovimento"),
                     QStringLiteral("TabAcoes")};

private:
    std::shared_ptr<Database> db_;
};

// The station's one action log.
ActionLog& actionLog();

}  // namespace zv
