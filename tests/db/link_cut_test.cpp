// A station whose link to its PostgreSQL server goes silent (a cable or a
// router that drops packets: the sockets stay open, nothing arrives, nothing
// is reset), through a proxy on loopback: the operator is told within the
// link's deadline, nothing is half-written, and once the link is back the
// sale goes on and finishes.
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>

#include "payment/frm_troco.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/stall_watch.h"
#include "platform/support_log.h"
#include "sale/frm_adicionais.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "station_driver.h"
#include "support/books_check.h"
#include "test_db.h"
#include "trickle_proxy.h"
#include "ui_frm_menu.h"

#ifdef ZV_TEST_PG

using namespace zv;
using zvtest::TrickleProxy;

namespace {

constexpr int kDeadline = 3;  // the station's CommandTimeout, seconds

class SilentLink : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::prepareSuiteDatabase(*t.db);
        ASSERT_GT(proxy.port(), 0);
        zvtest::prepareStationFolder(t.station.path(), proxy.settingsThrough(t.settings, kDeadline));
        ASSERT_TRUE(station.start());
        coke = t.db->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = 'COCA-COLA LATA 350ML'"))
                   .toString();
    }

    // Units on the sale (of the one product the tests sell), as the
    // database holds them.
    int unitsOn(qint64 sale) {
        return t.db
            ->scalar(QStringLiteral("select coalesce(sum(Quant), 0) from VendaDados where CodigoVenda = :PAR1"),
                     {{"PAR1", sale}})
            .toDouble();
    }
    QString statusOf(qint64 sale) {
        return t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
            .toString();
    }
    qint64 count(const QString& statement, const Params& params) {
        return t.db->scalar(statement, params).toLongLong();
    }

    // The link goes silent at the first statement that writes inside a
    // transaction of the station (the finish under way).
    void silenceOnTheNextWrite() {
        cut_.invalidate();
        DM1->Database->setStatementObserver([this](const QString& sql, const QVariantList&) {
            if (cut_.isValid() || DM1->Database->transactionDepth() == 0 ||
                sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
                return;
            proxy.setMode(TrickleProxy::Mode::Silent);
            cut_.start();
        });
    }

    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    TrickleProxy proxy{t.settings.host, t.settings.port};
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver station{dialogs};
    QString coke;
    QElapsedTimer cut_;
};

}  // namespace

// The finish's transaction is open when the link goes silent: the operator
// reads the deadline's message within the deadline and five seconds, and it
// is the first word after the cut; nothing of the finish is kept; the form
// stays on the sale, and the same button finishes it once the link is back.
TEST_F(SilentLink, AFinishCutBySilenceIsToldInTimeAndFinishesOnceTheLinkIsBack) {
    station.addItem(coke, 2);
    const qint64 sale = station.currentSale();
    ASSERT_EQ(unitsOn(sale), 2);
    qint64 toldAfter = -1;
    QString firstWord;
    dialogs.onShown = [&](const QString& text) {
        if (cut_.isValid() && toldAfter < 0) {
            toldAfter = cut_.elapsed();
            firstWord = text;
        }
    };
    bool halfWritten = true, formStayed = false;
    const qint64 finished = station.receive([&](Dataset&, Currency) {
        silenceOnTheNextWrite();
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        formStayed = FrmTroco->isVisible();
        DM1->Database->setStatementObserver({});
        // While the link is still silent: nothing of the finish is there.
        const Params byCode{{"PAR1", sale}};
        halfWritten =
            statusOf(sale) == QLatin1String("Faturada") ||
            count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                  {{"PAR1", QString::number(sale)}}) > 0 ||
            count(QStringLiteral("select count(*) from LancamentosEstoques where Justificativa like :PAR1"),
                  {{"PAR1", QStringLiteral("%\"%1\"%").arg(sale)}}) > 0;
        proxy.setMode(TrickleProxy::Mode::Pass);
        // The operator reads the message, then finishes again.
        QTest::qWait(300);
    });
    ASSERT_TRUE(cut_.isValid()) << "the finish wrote nothing";
    EXPECT_GE(toldAfter, 0) << "nobody was told";
    EXPECT_LT(toldAfter, (kDeadline + 5) * 1000);
    EXPECT_TRUE(firstWord.contains(QStringLiteral("não respondeu no prazo de %1 s").arg(kDeadline)))
        << firstWord.toStdString();
    EXPECT_TRUE(formStayed);
    EXPECT_FALSE(halfWritten);
    EXPECT_EQ(finished, sale) << dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(statusOf(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico like :PAR1"),
                    {{"PAR1", QStringLiteral("%INSERIU A VENDA Nº: %1 PARA O CLIENTE:%").arg(sale)}}),
              1);
    EXPECT_GT(station.currentSale(), sale);
    EXPECT_BOOKS_BALANCE(t.db);
}

// The commit of an item is held in the network (that link alone) past its
// deadline, and reaches the server only after the station has read the sale
// again on a new session and finished it: the item the operator was told
// might be there is either on the sale as it was paid, or nowhere. Never an
// item on a finished sale that its payment did not cover.
TEST_F(SilentLink, AnItemWhoseCommitIsHeldPastItsDeadlineNeverLandsOnTheFinishedSale) {
    station.addItem(coke, 2);
    const qint64 sale = station.currentSale();
    ASSERT_EQ(unitsOn(sale), 2);
    const qint64 given = DM1->Database->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
    bool armed = false;
    DM1->Database->setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (armed || DM1->Database->transactionDepth() == 0 ||
            !sql.contains(QStringLiteral("vendadados"), Qt::CaseInsensitive) ||
            sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
            return;
        // The next commit on the wire is the item's.
        proxy.holdLinkOn("COMMIT");
        armed = true;
    });
    dialogs.shown.clear();
    station.addItem(coke, 1);
    DM1->Database->setStatementObserver({});
    ASSERT_TRUE(armed) << "the item was never written";
    EXPECT_TRUE(dialogs.shown.join(u'|').contains(QStringLiteral("pode ter sido gravada")))
        << dialogs.shown.join(u'|').toStdString();
    // The operator reads the message; the screen reads the sale again.
    QTest::qWait(300);
    const Currency shown = station.units();
    EXPECT_EQ(station.receive(zvtest::PayKind::Cash), sale) << dialogs.shown.join(u'|').toStdString();
    ASSERT_EQ(statusOf(sale), QStringLiteral("Faturada"));
    // The commit held reaches the server, after the sale was paid.
    proxy.releaseHeld();
    QElapsedTimer clock;
    clock.start();
    while ((!proxy.heldLinkEnded() ||
            count(QStringLiteral("select count(*) from pg_stat_activity where pid = :PAR1"), {{"PAR1", given}}) > 0) &&
           clock.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_TRUE(proxy.heldLinkEnded());
    EXPECT_EQ(Currency(unitsOn(sale)), shown) << "an item landed on the sale after it was paid";
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and "
                                   "coalesce(Estoque, '') <> '*'"),
                    {{"PAR1", sale}}),
              0);
    EXPECT_BOOKS_BALANCE(t.db);
}

// A barcode typed while the link is silent is told as the link's failure,
// never as a code not found, and looked up again once the link is back; the
// one typed right after is added.
TEST_F(SilentLink, ABarcodeTypedDuringTheCutIsLookedUpOnceTheLinkIsBack) {
    const qint64 sale = station.currentSale();
    ASSERT_GT(sale, 0);
    Ui::TFrmMenu& ui = *FrmMenu->ui;
    dialogs.shown.clear();
    proxy.setMode(TrickleProxy::Mode::Silent);
    FrmMenu->focusField(ui.DBEdit6);
    ui.DBEdit6->clear();
    QTest::keyClicks(ui.DBEdit6, coke);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
    EXPECT_LT(clock.elapsed(), (kDeadline + 5) * 1000);
    const QString told = dialogs.shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("não respondeu no prazo"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("NÃO LOCALIZADO"), Qt::CaseInsensitive)) << told.toStdString();
    EXPECT_FALSE(ui.Label28->isVisibleTo(FrmMenu)) << "the code was called missing";
    EXPECT_EQ(ui.DBEdit6->text(), coke) << "the code typed was lost";

    // The link back: the code is looked up again by itself.
    proxy.setMode(TrickleProxy::Mode::Pass);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.DBEdit8->text().isEmpty() || !ui.Edit2->text().isEmpty(); }, 15000))
        << dialogs.shown.join(u'|').toStdString();
    ui.DBEdit8->setText(QStringLiteral("1"));
    QTest::keyClick(ui.DBEdit8, Qt::Key_Return);
    EXPECT_EQ(unitsOn(sale), 1) << dialogs.shown.join(u'|').toStdString();
    // And the next one typed is added as any other.
    station.addItem(coke, 2);
    EXPECT_EQ(unitsOn(sale), 3) << dialogs.shown.join(u'|').toStdString();
    EXPECT_FALSE(dialogs.shown.join(u'|').contains(QStringLiteral("NÃO LOCALIZADO"), Qt::CaseInsensitive));
}

// A scale label whose product's lookup the link's silence cuts is told as
// the link's failure, never as a code not found; the label stays in the
// code field and is taken by itself once the link is back.
TEST_F(SilentLink, AScaleLabelCutAtItsProductIsTakenOnceTheLinkIsBack) {
    // The juice sold by weight under scale code 1234: label 2 1234 0 001234 8.
    t.db->execute(QStringLiteral("update Cad_prod set CodBarras = '1234' where Descricao = 'SUCO DE LARANJA 500ML'"));
    const QString label = QStringLiteral("2123400012348");
    const qint64 sale = station.currentSale();
    ASSERT_GT(sale, 0);
    Ui::TFrmMenu& ui = *FrmMenu->ui;
    dialogs.shown.clear();
    bool silenced = false;
    DM1->Database->setStatementObserver([&](const QString& sql, const QVariantList& values) {
        if (silenced || !sql.contains(QStringLiteral("codbarras"), Qt::CaseInsensitive)) return;
        for (const QVariant& v : values)
            if (v.toString() == QLatin1String("1234")) {
                proxy.setMode(TrickleProxy::Mode::Silent);
                silenced = true;
            }
    });
    FrmMenu->focusField(ui.DBEdit6);
    ui.DBEdit6->clear();
    QTest::keyClicks(ui.DBEdit6, label);
    QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
    DM1->Database->setStatementObserver({});
    ASSERT_TRUE(silenced) << "the product's lookup never ran";
    const QString told = dialogs.shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("não respondeu no prazo"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("localizado"), Qt::CaseInsensitive)) << told.toStdString();
    EXPECT_FALSE(ui.Label28->isVisibleTo(FrmMenu)) << "the code was called missing";
    EXPECT_EQ(ui.DBEdit6->text(), label) << "the label typed was lost";

    proxy.setMode(TrickleProxy::Mode::Pass);
    auto juices = [&] {
        return count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and Descricao = "
                                    "'SUCO DE LARANJA 500ML'"),
                     {{"PAR1", sale}});
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return juices() > 0; }, 15000)) << dialogs.shown.join(u'|').toStdString();
    QTest::qWait(300);
    EXPECT_EQ(juices(), 1);
    EXPECT_FALSE(dialogs.shown.join(u'|').contains(QStringLiteral("localizado"), Qt::CaseInsensitive));
}

// The add-ons' window of an item, its read of the add-ons the product asks
// for cut by the link's silence: told as the link's failure, and once the
// link is back the window opens by itself on the same item.
TEST_F(SilentLink, TheAddOnsWindowCutByTheLinkOpensOnceTheLinkIsBack) {
    station.addItem(coke, 1);
    const qint64 sale = station.currentSale();
    ASSERT_EQ(unitsOn(sale), 1);
    const QVariant item = DM1->VendaDados["CodigoItem"].value();
    t.db->execute(QStringLiteral("update Cad_prod set QTDReal = 1 where Descricao = 'COCA-COLA LATA 350ML'"));
    ASSERT_TRUE(FrmAdicionail);
    dialogs.shown.clear();
    bool silenced = false;
    DM1->Database->setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (silenced || !sql.contains(QStringLiteral("QTDReal"), Qt::CaseInsensitive)) return;
        proxy.setMode(TrickleProxy::Mode::Silent);
        silenced = true;
    });
    FrmMenu->SpeedAdicClick();
    DM1->Database->setStatementObserver({});
    ASSERT_TRUE(silenced) << "the add-ons were not read";
    const QString told = dialogs.shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("não respondeu no prazo"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("interrompida"))) << told.toStdString();
    EXPECT_FALSE(FrmAdicionail->isVisible());

    // The operator closes the window when it comes.
    QVariant shownOn;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!FrmAdicionail->isVisible()) return;
        shownOn = DM1->VendaDados["CodigoItem"].value();
        static_cast<QDialog*>(FrmAdicionail.get())->reject();
    });
    closer.start();
    proxy.setMode(TrickleProxy::Mode::Pass);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOn.isValid(); }, 15000)) << dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(shownOn, item);
    EXPECT_EQ(station.currentSale(), sale);
}

// The main screen watches its own main loop from the moment it is made, on
// the clock the test moves: a stall with the link up goes to the support
// log alone; one that follows the link's loss is told to the operator once
// the screen runs again, with how long it lasted.
class StalledStation : public SilentLink {
protected:
    void SetUp() override {
        zv::setStallClock([this] { return now.load(); });
        SilentLink::SetUp();
    }
    void TearDown() override { zv::setStallClock({}); }
    std::atomic<qint64> now{1'000'000};
};

TEST_F(StalledStation, AStallAfterTheLinksLossIsToldToTheOperatorOnceTheScreenRunsAgain) {
    auto* watch = FrmMenu->findChild<zv::StallWatch*>();
    ASSERT_NE(watch, nullptr) << "the main screen watches no main loop";
    const auto logged = [] {
        QFile f(zv::supportLogFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const auto told = [&] { return dialogs.shown.join(u'|').contains(QStringLiteral("ficou parada")); };
    // Stuck with the link up: its beat finds it, the log has it, nobody is
    // told.
    now += watch->stallMs() + 5000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return logged().contains(QStringLiteral("voltou a responder depois de 65 s")); },
                                15000))
        << logged().toStdString();
    QTest::qWait(50);
    EXPECT_FALSE(told()) << dialogs.shown.join(u'|').toStdString();

    // The link lost under a barcode's lookup, then the station stuck.
    dialogs.shown.clear();
    proxy.setMode(TrickleProxy::Mode::Silent);
    Ui::TFrmMenu& ui = *FrmMenu->ui;
    FrmMenu->focusField(ui.DBEdit6);
    ui.DBEdit6->clear();
    QTest::keyClicks(ui.DBEdit6, coke);
    QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
    ASSERT_TRUE(dialogs.shown.join(u'|').contains(QStringLiteral("não respondeu no prazo")))
        << dialogs.shown.join(u'|').toStdString();
    now += 167000;
    EXPECT_TRUE(QTest::qWaitFor(told, 15000)) << dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(dialogs.shown.join(u'|').contains(QStringLiteral("ficou parada por 2 min 47 s depois de uma falha da "
                                                                 "conexão com o banco de dados")))
        << dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(logged().contains(QStringLiteral("voltou a responder depois de 167 s parado (após uma falha")))
        << logged().toStdString();
    proxy.setMode(TrickleProxy::Mode::Pass);
}

#endif
