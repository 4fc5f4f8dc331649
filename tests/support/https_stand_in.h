// A local stand-in for an HTTPS service, over real sockets on loopback: a
// test authority and certificates made on the spot, a server that records
// every request and answers through a handler (each connection on a thread
// of its own, so a slow answer holds no other), optionally asking for (or
// requiring) a client certificate, and an HTTP CONNECT proxy that records
// what it was asked and tunnels the bytes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace standin {

// Keys and certificates of the tests (EC P-256, made once per program).
struct Pki {
    std::string caPem;                              // the authority the clients trust
    std::string serverCertPem, serverKeyPem;        // 127.0.0.1 and localhost
    std::string elsewhereCertPem;                   // 127.0.0.2 (another machine), the server's key
    std::string wrongNameCertPem, wrongNameKeyPem;  // signed by the authority, for another host
    std::string strangerCertPem, strangerKeyPem;    // 127.0.0.1, signed by an unknown authority
    std::string clientCertPem, clientKeyPem;        // client certificate "CN=zovar-cliente"
    std::string clientCertDer, clientKeyDer;
    std::string clientKeyEncryptedPem;  // the same key under kKeyPassword
    std::string clientPfx;              // certificate and key under kPfxPassword
    std::string otherClientPfx;         // "CN=outro-cliente", under kPfxPassword
};
inline constexpr const char* kKeyPassword = "senha-da-chave";
inline constexpr const char* kPfxPassword = "senha-do-pfx";
const Pki& pki();

struct Request {
    std::string method;
    std::string target;   // path and query as sent
    std::string version;  // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool clientCertificate = false;  // a client certificate was presented
    std::string clientSubject;       // its common name

    // The value of the first header of that name (case ignored); empty when none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    std::string path() const;   // target before "?"
    std::string query() const;  // target after "?"
    // The decoded value of a query parameter; empty when none.
    std::string queryValue(const std::string& name) const;
    // The names of the query parameters, in order.
    std::vector<std::string> queryNames() const;
};

struct Answer {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    bool silent = false;  // never answer: hold the connection until the client gives up
    bool dropped = false;  // never answer: the connection is closed once the request is read
    // >= 0: the status line, the headers and only that many bytes of the
    // body go out, then the connection is held as with `silent` (a transfer
    // that stalls halfway).
    long stallAfter = -1;
    // The body (at least one byte) sent over and over without end, with no
    // length in the head, until the client leaves or the server stops; one
    // byte every `trickleMs` milliseconds when that is above 0, as fast as
    // the client takes it otherwise.
    bool endless = false;
    int trickleMs = 0;
};

enum class ServerCert { good, wrongName, stranger };

struct Options {
    bool tls = true;
    bool requireClientCert = false;
    ServerCert cert = ServerCert::good;
    int port = 0;  // 0: any free port on loopback
    // The server's own certificate and key (PEM); empty: the test authority's
    // certificate of `cert`.
    std::string certPem, keyPem;
};

class Server {
public:
    // clientCaPem: further authorities (PEM) whose client certificates are
    // taken, beside the test authority's.
    explicit Server(Options options = {}, std::string clientCaPem = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:<port>" (or "http://" without TLS).
    std::string url() const;
    // Answers every request; the default answers 200 with "{}".
    void setHandler(std::function<Answer(const Request&)> handler);
    std::vector<Request> requests() const;
    Request last() const;
    std::size_t count() const;
    void clear();
    // While down, every connection is closed as soon as it is taken, before
    // any byte is exchanged.
    void setDown(bool down) { down_ = down; }
    bool down() const { return down_; }
    // True once the server is being stopped (a handler that waits stops waiting).
    bool stopping() const { return stop_; }

private:
    void run();
    void serve(int fd);

    Options options_;
    std::string clientCaPem_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    void* ctx_ = nullptr;  // SSL_CTX
    mutable std::mutex mutex_;
    std::function<Answer(const Request&)> handler_;
    std::vector<Request> requests_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> down_{false};
    std::thread thread_;
    // One per connection taken, with its end flag (run's thread only): the
    // ended ones are joined as new ones come.
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> connections_;
};

// An HTTP proxy that takes CONNECT requests: it records the request line
// and its headers, answers 200 (or 407 when a password is required and not
// given) and tunnels the bytes to the target.
class ConnectProxy {
public:
    // requiredAuth: the expected "Proxy-Authorization" value; empty: none asked.
    explicit ConnectProxy(std::string requiredAuth = {});
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    int port() const { return port_; }
    std::vector<Request> requests() const;

private:
    void run();
    void tunnel(int client);

    std::string requiredAuth_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port on loopback where nothing listens.
int closedPort();

}  // namespace standin
