// Start-up reads again the statistics of the tables the history outgrew
// within a bound of time (sqlite_statistics.h), so that the station opens
// at once; on a machine under load the bound can pass with tables left.
// Those are read again later while the station runs: a timer of the main
// loop does one bounded refresh every minute until none is left, the bound
// doubling after a refresh that got no table done (a machine slower than
// the bound), up to a few seconds. Nothing on the engines whose server
// keeps its statistics.
//
//   auto later = std::make_unique<zv::StatisticsCatchUp>(db, zv::kSqliteStatisticsStartMs);
//   later->start();
#pragma once

#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace zv {

class Database;

class StatisticsCatchUp {
public:
    static constexpr int kIntervalMs = 60 * 1000;
    static constexpr int kLongestBudgetMs = 5000;

    // On the main thread; `budgetMs` is the bound of the first refresh,
    // `done` the tables already read (by start-up).
    StatisticsCatchUp(std::weak_ptr<Database> db, int budgetMs, const QStringList& done = {});
    StatisticsCatchUp(const StatisticsCatchUp&) = delete;
    StatisticsCatchUp& operator=(const StatisticsCatchUp&) = delete;

    // The timer runs while tables are left.
    void start();
    // One refresh now (the timer's tick): the tables read. None while the
    // connection is inside a transaction (the next tick reads them).
    QStringList runOnce();
    // Tables were left at the last look. A table read that still looks
    // grown (its rows are not as its rowids say) is done with all the same.
    bool pending() const { return pending_; }
    bool running() const { return timer_.isActive(); }
    int budgetMs() const { return budgetMs_; }

private:
    std::weak_ptr<Database> db_;
    int budgetMs_;
    bool pending_ = true;
    QSet<QString> done_;
    QTimer timer_;
};

}  // namespace zv
