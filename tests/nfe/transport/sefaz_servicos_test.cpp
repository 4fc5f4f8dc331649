// The SEFAZ service clients against the stand-in over HTTPS on loopback:
// status, authorization (synchronous, and by receipt when the authority
// answers with one), consult and cancellation event; what goes out (SOAP
// envelope, request body, signatures), what the answers do to the notes and
// files, and the errors the operator sees.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <regex>

#include "nfe/model/nfe_fixtures.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/nfe_webservices.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/servicos_sefaz.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/support_note.h"
#include "platform/core/text_utils.h"
#include "support/https_stand_in.h"
#include "transporte_teste.h"

using namespace zv;
namespace fs = std::filesystem;

using RequisicaoHttp = standin::Request;

// What the test's handler answers: status and body.
struct RespostaHttp {
    int status = 200;
    std::string corpo;
};

namespace {

// Must match the built-in table letter for letter: SetUp swaps this prefix for the local server's,
// and without a match the addresses would still name the real host.
constexpr const char* kHostSP = "https://homologacao.nfce.fazenda.sp.gov.br/ws/";
constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";

// An answer envelope as the authorities write it.
std::string envelope(const std::string& corpo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Servico4\">" +
           corpo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The content of the first element of that name in a request.
std::string campo(const std::string& xml, const std::string& nome) {
    // Finds elements with or without attributes, but just those that hold plain text: one with
    // children does not match. A missing element and an empty one both give an empty string.
    std::smatch m;
    if (std::regex_search(xml, m, std::regex("<" + nome + "(?: [^>]*)?>([^<]*)</" + nome + ">"))) return m[1];
    return {};
}

// nProt is written for status 100 alone, so a rejection comes without a protocol number. The key
// must be that of the note under test, or the client has nothing to attach it to.
std::string protocolo(const std::string& chave, int cStat, const std::string& motivo,
                      const std::string& nProt = "135240000000001") {
    return "<protNFe "
           "versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" +
           chave + "</chNFe><dhRecbto>2024-05-01T10:20:30-03:00</dhRecbto>" +
           (cStat == 100 ? "<nProt>" + nProt + "</nProt>" : std::string()) + "<cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo></infProt></protNFe>";
}

}  // namespace

class SefazServices : public PastaTeste {
protected:
    TZvNFe nfe_;
    std::unique_ptr<standin::Server> sefaz_;
    // Looked up at each request, so a test may set or replace it after SetUp. It must be set
    // before the first request arrives, because calling an empty std::function throws.
    std::function<RespostaHttp(const RequisicaoHttp&)> tratador_;

    void SetUp() override {
        // The base goes first, since the configuration and the service table below are written
        // under pasta_.
        PastaTeste::SetUp();
        standin::Options o;
        o.requireClientCert = true;
        // This authority lets the server check the client's certificate. The opposite direction is
        // DadosCA further down, with which the client checks the server's.
        sefaz_ = std::make_unique<standin::Server>(o, certificadoPadrao().caPem);
        // The lambda holds this, so the server must not outlive the fixture; TearDown destroys it
        // first.
        sefaz_->setHandler([this](const standin::Request& r) {
            const RespostaHttp resposta = tratador_(r);
            standin::Answer a;
            a.status = resposta.status;
            a.headers = {"Content-Type: application/soap+xml; charset=utf-8"};
            a.body = resposta.corpo;
            return a;
        });
        // The built-in table with the SP NFC-e services on the stand-in.
        configurarComponente(nfe_, pasta_);
        auto& c = nfe_.Configuracoes();
        c.Arquivos().SetIniServicos(gravar(
            "servicos.ini", str::StringReplace(TabelaServicosSefaz(), kHostSP, sefaz_->url() + "/ws/")));
        c.Geral().ModeloDF = moNFCe;
        c.Geral().VersaoDF = ve400;
        // The CSC and its id go into the QR Code of an NFC-e, the model chosen above. The code is
        // handed over in protected form, not as plain text.
        c.Geral().SetIdCSC("1");
        c.Geral().SetCSC(secret::protect("CSC-DE-TESTE-123"));
        // Saving is off by default, here and for the files below; the tests that look at files
        // turn on what they need.
        c.Geral().Salvar = false;
        c.Arquivos().Salvar = false;
        nfe_.SSL().DadosCA = standin::pki().caPem;
    }
    void TearDown() override {
        // Stops the server before the base clears up, so no request can reach the handler while
        // the folder is being taken away.
        sefaz_.reset();
        PastaTeste::TearDown();
    }

    // The note belongs to the component's list, and the reference is good until the list is
    // cleared. Calling nota() puts the note there unsigned.
    NotaFiscal& nota() {
        NotaFiscal& n = nfe_.NotasFiscais().Add();
        nfeFixture("nfce-minima").fill(n.NFe());
        return n;
    }
    // A copy of what has arrived so far, so it must be called after the exchange. It needs the
    // server: not to be used once a test has reset sefaz_.
    std::vector<RequisicaoHttp> pedidos() const { return sefaz_->requests(); }
};

TEST_F(SefazServices, StatusQuery) {
    tratador_ = [](const RequisicaoHttp&) {
        return RespostaHttp{
            200, envelope("<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>107</cStat>"
                          "<xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
                          "<dhRecbto>2024-05-01T10:20:30-03:00</dhRecbto><tMed>3</tMed>"
                          "<xObs>Tudo certo</xObs></retConsStatServ>")};
    };
    nfe_.Configuracoes().Geral().Salvar = true;
    nfe_.Configuracoes().WebServices().Salvar = true;
    // Lets the authority's tMed set the waiting time: the 3 seconds in the answer become the 3000
    // milliseconds checked below.
    nfe_.Configuracoes().WebServices().AjustaAguardaConsultaRet = true;
    std::vector<TStatusZvNFe> estados;
    // Records each change, so the test sees the order: the service's state first, then back to
    // idle.
    nfe_.OnStatusChange = [&](TZvComponent&) { estados.push_back(nfe_.Status()); };

    TNFeStatusServico& s = nfe_.WebServices().StatusServico();
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.cStat(), 107);
    EXPECT_EQ(s.xMotivo(), "Serviço em Operação");
    // Msg joins the reason and the authority's remark xObs with a line break.
    EXPECT_EQ(s.Msg(), "Serviço em Operação\nTudo certo");
    EXPECT_EQ(s.cUF(), 35);
    EXPECT_EQ(s.tpAmb(), taHomologacao);
    EXPECT_EQ(s.TMed(), 3);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", s.dhRecbto()), "2024-05-01 10:20:30");
    EXPECT_EQ(nfe_.Configuracoes().WebServices().AguardarConsultaRet, 3000);
    EXPECT_EQ(estados, (std::vector<TStatusZvNFe>{stNFeStatusServico, stIdle}));

    const auto r = pedidos();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].path(), "/ws/NFeStatusServico4.asmx");
    // The body is compared whole, so a changed prefix, blank or attribute order fails here. The
    // service's own name is the namespace of nfeDadosMsg.
    EXPECT_EQ(
        r[0].body,
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope ") + kSoapEnvelopeAtributos +
            "><soap12:Body><nfeDadosMsg xmlns=\"" + s.Servico() +
            "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></"
            "soap12:Envelope>");
    // SOAP 1.2 carries the action as a parameter of the media type and not in a SOAPAction header.
    EXPECT_NE(r[0].header("Content-Type").find("action=\"" + s.SoapAction() + "\""), std::string::npos);
    // The subject the server saw in the handshake, which shows that the configured certificate was
    // really presented.
    EXPECT_EQ(r[0].clientSubject, "PADARIA BOM SABOR LTDA:11222333000181");

    // Both save settings on: request and answer, body and envelope.
    std::vector<std::string> nomes;
    // A directory is listed in no fixed order, hence the sort below. After equal digits "-ped"
    // comes before "-sta", and "-soap" before ".xml" because "-" sorts before ".".
    for (const auto& e : fs::directory_iterator(pasta_ / "Docs"))
        nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    ASSERT_EQ(nomes.size(), 4u);
    EXPECT_TRUE(std::regex_match(nomes[0], std::regex(R"(\d{14}-ped-sta-soap\.xml)"))) << nomes[0];
    EXPECT_TRUE(std::regex_match(nomes[1], std::regex(R"(\d{14}-ped-sta\.xml)"))) << nomes[1];
    EXPECT_TRUE(std::regex_match(nomes[2], std::regex(R"(\d{14}-sta-soap\.xml)"))) << nomes[2];
    EXPECT_TRUE(std::regex_match(nomes[3], std::regex(R"(\d{14}-sta\.xml)"))) << nomes[3];
    // The answer's record is the body of the envelope's (the one synced
    // of the two): the envelope's record holds it whole.
    std::string resposta = ler((pasta_ / "Docs" / nomes[3]).string());
    // The file may begin with a declaration, which cannot stand in the middle of the envelope; it
    // is cut off, with 2 for the length of "?>", before the search.
    if (resposta.rfind("<?xml", 0) == 0) resposta.erase(0, resposta.find("?>") + 2);
    ASSERT_NE(resposta.find("<cStat>107</cStat>"), std::string::npos) << resposta;
    EXPECT_NE(ler((pasta_ / "Docs" / nomes[2]).string()).find(resposta), std::string::npos) << resposta;
}

TEST_F(SefazServices, StatusFailures) {
    // No body in the answer.
    tratador_ = [](const RequisicaoHttp&) { return RespostaHttp{200, "<html>manutenção</html>"}; };
    TNFeStatusServico& s = nfe_.WebServices().StatusServico();
    // HTTP 200 is not enough: without a SOAP body the call fails, and the raw answer closes the
    // message so the operator sees what came back. The prefix breaks with CR LF, the rest with LF.
    EXPECT_EQ(mensagemDe([&] { s.Executar(); }),
              "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\n"
              "Erro ao obter resposta do webservice.\n<html>manutenção</html>");
    // The call ended in an exception, and the component still has to be back at idle, or it would
    // look busy from then on.
    EXPECT_EQ(nfe_.Status(), stIdle);

    // The authority is down: the transport's message after the prefix.
    sefaz_.reset();
    const std::string msg = mensagemDe([&] { s.Executar(); });
    // Just the start is compared, since what follows is the transport's own text. TearDown resets
    // the pointer again, which does nothing to an empty one.
    EXPECT_EQ(msg.rfind("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\n"
                        "Erro ao comunicar com o webservice ",
                        0),
              0u)
        << msg;
    EXPECT_EQ(nfe_.Status(), stIdle);

    // A hook that handles the transmission error: the call reads an empty answer.
    int chamadas = 0;
    // retentar false stops a new attempt, and tratado true keeps the transport's error from being
    // raised. The call then goes on with an empty answer and fails at reading it, which is the
    // message expected below.
    nfe_.OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&,
                               bool& retentar, bool& tratado) {
        ++chamadas;
        retentar = false;
        tratado = true;
    };
    EXPECT_NE(mensagemDe([&] { s.Executar(); }).find("Erro ao obter resposta do webservice."),
              std::string::npos);
    EXPECT_EQ(chamadas, 1);
}

namespace {
// anotar is a free function without state, so what it gathers lives in this static. It lasts from
// one test to the next and has to be cleared before use.
std::vector<std::string>& notas() {
    static std::vector<std::string> n;
    return n;
}
// Copies the text, because a string_view may point to something that is gone once the call
// returns.
void anotar(std::string_view texto) { notas().emplace_back(texto); }
}  // namespace

// An answer whose parse would take longer than its size says: 200,000
// attributes on one element (2.3 MB, within the size an answer may have),
// 300,000 elements, or 5,000 levels. Each is refused, whole, well within
// the call's deadline (an unreadable status answer: no status), and the
// support log says what was wrong with it.
TEST_F(SefazServices, AnAnswerBeyondTheParsersBoundsIsRefusedWithinTheDeadline) {
    // The previous sink is kept and put back at the end, so later tests do not write into this
    // list.
    const SupportNoteSink antes = setSupportNoteSink(&anotar);
    std::string atributos = "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    // The names must differ, a0, a1 and so on: a repeated attribute is not well-formed XML, and
    // the answer would be refused for that reason instead.
    for (int i = 0; i < 200000; ++i) atributos += " a" + std::to_string(i) + "=\"\"";
    atributos += "><cStat>107</cStat></retConsStatServ>";
    ASSERT_GT(atributos.size(), 2'000'000u);
    // The good status 107 stands before the excess. A reader that kept what it had found up to the
    // limit would report 107; the test expects 0.
    std::string elementos = "<retConsStatServ versao=\"4.00\"><cStat>107</cStat>";
    for (int i = 0; i < 300000; ++i) elementos += "<x/>";
    elementos += "</retConsStatServ>";
    std::string niveis = "<retConsStatServ>";
    for (int i = 0; i < 5000; ++i) niveis += "<x>";
    niveis += "107";
    for (int i = 0; i < 5000; ++i) niveis += "</x>";
    niveis += "</retConsStatServ>";
    // Pairs each answer with the words the support note must contain, so a refusal for some other
    // reason does not pass.
    const struct {
        const std::string* corpo;
        const char* motivo;
    } casos[] = {{&atributos, "um elemento com mais de 64 atributos"},
                 {&elementos, "mais de 250000 elementos"},
                 {&niveis, "mais de 100 níveis de elementos"}};
    const int prazo = nfe_.Configuracoes().WebServices().TimeOut();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.motivo);
        tratador_ = [&](const RequisicaoHttp&) { return RespostaHttp{200, envelope(*caso.corpo)}; };
        // Without this, the note of an earlier case could stand in for the present one.
        notas().clear();
        const auto inicio = std::chrono::steady_clock::now();
        // mensagemDe takes up the exception, if there is one. Its text does not matter here; time,
        // status and support note do.
        mensagemDe([&] { nfe_.WebServices().StatusServico().Executar(); });
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(prazo));
        // The service object is the same in each round, so 0 also shows that nothing of an earlier
        // call is left in it.
        EXPECT_EQ(nfe_.WebServices().StatusServico().cStat(), 0);
        EXPECT_EQ(nfe_.Status(), stIdle);
        bool dito = false;
        for (const std::string& n : notas()) dito = dito || n.find(caso.motivo) != std::string::npos;
        EXPECT_TRUE(dito);
    }
    setSupportNoteSink(antes);
}

TEST_F(SefazServices, ExpiredCertificateIsRefusedBeforeSending) {
    // A server that would answer if asked: that no request is recorded at the end is then the
    // client's doing.
    tratador_ = [](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; };
    CertificadoTeste vencido;
    // A negative validity puts the end of the certificate in the past.
    vencido.diasValidade = -1;
    const Pkcs12Teste cert = gerarCertificadoTeste(vencido);
    // Replaces the certificate set by SetUp. The check has to come from the component, before any
    // connection.
    nfe_.Configuracoes().Certificados().SetDadosPFX(cert.pkcs12);
    const std::string msg = mensagemDe([&] { nfe_.WebServices().StatusServico().Executar(); });
    EXPECT_NE(msg.find("Data de Validade do Certificado já expirou: "), std::string::npos) << msg;
    EXPECT_TRUE(pedidos().empty());
}

TEST_F(SefazServices, SynchronousAuthorizationAttachesTheProtocol) {
    tratador_ = [](const RequisicaoHttp& r) {
        std::smatch m;
        // Reads the 44-digit key from the Id of the note that arrived, so the protocol in the
        // answer belongs to exactly that note.
        std::regex_search(r.body, m, std::regex("Id=\"NFe(\\d{44})\""));
        return RespostaHttp{
            200,
            envelope("<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                     "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>104</cStat>"
                     "<xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                     "<dhRecbto>2024-05-01T10:20:30-03:00</dhRecbto>" +
                     // The protocol as the authority writes it: with its Id and
                     // the offset of its own clock.
                     str::StringReplace(str::StringReplace(protocolo(m[1], 100, "Autorizado o uso da NF-e"),
                                                           "<infProt>", "<infProt Id=\"ID135240000000001\">"),
                                        "10:20:30-03:00", "10:20:30-02:00") +
                     "</retEnviNFe>")};
    };
    // Needed for the comparison with the file on disk further down; SetUp turned it off.
    nfe_.Configuracoes().Arquivos().Salvar = true;
    NotaFiscal& n = nota();
    // The NFC-e goes synchronously even when asked otherwise.
    ASSERT_TRUE(nfe_.Enviar("1", false, false, false));

    const auto r = pedidos();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].path(), "/ws/NFeAutorizacao4.asmx");
    // The batch number is the first argument of Enviar. indSinc is 1 although the last argument
    // asked for false.
    EXPECT_NE(r[0].body.find("<enviNFe xmlns=\"" + std::string(kNs) +
                             "\" versao=\"4.00\"><idLote>1</idLote>"
                             "<indSinc>1</indSinc><NFe xmlns="),
              std::string::npos)
        << r[0].body;
    // The search starts at 5, past the "<?xml" at the very front, so it would find a second
    // declaration. One left on the embedded note would make the envelope unreadable as XML.
    EXPECT_EQ(r[0].body.find("<?xml", 5), std::string::npos);  // one declaration, at the front
    EXPECT_EQ(r[0].body.find("nfeCabecMsg"), std::string::npos);

    const TNFeRecepcao& env = nfe_.WebServices().Enviar();
    // The batch status was 104, but the service reports that of the note's protocol, 100. Whoever
    // reads cStat after a synchronous call gets the note's result.
    EXPECT_EQ(env.cStat(), 100);
    EXPECT_EQ(env.Protocolo(), "135240000000001");
    EXPECT_EQ(env.Msg(), "Autorizado o uso da NF-e");
    EXPECT_EQ(n.cStat(), 100);
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(n.NFe().procNFe.nProt, "135240000000001");
    EXPECT_EQ(n.NFe().procNFe.verAplic, "SP_NFCE_PL_009_V400");
    const std::string& proc = n.XMLOriginal();
    EXPECT_NE(proc.find("<nfeProc"), std::string::npos);
    // Order counts in nfeProc: the signed note first, then its protocol.
    EXPECT_LT(proc.find("</NFe>"), proc.find("<protNFe"));
    std::string erro;
    // The signature covers infNFe, so putting the note into nfeProc must not change a character of
    // it.
    EXPECT_TRUE(nfe_.SSL().VerificarAssinatura(proc, erro, "infNFe")) << erro;
    // Saved under its standard name in the note folder.
    EXPECT_EQ(ler(n.CalcularNomeArquivoCompleto()), proc);
    // The protocol is kept as received, also when the note is written again.
    EXPECT_EQ(n.NFe().procNFe.Id, "ID135240000000001");
    // The answer used -02:00, which is 120 minutes behind UTC, and not the -03:00 of São Paulo, so
    // an assumed offset would be noticed.
    EXPECT_EQ(n.NFe().procNFe.dhRecbto.offsetMinutes, -120);
    // Written from the note's fields and not from the text received: Id and offset can appear
    // below only if the model kept them.
    const std::string denovo = n.GerarXML();
    EXPECT_NE(denovo.find("<infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"), std::string::npos) << denovo;
    EXPECT_NE(denovo.find("<dhRecbto>2024-05-01T10:20:30-02:00</dhRecbto>"), std::string::npos);
}

TEST_F(SefazServices, RejectedNoteRaisesTheReasonAndKeepsNoProtocol) {
    tratador_ = [](const RequisicaoHttp& r) {
        std::smatch m;
        std::regex_search(r.body, m, std::regex("Id=\"NFe(\\d{44})\""));
        return RespostaHttp{
            200, envelope("<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                          "<cUF>35</cUF>" +
                          protocolo(m[1], 539, "Rejeição: Duplicidade de NF-e") + "</retEnviNFe>")};
    };
    NotaFiscal& n = nota();
    // The batch itself went through with 104; what makes the call fail is the 539 in the note's
    // protocol, and the message is that reason alone, with no prefix.
    EXPECT_EQ(mensagemDe([&] { nfe_.Enviar("1", false, true); }), "Rejeição: Duplicidade de NF-e");
    EXPECT_EQ(nfe_.WebServices().Enviar().cStat(), 539);
    // The rejection stays with the service, checked above. The note keeps status 0 and its XML is
    // not wrapped, so it can be corrected and sent again.
    EXPECT_EQ(n.cStat(), 0);
    EXPECT_EQ(n.XMLOriginal().find("<nfeProc"), std::string::npos);
}

TEST_F(SefazServices, ReceiptAnswerIsPolledUntilProcessed) {
    std::atomic<int> consultas{0};
    // Filled when the batch arrives and used in the receipt answer, because the second request
    // carries a receipt number and no key.
    std::string chave;
    tratador_ = [&](const RequisicaoHttp& r) {
        if (r.path() == "/ws/NFeAutorizacao4.asmx") {
            std::smatch m;
            std::regex_search(r.body, m, std::regex("Id=\"NFe(\\d{44})\""));
            chave = m[1];
            return RespostaHttp{
                200, envelope("<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                              "<tpAmb>2</tpAmb><cStat>103</cStat><xMotivo>Lote recebido</xMotivo>"
                              "<cUF>35</cUF><infRec><nRec>351000000000123</nRec><tMed>1</tMed>"
                              "</infRec></retEnviNFe>")};
        }
        // The first consult counts 1 and gets 105, still in process; the second counts 2 and gets
        // 104 with the protocol.
        const bool pronto = ++consultas >= 2;
        return RespostaHttp{
            200, envelope("<retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<tpAmb>2</tpAmb><nRec>351000000000123</nRec><cStat>" +
                          std::string(pronto ? "104" : "105") + "</cStat><xMotivo>" +
                          (pronto ? "Lote processado" : "Lote em processamento") + "</xMotivo><cUF>35</cUF>" +
                          (pronto ? protocolo(chave, 100, "Autorizado o uso da NF-e") : "") +
                          "</retConsReciNFe>")};
    };
    NotaFiscal& n = nota();
    ASSERT_TRUE(nfe_.Enviar("7", false, true));
    const auto r = pedidos();
    // One batch and two consults. Fewer would mean the client gave up at 105, more that it went on
    // asking after 104.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].path(), "/ws/NFeRetAutorizacao4.asmx");
    EXPECT_NE(r[1].body.find("<consReciNFe xmlns=\"" + std::string(kNs) +
                             "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000000123</nRec></consReciNFe>"),
              std::string::npos)
        << r[1].body;
    // As with the synchronous answer, the final status is the protocol's 100 and not the 104 of
    // the batch.
    EXPECT_EQ(nfe_.WebServices().Retorno().cStat(), 100);
    EXPECT_EQ(nfe_.WebServices().Retorno().Protocolo(), "135240000000001");
    EXPECT_TRUE(n.Confirmada());
    EXPECT_NE(n.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_EQ(nfe_.Status(), stIdle);
}

TEST_F(SefazServices, BatchLimitsAndEnvironmentCheck) {
    tratador_ = [](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; };
    EXPECT_EQ(mensagemDe([&] { nfe_.Enviar("1"); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
    // Empty notes will do, since the message is about their number: 51, one above the limit.
    for (int i = 0; i < 51; ++i) nfe_.NotasFiscais().Add();
    EXPECT_EQ(mensagemDe([&] { nfe_.Enviar("1"); }),
              "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    // Clears the 51 notes, or the next case would stop at the limit again.
    nfe_.NotasFiscais().Clear();

    NotaFiscal& n = nota();
    // Note and setting both say taProducao while the note is signed. Changing just the setting
    // afterwards leaves a signed XML that disagrees with the configuration, which must be refused
    // before sending.
    n.NFe().Ide.tpAmb = taProducao;
    nfe_.Configuracoes().WebServices().Ambiente = taProducao;
    n.Assinar();
    nfe_.Configuracoes().WebServices().Ambiente = taHomologacao;
    EXPECT_EQ(mensagemDe([&] { nfe_.WebServices().Envia("1", true); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    // Holds for all three refusals above: none of them got as far as the server.
    EXPECT_TRUE(pedidos().empty());
}

TEST_F(SefazServices, ConsultByKey) {
    std::string chave;
    tratador_ = [&](const RequisicaoHttp& r) {
        // The key is read from the request and echoed, and compared below with the one asked for,
        // so a wrong key on the wire would show.
        chave = campo(r.body, "chNFe");
        return RespostaHttp{
            200, envelope("<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
                          "<xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF>"
                          "<dhRecbto>2024-05-01T10:20:30-03:00</dhRecbto><chNFe>" +
                          chave + "</chNFe>" + protocolo(chave, 100, "Autorizado o uso da NF-e") +
                          "</retConsSitNFe>")};
    };
    NotaFiscal& n = nota();
    n.GerarXML();
    // A copy on purpose: the consult clears the list, and n must not be used after it.
    const std::string k = n.NumID();
    ASSERT_TRUE(nfe_.Consultar(k));
    EXPECT_EQ(nfe_.NotasFiscais().Count(), 0);  // a consult by key clears the notes
    const TNFeConsulta& c = nfe_.WebServices().Consulta();
    EXPECT_EQ(chave, k);
    EXPECT_EQ(c.cStat(), 100);
    EXPECT_EQ(c.Protocolo(), "135240000000001");
    EXPECT_EQ(c.protNFe().nProt, "135240000000001");
    EXPECT_EQ(pedidos().at(0).path(), "/ws/NFeConsultaProtocolo4.asmx");

    // The setter itself checks the key, so a short one fails before any request is put together.
    EXPECT_EQ(mensagemDe([&] { nfe_.WebServices().Consulta().SetNFeChave("3524"); }),
              "Chave \"3524\" inválida.");
    // The list is empty since the consult by key, and no key is given, so nothing is left to ask
    // about.
    EXPECT_EQ(mensagemDe([&] { nfe_.Consultar(); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

TEST_F(SefazServices, CancellationEvent) {
    std::string chave;
    tratador_ = [&](const RequisicaoHttp& r) {
        // Two services answer in this test: the consult, which supplies the note's protocol, and
        // the event service.
        if (r.path() == "/ws/NFeConsultaProtocolo4.asmx")
            return RespostaHttp{
                // The number ends in 777, unlike the event's own 999 and the helper's default, so
                // its way from this answer into the event can be followed.
                200, envelope("<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                              "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
                              "<cUF>35</cUF><chNFe>" +
                              chave + "</chNFe>" + protocolo(chave, 100, "Autorizado", "135240000000777") +
                              "</retConsSitNFe>")};
        return RespostaHttp{
            200, envelope("<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<idLote>5</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
                          "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
                          "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
                          "<chNFe>" +
                          chave +
                          "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<dhRegEvento>2024-05-01T11:00:00-03:00</dhRegEvento>"
                          "<nProt>135240000000999</nProt></infEvento></retEvento></retEnvEvento>")};
    };
    nfe_.Configuracoes().Arquivos().Salvar = true;
    // A folder of its own for events; the file name checked at the end comes from there.
    nfe_.Configuracoes().Arquivos().PathEvento = (pasta_ / "Eventos").string();
    NotaFiscal& n = nota();
    n.Assinar();
    // The handler refers to this variable, so it must be filled before anything is sent.
    chave = n.NumID();

    // Protocol, sequence and issuer's document are left out on purpose: EnviarEvento has to
    // complete them, as the request is checked for all three.
    TInfEventoCollectionItem& ev = nfe_.EventoNFe().Evento.New();
    ev.InfEvento.chNFe = chave;
    ev.InfEvento.tpEvento = teCancelamento;
    ev.InfEvento.dhEvento = EncodeDateTime(2024, 5, 1, 10, 59, 0);
    ev.InfEvento.detEvento.xJust = "Cliente desistiu da compra";
    ASSERT_TRUE(nfe_.EnviarEvento(5));

    // The note had no protocol: one consult before the event.
    const auto r = pedidos();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].path(), "/ws/NFeConsultaProtocolo4.asmx");
    EXPECT_EQ(r[1].path(), "/ws/NFeRecepcaoEvento4.asmx");
    const std::string& pedido = r[1].body;
    // The number from the consult has gone into the event's detail.
    EXPECT_EQ(campo(pedido, "nProt"), "135240000000777");
    EXPECT_EQ(campo(pedido, "nSeqEvento"), "1");
    // The document is taken from the issuer of the loaded note and compared as digits, without
    // punctuation.
    EXPECT_EQ(campo(pedido, "CNPJ"), str::OnlyNumber(n.NFe().Emit.CNPJCPF));
    EXPECT_NE(pedido.find("<envEvento xmlns=\"" + std::string(kNs) +
                          "\" versao=\"1.00\"><idLote>5</idLote><evento"),
              std::string::npos)
        << pedido;
    EXPECT_EQ(pedido.find("<?xml", 5), std::string::npos);
    std::string erro;
    // The signature is checked on the service's own message and names infEvento, the element it
    // covers in an event.
    const std::string dados = nfe_.WebServices().EnvEvento().DadosMsg();
    EXPECT_TRUE(nfe_.SSL().VerificarAssinatura(dados, erro, "infEvento")) << erro;

    // The result is put into the same item that was sent, so request and answer can be read side
    // by side.
    const TInfEventoCollectionItem& item = nfe_.EventoNFe().Evento.Items(0);
    EXPECT_EQ(item.InfEvento.id, "ID110111" + chave + "01");
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nProt, "135240000000999");
    // The stored text is the complete record, with event and answer under one procEventoNFe, and
    // not just the authority's part.
    EXPECT_NE(
        item.RetInfEvento.XML.find("<procEventoNFe versao=\"1.00\" xmlns=\"" + std::string(kNs) + "\">"),
        std::string::npos);
    ASSERT_FALSE(item.RetInfEvento.NomeArquivo.empty());
    // The file name is the event's id without the leading "ID", followed by the fixed ending.
    EXPECT_EQ(fs::path(item.RetInfEvento.NomeArquivo).filename().string(),
              "110111" + chave + "01-procEventoNFe.xml");
    EXPECT_NE(ler(item.RetInfEvento.NomeArquivo).find("<retEvento versao=\"1.00\"><infEvento>"),
              std::string::npos);
}

TEST_F(SefazServices, EventLimitsAndUnknownKey) {
    tratador_ = [](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; };
    EXPECT_EQ(mensagemDe([&] { nfe_.EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
    // 21 events, one above the limit. They are empty, so the number must be checked before their
    // content.
    for (int i = 0; i < 21; ++i) nfe_.EventoNFe().Evento.New();
    EXPECT_EQ(mensagemDe([&] { nfe_.EnviarEvento(1); }),
              "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
    nfe_.EventoNFe().Evento.Clear();
    NotaFiscal& n = nota();
    n.GerarXML();
    TInfEvento& e = nfe_.EventoNFe().Evento.New().InfEvento;
    // A complete key that belongs to no loaded note. While notes are loaded, an event has to refer
    // to one of them, because its missing data are taken from there.
    e.chNFe = "35240511222333000181650010000000011000000016";
    e.tpEvento = teCancelamento;
    EXPECT_EQ(mensagemDe([&] { nfe_.EnviarEvento(1); }),
              "Não existe NFe com a chave [35240511222333000181650010000000011000000016] carregada");
    EXPECT_TRUE(pedidos().empty());
}

TEST(NFeComponentKeys, ContingencyKeyAndEventSchemaNames) {
    TZvNFe nfe;
    TNFe d;
    d.Ide.tpNF = tnSaida;
    d.Ide.tpEmis = teFSDA;
    d.Ide.dEmi = EncodeDate(2024, 5, 7);
    d.Dest.EnderDest.cMun = 3550308;
    d.Dest.CNPJCPF = "12345678909";
    // Raw values have four decimals. 123.4567 is rounded to 123.46, which gives 12346 in the
    // 14-digit value field of the key.
    d.Total.ICMSTot.vNF = Currency::fromRaw(1234567);  // 123,4567
    d.Total.ICMSTot.vICMS = Currency::fromRaw(10000);
    std::string chave = nfe.GerarChaveContingencia(d);
    ASSERT_EQ(chave.size(), 36u);
    // In order: state 35, emission type 5, the CPF filled with zeros to 14 digits, the value in
    // cents, 1 for ICMS present, 2 for no ICMS by substitution, and the day of issue. That is 2 +
    // 1 + 14 + 14 + 1 + 1 + 2 = 35 digits, and the check digit makes 36.
    EXPECT_EQ(chave.substr(0, 35),
              "35"
              "5"
              "00012345678909"
              "00000000012346"
              "1"
              "2"
              "07");
    int soma = 0;
    // Weights of the modulus 11 check: 2 to 9 counted from the right, then 2 again.
    const std::string pesos = "43298765432987654329876543298765432";
    for (int i = 0; i < 35; ++i) soma += (chave[i] - '0') * (pesos[i] - '0');
    // Here the sum is 478, and 478 % 11 is 5, so the digit is 11 - 5 = 6. Remainders 0 and 1 would
    // give 10 or 11, which do not fit one place, and become 0.
    EXPECT_EQ(chave[35] - '0', soma % 11 < 2 ? 0 : 11 - soma % 11);

    // A recipient abroad has state 99 and a document of zeros, although CNPJCPF is still filled in
    // from above.
    d.Dest.EnderDest.UF = "EX";
    d.Ide.tpEmis = teNormal;
    chave = nfe.GerarChaveContingencia(d);
    EXPECT_EQ(chave.substr(0, 17),
              "99"
              "0"
              "00000000000000");

    // Summer time: SP until February 2019, never in the north-east or after 2019.
    EXPECT_TRUE(HorarioDeVeraoNaUF(35, EncodeDate(2018, 1, 10)));
    // January and November both count: the period runs over the turn of the year, so a test of
    // start before end within one year would fail.
    EXPECT_TRUE(HorarioDeVeraoNaUF(35, EncodeDate(2018, 11, 10)));
    EXPECT_FALSE(HorarioDeVeraoNaUF(35, EncodeDate(2018, 6, 10)));
    EXPECT_FALSE(HorarioDeVeraoNaUF(35, EncodeDate(2019, 11, 10)));
    // Same day as the first check but state 29, Bahia: the state decides as well as the date.
    EXPECT_FALSE(HorarioDeVeraoNaUF(29, EncodeDate(2018, 1, 10)));

    nfe.Configuracoes().Arquivos().SetPathSchemas("/esquemas");
    // Version 0 stands for no version, and gives an empty name and not a path to a file that
    // cannot exist.
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 0), "");
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schcancNFe, 1), "/esquemas/e110111_v1.00.xsd");
    nfe.Configuracoes().Geral().ModeloDF = moNFCe;
    // The note model is part of the name for this event: with moNFCe the file is the NFC-e's own.
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(schEnvEPEC, 1), "/esquemas/e110140NFCe_v1.00.xsd");
}

// The call sequence with the transmission hook in place of HTTPS.
class SoapCalls : public PastaTeste {
protected:
    TZvNFe nfe_;
    // What would have gone over the wire: the whole envelope, the address and the SOAP action.
    struct Envio {
        std::string envelope, url, acao;
    };
    std::vector<Envio> envios_;
    // Must be set before the first call, since the hook uses it without asking. It receives the
    // envelope sent, so an answer can depend on the request.
    std::function<std::string(const std::string&)> resposta_;

    void SetUp() override {
        PastaTeste::SetUp();
        configurarComponente(nfe_, pasta_);
        auto& c = nfe_.Configuracoes();
        c.Geral().ModeloDF = moNFe;
        c.Geral().Salvar = false;
        c.Arquivos().Salvar = false;
        // A small table in which each service has one address per layout, so the address used
        // tells which layout was chosen. SoapAction points to the section with the actions, and
        // that one lists a single service and version.
        c.Arquivos().SetIniServicos(gravar("servicos.ini",
                                           "[NFe_SP_H]\n"
                                           "NfeAutorizacao_3.10=https://sefaz.teste/ws/NfeAutorizacao\n"
                                           "NfeAutorizacao_4.00=https://sefaz.teste/ws/NFeAutorizacao4\n"
                                           "NfeStatusServico_3.10=https://sefaz.teste/ws/NfeStatusServico2\n"
                                           "NfeStatusServico_4.00=https://sefaz.teste/ws/NFeStatusServico4\n"
                                           "SoapAction=SOAP_T\n"
                                           "[SOAP_T]\nNfeStatusServico_4.00=*\n"));
        // Takes the place of the connection: it notes what is sent and fills in the answer. 200
        // and 0 report success, so each failure in these tests comes from reading or checking.
        nfe_.OnTransmit = [this](const std::string& dados, const std::string& url, const std::string& acao,
                                 const std::string&, std::string& resposta, int& http, int& erro) {
            envios_.push_back({dados, url, acao});
            resposta = resposta_(dados);
            http = 200;
            erro = 0;
        };
    }
};

TEST_F(SoapCalls, HeaderByLayoutVersionAndActionStar) {
    resposta_ = [](const std::string&) {
        return envelope(
            "<retConsStatServ versao=\"4.00\"><cStat>107</cStat><xMotivo>ok</xMotivo></retConsStatServ>");
    };
    TNFeStatusServico& s = nfe_.WebServices().StatusServico();
    ASSERT_TRUE(s.Executar());
    // Layout 4.00: no SOAP header; the table's "*" sends no action.
    EXPECT_EQ(envios_.at(0).envelope.find("Header"), std::string::npos);
    EXPECT_EQ(envios_.at(0).acao, "");
    EXPECT_EQ(s.HeaderElement(), "nfeCabecMsg");  // restored after the call

    // Changing the layout between two calls of the same service object must change header, action
    // and address together; nothing may be left over from the first call.
    nfe_.Configuracoes().Geral().VersaoDF = ve310;
    ASSERT_TRUE(s.Executar());
    EXPECT_NE(envios_.at(1).envelope.find("<soap12:Header><nfeCabecMsg xmlns=\"" + s.Servico() +
                                          "\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"
                                          "</soap12:Header><soap12:Body>"),
              std::string::npos)
        << envios_.at(1).envelope;
    // The action section has no entry for 3.10, so the service's own name is used. That differs
    // from the "*" above, which stands for an empty action.
    EXPECT_EQ(envios_.at(1).acao, s.Servico());
    EXPECT_EQ(envios_.at(1).url, "https://sefaz.teste/ws/NfeStatusServico2");
}

TEST_F(SoapCalls, ABatchOfLayout310KeepsTheHeader) {
    resposta_ = [](const std::string& dados) {
        std::smatch m;
        std::regex_search(dados, m, std::regex("Id=\"NFe(\\d{44})\""));
        return envelope(
            "<retEnviNFe versao=\"3.10\"><tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado"
            "</xMotivo><cUF>35</cUF>" +
            protocolo(m[1], 100, "Autorizado o uso da NF-e") + "</retEnviNFe>");
    };
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    nfeFixture("nfe-310").fill(n.NFe());
    ASSERT_TRUE(nfe_.WebServices().Envia("3", true));  // the setting stays 4.00
    const Envio& e = envios_.at(0);
    // The note's own layout picks the address, and the header and batch version below follow it.
    // If one of them took the configured 4.00, the message would contradict itself.
    EXPECT_EQ(e.url, "https://sefaz.teste/ws/NfeAutorizacao");
    EXPECT_NE(e.envelope.find("<versaoDados>3.10</versaoDados>"), std::string::npos);
    EXPECT_NE(e.envelope.find("<enviNFe xmlns=\"" + std::string(kNs) +
                              "\" versao=\"3.10\"><idLote>3</idLote>"
                              "<indSinc>1</indSinc>"),
              std::string::npos);
    EXPECT_TRUE(n.Confirmada());
}

TEST_F(SoapCalls, AnAnswerThatFailsToReadIsStillSaved) {
    // Both settings are needed to have the envelopes on disk. The answer below has no SOAP body,
    // so reading it raises an error.
    nfe_.Configuracoes().Geral().Salvar = true;
    nfe_.Configuracoes().WebServices().Salvar = true;
    resposta_ = [](const std::string&) { return std::string("<erro>sem corpo</erro>"); };
    EXPECT_NE(
        mensagemDe([&] { nfe_.WebServices().StatusServico().Executar(); }).find("Erro ao obter resposta"),
        std::string::npos);
    bool salvo = false;
    for (const auto& e : fs::directory_iterator(pasta_ / "Docs"))
        if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{14}-sta-soap\.xml)")))
            salvo = ler(e.path().string()).find("<erro>sem corpo</erro>") != std::string::npos;
    // The call raised an error and the raw answer is on disk anyway: saving must not depend on
    // reading, because an unreadable answer is just what support needs to see.
    EXPECT_TRUE(salvo);
}

TEST_F(SoapCalls, ZippedBatch) {
    resposta_ = [](const std::string&) {
        return envelope(
            "<retEnviNFe versao=\"4.00\"><cStat>103</cStat><xMotivo>Lote recebido</xMotivo>"
            "<infRec><nRec>351000000000123</nRec></infRec></retEnviNFe>");
    };
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    nfeFixture("nfe-icms-ipi-transporte").fill(n.NFe());
    // The service is driven by hand here, since the zip flag is set on the object itself. It is
    // cleared first, then given the batch number and the flag, and executed last.
    TNFeRecepcao& env = nfe_.WebServices().Enviar();
    env.Clear();
    env.SetLote("9");
    env.SetZipado(true);
    ASSERT_TRUE(env.Executar());  // asynchronous: 103 is the success
    EXPECT_EQ(env.Recibo(), "351000000000123");
    const Envio& e = envios_.at(0);
    EXPECT_TRUE(str::EndsStr("ZIP", e.acao)) << e.acao;
    // A compressed batch goes into an element of its own, and the action has a ZIP ending to
    // match.
    EXPECT_NE(e.envelope.find("<nfeDadosMsgZip xmlns="), std::string::npos);
    // The batch travels compressed, so its element name must not be readable in the envelope.
    EXPECT_EQ(e.envelope.find("<enviNFe"), std::string::npos);
}

TEST_F(SoapCalls, ProtocolsOfOtherKeysConfirmNothing) {
    // Tells the two requests apart by their body, because this function is given the envelope and
    // not the address.
    resposta_ = [](const std::string& dados) {
        if (dados.find("<consReciNFe") != std::string::npos)
            return envelope(
                "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000000123</nRec>"
                "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>" +
                protocolo("35240511222333000181550010000099991000000019", 100, "Autorizado") +
                "</retConsReciNFe>");
        return envelope(
            "<retEnviNFe versao=\"4.00\"><cStat>103</cStat><xMotivo>Lote recebido</xMotivo>"
            "<infRec><nRec>351000000000123</nRec></infRec></retEnviNFe>");
    };
    // The table from SetUp has no address for the receipt consult, which this test needs as well.
    nfe_.Configuracoes().Arquivos().SetIniServicos(
        gravar("servicos2.ini",
               "[NFe_SP_H]\nNfeAutorizacao_4.00=https://sefaz.teste/ws/NFeAutorizacao4\n"
               "NfeRetAutorizacao_4.00=https://sefaz.teste/ws/NFeRetAutorizacao4\n"));
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    nfeFixture("nfe-icms-ipi-transporte").fill(n.NFe());
    const std::string msg = mensagemDe([&] { nfe_.WebServices().Envia("2", false); });
    // The message has the note's number, its status and its reason. They stay at 0 and empty
    // because the 100 in the answer belongs to another key.
    EXPECT_EQ(msg, "Nota(s) não confirmadas:\n" + std::to_string(n.NFe().Ide.nNF) + "->0-\n");
    EXPECT_EQ(envios_.size(), 2u);  // processed at the first ask: no wait, no second poll
    EXPECT_FALSE(n.Confirmada());
}

TEST_F(SoapCalls, StatusTimeOfTheSvrsAuthority) {
    // The address is what matters: with this authority's host in the table, the client corrects a
    // time that is an hour ahead.
    nfe_.Configuracoes().Arquivos().SetIniServicos(gravar(
        "servicos3.ini", "[NFe_SP_H]\nNfeStatusServico_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/s\n"));
    // Used by reference in the answer below, so each new value changes what the next call
    // receives.
    TDateTime recebido = 0;
    resposta_ = [&](const std::string&) {
        return envelope("<retConsStatServ versao=\"4.00\"><cStat>107</cStat><cUF>35</cUF><dhRecbto>" +
                        FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", recebido) +
                        "-03:00</dhRecbto></retConsStatServ>");
    };
    TNFeStatusServico& s = nfe_.WebServices().StatusServico();
    // A TDateTime counts days, so the difference times 24 * 60 gives minutes. Rounding takes care
    // of the fractions of a second that the text in the answer drops.
    auto minutos = [](TDateTime a, TDateTime b) { return static_cast<int>(std::lround((a - b) * 24 * 60)); };
    // 60 minutes as a fraction of a day. The answer is an hour ahead of this machine's clock, and
    // the client takes the hour off.
    recebido = Now() + 60.0 / (24 * 60);
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(minutos(s.dhRecbto(), recebido), -60);
    // 50 minutes ahead is left as it is, so the correction starts somewhere above that and takes
    // in the full hour.
    recebido = Now() + 50.0 / (24 * 60);
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(minutos(s.dhRecbto(), recebido), 0);
}

TEST_F(SoapCalls, ConsultUpdatesTheLoadedNote) {
    nfe_.Configuracoes().Arquivos().SetIniServicos(
        gravar("servicos4.ini", "[NFe_SP_H]\nNfeConsultaProtocolo_4.00=https://sefaz.teste/ws/c\n"));
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    nfeFixture("nfe-icms-ipi-transporte").fill(n.NFe());
    // Signing comes first, because it gives the note the key and the digest that the answers below
    // repeat.
    n.Assinar();
    const std::string chave = n.NumID();
    // Goes back to the client as digVal, so the protocol refers to the very content that was
    // signed.
    const std::string digest = n.NFe().signature.DigestValue;
    // Picks the answer for the next call: "100" comes with a protocol, any other value without
    // one.
    std::string situacao;
    resposta_ = [&](const std::string&) {
        return envelope("<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>" + situacao +
                        "</cStat><xMotivo>m</xMotivo><cUF>35</cUF><chNFe>" + chave + "</chNFe>" +
                        (situacao == "100"
                             ? "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + chave +
                                   "</chNFe><nProt>135240000000321</nProt><digVal>" + digest +
                                   "</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
                                   "</infProt></protNFe>"
                             : std::string()) +
                        "</retConsSitNFe>");
    };
    // A cancelled answer without protocol only changes the status.
    situacao = "101";
    // A copy, because XMLOriginal changes in the second half of the test.
    const std::string assinado = n.XMLOriginal();
    // Without a key the loaded notes are consulted and stay loaded, in contrast to the consult by
    // key, which clears them.
    ASSERT_TRUE(nfe_.Consultar());
    EXPECT_EQ(n.cStat(), 101);
    EXPECT_EQ(n.XMLOriginal(), assinado);

    situacao = "100";
    ASSERT_TRUE(nfe_.Consultar());
    EXPECT_EQ(nfe_.WebServices().Consulta().Protocolo(), "135240000000321");
    EXPECT_EQ(n.cStat(), 100);
    // The protocol in the answer is attached to the loaded note, in its fields and in its XML,
    // just as after an authorization.
    EXPECT_EQ(n.NFe().procNFe.nProt, "135240000000321");
    EXPECT_NE(n.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_NE(n.XMLOriginal().find("<nProt>135240000000321</nProt>"), std::string::npos);
}

TEST_F(SoapCalls, InvalidEventsAreNotSent) {
    // Both sections have an address for events, so a missing address cannot be what stops either
    // of the two cases below.
    nfe_.Configuracoes().Arquivos().SetIniServicos(
        gravar("servicos5.ini",
               "[NFe_SP_H]\nRecepcaoEvento_1.00=https://sefaz.teste/ws/e\n"
               "[NFe_AN_H]\nRecepcaoEvento_1.00=https://sefaz.teste/ws/an\n"));
    resposta_ = [](const std::string&) { return std::string(); };
    const std::string chave = "35240511222333000181550010000000011000000017";

    // The detail breaks the cancellation's own schema: a justification too short.
    TInfEvento& e = nfe_.EventoNFe().Evento.New().InfEvento;
    e.chNFe = chave;
    e.tpEvento = teCancelamento;
    e.dhEvento = EncodeDateTime(2024, 5, 1, 10, 0, 0);
    // With the protocol given there is no need to consult the note first, and this table has no
    // address for that.
    e.detEvento.nProt = "135240000000001";
    e.detEvento.xJust = "curta";
    std::string msg = mensagemDe([&] { nfe_.EnviarEvento(1); });
    // Just the beginning is fixed; what the schema check found comes after it.
    EXPECT_EQ(msg.rfind("Falha na validação", 0), 0u) << msg;

    // A type without a schema.
    e.tpEvento = teNaoMapeado;
    // The same event with another type. Without a schema there is nothing to check it against, and
    // it must be refused rather than sent unchecked.
    msg = mensagemDe([&] { nfe_.EnviarEvento(1); });
    EXPECT_EQ(msg.rfind("Falha na validação da Mensagem do Evento: ", 0), 0u) << msg;
    // The hook was not called in either case: the check comes before the transmission.
    EXPECT_TRUE(envios_.empty());
}
