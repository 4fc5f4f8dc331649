// A cent is money like any other, on SQLite and on PostgreSQL, through the
// real screens: a sale of R$ 0,01 received in cash, by card and by PIX, a
// card line of 24,99 beside 0,01 in cash on a sale of 25,00 (typed, or the
// cent put on the cash line by "Somar"), and deliveries and pickups whose
// cash line takes the last cent at "Finalizar todas", or that come to a cent. Each line that holds a cent
// gets its receipt and bank credit, the drawer takes the cash, and the
// expected money is the case's own count from the price board; every case
// ends with the accounting check.
#include <QSqlQuery>

#include "screen_roads.h"

using namespace zvtest;

namespace {

const QString kCandy = QStringLiteral("BALA DE GOMA");
const QString kGuarana = QStringLiteral("GUARANÁ LATA 350ML");
const Currency kCandyPrice = Currency::fromRaw(100);  // R$ 0,01 on the board

class CentRoads : public ScreenRoads {
protected:
    // A product of one cent beside the shop's.
    void prepareShop() override {
        ColumnValues v{{"Codigo", 90},
                       {"CodBarras", QStringLiteral("7890000000017")},
                       {"Descricao", kCandy},
                       {"TipoProduto", QStringLiteral("Produto")},
                       {"Grupo", QStringLiteral("DIVERSOS")},
                       {"SubGrupo", QStringLiteral("DOCES")},
                       {"Endereco", QStringLiteral("P1")},
                       {"UN", QStringLiteral("UN")},
                       {"PrecoVendaVarR", QVariant::fromValue(kCandyPrice)},
                       {"PrecoVendaR", QVariant::fromValue(kCandyPrice)},
                       {"PrecoCustoR", QVariant::fromValue(Currency())},
                       {"QtdEstoque", QVariant::fromValue(Currency(100))},
                       {"QuantFilial01", QVariant::fromValue(Currency(100))},
                       {"QuantCD", QVariant::fromValue(Currency())},
                       {"ICMS", 0.0}};
        for (int i = 2; i <= 10; ++i)
            v.emplace_back(QStringLiteral("QuantFilial%1").arg(i, 2, 10, QLatin1Char('0')),
                           QVariant::fromValue(Currency()));
        t.db->insert(QStringLiteral("Cad_prod"), v);
    }

    // Method -> amount of what `sql` lists for the sale (method, value).
    std::map<QString, Currency> byMethod(const QString& sql, const Params& p) {
        QSqlQuery q = t.db->run(sql, p);
        std::map<QString, Currency> out;
        while (q.next()) out[q.value(0).toString()] += Dialect::normalize(q.value(1), FieldKind::Decimal).value<Currency>();
        return out;
    }
    // The receipts of the sale's cash-side lines.
    std::map<QString, Currency> receipts(qint64 sale) {
        return byMethod(QStringLiteral("select Portador, Valor from ContasReceber where NumDocumento = :PAR1 and "
                                       "PlanoContas = 'RECEBIMENTO DE CONTAS' order by Codigo"),
                        {{"PAR1", QString::number(sale)}});
    }
    // The bank credits of the sale.
    std::map<QString, Currency> bank(qint64 sale) {
        return byMethod(QStringLiteral("select Especie, Valor from LancBancario where Historico like :PAR1 order by "
                                       "Codigo"),
                        {{"PAR1", QStringLiteral("VENDA NÚM.: %1 - %").arg(sale)}});
    }
    Currency change(qint64 sale) {
        return money(QStringLiteral("select TrocoDado from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    }

    // The sale finished with `paid` as its lines, each with its receipt and
    // bank credit, its total `owed`, the drawer `cash` more than before.
    void expectBooked(qint64 sale, Currency owed, const std::map<QString, Currency>& paid, Currency cashBefore) {
        EXPECT_EQ(status(sale), QStringLiteral("Faturada")) << told().toStdString();
        EXPECT_EQ(total(sale), owed);
        EXPECT_EQ(lines(sale), paid);
        EXPECT_EQ(receipts(sale), paid);
        EXPECT_EQ(bank(sale), paid);
        const auto cash = paid.find(QStringLiteral("DINHEIRO"));
        EXPECT_EQ(drawer(), cashBefore + (cash == paid.end() ? Currency() : cash->second));
        EXPECT_BOOKS_BALANCE(*t.db);
    }
};

// A sale of 0,01 is received: in cash (the cash line left empty takes it,
// or typed, or with change), by card, and by PIX once its charge of a cent
// is paid.
TEST_F(CentRoads, ASaleOfACentIsReceivedInEveryMethod) {
    const Currency cent = kCandyPrice;
    struct Case {
        const char* name;
        std::function<void(qint64 sale, Dataset& lines)> pay;
        std::map<QString, Currency> paid;
        Currency change;
    };
    const Case cases[] = {
        {"dinheiro: a linha vazia recebe o total", [](qint64, Dataset&) {}, {{"DINHEIRO", cent}}, {}},
        {"dinheiro digitado",
         [&](qint64, Dataset& l) { StationDriver::typeLine(l, QStringLiteral("DINHEIRO"), cent); },
         {{"DINHEIRO", cent}},
         {}},
        {"dinheiro com troco",
         [&](qint64, Dataset& l) { StationDriver::typeLine(l, QStringLiteral("DINHEIRO"), Currency(1)); },
         {{"DINHEIRO", cent}},
         Currency(1) - cent},
        {"cartão", [&](qint64, Dataset& l) { StationDriver::typeLine(l, QStringLiteral("CARTAO"), cent); },
         {{"CARTAO", cent}},
         {}},
        {"PIX com a cobrança de um centavo paga",
         [&](qint64 sale, Dataset& l) {
             pixCharge(sale, cent, "CONCLUIDA");
             StationDriver::typeLine(l, QStringLiteral("PIX"), cent);
         },
         {{"PIX", cent}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrmMenu->inserirClick();
        ring(kCandy);
        const qint64 sale = current();
        ASSERT_EQ(total(sale), cent);
        const Currency cashBefore = drawer();
        dialogs.shown.clear();
        EXPECT_EQ(station->receive([&](Dataset& l, Currency) { c.pay(sale, l); }), sale) << told().toStdString();
        EXPECT_FALSE(told().contains(QStringLiteral("Faltam"))) << told().toStdString();
        expectBooked(sale, cent, c.paid, cashBefore);
        EXPECT_EQ(change(sale), c.change);
    }
}

// CARTAO 24,99 and DINHEIRO 0,01 pay a sale of 25,00: typed so, or the card
// alone and "Somar", which puts the missing cent on the cash line.
TEST_F(CentRoads, ACardLineBesideACentOfCashPaysTheSale) {
    const Currency owed = kBoard.at(kCola) * Currency(2) + kBoard.at(kGuarana) * Currency(2);
    const Currency card = owed - kCandyPrice;
    struct Case {
        const char* name;
        bool sum;  // the cash line left empty, "Somar" pressed
        Currency change;
    };
    const Case cases[] = {{"os dois digitados", false, {}}, {"o cartão e \"Somar\"", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrmMenu->inserirClick();
        ring(kCola, 2);
        ring(kGuarana, 2);
        const qint64 sale = current();
        ASSERT_EQ(total(sale), owed);
        const Currency cashBefore = drawer();
        dialogs.shown.clear();
        EXPECT_EQ(station->receive([&](Dataset& l, Currency) {
                      StationDriver::typeLine(l, QStringLiteral("CARTAO"), card);
                      if (!c.sum) {
                          StationDriver::typeLine(l, QStringLiteral("DINHEIRO"), kCandyPrice);
                          return;
                      }
                      FrmTroco->BitBtn2Click();
                      ASSERT_TRUE(l.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
                      EXPECT_EQ(l["Valor"].asCurrency(), kCandyPrice);
                  }),
                  sale)
            << told().toStdString();
        EXPECT_FALSE(told().contains(QStringLiteral("Faltam"))) << told().toStdString();
        expectBooked(sale, owed, {{QStringLiteral("CARTAO"), card}, {QStringLiteral("DINHEIRO"), kCandyPrice}},
                     cashBefore);
        EXPECT_EQ(change(sale), c.change);
    }
}

// "Finalizar todas" of the deliveries and pickups, the cash line taking
// what is left: a cent beside a PIX payment of all but a cent; a delivery
// and a pickup of one cent in cash, and a delivery paid by a PIX charge of
// a cent. Each line of a cent gets its receipt and bank credit.
TEST_F(CentRoads, OrdersFinishWithALineOfACent) {
    const Currency salad = kBoard.at(kSalad), cent = kCandyPrice;
    struct Case {
        const char* name;
        PlaceList place;
        QString product;
        std::function<void(qint64 code)> before;
        std::map<QString, Currency> paid;
    };
    const Case cases[] = {
        {"entrega paga em PIX menos um centavo", PlaceList::Deliveries, kSalad,
         [&](qint64 code) { pixCharge(code, salad - cent, "CONCLUIDA"); },
         {{QStringLiteral("PIX"), salad - cent}, {QStringLiteral("DINHEIRO"), cent}}},
        {"entrega de um centavo", PlaceList::Deliveries, kCandy, {}, {{QStringLiteral("DINHEIRO"), cent}}},
        {"entrega de um centavo paga em PIX", PlaceList::Deliveries, kCandy,
         [&](qint64 code) { pixCharge(code, cent, "CONCLUIDA"); }, {{QStringLiteral("PIX"), cent}}},
        {"retirada de um centavo", PlaceList::Pickups, kCandy, {}, {{QStringLiteral("DINHEIRO"), cent}}},
    };
    std::map<const Case*, qint64> codes;
    for (const Case& c : cases) codes[&c] = order(c.place, {c.product});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before(codes[&c]);
    }
    const Currency cashBefore = drawer();
    finishAllOnBothPages();
    EXPECT_FALSE(told().contains(QStringLiteral("ficou em aberto"))) << told().toStdString();
    Currency cash;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 code = codes[&c];
        EXPECT_EQ(status(code), QStringLiteral("Faturada"));
        EXPECT_EQ(total(code), kBoard.count(c.product) ? kBoard.at(c.product) : cent);
        EXPECT_EQ(lines(code), c.paid);
        EXPECT_EQ(receipts(code), c.paid);
        EXPECT_EQ(bank(code), c.paid);
        const auto inCash = c.paid.find(QStringLiteral("DINHEIRO"));
        if (inCash != c.paid.end()) cash += inCash->second;
    }
    EXPECT_EQ(drawer(), cashBefore + cash);
}

}  // namespace
