// The security layer's HTTPS transport over libcurl (OpenSSL back end).
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <csignal>
#include <memory>
#include <mutex>
#include <string>

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/dfe_ssl_certificado.h"
#include "platform/core/secret_box.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

constexpr std::size_t kRespostaMaxima = 32u * 1024 * 1024;
constexpr const char* kTipoPadrao = "application/soap+xml; charset=utf-8";

void iniciarTransporte() {
    static std::once_flag uma;
    static CURLcode resultado = CURLE_OK;
    std::call_once(uma, [] {
        IniciarOpenSSL();
        // Writing to a socket the peer has closed raises SIGPIPE, which
        // would end the program: a failed call must be an error instead.
        struct sigaction atual {};
        if (sigaction(SIGPIPE, nullptr, &atual) == 0 && atual.sa_handler == SIG_DFL) {
            struct sigaction ignorar {};
            ignorar.sa_handler = SIG_IGN;
            sigemptyset(&ignorar.sa_mask);
            sigaction(SIGPIPE, &ignorar, nullptr);
        }
        resultado = curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    if (resultado != CURLE_OK)
        throw EZvDFeException(std::string("Falha ao iniciar o transporte HTTPS: ") +
                              curl_easy_strerror(resultado));
}

struct Recepcao {
    std::string corpo;
    bool excedeu = false;
};

std::size_t receber(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
    auto* r = static_cast<Recepcao*>(destino);
    const std::size_t bytes = tamanho * n;
    if (r->corpo.size() + bytes > kRespostaMaxima) {
        r->excedeu = true;
        return 0;  // libcurl stops with CURLE_WRITE_ERROR
    }
    r->corpo.append(dados, bytes);
    return bytes;
}

// Puts the certificate read by the security layer into each TLS context
// libcurl makes, so the PKCS#12 is opened once, by the layer, and its
// password is not handed on.
CURLcode usarCertificado(CURL* /*curl*/, void* sslctx, void* parametro) {
    const auto* c = static_cast<const TDFeSSL::Certificado*>(parametro);
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    if (SSL_CTX_use_certificate(ctx, c->cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, c->chave.get()) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1)
        return CURLE_SSL_CERTPROBLEM;
    if (c->cadeia)
        for (int i = 0; i < sk_X509_num(c->cadeia.get()); ++i)
            if (SSL_CTX_add1_chain_cert(ctx, sk_X509_value(c->cadeia.get(), i)) != 1)
                return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

struct FreeCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct FreeSlist {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What a libcurl failure means to the operator.
std::string motivo(CURLcode c) {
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
        default:
            return "Falha na comunicação";
    }
}

// Case-blind search of a text inside another.
bool contem(std::string_view texto, std::string_view parte) {
    return str::Pos(str::LowerCase(parte), str::LowerCase(texto)) > 0;
}

}  // namespace

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                            const std::string& MimeType, const std::string& AuthorizationHeader,
                            bool ValidateReturnCode) {
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    iniciarTransporte();
    if (UseCertificateHTTP) exigirCertificado();

    std::unique_ptr<CURL, FreeCurl> curl(curl_easy_init());
    if (!curl) throw EZvDFeException("Falha ao iniciar o transporte HTTPS.");
    CURL* h = curl.get();
    char erro[CURL_ERROR_SIZE] = {};
    Recepcao recepcao;

    std::string tipo = MimeType.empty() ? std::string(kTipoPadrao) : MimeType;
    std::unique_ptr<curl_slist, FreeSlist> cabecalhos;
    auto cabecalho = [&](const std::string& linha) {
        cabecalhos.reset(curl_slist_append(cabecalhos.release(), linha.c_str()));
    };
    if (!SoapAction.empty()) {
        if (contem(tipo, "soap+xml"))
            tipo += "; action=\"" + SoapAction + "\"";
        else
            cabecalho("SOAPAction: \"" + SoapAction + "\"");
    }
    cabecalho("Content-Type: " + tipo);
    if (!AuthorizationHeader.empty()) cabecalho("Authorization: " + AuthorizationHeader);
    cabecalho("Expect:");  // no "100-continue" round trip

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_URL, URL.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, ConteudoXML.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ConteudoXML.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receber);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &recepcao);
    const long espera = TimeOut > 0 ? TimeOut : 5000;
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, espera);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, espera);

    // The server's certificate and name are always checked.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_blob ca{};
    if (!DadosCA.empty()) {
        ca.data = DadosCA.data();
        ca.len = DadosCA.size();
        ca.flags = CURL_BLOB_COPY;
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
    } else if (!ArquivoCA.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ArquivoCA.c_str());
    }
    long versao = CURL_SSLVERSION_TLSv1_2;
    switch (SSLType) {
        case LT_all:
            versao = CURL_SSLVERSION_DEFAULT;
            break;
        case LT_TLSv1:
            versao = CURL_SSLVERSION_TLSv1_0;
            break;
        case LT_TLSv1_1:
            versao = CURL_SSLVERSION_TLSv1_1;
            break;
        case LT_TLSv1_3:
            versao = CURL_SSLVERSION_TLSv1_3;
            break;
        default:  // TLS 1.2, and the obsolete SSL versions raised to it
            break;
    }
    curl_easy_setopt(h, CURLOPT_SSLVERSION, versao);
    if (UseCertificateHTTP) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, usarCertificado);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, FCertificado.get());
    }

    std::string senhaProxy;
    if (!ProxyHost.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, ProxyHost.c_str());
        if (!ProxyPort.empty()) curl_easy_setopt(h, CURLOPT_PROXYPORT, str::StrToIntDef(ProxyPort, 0));
        if (!ProxyUser.empty()) {
            try {
                senhaProxy = secret::reveal(ProxyPass);
            } catch (const secret::Error& e) {
                throw EZvDFeException(std::string("Senha do proxy ilegível: ") + e.what());
            }
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, senhaProxy.c_str());
        }
    }

    const CURLcode r = curl_easy_perform(h);
    if (!senhaProxy.empty()) OPENSSL_cleanse(senhaProxy.data(), senhaProxy.size());
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    HTTPResultCode = static_cast<int>(status);
    InternalErrorCode = static_cast<int>(r);

    if (r != CURLE_OK) {
        std::string texto = recepcao.excedeu ? std::string("Resposta maior que o permitido (32 MB)") : motivo(r);
        texto = "Erro ao comunicar com o webservice " + URL + ": " + texto;
        const std::string detalhe = erro[0] ? std::string(erro) : std::string(curl_easy_strerror(r));
        texto += " (" + str::TrimRight(detalhe) + ")";
        throw EZvDFeException(texto);
    }
    if (ValidateReturnCode && (status < 200 || status > 299)) {
        std::string texto = "Erro HTTP " + std::to_string(status) + " do webservice " + URL;
        const std::string corpo = str::Trim(recepcao.corpo);
        if (!corpo.empty()) texto += "\n" + str::Utf8Copy(corpo, 1, 2000);
        throw EZvDFeException(texto);
    }
    return std::move(recepcao.corpo);
}

}  // namespace zv
