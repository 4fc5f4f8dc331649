#include "platform/core/openssl_utils.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <functional>
#include <string>

using zv::TZvOpenSSLUtils;

namespace {

std::string mensagemDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const zv::EZvOpenSSLException& e) {
        return e.what();
    }
    return "sem erro";
}

// A self-signed certificate for the key of `u`, packed as PKCS#12.
std::string pfxDe(const TZvOpenSSLUtils& u, const std::string& senha) {
    const std::string pem = u.PrivateKeyAsPEM();
    BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, k);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Padaria Teste"), -1, -1, 0);
    X509_set_issuer_name(x, X509_get_subject_name(x));
    X509_sign(x, k, EVP_sha256());
    PKCS12* p = PKCS12_create(senha.c_str(), "teste", k, x, nullptr, 0, 0, 0, 0, 0);
    BIO* out = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(out, p);
    char* data = nullptr;
    const long n = BIO_get_mem_data(out, &data);
    std::string bytes(data, static_cast<std::size_t>(n));
    BIO_free(out);
    PKCS12_free(p);
    X509_free(x);
    EVP_PKEY_free(k);
    return bytes;
}

const TZvOpenSSLUtils& chaveRsa() {
    static TZvOpenSSLUtils* u = [] {
        auto* novo = new TZvOpenSSLUtils;
        novo->GenerateKeyPair(1024, 65537);
        return novo;
    }();
    return *u;
}

}  // namespace

TEST(OpenSSLUtils, HmacSha256AsLowerCaseHex) {
    // RFC 4231 test cases 1, 2 and 6 (a key longer than the block).
    EXPECT_EQ(TZvOpenSSLUtils::HMACSHA256Hex("Hi There", std::string(20, '\x0b')),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(TZvOpenSSLUtils::HMACSHA256Hex("what do ya want for nothing?", "Jefe"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(TZvOpenSSLUtils::HMACSHA256Hex("Test Using Larger Than Block-Size Key - Hash Key First",
                                             std::string(131, '\xaa')),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // An empty key is a key of zero bytes.
    EXPECT_EQ(TZvOpenSSLUtils::HMACSHA256Hex("{}", ""), TZvOpenSSLUtils::HMACSHA256Hex("{}", std::string()));
    EXPECT_EQ(TZvOpenSSLUtils::HMACSHA256Hex("{}", "").size(), 64u);
}

TEST(OpenSSLUtils, KeyPairRoundTripsThroughPEM) {
    const TZvOpenSSLUtils& u = chaveRsa();
    ASSERT_TRUE(u.HasPrivateKey());
    const std::string pem = u.PrivateKeyAsPEM();
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);

    TZvOpenSSLUtils outro;
    outro.LoadPrivateKeyFromText(pem);
    EXPECT_EQ(outro.PublicKeyAsPEM(), u.PublicKeyAsPEM());

    // Encrypted with a password, and in DER.
    const std::string cifrada = u.PrivateKeyAsPEM("senha");
    EXPECT_NE(cifrada.find("ENCRYPTED"), std::string::npos);
    TZvOpenSSLUtils c;
    c.LoadPrivateKeyFromText(cifrada, "senha");
    EXPECT_EQ(c.PublicKeyAsPEM(), u.PublicKeyAsPEM());
    EXPECT_EQ(mensagemDe([&] { TZvOpenSSLUtils().LoadPrivateKeyFromText(cifrada, "errada"); })
                  .rfind("Chave privada inválida", 0),
              0u);
    TZvOpenSSLUtils der;
    der.LoadPrivateKeyFromText(TZvOpenSSLUtils::PEMToDER(pem));
    EXPECT_EQ(der.PublicKeyAsPEM(), u.PublicKeyAsPEM());

    TZvOpenSSLUtils publica;
    publica.LoadPublicKeyFromText(u.PublicKeyAsPEM());
    EXPECT_TRUE(publica.HasKey());
    EXPECT_FALSE(publica.HasPrivateKey());
    EXPECT_EQ(mensagemDe([&] { publica.PrivateKeyAsPEM(); }), "Chave privada não carregada");
}

TEST(OpenSSLUtils, CertificateSigningRequest) {
    TZvOpenSSLUtils u;
    u.LoadPrivateKeyFromText(chaveRsa().PrivateKeyAsPEM());
    zv::TZvCSRSubject s;
    s.CommonName = "client-id-123";
    s.Organization = "Padaria Pão Quente";
    s.OrganizationalUnit = "ZvPIXCDTeste";
    s.Locality = "São Paulo";
    s.State = "SP";
    s.Country = "BR";
    const std::string csr = u.CreateCSR(s, "sha512");
    ASSERT_EQ(csr.rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u);

    BIO* b = BIO_new_mem_buf(csr.data(), static_cast<int>(csr.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    ASSERT_NE(req, nullptr);
    EVP_PKEY* pub = X509_REQ_get0_pubkey(req);
    EXPECT_EQ(X509_REQ_verify(req, pub), 1);
    int mdnid = 0, pknid = 0;
    OBJ_find_sigid_algs(X509_REQ_get_signature_nid(req), &mdnid, &pknid);
    EXPECT_EQ(mdnid, NID_sha512);
    char linha[512];
    X509_NAME_oneline(X509_REQ_get_subject_name(req), linha, sizeof linha);
    EXPECT_STREQ(linha, "/C=BR/ST=SP/L=S\\xC3\\xA3o Paulo/O=Padaria P\\xC3\\xA3o Quente/OU=ZvPIXCDTeste/CN=client-id-123");
    X509_REQ_free(req);

    EXPECT_EQ(mensagemDe([&] { u.CreateCSR(s, "md-inexistente"); }), "Algoritmo de resumo desconhecido: md-inexistente");
    EXPECT_EQ(mensagemDe([] { TZvOpenSSLUtils().CreateCSR({}, "sha512"); }), "Chave privada não carregada");
}

TEST(OpenSSLUtils, PfxGivesKeyAndCertificate) {
    const std::string pfx = pfxDe(chaveRsa(), "senha-pfx");
    TZvOpenSSLUtils u;
    u.LoadPFXFromBytes(pfx, "senha-pfx");
    EXPECT_TRUE(u.HasPrivateKey());
    ASSERT_TRUE(u.HasCertificate());
    EXPECT_EQ(u.CertificateAsPEM().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    EXPECT_NE(u.CertificateSubject().find("CN = Padaria Teste"), std::string::npos);
    EXPECT_EQ(u.PublicKeyAsPEM(), chaveRsa().PublicKeyAsPEM());

    // The certificate read back from its PEM and from DER.
    TZvOpenSSLUtils c;
    c.LoadCertificateFromText(u.CertificateAsPEM());
    EXPECT_EQ(c.CertificateAsPEM(), u.CertificateAsPEM());
    c.LoadCertificateFromText(TZvOpenSSLUtils::PEMToDER(u.CertificateAsPEM()));
    EXPECT_EQ(c.CertificateAsPEM(), u.CertificateAsPEM());

    const std::string erro = mensagemDe([&] { TZvOpenSSLUtils().LoadPFXFromBytes(pfx, "errada"); });
    EXPECT_EQ(erro.rfind("Não foi possível abrir o certificado PFX (senha incorreta ou arquivo danificado)", 0), 0u);
    EXPECT_EQ(erro.find("errada"), std::string::npos);
    EXPECT_EQ(mensagemDe([] { TZvOpenSSLUtils().LoadPFXFromFile("/nao/existe.pfx", "x"); }),
              "Arquivo não encontrado: /nao/existe.pfx");
}

TEST(OpenSSLUtils, PemToDerLeavesOtherContentAlone) {
    EXPECT_EQ(TZvOpenSSLUtils::PEMToDER("-----BEGIN X-----\r\nAAEC\r\nAw==\r\n-----END X-----\r\n"),
              std::string("\x00\x01\x02\x03", 4));
    EXPECT_EQ(TZvOpenSSLUtils::PEMToDER(std::string("\x30\x82\x01", 3)), std::string("\x30\x82\x01", 3));
    EXPECT_TRUE(TZvOpenSSLUtils::IsPEM("x\n-----BEGIN CERTIFICATE-----\n"));
    EXPECT_FALSE(TZvOpenSSLUtils::IsPEM("MIIB"));
}
