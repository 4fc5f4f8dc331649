/*
 * Runs a small SMTP server on the loopback address, in a thread of its own, and keeps the mails it
 * receives for a test to examine. The constructor opens the port, loads the certificate and starts
 * the thread, which takes one connection at a time and holds the whole dialogue in serve(), in
 * clear or over TLS. Received messages and the client's command lines are shared with the test
 * under one mutex and handed out as copies. A message stays as raw text; its headers and MIME
 * parts are decoded when asked for. Destruction wakes the thread through a pipe and joins it
 * before closing what it uses.
 */
#include "support/smtp_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "support/https_stand_in.h"

namespace standin {

namespace {

std::string minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trims both ends only; blanks inside the text stay.
std::string semEspacos(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
    return s;
}

std::string deBase64(const std::string& s) {
    // Qt's default decoding skips characters outside the alphabet, so the line breaks of a mail
    // body need no removal first.
    return QByteArray::fromBase64(QByteArray::fromStdString(s)).toStdString();
}

// Headers and body of a MIME entity.
void separar(const std::string& entidade, std::string& cabecas, std::string& corpo) {
    std::size_t fim = entidade.find("\r\n\r\n");
    std::size_t pulo = 4;
    // Falls back to bare line feeds. With no blank line at all, the whole entity counts as headers
    // and the body is empty.
    if (fim == std::string::npos) {
        fim = entidade.find("\n\n");
        pulo = 2;
    }
    cabecas = fim == std::string::npos ? entidade : entidade.substr(0, fim);
    corpo = fim == std::string::npos ? std::string() : entidade.substr(fim + pulo);
}

std::string cabecalho(const std::string& cabecas, const std::string& nome) {
    // Unfolded: a line starting with a blank continues the one before.
    std::string unido;
    for (std::size_t i = 0; i < cabecas.size(); ++i) {
        if (cabecas[i] == '\r') continue;
        // Dropping just the line break joins the lines and keeps the blank: "a;\r\n b" becomes "a;
        // b".
        if (cabecas[i] == '\n' && i + 1 < cabecas.size() && (cabecas[i + 1] == ' ' || cabecas[i + 1] == '\t'))
            continue;
        unido += cabecas[i];
    }
    std::size_t p = 0;
    const std::string alvo = minusculas(nome) + ":";
    while (p < unido.size()) {
        std::size_t e = unido.find('\n', p);
        if (e == std::string::npos) e = unido.size();
        const std::string linha = unido.substr(p, e - p);
        // The colon is part of the comparison, so "To" doesn't match a longer name. Case is
        // ignored and the first header of that name wins.
        if (minusculas(linha.substr(0, alvo.size())) == alvo) return semEspacos(linha.substr(alvo.size()));
        p = e + 1;
    }
    return {};
}

std::string parametro(const std::string& valor, const std::string& nome) {
    // Only the search uses the lowered copy. Lowering keeps each byte's position, so p also fits
    // `valor`, whose case must survive: boundaries are case-sensitive.
    const std::string v = minusculas(valor);
    const std::size_t p = v.find(minusculas(nome) + "=");
    if (p == std::string::npos) return {};
    std::string r = valor.substr(p + nome.size() + 1);
    // A quoted value runs to the next quote and may hold a ';', which would end an unquoted one.
    if (!r.empty() && r.front() == '"') {
        const std::size_t f = r.find('"', 1);
        return r.substr(1, f == std::string::npos ? std::string::npos : f - 1);
    }
    return semEspacos(r.substr(0, r.find(';')));
}

// An RFC 2047 word in UTF-8 base64, decoded; other texts as they are.
std::string palavra(const std::string& s) {
    // The prefix takes 10 characters and the "?=" 2, hence 12: "=?UTF-8?B?QUJD?=" has 16, and the
    // 4 from position 10 decode to "ABC".
    if (s.rfind("=?UTF-8?B?", 0) == 0 && s.size() > 12 && s.compare(s.size() - 2, 2, "?=") == 0)
        return deBase64(s.substr(10, s.size() - 12));
    return s;
}

void partes(const std::string& entidade, std::vector<MailPart>& out) {
    std::string cabecas, corpo;
    separar(entidade, cabecas, corpo);
    const std::string tipo = cabecalho(cabecas, "Content-Type");
    if (minusculas(tipo).rfind("multipart/", 0) == 0) {
        const std::string fronteira = "--" + parametro(tipo, "boundary");
        // Text ahead of the first delimiter is a preamble and belongs to no part.
        std::size_t p = corpo.find(fronteira);
        while (p != std::string::npos) {
            p += fronteira.size();
            // A delimiter followed by "--" closes the multipart.
            if (corpo.compare(p, 2, "--") == 0) break;
            const std::size_t q = corpo.find(fronteira, p);
            if (q == std::string::npos) break;
            std::string parte = corpo.substr(p, q - p);
            // The line break after a delimiter and the one before the next belong to the
            // delimiters, not to the part; left in, they would alter the content.
            if (parte.rfind("\r\n", 0) == 0) parte.erase(0, 2);
            if (parte.size() >= 2 && parte.compare(parte.size() - 2, 2, "\r\n") == 0)
                parte.resize(parte.size() - 2);
            // A part may itself be a multipart. Recursion adds its leaves to the same list in
            // document order, and the container adds no entry of its own.
            partes(parte, out);
            p = q;
        }
        return;
    }
    MailPart m;
    m.contentType = tipo;
    std::string nome = parametro(cabecalho(cabecas, "Content-Disposition"), "filename");
    // The name in Content-Type serves when Content-Disposition gives no filename.
    if (nome.empty()) nome = parametro(tipo, "name");
    m.fileName = palavra(nome);
    const std::string cod = minusculas(cabecalho(cabecas, "Content-Transfer-Encoding"));
    // Only base64 is undone; a body in another encoding is kept as it was sent.
    m.bytes = cod == "base64" ? deBase64(corpo) : corpo;
    out.push_back(m);
}

int escutarSmtp(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int um = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Loopback only, so other machines can't reach the server.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
        throw std::runtime_error("listen");
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    // With port 0 the system picks a free one; the number actually bound goes back to the caller
    // through `port`.
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

std::string SmtpMessage::header(const std::string& name) const {
    std::string cabecas, corpo;
    separar(data, cabecas, corpo);
    return palavra(cabecalho(cabecas, name));
}

std::vector<MailPart> SmtpMessage::parts() const {
    std::vector<MailPart> r;
    partes(data, r);
    return r;
}

std::vector<MailPart> SmtpMessage::attachments() const {
    std::vector<MailPart> r;
    for (const MailPart& p : parts())
        if (!p.fileName.empty()) r.push_back(p);
    return r;
}

SmtpStandIn::SmtpStandIn(SmtpOptions options) : options_(std::move(options)) {
    port_ = options_.port;
    listen_ = escutarSmtp(port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const Pki& p = pki();
    // A certificate or key left out of the options is taken from the test PKI. They are chosen
    // separately, so a caller who sets one should set its match too.
    const std::string& cert = options_.certPem.empty() ? p.serverCertPem : options_.certPem;
    const std::string& key = options_.keyPem.empty() ? p.serverKeyPem : options_.keyPem;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* b = BIO_new_mem_buf(cert.data(), static_cast<int>(cert.size()));
    X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    b = BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    SSL_CTX_use_certificate(ctx, x);
    SSL_CTX_use_PrivateKey(ctx, k);
    // The context holds its own references to the certificate and the key, so these can be
    // released.
    X509_free(x);
    EVP_PKEY_free(k);
    ctx_ = ctx;
    // Started last, because run() uses the socket, the pipe and the TLS context from its first
    // moment.
    thread_ = std::thread(&SmtpStandIn::run, this);
}

SmtpStandIn::~SmtpStandIn() {
    // The flag goes first, then the byte that wakes poll(). A connection in progress sees the flag
    // between commands, so the join can last until its read times out.
    stop_ = true;
    [[maybe_unused]] auto w = ::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<SmtpMessage> SmtpStandIn::messages() const {
    std::lock_guard<std::mutex> l(mutex_);
    return messages_;
}

std::vector<std::string> SmtpStandIn::transcript() const {
    std::lock_guard<std::mutex> l(mutex_);
    return transcript_;
}

void SmtpStandIn::run() {
    while (!stop_) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Waits without a time limit; the pipe is what ends the wait at shutdown. An interrupted
        // poll just starts over.
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Ten seconds for each read and write: connections are served one after another, and a
        // silent client would otherwise block the next ones and the destructor.
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        serve(fd);
        ::close(fd);
    }
}

void SmtpStandIn::serve(int fd) {
    SSL* ssl = nullptr;
    auto abrirTls = [&] {
        ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
            // OpenSSL's error queue belongs to the thread, and what a failed handshake leaves
            // there would be seen by the next connection.
            ERR_clear_error();
            SSL_free(ssl);
            ssl = nullptr;
            return false;
        }
        return true;
    };
    // With implicit TLS the handshake comes before the greeting; in the other mode the client asks
    // for it with STARTTLS.
    if (options_.implicitTls && !abrirTls()) return;
    std::string buffer;
    auto escrever = [&](const std::string& s) {
        const std::string t = s + "\r\n";
        // `ssl` is looked at on each call, so replies switch to TLS as soon as the handshake is
        // done.
        if (ssl)
            SSL_write(ssl, t.data(), static_cast<int>(t.size()));
        else [[maybe_unused]]
            auto w = ::write(fd, t.data(), t.size());
    };
    auto linha = [&](std::string& out) {
        for (;;) {
            // One read may bring several lines or half of one; what follows the line break stays
            // in `buffer` for the next call.
            const std::size_t e = buffer.find("\r\n");
            if (e != std::string::npos) {
                out = buffer.substr(0, e);
                buffer.erase(0, e + 2);
                return true;
            }
            char b[4096];
            const int n = ssl ? SSL_read(ssl, b, sizeof b) : static_cast<int>(::read(fd, b, sizeof b));
            // The client closing, a timeout and an error all end the dialogue alike.
            if (n <= 0) return false;
            buffer.append(b, static_cast<std::size_t>(n));
        }
    };
    auto anotar = [&](const std::string& s) {
        std::lock_guard<std::mutex> l(mutex_);
        transcript_.push_back(s);
    };
    escrever("220 zovar-smtp ESMTP de testes");
    SmtpMessage atual;
    std::string usuario;
    const bool pedeSenha = !options_.user.empty();
    std::string l;
    while (!stop_ && linha(l)) {
        const std::string cmd = minusculas(l.substr(0, l.find(' ')));
        // Credentials are kept out of the transcript. Lines read inside a command, such as the
        // login answers and the mail's text, don't pass through here either.
        anotar(cmd == "auth" ? "AUTH ..." : l);
        if (cmd == "ehlo" || cmd == "helo") {
            if (cmd == "helo") {
                escrever("250 zovar-smtp");
                continue;
            }
            // "250-" announces that more lines follow and "250 " marks the last, so the SIZE line
            // has to stay at the end.
            escrever("250-zovar-smtp");
            // Offered only while still in clear; after the handshake the client's new EHLO gets a
            // list without it.
            if (!ssl && options_.offersStarttls) escrever("250-STARTTLS");
            if ((ssl || options_.authInClear) && pedeSenha) escrever("250-AUTH PLAIN LOGIN");
            escrever("250-8BITMIME");
            escrever("250 SIZE 52428800");
        } else if (cmd == "starttls") {
            if (!options_.offersStarttls) {
                escrever("502 Comando não reconhecido");
                continue;
            }
            if (ssl) {
                escrever("503 TLS já ativo");
                continue;
            }
            // This reply must leave in clear, before the handshake, because the client waits for
            // it to begin TLS.
            escrever("220 Pronto para TLS");
            // Whatever came in clear after STARTTLS is thrown away, so that it can't pass for a
            // command sent under TLS.
            buffer.clear();
            if (!abrirTls()) return;
            // A login made before TLS doesn't count after it.
            usuario.clear();
        } else if (cmd == "auth") {
            if (!ssl && !options_.authInClear) {
                escrever("538 Autenticação só com TLS");
                continue;
            }
            std::string user, senha;
            const std::string resto = l.size() > 5 ? l.substr(5) : std::string();
            const std::string mec = minusculas(resto.substr(0, resto.find(' ')));
            if (mec == "plain") {
                std::string dados =
                    resto.find(' ') == std::string::npos ? std::string() : resto.substr(resto.find(' ') + 1);
                // The client may send the credentials along with the command or wait for the 334
                // and send them on a line of their own.
                if (dados.empty()) {
                    escrever("334 ");
                    if (!linha(dados)) return;
                }
                const std::string d = deBase64(dados);
                // The decoded text is identity, NUL, user, NUL, password. For "\0u1\0pw" a is 0
                // and b is 3, which gives "u1" and "pw"; the identity in front is ignored.
                const std::size_t a = d.find('\0'), b = d.find('\0', a + 1);
                if (a != std::string::npos && b != std::string::npos) {
                    user = d.substr(a + 1, b - a - 1);
                    senha = d.substr(b + 1);
                }
            } else if (mec == "login") {
                std::string u, s;
                // LOGIN asks twice, for the user and then for the password, each answered by a
                // base64 line.
                escrever("334 VXNlcm5hbWU6");
                if (!linha(u)) return;
                escrever("334 UGFzc3dvcmQ6");
                if (!linha(s)) return;
                user = deBase64(u);
                senha = deBase64(s);
            } else {
                escrever("504 Mecanismo não suportado");
                continue;
            }
            if (user == options_.user && senha == options_.password) {
                usuario = user;
                escrever("235 Autenticado");
            } else {
                escrever("535 Usuário ou senha inválidos");
            }
        } else if (cmd == "mail") {
            if (pedeSenha && usuario.empty()) {
                escrever("530 Autenticação necessária");
                continue;
            }
            // Starts a fresh message, so recipients of an earlier one on this connection don't
            // carry over.
            atual = {};
            const std::size_t a = l.find('<'), b = l.find('>');
            // Only what stands between the angle brackets is kept; parameters after them, such as
            // SIZE, are ignored, and "<>" gives an empty sender.
            atual.from =
                a == std::string::npos || b == std::string::npos ? std::string() : l.substr(a + 1, b - a - 1);
            escrever("250 OK");
        } else if (cmd == "rcpt") {
            const std::size_t a = l.find('<'), b = l.find('>');
            if (a == std::string::npos || b == std::string::npos) {
                escrever("501 Endereço inválido");
                continue;
            }
            atual.to.push_back(l.substr(a + 1, b - a - 1));
            escrever("250 OK");
        } else if (cmd == "data") {
            if (atual.to.empty()) {
                escrever("503 Sem destinatários");
                continue;
            }
            escrever("354 Termine com <CRLF>.<CRLF>");
            std::string corpo, x;
            for (;;) {
                if (!linha(x)) return;
                if (x == ".") break;
                // Undoes the client's dot-stuffing: a text line starting with a dot arrives with
                // one more, so that it isn't taken for the end. "..x" becomes ".x".
                if (!x.empty() && x[0] == '.') x.erase(0, 1);
                // linha() strips the line break, so it is put back to keep the text as sent.
                corpo += x + "\r\n";
            }
            atual.data = corpo;
            atual.overTls = ssl != nullptr;
            atual.user = usuario;
            std::size_t n = 0;
            {
                std::lock_guard<std::mutex> g(mutex_);
                messages_.push_back(atual);
                // The number is taken under the same lock as the insertion. It counts messages
                // across connections, so the first one is saved as 1.eml.
                n = messages_.size();
            }
            if (!options_.folder.empty()) {
                std::ofstream f(options_.folder + "/" + std::to_string(n) + ".eml", std::ios::binary);
                f << corpo;
            }
            // Sent after the message is stored, so a test whose client has seen this reply finds
            // it in messages().
            escrever("250 OK mensagem " + std::to_string(n));
        } else if (cmd == "rset") {
            // Drops the message under way; the login stays.
            atual = {};
            escrever("250 OK");
        } else if (cmd == "noop") {
            escrever("250 OK");
        } else if (cmd == "quit") {
            escrever("221 Até logo");
            break;
        } else {
            escrever("502 Comando não reconhecido");
        }
    }
    if (ssl) {
        // Sends the TLS close notice while the socket is still open; run() closes the descriptor
        // afterwards.
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
}

}  // namespace standin
