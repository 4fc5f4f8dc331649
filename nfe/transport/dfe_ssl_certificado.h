// The certificate the security layer has read, shared by its signing and
// transport sources: the private key, the certificate and the rest of the
// PKCS#12's chain, each freed with the object.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "nfe/transport/dfe_ssl.h"

namespace zv {

struct FreeX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct FreeEvp {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeX509Stack {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

struct TDFeSSL::Certificado {
    std::unique_ptr<EVP_PKEY, FreeEvp> chave;
    std::unique_ptr<X509, FreeX509> cert;
    std::unique_ptr<STACK_OF(X509), FreeX509Stack> cadeia;
};

}  // namespace zv
