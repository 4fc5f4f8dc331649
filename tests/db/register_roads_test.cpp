// The register's money roads through the real screens, on SQLite and on
// PostgreSQL: every sale falls in the closing of its register, whatever end
// the cashier chooses, and the closing is run only on counted amounts the
// counter takes; a withdrawal is one to the closing whatever the case of
// its word; the cheques of a sale are written with the finish that takes
// it, each of its instalment's amount. Each case's money is its own count
// from the price board; every test ends with the accounting check.
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "payment/frm_cheques.h"
#include "payment/frm_datas.h"
#include "payment/frm_fechamento.h"
#include "platform/db/db_error.h"
#include "platform/db/write_guard.h"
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

    // A counted amount that is no amount (125,005 posted into the line,
    // past the grid's own check) is never kept: the data layer refuses the
    // line, which keeps what it held.
    ASSERT_TRUE(FrmFechamento && FrmFechamento->isVisible());
    Dataset& closingLines = DM1->FechaCaixa;
    ASSERT_TRUE(closingLines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
    closingLines.edit();
    closingLines["Digitado"].setCurrency(Currency::fromRaw(1'250'050));
    QString refused;
    try {
        closingLines.post();
    } catch (const DbError& e) {
        refused = e.message();
    }
    if (closingLines.isEditing()) closingLines.cancel();
    EXPECT_TRUE(refused.contains(QStringLiteral("O fechamento do caixa de caixa não foi gravado: O valor digitado de "
                                                "DINHEIRO (R$ 125,005) não é um valor em centavos")))
        << refused.toStdString();
    const QString counted = QStringLiteral("select Digitado from FechamentoCaixa where FormaPGTO = 'DINHEIRO' and Tipo "
                                           "like 'Fecham%'");
    EXPECT_TRUE(t.db->scalar(counted).isNull());
    // One an older program left there, which nothing checked, stops
    // "Executar o fechamento": the register stays open.
    {
        const UncheckedWrites older(*t.db);
        t.db->execute(QStringLiteral("update FechamentoCaixa set Digitado = :V where FormaPGTO = 'DINHEIRO' and Tipo "
                                     "like 'Fecham%'"),
                      {{"V", QVariant::fromValue(Currency::fromRaw(1'250'050))}});
    }
    closingLines.requery();
    dialogs.shown.clear();
    FrmFechamento->ui->Label14->click();
    EXPECT_TRUE(told().contains(QStringLiteral("O valor digitado de DINHEIRO (125,005) não é um valor em centavos")))
        << told().toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from AberturaCaixa where Usuario = 'caixa'")).toString(),
              QStringLiteral("Aberto"));
    FrmFechamento->close();
}

// A withdrawal written by another station or an older program with its
// word in another case ('sangria') is a withdrawal to the register's
// screens as it is to the ledger: the drawer the withdrawal screen asks of
// holds it, and the closing counts it with the withdrawals, the cash line
// expecting the drawer's cash without it, never as a line to count.
TEST_F(RegisterRoads, AWithdrawalInAnyCaseIsCountedByTheClosingAsTheLedgerCountsIt) {
    const QDate today = QDate::currentDate();
    const Currency salad = kBoard.at(kSalad);
    ring(kSalad);
    ASSERT_GT(station->receive(PayKind::Cash), 0) << told().toStdString();
    const QString opening = QStringLiteral("select %1 from AberturaCaixa where Usuario = 'caixa' and Status = 'Aberto'");
    const Currency openingFloat = money(opening.arg(QStringLiteral("Valor")));
    const QDateTime opened =
        Dialect::normalize(t.db->scalar(opening.arg(QStringLiteral("Data"))), FieldKind::DateTime).toDateTime();
    ASSERT_TRUE(opened.isValid());
    const Currency taken = brl("5,00");
    t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                     {"Operador", QStringLiteral("caixa")},
                                                     {"FormaPGTO", QStringLiteral("TROCO")},
                                                     {"Tipo", QStringLiteral("sangria")},
                                                     {"Sistema", QVariant::fromValue(Currency() - taken)}});
    const Currency drawer = openingFloat + salad - taken;
    EXPECT_EQ(registerCashBalance(*t.db, QStringLiteral("caixa"), opened, openingFloat), drawer);

    // The closing through its screens: the period, then the lines to count.
    QTimer::singleShot(0, FrmMenu, [&] {
        auto* period = qobject_cast<TFrmDatas*>(QApplication::activeModalWidget());
        ASSERT_NE(period, nullptr);
        period->ui->DateTimePicker2->setDate(today);
        period->ui->MaskEdit2->setText(QStringLiteral("23:59:59"));
        period->Button1Click();
        if (period->isVisible()) period->reject();
    });
    dialogs.password = QStringLiteral("1234");  // the cashier's own
    FrmMenu->FechaCaixaClick();
    ASSERT_TRUE(FrmFechamento && FrmFechamento->isVisible()) << told().toStdString();
    Dataset& closingLines = DM1->FechaCaixa;
    QStringList methods;
    for (closingLines.first(); !closingLines.eof(); closingLines.next())
        methods << closingLines["FormaPGTO"].asString().trimmed();
    EXPECT_TRUE(methods.contains(QStringLiteral("DINHEIRO"))) << methods.join(u',').toStdString();
    EXPECT_FALSE(methods.contains(QStringLiteral("TROCO"))) << "a withdrawal is no line to count";
    ASSERT_TRUE(closingLines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
    closingLines.edit();
    closingLines["Digitado"].setCurrency(drawer);
    closingLines.post();

    // "Executar o fechamento": the drawer counted whole, no difference.
    std::optional<ClosingTotals> shown;
    ClosingScreenHooks hooks;
    hooks.show = [&](const ClosingTotals& totals) { shown = totals; };
    const std::optional<ClosingResult> r =
        runClosing({opened, QDateTime(today, QTime(23, 59, 59))}, QString(), hooks);
    FrmFechamento->close();
    ASSERT_TRUE(r) << told().toStdString();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->withdrawals, taken);
    EXPECT_EQ(r->withdrawalRows, (std::vector<std::pair<QString, Currency>>{{QStringLiteral("TROCO"), Currency() - taken}}));
    EXPECT_EQ(money(QStringLiteral("select Diferenca from FechamentoCaixa where FormaPGTO = 'DINHEIRO' and Tipo like "
                                   "'Fecham%'")),
              Currency());
    EXPECT_TRUE(t.db->scalar(QStringLiteral("select Diferenca from FechamentoCaixa where FormaPGTO = 'TROCO'")).isNull());
    EXPECT_EQ(t.db->scalar(opening.arg(QStringLiteral("count(*)"))).toLongLong(), 0) << "the register is closed";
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
