// The current sale: the amount to pay, the totals on the database, the new
// sale with its payment rows and call number, and the reload.
#include "sale/current_sale.h"

#include <QSqlQuery>

#include <algorithm>

#include "books/sale_state.h"
#include "platform/clock.h"
#include "platform/db/write_guard.h"
#include "platform/station.h"
#include "station/schema.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"

using namespace zv;

namespace {

// Reads Brazilian notation with a decimal comma and dereferences the parse result unchecked, so
// every literal handed to it must parse.
Currency money(const char* text) { return *Currency::parseBR(text); }

// The amount is items - descontoReal - valor12 - items × descontoCento / 100, rounded to cents
// once at the end. The first row gives 100 - 5 - 10 = 85,00; taking the 10% from the 95 left after
// the money discount would give 85,50. With 15% off, 10,10 becomes 8,585 and goes down to the even
// 8,58, while 10,30 becomes 8,755 and goes up to 8,76. A discount above the items is not clamped:
// 19,99 - 20,00 stays -0,01.
TEST(AmountToPay, PercentageOfTheItemSumAndOneRoundingHalfToEven) {
    struct Case {
        const char* items;
        const char* descontoReal;
        const char* valor12;
        const char* descontoCento;
        const char* expected;
    } cases[] = {
        {"100,00", "5,00", "0", "10", "85,00"},  // the percentage applies to the item sum
        {"100,00", "0", "0", "0", "100,00"},
        {"0,125", "0", "0", "0", "0,12"},  // half a cent goes to the even cent
        {"0,135", "0", "0", "0", "0,14"},
        {"10,10", "0", "0", "15", "8,58"},        // 8,585
        {"10,30", "0", "0", "15", "8,76"},        // 8,755
        {"50,00", "0", "2,5", "0", "47,50"},      // Valor12 comes off too
        {"33,33", "0", "0", "33,3333", "22,22"},  // 22,22001111: the percentage is not rounded first
        {"19,99", "20,00", "0", "0", "-0,01"},
        {"0", "0", "0", "10", "0,00"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the inputs are streamed to tell which
    // rows failed.
    for (const Case& c : cases)
        EXPECT_EQ(
            amountToPay(money(c.items), money(c.descontoReal), money(c.valor12), money(c.descontoCento)),
            money(c.expected))
            << c.items << " - " << c.descontoReal << " - " << c.valor12 << " - " << c.descontoCento << "%";
}

// A quantity is written with only the decimals it has: 3 gives "3" rather than "3,00", and 0,125
// keeps all three places instead of being cut to cents.
TEST(PlainQuantity, WholeAndDecimalQuantities) {
    EXPECT_EQ(plainQuantity(money("3")), "3");
    EXPECT_EQ(plainQuantity(money("2,5")), "2,5");
    EXPECT_EQ(plainQuantity(money("0,125")), "0,125");
}

// Fixture with a logged-in user, a CurrentSale and the screen state it works on. The tests set up
// rows through `db`, make one of them current in the shared DM1 datasets, call the sale, and then
// check the database, the datasets and `state`. The register is left closed, so a test that needs
// it open has to open it.
class CurrentSaleTest : public test::SaleStation {
protected:
    // The base set-up runs first because `numbers` and `sale` are given the `db` it prepares. The
    // spaces around the default customer are deliberate: the new sale is expected to store
    // "CONSUMIDOR" without them.
    void SetUp() override {
        SaleStation::SetUp();
        state.defaultCustomer = QStringLiteral(" CONSUMIDOR ");
        numbers.setDatabase(db);
        sale = std::make_unique<CurrentSale>(state, numbers, db);
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        loginState().branch = QStringLiteral("MATRIZ");
    }

    // Makes the sale `codigo` current, as the screens do.
    void makeCurrent(qint64 codigo) {
        // This only moves the sale dataset. The item list then holds every row, command rows
        // included, until the test calls sale->reload().
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
    }

    // Opens the register and then has DM1 query it. Without an open register newSale() stops at
    // the message "Caixa não aberto" and returns false.
    void openRegisterOfCaixa() {
        openRegister(QStringLiteral("caixa"));
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    }

    // Counts the sales of every status and station, so expected values include the rows a test
    // added itself.
    qint64 sales() { return count(QStringLiteral("select count(*) from Venda")); }

    // `state` and `numbers` are declared before `sale` because members are destroyed in reverse
    // order: the sale goes first, while the objects it was built on still exist.
    SaleScreenState state;
    CallNumbers numbers;
    std::unique_ptr<CurrentSale> sale;
};

// Each case stores a sale, reloads and calculates it, then compares the stored total, the screen
// texts and the visible rows. The total and the quantity take in hidden rows: 10,00 plus a hidden
// 3,00 gives 13,00 and quantity 2 with one row visible. When no row is visible the money discount
// is dropped, so 4,00 with 1,00 off stays 4,00, and an empty sale with 2,00 off gives 0,00 rather
// than -2,00.
TEST_F(CurrentSaleTest, TotalsOnTheDatabaseForItemAndDiscountCases) {
    // A classFiscal of exactly "(IA)" hides the row from the list; a text such as "(E) sem cebola"
    // leaves it visible.
    struct Item {
        const char* quant;
        const char* total;
        const char* classFiscal;
    };
    // `desc` is the money discount alone: with 5,00 and 10% off 100,00 it reads 5,00 although the
    // total falls by 15,00. `visible` is the number of rows left in the item list after the
    // reload.
    struct Case {
        const char* what;
        std::vector<Item> items;
        const char* descontoReal;
        const char* descontoCento;
        const char* total;
        const char* subtotal;
        const char* desc;
        const char* quantity;
        int visible;
    } cases[] = {
        {"two rows", {{"2", "20,00", ""}, {"1", "5,50", ""}}, "0", "0", "25,50", "25,50", "0,00", "3", 2},
        {"money and percentage discount",
         {{"1", "100,00", ""}},
         "5,00",
         "10",
         "85,00",
         "100,00",
         "5,00",
         "1",
         1},
        {"hidden command rows count in the total",
         {{"1", "10,00", ""}, {"1", "3,00", "(IA)"}},
         "0",
         "0",
         "13,00",
         "13,00",
         "0,00",
         "2",
         1},
        {"only hidden rows: empty list, discount dropped",
         {{"1", "4,00", "(IA)"}},
         "1,00",
         "0",
         "4,00",
         "4,00",
         "0,00",
         "1",
         0},
        {"no items", {}, "2,00", "0", "0,00", "0,00", "0,00", "0", 0},
        {"half cent to even", {{"1", "10,10", ""}}, "0", "15", "8,58", "10,10", "0,00", "1", 1},
        {"fractional quantity",
         {{"1,5", "15,00", "(E) sem cebola"}, {"1", "2,00", ""}},
         "0",
         "0",
         "17,00",
         "17,00",
         "0,00",
         "2,5",
         2},
    };
    // The sales of earlier cases stay in the database, so a sum that was not limited to the
    // current sale would show up from the second case on.
    for (const Case& c : cases) {
        const qint64 codigo = addSale(QStringLiteral("Efetuada"));
        for (const Item& i : c.items)
            addItem(codigo, QStringLiteral("ITEM"), money(i.quant), money(i.total),
                    QString::fromUtf8(i.classFiscal));
        // The discounts are written before makeCurrent() opens the row, so the dataset reads them
        // along with the rest of the sale.
        db->execute(QStringLiteral(
                        "update Venda set DescontoReal = :PAR1, DescontoCento = :PAR2 where codigo = :PAR3"),
                    {{"PAR1", money(c.descontoReal)}, {"PAR2", money(c.descontoCento)}, {"PAR3", codigo}});
        makeCurrent(codigo);
        // The reload comes first and removes the hidden rows from the list, yet the total below
        // still includes them, so the sum cannot be taken from the visible list.
        sale->reload();
        sale->calculate();
        // calculate() must not leave an edit pending on the sale dataset.
        EXPECT_EQ(DM1->Venda.state(), Dataset::State::Browse) << c.what;
        // The total is read back with its own query, which shows that it was stored and not merely
        // held in the dataset. It passes through a double and is turned back into Currency, so
        // that the comparison is between decimal amounts.
        EXPECT_EQ(Currency::fromDouble(
                      db->scalar(QStringLiteral("select TotalGeral from Venda where codigo = :PAR1"),
                                 {{"PAR1", codigo}})
                          .toDouble()),
                  money(c.total))
            << c.what;
        EXPECT_EQ(state.subtotal, QString::fromUtf8(c.subtotal)) << c.what;
        EXPECT_EQ(state.desc, QString::fromUtf8(c.desc)) << c.what;
        EXPECT_EQ(state.quantity, QString::fromUtf8(c.quantity)) << c.what;
        EXPECT_EQ(DM1->VendaDados.recordCount(), c.visible) << c.what;
    }
}

// When the sums cannot be read, calculate() must throw before it writes. Taking a failed sum as
// zero would replace the stored 12,50 with 0,00.
TEST_F(CurrentSaleTest, ASumThatFailsLeavesTheStoredTotalAsItWas) {
    const qint64 codigo = addSale(QStringLiteral("Efetuada"), QDateTime::currentDateTime(), money("12,50"));
    addItem(codigo, QStringLiteral("ITEM"), Currency(1), money("12,50"));
    makeCurrent(codigo);
    // The screen's own connection names a database without the sale tables.
    ConnectionSettings empty;
    empty.file = dir.filePath(QStringLiteral("vazio.db"));
    // Only the connection that reads the sums is exchanged. `db` still has its tables, so the
    // stored total can be queried after the failure.
    sale->setSumsDatabase(Database::open(empty));
    EXPECT_THROW(sale->calculate(), DbError);
    EXPECT_EQ(
        Currency::fromDouble(db->scalar(QStringLiteral("select TotalGeral from Venda where codigo = :PAR1"),
                                        {{"PAR1", codigo}})
                                 .toDouble()),
        money("12,50"));
}

TEST_F(CurrentSaleTest, TheReloadHidesCommandRowsAndBringsThePaymentRows) {
    const qint64 codigo = addSale(QStringLiteral("Efetuada"));
    addItem(codigo, QStringLiteral("X-BURGUER"), Currency(1), Currency(20));
    addItem(codigo, QStringLiteral("SEM CEBOLA"), Currency(1), Currency(0), QStringLiteral("(IA)"));
    // The mark has to match as a whole: "(IA)" hides a row, while "(IA) 1/2" stays in the list.
    // That is why three rows become two.
    addItem(codigo, QStringLiteral("SUCO"), Currency(1), Currency(8), QStringLiteral("(IA) 1/2"));
    createPaymentRows(*db, codigo);
    makeCurrent(codigo);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 3);  // moving the sale brings every item
    sale->reload();
    EXPECT_EQ(DM1->VendaDados.recordCount(), 2);
    EXPECT_EQ(DM1->VendaDados["Descricao"].asString(), "SUCO");  // the newest is current
    // One row for each of the seven payment methods the test station starts with.
    EXPECT_EQ(DM1->TabPagamentos.recordCount(), 7);
}

// One row of 0 a method, dated today, with the method's type and its ECF
// mark as the method has them (none where it has none), written by one
// statement.
TEST_F(CurrentSaleTest, ANewSalesPaymentRowsAreOneAMethodInOneStatement) {
    // A method without type or mark makes the copying of nulls part of the test: they must arrive
    // as null, not as empty text.
    db->execute(QStringLiteral("insert into TabFormas (FormaPGTO, Tipo, Desconsiderar) values ('VALE', null, null)"));
    const qint64 codigo = addSale(QStringLiteral("Efetuada"));
    int statements = 0;
    // The observer is set after addSale(), so the insert of the sale itself is not counted.
    // Inserting row by row would count one statement for each method.
    db->setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (sql.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive)) ++statements;
    });
    createPaymentRows(*db, codigo);
    // Taken off once the count is done, since the observer refers to a counter that lives only in
    // this test.
    db->setStatementObserver({});
    EXPECT_EQ(statements, 1);
    // Both queries sort by the method's name, so that the two results can be walked in step and
    // compared row by row.
    QSqlQuery methods = db->run(QStringLiteral("select FormaPGTO, Tipo, Desconsiderar from TabFormas order by FormaPGTO"));
    QSqlQuery rows = db->run(
        QStringLiteral("select FormaPGTO, Tipo, ECF, Valor, Data from pagamentos where NumVenda = :V order by FormaPGTO"),
        {{"V", codigo}});
    int n = 0;
    while (methods.next()) {
        SCOPED_TRACE(methods.value(0).toString().toStdString());
        // An ASSERT, because the comparisons below have no row to read when a payment row is
        // missing.
        ASSERT_TRUE(rows.next());
        ++n;
        EXPECT_EQ(rows.value(0).toString(), methods.value(0).toString());
        // Null is compared separately from the text, because a null and an empty value both read
        // as an empty string.
        EXPECT_EQ(rows.value(1).isNull(), methods.value(1).isNull());
        EXPECT_EQ(rows.value(1).toString(), methods.value(1).toString());
        EXPECT_EQ(rows.value(2).isNull(), methods.value(2).isNull());
        EXPECT_EQ(rows.value(2).toString(), methods.value(2).toString());
        EXPECT_EQ(rows.value(3).toDouble(), 0.0);
        // The rows carry the day at midnight, not the moment they were created.
        EXPECT_EQ(rows.value(4).toDateTime(), QDateTime(currentDate(), QTime(0, 0)));
    }
    // With the methods used up, no payment row may be left over, which would mean a duplicate or a
    // row without a method.
    EXPECT_FALSE(rows.next());
    // Keeps the test from passing on an empty method table, where the loop would compare nothing.
    EXPECT_GT(n, 1);
}

TEST_F(CurrentSaleTest, ANewSaleNeedsTheOpenRegister) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_FALSE(sale->newSale());
    EXPECT_EQ(script.texts(), QStringList{"Caixa não aberto"});
    EXPECT_EQ(sales(), 0);
}

TEST_F(CurrentSaleTest, WithoutACurrentSaleTheNewSaleIsMadeAtOnceWithItsDefaults) {
    openRegisterOfCaixa();
    // Values left over from an earlier sale, which newSale() has to put back to "0,00" and false.
    state.desc = state.parcial = QStringLiteral("9,99");
    state.usePrice2 = true;
    test::ScriptedDialogs script;  // no question
    // The second of slack lets the stored time lose its milliseconds and still not fall before
    // this moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(sale->newSale());

    Dataset& v = DM1->Venda;
    // A new sale is left in edit, ready for the screen to fill in, whereas calculate() ends in
    // browse.
    EXPECT_EQ(v.state(), Dataset::State::Edit);
    EXPECT_EQ(v["Status"].asString(), "Efetuada");
    EXPECT_EQ(v["QuemAtende"].asString(), "caixa");
    EXPECT_EQ(v["Vendedor"].asString(), "CAIXA 1");
    EXPECT_EQ(v["Filial"].asString(), "MATRIZ");
    EXPECT_EQ(v["Cliente"].asString(), "CONSUMIDOR");
    EXPECT_EQ(v["CFOP"].asString(), "5102");
    EXPECT_EQ(v["CFOP1"].asString(), "Venda");
    EXPECT_EQ(v["FinanceiroLiberado"].asString(), "Sim");
    EXPECT_EQ(v["ComercialLiberado"].asString(), "Sim");
    // The total stays null until it is calculated; a sale appended by the reopening starts with 0
    // instead.
    EXPECT_TRUE(v["TotalGeral"].isNull());
    EXPECT_GE(v["Data"].asDateTime(), before);
    const QTime entry = QTime::fromString(v["HoraEntrada"].asString(), QStringLiteral("hh:mm:ss"));
    const QTime exit = QTime::fromString(v["PrevisaoSaida"].asString(), QStringLiteral("hh:mm:ss"));
    ASSERT_TRUE(entry.isValid() && exit.isValid());
    // The expected exit is the entry plus 40 minutes. QTime wraps at midnight, so an entry at
    // 23:50:00 matches an exit at 00:30:00.
    EXPECT_EQ(entry.addSecs(40 * 60), exit);

    const qint64 codigo = v["Codigo"].asInt64();
    Dataset pag(db);
    pag.open(QStringLiteral("select * from pagamentos where numvenda = :PAR1 order by FormaPGTO"),
             {{"PAR1", codigo}});
    QStringList methods;
    for (pag.first(); !pag.eof(); pag.next()) {
        methods << pag["FormaPGTO"].asString() + "/" + pag["Tipo"].asString() + "/" + pag["ECF"].asString();
        EXPECT_EQ(pag["Valor"].asCurrency(), Currency(0));
        EXPECT_EQ(pag["Data"].asDate(), QDate::currentDate());
    }
    // Each entry is method/type/ECF mark. "CHEQUE/PRAZO/" ends in the slash because that method
    // has no mark.
    EXPECT_EQ(methods, (QStringList{"CARTAO/VISTA/3", "CARTAO CREDITO/VISTA/02", "CARTAO PRE-PAGO/VISTA/2", "CHEQUE/PRAZO/",
                                    "CREDIARIO/PRAZO/05", "DINHEIRO/VISTA/01", "PIX/VISTA/04"}));
    EXPECT_EQ(DM1->TabPagamentos.recordCount(), 7);
    // No call number is spent on a sale without items.
    EXPECT_EQ(numbers.currentText(), "");
    EXPECT_TRUE(v["AutoSenha"].asString().isEmpty());
    EXPECT_EQ(state.desc, "0,00");
    EXPECT_EQ(state.parcial, "0,00");
    EXPECT_EQ(state.resto, "0,00");
    EXPECT_FALSE(state.usePrice2);
    EXPECT_TRUE(script.shown().isEmpty());
}

// Cancelling the question leaves everything in place and returns false. Accepting it deletes the
// sale and its items, but leaves its seven payment rows behind.
TEST_F(CurrentSaleTest, AnUnfinishedCounterSaleIsDeletedAfterTheQuestionItsPaymentRowsStay) {
    openRegisterOfCaixa();
    const qint64 old = addSale(QStringLiteral("Efetuada"), QDateTime::currentDateTime(), money("25,00"));
    addItem(old, QStringLiteral("X-BURGUER"), Currency(1), money("25,00"));
    createPaymentRows(*db, old);
    makeCurrent(old);
    {
        test::ScriptedDialogs script;
        script.cancel(QStringLiteral("Você deseja mesmo iniciar uma nova venda?"));
        EXPECT_FALSE(sale->newSale());
    }
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), old);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo iniciar uma nova venda?"));
        EXPECT_TRUE(sale->newSale());
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where codigo = :PAR1"), {{"PAR1", old}}), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"), {{"PAR1", old}}),
        0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", old}}), 7);
    // Still one sale: the old one went and the new one came.
    EXPECT_EQ(sales(), 1);
    const QString code = QString::number(old);
    // The deletion is logged before the insertion, and both lines carry the number of the deleted
    // sale, the second one to say which sale the new one followed.
    EXPECT_EQ(actionLogLines(),
              (QStringList{"O usuário caixa excluiu a comanda: " + code + " Valor da comanda: 25,00",
                           "O usuário caixa inseriu a comanda imediatamente após a comanda: " + code}));
}

// An "Efetuada" sale with items would normally bring the question, but one whose Estacao names
// another station is simply left: it keeps its item and only the current position moves on.
TEST_F(CurrentSaleTest, AnotherStationsOpenSaleIsNeverDeletedByANewSale) {
    openRegisterOfCaixa();
    const qint64 theirs = addSale(QStringLiteral("Efetuada"), QDateTime::currentDateTime(), money("8,00"),
                                  QStringLiteral("CAIXA02-1a2b3c4d"));
    addItem(theirs, QStringLiteral("SUCO"), Currency(1), money("8,00"));
    makeCurrent(theirs);
    test::ScriptedDialogs script;  // nothing of this station's is lost: nothing asked
    ASSERT_TRUE(sale->newSale());
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), theirs);
    EXPECT_EQ(DM1->Venda["Estacao"].asString(), stationId());  // the new sale is this station's
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                    {{"PAR1", theirs}}),
              1);
    // Not even the insertion is logged here; that line goes with the deletion of a previous sale.
    EXPECT_TRUE(actionLogLines().isEmpty());
}

// Follows interrupted sales from the query through the prompt and the choices to newSale(), first
// continuing one of two and then deleting the other. A sale of another station is never offered,
// and neither is one without items.
TEST_F(CurrentSaleTest, AtLoginThisStationsInterruptedSalesAreOfferedBack) {
    openRegisterOfCaixa();
    // Two sales this station left with items (a crash in the middle), one of
    // another station, and an empty one of this station (nothing to offer).
    auto interrupted = [&](const char* total, const QString& station = stationId()) {
        const qint64 code = addSale(QStringLiteral("Efetuada"), QDateTime::currentDateTime().addSecs(-600),
                                    money(total), station);
        addItem(code, QStringLiteral("X-BURGUER"), Currency(1), money(total));
        createPaymentRows(*db, code);
        return code;
    };
    const qint64 older = interrupted("10,00");
    const qint64 newer = interrupted("25,00");
    const qint64 theirs = interrupted("30,00", QStringLiteral("CAIXA02-1a2b3c4d"));
    // An open instalment tied to the newer sale by its number. Deleting that sale from the offer
    // has to remove it too.
    db->insert(QStringLiteral("ContasReceber"), {{"Codigo", 1},
                                                 {"NumDocumento", QString::number(newer)},
                                                 {"PlanoContas", QStringLiteral("Venda: %1").arg(newer)},
                                                 {"Status", QStringLiteral("Aberta")},
                                                 {"Valor", QVariant::fromValue(money("25,00"))}});
    addSale(QStringLiteral("Efetuada"));

    const std::vector<InterruptedSale> found = interruptedSales(*db);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].code, newer);  // newest first
    EXPECT_EQ(found[0].total, money("25,00"));
    // Both at once, each with what this run knows of it: nothing, so an
    // earlier run of the program left them.
    const QString prompt = interruptedPrompt(found);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Esta estação tem 2 vendas não finalizadas"))) << prompt.toStdString();
    // `found` is sorted newest first, so index 0 holds the date of the newer sale and index 1 that
    // of the older.
    for (const auto& [code, total] : {std::pair{newer, "25,00"}, std::pair{older, "10,00"}})
        EXPECT_TRUE(prompt.contains(QStringLiteral("Nº %1 (").arg(code) +
                                    found[code == newer ? 0 : 1].date.toString(QStringLiteral("dd/MM/yyyy hh:mm")) +
                                    QStringLiteral(", R$ %1): ela ficou aberta quando o programa foi encerrado da "
                                                   "última vez.")
                                        .arg(QString::fromUtf8(total))))
            << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(QStringLiteral("encerrado antes")));
    // One entry to continue each sale, in the order of the list, and a single entry to delete them
    // all. With one sale left, the deletion entry names that sale instead.
    EXPECT_EQ(interruptedChoices(found),
              (QStringList{QStringLiteral("Continuar a venda Nº %1").arg(newer),
                           QStringLiteral("Continuar a venda Nº %1").arg(older), QStringLiteral("Excluir todas")}));

    // The older continued: it is the current sale, no new one is made; the
    // newer stays as it was.
    const qint64 before = sales();
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("Continuar a venda Nº %1").arg(older), DialogButton::Ok,
                          QStringLiteral("Esta estação tem 2 vendas não finalizadas"));
        // With true, as at login, the offer comes without a question about a current sale.
        // Continuing an offered sale also returns true, although no sale is created.
        ASSERT_TRUE(sale->newSale(true));
        // One dialog covers both sales; they are not asked about one after the other.
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Choice);
    }
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), older);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 1);
    EXPECT_EQ(state.subtotal, QStringLiteral("10,00"));
    EXPECT_EQ(sales(), before);

    // F5 asks about the current one as always, then offers the one still
    // left; deleting it takes its items, payment rows and open instalments.
    {
        test::ScriptedDialogs script;
        // The order matters: the question about the current sale comes first and discards the
        // older one, then the offer comes with only the newer one in it.
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo iniciar uma nova venda?"))
            .answerText(QStringLiteral("Excluir a venda Nº %1").arg(newer), DialogButton::Ok,
                        QStringLiteral("Esta estação tem uma venda não finalizada"));
        ASSERT_TRUE(sale->newSale());
    }
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), older);  // a new sale
    for (const qint64 gone : {older, newer})
        for (const char* table : {"VendaDados where CodigoVenda", "Venda where Codigo"})
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 = :PAR1").arg(QString::fromLatin1(table)),
                            {{"PAR1", gone}}),
                      0)
                << table;
    // The discarded current sale keeps its payment rows, the one deleted from
    // the offer does not.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", newer}}),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                    {{"PAR1", theirs}}),
              1);
    // A sale deleted from the offer is logged with its number and value, in the same words as one
    // discarded after the question.
    EXPECT_TRUE(actionLogLines().contains(
        QStringLiteral("O usuário caixa excluiu a comanda: %1 Valor da comanda: 25,00").arg(newer)));

    // Nothing left to offer: F5 asks only about the current sale.
    test::ScriptedDialogs script;
    script.answer(DialogButton::Cancel, QStringLiteral("Você deseja mesmo iniciar uma nova venda?"));
    // The item gives the new sale something to lose, so the question is asked; cancelling it keeps
    // the sale.
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("SUCO"), Currency(1), money("8,00"));
    EXPECT_FALSE(sale->newSale());
}

// None of these statuses is "Efetuada", so newSale() moves on without asking or deleting. Each
// pass also leaves an empty new sale behind, which is not offered back in the next pass because it
// has no items.
TEST_F(CurrentSaleTest, OpenTablesAndFinishedSalesStayWhenANewSaleStarts) {
    openRegisterOfCaixa();
    for (const char* status : {"Aberta", "Faturada", "NFCE ENVIADA"}) {
        const qint64 kept = addSale(QString::fromUtf8(status));
        addItem(kept, QStringLiteral("ITEM"), Currency(1), Currency(5));
        makeCurrent(kept);
        test::ScriptedDialogs script;  // they stay: nothing asked
        ASSERT_TRUE(sale->newSale()) << status;
        EXPECT_NE(DM1->Venda["Codigo"].asInt64(), kept);
        EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                        {{"PAR1", kept}}),
                  1)
            << status;
    }
    EXPECT_TRUE(actionLogLines().isEmpty());
}

// The dataset still holds the row after it is deleted underneath, so newSale() cannot rely on the
// dataset alone to decide that there is a current sale. The one sale counted at the end is the new
// one.
TEST_F(CurrentSaleTest, ASaleDeletedByAnotherStationIsNoCurrentSale) {
    openRegisterOfCaixa();
    const qint64 gone = addSale(QStringLiteral("Efetuada"));
    makeCurrent(gone);
    db->execute(QStringLiteral("delete from Venda where codigo = :PAR1"), {{"PAR1", gone}});
    test::ScriptedDialogs script;  // nothing asked
    EXPECT_TRUE(sale->newSale());
    EXPECT_EQ(sales(), 1);
}

// The amount still owed, held as text in state.resto, marks the tab as partly paid. The refusal
// comes before any sale is inserted, and the attempt is logged with the number of the tab.
TEST_F(CurrentSaleTest, APartialPaymentOnTheCurrentTabRefusesANewSale) {
    openRegisterOfCaixa();
    const qint64 tab = addSale(QStringLiteral("Aberta"));
    makeCurrent(tab);
    state.resto = QStringLiteral("12,50");
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_FALSE(sale->newSale());
    EXPECT_EQ(script.texts(),
              QStringList{"Você não pode iniciar uma venda em cima de uma comanda com recebimento parcial"});
    EXPECT_EQ(actionLogLines(),
              QStringList{
                  "O usuário caixa tentou abrir uma nova venda em cima de uma comanda com pagamento parcial. "
                  "Comanda: " +
                  QString::number(tab)});
    EXPECT_EQ(sales(), 1);
}

// startFresh() differs from newSale() in that an unfinished sale with items stays and no question
// is asked. It works here without an open register, but it does need a login: after the reset it
// returns false and adds no row.
TEST_F(CurrentSaleTest, AFreshSaleKeepsThePreviousOneAndAsksNothing) {
    const qint64 previous = addSale(QStringLiteral("Efetuada"));
    addItem(previous, QStringLiteral("ITEM"), Currency(1), Currency(5));
    makeCurrent(previous);
    test::ScriptedDialogs script;
    ASSERT_TRUE(sale->startFresh());
    EXPECT_EQ(sales(), 2);
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), previous);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 0);
    loginState().reset();
    EXPECT_FALSE(sale->startFresh());  // nobody logged in: no sale
    EXPECT_EQ(sales(), 2);
}

// A day of sales made current one after another: the station remembers a
// handful of them, not one each, and still tells the sale left open here as
// left here, and one an earlier run left as left by it.
TEST_F(CurrentSaleTest, ADayOfSalesKeepsOnlyTheSalesThatMayComeBack) {
    const qint64 earlier = addSale(QStringLiteral("Efetuada"), currentDateTime().addSecs(-3600), money("9,00"));
    addItem(earlier, QStringLiteral("ITEM"), Currency(1), money("9,00"));
    const qint64 left = addSale(QStringLiteral("Efetuada"), currentDateTime(), money("12,00"));
    addItem(left, QStringLiteral("ITEM"), Currency(1), money("12,00"));
    // Only `left` is made current by this run; `earlier` never is, which is what tells the two
    // apart in the texts checked at the end.
    makeCurrent(left);
    sale->reload();
    std::size_t most = 0;
    for (int i = 0; i < 300; ++i) {
        makeCurrent(addSale(i % 2 ? QStringLiteral("Faturada") : QStringLiteral("NFCE FATURADA")));
        sale->reload();
        // The peak is taken after every reload, so a list that grew and was trimmed only at the
        // end would still be caught.
        most = std::max(most, salesRememberedHere());
    }
    EXPECT_LE(most, 64u);
    // `left` was the first sale made current, with 300 finished ones after it, so trimming by age
    // alone would have lost it.
    EXPECT_EQ(whatHappenedTo(left), QStringLiteral("ela ficou aberta nesta estação sem ser finalizada"));
    EXPECT_EQ(whatHappenedTo(earlier), QStringLiteral("ela ficou aberta quando o programa foi encerrado da última vez"));
}

// A sale whose note the authority answered for and whose record its finish
// never wrote is offered back with the open ones, newest first; one whose
// record was written, one whose note was refused and another station's are
// not.
TEST_F(CurrentSaleTest, ASaleWhoseNoteWasAnsweredAndWhoseRecordNeverCameIsOfferedBack) {
    auto withItem = [&](const QString& status, const QString& station = stationId()) {
        const qint64 code = addSale(status, QDateTime::currentDateTime().addSecs(-600), money("12,00"), station);
        addItem(code, QStringLiteral("X-BURGUER"), Currency(1), money("12,00"));
        return code;
    };
    const qint64 open = withItem(QStringLiteral("Efetuada"));
    std::vector<qint64> answered;
    for (const QString& word : {status::kNfceEnviada, status::kNfceOffline, status::kNfceDenegada})
        answered.push_back(withItem(word));
    // Has the same status as the first answered sale and differs only in Transmitido, set below.
    // Any value there counts as a written record, even "Não"; the answered sales leave it unset.
    const qint64 recorded = withItem(status::kNfceEnviada);
    const qint64 refused = withItem(status::kNfceRejeitada);
    withItem(status::kNfceEnviada, QStringLiteral("CAIXA02-1a2b3c4d"));
    {
        // The object lasts only for this block, so just this one update runs under it.
        const zv::UncheckedWrites straight(*db);
        db->execute(QStringLiteral("update Venda set Transmitido = :T where Codigo = :C"),
                    {{"T", QStringLiteral("Não")}, {"C", recorded}});
    }
    std::vector<qint64> found;
    for (const InterruptedSale& s : interruptedSales(*db)) found.push_back(s.code);
    // The answered sales come back in reverse order of creation and the open one, created first,
    // comes last.
    EXPECT_EQ(found, (std::vector<qint64>{answered[2], answered[1], answered[0], open}));
    EXPECT_EQ(std::count(found.begin(), found.end(), refused), 0);
    // The condition kept in its index names the words of the state.
    for (const QString& word : {status::kNfceEnviada, status::kNfceOffline, status::kNfceDenegada}) {
        // The SQL condition spells the statuses out as quoted text, so changing a status constant
        // without changing the condition fails here.
        EXPECT_TRUE(QString::fromLatin1(kIssuedUnrecordedSale).contains(u'\'' + word + u'\'')) << word.toStdString();
        EXPECT_EQ(saleStateOfRow(word, QString()), SaleState::NoteIssued) << word.toStdString();
    }
}

// A single sale is not enough: the first call leaves the count at 1. With two sales the second
// call appends one, which makes 3.
TEST_F(CurrentSaleTest, TheReopeningAppendsOneSaleWithoutStatusOnlyOnADayWithSales) {
    loginState().reset();
    addSale(QStringLiteral("Faturada"));
    DM1->Venda.open(QStringLiteral("select * from Venda order by codigo"));
    sale->appendReopening();
    EXPECT_EQ(sales(), 1);
    addSale(QStringLiteral("Faturada"));
    // Opened again after the second sale is added, so that the dataset holds both rows when the
    // reopening runs.
    DM1->Venda.open(QStringLiteral("select * from Venda order by codigo"));
    sale->appendReopening();
    ASSERT_EQ(sales(), 3);
    // The appended sale has no status and a total of 0, and names "Não logado" because the login
    // was reset. It still gets its seven payment rows.
    EXPECT_TRUE(DM1->Venda["Status"].asString().isEmpty());
    EXPECT_EQ(DM1->Venda["QuemAtende"].asString(), "Não logado");
    EXPECT_EQ(DM1->Venda["TotalGeral"].asCurrency(), Currency(0));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"),
                    {{"PAR1", DM1->Venda["Codigo"].asInt64()}}),
              7);
    EXPECT_EQ(actionLogLines(),
              QStringList{"O usuário Não logado ampliou a sequencia de senha do sistema em uma nova "
                          "ativação do ambiente(REABERTURA)"});
}

}  // namespace

namespace {

// Login and new sale call each other here: the outer newSale() opens the login window,
// completeLogin() runs the startNewSale hook, and the nested newSale() makes the sale. The outer
// call must then return true without making a second one, which is why one sale is expected.
TEST_F(CurrentSaleTest, ANewSaleThatHadToAskForTheLoginLeavesTheSaleToTheLogin) {
    openRegister(QStringLiteral("caixa"));
    loginState().reset();
    int logins = 0;
    loginHooks().showLoginWindow = [&] {
        ++logins;
        UserRecord user;
        // ASSERT_EQ may be used here because the lambda returns void. A failure leaves only the
        // lambda, so completeLogin() is skipped while the test itself goes on.
        ASSERT_EQ(checkCredentials(QStringLiteral("caixa"), QStringLiteral("1234"), &user),
                  CredentialCheck::Ok);
        completeLogin(user);
    };
    loginHooks().startNewSale = [this] { sale->newSale(); };
    loginHooks().loginChanged = nullptr;
    test::ScriptedDialogs script;  // one sale, no question
    EXPECT_TRUE(sale->newSale());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(sales(), 1);
}

}  // namespace
