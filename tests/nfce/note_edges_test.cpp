// The NFC-e at the counter at its edges, through the real screens and the
// SEFAZ stand-in: a sale too large for one note, what the layout refuses
// of an item or a customer, a note the schema refuses after its number, a
// customer of the shop's own city without the city's code, the demo's
// delivery to its customer received by touch.
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

#include "counter_station.h"
#include "nfce/nfce_conferencia.h"
#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "orders/modal_steps.h"
#include "support/clock_at.h"
#include "support/note_figures.h"
#include "support/with_tz.h"
#include "ui_frame_entregas.h"
#include "ui_frm_busca_cliente_vendas.h"

namespace zv::test {
namespace {

Currency brlEdge(const char* text) { return *Currency::parseBR(text); }

class NoteEdges : public CounterStation {
protected:
    void SetUp() override {
        CounterStation::SetUp();
        // The cashier may run the console's operations.
        db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim' where Usuario = 'caixa'"));
        DM1->Usuario.requery();
    }
    // The drinks rung up, then as many more of the first item's row as make
    // `items`, the screen showing them and the total calculated; its code.
    qint64 saleOf(int items) {
        const qint64 sale = ringDrinks();
        const qint64 first = db->scalar(QStringLiteral("select min(CodigoItem) from VendaDados where CodigoVenda = :PAR1"),
                                        {{"PAR1", sale}})
                                 .toLongLong();
        const QStringList columns{QStringLiteral("CodigoVenda"), QStringLiteral("CodigoProduto"),
                                  QStringLiteral("Descricao"),   QStringLiteral("Quant"),
                                  QStringLiteral("ValorUnit"),   QStringLiteral("ValorTotal"),
                                  QStringLiteral("Local"),       QStringLiteral("Operador")};
        const QString list = columns.join(u',');
        Transaction tx(*db);
        for (int i = 3; i < items; ++i)
            db->execute(QStringLiteral("insert into VendaDados (%1) select %1 from VendaDados where CodigoItem = :PAR1")
                            .arg(list),
                        {{"PAR1", first}});
        tx.commit();
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        return sale;
    }
    Currency total(qint64 sale) {
        return Dialect::normalize(saleField(sale, "TotalGeral"), FieldKind::Decimal).value<Currency>();
    }
    Currency paid(qint64 sale) {
        const QVariant v = Dialect::normalize(
            db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    // F7 on the current sale and its payment in cash with the NFC-e;
    // whether the form closed on a finished sale.
    bool receive(qint64 sale, const std::function<void(ScriptedDialogs&)>& answers) {
        bool finished = false;
        QTimer::singleShot(0, [&] {
            // What the payment form was opened for.
            const QString cash = QString::fromStdString(PaymentForm::saleTotal().formatBR(2, false));
            EXPECT_EQ(PaymentForm::saleTotal(), total(sale));
            opened = saleField(sale, "Status").toString();
            finished = payOnForm({{QStringLiteral("DINHEIRO"), cash}}, answers);
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        return finished;
    }
    QString opened;  // the sale's status as its payment form was opened
};

// 990 items, within the layout's count, give a note over the authority's
// 500 KB: refused at the finish before any number is taken, in words that
// say to split the sale; nothing is sent, received or numbered, and the
// sale stays open as it was.
TEST_F(NoteEdges, ASaleTooLargeForOneNoteIsRefusedAtTheFinishAndSpendsNoNumber) {
    const qint64 sale = saleOf(990);
    ASSERT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", sale}}),
              990);
    EXPECT_FALSE(receive(sale, [](ScriptedDialogs& s) { s.acknowledgeMessages(); }));
    const QString told = shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e desta venda de 990 itens teria cerca de"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("a SEFAZ aceita até 500 KB por nota"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Divida a venda em 2 vendas de até 495 itens cada"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("A venda continua em aberto e nada foi recebido"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("contingência"))) << told.toStdString();
    EXPECT_TRUE(sefaz->calls().empty()) << "nothing sent";
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0) << "no number spent";
    EXPECT_EQ(saleField(sale, "Status").toString(), opened) << "not finished";
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(paid(sale), Currency()) << "nothing received";
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                    {{"PAR1", QString::number(sale)}}),
              0);
    EXPECT_EQ(printer->jobCount(), 0) << "no DANFCe";
    EXPECT_BOOKS_BALANCE(db);
}

// A sale beyond the layout's 990 items is told as such.
TEST_F(NoteEdges, MoreItemsThanTheLayoutTakesAreToldBeforeANumber) {
    const qint64 sale = saleOf(kMaximoDeItensNFCe + 1);
    EXPECT_FALSE(receive(sale, [](ScriptedDialogs& s) { s.acknowledgeMessages(); }));
    const QString told = shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("A venda tem 991 itens: uma NFC-e leva no máximo 990."))) << told.toStdString();
    EXPECT_TRUE(sefaz->calls().empty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0);
    EXPECT_EQ(paid(sale), Currency());
    EXPECT_BOOKS_BALANCE(db);
}

// The cashier unticks the NFC-e the message says to untick: the sum
// ("Somar", and the finish's own) no longer ticks it again for cash, and
// the sale is received without a note.
TEST_F(NoteEdges, TheNfceUntickedByTheCashierStaysUntickedThroughTheSum) {
    const qint64 sale = ringDrinks();
    bool finished = false;
    QTimer::singleShot(0, [&] {
        Ui::TFrmTroco& t = *FrmTroco->ui;
        struct Fecha {
            ~Fecha() {
                if (FrmTroco->isVisible()) FrmTroco->reject();
            }
        } fecha;
        ScriptedDialogs script;
        script.acknowledgeMessages();
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        const QModelIndex cell = t.DBGrid1->model()->index(DM1->TabPagamentos.currentIndex(), 3);
        t.DBGrid1->setCurrentIndex(cell);
        t.DBGrid1->edit(cell);
        QLineEdit* editor = t.DBGrid1->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("21,50"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(t.BitBtn2, Qt::LeftButton);  // "Somar" ticks it for cash
        ASSERT_TRUE(t.CheckEmissao->isChecked());
        QTest::mouseClick(t.CheckEmissao, Qt::LeftButton, {}, QPoint(6, t.CheckEmissao->height() / 2));
        ASSERT_FALSE(t.CheckEmissao->isChecked());
        QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
        EXPECT_FALSE(t.CheckEmissao->isChecked()) << "the sum ticked it again";
        QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
        finished = !FrmTroco->isVisible();
        shown = script.texts();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    ASSERT_TRUE(finished) << shown.join(u'|').toStdString();
    EXPECT_TRUE(sefaz->calls().empty()) << "no note issued";
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(paid(sale), brlEdge("21,50"));
    EXPECT_BOOKS_BALANCE(db);
}

// The voiding of a number whose answer was lost is sent again and answered
// 256 (the authority voided it then): the number is voided, and no longer
// offered.
TEST_F(NoteEdges, AVoidingWhoseAnswerWasLostIsSettledByTheAuthoritysAnswerToTheNextOne) {
    sefaz->setMode(standin::SefazMode::reject);
    sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    ASSERT_EQ(numberState(1), kNumeroInutilizar) << "a refused note leaves its number for voiding";
    sefaz->setMode(standin::SefazMode::authorise);
    sefaz->loseAnswers("NFeInutilizacao4");
    const QString motivo = QStringLiteral("Numero nao utilizado: nota rejeitada");
    auto voidOnConsole = [&](const QString& offered) {
        QString said;
        onConsole([&](Ui::TFormNFCE& c) {
            ScriptedDialogs script;
            script.acknowledgeMessages();
            script.answerText(offered, DialogButton::Ok, QStringLiteral("inutilizar"))
                .answerText(motivo, DialogButton::Ok, QStringLiteral("motivo da inutilização"));
            QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
            EXPECT_EQ(script.shown().value(0).request.defaultText, offered) << "the kept numbers offered";
            said = script.texts().join(u'|');
        });
        return said;
    };
    QString said = voidOnConsole(QStringLiteral("1"));
    EXPECT_TRUE(said.contains(QStringLiteral("Não foi possível inutilizar os números 1 a 1"))) << said.toStdString();
    EXPECT_EQ(sefaz->voided().size(), 1u) << "the authority voided it";
    EXPECT_EQ(numberState(1), kNumeroInutilizar) << "no answer: still to void";

    said = voidOnConsole(QStringLiteral("1"));
    EXPECT_TRUE(said.contains(QStringLiteral("já estava inutilizado na SEFAZ (256"))) << said.toStdString();
    EXPECT_EQ(numberState(1), kNumeroInutilizado);
    EXPECT_TRUE(numerosAInutilizar(*db, serieNFCeDaEstacao()).empty());
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.cancel(QStringLiteral("inutilizar"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        EXPECT_EQ(script.shown().value(0).request.defaultText, QString()) << "nothing left to offer";
    });
    EXPECT_BOOKS_BALANCE(db);
}

// A database restored from an older copy: the next note's number holds
// another note at the authority (539). Online, the number is that note's
// (spent, not offered for voiding) and the sale's note goes under the next
// number at once; a number skipped by hand that the authority holds is
// refused for voiding (241) and settled as used.
TEST_F(NoteEdges, ARestoredDatabaseIsToldAndTheNoteGoesUnderTheNextNumber) {
    // A note the restored copy does not know: issued, then its sale and
    // its number gone with the restore.
    const qint64 current = DM1->Venda["Codigo"].asInt64();
    const qint64 lost = counterSale(3, "10", "30");
    {
        ScriptedDialogs script;
        ASSERT_EQ(emitirNfceDaVenda(lost), NfceOutcome::Sent);
    }
    const QString lostKey = saleField(lost, "ChaveNFE").toString();
    {
        // The restore is no road of the program's.
        const UncheckedWrites restore(*db);
        for (const char* sql : {"delete from NFCEletr", "delete from pagamentos where NumVenda = :PAR1",
                                "delete from VendaDados where CodigoVenda = :PAR1", "delete from Venda where Codigo = :PAR1"})
            db->execute(QString::fromLatin1(sql),
                        QString::fromLatin1(sql).contains(u':') ? Params{{"PAR1", lost}} : Params{});
    }
    // The counter's own sale, current again.
    DM1->Venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", current}});
    FrmMenu->SQL();

    const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    const QString told = shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("A SEFAZ já tinha NFC-e com o número 1"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("foi emitida com o nº 2"))) << told.toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2);
    EXPECT_EQ(numberState(1), kNumeroDeOutraNota);
    EXPECT_EQ(db->scalar(QStringLiteral("select Chave from NFCEletr where Numero = 1")).toString(), lostKey);
    EXPECT_TRUE(numerosAInutilizar(*db, serieNFCeDaEstacao()).empty()) << "never offered for voiding";
    EXPECT_FALSE(sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString())->xml.empty());

    // The numbers after it skipped by hand ("Ampliar", "OK"): 3 holds no
    // note anywhere and is voided; a number of the lost copy would be 241.
    db->execute(QStringLiteral("update NFCEletr set Situacao = :PAR1, Chave = NULL where Numero = 1"),
                {{"PAR1", kNumeroInutilizar}});
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1"), DialogButton::Ok, QStringLiteral("inutilizar"))
            .answerText(QStringLiteral("Numero saltado por engano no caixa"), DialogButton::Ok,
                        QStringLiteral("motivo da inutilização"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        const QString said = script.texts().join(u'|');
        EXPECT_TRUE(said.contains(QStringLiteral("a SEFAZ já tem outra NFC-e com esse número (241"))) << said.toStdString();
    });
    EXPECT_EQ(numberState(1), kNumeroDeOutraNota);
    EXPECT_TRUE(sefaz->voided().empty());
    EXPECT_TRUE(numerosAInutilizar(*db, serieNFCeDaEstacao()).empty());
    EXPECT_BOOKS_BALANCE(db);
}

// A restored database, and the note the authority holds under the next
// number is of a sale with the very same goods, total, payment and
// customer: it is still another sale's note (its key, with its own random
// code, is not one this database built for the sale), so the sale never
// takes it; the sale's own note goes under the next number.
TEST_F(NoteEdges, AnotherSalesNoteWithTheSameGoodsIsNeverTakenForTheSales) {
    // The copy restored later is taken now: what is written from here on
    // is lost with the restore.
    const qint64 bank = count(QStringLiteral("select coalesce(max(Codigo), 0) from LancBancario"));
    const qint64 history = count(QStringLiteral("select coalesce(max(ID), 0) from HistoricoSistema"));
    const qint64 lost = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    ASSERT_EQ(saleField(lost, "Status").toString(), QStringLiteral("NFCE ENVIADA")) << shown.join(u'|').toStdString();
    const QString lostKey = saleField(lost, "ChaveNFE").toString();
    const QString lostProtocol = saleField(lost, "ProtocoloNFE").toString();
    // Restored: the sale, its number, its money and its history are gone
    // here; its note stays at the authority and in the note folder.
    {
        Transaction tx(*db);
        for (const char* sql : {"delete from NFCEletr", "delete from ContasReceber where NumDocumento = :PAR2",
                                "delete from pagamentos where NumVenda = :PAR1",
                                "delete from VendaDados where CodigoVenda = :PAR1",
                                "delete from Venda where Codigo = :PAR1", "delete from LancBancario where Codigo > :PAR3",
                                "delete from HistoricoSistema where ID > :PAR4"}) {
            const QString text = QString::fromLatin1(sql);
            Params p;
            if (text.contains(QLatin1String(":PAR1"))) p.set(QStringLiteral("PAR1"), lost);
            if (text.contains(QLatin1String(":PAR2"))) p.set(QStringLiteral("PAR2"), QString::number(lost));
            if (text.contains(QLatin1String(":PAR3"))) p.set(QStringLiteral("PAR3"), bank);
            if (text.contains(QLatin1String(":PAR4"))) p.set(QStringLiteral("PAR4"), history);
            db->execute(text, p);
        }
        tx.commit();
    }
    printer->clear();

    // The same three drinks, the same cash, the same walk-in customer.
    const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    const QString told = shown.join(u'|');
    const QString key = saleField(sale, "ChaveNFE").toString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA")) << told.toStdString();
    EXPECT_NE(key, lostKey) << "the other sale's note taken for this one";
    EXPECT_NE(saleField(sale, "ProtocoloNFE").toString(), lostProtocol);
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("A SEFAZ já tinha NFC-e com o número 1"))) << told.toStdString();
    EXPECT_EQ(numberState(1), kNumeroDeOutraNota);
    EXPECT_EQ(db->scalar(QStringLiteral("select Chave from NFCEletr where Numero = 1")).toString(), lostKey);
    EXPECT_EQ(numberState(2), kNumeroAutorizado);
    ASSERT_TRUE(sefaz->note(key.toStdString())) << "the sale's own note at the authority";
    EXPECT_EQ(key.mid(25, 9).toInt(), 2) << "its key carries its own number";
    // The note the sale holds is the one the authority holds under its key.
    EXPECT_TRUE(saleField(sale, "NotaCompleta").toString().contains(QStringLiteral("Id=\"NFe") + key));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where ChaveNFE = :PAR1"), {{"PAR1", lostKey}}), 0);
    EXPECT_EQ(paid(sale), brlEdge("21,50"));
    EXPECT_BOOKS_BALANCE(db);
}

// A number kept for voiding whose own note the authority holds (its record
// here went astray): the voiding is refused 241, the note's key consulted,
// and the number takes the note's authorisation.
TEST_F(NoteEdges, AVoidingRefusedBecauseTheStationsOwnNoteHoldsTheNumberTakesThatNote) {
    const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    ASSERT_EQ(numberState(1), kNumeroAutorizado);
    const QString key = saleField(sale, "ChaveNFE").toString();
    db->execute(QStringLiteral("update NFCEletr set Situacao = :PAR1 where Numero = 1"), {{"PAR1", kNumeroInutilizar}});
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1"), DialogButton::Ok, QStringLiteral("inutilizar"))
            .answerText(QStringLiteral("Numero que parecia sem nota no caixa"), DialogButton::Ok,
                        QStringLiteral("motivo da inutilização"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        const QString said = script.texts().join(u'|');
        EXPECT_TRUE(said.contains(QStringLiteral("a SEFAZ tem a NFC-e desta estação com esse número (chave ") + key))
            << said.toStdString();
    });
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
    EXPECT_FALSE(db->scalar(QStringLiteral("select Protocolo from NFCEletr where Numero = 1")).toString().isEmpty());
    EXPECT_TRUE(sefaz->voided().empty());
    EXPECT_BOOKS_BALANCE(db);
}

// The station's clock an hour off the authority's: ahead, its note is
// refused as dated after the receipt (703); behind, as issued late (704).
// Either way the cashier and the console are told by how much and which way.
TEST_F(NoteEdges, AClockAnHourOffIsToldToTheCashierAndTheConsole) {
    struct Case {
        const char* what;
        int seconds;
        const char* refused;
        const char* told;
    };
    const Case cases[] = {
        {"an hour ahead", 3600, "703 - Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
         "O relógio deste computador está 1 h 00 min adiantado em relação ao da SEFAZ"},
        {"an hour behind", -3600, "704 - Rejeição: NFC-e com Data-Hora de emissão atrasada",
         "O relógio deste computador está 1 h 00 min atrasado em relação ao da SEFAZ"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ahead, the station's clock moves; behind, the authority's (the
        // register was opened on the station's clock as it is).
        std::optional<test::ClockAt> clock;
        if (c.seconds > 0) clock.emplace(QDateTime::currentDateTime().addSecs(c.seconds));
        sefaz->setClockAhead(c.seconds > 0 ? 0 : -c.seconds);
        const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
        const QString told = shown.join(u'|');
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.refused))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Acerte a data e a hora do computador"))) << told.toStdString();
        EXPECT_TRUE(nfceConsole().avisoDoRelogio.contains(QString::fromUtf8(c.told)));
        EXPECT_TRUE(nfceConsole().memoDados.join(u'|').contains(QString::fromUtf8(c.told)));
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
        EXPECT_EQ(numberState(++number), kNumeroInutilizar);
    }
    // An answer in time takes the warning away, the console says so; the
    // hour behind found again afterwards is told at once (not kept quiet as
    // a difference told less than half an hour ago).
    sefaz->setClockAhead(0);
    const qint64 inTime = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    EXPECT_EQ(saleField(inTime, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_FALSE(shown.join(u'|').contains(QStringLiteral("O relógio deste computador")))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(nfceConsole().avisoDoRelogio.isEmpty()) << nfceConsole().avisoDoRelogio.toStdString();
    EXPECT_TRUE(nfceConsole().memoDados.join(u'|').contains(
        QStringLiteral("O relógio deste computador voltou a concordar com o da SEFAZ")));
    sefaz->setClockAhead(3600);
    sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    EXPECT_TRUE(shown.join(u'|').contains(QString::fromUtf8(cases[1].told)))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(nfceConsole().avisoDoRelogio.contains(QString::fromUtf8(cases[1].told)));
    EXPECT_BOOKS_BALANCE(db);
}

// A note issued in contingency reaches the authority up to 24 hours after
// its issue. Thirteen hours on, the cashier is told at the login and on the
// console's opening which note, of which sale, must go by when; past the
// 24 hours the note is told as late, and the authority refuses it.
TEST_F(NoteEdges, AContingencyNoteNearingTheAuthoritysDeadlineIsToldAtLoginAndAtTheConsole) {
    changeSettings([](NFCeSettings& s) { s.geral.offline = true; });
    const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    changeSettings([](NFCeSettings& s) { s.geral.offline = false; });
    const QString number = QStringLiteral("NFC-e nº 1 (venda %1)").arg(sale);
    UserRecord caixa;
    ASSERT_EQ(checkCredentials(QStringLiteral("caixa"), QStringLiteral("1234"), &caixa), CredentialCheck::Ok);
    auto logIn = [&] {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        loginHooks().showOfflineWarning = [](int) {};  // the count of notes in contingency, said before
        loginHooks().startNewSale = [] {};
        completeLogin(caixa);
        return script.texts().join(u'|');
    };
    EXPECT_FALSE(logIn().contains(number)) << "a note of a moment ago is far from its deadline";
    {
        ClockAt later(QDateTime::currentDateTime().addSecs(13 * 3600));
        const QString told = logIn();
        EXPECT_TRUE(told.contains(number)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("deve chegar à SEFAZ até"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Enviar notas em contingência"))) << told.toStdString();
        onConsole([&](Ui::TFormNFCE&) {},
                  [&](ScriptedDialogs& s) {
                      s.answer(DialogButton::Ok,
                               QStringLiteral("NFC-e em contingência perto do prazo da SEFAZ"));
                  });
        EXPECT_TRUE(nfceConsole().memoDados.join(u'|').contains(number))
            << nfceConsole().memoDados.join(u'|').toStdString();
    }
    {
        ClockAt late(QDateTime::currentDateTime().addSecs(25 * 3600));
        const QString told = logIn();
        EXPECT_TRUE(told.contains(number + QStringLiteral(", emitida em"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("o prazo de 24 h para chegar à SEFAZ acabou")))
            << told.toStdString();
    }
    // The authority a day and an hour on refuses it as late.
    sefaz->setClockAhead(25 * 3600);
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::mouseClick(c.btnEnviarContingencia, Qt::LeftButton);
        EXPECT_TRUE(script.texts().join(u'|').contains(
            QStringLiteral("704 - Rejeição: NFC-e com Data-Hora de emissão atrasada")))
            << script.texts().join(u'|').toStdString();
    });
    EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().startsWith(QStringLiteral("704")))
        << saleField(sale, "MotivoNFCE").toString().toStdString();
    EXPECT_TRUE(sefaz->notes().empty()) << "not taken";
    resetLoginHooks();
    EXPECT_BOOKS_BALANCE(db);
}

// On a machine whose zone is UTC the note is dated in the issuer's state's
// time (Paraná, −03:00), and so is its DANFCe.
TEST_F(NoteEdges, TheNoteAndItsDanfceAreInTheIssuersStatesTimeWhateverTheMachinesZone) {
    test::WithTZ utc("UTC0");
    nfceConsole().salvarConfig();  // the settings as the station applies them
    const qint64 sale = sell(QStringLiteral("21,50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA")) << shown.join(u'|').toStdString();
    const QString xml = saleField(sale, "NotaCompleta").toString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<dhEmi>(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d:\\d\\d:\\d\\d)([-+]\\d\\d:\\d\\d)</dhEmi>"))
            .match(xml);
    ASSERT_TRUE(m.hasMatch()) << xml.left(600).toStdString();
    EXPECT_EQ(m.captured(5), QStringLiteral("-03:00"));
    const QDateTime written = QDateTime::fromString(m.captured(1) + u'-' + m.captured(2) + u'-' + m.captured(3) + u'T' +
                                                        m.captured(4) + QStringLiteral("-03:00"),
                                                    Qt::ISODate);
    EXPECT_LT(std::abs(written.secsTo(QDateTime::currentDateTimeUtc())), 120) << "the same moment";
    // The DANFCe prints the same wall-clock time.
    const QString printed = m.captured(3) + u'/' + m.captured(2) + u'/' + m.captured(1) + u' ' + m.captured(4);
    bool found = false;
    for (const QByteArray& job : printer->jobs()) found = found || job.contains(printed.toLatin1());
    EXPECT_TRUE(found) << printed.toStdString();
    EXPECT_BOOKS_BALANCE(db);
}

// The demo's customer of its deliveries (ANA PAULA SOUZA, with her CPF and
// her city) is received with her NFC-e, which carries her address and city.
TEST_F(NoteEdges, TheDemosCustomerIsReceivedWithHerAddressOnTheNote) {
    const qint64 sale = ringDrinks();
    db->execute(QStringLiteral("update Venda set Cliente = 'ANA PAULA SOUZA' where Codigo = :PAR1"), {{"PAR1", sale}});
    DM1->Venda.requery();
    ASSERT_TRUE(receive(sale, [](ScriptedDialogs& s) { s.acknowledgeMessages(); })) << shown.join(u'|').toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString xml = saleField(sale, "NotaCompleta").toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<CPF>52998224725</CPF>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cMun>4115200</cMun><xMun>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<xLgr>RUA DAS FLORES</xLgr>"))) << xml.toStdString();
    EXPECT_BOOKS_BALANCE(db);
}

// The demo's delivery to ANA PAULA SOUZA by touch: the drinks rung up,
// "[Ctrl+E] Entrega" with her chosen in the customer dialog (her
// neighbourhood's fee added), then the page "Entregas", a touch on the
// order and its "[F7] Receber", the cash typed: her NFC-e is authorised
// with her CPF and address, its sums and payment the order's own.
TEST_F(NoteEdges, TheDemosDeliveryToItsCustomerIsReceivedByTouchWithHerNfce) {
    // The order's own ledger: the three drinks and the fee of CENTRO.
    const Currency goods = brlEdge("6,50") + brlEdge("6,00") + brlEdge("9,00") + brlEdge("5,00");
    const qint64 sale = ringDrinks();
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como Entrega?"))
            .answer(DialogButton::No, QStringLiteral("Informar o troco?"))
            .answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
        script.acknowledgeMessages();  // a delivery ticket's printer not found is told
        ModalSteps steps;
        steps.then<TFrmBuscaClienteVendas>([](TFrmBuscaClienteVendas& d) {
            QTest::keyClicks(d.ui->Edit1, QStringLiteral("ana"));
            ASSERT_EQ(DM1->CadCliFornec.recordCount(), 1);
            EXPECT_EQ(DM1->CadCliFornec["Nome"].asString(), QStringLiteral("ANA PAULA SOUZA"));
            d.SpeedButton10Click();  // Ok
        });
        auto* deliver = FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedEntrega"));
        ASSERT_TRUE(deliver);
        QTest::mouseClick(deliver, Qt::LeftButton);
    }
    ASSERT_EQ(saleField(sale, "Status2").toString(), QStringLiteral("Entrega"));
    ASSERT_EQ(total(sale), goods) << "the fee of her neighbourhood";

    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    TFrameEntregas& page = *FrmMenu->entregas;
    const int row = page.rowOf(sale);
    ASSERT_GE(row, 0);
    QTableView* list = page.ui->DBGridEntregas;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 2)).center());
    ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), sale);
    bool finished = false;
    QTimer::singleShot(0, [&] {
        finished = payOnForm({{QStringLiteral("DINHEIRO"), QString::fromStdString(goods.formatBR(2, false))}},
                             [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
    });
    QTest::mouseClick(page.ui->BtnReceberEntrega, Qt::LeftButton);
    const QString told = shown.join(u'|');
    ASSERT_TRUE(finished) << told.toStdString();

    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA")) << told.toStdString();
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held) << "the authority holds her note";
    const QString xml = QString::fromStdString(held->xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<CPF>52998224725</CPF>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<xLgr>RUA DAS FLORES</xLgr><nro>123</nro><xBairro>CENTRO</xBairro>"
                                            "<cMun>4115200</cMun>")))
        << xml.toStdString();
    const NoteFigures note = noteFigures(xml);
    EXPECT_EQ(note.items.size(), 4u) << "the drinks and the fee";
    EXPECT_EQ(note.goods, goods);
    EXPECT_EQ(note.total, goods);
    ASSERT_EQ(note.payments.size(), 1u) << xml.toStdString();
    EXPECT_EQ(note.payments[0].code, QStringLiteral("01")) << "cash";
    EXPECT_EQ(note.payments[0].amount, goods);
    EXPECT_EQ(paid(sale), goods);
    ASSERT_TRUE(printer->waitForJobs(1));
    bool danfce = false;
    for (const QByteArray& job : printer->jobs()) danfce = danfce || job.contains("Documento Auxiliar da Nota Fiscal");
    EXPECT_TRUE(danfce) << "her DANFCe printed";
    EXPECT_BOOKS_BALANCE(db);
}

}  // namespace
}  // namespace zv::test
