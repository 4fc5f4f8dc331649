// The touch tabs on the main screen without a display: the groups loaded
// when the screen is shown, the first tab's page filled when it is shown and
// its tiles adding products, the login check of the page fillers, the
// second tab's group and subgroup touches and tiles, the order choices and
// "Ordenar Por", the grid size and the item time hint.
#include <QListView>
#include <QtTest/QTest>

#include "catalogue/touch_tabs.h"
#include "item_station.h"
#include "sale/sale_items_model.h"
#include "station/station_settings.h"
#include "support/dialog_script.h"
#include "ui_frm_menu.h"
#include "ui_touch_mod1.h"
#include "ui_touch_mod2.h"

using namespace zv;

namespace {

class TouchScreen : public test::ItemStation {
protected:
    void SetUp() override {
        ItemStation::SetUp();
        FrmMenu = new TFrmMenu();
        test::ScriptedDialogs script;
        FrmMenu->FormShow();
        itemEntryHooks().showAddOns = [this](bool byGroup) { addOns << byGroup; };
        itemEntryHooks().askQuantity = [this](const QString&, const QString&) { return answer; };
    }

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    Ui::TTouchMod1& mod1() { return *FrmMenu->touch().mod1()->ui; }
    Ui::TTouchMod2& mod2() { return *FrmMenu->touch().mod2()->ui; }
    TouchCatalogue& catalogue() { return FrmMenu->touch().catalogue; }

    // A touch on the list item `text` of a group or subgroup view.
    void touchItem(QListView* view, const QString& text) {
        const QModelIndexList found =
            view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        emit view->clicked(found.first());
    }

    qint64 productId(const char* name) {
        return db
            ->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :PAR1"),
                     {{"PAR1", QString::fromUtf8(name)}})
            .toLongLong();
    }

    QList<bool> addOns;
    QString answer = QStringLiteral("1");
};

TEST_F(TouchScreen, TheFirstTabShowsItsGroupsPageAndItsTilesAddProducts) {
    // Shown: the groups in the database's order, the first current.
    EXPECT_EQ(catalogue().Grupos2["Descricao"].asString(), "LANCHES");
    EXPECT_EQ(mod1().DBCtrlGrid5->model()->rowCount(), catalogue().Grupos2.recordCount());
    {
        test::ScriptedDialogs script;
        ui().PageControl2->setCurrentWidget(ui().TabSheet1);
    }
    EXPECT_EQ(mod1().Memo4->text(), "X-BURGUER");
    EXPECT_EQ(mod1().Label66->text(), QString::number(productId("X-BURGUER")));
    EXPECT_EQ(mod1().Label23->text(), "18,90");
    EXPECT_EQ(mod1().Memo7->text(), QStringLiteral("PORÇÃO DE BATATA FRITA"));
    EXPECT_EQ(mod1().Label70->text(), "\"\"");  // tile 5: empty
    EXPECT_EQ(mod1().DBCtrlGrid6->model()->rowCount(), 2);

    {
        test::ScriptedDialogs script;  // nothing is said
        QTest::mouseClick(mod1().Memo4, Qt::LeftButton);
        QTest::mouseClick(mod1().Panel22, Qt::LeftButton);  // empty tile
    }
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].descricao, "X-BURGUER");
    EXPECT_EQ(addOns, QList<bool>{false});  // the burger has add-ons
    EXPECT_EQ(ui().DBTotalGeral->text(), "18,90");
    // The item's time shows over its description.
    const QString hint =
        ui().DBCtrlGrid1->model()->index(0, SaleItemsModel::Description).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(hint.startsWith("Data: " + QDate::currentDate().toString("dd/MM/yyyy")))
        << hint.toStdString();

    // A subgroup, then "<<<" back to the group.
    touchItem(mod1().DBCtrlGrid6, QStringLiteral("PORCOES"));
    EXPECT_EQ(mod1().Memo4->text(), QStringLiteral("PORÇÃO DE BATATA FRITA"));
    EXPECT_EQ(mod1().Label67->text(), "\"\"");
    mod1().SpeedButton13->click();
    EXPECT_EQ(mod1().Memo4->text(), "X-BURGUER");
    touchItem(mod1().DBCtrlGrid5, QStringLiteral("BEBIDAS"));
    EXPECT_EQ(mod1().Memo4->text(), "COCA-COLA LATA 350ML");
    EXPECT_EQ(catalogue().TabSubGrupos.recordCount(), 3);
}

TEST_F(TouchScreen, PageFillersAskForAnActiveSaleExceptTheSubgroupTouch) {
    loginState().user = notLoggedIn();
    int newSales = 0;
    loginHooks().showLoginWindow = [&] { ++newSales; };
    test::ScriptedDialogs script;
    const QString notActive = QStringLiteral("Esta venda não está ativa no processo.");
    for (int i = 0; i < 3; ++i)  // the new sale asks for the login, and replaces nothing without one
        script.answer(DialogButton::Ok, notActive);
    ui().PageControl2->setCurrentWidget(ui().TabSheet1);
    mod1().SpeedButton13->click();
    mod1().SpeedButton14->click();
    EXPECT_EQ(mod1().Label66->text(), "\"\"");  // the tiles stay as they were
    EXPECT_EQ(newSales, 3);                     // each new sale asked for the login first
    touchItem(mod1().DBCtrlGrid6, QStringLiteral("HAMBURGUERES"));
    EXPECT_EQ(mod1().Memo4->text(), "X-BACON");  // by the order caption
}

TEST_F(TouchScreen, TheSecondTabsGroupsSubgroupsAndTiles) {
    db->execute(
        QStringLiteral("update Cad_prod set Cor = 'Vermelho' where Descricao = 'SUCO DE LARANJA 500ML'"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet8);
    EXPECT_EQ(mod2().DBCtrlGrid3->model()->rowCount(), 0);  // empty until a group is touched
    EXPECT_EQ(mod2().DBCtrlGrid4->maximumHeight(), 0);
    touchItem(mod2().DBCtrlGrid2, QStringLiteral("BEBIDAS"));
    EXPECT_EQ(mod2().DBCtrlGrid4->maximumHeight(), 36);
    ASSERT_EQ(mod2().DBCtrlGrid3->model()->rowCount(), 4);
    // By the order caption "Descricao".
    EXPECT_EQ(catalogue().CadProd3["Descricao"].asString(), "CERVEJA LONG NECK");
    const int juice = 3;
    EXPECT_EQ(FrmMenu->touch().DBCtrlGrid3PaintPanel(juice).tile, QColor(255, 0, 0));
    EXPECT_EQ(FrmMenu->touch().DBCtrlGrid3PaintPanel(0).tile, QColor(Qt::white));

    emit mod2().DBCtrlGrid3->clicked(mod2().DBCtrlGrid3->model()->index(juice, 0));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].descricao, "SUCO DE LARANJA 500ML");

    touchItem(mod2().DBCtrlGrid4, QStringLiteral("CERVEJAS"));
    EXPECT_EQ(mod2().DBCtrlGrid3->model()->rowCount(), 1);
    // A group without subgroups hides the strip.
    touchItem(mod2().DBCtrlGrid2, QStringLiteral("DIVERSOS"));
    EXPECT_EQ(mod2().DBCtrlGrid4->maximumHeight(), 36);
    db->execute(QStringLiteral("delete from SubGrupo where Descricao = 'SERVICOS' or Descricao = 'INSUMOS'"));
    touchItem(mod2().DBCtrlGrid2, QStringLiteral("DIVERSOS"));
    EXPECT_EQ(mod2().DBCtrlGrid4->maximumHeight(), 0);
    // Raw materials never come.
    EXPECT_EQ(mod2().DBCtrlGrid3->model()->rowCount(), 1);
    // The group chosen here is the first tab's group.
    ui().PageControl2->setCurrentWidget(ui().TabSheet1);
    EXPECT_EQ(mod1().Memo4->text(), "TAXA DE ENTREGA");
}

TEST_F(TouchScreen, OrderChoicesAndOrdenarPor) {
    TouchTabs& t = FrmMenu->touch();
    EXPECT_EQ(mod2().LbOrdem->text(), "Descricao");
    QTest::mouseClick(mod1().Label31, Qt::LeftButton);
    EXPECT_TRUE(mod1().RadioGroup2->isVisibleTo(mod1().RadioGroup2->parentWidget()));
    mod1().RadioGroup2Indice->click();
    EXPECT_TRUE(mod1().RadioGroup2->isHidden());
    EXPECT_EQ(mod1().Label31->text(), "Indice");
    EXPECT_EQ(mod2().LbOrdem->text(), "Indice");
    // A label touched twice: shown, then hidden.
    t.LbOrdemClick(false);
    t.LbOrdemClick(false);
    EXPECT_TRUE(mod2().RadioGroup1->isHidden());

    {
        test::ScriptedDialogs script;
        script
            .answerText(QStringLiteral("DESCRICAO"), DialogButton::Ok,
                        QStringLiteral("Digite o campo para ordenação"))
            .answerText(QStringLiteral("preco"));
        ui().O1->trigger();
        EXPECT_EQ(mod2().LbOrdem->text(), "DESCRICAO");
        FrmMenu->O1Click();
        EXPECT_EQ(mod2().LbOrdem->text(), "DESCRICAO");
    }
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
    FrmMenu->O1Click();
}

TEST_F(TouchScreen, GridSizeFromTheStationFiles) {
    EXPECT_EQ(FrmMenu->touch().mod2()->gridColumns(), 6);
    EXPECT_EQ(FrmMenu->touch().mod2()->gridRows(), 4);
    station::writeValue(QStringLiteral("Row.tvk"), QStringLiteral("3"));
    station::writeValue(QStringLiteral("Col.tvk"), QStringLiteral("2"));
    delete FrmMenu;
    test::ScriptedDialogs script;
    FrmMenu = new TFrmMenu();
    EXPECT_EQ(FrmMenu->touch().mod2()->gridColumns(), 3);
    EXPECT_EQ(FrmMenu->touch().mod2()->gridRows(), 2);
}

}  // namespace
