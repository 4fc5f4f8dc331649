#include "sale/call_numbers.h"

#include <QDate>
#include <QDateTime>

#include "app/action_log.h"
#include "app/station_settings.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace zv {

namespace {

// Random numbers run from 0 to 998.
constexpr std::uint64_t kRandomNumbers = 999;

}  // namespace

CallNumbers::CallNumbers(std::shared_ptr<Database> db)
    : DBAutoSenha(static_cast<Database*>(nullptr), QStringLiteral("Select TOP 0* from autosenha"),
                  QStringLiteral("DBAutoSenha")),
      random_(SecureRandomBelow) {
    setDatabase(std::move(db));
}

void CallNumbers::setDatabase(std::shared_ptr<Database> db) {
    DBAutoSenha.close();
    DBAutoSenha.setDatabase(db.get());
    db_ = std::move(db);
}

int CallNumbers::next(const QString& user) {
    const QDateTime today(zv::currentDate(), QTime(0, 0));
    DBAutoSenha.open(
        QStringLiteral("Select * from autosenha where data =:PAR1 and filial =:PAR2 order by senha"),
        {{"PAR1", today}, {"PAR2", user}});
    DBAutoSenha.append();
    DBAutoSenha["Data"].setDateTime(today);
    DBAutoSenha["Filial"].setString(user);
    // Read at the moment of use: the option takes effect at the next number.
    if (station::flag(QStringLiteral("Sequencial.tvk"))) {
        DBAutoSenha["Senha"].setInt(static_cast<qint64>(random_(kRandomNumbers)));
        DBAutoSenha.post();
        return DBAutoSenha["Senha"].asInt();
    }
    // One more than the user's highest number of the day (1 for the first),
    // taken under a lock so that two stations never issue the same one.
    return static_cast<int>(DBAutoSenha.postNextCode(QStringLiteral("Senha"), {"Data", "Filial"}));
}

bool CallNumbers::change() {
    if (!dialogs::confirm(QStringLiteral("Você tem certeza que deseja alterar a senha?"))) return false;
    if (!DBAutoSenha.isOpen() || DBAutoSenha.isEmpty()) {
        dialogs::warning(QStringLiteral("Nenhuma senha foi emitida ainda para alterar."));
        return false;
    }
    const QString current = DBAutoSenha["Senha"].asString();
    const QString typed =
        dialogs::input(QStringLiteral("Senha"), QStringLiteral("Digite a nova senha"), current);
    bool ok = false;
    const int number = typed.trimmed().toInt(&ok);
    if (!ok) {
        dialogs::error(QStringLiteral("'%1' não é um valor inteiro válido").arg(typed));
        return false;
    }
    DBAutoSenha.edit();
    DBAutoSenha["Senha"].setInt(number);
    DBAutoSenha.post();
    actionLog().write(QStringLiteral(" alterou a sequencia de senha do sistema"));
    return true;
}

QString CallNumbers::currentText() {
    if (!DBAutoSenha.isOpen() || DBAutoSenha.isEmpty()) return QString();
    return DBAutoSenha["Senha"].asString();
}

}  // namespace zv
