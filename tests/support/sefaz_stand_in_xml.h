// The text, XML and certificate helpers of the SEFAZ stand-in
// (support/sefaz_stand_in.h): libxml2 and OpenSSL only, none of the
// program's fiscal code.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace standin::sefaz_xml {

inline constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";

// ---- Text

// The first element written as "<name ...>...</name>" in the text, tags
// included; empty when none.
std::string elemento(const std::string& texto, const std::string& nome, std::size_t desde = 0);
// What lies between the opening tag of `nome` and its closing tag.
std::string conteudo(const std::string& texto, const std::string& nome);
std::string semEspacos(std::string s);
std::string maiusculas(std::string s);
std::string hex(const std::string& bytes);
std::string sha1(const std::string& dados);
std::string base64(const std::string& bytes);
std::string debase64(const std::string& texto);
// A decimal of the layout ("12.34") in cents; a text that is no number 0.
long long centavos(const std::string& texto);
// Now in Brasília time (UTC-3), as the authorities answer.
// Now in Brasília time with its offset, the clock moved by `adiantamento` seconds.
std::string agora(long long adiantamento = 0);
// The year's last two digits.
std::string anoCurto();

// ---- XML

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

Doc ler(const std::string& texto);
bool nomeLocal(xmlNode* n, const char* nome);
// The first element of that name at or below `n`, depth first.
xmlNode* achar(xmlNode* n, const char* nome);
xmlNode* acharEm(xmlNode* n, const char* nome);
std::string texto(xmlNode* n);
std::string textoEm(xmlNode* n, const char* nome);
std::string atributo(xmlNode* n, const char* nome);
std::vector<xmlNode*> filhos(xmlNode* n, const char* nome);
// Canonical XML 1.0 (without comments) of the subtree of `raiz`, leaving out
// any xmldsig Signature inside it (the enveloped-signature transform).
std::string canonico(xmlDoc* doc, xmlNode* raiz);

// ---- Certificates

struct LiberaX509 {
    void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, LiberaX509>;

std::vector<Cert> lerPems(const std::string& pem);
// The CNPJ of an ICP-Brasil company certificate in its common name
// ("NAME:CNPJ"); empty when it has none.
std::string cnpjDoCertificado(X509* x);

}  // namespace standin::sefaz_xml
