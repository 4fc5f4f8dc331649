/*
 * Sends one HTTP request per call through libcurl and collects the status, headers and body in the
 * object's own fields. HTTPMethod sets up a fresh handle from those fields, runs it on the
 * caller's thread, and three callbacks fill in the answer and enforce the size and time limits.
 * The callbacks and HTTPMethod share a Transferencia, whose flags tell afterwards which limit
 * stopped the call. Failures end in one of two ways: a text written here for a known cause, or
 * FalhaDeTransporte's translation of the library's code.
 */
#include "platform/net/http_send.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/core/base64.h"
#include "platform/core/openssl_utils.h"
#include "platform/core/support_note.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Run by the constructor, so the process-wide set-up is over before a handle is made. A second
// thread arriving meanwhile waits in call_once until the first has finished.
void iniciarUmaVez() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A peer closing a TLS connection must not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        CarregarProvedoresOpenSSL();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

using Clock = std::chrono::steady_clock;

// State of one call, living on HTTPMethod's stack and reached by the callbacks through their user
// pointer. `corpo` and `cabecalhos` point at the object's own response fields. The flags are
// needed because libcurl reports a stop by a callback only with a general code.
struct Transferencia {
    CURL* curl = nullptr;
    std::string* corpo = nullptr;
    std::vector<std::string>* cabecalhos = nullptr;
    std::string statusTexto;
    // Longest waits without traffic, measured once the connection is up.
    int esperaLeitura = 0, esperaEnvio = 0;
    bool conectado = false;
    curl_off_t recebido = -1, enviado = -1;
    Clock::time_point ultimoTrafego;
    bool esgotado = false;
    std::size_t limite = 0;
    bool excedeu = false;
    Clock::time_point prazo;
    bool prazoVencido = false;
};

// Takes a block whole or not at all. `corpo` starts empty and never passes `limite`, so the
// subtraction cannot wrap: with a limit of 100 and 90 bytes held, 10 more are taken and 11 stop
// the transfer.
std::size_t escreverCorpo(char* ptr, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transferencia*>(user);
    const std::size_t bytes = size * n;
    if (bytes > t->limite - t->corpo->size()) {
        // Returning less than given stops the transfer.
        t->excedeu = true;
        return 0;
    }
    t->corpo->append(ptr, bytes);
    return bytes;
}

// Called by libcurl once per header line; the text is not NUL-terminated, hence the explicit
// length.
std::size_t escreverCabecalho(char* ptr, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transferencia*>(user);
    std::string linha(ptr, size * n);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.pop_back();
    if (str::StartsStr("HTTP/", linha)) {
        // A new status line (after "100 Continue", say) starts the answer over.
        t->cabecalhos->clear();
        const std::size_t a = linha.find(' ');
        // The reason phrase starts after the second blank: "HTTP/1.1 404 Not Found" has them at 8
        // and 12 and gives "Not Found". "HTTP/2 200" has one blank and gives an empty text.
        const std::size_t b = a == std::string::npos ? std::string::npos : linha.find(' ', a + 1);
        t->statusTexto = b == std::string::npos ? std::string() : str::Trim(linha.substr(b + 1));
    } else if (!linha.empty()) {
        t->cabecalhos->push_back(linha);
    }
    // The full count, line break included; any other number would make libcurl end the transfer.
    return size * n;
}

// Called by libcurl again and again during the transfer, also while nothing moves; a non-zero
// return ends it. The deadline is tested first and holds in every phase. The silence limits start
// only when the link is up, and each change in the byte counters restarts them.
int progresso(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transferencia*>(user);
    const auto agora = Clock::now();
    if (agora >= t->prazo) {
        t->prazoVencido = true;
        return 1;
    }
    if (!t->conectado) {
        // The connection limit covers the way up to here; for https the
        // TLS handshake must be over too.
        curl_off_t appconnect = 0, connect = 0;
        // Both times stay 0 until their step is complete, which is how the end of the connection
        // phase is recognised.
        curl_easy_getinfo(t->curl, CURLINFO_APPCONNECT_TIME_T, &appconnect);
        curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connect);
        char* url = nullptr;
        curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &url);
        const bool https = url && str::StartsText("https:", url);
        if (!((https && appconnect > 0) || (!https && connect > 0))) return 0;
        t->conectado = true;
        // Silence is counted from here, so a slow connection does not use up the read or send
        // limit.
        t->ultimoTrafego = agora;
        t->recebido = dlnow;
        t->enviado = ulnow;
        return 0;
    }
    if (dlnow != t->recebido || ulnow != t->enviado) {
        t->recebido = dlnow;
        t->enviado = ulnow;
        t->ultimoTrafego = agora;
        return 0;
    }
    // While the body is going out the send limit applies, then the read limit.
    const bool enviando = ultotal > 0 && ulnow < ultotal;
    // With 400 of 1000 bytes sent the send limit applies; at 1000 of 1000 the read limit does.
    // Without a send limit the read limit covers both, and a chosen limit of 0 or less means no
    // silence check.
    const int limite = enviando && t->esperaEnvio > 0 ? t->esperaEnvio : t->esperaLeitura;
    if (limite > 0 && agora - t->ultimoTrafego > std::chrono::milliseconds(limite)) {
        t->esgotado = true;
        return 1;
    }
    return 0;
}

// `ok` tells a file that cannot be opened from an empty one: both give an empty text, but only the
// first sets it to false.
std::string lerArquivo(const std::string& nome, bool& ok) {
    std::ifstream f(nome, std::ios::binary);
    ok = static_cast<bool>(f);
    if (!ok) return {};
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool nomeDoCabecalho(std::string_view linha, std::string_view nome) {
    const std::size_t c = linha.find(':');
    if (c == std::string_view::npos) return false;
    return str::SameText(str::Trim(linha.substr(0, c)), nome);
}

// Owns the header list. curl_slist_append copies each text, so a caller may wipe or drop its own
// string after add(), but libcurl uses the list itself, which must outlive the transfer.
struct Lista {
    curl_slist* l = nullptr;
    ~Lista() { curl_slist_free_all(l); }
    void add(const std::string& s) { l = curl_slist_append(l, s.c_str()); }
};

}  // namespace

// What the operator reads for a failure of the transport library; the
// library's own (English) text goes only to the support log.
std::string FalhaDeTransporte(int codigo, std::string_view tecnico) {
    const auto rc = static_cast<CURLcode>(codigo);
    // The server's TLS alert refused the client's certificate (or asked for
    // one): told as such whatever step of the link it came at.
    const auto tem = [&](const char* parte) {
        return str::LowerCase(std::string(tecnico)).find(parte) != std::string::npos;
    };
    // Tested before the switch because these codes also stand for plain link failures. Under TLS
    // 1.3 a server may refuse the client's certificate after the client's side of the handshake is
    // over, so "alert unknown ca" can arrive as a receive error and would otherwise read as a
    // broken connection.
    if ((rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_SSL_CONNECT_ERROR) && tem("alert") &&
        (tem("certificate") || tem("unknown ca") || tem("access denied")))
        return "O servidor recusou o certificado do cliente (alerta da conexão segura)";
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Endereço do servidor não encontrado; verifique o endereço e a rede";
        case CURLE_COULDNT_CONNECT:
            return "O servidor não aceitou a conexão; verifique o endereço, a porta e a rede";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return "O certificado do servidor não foi reconhecido como confiável";
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CLIENTCERT:
            return "O certificado do cliente não pôde ser usado ou foi recusado";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return "Falha na conexão segura (TLS) com o servidor";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return "A conexão com o servidor foi interrompida";
        case CURLE_GOT_NOTHING:
            return "Nenhuma resposta do servidor";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_OUT_OF_MEMORY:
            return "O servidor respondeu algo que não é uma resposta HTTP aceitável";
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "Endereço do servidor inválido";
        case CURLE_LOGIN_DENIED:
        case CURLE_AUTH_ERROR:
            return "O servidor (ou o proxy) recusou a autenticação";
        default:
            return "Falha na comunicação com o servidor (código " + std::to_string(codigo) + ")";
    }
}


// The first matching header wins. The value starts after the first colon, so "Host: a:80" gives
// "a:80". A missing header and one with no value both give an empty text.
std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name) {
    for (const std::string& h : headers)
        if (nomeDoCabecalho(h, name)) return str::Trim(std::string_view(h).substr(h.find(':') + 1));
    return {};
}

TZvHTTPSend::TZvHTTPSend() { iniciarUmaVez(); }
TZvHTTPSend::~TZvHTTPSend() { ClearClientCertificate(); }

// Resets the request and the answer for another call. The client certificate, the proxy, the
// time-outs and the TLS settings stay as they are.
void TZvHTTPSend::Clear() {
    WipeText(Document);
    MimeType.clear();
    Headers.clear();
    UserName.clear();
    password_.Clear();
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    ResponseBody.clear();
    SockLastError = 0;
    LastErrorText.clear();
}

// Separate from Clear() so that a certificate can serve several requests; the destructor calls it
// too.
void TZvHTTPSend::ClearClientCertificate() {
    WipeText(PFX);
    PFXFile.clear();
    Certificate.clear();
    CertificateFile.clear();
    WipeText(PrivateKey);
    PrivateKeyFile.clear();
    keyPassword_.Clear();
}

// Returns true for whatever HTTP status the server answered, 404 and 500 included. False means
// there is no usable answer: ResultCode is then 500 as well, so the return value or SockLastError
// tells the two cases apart.
bool TZvHTTPSend::HTTPMethod(const std::string& method, const std::string& url) {
    // The answer fields must be empty before the transfer, since the callbacks append to them and
    // the size limit counts what they hold.
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    ResponseBody.clear();
    SockLastError = 0;
    LastErrorText.clear();

    // The single way out for a failure; it also drops headers and body that had already come in,
    // so no partial answer is left to be read.
    const auto semResposta = [&](int codigo, const std::string& texto) {
        ResultCode = 500;
        ResultString.clear();
        ResponseHeaders.clear();
        ResponseBody.clear();
        SockLastError = codigo;
        LastErrorText = texto;
        return false;
    };

    if (SomenteHttps && !str::StartsText("https://", str::TrimLeft(url)))
        return semResposta(CURLE_UNSUPPORTED_PROTOCOL, "Este serviço só aceita endereços https://: " + url);

    // Client certificate material: files are read here, so a missing file
    // is told as such and nothing goes out.
    std::string pfx = PFX, cert = Certificate, key = PrivateKey;
    bool ok = true;
    if (pfx.empty() && !PFXFile.empty()) {
        pfx = lerArquivo(PFXFile, ok);
        if (!ok) return semResposta(CURLE_READ_ERROR, "Arquivo não encontrado: " + PFXFile);
    }
    // A PFX holds both certificate and key, so the separate pair is looked at only without one.
    // Material in memory goes before a file name.
    if (pfx.empty()) {
        if (cert.empty() && !CertificateFile.empty()) {
            cert = lerArquivo(CertificateFile, ok);
            if (!ok) return semResposta(CURLE_READ_ERROR, "Arquivo não encontrado: " + CertificateFile);
        }
        if (key.empty() && !PrivateKeyFile.empty()) {
            key = lerArquivo(PrivateKeyFile, ok);
            if (!ok) return semResposta(CURLE_READ_ERROR, "Arquivo não encontrado: " + PrivateKeyFile);
        }
    }

    CURL* curl = curl_easy_init();
    if (!curl) return semResposta(CURLE_FAILED_INIT, "Falha ao iniciar o cliente HTTP");
    // Frees the handle on each return from here on.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> guarda(curl, curl_easy_cleanup);

    Transferencia t;
    t.curl = curl;
    t.corpo = &ResponseBody;
    t.cabecalhos = &ResponseHeaders;
    t.esperaLeitura = ReadTimeout;
    t.esperaEnvio = SendTimeout;
    t.limite = MaxResponseSize;
    // At least 1 ms, because libcurl takes a time-out of 0 as no limit at all.
    const int prazo = std::max(Deadline, 1);
    t.prazo = Clock::now() + std::chrono::milliseconds(prazo);

    char erro[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A redirect is handed to the caller as a 3xx answer, so the address checked above is the only
    // one contacted for the request.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, escreverCorpo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, escreverCabecalho);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    // Keeps a proxy's reply to CONNECT out of escreverCabecalho, so the collected headers are the
    // server's.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Without this libcurl would not call `progresso`, and the silence limits would have no
    // effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    // Protocol version.
    long versao = CURL_HTTP_VERSION_1_1;
    // "2" asks for HTTP/2 on https only, with a fall back to 1.1; a value not listed here means
    // 1.1.
    if (Protocol == "1.0") versao = CURL_HTTP_VERSION_1_0;
    else if (Protocol == "2" || Protocol == "2.0") versao = CURL_HTTP_VERSION_2TLS;
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, versao);

    // Method and body.
    const std::string metodo = str::UpperCase(method);
    const bool comCorpo = !Document.empty() || metodo == "POST" || metodo == "PUT" || metodo == "PATCH";
    if (metodo == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (comCorpo) {
        // The explicit size lets the body hold NUL bytes and be empty. libcurl does not copy it,
        // so Document must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Document.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Document.data());
    }
    // Setting a body turns the request into a POST, so other methods need their name put back:
    // PUT, or a GET with a Document. DELETE without a body is a plain request under another name.
    // HEAD relies on NOBODY alone.
    if (metodo != "GET" && metodo != "HEAD" && !(metodo == "POST" && comCorpo))
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo.c_str());
    else if (metodo == "GET" && comCorpo)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");

    // Headers.
    Lista cabecalhos;
    const bool basica = !UserName.empty() || HasPassword();
    bool temTipo = false;
    for (const std::string& h : Headers) {
        // An Authorization line given by the caller gives way to the one built below, so two are
        // not sent.
        if (basica && nomeDoCabecalho(h, "Authorization")) continue;
        if (nomeDoCabecalho(h, "Content-Type")) temTipo = true;
        cabecalhos.add(h);
    }
    // A name with nothing after the colon tells libcurl to leave out the form type it would add to
    // a POST by itself.
    if (!temTipo) cabecalhos.add(MimeType.empty() ? "Content-Type:" : "Content-Type: " + MimeType);
    if (basica) {
        std::string credencial = UserName + ":" + password_.Get();
        std::string linha = "Authorization: Basic " +
                            base64Encode(reinterpret_cast<const unsigned char*>(credencial.data()), credencial.size());
        cabecalhos.add(linha);
        WipeText(credencial);
        WipeText(linha);
    }
    // Removes the "Expect: 100-continue" header, with which libcurl would hold back a large body
    // while waiting for the server's go-ahead.
    cabecalhos.add("Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos.l);

    // Proxy (never the environment's).
    std::string proxy;
    if (!str::Trim(ProxyHost).empty()) {
        proxy = str::Trim(ProxyHost);
        if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
        if (!str::Trim(ProxyPort).empty()) proxy += ":" + str::Trim(ProxyPort);
    }
    // Set even when empty: an empty text turns proxies off, while leaving the option out would let
    // the environment variables decide.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    std::string proxySenha;
    if (!proxy.empty() && (!ProxyUser.empty() || !proxyPass_.Empty())) {
        proxySenha = proxyPass_.Get();
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxySenha.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    }

    // Time-outs: the connection's, and the whole call's (the library's own
    // limit backs up the progress check above).
    const int conexao = std::max({ConnectTimeout, SocksTimeout, TunnelTimeout});
    // The longest of the three limits, cut to the deadline: 5000, 0 and 15000 with a deadline of
    // 8000 give 8000.
    if (conexao > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(conexao, prazo)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(prazo));
    // Only the answer itself is taken: no decoding by the library (a
    // compressed body is inflated, within its own limit, by the caller).
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
    // curl_off_t is signed, so a huge MaxResponseSize is capped first or it would turn negative in
    // the cast.
    const auto maiorTamanho = static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max());
    // Refuses an answer whose announced length is too large; escreverCorpo counts the bytes of one
    // that announces none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min(MaxResponseSize, maiorTamanho)));

    // TLS: always verified.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 also demands that the certificate be issued for the host in the address.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_blob ca{};
    // A bundle in memory goes before CAFile; with neither, libcurl's default authorities apply.
    // NOCOPY means CABundle must not change during the call.
    if (!CABundle.empty()) {
        ca.data = CABundle.data();
        ca.len = CABundle.size();
        ca.flags = CURL_BLOB_NOCOPY;
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    } else if (!CAFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, CAFile.c_str());
    }
    std::string senhaChave;
    curl_blob certBlob{}, keyBlob{};
    if (!pfx.empty()) {
        // Not copied by libcurl: `pfx`, and `cert` and `key` below, must stay intact until
        // curl_easy_perform returns.
        certBlob = {pfx.data(), pfx.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &certBlob);
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "P12");
    } else {
        if (!cert.empty()) {
            certBlob = {cert.data(), cert.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &certBlob);
            curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, TZvOpenSSLUtils::IsPEM(cert) ? "PEM" : "DER");
        }
        if (!key.empty()) {
            keyBlob = {key.data(), key.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &keyBlob);
            curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, TZvOpenSSLUtils::IsPEM(key) ? "PEM" : "DER");
        }
    }
    // One password serves both forms, the PFX and the separate key.
    if (!keyPassword_.Empty()) {
        senhaChave = keyPassword_.Get();
        curl_easy_setopt(curl, CURLOPT_KEYPASSWD, senhaChave.c_str());
    }

    const CURLcode rc = curl_easy_perform(curl);

    // Done right after the transfer, when libcurl no longer needs the blobs, and before the result
    // is examined, so the error returns below pass here too.
    WipeText(senhaChave);
    WipeText(proxySenha);
    WipeText(pfx);
    WipeText(key);

    if (rc != CURLE_OK) {
        // Our own limits are tested before the library's code, which would only say that a
        // callback stopped the transfer. In the deadline text milliseconds are rounded up: 8000
        // gives "8 s", 8500 gives "9 s".
        if (t.excedeu || rc == CURLE_FILESIZE_EXCEEDED)
            return semResposta(CURLE_FILESIZE_EXCEEDED, "A resposta do servidor passou do tamanho permitido (" +
                                                            std::to_string(MaxResponseSize) + " bytes)");
        // libcurl's own time-out backs the deadline and counts from a moment
        // later than ours, in whole milliseconds of its own clock: one that
        // ends within a few milliseconds of the deadline is the deadline.
        if (t.prazoVencido || (rc == CURLE_OPERATION_TIMEDOUT && !t.esgotado &&
                               Clock::now() + std::chrono::milliseconds(20) >= t.prazo))
            return semResposta(CURLE_OPERATION_TIMEDOUT, "Prazo da comunicação esgotado (" +
                                                             std::to_string((prazo + 999) / 1000) + " s)");
        if (t.esgotado) return semResposta(CURLE_OPERATION_TIMEDOUT, "Tempo de espera esgotado");
        // The buffer holds the detailed message when libcurl wrote one; otherwise the general text
        // for the code is used.
        std::string tecnico = erro[0] ? std::string(erro) : std::string(curl_easy_strerror(rc));
        if (tecnico.size() > 1000) tecnico.resize(1000);
        supportNote("http: " + str::TrimRight(tecnico) + " (" + std::to_string(static_cast<int>(rc)) + ")");
        return semResposta(static_cast<int>(rc), FalhaDeTransporte(static_cast<int>(rc), tecnico));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A transfer can end without an error and still carry no HTTP status; that counts as no
    // answer.
    if (status == 0) return semResposta(CURLE_GOT_NOTHING, "Nenhuma resposta do servidor");
    ResultCode = static_cast<int>(status);
    ResultString = t.statusTexto;
    return true;
}

}  // namespace zv
