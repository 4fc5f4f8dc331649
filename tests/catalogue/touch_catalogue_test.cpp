// The touch catalogue over a SQLite shop database: pages of 28 tiles and the
// ">>>" walk through the result, what a page shows (prices, pictures, raw
// materials left out), the group and subgroup queries of both tabs with the
// order caption, the order answers and the tile colours.
#include "catalogue/touch_catalogue.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

#include "support/sale_station.h"

using namespace zv;

namespace {

// The text must be a valid amount in Brazilian notation, comma for the decimals, because the parse
// result is dereferenced without a check. "1234,5" is the amount that the tiles later show as
// "1.234,50".
Currency money(const char* text) { return *Currency::parseBR(text); }

// Each test gets its own catalogue over the station's database. The tests add rows through the
// helpers, move the catalogue's current group or subgroup, then ask for a page or a grid query and
// look at the result.
class Catalogue : public test::SaleStation {
protected:
    // The station goes first, because the catalogue is built on the db that it prepares.
    void SetUp() override {
        SaleStation::SetUp();
        catalogue = std::make_unique<TouchCatalogue>(db, db.get());
    }

    // The reverse of SetUp: the catalogue holds a plain pointer to the database, so it has to go
    // before the station takes its things down.
    void TearDown() override {
        catalogue.reset();
        SaleStation::TearDown();
    }

    // A group with its subgroups; returns its ID.
    qint64 addGroup(const QString& name, const QStringList& subgroups = {}) {
        // The ID of the new group links its subgroups through IDGrupo. Products are tied
        // differently: they carry the names of their group and subgroup as text.
        const QVariant id = db->insert(QStringLiteral("Grupos"), {{"Descricao", name}});
        for (const QString& s : subgroups)
            db->insert(QStringLiteral("SubGrupo"), {{"IDGrupo", id}, {"Descricao", s}});
        return id.toLongLong();
    }

    // Prices land in two columns: `price` in PrecoVendaVarR, the one tiles normally show, and
    // `price2` in PrecoVendaR, shown when a group page is asked for price 2. The returned ID is
    // what a tile carries as its key.
    qint64 addProduct(const QString& name, const QString& group, const QString& subgroup = {},
                      const char* price = "1,00", const char* price2 = "0,50",
                      const ColumnValues& extra = {}) {
        ColumnValues v{{"Descricao", name},
                       {"Grupo", group},
                       {"SubGrupo", subgroup},
                       {"TipoProduto", QStringLiteral("Produto")},
                       {"PrecoVendaVarR", QVariant::fromValue(money(price))},
                       {"PrecoVendaR", QVariant::fromValue(money(price2))}};
        // A column that already has a default is overwritten, so the insert never names it twice:
        // TipoProduto "Matéria" replaces "Produto", while Foto, which has no default, is appended.
        for (const auto& e : extra) {
            auto same = std::find_if(v.begin(), v.end(), [&](const auto& c) { return c.first == e.first; });
            if (same != v.end())
                same->second = e.second;
            else
                v.push_back(e);
        }
        return db->insert(QStringLiteral("Cad_prod"), v).toLongLong();
    }

    // The group `name` current in the group list.
    void chooseGroup(const QString& name) {
        // The reload comes first so that groups inserted since the last one can be found. A failed
        // ASSERT leaves only this helper, not the calling test, which would go on with whatever
        // group is current.
        catalogue->reloadGroups();
        ASSERT_TRUE(catalogue->Grupos2.locate(QStringLiteral("Descricao"), name)) << name.toStdString();
    }
    // Nothing is reloaded here: the subgroups of the wanted group must already be loaded, by
    // reloadGroups, groupPage or queryGroupGrid, before this is called.
    void chooseSubgroup(const QString& name) {
        ASSERT_TRUE(catalogue->TabSubGrupos.locate(QStringLiteral("Descricao"), name)) << name.toStdString();
    }

    // Empty tiles are skipped, so the list gives the order of the products but not their
    // positions. Tests that care about a position look at page.tiles directly.
    static QStringList names(const PageFill& page) {
        QStringList out;
        for (const TileContent& t : page.tiles)
            if (!t.isEmpty()) out << t.name;
        return out;
    }
    static int filled(const PageFill& page) { return static_cast<int>(names(page).size()); }

    std::unique_ptr<TouchCatalogue> catalogue;
};

// A real picture made in memory. BMP is a format Qt reads and writes without an extra plugin, so
// the test needs no image file.
QByteArray bmpPicture() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A page with fewer than 28 tiles ends the walk, but a full one cannot tell whether more follows.
// With 28 products the first ">>>" therefore gives an empty page and only the second gives none;
// with 29 it gives one tile, and the next ">>>" gives none.
TEST_F(Catalogue, PagesOf28AndTheNextPageWalkOnInTheResult) {
    const struct {
        int products;
        std::vector<int> pages;  // tiles filled on the first page and after each ">>>" that shows one
    } cases[] = {
        {0, {0}}, {1, {1}}, {28, {28, 0}}, {29, {28, 1}}, {60, {28, 28, 4}},
    };
    for (const auto& c : cases) {
        // A group of its own for each case keeps the products of earlier cases out of the count,
        // since they all stay in the same database.
        const QString group = QStringLiteral("G%1").arg(c.products);
        addGroup(group);
        for (int i = 0; i < c.products; ++i)
            addProduct(QStringLiteral("%1 P%2").arg(group).arg(i, 2, 10, QChar('0')), group);
        chooseGroup(group);
        PageFill page = catalogue->groupPage(false);
        EXPECT_EQ(filled(page), c.pages[0]) << c.products;
        for (size_t i = 1; i < c.pages.size(); ++i) {
            std::optional<PageFill> next = catalogue->nextPage();
            ASSERT_TRUE(next) << c.products << " page " << i;
            EXPECT_EQ(filled(*next), c.pages[i]) << c.products << " page " << i;
        }
        // The result is used up: ">>>" leaves the tiles as they are.
        EXPECT_FALSE(catalogue->nextPage()) << c.products;
    }
}

// The products are inserted as B, A, C, so order by Indice and order by Descricao give different
// results, and the test can tell which one was used.
TEST_F(Catalogue, TilesInReadingOrderAndEmptyTilesCarryTheMarker) {
    addGroup(QStringLiteral("LANCHE"));
    std::vector<qint64> ids;
    for (const char* n : {"B", "A", "C"})
        ids.push_back(addProduct(QString::fromLatin1(n), QStringLiteral("LANCHE")));
    chooseGroup(QStringLiteral("LANCHE"));
    // A group page is in Indice order whatever the order caption says.
    catalogue->order = orderDescricao();
    const PageFill page = catalogue->groupPage(false);
    EXPECT_EQ(names(page), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(page.tiles[0].key, QString::number(ids[0]));
    EXPECT_EQ(page.tiles[2].key, QString::number(ids[2]));
    const TileContent& empty = page.tiles[3];
    // The marker is two quote characters, not an empty string, so code that reads a key or a price
    // from a tile must not test for emptiness alone.
    EXPECT_EQ(empty.key, "\"\"");
    EXPECT_EQ(empty.price, "\"\"");
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_TRUE(empty.picture.isNull());
    EXPECT_TRUE(page.error.isEmpty());
}

TEST_F(Catalogue, PricesShownByPageKind) {
    addGroup(QStringLiteral("BEBIDA"), {QStringLiteral("SUCO")});
    // 29 products leave exactly one for the second page, so the ">>>" below has a tile whose price
    // can be read.
    for (int i = 0; i < 29; ++i)
        addProduct(QStringLiteral("SUCO %1").arg(i, 2, 10, QChar('0')), QStringLiteral("BEBIDA"),
                   QStringLiteral("SUCO"), "1234,5", "0");
    chooseGroup(QStringLiteral("BEBIDA"));
    // "Usar preço 2" shows price 2 on a group page only.
    EXPECT_EQ(catalogue->groupPage(true).tiles[0].price, "0,00");
    // The page before this one was asked for price 2, yet the walk goes back to the normal price.
    EXPECT_EQ(catalogue->nextPage()->tiles[0].price, "1.234,50");
    EXPECT_EQ(catalogue->groupPage(false).tiles[0].price, "1.234,50");
    chooseSubgroup(QStringLiteral("SUCO"));
    EXPECT_EQ(catalogue->subgroupPage().tiles[0].price, "1.234,50");
}

TEST_F(Catalogue, RawMaterialIsNeverShown) {
    addGroup(QStringLiteral("PIZZA"), {QStringLiteral("MASSAS")});
    addProduct(QStringLiteral("PIZZA"), QStringLiteral("PIZZA"), QStringLiteral("MASSAS"));
    addProduct(QStringLiteral("FARINHA"), QStringLiteral("PIZZA"), QStringLiteral("MASSAS"), "1,00", "1,00",
               {{"TipoProduto", QStringLiteral("Matéria")}});
    chooseGroup(QStringLiteral("PIZZA"));
    EXPECT_EQ(names(catalogue->groupPage(false)), QStringList{"PIZZA"});
    chooseSubgroup(QStringLiteral("MASSAS"));
    EXPECT_EQ(names(catalogue->subgroupPage()), QStringList{"PIZZA"});
    // The second tab runs its own query, so the exclusion has to hold there as well as on the
    // pages.
    catalogue->queryGroupGrid();
    EXPECT_EQ(catalogue->CadProd3.recordCount(), 1);
}

// Both groups have a subgroup COMUM. The subgroup page matches the name alone, so with UM current
// it still finds A, which belongs to DOIS.
TEST_F(Catalogue, SubgroupsByNameAcrossGroupsInTheOrderCaption) {
    addGroup(QStringLiteral("UM"), {QStringLiteral("COMUM")});
    addGroup(QStringLiteral("DOIS"), {QStringLiteral("COMUM")});
    const qint64 b = addProduct(QStringLiteral("B"), QStringLiteral("UM"), QStringLiteral("COMUM"));
    const qint64 a = addProduct(QStringLiteral("A"), QStringLiteral("DOIS"), QStringLiteral("COMUM"));
    chooseGroup(QStringLiteral("UM"));
    catalogue->groupPage(false);  // loads the subgroups of UM
    chooseSubgroup(QStringLiteral("COMUM"));
    catalogue->order = orderDescricao();
    EXPECT_EQ(names(catalogue->subgroupPage()), (QStringList{"A", "B"}));
    catalogue->order = QStringLiteral("INDICE");  // as typed in the order box
    // The caption works in capitals too: B was inserted first, so its lower Indice puts it ahead
    // of A, the opposite of the order by Descricao.
    const PageFill byIndice = catalogue->subgroupPage();
    EXPECT_EQ(byIndice.tiles[0].key, QString::number(std::min(a, b)));
    // "<<<" after a subgroup page: the group again, from its first record.
    EXPECT_EQ(names(catalogue->groupPage(false)), QStringList{"B"});
}

// Group pages follow Indice, so the four products fill tiles 0 to 3 as inserted. A missing picture
// is no error and the tile keeps its name; unreadable bytes end the fill, and the tile they belong
// to stays empty as well.
TEST_F(Catalogue, PicturesShownHiddenOrStoppingTheFill) {
    addGroup(QStringLiteral("FOTOS"));
    addProduct(QStringLiteral("COM FOTO"), QStringLiteral("FOTOS"), {}, "1,00", "1,00",
               {{"Foto", bmpPicture()}});
    addProduct(QStringLiteral("SEM FOTO"), QStringLiteral("FOTOS"));
    addProduct(QStringLiteral("FOTO RUIM"), QStringLiteral("FOTOS"), {}, "1,00", "1,00",
               {{"Foto", QByteArray("not a picture")}});
    addProduct(QStringLiteral("DEPOIS"), QStringLiteral("FOTOS"));
    chooseGroup(QStringLiteral("FOTOS"));
    const PageFill page = catalogue->groupPage(false);
    EXPECT_FALSE(page.tiles[0].picture.isNull());
    EXPECT_TRUE(page.tiles[1].picture.isNull());
    EXPECT_EQ(page.tiles[1].name, "SEM FOTO");
    // The fill stops at the picture it cannot read; the tiles after it stay empty.
    EXPECT_TRUE(page.error.contains("FOTO RUIM")) << page.error.toStdString();
    EXPECT_TRUE(page.tiles[2].isEmpty());
    EXPECT_TRUE(page.tiles[3].isEmpty());
}

TEST_F(Catalogue, GroupsSubgroupsAndTheSecondTabsQueries) {
    // SubGrupo rows refer to Grupos through IDGrupo, so they are removed before the groups.
    db->execute(QStringLiteral("delete from SubGrupo"));
    db->execute(QStringLiteral("delete from Grupos"));
    // No group at all: nothing is listed and no query finds anything.
    addProduct(QStringLiteral("SEM GRUPO"), QString());
    catalogue->reloadGroups();
    EXPECT_TRUE(catalogue->Grupos2.isEmpty());
    EXPECT_TRUE(catalogue->TabSubGrupos.isEmpty());
    // The product with no group name does not turn up as a match for "no current group".
    EXPECT_EQ(filled(catalogue->groupPage(false)), 0);

    addGroup(QStringLiteral("PRIMEIRO"), {QStringLiteral("S1"), QStringLiteral("S2")});
    addGroup(QStringLiteral("SEGUNDO"));
    const qint64 z = addProduct(QStringLiteral("Z"), QStringLiteral("PRIMEIRO"), QStringLiteral("S1"));
    addProduct(QStringLiteral("Y"), QStringLiteral("PRIMEIRO"), QStringLiteral("S2"));
    // The reload makes the first group current and loads its subgroups too, with no page asked for
    // in between.
    catalogue->reloadGroups();
    EXPECT_EQ(catalogue->Grupos2["Descricao"].asString(), "PRIMEIRO");
    EXPECT_EQ(catalogue->TabSubGrupos.recordCount(), 2);

    // Second tab: products by the order caption, subgroups of the group.
    catalogue->order = orderDescricao();
    // The result says whether the group has subgroups, not whether products were found. Y comes
    // first here although Z was inserted before it.
    EXPECT_TRUE(catalogue->queryGroupGrid());
    EXPECT_EQ(catalogue->CadProd3["Descricao"].asString(), "Y");
    catalogue->order = orderIndice();
    catalogue->queryGroupGrid();
    EXPECT_EQ(catalogue->CadProd3["Indice"].asInt64(), z);
    chooseSubgroup(QStringLiteral("S2"));
    catalogue->querySubgroupGrid();
    EXPECT_EQ(catalogue->CadProd3.recordCount(), 1);
    EXPECT_EQ(catalogue->CadProd3["Descricao"].asString(), "Y");

    // The cursor is moved without a reload, so queryGroupGrid itself has to fetch the subgroups of
    // the new group; the two of PRIMEIRO must not linger.
    ASSERT_TRUE(catalogue->Grupos2.locate(QStringLiteral("Descricao"), QStringLiteral("SEGUNDO")));
    EXPECT_FALSE(catalogue->queryGroupGrid());  // no subgroups: the strip hides
    EXPECT_TRUE(catalogue->CadProd3.isEmpty());
}

// An answer is taken only when the whole text is one of the two column names, in either case, and
// it is kept as typed. Anything else, an empty answer included, leaves the current order: "indice;
// drop" begins with a valid name but still gives "Descricao".
TEST(TouchOrder, ChoicesAndAnswers) {
    EXPECT_EQ(orderOfChoice(0), "Indice");
    EXPECT_EQ(orderOfChoice(1), "Descricao");
    const struct {
        const char* answer;
        const char* current;
        const char* result;
    } cases[] = {
        {"indice", "Descricao", "indice"},
        {"DESCRICAO", "Indice", "DESCRICAO"},
        {"preco", "Indice", "Indice"},
        {"", "Descricao", "Descricao"},
        {"indice; drop", "Descricao", "Descricao"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orderOfAnswer(QString::fromLatin1(c.answer), QString::fromLatin1(c.current)),
                  QString::fromLatin1(c.result))
            << c.answer;
}

// The name must match exactly, capitals and hyphen included: "Verde-Escuro" gives the dark green
// with white text, while "Verde Escuro" and "amarelo" fall back to a white tile with black text,
// as does an empty name.
TEST(TouchColours, ByTheProductsColourName) {
    const struct {
        const char* cor;
        QColor tile;
        QColor text;
    } cases[] = {
        {"Amarelo", QColor(255, 255, 0), Qt::black},  {"Vermelho", QColor(255, 0, 0), Qt::white},
        {"Verde", QColor(0, 255, 0), Qt::black},      {"Roxo", QColor(128, 0, 128), Qt::white},
        {"Teal", QColor(0, 128, 128), Qt::black},     {"Verde-Escuro", QColor(0, 128, 0), Qt::white},
        {"Oliva", QColor(128, 128, 0), Qt::white},    {"Marrom", QColor(128, 0, 0), Qt::white},
        {"Laranja", QColor(230, 102, 26), Qt::black}, {"amarelo", Qt::white, Qt::black},
        {"Verde Escuro", Qt::white, Qt::black},       {"", Qt::white, Qt::black},
    };
    for (const auto& c : cases) {
        const TileColours t = tileColours(QString::fromLatin1(c.cor));
        EXPECT_EQ(t.tile, c.tile) << c.cor;
        EXPECT_EQ(t.text, c.text) << c.cor;
    }
    EXPECT_EQ(tileColours(QStringLiteral("Azul")).text, QColor(Qt::black));
}

}  // namespace
