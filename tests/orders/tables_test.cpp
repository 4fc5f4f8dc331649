// Tables and tabs on the database: the table number, registration (new,
// renumbered, joining an open table), the lists, empty tables, reprint
// flags, transfer, merge and the joining of equal numbers.
#include "orders/tables.h"

#include "support/sale_station.h"

using namespace zv;
using namespace zv::orders;

namespace {

Currency money(const char* text) { return *Currency::parseBR(text); }
// A decimal as the database hands it back.
Currency dec(const QVariant& v) { return Dialect::normalize(v, FieldKind::Decimal).value<Currency>(); }

class TablesTest : public test::SaleStation {
protected:
    qint64 sale(const QString& status = QStringLiteral("Efetuada"), const QString& status2 = {},
                const QString& number = {}, const QString& customer = QStringLiteral("CONSUMIDOR")) {
        ColumnValues v{{"Status", status.isEmpty() ? QVariant() : QVariant(status)},
                       {"Status2", status2.isEmpty() ? QVariant() : QVariant(status2)},
                       {"Cliente", customer},
                       {"Data", QDateTime::currentDateTime()}};
        if (!number.isEmpty()) {
            v.push_back({"Mesa", number});
            v.push_back({"Valor5", number.toDouble()});
            v.push_back({"Comanda", number});
        }
        return db->insert(QStringLiteral("Venda"), v).toLongLong();
    }
    qint64 table(const QString& number, const QString& status = QStringLiteral("Aberta"),
                 const QString& customer = QStringLiteral("CONSUMIDOR")) {
        return sale(status, QStringLiteral("Mesa"), number, customer);
    }
    qint64 item(qint64 sale, const QString& product, const char* quant, const char* unit,
                const QString& classFiscal = {}, const QVariant& when = {}, const QString& local = {}) {
        const Currency q = money(quant), u = money(unit);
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
    QVariant col(const QString& table, const QString& column, const QString& key, qint64 code) {
        return db->scalar(QStringLiteral("select %1 from %2 where %3 = :PAR1").arg(column, table, key),
                          {{"PAR1", code}});
    }
    QVariant venda(qint64 code, const QString& column) { return col("Venda", column, "Codigo", code); }
    QVariant itemCol(qint64 code, const QString& column) {
        return col("VendaDados", column, "CodigoItem", code);
    }
    qint64 itemsOn(qint64 sale) {
        return count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                     {{"PAR1", sale}});
    }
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
    QList<qint64> codes(Dataset& list) {
        QList<qint64> out;
        for (list.first(); !list.eof(); list.next()) out << list["Codigo"].asInt64();
        return out;
    }
};

TEST(TableNumber, WholeNumbersInTheirPlainForm) {
    const std::pair<const char*, const char*> good[] = {
        {"7", "7"}, {"007", "7"}, {"+3", "3"}, {" 12 ", "12"}, {"-2", "-2"}, {"2147483647", "2147483647"}};
    for (const auto& [typed, plain] : good)
        EXPECT_EQ(orders::tableNumber(QString::fromUtf8(typed)), plain) << typed;
    for (const char* typed : {"", " ", "abc", "1,5", "1.5", "12a", "2147483648", "0x10"}) {
        try {
            orders::tableNumber(QString::fromUtf8(typed));
            ADD_FAILURE() << "accepted: " << typed;
        } catch (const EZvConvertError& e) {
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
    const QDateTime now(QDate(2026, 3, 4), QTime(20, 15, 0));
    RegisterRequest r;
    r.sale = s;
    r.number = QStringLiteral("12");
    r.customer = QStringLiteral("JOÃO");
    r.seller = QStringLiteral("CAIXA 1");
    r.now = now;
    const RegisterResult res = registerTable(*db, r, [&](Database& d, qint64 code) {
        printed << code;
        statusWhenPrinted << d.scalar(QStringLiteral("select status from Venda where codigo = :PAR1"),
                                      {{"PAR1", code}})
                                 .toString();
    });
    EXPECT_FALSE(res.joined);
    EXPECT_EQ(res.table, s);
    EXPECT_EQ(printed, QList<qint64>{s});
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
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", s}}),
              6);
    EXPECT_EQ(itemsOn(s), 1);
}

TEST_F(TablesTest, RegisteringATableAgainKeepsItsNumberCustomerAndPaymentRows) {
    const qint64 s = table("4", "Aberta", "MARIA");
    item(s, "1", "1", "3,00");
    reg(s, "4");
    reg(s, "99");  // the number asked is ignored for a table
    EXPECT_EQ(venda(s, "Mesa").toString(), "4");
    EXPECT_EQ(venda(s, "Cliente").toString(), "MARIA");
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", s}}),
              6);
}

TEST_F(TablesTest, JoiningAnOpenTableSumsTheSameProductAndMovesTheRest) {
    const qint64 t = table("5", "Aberta", "MESA CINCO");
    const qint64 beer = item(t, "10", "2", "8,00");
    const qint64 s = sale();
    const QDateTime earlier(QDate(2026, 1, 2), QTime(10, 0));
    const qint64 sameBeer = item(s, "10", "3", "9,00");
    const qint64 fries = item(s, "20", "1", "15,00", {}, earlier);
    const qint64 noTime = item(s, "30", "1", "4,00");
    const qint64 hidden = item(s, "10", "1", "2,00", "(IA)");
    QList<qint64> itemsAtPrint;
    const RegisterResult res =
        reg(s, "5", false, [&](Database&, qint64 code) { itemsAtPrint << itemsOn(code); });
    EXPECT_TRUE(res.joined);
    EXPECT_EQ(res.table, t);
    EXPECT_EQ(itemsAtPrint, QList<qint64>{4});  // printed before the items moved
    // The table's row of the product: quantity summed, priced at its own unit price.
    EXPECT_EQ(dec(itemCol(beer, "Quant")), money("5"));
    EXPECT_EQ(dec(itemCol(beer, "ValorTotal")), money("40"));
    EXPECT_TRUE(itemCol(sameBeer, "CodigoItem").isNull());  // deleted
    EXPECT_EQ(itemCol(fries, "CodigoVenda").toLongLong(), t);
    EXPECT_EQ(itemCol(noTime, "CodigoVenda").toLongLong(), t);
    EXPECT_FALSE(itemCol(noTime, "Data").isNull());
    EXPECT_EQ(parseStoredDateTime(itemCol(fries, "Data").toString()), earlier);
    // The add-on price row goes with the items.
    EXPECT_EQ(itemCol(hidden, "CodigoVenda").toLongLong(), t);
    // The sale left behind: no items, no number, its status kept.
    EXPECT_EQ(itemsOn(s), 0);
    EXPECT_TRUE(venda(s, "Valor5").isNull());
    EXPECT_EQ(venda(s, "Status").toString(), "Efetuada");
    EXPECT_EQ(venda(s, "Cliente").toString(), "MESA CINCO");
    EXPECT_EQ(venda(s, "Status2").toString(), "Mesa");
}

TEST_F(TablesTest, KeptApartOrWithAddOnsTheItemsMoveAsTheirOwnRows) {
    const qint64 t = table("5");
    const qint64 beer = item(t, "10", "2", "8,00");
    const qint64 s = sale();
    const qint64 a = item(s, "10", "1", "8,00");
    reg(s, "5", true);
    EXPECT_EQ(dec(itemCol(beer, "Quant")), money("2"));
    EXPECT_EQ(itemCol(a, "CodigoVenda").toLongLong(), t);

    const qint64 s2 = sale();
    const qint64 withAddOn = item(s2, "10", "1", "8,00");
    db->insert(QStringLiteral("TempAdicional"),
               {{"IDVendaDados", withAddOn}, {"Descricao", QStringLiteral("BACON")}});
    reg(s2, "5");
    EXPECT_EQ(itemCol(withAddOn, "CodigoVenda").toLongLong(), t);
    EXPECT_EQ(dec(itemCol(beer, "Quant")), money("2"));
}

TEST_F(TablesTest, WhichOpenOrdersReceiveTheItemsOfANumber) {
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
    EXPECT_FALSE(reg(s4, "40").joined);
}

TEST_F(TablesTest, ListFilters) {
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
    EXPECT_EQ(codes(list), (QList<qint64>{t3, t2, t1, remote}));
    loadTableList(list, TableList::Search, QStringLiteral("an"));
    EXPECT_EQ(codes(list), (QList<qint64>{t3}));
    loadTableList(list, TableList::Registration);
    EXPECT_EQ(codes(list).size(), 5);
    EXPECT_FALSE(codes(list).contains(pickup));
    EXPECT_TRUE(codes(list).contains(delivery));
    loadTableList(list, TableList::Tables);
    EXPECT_EQ(codes(list).size(), 4);  // t1, t2, t3 and the table without number
    loadTableList(list, TableList::Refresh);
    EXPECT_FALSE(codes(list).contains(t2));
    EXPECT_FALSE(codes(list).contains(remote));
}

TEST_F(TablesTest, EmptyTablesTransferAndReprint) {
    const qint64 t = openEmptyTable(*db, "15", "ANA", "caixa", "CAIXA 1");
    EXPECT_EQ(venda(t, "Status").toString(), "Aberta");
    EXPECT_EQ(venda(t, "Mesa").toString(), "15");
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", t}}),
              0);
    EXPECT_THROW(openEmptyTable(*db, "15", "BIA", "caixa", "CAIXA 1"), OrderRefused);

    // Transfer onto any open table is refused, also one whose bill was asked.
    table("16", "Enviada");
    try {
        transferTable(*db, t, "16");
        ADD_FAILURE() << "transferred onto table 16";
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.message(), "Você não pode transferir mesa inteira para mesa já existente");
    }
    EXPECT_EQ(venda(t, "Mesa").toString(), "15");
    EXPECT_EQ(transferTable(*db, t, "17"), "15");
    EXPECT_EQ(venda(t, "Mesa").toString(), "17");
    EXPECT_EQ(venda(t, "Comanda").toString(), "17");
    EXPECT_DOUBLE_EQ(venda(t, "Valor5").toDouble(), 17.0);
    EXPECT_EQ(venda(t, "Status").toString(), "Aberta");

    const qint64 printedItem = item(t, "1", "1", "1,00", {}, {}, "*");
    EXPECT_EQ(flagForReprint(*db, t), 1);
    EXPECT_EQ(itemCol(printedItem, "Local").toString(), "P1");
}

TEST_F(TablesTest, MergeMovesEveryItemAndRemovesTheGivingSale) {
    const qint64 into = table("1");
    const qint64 from = table("2");
    const qint64 printedItem = item(from, "1", "1", "1,00", {}, {}, "*");
    const qint64 hidden = item(from, "1", "1", "1,00", "(IA)");
    db->insert(QStringLiteral("pagamentos"), {{"NumVenda", from}, {"FormaPGTO", QStringLiteral("DINHEIRO")}});
    try {
        mergeInto(*db, into, into);
        ADD_FAILURE();
    } catch (const OrderRefused& e) {
        EXPECT_EQ(e.message(), "Você não pode importar a mesma comanda");
    }
    mergeInto(*db, from, into);
    EXPECT_EQ(itemCol(printedItem, "CodigoVenda").toLongLong(), into);
    EXPECT_EQ(itemCol(printedItem, "Local").toString(), "*");  // not printed again
    EXPECT_EQ(itemCol(hidden, "CodigoVenda").toLongLong(), into);
    EXPECT_TRUE(venda(from, "Codigo").isNull());
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", from}}), 1);

    Dataset list(db);
    EXPECT_TRUE(searchMergeList(list, "1"));
    EXPECT_EQ(codes(list), QList<qint64>{into});
    EXPECT_FALSE(searchMergeList(list, "01"));  // Mesa holds the plain number
    EXPECT_EQ(codes(list), QList<qint64>{into});
}

TEST_F(TablesTest, EqualNumbersJoinIntoTheFirstInTheListsOrder) {
    const qint64 b = table("5", "Aberta", "BETO");
    const qint64 a = table("5", "Enviada", "ANA");
    const qint64 c = table("5", "Aberta", "CAIO");
    const qint64 other = table("6", "Aberta", "ANA");
    for (qint64 s : {a, b, c, other}) item(s, "1", "1", "1,00");
    EXPECT_EQ(joinEqualNumbers(*db), 2);
    EXPECT_EQ(itemsOn(a), 3);
    EXPECT_TRUE(venda(b, "Codigo").isNull());
    EXPECT_TRUE(venda(c, "Codigo").isNull());
    EXPECT_EQ(itemsOn(other), 1);
    EXPECT_EQ(joinEqualNumbers(*db), 0);
}

}  // namespace
