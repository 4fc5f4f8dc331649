// Items: det, prod and the product-specific groups, the imposto head, and
// the item taxes besides ICMS.
#include <gtest/gtest.h>

#include "nfe/model/access_key.h"
#include "nfe_writer_util.h"

using namespace zv;

namespace {

// Checks how the items of a document are written: product data, product-specific groups and the
// taxes other than ICMS. Most tests edit a sample in a callback and look for a fragment of the
// XML, which also fixes the order of neighbouring elements. Where the writer's effect on the
// document itself matters, the test fills a TNFe and passes it to escrever, then reads the fields
// back. Alerts are matched by parts of their text, and the XML is still produced when they occur.
const std::string kXProdHomologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

TEST(NFeWItens, DescricaoDeHomologacaoSoNoPrimeiroItemDoNFCe) {
    Escrita e = escreverAmostra("nfce-cartao-troco");
    // The count of one matters as much as the text: the replacement must not reach the other item,
    // which keeps its own description below.
    EXPECT_EQ(ocorrencias(e.xml, "<xProd>" + kXProdHomologacao + "</xProd>"), 1);
    EXPECT_TRUE(contem(e.xml, "<xProd>PIZZA MUSSARELA GRANDE</xProd>"));
    e = escreverAmostra("nfe-icms-ipi-transporte");
    EXPECT_FALSE(contem(e.xml, kXProdHomologacao));
}

TEST(NFeWItens, NumeroDoItemComoEstaNoDocumento) {
    // Gives the second item the number of the first. Both come out as 1, so the number is taken
    // from the document and not from the item's position.
    const Escrita e = escreverAmostra("nfce-cartao-troco", [](TNFe& d) { d.Det[1].Prod.nItem = 1; });
    EXPECT_EQ(ocorrencias(e.xml, "<det nItem=\"1\">"), 2);
}

TEST(NFeWItens, SemGTINEm400FicaNoDocumento) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    // The same document is inspected after writing, because under 4.00 the text SEM GTIN has to
    // stand in its two fields as well as in the XML.
    Escrita e = escrever(doc);
    EXPECT_TRUE(contem(e.xml, "<cEAN>SEM GTIN</cEAN>"));
    EXPECT_EQ(doc.Det[0].Prod.cEAN, "SEM GTIN");
    EXPECT_EQ(doc.Det[0].Prod.cEANTrib, "SEM GTIN");
    EXPECT_TRUE(e.alertas.empty());

    TNFe antigo;
    nfeFixture("nfe-310").fill(antigo);
    e = escrever(antigo);
    // In the older layout a missing code is written as an empty element, and the document's field
    // stays empty too.
    EXPECT_TRUE(contem(e.xml, "<cEAN/>"));
    EXPECT_TRUE(antigo.Det[0].Prod.cEAN.empty());
}

TEST(NFeWItens, GTINInvalidoGeraAlertaDoValidador) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        // Right length, wrong check digit: with weights 1 and 3 the first twelve digits sum to 73,
        // which calls for 7, not 8. The code is still written, with an alert.
        d.Det[0].Prod.cEAN = "7894900011518";
        // Three digits are no GTIN length at all, so the second alert has a different cause from
        // the first.
        d.Det[0].Prod.cEANTrib = "123";
    });
    EXPECT_TRUE(contem(e.xml, "<cEAN>7894900011518</cEAN>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:I03/cEAN"}));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:I12/cEANTrib"}));
}

TEST(NFeWItens, CESTSoComDigitos) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        // Only the digits of CEST count. Here none remain, so the element is dropped, and
        // indEscala goes with it although it is set.
        d.Det[0].Prod.CEST = "..-";
        d.Det[0].Prod.indEscala = ieRelevante;
        d.Det[0].Prod.cBenef = "SP123456";
    });
    EXPECT_FALSE(contem(e.xml, "CEST"));
    EXPECT_FALSE(contem(e.xml, "indEscala"));
    // With CEST gone, cBenef follows NCM directly; the fragment would not match if an empty
    // element were left in between.
    EXPECT_TRUE(contem(e.xml, "<NCM>21069090</NCM><cBenef>SP123456</cBenef><CFOP>"));

    // The dots are removed, so 03.007.00 becomes the seven digits 0300700, placed between NCM and
    // CFOP.
    const Escrita antigo = escreverAmostra("nfe-310", [](TNFe& d) { d.Det[0].Prod.CEST = "03.007.00"; });
    EXPECT_TRUE(contem(antigo.xml, "<NCM>19059090</NCM><CEST>0300700</CEST><CFOP>"));
}

TEST(NFeWItens, NCMComTamanhoErrado) {
    // Four digits instead of the eight that the sample carries.
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) { d.Det[0].Prod.NCM = "2106"; });
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:I05/NCM", "Conteúdo inválido"}));
}

TEST(NFeWItens, ItemDeServico) {
    // Adds service data without clearing the sample's ICMS, so the writer has to choose between
    // the two groups. The figures agree: 5% of 89.00 is 4.45.
    const auto servico = [](TNFe& d) {
        TImposto& imp = d.Det[0].Imposto;
        imp.ISSQN.cListServ = "14.01";
        imp.ISSQN.vBC = C("89");
        imp.ISSQN.vAliq = C("5");
        imp.ISSQN.vISSQN = C("4.45");
        imp.ISSQN.cMunFG = 3550308;
    };
    Escrita e = escreverAmostra("nfe-310", servico);
    // Under 3.10 the service data wins and the item's ICMS is not written, although it is still
    // filled.
    EXPECT_FALSE(contem(e.xml, "<ICMS>"));
    EXPECT_TRUE(contem(e.xml,
                       "<imposto><ISSQN><vBC>89.00</vBC><vAliq>5.0000</vAliq><vISSQN>4.45</vISSQN>"
                       "<cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><indISS>1</indISS>"
                       "<indIncentivo>1</indIncentivo></ISSQN><PIS>"));
    e = escreverAmostra("nfe-310", [&](TNFe& d) {
        servico(d);
        d.infNFe.Versao = 3.00;
    });
    // Under 3.00 the same item is written with ICMS and without ISSQN, so the choice depends on
    // the version as well as on the data.
    EXPECT_TRUE(contem(e.xml, "<ICMS><ICMS00>"));
    EXPECT_FALSE(contem(e.xml, "<ISSQN>"));
    e = escreverAmostra("nfe-310", [&](TNFe& d) {
        servico(d);
        // Must come after servico, which sets 14.01. Without the dot the code has only four
        // characters and falls below the minimum.
        d.Det[0].Imposto.ISSQN.cListServ = "1401";
    });
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:U06/cListServ", "Tamanho menor que o mínimo permitido [1401]"}));
}

TEST(NFeWItens, DeclaracaoDeImportacao) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        TProd& p = d.Det[0].Prod;
        p.CFOP = "3102";
        TDICollectionItem& di = p.DI.New();
        di.nDi = "2412345678";
        di.dDi = EncodeDate(2024, 5, 2);
        di.xLocDesemb = "SANTOS";
        di.UFDesemb = "SP";
        di.dDesemb = EncodeDate(2024, 5, 3);
        di.tpViaTransp = tvMaritima;
        di.tpIntermedio = tiContaPropria;
        di.cExportador = "EXP01";
        TAdiCollectionItem& adi = di.adi.New();
        adi.nAdicao = 1;
        adi.nSeqAdi = 1;
        adi.cFabricante = "FAB01";
        TDICollectionItem& rodoviaria = p.DI.New();
        // Copies the first declaration, so only the means of transport differs between the two.
        // The reference di is used after a second New(), so it relies on the collection keeping
        // earlier items in place as it grows.
        rodoviaria.Assign(di);
        rodoviaria.tpViaTransp = tvRodoviaria;
    });
    // For sea transport vAFRMM is written even at zero.
    EXPECT_TRUE(contem(e.xml,
                       "<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio>"
                       "<cExportador>EXP01</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic>"
                       "<cFabricante>FAB01</cFabricante></adi></DI>"));
    // For road transport the same zero vAFRMM is left out, and tpIntermedio follows tpViaTransp
    // directly.
    EXPECT_TRUE(contem(e.xml, "<tpViaTransp>7</tpViaTransp><tpIntermedio>1</tpIntermedio>"));
    // An import CFOP brings the II group even with zero values.
    EXPECT_TRUE(
        contem(e.xml, "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"));
    EXPECT_TRUE(e.alertas.empty()) << ::testing::PrintToString(e.alertas);
}

TEST(NFeWItens, ExportacaoSoComDrawbackNaoTemExportInd) {
    const Escrita e = escreverAmostra("nfe-referencia-exportacao", [](TNFe& d) {
        // Clearing both the export registration and the key leaves only the drawback number, which
        // is what makes the exportInd group disappear.
        TdetExportCollectionItem& x = d.Det[0].Prod.detExport[0];
        x.nRE.clear();
        x.chNFe.clear();
        x.nDraw = "12";
    });
    EXPECT_TRUE(contem(e.xml, "<detExport><nDraw>12</nDraw></detExport>"));
    // The two-digit number is written as given and flagged for its content.
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:I51/nDraw", "Conteúdo inválido"}));
}

TEST(NFeWItens, RastroMedicamentoEArma) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        TProd& p = d.Det[0].Prod;
        TRastroCollectionItem& r = p.rastro.New();
        r.nLote = "L1";
        r.qLote = C("10");
        r.dFab = EncodeDate(2024, 1, 1);
        r.dVal = EncodeDate(2025, 1, 1);
        // Two entries, one above the limit. Both are written, which is why the fragment below ends
        // with the opening tag of a second med.
        for (int i = 0; i < 2; ++i) {
            TmedCollectionItem& m = p.med.New();
            // Six digits are not accepted as a value for this field, which gives the second alert,
            // apart from the one for the count.
            m.cProdANVISA = "123456";
            m.vPMC = C("9.9");
        }
        // Placed on the second item, away from rastro and med. tpArma is not set and is written as
        // 0.
        TarmaCollectionItem& a = d.Det[1].Prod.arma.New();
        a.nSerie = "S1";
        a.nCano = "C1";
        a.descr = "ARMA";
    });
    EXPECT_TRUE(contem(e.xml,
                       "<rastro><nLote>L1</nLote><qLote>10.000</qLote><dFab>2024-01-01</dFab>"
                       "<dVal>2025-01-01</dVal></rastro><med><cProdANVISA>123456</cProdANVISA>"
                       "<vPMC>9.90</vPMC></med><med>"));
    EXPECT_TRUE(contem(e.xml,
                       "<arma><tpArma>0</tpArma><nSerie>S1</nSerie><nCano>C1</nCano><descr>ARMA</descr>"
                       "</arma></prod>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:K01/med", "Máximo 1"}));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:K01a/cProdANVISA", "Valor inválido."}));
}

TEST(NFeWItens, CombustivelGLP) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        TComb& c = d.Det[0].Prod.comb;
        c.cProdANP = 210203001;
        c.descANP = "GLP";
        c.pGLP = C("100");
        c.pGNn = C("99.5");
        c.UFcons = "SP";
    });
    // Decimals differ within the group: pGLP 100 gives 100.00 and pGNn 99.5 gives 99.5000. The
    // unset pGNi and vPart are written as zeros and not dropped.
    EXPECT_TRUE(contem(e.xml,
                       "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP>"
                       "<pGNn>99.5000</pGNn><pGNi>0.0000</pGNi><vPart>0.00</vPart><UFCons>SP</UFCons>"
                       "</comb>"));
}

TEST(NFeWItens, ObservacoesDoItem) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        d.Det[0].infAdProd = "LOTE 7";
        d.Det[0].obsCont.xTexto = "texto";
        // The quotes have to be escaped because xCampo is an XML attribute; left as they are, they
        // would end the attribute early.
        d.Det[0].obsCont.xCampo = "campo \"A\"";
        // Only the text is set here. The attribute is then written empty and flagged, and the
        // observation is not dropped.
        d.Det[1].obsFisco.xTexto = "fisco";
    });
    EXPECT_TRUE(contem(e.xml,
                       "</imposto><infAdProd>LOTE 7</infAdProd><obsItem><obsCont xCampo=\"campo "
                       "&quot;A&quot;\"><xTexto>texto</xTexto></obsCont></obsItem></det>"));
    EXPECT_TRUE(contem(e.xml, "<obsItem><obsFisco xCampo=\"\"><xTexto>fisco</xTexto></obsFisco></obsItem>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:VA06/xCampo", "Nenhum valor informado"}));
}

TEST(NFeWItens, DevolucaoDoImposto) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        d.Det[0].pDevol = C("100");
        d.Det[0].vIPIDevol = C("4.45");
    });
    EXPECT_TRUE(contem(e.xml,
                       "</imposto><impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>4.45</vIPIDevol>"
                       "</IPI></impostoDevol></det>"));
    // Only the first item has return values, so the other items must not receive an empty group.
    EXPECT_EQ(ocorrencias(e.xml, "<impostoDevol>"), 1);
}

// ---- IPI, PIS, COFINS and their substitution groups -----------------------------

TEST(NFeWItens, PISDoNFCeSoQuandoInformado) {
    // Changes nothing but the CST, so the differences between the three results come from the code
    // alone.
    const auto pis = [](TpcnCstPis cst) {
        return trecho(escreverAmostra("nfce-minima", [&](TNFe& d) { d.Det[0].Imposto.PIS.CST = cst; }).xml,
                      "PIS");
    };
    // An NFC-e item with code 01 and no values gets no PIS group, and trecho then yields an empty
    // string. Codes 07 and 99 are written even without values.
    EXPECT_EQ(pis(pis01), "");
    EXPECT_EQ(pis(pis07), "<PIS><PISNT><CST>07</CST></PISNT></PIS>");
    EXPECT_EQ(pis(pis99),
              "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
              "</PISOutr></PIS>");
    // The contrast in an NF-e: a default TPIS is written as PISAliq with code 01 and zeros,
    // exactly what the NFC-e leaves out.
    const Escrita nfe = escreverAmostra("nfe-310", [](TNFe& d) { d.Det[0].Imposto.PIS = TPIS{}; });
    EXPECT_EQ(
        trecho(nfe.xml, "PIS"),
        "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>");
}

TEST(NFeWItens, IPINaoTributadoEPorUnidade) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    doc.Det[2].Imposto.IPI.CST = ipi52;
    TIPI& ipi = doc.Det[0].Imposto.IPI;
    // The sample's item already has a base and a rate, so adding quantity and unit value fills
    // both modes. The unit mode is written, with an alert about the other. vIPI stays 4.45 and is
    // not recalculated as 5 × 1.5 = 7.50.
    ipi.qUnid = C("5");
    ipi.vUnid = C("1.5");
    const Escrita e = escrever(doc);
    EXPECT_TRUE(contem(e.xml, "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>"));
    // The code is read from the document after writing, so the XML and the document have to agree
    // on 999.
    EXPECT_EQ(doc.Det[2].Imposto.IPI.cEnq, "999");
    EXPECT_TRUE(
        contem(e.xml, "<IPITrib><CST>50</CST><qUnid>5.0000</qUnid><vUnid>1.5000</vUnid><vIPI>4.45</vIPI>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:O07/IPITrib", "As TAG <vBC> e <pIPI>"}));
    EXPECT_FALSE(contem(escreverAmostra("nfce-minima").xml, "<IPI>"));
}

TEST(NFeWItens, PISSTComOsDoisModos) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        TPISST& st = d.Det[0].Imposto.PISST;
        // Fills the percentage mode and the quantity mode together. Each yields a PISST element of
        // its own, and both repeat the same vPIS of 1.65, though 10 × 0.5 would be 5.00: the
        // amount is copied, not calculated.
        st.vBc = C("100");
        st.pPis = C("1.65");
        st.qBCProd = C("10");
        st.vAliqProd = C("0.5");
        st.vPIS = C("1.65");
        st.indSomaPISST = ispPISSTCompoe;
        d.Det[1].Imposto.COFINSST.vCOFINS = C("3");
    });
    EXPECT_TRUE(contem(e.xml,
                       "<PISST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS><indSomaPISST>1"
                       "</indSomaPISST></PISST><PISST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
                       "<vPIS>1.65</vPIS><indSomaPISST>1</indSomaPISST></PISST>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:R01/PISST", "As TAG <vBC> e <pPIS>"}));
    // Only the value: nothing to write.
    EXPECT_FALSE(contem(e.xml, "<COFINSST>"));
}

TEST(NFeWItens, PartilhaComUFDeDestino) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        TICMSUFDest& u = d.Det[0].Imposto.ICMSUFDest;
        // Fields left unset follow as zeros. The decimals are not uniform: pICMSInter 12 becomes
        // 12.00, while pICMSInterPart 100 becomes 100.0000.
        u.vBCUFDest = C("25");
        u.pICMSInter = C("12");
        u.pICMSInterPart = C("100");
    });
    EXPECT_TRUE(contem(e.xml,
                       "<ICMSUFDest><vBCUFDest>25.00</vBCUFDest><vBCFCPUFDest>0.00</vBCFCPUFDest>"
                       "<pFCPUFDest>0.0000</pFCPUFDest><pICMSUFDest>0.0000</pICMSUFDest>"
                       "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"));
}

TEST(NFeWItens, MaisDe990ItensGeraAlerta) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        // Starts from the sample's single item and adds 990 copies, i running from 2 to 991, for
        // 991 in total, one above the limit.
        for (int i = 2; i <= 991; ++i) d.Det.Add().Assign(d.Det[0]);
    });
    // The space after det keeps detPag out of the count. All 991 items are written in spite of the
    // alert.
    EXPECT_EQ(ocorrencias(e.xml, "<det "), 991);
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:H02/nItem", "Máximo 990"}));
}

}  // namespace
