// The payment form on the data module: the sum writes the cut lines, Space
// and Enter on the lines, the prepaid-card guard, the PIX question, the
// NFC-e box, the activation's lists and boxes, the instalments of a credit
// line, and the screen itself (grid keys, the voucher ticket, F4).
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QAbstractItemView>
#include <QTest>

#include "payment/frm_cheques.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "payment/instalments.h"
#include "payment/payment_lines.h"
#include "payment/register_station.h"
#include "platform/db/write_guard.h"
#include "platform/raw_port.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
#include "ui_frm_cheques.h"
#include "ui_frm_troco.h"

using namespace zv;
using test::brl;

namespace {

// Starts with the user logged in and today's register open at 100,00. A test calls currentSale
// first, since the helpers below find their rows through `codigo`. Most tests drive `form`
// directly, without a window; those of the screen build a TFrmTroco of their own on the same data
// module.
class PaymentFormTest : public test::RegisterStation {
protected:
    void SetUp() override {
        RegisterStation::SetUp();
        logIn(QStringLiteral("caixa"), QStringLiteral("1234"));
        openTodaysRegister(QStringLiteral("caixa"), brl("100"));
    }

    // The current sale of `total` with one item and its six payment rows
    // (CARTAO, CARTAO PRE-PAGO, CHEQUE, CREDIARIO, DINHEIRO, PIX), as the
    // receive leaves it.
    qint64 currentSale(Currency total) {
        codigo = currentSaleWithLines(total);
        // Receivables are tied to a sale by this description text. The dataset is opened while the
        // sale has none yet, so the instalment tests can see whether it gets refreshed.
        DM1->Receber.open(QStringLiteral("Select * from ContasReceber where descricao =:PAR1"),
                          {{"PAR1", QStringLiteral("REF. VENDA ") + QString::number(codigo)}});
        return codigo;
    }

    // Puts a value on a payment row without calling sum() or enter(), which lets a test set up
    // amounts that the form would cut or refuse.
    void type(const QString& method, const char* value) { setLineValue(codigo, method, brl(value)); }
    // Makes the method's row the current one, as Space and Enter act on the current row. A failed
    // ASSERT leaves just this helper, so the calling test would carry on with the wrong row after
    // reporting it.
    void at(const QString& method) {
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), method)) << method.toStdString();
    }
    // Reads the database and not the dataset, so it proves that a value was really written. The
    // driver's raw value is normalised to a decimal first. A missing row and an empty value both
    // come back as zero.
    Currency line(const QString& method) {
        const QVariant v = Dialect::normalize(
            db->scalar(
                QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = :PAR2"),
                {{"PAR1", codigo}, {"PAR2", method}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }

    // Stays 0 until currentSale sets it; type() and line() would look for a sale that doesn't
    // exist before that.
    qint64 codigo = 0;
    PaymentForm form;
};

TEST_F(PaymentFormTest, CashOverTheTotalGivesChangeAndCoversTheSale) {
    currentSale(brl("50,00"));
    type(QStringLiteral("DINHEIRO"), "100,00");
    // Enter has to work with no current row as well: moving on from the last row leaves the
    // dataset at its end.
    DM1->TabPagamentos.last();
    DM1->TabPagamentos.next();  // past the last line
    form.enter();
    EXPECT_EQ(form.m.Edit1, QStringLiteral("100,00"));
    // Cash may exceed the total: 100,00 received on 50,00 keeps the line as typed and gives 50,00
    // change. LbVerificar "1" means that the sale is covered.
    EXPECT_EQ(form.m.Edit3, QStringLiteral("50,00"));
    EXPECT_EQ(form.m.LbVerificar, QStringLiteral("1"));
}

TEST_F(PaymentFormTest, TheSumCutsACardLineAndWritesIt) {
    currentSale(brl("50,00"));
    // Unlike cash, a card gives no change, so 60,00 on a sale of 50,00 is cut to 50,00 and the
    // change stays at zero.
    type(QStringLiteral("CARTAO"), "60,00");
    EXPECT_TRUE(form.sum());
    EXPECT_EQ(line(QStringLiteral("CARTAO")), brl("50,00"));
    EXPECT_EQ(form.m.Edit1, QStringLiteral("50,00"));
    EXPECT_EQ(form.m.Edit3, QStringLiteral("0,00"));
    EXPECT_EQ(form.m.LbVerificar, QStringLiteral("1"));
    // The sum walks through the rows and leaves the dataset at its end. Whoever needs a certain
    // row afterwards has to locate it again.
    EXPECT_TRUE(DM1->TabPagamentos.eof());
}

TEST_F(PaymentFormTest, ASumThatCannotConvergeAsksToRedoTheLines) {
    currentSale(brl("50,00"));
    // CARTAO sorts before DINHEIRO: cash after the card keeps the walk short.
    type(QStringLiteral("CARTAO"), "20,00");
    // The lines come to 20 + 60 = 80 on a sale of 50. PIX is cut to the total, 50, but with the
    // card's 20 that still makes 70, so the sum gives up, asks the operator to redo the lines and
    // reports the sale as not covered.
    type(QStringLiteral("PIX"), "60,00");
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Por favor refaça as formas de pagamento."));
    EXPECT_FALSE(form.sum());
    EXPECT_EQ(line(QStringLiteral("PIX")), brl("50,00"));
    EXPECT_EQ(form.m.LbVerificar, QStringLiteral("0"));
}

TEST_F(PaymentFormTest, SpaceOnAnEmptyLinePaysTheTotalAndSpaceAgainClearsIt) {
    currentSale(brl("42,00"));
    // Starts from nothing received, the same text that activation puts there, because activate()
    // is not called in this test.
    form.m.Edit1 = QStringLiteral("0,00");
    at(QStringLiteral("CARTAO"));
    // Space fills the empty line with the sale's total; the Enter after it sums the lines and
    // updates the totals and the marker checked below.
    form.space();
    form.enter();
    EXPECT_EQ(line(QStringLiteral("CARTAO")), brl("42,00"));
    EXPECT_EQ(DM1->Venda["FormaPGTO"].asString(), QStringLiteral("CARTAO"));
    EXPECT_TRUE(form.m.CheckEmissao) << "code 3 ticks the NFC-e box";
    EXPECT_EQ(form.m.Edit1, QStringLiteral("42,00"));
    EXPECT_EQ(form.m.LbVerificar, QStringLiteral("1"));

    // Has to be located again, since the sum behind Enter has moved the dataset to its end.
    at(QStringLiteral("CARTAO"));
    form.space();
    EXPECT_EQ(line(QStringLiteral("CARTAO")), Currency());
}

TEST_F(PaymentFormTest, APrepaidLineIsRefusedWithoutACardOrOverItsCredit) {
    currentSale(brl("50,00"));
    const QString prepaid = QStringLiteral("CARTAO PRE-PAGO");
    type(prepaid, "30,00");
    {
        test::ScriptedDialogs script;
        // No prepaid card has been read at this point, so the line is refused and set back to zero
        // whatever its amount.
        script.answer(DialogButton::Ok, QStringLiteral("Essa forma de pagamento só vale com o cartão pré-pago"));
        at(prepaid);
        form.enter();
        EXPECT_EQ(line(prepaid), Currency());
    }
    // A card with 20,00 of credit. It must be loaded into TabCartoesPDV, where the form looks for
    // it, before Enter is pressed again.
    db->insert(QStringLiteral("CartoesPDV"),
               {{"NumeroCartao", QStringLiteral("77")}, {"Valor", QVariant::fromValue(brl("20,00"))}});
    DM1->TabCartoesPDV.open();
    // The amount is typed anew because the refusal above has cleared the line. 30,00 is more than
    // the 20,00 on the card, so it is cleared once more.
    type(prepaid, "30,00");
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Valor maior que o crédito remanescente"));
        at(prepaid);
        form.enter();
        EXPECT_EQ(line(prepaid), Currency());
    }
    // The limit itself is allowed: an amount equal to the credit passes without a dialog and stays
    // on the line.
    type(prepaid, "20,00");
    at(prepaid);
    form.enter();
    EXPECT_EQ(line(prepaid), brl("20,00"));
}

TEST_F(PaymentFormTest, EnterOnAPixLineOffersTheQrCodeOnlyForACoveredSale) {
    currentSale(brl("50,00"));
    type(QStringLiteral("PIX"), "25,50");
    QStringList charged;
    // The hook takes the place of the PIX window and records the amounts it is asked to charge, so
    // an unwanted charge shows up in the list.
    form.hooks.openPix = [&](const QString& amount) { charged << amount; };
    {
        test::ScriptedDialogs script;
        // The operator agrees to the QR code, but 25,50 doesn't cover the sale of 50,00, so a
        // message follows instead of the charge.
        script.answer(DialogButton::Ok, QStringLiteral("Deseja gerar o QRCode?"))
            .answer(DialogButton::Ok,
                    QStringLiteral("Você deve completar as formas de pagamentos para poder buscar o pix"));
        at(QStringLiteral("PIX"));
        form.enter();
    }
    // The amount is noted in its shortest form even though the charge was refused.
    EXPECT_EQ(form.m.LbPix, QStringLiteral("25,5"));
    EXPECT_TRUE(charged.isEmpty());

    // Completes the sale, 25,50 + 24,50 = 50,00, so the same answer now leads to the charge.
    type(QStringLiteral("DINHEIRO"), "24,50");
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Deseja gerar o QRCode?"));
        at(QStringLiteral("PIX"));
        form.enter();
    }
    // One charge, for the PIX line's own amount and not for the total of the sale.
    EXPECT_EQ(charged, QStringList{QStringLiteral("25,5")});
}

TEST_F(PaymentFormTest, ActivationResetsTheMarkersAndFillsTheLists) {
    currentSale(brl("50,00"));
    // Leftovers of an earlier sale, set by hand to prove that activation clears them.
    form.m.LbMarca = QStringLiteral("1");
    form.m.Edit3 = QStringLiteral("9,00");
    const PaymentFormLists lists = form.activate();
    EXPECT_EQ(form.m.LbMarca, QStringLiteral("0"));
    EXPECT_FALSE(form.m.CheckEmissao);
    EXPECT_EQ(form.m.Edit1, QStringLiteral("0,00"));
    // The change is blank after activation, while the amount received starts at "0,00"; the two
    // are not reset to the same text.
    EXPECT_TRUE(form.m.Edit3.isEmpty());
    EXPECT_EQ(DM1->Venda["FormaPGTO"].asString(), QStringLiteral("DINHEIRO"));
    // Cash must head the list of methods.
    EXPECT_EQ(lists.methods.first(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(lists.methods.size(), 8);
    EXPECT_EQ(lists.plans,
              (QStringList{QStringLiteral("A VISTA"), QStringLiteral("1+1"), QStringLiteral("30/60/90")}));
    EXPECT_EQ(lists.cfopCodes, QStringList{QStringLiteral("5102")});
    EXPECT_EQ(lists.bank, QStringLiteral("1"));
    EXPECT_EQ(lists.account, QStringLiteral("0001"));
    EXPECT_TRUE(lists.receivedEnabled);

    // A credit sale: no amount received, no change.
    DM1->Venda.edit();
    DM1->Venda["FormaPGTO"].setString(QStringLiteral("CREDIARIO"));
    DM1->Venda.post();
    // The flag follows the payment method stored on the sale, so the change has to be posted
    // before the form is activated again.
    EXPECT_FALSE(form.activate().receivedEnabled);
}

TEST_F(PaymentFormTest, OnAStationThatAlwaysIssuesTheBoxStaysTicked) {
    currentSale(brl("50,00"));
    // This station has no Emite.txt yet, so the box follows the operator, and LbMarca mirrors it
    // as "1" or "0".
    form.activate();
    form.checkEmissaoClick(true);
    EXPECT_EQ(form.m.LbMarca, QStringLiteral("1"));
    form.checkEmissaoClick(false);
    EXPECT_EQ(form.m.LbMarca, QStringLiteral("0"));

    // The file takes effect at the next activation, hence the second activate(). From then on,
    // unticking is undone and both the box and LbMarca keep their value.
    writeStationFile(QStringLiteral("Emite.txt"));
    form.activate();
    EXPECT_TRUE(form.m.CheckEmissao);
    EXPECT_EQ(form.m.LbMarca, QStringLiteral("1"));
    form.checkEmissaoClick(false);
    EXPECT_TRUE(form.m.CheckEmissao);
    EXPECT_EQ(form.m.LbMarca, QStringLiteral("1"));
}

// ------------------------------------------------------------ instalments

class InstalmentsTest : public PaymentFormTest {
protected:
    // The sale is fixed at 300,00 whatever the line's amount, so a line of 100,00 pays part of it.
    // The plan is written by SQL, behind the dataset's back: without the requery the old plan
    // would be used, and the row has to be located again after it.
    void creditLine(const QString& method, const char* value, const QString& plan) {
        currentSale(brl("300,00"));
        type(method, value);
        db->execute(
            QStringLiteral(
                "update pagamentos set Parcelas = :PAR1 where NumVenda = :PAR2 and FormaPGTO = :PAR3"),
            {{"PAR1", plan}, {"PAR2", codigo}, {"PAR3", method}});
        DM1->TabPagamentos.requery();
        at(method);
    }
    // The finish's step that writes the receivables, run alone on the open
    // sale: the finish writes them with its record, which the ledger holds
    // them to at its commit.
    InstalmentRun createInstalments() {
        // Lifts the ledger's check for the length of this call. As a local object it ends with the
        // helper, so writes made by the test afterwards are checked again.
        const UncheckedWrites partOfTheFinish(*db);
        // The zv:: is needed: without it the name would mean this helper, which would call itself
        // without end.
        return zv::createInstalments();
    }
};

TEST_F(InstalmentsTest, ACreditLineBecomesOpenReceivablesWithTheirHistory) {
    creditLine(QStringLiteral("CREDIARIO"), "300,00", QStringLiteral("30/60/90"));
    // The first number of the plan "30/60/90" gives the days to the first due date that the box
    // proposes.
    const QDate first = QDate::currentDate().addDays(30);
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok,
                  QStringLiteral("Digite a data do primeiro recebimento:"));  // the proposed date
    const InstalmentRun r = createInstalments();
    EXPECT_TRUE(r.financial);
    EXPECT_EQ(r.created, 3);
    EXPECT_FALSE(r.cheques);
    // The date of the first instalment is the one question asked. The other dates are derived from
    // it, and a CREDIARIO line brings no question about cheques.
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].request.defaultText, first.toString(QStringLiteral("dd/MM/yyyy")));

    // A dataset of its own, ordered by code, reads what was stored independently of the one on the
    // data module.
    Dataset rec(db, QStringLiteral("select * from ContasReceber order by Codigo"));
    rec.open();
    ASSERT_EQ(rec.recordCount(), 3);
    const QString code = QString::number(codigo);
    for (int n = 0; n < 3; ++n) {
        rec.moveTo(n);
        EXPECT_EQ(rec["Codigo"].asInt(), n + 1);
        EXPECT_EQ(rec["Parcelas"].asString(), QString::number(n + 1));
        EXPECT_EQ(rec["Valor"].asCurrency(), brl("102,50"));  // 2,5 % once on 300,00, in three
        // Steps of 30 calendar days from the accepted date, not of months: with the proposed date
        // the instalments fall 30, 60 and 90 days from today.
        EXPECT_EQ(rec["DataVencimento"].asDate(), first.addDays(30 * n));
        EXPECT_EQ(rec["Descricao"].asString(), QStringLiteral("REF. VENDA ") + code);
        EXPECT_EQ(rec["PlanoContas"].asString(), QStringLiteral("Venda: ") + code);
        EXPECT_EQ(rec["NumDocumento"].asString(), code);
        // The invoice amount stays without interest, 300,00, while the instalments add up to
        // 307,50.
        EXPECT_EQ(rec["ValorFatura"].asCurrency(), brl("300,00"));
        EXPECT_EQ(rec["Portador"].asString(), QStringLiteral("CREDIARIO"));
        EXPECT_EQ(rec["Status"].asString(), QStringLiteral("Aberta"));
        EXPECT_EQ(rec["Estilo"].asString(), QStringLiteral("UN"));
        EXPECT_EQ(rec["Cliente"].asString(), QStringLiteral("CONSUMIDOR"));
    }
    // One history entry per instalment. The three have the same text, so they can be told apart by
    // neither number nor value.
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico = :PAR1"),
                    {{"PAR1",
                      QStringLiteral("O USUÁRIO: caixa INSERIU A CONTA A RECEBER PARA O CLIENTE: CONSUMIDOR "
                                     "sobre a venda: ") +
                          code}}),
              3);
    // This dataset was opened before the receivables existed, so three rows here mean that it was
    // read again after the writes.
    EXPECT_EQ(DM1->Receber.recordCount(), 3);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 0) << "only the items marked P2";
}

TEST_F(InstalmentsTest, APlanWithoutInstalmentsGivesOneAfterTheWarningAndTheRemainderIsKept) {
    // A plan that claims zero instalments must not lead to a division by zero or to a sale without
    // a receivable; it counts as one.
    db->insert(QStringLiteral("IndiceParcelas"),
               {{"Indice", QStringLiteral("XX")}, {"Parcelas", 0}, {"Juros", 0.0}});
    creditLine(QStringLiteral("CREDIARIO"), "100,00", QStringLiteral("XX"));
    test::ScriptedDialogs script;
    // The typed date is read day first, so it means 10 January 2030, and it replaces the proposed
    // one.
    script.answerText(QStringLiteral("10/01/2030"))
        .answer(DialogButton::Ok, QStringLiteral("UMA ÚNICA parcela"));
    EXPECT_EQ(createInstalments().created, 1);
    Dataset rec(db, QStringLiteral("select * from ContasReceber"));
    rec.open();
    EXPECT_EQ(rec["Valor"].asCurrency(), brl("100,00"));
    EXPECT_EQ(rec["DataVencimento"].asDate(), QDate(2030, 1, 10));
}

TEST_F(InstalmentsTest, ThirdsAddUpToTheLineAndAChequeMethodOffersTheChequeWindow) {
    // Without interest, and with an amount that three doesn't divide: 100,00 / 3 gives 33,33
    // twice, and the last instalment takes the remaining 33,34 so that the sum is exact.
    db->insert(QStringLiteral("IndiceParcelas"),
               {{"Indice", QStringLiteral("3X")}, {"Parcelas", 3}, {"Juros", 0.0}});
    creditLine(QStringLiteral("CHEQUE"), "100,00", QStringLiteral("3X"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok)
        .answer(DialogButton::Yes, QStringLiteral("Você deseja cadastrar os cheques?"));
    const InstalmentRun r = createInstalments();
    // Reports the operator's Yes to the cheque question; the cheque window itself is left to the
    // caller.
    EXPECT_TRUE(r.cheques);
    Dataset rec(db, QStringLiteral("select Valor, DataVencimento from ContasReceber order by Codigo"));
    rec.open();
    std::vector<Currency> values;
    for (rec.first(); !rec.eof(); rec.next()) values.push_back(rec["Valor"].asCurrency());
    EXPECT_EQ(values, (std::vector<Currency>{brl("33,33"), brl("33,33"), brl("33,34")}))
        << "whole cents, the remainder on the last one";
    // Back to the first row, because the loop above has run to the end of the dataset.
    rec.first();
    EXPECT_EQ(rec["DataVencimento"].asDate(), QDate::currentDate().addDays(30))
        << "'3X' is no number of days";
}

// A plan paid at once falls due today, not a month ahead.
TEST_F(InstalmentsTest, APlanPaidAtOnceIsProposedForToday) {
    creditLine(QStringLiteral("CHEQUE"), "80,00", QStringLiteral("A VISTA"));
    test::ScriptedDialogs script;
    // The cheque question comes for a single instalment too; answered with No, the receivable is
    // still created.
    script.answer(DialogButton::Ok).answer(DialogButton::No, QStringLiteral("Você deseja cadastrar os cheques?"));
    EXPECT_EQ(createInstalments().created, 1);
    EXPECT_EQ(script.shown()[0].request.defaultText, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(db->scalar(QStringLiteral("select DataVencimento from ContasReceber")).toDate(), QDate::currentDate());
}

// "1+1" is a down payment and one more: a cheque for today and one 30 days
// on ("1+3": today and three months), never 30 and 60 days.
TEST_F(InstalmentsTest, APlanWithADownPaymentFallsDueTodayAndThenAMonthApart) {
    db->insert(QStringLiteral("IndiceParcelas"),
               {{"Indice", QStringLiteral("1+3")}, {"Parcelas", 4}, {"Juros", 0.0}});
    for (const auto& [plan, count] : {std::pair{"1+1", 2}, std::pair{"1+3", 4}}) {
        // The query for the due dates reads the whole table, so the receivables of the previous
        // plan have to go first.
        db->execute(QStringLiteral("delete from ContasReceber"));
        // Makes a new sale for each plan, so the second round doesn't meet payment rows changed by
        // the first.
        creditLine(QStringLiteral("CHEQUE"), "100,00", QString::fromLatin1(plan));
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Digite a data do primeiro recebimento:"))
            .answer(DialogButton::No, QStringLiteral("Você deseja cadastrar os cheques?"));
        EXPECT_EQ(createInstalments().created, count) << plan;
        const QDate today = QDate::currentDate();
        EXPECT_EQ(script.shown()[0].request.defaultText, today.toString(QStringLiteral("dd/MM/yyyy"))) << plan;
        QList<QDate> due;
        QSqlQuery q = db->run(QStringLiteral("select DataVencimento from ContasReceber order by Codigo"));
        while (q.next()) due << q.value(0).toDate();
        QList<QDate> expected;
        // The down payment is n = 0, due today. "1+3" therefore gives today and then 30, 60 and 90
        // days on, four dates in all.
        for (int n = 0; n < count; ++n) expected << today.addDays(30 * n);
        EXPECT_EQ(due, expected) << plan;
    }
}

TEST_F(InstalmentsTest, NothingForANonFinancialOperationOrABadDate) {
    creditLine(QStringLiteral("CREDIARIO"), "300,00", QStringLiteral("30/60/90"));
    db->execute(QStringLiteral("update CadCFOP set Financeiro = 'NÃO'"));
    // The operation was changed by SQL, so the loaded CFOP row must be read again before the code
    // can see the new value.
    DM1->CFOP.requery();
    // Ends before the date question, which is why no script is set up yet.
    EXPECT_FALSE(createInstalments().financial);

    db->execute(QStringLiteral("update CadCFOP set Financeiro = 'SIM'"));
    DM1->CFOP.requery();
    test::ScriptedDialogs script;
    // 31 February doesn't exist. The date must be refused with an exception and not roll over into
    // March, and nothing may have been written by then.
    script.answerText(QStringLiteral("31/02/2030"));
    EXPECT_THROW(createInstalments(), EZvConvertError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber")), 0);
}

TEST_F(InstalmentsTest, AFailureWritesNoReceivable) {
    creditLine(QStringLiteral("CREDIARIO"), "300,00", QStringLiteral("30/60/90"));
    // The trigger makes the history entry fail, which belongs to the same work as the receivable.
    // An empty ContasReceber afterwards proves that the two are stored together or not at all.
    db->execute(
        QStringLiteral("create trigger no_history before insert on HistoricoSistema begin select "
                       "raise(abort, 'disco cheio'); end"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok);
    // The kind of exception depends on the database layer and is not the point here; that nothing
    // remains stored is.
    EXPECT_ANY_THROW(createInstalments());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber")), 0);
}

// ---------------------------------------------------------------- screen

TEST_F(PaymentFormTest, TheScreenShowsTheSaleAndWorksTheGridKeys) {
    currentSale(brl("35,00"));
    TFrmTroco troco;
    // Showing the window is enough to prepare it: the total, the lists and the current row checked
    // below are there without a call to activate().
    troco.show();
    EXPECT_EQ(troco.windowTitle(), QStringLiteral("Troco"));
    EXPECT_EQ(troco.ui->DBText1->text(), QStringLiteral("35,00"));
    EXPECT_EQ(DM1->TabPagamentos["FormaPGTO"].asString(), QStringLiteral("DINHEIRO"))
        << "the cash line first";
    EXPECT_EQ(troco.ui->ComboBox2->currentText(), QStringLiteral("1"));
    EXPECT_EQ(troco.ui->ComboBox3->currentText(), QStringLiteral("0001"));

    // The Parcelas column offers the plans.
    std::unique_ptr<QWidget> editor(troco.ui->DBGrid1->itemDelegateForColumn(6)->createEditor(
        troco.ui->DBGrid1, QStyleOptionViewItem(), QModelIndex()));
    // The delegate was asked for its editor directly, so nothing is open in the grid yet. The cast
    // proves that the plan column offers a list and not a free text.
    auto* plans = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(plans->count(), 3);
    EXPECT_EQ(plans->itemText(2), QStringLiteral("30/60/90"));
    // The test owns this editor. It is removed before the keys are sent, so that it can't get
    // between them and the grid.
    editor.reset();

    // Space on the cash line completes the sale with it.
    troco.ui->DBGrid1->setFocus();
    QTest::keyClick(troco.ui->DBGrid1, Qt::Key_Space);
    EXPECT_EQ(line(QStringLiteral("DINHEIRO")), brl("35,00"));
    EXPECT_EQ(troco.ui->Edit1->text(), QStringLiteral("35,00"));
    EXPECT_EQ(troco.ui->Edit3->text(), QStringLiteral("0,00"));
    EXPECT_EQ(troco.ui->LbVerificar->text(), QStringLiteral("1"));

    // A value typed in a cell and Enter: saved, and the lines summed.
    at(QStringLiteral("CARTAO"));
    // Column 3 holds the amount. The model's row is taken from the dataset's current index, so
    // locating CARTAO picks the row to edit.
    const QModelIndex card = troco.ui->DBGrid1->model()->index(DM1->TabPagamentos.currentIndex(), 3);
    troco.ui->DBGrid1->setCurrentIndex(card);
    troco.ui->DBGrid1->edit(card);
    // Qt makes a cell's editor a child of the grid's viewport, so it can be found there once
    // edit() has opened it.
    QWidget* cell = troco.ui->DBGrid1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, QStringLiteral("5"));
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_EQ(line(QStringLiteral("CARTAO")), brl("5,00"));
    // The cash line keeps its 35,00 and the card adds 5,00, which makes 40,00 received and 5,00
    // change on a sale of 35,00.
    EXPECT_EQ(troco.ui->Edit1->text(), QStringLiteral("40,00"));
    EXPECT_EQ(troco.ui->Edit3->text(), QStringLiteral("5,00"));

    // F4 finishes through the finishing given to the form.
    int finished = 0;
    // Replaces the real finishing by a counter, so the keys can be tested without closing the
    // sale.
    troco.finishing = [&] { ++finished; };
    QTest::keyClick(troco.ui->DBGrid1, Qt::Key_F4);
    EXPECT_EQ(finished, 1);
    // "Solicitar..." asks for the NFC-e and finishes.
    troco.ui->Solicitar1->trigger();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(troco.ui->LbMarca->text(), QStringLiteral("1"));
    EXPECT_TRUE(troco.ui->CheckEmissao->isChecked());
}

// F9, as the finishing button says ("[F9] Fechar/Receb. venda - NFC-e"),
// asks for the NFC-e and finishes on either payment form.
TEST_F(PaymentFormTest, F9FinishesOnEitherPaymentForm) {
    currentSale(brl("30,00"));
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "TFrmTroco2" : "TFrmTroco");
        // Both windows are held by a pointer to TFrmTroco, so the same steps run on the second
        // form through what it inherits.
        std::unique_ptr<TFrmTroco> troco = second ? std::make_unique<TFrmTroco2>() : std::make_unique<TFrmTroco>();
        int finished = 0;
        troco->finishing = [&] { ++finished; };
        troco->show();
        // A key that acts as a shortcut needs an active window, and the grid needs the focus to
        // receive it.
        troco->activateWindow();
        troco->ui->DBGrid1->setFocus();
        QTest::keyClick(troco->ui->DBGrid1, Qt::Key_F9);
        EXPECT_EQ(finished, 1);
        // Finishing alone is not enough for F9: the NFC-e box has to be ticked as well.
        EXPECT_TRUE(troco->ui->CheckEmissao->isChecked());
    }
}

TEST_F(PaymentFormTest, TheChangeVoucherGoesToTheTicketPort) {
    currentSale(brl("30,00"));
    TFrmTroco troco;
    troco.show();
    // The received amount and the change are set in the fields, without any payment line. The
    // voucher must print what the screen shows, 50,00 and 20,00, next to the sale's total of
    // 30,00.
    troco.ui->Edit1->setText(QStringLiteral("50,00"));
    troco.ui->Edit3->setText(QStringLiteral("20,00"));
    troco.ticketPort = [] { return QStringLiteral("Vale.txt"); };  // a file of the print folder
    troco.SpeedButton1Click();
    QFile f(rawPrintFolder() + QStringLiteral("/Vale.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The ticket starts with the printer command that selects the code page. It is checked first
    // and then cut off, because otherwise it would stick to the first text line.
    ASSERT_TRUE(bytes.startsWith(codePageCommand()));
    // Decoding as Latin-1 matters for the "ú" of "Número", and the lines end in CR LF. The fixed
    // line numbers below include the blank lines of the layout.
    const QStringList lines = QString::fromLatin1(bytes.mid(codePageCommand().size())).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("LANCHONETE ZOVAR DEMO"));
    EXPECT_EQ(lines.value(4), QStringLiteral("     C O N T R A - V A L E"));
    EXPECT_EQ(lines.value(6), QStringLiteral("ATENDENTE: caixa"));
    EXPECT_TRUE(lines.contains(QStringLiteral("        Valor da compra: 30,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" Valor do vale recebido: 50,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("   Valor do CONTRA-VALE: 20,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  *** VALOR DO CONTRA-VALE: 20,00 ***")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Número da Comanda adquirida: ") + QString::number(codigo)));

    // No port: the operator is told.
    troco.ticketPort = [] { return QString(); };
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Nenhuma porta de impressora informada."));
    troco.SpeedButton1Click();
}

}  // namespace

namespace {

// The drop-downs of a payment line's instalment plan and of the cheque
// window have rows a finger can pick, not the list's 19 px.
TEST_F(InstalmentsTest, TheInstalmentPlanAndChequeDropDownsHaveRowsForAFinger) {
    currentSale(brl("30,00"));
    // Measures the first row of the opened list. An empty box gets an entry first, since a row
    // that doesn't exist has no height, and the list must be shown before its rows are laid out.
    // 44 pixels is the least height accepted.
    auto rowsTallEnough = [](QComboBox* box) {
        if (box->count() == 0) box->addItem(QStringLiteral("30/60/90"));
        box->showPopup();
        const int height = box->view()->visualRect(box->view()->model()->index(0, 0)).height();
        box->hidePopup();
        EXPECT_GE(height, 44) << box->objectName().toStdString();
    };
    {
        TFrmTroco troco;
        troco.show();
        QTableView* grid = troco.ui->DBGrid1;
        // The column is searched by its heading, so the test survives a change of column order; -1
        // stands for not found and stops the test.
        int plan = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Parcelas")) plan = c;
        ASSERT_GE(plan, 0);
        const QModelIndex cell = grid->model()->index(0, plan);
        grid->setCurrentIndex(cell);
        // Opens the editor as the operator would get it, inside the grid, because the row height
        // has to be right for that box and not for one created apart.
        grid->edit(cell);
        auto* box = grid->viewport()->findChild<QComboBox*>();
        ASSERT_NE(box, nullptr);
        rowsTallEnough(box);
    }
    TFrmCheques cheques;
    cheques.show();
    // Covers the combo boxes found anywhere inside the window, so one added later is measured too.
    for (QComboBox* box : cheques.findChildren<QComboBox*>()) rowsTallEnough(box);
}

TEST_F(InstalmentsTest, TheChequeWindowListsTheBanksAndTheirAccounts) {
    currentSale(brl("10,00"));
    TFrmCheques cheques;
    // Values and dates belong together by position: the first value falls due on the first date.
    // One instalment is enough to see the entry filled in.
    InstalmentPlan plan;
    plan.sale = DM1->Venda["Codigo"].asInt64();
    plan.values = {brl("10,00")};
    plan.dates = {QDate::currentDate().addDays(30)};
    cheques.forInstalments(plan);
    cheques.show();
    EXPECT_EQ(cheques.windowTitle(), QStringLiteral("Cadastro de cheques"));
    EXPECT_EQ(cheques.ui->DateTimePicker1->date(), QDate::currentDate());
    ASSERT_EQ(cheques.ui->DBComboBox1->count(), 2);
    // Choosing a bank has to fill in its name and reload the list of accounts, which the checks
    // below read right after the change.
    cheques.ui->DBComboBox1->setCurrentIndex(1);
    EXPECT_EQ(cheques.ui->LbNomeBanco->text(), QStringLiteral("BANCO DO BRASIL"));
    ASSERT_EQ(cheques.ui->Conta->count(), 1);
    EXPECT_EQ(cheques.ui->Conta->itemText(0), QStringLiteral("12345-6"));
    // The entry is ready for the instalment's cheque.
    EXPECT_EQ(cheques.ui->PageControl1->currentWidget(), cheques.ui->TabSheet2);
    // The window is already in the middle of an entry: a new one can't be started, and the current
    // one can be saved. The instalment's value and due date are filled in, so the operator doesn't
    // retype them.
    EXPECT_FALSE(cheques.ui->inserir->isEnabled());
    EXPECT_TRUE(cheques.ui->Salvar->isEnabled());
    EXPECT_EQ(cheques.ui->Valor->text(), QStringLiteral("10,00"));
    EXPECT_EQ(cheques.ui->DataVencimento->text(),
              QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")));
    cheques.close();
    EXPECT_FALSE(cheques.isVisible());
}

}  // namespace
