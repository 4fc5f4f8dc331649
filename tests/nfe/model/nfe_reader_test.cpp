// The NF-e reader on small hand-written documents: the attributes of
// "infNFe" and the quote character, the layout versions, the defaults, the
// items (numbers, leading zeros, line breaks, missing groups), the tax
// situations that depend on sub-groups, the closing groups, entities and
// CDATA, errors, and the rule that reading does not reset the document.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/nfe_reader.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// The reader keeps the whole attribute, letters "NFe" included, so tests compare infNFe.ID with
// this constant unchanged. An Id of "NFe" with no digit after it counts as missing.
const char* const kId = "NFe35240311222333000181650010000000421000000002";

// Wraps a body in a minimal note, with versao and Id both in double quotes. The body goes in as it
// stands, so callers escape their own entities and write item attributes in double quotes too. The
// layout version decides which fields are read; most tests use the default.
std::string documento(const std::string& corpo, const std::string& versao = "4.00") {
    return std::string("<NFe><infNFe versao=\"") + versao + "\" Id=\"" + kId + "\">" + corpo +
           "</infNFe></NFe>";
}

// The number is text, not an int, so that tests can write "01", "003" or "x" exactly as a document
// could hold them.
std::string item(const std::string& numero, const std::string& conteudo) {
    return "<det nItem=\"" + numero + "\">" + conteudo + "</det>";
}

// Both fields derive from the code, so an item that took its neighbour's product shows it in cProd
// and in xProd.
std::string prod(const std::string& cProd) {
    return "<prod><cProd>" + cProd + "</cProd><xProd>Produto " + cProd + "</xProd></prod>";
}

// The base is the only value that changes between calls. Giving each item its own base makes taxes
// read from the wrong item visible.
std::string icms00(const std::string& vBC) {
    return "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>" + vBC +
           "</vBC></ICMS00></ICMS></imposto>";
}

// Items are read only when the text holds a "<total>" group, so every test here that expects items
// must append this. Without it Det stays empty and no error is raised.
const std::string kTotalMinimo = "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>";

// The message of the error a reading raises ("" when it raises none).
std::string erroAoLer(const std::string& xml) {
    TNFe nfe;
    try {
        // Only the system's own errors become text here. An exception of another type escapes and
        // fails the calling test.
        nfe.SetXMLString(xml);
    } catch (const EZvException& e) {
        return e.Message();
    }
    return "";
}

// ---- infNFe attributes ---------------------------------------------------------

TEST(NFeRAtributos, IdEVersaoAusentesOuInvalidos) {
    // The cases fix the message for each thing missing: first "infNFe" itself, then a usable Id,
    // then a usable versao. A version that is not a number and a negative one are refused with the
    // same message as an absent one, while a decimal comma is accepted.
    const struct {
        std::string xml;
        std::string erro;
    } casos[] = {
        {"<NFe><infNFe versao=\"4.00\" Id=\"NFe\"></infNFe></NFe>", "Não encontrei o atributo: Id"},
        {"<NFe><infNFe versao=\"4.00\"></infNFe></NFe>", "Não encontrei o atributo: Id"},
        // No infNFe at all: no NF-e, whatever Id the text holds elsewhere.
        {"<NFe><ide><cUF>35</cUF></ide></NFe>", kNFeNaoEncontrada},
        {"", kNFeNaoEncontrada},
        {"isto não é XML", kNFeNaoEncontrada},
        {"<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000104\"><nProt>135240000000104</nProt>"
         "</infProt></protNFe>",
         kNFeNaoEncontrada},
        {std::string("<NFe><infNFe Id=\"") + kId + "\"></infNFe></NFe>", "Não encontrei o atributo: versao"},
        {documento("", "quatro"), "Não encontrei o atributo: versao"},
        {documento("", "-1"), "Não encontrei o atributo: versao"},
        {documento("", "4.00"), ""},
        {documento("", "4,00"), ""},
    };
    for (const auto& c : casos) EXPECT_EQ(erroAoLer(c.xml), c.erro) << c.xml;
}

// The Id is stored before the version is checked, and the error comes before any group is read. So
// cUF keeps the 11 set here and does not become the 35 of the text. A caller that catches the
// error holds a document with a new Id and old contents.
TEST(NFeRAtributos, SemVersaoSoOIdFoiLido) {
    TNFe nfe;
    nfe.Ide.cUF = 11;
    EXPECT_THROW(
        nfe.SetXMLString(std::string("<infNFe Id=\"") + kId + "\"><ide><cUF>35</cUF></ide></infNFe>"),
        EZvException);
    EXPECT_EQ(nfe.infNFe.ID, kId);
    EXPECT_EQ(nfe.Ide.cUF, 11);
}

TEST(NFeRAtributos, IdComoEscritoEVersaoComVirgula) {
    TNFe nfe;
    // versao after Id, in apostrophes, with a decimal comma.
    nfe.SetXMLString(std::string("<NFe><infNFe Id='") + kId + "' versao='4,00'></infNFe></NFe>");
    EXPECT_EQ(nfe.infNFe.ID, kId);
    EXPECT_EQ(nfe.infNFe.Versao, 4.0);
}

TEST(NFeRAtributos, AspasDoDocumentoDecidemComoOsItensSaoLidos) {
    // All in apostrophes: the items are read.
    TNFe a;
    a.SetXMLString(std::string("<NFe><infNFe versao='4.00' Id='") + kId + "'><det nItem='7'>" + prod("A") +
                   "</det>" + kTotalMinimo + "</infNFe></NFe>");
    ASSERT_EQ(a.Det.Count(), 1);
    EXPECT_EQ(a.Det[0].Prod.nItem, 7);
    EXPECT_EQ(a.Det[0].Prod.cProd, "A");

    // versao in double quotes, the item in apostrophes: the item number
    // cannot be read.
    TNFe b;
    // The unreadable number raises a conversion error; the item is not skipped in silence. Quotes
    // must therefore agree between "infNFe" and "det" throughout a document.
    EXPECT_THROW(b.SetXMLString(documento("<det nItem='1'>" + prod("A") + "</det>" + kTotalMinimo)),
                 EZvConvertError);
}

// ---- layouts ---------------------------------------------------------------------

TEST(NFeRVersoes, Layout200LeDatasEHoraSeparadasEIgnoraCamposNovos) {
    TNFe nfe;
    // These values differ from those in the text below, so each later check can tell a field that
    // was left alone from one that was read.
    nfe.pag.vTroco = Currency(9);
    nfe.pag.New().vPag = Currency(7);
    nfe.Total.ISSQNtot.cRegTrib = RTISSEstimativa;
    nfe.Ide.idDest = doExterior;
    nfe.Ide.indIntermed = iiOperacaoSemIntermediador;
    nfe.Dest.IM = "antes";
    nfe.SetXMLString(
        documento("<ide><indPag>1</indPag><dEmi>2012-05-06</dEmi><dSaiEnt>2012-05-07</dSaiEnt>"
                  "<hSaiEnt>08:09:10</hSaiEnt><dhEmi>2024-01-01T00:00:00</dhEmi><idDest>2</idDest>"
                  "<indFinal>1</indFinal><indPres>1</indPres><indIntermed>1</indIntermed></ide>"
                  "<dest><CNPJ>11222333000181</CNPJ><idEstrangeiro>X</idEstrangeiro>"
                  "<indIEDest>2</indIEDest><IM>123</IM></dest>"
                  "<total><ISSQNtot><vServ>1.00</vServ></ISSQNtot></total>"
                  "<pag><tPag>01</tPag><vPag>1.00</vPag></pag>",
                  "2.00"));
    EXPECT_EQ(nfe.infNFe.Versao, 2.0);
    EXPECT_EQ(nfe.Ide.indPag, ipPrazo);
    // The text also holds a dhEmi of 2024. Getting the 2012 date shows that layout 2.00 takes the
    // issue date from dEmi and ignores the newer tag.
    EXPECT_EQ(nfe.Ide.dEmi, EncodeDate(2012, 5, 6));
    EXPECT_EQ(nfe.Ide.dSaiEnt, EncodeDate(2012, 5, 7));
    EXPECT_EQ(nfe.Ide.hSaiEnt, EncodeTime(8, 9, 10));
    EXPECT_EQ(nfe.Ide.idDest, doExterior);
    // The text gives 1 for indFinal and indPres, so these values show that neither tag was read in
    // this layout.
    EXPECT_EQ(nfe.Ide.indFinal, cfNao);
    EXPECT_EQ(nfe.Ide.indPres, pcNao);
    EXPECT_EQ(nfe.Ide.indIntermed, iiOperacaoSemIntermediador);
    EXPECT_EQ(nfe.Dest.idEstrangeiro, "");
    // The text says 2, which this layout ignores. Because a "dest" group is present, the value
    // given to notes without a recipient, inNaoContribuinte, does not apply either.
    EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
    EXPECT_EQ(nfe.Dest.IM, "antes");
    EXPECT_EQ(nfe.Total.ISSQNtot.vServ, Currency(1));
    // The group itself is read in 2.00, as vServ shows, but this field is not touched. In 3.10 the
    // same absence sets it to RTISSNenhum.
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSEstimativa);
    // 2.00 has no payment group: the list stays as it was.
    ASSERT_EQ(nfe.pag.Count(), 1);
    EXPECT_EQ(nfe.pag[0].vPag, Currency(7));
    EXPECT_EQ(nfe.pag.vTroco, Currency(9));
}

TEST(NFeRVersoes, Layout310PagamentosSemTrocoEGruposDe400Ignorados) {
    TNFe nfe;
    // The first "pag" below carries a vTroco of 1.00. The 3 set here must survive, since this
    // layout does not read the change.
    nfe.pag.vTroco = Currency(3);
    nfe.Ide.indIntermed = iiOperacaoSemIntermediador;
    nfe.SetXMLString(documento(
        "<ide><dhEmi>2016-02-03T04:05:06-02:00</dhEmi><hSaiEnt>01:02:03</hSaiEnt><indIntermed>1</indIntermed>"
        "</ide>" +
            item("1",
                 "<prod><cProd>A</cProd><indEscala>S</indEscala><gCred><cCredPresumido>C</cCredPresumido>"
                 "</gCred></prod>") +
            "<total><ISSQNtot><vServ>1.00</vServ></ISSQNtot></total>"
            "<pag><tPag>01</tPag><vPag>10.00</vPag><vTroco>1.00</vTroco></pag>"
            "<pag><tPag>03</tPag><vPag>20.00</vPag><card><tBand>02</tBand></card></pag>",
        "3.10"));
    // The offset -02:00 is not applied: the date and time stay as written, 04:05:06.
    EXPECT_EQ(nfe.Ide.dEmi, EncodeDateTime(2016, 2, 3, 4, 5, 6));
    // The text holds 01:02:03, but the separate exit time belongs to layout 2.00 and is ignored
    // here.
    EXPECT_EQ(nfe.Ide.hSaiEnt, 0);
    EXPECT_EQ(nfe.Ide.indIntermed, iiOperacaoSemIntermediador);
    ASSERT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].Prod.indEscala, ieNenhum);
    EXPECT_EQ(nfe.Det[0].Prod.CredPresumido.Count(), 0);
    // ISSQNtot without cRegTrib: none.
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSNenhum);
    // In 3.10 each "pag" group is one payment, so two groups give two entries. The card brand
    // comes from the "card" group nested in the second.
    ASSERT_EQ(nfe.pag.Count(), 2);
    EXPECT_EQ(nfe.pag[0].tPag, fpDinheiro);
    EXPECT_EQ(nfe.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(nfe.pag[1].tBand, bcMasterCard);
    EXPECT_EQ(nfe.pag.vTroco, Currency(3));
}

// ---- defaults and what is left alone -------------------------------------------------

TEST(NFeRPadroes, ValoresDadosPelasRegrasDeLeitura) {
    TNFe nfe;
    // Both presets must be overwritten: the first because the text has no "dest", the second
    // because an "entrega" group is present but names no country.
    nfe.Dest.indIEDest = inIsento;
    nfe.Entrega.cPais = 5;
    nfe.SetXMLString(
        documento("<ide><cNF>00000000</cNF></ide>"
                  "<emit><enderEmit><xLgr>Rua</xLgr></enderEmit></emit>"
                  "<entrega><xLgr>Rua</xLgr></entrega>"));
    // A cNF whose digits are all zero is stored as -2, not as 0.
    EXPECT_EQ(nfe.Ide.cNF, -2);
    EXPECT_EQ(nfe.Ide.indPag, ipNenhum);
    // The issuer's address gets the country 1058, BRASIL, when its group names none. The delivery
    // address has no such default: its absent country is read as 0 and an empty name, replacing
    // the 5 set above.
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Entrega.cPais, 0);
    EXPECT_EQ(nfe.Entrega.xPais, "");
    // No "dest": a consumer who is not a taxpayer.
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
}

TEST(NFeRPadroes, GruposAusentesGuardamOQueODocumentoTinha) {
    TNFe nfe;
    nfe.Ide.natOp = "antes";
    nfe.compra.xPed = "P1";
    nfe.Cobr.Fat.nFat = "F1";
    nfe.infNFeSupl.qrCode = "qr";
    nfe.procNFe.cStat = 100;
    nfe.autXML.New().CNPJCPF = "1";
    nfe.Det.New().Prod.cProd = "velho";
    // "cobr" is present with a "dup" but no "fat". The choice to keep old values is made for the
    // inner group, so Fat stays as it was while Dup is filled from the text.
    nfe.SetXMLString(documento("<cobr><dup><nDup>001</nDup><dVenc>2024-04-05</dVenc></dup></cobr>"));
    EXPECT_EQ(nfe.Ide.natOp, "antes");
    EXPECT_EQ(nfe.compra.xPed, "P1");
    EXPECT_EQ(nfe.Cobr.Fat.nFat, "F1");
    ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
    EXPECT_EQ(nfe.Cobr.Dup[0].dVenc, EncodeDate(2024, 4, 5));
    EXPECT_EQ(nfe.infNFeSupl.qrCode, "qr");
    EXPECT_EQ(nfe.procNFe.cStat, 100);
    // Lists read from the whole text are emptied even when absent.
    EXPECT_EQ(nfe.autXML.Count(), 0);
    EXPECT_EQ(nfe.Det.Count(), 0);
}

// The item is complete and well formed, yet it is dropped without an error. Code that needs to
// know whether a text was cut short cannot rely on an exception.
TEST(NFeRPadroes, DocumentoSemTotalNaoTemItens) {
    TNFe nfe;
    nfe.SetXMLString(documento(item("1", prod("A"))));
    EXPECT_EQ(nfe.Det.Count(), 0);
}

// ---- items ---------------------------------------------------------------------------

TEST(NFeRItens, NumerosNaOrdemDoDocumento) {
    TNFe nfe;
    // The list follows the order of the text and is not sorted by number: item 5 comes first at
    // index 0, item 2 second at index 1. Index and nItem must not be taken for each other.
    nfe.SetXMLString(
        documento(item("5", prod("E") + icms00("5.00")) + "\r\n  " + item("2", prod("B")) + kTotalMinimo));
    ASSERT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 5);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "E");
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.vBC, Currency(5));
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
    EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");
}

TEST(NFeRItens, NumeroComZerosAEsquerdaLeOProprioItem) {
    // Each item is read from its own text: with "01" the first item keeps
    // its product and taxes and does not take the next one's.
    TNFe nfe;
    nfe.SetXMLString(documento(item("01", prod("A") + icms00("10.00") + "<infAdProd>primeiro</infAdProd>") +
                               item("2", prod("B") + icms00("20.00")) +
                               item("003", prod("C") + icms00("30.00")) + kTotalMinimo));
    ASSERT_EQ(nfe.Det.Count(), 3);
    // The numbers "01", "2" and "003" become 1, 2 and 3. Looking an item up again by its converted
    // number, as nItem="1", would miss the one written "01", so the text of each item has to be
    // used directly.
    const struct {
        int nItem;
        const char* cProd;
        int vBC;
    } esperados[] = {{1, "A", 10}, {2, "B", 20}, {3, "C", 30}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nfe.Det[i].Prod.nItem, esperados[i].nItem);
        EXPECT_EQ(nfe.Det[i].Prod.cProd, esperados[i].cProd);
        EXPECT_EQ(nfe.Det[i].Prod.xProd, std::string("Produto ") + esperados[i].cProd);
        EXPECT_EQ(nfe.Det[i].Imposto.ICMS.vBC, Currency(esperados[i].vBC));
    }
    EXPECT_EQ(nfe.Det[0].infAdProd, "primeiro");
}

// Item 1 fills the product, the ICMS and the PIS so that anything left over from it would show in
// item 2. Groups missing from an item must give a new item's initial values, never the last ones
// found.
TEST(NFeRItens, ItemSemProdutoNemImpostoNaoLevaOsDoItemAnterior) {
    TNFe nfe;
    nfe.SetXMLString(documento(
        item("1", prod("A") + "<imposto><vTotTrib>1.00</vTotTrib><ICMS><ICMS00><CST>00</CST><vBC>10.00</vBC>"
                              "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vPIS>1.00</vPIS></PISAliq></PIS>"
                              "</imposto>") +
        item("2", "<infAdProd>sem produto</infAdProd>") + kTotalMinimo));
    ASSERT_EQ(nfe.Det.Count(), 2);
    const TDetCollectionItem& d = nfe.Det[1];
    EXPECT_EQ(d.infAdProd, "sem produto");
    EXPECT_EQ(d.Prod.cProd, "");
    EXPECT_EQ(d.Imposto.vTotTrib, Currency());
    EXPECT_EQ(d.Imposto.ICMS.vBC, Currency());
    EXPECT_EQ(d.Imposto.ICMS.CST, cst00);  // the model's initial value: no ICMS group read
    EXPECT_EQ(d.Imposto.PIS.vPIS, Currency());
}

// Only the pair CR LF is removed, and nothing takes its place, so "linha 1" and "linha 2" are
// joined without a blank. A lone LF is text and stays.
TEST(NFeRItens, QuebrasCRLFDentroDoItemSaoRemovidas) {
    TNFe nfe;
    nfe.SetXMLString(
        documento(item("1", "\r\n" + prod("A") + "<infAdProd>linha 1\r\nlinha 2\nlinha 3</infAdProd>\r\n") +
                  "\r\n" + kTotalMinimo));
    ASSERT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].infAdProd, "linha 1linha 2\nlinha 3");
}

// Items are added as they are read. The bad number of the second one stops the reading after the
// first is already in the list, so a failed reading leaves a partly filled document, not an empty
// one.
TEST(NFeRItens, NumeroQueNaoEInteiroEErroDeConversao) {
    TNFe nfe;
    EXPECT_THROW(nfe.SetXMLString(documento(item("1", prod("A")) + item("x", prod("B")) + kTotalMinimo)),
                 EZvConvertError);
    // What was read before the error stays.
    ASSERT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
}

TEST(NFeRItens, ErroNoItemDeixaOTextoDoItemNoLeitor) {
    TNFe nfe;
    // The reader is driven directly here, because SetXMLString gives no access to its Leitor.
    // Arquivo has to hold the text before LerXml is called.
    TNFeR r(nfe);
    // 30 February does not exist, so the conversion fails deep inside the item, in a group of its
    // product.
    const std::string det = item("1", "<prod><rastro><dFab>2024-02-30</dFab></rastro></prod>");
    r.Leitor.Arquivo = documento(det + kTotalMinimo);
    EXPECT_THROW(r.LerXml(), EZvConvertError);
    // While an item is read, Arquivo holds that item's text in place of the document's, and an
    // error leaves it there. After a failure the whole document must be assigned again before this
    // reader is reused.
    EXPECT_EQ(r.Leitor.Arquivo, det);
}

TEST(NFeRItens, IndicadoresEConversoesDoProduto) {
    TNFe nfe;
    nfe.SetXMLString(documento(
        item("1",
             "<prod><cProd>A</cProd><indTot>1.0</indTot><DI><nDI>1</nDI><tpViaTransp>1</tpViaTransp>"
             "<tpIntermedio>3</tpIntermedio><CPF>12345678909</CPF></DI><DI><nDI>2</nDI></DI>"
             "<detExport><nDraw>9</nDraw></detExport>"
             "<comb><cProdANP>1</cProdANP><pMixGN>0.5</pMixGN><UFCons>SP</UFCons></comb></prod>") +
        kTotalMinimo));
    ASSERT_EQ(nfe.Det.Count(), 1);
    const TProd& p = nfe.Det[0].Prod;
    EXPECT_EQ(p.IndTot, itSomaTotalNFe);
    ASSERT_EQ(p.DI.Count(), 2);
    EXPECT_EQ(p.DI[0].tpViaTransp, tvMaritima);
    EXPECT_EQ(p.DI[0].tpIntermedio, tiEncomenda);
    // The importer's CPF lands in the field named CNPJ, which serves for either number.
    EXPECT_EQ(p.DI[0].CNPJ, "12345678909");
    // Absent: read from the text "0", which neither table holds.
    EXPECT_EQ(p.DI[1].tpViaTransp, tvMaritima);
    EXPECT_EQ(p.DI[1].tpIntermedio, tiContaPropria);
    // One tag is enough to create the entry; the tags it lacks give an empty text and a zero
    // quantity.
    ASSERT_EQ(p.detExport.Count(), 1);
    EXPECT_EQ(p.detExport[0].nDraw, "9");
    EXPECT_EQ(p.detExport[0].nRE, "");
    EXPECT_EQ(p.detExport[0].qExport, Currency());
    // The result of parse is dereferenced without a check, so the literal must be a valid number.
    EXPECT_EQ(p.comb.pMixGN, *Currency::parse("0.5"));
    // Without "ICMSCons" its UF still comes from the fuel group.
    EXPECT_EQ(p.comb.ICMSCons.UFcons, "SP");
}

// ---- item taxes ----------------------------------------------------------------------

TEST(NFeRImpostos, SituacoesQueDependemDosSubgrupos) {
    // Returns a copy of the group, since the document it belongs to ends with the lambda. Det[0]
    // is used unchecked and exists only because kTotalMinimo is appended.
    auto icms = [](const std::string& corpo) {
        TNFe nfe;
        nfe.SetXMLString(documento(item("1", "<imposto><ICMS>" + corpo + "</ICMS></imposto>") + kTotalMinimo));
        return nfe.Det[0].Imposto.ICMS;
    };
    // The group's name takes part in the choice: CST 10 gives cstPart10 inside "ICMSPart" but
    // cst10 inside "ICMS10".
    EXPECT_EQ(icms("<ICMSPart><CST>10</CST></ICMSPart>").CST, cstPart10);
    EXPECT_EQ(icms("<ICMSPart><CST>90</CST></ICMSPart>").CST, cstPart90);
    EXPECT_EQ(icms("<ICMSST><CST>41</CST></ICMSST>").CST, cstRep41);
    EXPECT_EQ(icms("<ICMSST><CST>60</CST></ICMSST>").CST, cstRep60);
    // "ICMSST" changes the situation for 41 and 60. With CST 00 in both groups the result is still
    // the plain cst00.
    EXPECT_EQ(icms("<ICMS00><CST>00</CST></ICMS00><ICMSST><CST>00</CST></ICMSST>").CST, cst00);
    EXPECT_EQ(icms("<ICMS10><CST>10</CST></ICMS10>").CST, cst10);
    // Simples Nacional: CST from the empty text.
    const TICMS sn = icms("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>");
    EXPECT_EQ(sn.CSOSN, csosn102);
    EXPECT_EQ(sn.CST, cstVazio);
    EXPECT_EQ(icms("<ICMS00><CST>00</CST></ICMS00>").CSOSN, csosnVazio);
    // motRedAdRem only with a reduction.
    EXPECT_EQ(icms("<ICMS61><pRedAdRem>5.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS61>").motRedAdRem,
              motOutros);
    // The value decides, not the presence of the tag: with a reduction of 0.00 the reason 9 is not
    // read, and the field does not become motOutros.
    EXPECT_EQ(icms("<ICMS61><pRedAdRem>0.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS61>").motRedAdRem,
              motTranspColetivo);
    // Absent and "0" are different answers: 1 gives tieSim, 0 gives tieNao, and a missing tag
    // gives tieNenhum.
    EXPECT_EQ(icms("<ICMS40><indDeduzDeson>1</indDeduzDeson></ICMS40>").indDeduzDeson, tieSim);
    EXPECT_EQ(icms("<ICMS40><indDeduzDeson>0</indDeduzDeson></ICMS40>").indDeduzDeson, tieNao);
    EXPECT_EQ(icms("<ICMS40></ICMS40>").indDeduzDeson, tieNenhum);
}

TEST(NFeRImpostos, CSTDoIPIPeloTipoDaNotaOuPeloGrupo) {
    // The note's direction is needed to choose the preset IPI situation, so "ide" goes before the
    // item. Every body has an "IPI" group with cEnq, which makes the empty body test that preset
    // alone.
    auto ipi = [](const char* tpNF, const std::string& corpo) {
        TNFe nfe;
        nfe.SetXMLString(documento(std::string("<ide><tpNF>") + tpNF + "</tpNF></ide>" +
                                   item("1", "<imposto><IPI><cEnq>999</cEnq>" + corpo + "</IPI></imposto>") +
                                   kTotalMinimo));
        return nfe.Det[0].Imposto.IPI.CST;
    };
    EXPECT_EQ(ipi("1", ""), ipi03);
    EXPECT_EQ(ipi("0", ""), ipi53);
    // A CST in the text wins over the preset, even one of the other direction: this note has tpNF
    // 1, whose preset is ipi03, and still gives ipi53.
    EXPECT_EQ(ipi("1", "<IPINT><CST>53</CST></IPINT>"), ipi53);
    EXPECT_EQ(ipi("0", "<IPITrib><CST>50</CST></IPITrib>"), ipi50);
}

TEST(NFeRImpostos, PISNaoTributadoEDevolucao) {
    TNFe nfe;
    nfe.SetXMLString(documento(
        item("1",
             "<imposto><IPI><IPITrib><CST>50</CST><vIPI>2.00</vIPI></IPITrib></IPI>"
             "<PIS><PISNT><CST>07</CST></PISNT></PIS><PISST><vPIS>3.00</vPIS></PISST></imposto>"
             "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI></impostoDevol>") +
        kTotalMinimo));
    const TDetCollectionItem& d = nfe.Det[0];
    EXPECT_EQ(d.Imposto.PIS.CST, pis07);
    // "PISNT" has no value of its own, and the next vPIS in the item is the 3.00 of "PISST". A
    // search not limited to the "PIS" group would return that one.
    EXPECT_EQ(d.Imposto.PIS.vPIS, Currency());  // not PISST's
    EXPECT_EQ(d.Imposto.PISST.vPIS, Currency(3));
    EXPECT_EQ(d.pDevol, Currency(100));
    EXPECT_EQ(d.vIPIDevol, Currency(5));
    // The item holds two groups named "IPI", one in "imposto" and one in "impostoDevol". Each must
    // be read inside its parent, giving 2.00 here and 5.00 for the returned tax above.
    EXPECT_EQ(d.Imposto.IPI.vIPI, Currency(2));
}

// ---- closing groups --------------------------------------------------------------------

TEST(NFeRFechamento, GruposRepetidosEAtributos) {
    TNFe nfe;
    nfe.SetXMLString(
        documento("<transp><modFrete>9</modFrete><retTransp><vServ>1.00</vServ></retTransp></transp>"
                  "<infAdic><obsCont xCampo='Apostrofo'><xTexto>t&amp;1</xTexto></obsCont></infAdic>"
                  "<cana><forDia dia=\"3\"><qtde>1.5</qtde></forDia></cana>"));
    EXPECT_EQ(nfe.Transp.modFrete, mfSemFrete);
    // The group is present without this tag, so the municipality is read as zero.
    EXPECT_EQ(nfe.Transp.retTransp.cMunFG, 0);
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 1);
    // This attribute is read in apostrophes although "infNFe" uses double quotes. The rule that
    // one quote character holds for the document concerns the item number, not this field.
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "Apostrofo");
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xTexto, "t&1");
    ASSERT_EQ(nfe.cana.fordia.Count(), 1);
    EXPECT_EQ(nfe.cana.fordia[0].dia, 3);
    EXPECT_EQ(nfe.cana.fordia[0].qtde, *Currency::parse("1.5"));
}

TEST(NFeRFechamento, ErrosDeConversao) {
    // A missing element usually gives a default, but a "forDia" must have a numeric dia: absent
    // and "um" both fail. Dates are checked against the calendar, so 30 February and month 13 are
    // errors and do not turn into zero or a neighbouring day.
    const char* const casos[] = {
        "<cana><forDia><qtde>1</qtde></forDia></cana>",
        "<cana><forDia dia=\"um\"><qtde>1</qtde></forDia></cana>",
        "<ide><dhEmi>2024-02-30T10:00:00</dhEmi></ide>",
        "<cobr><dup><dVenc>2024-13-01</dVenc></dup></cobr>",
        "<protNFe><infProt><dhRecbto>ontem</dhRecbto></infProt></protNFe>",
    };
    for (const char* c : casos) {
        // A new document for each case, so that what one failed reading left behind cannot affect
        // the next.
        TNFe nfe;
        EXPECT_THROW(nfe.SetXMLString(documento(c)), EZvConvertError) << c;
    }
}

TEST(NFeRFechamento, NFeSemProtocoloENFeProc) {
    const std::string nfe = documento("<ide><cUF>35</cUF></ide>");
    TNFe sem;
    sem.procNFe.xMotivo = "antes";
    sem.SetXMLString(nfe);
    // Without a "protNFe" the protocol fields are not reset, so reading a bare note into a used
    // document keeps the earlier protocol.
    EXPECT_EQ(sem.procNFe.xMotivo, "antes");
    EXPECT_EQ(sem.signature.URI, "");

    TNFe com;
    // The wrapper has a versao of its own ahead of the one in "infNFe", and the note inside must
    // still be found and read.
    com.SetXMLString("<nfeProc versao=\"4.00\">" + nfe +
                     "<protNFe versao=\"4.00\"><infProt><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
                     "<dhRecbto>2024-03-05T14:08:10-03:00</dhRecbto></infProt></protNFe></nfeProc>");
    EXPECT_EQ(com.Ide.cUF, 35);
    EXPECT_EQ(com.procNFe.cStat, 100);
    EXPECT_EQ(com.procNFe.xMotivo, "Autorizado");
    // As with the issue date, the offset is dropped and the local time stays as written.
    EXPECT_EQ(com.procNFe.dhRecbto, EncodeDateTime(2024, 3, 5, 14, 8, 10));
    // The versao attribute of "protNFe" is not copied to this field.
    EXPECT_EQ(com.procNFe.Versao, "");
}

// ---- text: entities, CDATA, code page ------------------------------------------------------

TEST(NFeRTexto, EntidadesCDATAEBruto) {
    TNFe nfe;
    nfe.SetXMLString(
        documento("<emit><xNome>A &amp; B &lt;C&gt; &quot;D&quot; &#39;E&#39; &#xE7;</xNome>"
                  "<xFant><![CDATA[Loja <1> & Cia]]></xFant></emit>"
                  "<ide><NFref><refNFe>&amp;1</refNFe></NFref></ide>"
                  "<infNFeSupl><qrCode><![CDATA[https://q?p=1&x=2]]></qrCode></infNFeSupl>"));
    // Named, decimal and hexadecimal references are all decoded: &#39; gives an apostrophe and
    // &#xE7; gives ç.
    EXPECT_EQ(nfe.Emit.xNome, "A & B <C> \"D\" 'E' ç");
    // The CDATA markers are removed and the content is taken literally, so its "<1>" is not
    // treated as a tag.
    EXPECT_EQ(nfe.Emit.xFant, "Loja <1> & Cia");
    ASSERT_EQ(nfe.Ide.NFref.Count(), 1);
    // This is a raw field: its entity is kept as written, unlike the one in xNome. A change that
    // decoded every field the same way would break it.
    EXPECT_EQ(nfe.Ide.NFref[0].refNFe, "&amp;1");
    EXPECT_EQ(nfe.infNFeSupl.qrCode, "https://q?p=1&x=2");
}

TEST(NFeRTexto, TextoQueNaoEUTF8ELidoComoWindows1252) {
    TNFe nfe;
    // Byte E3 opens a three-byte sequence in UTF-8, but an "o" follows, so the text is not valid
    // UTF-8. Read as Windows-1252, E3 is ã and 80 is €.
    nfe.SetXMLString(documento("<emit><xNome>Jo\xE3o \x80</xNome></emit>"));
    EXPECT_EQ(nfe.Emit.xNome, "João €");
    TNFe utf8;
    // The same name in valid UTF-8 must not go through that conversion, which would turn each
    // accented letter into two characters.
    utf8.SetXMLString(documento("<emit><xNome>João €</xNome></emit>"));
    EXPECT_EQ(utf8.Emit.xNome, "João €");
}

}  // namespace
