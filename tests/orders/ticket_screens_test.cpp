// The tickets through the real screens, without a display, to network
// printer stand-ins on loopback (one per printer of the station, named in its
// station files as an operator would): a counter sale finished with
// "Imprimir as fichas?" answered OK, a table registration, a token sale, and
// printers that refuse or stall, each failure said with its message and no
// print waiting past the station's time-out.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/login.h"
#include "orders/sale_screens.h"
#include "orders/screen_station.h"
#include "orders/table_screens.h"
#include "orders/ticket_fixture.h"
#include "payment/finish_sale.h"
#include "payment/frm_troco.h"
#include "platform/raw_port.h"
#include "support/dialog_script.h"
#include "support/printer_stand_in.h"
#include "support/sale_station.h"
#include "ui_frm_menu.h"

using namespace zv;
using Mode = test::PrinterStandIn::Mode;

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
};

TEST_F(TicketScreens, AFinishedCounterSaleSendsEachPrinterItsTicket) {
    ring(QStringLiteral("X-SALADA"));
    ring(QStringLiteral("COCA-COLA LATA 350ML"), 2);
    ring(QStringLiteral("PIZZA CALABRESA"));
    const QString code = QString::number(current());
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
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
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
        if (!danfcePrinted)
            script.answer(DialogButton::Ok, QStringLiteral("Deseja imprimir a comanda de senha?"));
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
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
    finishInCash(script);
    setNfceIssuer({});
    const QString observation =
        db->scalar(QStringLiteral("select Observacao from Venda where Codigo = :PAR1"), {{"PAR1", code}}).toString();
    ASSERT_TRUE(observation.contains(QStringLiteral("Troco"))) << observation.toStdString();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const QByteArray job = kitchen.jobs()[0];
    EXPECT_TRUE(job.contains("Observacoes: \r\n")) << job.toStdString();
    for (const char* fiscal : {"Troco", "SENHA ATEND", "Tribut", "IBPT"})
        EXPECT_FALSE(job.contains(fiscal)) << fiscal << "\n" << job.toStdString();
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
        .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
    finishInCash(script);
    ASSERT_TRUE(ticket.waitForJobs(1));
    ASSERT_TRUE(kitchen.waitForJobs(1));
    for (const QByteArray& job : {ticket.jobs()[0], kitchen.jobs()[0]}) {
        EXPECT_TRUE(job.contains("X-SALADA  PAGO")) << job.toStdString();
        EXPECT_FALSE(job.contains("\nPAGO") || job.contains("\rPAGO")) << job.toStdString();
    }
}

TEST_F(TicketScreens, ATokenSalePrintsOneTokenPerUnit) {
    ring(QStringLiteral("CERVEJA LONG NECK"), 2);
    ring(QStringLiteral("GUARANÁ LATA 350ML"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Confirma essa venda como ficha?"))
        .answerText(QStringLiteral("Impressora de tickets (%1)").arg(ticket.address()), DialogButton::Ok,
                    QStringLiteral("Imprimir as fichas em:"));
    QTimer::singleShot(0, [] {
        if (FrmTroco) FrmTroco->reject();  // the receive that follows
    });
    FrmMenu->SpeedButton36Click();
    ASSERT_TRUE(ticket.waitForJobs(3));
    const std::vector<QByteArray> tokens = ticket.jobs();
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_TRUE(tokens[0].contains("\r\n(2)CERVEJA LONG NECK\r\n"));
    // The two tokens of the two units are alike but for the time each was
    // printed at.
    const auto withoutTime = [](QByteArray token) {
        const qsizetype at = token.indexOf("\r\nData: ");
        return at < 0 ? token : token.remove(at, token.indexOf("\r\n", at + 2) - at);
    };
    EXPECT_EQ(withoutTime(tokens[0]), withoutTime(tokens[1]));
    EXPECT_TRUE(tokens[0].contains("\r\nData: "));
    EXPECT_TRUE(tokens[2].contains("\r\n" + ansiBytes(QStringLiteral("(1)GUARANÁ LATA 350ML")) + "\r\n"));
    EXPECT_TRUE(tokens[0].contains(ansiBytes(QStringLiteral("Núm. Ficha: "))));
}

TEST_F(TicketScreens, FailingPrintersAreSaidAndTheReserveTicketTakesTheKitchensItems) {
    struct Case {
        const char* name;
        Mode ticketMode, kitchenMode, barMode, ovenMode;
        QStringList said;
        int ticketJobs;  // customer ticket and reserve ticket that reached the ticket printer
    };
    const std::vector<Case> cases = {
        {"the kitchen down",
         Mode::Accept,
         Mode::Refuse,
         Mode::Accept,
         Mode::Accept,
         {"Impressão secundária"},
         2},
        {"the kitchen and the ticket printer down",
         Mode::Refuse,
         Mode::Refuse,
         Mode::Accept,
         Mode::Accept,
         {"IMPRESSORA COM PROBLEMA", "Impressão secundária", "IMPRESSORA COM PROBLEMA"},
         0},
        {"the bar refusing, the oven stalled",
         Mode::Accept,
         Mode::Accept,
         Mode::Refuse,
         Mode::Stall,
         {"Problemas com a impressão da segunda comanda.", "Problemas com a impressão da terceira comanda.",
          "Problemas com a impressão da terceira comanda."},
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
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
        finishInCash(script);
        QStringList said;
        for (const QString& m : messages(script)) said << m;
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(ticket.jobCount(), c.ticketJobs);
        if (c.kitchenMode == Mode::Refuse && c.ticketMode == Mode::Accept) {
            const QByteArray reserve = ticket.jobs().back();
            EXPECT_TRUE(reserve.contains("  COMANDA DE CONFERENCIA\r\n"));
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
            .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
        finishInCash(script);
        EXPECT_EQ(messages(script), (QStringList{"IMPRESSORA COM PROBLEMA", "Impressão secundária",
                                                 "IMPRESSORA COM PROBLEMA"}));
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
    EXPECT_TRUE(reprint.startsWith(codePageCommand() + "  COMANDA DE CONFERENCIA\r\n"));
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
        .answer(DialogButton::Ok, QStringLiteral("Imprimir as fichas?"));
    QElapsedTimer clock;
    clock.start();
    finishInCash(script);
    // Customer ticket, kitchen, reserve, bar, oven and the bar once more: one second each at most.
    EXPECT_LT(clock.elapsed(), 6 * 1000 + 4000);
    EXPECT_EQ(messages(script),
              (QStringList{"IMPRESSORA COM PROBLEMA", "Impressão secundária", "IMPRESSORA COM PROBLEMA",
                           "Problemas com a impressão da segunda comanda.",
                           "Problemas com a impressão da terceira comanda.",
                           "Problemas com a impressão da terceira comanda."}));
    // The sale is finished all the same, and the next one is current.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Status = 'Faturada'")), 1);
}

}  // namespace
