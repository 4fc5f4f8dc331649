// Pickups, deliveries and the sale's customer through the real screens,
// without a display: a phone order for delivery to a new customer from the
// touch page's "Entrega" to its finish, with its tickets at the printer
// stand-ins; a pickup from the customer search and the touch page's
// "Retirada" to its finish; the credit-limit stop; bad
// input typed into the quick registration.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <cerrno>
#include <cstring>

#include "orders/customer_screens.h"
#include "orders/customers.h"
#include "orders/delivery_screens.h"
#include "orders/modal_steps.h"
#include "payment/frm_seleciona_troco.h"
#include "payment/frm_troco.h"
#include "platform/support_log.h"
#include "support/books_check.h"
#include "support/cep_stand_in.h"
#include "support/dialog_script.h"
#include "support/printer_stand_in.h"
#include "support/sale_station.h"
#include "ui_frame_entregas.h"
#include "ui_frame_retirada.h"
#include "ui_frm_busca_cliente_vendas.h"
#include "ui_frm_cad_cli.h"
#include "ui_frm_menu.h"
#include "ui_frm_pendentes.h"
#include "ui_frm_seleciona_troco.h"

using namespace zv;

namespace {

// The parse result is dereferenced unchecked, so `text` must be a valid amount with a decimal
// comma, such as "45,00".
Currency deliveryMoney(const char* text) { return *Currency::parseBR(text); }

using test::ModalSteps;

// Each test drives the real widgets of FrmMenu and then reads the outcome back from the database,
// the dialog script and the bytes the two printers received. Modal windows block the click that
// opens them, so answers and steps are queued before the click.
class DeliveryScreens : public test::SaleStation {
protected:
    // The order matters: device() writes into fields of FrmMenu, so it can run only after
    // openCashierScreen(). The printers are asserted first because a fatal failure here keeps the
    // test body from running with an address nobody listens on.
    void SetUp() override {
        SaleStation::SetUp();
        openCashierScreen();
        ASSERT_TRUE(ticket.ok() && courier.ok());
        // The ticket printer and the courier copy print on the stand-ins, the
        // production printers into files of the print folder.
        device("Comando", ticket.address());
        device("Comando6", courier.address());
        for (const char* d : {"Comando2", "Comando3", "Comando4"}) device(d, QString::fromLatin1(d) + ".prn");
    }
    // The books are checked after each test of this fixture, while `db` is still open. The global
    // FrmTroco is cleared because the form goes away with its parent, and the next test must not
    // find a stale pointer.
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        FrmTroco = nullptr;  // a child of the main screen
        SaleStation::TearDown();
    }
    // The object name must be that of a QLineEdit under FrmMenu, since the result of findChild is
    // used without a null check.
    void device(const char* name, const QString& where) {
        FrmMenu->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(where);
    }
    // Follows the dataset's current row, so the value changes as soon as a screen starts or
    // selects another sale. The tests therefore keep the number in `order` before they register
    // the sale.
    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }
    // One unit of the demo product `description` on the current sale.
    void ring(const char* description, const char* price) {
        const QString d = QString::fromUtf8(description);
        // The line stores the product's Indice, so `description` must match Descricao exactly,
        // accents included.
        const QString indice =
            db->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :D"), {{"D", d}})
                .toString();
        const Currency value = deliveryMoney(price);
        // With a quantity of 1 the unit price and the line total are the same value.
        db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", current()},
                                                  {"CodigoProduto", indice},
                                                  {"Descricao", d},
                                                  {"Quant", QVariant::fromValue(Currency(1))},
                                                  {"ValorUnit", QVariant::fromValue(value)},
                                                  {"ValorTotal", QVariant::fromValue(value)},
                                                  {"Local", QStringLiteral("P1")}});
        // The row went straight into the table, so the screen has to reload it and add up the sale
        // again before a button relies on the total.
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
    }
    // A column name cannot be a bound parameter, so it is written into the SQL text and must be a
    // literal from the tests; the sale number is bound. Reading the table instead of DM1->Venda
    // also works once another sale is current.
    QVariant column(qint64 sale, const char* name) {
        return db->scalar(
            QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(name)),
            {{"PAR1", sale}});
    }
    // The raw database value is normalised as a decimal and taken as Currency, so amounts are
    // compared as money and not as whatever type the driver returns.
    Currency amount(qint64 sale, const char* name) {
        return Dialect::normalize(column(sale, name), FieldKind::Decimal).value<Currency>();
    }
    // Reads a single value, so it fits sales with one DINHEIRO line.
    Currency cashLine(qint64 sale) {
        return Dialect::normalize(
                   db->scalar(QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and "
                                             "FormaPGTO = 'DINHEIRO'"),
                              {{"PAR1", sale}}),
                   FieldKind::Decimal)
            .value<Currency>();
    }
    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    // The touch page with its options menu open, and its button `name` there:
    // shown on the page and placed in the grid of the buttons under "Receber".
    QPushButton* touchButton(const char* name) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet8);
        // The options menu is opened only while it is hidden, so the helper can be called with the
        // menu already open.
        if (ui().SplitView1->isHidden()) FrmMenu->Image53Click();
        auto* b = FrmMenu->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(b) << name;
        // ASSERT_* cannot be used in a function that returns a value, so the failure is recorded
        // above and null is handed to the caller.
        if (!b) return nullptr;
        // isVisibleTo() asks whether the button would show if the tab page were shown, so the
        // answer does not depend on a window being on a display.
        EXPECT_TRUE(b->isVisibleTo(ui().TabSheet8)) << name;
        EXPECT_EQ(b->parentWidget(), ui().SplitView1) << name;
        // indexOf() gives -1 for a widget the layout does not hold; such a button could have the
        // right parent and still not be placed in the grid.
        EXPECT_GE(ui().layoutSplitView1->indexOf(b), 0) << name;
        return b;
    }
    // Latin-1 maps each byte to one character, so printer control bytes cannot spoil the decoding,
    // and accented words such as CONFERÊNCIA are found by their Latin-1 bytes.
    static QString text(const QByteArray& job) { return QString::fromLatin1(job); }

    // The page's "[F7] Receber" touched: the payment form, paid in cash
    // with `amount` and finished, without CPF on the receipt nor tickets;
    // back on the code page on the fresh sale the finish started, without
    // another new sale asked.
    void receiveInCash(test::ScriptedDialogs& script, ModalSteps& steps, const char* amount, QPushButton* receive) {
        // Both answers and the payment step are in place before the click at the end, because the
        // dialogs open while that click is still being handled.
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Cancel, QStringLiteral("Imprimir a ficha do cliente?"));
        // `amount` is captured as a pointer, so the text must outlive the step; the callers pass
        // literals. An ASSERT in here leaves only the lambda, not the test.
        steps.then<TFrmTroco>([amount](TFrmTroco& form) {
            Dataset& lines = DM1->TabPagamentos;
            // locate() moves the cursor to the cash line, and edit() and post() then act on that
            // row. Without it the amount could land on another payment form.
            ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
            lines.edit();
            lines["Valor"].setCurrency(*Currency::parseBR(amount));
            lines.post();
            // The confirmation is posted to the event loop so that this step returns before the
            // form finishes the sale. With the form as context object, the timer is dropped if the
            // form is destroyed first.
            QTimer::singleShot(0, &form, [&form] { form.ConfirmaNovoClick(); });
        });
        EXPECT_TRUE(receive->isVisibleTo(FrmMenu)) << "a touch reaches it";
        QTest::mouseClick(receive, Qt::LeftButton);
    }

    test::PrinterStandIn ticket;
    test::PrinterStandIn courier;
};

const QString kDelivery = QStringLiteral("Você deseja mesmo registrar essa venda como Entrega?");
const QString kPickup = QStringLiteral("Você deseja mesmo registrar essa venda como RETIRADA BALCÃO?");

// Follows one order through its states: Aberta and Em preparo when registered, Enviada and Saiu
// para entrega with the courier, Faturada once paid. The `script` and `steps` objects serve the
// whole test, and more is queued on them before each later action.
TEST_F(DeliveryScreens, APhoneOrderForANewCustomerIsDeliveredAndFinished) {
    QPushButton* deliver = touchButton("BtnTouchEntrega");
    ASSERT_TRUE(deliver);
    EXPECT_EQ(deliver->text(), QStringLiteral("Entrega"));
    ring("PIZZA CALABRESA", "45,00");
    const qint64 order = current();
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kDelivery)
        .answer(DialogButton::Yes, QStringLiteral("Informar o troco?"))
        .answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
    ModalSteps steps;
    // The steps are taken in the order the windows open: first the customer search, then the
    // choice of payment form and change. Both are queued before the button is clicked further
    // down.
    steps.then<TFrmBuscaClienteVendas>([this](TFrmBuscaClienteVendas& d) {
        // The caller's phone: nobody yet.
        QTest::keyClicks(d.ui->Edit1, QStringLiteral("44999887766"));
        EXPECT_EQ(DM1->CadCliFornec.recordCount(), 0);
        d.SpeedButton10Click();  // Ok on an empty list: the quick registration, with the phone offered
        TFrmCadCli* form = d.cadastro();
        // This leaves only the step; the checks after the click still run and will fail as well.
        ASSERT_TRUE(form);
        form->SpeedButton3Click();  // the phone pasted as the mobile
        // Typed in lower case to exercise the field's conversion. The other texts are set in
        // capitals already, so they can be compared as they are.
        QTest::keyClicks(form->ui->EdtNome, QStringLiteral("carla dias"));
        EXPECT_EQ(form->ui->EdtNome->text(), QStringLiteral("CARLA DIAS"));  // typed as capitals
        form->ui->EdtEndereco->setText(QStringLiteral("RUA DAS PALMEIRAS"));
        form->ui->EdtNumero->setText(QStringLiteral("200"));
        // The neighbourhood decides the delivery fee: the order is later expected to carry a TAXA
        // DE ENTREGA line of 7,50 for it.
        form->ui->CmbBairro->setCurrentText(QStringLiteral("JARDIM AMÉRICA"));
        form->ui->EdtPontoReferencia->setText(QStringLiteral("CASA AZUL"));
        form->ui->EdtCidade->setText(QStringLiteral("MARINGÁ"));
        form->ui->EdtCEP->setText(QStringLiteral("87013-010"));
        form->SpeedButton1Click();
        // Holds whether the registration window has been destroyed or merely hidden.
        EXPECT_FALSE(d.cadastro() && d.cadastro()->isVisible());
        // The list must now hold just the new customer, because the second Ok takes the current
        // record.
        ASSERT_EQ(DM1->CadCliFornec.recordCount(), 1);
        EXPECT_EQ(DM1->CadCliFornec["Nome"].asString(), QStringLiteral("CARLA DIAS"));
        EXPECT_EQ(DM1->CadCliFornec["Celular"].asString(), QStringLiteral("44999887766"));
        d.SpeedButton10Click();  // Ok: the customer and the neighbourhood's fee go into the sale
    });
    steps.then<TFrmSelecionaTroco>([](TFrmSelecionaTroco& choice) {
        // The cell click below is given the index of the current row, so the cash row has to be
        // located first.
        ASSERT_TRUE(choice.TabFormas.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        choice.DBGrid2CellClick(choice.TabFormas.currentIndex());
        QTest::keyClicks(choice.ui->Edit1, QStringLiteral("60,00"));
        choice.BitBtn1Click();
    });
    // Returns only after the question, the customer search, the choice of change and the print
    // question are done, so the sale can be checked right away.
    deliver->click();
    // Both questions are answered Sim or Não.
    for (const ShownDialog& d : script.shown()) {
        if (d.request.text.startsWith(QStringLiteral("Informar o troco")) ||
            d.request.text.startsWith(QStringLiteral("Imprimir novamente"))) {
            EXPECT_EQ(d.request.buttons, DialogButtons::YesNo) << d.request.text.toStdString();
        }
    }

    // Registered: the customer, the fee item, the change.
    EXPECT_EQ(column(order, "Status").toString(), "Aberta");
    EXPECT_EQ(column(order, "Status2").toString(), "Entrega");
    EXPECT_EQ(column(order, "StatusEntrega").toString(), "Em preparo");
    EXPECT_EQ(column(order, "Cliente").toString(), "CARLA DIAS");
    EXPECT_EQ(column(order, "Bairro").toString(), "JARDIM AMÉRICA");
    // Street and number are joined into one text for the sale, with "num.:" between them.
    EXPECT_EQ(column(order, "Endereco").toString(), "RUA DAS PALMEIRAS num.: 200");
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and Descricao = "
                             "'TAXA DE ENTREGA' and ValorTotal = 7.5"),
              {{"PAR1", order}}),
        1);
    // 45,00 for the pizza plus the 7,50 fee gives 52,50; the 60,00 handed over less 52,50 leaves
    // the change of 7,50 checked next.
    EXPECT_EQ(amount(order, "TotalGeral"), deliveryMoney("52,50"));
    EXPECT_EQ(amount(order, "Troco"), deliveryMoney("7,50"));
    EXPECT_TRUE(actionLogLines().contains(
        QStringLiteral("O usuário caixa registrou a comanda: %1 como MESA").arg(order)));
    EXPECT_NE(current(), order);  // a new counter sale at once
    EXPECT_TRUE(FrmMenu->ValorPagoEntrega.isEmpty());

    // Its delivery ticket and the courier's copy, with the amount handed over and the change.
    ASSERT_TRUE(ticket.waitForJobs(1));
    ASSERT_TRUE(courier.waitForJobs(1));
    const QString customerCopy = text(ticket.jobs()[0]);
    EXPECT_TRUE(customerCopy.contains(QStringLiteral("**** E N T R E G A ****")));
    EXPECT_TRUE(customerCopy.contains(QStringLiteral("CONFERÊNCIA")));
    EXPECT_TRUE(customerCopy.contains(QStringLiteral("Nome: CARLA DIAS")));
    EXPECT_TRUE(customerCopy.contains(QStringLiteral("60,00")));
    EXPECT_TRUE(customerCopy.contains(QStringLiteral("7,50")));
    EXPECT_TRUE(text(courier.jobs()[0]).contains(QStringLiteral("ENTREGADOR")));

    // The delivery page: the order is listed; a touch makes it the current sale.
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    TFrameEntregas& page = *FrmMenu->entregas;
    // rowOf() gives -1 for a sale that is not listed, which is also how the end of the test sees
    // that the order has left the page.
    const int row = page.rowOf(order);
    ASSERT_GE(row, 0);
    // "[F7] Receber" before an order is touched receives nothing: the
    // counter's own sale is not the page's.
    {
        const qint64 counter = current();
        // A script of its own for this block keeps the expected message apart from the answers of
        // the outer script.
        test::ScriptedDialogs told;
        told.answer(DialogButton::Ok, QStringLiteral("Toque na entrega da lista que vai receber e depois em "
                                                     "\"[F7] Receber\"."));
        QTest::mouseClick(page.ui->BtnReceberEntrega, Qt::LeftButton);
        // The payment form may not exist yet or may exist hidden; both mean that nothing was
        // opened.
        EXPECT_FALSE(FrmTroco && FrmTroco->isVisible());
        EXPECT_EQ(current(), counter);
        EXPECT_EQ(column(order, "Status").toString(), "Aberta");
    }
    page.DBGridEntregasCellClick(row);
    EXPECT_EQ(current(), order);
    EXPECT_EQ(page.ui->DBText3->text(), QStringLiteral("CARLA DIAS"));

    // Out with the courier.
    steps.then<TFormEntregador>([](TFormEntregador& couriers) {
        ASSERT_EQ(DM1->Entregador.recordCount(), 1);
        couriers.Button1Click();
    });
    page.SpeedButton37Click();
    EXPECT_EQ(column(order, "Status").toString(), "Enviada");
    EXPECT_EQ(column(order, "StatusEntrega").toString(), "Saiu para entrega");
    EXPECT_EQ(column(order, "Entregador").toString(), "JOÃO ENTREGADOR");
    // The row number is asked for again after each action instead of reusing `row`, since the list
    // may have been reloaded. An order out with the courier is painted pure green.
    EXPECT_EQ(page.ui->DBGridEntregas->model()
                  ->index(page.rowOf(order), 0)
                  .data(Qt::BackgroundRole)
                  .value<QColor>(),
              QColor(0, 255, 0));

    // Back with the money: ticked as delivered, received and finished.
    page.DBGridEntregasDblClick(page.rowOf(order));
    EXPECT_EQ(column(order, "Numero10").toString(), "*");
    // Receiving works on the order touched last, so the order is touched once more before the
    // payment.
    page.DBGridEntregasCellClick(page.rowOf(order));
    receiveInCash(script, steps, "60,00", page.ui->BtnReceberEntrega);
    EXPECT_EQ(column(order, "Status").toString(), "Faturada");
    // The client hands over 60,00, and 60,00 less the change of 7,50 leaves 52,50, the sale's
    // total, on the cash line.
    EXPECT_EQ(cashLine(order), deliveryMoney("52,50"));  // the change came off the cash line
    // Receiving leaves the code page in front, so the delivery page is shown again before its list
    // is read.
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    EXPECT_EQ(page.rowOf(order), -1);
}

// Unlike the delivery, the customer is chosen before the sale is registered, and there is no fee:
// the total stays at 18,00 and is paid exactly, without change.
TEST_F(DeliveryScreens, APickupFromTheCustomerSearchToItsFinish) {
    QPushButton* pickup = touchButton("BtnTouchRetirada");
    ASSERT_TRUE(pickup);
    EXPECT_EQ(pickup->text(), QStringLiteral("Retirada"));
    ring("X-BURGUER", "18,00");
    const qint64 order = current();
    test::ScriptedDialogs script;
    ModalSteps steps;
    // F11: the customer found by part of her name.
    steps.then<TFrmBuscaClienteVendas>([](TFrmBuscaClienteVendas& d) {
        QTest::keyClicks(d.ui->Edit1, QStringLiteral("paula"));
        EXPECT_EQ(d.ui->Edit1->text(), QStringLiteral("PAULA"));
        // Return takes the found customer, so the search must first have narrowed the list to one.
        ASSERT_EQ(DM1->CadCliFornec.recordCount(), 1);
        QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
    });
    FrmMenu->ReiniciaClick();
    EXPECT_EQ(column(order, "Cliente").toString(), "ANA PAULA SOUZA");
    EXPECT_EQ(column(order, "Bairro").toString(), "CENTRO");
    // The burger is the sale's only line, although the customer has a neighbourhood.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", order}}),
        1);  // no fee: a counter sale

    // The customer chosen with F11 stays: no name is asked.
    script.answer(DialogButton::Ok, kPickup)
        .answer(DialogButton::Ok, QStringLiteral("Deseja imprimir a comanda do cliente?"));
    pickup->click();
    EXPECT_EQ(column(order, "Status2").toString(), "Balcão");
    EXPECT_EQ(column(order, "Status").toString(), "Aberta");
    ASSERT_TRUE(ticket.waitForJobs(1));  // the customer ticket
    EXPECT_NE(current(), order);

    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    TFrameRetirada& page = *FrmMenu->retirada;
    // The order is the first row of the pickup list, which is why row 0 is touched next.
    ASSERT_EQ(page.rowOf(order), 0);
    page.DBGrid5CellClick(0);
    EXPECT_EQ(current(), order);
    receiveInCash(script, steps, "18,00", page.ui->BtnReceberRetirada);
    EXPECT_EQ(column(order, "Status").toString(), "Faturada");
    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    EXPECT_EQ(page.rowOf(order), -1);
}

// A refused connection must produce one readable message for the cashier, while the technical
// reason goes to the support log.
TEST_F(DeliveryScreens, APrinterThatDoesNotAnswerIsToldInPortuguese) {
    // The ticket printer is off.
    ticket.setMode(test::PrinterStandIn::Mode::Refuse);
    ring("X-BURGUER", "18,00");
    test::ScriptedDialogs script;
    ModalSteps steps;
    steps.then<TFrmBuscaClienteVendas>([](TFrmBuscaClienteVendas& d) {
        QTest::keyClicks(d.ui->Edit1, QStringLiteral("paula"));
        QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
    });
    FrmMenu->ReiniciaClick();
    script.answer(DialogButton::Ok, kPickup)
        .answer(DialogButton::Ok, QStringLiteral("Deseja imprimir a comanda do cliente?"));
    // Messages without a scripted answer are confirmed, so the printer's complaint does not block
    // the click; its text is checked afterwards.
    script.acknowledgeMessages();
    touchButton("BtnTouchRetirada")->click();
    // Nothing pending means that both scripted questions were really asked, even with the printer
    // refusing.
    EXPECT_EQ(script.pending(), 0) << script.texts().join('|').toStdString();
    // Said once, naming the printer by its station file and its address.
    const QStringList said = script.texts().filter(QStringLiteral("IMPRESSORA COM PROBLEMA"));
    ASSERT_EQ(said.size(), 1) << script.texts().join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith(
        QStringLiteral("IMPRESSORA COM PROBLEMA: impressora de tickets (Print1.txt: %1).").arg(ticket.address())))
        << said[0].toStdString();
    // The system's own words are for the support log only.
    const QString system = QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
    for (const QString& shown : script.texts()) EXPECT_FALSE(shown.contains(system)) << shown.toStdString();
    // Finding the same text here shows that the reason was kept and not merely hidden from the
    // cashier.
    QFile log(supportLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(system));
}

// The same customer is tried twice in one opening of the search: the first password is refused and
// the second approved. Each round shows the overdue notice, the pending accounts, the limit notice
// and the password question.
TEST_F(DeliveryScreens, ACustomerOverTheCreditLimitIsStoppedUnlessAnAdministratorApproves) {
    ring("X-BURGUER", "18,00");
    const qint64 order = current();
    db->insert(QStringLiteral("Cli_fornec"), {{"Nome", QStringLiteral("DEVEDOR SILVA")},
                                              {"Credito", 100.0},
                                              {"Bairro", QStringLiteral("CENTRO")}});
    // Two open accounts of 70,00 and 50,00 add up to 120,00, above the credit of 100,00, although
    // neither passes it alone. They fell due three days ago, so they count as overdue too.
    for (const auto& [code, value] : {std::pair{9001, 70.0}, std::pair{9002, 50.0}})
        db->insert(QStringLiteral("ContasReceber"),
                   {{"Codigo", code},
                    {"Cliente", QStringLiteral("DEVEDOR SILVA")},
                    {"Valor", value},
                    {"Status", QStringLiteral("Aberta")},
                    {"DataVencimento", QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0))}});
    const QString kOverdue = QStringLiteral("Este cliente possui contas atrasadas a receber");
    const QString kLimit = QStringLiteral("ultrapassou o limite de crédito estabelecido");
    // The window made at start-up, shown again with each customer's rows.
    auto* const madeAtStartUp = new TFrmPendentes();
    FrmPendentes = madeAtStartUp;
    test::ScriptedDialogs script;
    // The answers are in the order of the two rounds: 1234 belongs to the cashier, who is not an
    // administrator, and 4321 to the manager, whose name appears in the approval.
    script.answer(DialogButton::Ok, kOverdue)
        .answer(DialogButton::Ok, kLimit)
        .answerText(QStringLiteral("1234"), DialogButton::Ok,
                    QStringLiteral("Senha de um administrador para liberar o limite de crédito"))  // caixa
        .answer(DialogButton::Ok, QStringLiteral("Senha incorreta ou o usuário não é administrador"))
        .answer(DialogButton::Ok, kOverdue)
        .answer(DialogButton::Ok, kLimit)
        .answerText(QStringLiteral("4321"), DialogButton::Ok,
                    QStringLiteral("Senha de um administrador para liberar o limite de crédito"))  // gerente
        .answer(DialogButton::Ok, QStringLiteral("Aprovado por gerente"));
    ModalSteps steps;
    steps.then<TFrmBuscaClienteVendas>([&](TFrmBuscaClienteVendas& d) {
        QTest::keyClicks(d.ui->Edit1, QStringLiteral("devedor"));
        ASSERT_EQ(DM1->CadCliFornec.recordCount(), 1);
        // Ok opens the pending accounts window before it returns. Posting the click lets this step
        // end first, so the next one can deal with that window.
        QTimer::singleShot(0, &d, [&d] { d.SpeedButton10Click(); });
    });
    steps.then<TFrmPendentes>([&](TFrmPendentes& pending) {
        EXPECT_EQ(&pending, madeAtStartUp);
        EXPECT_EQ(pending.ui->DBGrid1->model()->rowCount(), 2);
        // 70,00 plus 50,00, from the two rows counted above.
        EXPECT_EQ(pending.ui->LbTotal->text(), QStringLiteral("Total em atraso: 120,00"));
        pending.accept();
    });
    // Refused: the dialog stays open and the sale keeps its customer.
    steps.then<TFrmBuscaClienteVendas>([&](TFrmBuscaClienteVendas& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(DM1->Venda["Cliente"].asString(), QStringLiteral("CONSUMIDOR"));
        QTimer::singleShot(0, &d, [&d] { d.SpeedButton10Click(); });
    });
    // The second round goes through the pending accounts again; the earlier refusal leaves nothing
    // approved.
    steps.then<TFrmPendentes>([&](TFrmPendentes& pending) {
        EXPECT_EQ(&pending, madeAtStartUp);
        pending.accept();
    });
    FrmMenu->ReiniciaClick();
    EXPECT_EQ(column(order, "Cliente").toString(), "DEVEDOR SILVA");
    EXPECT_EQ(column(order, "Vendedor").toString(), "CAIXA 1");  // the reduced set
    // The customer was stored with the neighbourhood CENTRO, yet it is not copied into the sale on
    // this path. Null and empty text both count as not filled.
    EXPECT_TRUE(column(order, "Bairro").isNull() || column(order, "Bairro").toString().isEmpty());
    // count() compares whole texts, so this is one refusal for the cashier's password and none for
    // the manager's.
    EXPECT_EQ(script.texts().count(QStringLiteral("Senha incorreta ou o usuário não é administrador")), 1);
}

// Inserts 20 customers more than the search lists, so a broad search is cut and a narrow one is
// not.
TEST_F(DeliveryScreens, TheSearchSaysWhenItListsOnlyTheFirstCustomersFound) {
    // Names end in three digits and phones in four, both from zero, so "MARTA ROCHA 01" matches
    // just 010 to 019. The search for 119 needs at least 120 inserted customers, so kSearchRows
    // must not fall below 100.
    for (int i = 0; i < zv::orders::kSearchRows + 20; ++i)
        db->insert(QStringLiteral("Cli_fornec"),
                   {{"Nome", QStringLiteral("MARTA ROCHA %1").arg(i, 3, 10, QLatin1Char('0'))},
                    {"Fone1", QStringLiteral("(44) 3555-%1").arg(i, 4, 10, QLatin1Char('0'))}});
    TFrmBuscaClienteVendas* dialog = FrmMenu->customerDialog();
    // show() does not block as a modal call would, so the test goes on. The window must be shown
    // because isVisible() is false for a label in a hidden window.
    dialog->show();
    EXPECT_FALSE(dialog->ui->LabelMais->isVisible()) << "the walk-in customer alone";
    // The first two searches, by name and by phone digits, match all the inserted customers and
    // are cut; the other two match ten customers and one.
    for (const auto& [typed, cut] : {std::pair{"MARTA ROC", true}, {"3555", true}, {"MARTA ROCHA 01", false},
                                     {"MARTA ROCHA 119", false}}) {
        SCOPED_TRACE(typed);
        dialog->ui->Edit1->clear();
        QTest::keyClicks(dialog->ui->Edit1, QString::fromUtf8(typed));
        EXPECT_EQ(dialog->ui->LabelMais->isVisible(), cut);
        if (cut) {
            // A cut list holds exactly the limit, neither the extra rows nor one fewer.
            EXPECT_EQ(DM1->CadCliFornec.recordCount(), zv::orders::kSearchRows);
            EXPECT_TRUE(dialog->ui->LabelMais->text().contains(QStringLiteral("digite mais")));
        } else {
            EXPECT_GE(DM1->CadCliFornec.recordCount(), 1);
        }
    }
    dialog->reject();
}

// Each case puts one bad value into an otherwise acceptable form, tries to save and expects a
// message about that field. The customer count, taken before and after, shows that no row was
// written.
TEST_F(DeliveryScreens, BadInputInTheQuickRegistrationIsRefusedInPortugueseAndWritesNothing) {
    TFrmBuscaClienteVendas* dialog = FrmMenu->customerDialog();
    dialog->show();
    dialog->SpeedButton3Click();  // "Cadastrar Novo"
    TFrmCadCli* form = dialog->cadastro();
    ASSERT_TRUE(form);
    const qint64 before = count(QStringLiteral("select count(*) from Cli_fornec"));
    struct Case {
        // A pointer to member lets the table name the field, while the form it belongs to is
        // supplied in the loop.
        QLineEdit* Ui::TFrmCadCli::*field;
        QString typed;
        const char* message;
    };
    // The check digits for 111.111.111 work out as 11, so a CPF ending in 12 is refused by the
    // arithmetic and not for its format. The address has 300 characters against a limit of 200.
    const Case cases[] = {
        {&Ui::TFrmCadCli::EdtNome, QStringLiteral("ANA") + QChar(0) + QStringLiteral("X"), "caractere nulo"},
        {&Ui::TFrmCadCli::EdtEndereco, QString(300, QLatin1Char('R')), "no máximo 200 caracteres"},
        {&Ui::TFrmCadCli::EdtCPF, QStringLiteral("111.111.111-12"), "CPF inválido"},
        {&Ui::TFrmCadCli::EdtCEP, QStringLiteral("8701%"), "CEP com caracteres inválidos"},
        {&Ui::TFrmCadCli::EdtFone1, QStringLiteral("44 3222_0000"), "Telefone com caracteres inválidos"},
        {&Ui::TFrmCadCli::EdtValorRestagar, QStringLiteral("99999999999999999999"),
         "O valor a resgatar vai de"},
        {&Ui::TFrmCadCli::EdtPorcentagemPromo, QStringLiteral("1e308"), "porcentagem de promoção"},
    };
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    for (const Case& c : cases) {
        // Emptying the form removes the bad value of the previous case, and the valid name set
        // next leaves only the tested field at fault. In the first case the bad name then replaces
        // the valid one.
        form->showInput({});
        form->ui->EdtNome->setText(QStringLiteral("CLIENTE NOVO"));
        (form->ui.get()->*(c.field))->setText(c.typed);
        form->SpeedButton1Click();
        ASSERT_FALSE(script.texts().isEmpty());
        // Texts accumulate over all cases, so only the last one belongs to the current attempt.
        EXPECT_TRUE(script.texts().last().contains(QString::fromUtf8(c.message)))
            << c.message << " / " << script.texts().last().toStdString();
        EXPECT_TRUE(dialog->cadastro()) << "the window stays open";
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cli_fornec")), before);
    // Closing it asks before the typed data is thrown away.
    script.answer(DialogButton::No, QStringLiteral("Você deseja cancelar o cadastro?"));
    // Answered with No, the close is called off and the window must still be there; the second
    // close is answered with Yes.
    form->close();
    EXPECT_TRUE(dialog->cadastro());
    script.answer(DialogButton::Yes, QStringLiteral("Você deseja cancelar o cadastro?"));
    form->close();
    // Runs the events left by the close before the search dialog itself is dismissed.
    QApplication::processEvents();
    dialog->reject();
}

// "Buscar" fills the address of the CEP typed from the lookup service
// the station names; a CEP without address and a failing service are said.
TEST_F(DeliveryScreens, TheQuickRegistrationFillsTheAddressOfACep) {
    standin::CepStandIn service;
    // The lookup takes the service's address from CEP.txt and the certificate authority to accept
    // from CEP.pem, so both are written before the first search.
    writeStationFile(QStringLiteral("CEP.txt"), QByteArray::fromStdString(service.url()));
    writeStationFile(QStringLiteral("CEP.pem"),
                     QByteArray::fromStdString(standin::CepStandIn::authorityPem()));
    TFrmCadCli form(0, QString());
    form.ui->EdtCEP->setText(QStringLiteral("87030-000"));
    test::ScriptedDialogs script;
    form.SpeedButton5Click();
    // A successful lookup fills the fields silently; the dialog texts are printed if something was
    // shown.
    EXPECT_TRUE(script.shown().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.ui->EdtEndereco->text(), QStringLiteral("AVENIDA BRASIL"));
    EXPECT_EQ(form.ui->CmbBairro->currentText(), QStringLiteral("JARDIM AMÉRICA"));
    EXPECT_EQ(form.ui->EdtCidade->text(), QStringLiteral("MARINGÁ"));
    EXPECT_EQ(form.ui->EdtUF->text(), QStringLiteral("PR"));
    EXPECT_EQ(form.ui->EdtCodCidade->text(), QStringLiteral("4115200"));
    EXPECT_EQ(form.ui->EdtCEP->text(), QStringLiteral("87030-000"));

    form.ui->EdtCEP->setText(QStringLiteral("12345-678"));
    script.answer(DialogButton::Ok, QStringLiteral("Nenhum Endereço encontrado"));
    form.SpeedButton5Click();
    EXPECT_EQ(form.ui->EdtEndereco->text(), QStringLiteral("AVENIDA BRASIL"));  // what was there stays
    // Control bytes of the answer (a NUL, an ESC and a line break) reach
    // neither the form nor the customer's record: they are blanks.
    service.add("87030001",
                {std::string("RUA\0DO\x1b[2JSOL", 13), "", "CENTRO\r\nPAGO", "MARINGÁ", "PR", "4115200"});
    form.ui->EdtCEP->setText(QStringLiteral("87030-001"));
    // shown() keeps the earlier dialogs too, so the size is noted first to prove that this lookup
    // adds none.
    const auto said = script.shown().size();
    form.SpeedButton5Click();
    EXPECT_EQ(script.shown().size(), said) << script.texts().join(QLatin1Char('|')).toStdString();
    // Each control byte becomes one blank: the NUL after RUA and the ESC after DO. The "[2J" that
    // followed the ESC is printable and stays.
    EXPECT_EQ(form.ui->EdtEndereco->text(), QStringLiteral("RUA DO [2JSOL"));
    // The line break is two bytes, CR and LF, hence two blanks.
    EXPECT_EQ(form.ui->CmbBairro->currentText(), QStringLiteral("CENTRO  PAGO"));
    service.setMode(standin::CepStandIn::Mode::failing);
    script.answer(DialogButton::Ok, QStringLiteral("A consulta de CEP respondeu 500"));
    form.SpeedButton5Click();
    // The form holds unsaved data, so closing it asks; the answer is queued before close() because
    // the question blocks.
    script.answer(DialogButton::Yes, QStringLiteral("Você deseja cancelar o cadastro?"));
    form.close();
}

}  // namespace
