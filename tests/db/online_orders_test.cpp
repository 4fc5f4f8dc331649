// Orders from outside the counter against the online-ordering service's
// stand-in (tests/db/online_service.h): each waiting order taken in once
// with its items and customer and accepted once, also with two stations
// polling together and with the service going away in the middle of a poll;
// only an order's own columns taken; numbers out of range refused; the app
// orders' timer (totals, kitchen tickets, the bill); the iFood orders
// finished in bulk. The screens' road is in online_screens_test.cpp.
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "app/demo_data.h"
#include "online_service.h"
#include "orders/online_orders.h"
#include "orders/open_orders.h"
#include "orders/tables.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "test_db.h"

using namespace zv;
using namespace zv::orders;
using namespace zvtest;

namespace {

class OnlineLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "o serviço de pedidos on-line roda no PostgreSQL do teste";
        svc = std::make_unique<ServiceDatabase>();
        // The shop's product for what the service's items do not name.
        ASSERT_TRUE(writeStationFile(QString::fromLatin1(kOnlineProductFile), "4"));
    }
    void TearDown() override {
        if (svc) {
            EXPECT_BOOKS_BALANCE(local.db);
        }
        QFile::remove(stationPath(QString::fromLatin1(kOnlineProductFile)));
    }
    ConnectionSettings link() const {
        ConnectionSettings s = svc->settings;
        s.connectTimeout = kOnlineLinkTimeoutSeconds;
        return s;
    }
    qint64 localSaleOf(qint64 remote, const QString& mark = QStringLiteral("V")) {
        return scalarOf(*local.db, QStringLiteral("select Venda from PedidosImportados where Chave = :K"),
                        {{"K", mark + QString::number(remote)}});
    }
    QString localColumn(qint64 sale, const char* col) {
        return local.db
            ->scalar(QStringLiteral("select %1 from Venda where Codigo = :C").arg(QString::fromLatin1(col)),
                     {{"C", sale}})
            .toString();
    }
    qint64 items(qint64 sale) {
        return scalarOf(*local.db, QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"),
                        {{"C", sale}});
    }

    zvtest::TestDatabase local{zvtest::Content::MainSchemaAndDemo};
    std::unique_ptr<ServiceDatabase> svc;
};

TEST_F(OnlineLinkTest, APollTakesInEachWaitingOrderOnceWithItsItemsAndCustomerAndAcceptsIt) {
    const qint64 maria = svc->customer(QStringLiteral("MARIA DA SILVA"), QStringLiteral("4430001111"));
    const qint64 d1 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    const qint64 d2 = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 12,
                                {{"X-BURGUER", 2, 18}, {"SUCO DE LARANJA 500ML", 1, 9}});
    const qint64 p1 = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const qint64 p2 = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BACON", 1, 24}});

    OnlineLink linkA(local.db);
    linkA.open(link());
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from empresa where status = 'Aberto'")), 1);

    const QDateTime late(QDate::currentDate(), QTime(23, 30));
    PollReport r = linkA.poll(late);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.imported, 4);  // both deliveries, the table order, one pickup
    EXPECT_EQ(r.sounds, 4);
    EXPECT_TRUE(r.alert);
    EXPECT_EQ(r.lastKind, QStringLiteral("Retirada"));
    EXPECT_EQ(r.deliveryToPrint, localSaleOf(d2));  // the last delivery of the poll

    const qint64 s1 = localSaleOf(d1);
    ASSERT_GT(s1, 0);
    EXPECT_EQ(localColumn(s1, "Status"), QStringLiteral("Aberta"));
    EXPECT_EQ(localColumn(s1, "Status2"), QStringLiteral("Entrega"));
    EXPECT_EQ(localColumn(s1, "StatusEntrega"), QStringLiteral("Em preparo"));
    EXPECT_EQ(localColumn(s1, "ObservacaoComercial"), QStringLiteral("ZARPO"));
    EXPECT_EQ(localColumn(s1, "Cliente"), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(localColumn(s1, "Observacao"), QStringLiteral("Sem cebola"));
    EXPECT_EQ(localColumn(s1, "CFOP"), QStringLiteral("5102"));
    EXPECT_EQ(localColumn(s1, "HoraEntrada"), QStringLiteral("23:30:00"));
    EXPECT_EQ(localColumn(s1, "PrevisaoSaida"), QStringLiteral("00:10:00"));  // past midnight
    EXPECT_EQ(items(s1), 2);
    EXPECT_EQ(items(localSaleOf(d2)), 1);
    const qint64 st = localSaleOf(t);
    EXPECT_EQ(localColumn(st, "Status2"), QStringLiteral("Remoto"));
    EXPECT_EQ(localColumn(st, "ObservacaoComercial"), QString::number(t));
    EXPECT_EQ(localColumn(st, "Valor5").toDouble(), 12);
    EXPECT_EQ(localColumn(st, "Mesa"), QStringLiteral("12"));
    EXPECT_EQ(items(st), 2);
    EXPECT_EQ(localColumn(localSaleOf(p1), "Status2"), QStringLiteral("Balcão"));
    EXPECT_EQ(localSaleOf(p2), 0);  // one pickup a poll
    // The customer taken over once; CONSUMIDOR is never looked up.
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Cli_fornec where Nome = 'MARIA DA SILVA'")), 1);
    EXPECT_EQ(r.deliveryCustomer, 0);  // the copy is of the walk-in customer's delivery

    for (qint64 code : {d1, d2, p1}) {
        EXPECT_EQ(svc->column(code, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO")) << code;
        EXPECT_EQ(svc->column(code, "status2") == QStringLiteral("Mesa"), false);
    }
    EXPECT_EQ(svc->column(t, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    EXPECT_EQ(svc->column(t, "status2"), QStringLiteral("Mesa"));
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from vendadados where campo = '*'")), 2);
    EXPECT_EQ(svc->column(p2, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE"));

    // The next polls: the second pickup, then nothing; a second delivery of
    // the same customer brings no second customer.
    const qint64 d3 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    r = linkA.poll();
    EXPECT_EQ(r.imported, 2);
    EXPECT_GT(localSaleOf(p2), 0);
    EXPECT_EQ(r.deliveryToPrint, localSaleOf(d3));
    EXPECT_EQ(r.deliveryCustomer,
              scalarOf(*local.db, QStringLiteral("select ID from Cli_fornec where Nome = 'MARIA DA SILVA'")));
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Cli_fornec where Nome = 'MARIA DA SILVA'")), 1);
    r = linkA.poll();
    EXPECT_EQ(r.imported, 0);
    EXPECT_FALSE(r.alert);
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Venda where ObservacaoComercial = 'ZARPO'")), 5);

    // A table order reopened with new items, then with the close request.
    svc->addItems(t, {{"COCA-COLA LATA 350ML", 1, 6}});
    svc->reopen(t, QStringLiteral("Remoto"));
    local.db->execute(QStringLiteral("update Venda set Status2 = 'Mesa' where Codigo = :C"), {{"C", st}});
    r = linkA.poll();
    EXPECT_EQ(r.reopened, 1);
    EXPECT_EQ(r.sounds, 0);
    EXPECT_EQ(items(st), 3);
    EXPECT_EQ(localColumn(st, "Status2"), QStringLiteral("Remoto"));
    EXPECT_EQ(svc->column(t, "status2"), QStringLiteral("Mesa"));
    svc->reopen(t, QStringLiteral("Remoto - fechar"));
    r = linkA.poll();
    EXPECT_EQ(items(st), 3);  // no item copied twice
    EXPECT_EQ(localColumn(st, "Status2"), QStringLiteral("Remoto - Fechar"));

    linkA.close();
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from empresa where status = 'Fechado'")), 1);
    EXPECT_FALSE(linkA.connected());
}

// One bad value never stops the poll: a customer's name holding a NUL (the
// service keeps it as bytes) is read inside the step that sets the order
// aside, so the orders around it come in and it is named once, with what
// is wrong; a number the service mends (a quantity of -1, a decimal
// column) makes the order another one, taken in by the next poll.
TEST_F(OnlineLinkTest, ABadValueOfAnOrderOrItsCustomerSetsOnlyThatOrderAsideUntilMended) {
    const qint64 maria = svc->customer(QStringLiteral("MARIA DA SILVA"), QStringLiteral("4430001111"));
    const qint64 good1 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    const qint64 nul = svc->order(QStringLiteral("Entrega"), QStringLiteral("JOSE"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 negative =
        svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const qint64 good2 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    svc->db->execute(QStringLiteral("alter table venda alter column cliente type bytea using "
                                    "convert_to(cliente, 'UTF8')"));
    svc->db->execute(QStringLiteral("update venda set cliente = convert_to('JO', 'UTF8') || decode('00', 'hex') || "
                                    "convert_to('SE', 'UTF8') where codigo = :C"),
                     {{"C", nul}});
    svc->db->execute(QStringLiteral("update vendadados set quant = -1 where codigovenda = :C"), {{"C", negative}});

    OnlineLink l(local.db);
    l.open(link());
    std::map<QString, QString> said;
    for (int poll = 0; poll < 3; ++poll) {
        const PollReport r = l.poll();
        EXPECT_EQ(r.error, QString()) << poll;
        if (poll == 0) {
            EXPECT_EQ(r.imported, 2);
        }
        for (const SetAsideOrder& o : r.setAsideNow) {
            EXPECT_FALSE(said.count(o.order)) << "said twice: " << o.order.toStdString();
            said[o.order] = o.reason;
        }
    }
    EXPECT_GT(localSaleOf(good1), 0);
    EXPECT_GT(localSaleOf(good2), 0);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[QString::number(nul)], QStringLiteral("o nome do cliente contém um caractere nulo, que não pode ser gravado"));
    // The reason shows the value as the service holds it.
    EXPECT_EQ(said[QString::number(negative)], QStringLiteral("a quantidade de um item não é um valor aceito (\"-1\")"));
    EXPECT_EQ(localSaleOf(nul), 0);
    EXPECT_EQ(localSaleOf(negative), 0);
    EXPECT_EQ(svc->column(nul, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE"));

    // The service mends the quantity, then the name: each order comes in.
    svc->db->execute(QStringLiteral("update vendadados set quant = 1 where codigovenda = :C"), {{"C", negative}});
    PollReport r = l.poll();
    EXPECT_EQ(r.imported, 1);
    EXPECT_GT(localSaleOf(negative), 0);
    EXPECT_EQ(items(localSaleOf(negative)), 1);
    EXPECT_EQ(localSaleOf(nul), 0);
    svc->db->execute(QStringLiteral("update venda set cliente = convert_to('JOSE', 'UTF8') where codigo = :C"),
                     {{"C", nul}});
    r = l.poll();
    EXPECT_EQ(r.imported, 1);
    EXPECT_GT(localSaleOf(nul), 0);
    EXPECT_EQ(localColumn(localSaleOf(nul), "Cliente"), QStringLiteral("JOSE"));
    EXPECT_EQ(svc->column(nul, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    ASSERT_TRUE(r.setAside.has_value());
    EXPECT_TRUE(r.setAside->empty());
}

// A number the service uses again, for another order after the first was
// taken in, is another order: taken in as a new sale, not accepted unseen
// as the one taken before. Two waiting orders under one number (their
// items cannot be told apart, and one accept would accept both) are set
// aside together, named once, and neither is accepted.
TEST_F(OnlineLinkTest, AnOrderNumberUsedAgainIsNeverAcceptedUnseen) {
    const qint64 first = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, kPizzaOrder);
    OnlineLink l(local.db);
    l.open(link());
    EXPECT_EQ(l.poll().imported, 1);
    const qint64 firstSale = localSaleOf(first);
    ASSERT_GT(firstSale, 0);
    // The service drops its copy of the order and gives its number to a new one.
    svc->db->execute(QStringLiteral("delete from vendadados where codigovenda = :C"), {{"C", first}});
    svc->db->execute(QStringLiteral("delete from venda where codigo = :C"), {{"C", first}});
    const qint64 other = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BACON", 3, 24}});
    svc->db->execute(QStringLiteral("update vendadados set codigovenda = :F where codigovenda = :O"),
                     {{"F", first}, {"O", other}});
    svc->db->execute(QStringLiteral("update venda set codigo = :F where codigo = :O"), {{"F", first}, {"O", other}});
    PollReport r = l.poll();
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.accepted, 1);
    const qint64 again = scalarOf(*local.db, QStringLiteral("select max(Venda) from PedidosImportados where Chave like :K"),
                                  {{"K", QStringLiteral("V%1#%").arg(first)}});
    ASSERT_GT(again, 0);
    EXPECT_NE(again, firstSale);
    EXPECT_EQ(items(again), 1);
    EXPECT_EQ(localColumn(again, "TotalGeral").toDouble(), 72);
    EXPECT_EQ(items(firstSale), 2);  // the first sale as it was
    EXPECT_EQ(svc->column(first, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    // Polled again (the accept lost, say): the same order, taken in once.
    svc->db->execute(QStringLiteral("update venda set observacaocomercial = 'AGUARDANDO ACEITE' where codigo = :C"),
                     {{"C", first}});
    r = l.poll();
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(r.accepted, 1);

    // Two waiting orders under one number.
    svc->db->execute(QStringLiteral("alter table venda drop constraint venda_pkey"));
    const qint64 twin = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"SUCO", 1, 9}});
    const qint64 second = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    EXPECT_EQ(svc->db->execute(QStringLiteral("update venda set codigo = :T where codigo = :O"),
                               {{"T", twin}, {"O", second}}),
              1);
    svc->db->execute(QStringLiteral("update vendadados set codigovenda = :T where codigovenda = :O"),
                     {{"T", twin}, {"O", second}});
    ASSERT_EQ(svc->count(QStringLiteral("select count(*) from venda where codigo = %1").arg(twin)), 2);
    int named = 0;
    for (int poll = 0; poll < 2; ++poll) {
        r = l.poll();
        EXPECT_EQ(r.imported, 0);
        for (const SetAsideOrder& o : r.setAsideNow) {
            EXPECT_EQ(o.order, QString::number(twin));
            EXPECT_TRUE(o.reason.contains(QStringLiteral("mais de um pedido"))) << o.reason.toStdString();
            ++named;
        }
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(localSaleOf(twin), 0);
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from venda where codigo = %1 and "
                                        "observacaocomercial = 'AGUARDANDO ACEITE'")
                             .arg(twin)),
              2);
}

// A table order the service opens again after its sale here was done with
// (cancelled, paid): nothing is added to the finished sale; the order is
// set aside, named once, and the other orders go on coming in.
TEST_F(OnlineLinkTest, ATableOrderReopenedAfterItsSaleWasDoneWithNeverTouchesThatSale) {
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 9, {{"SUCO", 1, 9}});
    OnlineLink l(local.db);
    l.open(link());
    EXPECT_EQ(l.poll().imported, 1);
    const qint64 sale = localSaleOf(t);
    ASSERT_GT(sale, 0);
    local.db->execute(QStringLiteral("update Venda set Status = 'Cancelada' where Codigo = :C"), {{"C", sale}});
    svc->addItems(t, {{"COCA-COLA LATA 350ML", 1, 6}});
    svc->reopen(t, QStringLiteral("Remoto"));
    const qint64 d = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    int named = 0;
    for (int poll = 0; poll < 2; ++poll) {
        const PollReport r = l.poll();
        EXPECT_EQ(r.error, QString()) << poll;
        for (const SetAsideOrder& o : r.setAsideNow) {
            EXPECT_EQ(o.order, QString::number(t));
            ++named;
        }
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(items(sale), 1);
    EXPECT_GT(localSaleOf(d), 0);
}

// The service's row is the service's: of an order only its own data comes
// in (the customer, the note, the items and their prices, the table). A row
// that also carries the shop's columns (a note's file pointing at the
// station's key, a key, a number, a status, stock and ticket marks, a
// customer's credit) brings none of them: the sale's note file, key and
// number stay the station's own, and the sale names the customer taken
// over here, not the service's id.
TEST_F(OnlineLinkTest, AnOrderBringsOnlyItsOwnColumns) {
    svc->db->execute(QStringLiteral(
        "alter table venda add column localxml2 varchar(800), add column localxml varchar(800), "
        "add column chavenfe varchar(60), add column numnfce integer, add column protocolonfe varchar(60), "
        "add column notacompleta text, add column status3 varchar(11), add column estacao varchar(100), "
        "add column numero10 varchar(10), add column transmitido varchar(3)"));
    svc->db->execute(QStringLiteral("alter table vendadados add column estoque varchar(1), add column statusficha "
                                    "varchar(50), add column numficha varchar(30), add column fichasbaixadas "
                                    "integer, add column operador varchar(100)"));
    svc->db->execute(QStringLiteral("alter table cli_fornec add column credito double precision, add column "
                                    "creditopromocao numeric(19,4), add column pontos integer, add column status "
                                    "varchar(20)"));
    const QString keyFile = stationPath(QStringLiteral("certificado.pfx"));
    ASSERT_TRUE(writeStationFile(QStringLiteral("certificado.pfx"), "CHAVE PRIVADA DA LOJA"));
    const qint64 maria = svc->customer(QStringLiteral("MARIA DA SILVA"), QStringLiteral("4430001111"));
    svc->db->execute(QStringLiteral("update cli_fornec set credito = 500, creditopromocao = 300, pontos = 99, "
                                    "status = 'Liberado' where id = :I"),
                     {{"I", maria}});
    // The service's id is the id of another customer of the shop.
    ASSERT_GT(scalarOf(*local.db, QStringLiteral("select count(*) from Cli_fornec where ID = :I"), {{"I", maria}}), 0);
    const qint64 d = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 8, kPizzaOrder);
    for (const qint64 o : {d, t}) {
        svc->db->execute(QStringLiteral("update venda set localxml2 = :F, localxml = :F, chavenfe = :K, numnfce = 77, "
                                        "protocolonfe = '135240000000001', notacompleta = '<NFe/>', status3 = "
                                        "'FINALIZADO', estacao = 'OUTRA', numero10 = '1', transmitido = 'Sim' "
                                        "where codigo = :C"),
                         {{"F", keyFile}, {"K", QString(44, QLatin1Char('3'))}, {"C", o}});
        svc->db->execute(QStringLiteral("update vendadados set estoque = 'S', statusficha = 'Impresso', numficha = "
                                        "'9', fichasbaixadas = 2, operador = 'ZARPO' where codigovenda = :C"),
                         {{"C", o}});
    }

    OnlineLink l(local.db);
    l.open(link());
    const PollReport r = l.poll();
    EXPECT_EQ(r.error, QString());
    EXPECT_TRUE(r.setAsideNow.empty());
    for (const qint64 o : {d, t}) {
        SCOPED_TRACE(o);
        const qint64 sale = localSaleOf(o);
        ASSERT_GT(sale, 0);
        for (const char* col : {"LocalXML2", "LocalXML", "ChaveNFE", "NumNFCE", "ProtocoloNFE", "NotaCompleta",
                                "Status3", "Estacao", "Numero10", "Transmitido"})
            EXPECT_EQ(localColumn(sale, col), QString()) << col;
        EXPECT_EQ(localColumn(sale, "Observacao"), QStringLiteral("Sem cebola"));
        EXPECT_EQ(localColumn(sale, "TotalGeral").toDouble(), 64);
        EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C and "
                                                     "(Estoque is not null or StatusFicha is not null or NumFicha "
                                                     "is not null or FichasBaixadas is not null or Operador is not "
                                                     "null)"),
                           {{"C", sale}}),
                  0);
        EXPECT_EQ(items(sale), 2);
    }
    const qint64 sale = localSaleOf(d);
    const qint64 taken = scalarOf(*local.db, QStringLiteral("select ID from Cli_fornec where Nome = 'MARIA DA SILVA'"));
    EXPECT_NE(taken, maria);
    EXPECT_EQ(localColumn(sale, "CodCli").toLongLong(), taken);
    EXPECT_EQ(localColumn(localSaleOf(t), "CodCli"), QString());
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Cli_fornec where ID = :I and Credito is null "
                                                 "and CreditoPromocao is null and Pontos is null and Status is null"),
                       {{"I", taken}}),
              1);
    QFile::remove(keyFile);
}

// The service's numbers are checked before they become a sale: a table
// order whose table is NaN, infinite, negative or beyond any table waits in
// the service with a message, and a price that is no number is left out;
// the good orders of the same poll go in.
// Every item taken in names a product of the shop, so that its note is
// valid: the product whose code the service gives, else the shop's product
// for online sales that the station's setting names.
TEST_F(OnlineLinkTest, EveryItemTakenInCarriesAProductOfTheShop) {
    ASSERT_TRUE(writeStationFile(QString::fromLatin1(kOnlineProductFile), "4"));
    const qint64 o = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {});
    auto item = [&](const char* code, const char* description) {
        svc->db->insert(QStringLiteral("vendadados"), {{"codigovenda", o},
                                                       {"codigoproduto", QString::fromLatin1(code)},
                                                       {"descricao", QString::fromLatin1(description)},
                                                       {"quant", QVariant::fromValue(Currency(1))},
                                                       {"valorunit", QVariant::fromValue(Currency(10))},
                                                       {"valortotal", QVariant::fromValue(Currency(10))}});
    };
    item("8", "CERVEJA");
    item("Z-77", "PRATO DO DIA");
    svc->db->execute(QStringLiteral("update venda set totalgeral = 20 where codigo = :C"), {{"C", o}});
    OnlineLink l(local.db);
    l.open(link());
    EXPECT_EQ(l.poll(QDateTime(QDate::currentDate(), QTime(23, 30))).error, QString());
    const qint64 sale = localSaleOf(o);
    ASSERT_GT(sale, 0);
    QSqlQuery q = local.db->run(QStringLiteral("select p.Codigo from VendaDados d left join Cad_prod p on "
                                               "cast(p.Indice as varchar(20)) = d.CodigoProduto where d.CodigoVenda = :C "
                                               "order by d.CodigoItem"),
                                {{"C", sale}});
    std::vector<qint64> products;
    while (q.next()) products.push_back(q.value(0).toLongLong());
    EXPECT_EQ(products, (std::vector<qint64>{8, 4}));
    QFile::remove(stationPath(QString::fromLatin1(kOnlineProductFile)));
}

// An item's total is its quantity times its price: an order whose item
// says otherwise (10 × 5,00 for 49,99, or for 50,01) waits in the service,
// set aside with what is wrong; the order whose item adds up is taken in
// and owes its items.
TEST_F(OnlineLinkTest, AnItemWhoseTotalIsNotItsQuantityTimesItsPriceSetsTheOrderAside) {
    const struct {
        const char* total;  // the item's total as the service wrote it
        bool taken;
    } cases[] = {{"49.99", false}, {"50.01", false}, {"50.00", true}};
    std::vector<qint64> orders;
    for (const auto& c : cases) {
        const qint64 o = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"SUCO", 10, 5}});
        svc->db->execute(QStringLiteral("update vendadados set valortotal = cast(:T as numeric) where codigovenda = :C"),
                         {{"T", QString::fromLatin1(c.total)}, {"C", o}});
        orders.push_back(o);
    }
    OnlineLink l(local.db);
    l.open(link());
    const PollReport r = l.poll(QDateTime(QDate::currentDate(), QTime(20, 0)));
    EXPECT_EQ(r.error, QString());
    std::map<QString, QString> reasons;
    for (const SetAsideOrder& o : r.setAsideNow) reasons[o.order] = o.reason;
    for (size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(cases[i].total);
        const QString code = QString::number(orders[i]);
        if (cases[i].taken) {
            const qint64 sale = localSaleOf(orders[i]);
            ASSERT_GT(sale, 0);
            EXPECT_EQ(reasons.count(code), 0u);
            EXPECT_EQ(Dialect::readDecimal(local.db->scalar(
                                               QStringLiteral("select sum(ValorTotal) from VendaDados where "
                                                              "CodigoVenda = :C"),
                                               {{"C", sale}}))
                          .orZero(),
                      Currency(50));
            continue;
        }
        EXPECT_EQ(localSaleOf(orders[i]), 0);
        EXPECT_EQ(svc->column(orders[i], "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE"));
        ASSERT_EQ(reasons.count(code), 1u);
        EXPECT_TRUE(reasons[code].contains(QStringLiteral("e 10 × R$ 5,00 são R$ 50,00"))) << reasons[code].toStdString();
    }
    l.close();
}

TEST_F(OnlineLinkTest, NumbersOutOfRangeNeverBecomeATableOrAnAmount) {
    const qint64 good = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 12, {{"X-BURGUER", 1, 18}});
    const qint64 noQuantity =
        svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 14, {{"X-BURGUER", 1, 18}});
    std::vector<qint64> bad;
    for (const char* v : {"NaN", "Infinity", "-Infinity", "1e300", "-5", "10000.2"}) {
        const qint64 code = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 3, {{"SUCO", 1, 9}});
        svc->db->execute(QStringLiteral("update venda set valor5 = cast(:V as double precision) where codigo = :C"),
                         {{"V", QString::fromLatin1(v)}, {"C", code}});
        bad.push_back(code);
    }
    svc->db->execute(QStringLiteral("update vendadados set quant = 'NaN' where codigovenda = :C"),
                     {{"C", noQuantity}});

    OnlineLink linkA(local.db);
    linkA.open(link());
    const PollReport r = linkA.poll();
    EXPECT_EQ(r.error, QString());
    const qint64 sale = localSaleOf(good);
    ASSERT_GT(sale, 0);
    EXPECT_EQ(localColumn(sale, "Mesa"), QStringLiteral("12"));
    EXPECT_EQ(items(sale), 1);
    // Each bad one waits whole in the service; those the poll reads as
    // table orders (a number above 0) are set aside with their reason, the
    // negative ones are no table order to read.
    std::map<QString, QString> reasons;
    for (const SetAsideOrder& o : r.setAsideNow) reasons[o.order] = o.reason;
    EXPECT_EQ(reasons.size(), 5u);
    for (const int i : {0, 1, 3, 5}) EXPECT_EQ(reasons.count(QString::number(bad[i])), 1u) << i;
    EXPECT_TRUE(reasons[QString::number(noQuantity)].startsWith(QStringLiteral("a quantidade de um item não é")))
        << reasons[QString::number(noQuantity)].toStdString();
    bad.push_back(noQuantity);
    for (const qint64 code : bad) {
        EXPECT_EQ(localSaleOf(code), 0) << code;
        EXPECT_EQ(svc->column(code, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE"));
    }
    EXPECT_TRUE(reasons[QString::number(bad[0])].startsWith(QStringLiteral("o número da mesa (")))
        << reasons[QString::number(bad[0])].toStdString();
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Venda where Mesa like '-%'")), 0);
    linkA.close();
}

// A number the service wrote as text is held to the same range as one it
// stored as a number: "nan", "inf" or "1e300" in a text column of the
// service never becomes a quantity or a price here.
TEST(OnlineImport, NumbersReadFromTextKeepTheRange) {
    const struct {
        QVariant value;
        FieldKind kind;
        bool kept;
    } cases[] = {
        {QStringLiteral("nan"), FieldKind::Float, false},
        {QStringLiteral("inf"), FieldKind::Float, false},
        {QStringLiteral("-1e300"), FieldKind::Float, false},
        {QStringLiteral("99999999999999999"), FieldKind::Integer, false},
        {QStringLiteral("99999999999999.99"), FieldKind::Decimal, false},
        {QStringLiteral("2.5"), FieldKind::Float, true},
        {QStringLiteral("7"), FieldKind::Integer, true},
        {QStringLiteral("18.90"), FieldKind::Decimal, true},
        {QVariant(std::nan("")), FieldKind::Float, false},
        {QVariant(1e13), FieldKind::Integer, false},
        {QVariant(3.0), FieldKind::Integer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const auto v = importedValue(c.value, c.kind, 0, QStringLiteral("VendaDados"), QStringLiteral("Quant"));
        EXPECT_EQ(v.has_value(), c.kept) << (v ? v->toString().toStdString() : std::string());
    }
}

TEST_F(OnlineLinkTest, TwoStationsPollingAtOnceTakeEachOrderInExactlyOnce) {
    std::vector<qint64> orders;
    for (int i = 0; i < 12; ++i)
        orders.push_back(svc->order(QStringLiteral("Entrega"), QStringLiteral("CLIENTE %1").arg(i), 0, 0, kPizzaOrder));
    for (int i = 0; i < 6; ++i)
        orders.push_back(svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 20 + i, kPizzaOrder));
    for (int i = 0; i < 4; ++i)
        orders.push_back(svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, kPizzaOrder));

    std::atomic<int> imported{0};
    std::atomic<int> failures{0};
    auto station = [&] {
        try {
            std::shared_ptr<Database> db = local.connect();
            OnlineLink l(db);
            l.open(link());
            for (int i = 0; i < 12; ++i) {
                const PollReport r = l.poll();
                if (!r.error.isEmpty()) ++failures;
                imported += r.imported;
            }
        } catch (const std::exception&) {
            ++failures;
        }
    };
    std::thread a(station), b(station);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(imported.load(), 22);
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from venda where observacaocomercial = 'PEDIDO ACEITO'")), 22);
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Venda where Status = 'Aberta'")), 22);
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from VendaDados")), 44);
    for (qint64 o : orders) {
        const qint64 s = localSaleOf(o);
        EXPECT_GT(s, 0) << o;
        EXPECT_EQ(items(s), 2) << o;
    }
}

TEST_F(OnlineLinkTest, TheServiceGoingAwayMidPollLeavesNoHalfOrderAndTheNextPollCompletesIt) {
    const qint64 d = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0,
                                {{"X-BURGUER", 1, 18}, {"X-SALADA", 1, 21}, {"X-BACON", 1, 24}});
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 5, kPizzaOrder);
    OnlineLink l(local.db);
    l.open(link());
    // The connection drops as the delivery is being accepted: its sale is
    // committed here with every item, the service still has it waiting.
    svc->dropConnectionAt("venda", 1);
    PollReport r = l.poll();
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(l.connected());
    const qint64 s = localSaleOf(d);
    ASSERT_GT(s, 0);
    EXPECT_EQ(items(s), 3);
    EXPECT_EQ(svc->column(d, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE"));
    EXPECT_EQ(localSaleOf(t), 0);

    r = l.poll();
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.imported, 1);  // the table order; the delivery was in already
    EXPECT_EQ(svc->column(d, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    EXPECT_EQ(scalarOf(*local.db, QStringLiteral("select count(*) from Venda where Status2 = 'Entrega'")), 1);
    EXPECT_EQ(items(s), 3);

    // New items of the table order: the connection drops as they are marked
    // copied in the service; they are in once, and marked at the next poll.
    const qint64 st = localSaleOf(t);
    svc->addItems(t, {{"X-BURGUER", 1, 18}, {"X-SALADA", 1, 21}});
    svc->reopen(t, QStringLiteral("Remoto"));
    svc->dropConnectionAt("vendadados", 1);
    r = l.poll();
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(items(st), 4);
    r = l.poll();
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(items(st), 4);
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from vendadados where campo is null")), 3);  // the delivery's
    EXPECT_EQ(svc->column(t, "status2"), QStringLiteral("Mesa"));

    // The service stopped: the poll says so within its bound; back, the
    // waiting order comes in.
    const qint64 p = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, kPizzaOrder);
    svc->setReachable(false);
    r = l.poll();
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(localSaleOf(p), 0);
    svc->setReachable(true);
    r = l.poll();
    EXPECT_EQ(r.error, QString());
    EXPECT_GT(localSaleOf(p), 0);

    // A paid table order: marked "Faturada" at once, or, with the service
    // away, said and marked by a later poll.
    svc->setReachable(false);
    EXPECT_THROW(l.markInvoiced(st), DbError);
    svc->setReachable(true);
    EXPECT_NE(svc->column(t, "status"), QStringLiteral("Faturada"));
    r = l.poll();
    EXPECT_EQ(r.invoiced, 1);
    EXPECT_EQ(svc->column(t, "status"), QStringLiteral("Faturada"));
    EXPECT_EQ(l.poll().invoiced, 0);
    // A delivery of the service ("ZARPO") is not marked.
    l.markInvoiced(s);
    EXPECT_EQ(svc->column(d, "status"), QStringLiteral("Aberta"));
}

// ------------------------------------------------------------- app orders

class AppOrders : public ::testing::Test {
protected:
    void SetUp() override {
    }
    void TearDown() override { EXPECT_BOOKS_BALANCE(t.db); }
    qint64 order(const QString& status2, const QString& mesa, double valor5) {
        const qint64 s = t.db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                                 {"Status2", status2},
                                                                 {"Mesa", mesa},
                                                                 {"Valor5", valor5},
                                                                 {"Cliente", QStringLiteral("CONSUMIDOR")}})
                               .toLongLong();
        t.db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", s},
                                                    {"Descricao", QStringLiteral("PIZZA CALABRESA")},
                                                    {"Quant", QVariant::fromValue(Currency(1))},
                                                    {"ValorUnit", QVariant::fromValue(Currency(100))},
                                                    {"ValorTotal", QVariant::fromValue(Currency(100))}});
        return s;
    }
    QString col(qint64 s, const char* c) {
        return t.db->scalar(QStringLiteral("select %1 from Venda where Codigo = :C").arg(QString::fromLatin1(c)),
                            {{"C", s}})
            .toString();
    }
    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
};

TEST_F(AppOrders, ATickRecomputesTotalsSendsNewItemsAndPrintsTheAskedBillOnce) {
    const qint64 a = order(QStringLiteral("Remoto"), QStringLiteral(" 12 "), 0);
    t.db->execute(QStringLiteral("update Venda set DescontoReal = 5, Valor12 = 0, DescontoCento = 10 where Codigo = :C"),
                  {{"C", a}});
    const qint64 b = order(QStringLiteral("Remoto"), QStringLiteral("varanda"), 0);
    const qint64 c = order(QStringLiteral("Remoto - Fechar"), QStringLiteral("7"), 7);
    const qint64 d = order(QStringLiteral("Mesa"), QStringLiteral("8"), 8);
    std::vector<qint64> bills;
    bool failBill = true;
    auto bill = [&](qint64 s) {
        bills.push_back(s);
        if (failBill) throw ReportError("Impressora desligada");
    };
    TicketStation st = ticketStationFromFiles();
    // A bill that fails is asked again at the next tick.
    EXPECT_THROW(appOrdersTick(*t.db, st, false, bill), ReportError);
    EXPECT_EQ(col(c, "Status2"), QStringLiteral("Remoto - Fechar"));
    failBill = false;
    const AppOrdersReport r = appOrdersTick(*t.db, st, false, bill);
    EXPECT_EQ(r.bills, 1);
    EXPECT_EQ(r.sent, 0);  // the first tick sent both before the bill failed
    EXPECT_EQ(bills, (std::vector<qint64>{c, c}));
    EXPECT_EQ(Dialect::normalize(t.db->scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :C"),
                                              {{"C", a}}),
                                 FieldKind::Decimal)
                  .value<Currency>(),
              Currency(85));
    EXPECT_EQ(col(a, "Valor5").toDouble(), 12);
    EXPECT_EQ(col(b, "Valor5").toDouble(), 0);  // not a number: stays, the items still go
    for (qint64 s : {a, b, c}) EXPECT_EQ(col(s, "Status2"), QStringLiteral("Mesa")) << s;
    EXPECT_EQ(col(d, "Status2"), QStringLiteral("Mesa"));
    EXPECT_EQ(appOrdersTick(*t.db, st, false, bill).bills, 0);  // nothing left
}

// ------------------------------------------------------------- iFood

TEST_F(AppOrders, FinishingAllIfoodOrdersPaysThoseWithAnIfoodMethodAndKeepsTheOthersListed) {
    t.db->insert(QStringLiteral("TabFormas"), {{"FormaPGTO", QStringLiteral("IFOOD ONLINE")}, {"Tipo", QStringLiteral("VISTA")}});
    auto ifoodOrder = [&](Currency total) {
        const qint64 s = order(QStringLiteral("IFOOD"), QString(), 0);
        // The order's item is what it costs: the books hold the money to the goods.
        t.db->execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :C"),
                      {{"T", QVariant::fromValue(total)}, {"C", s}});
        t.db->execute(QStringLiteral("update VendaDados set ValorUnit = :T, ValorTotal = :T where CodigoVenda = :C"),
                      {{"T", QVariant::fromValue(total)}, {"C", s}});
        return s;
    };
    const qint64 a = ifoodOrder(*Currency::parseBR("58,90"));
    const qint64 b = ifoodOrder(Currency(30));
    ensurePaymentRows(*t.db, b);
    t.db->execute(QStringLiteral("update pagamentos set Valor = 30 where NumVenda = :C and FormaPGTO = 'IFOOD ONLINE'"),
                  {{"C", b}});
    Dataset list(t.db);
    loadIfoodOrders(list);
    EXPECT_EQ(list.recordCount(), 2);
    const FinishOutcome out = finishIfoodOrders(*t.db, {a, b}, QStringLiteral("caixa"));
    EXPECT_EQ(out.finished, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(col(a, "Status"), QStringLiteral("Faturada"));
    EXPECT_EQ(col(a, "FormaPGTO"), QStringLiteral("IFood"));
    EXPECT_EQ(Dialect::normalize(t.db->scalar(QStringLiteral("select Valor from pagamentos where NumVenda = :C "
                                                             "and FormaPGTO = 'IFOOD ONLINE'"),
                                              {{"C", a}}),
                                 FieldKind::Decimal)
                  .value<Currency>(),
              *Currency::parseBR("58,90"));
    loadIfoodOrders(list);
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list["Codigo"].asInt64(), b);
    EXPECT_EQ(scalarOf(*t.db, QStringLiteral("select count(*) from HistoricoSistema where Historico = "
                                              "'O USUÁRIO: caixa SALVOU UMA VENDA'")),
              2);
    EXPECT_EQ(finishIfoodOrders(*t.db, {}, QStringLiteral("caixa")).finished, 0);
}

}  // namespace
