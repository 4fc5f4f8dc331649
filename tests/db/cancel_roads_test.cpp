// A note cancelled with the reversal of its sale through the real screens
// ("Gerar NFCE", "Cancelar Nota") against the SEFAZ stand-in, on SQLite and
// on PostgreSQL: the reversal and its approval are asked before the
// authority is, and a reversal the operator declines, the manager refuses
// or the drawer cannot pay out (its cash taken by withdrawals) cancels
// nothing; one approved cancels the note and gives back what each method
// took, the cash out of the drawer and a prepaid card's credit back to the
// card; one the database does not take once the authority has cancelled is
// kept on the station and recorded by itself. Each case's money is its own
// count from the price board; every test ends with the accounting check.
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "issuing_folder.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/nfce_cancelamento.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "platform/core/secret_box.h"
#include "platform/station.h"
#include "screen_roads.h"
#include "support/sefaz_stand_in.h"
#include "ui_frm_importa_nfce.h"

using namespace zvtest;

namespace {

const QString kMotivo = QStringLiteral("Cliente desistiu da compra no caixa");

class CancelRoads : public ScreenRoads {
protected:
    void prepareStation() override {
        descartarNfceConsole();
        secret::setKeyFile(QDir(t.station.path()).filePath(QStringLiteral("secret.key")).toStdString());
        ASSERT_TRUE(issuingStationFolder(t.station.path(), sefaz));
        // Every sale of the station issues its note.
        ASSERT_TRUE(writeStationFile(QStringLiteral("Emite.txt"), {}));
    }
    void SetUp() override {
        ScreenRoads::SetUp();
        // The station's finish hands its sales to the issuing.
        setNfceIssuer(emitirNfceDaVenda);
    }
    void TearDown() override {
        ScreenRoads::TearDown();
        setNfceIssuer({});
        descartarNfceConsole();
        secret::setKeyFile({});
    }

    // The cashier's right to reverse a sale.
    void reversalRight(bool on) {
        t.db->execute(QStringLiteral("update Cad_usu set Estorno = :PAR1 where Usuario = 'caixa'"),
                      {{"PAR1", on ? QStringLiteral("Sim") : QStringLiteral("Não")}});
        DM1->Usuario.requery();
    }
    // The current sale rung up with the salad and received in `kind`: its
    // code, its note authorised.
    qint64 saladNote(PayKind kind = PayKind::Cash) {
        ring(kSalad);
        const qint64 sale = station->receive(kind);
        EXPECT_GT(sale, 0) << told().toStdString();
        EXPECT_EQ(status(sale), QStringLiteral("NFCE ENVIADA")) << told().toStdString();
        return sale;
    }
    // "Sangria" of `amount`, as the cashier types it.
    void withdraw(const char* amount) {
        dialogs.typed = {QStringLiteral("TROCO"), QString::fromLatin1(amount)};
        FrmMenu->SpeedSangriaClick();
        dialogs.typed.clear();
    }
    // "Gerar NFCE", the sale picked on its list, "Cancelar Nota" with the
    // motive typed, the reversal answered `reverse`; the password box
    // answered by `dialogs.password`.
    void cancelNote(qint64 sale, DialogButton reverse) {
        Answering answering(dialogs);
        answering.answers[QStringLiteral("estorno dessa venda")] = reverse;
        bool ran = false;
        QTimer::singleShot(0, FrmMenu, [&] {
            struct Close {
                ~Close() { FrmImportaNFCE->accept(); }
            } close;
            Ui::TFrmImportaNFCE& i = *FrmImportaNFCE->ui;
            ASSERT_TRUE(FrmImportaNFCE->vendas().locate(QStringLiteral("Codigo"), sale));
            const QModelIndex row = i.DBGrid1->model()->index(FrmImportaNFCE->vendas().currentIndex(), 0);
            i.DBGrid1->setCurrentIndex(row);
            QTest::mouseClick(i.DBGrid1->viewport(), Qt::LeftButton, {}, i.DBGrid1->visualRect(row).center());
            dialogs.typed = {kMotivo};
            QTest::mouseClick(i.Button2, Qt::LeftButton);
            dialogs.typed.clear();
            ran = true;
        });
        QTest::mouseClick(ui().But, Qt::LeftButton);  // "Gerar NFCE"
        EXPECT_TRUE(ran);
    }
    std::optional<standin::SefazNote> noteOf(qint64 sale) {
        const QString key =
            t.db->scalar(QStringLiteral("select ChaveNFE from Venda where Codigo = :PAR1"), {{"PAR1", sale}}).toString();
        return sefaz.note(key.toStdString());
    }
    qint64 count(const QString& sql, qint64 sale) {
        return t.db->scalar(sql, {{"PAR2", QString::number(sale)}}).toLongLong();
    }
    // What of the sale's money is still in the books: its lines, receipts
    // and instalments, and its bank entries less their reversals.
    void expectMoneyOf(qint64 sale, bool kept) {
        EXPECT_EQ(!lines(sale).empty(), kept) << sale;
        EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR2"), sale) > 0, kept)
            << sale;
        const qint64 reversed =
            t.db->scalar(QStringLiteral("select count(*) from LancBancario where Historico like :PAR1"),
                         {{"PAR1", QStringLiteral("ESTORNO VENDA NÚM.: %1 -%").arg(sale)}})
                .toLongLong();
        EXPECT_EQ(reversed == 0, kept) << sale;
    }

    standin::SefazStandIn sefaz{sefazOptions()};
};

// A cash note after withdrawals: the reversal declined, refused by the
// manager's password, approved, and one the drawer cannot pay out. Only the
// approved one reaches the authority; the drawer is the test's own count.
TEST_F(CancelRoads, ACashNoteAfterWithdrawalsIsCancelledOnlyWithItsReversal) {
    const Currency salad = kBoard.at(kSalad);
    Currency expected = Currency(100);  // the float
    ASSERT_EQ(drawer(), expected);
    const struct Case {
        const char* name;
        const char* withdrawn;  // after the sale
        bool right;             // the cashier's own right to reverse
        DialogButton reverse;   // the answer to the reversal
        const char* password;   // the manager's box, when asked
        const char* said;
        bool cancelled;
    } cases[] = {
        {"recusado pelo caixa", "100,00", true, DialogButton::Cancel, "", "não foi cancelada", false},
        {"senha do gerente errada", "20,00", false, DialogButton::Ok, "9999", "Estorno não autorizado", false},
        {"aprovado pelo gerente", "0,00", false, DialogButton::Ok, "4321", "Estorno de processos concluido", true},
        {"sem dinheiro no caixa", "30,00", true, DialogButton::Ok, "", "não há no caixa o dinheiro a devolver",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 sale = saladNote();
        ASSERT_GT(sale, 0);
        expected += salad;
        withdraw(c.withdrawn);
        expected -= *Currency::parseBR(c.withdrawn);
        ASSERT_EQ(drawer(), expected);
        reversalRight(c.right);
        dialogs.password = QString::fromLatin1(c.password);
        dialogs.shown.clear();
        cancelNote(sale, c.reverse);
        EXPECT_TRUE(told().contains(QString::fromUtf8(c.said))) << told().toStdString();
        const auto note = noteOf(sale);
        ASSERT_TRUE(note);
        if (c.cancelled) {
            expected -= salad;
            EXPECT_EQ(note->cStat, 101);
            EXPECT_EQ(status(sale), QStringLiteral("NFCE CANCELADA"));
        } else {
            EXPECT_TRUE(told().contains(QStringLiteral("nada foi alterado"))) << told().toStdString();
            EXPECT_EQ(note->cStat, 100) << "nothing went to the authority";
            EXPECT_TRUE(note->events.empty());
            EXPECT_EQ(status(sale), QStringLiteral("NFCE ENVIADA"));
        }
        expectMoneyOf(sale, !c.cancelled);
        EXPECT_EQ(drawer(), expected);
        EXPECT_BOOKS_BALANCE(*t.db);
    }
    EXPECT_EQ(sefaz.calls("NFeRecepcaoEvento").size(), 1u) << "one cancellation sent";
    dialogs.password = QStringLiteral("4321");
}

// A note paid with a prepaid card: its reversal gives the card its credit
// back, with a movement of its own.
TEST_F(CancelRoads, APrepaidCardNotesReversalGivesTheCardItsCreditBack) {
    const Currency salad = kBoard.at(kSalad);
    const qint64 card = t.db->insert(QStringLiteral("CartoesPDV"), {{"NumeroCartao", QStringLiteral("5005")},
                                                                    {"Valor", QVariant::fromValue(Currency(50))},
                                                                    {"NomeCliente", QStringLiteral("ANA")}})
                            .toLongLong();
    auto credit = [&] { return money(QStringLiteral("select Valor from CartoesPDV where ID = :PAR1"), {{"PAR1", card}}); };
    ring(kSalad);
    ui().EdtNumCartao->setText(QStringLiteral("5005"));
    FrmMenu->ButBuscaCartaoClick();
    ASSERT_TRUE(DM1->TabCartoesPDV.isOpen()) << told().toStdString();
    const qint64 sale = station->receive([&](Dataset& lines, Currency total) {
        StationDriver::typeLine(lines, QStringLiteral("CARTAO PRE-PAGO"), total);
    });
    ASSERT_GT(sale, 0) << told().toStdString();
    ASSERT_EQ(status(sale), QStringLiteral("NFCE ENVIADA")) << told().toStdString();
    ASSERT_EQ(credit(), Currency(50) - salad);
    reversalRight(true);
    dialogs.shown.clear();
    cancelNote(sale, DialogButton::Ok);
    EXPECT_TRUE(told().contains(QStringLiteral("Estorno de processos concluido"))) << told().toStdString();
    EXPECT_EQ(status(sale), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(credit(), Currency(50));
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from LancamentosCreditos where IDCartao = :PAR1 and FormaPGTO = "
                                   "'Estorno'"),
                    {{"PAR1", card}}),
              salad);
    // Both movements carry their sale, as the books read them.
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from LancamentosCreditos where NumVenda = :PAR1 and FormaPGTO = "
                                   "'Estorno'"),
                    {{"PAR1", sale}}),
              salad);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from LancamentosCreditos where IDCartao = :PAR1 and "
                                          "(NumVenda is null or NumVenda <> :PAR2)"),
                           {{"PAR1", card}, {"PAR2", sale}})
                  .toLongLong(),
              0);
    expectMoneyOf(sale, false);
    EXPECT_EQ(drawer(), Currency(100)) << "no cash went in or out";
}

// A tab of a salad paid 10,00 in advance and 11,50 at its receipt: its
// note declares both, and its cancellation reverses the advance with it
// (the advance's own sale cancelled, the advance no longer taken off the
// tab): both amounts of cash leave the drawer.
TEST_F(CancelRoads, ATabsNoteIsCancelledWithItsAdvance) {
    const Currency salad = kBoard.at(kSalad);
    ring(kSalad);
    const qint64 tab = table("7");
    chooseTable(tab);
    payInAdvance(button(FrmMenu->mesas, "SpeedComporMesa"), Currency(10));
    const qint64 advance =
        t.db->scalar(QStringLiteral("select VendaPagamento from PagamentoAntecipado where VendaComanda = :PAR1"),
                     {{"PAR1", tab}})
            .toLongLong();
    ASSERT_GT(advance, 0) << told().toStdString();
    chooseTable(tab);
    ASSERT_EQ(station->receive(PayKind::Cash), tab) << told().toStdString();
    ASSERT_EQ(status(tab), QStringLiteral("NFCE ENVIADA")) << told().toStdString();
    ASSERT_EQ(lines(tab), (std::map<QString, Currency>{{QStringLiteral("DINHEIRO"), salad - Currency(10)}}));
    ASSERT_EQ(drawer(), Currency(100) + salad);
    reversalRight(true);
    dialogs.shown.clear();
    cancelNote(tab, DialogButton::Ok);
    EXPECT_TRUE(told().contains(QStringLiteral("Estorno de processos concluido"))) << told().toStdString();
    EXPECT_TRUE(told().contains(QStringLiteral("R$ 21,50"))) << "the note's whole amount: " << told().toStdString();
    EXPECT_EQ(status(tab), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(status(advance), QStringLiteral("Cancelada"));
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Aplicado from PagamentoAntecipado where VendaComanda = :PAR1"),
                           {{"PAR1", tab}})
                  .toString(),
              QStringLiteral("Estornado"));
    expectMoneyOf(tab, false);
    expectMoneyOf(advance, false);
    EXPECT_EQ(drawer(), Currency(100));
}

// The authority cancels the note, and meanwhile another station takes the
// drawer's cash out: the reversal cannot be written, and is kept. Once the
// drawer holds the cash again (the next cash sale), the station's timer
// records it by itself.
TEST_F(CancelRoads, AReversalTheDatabaseDoesNotTakeIsKeptAndRecordedByItself) {
    const Currency salad = kBoard.at(kSalad);
    const qint64 sale = saladNote();
    ASSERT_GT(sale, 0);
    withdraw("100,00");
    ASSERT_EQ(drawer(), salad);
    reversalRight(true);
    const std::string key = noteOf(sale)->key;
    sefaz.setMode(standin::SefazMode::slow);
    sefaz.setDelay(3000);
    std::atomic<bool> taken = false;
    std::thread other;
    dialogs.onShown = [&](const QString& text) {
        if (!text.contains(QStringLiteral("motivo do cancelamento")) || other.joinable()) return;
        // Once the authority holds the cancellation, another station's
        // withdrawal of the drawer's whole cash.
        other = std::thread([&] {
            for (int i = 0; i < 200; ++i) {
                const auto held = sefaz.note(key);
                if (held && !held->events.empty()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::shared_ptr<Database> db = t.connect();
            db->insert(QStringLiteral("FechamentoCaixa"), {{"FormaPGTO", QStringLiteral("TROCO")},
                                                           {"Sistema", QVariant::fromValue(Currency() - salad)},
                                                           {"Operador", QStringLiteral("caixa")},
                                                           {"Tipo", QStringLiteral("Sangria")},
                                                           {"Data", QDateTime::currentDateTime()}});
            taken = true;
        });
    };
    dialogs.shown.clear();
    cancelNote(sale, DialogButton::Ok);
    if (other.joinable()) other.join();
    dialogs.onShown = nullptr;
    sefaz.setMode(standin::SefazMode::authorise);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(told().contains(QStringLiteral("ficam guardados nesta estação"))) << told().toStdString();
    EXPECT_EQ(sefaz.note(key)->cStat, 101);
    EXPECT_EQ(status(sale), QStringLiteral("NFCE ENVIADA")) << "not recorded yet";
    EXPECT_EQ(drawer(), Currency());
    ASSERT_EQ(cancelamentosPendentes().size(), 1u);
    EXPECT_EQ(cancelamentosPendentes()[0].venda, sale);

    // The timer tries while the drawer is empty: it stays kept.
    auto* timer = FrmMenu->findChild<QTimer*>(QStringLiteral("TimerEstornosPendentes"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), kIntervaloPendentesMs);
    timer->start(10);
    QTest::qWait(100);
    EXPECT_EQ(status(sale), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(cancelamentosPendentes().size(), 1u);
    timer->stop();

    // The next cash sale puts the salad's cash in the drawer.
    ASSERT_GT(saladNote(), 0);
    EXPECT_EQ(drawer(), salad);
    timer->start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status(sale) == QStringLiteral("NFCE CANCELADA"); }, 5000));
    timer->setInterval(kIntervaloPendentesMs);
    EXPECT_TRUE(cancelamentosPendentes().empty());
    expectMoneyOf(sale, false);
    EXPECT_EQ(drawer(), Currency());
    EXPECT_EQ(sefaz.calls("NFeRecepcaoEvento").size(), 1u) << "cancelled once";
}

}  // namespace
