// The A4 and receipt branches of the DANFE renderers: detail texts under an
// item, additional information, discount and tax percentages, payment lines.
#include <gtest/gtest.h>

#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfce_class.h"
#include "nfe/print/danfe_class.h"
#include "platform/core/date_time.h"

using namespace zv;

namespace {

// The text must parse, because the result is dereferenced without a check. It takes a dot as
// decimal separator, while the rendered texts use a comma: "12.5" is printed as 12,50.
Currency classeC(std::string_view t) { return *Currency::parse(t); }

}  // namespace

TEST(DANFEClass, VehicleTextsFollowTheChosenFields) {
    TZvNFeDANFEClass d;
    TNFe nfe;
    TveicProd& v = nfe.Det.New().Prod.veicProd;
    v.xCor = "PRATA";
    // The colour is already filled in, so the empty result comes from the missing chassis and not
    // from an item without data.
    EXPECT_EQ(d.ManterVeiculos(nfe, 0), "") << "no chassis, no vehicle text";
    v.chassi = "9BWZZZ377VT004251";
    v.nSerie = "123";
    v.tpComb = "02";
    v.nMotor = "M1";
    v.anoMod = 2024;
    v.anoFab = 2023;
    const std::string t = d.ManterVeiculos(nfe, 0);
    // Only the start and the end of the text are compared, which leaves the description printed
    // for tpComb "02" open while still fixing the order of the other fields.
    EXPECT_TRUE(
        t.starts_with("\r\nCHASSI: 9BWZZZ377VT004251\r\nNOME DA COR: PRATA\r\nNÚMERO DE SÉRIE: 123\r\n"
                      "COMBUSTÍVEL: "))
        << t;
    EXPECT_TRUE(t.ends_with("\r\nNÚMERO DO MOTOR: M1\r\nANO DO MODELO: 2024\r\nANO DE FABRICAÇÃO: 2023\r\n"))
        << t;
}

TEST(DANFEClass, MedicineFuelAndTraceability) {
    TZvNFeDANFEClass d;
    TNFe nfe;
    // The layout version picks the fields. At 4.0 the ANVISA code is printed and the batch is left
    // out, although nLote is set; at 3.10 below, the same item prints batch, quantity and dates
    // but no ANVISA code.
    nfe.infNFe.Versao = 4.0;
    TProd& p = nfe.Det.New().Prod;
    TmedCollectionItem& m = p.med.New();
    m.cProdANVISA = "1234567890123";
    m.nLote = "L1";
    m.vPMC = classeC("12.5");
    EXPECT_EQ(d.ManterMedicamentos(nfe, 0), "\r\nC.P. ANVISA 1234567890123\r\nPMC: R$12,50\r\n");
    nfe.infNFe.Versao = 3.10;
    m.qLote = classeC("2");
    m.dFab = EncodeDate(2024, 1, 2);
    m.dVal = EncodeDate(2025, 1, 2);
    EXPECT_EQ(d.ManterMedicamentos(nfe, 0),
              "\r\nLOTE: L1\r\nQTD: 2,000\r\nFAB: 02/01/2024\r\nVAL: 02/01/2025\r\nPMC: R$12,50\r\n");

    p.comb.cProdANP = 210203001;
    p.comb.UFcons = "SP";
    // The CIDE amount is set, yet the expected text has no line for it.
    p.comb.CIDE.vCIDE = classeC("1");
    p.comb.encerrante.nBico = 3;
    p.comb.encerrante.nTanque = 1;
    p.comb.encerrante.vEncIni = classeC("100");
    p.comb.encerrante.vEncFin = classeC("150.5");
    EXPECT_EQ(d.ManterCombustivel(nfe, 0),
              "\r\nCÓD. PRODUTO ANP: 210203001\r\nUF DE CONSUMO: SP\r\nENCERRANTE\r\nBICO: 3\r\nTANQUE: 1\r\n"
              "NO INÍCIO: 100,000\r\nNO FINAL: 150,500\r\n");

    TRastroCollectionItem& r = p.rastro.New();
    r.nLote = "A";
    r.qLote = classeC("1");
    r.dFab = EncodeDate(2024, 3, 4);
    r.dVal = EncodeDate(2024, 9, 4);
    // Without line breaks, " - " takes the place of each "\r\n", including the ones at the start
    // and the end. The quantity has two decimals here, against three for the medicine batch.
    d.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(d.ManterRastro(nfe, 0), " - LOTE: A - QTD: 1,00 - FAB: 04/03/2024 - VAL: 04/09/2024 - ");
    // DetRastros selects the fields to print, so an empty set gives no text even though the item
    // still has a batch entry.
    d.DetRastros.clear();
    EXPECT_EQ(d.ManterRastro(nfe, 0), "");
    EXPECT_EQ(d.ManterArma(nfe, 0), "");
    // The document has one item, so index 3 is out of range and must give an empty text.
    EXPECT_EQ(d.ManterVeiculos(nfe, 3), "");
}

TEST(DANFEClass, DiscountAndTaxPercentages) {
    TZvNFeDANFEClass d;
    EXPECT_DOUBLE_EQ(d.ManterVDesc(1, 5, 2), 1);
    d.ImprimeDescPorPercentual = true;
    // The discount is taken as a share of price times quantity: 1 / (5 * 2) = 10%. A zero quantity
    // gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(d.ManterVDesc(1, 5, 2), 10);
    EXPECT_DOUBLE_EQ(d.ManterVDesc(1, 5, 0), 0);
    // A custom percentage is accepted only in ptPersonalizado mode, so it stays 0 here. The mode
    // must be set before the value.
    d.SetTributosPercentualPersonalizado(12);
    EXPECT_DOUBLE_EQ(d.TributosPercentualPersonalizado(), 0);
    // By default the base is the second argument, 5 / 50 = 10%; ptValorNF switches to the third, 5
    // / 100 = 5%.
    EXPECT_DOUBLE_EQ(d.ManterVTribPerc(5, 50, 100), 10);
    d.SetTributosPercentual(ptValorNF);
    EXPECT_DOUBLE_EQ(d.ManterVTribPerc(5, 50, 100), 5);
    d.SetTributosPercentual(ptPersonalizado);
    d.SetTributosPercentualPersonalizado(12);
    EXPECT_DOUBLE_EQ(d.ManterVTribPerc(5, 50, 100), 12);
    d.SetTributosPercentual(ptValorProdutos);
    // Leaving the custom mode discards the 12 stored above.
    EXPECT_DOUBLE_EQ(d.TributosPercentualPersonalizado(), 0);
    // The default setting keeps the column even for a zero discount; idaiComValor needs a nonzero
    // one, and idaiNunca hides it regardless.
    EXPECT_TRUE(d.ManterColunaDesconto(0));
    d.ImprimeDescAcrescItem = idaiComValor;
    EXPECT_FALSE(d.ManterColunaDesconto(0));
    EXPECT_TRUE(d.ManterColunaDesconto(1));
    d.ImprimeDescAcrescItem = idaiNunca;
    EXPECT_FALSE(d.ManterColunaDesconto(1));

    TNFe nfe;
    TDetCollectionItem& det = nfe.Det.New();
    det.Prod.xProd = "ARROZ";
    det.Prod.vProd = classeC("20");
    det.Imposto.vTotTrib = classeC("3");
    d.ExibeTotalTributosItem = true;
    // 3 / 20 = 15%, with the product value as base because ptValorProdutos is still set from
    // above.
    EXPECT_EQ(d.ManterinfAdProd(nfe, 0), "\r\nVal Aprox Tributos: 3,00 (15,00%)");
}

TEST(DANFEClass, AdditionalInformation) {
    TZvNFeDANFEClass d;
    TNFe nfe;
    // Both keys carry model 65, so they share one "NFCe Ref.:" label instead of repeating it.
    const std::string k1 =
        ComporChaveNFe(35, "11222333000181", 1, EncodeDate(2024, 4, 2), 100, 1, 11112222, 65);
    const std::string k2 =
        ComporChaveNFe(35, "11222333000181", 1, EncodeDate(2024, 4, 2), 101, 1, 11112223, 65);
    nfe.Ide.NFref.New().refNFe = k1;
    nfe.Ide.NFref.New().refNFe = k2;
    EXPECT_EQ(d.ManterDocreferenciados(nfe),
              "NFCe Ref.:(" + FormatarChaveAcesso(k1) + "), (" + FormatarChaveAcesso(k2) + ")\r\n");

    TpagCollectionItem& dinheiro = nfe.pag.New();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = classeC("10");
    TpagCollectionItem& cartao = nfe.pag.New();
    cartao.tPag = fpCartaoCredito;
    cartao.vPag = classeC("5");
    EXPECT_EQ(d.ManterPagamentos(nfe), "");
    d.ExibeCampoDePagamento = eipAdicionais;
    EXPECT_EQ(d.ManterPagamentos(nfe), "Pagamento(s): (Dinheiro R$10,00, Cartão de Crédito R$5,00)\r\n");

    nfe.Ide.tpEmis = teOffLine;
    EXPECT_EQ(d.ManterContingencia(nfe),
              "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;");
    nfe.Ide.tpEmis = teNormal;
    EXPECT_EQ(d.ManterContingencia(nfe), "");
    nfe.Dest.ISUF = "123";
    nfe.InfAdic.infCpl = "Entrega;tarde";
    // Payments and referenced keys from the earlier steps are still in the document; both are
    // switched off so that only the SUFRAMA line and infCpl remain, where ";" becomes a line
    // break.
    d.ExibeCampoDePagamento = eipNunca;
    d.ExibeDadosDocReferenciados = false;
    EXPECT_EQ(d.ManterInformacoesDadosAdicionais(nfe), "INSCRIÇÃO SUFRAMA: 123\r\nEntrega\r\ntarde");
}

TEST(DANFCEClass, LineModesAndPaymentText) {
    TZvNFeDANFCEClass d;
    d.SetImprimeEmDuasLinhas(true);
    // The two modes exclude each other: turning one on clears the other, so the last call wins.
    d.SetImprimeEmUmaLinha(true);
    EXPECT_TRUE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());

    TpagCollectionItem cartao;
    cartao.tPag = fpCartaoCredito;
    cartao.tBand = bcMasterCard;
    cartao.cAut = "A1B2";
    // The default parts are type and brand, each followed by a space; cAut is filled in but stays
    // out until icaAutorizacao is selected.
    EXPECT_EQ(d.ManterDescricaoPagamentos(cartao), "Cartão de Crédito MasterCard ");
    d.DescricaoPagamentos = {icaTipo, icaAutorizacao};
    EXPECT_EQ(d.ManterDescricaoPagamentos(cartao), "Cartão de Crédito - Aut: A1B2");
    TpagCollectionItem outro;
    outro.tPag = fpOutro;
    outro.xPag = "VALE REFEIÇÃO";
    d.DescricaoPagamentos = {icaTipo, icaBandeira};
    // For fpOutro the free text in xPag stands in for the type name. The two trailing spaces are
    // one after the type and one after the empty brand.
    EXPECT_EQ(d.ManterDescricaoPagamentos(outro), "VALE REFEIÇÃO  ") << "no brand: an empty part";
}
