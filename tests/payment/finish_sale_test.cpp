// Finishing a sale: the line pass against the total (credit lines, the
// shortfall on the cash line, the change off it), the record of the sale
// (receipts and bank entries, status, stock, prepaid credit, history) in one
// transaction, the NFC-e seam, and the tickets.
#include "payment/finish_sale.h"

#include "payment/register_station.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
#include "support/books_check.h"

using namespace zv;
using test::brl;

namespace {

// The defaults describe a line paid at once, with no plan, so a row states just what matters to
// it. A credit line is made by passing PRAZO as tipo.
PaymentLine pl(const char* method, const char* value, const char* tipo = "VISTA", const char* parcelas = "",
               const char* ecf = "01") {
    PaymentLine l;
    l.formaPgto = QString::fromUtf8(method);
    l.valor = brl(value);
    l.tipo = QString::fromUtf8(tipo);
    l.parcelas = QString::fromUtf8(parcelas);
    l.ecf = QString::fromUtf8(ecf);
    return l;
}

TEST(SettleLines, CasesOfThePass) {
    // forma is the expected payment text: each line with a value adds a bar and its method, and a
    // shortfall taken by the cash line puts "DINHEIRO | " in front, so card 20,00 on 30,00 gives
    // "DINHEIRO | |CARTAO". With all lines at zero it is plain DINHEIRO.
    struct Case {
        const char* name;
        std::vector<PaymentLine> lines;
        const char* total;
        SettleStop stop;
        const char* forma;
        std::vector<const char*> values;  // afterwards; empty: not checked
    };
    // The difference from the total lands on the cash line alone. Paying 10,00 by card and 50,00
    // in cash on 30,00 leaves 30,00 of change, so cash becomes 20,00; a card overpaid with no cash
    // stays as it is. A shortfall goes to an empty cash line, 30,00 - 20,00 = 10,00, unless the
    // last line is filled.
    const std::vector<Case> cases = {
        {"exactly paid by one line",
         {pl("CARTAO", "30,00"), pl("DINHEIRO", "0"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "|CARTAO",
         {"30,00", "0", "0"}},
        {"all zero: the cash line takes the total",
         {pl("CARTAO", "0"), pl("DINHEIRO", "0"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "DINHEIRO",
         {"0", "30,00", "0"}},
        {"short with the last line filled",
         {pl("DINHEIRO", "0"), pl("PIX", "10,00")},
         "30,00",
         SettleStop::Short,
         "",
         {}},
        {"short, cash already holds an amount: goes on unchanged",
         {pl("DINHEIRO", "10,00"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "|DINHEIRO",
         {"10,00", "0"}},
        {"short by card, empty cash: cash takes the rest",
         {pl("CARTAO", "20,00"), pl("DINHEIRO", "0"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "DINHEIRO | |CARTAO",
         {"20,00", "10,00", "0"}},
        {"a cent counts: card 0,01 and cash 0,01 pay 0,02",
         {pl("CARTAO", "0,01"), pl("DINHEIRO", "0,01"), pl("PIX", "0")},
         "0,02",
         SettleStop::None,
         "|CARTAO|DINHEIRO",
         {"0,01", "0,01", "0"}},
        {"a sale of 0,01 paid by a cent of card",
         {pl("CARTAO", "0,01"), pl("DINHEIRO", "0"), pl("PIX", "0")},
         "0,01",
         SettleStop::None,
         "|CARTAO",
         {"0,01", "0", "0"}},
        {"card 24,99 and cash 0,01 pay 25,00",
         {pl("CARTAO", "24,99"), pl("DINHEIRO", "0,01"), pl("PIX", "0")},
         "25,00",
         SettleStop::None,
         "|CARTAO|DINHEIRO",
         {"24,99", "0,01", "0"}},
        {"a line of 0,00 is skipped",
         {pl("CARTAO", "0"), pl("DINHEIRO", "0,02"), pl("PIX", "0")},
         "0,02",
         SettleStop::None,
         "|DINHEIRO",
         {"0", "0,02", "0"}},
        {"change comes off the cash line",
         {pl("CARTAO", "10,00"), pl("DINHEIRO", "50,00"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "|CARTAO|DINHEIRO",
         {"10,00", "20,00", "0"}},
        {"overpaid by card only: no line changes",
         {pl("CARTAO", "40,00"), pl("DINHEIRO", "0"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "|CARTAO",
         {"40,00", "0", "0"}},
        {"change larger than the cash line leaves it negative",
         {pl("CARTAO", "30,00"), pl("DINHEIRO", "5,00"), pl("PIX", "0")},
         "30,00",
         SettleStop::None,
         "|CARTAO|DINHEIRO",
         {"30,00", "0", "0"}},
        {"credit line without plan",
         {pl("CREDIARIO", "30,00", "PRAZO"), pl("DINHEIRO", "0")},
         "30,00",
         SettleStop::MissingPlan,
         "",
         {}},
    };
    for (const Case& c : cases) {
        // No credit check is passed. The one credit row has no plan and stops at MissingPlan
        // before a check would be called for.
        const Settlement s = settleLines(c.lines, brl(c.total), {});
        EXPECT_EQ(s.stop, c.stop) << c.name;
        // A stopped pass has no outcome to record, so neither its payment text nor its values are
        // compared.
        if (c.stop != SettleStop::None) continue;
        EXPECT_EQ(s.formaPgto, QString::fromUtf8(c.forma)) << c.name;
        // A shorter result would make the indexing below read past its end, so this has to be an
        // ASSERT.
        ASSERT_EQ(s.values.size(), c.values.size()) << c.name;
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(s.values[i], brl(c.values[i])) << c.name << i;
    }
    // "change larger than the cash line": 35 paid on 30, cash 5 goes to 0;
    // with 40 by card and 5 cash it goes to -5.
    const Settlement neg = settleLines({pl("CARTAO", "35,00"), pl("DINHEIRO", "5,00")}, brl("30,00"), {});
    // 40,00 paid on 30,00 leaves 10,00 of change, and 5,00 - 10,00 is -5,00. The pass does not
    // stop the line at zero, so a caller must be ready for a negative cash value.
    EXPECT_EQ(neg.values[1], brl("-5,00"));
}

TEST(SettleLines, CreditLinesArePutToTheCheckAndPrepaidIsCounted) {
    // Three kinds of line: prepaid, credit with a plan, and empty cash. 10,00 + 20,00 covers the
    // 30,00, so nothing has to be moved to cash.
    const std::vector<PaymentLine> lines = {pl("CARTAO PRE-PAGO", "10,00", "VISTA", "", "2"),
                                            pl("CREDIARIO", "20,00", "PRAZO", "1+1"), pl("DINHEIRO", "0")};
    std::vector<int> asked;
    Settlement s = settleLines(lines, brl("30,00"), [&](int i) {
        asked.push_back(i);
        return true;
    });
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_EQ(s.stop, SettleStop::None);
    EXPECT_EQ(s.abater, brl("10,00"));
    EXPECT_TRUE(s.covered);
    // A refusal by the callback ends the pass with Credit, even though the amounts cover the
    // total.
    s = settleLines(lines, brl("30,00"), [](int) { return false; });
    EXPECT_EQ(s.stop, SettleStop::Credit);
}

TEST(FinishTexts, ObservationAndOverLimitQuestion) {
    EXPECT_EQ(nfceObservation(QStringLiteral("12"), QStringLiteral("5,00")),
              QStringLiteral(" ** SENHA ATEND.: 12 ** Troco: 5,00"));
    // The amounts are the limit, what is taken and what remains: 1000 - 1200,5 = -200,5. A
    // negative rest is printed with its sign, and the three are formatted to two decimals whatever
    // was given.
    CreditStanding s{brl("1000"), brl("1200,5"), brl("-200,5"), false};
    EXPECT_EQ(
        overLimitQuestion(s),
        QStringLiteral("Atenção! Limite de crédito do cliente é menor do que o pedido a ser aprovado ou o "
                       "cliente esta BLOQUEADO.\nO limite de crédito do cliente é: 1.000,00\nO limite "
                       "estabelecido esta tomado em: 1.200,50\nO que resta do limite é: -200,50\n\n"
                       "Deseja DESBLOQUEAR a venda no prazo?"));
}

// ------------------------------------------------------------ tickets

struct TicketLog {
    QStringList calls;
    QString failing;
    // The operations capture this, so the log must outlive the printer it returns. They are listed
    // in the order of TicketPrinter's members: delivery, customer, the three groups, reserve.
    TicketPrinter printer() {
        auto op = [this](const char* name) {
            return [this, name] {
                // The call is noted before the failure is raised, so a printer that fails still
                // appears in calls.
                calls << QString::fromLatin1(name);
                if (failing == QLatin1String(name)) throw std::runtime_error("offline");
            };
        };
        return {op("delivery"), op("customer"), op("g1"), op("g2"), op("g3"), op("reserve")};
    }
};

// The production tickets print first, for every order, whatever the
// options and the answer; those decide the customer's ticket alone.
TEST(Tickets, WhoPrintsUnderTheOptions) {
    struct Case {
        const char* name;
        // The rows fill this by position: print always, never print, not the first copy, delivery,
        // NFC-e box, second printer, DANFCe printed. A new flag in between would shift the meaning
        // of the rows without a compile error.
        TicketOptions o;
        std::optional<DialogButton> answer;  // "Imprimir a ficha do cliente?"
        QStringList calls;
    };
    const QStringList kitchen = {"g1", "g2", "g3"};
    const QStringList all = kitchen + QStringList{"customer"};
    const std::vector<Case> cases = {
        {"print always", {true, false, false, false, false, false}, std::nullopt, all},
        {"print always, not the first copy", {true, false, true, false, false, false}, std::nullopt, kitchen},
        {"never print", {false, true, false, false, false, false}, std::nullopt, kitchen},
        {"never print, delivery", {false, true, false, true, false, false}, std::nullopt, kitchen + QStringList{"delivery"}},
        {"asked, OK", {false, false, false, false, false, false}, DialogButton::Ok, all},
        {"asked, Cancel: the kitchen still gets its ticket", {false, false, false, false, false, false},
         DialogButton::Cancel, kitchen},
        {"a delivery: its ticket, no question", {false, false, false, true, true, false}, std::nullopt,
         kitchen + QStringList{"delivery"}},
        {"NFC-e box, DANFCe printed: no customer ticket",
         {true, false, false, false, true, false, true},
         std::nullopt,
         kitchen},
        {"NFC-e box, DANFCe printed, asking station: no question", {false, false, false, false, true, false, true},
         std::nullopt, kitchen},
        {"NFC-e box, no DANFCe printed: the customer still gets a ticket",
         {true, false, false, false, true, false, false},
         std::nullopt,
         all},
        {"second printer: group 2 twice",
         {true, false, false, false, false, true},
         std::nullopt,
         {"g1", "g2", "g3", "g2", "customer"}},
    };
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        // An answer is queued just for the rows that expect the question; nullopt says the options
        // settle the matter without asking.
        if (c.answer) script.answer(*c.answer, QStringLiteral("Imprimir a ficha do cliente?"));
        TicketLog log;
        printTickets(c.o, log.printer());
        EXPECT_EQ(log.calls, c.calls) << c.name;
    }
}

TEST(Tickets, TheDanfceCountsAsPrintedOnlyWhenTheIssuingSaysSo) {
    qint64 asked = 0;
    setNfceIssuer([&](qint64 code) {
        asked = code;
        // The issuer reports the printed DANFCe from inside its own run. An earlier report has to
        // be cleared before the issuer is called, because clearing it afterwards would lose this
        // one.
        reportDanfcePrinted(true);
        return NfceOutcome::Sent;
    });
    issueSaleNfce(1);
    EXPECT_EQ(asked, 1);  // the issuer works on the sale it is given
    EXPECT_EQ(lastNfceIssue().outcome, NfceOutcome::Sent);
    EXPECT_TRUE(lastNfceIssue().danfcePrinted);
    // The next issuing starts afresh: sent offline, no DANFCe reported.
    setNfceIssuer([&](qint64 code) {
        asked = code;
        return NfceOutcome::Offline;
    });
    issueSaleNfce(2);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(lastNfceIssue().outcome, NfceOutcome::Offline);
    EXPECT_FALSE(lastNfceIssue().danfcePrinted);
    resetNfceIssue();
    EXPECT_EQ(lastNfceIssue().outcome, NfceOutcome::NotSent);
    // The issuer outlives the test that sets it, and this one holds a reference to the local
    // asked, so it is removed before the test returns.
    setNfceIssuer({});
    TicketOptions o;
    o.nfceBox = true;
    // Both flags are needed: an NFC-e box that printed no DANFCe still owes the customer a ticket.
    EXPECT_FALSE(danfceReplacesCustomerTicket(o));
    o.danfcePrinted = true;
    EXPECT_TRUE(danfceReplacesCustomerTicket(o));
}

TEST(Tickets, AnOperationThatIsCalledForButMissingIsSaidLikeAFailure) {
    test::ScriptedDialogs script;
    // The queue follows the printing order: group 1 fails and is announced as going to the
    // reserve, the reserve fails, then groups 2 and 3. The text about the "primeira comanda"
    // belongs to the customer's ticket, which comes last.
    script.answer(DialogButton::Ok, QStringLiteral("Impressão secundária"))
        .answer(DialogButton::Ok, QStringLiteral("Problemas com a impressão reserva"))
        .answer(DialogButton::Ok, QStringLiteral("Problemas com a impressão da segunda comanda."))
        .answer(DialogButton::Ok, QStringLiteral("Problemas com a impressão da terceira comanda."))
        .answer(DialogButton::Ok, QStringLiteral("Problemas com a impressão da primeira comanda."));
    // A printer with no operation set must end in messages; an exception leaving printTickets
    // would fail the test.
    printTickets({true, false, false, false, false, false}, TicketPrinter{});
}

TEST(Tickets, AFailingFirstPrinterGoesToTheReserveAndTheRestGoOn) {
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Impressão secundária"))
        .answer(DialogButton::Ok, QStringLiteral("Problemas com a impressão reserva"))
        .answer(DialogButton::Ok, QStringLiteral("Problemas com a impressão da primeira comanda."));
    TicketLog log;
    log.failing = QStringLiteral("customer");
    TicketPrinter p = log.printer();
    // Replaces the operation by one that fails too, since TicketLog can make a single name fail at
    // a time.
    p.group1 = [&] {
        log.calls << QStringLiteral("g1");
        throw std::runtime_error("offline");
    };
    p.reserve = [&] {
        log.calls << QStringLiteral("reserve");
        throw std::runtime_error("offline");
    };
    printTickets({true, false, false, false, false, false}, p);
    // Three operations fail, and still each later ticket is attempted. The reserve stands right
    // after g1 because it takes over that ticket at once.
    EXPECT_EQ(log.calls, (QStringList{"g1", "reserve", "g2", "g3", "customer"}));
}

// ------------------------------------------------------------ the finish

class FinishSale : public test::RegisterStation {
protected:
    // Prepares what a finish works with: a logged-in cashier, today's open register, the bank
    // account for the entries, and the customer record of CONSUMIDOR, the row whose limit and
    // status the credit tests change.
    void SetUp() override {
        RegisterStation::SetUp();
        logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
        openTodaysRegister(QStringLiteral("caixa"), brl("100"));
        options.bank = QStringLiteral("1");
        options.account = QStringLiteral("0001");
        options.methods = {QStringLiteral("DINHEIRO"), QStringLiteral("CARTAO")};
        options.ticketNumber = QStringLiteral("7");
        DM1->CadCliFornec.open(QStringLiteral("select * from cli_fornec where nome = :PAR1"),
                               {{"PAR1", QStringLiteral("CONSUMIDOR")}});
    }
    // The books are checked after each test, while the database still exists. A test that changes
    // tables by hand must therefore leave them balanced, or it fails here rather than in its body.
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        RegisterStation::TearDown();
    }
    qint64 currentSale(Currency total) { return codigo = currentSaleWithLines(total); }
    void type(const QString& method, const char* value) { setLineValue(codigo, method, brl(value)); }
    // Reads the table and not DM1's open dataset, so it shows what was written. A NULL comes back
    // as an empty string, which the tests use to check for cleared fields.
    QString saleField(const char* field) {
        return db
            ->scalar(
                QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(field)),
                {{"PAR1", codigo}})
            .toString();
    }
    qint64 rows(const char* table) {
        return count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)));
    }
    // The form, options and hooks are members, so a test sets them up first, and a second finish()
    // in the same test works with the same ones.
    FinishResult finish() { return finishSale(form, options, hooks); }

    qint64 codigo = 0;
    PaymentForm form;
    FinishOptions options;
    FinishHooks hooks;
};

TEST_F(FinishSale, CashAndCardOfAFinancialSaleGetTwoReceiptsAndBankEntries) {
    currentSale(brl("50,00"));
    type(QStringLiteral("CARTAO"), "20,00");
    // 20,00 + 40,00 on 50,00 is 10,00 too much, so the cash line is recorded as 30,00.
    type(QStringLiteral("DINHEIRO"), "40,00");
    // This balance is where both bank entries start: 100 + 20 = 120 for the card and 100 + 30 =
    // 130 for the cash. The second entry does not build on the first.
    db->execute(QStringLiteral("update Conta set SaldoPrevisto = 100 where Conta = '0001'"));
    // An entry numbered 1 already exists, so the finish has to go on from 2; the query below
    // leaves this row out.
    db->insert(QStringLiteral("LancBancario"), {{"Codigo", 1}, {"Historico", QStringLiteral("antes")}});
    test::ScriptedDialogs script;
    // Cash is a method whose payment makes the NFC-e due (the demo's "01").
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
    ASSERT_EQ(finish(), FinishResult::Finished);

    EXPECT_EQ(saleField("Status"), QStringLiteral("Faturada"));  // the issuing sent nothing
    EXPECT_EQ(saleField("Transmitido"), QStringLiteral("Não"));
    EXPECT_EQ(saleField("Status2"), QStringLiteral("Venda Externa"));
    EXPECT_EQ(saleField("FormaPGTO"), QStringLiteral("|CARTAO|DINHEIRO"));
    QSqlQuery r =
        db->run(QStringLiteral("select Codigo, Portador, Valor, Descricao, Status, PlanoContas from "
                               "ContasReceber order by Codigo"));
    QStringList got;
    while (r.next())
        got << QStringLiteral("%1 %2 %3")
                   .arg(r.value(0).toString(), r.value(1).toString(), QString::number(r.value(2).toDouble()));
    EXPECT_EQ(got, (QStringList{"1 CARTAO 20", "2 DINHEIRO 30"}));  // the change came off the cash
    QSqlQuery b =
        db->run(QStringLiteral("select Codigo, Especie, Valor, SaldoAnterior, SaldoAtual, Operacao "
                               "from LancBancario where Codigo > 1 order by Codigo"));
    got.clear();
    while (b.next())
        got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(b.value(0).toString(), b.value(1).toString(), QString::number(b.value(2).toDouble()),
                        QString::number(b.value(3).toDouble()), QString::number(b.value(4).toDouble()),
                        b.value(5).toString());
    EXPECT_EQ(got, (QStringList{"2 CARTAO 20 100 120 Crédito", "3 DINHEIRO 30 100 130 Crédito"}));
    // One row of history names the sale by its number. The tests of a failing record make exactly
    // this write fail.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from HistoricoSistema where Historico = :PAR1"),
              {{"PAR1", QStringLiteral("O USUÁRIO: caixa INSERIU A VENDA Nº: %1 PARA O CLIENTE: CONSUMIDOR")
                            .arg(codigo)}}),
        1);
}

TEST_F(FinishSale, ANonFinancialSaleGetsNoReceiptAndStillIsInvoiced) {
    currentSale(brl("10,00"));
    // The CFOP is what makes this sale non-financial. Mesa is filled in as well, so that the
    // finish has something to clear.
    db->execute(QStringLiteral("update Venda set CFOP = '5949', Mesa = '12' where Codigo = :PAR1"),
                {{"PAR1", codigo}});
    // The row was changed by SQL behind the open dataset, which has to be read again or it would
    // still hold the old values.
    DM1->Venda.requery();
    type(QStringLiteral("CARTAO"), "4,00");
    test::ScriptedDialogs script;
    script.answer(DialogButton::Cancel);          // "Deseja verificar...": go on
    ASSERT_EQ(finish(), FinishResult::Finished);  // short: the empty cash line takes the rest
    EXPECT_EQ(saleField("Status"), QStringLiteral("Faturada"));
    EXPECT_EQ(saleField("Mesa"), QString());
    EXPECT_EQ(saleField("Status2"), QStringLiteral("Gerado"));
    EXPECT_EQ(saleField("FormaPGTO"), QStringLiteral("DINHEIRO | |CARTAO"));
    // The payment text is written all the same, with cash taking 10,00 - 4,00 = 6,00, but the sale
    // gets no receipt and no bank entry.
    EXPECT_EQ(rows("ContasReceber"), 0);
    EXPECT_EQ(rows("LancBancario"), 0);
}

TEST_F(FinishSale, StatusesThatStay) {
    for (const char* status : {"Cupom Gerado", "NFCE ENVIADA"}) {
        currentSale(brl("10,00"));
        // A note is issued on lines already settled (the finish writes them
        // before it hands the sale to the issuing).
        {
            // The line, the status and the note number change in one transaction, so they appear
            // together or not at all.
            Transaction tx(*db);
            type(QStringLiteral("CARTAO"), "10,00");
            db->execute(QStringLiteral("update Venda set Status = :PAR1, NumNFCE = :PAR2 where Codigo = :PAR3"),
                        {{"PAR1", QString::fromLatin1(status)},
                         {"PAR2", QString::fromLatin1(status) == QLatin1String("NFCE ENVIADA") ? QVariant(15)
                                                                                               : QVariant()},
                         {"PAR3", codigo}});
            tx.commit();
        }
        DM1->Venda.requery();
        DM1->TabPagamentos.requery();
        // No answer is queued: a card line that pays the full value is expected to raise no
        // question.
        test::ScriptedDialogs script;
        ASSERT_EQ(finish(), FinishResult::Finished);
        EXPECT_EQ(saleField("Status"), QString::fromLatin1(status));
    }
}

// A short payment says one thing: the question that promises the rest in
// cash only where the cash line will take it, otherwise the one refusal
// that holds, and nothing written.
TEST_F(FinishSale, AShortPaymentIsToldOneConsistentThingAndNothingIsWritten) {
    const QString question = QStringLiteral("Deseja verificar as formas de pagamento?");
    currentSale(brl("30,00"));
    type(QStringLiteral("PIX"), "10,00");  // the last line holds an amount
    {
        test::ScriptedDialogs script;
        // No text is given with the answer, because the checks below look at the number of
        // messages and at how the message begins.
        script.answer(DialogButton::Ok);
        EXPECT_EQ(finish(), FinishResult::Stopped);
        ASSERT_EQ(script.texts().size(), 1) << script.texts().join(" | ").toStdString();
        EXPECT_TRUE(script.texts().last().startsWith(QStringLiteral("Você deve informar um valor IGUAL")));
    }
    type(QStringLiteral("PIX"), "0");
    // 30,00 - 12,10 = 17,90 is missing. settleLines lets such a case through, as its table shows,
    // so the stop comes from the finish's own check.
    type(QStringLiteral("DINHEIRO"), "12,10");  // the cash line holds an amount: it takes no more
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Faltam R$ 17,90 para fechar a venda."));
        EXPECT_EQ(finish(), FinishResult::Stopped);
        EXPECT_TRUE(script.texts().filter(question).isEmpty()) << script.texts().join(" | ").toStdString();
    }
    type(QStringLiteral("DINHEIRO"), "0");
    type(QStringLiteral("CARTAO"), "12,10");  // the cash line empty: the question holds
    {
        test::ScriptedDialogs script;
        // OK means going back to the lines. Cancel, used in other tests, means going on with the
        // cash line taking the rest.
        script.answer(DialogButton::Ok, question);  // OK: correct the lines
        EXPECT_EQ(finish(), FinishResult::Stopped);
    }
    // Checked once for the three refusals: a write by one of them would still be there.
    EXPECT_EQ(saleField("Status"), QStringLiteral("Efetuada"));
    EXPECT_EQ(rows("ContasReceber"), 0);
}

TEST_F(FinishSale, ACreditLineOverTheLimitNeedsAnAdministrator) {
    currentSale(brl("30,00"));
    // A limit of 10 against a line of 30,00 is what makes the finish ask for an administrator.
    db->execute(QStringLiteral("update Cli_fornec set Credito = 10 where Nome = 'CONSUMIDOR'"));
    // Written by SQL because type() takes a value alone, and a credit line also needs its
    // Parcelas, without which the pass stops with MissingPlan.
    db->execute(
        QStringLiteral("update pagamentos set Valor = 30, Parcelas = 'A VISTA' where NumVenda = :PAR1 and "
                       "FormaPGTO = 'CREDIARIO'"),
        {{"PAR1", codigo}});
    DM1->TabPagamentos.requery();
    int instalments = 0;
    // Stands in for the planning of the instalments. The entries of values and dates belong
    // together by position, and the counter shows how often the finish asks for a plan.
    hooks.instalments = [&] {
        ++instalments;
        InstalmentPlan plan;  // one instalment of the line, in 30 days
        plan.financial = true;
        plan.sale = codigo;
        plan.method = QStringLiteral("CREDIARIO");
        plan.customer = QStringLiteral("CONSUMIDOR");
        plan.invoice = brl("30,00");
        plan.values = {brl("30,00")};
        plan.dates = {QDate::currentDate().addDays(30)};
        return plan;
    };
    {
        // The answers follow the order of the steps: the notice of a credit sale, Yes to releasing
        // it, then a password. A valid password is not enough; 1234 belongs to the cashier who is
        // logged in.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
            .answer(DialogButton::Yes)
            .answerText(QStringLiteral("1234"))  // the operator's own password
            .answer(DialogButton::Ok, QStringLiteral("Usuário não é administrador"));
        EXPECT_EQ(finish(), FinishResult::Stopped);
    }
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
            .answer(DialogButton::Yes)
            .answerText(QStringLiteral("4321"));  // the manager's
        EXPECT_EQ(finish(), FinishResult::Finished);
    }
    // The plan is asked for again on the second attempt, so nothing of the refused one is reused.
    EXPECT_EQ(instalments, 2);
    EXPECT_EQ(saleField("Status"), QStringLiteral("Faturada"));
    // A credit line gets its instalment, no receipt.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where Status = 'Aberta'")), rows("ContasReceber"));
    db->execute(QStringLiteral("update Cli_fornec set Status = 'Bloqueado' where Nome = 'CONSUMIDOR'"));
    currentSale(brl("5,00"));
    db->execute(
        QStringLiteral("update pagamentos set Valor = 5, Parcelas = 'A VISTA' where NumVenda = :PAR1 and "
                       "FormaPGTO = 'CREDIARIO'"),
        {{"PAR1", codigo}});
    DM1->TabPagamentos.requery();
    test::ScriptedDialogs script;
    // A blocked customer ends the finish at once: there is no question about releasing the sale
    // and no password, unlike the case over the limit.
    script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
        .answer(DialogButton::Ok,
                QStringLiteral("Esse cliente está BLOQUEADO. Créditos para esse cliente não "
                               "estão liberados."));
    EXPECT_EQ(finish(), FinishResult::Stopped);
}

TEST_F(FinishSale, PrepaidCreditIsConsumedAndAStockErrorIsOnlyReported) {
    currentSale(brl("30,00"));
    const qint64 card = db->insert(QStringLiteral("CartoesPDV"), {{"NumeroCartao", QStringLiteral("99")},
                                                                  {"Valor", QVariant::fromValue(brl("50"))},
                                                                  {"NomeCliente", QStringLiteral("ANA")}})
                            .toLongLong();
    // The open dataset is what points to the card that pays, here one holding 50,00.
    DM1->TabCartoesPDV.open(QStringLiteral("select * from CartoesPDV where ID = :PAR1"), {{"PAR1", card}});
    type(QStringLiteral("CARTAO PRE-PAGO"), "30,00");
    options.checkStock = true;
    hooks.moveStock = [&] {
        // This write before the exception gives the rollback something to undo; without it the
        // check on Lucro would prove nothing.
        db->execute(QStringLiteral("update Venda set Lucro = 1 where Codigo = :PAR1"), {{"PAR1", codigo}});
        throw EZvException("sem estoque");
    };
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Erro ao fazer o estoque: sem estoque"));
    // The stock's part is rolled back on its own. Its error becomes a message, while the sale's
    // status and the prepaid credit stay recorded.
    ASSERT_EQ(finish(), FinishResult::Finished);
    EXPECT_EQ(saleField("Status"), QStringLiteral("Faturada"));
    EXPECT_NE(saleField("Lucro").toDouble(), 1.0);  // the stock's own writes undone
    // The raw scalar is normalized to a Currency first, so the form in which the database delivers
    // the number does not matter. 50,00 - 30,00 leaves 20,00 on the card.
    EXPECT_EQ(Dialect::normalize(db->scalar(QStringLiteral("select Valor from CartoesPDV where ID = :PAR1"),
                                            {{"PAR1", card}}),
                                 FieldKind::Decimal)
                  .value<Currency>(),
              brl("20"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from LancamentosCreditos where IDCartao = :PAR1 and "
                                   "Justificativa = :PAR2"),
                    {{"PAR1", card}, {"PAR2", QStringLiteral("Saída - Venda:  %1").arg(codigo)}}),
              1);
    EXPECT_FALSE(DM1->TabCartoesPDV.isOpen());
    // The amount to deduct goes back to zero and the card's dataset is closed, so neither carries
    // over to the next sale.
    EXPECT_EQ(form.m.LbAbater, QStringLiteral("0,00"));
}

TEST_F(FinishSale, ADatabaseErrorLeavesTheSaleUnfinished) {
    currentSale(brl("30,00"));
    type(QStringLiteral("CARTAO"), "30,00");
    // A finish clears Mesa, as the non-financial sale shows, so finding 4 again afterwards proves
    // that the sale's row was rolled back.
    db->execute(QStringLiteral("update Venda set Mesa = '4', Cliente = NULL where Codigo = :PAR1"),
                {{"PAR1", codigo}});
    DM1->Venda.requery();
    // The last write fails.
    db->execute(QStringLiteral("create trigger sem_historico before insert on HistoricoSistema when "
                               "new.Historico like '%INSERIU A VENDA%' begin select raise(abort, 'disco cheio'); "
                               "end"));
    test::ScriptedDialogs script;
    // Unlike a stock error, this one reaches the caller, and the whole record goes: status,
    // payment text, receipts and bank entries.
    EXPECT_ANY_THROW(finish());
    EXPECT_EQ(saleField("Status"), QStringLiteral("Efetuada"));
    EXPECT_EQ(saleField("FormaPGTO"), QString());
    EXPECT_EQ(saleField("Mesa"), QStringLiteral("4"));
    EXPECT_EQ(saleField("Cliente"), QString());
    EXPECT_EQ(rows("ContasReceber"), 0);
    EXPECT_EQ(rows("LancBancario"), 0);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));  // the data module read it again
    db->execute(QStringLiteral("drop trigger sem_historico"));
}

TEST_F(FinishSale, TheNfceHandOffStampsTheSaleAndCallsTheIssuer) {
    currentSale(brl("30,00"));
    type(QStringLiteral("DINHEIRO"), "30,00");
    db->execute(QStringLiteral("update Venda set FaxCliente = '111' where Codigo = :PAR1"),
                {{"PAR1", codigo}});
    DM1->Venda.requery();
    // CheckEmissao asks for the NFC-e. Edit3 is the change that ends up in the observation, next
    // to the ticket number 7 from the options.
    form.m.CheckEmissao = true;
    form.m.Edit3 = QStringLiteral("0,00");
    QString statusSeen;
    // The issuer reads the sale from the database while the finish is still running, which shows
    // what is already recorded when it is called. It then marks the sale itself, and the finish
    // has to leave that mark alone.
    setNfceIssuer([&](qint64 code) {
        statusSeen =
            db->scalar(QStringLiteral("select Status2 from Venda where Codigo = :PAR1"), {{"PAR1", code}})
                .toString();
        db->execute(
            QStringLiteral("update Venda set Status = 'NFCE ENVIADA', NumNFCE = 3 where Codigo = :PAR1"),
            {{"PAR1", code}});
        return NfceOutcome::Sent;
    });
    test::ScriptedDialogs script;
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
    ASSERT_EQ(finish(), FinishResult::Finished);
    // Removed at once, as it refers to the local statusSeen. Without an issuer, the direct call
    // further down answers NotSent.
    setNfceIssuer({});
    EXPECT_EQ(statusSeen, QStringLiteral("Venda Externa"));  // committed before the issuing
    EXPECT_EQ(saleField("Status"), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField("FaxCliente"), QStringLiteral("111"));
    EXPECT_EQ(saleField("Observacao"), QStringLiteral(" ** SENHA ATEND.: 7 ** Troco: 0,00"));
    EXPECT_EQ(issueSaleNfce(codigo), NfceOutcome::NotSent);

    // An issuing that did not even mark its sale: the finish marks it
    // rejected, where the one above kept the issuer's mark, and says so.
    currentSale(brl("20,00"));
    type(QStringLiteral("DINHEIRO"), "20,00");
    // The form is shared by both finishes, so the request is made again for the second sale.
    form.m.CheckEmissao = true;
    form.m.Edit3 = QStringLiteral("0,00");
    setNfceIssuer([](qint64) { return NfceOutcome::NotSent; });
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
        .answer(DialogButton::Ok, QStringLiteral("A NFC-e desta venda não foi emitida: a venda fica como "
                                                 "\"NFCE REJEITADA\""));
    ASSERT_EQ(finish(), FinishResult::Finished);
    setNfceIssuer({});
    EXPECT_EQ(saleField("Status"), QStringLiteral("NFCE REJEITADA"));
}

// A credit line: its plan of `plan` and `value` on the sale's CREDIARIO line.
void creditLine(qint64 codigo, std::shared_ptr<Database>& db, const char* value, const char* plan) {
    // Writes value and plan together by SQL, then reads the open lines again so that they hold the
    // change. A value of "0" with an empty plan turns the line back into an unused one.
    db->execute(
        QStringLiteral("update pagamentos set Valor = :PAR1, Parcelas = :PAR2 where NumVenda = :PAR3 "
                       "and FormaPGTO = 'CREDIARIO'"),
        {{"PAR1", QVariant::fromValue(brl(value))}, {"PAR2", QString::fromLatin1(plan)}, {"PAR3", codigo}});
    DM1->TabPagamentos.requery();
}

TEST_F(FinishSale, InstalmentsAreWrittenWithTheSaleAndARefusalLeavesNone) {
    currentSale(brl("100,00"));
    creditLine(codigo, db, "100,00", "30/60/90");
    // A limit of 150,00 and a plan that comes to 102,50 leave 47,50, less than the 100,00 of the
    // line, so the question about releasing the sale comes up.
    db->execute(QStringLiteral("update Cli_fornec set Credito = 150 where Nome = 'CONSUMIDOR'"));
    const QString dueDate = QStringLiteral("Digite a data do primeiro recebimento:");
    // Counts the rows with status Aberta, which the instalments get and the receipt of a paid cash
    // line does not.
    auto openReceivables = [&] {
        return count(QStringLiteral("select count(*) from ContasReceber where Status = 'Aberta'"));
    };
    // Over the limit (the line's own instalments count as used): refused,
    // twice, and nothing stays behind to count against the customer.
    for (int round = 0; round < 2; ++round) {
        // No instalments hook is set in this test, so the finish makes the plan from 30/60/90
        // itself and asks for the first due date.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
            .answer(DialogButton::Ok, dueDate)
            .answer(DialogButton::No, QStringLiteral("Deseja DESBLOQUEAR a venda no prazo?"));
        EXPECT_EQ(finish(), FinishResult::Stopped);
        // The figure has to be 102,50 in both rounds; instalments left over from the first would
        // raise it to 205,00 in the second.
        EXPECT_TRUE(
            script.texts().last().contains(QStringLiteral("O limite estabelecido esta tomado em: "
                                                          "102,50")));
        EXPECT_EQ(openReceivables(), 0);
    }
    // Paid in cash instead: a receipt, no receivable.
    creditLine(codigo, db, "0", "");
    // The sale refused twice can still be finished: its credit line is emptied and the full value
    // goes to cash.
    type(QStringLiteral("DINHEIRO"), "100,00");
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        ASSERT_EQ(finish(), FinishResult::Finished);
    }
    EXPECT_EQ(openReceivables(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where Portador = 'DINHEIRO'")), 1);

    // Within the limit: three instalments in whole cents, written with the sale.
    db->execute(QStringLiteral("update Cli_fornec set Credito = 1000 where Nome = 'CONSUMIDOR'"));
    currentSale(brl("100,00"));
    creditLine(codigo, db, "100,00", "30/60/90");
    {
        test::ScriptedDialogs script;
        // A limit of 1000 leaves room for the plan, so no answer is queued for the question about
        // releasing the sale.
        script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo")).answer(DialogButton::Ok, dueDate);
        ASSERT_EQ(finish(), FinishResult::Finished);
    }
    Dataset rec(db, QStringLiteral("select Valor, Parcelas from ContasReceber where Status = 'Aberta' and "
                                   "NumDocumento = :PAR1 order by Codigo"));
    rec.open(rec.sql(), {{"PAR1", QString::number(codigo)}});
    QStringList got;
    // Four decimals are printed so that a fraction of a cent would show. 102,50 / 3 is 34,1666...,
    // so two instalments are 34,17 and the last takes the rest, 34,16.
    for (rec.first(); !rec.eof(); rec.next())
        got << rec["Parcelas"].asString() + QLatin1Char(' ') +
                   QString::fromStdString(rec["Valor"].asCurrency().formatBR(4));
    EXPECT_EQ(got, (QStringList{"1 34,1700", "2 34,1700", "3 34,1600"}));  // 102,50 in three
    EXPECT_EQ(saleField("Status"), QStringLiteral("Faturada"));
}

TEST_F(FinishSale, AFailingRecordLeavesNoInstalments) {
    currentSale(brl("60,00"));
    creditLine(codigo, db, "60,00", "1+1");
    db->execute(QStringLiteral("update Cli_fornec set Credito = 1000 where Nome = 'CONSUMIDOR'"));
    // The last write of the record fails.
    db->execute(QStringLiteral(
        "create trigger no_history before insert on HistoricoSistema when "
        "new.Historico like '%INSERIU A VENDA%' begin select raise(abort, 'disco cheio'); end"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Venda a prazo")).answer(DialogButton::Ok);
    EXPECT_ANY_THROW(finish());
    // The instalments are gone together with the sale's other writes, so they must not be
    // committed in a step before the record.
    EXPECT_EQ(rows("ContasReceber"), 0);
    EXPECT_EQ(saleField("Status"), QStringLiteral("Efetuada"));
}

TEST_F(FinishSale, ValuesGoBackToTheirOwnLinesWhateverOrderTheDatabaseGives) {
    currentSale(brl("50,00"));
    type(QStringLiteral("CARTAO"), "20,00");
    type(QStringLiteral("PIX"), "5,00");
    // The PIX line's charge, confirmed paid by the provider.
    db->insert(QStringLiteral("PixCobrancas"), {{"NumVenda", codigo},
                                                {"TxID", QStringLiteral("ZovarTxid0000000000000000000001")},
                                                {"Valor", QVariant::fromValue(brl("5,00"))},
                                                {"Status", QStringLiteral("CONCLUIDA")}});
    // The lines come back in another order once their values change, as a
    // server returns updated rows.
    DM1->TabPagamentos.open(
        QStringLiteral("select * from pagamentos where numvenda = :PAR1 order by Valor desc, ID"),
        {{"PAR1", codigo}});
    // By value the lines start as CARTAO 20, PIX 5, then the empty ones. Once 50,00 - 25,00 =
    // 25,00 is put on cash, DINHEIRO moves to the front. Values written back by position would
    // then reach the wrong methods, so each has to follow the line it came from.
    test::ScriptedDialogs script;
    // The question comes up because this order leaves an empty line last; a short payment with the
    // last line filled is refused instead.
    script.answer(DialogButton::Cancel);  // "Deseja verificar...": the cash line takes the rest
    ASSERT_EQ(finish(), FinishResult::Finished);
    QSqlQuery r = db->run(QStringLiteral("select Portador, Valor from ContasReceber order by Portador"));
    QStringList got;
    while (r.next()) got << r.value(0).toString() + QLatin1Char(' ') + QString::number(r.value(1).toDouble());
    EXPECT_EQ(got, (QStringList{"CARTAO 20", "DINHEIRO 25", "PIX 5"}));
    QSqlQuery b = db->run(QStringLiteral("select Especie, Valor from LancBancario order by Especie"));
    got.clear();
    while (b.next()) got << b.value(0).toString() + QLatin1Char(' ') + QString::number(b.value(1).toDouble());
    EXPECT_EQ(got, (QStringList{"CARTAO 20", "DINHEIRO 25", "PIX 5"}));
    // The payment lines are checked as well as the receipts and bank entries, since each of the
    // three tables could pair a value with the wrong method.
    QSqlQuery p = db->run(QStringLiteral("select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 and "
                                         "Valor > 0 order by FormaPGTO"),
                          {{"PAR1", codigo}});
    got.clear();
    while (p.next()) got << p.value(0).toString() + QLatin1Char(' ') + QString::number(p.value(1).toDouble());
    EXPECT_EQ(got, (QStringList{"CARTAO 20", "DINHEIRO 25", "PIX 5"}));
}

}  // namespace
