/*
 * Checks how SQL with named parameters is analysed and adapted to SQLite, PostgreSQL and SQL
 * Server. The analysis finds the placeholders and the one table a select reads; rendering then
 * puts a question mark for each placeholder and lists the values in the same order. Further
 * conversions take values to the form an engine stores and bring values read back to common types.
 * All of it works on strings and variants, so no database is opened.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/sql_text.h"
#include "support/qt_print.h"

using namespace zv;

// The text hides colons in a quoted text, a quoted name, both kinds of comment and a :: cast; none
// of them may count as a parameter.
TEST(SqlText, FindsParametersOutsideTextsAndNames) {
    const sql::Analysis a = sql::analyze(
        QStringLiteral("select * from venda where codigo =:PAR1 and obs <> ':X' and \"a:b\" = 1 -- :Y\n"
                       "and data >= :PAR2 /* :Z */ and x::text = :par1"));
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(a.placeholders.size(), 3u);
    EXPECT_EQ(a.placeholders[0].name, QStringLiteral("PAR1"));
    EXPECT_EQ(a.placeholders[1].name, QStringLiteral("PAR2"));
    // A repeat is listed again, in its own spelling, because each occurrence needs its own value
    // when rendered.
    EXPECT_EQ(a.placeholders[2].name, QStringLiteral("par1"));
    // Unlike the placeholders, the names are merged without regard to case and the first spelling
    // stays: A, a, B gives A, B.
    EXPECT_EQ(sql::parameterNames(QStringLiteral("x = :A or y = :a or z = :B")), (QStringList{"A", "B"}));
}

// A table is named only when the select reads it directly and alone. A derived table, a list, a
// join, grouping, distinct, a union or an update gives an empty name. An alias is not mistaken for
// the table, a schema prefix stays, and a subquery in the where clause does not matter, even one
// over two tables.
TEST(SqlText, FindsTheTableASelectWritesTo) {
    const struct {
        const char* statement;
        const char* table;
    } cases[] = {
        {"Select TOP 0* from Venda order by codigo", "Venda"},
        {"select * from venda where codigo = :PAR1", "venda"},
        {"Select * from ContasReceber order by Codigo, Descricao", "ContasReceber"},
        {"select v.* from Venda v where v.Codigo = 1", "Venda"},
        {"select * from dbo.Venda", "dbo.Venda"},
        {"select sum(valortotal) as VTOT from vendadados where codigovenda =:PAR1", "vendadados"},
        {"select * from (select * from Venda) x", ""},
        {"select * from Venda, VendaDados", ""},
        {"select * from Venda v join VendaDados d on d.CodigoVenda = v.Codigo", ""},
        {"select * from Venda v left outer join VendaDados d on 1 = 1", ""},
        {"select Status, count(*) from Venda group by Status", ""},
        {"select distinct Cliente from Venda", ""},
        {"select * from Venda union select * from Venda", ""},
        {"update Venda set Status = 'x'", ""},
        {"select * from Venda where Codigo in (select CodigoVenda from VendaDados, Cad_prod)", "Venda"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::analyze(QString::fromUtf8(c.statement)).baseTable, QString::fromUtf8(c.table))
            << c.statement;
}

// SQL Server keeps its TOP; the other two lose it and get LIMIT at the very end, after the order
// by or where and in place of a closing semicolon. A TOP inside a quoted text stays as it is.
TEST(Dialect, RendersRowLimitsAndParameters) {
    const struct {
        Engine engine;
        const char* in;
        const char* out;
    } cases[] = {
        {Engine::SQLite, "Select TOP 0* from Venda order by codigo",
         "Select * from Venda order by codigo LIMIT 0"},
        {Engine::PostgreSQL, "Select top 50 * from Cad_prod;", "Select * from Cad_prod LIMIT 50"},
        {Engine::PostgreSQL, "Select TOP 1* from pagamentos where NumVenda = :PAR1",
         "Select * from pagamentos where NumVenda = ? LIMIT 1"},
        {Engine::SqlServer, "Select TOP 1* from pagamentos where NumVenda = :PAR1",
         "Select TOP 1* from pagamentos where NumVenda = ?"},
        {Engine::SQLite, "select * from Venda where Cliente = 'TOP 5'",
         "select * from Venda where Cliente = 'TOP 5'"},
    };
    for (const auto& c : cases) {
        QVariantList values;
        // PAR1 is the only parameter in these rows, so a colon is enough to tell which ones need a
        // value.
        const Params p = QString::fromUtf8(c.in).contains(u':') ? Params{{"PAR1", 7}} : Params{};
        EXPECT_EQ(Dialect(c.engine).render(QString::fromUtf8(c.in), p, values), QString::fromUtf8(c.out))
            << c.in;
    }
    QVariantList values;
    // Values follow the text, not the order they were given in: A, B, a takes "um", the amount,
    // then "um" again. Names match in either case.
    Dialect(Engine::PostgreSQL)
        .render(QStringLiteral("x = :A and y = :B and z = :a"),
                {{"a", QStringLiteral("um")}, {"B", QVariant::fromValue(*Currency::parse("1.5"))}}, values);
    EXPECT_EQ(values, (QVariantList{QStringLiteral("um"), QStringLiteral("1.5000"), QStringLiteral("um")}));
}

// Whatever is kept between runs, the values must come from the current call and the text must suit
// the current engine.
TEST(Dialect, RendersTheSameStatementAgainWithTheValuesOfEachRun) {
    // The same text on another engine, with other values, and a statement
    // of many rows' values (longer than any kept) rendered twice.
    const QString statement = QStringLiteral("select top 2 * from venda where codigo = :PAR1 and obs <> ':X'");
    for (int run = 0; run < 3; ++run) {
        QVariantList values;
        EXPECT_EQ(Dialect(Engine::SQLite).render(statement, {{"PAR1", run}}, values),
                  QStringLiteral("select * from venda where codigo = ? and obs <> ':X' LIMIT 2"));
        EXPECT_EQ(values, QVariantList{run});
        // Emptied so the next comparison sees only what the second engine's render put there.
        values.clear();
        EXPECT_EQ(Dialect(Engine::SqlServer).render(statement, {{"PAR1", run + 10}}, values),
                  QStringLiteral("select top 2 * from venda where codigo = ? and obs <> ':X'"));
        EXPECT_EQ(values, QVariantList{run + 10});
    }
    QString many = QStringLiteral("insert into t (a, b) values ");
    QString expected = many;
    for (int row = 0; row < 2000; ++row) {
        const QString sep = row ? QStringLiteral(", ") : QString();
        // One real parameter per row, and a lookalike inside the quoted text that must come out
        // untouched.
        many += sep + QStringLiteral("(:A%1, 'texto :B%1 de uma linha comprida, para passar do tamanho')").arg(row);
        expected += sep + QStringLiteral("(?, 'texto :B%1 de uma linha comprida, para passar do tamanho')").arg(row);
    }
    // Makes sure the text really is longer than 65536 characters, or the long case would go
    // untested.
    ASSERT_GT(many.size(), 64 * 1024);
    for (int run = 0; run < 2; ++run) {
        Params p;
        // The run is added to each value, so the last one is 3998 and then 3999; values left from
        // the first run would show.
        for (int row = 0; row < 2000; ++row) p.add(QStringLiteral("A%1").arg(row), row * 2 + run);
        QVariantList values;
        EXPECT_EQ(Dialect(Engine::PostgreSQL).render(many, p, values), expected);
        ASSERT_EQ(values.size(), 2000);
        EXPECT_EQ(values[1999], QVariant(1999 * 2 + run));
    }
}

// Dates are bound as text with milliseconds, with a T before the time only for SQL Server. A date
// alone gets midnight, and a time alone gets the day 1899-12-30.
TEST(Dialect, BindsValuesAsTheEngineStoresThem) {
    const QDateTime dt(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    EXPECT_EQ(Dialect(Engine::SQLite).toBind(dt), QVariant(QStringLiteral("2024-05-06 07:08:09.010")));
    EXPECT_EQ(Dialect(Engine::SqlServer).toBind(dt), QVariant(QStringLiteral("2024-05-06T07:08:09.010")));
    EXPECT_EQ(Dialect(Engine::PostgreSQL).toBind(QDate(2024, 5, 6)),
              QVariant(QStringLiteral("2024-05-06 00:00:00.000")));
    EXPECT_EQ(Dialect(Engine::SQLite).toBind(QTime(12, 30)),
              QVariant(QStringLiteral("1899-12-30 12:30:00.000")));
    // An amount is a plain number for SQLite but text with four decimals for PostgreSQL.
    EXPECT_EQ(Dialect(Engine::SQLite).toBind(QVariant::fromValue(*Currency::parse("4.50"))), QVariant(4.5));
    EXPECT_EQ(Dialect(Engine::PostgreSQL).toBind(QVariant::fromValue(*Currency::parse("-4.5"))),
              QVariant(QStringLiteral("-4.5000")));
    EXPECT_TRUE(Dialect(Engine::PostgreSQL).toBind(QVariant()).isNull());
    // This amount parses as Currency, yet SQLite's binding refuses it with an error.
    EXPECT_THROW(Dialect(Engine::SQLite).toBind(QVariant::fromValue(*Currency::parse("600000000000"))),
                 DbError);
}

// No engine is passed in: the field's kind alone decides the result, so text, a double and an
// integer all end as Currency.
TEST(Dialect, NormalizesValuesReadFromAnyEngine) {
    EXPECT_EQ(Dialect::normalize(QStringLiteral("12.3400"), FieldKind::Decimal).value<Currency>(),
              *Currency::parse("12.34"));
    EXPECT_EQ(Dialect::normalize(12.34, FieldKind::Decimal).value<Currency>(), *Currency::parse("12.34"));
    EXPECT_EQ(Dialect::normalize(qint64(5), FieldKind::Decimal).value<Currency>(), Currency(5));
    EXPECT_EQ(Dialect::normalize(QStringLiteral("2024-01-02 03:04:05.678"), FieldKind::DateTime).toDateTime(),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)));
    EXPECT_EQ(Dialect::normalize(QStringLiteral("2024-01-02T03:04:05"), FieldKind::DateTime).toDateTime(),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // A date without a time is read as midnight.
    EXPECT_EQ(Dialect::normalize(QStringLiteral("2024-01-02"), FieldKind::DateTime).toDateTime(),
              QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    // A driver's UTC-marked value keeps its wall-clock time.
    EXPECT_EQ(
        Dialect::normalize(QDateTime(QDate(2024, 1, 2), QTime(3, 4), QTimeZone::utc()), FieldKind::DateTime)
            .toDateTime(),
        QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    // Null comes back as an invalid variant, not as an empty text.
    EXPECT_FALSE(Dialect::normalize(QVariant(), FieldKind::Text).isValid());
}

// Only a name that is not a plain identifier is quoted, here because of the hyphen: brackets for
// SQL Server, double quotes for the others.
TEST(Dialect, QuotesNamesThatNeedIt) {
    EXPECT_EQ(Dialect(Engine::PostgreSQL).name(QStringLiteral("Cliente")), QStringLiteral("Cliente"));
    EXPECT_EQ(Dialect(Engine::PostgreSQL).name(QStringLiteral("CPF-CNPJ")), QStringLiteral("\"CPF-CNPJ\""));
    EXPECT_EQ(Dialect(Engine::SQLite).name(QStringLiteral("RG-InscEst")), QStringLiteral("\"RG-InscEst\""));
    EXPECT_EQ(Dialect(Engine::SqlServer).name(QStringLiteral("CPF-CNPJ")), QStringLiteral("[CPF-CNPJ]"));
}

// The opening bracket is escaped too, as it starts a character set in SQL Server's LIKE; the
// closing one needs nothing.
TEST(Dialect, LikeTextIsEscaped) {
    EXPECT_EQ(escapeLike(QStringLiteral("50%_a\\b[c]")), QStringLiteral("50\\%\\_a\\\\b\\[c]"));
    // Only the caller's percent sign is escaped; the ones added around it stay wildcards.
    EXPECT_EQ(likeContains(QStringLiteral("x%")), QStringLiteral("%x\\%%"));
    EXPECT_EQ(likeStartsWith(QStringLiteral("_")), QStringLiteral("\\_%"));
    // Both sides are folded so they compare alike. SQLite has no default escape character, so the
    // clause must name the backslash that escapeLike puts in.
    EXPECT_EQ(Dialect(Engine::SQLite).likeFolded(QStringLiteral("Cliente"), QStringLiteral(":P")),
              QStringLiteral("zv_fold(Cliente) LIKE zv_fold(:P) ESCAPE '\\'"));
}
