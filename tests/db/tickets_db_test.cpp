// The production tickets on each engine: items found by product index or by
// description (case and accents aside), routed to their group's printer,
// add-on texts appended once and the items flagged once printed.
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <vector>

#include "app/demo_data.h"
#include "orders/tickets.h"
#include "platform/db/dataset.h"
#include "platform/raw_port.h"
#include "station/schema.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

// Sells three items that go to three different printers: a burger with its product index, a drink
// with no index and a pizza whose index is "abc". Each printer is then run twice: the first run
// prints and flags, the second must find nothing left.
TEST(TicketsOnTheEngine, ProductionTicketsRouteTheirItemsAndFlagThem) {
    TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    Database& db = *t.db;
    const qint64 sale = db.insert(QStringLiteral("Venda"), {{"Cliente", QStringLiteral("JOÃO")},
                                                            {"Status", QStringLiteral("Aberta")},
                                                            {"Status2", QStringLiteral("Mesa")},
                                                            {"Mesa", QStringLiteral("3")},
                                                            {"Valor5", 3.0}})
                            .toLongLong();
    // Returns the key of the new VendaDados row, which the add-on below refers to. An empty `text`
    // is stored as NULL in ClassFiscal, and Local starts as "P1", the value that printing replaces
    // with "*".
    auto item = [&](const QString& description, const QVariant& index, const QString& text = {}) {
        return db
            .insert(QStringLiteral("VendaDados"),
                    {{"CodigoVenda", sale},
                     {"CodigoProduto", index},
                     {"Descricao", description},
                     {"Quant", QVariant::fromValue(Currency(1))},
                     {"ValorUnit", QVariant::fromValue(Currency(10))},
                     {"ValorTotal", QVariant::fromValue(Currency(10))},
                     {"ClassFiscal", text.isEmpty() ? QVariant() : QVariant(text)},
                     {"Local", QStringLiteral("P1")}})
            .toLongLong();
    };
    const QVariant burgerIndex =
        db.scalar(QStringLiteral("select Indice from Cad_prod where Descricao = 'X-BURGUER'")).toString();
    const qint64 burger = item(QStringLiteral("X-BURGUER"), burgerIndex, QStringLiteral("*"));
    // NoTexto is left out here; the count near the end expects "*" in it once the text has been
    // added to the item.
    db.insert(
        QStringLiteral("TempAdicional"),
        {{"IDVendaDados", burger}, {"Descricao", QStringLiteral("QUEIJO")}, {"Tipo", QStringLiteral("A")}});
    item(QStringLiteral("Guaraná lata 350ml"), QVariant());  // by description: BEBIDAS
    item(QStringLiteral("PIZZA MUSSARELA"), QStringLiteral("abc"));

    orders::TicketStation st = orders::ticketStationFromFiles();
    // Printer 1 writes to the first name, printer 2 to the second and so on; `ticket` reads them
    // back under these names from the raw print folder.
    st.productionDevices = {QStringLiteral("p1.prn"), QStringLiteral("p2.prn"), QStringLiteral("p3.prn")};
    st.now = QDateTime(QDate(2025, 3, 14), QTime(20, 0));
    // A file that cannot be opened gives an empty text, so the checks for contained text fail when
    // a ticket was not written.
    auto ticket = [](int printer) {
        QFile f(rawPrintFolder() + QStringLiteral("/p%1.prn").arg(printer));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    for (int printer = 1; printer <= 3; ++printer)
        EXPECT_TRUE(orders::printProductionTicket(db, sale, printer, st));
    // The line joins the quantity, the description, the item's own text "*" and the add-on QUEIJO,
    // and ends with CR LF.
    EXPECT_TRUE(ticket(1).contains(QStringLiteral("1       X-BURGUER * QUEIJO\r\n")));
    // Stops before the accented letter, so the check does not depend on how the ticket encodes it.
    EXPECT_TRUE(ticket(2).contains(QStringLiteral("Guaran")));
    EXPECT_TRUE(ticket(3).contains(QStringLiteral("PIZZA MUSSARELA")));
    EXPECT_FALSE(ticket(1).contains(QStringLiteral("PIZZA")));
    // All three items began with Local "P1", including those printed at 2 and 3.
    EXPECT_EQ(
        db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Local = '*'"),
                  {{"S", sale}})
            .toInt(),
        3);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from TempAdicional where NoTexto = '*'")).toInt(), 1);
    // With every item flagged there is nothing left for a printer, and the call returns false.
    for (int printer = 1; printer <= 3; ++printer)
        EXPECT_FALSE(orders::printProductionTicket(db, sale, printer, st));
}

// A sale of a few hundred items: its add-ons found for the items they belong
// to, past the first few hundred too, and every item flagged, in a handful of
// statements rather than some for each item.
TEST(TicketsOnTheEngine, ALongSaleIsPrintedInAFewStatements) {
    TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    Database& db = *t.db;
    const qint64 sale = db.insert(QStringLiteral("Venda"), {{"Cliente", QStringLiteral("MARIA")},
                                                            {"Status", QStringLiteral("Aberta")},
                                                            {"Status2", QStringLiteral("Mesa")},
                                                            {"Mesa", QStringLiteral("7")},
                                                            {"Valor5", 7.0}})
                            .toLongLong();
    const QString burgerIndex =
        db.scalar(QStringLiteral("select Indice from Cad_prod where Descricao = 'X-BURGUER'")).toString();
    // More than 310, so that items[310] exists. The rows name no ClassFiscal, so every item starts
    // without a text.
    constexpr int kItems = 320;
    std::vector<QVariantList> rows;
    for (int i = 0; i < kItems; ++i)
        rows.push_back({sale, burgerIndex, QStringLiteral("X-BURGUER"), QVariant::fromValue(Currency(1)),
                        QVariant::fromValue(Currency(10)), QVariant::fromValue(Currency(10)), QStringLiteral("P1")});
    {
        // One transaction for all rows; without the commit its end would undo them.
        Transaction tx(db);
        db.insertRows(QStringLiteral("VendaDados"),
                      {QStringLiteral("CodigoVenda"), QStringLiteral("CodigoProduto"), QStringLiteral("Descricao"),
                       QStringLiteral("Quant"), QStringLiteral("ValorUnit"), QStringLiteral("ValorTotal"),
                       QStringLiteral("Local")},
                      rows);
        tx.commit();
    }
    std::vector<qint64> items;
    {
        QSqlQuery q = db.run(QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :S order by CodigoItem"),
                             {{"S", sale}});
        while (q.next()) items.push_back(q.value(0).toLongLong());
    }
    // Stops the test on a short list, since items[310] below would read past its end.
    ASSERT_EQ(items.size(), static_cast<size_t>(kItems));
    const qint64 early = items[4], late = items[310];
    const auto addOn = [&](qint64 item, const QString& text) {
        db.insert(QStringLiteral("TempAdicional"),
                  {{"IDVendaDados", item}, {"Descricao", text}, {"Tipo", QStringLiteral("A")}});
    };
    // The two add-ons of the late item are not entered one after the other, and QUEIJO comes
    // before BACON, though the text expected below is " BACON QUEIJO".
    addOn(late, QStringLiteral("QUEIJO"));
    addOn(early, QStringLiteral("OVO"));
    addOn(late, QStringLiteral("BACON"));

    orders::TicketStation st = orders::ticketStationFromFiles();
    st.productionDevices = {QStringLiteral("p1.prn"), QStringLiteral("p2.prn"), QStringLiteral("p3.prn")};
    st.now = QDateTime(QDate(2025, 3, 14), QTime(20, 0));
    int statements = 0;
    // Counts just the statements of the one print call: the observer is removed before the checks
    // run their own queries.
    db.setStatementObserver([&](const QString&, const QVariantList&) { ++statements; });
    EXPECT_TRUE(orders::printProductionTicket(db, sale, 1, st));
    db.setStatementObserver({});
    // One statement for each item would already make 320.
    EXPECT_LT(statements, 60);

    const auto text = [&](qint64 item) {
        return db.scalar(QStringLiteral("select ClassFiscal from VendaDados where CodigoItem = :I"), {{"I", item}})
            .toString();
    };
    // Each add-on is appended with a space before it, so a text that began empty starts with one.
    EXPECT_EQ(text(early), QStringLiteral(" OVO"));
    EXPECT_EQ(text(late), QStringLiteral(" BACON QUEIJO"));
    // The neighbour of the early item had no add-on and must stay without text.
    EXPECT_EQ(text(items[5]), QString());
    EXPECT_EQ(
        db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Local = '*'"), {{"S", sale}})
            .toInt(),
        kItems);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from TempAdicional where NoTexto = '*'")).toInt(), 3);
    // Printer 1 has flagged all 320 items, so none of the three finds anything to print.
    for (int printer = 1; printer <= 3; ++printer)
        EXPECT_FALSE(orders::printProductionTicket(db, sale, printer, st));
}
