/*
 * Mirrors the tabs of a QTabWidget as rows of checkable buttons, and moves existing widgets into
 * new containers. attach() hides the tab bar and watches it; layout and size events there queue a
 * sync(), which matches the buttons to the tabs and ends in arrange(). A click is passed to the
 * tab widget, whose currentChanged signal comes back to showCurrent(), so the current index is
 * kept in the tab widget alone. arrange() both measures and places, which keeps the reported
 * height in step with the rows.
 */
#include "platform/page_buttons.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace zv {
namespace {

constexpr int kSpacing = 4;

}  // namespace

PageButtons::PageButtons(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PageButtons::attach(QTabWidget* pages) {
    if (pages_) pages_->tabBar()->removeEventFilter(this);
    pages_ = pages;
    pages_->tabBar()->hide();
    pages_->tabBar()->installEventFilter(this);
    connect(pages_, &QTabWidget::currentChanged, this, &PageButtons::showCurrent);
    sync();
}

QPushButton* PageButtons::button(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void PageButtons::sync() {
    syncPending_ = false;
    if (!pages_) return;
    const int count = pages_->count();
    // Buttons are added and removed at the end only, so the index captured by a click handler
    // stays equal to the button's position. Captions and states are then refreshed for all of
    // them, which also covers tabs inserted or moved in the middle.
    while (static_cast<int>(buttons_.size()) > count) {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (static_cast<int>(buttons_.size()) < count) {
        auto* b = new QPushButton(this);
        b->setCheckable(true);
        b->setAutoDefault(false);
        // Without focus, a touch on a button leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        const int index = static_cast<int>(buttons_.size());
        b->setObjectName(QStringLiteral("BotaoPagina%1").arg(index));
        connect(b, &QPushButton::clicked, this, [this, index] {
            if (pages_) pages_->setCurrentIndex(index);
            // A click toggles a checkable button by itself. On the current page's button
            // setCurrentIndex() changes nothing and emits no signal, so without this call that
            // button would stay unchecked.
            showCurrent();
        });
        buttons_.push_back(b);
    }
    for (int i = 0; i < count; ++i) {
        QPushButton* b = buttons_[i];
        b->setText(pages_->tabText(i));
        b->setToolTip(pages_->tabToolTip(i));
        b->setEnabled(pages_->isTabEnabled(i));
        b->setVisible(pages_->isTabVisible(i));
    }
    showCurrent();
    updateGeometry();
    // The width may not have changed, and then no resize event would come to place new or
    // recaptioned buttons.
    arrange(width(), true);
}

void PageButtons::showCurrent() {
    const int current = pages_ ? pages_->currentIndex() : -1;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) buttons_[i]->setChecked(i == current);
}

// Fills rows greedily, then stretches each to the full width. With width 200 and buttons of 60, 70
// and 80, the first two use 134; the third would need 218 and opens a second row. The first row
// has 66 to spare, so its buttons become 93 and 103 wide. With `move` false nothing is touched,
// which lets heightForWidth() ask about widths the widget does not have.
int PageButtons::arrange(int width, bool move) const {
    std::vector<std::vector<QPushButton*>> rows(1);
    int used = 0, rowHeight = 0;
    for (QPushButton* b : buttons_) {
        // isHidden() rather than !isVisible(): the latter is also true while the parent has not
        // been shown, and the height would then come out as 0.
        if (b->isHidden()) continue;
        const int w = b->sizeHint().width();
        // An empty row takes a button of whatever width, so one wider than the row gets a row of
        // its own instead of leaving an empty one behind.
        if (!rows.back().empty() && used + kSpacing + w > width) {
            rows.emplace_back();
            used = 0;
        }
        used += (rows.back().empty() ? 0 : kSpacing) + w;
        rows.back().push_back(b);
        rowHeight = std::max(rowHeight, b->sizeHint().height());
    }
    if (rows.back().empty()) rows.pop_back();
    int y = 0;
    for (const auto& row : rows) {
        // The room left over is shared among the row's buttons.
        int natural = 0;
        for (QPushButton* b : row) natural += b->sizeHint().width();
        const int spare = std::max(0, width - natural - kSpacing * static_cast<int>(row.size() - 1));
        int x = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            int w = row[i]->sizeHint().width() + spare / static_cast<int>(row.size());
            // The last button runs to the right edge and so absorbs the remainder of the integer
            // division.
            if (i + 1 == row.size()) w = width - x;
            if (move) row[i]->setGeometry(x, y, w, rowHeight);
            x += w + kSpacing;
        }
        y += rowHeight + kSpacing;
    }
    return rows.empty() ? 0 : y - kSpacing;
}

int PageButtons::heightForWidth(int width) const { return arrange(width, false); }

// Asks for the width of a single row, but for the height needed at the present width.
QSize PageButtons::sizeHint() const {
    int w = 0;
    for (QPushButton* b : buttons_)
        if (!b->isHidden()) w += b->sizeHint().width() + kSpacing;
    return {w, heightForWidth(std::max(width(), 1))};
}

// The widest button sets the minimum, so the widget can shrink until each row holds one button.
QSize PageButtons::minimumSizeHint() const {
    int w = 0;
    for (QPushButton* b : buttons_)
        if (!b->isHidden()) w = std::max(w, b->sizeHint().width());
    return {w, heightForWidth(std::max(width(), w))};
}

void PageButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
    // A new width may need another number of rows.
    if (height() != heightForWidth(width())) updateGeometry();
}

bool PageButtons::eventFilter(QObject* watched, QEvent* event) {
    if (pages_ && watched == pages_->tabBar()) {
        switch (event->type()) {
            case QEvent::Show:
                // Hiding waits for the event loop because the bar is still being shown while this
                // event is handled. The bar is the timer's context, so nothing runs if it is
                // destroyed first.
                QTimer::singleShot(0, pages_->tabBar(), &QWidget::hide);
                break;
            case QEvent::LayoutRequest:
            case QEvent::Resize:
                scheduleSync();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageButtons::scheduleSync() {
    // A burst of tab changes ends in one sync(). The flag is cleared at the start of sync(), so a
    // change arriving during it can queue another.
    if (syncPending_) return;
    syncPending_ = true;
    QTimer::singleShot(0, this, &PageButtons::sync);
}

PageButtons* wrapTabs(QTabWidget* pages) {
    QWidget* parent = pages->parentWidget();
    auto* box = new QWidget;
    box->setObjectName(pages->objectName() + QStringLiteral("Paginas"));
    // A splitter holds its children without a layout, so it is tried first. In a layout,
    // replaceWidget() returns the old layout item, which the caller must delete; the tab widget
    // itself lives on and is reparented when added to the column below.
    if (auto* splitter = qobject_cast<QSplitter*>(parent))
        splitter->replaceWidget(splitter->indexOf(pages), box);
    else if (parent && parent->layout())
        delete parent->layout()->replaceWidget(pages, box);
    else
        box->setParent(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* buttons = new PageButtons(box);
    buttons->setObjectName(pages->objectName() + QStringLiteral("Botoes"));
    column->addWidget(buttons);
    column->addWidget(pages, 1);
    buttons->attach(pages);
    return buttons;
}

void scrollContents(QWidget* page) {
    QLayout* old = page->layout();
    if (!old || !(qobject_cast<QGridLayout*>(old) || qobject_cast<QBoxLayout*>(old))) return;
    auto* content = new QWidget;
    content->setObjectName(page->objectName() + QStringLiteral("Conteudo"));
    // The page's layout, item by item, on the content in a layout of its
    // kind (widgets and inner layouts move to the content with it).
    auto place = [](QLayoutItem* item, const std::function<void(QWidget*)>& widget,
                    const std::function<void(QLayout*)>& layout,
                    const std::function<void(QLayoutItem*)>& other) {
        if (QWidget* w = item->widget()) {
            widget(w);
            delete item;
        } else if (QLayout* sub = item->layout()) {
            // A nested layout is its own item, so it is not deleted; it must lose its parent
            // first, because addLayout() refuses a layout that has one.
            sub->setParent(nullptr);
            layout(sub);
        } else {
            other(item);
        }
    };
    QLayout* moved = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(old)) {
        auto* g = new QGridLayout(content);
        g->setHorizontalSpacing(grid->horizontalSpacing());
        g->setVerticalSpacing(grid->verticalSpacing());
        for (int c = 0; c < grid->columnCount(); ++c) g->setColumnStretch(c, grid->columnStretch(c));
        for (int r = 0; r < grid->rowCount(); ++r) g->setRowStretch(r, grid->rowStretch(r));
        while (grid->count() > 0) {
            int r = 0, c = 0, rs = 0, cs = 0;
            // Position and span are read before takeAt(), after which the grid no longer knows the
            // item.
            grid->getItemPosition(0, &r, &c, &rs, &cs);
            QLayoutItem* item = grid->takeAt(0);
            const Qt::Alignment a = item->alignment();
            place(
                item, [&](QWidget* w) { g->addWidget(w, r, c, rs, cs, a); },
                [&](QLayout* l) { g->addLayout(l, r, c, rs, cs, a); },
                [&](QLayoutItem* i) { g->addItem(i, r, c, rs, cs, a); });
        }
        moved = g;
    } else {
        auto* box = static_cast<QBoxLayout*>(old);
        auto* b = new QBoxLayout(box->direction(), content);
        b->setSpacing(box->spacing());
        while (box->count() > 0) {
            const int stretch = box->stretch(0);
            QLayoutItem* item = box->takeAt(0);
            const Qt::Alignment a = item->alignment();
            place(
                item, [&](QWidget* w) { b->addWidget(w, stretch, a); },
                [&](QLayout* l) { b->addLayout(l, stretch); }, [&](QLayoutItem* i) { b->addItem(i); });
        }
        moved = b;
    }
    moved->setContentsMargins(old->contentsMargins());
    // A widget holds one layout at a time: the old one must be gone before `holder` can be
    // installed on the page. Its margins were copied to the content just before.
    delete old;
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("Rolagem"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the page; scroll bars appear once the page is smaller than the
    // content's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* holder = new QVBoxLayout(page);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(scroll);
}

}  // namespace zv
