// A counter station started fresh, whose settings file names no issuer (as
// the demo's): before any sale it voids a number from the console, then it
// issues a sale's NFC-e and cancels it from "Gerar NFCE", all against the
// SEFAZ stand-in, as the shop of the company's record.
#include <QFileInfo>
#include <QtTest/QTest>

#include "counter_station.h"
#include "nfce/nfce_numbering.h"

namespace zv::test {
namespace {

class FreshCounterStation : public CounterStation {
protected:
    void stationSettings(NFCeSettings& s) override { s.emitente = {}; }

    QString shopCnpj() { return db->scalar(QStringLiteral("select CNPJ from Empresa")).toString(); }

    // "Inutilizar Numeração" on the console for `faixa`; what was said.
    QString voidOnConsole(const QString& faixa) {
        QString said;
        onConsole([&](Ui::TFormNFCE& c) {
            ScriptedDialogs script;
            script.acknowledgeMessages();
            script.answerText(faixa, DialogButton::Ok, QStringLiteral("inutilizar"))
                .answerText(QStringLiteral("Numeracao saltada por engano no caixa"), DialogButton::Ok,
                            QStringLiteral("motivo da inutilização"));
            QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
            said = script.texts().join(QLatin1Char('|'));
        });
        return said;
    }
};

TEST_F(FreshCounterStation, VoidsIssuesAndCancelsAsTheShopOfTheCompanysRecord) {
    db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim', Estorno = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    ASSERT_FALSE(shopCnpj().isEmpty());
    ASSERT_FALSE(fileText(nfceSettingsFile()).contains(shopCnpj())) << "the file names no issuer";

    // Number 1 skipped on the console ("Ampliar", "OK"), then voided: the
    // station has issued nothing yet.
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::mouseClick(c.BtAmpliar, Qt::LeftButton);
        QTest::mouseClick(c.Button2, Qt::LeftButton);
    });
    ASSERT_EQ(numberState(1), kNumeroInutilizar);
    const QString voided = voidOnConsole(QStringLiteral("1"));
    EXPECT_TRUE(voided.contains(QStringLiteral("Números 1 a 1 inutilizados"))) << voided.toStdString();
    ASSERT_EQ(sefaz->voided().size(), 1u) << voided.toStdString();
    EXPECT_EQ(sefaz->voided()[0].rfind(shopCnpj().toStdString() + "|65|1|1|1", 0), 0u) << sefaz->voided()[0];
    EXPECT_EQ(numberState(1), kNumeroInutilizado);

    // The same range again: the authority answers it is voided (256), and
    // the number stays so.
    const QString again = voidOnConsole(QStringLiteral("1"));
    EXPECT_TRUE(again.contains(QStringLiteral("nº 1: já estava inutilizado na SEFAZ (256"))) << again.toStdString();
    EXPECT_EQ(sefaz->voided().size(), 1u);
    EXPECT_EQ(numberState(1), kNumeroInutilizado);

    // A sale: its note authorised under number 2, as the shop.
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2);
    const std::string key = saleField(sale, "ChaveNFE").toString().toStdString();
    const auto authorised = sefaz->note(key);
    ASSERT_TRUE(authorised);
    EXPECT_EQ(authorised->cnpj, shopCnpj().toStdString());
    ASSERT_TRUE(printer->waitForJobs(1));
    printer->clear();

    // Cancelled from the sale list, reversed.
    const QStringList told = cancelReversing(sale);
    EXPECT_TRUE(told.join(QLatin1Char('|')).contains(QStringLiteral("NFC-e nº 2 cancelada na SEFAZ")))
        << told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(numberState(2), kNumeroCancelado);
    const auto held = sefaz->note(key);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->cStat, 101);
    ASSERT_EQ(held->events.size(), 1u);
    const QString eventProtocol =
        db->scalar(QStringLiteral("select Motivo from NFCEletr where Numero = 2")).toString();
    EXPECT_TRUE(eventProtocol.startsWith(QStringLiteral("Cancelamento: "))) << eventProtocol.toStdString();

    // The note's own file keeps its authorisation; the cancellation is its
    // event file beside it.
    const QString notaPath = saleField(sale, "LocalXML2").toString();
    const QString nota = fileText(notaPath);
    EXPECT_TRUE(nota.contains(QStringLiteral("<protNFe"))) << nota.toStdString();
    EXPECT_TRUE(nota.contains(QStringLiteral("<cStat>100</cStat>"))) << nota.toStdString();
    EXPECT_TRUE(nota.contains(QStringLiteral("<nProt>%1</nProt>").arg(QString::fromStdString(authorised->nProt))))
        << nota.toStdString();
    EXPECT_FALSE(nota.contains(QStringLiteral("<cStat>101</cStat>"))) << nota.toStdString();
    const QString evento = fileText(QFileInfo(notaPath).dir().filePath(QString::fromStdString(key) +
                                                                      QStringLiteral("-can-procEventoNFe.xml")));
    EXPECT_TRUE(evento.contains(QStringLiteral("<cStat>135</cStat>"))) << evento.toStdString();
    EXPECT_TRUE(evento.contains(eventProtocol.mid(14))) << evento.toStdString();
    // The books are checked as the station closes (the fixture's tear-down).
}

}  // namespace
}  // namespace zv::test
