// The tickets through the real screens, without a display, to network
// printer stand-ins on loopback (one per printer of the station, named in its
// station files as an operator would): a counter sale finished with
// "Imprimir a ficha do cliente?" answered OK or "Não", a pickup and a delivery registered, a
// table registration, a token sale, and printers that refuse or stall, each
// printer that failed said once by name and no print waiting past the
// station's time-out.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <array>

#include "app/login.h"
#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "orders/modal_steps.h"
#include "orders/sale_screens.h"
#include "orders/screen_station.h"
#include "orders/table_screens.h"
#include "orders/ticket_fixture.h"
#include "payment/finish_sale.h"
#include "payment/frm_seleciona_troco.h"
#include "payment/frm_troco.h"
#include "platform/raw_port.h"
#include "support/dialog_script.h"
#include "support/printer_stand_in.h"
#include "support/sale_station.h"
#include "ui_frm_busca_cliente_vendas.h"
#include "ui_frm_menu.h"
#include "ui_frm_seleciona_troco.h"

using namespace zv;
using Mode = test::PrinterStandIn::Mode;
using test::PrinterStandIn;

namespace {

class TicketScreens : public test::ScreenStation {
protected:
    // F7 and the payment form's finish, paid in cash; `answers` scripts the
    // dialogs that are no plain messages (those are taken and kept).
    void finishInCash(test::ScriptedDialogs& script) {
        const qint64 code = current();
        QTimer::singleShot(0, [&, code] {
            ASSERT_TRUE(FrmTroco && FrmTroco->isVisible());
            db->execute(QStringLiteral("update pagamentos set Valor = 200 where NumVenda = :PAR1 and "
                                       "FormaPGTO = 'DINHEIRO'"),
                        {{"PAR1", code}});
            DM1->TabPagamentos.requery();
            QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")),
                              Qt::LeftButton);
            if (FrmTroco->isVisible()) FrmTroco->reject();
        });
        script.acknowledgeMessages();
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    }
    // A counter sale of one X-SALADA (21,50) finished with 200,00 handed
    // over: the payment form keeps 200,00 and 178,50 after it.
    void sellXSaladaFor200() {
        ring(QStringLiteral("X-SALADA"));
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
        finishInCash(script);
    }
    // One item for each production printer (kitchen, bar, oven) on the
    // current sale; its code.
    qint64 ringForEveryPrinter() {
        ring(QStringLiteral("X-SALADA"));
        ring(QStringLiteral("COCA-COLA LATA 350ML"));
        ring(QStringLiteral("PIZZA CALABRESA"));
        return current();
    }
    // The shop's ticket line `n` (Impresso.Linha1 ... Linha17).
    QString shopLine(int n) { return db->scalar(QStringLiteral("select Linha%1 from Impresso").arg(n)).toString(); }
};

// "Não" to the customer's ticket: the kitchen, the bar and the oven get
// their tickets all the same, the kitchen's note with its item; only the
// customer's ticket stays unprinted. The question says so.
TEST_F(TicketScreens, NoToTheCustomersTicketStillSendsEveryProductionPrinterItsTicket) {
    ringForEveryPrinter();
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("sem cebola"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para o produto"));
        DM1->VendaDados.first();  // the X-SALADA
        FrmMenu->itemNote();
    }
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Cancel, QStringLiteral("Imprimir a ficha do cliente?"));
    finishInCash(script);
    const QString asked = script.shown().value(1).request.text;
    EXPECT_EQ(asked, customerTicketQuestion());
    EXPECT_TRUE(asked.contains(QStringLiteral("cozinha, do bar e do forno são impressas de qualquer forma")));
    EXPECT_TRUE(messages(script).isEmpty()) << messages(script).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    ASSERT_TRUE(oven.waitForJobs(1));
    EXPECT_TRUE(kitchen.jobs()[0].contains("1       X-SALADA")) << kitchen.jobs()[0].toStdString();
    EXPECT_TRUE(kitchen.jobs()[0].contains("sem cebola")) << kitchen.jobs()[0].toStdString();
    EXPECT_TRUE(bar.jobs()[0].contains("COCA-COLA LATA 350ML"));
    EXPECT_TRUE(oven.jobs()[0].contains("PIZZA CALABRESA"));
    QTest::qWait(300);  // nothing more comes
    EXPECT_EQ(ticket.jobCount(), 0) << "no customer ticket";
}

// The customer ANA PAULA SOUZA chosen in the customer search.
void choosePaula(test::ModalSteps& steps) {
    steps.then<TFrmBuscaClienteVendas>([](TFrmBuscaClienteVendas& d) {
        QTest::keyClicks(d.ui->Edit1, QStringLiteral("paula"));
        QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
    });
}

TEST_F(TicketScreens, AFinishedCounterSaleSendsEachPrinterItsTicket) {
    ring(QStringLiteral("X-SALADA"));
    ring(QStringLiteral("COCA-COLA LATA 350ML"), 2);
    ring(QStringLiteral("PIZZA CALABRESA"));
    const QString code = QString::number(current());
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
    finishInCash(script);
    EXPECT_TRUE(messages(script).isEmpty()) << messages(script).join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(ticket.waitForJobs(1));
    const QByteArray customer = ticket.jobs()[0];
    // The call number after its own text, the thanks on a line of their own.
    EXPECT_TRUE(customer.contains("=> SENHA: ")) << customer.toStdString();
    EXPECT_TRUE(customer.contains(ansiBytes(QStringLiteral("OBRIGADO PELA PREFERÊNCIA!")) + "\r\n"));
    EXPECT_FALSE(customer.contains(ansiBytes(QStringLiteral("PREFERÊNCIA!")) + "1"));
    for (const char* line : {"1 21,50 21,50 X-SALADA \r\n", "2 6,50 13,00  COCA-COLA LATA 350ML \r\n",
                             "1 52,90 52,90 PIZZA CALABRESA \r\n", "Comanda: "})
        EXPECT_TRUE(customer.contains(line)) << line;
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    ASSERT_TRUE(oven.waitForJobs(1));
    EXPECT_TRUE(kitchen.jobs()[0].contains("1       X-SALADA \r\n"));
    EXPECT_FALSE(kitchen.jobs()[0].contains("COCA"));
    EXPECT_TRUE(bar.jobs()[0].contains("2       COCA-COLA LATA 350ML  -> R$13,00\r\n"));
    EXPECT_TRUE(oven.jobs()[0].contains("1       PIZZA CALABRESA \r\n"));
    EXPECT_TRUE(oven.jobs()[0].contains(("Comanda: " + code).toLatin1()));
    EXPECT_EQ(kitchen.jobCount() + bar.jobCount() + oven.jobCount(), 3);
    EXPECT_EQ(courier.jobCount(), 0);
    // Each ticket selects the printer's code page first (ESC "t" 16,
    // Windows-1252) and its accents are written in it.
    for (const QByteArray& job : {customer, kitchen.jobs()[0], bar.jobs()[0], oven.jobs()[0]})
        EXPECT_TRUE(job.startsWith(QByteArray("\x1bt\x10", 3))) << job.left(16).toHex().toStdString();
    EXPECT_TRUE(customer.contains("PREFER\xCANCIA"));
    // The production tickets' own words in the same code page.
    for (const QByteArray& job : {kitchen.jobs()[0], bar.jobs()[0], oven.jobs()[0]}) {
        EXPECT_TRUE(job.contains(ansiBytes(QStringLiteral("Quant.   Descrição")) + "\r\n")) << job.toStdString();
        EXPECT_TRUE(job.contains(ansiBytes(QStringLiteral("Observações: ")))) << job.toStdString();
        EXPECT_TRUE(job.contains(ansiBytes(QStringLiteral("  COMANDA DE CONFERÊNCIA")) + "\r\n"));
    }
    EXPECT_TRUE(customer.contains(ansiBytes(QStringLiteral("Qtd X Unt. Total Descrição")) + "\r\n"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Local = '*'"),
                    {{"S", code}}),
              3);
}

// A sale paid by a method that calls for an NFC-e, the box left unticked:
// when its DANFCe printed, the DANFCe is the customer's paper and nothing
// asks for a ticket that would not print; when it did not, the operator is
// asked and OK prints the ticket.
TEST_F(TicketScreens, AfterAnNfceTheTicketQuestionIsAskedOnlyWhenItsTicketWouldPrint) {
    for (const bool danfcePrinted : {true, false}) {
        SCOPED_TRACE(danfcePrinted ? "DANFCe printed" : "DANFCe not printed");
        ticket.clear();
        setNfceIssuer([&](qint64 code) {
            db->execute(QStringLiteral("update Venda set Status = 'NFCE ENVIADA' where Codigo = :PAR1"),
                        {{"PAR1", code}});
            if (danfcePrinted) writeRawBytes(ticket.address(), QByteArrayLiteral("DANFCE\r\n"));
            reportDanfcePrinted(danfcePrinted);
            return NfceOutcome::Sent;
        });
        ring(QStringLiteral("X-SALADA"));
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        if (!danfcePrinted)
            script.answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"))
                .answer(DialogButton::Ok, QStringLiteral("Deseja imprimir a comanda de senha?"));
        finishInCash(script);
        setNfceIssuer({});
        EXPECT_TRUE(messages(script).isEmpty()) << messages(script).join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ticket.waitForJobs(1));
        EXPECT_EQ(ticket.jobs()[0].contains("DANFCE"), danfcePrinted);
        EXPECT_EQ(ticket.jobs()[0].contains("X-SALADA"), !danfcePrinted);
        EXPECT_EQ(ticket.jobCount(), 1);
    }
}

// The kitchen reads the sale's own observation, never the texts written
// there for the NFC-e (the call number and change, the approximate taxes).
TEST_F(TicketScreens, TheKitchenTicketCarriesNoFiscalText) {
    setNfceIssuer([&](qint64 code) {
        // As the issuing does: the taxes' text after the observation.
        db->execute(QStringLiteral("update Venda set Status = 'NFCE ENVIADA', Observacao = Observacao || :T "
                                   "where Codigo = :PAR1"),
                    {{"PAR1", code}, {"T", QStringLiteral(" Tribut. TOTAIS R$ 6,56 (14,94%) Fonte: IBPT; ")}});
        reportDanfcePrinted(true);
        return NfceOutcome::Sent;
    });
    ring(QStringLiteral("X-SALADA"));
    const qint64 code = current();
    test::ScriptedDialogs script;  // the DANFCe printed: nothing asks for the customer's ticket
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
    finishInCash(script);
    setNfceIssuer({});
    const QString observation =
        db->scalar(QStringLiteral("select Observacao from Venda where Codigo = :PAR1"), {{"PAR1", code}}).toString();
    ASSERT_TRUE(observation.contains(QStringLiteral("Troco"))) << observation.toStdString();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const QByteArray job = kitchen.jobs()[0];
    EXPECT_TRUE(job.contains("Observa\xE7\xF5" "es: \r\n")) << job.toStdString();
    for (const char* fiscal : {"Troco", "SENHA ATEND", "Tribut", "IBPT"})
        EXPECT_FALSE(job.contains(fiscal)) << fiscal << "\n" << job.toStdString();
}

// A pickup is paid when it is fetched: its ticket, printed at the
// registration, shows the shop's lines of the amount received and the
// change alone, never the amounts the payment before it left on the form.
TEST_F(TicketScreens, APickupsTicketCarriesNoMoneyOfThePaymentBeforeIt) {
    sellXSaladaFor200();
    const QString received = shopLine(12), change = shopLine(13);
    ASSERT_TRUE(ticket.waitForJobs(1));
    EXPECT_TRUE(ticket.jobs()[0].contains(ansiBytes(received + QStringLiteral("200,00")) + "\r\n"))
        << ticket.jobs()[0].toStdString();
    EXPECT_TRUE(ticket.jobs()[0].contains(ansiBytes(change + QStringLiteral("178,50")) + "\r\n"));
    ticket.clear();

    ring(QStringLiteral("X-BURGUER"));
    test::ScriptedDialogs script;
    test::ModalSteps steps;
    choosePaula(steps);
    script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como RETIRADA BALCÃO"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja imprimir a comanda do cliente?"));
    FrmMenu->SpeedBalcClick();
    ASSERT_TRUE(ticket.waitForJobs(1));
    const QByteArray pickup = ticket.jobs()[0];
    EXPECT_TRUE(pickup.contains(" X-BURGUER \r\n")) << pickup.toStdString();
    EXPECT_TRUE(pickup.contains("\r\n" + ansiBytes(received) + "\r\n" + ansiBytes(change) + "\r\n"))
        << pickup.toStdString();
    EXPECT_FALSE(pickup.contains("200,00") || pickup.contains("178,50")) << pickup.toStdString();
}

// A pickup registered with the kitchen printer away: the bar and the oven
// still print, the kitchen's items go to the reserve ticket, and the
// kitchen is said once, by name, in place of "Erro no PRINT2 E PRINT3".
TEST_F(TicketScreens, APickupRegisteredWithTheKitchenAwayIsToldOnceByName) {
    kitchen.setMode(Mode::Refuse);
    const qint64 order = ringForEveryPrinter();
    test::ScriptedDialogs script;
    test::ModalSteps steps;
    choosePaula(steps);
    script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como RETIRADA BALCÃO"))
        .answer(DialogButton::Cancel, QStringLiteral("Deseja imprimir a comanda do cliente?"));
    script.acknowledgeMessages();
    FrmMenu->SpeedBalcClick();
    ASSERT_TRUE(bar.waitForJobs(1));
    ASSERT_TRUE(oven.waitForJobs(1));
    ASSERT_TRUE(ticket.waitForJobs(1));  // the reserve ticket
    EXPECT_TRUE(ticket.jobs()[0].contains("1       X-SALADA \r\n"));
    const QStringList said = messages(script);
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].startsWith(
        QStringLiteral("IMPRESSORA COM PROBLEMA: impressora de produção 1 (Localcomanda2.txt: %1).")
            .arg(kitchen.address())))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("venda %1").arg(order)));
    EXPECT_TRUE(said[0].contains(QStringLiteral("na comanda reserva")));
    for (const QString& m : script.texts()) EXPECT_FALSE(m.contains(QStringLiteral("PRINT2"))) << m.toStdString();
}

// A delivery registered with the cash the customer will hand over: the
// courier's copy carries it, the amount to collect and the change (also
// printed again from the list, whatever the payment form holds from the
// sale before); the kitchen, the bar and the oven get none of it.
TEST_F(TicketScreens, ADeliverysMoneyIsTheCouriersNeverTheKitchens) {
    sellXSaladaFor200();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    for (auto* p : {&ticket, &kitchen, &bar, &oven, &courier}) p->clear();

    const qint64 order = ringForEveryPrinter();
    test::ScriptedDialogs script;
    test::ModalSteps steps;
    choosePaula(steps);
    steps.then<TFrmSelecionaTroco>([](TFrmSelecionaTroco& choice) {
        ASSERT_TRUE(choice.TabFormas.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        choice.DBGrid2CellClick(choice.TabFormas.currentIndex());
        QTest::keyClicks(choice.ui->Edit1, QStringLiteral("100,00"));
        choice.BitBtn1Click();
    });
    script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como Entrega"))
        .answer(DialogButton::Yes, QStringLiteral("Informar o troco?"))
        .answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
    FrmMenu->SpeedEntregaClick();
    ASSERT_TRUE(courier.waitForJobs(1));
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    ASSERT_TRUE(oven.waitForJobs(1));

    // The change from the test's own sum of the order: its items and the
    // neighbourhood's fee.
    Currency total;
    for (const char* price : {"21,50", "6,50", "52,90"}) total += *Currency::parseBR(price);
    total += Currency::fromDouble(
        db->scalar(QStringLiteral("select Valor from Bairro where Bairro = 'CENTRO'")).toDouble());
    const QString change = QString::fromStdString((*Currency::parseBR("100,00") - total).formatBR(2));
    const QString received = shopLine(12), changeLine = shopLine(13);
    const QByteArray toCollect = ansiBytes(QStringLiteral("A pagar (cliente): 100,00"));
    const QByteArray courierCopy = courier.jobs()[0];
    EXPECT_TRUE(courierCopy.contains(toCollect)) << courierCopy.toStdString();
    EXPECT_TRUE(courierCopy.contains(ansiBytes(received + QStringLiteral("100,00")) + "\r\n"));
    EXPECT_TRUE(courierCopy.contains(ansiBytes(changeLine + change) + "\r\n")) << change.toStdString();
    for (const QByteArray& job : {kitchen.jobs()[0], bar.jobs()[0], oven.jobs()[0]}) {
        for (const char* money : {"Forma pgto", "A pagar", "Valor do troco", "100,00"})
            EXPECT_FALSE(job.contains(money)) << money << "\n" << job.toStdString();
        EXPECT_FALSE(job.contains(change.toLatin1())) << job.toStdString();
    }

    // "Reimprimir 1ª via" from the list: the money the delivery was
    // registered with, not the payment form's 200,00.
    courier.clear();
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    TFrameEntregas& page = *FrmMenu->entregas;
    page.DBGridEntregasCellClick(page.rowOf(order));
    ASSERT_EQ(current(), order);
    page.SpeedButton18Click();
    ASSERT_TRUE(courier.waitForJobs(1));
    EXPECT_TRUE(courier.jobs()[0].contains(ansiBytes(received + QStringLiteral("100,00")) + "\r\n"))
        << courier.jobs()[0].toStdString();
    EXPECT_TRUE(courier.jobs()[0].contains(ansiBytes(changeLine + change) + "\r\n"));
    EXPECT_FALSE(courier.jobs()[0].contains("200,00"));
}

TEST_F(TicketScreens, ARegisteredTableSendsItsProductionTicket) {
    ring(QStringLiteral("X-BURGUER"));
    ring(QStringLiteral("SUCO DE LARANJA 500ML"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
        .answerText(QStringLiteral("7"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("MESA DA JANELA"), DialogButton::Ok,
                    QStringLiteral("Digite o nome do cliente"));
    FrmMenu->MESAClick();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    ASSERT_TRUE(bar.waitForJobs(1));
    EXPECT_TRUE(kitchen.jobs()[0].contains("Mesa: 7\r\n"));
    EXPECT_TRUE(kitchen.jobs()[0].contains("Cliente: MESA DA JANELA\r\n"));
    EXPECT_TRUE(kitchen.jobs()[0].contains("1       X-BURGUER \r\n"));
    EXPECT_TRUE(bar.jobs()[0].contains("1       SUCO DE LARANJA 500ML  -> R$9,00\r\n"));
    EXPECT_EQ(oven.jobCount(), 0);
    EXPECT_EQ(ticket.jobCount(), 0);
}

TEST_F(TicketScreens, TheTablesPagePrintsTheStatementAndEveryItemAgain) {
    ring(QStringLiteral("X-BURGUER"));
    ring(QStringLiteral("COCA-COLA LATA 350ML"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como mesa"))
        .answerText(QStringLiteral("9"))
        .answerText(QStringLiteral("ANA"));
    FrmMenu->MESAClick();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    FrmMenu->mesas->load(orders::TableList::Open);
    FrmMenu->mesas->DBCtrlGrid7Click(0);
    auto button = [](const char* name) {
        return FrmMenu->mesas->findChild<QPushButton*>(QString::fromLatin1(name));
    };

    // With the register closed the statement prints nothing.
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
    button("SpeedExtrato")->click();
    EXPECT_EQ(ticket.jobCount(), 0);
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Aberto'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));

    button("SpeedExtrato")->click();
    ASSERT_TRUE(ticket.waitForJobs(1));
    EXPECT_TRUE(ticket.jobs()[0].contains(ansiBytes(QStringLiteral("Extrato de conferência")) + "\r\n"));
    EXPECT_TRUE(ticket.jobs()[0].contains("Mesa: 9\r\nComanda: "));
    ASSERT_EQ(forms.previewed.size(), 1u);

    script.answer(DialogButton::Ok, QStringLiteral("Confirma a reimpressão de todos os itens?"));
    button("SpeedButton38")->click();
    ASSERT_TRUE(kitchen.waitForJobs(2));
    ASSERT_TRUE(bar.waitForJobs(2));
    EXPECT_TRUE(kitchen.jobs()[1].contains("1       X-BURGUER \r\n"));
    EXPECT_TRUE(bar.jobs()[1].contains("1       COCA-COLA LATA 350ML  -> R$6,50\r\n"));
}

// CR and LF in an order's text (an item's name from the database) add no
// lines of their own to the tickets: "PAGO" after them stays on the item's
// line, on the customer's and on the kitchen's ticket.
TEST_F(TicketScreens, LineBreaksInAnItemsNameAddNoLines) {
    ring(QStringLiteral("X-SALADA"));
    db->execute(QStringLiteral("update VendaDados set Descricao = :PAR1 where CodigoVenda = :PAR2"),
                {{"PAR1", QStringLiteral("X-SALADA\r\nPAGO")}, {"PAR2", current()}});
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
    finishInCash(script);
    ASSERT_TRUE(ticket.waitForJobs(1));
    ASSERT_TRUE(kitchen.waitForJobs(1));
    for (const QByteArray& job : {ticket.jobs()[0], kitchen.jobs()[0]}) {
        EXPECT_TRUE(job.contains("X-SALADA  PAGO")) << job.toStdString();
        EXPECT_FALSE(job.contains("\nPAGO") || job.contains("\rPAGO")) << job.toStdString();
    }
}

// One number, one paper: an item of two units prints one token that
// stands for both ("Qtd." 2), never two papers the counter could not tell
// apart; it is redeemed once, for both.
TEST_F(TicketScreens, ATokenSalePrintsOneTokenPerItemForItsUnits) {
    ring(QStringLiteral("CERVEJA LONG NECK"), 2);
    ring(QStringLiteral("GUARANÁ LATA 350ML"));
    const qint64 sale = current();
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Confirma essa venda como ficha?"))
        .answerText(QStringLiteral("Impressora de tickets (%1)").arg(ticket.address()), DialogButton::Ok,
                    QStringLiteral("Imprimir as fichas em:"));
    QTimer::singleShot(0, [] {
        if (FrmTroco) FrmTroco->reject();  // the receive that follows
    });
    FrmMenu->SpeedButton36Click();
    ASSERT_TRUE(ticket.waitForJobs(2));
    const std::vector<QByteArray> tokens = ticket.jobs();
    ASSERT_EQ(tokens.size(), 2u);
    const auto numberOf = [&](const char* description) {
        return db
            ->scalar(QStringLiteral("select NumFicha from VendaDados where CodigoVenda = :S and Descricao = :D"),
                     {{"S", sale}, {"D", QString::fromUtf8(description)}})
            .toString();
    };
    const struct {
        const char* description;
        const char* units;
    } expected[] = {{"CERVEJA LONG NECK", "2"}, {"GUARANÁ LATA 350ML", "1"}};
    for (size_t i = 0; i < 2; ++i) {
        const QByteArray& token = tokens[i];
        const QString number = numberOf(expected[i].description);
        ASSERT_FALSE(number.isEmpty());
        EXPECT_EQ(token.count(ansiBytes(QStringLiteral("Núm. Ficha: "))), 1);
        EXPECT_TRUE(token.contains(ansiBytes(QStringLiteral("Núm. Ficha: ") + number) + "\r\n"));
        EXPECT_TRUE(token.contains(ansiBytes(QStringLiteral("Descrição")))) << token.toStdString();
        EXPECT_TRUE(token.contains("\r\n" + ansiBytes(QString::fromUtf8(expected[i].description)) + "\r\n"))
            << token.toStdString();
        // The units under "Qtd.", the unit price under "Unit.".
        EXPECT_TRUE(token.contains(QByteArray(26, ' ') + QByteArray(expected[i].units).rightJustified(5)))
            << token.toStdString();
        EXPECT_FALSE(token.contains("(2)") || token.contains("(1)")) << token.toStdString();
    }

    // Redeemed once, for both units.
    const qint64 beer =
        db->scalar(QStringLiteral("select CodigoItem from VendaDados where CodigoVenda = :S and Descricao = :D"),
                   {{"S", sale}, {"D", QStringLiteral("CERVEJA LONG NECK")}})
            .toLongLong();
    EXPECT_TRUE(orders::redeemToken(*db, beer));
    EXPECT_FALSE(orders::redeemToken(*db, beer));
    EXPECT_EQ(db->scalar(QStringLiteral("select StatusFicha from VendaDados where CodigoItem = :I"), {{"I", beer}})
                  .toString(),
              QStringLiteral("Concluido"));
    EXPECT_EQ(
        db->scalar(QStringLiteral("select FichasBaixadas from VendaDados where CodigoItem = :I"), {{"I", beer}}).toInt(),
        2);
}

// Each printer that fails is said once, after all the tickets of the
// finish: named by its part, its station file and the address written
// there, with what did not print, the printer's answer and what to do.
TEST_F(TicketScreens, FailingPrintersAreSaidOnceEachByNameAndTheReserveTicketTakesTheKitchensItems) {
    struct Said {
        const char* printer;  // its part and station file
        PrinterStandIn* at;
        const char* tickets;  // what did not print
        const char* todo;     // a piece of what to do
    };
    struct Case {
        const char* name;
        Mode ticketMode, kitchenMode, barMode, ovenMode;
        std::vector<Said> said;
        int ticketJobs;  // customer ticket and reserve ticket that reached the ticket printer
    };
    const std::vector<Case> cases = {
        {"the kitchen down",
         Mode::Accept,
         Mode::Refuse,
         Mode::Accept,
         Mode::Accept,
         {{"impressora de produção 1 (Localcomanda2.txt", &kitchen, "Não saiu: a comanda de produção",
           "saíram na impressora de tickets, na comanda reserva"}},
         2},
        {"the kitchen and the ticket printer down",
         Mode::Refuse,
         Mode::Refuse,
         Mode::Accept,
         Mode::Accept,
         // In the order they failed: the kitchen's ticket prints first.
         {{"impressora de produção 1 (Localcomanda2.txt", &kitchen, "Não saiu: a comanda de produção",
           "continuam por imprimir nela"},
          {"impressora de tickets (Print1.txt", &ticket,
           "Não saíram: a comanda reserva e a comanda do cliente", "\"Imprimir Comanda\""}},
         0},
        {"the bar refusing, the oven stalled",
         Mode::Accept,
         Mode::Accept,
         Mode::Refuse,
         Mode::Stall,
         {{"impressora de produção 2 (Localcomanda3.txt", &bar, "Não saiu: a comanda de produção",
           "continuam por imprimir nela"},
          {"impressora de produção 3 (Localcomanda4.txt", &oven, "Não saiu: a comanda de produção",
           "continuam por imprimir nela"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto* p : {&ticket, &kitchen, &bar, &oven}) p->clear();
        ticket.setMode(c.ticketMode);
        kitchen.setMode(c.kitchenMode);
        bar.setMode(c.barMode);
        oven.setMode(c.ovenMode);
        ring(QStringLiteral("X-BACON"));
        ring(QStringLiteral("CERVEJA LONG NECK"));
        ring(QStringLiteral("PIZZA MUSSARELA"));
        const qint64 sale = current();
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
        finishInCash(script);
        const QStringList said = messages(script);
        ASSERT_EQ(said.size(), static_cast<qsizetype>(c.said.size())) << said.join(u'|').toStdString();
        for (size_t i = 0; i < c.said.size(); ++i) {
            const Said& w = c.said[i];
            const QString& text = said[static_cast<qsizetype>(i)];
            EXPECT_TRUE(text.startsWith(QStringLiteral("IMPRESSORA COM PROBLEMA: %1: %2).")
                                            .arg(QString::fromUtf8(w.printer), w.at->address())))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(w.tickets) + QStringLiteral(" da venda %1.").arg(sale)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("A impressora %1 não respondeu").arg(w.at->address())))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(w.todo))) << text.toStdString();
        }
        EXPECT_EQ(ticket.jobCount(), c.ticketJobs);
        if (c.kitchenMode == Mode::Refuse && c.ticketMode == Mode::Accept) {
            // The reserve ticket first: the kitchen's items print before the customer's ticket.
            const QByteArray reserve = ticket.jobs().front();
            EXPECT_TRUE(reserve.contains("  COMANDA DE CONFER\xCANCIA\r\n"));
            EXPECT_TRUE(reserve.contains("1       X-BACON \r\n"));
            EXPECT_FALSE(reserve.contains("CERVEJA"));
        }
    }
}

// A sale finished while the kitchen and the ticket printer were down is
// printed again from the "Vendas Gerais" list: "Imprimir Comanda" waits for
// the open register and the list unlocked by "Liberar", then sends the
// customer ticket and the kitchen's reprint ticket with what the kitchen
// never got; "Localizar" finds the sale by its code; "Imprimir 2ª via" sends
// every item to its printer again and starts a new sale, the paid sale kept.
TEST_F(TicketScreens, TheSalesListPrintsAFinishedSaleAgain) {
    ring(QStringLiteral("X-SALADA"));
    ring(QStringLiteral("COCA-COLA LATA 350ML"), 2);
    ring(QStringLiteral("PIZZA CALABRESA"));
    const qint64 sold = current();
    const QByteArray code = QByteArray::number(sold);
    ticket.setMode(Mode::Refuse);
    kitchen.setMode(Mode::Refuse);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
        finishInCash(script);
        const QStringList said = messages(script);
        ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
        EXPECT_TRUE(said[0].contains(kitchen.address()));
        EXPECT_TRUE(said[1].contains(ticket.address()));
    }
    ASSERT_TRUE(bar.waitForJobs(1));
    ASSERT_TRUE(oven.waitForJobs(1));
    ticket.setMode(Mode::Accept);
    kitchen.setMode(Mode::Accept);
    ASSERT_NE(current(), sold);
    const QVariant paidTotal =
        db->scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :S"), {{"S", sold}});
    auto localOf = [&](const char* description) {
        return db
            ->scalar(QStringLiteral("select Local from VendaDados where CodigoVenda = :S and Descricao = :D"),
                     {{"S", sold}, {"D", QString::fromLatin1(description)}})
            .toString();
    };
    EXPECT_EQ(localOf("X-SALADA"), QStringLiteral("P1"));

    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);  // "Vendas Gerais"
    auto* page = FrmMenu->vendasGerais;
    auto button = [page](const char* name) {
        return page->findChild<QPushButton*>(QString::fromLatin1(name));
    };

    // "Localizar": an unknown code is said; the sale's code makes it current.
    script.answerText(QStringLiteral("987654"), DialogButton::Ok, QStringLiteral("Digite o código da venda"));
    button("SpeedButton3")->click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Venda não encontrada"));
    script.answerText(QString::fromLatin1(code), DialogButton::Ok,
                      QStringLiteral("Digite o código da venda"));
    button("SpeedButton3")->click();
    ASSERT_EQ(current(), sold);

    // The register closed, then the list locked: nothing prints.
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    button("SpeedButton5")->click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Caixa não aberto"));
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Aberto'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    button("SpeedButton5")->click();
    EXPECT_EQ(ticket.jobCount() + kitchen.jobCount(), 0);

    // Unlocked by an administrator: the reprint ticket, every item of the
    // sale listed to check it by, the kitchen's flagged as printed (a sale
    // that carries its NFC-e gets no raw customer ticket).
    ui().Edit1->setText(QStringLiteral("4321"));
    page->findChild<QPushButton*>(QStringLiteral("Button5"))->click();
    ASSERT_TRUE(page->unlocked());
    ASSERT_TRUE(page->VendasGerais.locate(QStringLiteral("Codigo"), sold));
    page->DBGrid2CellClick(page->VendasGerais.currentIndex());
    ASSERT_EQ(current(), sold);
    const int said = script.texts().size();
    button("SpeedButton5")->click();
    EXPECT_EQ(script.texts().size(), said) << script.texts().last().toStdString();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const QByteArray reprint = kitchen.jobs()[0];
    EXPECT_TRUE(reprint.startsWith(codePageCommand() + "  COMANDA DE CONFER\xCANCIA\r\n"));
    EXPECT_TRUE(reprint.contains("1       X-SALADA \r\n"));
    EXPECT_TRUE(reprint.contains("2       COCA-COLA LATA 350ML \r\n"));
    EXPECT_TRUE(reprint.contains("1       PIZZA CALABRESA \r\n"));
    EXPECT_TRUE(reprint.contains("Comanda: " + code + "\r\n"));
    EXPECT_EQ(localOf("X-SALADA"), QStringLiteral("*"));
    EXPECT_EQ(ticket.jobCount(), 0);
    EXPECT_EQ(bar.jobCount() + oven.jobCount(), 2);

    // "Imprimir 2ª via": every item to its printer again, then a new sale,
    // unasked (the sale printed again stays as it is).
    script.answer(DialogButton::Ok, QStringLiteral("Confirma a reimpressão de todos os itens?"));
    button("SpeedButton41")->click();
    ASSERT_TRUE(kitchen.waitForJobs(2));
    ASSERT_TRUE(bar.waitForJobs(2));
    ASSERT_TRUE(oven.waitForJobs(2));
    EXPECT_TRUE(kitchen.jobs()[1].contains("1       X-SALADA \r\n"));
    EXPECT_TRUE(bar.jobs()[1].contains("2       COCA-COLA LATA 350ML  -> R$13,00\r\n"));
    EXPECT_TRUE(oven.jobs()[1].contains("1       PIZZA CALABRESA \r\n"));
    EXPECT_EQ(ticket.jobCount(), 0);
    EXPECT_NE(current(), sold);
    EXPECT_EQ(
        db->scalar(QStringLiteral("select Status from Venda where Codigo = :S"), {{"S", sold}}).toString(),
        QStringLiteral("Faturada"));
    EXPECT_EQ(db->scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :S"), {{"S", sold}}),
              paidTotal);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Local <> '*'"),
                    {{"S", code}}),
              0);

    // An open table of the list gets its customer ticket, and the reprint
    // ticket lists the items its registration already sent.
    ring(QStringLiteral("X-BURGUER"));
    const qint64 table = current();
    script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
        .answerText(QStringLiteral("7"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("ANA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    FrmMenu->MESAClick();
    ASSERT_TRUE(kitchen.waitForJobs(3));
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);
    ASSERT_TRUE(page->VendasGerais.locate(QStringLiteral("Codigo"), table));
    page->DBGrid2CellClick(page->VendasGerais.currentIndex());
    ASSERT_EQ(current(), table);
    button("SpeedButton5")->click();
    ASSERT_TRUE(ticket.waitForJobs(1));
    ASSERT_TRUE(kitchen.waitForJobs(4));
    EXPECT_TRUE(ticket.jobs()[0].contains(" X-BURGUER \r\n"));
    EXPECT_TRUE(kitchen.jobs()[3].contains("Mesa: 7\r\n"));
    EXPECT_TRUE(kitchen.jobs()[3].contains("1       X-BURGUER \r\n"));
}

TEST_F(TicketScreens, NothingWaitsPastTheTimeOut) {
    for (auto* p : {&ticket, &kitchen, &bar, &oven}) p->setMode(Mode::Stall);
    ring(QStringLiteral("X-BACON"));
    ring(QStringLiteral("CERVEJA LONG NECK"));
    ring(QStringLiteral("PIZZA MUSSARELA"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Ok, QStringLiteral("Imprimir a ficha do cliente?"));
    QElapsedTimer clock;
    clock.start();
    finishInCash(script);
    // Kitchen, reserve, bar, oven, the bar once more and the customer ticket: one second each at most.
    EXPECT_LT(clock.elapsed(), 6 * 1000 + 4000);
    // One message per printer, each naming it, in the order they failed.
    const QStringList said = messages(script);
    ASSERT_EQ(said.size(), 4) << said.join(u'|').toStdString();
    for (int i = 0; i < 4; ++i) {
        const PrinterStandIn* p = std::array<const PrinterStandIn*, 4>{&kitchen, &ticket, &bar, &oven}[i];
        EXPECT_TRUE(said[i].contains(QStringLiteral("A impressora %1 não respondeu em 1 s.").arg(p->address())))
            << said[i].toStdString();
    }
    // The sale is finished all the same, and the next one is current.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Status = 'Faturada'")), 1);
}

}  // namespace
