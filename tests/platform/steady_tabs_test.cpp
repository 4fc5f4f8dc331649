#include "platform/steady_tabs.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What a widget repaints.
class Paints : public QObject {
public:
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion region;
};

struct Screen {
    Screen() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        tabs = new QTabWidget;
        layout->addWidget(tabs);
        first = new QWidget;
        auto* inner = new QVBoxLayout(first);
        label = new QLabel(QStringLiteral("Total: 10,00"));
        inner->addWidget(label);
        tabs->addTab(first, QStringLiteral("Venda"));
        tabs->addTab(new QWidget, QStringLiteral("Mesas"));
        zv::keepTabsSteady(tabs);
        window->resize(400, 300);
        window->show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
    QTabWidget* tabs;
    QWidget* first;
    QLabel* label;
};

// A text of the same size and a colour changed on a page: nothing of the
// tab widget moves.
TEST(SteadyTabs, ATextChangedOnAPageRepaintsThatWidgetAlone) {
    Screen s;
    Paints tabs(s.tabs), bar(s.tabs->tabBar()), label(s.label);
    s.label->setText(QStringLiteral("Total: 18,90"));
    s.label->setStyleSheet(QStringLiteral("background: #fef08a;"));
    // What a page's layout sends up when a field of it changed.
    QApplication::postEvent(s.tabs, new QEvent(QEvent::LayoutRequest));
    Screen::settle();
    EXPECT_FALSE(label.region.isEmpty());
    // The tab widget only under the label (which draws no background).
    const QRect under(s.label->mapTo(s.tabs, QPoint(0, 0)), s.label->size());
    EXPECT_TRUE(under.contains(tabs.region.boundingRect()) || tabs.region.isEmpty())
        << tabs.region.boundingRect().width() << "x" << tabs.region.boundingRect().height();
    EXPECT_TRUE(bar.region.isEmpty());
}

TEST(SteadyTabs, TheTabsStillLayOutByTheirSizeBarPagesAndCurrentPage) {
    Screen s;
    // The window's size.
    s.window->resize(600, 450);
    Screen::settle();
    EXPECT_EQ(s.first->size().width(), s.tabs->currentWidget()->width());
    EXPECT_GT(s.first->width(), 500);
    EXPECT_GT(s.first->height(), 350);
    // A tab added, and a tab's title grown: the bar as wide as it asks.
    const int barWidth = s.tabs->tabBar()->width();
    s.tabs->addTab(new QWidget, QStringLiteral("Entregas"));
    s.tabs->setTabText(0, QStringLiteral("Venda em andamento no caixa"));
    Screen::settle();
    EXPECT_GT(s.tabs->tabBar()->width(), barWidth);
    EXPECT_EQ(s.tabs->tabBar()->size(), s.tabs->tabBar()->sizeHint());
    // A page that asks for more room than the window has: the window grows.
    s.first->setMinimumHeight(700);
    Screen::settle();
    EXPECT_GE(s.window->height(), 700);
    EXPECT_GE(s.first->height(), 700);
    // Another page shown, laid out as the first.
    s.tabs->setCurrentIndex(1);
    Screen::settle();
    EXPECT_TRUE(s.tabs->widget(1)->isVisible());
    EXPECT_FALSE(s.first->isVisible());
    EXPECT_EQ(s.tabs->widget(1)->size(), s.first->size());
    // The bar hidden when one tab is left.
    s.tabs->setTabBarAutoHide(true);
    s.tabs->removeTab(2);
    s.tabs->removeTab(1);
    Screen::settle();
    EXPECT_FALSE(s.tabs->tabBar()->isVisible());
    EXPECT_GT(s.first->height(), 700 - 1);
}

}  // namespace
