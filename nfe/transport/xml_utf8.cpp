#include "nfe/transport/xml_utf8.h"

#include "platform/core/text_utils.h"

namespace zv {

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

}  // namespace zv
