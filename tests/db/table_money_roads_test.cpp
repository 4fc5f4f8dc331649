// The money of tables, tabs and counter sales as a cashier moves it at the
// screen, on SQLite and on PostgreSQL: the service charge of a bill, the
// receipt of a table by product with its charge and its discount, items
// deleted from a sale that holds paid or payable money, discounts against
// what was paid in advance, amounts typed below a cent. Every case is paid
// exactly what the price board says (its own count: goods, the rate of the
// goods, the discount), or refused with its message and nothing written;
// every test ends with the accounting check.
#include <QLineEdit>
#include <QtTest/QTest>

#include "payment/frm_desconto.h"
#include "screen_roads.h"
#include "station/station_settings.h"
#include "ui_frm_menu.h"

using namespace zvtest;

namespace {

class TableMoneyRoads : public ScreenRoads {
protected:
    // What the lines of the sales `sales` hold, every method together.
    Currency paid(const std::vector<qint64>& sales) {
        Currency sum;
        for (qint64 s : sales)
            for (const auto& [method, value] : lines(s)) sum += value;
        return sum;
    }
    Currency charges(qint64 sale) {
        return money(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1 and "
                                    "Descricao = 'TAXA DE SERVICOS'"),
                     {{"PAR1", sale}});
    }
    qint64 chargeItems(qint64 sale) {
        return t.db
            ->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and Descricao = "
                                    "'TAXA DE SERVICOS'"),
                     {{"PAR1", sale}})
            .toLongLong();
    }
    Currency discount(qint64 sale) {
        return money(QStringLiteral("select DescontoReal from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    }
    qint64 items(qint64 sale) {
        return t.db->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", sale}})
            .toLongLong();
    }

    // "[F3] Fechar mesa / comanda" on the table, with `rate` typed (none:
    // no charge).
    void bill(qint64 table, const char* rate) {
        chooseTable(table);
        Answering answers(dialogs);
        if (!*rate) answers.answers[QStringLiteral("Deseja incluir taxa de serviço?")] = DialogButton::Cancel;
        dialogs.typed = {QString::fromLatin1(rate)};
        button(FrmMenu->mesas, "FecharMesa")->click();
        dialogs.typed.clear();
    }
    // "Reabrir Mesa", the charge kept or dropped.
    void reopen(qint64 table, bool dropCharge) {
        chooseTable(table);
        Answering answers(dialogs);
        if (!dropCharge)
            answers.answers[QStringLiteral("Deseja excluir a taxa de serviços")] = DialogButton::Cancel;
        button(FrmMenu->mesas, "SpeedButton43")->click();
    }
    // The table's F7, its payment form finished in cash.
    void receiveTable(qint64 table) {
        chooseTable(table);
        ASSERT_TRUE(onPaymentForm([](Dataset&) { finishForm(); },
                                  [&] { QTest::mouseClick(ui().Salvar, Qt::LeftButton); }))
            << told().toStdString();
        EXPECT_EQ(status(table), QStringLiteral("Faturada")) << told().toStdString();
    }

    // A receipt by product of the table: each of `products` moved whole,
    // the receipt's own service charge at `rate` (none when empty), then
    // received in cash, or cancelled. The receipt's code.
    qint64 receipt(qint64 table, const QStringList& products, const char* rate, bool cancel = false) {
        chooseTable(table);
        qint64 code = 0;
        test::ModalOperator op;
        op.expect("TFrmParcial", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmParcial*>(w);
            for (const QString& p : products) {
                ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), p)) << p.toStdString();
                dialogs.typed = {plainQuantity(DM1->VendaDados["Quant"].asCurrency())};
                dialog->Button1Click();
            }
            if (*rate) {
                dialogs.typed = {QString::fromLatin1(rate)};
                dialog->Button4Click();
            }
            dialogs.typed.clear();
            code = DM1->Database
                       ->scalar(QStringLiteral("select max(Codigo) from Venda where Mesa = (select Mesa from Venda "
                                               "where Codigo = :PAR1) and Codigo <> :PAR2"),
                                {{"PAR1", table}, {"PAR2", table}})
                       .toLongLong();
            if (cancel)
                dialog->CancelamentoClick();
            else
                dialog->Button2Click();
        });
        if (!cancel) op.expect("TFrmTroco", [](QWidget*) { finishForm(); });
        FrmMenu->SpeedButton25Click();
        return code;
    }
    // A new sale of a pizza and two colas (65,90), sent to the table numbered
    // `number`. The table's sale.
    qint64 pizzaAndColasOnTable(int number) {
        FrmMenu->inserirClick();
        ring(kPizza);
        station->addItem(barcode(kCola), 2);
        return table(std::to_string(number).c_str());
    }
    // "Desconto administrativo" of `amount` on the current sale.
    void adminDiscount(const char* amount) {
        FrmMenu->Button14Click();
        ASSERT_TRUE(FrmDesconto && FrmDesconto->isVisible());
        FrmDesconto->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->setText(QString::fromLatin1(amount));
        FrmDesconto->OKBtnClick();
        if (FrmDesconto->isVisible()) FrmDesconto->CancelBtnClick();
    }
};

const Currency kTableGoods = kBoard.at(kPizza) + kBoard.at(kCola) * Currency(2);  // 65,90

}  // namespace

// A table's service charge is the rate of the goods still to pay, taken
// once: billed and received by product, billed again after a reopening, a
// receipt cancelled with or without a charge of its own. Each table of a
// pizza and two cokes is paid its goods and 10 % of them (6,59) exactly, or
// its goods alone when it never had a charge; no charge comes back to a
// table as an item.
TEST_F(TableMoneyRoads, TheServiceChargeIsTheRateOfTheGoodsOnce) {
    const Currency charge = brl("6,59");  // 10 % of 65,90, to the cent
    struct Case {
        const char* name;
        std::function<std::vector<qint64>(qint64 table)> walk;  // the receipts it made
        Currency paid;
        qint64 chargeRows;  // on the table once paid
    };
    const Case cases[] = {
        {"conta a 10 %, a pizza recebida por produto com 10 % próprio",
         [&](qint64 table) {
             bill(table, "10");
             const qint64 part = receipt(table, {kPizza}, "10");
             EXPECT_EQ(paid({part}), kBoard.at(kPizza) + brl("5,29"));
             return std::vector<qint64>{part};
         },
         kTableGoods + charge, 1},
        {"conta a 10 %, a pizza recebida por produto sem taxa própria",
         [&](qint64 table) {
             bill(table, "10");
             const qint64 part = receipt(table, {kPizza}, "");
             EXPECT_EQ(paid({part}), kBoard.at(kPizza) + brl("5,29")) << "the pizza's part of the charge";
             return std::vector<qint64>{part};
         },
         kTableGoods + charge, 1},
        {"conta a 10 %, reaberta com a taxa e fechada de novo a 10 %",
         [&](qint64 table) {
             bill(table, "10");
             reopen(table, false);
             bill(table, "10");
             EXPECT_EQ(charges(table), charge);
             return std::vector<qint64>{};
         },
         kTableGoods + charge, 1},
        {"conta a 10 %, recebimento com taxa própria cancelado",
         [&](qint64 table) {
             bill(table, "10");
             receipt(table, {kPizza}, "10", true);
             EXPECT_EQ(charges(table), charge);
             return std::vector<qint64>{};
         },
         kTableGoods + charge, 1},
        {"mesa sem taxa, recebimento com taxa própria cancelado",
         [&](qint64 table) {
             receipt(table, {kPizza}, "10", true);
             EXPECT_EQ(chargeItems(table), 0) << "the receipt's charge is no item of the table";
             return std::vector<qint64>{};
         },
         kTableGoods, 0},
        {"conta a 10 %, todos os produtos recebidos por produto",
         [&](qint64 table) {
             bill(table, "10");
             const qint64 part = receipt(table, {kPizza, kCola}, "");
             EXPECT_EQ(items(table), 0) << "no charge of nothing is left on the table";
             return std::vector<qint64>{part};
         },
         kTableGoods + charge, 0},
    };
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 tab = pizzaAndColasOnTable(number++);
        std::vector<qint64> sales = c.walk(tab);
        if (items(tab) > 0) receiveTable(tab);
        sales.push_back(tab);
        EXPECT_EQ(paid(sales), c.paid) << told().toStdString();
        EXPECT_EQ(chargeItems(tab), c.chargeRows);
        EXPECT_BOOKS_BALANCE(*t.db);
    }
}

// A table's money discount goes with its goods to a receipt by product,
// each part its share in cents: nothing of it stays on a table whose goods
// went, and the table and its receipts are granted it once.
TEST_F(TableMoneyRoads, ATablesDiscountGoesWithItsGoods) {
    const Currency off = brl("10,00");
    struct Case {
        const char* name;
        QStringList moved;
        Currency receiptPaid;  // its goods less its share of 10,00
    };
    const Case cases[] = {
        {"todos os produtos num recebimento", {kPizza, kCola}, kTableGoods - off},
        // 10,00 × 52,90 / 65,90 = 8,027...: 8,03 with the pizza.
        {"a pizza num recebimento", {kPizza}, kBoard.at(kPizza) - brl("8,03")},
    };
    int number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 tab = pizzaAndColasOnTable(number++);
        chooseTable(tab);
        adminDiscount("10,00");
        ASSERT_EQ(discount(tab), off) << told().toStdString();
        const qint64 part = receipt(tab, c.moved, "");
        EXPECT_EQ(paid({part}), c.receiptPaid) << told().toStdString();
        if (items(tab) > 0)
            receiveTable(tab);
        else
            EXPECT_EQ(discount(tab), Currency()) << "no discount stays on the empty table";
        EXPECT_EQ(paid({part, tab}), kTableGoods - off);
        EXPECT_BOOKS_BALANCE(*t.db);
    }
}

// What a sale holds, or may come to hold, stays covered by its goods: an
// item is not deleted below a tab's paid PIX or advance (its last item
// included) nor from a counter sale with a PIX charge open, an
// administrative discount below a paid advance is refused in the dialog,
// an amount below a cent is refused where it is typed. Each refusal says
// what to do and leaves the sale as it was; the sale is then received for
// its goods less what was paid.
TEST_F(TableMoneyRoads, WhatASaleHoldsStaysCoveredByItsGoods) {
    const Currency pizza = kBoard.at(kPizza), cola = kBoard.at(kCola), salad = kBoard.at(kSalad);
    struct Case {
        const char* name;
        QStringList products;
        bool tab;
        std::function<void(qint64 sale)> before;  // what was paid on it
        std::function<void()> change;             // on the current sale, the pizza or salad current
        const char* said;
        Currency goods;  // what it still holds afterwards
    };
    const Case cases[] = {
        {"pizza excluída da comanda com PIX de 52,90 pago",
         {kPizza, kCola, kCola},
         true,
         [&](qint64 sale) { pixCharge(sale, pizza, "CONCLUIDA"); },
         [&] {
             selectItem(kPizza);
             FrmMenu->OKClick();
         },
         "em cobrança PIX (paga ou em aberto)",
         pizza + cola * Currency(2)},
        {"único item excluído da comanda com adiantamento",
         {kPizza},
         true,
         [&](qint64 sale) {
             chooseTable(sale);
             payInAdvance(button(FrmMenu->mesas, "SpeedComporMesa"), Currency(20));
         },
         [&] {
             selectItem(kPizza);
             FrmMenu->OKClick();
         },
         "pagos em adiantamento",
         pizza},
        {"desconto administrativo abaixo do adiantamento pago",
         {kPizza, kCola},
         true,
         [&](qint64 sale) {
             chooseTable(sale);
             payInAdvance(button(FrmMenu->mesas, "SpeedComporMesa"), Currency(55));
         },
         [&] { adminDiscount("10,00"); },
         "digite no máximo R$ 4,40",
         pizza + cola},
        {"Mudar valor total 0,004",
         {kSalad},
         false,
         {},
         [&] {
             selectItem(kSalad);
             prompt = {QStringLiteral("0,004")};
             FrmMenu->Mudarvalortotalquantautomatica1Click();
         },
         "O valor total do item (0,004) tem mais de duas casas decimais",
         salad},
        // Last: the sale with its charge open stays the current one.
        {"item excluído da venda de balcão com cobrança PIX em aberto",
         {kSalad},
         false,
         [&](qint64 sale) { pixCharge(sale, salad, "ATIVA"); },
         [&] {
             selectItem(kSalad);
             FrmMenu->OKClick();
         },
         "cancele a cobrança pelo PIX",
         salad},
    };
    int number = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrmMenu->inserirClick();
        for (const QString& p : c.products) ring(p);
        const qint64 sale = c.tab ? table(std::to_string(number++).c_str()) : current();
        if (c.before) c.before(sale);
        if (c.tab) chooseTable(sale);
        const Currency advance = tabAdvances(*t.db, sale);
        dialogs.shown.clear();
        c.change();
        EXPECT_TRUE(told().contains(QString::fromUtf8(c.said))) << told().toStdString();
        EXPECT_EQ(money(QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                        {{"PAR1", sale}}),
                  c.goods);
        EXPECT_EQ(discount(sale), Currency());
        // Received: its goods less the advance, the PIX paid counted.
        const Currency pixPaid = pix::PixChargeStore(*t.db).confirmedOfSale(sale);
        if (pixPaid.isZero() && !pix::PixChargeStore(*t.db).pendingOfSale(sale)) {
            if (c.tab) chooseTable(sale);
            EXPECT_TRUE(onPaymentForm([](Dataset&) { finishForm(); },
                                      [&] { QTest::mouseClick(ui().Salvar, Qt::LeftButton); }))
                << told().toStdString();
            EXPECT_EQ(paid({sale}), c.goods - advance);
        }
        EXPECT_BOOKS_BALANCE(*t.db);
    }
}

// The discount of a counter sale goes with its only item deleted: the next
// item rung up is taken at its price, and the sale is paid that.
TEST_F(TableMoneyRoads, ADiscountGoesWithTheOnlyItemDeleted) {
    station::writeFlag(QStringLiteral("PE.tvk"));  // items of a discounted sale may be deleted
    ring(kSalad);
    const qint64 sale = current();
    adminDiscount("10,00");
    ASSERT_EQ(discount(sale), Currency(10)) << told().toStdString();
    selectItem(kSalad);
    FrmMenu->OKClick();
    ASSERT_EQ(items(sale), 0) << told().toStdString();
    EXPECT_EQ(discount(sale), Currency());
    dialogs.shown.clear();
    ring(kCola);
    EXPECT_EQ(items(sale), 1) << told().toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << told().toStdString();
    ASSERT_EQ(station->receive(PayKind::Cash), sale) << told().toStdString();
    EXPECT_EQ(paid({sale}), kBoard.at(kCola));
}

// The item of a counter sale with an open PIX charge stays when it is
// deleted; the charge then paid pays the sale its goods by PIX, and nothing
// more: no sale is left at 0,00 holding a payment.
TEST_F(TableMoneyRoads, AnItemUnderAnOpenPixChargeStaysAndThePaidChargePaysItsGoods) {
    const Currency salad = kBoard.at(kSalad);
    ring(kSalad);
    const qint64 sale = current();
    pixCharge(sale, salad, "ATIVA");
    selectItem(kSalad);
    dialogs.shown.clear();
    FrmMenu->OKClick();
    EXPECT_TRUE(told().contains(QStringLiteral("cancele a cobrança pelo PIX"))) << told().toStdString();
    EXPECT_EQ(items(sale), 1);
    EXPECT_EQ(total(sale), salad);
    // The provider says the charge was paid.
    pix::PixChargeStore(*t.db).update(QStringLiteral("TX%1ATIVA").arg(sale), QStringLiteral("CONCLUIDA"),
                                      QStringLiteral("E2E%1").arg(sale), {}, {});
    EXPECT_EQ(pix::PixChargeStore(*t.db).confirmedOfSale(sale), salad);
    EXPECT_BOOKS_BALANCE(*t.db);
    dialogs.shown.clear();
    ASSERT_EQ(station->receive([&](Dataset& l, Currency) { StationDriver::typeLine(l, QStringLiteral("PIX"), salad); }),
              sale)
        << told().toStdString();
    EXPECT_EQ(status(sale), QStringLiteral("Faturada"));
    EXPECT_EQ(total(sale), salad);
    EXPECT_EQ(lines(sale), (std::map<QString, Currency>{{QStringLiteral("PIX"), salad}}));
}
