// The register's money roads through the real screens, on SQLite and on
// PostgreSQL: every sale falls in the closing of its register, whatever end
// the cashier chooses, and the closing is run only on counted amounts the
// counter takes; the cheques of a sale are written with the finish that
// takes it, each of its instalment's amount. Each case's money is its own
// count from the price board; every test ends with the accounting check.
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "payment/frm_cheques.h"
#include "payment/frm_datas.h"
#include "payment/frm_fechamento.h"
#include "screen_roads.h"
#include "support/clock_at.h"
#include "ui_frm_cheques.h"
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

// The cheques of a sale are the finish's: a cheque is only of its
// instalment's amount (999,00 for 21,50 refused in the window), and a
// finish that stops after the cheques were typed writes none of them (the
// sale then paid in cash keeps no cheque); a finish that takes the sale
// writes each cheque with its receivable.
TEST_F(RegisterRoads, ChequesAreWrittenWithTheFinishThatTakesThem) {
    const Currency salad = kBoard.at(kSalad);
    struct Case {
        const char* name;
        bool stops;  // a PIX line with no charge stops the finish after the cheques
    };
    const Case cases[] = {{"a finalização para depois dos cheques", true}, {"a venda finalizada em cheque", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrmMenu->inserirClick();
        ring(kSalad);
        const qint64 sale = current();
        Answering answers(dialogs);
        answers.answers[QStringLiteral("Você deseja cadastrar os cheques?")] = DialogButton::Yes;
        // The cheque line: the sale's 21,50, or 20,50 beside 1,00 in PIX.
        const Currency instalment = c.stops ? salad - Currency(1) : salad;
        const QString instalmentText = QString::fromStdString(instalment.formatBR(2));
        test::ModalOperator op;
        op.expect("TFrmTroco", [](QWidget*) {});  // worked by the station's receive
        op.expect("TFrmCheques", [&](QWidget* w) {
            auto& window = *static_cast<TFrmCheques*>(w);
            EXPECT_EQ(window.ui->Valor->text(), instalmentText);
            window.ui->NumCheque->setText(QStringLiteral("000777"));
            window.ui->DBComboBox1->setCurrentIndex(0);
            window.ui->Emitente->setText(QStringLiteral("JOSE DA SILVA"));
            window.ui->Valor->setText(QStringLiteral("999,00"));
            dialogs.shown.clear();
            QTest::mouseClick(window.ui->Salvar, Qt::LeftButton);
            EXPECT_TRUE(told().contains(QStringLiteral("O cheque da parcela 1 é de R$ %1").arg(instalmentText)))
                << told().toStdString();
            EXPECT_TRUE(window.typedCheques().empty());
            window.ui->Valor->setText(instalmentText);
            QTest::mouseClick(window.ui->Salvar, Qt::LeftButton);
            EXPECT_EQ(window.typedCheques().size(), 1u) << told().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques where NumVenda = :PAR1"), {{"PAR1", sale}}), 0)
                << "nothing written before the finish";
            QTest::mouseClick(window.ui->Fechar, Qt::LeftButton);
        });
        const qint64 finished = station->receive([&](Dataset& lines, Currency total) {
            if (c.stops) {
                StationDriver::typeLine(lines, QStringLiteral("PIX"), Currency(1));
                StationDriver::typeLine(lines, QStringLiteral("CHEQUE"), total - Currency(1), QStringLiteral("A VISTA"));
            } else {
                StationDriver::typeLine(lines, QStringLiteral("CHEQUE"), total, QStringLiteral("A VISTA"));
            }
        });
        if (c.stops) {
            EXPECT_EQ(finished, 0) << told().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques where NumVenda = :PAR1"), {{"PAR1", sale}}), 0);
            // The customer pays in cash instead.
            ASSERT_EQ(station->receive(PayKind::Cash), sale) << told().toStdString();
            EXPECT_EQ(lines(sale), (std::map<QString, Currency>{{QStringLiteral("DINHEIRO"), salad}}));
        } else {
            ASSERT_EQ(finished, sale) << told().toStdString();
            EXPECT_EQ(lines(sale), (std::map<QString, Currency>{{QStringLiteral("CHEQUE"), salad}}));
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques where NumVenda = :PAR1"), {{"PAR1", sale}}),
                  c.stops ? 0 : 1);
        EXPECT_EQ(money(QStringLiteral("select sum(Valor) from Cheques where NumVenda = :PAR1"), {{"PAR1", sale}}),
                  c.stops ? Currency() : salad);
        EXPECT_BOOKS_BALANCE(*t.db);
    }
}
