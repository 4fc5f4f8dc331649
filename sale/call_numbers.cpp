#include "sale/call_numbers.h"

#include <QDate>
#include <QDateTime>

#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/action_log.h"
#include "station/station_settings.h"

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
    // Only the number taken is kept: the day's rows grow with its sales.
    DBAutoSenha.open(QStringLiteral("Select TOP 0* from autosenha"));
    DBAutoSenha.append();
    DBAutoSenha["Data"].setDateTime(today);
    DBAutoSenha["Filial"].setString(user);
    // Read at the moment of use: the option takes effect at the next number.
    if (station::flag(QStringLiteral("Sequencial.tvk"))) {
        // One draw among the numbers not given today (any, once all are).
        std::vector<int> free;
        std::vector<bool> given(kRandomNumbers, false);
        const QString givenToday = QStringLiteral("select distinct Senha from autosenha where data = :PAR1");
        QSqlQuery q = db_->run(givenToday, {{"PAR1", today}});
        while (q.next()) {
            const qint64 n = q.value(0).toLongLong();
            if (n >= 0 && n < static_cast<qint64>(kRandomNumbers)) given[static_cast<size_t>(n)] = true;
        }
        db_->checkFetched(q, givenToday);
        for (size_t n = 0; n < given.size(); ++n)
            if (!given[n]) free.push_back(static_cast<int>(n));
        const qint64 number = free.empty() ? static_cast<qint64>(random_(kRandomNumbers))
                                           : free[static_cast<size_t>(random_(free.size()))];
        DBAutoSenha["Senha"].setInt(number);
        DBAutoSenha.post();
        return DBAutoSenha["Senha"].asInt();
    }
    // One more than the day's highest number (1 for the first), taken
    // under a lock so that two stations never issue the same one.
    return static_cast<int>(DBAutoSenha.postNextCode(QStringLiteral("Senha"), {"Data"}));
}

void CallNumbers::reserve(qint64 sale, const QString& user) {
    if (sale <= 0 || (reserved_ && reserved_->sale == sale)) return;
    const int number = next(user);
    reserved_ = Reserved{sale, number};
}

QString CallNumbers::ofSale(Dataset& venda, bool hasItems, const QString& user) {
    if (!venda.isOpen() || venda.isEmpty() || !venda.hasField(QStringLiteral("AutoSenha"))) return {};
    const QString own = venda["AutoSenha"].asString().trimmed();
    if (!own.isEmpty() || !hasItems) return own;
    const qint64 sale = venda["Codigo"].asInt64();
    // The one kept for it stays kept until it is on the sale: an item
    // undone leaves it for the next.
    const QString number =
        QString::number(reserved_ && reserved_->sale == sale ? reserved_->number : next(user));
    venda.edit();
    venda["AutoSenha"].setString(number);
    return number;
}

bool CallNumbers::change(const QString& shown) {
    if (!dialogs::confirm(QStringLiteral("Você tem certeza que deseja alterar a senha?"))) return false;
    if (!shown.isEmpty() && DBAutoSenha.isOpen() && !DBAutoSenha.isEmpty()) {
        // The number shown, the first given of it on the day of the last
        // number taken; otherwise the last number taken.
        const QVariant id = db_->scalar(
            QStringLiteral("select min(ID) from autosenha where Data = :PAR1 and Senha = :PAR2"),
            {{"PAR1", DBAutoSenha["Data"].asDateTime()}, {"PAR2", shown.toLongLong()}});
        if (!id.isNull() && id.toLongLong() != DBAutoSenha["ID"].asInt64())
            DBAutoSenha.open(QStringLiteral("Select * from autosenha where ID = :PAR1"), {{"PAR1", id}});
    }
    if (!DBAutoSenha.isOpen() || DBAutoSenha.isEmpty()) {
        dialogs::warning(QStringLiteral("Nenhuma senha foi emitida ainda para alterar."));
        return false;
    }
    const QString current = DBAutoSenha["Senha"].asString();
    const QString typed =
        dialogs::input(QStringLiteral("Senha"), QStringLiteral("Digite a nova senha"), current, InputKeys::Number);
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
