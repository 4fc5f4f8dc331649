/*
 * Signs XML documents with the key of a PKCS#12 certificate, verifies such signatures and
 * validates documents against XSD schemas, using OpenSSL, libxml2 and xmlsec. The certificate is
 * read lazily: a setter given a new value drops the one held, and the next method that needs it
 * reads it again. Signing parses the text, puts a signature template into the tree, lets xmlsec
 * fill it in, and then returns text or text plus tree, so that the tree can be validated without a
 * second parse. Validation of a text tries a streaming pass first and builds a tree when that does
 * not accept it. Library start-up and compiled schemas are shared by the process, while xmlsec's
 * error text belongs to the thread and is cleared at the start of each signing or verification.
 */
#include "nfe/transport/dfe_ssl.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "nfe/model/dfe_exception.h"
#include "nfe/model/dfe_types.h"
#include "nfe/model/dfe_xml_text.h"
#include "nfe/transport/dfe_ssl_certificado.h"
#include "nfe/transport/xml_utf8.h"
#include "platform/core/openssl_utils.h"
#include "platform/core/parse_bounds.h"
#include "platform/core/secret_box.h"
#include "platform/core/support_note.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {
namespace {

// ---- Library start-up ---------------------------------------------------------

// The last errors xmlsec reported on this thread, for the exception text.
thread_local std::string gErrosXmlSec;

// Joins the parts that are present with ": " and appends them as a new line: function "f" with
// message "m" and nothing else gives "f: m". It never clears the buffer; signing and verifying do
// that before they call xmlsec.
void coletarErroXmlSec(const char* /*file*/, int /*line*/, const char* func, const char* errorObject,
                       const char* errorSubject, int /*reason*/, const char* msg) {
    std::string linha;
    if (func) linha += func;
    if (errorObject && *errorObject) linha += std::string(linha.empty() ? "" : ": ") + errorObject;
    if (errorSubject && *errorSubject) linha += std::string(linha.empty() ? "" : ": ") + errorSubject;
    if (msg && *msg) linha += std::string(linha.empty() ? "" : ": ") + msg;
    if (!gErrosXmlSec.empty()) gErrosXmlSec += "\n";
    gErrosXmlSec += linha;
}

// A start-up failure is kept in a static, so each later call throws the same message instead of
// trying again. An exception thrown inside the lambda is different: call_once then counts as not
// done, and the next call runs it anew.
void iniciarXmlSecUmaVezPorProcesso() {
    static std::once_flag uma;
    static std::string falha;
    std::call_once(uma, [] {
        IniciarOpenSSL();
        xmlInitParser();
        // OpenSSL and libxml2 are up by now, as xmlsec builds on both.
        if (xmlSecInit() < 0) {
            falha = "Falha ao iniciar a biblioteca de assinatura XML.";
            return;
        }
        // xmlSecInit resets the callback: set ours after it.
        xmlSecErrorsSetCallback(coletarErroXmlSec);
        // xmlSecCheckVersion gives 1 when the loaded library is compatible with the headers
        // compiled against, 0 when it is not and a negative number on error.
        if (xmlSecCheckVersion() != 1) {
            falha = "Versão incompatível da biblioteca de assinatura XML.";
            return;
        }
        if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            falha = "Falha ao iniciar a criptografia da assinatura XML.";
        // Starting xmlsec's OpenSSL back end installs that back end's own error callback, so ours
        // has to be put back or gErrosXmlSec would stay empty.
        xmlSecErrorsSetCallback(coletarErroXmlSec);
    });
    if (!falha.empty()) throw EZvDFeException(falha);
}

// Takes the errors off this thread's OpenSSL queue, oldest first, and joins them with "; ". The
// queue is empty afterwards, so a second call returns an empty string.
std::string errosOpenSSL() {
    std::string r;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!r.empty()) r += "; ";
        r += buf;
    }
    return r;
}

// ---- OpenSSL helpers ---------------------------------------------------------------

std::string nomeX509(const X509_NAME* nome) {
    BIO* bio = BIO_new(BIO_s_mem());
    // The RFC 2253 form lists the name from its last component to its first. Taking out ESC_MSB
    // leaves accented letters as UTF-8 bytes instead of backslash escapes in hexadecimal.
    X509_NAME_print_ex(bio, nome, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    // The memory belongs to the BIO and has no terminator: copy it by length, and before the BIO
    // is freed.
    std::string r(dados, static_cast<std::size_t>(n));
    BIO_free(bio);
    return r;
}

// Returns the first common name of the subject as UTF-8, whatever string type the certificate
// uses, or an empty string when there is none or it cannot be converted.
std::string nomeComum(const X509* cert) {
    const X509_NAME* nome = X509_get_subject_name(cert);
    const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i < 0) return {};
    const ASN1_STRING* s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i));
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) return {};
    std::string r(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return r;
}

// The CNPJ in the subject alternative name of an ICP-Brasil company
// certificate (other name 2.16.76.1.3.3).
std::string cnpjDoNomeAlternativo(const X509* cert) {
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes) return {};
    std::string r;
    // The loop ends at the first entry that yields digits; an entry of the right kind without
    // digits does not stop it.
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && r.empty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME) continue;
        char oid[64];
        // The last argument asks for the dotted number even if OpenSSL has a name registered for
        // the identifier, so the comparison below works on a fixed form.
        OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
        if (std::string(oid) != "2.16.76.1.3.3") continue;
        const ASN1_TYPE* v = g->d.otherName->value;
        // The same value may be encoded as an octet string or as one of several text types. Their
        // bytes are read in the same way, and other types are passed over.
        if (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_PRINTABLESTRING ||
            v->type == V_ASN1_UTF8STRING || v->type == V_ASN1_IA5STRING) {
            const ASN1_STRING* s = v->value.asn1_string;
            r = str::OnlyNumber(
                std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s)));
        }
    }
    GENERAL_NAMES_free(nomes);
    return r;
}

// Gives the certificate's UTC time as local time, and 0 when the time is missing or unreadable.
// The tm fields need shifting: tm_year 125 and tm_mon 0 become year 2025, month 1.
TDateTime dataAsn1(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
    TDateTime utc = 0;
    if (!TryEncodeDateTime(
            {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0}, utc))
        return 0;
    return UTCToLocal(utc);
}

// Binary mode matters, since a PFX is DER and must arrive byte for byte. An empty file returns an
// empty string, which CarregarCertificado handles like a certificate that was not given.
std::string lerArquivoSsl(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw EZvDFeException("Arquivo do certificado digital não encontrado: " + caminho);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---- libxml2 helpers -------------------------------------------------------------------

struct FreeDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, FreeDoc>;

// Parses without dropping blanks (a signed text must keep them) and without
// network or external entities.
Doc lerDocumento(const std::string& xml, std::string& erro) {
    // The bounds are checked before libxml2 sees the text. The assignment also empties erro when
    // the text is accepted, so a message from an earlier call does not linger.
    if (erro = xmlBeyondBounds(xml); !erro.empty()) return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        erro = "sem memória";
        return nullptr;
    }
    // NOERROR and NOWARNING stop libxml2 from printing; the last error remains in the context,
    // where it is read below before the context is freed.
    Doc doc(xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        // The parser's own (English) text is for support; the operator
        // reads where the document broke.
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        if (e && e->message) supportNote("xml: " + str::TrimRight(e->message));
        erro = e && e->line > 0 ? "documento malformado na linha " + std::to_string(e->line)
                                : std::string("documento malformado");
    } else if (doc->intSubset || doc->extSubset) {
        // Entities of a DTD could make the text expand without bound.
        erro = "declaração DOCTYPE não aceita";
        // A document with a DOCTYPE is refused even though it is well formed, so callers get null
        // with erro set, just as for a malformed one.
        doc.reset();
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

// libxml2 keeps the prefix apart from the name, so both <Signature> and <ds:Signature> give
// "Signature". Code that cares about the namespace has to test it separately, as ehAssinatura
// does.
std::string nomeLocal(xmlNodePtr n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }

// The first element of that local name at or below node, in document order.
xmlNodePtr acharElemento(xmlNodePtr node, std::string_view nome) {
    // The walk also covers the siblings that follow node, not just its subtree. Passing an
    // element's children therefore searches all its descendants, while passing an element in
    // mid-tree would reach its later siblings too.
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (nomeLocal(n) == nome) return n;
        if (xmlNodePtr achado = acharElemento(n->children, nome)) return achado;
    }
    return nullptr;
}

// Looks at direct children and goes no deeper, unlike acharElemento. A null parent gives null, so
// lookups can be chained.
xmlNodePtr primeiroFilho(xmlNodePtr pai, std::string_view nome) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == nome) return n;
    return nullptr;
}

// Elements at or below node whose attribute `atributo` has that value.
int contarId(xmlNodePtr node, const std::string& atributo, const std::string& valor) {
    // Walks like acharElemento, following siblings included, but counts instead of stopping at the
    // first hit. VerificarAssinatura relies on that to notice a repeated identifier.
    int n = 0;
    for (xmlNodePtr e = node; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE) continue;
        if (xmlChar* v = xmlGetProp(e, BAD_CAST atributo.c_str())) {
            if (valor == reinterpret_cast<const char*>(v)) ++n;
            xmlFree(v);
        }
        n += contarId(e->children, atributo, valor);
    }
    return n;
}

// The name alone is not enough: the element must be in the XML Signature namespace, so a business
// element that happens to be called Signature is not taken for one.
bool ehAssinatura(xmlNodePtr n) {
    return n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Signature" && n->ns &&
           xmlStrEqual(n->ns->href, xmlSecDSigNs);
}

// Also works on an attribute cast to a node, which is how assinarDocumento reads the identifier.
std::string conteudo(xmlNodePtr n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

// Drops bytes up to 0x20, which takes in space, tab, CR and LF. Without the cast to unsigned,
// bytes above 127 would be negative where char is signed and would be dropped as well.
std::string semBrancos(std::string_view s) {
    std::string r;
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ') r += c;
    return r;
}

// Removes the blank text nodes below node.
void retirarBrancos(xmlNodePtr node) {
    for (xmlNodePtr n = node->children; n;) {
        // Keep the next sibling now, because the node may be freed before the loop moves on.
        xmlNodePtr proximo = n->next;
        if (n->type == XML_TEXT_NODE && xmlIsBlankNode(n)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else if (n->type == XML_ELEMENT_NODE) {
            retirarBrancos(n);
        }
        n = proximo;
    }
}

// The root element as UTF-8 text behind the UTF-8 declaration.
std::string serializarDoc(xmlDocPtr doc) {
    xmlBufferPtr buf = xmlBufferCreate();
    // No formatting option is given: indentation would add blanks to the signed content and break
    // its digest. The library's declaration is left out because kDeclaracaoXMLUTF8 is put in front
    // below.
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveTree(ctxt, xmlDocGetRootElement(doc));
    // Closing flushes the output into buf, so it has to come before the buffer is read.
    xmlSaveClose(ctxt);
    std::string r(kDeclaracaoXMLUTF8);
    r.append(reinterpret_cast<const char*>(xmlBufferContent(buf)),
             static_cast<std::size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return r;
}

// Destroying the context also frees the signKey assigned to it, so the code that sets that key
// does not free it itself.
struct FreeDSigCtx {
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

// Keeps the Base64 of xmlsec on one line while signing.
class LinhaBase64Longa {
public:
    // The line size is a setting of the library and not of one signing context, so the destructor
    // puts the old value back, also when signing throws. The limit of 1 << 24 is 16777216
    // characters, far beyond a signature or certificate in Base64.
    LinhaBase64Longa() : antes_(xmlSecBase64GetDefaultLineSize()) { xmlSecBase64SetDefaultLineSize(1 << 24); }
    ~LinhaBase64Longa() { xmlSecBase64SetDefaultLineSize(antes_); }

private:
    int antes_;
};

// ---- Compiled schemas ---------------------------------------------------------------------

// A fault of a schema file (the installation's): where it is, in
// Portuguese; the library's own (English) text goes to the support log.
void coletarErroLibXml(void* destino, xmlErrorPtr erro) {
    auto* lista = static_cast<std::vector<std::string>*>(destino);
    if (erro && erro->message) supportNote("esquema: " + str::TrimRight(erro->message));
    std::string m = "arquivo de esquema ilegível ou incompleto";
    if (erro && erro->file) m += std::string(" (") + erro->file + (erro->line > 0 ? ", linha " + std::to_string(erro->line) : "") + ")";
    lista->push_back(std::move(m));
}

// A failure of validation, located and in Portuguese: the field and what
// is wrong with it, the groups it sits in and the note's item; the
// library's own (English) text goes to the support log.
FalhaDoEsquema falhaDe(const xmlError& erro) {
    // Works in three steps: the error code picks the kind and the wording, the library's message
    // may supply the length limits, and the node with its ancestors supplies the field and its
    // place. A result could read "Campo NCM do item 2 (linha 40): valor fora do formato exigido."
    FalhaDoEsquema f;
    using T = FalhaDoEsquema::Tipo;
    std::string o;
    switch (erro.code) {
        case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
        case XML_SCHEMAV_CVC_LENGTH_VALID:
        case XML_SCHEMAV_CVC_MINLENGTH_VALID:
            f.tipo = T::Tamanho;
            o = "tamanho fora do permitido";
            break;
        case XML_SCHEMAV_CVC_ENUMERATION_VALID:
            f.tipo = T::Valor;
            o = "valor que não está entre os permitidos";
            break;
        case XML_SCHEMAV_CVC_PATTERN_VALID:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3:
        case XML_SCHEMAV_CVC_FACET_VALID:
        case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
        case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
        case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
        case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
        case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
        case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
        case XML_SCHEMAV_CVC_TYPE_3_1_2:
        case XML_SCHEMAV_CVC_ELT_5_2_2_2_2:
            f.tipo = T::Formato;
            o = "valor fora do formato exigido";
            break;
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4:
        case XML_SCHEMAV_ELEMENT_CONTENT:
        case XML_SCHEMAV_CVC_ELT_1:
            f.tipo = T::Estrutura;
            o = "campo inesperado, fora de ordem, ou faltando um campo obrigatório dentro dele";
            break;
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
        case XML_SCHEMAV_CVC_AU:
            f.tipo = T::Estrutura;
            o = "atributo ausente, inesperado ou inválido";
            break;
        // For codes not grouped above, tipo keeps its default and the text carries the number, so
        // the case can still be told apart.
        default:
            o = "não confere com o esquema (código " + std::to_string(erro.code) + ")";
    }
    // The length the schema allows, as the library states it.
    if (erro.message) {
        const std::string_view texto = erro.message;
        // Reads the digits right after the given words, or returns -1 when the words or the digits
        // are not there. From "maximum length of '60'" it takes 60. It depends on libxml2's
        // wording, so a changed message costs the limit but not the rest of the failure.
        auto limite = [&](std::string_view depois) {
            const std::size_t p = texto.find(depois);
            if (p == std::string_view::npos) return -1;
            int n = 0;
            bool algum = false;
            for (std::size_t i = p + depois.size(); i < texto.size() && texto[i] >= '0' && texto[i] <= '9';
                 ++i) {
                n = n * 10 + (texto[i] - '0');
                algum = true;
                // Stops before the int can overflow: n was at most 1000000 before this digit, so
                // it is at most 10000009 now.
                if (n > 1000000) break;
            }
            return algum ? n : -1;
        };
        f.maximo = limite("maximum length of '");
        f.minimo = limite("minimum length of '");
        if (f.maximo < 0 && f.minimo < 0 && erro.code == XML_SCHEMAV_CVC_LENGTH_VALID)
            f.maximo = f.minimo = limite("length of '");
    }
    const auto* no = static_cast<const xmlNode*>(erro.node);
    // The error may come without a node; campo is then empty and the message speaks of "Documento"
    // instead of a field.
    f.campo = no && no->name ? reinterpret_cast<const char*>(no->name) : std::string();
    if (no && no->type == XML_ELEMENT_NODE) {
        // The value of a field of plain text (not of a group), cut.
        bool simples = true;
        // One child element is enough to make this a group, whose joined text would mean nothing
        // as a value. A field with no children counts as plain text and gives an empty value.
        for (const xmlNode* c = no->children; c && simples; c = c->next)
            simples = c->type != XML_ELEMENT_NODE;
        if (simples) {
            if (xmlChar* v = xmlNodeGetContent(const_cast<xmlNode*>(no))) {
                f.valor = reinterpret_cast<const char*>(v);
                xmlFree(v);
                if (f.valor.size() > 200) f.valor.resize(200);
            }
        }
    }
    std::string m = f.campo.empty() ? "Documento" : "Campo " + f.campo;
    // Where in a note the field is: the item, as its "det" numbers it, or
    // the issuer's or the recipient's group.
    bool situado = false;
    // Climbs from the nearest parent to the root and inserts at the front, so grupos reads from
    // the outside in: for NCM that could be NFe, infNFe, det, prod.
    for (const xmlNode* p = no ? no->parent : nullptr; p && p->type == XML_ELEMENT_NODE; p = p->parent) {
        const std::string grupo = p->name ? reinterpret_cast<const char*>(p->name) : "";
        f.grupos.insert(f.grupos.begin(), grupo);
        // The innermost det, emit or dest has already named the place. The climb goes on just to
        // complete grupos.
        if (situado) continue;
        if (grupo == "det") {
            if (xmlChar* n = xmlGetProp(const_cast<xmlNode*>(p), BAD_CAST "nItem")) {
                f.nItem = std::atoi(reinterpret_cast<const char*>(n));
                m += " do item " + std::string(reinterpret_cast<const char*>(n));
                xmlFree(n);
            }
            // Set even when the det has no nItem, so a group further out does not claim the field.
            situado = true;
        } else if (grupo == "emit" || grupo == "dest") {
            m += " em " + grupo;
            situado = true;
        }
    }
    if (erro.line > 0) m += " (linha " + std::to_string(erro.line) + ")";
    f.mensagem = m + ": " + o + ".";
    return f;
}

// The error is turned into our own structure here, inside the callback, because libxml2 owns the
// error and reuses it afterwards.
void coletarErroValidacao(void* destino, xmlErrorPtr erro) {
    auto* lista = static_cast<std::vector<FalhaDoEsquema>*>(destino);
    if (!erro) return;
    // Logged ahead of the limit below, so the support log also has the failures that the list
    // leaves out.
    if (erro->message) supportNote("esquema: " + str::TrimRight(erro->message));
    // A document refused everywhere is told by its first failures.
    if (lista->size() < 50) lista->push_back(falhaDe(*erro));
}

// Result of compiling one file: either schema is set, or it is null and erro holds the text for
// the user. It owns the compiled schema.
struct Esquema {
    xmlSchemaPtr schema = nullptr;
    std::string erro;
    ~Esquema() {
        if (schema) xmlSchemaFree(schema);
    }
};

// Each schema file compiled once per process.
const Esquema& esquemaCompilado(const std::string& caminho) {
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<Esquema>> cache;
    // Held during compilation as well, so two threads asking for the same file do not compile it
    // twice; requests for other files wait too.
    std::lock_guard trava(m);
    // Entries are never removed and sit behind a pointer, so the reference returned stays valid
    // after the lock is released. A failed compilation is kept just like a good one: a schema file
    // that changes on disk is not read again by this process under the same path.
    auto& e = cache[caminho];
    if (!e) {
        xmlInitParser();
        e = std::make_unique<Esquema>();
        std::vector<std::string> erros;
        // Errors of reading the schema files themselves come through the
        // thread's handler: collect them too instead of printing them.
        xmlSetStructuredErrorFunc(&erros, coletarErroLibXml);
        xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(caminho.c_str());
        xmlSchemaSetParserStructuredErrors(ctxt, coletarErroLibXml, &erros);
        e->schema = xmlSchemaParse(ctxt);
        xmlSchemaFreeParserCtxt(ctxt);
        // The handler points at erros, a local of this block, so it must be taken off before that
        // vector goes away.
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (!e->schema) {
            e->erro = "Erro ao carregar o Schema: " + caminho;
            for (const std::string& l : erros) e->erro += "\n" + l;
        }
    }
    return *e;
}

// The compiled schema of the file; null with the message when the file is
// missing or does not compile.
const Esquema* esquemaDoArquivo(const std::string& ArqSchema, std::string& MsgErro) {
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // found.
    if (ArqSchema.empty() || !std::filesystem::is_regular_file(ArqSchema, ec)) {
        MsgErro = "Arquivo de Schema não encontrado: " + ArqSchema;
        return nullptr;
    }
    const Esquema& esquema = esquemaCompilado(ArqSchema);
    if (!esquema.schema) {
        MsgErro = esquema.erro;
        return nullptr;
    }
    return &esquema;
}

// Whether a text is valid against the schema, read as a stream (no tree
// is built): the quick answer for a text that is valid, as most are. A
// text with a DOCTYPE is never taken as valid here.
bool validoNoFluxo(const std::string& xml, const Esquema& esquema) {
    // A plain text search, so the word inside a comment or CDATA section matches too. That costs
    // no more than the slower reading, since false here means "not settled" and not "invalid".
    if (xml.find("<!DOCTYPE") != std::string::npos) return false;
    xmlParserInputBufferPtr entrada =
        xmlParserInputBufferCreateMem(xml.data(), static_cast<int>(xml.size()), XML_CHAR_ENCODING_NONE);
    if (!entrada) return false;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(esquema.schema);
    if (!v) {
        // Freed by hand on this path alone: xmlSchemaValidateStream takes over the buffer once it
        // is called.
        xmlFreeParserInputBuffer(entrada);
        return false;
    }
    // Quiet: the failures are told by the reading that locates them.
    xmlSchemaSetValidStructuredErrors(v, [](void*, xmlErrorPtr) {}, nullptr);
    const int r = xmlSchemaValidateStream(v, entrada, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
    xmlSchemaFreeValidCtxt(v);
    // Zero means valid. Both a validation error (positive) and an internal one (negative) send the
    // caller to the reading by tree.
    return r == 0;
}

// Validates a tree and appends to MsgErro one line per failure collected. It does not clear
// MsgErro, so callers do that first. falhas may be null when the message is all that is wanted.
bool validarNoEsquema(xmlDocPtr doc, const Esquema& esquema, std::string& MsgErro,
                      std::vector<FalhaDoEsquema>* falhas = nullptr) {
    std::vector<FalhaDoEsquema> erros;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(esquema.schema);
    xmlSchemaSetValidStructuredErrors(v, coletarErroValidacao, &erros);
    const int r = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    if (r == 0) return true;
    // The validator can fail without reporting an error, for instance on an internal fault. A
    // failure is made up from the return code so that false never comes with an empty list.
    if (erros.empty()) {
        FalhaDoEsquema f;
        f.mensagem = "Falha na validação do Schema (" + std::to_string(r) + ").";
        erros.push_back(std::move(f));
    }
    for (const FalhaDoEsquema& f : erros) MsgErro += (MsgErro.empty() ? "" : "\n") + f.mensagem;
    // Moved last, because the loop above still reads the list.
    if (falhas) *falhas = std::move(erros);
    return false;
}

}  // namespace

void IniciarXmlSec() { iniciarXmlSecUmaVezPorProcesso(); }

void IniciarOpenSSL() { CarregarProvedoresOpenSSL(); }

// ---- Certificate -------------------------------------------------------------------------

TDFeSSL::TDFeSSL() = default;
// Defined here, where Certificado is a complete type and FCertificado can be destroyed.
TDFeSSL::~TDFeSSL() = default;

// Setting the same value again keeps the loaded certificate, which spares reading and decrypting
// the PKCS#12 anew. The setters below follow the same pattern.
void TDFeSSL::SetArquivoPFX(const std::string& v) {
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    DescarregarCertificado();
}

void TDFeSSL::SetURLPFX(const std::string& v) {
    if (v == FURLPFX) return;
    FURLPFX = v;
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
    if (v == FDadosPFX) return;
    FDadosPFX = v;
    DescarregarCertificado();
}

// The serial number does not choose a certificate; it is compared while loading. A new one must
// therefore drop the certificate, or the comparison would not run again.
void TDFeSSL::SetNumeroSerie(const std::string& v) {
    if (v == FNumeroSerie) return;
    FNumeroSerie = v;
    DescarregarCertificado();
}

// Kept as given; CarregarCertificado passes it through secret::reveal when the PKCS#12 is opened.
void TDFeSSL::SetSenha(const std::string& v) {
    if (v == FSenha) return;
    FSenha = v;
    DescarregarCertificado();
}

// Just reports the state and never triggers a load, unlike the Cert methods below.
bool TDFeSSL::CertificadoLido() const { return FCertificado != nullptr; }

void TDFeSSL::DescarregarCertificado() { FCertificado.reset(); }

// Loads the certificate unless one is held. FDadosPFX wins over FArquivoPFX. FCertificado is set
// once key and certificate are both present and match, and it is emptied again if the serial
// number differs.
void TDFeSSL::CarregarCertificado() {
    if (FCertificado) return;
    std::string dados = FDadosPFX;
    if (dados.empty() && !FArquivoPFX.empty()) dados = lerArquivoSsl(FArquivoPFX);
    // Nothing to read: the message depends on what was configured, with the URL looked at before
    // the serial number.
    if (dados.empty()) {
        if (!FURLPFX.empty())
            throw EZvDFeException(
                "Leitura do certificado digital por endereço (URLPFX) não disponível: informe o "
                "arquivo PFX.");
        if (!FNumeroSerie.empty())
            throw EZvDFeException("Certificado digital de número de série " + FNumeroSerie +
                                  " não disponível: informe o arquivo PFX.");
        throw EZvDFeException("Certificado digital não informado.");
    }
    std::string senha;
    try {
        senha = secret::reveal(FSenha);
    } catch (const secret::Error& e) {
        // Turned into the module's own exception type, so callers need not know about
        // secret::Error.
        throw EZvDFeException(std::string("Senha do certificado digital ilegível: ") + e.what());
    }
    IniciarOpenSSL();
    // Errors left over from earlier OpenSSL calls on this thread would otherwise show up in the
    // text that errosOpenSSL builds below.
    ERR_clear_error();
    BIO* bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12) throw EZvDFeException("Arquivo do certificado digital inválido (PKCS#12): " + errosOpenSSL());
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const int ok = PKCS12_parse(p12, senha.c_str(), &chave, &cert, &cadeia);
    PKCS12_free(p12);
    // The revealed password is wiped as soon as the parse is done with it, ahead of the check that
    // may throw.
    OPENSSL_cleanse(senha.data(), senha.size());
    if (!ok) {
        const std::string detalhe = errosOpenSSL();
        throw EZvDFeException(
            "Não foi possível abrir o certificado digital: senha incorreta ou arquivo danificado" +
            (detalhe.empty() ? std::string(".") : " (" + detalhe + ")."));
    }
    auto c = std::make_unique<Certificado>();
    // The three raw pointers get their owner before the checks below, so a throw from one of them
    // frees what was parsed.
    c->chave.reset(chave);
    c->cert.reset(cert);
    c->cadeia.reset(cadeia);
    if (!c->chave) throw EZvDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
    if (!c->cert) throw EZvDFeException("O arquivo PKCS#12 não contém o certificado da chave privada.");
    // Compares the public part of the certificate with the key. On a mismatch OpenSSL queues an
    // error, which is cleared so that it does not turn up in a later message.
    if (X509_check_private_key(c->cert.get(), c->chave.get()) != 1) {
        ERR_clear_error();
        throw EZvDFeException("A chave privada do arquivo PKCS#12 não pertence ao seu certificado.");
    }
    // Must come before the serial check: CertNumeroSerie calls back into this method, which
    // returns at once because FCertificado is set. Otherwise the two would call each other without
    // end.
    FCertificado = std::move(c);
    if (!FNumeroSerie.empty() && str::UpperCase(FNumeroSerie) != CertNumeroSerie()) {
        FCertificado.reset();
        throw EZvDFeException("O certificado digital informado não tem o número de série " + FNumeroSerie +
                              ".");
    }
}

void TDFeSSL::exigirCertificado() { CarregarCertificado(); }

// Gives the serial in upper-case hexadecimal, two digits per byte: 2571 becomes "0A0B", not "A0B".
// A value passed to SetNumeroSerie has to include that leading zero to match.
std::string TDFeSSL::CertNumeroSerie() {
    exigirCertificado();
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(FCertificado->cert.get()), nullptr);
    char* hex = BN_bn2hex(bn);
    std::string r = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return str::UpperCase(r);
}

// Prefers the alternative name and falls back on the common name, where the number follows the
// last colon: "EMPRESA LTDA:12345678000195" gives "12345678000195". The fallback wants exactly 14
// digits, so a certificate with an 11-digit CPF there gives an empty string.
std::string TDFeSSL::CertCNPJ() {
    exigirCertificado();
    const X509* cert = FCertificado->cert.get();
    std::string cnpj = cnpjDoNomeAlternativo(cert);
    if (!cnpj.empty()) return cnpj;
    const std::string cn = nomeComum(cert);
    const auto doisPontos = cn.rfind(':');
    if (doisPontos != std::string::npos) {
        const std::string d = str::OnlyNumber(cn.substr(doisPontos + 1));
        if (d.size() == 14) return d;
    }
    return {};
}

// Takes what stands before the first colon of the common name, or the whole name if it has none.
std::string TDFeSSL::CertRazaoSocial() {
    exigirCertificado();
    const std::string cn = nomeComum(FCertificado->cert.get());
    const auto doisPontos = cn.find(':');
    return doisPontos == std::string::npos ? cn : cn.substr(0, doisPontos);
}

std::string TDFeSSL::CertSubjectName() {
    exigirCertificado();
    return nomeX509(X509_get_subject_name(FCertificado->cert.get()));
}

std::string TDFeSSL::CertIssuerName() {
    exigirCertificado();
    return nomeX509(X509_get_issuer_name(FCertificado->cert.get()));
}

TDateTime TDFeSSL::CertDataVenc() {
    exigirCertificado();
    return dataAsn1(X509_get0_notAfter(FCertificado->cert.get()));
}

TDateTime TDFeSSL::CertDataInicio() {
    exigirCertificado();
    return dataAsn1(X509_get0_notBefore(FCertificado->cert.get()));
}

std::string TDFeSSL::CertificadoBase64() {
    exigirCertificado();
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the output, which is why it is freed below.
    const int n = i2d_X509(FCertificado->cert.get(), &der);
    if (n <= 0) return {};
    // Base64 turns each started group of 3 bytes into 4 characters: n = 1000 gives 334 groups and
    // 1336 characters. EVP_EncodeBlock also writes a terminating zero, which falls on the string's
    // own terminator.
    std::string b64(static_cast<std::size_t>(4 * ((n + 2) / 3)), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der, n);
    OPENSSL_free(der);
    return b64;
}

void TDFeSSL::ValidarCNPJCertificado(std::string_view CNPJDocumento) {
    const std::string doc = str::OnlyNumber(CNPJDocumento);
    const std::string cert = CertCNPJ();
    // Without 14 digits on both sides there is nothing to compare, and the method returns without
    // complaint. That covers documents issued under a CPF and certificates that carry no CNPJ.
    if (doc.size() != 14 || cert.size() != 14) return;
    const std::string erro = TZvValidador::ValidarCNPJ(doc);
    if (!erro.empty()) throw EZvDFeException("Erro CNPJ Documento: " + erro);
    // The first 8 digits identify the company and the next 4 the branch. A certificate of
    // 12345678/0001 therefore passes for a document of 12345678/0002.
    if (doc.substr(0, 8) != cert.substr(0, 8))
        throw EZvDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// ---- Signature ------------------------------------------------------------------------------

TDocumentoXML::~TDocumentoXML() {
    // The wrapper owns the tree that assinarDocumento released to it.
    if (doc_) xmlFreeDoc(doc_);
}

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, std::string_view docElement,
                             std::string_view infElement, std::string_view SignatureNode,
                             std::string_view /*SelectionNamespaces*/, std::string_view IdSignature,
                             std::string_view IdAttr) {
    const Doc doc(assinarDocumento(ConteudoXML, docElement, infElement, SignatureNode, IdSignature, IdAttr));
    return serializarDoc(doc.get());
}

// Besides the text, hands over the signed tree, ready for the Validar that takes a TDocumentoXML.
// The empty arguments mean the defaults: the signature goes into docElement and the identifier is
// the attribute "Id". If signing throws, documento keeps what it had.
std::string TDFeSSL::Assinar(const std::string& ConteudoXML, std::string_view docElement,
                             std::string_view infElement, std::unique_ptr<TDocumentoXML>& documento) {
    documento =
        std::make_unique<TDocumentoXML>(assinarDocumento(ConteudoXML, docElement, infElement, {}, {}, {}));
    return serializarDoc(documento->doc());
}

// Does the work of both Assinar methods and throws on failure. The tree returned belongs to the
// caller, who has to wrap or free it.
xmlDocPtr TDFeSSL::assinarDocumento(const std::string& ConteudoXML, std::string_view docElement,
                                    std::string_view infElement, std::string_view SignatureNode,
                                    std::string_view IdSignature, std::string_view IdAttr) {
    std::string xml = ConteudoXML;
    // Runs on a copy and before parsing, so whatever the hook changes in the text is what gets
    // signed.
    if (AntesDeAssinar) AntesDeAssinar(xml, docElement, infElement);
    exigirCertificado();
    IniciarXmlSec();
    gErrosXmlSec.clear();

    std::string erro;
    Doc doc = lerDocumento(ConverterXMLParaUTF8(xml), erro);
    if (!doc) throw EZvDFeException("Erro ao assinar: o texto não é um XML válido: " + erro);
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    // An empty docElement means the root element.
    xmlNodePtr elementoDoc = docElement.empty() ? raiz : acharElemento(raiz, docElement);
    if (!elementoDoc)
        throw EZvDFeException("Erro ao assinar: elemento <" + std::string(docElement) + "> não encontrado.");
    // Starting from the children keeps the search strictly below elementoDoc, so that element
    // itself is never the match.
    xmlNodePtr assinado = acharElemento(elementoDoc->children, infElement);
    if (!assinado)
        throw EZvDFeException("Erro ao assinar: elemento <" + std::string(infElement) + "> não encontrado.");
    const std::string atributoId = IdAttr.empty() ? std::string("Id") : std::string(IdAttr);
    xmlAttrPtr id = xmlHasProp(assinado, BAD_CAST atributoId.c_str());
    const std::string valorId = id ? conteudo(reinterpret_cast<xmlNodePtr>(id)) : std::string();
    if (valorId.empty())
        throw EZvDFeException("Erro ao assinar: atributo " + atributoId + " de <" + std::string(infElement) +
                              "> não encontrado.");
    // Without a DTD, libxml2 does not know that this attribute is an identifier. Registering it is
    // what lets xmlsec resolve the "#" reference of the template to this element.
    if (!xmlAddID(nullptr, doc.get(), BAD_CAST valorId.c_str(), id))
        throw EZvDFeException("Erro ao assinar: o identificador " + valorId + " aparece mais de uma vez.");

    xmlNodePtr destino = SignatureNode.empty() ? elementoDoc : acharElemento(raiz, SignatureNode);
    if (!destino)
        throw EZvDFeException("Erro ao assinar: elemento <" + std::string(SignatureNode) +
                              "> não encontrado.");
    // Signing again replaces the signature: earlier ones directly below destino are removed, while
    // those deeper in the tree stay.
    for (xmlNodePtr n = destino->children; n;) {
        xmlNodePtr proximo = n->next;
        if (ehAssinatura(n)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = proximo;
    }

    const std::string atributosAssinatura =
        IdSignature.empty() ? std::string() : "Id=\"" + std::string(IdSignature) + "\"";
    const std::string modelo = MontarTemplateAssinatura(valorId, true, atributosAssinatura, {}, dgstSHA1);
    Doc docModelo = lerDocumento(modelo, erro);
    if (!docModelo) throw EZvDFeException("Erro ao assinar: modelo de assinatura inválido: " + erro);
    // The template was parsed as a document of its own and is freed with it, so the tree to be
    // signed gets a deep copy made for that document.
    xmlNodePtr assinatura = xmlDocCopyNode(xmlDocGetRootElement(docModelo.get()), doc.get(), 1);
    // The signature must be in place before signing: canonicalization takes in the namespaces in
    // scope at its position.
    xmlAddChild(destino, assinatura);

    std::unique_ptr<xmlSecDSigCtx, FreeDSigCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) throw EZvDFeException("Erro ao assinar: falha ao criar o contexto de assinatura.");
    // Limits references to this same document, so xmlsec will not fetch files or network addresses
    // named in a URI.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    EVP_PKEY* chave = FCertificado->chave.get();
    // xmlSecOpenSSLEvpKeyAdopt takes over one reference. The extra one leaves FCertificado's key
    // alive when the context is destroyed, and it is given back below if the adoption fails.
    EVP_PKEY_up_ref(chave);
    xmlSecKeyDataPtr dadosChave = xmlSecOpenSSLEvpKeyAdopt(chave);
    if (!dadosChave) {
        EVP_PKEY_free(chave);
        throw EZvDFeException("Erro ao assinar: chave privada não aceita.\n" + gErrosXmlSec);
    }
    ctx->signKey = xmlSecKeyCreate();
    if (!ctx->signKey || xmlSecKeySetValue(ctx->signKey, dadosChave) < 0) {
        // The key data passes to signKey only when the value is set successfully; until then it
        // has to be destroyed here.
        xmlSecKeyDataDestroy(dadosChave);
        throw EZvDFeException("Erro ao assinar: chave privada não aceita.\n" + gErrosXmlSec);
    }
    // KeyInfo carries the signer's certificate only, not the rest of the
    // PKCS#12's chain.
    // It takes references to the certificate read, not copies of it.
    const auto referencia = [cert = FCertificado->cert.get()] {
        X509_up_ref(cert);
        return cert;
    };
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id);
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, referencia()) < 0 ||
        xmlSecOpenSSLKeyDataX509AdoptCert(x509, referencia()) < 0)
        throw EZvDFeException("Erro ao assinar: certificado não aceito.\n" + gErrosXmlSec);
    {
        LinhaBase64Longa umaLinha;
        // Fills in the digest, the signature value and the KeyInfo of the template already in the
        // tree.
        if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0)
            throw EZvDFeException("Erro ao assinar o documento.\n" + gErrosXmlSec);
    }
    // No line breaks inside the Signature: KeyInfo is not signed, and the
    // Base64 texts read the same without blanks.
    if (xmlNodePtr keyInfo = primeiroFilho(assinatura, "KeyInfo")) retirarBrancos(keyInfo);
    for (const char* nome : {"SignatureValue", "X509Certificate"})
        if (xmlNodePtr n = acharElemento(assinatura->children, nome)) {
            const std::string limpo = semBrancos(conteudo(n));
            xmlNodeSetContent(n, BAD_CAST limpo.c_str());
        }
    // Up to this point a throw frees the tree through Doc; now it passes to the caller.
    return doc.release();
}

// Checks the signature against the certificate it carries, so no certificate needs to be loaded.
// Failures come back as false with MsgErro filled. A true result says that the document matches
// that certificate; its issuer and dates are not examined here.
bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  std::string_view infElement, std::string_view IdAttr) {
    MsgErro.clear();
    IniciarXmlSec();
    gErrosXmlSec.clear();
    std::string erro;
    Doc doc = lerDocumento(ConteudoXML, erro);
    if (!doc) {
        MsgErro = "XML inválido: " + erro;
        return false;
    }
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    xmlNodePtr assinatura = xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs);
    if (!assinatura) {
        MsgErro = "Assinatura não encontrada.";
        return false;
    }
    const std::string atributoId = IdAttr.empty() ? std::string("Id") : std::string(IdAttr);
    const xmlChar* ids[] = {BAD_CAST atributoId.c_str(), nullptr};
    // Registers the attribute as an identifier throughout the tree, for xmlsec to resolve the
    // reference and for xmlGetID below.
    xmlSecAddIDs(doc.get(), raiz, ids);

    // The one reference must point, through its Id, at the element meant.
    xmlNodePtr signedInfo = primeiroFilho(assinatura, "SignedInfo");
    int referencias = 0;
    std::string uri;
    for (xmlNodePtr n = signedInfo ? signedInfo->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Reference") {
            ++referencias;
            xmlChar* u = xmlGetProp(n, xmlSecAttrURI);
            // Holds the URI of the last Reference seen, which is harmless because a count other
            // than 1 is refused next.
            uri = u ? reinterpret_cast<const char*>(u) : "";
            xmlFree(u);
        }
    // A missing or empty URI (the whole document) and a bare "#" are refused. "#NFe1" passes, and
    // its substr(1) is the identifier "NFe1".
    if (referencias != 1 || uri.size() < 2 || uri[0] != '#') {
        MsgErro = "A assinatura deve ter uma única referência a um elemento do documento.";
        return false;
    }
    // If two elements shared the identifier, the one whose digest is checked could be a different
    // one from the element the program goes on to read.
    if (contarId(raiz, atributoId, uri.substr(1)) != 1) {
        MsgErro = "O identificador " + uri.substr(1) + " deve aparecer uma única vez no documento.";
        return false;
    }
    if (!infElement.empty()) {
        // xmlGetID returns the attribute, so its parent is the element. Checking its name keeps a
        // valid signature over some other element from being accepted.
        xmlAttrPtr alvo = xmlGetID(doc.get(), BAD_CAST uri.c_str() + 1);
        if (!alvo || nomeLocal(alvo->parent) != infElement) {
            MsgErro = "A assinatura não se refere ao elemento <" + std::string(infElement) + ">.";
            return false;
        }
    }

    xmlNodePtr certNode = xmlSecFindNode(assinatura, xmlSecNodeX509Certificate, xmlSecDSigNs);
    const std::string b64 = certNode ? semBrancos(conteudo(certNode)) : std::string();
    std::string der(b64.size(), '\0');
    // The result counts padding as bytes: 1336 characters give 1002 even if the certificate has
    // 1000. That does no harm, since d2i_X509 takes the length from the DER itself. Invalid Base64
    // gives -1 and a missing certificate 0, and both leave cert null.
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                        reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, FreeX509> cert(n > 0 ? d2i_X509(nullptr, &p, n) : nullptr);
    if (!cert) {
        ERR_clear_error();
        MsgErro = "Certificado da assinatura ausente ou inválido.";
        return false;
    }
    // X509_get_pubkey already returns a reference of our own, so unlike in signing no extra one is
    // taken before the adoption.
    EVP_PKEY* publica = X509_get_pubkey(cert.get());
    xmlSecKeyDataPtr dadosChave = publica ? xmlSecOpenSSLEvpKeyAdopt(publica) : nullptr;
    if (!dadosChave) {
        EVP_PKEY_free(publica);
        MsgErro = "Chave pública do certificado não aceita.";
        return false;
    }
    std::unique_ptr<xmlSecDSigCtx, FreeDSigCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    // With signKey set, xmlsec uses this key and does not look for one through KeyInfo.
    ctx->signKey = xmlSecKeyCreate();
    if (!ctx->signKey || xmlSecKeySetValue(ctx->signKey, dadosChave) < 0) {
        xmlSecKeyDataDestroy(dadosChave);
        MsgErro = "Chave pública do certificado não aceita.";
        return false;
    }
    // A negative result means the check could not be carried out. A signature that simply does not
    // match returns normally and shows in ctx->status, hence the second test below.
    if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0) {
        MsgErro = "Erro ao verificar a assinatura.\n" + gErrosXmlSec;
        return false;
    }
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        MsgErro = "Assinatura inválida: o documento foi alterado depois de assinado.";
        return false;
    }
    return true;
}

// ---- Schema validation -----------------------------------------------------------------------

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    std::vector<FalhaDoEsquema> falhas;
    // Same validation, with the list of located failures thrown away and just the message kept.
    return ValidarCampos(ConteudoXML, ArqSchema, falhas, MsgErro);
}

bool TDFeSSL::ValidarCampos(const std::string& ConteudoXML, const std::string& ArqSchema,
                            std::vector<FalhaDoEsquema>& Falhas, std::string& MsgErro) {
    // Cleared first because validarNoEsquema appends to the message and the early returns leave
    // Falhas untouched.
    MsgErro.clear();
    Falhas.clear();
    const Esquema* esquema = esquemaDoArquivo(ArqSchema, MsgErro);
    if (!esquema) return false;
    if (validoNoFluxo(ConteudoXML, *esquema)) return true;
    // Refused (or not read): read whole, so that each failure is located.
    std::string erro;
    Doc doc = lerDocumento(ConteudoXML, erro);
    if (!doc) {
        MsgErro = "XML inválido: " + erro;
        return false;
    }
    // This answer is the final one: a text the stream did not settle may still prove valid here
    // and return true.
    return validarNoEsquema(doc.get(), *esquema, MsgErro, &Falhas);
}

// Goes straight to the tree, since it already exists; a streaming pass would need the text and a
// parse of its own.
bool TDFeSSL::Validar(const TDocumentoXML& Documento, const std::string& ArqSchema, std::string& MsgErro) {
    MsgErro.clear();
    const Esquema* esquema = esquemaDoArquivo(ArqSchema, MsgErro);
    if (!esquema) return false;
    return validarNoEsquema(Documento.doc(), *esquema, MsgErro);
}

}  // namespace zv
