/*
 * Runs a loopback HTTPS server for tests that completes a handshake only with clients presenting a
 * trusted certificate. The constructor builds the TLS context, binds a port and starts one thread,
 * which handles connections one at a time. A connection carries a single request, which is read,
 * recorded, given to the installed handler and answered before closing. The handler and the
 * recorded requests are shared with the calling threads under m_. The destructor raises parar_ and
 * joins the thread before releasing what it uses.
 */
#include "sefaz_simulado.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "platform/core/text_utils.h"

namespace {

SSL_CTX* criarContexto(const SefazSimulado::Opcoes& o) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) throw std::runtime_error("SSL_CTX_new");
    // The BIO reads directly from the string without copying, so the options must stay alive until
    // it is freed.
    BIO* b = BIO_new_mem_buf(o.servidor.certPem.data(), static_cast<int>(o.servidor.certPem.size()));
    X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    b = BIO_new_mem_buf(o.servidor.chavePem.data(), static_cast<int>(o.servidor.chavePem.size()));
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    if (!cert || !chave || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, chave) != 1)
        throw std::runtime_error("certificado do servidor de teste");
    // The context holds its own references to both, so the local ones are dropped here.
    X509_free(cert);
    EVP_PKEY_free(chave);

    // Client certificates of this authority only.
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    b = BIO_new_mem_buf(o.caClientesPem.data(), static_cast<int>(o.caClientesPem.size()));
    X509* ca = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    if (!ca || X509_STORE_add_cert(store, ca) != 1) throw std::runtime_error("CA dos clientes");
    X509_free(ca);
    // Without FAIL_IF_NO_PEER_CERT, a client sending no certificate would still complete the
    // handshake.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return ctx;
}

bool escreverTudo(SSL* ssl, const std::string& s) {
    std::size_t feito = 0;
    while (feito < s.size()) {
        const int n = SSL_write(ssl, s.data() + feito, static_cast<int>(s.size() - feito));
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

// A null certificate or a missing common name gives an empty string; names are cut at 255
// characters.
std::string nomeComum(X509* cert) {
    if (!cert) return {};
    char buf[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buf, sizeof buf);
    return buf;
}

// Keeps empty pieces and returns at least one element: "a,,b" split by "," gives "a", "" and "b".
// The separator must not be empty, or the position would never advance.
std::vector<std::string> dividir(const std::string& s, const std::string& sep) {
    std::vector<std::string> r;
    std::size_t ini = 0;
    while (true) {
        const auto p = s.find(sep, ini);
        r.push_back(s.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
        if (p == std::string::npos) return r;
        ini = p + sep.size();
    }
}

const char* textoStatus(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

std::string RequisicaoHttp::Cabecalho(const std::string& nome) const {
    for (const std::string& linha : dividir(cabecalhos, "\r\n")) {
        const auto p = linha.find(':');
        if (p != std::string::npos && zv::str::SameText(zv::str::Trim(linha.substr(0, p)), nome))
            return zv::str::Trim(linha.substr(p + 1));
    }
    return {};
}

SefazSimulado::SefazSimulado() : SefazSimulado(Opcoes{}) {}

SefazSimulado::SefazSimulado(Opcoes opcoes) : opcoes_(std::move(opcoes)) {
    ctx_ = criarContexto(opcoes_);
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then tells which one.
    a.sin_port = 0;
    if (::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 8) != 0)
        throw std::runtime_error("servidor de teste: bind/listen");
    socklen_t n = sizeof a;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    // Started last, because servir uses ctx_ and escuta_ at once.
    thread_ = std::thread([this] { servir(); });
}

SefazSimulado::~SefazSimulado() {
    parar_ = true;
    thread_.join();
    ::close(escuta_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

// The path is appended as is, so it needs its leading slash.
std::string SefazSimulado::Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

void SefazSimulado::SetTratador(std::function<RespostaHttp(const RequisicaoHttp&)> t) {
    std::lock_guard trava(m_);
    tratador_ = std::move(t);
}

std::vector<RequisicaoHttp> SefazSimulado::Requisicoes() const {
    std::lock_guard trava(m_);
    return requisicoes_;
}

void SefazSimulado::servir() {
    while (!parar_) {
        pollfd p{escuta_, POLLIN, 0};
        // The 50 ms timeout lets the loop notice parar_ when no client connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int cliente = ::accept(escuta_, nullptr, nullptr);
        if (cliente < 0) continue;
        // Limits each blocking receive, handshake included, so a silent client cannot hold the
        // only thread forever.
        timeval limite{5, 0};
        ::setsockopt(cliente, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
        atender(cliente);
        ::close(cliente);
    }
}

void SefazSimulado::atender(int cliente) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, cliente);
    if (SSL_accept(ssl) <= 0) {
        ++falhasHandshake_;
        // The error queue belongs to the thread, which goes on to serve other connections.
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    RequisicaoHttp req;
    X509* par = SSL_get1_peer_certificate(ssl);
    req.clienteCN = nomeComum(par);
    X509_free(par);

    std::string dados;
    char buf[16384];
    std::size_t fimCabecalho = std::string::npos;
    std::size_t tamanho = 0;
    while (true) {
        if (fimCabecalho == std::string::npos) {
            // Searches the whole buffer again, so a terminator split between two reads is still
            // found.
            fimCabecalho = dados.find("\r\n\r\n");
            if (fimCabecalho != std::string::npos) {
                const std::string cab = dados.substr(0, fimCabecalho);
                const auto primeira = cab.find("\r\n");
                const auto partes = dividir(cab.substr(0, primeira), " ");
                if (partes.size() >= 2) {
                    req.metodo = partes[0];
                    req.caminho = partes[1];
                }
                req.cabecalhos = primeira == std::string::npos ? std::string() : cab.substr(primeira + 2);
                tamanho = static_cast<std::size_t>(zv::str::StrToIntDef(req.Cabecalho("Content-Length"), 0));
            }
        }
        // With the headers ending at 100 and a length of 20, the body starts at 104 and reading
        // stops at 124 bytes.
        if (fimCabecalho != std::string::npos && dados.size() >= fimCabecalho + 4 + tamanho) break;
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        dados.append(buf, static_cast<std::size_t>(n));
    }
    // Without a complete header block nothing is recorded or answered.
    if (fimCabecalho != std::string::npos) {
        req.corpo = dados.substr(fimCabecalho + 4, tamanho);
        std::function<RespostaHttp(const RequisicaoHttp&)> tratador;
        {
            std::lock_guard trava(m_);
            requisicoes_.push_back(req);
            // Copied so that the handler runs outside the lock and can itself call Requisicoes or
            // SetTratador.
            tratador = tratador_;
        }
        RespostaHttp resp = tratador ? tratador(req) : RespostaHttp{404, "sem tratador"};
        const auto ate = std::chrono::steady_clock::now() + std::chrono::milliseconds(resp.atrasoMs);
        // Waits in short steps so that a long delay does not hold up the destructor.
        while (!parar_ && std::chrono::steady_clock::now() < ate)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string texto = "HTTP/1.1 " + std::to_string(resp.status) + " " + textoStatus(resp.status) +
                                  "\r\nContent-Type: " + resp.tipo +
                                  "\r\nContent-Length: " + std::to_string(resp.corpo.size()) +
                                  "\r\nConnection: close\r\n\r\n" + resp.corpo;
        // SSL_shutdown must not follow a failed write, so it depends on the full reply having been
        // sent.
        if (escreverTudo(ssl, texto)) SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
}

// Binds to a kernel-chosen port, notes its number and closes the socket without ever listening.
// The port is not reserved after the return.
int PortaSemServidor() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}
