// The encoding of fiscal XML texts: every XML the fiscal code keeps, writes
// or signs is UTF-8 and begins with the declaration
// <?xml version="1.0" encoding="UTF-8"?>.
#pragma once

#include <string>
#include <string_view>

namespace zv {

inline constexpr std::string_view kDeclaracaoXMLUTF8 = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// The first 50 characters, in lower case, hold "encoding" followed later
// by "utf-8".
bool XmlEhUTF8(std::string_view xml);

// The text without its leading XML declaration ("<?xml ... ?>", blanks
// before it included); unchanged when it has none.
std::string RemoverDeclaracaoXML(std::string_view xml);

// The text as UTF-8 headed by the UTF-8 declaration. A text that already
// declares UTF-8 is returned unchanged. Otherwise a declaration of another
// encoding is dropped, bytes that are not valid UTF-8 are read as
// Windows-1252, and the UTF-8 declaration is put in front.
std::string ConverterXMLParaUTF8(std::string_view xml);

// The character references a reader does not decode itself: the apostrophe
// and hyphen written as decimal references and the HTML names of accented
// letters. The five XML entities stay, so the text stays well-formed XML.
std::string DecodificarReferenciasDeCaracteres(std::string texto);

}  // namespace zv
