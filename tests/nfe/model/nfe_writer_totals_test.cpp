// Groups after the items: totals, transport, billing, payments and the
// closing groups.
#include <gtest/gtest.h>

#include "nfe/model/access_key.h"
#include "nfe_writer_util.h"

using namespace zv;

namespace {

// Checks the groups that follow the items, from totals and transport to billing, payments and the
// technical contact. The tests edit a sample, write it and compare fragments, often for two layout
// versions, since the same data gives other elements or none. The payment tests share this
// function, which replaces the sample's payments with 50 and 30 plus change of 5; the first leaves
// tPag at its default, written as 01. Many cases fill a group only in part, to show which elements
// then come out as zero, empty with an alert, or not at all.
void doisPagamentos(TNFe& d) {
    d.pag.Clear();
    TpagCollectionItem& dinheiro = d.pag.New();
    dinheiro.vPag = C("50");
    TpagCollectionItem& cartao = d.pag.New();
    cartao.tPag = fpCartaoDebito;
    cartao.vPag = C("30");
    d.pag.vTroco = C("5");
}

TEST(NFeWTotais, PagamentosEm400) {
    Escrita e = escreverAmostra("nfce-minima", doisPagamentos);
    EXPECT_EQ(
        trecho(e.xml, "pag"),
        "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><detPag><tPag>04</tPag><vPag>30.00</vPag>"
        "</detPag><vTroco>5.00</vTroco></pag>");
    e = escreverAmostra("nfce-minima", [](TNFe& d) {
        doisPagamentos(d);
        // Has to follow doisPagamentos, which sets the change to 5. A zero change is omitted, not
        // written as 0.00.
        d.pag.vTroco = Currency();
    });
    EXPECT_FALSE(contem(e.xml, "vTroco"));
}

TEST(NFeWTotais, PagamentosAntesDe400) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        doisPagamentos(d);
        d.infNFe.Versao = 3.10;
        d.pag[0].indPag = ipVista;
    });
    // Before 4.00 each payment is a pag element of its own, without detPag around it. The change
    // of 5 is still in the document but has no place in this layout.
    EXPECT_TRUE(contem(e.xml,
                       "</transp><pag><tPag>01</tPag><vPag>50.00</vPag></pag><pag><tPag>04</tPag>"
                       "<vPag>30.00</vPag></pag>"));
    EXPECT_FALSE(contem(e.xml, "detPag"));
    EXPECT_FALSE(contem(e.xml, "vTroco"));
    EXPECT_FALSE(contem(e.xml, "<indPag>0</indPag></detPag"));
    // An NF-e of layout 3.10 has no payment group; the same in 4.00 has.
    EXPECT_FALSE(contem(escreverAmostra("nfe-310").xml, "<pag>"));
    EXPECT_TRUE(contem(escreverAmostra("nfe-310", [](TNFe& d) { d.infNFe.Versao = 4.00; }).xml, "<pag>"));
}

TEST(NFeWTotais, CartaoETransacao) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        TpagCollectionItem& p = d.pag[0];
        p.tPag = fpCartaoCredito;
        p.tpIntegra = tiPagNaoIntegrado;
        p.tBand = bcElo;
        // Giving the payer's CNPJ makes UFPag expected as well: it is written empty and flagged.
        // Without a CNPJ or authorisation for the card, the card group holds just the integration
        // type and the brand.
        p.CNPJPag = "11444777000161";
    });
    EXPECT_TRUE(contem(e.xml,
                       "<vPag>25.00</vPag><CNPJPag>11444777000161</CNPJPag><UFPag/>"
                       "<card><tpIntegra>2</tpIntegra><tBand>06</tBand></card></detPag>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:YA03d/UFPag", "Nenhum valor informado"}));
}

TEST(NFeWTotais, MaisDeCemPagamentos) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        // The sample's payment plus 100 more makes 101, one above the limit, and all of them are
        // written.
        for (int i = 0; i < 100; ++i) d.pag.New().vPag = C("1");
    });
    EXPECT_EQ(ocorrencias(e.xml, "<detPag>"), 101);
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:YA01/pag", "Máximo 100"}));
}

// Fault flagged: the published layout wants at least one detPag; a payment
// group without one is written as it is, with an alert.
TEST(NFeWTotais, PagamentoVazioGeraAlerta) {
    Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) { d.pag.Clear(); });
    EXPECT_TRUE(contem(e.xml, "</transp><pag></pag>"));
    // The exact count shows that the empty payment group is the only fault in the document.
    ASSERT_EQ(e.alertas.size(), 1u) << ::testing::PrintToString(e.alertas);
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:YA01a/detPag", "Nenhum valor informado"}));
    EXPECT_FALSE(e.resultado);

    e = escreverAmostra("nfce-minima", [](TNFe& d) {
        d.pag.Clear();
        // Change alone keeps the group from being empty, but it does not replace the missing
        // detPag, so the alert remains.
        d.pag.vTroco = C("2");
    });
    EXPECT_TRUE(contem(e.xml, "<pag><vTroco>2.00</vTroco></pag>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:YA01a/detPag"}));

    // Before 4.00 no payment means no group and no alert.
    e = escreverAmostra("nfce-minima", [](TNFe& d) {
        d.pag.Clear();
        d.infNFe.Versao = 3.10;
    });
    // Searches without the closing bracket, so that pag with attributes or in its short empty form
    // would be found too.
    EXPECT_FALSE(contem(e.xml, "<pag"));
    EXPECT_TRUE(e.alertas.empty()) << ::testing::PrintToString(e.alertas);
}

TEST(NFeWTotais, FaturaConformeOpcao) {
    // Leaves a net amount as the only billing data. Clearing the instalments matters because the
    // fragments expect cobr to close right after fat.
    const auto soLiquido = [](TNFe& d) {
        d.Cobr.Fat = TFat{};
        d.Cobr.Fat.vLiq = C("10");
        d.Cobr.Dup.Clear();
    };
    Escrita e = escreverAmostra("nfe-icms-ipi-transporte", soLiquido);
    EXPECT_TRUE(contem(e.xml,
                       "<cobr><fat><nFat/><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>10.00</vLiq></fat>"
                       "</cobr>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:Y03/nFat", "Nenhum valor informado"}));
    e = escreverAmostra("nfe-icms-ipi-transporte", soLiquido,
                        [](TNFeW& w) { w.Opcoes.CamposFatObrigatorios = false; });
    EXPECT_TRUE(contem(e.xml, "<cobr><fat><vLiq>10.00</vLiq></fat></cobr>"));
}

TEST(NFeWTotais, DuplicataSemNumero) {
    const auto semNumero = [](TNFe& d) { d.Cobr.Dup[0].nDup.clear(); };
    // Under the sample's own version a missing number is written as an empty nDup; under 3.10,
    // below, the element is dropped and dVenc comes first.
    Escrita e = escreverAmostra("nfe-icms-ipi-transporte", semNumero);
    EXPECT_TRUE(contem(e.xml, "<dup><nDup/><dVenc>"));
    e = escreverAmostra("nfe-icms-ipi-transporte", [&](TNFe& d) {
        semNumero(d);
        d.infNFe.Versao = 3.10;
    });
    EXPECT_TRUE(contem(e.xml, "<dup><dVenc>"));
}

TEST(NFeWTotais, TotalDoICMSPorVersao) {
    Escrita e = escreverAmostra("nfe-310", [](TNFe& d) {
        // Under 3.00 vBCST follows vICMS at once: neither the relief total nor the vFCPUFDest that
        // was set may appear between them.
        d.infNFe.Versao = 3.00;
        d.Total.ICMSTot.vFCPUFDest = C("1");
    });
    EXPECT_TRUE(contem(e.xml, "<ICMSTot><vBC>89.00</vBC><vICMS>16.02</vICMS><vBCST>0.00</vBCST>"));
    // Same value under 3.10. vICMSDeson is now written even at zero, and vFCPUFDest comes before
    // vBCST.
    e = escreverAmostra("nfe-310", [](TNFe& d) { d.Total.ICMSTot.vFCPUFDest = C("1"); });
    EXPECT_TRUE(contem(e.xml,
                       "<vICMS>16.02</vICMS><vICMSDeson>0.00</vICMSDeson><vFCPUFDest>1.00</vFCPUFDest>"
                       "<vBCST>"));
    EXPECT_FALSE(contem(e.xml, "vTotTrib"));
}

TEST(NFeWTotais, TotalDeServicosERetencoes) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        // One amount brings the whole service total. dCompet was not set and is written empty with
        // an alert, while RTISSNenhum leaves its element out.
        d.Total.ISSQNtot.vServ = C("10");
        d.Total.ISSQNtot.cRegTrib = RTISSNenhum;
        d.Total.retTrib.vIRRF = C("1.5");
    });
    EXPECT_TRUE(contem(e.xml,
                       "</ICMSTot><ISSQNtot><vServ>10.00</vServ><dCompet/></ISSQNtot><retTrib><vIRRF>1.50"
                       "</vIRRF></retTrib></total>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:W22a/dCompet", "Nenhum valor informado"}));
}

TEST(NFeWTotais, Transporte) {
    const Escrita e = escreverAmostra("nfe-icms-ipi-transporte", [](TNFe& d) {
        d.Transp.Transporta.IE = "123.456.789";
        // The municipality alone brings the retention group: the amounts are written as zeros and
        // CFOP is written empty with an alert.
        d.Transp.retTransp.cMunFG = 3550308;
        // Six trailers, one above the limit. The first has a state that does not exist, so the
        // count and the content are flagged in one run.
        for (int i = 0; i < 6; ++i) {
            TreboqueCollectionItem& r = d.Transp.Reboque.New();
            r.placa = "XYZ9876";
            r.UF = i == 0 ? "XX" : "SP";
        }
    });
    EXPECT_TRUE(contem(e.xml, "<IE>123456789</IE>"));
    EXPECT_TRUE(contem(e.xml,
                       "<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet>"
                       "<vICMSRet>0.00</vICMSRet><CFOP/><cMunFG>3550308</cMunFG></retTransp>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:X16/CFOP", "Nenhum valor informado"}));
    EXPECT_EQ(ocorrencias(e.xml, "<reboque>"), 6);
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:X22/reboque", "Máximo 5"}));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:X24/UF", "Conteúdo inválido"}));
    // find returns the first match, so this places the vehicle before all trailers. The count
    // above has already shown that trailers are present, without which the comparison would prove
    // nothing.
    EXPECT_LT(e.xml.find("</veicTransp>"), e.xml.find("<reboque>"));
    EXPECT_TRUE(contem(e.xml, "</reboque><vol>"));
}

TEST(NFeWTotais, InformacoesAdicionais) {
    // Spaces alone count as no text, and with nothing else to hold, the enclosing infAdic is
    // dropped as well.
    Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) { d.InfAdic.infCpl = "   "; });
    EXPECT_FALSE(contem(e.xml, "infAdic"));
    e = escreverAmostra("nfce-minima", [](TNFe& d) {
        TprocRefCollectionItem& sefaz = d.InfAdic.procRef.New();
        sefaz.nProc = "123";
        // tpAto is written for the first process, whose indProc stays at the default 0. The second
        // process sets the same value, but with indProc 1 it is left out.
        sefaz.tpAto = taTermoAcordo;
        TprocRefCollectionItem& justica = d.InfAdic.procRef.New();
        justica.nProc = "456";
        justica.indProc = ipJusticaFederal;
        justica.tpAto = taTermoAcordo;
        TobsItem& fisco = d.InfAdic.obsFisco.New();
        // The outer spaces are trimmed. The remaining 30 characters are still too long, and they
        // are written in full with an alert, not cut.
        fisco.xCampo = " campo com mais de vinte letras ";
        fisco.xTexto = "x";
    });
    EXPECT_TRUE(contem(e.xml,
                       "<procRef><nProc>123</nProc><indProc>0</indProc><tpAto>08</tpAto></procRef>"
                       "<procRef><nProc>456</nProc><indProc>1</indProc></procRef></infAdic>"));
    EXPECT_TRUE(
        contem(e.xml, "<obsFisco xCampo=\"campo com mais de vinte letras\"><xTexto>x</xTexto></obsFisco>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:ZO8/xCampo", "Tamanho maior que o máximo permitido"}));
}

TEST(NFeWTotais, ExportacaoAntesDe310) {
    const Escrita e = escreverAmostra("nfe-referencia-exportacao", [](TNFe& d) {
        // The older layout has element names of its own for the place of embarkation, filled from
        // the fields UFembarq and xLocEmbarq set below.
        d.infNFe.Versao = 3.00;
        d.exporta.UFembarq = "SP";
        d.exporta.xLocEmbarq = "SANTOS";
    });
    EXPECT_TRUE(contem(e.xml, "<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>SANTOS</xLocEmbarq></exporta>"));
}

TEST(NFeWTotais, IntermediadorCompraECana) {
    const Escrita e = escreverAmostra("nfce-minima", [](TNFe& d) {
        d.Ide.indIntermed = iiOperacaoComIntermediador;
        d.infIntermed.CNPJ = "11444777000161";
        d.infIntermed.idCadIntTran = "LOJA-X";
        d.compra.xPed = "P-9";
        d.cana.safra = "2023/2024";
        // Set before the daily entry, yet written after it: the order comes from the layout.
        // Quantities in this group have ten decimals, so 10.5 becomes 10.5000000000.
        d.cana.qTotMes = 10.5;
        TForDiaCollectionItem& dia = d.cana.fordia.New();
        dia.dia = 3;
        dia.qtde = C("1.5");
    });
    EXPECT_TRUE(contem(e.xml, "<indPres>1</indPres><indIntermed>1</indIntermed>"));
    EXPECT_TRUE(contem(e.xml,
                       "</pag><infIntermed><CNPJ>11444777000161</CNPJ><idCadIntTran>LOJA-X</idCadIntTran>"
                       "</infIntermed><infAdic>"));
    EXPECT_TRUE(contem(e.xml,
                       "<compra><xPed>P-9</xPed></compra><cana><safra>2023/2024</safra>"
                       "<forDia dia=\"3\"><qtde>1.5000000000</qtde></forDia>"
                       "<qTotMes>10.5000000000</qTotMes>"));
}

TEST(NFeWTotais, ResponsavelTecnicoComHashDoCSRT) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    // The token without its identifier has no effect on the XML; both are needed for the hash.
    Escrita e = escrever(doc, [](TNFeW& w) { w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"; });
    EXPECT_FALSE(contem(e.xml, "idCSRT"));
    std::string chave;
    e = escrever(doc, [&](TNFeW& w) {
        // The number is padded to two digits when written, so 1 becomes 01.
        w.IdCSRT = 1;
        w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    });
    // Taken after writing, so that it is the key the writer used. The first three characters of
    // the ID are a prefix that is not part of the key; hashing them too would give another result.
    chave = doc.infNFe.ID.substr(3);
    EXPECT_TRUE(contem(e.xml, "<fone>1133334444</fone><idCSRT>01</idCSRT><hashCSRT>" +
                                  HashCSRTdaChave("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", chave) +
                                  "</hashCSRT></infRespTec>"));
    // The token goes into the hash only and must not appear in the document itself.
    EXPECT_FALSE(contem(e.xml, "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"));
}

}  // namespace
