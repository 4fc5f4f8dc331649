// A column's number read as money is exactly what the column holds, on both
// engines, whatever the driver hands back (SQLite's integer, real or text,
// PostgreSQL's numeric as text): no double on the way, a value beyond the
// money range and a text that is no number each said as such.
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "dataset_fixture.h"
#include "test_db.h"

using namespace zv;
using zvtest::DatasetTest;
using Kind = StoredDecimal::Kind;

namespace {

Currency money(const char* text) { return *Currency::parse(text); }

class StoredDecimalTest : public DatasetTest {
protected:
    void SetUp() override {
        DatasetTest::SetUp();
        // A column of another program's table, narrower than the program's own.
        t.db->execute(QStringLiteral("CREATE TABLE Quatro (Nome VARCHAR(40), Valor NUMERIC(18,4))"));
    }
    // `value` written into `column` of `table` as a text (null when none),
    // the column's affinity or type making of it what the engine stores.
    void store(const QString& table, const QString& column, const char* name, const char* value) {
        t.db->execute(QStringLiteral("INSERT INTO %1 (Nome, %2) VALUES (:N, :V)").arg(table, column),
                      {{"N", QString::fromLatin1(name)},
                       {"V", value ? QVariant(QString::fromLatin1(value)) : QVariant(QMetaType::fromType<QString>())}});
    }
    // The first column of `select` as the driver hands it back.
    QVariant read(const QString& select, const char* name) {
        QSqlQuery q = t.db->run(select, {{"N", QString::fromLatin1(name)}});
        EXPECT_TRUE(q.next()) << name;
        return q.value(0);
    }
};

struct DecimalCase {
    const char* stored;    // as written; nullptr: no value
    Kind kind;
    const char* expected;  // the amount read
};

// Amounts the program writes and reads every day, as each kind of column keeps them.
const DecimalCase kStoredAmounts[] = {
    {"0", Kind::Amount, "0"},
    {"0.01", Kind::Amount, "0.01"},
    {"0.29", Kind::Amount, "0.29"},
    {"999999.99", Kind::Amount, "999999.99"},
    {"10.005", Kind::Amount, "10.005"},
    {"1.2345", Kind::Amount, "1.2345"},
    {"-57.9", Kind::Amount, "-57.9"},
    {"-0.0001", Kind::Amount, "-0.0001"},
    {"1234567.895", Kind::Amount, "1234567.895"},
    {"2500000", Kind::Amount, "2500000"},
    {"499999999999.9999", Kind::Amount, "499999999999.9999"},
    {"-500000000000", Kind::Amount, "-500000000000"},
    {nullptr, Kind::Null, "0"},
};

}  // namespace

TEST_F(StoredDecimalTest, EveryKindOfNumberColumnReadsExactlyWhatItHolds) {
    SCOPED_TRACE(zvtest::engineLabel());
    struct Column {
        const char* table;
        const char* column;
    };
    // decimal(19,4), a NUMERIC(18,4) and a float column.
    for (const Column& c : {Column{"Teste", "Valor"}, Column{"Quatro", "Valor"}, Column{"Teste", "Taxa"}}) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        t.db->execute(QStringLiteral("DELETE FROM %1").arg(table));
        for (const DecimalCase& k : kStoredAmounts) store(table, column, k.stored ? k.stored : "null", k.stored);
        for (const DecimalCase& k : kStoredAmounts) {
            const char* name = k.stored ? k.stored : "null";
            SCOPED_TRACE(std::string(c.table) + "." + c.column + " " + name);
            const QVariant raw =
                read(QStringLiteral("SELECT %1 FROM %2 WHERE Nome = :N").arg(column, table), name);
            const StoredDecimal d = Dialect::readDecimal(raw);
            EXPECT_EQ(d.kind, k.kind);
            EXPECT_EQ(d.amount, money(k.expected)) << d.amount.toString();
            EXPECT_EQ(d.orZero(), money(k.expected));
            EXPECT_EQ(d.orRefuse(QStringLiteral("O valor"), raw), money(k.expected));
            const QVariant normalized = Dialect::normalize(raw, FieldKind::Decimal);
            if (k.kind == Kind::Amount) EXPECT_EQ(normalized.value<Currency>(), money(k.expected));
            else EXPECT_FALSE(normalized.isValid());
        }
    }
}

// Sums, products and quotients the engines work out themselves: a SQLite
// real that is a hair off (0,29 × 100 is 28,999999999999996 there) and a
// PostgreSQL numeric with more than four decimals read as the nearest amount
// of four, halves to even.
TEST_F(StoredDecimalTest, WhatTheEngineComputesReadsAsTheNearestAmount) {
    SCOPED_TRACE(zvtest::engineLabel());
    for (const char* v : {"0.1", "0.2", "0.29", "1234567.895"}) store("Teste", "Valor", v, v);
    struct Computed {
        const char* select;
        const char* expected;
    };
    const Computed cases[] = {
        {"SELECT Valor * 100 FROM Teste WHERE Nome = :N", "29"},  // N is 0.29 in all of them
        {"SELECT sum(Valor) FROM Teste WHERE Nome IN ('0.1', '0.2') OR Nome = :N", "0.59"},
        {"SELECT Valor * 3 FROM Teste WHERE Nome = :N", "0.87"},
        {"SELECT (SELECT Valor FROM Teste WHERE Nome = '1234567.895') / 3 FROM Teste WHERE Nome = :N",
         "411522.6317"},
        {"SELECT (SELECT Valor FROM Teste WHERE Nome = '1234567.895') * 2 FROM Teste WHERE Nome = :N",
         "2469135.79"},
    };
    for (const Computed& c : cases) {
        SCOPED_TRACE(c.select);
        const StoredDecimal d = Dialect::readDecimal(read(QString::fromLatin1(c.select), "0.29"));
        EXPECT_EQ(d.kind, Kind::Amount);
        EXPECT_EQ(d.amount, money(c.expected)) << d.amount.toString();
    }
}

// A number kept as text (another program's column, or what SQLite keeps when
// it cannot make a number of it): read digit by digit, so that an amount a
// double cannot tell apart stays exact; past the range or no number at all,
// each said as such, and refused where the reader asks.
TEST_F(StoredDecimalTest, ATextIsReadDigitByDigitAndWhatIsNoAmountIsSaidAsSuch) {
    SCOPED_TRACE(zvtest::engineLabel());
    struct Text {
        const char* stored;
        Kind kind;
        const char* amount;
    };
    const Text cases[] = {
        {"800000000000000.0001", Kind::Amount, "800000000000000.0001"},
        {" 12.50 ", Kind::Amount, "12.5"},
        {"1e3", Kind::Amount, "1000"},
        {"0.30000000000000004", Kind::Amount, "0.3"},
        {"950000000000000", Kind::BeyondRange, "900000000000000"},
        {"1e300", Kind::BeyondRange, "900000000000000"},
        {"-99999999999999999999999", Kind::BeyondRange, "-900000000000000"},
        {"doze reais", Kind::NotNumber, "0"},
        {"   ", Kind::NotNumber, "0"},
    };
    t.db->execute(QStringLiteral("CREATE TABLE Textos (Nome VARCHAR(40), Texto VARCHAR(40))"));
    for (const Text& c : cases) store("Textos", "Texto", c.stored, c.stored);
    for (const Text& c : cases) {
        SCOPED_TRACE(c.stored);
        const QVariant raw = read(QStringLiteral("SELECT Texto FROM Textos WHERE Nome = :N"), c.stored);
        const StoredDecimal d = Dialect::readDecimal(raw);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.amount, money(c.amount)) << d.amount.toString();
        if (c.kind == Kind::Amount) {
            EXPECT_EQ(d.orRefuse(QStringLiteral("O valor"), raw), money(c.amount));
            continue;
        }
        EXPECT_EQ(d.orZero(), Currency());
        EXPECT_NE(Dialect::normalize(raw, FieldKind::Decimal).metaType(), QMetaType::fromType<Currency>());
        try {
            d.orRefuse(QStringLiteral("O saldo da conta"), raw);
            FAIL() << "not refused";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Conversion);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("O saldo da conta "))) << e.message().toStdString();
        }
    }
    // Through a double the first of them would have lost its last digit.
    const QVariant first = read(QStringLiteral("SELECT Texto FROM Textos WHERE Nome = :N"), cases[0].stored);
    EXPECT_NE(Currency::fromDouble(first.toDouble()), money(cases[0].amount));
}

// A float column another program filled with what no amount holds.
TEST_F(StoredDecimalTest, AFloatBeyondTheRangeIsSaidAsSuch) {
    SCOPED_TRACE(zvtest::engineLabel());
    t.db->execute(QStringLiteral("INSERT INTO Teste (Nome, Taxa) VALUES ('enorme', 1e300), ('negativo', -1e300)"));
    for (const auto& [name, edge] : {std::pair{"enorme", "900000000000000"}, std::pair{"negativo", "-900000000000000"}}) {
        const StoredDecimal d = Dialect::readDecimal(read(QStringLiteral("SELECT Taxa FROM Teste WHERE Nome = :N"), name));
        EXPECT_EQ(d.kind, Kind::BeyondRange) << name;
        EXPECT_EQ(d.amount, money(edge)) << name;
        EXPECT_EQ(d.orZero(), Currency()) << name;
    }
}
