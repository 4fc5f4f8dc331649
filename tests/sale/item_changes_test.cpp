// Changes of the items of the current sale: deletion with its rules and the
// supervisor's approval, stock return and add-on removal, the unit steps,
// the value changes, the station's permission file and the panel captions;
// the sale's totals after each change.
#include "sale/item_changes.h"

#include "item_station.h"
#include "station/action_log.h"
#include "support/dialog_script.h"

using namespace zv;
using test::money;

namespace {

// The dialog texts below are compared whole with what the scripted dialogs recorded, so a change
// of wording in the application has to be repeated here to the letter.
const QString kConfirm = QStringLiteral("Você tem certesa que deseja excluir esse item?");
const QString kPrinted = QStringLiteral("Você não pode mais excluir itens já impressos.");
const QString kPassword = QStringLiteral("Senha de um supervisor (com permissão de excluir) para excluir o item");
const QString kDiscount =
    QStringLiteral("Você não pode mais excluir itens de uma venda com DESCONTO INFORMADO");
const QString kPartial =
    QStringLiteral("Você não pode mais excluir itens de uma venda com pagamento parcial");
const QString kTransmitted =
    QStringLiteral("Você não pode modificar uma venda com status de transmissão ou em Aberto");

// Runs the item changes on a test station with the quantity and price prompt replaced. A test puts
// the typed text in answer, calls one change, and reads back from asked and offered what the
// prompt showed. Rows are written straight to the database, so a case can start from states that
// the sale's own rules would not let it reach.
class ItemChangesTest : public test::ItemStation {
protected:
    void SetUp() override {
        ItemStation::SetUp();
        // The base SetUp has to run first, since the sale it prepares is dereferenced here.
        changes = std::make_unique<ItemChanges>(*sale, state);
        // The hook captures this fixture object, and GoogleTest builds a new one for each test, so
        // it has to be set again in every SetUp. It answers at once, with no window.
        itemEntryHooks().askQuantity = [this](const QString& caption, const QString& initial) {
            asked << caption;
            offered = initial;
            return answer;
        };
    }

    // An item of the current sale, made current in the list.
    qint64 addItemRow(const QString& description, const char* quant, const char* unit,
                      const ColumnValues& extra = {}) {
        // The insert alone leaves the list stale; select reloads it and moves to the new row,
        // which the item changes then work on.
        const qint64 id = insertItemRow(description, quant, unit, extra);
        select(id);
        return id;
    }
    // A row written by another screen, the list not reloaded (hidden rows).
    qint64 insertItemRow(const QString& description, const char* quant, const char* unit,
                         const ColumnValues& extra = {}) {
        // As another screen wrote it, to a sale in whatever state the case
        // put it: past the sale ledger's rules.
        const UncheckedWrites straight(*db);
        // ValorTotal is worked out here as quantity times price, so 2 at 18,90 is stored as 37,80.
        // A case that needs a total out of step with its price has to write it afterwards.
        ColumnValues v{{"CodigoVenda", saleCode()},
                       {"Descricao", description},
                       {"Quant", QVariant::fromValue(money(quant))},
                       {"ValorUnit", QVariant::fromValue(money(unit))},
                       {"ValorTotal", QVariant::fromValue(money(quant) * money(unit))},
                       {"Data", QDateTime::currentDateTime()}};
        // The extra columns are appended, not merged, so pass only columns that are not already
        // set above.
        v.insert(v.end(), extra.begin(), extra.end());
        return db->insert(QStringLiteral("VendaDados"), v).toLongLong();
    }

    // Reloading comes first because the row may have been written behind the list's back. A failed
    // ASSERT leaves only this helper: the test itself goes on, with some other row or none
    // current.
    void select(qint64 id) {
        sale->reload();
        ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("CodigoItem"), id));
    }

    // The sale's own columns, as another screen would have left them.
    void setSale(const ColumnValues& values) {
        const UncheckedWrites straight(*db);
        // A column name cannot be a bound parameter, so it is put into the SQL text and only the
        // value and the sale code are bound. Each column gets its own update.
        for (const auto& [column, value] : values)
            db->execute(QStringLiteral("update Venda set %1 = :PAR1 where codigo = :PAR2").arg(column),
                        {{"PAR1", value}, {"PAR2", saleCode()}});
        const qint64 code = saleCode();
        // The updates went past the open dataset; without opening it again, DM1->Venda would go on
        // showing the old values to the code under test.
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
    }

    bool itemExists(qint64 id) {
        return count(QStringLiteral("select count(*) from VendaDados where CodigoItem = :PAR1"),
                     {{"PAR1", id}}) == 1;
    }

    // Reads the stored value from the database and not from the open dataset, so a change that was
    // only made in memory fails the test. The names go into the SQL text as they are; only the id
    // is bound.
    Currency column(const QString& table, const QString& col, const QString& key, const QVariant& id) {
        return Currency::fromDouble(
            db->scalar(QStringLiteral("select %1 from %2 where %3 = :PAR1").arg(col, table, key),
                       {{"PAR1", id}})
                .toDouble());
    }

    // Created anew in SetUp for each test, on that test's sale and state.
    std::unique_ptr<ItemChanges> changes;
    QStringList asked;
    QString offered;  // what the last prompt started with
    // "0" is what the tests use for a cancelled prompt, so a test that sets no answer changes
    // nothing by accident.
    QString answer = QStringLiteral("0");
};

// Each row sets the sale, the station and the item, then tries one deletion. Together they fix the
// order of the rules: a partial payment refuses even an open table on a station with PE.tvk, and
// does so before a password is asked; PE.tvk lifts the refusal for a value discount; a per cent
// discount alone does not refuse.
TEST_F(ItemChangesTest, DeletionRulesTable) {
    // Password 9999 is added for this table only. 4321 and 1234 are not added here and have to
    // exist on the station already.
    addUser(QStringLiteral("supervisor"), QStringLiteral("9999"), true, QStringLiteral("Operador"));
    const struct {
        const char* what;
        const char* status;
        // "*" marks the item as printed, which brings the password question; the other cases use
        // "P2".
        const char* local;
        const char* descontoReal;
        const char* descontoCento;
        // Goes to the station's state and not to a column of the sale, unlike the discounts and
        // Transmitido.
        const char* parcial;
        bool permissionFile;
        const char* transmitido;
        const char* password;  // nullptr: no password asked
        bool confirm;
        bool deleted;
        // The dialogs in the order they must appear. The list also steers the script: the
        // confirmation is given an answer only when kConfirm is in it.
        QStringList messages;
    } cases[] = {
        // clang-format off
        // what; status, local, discount in money and in per cent, Parcial, PE.tvk, Transmitido;
        // password typed, confirmation, deleted, dialogs shown
        {"unprinted item of a counter sale",
         "Efetuada", "P2", "0", "0", "0,00", false, "",
         nullptr, true, true, {kConfirm}},
        {"confirmation declined",
         "Efetuada", "P2", "0", "0", "0,00", false, "",
         nullptr, false, false, {kConfirm}},
        {"printed item, supervisor who may delete",
         "Efetuada", "*", "0", "0", "0,00", false, "",
         "9999", true, true, {kPassword, kConfirm}},
        {"printed item, administrator",
         "Efetuada", "*", "0", "0", "0,00", false, "",
         "4321", true, true, {kPassword, kConfirm}},
        {"printed item, operator who may not delete",
         "Efetuada", "*", "0", "0", "0,00", false, "",
         "1234", true, false, {kPassword, kPrinted}},
        {"printed item, unknown password",
         "Efetuada", "*", "0", "0", "0,00", false, "",
         "0000", true, false, {kPassword, kPrinted}},
        {"any item of an open table",
         "Aberta", "P2", "0", "0", "0,00", false, "",
         "4321", true, true, {kPassword, kConfirm}},
        {"value discount",
         "Efetuada", "P2", "5,00", "0", "0,00", false, "",
         nullptr, true, false, {kDiscount}},
        {"value discount on a station with PE.tvk",
         "Efetuada", "P2", "5,00", "0", "0,00", true, "",
         nullptr, true, true, {kConfirm}},
        {"percent discount only",
         "Efetuada", "P2", "0", "10", "0,00", false, "",
         nullptr, true, true, {kConfirm}},
        {"partial payment",
         "Aberta", "P2", "0", "0", "12,00", true, "",
         nullptr, true, false, {kPartial}},
        {"transmitted sale",
         "Efetuada", "P2", "0", "0", "0,00", false, "Não",
         nullptr, true, false, {kTransmitted}},
        // clang-format on
    };
    for (const auto& c : cases) {
        // All four columns are written for every case, so nothing is left over from the one
        // before. An empty Transmitido is stored as null, not as an empty text; "Não" is already
        // enough to refuse the deletion.
        setSale({{"Status", QString::fromUtf8(c.status)},
                 {"DescontoReal", QVariant::fromValue(money(c.descontoReal))},
                 {"DescontoCento", QVariant::fromValue(money(c.descontoCento))},
                 {"Transmitido", *c.transmitido ? QVariant(QString::fromUtf8(c.transmitido)) : QVariant()}});
        state.parcial = QString::fromUtf8(c.parcial);
        // The file stays on disk between cases, so a case without it has to remove it. Removing a
        // file that is not there does no harm.
        if (c.permissionFile)
            writeStationFile("PE.tvk");
        else
            QFile::remove(dir.filePath("PE.tvk"));
        // Added before the item to be deleted, so that the second row is the current one. Its
        // survival shows that only the current item goes.
        const qint64 keep = addItemRow(QStringLiteral("SUCO"), "1", "9,00");
        const qint64 id =
            addItemRow(QStringLiteral("X-BURGUER"), "2", "18,90", {{"Local", QString::fromUtf8(c.local)}});
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // A password is put in the script only where the rules should ask for one.
        if (c.password) script.answerText(QString::fromUtf8(c.password));
        if (c.messages.contains(kConfirm))
            script.answer(c.confirm ? DialogButton::Ok : DialogButton::Cancel, kConfirm);
        // The argument is the "Formato 7.2" switch, which changes what happens to add-ons; these
        // items have none.
        EXPECT_EQ(changes->deleteItem(false), c.deleted) << c.what;
        EXPECT_EQ(script.texts(), c.messages) << c.what;
        EXPECT_EQ(itemExists(id), !c.deleted) << c.what;
        EXPECT_TRUE(itemExists(keep)) << c.what;
        // Items of earlier cases stay in the sale, so the expected total is summed from the table.
        // At the third case the first three SUCO and the X-BURGUER whose deletion was declined
        // remain: 3 x 9,00 + 37,80 = 64,80.
        if (c.deleted) {
            // The totals follow at once.
            EXPECT_EQ(DM1->Venda["TotalGeral"].asCurrency(),
                      amountToPay(Currency::fromDouble(
                                      db->scalar(QStringLiteral("select sum(ValorTotal) from VendaDados "
                                                                "where codigovenda = :PAR1"),
                                                 {{"PAR1", saleCode()}})
                                          .toDouble()),
                                  money(c.descontoReal), Currency(), money(c.descontoCento)))
                << c.what;
            // Only the last line is compared, because the log grows from case to case. It names
            // the item and the sale's code.
            EXPECT_EQ(
                actionLogLines().back(),
                QStringLiteral("Produto excluido: \"X-BURGUER\" da comanda: ") + QString::number(saleCode()))
                << c.what;
        }
    }
}

// Two items of the same product are deleted, first one without the stock mark and then one with
// it. Only the second returns its 2 units: 10 becomes 12 in QtdEstoque and 3 becomes 5 in QuantCD.
// Had both returned stock, the figures would be 14 and 7.
TEST_F(ItemChangesTest, DeletingAnItemWhoseStockWasTakenGivesItBack) {
    const qint64 product = addProduct(
        "789", "X-BURGUER", "18,90", "0",
        {{"QtdEstoque", QVariant::fromValue(Currency(10))}, {"QuantCD", QVariant::fromValue(Currency(3))}});
    // The "*" in Estoque records on the item that its stock was taken; the product code says which
    // product gets it back.
    const ColumnValues taken{{"CodigoProduto", QString::number(product)}, {"Estoque", QStringLiteral("*")}};
    for (bool stockTaken : {false, true}) {
        const qint64 id =
            addItemRow(QStringLiteral("X-BURGUER"), "2", "18,90",
                       stockTaken ? taken : ColumnValues{{"CodigoProduto", QString::number(product)}});
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kConfirm);
        ASSERT_TRUE(changes->deleteItem(false));
        EXPECT_FALSE(itemExists(id));
    }
    // Only the item whose stock was taken gives it back, to the total and to the central store.
    EXPECT_EQ(column("Cad_prod", "QtdEstoque", "Indice", product), Currency(12));
    EXPECT_EQ(column("Cad_prod", "QuantCD", "Indice", product), Currency(5));
}

// The refusal comes after the confirmation, and nothing may have been touched by then: the row,
// its add-on, the product's stock and the log are each checked.
TEST_F(ItemChangesTest, AnItemAlreadyCancelledStaysAsItWas) {
    const qint64 product =
        addProduct("789", "X-BURGUER", "18,90", "0", {{"QtdEstoque", QVariant::fromValue(Currency(10))}});
    // The row carries the stock mark and has an add-on, so a deletion that went ahead would show
    // in the stock and in TempAdicional, not only in the missing row.
    const qint64 id = addItemRow(QStringLiteral("CANCELADO X-BURGUER"), "2", "0",
                                 {{"CodigoProduto", QString::number(product)},
                                  {"Estoque", QStringLiteral("*")},
                                  {"ClassFiscal", QStringLiteral("*")}});
    db->insert(QStringLiteral("TempAdicional"),
               {{"IDVendaDados", id}, {"Descricao", QStringLiteral("BACON")}});
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answer(DialogButton::Ok, kConfirm);
    EXPECT_FALSE(changes->deleteItem(false));
    EXPECT_EQ(script.texts(), (QStringList{kConfirm, "Você não pode cancelar um item cancelado"}));
    EXPECT_TRUE(itemExists(id));
    EXPECT_EQ(column("Cad_prod", "QtdEstoque", "Indice", product), Currency(10));
    EXPECT_EQ(count(QStringLiteral("select count(*) from TempAdicional")), 1);
    // The whole log has to be empty, so a refused deletion leaves no line at all.
    EXPECT_TRUE(actionLogLines().isEmpty());
}

// An add-on lives in TempAdicional under its item's id, and may also have a hidden row in
// VendaDados marked "(IA)". The hidden row is found by its description, so two items with the same
// add-on share the name; deleting one item must take one such row and leave the other.
TEST_F(ItemChangesTest, DeletingAnItemTakesItsAddOnsAndOneHiddenRowOfEach) {
    for (bool formato72 : {false, true}) {
        // The second round starts from empty tables, since the counts and the total below are
        // absolute.
        db->execute(QStringLiteral("delete from VendaDados"));
        db->execute(QStringLiteral("delete from TempAdicional"));
        // A second item with the same add-on name. Its add-on must survive in both rounds, which
        // holds only if TempAdicional is cleared by item id and not by description.
        const qint64 other =
            addItemRow(QStringLiteral("X-SALADA"), "1", "21,50", {{"ClassFiscal", QStringLiteral("*")}});
        db->insert(QStringLiteral("TempAdicional"),
                   {{"IDVendaDados", other}, {"Descricao", QStringLiteral("BACON EXTRA")}});
        for (int i = 0; i < 2; ++i)
            insertItemRow(QStringLiteral("BACON EXTRA"), "1", "4,00",
                          {{"ClassFiscal", QStringLiteral("(IA)")}});
        insertItemRow(QStringLiteral("BACON_EXTRA"), "1", "4,00", {{"ClassFiscal", QStringLiteral("(IA)")}});
        const qint64 id =
            addItemRow(QStringLiteral("X-BURGUER"), "1", "18,90", {{"ClassFiscal", QStringLiteral("*")}});
        // OVO has no hidden row: an add-on without one must not stop the deletion.
        for (const char* a : {"BACON EXTRA", "OVO"})
            db->insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", id},
                                                         {"Descricao", QString::fromUtf8(a)},
                                                         {"ValorTotal", QVariant::fromValue(money("4,00"))}});
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kConfirm);
        ASSERT_TRUE(changes->deleteItem(formato72));
        const auto hidden = [&](const char* d) {
            return count(
                QStringLiteral(
                    "select count(*) from VendaDados where ClassFiscal = '(IA)' and Descricao = :PAR1"),
                {{"PAR1", QString::fromUtf8(d)}});
        };
        const qint64 addOns = count(
            QStringLiteral("select count(*) from TempAdicional where IDVendaDados = :PAR1"), {{"PAR1", id}});
        // With the switch on, only the item itself goes and its add-ons and hidden rows stay. That
        // also decides the total checked below: 21,50 + 3 x 4,00 = 33,50 with it, 21,50 + 2 x 4,00
        // = 29,50 without.
        if (formato72) {
            EXPECT_EQ(addOns, 2);
            EXPECT_EQ(hidden("BACON EXTRA"), 2);
        } else {
            EXPECT_EQ(addOns, 0);
            EXPECT_EQ(hidden("BACON EXTRA"), 1);  // the first of the two
        }
        EXPECT_EQ(hidden("BACON_EXTRA"), 1) << formato72;  // a pattern character is no wildcard
        EXPECT_EQ(count(QStringLiteral("select count(*) from TempAdicional where IDVendaDados = :PAR1"),
                        {{"PAR1", other}}),
                  1);
        // The hidden rows that stay still count in the total.
        EXPECT_EQ(DM1->Venda["TotalGeral"].asCurrency(),
                  money("21,50") + money("4,00") * (formato72 ? 3 : 2));
    }
}

// Two refusals that come before any other question: an empty list, and a cash register that is
// closed.
TEST_F(ItemChangesTest, NothingToDeleteAndARegisterThatIsNotOpen) {
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        EXPECT_FALSE(changes->deleteItem(false));
        EXPECT_FALSE(changes->addOneUnit());
        EXPECT_FALSE(changes->raiseUnitPrice());
        // Three copies of the same text, one for each call above.
        EXPECT_EQ(script.texts(), QStringList(3, "Nenhum item registrado"));
    }
    // An item is present now, so the refusals that follow can only come from the closed register.
    addItemRow(QStringLiteral("X-BURGUER"), "1", "18,90");
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
    // The status was changed in the table; the query is opened again so that the open dataset sees
    // it.
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_FALSE(changes->deleteItem(false));
    EXPECT_FALSE(changes->removeOneUnit());
    EXPECT_FALSE(changes->setItemTotal());
    EXPECT_FALSE(changes->toggleDeletePermission());
    // One message per call and nothing else: no confirmation, no password for the permission file,
    // and by the next check no price prompt either.
    EXPECT_EQ(script.texts(), QStringList(4, "Caixa não aberto"));
    EXPECT_TRUE(asked.isEmpty());
}

// Adding puts one on the exact quantity. Removing is allowed only when the quantity, rounded with
// halves to even, is above 1, yet it takes one from the exact quantity: 1,5 rounds to 2 and
// becomes 0,5, while 0,5 rounds to 0 and is refused.
TEST_F(ItemChangesTest, UnitStepsKeepTheChosenItemAndTotal) {
    const struct {
        const char* quant;
        bool add;
        bool changed;
        const char* after;
        const char* total;
    } cases[] = {
        {"1", true, true, "2", "8,00"},      {"1,5", true, true, "2,5", "10,00"},
        {"1,5", false, true, "0,5", "2,00"},  // 1,5 counts as 2
        {"2,5", false, true, "1,5", "6,00"},  // 2,5 counts as 2 (to even)
        {"1", false, false, "1", "4,00"},    {"0,5", false, false, "0,5", "2,00"},
    };
    for (const auto& c : cases) {
        // Each case starts without items, so the sale's total is the tested item plus the SUCO
        // alone.
        db->execute(QStringLiteral("delete from VendaDados"));
        const qint64 id = addItemRow(QStringLiteral("COXINHA"), c.quant, "4,00");
        addItemRow(QStringLiteral("SUCO"), "1", "9,00");  // the newest, current after every reload
        select(id);
        test::ScriptedDialogs script;
        EXPECT_EQ(c.add ? changes->addOneUnit() : changes->removeOneUnit(), c.changed) << c.quant;
        EXPECT_EQ(column("VendaDados", "Quant", "CodigoItem", id), money(c.after)) << c.quant;
        EXPECT_EQ(column("VendaDados", "ValorTotal", "CodigoItem", id), money(c.total)) << c.quant;
        // The newest row would become current after a reload, so the change has to go back to the
        // item it was made on. Otherwise a second step would hit the SUCO.
        EXPECT_EQ(DM1->VendaDados["CodigoItem"].asInt64(), id) << c.quant;
        if (c.changed) {
            // For the first case 2 x 4,00 + 9,00 = 17,00.
            EXPECT_EQ(totalGeral(), money(c.total) + money("9,00")) << c.quant;
        }
    }
    // A cancelled or transmitted sale keeps its items.
    setSale({{"Status", QStringLiteral("Cancelada")}});
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_FALSE(changes->addOneUnit());
    // The unit steps have their own wording for this refusal, different from the one a deletion
    // shows.
    EXPECT_EQ(script.texts(), QStringList{"Comanda em status de transmição"});
}

// The item has one unit, which cannot be removed, so the effect of dropping the discount is seen
// by itself.
TEST_F(ItemChangesTest, RemovingAUnitFromADiscountedSaleDropsTheDiscountFirst) {
    const qint64 id = addItemRow(QStringLiteral("COXINHA"), "1", "4,00");
    addItemRow(QStringLiteral("SUCO"), "2", "9,00");
    select(id);
    setSale({{"DescontoReal", QVariant::fromValue(money("2,00"))},
             {"DescontoCento", QVariant::fromValue(money("10"))}});
    // The station's state keeps its own text of the discount; it has to be cleared together with
    // the sale's two columns.
    state.desc = QStringLiteral("2,00");
    {
        test::ScriptedDialogs script;
        script.cancel(QStringLiteral("Essa ação excluirá o desconto. Deseja continuar?"));
        // Declining the warning stops the whole action, and the discount stays.
        EXPECT_FALSE(changes->removeOneUnit());
        EXPECT_EQ(DM1->Venda["DescontoReal"].asCurrency(), money("2,00"));
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Essa ação excluirá o desconto. Deseja continuar?"));
    EXPECT_TRUE(changes->removeOneUnit());  // the discount went, though no unit did
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Warning);
    EXPECT_EQ(column("Venda", "DescontoReal", "Codigo", saleCode()), Currency());
    EXPECT_EQ(column("Venda", "DescontoCento", "Codigo", saleCode()), Currency());
    EXPECT_EQ(state.desc, "0,00");
    // Without the discount the total is 4,00 + 2 x 9,00 = 22,00.
    EXPECT_EQ(totalGeral(), money("22,00"));
    EXPECT_EQ(DM1->VendaDados["CodigoItem"].asInt64(), id);
    EXPECT_EQ(column("VendaDados", "Quant", "CodigoItem", id), Currency(1));
}

// Raising the unit price recalculates the total and keeps the quantity: 2 x 45,50 = 91,00. Setting
// the total keeps the unit price and derives the quantity: 100,00 / 45,50 gives 2,1978 to four
// decimals. The item is added once, so every case starts from what the one before left and their
// order matters.
TEST_F(ItemChangesTest, ValueChangesOfTheContextMenu) {
    const qint64 id = addItemRow(QStringLiteral("PIZZA"), "2", "40,00");
    const struct {
        const char* answer;
        // Chooses the call, and with it the column whose value the prompt must offer.
        bool raise;  // "Mudar Valor na venda"; otherwise "Mudar valor total"
        bool changed;
        const char* quant;
        const char* unit;
        // The total is stored as typed and not worked out again from the rounded quantity: 2,1978
        // x 45,50 would give 99,9999 and not 100,00.
        const char* total;
        QStringList messages;
    } cases[] = {
        {"39,99", true, false, "2", "40,00", "80,00", {"Valor menor que o atual"}},
        {"0", true, false, "2", "40,00", "80,00", {}},  // cancelled: the price stays, nothing said
        {"40,00", true, true, "2", "40,00", "80,00", {}},
        {"45,5", true, true, "2", "45,50", "91,00", {}},
        {"abc", true, false, "2", "45,50", "91,00", {"O preço do item não é um valor: digite um número como 10,50."}},
        {"45,505", true, false, "2", "45,50", "91,00",
         {"O preço do item (45,505) tem mais de duas casas decimais: digite até os centavos, como 10,50."}},
        {"0,004", false, false, "2", "45,50", "91,00",
         {"O valor total do item (0,004) tem mais de duas casas decimais: digite até os centavos, como 10,50."}},
        {"0", false, false, "2", "45,50", "91,00", {}},  // cancelled
        {"100,00", false, true, "2,1978", "45,50", "100,00", {}},
    };
    for (const auto& c : cases) {
        answer = QString::fromUtf8(c.answer);
        // Cleared so that the check below proves exactly one prompt: a refused text is reported
        // and not asked for again.
        asked.clear();
        select(id);
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // Read before the call, because an accepted answer changes this very column.
        const QString before = QString::fromStdString(
            column("VendaDados", c.raise ? "ValorUnit" : "ValorTotal", "CodigoItem", id).formatBR(2, false));
        EXPECT_EQ(c.raise ? changes->raiseUnitPrice() : changes->setItemTotal(), c.changed) << c.answer;
        EXPECT_EQ(asked, QStringList{"Preço"}) << c.answer;
        // The prompt offers the item's own price or total, not "1".
        EXPECT_EQ(offered, before) << c.answer;
        EXPECT_EQ(script.texts(), c.messages) << c.answer;
        EXPECT_EQ(column("VendaDados", "Quant", "CodigoItem", id), money(c.quant)) << c.answer;
        EXPECT_EQ(column("VendaDados", "ValorUnit", "CodigoItem", id), money(c.unit)) << c.answer;
        EXPECT_EQ(column("VendaDados", "ValorTotal", "CodigoItem", id), money(c.total)) << c.answer;
        if (c.changed) {
            // This is the only item, so the sale's total has to equal the item's.
            EXPECT_EQ(totalGeral(), money(c.total)) << c.answer;
        }
    }
    // A free item has no quantity to derive.
    db->execute(QStringLiteral("update VendaDados set ValorUnit = 0 where CodigoItem = :PAR1"),
                {{"PAR1", id}});
    // The price was set to zero directly in the table; the list has to be reloaded before the call
    // can see it.
    select(id);
    answer = QStringLiteral("10");
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_FALSE(changes->setItemTotal());
    // An ASSERT, because the next line reads the first dialog and must not run on an empty list.
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
}

// Two people are checked in turn: the operator who is logged in must be allowed to delete, and the
// password must then be an administrator's. Either one missing leaves the file as it was.
TEST_F(ItemChangesTest, ThePermissionFileComesAndGoesWithAnAdministrator) {
    {
        // The operator may not delete: nothing happens, nothing is said.
        test::ScriptedDialogs script;
        // An administrator's password is ready here, so the refusal can only come from the
        // operator's own permission.
        script.answerText(QStringLiteral("4321"));
        EXPECT_FALSE(changes->toggleDeletePermission());
        EXPECT_FALSE(stationFile("PE.tvk"));
    }
    db->execute(QStringLiteral("update Cad_usu set ExcluirLimpar = 'Sim' where Usuario = 'caixa'"));
    // The user's row is already loaded; without this the operator would still count as not
    // allowed.
    DM1->Usuario.requery();
    {
        test::ScriptedDialogs script;  // not an administrator
        script.answerText(QStringLiteral("1234"));
        EXPECT_FALSE(changes->toggleDeletePermission());
        EXPECT_FALSE(stationFile("PE.tvk"));
    }
    // The same call creates the file and then removes it. The first pass relies on the file being
    // absent, which the refusals above have just checked.
    for (bool present : {true, false}) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("4321"));
        EXPECT_TRUE(changes->toggleDeletePermission());
        EXPECT_EQ(script.texts(), (QStringList{"Senha de um administrador para a permissão de excluir itens",
                                               "Processo concluido"}));
        EXPECT_EQ(stationFile("PE.tvk"), present);
    }
}

// The mark passed in decides whether a panel speaks of add-ons; the rows of TempAdicional only
// supply the sum, here 4,00 + 2,50 = 6,50.
TEST_F(ItemChangesTest, APanelWithAddOnsShowsTheirSum) {
    const qint64 id =
        addItemRow(QStringLiteral("X-BURGUER"), "1", "18,90", {{"ClassFiscal", QStringLiteral("*")}});
    for (const char* v : {"4,00", "2,50"})
        db->insert(QStringLiteral("TempAdicional"),
                   {{"IDVendaDados", id}, {"ValorTotal", QVariant::fromValue(money(v))}});
    // What the add-ons were charged, already in the item's own total: the
    // total's caption stays "Valor Total" and the line under the name says it.
    const PanelTotal with = panelTotal(*db, id, QStringLiteral("*"), false);
    EXPECT_TRUE(with.withAddOns);
    EXPECT_EQ(with.caption, "Valor Total");
    EXPECT_EQ(with.addOns, "Com Adicionais: 6,50");
    EXPECT_FALSE(panelTotal(*db, id, QStringLiteral("*"), true).withAddOns);  // "Formato 7.2"
    // The same item with no mark: its two add-on rows are still in the table, but the panel does
    // not mention them.
    const PanelTotal plain = panelTotal(*db, id, QString(), false);
    EXPECT_FALSE(plain.withAddOns);
    EXPECT_EQ(plain.caption, "Valor Total");
    // Add-ons not charged (a station whose add-ons are without value) say so.
    EXPECT_EQ(panelTotal(*db, 999999, QStringLiteral(" (E) sem sal"), false).addOns, "Com Adicionais (sem valor)");
}

// Works on the texts alone and needs no station or sale. The result is the amount divided by the
// price to four decimals, and no value at all when the price is empty or zero or the amount is not
// a number.
TEST(QuantityForAmount, AnAmountAtTheUnitPriceShown) {
    EXPECT_EQ(quantityForAmount("10,00", "4,00"), money("2,5"));
    EXPECT_EQ(quantityForAmount("10", "3,00"), money("3,3333"));
    // The point groups thousands and the comma marks decimals, so this is 2000 / 1000.
    EXPECT_EQ(quantityForAmount("2.000,00", "1.000,00"), money("2"));
    EXPECT_FALSE(quantityForAmount("10,00", ""));
    EXPECT_FALSE(quantityForAmount("10,00", "0,00"));
    EXPECT_FALSE(quantityForAmount("dez", "4,00"));
}

}  // namespace

namespace {

// The unit price stays and the total follows the quantity: 3 x 40,00 = 120,00, then 0,5 x 40,00 =
// 20,00. The item is shared by all cases, so the last two check that a cancelled or unreadable
// answer keeps what the second one left.
TEST_F(ItemChangesTest, ANewQuantityCarriesTheTotalAndCancelLeavesTheItem) {
    const qint64 id = addItemRow(QStringLiteral("PIZZA"), "2", "40,00");
    const struct {
        const char* answer;
        bool changed;
        const char* quant;
        const char* total;
        QStringList messages;
    } cases[] = {
        {"3", true, "3", "120,00", {}},
        {"0,5", true, "0,5", "20,00", {}},
        {"0", false, "0,5", "20,00", {}},  // cancelled
        {"abc", false, "0,5", "20,00", {"'abc' não é um número válido."}},
    };
    for (const auto& c : cases) {
        answer = QString::fromUtf8(c.answer);
        asked.clear();
        // Reloads the list, so that the prompt offers the quantity the previous case stored and
        // not the one first loaded.
        select(id);
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // The prompt shows a quantity in its plain form, not with the two fixed decimals of a
        // price. It is read before the call, which may change it.
        const QString before = plainQuantity(column("VendaDados", "Quant", "CodigoItem", id));
        EXPECT_EQ(changes->changeQuantity(), c.changed) << c.answer;
        EXPECT_EQ(asked, QStringList{"Quantidade"}) << c.answer;
        EXPECT_EQ(offered, before) << c.answer;
        EXPECT_EQ(script.texts(), c.messages) << c.answer;
        EXPECT_EQ(column("VendaDados", "Quant", "CodigoItem", id), money(c.quant)) << c.answer;
        EXPECT_EQ(column("VendaDados", "ValorTotal", "CodigoItem", id), money(c.total)) << c.answer;
        if (c.changed) {
            EXPECT_EQ(totalGeral(), money(c.total)) << c.answer;
        }
    }
}

}  // namespace
