// Several stations on one database, on SQLite and on the PostgreSQL server
// of the test run: two connections meeting on the same rows in a fixed
// order (each case shows one race), and the stations suite of
// stations_suite.cpp.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/demo_data.h"
#include "orders/tokens.h"
#include "payment/frm_desconto.h"
#include "platform/core/station_folder.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/station.h"
#include "sale/current_sale.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "station/schema.h"
#include "station_driver.h"
#include "stations_suite.h"
#include "stock/stock.h"
#include "test_db.h"
#include "ui_frm_menu.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class TwoStations : public ::testing::Test {
protected:
    void SetUp() override { zvtest::prepareSuiteDatabase(*t.db); }

    // A counter sale with one item of `quant` of the product of Indice `product`.
    qint64 saleOf(Database& db, qint64 product, Currency quant) {
        const qint64 sale = db.insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Efetuada")},
                                                                {"Cliente", QStringLiteral("CONSUMIDOR")}})
                                .toLongLong();
        db.insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                 {"CodigoProduto", QString::number(product)},
                                                 {"Descricao", QStringLiteral("ITEM")},
                                                 {"Quant", QVariant::fromValue(quant)},
                                                 {"ValorUnit", QVariant::fromValue(Currency(1))},
                                                 {"ValorTotal", QVariant::fromValue(quant)}});
        return sale;
    }

    Currency stockOf(qint64 product, const char* column = "QuantFilial01") {
        const QVariant v =
            Dialect::normalize(t.db->scalar(QStringLiteral("select %1 from Cad_prod where Indice = :PAR1")
                                                .arg(QString::fromLatin1(column)),
                                            {{"PAR1", product}}),
                               FieldKind::Decimal);
        return v.value<Currency>();
    }

    qint64 productIndice(const char* description) {
        return t.db
            ->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :PAR1"),
                     {{"PAR1", QString::fromUtf8(description)}})
            .toLongLong();
    }

    // Waits until another connection of this database waits for a lock
    // (one watched by `lockWaits` on a SQLite file).
    void untilSomeoneWaits() { lockWaits.untilSomeoneWaits(); }

    QString barcodeOf(const char* description) {
        return t.db
            ->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :PAR1"),
                     {{"PAR1", QString::fromUtf8(description)}})
            .toString();
    }

    // The station of this test process on the test database.
    void beThisStation() { zvtest::prepareStationFolder(t.station.path(), t.settings); }

    // Receipts, or bank entries, of a sale: "METHOD value" sorted.
    QStringList recorded(const QString& statement, qint64 sale) {
        return zvtest::suite::pairs(t.db->run(statement, {{"PAR1", QString::number(sale)}}));
    }

    TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    zvtest::LockWaits lockWaits{t};
};

}  // namespace

// A takes stock and holds its transaction; B takes stock of the same
// product; A commits: both decrements are kept.
TEST_F(TwoStations, StockTakenAtOnceLosesNoUnit) {
    const qint64 burger = productIndice("X-BURGUER");
    const qint64 bread = productIndice("PÃO DE HAMBÚRGUER");  // a raw material of the burger
    const qint64 saleA = saleOf(*t.db, burger, Currency(3));
    const qint64 saleB = saleOf(*t.db, burger, Currency(2));
    const QString items =
        QStringLiteral("select * from VendaDados where codigovenda = :PAR1 order by CodigoItem");

    Dataset itemsA(t.db, items);
    itemsA.open(items, {{"PAR1", saleA}});
    std::atomic<int> takenB{-1};
    std::thread b;
    {
        Transaction a(*t.db);
        EXPECT_EQ(takeStock({*t.db, itemsA, saleA, QStringLiteral("caixa"), QStringLiteral("QuantFilial01")}),
                  1);
        b = std::thread([&] {
            auto db = t.connect();
            lockWaits.watch(*db);
            Dataset itemsB(db, items);
            itemsB.open(items, {{"PAR1", saleB}});
            takenB =
                takeStock({*db, itemsB, saleB, QStringLiteral("caixa"), QStringLiteral("QuantFilial01")});
        });
        untilSomeoneWaits();
        a.commit();
    }
    b.join();
    EXPECT_EQ(takenB, 1);
    EXPECT_EQ(stockOf(burger), Currency(995));
    EXPECT_EQ(stockOf(burger, "QtdEstoque"), Currency(995));
    EXPECT_EQ(stockOf(bread), Currency(995));
    EXPECT_EQ(
        t.db->scalar(QStringLiteral("select count(distinct Codigo) from LancamentosEstoques")).toLongLong(),
        2);
    // The history shows each stock-out after the other.
    QSqlQuery h =
        t.db->run(QStringLiteral("select EstAnterior, EstAtual from HistoricoEstoques order by ID"));
    QStringList got;
    while (h.next())
        got << QString::number(h.value(0).toDouble()) + u'>' + QString::number(h.value(1).toDouble());
    EXPECT_EQ(got, (QStringList{"1000>997", "997>995"}));
}

// A token item under its one number: A redeems it and holds its
// transaction, B redeems it at the same time. B waits for A and is refused:
// the token is taken once, for all its units, whatever their number.
TEST_F(TwoStations, ATokenRedeemedAtTwoStationsAtOnceIsTakenOnce) {
    struct Case {
        int units;
        bool bTakesOne;
        int redeemed;
        const char* status;
    };
    const Case cases[] = {{2, false, 2, "Concluido"}, {1, false, 1, "Concluido"}, {3, false, 3, "Concluido"}};
    const qint64 burger = productIndice("X-BURGUER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        const qint64 sale = saleOf(*t.db, burger, Currency(c.units));
        orders::registerTokens(*t.db, sale);
        const qint64 item =
            t.db->scalar(QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :S"), {{"S", sale}})
                .toLongLong();
        std::atomic<int> tookB{-1};
        std::thread b;
        {
            Transaction a(*t.db);
            EXPECT_TRUE(orders::redeemToken(*t.db, item));
            b = std::thread([&] {
                auto db = t.connect();
                lockWaits.watch(*db);
                tookB = orders::redeemToken(*db, item) ? 1 : 0;
            });
            untilSomeoneWaits();
            a.commit();
        }
        b.join();
        EXPECT_EQ(tookB, c.bTakesOne ? 1 : 0);
        EXPECT_EQ(t.db->scalar(QStringLiteral("select FichasBaixadas from VendaDados where CodigoItem = :I"),
                               {{"I", item}})
                      .toInt(),
                  c.redeemed);
        EXPECT_EQ(t.db->scalar(QStringLiteral("select StatusFicha from VendaDados where CodigoItem = :I"),
                               {{"I", item}})
                      .toString(),
                  QString::fromLatin1(c.status));
    }
}

// Work undone by a conflict with another station runs again from its start;
// a conflict that stays is raised with nothing kept; inside an open
// transaction the work runs once.
TEST_F(TwoStations, AConflictRunsTheTransactionAgain) {
    auto rows = [&] { return t.db->scalar(QStringLiteral("select count(*) from Bairro")).toLongLong(); };
    const qint64 start = rows();
    int runs = 0;
    runTransaction(*t.db, [&] {
        ++runs;
        t.db->insert(QStringLiteral("Bairro"), {{"Bairro", QStringLiteral("NOVO")}});
        if (runs == 1) throw DbError(DbError::Kind::Conflict, QStringLiteral("conflito"));
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rows(), start + 1);

    runs = 0;
    EXPECT_THROW(runTransaction(
                     *t.db,
                     [&] {
                         ++runs;
                         t.db->insert(QStringLiteral("Bairro"), {{"Bairro", QStringLiteral("OUTRO")}});
                         throw DbError(DbError::Kind::Conflict, QStringLiteral("conflito"));
                     },
                     3),
                 DbError);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(rows(), start + 1);

    runs = 0;
    {
        Transaction outer(*t.db);
        EXPECT_THROW(runTransaction(*t.db,
                                    [&] {
                                        ++runs;
                                        throw DbError(DbError::Kind::Conflict, QStringLiteral("conflito"));
                                    }),
                     DbError);
    }
    EXPECT_EQ(runs, 1);
}

#ifdef ZV_TEST_PG
// Two stations that lock two rows in opposite orders: the server ends one
// of them, which is told in Portuguese as a conflict that may run again.
TEST_F(TwoStations, ADeadlockIsAConflictInPortuguese) {
    const qint64 one = productIndice("X-BURGUER"), two = productIndice("X-SALADA");
    const QString touch = QStringLiteral("update Cad_prod set QtdEstoque = QtdEstoque where Indice = :PAR1");
    std::atomic<bool> bHoldsTwo{false};
    std::optional<DbError> failure;
    std::thread b;
    auto attempt = [&](Database& db, qint64 first, qint64 second, const std::function<void()>& between) {
        try {
            Transaction tx(db);
            db.execute(touch, {{"PAR1", first}});
            between();
            db.execute(touch, {{"PAR1", second}});
            tx.commit();
        } catch (const DbError& e) {
            failure = e;
        }
    };
    attempt(*t.db, one, two, [&] {
        b = std::thread([&] {
            auto db = t.connect();
            lockWaits.watch(*db);
            attempt(*db, two, one, [&] { bHoldsTwo = true; });
        });
        while (!bHoldsTwo) QThread::msleep(2);
        untilSomeoneWaits();
    });
    b.join();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->isConflict()) << failure->nativeCode().toStdString();
    EXPECT_EQ(failure->message(), QStringLiteral("Outra estação gravava os mesmos dados ao mesmo tempo e a "
                                                 "operação foi desfeita. Tente de novo."));
}
#endif

// The lines come back from the server in another order once their values
// change (as PostgreSQL returns updated rows, here read without an index):
// each value goes back to its own line, each receipt and bank entry has its
// line's method.
TEST_F(TwoStations, ValuesGoBackToTheirLinesWhateverOrderTheServerReturns) {
    beThisStation();
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver station(dialogs);
    ASSERT_TRUE(station.start());
    if (t.settings.engine == Engine::PostgreSQL) {
        DM1->Database->execute(QStringLiteral("SET enable_indexscan = off"));
        DM1->Database->execute(QStringLiteral("SET enable_bitmapscan = off"));
    }
    station.addItem(barcodeOf("X-SALADA"), 2);  // 43,00
    const qint64 sale = station.receive([&](Dataset& lines, Currency) {
        // The card line typed; the empty cash line takes the rest.
        zvtest::StationDriver::typeLine(lines, QStringLiteral("CARTAO"), Currency(20));
        if (t.settings.engine == Engine::PostgreSQL) t.db->execute(QStringLiteral("VACUUM pagamentos"));
    });
    ASSERT_GT(sale, 0) << dialogs.shown.join(u'|').toStdString();
    const QStringList expected{"CARTAO 20,00", "DINHEIRO 23,00"};
    EXPECT_EQ(recorded(QStringLiteral("select Portador, Valor from ContasReceber where NumDocumento = :PAR1"),
                       sale),
              expected);
    EXPECT_EQ(recorded(QStringLiteral("select Especie, Valor from LancBancario where Historico like "
                                      "'VENDA NÚM.: ' || :PAR1 || ' - %'"),
                       sale),
              expected);
}

// Station B starts while station A has the day's only sale open: A's sale
// is neither made current on B, nor deleted, nor written; A, started again,
// gets it back and finishes it.
TEST_F(TwoStations, AStationStartingLeavesAnotherStationsOpenSaleAlone) {
    QTemporaryDir folderA;
    zvtest::prepareStationFolder(folderA.path(), t.settings);
    const QString stationA = stationId();
    const qint64 salad = productIndice("X-SALADA");
    const qint64 saleA =
        t.db->insert(QStringLiteral("Venda"), {{"Data", QDateTime::currentDateTime()},
                                               {"Status", QStringLiteral("Efetuada")},
                                               {"Cliente", QStringLiteral("CONSUMIDOR")},
                                               {"QuemAtende", QStringLiteral("caixa")},
                                               {"Vendedor", QStringLiteral("CAIXA 1")},
                                               {"CFOP", QStringLiteral("5102")},
                                               {"TotalGeral", QVariant::fromValue(Currency(43))},
                                               {"Estacao", stationA}})
            .toLongLong();
    t.db->insert(QStringLiteral("VendaDados"),
                 {{"CodigoVenda", saleA},
                  {"CodigoProduto", QString::number(salad)},
                  {"Descricao", QStringLiteral("X-SALADA")},
                  {"Quant", QVariant::fromValue(Currency(2))},
                  {"ValorUnit", QVariant::fromValue(Currency(43) / Currency(2))},
                  {"ValorTotal", QVariant::fromValue(Currency(43))}});
    createPaymentRows(*t.db, saleA);
    t.db->execute(
        QStringLiteral("update pagamentos set Valor = 50 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"),
        {{"PAR1", saleA}});
    auto snapshot = [&] {
        QStringList out;
        for (const char* statement :
             {"select Status, Estacao, TotalGeral, Cliente from Venda where Codigo = :PAR1",
              "select CodigoProduto, Quant, ValorTotal from VendaDados where CodigoVenda = :PAR1 order by "
              "CodigoItem",
              "select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 order by ID"}) {
            QSqlQuery q = t.db->run(QString::fromUtf8(statement), {{"PAR1", saleA}});
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
        }
        return out;
    };
    const QStringList before = snapshot();

    beThisStation();
    {
        zvtest::OperatorDialogs dialogs;
        zvtest::StationDriver b(dialogs);
        ASSERT_TRUE(b.start());
        EXPECT_NE(b.currentSale(), saleA);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
        b.addItem(barcodeOf("COCA-COLA LATA 350ML"), 1);
        EXPECT_GT(b.receive(zvtest::PayKind::Card), 0);
        FrmMenu->inserirClick();  // F5 on B's own new sale
        EXPECT_NE(b.currentSale(), saleA);
    }
    EXPECT_EQ(snapshot(), before);

    // A again: its sale comes back, more is added and it is finished.
    QProcess a;
    a.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--station-child"), folderA.path(), QStringLiteral("1"), QStringLiteral("7"),
             QStringLiteral("continue")});
    ASSERT_TRUE(a.waitForFinished(60000));
    const QString out = QString::fromUtf8(a.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("OFFER %1\n").arg(saleA))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("SALE %1 ").arg(saleA))) << out.toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", saleA}})
                  .toString(),
              QStringLiteral("Faturada"));
}

// A sale of this station left open with a payment line typed and no item
// (an operation cut by a lost connection) is never left behind: the next
// start offers it back, and the operator's answer is what happens to it.
TEST_F(TwoStations, AnOpenSaleWithAPaymentLineIsOfferedBackAtTheNextStart) {
    beThisStation();
    const qint64 left =
        t.db->insert(QStringLiteral("Venda"), {{"Data", QDateTime::currentDateTime()},
                                               {"Status", QStringLiteral("Efetuada")},
                                               {"Cliente", QStringLiteral("CONSUMIDOR")},
                                               {"Vendedor", QStringLiteral("CAIXA 1")},
                                               {"TotalGeral", QVariant::fromValue(Currency(56))},
                                               {"Estacao", stationId()}})
            .toLongLong();
    createPaymentRows(*t.db, left);
    t.db->execute(
        QStringLiteral("update pagamentos set Valor = 56 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"),
        {{"PAR1", left}});
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver station(dialogs);
    ASSERT_TRUE(station.start());
    EXPECT_FALSE(dialogs.shown.filter(QStringLiteral("\nNº %1 (").arg(left)).isEmpty())
        << dialogs.shown.join(u'|').toStdString();
    // Continued: it is the current sale.
    EXPECT_EQ(station.currentSale(), left);
}

namespace {

// Bad input typed into the sale screen's own fields and dialogs.
class BadInput : public TwoStations {
protected:
    // What the station holds: the current sale with its items and payment
    // lines, the register's movements, the bank entries and the cards.
    QStringList snapshot(qint64 sale) {
        QStringList out;
        for (const char* statement :
             {"select Cliente, Observacao, TotalGeral, DescontoReal, Status from Venda where Codigo = :PAR1",
              "select CodigoProduto, Quant, ValorTotal, ClassFiscal from VendaDados where CodigoVenda = "
              ":PAR1 "
              "order by CodigoItem",
              "select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 order by ID",
              "select count(*) from FechamentoCaixa where :PAR1 > 0",
              "select count(*) from LancBancario where :PAR1 > 0",
              "select count(*), sum(Valor) from CartoesPDV where :PAR1 > 0"}) {
            QSqlQuery q = t.db->run(QString::fromUtf8(statement), {{"PAR1", sale}});
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
        }
        return out;
    }
};

bool looksLikeServerText(const QString& text) {
    for (const char* raw :
         {"ERROR", "error", "unterminated", "LIKE pattern", "escape character", "value too long",
          "out of range", "syntax", "constraint", "Detalhe para o suporte", "overflow"})
        if (text.contains(QString::fromLatin1(raw))) return true;
    return false;
}

}  // namespace

// The bad input that once crashed the program or reached the operator as
// the server's English text, typed into the screens' own fields and dialogs
// on each engine: each is refused with a Portuguese message, nothing is
// written, and the sale then finishes as usual.
TEST_F(BadInput, IsRefusedInPortugueseAndWritesNothing) {
    beThisStation();
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver station(dialogs);
    ASSERT_TRUE(station.start());
    const QString cola = barcodeOf("COCA-COLA LATA 350ML");
    station.addItem(cola, 2);
    const qint64 sale = station.currentSale();
    ASSERT_GT(sale, 0);
    Ui::TFrmMenu& ui = *FrmMenu->ui;

    const QString nul = QStringLiteral("MESA") + QChar(u'\0') + QStringLiteral("5");
    const QString longText = QString(1001, u'A');
    // Types `text` into the discount dialog's "Desconto em R$" and presses
    // Enter; then Cancelar.
    auto discount = [&](const QString& text) {
        QTimer::singleShot(0, FrmMenu, [text] {
            if (!FrmDesconto || !FrmDesconto->isVisible()) return;
            auto* amount = FrmDesconto->findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
            amount->setFocus();
            amount->setText(text);
            QTest::keyClick(amount, Qt::Key_Return);
            if (FrmDesconto->isVisible())
                QTest::mouseClick(FrmDesconto->findChild<QPushButton*>(QStringLiteral("CancelBtn")),
                                  Qt::LeftButton);
        });
        QTest::mouseClick(ui.SpeedButton15, Qt::LeftButton);
    };
    auto quantity = [&](const QString& text) {
        FrmMenu->focusField(ui.DBEdit6);
        ui.DBEdit6->clear();
        QTest::keyClicks(ui.DBEdit6, cola);
        QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
        ui.DBEdit8->setText(text);
        QTest::keyClick(ui.DBEdit8, Qt::Key_Return);
        FrmMenu->focusField(ui.DBEdit6);
    };
    auto card = [&](const QString& number) {
        ui.EdtNumCartao->setText(number);
        QTest::keyClick(ui.EdtNumCartao, Qt::Key_Return);
    };
    const struct Case {
        const char* what;
        QStringList typed;  // into the input boxes the step opens
        std::function<void()> step;
        const char* message;  // part of what the operator is told
    } cases[] = {
        {"desconto de 9.999.999.999.999 em R$",
         {},
         [&] { discount(QStringLiteral("9999999999999")); },
         "passa do limite de R$ 999.999,99"},
        {"desconto de -9.999.999.999.999 em R$",
         {},
         [&] { discount(QStringLiteral("-9999999999999")); },
         "O desconto não pode ser negativo."},
        {"quantidade de 9.999.999.999.999",
         {},
         [&] { quantity(QStringLiteral("9999999999999")); },
         "maior valor aceito"},
        {"sangria de 9.999.999.999.999",
         {QStringLiteral("SANGRIA"), QStringLiteral("9999999999999")},
         [&] { QTest::mouseClick(ui.SpeedSangria, Qt::LeftButton); },
         "passa do limite de R$ 999.999,99"},
        {"descrição de sangria longa",
         {QString(51, u'S')},
         [&] { QTest::mouseClick(ui.SpeedSangria, Qt::LeftButton); },
         "no máximo 50 caracteres"},
        {"descrição de sangria com caractere nulo",
         {nul, QStringLiteral("10,00")},
         [&] { QTest::mouseClick(ui.SpeedSangria, Qt::LeftButton); },
         "caractere nulo"},
        {"nome do cliente com caractere nulo",
         {nul},
         [&] { QTest::mouseClick(ui.SpeedIndicar, Qt::LeftButton); },
         "caractere nulo"},
        {"nome do cliente longo",
         {QString(256, u'C')},
         [&] { QTest::mouseClick(ui.SpeedIndicar, Qt::LeftButton); },
         "no máximo 255 caracteres"},
        {"observação da venda com caractere nulo",
         {nul},
         [&] { QTest::mouseClick(ui.BtnF1, Qt::LeftButton); },
         "caractere nulo"},
        {"observação da venda longa",
         {longText},
         [&] { QTest::mouseClick(ui.BtnF1, Qt::LeftButton); },
         "no máximo 1000 caracteres"},
        {"texto da cozinha com caractere nulo",
         {nul},
         [&] { QTest::mouseClick(ui.BtnF8, Qt::LeftButton); },
         "caractere nulo"},
        {"texto da cozinha longo",
         {QString(200, u'K')},
         [&] { QTest::mouseClick(ui.BtnF8, Qt::LeftButton); },
         "no máximo 200 caracteres"},
        {"cartão pré-pago \\", {}, [&] { card(QStringLiteral("\\")); }, "Cartão não localizado"},
        {"cartão pré-pago 12\\", {}, [&] { card(QStringLiteral("12\\")); }, "Cartão não localizado"},
        {"cartão pré-pago com caractere nulo", {}, [&] { card(nul); }, "caractere nulo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = snapshot(sale);
        dialogs.shown.clear();
        dialogs.typed = c.typed;
        c.step();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs.typed.isEmpty()) << "input boxes not opened: " << dialogs.typed.size();
        const QString told = dialogs.shown.join(u'|');
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.message))) << told.toStdString();
        EXPECT_FALSE(looksLikeServerText(told)) << told.toStdString();
        EXPECT_EQ(snapshot(sale), before);
        EXPECT_EQ(station.currentSale(), sale);
        EXPECT_FALSE(DM1->Venda.isEditing());
        EXPECT_FALSE(DM1->VendaDados.isEditing());
    }
    // The station carries on: the sale finishes with its two items.
    dialogs.shown.clear();
    EXPECT_EQ(station.receive(zvtest::PayKind::Cash), sale) << dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                           {{"PAR1", sale}})
                  .toLongLong(),
              1);
}

// The server ends every connection of a station that stands idle (as an
// administrator or a pooler does): the station's next sale goes through
// without a word about it.
TEST_F(TwoStations, ConnectionsEndedByTheServerWhileIdleAreOpenedAgain) {
    if (t.settings.engine != Engine::PostgreSQL) GTEST_SKIP() << "a SQLite file has no server";
    beThisStation();
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver station(dialogs);
    ASSERT_TRUE(station.start());
    const qint64 ended =
        t.db->scalar(
                QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname "
                               "= current_database() and pid <> pg_backend_pid()"))
            .toLongLong();
    EXPECT_GE(ended, 1);
    // The station stands idle for a moment, as between two customers.
    QTest::qWait(800);
    dialogs.shown.clear();
    station.addItem(barcodeOf("COCA-COLA LATA 350ML"), 2);
    const qint64 sale = station.currentSale();
    EXPECT_EQ(station.receive(zvtest::PayKind::Card), sale);
    EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("banco de dados")).isEmpty())
        << dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("Faturada"));
}
