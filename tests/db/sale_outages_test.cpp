// The sale screen on PostgreSQL when the server ends the station's session in
// the middle of an operation (as a pooler, a fail-over or an administrator
// does) and when a commit is done but its answer never reaches the station:
// the sale on the screen is kept, the operator is told what the database
// kept, and the sale is finished once; the station's sales left open are
// offered back all at once. Through the real screens and the printer
// stand-ins; the sessions are ended from a second connection.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "orders/deliveries.h"
#include "orders/delivery_screens.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/screen_station.h"
#include "orders/table_screens.h"
#include "payment/finish_sale.h"
#include "payment/frm_troco.h"
#include "platform/raw_port.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "test_db.h"
#include "trickle_proxy.h"

using namespace zv;
using zv::test::ModalOperator;
using zv::test::ScriptedDialogs;

namespace {

bool onPostgres() { return zvtest::testEngine() == Engine::PostgreSQL; }

// Ends the session of `station` from a second connection just before the
// first statement that `hit` picks runs (once for each before()).
class SessionCutter {
public:
    using Hit = std::function<bool(const QString& sql, const QVariantList& values)>;

    SessionCutter(std::shared_ptr<Database> admin, Database& station)
        : admin_(std::move(admin)), station_(station) {
        station_.setStatementObserver([this](const QString& sql, const QVariantList& values) {
            if (!hit_ || !hit_(sql, values)) return;
            hit_ = nullptr;
            const QVariant pid = station_.scalar(QStringLiteral("select pg_backend_pid()"));
            admin_->scalar(QStringLiteral("select pg_terminate_backend(:P)"), {{"P", pid}});
            for (int i = 0; i < 500; ++i) {
                if (admin_->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :P"),
                                   {{"P", pid}})
                        .toLongLong() == 0)
                    break;
                QThread::msleep(10);
            }
            ++cuts_;
        });
    }
    ~SessionCutter() { station_.setStatementObserver({}); }

    void before(Hit hit) { hit_ = std::move(hit); }
    int cuts() const { return cuts_; }

    // A statement that writes to `table`.
    static Hit writeTo(const char* table) {
        const QString name = QString::fromLatin1(table);
        return [name](const QString& sql, const QVariantList&) {
            return !sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
                   sql.contains(name, Qt::CaseInsensitive);
        };
    }
    // A statement one of whose values holds `text`.
    static Hit valueHolding(const char* text) {
        const QString wanted = QString::fromUtf8(text);
        return [wanted](const QString&, const QVariantList& values) {
            for (const QVariant& v : values)
                if (v.toString().contains(wanted)) return true;
            return false;
        };
    }

private:
    std::shared_ptr<Database> admin_;
    Database& station_;
    Hit hit_;
    int cuts_ = 0;
};

class SaleOutages : public test::ScreenStation {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "a SQLite file has no server to end a session";
        ScreenStation::SetUp();
        // The demo's cashier: the seller's name is not the user's, so the
        // operator's list of recent sales selects none of them.
        loginState().seller = QStringLiteral("CAIXA 1");
        FrmMenu->currentSale().startFresh();
        ui().CHNaoImprimir->setChecked(true);  // no ticket question
        db->execute(QStringLiteral("update Cli_fornec set Credito = 1000 where Nome = 'CONSUMIDOR'"));
        cutter = std::make_unique<SessionCutter>(t.connect(), *DM1->Database);
    }
    void TearDown() override {
        if (!onPostgres()) return;
        cutter.reset();
        EXPECT_BOOKS_BALANCE(*t.db);
        // No sale of this station left open with items.
        EXPECT_EQ(scalar("select count(*) from Venda v where (Status is null or Status = 'Efetuada') and "
                         "exists (select 1 from VendaDados d where d.CodigoVenda = v.Codigo)"),
                  0);
        ScreenStation::TearDown();
    }
    ConnectionSettings databaseSettings() override { return settings_; }

    qint64 scalar(const char* sql, const Params& p = {}) {
        return t.db->scalar(QString::fromUtf8(sql), p).toLongLong();
    }
    QString statusOf(qint64 sale) {
        return t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :S"), {{"S", sale}}).toString();
    }
    // A product of the demo typed into the code field with `quantity`.
    void type(const char* description, const QString& quantity) {
        const QString barcode =
            t.db->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :D"),
                         {{"D", QString::fromUtf8(description)}})
                .toString();
        FrmMenu->focusField(ui().DBEdit6);
        QTest::keyClicks(ui().DBEdit6, barcode);
        QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
        ui().DBEdit8->setText(quantity);
        QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    }
    // The amount of the payment form's line of `method` (with its plan).
    static void typeLine(const QString& method, Currency value, const QString& plan = {}) {
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), method)) << method.toStdString();
        lines.edit();
        lines["Valor"].setCurrency(value);
        if (!plan.isEmpty()) lines["Parcelas"].setString(plan);
        lines.post();
    }
    // The NFC-e issuing stood in for: each note is sent ("NFCE ENVIADA"),
    // then `after` runs (what the printer or the network does then).
    void issueNotes(const std::function<void()>& after = {}) {
        setNfceIssuer([this, after](qint64 code) {
            t.db->execute(QStringLiteral("update Venda set Status = 'NFCE ENVIADA' where Codigo = :S"),
                          {{"S", code}});
            if (after) after();
            return NfceOutcome::Sent;
        });
    }
    // The payment form's "Emissão da NFC-E" ticked.
    static void askForTheNote() {
        auto* box = FrmTroco->findChild<QCheckBox*>(QStringLiteral("CheckEmissao"));
        if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
    }
    static void clickFinish() {
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
    }
    // F7; `onForm` works the payment form (closed afterwards when still open).
    void receive(ModalOperator& op, const std::function<void()>& onForm) {
        op.expect("TFrmTroco", [onForm](QWidget*) {
            onForm();
            if (FrmTroco->isVisible()) FrmTroco->reject();
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    }
    // F7 and the finish with every line empty: the cash line takes the total.
    void receiveInCash(ModalOperator& op, ScriptedDialogs& script) {
        receive(op, [&] {
            script.answer(DialogButton::Cancel, QStringLiteral("Deseja verificar as formas de pagamento"));
            clickFinish();
            EXPECT_FALSE(FrmTroco->isVisible());
        });
    }
    // The tables page with the tile of `table` touched: it is the current sale.
    void chooseTable(qint64 table) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet7);
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), table));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(current(), table);
    }
    // A pizza and a juice registered as table 7 and chosen on the tables
    // page (messages acknowledged from then on); the table's code.
    qint64 tableOfPizzaAndJuice(ScriptedDialogs& script) {
        ring(QStringLiteral("PIZZA CALABRESA"));
        ring(QStringLiteral("SUCO DE LARANJA 500ML"));
        const qint64 table = current();
        script.acknowledgeMessages();
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
            .answerText(QStringLiteral("7"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
            .answerText(QStringLiteral("MESA DO CANTO"), DialogButton::Ok,
                        QStringLiteral("Digite o nome do cliente"));
        FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();
        EXPECT_NE(current(), table);
        chooseTable(table);
        return table;
    }
    // "Receber por produto" on the table chosen: the pizza moved to a partial
    // sale (after `beforeMove` worked the form on it) and that sale received
    // in cash on its payment form (after `beforeFinish` worked it, given the
    // partial sale); the partial sale's code, 0 when no form came.
    qint64 receivePizzaByProduct(ModalOperator& op, ScriptedDialogs& script,
                                 const std::function<void(TFrmParcial&)>& beforeMove,
                                 const std::function<void(qint64)>& beforeFinish) {
        auto partial = std::make_shared<qint64>(0);
        op.expect("TFrmParcial", [this, &script, beforeMove](QWidget* w) {
            auto* dialog = static_cast<TFrmParcial*>(w);
            ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("PIZZA CALABRESA")));
            if (beforeMove) beforeMove(*dialog);
            script.answerText(QStringLiteral("1"), DialogButton::Ok, QStringLiteral("Digite a quantidade a receber"))
                .answer(DialogButton::Ok, QStringLiteral("Profissional:"));
            dialog->Button1Click();
            dialog->Button2Click();
        });
        op.expect("TFrmTroco", [this, &script, beforeFinish, partial](QWidget*) {
            *partial = current();
            typeLine(QStringLiteral("DINHEIRO"), *Currency::parseBR("52,90"));
            if (beforeFinish) beforeFinish(*partial);
            script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            clickFinish();
            EXPECT_FALSE(FrmTroco->isVisible()) << "the last touch did not finish the partial sale";
            if (FrmTroco->isVisible()) FrmTroco->reject();
        });
        FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
        return *partial;
    }
    // After receivePizzaByProduct on `table`: the partial sale finished once
    // with the pizza, the juice left on the table; then the rest of the
    // table received whole.
    void pizzaReceivedThenTheRest(ModalOperator& op, ScriptedDialogs& script, qint64 table, qint64 partial) {
        ASSERT_NE(partial, 0);
        ASSERT_NE(partial, table);
        EXPECT_EQ(statusOf(partial), QStringLiteral("Faturada"));
        EXPECT_EQ(historyLines(partial), 1);
        EXPECT_EQ(scalar("select count(*) from VendaDados where CodigoVenda = :S", {{"S", partial}}), 1);
        EXPECT_EQ(scalar("select count(*) from VendaDados where CodigoVenda = :S", {{"S", table}}), 1);
        chooseTable(table);
        receiveInCash(op, script);
        EXPECT_EQ(statusOf(table), QStringLiteral("Faturada"));
    }
    // Waits until the main screen has read its sale again after a lost
    // connection.
    static void untilReadAgain() {
        QTest::qWait(50);
        ASSERT_TRUE(QTest::qWaitFor([] { return !FrmMenu->saleStateStale(); }, 10000));
    }
    int historyLines(qint64 sale) {
        return static_cast<int>(scalar("select count(*) from HistoricoSistema where Historico like :H",
                                       {{"H", QStringLiteral("%INSERIU A VENDA Nº: %1 %").arg(sale)}}));
    }

    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    ConnectionSettings settings_ = t.settings;
    std::unique_ptr<SessionCutter> cutter;
};

const QString kLost = QStringLiteral("A conexão com o banco de dados foi perdida");

// A credit sale whose session ends while its instalments are written: the
// finish tells that nothing of it stayed, the form stays on the sale, and
// the next touch finishes it with its instalments once.
TEST_F(SaleOutages, ACreditFinishCutKeepsTheSaleOnTheFormAndFinishesItOnce) {
    type("X-SALADA", QStringLiteral("2"));
    const qint64 sale = current();
    ScriptedDialogs script;
    ModalOperator op;
    receive(op, [&] {
        typeLine(QStringLiteral("CREDIARIO"), Currency(43), QStringLiteral("1+1"));
        cutter->before(SessionCutter::writeTo("ContasReceber"));
        script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
            .answer(DialogButton::Ok, QStringLiteral("primeiro recebimento"))
            .answer(DialogButton::Ok, QStringLiteral("durante a finalização da venda %1, e ela não foi finalizada")
                                          .arg(sale));
        clickFinish();
        EXPECT_EQ(cutter->cuts(), 1);
        ASSERT_TRUE(FrmTroco->isVisible());
        EXPECT_EQ(current(), sale) << "the form stays on the sale";
        EXPECT_EQ(statusOf(sale), QStringLiteral("Efetuada"));
        EXPECT_EQ(scalar("select count(*) from ContasReceber"), 0);
        // Again: finished, its instalments written once.
        typeLine(QStringLiteral("CREDIARIO"), Currency(43), QStringLiteral("1+1"));
        script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
            .answer(DialogButton::Ok, QStringLiteral("primeiro recebimento"));
        clickFinish();
        EXPECT_FALSE(FrmTroco->isVisible());
    });
    EXPECT_EQ(statusOf(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(scalar("select count(*) from ContasReceber where NumDocumento = :S", {{"S", QString::number(sale)}}),
              2);
    EXPECT_EQ(historyLines(sale), 1);
    EXPECT_NE(current(), sale);  // the next sale
}

// F7 whose session ends while the sale is stamped: the operator is told,
// the sale stays on the screen with its items, and F7 again receives it.
TEST_F(SaleOutages, AReceiveCutKeepsTheSaleOnTheScreen) {
    type("COCA-COLA LATA 350ML", QStringLiteral("3"));
    const qint64 sale = current();
    ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Erro ao tentar salvar a venda.\n") + kLost);
    cutter->before(SessionCutter::writeTo("pagamentos"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_EQ(cutter->cuts(), 1);
    EXPECT_EQ(current(), sale) << "kept at once, before the server is asked again";
    untilReadAgain();
    EXPECT_EQ(current(), sale);
    EXPECT_EQ(ui().DBTotalGeral->text(), QStringLiteral("19,50"));
    EXPECT_EQ(DM1->VendaDados.recordCount(), 1);

    ModalOperator op;
    receiveInCash(op, script);
    EXPECT_EQ(statusOf(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(historyLines(sale), 1);
}

// A table received by product: the partial sale's finish is cut, the form
// stays on it, and the second touch receives it; the table keeps the rest.
TEST_F(SaleOutages, AReceiptByProductCutIsFinishedOnItsForm) {
    ScriptedDialogs script;
    ModalOperator op;
    const qint64 table = tableOfPizzaAndJuice(script);
    const qint64 partial = receivePizzaByProduct(op, script, {}, [&](qint64 onForm) {
        cutter->before(SessionCutter::valueHolding("INSERIU A VENDA"));
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        clickFinish();
        EXPECT_EQ(cutter->cuts(), 1);
        ASSERT_TRUE(FrmTroco->isVisible());
        EXPECT_EQ(current(), onForm);
        EXPECT_TRUE(script.texts().last().contains(kLost)) << script.texts().last().toStdString();
        typeLine(QStringLiteral("DINHEIRO"), *Currency::parseBR("52,90"));
    });
    pizzaReceivedThenTheRest(op, script, table, partial);
}

// A table received by product whose session ends while an item moves to
// the partial sale: nothing of the move stays (the item is still the
// table's), the operator is told, and the same touch moves it and the
// partial sale is received.
TEST_F(SaleOutages, AReceiptByProductCutWhileItsItemMovesKeepsTheItemOnTheTable) {
    ScriptedDialogs script;
    ModalOperator op;
    const qint64 table = tableOfPizzaAndJuice(script);
    const qint64 partial = receivePizzaByProduct(
        op, script,
        [&](TFrmParcial& dialog) {
            cutter->before(SessionCutter::writeTo("VendaDados"));
            script.answerText(QStringLiteral("1"), DialogButton::Ok, QStringLiteral("Digite a quantidade a receber"));
            dialog.Button1Click();
            EXPECT_EQ(cutter->cuts(), 1);
            EXPECT_TRUE(script.texts().join(u'|').contains(kLost)) << script.texts().join(u'|').toStdString();
            EXPECT_EQ(scalar("select count(*) from VendaDados where CodigoVenda = :S", {{"S", table}}), 2);
            ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("PIZZA CALABRESA")));
        },
        {});
    pizzaReceivedThenTheRest(op, script, table, partial);
}

// A delivery back with its money, finished from the deliveries page: the
// finish is cut, the form stays on the delivery, the second touch finishes it.
TEST_F(SaleOutages, ADeliverysFinishCutIsFinishedOnItsForm) {
    type("PIZZA MUSSARELA", QStringLiteral("1"));
    const qint64 order = current();
    orders::PlaceRegistration r;
    r.sale = order;
    r.place = orders::PlaceList::Deliveries;
    r.seller = loginState().seller;
    r.change = orders::noDeliveryChange();
    orders::registerPlace(*DM1->Database, r);
    FrmMenu->currentSale().startFresh();

    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    TFrameEntregas& page = *FrmMenu->entregas;
    const int row = page.rowOf(order);
    ASSERT_GE(row, 0);
    page.DBGridEntregasCellClick(row);
    ASSERT_EQ(current(), order);

    ScriptedDialogs script;
    ModalOperator op;
    receive(op, [&] {
        typeLine(QStringLiteral("CARTAO"), *Currency::parseBR("49,90"));
        cutter->before(SessionCutter::writeTo("LancBancario"));
        script.answer(DialogButton::Ok, QStringLiteral("e ela não foi finalizada"));
        clickFinish();
        EXPECT_EQ(cutter->cuts(), 1);
        ASSERT_TRUE(FrmTroco->isVisible());
        EXPECT_EQ(current(), order);
        typeLine(QStringLiteral("CARTAO"), *Currency::parseBR("49,90"));
        clickFinish();
        EXPECT_FALSE(FrmTroco->isVisible());
    });
    EXPECT_EQ(statusOf(order), QStringLiteral("Faturada"));
    EXPECT_EQ(historyLines(order), 1);
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    EXPECT_EQ(page.rowOf(order), -1);
}

// A sale whose NFC-e was issued and whose record the cut undid: the form
// closed, the screen reads it again and keeps it (its next finish writes the
// record without issuing the note again), never a new sale in its place.
TEST_F(SaleOutages, ASaleWhoseNoteWasIssuedAndRecordCutStaysOnTheScreen) {
    int issued = 0;
    issueNotes([&] { ++issued; });
    type("X-SALADA", QStringLiteral("1"));
    const qint64 sale = current();
    ScriptedDialogs script;
    ModalOperator op;
    receive(op, [&] {
        typeLine(QStringLiteral("CARTAO"), *Currency::parseBR("21,50"));
        askForTheNote();
        cutter->before(SessionCutter::writeTo("LancBancario"));
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Ok, QStringLiteral("e ela não foi finalizada"));
        clickFinish();
        EXPECT_EQ(cutter->cuts(), 1);
        EXPECT_TRUE(FrmTroco->isVisible());
    });
    EXPECT_EQ(statusOf(sale), QStringLiteral("NFCE ENVIADA"));
    untilReadAgain();
    EXPECT_EQ(current(), sale);
    // F7 again: the record is written, the note is not issued again.
    receive(op, [&] {
        clickFinish();
        EXPECT_FALSE(FrmTroco->isVisible());
    });
    setNfceIssuer({});
    EXPECT_EQ(issued, 1);
    EXPECT_EQ(scalar("select count(*) from Venda where Codigo = :S and Transmitido <> ''", {{"S", sale}}), 1);
    EXPECT_EQ(historyLines(sale), 1);
    EXPECT_NE(current(), sale);
}

// The session ends while the sale that follows a finish is being made: the
// operator is told, and once the server answers the screen is on a sale of
// its own to ring up, never on none nor on the finished one.
TEST_F(SaleOutages, TheScreenIsOnASaleAfterTheNextSaleWasCut) {
    type("X-SALADA", QStringLiteral("1"));
    const qint64 sold = current();
    ScriptedDialogs script;
    ModalOperator op;
    receive(op, [&] {
        cutter->before([](const QString& sql, const QVariantList&) {
            static const QRegularExpression newSale(QStringLiteral("^\\s*INSERT INTO \"?venda\"?\\s*\\("),
                                                    QRegularExpression::CaseInsensitiveOption);
            return newSale.match(sql).hasMatch();
        });
        script.answer(DialogButton::Cancel, QStringLiteral("Deseja verificar as formas de pagamento"))
            .answer(DialogButton::Ok, kLost);
        clickFinish();
        EXPECT_FALSE(FrmTroco->isVisible());
    });
    EXPECT_EQ(cutter->cuts(), 1);
    EXPECT_EQ(statusOf(sold), QStringLiteral("Faturada"));
    untilReadAgain();
    ASSERT_GT(current(), sold);
    EXPECT_EQ(statusOf(current()), QStringLiteral("Efetuada"));
    EXPECT_EQ(DM1->Venda["Estacao"].asString(), stationId());
    EXPECT_EQ(ui().DBTotalGeral->text(), QStringLiteral("0,00"));
    // It takes items as any sale.
    type("SUCO DE LARANJA 500ML", QStringLiteral("1"));
    EXPECT_EQ(ui().DBTotalGeral->text(), QStringLiteral("9,00"));
    receiveInCash(op, script);
    EXPECT_EQ(scalar("select count(*) from Venda where Status = 'Faturada'"), 2);
}

// F5 with a sale of this station still open with items elsewhere (the
// screen lost it): it is offered back before a new sale starts.
TEST_F(SaleOutages, F5OffersBackASaleOfThisStationLeftOpen) {
    type("X-BURGUER", QStringLiteral("1"));
    const qint64 lost = current();
    // The screen on another sale, as after a list that no longer held it.
    FrmMenu->currentSale().startFresh();
    ASSERT_NE(current(), lost);
    noteSaleLostWithConnection(lost);
    {
        ScriptedDialogs script;
        script.answerText(QStringLiteral("Continuar a venda Nº %1").arg(lost), DialogButton::Ok,
                          QStringLiteral("a conexão com o banco de dados caiu enquanto ela estava aberta"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Choice);
        EXPECT_TRUE(script.shown()[0].request.text.contains(QStringLiteral("Nº %1 (").arg(lost)));
    }
    EXPECT_EQ(current(), lost);
    EXPECT_EQ(ui().DBTotalGeral->text(), QStringLiteral("18,90"));
    ScriptedDialogs script;
    ModalOperator op;
    receiveInCash(op, script);
    EXPECT_EQ(statusOf(lost), QStringLiteral("Faturada"));
}

// At the login the station's sales left open come back in one question,
// each with what happened to it.
TEST_F(SaleOutages, TheLoginOffersEverySaleLeftOpenAtOnce) {
    type("X-BACON", QStringLiteral("1"));
    const qint64 lost = current();
    noteSaleLostWithConnection(lost);
    FrmMenu->currentSale().startFresh();
    type("SUCO DE LARANJA 500ML", QStringLiteral("1"));
    const qint64 left = current();
    FrmMenu->currentSale().startFresh();
    // An earlier run of the program left one too.
    const qint64 earlier = addSale(QStringLiteral("Efetuada"), currentDateTime().addSecs(-3600), Currency(9));
    addItem(earlier, QStringLiteral("SUCO DE LARANJA 500ML"), Currency(1), Currency(9));
    {
        ScriptedDialogs script;
        script.answerText(QStringLiteral("Continuar a venda Nº %1").arg(lost), DialogButton::Ok,
                          QStringLiteral("Esta estação tem 3 vendas não finalizadas"));
        FrmMenu->loginNewSale();
        ASSERT_EQ(script.shown().size(), 1);
        const QString prompt = script.shown()[0].request.text;
        EXPECT_TRUE(prompt.contains(
            QStringLiteral("Nº %1 (").arg(lost)))
            << prompt.toStdString();
        for (const auto& [code, what] :
             {std::pair{lost, "a conexão com o banco de dados caiu enquanto ela estava aberta."},
              std::pair{left, "ela ficou aberta nesta estação sem ser finalizada."},
              std::pair{earlier, "ela ficou aberta quando o programa foi encerrado da última vez."}}) {
            const qsizetype at = prompt.indexOf(QStringLiteral("Nº %1 (").arg(code));
            ASSERT_GE(at, 0) << code;
            EXPECT_TRUE(prompt.mid(at, prompt.indexOf(u'\n', at) - at).endsWith(QString::fromUtf8(what)))
                << prompt.toStdString();
        }
        EXPECT_FALSE(prompt.contains(QStringLiteral("encerrado antes")));
        EXPECT_EQ(script.shown()[0].request.choices.size(), 4);
    }
    EXPECT_EQ(current(), lost);
    // Received; then F5 offers the two left, and they are deleted.
    ScriptedDialogs script;
    ModalOperator op;
    receiveInCash(op, script);
    EXPECT_EQ(statusOf(lost), QStringLiteral("Faturada"));
    script.answerText(QStringLiteral("Excluir todas"), DialogButton::Ok,
                      QStringLiteral("Esta estação tem 2 vendas não finalizadas"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
    for (const qint64 gone : {left, earlier})
        EXPECT_EQ(scalar("select count(*) from Venda where Codigo = :S", {{"S", gone}}), 0);
}

// The station through a proxy that loses the answer of a commit the
// server did.
class LostCommitAnswer : public SaleOutages {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "a SQLite file has no server";
        proxy = std::make_unique<zvtest::TrickleProxy>(t.settings.host, t.settings.port);
        settings_.port = proxy->port();
        settings_.sslMode = QStringLiteral("disable");  // the proxy reads the commit
        SaleOutages::SetUp();
    }
    void TearDown() override {
        SaleOutages::TearDown();
        proxy.reset();
    }
    // The server within reach again, past the pause after a failed reconnection.
    void backInReach() {
        proxy->refuse(false);
        QThread::msleep(1100);
    }
    // The finish touched again finds `sale` finished: the form closes.
    static void finishFoundDone(ScriptedDialogs& script, qint64 sale) {
        script.answer(DialogButton::Ok, QStringLiteral("A venda %1 já foi finalizada").arg(sale));
        clickFinish();
        EXPECT_FALSE(FrmTroco->isVisible());
    }
    std::unique_ptr<zvtest::TrickleProxy> proxy;
};

// The commit is done and its answer lost. The finish asks the database:
// with the server there it says the sale was finished, with its number (the
// form closes and the next sale starts); with the server out of reach the
// database cannot tell, so the sale may have been recorded, and the touch
// once the server is back finds it finished and records nothing again.
TEST_F(LostCommitAnswer, TheOperatorIsToldWhatTheDatabaseKept) {
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "server reachable" : "server out of reach");
        type("X-SALADA", QStringLiteral("1"));
        const qint64 sale = current();
        ScriptedDialogs script;
        ModalOperator op;
        receive(op, [&] {
            // By card: one transaction records the whole sale.
            typeLine(QStringLiteral("CARTAO"), *Currency::parseBR("21,50"));
            proxy->loseNextCommitAnswer();
            proxy->refuse(!reachable);
            script.answer(DialogButton::Ok,
                          reachable ? QStringLiteral("o banco de dados confirma: a venda %1 foi finalizada").arg(sale)
                                    : QStringLiteral("a venda pode ter sido gravada"));
            clickFinish();
            if (reachable) {
                EXPECT_FALSE(FrmTroco->isVisible());
                return;
            }
            ASSERT_TRUE(FrmTroco->isVisible());
            EXPECT_EQ(current(), sale);
            backInReach();
            finishFoundDone(script, sale);
        });
        if (reachable) {
            EXPECT_FALSE(script.texts().join(u'|').contains(QStringLiteral("pode ter sido gravada")));
        }
        EXPECT_EQ(statusOf(sale), QStringLiteral("Faturada"));
        EXPECT_EQ(historyLines(sale), 1);
        EXPECT_NE(current(), sale);
    }
    EXPECT_EQ(proxy->commitsLost(), 2);
}

// The commit of a finish is done and its answer lost with the server out of
// reach: the operator reads "pode ter sido gravada" and nothing prints. Once
// the server is back, the sale is found finished by the next touch of the
// finish, or by the next touch on the screen after the form was closed: its
// tickets print then, as a finish prints them (the customer ticket, or the
// DANFCe its issuing printed in its place, and the kitchen's), once.
TEST_F(LostCommitAnswer, TheTicketsOfASaleFoundFinishedPrintThenOnce) {
    ui().CHNaoImprimir->setChecked(false);
    ui().CHPrint->setChecked(true);  // "Imprimir Sempre": no question
    for (const bool withNote : {false, true})
        for (const bool formClosed : {false, true}) {
            SCOPED_TRACE(std::string(withNote ? "NFC-e" : "no note") +
                         (formClosed ? ", form closed" : ", finish touched again"));
            ticket.clear();
            kitchen.clear();
            // The issuing prints the DANFCe; the record's commit that
            // follows loses its answer.
            if (withNote)
                issueNotes([&] {
                    writeRawBytes(ticket.address(), QByteArrayLiteral("DANFCE\r\n"));
                    reportDanfcePrinted(true);
                    proxy->loseNextCommitAnswer();
                    proxy->refuse(true);
                });
            type("X-SALADA", QStringLiteral("1"));
            const qint64 sale = current();
            ScriptedDialogs script;
            ModalOperator op;
            receive(op, [&] {
                typeLine(QStringLiteral("CARTAO"), *Currency::parseBR("21,50"));
                if (withNote) {
                    askForTheNote();
                    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
                } else {
                    proxy->loseNextCommitAnswer();
                    proxy->refuse(true);
                }
                script.answer(DialogButton::Ok, QStringLiteral("a venda pode ter sido gravada"));
                clickFinish();
                ASSERT_TRUE(FrmTroco->isVisible());
                EXPECT_EQ(kitchen.jobCount(), 0);
                if (withNote) {
                    EXPECT_TRUE(ticket.waitForJobs(1));
                }
                EXPECT_EQ(ticket.jobCount(), withNote ? 1 : 0);
                backInReach();
                if (!formClosed) finishFoundDone(script, sale);
            });
            if (formClosed) {
                // The operator's next touch on the screen.
                QTest::mouseClick(ui().Subtotal, Qt::LeftButton);
                untilReadAgain();
            }
            setNfceIssuer({});
            EXPECT_EQ(scalar("select count(*) from Venda where Codigo = :S and Transmitido <> ''", {{"S", sale}}), 1);
            EXPECT_EQ(historyLines(sale), 1);
            // The form closed on it left its lines as they were paid.
            EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from pagamentos where NumVenda = :S and "
                                                  "FormaPGTO = 'CARTAO' and Valor = 21.5"),
                                   {{"S", sale}})
                          .toLongLong(),
                      1);
            ASSERT_TRUE(kitchen.waitForJobs(1));
            ASSERT_TRUE(ticket.waitForJobs(1));
            QTest::qWait(300);  // nothing more comes
            ASSERT_EQ(kitchen.jobCount(), 1);
            ASSERT_EQ(ticket.jobCount(), 1);
            EXPECT_TRUE(kitchen.jobs()[0].contains("1       X-SALADA \r\n")) << kitchen.jobs()[0].toStdString();
            EXPECT_EQ(ticket.jobs()[0].contains("DANFCE"), withNote);
            EXPECT_EQ(ticket.jobs()[0].contains("X-SALADA"), !withNote);
            // The screen is on a new sale to ring up.
            EXPECT_GT(current(), sale);
            EXPECT_EQ(statusOf(current()), QStringLiteral("Efetuada"));
            // Another touch prints nothing again.
            QTest::mouseClick(ui().Subtotal, Qt::LeftButton);
            QTest::qWait(300);
            EXPECT_EQ(kitchen.jobCount() + ticket.jobCount(), 2);
        }
}

}  // namespace
