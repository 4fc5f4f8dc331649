// The NFC-e of a sale: the whole build on SQLite test data, down to a signed
// XML that passes the published schema, and the rules of its steps.
#include <QFile>

#include "nfce/nfce_conferencia.h"
#include "nfce_station.h"
#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "platform/core/text_utils.h"

namespace zv::test {
namespace {

// Checks the NFC-e at two levels. Two tests run gerarNFCe from the sale's rows to a signed XML,
// while the others call montarItensNFCe, montarTotaisNFCe and montarPagamentosNFCe on a bare TNFe.
// Those steps read the sale that selectSale has made current and pass their sums on in an
// NFCeRunning, so items come before totals, and payments need the note's total. Rows changed
// directly in a parameter or numbering table call for opening its DM1 data set again before the
// build. The plain TEST cases at the end need no station: they check the rules for payment methods
// and texts as functions of their arguments.
class NFCeBuild : public NFCeStation {
protected:
    // A lunch: two burgers with bacon as an add-on row and a soft drink,
    // 5.00 off, paid in cash, debit card and PIX with 2.00 change.
    qint64 lunch() {
        const qint64 burger = addProduct({QStringLiteral("X-BURGUER")});
        const qint64 bacon = addProduct({QStringLiteral("BACON")});
        const qint64 soda = addProduct({QStringLiteral("REFRIGERANTE"), QStringLiteral("22021000")});
        const qint64 sale = addFiscalSale(
            {{"DescontoReal", QVariant::fromValue(money("5"))}, {"Observacao", QStringLiteral("Mesa 4")}});
        addItemRow(sale, burger, QStringLiteral("X-BURGUER"), Currency(2), money("15"), money("30"));
        addItemRow(sale, bacon, QStringLiteral("+ BACON"), Currency(2), money("3.5"), money("7"));
        addItemRow(sale, soda, QStringLiteral("REFRIGERANTE"), Currency(1), money("6"), money("6"),
                   {{"NCM", QStringLiteral("22021000")}});
        // The items come to 30 + 7 + 6 = 43, less 5 is 38 due. The payments are 10 + 20 + 10 = 40,
        // which leaves the 2.00 change.
        addPayment(sale, QStringLiteral("DINHEIRO"), money("10"));
        addPayment(sale, QStringLiteral("CARTAO"), money("20"));
        addPayment(sale, QStringLiteral("PIX"), money("10"));
        return sale;
    }

    TNFe& doc() { return nfe.NotasFiscais()[0].NFe(); }
};

// The message the check before the number measures is never smaller than
// the one the send makes of the signed note, and not much larger: a sale of
// many long items, with escaped characters, each with its batch.
TEST_F(NFCeBuild, TheSizeMeasuredBeforeTheNumberBoundsTheMessageSent) {
    const qint64 product = addProduct({QStringLiteral("PRODUTO")});
    // The 400 rows below at 3.00 each make up the 1200 of the sale and of its payment.
    const qint64 sale = addFiscalSale({{"TotalGeral", QVariant::fromValue(money("1200"))}});
    // The ampersand, quotes and angle brackets become longer once escaped in XML, so a measure
    // that counted raw characters would come out too small.
    const QString descricao = QStringLiteral("PÃO & \"QUEIJO\" <ESPECIAL> ") + QString(80, u'X');
    for (int i = 0; i < 400; ++i)
        addItemRow(sale, product, descricao, Currency(1), money("3"), money("3"),
                   {{"Lote", QStringLiteral("LOTE-%1").arg(i)}});
    addPayment(sale, QStringLiteral("DINHEIRO"), money("1200"));
    DM1->NumNFCE.open();
    selectSale(sale);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    NotaFiscal& nota = nfe.NotasFiscais()[0];
    // Measured on the unsigned note, so the figure has to allow for the signature that is added
    // afterwards.
    const std::size_t medido = tamanhoDoEnvio(nfe, nota);
    // No number had been issued yet, so the note has number 1, and measuring must not alter it.
    EXPECT_EQ(nota.NFe().Ide.nNF, 1) << "the note left as it was";
    nota.Assinar();
    std::string assinado = nota.XMLAssinado();
    // Whatever precedes the NFe element, such as an XML declaration, is not repeated inside the
    // envelope and must not be counted.
    assinado.erase(0, assinado.find("<NFe"));
    // The envelope is counted by its literal text, with a one-digit batch number.
    const std::size_t enviado =
        assinado.size() + std::string("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                      "<idLote>1</idLote><indSinc>1</indSinc></enviNFe>")
                              .size();
    // The lower bound is the one that matters: a measure below the real size would let a note take
    // a number and then prove too large to send. The upper bound of 12288 bytes keeps the
    // allowance from refusing notes that would fit.
    EXPECT_GE(medido, enviado);
    EXPECT_LE(medido, enviado + 12 * 1024) << "an allowance, not a guess";
}

TEST_F(NFCeBuild, ASaleBecomesASignedNFCeThatPassesTheSchema) {
    const qint64 sale = lunch();
    // The last number on record is 41, so the build must give 42. The data set is opened
    // afterwards to take in the new row.
    db->insert(QStringLiteral("NFCEletr"), {{"Numero", 41}, {"NF", QStringLiteral("x")}});
    DM1->NumNFCE.open();
    selectSale(sale);
    ScriptedDialogs dialogs;
    options.observacao = QStringLiteral("Mesa 4");

    const NFCeBuildResult r = gerarNFCe(nfe, settings, options);
    ASSERT_TRUE(r.gerada);
    ASSERT_EQ(nfe.NotasFiscais().Count(), 1);
    TNFe& d = doc();
    EXPECT_EQ(d.Ide.nNF, 42);
    // The key's code is random: eight digits, never the number.
    EXPECT_TRUE(CodigoNumericoPermitido(d.Ide.cNF, 42)) << d.Ide.cNF;
    // The last digit of the key is its check digit and the eight before it are cNF, hence the
    // offset of 9 from the end. Padding keeps the leading zeros of a small code.
    EXPECT_EQ(d.infNFe.ID.substr(d.infNFe.ID.size() - 9, 8), str::ZeroPad(d.Ide.cNF, 8));
    EXPECT_EQ(d.Ide.modelo, 65);
    EXPECT_EQ(d.Ide.tpEmis, teNormal);
    EXPECT_EQ(d.Ide.indPres, pcPresencial);
    EXPECT_EQ(d.Ide.tpNF, tnSaida);
    EXPECT_EQ(d.Ide.cUF, 41);
    EXPECT_EQ(d.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(d.Emit.CRT, crtSimplesNacional);
    ASSERT_EQ(d.Det.Count(), 3);
    // The discount is not shared out in proportion: the first item absorbs all 5.00, as it is
    // worth 30.00.
    EXPECT_EQ(d.Det[0].Prod.vDesc, money("5"));
    EXPECT_EQ(d.Det[1].Prod.vDesc, Currency(0));
    EXPECT_EQ(d.Det[0].Prod.cEAN, "SEM GTIN");
    // The base is the item after its discount, 30 - 5 = 25. At 0.65 % that gives 0.1625, written
    // as 0.16.
    EXPECT_EQ(d.Det[0].Imposto.PIS.vBC, money("25"));
    EXPECT_EQ(d.Det[0].Imposto.PIS.vPIS, money("0.16"));  // in cents, as written
    const auto& t = d.Total.ICMSTot;
    EXPECT_EQ(t.vProd, money("43"));
    EXPECT_EQ(t.vDesc, money("5"));
    EXPECT_EQ(t.vNF, money("38"));
    // The items give 0.16 on 25, 0.05 on 7 and 0.04 on 6, which add up to 0.25. The total has to
    // be the sum of the rounded values, or it could differ from the items by a cent.
    EXPECT_EQ(t.vPIS, money("0.25"));  // the sum of the items' cents
    EXPECT_EQ(t.vCOFINS, money("1.14"));
    ASSERT_EQ(d.pag.Count(), 3);
    EXPECT_EQ(d.pag[0].tPag, fpDinheiro);
    // The method named just "CARTAO" is declared as debit; credit has a method of its own.
    EXPECT_EQ(d.pag[1].tPag, fpCartaoDebito);
    EXPECT_EQ(d.pag[1].tpIntegra, tiPagNaoIntegrado);
    // A new station declares PIX as an instant payment.
    EXPECT_EQ(d.pag[2].tPag, fpPagamentoInstantaneo);
    EXPECT_EQ(d.pag[2].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(d.pag.vTroco, money("2"));
    // The text stands on the sale and in the options alike, but the note carries it once.
    EXPECT_EQ(d.InfAdic.infCpl, "Mesa 4");

    // Saved, shown, and the sale marked.
    EXPECT_TRUE(QFile::exists(r.arquivo)) << r.arquivo.toStdString();
    EXPECT_TRUE(r.xml.contains(QStringLiteral("<vNF>38.00</vNF>")));
    EXPECT_EQ(db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("NFCE FATURADA"));

    NotaFiscal& nota = nfe.NotasFiscais()[0];
    // Validation needs the signature in place, so the order of these two calls matters.
    ASSERT_NO_THROW(nota.Assinar());
    EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto();
    EXPECT_EQ(nota.NumID().size(), 44u);
}

// The sale's discount and freight laid on the items in whole cents: the
// items always add up to the totals the note carries (the authority refuses
// a note whose totals differ from the sum of its items).
TEST_F(NFCeBuild, ItemValuesRoundToCentsAndTheSaleAmountsAddUpToTheTotals) {
    // discount and freight are the sale's amounts and totals holds one value per item row. The
    // remaining fields are the expected results: one vProd, vDesc and vFrete per item, then the
    // note's discount and final value.
    struct Case {
        const char* discount;
        const char* freight;
        std::vector<const char*> totals;
        std::vector<const char*> vProd, vDesc, vFrete;
        const char* vDescTotal;
        const char* vNF;
    };
    // Halves round to the even cent: 0.125 becomes 0.12 and 0.375 becomes 0.38. A discount fills
    // the items in order, so 10 on 6 and 8 is taken as 6 and 4. Freight is split equally and the
    // last item takes the remainder: 10 over three gives 3.33, 3.33 and 3.34, while 0.05 over
    // seven rounds to nothing until the last. In the final case 1.005 and 2.005 first become 1.00
    // and 2.00, and 1.98 - 1 + 2 = 2.98.
    const Case cases[] = {
        {"0", "0", {"0.125", "0.375"}, {"0.12", "0.38"}, {"0", "0"}, {"0", "0"}, "0", "0.5"},
        {"10", "0", {"6", "8"}, {"6", "8"}, {"6", "4"}, {"0", "0"}, "10", "4"},
        // More discount than the items are worth: only what the items took counts.
        {"20", "0", {"6", "8"}, {"6", "8"}, {"6", "8"}, {"0", "0"}, "14", "0"},
        {"0", "10", {"1", "2", "3"}, {"1", "2", "3"}, {"0", "0", "0"}, {"3.33", "3.33", "3.34"}, "0", "16"},
        {"0",
         "0.05",
         {"1", "1", "1", "1", "1", "1", "1"},
         {"1", "1", "1", "1", "1", "1", "1"},
         {"0", "0", "0", "0", "0", "0", "0"},
         {"0", "0", "0", "0", "0", "0", "0.05"},
         "0",
         "7.05"},
        {"1.005", "2.005", {"0.99", "0.99"}, {"0.99", "0.99"}, {"0.99", "0.01"}, {"1", "1"}, "1", "2.98"},
    };
    const qint64 product = addProduct({QStringLiteral("PAO")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discount + std::string("/") + c.freight);
        const qint64 sale = addFiscalSale({{"DescontoReal", QVariant::fromValue(money(c.discount))},
                                           {"ValorFrete", QVariant::fromValue(money(c.freight))}});
        for (const char* total : c.totals)
            addItemRow(sale, product, QStringLiteral("PAO"), Currency(1), money(total), money(total));
        selectSale(sale);
        // Note and sums are new for each case, as the steps add to what they are given.
        TNFe d;
        NFCeRunning soma;
        // The items fill soma, from which the totals are then written, so the two calls cannot be
        // swapped.
        montarItensNFCe(d, soma, QStringLiteral("oeNacional"));
        montarTotaisNFCe(d, soma);
        ASSERT_EQ(d.Det.Count(), static_cast<int>(c.totals.size()));
        Currency prod, desc, frete, pis, cofins;
        for (int i = 0; i < d.Det.Count(); ++i) {
            const TProd& p = d.Det[i].Prod;
            EXPECT_EQ(p.nItem, i + 1);
            EXPECT_EQ(p.vProd, money(c.vProd[i]));
            EXPECT_EQ(p.vDesc, money(c.vDesc[i]));
            EXPECT_EQ(p.vFrete, money(c.vFrete[i]));
            prod += p.vProd;
            desc += p.vDesc;
            frete += p.vFrete;
            pis += d.Det[i].Imposto.PIS.vPIS;
            cofins += d.Det[i].Imposto.COFINS.vCOFINS;
            // A value equal to itself rounded to two places has no hidden fraction of a cent,
            // which is what lets the sums below match exactly.
            EXPECT_EQ(d.Det[i].Imposto.PIS.vPIS, d.Det[i].Imposto.PIS.vPIS.rounded(2));
        }
        const auto& t = d.Total.ICMSTot;
        // Totals are compared with the sums collected from the items and not only with the table,
        // so a cent lost between the two steps shows up.
        EXPECT_EQ(t.vProd, prod);
        EXPECT_EQ(t.vDesc, desc);
        EXPECT_EQ(t.vDesc, money(c.vDescTotal));
        EXPECT_EQ(t.vFrete, frete);
        EXPECT_EQ(t.vPIS, pis);
        EXPECT_EQ(t.vCOFINS, cofins);
        EXPECT_EQ(t.vNF, money(c.vNF));
        // The mode stays "without freight" even in the cases where the items carry freight values.
        EXPECT_EQ(d.Transp.modFrete, mfSemFrete);
    }
}

TEST_F(NFCeBuild, ItemTaxesByCfopNcmMinimumAndSituationCodes) {
    // With 'Produto' the CFOP is taken from each product's own record, which the two products
    // below need. The parameters are opened again so that the change is seen.
    db->execute(QStringLiteral("update parametro set CFOPVenda = 'Produto'"));
    DM1->TabParametros.open();
    Produto st{QStringLiteral("CERVEJA"), QStringLiteral("22030000"), QStringLiteral("5405")};
    Produto other{QStringLiteral("SALGADO"), QStringLiteral("19059090"), QStringLiteral("5101")};
    other.ean = QStringLiteral("7891000315507");
    const qint64 a = addProduct(st);
    const qint64 b = addProduct(other);
    // Indice is a percentage of the item's value: 13.45 % of 100.00 gives the 13.45 of approximate
    // taxes expected below. The other NCM gets no row, so its tax figure stays 0.
    db->insert(QStringLiteral("NCM"),
               {{"CODIGO_NCM", QStringLiteral("22030000")}, {"Indice", QVariant::fromValue(money("13.45"))}});
    // The minimum is per unit: two units at 5.00 make a base of 10.00, more than the 8.00 charged.
    db->insert(QStringLiteral("tabminimo"),
               {{"NCM", QStringLiteral("19059090")}, {"ValorMinimo", QVariant::fromValue(money("5"))}});
    DM1->TabMinimos.open();
    // One code that is accepted and one that is not: "cof05" falls back to cof01.
    const qint64 sale =
        addFiscalSale({{"PISCST", QStringLiteral("pis49")}, {"COFINSCST", QStringLiteral("cof05")}});
    addItemRow(sale, a, QStringLiteral("CERVEJA"), Currency(10), money("10"), money("100"),
               {{"NCM", QStringLiteral("22030000")}});
    addItemRow(sale, b, QStringLiteral("SALGADO"), Currency(2), money("4"), money("8"),
               {{"NCM", QStringLiteral("19059090")}});
    selectSale(sale);
    TNFe d;
    NFCeRunning soma;
    montarItensNFCe(d, soma, QStringLiteral("oeEstrangeiraAdquiridaBrasil"));

    const auto& cerveja = d.Det[0];
    // CFOP 5405 leads to the codes for tax already collected by substitution, CSOSN 500 and CST
    // 60.
    EXPECT_EQ(cerveja.Prod.CFOP, "5405");
    EXPECT_EQ(cerveja.Imposto.ICMS.CSOSN, csosn500);
    EXPECT_EQ(cerveja.Imposto.ICMS.CST, cst60);
    EXPECT_EQ(cerveja.Imposto.ICMS.orig, oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(cerveja.Imposto.vTotTrib, money("13.45"));
    EXPECT_EQ(cerveja.Imposto.PIS.CST, pis49);
    EXPECT_EQ(cerveja.Imposto.COFINS.CST, cof01);  // 05 is not offered

    const auto& salgado = d.Det[1];
    // The product says 5101, yet the note is written with 5102. The rates below are still chosen
    // by the product's 5101.
    EXPECT_EQ(salgado.Prod.CFOP, "5102");
    EXPECT_EQ(salgado.Imposto.ICMS.CSOSN, csosn102);
    EXPECT_EQ(salgado.Imposto.ICMS.CST, cst00);
    EXPECT_EQ(salgado.Prod.cEAN, "7891000315507");
    EXPECT_EQ(salgado.Imposto.vTotTrib, Currency(0));
    EXPECT_EQ(salgado.Imposto.PIS.vBC, money("10"));
    // The COFINS base shown is the 8.00 charged, although its value of 0.20 is 2 % of the 10.00
    // minimum base. PIS shows the 10.00 itself.
    EXPECT_EQ(salgado.Imposto.COFINS.vBC, money("8"));
    // CFOP 5101 has no row of its own, so it is no outgoing operation: the
    // entry rates (1 % and 2 %) apply, both on the base with the minimum.
    EXPECT_EQ(salgado.Imposto.PIS.pPIS, Currency(1));
    EXPECT_EQ(salgado.Imposto.PIS.vPIS, money("0.1"));
    EXPECT_EQ(salgado.Imposto.COFINS.vCOFINS, money("0.2"));
    // The beer's CFOP counts as an outgoing operation, so it gets the sale rate of 0.65 %.
    EXPECT_EQ(cerveja.Imposto.PIS.pPIS, money("0.65"));
    EXPECT_EQ(soma.vTotTrib, money("13.45"));
}

TEST_F(NFCeBuild, BatchesAndMedicines) {
    Produto remedio{QStringLiteral("DIPIRONA")};
    const qint64 med = addProduct(remedio);
    db->execute(QStringLiteral("update Cad_prod set TipoMedicamento = 'Sim', cProdAnvisa = '1234567890123', "
                               "vPMC = 12.5 where Indice = :PAR1"),
                {{"PAR1", med}});
    // The batch row holds its own validity and manufacture dates, which end up in different groups
    // of the item.
    db->insert(QStringLiteral("lotes"), {{"Lote", QStringLiteral("L1")},
                                         {"Validade", QDateTime(QDate(2027, 5, 1), QTime(0, 0))},
                                         {"DataFabricacao", QDateTime(QDate(2026, 1, 10), QTime(0, 0))}});
    const qint64 sale = addFiscalSale();
    addItemRow(sale, med, QStringLiteral("DIPIRONA"), Currency(1), money("9"), money("9"),
               {{"Lote", QStringLiteral("L1")}});
    // The same medicine without a batch, for comparison with the first item.
    addItemRow(sale, med, QStringLiteral("DIPIRONA"), Currency(1), money("9"), money("9"));
    selectSale(sale);
    TNFe d;
    NFCeRunning soma;
    montarItensNFCe(d, soma, {});
    ASSERT_EQ(d.Det[0].Prod.rastro.Count(), 1);
    const auto& r = d.Det[0].Prod.rastro[0];
    EXPECT_EQ(r.nLote, "L1");
    // The tracking group takes its validity from the item row and falls back to 15 days from
    // today. The date in the batch row, 1 May 2027, is used only in the medicine group below.
    EXPECT_EQ(r.dVal, IncDay(Today(), 15));  // the item row has no validity
    EXPECT_EQ(r.dFab, EncodeDate(2026, 1, 10));
    ASSERT_EQ(d.Det[0].Prod.med.Count(), 1);
    EXPECT_EQ(d.Det[0].Prod.med[0].dVal, EncodeDate(2027, 5, 1));
    EXPECT_EQ(d.Det[0].Prod.med[0].vPMC, money("12.5"));
    EXPECT_EQ(d.Det[1].Prod.rastro.Count(), 0);
    // The medicine group depends on the batch too: being marked as a medicine is not enough to
    // write it.
    EXPECT_EQ(d.Det[1].Prod.med.Count(), 0);
}

// A lot or a description from the sale is taken as it is written: "%" and
// "_" in it are characters, never a pattern that matches another row.
TEST_F(NFCeBuild, ALotOrDescriptionFromTheSaleMatchesOnlyItself) {
    const qint64 med = addProduct({QStringLiteral("DIPIRONA")});
    db->insert(QStringLiteral("lotes"), {{"Lote", QStringLiteral("L1")},
                                         {"DataFabricacao", QDateTime(QDate(2026, 1, 10), QTime(0, 0))}});
    const qint64 sale = addFiscalSale();
    // Used as patterns, both "L%" and "L_" would match the batch L1 inserted above and bring in
    // its manufacture date.
    addItemRow(sale, med, QStringLiteral("DIPIRONA"), Currency(1), money("9"), money("9"),
               {{"Lote", QStringLiteral("L%")}});
    addItemRow(sale, med, QStringLiteral("DIPIRONA"), Currency(1), money("9"), money("9"),
               {{"Lote", QStringLiteral("L_")}});
    // Code 9999 does not exist, so the search goes on to the description, where "%" as a pattern
    // would match every product.
    addItemRow(sale, 9999, QStringLiteral("%"), Currency(1), money("1"), money("1"));
    // An origin is written first so that its clearing can be seen. It is set before selectSale, so
    // the selected row already has it.
    db->execute(QStringLiteral("update Venda set Status2 = 'APP' where Codigo = :PAR1"), {{"PAR1", sale}});
    selectSale(sale);
    TNFe d;
    NFCeRunning soma;
    montarItensNFCe(d, soma, {});
    ASSERT_EQ(d.Det.Count(), 3);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(d.Det[i].Prod.rastro.Count(), 1);
        // 15 days before today is the fallback for a batch that is not found; 10 January 2026 here
        // would mean that L1 had been matched.
        EXPECT_EQ(d.Det[i].Prod.rastro[0].dFab, IncDay(Today(), -15)) << "item " << i;
    }
    // The description "%" found no product: the sale's origin is cleared as
    // for any product not found.
    EXPECT_EQ(db->scalar(QStringLiteral("select Status2 from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QString());
}

TEST_F(NFCeBuild, AProductNotFoundTakesTheFirstAndClearsTheSaleOrigin) {
    // The only product in this test, and so the one used when neither code nor description is
    // found.
    addProduct({QStringLiteral("PRIMEIRO")});
    const qint64 sale = addFiscalSale();
    addItemRow(sale, 9999, QStringLiteral("NAO EXISTE"), Currency(1), money("1"), money("1"));
    selectSale(sale);
    TNFe d;
    NFCeRunning soma;
    montarItensNFCe(d, soma, {});
    ASSERT_EQ(d.Det.Count(), 1);
    // The item keeps the description of the sale row even though its other product data come from
    // the substitute.
    EXPECT_EQ(d.Det[0].Prod.xProd, "NAO EXISTE");
    EXPECT_EQ(db->scalar(QStringLiteral("select Status2 from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QString());
}

TEST_F(NFCeBuild, TheNFeCopyOfTheItemsWhenTheParameterAsksForIt) {
    db->execute(QStringLiteral("update parametro set MontarNFE = 'Sim'"));
    DM1->TabParametros.open();
    const qint64 product = addProduct({QStringLiteral("PAO")});
    const qint64 sale = addFiscalSale();
    addItemRow(sale, product, QStringLiteral("PAO DA VENDA"), Currency(1), money("1"), money("1"));
    // The copy is linked by sale and product code, and its description, quantity and price all
    // differ from the sale's item, so the source of each value on the note is plain.
    db->insert(QStringLiteral("VendaDadosNFE"), {{"CodigoVenda", sale},
                                                 {"CodigoProduto", QString::number(product)},
                                                 {"Descricao", QStringLiteral("PAO DA NOTA")},
                                                 {"Quant", QVariant::fromValue(Currency(3))},
                                                 {"ValorUnit", QVariant::fromValue(money("2"))},
                                                 {"ValorTotal", QVariant::fromValue(money("6"))}});
    selectSale(sale);
    TNFe d;
    NFCeRunning soma;
    montarItensNFCe(d, soma, {});
    ASSERT_EQ(d.Det.Count(), 1);
    EXPECT_EQ(d.Det[0].Prod.xProd, "PAO DA NOTA");
    // The copy's unit price of 2.00, not the 1.00 of the sale.
    EXPECT_EQ(d.Det[0].Prod.vUnCom, 2.0);
}

TEST_F(NFCeBuild, AnItemWithQuantityZeroEndsTheBuild) {
    const qint64 product = addProduct({QStringLiteral("PAO")});
    const qint64 sale = addFiscalSale();
    // A zero quantity raises an exception instead of dropping the item, so no note with fewer
    // items than the sale can result.
    addItemRow(sale, product, QStringLiteral("PAO"), Currency(0), money("1"), money("1"));
    selectSale(sale);
    TNFe d;
    NFCeRunning soma;
    EXPECT_THROW(montarItensNFCe(d, soma, {}), NFCeBuildError);
}

TEST_F(NFCeBuild, PaymentLines) {
    // rows are the payments recorded on the sale and lines the ones the note must declare.
    // handedBack keeps its default of 0 where the finish recorded no change.
    struct Case {
        std::vector<std::pair<const char*, const char*>> rows;  // method, value
        std::vector<std::pair<TpcnFormaPagamento, const char*>> lines;
        const char* troco;
        const char* handedBack = "0";  // the change the finish gave (Venda.TrocoDado)
    };
    // The code in Desconsiderar decides the declaration: "4" declares VALE as fpOutro, "7"
    // declares CREDITO as a credit card.
    db->insert(QStringLiteral("TabFormas"),
               {{"FormaPGTO", QStringLiteral("VALE")}, {"Desconsiderar", QStringLiteral("4")}});
    db->insert(QStringLiteral("TabFormas"),
               {{"FormaPGTO", QStringLiteral("CREDITO")}, {"Desconsiderar", QStringLiteral("7")}});
    // The note is worth 42.50 in each case. Paid 50.00, the change is 7.50; paid less, the gap is
    // made up in cash, so 40.00 becomes 42.50, and 20 + 10 gets a further line of 12.50. Change
    // already handed back is added to the cash: 12.50 + 7.50 is declared as 20.00. With no cash
    // line to raise, as in the last case, a new one is made for the 10.00.
    const Case cases[] = {
        {{{"DINHEIRO", "50"}}, {{fpDinheiro, "50"}}, "7.5"},
        {{{"DINHEIRO", "40"}}, {{fpDinheiro, "42.5"}}, "0"},
        {{}, {{fpDinheiro, "42.5"}}, "0"},
        {{{"DINHEIRO", "20"}, {"CREDITO", "30"}}, {{fpDinheiro, "20"}, {fpCartaoCredito, "30"}}, "7.5"},
        {{{"VALE", "20"}, {"PIX", "10"}}, {{fpOutro, "20"}, {fpOutro, "10"}, {fpDinheiro, "12.5"}}, "0"},
        {{{"CREDIARIO", "42.5"}}, {{fpCreditoLoja, "42.5"}}, "0"},
        // The change handed back at the receipt: the cash line declares the
        // cash handed over, the change is declared as such.
        {{{"DINHEIRO", "42.5"}}, {{fpDinheiro, "50"}}, "7.5", "7.5"},
        {{{"DINHEIRO", "12.5"}, {"CREDITO", "30"}},
         {{fpDinheiro, "20"}, {fpCartaoCredito, "30"}},
         "7.5",
         "7.5"},
        // The cash was all change (its line kept nothing).
        {{{"CREDITO", "42.5"}}, {{fpCartaoCredito, "42.5"}, {fpDinheiro, "10"}}, "10", "10"},
    };
    for (const Case& c : cases) {
        const qint64 sale = addFiscalSale({{"TrocoDado", QVariant::fromValue(money(c.handedBack))}});
        for (const auto& [forma, valor] : c.rows) addPayment(sale, QString::fromUtf8(forma), money(valor));
        addPayment(sale, QStringLiteral("CHEQUE"), Currency(0));  // zero lines are left out
        selectSale(sale);
        DM1->TabFormas.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO"));  // the sale's method
        TNFe d;
        // The totals step is not run here, so the value the payments are measured against is set
        // by hand.
        d.Total.ICMSTot.vNF = money("42.5");
        NFCeRunning soma;
        montarPagamentosNFCe(d, soma);
        ASSERT_EQ(d.pag.Count(), static_cast<int>(c.lines.size()));
        for (int i = 0; i < d.pag.Count(); ++i) {
            EXPECT_EQ(d.pag[i].tPag, c.lines[i].first) << i;
            EXPECT_EQ(d.pag[i].vPag, money(c.lines[i].second)) << i;
        }
        EXPECT_EQ(d.pag.vTroco, money(c.troco));
        if (c.rows.size() == 1 && QLatin1String(c.rows[0].first) == QLatin1String("CREDIARIO")) {
            EXPECT_EQ(d.pag[0].indPag, ipPrazo) << "a sale on store credit is a term sale";
        }
        // Methods declared as fpOutro must carry their name in xPag. PIX is among them here, while
        // the full build above declares it as an instant payment.
        if (c.rows.size() == 2 && QLatin1String(c.rows[0].first) == QLatin1String("VALE")) {
            EXPECT_EQ(d.pag[0].xPag, "VALE");
            EXPECT_EQ(d.pag[1].xPag, "PIX");
        }
    }
}

// The demo shop's methods, as its payment lines carry them, declared as what
// they are (the demo declares PIX with its own code).
TEST_F(NFCeBuild, TheDemoMethodsAreDeclaredAsWhatTheyAre) {
    // The expected codes are given by name, so the order of this list does not matter.
    const std::pair<const char*, TpcnFormaPagamento> expected[] = {
        {"DINHEIRO", fpDinheiro},       {"CARTAO", fpCartaoDebito}, {"CARTAO CREDITO", fpCartaoCredito},
        {"CARTAO PRE-PAGO", fpCreditoLoja},
        {"CHEQUE", fpCheque},           {"CREDIARIO", fpCreditoLoja}, {"PIX", fpPagamentoInstantaneo}};
    Dataset formas(db.get(), QStringLiteral("select * from TabFormas order by FormaPGTO"));
    formas.open();
    // A method added to the demo shop without an entry above fails here instead of going
    // unchecked.
    ASSERT_EQ(formas.recordCount(), static_cast<int>(std::size(expected)));
    for (const auto& [forma, tPag] : expected) {
        SCOPED_TRACE(forma);
        ASSERT_TRUE(formas.locate(QStringLiteral("FormaPGTO"), QString::fromUtf8(forma)));
        // The four values are the method's name, its code, its action and its type. The final true
        // asks for PIX to be declared with its own code.
        const DeclaracaoPagamento d = declararPagamento(
            {formas["FormaPGTO"].asString(), formas["Desconsiderar"].asString(), formas["Executar"].asString(),
             formas["Tipo"].asString()},
            true);
        EXPECT_EQ(d.tPag, tPag);
        EXPECT_EQ(d.indPag, formas["Tipo"].asString() == QLatin1String("PRAZO") ? ipPrazo : ipNenhum);
        // The cards, credit and debit, with their card group.
        if (tPag == fpCartaoCredito || tPag == fpCartaoDebito) {
            EXPECT_EQ(d.tpIntegra, tiPagNaoIntegrado);
        }
    }
}

// Every method declared as what it is: the codes of the card, PIX and
// "other" methods as they were; cheques, term sales and the prepaid card no
// longer fall to cash.
TEST(PaymentDeclaration, EachMethodIsDeclaredAsWhatItIs) {
    // codigo, acao and tipo stand for the Desconsiderar, Executar and Tipo columns. pix17 chooses
    // whether code "04" is declared as an instant payment or as fpOutro.
    struct Case {
        const char* codigo;
        const char* acao;
        const char* tipo;
        bool pix17;
        TpcnFormaPagamento tPag;
        TpcnIndicadorPagamento indPag;
        TtpIntegra tpIntegra;
        const char* xPag;
    };
    // The action wins over the code: "02" with CHEQUE is a cheque. Codes are compared as text, so
    // "02" is a credit card while "2" is store credit. Cards keep ipNenhum even with type PRAZO,
    // but the same type turns a method with no code into store credit with ipPrazo. "04" is named
    // "PIX" whatever the method is called, whereas "4" passes on the method's own name.
    const Case cases[] = {
        {"5", "", "VISTA", false, fpDinheiro, ipNenhum, tiNaoInformado, ""},
        {"01", "", "VISTA", false, fpDinheiro, ipNenhum, tiNaoInformado, ""},
        {"", "", "VISTA", false, fpDinheiro, ipNenhum, tiNaoInformado, ""},
        {"02", "", "VISTA", false, fpCartaoCredito, ipNenhum, tiPagNaoIntegrado, ""},
        {"7", "", "PRAZO", false, fpCartaoCredito, ipNenhum, tiPagNaoIntegrado, ""},
        {"3", "", "VISTA", false, fpCartaoDebito, ipNenhum, tiPagNaoIntegrado, ""},
        {"8", "", "VISTA", false, fpCartaoDebito, ipNenhum, tiPagNaoIntegrado, ""},
        {"04", "", "VISTA", false, fpOutro, ipNenhum, tiNaoInformado, "PIX"},
        {"04", "", "VISTA", true, fpPagamentoInstantaneo, ipNenhum, tiPagNaoIntegrado, ""},
        {"4", "", "VISTA", false, fpOutro, ipNenhum, tiNaoInformado, "VALE DA CASA"},
        {"02", "CHEQUE", "PRAZO", false, fpCheque, ipPrazo, tiNaoInformado, ""},
        {"", "CHEQUE", "VISTA", false, fpCheque, ipNenhum, tiNaoInformado, ""},
        {"05", "", "PRAZO", false, fpCreditoLoja, ipPrazo, tiNaoInformado, ""},
        {"", "", "PRAZO", true, fpCreditoLoja, ipPrazo, tiNaoInformado, ""},
        {"2", "", "VISTA", false, fpCreditoLoja, ipNenhum, tiNaoInformado, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codigo) + "/" + c.acao + "/" + c.tipo);
        const DeclaracaoPagamento d =
            declararPagamento({QStringLiteral("VALE DA CASA"), QString::fromUtf8(c.codigo),
                               QString::fromUtf8(c.acao), QString::fromUtf8(c.tipo)},
                              c.pix17);
        EXPECT_EQ(d.tPag, c.tPag);
        EXPECT_EQ(d.indPag, c.indPag);
        EXPECT_EQ(d.tpIntegra, c.tpIntegra);
        EXPECT_EQ(d.xPag, QString::fromUtf8(c.xPag));
    }
}

// A text is one the note can carry once the writer has written it: not
// empty, and something besides the "?" of what it could not carry.
TEST(NoteText, WhatFoldsToNothingButQuestionMarksOrBlanksIsNoText) {
    // One character that can be written is enough: "CAFÉ ☕" passes on its letters, while an emoji
    // or the euro sign alone leaves only question marks. Control characters and blanks do not
    // count as text either.
    const std::pair<const char*, bool> cases[] = {
        {"X-BURGUER", true},
        {"PÃO DE QUEIJO", true},
        {"CAFÉ ☕", true},
        {"COCA\x01COLA", true},
        {"🍔", false},
        {"🍔 🍟", false},
        {"? ?", false},
        {"€", false},
        {"\x01\x02\x1b", false},
        {"   ", false},
        {"", false},
    };
    for (const auto& [texto, aceito] : cases)
        for (const bool retirarAcentos : {true, false}) {
            // Each text is tried with accents removed and with accents kept, and the answer must
            // be the same, so this setting cannot decide whether a description is accepted.
            SCOPED_TRACE(std::string(texto) + (retirarAcentos ? " sem acentos" : " com acentos"));
            EXPECT_EQ(textoAceitoNaNota(texto, retirarAcentos, true), aceito);
        }
}

}  // namespace
}  // namespace zv::test
