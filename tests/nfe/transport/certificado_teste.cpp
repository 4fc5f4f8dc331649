/*
 * Builds a two-level test PKI in memory: a self-signed authority, then a leaf signed by it, packed
 * as PKCS#12 with the authority in the chain and also returned as PEM texts and a hexadecimal
 * serial. The helpers in the unnamed namespace each do one X.509 step, and gerarCertificadoTeste
 * runs them in order, because the leaf needs the authority's name and key before it can be signed.
 * The serial counter is static and shared by all calls. The default certificate is built once, on
 * first use, and then handed out by reference.
 */
#include "certificado_teste.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "nfe/transport/dfe_ssl.h"

namespace {

EVP_PKEY* chaveRsa() {
    EVP_PKEY* k = EVP_RSA_gen(2048);
    if (!k) throw std::runtime_error("RSA");
    return k;
}

void nome(X509_NAME* n, const std::string& cn) {
    X509_NAME_add_entry_by_txt(n, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Brasil"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                               -1, 0);
}

// The context names the issuer and the subject; for a self-signed certificate both are the same
// object. X509_add_ext stores a copy, so the extension made here is freed here.
void extensao(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    X509_add_ext(cert, e, -1);
    X509_EXTENSION_free(e);
}

X509* certificado(EVP_PKEY* chave, const std::string& cn, long serial, int dias, X509* emissor,
                  EVP_PKEY* chaveEmissor) {
    X509* x = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    // A negative dias puts the end in the past, which gives an expired certificate; 365 gives
    // 31,536,000 seconds from now.
    X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * dias);
    X509_set_pubkey(x, chave);
    nome(X509_get_subject_name(x), cn);
    // Without an emissor the certificate names itself as issuer, so the subject must be filled
    // before this line.
    X509_set_issuer_name(x, emissor ? X509_get_subject_name(emissor) : X509_get_subject_name(x));
    if (!emissor) {
        extensao(x, x, NID_basic_constraints, "critical,CA:TRUE");
        extensao(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        extensao(x, emissor, NID_basic_constraints, "CA:FALSE");
        extensao(x, emissor, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(x, chaveEmissor ? chaveEmissor : chave, EVP_sha256());
    return x;
}

void nomeAlternativoCnpj(X509* x, const std::string& cnpj) {
    GENERAL_NAMES* nomes = GENERAL_NAMES_new();
    GENERAL_NAME* g = GENERAL_NAME_new();
    ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(s, reinterpret_cast<const unsigned char*>(cnpj.data()),
                          static_cast<int>(cnpj.size()));
    ASN1_TYPE* t = ASN1_TYPE_new();
    ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, s);
    // Each container takes over what is put in it: t owns s, g owns t and the OID, and nomes owns
    // g once pushed. The single GENERAL_NAMES_free below therefore releases them all.
    GENERAL_NAME_set0_othername(g, OBJ_txt2obj("2.16.76.1.3.3", 1), t);
    sk_GENERAL_NAME_push(nomes, g);
    X509_add1_ext_i2d(x, NID_subject_alt_name, nomes, 0, X509V3_ADD_DEFAULT);
    GENERAL_NAMES_free(nomes);
}

std::string pem(X509* x) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* d = nullptr;
    const long n = BIO_get_mem_data(b, &d);
    // The pointer d looks into the BIO's own buffer, so the text is copied before BIO_free.
    std::string r(d, static_cast<std::size_t>(n));
    BIO_free(b);
    return r;
}

}  // namespace

Pkcs12Teste gerarCertificadoTeste(const CertificadoTeste& c) {
    zv::IniciarOpenSSL();
    // Incremented before each use, so the first call gives the authority 0x5A18 and the leaf
    // 0x5A19.
    static long serial = 0x5A17;
    EVP_PKEY* chaveCa = chaveRsa();
    X509* ca = certificado(chaveCa, "AC TESTE ZOVAR", ++serial, 3650, nullptr, nullptr);
    EVP_PKEY* chave = chaveRsa();
    const std::string cn = c.cnpjNoNomeAlternativo ? c.razaoSocial : c.razaoSocial + ":" + c.cnpj;
    X509* leaf = certificado(chave, cn, ++serial, c.diasValidade, ca, chaveCa);
    if (c.cnpjNoNomeAlternativo) {
        nomeAlternativoCnpj(leaf, c.cnpj);
        // The added extension changes the signed content, so the earlier signature no longer
        // matches and the leaf is signed again.
        X509_sign(leaf, chaveCa, EVP_sha256());
    }
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    // The chain gets its own copy, because sk_X509_pop_free releases its members and ca is freed
    // separately.
    sk_X509_push(cadeia, X509_dup(ca));
    // Zero leaves the choice of encryption to OpenSSL's defaults.
    const int nidCert = c.pkcs12Antigo ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    const int nidChave = c.pkcs12Antigo ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    PKCS12* p12 = PKCS12_create(c.senha.c_str(), "teste", c.semChave ? nullptr : chave, leaf, cadeia,
                                nidChave, nidCert, 0, 0, 0);
    if (!p12) throw std::runtime_error("PKCS12_create");
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    Pkcs12Teste r;
    r.pkcs12.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    r.certPem = pem(leaf);
    r.caPem = pem(ca);
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(leaf), nullptr);
    char* hex = BN_bn2hex(bn);
    r.serialHex = hex;
    OPENSSL_free(hex);
    BN_free(bn);
    PKCS12_free(p12);
    sk_X509_pop_free(cadeia, X509_free);
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(chave);
    EVP_PKEY_free(chaveCa);
    return r;
}

const Pkcs12Teste& certificadoPadrao() {
    static const Pkcs12Teste c = gerarCertificadoTeste();
    return c;
}
