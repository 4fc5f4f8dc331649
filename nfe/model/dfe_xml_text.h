// Text operations on fiscal XML used around signing and loading: the
// signature template, the signed-document test, the Id the signature points
// at, and cutting the document element out of a larger text.
#pragma once

#include <string>
#include <string_view>

#include "nfe/model/dfe_types.h"

namespace zv {

// The text, in lower case, contains "<signature", or a signature element
// written with a prefix ("<ds:signature").
bool XmlContemAssinatura(std::string_view xml);

// The empty enveloped Signature element (no line breaks) with a Reference to
// "#" + uri (an empty URI attribute when uri is empty), canonical XML 1.0,
// the algorithm pair of the digest, and KeyInfo with an empty X509Data when
// comX509. The attribute texts are put into the Signature and SignatureValue
// start tags.
std::string MontarTemplateAssinatura(std::string_view uri, bool comX509, std::string_view signatureAttrs,
                                     std::string_view signatureValueAttrs, TSSLDgst digest);

// The value of the Id attribute (idAttr, "Id" when empty) after the first
// "<" + docElement (from the beginning when docElement is empty); empty
// when there is no such attribute. Raises EZvDFeException when the value has
// no opening or no closing double quote.
std::string ExtrairURIAssinatura(std::string_view xml, std::string_view docElement = {},
                                 std::string_view idAttr = {});

// The element `name` as a document of its own, headed by the text's XML
// declaration. An element written with "<name xmlns" is cut out as it
// stands; otherwise the content of the first element of that name (case
// blind, with or without a prefix) is wrapped in <name xmlns="ns">. Empty
// when there is no such element.
std::string ExtrairElementoDFe(std::string_view xml, std::string_view name, std::string_view ns);

}  // namespace zv
