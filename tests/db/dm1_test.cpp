/*
 * Starts the data module on a test database and checks how its datasets behave together, then
 * checks the starts that must fail. Sales drive their items and products drive their add-ons:
 * moving, appending or cancelling on the master reloads the detail, so the tests move one and read
 * the other. The fixture writes Vorna.udl before it creates the module, and takes down the global
 * DM1, the action log and the login state after each test. The DataModuleStart tests use no
 * fixture, because they need that file absent or wrong, and most of them expect DM1 to stay null
 * after the error.
 */
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "platform/db/db_error.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// Gives each test a running data module. Test rows go in through t.db, not through the module's
// datasets, so a dataset that is already open has to be opened again to show them.
class DataModuleTest : public ::testing::Test {
protected:
    // The connection file must exist before create(), which throws a DbError without it. A failed
    // ASSERT here keeps the test body from running on a null DM1.
    void SetUp() override {
        t.writeConnectionFile(QStringLiteral("Vorna.udl"));
        TDM1::create();
        ASSERT_NE(DM1, nullptr);
    }
    // The module, the log and the login state outlive a test object, so they are released here,
    // while t and its station folder still exist. Without the reset, the user set by one test
    // would still be logged in for the next.
    void TearDown() override {
        TDM1::destroy();
        actionLog().detach();
        loginState().reset();
    }

    qint64 newSale(const QString& cliente) {
        return t.db
            ->insert(QStringLiteral("Venda"), {{"Cliente", cliente}, {"Status", QStringLiteral("Efetuada")}})
            .toLongLong();
    }
    // An empty classFiscal is stored as null, not as an empty text.
    void newItem(qint64 sale, const QString& desc, const QString& classFiscal = {}) {
        t.db->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", sale},
                      {"Descricao", desc},
                      {"ClassFiscal", classFiscal.isEmpty() ? QVariant() : QVariant(classFiscal)}});
    }

    TestDatabase t;
};

// Runs the cursor from the first row to the end and leaves it there. Use it on a detail dataset;
// on a master it would move the current row and so change the detail rows.
QStringList column(Dataset& ds, const char* field) {
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds[QString::fromLatin1(field)].asString();
    return out;
}

}  // namespace

TEST_F(DataModuleTest, CreationOpensTheDatasetsMarkedAtLoad) {
    for (Dataset* ds : {&DM1->TabFormas, &DM1->Usuario, &DM1->CadProd, &DM1->Empresa, &DM1->TabParametros,
                        &DM1->Historico, &DM1->Receber, &DM1->NumNFCE, &DM1->CadLancBancario})
        EXPECT_TRUE(ds->isOpen()) << ds->name().toStdString();
    // Venda is opened by the tests that need it, each with its own query.
    EXPECT_FALSE(DM1->Venda.isOpen());
    EXPECT_FALSE(DM1->ICMS.isOpen());  // no screen reads it at load
    // Creating the module must also have brought the schema up to the last entry of mainSchema().
    EXPECT_EQ(schemaVersion(*DM1->Database, QString::fromLatin1(kMainSchemaModule)),
              mainSchema().back().version);
}

// Sale a has two items and sale b has one, so the item list tells which sale is current: two rows
// on a, SUCO alone on b.
TEST_F(DataModuleTest, MovingTheSaleReloadsAllItsItems) {
    const qint64 a = newSale(QStringLiteral("A")), b = newSale(QStringLiteral("B"));
    newItem(a, QStringLiteral("X-BURGUER"));
    newItem(a, QStringLiteral("BACON"), QStringLiteral("(IA)"));  // hidden command row: reloaded too
    newItem(b, QStringLiteral("SUCO"));
    DM1->Venda.open(QStringLiteral("Select * from Venda order by codigo"));
    EXPECT_EQ(column(DM1->VendaDados, "Descricao"), (QStringList{"X-BURGUER", "BACON"}));
    DM1->Venda.next();
    EXPECT_EQ(column(DM1->VendaDados, "Descricao"), QStringList{"SUCO"});
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", a}});
    EXPECT_EQ(DM1->VendaDados.recordCount(), 2);
    DM1->Venda.append();  // a new sale has no items yet
    EXPECT_EQ(DM1->VendaDados.recordCount(), 0);
    // Cancelling puts the cursor back on sale a, and its two items must come back without a new
    // open.
    DM1->Venda.cancel();
    EXPECT_EQ(DM1->VendaDados.recordCount(), 2);

    // Venda2 drives a detail of its own, VendaDados2. Both sales pass the status filter, and the
    // descending order puts b first, hence SUCO.
    DM1->Venda2.open(QStringLiteral("Select * from Venda where status <> 'Faturada' order by codigo desc"));
    EXPECT_EQ(column(DM1->VendaDados2, "Descricao"), QStringList{"SUCO"});
}

// The add-ons are filtered by product and by type, the type without regard to case: for p1,
// "Venda" and "venda" count and "Matéria" does not. OVO goes in before BACON, so the expected
// order can only come from sorting.
TEST_F(DataModuleTest, ProductAddOnsFollowTheCurrentProduct) {
    const qint64 p1 =
        t.db->insert(QStringLiteral("Cad_prod"), {{"Descricao", QStringLiteral("X-BURGUER")}}).toLongLong();
    const qint64 p2 =
        t.db->insert(QStringLiteral("Cad_prod"), {{"Descricao", QStringLiteral("SUCO")}}).toLongLong();
    for (const auto& [item, tipo, desc] : {std::tuple{p1, "Venda", "OVO"}, std::tuple{p1, "venda", "BACON"},
                                           std::tuple{p1, "Matéria", "PÃO"}, std::tuple{p2, "Venda", "GELO"}})
        t.db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", item},
                                                         {"Tipo", QString::fromUtf8(tipo)},
                                                         {"Descricao", QString::fromUtf8(desc)}});
    DM1->CadProd.open(QStringLiteral("select * from cad_prod order by indice"));
    EXPECT_EQ(column(DM1->AtacDados, "Descricao"),
              (QStringList{"BACON", "OVO"}));  // "Venda" rows, by description
    DM1->CadProd.next();
    EXPECT_EQ(column(DM1->AtacDados, "Descricao"), QStringList{"GELO"});
    DM1->CadProd.first();
    // Opening the cash-register query re-reads the add-ons of the current product.
    DM1->AtacDados.open(QStringLiteral("select * from CadAtacadoDados"));
    // All four rows, of both products and both types: the plain query has replaced the filtered
    // one, so the drop to 2 below proves a re-read.
    ASSERT_EQ(DM1->AtacDados.recordCount(), 4);
    DM1->TabAberturaCaixa.open(QStringLiteral("select * from aberturacaixa where usuario = :PAR1"),
                               {{"PAR1", notLoggedIn()}});
    EXPECT_TRUE(DM1->TabAberturaCaixa.isEmpty());
    EXPECT_EQ(DM1->AtacDados.recordCount(), 2);
    // The query found no row, and reading a field of an empty dataset must still work and not look
    // like an open register.
    EXPECT_NE(DM1->TabAberturaCaixa["Status"].asString(),
              QStringLiteral("Aberto"));  // the open-register guard
}

// Opening the datasets marked at load reads the current product's add-on
// rows once, after all of them are open, whatever they are.
TEST_F(DataModuleTest, AtLoadTheAddOnRowsAreReadOnce) {
    const qint64 p = t.db->insert(QStringLiteral("Cad_prod"), {{"Descricao", QStringLiteral("X-BURGUER")}}).toLongLong();
    t.db->insert(QStringLiteral("CadAtacadoDados"),
                 {{"CodigoItem", p}, {"Tipo", QStringLiteral("Venda")}, {"Descricao", QStringLiteral("OVO")}});
    // Belongs to p + 1, which is no product here; it would show up in the list if the rows were
    // read without the product filter.
    t.db->insert(QStringLiteral("CadAtacadoDados"),
                 {{"CodigoItem", p + 1}, {"Tipo", QStringLiteral("Venda")}, {"Descricao", QStringLiteral("GELO")}});
    // A second module on t.db, next to the one from SetUp, so that its loading can be watched from
    // the first statement on.
    TDM1 dm(t.db);
    int reads = 0;
    t.db->setStatementObserver([&](const QString& sql, const QVariantList&) {
        // Counts statements by their text, in any letter case, so a re-read counts even when it
        // returns the same rows.
        if (sql.contains(QLatin1String("from CadAtacadoDados"), Qt::CaseInsensitive)) ++reads;
    });
    dm.openAtLoad();
    // Removed before the checks, so their own reads are not counted and the lambda does not
    // outlive the counter it refers to.
    t.db->setStatementObserver({});
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(dm.CadProd.isOpen());
    EXPECT_EQ(dm.CadProd["Indice"].asInt64(), p);
    EXPECT_EQ(column(dm.AtacDados, "Descricao"), QStringList{"OVO"});
    // And they follow the product list again afterwards.
    dm.CadProd.append();
    // The appended product has no add-ons yet, so OVO must disappear from the list.
    EXPECT_TRUE(dm.AtacDados.isEmpty());
}

// Three registers exist: one closed and one open for caixa, one open for gerente. The query has to
// pick by user and by status together, which leaves a single row.
TEST_F(DataModuleTest, OpenCashRegisterOfTheUser) {
    ASSERT_TRUE(DM1->TabAberturaCaixa.isOpen());  // for "Não logado": no row
    EXPECT_TRUE(DM1->TabAberturaCaixa.isEmpty());
    EXPECT_EQ(DM1->TabAberturaCaixa["Status"].asString(), QString());
    t.db->insert(QStringLiteral("AberturaCaixa"),
                 {{"Usuario", QStringLiteral("caixa")}, {"Status", QStringLiteral("Fechado")}});
    t.db->insert(QStringLiteral("AberturaCaixa"),
                 {{"Usuario", QStringLiteral("caixa")}, {"Status", QStringLiteral("Aberto")}});
    t.db->insert(QStringLiteral("AberturaCaixa"),
                 {{"Usuario", QStringLiteral("gerente")}, {"Status", QStringLiteral("Aberto")}});
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    ASSERT_EQ(DM1->TabAberturaCaixa.recordCount(), 1);
    EXPECT_EQ(DM1->TabAberturaCaixa["Status"].asString(), QStringLiteral("Aberto"));
    EXPECT_EQ(DM1->TabAberturaCaixa["Usuario"].asString(), QStringLiteral("caixa"));
}

// The writer puts "O USUÁRIO: " and the user in front of the text, and the text brings its own
// leading space. With an empty user the two spaces meet, as the second sentence shows.
TEST_F(DataModuleTest, SystemHistorySentences) {
    DM1->writeHistory(QStringLiteral("caixa"), QStringLiteral(" SALVOU A VENDA NÚM.: 12"));
    DM1->writeHistory(QString(), QStringLiteral(" EFETUOU LOGIN"));  // a user without seller name
    DM1->writeHistory(QStringLiteral("gerente"), QStringLiteral(" ") + QString(900, u'X'));
    Dataset h(t.db, QStringLiteral("select * from HistoricoSistema order by ID"));
    h.open();
    ASSERT_EQ(h.recordCount(), 3);
    EXPECT_EQ(h["Historico"].asString(), QStringLiteral("O USUÁRIO: caixa SALVOU A VENDA NÚM.: 12"));
    // Five seconds of tolerance, since the row is stamped a moment before the clock is read here.
    EXPECT_LE(qAbs(h["Data"].asDateTime().secsTo(QDateTime::currentDateTime())), 5);
    h.next();
    EXPECT_EQ(h["Historico"].asString(), QStringLiteral("O USUÁRIO:  EFETUOU LOGIN"));
    h.next();
    // The whole sentence is cut, not just the text: the prefix with "gerente" and the space takes
    // 19 characters, so 781 of the 900 X remain.
    EXPECT_EQ(h["Historico"].asString().size(), 800);
    EXPECT_TRUE(h["Historico"].asString().startsWith(QStringLiteral("O USUÁRIO: gerente XXX")));
    EXPECT_EQ(DM1->Historico.recordCount(), 3);  // the writer never read the table
}

TEST_F(DataModuleTest, ActionLogThroughLocalUdl) {
    // Local.udl names this test's database too; the log brings its table up.
    t.writeConnectionFile(QStringLiteral("Local.udl"));
    // Nobody is logged in yet, so the sentence names "Não logado". The user is looked up at each
    // write, which is why setting it below changes the next sentence only.
    actionLog().write(QStringLiteral(" abriu o sistema"));
    loginState().user = QStringLiteral("caixa");
    actionLog().write(QStringLiteral(" excluiu a comanda: 7 Valor da comanda: 1.234,50"));
    Dataset log(t.db, QStringLiteral("select * from TabMovimento order by ID"));
    log.open();
    EXPECT_EQ(column(log, "movimento"),
              (QStringList{"O usuário Não logado abriu o sistema",
                           "O usuário caixa excluiu a comanda: 7 Valor da comanda: 1.234,50"}));
    EXPECT_LE(qAbs(log["data"].asDateTime().secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(DataModuleTest, MainScreenConnection) {
    // The very same connection object, not a second one to the same database.
    EXPECT_EQ(openMenuConnection(), DM1->Database);  // no Menu.udl: the same connection
    t.writeConnectionFile(QStringLiteral("Menu.udl"));
    auto menu = openMenuConnection();
    ASSERT_TRUE(menu);
    // With a Menu.udl the connection comes from that file; here it points at the same database,
    // and the count below shows that it can be queried.
    EXPECT_TRUE(menu->settings().sameTarget(DM1->Database->settings()));
    EXPECT_EQ(menu->scalar(QStringLiteral("select count(*) from TabFormas")).toInt(), 0);
}

TEST(DataModuleStart, MissingConnectionFileEndsStartUp) {
    TestDatabase t;  // station folder without Vorna.udl
    try {
        TDM1::create();
        FAIL() << "start-up went on without Vorna.udl";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("O arquivo de conexão Vorna.udl não foi encontrado")))
            << e.message().toStdString();
    }
    // The failed start must leave no half-made module behind in the global pointer.
    EXPECT_EQ(DM1, nullptr);
}

// A connection file naming a SQLite file that is not there (renamed, a
// wrong folder): the start is refused naming both files, and no empty
// database takes its place; the demonstration still makes its own.
TEST(DataModuleStart, AMissingDatabaseFileIsRefusedNeverCreated) {
    TestDatabase t;
    // The second name lies in a folder that does not exist, so the test also catches a start that
    // would create the folder on the way.
    for (const QString& named : {QStringLiteral("Loja.db"), QStringLiteral("dados/Loja.db")}) {
        SCOPED_TRACE(named.toStdString());
        QFile f(t.station.filePath(QStringLiteral("Vorna.udl")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Engine=SQLite;File=%1\n").arg(named).toUtf8());
        // Closed before the start so that the text is on disk when create() reads it.
        f.close();
        // The message shows the full path with the platform's separators, so the expected text is
        // converted in the same way.
        const QString path = QDir::toNativeSeparators(t.station.filePath(named));
        try {
            TDM1::create();
            FAIL() << "start-up went on with an empty database";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection);
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Vorna.udl"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("não foi encontrado"))) << e.message().toStdString();
        }
        EXPECT_EQ(DM1, nullptr);
        EXPECT_FALSE(QFile::exists(t.station.filePath(named)));
        EXPECT_FALSE(QDir(t.station.filePath(QStringLiteral("dados"))).exists());
    }
    // Made on purpose, it opens.
    Database::openFile(QStringLiteral("Vorna.udl"), Database::Missing::Create);
    // Vorna.udl still holds the name from the last round of the loop, so this open has to make the
    // folder dados as well as the file in it.
    EXPECT_TRUE(QFile::exists(t.station.filePath(QStringLiteral("dados/Loja.db"))));
}

TEST(DataModuleStart, UnreachableServerEndsStartUp) {
    TestDatabase t;
    QTcpServer probe;  // a free port with nobody listening once closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Read while the probe is still listening; after close() the port number is gone.
    const int port = probe.serverPort();
    probe.close();
    QFile f(t.station.filePath(QStringLiteral("vorna.UDL")));  // found without regard to case
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral(
            "Engine=PostgreSQL;Host=127.0.0.1;Port=%1;Database=zovar;User=caixa;Password=segredo;Timeout=3")
            .arg(port)
            .toUtf8());
    f.close();
    try {
        TDM1::create();
        FAIL() << "start-up went on without a database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar ao banco de dados")))
            << e.message().toStdString();
        // The message may describe the connection, but the password from the file must not appear
        // in it.
        EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
    }
    EXPECT_EQ(DM1, nullptr);
}

// An engine name the program does not know must be quoted back to the operator together with the
// file name. The whole message is compared, so a change in its wording fails here.
TEST(DataModuleStart, BadConnectionFileEndsStartUp) {
    TestDatabase t;
    QFile f(t.station.filePath(QStringLiteral("Vorna.udl")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Engine=Oracle;Host=x");
    f.close();
    try {
        TDM1::create();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("O arquivo de conexão Vorna.udl traz um tipo de banco desconhecido: Oracle."));
    }
}
