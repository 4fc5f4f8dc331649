// Pickups and deliveries, and the customer of a sale, below the screens:
// the change of a delivery, the registration's columns, the lists, the
// waiting colours, the courier, the tick, deleting and finishing while other
// stations act on the same orders, the customer search, the credit and the
// neighbourhood fee, the quick registration's checks and the sales history.
#include "orders/deliveries.h"
#include "orders/customers.h"
#include "orders/tables.h"

#include "support/sale_station.h"

using namespace zv;
using namespace zv::orders;

namespace {

// Takes Brazilian notation, as in "1.250,50". The parsed result is dereferenced without a check,
// so the text must be a valid amount.
Currency money(const char* text) { return *Currency::parseBR(text); }

// A text with a NUL character between `before` and `after`.
QString withNul(const char* before, const char* after) {
    // The halves are decoded apart because a C string ends at its first NUL: a single literal
    // holding one would lose everything after it.
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}

// Builds orders the way a station does, a counter sale first and its registration as pickup or
// delivery second, so the tests can read the columns written at either step.
class DeliveriesTest : public test::SaleStation {
protected:
    // A counter sale of `total` with one item.
    qint64 counterSale(const char* total) {
        // The sale starts as "Efetuada", which is not an open order: it appears in neither list
        // until registerPlace changes its status. Its single item carries the full total.
        const qint64 sale = addSale(QStringLiteral("Efetuada"), QDateTime::currentDateTime(), money(total));
        addItem(sale, QStringLiteral("PIZZA"), Currency(1), money(total));
        return sale;
    }
    // Leaves the change unset, so orders made here have nothing typed for payment. Tests that
    // depend on the time or the order of the list pass their own now.
    qint64 registered(PlaceList place, const char* total,
                      const QDateTime& now = QDateTime::currentDateTime()) {
        const qint64 sale = counterSale(total);
        PlaceRegistration r;
        r.sale = sale;
        r.place = place;
        r.callNumber = QStringLiteral("7");
        r.seller = QStringLiteral("CAIXA 1");
        r.now = now;
        registerPlace(*db, r);
        return sale;
    }
    QVariant column(qint64 sale, const char* name) {
        // A column name cannot be a bound parameter, so it is put into the SQL text; pass fixed
        // names only. For a sale that no longer exists the result is null, which the deletion test
        // relies on.
        return db->scalar(
            QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(name)),
            {{"PAR1", sale}});
    }
    std::vector<qint64> codes(Dataset& list) {
        std::vector<qint64> out;
        // Keeps the order of the rows, so comparing the vector checks the sorting of a list as
        // well as its content. The dataset is left at its end.
        for (list.first(); !list.eof(); list.next()) out.push_back(list["Codigo"].asInt64());
        return out;
    }
    qint64 customer(const QString& name, const QString& fone, const char* credit = "0",
                    const QString& bairro = QStringLiteral("CENTRO")) {
        return db
            ->insert(QStringLiteral("Cli_fornec"), {{"Nome", name},
                                                    {"Fone1", fone},
                                                    {"Bairro", bairro},
                                                    {"Endereco", QStringLiteral("RUA B")},
                                                    {"Numero", QStringLiteral("10")},
                                                    {"Credito", money(credit).toDouble()}})
            .toLongLong();
    }
    void receivable(const QString& name, const char* value, const QDate& due) {
        // The counter is static and outlives a single test, so codes go on from 1001 without
        // repeating within one run of the program.
        static int next = 1000;
        db->insert(QStringLiteral("ContasReceber"), {{"Codigo", ++next},
                                                     {"Cliente", name},
                                                     {"Valor", money(value).toDouble()},
                                                     {"DataVencimento", QDateTime(due, QTime(0, 0))},
                                                     {"Status", QStringLiteral("Aberta")}});
    }
};

// ------------------------------------------------------------ change

TEST(DeliveryChange, TheChangeIsTheAmountTypedLessTheTotal) {
    struct Case {
        const char* typed;
        const char* total;
        const char* change;
        const char* vTroco;
    };
    // In "1.250,50" the dot groups thousands: 1250.50 less 250.50 gives 1.000,00. A text that is
    // no number, such as CARTAO, is kept as typed and gives a change of zero. An amount below the
    // total is not refused; it gives a negative change.
    const Case cases[] = {
        {"50,00", "37,70", "12,30", "Forma pgto. / Troco para 50,00\r Valor do troco: 12,30"},
        // The amount handed over as money, however typed.
        {"100", "37,70", "62,30", "Forma pgto. / Troco para 100,00\r Valor do troco: 62,30"},
        {"30", "37,70", "-7,70", "Forma pgto. / Troco para 30,00\r Valor do troco: -7,70"},  // minus sign kept
        {"CARTAO", "37,70", "0,00", "Forma pgto. / Troco para CARTAO\r Valor do troco: 0,00"},
        {"1.250,50", "250,50", "1.000,00", "Forma pgto. / Troco para 1.250,50\r Valor do troco: 1.000,00"},
    };
    for (const Case& c : cases) {
        const DeliveryChange d =
            deliveryChange(QString::fromUtf8(c.typed), QStringLiteral("DINHEIRO"), money(c.total));
        EXPECT_EQ(d.changeText(), QString::fromUtf8(c.change)) << c.typed;
        EXPECT_EQ(d.vTroco(), QString::fromUtf8(c.vTroco)) << c.typed;
    }
    const DeliveryChange card =
        deliveryChange(QStringLiteral("CARTAO"), QStringLiteral("CARTAO"), money("37,70"));
    EXPECT_EQ(card.observationLines(),
              QStringLiteral("\rForma pgto.: CARTAO\rA pagar (cliente): CARTAO\rValor do troco: 0,00"));
    // The value for an order without payment details. Its VTroco is a bare 0,00 instead of the
    // sentence, and it has no observation lines, so registering with it adds nothing to the note.
    const DeliveryChange none = noDeliveryChange();
    EXPECT_EQ(none.typed, "0");
    EXPECT_EQ(none.vTroco(), "0,00");
    EXPECT_EQ(none.changeText(), "0,00");
    EXPECT_TRUE(none.observationLines().isEmpty());
}

TEST(DeliveryChange, AnAmountBeyondRangeOrWithControlCharactersIsRefused) {
    // Four separate reasons to refuse: an amount too large, one too far below zero, a NUL after a
    // valid number, and a text of 61 digits. A small shortfall such as 30 for 37,70 is still
    // accepted.
    for (const QString& typed : {QStringLiteral("99999999999999"), QStringLiteral("-100000000"),
                                 withNul("50", ""), QString(61, QLatin1Char('9'))})
        EXPECT_THROW(deliveryChange(typed, QStringLiteral("DINHEIRO"), money("10")), OrderRefused)
            << typed.size();
}

TEST(DeliveryChange, AnAmountWithAFractionOfACentIsRefused) {
    // "50.005" is read as fifty and a fraction, not as fifty thousand and five, and so it is
    // refused like the others. The message repeats the text exactly as typed.
    for (const char* typed : {"0,004", "12,505", "50.005"}) {
        try {
            deliveryChange(QString::fromUtf8(typed), QStringLiteral("DINHEIRO"), money("10"));
            ADD_FAILURE() << typed << " taken";
        } catch (const OrderRefused& e) {
            EXPECT_EQ(e.message(), QStringLiteral("O valor pago (") + QString::fromUtf8(typed) +
                                       QStringLiteral(") tem mais de duas casas decimais: digite até os centavos, "
                                                      "como 10,50."));
        }
    }
    // What counts is the value, not the number of digits: the third decimal of 12,500 is zero, so
    // it is taken as 12,50 and 10 leaves 2,50.
    EXPECT_EQ(deliveryChange(QStringLiteral("12,500"), QStringLiteral("DINHEIRO"), money("10")).changeText(),
              QStringLiteral("2,50"));
}

// ------------------------------------------------------- registration

TEST_F(DeliveriesTest, APickupAndADeliveryGetTheirColumnsAndOnePaymentRowPerMethod) {
    // A fixed time lets the derived columns be checked exactly: entry at 19:05:10 plus forty
    // minutes gives the expected exit at 19:45:10.
    const QDateTime now(QDate(2026, 3, 4), QTime(19, 5, 10));
    const qint64 pickup = registered(PlaceList::Pickups, "20,00", now);
    EXPECT_EQ(column(pickup, "Status").toString(), "Aberta");
    EXPECT_EQ(column(pickup, "Status2").toString(), "Balcão");
    EXPECT_EQ(Dialect::normalize(column(pickup, "Data"), FieldKind::DateTime).toDateTime(),
              QDateTime(now.date(), QTime(0, 0)));  // the day alone
    // A pickup has no table of its own, so the sale's code fills the table, the tab and Valor5.
    EXPECT_EQ(column(pickup, "Mesa").toString(), QString::number(pickup));
    EXPECT_EQ(column(pickup, "Comanda").toString(), QString::number(pickup));
    EXPECT_EQ(column(pickup, "Valor5").toLongLong(), pickup);
    EXPECT_EQ(column(pickup, "AutoSenha").toString(), "7");
    EXPECT_EQ(column(pickup, "CFOP1").toString(), "Vendas");
    EXPECT_EQ(column(pickup, "HoraEntrada").toString(), "19:05:10");
    EXPECT_EQ(column(pickup, "PrevisaoSaida").toString(), "19:45:10");
    EXPECT_TRUE(column(pickup, "StatusEntrega").isNull());
    // The expected number is read from TabFormas instead of written here, so adding a payment
    // method to the demo data does not break the test.
    const qint64 methods = count(QStringLiteral("select count(*) from TabFormas"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", pickup}}),
        methods);

    // A delivery that already has its payment rows keeps them; the change is noted.
    const qint64 delivery = counterSale("37,70");
    // The rows are created before registering on purpose. registerPlace has to notice them; if it
    // inserted its own again, the count at the end would be twice the number of methods.
    createPaymentRows(*db, delivery);
    db->execute(QStringLiteral("update Venda set Observacao = 'SEM CEBOLA' where Codigo = :PAR1"),
                {{"PAR1", delivery}});
    PlaceRegistration r;
    r.sale = delivery;
    r.place = PlaceList::Deliveries;
    r.callNumber = QStringLiteral("8");
    r.now = now;
    r.change = deliveryChange(QStringLiteral("50,00"), QStringLiteral("DINHEIRO"), money("37,70"));
    registerPlace(*db, r);
    EXPECT_EQ(column(delivery, "Status2").toString(), "Entrega");
    EXPECT_EQ(column(delivery, "StatusEntrega").toString(), "Em preparo");
    EXPECT_EQ(column(delivery, "ObservacaoComercial").toString(), "MESA");
    // Unlike a pickup, a delivery keeps the time of day in Data, which is what lets the delivery
    // list sort by time.
    EXPECT_EQ(Dialect::normalize(column(delivery, "Data"), FieldKind::DateTime).toDateTime(), now);
    EXPECT_EQ(Dialect::normalize(column(delivery, "Troco"), FieldKind::Decimal).value<Currency>(),
              money("12,30"));
    EXPECT_EQ(column(delivery, "VTroco").toString(),
              "Forma pgto. / Troco para 50,00\r Valor do troco: 12,30");
    // The change lines are appended to the note already there, each starting with a carriage
    // return, so SEM CEBOLA has to survive in front of them.
    EXPECT_EQ(column(delivery, "Observacao").toString(),
              "SEM CEBOLA\rForma pgto.: DINHEIRO\rA pagar (cliente): 50,00\rValor do troco: 12,30");
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", delivery}}),
        methods);
}

TEST_F(DeliveriesTest, ANoteThatWouldOverflowWithTheChangeLinesWritesNothing) {
    const qint64 sale = counterSale("10,00");
    // The change adds 69 characters: 22 for the method, 25 for the amount and 22 for the change of
    // 40,00. With the 990 already there the note would reach 1059, more than is accepted.
    db->execute(QStringLiteral("update Venda set Observacao = :T where Codigo = :PAR1"),
                {{"T", QString(990, QLatin1Char('X'))}, {"PAR1", sale}});
    PlaceRegistration r;
    r.sale = sale;
    r.place = PlaceList::Deliveries;
    r.change = deliveryChange(QStringLiteral("50,00"), QStringLiteral("DINHEIRO"), money("10"));
    EXPECT_THROW(registerPlace(*db, r), OrderRefused);
    // The old status and the absence of payment rows together show that the refusal leaves no
    // half-registered order behind.
    EXPECT_EQ(column(sale, "Status").toString(), "Efetuada");
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), {{"PAR1", sale}}), 0);
}

// ---------------------------------------------------------------- lists

TEST_F(DeliveriesTest, EachListShowsItsOwnOpenOrdersOnceByTime) {
    // The deliveries are a minute apart so that their order is decided by time. The pickups share
    // one stored value, because their Data holds the day alone, and the code decides.
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-600);
    const qint64 d1 = registered(PlaceList::Deliveries, "10,00", t0);
    const qint64 d2 = registered(PlaceList::Deliveries, "20,00", t0.addSecs(60));
    const qint64 p1 = registered(PlaceList::Pickups, "30,00", t0);
    const qint64 p2 = registered(PlaceList::Pickups, "40,00", t0);  // same day: by code
    ASSERT_TRUE(dispatch(*db, d1, QStringLiteral("JOÃO ENTREGADOR")));
    const qint64 finished = registered(PlaceList::Deliveries, "5,00");
    // Received at another station.
    writeStraight(QStringLiteral("update Venda set Status = 'Faturada' where Codigo = :PAR1"),
                  {{"PAR1", finished}});

    Dataset list(db);
    loadDeliveries(list);
    EXPECT_EQ(codes(list), (std::vector<qint64>{d1, d2}));  // sent ones stay listed
    loadPickups(list);
    EXPECT_EQ(codes(list), (std::vector<qint64>{p1, p2}));
    // The search: by customer or courier, literally.
    db->execute(QStringLiteral("update Venda set Cliente = 'ANA 50%' where Codigo = :PAR1"), {{"PAR1", d2}});
    // Case and accents are ignored, so joao finds the courier JOÃO. The LIKE characters stand for
    // themselves: "50%" matches just the name that contains it, and "_" would match any name with
    // a character in it if it were passed on as a wildcard.
    searchDeliveries(list, QStringLiteral("joao"));
    EXPECT_EQ(codes(list), std::vector<qint64>{d1});
    searchDeliveries(list, QStringLiteral("50%"));
    EXPECT_EQ(codes(list), std::vector<qint64>{d2});
    searchDeliveries(list, QStringLiteral("_"));
    EXPECT_TRUE(codes(list).empty());
}

TEST(WaitColour, OrangeAfterTwentyMinutesRedAfterThirtyLimeWithACourier) {
    const QDateTime now(QDate(2026, 1, 1), QTime(20, 0));
    struct Case {
        int minutes;
        const char* status;
        const char* courier;
        WaitColour colour;
    };
    // A courier's name wins over the waiting time, at 5 minutes as at 90. Without one, an order
    // already sent gets no colour however long it has waited; just the open ones turn orange and
    // then red.
    const Case cases[] = {
        {10, "Aberta", "", WaitColour::None},      {25, "Aberta", "", WaitColour::Orange},
        {31, "Aberta", "", WaitColour::Red},       {90, "Enviada", "", WaitColour::None},
        {90, "Enviada", "JOÃO", WaitColour::Lime}, {5, "Aberta", "JOÃO", WaitColour::Lime},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waitColour(now.addSecs(-60 * c.minutes), QString::fromUtf8(c.status),
                             QString::fromUtf8(c.courier), now),
                  c.colour)
            << c.minutes << c.status;
}

// ------------------------------------------------------------- actions

TEST_F(DeliveriesTest, TickCourierDeleteAndFinishActOnlyOnOrdersStillOpen) {
    const qint64 d = registered(PlaceList::Deliveries, "45,50");
    // The result tells whether an order was changed. The first call sets the asterisk and the
    // second clears it, so two stations ticking the same order cancel each other out.
    EXPECT_TRUE(toggleTick(*db, d));
    EXPECT_EQ(column(d, "Numero10").toString(), "*");
    EXPECT_TRUE(toggleTick(*db, d));
    EXPECT_EQ(column(d, "Numero10").toString(), "");

    const QDateTime out(QDate(2026, 5, 6), QTime(20, 15, 0));
    EXPECT_TRUE(dispatch(*db, d, QString(), out));  // an empty courier list sends it with no name
    EXPECT_EQ(column(d, "Status").toString(), "Enviada");
    EXPECT_EQ(column(d, "StatusEntrega").toString(), "Saiu para entrega");
    // The departure is stored as text with the day first: 06/05/2026 is 6 May.
    EXPECT_EQ(column(d, "HoraSaida").toString(), "06/05/2026 20:15:00");

    // A counter sale is no delivery; a finished delivery is left alone.
    const qint64 counter = counterSale("9,00");
    // The counter sale is still "Efetuada" and belongs to no list, so dispatch returns false and
    // leaves the courier null.
    EXPECT_FALSE(dispatch(*db, counter, QStringLiteral("JOÃO")));
    EXPECT_TRUE(column(counter, "Entregador").isNull());
    const FinishOutcome first = finishListed(*db, PlaceList::Deliveries, {d}, QStringLiteral("caixa"));
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(column(d, "Status").toString(), "Faturada");
    // Counted after the first finish and compared after the second: an order skipped because it is
    // already finished must not add another line to the history.
    const qint64 history = count(QStringLiteral("select count(*) from HistoricoSistema"));
    const FinishOutcome again = finishListed(*db, PlaceList::Deliveries, {d}, QStringLiteral("caixa"));
    EXPECT_EQ(again.finished, 0);
    EXPECT_EQ(again.skipped, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema")), history);
    // A screen on another station may still show this order. Each action therefore checks the
    // stored status again and returns false once it is Faturada, instead of trusting the list it
    // was chosen from.
    EXPECT_FALSE(dispatch(*db, d, QStringLiteral("JOÃO")));
    EXPECT_FALSE(toggleTick(*db, d));
    EXPECT_FALSE(deleteListedOrder(*db, d, PlaceList::Deliveries));
    EXPECT_EQ(column(d, "Status").toString(), "Faturada");

    const qint64 p = registered(PlaceList::Pickups, "8,00");
    // The list is part of the condition. The same code is refused under deliveries and deleted
    // under pickups, so an order cannot be removed from the wrong screen.
    EXPECT_FALSE(deleteListedOrder(*db, p, PlaceList::Deliveries));  // not of that list
    EXPECT_TRUE(deleteListedOrder(*db, p, PlaceList::Pickups));
    EXPECT_TRUE(column(p, "Codigo").isNull());
    // Its items and payment rows go with it: no item stays without its sale.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", p}}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", p}}), 0);
}

// ------------------------------------------------------------ customers

TEST_F(DeliveriesTest, TheSearchFindsNamesWithoutCaseOrAccentsAndPhonesByTheirDigits) {
    const qint64 bia = customer(QStringLiteral("BEATRIZ LIMA"), QStringLiteral("4433334444"));
    const qint64 joao = customer(QStringLiteral("JOÃO 10% OFF"), QStringLiteral("44999887766"));
    Dataset list(db);
    // Reads ID, the key of the customers, where the fixture's codes helper reads Codigo.
    auto found = [&](const QString& typed) {
        searchCustomers(list, typed);
        std::vector<qint64> ids;
        for (list.first(); !list.eof(); list.next()) ids.push_back(list["ID"].asInt64());
        return ids;
    };
    EXPECT_EQ(found(QStringLiteral("beatriz")), std::vector<qint64>{bia});
    EXPECT_EQ(found(QStringLiteral("JOAO")), std::vector<qint64>{joao});
    // The digits may lie anywhere in the number: 99988 is found inside 44999887766. A formatted
    // phone is reduced to its digits first, so (44) 3333-4444 is compared as 4433334444.
    EXPECT_EQ(found(QStringLiteral("99988")), std::vector<qint64>{joao});
    EXPECT_EQ(found(QStringLiteral("(44) 3333-4444")), std::vector<qint64>{bia});
    EXPECT_EQ(found(QStringLiteral("10%")), std::vector<qint64>{joao});
    EXPECT_TRUE(found(QStringLiteral("%%")).empty());
    EXPECT_TRUE(found(QStringLiteral("\\")).empty());
    EXPECT_TRUE(found(QStringLiteral("A_A")).empty());
    // Loads into the same dataset as the searches and has to replace their result with the single
    // walk-in customer.
    loadWalkIn(list);
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list["Nome"].asString(), "CONSUMIDOR");
}

TEST_F(DeliveriesTest, OverdueReceivablesAreThoseOpenAndDueBeforeToday) {
    const QDate today = QDate::currentDate();
    receivable(QStringLiteral("ANA"), "50,00", today.addDays(-10));
    receivable(QStringLiteral("ANA"), "30,00", today.addDays(-1));
    receivable(QStringLiteral("ANA"), "99,00", today);  // due today: not overdue
    receivable(QStringLiteral("BIA"), "10,00", today.addDays(-5));
    // The amount picks out BIA's row alone, as no other receivable here is worth 10. It is past
    // due but received, so it must drop out of her count.
    db->execute(QStringLiteral("update ContasReceber set Status = 'Recebida' where Valor = 10"));
    Dataset receber(db);
    // Two rows remain for ANA, 50,00 and 30,00, which gives 80,00. The one due on the day itself
    // is excluded, so the comparison with today is strict.
    const OverdueAccounts a = loadOverdue(receber, QStringLiteral("ANA"), today);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.sum, money("80,00"));
    EXPECT_EQ(loadOverdue(receber, QStringLiteral("BIA"), today).count, 0);
    // The gift is earned from the tenth on; nine is not enough.
    EXPECT_FALSE(earnedGift(9));
    EXPECT_TRUE(earnedGift(10));
}

TEST_F(DeliveriesTest, TheCustomerGoesIntoTheSaleAsTheFullOrTheReducedSet) {
    const qint64 id = customer(QStringLiteral("ANA"), QStringLiteral("4432220000"));
    db->execute(
        QStringLiteral("update Cli_fornec set Celular = '44988887777', Cidade = 'MARINGÁ', Observacao = "
                       "'PORTÃO AZUL', PontoReferencia = 'PRAÇA', Fax = '52998224725' where ID = :PAR1"),
        {{"PAR1", id}});
    Dataset customers(db);
    loadCustomer(customers, id);
    // Each set gets a sale of its own, so values written by the full set cannot hide what the
    // reduced one leaves empty.
    for (CustomerSet set : {CustomerSet::Full, CustomerSet::Reduced}) {
        const qint64 sale = counterSale("10,00");
        db->execute(QStringLiteral("update Venda set Observacao = 'OBS' where Codigo = :PAR1"),
                    {{"PAR1", sale}});
        Dataset venda(db, QStringLiteral("select * from Venda where Codigo = :PAR1"));
        venda.open(venda.sql(), {{"PAR1", sale}});
        // applyCustomer fills the fields of the current row, so the sale must be in edit mode
        // before it and posted after it for the values to reach the table. The customer dataset
        // must already stand on the chosen row.
        venda.edit();
        applyCustomer(venda, customers, set, QStringLiteral("MARIA VENDEDORA"));
        venda.post();
        EXPECT_EQ(column(sale, "Cliente").toString(), "ANA");
        EXPECT_EQ(column(sale, "CodCli").toLongLong(), id);
        EXPECT_EQ(column(sale, "FoneCliente").toString(), "4432220000");
        EXPECT_EQ(column(sale, "FaxCliente").toString(), "52998224725");
        EXPECT_EQ(column(sale, "Endereco").toString(), "RUA B num.: 10");
        EXPECT_EQ(column(sale, "PontoRef").toString(), "PRAÇA");
        // The customer's note is added after the sale's own, with a space between them, and does
        // not replace it.
        EXPECT_EQ(column(sale, "Observacao").toString(), "OBS PORTÃO AZUL");
        const bool full = set == CustomerSet::Full;
        // The reduced set leaves district, mobile and city out but records the seller; the full
        // set does the opposite, even though the seller's name is passed in both cases. A null
        // column reads as an empty text here, so the check accepts either.
        EXPECT_EQ(column(sale, "Bairro").toString(), full ? "CENTRO" : "");
        EXPECT_EQ(column(sale, "Celular").toString(), full ? "44988887777" : "");
        EXPECT_EQ(column(sale, "Cidade").toString(), full ? "MARINGÁ" : "");
        EXPECT_EQ(column(sale, "Vendedor").toString(), full ? "" : "MARIA VENDEDORA");
    }
}

TEST_F(DeliveriesTest, TheNeighbourhoodFeeAndTheFeeItem) {
    // The demo's neighbourhoods: CENTRO 5,00, JARDIM AMÉRICA 7,50, VILA NOVA 10,00.
    ASSERT_TRUE(findNeighbourhood(*db, QStringLiteral("jardim america")));
    EXPECT_EQ(findNeighbourhood(*db, QStringLiteral("jardim america"))->fee, money("7,50"));
    EXPECT_FALSE(findNeighbourhood(*db, QStringLiteral("JARDIM")));  // no wildcards added
    EXPECT_FALSE(findNeighbourhood(*db, QStringLiteral("%")));       // nor taken from the name
    EXPECT_FALSE(findNeighbourhood(*db, QString()));
    EXPECT_EQ(typedFee(QStringLiteral("7,5")), money("7,50"));
    EXPECT_EQ(typedFee(QStringLiteral("0,00")), Currency(0));
    // A fee must be a plain amount: letters, a sign, an exponent and an empty text are refused,
    // and so are 100000, which is too large, and a fraction of a cent. Zero is accepted, as the
    // line above shows.
    for (const char* bad : {"abc", "-1", "100000", "1e9", "", "7,505", "0,004"})
        EXPECT_THROW(typedFee(QString::fromUtf8(bad)), OrderRefused) << bad;

    const qint64 sale = counterSale("30,00");
    addDeliveryFee(*db, sale, money("7,50"), QStringLiteral("caixa"));
    Dataset item(db, QStringLiteral("select * from VendaDados where CodigoVenda = :PAR1 and Descricao = :D"));
    item.open(item.sql(), {{"PAR1", sale}, {"D", QStringLiteral("TAXA DE ENTREGA")}});
    ASSERT_EQ(item.recordCount(), 1);
    // With a quantity of one, the unit value and the total must both equal the fee. The product
    // code is looked up in the catalogue by the description, so that product has to exist there.
    EXPECT_EQ(item["ValorUnit"].asCurrency(), money("7,50"));
    EXPECT_EQ(item["ValorTotal"].asCurrency(), money("7,50"));
    EXPECT_EQ(item["Quant"].asCurrency(), Currency(1));
    EXPECT_EQ(item["Local"].asString(), "P1");
    EXPECT_EQ(item["Operador"].asString(), "caixa");
    EXPECT_EQ(item["CodigoProduto"].asString(),
              db->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = 'TAXA DE ENTREGA'"))
                  .toString());
}

// The bad-input table typed into the quick registration: each refused with a
// Portuguese message naming the field, nothing written.
TEST_F(DeliveriesTest, TheQuickRegistrationRefusesBadInputAndWritesNothing) {
    // Every field set here passes the checks, so a case below that replaces one of them can be
    // refused for that field alone. If this customer stopped being valid, the captions compared
    // later would no longer prove anything.
    CustomerInput good;
    good.nome = QStringLiteral("CARLA DIAS");
    good.fone1 = QStringLiteral("(44) 3222-1111");
    good.celular = QStringLiteral("44 99988-7766");
    good.cep = QStringLiteral("87013-010");
    good.cpfCnpj = QStringLiteral("529.982.247-25");
    good.uf = QStringLiteral("pr");
    good.codCidade = QStringLiteral("4115200");
    good.porcentagemPromo = QStringLiteral("12,5");
    good.valorResgatar = QStringLiteral("10");
    good.dataNasc = QStringLiteral("01/02/1990");
    ASSERT_FALSE(checkCustomer(good)) << checkCustomer(good)->message.toStdString();

    struct Case {
        const char* what;
        // A pointer to member lets one table address any text field of the input; the loop applies
        // it to a fresh copy of the valid customer.
        QString CustomerInput::*field;
        QString typed;
        const char* fieldCaption;
    };
    // Several cases sit right at a limit: a name of 256 characters, an address of 201, a promotion
    // of 100,01. Others have a plausible shape and a wrong content, such as the CPF ending in 26
    // instead of 25, the mobile with eleven digits but no 9 after the area code, and 31 February.
    const Case cases[] = {
        {"no name", &CustomerInput::nome, QStringLiteral("   "), "Nome"},
        {"NUL in the name", &CustomerInput::nome, withNul("ANA", "DROP"), "Nome"},
        {"tab in the address", &CustomerInput::endereco, QStringLiteral("RUA\tA"), "Endereço"},
        {"name over its column", &CustomerInput::nome, QString(256, QLatin1Char('A')), "Nome"},
        {"address over the sale's room", &CustomerInput::endereco, QString(201, QLatin1Char('R')),
         "Endereço"},
        {"CPF with a wrong digit", &CustomerInput::cpfCnpj, QStringLiteral("529.982.247-26"), "CPF/CNPJ"},
        {"CPF with letters", &CustomerInput::cpfCnpj, QStringLiteral("52998224725X"), "CPF/CNPJ"},
        {"CNPJ short", &CustomerInput::cpfCnpj, QStringLiteral("11.222.333/0001"), "CPF/CNPJ"},
        {"CEP of 7 digits", &CustomerInput::cep, QStringLiteral("8701301"), "CEP"},
        {"CEP with a LIKE wildcard", &CustomerInput::cep, QStringLiteral("87013-01%"), "CEP"},
        {"phone with letters", &CustomerInput::fone1, QStringLiteral("44 3222-AB00"), "Telefone"},
        {"phone too long", &CustomerInput::fone1, QStringLiteral("4432221111999"), "Telefone"},
        {"mobile of 9 digits without the 9", &CustomerInput::celular, QStringLiteral("44 8888-77766"),
         "Celular"},
        {"UF unknown", &CustomerInput::uf, QStringLiteral("XX"), "UF"},
        {"IBGE code huge", &CustomerInput::codCidade, QStringLiteral("99999999999999999999"),
         "Cód. cidade (IBGE)"},
        {"percentage over 100", &CustomerInput::porcentagemPromo, QStringLiteral("100,01"), "Promoção (%)"},
        {"percentage huge", &CustomerInput::porcentagemPromo, QStringLiteral("9999999999999999999999"),
         "Promoção (%)"},
        {"redeem huge", &CustomerInput::valorResgatar, QStringLiteral("9.999.999.999.999,99"),
         "Valor a resgatar"},
        {"redeem negative", &CustomerInput::valorResgatar, QStringLiteral("-5"), "Valor a resgatar"},
        {"birth date of no day", &CustomerInput::dataNasc, QStringLiteral("31/02/1990"),
         "Data de nascimento"},
        {"birth date ahead", &CustomerInput::dataNasc, QStringLiteral("01/01/2999"), "Data de nascimento"},
    };
    const qint64 before = count(QStringLiteral("select count(*) from Cli_fornec"));
    for (const Case& c : cases) {
        CustomerInput in = good;
        in.*(c.field) = c.typed;
        const std::optional<FieldProblem> p = checkCustomer(in);
        ASSERT_TRUE(p) << c.what;
        EXPECT_EQ(p->field, QString::fromUtf8(c.fieldCaption)) << c.what;
        EXPECT_FALSE(p->message.isEmpty()) << c.what;
        // Saving is tried as well as checking, since saveCustomer must refuse bad input by itself
        // and not depend on the form having called checkCustomer before.
        EXPECT_THROW(saveCustomer(*db, 0, in), OrderRefused) << c.what;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cli_fornec")), before);

    // The good one: digits of phones, CEP and CPF; its code is its ID; the
    // LIKE characters of a name are kept as typed.
    good.nome = QStringLiteral("CARLA 100% _DIAS\\");
    // An ID of 0 asks for a new row, and the generated ID is returned. Passing an existing ID, as
    // the last step does, updates that row.
    const qint64 id = saveCustomer(*db, 0, good);
    Dataset c(db);
    loadCustomer(c, id);
    EXPECT_EQ(c["Nome"].asString(), good.nome);
    EXPECT_EQ(c["RazaoSocial"].asString(), good.nome);
    EXPECT_EQ(c["Codigo"].asInt64(), id);
    EXPECT_EQ(c["Fone1"].asString(), "4432221111");
    EXPECT_EQ(c["Celular"].asString(), "44999887766");
    EXPECT_EQ(c["CEP"].asString(), "87013010");
    EXPECT_EQ(c["CPF-CNPJ"].asString(), "52998224725");
    EXPECT_EQ(c["UF"].asString(), "PR");
    EXPECT_EQ(c["Status"].asString(), "Ativo");
    EXPECT_EQ(c["Tipo"].asString(), "Física");
    EXPECT_EQ(c["PorcentagemPromo"].asCurrency(), money("12,5"));
    // The typed 01/02/1990 is read with the day first, as 1 February.
    EXPECT_EQ(c["DataNasc"].asDate(), QDate(1990, 2, 1));
    searchCustomers(c, QStringLiteral("100% _DIAS\\"));
    ASSERT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c["ID"].asInt64(), id);
    // Read back into the form and written again: the same row.
    const CustomerInput back = customerInputOf(c);
    EXPECT_EQ(saveCustomer(*db, id, back), id);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cli_fornec")), before + 1);
}

TEST_F(DeliveriesTest, TheHistoryListsTheItemsOfTheCustomersSalesAndTheSameTotalTwice) {
    const qint64 a = counterSale("30,00");
    const qint64 b = counterSale("12,50");
    // Adds an item without touching the total of sale b, so the history must add up items and not
    // sales: 30,00 + 12,50 + 8,00 gives 50,50, where the two sale totals would give 42,50.
    addItem(b, QStringLiteral("SUCO"), Currency(2), money("8,00"));
    db->execute(QStringLiteral("update Venda set Cliente = 'ANA PAULA' where Codigo in (:A, :B)"),
                {{"A", a}, {"B", b}});
    // The second round must give the same three lines. Rows left over from the first one would
    // show up here as a longer list and a larger sum.
    for (int round = 0; round < 2; ++round) {
        const std::vector<HistoryLine> lines = customerHistory(*db, QStringLiteral("ana paula"));
        ASSERT_EQ(lines.size(), 3u);
        Currency total;
        for (const HistoryLine& l : lines) total += l.total;
        EXPECT_EQ(total, money("50,50"));
        EXPECT_EQ(lines.back().descricao, "SUCO");
        // The line shows the price of one unit: two for 8,00 make 4,00.
        EXPECT_EQ(lines.back().valor, money("4,00"));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from temporario")), 0);  // nothing shared is written
}

}  // namespace
