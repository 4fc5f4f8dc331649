// Add-ons, kitchen commands and split flavours on the items of the current
// sale: the choice rules of the dialogs, what each confirmation writes (item
// price, kitchen text, addition rows, hidden rows, flavour rows) and the
// refusals that leave everything as it was.
#include "sale/add_ons.h"

#include "item_station.h"
#include "platform/db/dataset.h"
#include "sale/item_additions.h"
#include "sale/kitchen_commands.h"
#include "sale/split_flavours.h"
#include "station/station_settings.h"
#include "support/dialog_script.h"

using namespace zv;
using test::money;

namespace {

// The fixture seeds rows straight into VendaDados and reads them back with fresh queries, so the
// assertions see what reached the database and not what an object still holds in memory. The
// station, the current sale and the product helpers come from the base class.
class AddOnsTest : public test::ItemStation {
protected:
    // The total is computed here as quantity times unit price, so a seeded item starts out
    // consistent: "2" and "20,00" give 40,00. An empty kitchen text is stored as NULL, the state
    // of an item without notes. The returned key is the CodigoItem that the other helpers and the
    // functions under test take.
    qint64 addItem(const char* quant, const char* unit, const QString& classFiscal = {},
                   const QString& local = {}) {
        return db
            ->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", saleCode()},
                      {"Descricao", QStringLiteral("X-TUDO")},
                      {"Quant", QVariant::fromValue(money(quant))},
                      {"ValorUnit", QVariant::fromValue(money(unit))},
                      {"ValorTotal", QVariant::fromValue(money(quant) * money(unit))},
                      {"ClassFiscal", classFiscal.isEmpty() ? QVariant() : QVariant(classFiscal)},
                      {"Local", local},
                      {"Data", QDateTime::currentDateTime()}})
            .toLongLong();
    }

    // Holds copies of the columns a confirmation may change. It does not follow later writes, so a
    // test calls item() again after every operation it wants to check.
    struct Item {
        Currency quant, unit, total;
        QString classFiscal;
    };
    Item item(qint64 id) {
        Dataset d(db, QStringLiteral("select * from VendaDados where CodigoItem = :PAR1"));
        d.setParam(QStringLiteral("PAR1"), id);
        d.open();
        return {d["Quant"].asCurrency(), d["ValorUnit"].asCurrency(), d["ValorTotal"].asCurrency(),
                d["ClassFiscal"].asString()};
    }

    struct Addition {
        QString descricao;
        Currency quant, unit, total;
        QString tipo;
    };
    // Ordering by ID returns the rows in the order they were inserted, which the tests rely on
    // when they index the result. An item without additions gives an empty vector.
    std::vector<Addition> additions(qint64 id) {
        Dataset d(db, QStringLiteral("select * from TempAdicional where IDVendaDados = :PAR1 order by ID"));
        d.setParam(QStringLiteral("PAR1"), id);
        d.open();
        std::vector<Addition> out;
        for (d.first(); !d.eof(); d.next())
            out.push_back({d["Descricao"].asString(), d["Quant"].asCurrency(), d["ValorUnit"].asCurrency(),
                           d["ValorTotal"].asCurrency(), d["Tipo"].asString()});
        return out;
    }

    // Prices are given as text with a decimal comma and go through money(), so no binary floating
    // point value enters the expected amounts.
    static AddOnProduct addOn(qint64 id, const char* name, const char* price) {
        return {id, QString::fromUtf8(name), money(price)};
    }
};

// ------------------------------------------------------------ group add-ons

TEST_F(AddOnsTest, GroupChoiceFollowsTheRequiredCount) {
    const AddOnProduct bacon = addOn(1, "BACON", "4,00");
    const AddOnProduct ovo = addOn(2, "OVO", "2,50");

    GroupAddOnChoice none;
    // The two arguments are the required number of units and the item value the add-ons are put on
    // top of; finalValue() starts from the second one.
    none.start(Currency(0), money("30,00"));
    none.raise(bacon);  // selects
    none.raise(bacon);  // 1 unit already exceeds 0: nothing
    EXPECT_EQ(none.countOf(1), 1);
    EXPECT_FALSE(none.missingUnits());

    GroupAddOnChoice two;
    two.start(Currency(2), money("30,00"));
    two.toggle(bacon);
    // Selecting counts as one unit, and 1 is below the required 2, so the choice is not yet
    // complete.
    EXPECT_TRUE(two.missingUnits());
    EXPECT_EQ(missingUnitsMessage(two.required()),
              QStringLiteral("Você deve informar mais que 2 itens  adicionais nesse produtto"));
    two.raise(bacon);  // 2 units
    two.raise(bacon);  // 2 is not greater than 2: 3 units
    two.raise(bacon);  // 3 > 2: nothing
    EXPECT_EQ(two.countOf(1), 3);
    EXPECT_EQ(two.units(), 3);
    // Three units at 4,00 give 12,00, and with the 30,00 passed to start() the final value is
    // 42,00.
    EXPECT_EQ(two.value(), money("12,00"));
    EXPECT_EQ(two.finalValue(), money("42,00"));
    two.lower(bacon);
    two.lower(bacon);
    two.lower(bacon);  // a count of 1 is not lowered
    EXPECT_EQ(two.countOf(1), 1);
    two.lower(ovo);  // not selected: untouched
    EXPECT_FALSE(two.isSelected(2));
    // Selecting OVO adds one unit beside the one BACON has left. Taking BACON off then leaves 1
    // unit worth 2,50, which is below the required 2 again.
    two.toggle(ovo);
    two.toggle(bacon);  // unselected with all its units
    EXPECT_EQ(two.units(), 1);
    EXPECT_EQ(two.value(), money("2,50"));
    EXPECT_TRUE(two.missingUnits());
}

TEST_F(AddOnsTest, GroupAddOnsAreChargedByCountOrOnceInTheTextFormat) {
    for (bool formato72 : {true, false}) {
        SCOPED_TRACE(formato72);
        // A new item for each format keeps the price and rows written by the first pass out of the
        // second.
        const qint64 id = addItem("1", "30,00");
        GroupAddOnChoice choice;
        choice.start(Currency(2), money("30,00"));
        const AddOnProduct bacon = addOn(1, "BACON", "4,00");
        choice.toggle(bacon);
        // The second unit meets the required count of 2; with the toggle alone the store would be
        // refused as MissingUnits.
        choice.raise(bacon);
        EXPECT_EQ(storeGroupAddOns(id, choice, formato72), AddOnStore::Stored);
        const Item it = item(id);
        // The text format charges the add-on once whatever its count: 30,00 + 4,00 = 34,00. The
        // row format charges every unit: 30,00 + 2 x 4,00 = 38,00.
        EXPECT_EQ(it.total, formato72 ? money("34,00") : money("38,00"));
        EXPECT_EQ(it.unit, it.total);
        if (formato72) {
            // In the text format the name itself, after a carriage return, is the only trace of
            // the add-on; neither its count nor an addition row is kept.
            EXPECT_EQ(it.classFiscal, QStringLiteral("\rBACON"));
            EXPECT_TRUE(additions(id).empty());
        } else {
            // The asterisk in the kitchen text stands for "see the addition rows". It is written
            // here because the item had no text before.
            EXPECT_EQ(it.classFiscal, QStringLiteral("*"));
            const auto rows = additions(id);
            // One row is written per chosen product, not per unit; its count goes both into Quant
            // and in front of the description. The size is asserted first, since indexing an empty
            // vector would be undefined.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].descricao, QStringLiteral("2 BACON"));
            EXPECT_EQ(rows[0].quant, Currency(2));
            EXPECT_EQ(rows[0].unit, money("4,00"));
            EXPECT_EQ(rows[0].total, money("8,00"));
            EXPECT_EQ(rows[0].tipo, QStringLiteral("A"));
        }
    }
}

TEST_F(AddOnsTest, GroupAddOnOnSeveralUnitsRaisesTheTotalAndSpreadsTheUnitPrice) {
    const qint64 id = addItem("2", "20,00", QStringLiteral(" (E) SEM SAL"));
    GroupAddOnChoice choice;
    choice.start(Currency(0), money("40,00"));
    // The 5,00 is added once to the whole line, not to each of its 2 units: 40,00 + 5,00 = 45,00,
    // and the unit price is then derived as 45,00 / 2 = 22,50.
    choice.toggle(addOn(7, "CHEDDAR", "5,00"));
    ASSERT_EQ(storeGroupAddOns(id, choice, false), AddOnStore::Stored);
    const Item it = item(id);
    EXPECT_EQ(it.total, money("45,00"));
    EXPECT_EQ(it.unit, money("22,50"));
    EXPECT_EQ(it.classFiscal, QStringLiteral(" (E) SEM SAL"));  // a note is kept
}

TEST_F(AddOnsTest, GroupOkWithoutChoiceOrWithMissingUnitsWritesNothing) {
    const qint64 id = addItem("1", "30,00");
    GroupAddOnChoice choice;
    choice.start(Currency(2), money("30,00"));
    {
        // The script lives only inside this block, so its expected answer belongs to the refusal
        // for missing units and not to the empty choice stored further down.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("mais que 2 itens"));
        choice.toggle(addOn(1, "BACON", "4,00"));
        EXPECT_EQ(storeGroupAddOns(id, choice, false), AddOnStore::MissingUnits);
    }
    // With 0 units required an empty choice lacks nothing, yet it still has its own outcome, so a
    // caller can tell "nothing to do" from a refusal.
    GroupAddOnChoice empty;
    empty.start(Currency(0), money("30,00"));
    EXPECT_EQ(storeGroupAddOns(id, empty, false), AddOnStore::NothingChosen);
    EXPECT_EQ(item(id).total, money("30,00"));
    EXPECT_TRUE(additions(id).empty());
}

TEST_F(AddOnsTest, RequiredUnitsComeFromTheProduct) {
    const qint64 p = addProduct(QStringLiteral("789"), QStringLiteral("PIZZA"), "40,00", "0",
                                {{"QTDReal", QVariant::fromValue(Currency(2))}});
    const qint64 q = addProduct(QStringLiteral("790"), QStringLiteral("SUCO"), "8,00", "0",
                                {{"QTDReal", QVariant::fromValue(Currency(-1))}});
    // The product is looked up by the key that addProduct returns, given as text, not by its code
    // "789". A negative quantity and an empty key both come out as 0, meaning that nothing is
    // required.
    EXPECT_EQ(requiredAddOnUnits(QString::number(p)), Currency(2));
    EXPECT_EQ(requiredAddOnUnits(QString::number(q)), Currency(0));
    EXPECT_EQ(requiredAddOnUnits(QString()), Currency(0));
}

// ------------------------------------------------------------- list add-ons

TEST_F(AddOnsTest, ListAddOnPriceByFixedValueAndStationOption) {
    // The add-on row keeps its price and, as its total, what the item was
    // charged for it: nothing on a station whose add-ons are without value.
    struct Case {
        // Every case starts from 2 units at 10,00 and one add-on of 3,00. By default it is charged
        // per unit: 2 x 3,00 = 6,00, total 26,00, unit 13,00. With a fixed value it is charged
        // once: total 23,00, unit 11,50. Without value the item stays at 20,00 whether or not the
        // fixed value is set.
        bool withValue, fixedValue, formato72;
        const char* unit;
        const char* total;
        const char* text;
        size_t rows;
        const char* charged;
    } cases[] = {
        {true, false, false, "13,00", "26,00", "*", 1, "6,00"},
        {true, true, false, "11,50", "23,00", "*", 1, "3,00"},
        {false, false, false, "10,00", "20,00", "*", 1, "0,00"},
        {false, true, false, "10,00", "20,00", "*", 1, "0,00"},
        {true, false, true, "13,00", "26,00", "\r 1 BATATA ", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withValue << c.fixedValue << c.formato72);
        const qint64 id = addItem("2", "10,00");
        const ListAddOn batata{1, QStringLiteral("BATATA"), Currency(1), money("3,00")};
        // The options are passed as formato72, withValue, fixedValue, an order other than that of
        // the fields in Case. All three are booleans, so a swap would compile and only show up as
        // wrong prices.
        ASSERT_EQ(storeListAddOns(id, {batata}, {c.formato72, c.withValue, c.fixedValue}),
                  AddOnStore::Stored);
        const Item it = item(id);
        EXPECT_EQ(it.unit, money(c.unit));
        EXPECT_EQ(it.total, money(c.total));
        EXPECT_EQ(it.classFiscal, QString::fromUtf8(c.text));
        const auto rows = additions(id);
        ASSERT_EQ(rows.size(), c.rows);
        // The text format leaves no rows, so there is nothing to remove, and the empty charged
        // text of that case is never turned into an amount.
        if (c.rows) {
            EXPECT_EQ(rows[0].unit, money("3,00"));
            EXPECT_EQ(rows[0].total, money(c.charged));
            // Taken off again, the item is what it was.
            const QVariant addition = db->scalar(
                QStringLiteral("select ID from TempAdicional where IDVendaDados = :PAR1"), {{"PAR1", id}});
            test::ScriptedDialogs script;
            script.answer(DialogButton::Ok, QStringLiteral("Deseja excluir esse item?"));
            // Removal has to subtract the total stored in the row, not its unit price. In the
            // cases without value the row shows 3,00 but was charged 0,00, and subtracting the
            // price would push the item below its original 20,00.
            ASSERT_TRUE(removeAddition(id, addition));
            EXPECT_EQ(item(id).unit, money("10,00"));
            EXPECT_EQ(item(id).total, money("20,00"));
        }
    }
}

TEST_F(AddOnsTest, ListChoiceStopsAtTheMaximum) {
    ListAddOnChoice choice;
    choice.start(2);
    EXPECT_TRUE(choice.toggle(1));
    EXPECT_TRUE(choice.toggle(2));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Quantidade máxima de itens atingida"));
        // At the maximum a further selection shows the message, returns false and leaves the two
        // earlier ones in place.
        EXPECT_FALSE(choice.toggle(3));
    }
    EXPECT_EQ(choice.count(), 2);
    // Unselecting is accepted at the maximum too, and it frees the place that lets product 3 in on
    // the next line.
    EXPECT_TRUE(choice.toggle(1));  // unselects
    EXPECT_TRUE(choice.toggle(3));
    EXPECT_TRUE(choice.isSelected(3));

    ListAddOnChoice zero;
    // A maximum of 0 is a real limit and not "unlimited": the very first selection is refused.
    zero.start(0);
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Quantidade máxima"));
    EXPECT_FALSE(zero.toggle(1));
}

TEST_F(AddOnsTest, ListMaximumComesFromTheStationFile) {
    // The limit for list add-ons is read from the same station file that holds the number of
    // flavours, so a change to that file's format or default affects both features.
    station::writeValue(flavourCountFile(), QStringLiteral("2"));
    EXPECT_EQ(listAddOnMaximum(), 2);
    // Text that is not a number gives a message naming the file and an empty result; no default
    // maximum is assumed.
    station::writeValue(flavourCountFile(), QStringLiteral("dois"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Qtd.txt"));
    EXPECT_FALSE(listAddOnMaximum().has_value());
}

// ---------------------------------------------------------------- removal

TEST_F(AddOnsTest, RemovingAnAdditionTakesItsTotalOffTheItem) {
    // addItem makes the total 2 x 24,00 = 48,00. Taking off the row's 8,00 leaves 40,00, and the
    // unit price becomes 40,00 / 2 = 20,00.
    const qint64 id = addItem("2", "24,00", QStringLiteral("*"));
    // The row is inserted directly, so this test depends on removal alone and not on how the store
    // functions build their rows.
    const QVariant row =
        db->insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", id},
                                                     {"Descricao", QStringLiteral("2 BACON")},
                                                     {"Quant", 2.0},
                                                     {"ValorUnit", QVariant::fromValue(money("4,00"))},
                                                     {"ValorTotal", QVariant::fromValue(money("8,00"))},
                                                     {"Tipo", QStringLiteral("A")}});
    {
        // Cancelling the question returns false, and the row must still be there afterwards.
        test::ScriptedDialogs script;
        script.cancel(QStringLiteral("Deseja excluir esse item?"));
        EXPECT_FALSE(removeAddition(id, row));
    }
    EXPECT_EQ(additions(id).size(), 1u);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Deseja excluir esse item?"));
        EXPECT_TRUE(removeAddition(id, row));
    }
    const Item it = item(id);
    EXPECT_EQ(it.total, money("40,00"));
    EXPECT_EQ(it.unit, money("20,00"));
    EXPECT_TRUE(it.classFiscal.isEmpty());  // no rows left: no marker
    EXPECT_TRUE(additions(id).empty());
}

// ------------------------------------------------------- kitchen commands

TEST_F(AddOnsTest, CommandsIntoTheItemAsLinesOrAsAdditionRows) {
    // One command is free and one costs 2,00, so the same pair shows that a command is written
    // whether or not it changes the price.
    const std::vector<KitchenCommand> chosen{{1, QStringLiteral("SEM CEBOLA"), Currency(0)},
                                             {2, QStringLiteral("EMBALAGEM"), money("2,00")}};
    const qint64 lines = addItem("1", "10,00");
    // With false as the last argument each command is appended to the kitchen text as a space, a
    // carriage return and its name. The values are summed into the item: 10,00 + 0,00 + 2,00 =
    // 12,00.
    ASSERT_EQ(storeCommandsInItem(lines, chosen, false), CommandOutcome::Stored);
    EXPECT_EQ(item(lines).classFiscal, QStringLiteral(" \rSEM CEBOLA \rEMBALAGEM"));
    EXPECT_EQ(item(lines).unit, money("12,00"));
    EXPECT_EQ(item(lines).total, money("12,00"));

    const qint64 rows = addItem("1", "10,00");
    // With true the commands become addition rows and the text only gets the marker. The free
    // command has a row as well, and Tipo is "R" here where group add-ons store "A".
    ASSERT_EQ(storeCommandsInItem(rows, chosen, true), CommandOutcome::Stored);
    EXPECT_EQ(item(rows).classFiscal, QStringLiteral("*"));
    EXPECT_EQ(item(rows).total, money("12,00"));
    const auto a = additions(rows);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].descricao, QStringLiteral("SEM CEBOLA"));
    EXPECT_EQ(a[1].total, money("2,00"));
    EXPECT_EQ(a[1].quant, Currency(1));
    EXPECT_EQ(a[1].tipo, QStringLiteral("R"));

    // An item that already carries a note keeps it in place of the asterisk, even though addition
    // rows are written for it.
    const qint64 noted = addItem("1", "10,00", QStringLiteral(" (E) SEM SAL"));
    ASSERT_EQ(storeCommandsInItem(noted, chosen, true), CommandOutcome::Stored);
    EXPECT_EQ(item(noted).classFiscal, QStringLiteral(" (E) SEM SAL"));
}

TEST_F(AddOnsTest, CommandValueRaisesTheTotalOnceAndTheUnitPriceFollows) {
    const qint64 id = addItem("3", "10,00");
    // The value is added once for the line of 3 units: 30,00 + 1,50 = 31,50, and 31,50 / 3 = 10,50
    // is the new unit price.
    ASSERT_EQ(storeCommandsInItem(id, {{1, QStringLiteral("EMBALAGEM"), money("1,50")}}, false),
              CommandOutcome::Stored);
    EXPECT_EQ(item(id).total, money("31,50"));
    EXPECT_EQ(item(id).unit, money("10,50"));
}

TEST_F(AddOnsTest, PrintedItemsAndOverlongTextsRefuseCommands) {
    // An asterisk in Local marks the item as already printed. It is a different column from
    // ClassFiscal, where the same character points to addition rows.
    const qint64 printed = addItem("1", "10,00", {}, QStringLiteral("*"));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("item já impresso"));
        EXPECT_EQ(storeCommandsInItem(printed, {{1, QStringLiteral("SEM CEBOLA"), Currency(1)}}, false),
                  CommandOutcome::Printed);
    }
    EXPECT_EQ(item(printed).total, money("10,00"));

    // The first command adds 3 characters and fits: 195 + 3 = 198. The second adds 12 and would
    // reach 210, over the limit of 200. The refusal comes after the first one was accepted, so the
    // commands must be stored as a unit: all of them or none.
    const qint64 full = addItem("1", "10,00", QString(195, QLatin1Char('x')));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("200 caracteres"));
        EXPECT_EQ(
            storeCommandsInItem(
                full, {{1, QStringLiteral("A"), Currency(1)}, {2, QStringLiteral("SEM CEBOLA"), Currency(1)}},
                false),
            CommandOutcome::Refused);
    }
    EXPECT_EQ(item(full).total, money("10,00"));  // the first command was undone too
    EXPECT_EQ(item(full).classFiscal.size(), 195);
}

TEST_F(AddOnsTest, CommandsAsHiddenRowsTakeTheTypedQuantity) {
    addItem("1", "10,00", {}, QStringLiteral("*"));  // printed items do not matter here
    const std::vector<KitchenCommand> chosen{{1, QStringLiteral("TAXA"), money("2,50")},
                                             {2, QStringLiteral("COUVERT"), money("5,00")},
                                             {3, QStringLiteral("GELO"), money("1,00")}};
    {
        test::ScriptedDialogs script;
        // The quantity is asked once per command, and the answers are used up in this order: 4 for
        // TAXA, cancel for COUVERT, then "abc" for GELO, which brings up the error message and
        // ends the run.
        script
            .answerText(QStringLiteral("4"), DialogButton::Ok,
                        QStringLiteral("Digite a quantidade desse item"))
            .cancel()  // the default 1
            .answerText(QStringLiteral("abc"))
            .answer(DialogButton::Ok, QStringLiteral("não é um número válido"));
        // Stopping does not undo the commands already handled: the two rows written before the bad
        // quantity stay. This differs from storeCommandsInItem, which takes back everything on a
        // refusal.
        EXPECT_EQ(storeCommandsAsRows(saleCode(), chosen), CommandOutcome::Stopped);
    }
    // Hidden rows carry exactly "(IA)" as their kitchen text. Flavour rows only begin with it, as
    // in "(IA) 1/2", so the comparison has to be for equality.
    Dataset d(db, QStringLiteral("select * from VendaDados where ClassFiscal = :PAR1 order by CodigoItem"));
    d.setParam(QStringLiteral("PAR1"), QStringLiteral("(IA)"));
    d.open();
    ASSERT_EQ(d.recordCount(), 2);
    d.first();
    EXPECT_EQ(d["Descricao"].asString(), QStringLiteral("TAXA"));
    EXPECT_EQ(d["Quant"].asCurrency(), Currency(4));
    EXPECT_EQ(d["ValorTotal"].asCurrency(), money("10,00"));
    d.next();
    EXPECT_EQ(d["Quant"].asCurrency(), Currency(1));

    sale->reload();  // the item list hides them; the total counts them
    EXPECT_EQ(DM1->VendaDados.recordCount(), 1);
    sale->calculate();
    // The visible item gives 10,00, TAXA 4 x 2,50 = 10,00 and COUVERT 1 x 5,00, together 25,00.
    EXPECT_EQ(totalGeral(), money("25,00"));
}

TEST_F(AddOnsTest, CommandListIsOrderedAndSearched) {
    // The table is emptied first because the test compares the complete list, and any other row
    // would break the match.
    db->execute(QStringLiteral("delete from Comandos"));
    for (auto [c, o] : {std::pair{"SEM CEBOLA", 2}, {"BEM PASSADO", 1}, {"AO PONTO", 1}})
        db->insert(QStringLiteral("Comandos"), {{"Comando", QString::fromUtf8(c)},
                                                {"Valor", QVariant::fromValue(Currency(0))},
                                                {"Ordenacao", o}});
    QStringList names;
    for (const KitchenCommand& k : kitchenCommands()) names << k.comando;
    // Ordenacao decides first and the name breaks ties: AO PONTO and BEM PASSADO share 1, while
    // SEM CEBOLA has 2 and comes last.
    EXPECT_EQ(names, (QStringList{"AO PONTO", "BEM PASSADO", "SEM CEBOLA"}));
    // The lower-case "ceb" finds SEM CEBOLA, so the search ignores case and matches inside the
    // name, not just at its start.
    ASSERT_EQ(kitchenCommands(QStringLiteral("ceb")).size(), 1u);
    EXPECT_TRUE(kitchenCommands(QStringLiteral("100%")).empty());
}

// --------------------------------------------------------- split flavours

TEST_F(AddOnsTest, FlavourRowsChargeTheDearestFlavour) {
    // Fills only the key, description and price of a product row; the remaining fields keep their
    // defaults.
    auto flavour = [](qint64 id, const char* name, const char* price) {
        ProductRow p;
        p.indice = id;
        p.descricao = QString::fromUtf8(name);
        p.precoVendaVarR = money(price);
        return p;
    };
    const ProductRow a = flavour(1, "CALABRESA", "40,00"), b = flavour(2, "QUATRO QUEIJOS", "52,00"),
                     c = flavour(3, "MARGUERITA", "45,00");

    // A first argument of 0 leaves the price to the flavours, and the highest of them, 52,00,
    // applies to every row.
    auto two =
        flavourRows({a, b}, valueToCharge(Currency(0), {money("40,00"), money("52,00")}), std::nullopt);
    ASSERT_EQ(two.size(), 2u);
    for (const FlavourRow& r : two) {
        EXPECT_EQ(r.unit, money("52,00"));
        // The unit price stays whole and the split is expressed in the quantity: 0,5 x 52,00 =
        // 26,00 per row.
        EXPECT_EQ(r.quant, money("0,5"));
        EXPECT_EQ(r.total, money("26,00"));
        EXPECT_EQ(r.classFiscal, QStringLiteral("(IA) 1/2"));
    }

    auto three = flavourRows({a, c, b}, money("52,00"), std::nullopt);
    ASSERT_EQ(three.size(), 3u);
    // A third is kept with four decimals. The row total is computed from that rounded share, so
    // 45,00 x 0,3333 gives 14,9985 and not 15,00.
    EXPECT_EQ(three[2].quant, money("0,3333"));
    EXPECT_EQ(three[2].classFiscal, QStringLiteral("(IA) 1/3"));
    EXPECT_EQ(flavourRows({a, c, flavour(4, "X", "38,00")}, money("45,00"), std::nullopt)[0].total,
              money("14,9985"));

    // The crust is charged and named on the first row only: 52,00 + 8,00 = 60,00, of which half is
    // 30,00. The second row keeps 52,00.
    auto crust = flavourRows({a, b}, money("52,00"), Crust{QStringLiteral("BORDA CATUPIRY"), money("8,00")});
    EXPECT_EQ(crust[0].classFiscal, QStringLiteral("(IA) 1/2 - BORDA CATUPIRY"));
    EXPECT_EQ(crust[0].unit, money("60,00"));
    EXPECT_EQ(crust[0].total, money("30,00"));
    EXPECT_EQ(crust[1].unit, money("52,00"));

    // A single flavour is a whole item: quantity 1 and no fraction mark in the kitchen text.
    auto single = flavourRows({a}, money("40,00"), std::nullopt);
    EXPECT_EQ(single[0].quant, Currency(1));
    EXPECT_TRUE(single[0].classFiscal.isEmpty());

    // A value other than 0 in the first argument takes precedence over the flavour prices, here
    // 60,00 over 52,00.
    EXPECT_EQ(valueToCharge(money("60,00"), {money("52,00")}), money("60,00"));
    // At least one flavour slot is shown, even for a count of 0.
    EXPECT_EQ(shownSlots(0), 1);
    EXPECT_EQ(shownSlots(3), 3);
}

TEST_F(AddOnsTest, FlavourCountAnswers) {
    // Two messages are scripted for four calls: the text that is no number and the count above 3
    // use them up, and the two valid counts need no dialog. Spaces around the digit are accepted.
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Valor da quantidade de itens incorreto!"))
        .answer(DialogButton::Ok, QStringLiteral("Você só pode informar até 3 sabores"));
    EXPECT_FALSE(checkFlavourCount(QStringLiteral("dois")));
    EXPECT_FALSE(checkFlavourCount(QStringLiteral("4")));
    EXPECT_EQ(checkFlavourCount(QStringLiteral(" 3 ")), 3);
    EXPECT_EQ(checkFlavourCount(QStringLiteral("1")), 1);
}

TEST_F(AddOnsTest, AskingTheFlavourCountKeepsItInTheStationFile) {
    station::writeValue(flavourCountFile(), QStringLiteral("2"));
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("3"), DialogButton::Ok,
                          QStringLiteral("Digite a quantidade de sabores"));
        EXPECT_EQ(askFlavourCount(), 3);
    }
    // An accepted answer is returned and also written to the station file, replacing the earlier
    // 2.
    EXPECT_EQ(station::value(flavourCountFile()), QStringLiteral("3"));
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("4")).answer(DialogButton::Ok, QStringLiteral("até 3 sabores"));
        // A refused count gives no value and must not touch the file, which still holds 3 from the
        // previous step.
        EXPECT_FALSE(askFlavourCount());
    }
    EXPECT_EQ(station::value(flavourCountFile()), QStringLiteral("3"));
    {
        test::ScriptedDialogs script;
        // The stored count is the default of the input box, so cancelling returns 3 and does not
        // abort the question.
        script.cancel();  // the default
        EXPECT_EQ(askFlavourCount(), 3);
    }
}

TEST_F(AddOnsTest, FlavourOrderWritesEveryRowOrNone) {
    addProduct(QStringLiteral("101"), QStringLiteral("CALABRESA"), "40,00");
    addProduct(QStringLiteral("102"), QStringLiteral("QUATRO QUEIJOS"), "52,00");
    addProduct(QStringLiteral("900"), QStringLiteral("BORDA CATUPIRY"), "8,00");
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("O primeiro produto não foi encontrado"));
        // The message tells the operator which position failed: an unknown code in the first place
        // here, an empty code in the second place in the next block.
        EXPECT_EQ(writeFlavourOrder({2, {QStringLiteral("999"), QStringLiteral("102")}, {}, Currency(0)}),
                  FlavourOutcome::NotFound);
    }
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("O segundo produto não foi encontrado"));
        EXPECT_EQ(writeFlavourOrder({2, {QStringLiteral("101"), QString()}, {}, Currency(0)}),
                  FlavourOutcome::NotFound);
    }
    // Covers both refusals. In each of them the other code was valid, so its row must not have
    // been written on its own.
    EXPECT_TRUE(rows().empty());

    const auto crusts = crustList();
    ASSERT_EQ(crusts.size(), 1u);
    EXPECT_EQ(crusts[0].second.price, money("8,00"));
    // The 0 lets the dearest flavour set the price. With the crust the first row is 0,5 x 60,00 =
    // 30,00 and the second 0,5 x 52,00 = 26,00, which together make the 56,00 checked at the end.
    ASSERT_EQ(
        writeFlavourOrder({2, {QStringLiteral("101"), QStringLiteral("102")}, crusts[0].second, Currency(0)}),
        FlavourOutcome::Written);
    const auto written = rows();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].descricao, QStringLiteral("CALABRESA"));
    EXPECT_EQ(written[0].unit, money("60,00"));
    EXPECT_EQ(written[0].total, money("30,00"));
    EXPECT_EQ(written[0].local, QStringLiteral("P1"));
    EXPECT_EQ(written[0].operador, QStringLiteral("caixa"));
    EXPECT_EQ(written[1].unit, money("52,00"));
    EXPECT_EQ(written[1].quant, money("0,5"));
    sale->reload();  // flavour rows are shown
    EXPECT_EQ(DM1->VendaDados.recordCount(), 2);
    sale->calculate();
    EXPECT_EQ(totalGeral(), money("56,00"));
}

// ------------------------------------------------------------ kitchen text

TEST_F(AddOnsTest, KitchenTextIsKeptWithinItsColumn) {
    // The limit is inclusive: 190 + 10 characters make exactly 200 and fit, while 191 + 10 make
    // 201 and give an empty result instead of a shortened text.
    EXPECT_EQ(
        appendedKitchenText(QString(190, QLatin1Char('x')), QStringLiteral("0123456789")).value().size(),
        200);
    EXPECT_FALSE(appendedKitchenText(QString(191, QLatin1Char('x')), QStringLiteral("0123456789")));
    // The asterisk is set only where there is no text yet; existing command lines are returned
    // unchanged.
    EXPECT_EQ(markedForAdditions({}), QStringLiteral("*"));
    EXPECT_EQ(markedForAdditions(QStringLiteral(" \rSEM CEBOLA")), QStringLiteral(" \rSEM CEBOLA"));
    // Converting for display and back must give the same text, or merely showing an item and
    // saving it would alter its command lines.
    EXPECT_EQ(kitchenTextFromDisplay(kitchenTextForDisplay(QStringLiteral(" \rA \rB"))),
              QStringLiteral(" \rA \rB"));
}

}  // namespace

namespace {

TEST_F(AddOnsTest, CommandPictureIsStoredFromAFile) {
    const QVariant id = db->insert(QStringLiteral("Comandos"), {{"Comando", QStringLiteral("GELO")},
                                                               {"Valor", QVariant::fromValue(Currency(0))},
                                                               {"Ordenacao", 1}});
    const QString path = dir.filePath(QStringLiteral("gelo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The explicit length of 16 covers the 8 bytes of the PNG signature, the 7 of "-imagem" and
    // the terminating zero of the literal. The picture must therefore come back as raw bytes,
    // including a zero byte that string handling would cut off.
    file.write(QByteArray("\x89PNG\r\n\x1a\n-imagem", 16));
    // Closing flushes the buffered bytes to disk before storeCommandPicture reads the file by its
    // path.
    file.close();
    ASSERT_TRUE(storeCommandPicture(id.toLongLong(), path));
    EXPECT_EQ(commandPicture(id.toLongLong()), QByteArray("\x89PNG\r\n\x1a\n-imagem", 16));

    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Não foi possível abrir a imagem"));
    // A file that cannot be opened gives a message and false, and the picture stored before stays
    // as it was.
    EXPECT_FALSE(storeCommandPicture(id.toLongLong(), dir.filePath(QStringLiteral("nenhuma.png"))));
    EXPECT_EQ(commandPicture(id.toLongLong()).size(), 16);
}

}  // namespace
