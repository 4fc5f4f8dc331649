/*
 * Works off, one bounded refresh at a time, the tables whose statistics are behind their rows.
 * Tables a refresh returns go into done_, and what is still behind but not in done_ decides
 * whether the timer goes on. It also stops once the database is gone, as only a weak reference is
 * held.
 */
#include "platform/db/statistics_catch_up.h"

#include <algorithm>
#include <utility>

#include "platform/db/database.h"
#include "platform/support_log.h"

namespace zv {

namespace {

bool anyLeft(const QStringList& behind, const QSet<QString>& done) {
    return std::any_of(behind.begin(), behind.end(), [&](const QString& t) { return !done.contains(t); });
}

}  // namespace

StatisticsCatchUp::StatisticsCatchUp(std::weak_ptr<Database> db, int budgetMs, const QStringList& done)
    : db_(std::move(db)),
      budgetMs_(std::clamp(budgetMs, 1, kLongestBudgetMs)),
      done_(done.begin(), done.end()) {
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { runOnce(); });
}

void StatisticsCatchUp::start() {
    const auto db = db_.lock();
    pending_ = db && anyLeft(db->statisticsBehind(), done_);
    if (pending_) timer_.start();
}

QStringList StatisticsCatchUp::runOnce() {
    const auto db = db_.lock();
    if (!db) {
        pending_ = false;
        timer_.stop();
        return {};
    }
    // pending_ and the timer stay as they are, so this tick is only put off.
    if (db->transactionDepth() > 0) return {};
    const QStringList analysed = db->refreshGrownStatistics(budgetMs_);
    for (const QString& table : analysed) done_.insert(table);
    pending_ = anyLeft(db->statisticsBehind(), done_);
    if (!pending_) {
        timer_.stop();
        supportLog(QStringLiteral("banco de dados: estatísticas lidas de novo depois da abertura"));
    } else if (analysed.isEmpty()) {
        // From 300 the bound goes 600, 1200, 2400, 4800 and then stays at 5000.
        budgetMs_ = std::min(2 * budgetMs_, kLongestBudgetMs);
    }
    return analysed;
}

}  // namespace zv
