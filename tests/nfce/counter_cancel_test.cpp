// A counter sale's note cancelled from "Gerar NFCE" when something goes
// wrong on the way, through the program's own screens against the SEFAZ
// stand-in: the answer lost, the cancellation registered by an earlier
// attempt, the event's file that cannot be written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

#include <functional>

#include "counter_station.h"
#include "nfce/nfce_numbering.h"

namespace zv::test {
namespace {

class CounterCancel : public CounterStation {
protected:
    void cancelWithTrouble(const std::function<void(const QString& nota)>& trouble, const QString& told);
};

// A cancellation whose outcome was never heard, or whose file could not be
// written, is taken as the authority holds it: the sale is cancelled here
// too, once. `trouble` makes it go wrong for the sale's note; `told` is
// what the operator reads.
void CounterCancel::cancelWithTrouble(const std::function<void(const QString& nota)>& trouble, const QString& told) {
    changeSettings([](NFCeSettings& s) { s.webService.timeOut = QStringLiteral("4000"); });
    db->execute(QStringLiteral("update Cad_usu set Estorno = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString nota = saleField(sale, "LocalXML2").toString();
    const std::string key = saleField(sale, "ChaveNFE").toString().toStdString();
    trouble(nota);
    const QStringList said = cancelReversing(sale);
    EXPECT_TRUE(said.join(QLatin1Char('|')).contains(told)) << said.join(QLatin1Char('|')).toStdString();
    sefaz->setMode(standin::SefazMode::authorise);
    EXPECT_EQ(sefaz->note(key)->cStat, 101);
    EXPECT_EQ(sefaz->note(key)->events.size(), 1u) << "cancelled once";
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(numberState(saleField(sale, "NumNFCE").toInt()), kNumeroCancelado);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}), 0)
        << "reversed";
}

QString eventFileOf(const QString& nota) {
    return QFileInfo(nota).dir().filePath(
        QFileInfo(nota).fileName().replace(QStringLiteral("-nfe.xml"), QStringLiteral("-can-procEventoNFe.xml")));
}

TEST_F(CounterCancel, ACancellationWhoseAnswerWasLostIsConsultedAndRecorded) {
    cancelWithTrouble(
        [&](const QString&) {
            sefaz->setMode(standin::SefazMode::slow);
            sefaz->setDelay(60000);
        },
        QStringLiteral("A SEFAZ já tem o cancelamento desta nota registrado"));
    // The event was sent once; its lost answer was looked up by a consult.
    EXPECT_EQ(sefaz->calls("NFeRecepcaoEvento").size(), 1u);
    EXPECT_FALSE(sefaz->calls("NFeConsultaProtocolo4").empty());
}

TEST_F(CounterCancel, ACancellationRegisteredByAnEarlierAttemptIsConsultedAndRecorded) {
    cancelWithTrouble(
        [&](const QString& nota) {
            // Cancelled at the authority by an attempt whose answer never
            // reached the sale: the next one is refused as a duplicate event.
            ScriptedDialogs s;
            ASSERT_TRUE(nfceConsole().cancelarArquivo(nota, kMotivo).registrado());
            QFile::remove(eventFileOf(nota));
        },
        QStringLiteral("A SEFAZ já tem o cancelamento desta nota registrado"));
}

TEST_F(CounterCancel, ACancellationWhoseEventFileCannotBeWrittenIsRecorded) {
    cancelWithTrouble([&](const QString& nota) { QDir().mkpath(eventFileOf(nota)); },  // in the way
                      QStringLiteral("Não foi possível gravar o evento"));
}

// A tab of 21,50 paid 10,00 in advance by card and 11,50 in cash: its
// note declares both, and cancelling it names the note's whole 21,50 and
// gives back the advance with it (the advance's own sale is cancelled, its
// money out of the books), as the books show.
TEST_F(CounterCancel, ATabsCancellationReversesItsAdvanceWithIt) {
    db->execute(QStringLiteral("update Cad_usu set Estorno = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    const qint64 tab = drinksTab("7", "ANA");
    qint64 advance = 0;
    {
        ScriptedDialogs script;
        advance = payTabInAdvance(tab, "10", "CARTAO", script);
    }
    ASSERT_EQ(saleField(advance, "Status").toString(), QStringLiteral("Faturada"));
    sefaz->expectPayments({{"04", ""}, {"01", ""}});
    chooseTab(tab);
    bool paid = false;
    QTimer::singleShot(0, [&] {
        paid = payOnForm({{QStringLiteral("DINHEIRO"), QStringLiteral("11,50")}}, [](ScriptedDialogs&) {});
    });
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);
    ASSERT_TRUE(paid) << shown.join(u'|').toStdString();
    ASSERT_EQ(saleField(tab, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    ASSERT_BOOKS_BALANCE(db);

    const QStringList said = cancelReversing(tab);
    const QString told = said.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("(ANA, R$ 21,50)"))) << told.toStdString();
    EXPECT_EQ(saleField(tab, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(saleField(advance, "Status").toString(), QStringLiteral("Cancelada"));
    for (const qint64 sale : {tab, advance})
        EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor <> 0"),
                        {{"PAR1", sale}}),
                  0)
            << sale;
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento in (:PAR1, :PAR2)"),
                    {{"PAR1", QString::number(tab)}, {"PAR2", QString::number(advance)}}),
              0);
    EXPECT_BOOKS_BALANCE(db);
}

}  // namespace
}  // namespace zv::test
