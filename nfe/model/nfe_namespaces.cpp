/*
 * Finds NF-e tags in raw text whatever their prefix, and rewrites a prefixed document so that its
 * NF-e and signature elements carry none. The finders work on the characters alone: they look for
 * the local name and then check backwards that a tag really opens there. The rewrite first scans
 * for a relevant prefix declaration and returns at once without one; otherwise it parses the text
 * with libxml2, moves the elements to default namespaces in a tree walk and serializes the result.
 * The walk reports through the TNFeNamespaces it is given: the change flag, the signature's prefix
 * and the notices.
 */
#include "nfe/model/nfe_namespaces.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>

#include "nfe/model/dfe_types.h"
#include "platform/core/exceptions.h"
#include "platform/core/parse_bounds.h"
#include "platform/core/support_note.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

bool caractereDeNome(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool fimDeNome(char c) { return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n'; }

// The position of the "<" (or "</" when fim) that opens the tag whose name
// ends just before `p` and whose local name starts at `local`; npos when the
// name there is not a tag name of that form.
std::size_t inicioDaTag(std::string_view t, std::size_t local, bool fim) {
    // With "<nfe:infNFe" the name starts at 5; the walk goes back over ":" and "nfe" to 1, finds
    // "<" before it and returns 0.
    std::size_t i = local;
    if (i > 0 && t[i - 1] == ':') {  // a prefix: walk back over it
        --i;
        const std::size_t dois = i;
        while (i > 0 && caractereDeNome(t[i - 1])) --i;
        // A colon with no name before it is not a prefix.
        if (i == dois) return std::string_view::npos;
    }
    if (fim) {
        if (i < 2 || t[i - 1] != '/' || t[i - 2] != '<') return std::string_view::npos;
        return i - 2;
    }
    if (i < 1 || t[i - 1] != '<') return std::string_view::npos;
    return i - 1;
}

// The namespace declarations "xmlns:p=" of the text name the NF-e or the
// signature namespace.
bool declaraPrefixo(std::string_view t) {
    // A plain text scan, so that documents without such a prefix never reach the parser. It steps
    // over the prefix name, then over blanks and "=", and must land on a quote.
    for (std::size_t p = t.find("xmlns:"); p != std::string_view::npos; p = t.find("xmlns:", p + 6)) {
        std::size_t q = p + 6;
        while (q < t.size() && caractereDeNome(t[q])) ++q;
        while (q < t.size() && (t[q] == ' ' || t[q] == '=')) ++q;
        if (q >= t.size() || (t[q] != '"' && t[q] != '\'')) continue;
        const std::string_view uri = t.substr(q + 1);
        // The character after the namespace must be the same quote that opened the value, so a
        // longer URI that merely begins with it does not count.
        for (std::string_view ns : {std::string_view(kNsNFe), std::string_view(kNsXmlDSig)})
            if (uri.starts_with(ns) && uri.size() > ns.size() && uri[ns.size()] == t[q]) return true;
    }
    return false;
}

// libxml2 objects must be released by the library's own functions, hence these deleters for
// unique_ptr.
struct LiberarDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberarContexto {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// A null libxml2 string becomes empty text, since std::string cannot be built from null.
std::string texto(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

bool mesmo(const xmlChar* a, const char* b) { return a && xmlStrEqual(a, BAD_CAST b); }

// The node declares this prefix itself.
bool declaraNoElemento(const xmlNode* n, const xmlChar* prefixo) {
    // Looks at the element's own declarations only; one inherited from an ancestor is not in this
    // list.
    for (const xmlNs* d = n->nsDef; d; d = d->next)
        if (d->prefix && xmlStrEqual(d->prefix, prefixo)) return true;
    return false;
}

// Walks the tree once and records its findings in the caller's result, which it holds by reference
// and which must outlive it. The two flags limit the notices to the first signature handled and
// the first prefixed NF-e element.
class Retirada {
public:
    explicit Retirada(TNFeNamespaces& r) : r_(r) {}

    void elemento(xmlNode* n) {
        // Siblings are handled by the loop and children by recursion. An element is changed before
        // its children, so a default namespace declared on it is already in scope for them and
        // need not be repeated.
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (n->ns && n->ns->prefix) {
                // The namespace URI decides, not the prefix, which a document may choose freely.
                // Prefixed elements of other namespaces stay as they are.
                const bool nfe = mesmo(n->ns->href, kNsNFe);
                const bool dsig = mesmo(n->ns->href, kNsXmlDSig);
                if (nfe || dsig) semPrefixo(n, nfe, dsig);
            }
            elemento(n->children);
        }
    }

private:
    void semPrefixo(xmlNode* n, bool nfe, bool dsig) {
        // Copied before the element's namespace is replaced below, as the notices and the result
        // still need the old prefix.
        const std::string prefixo = texto(n->ns->prefix);
        if (dsig && mesmo(n->name, "Signature") && !assinaturaVista_) {
            r_.prefixoAssinatura = prefixo;
            if (!declaraNoElemento(n, n->ns->prefix))
                r_.avisos.push_back("O prefixo \"" + prefixo +
                                    "\" da assinatura está declarado fora do elemento Signature: o XML "
                                    "gerado de novo o declara na assinatura e precisa ser assinado de novo.");
        }
        if (dsig && mesmo(n->name, "Signature")) assinaturaVista_ = true;
        if (nfe && !nfePrefixada_) {
            nfePrefixada_ = true;
            r_.avisos.push_back("Os elementos da NF-e estão escritos com o prefixo \"" + prefixo +
                                "\": o XML gerado de novo sai no namespace padrão, sem prefixo, e uma "
                                "assinatura lida não vale para ele.");
        }
        // In the namespace, unprefixed: the default declaration in scope when
        // it names the same namespace, else one of its own.
        xmlNs* padrao = xmlSearchNs(n->doc, n, nullptr);
        if (!padrao || !xmlStrEqual(padrao->href, n->ns->href)) padrao = xmlNewNs(n, n->ns->href, nullptr);
        // Without a default declaration to point to, the element keeps its prefix and does not
        // count as a change.
        if (padrao) {
            n->ns = padrao;
            r_.alterado = true;
        }
    }

    TNFeNamespaces& r_;
    bool assinaturaVista_ = false;
    bool nfePrefixada_ = false;
};

}  // namespace

std::size_t AcharInicioElemento(std::string_view texto, std::string_view nomeLocal, std::size_t de) {
    // The name may also turn up inside longer names or in content, so each hit is tested on both
    // sides. Searching "refNF" skips "<refNFe>", because "e" does not end a name.
    for (std::size_t p = texto.find(nomeLocal, de); p != std::string_view::npos;
         p = texto.find(nomeLocal, p + 1)) {
        const std::size_t depois = p + nomeLocal.size();
        if (depois < texto.size() && !fimDeNome(texto[depois])) continue;
        const std::size_t inicio = inicioDaTag(texto, p, false);
        if (inicio != std::string_view::npos && inicio >= de) return inicio;
    }
    return std::string_view::npos;
}

std::size_t AcharFimElemento(std::string_view texto, std::string_view nomeLocal, std::size_t de,
                             std::size_t& tamanho) {
    // The ">" is part of the search text, so an end tag with a blank before it is not matched.
    const std::string padrao = std::string(nomeLocal) + ">";
    for (std::size_t p = texto.find(padrao, de); p != std::string_view::npos; p = texto.find(padrao, p + 1)) {
        const std::size_t inicio = inicioDaTag(texto, p, true);
        if (inicio == std::string_view::npos || inicio < de) continue;
        // For "</nfe:det>" the name is at 6 and the tag at 0, giving 6 + 4 - 0 = 10. The length is
        // written only when a tag is found.
        tamanho = p + padrao.size() - inicio;
        return inicio;
    }
    return std::string_view::npos;
}

bool TemElementoNFe(std::string_view texto, std::string_view nomeLocal) {
    return AcharInicioElemento(texto, nomeLocal) != std::string_view::npos;
}

TNFeNamespaces RetirarPrefixosNFe(std::string_view texto) {
    TNFeNamespaces r;
    if (!declaraPrefixo(texto)) return r;
    // Checked before parsing, so a text outside the bounds is refused without being handed to
    // libxml2; the returned text is the reason shown to the user.
    if (const std::string alem = xmlBeyondBounds(texto); !alem.empty())
        throw EZvException("XML da NF-e inválido: " + alem + ".");

    std::unique_ptr<xmlParserCtxt, LiberarContexto> ctx(xmlNewParserCtxt());
    if (!ctx) throw EZvException("XML da NF-e inválido: falta memória para lê-lo.");
    // No network, no external entities, no DTD: only the text itself.
    std::unique_ptr<xmlDoc, LiberarDoc> doc(
        xmlCtxtReadMemory(ctx.get(), texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // No recovery option is set, so a text that is not well-formed yields no document at all.
    if (!doc) {
        // The parser's own (English) text is for support; the operator
        // reads where the text broke.
        const xmlError* e = xmlCtxtGetLastError(ctx.get());
        if (e && e->message) supportNote("xml: " + str::TrimRight(e->message));
        throw EZvException("XML da NF-e inválido: " +
                           (e && e->line > 0 ? "texto malformado na linha " + std::to_string(e->line)
                                             : std::string("texto malformado")) +
                           ".");
    }
    // A DOCTYPE leaves a subset in the parsed document, and its presence alone is enough to refuse
    // the text.
    if (doc->intSubset || doc->extSubset)
        throw EZvException("XML da NF-e inválido: declaração DOCTYPE não aceita.");
    Retirada(r).elemento(xmlDocGetRootElement(doc.get()));
    // A prefix may be declared but used by no element; the caller then goes on with its own text.
    if (!r.alterado) return r;
    xmlChar* saida = nullptr;
    int tamanho = 0;
    // libxml2 allocates this buffer, so it is copied into the result and released with xmlFree.
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    if (!saida) throw EZvException("XML da NF-e inválido: falta memória para lê-lo.");
    r.texto.assign(reinterpret_cast<const char*>(saida), static_cast<std::size_t>(tamanho));
    xmlFree(saida);
    return r;
}

}  // namespace zv
