/*
 * Seeds an empty database with the demo data and checks what later screens depend on: logins with
 * hashed passwords, payment forms with their codes, products with valid barcodes, and at least one
 * row in each table of a fixed list. The schema has to be in place before the seeding, and a
 * second seeding must report that it did nothing. Field checks go through Dataset cursors, so a
 * locate decides which row the next reads see. Where ZV_TEST_PG is not defined, a second test
 * prepares a whole station folder, reads its files back and starts the data module on it.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "app/demo_data.h"
#include "platform/core/password_hash.h"
#include "platform/db/dataset.h"
#include "station/dm1.h"
#include "station/schema.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// Weights the first twelve digits 1, 3, 1, 3 and so on, and compares the last digit with what is
// missing to the next multiple of ten. For 1234567890128 the sum is 26 + 22 * 3 = 92, so the check
// digit must be 8.
bool validEan13(const QString& code) {
    if (!QRegularExpression(QStringLiteral("^\\d{13}$")).match(code).hasMatch()) return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += code[i].digitValue() * (i % 2 ? 3 : 1);
    // The outer % 10 turns a result of 10 into 0, which happens when the sum is already a multiple
    // of ten.
    return (10 - sum % 10) % 10 == code[12].digitValue();
}

}  // namespace

TEST(DemoData, SeedsAnEmptyDatabaseOnce) {
    TestDatabase t;
    ensureMainSchema(*t.db);
    ASSERT_TRUE(seedDemoData(*t.db));
    EXPECT_FALSE(seedDemoData(*t.db));  // not twice

    Dataset users(t.db, QStringLiteral("select * from Cad_usu order by Usuario"));
    users.open();
    ASSERT_EQ(users.recordCount(), 2);
    const std::pair<const char*, const char*> logins[] = {{"caixa", "1234"}, {"gerente", "4321"}};
    for (const auto& [name, password] : logins) {
        // A fatal check, because the reads below take whatever row the cursor is on and would
        // otherwise test the wrong user.
        ASSERT_TRUE(users.locate(QStringLiteral("Usuario"), QString::fromLatin1(name)));
        EXPECT_TRUE(users["Senha"].isNull()) << "no clear password is stored";
        EXPECT_TRUE(verifyPassword(password, users["SenhaHash"].asString().toStdString()));
        EXPECT_NE(users["Tipo"].asString(), QString());
    }
    // "Administrador" is a user type held by one of the two logins; the next check makes sure it
    // is not also a login name.
    EXPECT_EQ(
        t.db->scalar(QStringLiteral("select count(*) from Cad_usu where Tipo = 'Administrador'")).toInt(), 1);
    EXPECT_EQ(
        t.db->scalar(QStringLiteral("select count(*) from Cad_usu where Usuario = 'Administrador'")).toInt(),
        0);

    Dataset formas(t.db, QStringLiteral("Select * from TabFormas order by formapgto"));
    formas.open();
    // Moves the cursor of formas as a side effect. The "?" keeps a payment form that is not there
    // apart from one whose code is empty.
    auto code = [&](const char* name) {
        return formas.locate(QStringLiteral("FormaPGTO"), QString::fromLatin1(name))
                   ? formas["Desconsiderar"].asString()
                   : QStringLiteral("?");
    };
    EXPECT_EQ(code("DINHEIRO"), QStringLiteral("01"));
    EXPECT_EQ(code("PIX"), QStringLiteral("04"));
    EXPECT_EQ(code("CARTAO PRE-PAGO"), QStringLiteral("2"));
    // Found by its Executar value, not by its name; the cursor stays on this row for the two
    // checks that follow.
    ASSERT_TRUE(formas.locate(QStringLiteral("Executar"), QStringLiteral("CHEQUE")));
    EXPECT_EQ(formas["Tipo"].asString(), QStringLiteral("PRAZO"));
    EXPECT_EQ(formas["Desconsiderar"].asString(), QString()) << "a cheque carries no card's code";
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from TabFormas where Tipo = 'PRAZO'")).toInt(), 2);

    EXPECT_EQ(t.db->scalar(QStringLiteral("select Financeiro from CadCFOP where Codigo = '5102'")).toString(),
              QStringLiteral("SIM"));
    Dataset prod(t.db, QStringLiteral("select * from Cad_prod order by Codigo"));
    prod.open();
    EXPECT_GE(prod.recordCount(), 10);
    // A set, so products sharing a group count once and the check below is about distinct groups.
    QSet<QString> groups;
    for (prod.first(); !prod.eof(); prod.next()) {
        EXPECT_TRUE(validEan13(prod["CodBarras"].asString())) << prod["CodBarras"].asString().toStdString();
        groups << prod["Grupo"].asString();
    }
    EXPECT_GE(groups.size(), 3);
    EXPECT_EQ(
        t.db->scalar(QStringLiteral("select count(*) from Cli_fornec where Nome = 'CONSUMIDOR'")).toInt(), 1);
    // A table name cannot be bound as a parameter, so it is put into the text; the names are the
    // literals of this list.
    for (const char* table :
         {"Banco", "Conta", "Impresso", "parametro", "Empresa", "IndiceParcelas", "SubGrupo"})
        EXPECT_GT(
            t.db->scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt(),
            0)
            << table;
    // The users' bank and account exist.
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Conta c join Cad_usu u on u.Conta = c.Conta"))
                  .toInt(),
              2);
}

#ifndef ZV_TEST_PG
// The demo station runs on SQLite.
TEST(DemoData, PreparesAStationFolder) {
    TestDatabase t;
    prepareDemoStation();
    const QDir dir(t.station.path());
    for (const char* f :
         {"Vorna.udl", "Local.udl", "Cli.txt", "Qtd.txt", "Print1.txt", "Localcomanda2.txt",
          "Localcomanda3.txt", "Localcomanda4.txt", "Localcomanda6.txt", "Zovar.db", "Local.db",
          // The add-ons charged at their prices ("Adicionais com valor"), as
          // the demo's product list says.
          "AdicValor.tvk"})
        EXPECT_TRUE(dir.exists(QString::fromLatin1(f))) << f;
    QFile cli(dir.filePath(QStringLiteral("Cli.txt")));
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    EXPECT_EQ(cli.readAll().trimmed(), QByteArray("CONSUMIDOR"));
    // The add-on list of the demo's burger offers its three add-ons.
    QFile addOns(dir.filePath(QStringLiteral("Qtd.txt")));
    ASSERT_TRUE(addOns.open(QIODevice::ReadOnly));
    EXPECT_EQ(addOns.readAll().trimmed(), QByteArray("3"));
    // The print target has to lie under this station's own folder, so a demo print stays inside
    // the temporary folder.
    QFile print(dir.filePath(QStringLiteral("Print1.txt")));
    ASSERT_TRUE(print.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(print.readAll().trimmed()).startsWith(dir.filePath(QStringLiteral("Impressoes"))));

    // Started only now, since the data module finds its database through the connection file that
    // the preparation wrote.
    TDM1::create();
    EXPECT_GE(DM1->TabFormas.recordCount(), 5);
    EXPECT_EQ(DM1->Empresa["Nome"].asString(), QStringLiteral("LANCHONETE ZOVAR DEMO"));
    TDM1::destroy();
    prepareDemoStation();  // again: nothing changes, nothing fails
}
#endif
