// Discount limits and the grant, the discount dialog, the sale screen's
// openers, and the delivery's payment choice dialog.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "payment/discount.h"
#include "payment/frm_desconto.h"
#include "payment/frm_seleciona_troco.h"
#include "payment/register_station.h"
#include "platform/touch_keyboard.h"
#include "station/dm1.h"
#include "ui_frm_desconto.h"
#include "ui_frm_menu.h"
#include "ui_frm_seleciona_troco.h"

using namespace zv;
using test::brl;

namespace {

using Kind = DiscountDecision::Kind;

// The reason is fixed, so the rows vary the two typed fields and the limits alone. An
// administrator's ceiling is the whole total; for anyone else it is worked out from the permitted
// percentage, so 10 on 200,00 gives a maxAmount of "20".
DiscountDecision decide(const char* percent, const char* amount, const char* total, const char* permitted,
                        bool admin = false) {
    DiscountLimits limits;
    limits.total = brl(total);
    limits.permitted = brl(permitted);
    limits.admin = admin;
    limits.maxAmount = admin ? QString::fromUtf8(total) : allowedAmountText(limits.permitted, limits.total);
    return decideDiscount({QStringLiteral("DESCONTO CONCEDIDO A CLIENTE"), QString::fromUtf8(percent),
                           QString::fromUtf8(amount)},
                          limits);
}

// OverLimit is expected when a single field passes its own ceiling, Refused when the input is
// negative, past 100 %, finer than a cent or too much together, and Fail when there is nothing to
// compute from: letters, or a total of 0. 60 % of 80,00 is 48,00, and with 40,00 more it makes
// 88,00.
TEST(DiscountLimits, EachFieldIsCheckedAgainstTheAllowance) {
    struct Case {
        const char* percent;
        const char* amount;
        const char* total;
        const char* permitted;
        bool admin;
        Kind kind;
        // Compared for Grant rows alone. It is the sum of both fields in money, rounded to cents:
        // 5 % of 200,00 plus 10,00 is 20,00, and 7,5 % of 33,33 is 2,49975, which becomes 2,50.
        const char* granted;
    } cases[] = {
        {"", "20,00", "200,00", "10", false, Kind::Grant, "20,00"},
        {"", "20,01", "200,00", "10", false, Kind::OverLimit, ""},
        {"10", "", "200,00", "10", false, Kind::Grant, "20,00"},
        {"11", "", "200,00", "10", false, Kind::OverLimit, ""},
        // Each field within the allowance, together past it: refused.
        {"10", "20,00", "200,00", "10", false, Kind::Refused, ""},
        {"5", "10,00", "200,00", "10", false, Kind::Grant, "20,00"},
        {"", "-50", "59,80", "5", false, Kind::Refused, ""},  // never negative
        {"-5", "", "59,80", "5", false, Kind::Refused, ""},
        {"150", "", "50,00", "0", true, Kind::Refused, ""},  // never past 100 %
        {"60", "40,00", "80,00", "0", true, Kind::Refused, ""},  // 88,00: past the goods
        {"0", "1,00", "200,00", "0", false, Kind::OverLimit, ""},      // no allowance
        {"", "80,00", "80,00", "0", true, Kind::Grant, "80,00"},
        {"", "80,01", "80,00", "0", true, Kind::OverLimit, ""},
        {"100", "", "80,00", "0", true, Kind::Grant, "80,00"},
        {"7,5", "", "33,33", "10", false, Kind::Grant, "2,50"},  // 2,49975
        {"5", "", "0", "10", false, Kind::Fail, ""},             // a total of 0 grants nothing
        {"abc", "", "50,00", "10", false, Kind::Fail, ""},
        {"", "0,004", "200,00", "10", false, Kind::Refused, ""},  // whole cents only
        {"", "12,505", "200,00", "0", true, Kind::Refused, ""},
        {"", "12,500", "200,00", "0", true, Kind::Grant, "12,50"},
    };
    for (const Case& c : cases) {
        const DiscountDecision d = decide(c.percent, c.amount, c.total, c.permitted, c.admin);
        EXPECT_EQ(d.kind, c.kind) << c.percent << " / " << c.amount << " on " << c.total;
        if (c.kind == Kind::Grant) {
            EXPECT_EQ(d.descontoReal, brl(c.granted)) << c.percent << " / " << c.amount;
        }
    }
    // The limits are left at their defaults here, and still the missing reason is what gets
    // reported.
    EXPECT_EQ(decideDiscount({QString(), QStringLiteral("1"), QString()}, {}).kind, Kind::NoReason);
    // The refusals name what to change.
    EXPECT_EQ(decide("", "-50", "59,80", "5").refusal, QStringLiteral("O desconto não pode ser negativo."));
    EXPECT_EQ(decide("", "0,004", "200,00", "10").refusal,
              QStringLiteral("O desconto (0,004) tem mais de duas casas decimais: digite até os centavos, como "
                             "10,50."));
    EXPECT_EQ(decide("150", "", "50,00", "0", true).refusal,
              QStringLiteral("O desconto de 150,00 % passa de 100 %: digite no máximo 100."));
    // The percentage is turned into money before the sum is compared: 10 % of 200,00 is 20,00,
    // plus the typed 20,00 makes 40,00 against a ceiling of 20,00. The message gives both figures
    // so the cashier knows what to type.
    EXPECT_EQ(decide("10", "20,00", "200,00", "10").refusal,
              QStringLiteral("O desconto de R$ 40,00 passa do permitido (10,00 % = R$ 20,00): digite no máximo "
                             "R$ 20,00 ou peça o desconto administrativo."));
}

TEST(DiscountLimits, TextsOfTheLimitsAndTheSentence) {
    // Trailing zeros are dropped and nothing is rounded to cents: 10 % of 33,33 stays 3,333.
    EXPECT_EQ(allowedAmountText(brl("10"), brl("200,00")), QStringLiteral("20"));
    EXPECT_EQ(allowedAmountText(brl("10"), brl("33,33")), QStringLiteral("3,333"));
    EXPECT_EQ(amountAsPercentText(brl("20,00"), brl("200,00")), QStringLiteral("10,00"));
    // A total of zero has no percentage to express, so the answer is an empty text instead of a
    // division by zero.
    EXPECT_EQ(amountAsPercentText(brl("1,00"), Currency()), QString());
    EXPECT_EQ(
        discountSentence(QStringLiteral("caixa"), brl("1.500,00"), QStringLiteral("12"), brl("3.000,00"),
                         QStringLiteral("DESCONTO POR PROMOÇÃO")),
        QStringLiteral("O usuário caixa concedeu um desconto de: \"1.500,00\" na comanda: 12 totalizando com "
                       "o desconto: 3.000,00 Motivo: DESCONTO POR PROMOÇÃO"));
}

// Works with two cashiers: ana, whose last argument gives her an allowance of 10 %, and bia, who
// has none and needs an administrator's password. Call currentSale before saleMoney, which finds
// the sale by the code kept in codigo.
class DiscountStation : public test::RegisterStation {
protected:
    void SetUp() override {
        RegisterStation::SetUp();
        addUser(QStringLiteral("ana"), QStringLiteral("5555"), true, QStringLiteral("Caixa"),
                QStringLiteral("Sim"), QStringLiteral("Não"), brl("10"));
        addUser(QStringLiteral("bia"), QStringLiteral("6666"), true, QStringLiteral("Caixa"));
        DM1->Usuario.requery();
    }

    qint64 currentSale(Currency total) { return codigo = currentSaleWithItem(total); }
    // A column name cannot be bound as a parameter, so it is spliced into the SQL and must come
    // from a literal in the test. The sale code is bound.
    Currency saleMoney(const char* column) {
        return money(
            QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromUtf8(column)),
            {{"PAR1", codigo}});
    }

    qint64 codigo = 0;
};

TEST_F(DiscountStation, AGrantedDiscountIsWrittenRecalculatedAndLogged) {
    logIn(QStringLiteral("ana"), QStringLiteral("5555"));
    currentSale(brl("200,00"));
    int recalculated = 0;
    // The new total is the callback's work: it stands in for the sale screen and writes 180,00 to
    // the sale. The sentence quotes that figure, so the callback has to run before the sentence is
    // built, and the counter makes sure it runs once.
    const QString sentence = grantDiscount(brl("20,00"), QStringLiteral("DESCONTO PARA PARCEIRO"), [&] {
        ++recalculated;
        DM1->Venda.edit();
        DM1->Venda["TotalGeral"].setCurrency(brl("180,00"));
        DM1->Venda.post();
    });
    EXPECT_EQ(recalculated, 1);
    EXPECT_EQ(saleMoney("DescontoReal"), brl("20,00"));
    EXPECT_EQ(saleMoney("DescontoCento"), Currency());
    const QString expected =
        QStringLiteral("O usuário ana concedeu um desconto de: \"20,00\" na comanda: ") +
        QString::number(codigo) +
        QStringLiteral(" totalizando com o desconto: 180,00 Motivo: DESCONTO PARA PARCEIRO");
    EXPECT_EQ(sentence, expected);
    EXPECT_EQ(actionLogLines().last(), expected);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico = :PAR1"),
                    {{"PAR1", expected}}),
              1);
}

TEST_F(DiscountStation, TheDialogRefusesOverTheLimitAndCancelLeavesTheSale) {
    logIn(QStringLiteral("ana"), QStringLiteral("5555"));
    currentSale(brl("200,00"));
    TFrmDesconto dialog;
    dialog.setAdministrative(false);
    dialog.show();
    EXPECT_EQ(dialog.ui->Label5->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog.ui->Label6->text(), QStringLiteral("20"));

    // One cent over the ceiling. The warning is a label in the dialog and not a message box, so no
    // scripted answer is needed.
    dialog.ui->DBEdit1->setText(QStringLiteral("20,01"));
    dialog.OKBtnClick();
    EXPECT_FALSE(dialog.ui->Label3->isHidden());
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()) << "the warning keeps the dialog open";

    // Cancel is the way out that the warning does not block, where close() was just ignored.
    dialog.CancelBtnClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(saleMoney("DescontoReal"), Currency());
    EXPECT_EQ(dialog.ui->LbAdm->text(), QStringLiteral("0"));
}

TEST_F(DiscountStation, TheDialogGrantsAPercentageAsMoneyAndNeedsAReason) {
    logIn(QStringLiteral("ana"), QStringLiteral("5555"));
    currentSale(brl("200,00"));
    TFrmDesconto dialog;
    QString shown;
    dialog.recalculate = [] {};
    dialog.showDiscount = [&](const QString& t) { shown = t; };
    dialog.show();
    dialog.ui->ComboMotivo->setEditText(QString());
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você deve informar um motivo para o desconto"));
        dialog.OKBtnClick();
    }
    EXPECT_TRUE(dialog.isVisible());
    dialog.ui->ComboMotivo->setEditText(QStringLiteral("DESCONTO POR PROMOÇÃO"));
    // The percentage is stored as money: 5 % of 200,00 gives 10,00 in DescontoReal, and
    // showDiscount receives it as "10". The amount field is emptied because the two fields add up.
    dialog.ui->DBEdit13->setText(QStringLiteral("5"));
    dialog.ui->DBEdit1->setText(QString());
    dialog.OKBtnClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(saleMoney("DescontoReal"), brl("10,00"));
    EXPECT_EQ(shown, QStringLiteral("10"));
    // A full stop typed in a field is a comma.
    dialog.show();
    dialog.ui->DBEdit13->clear();
    dialog.ui->DBEdit13->setFocus();
    // Real key events are needed here: setText would put the full stop in the field without
    // passing through the handling of typed keys.
    QTest::keyClicks(dialog.ui->DBEdit13, QStringLiteral("2.5"));
    EXPECT_EQ(dialog.ui->DBEdit13->text(), QStringLiteral("2,5"));
    dialog.CancelBtnClick();
}

TEST_F(DiscountStation, LettersInAFieldAreSaidOnceAndTheDialogStaysOpen) {
    logIn(QStringLiteral("ana"), QStringLiteral("5555"));
    currentSale(brl("200,00"));
    TFrmDesconto dialog;
    dialog.recalculate = [] {};
    dialog.show();
    dialog.ui->ComboMotivo->setEditText(QStringLiteral("CLIENTE FIEL"));
    // Each round puts both fields back to zero before spoiling one, so the message can come from
    // that field alone and the letters of the previous round do not interfere.
    for (QLineEdit* field : {dialog.ui->DBEdit13, dialog.ui->DBEdit1}) {
        dialog.ui->DBEdit13->setText(QStringLiteral("0"));
        dialog.ui->DBEdit1->setText(QStringLiteral("0,00"));
        field->setText(QStringLiteral("dez"));
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("'dez' não é um número válido."));
        // Return in a field acts as OK. The count below matters because the field and the dialog
        // could each complain about the same letters.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(script.shown().size(), 1) << field->objectName().toStdString();
        EXPECT_EQ(script.shown().value(0).request.kind, DialogKind::Error);
        EXPECT_TRUE(dialog.isVisible()) << field->objectName().toStdString();
        EXPECT_EQ(saleMoney("DescontoReal"), Currency());
    }
    // Typed again as a number, it is granted.
    dialog.ui->DBEdit1->setText(QStringLiteral("10,00"));
    QTest::keyClick(dialog.ui->DBEdit1, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(saleMoney("DescontoReal"), brl("10,00"));
}

// The checks come in order: an open register, then an item in the sale, then the right to grant.
// Each block meets one obstacle, which is removed before the next.
TEST_F(DiscountStation, TheOpenersOfTheSaleScreen) {
    FrmMenu = new TFrmMenu();
    logIn(QStringLiteral("bia"), QStringLiteral("6666"));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
        FrmMenu->SpeedButton7Click();
    }
    openTodaysRegister(QStringLiteral("bia"), brl("50"));
    // A query for sale 0 leaves the item dataset open but without rows, which is how the opener
    // sees a sale with nothing to discount.
    DM1->VendaDados.open(QStringLiteral("select * from VendaDados where codigovenda = 0"));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("NENHUM ITEM EXISTENTE PARA DESCONTO"));
        FrmMenu->ui->SpeedButton15->click();
    }
    currentSale(brl("80,00"));
    {
        // No allowance: a supervisor's password, here of a user who is none.
        test::ScriptedDialogs script;
        // 6666 is bia's own password: it exists, but she is no administrator. The one message
        // covers both an unknown password and a user without the right.
        script.answerText(QStringLiteral("6666"))
            .answer(DialogButton::Ok, QStringLiteral("Senha não cadastrada ou usuário não é administrador"));
        FrmMenu->D1Click();
    }
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("4321"));  // gerente, an administrator
        FrmMenu->ui->Button14->click();
    }
    ASSERT_NE(FrmDesconto, nullptr);
    EXPECT_TRUE(FrmDesconto->isVisible());
    // Being non-modal lets click() return while the dialog is open, which is what allows the test
    // to fill it in afterwards.
    EXPECT_FALSE(FrmDesconto->isModal());
    EXPECT_EQ(FrmDesconto->ui->LbAdm->text(), QStringLiteral("1"));
    EXPECT_EQ(FrmDesconto->ui->Label5->text(), QStringLiteral("100"));
    EXPECT_EQ(FrmDesconto->ui->Label6->text(), QStringLiteral("80"));
    FrmDesconto->ui->DBEdit1->setText(QStringLiteral("80,00"));
    FrmDesconto->OKBtnClick();
    EXPECT_FALSE(FrmDesconto->isVisible());
    EXPECT_EQ(saleMoney("DescontoReal"), brl("80,00"));
    // The opener has connected the recalculation itself, as this test sets none: 80,00 less 80,00
    // leaves 0, and the sale screen's Desc shows the discount.
    EXPECT_EQ(saleMoney("TotalGeral"), Currency());
    EXPECT_EQ(FrmMenu->ui->Desc->text(), QStringLiteral("80,00"));
    delete FrmDesconto;
}

// ---------------------------------------------------- delivery payment choice

TEST_F(DiscountStation, TheDeliveryChoiceTakesAMethodOrTheCashTendered) {
    TFrmSelecionaTroco dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Selecionar forma de pagamento"));
    EXPECT_TRUE(dialog.ui->Edit1->isEnabled());
    EXPECT_EQ(dialog.method(), QStringLiteral("CARTAO")) << "the list stands on its first method";

    // For a card, answer() is the method's name and the amount box is switched off. The cash row
    // below turns the box on again, and answer() stays empty until an amount is typed.
    dialog.DBGrid2CellClick(0);
    EXPECT_EQ(dialog.answer(), QStringLiteral("CARTAO"));
    EXPECT_FALSE(dialog.ui->Edit1->isEnabled());

    const int cash = 5;  // DINHEIRO, after the cards, the cheque and the store credit
    dialog.DBGrid2CellClick(cash);
    EXPECT_TRUE(dialog.ui->Edit1->isEnabled());
    EXPECT_TRUE(dialog.answer().isEmpty());
    {
        test::ScriptedDialogs script;
        // Two answers for two attempts: OK and the close box each refuse to leave without an
        // amount, with a slightly different wording.
        script.answer(DialogButton::Ok, QStringLiteral("ou indicar o valor do dinheiro"))
            .answer(DialogButton::Ok, QStringLiteral("ou indicar o valor pago"));
        dialog.BitBtn1Click();
        dialog.close();
    }
    EXPECT_TRUE(dialog.isVisible());
    dialog.ui->Edit1->setText(QStringLiteral("100,00"));
    dialog.ui->Edit1->setFocus();
    QTest::keyClick(dialog.ui->Edit1, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.answer(), QStringLiteral("100,00"));
    EXPECT_EQ(dialog.method(), QStringLiteral("DINHEIRO"));
}

// The cash a delivery's customer hands over, asked under a caption that
// says so and typed on the dialog's numeric keys: a sign, letters or a
// fraction of a cent are refused at the box (OK and the close box alike),
// never turned into a change worked out from nothing.
TEST_F(DiscountStation, TheCashHandedOverForADeliveryIsAnAmountTypedOnTheDialogsKeys) {
    TFrmSelecionaTroco dialog;
    dialog.show();
    // Focus in Qt belongs to the active window, so the dialog is activated before its on-screen
    // keys are expected to type into a field.
    QApplication::setActiveWindow(&dialog);
    auto* caption = dialog.findChild<QLabel*>(QStringLiteral("Label1"));
    EXPECT_TRUE(caption->text().contains(QStringLiteral("digite o valor em dinheiro que o cliente vai entregar")));
    dialog.DBGrid2CellClick(0);
    EXPECT_EQ(caption->text(), QStringLiteral("Forma de pagamento selecionada:"));
    dialog.DBGrid2CellClick(5);  // DINHEIRO
    EXPECT_EQ(caption->text(), QStringLiteral("Valor em dinheiro que o cliente vai entregar:"));
    const QString what = QStringLiteral("O valor em dinheiro que o cliente vai entregar");
    for (const auto& [typed, said] : {std::pair{"-100", " não pode ser negativo."},
                                     std::pair{"cem", " não é um valor: digite um número como 10,50."},
                                     std::pair{"100,005", " (100,005) tem mais de duas casas decimais"}}) {
        dialog.ui->Edit1->setText(QString::fromLatin1(typed));
        test::ScriptedDialogs script;
        // The same message is queued twice, for OK and then for close(), so both ways out must run
        // the same check on the typed text.
        script.answer(DialogButton::Ok, what + QString::fromUtf8(said))
            .answer(DialogButton::Ok, what + QString::fromUtf8(said));
        dialog.BitBtn1Click();
        dialog.close();
        EXPECT_TRUE(dialog.isVisible()) << typed;
    }
    auto* keys = dialog.findChild<TouchKeyboard*>();
    ASSERT_NE(keys, nullptr);
    dialog.ui->Edit1->clear();
    // The keys are pressed as buttons, and Enter confirms like OK. The answer keeps the text as
    // typed, 50,5, without padding it to 50,50.
    for (const char* k : {"5", "0", ",", "5", "Enter"}) keys->key(QString::fromLatin1(k))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.answer(), QStringLiteral("50,5"));
    EXPECT_EQ(dialog.method(), QStringLiteral("DINHEIRO"));
}

}  // namespace
