// The sale-screen options of the extra tools: their station files, and the
// item counter that sums quantities or counts item lines.
#include "item_station.h"
#include "support/dialog_script.h"
#include "ui_frm_menu.h"

using namespace zv;
using test::money;

namespace {

// Checks that the sale-screen options live in station files and that one of them changes how the
// item counter works. Ticking a box creates its file and unticking deletes it, and a newly built
// menu form takes its boxes from those files when shown. The counter follows its option only at
// the next recalculation.
class SaleOptions : public test::ItemStation {};

TEST_F(SaleOptions, TheItemCounterSumsQuantitiesOrCountsTheLinesShown) {
    addItem(saleCode(), QStringLiteral("COLA"), money("2"), money("10"));
    addItem(saleCode(), QStringLiteral("BOLO"), money("0,5"), money("4"));
    // This line counts in the sum (2 + 0,5 + 1 = 3,5) but not among the lines, which come to 2.
    addItem(saleCode(), QStringLiteral("SEM SAL"), money("1"), money("0"), QStringLiteral("(IA)"));
    state.sumQuantities = true;
    sale->calculate();
    EXPECT_EQ(state.quantity, QStringLiteral("3,5"));
    state.sumQuantities = false;
    sale->calculate();
    EXPECT_EQ(state.quantity, QStringLiteral("2"));
}

TEST_F(SaleOptions, EachOptionWritesAndDeletesItsFileAndComesBackAtTheNextShowing) {
    FrmMenu = new TFrmMenu();
    {
        test::ScriptedDialogs script;
        FrmMenu->FormShow();
    }
    Ui::TFrmMenu& ui = *FrmMenu->ui;
    const std::pair<QCheckBox*, QString> options[] = {{ui.ChSomaQtd, QStringLiteral("SomaQtd.tvk")},
                                                      {ui.CHImpSeg, QStringLiteral("CHImpSeg.tvk")},
                                                      {ui.ChImpSempre, QStringLiteral("CHImpSempre.tvk")},
                                                      {ui.ChRasc, QStringLiteral("Rascunho.tvk")}};
    // The boxes start unticked in a fresh station, so one click turns each on and must create its
    // file.
    for (const auto& [box, file] : options) {
        box->click();
        EXPECT_TRUE(stationFile(file)) << file.toStdString();
    }
    // The counter follows the option at the next recalculation.
    addItem(saleCode(), QStringLiteral("COLA"), money("2"), money("10"));
    // One line with quantity 2 tells the modes apart: the sum shows 2, the line count 1.
    FrmMenu->CalcularClick();
    EXPECT_EQ(ui.Label32->text(), QStringLiteral("2"));
    ui.ChSomaQtd->click();
    FrmMenu->CalcularClick();
    EXPECT_EQ(ui.Label32->text(), QStringLiteral("1"));
    EXPECT_FALSE(stationFile(QStringLiteral("SomaQtd.tvk")));
    // Ticked again so that all four files exist when the form is rebuilt.
    ui.ChSomaQtd->click();

    // A new form object keeps nothing of the old boxes, so their ticks can only come back from the
    // files.
    delete FrmMenu;
    FrmMenu = new TFrmMenu();
    {
        test::ScriptedDialogs script;
        FrmMenu->FormShow();
    }
    Ui::TFrmMenu& shown = *FrmMenu->ui;
    for (QCheckBox* box : {shown.ChSomaQtd, shown.CHImpSeg, shown.ChImpSempre, shown.ChRasc})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    shown.ChRasc->click();
    EXPECT_FALSE(stationFile(QStringLiteral("Rascunho.tvk")));
}

}  // namespace
