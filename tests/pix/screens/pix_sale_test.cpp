// A counter sale paid by PIX, end to end through the main screen and the
// payment form against the provider stand-in (a program of its own), for
// the default provider (Shipay) and a bank (Bradesco, with a client
// certificate): the charge and its BR Code, the payment, the receipt and
// the finished sale; a charge that expires, is cancelled or refunded; a
// provider that is down, stalls, refuses the token or answers nonsense.
#include <QElapsedTimer>
#include <QRegularExpression>

#include "pix/pix_brcode.h"
#include "pix/screens/frm_pix_gerado.h"
#include "pix_station.h"
#include "ui_frm_pix_gerado.h"
#include "support/books_check.h"

using namespace zv;
using namespace zv::pix;

namespace {

const QString kAskQrCode = QStringLiteral("Deseja gerar o QRCode?");

// How long each call to the provider took, from the provider's own events
// around the transfer, set on every PIX form as it opens: the call alone,
// without the screens' work before and after it.
class ProviderCallTimes : public QObject {
public:
    ProviderCallTimes() { qApp->installEventFilter(this); }
    ~ProviderCallTimes() override { qApp->removeEventFilter(this); }
    std::vector<qint64> ms;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* form = qobject_cast<TFrmPix*>(watched)) watch(*form);
        return false;
    }

private:
    void watch(TFrmPix& form) {
        for (TZvPSP* p : {static_cast<TZvPSP*>(&form.pix.shipay()), static_cast<TZvPSP*>(&form.pix.bradesco())}) {
            p->QuandoTransmitirHttp = [this](std::string&, std::string&, std::vector<std::string>&,
                                             const std::string&) { call_.start(); };
            p->QuandoReceberRespostaHttp = [this](const std::string&, const std::string&,
                                                  const std::vector<std::string>&, int&,
                                                  std::string&) { ms.push_back(call_.elapsed()); };
        }
    }
    QElapsedTimer call_;
};

class PixSaleTest : public test::PixStation, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        setUpStation();
        writeSettings(psp, GetParam());
        startCounter();
        code = ringUp(*Currency::parseBR("12,50"));
    }
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        PixStation::TearDown();
    }
    // F9 on the payment form while the sale is not paid: refused.
    QString refusedFinish(test::ScriptedDialogs& script) {
        const int before = script.shown().size();
        script.answer(DialogButton::Ok, QStringLiteral("A venda não pode ser finalizada"));
        FrmTroco->ConfirmaNovoClick();
        return script.shown().size() > before ? script.shown().last().request.text : QString();
    }

    // The sale's 12,50 charged and paid on the provider, the PIX form left
    // open on the paid charge with the refund to hand (the sale not closed).
    bool paidWithTheFormOpen() {
        TFrmPix::timing().finishMs = 60000;
        payByPix(QStringLiteral("12,50"));
        return waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")) && psp.command(QStringLiteral("pagar")) &&
               waitPanel(QStringLiteral("PAGAMENTO FINALIZADO"));
    }

    // The sale's 12,50 charged, the provider told `command` (a payment it
    // answers that does not pay the charge): the flow reads it as an error.
    bool answeredAsNotPaid(const QString& command, const QString& argument = {}) {
        payByPix(QStringLiteral("12,50"));
        return waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")) && psp.command(command, argument) &&
               waitPanel(QStringLiteral("ERRO AO CONSULTAR"));
    }

    test::PspStandInProcess psp;
    qint64 code = 0;
};

TEST_P(PixSaleTest, ThePaidChargeFinishesTheSaleOnceWithItsReceipt) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    scriptFinish(script);
    QString payload;
    receive([&] {
        payByPix(QStringLiteral("12,50"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        // The charge, recorded with the sale before its QR code was shown.
        const QJsonObject made = psp.lastCharge();
        EXPECT_EQ(made.value(QStringLiteral("valor")).toString(), QStringLiteral("12.50"));
        const std::vector<PixCharge> kept = charges(code);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].status, QStringLiteral("ATIVA"));
        EXPECT_EQ(kept[0].valor, *Currency::parseBR("12,50"));
        // Its BR Code reads back with the project's reader, CRC right.
        payload = pixForm()->ui->edFluxoCopiaECola->text();
        EXPECT_EQ(payload, made.value(QStringLiteral("pixCopiaECola")).toString());
        TZvPIXQRCodeDinamico qr;
        qr.setAsString(payload.toStdString());
        EXPECT_NE(qr.URL().find(psp.url().mid(8).toStdString()), std::string::npos) << qr.URL();
        EXPECT_EQ(CRC16BRCode(payload.left(payload.size() - 4).toStdString()),
                  payload.right(4).toStdString());
        // The QR window paints exactly those bytes.
        ASSERT_NE(pixForm()->qrWindow(), nullptr);
        const QString png = QDir(dir).filePath(QStringLiteral("qr.png"));
        ASSERT_TRUE(pixForm()->qrWindow()->code().scaled(400, 400).save(png));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        zbar.waitForFinished(30000);
        EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), payload);

        // "Imprimir Cobrança": the QR code with the shop and the sale, previewed.
        pixForm()->qrWindow()->ui->Button1->click();
        EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QStringLiteral("QR.bmp"))));
        ASSERT_EQ(printer->previewed.size(), 1);
        const QString qrForm = test::pdfTextOf(printer->previewed[0]);
        for (const QString& part :
             {QStringLiteral("LANCHONETE ZOVAR DEMO"), QStringLiteral("QR-Code PIX"),
              QStringLiteral("Cliente: CONSUMIDOR"), QStringLiteral("Comanda: %1").arg(code)})
            EXPECT_TRUE(qrForm.contains(part)) << part.toStdString() << " in " << qrForm.toStdString();

        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(waitFinished(code)) << panel().toStdString();
    });
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(code), 1);
    EXPECT_EQ(
        Dialect::normalize(db->scalar(QStringLiteral("select Valor from ContasReceber where NumDocumento = "
                                                     ":PAR1 and Portador = 'PIX'"),
                                      {{"PAR1", QString::number(code)}}),
                           FieldKind::Decimal)
            .value<Currency>(),
        *Currency::parseBR("12,50"));
    EXPECT_EQ(charges(code).at(0).status, QStringLiteral("CONCLUIDA"));
    EXPECT_EQ(psp.charges().size(), 1) << "charged once";
    // The receipt: printed once, read back from its PDF.
    ASSERT_EQ(printer->printed.size(), 1);
    const QString text = test::pdfTextOf(printer->printed[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("Comprovante PIX"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R$ 12,50"))) << text.toStdString();
    const QRegularExpression blanks(QStringLiteral("\\s"));
    EXPECT_TRUE(QString(text).remove(blanks).contains(QString(payload).remove(blanks))) << text.toStdString();
    // Both PIX windows are gone and the next sale is on the screen.
    EXPECT_TRUE(QTest::qWaitFor([] { return FrmPix.isNull() && FrmPIXGerado.isNull(); }, 3000));
    EXPECT_NE(DM1->Venda["Codigo"].asInt64(), code);
}

// One txid confirms one charge: the provider giving the next sale's charge
// the txid of a sale it paid already, the charge is refused before its QR
// code is shown, and that payment never finishes the second sale.
TEST_P(PixSaleTest, ATxidGivenTwiceConfirmsOnlyTheChargeItWasFirstGivenTo) {
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kAskQrCode);
        scriptFinish(script);
        receivePaidByPix(psp, code, QStringLiteral("12,50"));
        ASSERT_EQ(saleStatus(code), QStringLiteral("Faturada"));
        ASSERT_TRUE(QTest::qWaitFor([] { return FrmPix.isNull() && FrmPIXGerado.isNull(); }, 3000));
    }
    const qint64 second = ringUp(*Currency::parseBR("12,50"));
    ASSERT_NE(second, code);
    ASSERT_TRUE(psp.command(QStringLiteral("repetir-txid")));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    script.acknowledgeMessages();
    receive([&] {
        payByPix(QStringLiteral("12,50"));
        QTest::qWait(1500);  // what a poll would have read by now
        if (pixForm()) pixForm()->close();
    });
    const QString said = script.texts().join(QStringLiteral(" | "));
    EXPECT_TRUE(said.contains(QStringLiteral("que já é de uma cobrança da venda %1").arg(code))) << said.toStdString();
    EXPECT_TRUE(charges(second).empty());
    EXPECT_NE(saleStatus(second), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(second), 0);
    EXPECT_EQ(charges(code).size(), 1u);
}

TEST_P(PixSaleTest, AnExpiredChargeIsSaidAndTheNextAttemptChargesAnew) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        // Expired while the PIX form polls it: the panel says so, F9 too.
        payByPix(QStringLiteral("12,50"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        ASSERT_TRUE(psp.command(QStringLiteral("expirar")));
        EXPECT_TRUE(waitPanel(QStringLiteral("CANCELADO PELO PSP")));
        pixForm()->close();
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("expirou ou foi cancelada")));

        // PIX again: a new charge. Its form is closed, and the charge stays
        // open: F9 consults it (not paid yet).
        script.answer(DialogButton::Ok, kAskQrCode);
        payByPix(QStringLiteral("12,50"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        EXPECT_EQ(psp.charges().size(), 2);
        pixForm()->close();
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("ainda não foi paga")));
        // It expires with no form watching: the next PIX says so and charges anew.
        ASSERT_TRUE(psp.command(QStringLiteral("expirar")));
        script.answer(DialogButton::Ok, kAskQrCode)
            .answer(DialogButton::Ok,
                    QStringLiteral("expirou ou foi cancelada: uma nova cobrança será gerada"));
        payByPix(QStringLiteral("12,50"));
        EXPECT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        EXPECT_EQ(psp.charges().size(), 3);
        EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
        scriptFinish(script);
        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(waitFinished(code));
    });
    EXPECT_EQ(pixReceipts(code), 1);
    const std::vector<PixCharge> kept = charges(code);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].status, QStringLiteral("REMOVIDA_PELO_PSP"));
    EXPECT_EQ(kept[1].status, QStringLiteral("REMOVIDA_PELO_PSP"));
    EXPECT_EQ(kept[2].status, QStringLiteral("CONCLUIDA"));
}

TEST_P(PixSaleTest, TheOperatorCancelsTheChargeAndTheSaleStaysOpen) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        payByPix(QStringLiteral("12,50"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        // Cancel answered Cancelar: nothing changes and polling goes on.
        script.cancel(QStringLiteral("Deseja realmente Cancelar a Cobrança?"));
        pixForm()->btFluxoCancelarCobrancaClick();
        EXPECT_EQ(panel(), QStringLiteral("AGUARDANDO PAGAMENTO"));
        EXPECT_TRUE(pixForm()->tmConsultarPagto.isActive());
        script.answer(DialogButton::Ok, QStringLiteral("Deseja realmente Cancelar a Cobrança?"))
            .answer(DialogButton::Ok, QStringLiteral("Cobrança cancelada com sucesso"));
        pixForm()->btFluxoCancelarCobrancaClick();
        // Shipay knows only "cancelled", which reads as removed by the provider.
        EXPECT_EQ(panel(), GetParam() == kShipay ? QStringLiteral("CANCELADO PELO PSP")
                                                 : QStringLiteral("PAGAMENTO CANCELADO"));
        EXPECT_EQ(psp.lastCharge().value(QStringLiteral("status")).toString(),
                  QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
        // A payment is no longer possible, and the sale is not finished.
        EXPECT_FALSE(psp.command(QStringLiteral("pagar")));
        pixForm()->close();
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("expirou ou foi cancelada")));
    });
    EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(code), 0);
    EXPECT_EQ(charges(code).at(0).status, GetParam() == kShipay
                                              ? QStringLiteral("REMOVIDA_PELO_PSP")
                                              : QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
}

TEST_P(PixSaleTest, ARefundAfterThePaymentLeavesTheSaleUnfinished) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        ASSERT_TRUE(paidWithTheFormOpen());
        EXPECT_TRUE(pixForm()->ui->btFluxoEstornarPagto->isVisibleTo(pixForm()));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja realmente estornar o pagamento?"));
        pixForm()->btFluxoEstornarPagtoClick();
        // The refund is polled until the provider has made it.
        EXPECT_TRUE(waitPanel(QStringLiteral("PAGAMENTO DEVOLVIDO")));
        EXPECT_FALSE(pixForm()->tmConsultarDevolucao.isActive());
        pixForm()->close();
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("foi estornado")));
    });
    EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(code), 0);
    EXPECT_TRUE(printer->printed.isEmpty());
    const PixCharge c = charges(code).at(0);
    EXPECT_EQ(c.refund, QStringLiteral("DEVOLVIDO"));
    EXPECT_FALSE(c.confirmed());
}

TEST_P(PixSaleTest, AProviderThatIsDownOrStallsIsSaidWithinTheTimeOut) {
    test::ScriptedDialogs script;
    receive([&] {
        // Stalled: the wait ends with the time-out of the settings.
        writeSettings(psp, GetParam(), 1500);
        ASSERT_TRUE(psp.command(QStringLiteral("travar")));
        script.answer(DialogButton::Ok, kAskQrCode)
            .answer(DialogButton::Ok, QStringLiteral("Erro ao criar cobrança"));
        {
            ProviderCallTimes calls;
            payByPix(QStringLiteral("12,50"));
            // The call stalls and ends with the 1.5 s of the settings, far
            // short of the provider's own time-outs (30 s and more).
            ASSERT_EQ(calls.ms.size(), 1u);
            EXPECT_GE(calls.ms[0], 1200);
            EXPECT_LT(calls.ms[0], 10000);
        }
        EXPECT_TRUE(pixForm()->FluxoDados.TxID.empty());
        EXPECT_EQ(pixForm()->qrWindow(), nullptr);
        pixForm()->close();
        // Down: said at once.
        psp.stop();
        script.answer(DialogButton::Ok, kAskQrCode)
            .answer(DialogButton::Ok, QStringLiteral("Erro ao criar cobrança"));
        payByPix(QStringLiteral("12,50"));
        pixForm()->close();
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("não foi feito")));
    });
    EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_TRUE(charges(code).empty());
}

TEST_P(PixSaleTest, RefusedAndUnreadableAnswersNeverShowAsPaidAndPollingGoesOn) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        payByPix(QStringLiteral("12,50"));
        ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
        // The provider refuses the token, then answers nonsense, while the
        // customer pays: said once, never paid, polling goes on.
        script.answer(DialogButton::Ok, QStringLiteral("Erro ao consultar cobrança"));
        ASSERT_TRUE(psp.command(QStringLiteral("recusar")));
        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(waitPanel(QStringLiteral("ERRO AO CONSULTAR")));
        ASSERT_TRUE(psp.command(QStringLiteral("ilegivel")));
        {
            // Two consultations answered with nonsense since.
            int polls = 0;
            const auto counting = QObject::connect(&pixForm()->tmConsultarPagto, &QTimer::timeout,
                                                   [&] { ++polls; });
            EXPECT_TRUE(QTest::qWaitFor([&] { return polls >= 2; }, 20000));
            QObject::disconnect(counting);
        }
        EXPECT_EQ(panel(), QStringLiteral("ERRO AO CONSULTAR"));
        EXPECT_TRUE(pixForm()->tmConsultarPagto.isActive());
        EXPECT_EQ(saleStatus(code), QStringLiteral("Efetuada"));
        EXPECT_EQ(charges(code).at(0).status, QStringLiteral("ATIVA"));
        EXPECT_TRUE(printer->printed.isEmpty());
        // F9 meanwhile: the open charge is consulted, nothing reads as paid.
        pixForm()->tmConsultarPagto.stop();
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("não foi possível confirmar")));
        pixForm()->tmConsultarPagto.start();
        // The provider answers again: the payment is found.
        scriptFinish(script);
        ASSERT_TRUE(psp.command(QStringLiteral("normal")));
        EXPECT_TRUE(waitFinished(code));
    });
    EXPECT_EQ(pixReceipts(code), 1);
    EXPECT_EQ(psp.charges().size(), 1);
}

// Paid with less than the charge: never taken for a payment of the charge;
// the sale is not finished.
TEST_P(PixSaleTest, APaymentShortOfTheChargeNeverFinishesTheSale) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        ASSERT_TRUE(answeredAsNotPaid(QStringLiteral("pagar-parcial"), QStringLiteral("1.00")));
        QTest::qWait(300);
        EXPECT_NE(panel(), QStringLiteral("PAGAMENTO FINALIZADO"));
        pixForm()->close();
        const int before = script.shown().size();
        FrmTroco->ConfirmaNovoClick();
        ASSERT_GT(script.shown().size(), before);
        EXPECT_TRUE(script.shown().last().request.text.contains(QStringLiteral("A venda não pode ser finalizada")))
            << script.shown().last().request.text.toStdString();
    });
    EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(code), 0);
    EXPECT_EQ(PixChargeStore(*db).confirmedOfSale(code), Currency());
}

// A provider that answers "concluded" without the payment (no payment
// listed, so no amount paid, the Shipay order's answer included) is never
// taken as paid: the flow says it could not confirm it and goes on asking;
// the real payment then finishes the sale once.
TEST_P(PixSaleTest, AConcludedAnswerWithoutThePaymentIsNeverTakenAsPaid) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        ASSERT_TRUE(answeredAsNotPaid(QStringLiteral("concluir-sem-pagamento")));
        EXPECT_TRUE(pixForm()->ui->lbFluxoAviso->text().contains(QStringLiteral("concluída sem o pagamento")))
            << pixForm()->ui->lbFluxoAviso->text().toStdString();
        QTest::qWait(300);
        EXPECT_NE(panel(), QStringLiteral("PAGAMENTO FINALIZADO"));
        EXPECT_EQ(saleStatus(code), QStringLiteral("Efetuada"));
        EXPECT_EQ(PixChargeStore(*db).confirmedOfSale(code), Currency());
        EXPECT_TRUE(pixForm()->tmConsultarPagto.isActive()) << "the charge is still asked about";
    });
    EXPECT_NE(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(pixReceipts(code), 0);
}

// A refund still in process when the PIX form closes: the finish and the
// next PIX consult it again; while it lasts no new charge is made. When the
// provider ends it without making it, the payment stands and finishes the
// sale: the customer pays once.
TEST_P(PixSaleTest, ARefundInProcessIsConsultedAgainAndNoSecondChargeIsMade) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskQrCode);
    receive([&] {
        ASSERT_TRUE(paidWithTheFormOpen());
        ASSERT_TRUE(psp.command(QStringLiteral("devolucao-pendente")));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja realmente estornar o pagamento?"));
        pixForm()->btFluxoEstornarPagtoClick();
        EXPECT_TRUE(waitPanel(QStringLiteral("DEVOLUÇAO PENDENTE")));
        pixForm()->close();  // its refund poll stops with it
        EXPECT_EQ(charges(code).at(0).refund, QStringLiteral("EM_PROCESSAMENTO"));

        // F9: refused while the refund is in process.
        EXPECT_TRUE(refusedFinish(script).contains(QStringLiteral("ainda está em processamento")));
        // PIX again: no new charge.
        script.answer(DialogButton::Ok, kAskQrCode)
            .answer(DialogButton::Ok, QStringLiteral("ainda está em processamento"));
        payByPix(QStringLiteral("12,50"));
        EXPECT_EQ(psp.charges().size(), 1);
        if (pixForm()) pixForm()->close();

        // The provider does not make the refund: the payment stands.
        ASSERT_TRUE(psp.command(QStringLiteral("devolucao-falhar")));
        TFrmPix::timing().finishMs = 40;
        script.answer(DialogButton::Ok, kAskQrCode);
        scriptFinish(script);
        payByPix(QStringLiteral("12,50"));
        EXPECT_TRUE(waitFinished(code)) << panel().toStdString();
    });
    EXPECT_EQ(saleStatus(code), QStringLiteral("Faturada"));
    EXPECT_EQ(psp.charges().size(), 1) << "charged once";
    EXPECT_EQ(pixReceipts(code), 1);
    EXPECT_EQ(charges(code).at(0).refund, QStringLiteral("NAO_REALIZADO"));
}

INSTANTIATE_TEST_SUITE_P(Provedores, PixSaleTest, ::testing::Values(int(kShipay), int(kBradesco)),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == kShipay ? std::string("Shipay") : std::string("Bradesco");
                         });

}  // namespace
