// The closing's reads of the period on each engine: an operator's sales
// found under every spelling of the name (case and accents aside), and no
// other operator's, with their payments summed per method.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "payment/cash_closing.h"
#include "platform/db/write_guard.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

Currency brlAmount(const char* text) { return *Currency::parseBR(text); }

class ClosingSumsTest : public ::testing::Test {
protected:
    TestDatabase t{zvtest::Content::MainSchema};
    const QDate today = QDate::currentDate();
    const ClosingPeriod period{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};

    // A sale of the period (or made `at`) written as its rows, one payment
    // row per method; its code.
    qint64 sale(const QString& quemAtende, const QString& status, Currency discount,
                const std::vector<std::pair<QString, Currency>>& payments, const QString& ecf = QStringLiteral("01"),
                const QDateTime& at = {}) {
        const UncheckedWrites past(*t.db);
        const qint64 code = t.db->insert(QStringLiteral("Venda"),
                                         {{"Data", at.isValid() ? at : QDateTime(today, QTime(10, 0))},
                                          {"Status", status},
                                          {"QuemAtende", quemAtende},
                                          {"CFOP", QStringLiteral("5102")},
                                          {"Cliente", QStringLiteral("CONSUMIDOR")},
                                          {"DescontoReal", QVariant::fromValue(discount)}})
                                   .toLongLong();
        for (const auto& [method, value] : payments)
            t.db->insert(QStringLiteral("pagamentos"), {{"NumVenda", code},
                                                        {"FormaPGTO", method},
                                                        {"Data", QDateTime(today, QTime(0, 0))},
                                                        {"Valor", QVariant::fromValue(value)},
                                                        {"Tipo", QStringLiteral("VISTA")},
                                                        {"ECF", ecf}});
        return code;
    }
    // An item of sale `code`.
    void item(qint64 code, const QString& description, Currency quantity, Currency total) {
        const UncheckedWrites past(*t.db);
        t.db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", code},
                                                    {"Descricao", description},
                                                    {"Quant", QVariant::fromValue(quantity)},
                                                    {"ValorTotal", QVariant::fromValue(total)},
                                                    {"Data", QDateTime(today, QTime(10, 0))}});
    }

    std::map<QString, Currency> sums(const QString& user) {
        std::map<QString, Currency> out;
        for (const MethodSum& s : paymentSums(*t.db, user, period)) out[s.method] += s.total;
        return out;
    }
};

}  // namespace

TEST_F(ClosingSumsTest, TheOperatorsSalesUnderEverySpellingAndNoOneElses) {
    const Currency none;
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("1"),
         {{QStringLiteral("DINHEIRO"), brlAmount("10")}, {QStringLiteral("PIX"), none}});
    sale(QStringLiteral("CAIXA"), QStringLiteral("NFCE ENVIADA"), brlAmount("2"),
         {{QStringLiteral("DINHEIRO"), brlAmount("5")}, {QStringLiteral("PIX"), none}});
    sale(QStringLiteral("Cáixa"), QStringLiteral("Faturada"), none,
         {{QStringLiteral("CARTAO"), brlAmount("7,5")}, {QStringLiteral("DINHEIRO"), none}});
    sale(QStringLiteral("caixa2"), QStringLiteral("Faturada"), brlAmount("4"), {{QStringLiteral("DINHEIRO"), brlAmount("100")}});
    sale(QStringLiteral("gerente"), QStringLiteral("Faturada"), brlAmount("8"), {{QStringLiteral("CHEQUE"), brlAmount("1000")}});
    sale(QStringLiteral("caixa"), QStringLiteral("Aberta"), brlAmount("16"), {{QStringLiteral("DINHEIRO"), brlAmount("50")}});

    struct Case {
        const char* user;
        std::map<QString, Currency> sums;
        int sales;
        Currency discounts;
    };
    const Case cases[] = {
        // A method whose rows hold nothing still has its line.
        {"caixa",
         {{QStringLiteral("CARTAO"), brlAmount("7,5")}, {QStringLiteral("DINHEIRO"), brlAmount("15")}, {QStringLiteral("PIX"), none}},
         3,
         brlAmount("3")},
        {"CAIXA",
         {{QStringLiteral("CARTAO"), brlAmount("7,5")}, {QStringLiteral("DINHEIRO"), brlAmount("15")}, {QStringLiteral("PIX"), none}},
         3,
         brlAmount("3")},
        {"caixa2", {{QStringLiteral("DINHEIRO"), brlAmount("100")}}, 1, brlAmount("4")},
        {"Gerente", {{QStringLiteral("CHEQUE"), brlAmount("1000")}}, 1, brlAmount("8")},
        {"caix_", {}, 0, none},
        {"ninguem", {}, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const QString user = QString::fromUtf8(c.user);
        EXPECT_EQ(sums(user), c.sums);
        const PeriodSales found = periodSales(*t.db, user, period);
        EXPECT_EQ(found.count, c.sales);
        EXPECT_EQ(found.discounts, c.discounts);
    }
}

// The closing lines are written in the order of the sums: by method, then
// by code, each compared by its characters' codes (capitals first).
TEST_F(ClosingSumsTest, TheSumsComeByMethodThenCodeAsTheirCharactersRun) {
    const Currency none;
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none,
         {{QStringLiteral("pix"), brlAmount("1")}, {QStringLiteral("DINHEIRO"), brlAmount("2")}, {QStringLiteral("Cartão"), none}});
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none,
         {{QStringLiteral("CARTAO"), brlAmount("4")}, {QStringLiteral("PIX"), brlAmount("8")}}, QStringLiteral("02"));
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none,
         {{QStringLiteral("CARTAO"), brlAmount("16")}, {QStringLiteral("DINHEIRO"), brlAmount("32")}});
    struct Sum {
        QString method, code;
        Currency total;
        bool operator==(const Sum&) const = default;
    };
    const std::vector<Sum> expected = {{QStringLiteral("CARTAO"), QStringLiteral("01"), brlAmount("16")},
                                       {QStringLiteral("CARTAO"), QStringLiteral("02"), brlAmount("4")},
                                       {QStringLiteral("Cartão"), QStringLiteral("01"), none},
                                       {QStringLiteral("DINHEIRO"), QStringLiteral("01"), brlAmount("34")},
                                       {QStringLiteral("PIX"), QStringLiteral("02"), brlAmount("8")},
                                       {QStringLiteral("pix"), QStringLiteral("01"), brlAmount("1")}};
    std::vector<Sum> got;
    for (const MethodSum& s : paymentSums(*t.db, QStringLiteral("caixa"), period)) got.push_back({s.method, s.code, s.total});
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].method.toStdString() + " " + expected[i].code.toStdString());
        EXPECT_EQ(got[i], expected[i]);
    }
}

// A day's sales read in runs of consecutive codes: codes with gaps (the
// sales of other days, of another operator, an open order, a cancelled
// note between them) and a sale of long ago received today (its code among
// the oldest) give the sums, the count, the discounts and the ranking of the
// day's own sales, and nothing of the sales between them.
TEST_F(ClosingSumsTest, ADayOfCodesWithGapsAndAnOldCodeCountsItsOwnSalesAlone) {
    const Currency none;
    const QDateTime longAgo(today.addDays(-400), QTime(9, 0));
    const QDateTime yesterday(today.addDays(-1), QTime(18, 0));
    const QString cash = QStringLiteral("DINHEIRO"), card = QStringLiteral("CARTAO");
    // The tab opened long ago, received today, and the other sales of its day.
    const qint64 tab = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("0,5"),
                            {{cash, brlAmount("3")}, {card, none}});
    item(tab, QStringLiteral("CAFE"), brlAmount("2"), brlAmount("3"));
    for (int i = 0; i < 3; ++i) {
        const qint64 old = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("1"),
                                {{cash, brlAmount("1000")}, {card, brlAmount("1000")}}, QStringLiteral("01"), longAgo);
        item(old, QStringLiteral("CAFE"), brlAmount("100"), brlAmount("1000"));
    }
    // Today: a run of two sales, then a gap of sales that do not count.
    const qint64 a = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("1"),
                          {{cash, brlAmount("10")}, {card, none}});
    item(a, QStringLiteral("CAFE"), brlAmount("1"), brlAmount("1,5"));
    item(a, QStringLiteral("PAO"), brlAmount("4"), brlAmount("2"));
    const qint64 b = sale(QStringLiteral("CAIXA"), QStringLiteral("NFCE ENVIADA"), none,
                          {{cash, none}, {card, brlAmount("20")}});
    item(b, QStringLiteral("PAO"), brlAmount("4"), brlAmount("2"));
    const qint64 other = sale(QStringLiteral("gerente"), QStringLiteral("Faturada"), brlAmount("7"),
                              {{cash, brlAmount("500")}});
    item(other, QStringLiteral("PAO"), brlAmount("50"), brlAmount("25"));
    const qint64 open = sale(QStringLiteral("caixa"), QStringLiteral("Aberta"), brlAmount("7"), {{cash, brlAmount("500")}});
    item(open, QStringLiteral("PAO"), brlAmount("50"), brlAmount("25"));
    const qint64 cancelled =
        sale(QStringLiteral("caixa"), QStringLiteral("Cancelada"), brlAmount("7"), {{card, brlAmount("500")}});
    item(cancelled, QStringLiteral("CAFE"), brlAmount("50"), brlAmount("25"));
    const qint64 before = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("7"),
                               {{cash, brlAmount("500")}}, QStringLiteral("01"), yesterday);
    item(before, QStringLiteral("CAFE"), brlAmount("50"), brlAmount("25"));
    // A run of one, a gap of a day, the last run.
    const qint64 c = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("2"),
                          {{cash, brlAmount("4")}, {card, brlAmount("6")}});
    item(c, QStringLiteral("CAFE"), brlAmount("2"), brlAmount("3"));
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brlAmount("7"), {{cash, brlAmount("500")}},
         QStringLiteral("01"), yesterday);
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none, {{cash, brlAmount("5")}});
    const qint64 e = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none, {{cash, brlAmount("6")}});
    item(e, QStringLiteral("PAO"), brlAmount("4"), brlAmount("2"));
    item(e, QStringLiteral("BRINDE"), brlAmount("1"), none);
    {
        // The tab's day is today.
        const UncheckedWrites received(*t.db);
        t.db->execute(QStringLiteral("update Venda set Data = :D where Codigo = :C"),
                      {{"D", QDateTime(today, QTime(12, 0))}, {"C", tab}});
    }
    ASSERT_LT(tab, a);

    const std::map<QString, Currency> expected = {{card, brlAmount("26")}, {cash, brlAmount("28")}};
    EXPECT_EQ(sums(QStringLiteral("caixa")), expected);
    const PeriodSales found = periodSales(*t.db, QStringLiteral("caixa"), period);
    EXPECT_EQ(found.count, 5 + 1);
    EXPECT_EQ(found.discounts, brlAmount("3,5"));

    // The ranking: the items of the operator's own spelling of the name.
    ASSERT_TRUE(rebuildRanking(*t.db, QStringLiteral("caixa"), period));
    std::map<QString, double> ranked;
    QSqlQuery q = t.db->run(QStringLiteral("select Descricao, Quant from RankingProd"));
    while (q.next()) ranked[q.value(0).toString()] += q.value(1).toDouble();
    const std::map<QString, double> items = {{QStringLiteral("CAFE"), 5.0}, {QStringLiteral("PAO"), 8.0}};
    EXPECT_EQ(ranked, items);
}

// The sums list every method and code the period's payment rows hold, with
// its total, whatever rows hold money: a method whose rows in the period
// are all 0 or hold no value is listed with 0 though other days' and other
// operators' rows of it hold money, a method's rows of no code and the rows
// of no method are summed as groups of their own, and a method and code
// that only other periods' sales hold is not listed.
TEST_F(ClosingSumsTest, EveryMethodAndCodeOfThePeriodsRowsIsListedWithItsTotal) {
    const Currency none;
    const QDateTime yesterday(today.addDays(-1), QTime(18, 0));
    const QString cash = QStringLiteral("DINHEIRO"), card = QStringLiteral("CARTAO"), pix = QStringLiteral("PIX"),
                  cheque = QStringLiteral("CHEQUE"), voucher = QStringLiteral("VALE");
    // Other days' and other operators' sales: money on methods and codes
    // that the period holds only as 0, and a method of their own.
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none,
         {{pix, brlAmount("70")}, {cheque, brlAmount("80")}, {voucher, brlAmount("90")}}, QStringLiteral("01"),
         yesterday);
    sale(QStringLiteral("gerente"), QStringLiteral("Faturada"), none, {{pix, brlAmount("700")}});
    sale(QStringLiteral("caixa"), QStringLiteral("Aberta"), none, {{cheque, brlAmount("800")}});
    // The period's sales.
    const qint64 a = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none,
                          {{cash, brlAmount("10")}, {pix, none}, {cheque, none}});
    const qint64 b = sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), none,
                          {{cash, none}, {card, brlAmount("20")}, {pix, none}}, QStringLiteral("02"));
    // Rows of no code, of no method and of no value, as an old program or
    // another office may have written them.
    const auto row = [&](qint64 code, const QVariant& method, const QVariant& value, const QVariant& ecf) {
        const UncheckedWrites past(*t.db);
        t.db->insert(QStringLiteral("pagamentos"), {{"NumVenda", code},
                                                    {"FormaPGTO", method},
                                                    {"Data", QDateTime(today, QTime(0, 0))},
                                                    {"Valor", value},
                                                    {"Tipo", QStringLiteral("VISTA")},
                                                    {"ECF", ecf}});
    };
    row(a, cash, QVariant::fromValue(brlAmount("1")), QVariant());
    row(a, card, QVariant::fromValue(none), QVariant());
    row(b, card, QVariant::fromValue(none), QVariant());
    row(a, cheque, QVariant(), QStringLiteral("03"));
    row(b, QVariant(), QVariant::fromValue(brlAmount("2")), QStringLiteral("01"));
    row(a, QVariant(), QVariant::fromValue(none), QVariant());

    struct Sum {
        QString method, code;
        Currency total;
    };
    std::vector<Sum> got;
    for (const MethodSum& s : paymentSums(*t.db, QStringLiteral("caixa"), period))
        got.push_back({s.method, s.code, s.total});
    // Read as text the keys of no value are empty (their place among the
    // others is each engine's: no value sorts first on SQLite, last on
    // PostgreSQL).
    std::vector<Sum> expected = {{card, QString(), none},
                                 {card, QStringLiteral("02"), brlAmount("20")},
                                 {cheque, QStringLiteral("01"), none},
                                 {cheque, QStringLiteral("03"), none},
                                 {cash, QString(), brlAmount("1")},
                                 {cash, QStringLiteral("01"), brlAmount("10")},
                                 {cash, QStringLiteral("02"), none},
                                 {pix, QStringLiteral("01"), none},
                                 {pix, QStringLiteral("02"), none},
                                 {QString(), QString(), none},
                                 {QString(), QStringLiteral("01"), brlAmount("2")}};
    const auto byKeys = [](const Sum& x, const Sum& y) {
        return std::pair(x.method, x.code) < std::pair(y.method, y.code);
    };
    std::sort(got.begin(), got.end(), byKeys);
    std::sort(expected.begin(), expected.end(), byKeys);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].method.toStdString() + " " + expected[i].code.toStdString());
        EXPECT_EQ(got[i].method, expected[i].method);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].total, expected[i].total);
    }
}
