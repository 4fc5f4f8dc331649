/*
 * Wraps a libxml2 tree in C++ objects and keeps both in step. The document owns the tree; node,
 * attribute and namespace objects only borrow pointers into it. Building the root object recurses
 * through the subtree and records its declarations, child elements and attributes, so changes made
 * directly in libxml2 afterwards do not show in the lists. Each Remove therefore drops both the
 * wrapper and the libxml2 item, and loading builds the new tree completely before the old one is
 * given up.
 */
#include "nfe/transport/zv_xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <mutex>

#include "nfe/transport/zv_xml_base.h"
#include "platform/core/parse_bounds.h"
#include "platform/core/support_note.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// std::call_once keeps the initialization to a single run even when several threads make their
// first document at the same moment.
void iniciarLibXml() {
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

// The pointer is good only while s lives and is not changed; libxml2 copies the names and URIs
// passed this way.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string textoSimples(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

// The element as UTF-8 text (characters written as they are, not as
// character references).
std::string serializar(xmlNodePtr node) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveTree(ctxt, node);
    // Closing flushes pending output into buf, so it must come before the buffer is read.
    xmlSaveClose(ctxt);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  static_cast<std::size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return r;
}

// Is ns used by node or a node or attribute below it?
bool namespaceEmUso(xmlNodePtr node, xmlNsPtr ns) {
    // Compares the declaration's address, not its URI: another declaration of the same URI further
    // down does not count as a use of this one.
    if (node->ns == ns) return true;
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        if (a->ns == ns) return true;
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && namespaceEmUso(c, ns)) return true;
    return false;
}

}  // namespace

// The UTF-8 test comes first because valid UTF-8 would be garbled by a second conversion. A lone
// byte E7 fails the test and becomes "ç"; null gives an empty text.
std::string TextoDoLibXml(const unsigned char* texto) {
    std::string s = textoSimples(texto);
    if (str::IsValidUtf8(s)) return s;
    return str::AnsiToUtf8(s);
}

// ---- Namespace and attribute ---------------------------------------------------

TZvXmlNamespace::TZvXmlNamespace(TZvXmlNode* AParentNode, _xmlNs* ANamespace)
    : xmlNsInternal(ANamespace), FParentNode(AParentNode) {}

std::string TZvXmlNamespace::Prefixo() const { return textoSimples(xmlNsInternal->prefix); }
std::string TZvXmlNamespace::Content() const { return TextoDoLibXml(xmlNsInternal->href); }

TZvXmlAttribute::TZvXmlAttribute(TZvXmlNode* AParentNode, _xmlAttr* AAttribute)
    : xmlAttInternal(AAttribute), FParentNode(AParentNode) {}

std::string TZvXmlAttribute::Name() const { return textoSimples(xmlAttInternal->name); }

std::string TZvXmlAttribute::Content() const {
    // xmlNodeGetContent returns a newly allocated string that the caller must release with
    // xmlFree, so the text is copied into r first. The cast works because xmlAttr begins with the
    // same fields as xmlNode.
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(xmlAttInternal));
    std::string r = TextoDoLibXml(v);
    xmlFree(v);
    return r;
}

// ---- Lists ------------------------------------------------------------------------

TZvXmlNode* TZvXMLNodeList::Find(std::string_view Name) const {
    for (const auto& n : FItems)
        if (n->Name() == Name) return n.get();
    return nullptr;
}

std::vector<TZvXmlNode*> TZvXMLNodeList::FindAll(std::string_view Name) const {
    std::vector<TZvXmlNode*> r;
    for (const auto& n : FItems)
        if (n->Name() == Name) r.push_back(n.get());
    return r;
}

TZvXmlNode* TZvXMLNodeList::FindAnyNs(std::string_view Name) const {
    // When parsing, libxml2 keeps a declared prefix apart from the name, so comparing the bare
    // name matches under any such prefix.
    for (const auto& n : FItems)
        if (TextoDoLibXml(n->xmlNodeInternal()->name) == Name) return n.get();
    return nullptr;
}

std::vector<TZvXmlNode*> TZvXMLNodeList::FindAllAnyNs(std::string_view Name) const {
    std::vector<TZvXmlNode*> r;
    for (const auto& n : FItems)
        if (TextoDoLibXml(n->xmlNodeInternal()->name) == Name) r.push_back(n.get());
    return r;
}

void TZvXMLNodeList::Remove(TZvXmlNode* ANode) {
    const auto it =
        std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == ANode; });
    if (it == FItems.end()) return;
    // Fetched before the erase, which destroys ANode and the wrappers of its whole subtree.
    xmlNodePtr n = ANode->xmlNodeInternal();
    FItems.erase(it);
    // xmlFreeNode does not detach the element itself; without the unlink, parent and siblings
    // would keep pointing at freed memory.
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

TZvXmlAttribute* TZvXMLAttributeList::Items(std::string_view AName) const {
    for (const auto& a : FItems)
        if (a->Name() == AName) return a.get();
    return nullptr;
}

void TZvXMLAttributeList::Remove(TZvXmlAttribute* AAttribute) {
    const auto it =
        std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == AAttribute; });
    if (it == FItems.end()) return;
    xmlAttrPtr a = AAttribute->xmlAttInternal;
    FItems.erase(it);
    // Unlinks the attribute from its element and frees it in one call.
    xmlRemoveProp(a);
}

bool TZvXMLNamespaceList::Remove(TZvXmlNamespace* ANamespace) {
    const auto it =
        std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == ANamespace; });
    if (it == FItems.end()) return false;
    xmlNodePtr dono = FParent->xmlNodeInternal();
    xmlNsPtr ns = ANamespace->xmlNsInternal;
    // A declaration still in use stays: freeing it would leave the elements
    // and attributes that use it pointing at freed memory.
    if (namespaceEmUso(dono, ns)) return false;
    FItems.erase(it);
    // elo points at the link that leads to the current declaration, so taking out the first one
    // (held in nsDef) and a later one is the same assignment.
    xmlNsPtr* elo = &dono->nsDef;
    while (*elo && *elo != ns) elo = &(*elo)->next;
    if (*elo) {
        *elo = ns->next;
        ns->next = nullptr;
        xmlFreeNs(ns);
    }
    return true;
}

// ---- Element ----------------------------------------------------------------------

TZvXmlNode::TZvXmlNode(TZvXmlDocument* ADocument, _xmlNode* ANode)
    : FXmlDoc(ADocument), FXmlNode(ANode), FNamespaceList(this), FNodeList(this), FAttributeList(this) {
    // Both pointers are checked before the loops read through ANode. Each child's constructor
    // wraps its own children, so the recursion goes as deep as the elements are nested.
    if (!ADocument) throw EZvXmlException("XmlDocument não pode ser nulo.");
    if (!ANode) throw EZvXmlException("XmlNode não pode ser nulo.");
    for (xmlNsPtr ns = ANode->nsDef; ns; ns = ns->next)
        FNamespaceList.FItems.push_back(std::make_unique<TZvXmlNamespace>(this, ns));
    // Text, comments and other non-element nodes get no wrapper, so Childrens().Count() can be
    // smaller than the number of libxml2 children.
    for (xmlNodePtr c = ANode->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            FNodeList.FItems.push_back(std::make_unique<TZvXmlNode>(ADocument, c));
    for (xmlAttrPtr a = ANode->properties; a; a = a->next)
        FAttributeList.FItems.push_back(std::make_unique<TZvXmlAttribute>(this, a));
}

std::string TZvXmlNode::Name() const { return textoSimples(FXmlNode->name); }

// "nfe:infNFe" gives "infNFe"; a name without a colon comes back whole.
std::string TZvXmlNode::LocalName() const {
    std::string n = Name();
    const auto p = n.find(':');
    return p == std::string::npos ? n : n.substr(p + 1);
}

std::string TZvXmlNode::Content() const {
    xmlChar* c = xmlNodeGetContent(FXmlNode);
    std::string r = TextoDoLibXml(c);
    xmlFree(c);
    return r;
}

std::string TZvXmlNode::OuterXml() const { return serializar(FXmlNode); }

int TZvXmlNode::AsInteger() const { return str::StrToInt(str::Trim(Content())); }

// Reads the decimal separator as written; FloatIsIntString has no effect here, only in
// ConteudoDoNo.
double TZvXmlNode::AsDouble() const { return TextoParaDouble(Content()); }

TDateTime TZvXmlNode::AsDateTime(std::string_view Format) const {
    return TextoParaDataHora(Content(), Format);
}

TDateTime TZvXmlNode::AsDate(std::string_view Format) const {
    return DateOf(TextoParaDataHora(Content(), Format));
}

// Format must hold the date tokens as well, since TextoParaDataHora raises unless year, month and
// day are read; TimeOf then drops the date.
TDateTime TZvXmlNode::AsTime(std::string_view Format) const {
    return TimeOf(TextoParaDataHora(Content(), Format));
}

// ---- Document -----------------------------------------------------------------------

TZvXmlDocument::TZvXmlDocument(std::string_view AName, std::string_view APrefix,
                               std::string_view ANamespace) {
    iniciarLibXml();
    xmlDocInternal = xmlNewDoc(BAD_CAST "1.0");
    if (!xmlDocInternal) throw EZvXmlException("Não foi possível criar o documento XML.");
    // Without a name the document has no root, and Root() returns null until a load succeeds.
    if (AName.empty()) return;
    const std::string nome(AName);
    xmlNodePtr raiz = xmlNewDocNode(xmlDocInternal, nullptr, X(nome), nullptr);
    xmlDocSetRootElement(xmlDocInternal, raiz);
    if (!ANamespace.empty()) {
        const std::string ns(ANamespace), prefixo(APrefix);
        // A null prefix declares the default namespace. Declaring alone does not put the element
        // in it; xmlSetNs does.
        xmlNsPtr n = xmlNewNs(raiz, X(ns), prefixo.empty() ? nullptr : X(prefixo));
        xmlSetNs(raiz, n);
    }
    // Wrapped last, because the node constructor records the declarations it finds; done earlier,
    // Namespaces() would miss the new one.
    xmlRootElement = std::make_unique<TZvXmlNode>(this, raiz);
}

TZvXmlDocument::~TZvXmlDocument() {
    // The wrappers go before the tree they point into.
    xmlRootElement.reset();
    if (xmlDocInternal) xmlFreeDoc(xmlDocInternal);
}

void TZvXmlDocument::LoadFromXml(std::string_view AXmlDocument) {
    iniciarLibXml();
    if (const std::string alem = xmlBeyondBounds(AXmlDocument); !alem.empty()) {
        supportNote("xml: " + alem + ", recusado antes de ser lido");
        throw EZvXmlException("XML inválido: " + alem + ".");
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw EZvXmlException("Não foi possível criar o leitor XML.");
    xmlDocPtr novo =
        xmlCtxtReadMemory(ctxt, AXmlDocument.data(), static_cast<int>(AXmlDocument.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The message is built while ctxt still exists, because the error record belongs to it and
    // goes away with xmlFreeParserCtxt.
    std::string erro;
    if (!novo) {
        // The parser's own (English) text is for support; the operator
        // reads where the document broke.
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        if (e && e->message) supportNote("xml: " + str::TrimRight(e->message));
        erro = e && e->line > 0 ? "XML inválido: documento malformado na linha " + std::to_string(e->line)
                                : std::string("XML inválido: documento malformado");
    }
    xmlFreeParserCtxt(ctxt);
    if (!novo) throw EZvXmlException(erro);
    if (novo->intSubset || novo->extSubset) {
        // No document this system reads declares a DTD; its entities could
        // make a small text expand without bound when read.
        xmlFreeDoc(novo);
        throw EZvXmlException("O documento XML traz uma declaração DOCTYPE, que não é aceita.");
    }
    xmlNodePtr raiz = xmlDocGetRootElement(novo);
    if (!raiz) {
        xmlFreeDoc(novo);
        throw EZvXmlException("O documento XML não tem elemento raiz.");
    }
    std::unique_ptr<TZvXmlNode> novaRaiz;
    // novo is a raw pointer that nothing owns yet, so it is freed by hand if wrapping throws; the
    // current document is still untouched.
    try {
        novaRaiz = std::make_unique<TZvXmlNode>(this, raiz);
    } catch (...) {
        xmlFreeDoc(novo);
        throw;
    }
    // Nothing from here on can fail. The old wrappers go first, then the old tree, so node
    // pointers obtained before the load are no longer valid.
    xmlRootElement = std::move(novaRaiz);
    xmlFreeDoc(xmlDocInternal);
    xmlDocInternal = novo;
}

// This is the name field of the libxml2 document, not the root element's name; empty when unset.
std::string TZvXmlDocument::Name() const {
    return textoSimples(reinterpret_cast<const xmlChar*>(xmlDocInternal->name));
}

std::string TZvXmlDocument::Xml() const {
    xmlChar* mem = nullptr;
    int tamanho = 0;
    // libxml2 allocates mem and reports its length in bytes; it is copied, then released with
    // xmlFree.
    xmlDocDumpMemoryEnc(xmlDocInternal, &mem, &tamanho, "UTF-8");
    std::string r(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(tamanho));
    xmlFree(mem);
    return r;
}

}  // namespace zv
