// The product picker: the lists it loads, adding the chosen product with its
// quantity checks, stock checks and division into units, and the window's
// keys, options and its opening from the main screen.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QtTest/QTest>

#include "item_station.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_quantidade.h"
#include "sale/product_picker.h"
#include "sale/sale_dialogs.h"
#include "station/station_settings.h"
#include "support/dialog_script.h"
#include "ui_frm_escolha_prod_venda.h"
#include "ui_frm_menu.h"
#include "ui_frm_quantidade.h"

using namespace zv;
using test::money;

namespace {

const QString kNotPositive = QStringLiteral("A quantidade não pode ser menor ou igual a zero");

// The fixture replaces the quantity prompt and the add-on window with lambdas that record their
// calls, and hands addPickedProduct an entry whose callbacks merely count. A test sets answer,
// calls the function, then reads the rows and the counters.
class Picker : public test::ItemStation {
protected:
    void SetUp() override {
        ItemStation::SetUp();
        // The burger is the one product here with a second price and a set stock, so the price 2
        // and stock tests use it. Its index is kept because the sale row stores it as text and the
        // stock update needs it as a key.
        burger = addProduct(
            "7890000000001", "PK BURGER", "18,90", "17,00",
            {{"Grupo", QStringLiteral("PKLANCHES")}, {"QtdEstoque", QVariant::fromValue(Currency(5))}});
        addProduct("7890000000002", "PK SALADA", "16,00", "0", {{"Grupo", QStringLiteral("PKLANCHES")}});
        addProduct("7890000000003", "PK SUCO", "9,00", "0",
                   {{"Grupo", QStringLiteral("PKBEBIDAS")}, {"SubGrupo", QStringLiteral("PKSUCOS")}});
        addProduct("7890000000004", "PK COPO D'AGUA", "1,00");
        // The raw material type keeps this product out of the lists; the first test depends on
        // that.
        addProduct("111", "PK FARINHA", "5,00", "0", {{"TipoProduto", QStringLiteral("Matéria")}});
        // The text the caller suggests is ignored: whatever answer holds at the moment of the call
        // is returned, so a test can change it between two adds.
        itemEntryHooks().askQuantity = [this](const QString& caption, const QString&) {
            asked << caption;
            return answer;
        };
        itemEntryHooks().showAddOns = [this](bool byGroup) { addOns << byGroup; };
        entry.calculate = [this] { ++totals; };
        entry.resetDefaultQuantity = [this] { ++resets; };
        entry.closePicker = [this] { ++closes; };
    }

    // The picker window is a global pointer. Deleting null is harmless for the tests that make no
    // window, and setting it to null keeps the next test from meeting a dangling pointer.
    void TearDown() override {
        delete FrmEscolhaProdVenda;
        FrmEscolhaProdVenda = nullptr;
        ItemStation::TearDown();
    }

    // Reads the shared DM1->CadProd, which the load and search functions fill, by row number. The
    // names come in list order, so comparing with a QStringList checks the sorting as well as the
    // contents.
    QStringList listed() {
        QStringList names;
        Dataset& p = DM1->CadProd;
        for (int i = 0; i < p.recordCount(); ++i)
            names << p.valueAt(i, p.fieldIndex(QStringLiteral("Descricao"))).toString();
        return names;
    }

    // The product `name` current in the list.
    void choose(const QString& name) {
        // Loading again drops the filter of an earlier search and picks up values changed in the
        // table since, such as a stock set by SQL.
        loadAllProducts();
        // A failed ASSERT returns from choose() alone; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(DM1->CadProd.locate(QStringLiteral("Descricao"), name));
    }

    qint64 burger = 0;
    QString answer = QStringLiteral("1");
    QStringList asked;
    QList<bool> addOns;
    PickerEntry entry;
    int totals = 0;
    int resets = 0;
    int closes = 0;
};

TEST_F(Picker, ListsLeaveOutRawMaterial) {
    loadFirstProducts();
    // Kept for the last check, where the full list must be as long as this first one.
    const qsizetype all = listed().size();
    for (const char* name : {"PK BURGER", "PK SALADA", "PK SUCO", "PK COPO D'AGUA"})
        EXPECT_TRUE(listed().contains(name)) << name;
    EXPECT_FALSE(listed().contains("PK FARINHA"));
    searchProducts("pk s");  // case is ignored
    EXPECT_EQ(listed(), (QStringList{"PK SALADA", "PK SUCO"}));
    searchProducts("D'AGUA");  // an apostrophe is searched for
    EXPECT_EQ(listed(), QStringList{"PK COPO D'AGUA"});
    // "%" and "_" are searched for as typed, never wildcards.
    for (const char* typed : {"PK%ER", "%", "PK_BURGER", "_"}) {
        searchProducts(typed);
        EXPECT_TRUE(listed().isEmpty()) << typed;
    }
    // Even its exact name does not bring raw material up, so the exclusion holds for searches as
    // well as for the opening list.
    searchProducts("PK FARINHA");
    EXPECT_TRUE(listed().isEmpty());
    loadGroupProducts("PKLANCHES", "Descricao");
    EXPECT_EQ(listed(), (QStringList{"PK BURGER", "PK SALADA"}));
    loadGroupProducts("PKLANCHES", "Descricao desc; drop table Venda");  // not a column: by Descricao
    EXPECT_EQ(listed(), (QStringList{"PK BURGER", "PK SALADA"}));
    loadSubgroupProducts("PKSUCOS", "Descricao");
    EXPECT_EQ(listed(), QStringList{"PK SUCO"});
    loadAllProducts();
    EXPECT_EQ(listed().size(), all);
}

TEST_F(Picker, AddsOneRowOfTheQuantity) {
    test::ScriptedDialogs script;
    choose("PK BURGER");
    answer = "2";
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
    EXPECT_EQ(asked, QStringList{"Quantidade"});
    // A copy of the rows as they stand now; after the second add rows() has to be called again.
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].produto, QString::number(burger));
    EXPECT_EQ(rs[0].descricao, "PK BURGER");
    EXPECT_EQ(rs[0].quant, Currency(2));
    EXPECT_EQ(rs[0].unit, money("18,90"));
    // 2 x 18,90 = 37,80.
    EXPECT_EQ(rs[0].total, money("37,80"));
    EXPECT_EQ(rs[0].local, "P2");
    EXPECT_TRUE(rs[0].operador.isEmpty());  // no other column is set
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(totals, 1);
    // Price 2, a weight, and no grouping with the first row.
    entry.usePrice2 = true;
    // 0,375 x 17,00 = 6,375, exactly halfway between 6,37 and 6,38; the even last digit is the 8.
    answer = "0,375";
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].unit, money("17,00"));
    EXPECT_EQ(rows()[1].quant, money("0,375"));
    EXPECT_EQ(rows()[1].total, money("6,38"));  // 6,375 to the cent, half to even
}

TEST_F(Picker, RefusalsAddNothingAndKeepThePickerOpen) {
    // The refusals differ in kind: "-2" is a number but not positive, while "abc" and the empty
    // text are not numbers. "2,5" fails because dividing into units needs a whole number;
    // undivided, a fraction is accepted. "5,001" is just over the burger's stock of 5.
    struct Case {
        const char* answer;
        const char* saldoNegativo;
        bool divide;
        PickOutcome outcome;
        const char* message;
    } cases[] = {
        {"-2", "Sim", false, PickOutcome::NotPositive, "A quantidade não pode ser menor ou igual a zero"},
        {"abc", "Sim", false, PickOutcome::BadQuantity, "'abc' não é um número válido."},
        {"", "Sim", false, PickOutcome::BadQuantity, "não é um número válido"},
        {"2,5", "Sim", true, PickOutcome::BadQuantity, "'2,5' não é um número válido."},
        {"5,001", "Não", false, PickOutcome::ShortStock, "ESTOQUE MENOR QUE A QUANTIDADE A VENDER "},
    };
    for (const Case& c : cases) {
        // "Sim" allows a negative balance, so the first four cases fail on the quantity itself and
        // not on stock; "Não" turns the stock check on for the last.
        setParameter("SaldoNegativo", QString::fromUtf8(c.saldoNegativo));
        choose("PK BURGER");
        // A new script for every case, holding the one dialog that case should raise.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QString::fromUtf8(c.message));
        answer = QString::fromUtf8(c.answer);
        // The entry is shared by the cases, so divide is written every time; otherwise the true of
        // the fourth case would carry over to the fifth.
        entry.divide = c.divide;
        EXPECT_EQ(addPickedProduct(entry), c.outcome) << c.answer;
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(resets, 1);  // the stock refusal puts the default quantity back
}

TEST_F(Picker, StockIsCheckedWhenNegativeBalanceIsOff) {
    setParameter("SaldoNegativo", QStringLiteral("Não"));
    test::ScriptedDialogs script;
    choose("PK BURGER");  // stock 5
    // A quantity equal to the stock is still allowed: 5 out of 5 passes, where 5,001 is refused.
    answer = "5";
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
    // The stock is emptied in the table itself, so the product has to be chosen again for the list
    // to show the 0.
    db->execute(QStringLiteral("update Cad_prod set QtdEstoque = 0 where Indice = :PAR1"),
                {{"PAR1", burger}});
    choose("PK BURGER");
    // With nothing in stock the outcome is NoStock with its own message, not the ShortStock given
    // when some is left but too little.
    answer = "0,5";
    script.answer(DialogButton::Ok, "PRODUTO SEM ESTOQUE");
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::NoStock);
    // The one row is from the first add; the refusal left it alone.
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(resets, 1);
}

TEST_F(Picker, DividingMakesOneRowPerUnitWithItsAddOns) {
    // An add-on tied to the burger by CodigoItem is what makes the add-on question appear.
    db->insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", burger},
                                                   {"Tipo", QStringLiteral("Venda")},
                                                   {"Descricao", QStringLiteral("BACON")},
                                                   {"ValorUnit", 4.0}});
    choose("PK BURGER");
    test::ScriptedDialogs script;
    // The question comes once per unit, so a quantity of 3 needs three answers.
    for (int i = 0; i < 3; ++i) script.answer(DialogButton::Ok, "Existe produtos adicionais");
    entry.divide = true;
    answer = "3";
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 3u);
    for (const auto& r : rs) {
        EXPECT_EQ(r.quant, Currency(1));
        EXPECT_EQ(r.total, money("18,90"));
    }
    EXPECT_EQ(addOns, (QList<bool>{false, false, false}));  // the product's list, never by group
    // The totals are worked out again after every unit's row, but the picker closes once, at the
    // end.
    EXPECT_EQ(totals, 3);
    EXPECT_EQ(closes, 1);
}

// A line sold by its total: the unit price keeps the shop's decimals
// (CasasDecimaisNFE), 2 when none are set.
TEST_F(Picker, ALineSoldByItsTotalKeepsTheShopsDecimalsInTheUnitPrice) {
    addProduct("7890000000005", "PK GRANEL", "2,3456");
    // Stands in for the quantity window: the true marks the text as the line's total price rather
    // than a quantity.
    itemEntryHooks().askPickerQuantity = [](Currency) {
        return PickerQuantity{QStringLiteral("23,46"), true};
    };
    test::ScriptedDialogs script;
    // The product's 2,3456 becomes 2,35 with no setting, 2,346 with 3 decimals and 2,00 with 0. A
    // setting of "0" is therefore not treated like an empty one.
    const struct {
        const char* decimals;
        const char* unit;
    } cases[] = {{"", "2,35"}, {"3", "2,346"}, {"0", "2,00"}};
    for (const auto& c : cases) {
        setParameter("CasasDecimaisNFE", QString::fromLatin1(c.decimals));
        choose("PK GRANEL");
        EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
        ASSERT_FALSE(rows().empty());
        // Rows pile up over the cases, so the newest is the one to look at.
        EXPECT_EQ(rows().back().unit, money(c.unit)) << c.decimals;
        // The total stays as typed, even beside a unit price rounded to 2,00; it is not worked out
        // again from the rounded price.
        EXPECT_EQ(rows().back().total, money("23,46")) << c.decimals;
    }
}

TEST_F(Picker, AnEmptyListHasNothingToAdd) {
    searchProducts("NADA DISSO");
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, "Nenhum produto para inserir");
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::NoProducts);
    // The empty list is noticed before the quantity is asked for.
    EXPECT_TRUE(asked.isEmpty());
}

// Adds the real main screen and picker window to the fixture, for tests that press keys and click.
// The quantity and add-on hooks still record, unless bulkPrompt asks for the real quantity window.
class PickerScreen : public Picker {
protected:
    void SetUp() override {
        Picker::SetUp();
        FrmMenu = new TFrmMenu();
        {
            // Scoped to the opening of the main screen, so that this script is gone before a test
            // makes its own.
            test::ScriptedDialogs script;
            FrmMenu->FormShow();
        }
        FrmEscolhaProdVenda = new TFrmEscolhaProdVenda();
        // Comes before the hook assignments below, so that the recording versions are the ones
        // left in place.
        installSaleDialogs();
        itemEntryHooks().askQuantity = [this](const QString& caption, const QString&) {
            asked << caption;
            return answer;
        };
        // The picker's prompt through the scripted one (bulkPrompt: the real window).
        itemEntryHooks().askPickerQuantity = [this](Currency price) {
            // The flag is read at the time of the call, so a test can set it after SetUp. The
            // false in the other branch marks the answer as a quantity, not a total.
            if (bulkPrompt) return TFrmQuantidade::askPicker(price);
            return PickerQuantity{itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1")), false};
        };
        itemEntryHooks().showAddOns = [this](bool byGroup) { addOns << byGroup; };
    }
    // Goes through the global pointer at every call, so it stays right after a test deletes the
    // window and makes another.
    Ui::TFrmEscolhaProdVenda& ui() { return *FrmEscolhaProdVenda->ui; }
    bool bulkPrompt = false;
};

// "Indicar preço (granel)" in the picker's quantity window: the value typed
// is the line's total, the quantity what it buys at the product's price.
TEST_F(PickerScreen, TheBulkBoxTakesTheTotalPriceAndWorksOutTheQuantity) {
    addProduct("7890000000009", "PK CASTANHA", "4,00");
    test::ScriptedDialogs script;
    bulkPrompt = true;
    struct Case {
        const char* typed;
        bool bulk;
        const char* quant;
        const char* total;
    };
    // With the box ticked, 10 is money: 10 / 4,00 = 2,5 units. Without it, 3 is the quantity: 3 x
    // 4,00 = 12,00.
    const Case cases[] = {{"10", true, "2,5", "10,00"}, {"3", false, "3", "12,00"}};
    for (const Case& c : cases) {
        choose("PK CASTANHA");
        QString shown;
        // The timer must be set before the add, because the modal window blocks addPickedProduct
        // until it closes; the lambda runs inside that window's event loop. Capturing locals by
        // reference works since they outlive the call.
        QTimer::singleShot(0, [&] {
            auto* prompt = qobject_cast<TFrmQuantidade*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            ASSERT_TRUE(prompt->ui->CheckBox2->isVisibleTo(prompt));
            if (c.bulk) {
                prompt->ui->CheckBox2->click();
                // Ticking the box changes the label and puts the product's price in the field;
                // both are kept as one text and compared after the window has closed.
                shown = prompt->ui->Label1->text() + QLatin1Char('|') + prompt->ui->Edit1->text();
                prompt->ui->CheckBox2->click();  // unticked: back to a quantity of 1
                EXPECT_EQ(prompt->ui->Label1->text(), QStringLiteral("Quantidade"));
                EXPECT_EQ(prompt->ui->Edit1->text(), QStringLiteral("1"));
                prompt->ui->CheckBox2->click();
            }
            // Typed after the last click on the box, because each click rewrites the field.
            prompt->ui->Edit1->setText(QString::fromLatin1(c.typed));
            prompt->Button1Click();
        });
        EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
        if (c.bulk) {
            EXPECT_EQ(shown, QStringLiteral("Preço total|4,00"));
        }
        ASSERT_FALSE(rows().empty());
        EXPECT_EQ(rows().back().quant, money(c.quant)) << c.typed;
        EXPECT_EQ(rows().back().unit, money("4,00"));
        EXPECT_EQ(rows().back().total, money(c.total));
    }
}

// "Cancelar" in the picker's quantity window adds nothing and says nothing;
// OK with a 0 typed is told and takes 1.
TEST_F(PickerScreen, CancelInTheQuantityWindowCancelsQuietly) {
    test::ScriptedDialogs script;
    bulkPrompt = true;
    choose("PK BURGER");
    QTimer::singleShot(0, [] {
        auto* prompt = qobject_cast<TFrmQuantidade*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        // A valid quantity, so that nothing but the cancelling can explain the missing row.
        prompt->ui->Edit1->setText(QStringLiteral("3"));
        prompt->ui->Button3->click();  // Cancelar
    });
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::Cancelled);
    EXPECT_TRUE(rows().empty());
    // Unlike the refusals, which tell the user why, cancelling raises no dialog.
    EXPECT_TRUE(script.shown().isEmpty()) << script.texts().join('|').toStdString();

    choose("PK BURGER");
    script.answer(DialogButton::Ok, QStringLiteral("A quantidade não pode ser menor ou igual a zero"));
    QTimer::singleShot(0, [] {
        auto* prompt = qobject_cast<TFrmQuantidade*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        prompt->ui->Edit1->setText(QStringLiteral("0"));
        prompt->ui->Button1->click();  // OK
    });
    // The window puts 1 in place of the 0 before it returns, so the outcome is Added and not
    // NotPositive.
    EXPECT_EQ(addPickedProduct(entry), PickOutcome::Added);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(1));
}

TEST_F(PickerScreen, CreationListsTheFirstProductsAndTheGroups) {
    db->insert(QStringLiteral("Grupos"), {{"Descricao", QStringLiteral("PKLANCHES")}});
    // The new group's index is needed to tie the subgroup to it.
    const QVariant bebidas =
        db->insert(QStringLiteral("Grupos"), {{"Descricao", QStringLiteral("PKBEBIDAS")}});
    db->insert(QStringLiteral("SubGrupo"), {{"IDGrupo", bebidas}, {"Descricao", QStringLiteral("PKSUCOS")}});
    // SetUp made its window before these groups existed; a new one is built so that its creation
    // lists them.
    delete FrmEscolhaProdVenda;
    FrmEscolhaProdVenda = new TFrmEscolhaProdVenda();
    EXPECT_EQ(FrmEscolhaProdVenda->windowTitle(), "Escolha de produtos");
    EXPECT_TRUE(FrmEscolhaProdVenda->windowFlags() & Qt::WindowStaysOnTopHint);
    const qsizetype first = listed().size();
    EXPECT_TRUE(listed().contains("PK BURGER"));
    EXPECT_EQ(ui().DBGrid1->model()->rowCount(), first);
    EXPECT_EQ(ui().DBGrid1->model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Qtd. Estoque");
    QAbstractItemModel* groups = ui().DBCtrlGrid2->model();
    const QModelIndexList found = groups->match(groups->index(0, 0), Qt::DisplayRole, "PKBEBIDAS");
    ASSERT_EQ(found.size(), 1);
    // Touching the group's tile lists its products and its subgroups.
    emit ui().DBCtrlGrid2->clicked(found[0]);
    EXPECT_EQ(listed(), QStringList{"PK SUCO"});
    ASSERT_EQ(ui().DBCtrlGrid4->model()->rowCount(), 1);
    // Goes back to the first list. The group and the subgroup both give just PK SUCO, so without
    // this step the next check would pass even if the subgroup's tile did nothing.
    FrmEscolhaProdVenda->SpeedButton1Click();
    EXPECT_EQ(listed().size(), first);
    emit ui().DBCtrlGrid4->clicked(ui().DBCtrlGrid4->model()->index(0, 0));
    EXPECT_EQ(listed(), QStringList{"PK SUCO"});
}

TEST_F(PickerScreen, TypingSearchesAndEnterAddsTheProduct) {
    test::ScriptedDialogs script;
    // Any value but 1 would do; it makes the return to 1 on opening visible.
    FrmMenu->ui->QtdPadrao->setText("3");
    // The key click returns with the picker still open, so opening by a letter does not block,
    // unlike F6. The letter is carried over as the start of the search.
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_P);  // a letter in the code field
    ASSERT_TRUE(FrmEscolhaProdVenda->isVisible());
    EXPECT_EQ(ui().Edit1->text(), "P");
    EXPECT_EQ(ui().LbOperador->text(), "caixa");
    EXPECT_EQ(FrmMenu->ui->QtdPadrao->text(), "1");
    // Added to the "P" already in the field, this makes "PK SA", which leaves out PK SUCO.
    QTest::keyClicks(ui().Edit1, "k sa");  // capitals, and a search on every key
    EXPECT_EQ(ui().Edit1->text(), "PK SA");
    EXPECT_EQ(listed(), QStringList{"PK SALADA"});
    answer = "2";
    QTest::keyClick(ui().Edit1, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].descricao, "PK SALADA");
    EXPECT_FALSE(FrmEscolhaProdVenda->isVisible());
    // 2 x 16,00 = 32,00. The main screen's own entry is at work here, not the fixture's, so the
    // result is read from its subtotal.
    EXPECT_EQ(FrmMenu->ui->Subtotal->text(), "32,00");
    // The list stays loaded after the picker closed.
    EXPECT_EQ(listed(), QStringList{"PK SALADA"});
}

TEST_F(PickerScreen, WithoutAutomaticSearchEnterSearchesAndTheGridAdds) {
    test::ScriptedDialogs script;
    FrmEscolhaProdVenda->showSearching({});
    // click() acts as the user would, so the option's file is written at once.
    ui().CheckAuto->click();
    EXPECT_TRUE(QFile::exists(station::path("BuscaAuto.tvk")));
    EXPECT_EQ(station::value("BuscaAuto.tvk"), "Auto");
    const qsizetype first = listed().size();
    QTest::keyClicks(ui().Edit1, "pk s");
    EXPECT_EQ(listed().size(), first);  // no search yet
    // With automatic search off, the first Enter in the field searches instead of adding.
    QTest::keyClick(ui().Edit1, Qt::Key_Return);
    EXPECT_EQ(listed(), (QStringList{"PK SALADA", "PK SUCO"}));
    // Down in the search field moves the current product, and the grid's selection has to follow
    // it to the second row, PK SUCO.
    QTest::keyClick(ui().Edit1, Qt::Key_Down);
    EXPECT_EQ(DM1->CadProd.currentIndex(), 1);
    EXPECT_EQ(ui().DBGrid1->currentIndex().row(), 1);
    QTest::keyClick(ui().DBGrid1, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].descricao, "PK SUCO");
    // The option comes back with its file; unticking deletes it.
    FrmEscolhaProdVenda->hide();
    // setChecked does not emit clicked, so the box is cleared while the file stays; showing the
    // window must then tick it again from the file.
    ui().CheckAuto->setChecked(false);
    FrmEscolhaProdVenda->show();
    EXPECT_TRUE(ui().CheckAuto->isChecked());
    ui().CheckAuto->click();
    EXPECT_FALSE(station::flag("BuscaAuto.tvk"));
    // Esc closes without adding.
    QTest::keyClick(ui().Edit1, Qt::Key_Escape);
    EXPECT_FALSE(FrmEscolhaProdVenda->isVisible());
    // Still the one row added from the grid.
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PickerScreen, F6OpensThePickerOnlyForAnOpenRegister) {
    {
        // The block ends this script, with its expected refusal, before the second half starts its
        // own.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, "Caixa não aberto");
        db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
        // The register's status was changed behind the query's back, so the query is opened again
        // for the screen to see it; the same is done after reopening.
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        FrmMenu->IncluirClick();
        EXPECT_FALSE(FrmEscolhaProdVenda->isVisible());
    }
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Aberto'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    test::ScriptedDialogs script;
    bool shown = false;
    // F6 opens the picker as a modal window and the key click does not return until it closes. The
    // timer, set beforehand, notes whether the picker is the active modal window and then closes
    // it.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget() == FrmEscolhaProdVenda;
        FrmEscolhaProdVenda->SpeedButton2Click();
    });
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_F6);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(FrmEscolhaProdVenda->isVisible());
}

}  // namespace
