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

Currency brl(const char* text) { return *Currency::parseBR(text); }

class ClosingSumsTest : public ::testing::Test {
protected:
    TestDatabase t{zvtest::Content::MainSchema};
    const QDate today = QDate::currentDate();
    const ClosingPeriod period{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};

    // A sale of the period written as its rows, one payment row per method.
    void sale(const QString& quemAtende, const QString& status, Currency discount,
              const std::vector<std::pair<QString, Currency>>& payments) {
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
                                                        {"ECF", QStringLiteral("01")}});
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
    sale(QStringLiteral("caixa"), QStringLiteral("Faturada"), brl("1"),
         {{QStringLiteral("DINHEIRO"), brl("10")}, {QStringLiteral("PIX"), none}});
    sale(QStringLiteral("CAIXA"), QStringLiteral("NFCE ENVIADA"), brl("2"),
         {{QStringLiteral("DINHEIRO"), brl("5")}, {QStringLiteral("PIX"), none}});
    sale(QStringLiteral("Cáixa"), QStringLiteral("Faturada"), none,
         {{QStringLiteral("CARTAO"), brl("7,5")}, {QStringLiteral("DINHEIRO"), none}});
    sale(QStringLiteral("caixa2"), QStringLiteral("Faturada"), brl("4"), {{QStringLiteral("DINHEIRO"), brl("100")}});
    sale(QStringLiteral("gerente"), QStringLiteral("Faturada"), brl("8"), {{QStringLiteral("CHEQUE"), brl("1000")}});
    sale(QStringLiteral("caixa"), QStringLiteral("Aberta"), brl("16"), {{QStringLiteral("DINHEIRO"), brl("50")}});

    struct Case {
        const char* user;
        std::map<QString, Currency> sums;
        int sales;
        Currency discounts;
    };
    const Case cases[] = {
        // A method whose rows hold nothing still has its line.
        {"caixa",
         {{QStringLiteral("CARTAO"), brl("7,5")}, {QStringLiteral("DINHEIRO"), brl("15")}, {QStringLiteral("PIX"), none}},
         3,
         brl("3")},
        {"CAIXA",
         {{QStringLiteral("CARTAO"), brl("7,5")}, {QStringLiteral("DINHEIRO"), brl("15")}, {QStringLiteral("PIX"), none}},
         3,
         brl("3")},
        {"caixa2", {{QStringLiteral("DINHEIRO"), brl("100")}}, 1, brl("4")},
        {"Gerente", {{QStringLiteral("CHEQUE"), brl("1000")}}, 1, brl("8")},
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
