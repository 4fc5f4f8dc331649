// The customer search on SQLite answers from a full-text table that
// triggers keep with SQLite's own functions: it finds what reading every
// customer finds, whoever wrote the customers.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "orders/customers.h"
#include "platform/db/dataset.h"
#include "platform/db/sqlite_functions.h"
#include "sale/consumer_customer.h"
#include "station/schema.h"
#include "support/sales_history.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

bool onSqlite() { return zvtest::testEngine() == Engine::SQLite; }

qint64 addCustomer(Database& db, const QString& name, const QString& phone = {}, const QString& mobile = {}) {
    return db
        .insert(QStringLiteral("Cli_fornec"), {{QStringLiteral("Nome"), name},
                                               {QStringLiteral("Fone1"), phone},
                                               {QStringLiteral("Celular"), mobile}})
        .toLongLong();
}

struct Found {
    std::vector<qint64> ids;
    bool indexed = false;  // the statement went through the full-text table
};

Found search(const std::shared_ptr<Database>& db, const QString& typed) {
    Found out;
    db->setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (sql.contains(QLatin1String("from Cli_fornec_busca"), Qt::CaseInsensitive)) out.indexed = true;
    });
    Dataset list(db);
    orders::searchCustomers(list, typed);
    db->setStatementObserver({});
    for (list.first(); !list.eof(); list.next()) out.ids.push_back(list["ID"].asInt64());
    return out;
}

// A connection of another program: Qt's SQLite driver on the same file,
// without the functions the program adds to its own connections.
class OtherProgram {
public:
    explicit OtherProgram(const QString& file) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        c.setDatabaseName(file);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        open_ = c.open();
    }
    ~OtherProgram() { QSqlDatabase::removeDatabase(kName); }
    bool isOpen() const { return open_; }
    // Runs `sql`; the driver's error text when it fails.
    QString run(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(kName, false));
        return q.exec(sql) ? QString() : q.lastError().text();
    }

private:
    static constexpr const char* kName = "outro-programa";
    bool open_ = false;
};

}  // namespace

// Every character of the Latin letters is either folded by the triggers as
// zv_fold folds it, or makes the name one the search checks by zv_fold
// itself; the accented letters of Portuguese are all of the first kind.
TEST(CustomerSearch, TheTriggersFoldEachLetterAsTheSearchDoesOrLeaveTheNameToIt) {
    if (!onSqlite()) GTEST_SKIP() << "a dobra dos gatilhos é do SQLite";
    TestDatabase t;
    const Dialect& d = t.db->dialect();
    const QString sql =
        QStringLiteral("select %1, zv_fold(:T), %2")
            .arg(d.foldBuiltIn(QStringLiteral(":T")), d.beyondBuiltInFold(QStringLiteral(":T")));
    const QString portuguese = QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÜÇáàâãéêíóôõúüç");
    for (char32_t c = 0x20; c < 0x250; ++c) {
        if (c >= 0x7f && c < 0xa0) continue;
        const QString letter = QString::fromUcs4(&c, 1);
        const QString text = QStringLiteral("Ab ") + letter + QStringLiteral(" Zy");
        QSqlQuery q = t.db->run(sql, {{"T", text}});
        ASSERT_TRUE(q.next());
        const bool beyond = q.value(2).toInt() != 0;
        EXPECT_TRUE(beyond || q.value(0).toString() == q.value(1).toString())
            << "U+" << std::hex << unsigned(c) << ": " << q.value(0).toString().toStdString() << " / "
            << q.value(1).toString().toStdString();
        if (c < 0x7f || portuguese.contains(letter)) {
            EXPECT_FALSE(beyond) << letter.toStdString();
        }
    }
    // Letters the triggers leave as they are: "Š" (S with caron), "ß", an
    // accent written as a mark of its own.
    for (const char* s : {"Š", "ß", "E\xcc\x81"}) {
        QSqlQuery q = t.db->run(sql, {{"T", QString::fromUtf8(s)}});
        ASSERT_TRUE(q.next());
        EXPECT_NE(q.value(2).toInt(), 0) << s;
    }
}

// Names with letters beyond the triggers' fold, quotes, LIKE characters and
// phones in every shape: for each text typed, the index finds the customers
// that reading every customer finds, in the same order.
TEST(CustomerSearch, TheIndexFindsWhatReadingEveryCustomerFinds) {
    if (!onSqlite()) GTEST_SKIP() << "sem índice de texto no PostgreSQL: a busca é a mesma";
    TestDatabase t(zvtest::Content::MainSchema);
    zvtest::fillCustomers(*t.db, 400);
    std::vector<qint64> special;
    for (const char* name : {"ŠIMON ČERNÝ", "STRAßE LTDA", "JOSE\xcc\x81 DA SILVA", "ÅSA ÖBERG",
                             "D'ÁVILA \"ZÉ\"", "CAFÉ 100% _BOM_", "ÿvette", "Ÿves", "maría josé", "ÇÃO"})
        special.push_back(addCustomer(*t.db, QString::fromUtf8(name), QStringLiteral("4430001111")));
    addCustomer(*t.db, QStringLiteral("SEM FONE"));
    addCustomer(*t.db, QStringLiteral("SÓ CELULAR"), {}, QStringLiteral("(44) 99123-4567"));
    // Texts with a digit or two among letters ("silva 1") ask for every
    // phone holding them: those read every customer.
    const std::vector<QString> typed{
        QStringLiteral("maria"),
        QStringLiteral("MARIA DA S"),
        QStringLiteral("simon"),
        QStringLiteral("ŠIMON"),
        QStringLiteral("strasse"),
        QStringLiteral("straße"),
        QStringLiteral("josé da"),
        QStringLiteral("jose da"),
        QStringLiteral("asa ob"),
        QStringLiteral("vila \"z"),
        QStringLiteral("\"ZE\""),
        QStringLiteral("100% _B"),
        QStringLiteral("yvette"),
        QStringLiteral("yve"),
        QStringLiteral("joão"),
        QStringLiteral("JOAO"),
        QStringLiteral("(44) 3000"),
        QStringLiteral("3000123"),
        QStringLiteral("9123-4"),
        QStringLiteral("(44) 9912"),
        QStringLiteral("443000"),
        QStringLiteral("cao"),
        QStringLiteral("ção"),
        QStringLiteral("ia jos"),
        QStringLiteral("NINGUÉM"),
        QStringLiteral("a_a"),
        QStringLiteral("ulo"),
        // read whole (or, one or two characters, by the names that begin
        // with them)
        QStringLiteral("silva 1"),
        QStringLiteral("CARVALHO 1"),
        QStringLiteral("ALVES 13"),
        QStringLiteral("0% _"),
        QStringLiteral("1 \\ 2"),
        QStringLiteral("ão"),
        QStringLiteral("M"),
        QStringLiteral(""),
    };
    const size_t throughIndex = 27;
    std::vector<Found> indexed;
    for (const QString& s : typed) indexed.push_back(search(t.db, s));
    t.db->execute(QStringLiteral("DROP TABLE Cli_fornec_busca"));
    t.db->forgetTables();
    for (size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(typed[i].toStdString());
        EXPECT_EQ(indexed[i].indexed, i < throughIndex);
        const Found all = search(t.db, typed[i]);
        EXPECT_FALSE(all.indexed);
        EXPECT_EQ(indexed[i].ids, all.ids);
    }
    // The letters beyond the triggers' fold are found.
    EXPECT_EQ(indexed[2].ids, std::vector<qint64>{special[0]});  // "simon"
    EXPECT_EQ(indexed[5].ids, std::vector<qint64>{special[1]});  // "straße"
    // "jose da": also the name whose accent is a mark of its own
    EXPECT_NE(std::find(indexed[7].ids.begin(), indexed[7].ids.end(), special[2]), indexed[7].ids.end());
    EXPECT_EQ(indexed[10].ids, std::vector<qint64>{special[4]});                // "\"ZE\""
    EXPECT_EQ(indexed[13].ids, (std::vector<qint64>{special[6], special[7]}));  // "yve": ÿvette, Ÿves
}

// Another program writing Cli_fornec with plain statements (no function of
// ours on its connection): its writes go through, and the search finds its
// customers as they are now.
TEST(CustomerSearch, CustomersWrittenByAnotherProgramAreFoundAsTheyAreNow) {
    if (!onSqlite()) GTEST_SKIP() << "os gatilhos são do SQLite";
    TestDatabase t(zvtest::Content::MainSchema);
    const qint64 ours = addCustomer(*t.db, QStringLiteral("ÂNGELA PROGRAMA"), QStringLiteral("4433339999"));
    OtherProgram other(t.settings.file);
    ASSERT_TRUE(other.isOpen());
    ASSERT_EQ(
        other.run(QStringLiteral("INSERT INTO Cli_fornec (ID, Nome, Fone1) VALUES (900, 'JOÃO DE FORA', "
                                 "'4432221111')")),
        QString());
    auto ids = [&](const char* typed) {
        const Found f = search(t.db, QString::fromUtf8(typed));
        EXPECT_TRUE(f.indexed) << typed;
        return f.ids;
    };
    const std::vector<qint64> none;
    EXPECT_EQ(ids("joao de"), std::vector<qint64>{900});
    EXPECT_EQ(ids("2221"), std::vector<qint64>{900});
    ASSERT_EQ(other.run(QStringLiteral("UPDATE Cli_fornec SET Nome = 'JOSÉ DE FORA', Celular = '44988887777' "
                                       "WHERE ID = 900")),
              QString());
    EXPECT_EQ(ids("joao de"), none);
    EXPECT_EQ(ids("jose de"), std::vector<qint64>{900});
    EXPECT_EQ(ids("88887"), std::vector<qint64>{900});
    // A row replaced under the same key (no delete trigger runs then).
    ASSERT_EQ(
        other.run(QStringLiteral("INSERT OR REPLACE INTO Cli_fornec (ID, Nome) VALUES (900, 'MÁRIO NOVO')")),
        QString());
    EXPECT_EQ(ids("jose de"), none);
    EXPECT_EQ(ids("88887"), none);
    EXPECT_EQ(ids("mario n"), std::vector<qint64>{900});
    // A new key, and a name written by the other program with a letter the
    // triggers leave as it is.
    ASSERT_EQ(
        other.run(QStringLiteral("UPDATE Cli_fornec SET ID = 901, Nome = 'MÁRIO ŠTEFAN' WHERE ID = 900")),
        QString());
    EXPECT_EQ(ids("mario st"), std::vector<qint64>{901});
    EXPECT_EQ(ids("mario n"), none);
    ASSERT_EQ(other.run(QStringLiteral("DELETE FROM Cli_fornec WHERE ID = 901")), QString());
    EXPECT_EQ(ids("mario"), none);
    // Our own customer was never touched.
    EXPECT_EQ(ids("angela"), std::vector<qint64>{ours});
    EXPECT_EQ(ids("3333999"), std::vector<qint64>{ours});
}

// A database whose customers were there before the index: the step that
// makes it takes them in.
TEST(CustomerSearch, TheCustomersOfAnOlderDatabaseAreTakenIn) {
    if (!onSqlite()) GTEST_SKIP() << "o índice de texto é do SQLite";
    TestDatabase t;
    std::vector<SchemaStep> older = mainSchema();
    while (older.back().version > 17) older.pop_back();
    ASSERT_EQ(migrate(*t.db, QString::fromLatin1(kMainSchemaModule), older), 17);
    const qint64 lucia = addCustomer(*t.db, QStringLiteral("LÚCIA ANTIGA"), QStringLiteral("4430405060"));
    t.db->forgetTables();
    EXPECT_FALSE(search(t.db, QStringLiteral("lucia")).indexed);
    ensureMainSchema(*t.db);
    const Found f = search(t.db, QStringLiteral("lucia"));
    EXPECT_TRUE(f.indexed);
    EXPECT_EQ(f.ids, std::vector<qint64>{lucia});
    EXPECT_EQ(search(t.db, QStringLiteral("0405")).ids, std::vector<qint64>{lucia});
}

namespace {

// One or two characters are in most names: the search lists the names that
// begin with them (folded: accents and case alike), never a name that only
// holds them further on, nor a phone. On SQLite the names come from the
// folded copy the triggers keep, and a name beyond their fold from the
// partial index.
TEST(CustomerSearch, OneOrTwoCharactersFindTheNamesThatBeginWithThem) {
    TestDatabase t(zvtest::Content::MainSchema);
    std::map<QString, qint64> id;
    for (const char* name : {"MARIA DA SILVA", "MÁRCIA LIMA", "maria", "ANA MARIA", "Ângela", "ÂNGELO",
                             "joão", "JOSÉ", "ŠIMON", "SILVA MARIA", "100% CAFÉ", "_BAR"})
        id[QString::fromUtf8(name)] = addCustomer(*t.db, QString::fromUtf8(name), QStringLiteral("(44) 3000-1111"));
    struct Case {
        const char* typed;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"m", {"MARIA DA SILVA", "MÁRCIA LIMA", "maria"}},
        {"MA", {"MARIA DA SILVA", "MÁRCIA LIMA", "maria"}},
        {"má", {"MARIA DA SILVA", "MÁRCIA LIMA", "maria"}},
        {"â", {"ANA MARIA", "Ângela", "ÂNGELO"}},
        {"an", {"ANA MARIA", "Ângela", "ÂNGELO"}},
        {"jo", {"joão", "JOSÉ"}},
        {"3", {}},
        {"44", {}},
        {"%", {}},
        {"1", {"100% CAFÉ"}},
        {"_", {"_BAR"}},
        {"x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<qint64> expected;
        for (const char* name : c.names) expected.push_back(id.at(QString::fromUtf8(name)));
        std::vector<qint64> found = search(t.db, QString::fromUtf8(c.typed)).ids;
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
    // Letters beyond Portuguese fold as each engine folds them: on SQLite
    // "Š" is an "S" (a name the triggers leave to the search's own fold).
    std::vector<qint64> si = search(t.db, QStringLiteral("si")).ids;
    std::sort(si.begin(), si.end());
    std::vector<qint64> silva{id.at(QStringLiteral("SILVA MARIA"))};
    if (onSqlite()) silva.push_back(id.at(QString::fromUtf8("ŠIMON")));
    std::sort(silva.begin(), silva.end());
    EXPECT_EQ(si, silva);
    // A letter in more names than the list holds: the first of them in the
    // order of their folded text.
    std::vector<QString> many;
    for (int i = 0; i < orders::kShortSearchRows + 20; ++i)
        many.push_back(QStringLiteral("%1 QUEIROZ %2").arg(i % 2 ? QStringLiteral("Quéops") : QStringLiteral("QUEOPS"))
                           .arg(1000 + (i * 37) % 500));
    for (const QString& n : many) addCustomer(*t.db, n);
    Dataset list(t.db);
    orders::searchCustomers(list, QStringLiteral("q"));
    QStringList shown;
    for (list.first(); !list.eof(); list.next()) shown << foldedText(list["Nome"].asString());
    QStringList expected;
    for (const QString& n : many) expected << foldedText(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected.mid(0, orders::kShortSearchRows));
    // A customer renamed or removed by another statement is found as it is now.
    t.db->execute(QStringLiteral("update Cli_fornec set Nome = :N where ID = :I"),
                  {{"N", QStringLiteral("Xavier")}, {"I", id.at(QStringLiteral("maria"))}});
    t.db->execute(QStringLiteral("delete from Cli_fornec where ID = :I"), {{"I", id.at(QStringLiteral("JOSÉ"))}});
    EXPECT_EQ(search(t.db, QStringLiteral("x")).ids, std::vector<qint64>{id.at(QStringLiteral("maria"))});
    EXPECT_EQ(search(t.db, QStringLiteral("jo")).ids, std::vector<qint64>{id.at(QString::fromUtf8("joão"))});
}

// The customers a search of `typed` lists, worked out here from every
// customer: a name that holds the text (folded), a phone or mobile that
// holds it (or, typed among other characters, its digits); by name, then
// by ID; the first kSearchRows.
std::vector<qint64> expectedList(Database& db, const QString& typed) {
    struct Row {
        qint64 id;
        QString name;
    };
    std::vector<Row> found;
    QString digits;
    for (QChar c : typed)
        if (c.isDigit()) digits += c;
    if (digits == typed.trimmed()) digits.clear();
    QSqlQuery q = db.run(QStringLiteral("select ID, Nome, Fone1, Celular from Cli_fornec order by ID"));
    while (q.next()) {
        const QString name = q.value(1).toString();
        bool match = foldedText(name).contains(foldedText(typed));
        for (int phone : {2, 3}) {
            const QString p = q.value(phone).toString();
            match = match || p.contains(typed, Qt::CaseInsensitive) || (!digits.isEmpty() && p.contains(digits));
        }
        if (match) found.push_back({q.value(0).toLongLong(), name});
    }
    std::sort(found.begin(), found.end(),
              [](const Row& a, const Row& b) { return a.name != b.name ? a.name < b.name : a.id < b.id; });
    std::vector<qint64> ids;
    for (const Row& r : found)
        if (ids.size() < static_cast<std::size_t>(orders::kSearchRows)) ids.push_back(r.id);
    return ids;
}

// More customers hold the text than the list holds: it lists the first of
// them by name, whichever column holds the text (the name with or without
// its accents, the phone, the digits of a phone typed with punctuation);
// fewer are listed whole.
TEST(CustomerSearch, MoreMatchesThanTheListHoldsListTheFirstByName) {
    TestDatabase t(zvtest::Content::MainSchema);
    zvtest::fillCustomers(*t.db, 300);
    const char* spelled[] = {"ZÉLIA PRADO", "zelia prado", "ZELIA PRADO", "Zélia Prado"};
    for (int i = 0; i < orders::kSearchRows + 50; ++i)
        addCustomer(*t.db, QStringLiteral("%1 %2").arg(QString::fromUtf8(spelled[i % 4])).arg((i * 37) % 151),
                    QStringLiteral("(44) 3777-%1").arg(i, 4, 10, QLatin1Char('0')),
                    QStringLiteral("(44) 98%1").arg(i * 7, 7, 10, QLatin1Char('0')));
    for (const char* typed : {"zelia pr", "ZÉLIA PRADO 1", "zélia prado 10", "3777", "(44) 3777-01", "prado 150",
                              "NINGUÉM", "zel", "z"}) {
        SCOPED_TRACE(typed);
        Dataset list(t.db);
        orders::searchCustomers(list, QString::fromUtf8(typed));
        std::vector<qint64> ids;
        for (list.first(); !list.eof(); list.next()) ids.push_back(list["ID"].asInt64());
        EXPECT_LE(ids.size(), static_cast<std::size_t>(orders::kSearchRows));
        if (QString::fromUtf8(typed).size() < 3) {
            // One or two characters: the names that begin with them, in the
            // order of their folded text (their own test); here, how many.
            EXPECT_EQ(ids.size(), static_cast<std::size_t>(orders::kSearchRows));
            continue;
        }
        EXPECT_EQ(ids, expectedList(*t.db, QString::fromUtf8(typed)));
    }
    // The list of a text in more names than it holds is full.
    Dataset list(t.db);
    orders::searchCustomers(list, QStringLiteral("zelia pr"));
    EXPECT_EQ(list.recordCount(), orders::kSearchRows);
}

}  // namespace

namespace {

std::vector<qint64> consumers(const std::shared_ptr<Database>& db) {
    Dataset list(db);
    openConsumerCustomers(list, QStringLiteral("%CONSUMIDOR%"));
    std::vector<qint64> ids;
    for (list.first(); !list.eof(); list.next()) ids.push_back(list["ID"].asInt64());
    return ids;
}

// The walk-in customers (every name holding "CONSUMIDOR", folded) as each
// new sale reads them: those added, renamed or removed since the last look
// are seen at the next one.
TEST(ConsumerCustomer, TheWalkInCustomersAreThoseTheNamesSayNow) {
    TestDatabase t(zvtest::Content::MainSchema);
    zvtest::fillCustomers(*t.db, 300);
    const qint64 walkIn = addCustomer(*t.db, QStringLiteral("CONSUMIDOR"));
    const qint64 accented = addCustomer(*t.db, QStringLiteral("Consumidor Final"));
    EXPECT_EQ(consumers(t.db), (std::vector<qint64>{walkIn, accented}));
    const qint64 later = addCustomer(*t.db, QStringLiteral("BALCÃO CONSUMIDOR"));
    addCustomer(*t.db, QStringLiteral("MARIA CONSUMO"));
    EXPECT_EQ(consumers(t.db), (std::vector<qint64>{walkIn, accented, later}));
    t.db->execute(QStringLiteral("update Cli_fornec set Nome = :N where ID = :I"),
                  {{"N", QStringLiteral("CLIENTE")}, {"I", accented}});
    EXPECT_EQ(consumers(t.db), (std::vector<qint64>{walkIn, later}));
    t.db->execute(QStringLiteral("delete from Cli_fornec where ID = :I"), {{"I", walkIn}});
    EXPECT_EQ(consumers(t.db), std::vector<qint64>{later});
}

}  // namespace
