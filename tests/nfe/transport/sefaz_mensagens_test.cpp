// The SEFAZ messages: request writers (status, consult, receipt consult),
// answer readers (batch, receipt, consult, status), the envEvento writer and
// the event answer reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/sefaz_pedidos.h"
#include "nfe/transport/sefaz_respostas.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

using namespace zv;

namespace {

// The whole attribute, quotes included, and not just the address: the request writers that take it
// put it into the root element as it stands, and the expected texts below repeat it character by
// character.
constexpr const char* kNsAttr = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// A valid key of SP, model 65, series 1 (check digit right).
constexpr const char* kChave = "35240511222333000181650010000001011102030407";

// Matches by fragment, so a test need not know the rest of an alert's wording. An empty list gives
// false.
bool temAlerta(const std::vector<std::string>& alertas, const std::string& parte) {
    return std::any_of(alertas.begin(), alertas.end(),
                       [&](const std::string& a) { return a.find(parte) != std::string::npos; });
}

// In this format "mm" is the month and "nn" the minutes. The text shows the stored clock time and
// no offset, so offsets need a check of their own.
std::string data(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt); }

}  // namespace

TEST(SefazRequests, StatusConsultAndReceipt) {
    // The second argument decides whether cUF is written: true here, false for semUF below, and
    // the field is missing from that text.
    TConsStatServ status("4.00", true, "", kNsAttr);
    status.tpAmb = taHomologacao;
    status.cUF = 35;
    std::string xml;
    EXPECT_TRUE(status.GerarXML(xml));
    EXPECT_EQ(xml,
              "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
              "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    TConsStatServ semUF("4.00", false, "", kNsAttr);
    // The string still holds the first request, <cUF> included, so the next check passes only if
    // the writer replaces the content and does not append to it.
    semUF.GerarXML(xml);
    EXPECT_EQ(xml.find("<cUF>"), std::string::npos);

    // No namespace is handed over here, unlike the other two requests, and yet the expected text
    // has it: this writer brings its own.
    TConsSitNFe sit;
    sit.tpAmb = taProducao;
    sit.chNFe = kChave;
    sit.Versao = "4.00";
    EXPECT_TRUE(sit.GerarXML());
    EXPECT_EQ(sit.Gerador.ArquivoFormatoXML,
              std::string(
                  "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>1</tpAmb>"
                  "<xServ>CONSULTAR</xServ><chNFe>") +
                  kChave + "</chNFe></consSitNFe>");

    // A short key, and one with a letter: the text anyway, with alerts.
    TConsSitNFe curta;
    // 43 of the 44 digits. GerarXML returns false, but the element is still written, so a caller
    // has to look at the result and not at whether there is text.
    curta.chNFe = std::string(kChave).substr(0, 43);
    EXPECT_FALSE(curta.GerarXML());
    EXPECT_TRUE(temAlerta(curta.Gerador.ListaDeAlertas, "Tamanho menor que o mínimo permitido"));
    EXPECT_NE(curta.Gerador.ArquivoFormatoXML.find("<chNFe>"), std::string::npos);
    TConsSitNFe letra;
    // Back to 44 characters, so the length is right and the letter in the last place is what the
    // alert is about.
    letra.chNFe = std::string(kChave).substr(0, 43) + "A";
    EXPECT_FALSE(letra.GerarXML());
    EXPECT_TRUE(temAlerta(letra.Gerador.ListaDeAlertas, "Conteúdo inválido"));

    // The "NFe" completes the element name: consReciNFe here. The answer reader TRetConsReciDFe
    // further down is given the same suffix.
    TConsReciDFe reci("4.00", "NFe", kNsAttr);
    reci.tpAmb = taHomologacao;
    reci.nRec = "351000000000123";
    EXPECT_TRUE(reci.GerarXML());
    EXPECT_EQ(reci.Gerador.ArquivoFormatoXML,
              "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
              "<nRec>351000000000123</nRec></consReciNFe>");
}

TEST(SefazAnswers, BatchAndReceipt) {
    TretEnvNFe env;
    env.Leitor.Arquivo =
        "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat>"
        "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF><infRec><nRec>351000000000123</nRec>"
        "<dhRecbto>2024-05-01T10:20:30-03:00</dhRecbto><tMed>2</tMed></infRec></retEnviNFe>";
    ASSERT_TRUE(env.LerXml());
    EXPECT_EQ(env.versao, "4.00");
    EXPECT_EQ(env.tpAmb, taHomologacao);
    EXPECT_EQ(env.cStat, 103);
    EXPECT_EQ(env.infRec.nRec, "351000000000123");
    // The clock time comes out as the authority wrote it, 10:20:30, without conversion to the zone
    // of the machine that runs the test.
    EXPECT_EQ(data(env.infRec.dhRecbto), "2024-05-01 10:20:30");
    EXPECT_EQ(env.infRec.tMed, 2);
    TretEnvNFe vazio;
    // The same reader takes two bad inputs in turn: well-formed XML with a foreign root, then text
    // that is no XML. Both must end in false and not in an exception.
    vazio.Leitor.Arquivo = "<outro/>";
    EXPECT_FALSE(vazio.LerXml());
    vazio.Leitor.Arquivo = "não é XML";
    EXPECT_FALSE(vazio.LerXml());

    // Kept apart from the answer around it because the reader must hand this text back unchanged,
    // which is compared below.
    const std::string prot1 =
        "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><tpAmb>2</tpAmb><chNFe>1</chNFe><nProt>P1</nProt>"
        "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>";
    const std::string prot2 = "<protNFe versao=\"4.00\"></protNFe>";
    // Just the status varies; both protocols are in the text each time. What the two readers below
    // do differently therefore comes from cStat alone.
    auto recibo = [&](int cStat) {
        return "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>9</nRec><cStat>" +
               std::to_string(cStat) +
               "</cStat><xMotivo>x</xMotivo><cUF>35</cUF><cMsg>7</cMsg><xMsg>aviso</xMsg>" + prot1 + prot2 +
               "</retConsReciNFe>";
    };
    TRetConsReciDFe emProcesso("NFe");
    // With 105 the batch is still being processed, so the protocols are left unread although they
    // are there. The authority's message, cMsg and xMsg, is read all the same.
    emProcesso.Leitor.Arquivo = recibo(105);
    ASSERT_TRUE(emProcesso.LerXML());
    EXPECT_EQ(emProcesso.ProtDFe.Count(), 0);
    EXPECT_EQ(emProcesso.cMsg, 7);
    EXPECT_EQ(emProcesso.xMsg, "aviso");

    TRetConsReciDFe pronto("NFe");
    pronto.Leitor.Arquivo = recibo(104);
    ASSERT_TRUE(pronto.LerXML());
    ASSERT_EQ(pronto.ProtDFe.Count(), 2);
    // The protocol is kept as raw text besides its parsed fields, and must equal the source byte
    // for byte.
    EXPECT_EQ(pronto.ProtDFe.Items(0).XMLprotDFe, prot1);
    EXPECT_EQ(pronto.ProtDFe.Items(0).Id, "ID1");
    EXPECT_EQ(pronto.ProtDFe.Items(0).chDFe, "1");
    EXPECT_EQ(pronto.ProtDFe.Items(0).nProt, "P1");
    EXPECT_EQ(pronto.ProtDFe.Items(1).XMLprotDFe, prot2);  // no infProt: only the text
    EXPECT_EQ(pronto.ProtDFe.Items(1).cStat, 0);
}

TEST(SefazAnswers, ConsultAndStatus) {
    // Holds two infEvento elements, the request's and the answer's, with several field names in
    // common. The reader must not mix them: nProt is P in the first and E1 in the second.
    const std::string evento =
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento "
        "Id=\"ID110111\"><cOrgao>35</cOrgao>"
        "<tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>K</chNFe><dhEvento>2024-05-01T11:00:00-03:00</"
        "dhEvento>"
        "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento "
        "versao=\"1.00\">"
        "<descEvento>Cancelamento</descEvento><nProt>P</nProt><xJust>Justificativa longa</xJust></detEvento>"
        "</infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cStat>135</cStat>"
        "<tpEvento>110111</tpEvento><CPFDest>12345678909</CPFDest><nProt>E1</nProt></infEvento></retEvento>"
        "</procEventoNFe>";
    // Each answer carries a protocol, a cancellation and three events, whatever its status, so the
    // tests show which parts the reader takes for a given cStat.
    auto consulta = [&](int cStat) {
        return "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>" +
               std::to_string(cStat) +
               "</cStat><xMotivo>m</xMotivo><cUF>35</cUF><dhRecbto>01/05/2024 "
               "10:20:30</dhRecbto><chNFe>K</chNFe>"
               "<protNFe versao=\"4.00\"><infProt><nProt>P</nProt><cStat>100</cStat></infProt></protNFe>"
               "<infCanc><cStat>101</cStat><nProt>C</nProt></infCanc>" +
               evento + evento + evento + "</retConsSitNFe>";
    };
    TRetConsSitNFe naoAchada;
    // A marker set before reading: if it is still there afterwards, the reader neither filled nor
    // cleared the protocol.
    naoAchada.protNFe.nProt = "antes";
    naoAchada.Leitor.Arquivo = consulta(217);
    ASSERT_TRUE(naoAchada.LerXml());
    EXPECT_EQ(naoAchada.protNFe.nProt, "antes");
    EXPECT_EQ(naoAchada.retCancNFe.cStat, 0);
    // The answer has 01/05/2024, which must be read day first: 1 May, not 5 January.
    EXPECT_EQ(data(naoAchada.dhRecbto), "2024-05-01 10:20:30");
    ASSERT_EQ(naoAchada.procEventoNFe->Count(), 3);
    // The last of three equal events, so the reader has to get past the first. The reference
    // points into the list that naoAchada holds.
    const TRetEventoNFe& ev = naoAchada.procEventoNFe->Items(2).RetEventoNFe;
    EXPECT_EQ(ev.InfEvento.tpEvento, teCancelamento);
    // The XML has verEvento 1.00, and the field gives it back without the decimals.
    EXPECT_EQ(ev.InfEvento.versaoEvento, "1");
    EXPECT_EQ(ev.InfEvento.detEvento.nProt, "P");
    ASSERT_EQ(ev.retEvento.Count(), 1);
    // The answer names the recipient by CPFDest; CNPJDest takes either document, so its length
    // tells which one it is.
    EXPECT_EQ(ev.retEvento.Items(0).RetInfEvento.CNPJDest, "12345678909");

    TRetConsSitNFe cancelada;
    cancelada.Leitor.Arquivo = consulta(101);
    ASSERT_TRUE(cancelada.LerXml());
    // For a cancelled note both parts are filled: the authorization protocol P and the
    // cancellation C, which 217 left out.
    EXPECT_EQ(cancelada.protNFe.nProt, "P");
    EXPECT_EQ(cancelada.retCancNFe.cStat, 101);
    EXPECT_EQ(cancelada.retCancNFe.nProt, "C");

    // An element written with an attribute is not the field.
    TRetConsSitNFe atributo;
    atributo.Leitor.Arquivo = "<retConsSitNFe><cStat a=\"1\">100</cStat></retConsSitNFe>";
    ASSERT_TRUE(atributo.LerXml());
    EXPECT_EQ(atributo.cStat, 0);

    TRetConsStatServ status("");
    // This reader takes its text in XmlRetorno and not through Leitor.Arquivo as the others do.
    status.XmlRetorno =
        "<retConsStatServ versao=\"4.00\"><tpAmb>3</tpAmb><cStat>107</cStat></retConsStatServ>";
    ASSERT_TRUE(status.LerXml());
    EXPECT_EQ(status.versao, "4.00");
    // The answer says 3, which is neither of the codes 1 and 2 the requests above write, and it is
    // read as taProducao.
    EXPECT_EQ(status.tpAmb, taProducao);
    EXPECT_EQ(status.cStat, 107);
    // The answer has no such time, and a missing date stays at zero.
    EXPECT_EQ(status.dhRetorno, 0);
}

// Each test gets a fresh batch with version, number and time zone set, adds events with novo, and
// reads text and alerts back from the batch's own generator.
class EventWriter : public ::testing::Test {
protected:
    TEventoNFe eventos_;
    void SetUp() override {
        // A fixed zone makes the offset in the written times the same on any machine; the -03:00
        // expected below depends on it.
        SetFiscalTimeZone({tzManual, "-03:00"});
        eventos_.Versao = "1.00";
        eventos_.idLote = 5;
    }
    // Returns the event inside the batch, not a copy, so a test can go on changing it and generate
    // again. Callers still have to fill in detEvento.
    TInfEvento& novo(TpcnTpEvento tipo, std::string chave = kChave) {
        TInfEvento& e = eventos_.Evento.New().InfEvento;
        e.tpEvento = tipo;
        e.chNFe = std::move(chave);
        e.nSeqEvento = 1;
        e.tpAmb = taHomologacao;
        e.dhEvento = EncodeDateTime(2024, 5, 1, 11, 0, 0);
        return e;
    }
    const std::string& xml() const { return eventos_.Gerador.ArquivoFormatoXML; }
    const std::vector<std::string>& alertas() const { return eventos_.Gerador.ListaDeAlertas; }
};

TEST_F(EventWriter, CancellationIdsAndAuthor) {
    TInfEvento& e = novo(teCancelamento);
    e.detEvento.nProt = "135240000000001";
    e.detEvento.xJust = "Cliente desistiu da compra";
    EXPECT_TRUE(eventos_.GerarXML()) << (alertas().empty() ? "" : alertas()[0]);
    // GerarXML writes the id back into the event: "ID", the type 110111, the 44 digits of the key
    // and the sequence in two digits, 2 + 6 + 44 + 2 = 54 characters.
    EXPECT_EQ(e.id, std::string("ID110111") + kChave + "01");
    EXPECT_NE(xml().find("<idLote>5</idLote>"), std::string::npos);
    // Nothing here sets cOrgao; 35 is also how the key begins.
    EXPECT_NE(xml().find("<cOrgao>35</cOrgao>"), std::string::npos);
    EXPECT_NE(xml().find("<CNPJ>11222333000181</CNPJ>"), std::string::npos);  // from the key
    EXPECT_NE(xml().find("<dhEvento>2024-05-01T11:00:00-03:00</dhEvento>"), std::string::npos);
    EXPECT_NE(
        xml().find("<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001"
                   "</nProt><xJust>Cliente desistiu da compra</xJust></detEvento>"),
        std::string::npos)
        << xml();

    e.nSeqEvento = 10;
    // Generating again on the same object must renew the id, or it would keep the old sequence.
    eventos_.GerarXML();
    EXPECT_EQ(e.id, std::string("ID110111") + kChave + "10");
    e.nSeqEvento = 100;
    eventos_.GerarXML();
    // Two digits are a minimum and not a cut: sequence 100 takes three, so 2 + 6 + 44 + 3 = 55.
    EXPECT_EQ(e.id.size(), 55u);

    TEventoNFe curto;
    curto.Versao = "1.00";
    TInfEvento& c = curto.Evento.New().InfEvento;
    c.tpEvento = teCancelamento;
    c.chNFe = std::string(kChave).substr(0, 43);
    c.nSeqEvento = 1;
    EXPECT_FALSE(curto.GerarXML());
    // 2 + 6 + 43 + 2 = 53: the one missing digit shortens the id as well, and so raises three
    // different alerts.
    EXPECT_EQ(c.id.size(), 53u);
    EXPECT_TRUE(temAlerta(curto.Gerador.ListaDeAlertas, "ID de Evento inválido"));
    EXPECT_TRUE(temAlerta(curto.Gerador.ListaDeAlertas, "Tamanho menor que o mínimo permitido"));
    EXPECT_TRUE(temAlerta(curto.Gerador.ListaDeAlertas, "Chave de NFe inválida"));
}

TEST_F(EventWriter, CorrectionLetterAndEpec) {
    TInfEvento& cce = novo(teCCe);
    cce.detEvento.xCorrecao = "Correcao do endereco do destinatario";
    EXPECT_FALSE(eventos_.GerarXML());
    EXPECT_TRUE(temAlerta(alertas(), "Nenhum valor informado"));
    // Setting an empty text does not leave the condition empty: the standard wording takes its
    // place.
    cce.detEvento.SetxCondUso("");
    EXPECT_EQ(cce.detEvento.xCondUso(), kCondicaoUsoCCe);

    TEventoNFe epec;
    epec.Versao = "1.00";
    TInfEvento& e = epec.Evento.New().InfEvento;
    e.tpEvento = teEPECNFe;
    e.chNFe = kChave;  // model 65, no recipient
    e.nSeqEvento = 1;
    e.detEvento.IE = "123456789";
    // Raw currency counts ten-thousandths: 100000 is 10.0000, written as 10.00 below.
    e.detEvento.vNF = Currency::fromRaw(100000);
    epec.GerarXML();
    const std::string& x = epec.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(x.find("<dest>"), std::string::npos);
    // vICMS was not set and still goes out as 0.00, while the recipient group is left out
    // altogether.
    EXPECT_NE(x.find("<IE>123456789</IE><vNF>10.00</vNF><vICMS>0.00</vICMS></detEvento>"), std::string::npos)
        << x;
}

// A processed event read from a file keeps the times as written; written
// again, the event carries them with their own offsets, not this process's.
TEST_F(EventWriter, AnEventReadKeepsTheOffsetsOfItsTimes) {
    // The two times carry -02:00 and -04:00, both different from the fixture's -03:00, so an
    // offset taken from the process would show.
    TRetEventoNFe lido;
    lido.Leitor.Arquivo =
        std::string("<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111") +
        kChave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
        "</chNFe><dhEvento>2024-05-01T11:00:00-02:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
        "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
        "</descEvento><nProt>135240000000001</nProt><xJust>Cliente desistiu da compra</xJust></detEvento>"
        "</infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cOrgao>35</cOrgao>"
        "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" +
        kChave +
        "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-01T11:00:05-04:00"
        "</dhRegEvento><nProt>135240000000009</nProt></infEvento></retEvento></procEventoNFe>";
    ASSERT_TRUE(lido.LerXml());
    EXPECT_EQ(lido.InfEvento.dhEvento.offsetMinutes, -120);
    ASSERT_EQ(lido.retEvento.Count(), 1);
    EXPECT_EQ(lido.retEvento.Items(0).RetInfEvento.dhRegEvento.offsetMinutes, -240);

    // Copying the parsed event into the batch has to take the offset along with the time;
    // otherwise the text below would end in -03:00.
    eventos_.Evento.New().InfEvento = lido.InfEvento;
    EXPECT_TRUE(eventos_.GerarXML()) << (alertas().empty() ? "" : alertas()[0]);
    EXPECT_NE(xml().find("<dhEvento>2024-05-01T11:00:00-02:00</dhEvento>"), std::string::npos) << xml();
}

TEST(EventAnswer, RetEnvEventoWithTwoResults) {
    // The same class that read a procEventoNFe above also reads the answer to a batch, whose root
    // is retEnvEvento.
    TRetEventoNFe r;
    r.Leitor.Arquivo =
        "<retEnvEvento "
        "versao=\"1.00\"><idLote>12</idLote><tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>128</cStat>"
        "<xMotivo>Lote processado</xMotivo><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat>"
        "<chNFe>A</chNFe><CNPJDest>11222333000181</CNPJDest></infEvento></retEvento><retEvento "
        "versao=\"1.00\">"
        "<infEvento><cStat>573</cStat><chNFe>B</chNFe><CPFDest>12345678909</CPFDest></infEvento></retEvento>"
        "</retEnvEvento>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.idLote, 12);
    // 128 belongs to the batch; each event has a result of its own, here 135 and 573, so the batch
    // status says nothing about a single event.
    EXPECT_EQ(r.cStat, 128);
    ASSERT_EQ(r.retEvento.Count(), 2);
    EXPECT_EQ(r.retEvento.Items(0).RetInfEvento.chNFe, "A");
    EXPECT_EQ(r.retEvento.Items(1).RetInfEvento.CNPJDest, "12345678909");
    // rfind with position 0 asks whether the text starts with this prefix. Each result keeps its
    // own infEvento as a document with a declaration.
    EXPECT_EQ(r.retEvento.Items(0).RetInfEvento.XML.rfind(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><infEvento", 0),
              0u);
    TRetEventoNFe nada;
    nada.Leitor.Arquivo = "<outro/>";
    EXPECT_FALSE(nada.LerXml());
}
