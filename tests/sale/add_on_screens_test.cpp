// The add-on, command and flavour dialogs driven through their handlers, as
// the operator's touches and keys run them, on the current sale's item.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "item_station.h"
#include "platform/db/dataset.h"
#include "sale/frm_adicionais.h"
#include "sale/frm_codigos.h"
#include "sale/frm_comandos.h"
#include "sale/item_additions.h"
#include "station/station_settings.h"
#include "support/dialog_script.h"
#include "ui_frm_adicionail.h"
#include "ui_frm_adicionais.h"
#include "ui_frm_adicionais_diretos.h"
#include "ui_frm_codigos.h"
#include "ui_frm_comandos.h"

using namespace zv;
using test::money;

namespace {

class AddOnScreens : public test::ItemStation {
protected:
    // Comandos is emptied after the base set-up, so the rows, counts and order numbers that the
    // command tests check come from their own inserts.
    void SetUp() override {
        ItemStation::SetUp();
        db->execute(QStringLiteral("delete from Comandos"));
    }

    // An item of `product` in the current sale, made current in the list.
    qint64 addItem(qint64 product, const char* quant, const char* unit) {
        // The row goes straight into the table, so its total is worked out here: 2 at 10,00 is
        // stored as 20,00.
        const qint64 id = db->insert(QStringLiteral("VendaDados"),
                                     {{"CodigoVenda", saleCode()},
                                      {"CodigoProduto", QString::number(product)},
                                      {"Descricao", QStringLiteral("ITEM")},
                                      {"Quant", QVariant::fromValue(money(quant))},
                                      {"ValorUnit", QVariant::fromValue(money(unit))},
                                      {"ValorTotal", QVariant::fromValue(money(quant) * money(unit))},
                                      {"Data", QDateTime::currentDateTime()}})
                              .toLongLong();
        // The list must be read again before locate can find the new row. The dialogs then work on
        // the record that locate makes current.
        sale->reload();
        // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
        // that returns void.
        EXPECT_TRUE(DM1->VendaDados.locate(QStringLiteral("CodigoItem"), id));
        return id;
    }

    // Asks the database and not the loaded list, so a test sees what a dialog stored and not just
    // what it shows.
    Currency itemTotal(qint64 id) {
        return Currency::fromDouble(db->scalar(QStringLiteral("select ValorTotal from VendaDados where "
                                                              "CodigoItem = :PAR1"),
                                               {{"PAR1", id}})
                                        .toDouble());
    }

    // Returns the first row with exactly this text, or -1. Every row needs an item in that column,
    // since the cell is dereferenced unchecked.
    static int rowOf(QTableWidget* t, int column, const QString& text) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, column)->text() == text) return r;
        return -1;
    }
};

TEST_F(AddOnScreens, GroupDialogChoosesCountsAndStoresThem) {
    // QTDReal is the quantity that the dialog shows in LbQtd. The pizza has no Grupo, so the grid
    // lists just the two products of ADICIONAIS.
    const qint64 pizza = addProduct(QStringLiteral("500"), QStringLiteral("PIZZA G"), "30,00", "0",
                                    {{"QTDReal", QVariant::fromValue(Currency(2))}});
    addProduct(QStringLiteral("501"), QStringLiteral("BACON"), "4,00", "0",
               {{"Grupo", QStringLiteral("ADICIONAIS")}});
    addProduct(QStringLiteral("502"), QStringLiteral("CHEDDAR"), "3,00", "0",
               {{"Grupo", QStringLiteral("ADICIONAIS")}});
    // The item must exist and be current before prepare, which takes no item and works on the
    // current one.
    const qint64 id = addItem(pizza, "1", "30,00");

    TFrmAdicionail dialog;
    ASSERT_TRUE(dialog.prepare());
    QTableWidget* grid = dialog.ui->DBGrid1;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(dialog.ui->LbQtd->text(), "2");
    EXPECT_EQ(dialog.ui->LbFinal->text(), "30,00");

    dialog.ui->Edit1->setText(QStringLiteral("bac"));
    // setText sends no key event, so the handler is called by hand. It narrows the two rows to
    // BACON, whatever the case of the letters typed.
    dialog.Edit1KeyUp();
    ASSERT_EQ(grid->rowCount(), 1);
    // The filter has changed the rows, so the current cell is set again for the key press to act
    // on BACON.
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Space);  // selects BACON
    // Selecting the row counts one unit, and this raises it to two: 2 × 4,00 = 8, and 30,00 + 8,00
    // = 38,00 in LbFinal. Nothing is stored until Return.
    dialog.Cima2Click();                   // 2 units
    EXPECT_EQ(grid->item(0, 0)->text(), "*");
    EXPECT_EQ(grid->item(0, 4)->text(), "2");
    EXPECT_EQ(dialog.ui->LbSoma->text(), "2");
    EXPECT_EQ(dialog.ui->LbValor->text(), "8");
    EXPECT_EQ(dialog.ui->LbFinal->text(), "38,00");

    QTest::keyClick(grid, Qt::Key_Return);  // OK
    EXPECT_EQ(itemTotal(id), money("38,00"));
    EXPECT_EQ(dialog.choice().units(), 0) << "the choice is cleared";
}

TEST_F(AddOnScreens, ProductListHonoursTheMaximumAndTheOptions) {
    const qint64 lanche = addProduct(QStringLiteral("600"), QStringLiteral("LANCHE"), "10,00");
    // The add-ons of this dialog are the product's own rows, tied to it by CodigoItem with the
    // type Venda, and not the products of a group.
    for (auto [name, price] : {std::pair{"OVO", 2.0}, {"SALADA", 1.5}, {"QUEIJO", 3.0}})
        db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", lanche},
                                                       {"Tipo", QStringLiteral("Venda")},
                                                       {"Descricao", QString::fromUtf8(name)},
                                                       {"Quant", 1.0},
                                                       {"ValorUnit", price}});
    const qint64 id = addItem(lanche, "2", "10,00");
    // This station file sets how many add-ons may be chosen. It has to be written before prepare,
    // which shows the number in QTD.
    station::writeValue(flavourCountFile(), QStringLiteral("2"));

    TFrmAdicionais dialog;
    dialog.withValue = true;
    ASSERT_TRUE(dialog.prepare());
    QTableWidget* grid = dialog.ui->DBGrid1;
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(dialog.ui->QTD->text(), "2");
    // Rows are looked up by name, so the test does not depend on the order in which the grid lists
    // them.
    for (const char* name : {"OVO", "QUEIJO"}) {
        grid->setCurrentCell(rowOf(grid, 1, QString::fromUtf8(name)), 1);
        dialog.DBGrid1DblClick();
    }
    {
        // The script must exist before the double click, because the message opens inside the
        // handler and waits there for its answer.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Quantidade máxima de itens atingida"));
        grid->setCurrentCell(rowOf(grid, 1, QStringLiteral("SALADA")), 1);
        dialog.DBGrid1DblClick();
    }
    // The refused SALADA is not counted and does not push out an earlier choice.
    EXPECT_EQ(dialog.ui->QTD2->text(), "2");
    dialog.Button1Click();
    // Unit price + 2,00 + 3,00 = 15,00; total = 2 × 15,00.
    EXPECT_EQ(itemTotal(id), money("30,00"));
    // One row is kept for each add-on chosen, not for each unit of the item, which has a quantity
    // of 2.
    EXPECT_EQ(itemAdditions(id).size(), 2u);
}

// A touch counter has no double click to spare: one touch on an add-on
// ticks it, a second takes it off again, in both add-on dialogs.
TEST_F(AddOnScreens, OneTouchTicksAnAddOnAndASecondTakesItOff) {
    // One product serves both dialogs: its own Venda row feeds the first, and the ADICIONAIS
    // product below feeds the group dialog.
    const qint64 lanche = addProduct(QStringLiteral("610"), QStringLiteral("LANCHE"), "10,00",
                                     "0", {{"QTDReal", QVariant::fromValue(Currency(1))}});
    db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", lanche},
                                                   {"Tipo", QStringLiteral("Venda")},
                                                   {"Descricao", QStringLiteral("BACON EXTRA")},
                                                   {"Quant", 1.0},
                                                   {"ValorUnit", 4.0}});
    addProduct(QStringLiteral("611"), QStringLiteral("CHEDDAR"), "3,00", "0",
               {{"Grupo", QStringLiteral("ADICIONAIS")}});
    const qint64 id = addItem(lanche, "1", "10,00");
    // The click goes to the viewport, because that is where a table takes its mouse events and
    // what visualRect measures from.
    auto touch = [](QTableWidget* grid, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    {
        TFrmAdicionais list;
        list.withValue = true;
        ASSERT_TRUE(list.prepare());
        // Shown for real, unlike in the tests that call the handlers, since the touch needs a grid
        // that has been laid out.
        list.show();
        ASSERT_EQ(list.ui->DBGrid1->rowCount(), 1);
        touch(list.ui->DBGrid1, 0);
        EXPECT_EQ(list.ui->QTD2->text(), "1");
        touch(list.ui->DBGrid1, 0);
        EXPECT_EQ(list.ui->QTD2->text(), "0") << "a second touch takes it off";
        // A third touch ticks it again, so the item is stored with the add-on: 10,00 + 4,00 =
        // 14,00.
        touch(list.ui->DBGrid1, 0);
        list.Button1Click();
        EXPECT_EQ(itemTotal(id), money("14,00"));
    }
    {
        TFrmAdicionail group;
        ASSERT_TRUE(group.prepare());
        group.show();
        ASSERT_EQ(group.ui->DBGrid1->rowCount(), 1);
        // This dialog is never confirmed, so its touches are checked by the mark in column 0
        // alone.
        touch(group.ui->DBGrid1, 0);
        EXPECT_EQ(group.ui->DBGrid1->item(0, 0)->text(), "*");
        touch(group.ui->DBGrid1, 0);
        EXPECT_EQ(group.ui->DBGrid1->item(0, 0)->text(), "");
    }
}

TEST_F(AddOnScreens, AdditionsGridRemovesTheSelectedRow) {
    // The item starts at 2 × 24,00 = 48,00, the figure that the removal is taken from.
    const qint64 id = addItem(1, "2", "24,00");
    // The first character of the name picks the type: "2 BACON" gets A and "SEM CEBOLA" gets R.
    // Ordered by type, the bacon stands in row 0, the one deleted below.
    for (auto [name, total] : {std::pair{"2 BACON", "8,00"}, {"SEM CEBOLA", "0,00"}})
        db->insert(QStringLiteral("TempAdicional"),
                   {{"IDVendaDados", id},
                    {"Descricao", QString::fromUtf8(name)},
                    {"Quant", 1.0},
                    {"ValorUnit", QVariant::fromValue(money(total))},
                    {"ValorTotal", QVariant::fromValue(money(total))},
                    {"Tipo", QString::fromLatin1(name[0] == '2' ? "A" : "R")}});
    TFrmAdicionaisDiretos grid(id);
    ASSERT_EQ(grid.ui->DBGrid1->rowCount(), 2);
    EXPECT_EQ(grid.ui->DBGrid1->item(0, 4)->text(), "A") << "ordered by type";
    grid.ui->DBGrid1->setCurrentCell(0, 0);
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Deseja excluir esse item?"));
    grid.OKClick();
    EXPECT_EQ(grid.ui->DBGrid1->rowCount(), 1);
    // Removing the row also takes its value off the item: 48,00 − 8,00 = 40,00.
    EXPECT_EQ(itemTotal(id), money("40,00"));
}

TEST_F(AddOnScreens, CommandsDialogPutsTheSelectionIntoTheItem) {
    for (auto [c, v, o] :
         {std::tuple{"SEM CEBOLA", "0,00", 1}, {"EMBALAGEM", "2,00", 2}, {"GELO", "1,00", 3}})
        db->insert(
            QStringLiteral("Comandos"),
            {{"Comando", QString::fromUtf8(c)}, {"Valor", QVariant::fromValue(money(v))}, {"Ordenacao", o}});
    const qint64 id = addItem(1, "1", "10,00");
    // The flag lives in a station file and not in the dialog, so it is cleared first for the box
    // to start unticked.
    station::removeFlag(additionRowsFile());

    TFrmComandos dialog;
    dialog.FormShow();
    EXPECT_TRUE(dialog.commandsReadOnly()) << "the operator may not edit the commands";
    EXPECT_FALSE(dialog.ui->DBGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    QTableWidget* grid = dialog.ui->DBGrid1;
    ASSERT_EQ(grid->rowCount(), 3);
    // No cell is set beforehand: the key relies on FormShow having made the first row current, and
    // Key_Down then moves on to EMBALAGEM.
    QTest::keyClick(grid, Qt::Key_Space);  // SEM CEBOLA
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Space);  // EMBALAGEM
    ASSERT_EQ(dialog.selected().size(), 2u);

    // A click writes or removes the flag at once, without waiting for OK. The second click puts it
    // back to off, so the Return below runs without it.
    dialog.ui->CheckBox2->click();  // "Lançar nos comandos adicionais"
    EXPECT_TRUE(station::flag(additionRowsFile()));
    dialog.ui->CheckBox2->click();
    EXPECT_FALSE(station::flag(additionRowsFile()));

    QTest::keyClick(grid, Qt::Key_Return);
    // SEM CEBOLA adds nothing and EMBALAGEM adds 2,00, so 10,00 becomes 12,00.
    EXPECT_EQ(itemTotal(id), money("12,00"));
    // Each chosen command is appended to ClassFiscal after a space and a carriage return, the
    // first one included. GELO was not chosen and is absent.
    EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where CodigoItem = :PAR1"),
                         {{"PAR1", id}})
                  .toString(),
              QStringLiteral(" \rSEM CEBOLA \rEMBALAGEM"));
}

// "Novo comando" and "Excluir comando": only a user who may edit the
// commands adds one (value 0, at the end) or deletes the current one.
TEST_F(AddOnScreens, CommandsDialogAddsAndDeletesPresetCommands) {
    // The order number 7 leaves a gap before it, so the 8 expected for the new command shows that
    // it follows the highest number and not the count of rows.
    db->insert(QStringLiteral("Comandos"), {{"Comando", QStringLiteral("SEM CEBOLA")},
                                            {"Valor", QVariant::fromValue(money("0"))},
                                            {"Ordenacao", 7}});
    {
        TFrmComandos dialog;
        dialog.FormShow();
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        dialog.ui->BtnNovo->click();
        dialog.ui->BtnExcluir->click();
        // One refusal for each button. BtnExcluir is refused before it asks its question, or that
        // text would be in the list as well.
        EXPECT_EQ(script.texts(),
                  QStringList(2, QStringLiteral("Usuário sem permissão para alterar os comandos.")));
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from Comandos")).toInt(), 1);
    }
    loginState().user = QStringLiteral("gerente");
    TFrmComandos dialog;
    dialog.FormShow();
    QTableWidget* grid = dialog.ui->DBGrid1;
    test::ScriptedDialogs script;
    // Typed in lower case and expected in capitals below, the accented letter included.
    script.answerText(QStringLiteral("molho à parte"), DialogButton::Ok,
                      QStringLiteral("Digite o novo comando"));
    dialog.ui->BtnNovo->click();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("8"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("MOLHO À PARTE"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("0,00"));
    // Its value typed in the grid.
    grid->item(1, 2)->setText(QStringLiteral("1,50"));
    // Lets any queued work that the edit started finish before listed() is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.listed()[1].valor, money("1,50"));
    // Cancel at the question keeps it; OK deletes it.
    grid->setCurrentCell(1, 1);
    // The answer is matched to the question by its text, which names the command, so this also
    // checks that the current row is the one about to go.
    script.cancel(QStringLiteral("Excluir o comando MOLHO À PARTE?"));
    dialog.ui->BtnExcluir->click();
    EXPECT_EQ(grid->rowCount(), 2);
    script.answer(DialogButton::Ok, QStringLiteral("Excluir o comando MOLHO À PARTE?"));
    grid->setCurrentCell(1, 1);
    dialog.ui->BtnExcluir->click();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select Comando from Comandos")).toString(),
              QStringLiteral("SEM CEBOLA"));
}

TEST_F(AddOnScreens, CodesDialogWritesTheFlavoursTyped) {
    addProduct(QStringLiteral("101"), QStringLiteral("CALABRESA"), "40,00");
    addProduct(QStringLiteral("102"), QStringLiteral("QUATRO QUEIJOS"), "52,00");
    // With a count of two, slots 1 and 2 are offered and slot 3 is hidden.
    station::writeValue(flavourCountFile(), QStringLiteral("2"));

    TFrmCodigos dialog;
    dialog.FormActivate();
    // isHidden is asked because the dialog itself is never shown: isVisible would be false for
    // every field, offered or not.
    EXPECT_FALSE(dialog.ui->Edit2->isHidden());
    EXPECT_TRUE(dialog.ui->Edit3->isHidden());
    dialog.ui->Edit1->setText(QStringLiteral("101"));
    // The first argument is the slot. The handler looks up the code typed there and fills that
    // slot's description and price.
    dialog.EditKeyUp(1, Qt::Key_1);
    EXPECT_EQ(dialog.ui->LbDesc1->text(), "CALABRESA");
    EXPECT_EQ(dialog.ui->LbPreco1->text(), "40,00");

    // The picker fills slot 2.
    dialog.SpeedButtonClick(2);
    dialog.ui->EditBusca->setText(QStringLiteral("queijos"));
    dialog.BuscarClick();
    const int row = rowOf(dialog.ui->DBGrid2, 1, QStringLiteral("102"));
    // A missing product gives row -1, so the test stops here instead of confirming the picker with
    // no row chosen.
    ASSERT_GE(row, 0);
    dialog.ui->DBGrid2->setCurrentCell(row, 0);
    dialog.Button1Click();
    EXPECT_EQ(dialog.ui->Edit2->text(), "102");

    dialog.OKBtnClick();
    ASSERT_TRUE(dialog.written());
    // The dearest flavour sets the price: of 40,00 and 52,00 it is 52,00.
    EXPECT_EQ(dialog.ui->LbValor->text(), "52,00");
    const auto written = rows();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].descricao, "QUATRO QUEIJOS");
    // That price is shared equally between the two flavours, 52,00 / 2 = 26,00, so CALABRESA is
    // not written at half of its own 40,00.
    EXPECT_EQ(written[0].total, money("26,00"));
}

}  // namespace
