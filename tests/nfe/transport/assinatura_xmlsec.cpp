/*
 * Signs NF-e XML by calling xmlsec, libxml2 and OpenSSL directly, and can check the result against
 * a schema. The constructor opens a PKCS#12 and leaves key and certificate in Dados, which every
 * later signing reuses. Each public call parses its text into a new tree, has Dados add the
 * signature under NFe, and serialises that tree. Compiled schemas are kept between calls, and
 * failures surface as std::runtime_error.
 */
#include "assinatura_xmlsec.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlschemas.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <map>
#include <stdexcept>

#include "nfe/transport/dfe_ssl.h"

namespace {

// Frees the whole tree, so node pointers taken from a Doc are valid only while it lives.
struct LiberarDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberarDoc>;

// Never returns, so the code after a failed check can rely on the checked value.
void falhar(const std::string& o_que) { throw std::runtime_error("xmlsec direto: " + o_que); }

// Searches depth first through n, its descendants and its following siblings. It compares the
// local name only, so SignatureValue is found whether or not the signature has a prefix.
xmlNode* elemento(xmlNode* n, const char* nome) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST nome)) return n;
        if (xmlNode* achado = elemento(n->children, nome)) return achado;
    }
    return nullptr;
}

// The blank text nodes xmlsec's templates put between elements go: the
// project writes its signatures on one line, and SignedInfo is signed as it
// stands.
void semBrancos(xmlNode* n) {
    for (xmlNode* c = n->children; c;) {
        // The next sibling is taken first because c may be freed below.
        xmlNode* proximo = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            semBrancos(c);
        }
        c = proximo;
    }
}

// Drops every character up to the space, so base64 broken as "AB\nCD" becomes "ABCD". A missing
// element is ignored.
void conteudoSemBrancos(xmlNode* n) {
    if (!n) return;
    xmlChar* c = xmlNodeGetContent(n);
    std::string limpo;
    for (const xmlChar* p = c; p && *p; ++p)
        if (*p > ' ') limpo += static_cast<char>(*p);
    xmlFree(c);
    xmlNodeSetContent(n, BAD_CAST limpo.c_str());
}

// Destroying the context also destroys the key placed in its signKey.
struct LiberarCtx {
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

}  // namespace

// Owns the key, the certificate and the compiled schemas, indexed by file name.
struct AssinadorXmlsec::Dados {
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    mutable std::map<std::string, xmlSchema*> esquemas;

    // Also runs when the constructor throws after creating Dados, and the free functions accept
    // the null pointers left then.
    ~Dados() {
        for (auto& [arquivo, s] : esquemas) xmlSchemaFree(s);
        EVP_PKEY_free(chave);
        X509_free(cert);
    }

    void assinar(xmlDoc* doc, const std::string& prefixo) const {
        xmlNode* nfe = elemento(xmlDocGetRootElement(doc), "NFe");
        xmlNode* inf = nfe ? elemento(nfe->children, "infNFe") : nullptr;
        if (!inf) falhar("infNFe não encontrado");
        xmlAttr* id = xmlHasProp(inf, BAD_CAST "Id");
        if (!id) falhar("infNFe sem Id");
        xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
        const std::string uri = std::string("#") + reinterpret_cast<const char*>(valor);
        // Without a DTD libxml2 does not know that Id is an identifier. Registering it lets the
        // "#..." reference find infNFe when the digest is calculated.
        xmlAddID(nullptr, doc, valor, id);
        xmlFree(valor);

        // An empty prefix is passed as null, which declares the signature's namespace as the
        // default one.
        xmlNode* assinatura =
            xmlSecTmplSignatureCreateNsPref(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr,
                                            prefixo.empty() ? nullptr : BAD_CAST prefixo.c_str());
        // The signature joins the tree before signing, as a sibling of infNFe, because canonical
        // XML takes in the namespaces in scope around SignedInfo.
        xmlAddChild(nfe, assinatura);
        xmlNode* ref = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                       BAD_CAST uri.c_str(), nullptr);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
        xmlSecTmplX509DataAddCertificate(
            xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr)));
        // Has to come before signing: removing blanks from SignedInfo afterwards would invalidate
        // the signature.
        semBrancos(assinatura);

        std::unique_ptr<xmlSecDSigCtx, LiberarCtx> ctx(xmlSecDSigCtxCreate(nullptr));
        // The adopting call takes over one reference and releases it with the context. The extra
        // one keeps chave alive for the next signing.
        EVP_PKEY_up_ref(chave);
        xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(chave);
        ctx->signKey = xmlSecKeyCreate();
        if (!dados || xmlSecKeySetValue(ctx->signKey, dados) < 0) falhar("chave recusada");
        xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id);
        // Both calls take ownership of what they receive, so each gets its own duplicate and cert
        // stays with Dados.
        if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, X509_dup(cert)) < 0 ||
            xmlSecOpenSSLKeyDataX509AdoptCert(x509, X509_dup(cert)) < 0)
            falhar("certificado recusado");
        // The line size is a global xmlsec setting. It is raised to 16777216 so that base64 comes
        // out unbroken, and restored before the result is tested so that a failure cannot leave it
        // changed.
        const int linha = xmlSecBase64GetDefaultLineSize();
        xmlSecBase64SetDefaultLineSize(1 << 24);
        const int r = xmlSecDSigCtxSign(ctx.get(), assinatura);
        xmlSecBase64SetDefaultLineSize(linha);
        if (r < 0) falhar("assinatura falhou");
        // These two elements lie outside SignedInfo and infNFe, so cleaning them after signing
        // leaves the signed bytes untouched.
        conteudoSemBrancos(elemento(assinatura->children, "SignatureValue"));
        conteudoSemBrancos(elemento(assinatura->children, "X509Certificate"));
    }
};

AssinadorXmlsec::AssinadorXmlsec(const std::string& pkcs12, const std::string& senha)
    : d_(std::make_unique<Dados>()) {
    zv::IniciarXmlSec();
    BIO* bio = BIO_new_mem_buf(pkcs12.data(), static_cast<int>(pkcs12.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12) falhar("PKCS#12 ilegível");
    STACK_OF(X509)* cadeia = nullptr;
    const int ok = PKCS12_parse(p12, senha.c_str(), &d_->chave, &d_->cert, &cadeia);
    PKCS12_free(p12);
    // The other certificates in the PKCS#12 are discarded. The result is tested only after this,
    // so a wrong password leaks nothing.
    sk_X509_pop_free(cadeia, X509_free);
    if (!ok) falhar("PKCS#12 não abre com essa senha");
}

// Defined here because unique_ptr needs the complete Dados to delete it.
AssinadorXmlsec::~AssinadorXmlsec() = default;

namespace {

// Blank nodes are kept, so whitespace inside infNFe counts in the digest. Network access is off
// for the parser.
Doc ler(const std::string& xml) {
    Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!doc) falhar("texto não é XML");
    return doc;
}

// Writes without indentation, since added whitespace would break the digest.
std::string texto(xmlDoc* doc) {
    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &saida, &tamanho, "UTF-8");
    std::string r(reinterpret_cast<const char*>(saida), static_cast<std::size_t>(tamanho));
    xmlFree(saida);
    return r;
}

}  // namespace

std::string AssinadorXmlsec::Assinar(const std::string& xml, const std::string& prefixo) const {
    Doc doc = ler(xml);
    d_->assinar(doc.get(), prefixo);
    return texto(doc.get());
}

std::string AssinadorXmlsec::AssinarEValidar(const std::string& xml, const std::string& arquivoSchema,
                                             bool& valido) const {
    // A reference into the map: the first call for a file fills the entry, later ones skip
    // compiling. A failed compile leaves it null, so the next call tries again.
    xmlSchema*& esquema = d_->esquemas[arquivoSchema];
    if (!esquema) {
        xmlSchemaParserCtxt* p = xmlSchemaNewParserCtxt(arquivoSchema.c_str());
        esquema = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        if (!esquema) falhar("schema não compila: " + arquivoSchema);
    }
    Doc doc = ler(xml);
    d_->assinar(doc.get(), {});
    std::string assinado = texto(doc.get());
    xmlSchemaValidCtxt* v = xmlSchemaNewValidCtxt(esquema);
    // The empty handler silences the individual schema errors, and only valido reports the
    // outcome.
    xmlSchemaSetValidStructuredErrors(
        v, [](void*, xmlErrorPtr) {}, nullptr);
    // Zero means valid. Schema errors and internal failures both give false, without an exception.
    valido = xmlSchemaValidateDoc(v, doc.get()) == 0;
    xmlSchemaFreeValidCtxt(v);
    return assinado;
}
