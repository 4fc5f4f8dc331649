// The pages of a tab widget as a wrapping row of touch buttons: a tab bar
// that runs out of width scrolls and cuts the captions at its ends, while
// these buttons take as many rows as the captions need. The tab widget keeps
// its pages, current index and signals; its own tab bar is hidden.
//
//   ui->BotoesPaginas->attach(ui->PageControl2);
//
// The buttons follow the tab widget: captions, hidden and disabled tabs and
// the current page.
#pragma once

#include <QWidget>

#include <vector>

class QPushButton;
class QTabWidget;

namespace zv {

class PageButtons : public QWidget {
    Q_OBJECT
public:
    explicit PageButtons(QWidget* parent = nullptr);

    void attach(QTabWidget* pages);
    // Rebuilds the buttons from the tabs (done by itself when the tabs change).
    void sync();
    // The button of page `index`.
    QPushButton* button(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the buttons in rows of `width`; returns the height used.
    int arrange(int width, bool move) const;
    void scheduleSync();
    void showCurrent();

    QTabWidget* pages_ = nullptr;
    std::vector<QPushButton*> buttons_;
    bool syncPending_ = false;
};

// The tabs of `pages` as PageButtons over it, in the place the page control
// had in its parent's layout or splitter: tabs that do not fit take another
// row instead of scrolling out of sight. Returns the buttons.
PageButtons* wrapTabs(QTabWidget* pages);

// The contents of `page` (a page of a page control) in a scroll area inside
// it: a page taller or wider than its room scrolls instead of stretching its
// window past the screen. The page keeps its place, its name and its
// controls.
void scrollContents(QWidget* page);

}  // namespace zv
