#include "station/action_log.h"

#include <QDateTime>

#include "platform/clock.h"
#include "station/login_state.h"
#include "station/schema.h"

namespace zv {

void ActionLog::attach(std::shared_ptr<Database> db) {
    TabAcoes.setDatabase(nullptr);
    db_ = std::move(db);
}

void ActionLog::detach() { attach(nullptr); }

void ActionLog::open() {
    if (TabAcoes.isOpen()) return;
    // The station's own log: made the first time the station writes to it.
    if (!db_) db_ = Database::openFile(QStringLiteral("Local.udl"), Database::Missing::Create);
    ensureActionLogSchema(*db_);
    TabAcoes.setDatabase(db_.get());
    TabAcoes.open();
}

void ActionLog::write(const QString& action) {
    writeSentence(QStringLiteral("O usuário ") + loginState().user + action);
}

void ActionLog::writeSentence(const QString& sentence) {
    open();
    // The dataset keeps what it appended; start afresh now and then.
    if (TabAcoes.recordCount() >= 200) TabAcoes.requery();
    TabAcoes.append();
    TabAcoes["movimento"].setString(sentence);
    TabAcoes["data"].setDateTime(zv::currentDateTime());
    TabAcoes.post();
}

ActionLog& actionLog() {
    static ActionLog log;
    return log;
}

}  // namespace zv
