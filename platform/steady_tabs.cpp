/*
 * Filters the events of a tab widget and swallows a layout request that would only repeat the
 * layout it already has. The filter keeps a snapshot of the sizes, page, page count and bar
 * visibility, and compares it at each request. A resize, show, style or font change voids the
 * snapshot.
 */
#include "platform/steady_tabs.h"

#include <QEvent>
#include <QSize>
#include <QTabBar>
#include <QTabWidget>

#include <tuple>

namespace zv {

namespace {

// What the tab widget's layout follows.
struct LayoutKey {
    QSize size, bar, hint, least;
    int page = -1;
    bool barShown = false;
    int count = 0;
    bool operator==(const LayoutKey&) const = default;
};

class SteadyTabs : public QObject {
public:
    explicit SteadyTabs(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) { tabs->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != tabs_) return false;
        switch (event->type()) {
            case QEvent::LayoutRequest: {
                const LayoutKey now = key();
                // Returning true stops the event before the tab widget sees it. Until a first
                // request has passed, laidOut_ is false and nothing is swallowed.
                if (laidOut_ && now == last_) return true;
                last_ = now;
                laidOut_ = true;
                return false;
            }
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::StyleChange:
            case QEvent::FontChange:
                // Lets the next request through even when the key is equal.
                laidOut_ = false;
                return false;
            default:
                return false;
        }
    }

private:
    LayoutKey key() const {
        const QTabBar* bar = tabs_->tabBar();
        return {tabs_->size(), bar->sizeHint(), tabs_->sizeHint(), tabs_->minimumSizeHint(),
                tabs_->currentIndex(), bar->isVisibleTo(tabs_), tabs_->count()};
    }

    QTabWidget* tabs_;
    LayoutKey last_;
    bool laidOut_ = false;
};

}  // namespace

void keepTabsSteady(QTabWidget* tabs) {
    // The tab widget is the filter's parent and deletes it.
    if (tabs) new SteadyTabs(tabs);
}

}  // namespace zv
