// A counter sale whose note meets trouble after its number was taken,
// through the program's own screens against the SEFAZ stand-in: the answer
// to an authorised note lost with the consult after it, the station unable
// to write the note, the sale's record of its contingency note failing,
// and the authority away, refusing the connection or the certificate.
#include <QFile>
#include <QtTest/QTest>

#include "counter_station.h"
#include "nfce/nfce_numbering.h"
#include "nfce/sefaz_call.h"
#include "nfe/transport/servicos_sefaz.h"
#include "platform/db/write_guard.h"
#include "platform/support_log.h"
#include "support/https_stand_in.h"
#include "transporte_teste.h"

namespace zv::test {
namespace {

class CounterTrouble : public CounterStation {
protected:
    void SetUp() override {
        CounterStation::SetUp();
        db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim' where Usuario = 'caixa'"));
        DM1->Usuario.requery();
    }

    // "Enviar notas em contingência" on the console; what was said.
    QString sendContingencyNotes() {
        QString said;
        onConsole([&](Ui::TFormNFCE& c) {
            ScriptedDialogs script;
            script.acknowledgeMessages();
            QTest::mouseClick(c.btnEnviarContingencia, Qt::LeftButton);
            said = script.texts().join(QLatin1Char('|'));
        });
        return said;
    }
    QString numberReason(int numero) {
        return db->scalar(QStringLiteral("select Motivo from NFCEletr where Numero = :PAR1"), {{"PAR1", numero}})
            .toString();
    }
    // The station's service table pointing at `url`, read by the console
    // made again.
    void servicesAt(const std::string& url) {
        writeStationFile(QStringLiteral("ZvNFeServicos.ini"),
                         QByteArray::fromStdString(standin::sefazServiceTable(TabelaServicosSefaz(), url)));
        descartarNfceConsole();
        nfceConsole().nfe().Configuracoes().WebServices().TimeZoneConf = {tzManual, "-03:00"};
    }
};

// The authority authorises the note and goes away before its answer, and
// before the consult after it: the note may be there under its key, so the
// contingency note takes a number of its own. Once the authority is back,
// the first note is consulted before the contingency note goes: found
// authorised, the sale takes it, its DANFCe is printed again and the
// cashier is told; the contingency number is kept for voiding.
TEST_F(CounterTrouble, ANoteWhoseAnswerWasLostIsConsultedBeforeItsNumberIsUsedAgain) {
    sefaz->setMode(standin::SefazMode::lose);
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) {
        s.answer(DialogButton::Ok, QStringLiteral("A SEFAZ não respondeu"));
    });
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    ASSERT_EQ(sefaz->notes().size(), 1u);
    const standin::SefazNote first = sefaz->notes()[0];
    EXPECT_EQ(first.cStat, 100);
    EXPECT_EQ(first.number, 1);
    EXPECT_TRUE(shown.join(QLatin1Char('|')).contains(QStringLiteral("NFC-e nº 1 pode ter chegado à SEFAZ")))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(numberState(1), kNumeroAConsultar);
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2) << "never number 1 under another key";
    EXPECT_NE(saleField(sale, "ChaveNFE").toString().toStdString(), first.key);
    ASSERT_TRUE(printer->waitForJobs(2)) << "the contingency DANFCe's two copies";
    EXPECT_NE(printer->jobs()[0].toStdString().find("CONTING"), std::string::npos);
    printer->clear();

    sefaz->setMode(standin::SefazMode::authorise);
    const QString said = sendContingencyNotes();
    EXPECT_TRUE(said.contains(QStringLiteral("A NFC-e nº 1, enviada antes da contingência, foi autorizada")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("foi substituído pelo DANFCe impresso agora"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("1 venda(s) ficaram com a NFC-e enviada antes da contingência")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("0 de 1 NFC-e em contingência enviada(s) à SEFAZ.")))
        << "the contingency note was not the one sent: " << said.toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    EXPECT_EQ(saleField(sale, "ChaveNFE").toString().toStdString(), first.key);
    EXPECT_EQ(saleField(sale, "ProtocoloNFE").toString().toStdString(), first.nProt);
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
    EXPECT_EQ(numberState(2), kNumeroInutilizar);
    EXPECT_EQ(sefaz->notes().size(), 1u) << "the contingency note never went";
    for (const standin::SefazCall& c : sefaz->calls("NFeAutorizacao4")) EXPECT_NE(c.cStat, 539);
    ASSERT_TRUE(printer->waitForJobs(1)) << "the authorised note's DANFCe";
    EXPECT_EQ(printer->jobs()[0].toStdString().find("CONTING"), std::string::npos);
    // The contingency number is offered for voiding.
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.cancel(QStringLiteral("inutilizar"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        EXPECT_EQ(script.shown().value(0).request.defaultText, QStringLiteral("2"));
    });
}

// The station's record of its numbers is lost (a database restored from
// before a sale) and a contingency note takes a number the authority holds
// under another sale's note: the send is refused (539), the other sale
// keeps its note, the cashier is told the contingency DANFCe is void, and
// the sale is issued anew under a number of its own.
TEST_F(CounterTrouble, AContingencyNoteWhoseNumberTheAuthorityHoldsForAnotherSaleIsToldAndIssuedAnew) {
    const qint64 first = sell(QStringLiteral("100"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(first, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString firstKey = saleField(first, "ChaveNFE").toString();
    ASSERT_TRUE(printer->waitForJobs(1));
    printer->clear();
    db->execute(QStringLiteral("delete from NFCEletr"));

    changeSettings([](NFCeSettings& s) { s.geral.offline = true; });
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    ASSERT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    ASSERT_TRUE(printer->waitForJobs(2)) << "the contingency DANFCe's two copies";
    printer->clear();

    changeSettings([](NFCeSettings& s) { s.geral.offline = false; });
    const QString said = sendContingencyNotes();
    EXPECT_TRUE(said.contains(QStringLiteral("esse número já tem outra NFC-e autorizada (chave %1)").arg(firstKey)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("O DANFCe impresso em contingência não vale"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("0 de 1 NFC-e em contingência enviada(s)"))) << said.toStdString();
    EXPECT_EQ(saleField(first, "ChaveNFE").toString(), firstKey) << "the other sale keeps its note";
    EXPECT_EQ(saleField(first, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().startsWith(QStringLiteral("539"))) << saleField(sale, "MotivoNFCE").toString().toStdString();
    EXPECT_EQ(numberState(1), kNumeroDeOutraNota);

    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2);
    EXPECT_TRUE(sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString()));
    EXPECT_TRUE(printer->waitForJobs(1)) << "the new DANFCe";
}

// The authority took the sale's note and the station went down before
// recording it: the sale's number is still in issue, and its note is
// issued again in contingency under the same number and random code. The
// send is refused 539 with the first note's key, a copy of the sale's own
// (its number and code): the sale takes that note, authorised.
TEST_F(CounterTrouble, AContingencyCopyOfTheSalesOwnAuthorisedNoteTakesItsAuthorisation) {
    const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString key = saleField(sale, "ChaveNFE").toString();
    ASSERT_TRUE(printer->waitForJobs(1));
    printer->clear();
    {
        // What the station had written when it went down: the number in
        // issue, the note built and not sent.
        const UncheckedWrites straight(*db);
        db->execute(QStringLiteral("update NFCEletr set Situacao = :PAR1, Chave = NULL, Protocolo = NULL, XML = NULL, "
                                   "Motivo = NULL where Numero = 1"),
                    {{"PAR1", kNumeroEmEmissao}});
        db->execute(QStringLiteral("update Venda set Status = 'NFCE FATURADA', NumNFCE = NULL, ChaveNFE = NULL, "
                                   "ProtocoloNFE = NULL, NotaCompleta = NULL, MotivoNFCE = NULL where Codigo = :PAR1"),
                    {{"PAR1", sale}});
    }
    changeSettings([](NFCeSettings& s) { s.geral.offline = true; });
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
    });
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    ASSERT_EQ(saleField(sale, "NumNFCE").toInt(), 1) << "the number the sale held";
    const QString copy = saleField(sale, "ChaveNFE").toString();
    ASSERT_NE(copy, key);
    ASSERT_EQ(copy.mid(35, 8), key.mid(35, 8)) << "the number's random code kept";

    changeSettings([](NFCeSettings& s) { s.geral.offline = false; });
    const QString said = sendContingencyNotes();
    EXPECT_TRUE(said.contains(QStringLiteral("A SEFAZ já tinha autorizado a NFC-e nº 1 com outra chave (%1)").arg(key)))
        << said.toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "ChaveNFE").toString(), key);
    EXPECT_FALSE(saleField(sale, "ProtocoloNFE").toString().isEmpty());
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
    EXPECT_EQ(sefaz->notes().size(), 1u) << "one note at the authority";
}

// The note folder cannot be written once the number is taken: the number
// is kept for voiding with the reason, the sale says it, the console offers
// it, and the next issue of the sale takes a new number.
TEST_F(CounterTrouble, ANumberWhoseNoteCouldNotBeWrittenIsKeptForVoidingWithItsReason) {
    writeStationFile(QStringLiteral("NFe-bloqueada"));  // a file where the folder should be
    changeSettings([&](NFCeSettings& s) { s.arquivos.pathNFe = dir.filePath(QStringLiteral("NFe-bloqueada")); });
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    const QString told = shown.join(QLatin1Char('|'));
    EXPECT_TRUE(told.contains(QStringLiteral("O número 1 não foi usado e fica para inutilização")))
        << told.toStdString();
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
    EXPECT_TRUE(numberReason(1).startsWith(QStringLiteral("Falha na estação depois da numeração")))
        << numberReason(1).toStdString();
    EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().startsWith(QStringLiteral("Falha na estação")))
        << saleField(sale, "MotivoNFCE").toString().toStdString();
    EXPECT_TRUE(sefaz->notes().empty());
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.cancel(QStringLiteral("inutilizar"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        EXPECT_EQ(script.shown().value(0).request.defaultText, QStringLiteral("1")) << "offered for voiding";
    });

    // The folder mended: "Gerar NFe" issues the sale under number 2.
    changeSettings([&](NFCeSettings& s) { s.arquivos.pathNFe = dir.filePath(QStringLiteral("NFe")); });
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2);
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
}

// The contingency note is signed and its number recorded, and the sale's
// own record of it fails: the cashier is told, the sale keeps the reason,
// and "Enviar notas em contingência" completes the sale and sends its note.
TEST_F(CounterTrouble, AContingencyNoteWhoseSaleRecordFailedIsToldAndSentLater) {
    changeSettings([](NFCeSettings& s) { s.geral.offline = true; });
    db->execute(QStringLiteral("create trigger sem_offline before update on Venda when new.Status = "
                               "'NFCE OFFLINE' begin select raise(abort, 'disco cheio'); end"));
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    const QString told = shown.join(QLatin1Char('|'));
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e nº 1 foi emitida em contingência, mas a venda não pôde ser "
                                             "gravada com ela")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("já foi finalizada"))) << told.toStdString();
    EXPECT_EQ(numberState(1), kNumeroContingencia);
    EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().startsWith(QStringLiteral("Contingência nº 1")))
        << saleField(sale, "MotivoNFCE").toString().toStdString();
    ASSERT_TRUE(printer->waitForJobs(2)) << "the contingency DANFCe's two copies";
    EXPECT_NE(printer->jobs()[0].toStdString().find("CONTING"), std::string::npos);

    db->execute(QStringLiteral("drop trigger sem_offline"));
    changeSettings([](NFCeSettings& s) { s.geral.offline = false; });
    const QString said = sendContingencyNotes();
    EXPECT_TRUE(said.contains(QStringLiteral("1 de 1 NFC-e em contingência enviada(s) à SEFAZ."))) << said.toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->tpEmis, 9);
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1 and NumNFE = 1"),
                    {{"PAR1", QString::number(sale)}}),
              1);
}

// The same failed record, and the cashier issues the sale again from
// "Gerar NFCE": the contingency note whose DANFCe the customer holds is the
// one sent, never a new note under another key.
TEST_F(CounterTrouble, AContingencyNoteWhoseSaleRecordFailedIsTheOneSentFromTheIssuingScreen) {
    changeSettings([](NFCeSettings& s) { s.geral.offline = true; });
    db->execute(QStringLiteral("create trigger sem_offline before update on Venda when new.Status = "
                               "'NFCE OFFLINE' begin select raise(abort, 'disco cheio'); end"));
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    ASSERT_EQ(numberState(1), kNumeroContingencia);
    const QString printed =
        db->scalar(QStringLiteral("select Chave from NFCEletr where Numero = 1")).toString();
    ASSERT_FALSE(printed.isEmpty());

    db->execute(QStringLiteral("drop trigger sem_offline"));
    changeSettings([](NFCeSettings& s) { s.geral.offline = false; });
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
        EXPECT_TRUE(script.texts().join(u'|').contains(QStringLiteral("já foi emitida em contingência")))
            << script.texts().join(u'|').toStdString();
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    EXPECT_EQ(saleField(sale, "ChaveNFE").toString(), printed) << "the note on the customer's DANFCe";
    ASSERT_EQ(sefaz->notes().size(), 1u);
    EXPECT_EQ(sefaz->notes()[0].key, printed.toStdString());
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
}

// What the cashier reads when the authority cannot be reached: what
// happened, in Portuguese, and that the note goes in contingency; the TLS
// library's own text only in the support log.
TEST_F(CounterTrouble, ConnectionFailuresAreSaidInPortugueseWithTheLibraryTextInTheSupportLog) {
    standin::SefazOptions strict;  // takes no certificate of the station's authority
    strict.csc["1"] = kCscTeste;
    standin::SefazStandIn refusing(strict);
    const struct {
        const char* name;
        std::function<void()> trouble;
        QString told;
    } cases[] = {
        {"away", [&] { sefaz->setMode(standin::SefazMode::down); },
         QStringLiteral("A SEFAZ não respondeu (conexão interrompida); a nota será emitida em contingência.")},
        {"refused", [&] { servicesAt("https://127.0.0.1:" + std::to_string(standin::closedPort())); },
         QStringLiteral("A SEFAZ recusou a conexão (serviço fora do ar); a nota será emitida em contingência.")},
        {"certificate", [&] { servicesAt(refusing.url()); },
         QStringLiteral("A SEFAZ recusou o certificado digital da empresa (confira o certificado na Config. "
                        "NFCE); a nota será emitida em contingência.")},
    };
    int numero = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(supportLogFile());
        c.trouble();
        const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
        ++numero;
        const QString told = shown.join(QLatin1Char('|'));
        EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("SSL"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("curl"), Qt::CaseInsensitive)) << told.toStdString();
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
        // Nothing could have reached the authority: the number stays the note's.
        EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), numero);
        EXPECT_EQ(numberState(numero), kNumeroContingencia);
        QFile log(supportLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("SEFAZ: "))) << logged.toStdString();
        sefaz->setMode(standin::SefazMode::authorise);
        servicesAt(sefaz->url());
    }
}

// The transport's failures read as the cashier reads them, and whether the
// request may have reached the authority.
TEST(SefazTransportFailure, SaysWhatHappenedAndWhetherTheNoteMayHaveArrived) {
    const struct {
        int code;
        const char* text;
        const char* said;
        bool mayHaveArrived;
    } cases[] = {
        {28, "Operation timed out", "A SEFAZ não respondeu (tempo de espera esgotado)", true},
        {52, "Empty reply from server", "A SEFAZ não respondeu (conexão encerrada sem resposta)", true},
        {56, "OpenSSL SSL_read: SSL_ERROR_SYSCALL", "A SEFAZ não respondeu (conexão interrompida)", true},
        {56, "OpenSSL SSL_read: error:0A00045C:SSL routines::tlsv13 alert certificate required",
         "A SEFAZ recusou o certificado digital da empresa", false},
        {35, "OpenSSL SSL_connect: SSL_ERROR_SYSCALL", "A SEFAZ não respondeu (conexão interrompida)", false},
        {35, "error:0A000418:SSL routines::tlsv1 alert unknown ca", "A SEFAZ recusou o certificado digital", false},
        {7, "Failed to connect", "A SEFAZ recusou a conexão (serviço fora do ar)", false},
        {6, "Could not resolve host", "O endereço da SEFAZ não foi encontrado", false},
        {60, "SSL certificate problem", "o certificado dele não é confiável", false},
    };
    for (const auto& c : cases) {
        const FalhaDeTransporteSefaz f = falhaDeTransporte(c.code, c.text);
        EXPECT_TRUE(f.oQueHouve.contains(QString::fromUtf8(c.said))) << c.code << " " << f.oQueHouve.toStdString();
        EXPECT_EQ(f.podeTerChegado, c.mayHaveArrived) << c.code << " " << c.text;
    }
}

}  // namespace
}  // namespace zv::test
