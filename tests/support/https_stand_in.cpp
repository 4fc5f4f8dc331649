#include "support/https_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace standin {
namespace {

// ---- Keys and certificates ----------------------------------------------

EVP_PKEY* novaChave() {
    EVP_PKEY* k = EVP_EC_gen("P-256");
    if (!k) throw std::runtime_error("EC key");
    return k;
}

void extensao(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!e) throw std::runtime_error("extension");
    X509_add_ext(cert, e, -1);
    X509_EXTENSION_free(e);
}

enum class Tipo { ca, servidor, cliente };

X509* certificado(EVP_PKEY* chave, const std::string& cn, long serial, Tipo tipo, X509* emissor,
                  EVP_PKEY* chaveEmissor, const char* nomes = nullptr) {
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 30);
    X509_set_pubkey(x, chave);
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Zovar Testes"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                               -1, 0);
    X509* assina = emissor ? emissor : x;
    X509_set_issuer_name(x, X509_get_subject_name(assina));
    switch (tipo) {
        case Tipo::ca:
            extensao(x, x, NID_basic_constraints, "critical,CA:TRUE");
            extensao(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
            extensao(x, x, NID_subject_key_identifier, "hash");
            break;
        case Tipo::servidor:
            extensao(x, assina, NID_basic_constraints, "CA:FALSE");
            extensao(x, assina, NID_ext_key_usage, "serverAuth");
            extensao(x, assina, NID_subject_alt_name, nomes);
            break;
        case Tipo::cliente:
            extensao(x, assina, NID_basic_constraints, "CA:FALSE");
            extensao(x, assina, NID_ext_key_usage, "clientAuth");
            break;
    }
    X509_sign(x, chaveEmissor ? chaveEmissor : chave, EVP_sha256());
    return x;
}

std::string doBio(BIO* b) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    std::string s(data, static_cast<std::size_t>(n));
    BIO_free(b);
    return s;
}

std::string certPem(X509* x) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    return doBio(b);
}

std::string certDer(X509* x) {
    BIO* b = BIO_new(BIO_s_mem());
    i2d_X509_bio(b, x);
    return doBio(b);
}

std::string chavePem(EVP_PKEY* k, const char* senha = nullptr) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(b, k, senha ? EVP_aes_256_cbc() : nullptr, senha,
                                  senha ? std::strlen(senha) : 0, nullptr, nullptr);
    return doBio(b);
}

std::string chaveDer(EVP_PKEY* k) {
    BIO* b = BIO_new(BIO_s_mem());
    i2d_PKCS8PrivateKey_bio(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    return doBio(b);
}

std::string pfx(EVP_PKEY* k, X509* x, X509* ca) {
    STACK_OF(X509)* cas = sk_X509_new_null();
    sk_X509_push(cas, ca);
    PKCS12* p = PKCS12_create(kPfxPassword, "zovar", k, x, cas, 0, 0, 0, 0, 0);
    sk_X509_free(cas);
    BIO* b = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(b, p);
    PKCS12_free(p);
    return doBio(b);
}

Pki criar() {
    std::signal(SIGPIPE, SIG_IGN);
    Pki p;
    EVP_PKEY* caKey = novaChave();
    X509* ca = certificado(caKey, "Autoridade de Testes Zovar", 1, Tipo::ca, nullptr, nullptr);
    p.caPem = certPem(ca);

    EVP_PKEY* k = novaChave();
    X509* x = certificado(k, "127.0.0.1", 2, Tipo::servidor, ca, caKey, "IP:127.0.0.1,DNS:localhost");
    p.serverCertPem = certPem(x);
    p.serverKeyPem = chavePem(k);
    X509_free(x);
    x = certificado(k, "127.0.0.2", 20, Tipo::servidor, ca, caKey, "IP:127.0.0.2");
    p.elsewhereCertPem = certPem(x);
    X509_free(x);
    EVP_PKEY_free(k);

    k = novaChave();
    x = certificado(k, "outro.exemplo", 3, Tipo::servidor, ca, caKey, "DNS:outro.exemplo");
    p.wrongNameCertPem = certPem(x);
    p.wrongNameKeyPem = chavePem(k);
    X509_free(x);
    EVP_PKEY_free(k);

    EVP_PKEY* estranhaKey = novaChave();
    X509* estranha = certificado(estranhaKey, "Autoridade Desconhecida", 4, Tipo::ca, nullptr, nullptr);
    k = novaChave();
    x = certificado(k, "127.0.0.1", 5, Tipo::servidor, estranha, estranhaKey, "IP:127.0.0.1,DNS:localhost");
    p.strangerCertPem = certPem(x);
    p.strangerKeyPem = chavePem(k);
    X509_free(x);
    EVP_PKEY_free(k);
    X509_free(estranha);
    EVP_PKEY_free(estranhaKey);

    k = novaChave();
    x = certificado(k, "zovar-cliente", 6, Tipo::cliente, ca, caKey);
    p.clientCertPem = certPem(x);
    p.clientCertDer = certDer(x);
    p.clientKeyPem = chavePem(k);
    p.clientKeyDer = chaveDer(k);
    p.clientKeyEncryptedPem = chavePem(k, kKeyPassword);
    p.clientPfx = pfx(k, x, ca);
    X509_free(x);
    EVP_PKEY_free(k);

    k = novaChave();
    x = certificado(k, "outro-cliente", 7, Tipo::cliente, ca, caKey);
    p.otherClientPfx = pfx(k, x, ca);
    X509_free(x);
    EVP_PKEY_free(k);

    X509_free(ca);
    EVP_PKEY_free(caKey);
    return p;
}

// ---- Sockets --------------------------------------------------------------

int escutar(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int um = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
        throw std::runtime_error("listen");
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

void prazo(int fd, int segundos) {
    timeval tv{segundos, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Reads the request (head and Content-Length body) through `ler`.
bool lerPedido(const std::function<int(char*, int)>& ler, Request& r) {
    std::string dados;
    char buf[4096];
    std::size_t fim = std::string::npos;
    while ((fim = dados.find("\r\n\r\n")) == std::string::npos) {
        const int n = ler(buf, sizeof buf);
        if (n <= 0) return false;
        dados.append(buf, static_cast<std::size_t>(n));
    }
    const std::string cabeca = dados.substr(0, fim);
    std::string corpo = dados.substr(fim + 4);
    std::size_t eol = cabeca.find("\r\n");
    const std::string linha = cabeca.substr(0, eol);
    const std::size_t a = linha.find(' '), b = linha.rfind(' ');
    if (a == std::string::npos || b == a) return false;
    r.method = linha.substr(0, a);
    r.target = linha.substr(a + 1, b - a - 1);
    r.version = linha.substr(b + 1);
    while (eol != std::string::npos) {
        const std::size_t start = eol + 2;
        eol = cabeca.find("\r\n", start);
        const std::string h =
            cabeca.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        const std::size_t c = h.find(':');
        if (c == std::string::npos) continue;
        std::string valor = h.substr(c + 1);
        while (!valor.empty() && valor.front() == ' ') valor.erase(0, 1);
        r.headers.emplace_back(h.substr(0, c), valor);
    }
    const std::string tamanho = r.header("Content-Length");
    const std::size_t esperado = tamanho.empty() ? 0 : std::stoul(tamanho);
    while (corpo.size() < esperado) {
        const int n = ler(buf, sizeof buf);
        if (n <= 0) return false;
        corpo.append(buf, static_cast<std::size_t>(n));
    }
    r.body = corpo;
    return true;
}

std::string textoResposta(const Answer& a) {
    std::string s = "HTTP/1.1 " + std::to_string(a.status) + " " + a.reason + "\r\n";
    for (const std::string& h : a.headers) s += h + "\r\n";
    s += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
    return s;
}

bool mesmoNome(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string decodificar(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

const Pki& pki() {
    static std::once_flag once;
    static Pki p;
    std::call_once(once, [] { p = criar(); });
    return p;
}

int closedPort() {
    int port = 0;
    const int fd = escutar(port);
    ::close(fd);
    return port;
}

// ---- Request ----------------------------------------------------------------

std::string Request::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (mesmoNome(n, name)) return v;
    return {};
}

bool Request::hasHeader(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (mesmoNome(n, name)) return true;
    return false;
}

std::string Request::path() const { return target.substr(0, target.find('?')); }

std::string Request::query() const {
    const std::size_t q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

std::vector<std::string> Request::queryNames() const {
    std::vector<std::string> out;
    const std::string q = query();
    std::size_t start = 0;
    while (start < q.size()) {
        std::size_t amp = q.find('&', start);
        if (amp == std::string::npos) amp = q.size();
        const std::string par = q.substr(start, amp - start);
        out.push_back(decodificar(par.substr(0, par.find('='))));
        start = amp + 1;
    }
    return out;
}

std::string Request::queryValue(const std::string& name) const {
    const std::string q = query();
    std::size_t start = 0;
    while (start < q.size()) {
        std::size_t amp = q.find('&', start);
        if (amp == std::string::npos) amp = q.size();
        const std::string par = q.substr(start, amp - start);
        const std::size_t eq = par.find('=');
        if (decodificar(par.substr(0, eq)) == name)
            return eq == std::string::npos ? std::string() : decodificar(par.substr(eq + 1));
        start = amp + 1;
    }
    return {};
}

// ---- Server -----------------------------------------------------------------

Server::Server(Options options, std::string clientCaPem)
    : options_(std::move(options)), clientCaPem_(std::move(clientCaPem)) {
    const Pki& p = pki();
    port_ = options_.port;
    listen_ = escutar(port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    handler_ = [](const Request&) {
        Answer a;
        a.body = "{}";
        return a;
    };
    if (options_.tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        const std::string* cert = &p.serverCertPem;
        const std::string* key = &p.serverKeyPem;
        if (options_.cert == ServerCert::wrongName) {
            cert = &p.wrongNameCertPem;
            key = &p.wrongNameKeyPem;
        } else if (options_.cert == ServerCert::stranger) {
            cert = &p.strangerCertPem;
            key = &p.strangerKeyPem;
        }
        if (!options_.certPem.empty()) {
            cert = &options_.certPem;
            key = &options_.keyPem;
        }
        BIO* b = BIO_new_mem_buf(cert->data(), static_cast<int>(cert->size()));
        X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        b = BIO_new_mem_buf(key->data(), static_cast<int>(key->size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        SSL_CTX_use_certificate(ctx, x);
        SSL_CTX_use_PrivateKey(ctx, k);
        X509_free(x);
        EVP_PKEY_free(k);
        b = BIO_new_mem_buf(p.caPem.data(), static_cast<int>(p.caPem.size()));
        X509* ca = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca);
        STACK_OF(X509_NAME)* nomes = sk_X509_NAME_new_null();
        sk_X509_NAME_push(nomes, X509_NAME_dup(X509_get_subject_name(ca)));
        X509_free(ca);
        if (!clientCaPem_.empty()) {
            b = BIO_new_mem_buf(clientCaPem_.data(), static_cast<int>(clientCaPem_.size()));
            while (X509* outra = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) {
                X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), outra);
                sk_X509_NAME_push(nomes, X509_NAME_dup(X509_get_subject_name(outra)));
                X509_free(outra);
            }
            BIO_free(b);
        }
        SSL_CTX_set_client_CA_list(ctx, nomes);
        // Always ask, so the tests see whether a certificate was presented.
        SSL_CTX_set_verify(
            ctx, SSL_VERIFY_PEER | (options_.requireClientCert ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0),
            nullptr);
        ctx_ = ctx;
    }
    thread_ = std::thread(&Server::run, this);
}

Server::~Server() {
    stop_ = true;
    [[maybe_unused]] auto w = ::write(wake_[1], "x", 1);
    thread_.join();
    for (auto& c : connections_) c.first.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string Server::url() const {
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void Server::setHandler(std::function<Answer(const Request&)> handler) {
    std::lock_guard<std::mutex> l(mutex_);
    handler_ = std::move(handler);
}

std::vector<Request> Server::requests() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_;
}

Request Server::last() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_.empty() ? Request() : requests_.back();
}

std::size_t Server::count() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_.size();
}

void Server::clear() {
    std::lock_guard<std::mutex> l(mutex_);
    requests_.clear();
}

void Server::run() {
    while (!stop_) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (down_) {
            ::close(fd);
            continue;
        }
        prazo(fd, 10);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (*it->second) {
                it->first.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        auto fim = std::make_shared<std::atomic<bool>>(false);
        connections_.emplace_back(std::thread([this, fd, fim] {
                                      serve(fd);
                                      ::close(fd);
                                      *fim = true;
                                  }),
                                  fim);
    }
}

void Server::serve(int fd) {
    SSL* ssl = nullptr;
    if (ctx_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
            ERR_clear_error();
            SSL_free(ssl);
            // A lingering close, as web servers do: the refusal (its TLS
            // alert) reaches the client instead of being lost to the reset
            // that the bytes the client sent meanwhile would cause.
            ::shutdown(fd, SHUT_WR);
            char resto[4096];
            for (int i = 0; i < 20 && !stop_; ++i) {
                pollfd p = {fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                if (::read(fd, resto, sizeof resto) <= 0) break;
            }
            return;
        }
    }
    const auto ler = [&](char* buf, int n) {
        return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(::read(fd, buf, n));
    };
    Request r;
    if (ssl) {
        if (X509* c = SSL_get1_peer_certificate(ssl)) {
            r.clientCertificate = true;
            char cn[256] = {0};
            X509_NAME_get_text_by_NID(X509_get_subject_name(c), NID_commonName, cn, sizeof cn);
            r.clientSubject = cn;
            X509_free(c);
        }
    }
    if (lerPedido(ler, r)) {
        std::function<Answer(const Request&)> handler;
        {
            std::lock_guard<std::mutex> l(mutex_);
            requests_.push_back(r);
            handler = handler_;
        }
        const Answer a = handler(r);
        const auto escrever = [&](const char* p, std::size_t n) {
            return ssl ? SSL_write(ssl, p, static_cast<int>(n)) > 0 : ::write(fd, p, n) > 0;
        };
        if (a.endless && !a.body.empty()) {
            std::string cabeca = "HTTP/1.1 " + std::to_string(a.status) + " " + a.reason + "\r\n";
            for (const std::string& h : a.headers) cabeca += h + "\r\n";
            cabeca += "Connection: close\r\n\r\n";
            bool vivo = escrever(cabeca.data(), cabeca.size());
            std::string bloco;
            while (a.trickleMs <= 0 && bloco.size() < 65536) bloco += a.body;
            for (std::size_t i = 0; vivo && !stop_; ++i) {
                if (a.trickleMs > 0) {
                    vivo = escrever(&a.body[i % a.body.size()], 1);
                    pollfd w = {wake_[0], POLLIN, 0};
                    if (::poll(&w, 1, a.trickleMs) > 0) break;
                } else {
                    vivo = escrever(bloco.data(), bloco.size());
                }
            }
        } else if (a.stallAfter >= 0) {
            std::string texto = textoResposta(a);
            texto.resize(texto.size() - a.body.size() + std::min(a.body.size(), static_cast<std::size_t>(a.stallAfter)));
            if (ssl)
                SSL_write(ssl, texto.data(), static_cast<int>(texto.size()));
            else
                [[maybe_unused]] auto w = ::write(fd, texto.data(), texto.size());
        }
        if (a.endless || a.dropped) {
            // Sent until the client left; or nothing at all.
        } else if (a.silent || a.stallAfter >= 0) {
            // Until the client gives up (or the server stops).
            while (!stop_) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
                if (::poll(fds, 2, 100) > 0) break;
            }
        } else {
            const std::string texto = textoResposta(a);
            if (ssl)
                SSL_write(ssl, texto.data(), static_cast<int>(texto.size()));
            else [[maybe_unused]]
                auto w = ::write(fd, texto.data(), texto.size());
        }
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
}

// ---- ConnectProxy -------------------------------------------------------------

ConnectProxy::ConnectProxy(std::string requiredAuth) : requiredAuth_(std::move(requiredAuth)) {
    listen_ = escutar(port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread(&ConnectProxy::run, this);
}

ConnectProxy::~ConnectProxy() {
    stop_ = true;
    [[maybe_unused]] auto w = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<Request> ConnectProxy::requests() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_;
}

void ConnectProxy::run() {
    while (!stop_) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        prazo(fd, 10);
        tunnel(fd);
        ::close(fd);
    }
}

void ConnectProxy::tunnel(int client) {
    Request r;
    const auto ler = [&](char* buf, int n) {
        // Byte by byte: nothing past the head may be taken from the tunnel.
        (void)n;
        return static_cast<int>(::read(client, buf, 1));
    };
    if (!lerPedido(ler, r)) return;
    {
        std::lock_guard<std::mutex> l(mutex_);
        requests_.push_back(r);
    }
    const auto responder = [&](const std::string& s) {
        [[maybe_unused]] auto w = ::write(client, s.data(), s.size());
    };
    if (!requiredAuth_.empty() && r.header("Proxy-Authorization") != requiredAuth_) {
        responder(
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"zovar\"\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const std::size_t c = r.target.rfind(':');
    if (r.method != "CONNECT" || c == std::string::npos) {
        responder("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const int destino = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(r.target.substr(c + 1))));
    if (::connect(destino, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(destino);
        responder("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    responder("HTTP/1.1 200 Connection established\r\n\r\n");
    char buf[16384];
    while (!stop_) {
        pollfd fds[3] = {{client, POLLIN, 0}, {destino, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 3, 1000) <= 0) continue;
        if (fds[2].revents) break;
        bool fim = false;
        for (int i = 0; i < 2 && !fim; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                fim = true;
                break;
            }
            const int para = i == 0 ? destino : client;
            if (::write(para, buf, static_cast<std::size_t>(n)) != n) fim = true;
        }
        if (fim) break;
    }
    ::close(destino);
}

}  // namespace standin
