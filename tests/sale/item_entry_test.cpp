// Item entry: the price rules, the row amounts and their rounding, the stock
// check, the product lookup, the rows written for each option (grouping, one
// row per unit), the refusals, and scale labels by the station's mask.
#include "sale/item_entry.h"

#include "item_station.h"
#include "platform/core/ean13_label.h"
#include "sale/barcode.h"
#include "support/dialog_script.h"

using namespace zv;
using test::money;

namespace {

// These tests drive item entry at two levels. The first group passes plain values to the price,
// amount, stock and quantity functions and compares exact results. The second works on a station
// database, where the ItemEntry fixture finds a product and adds it, and ScaleLabels splits a
// label and adds the outcome; the rows are then read back from the database. Both fixtures rely on
// the base SetUp having opened the register and started a sale, and the steps share that sale, the
// login state and the DM1 datasets. Dialog scripts are created before the calls whose messages
// they record.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), "dd/MM/yyyy hh:mm:ss");
}

// The three prices differ (normal 10,00, price 2 8,00, promotion 7,00), so a result shows which
// rule was applied. With the defaults, a QtdPromo of 0 and an empty end date leave both the
// quantity price and the promotion out, and the normal price remains.
ProductRow product(const char* qtdPromo = "0", const char* dataFim = "", const char* inicio = "",
                   const char* fim = "", const char* promo = "7,00") {
    ProductRow p;
    p.indice = 1;
    p.precoVendaVarR = money("10,00");
    p.precoVendaR = money("8,00");
    p.precoPromo = money(promo);
    p.qtdPromo = money(qtdPromo);
    p.dataFimPromo = QString::fromLatin1(dataFim);
    p.horaInicio = QString::fromLatin1(inicio);
    p.horaFim = QString::fromLatin1(fim);
    return p;
}

// Price 2 comes first, then the promotion, then the quantity price, then the normal price. The
// last day and the daily hours are separate conditions: on 14/03 at 14:00:00 the last day is still
// ahead and the time equals the end, giving 7,00, while one second later gives 10,00. With hours
// 22:00 to 02:00, 23:00 is past the start but also past the end, so the promotion does not apply.
TEST(PriceRules, FirstMatchWins) {
    const struct {
        const char* what;
        ProductRow p;
        bool price2;
        const char* quantity;
        const char* now;
        const char* entry;  // charged for a new row
        const char* shown;  // shown once the code is found
    } cases[] = {
        {"normal price", product(), false, "1", "15/03/2025 12:00:00", "10,00", "10,00"},
        {"price 2 even during a promotion", product("0", "15/03/2025", "11:00", "14:00"), true, "1",
         "15/03/2025 12:00:00", "8,00", "8,00"},
        {"promotion on its last day, inside the window", product("0", "15/03/2025", "11:00:00", "14:00:00"),
         false, "1", "15/03/2025 12:00:00", "7,00", "7,00"},
        {"the window's start is included", product("0", "15/03/2025", "11:00:00", "14:00:00"), false, "1",
         "15/03/2025 11:00:00", "7,00", "7,00"},
        {"the window's end is included", product("0", "15/03/2025", "11:00:00", "14:00:00"), false, "1",
         "14/03/2025 14:00:00", "7,00", "7,00"},
        {"a second after the window", product("0", "15/03/2025", "11:00:00", "14:00:00"), false, "1",
         "14/03/2025 14:00:01", "10,00", "10,00"},
        {"the day after the last day", product("0", "15/03/2025", "11:00:00", "14:00:00"), false, "1",
         "16/03/2025 12:00:00", "10,00", "10,00"},
        {"a window past midnight never matches", product("0", "15/03/2025", "22:00", "02:00"), false, "1",
         "15/03/2025 23:00:00", "10,00", "10,00"},
        {"quantity price from QtdPromo", product("5"), false, "5", "15/03/2025 12:00:00", "8,00", "10,00"},
        {"below QtdPromo", product("5"), false, "4,999", "15/03/2025 12:00:00", "10,00", "10,00"},
        {"a promotion, even over, hides the quantity price", product("5", "15/03/2025", "11:00", "14:00"),
         false, "10", "16/03/2025 12:00:00", "10,00", "10,00"},
        {"a promotion price of 0 is no promotion", product("5", "15/03/2025", "11:00", "14:00", "0"), false,
         "5", "15/03/2025 12:00:00", "8,00", "10,00"},
        {"two-digit year", product("0", "15/03/25", "11:00", "14:00"), false, "1", "15/03/2025 12:00:00",
         "7,00", "7,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entryPrice(c.p, c.price2, money(c.quantity), at(c.now)), money(c.entry)) << c.what;
        // The shown price takes no quantity, so it cannot reflect the quantity price: with
        // QtdPromo 5 and 5 units, the row is charged 8,00 while 10,00 is shown.
        EXPECT_EQ(shownPrice(c.p, c.price2, at(c.now)), money(c.shown)) << c.what;
    }
}

// A promotion with an unreadable date or start time must stop the entry. Falling back to the
// normal price would charge 10,00 without telling anyone that the promotion was ignored.
TEST(PriceRules, APromotionThatCannotBeReadIsAnError) {
    // Each product spoils one field: the first two an impossible date and a word in its place, the
    // last two an empty and a malformed start time. The end time is valid throughout, so it cannot
    // be the cause of the error.
    for (const ProductRow& p :
         {product("0", "31/02/2025", "11:00", "14:00"), product("0", "amanhã", "11:00", "14:00"),
          product("0", "15/03/2025", "", "14:00"), product("0", "15/03/2025", "11h", "14:00")}) {
        EXPECT_THROW(entryPrice(p, false, Currency(1), at("15/03/2025 12:00:00")), EZvPromotionError)
            << p.dataFimPromo.toStdString() << " " << p.horaInicio.toStdString();
    }
    // Price 2 does not look at the promotion at all.
    EXPECT_EQ(entryPrice(product("0", "amanhã"), true, Currency(1), at("15/03/2025 12:00:00")),
              money("8,00"));
}

// Ties go to the even cent: 1 x 0,125 becomes 0,12, and 3 x 0,125 = 0,375 becomes 0,38. The exact
// product must be rounded directly to cents: 1,0001 x 0,125 = 0,1250125 gives 0,13, whereas going
// through four places first would give 0,1250 and then 0,12.
TEST(RowAmounts, ANewRowRoundsItsTotalOnceAndKeepsItsQuantity) {
    const struct {
        const char* quant;
        const char* unit;
        const char* total;
        const char* storedQuant;
    } cases[] = {
        {"0,333", "3,00", "1,00", "0,333"},   // 0,999 rounded; the quantity as typed
        {"1", "0,125", "0,12", "1"},          // half a cent to the even cent
        {"3", "0,125", "0,38", "3"},
        {"1,0001", "0,125", "0,13", "1,0001"},  // 0,1250125: one rounding, not two
        {"1234,56", "6,50", "8024,64", "1234,56"},
        {"2", "18,90", "37,80", "2"},
        {"2", "0", "0", "2"},  // a free item
    };
    for (const auto& c : cases) {
        const RowAmounts a = newRowAmounts(money(c.quant), money(c.unit));
        EXPECT_EQ(a.total, money(c.total)) << c.quant << " x " << c.unit;
        EXPECT_EQ(a.quant, money(c.storedQuant)) << c.quant << " x " << c.unit;
        EXPECT_EQ(a.unit, money(c.unit));
    }
}

// The total is worked out again from the summed quantity, not by adding rounded totals: 0,333 +
// 0,333 = 0,666, times 3,00 is 1,998, stored as 2,00. The row keeps its old unit price, such as
// 18,90 although the product now costs 10,00, until the sum reaches QtdPromo; 2 + 3 = 5 then
// reprices the whole row at 8,00.
TEST(RowAmounts, AGroupedRowTakesTheQuantityPriceAtItsThreshold) {
    const struct {
        const char* what;
        const char* oldQuant;
        const char* oldUnit;
        const char* added;
        const char* qtdPromo;
        const char* quant;
        const char* unit;
        const char* total;
    } cases[] = {
        {"plain", "2", "18,90", "3", "0", "5", "18,90", "94,50"},
        {"threshold reached", "2", "10,00", "3", "5", "5", "8,00", "40,00"},
        {"threshold not reached", "2", "10,00", "2", "5", "4", "10,00", "40,00"},
        {"the quantities summed as typed", "0,333", "3,00", "0,333", "0", "0,666", "3,00", "2,00"},
        {"a weight added", "0,125", "39,90", "0,25", "0", "0,375", "39,90", "14,96"},  // 14,9625
        {"free item", "2", "0", "1", "0", "3", "0", "0"},
        {"a total under half a cent", "0,0004", "9,99", "0,0001", "0", "0,0005", "9,99", "0"},
    };
    for (const auto& c : cases) {
        const RowAmounts a =
            groupedRowAmounts(money(c.oldQuant), money(c.oldUnit), money(c.added), product(c.qtdPromo));
        EXPECT_EQ(a.quant, money(c.quant)) << c.what;
        EXPECT_EQ(a.unit, money(c.unit)) << c.what;
        EXPECT_EQ(a.total, money(c.total)) << c.what;
    }
    // The quantity can be held on its own; it is the multiplication by 18,90 that goes out of
    // range. It must throw, since a wrapped result would look like an ordinary amount.
    EXPECT_THROW(productRounded(money("99999999999999"), money("18,90"), 2), std::overflow_error);
}

// With 5 in stock both panels accept 5. The Code panel refuses any excess shown here, while the
// Touch panel tolerates 0,001 over and refuses 5,002. Stock of zero or less gives NoStock on
// either panel, whatever the tolerance.
TEST(StockCheck, TheCodePanelRefusesAtTheStockTheTouchPanelOnlyBeyondIt) {
    const struct {
        const char* stock;
        const char* quantity;
        StockCheck code;
        StockCheck touch;
    } cases[] = {
        {"5", "5", StockCheck::Ok, StockCheck::Ok},
        {"5", "5,001", StockCheck::ShortStock, StockCheck::Ok},
        {"5", "5,002", StockCheck::ShortStock, StockCheck::ShortStock},
        {"0", "1", StockCheck::NoStock, StockCheck::NoStock},
        {"-2", "1", StockCheck::NoStock, StockCheck::NoStock},
        {"0,5", "0,25", StockCheck::Ok, StockCheck::Ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkStock(money(c.stock), money(c.quantity), EntryPanel::Code), c.code)
            << c.stock << " " << c.quantity;
        EXPECT_EQ(checkStock(money(c.stock), money(c.quantity), EntryPanel::Touch), c.touch)
            << c.stock << " " << c.quantity;
    }
}

TEST(Quantities, TheStationsNumberFormat) {
    EXPECT_EQ(readQuantity(" 2,5 "), money("2,5"));
    // The dot groups thousands and the comma marks decimals. A dot that does not stand before a
    // full group, as in 1.5, is refused rather than read as 1,5 or 15, either of which would sell
    // a wrong quantity.
    EXPECT_EQ(readQuantity("1.000"), money("1000"));
    EXPECT_FALSE(readQuantity("1.5"));
    EXPECT_FALSE(readQuantity("abc"));
    EXPECT_FALSE(readQuantity(""));
    EXPECT_EQ(notANumberMessage(" abc"), "'abc' não é um número válido.");
}

// ------------------------------------------------------------ on the database

class ItemEntry : public test::ItemStation {
protected:
    // The base SetUp must run first, because the product is inserted into the database it
    // prepares. Price 2, 17,00, is also what the quantity price tests expect once QtdPromo is
    // reached.
    void SetUp() override {
        ItemStation::SetUp();
        burger = addProduct("7890000000001", "X-BURGUER", "18,90", "17,00");
    }

    // The lookup has to come first: addCurrentProduct receives no product and works on the one the
    // lookup left current. The lookup's result is ignored on purpose here, so an unknown barcode
    // reaches addCurrentProduct and is reported as NoProduct.
    EntryResult add(const char* quantity, const EntryOptions& o = {}, EntryPanel panel = EntryPanel::Code,
                    const char* barcode = "7890000000001",
                    const QDateTime& now = QDateTime::currentDateTime()) {
        lookupByBarcode(QString::fromLatin1(barcode));
        return addCurrentProduct(panel, QString::fromUtf8(quantity), o, now);
    }

    // The product's key in Cad_prod, which tests use to change its columns. Such a change takes
    // effect at the next add, since each add looks the product up again.
    qint64 burger = 0;
};

TEST_F(ItemEntry, TheLookupLeavesOutRawMaterialAndProductsWithoutType) {
    addProduct("111", "FARINHA", "5,00", "0", {{"TipoProduto", QStringLiteral("Matéria")}});
    addProduct("222", "SEM TIPO", "5,00", "0", {{"TipoProduto", QVariant()}});
    addProduct("", "SEM CÓDIGO", "5,00");
    EXPECT_TRUE(lookupByBarcode("7890000000001"));
    EXPECT_EQ(productOf(DM1->CadProd).descricao, "X-BURGUER");
    EXPECT_FALSE(lookupByBarcode("111"));
    EXPECT_FALSE(lookupByBarcode("222"));
    // A failed lookup also clears the product found before it. Otherwise the burger would still be
    // current, and the next entry would sell it under a barcode that was not found.
    EXPECT_FALSE(productOf(DM1->CadProd).found());
    EXPECT_TRUE(lookupByBarcode(""));  // an empty text is a barcode like any other
    // The whole text is compared as one barcode. If the quote mark and the condition became part
    // of the query, the lookup would find a product here.
    EXPECT_FALSE(lookupByBarcode("7890000000001' or '1'='1"));
}

TEST_F(ItemEntry, ANewRowCarriesTheProductTheOperatorAndItsAmounts) {
    test::ScriptedDialogs script;
    const QDateTime now = QDateTime::currentDateTime();
    const EntryResult r = add("0,333", {}, EntryPanel::Code, "7890000000001", now);
    EXPECT_EQ(r.outcome, EntryOutcome::Added);
    EXPECT_FALSE(r.openAddOns);
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].produto, QString::number(burger));
    EXPECT_EQ(rs[0].descricao, "X-BURGUER");
    EXPECT_EQ(rs[0].unit, money("18,90"));
    EXPECT_EQ(rs[0].total, money("6,29"));  // 6,2937
    EXPECT_EQ(rs[0].quant, money("0,333"));  // as typed
    // The row's Local comes from the product's Endereco column, which addProduct fills with P2.
    EXPECT_EQ(rs[0].local, "P2");
    EXPECT_EQ(rs[0].operador, "caixa");
    // totalGeral() reads the column stored in Venda, so the sale must be calculated before the
    // total is compared.
    sale->calculate();
    EXPECT_EQ(totalGeral(), money("6,29"));
}

// The first 2 units stay below the threshold of 5 and cost 18,90 each. Adding 3 brings the row to
// 5, so the units already entered are repriced too: 5 x 17,00 = 85,00.
TEST_F(ItemEntry, GroupingAddsToTheFirstEqualRowAndReachesTheQuantityPrice) {
    db->execute(QStringLiteral("update Cad_prod set QtdPromo = 5 where Indice = :PAR1"), {{"PAR1", burger}});
    test::ScriptedDialogs script;
    EntryOptions group;
    group.group = true;
    ASSERT_EQ(add("2", group).outcome, EntryOutcome::Added);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].unit, money("18,90"));
    // A row already printed for the kitchen takes the units all the same.
    db->execute(QStringLiteral("update VendaDados set Local = '*' where codigovenda = :PAR1"),
                {{"PAR1", saleCode()}});
    // The update above went straight to the database, so the sale must read its rows again to see
    // the mark. Finding '*' still in Local afterwards shows that grouping does not reset it.
    sale->reload();
    ASSERT_EQ(add("3", group).outcome, EntryOutcome::Added);
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].quant, Currency(5));
    EXPECT_EQ(rs[0].unit, money("17,00"));
    EXPECT_EQ(rs[0].total, money("85,00"));
    EXPECT_EQ(rs[0].local, "*");
    sale->calculate();
    EXPECT_EQ(totalGeral(), money("85,00"));
    // Without grouping the same product gets a row of its own.
    ASSERT_EQ(add("1").outcome, EntryOutcome::Added);
    EXPECT_EQ(rows().size(), 2u);
}

// The price is chosen before the quantity is split: 3 units reach a QtdPromo of 3, so each row
// costs 17,00 although it holds just 1. Pricing the rows one by one would charge 18,90.
TEST_F(ItemEntry, DividingMakesOneRowPerUnitPricedByTheWholeQuantity) {
    db->execute(QStringLiteral("update Cad_prod set QtdPromo = 3 where Indice = :PAR1"), {{"PAR1", burger}});
    test::ScriptedDialogs script;  // nothing is said
    EntryOptions divide;
    divide.divide = true;
    ASSERT_EQ(add("3", divide).outcome, EntryOutcome::Added);
    auto rs = rows();
    ASSERT_EQ(rs.size(), 3u);
    for (const auto& r : rs) {
        EXPECT_EQ(r.quant, Currency(1));
        EXPECT_EQ(r.unit, money("17,00"));
    }
    // A quantity of 2,5 cannot become rows of one whole unit, so the entry is refused as a whole
    // and not even the two full units are written.
    EXPECT_EQ(add("2,5", divide).outcome, EntryOutcome::NotBuilt);
    EXPECT_EQ(rows().size(), 3u);
    // Grouping wins over dividing.
    divide.group = true;
    ASSERT_EQ(add("2", divide).outcome, EntryOutcome::Added);
    rs = rows();
    ASSERT_EQ(rs.size(), 3u);
    // The 2 new units went into the first of the divided rows, 1 + 2 = 3, and the row count stayed
    // at three.
    EXPECT_EQ(rs[0].quant, Currency(3));
}

TEST_F(ItemEntry, StockIsCheckedOnlyWhenNegativeBalanceIsOff) {
    db->execute(QStringLiteral("update Cad_prod set QtdEstoque = 5 where Indice = :PAR1"),
                {{"PAR1", burger}});
    {
        test::ScriptedDialogs script;  // SaldoNegativo "Sim": no check
        // The 50 units go in against a stock of 5. They stay in the sale while the cases below
        // still accept 5, so the check compares one entry with the stored QtdEstoque and does not
        // count units already in the sale.
        EXPECT_EQ(add("50").outcome, EntryOutcome::Added);
    }
    setParameter("SaldoNegativo", QStringLiteral("Não"));
    const struct {
        const char* quantity;
        EntryPanel panel;
        EntryOutcome outcome;
    } cases[] = {
        {"5", EntryPanel::Code, EntryOutcome::Added},
        {"5", EntryPanel::Touch, EntryOutcome::Added},
        {"5,001", EntryPanel::Code, EntryOutcome::ShortStock},
        {"5,001", EntryPanel::Touch, EntryOutcome::Added},
        {"5,002", EntryPanel::Touch, EntryOutcome::ShortStock},
    };
    for (const auto& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // Rows from earlier cases remain in the sale, so a refusal is judged by an unchanged
        // count, not by an empty list.
        const std::size_t before = rows().size();
        EXPECT_EQ(add(c.quantity, {}, c.panel).outcome, c.outcome) << c.quantity;
        if (c.outcome == EntryOutcome::ShortStock) {
            EXPECT_EQ(script.texts(), QStringList{"ESTOQUE MENOR QUE A QUANTIDADE A VENDER "}) << c.quantity;
            EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
            EXPECT_EQ(rows().size(), before);
        } else {
            EXPECT_TRUE(script.texts().isEmpty()) << c.quantity;
        }
    }
    db->execute(QStringLiteral("update Cad_prod set QtdEstoque = 0 where Indice = :PAR1"),
                {{"PAR1", burger}});
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_EQ(add("1").outcome, EntryOutcome::NoStock);
    EXPECT_EQ(script.texts(), QStringList{"PRODUTO SEM ESTOQUE"});
}

// An empty quantity, one below 0,01 and a missing product are refused silently; text that is not a
// number and an amount out of range each bring one message. In the last table case the quantity
// reads correctly, and building the row is what fails.
TEST_F(ItemEntry, RefusalsWriteNothing) {
    const struct {
        const char* what;
        const char* quantity;
        const char* barcode;
        EntryOutcome outcome;
        QStringList messages;
    } cases[] = {
        {"empty quantity", " ", "7890000000001", EntryOutcome::EmptyQuantity, {}},
        {"below a hundredth", "0,009", "7890000000001", EntryOutcome::TooSmall, {}},
        {"not a number", "2x", "7890000000001", EntryOutcome::BadQuantity, {"'2x' não é um número válido."}},
        {"no product", "1", "000", EntryOutcome::NoProduct, {}},
        {"beyond what money holds", "99999999999999", "7890000000001", EntryOutcome::NotBuilt,
         {"Valor fora da faixa permitida"}},
    };
    for (const auto& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        EXPECT_EQ(add(c.quantity, {}, EntryPanel::Code, c.barcode).outcome, c.outcome) << c.what;
        EXPECT_EQ(script.texts(), c.messages) << c.what;
    }
    {
        // A sale sent as a fiscal document takes no more items.
        const qint64 code = saleCode();
        db->execute(QStringLiteral("update Venda set Transmitido = 'Não' where codigo = :PAR1"),
                    {{"PAR1", code}});
        // The update does not reach the dataset that is already open, so the sale is opened again
        // to load the changed Transmitido. The value 'Não' is enough to close the sale to new
        // items; the column need not say 'Sim'.
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        EXPECT_EQ(add("1").outcome, EntryOutcome::NoSale);
        EXPECT_EQ(script.texts(), QStringList{"Você não pode mais alterar essa venda."});
    }
    {
        // The sale is still marked from the block above, yet the outcome is RegisterClosed, so the
        // register is checked before the sale. The register query is reopened for the same reason
        // as the sale was: to load the new status.
        db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        EXPECT_EQ(add("1").outcome, EntryOutcome::RegisterClosed);
        EXPECT_EQ(script.texts(), QStringList{"Caixa não aberto"});
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(ItemEntry, APromotionThatCannotBeReadIsSaidAndAddsNothing) {
    // A promotion price above 0 is needed for the date to be looked at. The date 99/99/2025 then
    // cannot be read, and the pricing error comes back as NotBuilt with a message that quotes the
    // date.
    db->execute(QStringLiteral(
                    "update Cad_prod set PrecoPromo = 5, DataFimPromo = '99/99/2025', HoraInicio = '10:00', "
                    "HoraFim = '12:00' where Indice = :PAR1"),
                {{"PAR1", burger}});
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_EQ(add("1").outcome, EntryOutcome::NotBuilt);
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.texts()[0].contains("99/99/2025"));
    EXPECT_TRUE(rows().empty());
    // The sale's own dataset is checked as well as the database, because a half-built row left
    // there would not appear in rows().
    EXPECT_EQ(DM1->VendaDados.recordCount(), 0);
}

TEST_F(ItemEntry, TheFirstItemGivesTheSaleTheOperatorsSeller) {
    // SetUp has already set the seller to CAIXA 1. Clearing it first makes sure the name found
    // below was put there by adding the item.
    loginState().seller = notLoggedIn();
    test::ScriptedDialogs script;
    ASSERT_EQ(add("1").outcome, EntryOutcome::Added);
    EXPECT_EQ(loginState().seller, "CAIXA 1");  // the seller of caixa in Cad_usu
    EXPECT_EQ(
        db->scalar(QStringLiteral("select Vendedor from Venda where codigo = :PAR1"), {{"PAR1", saleCode()}})
            .toString(),
        "CAIXA 1");
}

// Only the Tipo of the linked rows decides: the burger has one Venda row beside its Matéria row
// and asks for add-ons, while the juice has just a Matéria row and does not.
TEST_F(ItemEntry, AProductWithAddOnsAsksForThemAfterTheRow) {
    db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", burger},
                                                   {"Tipo", QStringLiteral("Venda")},
                                                   {"Descricao", QStringLiteral("BACON")},
                                                   {"ValorUnit", 4.0}});
    db->insert(
        QStringLiteral("CadAtacadoDados"),
        {{"CodigoItem", burger}, {"Tipo", QStringLiteral("Matéria")}, {"Descricao", QStringLiteral("PÃO")}});
    const qint64 juice = addProduct("7890000000002", "SUCO", "9,00");
    db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", juice},
                                                   {"Tipo", QStringLiteral("Matéria")},
                                                   {"Descricao", QStringLiteral("LARANJA")}});
    test::ScriptedDialogs script;
    EXPECT_TRUE(add("1").openAddOns);
    EXPECT_FALSE(add("1", {}, EntryPanel::Code, "7890000000002").openAddOns);  // raw materials are no add-ons
}

// ----------------------------------------------------------- scale labels

class ScaleLabels : public test::ItemStation {
protected:
    // The barcode is the bare four-digit code, because that is what the CCCC part of the mask
    // takes out of a label.
    void SetUp() override {
        ItemStation::SetUp();
        addProduct("1234", "QUEIJO PRATO KG", "24,68", "20,00");
    }

    // The mask decides how the digits are split; whether the value counts as a total or a weight
    // also depends on the shop's EAN parameter, which tests set before scanning.
    LabelOutcome scan(const QString& label, const QString& mask = defaultScaleMask(), bool price2 = false) {
        return addScaleLabel(splitLabel(label, mask), price2);
    }
};

// A label belongs to the scale when it has thirteen characters and starts with the digits that
// precede the first C of the mask. One that does not is returned unsplit with empty fields, but
// one that does and has a wrong check digit throws: 2123400123457 is correct, and the same label
// ending in 8 is an error.
TEST_F(ScaleLabels, TheSplittersRuleLabelsThatAreNotItsOwnAreNotSplit) {
    EXPECT_TRUE(splitLabel("2123400123457", defaultScaleMask()).split);
    EXPECT_EQ(scaleLabelPrefix(defaultScaleMask()), "2");
    EXPECT_EQ(scaleLabelPrefix("20CCCCTTTTTTDV"), "20");
    const LabelSplit none = splitLabel("7891234000019", defaultScaleMask());  // another prefix
    EXPECT_FALSE(none.split);
    EXPECT_TRUE(none.code.isEmpty() && none.prefix.isEmpty() && none.checkDigit.isEmpty());
    EXPECT_FALSE(splitLabel("212340012345", defaultScaleMask()).split);  // twelve characters
    EXPECT_THROW(splitLabel("2123400123458", defaultScaleMask()), EZvScaleLabelError);
    // The mask of the station file, trimmed; the built-in one without it.
    EXPECT_EQ(stationScaleMask(), "2CCCC0TTTTTTDV");
    writeStationFile("EAN.txt", " 2CCCC0PPPPPPDV\r\n");
    EXPECT_EQ(stationScaleMask(), "2CCCC0PPPPPPDV");
}

// On a price label the printed total is kept and the quantity derived: 12,34 / 24,68 = 0,5, or
// 12,34 / 20,00 = 0,617 at price 2. On a weight label the total is derived: 1,25 x 24,68 = 30,85.
// In the last case 12,34 / 10 = 1,234, and 1,234 x 24,68 = 30,45512 is stored as 30,46.
TEST_F(ScaleLabels, LabelsByTheShopsSetting) {
    const struct {
        const char* what;
        const char* ean;
        const char* mask;
        const char* label;
        bool price2;
        const char* quant;
        const char* unit;
        const char* total;
    } cases[] = {
        // 2 1234 0 001234 8: product 1234, total 12,34.
        {"price label", "Valor", "2CCCC0TTTTTTDV", "2123400012348", false, "0,5", "24,68", "12,34"},
        {"price label at price 2", "Valor", "2CCCC0TTTTTTDV", "2123400012348", true, "0,617", "20,00",
         "12,34"},
        // 2 1234 0 001250 8 under a weight mask: 1,25 kg.
        {"weight label", "Peso", "2CCCC0PPPPPPDV", "2123400012508", false, "1,25", "24,68", "30,85"},
        // The default mask read as weight: the weight the splitter gave (total ÷ 10).
        {"default mask, weight", "Peso", "2CCCC0TTTTTTDV", "2123400012348", false, "1,234", "24,68",
         "30,46"},
    };
    for (const auto& c : cases) {
        setParameter("EAN", QString::fromLatin1(c.ean));
        test::ScriptedDialogs script;
        ASSERT_EQ(scan(QString::fromLatin1(c.label), QString::fromLatin1(c.mask), c.price2),
                  LabelOutcome::Added)
            << c.what;
        // Rows come ordered by CodigoItem and pile up from case to case, so the last one belongs
        // to this scan. The assertion before it matters, because back() on an empty list is
        // undefined.
        const auto r = rows().back();
        EXPECT_EQ(r.descricao, "QUEIJO PRATO KG") << c.what;
        EXPECT_EQ(r.quant, money(c.quant)) << c.what;
        EXPECT_EQ(r.unit, money(c.unit)) << c.what;
        EXPECT_EQ(r.total, money(c.total)) << c.what;
        // Unlike rows entered by quantity, which carry the operator's name, label rows leave this
        // column empty.
        EXPECT_TRUE(r.operador.isEmpty()) << c.what;
    }
    sale->calculate();
    EXPECT_EQ(totalGeral(), money("85,99"));  // 12,34 + 12,34 + 30,85 + 30,46
}

TEST_F(ScaleLabels, AnUnknownCodeOrAProductWithoutPriceAddsNothing) {
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // 2 9999 0 001234 + check digit: no product 9999.
        const std::string twelve = "299990001234";
        // The check digit is computed so that the label passes the splitter and fails at the
        // product lookup. A wrong digit would throw earlier and test something else.
        const QString label = QString::fromStdString(twelve + std::to_string(Ean13CheckDigit(twelve)));
        EXPECT_EQ(scan(label), LabelOutcome::NotFound);
        // Not a label of this scale: nothing is split, nothing is found.
        EXPECT_EQ(scan("7891234000019"), LabelOutcome::NotFound);
        EXPECT_EQ(script.texts(), (QStringList{"Código não localizado", "Código não localizado"}));
    }
    // A price label's quantity is its total divided by this price, which has no answer at 0. The
    // scan must end with one error dialog and no row.
    db->execute(QStringLiteral("update Cad_prod set PrecoVendaVarR = 0 where CodBarras = '1234'"));
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_EQ(scan("2123400012348"), LabelOutcome::ZeroPrice);
    EXPECT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
    EXPECT_TRUE(rows().empty());
}

}  // namespace
