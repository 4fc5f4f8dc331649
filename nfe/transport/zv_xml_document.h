// A small object model over a libxml2 document, used to read SEFAZ answers:
// parse the text, walk from the root to children found by local name, read
// element and attribute contents (zv_xml_base.h converts them).
//
//   TZvXmlDocument doc;
//   doc.LoadFromXml(answer);                      // EZvXmlException when not XML
//   TZvXmlNode* stat = doc.Root()->Childrens().FindAnyNs("cStat");
//   std::string versao = ConteudoDoAtributo(doc.Root()->Attributes().Items("versao"));
//
// Ownership: the document owns the libxml2 document and its root element
// object; each element object owns its three lists (namespace declarations,
// child elements, attributes) and each list its entries, built when the
// element object is made, so wrapping the root wraps the whole tree. Removing
// an entry from a list (Remove) removes the libxml2 item too (element and
// subtree, attribute, or namespace declaration); objects of a removed entry
// must not be used afterwards. Loading replaces the whole tree.
//
// Texts are UTF-8. Text read out of libxml2 that is not valid UTF-8 is read
// as Windows-1252.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"

// libxml2 types, without its headers.
struct _xmlDoc;
struct _xmlNode;
struct _xmlNs;
struct _xmlAttr;

namespace zv {

class EZvXmlException : public EZvException {
public:
    using EZvException::EZvException;
};

class TZvXmlDocument;
class TZvXmlNode;

class TZvXmlNamespace {
public:
    TZvXmlNamespace(TZvXmlNode* AParentNode, _xmlNs* ANamespace);
    TZvXmlNode* Node() const { return FParentNode; }
    std::string Prefixo() const;  // empty for the default namespace
    std::string Content() const;  // the namespace URI
    _xmlNs* xmlNsInternal;

private:
    TZvXmlNode* FParentNode;
};

class TZvXmlAttribute {
public:
    TZvXmlAttribute(TZvXmlNode* AParentNode, _xmlAttr* AAttribute);
    TZvXmlNode* Node() const { return FParentNode; }
    std::string Name() const;
    std::string Content() const;  // the attribute's value
    _xmlAttr* xmlAttInternal;

private:
    TZvXmlNode* FParentNode;
};

// Enumerator over a list: starts before the first entry; MoveNext steps and
// returns true while an entry remains; at the end it returns false and
// starts over at the next call.
template <class TList, class TItem>
class TZvXmlListEnumerator {
public:
    explicit TZvXmlListEnumerator(const TList& AList) : FList(AList) {}
    bool MoveNext() {
        if (FIndex + 1 < FList.Count()) {
            ++FIndex;
            return true;
        }
        FIndex = -1;
        return false;
    }
    TItem* Current() const { return FList.Items(FIndex); }

private:
    const TList& FList;
    int FIndex = -1;
};

// Entries in document order. Items(i) for i outside 0..Count()-1 is the
// caller's error.
template <class TItem>
class TZvXmlList {
public:
    explicit TZvXmlList(TZvXmlNode* AParent) : FParent(AParent) {}
    TZvXmlNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TItem* Items(int Index) const { return FItems[static_cast<std::size_t>(Index)].get(); }
    TZvXmlListEnumerator<TZvXmlList<TItem>, TItem> GetEnumerator() const {
        return TZvXmlListEnumerator<TZvXmlList<TItem>, TItem>(*this);
    }
    // Range-for over the entries.
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    friend class TZvXmlNode;
    TZvXmlNode* FParent;
    std::vector<std::unique_ptr<TItem>> FItems;
};

class TZvXMLNodeList : public TZvXmlList<TZvXmlNode> {
public:
    using TZvXmlList::Items;
    using TZvXmlList::TZvXmlList;
    // Direct children only; names compared exactly (case-sensitive).
    TZvXmlNode* Find(std::string_view Name) const;  // by Name
    std::vector<TZvXmlNode*> FindAll(std::string_view Name) const;
    TZvXmlNode* FindAnyNs(std::string_view Name) const;  // by LocalName, any prefix
    std::vector<TZvXmlNode*> FindAllAnyNs(std::string_view Name) const;
    // Frees the entry and its libxml2 element with the subtree.
    void Remove(TZvXmlNode* ANode);
};

class TZvXMLAttributeList : public TZvXmlList<TZvXmlAttribute> {
public:
    using TZvXmlList::Items;
    using TZvXmlList::TZvXmlList;
    // The first attribute of that name, or none.
    TZvXmlAttribute* Items(std::string_view AName) const;
    // Frees the entry and removes the attribute from its element.
    void Remove(TZvXmlAttribute* AAttribute);
};

class TZvXMLNamespaceList : public TZvXmlList<TZvXmlNamespace> {
public:
    using TZvXmlList::TZvXmlList;
    // Frees the entry and removes the declaration from its element (only a
    // declaration no element or attribute of the subtree uses; else false).
    bool Remove(TZvXmlNamespace* ANamespace);
};

class TZvXmlNode {
public:
    // Wraps an existing element with its whole subtree. A null element raises
    // EZvXmlException "XmlNode não pode ser nulo.".
    TZvXmlNode(TZvXmlDocument* ADocument, _xmlNode* ANode);

    TZvXmlNode(const TZvXmlNode&) = delete;
    TZvXmlNode& operator=(const TZvXmlNode&) = delete;

    TZvXmlDocument* Document() const { return FXmlDoc; }
    _xmlNode* xmlNodeInternal() const { return FXmlNode; }
    std::string Name() const;       // libxml2's name: the local name when parsed
    std::string LocalName() const;  // Name after its first ":"
    const TZvXMLNamespaceList& Namespaces() const { return FNamespaceList; }
    TZvXMLNamespaceList& Namespaces() { return FNamespaceList; }
    const TZvXMLNodeList& Childrens() const { return FNodeList; }
    TZvXMLNodeList& Childrens() { return FNodeList; }
    const TZvXMLAttributeList& Attributes() const { return FAttributeList; }
    TZvXMLAttributeList& Attributes() { return FAttributeList; }
    std::string Content() const;   // text of the element and its descendants
    std::string OuterXml() const;  // the element serialized, unindented

    // Decimal kinds of ConteudoDoNo read an integer with implied decimals.
    bool FloatIsIntString = false;

    std::string AsString() const { return Content(); }
    // Raise EZvConvertError when the content does not convert.
    int AsInteger() const;
    double AsDouble() const;  // "." or "," as decimal separator
    // Format: tokens YYYY, MM, DD, HH, NN, SS (case-blind) and separators,
    // e.g. "DD/MM/YYYY", "YYYY-MM-DD HH:NN:SS".
    TDateTime AsDateTime(std::string_view Format) const;
    TDateTime AsDate(std::string_view Format) const;
    TDateTime AsTime(std::string_view Format) const;

private:
    TZvXmlDocument* FXmlDoc;
    _xmlNode* FXmlNode;
    TZvXMLNamespaceList FNamespaceList;
    TZvXMLNodeList FNodeList;
    TZvXMLAttributeList FAttributeList;
};

class TZvXmlDocument {
public:
    // A new document of version "1.0"; with AName a root element of that
    // name, declaring ANamespace (with APrefix, empty for the default
    // namespace) when given.
    explicit TZvXmlDocument(std::string_view AName = {}, std::string_view APrefix = {},
                            std::string_view ANamespace = {});
    ~TZvXmlDocument();

    TZvXmlDocument(const TZvXmlDocument&) = delete;
    TZvXmlDocument& operator=(const TZvXmlDocument&) = delete;

    // Parses the text (no network, no external entities) and replaces the
    // document. Raises EZvXmlException with libxml2's message when the text
    // is not well formed or has no root element; the previous document then
    // stays.
    void LoadFromXml(std::string_view AXmlDocument);

    std::string Name() const;
    TZvXmlNode* Root() const { return xmlRootElement.get(); }
    // The whole document serialized, with its declaration.
    std::string Xml() const;

    _xmlDoc* xmlDocInternal = nullptr;

private:
    std::unique_ptr<TZvXmlNode> xmlRootElement;
};

// Text out of libxml2: UTF-8, or Windows-1252 when not valid UTF-8.
std::string TextoDoLibXml(const unsigned char* texto);

}  // namespace zv
