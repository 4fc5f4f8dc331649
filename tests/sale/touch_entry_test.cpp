// Products added by touch tiles: the guards of both tile families and their
// order, the quantity answers, grouping with an equal item, the row written,
// the unit prices (price 2, the promotion's day and hours), the add-on
// dialogs afterwards and the item time hint.
#include "sale/touch_entry.h"

#include "item_station.h"
#include "support/dialog_script.h"

using namespace zv;
using test::money;

namespace {

// Touches on both tile families are replayed without a screen, checking the returned outcome, the
// rows of the sale and the calls made on the way. touch() enters through the product key as the
// first tab does, and touchGrid() through the current row of a product query as the second does.
// Hooks set before each test stand in for the quantity question and the add-on dialogs: they give
// the prepared answer and record the calls. Tests set the answer before a touch and pass a fixed
// time where dates or hours matter.
const QString kNotActive =
    QStringLiteral("Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você.");
const QString kTransmittedTab = QStringLiteral("Comanda em status de transmição");

// The text must match the pattern exactly, with two digits for day, month and hour; anything else
// gives an invalid time.
QDateTime touchAt(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), "dd/MM/yyyy hh:mm:ss");
}

class TouchTiles : public test::ItemStation {
protected:
    void SetUp() override {
        ItemStation::SetUp();
        burger = addProduct("7890000000001", "X-TESTE", "18,90", "17,00");
        lookup = std::make_unique<Dataset>(db);
        // No quantity dialog opens: the hook returns the current answer, and the counter lets a
        // test prove that a guard stopped the touch before the question.
        itemEntryHooks().askQuantity = [this](const QString&, const QString&) {
            ++asked;
            return answer;
        };
        itemEntryHooks().showAddOns = [this](bool byGroup) { addOns << byGroup; };
        // The new sale is only counted, so the sale set up by the fixture stays current, while
        // calculate really updates the totals.
        actions.newSale = [this] { ++newSales; };
        actions.calculate = [this] { sale->calculate(); };
    }

    TileOutcome touch(qint64 product, const EntryOptions& o = {},
                      const QDateTime& now = QDateTime::currentDateTime()) {
        return addFromKey(QString::number(product), *lookup, o, actions, now);
    }
    // The product on the second tab's tile: current row of a product result.
    TileOutcome touchGrid(qint64 product, const EntryOptions& o = {},
                          const QDateTime& now = QDateTime::currentDateTime()) {
        // The query returns the one product and stands on it, as a grid does on the touched tile.
        Dataset grid(db);
        grid.open(QStringLiteral("select * from Cad_prod where Indice = :PAR1"), {{"PAR1", product}});
        return addFromGrid(grid, o, actions, now);
    }

    // The Tipo "Venda" makes this row an add-on that can be offered with the product.
    void addAddOn(qint64 product) {
        db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", product},
                                                       {"Tipo", QStringLiteral("Venda")},
                                                       {"Descricao", QStringLiteral("BACON")},
                                                       {"ValorUnit", 3.0}});
    }

    // Goes through the data module's current sale record, so the guards see the change at once. An
    // empty value clears the column.
    void setSale(const char* column, const QString& value) {
        Dataset& venda = DM1->Venda;
        venda.edit();
        venda[QString::fromLatin1(column)].setString(value);
        venda.post();
    }

    qint64 burger = 0;
    std::unique_ptr<Dataset> lookup;
    TileActions actions;
    QString answer = QStringLiteral("1");
    int asked = 0;
    int newSales = 0;
    QList<bool> addOns;
};

TEST_F(TouchTiles, ANewRowWithTheProductsColumnsAndTheTotals) {
    test::ScriptedDialogs script;
    answer = QStringLiteral("0,333");
    ASSERT_EQ(touch(burger, {}, touchAt("15/03/2025 12:00:00")), TileOutcome::Added);
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].produto, QString::number(burger));
    EXPECT_EQ(rs[0].descricao, "X-TESTE");
    EXPECT_EQ(rs[0].local, "P2");
    EXPECT_EQ(rs[0].quant, money("0,333"));
    EXPECT_EQ(rs[0].unit, money("18,90"));
    // 0,333 x 18,90 = 6,2937, which is rounded to the cent in the row and in the sale's total.
    EXPECT_EQ(rs[0].total, money("6,29"));  // 6,2937 to the cent
    EXPECT_TRUE(rs[0].operador.isEmpty());
    EXPECT_EQ(totalGeral(), money("6,29"));
    // The data module stands on the product with its (empty) add-on list.
    EXPECT_EQ(DM1->CadProd["Descricao"].asString(), "X-TESTE");
    EXPECT_TRUE(addOns.isEmpty());
}

TEST_F(TouchTiles, GuardsOfTheFirstTab) {
    {
        // An empty tile with the register open and a user logged in: nothing at all.
        test::ScriptedDialogs script;
        // Two quote characters are the key of an empty tile. Neither this key nor an unknown index
        // shows a message, so the script expects none.
        EXPECT_EQ(addFromKey(QStringLiteral("\"\""), *lookup, {}, actions), TileOutcome::NoProduct);
        EXPECT_EQ(addFromKey(QStringLiteral("99999"), *lookup, {}, actions), TileOutcome::NoProduct);
    }
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kTransmittedTab);
        setSale("Transmitido", QStringLiteral("S"));
        EXPECT_EQ(touch(burger), TileOutcome::SaleClosed);
        // Cleared before the next case, so that the cancelled status alone has to close the sale.
        setSale("Transmitido", QString());
        script.answer(DialogButton::Ok, kTransmittedTab);
        setSale("Status", QStringLiteral("Cancelada"));
        EXPECT_EQ(touch(burger), TileOutcome::SaleClosed);
        setSale("Status", QStringLiteral("Efetuada"));
    }
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kNotActive);
        // A touch without a login adds nothing, but it does call the new sale action once.
        loginState().branch = notLoggedIn();
        EXPECT_EQ(touch(burger), TileOutcome::NotLoggedIn);
        EXPECT_EQ(newSales, 1);
        loginState().branch = QStringLiteral("MATRIZ");
    }
    {
        // A closed register comes first, also for an empty tile.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
        db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
        // The register's state is read again after the update, because the data module holds the
        // result of an earlier query.
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        // The same empty key gave NoProduct above, so the register is checked before the product
        // is looked up.
        EXPECT_EQ(addFromKey(QStringLiteral("\"\""), *lookup, {}, actions), TileOutcome::RegisterClosed);
    }
    // All of these guards come before the quantity question.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(rows().empty());
}

TEST_F(TouchTiles, QuantityAnswers) {
    // The tabs differ in one row only: "0,00" is not the text "0", so the first tab adds an item
    // of quantity zero, while the second tab takes it as zero and cancels.
    const struct {
        const char* text;
        TileOutcome mod1;
        TileOutcome mod2;
    } cases[] = {
        {"0", TileOutcome::Cancelled, TileOutcome::Cancelled},
        {"0,00", TileOutcome::Added, TileOutcome::Cancelled},  // the first tab compares the text only
        {"abc", TileOutcome::BadQuantity, TileOutcome::BadQuantity},
        {"-1", TileOutcome::BadQuantity, TileOutcome::BadQuantity},
    };
    for (const auto& c : cases) {
        answer = QString::fromLatin1(c.text);
        for (bool grid : {false, true}) {
            test::ScriptedDialogs script;
            const bool bad = (grid ? c.mod2 : c.mod1) == TileOutcome::BadQuantity;
            if (bad)
                script.answer(DialogButton::Ok, c.text[0] == '-' ? QStringLiteral("A quantidade -1 é negativa: digite 1 ou mais.")
                                                                 : QStringLiteral("não é um número válido"));
            EXPECT_EQ(grid ? touchGrid(burger) : touch(burger), grid ? c.mod2 : c.mod1) << c.text << grid;
        }
    }
    // The row of "0,00" (first tab); -1 is refused on both tabs.
    const auto rs = rows();
    // Of the eight touches, four answers on two tabs, just one adds a row.
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].quant, Currency());
}

TEST_F(TouchTiles, GroupingRaisesTheFirstEqualItemAtItsOwnPrice) {
    addAddOn(burger);
    EntryOptions o;
    o.group = true;
    answer = QStringLiteral("1");
    // With nothing to group with yet, the first touch adds a row and offers its add-ons.
    EXPECT_EQ(touch(burger, o, touchAt("15/03/2025 12:00:00")), TileOutcome::Added);
    EXPECT_EQ(addOns, QList<bool>{false});
    o.usePrice2 = true;  // switched in between: the row keeps its price
    answer = QStringLiteral("2");
    EXPECT_EQ(touch(burger, o, touchAt("15/03/2025 12:05:00")), TileOutcome::Grouped);
    auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].quant, Currency(3));
    // 3 x 18,90 = 56,70: the added units take the price of the existing row and not the second
    // price of 17,00.
    EXPECT_EQ(rs[0].total, money("56,70"));
    EXPECT_EQ(addOns.size(), 1);  // a grouped add opens no add-on dialog
    // The first tab keeps the item's time; the second sets it anew.
    auto itemTime = [this] {
        return db
            ->scalar(QStringLiteral("select Data from VendaDados where codigovenda = :PAR1"),
                     {{"PAR1", saleCode()}})
            .toDateTime();
    };
    EXPECT_EQ(itemTime(), touchAt("15/03/2025 12:00:00"));
    answer = QStringLiteral("1");
    EXPECT_EQ(touchGrid(burger, o, touchAt("15/03/2025 12:10:00")), TileOutcome::Grouped);
    EXPECT_EQ(itemTime(), touchAt("15/03/2025 12:10:00"));
    EXPECT_EQ(rows()[0].quant, Currency(4));
    // Without grouping: a row of its own.
    EXPECT_EQ(touch(burger, {}, touchAt("15/03/2025 12:15:00")), TileOutcome::Added);
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(TouchTiles, UnitPricesOfBothTabs) {
    // The promotion price of 7,00 holds on 15/03/2025 from 18:00 to 22:00; the normal price is
    // 10,00 and the second price 8,00.
    const qint64 promo = addProduct("7890000000002", "PROMO", "10,00", "8,00",
                                    {{"PrecoPromo", QVariant::fromValue(money("7,00"))},
                                     {"DataFimPromo", QStringLiteral("15/03/2025")},
                                     {"HoraInicio", QStringLiteral("18:00:00")},
                                     {"HoraFim", QStringLiteral("22:00:00")}});
    // The same day and hours but a promotion price of zero, which must count as no promotion and
    // not as a free product.
    const qint64 noPromo = addProduct("7890000000003", "SEM PROMO", "10,00", "8,00",
                                      {{"PrecoPromo", QVariant::fromValue(Currency())},
                                       {"DataFimPromo", QStringLiteral("15/03/2025")},
                                       {"HoraInicio", QStringLiteral("18:00:00")},
                                       {"HoraFim", QStringLiteral("22:00:00")}});
    // On the second tab the promotion ends with its last hour (22:00:01 gives 10,00) and with its
    // last day (20:00 on the 16th gives 10,00), and price 2 goes before it. The first tab ignores
    // the promotion: 10,00, or 8,00 with price 2.
    const struct {
        qint64 product;
        bool grid;
        bool price2;
        const char* now;
        const char* unit;
    } cases[] = {
        {promo, true, false, "15/03/2025 21:59:00", "7,00"},
        {promo, true, false, "15/03/2025 22:00:01", "10,00"},
        {promo, true, false, "16/03/2025 20:00:00", "10,00"},
        {promo, true, true, "15/03/2025 20:00:00", "8,00"},
        {noPromo, true, false, "15/03/2025 20:00:00", "10,00"},
        {promo, false, false, "15/03/2025 20:00:00", "10,00"},
        {promo, false, true, "15/03/2025 20:00:00", "8,00"},
    };
    for (const auto& c : cases) {
        EntryOptions o;
        o.usePrice2 = c.price2;
        const QDateTime now = touchAt(c.now);
        ASSERT_EQ(c.grid ? touchGrid(c.product, o, now) : touch(c.product, o, now), TileOutcome::Added)
            << c.now;
        // Grouping is off, so every touch adds its own row and the last one belongs to this case.
        EXPECT_EQ(rows().back().unit, money(c.unit))
            << c.now << " grid " << c.grid << " price 2 " << c.price2;
    }
}

TEST_F(TouchTiles, TheSecondTabFillsTheSellerAndOpensTheGroupAddOnsByISS) {
    const qint64 iss0 = addProduct("7890000000004", "COM ISS", "5,00", "5,00", {{"ISS", 0.0}});
    db->execute(QStringLiteral("update Cad_usu set Vendedor = 'JOANA' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    // With no seller chosen, the second tab takes the one from the user's row, both for the login
    // state and for the sale.
    loginState().seller = notLoggedIn();
    EXPECT_EQ(touchGrid(iss0), TileOutcome::Added);
    EXPECT_EQ(loginState().seller, "JOANA");
    EXPECT_EQ(DM1->Venda["Vendedor"].asString(), "JOANA");
    // The product has no add-on list at this point, so the single dialog comes from its ISS value
    // alone.
    EXPECT_EQ(addOns, QList<bool>{true});  // ISS 0 counts as a value
    addOns.clear();
    EXPECT_EQ(touchGrid(burger), TileOutcome::Added);  // ISS empty
    EXPECT_TRUE(addOns.isEmpty());
    // By add-on list, then by ISS: the group dialog twice.
    addAddOn(iss0);
    EntryOptions o;
    o.addOnsByGroup = true;
    EXPECT_EQ(touchGrid(iss0, o), TileOutcome::Added);
    EXPECT_EQ(addOns, (QList<bool>{true, true}));
}

// The hint depends only on the time passed in, so this test needs no station or database.
TEST(TouchHint, ItemTime) { EXPECT_EQ(itemTimeHint(touchAt("15/03/2025 12:34:56")), "Data: 15/03/2025 12:34:56"); }

}  // namespace
