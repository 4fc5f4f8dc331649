// A table from its first round to its last payment, through the real screens
// without a display and the printer stand-ins on loopback: registered with
// an add-on, its bill printed with the service charge, two parts received by
// product, an advance payment composed and received, reopened without the
// charge, closed again and received. Each payment goes through the payment
// form's finish, so every customer ticket, receivable and bank entry is the
// program's own.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <optional>
#include <vector>

#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/sale_screens.h"
#include "orders/screen_station.h"
#include "orders/table_screens.h"
#include "payment/frm_troco.h"
#include "pix/screens/pix_charges.h"
#include "platform/raw_port.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "ui_frm_composicao.h"
#include "ui_frm_parcial.h"
#include "ui_frm_unir_comandas.h"

// Amounts in failure messages as the cashier reads them.
inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.formatBR(2); }

using namespace zv;
using zv::test::ModalOperator;

namespace {

class TableBill : public test::ScreenStation {
protected:
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        test::ScreenStation::TearDown();
    }
    qint64 table = 0;

    QPushButton* button(QWidget* in, const char* name) {
        auto* b = in->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(b) << name;
        return b;
    }
    QPushButton* pageButton(const char* name) { return button(FrmMenu->mesas, name); }

    // The tables page with the table's tile chosen: the table is the current sale.
    void chooseTable() {
        ui().PageControl2->setCurrentWidget(ui().TabSheet7);
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), table));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(current(), table);
    }

    Currency money(const QString& statement, const Params& params = {}) {
        const QVariant v = Dialect::normalize(db->scalar(statement, params), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    Currency totalOf(qint64 sale) {
        return money(QStringLiteral("select TotalGeral from Venda where Codigo = :S"), {{"S", sale}});
    }
    QString statusOf(qint64 sale) {
        return db->scalar(QStringLiteral("select Status from Venda where Codigo = :S"), {{"S", sale}})
            .toString();
    }

    // The payment form, when it opens: `cash` typed on the cash line (none:
    // the amounts prepared by the composition stay, an advance payment),
    // then its finish with no CPF (an advance has no note: nobody asks)
    // and the tickets printed.
    void payWhenAsked(ModalOperator& op, test::ScriptedDialogs& script, std::optional<Currency> cash,
                      qint64* paid = nullptr, Currency* openedOn = nullptr) {
        op.expect("TFrmTroco", [this, &script, cash, paid, openedOn](QWidget*) {
            const qint64 sale = current();
            if (paid) *paid = sale;
            if (openedOn) *openedOn = DM1->Venda["TotalGeral"].asCurrency();
            if (cash)
                db->execute(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :S and "
                                           "FormaPGTO = 'DINHEIRO'"),
                            {{"V", QVariant::fromValue(*cash)}, {"S", sale}});
            DM1->TabPagamentos.requery();
            if (cash) script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            script.answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
            QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")),
                              Qt::LeftButton);
            if (FrmTroco->isVisible()) {
                ADD_FAILURE() << "the payment form did not finish the sale";
                FrmTroco->reject();
            }
        });
    }

    // What the finish recorded for the sale: receivables and bank entries.
    Currency received(qint64 sale) {
        return money(QStringLiteral("select sum(Valor) from ContasReceber where NumDocumento = :S"),
                     {{"S", QString::number(sale)}});
    }
    Currency banked(qint64 sale) {
        return money(QStringLiteral("select sum(Valor) from LancBancario where Historico like :H"),
                     {{"H", QStringLiteral("VENDA NÚM.: %1 - %").arg(sale)}});
    }
    // "Registrar mesa" of the current sale as table `number` (with
    // `customer`, unless null); the sale's code.
    qint64 registerAs(test::ScriptedDialogs& script, const char* number, const char* customer) {
        const qint64 sale = current();
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
            .answerText(QString::fromLatin1(number), DialogButton::Ok,
                        QStringLiteral("Digite o número da mesa"));
        if (customer)
            script.answerText(QString::fromLatin1(customer), DialogButton::Ok,
                              QStringLiteral("Digite o nome do cliente"));
        FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();
        return sale;
    }
    // "Compor pagamento (antecipado)": `amount` in cash, received at once.
    qint64 payInAdvance(ModalOperator& op, test::ScriptedDialogs& script, const char* amount) {
        chooseTable();
        qint64 advanceSale = 0;
        op.expect("TFrmComposicao", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmComposicao*>(w);
            dialog->ui->Edit1->setText(QString::fromLatin1(amount));
            dialog->ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
            dialog->Button1Click();
            script.answer(DialogButton::Ok, QStringLiteral("Essa ação não terá retorno."));
            dialog->SpeedButton1Click();
        });
        payWhenAsked(op, script, std::nullopt, &advanceSale);
        pageButton("SpeedComporMesa")->click();
        EXPECT_EQ(statusOf(advanceSale), "Faturada");
        return advanceSale;
    }
};

// "Receb. p/ prod." asks whose the items are once for the receipt: the
// items moved whole after the first take the same professional. Cancelled,
// the table has its items back.
TEST_F(TableBill, AReceiptByProductAsksTheProfessionalOnce) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    ring(QStringLiteral("PIZZA CALABRESA"));
    ring(QStringLiteral("X-BURGUER"));
    ring(QStringLiteral("COCA-COLA LATA 350ML"));
    table = registerAs(script, "31", "ANA");
    const Currency bill = totalOf(table);
    chooseTable();
    QStringList operators;
    op.expect("TFrmParcial", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmParcial*>(w);
        for (const char* item : {"PIZZA CALABRESA", "X-BURGUER", "COCA-COLA LATA 350ML"}) {
            ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QString::fromUtf8(item)));
            script.answerText(QStringLiteral("1"), DialogButton::Ok, QStringLiteral("Digite a quantidade a receber"));
            if (operators.isEmpty() && script.texts().filter(QStringLiteral("Profissional")).isEmpty())
                script.answerText(QStringLiteral("PEDRO GARÇOM"), DialogButton::Ok, QStringLiteral("Profissional:"));
            dialog->Button1Click();
            EXPECT_EQ(script.pending(), 0) << item;
        }
        QSqlQuery q = db->run(QStringLiteral("select Operador from VendaDados where CodigoVenda = :S order by CodigoItem"),
                              {{"S", dialog->partial()}});
        while (q.next()) operators << q.value(0).toString();
        dialog->CancelamentoClick();
    });
    FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
    EXPECT_EQ(script.texts().filter(QStringLiteral("Profissional")).size(), 1) << script.texts().join(" | ").toStdString();
    EXPECT_EQ(operators, QStringList(3, QStringLiteral("PEDRO GARÇOM")));
    EXPECT_EQ(totalOf(table), bill);
}

// A table of 113,15 (two burgers with an add-on of 2,95, three cokes, a
// pizza) billed at 10 % (11,32: 11,315, half to even) pays 121,47 in four
// payments: a pizza by product with its part of the bill's charge (52,90 +
// 5,29), a coke by product with its own 10 % in place of its part (7,15),
// an advance of 30,00 in two launches, and the rest with the second bill's
// 10 % (26,13). What was left of the first bill's charge on the table
// (5,38) goes with the reopening.
TEST_F(TableBill, ATableIsBilledReceivedInPartsReopenedClosedAgainAndPaid) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    db->execute(QStringLiteral("update Impresso set Linha11 = :L"), {{"L", QStringLiteral("TOTAL: R$ ")}});

    // The rounds: registered as table 5; each printer gets its items.
    const qint64 burger = ring(QStringLiteral("X-BURGUER"), 2);
    db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", current()},
                                              {"Descricao", QStringLiteral("ADICIONAIS")},
                                              {"Quant", QVariant::fromValue(Currency(1))},
                                              {"ValorUnit", QVariant::fromValue(*Currency::parseBR("2,95"))},
                                              {"ValorTotal", QVariant::fromValue(*Currency::parseBR("2,95"))},
                                              {"ClassFiscal", QStringLiteral("(IA)")},
                                              {"Local", QStringLiteral("*")}});
    db->insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", burger},
                                                 {"Descricao", QStringLiteral("BACON")},
                                                 {"Quant", 1.0},
                                                 {"Tipo", QStringLiteral("+")}});
    ring(QStringLiteral("COCA-COLA LATA 350ML"), 3);
    ring(QStringLiteral("PIZZA CALABRESA"));
    table = current();
    script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
        .answerText(QStringLiteral("5"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("FAMÍLIA SILVA"), DialogButton::Ok,
                    QStringLiteral("Digite o nome do cliente"));
    FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();  // the menu's "Registrar Mesa"
    ASSERT_NE(current(), table);
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    ASSERT_TRUE(oven.waitForJobs(1));
    EXPECT_EQ(totalOf(table), *Currency::parseBR("113,15"));

    // The bill with 10 %: the charge to the cent, the table waits for its payment.
    chooseTable();
    script.answer(DialogButton::Ok, QStringLiteral("Deseja incluir taxa de serviço?"))
        .answerText(QStringLiteral("10"), DialogButton::Ok, QStringLiteral("Digite a taxa de serviços"));
    pageButton("FecharMesa")->click();
    EXPECT_NE(current(), table);
    EXPECT_EQ(statusOf(table), "Enviada");
    EXPECT_EQ(totalOf(table), *Currency::parseBR("124,47"));
    ASSERT_EQ(forms.printed.size(), 1u);
    {
        const QString bill = forms.printed[0].form.textLines().join(QLatin1Char('\n'));
        for (const char* part : {"FECHAMENTO MESA", "FAMÍLIA SILVA", "TAXA DE SERVICOS", "11,32",
                                 "Valor Total:", "124,47", "X-BURGUER", "37,80", "PIZZA CALABRESA"})
            EXPECT_TRUE(bill.contains(QString::fromUtf8(part))) << part << "\n" << bill.toStdString();
        EXPECT_FALSE(bill.contains(QStringLiteral("ADICIONAIS"))) << bill.toStdString();
    }
    EXPECT_EQ(kitchen.jobCount() + bar.jobCount() + oven.jobCount(), 3);  // the charge goes to no kitchen
    // A second close is refused.
    chooseTable();
    pageButton("FecharMesa")->click();
    EXPECT_EQ(script.texts().last(), "Fechamento já  solicitado");
    EXPECT_EQ(forms.printed.size(), 1u);

    // First part by product: the pizza, whole, with its professional.
    qint64 pizzaSale = 0;
    op.expect("TFrmParcial", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmParcial*>(w);
        ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("PIZZA CALABRESA")));
        script
            .answerText(QStringLiteral("1"), DialogButton::Ok,
                        QStringLiteral("Digite a quantidade a receber"))
            .answerText(QStringLiteral("PEDRO GARÇOM"), DialogButton::Ok, QStringLiteral("Profissional:"));
        dialog->Button1Click();
        EXPECT_EQ(dialog->ui->subtotal->text(), "58,19");  // its part of the charge: 11,32 × 52,90 / 113,15
        dialog->Button2Click();
    });
    payWhenAsked(op, script, *Currency::parseBR("58,19"), &pizzaSale);
    FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
    ASSERT_NE(pizzaSale, 0);
    EXPECT_EQ(statusOf(pizzaSale), "Faturada");
    EXPECT_EQ(db->scalar(QStringLiteral("select Operador from VendaDados where CodigoVenda = :S and Descricao = :D"),
                         {{"S", pizzaSale}, {"D", QStringLiteral("PIZZA CALABRESA")}})
                  .toString(),
              QStringLiteral("PEDRO GARÇOM"));
    EXPECT_EQ(totalOf(table), *Currency::parseBR("66,28"));  // 60,25 and the 6,03 of charge left
    EXPECT_TRUE(
        db->scalar(QStringLiteral("select DadosAdicionais from Venda where Codigo = :S"), {{"S", table}})
            .toString()
            .contains(QStringLiteral("Prod.: 1 x PIZZA CALABRESA")));

    // Second part: one of the three cokes, with its own service charge.
    qint64 cokeSale = 0;
    chooseTable();
    op.expect("TFrmParcial", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmParcial*>(w);
        ASSERT_TRUE(
            DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("COCA-COLA LATA 350ML")));
        script.answerText(QStringLiteral("1"), DialogButton::Ok,
                          QStringLiteral("Digite a quantidade a receber"));
        dialog->Button1Click();
        // One of the three offered, not 0.
        EXPECT_EQ(script.shown().last().request.defaultText, QStringLiteral("1"));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja incluir taxa de serviço? Lembre-se"))
            .answerText(QStringLiteral("10"), DialogButton::Ok, QStringLiteral("Digite a taxa de serviços"));
        dialog->Button4Click();
        EXPECT_EQ(dialog->ui->subtotal->text(), "7,15");
        dialog->Button2Click();
    });
    payWhenAsked(op, script, *Currency::parseBR("7,15"), &cokeSale);
    FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
    ASSERT_NE(cokeSale, 0);
    EXPECT_EQ(statusOf(cokeSale), "Faturada");
    EXPECT_EQ(totalOf(table), *Currency::parseBR("59,13"));  // 53,75 and 5,38 of charge
    EXPECT_EQ(money(QStringLiteral("select Quant from VendaDados where CodigoVenda = :S and Descricao = :D"),
                    {{"S", table}, {"D", QStringLiteral("COCA-COLA LATA 350ML")}}),
              Currency(2));

    // An advance payment of 30,00 launched in two parts, received at once.
    qint64 advanceSale = 0;
    chooseTable();
    op.expect("TFrmComposicao", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmComposicao*>(w);
        EXPECT_EQ(dialog->ui->Conta->text(), "59,13");
        for (const char* value : {"20", "10"}) {
            dialog->ui->Edit1->setText(QString::fromLatin1(value));
            dialog->ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
            dialog->Button1Click();
        }
        EXPECT_EQ(dialog->ui->Restante->text(), "29,13");
        script.answer(DialogButton::Ok, QStringLiteral("Essa ação não terá retorno."));
        dialog->SpeedButton1Click();
    });
    payWhenAsked(op, script, std::nullopt, &advanceSale);
    pageButton("SpeedComporMesa")->click();
    ASSERT_NE(advanceSale, 0);
    EXPECT_EQ(statusOf(advanceSale), "Faturada");
    EXPECT_EQ(totalOf(advanceSale), Currency(30));
    EXPECT_EQ(totalOf(table), *Currency::parseBR("29,13"));
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :S"), {{"S", table}}),
              Currency(0));

    // Reopened without the charge, closed again: 10 % of what is left to pay.
    chooseTable();
    script.answer(DialogButton::Ok, QStringLiteral("Deseja reabrir a mesa?"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a taxa de serviços caso tenha lançado?"));
    pageButton("SpeedButton43")->click();
    EXPECT_EQ(statusOf(table), "Aberta");
    EXPECT_EQ(totalOf(table), *Currency::parseBR("23,75"));
    chooseTable();
    script.answer(DialogButton::Ok, QStringLiteral("Deseja incluir taxa de serviço?"))
        .answerText(QStringLiteral("10"), DialogButton::Ok, QStringLiteral("Digite a taxa de serviços"));
    pageButton("FecharMesa")->click();
    ASSERT_EQ(forms.printed.size(), 2u);
    {
        const QString bill = forms.printed[1].form.textLines().join(QLatin1Char('\n'));
        EXPECT_TRUE(bill.contains(QStringLiteral("2,38"))) << bill.toStdString();  // 2,375, half to even
        EXPECT_TRUE(bill.contains(QStringLiteral("26,13"))) << bill.toStdString();
        EXPECT_FALSE(bill.contains(QStringLiteral("11,32"))) << bill.toStdString();
    }

    // The rest with [F7] Receber.
    chooseTable();
    payWhenAsked(op, script, *Currency::parseBR("26,13"));
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);
    EXPECT_EQ(statusOf(table), "Faturada");

    // Every payment recorded once, to the cent: 58,19 + 7,15 + 30,00 + 26,13.
    struct Paid {
        qint64 sale;
        const char* value;
    };
    Currency all;
    for (const Paid& p : {Paid{pizzaSale, "58,19"}, Paid{cokeSale, "7,15"}, Paid{advanceSale, "30,00"},
                          Paid{table, "26,13"}}) {
        const Currency v = *Currency::parseBR(p.value);
        EXPECT_EQ(received(p.sale), v) << p.sale;
        EXPECT_EQ(banked(p.sale), v) << p.sale;
        all += v;
    }
    // The goods once, and 10 % of them as each part was paid: 5,29 + 0,65 + 2,38.
    EXPECT_EQ(all, *Currency::parseBR("113,15") + *Currency::parseBR("8,32"));
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from ContasReceber")), all);
    // No item was charged twice: the table and its three receipts hold the
    // rounds exactly once (the hidden add-on stayed with the table).
    EXPECT_EQ(
        money(
            QStringLiteral("select sum(Quant) from VendaDados where CodigoVenda in (:A, :B, :C) and "
                           "Descricao = :D"),
            {{"A", table}, {"B", pizzaSale}, {"C", cokeSale}, {"D", QStringLiteral("COCA-COLA LATA 350ML")}}),
        Currency(3));
    EXPECT_EQ(db->scalar(QStringLiteral("select CodigoVenda from VendaDados where ClassFiscal = '(IA)'"))
                  .toLongLong(),
              table);

    // The customer tickets of the four payments, each with its own total.
    ASSERT_TRUE(ticket.waitForJobs(4));
    const std::vector<QByteArray> tickets = ticket.jobs();
    ASSERT_EQ(tickets.size(), 4u);
    const char* totals[] = {"TOTAL: R$ 58,19", "TOTAL: R$ 7,15", "TOTAL: R$ 30,00", "TOTAL: R$ 26,13"};
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(tickets[i].contains(totals[i])) << tickets[i].toStdString();
    EXPECT_TRUE(tickets[0].contains("PIZZA CALABRESA"));
    EXPECT_TRUE(tickets[2].contains("Pagamento adiantado"));
    EXPECT_TRUE(tickets[3].contains("TAXA DE SERVICOS"));
}

// Every road to the tables: the code page's "[Ctrl+M] Mesa", the touch
// page's "Mesa", the menu's "Registrar Mesa" (Ctrl+M) and "Imprimir em
// fichas" (Ctrl+I), and "Mesas Abertas" of the options page.
// A tab of a pizza with 20,00 paid in advance: the pizza moved out by
// "Receb. p/ prod." and back (the receipt cancelled, or its payment form
// closed unpaid) leaves the advance on the tab; "Unir mesas" with a table of
// two cokes carries it along; the joined table is received for what is left,
// and the advance is charged once.
TEST_F(TableBill, ATabsAdvanceIsChargedOnceWhateverBecomesOfItsItems) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    ring(QStringLiteral("PIZZA CALABRESA"));
    const qint64 tab = registerAs(script, "5", "ANA");
    ring(QStringLiteral("COCA-COLA LATA 350ML"), 2);
    const qint64 other = registerAs(script, "6", "BRUNO");
    const Currency pizza = totalOf(tab), cokes = totalOf(other);
    const Currency advance = Currency(20);

    // The advance, composed and received.
    table = tab;
    const qint64 advanceSale = payInAdvance(op, script, "20");
    ASSERT_EQ(statusOf(advanceSale), "Faturada");
    EXPECT_EQ(totalOf(tab), pizza - advance);
    // The main screen shows the advance as money paid, not as a discount.
    chooseTable();
    EXPECT_EQ(FrmMenu->ui->Desc->text(), QStringLiteral("0,00"));
    EXPECT_EQ(FrmMenu->ui->Adiant->text(), QString::fromStdString(advance.formatBR(2)));
    EXPECT_TRUE(FrmMenu->ui->Adiant->isVisibleTo(FrmMenu->ui->PanelTotais));
    EXPECT_EQ(FrmMenu->ui->LbAdiant->text(), QStringLiteral("Adiantado:"));

    // The pizza out by product, and the receipt cancelled.
    auto movePizza = [&](TFrmParcial* dialog) {
        ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("PIZZA CALABRESA")));
        script
            .answerText(QStringLiteral("1"), DialogButton::Ok,
                        QStringLiteral("Digite a quantidade a receber"))
            .answerText(QStringLiteral("PEDRO GARÇOM"), DialogButton::Ok, QStringLiteral("Profissional:"));
        dialog->Button1Click();
    };
    chooseTable();
    op.expect("TFrmParcial", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmParcial*>(w);
        movePizza(dialog);
        EXPECT_EQ(totalOf(tab), Currency());
        dialog->CancelamentoClick();
    });
    FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
    EXPECT_EQ(totalOf(tab), pizza - advance);

    // Out again, received, and its payment form closed without paying.
    chooseTable();
    op.expect("TFrmParcial", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmParcial*>(w);
        movePizza(dialog);
        dialog->Button2Click();
    });
    op.expect("TFrmTroco", [&](QWidget*) { FrmTroco->reject(); });
    FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
    EXPECT_TRUE(script.texts().last().contains(QStringLiteral("os itens voltaram para a mesa")))
        << script.texts().last().toStdString();
    EXPECT_EQ(totalOf(tab), pizza - advance);

    // "Unir mesas": the tab goes into the other table with its advance.
    table = other;
    chooseTable();
    op.expect("TFrmUnirComandas", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmUnirComandas*>(w);
        dialog->ui->Edit1->setText(QStringLiteral("5"));
        dialog->SpeedButton1Click();
        ASSERT_TRUE(dialog->VendaMesas.locate(QStringLiteral("Codigo"), tab));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja importar os itens dessa comanda"))
            .cancel(QStringLiteral("Deseja importar mais uma mesa?"));
        dialog->SpeedUnirClick();
        if (dialog->isVisible()) dialog->reject();
    });
    pageButton("SpeedButton20")->click();
    EXPECT_TRUE(statusOf(tab).isEmpty()) << "the tab joined the other table";
    EXPECT_EQ(totalOf(other), cokes + pizza - advance);

    // Received for what is left: the pizza's price and the cokes less the advance.
    chooseTable();
    payWhenAsked(op, script, cokes + pizza - advance);
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);
    EXPECT_EQ(statusOf(other), "Faturada");
    EXPECT_EQ(received(other), cokes + pizza - advance);
    EXPECT_EQ(received(advanceSale), advance);
}

// A second order registered on an open table's number joins the table and
// leaves no sale behind with an amount and no item; "Excluir Mesa" takes
// the table's items with it.
TEST_F(TableBill, NoSaleIsLeftWithoutItemsNorItemWithoutSale) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ring(QStringLiteral("PIZZA CALABRESA"));
    table = current();
    registerAs(script, "10", "MESA DEZ");
    ring(QStringLiteral("COCA-COLA LATA 350ML"), 2);
    const qint64 second = current();
    FrmMenu->CalcularClick();
    ASSERT_GT(totalOf(second), Currency());
    registerAs(script, "10", nullptr);  // joins the open table 10
    EXPECT_TRUE(statusOf(second).isEmpty()) << "the sale that gave its items is gone";
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S"), {{"S", table}}),
              2);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Venda v where coalesce(v.TotalGeral, 0) <> 0 and not "
                             "exists (select 1 from VendaDados d where d.CodigoVenda = v.Codigo)")),
        0);

    // "Excluir Mesa", unlocked by the manager: the table goes with its items.
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);  // "Vendas Gerais"
    ui().Edit1->setText(QStringLiteral("4321"));
    button(FrmMenu->vendasGerais, "Button5")->click();  // "Liberar"
    chooseTable();
    script
        .answerText(QStringLiteral("4321"), DialogButton::Ok,
                    QStringLiteral("Senha do administrador para excluir a mesa"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a mesa 10"));
    pageButton("SpeedDeletarMesa")->click();
    EXPECT_TRUE(statusOf(table).isEmpty());
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados d where not exists (select 1 from Venda v "
                             "where v.Codigo = d.CodigoVenda)")),
        0);
}

TEST_F(TableBill, TheTablesAreReachedFromEveryPageAndTheMenu) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    auto* registerAction = FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"));
    auto* tokensAction = FrmMenu->findChild<QAction*>(QStringLiteral("Imprimiremfichas1"));
    ASSERT_TRUE(registerAction && tokensAction);
    EXPECT_EQ(registerAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    EXPECT_EQ(tokensAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    std::vector<std::function<void()>> roads{
        [&] { button(FrmMenu, "SpeedMesa")->click(); }, [&] { button(FrmMenu, "BtnTouchMesa")->click(); },
        [&] { registerAction->trigger(); }, [&] { button(FrmMenu->mesas, "MesaReg")->click(); }};
    for (const auto& road : roads) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet3);
        road();  // an empty sale: the warning, and the tables page
        EXPECT_EQ(script.texts().last(), "Nenhum item para indicar na mesa");
        EXPECT_EQ(ui().PageControl2->currentWidget(), ui().TabSheet7);
    }
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    button(FrmMenu, "ButMesas")->click();
    EXPECT_EQ(ui().PageControl2->currentWidget(), ui().TabSheet7);
}

// "Liberar" of "Vendas Gerais": the delete buttons and the sales grid are
// locked from the start; an administrator allowed to unlock opens them, any
// other password locks them again.
TEST_F(TableBill, TheSalesListAndTheDeleteButtonsWaitForAnAdministrator) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ring(QStringLiteral("X-SALADA"));
    const qint64 sale = current();
    auto* remove = button(FrmMenu->mesas, "SpeedDeletarMesa");
    auto* grid = FrmMenu->vendasGerais->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    EXPECT_FALSE(remove->isEnabled());
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);  // "Vendas Gerais"
    ASSERT_TRUE(FrmMenu->vendasGerais->VendasGerais.isOpen());
    EXPECT_EQ(FrmMenu->vendasGerais->VendasGerais["Codigo"].asInt64(), sale);  // the newest first
    EXPECT_FALSE(grid->isEnabled());

    struct Try {
        const char* password;
        bool unlocks;
        const char* message;
    };
    for (const Try& t :
         {Try{"1234", false, "Senha incorreta ou usuário não administrador"},
          Try{"4321", true, "Processo liberado. Para travar basta digitar uma senha incorreta."},
          Try{"errada", false, "Senha incorreta ou usuário não administrador"}}) {
        ui().Edit1->setText(QString::fromLatin1(t.password));
        button(FrmMenu->vendasGerais, "Button5")->click();
        EXPECT_EQ(script.texts().last(), QString::fromUtf8(t.message));
        EXPECT_EQ(remove->isEnabled(), t.unlocks) << t.password;
        EXPECT_EQ(grid->isEnabled(), t.unlocks) << t.password;
        EXPECT_TRUE(button(FrmMenu->vendasGerais, "SpeedButton5")->isEnabled());
    }
    // Unlocked, a row of the list becomes the current sale.
    const qint64 older = addSale(QStringLiteral("Faturada"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);
    ui().Edit1->setText(QStringLiteral("4321"));
    button(FrmMenu->vendasGerais, "Button5")->click();
    ASSERT_TRUE(FrmMenu->vendasGerais->VendasGerais.locate(QStringLiteral("Codigo"), older));
    FrmMenu->vendasGerais->DBGrid2CellClick(FrmMenu->vendasGerais->VendasGerais.currentIndex());
    EXPECT_EQ(current(), older);
}

// "Importar pré-venda" brings the pre-sale chosen; its receive asks no
// salesperson. A counter sale received with "Solicitar vendedor" ticked asks
// for one and keeps the salesperson and the commission.
TEST_F(TableBill, APreSaleIsImportedAndTheSalespersonIsAskedAndStored) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    ui().CHVend->setChecked(true);
    const qint64 first = addSale(QStringLiteral("Rascunho"));
    const qint64 chosen = addSale(QStringLiteral("Rascunho"));
    addItem(first, QStringLiteral("PRÉ-VENDA 1"), Currency(1), Currency(10));
    addItem(chosen, QStringLiteral("PRÉ-VENDA 2"), Currency(2), Currency(30));
    op.expect("TFrmPrevenda", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmPrevenda*>(w);
        ASSERT_EQ(dialog->Prevendas.recordCount(), 2);
        ASSERT_TRUE(dialog->Prevendas.locate(QStringLiteral("Codigo"), chosen));
        dialog->Button1Click();
    });
    button(FrmMenu, "ButPrevenda")->click();
    EXPECT_EQ(current(), chosen);
    ASSERT_EQ(DM1->VendaDados.recordCount(), 1);
    EXPECT_EQ(DM1->VendaDados["Descricao"].asString(), QStringLiteral("PRÉ-VENDA 2"));
    op.expect("TFrmTroco", [](QWidget*) { FrmTroco->reject(); });
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);  // no salesperson asked for a pre-sale

    // With no pre-sale the import says so and keeps the current sale.
    db->execute(QStringLiteral("update Venda set Status = 'Cancelada' where Status = 'Rascunho'"));
    op.expect("TFrmPrevenda", [&](QWidget* w) {
        static_cast<TFrmPrevenda*>(w)->Button1Click();
        EXPECT_EQ(script.texts().last(), "Você deve possuir alguma pré-venda para importar");
        static_cast<TFrmPrevenda*>(w)->Button2Click();
    });
    button(FrmMenu, "ButPrevenda")->click();
    EXPECT_EQ(current(), chosen);

    // A counter sale: the salesperson chosen sets the commission.
    FrmMenu->currentSale().startFresh();
    ring(QStringLiteral("X-BURGUER"));
    const qint64 counter = current();
    op.expect("TFrmIndicaVend", [&](QWidget* w) {
        auto* box = w->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox1"));
        const int pedro = box->findText(QStringLiteral("PEDRO GARÇOM"));
        ASSERT_GE(pedro, 0);
        box->setCurrentIndex(pedro);
        static_cast<TFrmIndicaVend*>(w)->DBLookupComboBox1Click(pedro);
        static_cast<TFrmIndicaVend*>(w)->Button1Click();
    });
    op.expect("TFrmTroco", [](QWidget*) { FrmTroco->reject(); });
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);
    EXPECT_EQ(db->scalar(QStringLiteral("select Vendedor from Venda where Codigo = :S"), {{"S", counter}})
                  .toString(),
              QStringLiteral("PEDRO GARÇOM"));
    EXPECT_EQ(money(QStringLiteral("select ComissaoVendedor from Venda where Codigo = :S"), {{"S", counter}}),
              Currency(10));
}

// "Estoque ao lançar mesa": each round's stock leaves when it is registered,
// and the payment takes none of it again.
TEST_F(TableBill, TheStockOfARoundLeavesAtRegistrationOnce) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    writeStationFile(QStringLiteral("Estoque.tvk"));
    FrmMenu->FormShow();
    ui().CHEstMesa->setChecked(true);
    auto stock = [&] {
        return money(QStringLiteral("select QuantFilial01 from Cad_prod where Descricao = 'X-BURGUER'"));
    };
    const Currency before = stock();
    ring(QStringLiteral("X-BURGUER"), 2);
    table = current();
    script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como mesa"))
        .answerText(QStringLiteral("3"))
        .answerText(QStringLiteral("ANA"));
    button(FrmMenu, "SpeedMesa")->click();
    EXPECT_EQ(stock(), before - Currency(2));
    ring(QStringLiteral("X-BURGUER"));
    script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como mesa"))
        .answerText(QStringLiteral("3"));
    button(FrmMenu, "SpeedMesa")->click();
    EXPECT_EQ(stock(), before - Currency(3));
    ASSERT_TRUE(kitchen.waitForJobs(2));

    FrmMenu->mesas->load(orders::TableList::Open);
    chooseTable();
    payWhenAsked(op, script, *Currency::parseBR("56,70"));
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);
    EXPECT_EQ(statusOf(table), "Faturada");
    EXPECT_EQ(stock(), before - Currency(3));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Estoque = '*'"),
              {{"S", table}}),
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S"), {{"S", table}}));
}

}  // namespace

// ------------------------------------------------------------- money held

class TabMoney : public TableBill {
protected:
    // "Receb. p/ prod." of the pizza, paid with `cash`; the receipt's code.
    qint64 pizzaByProduct(ModalOperator& op, test::ScriptedDialogs& script, Currency cash, Currency* opened) {
        chooseTable();
        op.expect("TFrmParcial", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmParcial*>(w);
            ASSERT_TRUE(
                DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("PIZZA CALABRESA")));
            script
                .answerText(QStringLiteral("1"), DialogButton::Ok,
                            QStringLiteral("Digite a quantidade a receber"))
                .answerText(QStringLiteral("PEDRO GARÇOM"), DialogButton::Ok,
                            QStringLiteral("Profissional:"));
            dialog->Button1Click();
            dialog->Button2Click();
        });
        qint64 partial = 0;
        payWhenAsked(op, script, cash, &partial, opened);
        FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
        return partial;
    }
    qint64 pendingPix(qint64 sale) {
        pix::PixCharge c;
        c.sale = sale;
        c.txid = QStringLiteral("TX%1").arg(sale);
        c.valor = Currency(10);
        c.status = QStringLiteral("ATIVA");
        c.created = c.updated = QDateTime::currentDateTime();
        return pix::PixChargeStore(*db).record(c);
    }
};

// A tab's advance is taken once, and never for more than the tab still
// owes: the goods received by product take with them the part of the
// advance that the goods left on the tab no longer cover. The money taken
// adds up to the goods, and the bill shows the advance.
TEST_F(TabMoney, AnAdvanceGoesWithTheGoodsReceivedByProductAndIsTakenOnce) {
    struct Case {
        const char* what;
        int cokes;  // besides the pizza (52,90), at 6,50 each
        const char* advance;
        const char* partialOwes;   // what the pizza's receipt opens on
        const char* tabOwesAfter;  // what the tab opens on afterwards
    };
    const Case cases[] = {
        {"the only item of a tab of 52,90 with 20,00 paid", 0, "20", "32,90", "0,00"},
        {"the pizza of a tab of 65,90 with 55,00 paid", 2, "55", "10,90", "0,00"},
        {"the pizza of a tab of 72,40 with 10,00 paid", 3, "10", "52,90", "9,50"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        ModalOperator op;
        FrmMenu->currentSale().startFresh();
        ring(QStringLiteral("PIZZA CALABRESA"));
        if (c.cokes) ring(QStringLiteral("COCA-COLA LATA 350ML"), c.cokes);
        table = registerAs(script, QByteArray::number(20 + n++).constData(), "ANA");
        const Currency goods = totalOf(table);
        const qint64 advanceSale = payInAdvance(op, script, c.advance);

        // The bill says what was paid before.
        chooseTable();
        script.answer(DialogButton::Cancel, QStringLiteral("Deseja incluir taxa de serviço?"));
        const size_t printed = forms.printed.size();
        pageButton("FecharMesa")->click();
        ASSERT_EQ(forms.printed.size(), printed + 1);
        const QString bill = forms.printed.back().form.textLines().join(QLatin1Char('\n'));
        EXPECT_TRUE(bill.contains(QStringLiteral("Pagamento adiantado:"))) << bill.toStdString();
        EXPECT_TRUE(bill.contains(QString::fromStdString((*Currency::parseBR(c.advance)).formatBR(2))))
            << bill.toStdString();

        Currency opened;
        const Currency partialOwes = *Currency::parseBR(c.partialOwes);
        const qint64 partial = pizzaByProduct(op, script, partialOwes, &opened);
        EXPECT_EQ(opened, partialOwes);
        EXPECT_EQ(statusOf(partial), "Faturada");
        EXPECT_EQ(received(partial), partialOwes);

        // The tab opens on what is left, never below nothing, and is paid.
        const Currency tabOwes = *Currency::parseBR(c.tabOwesAfter);
        EXPECT_EQ(totalOf(table), tabOwes);
        chooseTable();
        if (c.cokes) {
            payWhenAsked(op, script, tabOwes.isZero() ? std::nullopt : std::optional<Currency>(tabOwes),
                         nullptr, &opened);
            QTest::mouseClick(ui().Salvar, Qt::LeftButton);
            EXPECT_EQ(opened, tabOwes);
            EXPECT_EQ(statusOf(table), "Faturada");
        }
        EXPECT_EQ(received(advanceSale) + received(partial) + received(table), goods);
        EXPECT_BOOKS_BALANCE(db);
    }
}

// An order holding money is never deleted nor joined away: "Excluir Mesa"
// refuses a tab with a paid advance (the manager's approval does not change
// that), and a sale with an open PIX charge is neither deleted, nor merged
// by "Unir mesas", nor joined to a table by its number.
TEST_F(TabMoney, AnOrderHoldingMoneyIsNeitherDeletedNorJoinedAway) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    ring(QStringLiteral("PIZZA CALABRESA"));
    table = registerAs(script, "30", "ANA");
    payInAdvance(op, script, "20");
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);
    ui().Edit1->setText(QStringLiteral("4321"));
    button(FrmMenu->vendasGerais, "Button5")->click();  // "Liberar"
    auto deleteTable = [&] {
        chooseTable();
        script
            .answerText(QStringLiteral("4321"), DialogButton::Ok,
                        QStringLiteral("Senha do administrador para excluir a mesa"))
            .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a mesa"));
        pageButton("SpeedDeletarMesa")->click();
    };
    deleteTable();
    EXPECT_EQ(statusOf(table), "Aberta");
    EXPECT_TRUE(script.texts().last().contains(QStringLiteral("tem R$ 20,00 pagos em adiantamento")))
        << script.texts().last().toStdString();

    // A table with an open PIX charge.
    FrmMenu->currentSale().startFresh();
    ring(QStringLiteral("COCA-COLA LATA 350ML"));
    const qint64 withPix = registerAs(script, "31", "BRUNO");
    pendingPix(withPix);
    table = withPix;
    deleteTable();
    EXPECT_EQ(statusOf(withPix), "Aberta");
    EXPECT_TRUE(script.texts().last().contains(QStringLiteral("cobrança PIX em aberto")))
        << script.texts().last().toStdString();

    // "Unir mesas" of it into the tab.
    table = count(QStringLiteral("select Codigo from Venda where Valor5 = 30"));
    chooseTable();
    op.expect("TFrmUnirComandas", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmUnirComandas*>(w);
        dialog->ui->Edit1->setText(QStringLiteral("31"));
        dialog->SpeedButton1Click();
        ASSERT_TRUE(dialog->VendaMesas.locate(QStringLiteral("Codigo"), withPix));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja importar os itens dessa comanda"));
        dialog->SpeedUnirClick();
        if (dialog->isVisible()) dialog->reject();
    });
    pageButton("SpeedButton20")->click();
    EXPECT_EQ(statusOf(withPix), "Aberta");
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S"), {{"S", withPix}}), 1);

    // A counter sale with a PIX charge registered on the tab's number.
    FrmMenu->currentSale().startFresh();
    ring(QStringLiteral("COCA-COLA LATA 350ML"));
    const qint64 counter = current();
    pendingPix(counter);
    registerAs(script, "30", nullptr);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Codigo = :S"), {{"S", counter}}), 1)
        << "the counter sale with its PIX charge is kept";
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S"), {{"S", counter}}), 1);
}

// Hostile amounts on "Compor pagamento": each refused with its Portuguese
// message and nothing composed, or the amount booked exactly, the tab's
// goods paid once.
TEST_F(TabMoney, HostileAmountsOnTheCompositionAreRefusedOrBookedExactly) {
    struct Case {
        const char* typed;
        const char* told;  // the refusal; empty when it is composed
    };
    const Case cases[] = {
        {"-10", "O valor não pode ser negativo"},
        {"0", "Digite um valor maior que zero."},
        {"52,91", "Valor de soma maior do que o valor da conta"},
        {"9999999999999", "passa do limite de R$ 999.999,99"},
        {"99999999999999999999999", "O valor passa do limite de R$ 999.999,99"},
        {"999999999", "passa do limite de R$ 999.999,99"},
        {"dez reais", "não é um valor"},
        {"20", ""},
        {"32,91", "Valor de soma maior do que o valor da conta"},
    };
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ModalOperator op;
    ring(QStringLiteral("PIZZA CALABRESA"));
    table = registerAs(script, "40", "ANA");
    chooseTable();
    qint64 advanceSale = 0;
    op.expect("TFrmComposicao", [&](QWidget* w) {
        auto* dialog = static_cast<TFrmComposicao*>(w);
        Currency composed;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            const qsizetype before = script.texts().size();
            dialog->ui->Edit1->setText(QString::fromLatin1(c.typed));
            dialog->ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
            dialog->Button1Click();
            if (*c.told) {
                ASSERT_GT(script.texts().size(), before);
                EXPECT_TRUE(script.texts().last().contains(QString::fromUtf8(c.told)))
                    << script.texts().last().toStdString();
            } else {
                composed += *Currency::parseBR(c.typed);
            }
            EXPECT_EQ(dialog->launched(), composed);
        }
        script.answer(DialogButton::Ok, QStringLiteral("Essa ação não terá retorno."));
        dialog->SpeedButton1Click();
    });
    payWhenAsked(op, script, std::nullopt, &advanceSale);
    pageButton("SpeedComporMesa")->click();
    EXPECT_EQ(statusOf(advanceSale), "Faturada");
    EXPECT_EQ(received(advanceSale), Currency(20));
    EXPECT_EQ(totalOf(table), *Currency::parseBR("32,90"));
    EXPECT_BOOKS_BALANCE(db);
}
