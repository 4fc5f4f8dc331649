// Orders from outside the counter against the online-ordering service's
// stand-in (a database with the service's tables on the PostgreSQL server of
// the test run): each waiting order taken in once with its items and
// customer and accepted once, also with two stations polling together and
// with the service going away in the middle of a poll; the app orders' timer
// (totals, kitchen tickets, the bill); the iFood orders finished in bulk;
// and the whole road through the sale screen, with the tickets at the
// printer stand-ins and the paid table order marked "Faturada" in the
// service. The service needs PostgreSQL: on SQLite these tests are skipped.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "app/demo_data.h"
#include "app/schema.h"
#include "orders/delivery_screens.h"
#include "orders/online_orders.h"
#include "orders/online_worker.h"
#include "orders/open_orders.h"
#include "orders/tables.h"
#include "payment/frm_troco.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "platform/support_log.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "support/printer_stand_in.h"
#include "support/sale_station.h"
#include "test_db.h"
#include "trickle_proxy.h"
#include "ui_frame_ifood.h"
#include "ui_frm_menu.h"

using namespace zv;
using namespace zv::orders;

namespace {

bool onPostgres() { return zvtest::testEngine() == Engine::PostgreSQL; }

// The service's database of one shop on the test server, with the tables
// of scripts/online-order-tables.sql.
class ServiceDatabase {
public:
    struct Item {
        const char* description;
        int quant;
        int unit;
    };

    ServiceDatabase() {
        static std::atomic<int> counter{0};
        settings = zvtest::pgServer();
        name = QStringLiteral("zvsvc_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        Database::open(settings)->execute(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
        settings.database = name;
        db = Database::open(settings);
        QFile f(QStringLiteral(ZV_SOURCE_DIR "/scripts/online-order-tables.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("online-order-tables.sql");
        QStringList lines;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
        for (const QString& statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty()) db->execute(statement);
    }
    ~ServiceDatabase() {
        db.reset();
        try {
            ConnectionSettings admin = settings;
            admin.database = QStringLiteral("postgres");
            Database::open(admin)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what();
        }
    }

    qint64 customer(const QString& nome, const QString& fone) {
        return db
            ->insert(QStringLiteral("cli_fornec"), {{"nome", nome},
                                                     {"fone1", fone},
                                                     {"celular", QStringLiteral("44999990000")},
                                                     {"endereco", QStringLiteral("RUA DAS FLORES")},
                                                     {"numero", QStringLiteral("120")},
                                                     {"bairro", QStringLiteral("CENTRO")},
                                                     {"cidade", QStringLiteral("MARINGÁ")}})
            .toLongLong();
    }

    // A waiting order of the kind `status2` ("Entrega", "Balcão", "Remoto").
    qint64 order(const QString& status2, const QString& cliente, qint64 codcli, double table,
                 const std::vector<Item>& items) {
        int total = 0;
        for (const Item& i : items) total += i.quant * i.unit;
        const qint64 code =
            db->insert(QStringLiteral("venda"),
                       {{"data", QDateTime::currentDateTime()},
                        {"cliente", cliente},
                        {"codcli", codcli ? QVariant(codcli) : QVariant()},
                        {"status", QStringLiteral("Aberta")},
                        {"status2", status2},
                        {"observacaocomercial", QStringLiteral("AGUARDANDO ACEITE")},
                        {"valor5", table > 0 ? QVariant(table) : QVariant()},
                        {"totalgeral", QVariant::fromValue(Currency(total))},
                        {"observacao", QStringLiteral("Sem cebola")}})
                .toLongLong();
        addItems(code, items);
        return code;
    }
    void addItems(qint64 order, const std::vector<Item>& items) {
        for (const Item& i : items)
            db->insert(QStringLiteral("vendadados"),
                       {{"codigovenda", order},
                        {"descricao", QString::fromUtf8(i.description)},
                        {"quant", QVariant::fromValue(Currency(i.quant))},
                        {"valorunit", QVariant::fromValue(Currency(i.unit))},
                        {"valortotal", QVariant::fromValue(Currency(i.quant * i.unit))}});
    }
    // The service reopens a table order: new items, or the close request.
    void reopen(qint64 order, const QString& status2) {
        db->execute(QStringLiteral("update venda set observacaocomercial = 'AGUARDANDO ACEITE', status2 = :S "
                                   "where codigo = :C"),
                    {{"S", status2}, {"C", order}});
    }
    QString column(qint64 order, const char* col) {
        return db
            ->scalar(QStringLiteral("select %1 from venda where codigo = :C").arg(QString::fromLatin1(col)),
                     {{"C", order}})
            .toString();
    }
    qint64 count(const QString& sql) { return db->scalar(sql).toLongLong(); }
    // The service's connection drops the `n`-th time a row of `table` is
    // about to change (the connection ends inside the statement).
    void dropConnectionAt(const char* table, int n) {
        const QString t = QString::fromLatin1(table);
        db->execute(QStringLiteral("create sequence cortes_%1").arg(t));
        db->execute(QStringLiteral("create function cortar_%1() returns trigger language plpgsql as $$ begin "
                                   "if nextval('cortes_%1') = %2 then perform "
                                   "pg_terminate_backend(pg_backend_pid()); end if; return new; end $$")
                        .arg(t)
                        .arg(n));
        db->execute(QStringLiteral("create trigger cortar_%1 before update on %1 for each row execute "
                                   "function cortar_%1()")
                        .arg(t));
    }
    // The service stopped (no connection taken, the open ones ended) or back.
    void setReachable(bool on) {
        ConnectionSettings admin = settings;
        admin.database = QStringLiteral("postgres");
        auto a = Database::open(admin);
        a->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(name, on ? "true" : "false"));
        if (on) {
            db = Database::open(settings);
            return;
        }
        a->execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = :N "
                                      "and pid <> pg_backend_pid()"),
                       {{"N", name}});
    }

    ConnectionSettings settings;
    QString name;
    std::shared_ptr<Database> db;
};

qint64 scalarOf(Database& db, const QString& sql, const Params& p = {}) { return db.scalar(sql, p).toLongLong(); }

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

using Item = ServiceDatabase::Item;
const std::vector<Item> kPizza{{"PIZZA CALABRESA", 1, 52}, {"COCA-COLA LATA 350ML", 2, 6}};

TEST_F(OnlineLinkTest, APollTakesInEachWaitingOrderOnceWithItsItemsAndCustomerAndAcceptsIt) {
    const qint64 maria = svc->customer(QStringLiteral("MARIA DA SILVA"), QStringLiteral("4430001111"));
    const qint64 d1 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizza);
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
    const qint64 d3 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizza);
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
    const qint64 d = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizza);
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 8, kPizza);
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
        orders.push_back(svc->order(QStringLiteral("Entrega"), QStringLiteral("CLIENTE %1").arg(i), 0, 0, kPizza));
    for (int i = 0; i < 6; ++i)
        orders.push_back(svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 20 + i, kPizza));
    for (int i = 0; i < 4; ++i)
        orders.push_back(svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, kPizza));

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
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 5, kPizza);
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
    const qint64 p = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, kPizza);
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

// ------------------------------------------------------------- through the screens

// The report printer of the station: the forms printed, by title.
class FormPrinter : public ReportPrinter {
public:
    FormPrinter() : previous_(setReportPrinter(this)) {}
    ~FormPrinter() override { setReportPrinter(previous_); }
    QStringList printerNames() override { return {QStringLiteral("Caixa")}; }
    QString defaultPrinter() override { return QStringLiteral("Caixa"); }
    void print(const ReportForm& form, const QString&) override {
        QStringList texts;
        for (const auto& line : form.header().lines())
            for (const ReportCell& c : line.cells) texts << c.text;
        printed << texts.join(QLatin1Char('|'));
    }
    void preview(const ReportForm&) override {}
    QStringList printed;

private:
    ReportPrinter* previous_;
};

class OnlineScreens : public test::SaleStation {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "o serviço de pedidos on-line roda no PostgreSQL do teste";
        SaleStation::SetUp();
        svc = std::make_unique<ServiceDatabase>();
        openRegister(QStringLiteral("caixa"));
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        // The station is pointed at the service as an installer does it.
        ConnectionSettings login = svc->settings;
        login.database.clear();
        writeConnectionFile(QStringLiteral("Zarpo.udl"), login);
        writeStationFile(QStringLiteral("ZP.txt"), svc->name.toUtf8());
        writeStationFile(QStringLiteral("HostZP.txt"),
                         QStringLiteral("%1, %2").arg(svc->settings.host).arg(svc->settings.port).toUtf8());
        writeStationFile(QStringLiteral("VerMob.tvk"));
        writeStationFile(QStringLiteral("PrintMob.tvk"));
        writeStationFile(QStringLiteral("Alerta.wav"));
        // The shop's product for what the service's items do not name.
        writeStationFile(QString::fromLatin1(kOnlineProductFile), "4");
        ASSERT_TRUE(kitchen.ok() && bar.ok());
        FrmMenu = new TFrmMenu();
        FrmMenu->playAlert = [this] { ++alerts; };
        FrmMenu->FormShow();
        FrmMenu->currentSale().startFresh();
        ASSERT_TRUE(linkSettles());
        FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando2"))->setText(kitchen.address());
        FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando3"))->setText(bar.address());
        FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando4"))->setText(dir.filePath(QStringLiteral("p3.prn")));
    }
    void TearDown() override {
        if (!onPostgres()) return;
        EXPECT_BOOKS_BALANCE(db);
        FrmTroco = nullptr;
        SaleStation::TearDown();
        svc.reset();
    }
    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    qint64 localOf(qint64 remote) {
        return count(QStringLiteral("select Venda from PedidosImportados where Chave = :K"),
                     {{"K", QStringLiteral("V%1").arg(remote)}});
    }
    // Waits for the poll timer to take in `n` more local sales, and for the
    // screen to have taken what the poll brought.
    bool pollTakesIn(qint64 before, int n) {
        FrmMenu->TimerZarpo->setInterval(20);
        const bool taken = QTest::qWaitFor(
            [&] { return count(QStringLiteral("select count(*) from PedidosImportados where Tipo <> 'Item'")) >= before + n; },
            10000);
        FrmMenu->TimerZarpo->setInterval(15000);
        return linkSettles() && taken;
    }
    // Waits for the link's thread to end its jobs and the screen to take
    // their outcome.
    bool linkSettles() {
        return QTest::qWaitFor([&] { return !FrmMenu->onlineLink || FrmMenu->onlineLink->pending() == 0; }, 20000);
    }
    // One poll, as the timer runs it, and its outcome on the screen.
    void pollNow() {
        FrmMenu->TimerZarpoTimer();
        EXPECT_TRUE(linkSettles());
    }

    std::unique_ptr<ServiceDatabase> svc;
    test::PrinterStandIn kitchen;
    test::PrinterStandIn bar;
    FormPrinter forms;
    int alerts = 0;
};

TEST_F(OnlineScreens, OrdersArriveWithinAPollPrintAndThePaidTableIsInvoicedInTheService) {
    // The link came on with the screen (ZP.txt): the shop is open there.
    EXPECT_TRUE(ui().CHZP->isChecked());
    EXPECT_FALSE(FrmMenu->LbLog->isVisibleTo(FrmMenu)) << FrmMenu->LbLog->text().toStdString();
    EXPECT_TRUE(FrmMenu->TimerZarpo->isActive());
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from empresa where status = 'Aberto'")), 1);
    EXPECT_TRUE(FrmMenu->Timer2->isActive());
    FrmMenu->Timer2->stop();  // run by hand below

    const qint64 joao = svc->customer(QStringLiteral("JOÃO PEREIRA"), QStringLiteral("4433334444"));
    const qint64 d = svc->order(QStringLiteral("Entrega"), QStringLiteral("JOÃO PEREIRA"), joao, 0, kPizza);
    const qint64 p = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 9,
                                {{"X-BURGUER", 2, 18}, {"SUCO DE LARANJA 500ML", 1, 9}});
    test::ScriptedDialogs script;
    ASSERT_TRUE(pollTakesIn(0, 3));
    FrmMenu->TimerZarpo->setInterval(15000);
    EXPECT_EQ(alerts, 3);
    EXPECT_TRUE(FrmMenu->PnZarpo->isVisibleTo(FrmMenu));
    for (qint64 code : {d, p, t}) EXPECT_EQ(svc->column(code, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    // The customer copy of the delivery, with the customer taken over.
    ASSERT_EQ(forms.printed.size(), 1);
    EXPECT_TRUE(forms.printed[0].contains(QStringLiteral("ENTREGA - Zarpo"))) << forms.printed[0].toStdString();
    EXPECT_TRUE(forms.printed[0].contains(QStringLiteral("RUA DAS FLORES")));
    EXPECT_TRUE(forms.printed[0].contains(QStringLiteral("JOÃO PEREIRA")));

    // The alert opens the page of the last kind taken in: the pickup.
    FrmMenu->Label129Click();
    EXPECT_EQ(ui().PageControl2->currentWidget(), ui().TabSheet9);
    EXPECT_FALSE(FrmMenu->PnZarpo->isVisibleTo(FrmMenu));
    EXPECT_GE(FrmMenu->retirada->rowOf(localOf(p)), 0);
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    EXPECT_GE(FrmMenu->entregas->rowOf(localOf(d)), 0);

    // The app-order timer sends the table order's items to the kitchen and the bar.
    FrmMenu->Timer2Timer();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    EXPECT_TRUE(QString::fromLatin1(kitchen.jobs()[0]).contains(QStringLiteral("X-BURGUER")));
    EXPECT_TRUE(QString::fromLatin1(bar.jobs()[0]).contains(QStringLiteral("SUCO DE LARANJA")));
    const qint64 table = localOf(t);
    EXPECT_EQ(db->scalar(QStringLiteral("select Status2 from Venda where Codigo = :C"), {{"C", table}}).toString(),
              QStringLiteral("Mesa"));

    // The table asks for its bill through the service.
    svc->reopen(t, QStringLiteral("Remoto - fechar"));
    pollNow();
    FrmMenu->Timer2Timer();
    ASSERT_EQ(forms.printed.size(), 2);
    EXPECT_TRUE(forms.printed[1].contains(QStringLiteral("FECHAMENTO MESA")));
    EXPECT_EQ(kitchen.jobs().size(), 1u);  // nothing printed twice

    // Paid at the counter: the service's order becomes "Faturada".
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", table}});
    FrmMenu->SQL();
    FrmMenu->CalcularClick();
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Cancel, QStringLiteral("Imprimir as fichas?"));
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TFrmTroco*>(QApplication::activeModalWidget());
        if (!form) return;
        poll.stop();
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        lines.edit();
        lines["Valor"].setCurrency(Currency(45));
        lines.post();
        QTimer::singleShot(0, form, [form] { form->ConfirmaNovoClick(); });
    });
    poll.start();
    FrmMenu->SalvarClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select Status from Venda where Codigo = :C"), {{"C", table}}).toString(),
              QStringLiteral("Faturada"));
    EXPECT_TRUE(linkSettles());
    EXPECT_EQ(svc->column(t, "status"), QStringLiteral("Faturada"));

    // Switched off: the shop is closed in the service and ZP.txt is gone.
    ui().CHZP->click();
    EXPECT_FALSE(FrmMenu->TimerZarpo->isActive());
    EXPECT_TRUE(linkSettles());
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from empresa where status = 'Fechado'")), 1);
    EXPECT_FALSE(stationFile(QStringLiteral("ZP.txt")));
}

// The cashier has the payment form open: the poll goes on, takes the order
// in, accepts it in the service and sounds; the alert waits for the form to
// close and is shown then.
TEST_F(OnlineScreens, OrdersAreTakenInWhileADialogIsOpenAndTheAlertWaitsForIt) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Timer2->stop();
    const qint64 joao = svc->customer(QStringLiteral("JOÃO PEREIRA"), QStringLiteral("4433334444"));
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("X-SALADA"), Currency(1), Currency(21));
    FrmMenu->SQL();
    FrmMenu->CalcularClick();
    const qint64 order = svc->order(QStringLiteral("Entrega"), QStringLiteral("JOÃO PEREIRA"), joao, 0, kPizza);
    bool takenUnderTheForm = false;
    bool alertWaited = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TFrmTroco*>(QApplication::activeModalWidget());
        if (!form) return;
        poll.stop();
        FrmMenu->TimerZarpo->setInterval(20);
        takenUnderTheForm = QTest::qWaitFor(
            [&] { return svc->column(order, "observacaocomercial") == QLatin1String("PEDIDO ACEITO") && alerts > 0; },
            10000);
        EXPECT_GE(localOf(order), 1);
        EXPECT_EQ(alerts, 1);
        alertWaited = !FrmMenu->PnZarpo->isVisibleTo(FrmMenu);
        FrmMenu->TimerZarpo->setInterval(15000);
        form->reject();
    });
    poll.start();
    FrmMenu->SalvarClick();
    EXPECT_TRUE(takenUnderTheForm);
    EXPECT_TRUE(alertWaited);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FrmMenu->PnZarpo->isVisibleTo(FrmMenu); }, 2000));
    EXPECT_EQ(FrmMenu->LbStatus->text(), QStringLiteral("Entrega"));
}

// A service that trickles its answers (a byte every 2 s) never freezes the
// counter: the poll runs on the link's thread while the screen goes on
// taking its events, and it ends at the link's deadline with a Portuguese
// message in the footer; with the network sound again the next poll takes
// the order in.
TEST_F(OnlineScreens, ATricklingServiceNeverFreezesTheCounter) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Timer2->stop();
    zvtest::TrickleProxy proxy(svc->settings.host, svc->settings.port);
    ASSERT_GT(proxy.port(), 0);
    ui().CHZP->click();  // off, and on again through the proxy
    ASSERT_TRUE(linkSettles());
    ui().MemoHostZP->setText(QStringLiteral("127.0.0.1, %1").arg(proxy.port()));
    ui().CHZP->click();
    ASSERT_TRUE(linkSettles());
    ASSERT_TRUE(ui().CHZP->isChecked());
    EXPECT_FALSE(FrmMenu->LbLog->isVisibleTo(FrmMenu)) << FrmMenu->LbLog->toolTip().toStdString();
    const qint64 order =
        svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});

    proxy.trickle(true);
    FrmMenu->TimerZarpoTimer();
    ASSERT_GT(FrmMenu->onlineLink->pending(), 0);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 20; }, 5000));
    EXPECT_GT(FrmMenu->onlineLink->pending(), 0) << "the poll is still waiting on the service";
    FrmMenu->TimerZarpoTimer();  // a tick meanwhile starts no second poll
    EXPECT_EQ(FrmMenu->onlineLink->pending(), 1);
    ASSERT_TRUE(linkSettles());
    EXPECT_TRUE(FrmMenu->LbLog->isVisibleTo(FrmMenu));
    EXPECT_TRUE(FrmMenu->LbLog->toolTip().contains(QStringLiteral("não respondeu no prazo")))
        << FrmMenu->LbLog->toolTip().toStdString();
    EXPECT_EQ(localOf(order), 0);

    proxy.trickle(false);
    pollNow();
    EXPECT_GE(localOf(order), 1);
    EXPECT_FALSE(FrmMenu->LbLog->isVisibleTo(FrmMenu)) << FrmMenu->LbLog->toolTip().toStdString();
    ui().CHZP->click();
    EXPECT_TRUE(linkSettles());
}

// The threads of this process named `name`.
int threadsNamed(const QByteArray& name) {
    int n = 0;
    const QFileInfoList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& t : tasks) {
        QFile comm(t.filePath() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++n;
    }
    return n;
}

// The program closed during a poll stalled on the service: the link's
// worker ends within its bound (not at the link's deadline, nor never on a
// link without one), and says so in the support log; the poll left behind
// ends by itself once the link does, and its thread with it.
TEST_F(OnlineScreens, ClosingDuringAStalledPollEndsWithinItsBound) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Timer2->stop();
    auto proxy = std::make_unique<zvtest::TrickleProxy>(svc->settings.host, svc->settings.port, 60000);
    ASSERT_GT(proxy->port(), 0);
    ui().CHZP->click();  // off, and on again through the proxy
    ASSERT_TRUE(linkSettles());
    ui().MemoHostZP->setText(QStringLiteral("127.0.0.1, %1").arg(proxy->port()));
    ui().CHZP->click();
    ASSERT_TRUE(linkSettles());
    svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const int before = threadsNamed("pedidos on-line");
    ASSERT_GE(before, 1);

    proxy->trickle(true);  // the service stops answering
    FrmMenu->TimerZarpoTimer();
    QTest::qWait(500);
    ASSERT_GT(FrmMenu->onlineLink->pending(), 0) << "the poll waits on the service";
    QFile::remove(supportLogFile());
    QElapsedTimer closing;
    closing.start();
    FrmMenu->onlineLink.reset();  // as the screen's end does
    EXPECT_LT(closing.elapsed(), (kOnlineStopSeconds + 1) * 1000);
    QFile log(supportLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("não terminou em 3 s"));

    // The link drops: what was left behind ends, and its thread.
    proxy.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadsNamed("pedidos on-line") < before; }, 20000));
}

// One bad order never stops the others. Among good orders: one whose note
// holds a NUL character, one whose item note does not fit, one whose item is
// no product of the shop, one with a negative quantity. The good ones are
// taken in and accepted; each bad one waits whole in the service, is set
// aside and named once, in the footer and in the support log, and the next
// polls pass over it (an order arriving meanwhile is taken in). Touched,
// the footer lists them with their reasons; the one whose product the shop
// then names, asked for again, is taken in by the next poll; one the service
// mends is taken in without being asked for.
TEST_F(OnlineScreens, BadOrdersAreSetAsideNamedOnceAndNeverStopTheOthers) {
    test::ScriptedDialogs script;
    FrmMenu->Timer2->stop();
    QFile::remove(supportLogFile());
    QFile::remove(stationPath(QString::fromLatin1(kOnlineProductFile)));
    svc->db->execute(QStringLiteral("alter table vendadados alter column classfiscal type varchar(1000)"));
    const qint64 good1 = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const qint64 nul = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 tooLong =
        svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 negative = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 6, {{"SUCO", 1, 9}});
    const qint64 good2 = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 5, {{"SUCO", 1, 9}});
    const qint64 noProduct =
        svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"PRATO DO DIA", 1, 30}});
    const qint64 good3 = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BACON", 1, 24}});
    // Every item names a product of the shop by its code, but one.
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = '1'"));
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = 'Z-99' where codigovenda = :C"),
                     {{"C", noProduct}});
    const QString note = QStringLiteral("SEM CEBOLA, ") + QString(288, QLatin1Char('X'));
    svc->db->execute(QStringLiteral("update vendadados set classfiscal = :T where codigovenda = :C"),
                     {{"T", note}, {"C", tooLong}});
    svc->db->execute(QStringLiteral("update vendadados set quant = -1 where codigovenda = :C"), {{"C", negative}});
    // The service keeps an order's note as bytes, which can hold a NUL.
    svc->db->execute(QStringLiteral("alter table venda alter column observacao type bytea using "
                                    "convert_to(observacao, 'UTF8')"));
    svc->db->execute(QStringLiteral("update venda set observacao = convert_to('Sem', 'UTF8') || decode('00', 'hex') "
                                    "|| convert_to(' cebola', 'UTF8') where codigo = :C"),
                     {{"C", nul}});

    const std::vector<qint64> bad{nul, tooLong, negative, noProduct};
    const std::vector<qint64> good{good1, good2, good3};
    ASSERT_TRUE(pollTakesIn(0, 3));
    for (const qint64 o : good) EXPECT_EQ(svc->column(o, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO")) << o;
    for (const qint64 o : bad) {
        EXPECT_EQ(svc->column(o, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE")) << o;
        EXPECT_EQ(localOf(o), 0) << o;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where ClassFiscal like 'SEM CEBOLA, %'")), 0);

    // Named in the footer, each by its number, and once in the support log.
    auto footer = [&] { return FrmMenu->LbSeparados->isVisibleTo(FrmMenu) ? FrmMenu->LbSeparados->text() : QString(); };
    for (const qint64 o : bad) EXPECT_TRUE(footer().contains(QString::number(o))) << footer().toStdString();
    auto logged = [&](qint64 o) {
        QFile log(supportLogFile());
        if (!log.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(log.readAll())
            .split(QLatin1Char('\n'))
            .filter(QStringLiteral("O pedido %1 do Zarpo foi separado").arg(o));
    };
    const std::map<qint64, QString> reasons{
        {nul, QStringLiteral("a observação contém um caractere nulo")},
        {tooLong, QStringLiteral("a observação de um item tem 300 caracteres e aqui cabem 200")},
        {negative, QStringLiteral("a quantidade de um item não é um valor aceito")},
        {noProduct, QStringLiteral("o item \"PRATO DO DIA\" tem o código \"Z-99\", que não é de nenhum produto da loja")}};
    for (const auto& [o, reason] : reasons) {
        const QStringList lines = logged(o);
        ASSERT_EQ(lines.size(), 1) << o;
        EXPECT_TRUE(lines[0].contains(reason)) << lines[0].toStdString();
    }
    EXPECT_TRUE(script.shown().isEmpty()) << "nothing stops the cashier";

    // The next polls pass over them and take in what arrives.
    const qint64 good4 = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = '1' where codigovenda = :C"), {{"C", good4}});
    pollNow();
    pollNow();
    EXPECT_GT(localOf(good4), 0);
    for (const auto& [o, reason] : reasons) EXPECT_EQ(logged(o).size(), 1) << o;
    for (const qint64 o : bad) EXPECT_EQ(localOf(o), 0) << o;

    // The shop names its product for what the catalogue does not know; the
    // footer, touched, lists the orders, and that one is asked for again.
    writeStationFile(QString::fromLatin1(kOnlineProductFile), "4");
    script.answerText(QStringLiteral("Pedido %1").arg(noProduct), DialogButton::Ok,
                      QStringLiteral("Pedidos do Zarpo separados"))
        .answer(DialogButton::Ok, QStringLiteral("será buscado de novo"));
    QTest::mouseClick(FrmMenu->LbSeparados, Qt::LeftButton);
    ASSERT_EQ(script.shown().size(), 2);
    const DialogRequest& list = script.shown()[0].request;
    EXPECT_EQ(list.choices.size(), 4);
    for (const auto& [o, reason] : reasons) {
        EXPECT_TRUE(list.choices.contains(QStringLiteral("Pedido %1").arg(o))) << o;
        EXPECT_TRUE(list.text.contains(QStringLiteral("O pedido %1 do Zarpo foi separado: %2").arg(o).arg(reason)))
            << list.text.toStdString();
    }
    EXPECT_TRUE(list.text.contains(QStringLiteral("Corrija-o no Zarpo")));
    EXPECT_FALSE(footer().contains(QString::number(noProduct))) << footer().toStdString();
    // The service mends the note that did not fit.
    svc->db->execute(QStringLiteral("update vendadados set classfiscal = 'SEM CEBOLA' where codigovenda = :C"),
                     {{"C", tooLong}});
    pollNow();
    EXPECT_GT(localOf(noProduct), 0);
    EXPECT_GT(localOf(tooLong), 0);
    EXPECT_EQ(svc->column(noProduct, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    EXPECT_EQ(localOf(nul), 0);
    EXPECT_EQ(localOf(negative), 0);
    EXPECT_TRUE(footer().contains(QString::number(nul)) && footer().contains(QString::number(negative)))
        << footer().toStdString();
    EXPECT_FALSE(footer().contains(QString::number(tooLong))) << footer().toStdString();
}

TEST_F(OnlineScreens, IfoodOrdersAppearOnTheirPagePrintAndAreFinishedInBulk) {
    db->insert(QStringLiteral("TabFormas"), {{"FormaPGTO", QStringLiteral("IFood")}, {"Tipo", QStringLiteral("VISTA")}});
    // As the marketplace's program writes them.
    std::vector<qint64> orders;
    for (const char* who : {"ANA", "BRUNO"}) {
        const qint64 s = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                              {"Status2", QStringLiteral("IFOOD")},
                                                              {"Cliente", QString::fromLatin1(who)},
                                                              {"Data", QDateTime::currentDateTime()},
                                                              {"TotalGeral", QVariant::fromValue(Currency(36))}})
                             .toLongLong();
        addItem(s, QStringLiteral("X-BURGUER"), Currency(2), Currency(36));
        orders.push_back(s);
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Impressão enviada"))
        .answer(DialogButton::Ok,
                QStringLiteral("Essa ação finalizará todas as comandas abertas de entrega. Continuar mesmo?"))
        .answer(DialogButton::Ok, QStringLiteral("Processo concluido"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet11);
    ASSERT_EQ(DM1->Venda2.recordCount(), 2);
    FrmMenu->ifood->DBGrid5CellClick(FrmMenu->ifood->rowOf(orders[1]));
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), orders[1]);
    FrmMenu->ifood->ui->SpeedButton51->click();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    EXPECT_TRUE(QString::fromLatin1(kitchen.jobs()[0]).contains(QStringLiteral("X-BURGUER")));
    EXPECT_EQ(script.shown().back().request.text, QStringLiteral("Impressão enviada"));

    FrmMenu->ifood->ui->SpeedButton50->click();
    EXPECT_EQ(script.shown().back().request.text, QStringLiteral("Processo concluido"));
    EXPECT_EQ(DM1->Venda2.recordCount(), 0);
    for (qint64 s : orders) {
        EXPECT_EQ(db->scalar(QStringLiteral("select Status from Venda where Codigo = :C"), {{"C", s}}).toString(),
                  QStringLiteral("Faturada"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :C and FormaPGTO = 'IFood' "
                                       "and Valor = 36"),
                        {{"C", s}}),
                  1);
    }
}

}  // namespace

// Anyone can place an online order: its text reaches the kitchen's printer
// as text. A customer name carrying the drawer's command bytes and the
// receipt markup's drawer tag prints as characters, and the ticket's bytes
// hold no command but the layout's own.
TEST_F(OnlineScreens, AnOrderNamedWithPrinterCommandsPrintsThemAsText) {
    FrmMenu->Timer2->stop();
    const QString hostile = QString::fromUtf8("ANA\x1bp0\x19\xc3\xba\x10\x14\x01\x1dVB</abre_gaveta>");
    const qint64 t = svc->order(QStringLiteral("Remoto"), hostile, 0, 7, {{"X-BURGUER", 1, 18}});
    test::ScriptedDialogs script;
    ASSERT_TRUE(pollTakesIn(0, 1));
    FrmMenu->TimerZarpo->setInterval(15000);
    EXPECT_EQ(svc->column(t, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    FrmMenu->Timer2Timer();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const QByteArray job = kitchen.jobs()[0];
    EXPECT_TRUE(job.contains("ANA p0 \xfa    VB</abre_gaveta>")) << job.toStdString();
    for (const char* command : {"\x1bp", "\x10\x14", "\x19", "\x01", "\x1dVB"})
        EXPECT_FALSE(job.contains(command)) << command;
}
