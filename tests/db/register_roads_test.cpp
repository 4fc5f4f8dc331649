// The register's money roads through the real screens, on SQLite and on
// PostgreSQL: every sale falls in the closing of its register, whatever end
// the cashier chooses, and the closing is run only on counted amounts the
// counter takes. Each case's money is its own count from the price board;
// every test ends with the accounting check.
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "payment/frm_datas.h"
#include "payment/frm_fechamento.h"
#include "screen_roads.h"
#include "support/clock_at.h"
#include "ui_frm_datas.h"
#include "ui_frm_fechamento.h"
#include "ui_frm_menu.h"

using namespace zvtest;

namespace {

class RegisterRoads : public ScreenRoads {
protected:
    qint64 count(const QString& sql, const Params& p = {}) { return t.db->scalar(sql, p).toLongLong(); }
};

}  // namespace

// A sale made after midnight, the register still open, falls in that
// register's closing: an end the cashier chooses before it is refused,
// naming the sale; the closing's cash line then holds every sale's cash.
TEST_F(RegisterRoads, EverySaleFallsInTheClosingOfItsRegister) {
    const QDate today = QDate::currentDate();
    ring(kSalad);
    ASSERT_GT(station->receive(PayKind::Cash), 0) << told().toStdString();
    qint64 late = 0;
    {
        test::ClockAt night(QDateTime(today.addDays(1), QTime(0, 0, 30)));
        FrmMenu->inserirClick();
        ring(kCola);
        late = station->receive(PayKind::Cash);
        ASSERT_GT(late, 0) << told().toStdString();
    }
    test::ClockAt closing(QDateTime(today.addDays(1), QTime(0, 5)));
    struct Case {
        QDate end;
        const char* said;  // empty: the lines are written
    };
    const Case cases[] = {
        {today, "foi feita em"},
        {today.addDays(1), ""},
    };
    QStringList said;
    bool written = false;
    QTimer::singleShot(0, FrmMenu, [&] {
        auto* period = qobject_cast<TFrmDatas*>(QApplication::activeModalWidget());
        ASSERT_NE(period, nullptr);
        for (const Case& c : cases) {
            if (!period->isVisible()) break;  // closed by the case before
            dialogs.shown.clear();
            period->ui->DateTimePicker2->setDate(c.end);
            period->ui->MaskEdit2->setText(QStringLiteral("23:59:59"));
            period->Button1Click();
            said << told();
            if (*c.said) {
                EXPECT_TRUE(told().contains(QString::fromUtf8(c.said))) << told().toStdString();
                EXPECT_TRUE(told().contains(QStringLiteral("A venda %1").arg(late))) << told().toStdString();
                EXPECT_TRUE(period->isVisible());
            } else {
                written = !period->isVisible();
            }
        }
        if (period->isVisible()) period->reject();
    });
    dialogs.password = QStringLiteral("1234");  // the cashier's own
    FrmMenu->FechaCaixaClick();
    EXPECT_TRUE(written) << said.join(QStringLiteral(" || ")).toStdString();
    const Currency cash = kBoard.at(kSalad) + kBoard.at(kCola);
    EXPECT_EQ(money(QStringLiteral("select sum(Sistema) from FechamentoCaixa where FormaPGTO = 'DINHEIRO' and "
                                   "Tipo like 'Fecham%'")),
              cash)
        << said.join(QStringLiteral(" || ")).toStdString();

    // A counted amount that is no amount (125,005 written into the line,
    // past the grid's own check) stops "Executar o fechamento": the
    // register stays open.
    ASSERT_TRUE(FrmFechamento && FrmFechamento->isVisible());
    Dataset& closingLines = DM1->FechaCaixa;
    ASSERT_TRUE(closingLines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
    closingLines.edit();
    closingLines["Digitado"].setCurrency(Currency::fromRaw(1'250'050));
    closingLines.post();
    dialogs.shown.clear();
    FrmFechamento->ui->Label14->click();
    EXPECT_TRUE(told().contains(QStringLiteral("O valor digitado de DINHEIRO (125,005) não é um valor em centavos")))
        << told().toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from AberturaCaixa where Usuario = 'caixa'")).toString(),
              QStringLiteral("Aberto"));
    FrmFechamento->close();
}
