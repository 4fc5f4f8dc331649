#include "nfe/transport/xml_utf8.h"

#include "platform/core/text_utils.h"

namespace zv {

namespace {

// The HTML names of the Latin-1 letters, from U+00C0 on.
constexpr const char* kEntidadesLatin1[] = {
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute",
    "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute",
    "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute",
    "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
    "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute", "ucirc",
    "uuml",   "yacute", "thorn",  "yuml"};

}  // namespace


bool XmlEhUTF8(std::string_view xml) {
    const std::string inicio = str::LowerCase(xml.substr(0, 50));
    const auto e = inicio.find("encoding");
    return e != std::string::npos && inicio.find("utf-8", e) != std::string::npos;
}

std::string RemoverDeclaracaoXML(std::string_view xml) {
    std::size_t i = 0;
    while (i < xml.size() && static_cast<unsigned char>(xml[i]) <= ' ') ++i;
    if (xml.substr(i, 5) != "<?xml") return std::string(xml);
    const auto fim = xml.find("?>", i);
    if (fim == std::string_view::npos) return std::string(xml);
    return std::string(xml.substr(fim + 2));
}

std::string ConverterXMLParaUTF8(std::string_view xml) {
    if (XmlEhUTF8(xml)) return std::string(xml);
    std::string corpo = RemoverDeclaracaoXML(xml);
    if (!str::IsValidUtf8(corpo)) corpo = str::AnsiToUtf8(corpo);
    return std::string(kDeclaracaoXMLUTF8) + corpo;
}

// Character references the reader does not decode itself: the apostrophe
// and hyphen written as decimal references and the HTML names of accented
// letters. The five XML entities stay: the reader decodes them field by
// field, and decoding them here would decode "&amp;lt;" twice and could put a
// "<" of a text where the reader looks for tags.
std::string DecodificarReferenciasDeCaracteres(std::string texto) {
    if (texto.find('&') == std::string::npos) return texto;
    texto = str::StringReplace(texto, "&#39;", "'");
    texto = str::StringReplace(texto, "&#45;", "-");
    char32_t cp = 0xC0;
    for (const char* nome : kEntidadesLatin1) {
        std::string utf8;
        str::AppendUtf8(utf8, cp++);
        texto = str::StringReplace(texto, std::string("&").append(nome).append(";"), utf8);
    }
    return texto;
}

}  // namespace zv
