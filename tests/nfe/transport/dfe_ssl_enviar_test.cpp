// The security layer's HTTPS transport against the HTTPS stand-in: the
// envelope and its headers arrive, the issuer's certificate is presented,
// the server's certificate is checked, and every failure is an error with a
// message the operator can read.
#include <gtest/gtest.h>

#include <csignal>

#include "nfe/transport/dfe_ssl.h"
#include "support/https_stand_in.h"
#include "transporte_teste.h"

using namespace zv;

namespace {

// A server that asks for and requires a client certificate of the test
// issuer's authority.
standin::Options sefazOpcoes() {
    standin::Options o;
    o.requireClientCert = true;
    return o;
}

// Every status other than 200 carries the reason of a server error, so the helper suits only
// success and failure answers of that kind.
standin::Answer resposta(int status, std::string corpo) {
    standin::Answer a;
    a.status = status;
    a.reason = status == 200 ? "OK" : "Internal Server Error";
    a.headers = {"Content-Type: application/soap+xml; charset=utf-8"};
    a.body = std::move(corpo);
    return a;
}

}  // namespace

class HttpsTransport : public PastaTeste {
protected:
    TDFeSSL ssl_;

    void SetUp() override {
        PastaTeste::SetUp();
        ssl_.SetDadosPFX(certificadoPadrao().pkcs12);
        // The password is handed over in its protected form, not as plain text.
        ssl_.SetSenha(secret::protect("senha-teste"));
        ssl_.DadosCA = standin::pki().caPem;
        ssl_.TimeOut = 5000;
    }

    // The two empty arguments are the content type and the authorization, so the SOAP defaults
    // apply. With validar false, an HTTP error status is returned as an answer instead of thrown.
    std::string enviar(const std::string& url, std::string envelope = "<x/>", bool validar = true) {
        return ssl_.Enviar(envelope, url, "http://acao/teste", {}, {}, validar);
    }
};

TEST_F(HttpsTransport, PostsTheEnvelopeWithTheClientCertificate) {
    // The second argument adds the authority of the test certificate to those the server accepts;
    // without it the client would be turned away.
    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    sefaz.setHandler([](const standin::Request&) { return resposta(200, "<resposta>ok</resposta>"); });
    // The accented letters check that the body travels as the same UTF-8 bytes.
    std::string envelope = "<soap12:Envelope>çã</soap12:Envelope>";
    const std::string resposta = ssl_.Enviar(envelope, sefaz.url() + "/ws/Servico4", "http://ns/Servico4/op");
    EXPECT_EQ(resposta, "<resposta>ok</resposta>");
    EXPECT_EQ(ssl_.HTTPResultCode, 200);
    EXPECT_EQ(ssl_.InternalErrorCode, 0);

    const auto reqs = sefaz.requests();
    // An assertion that stops the test, because the lines below index the first request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path(), "/ws/Servico4");
    EXPECT_EQ(reqs[0].body, envelope);
    // With the default content type the SOAP action travels inside this header, as SOAP 1.2
    // defines, and not in one of its own.
    EXPECT_EQ(reqs[0].header("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"http://ns/Servico4/op\"");
    EXPECT_FALSE(reqs[0].hasHeader("Expect"));
    EXPECT_TRUE(reqs[0].clientCertificate);
    // The subject seen by the server is the common name in the form NAME:CNPJ, which proves which
    // certificate was presented.
    EXPECT_EQ(reqs[0].clientSubject, "PADARIA BOM SABOR LTDA:11222333000181");
}

TEST_F(HttpsTransport, OtherContentTypeAndAuthorizationHeader) {
    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    sefaz.setHandler([](const standin::Request&) { return resposta(200, "{}"); });
    std::string corpo = "{\"a\":1}";
    ssl_.Enviar(corpo, sefaz.url() + "/api", "acao", "application/json", "Bearer abc");
    const auto r = sefaz.last();
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // Once the caller gives a content type, the action moves to its own header, in quotes.
    EXPECT_EQ(r.header("SOAPAction"), "\"acao\"");
    EXPECT_EQ(r.header("Authorization"), "Bearer abc");
}

TEST_F(HttpsTransport, ServerRefusesAClientCertificateOfAnotherAuthority) {
    standin::Options o;
    o.requireClientCert = true;  // the stand-in's own authority only
    standin::Server sefaz(o);
    const std::string url = sefaz.url() + "/ws";
    const std::string msg = mensagemDe([&] { enviar(url); });
    EXPECT_NE(msg.find("Erro ao comunicar com o webservice " + url), std::string::npos) << msg;
    EXPECT_NE(msg.find("Falha na conexão segura"), std::string::npos) << msg;
    // The refusal can surface at different moments: under TLS 1.3 the client may finish its side
    // of the handshake before the server has judged the certificate, so the error may come from
    // the handshake, from sending or from receiving. Any of the three codes is accepted.
    EXPECT_TRUE(ssl_.InternalErrorCode == 35 || ssl_.InternalErrorCode == 55 || ssl_.InternalErrorCode == 56)
        << ssl_.InternalErrorCode;
    // No request may be counted: the connection has to fail before the envelope is delivered.
    EXPECT_EQ(sefaz.count(), 0u);
}

TEST_F(HttpsTransport, ServerCertificateOfAnUntrustedAuthorityIsRefused) {
    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    sefaz.setHandler([](const standin::Request&) { return resposta(200, "aceito"); });
    // The server still accepts the client here, so the only thing left to fail is the client's
    // check of the server.
    ssl_.DadosCA = certificadoPadrao().caPem;  // trusts some other authority only
    const std::string msg = mensagemDe([&] { enviar(sefaz.url() + "/ws"); });
    EXPECT_NE(msg.find("Certificado do servidor não confiável"), std::string::npos) << msg;
    EXPECT_EQ(ssl_.InternalErrorCode, 60);
    EXPECT_EQ(sefaz.count(), 0u);

    // The system's store does not know the test authority either.
    ssl_.DadosCA.clear();
    EXPECT_NE(mensagemDe([&] { enviar(sefaz.url() + "/ws"); }).find("não confiável"), std::string::npos);

    // A CA file works like the text.
    ssl_.ArquivoCA = gravar("ca.pem", standin::pki().caPem);
    EXPECT_EQ(enviar(sefaz.url() + "/ws"), "aceito");
}

TEST_F(HttpsTransport, ServerNameMustMatchTheCertificate) {
    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    sefaz.setHandler([](const standin::Request&) { return resposta(200, "ok"); });
    // The certificate has to cover the name localhost as well; the port is the same, only the host
    // in the address changes.
    EXPECT_EQ(enviar("https://localhost:" + std::to_string(sefaz.port()) + "/ws"), "ok");

    // A certificate of the trusted authority, but for another server.
    standin::Options o = sefazOpcoes();
    // The authority is still trusted here, so only the comparison of the host name can refuse the
    // connection.
    o.cert = standin::ServerCert::wrongName;
    standin::Server outro(o, certificadoPadrao().caPem);
    const std::string msg = mensagemDe([&] { enviar(outro.url() + "/ws"); });
    EXPECT_NE(msg.find("Certificado do servidor não confiável"), std::string::npos) << msg;
    EXPECT_EQ(outro.count(), 0u);
}

TEST_F(HttpsTransport, ConnectionRefusedAndTimeOut) {
    const std::string url = "https://127.0.0.1:" + std::to_string(standin::closedPort()) + "/ws";
    std::string msg = mensagemDe([&] { enviar(url); });
    EXPECT_NE(msg.find("Não foi possível conectar ao servidor"), std::string::npos) << msg;
    EXPECT_EQ(ssl_.InternalErrorCode, 7);
    // There was no HTTP answer, so the status is zero and only the internal code tells what
    // happened.
    EXPECT_EQ(ssl_.HTTPResultCode, 0);

    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    sefaz.setHandler([](const standin::Request&) {
        standin::Answer a;
        // The server takes the request and never answers, so only the client's own limit can end
        // the call.
        a.silent = true;
        return a;
    });
    // Lowered from the 5000 of SetUp so that the test does not wait long for the failure.
    ssl_.TimeOut = 300;
    msg = mensagemDe([&] { enviar(sefaz.url() + "/lento"); });
    EXPECT_NE(msg.find("Tempo de espera esgotado"), std::string::npos) << msg;
    EXPECT_EQ(ssl_.InternalErrorCode, 28);
}

TEST_F(HttpsTransport, HttpStatusOutsideSuccess) {
    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    sefaz.setHandler([](const standin::Request&) { return resposta(500, "<Fault>falhou</Fault>"); });
    const std::string url = sefaz.url() + "/ws";
    const std::string msg = mensagemDe([&] { enviar(url); });
    // The message carries the status, the address and then the body on a new line, so the operator
    // also sees the server's own explanation.
    EXPECT_EQ(msg, "Erro HTTP 500 do webservice " + url + "\n<Fault>falhou</Fault>");
    EXPECT_EQ(ssl_.HTTPResultCode, 500);
    // Not validated: the body is the answer.
    EXPECT_EQ(enviar(url, "<x/>", false), "<Fault>falhou</Fault>");
    EXPECT_EQ(ssl_.HTTPResultCode, 500);
}

TEST_F(HttpsTransport, OnlyHttpsAddresses) {
    standin::Options o;
    o.tls = false;
    standin::Server aberto(o);
    const std::string msg = mensagemDe([&] { enviar(aberto.url() + "/ws"); });
    EXPECT_NE(msg.find("somente https"), std::string::npos) << msg;
    // The server is up and would answer, so a count of zero shows that the plain address is
    // refused before anything is sent.
    EXPECT_EQ(aberto.count(), 0u);
}

TEST_F(HttpsTransport, NeedsTheCertificateAndIgnoresSigpipe) {
    // A fresh object, without the certificate that SetUp loads. The expected message is about the
    // certificate and not about the connection, so that check has to come before the attempt to
    // connect.
    TDFeSSL semCertificado;
    std::string e = "<x/>";
    EXPECT_EQ(mensagemDe([&] { semCertificado.Enviar(e, "https://127.0.0.1:1/", "a"); }),
              "Certificado digital não informado.");

    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    // One complete exchange first, since the signal's state is examined after the transport has
    // been used.
    enviar(sefaz.url() + "/ws");
    struct sigaction atual {};
    // A null new action only reads the current one. By default SIGPIPE ends the process when it
    // writes to a connection the other side has closed; ignored, the write returns an error that
    // can be reported.
    sigaction(SIGPIPE, nullptr, &atual);
    EXPECT_EQ(atual.sa_handler, SIG_IGN);
}

TEST_F(HttpsTransport, WithoutClientCertificateTheServerRefuses) {
    standin::Server sefaz(sefazOpcoes(), certificadoPadrao().caPem);
    // The certificate stays loaded but is not presented, so the server, which requires one, must
    // refuse before any request is counted.
    ssl_.UseCertificateHTTP = false;
    EXPECT_NE(mensagemDe([&] { enviar(sefaz.url() + "/ws"); }).find("Erro ao comunicar"), std::string::npos);
    EXPECT_EQ(sefaz.count(), 0u);
}
