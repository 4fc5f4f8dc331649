// A shop's whole day through the program's own screens, offscreen, against
// the stand-ins (SEFAZ, PIX provider, printers), counted at night as a
// manager counts it: the register opened with a float; counter sales in
// cash with change, by card, on credit in instalments and by PIX, one with
// a discount; a table paid in advance, in part by product (the goods take
// with them the part of the advance the table no longer covers) and joined
// to another; a token sale; an order of the shop's app paid in cash, with
// its note; a sale on a prepaid card; a pickup composed in part on the card
// and finished by "Finalizar todas"; a pizza received by product in thirds;
// a delivery left unpaid and an app order left open; a cash sale's note
// cancelled by the cashier and its money reversed with the manager's
// approval; a withdrawal past the drawer's cash refused, and one taken;
// then "Ver movimentos" and the closing. The expected money is the test's own ledger
// of what the cashier took in, from the shop's price board, never the
// program's totals: the movements show it, the closing typed from it closes
// at 0,00 on every line, the open orders are named and not counted, and the
// books balance.
#include <QAction>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <map>

#include "counter_station.h"
#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "orders/modal_operator.h"
#include "orders/modal_steps.h"
#include "orders/online_orders.h"
#include "orders/receipt_screens.h"
#include "orders/table_screens.h"
#include "payment/cash_closing.h"
#include "payment/frm_datas.h"
#include "payment/frm_desconto.h"
#include "payment/frm_fechamento.h"
#include "payment/frm_fechar.h"
#include "payment/frm_seleciona_troco.h"
#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_providers.h"
#include "pix/screens/pix_settings.h"
#include "platform/station.h"
#include "support/books_check.h"
#include "support/pdf_printer.h"
#include "support/psp_stand_in_process.h"
#include "ui_frm_busca_cliente_vendas.h"
#include "ui_frm_composicao.h"
#include "ui_frm_datas.h"
#include "ui_frm_desconto.h"
#include "ui_frm_fechamento.h"
#include "ui_frm_fechar.h"
#include "ui_frm_parcial.h"
#include "ui_frm_seleciona_troco.h"
#include "ui_frm_unir_comandas.h"

// Amounts in failure messages as the cashier reads them.
inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.formatBR(2); }

namespace zv::test {
namespace {

Currency brl(const char* text) { return *Currency::parseBR(text); }
QString brlText(Currency c) { return QString::fromStdString(c.formatBR(2)); }

// The shop's price board, as the cashier reads it: product code, price.
const std::map<int, Currency> kPrice{{2, brl("21,50")}, {5, brl("6,50")}, {6, brl("6,00")},
                                     {7, brl("9,00")},  {8, brl("8,50")}, {10, brl("52,90")}};
Currency priceOf(std::initializer_list<int> codes) {
    Currency sum;
    for (int code : codes) sum += kPrice.at(code);
    return sum;
}

class ShopDay : public CounterStation {
protected:
    void SetUp() override {
        CounterStation::SetUp();
        printer = std::make_unique<PdfPrinter>(dir.path());  // the PIX receipt
        pix::setPixSettingsFile(dir.filePath(QStringLiteral("zovar.ini")));
        writePixStandInSettings(psp, pix::kBradesco);
        TFrmPix::timing() = {80, 80, 40, 0};
        // The cashier may not reverse a sale; the manager may (as the demo
        // has it), and may see the movements.
        db->execute(QStringLiteral("update Cad_usu set Estorno = 'Não' where Usuario = 'caixa'"));
        db->execute(QStringLiteral("update Cad_usu set IndicesParcelas = 'Sim' where Usuario = 'gerente'"));
        DM1->Usuario.requery();
    }
    void TearDown() override {
        TFrmPix::timing() = {};
        pix::setPixSettingsFile({});
        CounterStation::TearDown();
        printer.reset();
    }

    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }
    Currency total(qint64 sale) {
        const QVariant v = Dialect::normalize(
            db->scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"), {{"PAR1", sale}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    QString status(qint64 sale) { return saleField(sale, "Status").toString(); }
    Currency money(const QString& sql, const Params& p = {}) {
        const QVariant v = Dialect::normalize(db->scalar(sql, p), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    // What the sale's payment lines hold, by the program.
    Currency paid(qint64 sale) {
        return money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}});
    }

    // Products by their code, through the code field.
    void ring(std::initializer_list<int> codes) {
        ScriptedDialogs entry;
        for (int code : codes) {
            QTest::keyClicks(ui().DBEdit6,
                             db->scalar(QStringLiteral("select CodBarras from Cad_prod where Codigo = :PAR1"),
                                        {{"PAR1", code}})
                                 .toString());
            QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
            QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        }
    }

    // A line of the payment form: its amount (and plan) set as typed.
    static void line(const char* method, Currency value, const QString& plan = {}) {
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QString::fromLatin1(method))) << method;
        lines.edit();
        lines["Valor"].setCurrency(value);
        if (!plan.isEmpty()) lines["Parcelas"].setString(plan);
        lines.post();
    }

    // F7 (or `open`), and `inside` on the payment form; true when the form
    // closed (the sale finished).
    bool pay(const std::function<void()>& inside, const std::function<void()>& open = {}) {
        bool closed = false;
        QTimer::singleShot(0, [&] {
            if (!FrmTroco->isVisible()) {
                ADD_FAILURE() << "the payment form did not open";
                return;
            }
            issueNote();
            inside();
            closed = !FrmTroco->isVisible();
            if (!closed) FrmTroco->reject();
        });
        if (open)
            open();
        else
            QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        return closed;
    }
    void finish() { QTest::mouseClick(FrmTroco->ui->ConfirmaNovo, Qt::LeftButton); }
    // "Emissão da NFC-E": every sale of the day gets its note.
    static void issueNote() {
        if (!FrmTroco->ui->CheckEmissao->isChecked()) FrmTroco->ui->CheckEmissao->click();
    }

    // The tables page with `sale`'s tile chosen.
    void chooseTable(qint64 sale) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet7);
        zv::orders::loadTableList(DM1->Venda2, zv::orders::TableList::Tables);
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), sale));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(current(), sale);
    }
    QPushButton* pageButton(const char* name) {
        return FrmMenu->mesas->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    qint64 registerTable(ScriptedDialogs& script, const char* number, const char* customer) {
        const qint64 sale = current();
        script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como mesa"))
            .answerText(QString::fromLatin1(number), DialogButton::Ok,
                        QStringLiteral("Digite o número da mesa"))
            .answerText(QString::fromLatin1(customer), DialogButton::Ok,
                        QStringLiteral("Digite o nome do cliente"));
        FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();
        return sale;
    }

    PspStandInProcess psp;
    std::unique_ptr<PdfPrinter> printer;
};

TEST_F(ShopDay, TheDayIsCountedOnceFromEveryPaymentToTheClosing) {
    const Currency opening = Currency(100);  // the float of the register the fixture opened
    // The ledger: what the cashier took in, method by method, as the
    // customers handed it over (the change given back already off).
    std::map<QString, Currency> received;

    // 1. Cash with change: 50,00 handed over for 21,50.
    ring({5, 6, 7});
    const qint64 cashSale = current();
    ASSERT_TRUE(pay([&] {
        line("DINHEIRO", Currency(50));
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        finish();
    }));
    ASSERT_EQ(status(cashSale), QStringLiteral("NFCE ENVIADA"));
    received[QStringLiteral("DINHEIRO")] += priceOf({5, 6, 7});
    EXPECT_EQ(paid(cashSale), priceOf({5, 6, 7}));

    // 2. By card.
    ring({5, 6});
    const qint64 cardSale = current();
    ASSERT_TRUE(pay([&] {
        line("CARTAO", priceOf({5, 6}));
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        finish();
    }));
    ASSERT_EQ(status(cardSale), QStringLiteral("NFCE ENVIADA"));
    received[QStringLiteral("CARTAO")] += priceOf({5, 6});

    // 3. On credit, three instalments with interest, over the walk-in
    // customer's limit: the manager approves it.
    ring({6, 7});
    const qint64 creditSale = current();
    ASSERT_TRUE(pay([&] {
        line("CREDIARIO", priceOf({6, 7}), QStringLiteral("30/60/90"));
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answer(DialogButton::Ok, QStringLiteral("Digite a data do primeiro recebimento"))
            .answer(DialogButton::Yes, QStringLiteral("Deseja DESBLOQUEAR a venda no prazo?"))
            .answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("liberar a venda a prazo"))
            .answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        finish();
    }));
    ASSERT_FALSE(status(creditSale).isEmpty());
    received[QStringLiteral("CREDIARIO")] += priceOf({6, 7});
    EXPECT_EQ(
        count(QStringLiteral(
                  "select count(*) from ContasReceber where NumDocumento = :PAR1 and Status = 'Aberta'"),
              {{"PAR1", QString::number(creditSale)}}),
        3);

    // 4. By PIX: the charge paid on the provider finishes the sale.
    ring({7});
    const qint64 pixSale = current();
    ASSERT_TRUE(pay([&] {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Deseja gerar o QRCode?"))
            .answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        line("PIX", priceOf({7}));
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("PIX")));
        FrmTroco->DBGrid1KeyDown(Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([] { return FrmPix && FrmPix->FluxoDados.StatusCobranca == stcATIVA; }, 20000));
        ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !FrmTroco->isVisible(); }, 20000));
    }));
    ASSERT_EQ(status(pixSale), QStringLiteral("NFCE ENVIADA"));
    received[QStringLiteral("PIX")] += priceOf({7});

    // 5. A discount of 1,00 granted by the manager, paid in cash.
    ring({5, 5});
    const qint64 discountSale = current();
    {
        ScriptedDialogs script;
        script.answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("desconto administrativo"));
        ui().Button14->click();  // "Desconto administrativo"
    }
    ASSERT_TRUE(FrmDesconto && FrmDesconto->isVisible());
    FrmDesconto->ui->DBEdit1->setText(QStringLiteral("1,00"));
    {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmDesconto->OKBtnClick();
    }
    ASSERT_TRUE(pay([&] {
        line("DINHEIRO", priceOf({5, 5}) - Currency(1));
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        finish();
    }));
    EXPECT_EQ(
        Dialect::normalize(saleField(discountSale, "DescontoReal"), FieldKind::Decimal).value<Currency>(),
        Currency(1));
    received[QStringLiteral("DINHEIRO")] += priceOf({5, 5}) - Currency(1);

    // 6. Table 5 (a coke and a guaraná, 12,50) and table 6 (a juice); 10,00
    // paid in advance on table 5 in cash; the coke received by product by
    // card: the guaraná left on the table covers 6,00 of the advance, the
    // other 4,00 go with the coke, which is paid 2,50; table 5, with nothing
    // left to pay, joined to table 6, which is received in cash for its juice.
    qint64 advanceSale = 0, partSale = 0, table6 = 0;
    {
        ScriptedDialogs tables;
        tables.acknowledgeMessages();
        ModalOperator op;
        ring({5, 6});
        const qint64 table5 = registerTable(tables, "5", "FAMILIA SILVA");
        ring({7});
        table6 = registerTable(tables, "6", "JOAO");
        chooseTable(table5);
        op.expect("TFrmComposicao", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmComposicao*>(w);
            dialog->ui->Edit1->setText(QStringLiteral("10"));
            dialog->ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
            dialog->Button1Click();
            tables.answer(DialogButton::Ok, QStringLiteral("Essa ação não terá retorno."));
            dialog->SpeedButton1Click();
        });
        op.expect("TFrmTroco", [&](QWidget*) {
            advanceSale = current();
            // The advance gets no note of its own (the tab's note declares
            // it): the form does not offer one.
            issueNote();
            EXPECT_FALSE(FrmTroco->ui->CheckEmissao->isChecked());
            EXPECT_FALSE(FrmTroco->ui->CheckEmissao->isEnabled());
            finish();
        });
        pageButton("SpeedComporMesa")->click();
        ASSERT_EQ(status(advanceSale), QStringLiteral("Faturada"));
        received[QStringLiteral("DINHEIRO")] += Currency(10);
        const Currency coke = kPrice.at(5), byCard = coke - (Currency(10) - kPrice.at(6));

        chooseTable(table5);
        op.expect("TFrmParcial", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmParcial*>(w);
            ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("COCA-COLA LATA 350ML")));
            tables
                .answerText(QStringLiteral("1"), DialogButton::Ok,
                            QStringLiteral("Digite a quantidade a receber"))
                .answerText(QStringLiteral("PEDRO GARÇOM"), DialogButton::Ok,
                            QStringLiteral("Profissional:"));
            dialog->Button1Click();
            dialog->Button2Click();
        });
        op.expect("TFrmTroco", [&](QWidget*) {
            partSale = current();
            issueNote();
            EXPECT_EQ(total(partSale), byCard) << "the receipt opens on what it owes";
            line("CARTAO", byCard);
            tables.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            finish();
        });
        FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
        ASSERT_NE(partSale, 0);
        ASSERT_FALSE(status(partSale).isEmpty());
        received[QStringLiteral("CARTAO")] += byCard;
        EXPECT_EQ(paid(partSale), byCard);
        EXPECT_EQ(total(table5), Currency()) << "the advance pays the guaraná left";

        chooseTable(table6);
        op.expect("TFrmUnirComandas", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmUnirComandas*>(w);
            dialog->ui->Edit1->setText(QStringLiteral("5"));
            dialog->SpeedButton1Click();
            ASSERT_TRUE(dialog->VendaMesas.locate(QStringLiteral("Codigo"), table5));
            tables.answer(DialogButton::Ok, QStringLiteral("Deseja importar os itens dessa comanda"))
                .cancel(QStringLiteral("Deseja importar mais uma mesa?"));
            dialog->SpeedUnirClick();
            if (dialog->isVisible()) dialog->reject();
        });
        pageButton("SpeedButton20")->click();
        EXPECT_EQ(total(table6), kPrice.at(7)) << "the advance went with the tab";
        chooseTable(table6);
        op.expect("TFrmTroco", [&](QWidget*) {
            issueNote();
            line("DINHEIRO", kPrice.at(7));
            tables.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            finish();
        });
        QTest::mouseClick(ui().Salvar, Qt::LeftButton);
        ASSERT_EQ(status(table6), QStringLiteral("NFCE ENVIADA"));
        received[QStringLiteral("DINHEIRO")] += kPrice.at(7);
        EXPECT_EQ(paid(advanceSale) + paid(partSale) + paid(table6), priceOf({5, 6, 7}))
            << "the tables' goods are paid once";
    }

    // 7. A token sale, paid in cash.
    ring({5});
    const qint64 tokenSale = current();
    {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answer(DialogButton::Ok, QStringLiteral("Confirma essa venda como ficha?"))
            .answerText(QStringLiteral("Impressora"), DialogButton::Ok, QStringLiteral("Imprimir as fichas em:"))
            .answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        ModalOperator op;
        op.expect("TFrmTroco", [&](QWidget*) {
            issueNote();
            line("DINHEIRO", kPrice.at(5));
            finish();
        });
        const qsizetype printed = printer->printed.size();
        FrmMenu->SpeedButton36Click();
        EXPECT_EQ(printer->printed.size(), printed + 1) << "one token for its one unit";
    }
    ASSERT_EQ(status(tokenSale), QStringLiteral("NFCE ENVIADA"));
    received[QStringLiteral("DINHEIRO")] += kPrice.at(5);

    // 8. A delivery for a known customer, registered and left unpaid.
    ring({6});
    const qint64 delivery = current();
    {
        ui().PageControl2->setCurrentWidget(ui().TabSheet8);
        if (ui().SplitView1->isHidden()) FrmMenu->Image53Click();
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answer(DialogButton::Ok, QStringLiteral("registrar essa venda como Entrega"))
            .answer(DialogButton::No, QStringLiteral("Informar o troco?"))
            .answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
        ModalSteps steps;
        steps.then<TFrmBuscaClienteVendas>([](TFrmBuscaClienteVendas& d) {
            QTest::keyClicks(d.ui->Edit1, QStringLiteral("paula"));
            QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
        });
        FrmMenu->findChild<QPushButton*>(QStringLiteral("BtnTouchEntrega"))->click();
    }
    ASSERT_EQ(status(delivery), QStringLiteral("Aberta"));

    // 9. An order of the shop's app for table 30, left open.
    const qint64 appOrder =
        db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                             {"Status2", QStringLiteral("Remoto")},
                                             {"Mesa", QStringLiteral("30")},
                                             {"Valor5", 30.0},
                                             {"Cliente", QStringLiteral("PEDIDO APP")},
                                             {"Data", QDateTime::currentDateTime()},
                                             {"TotalGeral", QVariant::fromValue(brl("8,00"))}})
            .toLongLong();
    db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", appOrder},
                                              {"Descricao", QStringLiteral("SUCO NATURAL")},
                                              {"Quant", QVariant::fromValue(Currency(1))},
                                              {"ValorUnit", QVariant::fromValue(brl("8,00"))},
                                              {"ValorTotal", QVariant::fromValue(brl("8,00"))}});

    // 9b. An order of the shop's app for table 31: a beer by the product
    // code the app knows, and a dish the catalogue here does not know,
    // which the station's setting gives the shop's product for online
    // sales. The app's timer takes it in; the cashier receives it in cash,
    // with its note.
    {
        QFile setting(stationPath(QString::fromLatin1(orders::kOnlineProductFile)));
        ASSERT_TRUE(setting.open(QIODevice::WriteOnly | QIODevice::Truncate));
        setting.write("4\n");  // the shop's product for what comes from outside
    }
    const Currency dish = brl("12,00");
    const qint64 appPaid =
        db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                             {"Status2", QStringLiteral("Remoto")},
                                             {"Mesa", QStringLiteral("31")},
                                             {"Cliente", QStringLiteral("PEDIDO APP")},
                                             {"Data", QDateTime::currentDateTime()}})
            .toLongLong();
    auto appItem = [&](const char* code, const char* description, Currency price) {
        db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", appPaid},
                                                  {"CodigoProduto", QString::fromLatin1(code)},
                                                  {"Descricao", QString::fromUtf8(description)},
                                                  {"Quant", QVariant::fromValue(Currency(1))},
                                                  {"ValorUnit", QVariant::fromValue(price)},
                                                  {"ValorTotal", QVariant::fromValue(price)}});
    };
    appItem("8", "CERVEJA LONG NECK", kPrice.at(8));
    appItem("APP-991", "ESCONDIDINHO DA CASA", dish);
    FrmMenu->Timer2Timer();
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados d join Cad_prod p on p.Indice = "
                                   "d.CodigoProduto where d.CodigoVenda = :PAR1"),
                    {{"PAR1", appPaid}}),
              2)
        << "every item of the order is a product of the shop";
    chooseTable(appPaid);
    ASSERT_TRUE(pay([&] {
        line("DINHEIRO", kPrice.at(8) + dish);
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        finish();
    }, [&] { QTest::mouseClick(ui().Salvar, Qt::LeftButton); }));
    ASSERT_EQ(status(appPaid), QStringLiteral("NFCE ENVIADA"));
    received[QStringLiteral("DINHEIRO")] += kPrice.at(8) + dish;

    // 9c. A juice on a prepaid card loaded with 40,00.
    db->insert(QStringLiteral("CartoesPDV"),
               {{"NumeroCartao", QStringLiteral("5001")}, {"Valor", QVariant::fromValue(Currency(40))}});
    QTest::keyClicks(ui().EdtNumCartao, QStringLiteral("5001"));
    QTest::keyClick(ui().EdtNumCartao, Qt::Key_Return);
    EXPECT_EQ(ui().CreditoCartao->text(), QStringLiteral("40,00"));
    ring({7});
    const qint64 prepaidSale = current();
    ASSERT_TRUE(pay([&] {
        line("CARTAO PRE-PAGO", kPrice.at(7));
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        finish();
    }));
    ASSERT_EQ(status(prepaidSale), QStringLiteral("NFCE ENVIADA"));
    received[QStringLiteral("CARTAO PRE-PAGO")] += kPrice.at(7);
    EXPECT_EQ(money(QStringLiteral("select Valor from CartoesPDV where NumeroCartao = '5001'")),
              Currency(40) - kPrice.at(7));

    // 9d. A pickup for a walk-in customer, composed on the card ("Compor
    // pgto. (antec.)", "RECEBER COMANDA INTEGRAL") and the payment form
    // closed; "Finalizar todas" at the end of the shift books it on the
    // card, once, and nothing in cash.
    const qint64 pickup = [&] {
        ring({2});
        const qint64 order = current();
        ModalOperator op;
        op.expect("TFrmBuscaClienteVendas",
                  [](QWidget* w) { static_cast<TFrmBuscaClienteVendas*>(w)->SpeedButton2Click(); });
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como RETIRADA BALCÃO?"))
            .answerText(QStringLiteral("MARIA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"))
            .answer(DialogButton::Cancel, QStringLiteral("Deseja imprimir a comanda do cliente?"));
        script.acknowledgeMessages();
        FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedBalc"))->click();
        return order;
    }();
    ASSERT_EQ(saleField(pickup, "Status2").toString(), QStringLiteral("Balcão"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    FrmMenu->retirada->DBGrid5CellClick(FrmMenu->retirada->rowOf(pickup));
    ASSERT_EQ(current(), pickup);
    {
        ModalOperator op;
        op.expect("TFrmComposicao", [](QWidget* w) {
            auto& d = *static_cast<TFrmComposicao*>(w);
            d.ui->Edit1->setText(QStringLiteral("21,50"));
            d.ui->ComboBox1->setCurrentText(QStringLiteral("CARTAO"));
            d.Button1Click();
            d.SalvarClick();
        });
        op.expect("TFrmTroco", [](QWidget*) { FrmTroco->reject(); });
        ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmMenu->retirada->findChild<QPushButton*>(QStringLiteral("SpeedComporRetirada"))->click();
    }
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Essa ação finalizará todas as comandas abertas de retirada. "
                                                       "Continuar mesmo?"));
        script.acknowledgeMessages();
        FrmMenu->retirada->SpeedButton26Click();
    }
    ASSERT_EQ(status(pickup), QStringLiteral("Faturada"));
    received[QStringLiteral("CARTAO")] += kPrice.at(2);
    EXPECT_EQ(paid(pickup), kPrice.at(2));

    // 9e. Table 12, a pizza shared by three friends, each paying a third in
    // cash: 0,333, 0,333 and what is left of it, in whole cents.
    {
        ScriptedDialogs tables;
        tables.acknowledgeMessages();
        ring({10});
        const qint64 table12 = registerTable(tables, "12", "TRES AMIGOS");
        Currency parts;
        for (const char* third : {"0,333", "0,333", "0,334"}) {
            SCOPED_TRACE(third);
            // The part of a third: its quantity at the board's price, in
            // cents; the last takes what the first two left.
            const Currency part = QString::fromLatin1(third) == QLatin1String("0,334")
                                      ? kPrice.at(10) - parts
                                      : (kPrice.at(10) * brl(third)).rounded(2);
            chooseTable(table12);
            ModalOperator op;
            qint64 partSale = 0;
            op.expect("TFrmParcial", [&](QWidget* w) {
                auto* dialog = static_cast<TFrmParcial*>(w);
                ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), QStringLiteral("PIZZA CALABRESA")));
                tables.answerText(QString::fromLatin1(third), DialogButton::Ok,
                                  QStringLiteral("Digite a quantidade a receber"));
                if (QString::fromLatin1(third) == QLatin1String("0,334"))
                    tables.answerText(QStringLiteral("PEDRO GARÇOM"), DialogButton::Ok, QStringLiteral("Profissional:"));
                dialog->Button1Click();
                dialog->Button2Click();
            });
            op.expect("TFrmTroco", [&](QWidget*) {
                partSale = current();
                issueNote();
                EXPECT_EQ(total(partSale), part);
                line("DINHEIRO", part);
                tables.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
                finish();
            });
            FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click();
            ASSERT_NE(partSale, 0);
            EXPECT_EQ(paid(partSale), part);
            received[QStringLiteral("DINHEIRO")] += part;
            parts += part;
        }
        EXPECT_EQ(parts, kPrice.at(10)) << "the pizza is paid its price once";
        EXPECT_EQ(total(table12), Currency());
    }

    // 10. The discount sale's note cancelled by the cashier; the manager
    // approves the reversal of its money, and the register's balance
    // drops at once.
    const Currency cashBefore = opening + received[QStringLiteral("DINHEIRO")];
    FrmMenu->showRegisterBalance();
    EXPECT_EQ(ui().DBTextSaldoCaixa->text(), brlText(cashBefore));
    onIssuingScreen(discountSale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script
            .answerText(QStringLiteral("Cliente desistiu da compra no caixa"), DialogButton::Ok,
                        QStringLiteral("motivo do cancelamento"))
            .answer(DialogButton::Ok, QStringLiteral("estorno dessa venda"))
            .answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("permissão de estorno"));
        QTest::mouseClick(i.Button2, Qt::LeftButton);
    });
    ASSERT_EQ(status(discountSale), QStringLiteral("NFCE CANCELADA"));
    received[QStringLiteral("DINHEIRO")] -= priceOf({5, 5}) - Currency(1);
    EXPECT_EQ(ui().DBTextSaldoCaixa->text(), brlText(cashBefore - (priceOf({5, 5}) - Currency(1))));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                    {{"PAR1", QString::number(discountSale)}}),
              0)
        << "its receipt went with its payment lines";

    // 11. A withdrawal of more than the drawer holds is refused, naming its
    // cash, and the amount asked again: then 30,00.
    const Currency withdrawn = Currency(30);
    {
        const Currency cash = opening + received[QStringLiteral("DINHEIRO")];
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("Pagamento do gelo"), DialogButton::Ok, QStringLiteral("sangria"))
            .answerText(QStringLiteral("10000,00"), DialogButton::Ok, QStringLiteral("valor da retirada"))
            .answerText(QStringLiteral("30,00"), DialogButton::Ok, QStringLiteral("valor da retirada"));
        FrmMenu->SpeedSangriaClick();
        EXPECT_TRUE(script.texts().contains(QStringLiteral("A sangria de R$ 10.000,00 passa do dinheiro que o caixa "
                                                           "tem (R$ %1): digite no máximo R$ %1.")
                                                .arg(brlText(cash))))
            << script.texts().join(u'|').toStdString();
    }

    // The drawer's cash: the float, the cash taken in, less the withdrawal.
    const Currency drawer = opening + received[QStringLiteral("DINHEIRO")] - withdrawn;

    // 12. "Ver movimentos": the payments by method and the drawer's cash.
    std::map<QString, Currency> shownByMethod;
    QString inDrawer;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        auto* view = qobject_cast<TFrmFechar*>(w);
        if (!view) {
            ADD_FAILURE() << "the movements view did not open";
            if (w) w->close();
            return;
        }
        const QAbstractItemModel* grid = view->ui->DBGrid1->model();
        for (int r = 0; r < grid->rowCount(); ++r) {
            const Currency shown = *Currency::parseBR(grid->index(r, 1).data().toString().toStdString());
            if (!shown.isZero()) shownByMethod[grid->index(r, 0).data().toString()] = shown;
        }
        inDrawer = view->ui->Label3->text();
        view->close();
    });
    {
        ScriptedDialogs script;
        script.answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("ver os movimentos"));
        FrmMenu->ButFecharClick();
    }
    for (auto it = received.begin(); it != received.end();)
        it = it->second.isZero() ? received.erase(it) : std::next(it);
    EXPECT_EQ(shownByMethod, received);
    EXPECT_EQ(inDrawer, brlText(drawer));

    // 13. The closing: the open orders named, the lines counted exactly.
    QStringList warned;
    QTimer::singleShot(0, [&] {
        auto* period = qobject_cast<TFrmDatas*>(QApplication::activeModalWidget());
        if (!period) {
            ADD_FAILURE() << "the period form did not open";
            return;
        }
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1234"), DialogButton::Ok, QStringLiteral("fechar o caixa"))
            .answer(DialogButton::Ok, QStringLiteral("ESTA AÇÃO É IRREVERSÍVEL"));
        period->Button1Click();
        warned = script.texts();
        if (period->isVisible()) period->reject();
    });
    FrmMenu->FechaCaixaClick();
    const QString warning = warned.filter(QStringLiteral("ainda em aberto")).join(u'\n');
    for (qint64 open : {delivery, appOrder})
        EXPECT_TRUE(warning.contains(QStringLiteral("venda %1").arg(open))) << warning.toStdString();
    EXPECT_FALSE(warning.contains(QStringLiteral("venda %1 ").arg(cashSale))) << warning.toStdString();

    ASSERT_TRUE(FrmFechamento && FrmFechamento->isVisible());
    Dataset& lines = DM1->FechaCaixa;
    std::map<QString, Currency> closing;
    for (lines.first(); !lines.eof(); lines.next()) {
        const QString method = lines["FormaPGTO"].asString();
        if (!lines["Sistema"].asCurrency().isZero()) closing[method] = lines["Sistema"].asCurrency();
        const auto inLedger = received.find(method);
        const Currency counted = method == QLatin1String("DINHEIRO") ? drawer
                                 : inLedger == received.end()    ? Currency()
                                                                 : inLedger->second;
        lines.edit();
        lines["Digitado"].setCurrency(counted);
        lines.post();
    }
    EXPECT_EQ(closing, received) << "the closing counts what the movements show";
    {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1234"), DialogButton::Ok, QStringLiteral("fechar o caixa"))
            .answerText(QStringLiteral("0"), DialogButton::Ok, QStringLiteral("lastro"))
            .cancel(QStringLiteral("produtos vendidos"))
            .cancel(QStringLiteral("ações do dia"));
        FrmFechamento->ui->Label14->click();  // "Executar o fechamento"
    }
    for (lines.first(); !lines.eof(); lines.next())
        EXPECT_EQ(lines["Diferenca"].asCurrency(), Currency()) << lines["FormaPGTO"].asString().toStdString();
    EXPECT_EQ(FrmFechamento->ui->Diferenca2->text(), QStringLiteral("0,00"));
    EXPECT_EQ(
        db->scalar(QStringLiteral("select Status from AberturaCaixa where Usuario = 'caixa'")).toString(),
        QStringLiteral("Fechado"));
    EXPECT_BOOKS_BALANCE(db);
}

}  // namespace
}  // namespace zv::test
