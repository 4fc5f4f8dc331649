// The closing's reads of the period on each engine: an operator's sales
// found under every spelling of the name (case and accents aside), and no
// other operator's, with their payments summed per method.
#include <gtest/gtest.h>

#include <map>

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

    // A sale of the period written as its rows, one payment row per method.
    void sale(const QString& quemAtende, const QString& status, Currency discount,
              const std::vector<std::pair<QString, Currency>>& payments, const QString& ecf = QStringLiteral("01")) {
        const UncheckedWrites past(*t.db);
        const qint64 code = t.db->insert(QStringLiteral("Venda"),
                                         {{"Data", QDateTime(today, QTime(10, 0))},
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
