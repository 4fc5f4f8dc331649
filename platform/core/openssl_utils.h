// Keys, certificates and digests with OpenSSL 3, as the PIX providers and
// their certificate tools use them: PKCS#12 (PFX) files, private keys and
// certificates in PEM or DER, RSA key pairs, certificate signing requests,
// and HMAC-SHA256 as lower-case hexadecimal text.
//
// Errors raise EZvOpenSSLException with a Portuguese message followed by
// OpenSSL's own reason. Passwords are never part of a message.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"

namespace zv {

class EZvOpenSSLException : public EZvException {
public:
    using EZvException::EZvException;
};

// The kinds of credential a caller may be asked for.
enum TZvOpenSSLCredential { crePubKey, crePrivKey, crePFX, creCertX509 };

// Loads OpenSSL's "legacy" and "default" providers, once per process, so
// that older PKCS#12 files (RC2, 3DES) open.
void CarregarProvedoresOpenSSL();

// Subject of a certificate signing request; empty fields are left out.
struct TZvCSRSubject {
    std::string CommonName;          // CN
    std::string Organization;        // O
    std::string OrganizationalUnit;  // OU
    std::string Locality;            // L
    std::string State;               // ST
    std::string Country;             // C
    std::string Email;               // emailAddress
};

class TZvOpenSSLUtils {
public:
    TZvOpenSSLUtils();
    ~TZvOpenSSLUtils();
    TZvOpenSSLUtils(const TZvOpenSSLUtils&) = delete;
    TZvOpenSSLUtils& operator=(const TZvOpenSSLUtils&) = delete;

    // Forgets the key and the certificate held.
    void Clear();

    // PKCS#12: its private key and its certificate replace those held.
    void LoadPFXFromFile(const std::string& fileName, std::string_view password);
    void LoadPFXFromBytes(std::string_view pfx, std::string_view password);

    // A private key in PEM (encrypted or not) or DER.
    void LoadPrivateKeyFromFile(const std::string& fileName, std::string_view password = {});
    void LoadPrivateKeyFromText(std::string_view keyText, std::string_view password = {});
    // A public key in PEM or DER (replaces the key held).
    void LoadPublicKeyFromText(std::string_view keyText);
    // An X.509 certificate in PEM or DER.
    void LoadCertificateFromFile(const std::string& fileName);
    void LoadCertificateFromText(std::string_view certText);

    // A new RSA key pair replaces the key held.
    void GenerateKeyPair(int bits = 2048, unsigned long exponent = 65537);

    bool HasPrivateKey() const;
    bool HasKey() const;
    bool HasCertificate() const;

    // PEM texts (lines ending in LF). The private key is written as PKCS#8,
    // encrypted with AES-256-CBC when a password is given.
    std::string PrivateKeyAsPEM(std::string_view password = {}) const;
    std::string PublicKeyAsPEM() const;
    std::string CertificateAsPEM() const;
    // Subject of the certificate held, one line ("CN=..., O=...").
    std::string CertificateSubject() const;

    // A certificate signing request for the key held, signed with the
    // digest named ("sha256", "sha512"), as PEM text.
    std::string CreateCSR(const TZvCSRSubject& subject, std::string_view digest = "sha512") const;

    // HMAC-SHA256 of the message with the key (RFC 2104), 64 lower-case
    // hexadecimal digits.
    static std::string HMACSHA256Hex(std::string_view message, std::string_view key);

    // PEM text to DER: the Base64 lines between the first BEGIN line and its
    // END line, decoded. Content that is not PEM comes back as it is.
    static std::string PEMToDER(std::string_view text);
    static bool IsPEM(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace zv
