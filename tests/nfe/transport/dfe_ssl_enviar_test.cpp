// The security layer's HTTPS transport against the SEFAZ stand-in: the
// envelope and its headers arrive, the client certificate is presented, the
// server's certificate is checked, and every failure is an error with a
// message the operator can read.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "nfe/transport/dfe_ssl.h"
#include "sefaz_simulado.h"
#include "transporte_teste.h"

using namespace zv;

// The server counts a failed handshake on its own thread, possibly after the
// client has already given up: wait a little for it.
int falhasDeHandshake(const SefazSimulado& sefaz) {
    for (int i = 0; i < 200 && sefaz.FalhasDeHandshake() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sefaz.FalhasDeHandshake();
}

class HttpsTransport : public PastaTeste {
protected:
    TDFeSSL ssl_;

    void SetUp() override {
        PastaTeste::SetUp();
        ssl_.SetDadosPFX(certificadoPadrao().pkcs12);
        ssl_.SetSenha(secret::protect("senha-teste"));
        ssl_.DadosCA = servidorPadrao().caPem;
        ssl_.TimeOut = 5000;
    }

    std::string enviar(const std::string& url, std::string envelope = "<x/>", bool validar = true) {
        return ssl_.Enviar(envelope, url, "http://acao/teste", {}, {}, validar);
    }
};

TEST_F(HttpsTransport, PostsTheEnvelopeWithTheClientCertificate) {
    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "<resposta>ok</resposta>"}; });
    std::string envelope = "<soap12:Envelope>çã</soap12:Envelope>";
    const std::string resposta = ssl_.Enviar(envelope, sefaz.Url("/ws/Servico4"), "http://ns/Servico4/op");
    EXPECT_EQ(resposta, "<resposta>ok</resposta>");
    EXPECT_EQ(ssl_.HTTPResultCode, 200);
    EXPECT_EQ(ssl_.InternalErrorCode, 0);

    const auto reqs = sefaz.Requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].metodo, "POST");
    EXPECT_EQ(reqs[0].caminho, "/ws/Servico4");
    EXPECT_EQ(reqs[0].corpo, envelope);
    EXPECT_EQ(reqs[0].Cabecalho("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"http://ns/Servico4/op\"");
    EXPECT_EQ(reqs[0].Cabecalho("Expect"), "");
    EXPECT_EQ(reqs[0].clienteCN, "PADARIA BOM SABOR LTDA:11222333000181");
}

TEST_F(HttpsTransport, OtherContentTypeAndAuthorizationHeader) {
    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "{}"}; });
    std::string corpo = "{\"a\":1}";
    ssl_.Enviar(corpo, sefaz.Url("/api"), "acao", "application/json", "Bearer abc");
    const auto r = sefaz.Requisicoes().at(0);
    EXPECT_EQ(r.Cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(r.Cabecalho("SOAPAction"), "\"acao\"");
    EXPECT_EQ(r.Cabecalho("Authorization"), "Bearer abc");
}

TEST_F(HttpsTransport, ServerRefusesAClientCertificateOfAnotherAuthority) {
    SefazSimulado::Opcoes o;
    o.caClientesPem = servidorPadrao().caPem;  // not the issuer's authority
    SefazSimulado sefaz(o);
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; });
    const std::string msg = mensagemDe([&] { enviar(sefaz.Url("/ws")); });
    EXPECT_NE(msg.find("Erro ao comunicar com o webservice " + sefaz.Url("/ws")), std::string::npos) << msg;
    EXPECT_NE(msg.find("Falha na conexão segura"), std::string::npos) << msg;
    EXPECT_TRUE(ssl_.InternalErrorCode == 35 || ssl_.InternalErrorCode == 55 || ssl_.InternalErrorCode == 56)
        << ssl_.InternalErrorCode;
    EXPECT_GE(falhasDeHandshake(sefaz), 1);
    EXPECT_TRUE(sefaz.Requisicoes().empty());
}

TEST_F(HttpsTransport, ServerCertificateOfAnUntrustedAuthorityIsRefused) {
    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; });
    ssl_.DadosCA = certificadoPadrao().caPem;  // trusts some other authority only
    const std::string msg = mensagemDe([&] { enviar(sefaz.Url("/ws")); });
    EXPECT_NE(msg.find("Certificado do servidor não confiável"), std::string::npos) << msg;
    EXPECT_EQ(ssl_.InternalErrorCode, 60);
    EXPECT_TRUE(sefaz.Requisicoes().empty());

    // The system's store does not know the test authority either.
    ssl_.DadosCA.clear();
    EXPECT_NE(mensagemDe([&] { enviar(sefaz.Url("/ws")); }).find("não confiável"), std::string::npos);

    // A CA file works like the text.
    ssl_.ArquivoCA = gravar("ca.pem", servidorPadrao().caPem);
    EXPECT_EQ(enviar(sefaz.Url("/ws")), "nunca");
}

TEST_F(HttpsTransport, ServerNameMustMatchTheCertificate) {
    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "ok"}; });
    EXPECT_EQ(enviar("https://localhost:" + std::to_string(sefaz.Porta()) + "/ws"), "ok");

    // A certificate of the trusted authority, but for another server.
    SefazSimulado::Opcoes o;
    o.servidor = gerarCertificadoServidor("DNS:nfe.fazenda.sp.gov.br");
    SefazSimulado outro(o);
    outro.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; });
    ssl_.DadosCA = o.servidor.caPem;
    const std::string msg = mensagemDe([&] { enviar(outro.Url("/ws")); });
    EXPECT_NE(msg.find("Certificado do servidor não confiável"), std::string::npos) << msg;
    EXPECT_TRUE(outro.Requisicoes().empty());
}

TEST_F(HttpsTransport, ConnectionRefusedAndTimeOut) {
    const std::string url = "https://127.0.0.1:" + std::to_string(PortaSemServidor()) + "/ws";
    std::string msg = mensagemDe([&] { enviar(url); });
    EXPECT_NE(msg.find("Não foi possível conectar ao servidor"), std::string::npos) << msg;
    EXPECT_EQ(ssl_.InternalErrorCode, 7);
    EXPECT_EQ(ssl_.HTTPResultCode, 0);

    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) {
        RespostaHttp r{200, "tarde"};
        r.atrasoMs = 3000;
        return r;
    });
    ssl_.TimeOut = 300;
    msg = mensagemDe([&] { enviar(sefaz.Url("/lento")); });
    EXPECT_NE(msg.find("Tempo de espera esgotado"), std::string::npos) << msg;
    EXPECT_EQ(ssl_.InternalErrorCode, 28);
}

TEST_F(HttpsTransport, HttpStatusOutsideSuccess) {
    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{500, "<Fault>falhou</Fault>"}; });
    const std::string msg = mensagemDe([&] { enviar(sefaz.Url("/ws")); });
    EXPECT_EQ(msg, "Erro HTTP 500 do webservice " + sefaz.Url("/ws") + "\n<Fault>falhou</Fault>");
    EXPECT_EQ(ssl_.HTTPResultCode, 500);
    // Not validated: the body is the answer.
    EXPECT_EQ(enviar(sefaz.Url("/ws"), "<x/>", false), "<Fault>falhou</Fault>");
    EXPECT_EQ(ssl_.HTTPResultCode, 500);
}

TEST_F(HttpsTransport, OnlyHttpsAddresses) {
    const std::string msg = mensagemDe([&] { enviar("http://127.0.0.1:1/ws"); });
    EXPECT_NE(msg.find("somente https"), std::string::npos) << msg;
}

TEST_F(HttpsTransport, NeedsTheCertificateAndIgnoresSigpipe) {
    TDFeSSL semCertificado;
    std::string e = "<x/>";
    EXPECT_EQ(mensagemDe([&] { semCertificado.Enviar(e, "https://127.0.0.1:1/", "a"); }),
              "Certificado digital não informado.");

    struct sigaction atual {};
    sigaction(SIGPIPE, nullptr, &atual);
    EXPECT_EQ(atual.sa_handler, SIG_IGN);
}

TEST_F(HttpsTransport, WithoutClientCertificateTheServerRefuses) {
    SefazSimulado sefaz;
    sefaz.SetTratador([](const RequisicaoHttp&) { return RespostaHttp{200, "nunca"}; });
    ssl_.UseCertificateHTTP = false;
    EXPECT_NE(mensagemDe([&] { enviar(sefaz.Url("/ws")); }).find("Erro ao comunicar"), std::string::npos);
    EXPECT_GE(falhasDeHandshake(sefaz), 1);
}
