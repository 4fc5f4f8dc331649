/*
 * Runs the station's schema steps against fresh test databases and compares what the database then
 * reports with what the steps declare. Most tests call ensureMainSchema, which brings a database
 * to the last version of mainSchema(); the others pass migrate a list of their own, either cut
 * short to stand for an older database, extended by a further step, or made to fail. A test of an
 * upgrade first migrates with the short list, writes its rows, and only then runs the full list,
 * because the later steps have to find those rows. Table descriptions are remembered per database
 * object, so some tests forget them before looking again.
 */
#include <gtest/gtest.h>

#include "platform/core/currency.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station/schema.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// Maps a declared column type to the kind a reader of the table sees. Two pairs fold together,
// Identity with Integer and LongText with Text, so the kind alone cannot tell them apart; the
// identity flag is compared separately for that reason.
FieldKind kindOf(ColumnType t) {
    switch (t) {
        case ColumnType::Identity:
        case ColumnType::Integer:
            return FieldKind::Integer;
        case ColumnType::Text:
        case ColumnType::LongText:
            return FieldKind::Text;
        case ColumnType::Decimal:
            return FieldKind::Decimal;
        case ColumnType::Float:
            return FieldKind::Float;
        case ColumnType::DateTime:
            return FieldKind::DateTime;
        case ColumnType::Blob:
            return FieldKind::Blob;
    }
    // Reached only by a value outside the listed types. With no default label, a compiler that
    // warns about unhandled enumerators can point here when a type is added.
    return FieldKind::Unknown;
}

}  // namespace

TEST(Schema, CreatesEveryTableAndColumn) {
    TestDatabase t;
    // An untouched database must answer 0 rather than fail, even though nothing has been created
    // in it yet.
    EXPECT_EQ(schemaVersion(*t.db, QString::fromLatin1(kMainSchemaModule)), 0);
    const int version = ensureMainSchema(*t.db);
    // Relies on the steps being listed in ascending order, the last one holding the highest
    // version.
    EXPECT_EQ(version, mainSchema().back().version);
    EXPECT_EQ(schemaVersion(*t.db, QString::fromLatin1(kMainSchemaModule)), version);
    int tables = 0;
    for (const SchemaStep& step : mainSchema())
        for (const TableDef& table : step.tables) {
            SCOPED_TRACE(table.name.toStdString());
            ++tables;
            const TableInfo& info = t.db->tableInfo(table.name);
            ASSERT_TRUE(info.exists);
            for (const ColumnDef& c : table.columns) {
                SCOPED_TRACE(c.name.toStdString());
                const ColumnInfo* col = info.column(c.name);
                // Stops the test here, since the checks below dereference the pointer.
                ASSERT_NE(col, nullptr);
                EXPECT_EQ(col->kind, kindOf(c.type));
                // Only Text has its declared length compared; the sizes of the other types are
                // left unchecked.
                if (c.type == ColumnType::Text) {
                    EXPECT_EQ(col->size, c.size);
                }
                EXPECT_EQ(col->identity, c.type == ColumnType::Identity);
            }
            // Every table can be read and written by its key.
            EXPECT_FALSE(info.keyColumns().isEmpty());
        }
    // A lower bound, so new tables do not break the test. The counter goes up once per table entry
    // in a step, so a table that two steps name counts twice.
    EXPECT_GE(tables, 39);
    // The loop above takes its expectations from the schema list itself and would not notice a
    // table dropped from that list. These names, and the columns below, are written out to catch
    // that.
    for (const char* must :
         {"Venda", "VendaDados", "pagamentos", "TabFormas", "Cad_usu", "Cli_fornec", "Cad_prod", "Cad_func",
          "Entregador", "Bairro", "temporario", "HistoricoSistema"})
        EXPECT_TRUE(t.db->tableExists(QString::fromLatin1(must))) << must;
    EXPECT_NE(t.db->tableInfo(QStringLiteral("Cad_usu")).column(QStringLiteral("SenhaHash")), nullptr);
    EXPECT_NE(t.db->tableInfo(QStringLiteral("Cli_fornec")).column(QStringLiteral("RG-InscEst")), nullptr);
    for (const char* c :
         {"CodCli", "Fone", "Celular", "Endereco", "PontoRef", "Bairro", "Cidade", "HoraSaida",
          "ComissaoVendedor", "Entregador", "Troco", "VTroco", "Valor5", "Comanda", "StatusEntrega"})
        EXPECT_NE(t.db->tableInfo(QStringLiteral("Venda")).column(QString::fromLatin1(c)), nullptr) << c;
}

// The descriptions read at once, as the data module reads them at start-up,
// are the ones read table by table (a name of no table: none).
TEST(Schema, TableDescriptionsReadAtOnceAreTheOnesReadOneByOne) {
    TestDatabase t;
    ensureMainSchema(*t.db);
    QStringList names;
    for (const SchemaStep& step : mainSchema())
        for (const TableDef& table : step.tables) names << table.name;
    // Two awkward names join the list: one of no table, and the first table again in upper case,
    // which must give the same description as a lone read of that spelling.
    names << QStringLiteral("NaoHaEstaTabela") << names.first().toUpper();
    auto atOnce = t.connect();
    int statements = 0;
    atOnce->setStatementObserver([&](const QString&, const QVariantList&) { ++statements; });
    atOnce->readTableInfos(names);
    // One statement for the whole list is required on PostgreSQL only; the count on other engines
    // is not checked.
    if (atOnce->engine() == Engine::PostgreSQL) {
        EXPECT_EQ(statements, 1);
    }
    // Counting starts over, so the 0 expected after the loop covers just the lookups in it, the
    // absent table and the upper-case name included.
    statements = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const TableInfo& read = atOnce->tableInfo(name);
        const TableInfo& alone = t.db->tableInfo(name);
        EXPECT_EQ(read.exists, alone.exists);
        // The loop indexes both lists with the same i, so unequal lengths must stop the test.
        // Comparing by position also requires the same column order.
        ASSERT_EQ(read.columns.size(), alone.columns.size());
        for (std::size_t i = 0; i < read.columns.size(); ++i) {
            const ColumnInfo &a = read.columns[i], &b = alone.columns[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.kind, b.kind) << a.name.toStdString();
            EXPECT_EQ(a.size, b.size) << a.name.toStdString();
            EXPECT_EQ(a.identity, b.identity) << a.name.toStdString();
            EXPECT_EQ(a.key, b.key) << a.name.toStdString();
        }
    }
    EXPECT_EQ(statements, 0);  // all known already
    EXPECT_FALSE(atOnce->tableExists(QStringLiteral("NaoHaEstaTabela")));
}

TEST(Schema, RunningAgainKeepsData) {
    TestDatabase t;
    ensureMainSchema(*t.db);
    t.db->insert(QStringLiteral("TabFormas"),
                 {{"FormaPGTO", QStringLiteral("DINHEIRO")}, {"Tipo", QStringLiteral("VISTA")}});
    ensureMainSchema(*t.db);
    auto other = t.connect();  // a second station starting later
    ensureMainSchema(*other);
    // One row after three runs: a run that recreated the table would leave 0, and one that added
    // rows of its own would leave more.
    EXPECT_EQ(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM TabFormas")).toInt(), 1);
}

TEST(Schema, ALaterStepOnlyAdds) {
    TestDatabase t;
    // A database that another program created: the table with fewer columns and a row.
    t.db->execute(QStringLiteral(
        "CREATE TABLE Cad_usu (Usuario VARCHAR(15) PRIMARY KEY, Senha VARCHAR(15), Tipo VARCHAR(13))"));
    t.db->execute(QStringLiteral(
        "INSERT INTO Cad_usu (Usuario, Senha, Tipo) VALUES ('velho', 'abc', 'Administrador')"));
    ensureMainSchema(*t.db);
    Dataset ds(t.db, QStringLiteral("select * from Cad_usu"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds["Senha"].asString(), QStringLiteral("abc"));  // untouched
    EXPECT_TRUE(ds["SenhaHash"].isNull());                     // added, empty
    EXPECT_TRUE(ds.hasField(QStringLiteral("Estoque")));

    // A further version adds a table and a column to an existing one.
    std::vector<SchemaStep> steps = mainSchema();
    // The version is taken from the end of the list, so the test still holds when mainSchema()
    // grows. Cad_usu is named again with just its new column, which must be added beside the
    // existing ones.
    steps.push_back({steps.back().version + 1,
                     QStringLiteral("teste"),
                     {{QStringLiteral("Cad_usu"), {text("Novo", 10)}, {}, {}},
                      {QStringLiteral("TabelaNova"), {identity("ID"), text("X", 5)}, {}, {}}},
                     nullptr});
    EXPECT_EQ(migrate(*t.db, QString::fromLatin1(kMainSchemaModule), steps), steps.back().version);
    EXPECT_TRUE(t.db->tableExists(QStringLiteral("TabelaNova")));
    // Opened again so that "select *" picks up the column added since the first opening.
    ds.open();
    EXPECT_TRUE(ds.hasField(QStringLiteral("Novo")));
    EXPECT_EQ(ds["Usuario"].asString(), QStringLiteral("velho"));
    // The current list finds nothing to do on the newer database.
    EXPECT_EQ(ensureMainSchema(*t.db), steps.back().version);
}

TEST(Schema, AFailedStepLeavesNothing) {
    TestDatabase t;
    // The step declares a table and also runs a function whose query fails on a table that does
    // not exist. The table and the version number must both be undone with it.
    std::vector<SchemaStep> steps{
        {1,
         QStringLiteral("falha"),
         {{QStringLiteral("Primeira"), {identity("ID")}, {}, {}}},
         [](Database& db) { db.execute(QStringLiteral("SELECT * FROM NaoExiste")); }}};
    EXPECT_THROW(migrate(*t.db, QStringLiteral("teste"), steps), DbError);
    // Drops the remembered descriptions, so the check below does not rest on one kept from the
    // failed run.
    t.db->forgetTables();
    EXPECT_FALSE(t.db->tableExists(QStringLiteral("Primeira")));
    EXPECT_EQ(schemaVersion(*t.db, QStringLiteral("teste")), 0);
}

TEST(Schema, ActionLogDatabase) {
    TestDatabase t;
    EXPECT_EQ(ensureActionLogSchema(*t.db), 1);
    EXPECT_TRUE(t.db->tableExists(QStringLiteral("TabMovimento")));
    EXPECT_FALSE(t.db->tableExists(QStringLiteral("Venda")));
}

// A database whose tabs got their advances in their money discount: the
// step that counts advances from their own rows takes them out of the
// discount of the tabs still open, and leaves received tabs alone.
TEST(Schema, AdvancesLeaveTheDiscountOfTheOpenTabs) {
    TestDatabase t;
    std::vector<SchemaStep> before;
    // Stops short of version 14, leaving that step and the later ones for ensureMainSchema to run
    // once the rows exist.
    for (const SchemaStep& s : mainSchema())
        if (s.version < 14) before.push_back(s);
    migrate(*t.db, QString::fromLatin1(kMainSchemaModule), before);
    // The rows an older program left (its advances inside the discount).
    t.db->setGuarded(false);
    // Inserts a sale and returns its generated code. Amounts are Brazilian text such as "25,00",
    // and the parse result is dereferenced unchecked, so they must be valid.
    auto tab = [&](const char* status, const char* discount) {
        return t.db
            ->insert(QStringLiteral("Venda"), {{"Status", QString::fromLatin1(status)},
                                               {"DescontoReal", QVariant::fromValue(*Currency::parseBR(discount))}})
            .toLongLong();
    };
    auto advance = [&](qint64 tab, const char* value, const QVariant& applied) {
        t.db->insert(QStringLiteral("PagamentoAntecipado"),
                     {{"VendaComanda", tab},
                      {"Valor", QVariant::fromValue(*Currency::parseBR(value))},
                      {"Aplicado", applied}});
    };
    const qint64 open = tab("Aberta", "25,00");  // 5,00 off and an advance of 20,00
    advance(open, "20,00", QStringLiteral("Sim"));
    advance(open, "7,00", QVariant());  // not paid: never in the discount
    const qint64 reset = tab("Enviada", "0");  // its discount lost already
    advance(reset, "10,00", QStringLiteral("Sim"));
    const qint64 paid = tab("Faturada", "20,00");
    advance(paid, "20,00", QStringLiteral("Sim"));
    ensureMainSchema(*t.db);
    // The raw value is normalized to Currency first, so the comparison does not depend on how the
    // engine returns decimals.
    auto discount = [&](qint64 sale) {
        return Dialect::normalize(
                   t.db->scalar(QStringLiteral("select DescontoReal from Venda where Codigo = :C"), {{"C", sale}}),
                   FieldKind::Decimal)
            .value<Currency>();
    };
    // 25,00 less the applied 20,00 leaves 5,00; taking the unapplied 7,00 as well would give
    // -2,00.
    EXPECT_EQ(discount(open), *Currency::parseBR("5,00"));
    // Subtracting 10,00 from a discount of 0 would give -10,00; it must stay at zero.
    EXPECT_EQ(discount(reset), Currency());
    EXPECT_EQ(discount(paid), *Currency::parseBR("20,00"));
}

// A database made when an advance's state held three characters ("Sim"):
// its advances keep their state, and one reversed with its note is marked
// "Estornado" on every engine.
TEST(Schema, AnOlderDatabaseTakesAReversedAdvance) {
    TestDatabase t;
    std::vector<SchemaStep> before;
    // Each step is copied by value, so narrowing the column below leaves mainSchema()'s own
    // definition as it is.
    for (SchemaStep s : mainSchema()) {
        // Steps from 27 on are held back for ensureMainSchema, which must then widen the column on
        // a table that already has a row.
        if (s.version >= 27) continue;
        for (TableDef& table : s.tables)
            if (table.name == QLatin1String("PagamentoAntecipado"))
                for (ColumnDef& c : table.columns)
                    if (c.name == QLatin1String("Aplicado")) c.size = 3;
        before.push_back(s);
    }
    migrate(*t.db, QString::fromLatin1(kMainSchemaModule), before);
    t.db->setGuarded(false);
    const qint64 id = t.db->insert(QStringLiteral("PagamentoAntecipado"),
                                   {{"VendaPagamento", 1}, {"VendaComanda", 2}, {"Aplicado", QStringLiteral("Sim")}})
                          .toLongLong();
    ensureMainSchema(*t.db);
    t.db->forgetTables();
    // SQLite keeps a text of any length in the column as it was made.
    if (t.db->engine() != Engine::SQLite) {
        // "Estornado" has nine characters and would not fit in the old three.
        EXPECT_EQ(t.db->tableInfo(QStringLiteral("PagamentoAntecipado")).column(QStringLiteral("Aplicado"))->size, 20);
    }
    // Queries the row on each call, so the same lambda serves before and after the update.
    auto applied = [&] {
        return t.db->scalar(QStringLiteral("select Aplicado from PagamentoAntecipado where ID = :I"), {{"I", id}})
            .toString();
    };
    EXPECT_EQ(applied(), QStringLiteral("Sim"));
    t.db->execute(QStringLiteral("update PagamentoAntecipado set Aplicado = :A where ID = :I"),
                  {{"A", QStringLiteral("Estornado")}, {"I", id}});
    EXPECT_EQ(applied(), QStringLiteral("Estornado"));
}
