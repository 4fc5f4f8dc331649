// The text generator through which every fiscal XML of the system is written
// (NF-e/NFC-e, signature block, protocol wrapper, SEFAZ requests, events).
//
// A writer opens and closes groups with wGrupo, writes each leaf element with
// wCampo (formatted by its field type, checked for presence and length) and
// appends prepared text with wTexto. Every rule a value breaks becomes one
// line in ListaDeAlertas, formatted by Opcoes.FormatoAlerta; the element is
// written all the same, and a writer treats an empty alert list as success.
// With TXT layout lines loaded into LayoutArquivoTXT the same calls fill the
// TXT form of the document in ArquivoFormatoTXT, finished by
// gtAjustarRegistros.
//
// Texts are UTF-8. Lengths are counted in characters. The cleaning of text
// values first reduces the text to the characters of Windows-1252 (any other
// character becomes "?"); with the default accent removal the cleaned text is
// plain ASCII.
//
// Decimal field types are formatted from the exact decimal value: a Currency
// from its fixed-point count, a double from its shortest round-trip decimal
// text (what the value was typed as), a text from its digits. Rounding to the
// field's decimals takes a value exactly halfway to the neighbour away from
// zero (0.125 as tcDe2 is "0.13", -0.125 is "-0.13").
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nfe/model/code_tables.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace zv {

// A value handed to wCampo: a text, a whole number, a real number (also a
// date-time, which is a day count), a fixed-point number or a Boolean. The
// field type decides how it is read.
class TGeradorValor {
public:
    using Variant = std::variant<std::string, std::int64_t, double, Currency, bool>;

    TGeradorValor() = default;  // the empty text
    TGeradorValor(std::string_view s) : v_(std::string(s)) {}
    TGeradorValor(const std::string& s) : v_(s) {}
    TGeradorValor(std::string&& s) : v_(std::move(s)) {}
    TGeradorValor(const char* s) : v_(std::string(s ? s : "")) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TGeradorValor(T n)
        : v_(static_cast<std::int64_t>(n)) {}
    template <std::floating_point T>
    TGeradorValor(T d) : v_(static_cast<double>(d)) {}
    TGeradorValor(Currency c) : v_(c) {}
    TGeradorValor(bool b) : v_(b) {}

    const Variant& value() const { return v_; }
    // The value as the caller wrote it: texts as they are, numbers in plain
    // decimal with a point, Booleans "True"/"False".
    std::string ToText() const;

private:
    Variant v_;
};

class TGeradorOpcoes {
public:
    char DecimalChar = '.';                 // decimal separator of the decimal field types
    bool SomenteValidar = false;            // wCampo only checks and records alerts
    bool IdentarXML = false;                // one tag or element per line, indented
    bool RetirarEspacos = true;             // cleaning collapses runs of blanks
    bool RetirarAcentos = true;             // cleaning replaces accented letters
    int FNivelIdentacao = 0;                // current indentation level (kept by wGrupo)
    int TamanhoIdentacao = 3;               // blanks per indentation level
    bool SuprimirDecimais = false;          // whole decimal values without decimals
    bool TagVaziaNoFormatoResumido = true;  // empty mandatory element as <TAG/>
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    std::string QuebraLinha;  // what a line break inside a cleaned text becomes
};

// Alert messages of the generator.
inline constexpr const char* kMsgNenhumValorInformado = "Nenhum valor informado";
inline constexpr const char* kMsgTamanhoMenor = "Tamanho menor que o mínimo permitido";
inline constexpr const char* kMsgTamanhoMaior = "Tamanho maior que o máximo permitido";
inline constexpr const char* kMsgConteudoInvalido = "Conteúdo inválido";

class TGerador {
public:
    TGerador() = default;

    std::string ArquivoFormatoXML;              // the XML written so far
    std::string ArquivoFormatoTXT;              // the TXT written so far (CR LF lines)
    std::vector<std::string> LayoutArquivoTXT;  // TXT layout lines; empty: no TXT
    std::vector<std::string> ListaDeAlertas;    // one alert per line
    std::string FTagNivel;                      // path of the open groups, "<a><b>", for alerts
    std::string IDNivel;                        // layout ID of the current group, upper case
    // Layout IDs of the open groups, upper case: closing a group makes its
    // parent's ID current again, so that the parent's elements written after
    // a nested group still reach the parent's TXT record.
    std::vector<std::string> PilhaIDNivel;
    TGeradorOpcoes Opcoes;
    std::string Prefixo;  // namespace prefix of every group and element name
    // Tag lists "|item|item|": a name is on a list when it begins with an item.
    std::string FIgnorarTagNivel;      // groups kept out of FTagNivel
    std::string FIgnorarTagIdentacao;  // tags that step the indentation back

    std::string& IgnorarTagNivel() { return FIgnorarTagNivel; }
    std::string& IgnorarTagIdentacao() { return FIgnorarTagIdentacao; }

    // Start tag of TAG (which may carry attributes after the name; a text
    // ending in "/" gives an empty element) or, when TAG begins with "/", the
    // end tag. ID is the layout ID of the group; Identar makes the group
    // change the indentation level.
    void wGrupo(std::string_view TAG, std::string_view ID = {}, bool Identar = true);

    // One element. ocorrencias: 0 optional (left out when empty), 1 mandatory
    // (written also when empty), 2 or more written when not empty without an
    // emptiness alert, negative: nothing at all. A value of a date or time type
    // that does not read as a date-time raises EZvConvertError and writes
    // nothing.
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const TGeradorValor& valor, std::string_view Descricao = {},
                bool ParseTextoXML = true, std::string_view Atributo = {});

    // "CNPJ" or "CPF" by the number of digits of the value.
    void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    // The CNPJ of a Brazilian party (cPais 1058), else an empty CNPJ element.
    void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais = 1058, bool obrigatorio = true);

    // Records one alert line (none when Alerta is blank).
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                 std::string_view Alerta);
    // Appends text unchanged.
    void wTexto(std::string_view Texto);

    // TXT form (no effect but on IDNivel while LayoutArquivoTXT is empty).
    void gtNivel(std::string_view ID);
    void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
    void gtAjustarRegistros(std::string_view ID);

    // The cleaning wCampo applies to a value with ParseTextoXML, under the
    // current options.
    std::string TratarTextoXML(std::string_view texto) const;

private:
    void escreverLinha(std::string_view texto);
};

// XML escaping of & < > " and the apostrophe ("&#39;").
std::string EscaparTextoXML(std::string_view texto);

}  // namespace zv
