// libxml2 and xmlsec called directly, with none of the project's layers:
// signing the infNFe of an NF-e text as the NF-e rules ask (enveloped,
// canonical XML 1.0, RSA-SHA1 with a SHA-1 digest, the signer's certificate
// in KeyInfo, no line breaks) and validating a document against a schema.
// The signing benchmark measures the note collection against it, and tests
// use it to make signed documents the project's signer does not make (a
// signature written with a namespace prefix).
//
//   AssinadorXmlsec assinador(cert.pkcs12, cert.senha);
//   std::string assinado = assinador.Assinar(xml, "ds");   // <ds:Signature ...>
#pragma once

#include <memory>
#include <string>

class AssinadorXmlsec {
public:
    // Opens the PKCS#12 (key and certificate) once. Throws std::runtime_error.
    AssinadorXmlsec(const std::string& pkcs12, const std::string& senha);
    ~AssinadorXmlsec();
    AssinadorXmlsec(const AssinadorXmlsec&) = delete;
    AssinadorXmlsec& operator=(const AssinadorXmlsec&) = delete;

    // The text signed, behind the UTF-8 declaration; the Signature is the
    // last child of NFe, its elements written with `prefixo` ("ds" gives
    // <ds:Signature xmlns:ds="...">) when one is given. Throws
    // std::runtime_error.
    std::string Assinar(const std::string& xml, const std::string& prefixo = {}) const;

    // Parses, signs and validates against the schema in memory, as the
    // project's layers do one after another; returns the signed text and
    // sets `valido`. The schema is compiled at the first call and kept.
    std::string AssinarEValidar(const std::string& xml, const std::string& arquivoSchema, bool& valido) const;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};
