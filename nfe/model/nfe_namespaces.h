// The namespaces of an NF-e text, for the reader that finds tags by their
// literal text. A document may write the elements of the NF-e namespace and
// of the XML signature with any prefix ("<nfe:infNFe>",
// "<ds:Signature xmlns:ds=...>"): such a text is parsed (libxml2) and those
// elements are written again in their namespace with no prefix, so the reader
// finds them by their names. A text that declares no prefix for either
// namespace is left alone, and nothing is parsed.
//
//   TNFeNamespaces ns = RetirarPrefixosNFe(texto);
//   const std::string& paraOLeitor = ns.alterado ? ns.texto : texto;
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct TNFeNamespaces {
    bool alterado = false;  // the text had prefixes: read `texto` instead
    std::string texto;      // the text without those prefixes (when alterado)
    // The prefix the document's first Signature was written with; empty when
    // it had none (or there is no signature).
    std::string prefixoAssinatura;
    // What a document written again from the model will not carry, one
    // Portuguese sentence each (the NF-e elements' own prefix, a signature
    // prefix declared away from the Signature element).
    std::vector<std::string> avisos;
};

// Raises EZvException "XML da NF-e inválido: <parser's message>" when the
// text declares a prefix for the NF-e or the signature namespace but is not
// well-formed XML.
TNFeNamespaces RetirarPrefixosNFe(std::string_view texto);

// The text holds an element of this local name, written with or without a
// prefix ("<infNFe ", "<infNFe>", "<nfe:infNFe ").
bool TemElementoNFe(std::string_view texto, std::string_view nomeLocal);

// Where the first start tag ("<" prefix ":" name, followed by a blank, ">"
// or "/") or end tag ("</" prefix ":" name ">") of an element of this local
// name begins at or after `de`, with any prefix or none; npos when none.
// `tamanho` receives the length of an end tag.
std::size_t AcharInicioElemento(std::string_view texto, std::string_view nomeLocal, std::size_t de = 0);
std::size_t AcharFimElemento(std::string_view texto, std::string_view nomeLocal, std::size_t de,
                             std::size_t& tamanho);

}  // namespace zv
