// The online orders' whole road through the sale screen against the
// online-ordering service's stand-in (tests/db/online_service.h): orders
// that arrive within a poll, print, and the paid table order marked
// "Faturada" in the service; polls under an open dialog; a trickling
// service that never freezes the counter and a stalled one that never holds
// the program's end; bad orders set aside and named once; the iFood page;
// printer commands in an order's text printed as text; the demo's delivery
// order, written by the service's stand-in, received by touch with its
// NFC-e authorised.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>

#include "app/demo_data.h"
#include "issuing_folder.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "online_service.h"
#include "orders/delivery_screens.h"
#include "orders/online_orders.h"
#include "orders/online_worker.h"
#include "orders/open_orders.h"
#include "orders/tables.h"
#include "payment/finish_sale.h"
#include "payment/frm_troco.h"
#include "platform/core/secret_box.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "platform/support_log.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "support/note_figures.h"
#include "support/on_modal.h"
#include "support/printer_stand_in.h"
#include "support/sale_station.h"
#include "support/sefaz_stand_in.h"
#include "test_db.h"
#include "trickle_proxy.h"
#include "ui_frame_entregas.h"
#include "ui_frame_ifood.h"
#include "ui_frm_menu.h"

using namespace zv;
using namespace zv::orders;
using namespace zvtest;

namespace {

// The report printer of the station: the forms printed, by title.
class FormPrinter : public ReportPrinter {
public:
    FormPrinter() : previous_(setReportPrinter(this)) {}
    ~FormPrinter() override { setReportPrinter(previous_); }
    QStringList printerNames() override { return {QStringLiteral("Caixa")}; }
    QString defaultPrinter() override { return QStringLiteral("Caixa"); }
    void print(const ReportForm& form, const QString&) override {
        QStringList texts;
        for (const auto& line : form.header().lines())
            for (const ReportCell& c : line.cells) texts << c.text;
        printed << texts.join(QLatin1Char('|'));
    }
    void preview(const ReportForm&) override {}
    QStringList printed;

private:
    ReportPrinter* previous_;
};

class OnlineScreens : public test::SaleStation {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "o serviço de pedidos on-line roda no PostgreSQL do teste";
        SaleStation::SetUp();
        svc = std::make_unique<ServiceDatabase>();
        openRegister(QStringLiteral("caixa"));
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        // The station is pointed at the service as an installer does it.
        ConnectionSettings login = svc->settings;
        login.database.clear();
        writeConnectionFile(QStringLiteral("Zarpo.udl"), login);
        writeStationFile(QStringLiteral("ZP.txt"), svc->name.toUtf8());
        writeStationFile(QStringLiteral("HostZP.txt"),
                         QStringLiteral("%1, %2").arg(svc->settings.host).arg(svc->settings.port).toUtf8());
        writeStationFile(QStringLiteral("VerMob.tvk"));
        writeStationFile(QStringLiteral("PrintMob.tvk"));
        writeStationFile(QStringLiteral("Alerta.wav"));
        // The shop's product for what the service's items do not name.
        writeStationFile(QString::fromLatin1(kOnlineProductFile), "4");
        ASSERT_TRUE(kitchen.ok() && bar.ok());
        FrmMenu = new TFrmMenu();
        FrmMenu->playAlert = [this] { ++alerts; };
        FrmMenu->FormShow();
        FrmMenu->currentSale().startFresh();
        ASSERT_TRUE(linkSettles());
        FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando2"))->setText(kitchen.address());
        FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando3"))->setText(bar.address());
        // The oven's tickets: a file of the station's print folder.
        QDir(dir.path()).mkpath(QStringLiteral("Impressoes"));
        FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando4"))
            ->setText(dir.filePath(QStringLiteral("Impressoes/p3.prn")));
    }
    void TearDown() override {
        if (!onPostgres()) return;
        EXPECT_BOOKS_BALANCE(db);
        FrmTroco = nullptr;
        SaleStation::TearDown();
        svc.reset();
    }
    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    qint64 localOf(qint64 remote) {
        return count(QStringLiteral("select Venda from PedidosImportados where Chave = :K"),
                     {{"K", QStringLiteral("V%1").arg(remote)}});
    }
    // Waits for the poll timer to take in `n` more local sales, and for the
    // screen to have taken what the poll brought.
    bool pollTakesIn(qint64 before, int n) {
        FrmMenu->TimerZarpo->setInterval(20);
        const bool taken = QTest::qWaitFor(
            [&] { return count(QStringLiteral("select count(*) from PedidosImportados where Tipo <> 'Item'")) >= before + n; },
            10000);
        FrmMenu->TimerZarpo->setInterval(15000);
        return linkSettles() && taken;
    }
    // Waits for the link's thread to end its jobs and the screen to take
    // their outcome.
    bool linkSettles() {
        return QTest::qWaitFor([&] { return !FrmMenu->onlineLink || FrmMenu->onlineLink->pending() == 0; }, 20000);
    }
    // Runs `work` on the payment form once it is open.
    static void onPaymentForm(std::function<void(TFrmTroco*)> work) {
        zvtest::onModal([work](QWidget* w) {
            auto* form = qobject_cast<TFrmTroco*>(w);
            ASSERT_NE(form, nullptr) << w->metaObject()->className();
            work(form);
        });
    }
    // One poll, as the timer runs it, and its outcome on the screen.
    void pollNow() {
        FrmMenu->TimerZarpoTimer();
        EXPECT_TRUE(linkSettles());
    }

    std::unique_ptr<ServiceDatabase> svc;
    test::PrinterStandIn kitchen;
    test::PrinterStandIn bar;
    FormPrinter forms;
    int alerts = 0;
};

TEST_F(OnlineScreens, OrdersArriveWithinAPollPrintAndThePaidTableIsInvoicedInTheService) {
    // The link came on with the screen (ZP.txt): the shop is open there.
    EXPECT_TRUE(ui().CHZP->isChecked());
    EXPECT_FALSE(FrmMenu->LbLog->isVisibleTo(FrmMenu)) << FrmMenu->LbLog->text().toStdString();
    EXPECT_TRUE(FrmMenu->TimerZarpo->isActive());
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from empresa where status = 'Aberto'")), 1);
    EXPECT_TRUE(FrmMenu->Timer2->isActive());
    FrmMenu->Timer2->stop();  // run by hand below

    const qint64 joao = svc->customer(QStringLiteral("JOÃO PEREIRA"), QStringLiteral("4433334444"));
    const qint64 d = svc->order(QStringLiteral("Entrega"), QStringLiteral("JOÃO PEREIRA"), joao, 0, kPizzaOrder);
    const qint64 p = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const qint64 t = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 9,
                                {{"X-BURGUER", 2, 18}, {"SUCO DE LARANJA 500ML", 1, 9}});
    test::ScriptedDialogs script;
    ASSERT_TRUE(pollTakesIn(0, 3));
    FrmMenu->TimerZarpo->setInterval(15000);
    EXPECT_EQ(alerts, 3);
    EXPECT_TRUE(FrmMenu->PnZarpo->isVisibleTo(FrmMenu));
    for (qint64 code : {d, p, t}) EXPECT_EQ(svc->column(code, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    // The customer copy of the delivery, with the customer taken over.
    ASSERT_EQ(forms.printed.size(), 1);
    EXPECT_TRUE(forms.printed[0].contains(QStringLiteral("ENTREGA - Zarpo"))) << forms.printed[0].toStdString();
    EXPECT_TRUE(forms.printed[0].contains(QStringLiteral("RUA DAS FLORES")));
    EXPECT_TRUE(forms.printed[0].contains(QStringLiteral("JOÃO PEREIRA")));

    // The alert opens the page of the last kind taken in: the pickup.
    FrmMenu->Label129Click();
    EXPECT_EQ(ui().PageControl2->currentWidget(), ui().TabSheet9);
    EXPECT_FALSE(FrmMenu->PnZarpo->isVisibleTo(FrmMenu));
    EXPECT_GE(FrmMenu->retirada->rowOf(localOf(p)), 0);
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    EXPECT_GE(FrmMenu->entregas->rowOf(localOf(d)), 0);

    // The app-order timer sends the table order's items to the kitchen and the bar.
    FrmMenu->Timer2Timer();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    EXPECT_TRUE(QString::fromLatin1(kitchen.jobs()[0]).contains(QStringLiteral("X-BURGUER")));
    EXPECT_TRUE(QString::fromLatin1(bar.jobs()[0]).contains(QStringLiteral("SUCO DE LARANJA")));
    const qint64 table = localOf(t);
    EXPECT_EQ(db->scalar(QStringLiteral("select Status2 from Venda where Codigo = :C"), {{"C", table}}).toString(),
              QStringLiteral("Mesa"));

    // The table asks for its bill through the service.
    svc->reopen(t, QStringLiteral("Remoto - fechar"));
    pollNow();
    FrmMenu->Timer2Timer();
    ASSERT_EQ(forms.printed.size(), 2);
    EXPECT_TRUE(forms.printed[1].contains(QStringLiteral("FECHAMENTO MESA")));
    EXPECT_EQ(kitchen.jobs().size(), 1u);  // nothing printed twice

    // Paid at the counter: the service's order becomes "Faturada".
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", table}});
    FrmMenu->SQL();
    FrmMenu->CalcularClick();
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Cancel, QStringLiteral("Imprimir a ficha do cliente?"));
    onPaymentForm([&](TFrmTroco* form) {
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        lines.edit();
        lines["Valor"].setCurrency(Currency(45));
        lines.post();
        QTimer::singleShot(0, form, [form] { form->ConfirmaNovoClick(); });
    });
    FrmMenu->SalvarClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select Status from Venda where Codigo = :C"), {{"C", table}}).toString(),
              QStringLiteral("Faturada"));
    EXPECT_TRUE(linkSettles());
    EXPECT_EQ(svc->column(t, "status"), QStringLiteral("Faturada"));

    // Switched off: the shop is closed in the service and ZP.txt is gone.
    ui().CHZP->click();
    EXPECT_FALSE(FrmMenu->TimerZarpo->isActive());
    EXPECT_TRUE(linkSettles());
    EXPECT_EQ(svc->count(QStringLiteral("select count(*) from empresa where status = 'Fechado'")), 1);
    EXPECT_FALSE(stationFile(QStringLiteral("ZP.txt")));
}

// The cashier has the payment form open: the poll goes on, takes the order
// in, accepts it in the service and sounds; the alert waits for the form to
// close and is shown then.
TEST_F(OnlineScreens, OrdersAreTakenInWhileADialogIsOpenAndTheAlertWaitsForIt) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Timer2->stop();
    const qint64 joao = svc->customer(QStringLiteral("JOÃO PEREIRA"), QStringLiteral("4433334444"));
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("X-SALADA"), Currency(1), Currency(21));
    FrmMenu->SQL();
    FrmMenu->CalcularClick();
    const qint64 order = svc->order(QStringLiteral("Entrega"), QStringLiteral("JOÃO PEREIRA"), joao, 0, kPizzaOrder);
    bool takenUnderTheForm = false;
    bool alertWaited = false;
    onPaymentForm([&](TFrmTroco* form) {
        FrmMenu->TimerZarpo->setInterval(20);
        takenUnderTheForm = QTest::qWaitFor(
            [&] { return svc->column(order, "observacaocomercial") == QLatin1String("PEDIDO ACEITO") && alerts > 0; },
            10000);
        EXPECT_GE(localOf(order), 1);
        EXPECT_EQ(alerts, 1);
        alertWaited = !FrmMenu->PnZarpo->isVisibleTo(FrmMenu);
        FrmMenu->TimerZarpo->setInterval(15000);
        form->reject();
    });
    FrmMenu->SalvarClick();
    EXPECT_TRUE(takenUnderTheForm);
    EXPECT_TRUE(alertWaited);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FrmMenu->PnZarpo->isVisibleTo(FrmMenu); }, 2000));
    EXPECT_EQ(FrmMenu->LbStatus->text(), QStringLiteral("Entrega"));
}

// A service that trickles its answers (a byte every 2 s) never freezes the
// counter: the poll runs on the link's thread while the screen goes on
// taking its events, and it ends at the link's deadline with a Portuguese
// message in the footer; with the network sound again the next poll takes
// the order in.
TEST_F(OnlineScreens, ATricklingServiceNeverFreezesTheCounter) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Timer2->stop();
    zvtest::TrickleProxy proxy(svc->settings.host, svc->settings.port);
    ASSERT_GT(proxy.port(), 0);
    ui().CHZP->click();  // off, and on again through the proxy
    ASSERT_TRUE(linkSettles());
    ui().MemoHostZP->setText(QStringLiteral("127.0.0.1, %1").arg(proxy.port()));
    ui().CHZP->click();
    ASSERT_TRUE(linkSettles());
    ASSERT_TRUE(ui().CHZP->isChecked());
    EXPECT_FALSE(FrmMenu->LbLog->isVisibleTo(FrmMenu)) << FrmMenu->LbLog->toolTip().toStdString();
    const qint64 order =
        svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});

    proxy.trickle(true);
    FrmMenu->TimerZarpoTimer();
    ASSERT_GT(FrmMenu->onlineLink->pending(), 0);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 20; }, 5000));
    EXPECT_GT(FrmMenu->onlineLink->pending(), 0) << "the poll is still waiting on the service";
    FrmMenu->TimerZarpoTimer();  // a tick meanwhile starts no second poll
    EXPECT_EQ(FrmMenu->onlineLink->pending(), 1);
    ASSERT_TRUE(linkSettles());
    EXPECT_TRUE(FrmMenu->LbLog->isVisibleTo(FrmMenu));
    EXPECT_TRUE(FrmMenu->LbLog->toolTip().contains(QStringLiteral("não respondeu no prazo")))
        << FrmMenu->LbLog->toolTip().toStdString();
    EXPECT_EQ(localOf(order), 0);

    proxy.trickle(false);
    pollNow();
    EXPECT_GE(localOf(order), 1);
    EXPECT_FALSE(FrmMenu->LbLog->isVisibleTo(FrmMenu)) << FrmMenu->LbLog->toolTip().toStdString();
    ui().CHZP->click();
    EXPECT_TRUE(linkSettles());
}

// The threads of this process named `name`.
int threadsNamed(const QByteArray& name) {
    int n = 0;
    const QFileInfoList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& t : tasks) {
        QFile comm(t.filePath() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++n;
    }
    return n;
}

// The program closed during a poll stalled on the service: the link's
// worker ends within its bound (not at the link's deadline, nor never on a
// link without one), and says so in the support log; the poll left behind
// ends by itself once the link does, and its thread with it.
TEST_F(OnlineScreens, ClosingDuringAStalledPollEndsWithinItsBound) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->Timer2->stop();
    auto proxy = std::make_unique<zvtest::TrickleProxy>(svc->settings.host, svc->settings.port, 60000);
    ASSERT_GT(proxy->port(), 0);
    ui().CHZP->click();  // off, and on again through the proxy
    ASSERT_TRUE(linkSettles());
    ui().MemoHostZP->setText(QStringLiteral("127.0.0.1, %1").arg(proxy->port()));
    ui().CHZP->click();
    ASSERT_TRUE(linkSettles());
    svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const int before = threadsNamed("pedidos on-line");
    ASSERT_GE(before, 1);

    proxy->trickle(true);  // the service stops answering
    FrmMenu->TimerZarpoTimer();
    QTest::qWait(500);
    ASSERT_GT(FrmMenu->onlineLink->pending(), 0) << "the poll waits on the service";
    QFile::remove(supportLogFile());
    QElapsedTimer closing;
    closing.start();
    FrmMenu->onlineLink.reset();  // as the screen's end does
    EXPECT_LT(closing.elapsed(), (kOnlineStopSeconds + 1) * 1000);
    QFile log(supportLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("não terminou em 3 s"));

    // The link drops: what was left behind ends, and its thread.
    proxy.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadsNamed("pedidos on-line") < before; }, 20000));
}

// One bad order never stops the others. Among good orders: one whose note
// holds a NUL character, one whose item note does not fit, one whose item is
// no product of the shop, one with a negative quantity. The good ones are
// taken in and accepted; each bad one waits whole in the service, is set
// aside and named once, in the footer and in the support log, and the next
// polls pass over it (an order arriving meanwhile is taken in). Touched,
// the footer lists them with their reasons; the one whose product the shop
// then names, asked for again, is taken in by the next poll; one the service
// mends is taken in without being asked for.
TEST_F(OnlineScreens, BadOrdersAreSetAsideNamedOnceAndNeverStopTheOthers) {
    test::ScriptedDialogs script;
    FrmMenu->Timer2->stop();
    QFile::remove(supportLogFile());
    QFile::remove(stationPath(QString::fromLatin1(kOnlineProductFile)));
    svc->db->execute(QStringLiteral("alter table vendadados alter column classfiscal type varchar(1000)"));
    const qint64 good1 = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    const qint64 nul = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 tooLong =
        svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 negative = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 6, {{"SUCO", 1, 9}});
    const qint64 good2 = svc->order(QStringLiteral("Remoto"), QStringLiteral("CONSUMIDOR"), 0, 5, {{"SUCO", 1, 9}});
    const qint64 noProduct =
        svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"PRATO DO DIA", 1, 30}});
    const qint64 good3 = svc->order(QStringLiteral("Balcão"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-BACON", 1, 24}});
    // Every item names a product of the shop by its code, but one.
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = '1'"));
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = 'Z-99' where codigovenda = :C"),
                     {{"C", noProduct}});
    const QString note = QStringLiteral("SEM CEBOLA, ") + QString(288, QLatin1Char('X'));
    svc->db->execute(QStringLiteral("update vendadados set classfiscal = :T where codigovenda = :C"),
                     {{"T", note}, {"C", tooLong}});
    svc->db->execute(QStringLiteral("update vendadados set quant = -1 where codigovenda = :C"), {{"C", negative}});
    // The service keeps an order's note as bytes, which can hold a NUL.
    svc->db->execute(QStringLiteral("alter table venda alter column observacao type bytea using "
                                    "convert_to(observacao, 'UTF8')"));
    svc->db->execute(QStringLiteral("update venda set observacao = convert_to('Sem', 'UTF8') || decode('00', 'hex') "
                                    "|| convert_to(' cebola', 'UTF8') where codigo = :C"),
                     {{"C", nul}});

    const std::vector<qint64> bad{nul, tooLong, negative, noProduct};
    const std::vector<qint64> good{good1, good2, good3};
    ASSERT_TRUE(pollTakesIn(0, 3));
    for (const qint64 o : good) EXPECT_EQ(svc->column(o, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO")) << o;
    for (const qint64 o : bad) {
        EXPECT_EQ(svc->column(o, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE")) << o;
        EXPECT_EQ(localOf(o), 0) << o;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where ClassFiscal like 'SEM CEBOLA, %'")), 0);

    // Named in the footer, each by its number, and once in the support log.
    auto footer = [&] { return FrmMenu->LbSeparados->isVisibleTo(FrmMenu) ? FrmMenu->LbSeparados->text() : QString(); };
    for (const qint64 o : bad) EXPECT_TRUE(footer().contains(QString::number(o))) << footer().toStdString();
    auto logged = [&](qint64 o) {
        QFile log(supportLogFile());
        if (!log.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(log.readAll())
            .split(QLatin1Char('\n'))
            .filter(QStringLiteral("O pedido %1 do Zarpo foi separado").arg(o));
    };
    const std::map<qint64, QString> reasons{
        {nul, QStringLiteral("a observação contém um caractere nulo")},
        {tooLong, QStringLiteral("a observação de um item tem 300 caracteres e aqui cabem 200")},
        {negative, QStringLiteral("a quantidade de um item não é um valor aceito")},
        {noProduct, QStringLiteral("o item \"PRATO DO DIA\" tem o código \"Z-99\", que não é de nenhum produto da loja")}};
    for (const auto& [o, reason] : reasons) {
        const QStringList lines = logged(o);
        ASSERT_EQ(lines.size(), 1) << o;
        EXPECT_TRUE(lines[0].contains(reason)) << lines[0].toStdString();
    }
    EXPECT_TRUE(script.shown().isEmpty()) << "nothing stops the cashier";

    // The next polls pass over them and take in what arrives.
    const qint64 good4 = svc->order(QStringLiteral("Entrega"), QStringLiteral("CONSUMIDOR"), 0, 0, {{"X-SALADA", 1, 21}});
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = '1' where codigovenda = :C"), {{"C", good4}});
    pollNow();
    pollNow();
    EXPECT_GT(localOf(good4), 0);
    for (const auto& [o, reason] : reasons) EXPECT_EQ(logged(o).size(), 1) << o;
    for (const qint64 o : bad) EXPECT_EQ(localOf(o), 0) << o;

    // The shop names its product for what the catalogue does not know; the
    // footer, touched, lists the orders, and that one is asked for again.
    writeStationFile(QString::fromLatin1(kOnlineProductFile), "4");
    script.answerText(QStringLiteral("Pedido %1").arg(noProduct), DialogButton::Ok,
                      QStringLiteral("Pedidos do Zarpo separados"))
        .answer(DialogButton::Ok, QStringLiteral("será buscado de novo"));
    QTest::mouseClick(FrmMenu->LbSeparados, Qt::LeftButton);
    ASSERT_EQ(script.shown().size(), 2);
    const DialogRequest& list = script.shown()[0].request;
    EXPECT_EQ(list.choices.size(), 4);
    for (const auto& [o, reason] : reasons) {
        EXPECT_TRUE(list.choices.contains(QStringLiteral("Pedido %1").arg(o))) << o;
        EXPECT_TRUE(list.text.contains(QStringLiteral("O pedido %1 do Zarpo foi separado: %2").arg(o).arg(reason)))
            << list.text.toStdString();
    }
    EXPECT_TRUE(list.text.contains(QStringLiteral("Corrija-o no Zarpo")));
    EXPECT_FALSE(footer().contains(QString::number(noProduct))) << footer().toStdString();
    // The service mends the note that did not fit.
    svc->db->execute(QStringLiteral("update vendadados set classfiscal = 'SEM CEBOLA' where codigovenda = :C"),
                     {{"C", tooLong}});
    pollNow();
    EXPECT_GT(localOf(noProduct), 0);
    EXPECT_GT(localOf(tooLong), 0);
    EXPECT_EQ(svc->column(noProduct, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    EXPECT_EQ(localOf(nul), 0);
    EXPECT_EQ(localOf(negative), 0);
    EXPECT_TRUE(footer().contains(QString::number(nul)) && footer().contains(QString::number(negative)))
        << footer().toStdString();
    EXPECT_FALSE(footer().contains(QString::number(tooLong))) << footer().toStdString();
}

TEST_F(OnlineScreens, IfoodOrdersAppearOnTheirPagePrintAndAreFinishedInBulk) {
    db->insert(QStringLiteral("TabFormas"), {{"FormaPGTO", QStringLiteral("IFood")}, {"Tipo", QStringLiteral("VISTA")}});
    // As the marketplace's program writes them.
    std::vector<qint64> orders;
    for (const char* who : {"ANA", "BRUNO"}) {
        const qint64 s = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                              {"Status2", QStringLiteral("IFOOD")},
                                                              {"Cliente", QString::fromLatin1(who)},
                                                              {"Data", QDateTime::currentDateTime()},
                                                              {"TotalGeral", QVariant::fromValue(Currency(36))}})
                             .toLongLong();
        addItem(s, QStringLiteral("X-BURGUER"), Currency(2), Currency(36));
        orders.push_back(s);
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Impressão enviada"))
        .answer(DialogButton::Ok,
                QStringLiteral("Essa ação finalizará todas as comandas abertas de entrega. Continuar mesmo?"))
        .answer(DialogButton::Ok, QStringLiteral("Processo concluido"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet11);
    ASSERT_EQ(DM1->Venda2.recordCount(), 2);
    FrmMenu->ifood->DBGrid5CellClick(FrmMenu->ifood->rowOf(orders[1]));
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), orders[1]);
    FrmMenu->ifood->ui->SpeedButton51->click();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    EXPECT_TRUE(QString::fromLatin1(kitchen.jobs()[0]).contains(QStringLiteral("X-BURGUER")));
    EXPECT_EQ(script.shown().back().request.text, QStringLiteral("Impressão enviada"));

    FrmMenu->ifood->ui->SpeedButton50->click();
    EXPECT_EQ(script.shown().back().request.text, QStringLiteral("Processo concluido"));
    EXPECT_EQ(DM1->Venda2.recordCount(), 0);
    for (qint64 s : orders) {
        EXPECT_EQ(db->scalar(QStringLiteral("select Status from Venda where Codigo = :C"), {{"C", s}}).toString(),
                  QStringLiteral("Faturada"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :C and FormaPGTO = 'IFood' "
                                       "and Valor = 36"),
                        {{"C", s}}),
                  1);
    }
}

// The demo's delivery order as the service's stand-in writes it
// (scripts/online-order-stand-in.sh pedido DIR entrega) comes in with a
// poll, is touched on the page "Entregas", received with "[F7] Receber" in
// cash typed into the payment grid (a note of 100,00), and its NFC-e is
// authorised by the SEFAZ stand-in: the note's items, sums and payment are
// the order's own, the cash handed over and the change declared.
TEST_F(OnlineScreens, TheDemosDeliveryOrderIsReceivedByTouchWithItsNfceAuthorised) {
    FrmMenu->Timer2->stop();
    // What the stand-in's order holds, as its script writes it.
    struct Line {
        const char* product;  // the demo catalogue's code
        int quant;
        Currency unit;
    };
    const Line order[] = {{"10", 1, *Currency::parseBR("52,90")}, {"5", 1, *Currency::parseBR("6,50")}};
    Currency goods;
    for (const Line& l : order) goods += l.unit * Currency(l.quant);
    ASSERT_EQ(goods, *Currency::parseBR("59,40"));
    // Paid with a note of 100,00: 40,60 of change.
    const Currency handed = *Currency::parseBR("100,00"), change = handed - goods;

    // The station issues its NFC-e against the SEFAZ stand-in.
    standin::SefazStandIn sefaz(zvtest::sefazOptions());
    secret::setKeyFile(dir.filePath(QStringLiteral("secret.key")).toStdString());
    descartarNfceConsole();
    ASSERT_TRUE(zvtest::issuingStationFolder(dir.path(), sefaz));
    nfceConsole();
    setNfceIssuer(emitirNfceDaVenda);
    struct Unplug {
        ~Unplug() {
            setNfceIssuer({});
            descartarNfceConsole();
        }
    } unplug;

    // The stand-in's script writes the order into the service's database.
    const QString service = dir.filePath(QStringLiteral("pedidos-online"));
    ASSERT_TRUE(QDir().mkpath(service));
    {
        QFile udl(QDir(service).filePath(QStringLiteral("connection.udl")));
        ASSERT_TRUE(udl.open(QIODevice::WriteOnly));
        udl.write(QStringLiteral("Engine=PostgreSQL;Host=127.0.0.1;Port=%1;User=%2\n")
                      .arg(svc->settings.port)
                      .arg(svc->settings.user)
                      .toUtf8());
        QFile client(QDir(service).filePath(QStringLiteral("cliente")));
        ASSERT_TRUE(client.open(QIODevice::WriteOnly));
        client.write(svc->name.toUtf8() + '\n');
    }
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(ZV_SOURCE_DIR "/scripts/online-order-stand-in.sh"),
                                          QStringLiteral("pedido"), service, QStringLiteral("entrega")});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    const qint64 remote = svc->count(QStringLiteral("select max(codigo) from venda"));

    test::ScriptedDialogs dialogs;
    ASSERT_TRUE(pollTakesIn(0, 1));
    const qint64 sale = localOf(remote);
    ASSERT_GT(sale, 0);

    // Touched on the delivery page, then its "[F7] Receber".
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    TFrameEntregas& page = *FrmMenu->entregas;
    const int row = page.rowOf(sale);
    ASSERT_GE(row, 0);
    QTableView* list = page.ui->DBGridEntregas;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 2)).center());
    ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), sale);
    // Its DANFCe is the customer's paper: nothing asks for a ticket.
    dialogs.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
    bool typed = false;
    onPaymentForm([&](TFrmTroco* form) {
        // The cash typed into its line of the grid, as the keys under it do.
        auto* grid = form->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        ASSERT_TRUE(grid && DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        const QModelIndex cell = grid->model()->index(DM1->TabPagamentos.currentIndex(), 3);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromStdString(handed.formatBR(2, false)));
        QTest::keyClick(editor, Qt::Key_Return);
        auto* nfce = form->findChild<QCheckBox*>(QStringLiteral("CheckEmissao"));
        ASSERT_TRUE(nfce);
        EXPECT_TRUE(nfce->isChecked()) << "cash ticks the NFC-e";
        typed = true;
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
    });
    QTest::mouseClick(page.ui->BtnReceberEntrega, Qt::LeftButton);
    ASSERT_TRUE(typed);
    const QString told = dialogs.texts().join(u'|');

    auto column = [&](const char* name) {
        return db->scalar(QStringLiteral("select %1 from Venda where Codigo = :C").arg(QLatin1String(name)),
                          {{"C", sale}});
    };
    ASSERT_EQ(column("Status").toString(), QStringLiteral("NFCE ENVIADA")) << told.toStdString();
    const QString key = column("ChaveNFE").toString();
    const auto held = sefaz.note(key.toStdString());
    ASSERT_TRUE(held) << "the authority holds the order's note";
    const QString xml = QString::fromStdString(held->xml);
    // Its items are the order's, each with its product, quantity and amount.
    const test::NoteFigures note = test::noteFigures(xml);
    ASSERT_EQ(note.items.size(), std::size(order)) << xml.toStdString();
    for (size_t n = 0; n < std::size(order); ++n) {
        EXPECT_EQ(note.items[n].product, QString::fromLatin1(order[n].product));
        EXPECT_EQ(note.items[n].quant, Currency(order[n].quant));
        EXPECT_EQ(note.items[n].amount, order[n].unit * Currency(order[n].quant));
    }
    EXPECT_EQ(note.goods, goods);
    EXPECT_EQ(note.total, goods);
    ASSERT_EQ(note.payments.size(), 1u) << xml.toStdString();
    EXPECT_EQ(note.payments[0].code, QStringLiteral("01")) << "cash";
    EXPECT_EQ(note.payments[0].amount, handed) << "the cash handed over";
    EXPECT_EQ(note.change, change);
    EXPECT_EQ(Dialect::normalize(column("TrocoDado"), FieldKind::Decimal).value<Currency>(), change);
    // The sale holds that note, and its cash is the order's.
    EXPECT_TRUE(column("NotaCompleta").toString().contains(QStringLiteral("Id=\"NFe") + key));
    EXPECT_EQ(Dialect::normalize(db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :C"),
                                            {{"C", sale}}),
                                 FieldKind::Decimal)
                  .value<Currency>(),
              goods);
    EXPECT_EQ(svc->column(remote, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    // Received, it leaves the page's list.
    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    EXPECT_EQ(page.rowOf(sale), -1);
}

}  // namespace

// Anyone can place an online order: its text reaches the kitchen's printer
// as text. A customer name carrying the drawer's command bytes and the
// receipt markup's drawer tag prints as characters, and the ticket's bytes
// hold no command but the layout's own.
TEST_F(OnlineScreens, AnOrderNamedWithPrinterCommandsPrintsThemAsText) {
    FrmMenu->Timer2->stop();
    const QString hostile = QString::fromUtf8("ANA\x1bp0\x19\xc3\xba\x10\x14\x01\x1dVB</abre_gaveta>");
    const qint64 t = svc->order(QStringLiteral("Remoto"), hostile, 0, 7, {{"X-BURGUER", 1, 18}});
    test::ScriptedDialogs script;
    ASSERT_TRUE(pollTakesIn(0, 1));
    FrmMenu->TimerZarpo->setInterval(15000);
    EXPECT_EQ(svc->column(t, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO"));
    FrmMenu->Timer2Timer();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const QByteArray job = kitchen.jobs()[0];
    EXPECT_TRUE(job.contains("ANA p0 \xfa    VB</abre_gaveta>")) << job.toStdString();
    for (const char* command : {"\x1bp", "\x10\x14", "\x19", "\x01", "\x1dVB"})
        EXPECT_FALSE(job.contains(command)) << command;
}

// A NUL in a customer's name among good orders, polled by the station's
// timer: the good orders come in and are accepted, the bad one is named
// once in the footer and the support log (by the step that sets it aside,
// not as a failure of the service that would stop every poll after it).
TEST_F(OnlineScreens, ACustomerNameWithANulStopsOnlyItsOrder) {
    test::ScriptedDialogs script;
    FrmMenu->Timer2->stop();
    QFile::remove(supportLogFile());
    const qint64 maria = svc->customer(QStringLiteral("MARIA DA SILVA"), QStringLiteral("4430001111"));
    const qint64 good1 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    const qint64 bad = svc->order(QStringLiteral("Entrega"), QStringLiteral("JOSE"), 0, 0, {{"X-BURGUER", 1, 18}});
    const qint64 good2 = svc->order(QStringLiteral("Entrega"), QStringLiteral("MARIA DA SILVA"), maria, 0, kPizzaOrder);
    svc->db->execute(QStringLiteral("update vendadados set codigoproduto = '1'"));
    svc->db->execute(QStringLiteral("alter table venda alter column cliente type bytea using convert_to(cliente, 'UTF8')"));
    svc->db->execute(QStringLiteral("update venda set cliente = convert_to('JO', 'UTF8') || decode('00', 'hex') || "
                                    "convert_to('SE', 'UTF8') where codigo = :C"),
                     {{"C", bad}});
    ASSERT_TRUE(pollTakesIn(0, 2));
    pollNow();
    for (const qint64 o : {good1, good2}) {
        EXPECT_GT(localOf(o), 0) << o;
        EXPECT_EQ(svc->column(o, "observacaocomercial"), QStringLiteral("PEDIDO ACEITO")) << o;
    }
    EXPECT_EQ(localOf(bad), 0);
    EXPECT_EQ(svc->column(bad, "observacaocomercial"), QStringLiteral("AGUARDANDO ACEITE"));
    EXPECT_TRUE(FrmMenu->LbSeparados->isVisibleTo(FrmMenu));
    EXPECT_TRUE(FrmMenu->LbSeparados->text().contains(QString::number(bad))) << FrmMenu->LbSeparados->text().toStdString();
    QFile log(supportLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll())
                                  .split(QLatin1Char('\n'))
                                  .filter(QStringLiteral("O pedido %1 do Zarpo foi separado").arg(bad));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("o nome do cliente contém um caractere nulo"))) << lines[0].toStdString();
    EXPECT_TRUE(script.shown().isEmpty()) << "nothing stops the cashier";
}
