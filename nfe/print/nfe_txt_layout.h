// The NF-e TXT layout: a plain-text form of an NF-e/NFC-e document, one record
// a line, each record a record id followed by its field values separated by
// "|". Which fields a record holds is fixed per layout version (1.10, 2.00,
// 3.10 and 4.00) by a table of definition lines:
//
//   "<" group tag ">" record id ("|" field name "¨") ...
//
// The group tag names the XML group the record mirrors (the XML writer's
// generator picks lines by it), the field names are the XML element names
// (the writer fills values in by them, the TXT reader finds a field's
// position by them). Special lines: the header "NOTA FISCAL|1", the
// identification "A|<version>|^id^" and group lines without fields.
//
// Pure C++ (no Qt): the XML writer of the document model takes the lines
// through RegistrarLayoutTXTNFe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::layout_txt {

// The definitions of version versao ("1.10", "2.00", "3.10" or "4.00",
// compared exactly) as one text: every line upper-cased, each followed by a
// line feed and then a carriage return. Any other version gives "".
std::string LinhasLayoutTXT(std::string_view versao);

// The same definitions as a list of lines (no empty lines).
std::vector<std::string> DefinicoesLayoutTXT(std::string_view versao);

// Splits a text at CR and at LF, leaving out the empty lines.
std::vector<std::string> LinhasNaoVazias(std::string_view texto);

}  // namespace zv::layout_txt

namespace zv {

// Hands the definitions to the NF-e XML writer, which then produces the TXT
// form of a document on request (TNFeWOpcoes::GerarTXTSimultaneamente).
void RegistrarLayoutTXTNFe();

}  // namespace zv
