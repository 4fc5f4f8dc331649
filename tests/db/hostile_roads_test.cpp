// Hostile cases road by road through the real screens of one station, on
// SQLite and on the PostgreSQL server of the test run, as a hurried cashier
// walks them: "Finalizar todas" of pickups, deliveries and iFood orders,
// deleting those orders, the item changes of a counter sale and of tables
// (the service charge following the goods), the receipt of a table by
// product, "Sangria", the discount allowance and the function-key payment
// form. Each case is refused with its message and leaves the money as it
// was, or is booked exactly; every test ends with the accounting check. The
// expected money is each case's own figures from the price board, never the
// program's totals.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "orders/deliveries.h"
#include "orders/delivery_screens.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/table_screens.h"
#include "orders/tables.h"
#include "payment/cash_register.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "pix/screens/pix_charges.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/station.h"
#include "sale/frm_menu.h"
#include "sale/item_entry.h"
#include "screen_roads.h"
#include "station/dm1.h"
#include "station_driver.h"
#include "support/books_check.h"
#include "test_db.h"
#include "ui_frm_composicao.h"
#include "ui_frm_menu.h"

using namespace zv;
using zv::orders::PlaceList;

namespace {

using namespace zvtest;

class HostileRoads : public ScreenRoads {
protected:
    void prepareShop() override {
        // The iFood orders are paid through a method of their own.
        t.db->insert(QStringLiteral("TabFormas"), {{"FormaPGTO", QStringLiteral("IFood")},
                                                   {"Tipo", QStringLiteral("VISTA")},
                                                   {"Desconsiderar", QStringLiteral("99")},
                                                   {"Valor", QVariant::fromValue(Currency())}});
    }
};

}  // namespace

// "Finalizar todas" on the pickups, the deliveries and the iFood orders:
// each order is finished only when its lines less change equal what it
// owes, its cash line taking what is left (never a second copy, never below
// 0), a paid PIX charge being its PIX payment; every order left open is
// named with the reason. The drawer then holds the cash of the ledger.
TEST_F(HostileRoads, FinalizarTodasPaysEachOrderOnItsLinesOnce) {
    const Currency salad = kBoard.at(kSalad), cola = kBoard.at(kCola);
    struct Case {
        const char* name;
        PlaceList place;
        QStringList products;
        std::function<void(qint64 code)> before;  // what the cashier did to it first
        std::map<QString, Currency> booked;       // its lines once finished; empty: left open
        const char* named;                        // part of the reason it is left open with
    };
    const Case cases[] = {
        {"retirada sem pagamento lançado", PlaceList::Pickups, {kSalad}, {}, {{"DINHEIRO", salad}}, ""},
        {"retirada composta no cartão e o formulário fechado", PlaceList::Pickups, {kSalad},
         [&](qint64 code) {
             pickOnPage(PlaceList::Pickups, code);
             composeAndLeave({{"CARTAO", salad}});
         },
         {{"CARTAO", salad}}, ""},
        {"retirada composta no cartão e em dinheiro", PlaceList::Pickups, {kSalad, kCola},
         [&](qint64 code) {
             pickOnPage(PlaceList::Pickups, code);
             composeAndLeave({{"CARTAO", Currency(10)}, {"DINHEIRO", salad + cola - Currency(10)}});
         },
         {}, "já há um valor lançado na linha de pagamento"},
        {"retirada composta a prazo", PlaceList::Pickups, {kSalad},
         [&](qint64 code) {
             pickOnPage(PlaceList::Pickups, code);
             composeAndLeave({{"CREDIARIO", salad}});
         },
         {}, "a linha a prazo CREDIARIO precisa das parcelas"},
        {"retirada composta em PIX sem cobrança", PlaceList::Pickups, {kCola},
         [&](qint64 code) {
             pickOnPage(PlaceList::Pickups, code);
             composeAndLeave({{"PIX", cola}});
         },
         {}, "sem cobrança PIX paga"},
        {"retirada com adiantamento", PlaceList::Pickups, {kSalad, kCola},
         [&](qint64 code) {
             pickOnPage(PlaceList::Pickups, code);
             payInAdvance(button(FrmMenu->retirada, "SpeedComporRetirada"), Currency(25));
         },
         {{"DINHEIRO", salad + cola - Currency(25)}}, ""},
        {"entrega com a cobrança PIX paga", PlaceList::Deliveries, {kSalad},
         [&](qint64 code) { pixCharge(code, salad, "CONCLUIDA"); }, {{"PIX", salad}}, ""},
        {"entrega com parte paga em PIX", PlaceList::Deliveries, {kSalad, kCola},
         [&](qint64 code) { pixCharge(code, Currency(20), "CONCLUIDA"); },
         {{"PIX", Currency(20)}, {"DINHEIRO", salad + cola - Currency(20)}}, ""},
        {"entrega com a cobrança PIX em aberto", PlaceList::Deliveries, {kSalad},
         [&](qint64 code) { pixCharge(code, salad, "ATIVA"); }, {}, "cobrança PIX em aberto"},
        {"entrega sem pagamento lançado", PlaceList::Deliveries, {kCola}, {}, {{"DINHEIRO", cola}}, ""},
    };
    std::map<const Case*, qint64> codes;
    for (const Case& c : cases) codes[&c] = order(c.place, c.products);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before(codes[&c]);
    }
    // The drawer before: the float and the advance's cash.
    const Currency cashBefore = drawer();
    finishAllOnBothPages();
    const QString said = told();
    Currency cash;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 code = codes[&c];
        if (c.booked.empty()) {
            EXPECT_NE(status(code), QStringLiteral("Faturada"));
            EXPECT_TRUE(said.contains(QStringLiteral("O pedido nº %1 ficou em aberto").arg(code))) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.named))) << said.toStdString();
            continue;
        }
        EXPECT_EQ(status(code), QStringLiteral("Faturada"));
        std::map<QString, Currency> booked = c.booked;
        EXPECT_EQ(lines(code), booked);
        if (booked.count(QStringLiteral("DINHEIRO"))) cash += booked[QStringLiteral("DINHEIRO")];
    }
    EXPECT_EQ(drawer(), cashBefore + cash) << "the drawer holds only the cash handed over";

    // iFood: paid through its own line, or by its PIX charge paid.
    const qint64 plain = ifoodOrder(kSalad);
    const qint64 paidByPix = ifoodOrder(kCola);
    pixCharge(paidByPix, cola, "CONCLUIDA");
    ui().PageControl2->setCurrentWidget(ui().TabSheet11);
    FrmMenu->ifood->TabSheet12Show();
    dialogs.shown.clear();
    FrmMenu->ifood->SpeedButton50Click();
    EXPECT_EQ(status(plain), QStringLiteral("Faturada"));
    EXPECT_EQ(lines(plain), (std::map<QString, Currency>{{QStringLiteral("IFood"), salad}}));
    EXPECT_EQ(status(paidByPix), QStringLiteral("Faturada"));
    EXPECT_EQ(lines(paidByPix), (std::map<QString, Currency>{{QStringLiteral("PIX"), cola}}));
}

// "Excluir Retirada", "Excluir Entrega" and "Excluir IFood" refuse what
// "Excluir Mesa" refuses: an order holding a paid advance or a PIX charge
// that may be paid stays, with the message; one holding nothing goes.
TEST_F(HostileRoads, DeletingAnOrderThatHoldsMoneyIsRefused) {
    const qint64 advanced = order(PlaceList::Pickups, {kSalad});
    pickOnPage(PlaceList::Pickups, advanced);
    payInAdvance(button(FrmMenu->retirada, "SpeedComporRetirada"), Currency(10));
    const qint64 charged = order(PlaceList::Deliveries, {kCola});
    pixCharge(charged, kBoard.at(kCola), "ATIVA");
    const qint64 ifood = ifoodOrder(kSalad);
    pixCharge(ifood, kBoard.at(kSalad), "CONCLUIDA");
    const qint64 plain = order(PlaceList::Pickups, {kCola});

    const struct {
        const char* name;
        qint64 code;
        std::function<void()> remove;
        const char* said;  // empty: deleted
    } cases[] = {
        {"retirada com adiantamento pago", advanced,
         [&] {
             pickOnPage(PlaceList::Pickups, advanced);
             FrmMenu->retirada->SpeedButton19Click();
         },
         "tem R$ 10,00 pagos em adiantamento"},
        {"entrega com cobrança PIX em aberto", charged,
         [&] {
             pickOnPage(PlaceList::Deliveries, charged);
             FrmMenu->entregas->SpeedButton17Click();
         },
         "cobrança PIX em aberto ou paga"},
        {"pedido iFood com PIX pago", ifood,
         [&] {
             ui().PageControl2->setCurrentWidget(ui().TabSheet11);
             FrmMenu->ifood->TabSheet12Show();
             ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), ifood));
             FrmMenu->ifood->DBGrid5CellClick(DM1->Venda2.currentIndex());
             FrmMenu->ifood->SpeedButton48Click();
         },
         "cobrança PIX em aberto ou paga"},
        {"retirada sem dinheiro", plain,
         [&] {
             pickOnPage(PlaceList::Pickups, plain);
             FrmMenu->retirada->SpeedButton19Click();
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        c.remove();
        if (*c.said) {
            EXPECT_TRUE(exists(c.code));
            EXPECT_TRUE(told().contains(QString::fromUtf8(c.said))) << told().toStdString();
            EXPECT_FALSE(told().contains(QStringLiteral("não está mais aberto"))) << told().toStdString();
        } else {
            EXPECT_FALSE(exists(c.code)) << told().toStdString();
        }
    }
}

// The item changes of the sale screen refit the sale or refuse with what to
// change: no negative value, nothing past R$ 999.999,99, no discount
// outliving its goods, no tab below what it was paid in advance; the
// service charge of a billed table follows its goods.
TEST_F(HostileRoads, ItemChangesRefitOrRefuse) {
    const Currency salad = kBoard.at(kSalad), cola = kBoard.at(kCola), pizza = kBoard.at(kPizza);
    // A counter sale of three salads.
    station->addItem(barcode(kSalad), 3);
    const qint64 counter = current();
    struct Case {
        const char* name;
        std::deque<QString> typed;     // into the quantity prompt
        std::function<void()> change;  // on the current item
        const char* said;
    };
    const Case counterCases[] = {
        {"valor total negativo", {QStringLiteral("-10")}, [] { FrmMenu->Mudarvalortotalquantautomatica1Click(); },
         "negativ"},
        {"valor total de 2.500.000,00", {QStringLiteral("2500000")},
         [] { FrmMenu->Mudarvalortotalquantautomatica1Click(); }, "999.999,99"},
        {"preço de 1.000.000,00", {QStringLiteral("1000000")}, [] { FrmMenu->MudarValornavenda1Click(); },
         "999.999,99"},
        {"quantidade de 50.000", {QStringLiteral("50000"), QStringLiteral("0")},
         [] { FrmMenu->MudarQuantidade1Click(); }, "999.999,99"},
    };
    for (const Case& c : counterCases) {
        SCOPED_TRACE(c.name);
        selectItem(kSalad);
        prompt = c.typed;
        dialogs.shown.clear();
        c.change();
        EXPECT_TRUE(told().contains(QString::fromUtf8(c.said))) << told().toStdString();
        EXPECT_EQ(money(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                        {{"PAR1", counter}}),
                  salad * Currency(3));
    }

    // A discount of 60,00 on the three salads, then the quantity taken to one.
    FrmMenu->Button14Click();  // "Desconto administrativo"
    ASSERT_TRUE(FrmDesconto && FrmDesconto->isVisible());
    FrmDesconto->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->setText(QStringLiteral("60,00"));
    FrmDesconto->OKBtnClick();
    ASSERT_EQ(money(QStringLiteral("select DescontoReal from Venda where Codigo = :PAR1"), {{"PAR1", counter}}),
              Currency(60));
    selectItem(kSalad);
    const Currency goods =
        money(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", counter}});
    ASSERT_EQ(goods, salad * Currency(3));
    prompt = {QStringLiteral("1"), QStringLiteral("0")};
    dialogs.shown.clear();
    FrmMenu->MudarQuantidade1Click();
    EXPECT_TRUE(told().contains(QStringLiteral("O desconto de R$ 60,00 passaria do valor dos produtos"))) << told().toStdString();
    EXPECT_EQ(money(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                    {{"PAR1", counter}}),
              goods);
    ASSERT_EQ(station->receive(zvtest::PayKind::Cash), counter) << told().toStdString();
    EXPECT_EQ(lines(counter), (std::map<QString, Currency>{{QStringLiteral("DINHEIRO"), goods - Currency(60)}}));

    // A tab of a pizza and three cokes (72,40), 66,00 paid in advance: one
    // coke less would leave it below the advance.
    ring(kPizza);
    station->addItem(barcode(kCola), 3);
    const qint64 tab = table("7");
    chooseTable(tab);
    payInAdvance(button(FrmMenu->mesas, "SpeedComporMesa"), Currency(66));
    chooseTable(tab);
    selectItem(kCola);
    dialogs.shown.clear();
    FrmMenu->Cima4Click();
    EXPECT_TRUE(told().contains(QStringLiteral("tem R$ 66,00 pagos em adiantamento e ficaria com R$ 65,90")))
        << told().toStdString();
    EXPECT_EQ(total(tab), pizza + cola * Currency(3) - Currency(66));

    // A billed table of a pizza and two cokes with 10 % of service charge:
    // the pizza deleted, the charge follows the 13,00 left.
    FrmMenu->inserirClick();
    ring(kPizza);
    station->addItem(barcode(kCola), 2);
    const qint64 billed = table("8");
    chooseTable(billed);
    dialogs.typed = {QStringLiteral("10")};
    FrmMenu->mesas->FecharMesaClick();
    dialogs.typed.clear();
    ASSERT_EQ(status(billed), QStringLiteral("Enviada"));
    ASSERT_EQ(total(billed), (pizza + cola * Currency(2)) + brl("6,59"));
    chooseTable(billed);
    selectItem(kPizza);
    dialogs.shown.clear();
    FrmMenu->OKClick();
    EXPECT_EQ(money(QStringLiteral("select ValorTotal from VendaDados where CodigoVenda = :PAR1 and Descricao = "
                                   "'TAXA DE SERVICOS'"),
                    {{"PAR1", billed}}),
              brl("1,30"))
        << told().toStdString();
    EXPECT_EQ(total(billed), cola * Currency(2) + brl("1,30"));
    chooseTable(billed);
    ASSERT_TRUE(onPaymentForm([](Dataset&) { finishForm(); }, [&] { QTest::mouseClick(ui().Salvar, Qt::LeftButton); }))
        << told().toStdString();
    EXPECT_EQ(lines(billed),
              (std::map<QString, Currency>{{QStringLiteral("DINHEIRO"), cola * Currency(2) + brl("1,30")}}));
}

// The receipt of a table by product in thirds: parts in whole cents that
// add up to the item, the last taking what is left.
TEST_F(HostileRoads, APizzaReceivedByProductInThirdsIsPaidItsPriceOnce) {
    const Currency pizza = kBoard.at(kPizza);
    ring(kPizza);
    const qint64 tab = table("9");
    std::vector<qint64> parts;
    for (const char* third : {"0,333", "0,333", "0,334"}) {
        SCOPED_TRACE(third);
        chooseTable(tab);
        test::ModalOperator op;
        op.expect("TFrmParcial", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmParcial*>(w);
            ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), kPizza));
            dialogs.typed = {QString::fromLatin1(third)};
            dialog->Button1Click();
            dialog->Button2Click();
        });
        op.expect("TFrmTroco", [&](QWidget*) {
            parts.push_back(current());
            finishForm();
        });
        FrmMenu->SpeedButton25Click();
        dialogs.typed.clear();
    }
    ASSERT_EQ(parts.size(), 3u);
    Currency paid;
    std::vector<Currency> each;
    for (qint64 p : parts) {
        EXPECT_EQ(status(p), QStringLiteral("Faturada"));
        const Currency part = lines(p)[QStringLiteral("DINHEIRO")];
        each.push_back(part);
        paid += part;
    }
    EXPECT_EQ(each, (std::vector<Currency>{brl("17,62"), brl("17,62"), brl("17,66")}));
    EXPECT_EQ(paid, pizza);
    EXPECT_EQ(total(tab), Currency());
}

// "Sangria" takes out at most the cash the drawer holds, and never past the
// counter's limit; the message says how much cash the drawer has.
TEST_F(HostileRoads, SangriaTakesOutOnlyTheDrawersCash) {
    ring(kSalad);
    ASSERT_GT(station->receive(zvtest::PayKind::Card), 0);  // card money never is in the drawer
    const Currency inDrawer = drawer();
    ASSERT_EQ(inDrawer, Currency(100));
    const struct {
        const char* name;
        const char* typed;
        const char* said;
        Currency out;  // 0: refused
    } cases[] = {
        {"mais que o caixa", "500,00", "passa do dinheiro que o caixa tem (R$ 100,00)", {}},
        {"além do limite", "5000000", "passa do limite de R$ 999.999,99", {}},
        {"parte do caixa", "60,00", "Sangria de R$ 60,00 registrada", Currency(60)},
        {"o que resta mais um centavo", "40,01", "passa do dinheiro que o caixa tem (R$ 40,00)", {}},
        {"o que resta", "40,00", "Sangria de R$ 40,00 registrada", Currency(40)},
    };
    Currency left = inDrawer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        dialogs.typed = {QStringLiteral("TROCO"), QString::fromLatin1(c.typed)};
        FrmMenu->SpeedSangriaClick();
        EXPECT_TRUE(told().contains(QString::fromUtf8(c.said))) << told().toStdString();
        left -= c.out;
        EXPECT_EQ(drawer(), left);
    }
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from LancBancario where Historico like 'Sangria%'")),
              Currency(100));
}

// The discount allowance is a share of the goods: an advance on a tab does
// not shrink it, and the same amount typed again is not refused. The
// function-key form says which entry it dropped.
TEST_F(HostileRoads, DiscountAllowanceAndTheKeyFormSayWhatTheyDo) {
    // The cashier may grant 5 % of the goods: 3,00 on 60,00.
    t.db->execute(QStringLiteral("update Cad_usu set DescontoPermitido = 5 where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    ring(kPizza);
    ring(kCola);
    ring(kSalad);
    const qint64 tab = table("11");
    chooseTable(tab);
    payInAdvance(button(FrmMenu->mesas, "SpeedComporMesa"), Currency(50));
    const Currency goods = kBoard.at(kPizza) + kBoard.at(kCola) + kBoard.at(kSalad);
    for (const char* round : {"first", "again"}) {
        SCOPED_TRACE(round);
        chooseTable(tab);
        dialogs.shown.clear();
        QTimer::singleShot(0, FrmMenu, [] {
            if (!FrmDesconto || !FrmDesconto->isVisible()) return;
            FrmDesconto->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->setText(QStringLiteral("3,00"));
            FrmDesconto->OKBtnClick();
            if (FrmDesconto->isVisible()) FrmDesconto->CancelBtnClick();
        });
        FrmMenu->SpeedButton7Click();
        EXPECT_EQ(money(QStringLiteral("select DescontoReal from Venda where Codigo = :PAR1"), {{"PAR1", tab}}),
                  Currency(3))
            << told().toStdString();
        EXPECT_EQ(total(tab), goods - Currency(3) - Currency(50));
    }

    // The function-key form: a text that is no number is said, naming the
    // line, and asked again (then 0: no line takes anything).
    FrmMenu->inserirClick();
    QFile(stationPath(QStringLiteral("Troco.txt"))).open(QIODevice::WriteOnly);
    ring(kCola);
    const qint64 sale = current();
    dialogs.typed = {QStringLiteral("dez reais"), QStringLiteral("0")};
    dialogs.shown.clear();
    onPaymentForm([&](Dataset&) {
        auto* two = qobject_cast<TFrmTroco2*>(paymentForm());
        ASSERT_NE(two, nullptr);
        two->FormKeyDown(Qt::Key_F1);
    });
    EXPECT_TRUE(told().contains(QStringLiteral("O valor para CARTAO não é um valor"))) << told().toStdString();
    EXPECT_EQ(lines(sale), (std::map<QString, Currency>{}));
}
