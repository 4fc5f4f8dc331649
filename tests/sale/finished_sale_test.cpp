// A finished sale through the main screen and the payment form: counted
// once, whatever the operator presses after its finish, whatever fails after
// its record was written; never reopened from a list, never thrown away by
// a new sale; the screen leaves no empty sale behind and a draft no payment.
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "orders/sale_screens.h"
#include "payment/finish_sale.h"
#include "payment/frm_troco.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "support/login_window.h"
#include "support/sale_station.h"
#include "ui_frame_vendas_gerais.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"

using namespace zv;

namespace {

const QString kNewSaleQuestion = QStringLiteral("Você deseja mesmo iniciar uma nova venda?");

class FinishedSale : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        openRegister(QStringLiteral("caixa"));
        loginHooks().showLoginWindow = [] { test::logInThroughTheWindow(QStringLiteral("caixa"), QStringLiteral("1234")); };
        // Administrator whose password unlocks the sales list.
        db->execute(QStringLiteral("update Cad_usu set IndicesParcelas = 'Sim' where Usuario = 'gerente'"));
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        FrmMenu->FormActivate();
        ui().CHNaoImprimir->setChecked(true);  // no customer ticket, no question
    }
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        SaleStation::TearDown();
    }
    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }

    // An item of `total` on the current sale.
    qint64 ringUp(Currency total) {
        const qint64 sale = current();
        addItem(sale, QStringLiteral("X-BURGER"), Currency(1), total);
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        return sale;
    }
    // F7; `inside` runs while the payment form is open (it is closed
    // afterwards when still open). True when the form was shown.
    bool receive(const std::function<void()>& inside) {
        bool shown = false;
        // Bound to this call: when F7 opens no form, it never fires later.
        QTimer inForm;
        inForm.setSingleShot(true);
        QObject::connect(&inForm, &QTimer::timeout, [&] {
            shown = FrmTroco && FrmTroco->isVisible();
            if (shown) inside();
            if (FrmTroco && FrmTroco->isVisible()) FrmTroco->reject();
        });
        inForm.start(0);
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        return shown;
    }
    void typeCash(qint64 sale, const char* value) {
        db->execute(
            QStringLiteral("update pagamentos set Valor = :V where NumVenda = :S and FormaPGTO = 'DINHEIRO'"),
            {{"V", QVariant::fromValue(*Currency::parseBR(value))}, {"S", sale}});
        DM1->TabPagamentos.requery();
    }
    void pressFinish() {
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
    }
    qint64 receipts(qint64 sale) {
        return count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                     {{"PAR1", QString::number(sale)}});
    }
    qint64 finishes(qint64 sale) {
        return count(QStringLiteral("select count(*) from HistoricoSistema where Historico like :PAR1"),
                     {{"PAR1", QStringLiteral("%INSERIU A VENDA Nº: %1 %").arg(sale)}});
    }
    QString status(qint64 sale) {
        return db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
            .toString();
    }
    Currency paid(qint64 sale) { return zvtest::salePaid(*db, sale); }
    // The sale made current from the "Vendas Gerais" list after "Liberar".
    void chooseFromSalesList(qint64 sale) {
        TFrameVendasGerais& page = *FrmMenu->vendasGerais;
        page.TabSheet6Show();
        ui().Edit1->setText(QStringLiteral("4321"));
        {
            test::ScriptedDialogs script;
            script.acknowledgeMessages();
            page.Button5Click();
        }
        ASSERT_TRUE(page.unlocked());
        ASSERT_TRUE(page.VendasGerais.locate(QStringLiteral("Codigo"), sale));
        page.DBGrid2CellClick(page.VendasGerais.currentIndex());
        ASSERT_EQ(current(), sale);
    }
};

// The finish's record is committed, and what follows it fails (the server
// away a moment): the form closes all the same, the sale is counted once,
// the next sale starts. A finish pressed again on a sale whose record an
// earlier attempt wrote changes nothing and closes the form.
TEST_F(FinishedSale, NothingAfterTheCommitReopensTheFinishAndASecondFinishWritesNothing) {
    const qint64 first = ringUp(*Currency::parseBR("40,40"));
    bool closed = false;
    QStringList told;
    ASSERT_TRUE(receive([&] {
        typeCash(first, "50,00");
        db->execute(QStringLiteral("alter table Grupos rename to GruposFora"));
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?")).acknowledgeMessages();
        pressFinish();
        closed = !FrmTroco->isVisible();
        told = script.texts();
        db->execute(QStringLiteral("alter table GruposFora rename to Grupos"));
    }));
    EXPECT_TRUE(closed) << told.join(u'|').toStdString();
    EXPECT_EQ(status(first), QStringLiteral("Faturada"));
    EXPECT_EQ(receipts(first), 1);
    EXPECT_NE(current(), first);

    // The next sale: its record written by an attempt the operator did not
    // see end (the form still open), then F9 again.
    const qint64 second = ringUp(*Currency::parseBR("40,40"));
    ASSERT_TRUE(receive([&] {
        typeCash(second, "50,00");
        {
            test::ScriptedDialogs script;
            script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            FinishOptions options;
            FrmTroco->fillFinishOptions(options);
            ASSERT_EQ(finishSale(FrmTroco->form, options, {}), FinishResult::Finished);
        }
        ASSERT_TRUE(FrmTroco->isVisible());
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("já foi finalizada"));
        pressFinish();
        closed = !FrmTroco->isVisible();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(receipts(second), 1);
    EXPECT_EQ(finishes(second), 1);
    EXPECT_EQ(paid(second), *Currency::parseBR("40,40"));
    EXPECT_NE(current(), second);
}

// F7 and the finish read the sale's items where they may have changed (the
// totals of the items shown, the payment form, the sale read again after
// its NFC-e, the record under the sale's lock), not again for each step
// that looks at them; after it each production printer reads the items it
// prints (three).
TEST_F(FinishedSale, F7AndTheFinishReadTheItemsOnlyWhereTheyMayHaveChanged) {
    const qint64 sale = ringUp(*Currency::parseBR("40,40"));
    int reads = 0;
    DM1->Database->setStatementObserver([&](const QString& sql, const QVariantList& values) {
        if (sql.startsWith(QLatin1String("select * from vendadados"), Qt::CaseInsensitive) && !values.isEmpty() &&
            values.front().toLongLong() == sale)
            ++reads;
    });
    ASSERT_TRUE(receive([&] {
        typeCash(sale, "50,00");
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?")).acknowledgeMessages();
        pressFinish();
    }));
    DM1->Database->setStatementObserver({});
    EXPECT_EQ(status(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(receipts(sale), 1);
    EXPECT_LE(reads, 5 + 3);
}

// A finished sale made current from the sales list: F7 refuses it with
// nothing changed (status, payment lines, date), F5 and the new sale leave
// it whole; a counter sale that took money (its receipts written while its
// status was set back, as older versions did) is never thrown away by F5.
TEST_F(FinishedSale, AFinishedSaleIsNeverReopenedNorDeleted) {
    const qint64 sale = ringUp(*Currency::parseBR("117,80"));
    ASSERT_TRUE(receive([&] {
        typeCash(sale, "117,80");
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        pressFinish();
    }));
    ASSERT_EQ(status(sale), QStringLiteral("Faturada"));
    const QString date =
        db->scalar(QStringLiteral("select Data from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
            .toString();

    chooseFromSalesList(sale);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Comanda já finalizada"));
        EXPECT_FALSE(receive([] { ADD_FAILURE() << "the payment form opened on a finished sale"; }));
    }
    EXPECT_EQ(status(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(paid(sale), *Currency::parseBR("117,80"));
    EXPECT_EQ(db->scalar(QStringLiteral("select Data from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              date);
    {
        test::ScriptedDialogs script;  // a finished sale loses nothing: no question
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
    }
    EXPECT_EQ(status(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", sale}}),
        1);

    // A sale of this station left "Efetuada" with its receipt: F5 keeps it.
    db->execute(
        QStringLiteral("update Venda set Status = 'Efetuada', Transmitido = NULL where Codigo = :PAR1"),
        {{"PAR1", sale}});
    chooseFromSalesList(sale);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kNewSaleQuestion)
            .answer(DialogButton::Ok, QStringLiteral("ela tem recebimentos"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
    }
    EXPECT_EQ(status(sale), QStringLiteral("Efetuada"));
    EXPECT_EQ(receipts(sale), 1);
    EXPECT_NE(current(), sale);
    // (put back as it was finished, for the books)
    db->execute(
        QStringLiteral("update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1"),
        {{"PAR1", sale}});
}

// New sales pressed again and again, the program started again on a day
// with sales (the reopening's row) and the login: the station keeps one
// empty sale, the current one.
TEST_F(FinishedSale, NoEmptySaleIsLeftBehind) {
    const qint64 sold = ringUp(*Currency::parseBR("10,00"));
    ASSERT_TRUE(receive([&] {
        typeCash(sold, "10,00");
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        pressFinish();
    }));
    ASSERT_EQ(status(sold), QStringLiteral("Faturada"));
    for (int i = 0; i < 3; ++i) {
        test::ScriptedDialogs script;  // an empty sale loses nothing: no question
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
    }
    auto empty = [&] {
        return count(
            QStringLiteral("select count(*) from Venda v where not exists (select 1 from VendaDados d "
                           "where d.CodigoVenda = v.Codigo)"));
    };
    EXPECT_EQ(empty(), 1);
    // The program ends and starts again.
    delete FrmMenu;
    FrmMenu = nullptr;
    delete FrmLogin;
    FrmLogin = nullptr;
    loginState().reset();
    TDM1::destroy();
    TDM1::create(db);
    FrmMenu = new TFrmMenu();
    FrmMenu->FormShow();  // two sales today: the reopening appends one more
    {
        test::ScriptedDialogs script;  // an empty sale loses nothing: no question
        FrmMenu->FormActivate();
    }
    EXPECT_EQ(empty(), 1);
    ui().CHNaoImprimir->setChecked(true);
    {
        test::ScriptedDialogs script;  // an empty sale loses nothing: no question
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
    }
    EXPECT_EQ(empty(), 1);
}

// The sale on the screen thrown away elsewhere (another station, a new sale
// whose end this screen did not see): F7 never opens its payment form, and
// a finish pressed on its payment form records nothing. Each time the
// operator is told the sale is gone and the screen is on a new sale.
TEST_F(FinishedSale, ASaleGoneIsNeitherReceivedNorFinished) {
    auto throwAway = [&](qint64 sale) {
        Transaction tx(*db);
        db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", sale}});
        db->execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}});
        db->execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
        tx.commit();
    };
    const qint64 first = ringUp(*Currency::parseBR("25,00"));
    throwAway(first);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, saleGoneText(first));
        EXPECT_FALSE(receive([] { ADD_FAILURE() << "the payment form opened on a sale that is gone"; }));
    }
    EXPECT_GT(current(), first);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Codigo = :PAR1"), {{"PAR1", first}}), 0);

    // Gone while its payment form is open.
    const qint64 second = ringUp(*Currency::parseBR("25,00"));
    bool closed = false;
    ASSERT_TRUE(receive([&] {
        typeCash(second, "25,00");
        throwAway(second);
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, saleGoneText(second));
        pressFinish();
        closed = !FrmTroco->isVisible();
    }));
    EXPECT_TRUE(closed) << "the form stayed on a sale that is gone";
    EXPECT_GT(current(), second);
    EXPECT_EQ(receipts(second), 0);
    EXPECT_EQ(finishes(second), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Codigo = :PAR1"), {{"PAR1", second}}), 0);
}

// "Gerar Rascunho": the amount typed on the payment form is not on the
// draft; nothing was paid.
TEST_F(FinishedSale, ADraftCarriesNoPayment) {
    writeStationFile(QStringLiteral("Rascunho.tvk"));
    const qint64 sale = ringUp(*Currency::parseBR("30,00"));
    ASSERT_TRUE(receive([&] {
        typeCash(sale, "30,00");
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        pressFinish();
    }));
    EXPECT_EQ(status(sale), QStringLiteral("Rascunho"));
    EXPECT_EQ(paid(sale), Currency());
}

}  // namespace
