// The security layer's HTTPS transport, over the system's HTTP client
// (TZvHTTPSend): TLS always verified, the issuer's certificate read by this
// layer presented as the client certificate.
#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>

#include <algorithm>
#include <string>

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/dfe_ssl_certificado.h"
#include "platform/core/scrambled_text.h"
#include "platform/core/secret_box.h"
#include "platform/core/text_utils.h"
#include "platform/net/http_send.h"

namespace zv {
namespace {

constexpr const char* kTipoPadrao = "application/soap+xml; charset=utf-8";

// What a transport failure means to the operator.
std::string motivo(int c) {
    // The codes are libcurl's, handed on by the HTTP client through falha. A code without its own
    // text falls to the general one, and the detail falha adds in brackets then says what
    // happened.
    switch (c) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Servidor não encontrado";
        case CURLE_COULDNT_CONNECT:
            return "Não foi possível conectar ao servidor";
        case CURLE_OPERATION_TIMEDOUT:
            return "Tempo de espera esgotado";
        case CURLE_PEER_FAILED_VERIFICATION:
            return "Certificado do servidor não confiável";
        case CURLE_SSL_CACERT_BADFILE:
            return "Arquivo de certificados de autoridade (CA) inválido";
        case CURLE_SSL_CERTPROBLEM:
            return "Certificado digital não aceito";
        // These three share one text because a server that refuses the client certificate may
        // break off during the handshake or only afterwards, when the first bytes are sent or
        // read.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return "Falha na conexão segura com o servidor (certificado digital recusado ou conexão "
                   "interrompida)";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "Endereço não permitido: somente https";
        case CURLE_URL_MALFORMAT:
            return "Endereço inválido";
        case CURLE_GOT_NOTHING:
            return "O servidor não respondeu";
        case CURLE_FILESIZE_EXCEEDED:
            return "Resposta maior que o tamanho permitido";
        default:
            return "Falha na comunicação";
    }
}

// Ignores case on both sides. Pos takes the part sought first, and a result above 0 means it was
// found.
bool contem(std::string_view texto, std::string_view parte) {
    return str::Pos(str::LowerCase(parte), str::LowerCase(texto)) > 0;
}

// The PEM text of what the callback writes into a memory BIO.
// The shortest overall deadline of a call: a slow but steady SEFAZ answers
// well within it.
constexpr int kPrazoMinimoMs = 60000;

// The callback must return 1 on success, as OpenSSL's PEM writers do. Any other result, or a BIO
// that could not be created, gives an empty text and no exception. The bytes belong to the BIO, so
// they are copied before it is freed.
template <class F>
std::string pem(F escrever) {
    BIO* b = BIO_new(BIO_s_mem());
    std::string texto;
    if (b && escrever(b) == 1) {
        char* dados = nullptr;
        const long n = BIO_get_mem_data(b, &dados);
        if (n > 0) texto.assign(dados, static_cast<std::size_t>(n));
    }
    if (b) BIO_free(b);
    return texto;
}

}  // namespace

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                            const std::string& MimeType, const std::string& AuthorizationHeader,
                            bool ValidateReturnCode) {
    // Cleared before anything can throw, so a refused address does not leave the previous call's
    // codes behind.
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    IniciarOpenSSL();

    // Records the code in InternalErrorCode and builds the exception without throwing it; the
    // caller writes the throw. A blank detail leaves out the brackets.
    auto falha = [&](int codigo, const std::string& detalhe) {
        InternalErrorCode = codigo;
        std::string texto = "Erro ao comunicar com o webservice " + URL + ": " + motivo(codigo);
        if (!str::Trim(detalhe).empty()) texto += " (" + str::TrimRight(detalhe) + ")";
        return EZvDFeException(texto);
    };
    // Only https: the envelope and the client certificate never go in clear.
    if (!str::StartsText("https://", str::TrimLeft(URL))) throw falha(CURLE_UNSUPPORTED_PROTOCOL, {});

    TZvHTTPSend http;
    if (UseCertificateHTTP) {
        exigirCertificado();
        const Certificado& c = *FCertificado;
        // The issuer's own certificate has to come first and the chain after it, the order TLS
        // expects. The chain pointer may be null, and then the certificate goes alone.
        http.Certificate = pem([&](BIO* b) { return PEM_write_bio_X509(b, c.cert.get()); });
        if (c.cadeia)
            for (int i = 0; i < sk_X509_num(c.cadeia.get()); ++i)
                http.Certificate +=
                    pem([&](BIO* b) { return PEM_write_bio_X509(b, sk_X509_value(c.cadeia.get(), i)); });
        // With no cipher given the key is written as unencrypted PEM, so the client needs no
        // passphrase. It is dropped again by ClearClientCertificate after the call.
        http.PrivateKey = pem([&](BIO* b) {
            return PEM_write_bio_PrivateKey(b, c.chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    }

    std::string tipo = MimeType.empty() ? std::string(kTipoPadrao) : MimeType;
    // SOAP 1.2 carries the action inside the content type, SOAP 1.1 in a header of its own. With
    // the default type and action X the type ends in charset=utf-8; action="X", while text/xml
    // keeps its type and gains a SOAPAction header.
    if (!SoapAction.empty()) {
        if (contem(tipo, "soap+xml"))
            tipo += "; action=\"" + SoapAction + "\"";
        else
            http.Headers.push_back("SOAPAction: \"" + SoapAction + "\"");
    }
    http.MimeType = tipo;
    if (!AuthorizationHeader.empty()) http.Headers.push_back("Authorization: " + AuthorizationHeader);
    http.Document = ConteudoXML;

    // Zero or a negative TimeOut counts as 5000 ms. The deadline set below is three times the wait
    // but at least 60000: 5000 gives 15000, raised to 60000, and 30000 gives 90000.
    const int espera = TimeOut > 0 ? TimeOut : 5000;
    http.ConnectTimeout = espera;
    http.ReadTimeout = espera;
    http.SendTimeout = espera;
    // The whole exchange is bounded too: a server that trickles its answer
    // cannot hold the issuing past this.
    http.Deadline = std::max(kPrazoMinimoMs, 3 * espera);
    http.CABundle = DadosCA;
    http.CAFile = ArquivoCA;

    // Port, user and password are ignored without a proxy host, and the password is revealed only
    // when there is a user. The clear copy is wiped once the client has been given it.
    if (!ProxyHost.empty()) {
        http.ProxyHost = ProxyHost;
        http.ProxyPort = ProxyPort;
        if (!ProxyUser.empty()) {
            http.ProxyUser = ProxyUser;
            try {
                std::string senha = secret::reveal(ProxyPass);
                http.SetProxyPass(senha);
                WipeText(senha);
            } catch (const secret::Error& e) {
                throw EZvDFeException(std::string("Senha do proxy ilegível: ") + e.what());
            }
        }
    }

    const bool respondeu = http.HTTPMethod("POST", URL);
    // Done before the result is looked at, so that a failed call drops the key as well.
    http.ClearClientCertificate();
    // False means no usable HTTP answer came, and HTTPResultCode stays 0. An error status from the
    // server counts as an answer and is judged below.
    if (!respondeu) throw falha(http.SockLastError, http.LastErrorText);
    HTTPResultCode = http.ResultCode;
    if (ValidateReturnCode && (HTTPResultCode < 200 || HTTPResultCode > 299)) {
        std::string texto = "Erro HTTP " + std::to_string(HTTPResultCode) + " do webservice " + URL;
        const std::string corpo = str::Trim(http.ResponseBody);
        if (!corpo.empty()) texto += "\n" + str::Utf8Copy(corpo, 1, 2000);
        throw EZvDFeException(texto);
    }
    // ResponseBody is a member, not a local variable, so without the explicit move the whole
    // answer would be copied.
    return std::move(http.ResponseBody);
}

}  // namespace zv
