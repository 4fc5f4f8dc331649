// The order pages as a waiter or a cashier meets them, through the real
// screens without a display and the printer stand-ins on loopback: a
// delivery and a pickup keep the customer chosen with F11, the change dialog
// takes a touch on a method, quantities and amounts show whole, "Imprimir
// Comanda" lists the table's items, a two-word table name stays whole,
// "Unir mesas" joins into the chosen tile and the totals panel follows every
// table operation, a transfer and a reopening say what they did, app orders
// are taken in while a dialog is open, the kitchen text is never cut
// silently, a redeemed token is refused, and the buttons of the pickup and
// iFood pages.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/sale_screens.h"
#include "orders/screen_station.h"
#include "orders/table_screens.h"
#include "payment/frm_seleciona_troco.h"
#include "payment/frm_troco.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "ui_frame_entregas.h"
#include "ui_frame_fichas.h"
#include "ui_frame_ifood.h"
#include "ui_frame_mesas.h"
#include "ui_frame_retirada.h"
#include "ui_frame_vendas_gerais.h"
#include "ui_frm_busca_cliente_vendas.h"
#include "ui_frm_composicao.h"
#include "ui_frm_parcial.h"
#include "ui_frm_seleciona_troco.h"
#include "ui_frm_transfere.h"
#include "ui_frm_unir_comandas.h"

using namespace zv;
using zv::test::ModalOperator;

namespace {

const QString kAskDelivery = QStringLiteral("Você deseja mesmo registrar essa venda como Entrega?");
const QString kAskPickup = QStringLiteral("Você deseja mesmo registrar essa venda como RETIRADA BALCÃO?");
const QString kAskTable = QStringLiteral("Você deseja mesmo registrar essa venda como mesa?");

class OrderPages : public test::ScreenStation {
protected:
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);
        FrmTroco = nullptr;  // a child of the main screen
        ScreenStation::TearDown();
    }

    QPushButton* button(QWidget* in, const char* name) {
        auto* b = in->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(b) << name;
        return b;
    }
    QVariant column(qint64 sale, const char* name) {
        return db->scalar(QStringLiteral("select %1 from Venda where Codigo = :C").arg(QString::fromLatin1(name)),
                          {{"C", sale}});
    }
    Currency money(const QString& statement, const Params& params = {}) {
        const QVariant v = Dialect::normalize(db->scalar(statement, params), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    // The customer search at F11: the customer found by part of her name.
    void chooseCustomer(ModalOperator& op, const QString& part) {
        op.expect("TFrmBuscaClienteVendas", [part](QWidget* w) {
            auto& d = *static_cast<TFrmBuscaClienteVendas*>(w);
            QTest::keyClicks(d.ui->Edit1, part);
            ASSERT_EQ(DM1->CadCliFornec.recordCount(), 1);
            QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
        });
        FrmMenu->ReiniciaClick();
    }
    // A table of its own number, open, with `items` rung up on it.
    qint64 table(const QString& number, const QString& customer,
                 const std::vector<std::pair<QString, int>>& items) {
        const qint64 before = current();
        for (const auto& [product, quantity] : items) ring(product, quantity);
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kAskTable)
            .answerText(number, DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
            .answerText(customer, DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
        FrmMenu->MESAClick();
        return before;
    }
    // What the totals panel shows, and what it should show for the sale `code`.
    QStringList panel() {
        return {ui().Label32->text(), ui().Subtotal->text(), ui().Desc->text(), ui().DBTotalGeral->text()};
    }
    QStringList figuresOf(qint64 code) {
        const Currency items =
            money(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :C"), {{"C", code}});
        // Items counted as the station counts them: their quantities, or their lines.
        const Currency quantity =
            ui().ChSomaQtd->isChecked()
                ? money(QStringLiteral("select sum(Quant) from VendaDados where CodigoVenda = :C"), {{"C", code}})
                : Currency(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"),
                                 {{"C", code}}));
        const Currency discount =
            money(QStringLiteral("select DescontoReal from Venda where Codigo = :C"), {{"C", code}});
        const Currency total = money(QStringLiteral("select TotalGeral from Venda where Codigo = :C"), {{"C", code}});
        return {QString::fromStdString(quantity.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(',')),
                QString::fromStdString(items.formatBR(2)), QString::fromStdString(discount.formatBR(2)),
                QString::fromStdString(total.formatBR(2))};
    }
    void tablesPage() { ui().PageControl2->setCurrentWidget(ui().TabSheet7); }
    void chooseTile(qint64 code) {
        tablesPage();
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), code));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(current(), code);
    }
    // The sales list and the delete buttons unlocked by the manager.
    void unlock() {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        ui().Edit1->setText(QStringLiteral("4321"));
        FrmMenu->vendasGerais->Button5Click();
        ASSERT_TRUE(FrmMenu->vendasGerais->unlocked());
    }
};

// The customer chosen with F11 stays with the delivery, which adds the fee
// of her neighbourhood without asking for her again; a pickup keeps her the
// same way, and a pickup without a customer opens the customer search,
// falling back on the typed name when none is chosen.
TEST_F(OrderPages, ADeliveryAndAPickupKeepTheCustomerChosenWithF11) {
    ModalOperator op;
    op.closeCustomerSearch = false;  // the search must not open again
    ring(QStringLiteral("PIZZA CALABRESA"));
    const qint64 delivery = current();
    chooseCustomer(op, QStringLiteral("paula"));
    ASSERT_EQ(column(delivery, "Cliente").toString(), "ANA PAULA SOUZA");
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kAskDelivery)
            .answer(DialogButton::No, QStringLiteral("Informar o troco?"))
            .answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
        button(FrmMenu, "SpeedEntrega")->click();
    }
    EXPECT_EQ(column(delivery, "Status2").toString(), "Entrega");
    EXPECT_EQ(column(delivery, "Cliente").toString(), "ANA PAULA SOUZA");
    EXPECT_EQ(column(delivery, "Bairro").toString(), "CENTRO");
    EXPECT_EQ(money(QStringLiteral("select ValorTotal from VendaDados where CodigoVenda = :C and Descricao = "
                                   "'TAXA DE ENTREGA'"),
                    {{"C", delivery}}),
              Currency(5));
    ASSERT_TRUE(ticket.waitForJobs(1));
    EXPECT_TRUE(QString::fromLatin1(ticket.jobs()[0]).contains(QStringLiteral("Nome: ANA PAULA SOUZA")));

    ring(QStringLiteral("X-BURGUER"));
    const qint64 pickup = current();
    chooseCustomer(op, QStringLiteral("paula"));
    {
        test::ScriptedDialogs script;  // no name asked
        script.answer(DialogButton::Ok, kAskPickup)
            .answer(DialogButton::Cancel, QStringLiteral("Deseja imprimir a comanda do cliente?"));
        button(FrmMenu, "SpeedBalc")->click();
    }
    EXPECT_EQ(column(pickup, "Status2").toString(), "Balcão");
    EXPECT_EQ(column(pickup, "Cliente").toString(), "ANA PAULA SOUZA");
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"), {{"C", pickup}}), 1);

    // Nobody chosen yet: the customer search, as for a delivery; closed
    // without a choice, the name is typed.
    ring(QStringLiteral("X-SALADA"));
    const qint64 walkIn = current();
    op.expect("TFrmBuscaClienteVendas",
              [](QWidget* w) { static_cast<TFrmBuscaClienteVendas*>(w)->SpeedButton2Click(); });
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, kAskPickup)
            .answerText(QStringLiteral("JOÃO DA PADARIA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"))
            .answer(DialogButton::Cancel, QStringLiteral("Deseja imprimir a comanda do cliente?"));
        button(FrmMenu, "SpeedBalc")->click();
    }
    EXPECT_EQ(column(walkIn, "Status2").toString(), "Balcão");
    EXPECT_EQ(column(walkIn, "Cliente").toString(), "JOÃO DA PADARIA");
}

// A touch on a method other than cash shows it chosen; a second touch on it
// closes the dialog with it; a touch on cash opens the box for the amount.
TEST_F(OrderPages, TheChangeDialogTakesATouchOnAMethod) {
    ModalOperator op;
    ring(QStringLiteral("PIZZA CALABRESA"));
    const qint64 delivery = current();
    chooseCustomer(op, QStringLiteral("paula"));
    op.expect("TFrmSelecionaTroco", [](QWidget* w) {
        auto& d = *static_cast<TFrmSelecionaTroco*>(w);
        QTableView* grid = d.ui->DBGrid2;
        auto at = [&](const QString& method) {
            EXPECT_TRUE(d.TabFormas.locate(QStringLiteral("FormaPGTO"), method));
            return grid->visualRect(grid->model()->index(d.TabFormas.currentIndex(), 0)).center();
        };
        const QPoint card = at(QStringLiteral("CARTAO"));
        const QPoint cash = at(QStringLiteral("DINHEIRO"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cash);
        EXPECT_TRUE(d.ui->Edit1->isEnabled());
        EXPECT_TRUE(d.ui->Edit1->text().isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card);
        EXPECT_EQ(d.ui->Edit1->text(), QStringLiteral("CARTAO"));
        EXPECT_FALSE(d.ui->Edit1->isEnabled());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, card);
        EXPECT_FALSE(d.isVisible());
    });
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kAskDelivery)
        .answer(DialogButton::Yes, QStringLiteral("Informar o troco?"))
        .answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
    button(FrmMenu, "SpeedEntrega")->click();
    const QString note = column(delivery, "Observacao").toString();
    EXPECT_TRUE(note.contains(QStringLiteral("Forma pgto.: CARTAO"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("A pagar (cliente): CARTAO"))) << note.toStdString();
    EXPECT_EQ(column(delivery, "Status2").toString(), "Entrega");
}

// The quantities of the token list and of the receipt by product, and the
// composition's amounts, as a cashier reads them.
TEST_F(OrderPages, QuantitiesAndAmountsShowWhole) {
    ModalOperator op;
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 tokens = current();
    addItem(tokens, QStringLiteral("CERVEJA LONG NECK"), Currency(3), Currency::fromDouble(25.5));
    db->execute(QStringLiteral("update VendaDados set Tipo = 'Ficha', NumFicha = '4711', StatusFicha = 'Ativo' "
                               "where CodigoVenda = :C"),
                {{"C", tokens}});
    ui().PageControl2->setCurrentWidget(ui().TabSheet10);
    QAbstractItemModel* list = FrmMenu->fichas->ui->DBGrid6->model();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Qtd."));
    EXPECT_EQ(list->index(0, 3).data().toString(), QStringLiteral("3"));

    FrmMenu->currentSale().startFresh();
    const qint64 tab = table(QStringLiteral("8"), QStringLiteral("ANA"),
                             {{QStringLiteral("PIZZA QUATRO QUEIJOS"), 1}, {QStringLiteral("CERVEJA LONG NECK"), 3},
                              {QStringLiteral("SUCO DE LARANJA 500ML"), 3}});
    chooseTile(tab);
    ASSERT_EQ(ui().DBTotalGeral->text(), QStringLiteral("114,50"));
    op.expect("TFrmParcial", [](QWidget* w) {
        auto& d = *static_cast<TFrmParcial*>(w);
        QAbstractItemModel* items = d.ui->DBGrid1->model();
        ASSERT_EQ(items->rowCount(), 3);
        EXPECT_EQ(items->index(1, 1).data().toString(), QStringLiteral("3"));
        d.CancelamentoClick();
    });
    button(FrmMenu, "SpeedButton25")->click();

    op.expect("TFrmComposicao", [&script](QWidget* w) {
        auto& d = *static_cast<TFrmComposicao*>(w);
        EXPECT_EQ(d.ui->Conta->text(), QStringLiteral("114,50"));
        EXPECT_EQ(d.ui->Soma->text(), QStringLiteral("0,00"));
        EXPECT_EQ(d.ui->Restante->text(), QStringLiteral("114,50"));  // nothing paid yet
        d.ui->Edit1->setText(QStringLiteral("50"));
        d.ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
        d.Button1Click();
        EXPECT_EQ(d.ui->Soma->text(), QStringLiteral("50,00"));
        EXPECT_EQ(d.ui->Restante->text(), QStringLiteral("64,50"));
        d.SalvarClick();
        EXPECT_EQ(script.texts().last(),
                  QStringLiteral("Você não pode finalizar uma comanda integral com formas de pagamento parcial"));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja cancelar o processo?"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    button(FrmMenu, "SpeedCompor")->click();
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :C"), {{"C", tab}}),
              Currency());
}

// "Imprimir Comanda" of the sales list: the kitchen's conference ticket of a
// table already sent to the kitchen lists every item, to check the bill by.
TEST_F(OrderPages, ImprimirComandaListsTheItemsOfTheTable) {
    const qint64 tab = table(QStringLiteral("4"), QStringLiteral("BIA"),
                             {{QStringLiteral("X-BURGUER"), 2}, {QStringLiteral("PIZZA MUSSARELA"), 1}});
    ASSERT_TRUE(kitchen.waitForJobs(1));  // the round went to the kitchen at registration
    kitchen.clear();
    ticket.clear();
    unlock();
    ui().PageControl2->setCurrentWidget(ui().TabSheet2);
    TFrameVendasGerais& sales = *FrmMenu->vendasGerais;
    ASSERT_TRUE(sales.VendasGerais.locate(QStringLiteral("Codigo"), tab));
    sales.DBGrid2CellClick(sales.VendasGerais.currentIndex());
    ASSERT_EQ(current(), tab);
    sales.ui->SpeedButton5->click();
    ASSERT_TRUE(kitchen.waitForJobs(1));
    const QString check = QString::fromLatin1(kitchen.jobs()[0]);
    EXPECT_TRUE(check.contains(QStringLiteral("COMANDA DE CONFERÊNCIA")));
    EXPECT_TRUE(check.contains(QStringLiteral("2       X-BURGUER"))) << check.toStdString();
    EXPECT_TRUE(check.contains(QStringLiteral("1       PIZZA MUSSARELA"))) << check.toStdString();
    ASSERT_TRUE(ticket.waitForJobs(1));  // the customer ticket before it
}

// A table named with two words keeps both, typed into the program's own
// input boxes, stored and on its tile, also when a round joins it.
TEST_F(OrderPages, ATwoWordTableNameIsKept) {
    QStringList typed{QStringLiteral("10"), QStringLiteral("MESA DEZ")};
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        if (auto* edit = box->findChild<QLineEdit*>(QStringLiteral("Edit"))) {
            if (typed.isEmpty()) return;
            edit->selectAll();
            QTest::keyClicks(edit, typed.takeFirst());
        }
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("OK") || b->text() == QLatin1String("Sim")) {
                b->click();
                return;
            }
    });
    answer.start();
    ring(QStringLiteral("X-BURGUER"));
    const qint64 tab = current();
    FrmMenu->MESAClick();
    ASSERT_TRUE(typed.isEmpty());
    EXPECT_EQ(column(tab, "Cliente").toString(), QStringLiteral("MESA DEZ"));
    ring(QStringLiteral("COCA-COLA LATA 350ML"));
    typed = {QStringLiteral("10")};
    FrmMenu->MESAClick();  // joins table 10
    answer.stop();
    EXPECT_EQ(column(tab, "Cliente").toString(), QStringLiteral("MESA DEZ"));
    tablesPage();
    ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), tab));
    const QString tile = FrmMenu->mesas->ui->DBCtrlGrid7->model()->index(DM1->Venda2.currentIndex(), 0).data().toString();
    EXPECT_EQ(tile, QStringLiteral("Mesa 10\nMESA DEZ\nR$ 25,40\nMesa"));
}

// "Unir mesas" joins into the tile the cashier touched, also on its margin,
// whatever sale was loaded last; the totals panel shows the current sale's
// own figures after every table operation.
TEST_F(OrderPages, UnirMesasJoinsIntoTheChosenTileAndTheTotalsFollowEveryOperation) {
    ModalOperator op;
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 counter = current();
    const qint64 a = table(QStringLiteral("1"), QStringLiteral("ANA"), {{QStringLiteral("X-BURGUER"), 2}});
    const qint64 b = table(QStringLiteral("2"), QStringLiteral("BIA"), {{QStringLiteral("PIZZA MUSSARELA"), 1}});
    const qint64 c = table(QStringLiteral("3"), QStringLiteral("CAIO"), {{QStringLiteral("CERVEJA LONG NECK"), 4}});
    ring(QStringLiteral("X-SALADA"));  // the counter sale that follows
    const qint64 fresh = current();
    ASSERT_NE(fresh, counter);
    EXPECT_EQ(panel(), figuresOf(fresh));

    chooseTile(a);
    EXPECT_EQ(panel(), figuresOf(a));
    // The tile of table 2, touched on its margin.
    QListView* tiles = FrmMenu->mesas->ui->DBCtrlGrid7;
    ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), b));
    const QRect text = tiles->visualRect(tiles->model()->index(DM1->Venda2.currentIndex(), 0));
    const QPoint margin(text.center().x(), text.top() + tiles->gridSize().height() - 4);
    ASSERT_FALSE(tiles->indexAt(margin).isValid());
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, margin);
    ASSERT_EQ(current(), b);
    EXPECT_EQ(panel(), figuresOf(b));

    // Table 1 is loaded again (as another page or the refresh may do), the
    // tile of table 2 stays chosen: the items of table 3 go to table 2.
    FrmMenu->mesas->makeCurrent(a);
    op.expect("TFrmUnirComandas", [&](QWidget* w) {
        auto& d = *static_cast<TFrmUnirComandas*>(w);
        EXPECT_EQ(current(), b);
        ASSERT_TRUE(d.VendaMesas.locate(QStringLiteral("Codigo"), c));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja importar os itens dessa comanda para a atual?"))
            .answer(DialogButton::Cancel, QStringLiteral("Deseja importar mais uma mesa?"));
        d.SpeedUnirClick();
    });
    button(FrmMenu->mesas, "SpeedButton20")->click();
    EXPECT_TRUE(column(c, "Codigo").isNull());
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"), {{"C", b}}), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :C"), {{"C", a}}), 1);
    EXPECT_EQ(current(), b);
    EXPECT_EQ(panel(), figuresOf(b));
    EXPECT_EQ(ui().DBTotalGeral->text(), QStringLiteral("83,90"));

    // Deleted: the sale of before the page comes back, with its own figures.
    unlock();
    tablesPage();
    chooseTile(b);
    // The cashier may not delete: the manager's password.
    script.answerText(QStringLiteral("4321"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a mesa 2 do cliente BIA?"));
    button(FrmMenu->mesas, "SpeedDeletarMesa")->click();
    EXPECT_TRUE(column(b, "Codigo").isNull());
    EXPECT_EQ(current(), fresh);
    EXPECT_EQ(panel(), figuresOf(fresh));

    // The bill of table 1 and the new sale that follows it: the table keeps
    // its items; the counter sale left open before the page is offered back
    // first (and left for later here).
    chooseTile(a);
    script.answer(DialogButton::Cancel, QStringLiteral("Deseja incluir taxa de serviço?"))
        .cancel(QStringLiteral("\nNº %1 (").arg(fresh));
    button(FrmMenu->mesas, "FecharMesa")->click();
    EXPECT_EQ(column(a, "Status").toString(), "Enviada");
    EXPECT_NE(current(), a);
    EXPECT_EQ(panel(), (QStringList{"0", "0,00", "0,00", "0,00"}));

    // Reopened from its tile.
    chooseTile(a);
    script.answer(DialogButton::Ok, QStringLiteral("Deseja reabrir a mesa?"))
        .answer(DialogButton::Cancel, QStringLiteral("Deseja excluir a taxa de serviços caso tenha lançado?"));
    button(FrmMenu->mesas, "SpeedButton43")->click();
    EXPECT_EQ(column(a, "Status").toString(), "Aberta");
    EXPECT_EQ(panel(), figuresOf(a));
}

// A transfer and a reopening end with a word on what they did: the table's
// old and new numbers; the reopened table, its service charge taken off or
// not, and its total. A refused number is said and the dialog stays open.
TEST_F(OrderPages, ATransferAndAReopeningSayWhatTheyDid) {
    ModalOperator op;
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 a = table(QStringLiteral("1"), QStringLiteral("ANA"), {{QStringLiteral("X-BURGUER"), 2}});
    table(QStringLiteral("2"), QStringLiteral("BIA"), {{QStringLiteral("PIZZA MUSSARELA"), 1}});
    tablesPage();

    op.expect("TFrmtransfere", [&](QWidget* w) {
        auto& d = *static_cast<TFrmtransfere*>(w);
        QListView* tiles = d.ui->DBCtrlGrid1;
        ASSERT_TRUE(DM1->Venda.locate(QStringLiteral("Codigo"), a));
        const QModelIndex tile = tiles->model()->index(DM1->Venda.currentIndex(), 0);
        DM1->Venda.first();
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->visualRect(tile).center());
        ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), a);
        d.ui->SP1->setValue(2);
        QTest::mouseClick(d.ui->Button1, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(script.texts().value(script.texts().size() - 1),
                  QStringLiteral("Você não pode transferir mesa inteira para mesa já existente"));
        d.ui->SP1->setValue(7);
        QTest::mouseClick(d.ui->Button1, Qt::LeftButton);
    });
    button(FrmMenu->mesas, "Speedtransfer")->click();
    EXPECT_EQ(column(a, "Mesa").toString(), QStringLiteral("7"));
    EXPECT_EQ(script.texts().value(script.texts().size() - 1), QStringLiteral("Mesa 1 transferida para a mesa 7."));

    // The bill with 10 % of service, then the table reopened without it.
    chooseTile(a);
    script.answer(DialogButton::Ok, QStringLiteral("Deseja incluir taxa de serviço?"))
        .answerText(QStringLiteral("10"), DialogButton::Ok, QStringLiteral("Digite a taxa de serviços"));
    button(FrmMenu->mesas, "FecharMesa")->click();
    ASSERT_EQ(column(a, "Status").toString(), QStringLiteral("Enviada"));
    chooseTile(a);
    script.answer(DialogButton::Ok, QStringLiteral("Deseja reabrir a mesa?"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a taxa de serviços caso tenha lançado?"));
    button(FrmMenu->mesas, "SpeedButton43")->click();
    EXPECT_EQ(column(a, "Status").toString(), QStringLiteral("Aberta"));
    const QString total = figuresOf(a).value(3);
    EXPECT_EQ(script.texts().value(script.texts().size() - 1),
              QStringLiteral("Mesa 7 reaberta. A taxa de serviço foi retirada. Total: R$ %1.").arg(total));

    // Reopened again after a bill without service: nothing to take off.
    chooseTile(a);
    script.answer(DialogButton::Cancel, QStringLiteral("Deseja incluir taxa de serviço?"));
    button(FrmMenu->mesas, "FecharMesa")->click();
    chooseTile(a);
    script.answer(DialogButton::Ok, QStringLiteral("Deseja reabrir a mesa?"))
        .answer(DialogButton::Ok, QStringLiteral("Deseja excluir a taxa de serviços caso tenha lançado?"));
    button(FrmMenu->mesas, "SpeedButton43")->click();
    EXPECT_EQ(script.texts().value(script.texts().size() - 1),
              QStringLiteral("Mesa 7 reaberta. Não havia taxa de serviço lançada. Total: R$ %1.").arg(total));
    EXPECT_EQ(panel(), figuresOf(a));
}

// App orders are taken while the cashier has the payment form open: their
// new items reach the kitchen and the table is handed back at once.
TEST_F(OrderPages, AppOrdersAreTakenInWhileADialogIsOpen) {
    ModalOperator op;
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 app = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                           {"Status2", QStringLiteral("Remoto")},
                                                           {"Mesa", QStringLiteral("12")},
                                                           {"Valor5", 12.0},
                                                           {"Cliente", QStringLiteral("APP")},
                                                           {"Data", QDateTime::currentDateTime()}})
                           .toLongLong();
    addItem(app, QStringLiteral("X-BURGUER"), Currency(1), Currency::fromDouble(18.9));
    db->execute(QStringLiteral("update VendaDados set Local = 'P1', CodigoProduto = (select Indice from Cad_prod "
                               "where Descricao = 'X-BURGUER') where CodigoVenda = :C"),
                {{"C", app}});
    ui().CheckBox12->setChecked(true);  // "Imprimir Mobile"
    ring(QStringLiteral("X-SALADA"));
    op.expect("TFrmTroco", [&](QWidget* w) {
        FrmMenu->Timer2->start(20);
        EXPECT_TRUE(QTest::qWaitFor([&] { return column(app, "Status2").toString() == QLatin1String("Mesa"); }, 5000));
        EXPECT_TRUE(kitchen.waitForJobs(1));
        FrmMenu->Timer2->stop();
        static_cast<QDialog*>(w)->reject();
    });
    FrmMenu->SalvarClick();
    ASSERT_GE(kitchen.jobCount(), 1);
    EXPECT_TRUE(QString::fromLatin1(kitchen.jobs()[0]).contains(QStringLiteral("X-BURGUER")));
    EXPECT_EQ(money(QStringLiteral("select TotalGeral from Venda where Codigo = :C"), {{"C", app}}),
              Currency::fromDouble(18.9));
}

// A kitchen text longer than its column is refused with a message and kept
// in the box; one that fits is stored whole.
TEST_F(OrderPages, TheKitchenTextIsStoredWholeOrRefusedAloud) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 item = ring(QStringLiteral("X-BURGUER"));
    QLineEdit* box = ui().DBEdit1;
    const QString longText(10000, QLatin1Char('x'));
    box->setFocus();
    box->setText(longText);
    EXPECT_EQ(box->text().size(), 10000);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(script.texts().last(), QStringLiteral("O texto de cozinha do item pode ter no máximo 200 caracteres."));
    EXPECT_TRUE(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where CodigoItem = :I"), {{"I", item}})
                    .toString()
                    .isEmpty());
    const QString fits = QStringLiteral("SEM CEBOLA ") + QString(189, QLatin1Char('y'));
    ASSERT_EQ(fits.size(), 200);
    box->setFocus();
    box->setText(fits);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(
        db->scalar(QStringLiteral("select ClassFiscal from VendaDados where CodigoItem = :I"), {{"I", item}}).toString(),
        fits);
}

// A token is redeemed once per paper token; brought back, it is refused,
// whether it is searched again or chosen among the redeemed ones.
TEST_F(OrderPages, ARedeemedTokenIsRefusedTheSecondTime) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 sale = current();
    addItem(sale, QStringLiteral("CERVEJA LONG NECK"), Currency(1), Currency::fromDouble(8.5));
    db->execute(QStringLiteral("update VendaDados set Tipo = 'Ficha', NumFicha = '5150', StatusFicha = 'Ativo' "
                               "where CodigoVenda = :C"),
                {{"C", sale}});
    ui().PageControl2->setCurrentWidget(ui().TabSheet10);
    TFrameFichas& page = *FrmMenu->fichas;
    page.ui->EdtFicha->setText(QStringLiteral("5150"));
    page.Image42Click();
    ASSERT_EQ(page.VendaDadosFicha.recordCount(), 1);
    script.answer(DialogButton::Ok, QStringLiteral("Confirma a baixa dessa ficha?"));
    page.ui->Button12->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select StatusFicha from VendaDados where CodigoVenda = :C"), {{"C", sale}})
                  .toString(),
              QStringLiteral("Concluido"));

    page.ui->EdtFicha->setText(QStringLiteral("5150"));
    page.Image42Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Esta ficha já foi baixada."));
    EXPECT_EQ(page.VendaDadosFicha.recordCount(), 0);

    page.ui->RadioButton9->click();  // "Concluidos"
    ASSERT_EQ(page.VendaDadosFicha.recordCount(), 1);
    const int asked = int(script.shown().size());
    page.ui->Button12->click();
    ASSERT_EQ(script.shown().size(), asked + 1);  // refused, nothing asked
    EXPECT_EQ(script.texts().last(), QStringLiteral("Esta ficha já foi baixada."));

    // A token of two units: the question says what it is handed over for;
    // it is redeemed once for both, and the second time is refused.
    addItem(sale, QStringLiteral("CHOPP 300ML"), Currency(2), Currency(18));
    db->execute(QStringLiteral("update VendaDados set Tipo = 'Ficha', NumFicha = '6262', StatusFicha = 'Ativo' "
                               "where CodigoVenda = :C and Descricao = :D"),
                {{"C", sale}, {"D", QStringLiteral("CHOPP 300ML")}});
    page.ui->RadioButton8->click();  // "Ativos"
    page.ui->EdtFicha->setText(QStringLiteral("6262"));
    page.Image42Click();
    ASSERT_EQ(page.VendaDadosFicha.recordCount(), 1);
    script.answer(DialogButton::Ok, QStringLiteral("Confirma a baixa dessa ficha? (2 unidades de CHOPP 300ML)"));
    page.ui->Button12->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select StatusFicha from VendaDados where NumFicha = '6262'")).toString(),
              QStringLiteral("Concluido"));
    page.ui->EdtFicha->setText(QStringLiteral("6262"));
    page.Image42Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Esta ficha já foi baixada."));
}

// The pickup page composes a pickup's payment; the iFood page prints an
// order's delivery ticket again and deletes it once unlocked.
TEST_F(OrderPages, ThePickupAndIfoodPagesButtons) {
    ModalOperator op;
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 pickup = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                              {"Status2", QStringLiteral("Balcão")},
                                                              {"Cliente", QStringLiteral("RITA")},
                                                              {"Data", QDateTime::currentDateTime()},
                                                              {"TotalGeral", QVariant::fromValue(Currency(48))}})
                              .toLongLong();
    addItem(pickup, QStringLiteral("X-BACON"), Currency(2), Currency(48));
    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    TFrameRetirada& pickups = *FrmMenu->retirada;
    pickups.DBGrid5CellClick(pickups.rowOf(pickup));
    ASSERT_EQ(current(), pickup);
    EXPECT_EQ(pickups.ui->DBGrid5->model()->index(pickups.rowOf(pickup), 3).data().toString(), QStringLiteral("48,00"));
    op.expect("TFrmComposicao", [&script](QWidget* w) {
        auto& d = *static_cast<TFrmComposicao*>(w);
        EXPECT_EQ(d.ui->Conta->text(), QStringLiteral("48,00"));
        script.answer(DialogButton::Ok, QStringLiteral("Deseja cancelar o processo?"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QPushButton* compose = button(pickups.ui->DBGrid5->parentWidget(), "SpeedComporRetirada");
    EXPECT_EQ(compose->text(), QStringLiteral("Compor pgto. (antec.)"));
    compose->click();

    const qint64 order = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                             {"Status2", QStringLiteral("IFOOD")},
                                                             {"Cliente", QStringLiteral("LUCIANA")},
                                                             {"Endereco", QStringLiteral("RUA DOS IPÊS, 12")},
                                                             {"Data", QDateTime::currentDateTime()},
                                                             {"TotalGeral", QVariant::fromValue(Currency(36))}})
                             .toLongLong();
    addItem(order, QStringLiteral("X-BURGUER"), Currency(2), Currency(36));
    ui().PageControl2->setCurrentWidget(ui().TabSheet11);
    TFrameIfood& ifood = *FrmMenu->ifood;
    ifood.DBGrid5CellClick(ifood.rowOf(order));
    ASSERT_EQ(current(), order);
    EXPECT_EQ(ifood.ui->SpeedButton35->text(), QStringLiteral("Reimprimir 1ª via"));
    ticket.clear();
    ifood.ui->SpeedButton35->click();
    ASSERT_TRUE(ticket.waitForJobs(1));
    const QString copy = QString::fromLatin1(ticket.jobs()[0]);
    EXPECT_TRUE(copy.contains(QStringLiteral("**** E N T R E G A ****")));
    EXPECT_TRUE(copy.contains(QStringLiteral("Nome: LUCIANA")));

    EXPECT_EQ(ifood.ui->SpeedButton48->text(), QStringLiteral("Excluir IFood"));
    EXPECT_FALSE(ifood.ui->SpeedButton48->isEnabled());  // locked until "Liberar"
    unlock();
    ui().PageControl2->setCurrentWidget(ui().TabSheet11);
    ifood.DBGrid5CellClick(ifood.rowOf(order));
    script.answerText(QStringLiteral("4321")).answer(DialogButton::Ok, QStringLiteral("do cliente LUCIANA?"));
    ifood.ui->SpeedButton48->click();
    EXPECT_TRUE(column(order, "Codigo").isNull());
    EXPECT_EQ(ifood.rowOf(order), -1);
}

// The registrations' keys pressed in the code field, where the cursor
// stands while items are rung up, reach their registration: the field takes
// no shortcut for the start of a product's name.
TEST_F(OrderPages, TheRegistrationKeysWorkFromTheCodeField) {
    ModalOperator op;  // a product search opening would fail here
    FrmMenu->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmMenu));
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    ring(QStringLiteral("X-BURGUER"));
    const qint64 sale = current();
    FrmMenu->focusField(ui().DBEdit6);
    test::ScriptedDialogs script;
    script.cancel(kAskPickup).cancel(kAskDelivery).cancel(kAskTable);
    QTest::keyClick(ui().DBEdit6, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(ui().DBEdit6, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(ui().DBEdit6, Qt::Key_M, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(script.texts(), (QStringList{kAskPickup, kAskDelivery, kAskTable}));
    EXPECT_EQ(current(), sale);
    EXPECT_TRUE(ui().DBEdit6->text().isEmpty());
}

}  // namespace
