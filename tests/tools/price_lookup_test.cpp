// The price lookup: products found by part of the bar code or description,
// the compact window for one, the list for several, the not-found label,
// the emptied search field, and the code-not-found alert.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "sale/item_entry.h"
#include "sale/sale_dialogs.h"
#include "platform/db/dataset.h"
#include "tools/frm_consulta_preco.h"
#include "tools/price_lookup.h"
#include "tools_db.h"

using namespace zv;

namespace {

// Product search is checked directly on a dataset, then through the lookup window, and last the
// alert for an unknown code is opened and closed. The fixture fills a temporary database with
// three products, two of them sharing a word and part of their bar codes, so that one text can
// match none, one or several. The window works on the fixture's own dataset, so a search made
// before it opens is state it inherits. The alert tests need no database; they drive a modal
// window from a timer.
class PriceLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = test::openToolsDatabase(dir);
        product("7891000100103", "REFRIGERANTE COLA 2L", "9,50");
        product("7891000100110", "REFRIGERANTE LARANJA 2L", "8,90");
        product("7896004000015", "PAO DE QUEIJO", "1,50");
        products.setDatabase(db.get());
    }

    // The price is text with a decimal comma, such as "9,50", and must be one that parseBR
    // accepts, because its result is dereferenced directly.
    void product(const char* barcode, const char* description, const char* price) {
        db->insert(QStringLiteral("Cad_prod"),
                   {{"CodBarras", QString::fromLatin1(barcode)},
                    {"Descricao", QString::fromLatin1(description)},
                    {"PrecoVendaVarR", QVariant::fromValue(*Currency::parseBR(price))}});
    }

    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    Dataset products;
};

TEST_F(PriceLookup, FindsByPartOfTheBarCodeOrTheDescription) {
    // "100" is found in both 7891000100103 and 7891000100110 but not in 7896004000015, hence 2.
    // The empty text matches all three products.
    const struct {
        const char* text;
        int found;
    } cases[] = {
        {"7891000100103", 1},
        {"REFRIGERANTE", 2},
        {"QUEIJO", 1},
        {"100", 2},
        {"NADA", 0},
        {"%", 0},  // typed wildcards are plain characters
        {"", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchProducts(products, QString::fromLatin1(c.text)), c.found) << c.text;
}

TEST_F(PriceLookup, OneProductShowsCompactSeveralShowTheGridNoneShowsTheLabel) {
    // Another screen left the product list on a product: the window opens
    // without it.
    ASSERT_EQ(searchProducts(products, QStringLiteral("QUEIJO")), 1);
    TFrmConsultaPreco w(&products);
    EXPECT_TRUE(w.LbDescricao->text().isEmpty());
    EXPECT_TRUE(w.LbPreco->text().isEmpty());
    w.DBEdit6->setText(QStringLiteral("7896004000015"));
    QTest::keyClick(w.DBEdit6, Qt::Key_Return);
    EXPECT_TRUE(w.DBEdit6->text().isEmpty());
    EXPECT_EQ(w.LbDescricao->text(), QStringLiteral("PAO DE QUEIJO"));
    EXPECT_EQ(w.LbPreco->text(), QStringLiteral("1,50"));
    // isHidden is asked rather than isVisible because the window is never shown here: isVisible
    // would be false for every control, whatever the search did.
    EXPECT_TRUE(w.DBGrid1->isHidden());
    EXPECT_TRUE(w.LbNaoLocalizado->isHidden());
    EXPECT_EQ(w.height(), 330);  // room for "Fechar" below

    // Two descriptions match, so the grid appears with two rows and the window grows from 330 to
    // 620.
    w.DBEdit6->setText(QStringLiteral("REFRIGERANTE"));
    w.Image31Click();
    EXPECT_FALSE(w.DBGrid1->isHidden());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(w.height(), 620);
    EXPECT_TRUE(w.DBEdit6->text().isEmpty());

    w.DBEdit6->setText(QStringLiteral("XYZ"));
    w.Image31Click();
    EXPECT_FALSE(w.LbNaoLocalizado->isHidden());
    EXPECT_TRUE(w.DBEdit6->text().isEmpty());
    // Nothing found: no price of an earlier search stays beside the label.
    EXPECT_TRUE(w.LbDescricao->text().isEmpty());
    EXPECT_TRUE(w.LbPreco->text().isEmpty());
}

TEST_F(PriceLookup, EscapeClosesTheWindowFromAnyControl) {
    TFrmConsultaPreco w(&products);
    w.show();
    QTest::keyClick(w.DBEdit6, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    // The first Escape closed the window, so it is shown again; otherwise the last check would
    // pass without the grid handling the key.
    w.show();
    QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(CodeAlert, OkClosesTheAlert) {
    bool shown = false;
    // The timer is queued before the alert opens because showAlert holds this thread in its own
    // event loop; the callback runs inside that loop and closes the alert. A failed ASSERT leaves
    // only the lambda, so shown stays false.
    QTimer::singleShot(0, [&shown] {
        auto* alert = qobject_cast<TFrmAlerta*>(QApplication::activeModalWidget());
        ASSERT_NE(alert, nullptr);
        shown = alert->windowTitle() == QStringLiteral("Alerta");
        alert->Button1Click();
    });
    TFrmAlerta::showAlert(nullptr);
    EXPECT_TRUE(shown);
}

// The program's item entry says a code not found with this window.
TEST(CodeAlert, IsTheAlertOfTheItemEntry) {
    installSaleDialogs();
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        auto* alert = qobject_cast<TFrmAlerta*>(QApplication::activeModalWidget());
        ASSERT_NE(alert, nullptr);
        shown = true;
        // The button is looked up by its object name, "Button1", so renaming it breaks this click.
        QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    itemEntryHooks().codeNotFound();
    // The hooks outlive this test, so they are put back before other tests in the same process use
    // item entry.
    resetItemEntryHooks();
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
