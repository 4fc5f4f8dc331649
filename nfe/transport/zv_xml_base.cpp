/*
 * Turns the trimmed text of XML elements and attributes into typed values. ConteudoDoNo picks the
 * conversion by kind code and returns a variant; ConteudoTexto, ConteudoInteiro and
 * ConteudoDataHora fix the kind and unwrap the result. There, numbers that do not convert become
 * 0, while non-empty dates and times that do not read raise. The element class also calls
 * TextoParaDouble and TextoParaDataHora directly, and then their exceptions reach its caller.
 */
#include "nfe/transport/zv_xml_base.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/exceptions.h"

namespace zv {
namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

TDateTime dataLayout(const std::string& texto) {
    std::string t = texto;
    // "yyyy/mm/dd" reads as "yyyy-mm-dd".
    for (std::size_t i = 0; i < t.size() && i < 10; ++i)
        if (t[i] == '/') t[i] = '-';
    const auto lido = TryISO8601ToDateTime(t);
    if (!lido) throw EZvConvertError("'" + texto + "' não é uma data válida");
    return lido->value;
}

// pH, pN and pS are the 1-based starts of two-character parts. "14:05" with 1, 4, 7 gives hour 14,
// minute 5 and, as nothing stands at position 7, second 0.
TDateTime hora(const std::string& t, int pH, int pN, int pS) {
    auto parte = [&](int p) { return str::StrToIntDef(str::Copy(t, p, 2), -1); };
    int h = parte(pH), n = parte(pN), s = str::Copy(t, pS, 2).empty() ? 0 : parte(pS);
    // A part that is not a number comes back as -1 and goes on as 99, out of range for every
    // field, so it cannot pass for a valid 0.
    return EncodeTime(h < 0 ? 99 : h, n < 0 ? 99 : n, s < 0 ? 99 : s);
}

}  // namespace

double TextoParaDouble(std::string_view Texto) {
    std::string t = str::Trim(Texto);
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    const char* fim = t.data() + t.size();
    const char* ini = t.data();
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over.
    if (!t.empty() && *ini == '+') ++ini;
    const auto r = std::from_chars(ini, fim, v);
    // The whole text must be consumed: "1.234,56" has become "1.234.56", parsing stops after
    // "1.234", and the text is refused.
    if (t.empty() || r.ec != std::errc() || r.ptr != fim)
        throw EZvConvertError("'" + std::string(Texto) + "' não é um valor de ponto flutuante válido");
    return v;
}

// Walks format and text together: each run of a format letter takes the next digits of the text,
// and separators are skipped without being compared. "31/01/2024" with "DD/MM/YYYY" fills day 31,
// month 1, year 2024.
TDateTime TextoParaDataHora(std::string_view Texto, std::string_view Formato) {
    const std::string texto = str::Trim(Texto);
    int partes[6] = {0, 0, 0, 0, 0, 0};  // ano, mês, dia, hora, minuto, segundo
    bool lidas[6] = {false, false, false, false, false, false};
    std::size_t p = 0;
    bool depoisDaHora = false;
    for (std::size_t f = 0; f < Formato.size();) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(Formato[f])));
        std::size_t n = 1;
        while (f + n < Formato.size() &&
               std::toupper(static_cast<unsigned char>(Formato[f + n])) == static_cast<unsigned char>(c))
            ++n;
        int indice = -1;
        switch (c) {
            case 'Y':
                indice = 0;
                break;
            case 'M':
                // M means the month until an H has been met, and the minute after it.
                indice = depoisDaHora ? 4 : 1;
                break;
            case 'D':
                indice = 2;
                break;
            case 'H':
                indice = 3;
                depoisDaHora = true;
                break;
            case 'N':
                indice = 4;
                break;
            case 'S':
                indice = 5;
                break;
            default:
                break;
        }
        f += n;
        if (indice < 0) continue;
        while (p < texto.size() && !ehDigito(texto[p])) ++p;
        // Taking at most max(n, 2) digits splits fields that have no separator ("20240131" with
        // "YYYYMMDD" gives 2024, 01, 31) and still lets a single "D" read two digits.
        const std::size_t ini = p;
        while (p < texto.size() && ehDigito(texto[p]) && p - ini < std::max<std::size_t>(n, 2)) ++p;
        if (p == ini) {
            // Leaves the format loop, so time parts not yet read keep their 0; a missing date part
            // raises instead.
            if (indice >= 3) break;  // no time part
            throw EZvConvertError("'" + std::string(Texto) + "' não é uma data válida");
        }
        partes[indice] = str::StrToInt(texto.substr(ini, p - ini));
        lidas[indice] = true;
    }
    if (!lidas[0] || !lidas[1] || !lidas[2])
        throw EZvConvertError("'" + std::string(Texto) + "' não é uma data válida");
    TDateTime r = 0;
    if (!TryEncodeDateTime({partes[0], partes[1], partes[2], partes[3], partes[4], partes[5], 0}, r))
        throw EZvConvertError("'" + std::string(Texto) + "' não é uma data válida");
    return r;
}

TZvXmlValor ConteudoDoNo(const TZvXmlNode* Node, int Tipo) {
    const std::string texto = Node ? str::Trim(Node->Content()) : std::string();
    switch (Tipo) {
        case tcxTexto:
        case tcxTextoEsp:
        case tcxTextoOriginal:
        case tcxTextoNumerico:
            return texto;
        case tcxInteiro: {
            int v = 0;
            const std::string d = str::OnlyNumber(texto);
            if (!str::TryStrToInt(d, v)) v = 0;
            return v;
        }
        case tcxInteiro64: {
            const auto v = str::TryStrToInt64(str::OnlyNumber(texto));
            return static_cast<std::int64_t>(v.value_or(0));
        }
        case tcxData:
        case tcxDataHora:
        case tcxDataHoraUTC:
        case tcxDataVencimento:
            return texto.empty() ? 0.0 : dataLayout(texto);
        case tcxDe2:
        case tcxDe3:
        case tcxDe4:
        case tcxDe5:
        case tcxDe6:
        case tcxDe7:
        case tcxDe8:
        case tcxDe10: {
            // Indexed by Tipo - tcxDe2, so the enum values tcxDe2 to tcxDe10 must stay consecutive
            // and in this order: tcxDe10 is 13 - 6 = 7, the entry 10.
            static constexpr int kCasas[] = {2, 3, 4, 5, 6, 7, 8, 10};
            if (Node && Node->FloatIsIntString) {
                const auto v = str::TryStrToInt64(texto);
                // "12345" read as tcxDe2 is 12345 / 100 = 123.45.
                return v ? static_cast<double>(*v) / std::pow(10.0, kCasas[Tipo - tcxDe2]) : 0.0;
            }
            // A null node also comes this way: its empty text raises in TextoParaDouble and ends
            // as 0.
            try {
                return TextoParaDouble(texto);
            } catch (const EZvConvertError&) {
                return 0.0;
            }
        }
        case tcxHora:
            return texto.empty() ? 0.0 : hora(texto, 1, 4, 7);
        case tcxHoraContinua:
            return texto.empty() ? 0.0 : hora(texto, 1, 3, 5);
        case tcxDataBR:
            return texto.empty() ? 0.0 : TextoParaDataHora(texto, "DD/MM/YYYY");
        case tcxDataUS:
            return texto.empty() ? 0.0 : TextoParaDataHora(texto, "MM/DD/YYYY");
        case tcxBooleano:
            return str::LowerCase(texto) == "true";
        default:
            throw EZvException("Node <" + (Node ? Node->Name() : std::string()) +
                               "> com conteúdo inválido. " + texto);
    }
}

// The type given to std::get must match the alternative ConteudoDoNo yields for that kind, or
// std::get throws.
std::string ConteudoTexto(const TZvXmlNode* Node) {
    return std::get<std::string>(ConteudoDoNo(Node, tcxTexto));
}

int ConteudoInteiro(const TZvXmlNode* Node) { return std::get<int>(ConteudoDoNo(Node, tcxInteiro)); }

TDateTime ConteudoDataHora(const TZvXmlNode* Node) {
    return std::get<double>(ConteudoDoNo(Node, tcxDataHora));
}

std::string ConteudoDoAtributo(const TZvXmlAttribute* Attribute) {
    return Attribute ? str::Trim(Attribute->Content()) : std::string();
}

std::string TextoBooleanoPadrao(std::string_view Texto) {
    return str::LowerCase(Texto) == "true" ? "True" : "False";
}

TZvTipoAmbiente TipoAmbientePorCodigo(std::string_view Texto) {
    bool ok = false;
    // ok is discarded, so an unlisted text takes the first pair; the order of the pairs sets that
    // fallback.
    return EnumeradoPorTexto<TZvTipoAmbiente>(ok, Texto, {{"1", taProducao}, {"2", taHomologacao}});
}

}  // namespace zv
