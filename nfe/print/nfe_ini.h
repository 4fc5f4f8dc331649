// The NF-e INI form: one whole NF-e/NFC-e document as an INI text, one
// section per group, one numbered section per list entry (Produto001,
// DI001002, LADI001002003 ...), one key per field.
//
// The form is read and written with fixed Brazilian conventions, whatever
// the machine's locale: decimals written with a comma (10,5; the reader takes
// "." and "," alike), dates as dd/mm/yyyy and date-times as
// dd/mm/yyyy hh:nn:ss (the time left out at midnight; a date that is not set
// is written 30/12/1899 and read back as not set). Texts are UTF-8.
//
// The note collection lives below this module, so its INI operations are
// offered here as functions over a note and a collection.
#pragma once

#include <string>
#include <string_view>

#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_document.h"

namespace zv {

class NotaFiscal;
class TNotasFiscais;

// What the reader takes from the component's settings as defaults.
struct TNFeIniPadroes {
    TpcnVersaoDF VersaoDF = ve400;            // infNFe.Versao when the form has none
    TpcnTipoAmbiente Ambiente = taProducao;   // ide.tpAmb
    TpcnTipoEmissao FormaEmissao = teNormal;  // ide.tpEmis
};

// Fills the document from the form's text (already split from a file, no
// escapes replaced). The document is not cleared first: list entries are
// appended, and the conditional groups keep their values when their section
// is not read. A strict integer or a date that does not read raises
// EZvConvertError; what was read before the failing key stays.
void LerNFeIni(TNFe& NFe, std::string_view ATexto, const TNFeIniPadroes& APadroes);

// The form of the document. Raises EZvNFeException
// "<NFe|NFCe> Inconsistente para gerar INI. Chave Inválida." (the prefix of
// AModelo) when infNFe.ID is not a valid access key, and EZvNFeException
// when a list holds more entries than its section numbers can tell apart
// (999; 99 for autXML and origComb; 9 for gCred).
std::string GerarNFeIni(const TNFe& NFe, TpcnModeloDF AModelo);

// The text of the argument: INI text given directly (it holds "[", "]" and
// "="; each "\xHH" escape becomes the Windows-1252 character of that code),
// or the content of the file it names. Raises EZvException
// "String INI informada não é válida." for neither, and
// "Arquivo: <name> não encontrado." for a missing file.
std::string TextoIniDoArgumento(const std::string& AIniString);

// The note's document read from the form (text or file name), with the
// note's component settings as defaults, then its XML regenerated
// (NotaFiscal::GerarXML). True; every failure raises.
bool LerArqIni(NotaFiscal& ANota, const std::string& AIniString);
// The form of the note's document, the model prefix of the message taken
// from the component's settings.
std::string GerarNFeIni(NotaFiscal& ANota);

// Appends a new note and reads the form into it (a failure propagates and
// leaves the note in the collection as far as it was read). True when the
// collection holds a note.
bool LoadFromIni(TNotasFiscais& ANotas, const std::string& AIniString);
// The form of the first note; empty without notes.
std::string GerarIni(TNotasFiscais& ANotas);

namespace ini {

// Names of numbered sections: "Produto" and 1 give "Produto001"; a second
// (and third) number follows ("DI001002", "LADI001002003"). A number wider than its place is cut to its
// leading digits. Numero gives one number in a place of another width.
std::string Numero(int n, int largura);
std::string Numerada(std::string_view prefixo, int n);
std::string Numerada(std::string_view prefixo, int n1, int n2);
std::string Numerada(std::string_view prefixo, int n1, int n2, int n3);

// Value forms of the form, exposed for its tests and for callers that
// build such texts by hand.

// Decimal digits with an optional sign, or "0x" and hexadecimal digits.
bool LerInteiro(std::string_view texto, int& valor);
// The same, raising EZvConvertError "'<texto>' não é um valor inteiro válido".
int InteiroEstrito(std::string_view texto);
// "." or "," as the separator, all but the last separator dropped; empty
// or unreadable: false.
bool LerDecimal(std::string_view texto, double& valor);
bool LerDecimal(std::string_view texto, Currency& valor);
// Empty or "0": 0 (not set). Otherwise day, month, year with "/", "-" or
// "." and an optional time after a blank; a trailing zone ("Z", -03:00) is
// ignored. Raises EZvConvertError "'<texto>' não é uma data válida".
TDateTime LerDataHora(std::string_view texto);

// General form: at most 15 significant digits, no trailing zeros, a comma.
std::string EscreverDecimal(double valor);
std::string EscreverDecimal(Currency valor);
std::string EscreverData(TDateTime valor);
std::string EscreverDataHora(TDateTime valor);

}  // namespace ini

}  // namespace zv
