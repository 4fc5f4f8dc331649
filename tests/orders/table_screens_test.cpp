// The tables page of the sale screen without a display: registering the
// current sale on a table (new, joining, refused), opening an empty table and
// choosing a table's tile.
#include "orders/table_screens.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "payment/frm_troco.h"
#include "platform/raw_port.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"
#include "ui_frm_menu.h"

using namespace zv;

namespace {

// Shared by the tests that confirm or cancel a registration, so the scripted answer and the prompt
// it expects stay in step. The wording has to follow the screen's question.
const QString kRegister = QStringLiteral("Você deseja mesmo registrar essa venda como mesa?");

// Runs the real sale screen on top of the station fixture. The tests call the screen's click
// handlers directly, with the dialog answers queued beforehand, then compare the shared DM1
// datasets with what the database holds.
class TablesScreen : public test::SaleStation {
protected:
    // The base set-up comes first because the cashier screen opens on the station it builds. The
    // printer fields can be filled in only after that, since they are children of FrmMenu:
    // Comando2 gets Comando2.prn, and so on.
    void SetUp() override {
        SaleStation::SetUp();
        openCashierScreen();
        // The printers print into files of the print folder.
        for (const char* device : {"Comando", "Comando2", "Comando3", "Comando4", "Comando6"})
            FrmMenu->findChild<QLineEdit*>(QString::fromLatin1(device))
                ->setText(QString::fromLatin1(device) + QStringLiteral(".prn"));
    }
    // Reads the row DM1->Venda stands on, so the result changes when a handler switches sales.
    // Tests keep the value in a local before the action they check.
    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }
    // An item on the current sale, shown in its list.
    void ring(const QString& product) {
        addItem(current(), product, Currency(1), Currency(5));
        // Gives the item a product code equal to its description, so different names count as
        // different products when sales are joined. The update goes by description alone and
        // touches each row with that text, whichever sale holds it.
        db->execute(QStringLiteral("update VendaDados set CodigoProduto = :P where Descricao = :P"),
                    {{"P", product}});
        // The item was written behind the screen's back, so the screen has to query again before
        // its handlers can see it.
        FrmMenu->SQL();
    }
    // The column name is put into the text because a name cannot be bound; the number is bound and
    // compared as stored, so "12" finds a table that "012" would not. The valor5 condition leaves
    // out sales that carry a table number without being a table, such as a receipt by product.
    QVariant tableColumn(const QString& number, const QString& column) {
        return db->scalar(
            QStringLiteral("select %1 from Venda where mesa = :N and valor5 is not null").arg(column),
            {{"N", number}});
    }
};

TEST_F(TablesScreen, RegisteringANewTableThenJoiningItFromAnotherSale) {
    // The answers are queued before the click because the handler runs through its dialogs before
    // it returns.
    test::ScriptedDialogs script;
    ring(QStringLiteral("CHOPP"));
    const qint64 first = current();
    script.answer(DialogButton::Ok, kRegister)
        .answerText(QStringLiteral("012"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("JOÃO"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    FrmMenu->MESAClick();
    // The sale itself became the table: it keeps its code, and the typed "012" was stored in its
    // plain form "12".
    EXPECT_EQ(tableColumn("12", "Codigo").toLongLong(), first);
    EXPECT_EQ(tableColumn("12", "Cliente").toString(), "JOÃO");
    EXPECT_EQ(tableColumn("12", "Status").toString(), "Aberta");
    EXPECT_NE(current(), first);  // a new counter sale follows
    EXPECT_TRUE(DM1->VendaDados.isEmpty());
    EXPECT_TRUE(actionLogLines().contains(
        QStringLiteral("O usuário caixa registrou a comanda: %1 como MESA").arg(first)));

    // The next sale on the same number joins it: no customer asked.
    ring(QStringLiteral("PORCAO"));
    // Taken before the click, because the registration moves the screen on to another sale.
    const qint64 second = current();
    script.answer(DialogButton::Ok, kRegister).answerText(QStringLiteral("12"));
    FrmMenu->MESAClick();
    // CHOPP and PORCAO are different products, so joining leaves two rows on the first sale
    // instead of one summed row.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"), {{"PAR1", first}}),
        2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                    {{"PAR1", second}}),
              0);
    // The joined sale gave its items away, so the screen must not stay on it.
    EXPECT_NE(current(), second);

    // Its tile makes it the current sale again.
    FrmMenu->mesas->load(orders::TableList::Open);
    // Two registrations but a single tile, since the second joined the first. The assertion stops
    // the test here because the click on tile 0 needs a row to act on.
    ASSERT_EQ(DM1->Venda2.recordCount(), 1);
    FrmMenu->mesas->DBCtrlGrid7Click(0);
    EXPECT_EQ(current(), first);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 2);
}

TEST_F(TablesScreen, RegisteringFromTheTablesPageLeavesOneFreshSaleWithItsOwnTotals) {
    Ui::TFrmMenu& u = *FrmMenu->ui;
    test::ScriptedDialogs script;
    ring(QStringLiteral("CHOPP"));
    // Brings the totals to 5,00 first; without that, the 0,00 expected at the end would also hold
    // on a screen that had not refreshed anything.
    FrmMenu->CalcularClick();
    ASSERT_EQ(u.Subtotal->text(), "5,00");
    const qint64 sales = count(QStringLiteral("select count(*) from Venda"));
    // Starts from the tables page so that the return to the code page can be observed.
    u.PageControl2->setCurrentWidget(u.TabSheet7);
    script.answer(DialogButton::Ok, kRegister)
        .answerText(QStringLiteral("7"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("ANA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    // Presses the actual button instead of calling the handler, so its connection is exercised as
    // well.
    FrmMenu->mesas->findChild<QPushButton*>(QStringLiteral("MesaReg"))->click();
    // Back on the code page with the one counter sale the registration
    // started: no question about another.
    EXPECT_EQ(u.PageControl2->currentWidget(), u.TabSheet3);
    // The registered sale stays as the table's row and one fresh sale is added. A result of sales
    // + 2 would mean that changing the page had started a second one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda")), sales + 1);
    EXPECT_EQ(tableColumn("7", "Cliente").toString(), "ANA");
    EXPECT_EQ(u.Label32->text(), "0");
    EXPECT_EQ(u.Subtotal->text(), "0,00");
    EXPECT_EQ(u.DBTotalGeral->text(), "0,00");
}

TEST_F(TablesScreen, RefusalsChangeNothing) {
    test::ScriptedDialogs script;
    // Message boxes are closed without an answer of their own, and their texts are collected for
    // the checks below.
    script.acknowledgeMessages();
    const qint64 sale = current();
    FrmMenu->MESAClick();  // no item
    // Comparing the whole list shows that this was the one message so far. No answer to the
    // registration question is queued, because the refusal comes before it.
    EXPECT_EQ(script.texts(), QStringList{"Nenhum item para indicar na mesa"});

    ring(QStringLiteral("CHOPP"));
    // A number written as a word passes the dialog and fails in the conversion, after the
    // registration was already confirmed.
    script.answer(DialogButton::Ok, kRegister).answerText(QStringLiteral("doze"));
    FrmMenu->MESAClick();
    EXPECT_EQ(script.texts().last(), "'doze' não é um número inteiro válido");
    EXPECT_EQ(current(), sale);
    // No sale has a numeric table value, so the failed conversion left nothing half registered.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where valor5 is not null")), 0);

    script.cancel(kRegister);
    FrmMenu->MESAClick();
    EXPECT_EQ(current(), sale);

    // An empty table on a number in use.
    orders::openEmptyTable(*db, QStringLiteral("7"), QStringLiteral("ANA"), QStringLiteral("caixa"),
                           QStringLiteral("CAIXA 1"));
    // No customer name is queued: a number in use is refused before the name is asked.
    script.answerText(QStringLiteral("7"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"));
    FrmMenu->mesas->SpeedButton22Click();
    EXPECT_EQ(script.texts().last(), "Mesa já aberta");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where mesa = '7'")), 1);

    // A free one becomes the current sale.
    script.answerText(QStringLiteral("8"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("BIA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    FrmMenu->mesas->SpeedButton22Click();
    EXPECT_EQ(DM1->Venda["Mesa"].asString(), "8");
    // The screen keeps the current sale's code a second time, as text. Both have to move to the
    // new table together.
    EXPECT_EQ(FrmMenu->CodigoVendaGuardada, QString::number(current()));
}

}  // namespace

namespace {

TEST_F(TablesScreen, TransferDialogRenumbersTheChosenTableOrRefusesATakenNumber) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 five = orders::openEmptyTable(*db, QStringLiteral("5"), QStringLiteral("ANA"),
                                               QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    orders::openEmptyTable(*db, QStringLiteral("6"), QStringLiteral("BIA"), QStringLiteral("caixa"),
                           QStringLiteral("CAIXA 1"));
    TFrmtransfere dialog(FrmMenu);
    // Called by hand because the dialog is not shown here; it fills DM1->Venda with the list to
    // choose from.
    dialog.FormActivate();
    // Tables 5 and 6 and nothing else: the station's own counter sale is not offered for transfer.
    ASSERT_EQ(DM1->Venda.recordCount(), 2);
    // The dialog works on the row the shared dataset stands on, so this locate is the user's
    // choice of table 5.
    ASSERT_TRUE(DM1->Venda.locate(QStringLiteral("Codigo"), five));
    dialog.findChild<QSpinBox*>(QStringLiteral("SP1"))->setValue(6);
    dialog.Button1Click();
    EXPECT_EQ(script.texts(), QStringList{"Você não pode transferir mesa inteira para mesa já existente"});
    EXPECT_EQ(tableColumn("5", "Codigo").toLongLong(), five);

    dialog.findChild<QSpinBox*>(QStringLiteral("SP1"))->setValue(9);
    dialog.Button1Click();
    // The same sale code now answers to number 9: a transfer renumbers the sale and does not copy
    // it.
    EXPECT_EQ(tableColumn("9", "Codigo").toLongLong(), five);
    EXPECT_EQ(current(), five);
    EXPECT_TRUE(actionLogLines().contains(QStringLiteral("caixa transferiu a mesa 5 para a mesa: 9")));
    // The refusal is at index 0 and this message at index 1. With value() a missing message gives
    // an empty string and a failed comparison instead of an index out of range.
    EXPECT_EQ(script.texts().value(1), QStringLiteral("Mesa 5 transferida para a mesa 9."));
}

TEST_F(TablesScreen, MergeDialogImportsAnotherTabIntoTheCurrentSale) {
    test::ScriptedDialogs script;
    const qint64 giver = orders::openEmptyTable(*db, QStringLiteral("3"), QStringLiteral("ANA"),
                                                QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    // The last argument is the line's total, not a unit price: two units at 12,00 together give
    // the receiver a total of 12,00 below, not 24,00.
    addItem(giver, QStringLiteral("SUCO"), Currency(2), Currency(12));
    const qint64 receiver = current();
    TFrmUnirComandas dialog(FrmMenu->orderHooks(), FrmMenu);
    dialog.FormShow();
    dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("3"));
    dialog.SpeedButton1Click();
    ASSERT_EQ(dialog.VendaMesas.recordCount(), 1);
    // After an import the dialog asks whether to take another table. Cancelling that question ends
    // the round after one import.
    script.answer(DialogButton::Ok, QStringLiteral("Deseja importar os itens dessa comanda"))
        .cancel(QStringLiteral("Deseja importar mais uma mesa?"));
    dialog.SpeedUnirClick();
    // The giving tab is deleted once its items have moved, while the receiving sale stays current.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where codigo = :PAR1"), {{"PAR1", giver}}), 0);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 1);
    EXPECT_EQ(DM1->Venda["TotalGeral"].asCurrency(), Currency(12));
    EXPECT_EQ(current(), receiver);
}

TEST_F(TablesScreen, TokensAreNumberedListedFoundAndRedeemed) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ring(QStringLiteral("CHOPP"));
    const qint64 sale = current();
    // The token tickets go to the ticket printer, chosen in the print dialog.
    FrmMenu->findChild<QLineEdit*>(QStringLiteral("Comando"))->setText(QStringLiteral("Fichas.txt"));
    script.answer(DialogButton::Ok, QStringLiteral("Confirma essa venda como ficha?"))
        .answerText(QStringLiteral("Impressora de tickets (Fichas.txt)"), DialogButton::Ok,
                    QStringLiteral("Imprimir as fichas em:"));
    // Then the receive: the payment form opens on the sale.
    bool paymentShown = false;
    // The click returns only after the payment form has closed, so the check is queued beforehand
    // and runs from the event loop while the form is open. Rejecting the form lets the click
    // return; if there is no form, paymentShown stays false and the test fails without a crash.
    QTimer::singleShot(0, [&] {
        paymentShown = FrmTroco && FrmTroco->isVisible();
        if (FrmTroco) FrmTroco->reject();
    });
    FrmMenu->SpeedButton36Click();
    EXPECT_TRUE(paymentShown);
    QFile printed(rawPrintFolder() + QStringLiteral("/Fichas.txt"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // The line breaks on both sides show that the product name is printed on a line of its own.
    EXPECT_TRUE(printed.readAll().contains("\r\nCHOPP\r\n"));
    const QString number =
        db->scalar(QStringLiteral("select NumFicha from VendaDados where codigovenda = :PAR1"),
                   {{"PAR1", sale}})
            .toString();
    // The number was given while the tickets were made, and it stays although the payment form was
    // rejected.
    EXPECT_FALSE(number.isEmpty());

    TFrameFichas& page = *FrmMenu->fichas;
    page.TabFichasShow();
    EXPECT_EQ(page.VendaDadosFicha.recordCount(), 1);
    // A letter in front of the real number gives a text that matches no token, whatever number was
    // assigned.
    page.findChild<QLineEdit*>(QStringLiteral("EdtFicha"))->setText(QStringLiteral("x") + number);
    page.Image42Click();
    EXPECT_EQ(script.texts().last(), "Nenhuma ficha encontrada com esse número");
    page.findChild<QLineEdit*>(QStringLiteral("EdtFicha"))->setText(number);
    page.Image42Click();
    ASSERT_EQ(page.VendaDadosFicha.recordCount(), 1);
    script.answer(DialogButton::Ok, QStringLiteral("Confirma a baixa dessa ficha?"));
    page.Button12Click();
    // A redeemed token leaves the page's list, but its row stays in the database with the status
    // checked next.
    EXPECT_EQ(page.VendaDadosFicha.recordCount(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("select StatusFicha from VendaDados where codigovenda = :PAR1"),
                         {{"PAR1", sale}})
                  .toString(),
              "Concluido");
}

}  // namespace

namespace {

TEST_F(TablesScreen, DeletingATableNeedsTheRightOrAnApprovingPassword) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 counter = current();
    FrmMenu->TabSheet7Show();  // remembers the counter sale
    const qint64 table = orders::openEmptyTable(*db, QStringLiteral("12"), QStringLiteral("ANA"),
                                                QStringLiteral("caixa"), QStringLiteral("CAIXA 1"));
    // The table was opened directly on the database, so the list must be loaded before its tile
    // can be chosen.
    FrmMenu->mesas->load(orders::TableList::Open);
    FrmMenu->mesas->DBCtrlGrid7Click(0);
    ASSERT_EQ(current(), table);

    // caixa may not delete: a wrong password refuses, the attempt is recorded.
    script.answerText(QStringLiteral("1234"), DialogButton::Ok, QStringLiteral("Senha"));
    // The refusal comes from the password alone; no answer to the delete question is queued for
    // this attempt.
    FrmMenu->mesas->SpeedDeletarMesaClick();
    EXPECT_EQ(script.texts().last(), "Você não pode mais excluir itens já impressos.");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where codigo = :PAR1"), {{"PAR1", table}}), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico = :H"),
                    {{"H", QStringLiteral("O USUÁRIO: caixa Tentou excluir a mesa: 12 do cliente ANA")}}),
              1);

    // The manager's password approves; the counter sale comes back.
    script.answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("Senha"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a mesa 12 do cliente ANA?"));
    FrmMenu->mesas->SpeedDeletarMesaClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where codigo = :PAR1"), {{"PAR1", table}}), 0);
    // The sale remembered when the tables page was shown becomes current again, since the one on
    // screen no longer exists.
    EXPECT_EQ(current(), counter);
    EXPECT_TRUE(DM1->Venda2.isEmpty());
}

}  // namespace
