// Stock-out of a sale: the operator's location column, the total stock, the
// raw materials of a composition, the history and movement entries, the
// taken marker, and one transaction for the whole run.
#include "stock/stock.h"

#include "item_station.h"

using namespace zv;
using test::money;

namespace {

// The tests put products and sale items into the fixture's database, run the stock-out, and read
// the tables back to see what it changed. product(), item() and rawMaterial() write the rows.
// run() then loads the sale's items into the shared items list and hands it to takeStock, which
// returns how many items it took. stock(), marker() and rows() query the database directly, so
// they show stored values and not what the list holds. Rows must be written before run(), because
// it loads the list at its start. One test goes through takeSaleStock instead, which works from
// the data module's own user and item lists.
const QString kLocation = QStringLiteral("QuantFilial02");

class StockTest : public test::ItemStation {
protected:
    // A product with stock in three locations (the total is their sum).
    qint64 product(const QString& description, const char* filial01, const char* filial02, const char* cd) {
        // The counter makes each barcode unique within a test: 789101, 789102 and so on.
        // QtdEstoque is worked out here, so the total agrees with the locations before the run:
        // "3", "10" and "5" give 18.
        return addProduct(
            QStringLiteral("789%1").arg(++barcodes_), description, "10", "0",
            {{"QuantFilial01", QVariant::fromValue(money(filial01))},
             {"QuantFilial02", QVariant::fromValue(money(filial02))},
             {"QuantCD", QVariant::fromValue(money(cd))},
             {"QtdEstoque", QVariant::fromValue(money(filial01) + money(filial02) + money(cd))}});
    }

    // Returns the new row's CodigoItem, which marker() takes. Without a taken text, Estoque is
    // written as NULL, the state of an item whose stock has not left yet.
    qint64 item(qint64 productIndex, const QString& description, const char* quant,
                const QString& taken = {}) {
        return db
            ->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", saleCode()},
                      {"CodigoProduto", QString::number(productIndex)},
                      {"Descricao", description},
                      {"Quant", QVariant::fromValue(money(quant))},
                      {"Estoque", taken.isEmpty() ? QVariant() : QVariant(taken)}})
            .toLongLong();
    }

    // The material is tied to its product by description and not by index, so the text must equal
    // the Descricao given to product(). The quantity is per unit sold: 0.2 for an item of 3 takes
    // 0.6.
    void rawMaterial(qint64 productIndex, const QString& description, double perUnit,
                     const QString& tipo = QStringLiteral("Matéria")) {
        db->insert(
            QStringLiteral("CadAtacadoDados"),
            {{"CodigoItem", productIndex}, {"Tipo", tipo}, {"Descricao", description}, {"Quant", perUnit}});
    }

    // Every item of the sale, as the finishing loads them.
    int run(const QString& location = kLocation) {
        // The list is opened anew on every call, so a second run() sees the markers the first one
        // stored. The database is set first because items is constructed without one. Ordering by
        // CodigoItem fixes the sequence that the history and movement tests rely on.
        items.setDatabase(db.get());
        items.open(QStringLiteral("select * from VendaDados where codigovenda = :PAR1 order by CodigoItem"),
                   {{"PAR1", saleCode()}});
        // The user name passed here is the one expected in the movement's Usuario column.
        return takeStock({*db, items, saleCode(), QStringLiteral("caixa"), location});
    }

    // A column name cannot be a bound parameter, so it is pasted into the statement; pass only
    // fixed column names. The result is turned into Currency so that values such as 4,4 compare
    // exactly with money().
    Currency stock(qint64 productIndex, const QString& column) {
        return Currency::fromDouble(
            db->scalar(QStringLiteral("select %1 from Cad_prod where Indice = :PAR1").arg(column),
                       {{"PAR1", productIndex}})
                .toDouble());
    }

    // A NULL marker comes back as an empty string, so isEmpty() means the item is still untaken.
    QString marker(qint64 codigoItem) {
        return db
            ->scalar(QStringLiteral("select Estoque from VendaDados where CodigoItem = :PAR1"),
                     {{"PAR1", codigoItem}})
            .toString();
    }

    qint64 rows(const char* table) { return count(QStringLiteral("select count(*) from %1").arg(table)); }

    // The list is a member so that it stays open after run(), and a test can check what the caller
    // sees in it.
    Dataset items;
    int barcodes_ = 100;
};

TEST_F(StockTest, TakesOnlyTheItemsNotYetTakenFromTheOperatorsLocation) {
    const qint64 cola = product(QStringLiteral("COLA"), "3", "10", "5");
    const qint64 water = product(QStringLiteral("AGUA"), "1", "1", "1");
    // This item is marked before the run, so its product must keep its stock and it must add
    // nothing to the count, the history or the movements.
    const qint64 taken = item(water, QStringLiteral("AGUA"), "1", QStringLiteral("*"));
    const qint64 fresh = item(cola, QStringLiteral("COLA"), "4");

    EXPECT_EQ(run(), 1);

    // The 4 sold leave the operator's location (10 to 6) and the total (18 to 14), while the other
    // location keeps its 3.
    EXPECT_EQ(stock(cola, QStringLiteral("QuantFilial02")), money("6"));
    EXPECT_EQ(stock(cola, QStringLiteral("QuantFilial01")), money("3"));
    EXPECT_EQ(stock(cola, QStringLiteral("QtdEstoque")), money("14"));
    EXPECT_EQ(stock(water, QStringLiteral("QuantFilial02")), money("1"));
    EXPECT_EQ(marker(fresh), QStringLiteral("*"));
    EXPECT_EQ(marker(taken), QStringLiteral("*"));
    // The item's time is set when it had none.
    EXPECT_TRUE(
        db->scalar(QStringLiteral("select Data from VendaDados where CodigoItem = :PAR1"), {{"PAR1", fresh}})
            .isValid());

    Dataset history(db, QStringLiteral("select * from HistoricoEstoques"));
    history.open();
    ASSERT_EQ(history.recordCount(), 1);
    EXPECT_EQ(history["Codigo"].asInt64(), cola);
    EXPECT_EQ(history["Referencia"].asInt64(), cola);
    EXPECT_EQ(history["Produto"].asString(), QStringLiteral("COLA"));
    // The two levels have different bases: EstAnterior is the total over all locations before the
    // item (3 + 10 + 5 = 18), while EstAtual is what the operator's location holds afterwards (10
    // - 4 = 6). Their difference is therefore not the quantity.
    EXPECT_EQ(history["EstAnterior"].asDouble(), 18.0);
    EXPECT_EQ(history["EstAtual"].asDouble(), 6.0);
    EXPECT_EQ(history["Quant"].asDouble(), 4.0);
    EXPECT_EQ(history["Tipo"].asString(), QStringLiteral("Saida"));

    Dataset movement(db, QStringLiteral("select * from LancamentosEstoques"));
    movement.open();
    ASSERT_EQ(movement.recordCount(), 1);
    // With no movement in the table, the codes start at 1.
    EXPECT_EQ(movement["Codigo"].asInt64(), 1);
    EXPECT_EQ(movement["Estoque"].asString(), kLocation);
    EXPECT_EQ(movement["Tipo"].asString(), QStringLiteral("Saida"));
    EXPECT_EQ(movement["Quant"].asDouble(), 4.0);
    EXPECT_EQ(movement["Referencia"].asString(), QString::number(cola));
    EXPECT_EQ(movement["Produto"].asString(), QStringLiteral("COLA"));
    EXPECT_EQ(movement["Usuario"].asString(), QStringLiteral("caixa"));
    EXPECT_EQ(movement["Justificativa"].asString(),
              QStringLiteral("VENDA EFETUADA NÚMERO: \"%1\"").arg(saleCode()));
    // The list the caller loaded shows the marks.
    for (items.first(); !items.eof(); items.next())
        EXPECT_EQ(items["Estoque"].asString(), QStringLiteral("*"));
}

TEST_F(StockTest, ASecondRunTakesOnlyTheItemsAddedSince) {
    const qint64 cola = product(QStringLiteral("COLA"), "0", "10", "0");
    item(cola, QStringLiteral("COLA"), "2");
    EXPECT_EQ(run(), 1);
    // The reloaded list shows the first item's mark, so nothing is left to take and no entry is
    // written.
    EXPECT_EQ(run(), 0);
    item(cola, QStringLiteral("COLA"), "3");
    EXPECT_EQ(run(), 1);
    // 10 - 2 - 3 = 5: the first item's 2 are subtracted once, although the last run loads that
    // item again.
    EXPECT_EQ(stock(cola, kLocation), money("5"));
    EXPECT_EQ(rows("HistoricoEstoques"), 2);
    EXPECT_EQ(rows("LancamentosEstoques"), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("select max(Codigo) from LancamentosEstoques")).toLongLong(), 2);
}

TEST_F(StockTest, MovementCodesFollowTheHighestOfTheTable) {
    // An incoming movement counts too: the numbering looks at the highest code whatever the Tipo,
    // so the two items get 42 and 43.
    db->insert(QStringLiteral("LancamentosEstoques"), {{"Codigo", 41}, {"Tipo", QStringLiteral("Entrada")}});
    const qint64 cola = product(QStringLiteral("COLA"), "0", "10", "0");
    item(cola, QStringLiteral("COLA"), "1");
    item(cola, QStringLiteral("COLA"), "1");
    run();
    EXPECT_EQ(count(QStringLiteral("select count(*) from LancamentosEstoques where Codigo in (42, 43)")), 2);
}

TEST_F(StockTest, RawMaterialsOfTheCompositionLeaveTheSameLocation) {
    const qint64 burger = product(QStringLiteral("X-BURGUER"), "0", "10", "0");
    const qint64 cheese = product(QStringLiteral("QUEIJO"), "1", "5", "0");
    product(QStringLiteral("PAO"), "0", "7", "0");
    rawMaterial(burger, QStringLiteral("QUEIJO"), 0.2);
    rawMaterial(burger, QStringLiteral("INEXISTENTE"), 1);                   // not found: skipped
    rawMaterial(burger, QStringLiteral("PAO"), 1, QStringLiteral("Venda"));  // an add-on, not a raw material
    item(burger, QStringLiteral("X-BURGUER"), "3");

    EXPECT_EQ(run(), 1);

    // 3 burgers at 0.2 each take 0.6 of cheese: the location goes from 5 to 4,4 and the total from
    // 6 to 5,4.
    EXPECT_EQ(stock(cheese, kLocation), money("4,4"));
    EXPECT_EQ(stock(cheese, QStringLiteral("QtdEstoque")), money("5,4"));
    // count() is used here to read one whole number, the stock of PAO, and not to count rows. The
    // 7 is unchanged because the composition row has another Tipo.
    EXPECT_EQ(count(QStringLiteral("select QuantFilial02 from Cad_prod where Descricao = 'PAO'")), 7);
    // Raw materials get no entries of their own.
    EXPECT_EQ(rows("HistoricoEstoques"), 1);
    EXPECT_EQ(rows("LancamentosEstoques"), 1);
}

TEST_F(StockTest, StockMayGoBelowZero) {
    const qint64 cola = product(QStringLiteral("COLA"), "0", "1", "0");
    item(cola, QStringLiteral("COLA"), "2");
    EXPECT_EQ(run(), 1);
    // 1 - 2 = -1. The run neither refuses the item nor stops at zero, and the total follows
    // because the other locations hold nothing.
    EXPECT_EQ(stock(cola, kLocation), money("-1"));
    EXPECT_EQ(stock(cola, QStringLiteral("QtdEstoque")), money("-1"));
}

TEST_F(StockTest, AnItemWhoseProductIsGoneStaysUntaken) {
    const qint64 lost = item(99999, QStringLiteral("SUMIU"), "1");
    // item() always writes a product code, so the code is set to NULL afterwards. The two rows
    // cover a code that matches no product and a missing code.
    const qint64 free = item(0, QStringLiteral("AVULSO"), "1");
    db->execute(QStringLiteral("update VendaDados set CodigoProduto = NULL where CodigoItem = :PAR1"),
                {{"PAR1", free}});
    // Such items are passed over without an error, and they stay unmarked with no history or
    // movement line.
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(marker(lost).isEmpty());
    EXPECT_TRUE(marker(free).isEmpty());
    EXPECT_EQ(rows("HistoricoEstoques"), 0);
    EXPECT_EQ(rows("LancamentosEstoques"), 0);
}

TEST_F(StockTest, ALocationThatIsNoStockColumnTakesNothing) {
    const qint64 cola = product(QStringLiteral("COLA"), "0", "10", "0");
    const qint64 it = item(cola, QStringLiteral("COLA"), "1");
    // The cases are an empty name, a real column that holds no stock, a name that only looks like
    // a location, and a valid column name with more SQL behind it.
    for (const QString& location : {QString(), QStringLiteral("Descricao"), QStringLiteral("QuantFilial11"),
                                    QStringLiteral("QuantCD; delete from Cad_prod")}) {
        // The location must be rejected before anything is written; the same item is still untaken
        // for the valid run below.
        EXPECT_THROW(run(location), DbError) << location.toStdString();
        EXPECT_EQ(stock(cola, kLocation), money("10"));
        EXPECT_TRUE(marker(it).isEmpty());
    }
    // Names are compared without regard to case.
    EXPECT_EQ(run(QStringLiteral("quantcd")), 1);
    // QuantCD started at 0, so -1 shows that the lower-case name reached that column.
    EXPECT_EQ(stock(cola, QStringLiteral("QuantCD")), money("-1"));
}

TEST_F(StockTest, AFailureUndoesTheWholeRun) {
    const qint64 cola = product(QStringLiteral("COLA"), "0", "10", "0");
    const qint64 water = product(QStringLiteral("AGUA"), "0", "10", "0");
    const qint64 first = item(cola, QStringLiteral("COLA"), "1");
    const qint64 second = item(water, QStringLiteral("AGUA"), "1");
    // The second item's movement entry is refused by the database.
    db->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON LancamentosEstoques "
                       "WHEN NEW.Produto = 'AGUA' BEGIN SELECT RAISE(ABORT, 'recusado'); END"));

    EXPECT_THROW(run(), DbError);

    // The item that was not refused must be restored as well: stock, marker, history and movement
    // stand or fall together for the whole sale.
    EXPECT_EQ(stock(cola, kLocation), money("10"));
    EXPECT_EQ(stock(water, kLocation), money("10"));
    EXPECT_TRUE(marker(first).isEmpty());
    EXPECT_TRUE(marker(second).isEmpty());
    EXPECT_EQ(rows("HistoricoEstoques"), 0);
    EXPECT_EQ(rows("LancamentosEstoques"), 0);
    // The caller's list is read again: no mark stays in it either.
    for (items.first(); !items.eof(); items.next()) EXPECT_TRUE(items["Estoque"].asString().isEmpty());
}

TEST_F(StockTest, TheMainScreensStockOutUsesTheOperatorsRowAndTheCurrentSale) {
    db->execute(QStringLiteral("update Cad_usu set Estoque = 'QuantFilial02' where Usuario = 'caixa'"));
    // The data module loaded the user's row earlier, so it has to be read again to show the
    // location just stored.
    DM1->Usuario.requery();
    const qint64 cola = product(QStringLiteral("COLA"), "0", "10", "0");
    item(cola, QStringLiteral("COLA"), "4");
    // takeSaleStock gets no list as a parameter; it needs the current sale's items open in the
    // data module.
    DM1->VendaDados.open(QStringLiteral("select * from VendaDados where codigovenda = :PAR1"),
                         {{"PAR1", saleCode()}});
    EXPECT_EQ(takeSaleStock(QStringLiteral("caixa")), 1);
    EXPECT_EQ(stock(cola, kLocation), money("6"));
    EXPECT_EQ(db->scalar(QStringLiteral("select Justificativa from LancamentosEstoques")).toString(),
              stockJustification(saleCode()));
    // An operator without a row has no location.
    EXPECT_THROW(takeSaleStock(QStringLiteral("ninguem")), DbError);
}

// Each item's history line gives the stock as the items before it left it:
// the same product twice, and a product that is also another item's raw
// material. The expected levels come from the test's own ledger.
TEST_F(StockTest, EachItemSeesTheStockTheItemsBeforeItLeft) {
    const qint64 cola = product(QStringLiteral("COLA"), "2", "20", "1");
    const qint64 combo = product(QStringLiteral("COMBO"), "0", "5", "0");
    rawMaterial(combo, QStringLiteral("COLA"), 0.5);
    item(cola, QStringLiteral("COLA"), "2");
    item(combo, QStringLiteral("COMBO"), "4");  // takes 2 colas
    item(cola, QStringLiteral("COLA"), "3");

    EXPECT_EQ(run(), 3);

    // cola: 20 at the location, 23 in all; -2, then -2 (combo), then -3.
    struct Line {
        qint64 product;
        double before, quant, after;
    };
    // The first cola sees a total of 23 and leaves 20 - 2 = 18 at the location. The combo then
    // uses 4 x 0.5 = 2 colas, bringing the total to 19 and the location to 16. The last cola
    // therefore starts at 19 and leaves 16 - 3 = 13.
    const std::vector<Line> expected{{cola, 23, 2, 18}, {combo, 5, 4, 1}, {cola, 19, 3, 13}};
    Dataset history(db, QStringLiteral("select * from HistoricoEstoques order by ID"));
    history.open();
    ASSERT_EQ(history.recordCount(), 3);
    for (size_t i = 0; i < expected.size(); ++i, history.next()) {
        EXPECT_EQ(history["Codigo"].asInt64(), expected[i].product) << i;
        EXPECT_EQ(history["EstAnterior"].asDouble(), expected[i].before) << i;
        EXPECT_EQ(history["Quant"].asDouble(), expected[i].quant) << i;
        EXPECT_EQ(history["EstAtual"].asDouble(), expected[i].after) << i;
    }
    // All three items together take 2 + 2 + 3 = 7 colas: 20 becomes 13 at the location and 23
    // becomes 16 in all.
    EXPECT_EQ(stock(cola, kLocation), money("13"));
    EXPECT_EQ(stock(cola, QStringLiteral("QtdEstoque")), money("16"));
    EXPECT_EQ(stock(combo, kLocation), money("1"));
    EXPECT_EQ(stock(combo, QStringLiteral("QtdEstoque")), money("1"));
    // The movements in the order of the items, numbered one after another.
    Dataset movement(db, QStringLiteral("select * from LancamentosEstoques order by Codigo"));
    movement.open();
    ASSERT_EQ(movement.recordCount(), 3);
    for (const char* name : {"COLA", "COMBO", "COLA"}) {
        EXPECT_EQ(movement["Produto"].asString(), QString::fromLatin1(name));
        movement.next();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select max(Codigo) from LancamentosEstoques")).toLongLong(), 3);
}

// A long sale (more items than a statement lists) takes every item once.
TEST_F(StockTest, ALongSaleTakesEveryItemOnce) {
    constexpr int kProducts = 420;
    std::vector<qint64> products;
    {
        // The rows are written in one transaction, and the block ends it before run() starts a
        // transaction of its own.
        Transaction tx(*db);
        for (int i = 0; i < kProducts; ++i) {
            const qint64 p = product(QStringLiteral("PRODUTO %1").arg(i), "0", "100", "0");
            products.push_back(p);
            item(p, QStringLiteral("PRODUTO %1").arg(i), "1");
            if (i % 3 == 0) item(p, QStringLiteral("PRODUTO %1").arg(i), "2");
        }
        tx.commit();
    }
    // Every third product, starting at 0, has a second item, and the division rounds up: 420 + 422
    // / 3 = 420 + 140 = 560. This local number hides the list of the same name, while run() still
    // uses the list.
    const int items = kProducts + (kProducts + 2) / 3;

    EXPECT_EQ(run(), items);

    for (int i = 0; i < kProducts; ++i) {
        // Products with two items lose 1 + 2 = 3 of their 100, the others lose 1.
        const Currency left = i % 3 == 0 ? money("97") : money("99");
        ASSERT_EQ(stock(products[static_cast<size_t>(i)], kLocation), left) << i;
        ASSERT_EQ(stock(products[static_cast<size_t>(i)], QStringLiteral("QtdEstoque")), left) << i;
    }
    EXPECT_EQ(rows("HistoricoEstoques"), items);
    EXPECT_EQ(rows("LancamentosEstoques"), items);
    // Counting distinct codes shows that no movement code is used twice across the whole run.
    EXPECT_EQ(count(QStringLiteral("select count(distinct Codigo) from LancamentosEstoques")), items);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where Estoque = '*'")), items);
    EXPECT_EQ(run(), 0);
}

// The run reads the list where it stands: a grid showing the sale's items
// is told of the list read again at the end, not moved through each item.
TEST_F(StockTest, TheRunDoesNotMoveThroughTheList) {
    const qint64 cola = product(QStringLiteral("COLA"), "0", "100", "0");
    for (int i = 0; i < 30; ++i) item(cola, QStringLiteral("COLA"), "1");
    // The list is opened here and not through run(), so that the listener is added after opening
    // and counts only the events of the stock-out.
    items.setDatabase(db.get());
    items.open(QStringLiteral("select * from VendaDados where codigovenda = :PAR1 order by CodigoItem"),
               {{"PAR1", saleCode()}});
    int moves = 0;
    const int token = items.addListener([&](Dataset&, Dataset::Event e) {
        if (e == Dataset::Event::Scrolled) ++moves;
    });

    EXPECT_EQ(takeStock({*db, items, saleCode(), QStringLiteral("caixa"), kLocation}), 30);

    // The listener holds a reference to the local counter and the list outlives this function, so
    // it is removed here.
    items.removeListener(token);
    // One move is allowed for the list being read again; stepping through the 30 items would give
    // far more.
    EXPECT_LE(moves, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where Estoque = '*'")), 30);
    EXPECT_EQ(items.recordCount(), 30);
    // The mark is visible in the caller's list without opening it again.
    EXPECT_EQ(items["Estoque"].asString(), QStringLiteral("*"));
}

}  // namespace
