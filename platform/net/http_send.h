// HTTP client over libcurl for the services the system calls (payment
// providers): one request at a time on the caller's thread, blocking until
// the answer has come or a time-out has passed.
//
// TLS is always verified: the peer's certificate must chain to a trusted
// authority (the system's store, or the bundle set in CABundle / CAFile) and
// match the host name. There is no switch to turn this off.
//
// Every answer is bounded: its body stops at MaxResponseSize bytes and the
// whole call at Deadline, whatever the peer sends or how slowly; a call
// that overruns either fails with a Portuguese message.
//
// Credentials (basic-authentication password, proxy password, client key
// password) are held scrambled and revealed only while a request runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scrambled_text.h"

namespace zv {

// What the operator reads for a failure of the transport library (a curl
// code): in Portuguese, what failed and what to check. The library's own
// (English) text goes only to the support log (platform/core/support_note.h).
// `tecnico`: the library's text, which tells a client certificate the
// server refused.
std::string FalhaDeTransporte(int codigoCurl, std::string_view tecnico = {});

// The body limit of an answer of a web service (JSON, SOAP, a text file).
inline constexpr std::size_t kLimiteRespostaPadrao = 4u << 20;
// The longest a call may take, connection included, unless set otherwise.
inline constexpr int kPrazoPadraoMs = 120000;

class TZvHTTPSend {
public:
    TZvHTTPSend();
    ~TZvHTTPSend();
    TZvHTTPSend(const TZvHTTPSend&) = delete;
    TZvHTTPSend& operator=(const TZvHTTPSend&) = delete;

    // ---- The request (emptied by Clear) -----------------------------------

    // Body bytes; sent for every method when not empty, and as an empty body
    // for POST, PUT and PATCH.
    std::string Document;
    // Content type of the body; without one no Content-Type is sent.
    std::string MimeType;
    // Header lines, "Name: value" (a missing blank after the colon is fine).
    std::vector<std::string> Headers;
    // HTTP basic authentication: sent when the user name or the password is
    // not empty, in place of any "Authorization" line of Headers.
    std::string UserName;
    void SetPassword(std::string_view password) { password_.Set(password); }
    bool HasPassword() const { return !password_.Empty(); }

    // Body, content type, headers, user name and password, and the last
    // answer. Settings below stay.
    void Clear();

    // ---- Settings ---------------------------------------------------------

    // "1.0", "1.1" (default) or "2".
    std::string Protocol = "1.1";

    // Proxy: host (or a whole "http://host:port" address), port, user and
    // password. No host: no proxy at all (proxy variables of the environment
    // are not used either).
    std::string ProxyHost, ProxyPort, ProxyUser;
    void SetProxyPass(std::string_view password) { proxyPass_.Set(password); }
    std::string ProxyPass() const { return proxyPass_.Get(); }

    // Time-outs in milliseconds; 0 leaves the library's own.
    // Connection (TCP, proxy tunnel and TLS handshake together): the
    // longest of ConnectTimeout, SocksTimeout and TunnelTimeout.
    int ConnectTimeout = 0;
    int SocksTimeout = 0;
    int TunnelTimeout = 0;
    // Once connected: the longest wait without a byte going out (SendTimeout)
    // or coming in (ReadTimeout).
    int ReadTimeout = 90000;
    int SendTimeout = 0;
    // The longest the whole call may take, from the connection to the last
    // byte of the answer, in milliseconds (at least 1).
    int Deadline = kPrazoPadraoMs;
    // The largest answer body taken, in bytes; a longer one fails the call.
    std::size_t MaxResponseSize = kLimiteRespostaPadrao;
    // Only https addresses are called (for services that receive secrets or
    // personal data); an http address fails without any byte going out.
    bool SomenteHttps = false;

    // Trusted authorities: a PEM bundle (bytes) or a PEM file; the system's
    // store when both are empty.
    std::string CABundle;
    std::string CAFile;

    // Client certificate: a PKCS#12 (bytes or file), or a certificate and
    // a private key (each PEM or DER, bytes or file). Bytes win over files,
    // and a PKCS#12 over the pair. The key password opens the PKCS#12 or an
    // encrypted key.
    std::string PFX, PFXFile;
    std::string Certificate, CertificateFile;
    std::string PrivateKey, PrivateKeyFile;
    void SetKeyPassword(std::string_view password) { keyPassword_.Set(password); }
    bool HasKeyPassword() const { return !keyPassword_.Empty(); }
    // Forgets the client certificate, key and key password.
    void ClearClientCertificate();

    // ---- Running a request ------------------------------------------------

    // Sends the request. True when an HTTP answer came, whatever its status.
    // False when none did whole (no connection, TLS failure, time-out, the
    // deadline passed, a body over MaxResponseSize): then
    // ResultCode is 500, ResultString empty, and SockLastError and
    // LastErrorText tell why.
    bool HTTPMethod(const std::string& method, const std::string& url);

    // ---- The answer -------------------------------------------------------

    int ResultCode = 0;
    std::string ResultString;  // status text of the status line
    std::vector<std::string> ResponseHeaders;
    std::string ResponseBody;  // as received (not decompressed)
    int SockLastError = 0;     // the transport library's error code, 0 on success
    std::string LastErrorText;

private:
    TZvScrambledText password_, proxyPass_, keyPassword_;
};

// The value of the first header line of that name (case ignored), trimmed;
// empty when there is none.
std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name);

}  // namespace zv
