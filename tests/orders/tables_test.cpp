// Tables and tabs on the database: the table number, registration (new,
// renumbered, joining an open table), the lists, empty tables, reprint
// flags, transfer, merge and the joining of equal numbers; the bill with its
// service charge and the reopening; the receipt by product; the payment
// composition and its advance payment.
#include "orders/tables.h"

#include "orders/composition.h"
#include "orders/open_orders.h"
#include "orders/partial_receipt.h"
#include "orders/table_close.h"

#include "support/sale_station.h"

using namespace zv;
using namespace zv::orders;

namespace {

// Reads amounts in Brazilian form, with a comma for decimals; "40" and "40,00" give the same
// value. The parsed result is used without a check, so the text passed in must be a valid amount.
Currency tableMoney(const char* text) { return *Currency::parseBR(text); }
// A decimal as the database hands it back.
Currency dec(const QVariant& v) { return Dialect::normalize(v, FieldKind::Decimal).value<Currency>(); }

// Works on the order functions without a screen. The helpers write the starting rows straight into
// the tables, and the tests then call a function and read single columns back.
class TablesTest : public test::SaleStation {
protected:
    // An empty status or Status2 is stored as null, not as an empty text, because the list filters
    // treat a sale without Status2 differently from one with it. The result is the code of the new
    // row.
    qint64 sale(const QString& status = QStringLiteral("Efetuada"), const QString& status2 = {},
                const QString& number = {}, const QString& customer = QStringLiteral("CONSUMIDOR")) {
        ColumnValues v{{"Status", status.isEmpty() ? QVariant() : QVariant(status)},
                       {"Status2", status2.isEmpty() ? QVariant() : QVariant(status2)},
                       {"Cliente", customer},
                       {"Data", QDateTime::currentDateTime()}};
        // The three columns describe one number and go together: "12" gives Mesa "12", Valor5 12.0
        // and Comanda "12". The number is not normalised here, so pass it in its plain form.
        if (!number.isEmpty()) {
            v.push_back({"Mesa", number});
            v.push_back({"Valor5", number.toDouble()});
            v.push_back({"Comanda", number});
        }
        // The rows of a sale the test makes (its items come after it, a
        // paid one has no lines): written past the sale ledger's rules.
        const UncheckedWrites straight(*db);
        return db->insert(QStringLiteral("Venda"), v).toLongLong();
    }
    // A table is a sale with Status2 "Mesa". The status decides the rest: in these tests "Aberta"
    // is open, "Enviada" has its bill asked and "Faturada" is paid.
    qint64 table(const QString& number, const QString& status = QStringLiteral("Aberta"),
                 const QString& customer = QStringLiteral("CONSUMIDOR")) {
        return sale(status, QStringLiteral("Mesa"), number, customer);
    }
    // The class "(IA)" makes a hidden add-on price row, and "*" in Local marks an item as already
    // printed. The row is written without updating the sale's TotalGeral, so a test that needs the
    // total must call something that recomputes it.
    qint64 item(qint64 sale, const QString& product, const char* quant, const char* unit,
                const QString& classFiscal = {}, const QVariant& when = {}, const QString& local = {}) {
        // The line total comes from these two values: "2" at "8,00" is stored as 16,00.
        const Currency q = tableMoney(quant), u = tableMoney(unit);
        const UncheckedWrites straight(*db);
        return db
            ->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", sale},
                      {"CodigoProduto", product},
                      {"Descricao", QStringLiteral("PRODUTO ") + product},
                      {"Quant", QVariant::fromValue(q)},
                      {"ValorUnit", QVariant::fromValue(u)},
                      {"ValorTotal", QVariant::fromValue(q * u)},
                      {"ClassFiscal", classFiscal.isEmpty() ? QVariant() : QVariant(classFiscal)},
                      {"Data", when},
                      {"Local", local.isEmpty() ? QVariant() : QVariant(local)}})
            .toLongLong();
    }
    // Table and column names are put into the text, the code is bound. A row that does not exist
    // gives a null value, which is how the tests check for deletion: they read the key column
    // itself.
    QVariant col(const QString& table, const QString& column, const QString& key, qint64 code) {
        return db->scalar(QStringLiteral("select %1 from %2 where %3 = :PAR1").arg(column, table, key),
                          {{"PAR1", code}});
    }
    QVariant venda(qint64 code, const QString& column) { return col("Venda", column, "Codigo", code); }
    QVariant itemCol(qint64 code, const QString& column) {
        return col("VendaDados", column, "CodigoItem", code);
    }
    // Counts hidden add-on rows too, so an item with its price row counts as two.
    qint64 itemsOn(qint64 sale) {
        return count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                     {{"PAR1", sale}});
    }
    // Asks for a fixed customer name, so a test can tell a table that kept its own customer from
    // one that took the name in the request. Without a print argument the printer callback is
    // empty.
    RegisterResult reg(qint64 s, const QString& number, bool apart = false,
                       const ProductionPrinter& print = {}) {
        RegisterRequest r;
        r.sale = s;
        r.number = number;
        r.customer = QStringLiteral("JOÃO");
        r.keepItemsApart = apart;
        r.seller = QStringLiteral("CAIXA 1");
        return registerTable(*db, r, print);
    }
    // Walks the list from the first row in its own order, so comparing the result checks the
    // sorting as well as the content. The dataset is left at its end.
    QList<qint64> codes(Dataset& list) {
        QList<qint64> out;
        for (list.first(); !list.eof(); list.next()) out << list["Codigo"].asInt64();
        return out;
    }
};

TEST(TableNumber, WholeNumbersInTheirPlainForm) {
    // 2147483647 is the largest signed 32-bit value and is still accepted. Signs, leading zeros
    // and outer spaces are read but not kept, except for the minus of a negative number.
    const std::pair<const char*, const char*> good[] = {
        {"7", "7"}, {"007", "7"}, {"+3", "3"}, {" 12 ", "12"}, {"-2", "-2"}, {"2147483647", "2147483647"}};
    for (const auto& [typed, plain] : good)
        EXPECT_EQ(orders::tableNumber(QString::fromUtf8(typed)), plain) << typed;
    // 2147483648 is one above the 32-bit limit. Decimals with a comma or a point, trailing letters
    // and hexadecimal are refused outright, not cut down to their leading digits.
    for (const char* typed : {"", " ", "abc", "1,5", "1.5", "12a", "2147483648", "0x10"}) {
        try {
            orders::tableNumber(QString::fromUtf8(typed));
            ADD_FAILURE() << "accepted: " << typed;
        } catch (const EZvConvertError& e) {
            // The message quotes the text exactly as typed, so the input " " appears with its
            // space.
            EXPECT_EQ(QString::fromStdString(e.Message()),
                      QStringLiteral("'%1' não é um número inteiro válido").arg(QString::fromUtf8(typed)));
        }
    }
}

TEST_F(TablesTest, ANewTableGetsItsColumnsPaymentRowsAndIsPrintedAfterwards) {
    const qint64 s = sale();
    item(s, "1", "2", "5,00");
    QList<qint64> printed;
    QList<QString> statusWhenPrinted;
    // A fixed time makes the derived columns predictable: entry at 20:15:00 and the expected exit
    // 40 minutes later, at 20:55:00.
    const QDateTime now(QDate(2026, 3, 4), QTime(20, 15, 0));
    RegisterRequest r;
    r.sale = s;
    r.number = QStringLiteral("12");
    r.customer = QStringLiteral("JOÃO");
    r.seller = QStringLiteral("CAIXA 1");
    r.now = now;
    // The callback reads the status through the database it is handed, at the moment of printing.
    // That way the test sees the order of the steps and not only the final state.
    const RegisterResult res = registerTable(*db, r, [&](Database& d, qint64 code) {
        printed << code;
        statusWhenPrinted << d.scalar(QStringLiteral("select status from Venda where codigo = :PAR1"),
                                      {{"PAR1", code}})
                                 .toString();
    });
    EXPECT_FALSE(res.joined);
    EXPECT_EQ(res.table, s);
    EXPECT_EQ(printed, QList<qint64>{s});
    // The status was already "Aberta" when the printer was called, so production does not print a
    // sale that is not yet a table.
    EXPECT_EQ(statusWhenPrinted, QStringList{"Aberta"});
    const std::pair<const char*, QVariant> expected[] = {{"Status", "Aberta"},
                                                         {"Status2", "Mesa"},
                                                         {"Mesa", "12"},
                                                         {"Comanda", "12"},
                                                         {"Cliente", "JOÃO"},
                                                         {"ObservacaoComercial", "MESA"},
                                                         {"CFOP", "5102"},
                                                         {"CFOP1", "Vendas"},
                                                         {"FinanceiroLiberado", "Sim"},
                                                         {"ComercialLiberado", "Sim"},
                                                         {"HoraEntrada", "20:15:00"},
                                                         {"PrevisaoSaida", "20:55:00"},
                                                         {"Vendedor", "CAIXA 1"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(venda(s, QString::fromUtf8(column)).toString(), value.toString()) << column;
    EXPECT_DOUBLE_EQ(venda(s, "Valor5").toDouble(), 12.0);
    // The plain sale had no payment rows; registering it created seven.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", s}}),
              7);
    EXPECT_EQ(itemsOn(s), 1);
}

TEST_F(TablesTest, RegisteringATableAgainKeepsItsNumberCustomerAndPaymentRows) {
    // This table comes from the helper and so starts without payment rows.
    const qint64 s = table("4", "Aberta", "MARIA");
    item(s, "1", "1", "3,00");
    // The first call adds the seven missing payment rows; the second finds them in place and adds
    // none, so the count stays at seven.
    reg(s, "4");
    reg(s, "99");  // the number asked is ignored for a table
    EXPECT_EQ(venda(s, "Mesa").toString(), "4");
    EXPECT_EQ(venda(s, "Cliente").toString(), "MARIA");
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", s}}),
              7);
}

TEST_F(TablesTest, JoiningAnOpenTableSumsTheSameProductAndMovesTheRest) {
    const qint64 t = table("5", "Aberta", "MESA CINCO");
    const qint64 beer = item(t, "10", "2", "8,00");
    const qint64 s = sale();
    const QDateTime earlier(QDate(2026, 1, 2), QTime(10, 0));
    // Same product as the table's beer but at 9,00 instead of 8,00, to show which price survives
    // the sum.
    const qint64 sameBeer = item(s, "10", "3", "9,00");
    // This item has a time of its own, which must survive the move; the next one has none and must
    // receive one.
    const qint64 fries = item(s, "20", "1", "15,00", {}, earlier);
    const qint64 noTime = item(s, "30", "1", "4,00");
    // Carries the product code of the beer, but its class marks it as a hidden row. It has to move
    // as it is and must not be added to the quantity of the beer.
    const qint64 hidden = item(s, "10", "1", "2,00", "(IA)");
    QList<qint64> itemsAtPrint;
    // The callback counts the items on the sale it is given while registerTable is still running.
    const RegisterResult res =
        reg(s, "5", false, [&](Database&, qint64 code) { itemsAtPrint << itemsOn(code); });
    EXPECT_TRUE(res.joined);
    EXPECT_EQ(res.table, t);
    // The four items are those of the giving sale, so that is the code the printer receives. After
    // the move it would have found none.
    EXPECT_EQ(itemsAtPrint, QList<qint64>{4});  // printed before the items moved
    // The table's row of the product: quantity summed, priced at its own unit price.
    EXPECT_EQ(dec(itemCol(beer, "Quant")), tableMoney("5"));
    // 2 + 3 units at the table's 8,00 give 40,00. Adding the two line totals would have given
    // 16,00 + 27,00 = 43,00.
    EXPECT_EQ(dec(itemCol(beer, "ValorTotal")), tableMoney("40"));
    EXPECT_TRUE(itemCol(sameBeer, "CodigoItem").isNull());  // deleted
    EXPECT_EQ(itemCol(fries, "CodigoVenda").toLongLong(), t);
    EXPECT_EQ(itemCol(noTime, "CodigoVenda").toLongLong(), t);
    // An item without a time is stamped when it moves, while the next line shows that an existing
    // time is kept.
    EXPECT_FALSE(itemCol(noTime, "Data").isNull());
    EXPECT_EQ(parseStoredDateTime(itemCol(fries, "Data").toString()), earlier);
    // The add-on price row goes with the items.
    EXPECT_EQ(itemCol(hidden, "CodigoVenda").toLongLong(), t);
    // The sale that gave its items is gone with its payment rows: nothing
    // of it stays behind with an amount and no item.
    EXPECT_EQ(itemsOn(s), 0);
    EXPECT_TRUE(venda(s, "Codigo").isNull());
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", s}}), 0);
    // The summed beer, the fries, the item without time and the add-on price: 40 + 15 + 4 + 2 =
    // 61,00. The helper left TotalGeral unset, so the registration itself computed this.
    EXPECT_EQ(dec(venda(t, "TotalGeral")), tableMoney("40") + tableMoney("15,00") + tableMoney("4,00") + tableMoney("2,00"));
}

TEST_F(TablesTest, KeptApartOrWithAddOnsTheItemsMoveAsTheirOwnRows) {
    const qint64 t = table("5");
    const qint64 beer = item(t, "10", "2", "8,00");
    const qint64 s = sale();
    const qint64 a = item(s, "10", "1", "8,00");
    // With keepItemsApart set, even the same product at the same price stays a separate row, and
    // the table's beer remains at 2.
    reg(s, "5", true);
    EXPECT_EQ(dec(itemCol(beer, "Quant")), tableMoney("2"));
    EXPECT_EQ(itemCol(a, "CodigoVenda").toLongLong(), t);

    const qint64 s2 = sale();
    const qint64 withAddOn = item(s2, "10", "1", "8,00");
    // The add-on hangs on the item's own code through IDVendaDados. Folding the item into the beer
    // would delete the row the add-on refers to, so such an item moves whole even without
    // keepItemsApart.
    db->insert(QStringLiteral("TempAdicional"),
               {{"IDVendaDados", withAddOn}, {"Descricao", QStringLiteral("BACON")}});
    reg(s2, "5");
    EXPECT_EQ(itemCol(withAddOn, "CodigoVenda").toLongLong(), t);
    EXPECT_EQ(dec(itemCol(beer, "Quant")), tableMoney("2"));
}

TEST_F(TablesTest, WhichOpenOrdersReceiveTheItemsOfANumber) {
    // A table whose bill was asked still counts as open here and receives the items.
    const qint64 billAsked = table("6", "Enviada");
    const qint64 s1 = sale();
    item(s1, "1", "1", "1,00");
    EXPECT_EQ(reg(s1, "6").table, billAsked);

    // A pickup never receives them: the sale becomes a table of its own.
    const qint64 pickup = sale("Aberta", "Balcão", "8");
    const qint64 s2 = sale();
    item(s2, "1", "1", "1,00");
    const RegisterResult r2 = reg(s2, "8");
    EXPECT_FALSE(r2.joined);
    // The pickup with the same number was left untouched, and two sales now carry the number 8.
    EXPECT_EQ(itemsOn(pickup), 0);

    // A delivery carrying the number does.
    const qint64 delivery = sale("Aberta", "Entrega", "31");
    const qint64 s3 = sale();
    item(s3, "1", "1", "1,00");
    EXPECT_EQ(reg(s3, "31").table, delivery);

    // A paid table does not.
    table("40", "Faturada");
    const qint64 s4 = sale();
    item(s4, "1", "1", "1,00");
    // Number 40 belongs to a paid table, so it is free again and the sale becomes a new table.
    EXPECT_FALSE(reg(s4, "40").joined);
}

TEST_F(TablesTest, ListFilters) {
    // The codes are created out of number order and with a repeated number, so creation order
    // cannot pass for the list's order.
    const qint64 t1 = table("3");
    const qint64 t2 = table("1", "Enviada", "BETO");
    const qint64 t3 = table("1", "Aberta", "ANA");
    const qint64 pickup = sale("Aberta", "Balcão", "2");
    const qint64 delivery = sale("Aberta", "Entrega", "4");
    const qint64 remote = sale("Aberta", "Remoto", "7");
    sale("Aberta", {}, "9");                 // no Status2: never in a Status2 filter
    table("5", "Faturada");                  // paid
    sale("Aberta", QStringLiteral("Mesa"));  // no number
    Dataset list(db);
    loadTableList(list, TableList::Open);
    // Sorted by number, then by customer: both tables 1 with ANA before BETO, then 3, then the
    // remote order 7. The pickup 2 and the delivery 4 are not in this list.
    EXPECT_EQ(codes(list), (QList<qint64>{t3, t2, t1, remote}));
    loadTableList(list, TableList::Search, QStringLiteral("an"));
    // "an" finds ANA, so the search ignores case; no other customer here contains those two
    // letters.
    EXPECT_EQ(codes(list), (QList<qint64>{t3}));
    loadTableList(list, TableList::Registration);
    EXPECT_EQ(codes(list).size(), 5);
    // The registration list agrees with what registering does: a pickup cannot receive a sale's
    // items, a delivery can.
    EXPECT_FALSE(codes(list).contains(pickup));
    EXPECT_TRUE(codes(list).contains(delivery));
    loadTableList(list, TableList::Tables);
    EXPECT_EQ(codes(list).size(), 4);  // t1, t2, t3 and the table without number
    loadTableList(list, TableList::Refresh);
    // The refresh list leaves out the table whose bill was asked, although the open list shows it.
    EXPECT_FALSE(codes(list).contains(t2));
    EXPECT_FALSE(codes(list).contains(remote));
}

TEST_F(TablesTest, EmptyTablesTransferAndReprint) {
    const qint64 t = openEmptyTable(*db, "15", "ANA", "caixa", "CAIXA 1");
    EXPECT_EQ(venda(t, "Status").toString(), "Aberta");
    EXPECT_EQ(venda(t, "Mesa").toString(), "15");
    // An empty table is opened without payment rows, unlike a registered sale, which gets seven.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", t}}),
              0);
    EXPECT_THROW(openEmptyTable(*db, "15", "BIA", "caixa", "CAIXA 1"), OrderRefused);

    // Transfer onto any open table is refused, also one whose bill was asked.
    table("16", "Enviada");
    try {
        // Table 16 has its bill asked and still blocks the number, because it has not been paid.
        transferTable(*db, t, "16");
        ADD_FAILURE() << "transferred onto table 16";
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.message(), "Você não pode transferir mesa inteira para mesa já existente");
    }
    EXPECT_EQ(venda(t, "Mesa").toString(), "15");
    // The return value is the old number, which callers need for their messages once the row holds
    // the new one.
    EXPECT_EQ(transferTable(*db, t, "17"), "15");
    EXPECT_EQ(venda(t, "Mesa").toString(), "17");
    // All three number columns must change together; a table with a stale Valor5 would sort under
    // its old number.
    EXPECT_EQ(venda(t, "Comanda").toString(), "17");
    EXPECT_DOUBLE_EQ(venda(t, "Valor5").toDouble(), 17.0);
    EXPECT_EQ(venda(t, "Status").toString(), "Aberta");

    const qint64 printedItem = item(t, "1", "1", "1,00", {}, {}, "*");
    // Returns how many items were flagged. The printed mark "*" is replaced by "P1", so the item
    // is due for printing again.
    EXPECT_EQ(flagForReprint(*db, t), 1);
    EXPECT_EQ(itemCol(printedItem, "Local").toString(), "P1");
}

TEST_F(TablesTest, MergeMovesEveryItemAndRemovesTheGivingSale) {
    const qint64 into = table("1");
    const qint64 from = table("2");
    const qint64 printedItem = item(from, "1", "1", "1,00", {}, {}, "*");
    const qint64 hidden = item(from, "1", "1", "1,00", "(IA)");
    // The giving sale needs a payment row, so that the later count of zero shows a deletion.
    db->insert(QStringLiteral("pagamentos"), {{"NumVenda", from}, {"FormaPGTO", QStringLiteral("DINHEIRO")}});
    try {
        // A merge ends by deleting the giving sale, so a sale merged into itself must be refused
        // before anything moves.
        mergeInto(*db, into, into);
        ADD_FAILURE();
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.message(), "Você não pode importar a mesma comanda");
    }
    // The giving sale comes first, the receiving one second.
    mergeInto(*db, from, into);
    EXPECT_EQ(itemCol(printedItem, "CodigoVenda").toLongLong(), into);
    EXPECT_EQ(itemCol(printedItem, "Local").toString(), "*");  // not printed again
    EXPECT_EQ(itemCol(hidden, "CodigoVenda").toLongLong(), into);
    // The sale and its payment rows go together; a payment row left behind would belong to a sale
    // that no longer exists.
    EXPECT_TRUE(venda(from, "Codigo").isNull());
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", from}}), 0);

    Dataset list(db);
    // The result tells whether the number was found, and the list is filled from the same search.
    EXPECT_TRUE(searchMergeList(list, "1"));
    EXPECT_EQ(codes(list), QList<qint64>{into});
    EXPECT_FALSE(searchMergeList(list, "01"));  // Mesa holds the plain number
    // A search without a hit keeps the earlier result in the list instead of emptying it.
    EXPECT_EQ(codes(list), QList<qint64>{into});
}

TEST_F(TablesTest, EqualNumbersJoinIntoTheFirstInTheListsOrder) {
    // Created in the order BETO, ANA, CAIO, so the receiver expected below cannot be the oldest
    // sale by accident.
    const qint64 b = table("5", "Aberta", "BETO");
    const qint64 a = table("5", "Enviada", "ANA");
    const qint64 c = table("5", "Aberta", "CAIO");
    const qint64 other = table("6", "Aberta", "ANA");
    for (qint64 s : {a, b, c, other}) item(s, "1", "1", "1,00");
    // The result counts the sales that were joined into another one, here two, and not the groups.
    EXPECT_EQ(joinEqualNumbers(*db), 2);
    // The first by customer name receives the others, even with its bill asked. The three equal
    // items stay three rows: a merge moves rows and does not sum them as a registration does.
    EXPECT_EQ(itemsOn(a), 3);
    EXPECT_TRUE(venda(b, "Codigo").isNull());
    EXPECT_TRUE(venda(c, "Codigo").isNull());
    // The same customer under another number is not a match; the number alone decides.
    EXPECT_EQ(itemsOn(other), 1);
    // A second run finds no equal numbers left and changes nothing.
    EXPECT_EQ(joinEqualNumbers(*db), 0);
}

// Refusals of operations on a sale another station received or deleted
// meanwhile: with their message, and nothing changed.
TEST_F(TablesTest, MergeDeleteAndReprintRespectReceivedSales) {
    const qint64 into = table("1");
    const qint64 paid = table("2", "Faturada");
    const qint64 paidItem = item(paid, "1", "1", "1,00");
    try {
        mergeInto(*db, paid, into);
        ADD_FAILURE() << "merged a paid sale";
    } catch (const OrderRefused& e) {
        // Looks for a part of the message only, so the rest of its wording may differ.
        EXPECT_TRUE(e.message().contains("não está mais aberta")) << e.message().toStdString();
    }
    // The refusal came before any item moved.
    EXPECT_EQ(itemCol(paidItem, "CodigoVenda").toLongLong(), paid);
    // A paid sale cannot be deleted either, and the next line shows that its row is still there.
    EXPECT_THROW(deleteOrder(*db, paid), OrderRefused);
    EXPECT_FALSE(venda(paid, "Codigo").isNull());
    // Merging into a paid sale is refused too; a gone sale is said so.
    const qint64 from = table("3");
    item(from, "1", "1", "1,00");
    EXPECT_THROW(mergeInto(*db, from, paid), OrderRefused);
    // Refusing on the receiving side must leave the giving sale with its item, or that item would
    // be lost between the two.
    EXPECT_EQ(itemsOn(from), 1);
    deleteOrder(*db, from);
    try {
        // The second call finds no row. It must say that the sale is gone instead of passing as a
        // deletion that worked.
        deleteOrder(*db, from);
        ADD_FAILURE();
    } catch (const OrderRefused& e) {
        EXPECT_TRUE(e.message().contains("não existe mais")) << e.message().toStdString();
    }
    // "Indicar mesa já impressa" leaves hidden add-on rows alone.
    const qint64 visible = item(into, "1", "1", "1,00", {}, {}, "*");
    const qint64 hidden = item(into, "1", "1", "1,00", "(IA)", {}, "*");
    // The count is 1 although two rows carry the printed mark, because the hidden row is skipped.
    EXPECT_EQ(flagForReprint(*db, into), 1);
    EXPECT_EQ(itemCol(visible, "Local").toString(), "P1");
    EXPECT_EQ(itemCol(hidden, "Local").toString(), "*");
}

TEST(ServiceCharge, RateAndChargeToTheCent) {
    struct Rate {
        const char* typed;
        const char* rate;  // nullptr: refused
    };
    // Comma and point are both read as the decimal sign and outer spaces are dropped. Zero is a
    // valid rate, distinct from no rate: empty text, words, a negative value and 101 all give an
    // empty result.
    for (const Rate& r :
         {Rate{"10", "10"}, Rate{"12,5", "12,5"}, Rate{" 12.5 ", "12,5"}, Rate{"0", "0"},
          Rate{"abc", nullptr}, Rate{"", nullptr}, Rate{"-1", nullptr}, Rate{"101", nullptr}}) {
        const std::optional<Currency> got = serviceRate(QString::fromUtf8(r.typed));
        if (r.rate)
            EXPECT_EQ(got, tableMoney(r.rate)) << r.typed;
        else
            EXPECT_FALSE(got) << r.typed;
    }
    struct Charge {
        const char* rate;
        const char* total;
        const char* charge;
    };
    // Half cents in these cases go to the even cent: 10 % of 33,35 is 3,335 and becomes 3,34,
    // while 10 % of 0,05 is 0,005 and becomes 0,00. The last case is no exact half: 7,5 % of 33,33
    // is 2,49975 and becomes 2,50.
    for (const Charge& c :
         {Charge{"12,5", "80,00", "10,00"}, Charge{"10", "33,35", "3,34"}, Charge{"10", "113,15", "11,32"},
          Charge{"10", "23,75", "2,38"}, Charge{"10", "0,05", "0,00"}, Charge{"7,5", "33,33", "2,50"}})
        EXPECT_EQ(serviceCharge(tableMoney(c.rate), tableMoney(c.total)), tableMoney(c.charge)) << c.rate << " " << c.total;
}

TEST_F(TablesTest, TheBillTakesTheChargeOnWhatIsLeftAndTheReopeningDropsOne) {
    const qint64 t = table("4");
    // Two at 40,00 make 80,00; the discount of 5,00 set next leaves 75,00 as the base for the
    // charge.
    item(t, "1", "2", "40,00");
    db->execute(
        QStringLiteral("update Venda set DescontoReal = 5, FaxCliente = '12345678909' where Codigo = :S"),
        {{"S", t}});
    BillOutcome bill = requestBill(*db, t, tableMoney("12,5"), QStringLiteral("caixa"));
    EXPECT_EQ(bill.charge, tableMoney("9,38"));  // 12,5 % of 75,00 = 9,375
    EXPECT_EQ(bill.total, tableMoney("84,38"));
    EXPECT_EQ(venda(t, "Status").toString(), "Enviada");
    // The charge is stored as an item with a fixed description. There is a single tab in this
    // test, so the description is enough to find its row.
    const qint64 charge = db->scalar(QStringLiteral("select CodigoItem from VendaDados where Descricao = :D"),
                                     {{"D", kServiceChargeText}})
                              .toLongLong();
    // The charge is inserted with the marks already set in Local and Estoque, so it is not an item
    // waiting to be printed.
    EXPECT_EQ(itemCol(charge, "Local").toString(), "*");
    EXPECT_EQ(itemCol(charge, "Estoque").toString(), "*");
    EXPECT_EQ(dec(itemCol(charge, "Quant")), Currency(1));
    try {
        // Asks without a rate, so what is refused is the repeated closing itself and not a second
        // charge.
        requestBill(*db, t, std::nullopt, QStringLiteral("caixa"));
        ADD_FAILURE() << "billed twice";
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.message(), "Fechamento já  solicitado");
    }
    // The refused call left the total as the first one set it.
    EXPECT_EQ(dec(venda(t, "TotalGeral")), tableMoney("84,38"));

    // Reopened without dropping the charge, closed again at 10 %: the rate
    // of the goods still to pay (75,00), never of the charge they hold, and
    // one charge, the first one taking the new value; the next reopening
    // drops it.
    const ReopenOutcome kept = reopenTable(*db, t, false);
    EXPECT_FALSE(kept.chargeRemoved);
    EXPECT_EQ(kept.table, "4");
    EXPECT_EQ(kept.total, tableMoney("84,38"));
    EXPECT_EQ(venda(t, "Status").toString(), "Aberta");
    // The value written to FaxCliente before the bill is cleared when the table is reopened.
    EXPECT_TRUE(venda(t, "FaxCliente").isNull());
    bill = requestBill(*db, t, tableMoney("10"), QStringLiteral("caixa"));
    EXPECT_EQ(bill.charge, tableMoney("7,50"));  // 10 % of 75,00, not of 84,38
    EXPECT_EQ(bill.total, tableMoney("82,50"));
    // Read through the code of the first charge: the row was updated in place, not replaced.
    EXPECT_EQ(dec(itemCol(charge, "ValorTotal")), tableMoney("7,50"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where Descricao = :D"),
                    {{"D", kServiceChargeText}}),
              1);
    const ReopenOutcome dropped = reopenTable(*db, t, true);
    EXPECT_TRUE(dropped.chargeRemoved);
    EXPECT_EQ(dropped.total, tableMoney("75,00"));
    // There is no row left to read, so the value is invalid and not merely null.
    EXPECT_FALSE(itemCol(charge, "CodigoItem").isValid());
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where Descricao = :D"),
                    {{"D", kServiceChargeText}}),
              0);
    EXPECT_EQ(dec(venda(t, "TotalGeral")), tableMoney("75,00"));

    // Without a charge the bill only changes the status.
    EXPECT_EQ(requestBill(*db, t, std::nullopt, QStringLiteral("caixa")).charge, Currency());
    EXPECT_EQ(venda(t, "Status").toString(), "Enviada");
}

TEST_F(TablesTest, APaidTableIsNeitherBilledNorReopened) {
    const qint64 t = table("8", "Faturada");
    item(t, "1", "1", "10,00");
    // Both functions check the status before they write: the table stays paid and no charge row is
    // added to its single item.
    EXPECT_THROW(requestBill(*db, t, tableMoney("10"), QStringLiteral("caixa")), OrderRefused);
    EXPECT_THROW(reopenTable(*db, t, true), OrderRefused);
    EXPECT_EQ(venda(t, "Status").toString(), "Faturada");
    EXPECT_EQ(itemsOn(t), 1);
}

TEST_F(TablesTest, ReceiptByProductMovesPartsAndGivesThemBackOnce) {
    const qint64 t = table("9");
    // The starting amounts are 15,00 for three beers, 20,00 for the fries and 4,00 for the hidden
    // row, 39,00 altogether. The beers are marked as printed.
    const qint64 beer = item(t, "1", "3", "5,00", {}, {}, "*");
    const qint64 fries = item(t, "2", "1", "20,00");
    db->insert(QStringLiteral("TempAdicional"),
               {{"IDVendaDados", fries}, {"Descricao", QStringLiteral("CHEDDAR")}});
    const qint64 hidden = item(t, "2", "1", "4,00", "(IA)");
    // Kept for the whole test: the same request opens a second receipt at the end and is then
    // refused.
    PartialRequest r;
    r.table = t;
    r.user = QStringLiteral("caixa");
    r.branch = QStringLiteral("LOJA 2");
    const qint64 p = openPartialSale(*db, r);
    EXPECT_EQ(venda(p, "Status").toString(), "Aberta");
    // The receipt carries the table's number in Mesa but has no Valor5. The null keeps it from
    // being taken for a second table 9.
    EXPECT_TRUE(venda(p, "Valor5").isNull());
    EXPECT_EQ(venda(p, "Mesa").toString(), "9");

    // One of three beers, twice: two rows that keep the print mark.
    const MoveOutcome first = moveToPartial(*db, t, p, beer, Currency(1), QStringLiteral("CAIXA"));
    // Part of a quantity was taken, so a new row was created on the receipt and first.item is its
    // code. A whole move keeps the item's row and code instead.
    EXPECT_FALSE(first.whole);
    moveToPartial(*db, t, p, beer, Currency(1), QStringLiteral("CAIXA"));
    // Two single moves leave one of the three beers, and the line total follows the quantity: 1 at
    // 5,00.
    EXPECT_EQ(dec(itemCol(beer, "Quant")), Currency(1));
    EXPECT_EQ(dec(itemCol(beer, "ValorTotal")), tableMoney("5,00"));
    EXPECT_EQ(dec(itemCol(first.item, "ValorTotal")), tableMoney("5,00"));
    EXPECT_EQ(itemCol(first.item, "Local").toString(), "*");
    // The new row records the operator who moved it.
    EXPECT_EQ(itemCol(first.item, "Operador").toString(), "CAIXA");
    // The fries as a whole row: its add-on goes along, the hidden row stays.
    EXPECT_TRUE(moveToPartial(*db, t, p, fries, Currency(1), QStringLiteral("CAIXA")).whole);
    EXPECT_EQ(itemCol(fries, "CodigoVenda").toLongLong(), p);
    EXPECT_EQ(itemCol(hidden, "CodigoVenda").toLongLong(), t);
    PartialTotals totals = partialTotals(*db, p);
    // Two beers at 5,00 and the fries at 20,00, in three rows since the beers moved one at a time.
    EXPECT_EQ(totals.sum, tableMoney("30,00"));
    EXPECT_EQ(totals.items, 3);
    // What remains on the table is one beer and the hidden row, 5,00 + 4,00.
    EXPECT_EQ(dec(venda(t, "TotalGeral")), tableMoney("9,00"));

    // The three ways an item can be refused, with the start of the message expected.
    struct Refusal {
        qint64 item;
        const char* quant;
        const char* message;
    };
    // One beer is left, so two are too many. The fries are already on the receipt, so the table
    // cannot give them again. The hidden row has quantity 1 and is on the table, yet it cannot be
    // moved by itself.
    for (const Refusal& x : {Refusal{beer, "2", "A quantidade é maior do que a quantidade do produto"},
                             Refusal{fries, "1", "Escolha outra mesa para transferir o produto"},
                             Refusal{hidden, "1", "Este item não está mais na mesa"}}) {
        try {
            moveToPartial(*db, t, p, x.item, tableMoney(x.quant), QStringLiteral("CAIXA"));
            ADD_FAILURE() << x.message;
        } catch (const OrderRefused& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(x.message))) << e.message().toStdString();
        }
    }

    // A service charge on the receipt, given back with the rest: one beer
    // merges into the table's row, the second merges too, the fries come
    // back as their row, the charge row is dropped by "Excluir".
    EXPECT_EQ(addPartialServiceCharge(*db, t, p, tableMoney("10"), QStringLiteral("caixa")), tableMoney("3,00"));
    // The charge was 10 % of the receipt's 30,00. It has to go before the items are given back, as
    // it is no item of the table.
    EXPECT_TRUE(removePartialServiceCharge(*db, p));
    giveBack(*db, t, p, first.item, QStringLiteral("CAIXA"));
    giveBack(*db, t, p, first.item, QStringLiteral("CAIXA"));  // once only
    // One left on the table and one given back. The second call found the row already gone and
    // added nothing; otherwise this would be 3.
    EXPECT_EQ(dec(itemCol(beer, "Quant")), Currency(2));
    // Gives back whatever the receipt still holds, one beer and the fries, and then deletes the
    // receipt.
    cancelPartial(*db, t, p);
    EXPECT_EQ(dec(itemCol(beer, "Quant")), Currency(3));
    EXPECT_EQ(dec(itemCol(beer, "ValorTotal")), tableMoney("15,00"));
    EXPECT_EQ(itemCol(fries, "CodigoVenda").toLongLong(), t);
    EXPECT_TRUE(venda(p, "Codigo").isNull());
    // Beer, fries and the hidden row, as at the start: the parts were folded back into the
    // original beer row.
    EXPECT_EQ(itemsOn(t), 3);
    // 15,00 + 20,00 + 4,00, the amount the table had before the receipt was opened.
    EXPECT_EQ(dec(venda(t, "TotalGeral")), tableMoney("39,00"));

    // A table received at another station meanwhile: nothing moves.
    const qint64 p2 = openPartialSale(*db, r);
    // Sets the status directly, as another station would have done between opening the receipt and
    // moving the item.
    writeStraight(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :S"), {{"S", t}});
    EXPECT_THROW(moveToPartial(*db, t, p2, beer, Currency(1), QStringLiteral("CAIXA")), OrderRefused);
    // The quantity is unchanged, so the status is checked before the row is split.
    EXPECT_EQ(dec(itemCol(beer, "Quant")), Currency(3));
    EXPECT_THROW(openPartialSale(*db, r), OrderRefused);
}

// A 50,00 tab with 20,00 paid in advance and 5,00 off, joined to a 10,00
// tab by "Unir mesas" or "Agrupar mesas nº igual": the advance and the
// discount go with it, 35,00 are left to pay.
TEST_F(TablesTest, AdvancesAndDiscountsGoWithATabJoinedToAnother) {
    // Both ways of joining tabs must carry the money along, so the same amounts run through each
    // of them.
    for (const bool grouping : {false, true}) {
        SCOPED_TRACE(grouping ? "agrupar" : "unir");
        // A different number for each round keeps the tabs of the first round out of the grouping
        // in the second.
        const QString number = grouping ? QStringLiteral("21") : QStringLiteral("20");
        const qint64 into = table(number);
        item(into, "1", "1", "10,00");
        // Grouping needs two tabs with equal numbers, while the direct merge is given the two
        // codes and works with different ones.
        const qint64 from = table(grouping ? number : QStringLiteral("22"));
        item(from, "2", "1", "50,00");
        db->execute(QStringLiteral("update Venda set DescontoReal = 5 where Codigo = :C"), {{"C", from}});
        ensurePaymentRows(*db, from);
        AdvanceRequest r;
        r.tab = from;
        r.amount = tableMoney("20,00");
        // The bill is what the tab owes after its discount: 50,00 less 5,00.
        r.bill = tableMoney("45,00");
        r.user = QStringLiteral("caixa");
        const qint64 advance = createAdvancePayment(*db, r);
        // applyTabAdvance does not stand alone here: it runs inside a transaction that the caller
        // provides.
        runTransaction(*db, [&] { applyTabAdvance(*db, advance); });
        // 50,00 less the discount of 5,00 and the advance of 20,00.
        EXPECT_EQ(recomputeTotal(*db, from), tableMoney("25,00"));
        if (grouping)
            EXPECT_EQ(joinEqualNumbers(*db), 1);
        else
            mergeInto(*db, from, into);
        EXPECT_TRUE(venda(from, "Codigo").isNull());
        // The advance now belongs to the receiving tab; if it had stayed with the deleted one, the
        // customer would be charged for it again.
        EXPECT_EQ(tabAdvances(*db, into), tableMoney("20,00"));
        // 10,00 + 50,00 in goods, less 5,00 discount and 20,00 advance, leaves 35,00.
        EXPECT_EQ(dec(venda(into, "TotalGeral")), tableMoney("35,00"));
        // Closes the receiving tab and the advance sale, so the next round starts without open
        // sales from this one.
        writeStraight(QStringLiteral("update Venda set Status = 'Faturada' where Codigo in (:A, :B)"),
                      {{"A", into}, {"B", advance}});
    }
}

TEST_F(TablesTest, CompositionLaunchesAndTheAdvanceReducesTheTabWhenItIsPaid) {
    const qint64 tab = table("10");
    item(tab, "1", "1", "50,00");
    // The item helper does not update the sale, so the total of 50,00 has to be computed before
    // the payments are compared with it.
    recomputeTotal(*db, tab);
    ensurePaymentRows(*db, tab);
    // Reads the amount launched on a sale for one payment method; the launches and their clearing
    // are checked through these rows.
    auto rowValue = [&](qint64 sale, const char* method) {
        return dec(
            db->scalar(QStringLiteral("select Valor from pagamentos where NumVenda = :S and FormaPGTO = :F"),
                       {{"S", sale}, {"F", QString::fromLatin1(method)}}));
    };
    // The last two amounts are what was launched before and the bill. The caller keeps the running
    // sum: 0, then 15,00, then 30,00, and the third launch reaches exactly 50,00.
    launchPayment(*db, tab, QStringLiteral("DINHEIRO"), tableMoney("15,00"), Currency(), tableMoney("50,00"));
    launchPayment(*db, tab, QStringLiteral("DINHEIRO"), tableMoney("15,00"), tableMoney("15,00"), tableMoney("50,00"));
    launchPayment(*db, tab, QStringLiteral("CARTAO"), tableMoney("20,00"), tableMoney("30,00"), tableMoney("50,00"));
    // Two launches with the same method add up in its one row, 15,00 + 15,00.
    EXPECT_EQ(rowValue(tab, "DINHEIRO"), tableMoney("30,00"));
    EXPECT_EQ(rowValue(tab, "CARTAO"), tableMoney("20,00"));
    try {
        // One cent above the bill is refused, while reaching it exactly was accepted.
        launchPayment(*db, tab, QStringLiteral("DINHEIRO"), tableMoney("0,01"), tableMoney("50,00"), tableMoney("50,00"));
        ADD_FAILURE() << "launched over the bill";
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.message(), "Valor de soma maior do que o valor da conta");
    }
    // One line for each accepted launch; the refused one wrote none.
    EXPECT_EQ(venda(tab, "DadosAdicionais").toString().count(QStringLiteral("Pgto. em: ")), 3);
    clearComposition(*db, tab);  // Esc: the rows back to 0, the lines stay
    EXPECT_EQ(rowValue(tab, "DINHEIRO"), Currency());
    EXPECT_EQ(venda(tab, "DadosAdicionais").toString().count(QStringLiteral("Pgto. em: ")), 3);

    // An advance of 20,00: its own sale with the launched amount; the tab's
    // bill is whole until that sale is paid, then reduced once.
    launchPayment(*db, tab, QStringLiteral("DINHEIRO"), tableMoney("20,00"), Currency(), tableMoney("50,00"));
    // The request is reused below for two more advances on the same tab, with the same amounts.
    AdvanceRequest r;
    r.tab = tab;
    r.amount = tableMoney("20,00");
    r.bill = tableMoney("50,00");
    r.user = QStringLiteral("caixa");
    const qint64 advance = createAdvancePayment(*db, r);
    EXPECT_EQ(venda(advance, "Cliente").toString(), "CONSUMIDOR Mesa: 10");
    // Without a Status2 the advance sale stays out of the table lists, even though its customer
    // text names table 10.
    EXPECT_TRUE(venda(advance, "Status2").isNull());
    EXPECT_EQ(dec(venda(advance, "TotalGeral")), tableMoney("20,00"));
    EXPECT_EQ(rowValue(advance, "DINHEIRO"), tableMoney("20,00"));
    // The launched amount moved over to the advance sale. Left on the tab as well, the same 20,00
    // would count twice.
    EXPECT_EQ(rowValue(tab, "DINHEIRO"), Currency());
    // Creating the advance does not reduce the tab; only applying it does.
    EXPECT_EQ(dec(venda(tab, "TotalGeral")), tableMoney("50,00"));
    // (The finish of the advance sale applies it inside its own transaction.)
    auto paid = [&](qint64 sale) { runTransaction(*db, [&] { applyTabAdvance(*db, sale); }); };
    paid(advance);
    paid(advance);  // once only
    EXPECT_EQ(tabAdvances(*db, tab), tableMoney("20,00"));
    EXPECT_EQ(dec(venda(tab, "DescontoReal")), Currency()) << "the advance is no discount";
    // Applied twice but deducted once: 50,00 less 20,00.
    EXPECT_EQ(dec(venda(tab, "TotalGeral")), tableMoney("30,00"));
    // Its items moved out and back (a receipt by product closed unpaid):
    // the advance still counts once.
    // (Moved by hand, without the advance, as no road moves them: the tab
    // stands with its advance and no goods until they are back.)
    const qint64 aside = sale();
    {
        // The unchecked writes end with this block, so the last recompute runs under the ordinary
        // rules again.
        const UncheckedWrites straight(*db);
        db->execute(QStringLiteral("update VendaDados set CodigoVenda = :A where CodigoVenda = :T"),
                    {{"A", aside}, {"T", tab}});
        // No goods and an advance of 20,00 give a total of zero, not a negative one.
        EXPECT_EQ(recomputeTotal(*db, tab), Currency());
        db->execute(QStringLiteral("update VendaDados set CodigoVenda = :T where CodigoVenda = :A"),
                    {{"A", aside}, {"T", tab}});
    }
    // With the goods back, the advance is deducted once more from 50,00. It is kept apart from the
    // items, so moving them neither loses nor doubles it.
    EXPECT_EQ(recomputeTotal(*db, tab), tableMoney("30,00"));
    EXPECT_TRUE(venda(tab, "DadosAdicionais")
                    .toString()
                    .contains(QStringLiteral("Valor da comanda até o final do pagamento parcial: 50,00")));
    writeStraight(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :S"), {{"S", advance}});
    // A paid advance is a finished sale and is kept; the false result tells the caller that
    // nothing was dropped.
    EXPECT_FALSE(dropUnfinishedAdvance(*db, advance));

    // An advance whose payment was not finished is dropped, the tab untouched.
    const qint64 unpaid = createAdvancePayment(*db, r);
    EXPECT_TRUE(dropUnfinishedAdvance(*db, unpaid));
    EXPECT_TRUE(venda(unpaid, "Codigo").isNull());
    EXPECT_EQ(itemsOn(unpaid), 0);
    // The dropped advance had not been applied, so the tab still shows the 30,00 left by the first
    // one.
    EXPECT_EQ(dec(venda(tab, "TotalGeral")), tableMoney("30,00"));
    // A tab paid at another station meanwhile refuses the advance's finish.
    const qint64 late = createAdvancePayment(*db, r);
    writeStraight(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :S"), {{"S", tab}});
    // The tab was paid after the advance was created, so its bill can no longer be reduced. The
    // exception leaves the surrounding transaction, and with it the finish of the advance, undone.
    EXPECT_THROW(paid(late), OrderRefused);
}

}  // namespace
