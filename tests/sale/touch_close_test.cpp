// A touch counter has no keyboard: every dialog the cashier opens from the
// main screen closes with a touch on its own "Fechar" button.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "orders/table_screens.h"
#include "orders/tables.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"
#include "ui_frame_mesas.h"
#include "ui_frm_menu.h"

using namespace zv;

namespace {

// Each case opens a dialog from the main screen, and a timer touches the dialog's close button
// while it is open. The opening call returns only when the modal dialog has closed, so the touch
// has to come from a timer that fires inside the dialog's own event loop. The base set-up runs
// before the cashier screen is opened and shown.
class TouchClose : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        openCashierScreen();
        FrmMenu->show();
    }
};

TEST_F(TouchClose, EveryDialogOfTheMainScreenClosesWithATouch) {
    test::ScriptedDialogs script;
    // Table 5 is opened first, so that the transfer and join cases have an occupied table to work
    // on.
    orders::openEmptyTable(*db, QStringLiteral("5"), QStringLiteral("ANA"), QStringLiteral("caixa"),
                           QStringLiteral("CAIXA 1"));
    struct Case {
        const char* title;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Transferir mesa completa",
         [] {
             FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet7);
             FrmMenu->mesas->ui->Speedtransfer->click();
         }},
        {"Unir mesas",
         [] {
             FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet7);
             FrmMenu->mesas->DBCtrlGrid7Click(0);  // the table the others join
             FrmMenu->mesas->ui->SpeedButton20->click();
         }},
        {"Consulta de preços", [] { FrmMenu->ui->Consultadepreos1->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString shown;
        bool touched = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            // Stopping the timer first keeps a later tick from touching the same dialog twice.
            poll.stop();
            shown = dialog->windowTitle();
            auto* close = dialog->findChild<QPushButton*>(QStringLiteral("BtnFechar"));
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(close->isVisible());
            QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            touched = true;
        });
        poll.start(5);
        c.open();
        // This fails when no dialog appeared at all, in which case the title would be empty too.
        EXPECT_TRUE(touched);
        EXPECT_EQ(shown, QString::fromUtf8(c.title));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
