#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/reconnect.h"
#include "platform/db/schema.h"
#include "dataset_fixture.h"
#include "test_db.h"

using namespace zv;
using zvtest::DatasetTest;
using zvtest::TestDatabase;
using zvtest::testTable;

namespace {

// What the connection hook heard about one database, until the end of
// the test.
class HeardConnection {
public:
    explicit HeardConnection(const Database& db) {
        setConnectionHook([this, &db](Database& which, bool open) {
            if (&which == &db) told.push_back(open);
        });
    }
    ~HeardConnection() { setConnectionHook({}); }
    HeardConnection(const HeardConnection&) = delete;
    HeardConnection& operator=(const HeardConnection&) = delete;
    std::vector<bool> told;  // false: found lost; true: open again
};

// Texts that must pass every path unchanged: quotes, LIKE wildcards, line
// breaks, non-ASCII letters, statement-looking text.
const QStringList kTexts = {
    QStringLiteral("O'Brien"),
    QStringLiteral("aspas \"duplas\" e 'simples'"),
    QStringLiteral("50% off"),
    QStringLiteral("a_b"),
    QStringLiteral("linha 1\nlinha 2\r\nlinha 3"),
    QStringLiteral("PÃO DE AÇÚCAR"),
    QStringLiteral("ção ñ ü é à"),
    QStringLiteral("'; DROP TABLE Teste; --"),
    QStringLiteral("\\barra\\ [colchete]"),
    QStringLiteral(":PAR1 e ? no texto"),
    QStringLiteral("emoji 😀 ok"),
};

}  // namespace

TEST_F(DatasetTest, TextsPassEveryPathUnchanged) {
    SCOPED_TRACE(zvtest::engineLabel());
    // Decoys that a wildcard left unescaped would also find.
    insertRow(QStringLiteral("50 off"), 0);
    insertRow(QStringLiteral("500 off"), 0);
    insertRow(QStringLiteral("aXb"), 0);
    for (const QString& s : kTexts) {
        SCOPED_TRACE(s.toStdString());
        // Insert through a dataset, read back by parameter.
        Dataset ds(t.db, QStringLiteral("Select * from Teste where ID = -1"));
        ds.open();
        ds.append();
        ds["Nome"].setString(s);
        ds["Nota"].setString(s + s);
        ds.post();
        const qint64 id = ds["ID"].asInt64();
        ASSERT_GT(id, 0);

        Dataset back(t.db);
        back.open(QStringLiteral("Select * from Teste where Nome = :PAR1"), {{"PAR1", s}});
        ASSERT_EQ(back.recordCount(), 1);
        EXPECT_EQ(back["Nome"].asString(), s);
        EXPECT_EQ(back["Nota"].asString(), s + s);
        EXPECT_EQ(back["ID"].asInt64(), id);

        // LIKE with the operator's text made literal finds this row only.
        EXPECT_EQ(count(t.db->dialect().like(QStringLiteral("Nome"), QStringLiteral(":P")),
                        {{"P", likeContains(s)}}),
                  1);
        EXPECT_EQ(count(t.db->dialect().likeFolded(QStringLiteral("Nome"), QStringLiteral(":P")),
                        {{"P", likeStartsWith(s.toLower())}}),
                  1);

        // Update through the dataset, then through a statement.
        back.edit();
        back["Nome"].setString(s + QStringLiteral("!"));
        back.post();
        EXPECT_EQ(
            t.db->scalar(QStringLiteral("SELECT Nome FROM Teste WHERE ID = :I"), {{"I", id}}).toString(),
            s + QStringLiteral("!"));
        t.db->execute(QStringLiteral("UPDATE Teste SET Nota = :N WHERE ID = :I"), {{"N", s}, {"I", id}});
        EXPECT_EQ(
            t.db->scalar(QStringLiteral("SELECT Nota FROM Teste WHERE ID = :I"), {{"I", id}}).toString(), s);

        // Locate finds it; delete removes exactly it.
        Dataset all(t.db, QStringLiteral("Select * from Teste order by ID"));
        all.open();
        ASSERT_TRUE(all.locate(QStringLiteral("Nome"), s + QStringLiteral("!")));
        EXPECT_EQ(all["ID"].asInt64(), id);
        const int before = all.recordCount();
        all.remove();
        EXPECT_EQ(all.recordCount(), before - 1);
        EXPECT_EQ(count(QStringLiteral("ID = :I"), {{"I", id}}), 0);
    }
    EXPECT_EQ(count(), 3);
}

TEST_F(DatasetTest, FoldedComparisonIgnoresCaseAndAccents) {
    insertRow(QStringLiteral("PÃO DE AÇÚCAR"), 1);
    insertRow(QStringLiteral("Pao Frances"), 2);
    insertRow(QStringLiteral("Café"), 3);
    const Dialect& d = t.db->dialect();
    auto found = [&](const QString& typed) {
        return count(d.likeFolded(QStringLiteral("Nome"), QStringLiteral(":P")),
                     {{"P", likeContains(typed)}});
    };
    EXPECT_EQ(found(QStringLiteral("pao")), 2);
    EXPECT_EQ(found(QStringLiteral("AÇUCAR")), 1);
    EXPECT_EQ(found(QStringLiteral("acucar")), 1);
    EXPECT_EQ(found(QStringLiteral("CAFE")), 1);
    EXPECT_EQ(found(QStringLiteral("café")), 1);
    EXPECT_EQ(found(QStringLiteral("xyz")), 0);
    EXPECT_EQ(count(d.fold(QStringLiteral("Nome")) + QStringLiteral(" = ") + d.fold(QStringLiteral(":P")),
                    {{"P", QStringLiteral("cafe")}}),
              1);
}

TEST_F(DatasetTest, ValuesOfEveryKindComeBackAsStored) {
    SCOPED_TRACE(zvtest::engineLabel());
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const Currency money = *Currency::parse("123456789.0123");
    {
        Dataset ds(t.db, QStringLiteral("Select * from Teste"));
        ds.open();
        ds.append();
        ds["Numero"].setInt(-2147483647);
        ds["Valor"].setCurrency(money);
        ds["Taxa"].setDouble(0.1);
        ds["Quando"].setDateTime(when);
        ds["Foto"].setValue(QByteArray("\x00\x01\xff", 3));
        ds.post();
        ds.append();  // a row of nulls
        ds.post();
    }
    Dataset ds(t.db, QStringLiteral("Select * from Teste order by ID"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds["Numero"].asInt(), -2147483647);
    EXPECT_EQ(ds["Valor"].asCurrency(), money);
    EXPECT_EQ(ds["Valor"].asString(), QStringLiteral("123456789.0123"));
    EXPECT_EQ(ds["Taxa"].asDouble(), 0.1);
    EXPECT_EQ(ds["Quando"].asDateTime(), when);
    EXPECT_EQ(ds["Quando"].asString(), QStringLiteral("29/02/2024 23:59:58"));
    EXPECT_EQ(ds["Foto"].value().toByteArray(), QByteArray("\x00\x01\xff", 3));
    ds.next();
    for (const char* f : {"Nome", "Numero", "Valor", "Taxa", "Quando", "Nota", "CPF-CNPJ"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(ds[f].isNull());
        EXPECT_EQ(ds[f].asString(), QString());
        EXPECT_EQ(ds[f].asInt(), 0);
        EXPECT_EQ(ds[f].asCurrency(), Currency());
        EXPECT_FALSE(ds[f].asDateTime().isValid());
    }
}

// A dataset opened only for its columns ("select top 0 *", to append rows)
// has the fields of one that reads the table's rows, without asking the
// server once the table is described; a statement that is not only that,
// or that names what is not there, goes to the server as any other.
TEST_F(DatasetTest, OpenedForItsColumnsAloneItHasTheTablesFields) {
    insertRow(QStringLiteral("uma"), 1);
    Dataset rows(t.db, QStringLiteral("select * from Teste"));
    rows.open();
    struct Case {
        const char* sql;
        bool asked;  // by the server
        bool fails;
    };
    const Case cases[] = {
        {"Select TOP 0* from Teste", false, false},
        {"select top 0 * from teste order by Numero", false, false},
        {"SELECT TOP 0 * FROM Teste;", false, false},
        {"select top 0 * from Teste where Numero = 1", true, false},
        {"select top 0 * from Teste order by Numero desc", true, false},
        {"select top 0 * from Teste order by NaoHa", true, true},
        {"select top 0 * from NaoExiste", true, true},
    };
    int statements = 0;
    t.db->setStatementObserver([&](const QString&, const QVariantList&) { ++statements; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        statements = 0;
        Dataset columns(t.db, QString::fromLatin1(c.sql));
        if (c.fails) {
            EXPECT_THROW(columns.open(), DbError);
            continue;
        }
        columns.open();
        EXPECT_EQ(statements > 0, c.asked);
        EXPECT_TRUE(columns.isEmpty());
        ASSERT_EQ(columns.fieldCount(), rows.fieldCount());
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const FieldDef &a = columns.fieldDef(i), &b = rows.fieldDef(i);
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.kind, b.kind) << a.name.toStdString();
            EXPECT_EQ(a.size, b.size) << a.name.toStdString();
            EXPECT_EQ(a.inTable, b.inTable) << a.name.toStdString();
            EXPECT_EQ(a.identity, b.identity) << a.name.toStdString();
            EXPECT_EQ(a.key, b.key) << a.name.toStdString();
        }
        // Rows appended to it are written as to the table.
        columns.append();
        columns["Nome"].setString(QStringLiteral("nova"));
        columns["Numero"].setInt(2);
        columns.post();
        EXPECT_EQ(count(QStringLiteral("Nome = 'nova'")), 1);
        t.db->execute(QStringLiteral("delete from Teste where Nome = 'nova'"));
    }
    t.db->setStatementObserver({});
}

TEST_F(DatasetTest, ManyRowsWrittenAtOnceKeepEveryValue) {
    SCOPED_TRACE(zvtest::engineLabel());
    const QStringList columns = {QStringLiteral("Nome"),    QStringLiteral("Numero"), QStringLiteral("Valor"),
                                 QStringLiteral("Taxa"),    QStringLiteral("Quando"), QStringLiteral("Nota"),
                                 QStringLiteral("CPF-CNPJ")};
    QStringList texts = kTexts;
    texts << QStringLiteral("tab\there, bell\x07 and \x01") << QString();
    const QDateTime start(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    // More rows than one statement takes on any engine.
    constexpr int kRows = 2105;
    std::vector<QVariantList> rows;
    for (int i = 0; i < kRows; ++i) {
        const QString text = texts[i % texts.size()];
        rows.push_back({text, i % 7 == 0 ? QVariant() : QVariant(i - 1000),
                        QVariant::fromValue(Currency::fromRaw(static_cast<long long>(i) * 123457 - 50000000)),
                        i % 5 == 0 ? QVariant(0.1) : QVariant(i * 1e-7), start.addMSecs(i * 1001LL),
                        text + text,
                        i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("12.345.678/0001-%1").arg(i))});
    }
    t.db->insertRows(QStringLiteral("Teste"), columns, rows);

    Dataset back(t.db, QStringLiteral("Select * from Teste order by ID"));
    back.open();
    ASSERT_EQ(back.recordCount(), kRows);
    for (int i = 0; i < kRows; ++i, back.next()) {
        SCOPED_TRACE(i);
        const QVariantList& row = rows[static_cast<size_t>(i)];
        if (row[0].toString().isNull())
            EXPECT_EQ(back["Nome"].asString(), QString());
        else
            ASSERT_EQ(back["Nome"].asString(), row[0].toString());
        EXPECT_EQ(back["Numero"].isNull(), row[1].isNull());
        EXPECT_EQ(back["Numero"].asInt(), row[1].toInt());
        EXPECT_EQ(back["Valor"].asCurrency(), row[2].value<Currency>());
        EXPECT_EQ(back["Taxa"].asDouble(), row[3].toDouble());
        EXPECT_EQ(back["Quando"].asDateTime(), row[4].toDateTime());
        EXPECT_EQ(back["Nota"].asString(), row[5].toString());
        EXPECT_EQ(back["CPF-CNPJ"].isNull(), row[6].isNull());
        EXPECT_EQ(back["CPF-CNPJ"].asString(), row[6].toString());
    }

    // Binary data goes as well.
    t.db->insertRows(QStringLiteral("Teste"), {QStringLiteral("Nome"), QStringLiteral("Foto")},
                     {{QStringLiteral("foto"), QByteArray("\x00\x01\xff", 3)}});
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Foto from Teste where Nome = 'foto'")).toByteArray(),
              QByteArray("\x00\x01\xff", 3));

    // A text beyond its column in the last row: nothing of the list is
    // written, even with no transaction around it.
    const qint64 before = count();
    std::vector<QVariantList> refused(kRows, QVariantList{QStringLiteral("ok"), 1});
    refused.back()[0] = QString(101, u'x');
    try {
        t.db->insertRows(QStringLiteral("Teste"), {QStringLiteral("Nome"), QStringLiteral("Numero")},
                         refused);
        ADD_FAILURE() << "um texto além da coluna foi aceito";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Conversion);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi gravado"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(), before);

    // A row the database refuses in the last statement (a key given twice):
    // the statements before it go with it.
    std::vector<QVariantList> keyed;
    for (int i = 0; i < kRows; ++i) keyed.push_back({1000000 + i, QStringLiteral("chave")});
    keyed.back()[0] = 1000000;
    EXPECT_THROW(
        t.db->insertRows(QStringLiteral("Teste"), {QStringLiteral("ID"), QStringLiteral("Nome")}, keyed),
        DbError);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(t.db->transactionDepth(), 0);
}

TEST_F(DatasetTest, DecimalsRoundTripAndSumExactly) {
    SCOPED_TRACE(zvtest::engineLabel());
    std::mt19937_64 rng(20240229);
    // Single values up to 500 billion with four decimals (the range every
    // engine takes: what SQLite keeps exactly).
    std::uniform_int_distribution<long long> wide(-5'000'000'000'000'000LL, 5'000'000'000'000'000LL);
    std::vector<Currency> edges = {Currency(),
                                   Currency::fromRaw(1),
                                   Currency::fromRaw(-1),
                                   Currency::fromRaw(5000),
                                   *Currency::parse("4.50"),
                                   *Currency::parse("999999999.9999"),
                                   *Currency::parse("-0.0001"),
                                   *Currency::parse("499999999999.9999"),
                                   *Currency::parse("-500000000000.0000")};
    for (int i = 0; i < 300; ++i) edges.push_back(Currency::fromRaw(wide(rng)));
    {
        Transaction tx(*t.db);
        for (const Currency& c : edges)
            t.db->insert(QStringLiteral("Teste"),
                         {{"Nome", QStringLiteral("largo")}, {"Valor", QVariant::fromValue(c)}});
        tx.commit();
    }
    Dataset ds(t.db, QStringLiteral("Select * from Teste order by ID"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), static_cast<int>(edges.size()));
    for (const Currency& c : edges) {
        EXPECT_EQ(ds["Valor"].asCurrency(), c) << c.toString();
        ds.next();
    }

    // Beyond that range the value is refused, not rounded, on every engine.
    for (const char* beyond : {"500000000000.0001", "-500000000000.0001", "9999999999999.99"})
        EXPECT_THROW(
            t.db->insert(QStringLiteral("Teste"), {{"Valor", QVariant::fromValue(*Currency::parse(beyond))}}),
            DbError)
            << beyond;

    // Sums in SQL of 2,000 values up to 10^8 each, against an integer reference.
    std::uniform_int_distribution<long long> money(-1'000'000'000'000LL, 1'000'000'000'000LL);
    __int128 reference = 0;
    {
        Transaction tx(*t.db);
        for (int i = 0; i < 2000; ++i) {
            const Currency c = Currency::fromRaw(money(rng));
            reference += c.raw();
            t.db->insert(QStringLiteral("Teste"),
                         {{"Nome", QStringLiteral("soma")}, {"Valor", QVariant::fromValue(c)}});
        }
        tx.commit();
    }
    Dataset sum(t.db,
                QStringLiteral("select sum(Valor) as VTOT, count(*) as N from Teste where Nome = :PAR1"));
    sum.setParam(QStringLiteral("PAR1"), QStringLiteral("soma"));
    sum.open();
    EXPECT_EQ(sum["N"].asInt(), 2000);
    EXPECT_EQ(sum["vtot"].asCurrency().raw(), static_cast<std::int64_t>(reference));
}

TEST_F(DatasetTest, ANumberBeyondTheMoneyRangeIsAConversionErrorOfItsField) {
    SCOPED_TRACE(zvtest::engineLabel());
    // A float column another program filled with what no money value holds.
    t.db->execute(QStringLiteral("INSERT INTO Teste (Nome, Taxa) VALUES ('enorme', 1e300)"));
    Dataset ds(t.db, QStringLiteral("Select * from Teste"));
    ds.open();
    EXPECT_EQ(ds["Taxa"].asDouble(), 1e300);
    try {
        ds["Taxa"].asCurrency();
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Conversion);
    }
    ds.edit();
    EXPECT_THROW(ds["Valor"].setDouble(1e300), DbError);
    EXPECT_THROW(ds["Valor"].setInt(std::numeric_limits<qint64>::max()), DbError);
    ds.cancel();
    if (zvtest::testEngine() == Engine::SQLite) {
        // SQLite keeps whatever number is stored in a decimal column: the
        // dataset still opens, and the field says what is wrong.
        t.db->execute(QStringLiteral("UPDATE Teste SET Valor = 1e300"));
        ds.open();
        EXPECT_THROW(ds["Valor"].asCurrency(), DbError);
        EXPECT_EQ(ds["Nome"].asString(), QStringLiteral("enorme"));
    }
}

TEST_F(DatasetTest, NavigationFollowsTheDatasetRules) {
    insertFive();
    Dataset ds(t.db, QStringLiteral("Select * from Teste order by Numero"));
    int scrolls = 0;
    ds.setAfterScroll([&](Dataset&) { ++scrolls; });
    ds.open();
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    QList<int> seen;
    for (ds.first(); !ds.eof(); ds.next()) seen << ds["numero"].asInt();  // names without regard to case
    EXPECT_EQ(seen, (QList<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(ds["Numero"].asInt(), 50);  // eof leaves the last row current
    EXPECT_EQ(scrolls, 1 + 1 + 4);        // open, first, four moves (not the failed one)

    ds.last();
    EXPECT_TRUE(ds.eof());
    ds.prior();
    EXPECT_EQ(ds["Numero"].asInt(), 40);
    EXPECT_FALSE(ds.eof());
    ds.first();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds["Numero"].asInt(), 10);

    scrolls = 0;
    EXPECT_TRUE(ds.locate(QStringLiteral("NOME"), QStringLiteral("NOME 3"), {.caseInsensitive = true}));
    EXPECT_EQ(ds["Numero"].asInt(), 30);
    EXPECT_FALSE(ds.locate(QStringLiteral("Nome"), QStringLiteral("NOME 3")));  // case counts by default
    EXPECT_EQ(ds["Numero"].asInt(), 30);  // a failed locate does not move
    EXPECT_TRUE(ds.locate(QStringLiteral("Nome"), QStringLiteral("nome 4"), {.partialKey = true}));
    EXPECT_TRUE(ds.locate(QStringLiteral("Nome"), QStringLiteral("nom"), {.partialKey = true}));
    EXPECT_EQ(ds["Numero"].asInt(), 10);
    EXPECT_TRUE(ds.locate(QStringList{"Numero", "Nome"}, QVariantList{50, QStringLiteral("nome 5")}));
    EXPECT_TRUE(ds.locate(QStringLiteral("Numero"), QStringLiteral("20")));  // converted to the field's kind
    EXPECT_FALSE(ds.locate(QStringLiteral("Numero"), QStringLiteral("abc")));
    EXPECT_EQ(scrolls, 5);  // one per locate that found a row
    ds.moveTo(2);
    EXPECT_EQ(ds["Numero"].asInt(), 30);
    EXPECT_EQ(ds.valueAt(4, ds.fieldIndex(QStringLiteral("NUMERO"))).toLongLong(), 50);
}

TEST_F(DatasetTest, EmptyAndClosedDatasets) {
    Dataset ds(t.db, QStringLiteral("Select * from Teste"));
    EXPECT_THROW(ds["Nome"], DbError);  // closed
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds["Nome"].asString(), QString());  // open and empty: null
    EXPECT_THROW(ds["NaoExiste"], DbError);
    ds.next();
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_THROW(ds.remove(), DbError);
}

TEST_F(DatasetTest, EditOnAnEmptyDatasetAppendsARow) {
    Dataset ds(t.db, QStringLiteral("Select * from Teste where Numero = :PAR1"));
    ds.setParam(QStringLiteral("PAR1"), 7);
    ds.open();
    ASSERT_TRUE(ds.isEmpty());
    ds.edit();
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds["Nome"].setString(QStringLiteral("só o vendedor"));
    ds.post();
    EXPECT_EQ(count(), 1);
    EXPECT_GT(ds["ID"].asInt64(), 0);  // the identity the database gave
    EXPECT_EQ(ds["ID"].asInt64(), t.db->scalar(QStringLiteral("SELECT MAX(ID) FROM Teste")).toLongLong());
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_F(DatasetTest, PostCancelAndRemove) {
    insertFive();
    Dataset ds(t.db, QStringLiteral("Select * from Teste order by Numero"));
    ds.open();
    EXPECT_THROW(ds["Nome"].setString(QStringLiteral("x")), DbError);  // not editing

    ds.edit();
    ds["Nome"].setString(QStringLiteral("desfeito"));
    ds.cancel();
    EXPECT_EQ(ds["Nome"].asString(), QStringLiteral("nome 1"));

    ds.edit();
    ds["Nome"].setString(QStringLiteral("gravado ao mover"));
    ds.next();  // a pending edit is posted before moving
    EXPECT_EQ(count(QStringLiteral("Nome = :N"), {{"N", QStringLiteral("gravado ao mover")}}), 1);

    ds.edit();
    ds["Nome"].setString(QStringLiteral("perdido ao fechar"));
    ds.close();
    EXPECT_EQ(count(QStringLiteral("Nome = :N"), {{"N", QStringLiteral("perdido ao fechar")}}), 0);

    ds.open();
    ds.append();
    ds.cancel();
    EXPECT_EQ(count(), 5);
    ds.append();
    ds["Nome"].setString(QStringLiteral("novo"));
    ds["Numero"].setString(QStringLiteral("60"));
    ds.post();
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(ds["Nome"].asString(), QStringLiteral("novo"));
    EXPECT_EQ(count(QStringLiteral("Numero = 60")), 1);

    ds.first();
    ds.remove();
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds["Numero"].asInt(), 20);  // the next row becomes current
    ds.last();
    ds.remove();
    EXPECT_EQ(ds["Nome"].asString(), QStringLiteral("nome 5"));
    EXPECT_EQ(count(), 4);

    // A text longer than its column, or holding a NUL character, is refused
    // with a message naming the field and its size, never cut.
    ds.edit();
    const QString before = ds["Nome"].asString();
    try {
        ds["Nome"].setString(QString(101, u'x'));
        FAIL() << "a text longer than its column was taken";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Conversion);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nome"), Qt::CaseInsensitive))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("100"))) << e.message().toStdString();
    }
    EXPECT_THROW(ds["Nome"].setString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")), DbError);
    ds["Nome"].setString(QString(100, u'x'));
    ds.post();
    EXPECT_EQ(t.db->scalar(QStringLiteral("SELECT Nome FROM Teste WHERE Numero = 50")).toString(),
              QString(100, u'x'));
    EXPECT_NE(before, QString(100, u'x'));

    // Conversions refused with a message.
    ds.edit();
    EXPECT_THROW(ds["Numero"].setString(QStringLiteral("doze")), DbError);
    EXPECT_THROW(ds["Valor"].setString(QStringLiteral("1,2,3")), DbError);
    ds["Valor"].setString(QStringLiteral("1.234,56"));
    EXPECT_EQ(ds["Valor"].asCurrency(), *Currency::parse("1234.56"));
    ds.cancel();
}

TEST_F(DatasetTest, ARowChangedByAnotherStationIsReported) {
    insertFive();
    Dataset ds(t.db, QStringLiteral("Select * from Teste order by Numero"));
    ds.open();
    auto other = t.connect();
    other->execute(QStringLiteral("DELETE FROM Teste WHERE Numero = 10"));
    ds.edit();
    ds["Nome"].setString(QStringLiteral("x"));
    try {
        ds.post();
        FAIL() << "post of a deleted row succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::RowNotFound);
        EXPECT_TRUE(e.message().contains(QStringLiteral("outra estação")));
    }
    ds.cancel();
    EXPECT_THROW(ds.remove(), DbError);
}

TEST_F(DatasetTest, ParametersAreAlwaysBound) {
    insertFive();
    Dataset ds(t.db, QStringLiteral(
                         "Select * from Teste where Numero >= :PAR1 and Numero <= :par2 or Numero = :PAR1"));
    ds.setParam(QStringLiteral("PAR1"), 20);
    EXPECT_THROW(ds.open(), DbError);  // PAR2 missing
    ds.setParam(QStringLiteral("PAR2"), 30);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
    ds.setParam(QStringLiteral("PAR3"), 1);
    EXPECT_THROW(ds.open(), DbError);  // names no parameter of the statement
    try {
        ds.open(QStringLiteral("select * from Teste where Nome = :PAR1"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O parâmetro PAR1 não recebeu valor."));
    }
    // A colon inside a text or a cast is no parameter.
    ds.open(QStringLiteral("select * from Teste where Nome <> ':PAR9' and Numero = :PAR1"), {{"PAR1", 10}});
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_F(DatasetTest, TopRowLimits) {
    insertFive();
    Dataset ds(t.db);
    ds.open(QStringLiteral("Select TOP 0* from Teste order by Numero"));
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_TRUE(ds.hasField(QStringLiteral("Nome")));
    ds.open(QStringLiteral("Select top 2 * from Teste order by Numero DESC;"));
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds["Numero"].asInt(), 50);
    ds.open(QStringLiteral("Select TOP 1* from Teste where Numero > :PAR1 order by Numero"), {{"PAR1", 25}});
    EXPECT_EQ(ds["Numero"].asInt(), 30);
    ds.open(t.db->dialect().limitRows(QStringLiteral("select * from Teste order by Numero"), 3));
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(DatasetTest, NumbersComparedWithTheirText) {
    insertRow(QStringLiteral("doze"), 12);
    const Dialect& d = t.db->dialect();
    const QString cond = d.asText(QStringLiteral("Numero")) + QStringLiteral(" = :P");
    EXPECT_EQ(count(cond, {{"P", QStringLiteral("12")}}), 1);
    EXPECT_EQ(count(cond, {{"P", QStringLiteral("012")}}), 0);
    EXPECT_EQ(count(d.like(d.asText(QStringLiteral("Numero")), QStringLiteral(":P")),
                    {{"P", QStringLiteral("1%")}}),
              1);
}

TEST_F(DatasetTest, HyphenatedColumnsHaveOneSpelling) {
    const Dialect& d = t.db->dialect();
    t.db->execute(QStringLiteral("INSERT INTO Teste (Nome, %1) VALUES (:N, :C)")
                      .arg(d.name(QStringLiteral("CPF-CNPJ"))),
                  {{"N", QStringLiteral("cliente")}, {"C", QStringLiteral("52998224725")}});
    Dataset ds(t.db);
    ds.open(QStringLiteral("select * from Teste where %1 = :P").arg(d.name(QStringLiteral("CPF-CNPJ"))),
            {{"P", QStringLiteral("52998224725")}});
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds["cpf-cnpj"].asString(), QStringLiteral("52998224725"));
    ds.edit();
    ds["CPF-CNPJ"].setString(QStringLiteral("11222333000181"));
    ds.post();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select %1 from Teste").arg(d.name(QStringLiteral("CPF-CNPJ"))))
                  .toString(),
              QStringLiteral("11222333000181"));
}

TEST_F(DatasetTest, StatementsOverSeveralTablesAreReadOnly) {
    ensureTable(*t.db, {QStringLiteral("Outra"), {identity("ID"), integer("TesteID")}, {}, {}});
    const qint64 id = insertRow(QStringLiteral("a"), 1);
    t.db->insert(QStringLiteral("Outra"), {{"TesteID", id}});
    Dataset ds(t.db);
    ds.open(QStringLiteral("select t.Nome, o.ID as OID from Teste t join Outra o on o.TesteID = t.ID"));
    ASSERT_EQ(ds.recordCount(), 1);
    ds.edit();
    ds["Nome"].setString(QStringLiteral("b"));
    EXPECT_THROW(ds.post(), DbError);
    ds.cancel();
    // Expressions of a one-table statement are not written back either.
    ds.open(QStringLiteral("select Nome, Numero * 2 as Dobro from Teste"));
    ds.edit();
    ds["Dobro"].setInt(5);
    EXPECT_THROW(ds.post(), DbError);
}

TEST_F(DatasetTest, TablesWithoutKeyAreFoundByTheirValues) {
    ensureTable(*t.db, {QStringLiteral("SemChave"), {text("Nome", 20), integer("N"), decimal("V")}, {}, {}});
    for (int i = 0; i < 2; ++i)
        t.db->insert(QStringLiteral("SemChave"),
                     {{"Nome", QStringLiteral("igual")}, {"N", 1}, {"V", QVariant::fromValue(Currency(2))}});
    t.db->insert(QStringLiteral("SemChave"), {{"Nome", QStringLiteral("só")}, {"N", 2}, {"V", QVariant()}});
    Dataset ds(t.db, QStringLiteral("select * from SemChave order by N"));
    ds.open();
    ds.last();
    ds.edit();
    ds["Nome"].setString(QStringLiteral("mudou"));
    ds.post();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Nome from SemChave where N = 2")).toString(),
              QStringLiteral("mudou"));
    // Two identical rows: changing "one" would change both; refused, nothing kept.
    ds.first();
    ds.edit();
    ds["Nome"].setString(QStringLiteral("x"));
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from SemChave where Nome = 'igual'")).toInt(), 2);
}

// The server ends the connection (as a restart or an administrator does):
// a transaction it cuts fails whole and is never finished on a new
// connection; a write that finds it lost fails and is not repeated; a read
// runs again; settings of the session come back with the connection; a
// connection ended while idle is opened again before the next write.
TEST_F(DatasetTest, AConnectionEndedByTheServerIsOpenedAgainWithoutRepeatingWork) {
    if (t.db->engine() != Engine::PostgreSQL) GTEST_SKIP() << "a SQLite file has no server";
    auto admin = t.connect();
    t.db->keepForSession(QStringLiteral("SET statement_timeout = 12345"));
    auto end = [&] {
        const QVariant pid = t.db->scalar(QStringLiteral("select pg_backend_pid()"));
        admin->scalar(QStringLiteral("select pg_terminate_backend(:P)"), {{"P", pid}});
        // Gone once the server no longer lists it.
        for (int i = 0; i < 500; ++i) {
            if (admin
                    ->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :P"),
                             {{"P", pid}})
                    .toLongLong() == 0)
                return;
            QThread::msleep(10);
        }
        FAIL() << "the server did not end the connection";
    };
    auto kindOf = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("banco de dados"))) << e.message().toStdString();
            return std::optional<DbError::Kind>(e.kind());
        }
        return std::optional<DbError::Kind>();
    };

    // Cut inside a transaction: its work is gone, the rest of it fails.
    EXPECT_EQ(kindOf([&] {
                  Transaction tx(*t.db);
                  insertRow(QStringLiteral("antes do corte"), 1);
                  end();
                  insertRow(QStringLiteral("depois do corte"), 2);
                  tx.commit();
              }),
              DbError::Kind::Connection);
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(count(QStringLiteral("Numero in (1, 2)")), 0);
    // The next transaction runs on a new connection, with the session's
    // setting.
    runTransaction(*t.db, [&] { insertRow(QStringLiteral("nova conexão"), 3); });
    EXPECT_EQ(count(QStringLiteral("Numero = 3")), 1);
    EXPECT_EQ(t.db->scalar(QStringLiteral("show statement_timeout")).toString(), QStringLiteral("12345ms"));

    // A write right after the cut fails and is not repeated; the next works.
    end();
    EXPECT_EQ(kindOf([&] { insertRow(QStringLiteral("escrita no corte"), 4); }), DbError::Kind::Connection);
    EXPECT_EQ(kindOf([&] { insertRow(QStringLiteral("escrita seguinte"), 5); }), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("Numero in (4, 5)")), 1);

    // A read after the cut runs again unseen.
    end();
    EXPECT_EQ(kindOf([&] { EXPECT_EQ(count(QStringLiteral("Numero = 5")), 1); }), std::nullopt);

    // A connection ended while idle: the write after the idle moment works.
    end();
    QThread::msleep(600);
    EXPECT_EQ(kindOf([&] { insertRow(QStringLiteral("após pausa"), 6); }), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("Numero = 6")), 1);
}

// The connection goes while no statement runs on it and the driver is the
// first to see it (freeing a statement whose rows were read): the screens
// are told it was lost before they are told it is open again, so that they
// read their data again.
TEST_F(DatasetTest, AConnectionFoundGoneBetweenStatementsIsToldLostBeforeItIsOpenedAgain) {
    if (t.db->engine() != Engine::PostgreSQL) GTEST_SKIP() << "a SQLite file has no server";
    auto admin = t.connect();
    insertFive();
    const QVariant pid = t.db->scalar(QStringLiteral("select pg_backend_pid()"));
    HeardConnection heard(*t.db);
    {
        // A statement with values is prepared and freed on the server
        // before its rows are handed over: they stay readable after the
        // connection went, and its query's end asks nothing of the server.
        QSqlQuery q = t.db->run(QStringLiteral("select Numero from Teste where Numero > :P"), {{"P", 0}});
        ASSERT_TRUE(endConnection(*admin, pid));
        int rows = 0;
        while (q.next()) ++rows;
        EXPECT_EQ(rows, 5);
        t.db->checkFetched(q, QStringLiteral("select Numero"));
    }
    EXPECT_TRUE(heard.told.empty());
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(heard.told, (std::vector<bool>{false, true}));
}

// A write the database refuses (here a trigger) is told as a refusal, never
// as a lost connection, and the connection stays open for the next one.
TEST_F(DatasetTest, ARefusedWriteIsNotALostConnection) {
    insertFive();
    if (t.db->engine() == Engine::PostgreSQL) {
        t.db->execute(QStringLiteral(
            "create or replace function teste_recusa() returns trigger language plpgsql as "
            "$$ begin raise exception 'disco cheio'; end $$"));
        t.db->execute(QStringLiteral("drop trigger if exists recusa on Teste"));
        t.db->execute(QStringLiteral(
            "create trigger recusa before insert on Teste for each row when (new.Numero = 99) "
            "execute function teste_recusa()"));
    } else {
        t.db->execute(QStringLiteral("drop trigger if exists recusa"));
        t.db->execute(QStringLiteral("create trigger recusa before insert on Teste when new.Numero = 99 "
                                     "begin select raise(abort, 'disco cheio'); end"));
    }
    HeardConnection heard(*t.db);
    try {
        insertRow(QStringLiteral("recusada"), 99);
        ADD_FAILURE() << "the trigger did not refuse the row";
    } catch (const DbError& e) {
        EXPECT_NE(e.kind(), DbError::Kind::Connection) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("perdida"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("disco cheio"))) << e.message().toStdString();
    }
    EXPECT_TRUE(t.db->isOpen());
    EXPECT_TRUE(heard.told.empty());
    EXPECT_EQ(count(), 5);
    if (t.db->engine() == Engine::PostgreSQL)
        t.db->execute(QStringLiteral("drop trigger recusa on Teste"));
    else
        t.db->execute(QStringLiteral("drop trigger recusa"));
}

// The connection goes while a long result is being read: what came before
// the cut is never taken for the whole result. On PostgreSQL a result is
// read whole within its statement (under the link's deadline): the read cut
// short runs again on a new connection, and the rows a caller walks are
// all of them.
TEST_F(DatasetTest, RowsThatStopComingAreAnErrorNeverAShortResult) {
    if (t.db->engine() != Engine::PostgreSQL) GTEST_SKIP() << "a SQLite file has no server";
    const QVariant pid = t.db->scalar(QStringLiteral("select pg_backend_pid()"));
    HeardConnection heard(*t.db);
    const int total = 200000;
    // On this connection a thousand rows come, then the server pauses, and
    // the connection is ended meanwhile.
    const QString sql = QStringLiteral("select g, repeat('x', 200), case when g = 1000 and pg_backend_pid() = %2 "
                                       "then length(pg_sleep(30)::text) end from generate_series(1, %1) g")
                            .arg(total)
                            .arg(pid.toLongLong());
    bool ended = false;
    std::thread killer([&] {
        auto admin = t.connect();
        for (int i = 0; i < 3000 && !ended; ++i) {
            if (admin->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :P and "
                                             "state = 'active'"),
                              {{"P", pid}})
                    .toLongLong() > 0) {
                // The first rows have come; the server sleeps for 30 s.
                QThread::msleep(1000);
                ended = endConnection(*admin, pid);
            } else {
                QThread::msleep(10);
            }
        }
    });
    int rows = 0;
    {
        QSqlQuery q = t.db->run(sql);
        while (q.next()) ++rows;
        EXPECT_NO_THROW(t.db->checkFetched(q, sql));
    }
    killer.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(rows, total);
    EXPECT_EQ(heard.told, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.db->scalar(QStringLiteral("select 1")).toInt(), 1);
}

TEST_F(DatasetTest, CurrentDateTimeOfTheDatabase) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QVariant now = t.db->scalar(QStringLiteral("SELECT ") + t.db->dialect().now());
    const QDateTime dt = Dialect::normalize(now, FieldKind::DateTime).toDateTime();
    ASSERT_TRUE(dt.isValid()) << now.toString().toStdString();
    EXPECT_GE(dt, before);
    EXPECT_LE(dt, QDateTime::currentDateTime().addSecs(2));
    const QDateTime today =
        Dialect::normalize(t.db->scalar(QStringLiteral("SELECT ") + t.db->dialect().today()),
                           FieldKind::DateTime)
            .toDateTime();
    EXPECT_EQ(today, QDateTime(QDate::currentDate(), QTime(0, 0)));
    // A value written with now() compares with one bound by the program.
    t.db->execute(
        QStringLiteral("INSERT INTO Teste (Nome, Quando) VALUES ('agora', %1)").arg(t.db->dialect().now()));
    EXPECT_EQ(
        count(QStringLiteral("Quando >= :A and Quando < :B"),
              {{"A", QDateTime(QDate::currentDate(), QTime(0, 0))}, {"B", QDate::currentDate().addDays(1)}}),
        1);
}

TEST_F(DatasetTest, ListenersSeeChanges) {
    insertFive();
    Dataset ds(t.db, QStringLiteral("select * from Teste"));
    QList<Dataset::Event> events;
    const int token = ds.addListener([&](Dataset&, Dataset::Event e) { events << e; });
    ds.open();
    ds.edit();
    ds["Nome"].setString(QStringLiteral("x"));
    ds.post();
    EXPECT_TRUE(events.contains(Dataset::Event::Opened));
    EXPECT_TRUE(events.contains(Dataset::Event::ValueChanged));
    EXPECT_TRUE(events.contains(Dataset::Event::RowsChanged));
    ds.removeListener(token);
    events.clear();
    ds.close();
    EXPECT_TRUE(events.isEmpty());
}

// Each post, delete and reading again names the one row it changed, so a
// view can follow that row alone; a row read again holds what is stored.
TEST_F(DatasetTest, RowChangesNameTheirRowAndARowIsReadAgain) {
    insertFive();
    Dataset ds(t.db, QStringLiteral("select * from Teste order by ID"));
    std::vector<std::pair<Dataset::RowChange::Kind, int>> changes;
    ds.addListener([&](Dataset& d, Dataset::Event e) {
        if (e == Dataset::Event::RowsChanged) changes.emplace_back(d.rowChange().kind, d.rowChange().row);
    });
    ds.open();
    using K = Dataset::RowChange::Kind;
    ds.append();
    ds["Nome"].setString(QStringLiteral("seis"));
    ds.post();
    ds.moveTo(1);
    ds.edit();
    ds["Numero"].setInt(21);
    ds.post();
    ds.moveTo(2);
    ds.remove();
    const std::vector<std::pair<K, int>> expected{{K::Inserted, 5}, {K::Updated, 1}, {K::Removed, 2}};
    EXPECT_EQ(changes, expected);

    // What the database holds now, written by someone else: the row read
    // again has it (the date as stored, the columns the insert left out).
    const qint64 id = ds.valueAt(4, ds.fieldIndex(QStringLiteral("ID"))).toLongLong();
    t.db->execute(QStringLiteral("update Teste set Numero = 7, Valor = 2.5, Quando = :Q where ID = :ID"),
                  {{"Q", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))}, {"ID", id}});
    changes.clear();
    ds.rereadRow(4);
    EXPECT_EQ(changes, (std::vector<std::pair<K, int>>{{K::Updated, 4}}));
    Dataset fresh(t.db, QStringLiteral("select * from Teste order by ID"));
    fresh.open();
    ASSERT_EQ(ds.recordCount(), fresh.recordCount());
    for (int r = 0; r < fresh.recordCount(); ++r)
        for (int f = 0; f < fresh.fieldCount(); ++f)
            EXPECT_EQ(ds.valueAt(r, f), fresh.valueAt(r, f)) << r << " " << fresh.fieldDef(f).name.toStdString();

    // Deleted meanwhile: it leaves the dataset; the current row stays on a row.
    ds.moveTo(4);
    t.db->execute(QStringLiteral("delete from Teste where ID = :ID"), {{"ID", id}});
    changes.clear();
    ds.rereadRow(4);
    EXPECT_EQ(changes, (std::vector<std::pair<K, int>>{{K::Removed, 4}}));
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.currentIndex(), 3);

    // Not while editing, nor on a statement over two tables.
    ds.edit();
    EXPECT_THROW(ds.rereadRow(0), DbError);
    ds.cancel();
    Dataset joined(t.db, QStringLiteral("select a.ID, b.Nome from Teste a, Teste b where a.ID = b.ID"));
    joined.open();
    EXPECT_THROW(joined.rereadRow(0), DbError);
}

// The connection counts what may have written: reads do not count; writes,
// failed writes and rollbacks do.
TEST_F(DatasetTest, TheConnectionCountsItsWrites) {
    insertFive();
    Database& db = *t.db;
    quint64 before = db.writes();
    db.scalar(QStringLiteral("select count(*) from Teste"));
    Dataset ds(t.db, QStringLiteral("select * from Teste order by ID"));
    ds.open();
    EXPECT_EQ(db.writes(), before);
    ds.edit();
    ds["Numero"].setInt(99);
    ds.post();
    EXPECT_EQ(db.writes(), before + 1);
    before = db.writes();
    EXPECT_THROW(db.execute(QStringLiteral("update NaoExiste set x = 1")), DbError);
    EXPECT_EQ(db.writes(), before + 1);
    before = db.writes();
    {
        Transaction tx(db);
    }
    EXPECT_EQ(db.writes(), before + 1);
}

#ifdef ZV_TEST_PG
TEST_F(DatasetTest, ALostConnectionIsReported) {
    auto victim = t.connect();
    // Inside a transaction: outside one, a read would run again unseen on a
    // new connection.
    Transaction tx(*victim);
    const QVariant pid = victim->scalar(QStringLiteral("select pg_backend_pid()"));
    ASSERT_TRUE(t.db->scalar(QStringLiteral("select pg_terminate_backend(:P)"), {{"P", pid}}).toBool());
    try {
        victim->scalar(QStringLiteral("select 1"));
        FAIL() << "a query on a dead connection succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection) << e.nativeCode().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida")))
            << e.message().toStdString();
    }
}
#endif
