// Content conversions of the XML document layer: an element's content as
// text, number, date, time or flag by a kind code, an attribute's content,
// and the enumeration-by-text helpers the answer readers use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nfe/model/code_tables.h"
#include "nfe/transport/zv_xml_document.h"
#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"

namespace zv {

// Kinds of content, by ordinal.
enum TTipoConteudoXml : int {
    tcxTexto = 0,
    tcxInteiro = 1,
    tcxInteiro64 = 2,
    tcxData = 3,
    tcxDataHora = 4,
    tcxTextoEsp = 5,
    tcxDe2 = 6,
    tcxDe3 = 7,
    tcxDe4 = 8,
    tcxDe5 = 9,
    tcxDe6 = 10,
    tcxDe7 = 11,
    tcxDe8 = 12,
    tcxDe10 = 13,
    tcxHora = 14,          // hh:mm:ss
    tcxDataHoraUTC = 15,   // date-time with offset
    tcxHoraContinua = 16,  // hhmmss
    tcxDataBR = 17,        // DD/MM/YYYY
    tcxDataVencimento = 18,
    tcxBooleano = 19,
    tcxTextoOriginal = 20,
    tcxTextoNumerico = 21,
    tcxDataUS = 22  // MM/DD/YYYY
};

// A converted content: text, 32-bit or 64-bit integer, number or date-time
// (days since 1899-12-30; 0 = no date), or flag.
using TZvXmlValor = std::variant<std::string, int, std::int64_t, double, bool>;

// The element's trimmed content (empty for no element) converted by kind:
//  texts (0, 5, 20, 21): the text;
//  1 and 2: the digits of the text as a 32/64-bit integer, 0 when empty or
//    out of range;
//  dates 3, 4, 15, 18: 0 when empty, else "yyyy-mm-dd" or "yyyy/mm/dd",
//    optionally with "T" or a blank and the time (an offset is ignored);
//  6 to 13 decimals with 2, 3, 4, 5, 6, 7, 8, 10 places: with the element's
//    FloatIsIntString an integer with that many implied places, else the
//    number ("." or ","); 0 when it does not convert;
//  14 hh:mm:ss and 16 hhmmss: a time (seconds 0 when missing), 0 when empty;
//  17 DD/MM/YYYY and 22 MM/DD/YYYY: 0 when empty;
//  19: true only for "true" in any case.
// Dates and times that do not read raise EZvConvertError; any other kind
// raises EZvException "Node <name> com conteúdo inválido. <text>".
TZvXmlValor ConteudoDoNo(const TZvXmlNode* Node, int Tipo);

// Convenience forms for the answer readers.
std::string ConteudoTexto(const TZvXmlNode* Node);
int ConteudoInteiro(const TZvXmlNode* Node);
TDateTime ConteudoDataHora(const TZvXmlNode* Node);

// The attribute's trimmed content; empty for no attribute.
std::string ConteudoDoAtributo(const TZvXmlAttribute* Attribute);

// "True" when the text in lower case is "true", else "False".
std::string TextoBooleanoPadrao(std::string_view Texto);

// The value paired with the text equal to Texto (case-blind; the last such
// pair when several match); ok false and the first value when none matches.
template <class T>
T EnumeradoPorTexto(bool& ok, std::string_view Texto, const std::vector<std::pair<std::string, T>>& pares) {
    ok = false;
    T valor = pares.empty() ? T{} : pares.front().second;
    for (const auto& [texto, v] : pares)
        if (str::SameText(texto, Texto)) {
            ok = true;
            valor = v;
        }
    return valor;
}

// "1" production, "2" homologation; any other text production.
using TZvTipoAmbiente = TpcnTipoAmbiente;
TZvTipoAmbiente TipoAmbientePorCodigo(std::string_view Texto);

// A number with "." or "," as decimal separator; EZvConvertError otherwise.
double TextoParaDouble(std::string_view Texto);
// The text read by a format made of YYYY, MM, DD, HH, NN, SS (case-blind)
// and separators; the time part may be missing. EZvConvertError when the
// text does not read.
TDateTime TextoParaDataHora(std::string_view Texto, std::string_view Formato);

}  // namespace zv
