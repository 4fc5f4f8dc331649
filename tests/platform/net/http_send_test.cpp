// The HTTP client against local HTTPS stand-ins: requests as the server
// sees them, answers as the client reads them, verified TLS, client
// certificates in every form, proxy and time-outs, and the "no answer"
// result.
#include "platform/net/http_send.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/base64.h"
#include "platform/core/support_note.h"
#include "support/https_stand_in.h"

using zv::TZvHTTPSend;

namespace {

// Builds the value expected in an Authorization or proxy header from "user:password", so the tests
// compare against an encoding made apart from the client's own header code.
std::string basic(const std::string& credencial) {
    return "Basic " + zv::base64Encode(reinterpret_cast<const unsigned char*>(credencial.data()), credencial.size());
}

class HttpSendTest : public ::testing::Test {
protected:
    void SetUp() override { http.CABundle = standin::pki().caPem; }
    TZvHTTPSend http;
};

// The process id in the name keeps test processes running side by side from overwriting each
// other's files. The unnamed stream is closed at the end of its statement, so the bytes are on
// disk before the path is returned; the caller removes the file.
std::filesystem::path arquivoTemporario(const std::string& nome, const std::string& bytes) {
    const auto p = std::filesystem::temp_directory_path() / ("zv_http_" + std::to_string(::getpid()) + "_" + nome);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

}  // namespace

TEST_F(HttpSendTest, GetReadsStatusHeadersAndBody) {
    standin::Server server;
    server.setHandler([](const standin::Request&) {
        standin::Answer a;
        a.status = 202;
        a.reason = "Accepted";
        a.headers = {"X-Teste: valor um", "Content-Type: application/json"};
        a.body = "{\"ok\":true}";
        return a;
    });
    http.Headers = {"X-Pedido: abc", "Accept-Encoding: gzip, compress, deflate"};
    // The escaped slash in the query must arrive as %2F, not decoded, or a server would see
    // another value for b.
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/caminho/x?a=1&b=%2F"));
    EXPECT_EQ(http.ResultCode, 202);
    EXPECT_EQ(http.ResultString, "Accepted");
    EXPECT_EQ(http.ResponseBody, "{\"ok\":true}");
    // Header names are matched without regard to case, and the value comes without the space after
    // the colon.
    EXPECT_EQ(zv::HeaderValue(http.ResponseHeaders, "x-teste"), "valor um");
    EXPECT_EQ(http.SockLastError, 0);

    const standin::Request r = server.last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/caminho/x?a=1&b=%2F");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.header("X-Pedido"), "abc");
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip, compress, deflate");
    // With no document set, a GET must not announce a type, nor carry credentials or a certificate
    // nobody configured.
    EXPECT_FALSE(r.hasHeader("Content-Type"));
    EXPECT_FALSE(r.hasHeader("Authorization"));
    EXPECT_FALSE(r.clientCertificate);
}

// The length is checked as the server sees it: {"a":1} is 7 bytes. An empty POST still announces
// 0, since a server may insist on a length there, while an empty DELETE sends no length at all.
TEST_F(HttpSendTest, MethodsCarryTheirBodies) {
    standin::Server server;
    struct Caso {
        const char* metodo;
        std::string corpo;
        std::string tipo;
        std::string tamanho;  // Content-Length the server sees
    };
    const Caso casos[] = {
        {"POST", "{\"a\":1}", "application/json", "7"},
        {"PUT", "x=1&y=2", "application/x-www-form-urlencoded", "7"},
        {"PATCH", "{}", "application/json", "2"},
        {"DELETE", "{\"b\":2}", "application/json", "7"},
        {"POST", "", "", "0"},
        {"DELETE", "", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.metodo) + " '" + c.corpo + "'");
        // One client serves all the cases, so the document and type of the last one must go first.
        // The trusted authority has to survive Clear, or the next request would fail verification.
        http.Clear();
        http.Document = c.corpo;
        http.MimeType = c.tipo;
        ASSERT_TRUE(http.HTTPMethod(c.metodo, server.url() + "/m"));
        const standin::Request r = server.last();
        EXPECT_EQ(r.method, c.metodo);
        EXPECT_EQ(r.body, c.corpo);
        EXPECT_EQ(r.header("Content-Type"), c.tipo);
        EXPECT_EQ(r.header("Content-Length"), c.tamanho);
        // An Expect header would have the client wait for an interim answer before sending the
        // body, which costs time with servers that ignore it.
        EXPECT_FALSE(r.hasHeader("Expect"));
    }
}

TEST_F(HttpSendTest, BasicAuthenticationReplacesAnAuthorizationLine) {
    standin::Server server;
    // The line has no space after its colon, so the client must recognise the name by the colon
    // alone when it drops the line in favour of the user and password.
    http.Headers = {"Authorization:Bearer nao-vai", "X-Outro: 1"};
    http.UserName = "cliente";
    // Just the first colon parts user from password in Basic credentials, so the colons inside the
    // password must go through unchanged.
    http.SetPassword("s3gr3d0:com:dois-pontos");
    ASSERT_TRUE(http.HTTPMethod("POST", server.url() + "/token"));
    const standin::Request r = server.last();
    EXPECT_EQ(r.header("Authorization"), basic("cliente:s3gr3d0:com:dois-pontos"));
    EXPECT_EQ(r.header("X-Outro"), "1");

    // Clear forgets user and password.
    http.Clear();
    // A missing header here also shows that the Bearer line set above is gone: without a user to
    // replace it, it would have been sent.
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/x"));
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
}

// The version is read anew for each call, so the same client can go down to 1.0 and come back to
// 1.1.
TEST_F(HttpSendTest, ProtocolVersionReachesTheServer) {
    standin::Server server;
    http.Protocol = "1.0";
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/v"));
    EXPECT_EQ(server.last().version, "HTTP/1.0");
    http.Protocol = "1.1";
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/v"));
    EXPECT_EQ(server.last().version, "HTTP/1.1");
}

TEST_F(HttpSendTest, PeersThatFailVerificationGetNoRequest) {
    struct Caso {
        const char* nome;
        standin::ServerCert cert;
        // False leaves the client without the test authority, so even the good certificate has to
        // fail against the system's own store.
        bool confiarNaAutoridade;
    };
    const Caso casos[] = {
        {"certificado de autoridade desconhecida", standin::ServerCert::stranger, true},
        {"certificado de outro nome", standin::ServerCert::wrongName, true},
        {"sem a autoridade de testes (repositório do sistema)", standin::ServerCert::good, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        standin::Server server({.tls = true, .requireClientCert = false, .cert = c.cert, .port = 0, .certPem = {}, .keyPem = {}});
        TZvHTTPSend h;
        if (c.confiarNaAutoridade) h.CABundle = standin::pki().caPem;
        EXPECT_FALSE(h.HTTPMethod("POST", server.url() + "/token"));
        // This 500 is the client's own mark for "no answer", not a status from the server. The
        // empty reason and the nonzero SockLastError tell the two apart, so callers should look at
        // those before trusting the code.
        EXPECT_EQ(h.ResultCode, 500);
        EXPECT_EQ(h.ResultString, "");
        EXPECT_NE(h.SockLastError, 0);
        EXPECT_FALSE(h.LastErrorText.empty());
        // Verification ends the handshake before any HTTP is sent, so what a POST carries never
        // reaches the wrong peer.
        EXPECT_EQ(server.count(), 0u);
    }
}

TEST_F(HttpSendTest, CAFileTrustsTheAuthority) {
    standin::Server server;
    const auto ca = arquivoTemporario("ca.pem", standin::pki().caPem);
    TZvHTTPSend h;
    // CABundle stays empty on this client, so success can come from nothing but the file.
    h.CAFile = ca.string();
    EXPECT_TRUE(h.HTTPMethod("GET", server.url() + "/x"));
    std::filesystem::remove(ca);
}

// Five ways of giving the same identity must lead to the same subject at the server: PFX or
// certificate and key, in memory or in files, PEM or DER, with the key plain or encrypted. The
// password setter serves both the PFX and an encrypted PEM key.
TEST_F(HttpSendTest, ClientCertificateInEveryForm) {
    const standin::Pki& p = standin::pki();
    const auto pfxArq = arquivoTemporario("cliente.pfx", p.clientPfx);
    const auto certArq = arquivoTemporario("cliente.pem", p.clientCertPem);
    const auto chaveArq = arquivoTemporario("cliente.key", p.clientKeyEncryptedPem);
    struct Caso {
        const char* nome;
        std::function<void(TZvHTTPSend&)> configurar;
    };
    const Caso casos[] = {
        {"PFX em memória", [&](TZvHTTPSend& h) {
             h.PFX = p.clientPfx;
             h.SetKeyPassword(standin::kPfxPassword);
         }},
        {"arquivo PFX", [&](TZvHTTPSend& h) {
             h.PFXFile = pfxArq.string();
             h.SetKeyPassword(standin::kPfxPassword);
         }},
        {"certificado e chave PEM", [&](TZvHTTPSend& h) {
             h.Certificate = p.clientCertPem;
             h.PrivateKey = p.clientKeyPem;
         }},
        {"certificado e chave DER", [&](TZvHTTPSend& h) {
             h.Certificate = p.clientCertDer;
             h.PrivateKey = p.clientKeyDer;
         }},
        {"arquivos com chave cifrada", [&](TZvHTTPSend& h) {
             h.CertificateFile = certArq.string();
             h.PrivateKeyFile = chaveArq.string();
             h.SetKeyPassword(standin::kKeyPassword);
         }},
    };
    // The server demands a client certificate, so a form that was silently ignored would fail the
    // request instead of passing unnoticed.
    standin::Server server({.tls = true, .requireClientCert = true, .cert = standin::ServerCert::good, .port = 0, .certPem = {}, .keyPem = {}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh client for each form keeps a certificate set by one case from satisfying the
        // next.
        TZvHTTPSend h;
        h.CABundle = p.caPem;
        c.configurar(h);
        ASSERT_TRUE(h.HTTPMethod("GET", server.url() + "/mtls")) << h.LastErrorText;
        EXPECT_EQ(h.ResultCode, 200);
        EXPECT_TRUE(server.last().clientCertificate);
        EXPECT_EQ(server.last().clientSubject, "zovar-cliente");
    }
    std::filesystem::remove(pfxArq);
    std::filesystem::remove(certArq);
    std::filesystem::remove(chaveArq);
}

TEST_F(HttpSendTest, ClientCertificateRefusedOrMissing) {
    standin::Server server({.tls = true, .requireClientCert = true, .cert = standin::ServerCert::good, .port = 0, .certPem = {}, .keyPem = {}});
    struct Caso {
        const char* nome;
        std::function<void(TZvHTTPSend&)> configurar;
        // Null where the wording is not pinned down; the failure itself is still checked.
        const char* erro;  // part of LastErrorText, when given
    };
    const Caso casos[] = {
        {"sem certificado", [](TZvHTTPSend&) {}, nullptr},
        {"senha do PFX errada",
         [](TZvHTTPSend& h) {
             h.PFX = standin::pki().clientPfx;
             h.SetKeyPassword("errada");
         },
         nullptr},
        {"arquivo que não existe",
         [](TZvHTTPSend& h) {
             // A missing file is reported with its path, so the user can see which setting to
             // correct.
             h.PFXFile = "/nao/existe/cliente.pfx";
         },
         "Arquivo não encontrado: /nao/existe/cliente.pfx"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TZvHTTPSend h;
        h.CABundle = standin::pki().caPem;
        c.configurar(h);
        EXPECT_FALSE(h.HTTPMethod("GET", server.url() + "/mtls"));
        EXPECT_EQ(h.ResultCode, 500);
        EXPECT_EQ(h.ResultString, "");
        if (c.erro) {
            EXPECT_EQ(h.LastErrorText, c.erro);
        }
    }
    // The count is taken after all three cases: none of them may fall back to sending the request
    // without a certificate.
    EXPECT_EQ(server.count(), 0u);

    // ClearClientCertificate forgets what was set.
    TZvHTTPSend h;
    h.PFX = standin::pki().clientPfx;
    h.SetKeyPassword(standin::kPfxPassword);
    // The key password goes along with the certificate, or it would be tried on the next one set.
    h.ClearClientCertificate();
    EXPECT_TRUE(h.PFX.empty());
    EXPECT_FALSE(h.HasKeyPassword());
}

// Two ways of getting no answer, a refused connection and a server that stays silent, must look
// alike to the caller in status and reason, and differ in the error code and text.
TEST_F(HttpSendTest, NoAnswerGivesStatus500) {
    // Nothing listening.
    EXPECT_FALSE(http.HTTPMethod("GET", "https://127.0.0.1:" + std::to_string(standin::closedPort()) + "/x"));
    EXPECT_EQ(http.ResultCode, 500);
    EXPECT_EQ(http.ResultString, "");
    EXPECT_TRUE(http.ResponseBody.empty());
    EXPECT_NE(http.SockLastError, 0);

    // A server that takes the request and never answers: the read limit.
    standin::Server server;
    server.setHandler([](const standin::Request&) {
        standin::Answer a;
        a.silent = true;
        return a;
    });
    // In milliseconds; short so that the test does not wait long for a server that will never
    // answer.
    http.ReadTimeout = 300;
    EXPECT_FALSE(http.HTTPMethod("GET", server.url() + "/lento"));
    EXPECT_EQ(http.ResultCode, 500);
    EXPECT_EQ(http.ResultString, "");
    EXPECT_EQ(http.SockLastError, 28);
    EXPECT_EQ(http.LastErrorText, "Tempo de espera esgotado");
    // The silent server did receive the request, once: after a time-out the caller cannot assume
    // that nothing was done, and the client does not send it again on its own.
    EXPECT_EQ(server.count(), 1u);
}

TEST_F(HttpSendTest, ProxyTunnelWithCredentials) {
    standin::Server server;
    // The proxy is given the exact header value it has to see, so user and password must reach it
    // joined and encoded as Basic credentials.
    standin::ConnectProxy proxy(basic("usuario:senha-proxy"));
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = std::to_string(proxy.port());
    http.ProxyUser = "usuario";
    http.SetProxyPass("senha-proxy");
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/via-proxy")) << http.LastErrorText;
    EXPECT_EQ(http.ResultCode, 200);
    // A single CONNECT means the credentials went with the first attempt, without waiting for the
    // proxy to ask.
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
    // The proxy learns host and port; the path travels inside the TLS tunnel and is seen by the
    // server alone.
    EXPECT_EQ(proxy.requests()[0].target, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.last().path(), "/via-proxy");

    // A wrong password: the proxy refuses, no answer from the service.
    http.SetProxyPass("errada");
    EXPECT_FALSE(http.HTTPMethod("GET", server.url() + "/via-proxy"));
    EXPECT_EQ(http.ResultCode, 500);
    // Still the one request from before: a refused tunnel must not turn into a direct connection.
    EXPECT_EQ(server.count(), 1u);

    // Without a host no proxy is used at all.
    http.ProxyHost.clear();
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/direto"));
    // The two are the good tunnel and the refused one; the direct call added none.
    EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(HttpSendTest, CompressedBodiesComeAsReceived) {
    // Decompression is the caller's business: the body is given as it came.
    std::string gz(64, '\0');
    // compress reads n as the room available and writes back the length used, so it must start at
    // the buffer's size and the string is cut to it afterwards.
    uLongf n = gz.size();
    compress(reinterpret_cast<Bytef*>(gz.data()), &n, reinterpret_cast<const Bytef*>("{}"), 2);
    gz.resize(n);
    standin::Server server;
    server.setHandler([&](const standin::Request&) {
        standin::Answer a;
        a.headers = {"Content-Encoding: deflate"};
        a.body = gz;
        return a;
    });
    ASSERT_TRUE(http.HTTPMethod("GET", server.url() + "/z"));
    // Comparing with the compressed bytes proves that the declared Content-Encoding did not make
    // the client inflate the body.
    EXPECT_EQ(http.ResponseBody, gz);
}

// Answers are bounded in size and in time whatever the server does: a body
// without end stops at the limit, a body one byte at a time stops at the
// call's deadline even though bytes keep coming, and a declared length over
// the limit is refused before the body is read.
TEST_F(HttpSendTest, AnswersAreBoundedInSizeAndTime) {
    standin::Server server;
    struct Caso {
        const char* nome;
        standin::Answer resposta;
        const char* erro;
    };
    // Three ways past the bounds: a body that repeats without end, one byte every 100 ms, and
    // 300000 bytes declared at once. In 1500 ms the trickle brings about 15 bytes, so the size
    // limit can never stop it.
    standin::Answer semFim, gotejando, longa;
    semFim.endless = true;
    semFim.body = "0123456789abcdef";
    gotejando.endless = true;
    gotejando.trickleMs = 100;
    gotejando.body = "x";
    longa.body = std::string(300000, 'y');
    const Caso casos[] = {
        {"endless", semFim, "A resposta do servidor passou do tamanho permitido (262144 bytes)"},
        {"trickling", gotejando, "Prazo da comunicação esgotado (2 s)"},
        {"too long", longa, "A resposta do servidor passou do tamanho permitido (262144 bytes)"},
    };
    // 256 * 1024 is the 262144 named in the expected messages; the 300000-byte body is over it.
    http.MaxResponseSize = 256 * 1024;
    http.ReadTimeout = 60000;  // the trickle never leaves the line idle
    // The overall limit in milliseconds for the call, separate from the idle limit above. The
    // message tells it in whole seconds, so 1500 appears as 2 s.
    http.Deadline = 1500;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        server.setHandler([&](const standin::Request&) { return c.resposta; });
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_FALSE(http.HTTPMethod("GET", server.url() + "/x"));
        // Two seconds of slack over the deadline allow for a slow machine while still catching a
        // call that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(3500));
        EXPECT_EQ(http.ResultCode, 500);
        EXPECT_EQ(http.LastErrorText, c.erro);
        // What arrived before the stop is thrown away, so a caller cannot take a cut answer for a
        // complete one.
        EXPECT_TRUE(http.ResponseBody.empty());
    }
}

TEST_F(HttpSendTest, AServiceForSecretsCallsOnlyHttps) {
    standin::Options o;
    // The server does listen on plain HTTP, so the failure has to come from the scheme of the
    // address and not from a lost connection.
    o.tls = false;
    standin::Server server(o);
    http.SomenteHttps = true;
    EXPECT_FALSE(http.HTTPMethod("GET", server.url() + "/x"));
    EXPECT_EQ(http.LastErrorText.rfind("Este serviço só aceita endereços https://", 0), 0u);
    EXPECT_EQ(server.count(), 0u);
}

// A failure of the transport library is told in Portuguese; the library's
// own English text reaches only the support log (a header flood, a server
// whose certificate nobody trusts, a port where nobody listens).
TEST_F(HttpSendTest, TransportFailuresAreToldInPortuguese) {
    // Static so that the sink, which captures nothing, can reach it; cleared at once because it
    // outlives a single run of the test.
    static std::vector<std::string> notas;
    notas.clear();
    // The sink is shared by the whole process; the previous one is kept here and put back at the
    // end, so later tests do not write into this list.
    const zv::SupportNoteSink antes = zv::setSupportNoteSink([](std::string_view t) { notas.emplace_back(t); });
    standin::Server server;
    server.setHandler([](const standin::Request&) {
        standin::Answer a;
        // Forty lines of 8000 characters make over 320000 bytes of headers, an answer that breaks
        // off before any body is read.
        for (int i = 0; i < 40; ++i) a.headers.push_back("X-Enchente-" + std::to_string(i) + ": " + std::string(8000, 'h'));
        return a;
    });
    standin::Options deOutro;
    deOutro.cert = standin::ServerCert::stranger;
    standin::Server estranho(deOutro);
    int portaLivre = 0;
    {
        // Opening a server and letting it go at the end of the block yields a port number that was
        // just in use and now has no listener.
        standin::Server fechado;
        portaLivre = fechado.port();
    }
    const struct {
        const char* nome;
        std::string url;
        const char* erro;
    } casos[] = {
        {"header flood", server.url() + "/enchente", nullptr},
        {"untrusted server", estranho.url() + "/x", "O certificado do servidor não foi reconhecido como confiável"},
        {"nobody listens", "https://127.0.0.1:" + std::to_string(portaLivre) + "/x",
         "O servidor não aceitou a conexão; verifique o endereço, a porta e a rede"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Emptied before each call, so the count of one below belongs to this failure alone.
        notas.clear();
        EXPECT_FALSE(http.HTTPMethod("GET", c.url));
        if (c.erro) {
            EXPECT_EQ(http.LastErrorText, c.erro);
        }
        // Fragments of the library's English wording; finding one would mean its text had leaked
        // into what the user reads.
        for (const char* ingles : {"header", "certificate", "connect", "Failed", "error", "max is"})
            EXPECT_EQ(http.LastErrorText.find(ingles), std::string::npos) << http.LastErrorText;
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0].rfind("http: ", 0), 0u) << notas[0];
    }
    zv::setSupportNoteSink(antes);
}
