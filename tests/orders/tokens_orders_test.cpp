// Tokens, and open orders deleted or finished in bulk.
#include "orders/open_orders.h"
#include "orders/tokens.h"

#include "support/sale_station.h"

using namespace zv;
using namespace zv::orders;

namespace {

// Reads a number with a decimal comma and serves for quantities as well as prices. The result is
// dereferenced unchecked, so pass only texts that parse.
Currency tokenMoney(const char* text) { return *Currency::parseBR(text); }

// Helpers that set up orders and items directly in the tables and read single columns back as
// text. The order matters for sales that are to be redeemed: order(), then item(), then paid(),
// which derives the total from the items already there.
class OrdersTest : public test::SaleStation {
protected:
    // An order's rows as the token lists read them (its items added after,
    // no payment lines): written past the sale ledger's rules.
    qint64 order(const QString& status, const QString& status2, const char* total) {
        // In force only until this helper returns, so what a test does afterwards, paid()
        // included, is checked against the ledger's rules again.
        const UncheckedWrites straight(*db);
        return db
            ->insert(QStringLiteral("Venda"), {{"Status", status},
                                               {"Status2", status2},
                                               {"Cliente", QStringLiteral("CLIENTE")},
                                               {"Vendedor", QStringLiteral("CAIXA 1")},
                                               {"Data", QDateTime::currentDateTime()},
                                               {"TotalGeral", QVariant::fromValue(tokenMoney(total))}})
            .toLongLong();
    }
    // Returns the item's code. The unit price is always 6,50 and the total follows from it: a
    // quantity of 3 is worth 19,50 and 0,5 is worth 3,25. An empty text is stored as null, not as
    // an empty string.
    qint64 item(qint64 sale, const char* quant, const char* description, const QString& classFiscal = {}) {
        const UncheckedWrites straight(*db);
        return db
            ->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", sale},
                      {"CodigoProduto", QStringLiteral("1")},
                      {"Descricao", QString::fromUtf8(description)},
                      {"Quant", QVariant::fromValue(tokenMoney(quant))},
                      {"ValorUnit", QVariant::fromValue(tokenMoney("6,50"))},
                      {"ValorTotal", QVariant::fromValue(tokenMoney(quant) * tokenMoney("6,50"))},
                      {"ClassFiscal", classFiscal.isEmpty() ? QVariant() : QVariant(classFiscal)}})
            .toLongLong();
    }
    // The order paid as a finish leaves it: its total its items, the whole
    // of it in cash (one transaction, held to the sale ledger's rules).
    void paid(qint64 sale) {
        // The new total and the payment that covers it have to arrive together: between the two
        // statements the sale has a total that nothing pays. The payment reads the total back
        // inside the same transaction, so the two cannot differ.
        Transaction tx(*db);
        db->execute(QStringLiteral("update Venda set TotalGeral = (select sum(ValorTotal) from VendaDados where "
                                   "CodigoVenda = :PAR1) where Codigo = :PAR2"),
                    {{"PAR1", sale}, {"PAR2", sale}});
        db->insert(QStringLiteral("pagamentos"),
                   {{"NumVenda", sale},
                    {"FormaPGTO", QStringLiteral("DINHEIRO")},
                    {"Tipo", QStringLiteral("VISTA")},
                    {"Valor", db->scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"),
                                         {{"PAR1", sale}})}});
        tx.commit();
    }
    // The column name is pasted into the statement because a name cannot be bound as a parameter,
    // so pass only fixed names. A null comes back as an empty string, which the tests read as
    // "never written".
    QString itemText(qint64 item, const char* column) {
        return db
            ->scalar(QStringLiteral("select %1 from VendaDados where CodigoItem = :PAR1")
                         .arg(QString::fromUtf8(column)),
                     {{"PAR1", item}})
            .toString();
    }
    // As itemText(), for the sale's row. A sale that no longer exists gives an empty string too,
    // which the deletion test relies on.
    QString saleText(qint64 sale, const char* column) {
        return db
            ->scalar(
                QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromUtf8(column)),
                {{"PAR1", sale}})
            .toString();
    }
};

// A half goes to the even neighbour: 0,5 gives 0, while 1,5 and 2,5 both give 2. Only the exact
// half is treated so; 2,51 is past it and gives 3.
TEST(TokenCopies, QuantityRoundedHalfToEven) {
    const std::pair<const char*, int> cases[] = {{"3", 3},   {"0,5", 0},  {"1,5", 2}, {"2,5", 2},
                                                 {"0,4", 0}, {"2,51", 3}, {"0", 0}};
    for (const auto& [q, n] : cases) EXPECT_EQ(tokenCopies(tokenMoney(q)), n) << q;
}

// Registering writes the token's fields to each visible item and returns the tickets to print;
// printing is a separate step that passes over tickets without units. The hidden "(IA)" item gets
// neither number nor ticket.
TEST_F(OrdersTest, RegisteringTokensNumbersEveryVisibleItemAndPrintsOneTicketPerItemForItsUnits) {
    const qint64 s = order("Efetuada", {}, "0");
    const qint64 three = item(s, "3", "CHOPP");
    const qint64 half = item(s, "0,5", "PORÇÃO");
    const qint64 hidden = item(s, "1", "BORDA", "(IA)");
    // A counter stands in for the number source to make the numbers predictable: the chopp gets 41
    // and the half portion 42. The source is told the highest number wanted.
    std::uint64_t next = 41;
    const std::vector<TokenTicket> tickets = registerTokens(*db, s, [&](std::uint64_t bound) {
        EXPECT_EQ(bound, 99999u);
        return next++;
    });
    ASSERT_EQ(tickets.size(), 2u);
    EXPECT_EQ(tickets[0].number, "41");
    EXPECT_EQ(tickets[0].description, "CHOPP");
    EXPECT_EQ(tickets[0].units, 3);
    EXPECT_EQ(tickets[0].unitPrice, tokenMoney("6,50"));
    EXPECT_EQ(tickets[0].seller, "CAIXA 1");
    EXPECT_EQ(tickets[0].customer, "CLIENTE");
    EXPECT_EQ(tickets[1].units, 0);  // numbered, never printed
    EXPECT_EQ(itemText(three, "Tipo"), "Ficha");
    EXPECT_EQ(itemText(three, "NumFicha"), "41");
    EXPECT_EQ(itemText(three, "StatusFicha"), "Ativo");
    EXPECT_EQ(itemText(half, "NumFicha"), "42");
    EXPECT_TRUE(itemText(hidden, "Tipo").isEmpty());

    QStringList printed;
    // The callback runs once for the chopp, not three times, and not at all for the half portion,
    // whose units round to 0 although it holds number 42.
    printTokenTickets(tickets, [&](const TokenTicket& t) { printed << t.number + t.description; });
    EXPECT_EQ(printed, QStringList{"41CHOPP"});  // one paper for its three units

    // Printing only writes nothing and carries no number.
    const qint64 other = order("Efetuada", {}, "0");
    const qint64 plain = item(other, "1,5", "ÁGUA");
    const std::vector<TokenTicket> only = tokenTickets(*db, other);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_TRUE(only[0].number.isEmpty());
    EXPECT_EQ(only[0].units, 2);
    EXPECT_TRUE(itemText(plain, "Tipo").isEmpty());
}

// The flag of loadTokens() picks active tokens when true and redeemed ones when false, and its
// result says whether a row was found. Redeeming moves token 7 from the first list to the second,
// while 8 stays out of the redeemed list.
TEST_F(OrdersTest, TokenListSearchAndRedeem) {
    const qint64 s = order("Faturada", {}, "0");
    const qint64 a = item(s, "1", "CHOPP");
    const qint64 b = item(s, "1", "REFRI");
    paid(s);
    std::uint64_t n = 7;
    registerTokens(*db, s, [&](std::uint64_t) { return n++; });
    Dataset list(db);
    EXPECT_TRUE(loadTokens(list, true));
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_TRUE(loadTokens(list, true, QStringLiteral("8")));
    EXPECT_EQ(list["CodigoItem"].asInt64(), b);
    EXPECT_TRUE(redeemToken(*db, a));
    EXPECT_FALSE(redeemToken(*db, a));  // once only
    EXPECT_FALSE(loadTokens(list, true, QStringLiteral("7")));
    EXPECT_TRUE(loadTokens(list, false, QStringLiteral("7")));
    EXPECT_FALSE(loadTokens(list, false, QStringLiteral("8")));
}

// An item's one paper token is redeemed once, for all its units; an item
// of no whole unit (numbered, never printed) is redeemed once too.
TEST_F(OrdersTest, AnItemsTokenIsRedeemedOnceForAllItsUnits) {
    // The units here differ from the copies tested above in one point: 0,5 counts as one unit to
    // redeem, although it gives no printed copy. Otherwise such an item could never be closed.
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"1,5", 2}, {"1", 1}, {"0,5", 1}};
    for (const auto& [quant, units] : cases) {
        SCOPED_TRACE(quant);
        const qint64 s = order("Faturada", {}, "0");
        const qint64 it = item(s, quant, "CHOPP");
        paid(s);
        registerTokens(*db, s);
        EXPECT_EQ(tokenUnits(tokenMoney(quant)), units);
        EXPECT_TRUE(redeemToken(*db, it));
        // All units are booked by the first call. The second is refused and must leave the figure
        // as it is, not add to it.
        EXPECT_EQ(itemText(it, "FichasBaixadas"), QString::number(units));
        EXPECT_EQ(itemText(it, "StatusFicha"), "Concluido");
        EXPECT_FALSE(redeemToken(*db, it));
        EXPECT_EQ(itemText(it, "FichasBaixadas"), QString::number(units));
    }
    EXPECT_FALSE(redeemToken(*db, 999999));  // no such item
}

// The two rights are separate. Unlocking the grid takes an administrator who also has the grid
// right, so the first user below, an administrator without it, is refused. Approving a deletion
// asks only for the deletion right, which the last user has as a plain operator. An empty or
// unknown password grants nothing.
TEST_F(OrdersTest, RightsToUnlockAndToDelete) {
    addUser(QStringLiteral("chefe"), QStringLiteral("777"), true, QStringLiteral("Administrador"),
            QStringLiteral("Sim"), QStringLiteral("Não"));
    addUser(QStringLiteral("garcom"), QStringLiteral("555"), true, QStringLiteral("Operador"),
            QStringLiteral("Não"));
    addUser(QStringLiteral("ajudante"), QStringLiteral("333"), true, QStringLiteral("Operador"),
            QStringLiteral("Sim"));
    EXPECT_TRUE(
        unlocksSalesGrid(*db, QStringLiteral("4321")));  // gerente: administrator with IndicesParcelas
    EXPECT_FALSE(unlocksSalesGrid(*db, QStringLiteral("777")));
    EXPECT_FALSE(unlocksSalesGrid(*db, QStringLiteral("1234")));
    EXPECT_FALSE(unlocksSalesGrid(*db, QString()));
    EXPECT_TRUE(approvesDeletion(*db, QStringLiteral("333")));  // need not be an administrator
    EXPECT_FALSE(approvesDeletion(*db, QStringLiteral("555")));
    EXPECT_FALSE(approvesDeletion(*db, QStringLiteral("errada")));
    UserRecord u;
    u.excluirLimpar = QStringLiteral("Não");
    EXPECT_FALSE(mayDeleteOrders(u));
    u.excluirLimpar = QStringLiteral("Sim");
    EXPECT_TRUE(mayDeleteOrders(u));

    const qint64 t = order("Aberta", QStringLiteral("Mesa"), "10");
    item(t, "1", "X");
    deleteOrder(*db, t);
    EXPECT_TRUE(saleText(t, "Codigo").isEmpty());
    // No item stays behind without its sale.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"), {{"PAR1", t}}), 0);
}

// Four open orders: two unpaid deliveries, one delivery with a payment already entered, and a
// pickup. The first two are finished, the third is skipped, and the pickup counts as neither
// because it is not in the list of deliveries.
TEST_F(OrdersTest, FinishingAllDeliveriesPaysEachInCash) {
    const qint64 a = order("Aberta", QStringLiteral("Entrega"), "30,00");
    const qint64 b = order("Aberta", QStringLiteral("Entrega"), "45,50");
    // Within this test the name hides the fixture's paid() helper.
    const qint64 paid = order("Aberta", QStringLiteral("Entrega"), "12,00");
    const qint64 pickup = order("Aberta", QStringLiteral("Balcão"), "9,00");
    // Each order holds goods worth its total: what it owes.
    for (const auto& [code, total] :
         {std::pair{a, "30,00"}, std::pair{b, "45,50"}, std::pair{paid, "12,00"}, std::pair{pickup, "9,00"}})
        db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", code},
                                                  {"CodigoProduto", QStringLiteral("1")},
                                                  {"Descricao", QStringLiteral("PEDIDO")},
                                                  {"Quant", QVariant::fromValue(tokenMoney("1"))},
                                                  {"ValorUnit", QVariant::fromValue(tokenMoney(total))},
                                                  {"ValorTotal", QVariant::fromValue(tokenMoney(total))}});
    // Gives this order 10 in cash against a total of 12. An order with a payment begun is left for
    // someone to finish by hand, so it must stay open.
    createPaymentRows(*db, paid);
    db->execute(
        QStringLiteral("update pagamentos set valor = 10 where numvenda = :PAR1 and formapgto = 'DINHEIRO'"),
        {{"PAR1", paid}});
    const qint64 historyBefore = count(QStringLiteral("select count(*) from HistoricoSistema"));
    const FinishOutcome out = finishAll(*db, PlaceList::Deliveries, QStringLiteral("caixa"));
    EXPECT_EQ(out.finished, 2);
    EXPECT_EQ(out.skipped, 1);
    // A line for each order looked at, and the finish's line for each one
    // finished.
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema")) - historyBefore, 3 + 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico like :P"),
                    {{"P", QStringLiteral("%INSERIU A VENDA N%")}}),
              2);
    for (const auto& [code, total] : {std::pair{a, "30,00"}, std::pair{b, "45,50"}}) {
        EXPECT_EQ(saleText(code, "Status"), "Faturada");
        EXPECT_EQ(saleText(code, "FormaPGTO"), "DINHEIRO");
        EXPECT_TRUE(saleText(code, "Status2").isEmpty());
        // The value comes back in whatever type the database driver uses for decimals, so it is
        // turned into Currency before it is compared.
        EXPECT_EQ(Dialect::normalize(
                      db->scalar(QStringLiteral("select valor from pagamentos where numvenda = :PAR1 "
                                                "and formapgto = 'DINHEIRO'"),
                                 {{"PAR1", code}}),
                      FieldKind::Decimal)
                      .value<Currency>(),
                  tokenMoney(total));
    }
    EXPECT_EQ(saleText(paid, "Status"), "Aberta");
    EXPECT_EQ(saleText(pickup, "Status"), "Aberta");
    Dataset list(db);
    loadPlaceList(list, PlaceList::Deliveries);
    // Only the skipped order remains: the finished ones have lost their Status2 and the pickup
    // never belonged to this list.
    EXPECT_EQ(list.recordCount(), 1);
}

}  // namespace
