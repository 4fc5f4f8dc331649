// What a failed operation leaves in a dataset and on the connection: no
// stale row for the next write, the rows of before when a transaction is
// undone, and no statement of a session the server ended on the new one.
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/schema.h"
#include "platform/support_log.h"
#include "dataset_fixture.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class DatasetFaults : public zvtest::DatasetTest {};

}  // namespace

// A failed operation leaves nothing behind in the dataset: a row whose post
// failed is never written by the next post of the same dataset (with its old
// values, its old time), and rows posted inside a transaction that is then
// undone go back with it, so that the dataset holds what the database holds.
TEST_F(DatasetFaults, AFailedOperationLeavesNoStaleRowForTheNextWrite) {
    insertFive();
    struct Case {
        const char* name;
        // Makes the first post fail (or the transaction around it).
        std::function<void(Dataset&)> fail;
    };
    const std::vector<Case> cases = {
        {"post refused",
         [&](Dataset& ds) {
             ds.append();
             ds["Nome"].setString(QStringLiteral("primeira"));
             ds["Numero"].setInt(1);
             // A key the table holds already: refused by the database.
             ds["ID"].setInt(t.db->scalar(QStringLiteral("select min(ID) from Teste")).toLongLong());
             ds.post();
         }},
        {"transaction undone after the post",
         [&](Dataset& ds) {
             Transaction tx(*t.db);
             ds.append();
             ds["Nome"].setString(QStringLiteral("primeira"));
             ds["Numero"].setInt(1);
             ds.post();
             throw DbError(DbError::Kind::Connection, QStringLiteral("A conexão com o banco de dados foi perdida."));
         }},
        {"savepoint undone after the post",
         [&](Dataset& ds) {
             Transaction outer(*t.db);
             {
                 Transaction inner(*t.db);
                 ds.append();
                 ds["Nome"].setString(QStringLiteral("primeira"));
                 ds["Numero"].setInt(1);
                 ds.post();
                 inner.rollback();
             }
             outer.commit();
             throw DbError(DbError::Kind::Statement, QStringLiteral("desfeito"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.db->execute(QStringLiteral("delete from Teste where Numero < 10"));
        Dataset ds(t.db, QStringLiteral("select * from Teste where ID > 999999999"));
        ds.open();
        EXPECT_THROW(c.fail(ds), DbError);
        // Nothing pending, nothing held that the database does not hold.
        EXPECT_FALSE(ds.isEditing());
        EXPECT_EQ(ds.recordCount(), 0);
        // The next write of the same dataset writes its own row only.
        ds.append();
        ds["Nome"].setString(QStringLiteral("segunda"));
        ds["Numero"].setInt(2);
        ds.post();
        EXPECT_EQ(count(QStringLiteral("Numero = 1")), 0);
        EXPECT_EQ(count(QStringLiteral("Numero = 2")), 1);
        EXPECT_EQ(ds.recordCount(), 1);
    }
    // A reopening inside a transaction that is undone leaves the rows of before.
    Dataset ds(t.db, QStringLiteral("select * from Teste where Numero = 10"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), 1);
    try {
        Transaction tx(*t.db);
        ds.open(QStringLiteral("select * from Teste where Numero >= 20 order by Numero"));
        EXPECT_EQ(ds.recordCount(), 4);
        throw std::runtime_error("falha");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds["Numero"].asInt(), 10);
    EXPECT_EQ(ds.sql(), QStringLiteral("select * from Teste where Numero = 10"));
    // A statement that fails leaves the dataset open on its rows.
    EXPECT_THROW(ds.open(QStringLiteral("select * from NaoExiste")), DbError);
    EXPECT_TRUE(ds.isOpen());
    EXPECT_EQ(ds["Numero"].asInt(), 10);
}

// A row the database refuses (a CPF already there, a card number against a
// column's rule, a card number where a number column is, a text too long)
// reaches the support log as the error's kind with the table, column or
// constraint it names, never with the row's values: neither the CPF nor the
// card number is in the log or in the error's detail.
TEST_F(DatasetFaults, TheSupportLogOfARefusedRowHoldsNoneOfItsValues) {
    const QString cpf = QStringLiteral("123.456.789-09");
    const QString card = QStringLiteral("4111111111111111");
    t.db->execute(QStringLiteral("create table ClienteCartao (ID integer primary key, CPF varchar(14) unique, "
                                 "Cartao varchar(19) check (Cartao not like '4%'), Limite integer, "
                                 "Nome varchar(5))"));
    t.db->execute(QStringLiteral("insert into ClienteCartao (ID, CPF) values (1, :C)"), {{"C", cpf}});
    QFile::remove(supportLogFile());
    const struct {
        const char* name;
        const char* statement;
        Params params;
    } cases[] = {
        {"CPF repetido", "insert into ClienteCartao (ID, CPF, Cartao) values (2, :C, :K)", {{"C", cpf}, {"K", "5"}}},
        {"cartão contra a regra", "insert into ClienteCartao (ID, CPF, Cartao) values (3, :C, :K)",
         {{"C", QStringLiteral("987.654.321-00")}, {"K", card}}},
        {"cartão num número", "insert into ClienteCartao (ID, CPF, Limite) values (4, :C, :K)",
         {{"C", QStringLiteral("987.654.321-00")}, {"K", card + QStringLiteral("x")}}},
        {"nome longo", "insert into ClienteCartao (ID, CPF, Nome) values (5, :C, :K)",
         {{"C", QStringLiteral("987.654.321-00")}, {"K", QStringLiteral("JOAO ") + card}}},
    };
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            t.db->execute(QString::fromLatin1(c.statement), c.params);
        } catch (const DbError& e) {
            ++refused;
            EXPECT_FALSE(e.detail().contains(cpf)) << e.detail().toStdString();
            EXPECT_FALSE(e.detail().contains(card)) << e.detail().toStdString();
            EXPECT_FALSE(e.detail().contains(QStringLiteral("987.654.321-00"))) << e.detail().toStdString();
        }
    }
    // SQLite keeps a text of any length and a text in a number column.
    EXPECT_GE(refused, t.db->engine() == Engine::SQLite ? 2 : 4);
    QFile log(supportLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains(cpf)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("987.654.321-00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("4111"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("JOAO"))) << text.toStdString();
    // What support needs stays: where it happened.
    EXPECT_TRUE(text.contains(QStringLiteral("ClienteCartao"), Qt::CaseInsensitive)) << text.toStdString();
    t.db->execute(QStringLiteral("drop table ClienteCartao"));
}

#ifdef ZV_TEST_PG
// After the server ended a session, statements prepared on it (queries the
// program still holds) stay with it: freeing them never touches the new
// session, and a transaction on the new session is never refused for them.
TEST_F(DatasetFaults, StatementsOfAnEndedSessionNeverReachTheNewOne) {
    auto admin = t.connect();
    insertFive();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QVariant pid = t.db->scalar(QStringLiteral("select pg_backend_pid()"));
        // Prepared on the session that goes (a statement with values).
        std::vector<QSqlQuery> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(t.db->run(QStringLiteral("select Numero from Teste where Numero > :P"), {{"P", i}}));
            while (held.back().next()) {
            }
        }
        ASSERT_TRUE(endConnection(*admin, pid));
        // A read finds it gone and runs again on a new session.
        EXPECT_EQ(count(QStringLiteral("Numero > :P"), {{"P", 0}}), 5 + round);
        try {
            Transaction tx(*t.db);
            held.clear();  // freed inside the new session's transaction
            insertRow(QStringLiteral("depois"), 100 + round);
            EXPECT_EQ(count(QStringLiteral("Numero = :P"), {{"P", 100 + round}}), 1);
            tx.commit();
        } catch (const DbError& e) {
            ADD_FAILURE() << e.message().toStdString() << " | " << e.detail().toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("Numero = :P"), {{"P", 100 + round}}), 1);
    }
}
#endif
