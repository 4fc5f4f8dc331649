/*
 * Builds a fiscal document as XML text and, when a TXT layout is loaded, as a record file beside
 * it, collecting alerts on the way. wGrupo opens and closes groups and keeps the level state that
 * alerts and the TXT steps read, so openings and closings must pair up. wCampo turns a value into
 * text by its field type, checks the length, then passes it to both outputs. For the TXT form,
 * gtNivel copies template lines and gtCampo fills their placeholders; gtAjustarRegistros must come
 * last because it strips the keys gtCampo searches for.
 */
#include "nfe/model/gerador.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "nfe/model/decimal_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

namespace {

using str::Trim;

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kTrema = "\xC2\xA8";  // "¨", end of a TXT field placeholder

// Valid day counts: 0001-01-01 up to 9999-12-31 23:59:59.999.
constexpr double kMenorDataHora = -693593.0;
// The first value out of range: 9999-12-31 is day 2958465, so the test refuses from this number on
// and still admits the last moment of that day.
constexpr double kMaiorDataHora = 2958466.0;

// A name is on a tag list "|a|b|" when it begins with one of its items; an
// item counts only when a bar follows it.
bool naLista(std::string_view lista, std::string_view nome) {
    // The bar that ends one item also starts the next. With "|det|ide|" the name detPag matches
    // through det; in "|det|ide" the last item is never tested.
    auto inicio = lista.find('|');
    while (inicio != std::string_view::npos) {
        const auto fim = lista.find('|', inicio + 1);
        if (fim == std::string_view::npos) break;
        const auto item = lista.substr(inicio + 1, fim - inicio - 1);
        if (!item.empty() && nome.substr(0, item.size()) == item) return true;
        inicio = fim;
    }
    return false;
}

// Zeros on the left up to the minimum length, after a minus sign.
std::string preencherZeros(std::string conteudo, int tamanho) {
    // -5 with a minimum of 4 lacks two characters and becomes -005. Text that is long enough comes
    // back unchanged, never cut.
    const int falta = tamanho - static_cast<int>(conteudo.size());
    if (falta <= 0) return conteudo;
    const std::size_t pos = (!conteudo.empty() && conteudo[0] == '-') ? 1 : 0;
    conteudo.insert(pos, static_cast<std::size_t>(falta), '0');
    return conteudo;
}

std::string pad2(int n) { return str::ZeroPad(n, 2); }

// -1 marks a type that is not decimal. A decimal type left out here would be handled by wCampo as
// plain text.
int casasDecimais(TpcnTipoCampo tipo) {
    switch (tipo) {
        case tcDe1:
            return 1;
        case tcDe2:
            return 2;
        case tcDe3:
            return 3;
        case tcDe4:
            return 4;
        case tcDe5:
            return 5;
        case tcDe6:
            return 6;
        case tcDe7:
            return 7;
        case tcDe8:
            return 8;
        case tcDe10:
            return 10;
        default:
            return -1;
    }
}

// Types named here are read by lerDataHora. Each also needs a case in formatarDataHora, which
// otherwise gives empty content.
bool ehData(TpcnTipoCampo tipo) {
    switch (tipo) {
        case tcDat:
        case tcDatCFe:
        case tcDatVcto:
        case tcDatHor:
        case tcDatHorCFe:
        case tcHor:
        case tcHorCFe:
        case tcDatBol:
            return true;
        default:
            return false;
    }
}

// An empty result means the value has no integer reading, which is not the same as 0; the caller
// decides what to make of it.
std::optional<std::int64_t> lerInteiro(const TGeradorValor& valor) {
    struct Visitor {
        std::optional<std::int64_t> operator()(const std::string& s) const {
            return str::TryStrToInt64(Trim(s));
        }
        std::optional<std::int64_t> operator()(std::int64_t n) const { return n; }
        std::optional<std::int64_t> operator()(double d) const {
            const auto dec = TDecimalTexto::FromDouble(d);
            return dec ? dec->ToInt64() : std::nullopt;
        }
        std::optional<std::int64_t> operator()(Currency c) const {
            return TDecimalTexto::FromCurrency(c).ToInt64();
        }
        std::optional<std::int64_t> operator()(bool b) const { return b ? 1 : 0; }
    };
    return std::visit(Visitor{}, valor.value());
}

std::optional<TDecimalTexto> lerDecimal(const TGeradorValor& valor) {
    struct Visitor {
        std::optional<TDecimalTexto> operator()(const std::string& s) const {
            return TDecimalTexto::Parse(s);
        }
        std::optional<TDecimalTexto> operator()(std::int64_t n) const { return TDecimalTexto::FromInt(n); }
        std::optional<TDecimalTexto> operator()(double d) const { return TDecimalTexto::FromDouble(d); }
        std::optional<TDecimalTexto> operator()(Currency c) const { return TDecimalTexto::FromCurrency(c); }
        std::optional<TDecimalTexto> operator()(bool b) const { return TDecimalTexto::FromInt(b ? 1 : 0); }
    };
    return std::visit(Visitor{}, valor.value());
}

// Being noreturn, it can stand in for the return value in the bool case of lerDataHora.
[[noreturn]] void erroDataHora(const std::string& texto) {
    throw EZvConvertError("'" + texto + "' não é uma data e hora válida");
}

// Text forms a caller may pass for a date or time: blank (no date), ISO 8601,
// "dd/mm/yyyy" with an optional "hh:nn" or "hh:nn:ss", or a time alone.
TDateTime lerDataHoraTexto(const std::string& original) {
    const std::string s = Trim(original);
    // 0 is 1899-12-30, the day formatarDataHora takes as no date, so blank text ends as an empty
    // field and not as an error.
    if (s.empty()) return 0;
    if (auto iso = TryISO8601ToDateTime(s)) return iso->value;
    auto numero = [&](std::string_view parte, int& n) {
        return !parte.empty() && str::IsAllDigits(parte) && str::TryStrToInt(parte, n);
    };
    TDateTime data = 0, hora = 0;
    std::string_view resto = s;
    // Without this date part data stays 0 and the whole text must be a time: 14:30 gives about
    // 0.6042, a fraction of day 0.
    if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
        int d, m, a;
        if (!numero(std::string_view(s).substr(0, 2), d) || !numero(std::string_view(s).substr(3, 2), m) ||
            !numero(std::string_view(s).substr(6, 4), a) || !TryEncodeDate(a, m, d, data))
            erroDataHora(original);
        resto = std::string_view(s).substr(10);
        if (resto.empty()) return data;
        if (resto[0] != ' ' && resto[0] != 'T') erroDataHora(original);
        resto = resto.substr(1);
    }
    int h, n, seg = 0;
    // The length is tested before resto[2] and resto[5] are read. It also refuses a date followed
    // by a bare T.
    if (resto.size() != 5 && resto.size() != 8) erroDataHora(original);
    if (resto[2] != ':' || !numero(resto.substr(0, 2), h) || !numero(resto.substr(3, 2), n))
        erroDataHora(original);
    if (resto.size() == 8 && (resto[5] != ':' || !numero(resto.substr(6, 2), seg))) erroDataHora(original);
    if (!TryEncodeTime(h, n, seg, 0, hora)) erroDataHora(original);
    return data + hora;
}

TDateTime lerDataHora(const TGeradorValor& valor) {
    struct Visitor {
        TDateTime operator()(const std::string& s) const { return lerDataHoraTexto(s); }
        TDateTime operator()(std::int64_t n) const { return static_cast<TDateTime>(n); }
        TDateTime operator()(double d) const { return d; }
        TDateTime operator()(Currency c) const { return c.toDouble(); }
        TDateTime operator()(bool b) const { erroDataHora(b ? "True" : "False"); }
    };
    const TDateTime dt = std::visit(Visitor{}, valor.value());
    // NaN would pass both comparisons, so finiteness has its own test. The range applies to
    // numbers handed in by callers as well as to parsed text.
    if (!std::isfinite(dt) || dt < kMenorDataHora || dt >= kMaiorDataHora) erroDataHora(valor.ToText());
    return dt;
}

bool lerBooleano(const TGeradorValor& valor) {
    struct Visitor {
        bool operator()(const std::string& s) const {
            const std::string t = Trim(s);
            // The word true in upper or lower case, or a number other than zero, counts as true; 0
            // and blank text do not.
            if (str::SameText(t, "true")) return true;
            const auto dec = TDecimalTexto::Parse(t);
            return dec && !dec->IsZero();
        }
        bool operator()(std::int64_t n) const { return n != 0; }
        bool operator()(double d) const { return d != 0; }
        bool operator()(Currency c) const { return !c.isZero(); }
        bool operator()(bool b) const { return b; }
    };
    return std::visit(Visitor{}, valor.value());
}

// Content of a date or time field; empty when the field holds no date (or,
// for the time types, midnight).
std::string formatarDataHora(TpcnTipoCampo tipo, TDateTime dt) {
    // 2030-04-07 09:05:03 gives 2030-04-07 for tcDat, 20300407 for tcDatCFe, 07/04/2030 for
    // tcDatVcto and 20300407090503 for tcDatHorCFe. Fractions of a second are dropped.
    const TDateTimeParts p = DecodeDateTime(dt);
    const bool semData = p.year == 1899 && p.month == 12 && p.day == 30;
    const bool semHora = p.hour == 0 && p.minute == 0 && p.second == 0;
    const std::string ano = str::ZeroPad(p.year, 4);
    const std::string hora = pad2(p.hour) + ":" + pad2(p.minute) + ":" + pad2(p.second);
    const std::string horaCFe = pad2(p.hour) + pad2(p.minute) + pad2(p.second);
    switch (tipo) {
        case tcDat:
            return semData ? "" : ano + "-" + pad2(p.month) + "-" + pad2(p.day);
        case tcDatCFe:
            return semData ? "" : ano + pad2(p.month) + pad2(p.day);
        case tcDatVcto:
        case tcDatBol:
            return semData ? "" : pad2(p.day) + "/" + pad2(p.month) + "/" + ano;
        case tcDatHor:
            return semData ? "" : ano + "-" + pad2(p.month) + "-" + pad2(p.day) + "T" + hora;
        case tcDatHorCFe:
            return semData ? "" : ano + pad2(p.month) + pad2(p.day) + horaCFe;
        case tcHor:
            return semHora ? "" : hora;
        case tcHorCFe:
            return semHora ? "" : horaCFe;
        default:
            return {};
    }
}

std::vector<std::string> linhasTXT(const std::string& texto) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // Text ending in a line break gives no extra empty line at the end, so juntarTXT, which ends
    // each line with a break, restores it exactly. Blank lines in between are kept.
    while (inicio < texto.size()) {
        auto fim = texto.find(kCRLF, inicio);
        if (fim == std::string::npos) fim = texto.size();
        linhas.push_back(texto.substr(inicio, fim - inicio));
        inicio = fim + kCRLF.size();
    }
    return linhas;
}

std::string juntarTXT(const std::vector<std::string>& linhas) {
    std::string texto;
    for (const auto& l : linhas) {
        texto += l;
        texto += kCRLF;
    }
    return texto;
}

}  // namespace

// ---- TGeradorValor ---------------------------------------------------------

std::string TGeradorValor::ToText() const {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(double d) const {
            // A double the decimal type cannot take is still shown, through to_chars, whose
            // shortest form of a double fits in 32 characters.
            if (const auto dec = TDecimalTexto::FromDouble(d)) return dec->ToPlainString();
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, r.ptr);
        }
        std::string operator()(Currency c) const { return c.toPlainString(); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(Visitor{}, v_);
}

// ---- Cleaning --------------------------------------------------------------

std::string EscaparTextoXML(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    // Goes through the source once, so the ampersands it writes are not escaped again. An entity
    // already in the text does get its ampersand escaped.
    for (char c : texto) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// A text every step below leaves as it is: printable ASCII with no
// character to escape, no blank at either end and no run of blanks. Most
// fields of a note (codes, numbers, plain names) are such texts.
bool textoXMLJaTratado(std::string_view texto) {
    if (texto.empty()) return true;
    if (texto.front() == ' ' || texto.back() == ' ') return false;
    char anterior = 0;
    for (const char c : texto) {
        // A byte above 127 is negative where char is signed and above '~' where it is not, so one
        // of the two comparisons catches it.
        if (c < ' ' || c > '~') return false;  // also every byte of a multi-byte character
        switch (c) {
            case '&':
            case '<':
            case '>':
            case '"':
            case '\'':
                return false;
            case ' ':
                if (anterior == ' ') return false;
                break;
            default:
                break;
        }
        anterior = c;
    }
    return true;
}

}  // namespace

std::string TGerador::TratarTextoXML(std::string_view texto) const {
    // Skips the steps below whatever the options are. A new step that would change plain printable
    // ASCII must also be made known to textoXMLJaTratado, or such texts would miss it.
    if (textoXMLJaTratado(texto)) return std::string(texto);
    // 1. Only the characters of Windows-1252 are kept; any other is "?".
    std::string s = str::AnsiToUtf8(str::Utf8ToAnsi(texto));
    // 2. Control characters XML 1.0 does not allow (backspace among them)
    //    become blanks; with RetirarAcentos everything is reduced to
    //    printable ASCII, keeping line feed and carriage return.
    if (Opcoes.RetirarAcentos) {
        s = str::RemoveAccents(s);
        for (char& c : s)
            if (c == '\b') c = ' ';
    } else {
        // Without the cast, bytes of accented UTF-8 characters would be negative where char is
        // signed and would become blanks.
        for (char& c : s)
            if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') c = ' ';
    }
    // 3. Escaping.
    s = EscaparTextoXML(s);
    // 4. Runs of blanks.
    if (Opcoes.RetirarEspacos) {
        // Runs after control characters have become blanks, so those collapse too: a, three
        // blanks, b ends as a, one blank, b. Tabs and line breaks are not merged.
        std::string t;
        t.reserve(s.size());
        for (char c : s)
            if (!(c == ' ' && !t.empty() && t.back() == ' ')) t += c;
        s = std::move(t);
    }
    // 5. Line breaks.
    if (!Trim(s).empty()) {
        // The pair goes first; replacing a lone carriage return before it would turn one CRLF into
        // two breaks. QuebraLinha is put in after escaping and so is written as it stands.
        s = str::StringReplace(s, "\r\n", "\n");
        s = str::StringReplace(s, "\r", "\n");
        if (Opcoes.QuebraLinha != "\n") s = str::StringReplace(s, "\n", Opcoes.QuebraLinha);
    }
    // 6.
    return Trim(s);
}

// ---- Groups and fields -----------------------------------------------------

void TGerador::escreverLinha(std::string_view texto) {
    if (Opcoes.IdentarXML) {
        // The level can drop below zero through tags on the indentation list. The test below then
        // skips the blanks, since a negative count cast to size_t would be enormous.
        const int brancos = Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao;
        if (brancos > 0) ArquivoFormatoXML.append(static_cast<std::size_t>(brancos), ' ');
        ArquivoFormatoXML += texto;
        ArquivoFormatoXML += kCRLF;
    } else {
        ArquivoFormatoXML += texto;
    }
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
    const bool fim = !TAG.empty() && TAG[0] == '/';
    // The prefix goes behind the slash of a closing tag. From here on nome carries both, and the
    // two tag lists are compared with it in that form, so an opening and its closing need separate
    // list items.
    const std::string nome = fim ? "/" + Prefixo + std::string(TAG.substr(1)) : Prefixo + std::string(TAG);

    // Runs before the attribute is handed to gtCampo, which needs this group's IDNivel and
    // template lines in place.
    gtNivel(ID);
    if (fim) {
        // Returning to the parent puts its ID back, so fields written after a child group reach
        // the parent's record again. With no parent left, IDNivel keeps the ID of the closing
        // call. A tag ending in a slash has no closing call and is not pushed.
        if (!PilhaIDNivel.empty()) PilhaIDNivel.pop_back();
        if (!PilhaIDNivel.empty()) IDNivel = PilhaIDNivel.back();
    } else if (nome.empty() || nome.back() != '/') {
        PilhaIDNivel.push_back(IDNivel);
    }

    // A group written with an attribute passes it to the TXT form.
    if (nome.find("=\"") != std::string::npos || nome.find("= \"") != std::string::npos) {
        // Only the first attribute is taken: det nItem="3" gives the name nItem and the value 3. A
        // missing closing quote takes the rest of the text as the value.
        const auto aspas1 = nome.find('"');
        const auto aspas2 = nome.find('"', aspas1 + 1);
        const std::string valor = aspas2 == std::string::npos ? nome.substr(aspas1 + 1)
                                                              : nome.substr(aspas1 + 1, aspas2 - aspas1 - 1);
        const auto branco = nome.find(' ');
        std::string atributo;
        if (branco != std::string::npos) {
            const auto igual = nome.find('=', branco + 1);
            atributo = Trim(
                nome.substr(branco + 1, igual == std::string::npos ? std::string::npos : igual - branco - 1));
        }
        gtCampo(atributo, valor);
    }

    if (!naLista(FIgnorarTagNivel, nome)) {
        if (!fim) {
            FTagNivel += "<" + nome + ">";
        } else {
            const std::string semBarra = nome.substr(1);
            // A tag opened with an attribute stands in the path with its full text, which the bare
            // closing name would not match. For det the path is therefore cut from its opening to
            // the end.
            if (str::StartsStr("det", semBarra)) {
                const auto p = FTagNivel.find("<det");
                if (p != std::string::npos) FTagNivel.erase(p);
            } else {
                const std::string abre = "<" + semBarra + ">";
                const auto p = FTagNivel.find(abre);
                if (p != std::string::npos) FTagNivel.erase(p, abre.size());
            }
        }
    }

    // The level drops before the closing tag is written and rises after the opening one, so both
    // stand in the same column with their content one step deeper.
    if (fim && Identar) --Opcoes.FNivelIdentacao;
    // A listed opening tag with Identar steps back here and forward again below: at level 1 it is
    // written at 0 and leaves the level at 1.
    if (naLista(FIgnorarTagIdentacao, nome)) --Opcoes.FNivelIdentacao;

    escreverLinha("<" + nome + ">");

    if (!fim && Identar) ++Opcoes.FNivelIdentacao;
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const TGeradorValor& valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
    // A negative count drops the field entirely, with no alert and no entry in either output.
    if (ocorrencias < 0) return;
    const std::string id = Trim(ID);
    const std::string atributo = Trim(Atributo);
    const std::string tag = Prefixo + Trim(TAG);
    int tamMin = min;
    int tamMax = max;
    std::string conteudo;
    bool vazio = false;

    const int decimais = casasDecimais(Tipo);
    if (decimais >= 0) {
        if (!Opcoes.SuprimirDecimais) {
            // The caller's limits count digits, so one place is added for the decimal separator: 1
            // to 15 becomes 2 to 16, and 12.50 counts as five characters.
            ++tamMin;
            ++tamMax;
        }
        const auto numero = lerDecimal(valor);
        if (!numero) {
            conteudo = "0.00";
            vazio = ocorrencias == 0;
        } else {
            conteudo = (Opcoes.SuprimirDecimais && numero->IsWhole())
                           ? numero->Format(0)
                           : numero->Format(decimais, Opcoes.DecimalChar);
            // Zero counts as empty only when the field is optional; a required one is written as
            // zeros.
            vazio = numero->IsZero() && ocorrencias == 0;
        }
        conteudo = preencherZeros(std::move(conteudo), tamMin);
    } else if (ehData(Tipo)) {
        // An unreadable or out-of-range date raises here, before an alert is made or output is
        // written for the field.
        conteudo = formatarDataHora(Tipo, lerDataHora(valor));
        vazio = conteudo.empty();
    } else {
        switch (Tipo) {
            case tcStrOrig:
                conteudo = valor.ToText();
                vazio = conteudo.empty();
                break;
            case tcNumStr:
                conteudo = Trim(valor.ToText());
                // Emptiness is settled before the padding, otherwise an optional blank field would
                // be written as a row of zeros.
                vazio = conteudo.empty();
                conteudo = preencherZeros(std::move(conteudo), tamMin);
                break;
            case tcEsp:
                conteudo = Trim(valor.ToText());
                vazio = conteudo.empty();
                // This alert is added at once and does not replace the length alert chosen further
                // down, so one field can produce both.
                if (!str::IsAllDigits(conteudo)) wAlerta(id, tag, Descricao, kMsgConteudoInvalido);
                break;
            case tcInt:
            case tcInt64: {
                auto n = lerInteiro(valor);
                // For tcInt a number beyond 32 bits counts as unreadable and so as 0: 3000000000
                // is kept only with tcInt64.
                if (n && Tipo == tcInt &&
                    (*n < std::numeric_limits<std::int32_t>::min() ||
                     *n > std::numeric_limits<std::int32_t>::max()))
                    n.reset();
                const std::int64_t numero = n.value_or(0);
                vazio = numero == 0 && ocorrencias == 0;
                conteudo = preencherZeros(std::to_string(numero), tamMin);
                break;
            }
            case tcBoolStr:
                conteudo = lerBooleano(valor) ? "true" : "false";
                // false is a value of its own and is written even in an optional field.
                vazio = false;
                break;
            default:  // tcStr
                conteudo = Trim(valor.ToText());
                vazio = conteudo.empty();
                break;
        }
    }

    // Alerts: the later rule replaces the earlier message.
    std::string alerta;
    // Counted in characters and before escaping, so São counts as 3 although it takes four bytes,
    // and an ampersand counts as 1.
    const int tamanho = str::Utf8Length(conteudo);
    if (ocorrencias == 1 && conteudo.empty() && tamMin > 0) alerta = kMsgNenhumValorInformado;
    if (!conteudo.empty() && tamanho < tamMin && alerta.empty()) alerta = kMsgTamanhoMenor;
    if (tamanho > tamMax) alerta = kMsgTamanhoMaior;
    // The caller's value is shown, not the padded or formatted text, so the message points to what
    // was actually passed in.
    if (!alerta.empty() && alerta != kMsgNenhumValorInformado && !conteudo.empty())
        alerta += " [" + valor.ToText() + "]";
    wAlerta(id, tag, Descricao, alerta);

    // In validation-only mode the field ends here, with its alerts recorded and both outputs
    // untouched by it.
    if (Opcoes.SomenteValidar) return;

    // Passed on even when empty, so the placeholder of this record is used up. gtCampo fills each
    // matching line, and one left open would take the value meant for a later copy of the same
    // record.
    gtCampo(tag, vazio ? std::string() : conteudo);

    const std::string abre = "<" + tag + (atributo.empty() ? "" : " " + atributo);
    // A required field without a value still gets an empty element; an optional one leaves no
    // trace in the XML.
    if (ocorrencias == 1 && vazio) {
        escreverLinha(Opcoes.TagVaziaNoFormatoResumido ? abre + "/>" : abre + "></" + tag + ">");
    } else if (!vazio) {
        // Without ParseTextoXML the content goes in unescaped, so the caller must pass text that
        // is already valid inside an element.
        escreverLinha(abre + ">" + (ParseTextoXML ? TratarTextoXML(conteudo) : conteudo) + "</" + tag + ">");
    }
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
    std::string digitos = str::OnlyNumber(Trim(CNPJCPF));
    std::size_t n = digitos.size();
    const int ocorrencias = obrigatorio ? 1 : 0;
    // The digit count alone picks the element: 1 to 11 digits are written as CPF, more than 11 or
    // none at all as CNPJ.
    if (n >= 1 && n <= 11) {
        if (PreencheZeros && n != 11) {
            digitos = str::ZeroPad(digitos, 11);
            n = 11;
        }
        wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencias, digitos, "", true);
        if (!CPFConfere(digitos)) wAlerta(ID2, "CPF", "CPF", kMsgConteudoInvalido);
    } else {
        // Padding also fills a required empty number with 14 zeros, while an optional empty one
        // stays empty. Thirteen digits gain one zero on the left, and sixteen lose their last two.
        if (PreencheZeros && (obrigatorio || n > 0) && n != 14) {
            digitos = n > 14 ? digitos.substr(0, 14) : str::ZeroPad(digitos, 14);
            n = 14;
        }
        wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digitos, "", true);
        if (n > 0 && !CNPJConfere(digitos)) wAlerta(ID1, "CNPJ", "CNPJ", kMsgConteudoInvalido);
    }
    // Reached only without PreencheZeros, since padding leaves a length of 0, 11 or 14. It comes
    // on top of alerts already made for the number.
    if (n != 0 && n != 11 && n != 14)
        wAlerta(std::string(ID2) + "-" + std::string(ID1), "CNPJ-CPF", "CNPJ/CPF", kMsgConteudoInvalido);
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio) {
    if (cPais == 1058) {
        const std::string digitos = str::OnlyNumber(Trim(CNPJ));
        wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, digitos, "CNPJ(MF)", true);
        if (!CNPJConfere(digitos)) wAlerta(ID, "CNPJ", "CNPJ(MF)", kMsgConteudoInvalido);
    } else {
        // For another country the element is written empty; the minimum of 0 keeps this from
        // raising the missing-value alert.
        wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
    }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
    // A blank message is dropped, which lets wCampo call this without first testing whether a rule
    // failed.
    if (Trim(Alerta).empty()) return;
    std::string linha = Opcoes.FormatoAlerta;
    linha = str::StringReplace(linha, "%TAGNIVEL%", FTagNivel);
    linha = str::StringReplace(linha, "%TAG%", TAG);
    linha = str::StringReplace(linha, "%ID%", ID);
    linha = str::StringReplace(linha, "%MSG%", Alerta);
    linha = str::StringReplace(linha, "%DESCRICAO%", Trim(Descricao));
    ListaDeAlertas.push_back(std::move(linha));
}

// Goes in as it is, without escaping, indentation, line break or a TXT counterpart.
void TGerador::wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }

// ---- TXT -------------------------------------------------------------------

void TGerador::gtNivel(std::string_view ID) {
    // Set before the early return, so the ID stack in wGrupo works the same with no layout loaded.
    // A non-empty ID copies its template lines on each call, a closing one included.
    IDNivel = str::UpperCase(ID);
    if (LayoutArquivoTXT.empty() || ID.empty()) return;
    const std::string chave = "<" + std::string(ID) + ">";
    for (const auto& linha : LayoutArquivoTXT) {
        if (str::PosText(chave, linha) > 0) {
            ArquivoFormatoTXT += linha;
            ArquivoFormatoTXT += kCRLF;
        }
    }
}

void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
    if (LayoutArquivoTXT.empty()) return;
    const std::string chave = "<" + IDNivel + ">";
    // The leading bar belongs to the marker, so UF does not match inside cUF. With cUF as 35,
    // "|cUF¨|natOp¨|" becomes "|35|natOp¨|".
    const std::string marcador = "|" + std::string(Tag) + std::string(kTrema);
    const std::string campo = "|" + std::string(ConteudoProcessado);
    auto linhas = linhasTXT(ArquivoFormatoTXT);
    bool mudou = false;
    for (auto& linha : linhas) {
        if (str::PosText(chave, linha) > 0 && str::PosText(marcador, linha) > 0) {
            linha = str::StringReplace(linha, marcador, campo, false, true);
            mudou = true;
        }
    }
    // The text is rebuilt only after a replacement, so a tag absent from the layout leaves it
    // untouched.
    if (mudou) ArquivoFormatoTXT = juntarTXT(linhas);
}

void TGerador::gtAjustarRegistros(std::string_view ID) {
    if (LayoutArquivoTXT.empty()) return;
    std::vector<std::string> saida;
    for (auto linha : linhasTXT(ArquivoFormatoTXT)) {
        // 1. A template that received no field.
        if (linha.find(kTrema) != std::string::npos) {
            // Compared before the Id is put in, since an unused template holding "^id^" would then
            // no longer equal its layout line and would stay in the output.
            bool modelo = false;
            for (const auto& l : LayoutArquivoTXT) modelo = modelo || l == linha;
            if (modelo) continue;
        }
        // 2. The document Id.
        linha = str::StringReplace(linha, "^id^", ID, false, true);
        // 3. Placeholders left: empty fields.
        for (auto trema = linha.find(kTrema); trema != std::string::npos; trema = linha.find(kTrema)) {
            // Searching backwards from the mark finds the bar of its own field, so "|35|natOp¨|"
            // becomes "|35||" and the field keeps its position. Each round removes one mark, which
            // ends the loop.
            const auto barra = linha.rfind('|', trema);
            if (barra == std::string::npos)
                linha.erase(trema, kTrema.size());
            else
                linha.replace(barra, trema + kTrema.size() - barra, "|");
        }
        // 4. The group key goes; a record code of letters ends in lower case.
        const auto maior = linha.find('>');
        if (maior != std::string::npos) {
            // The cut is at the first '>' of the line, so a later one inside a field value
            // survives.
            linha = Trim(linha.substr(maior + 1));
            const auto barra = linha.find('|');
            // Without a bar the whole line is the code. C02A becomes C02a; B01 ends in a digit and
            // stays, as do codes of one or two characters.
            const std::string codigo = linha.substr(0, barra);
            if (codigo.size() > 2 && !str::SameText(codigo, "NOTA FISCAL") &&
                !(codigo.back() >= '0' && codigo.back() <= '9')) {
                // The code is the start of the line, so its last index is valid in linha as well,
                // and the change is made in place.
                char& ultimo = linha[codigo.size() - 1];
                if (ultimo >= 'A' && ultimo <= 'Z') ultimo = static_cast<char>(ultimo - 'A' + 'a');
            }
        }
        saida.push_back(std::move(linha));
    }
    ArquivoFormatoTXT = juntarTXT(saida);
}

}  // namespace zv
