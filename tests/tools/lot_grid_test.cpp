// The lot grid: the lots listed for a product, the total of pieces of rows
// 1 to 20, and the grid emptied for the next product.
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "support/dialog_script.h"
#include "tools/lot_grid.h"
#include "tools_db.h"

using namespace zv;

namespace {

// Totals of typed pieces are checked first on plain string lists, then the lot query and the grid
// window run against a temporary database. The fixture inserts four lots of two products and binds
// one dataset to that database. The window tests move this dataset with loadLots and hand it to
// fill, so a product has to be loaded before the grid is filled. Quantities are typed with a
// decimal comma.
TEST(LotPieces, SumsRowsOneToTwentyInTheShortestForm) {
    QStringList cells{"2", "3", "1,5"};
    EXPECT_EQ(lotPieces(cells), QStringLiteral("6,5"));
    EXPECT_EQ(lotPieces({}), QStringLiteral("0"));
    EXPECT_EQ(lotPieces({"", " ", "4"}), QStringLiteral("4"));
    // Twenty empty cells take indexes 0 to 19, so the appended "7" lands at index 20. With "1" in
    // the first cell, the total stays 1 instead of 8.
    QStringList twentyOne(20, QString());
    twentyOne << "7";  // row 21 is not counted
    twentyOne[0] = "1";
    EXPECT_EQ(lotPieces(twentyOne), QStringLiteral("1"));
    QString reached;
    // A cell that is no number gives a result that tests false, while reached keeps the sum up to
    // that cell: 2, without the 3 that follows "dois".
    EXPECT_FALSE(lotPieces({"2", "dois", "3"}, &reached));
    EXPECT_EQ(reached, QStringLiteral("2"));
}

class LotGrid : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = test::openToolsDatabase(dir);
        // Product 7's lots go in as P, G, M, so a listing in insertion order would fail the tests
        // that expect G first.
        for (const auto& [product, lote, quant] :
             {std::tuple{7, "P", 3}, {7, "G", 0}, {7, "M", 2}, {8, "U", 1}})
            db->insert(QStringLiteral("lotes"), {{"IDProduto", product},
                                                 {"Lote", QString::fromLatin1(lote)},
                                                 {"Quant", QVariant::fromValue(Currency(quant))}});
        lots.setDatabase(db.get());
    }
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    Dataset lots;
};

TEST_F(LotGrid, ListsTheProductsLotsByNameAndHidesEmptyOnesOnRequest) {
    EXPECT_EQ(loadLots(lots, 7, false), 3);
    EXPECT_EQ(lots["Lote"].asString(), QStringLiteral("G"));
    // With true, G is dropped because its quantity is 0; M and P remain, and the dataset stands on
    // M.
    EXPECT_EQ(loadLots(lots, 7, true), 2);
    EXPECT_EQ(lots["Lote"].asString(), QStringLiteral("M"));
    EXPECT_EQ(loadLots(lots, 9, false), 0);
}

TEST_F(LotGrid, TheGridShowsTheLotsAndTotalsThePiecesTyped) {
    TFrmGrade grade;
    loadLots(lots, 7, false);
    grade.fill(lots);
    EXPECT_EQ(grade.ST1->item(0, 0)->text(), QStringLiteral("G"));
    EXPECT_EQ(grade.ST1->item(2, 0)->text(), QStringLiteral("P"));
    grade.ST1->item(0, 1)->setText(QStringLiteral("2"));
    grade.ST1->item(1, 1)->setText(QStringLiteral("3"));
    grade.ST1->item(2, 1)->setText(QStringLiteral("1,5"));
    grade.Button1Click();
    EXPECT_EQ(grade.total(), QStringLiteral("6,5"));
    EXPECT_EQ(grade.result(), QDialog::Accepted);
    // The next product starts from an empty grid.
    loadLots(lots, 8, false);
    grade.fill(lots);
    EXPECT_EQ(grade.ST1->item(0, 0)->text(), QStringLiteral("U"));
    EXPECT_TRUE(grade.ST1->item(1, 0)->text().isEmpty());
    // The 2 typed for the previous product must be gone too, or it would count towards lot U.
    EXPECT_TRUE(grade.ST1->item(0, 1)->text().isEmpty());
    EXPECT_EQ(grade.Label2->text(), QStringLiteral("0"));
}

TEST_F(LotGrid, APieceCountThatIsNoNumberIsReported) {
    TFrmGrade grade;
    loadLots(lots, 7, false);
    grade.fill(lots);
    grade.ST1->item(0, 1)->setText(QStringLiteral("2"));
    grade.ST1->item(1, 1)->setText(QStringLiteral("x"));
    // The script has to be in place before the click, since the message appears while
    // CalcularClick is still running.
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    grade.CalcularClick();
    EXPECT_EQ(script.shown().size(), 1);
    EXPECT_EQ(grade.Label2->text(), QStringLiteral("2"));
}

}  // namespace
