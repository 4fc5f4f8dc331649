// The shop's past that the benchmarks and the plan tests write
// (support/sales_history.h) is written through the sale ledger and keeps
// books that hold: its sales, the PIX ones with their charges included, are
// taken again when a later transaction rewrites them, one sale or the whole
// history at once, and a rewrite that breaks a sale's money is refused.
#include <gtest/gtest.h>

#include "app/demo_data.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/station.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "support/sales_history.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

class SalesHistory : public ::testing::Test {
protected:
    void SetUp() override {
        // The shop's tables and payment methods (PIX among them), no
        // register: the history is written below the screens.
        ensureMainSchema(*t.db);
        seedDemoData(*t.db);
        zvtest::HistoryShape shape;
        shape.station = stationId();
        shape.salesPerDay = 20;
        shape.itemsPerSale = 3;
        shape.xmlBytes = 400;
        shape.lastDay = QDate::currentDate().addDays(-2);
        zvtest::fillSalesHistory(*t.db, kSales, shape);
    }

    // A sale of the history paid by PIX.
    qint64 pixSale() {
        return t.db
            ->scalar(QStringLiteral("select min(v.Codigo) from Venda v join PixCobrancas c on c.NumVenda = v.Codigo"))
            .toLongLong();
    }

    static constexpr int kSales = 60;
    TestDatabase t{zvtest::Content::Empty};
};

TEST_F(SalesHistory, ItsBooksBalance) {
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Venda")).toInt(), kSales);
    // One sale in ten paid by PIX, each with its paid charge and its PIX line.
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from PixCobrancas")).toInt(), kSales / 10);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from pagamentos where ECF = '04' and Valor > 0")).toInt(),
              kSales / 10);
    EXPECT_BOOKS_BALANCE(*t.db);
}

TEST_F(SalesHistory, APixSaleRewrittenIsTakenByTheLedger) {
    const qint64 sale = pixSale();
    ASSERT_GT(sale, 0);
    const Params byCode{{"C", sale}};
    // The sale, its payment rows and its charge written again, each commit
    // checked by the ledger.
    EXPECT_NO_THROW(t.db->execute(
        QStringLiteral("update Venda set Observacao = 'revista' where Codigo = :C"), byCode));
    EXPECT_NO_THROW(t.db->execute(QStringLiteral("update pagamentos set Valor = Valor where NumVenda = :C"), byCode));
    EXPECT_NO_THROW(t.db->execute(
        QStringLiteral("update PixCobrancas set Atualizacao = Criacao where NumVenda = :C"), byCode));
    EXPECT_NO_THROW(t.db->execute(
        QStringLiteral("update ContasReceber set Descricao = Descricao where NumDocumento = :D"),
        {{"D", QString::number(sale)}}));
    EXPECT_BOOKS_BALANCE(*t.db);
}

TEST_F(SalesHistory, TheWholeHistoryRewrittenInOneTransactionIsTaken) {
    Transaction tx(*t.db);
    t.db->execute(QStringLiteral("update Venda set Observacao = 'revista'"));
    t.db->execute(QStringLiteral("update pagamentos set Valor = Valor"));
    t.db->execute(QStringLiteral("update PixCobrancas set Atualizacao = Criacao"));
    EXPECT_NO_THROW(tx.commit());
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from Venda where Observacao = 'revista'")).toInt(), kSales);
}

TEST_F(SalesHistory, ARewriteThatBreaksAPixSalesMoneyIsRefused) {
    const qint64 sale = pixSale();
    ASSERT_GT(sale, 0);
    // The PIX line taken away while its charge stays paid.
    try {
        t.db->execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :C and ECF = '04'"),
                      {{"C", sale}});
        ADD_FAILURE() << "o livro aceitou a venda PIX sem a sua linha PIX";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Refused) << e.message().toStdString();
    }
    EXPECT_GT(t.db->scalar(QStringLiteral("select Valor from pagamentos where NumVenda = :C and ECF = '04'"),
                           {{"C", sale}})
                  .toDouble(),
              0.0);
    EXPECT_BOOKS_BALANCE(*t.db);
}

}  // namespace
