// The PIX charges of the sales as the provider's answers reach the data
// layer, on SQLite and on PostgreSQL: one txid is one charge (a txid given
// twice is refused, so one payment never confirms two sales), and the
// payment a charge was first read paid with stays its own.
#include <gtest/gtest.h>

#include "pix/screens/pix_charges.h"
#include "support/books_check.h"
#include "test_db.h"

using namespace zv;
using namespace zv::pix;

namespace {

class PixChargesDb : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_BOOKS_BALANCE(*t.db); }

    PixCharge charge(qint64 sale, const char* txid, const char* value) {
        PixCharge c;
        c.sale = sale;
        c.txid = QString::fromLatin1(txid);
        c.valor = *Currency::parseBR(value);
        c.status = QStringLiteral("ATIVA");
        c.user = QStringLiteral("caixa");
        return c;
    }

    zvtest::TestDatabase t{zvtest::Content::MainSchema};
};

}  // namespace

TEST_F(PixChargesDb, OneTxidConfirmsOneCharge) {
    PixChargeStore store(*t.db);
    store.record(charge(101, "TXREPETIDO0001", "25,00"));
    // The provider gives the next sale's charge the same txid.
    try {
        store.record(charge(102, "TXREPETIDO0001", "18,00"));
        ADD_FAILURE() << "a txid given twice was taken";
    } catch (const PixChargeRefused& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("já é de uma cobrança da venda 101"))) << e.message().toStdString();
    }
    EXPECT_TRUE(store.ofSale(102).empty());
    EXPECT_EQ(store.saleOfTxid(QStringLiteral("TXREPETIDO0001")), std::optional<qint64>(101));
    // Paid once: the one sale whose charge it is.
    store.update(QStringLiteral("TXREPETIDO0001"), QStringLiteral("CONCLUIDA"), QStringLiteral("E1"), QStringLiteral("E1"),
                 {});
    EXPECT_EQ(store.confirmedOfSale(101), Currency(25));
    EXPECT_EQ(store.confirmedOfSale(102), Currency());
}

TEST_F(PixChargesDb, TheFirstPaymentReadStaysTheCharges) {
    PixChargeStore store(*t.db);
    store.record(charge(201, "TXDUASVEZES0001", "25,00"));
    store.update(QStringLiteral("TXDUASVEZES0001"), QStringLiteral("CONCLUIDA"), QStringLiteral("E2EPRIMEIRO"),
                 QStringLiteral("E2EPRIMEIRO"), {});
    // A second payment of the same txid, read later.
    store.update(QStringLiteral("TXDUASVEZES0001"), QStringLiteral("CONCLUIDA"), QStringLiteral("E2ESEGUNDO"),
                 QStringLiteral("E2ESEGUNDO"), {});
    const std::vector<PixCharge> all = store.ofSale(201);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].e2e, QStringLiteral("E2EPRIMEIRO"));
    EXPECT_EQ(all[0].paymentKey, QStringLiteral("E2EPRIMEIRO"));
    EXPECT_EQ(store.confirmedOfSale(201), Currency(25));
}
