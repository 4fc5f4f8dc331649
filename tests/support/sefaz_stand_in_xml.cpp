// The text, XML and certificate helpers of the SEFAZ stand-in.
#include "support/sefaz_stand_in_xml.h"

#include <libxml/c14n.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace standin::sefaz_xml {


// ---- Text ----------------------------------------------------------------------------

// The first element written as "<name ...>...</name>" in the text, tags
// included; empty when none.
std::string elemento(const std::string& texto, const std::string& nome, std::size_t desde) {
    std::size_t a = desde;
    for (;;) {
        // This also stops at longer names, as "<det" does at "<detPag>"; the character after the
        // name tells them apart, and the search resumes one further on.
        a = texto.find("<" + nome, a);
        if (a == std::string::npos) return {};
        // At the end of the text there is no such character; '\0' fails the test below and the
        // next find ends the loop.
        const char c = a + nome.size() + 1 < texto.size() ? texto[a + nome.size() + 1] : '\0';
        if (c == ' ' || c == '>' || c == '/') break;
        ++a;
    }
    // The first closing tag after the opening one ends the element, so `nome` must not be nested
    // inside itself.
    const std::string fecha = "</" + nome + ">";
    const std::size_t b = texto.find(fecha, a);
    if (b == std::string::npos) return {};
    return texto.substr(a, b + fecha.size() - a);
}

// What lies between the opening tag of `nome` and its closing tag.
std::string conteudo(const std::string& texto, const std::string& nome) {
    const std::string e = elemento(texto, nome);
    if (e.empty()) return {};
    const std::size_t a = e.find('>');
    const std::size_t b = e.rfind("</");
    // b comes before a when the opening tag was never closed, as in "<x </x>", where the first '>'
    // belongs to the closing tag.
    return a == std::string::npos || b == std::string::npos || b <= a ? std::string()
                                                                      : e.substr(a + 1, b - a - 1);
}

std::string semEspacos(std::string s) {
    std::string r;
    // The cast matters: std::isspace is undefined for negative values, which the bytes of accented
    // UTF-8 letters are where char is signed.
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) r += c;
    return r;
}

std::string maiusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : bytes) {
        // High half first: the byte 0xAF becomes "AF".
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

std::string sha1(const std::string& dados) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(dados.data(), dados.size(), md, &n, EVP_sha1(), nullptr);
    // The digest is returned as its 20 raw bytes, to be passed through hex() or base64() where
    // text is wanted.
    return std::string(reinterpret_cast<const char*>(md), n);
}

std::string base64(const std::string& bytes) {
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // writes. Four bytes need 4 * 2 + 1 = 9; the resize below drops the NUL and leaves 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string debase64(const std::string& texto) {
    const std::string t = semEspacos(texto);
    // Malformed input gives an empty string, the same answer as for empty input.
    if (t.empty() || t.size() % 4 != 0) return {};
    std::string out(t.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
    if (n < 0) return {};
    std::size_t tamanho = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" yields 3, and the two '=' bring it down
    // to the one real byte.
    if (t.size() >= 1 && t[t.size() - 1] == '=') --tamanho;
    if (t.size() >= 2 && t[t.size() - 2] == '=') --tamanho;
    out.resize(tamanho);
    return out;
}

// A decimal of the layout ("12.34") in cents; a text that is no number 0.
long long centavos(const std::string& texto) {
    if (texto.empty()) return 0;
    try {
        // Rounding, not truncating, keeps a value whose binary form falls just under the cent:
        // 0.29 gives 29 even if the product comes out as 28.999.
        return std::llround(std::stold(texto) * 100.0L);
    } catch (...) {
        return 0;
    }
}

std::string agora(long long adiantamento) {
    // Brasília time (UTC-3), as the authorities answer.
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(adiantamento) - 3 * 3600;
    std::tm tm{};
    // The three hours are already taken off, so the UTC conversion yields Brasília's clock
    // whatever the machine's time zone: 15:00 UTC prints as 12:00:00-03:00.
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return buf;
}

std::string anoCurto() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[8];
    // tm_year counts from 1900, so 2025 is 125 and prints as "25".
    std::snprintf(buf, sizeof buf, "%02d", tm.tm_year % 100);
    return buf;
}

// ---- XML -------------------------------------------------------------------------------

Doc ler(const std::string& texto) {
    // NONET keeps the parser from fetching anything over the network. Text that isn't well-formed
    // gives a null Doc. Nodes found in the tree belong to the Doc and die with it.
    return Doc(
        xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET));
}

bool nomeLocal(xmlNode* n, const char* nome) {
    // libxml2 keeps the prefix apart from the name, so elements match whatever their namespace; a
    // null node simply doesn't match.
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0;
}

// The first element of that name at or below `n`, depth first.
xmlNode* achar(xmlNode* n, const char* nome) {
    // The loop also walks the siblings that follow `n`, not just what is below it. To stay inside
    // one element, use acharEm().
    for (; n; n = n->next) {
        if (nomeLocal(n, nome)) return n;
        if (xmlNode* f = achar(n->children, nome)) return f;
    }
    return nullptr;
}

// Starts at the children, so `n` itself is never the answer and the search can't leave its
// subtree.
xmlNode* acharEm(xmlNode* n, const char* nome) { return n ? achar(n->children, nome) : nullptr; }

std::string texto(xmlNode* n) {
    if (!n) return {};
    // Joins the text of the descendants into a new buffer, which the caller has to free.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// An absent element and an empty one give the same result; where the difference counts, test
// acharEm() for null.
std::string textoEm(xmlNode* n, const char* nome) { return texto(acharEm(n, nome)); }

std::string atributo(xmlNode* n, const char* nome) {
    if (!n) return {};
    xmlChar* v = xmlGetProp(n, BAD_CAST nome);
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

std::vector<xmlNode*> filhos(xmlNode* n, const char* nome) {
    std::vector<xmlNode*> r;
    if (!n) return r;
    // Direct children only, in document order, unlike the deep search of acharEm().
    for (xmlNode* c = n->children; c; c = c->next)
        if (nomeLocal(c, nome)) r.push_back(c);
    return r;
}

// Canonical XML 1.0 (without comments) of the subtree of `raiz`, leaving out
// any xmldsig Signature inside it (the enveloped-signature transform).
static int visivel(void* dados, xmlNode* no, xmlNode* pai) {
    auto* raiz = static_cast<xmlNode*>(dados);
    // A namespace declaration is not a real node and has no parent link of the same kind, so the
    // climb starts at the element that carries it.
    xmlNode* n = (!no || no->type == XML_NAMESPACE_DECL) ? pai : no;
    bool dentro = false;
    for (xmlNode* a = n; a; a = a->parent) {
        // `raiz` itself is exempt, so a Signature can be canonicalised on its own. With SignedInfo
        // as `raiz`, the climb ends there before it meets the Signature around it.
        if (a->type == XML_ELEMENT_NODE && a != raiz && nomeLocal(a, "Signature") && a->ns &&
            xmlStrcmp(a->ns->href, BAD_CAST kDsig) == 0)
            return 0;
        if (a == raiz) {
            dentro = true;
            break;
        }
    }
    return dentro ? 1 : 0;
}

std::string canonico(xmlDoc* doc, xmlNode* raiz) {
    xmlOutputBuffer* buf = xmlAllocOutputBuffer(nullptr);
    // The callback is asked about each node of the whole document; whatever isn't under `raiz` is
    // left out there. A failure gives an empty string.
    if (xmlC14NExecute(doc, visivel, raiz, XML_C14N_1_0, nullptr, 0, buf) < 0) {
        xmlOutputBufferClose(buf);
        return {};
    }
    const xmlChar* c = xmlOutputBufferGetContent(buf);
    // The content belongs to the buffer, so it is copied before the close.
    std::string s(reinterpret_cast<const char*>(c), xmlOutputBufferGetSize(buf));
    xmlOutputBufferClose(buf);
    return s;
}

// ---- Certificates ------------------------------------------------------------------------

std::vector<Cert> lerPems(const std::string& pem) {
    // Reads certificates in the order of the text until no further one can be read, so a chain
    // keeps its order and a text without any gives an empty list.
    std::vector<Cert> r;
    BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) r.emplace_back(x);
    BIO_free(b);
    return r;
}

// The CNPJ of an ICP-Brasil company certificate in its common name
// ("NAME:CNPJ"); empty when it has none.
std::string cnpjDoCertificado(X509* x) {
    // Zeroed so that a subject without a common name reads as an empty string.
    char cn[512] = {0};
    X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, cn, sizeof cn);
    const std::string s = cn;
    // The last colon counts, since the name before it may hold others. "EMPRESA:12345678000195"
    // gives the 14 digits; an 11-digit number after the colon gives an empty text.
    const std::size_t p = s.rfind(':');
    if (p == std::string::npos) return {};
    const std::string d = s.substr(p + 1);
    if (d.size() != 14) return {};
    for (char c : d)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    return d;
}

}  // namespace standin::sefaz_xml
