// An order from outside (the shop's app, the online service) received at the
// counter in cash with its NFC-e: every item carries a product of the shop,
// found by the code the order gives or, for what the catalogue does not
// know, the shop's product that the station's setting names; the note is
// valid and authorised and the money is in the receipt and the bank. When
// no product can be found the note cannot be built: the sale stays open
// with the reason said in Portuguese, nothing is taken, and it is received
// once the setting names a product.
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "counter_station.h"
#include "orders/online_orders.h"
#include "orders/table_screens.h"
#include "platform/station.h"

namespace zv::test {
namespace {

Currency brlOrder(const char* text) { return *Currency::parseBR(text); }

class OnlineOrderNote : public CounterStation {
protected:
    void TearDown() override {
        QFile::remove(stationPath(QString::fromLatin1(orders::kOnlineProductFile)));
        CounterStation::TearDown();
    }
    // The station's setting: the shop's product (its code) for what comes
    // from outside; none when empty.
    void nameOnlineProduct(const QString& code) {
        const QString path = stationPath(QString::fromLatin1(orders::kOnlineProductFile));
        QFile::remove(path);
        if (code.isEmpty()) return;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(code.toUtf8());
    }
    // An app order for table `table` with one item: the app's product code,
    // its description and price.
    qint64 appOrder(int table, const QString& code, const char* description, Currency price) {
        const qint64 sale = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                                 {"Status2", QStringLiteral("Remoto")},
                                                                 {"Mesa", QString::number(table)},
                                                                 {"Cliente", QStringLiteral("PEDIDO APP")},
                                                                 {"Data", QDateTime::currentDateTime()}})
                                .toLongLong();
        db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                  {"CodigoProduto", code},
                                                  {"Descricao", QString::fromUtf8(description)},
                                                  {"Quant", QVariant::fromValue(Currency(1))},
                                                  {"ValorUnit", QVariant::fromValue(price)},
                                                  {"ValorTotal", QVariant::fromValue(price)}});
        FrmMenu->Timer2Timer();  // the app orders' timer takes it in
        return sale;
    }
    // The sale's item's product, by its code in the shop's catalogue (0
    // when it names none).
    qint64 productCode(qint64 sale) {
        return db
            ->scalar(QStringLiteral("select p.Codigo from VendaDados d join Cad_prod p on p.Indice = "
                                    "d.CodigoProduto where d.CodigoVenda = :PAR1"),
                     {{"PAR1", sale}})
            .toLongLong();
    }
    // The table chosen on the tables page, "Receber" with `cash` and the
    // NFC-e; whether the payment form closed on a finished sale.
    bool receiveInCash(qint64 sale, Currency cash, const std::function<void(ScriptedDialogs&)>& answers) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet7);
        zv::orders::loadTableList(DM1->Venda2, zv::orders::TableList::Tables);
        EXPECT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), sale));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), sale);
        bool finished = false;
        QTimer::singleShot(0, [&] {
            finished = payOnForm({{QStringLiteral("DINHEIRO"), QString::fromStdString(cash.formatBR(2))}}, answers);
        });
        QTest::mouseClick(ui().Salvar, Qt::LeftButton);
        return finished;
    }
    Currency received(qint64 sale, const char* table, const char* column, const char* key) {
        const QVariant v = Dialect::normalize(
            db->scalar(QStringLiteral("select sum(%1) from %2 where %3 = :PAR1")
                           .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                       {{"PAR1", QString::number(sale)}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
};

// Each way an item finds its product, and the note authorised with the
// money in its receipt and its bank credit.
TEST_F(OnlineOrderNote, EveryItemCarriesAProductAndTheNoteIsAuthorisedWithItsMoney) {
    struct Case {
        const char* what;
        const char* code;     // as the order gives it
        const char* setting;  // the station's product for online sales
        qint64 product;       // the shop's product the item gets (its code)
    };
    const Case cases[] = {
        {"the code of a product of the shop", "8", "", 8},
        {"a code the shop does not know, with the setting", "APP-991", "4", 4},
        {"the shop's product before the setting", "7", "4", 7},
    };
    int table = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nameOnlineProduct(QString::fromLatin1(c.setting));
        const Currency price = brlOrder("17,30");
        const qint64 sale = appOrder(++table, QString::fromLatin1(c.code), "PEDIDO DO APLICATIVO", price);
        EXPECT_EQ(productCode(sale), c.product);
        ASSERT_TRUE(receiveInCash(sale, price, [](ScriptedDialogs&) {})) << shown.join(u'|').toStdString();
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
        EXPECT_EQ(received(sale, "pagamentos", "Valor", "NumVenda"), price);
        EXPECT_EQ(received(sale, "ContasReceber", "Valor", "NumDocumento"), price);
        EXPECT_BOOKS_BALANCE(db);
    }
}

// With no product for an item the note cannot be built: the sale is not
// finished without its money, it stays open with the reason, and once the
// setting names a product it is received exactly once.
TEST_F(OnlineOrderNote, ASaleWhoseNoteCannotBeBuiltStaysOpenWithItsReason) {
    nameOnlineProduct({});
    const Currency price = brlOrder("52,00");
    const qint64 sale = appOrder(50, QStringLiteral("APP-404"), "COMBO DA CASA", price);
    EXPECT_EQ(productCode(sale), 0);
    EXPECT_FALSE(receiveInCash(sale, price, [](ScriptedDialogs& s) { s.acknowledgeMessages(); }));
    const QString told = shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e da venda %1 não pôde ser gerada").arg(sale)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("A venda continua em aberto e nada foi recebido"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("já foi finalizada"))) << told.toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("Aberta"));
    EXPECT_FALSE(saleField(sale, "MotivoNFCE").toString().isEmpty());
    EXPECT_EQ(received(sale, "pagamentos", "Valor", "NumVenda"), Currency());
    EXPECT_EQ(received(sale, "ContasReceber", "Valor", "NumDocumento"), Currency());
    EXPECT_BOOKS_BALANCE(db);

    // The setting names the shop's product: the next tick gives it to the
    // item and the sale is received, its money once.
    nameOnlineProduct(QStringLiteral("4"));
    db->execute(QStringLiteral("update Venda set Status2 = 'Remoto' where Codigo = :PAR1"), {{"PAR1", sale}});
    FrmMenu->Timer2Timer();
    EXPECT_EQ(productCode(sale), 4);
    ASSERT_TRUE(receiveInCash(sale, price, [](ScriptedDialogs&) {})) << shown.join(u'|').toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(received(sale, "pagamentos", "Valor", "NumVenda"), price);
    EXPECT_EQ(received(sale, "ContasReceber", "Valor", "NumDocumento"), price);
}

}  // namespace
}  // namespace zv::test
