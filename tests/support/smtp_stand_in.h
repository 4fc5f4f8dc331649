// A mail server of our own, on loopback, for the tests and for trying the
// program by hand: SMTP that takes STARTTLS (or TLS from the first byte),
// asks for a user and password (AUTH PLAIN or LOGIN, only over TLS unless
// told to be lax) when given one, and keeps every message it takes, in memory and, with a
// folder, as numbered .eml files. The TLS certificate is the test
// authority's loopback certificate (support/https_stand_in.h) unless others
// are given.
//
//   standin::SmtpOptions o;  o.user = "loja"; o.password = "segredo";
//   standin::SmtpStandIn smtp(o);
//   // mail to 127.0.0.1:smtp.port() with STARTTLS, trusting pki().caPem
//   standin::SmtpMessage m = smtp.messages().at(0);
//   for (const standin::MailPart& p : m.attachments()) ...
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

struct SmtpOptions {
    int port = 0;                 // 0: any free port
    bool implicitTls = false;     // TLS from the first byte, no STARTTLS
    std::string user, password;   // empty user: no authentication asked
    bool offersStarttls = true;   // false: an old server that cannot upgrade
    bool authInClear = false;     // true: a lax server taking AUTH without TLS
    std::string certPem, keyPem;  // empty: the test authority's loopback certificate
    std::string folder;           // where each message is also written (N.eml)
};

struct MailPart {
    std::string contentType;
    std::string fileName;  // empty for a text part
    std::string bytes;     // decoded
};

struct SmtpMessage {
    std::string from;
    std::vector<std::string> to;
    std::string data;  // headers and body as received
    bool overTls = false;
    std::string user;  // who authenticated
    // A header of the message ("Subject"), unfolded; empty when absent.
    std::string header(const std::string& name) const;
    // Every leaf part of a MIME message, decoded (base64 or as is).
    std::vector<MailPart> parts() const;
    std::vector<MailPart> attachments() const;
};

class SmtpStandIn {
public:
    explicit SmtpStandIn(SmtpOptions options = {});
    ~SmtpStandIn();
    SmtpStandIn(const SmtpStandIn&) = delete;
    SmtpStandIn& operator=(const SmtpStandIn&) = delete;

    int port() const { return port_; }
    std::vector<SmtpMessage> messages() const;
    // What the clients said, line by line (passwords left out).
    std::vector<std::string> transcript() const;

private:
    void run();
    void serve(int fd);

    SmtpOptions options_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    void* ctx_ = nullptr;  // SSL_CTX
    mutable std::mutex mutex_;
    std::vector<SmtpMessage> messages_;
    std::vector<std::string> transcript_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace standin
