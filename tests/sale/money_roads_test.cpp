// Hostile amounts through the counter's real screens: the discount dialog
// (ordinary and administrative), both payment forms (the grid and the
// function keys), the prepaid card and the receipts of a sale with a
// customer. Each case is refused with its message and writes nothing, or is
// booked exactly; each ends with the accounting check. The expected money
// comes from the case's own figures, never from the program's totals.
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest/QTest>

#include "orders/customer_screens.h"
#include "payment/frm_cheques.h"
#include "payment/frm_desconto.h"
#include "payment/frm_seleciona_troco.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "platform/core/typed_amount.h"
#include "platform/touch_keyboard.h"
#include "support/books_check.h"
#include "counter_station.h"
#include "ui_frm_busca_cliente_vendas.h"
#include "ui_frm_cheques.h"
#include "ui_frm_desconto.h"
#include "ui_frm_menu.h"
#include "ui_frm_seleciona_troco.h"
#include "ui_frm_troco.h"

using namespace zv;

namespace {

Currency brl(const char* text) { return *Currency::parseBR(text); }

// The consumer's document on the note ("Deseja CPF/CNPJ na nota?") is
// asked whenever the note is due, which the methods' codes decide: answered
// No wherever it comes, every other dialog left to `script`.
class NoDocument : public DialogBackend {
public:
    explicit NoDocument(DialogBackend& script) : script_(script), previous_(setDialogBackend(this)) {}
    ~NoDocument() override { setDialogBackend(previous_); }
    DialogAnswer show(const DialogRequest& request) override {
        if (request.text.contains(QStringLiteral("Deseja CPF/CNPJ na nota?"))) return {DialogButton::No, {}};
        return script_.show(request);
    }

private:
    DialogBackend& script_;
    DialogBackend* previous_;
};

class MoneyRoads : public test::CounterStation {
protected:
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        delete FrmDesconto;
        FrmDesconto = nullptr;
        delete FrmTroco2;
        FrmTroco2 = nullptr;
        delete FrmTroco;
        FrmTroco = nullptr;
        CounterStation::TearDown();
    }

    void startCounter(bool functionKeys = false) {
        if (functionKeys) writeStationFile(QStringLiteral("Troco.txt"));
        start(QString(), QString());
        ui().CHNaoImprimir->click();
    }

    Currency money(const QString& statement, const Params& params = {}) {
        const QVariant v = Dialect::normalize(db->scalar(statement, params), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    Currency saleMoney(qint64 code, const char* column) {
        return money(QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(column)),
                     {{"PAR1", code}});
    }
    Currency line(qint64 code, const QString& method) {
        return money(QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = :PAR2"),
                     {{"PAR1", code}, {"PAR2", method}});
    }
    // What the sale's receipts hold, every method together.
    Currency received(qint64 code) {
        return money(QStringLiteral("select sum(Valor) from ContasReceber where NumDocumento = :PAR1"),
                     {{"PAR1", QString::number(code)}});
    }

    // The payment line of `method` current, its value cell being edited
    // with `typed` in it, and no Enter pressed.
    static void typeInCell(TFrmTroco& form, const QString& method, const QString& typed) {
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), method));
        QTableView* grid = form.ui->DBGrid1;
        const QModelIndex cell = grid->model()->index(lines.currentIndex(), 3);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QLineEdit* editor = nullptr;
        for (QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insert(typed);
    }
    // `typed` on the line of `method`, then Enter.
    static void enterOnLine(TFrmTroco& form, const QString& method, const QString& typed) {
        typeInCell(form, method, typed);
        QWidget* editor = QApplication::focusWidget();
        QTableView* grid = form.ui->DBGrid1;
        if (!editor || !grid->isAncestorOf(editor))
            for (QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible()) editor = w;
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // The prepaid card `number` with `credit`, looked up on the sale screen.
    qint64 loadCard(const QString& number, const char* credit) {
        const qint64 id = db->insert(QStringLiteral("CartoesPDV"), {{"NumeroCartao", number},
                                                                    {"Valor", QVariant::fromValue(brl(credit))},
                                                                    {"NomeCliente", QStringLiteral("ANA")}})
                              .toLongLong();
        ui().EdtNumCartao->setText(number);
        FrmMenu->ButBuscaCartaoClick();
        return id;
    }
    // The function key of `method` on the second payment form.
    static Qt::Key keyOf(TFrmTroco& form, const QString& method) {
        auto* two = qobject_cast<TFrmTroco2*>(&form);
        if (!two) return Qt::Key_unknown;
        const Qt::Key keys[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3,  Qt::Key_F5,  Qt::Key_F6,
                                Qt::Key_F7, Qt::Key_F8, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
        for (int r = 0; r < two->SGComandos->rowCount() && r < 10; ++r)
            if (two->SGComandos->item(r, 1) && two->SGComandos->item(r, 1)->text() == method) return keys[r];
        ADD_FAILURE() << "no key for " << method.toStdString();
        return Qt::Key_unknown;
    }

    // A payment case worked: refused with its message and nothing written,
    // or finished with exactly its lines; the books balance either way.
    template <class Case>
    void checkCase(const Case& c, qint64 code, bool open, const test::ScriptedDialogs& script) {
        const QString said = script.texts().join(QStringLiteral(" | "));
        if (*c.said) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << c.name << ": " << said.toStdString();
        }
        if (c.booked.empty()) {
            EXPECT_TRUE(open) << c.name;
            EXPECT_NE(saleField(code, "Status"), QStringLiteral("Faturada")) << c.name;
            EXPECT_EQ(received(code), Currency()) << c.name;
            EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), code) << c.name << ": the sale stays current";
            // The form restored the lines; the next case starts from no item.
            EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"),
                            {{"PAR1", code}}),
                      Currency())
                << c.name;
            db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", code}});
            FrmMenu->SQL();
            FrmMenu->CalcularClick();
        } else {
            EXPECT_FALSE(open) << c.name << ": " << said.toStdString();
            EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada")) << c.name << ": " << said.toStdString();
            Currency booked;
            for (const auto& [method, amount] : c.booked) {
                EXPECT_EQ(line(code, QString::fromUtf8(method)), brl(amount)) << c.name << " " << method;
                booked += brl(amount);
            }
            EXPECT_EQ(booked, brl("25,00")) << c.name;
            EXPECT_EQ(received(code), brl("25,00")) << c.name;
            EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"),
                            {{"PAR1", code}}),
                      brl("25,00"))
                << c.name;
        }
        EXPECT_BOOKS_BALANCE(db) << c.name;
    }

    Currency cardCredit(qint64 id) {
        return money(QStringLiteral("select Valor from CartoesPDV where ID = :PAR1"), {{"PAR1", id}});
    }
};

// ---------------------------------------------------------------- discount

// The discount dialog through the sale screen's buttons: every hostile
// entry is refused with what to change and leaves the sale as it was; an
// entry within the rules is granted to the cent.
TEST_F(MoneyRoads, TheDiscountDialogRefusesWhatTheGoodsDoNotJustify) {
    struct Case {
        bool admin;
        const char* percent;
        const char* amount;
        const char* said;     // empty: the warning label of the allowance
        const char* granted;  // refused when empty
    };
    // 60,00 of goods; "caixa" may give 5 % (3,00).
    const Case cases[] = {
        {false, "", "-50", "O desconto não pode ser negativo.", ""},
        {false, "-5", "", "O desconto não pode ser negativo.", ""},
        {false, "", "3,01", "", ""},  // over the allowance: the dialog's own warning
        {false, "5", "3", "O desconto de R$ 6,00 passa do permitido (5,00 % = R$ 3,00)", ""},
        {false, "", "9999999999999", "passa do limite de R$ 999.999,99", ""},
        {true, "150", "", "O desconto de 150,00 % passa de 100 %: digite no máximo 100.", ""},
        {true, "-10", "", "O desconto não pode ser negativo.", ""},
        {true, "", "-1", "O desconto não pode ser negativo.", ""},
        {true, "50", "40", "O desconto de R$ 70,00 passa do valor dos produtos (R$ 60,00)", ""},
        {true, "", "60,01", "", ""},  // over the largest amount: the dialog's own warning
        {false, "", "3,00", "", "3,00"},
        {true, "100", "", "", "60,00"},
    };
    startCounter();
    for (const Case& c : cases) {
        const std::string name = std::string(c.admin ? "adm " : "") + c.percent + " / " + c.amount;
        const qint64 code = DM1->Venda["Codigo"].asInt64();
        db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", code}});
        DM1->Venda.edit();
        DM1->Venda["DescontoReal"].setCurrency(Currency());
        DM1->Venda["DescontoCento"].setCurrency(Currency());
        DM1->Venda.post();
        addItem(code, QStringLiteral("X-BURGER"), Currency(2), brl("60,00"));
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        ASSERT_EQ(saleMoney(code, "TotalGeral"), brl("60,00")) << name;

        test::ScriptedDialogs script;
        bool warned = false;
        auto work = [&](TFrmDesconto& dialog) {
            dialog.ui->ComboMotivo->setEditText(QStringLiteral("CLIENTE FIEL"));
            dialog.ui->DBEdit13->setText(QString::fromUtf8(c.percent));
            dialog.ui->DBEdit1->setText(QString::fromUtf8(c.amount));
            if (*c.said) script.answer(DialogButton::Ok, QString::fromUtf8(c.said));
            dialog.OKBtnClick();
            warned = !dialog.ui->Label3->isHidden();
            if (dialog.isVisible()) dialog.CancelBtnClick();
        };
        if (c.admin) {
            script.answerText(QStringLiteral("4321"));  // the manager's approval
            ui().Button14->click();
            ASSERT_TRUE(FrmDesconto && FrmDesconto->isVisible()) << name;
            work(*FrmDesconto);
        } else {
            whenModal<TFrmDesconto>(work);
            ui().SpeedButton15->click();
        }
        EXPECT_EQ(script.pending(), 0) << name << ": " << script.texts().join(" | ").toStdString();
        if (*c.granted) {
            EXPECT_EQ(saleMoney(code, "DescontoReal"), brl(c.granted)) << name;
            EXPECT_EQ(saleMoney(code, "TotalGeral"), brl("60,00") - brl(c.granted)) << name;
        } else {
            if (!*c.said) {
                EXPECT_TRUE(warned) << name;
            }
            EXPECT_EQ(saleMoney(code, "DescontoReal"), Currency()) << name;
            EXPECT_EQ(saleMoney(code, "TotalGeral"), brl("60,00")) << name;
        }
        EXPECT_BOOKS_BALANCE(db) << name;
    }
}

// An amount with a fraction of a cent typed where the operator types money
// outside the payment forms: the cheque window's value, the cash a
// delivery's customer hands over, the discount in reais, a delivery's fee.
// Each is refused at its box with what to type instead, the box stays (or
// is asked again) to be typed again, and nothing is written; the same box
// then takes whole cents.
TEST_F(MoneyRoads, AFractionOfACentIsRefusedInTheBoxWhereItIsTyped) {
    enum class Box { Cheque, Delivery, Discount, DeliveryFee };
    struct Case {
        Box box;
        const char* typed;
        const char* said;
    };
    const char* const decimals = ") tem mais de duas casas decimais: digite até os centavos, como 10,50.";
    const Case cases[] = {
        {Box::Cheque, "0,004", "O valor do cheque (0,004"},
        {Box::Cheque, "12,505", "O valor do cheque (12,505"},
        {Box::Delivery, "0,004", "O valor em dinheiro que o cliente vai entregar (0,004"},
        {Box::Delivery, "12,505", "O valor em dinheiro que o cliente vai entregar (12,505"},
        {Box::Discount, "0,004", "O desconto (0,004"},
        {Box::Discount, "12,505", "O desconto (12,505"},
        {Box::DeliveryFee, "0,004", "A taxa de entrega (0,004"},
        {Box::DeliveryFee, "7,505", "A taxa de entrega (7,505"},
    };
    const QString kFee = QStringLiteral("Digite o valor da taxa de entrega");
    db->insert(QStringLiteral("Cli_fornec"), {{"Nome", QStringLiteral("MARIA ENTREGA")},
                                              {"Endereco", QStringLiteral("RUA DAS FLORES")},
                                              {"Bairro", QStringLiteral("CENTRO")}});
    startCounter();
    const qint64 code = DM1->Venda["Codigo"].asInt64();
    addItem(code, QStringLiteral("X-BURGER"), Currency(2), brl("60,00"));
    FrmMenu->SQL();
    FrmMenu->CalcularClick();
    ASSERT_EQ(saleMoney(code, "TotalGeral"), brl("60,00"));
    for (const Case& c : cases) {
        const QString said = QString::fromUtf8(c.said) + QString::fromUtf8(decimals);
        SCOPED_TRACE(said.toStdString());
        test::ScriptedDialogs script;
        if (c.box != Box::DeliveryFee) script.answer(DialogButton::Ok, said);
        switch (c.box) {
            case Box::Cheque: {
                TFrmCheques window(FrmMenu);
                window.show();
                window.inserirClick();
                const qint64 before = count(QStringLiteral("select count(*) from Cheques"));
                const QString number = QStringLiteral("%1").arg(before + 1, 6, 10, QLatin1Char('0'));
                window.ui->NumCheque->setText(number);
                window.ui->DBComboBox1->setCurrentIndex(0);
                window.ui->Emitente->setText(QStringLiteral("MARIA"));
                window.ui->Valor->setText(QString::fromUtf8(c.typed));
                QTest::mouseClick(window.ui->Salvar, Qt::LeftButton);
                EXPECT_EQ(script.pending(), 0) << script.texts().join(" | ").toStdString();
                // The entry stays open on the value typed, to be typed again.
                EXPECT_TRUE(window.ui->Salvar->isEnabled());
                EXPECT_EQ(window.ui->Valor->text(), QString::fromUtf8(c.typed));
                EXPECT_EQ(window.ui->Valor->selectedText(), QString::fromUtf8(c.typed));
                EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques")), before);
                window.ui->Valor->setText(QStringLiteral("12,50"));
                script.answer(DialogButton::Ok, QStringLiteral("Cheque nº %1 de R$ 12,50 registrado.").arg(number));
                QTest::mouseClick(window.ui->Salvar, Qt::LeftButton);
                EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques")), before + 1);
                break;
            }
            case Box::Delivery: {
                TFrmSelecionaTroco choice;
                choice.show();
                ASSERT_TRUE(choice.TabFormas.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
                choice.DBGrid2CellClick(choice.TabFormas.currentIndex());
                choice.ui->Edit1->setText(QString::fromUtf8(c.typed));
                choice.BitBtn1Click();
                EXPECT_EQ(script.pending(), 0) << script.texts().join(" | ").toStdString();
                EXPECT_TRUE(choice.isVisible());
                EXPECT_EQ(choice.ui->Edit1->selectedText(), QString::fromUtf8(c.typed));
                choice.ui->Edit1->setText(QStringLiteral("100,00"));
                choice.BitBtn1Click();
                EXPECT_FALSE(choice.isVisible());
                EXPECT_EQ(choice.answer(), QStringLiteral("100,00"));
                break;
            }
            case Box::Discount: {
                bool stayed = false;
                QString selected;
                whenModal<TFrmDesconto>([&](TFrmDesconto& dialog) {
                    dialog.ui->ComboMotivo->setEditText(QStringLiteral("CLIENTE FIEL"));
                    dialog.ui->DBEdit13->setText(QStringLiteral("0"));
                    dialog.ui->DBEdit1->setText(QString::fromUtf8(c.typed));
                    dialog.OKBtnClick();
                    stayed = dialog.isVisible();
                    selected = dialog.ui->DBEdit1->selectedText();
                    dialog.ui->DBEdit1->setText(QStringLiteral("2,50"));
                    dialog.OKBtnClick();
                });
                ui().SpeedButton15->click();
                EXPECT_EQ(script.pending(), 0) << script.texts().join(" | ").toStdString();
                EXPECT_TRUE(stayed);
                EXPECT_EQ(selected, QString::fromUtf8(c.typed));
                EXPECT_EQ(saleMoney(code, "DescontoReal"), brl("2,50"));
                EXPECT_EQ(saleMoney(code, "TotalGeral"), brl("57,50"));
                DM1->Venda.edit();
                DM1->Venda["DescontoReal"].setCurrency(Currency());
                DM1->Venda.post();
                FrmMenu->CalcularClick();
                break;
            }
            case Box::DeliveryFee: {
                // The sale as a delivery whose fee is asked: refused, the
                // box comes again with what was typed, then takes 7,50.
                ui().CH1->setChecked(true);
                ui().CHTaxa->setChecked(true);
                script.answerText(QString::fromUtf8(c.typed), DialogButton::Ok, kFee)
                    .answer(DialogButton::Ok, said)
                    .answerText(QStringLiteral("7,50"), DialogButton::Ok, kFee);
                TFrmBuscaClienteVendas* search = FrmMenu->customerDialog();
                search->show();
                search->ui->Edit1->clear();
                QTest::keyClicks(search->ui->Edit1, QStringLiteral("maria entrega"));
                ASSERT_EQ(DM1->CadCliFornec.recordCount(), 1);
                const qint64 items = count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", code}});
                search->SpeedButton10Click();
                EXPECT_EQ(script.pending(), 0) << script.texts().join(" | ").toStdString();
                const QList<ShownDialog>& shown = script.shown();
                ASSERT_EQ(shown.size(), 3);
                EXPECT_EQ(shown[2].request.defaultText, QString::fromUtf8(c.typed)) << "asked again with what was typed";
                EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", code}}),
                          items + 1);
                EXPECT_EQ(money(QStringLiteral("select ValorTotal from VendaDados where CodigoVenda = :PAR1 and "
                                               "Descricao = 'TAXA DE ENTREGA'"),
                                {{"PAR1", code}}),
                          brl("7,50"));
                db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1 and Descricao = 'TAXA DE "
                                           "ENTREGA'"),
                            {{"PAR1", code}});
                ui().CH1->setChecked(false);
                ui().CHTaxa->setChecked(false);
                FrmMenu->SQL();
                FrmMenu->CalcularClick();
                break;
            }
        }
        EXPECT_EQ(saleMoney(code, "TotalGeral"), brl("60,00"));
        EXPECT_BOOKS_BALANCE(db);
    }
}

// ----------------------------------------------------------- grid payment form

// A case of a payment form: what the operator does, whether the finish asks
// "Deseja verificar…" (answered Cancel: go on), what is said, and what is
// booked (nothing: the sale stays open, nothing written).
struct PaymentCase {
    const char* name;
    std::vector<std::tuple<const char*, const char*, bool>> typed;  // method, amount, Enter (grid) / key
    bool asks;
    const char* said;
    std::vector<std::pair<const char*, const char*>> booked;  // method, amount
};

// The first payment form: amounts typed in the grid, with Enter or not,
// finished with F4 ("[F9] Fechar" does the same) and Cancel on
// "Deseja verificar…". Every sale is 25,00.
TEST_F(MoneyRoads, TheGridFormTakesOnlyWhatTheSaleOwes) {
    const PaymentCase cases[] = {
        // Refused at the cell, before the line takes it: with Enter the line
        // keeps its 0,00 and the rest goes to cash; without Enter the finish
        // stops on the cell refused.
        {"negative with Enter: the line stays 0, the rest in cash",
         {{"CARTAO", "-10", true}},
         true,
         "O valor de CARTAO não pode ser negativo.",
         {{"DINHEIRO", "25,00"}, {"CARTAO", "0,00"}}},
        {"negative without Enter", {{"CARTAO", "-10", false}}, false, "O valor de CARTAO não pode ser negativo.", {}},
        {"a fraction of a cent without Enter",
         {{"CARTAO", "-0,004", false}},
         false,
         "O valor de CARTAO não pode ser negativo.",
         {}},
        {"more than two decimals with Enter",
         {{"CARTAO", "10,005", true}},
         true,
         "O valor de CARTAO (10,005) tem mais de duas casas decimais: digite até os centavos, como 10,50.",
         {{"DINHEIRO", "25,00"}, {"CARTAO", "0,00"}}},
        {"letters without Enter: refused, no other method chosen",
         {{"CARTAO", "DEZ", false}},
         false,
         "O valor de CARTAO não é um valor: digite um número como 10,50.",
         {}},
        {"9999999999999 with Enter: nothing written, all in cash",
         {{"DINHEIRO", "9999999999999", true}},
         true,
         "passa do limite de R$ 999.999,99",
         {{"DINHEIRO", "25,00"}}},
        {"9999999999999 without Enter", {{"CARTAO", "9999999999999", false}}, false, "passa do limite de R$ 999.999,99",
         {}},
        {"past the counter's limit with Enter",
         {{"DINHEIRO", "1000000", true}},
         true,
         "O valor de DINHEIRO (R$ 1.000.000,00) passa do limite de R$ 999.999,99: digite um valor menor.",
         {{"DINHEIRO", "25,00"}}},
        {"a card line past the total is cut to the total",
         {{"CARTAO", "1000", false}},
         false,
         "",
         {{"CARTAO", "25,00"}}},
        // Short with cash in the cash line: told once what is missing (no
        // question that promises the rest in cash).
        {"cash short, not committed", {{"DINHEIRO", "10", false}}, false, "Faltam R$ 15,00 para fechar a venda.", {}},
        {"cash short", {{"DINHEIRO", "10", true}}, false, "Faltam R$ 15,00 para fechar a venda.", {}},
        {"two non-cash lines over the total",
         {{"CARTAO", "15", true}, {"CREDIARIO", "15", true}},
         false,
         "Por favor refaça as formas de pagamento.",
         {}},
        {"card not committed with Enter", {{"CARTAO", "25", false}}, false, "", {{"CARTAO", "25,00"}}},
        {"cash over the total: the change", {{"DINHEIRO", "100", true}}, false, "", {{"DINHEIRO", "25,00"}}},
        {"card and cash with change, the cash not committed",
         {{"CARTAO", "20", true}, {"DINHEIRO", "10", false}},
         false,
         "",
         {{"CARTAO", "20,00"}, {"DINHEIRO", "5,00"}}},
        {"nothing typed: all cash", {}, true, "", {{"DINHEIRO", "25,00"}}},
    };
    startCounter();
    for (const PaymentCase& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        NoDocument noDocument(script);
        bool open = false;
        const qint64 code = receive([&](TFrmTroco& form) {
            for (const auto& [method, amount, enter] : c.typed) {
                if (enter)
                    enterOnLine(form, QString::fromUtf8(method), QString::fromUtf8(amount));
                else
                    typeInCell(form, QString::fromUtf8(method), QString::fromUtf8(amount));
            }
            if (c.asks) script.cancel(QStringLiteral("Deseja verificar as formas de pagamento?"));
            QTest::keyClick(form.ui->DBGrid1, Qt::Key_F4);
            open = form.isVisible();
        });
        checkCase(c, code, open, script);
    }
}

// Keys typed on a line, by the keyboard or the form's own keys, go into that
// line's value, whatever cell of the line is current: a sign or letters are
// refused there with the method's name and never drop their sign nor move
// the choice to another method ("D" is no jump to DINHEIRO); the amount
// typed on the screen's keys is the line's.
TEST_F(MoneyRoads, WhatIsTypedOnALineGoesIntoItsValueAndIsRefusedThereWhenNoAmount) {
    startCounter();
    test::ScriptedDialogs script;
    NoDocument noDocument(script);
    const qint64 code = receive([&](TFrmTroco& form) {
        QTableView* grid = form.ui->DBGrid1;
        Dataset& lines = DM1->TabPagamentos;
        // The form is the window the keys go to (the screen's keys send
        // theirs to the focused control).
        QApplication::setActiveWindow(&form);
        // The card line current on its method's name, as a touch leaves it.
        auto onCard = [&] {
            ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("CARTAO")));
            grid->setCurrentIndex(grid->model()->index(lines.currentIndex(), 2));
            grid->setFocus();
        };
        auto typeKeys = [&](const char* keys) {
            for (const char* k = keys; *k; ++k) {
                QWidget* to = QApplication::focusWidget();
                QTest::keyClick(to && form.isAncestorOf(to) ? to : grid, *k);
            }
            QWidget* to = QApplication::focusWidget();
            QTest::keyClick(to && form.isAncestorOf(to) ? to : grid, Qt::Key_Return);
        };
        for (const auto& [keys, said] : {std::pair{"-10", "O valor de CARTAO não pode ser negativo."},
                                         std::pair{"dez", "O valor de CARTAO não é um valor"},
                                         std::pair{"+5", "O valor de CARTAO não é um valor"},
                                         std::pair{"5,555", "O valor de CARTAO (5,555) tem mais de duas casas"}}) {
            onCard();
            script.answer(DialogButton::Ok, QString::fromUtf8(said));
            typeKeys(keys);
            EXPECT_EQ(script.pending(), 0) << keys << ": " << script.texts().join(" | ").toStdString();
            EXPECT_EQ(line(DM1->Venda["Codigo"].asInt64(), QStringLiteral("CARTAO")), Currency()) << keys;
            EXPECT_EQ(lines["FormaPGTO"].asString(), QStringLiteral("CARTAO")) << keys << ": the choice stays";
        }
        // The form's numeric keys: 2, 5, Enter on the card line.
        onCard();
        auto* keys = form.findChild<TouchKeyboard*>();
        ASSERT_NE(keys, nullptr);
        for (const char* k : {"2", "5", "Enter"}) keys->key(QString::fromLatin1(k))->click();
        EXPECT_EQ(line(DM1->Venda["Codigo"].asInt64(), QStringLiteral("CARTAO")), brl("25,00"));
        // Finished by touch: "[F9] Fechar/Receb. venda - NFC-e".
        form.ui->ConfirmaNovo->click();
    });
    EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada")) << script.texts().join(" | ").toStdString();
    EXPECT_EQ(line(code, QStringLiteral("CARTAO")), brl("25,00"));
    EXPECT_EQ(line(code, QStringLiteral("DINHEIRO")), Currency());
}

// The payment form's "[Esc] Cancelar" leaves it by touch: the lines as they
// were, the sale open and current.
TEST_F(MoneyRoads, ThePaymentFormIsLeftByItsCancelButtonWithTheLinesAsTheyWere) {
    for (bool functionKeys : {false, true}) {
        if (functionKeys) writeStationFile(QStringLiteral("Troco.txt"));
        if (!FrmMenu) startCounter(functionKeys);
        test::ScriptedDialogs script;
        bool left = false;
        const qint64 code = receive([&](TFrmTroco& form) {
            EXPECT_EQ(bool(qobject_cast<TFrmTroco2*>(&form)), functionKeys);
            typeInCell(form, QStringLiteral("CARTAO"), QStringLiteral("10"));
            form.commitTypedAmount();
            auto* cancel = form.findChild<QPushButton*>(QStringLiteral("BtnCancelar"));
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(cancel->isVisible());
            cancel->click();
            left = !form.isVisible();
        });
        EXPECT_TRUE(left) << functionKeys;
        EXPECT_NE(saleField(code, "Status"), QStringLiteral("Faturada"));
        EXPECT_EQ(line(code, QStringLiteral("CARTAO")), Currency()) << "the lines as the form found them";
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), code);
        db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", code}});
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
    }
}

// ----------------------------------------------------- function-key payment form

// The second payment form: each function key adds the amount typed to its
// method's line; nothing negative, nothing absurd, no prepaid money without
// a card, and never a negative proposal after an overpayment.
TEST_F(MoneyRoads, TheFunctionKeyFormTakesOnlyWhatTheSaleOwes) {
    const PaymentCase cases[] = {
        {"negative: refused, the rest in cash",
         {{"CARTAO", "-10", true}},
         true,
         "O valor para CARTAO não pode ser negativo.",
         {{"DINHEIRO", "25,00"}, {"CARTAO", "0,00"}}},
        {"9999999999999", {{"DINHEIRO", "9999999999999", true}}, true, "passa do limite de R$ 999.999,99",
         {{"DINHEIRO", "25,00"}}},
        {"letters: refused, the rest in cash",
         {{"CARTAO", "vinte", true}},
         true,
         "O valor para CARTAO não é um valor: digite um número como 10,50.",
         {{"DINHEIRO", "25,00"}, {"CARTAO", "0,00"}}},
        {"a fraction of a cent: refused, the rest in cash",
         {{"CARTAO", "10,005", true}},
         true,
         "O valor para CARTAO (10,005) tem mais de duas casas decimais",
         {{"DINHEIRO", "25,00"}, {"CARTAO", "0,00"}}},
        {"prepaid without a card",
         {{"CARTAO PRE-PAGO", "25", true}},
         true,
         "Essa forma de pagamento só vale com o cartão pré-pago do cliente",
         {{"DINHEIRO", "25,00"}, {"CARTAO PRE-PAGO", "0,00"}}},
        {"cash short", {{"DINHEIRO", "20", true}}, false, "Faltam R$ 5,00 para fechar a venda.", {}},
        {"overpaid in cash, then the card's proposal taken",
         {{"DINHEIRO", "30", true}, {"CARTAO", "0,00", true}},
         false,
         "",
         {{"DINHEIRO", "25,00"}, {"CARTAO", "0,00"}}},
        {"card, then cash", {{"CARTAO", "20", true}, {"DINHEIRO", "5", true}}, false, "",
         {{"CARTAO", "20,00"}, {"DINHEIRO", "5,00"}}},
        {"two non-cash lines over the total",
         {{"CARTAO", "15", true}, {"CREDIARIO", "15", true}},
         false,
         "Por favor refaça as formas de pagamento.",
         {}},
        {"card typed in the grid without Enter, then cash by key",
         {{"CARTAO", "20", false}, {"DINHEIRO", "5", true}},
         false,
         "",
         {{"CARTAO", "20,00"}, {"DINHEIRO", "5,00"}}},
    };
    startCounter(true);
    for (const PaymentCase& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        NoDocument noDocument(script);
        bool open = false;
        QStringList proposals;
        const qint64 code = receive([&](TFrmTroco& form) {
            for (const auto& [method, amount, byKey] : c.typed) {
                const QString m = QString::fromUtf8(method);
                if (!byKey) {
                    typeInCell(form, m, QString::fromUtf8(amount));
                    continue;
                }
                script.answerText(QString::fromUtf8(amount), DialogButton::Ok, QStringLiteral("Digite o valor para ") + m);
                // Refused at the box (no amount, or one the line's rules
                // refuse: a prepaid line without the card), which asks
                // again: given up.
                if (!readTypedAmount(amount) || m == QLatin1String("CARTAO PRE-PAGO"))
                    script.cancel(QStringLiteral("Digite o valor para ") + m);
                const int before = script.shown().size();
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && form.isAncestorOf(focus) ? focus : form.ui->DBGrid1, keyOf(form, m));
                // The proposal: the first box of the key (a box asked again
                // shows what the operator typed).
                for (int i = before; i < script.shown().size(); ++i)
                    if (script.shown()[i].request.text.startsWith(QStringLiteral("Digite o valor para "))) {
                        proposals << script.shown()[i].request.defaultText;
                        break;
                    }
            }
            if (c.asks) script.cancel(QStringLiteral("Deseja verificar as formas de pagamento?"));
            QTest::keyClick(form.ui->DBGrid1, Qt::Key_F4);
            open = form.isVisible();
        });
        for (const QString& p : proposals)
            EXPECT_FALSE(p.startsWith(QLatin1Char('-'))) << c.name << ": proposed " << p.toStdString();
        if (QString::fromUtf8(c.name).startsWith(QStringLiteral("overpaid"))) {
            EXPECT_EQ(proposals.value(1), QStringLiteral("0,00")) << "after 5,00 of change nothing is missing";
        }
        checkCase(c, code, open, script);
    }
}

// ----------------------------------------------------------- prepaid card

// A '%' typed as the card number finds no card; on the grid form an amount
// changed after Enter past the card's credit is refused at the finish, and
// within it the card pays exactly.
TEST_F(MoneyRoads, ThePrepaidCardPaysOnlyFromItsOwnCreditOnTheGridForm) {
    startCounter();
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Cartão não localizado"));
        db->insert(QStringLiteral("CartoesPDV"), {{"NumeroCartao", QStringLiteral("7001")},
                                                  {"Valor", QVariant::fromValue(brl("500,00"))},
                                                  {"NomeCliente", QStringLiteral("OUTRO")}});
        ui().EdtNumCartao->setText(QStringLiteral("%"));
        FrmMenu->ButBuscaCartaoClick();
        EXPECT_FALSE(DM1->TabCartoesPDV.isOpen());
        EXPECT_TRUE(ui().NumCartao->text().isEmpty());
    }
    const qint64 card = loadCard(QStringLiteral("5005"), "20,00");
    ASSERT_TRUE(DM1->TabCartoesPDV.isOpen());
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        NoDocument noDocument(script);
        bool open = false;
        const qint64 code = receive([&](TFrmTroco& form) {
            enterOnLine(form, QStringLiteral("CARTAO PRE-PAGO"), QStringLiteral("10"));
            typeInCell(form, QStringLiteral("CARTAO PRE-PAGO"), QStringLiteral("25"));  // changed, no Enter
            QTest::keyClick(form.ui->DBGrid1, Qt::Key_F4);
            open = form.isVisible();
        });
        EXPECT_TRUE(open);
        EXPECT_TRUE(script.texts().join(" | ").contains(
            QStringLiteral("Valor maior que o crédito remanescente do cartão pré-pago (R$ 20,00)")))
            << script.texts().join(" | ").toStdString();
        EXPECT_NE(saleField(code, "Status"), QStringLiteral("Faturada"));
        EXPECT_EQ(cardCredit(card), brl("20,00"));
        EXPECT_BOOKS_BALANCE(db);
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        NoDocument noDocument(script);
        const qint64 code = receive(
            [&](TFrmTroco& form) {
                enterOnLine(form, QStringLiteral("CARTAO PRE-PAGO"), QStringLiteral("20"));
                enterOnLine(form, QStringLiteral("DINHEIRO"), QStringLiteral("5"));
                QTest::keyClick(form.ui->DBGrid1, Qt::Key_F4);
                EXPECT_FALSE(form.isVisible()) << script.texts().join(" | ").toStdString();
            },
            false);
        EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada"));
        EXPECT_EQ(line(code, QStringLiteral("CARTAO PRE-PAGO")), brl("20,00"));
        EXPECT_EQ(cardCredit(card), Currency());
        EXPECT_EQ(count(QStringLiteral("select count(*) from CartoesPDV where Valor < 0")), 0);
    }
}

// The card's credit is read again when the sale is finished: spent
// meanwhile at another station, what the screen still shows is not taken.
TEST_F(MoneyRoads, ThePrepaidCardsCreditIsReadAgainAtTheFinish) {
    startCounter();
    const qint64 card = loadCard(QStringLiteral("5007"), "20,00");
    ASSERT_EQ(ui().CreditoCartao->text(), QStringLiteral("20,00"));
    // Another station takes 15,00 of it.
    db->execute(QStringLiteral("update CartoesPDV set Valor = 5 where ID = :PAR1"), {{"PAR1", card}});
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    NoDocument noDocument(script);
    bool open = false;
    const qint64 code = receive([&](TFrmTroco& form) {
        enterOnLine(form, QStringLiteral("CARTAO PRE-PAGO"), QStringLiteral("10"));
        enterOnLine(form, QStringLiteral("DINHEIRO"), QStringLiteral("15"));
        QTest::keyClick(form.ui->DBGrid1, Qt::Key_F4);
        open = form.isVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_TRUE(script.texts().join(" | ").contains(
        QStringLiteral("Valor maior que o crédito remanescente do cartão pré-pago (R$ 5,00): digite no máximo R$ 5,00.")))
        << script.texts().join(" | ").toStdString();
    EXPECT_NE(saleField(code, "Status"), QStringLiteral("Faturada"));
    EXPECT_EQ(cardCredit(card), brl("5,00"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from LancamentosCreditos where IDCartao = :PAR1"), {{"PAR1", card}}),
              0);
}

// On the function-key form the prepaid key takes only a loaded card's
// credit: past it, refused with what is left.
TEST_F(MoneyRoads, ThePrepaidCardPaysOnlyFromItsOwnCreditOnTheFunctionKeyForm) {
    startCounter(true);
    const qint64 card = loadCard(QStringLiteral("5006"), "20,00");
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    NoDocument noDocument(script);
    const qint64 code = receive([&](TFrmTroco& form) {
        const Qt::Key prepaidKey = keyOf(form, QStringLiteral("CARTAO PRE-PAGO"));
        ASSERT_NE(prepaidKey, Qt::Key_unknown);
        // Past the credit: refused, the box asked again, given up.
        script.answerText(QStringLiteral("25"), DialogButton::Ok, QStringLiteral("Digite o valor para CARTAO PRE-PAGO"))
            .cancel(QStringLiteral("Digite o valor para CARTAO PRE-PAGO"));
        QTest::keyClick(form.ui->DBGrid1, prepaidKey);
        EXPECT_EQ(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("CARTAO PRE-PAGO")) &&
                      DM1->TabPagamentos["Valor"].asCurrency().isZero(),
                  true);
        script.answerText(QStringLiteral("15"), DialogButton::Ok, QStringLiteral("Digite o valor para CARTAO PRE-PAGO"));
        QTest::keyClick(form.ui->DBGrid1, prepaidKey);
        script.answerText(QStringLiteral("10"), DialogButton::Ok, QStringLiteral("Digite o valor para CARTAO PRE-PAGO"))
            .cancel(QStringLiteral("Digite o valor para CARTAO PRE-PAGO"));
        QTest::keyClick(form.ui->DBGrid1, prepaidKey);  // 25 on the line: refused
        script.answerText(QStringLiteral("10"), DialogButton::Ok, QStringLiteral("Digite o valor para DINHEIRO"));
        QTest::keyClick(form.ui->DBGrid1, keyOf(form, QStringLiteral("DINHEIRO")));
        QTest::keyClick(form.ui->DBGrid1, Qt::Key_F4);
        EXPECT_FALSE(form.isVisible()) << script.texts().join(" | ").toStdString();
    });
    const QString said = script.texts().join(" | ");
    EXPECT_EQ(said.count(QStringLiteral("Valor maior que o crédito remanescente do cartão pré-pago (R$ 20,00)")), 2)
        << said.toStdString();
    EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada"));
    EXPECT_EQ(line(code, QStringLiteral("CARTAO PRE-PAGO")), brl("15,00"));
    EXPECT_EQ(line(code, QStringLiteral("DINHEIRO")), brl("10,00"));
    EXPECT_EQ(cardCredit(card), brl("5,00"));
}

// ------------------------------------------------------------- the customer

// The receipts and bank entries of a sale with a customer carry that
// customer, wherever the customer list stood.
TEST_F(MoneyRoads, TheReceiptsOfASaleWithACustomerCarryTheCustomer) {
    const qint64 jose = db->insert(QStringLiteral("Cli_fornec"), {{"Nome", QStringLiteral("JOSE DA SILVA")}})
                            .toLongLong();
    startCounter();
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    // "[F10] Indicar nome do cliente", the customer list left elsewhere.
    script.answerText(QStringLiteral("JOSE DA SILVA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    FrmMenu->SpeedIndicarClick();
    if (DM1->CadCliFornec.isOpen()) DM1->CadCliFornec.locate(QStringLiteral("Nome"), QStringLiteral("CONSUMIDOR"));
    const qint64 code = sell(script);
    EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada"));
    const Params byCode{{"PAR1", QString::number(code)}};
    EXPECT_EQ(db->scalar(QStringLiteral("select Cliente from ContasReceber where NumDocumento = :PAR1"), byCode)
                  .toString(),
              QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(db->scalar(QStringLiteral("select CodCli from ContasReceber where NumDocumento = :PAR1"), byCode)
                  .toLongLong(),
              jose);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LancBancario where Historico = :PAR1"),
                    {{"PAR1", QStringLiteral("VENDA NÚM.: %1 - JOSE DA SILVA").arg(code)}}),
              1);
}

}  // namespace
