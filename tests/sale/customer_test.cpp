// The customer side of the sale on the main screen: the prepaid card lookup,
// the customer name typed by hand, the token, the register guard, and the
// buttons that only open another screen.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "item_station.h"
#include "platform/dataset_navigator.h"
#include "sale/customer.h"
#include "sale/frm_cardapio.h"
#include "sale/frm_ean.h"
#include "sale/frm_impresso.h"
#include "support/dialog_script.h"
#include "tools/frm_consulta_preco.h"
#include "tools/lot_grid.h"
#include "ui_frm_cardapio.h"
#include "ui_frm_impresso.h"
#include "ui_frm_menu.h"

using namespace zv;
using test::money;

namespace {

const QString kNotFound = QStringLiteral("Cartão não localizado");
const QString kNotOpen = QStringLiteral("Caixa não aberto");

// Fixture for the tests below: each gets its own main screen on top of the item station. Clicks
// and keys go in through the screen, while the results are mostly read back from the database, so
// a check sees what was stored and not just what a widget shows.
class CustomerScreen : public test::ItemStation {
protected:
    void SetUp() override {
        ItemStation::SetUp();
        FrmMenu = new TFrmMenu();
        // Lives only until SetUp returns, so a test body starts without it and sets up its own
        // script.
        test::ScriptedDialogs script;
        FrmMenu->FormShow();
    }

    void TearDown() override {
        // Most tests never create these two screens, and deleting a null pointer does nothing.
        // Setting them back to null keeps the next TearDown from deleting the same object twice.
        delete FrmImpresso;
        FrmImpresso = nullptr;
        delete FrmCardapio;
        FrmCardapio = nullptr;
        ItemStation::TearDown();
    }

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }

    void card(const QString& number, const char* credit, const QString& holder) {
        db->insert(QStringLiteral("CartoesPDV"), {{"NumeroCartao", number},
                                                  {"Valor", QVariant::fromValue(money(credit))},
                                                  {"NomeCliente", holder}});
    }

    // Reads one column of the current sale straight from the table. The column name is pasted into
    // the SQL because a name cannot be bound, so pass only literals. A null value comes back as an
    // empty string, so a check against QString() accepts both.
    QString saleColumn(const char* column) {
        return db
            ->scalar(QStringLiteral("select %1 from Venda where codigo = :PAR1").arg(QLatin1String(column)),
                     {{"PAR1", saleCode()}})
            .toString();
    }

    void closeRegister() {
        // Has no where clause, so every register row is closed. The update bypasses DM1, which is
        // why its register query is opened again right after.
        db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    }

    // Closes the next modal window once it is up, and says which it was.
    void closeNextModal(QString* title) {
        // Call this before the click that opens the window: a modal window holds the click until
        // it closes, and the zero timer fires inside that window's event loop. The title is
        // written through the pointer, so the string must outlive the timer. With no modal window
        // up it stays empty, and the caller's comparison fails.
        QTimer::singleShot(0, [title] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                *title = w->windowTitle();
                w->close();
            }
        });
    }
};

TEST_F(CustomerScreen, ACardFoundIsSelectedAndShownAndOneNotFoundDropsTheSelection) {
    card(QStringLiteral("1001"), "50", QStringLiteral("MARIA"));
    ui().EdtNumCartao->setText(QStringLiteral("1001"));
    {
        // No answer is scripted, because a card that is found must raise no message at all.
        test::ScriptedDialogs script;
        FrmMenu->EdtNumCartaoKeyDown(Qt::Key_Return);
        EXPECT_TRUE(script.shown().isEmpty());
    }
    ASSERT_TRUE(DM1->TabCartoesPDV.isOpen());
    EXPECT_EQ(DM1->TabCartoesPDV["Valor"].asCurrency(), money("50"));
    EXPECT_TRUE(ui().EdtNumCartao->text().isEmpty());
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    EXPECT_EQ(ui().NumCartao->text(), QStringLiteral("1001"));
    EXPECT_EQ(ui().ClienteCartao->text(), QStringLiteral("MARIA"));
    EXPECT_EQ(ui().CreditoCartao->text(), QStringLiteral("50,00"));

    // The first card is still selected here, so the checks below prove that a failed search drops
    // it. This search goes through the button, the first one through Enter.
    ui().EdtNumCartao->setText(QStringLiteral("9999"));
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmMenu->ButBuscaCartaoClick();
        EXPECT_EQ(script.texts(), QStringList{kNotFound});
    }
    EXPECT_FALSE(DM1->TabCartoesPDV.isOpen());
    EXPECT_TRUE(ui().EdtNumCartao->text().isEmpty());
    EXPECT_TRUE(ui().NumCartao->text().isEmpty());
}

TEST_F(CustomerScreen, TheCardNumberIsMatchedExactlyAndBoundAsAValue) {
    card(QStringLiteral("2001"), "10", QStringLiteral("ANA"));
    card(QStringLiteral("2002"), "20", QStringLiteral("BIA"));
    // As a LIKE pattern this number would also fit 2001, which makes it a useful neighbour for the
    // other two cards.
    card(QStringLiteral("20%1"), "30", QStringLiteral("CIDA"));
    // Wildcards of a pattern select no other customer's card.
    for (const char* typed : {"200_", "%2", "%", "_", "2%", "20%", "200", ""}) {
        EXPECT_FALSE(selectPrepaidCard(DM1->TabCartoesPDV, QString::fromUtf8(typed))) << typed;
        EXPECT_FALSE(DM1->TabCartoesPDV.isOpen()) << typed;
    }
    // Spaces around the number are ignored: " 2002 " finds 2002, and only that one row.
    EXPECT_TRUE(selectPrepaidCard(DM1->TabCartoesPDV, QStringLiteral(" 2002 ")));
    EXPECT_EQ(DM1->TabCartoesPDV.recordCount(), 1);
    EXPECT_EQ(DM1->TabCartoesPDV["NomeCliente"].asString(), QStringLiteral("BIA"));
    // A card whose number holds a '%' is found by that number only.
    EXPECT_TRUE(selectPrepaidCard(DM1->TabCartoesPDV, QStringLiteral("20%1")));
    // ANA here would mean the number was used as a pattern and matched 2001.
    EXPECT_EQ(DM1->TabCartoesPDV["NomeCliente"].asString(), QStringLiteral("CIDA"));
    // A quote typed in the number is only a character of the value.
    EXPECT_FALSE(selectPrepaidCard(DM1->TabCartoesPDV, QStringLiteral("' or '1'='1")));
    EXPECT_FALSE(DM1->TabCartoesPDV.isOpen());
    // The three cards inserted above are all still there after the quoted input.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CartoesPDV")), 3);
}

TEST_F(CustomerScreen, TheCustomerNameIsTypedIntoTheSaleAndCancelEmptiesIt) {
    db->insert(QStringLiteral("Cli_fornec"), {{"Nome", QStringLiteral("JOSE")}});
    // Counted before the name is typed, to show later that typing it added no customer.
    const qint64 customers = count(QStringLiteral("select count(*) from Cli_fornec"));
    DM1->CadCliFornec.open();
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("JOSE"), DialogButton::Ok,
                          QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."));
        FrmMenu->SpeedIndicarClick();
    }
    EXPECT_EQ(saleColumn("Cliente"), QStringLiteral("JOSE"));
    // JOSE is also a registered customer, and the customer list must stand on his record after the
    // name is typed.
    EXPECT_EQ(DM1->CadCliFornec["Nome"].asString(), QStringLiteral("JOSE"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cli_fornec")), customers);
    {
        test::ScriptedDialogs script;
        // The sale already holds JOSE, so cancelling has to overwrite the name, not merely leave
        // it alone. This time the menu action is used instead of the button.
        script.cancel();
        ui().IndicarCliente1->trigger();
    }
    EXPECT_EQ(saleColumn("Cliente"), QString());
}

TEST_F(CustomerScreen, TokensAreAppendedToTheNoteWithNothingBetween) {
    db->execute(QStringLiteral("update Venda set Observacao = 'SEM CEBOLA' where codigo = :PAR1"),
                {{"PAR1", saleCode()}});
    // The note was written directly to the table, so Venda must reload its row before a token is
    // appended to it.
    DM1->Venda.requery();
    QStringList answers{QStringLiteral("12"), QStringLiteral("0")};
    // Each click takes one answer, in order, and takeFirst must not run on an empty list, so two
    // clicks need exactly two answers. The list is captured by reference and is valid only during
    // this test.
    FrmMenu->tokenPrompt = [&answers] { return answers.takeFirst(); };
    ui().Button6->click();
    ui().Button6->click();
    // "SEM CEBOLA" gains "->TOKEN: 12" and then "->TOKEN: 0": the existing note is kept, and 0
    // counts as a token like any other.
    EXPECT_EQ(saleColumn("Observacao"), QStringLiteral("SEM CEBOLA->TOKEN: 12->TOKEN: 0"));
}

TEST_F(CustomerScreen, WithoutAnOpenRegisterNothingChanges) {
    // The card exists, so a selection that stays closed at the end is due to the register and not
    // to a failed search.
    card(QStringLiteral("1001"), "50", QStringLiteral("MARIA"));
    closeRegister();
    FrmMenu->tokenPrompt = [] {
        // The register has to be checked before the prompt; asking for a token at all fails the
        // test.
        ADD_FAILURE() << "token asked";
        return QString();
    };
    const QString customer = saleColumn("Cliente");
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ui().EdtNumCartao->setText(QStringLiteral("1001"));
    FrmMenu->ButBuscaCartaoClick();
    FrmMenu->SpeedIndicarClick();
    FrmMenu->Button6Click();
    FrmMenu->ReiniciaClick();
    FrmMenu->ButPrevendaClick();
    FrmMenu->ItensAlterarClick();
    // Six calls, six messages: each action reports the closed register exactly once and shows
    // nothing else.
    EXPECT_EQ(script.texts(), QStringList(6, kNotOpen));
    EXPECT_FALSE(DM1->TabCartoesPDV.isOpen());
    EXPECT_EQ(saleColumn("Cliente"), customer);
}

// "Importar pré-venda": the list of pre-sales.
TEST_F(CustomerScreen, ThePreSaleButtonOpensThePreSaleList) {
    QString title;
    closeNextModal(&title);
    ui().ButPrevenda->click();
    EXPECT_EQ(title, QStringLiteral("Importar pré-venda"));
}

// "[F11] Clientes...", "[F11] Alterar cliente na venda", F11: the customer dialog.
TEST_F(CustomerScreen, TheCustomerButtonsOpenTheCustomerDialog) {
    for (QPushButton* b : {ui().Reinicia, ui().Reinicia2, ui().BtnF11}) {
        // Declared inside the loop so that a button that opens nothing cannot pass with the title
        // left by the previous one.
        QString title;
        closeNextModal(&title);
        b->click();
        EXPECT_EQ(title, QStringLiteral("Busca de clientes"));
    }
}

TEST_F(CustomerScreen, TheTicketHeaderEditorSavesTheLinesItShows) {
    // The form must exist before the button is clicked. It outlives its modal run, so the fields
    // are edited directly below, and TearDown deletes it.
    FrmImpresso = new TFrmImpresso();
    QString title;
    closeNextModal(&title);
    ui().SpeedButton11->click();
    EXPECT_EQ(title, QStringLiteral("Configurar Impresso"));
    // A line typed and saved with the navigator reaches the table.
    FrmImpresso->ui->DBEdit3->clear();
    QTest::keyClicks(FrmImpresso->ui->DBEdit3, QStringLiteral("RUA A, 10"));
    EXPECT_EQ(FrmImpresso->ui->DBEdit3->text(), QStringLiteral("RUA A, 10"));
    FrmImpresso->ui->DBNavigator1->run(DatasetNavigator::Post);
    EXPECT_EQ(db->scalar(QStringLiteral("select Linha3 from Impresso")).toString(),
              QStringLiteral("RUA A, 10"));
    // One typed and not saved is kept when the window closes.
    FrmImpresso->ui->DBEdit17->setText(QString());
    QTest::keyClicks(FrmImpresso->ui->DBEdit17, QStringLiteral("VOLTE SEMPRE"));
    // Zero is QDialog::Rejected, yet the pending line must still be stored.
    FrmImpresso->done(0);
    EXPECT_EQ(db->scalar(QStringLiteral("select Linha17 from Impresso")).toString(),
              QStringLiteral("VOLTE SEMPRE"));
}

TEST_F(CustomerScreen, TheItemListEditorOpensWithTheRegisterOpenAndSavesEachChange) {
    addProduct(QStringLiteral("1"), QStringLiteral("BOLO"), "5");
    FrmCardapio = new TFrmCardapio();
    QString title;
    closeNextModal(&title);
    ui().ItensAlterar->click();
    EXPECT_EQ(title, QStringLiteral("Controle de itens"));
    QAbstractItemModel* model = FrmCardapio->ui->DBGrid1->model();
    ASSERT_GT(model->rowCount(), 0);
    // Finds the product by the name in the first column, so the test does not depend on row order.
    // If it is missing the loop ends at rowCount, and the ASSERT stops the test before an invalid
    // index is used.
    int row = 0;
    while (row < model->rowCount() && model->index(row, 0).data().toString() != QStringLiteral("BOLO")) ++row;
    ASSERT_LT(row, model->rowCount());
    // Column 1 edits Somar. No separate save follows, so setData alone has to reach the table.
    EXPECT_TRUE(model->setData(model->index(row, 1), QStringLiteral("S")));
    EXPECT_EQ(db->scalar(QStringLiteral("select Somar from Cad_prod where Descricao = 'BOLO'")).toString(),
              QStringLiteral("S"));
}

TEST_F(CustomerScreen, TheScaleLabelButtonOpensTheSplitter) {
    EAN = new TEAN();
    QString title;
    closeNextModal(&title);
    ui().ButEAN->click();
    EXPECT_EQ(title, EAN->windowTitle());
    // Two empty titles would also compare equal, so this rules out a window that never opened.
    EXPECT_FALSE(title.isEmpty());
    // TearDown does not cover this form, so the test deletes it itself.
    delete EAN;
    EAN = nullptr;
}

}  // namespace

namespace {

TEST_F(CustomerScreen, ACodeWithLotsOpensTheLotGridAndItsTotalIsTheQuantity) {
    const qint64 shirt = addProduct(QStringLiteral("7890000000777"), QStringLiteral("CAMISETA"), "30");
    addProduct(QStringLiteral("7890000000888"), QStringLiteral("MEIA"), "5");
    db->insert(
        QStringLiteral("lotes"),
        {{"IDProduto", shirt}, {"Lote", QStringLiteral("P")}, {"Quant", QVariant::fromValue(Currency(2))}});
    QStringList shown;
    // The hook plays the user on the lot grid: column 0 holds the lot name, column 1 the pieces,
    // and Button1Click is OK.
    FrmMenu->lotGridHook = [&shown](TFrmGrade& grade) {
        shown << grade.ST1->item(0, 0)->text();
        grade.ST1->item(0, 1)->setText(QStringLiteral("3"));
        grade.Button1Click();
    };
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    QTest::keyClicks(ui().DBEdit6, QStringLiteral("7890000000777"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
    EXPECT_EQ(shown, QStringList{QStringLiteral("P")});
    // The quantity is the 3 pieces typed, not the 2 stored in the lot's Quant.
    EXPECT_EQ(ui().DBEdit8->text(), QStringLiteral("3"));
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit8);
    // A product without lots never shows the grid.
    FrmMenu->focusField(ui().DBEdit6);
    ui().DBEdit6->clear();
    QTest::keyClicks(ui().DBEdit6, QStringLiteral("7890000000888"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
    // Still one entry, so the hook did not run for the second product.
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace

namespace {

// OK in the lot grid with a piece count that is not a number: the window
// says so and stays; closing it hands nothing over, not the total reached
// before the bad cell.
TEST_F(CustomerScreen, ALotGridWithACellThatIsNoNumberHandsNoQuantity) {
    const qint64 shirt = addProduct(QStringLiteral("7890000000777"), QStringLiteral("CAMISETA"), "30");
    for (const char* lote : {"M", "P"})
        db->insert(QStringLiteral("lotes"), {{"IDProduto", shirt},
                                             {"Lote", QString::fromLatin1(lote)},
                                             {"Quant", QVariant::fromValue(Currency(2))}});
    bool stayedOpen = false;
    FrmMenu->lotGridHook = [&stayedOpen](TFrmGrade& grade) {
        // The good cell comes first: a total summed up to the bad cell would be 2, which differs
        // from the 1 expected in the quantity field at the end.
        grade.ST1->item(0, 1)->setText(QStringLiteral("2"));
        grade.ST1->item(1, 1)->setText(QStringLiteral("dois"));
        grade.Button1Click();
        // Must be read before reject(), which sets a result of its own.
        stayedOpen = grade.result() != QDialog::Accepted;
        grade.reject();  // the close box
    };
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    QTest::keyClicks(ui().DBEdit6, QStringLiteral("7890000000777"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
    EXPECT_EQ(ui().DBEdit8->text(), QStringLiteral("1"));  // the default quantity, untouched
}

// A price lookup in the middle of an entry searches the shared product list;
// Enter still sells the product of the code typed.
TEST_F(CustomerScreen, APriceLookupDuringAnEntryDoesNotChangeTheProductSold) {
    addProduct(QStringLiteral("7890000000777"), QStringLiteral("CAMISETA"), "30");
    addProduct(QStringLiteral("7890000000888"), QStringLiteral("MEIA"), "5");
    test::ScriptedDialogs script;
    QTest::keyClicks(ui().DBEdit6, QStringLiteral("7890000000777"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
    // The entry is now half done: the code has been accepted and the quantity is waiting for
    // Enter.
    ASSERT_EQ(FrmMenu->focusedField(), ui().DBEdit8);
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* lookup = qobject_cast<TFrmConsultaPreco*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        // This is the lookup window's own field, not the code field of the main screen.
        lookup->DBEdit6->setText(QStringLiteral("MEIA"));
        lookup->Image31Click();
        shown = lookup->LbPreco->text();
        lookup->reject();
    });
    ui().Consultadepreos1->trigger();
    EXPECT_EQ(shown, QStringLiteral("5,00"));
    // Enter acts on the quantity field, so focus is put back there after the lookup closes.
    FrmMenu->focusField(ui().DBEdit8);
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].descricao, QStringLiteral("CAMISETA"));
    // One piece of CAMISETA at 30,00. A total of 5,00 would mean that the product looked up had
    // been sold instead.
    EXPECT_EQ(rs[0].total, money("30,00"));
}

}  // namespace
