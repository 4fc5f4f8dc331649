// The PixPDV records: which keys go out, the Brazilian dates and amounts,
// the QR states, and the summary items that read by their state.
#include <gtest/gtest.h>

#include "pix/pix_schemas_pixpdv.h"
#include "platform/core/date_time.h"

using namespace zv;

// One object is written three times while it fills, so each text also shows that later setters
// leave earlier members alone. Keys follow the record's own order, not the order of the calls:
// mensagem is set after imagem and still comes before it.
TEST(PixPDVSchemas, DynamicQrWritesOnlyWhatIsSet) {
    TPixPDVQrDinamico q;
    q.setValor(Currency(10));
    EXPECT_EQ(q.AsJSON(), "{\"valor\":10}");
    q.setImagem(true);
    EXPECT_EQ(q.AsJSON(), "{\"valor\":10,\"imagem\":true}");
    q.setMensagem("Mesa 4");
    // A count of -1 leaves no minutos key in the text below.
    q.setMinutos(-1);
    EXPECT_EQ(q.AsJSON(), "{\"valor\":10,\"mensagem\":\"Mesa 4\",\"imagem\":true}");
}

TEST(PixPDVSchemas, ChargeRequestAlwaysCarriesThePayer) {
    TPixPDVQrCobranca c;
    c.setDocumento("NF 12");
    EXPECT_EQ(c.AsJSON(), "{\"documento\":\"NF 12\",\"pagador\":{}}");  // zero value: no "valor"
    c.Pagador().setCpf("11144477735");
    // Both documents share the single key cpf_cnpj. With a CPF and then a CNPJ set, the text
    // carries the CNPJ.
    c.Pagador().setCnpj("12345678000195");
    c.Pagador().setBairro("Centro");
    EXPECT_EQ(
        c.AsJSON(),
        "{\"documento\":\"NF 12\",\"pagador\":{\"cpf_cnpj\":\"12345678000195\",\"bairro\":\"Centro\"}}");
    // Differs from the CPF accepted above in the last two digits, the check digits, so it is their
    // test that throws.
    EXPECT_THROW(c.Pagador().setCpf("11144477700"), EZvPixException);
}

TEST(PixPDVSchemas, DiscountWritesItsFirstFixedDateEntry) {
    TPixPDVDesconto d("desconto");
    // This modality goes out as tipo 1 and takes valor and data from the first list entry,
    // flattened into the discount object.
    d.setModalidade(pdmValorFixo);
    auto& e = d.descontosDataFixa().New();
    e.setData(EncodeDate(2024, 3, 10));
    e.setValorPerc(Currency(5));
    TZvJSONObject json;
    d.WriteToJSon(json);
    EXPECT_EQ(json.ToJSON(), "{\"desconto\":{\"tipo\":1,\"valor\":5,\"data\":\"10/03/2024\"}}");
    // The entry stays in the list. Under tipo 3 the amount 5 is still written, although only the
    // entry ever received it, and the date is left out.
    d.setModalidade(pdmValorDiaCorrido);
    TZvJSONObject json2;
    d.WriteToJSon(json2);
    EXPECT_EQ(json2.ToJSON(), "{\"desconto\":{\"tipo\":3,\"valor\":5}}");

    TPixPDVDesconto lido("desconto");
    // Reads the object filled before the modality changed. The flat valor and data must come back
    // both as the discount's own amount and as one list entry.
    lido.ReadFromJSon(json);
    EXPECT_EQ(lido.modalidade(), pdmValorFixo);
    EXPECT_EQ(lido.valorPerc(), Currency(5));
    ASSERT_EQ(lido.descontosDataFixa().Count(), 1);
    EXPECT_EQ(lido.descontosDataFixa()[0].data(), EncodeDate(2024, 3, 10));
}

TEST(PixPDVSchemas, QrStates) {
    // Spaces and letter case are ignored. A text outside the known states gives pqsNone instead of
    // an exception.
    EXPECT_EQ(TextoToPixPDVQrStatus(" approved "), pqsApproved);
    EXPECT_EQ(TextoToPixPDVQrStatus("fatal_error"), pqsFatalError);
    EXPECT_EQ(TextoToPixPDVQrStatus("PAGO"), pqsNone);
    EXPECT_EQ(PixPDVQrStatusToTexto(pqsNone), "");
    EXPECT_EQ(PixPDVQrStatusToTexto(pqsTimeOut), "TIMEOUT");
    TPixPDVQrStatus s;
    s.setAsJSON("{\"status\":\"approved\"}");
    EXPECT_EQ(s.Status(), pqsApproved);
    // The same object is read again, so an unknown state must replace the earlier pqsApproved.
    s.setAsJSON("{\"status\":\"quase\"}");
    EXPECT_EQ(s.Status(), pqsNone);
}

TEST(PixPDVSchemas, StatementAmountIsBrazilianText) {
    TPixPDVExtratoItem i;
    // parse takes a point as the decimal mark, while the record writes a comma and groups
    // thousands: 1234.56 becomes "1.234,56".
    i.setValor(Currency::parse("1234.56").value());
    i.setData(EncodeDate(2024, 3, 5));
    EXPECT_EQ(i.AsJSON(),
              "{\"transacaoId\":\"\",\"transacaoTipo\":\"\",\"descricao\":\"\",\"data\":\"05/03/2024\","
              "\"valor\":\"1.234,56\",\"tipo\":\"\"}");
}

TEST(PixPDVSchemas, SummaryCopiesKeepTheirOwnSenders) {
    TPixPDVQrResumo r;
    r.setAsJSON(
        "{\"resumo\":[{\"status\":\"APPROVED\",\"transacaoId\":\"t\",\"transacaoTipo\":\"QR\","
        "\"sender\":{\"nome\":\"Ana\"}}]}");
    TPixPDVQrResumo copia;
    copia.Assign(r);
    ASSERT_EQ(copia.Itens().Count(), 1);
    EXPECT_EQ(copia.Itens()[0].Sender().Nome(), "Ana");
    // Clearing the nested sender before the whole copy would reach r if the two shared a sender.
    copia.Itens()[0].Sender().Clear();
    copia.Clear();
    EXPECT_EQ(r.Itens()[0].Sender().Nome(), "Ana");
    // Not the text that was read: mensagem, endToEndId and identificadorId were absent and now go
    // out as empty strings.
    EXPECT_EQ(
        r.AsJSON(),
        "{\"resumo\":[{\"status\":\"APPROVED\",\"transacaoId\":\"t\",\"transacaoTipo\":\"QR\","
        "\"mensagem\":\"\",\"endToEndId\":\"\",\"identificadorId\":\"\",\"sender\":{\"nome\":\"Ana\"}}]}");
}

TEST(PixPDVSchemas, AnswersAreReadFromData) {
    TPixPDVSaldo s("data");
    // Amounts may arrive as text ("7.25") or as a number (0.25). The constructor argument names
    // the key that holds the members.
    s.setAsJSON("{\"data\":{\"total\":\"7.25\",\"disponivel\":7,\"bloqueado\":0.25}}");
    EXPECT_EQ(s.Total(), Currency::parse("7.25").value());
    EXPECT_EQ(s.Bloqueado(), Currency::parse("0.25").value());
    TPixPDVError e("error");
    e.setAsJSON("{\"error\":{\"code\":3,\"description\":\"Token inválido\"}}");
    EXPECT_EQ(e.Code(), 3);
    EXPECT_EQ(e.Description(), "Token inválido");
}
