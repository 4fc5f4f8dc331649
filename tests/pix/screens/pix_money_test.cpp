// PIX amounts through the payment form against the provider stand-in: the
// charge is always for what the PIX line holds, however it got there (Space,
// Enter); no charge of 0,00 reaches the provider, and one of a cent does; a
// PIX line of a cent finishes a sale only with its charge paid; a sale of
// 0,01 is paid by PIX; and a sale left with a confirmed charge of 0,00 (made
// before these rules) finishes in another method or is charged anew. Each
// case ends with the accounting check.
#include "pix_station.h"
#include "support/books_check.h"
#include "ui_frm_troco.h"

using namespace zv;
using namespace zv::pix;

namespace {

const QString kAskQr = QStringLiteral("Deseja gerar o QRCode?");

class PixMoney : public test::PixStation {
protected:
    void SetUp() override {
        setUpStation();
        writeSettings(psp, kShipay);
        startCounter();
        code = ringUp(*Currency::parseBR(rungUp));
    }
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        PixStation::TearDown();
    }
    // `amount` on the line of `method`, saved (no key pressed).
    static void put(const QString& method, const char* amount) {
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), method));
        lines.edit();
        lines["Valor"].setCurrency(*Currency::parseBR(amount));
        lines.post();
    }
    Currency line(const QString& method) {
        const QVariant v = Dialect::normalize(
            db->scalar(
                QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = :PAR2"),
                {{"PAR1", code}, {"PAR2", method}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }

    // A charge of 0,00 the provider confirmed, left on the sale.
    void recordConfirmedChargeOfNothing(const QString& txid) {
        PixCharge stuck;
        stuck.sale = code;
        stuck.txid = txid;
        stuck.valor = Currency();
        stuck.status = QStringLiteral("CONCLUIDA");
        stuck.user = QStringLiteral("caixa");
        PixChargeStore(*db).record(stuck);
    }

    test::PspStandInProcess psp;
    qint64 code = 0;
    const char* rungUp = "12,50";  // the sale's one item
};

// A sale of one cent.
class PixCent : public PixMoney {
protected:
    PixCent() { rungUp = "0,01"; }
};

// Space on the PIX line puts what is missing on it (and asks for no QR
// code); the "PIX" button then charges exactly that amount (never 0,00).
TEST_F(PixMoney, SpaceThenThePixButtonChargesTheLinesAmount) {
    test::ScriptedDialogs script;
    receive([&] {
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("PIX")));
        FrmTroco->DBGrid1KeyDown(Qt::Key_Space);
        EXPECT_EQ(line(QStringLiteral("PIX")), *Currency::parseBR("12,50"));
        EXPECT_EQ(psp.charges().size(), 0);
        FrmTroco->ui->Image3->click();
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        EXPECT_EQ(psp.lastCharge().value(QStringLiteral("valor")).toString(), QStringLiteral("12.50"));
        pixForm()->close();
    });
    const std::vector<PixCharge> kept = charges(code);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].valor, *Currency::parseBR("12,50"));
}

// Nothing on the PIX line (the sale paid in cash): the "PIX" button and
// Enter's QR code create no charge, and say why.
TEST_F(PixMoney, NoChargeOfNothingReachesTheProvider) {
    struct Case {
        const char* pix;
        const char* cash;
        const char* said;
    };
    const Case cases[] = {
        {"0,00", "12,50", "Não há valor PIX a cobrar (R$ 0,00)"},
    };
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        receive([&] {
            put(QStringLiteral("DINHEIRO"), c.cash);
            put(QStringLiteral("PIX"), c.pix);
            FrmTroco->BitBtn2Click();
            FrmTroco->ui->Image3->click();
            EXPECT_TRUE(script.texts().join(" | ").contains(QString::fromUtf8(c.said)))
                << c.pix << ": " << script.texts().join(" | ").toStdString();
            EXPECT_TRUE(FrmPix.isNull()) << c.pix;
        });
        EXPECT_EQ(psp.charges().size(), 0) << c.pix;
        EXPECT_TRUE(charges(code).empty()) << c.pix;
        EXPECT_BOOKS_BALANCE(db) << c.pix;
    }
}

// A PIX line of a cent is money like any other: without its charge paid it
// never finishes the sale (the rest in cash would have been counted with no
// PIX at all), and the finish says what to do.
TEST_F(PixMoney, APixLineOfACentWithoutItsChargePaidIsRefusedAtTheFinish) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    receive([&] {
        put(QStringLiteral("DINHEIRO"), "12,49");
        put(QStringLiteral("PIX"), "0,01");
        FrmTroco->ConfirmaNovoClick();
        EXPECT_TRUE(FrmTroco->isVisible());
    });
    EXPECT_TRUE(script.texts().join(" | ").contains(QStringLiteral("o pagamento PIX de R$ 0,01 não foi feito")))
        << script.texts().join(" | ").toStdString();
    EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_TRUE(charges(code).empty());
}

// 12,49 in cash and 0,01 by PIX: the charge of a cent reaches the provider,
// and once it is paid the sale finishes with both lines, each with its
// receipt.
TEST_F(PixMoney, ACentByPixBesideCashFinishesTheSale) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages().answer(DialogButton::Ok, kAskQr);
    scriptFinish(script);
    receive([&] {
        put(QStringLiteral("DINHEIRO"), "12,49");
        payByPix(QStringLiteral("0,01"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        EXPECT_EQ(psp.lastCharge().value(QStringLiteral("valor")).toString(), QStringLiteral("0.01"));
        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(waitFinished(code)) << panel().toStdString();
    });
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada")) << script.texts().join(" | ").toStdString();
    EXPECT_EQ(line(QStringLiteral("PIX")), *Currency::parseBR("0,01"));
    EXPECT_EQ(line(QStringLiteral("DINHEIRO")), *Currency::parseBR("12,49"));
    EXPECT_EQ(PixChargeStore(*db).confirmedOfSale(code), *Currency::parseBR("0,01"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                    {{"PAR1", QString::number(code)}}),
              2);
}

// A sale of 0,01 paid by PIX: a charge of a cent, paid, finishes it.
TEST_F(PixCent, ASaleOfACentIsPaidByPix) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages().answer(DialogButton::Ok, kAskQr);
    scriptFinish(script);
    receivePaidByPix(psp, code, QStringLiteral("0,01"));
    EXPECT_EQ(psp.lastCharge().value(QStringLiteral("valor")).toString(), QStringLiteral("0.01"));
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada")) << script.texts().join(" | ").toStdString();
    EXPECT_EQ(line(QStringLiteral("PIX")), *Currency::parseBR("0,01"));
    EXPECT_EQ(PixChargeStore(*db).confirmedOfSale(code), *Currency::parseBR("0,01"));
    EXPECT_EQ(pixReceipts(code), 1);
}

// A sale left with a confirmed charge of 0,00: it is not offered again as
// pending, it finishes in cash, and a PIX payment of its own amount gets a
// charge of its own.
TEST_F(PixMoney, ASaleStuckWithAConfirmedChargeOfNothingFinishes) {
    recordConfirmedChargeOfNothing(QStringLiteral("zerada0000000000000000000001"));
    EXPECT_FALSE(PixChargeStore(*db).pendingOfSale(code).has_value());
    EXPECT_TRUE(salesWithPendingPix(*db, QStringLiteral("caixa")).empty());

    // Paid by PIX after all: a charge of 12,50, paid, finishes it.
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQr);
    receive([&] {
        put(QStringLiteral("PIX"), "12,50");
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("PIX")));
        FrmTroco->DBGrid1KeyDown(Qt::Key_Return);
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        EXPECT_EQ(psp.lastCharge().value(QStringLiteral("valor")).toString(), QStringLiteral("12.50"));
        scriptFinish(script);
        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(waitFinished(code));
    });
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(line(QStringLiteral("PIX")), *Currency::parseBR("12,50"));
    EXPECT_EQ(pixReceipts(code), 1);
}

// The same stuck sale finished in cash: the 0,00 charge holds nothing.
TEST_F(PixMoney, ASaleStuckWithAConfirmedChargeOfNothingFinishesInCash) {
    recordConfirmedChargeOfNothing(QStringLiteral("zerada0000000000000000000002"));
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    receive([&] {
        put(QStringLiteral("DINHEIRO"), "12,50");
        scriptFinish(script);
        FrmTroco->ConfirmaNovoClick();
        EXPECT_FALSE(FrmTroco->isVisible()) << script.texts().join(" | ").toStdString();
    });
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(line(QStringLiteral("DINHEIRO")), *Currency::parseBR("12,50"));
}

}  // namespace
