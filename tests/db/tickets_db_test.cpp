// The production tickets on each engine: items found by product index or by
// description (case and accents aside), routed to their group's printer,
// add-on texts appended once and the items flagged once printed.
#include <QFile>

#include <gtest/gtest.h>

#include "app/demo_data.h"
#include "orders/tickets.h"
#include "platform/db/dataset.h"
#include "platform/raw_port.h"
#include "station/schema.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

TEST(TicketsOnTheEngine, ProductionTicketsRouteTheirItemsAndFlagThem) {
    TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    Database& db = *t.db;
    const qint64 sale = db.insert(QStringLiteral("Venda"), {{"Cliente", QStringLiteral("JOÃO")},
                                                            {"Status", QStringLiteral("Aberta")},
                                                            {"Status2", QStringLiteral("Mesa")},
                                                            {"Mesa", QStringLiteral("3")},
                                                            {"Valor5", 3.0}})
                            .toLongLong();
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
    db.insert(
        QStringLiteral("TempAdicional"),
        {{"IDVendaDados", burger}, {"Descricao", QStringLiteral("QUEIJO")}, {"Tipo", QStringLiteral("A")}});
    item(QStringLiteral("Guaraná lata 350ml"), QVariant());  // by description: BEBIDAS
    item(QStringLiteral("PIZZA MUSSARELA"), QStringLiteral("abc"));

    orders::TicketStation st = orders::ticketStationFromFiles();
    st.productionDevices = {QStringLiteral("p1.prn"), QStringLiteral("p2.prn"), QStringLiteral("p3.prn")};
    st.now = QDateTime(QDate(2025, 3, 14), QTime(20, 0));
    auto ticket = [](int printer) {
        QFile f(rawPrintFolder() + QStringLiteral("/p%1.prn").arg(printer));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    for (int printer = 1; printer <= 3; ++printer)
        EXPECT_TRUE(orders::printProductionTicket(db, sale, printer, st));
    EXPECT_TRUE(ticket(1).contains(QStringLiteral("1       X-BURGUER * QUEIJO\r\n")));
    EXPECT_TRUE(ticket(2).contains(QStringLiteral("Guaran")));
    EXPECT_TRUE(ticket(3).contains(QStringLiteral("PIZZA MUSSARELA")));
    EXPECT_FALSE(ticket(1).contains(QStringLiteral("PIZZA")));
    EXPECT_EQ(
        db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Local = '*'"),
                  {{"S", sale}})
            .toInt(),
        3);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from TempAdicional where NoTexto = '*'")).toInt(), 1);
    for (int printer = 1; printer <= 3; ++printer)
        EXPECT_FALSE(orders::printProductionTicket(db, sale, printer, st));
}
