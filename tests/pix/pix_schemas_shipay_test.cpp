// The Shipay records: which keys go out, the setters with checks, the order
// states, the balance in cents and the two forms of its dates.
#include <gtest/gtest.h>

#include "pix/pix_schemas_shipay.h"
#include "platform/core/date_time.h"

using namespace zv;

TEST(ShipaySchemas, AnOrderWritesOnlyWhatIsSet) {
    TShipayOrder o;
    o.setOrder_ref("venda-12");
    o.setTotal(Currency::parse("12.5").value());
    // The setter trims and lowers the case, so the stored wallet is already in the form that is
    // written.
    o.setWallet(" PIX ");
    EXPECT_EQ(o.wallet(), "pix");
    EXPECT_EQ(o.AsJSON(), "{\"order_ref\":\"venda-12\",\"total\":12.5,\"wallet\":\"pix\"}");

    // New appends an item and returns a reference to it, so the item is filled in place. Once in
    // the list it writes its unset texts as empty strings. The quantity 2 goes out as 2.0, while
    // the price 3, a Currency, has no decimals.
    auto& item = o.items().New();
    item.setSku("1");
    item.setQuantity(2);
    item.setUnit_price(Currency(3));
    o.buyer().setName("Ana");
    EXPECT_EQ(
        o.AsJSON(),
        "{\"buyer\":{\"name\":\"Ana\"},\"items\":[{\"ean\":\"\",\"item_title\":\"\",\"quantity\":2.0,"
        "\"sku\":\"1\",\"unit_price\":3}],\"order_ref\":\"venda-12\",\"total\":12.5,\"wallet\":\"pix\"}");
    TShipayOrder lido;
    lido.setAsJSON(o.AsJSON());
    EXPECT_EQ(lido.AsJSON(), o.AsJSON());
}

TEST(ShipaySchemas, BuyerChecksItsDocumentAndAddress) {
    TShipayBuyer b;
    // One setter takes both kinds of document, strips the punctuation and stores digits: 11 for a
    // CPF, 14 for a CNPJ.
    b.setCpf_cnpj("529.982.247-25");
    EXPECT_EQ(b.cpf_cnpj(), "52998224725");
    // Only the last check digit changed, from 5 to 6. The value is checked before it is stored, so
    // the next line still finds the old document.
    EXPECT_THROW(b.setCpf_cnpj("529.982.247-26"), EZvPixException);
    EXPECT_EQ(b.cpf_cnpj(), "52998224725");
    b.setCpf_cnpj("11.222.333/0001-81");
    EXPECT_EQ(b.cpf_cnpj(), "11222333000181");
    EXPECT_THROW(b.setCpf_cnpj("11222333000182"), EZvPixException);
    b.setEmail(" ana@loja.com.br ");
    EXPECT_EQ(b.email(), "ana@loja.com.br");
    EXPECT_THROW(b.setEmail("ana@"), EZvPixException);
    // Read as it comes, without the checks.
    b.setAsJSON("{\"cpf_cnpj\":\"123\",\"email\":\"x\"}");
    EXPECT_EQ(b.cpf_cnpj(), "123");
}

TEST(ShipaySchemas, OrderStates) {
    // Spaces and case are ignored, and an unknown word gives spsNone.
    EXPECT_EQ(TextoToShipayStatus(" APPROVED "), spsApproved);
    EXPECT_EQ(TextoToShipayStatus("Partial_Refunded"), spsPartial_Refunded);
    EXPECT_EQ(TextoToShipayStatus("pago"), spsNone);
    TShipayOrderCreated c;
    // Unlike TShipayOrder, this record writes its unset members too, with the state spsNone as an
    // empty text.
    c.setOrder_id("x");
    EXPECT_EQ(
        c.AsJSON(),
        "{\"order_id\":\"x\",\"status\":\"\",\"expiration_date\":\"\",\"qr_code\":\"\",\"qr_code_text\":\"\","
        "\"wallet\":\"\"}");
}

TEST(ShipaySchemas, OrderInfoBalanceInCentsAndDates) {
    TShipayOrderInfo i;
    // The balance is a whole number of cents, so 1250 reads as 12.50. The two dates use different
    // forms: created_at has no zone and keeps its clock time, payment_date is in GMT and is turned
    // into local time.
    i.setAsJSON(
        "{\"order_id\":\"o1\",\"status\":\"approved\",\"balance\":1250,\"created_at\":\"2021-03-26T16:37:54."
        "123\","
        "\"payment_date\":\"Fri, 26 Mar 2021 19:40:00 GMT\"}");
    EXPECT_EQ(i.balance(), Currency::parse("12.5").value());
    EXPECT_EQ(i.created_at(), EncodeDateTime(2021, 3, 26, 16, 37, 54, 123));
    // The expected value goes through UTCToLocal too, so the test does not depend on the machine's
    // time zone.
    EXPECT_EQ(i.payment_date(), UTCToLocal(EncodeDateTime(2021, 3, 26, 19, 40, 0)));
    const std::string texto = i.AsJSON();
    // The comma belongs to the searched text: it proves that the number ends at 1250, with no
    // decimals after it.
    EXPECT_NE(texto.find("\"balance\":1250,"), std::string::npos) << texto;
    // The clock time goes out as it came in, with three digits of milliseconds and a Z added.
    EXPECT_NE(texto.find("\"created_at\":\"2021-03-26T16:37:54.123Z\""), std::string::npos) << texto;

    TShipayOrderInfo vazio;
    EXPECT_TRUE(vazio.IsEmpty());
    // A message alone makes the record count as filled. The unset balance and dates still get no
    // key.
    vazio.setMessage("sem saldo");
    EXPECT_FALSE(vazio.IsEmpty());
    EXPECT_EQ(vazio.AsJSON(),
              "{\"order_id\":\"\",\"status\":\"\",\"wallet\":\"\",\"message\":\"sem saldo\"}");
}

TEST(ShipaySchemas, DateRule) {
    EXPECT_EQ(ShipayTextoToDateTime(""), 0);
    EXPECT_EQ(ShipayTextoToDateTime("2024-03-01"), EncodeDate(2024, 3, 1));
    // The offset is read past, not applied: 10:00 stays 10:00. Only the GMT form below is shifted
    // to local time.
    EXPECT_EQ(ShipayTextoToDateTime("2024-03-01T10:00:00-03:00"), EncodeDateTime(2024, 3, 1, 10, 0, 0));
    EXPECT_EQ(ShipayTextoToDateTime("Fri, 01 Mar 2024 13:00:00 GMT"),
              UTCToLocal(EncodeDateTime(2024, 3, 1, 13, 0, 0)));
}

// Digit runs too long for a date part read as no date: they neither overflow
// nor wrap round to a plausible year (2^32 + 1994 once read as 1994).
TEST(ShipaySchemas, OverlongNumbersInADateReadAsNoDate) {
    // The first number is too big for 32 bits. The others are 2^32 plus a believable part: 1994
    // for the year, 6 for the day and 8 for the hour, so a 32-bit wrap would yield a valid date.
    for (const char* data : {"Mon 99999999999 Jan", "Sun, 06 Nov 4294969290 08:49:37 GMT",
                             "Sun, 4294967302 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 4294967304:49:37 GMT"}) {
        SCOPED_TRACE(data);
        TShipayOrderInfo i;
        // Goes through a whole record, so a bad date must also not stop the reading with an
        // exception.
        i.setAsJSON(std::string("{\"order_id\":\"o1\",\"payment_date\":\"") + data + "\"}");
        EXPECT_EQ(i.payment_date(), 0);
    }
}

TEST(ShipaySchemas, DueDateOrderAmountDetails) {
    TShipayOrderDueDate o;
    // d refers to the discount inside o, so later changes through d show in o's text.
    auto& d = o.amount_details().discount();
    d.setModalidade(pdmValorDiaCorrido);
    d.setValorPerc(Currency(2));
    // The hour is dropped on writing: due_date holds the date part alone.
    o.calendar().setDue_date(EncodeDateTime(2024, 4, 10, 15, 0, 0));
    o.calendar().setDays_valid_after_due(5);
    EXPECT_EQ(
        o.AsJSON(),
        "{\"order_ref\":\"\",\"total\":0,\"wallet\":\"\",\"amount_details\":{\"discount\":{\"modality\":3,"
        "\"value\":2}},\"calendar\":{\"due_date\":\"2024-04-10\",\"days_valid_after_due\":5}}");
    // The amount 2 set earlier is still in d, but a fixed modality writes the fixed_date list in
    // its place.
    d.setModalidade(pdmValorFixo);
    auto& e = d.fixed_date().New();
    e.setData(EncodeDate(2024, 4, 1));
    e.setValorPerc(Currency(1));
    o.amount_details().fine().setModalidade(pvmPercentual);
    o.amount_details().fine().setValorPerc(Currency(2));
    TShipayOrderDueDate lido;
    lido.setAsJSON(o.AsJSON());
    EXPECT_EQ(lido.AsJSON(), o.AsJSON());
    EXPECT_NE(o.AsJSON().find(
                  "\"discount\":{\"modality\":1,\"fixed_date\":[{\"date\":\"2024-04-01\",\"value\":1}]},"
                  "\"fine\":{\"modality\":2,\"value\":2}"),
              std::string::npos)
        << o.AsJSON();
    // A value without modality leaves an empty object.
    d.Clear();
    d.setValorPerc(Currency(4));
    EXPECT_NE(o.AsJSON().find("\"discount\":{}"), std::string::npos);
}

TEST(ShipaySchemas, OrderListReadsItsOrders) {
    TShipayOrdersList l;
    l.setAsJSON(
        "{\"count\":1,\"offset\":0,\"total\":1,\"data\":[{\"order_id\":\"a-b\",\"status\":\"pending\","
        "\"order_created_at\":\"2024-03-01T08:00:00\",\"total_order\":10.5,\"customer_name\":\"Bia\"}]}");
    ASSERT_EQ(l.data().Count(), 1);
    EXPECT_EQ(l.data()[0].status(), spsPending);
    // A time without a zone is kept as it stands, here 08:00.
    EXPECT_EQ(l.data()[0].order_created_at(), EncodeDateTime(2024, 3, 1, 8, 0, 0));
    EXPECT_EQ(l.data()[0].total_order(), Currency::parse("10.5").value());
    TShipayOrdersList copia;
    copia.Assign(l);
    // Comparing the texts also covers the members not checked one by one above.
    EXPECT_EQ(copia.AsJSON(), l.AsJSON());
}
