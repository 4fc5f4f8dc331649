// Reading SEFAZ answers through the XML document layer, with the picks the
// answer readers are specified by:
//  - a group is the k-th element (from 1) of that exact local name at or
//    below the group it is read in (the document's root for the first
//    level), in document order;
//  - a field is the first element below a group whose local name equals the
//    field's name without regard to case and which carries no attribute;
//    missing, it reads as the empty text, 0 or the zero date-time;
//  - an attribute is that of the first element at or below the group that
//    has one of that name; empty when none.
// Field contents are trimmed and converted as the tag reader converts them
// (ConverterCampoLeitor): whole numbers by their digits, date-times by
// position ("yyyy-mm-ddThh:nn:ss", an offset ignored, or "dd/mm/yyyy
// hh:nn:ss"). The parser has already resolved entities and CDATA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/transport/zv_xml_document.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

namespace zv {

class TLeituraResposta {
public:
    // Parses the text; EZvXmlException when it is not XML.
    explicit TLeituraResposta(std::string_view xml);

    const TZvXmlNode* Raiz() const { return FDocumento.Root(); }

    static const TZvXmlNode* Grupo(const TZvXmlNode* dentro, std::string_view nome, int item = 1);
    static const TZvXmlNode* Campo(const TZvXmlNode* grupo, std::string_view nome);
    static std::string Texto(const TZvXmlNode* grupo, std::string_view nome);
    static int Inteiro(const TZvXmlNode* grupo, std::string_view nome);
    static std::int64_t Inteiro64(const TZvXmlNode* grupo, std::string_view nome);
    // With the UTC offset written beside it, when there is one.
    // EZvConvertError for a date-time that does not read.
    static TFiscalDateTime DataHora(const TZvXmlNode* grupo, std::string_view nome);
    static double Decimal(const TZvXmlNode* grupo, std::string_view nome);
    static Currency Moeda(const TZvXmlNode* grupo, std::string_view nome);
    // The CNPJ field, or the CPF field when that is blank.
    static std::string CNPJCPF(const TZvXmlNode* grupo, std::string_view cnpj = "CNPJ",
                               std::string_view cpf = "CPF");
    static std::string Atributo(const TZvXmlNode* grupo, std::string_view nome);
    // The group as XML text.
    static std::string Xml(const TZvXmlNode* grupo);

private:
    TZvXmlDocument FDocumento;
};

// The item-th element of that name in the text (from 1; the name followed
// by '>', '/' or a blank), from its opening tag to its closing tag exactly
// as written; empty when there is none.
std::string GrupoDoTexto(std::string_view texto, std::string_view nome, int item = 1);
// Every element of that name in the text, as written, in order.
std::vector<std::string> GruposDoTexto(std::string_view texto, std::string_view nome);
// The content of an element given as text: what lies between its opening
// and its closing tag.
std::string ConteudoDoGrupo(std::string_view grupo);

// The trimmed content of the first element of one of the names (tried in
// order; names compared without regard to case, with or without a namespace
// prefix) that is present and not empty; empty when none.
std::string ConteudoPrimeiroElemento(std::string_view texto, std::initializer_list<std::string_view> nomes);

// An answer body as the readers take it: UTF-8, and, when the body is an
// escaped XML text ("&lt;retEnviNFe ..."), with its character entities
// resolved.
std::string DecodificarRetorno(std::string_view corpo);

}  // namespace zv
