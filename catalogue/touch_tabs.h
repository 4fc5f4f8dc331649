// The two touch tabs of the main sale screen and their handlers:
// "Touch Mod.1" (TTouchMod1: the page of 28 tiles over the group and
// subgroup grids) and "Touch Mod.2 / Híbrido" (TTouchMod2: the scrolling
// product grid over the subgroup strip and the group grid). The sale screen
// places both widgets on its pages, runs UpdateGrupoClick when it is shown
// and TabSheet1Show when the first tab is shown; what a touch on a product
// does (adding it to the sale) and the login and register guards are the
// screen's, reached through TouchHooks.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "catalogue/touch_catalogue.h"

class QHBoxLayout;
class QLabel;
class QListView;

namespace Ui {
class TTouchMod1;
class TTouchMod2;
}  // namespace Ui

// "Touch Mod.1": tiles in reading order, tile 1 (Panel18, Image2, Memo4,
// price Label23, key Label66) to tile 28 (Panel45, Image30, Memo31, Label65,
// Label93).
class TTouchMod1 : public QWidget {
    Q_OBJECT
public:
    explicit TTouchMod1(QWidget* parent = nullptr);
    ~TTouchMod1() override;
    std::unique_ptr<Ui::TTouchMod1> ui;

    struct Tile {
        QWidget* panel;
        QLabel* picture;
        QLabel* name;
        QLabel* price;
        QLabel* key;
    };
    // Tile 1 to 28 at index 0 to 27.
    const Tile& tile(int index) const { return tiles_.at(index); }
    // Writes a page into the tiles.
    void showPage(const zv::PageFill& page);
    // The bars "Grupos" and "SubGrupos", where the sale screen puts the
    // tab's options.
    QHBoxLayout* groupsBar() const;
    QHBoxLayout* subgroupsBar() const;

signals:
    // A touch on a tile's panel, picture or name (index 0 to 27).
    void tileTouched(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<Tile> tiles_;
};

// "Touch Mod.2 / Híbrido".
class TTouchMod2 : public QWidget {
    Q_OBJECT
public:
    explicit TTouchMod2(QWidget* parent = nullptr);
    ~TTouchMod2() override;
    std::unique_ptr<Ui::TTouchMod2> ui;

    // Columns and rows of product tiles in the visible height.
    void setGridSize(int columns, int rows);
    int gridColumns() const { return columns_; }
    int gridRows() const { return rows_; }
    void layoutTiles();
    // The bar "Grupos", where the sale screen puts the tab's options.
    QHBoxLayout* groupsBar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int columns_ = 6;
    int rows_ = 4;
};

namespace zv {

class DatasetTableModel;

struct TouchHooks {
    // The login check of the page fillers: true when a user is logged in;
    // otherwise the screen has said so and started a new sale.
    std::function<bool()> saleActive;
    // "Caixa não aberto" unless the operator's register is open.
    std::function<bool()> registerOpen;
    // "Usar preço 2".
    std::function<bool()> usePrice2;
    // A Mod.1 tile touched: the text of its key label.
    std::function<void(const QString& key)> tileTouched;
    // A Mod.2 tile touched: it is the current row of CadProd3.
    std::function<void()> gridTouched;
};

class TouchTabs : public QObject {
    Q_OBJECT
public:
    // `page1` and `page2`: the widgets that will hold the two tabs, when
    // known (made inside them, the tabs are not moved there afterwards).
    TouchTabs(std::shared_ptr<Database> menuDb, Database* mainDb, TouchHooks hooks,
              QObject* parent = nullptr, QWidget* page1 = nullptr, QWidget* page2 = nullptr);
    ~TouchTabs() override;

    TouchCatalogue catalogue;
    // Deleted with this; put on the screen's pages (made inside them when
    // the pages were given).
    TTouchMod1* mod1() const { return mod1_; }
    TTouchMod2* mod2() const { return mod2_; }

    // Tiles of the second tab: RetiraFoto.tvk hides the picture, NegTou.tvk
    // writes the name in bold.
    void setTileLook(bool hidePicture, bool boldName);

    // Groups and pages (all database errors are shown).
    void UpdateGrupoClick();
    void TabSheet1Show();
    void cxDBVerticalGridGrupoClick();  // "<<<" and the tab shown
    void DBCtrlGrid5Click();            // a group of the first tab
    void DBCtrlGrid6Click();            // a subgroup of the first tab
    void SpeedButton14Click();          // ">>>"
    void DBCtrlGrid2Click();            // a group of the second tab
    void DBCtrlGrid4Click();            // a subgroup of the second tab
    // Colours of the second tab's tile showing record `row` of CadProd3.
    TileColours DBCtrlGrid3PaintPanel(int row) const;

    // Order: the order labels show or hide their tab's choice; the choices
    // and "Ordenar Por" set the caption.
    void LbOrdemClick(bool firstTab);
    void RadioGroup1Click();
    void RadioGroup2Click();
    void O1Click();

    // The order caption as both tabs show it.
    void showOrder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F>
    void guarded(F&& op);
    void showFill(const PageFill& page);
    void bindList(QListView* view, Dataset& dataset, void (TouchTabs::*handler)());
    void followCurrent(QListView* view, Dataset& dataset);

    TouchHooks hooks_;
    TTouchMod1* mod1_;
    TTouchMod2* mod2_;
    std::vector<std::pair<Dataset*, int>> listeners_;
    std::vector<DatasetTableModel*> models_;
    // Sizes each group and subgroup list to the names it shows.
    std::map<QObject*, std::function<void()>> fitters_;
    bool stripShown_ = false;
};

}  // namespace zv
