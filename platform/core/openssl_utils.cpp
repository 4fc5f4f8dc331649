/*
 * Wraps OpenSSL around one current key and one current certificate, which the load methods replace
 * and the export, subject and request methods read. Loaders parse into local pointers and hand
 * them to the state after success, so a failed load leaves the earlier key and certificate usable.
 * Failures inside OpenSSL go through falhar, which turns its error queue into an exception; that
 * is why many methods clear the queue first. The constructor makes sure the providers are loaded
 * before an object is used. PEM conversion and the HMAC work on their arguments and do not touch
 * that state.
 */
#include "platform/core/openssl_utils.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/core/base64.h"
#include "platform/core/scrambled_text.h"

namespace zv {

// The key and certificate owners live in TZvOpenSSLUtils's own data, so they
// are not file-local.
struct OpenSslKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct OpenSslX509Free {
    void operator()(X509* x) const { X509_free(x); }
};

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslKeyFree>;
using X509Ptr = std::unique_ptr<X509, OpenSslX509Free>;

// The message followed by OpenSSL's reason for the last failure.
[[noreturn]] void falhar(const std::string& message) {
    std::string reason;
    unsigned long e = 0;
    // Reading the queue also empties it, from the oldest entry to the newest, so nothing stays
    // behind to be reported with a later failure.
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        reason = buf;  // the last one is the outermost
    }
    throw EZvOpenSSLException(reason.empty() ? message : message + " (" + reason + ")");
}

// The BIO reads straight from the caller's bytes without copying them, so they must outlive it.
BioPtr memoria(std::string_view bytes) {
    BioPtr b(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!b) falhar("Falha ao alocar memória");
    return b;
}

std::string textoDe(BIO* b) {
    char* data = nullptr;
    // The pointer belongs to the BIO, so the bytes are copied into a string before the caller
    // frees it. The length is explicit because the data has no terminator.
    const long n = BIO_get_mem_data(b, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

std::string lerArquivo(const std::string& fileName) {
    // Binary mode keeps DER and PFX bytes from being altered by line-end translation.
    std::ifstream f(fileName, std::ios::binary);
    if (!f) throw EZvOpenSSLException("Arquivo não encontrado: " + fileName);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Password callback of the PEM readers: the password handed over in u.
int senhaPem(char* buf, int size, int /*rwflag*/, void* u) {
    const auto* senha = static_cast<const std::string*>(u);
    // OpenSSL gives a buffer of fixed size, so at most that many bytes are copied. The returned
    // count is the password length; no terminator is needed.
    const int n = std::min<int>(size, static_cast<int>(senha->size()));
    std::copy_n(senha->data(), n, buf);
    return n;
}

}  // namespace

void CarregarProvedoresOpenSSL() {
    // Runs once per process, even when several threads construct objects at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        // Older PFX files may use ciphers such as RC2 that OpenSSL 3 keeps in the legacy provider.
        // Loading a provider explicitly turns off the automatic loading of the default one, so
        // that one is loaded by name as well.
        static OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
        static OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
        // The legacy provider may not be installed. That is not treated as an error here, and its
        // entry must not show up as the reason of a later failure.
        ERR_clear_error();
        // Handed back at exit, before the library's own clean-up runs (it was
        // registered earlier, so it runs later): a loaded provider keeps a
        // library context of its own that nothing else frees.
        std::atexit([] {
            if (legado) OSSL_PROVIDER_unload(legado);
            if (padrao) OSSL_PROVIDER_unload(padrao);
            legado = padrao = nullptr;
        });
    });
}

struct TZvOpenSSLUtils::Impl {
    KeyPtr key;
    // An EVP_PKEY has the same type with or without its private half, so this flag records which
    // kind was loaded. It must be set together with key.
    bool privada = false;
    X509Ptr cert;
};

TZvOpenSSLUtils::TZvOpenSSLUtils() : d_(std::make_unique<Impl>()) { CarregarProvedoresOpenSSL(); }
// Defined here, where Impl is complete, because the unique_ptr needs the full type to delete it.
TZvOpenSSLUtils::~TZvOpenSSLUtils() = default;

void TZvOpenSSLUtils::Clear() {
    d_->key.reset();
    d_->privada = false;
    d_->cert.reset();
}

// After LoadPublicKeyFromText this is false while HasKey is true, which makes PrivateKeyAsPEM and
// CreateCSR refuse the key.
bool TZvOpenSSLUtils::HasPrivateKey() const { return d_->key && d_->privada; }
bool TZvOpenSSLUtils::HasKey() const { return d_->key != nullptr; }
bool TZvOpenSSLUtils::HasCertificate() const { return d_->cert != nullptr; }

// The marker may stand anywhere, so a PEM file with descriptive text before its first block is
// still recognised.
bool TZvOpenSSLUtils::IsPEM(std::string_view text) { return text.find("-----BEGIN ") != std::string_view::npos; }

// Decodes the first PEM block and ignores later ones. Text with no block, an incomplete block or
// bad base64 comes back unchanged, so DER input passes through. Nothing is decrypted: the bytes of
// an encrypted key stay encrypted.
std::string TZvOpenSSLUtils::PEMToDER(std::string_view text) {
    const std::size_t begin = text.find("-----BEGIN ");
    if (begin == std::string_view::npos) return std::string(text);
    // The base64 starts on the line after the BEGIN marker, so the label itself is not decoded.
    std::size_t start = text.find('\n', begin);
    const std::size_t end = text.find("-----END ", begin);
    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        return std::string(text);
    std::string b64;
    bool cabecalho = false;  // "Proc-Type:" lines of old encrypted keys
    for (std::size_t i = start + 1; i < end;) {
        std::size_t eol = text.find('\n', i);
        // The last line is cut at the END marker, even when no line break comes before it.
        if (eol == std::string_view::npos || eol > end) eol = end;
        std::string_view line = text.substr(i, eol - i);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        // A colon is not a base64 character, so a line holding one is a header and is left out,
        // along with the blank line that closes the headers.
        if (line.find(':') != std::string_view::npos) {
            cabecalho = true;
        } else if (!(cabecalho && line.empty())) {
            b64.append(line);
        }
        i = eol + 1;
    }
    const auto der = base64Decode(b64);
    if (!der) return std::string(text);
    return std::string(der->begin(), der->end());
}

void TZvOpenSSLUtils::LoadPFXFromFile(const std::string& fileName, std::string_view password) {
    std::string bytes = lerArquivo(fileName);
    LoadPFXFromBytes(bytes, password);
    WipeText(bytes);
}

void TZvOpenSSLUtils::LoadPFXFromBytes(std::string_view pfx, std::string_view password) {
    ERR_clear_error();
    auto bio = memoria(pfx);
    PKCS12* p12 = d2i_PKCS12_bio(bio.get(), nullptr);
    if (!p12) falhar("Arquivo PFX inválido");
    // The copy supplies the terminating zero that PKCS12_parse expects, which a string_view does
    // not promise.
    std::string senha(password);
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    // The last argument is null, so further certificates of the chain in the file are not
    // returned.
    const int ok = PKCS12_parse(p12, senha.c_str(), &key, &cert, nullptr);
    // The password copy and the PKCS12 object are released before the result is checked, because
    // falhar throws and would skip them.
    WipeText(senha);
    PKCS12_free(p12);
    if (!ok) falhar("Não foi possível abrir o certificado PFX (senha incorreta ou arquivo danificado)");
    d_->key.reset(key);
    // A PFX may hold a certificate without a key. Parsing then succeeds with a null key, and both
    // earlier values are still replaced.
    d_->privada = key != nullptr;
    d_->cert.reset(cert);
}

void TZvOpenSSLUtils::LoadPrivateKeyFromFile(const std::string& fileName, std::string_view password) {
    std::string bytes = lerArquivo(fileName);
    LoadPrivateKeyFromText(bytes, password);
    WipeText(bytes);
}

// PEM is read directly. For DER, a plain key is tried first and then an encrypted PKCS#8 one,
// which uses the password. A loaded certificate is left as it was.
void TZvOpenSSLUtils::LoadPrivateKeyFromText(std::string_view keyText, std::string_view password) {
    ERR_clear_error();
    std::string senha(password);
    EVP_PKEY* key = nullptr;
    if (IsPEM(keyText)) {
        auto bio = memoria(keyText);
        key = PEM_read_bio_PrivateKey(bio.get(), nullptr, senhaPem, &senha);
    } else {
        auto bio = memoria(keyText);
        key = d2i_PrivateKey_bio(bio.get(), nullptr);
        if (!key) {
            // The first attempt has consumed its BIO, so the second needs a new one over the same
            // bytes.
            auto bio2 = memoria(keyText);
            key = d2i_PKCS8PrivateKey_bio(bio2.get(), nullptr, senhaPem, &senha);
        }
    }
    WipeText(senha);
    if (!key) falhar("Chave privada inválida");
    d_->key.reset(key);
    d_->privada = true;
}

// Expects the general public key form ("BEGIN PUBLIC KEY" in PEM). It takes the place of the
// current key, so a private key loaded earlier is gone afterwards.
void TZvOpenSSLUtils::LoadPublicKeyFromText(std::string_view keyText) {
    ERR_clear_error();
    auto bio = memoria(keyText);
    EVP_PKEY* key = IsPEM(keyText) ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)
                                   : d2i_PUBKEY_bio(bio.get(), nullptr);
    if (!key) falhar("Chave pública inválida");
    d_->key.reset(key);
    d_->privada = false;
}

void TZvOpenSSLUtils::LoadCertificateFromFile(const std::string& fileName) {
    LoadCertificateFromText(lerArquivo(fileName));
}

// The key stays untouched, so a key and its certificate can be loaded from separate texts in
// either order.
void TZvOpenSSLUtils::LoadCertificateFromText(std::string_view certText) {
    ERR_clear_error();
    auto bio = memoria(certText);
    X509* cert = IsPEM(certText) ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)
                                 : d2i_X509_bio(bio.get(), nullptr);
    if (!cert) falhar("Certificado inválido");
    d_->cert.reset(cert);
}

void TZvOpenSSLUtils::GenerateKeyPair(int bits, unsigned long exponent) {
    ERR_clear_error();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    BIGNUM* e = BN_new();
    EVP_PKEY* key = nullptr;
    // The chain stops at the first step that fails, so a null ctx or e is not used further. The
    // exponent is copied by the set1 call, so e is still ours to free.
    const bool ok = ctx && e && BN_set_word(e, exponent) == 1 && EVP_PKEY_keygen_init(ctx) > 0 &&
                    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 &&
                    EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e) > 0 && EVP_PKEY_keygen(ctx, &key) > 0;
    // Both are freed before the check, as falhar does not return; these calls accept null.
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
    if (!ok) falhar("Falha ao gerar o par de chaves RSA");
    d_->key.reset(key);
    d_->privada = true;
}

std::string TZvOpenSSLUtils::PrivateKeyAsPEM(std::string_view password) const {
    if (!HasPrivateKey()) throw EZvOpenSSLException("Chave privada não carregada");
    ERR_clear_error();
    BioPtr bio(BIO_new(BIO_s_mem()));
    std::string senha(password);
    // An empty password writes the key unencrypted ("BEGIN PRIVATE KEY"); otherwise it is
    // encrypted with AES-256 ("BEGIN ENCRYPTED PRIVATE KEY").
    const EVP_CIPHER* cipher = senha.empty() ? nullptr : EVP_aes_256_cbc();
    const int ok = PEM_write_bio_PKCS8PrivateKey(bio.get(), d_->key.get(), cipher,
                                                 senha.empty() ? nullptr : senha.data(),
                                                 static_cast<int>(senha.size()), nullptr, nullptr);
    WipeText(senha);
    if (!ok) falhar("Falha ao exportar a chave privada");
    return textoDe(bio.get());
}

// Works with a private key too, since it carries the public half; just that half is written.
std::string TZvOpenSSLUtils::PublicKeyAsPEM() const {
    if (!HasKey()) throw EZvOpenSSLException("Chave não carregada");
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PUBKEY(bio.get(), d_->key.get())) falhar("Falha ao exportar a chave pública");
    return textoDe(bio.get());
}

std::string TZvOpenSSLUtils::CertificateAsPEM() const {
    if (!HasCertificate()) throw EZvOpenSSLException("Certificado não carregado");
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(bio.get(), d_->cert.get())) falhar("Falha ao exportar o certificado");
    return textoDe(bio.get());
}

std::string TZvOpenSSLUtils::CertificateSubject() const {
    // Without a certificate this gives an empty text, while CertificateAsPEM raises.
    if (!HasCertificate()) return {};
    BioPtr bio(BIO_new(BIO_s_mem()));
    // One line such as "C = BR, CN = Name". Removing the ESC_MSB flag leaves accented letters as
    // UTF-8: "ã" stays itself instead of becoming "\C3\A3".
    X509_NAME_print_ex(bio.get(), X509_get_subject_name(d_->cert.get()), 0,
                       XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    return textoDe(bio.get());
}

std::string TZvOpenSSLUtils::CreateCSR(const TZvCSRSubject& subject, std::string_view digest) const {
    if (!HasPrivateKey()) throw EZvOpenSSLException("Chave privada não carregada");
    ERR_clear_error();
    const EVP_MD* md = EVP_get_digestbyname(std::string(digest).c_str());
    if (!md) throw EZvOpenSSLException("Algoritmo de resumo desconhecido: " + std::string(digest));
    X509_REQ* req = X509_REQ_new();
    if (!req) falhar("Falha ao criar a requisição de certificado");
    // Frees the request on each way out, including the exceptions raised by falhar below.
    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> guard(req, X509_REQ_free);
    // The encoded value 0 stands for version 1 of the request format.
    X509_REQ_set_version(req, 0);
    // The name belongs to the request: entries are added in place and it must not be freed here.
    X509_NAME* name = X509_REQ_get_subject_name(req);
    const std::pair<const char*, const std::string*> campos[] = {
        {"C", &subject.Country},          {"ST", &subject.State},
        {"L", &subject.Locality},         {"O", &subject.Organization},
        {"OU", &subject.OrganizationalUnit}, {"CN", &subject.CommonName},
        {"emailAddress", &subject.Email}};
    for (const auto& [campo, valor] : campos) {
        // Empty fields are left out of the subject. The others are added in the order of the
        // table, each as an entry of its own.
        if (valor->empty()) continue;
        // OpenSSL checks the length limits of known fields, so a country of "BR" is accepted while
        // "Brasil" raises with the field name "C".
        if (!X509_NAME_add_entry_by_txt(name, campo, MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(valor->data()),
                                        static_cast<int>(valor->size()), -1, 0))
            falhar(std::string("Campo inválido na requisição de certificado: ") + campo);
    }
    // The public key must be set before signing, because the signature covers it. X509_REQ_sign
    // returns the signature size, so 0 or less is a failure.
    if (!X509_REQ_set_pubkey(req, d_->key.get()) || X509_REQ_sign(req, d_->key.get(), md) <= 0)
        falhar("Falha ao assinar a requisição de certificado");
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509_REQ(bio.get(), req)) falhar("Falha ao exportar a requisição de certificado");
    return textoDe(bio.get());
}

std::string TZvOpenSSLUtils::HMACSHA256Hex(std::string_view message, std::string_view key) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    static const unsigned char kVazia = 0;
    // An empty view may have a null data pointer. Pointing at a real byte with length 0 still
    // gives HMAC a key that is present but empty.
    const void* k = key.empty() ? static_cast<const void*>(&kVazia) : static_cast<const void*>(key.data());
    if (!HMAC(EVP_sha256(), k, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), md, &n))
        falhar("Falha ao calcular o HMAC-SHA256");
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned int i = 0; i < n; ++i) {
        // High half first, in lower case: the byte 0xA7 gives "a" and then "7". The 32 bytes of
        // SHA-256 make 64 characters.
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

}  // namespace zv
