/*
 * Runs the group, subgroup and product queries behind the two touch tabs and turns product records
 * into pages of tiles. A group query takes its name from the current row of Grupos2, a subgroup
 * query from TabSubGrupos, so those cursors must be set before products are queried. Every product
 * query replaces the single result in CadProd3, and its cursor is the only memory of how far
 * paging has got. Anything that moves that cursor therefore changes what nextPage shows.
 */
#include "catalogue/touch_catalogue.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/db/database.h"
#include "platform/db/dialect.h"

namespace zv {

namespace {

const QString kRawMaterial = QStringLiteral("Matéria");

// The column a caption names, as written into the statement; only the two
// known columns ever reach it.
QString orderColumn(const QString& caption) {
    // A column name cannot be a bound parameter and goes into the SQL as text, so the caption
    // itself is not passed on: whatever is not "Indice" becomes descricao.
    return caption.compare(orderIndice(), Qt::CaseInsensitive) == 0 ? QStringLiteral("indice")
                                                                    : QStringLiteral("descricao");
}

// Gives an invalid variant without a current row. Bound as null, it equals nothing in SQL, so the
// queries using it return no rows.
QVariant currentValue(Dataset& d, const char* field) {
    if (!d.isOpen() || d.isEmpty()) return {};
    return d[QString::fromLatin1(field)].value();
}

}  // namespace

QString emptyTileMarker() { return QStringLiteral("\"\""); }

QString tilePrice(Currency price) { return QString::fromStdString(price.formatBR(2, true)); }

QString orderIndice() { return QStringLiteral("Indice"); }
QString orderDescricao() { return QStringLiteral("Descricao"); }

QString orderOfChoice(int item) { return item == 0 ? orderIndice() : orderDescricao(); }

// The spelling is kept: "INDICE" is shown as typed and still sorts by indice, because orderColumn
// ignores case too.
QString orderOfAnswer(const QString& answer, const QString& current) {
    if (answer.compare(orderIndice(), Qt::CaseInsensitive) == 0 ||
        answer.compare(orderDescricao(), Qt::CaseInsensitive) == 0)
        return answer;
    return current;
}

TileColours tileColours(const QString& cor) {
    static const struct {
        const char* cor;
        QColor tile;
        QColor text;
    } table[] = {
        {"Amarelo", QColor(255, 255, 0), Qt::black},  {"Vermelho", QColor(255, 0, 0), Qt::white},
        {"Verde", QColor(0, 255, 0), Qt::black},      {"Roxo", QColor(128, 0, 128), Qt::white},
        {"Teal", QColor(0, 128, 128), Qt::black},     {"Verde-Escuro", QColor(0, 128, 0), Qt::white},
        {"Oliva", QColor(128, 128, 0), Qt::white},    {"Marrom", QColor(128, 0, 0), Qt::white},
        {"Laranja", QColor(230, 102, 26), Qt::black},
    };
    // "Azul" follows the palette's highlight colour and is looked up on each call; the table is
    // built once and would keep an old colour.
    if (cor == QLatin1String("Azul"))
        return {QGuiApplication::palette().color(QPalette::Highlight), Qt::black};
    for (const auto& c : table)
        if (cor == QLatin1String(c.cor)) return {c.tile, c.text};
    return {Qt::white, Qt::black};
}

// Members are initialised in declaration order and menuDb_ comes last, so menuDb.get() is still
// valid for the datasets before the pointer is moved away.
TouchCatalogue::TouchCatalogue(std::shared_ptr<Database> menuDb, Database* mainDb)
    : Grupos2(menuDb.get(), QStringLiteral("Select * from Grupos"), QStringLiteral("Grupos")),
      TabSubGrupos(menuDb.get(), {}, QStringLiteral("SubGrupo")),
      CadProd3(mainDb, {}, QStringLiteral("Cad_prod")),
      CadProd1(menuDb.get(), {}, QStringLiteral("Cad_prod")),
      menuDb_(std::move(menuDb)) {}

// The groups must be opened first: the subgroup query reads the ID of the group that is current
// afterwards.
void TouchCatalogue::reloadGroups() {
    Grupos2.open(QStringLiteral("Select * from Grupos"));
    reloadSubgroups();
}

void TouchCatalogue::reloadSubgroups() {
    // No current group: no identifier, no subgroup.
    TabSubGrupos.open(QStringLiteral("select * from subgrupo where idgrupo = :PAR1"),
                      {{"PAR1", currentValue(Grupos2, "ID")}});
}

void TouchCatalogue::queryProducts(By by, const QString& orderColumn) {
    const Dialect& d = CadProd3.database()->dialect();
    const bool group = by == By::Group;
    const QVariant name =
        group ? currentValue(Grupos2, "Descricao") : currentValue(TabSubGrupos, "Descricao");
    // Products are tied to their group or subgroup by its Descricao text, while subgroups are tied
    // to their group by ID.
    CadProd3.open(QStringLiteral("Select * from Cad_prod where %1 <> %2 and %3 = :PAR1 order by %4")
                      .arg(d.fold(QStringLiteral("tipoproduto")), d.fold(QStringLiteral(":PAR2")),
                           group ? QStringLiteral("grupo") : QStringLiteral("subgrupo"), orderColumn),
                  {{"PAR1", name}, {"PAR2", kRawMaterial}});
}

PageFill TouchCatalogue::groupPage(bool usePrice2) {
    queryProducts(By::Group, QStringLiteral("indice"));
    reloadSubgroups();
    PageFill page;
    if (!CadProd3.isEmpty()) {
        CadProd3.first();
        fillFrom(page, usePrice2);
    }
    return page;
}

PageFill TouchCatalogue::subgroupPage() {
    queryProducts(By::Subgroup, orderColumn(order));
    PageFill page;
    if (!CadProd3.isEmpty()) {
        CadProd3.first();
        fillFrom(page, false);
    }
    return page;
}

std::optional<PageFill> TouchCatalogue::nextPage() {
    // With exactly 28 products the first call steps past the last record and returns a page of
    // empty tiles; the next call finds the end and returns nothing.
    if (!CadProd3.isOpen() || CadProd3.isEmpty() || CadProd3.eof()) return std::nullopt;
    CadProd3.next();
    PageFill page;
    if (!CadProd3.eof()) fillFrom(page, false);
    return page;
}

void TouchCatalogue::fillFrom(PageFill& page, bool usePrice2) {
    for (int i = 0; i < kTilesPerPage; ++i) {
        // The step comes before each tile but the first, so a full page stops on its last record
        // instead of running one past it, and nextPage can begin with a single next().
        if (i > 0) {
            CadProd3.next();
            if (CadProd3.eof()) return;
        }
        TileContent& t = page.tiles[i];
        const Field foto = CadProd3[QStringLiteral("Foto")];
        if (!foto.isNull()) {
            const QByteArray bytes = foto.value().toByteArray();
            // Empty bytes count as no picture. An unreadable one ends the page before this tile
            // gets its price, name or key, and the cursor stays on that record, so nextPage goes
            // on with the one after it.
            if (!bytes.isEmpty() && !t.picture.loadFromData(bytes)) {
                page.error = QStringLiteral("A foto do produto \"%1\" não é uma imagem válida.")
                                 .arg(CadProd3[QStringLiteral("Descricao")].asString());
                return;
            }
        }
        t.price =
            tilePrice(CadProd3[usePrice2 ? QStringLiteral("PrecoVendaR") : QStringLiteral("PrecoVendaVarR")]
                          .asCurrency());
        t.name = CadProd3[QStringLiteral("Descricao")].asString();
        t.key = QString::number(CadProd3[QStringLiteral("Indice")].asInt64());
    }
}

bool TouchCatalogue::queryGroupGrid() {
    queryProducts(By::Group, orderColumn(order));
    reloadSubgroups();
    return !TabSubGrupos.isEmpty();
}

void TouchCatalogue::querySubgroupGrid() { queryProducts(By::Subgroup, orderColumn(order)); }

}  // namespace zv
