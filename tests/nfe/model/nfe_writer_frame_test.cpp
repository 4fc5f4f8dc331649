// The writer's frame and header groups: key and Id, document element,
// NFC-e supplement, signature block, protocol, ide, emit, dest, retirada,
// entrega, autXML.
#include <gtest/gtest.h>

#include "nfe/model/access_key.h"
#include "nfe/model/proc_nfe.h"
#include "nfe_writer_util.h"
#include "pasta_temporaria.h"
#include "platform/core/text_utils.h"
#include "xsd_validator.h"

using namespace zv;

namespace {

// The recipient name expected whenever the document is in the homologation environment. It stands
// in for an empty name as well as for a filled one; the name held in the document is only expected
// back under taProducao.
const std::string kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Pins the defaults that other tests here lean on. Layout 4.00 and taHomologacao reappear in the
// document written by the next test, and taSomenteSeAssinada is why an unsigned sample comes out
// without a Signature.
TEST(NFeWFrame, ValoresIniciaisDoEscritor) {
    TNFe doc;
    TNFeW w(doc);
    EXPECT_EQ(w.VersaoDF, ve400);
    EXPECT_EQ(w.ModeloDF, moNFe);
    EXPECT_EQ(w.tpAmb, taHomologacao);
    EXPECT_EQ(w.tpEmis, teNormal);
    EXPECT_EQ(w.Opcoes.GerarTagAssinatura, taSomenteSeAssinada);
    EXPECT_TRUE(w.Opcoes.CamposFatObrigatorios);
    EXPECT_TRUE(w.Opcoes.GerarTagIPIparaNaoTributado());
    EXPECT_EQ(w.Opcoes.ForcarGerarTagRejeicao938, fgtNunca);
    EXPECT_EQ(w.Gerador.Opcoes.QuebraLinha, ";");
}

// GerarXml writes the writer's own properties back into the document before using them. The
// document starts as 2.00, model 55, production, and ends as 4.00, model 65, homologation,
// offline. Version and environment were never set on w, so they come from its defaults.
TEST(NFeWFrame, PropriedadesDoEscritorSobrepoemAsDoDocumento) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    doc.infNFe.Versao = 2;
    doc.Ide.modelo = 55;
    doc.Ide.tpAmb = taProducao;
    // The zone is set through a free call that takes neither writer nor document, so it is state
    // outside both and must be in place before GerarXml.
    SetFiscalTimeZone({tzManual, kFixtureTimeZone});
    TNFeW w(doc);
    w.ModeloDF = moNFCe;
    w.tpEmis = teOffLine;
    w.GerarXml();
    EXPECT_DOUBLE_EQ(doc.infNFe.Versao, 4.00);
    EXPECT_EQ(doc.Ide.modelo, 65);
    EXPECT_EQ(doc.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(doc.Ide.tpEmis, teOffLine);
    EXPECT_EQ(doc.infNFe.ID, "NFe" + w.ChaveNFe());
    // Key positions count from zero: the two digits at 20 are the model, the one at 34 is the
    // emission type (9 for teOffLine), and the last is the check digit, which is also stored in
    // Ide.cDV.
    EXPECT_EQ(w.ChaveNFe().substr(20, 2), "65");
    EXPECT_EQ(w.ChaveNFe()[34], '9');
    EXPECT_EQ(doc.Ide.cDV, w.ChaveNFe().back() - '0');
    EXPECT_TRUE(ChaveNFeConfere(w.ChaveNFe()));
}

// A cNF of zero asks the writer to draw a number. The drawn value has to stay in the document,
// since it is part of the key: if it were lost, each writing would yield a different Id.
TEST(NFeWFrame, CodigoNumericoSorteadoFicaNoDocumento) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    doc.Ide.cNF = 0;
    const Escrita primeira = escrever(doc);
    ASSERT_NE(doc.Ide.cNF, 0);
    const std::string cNF = str::ZeroPad(doc.Ide.cNF, 8);
    // The 3 skips the "NFe" prefix of the Id and 35 is where cNF starts inside the key. The field
    // is eight digits wide, so 1234 would appear as 00001234.
    EXPECT_EQ(doc.infNFe.ID.substr(3 + 35, 8), cNF);
    EXPECT_TRUE(contem(primeira.xml, "<cNF>" + cNF + "</cNF>"));
    const std::string id = doc.infNFe.ID;
    // The second writing finds cNF already filled and keeps it, so the Id must not change.
    escrever(doc);
    EXPECT_EQ(doc.infNFe.ID, id);
}

TEST(NFeWFrame, CNPJDaAvulsaEntraNaChave) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    doc.Avulsa.CNPJ = "11444777000161";
    const Escrita e = escrever(doc);
    // Offset 6 of the key, after the state and the year and month, is where the 14 digits of the
    // CNPJ stand; the Avulsa one is expected there.
    EXPECT_EQ(doc.infNFe.ID.substr(3 + 6, 14), "11444777000161");
    EXPECT_TRUE(contem(e.xml, "<avulsa><CNPJ>11444777000161</CNPJ>"));
}

// Either field is enough to bring out both elements. A code of 12 with no text gives an empty
// xMsg, and a text with code 0 gives cMsg 0; with neither, as in the sample, both are left out.
TEST(NFeWFrame, ProtocoloComMensagemSoQuandoHa) {
    TNFe doc;
    nfeFixture("nfce-autorizada").fill(doc);
    EXPECT_FALSE(contem(escrever(doc).xml, "<cMsg>"));
    doc.procNFe.cMsg = 12;
    const Escrita com = escrever(doc);
    EXPECT_TRUE(contem(com.xml, "<xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>12</cMsg><xMsg></xMsg>"));
    doc.procNFe.cMsg = 0;
    doc.procNFe.xMsg = "Aviso";
    EXPECT_TRUE(contem(escrever(doc).xml, "<cMsg>0</cMsg><xMsg>Aviso</xMsg></infProt></protNFe></nfeProc>"));
}

TEST(NFeWFrame, DataDoProtocoloSemFusoAntesDe310) {
    TNFe doc;
    nfeFixture("nfce-autorizada").fill(doc);
    EXPECT_TRUE(contem(escrever(doc).xml, "<dhRecbto>2024-05-17T12:30:18-03:00</dhRecbto>"));
    // escrever follows the version held in the document, whereas a plain TNFeW with its defaults
    // would put 4.00 back. That is how these tests choose a layout.
    doc.infNFe.Versao = 3.00;
    EXPECT_TRUE(contem(escrever(doc).xml, "<dhRecbto>2024-05-17T12:30:18</dhRecbto>"));
}

// Fault mended: the protocol's texts are escaped, as the nfeProc builder
// escapes them, so an answer holding "&" or "<" still gives sound XML.
class NFeWProtocolo : public PastaTemporaria {};

TEST_F(NFeWProtocolo, TextosEscapadosComoNoNfeProc) {
    TNFe doc;
    const NFeFixture& f = nfeFixture("nfce-autorizada");
    writeFixture(f, doc);
    doc.procNFe.xMotivo = "Autorizado <com> ressalva & \"aviso\"";
    doc.procNFe.verAplic = "SP&NFCE";
    // The signature block is asked for in any case because the schema check below covers the whole
    // document, and the NF-e schema requires a Signature inside NFe.
    const Escrita e = escrever(doc, [](TNFeW& w) { w.Opcoes.GerarTagAssinatura = taSempre; });
    const std::string motivo = "<xMotivo>Autorizado &lt;com&gt; ressalva &amp; &quot;aviso&quot;</xMotivo>";
    EXPECT_TRUE(contem(e.xml, motivo));
    EXPECT_TRUE(contem(e.xml, "<verAplic>SP&amp;NFCE</verAplic>"));
    EXPECT_TRUE(validateAgainstSchema(e.xml, nfeSchemaPath(f.schemaFile)).empty());

    // The nfeProc builder, making the protocol from the same properties.
    TProcNFe p;
    p.Assign(doc.procNFe);
    p.Versao = "4.00";
    // The builder takes the NFe from a path, so the NFe element is cut out of the text just
    // written and saved to a file first.
    p.PathNFe = gravar("nfe.xml", trecho(e.xml, "NFe"));
    // The callback ignores the state and the date and answers with the fixture's zone, which keeps
    // the result independent of the machine's clock settings.
    p.FusoHorarioUF = [](std::string_view, TDateTime) { return std::string(kFixtureTimeZone); };
    ASSERT_TRUE(p.GerarXML()) << ::testing::PrintToString(p.Gerador.ListaDeAlertas);
    EXPECT_TRUE(contem(p.Gerador.ArquivoFormatoXML, motivo));
    EXPECT_TRUE(contem(p.Gerador.ArquivoFormatoXML, "<verAplic>SP&amp;NFCE</verAplic>"));
}

TEST(NFeWFrame, SuplementoDoNFCe) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    EXPECT_FALSE(contem(escrever(doc).xml, "infNFeSupl"));

    const std::string url = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
    // This QR form holds its parameters in one value split by bars. It has no "&", so it is
    // expected as plain element text, unlike the form by name further down.
    doc.infNFeSupl.qrCode = url + "?p=" + std::string(44, '1') + "|2|2|1|" + std::string(40, 'a');
    doc.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    Escrita e = escrever(doc);
    EXPECT_TRUE(contem(e.xml, "<infNFeSupl><qrCode>" + doc.infNFeSupl.qrCode + "</qrCode><urlChave>" +
                                  doc.infNFeSupl.urlChave + "</urlChave></infNFeSupl></NFe>"));

    // The first QR form (parameters by name) goes into a CDATA section and
    // is not escaped.
    doc.infNFeSupl.qrCode =
        url + "?chNFe=" + std::string(44, '1') + "&nVersao=100&tpAmb=2&dhEmi=" + std::string(50, 'a');
    e = escrever(doc);
    EXPECT_TRUE(contem(e.xml, "<qrCode><![CDATA[" + doc.infNFeSupl.qrCode + "]]></qrCode>"));

    doc.infNFeSupl.urlChave.clear();
    doc.infNFe.Versao = 3.10;
    e = escrever(doc);
    // The bare name is searched for, so this would also catch an empty urlChave element.
    EXPECT_FALSE(contem(e.xml, "urlChave"));
}

// Walks the signature option through its cases. An unsigned document gets no block by default but
// does under taSomenteParaNaoAssinada; once the three signature fields are filled the default
// writes it, and taNunca still keeps it out.
TEST(NFeWFrame, BlocoDeAssinaturaPelaOpcao) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    // Filling the QR code makes the supplement appear, so that the later check can show the
    // signature coming straight after it.
    doc.infNFeSupl.qrCode = "https://x.br/q?p=" + std::string(100, '1');
    EXPECT_FALSE(contem(escrever(doc).xml, "<Signature"));
    EXPECT_TRUE(
        contem(escrever(doc, [](TNFeW& w) { w.Opcoes.GerarTagAssinatura = taSomenteParaNaoAssinada; }).xml,
               "<Signature"));

    doc.signature.DigestValue = "ZGlnZXN0";
    doc.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
    doc.signature.X509Certificate = "Y2VydA==";
    const Escrita assinada = escrever(doc);
    EXPECT_TRUE(
        contem(assinada.xml, "</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_TRUE(contem(assinada.xml, "<Reference URI=\"#" + doc.infNFe.ID + "\">"));
    EXPECT_TRUE(contem(assinada.xml, "<DigestValue>ZGlnZXN0</DigestValue>"));
    EXPECT_TRUE(contem(assinada.xml, "</Signature></NFe>"));
    // The reference is also stored back in the document: writing sets signature.URI to "#" and the
    // Id.
    EXPECT_EQ(doc.signature.URI, "#" + doc.infNFe.ID);
    EXPECT_FALSE(
        contem(escrever(doc, [](TNFeW& w) { w.Opcoes.GerarTagAssinatura = taNunca; }).xml, "<Signature"));
}

TEST(NFeWFrame, DestinatarioDoNFCeSoQuandoIdentificado) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    EXPECT_FALSE(contem(escrever(doc).xml, "<dest>"));
    // A foreign state alone, with no CNPJ, CPF or name added, counts as an identified recipient.
    doc.Dest.EnderDest.UF = "EX";
    EXPECT_TRUE(contem(escrever(doc).xml, "<dest>"));
}

// Model 55 writes the recipient even when nothing is known of it, with a CNPJ of 14 zeros and
// empty address elements. The missing street raises an alert and the result is false, yet the XML
// is still produced.
TEST(NFeWFrame, DestinatarioVazioNoNFeTemCNPJZerado) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    doc.Ide.modelo = 55;
    const Escrita e = escrever(doc);
    EXPECT_TRUE(contem(e.xml, "<dest><CNPJ>00000000000000</CNPJ><xNome>" + kNomeHomologacao + "</xNome>"));
    EXPECT_TRUE(contem(e.xml, "<enderDest><xLgr/><nro/><xBairro/>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"E06/xLgr", "Nenhum valor informado"}));
    EXPECT_FALSE(e.resultado);
}

TEST(NFeWFrame, NomeDoDestinatarioEmProducao) {
    TNFe doc;
    nfeFixture("nfce-cartao-troco").fill(doc);
    EXPECT_TRUE(contem(escrever(doc).xml, "<xNome>" + kNomeHomologacao + "</xNome>"));
    doc.Ide.tpAmb = taProducao;
    EXPECT_TRUE(
        contem(escrever(doc).xml, "<dest><CPF>12345678909</CPF><xNome>CONSUMIDOR IDENTIFICADO</xNome>"));
}

// The steps build on one another, since writing may change the document. At 4.00 an exempt
// recipient gets indicator 2 and loses its IE although the field is filled; at 3.00 there is no
// indicator and the IE is written.
TEST(NFeWFrame, IndicadorEInscricaoDoDestinatario) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    doc.Dest.indIEDest = inIsento;
    std::string dest = trecho(escrever(doc).xml, "dest");
    EXPECT_TRUE(contem(dest, "<indIEDest>2</indIEDest>"));
    EXPECT_FALSE(contem(dest, "<IE>"));

    doc.infNFe.Versao = 3.00;
    dest = trecho(escrever(doc).xml, "dest");
    EXPECT_FALSE(contem(dest, "indIEDest"));
    EXPECT_TRUE(contem(dest, "<IE>244123456789</IE>"));
    // Writing at 3.00 has reset the indicator in the document itself from inIsento to
    // inContribuinte, and the writings below start from that value.
    EXPECT_EQ(doc.Dest.indIEDest, inContribuinte);

    doc.Dest.IE.clear();
    // The search text has no closing bracket, so it rules out both a filled and an empty IE.
    // Layout 2.00 differs: there an empty IE is written as an empty element.
    EXPECT_FALSE(contem(trecho(escrever(doc).xml, "dest"), "<IE"));
    doc.infNFe.Versao = 2.00;
    EXPECT_TRUE(contem(trecho(escrever(doc).xml, "dest"), "<IE/>"));
}

// An empty IE of the issuer still gives its element, but without the alert that an empty recipient
// street raises.
TEST(NFeWFrame, InscricaoVaziaDoEmitenteSemAlerta) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    doc.Emit.IE.clear();
    const Escrita e = escrever(doc);
    EXPECT_TRUE(contem(e.xml, "<IE/><CRT>1</CRT>"));
    EXPECT_TRUE(e.alertas.empty()) << ::testing::PrintToString(e.alertas);
}

TEST(NFeWFrame, DestinatarioEstrangeiro) {
    const Escrita e = escreverAmostra("nfe-referencia-exportacao");
    const std::string dest = trecho(e.xml, "dest");
    EXPECT_TRUE(contem(dest, "<idEstrangeiro>A1234567</idEstrangeiro>"));
    EXPECT_TRUE(contem(dest, "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"));
    EXPECT_TRUE(contem(dest, "<cPais>2496</cPais>"));
}

TEST(NFeWFrame, RetiradaEEntrega) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    doc.Retirada.CNPJCPF = "11444777000161";
    doc.Retirada.xLgr = "RUA A";
    doc.Retirada.nro = "1";
    doc.Retirada.xBairro = "CENTRO";
    doc.Retirada.cMun = 3550308;
    doc.Retirada.xMun = "SAO PAULO";
    doc.Retirada.UF = "SP";
    doc.Retirada.cPais = 2496;  // the issuer's country decides, not this one
    doc.Retirada.IE = "ISENTO";
    // The punctuation is dropped on writing, and the 11 digits left make it a CPF; the 14 digits
    // used for Retirada make a CNPJ.
    doc.Entrega.CNPJCPF = "123.456.789-09";
    doc.Entrega.xLgr = "RUA B";
    doc.Entrega.nro = "2";
    doc.Entrega.xBairro = "CENTRO";
    // Differs from the 3550308 above only in its last digit, which is the check digit of a
    // municipality code. It is meant to be the sole cause of an alert, so the count below must be
    // exactly one.
    doc.Entrega.cMun = 3550300;
    doc.Entrega.xMun = "SAO PAULO";
    doc.Entrega.UF = "SP";
    const Escrita e = escrever(doc);
    const std::string retirada = trecho(e.xml, "retirada");
    EXPECT_TRUE(contem(retirada, "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"));
    EXPECT_TRUE(contem(retirada, "<IE>ISENTO</IE>"));
    EXPECT_TRUE(contem(trecho(e.xml, "entrega"), "<entrega><CPF>12345678909</CPF>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:G07/cMun", "Conteúdo inválido"}));
    EXPECT_EQ(e.alertas.size(), 1u) << ::testing::PrintToString(e.alertas);
    EXPECT_LT(e.xml.find("</dest>"), e.xml.find("<retirada>"));
    EXPECT_LT(e.xml.find("</retirada>"), e.xml.find("<entrega>"));
}

// With the option on, a municipality code of 0 is filled from the table in the test data folder,
// giving 3550308 for SAO PAULO.
TEST(NFeWFrame, MunicipiosNormalizadosPelaTabela) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    doc.Emit.EnderEmit.cMun = 0;
    const auto normalizar = [](TNFeW& w) {
        w.Opcoes.NormatizarMunicipios = true;
        w.Opcoes.PathArquivoMunicipios = std::string(ZV_TEST_DATA) + "/nfe/model";
    };
    const Escrita e = escrever(doc, normalizar);
    EXPECT_TRUE(contem(trecho(e.xml, "enderEmit"), "<cMun>3550308</cMun><xMun>SAO PAULO</xMun>"))
        << trecho(e.xml, "enderEmit");
    // Set to zero again so that the second writing starts from the same state even if the first
    // one filled the code in. Without the option the zero is written as it is.
    doc.Emit.EnderEmit.cMun = 0;
    EXPECT_TRUE(contem(trecho(escrever(doc).xml, "enderEmit"), "<cMun>0</cMun>"));
}

TEST(NFeWFrame, MuitasReferenciasEAutorizados) {
    TNFe doc;
    nfeFixture("nfe-referencia-exportacao").fill(doc);
    const std::string chave = doc.Ide.NFref[0].refNFe;
    // The sample already holds one reference, so starting at 1 adds 999 and makes 1000, one above
    // the limit. The 11 autXML entries are likewise one above theirs. Nothing is cut off: all are
    // written, with one alert for each group.
    for (int i = 1; i < 1000; ++i) doc.Ide.NFref.New().refNFe = chave;
    for (int i = 0; i < 11; ++i) doc.autXML.New().CNPJCPF = "11444777000161";
    const Escrita e = escrever(doc);
    EXPECT_EQ(ocorrencias(e.xml, "<NFref>"), 1000);
    EXPECT_EQ(ocorrencias(e.xml, "<autXML>"), 11);
    ASSERT_EQ(e.alertas.size(), 2u) << ::testing::PrintToString(e.alertas);
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:B12a/NFref", "Máximo 999"}));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:G50/autXML", "Máximo 10"}));
}

// No item states its kind; the writer tells it from the fields that are filled. Bad values are
// still written and only raise alerts.
TEST(NFeWFrame, ReferenciasDeOutrosDocumentos) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    TNFrefCollectionItem& nf = doc.Ide.NFref.New();
    nf.RefNF.cUF = 35;
    // Month 13 does not exist, hence the alert on the period. The model 4 below is padded to 04
    // and is refused as well.
    nf.RefNF.AAMM = "2413";
    nf.RefNF.CNPJ = "11222333000181";
    nf.RefNF.modelo = 4;
    nf.RefNF.serie = 1;
    nf.RefNF.nNF = 10;
    TNFrefCollectionItem& ecf = doc.Ide.NFref.New();
    ecf.RefECF.modelo = ECFModRef2D;
    // Short numbers are padded with zeros: nECF to three digits, 001, and nCOO to six, 000123.
    ecf.RefECF.nECF = "1";
    ecf.RefECF.nCOO = "123";
    // The modulo 11 sum over the first 43 digits is 317, which leaves 9 and so asks for check
    // digit 2. The key ends in 0 and is reported as invalid.
    doc.Ide.NFref.New().refNFe = "35240511222333000181550010000000011000000010";
    const Escrita e = escrever(doc);
    EXPECT_TRUE(contem(e.xml,
                       "<NFref><refNF><cUF>35</cUF><AAMM>2413</AAMM><CNPJ>11222333000181</CNPJ><mod>04</mod>"
                       "<serie>1</serie><nNF>10</nNF></refNF></NFref>"));
    EXPECT_TRUE(
        contem(e.xml, "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:B16/AAMM", "Periodo inválido"}));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:B18/mod", "Modelo de documento inválido"}));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:B13/refNFe", "Conteúdo inválido"}));
    // Referenced documents close the ide group from layout 3.00 on.
    EXPECT_TRUE(contem(e.xml, "</NFref></ide>"));
}

// Layout 2.00 splits issue and exit into date-only elements plus a separate hSaiEnt, writes dhCont
// without an offset, and puts the references right after cMunFG instead of at the end of ide.
TEST(NFeWFrame, Leiaute200) {
    TNFe doc;
    nfeFixture("nfe-icms-ipi-transporte").fill(doc);
    doc.infNFe.Versao = 2.00;
    doc.Ide.hSaiEnt = EncodeTime(14, 0, 0);
    doc.Ide.dhCont = EncodeDateTime(2024, 5, 17, 11, 0, 0);
    doc.Ide.xJust = "CONTINGENCIA POR FALTA DE COMUNICACAO";
    doc.Ide.NFref.New().refNFe = "35240511222333000181550010000000011000000010";
    const std::string ide = trecho(escrever(doc).xml, "ide");
    EXPECT_TRUE(contem(ide,
                       "<indPag>0</indPag><mod>55</mod><serie>1</serie><nNF>2001</nNF>"
                       "<dEmi>2024-05-17</dEmi><dSaiEnt>2024-05-17</dSaiEnt><hSaiEnt>14:00:00</hSaiEnt>"
                       "<tpNF>1</tpNF><cMunFG>3550308</cMunFG><NFref>"));
    EXPECT_TRUE(contem(ide, "<dhCont>2024-05-17T11:00:00</dhCont>"));
    EXPECT_FALSE(contem(ide, "idDest"));
    EXPECT_FALSE(contem(ide, "indFinal"));
}

// The counterpart at the sample's own layout: the contingency time carries its offset, and with no
// references in the document the justification closes the ide group.
TEST(NFeWFrame, ContingenciaComFuso) {
    const Escrita e = escreverAmostra("nfce-contingencia-offline");
    EXPECT_TRUE(contem(e.xml, "<tpEmis>9</tpEmis>"));
    EXPECT_TRUE(contem(e.xml,
                       "<dhCont>2024-05-17T12:10:00-03:00</dhCont><xJust>SEM COMUNICACAO COM A SEFAZ "
                       "AUTORIZADORA</xJust></ide>"));
}

TEST(NFeWFrame, FormaTXTPelaFonteDeLeiaute) {
    TNFe doc;
    nfeFixture("nfce-minima").fill(doc);
    std::string versaoPedida;
    int chamadas = 0;
    escrever(doc, [&](TNFeW& w) {
        w.FonteLayoutTXT = [&](std::string_view v) {
            ++chamadas;
            // The view is copied into a string, since the text it points to need not outlive the
            // call.
            versaoPedida = v;
            return std::vector<std::string>{};
        };
    });
    EXPECT_EQ(chamadas, 0);  // only when the TXT form is asked for
    Escrita e = escrever(doc, [&](TNFeW& w) {
        w.Opcoes.GerarTXTSimultaneamente = true;
        w.FonteLayoutTXT = [&](std::string_view v) {
            ++chamadas;
            versaoPedida = v;
            return std::vector<std::string>{"<B01>B|cUF\xC2\xA8|cNF\xC2\xA8|"};
        };
    });
    // The counter was still 0 after the first writing, so 1 means that the source was asked just
    // once during the second.
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(versaoPedida, "4.00");

    // With nothing registered there is no TXT layout and no TXT form.
    TNFeW w(doc);
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.GerarXml();
    EXPECT_TRUE(w.Gerador.LayoutArquivoTXT.empty());
    EXPECT_TRUE(w.Gerador.ArquivoFormatoTXT.empty());
    // The registration is made by a free call, not on w, yet the same writer picks it up on its
    // next GerarXml: the layout is looked up at each writing and not when the writer is built.
    RegistrarLinhasLayoutTXT(
        [](std::string_view) { return std::vector<std::string>{"<B01>B|cUF\xC2\xA8|"}; });
    w.GerarXml();
    EXPECT_EQ(w.Gerador.LayoutArquivoTXT.size(), 1u);
    EXPECT_FALSE(w.Gerador.ArquivoFormatoTXT.empty());
    // Takes the registered source away again. It outlives this test, and a later writer would
    // otherwise find a layout where the checks above expect none.
    RegistrarLinhasLayoutTXT({});
}

}  // namespace
