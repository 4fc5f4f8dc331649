// The touch catalogue of the main sale screen: the group list, the subgroups
// of the current group and the product result that both touch tabs show,
// the pages of 28 tiles of "Touch Mod.1", the order caption and the tile
// colours of "Touch Mod.2 / Híbrido".
//
//   TouchCatalogue c(menuDb, mainDb);
//   c.reloadGroups();                          // each time the screen is shown
//   PageFill p = c.groupPage(usePrice2);       // a group touched, "<<<", the tab shown
//   std::optional<PageFill> n = c.nextPage();  // ">>>": nothing when the result is used up
//
// The three datasets are shared by both tabs: a group chosen on one is the
// current group of the other, and a product query made on one replaces what
// the other shows. A page walks on in the open product result: after a full
// page the result rests on the record of tile 28, after a short one at its
// end, and the next page continues from there without querying again.
// Products of type "Matéria" (raw material) are never listed.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "platform/core/currency.h"
#include "platform/db/dataset.h"

namespace zv {

class Database;

inline constexpr int kTilesPerPage = 28;
inline constexpr int kTileRows = 4;
inline constexpr int kTileColumns = 7;

// The text of the price and key labels of an empty tile: two quotation marks.
QString emptyTileMarker();

// One tile of the fixed page. An empty tile has no picture, no name and the
// empty-tile marker in both labels.
struct TileContent {
    QString price = emptyTileMarker();  // price label
    QString key = emptyTileMarker();    // hidden key label: the product's Indice
    QString name;                       // name box
    QImage picture;                     // null: picture box hidden
    bool isEmpty() const { return key == emptyTileMarker(); }
};

// A page as filled: tiles in reading order (1 top left, 8 first of the second
// row, 28 bottom right). `error` tells why the fill stopped early (a picture
// that cannot be read); the tiles filled before it keep their content.
struct PageFill {
    std::array<TileContent, kTilesPerPage> tiles{};
    QString error;
};

// The price label: thousands grouped, exactly two decimals ("1.234,50").
QString tilePrice(Currency price);

// Order captions: the column the second tab's results and the first tab's
// subgroup pages are ordered by.
QString orderIndice();     // "Indice"
QString orderDescricao();  // "Descricao" (the caption when the screen opens)
// The caption after the order choice ("Indice" for its first item).
QString orderOfChoice(int item);
// The caption after the "Ordenar Por" box: the answer as typed when it names
// one of the two columns (case ignored), otherwise `current`.
QString orderOfAnswer(const QString& answer, const QString& current);

// Tile colours of the second tab by the product's Cor (exact text).
struct TileColours {
    QColor tile;
    QColor text;  // name and price
};
TileColours tileColours(const QString& cor);

class TouchCatalogue {
public:
    // Groups and subgroups on the sale screen's own connection, products on
    // the main connection.
    TouchCatalogue(std::shared_ptr<Database> menuDb, Database* mainDb);
    TouchCatalogue(const TouchCatalogue&) = delete;
    TouchCatalogue& operator=(const TouchCatalogue&) = delete;

    Dataset Grupos2;       // the groups; the current row is the current group
    Dataset TabSubGrupos;  // the subgroups of the current group
    Dataset CadProd3;      // the product result, closed until its first query
    Dataset CadProd1;      // the product lookup of the first tab's tiles

    // The order caption (LbOrdem).
    QString order = orderDescricao();

    // All groups in the database's order, the first current, and its subgroups.
    void reloadGroups();
    // The subgroups of the current group (none without a current group).
    void reloadSubgroups();

    // First tab: the current group's products by Indice (the subgroups are
    // reloaded), or the current subgroup's products by the order caption;
    // the page from the first record. The group page shows price 2 when
    // `usePrice2`, every other page the normal price.
    PageFill groupPage(bool usePrice2);
    PageFill subgroupPage();
    // ">>>": the next 28 records of the open result; nothing when the result
    // is closed or already used up (the tiles stay as they are).
    std::optional<PageFill> nextPage();

    // Second tab: the current group's products by the order caption and its
    // subgroups; true when the group has subgroups (the strip shows).
    bool queryGroupGrid();
    // Second tab: the current subgroup's products by the order caption.
    void querySubgroupGrid();

private:
    enum class By { Group, Subgroup };
    void queryProducts(By by, const QString& orderColumn);
    // Fills the tiles from the current record on.
    void fillFrom(PageFill& page, bool usePrice2);

    std::shared_ptr<Database> menuDb_;
};

}  // namespace zv
