/*
 * Converts between INI value texts and integers, decimals, dates and times. Reading trims the text
 * first and then checks it strictly; the Ler functions for numbers report failure by their result,
 * while InteiroEstrito and LerDataHora throw EZvConvertError. Writing uses a decimal comma and
 * day/month/year order.
 */
#include <cctype>
#include <cmath>
#include <cstdio>

#include "nfe/model/decimal_text.h"
#include "nfe/print/nfe_ini.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv::ini {

namespace {

bool lerDigitos(std::string_view s, int base, std::int64_t& out) {
    if (s.empty()) return false;
    std::int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            return false;
        v = v * base + d;
        // Checked after each digit, so v * base + d cannot overflow 64 bits however long the text
        // is.
        if (v > 0xFFFFFFFFLL) return false;
    }
    out = v;
    return true;
}

// "12", "+7", "-3", "0x1F".
bool lerInteiro(std::string_view texto, int& valor) {
    std::string s = str::Trim(texto);
    std::string_view v(s);
    bool negativo = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negativo = v[0] == '-';
        v.remove_prefix(1);
    }
    std::int64_t n = 0;
    // A bare "0x" is too short for this branch and fails as a decimal because of the "x".
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        if (!lerDigitos(v.substr(2), 16, n)) return false;
        if (n > 0xFFFFFFFFLL) return false;
        // A hexadecimal text names the 32 bits of the number.
        n = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    } else {
        // Lets 2147483648 through so that "-2147483648" can be read; without the minus sign the
        // range check below rejects it.
        if (!lerDigitos(v, 10, n) || n > 2147483648LL) return false;
    }
    // The sign applies after the 32-bit reading: "0xFFFFFFFF" is -1 and "-0xFFFFFFFF" is 1.
    if (negativo) n = -n;
    if (n > 2147483647LL || n < -2147483648LL) return false;
    valor = static_cast<int>(n);
    return true;
}

std::string comVirgula(std::string s) {
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

bool LerInteiro(std::string_view texto, int& valor) { return lerInteiro(texto, valor); }

int InteiroEstrito(std::string_view texto) {
    int v = 0;
    if (!lerInteiro(texto, v))
        throw EZvConvertError("'" + std::string(texto) + "' não é um valor inteiro válido");
    return v;
}

bool LerDecimal(std::string_view texto, double& valor) {
    auto d = TDecimalTexto::Parse(str::Trim(texto));
    if (!d) return false;
    valor = d->ToDouble();
    return true;
}

bool LerDecimal(std::string_view texto, Currency& valor) {
    auto d = TDecimalTexto::Parse(str::Trim(texto));
    if (!d) return false;
    auto c = d->ToCurrency();
    if (!c) return false;
    valor = *c;
    return true;
}

namespace {

// One to four digits, which keeps the later std::stoi calls within range.
bool soDigitos(std::string_view s) { return !s.empty() && s.size() <= 4 && str::IsAllDigits(s); }

// Splits on any of the separators; empty parts stay.
std::vector<std::string_view> partes(std::string_view s, std::string_view seps) {
    std::vector<std::string_view> r;
    std::size_t ini = 0;
    // Runs one step past the end to emit the last part, so an empty text gives one empty part.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || seps.find(s[i]) != std::string_view::npos) {
            r.push_back(s.substr(ini, i - ini));
            ini = i + 1;
        }
    return r;
}

bool lerHora(std::string_view s, TDateTime& hora) {
    // A trailing zone designator is ignored.
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.remove_suffix(1);
    const auto sinal = s.find_first_of("+-");
    if (sinal != std::string_view::npos) {
        // The offset must be valid but does not shift the time: "10:20-03:00" stays 10:20.
        if (!TextToUtcOffset(s.substr(sinal))) return false;
        s = s.substr(0, sinal);
    }
    auto p = partes(s, ":");
    if (p.size() < 2 || p.size() > 3) return false;
    int ms = 0;
    if (p.size() == 3) {
        const auto ponto = p[2].find_first_of(".,");
        if (ponto != std::string_view::npos) {
            std::string_view f = p[2].substr(ponto + 1);
            p[2] = p[2].substr(0, ponto);
            if (f.empty() || !str::IsAllDigits(f)) return false;
            // Pads or cuts the fraction to milliseconds: "5" becomes 500 and "1239" becomes 123.
            std::string tres = std::string(f.substr(0, 3));
            while (tres.size() < 3) tres += '0';
            ms = std::stoi(tres);
        }
    }
    int h[3] = {0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].empty() || p[i].size() > 2 || !str::IsAllDigits(p[i])) return false;
        h[i] = std::stoi(std::string(p[i]));
    }
    return TryEncodeTime(h[0], h[1], h[2], ms, hora);
}

}  // namespace

TDateTime LerDataHora(std::string_view texto) {
    const std::string t = str::Trim(texto);
    // An empty text or "0" means no date and gives 0 instead of an error.
    if (t.empty() || t == "0") return 0;
    auto falha = [&]() { return EZvConvertError("'" + t + "' não é uma data válida"); };
    std::string_view s(t);
    std::string_view parteHora;
    const auto branco = s.find(' ');
    if (branco != std::string_view::npos) {
        parteHora = str::Trim(s.substr(branco + 1)).empty() ? std::string_view{} : s.substr(branco + 1);
        s = s.substr(0, branco);
    }
    const auto p = partes(s, "/-.");
    if (p.size() != 3 || !soDigitos(p[0]) || !soDigitos(p[1]) || !soDigitos(p[2])) throw falha();
    int dia = std::stoi(std::string(p[0]));
    int mes = std::stoi(std::string(p[1]));
    int ano = std::stoi(std::string(p[2]));
    // Years of one or two digits use 50 as the pivot: 49 is 2049, 50 is 1950. Longer ones are
    // taken literally.
    if (p[2].size() <= 2) ano += ano < 50 ? 2000 : 1900;
    TDateTime data = 0;
    if (!TryEncodeDate(ano, mes, dia, data)) throw falha();
    if (!parteHora.empty()) {
        const std::string h = str::Trim(parteHora);
        TDateTime hora = 0;
        if (!lerHora(h, hora)) throw falha();
        // In a negative TDateTime the time fraction counts away from zero, so day -2 at 06:00 is
        // -2.25, not -1.75.
        data = data < 0 ? data - hora : data + hora;
    }
    return data;
}

std::string EscreverDecimal(double valor) {
    if (valor == 0) return "0";
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as "0,3". From 1e15
    // upwards the text takes exponent form.
    std::snprintf(buf, sizeof buf, "%.15g", valor);
    return comVirgula(buf);
}

std::string EscreverDecimal(Currency valor) {
    return comVirgula(TDecimalTexto::FromCurrency(valor).ToPlainString());
}

std::string EscreverData(TDateTime valor) { return FormatDateTime("dd/mm/yyyy", valor); }

std::string EscreverDataHora(TDateTime valor) {
    int h, n, s, ms;
    DecodeTime(valor, h, n, s, ms);
    // Midnight is written as a bare date; milliseconds are not considered, so 00:00:00.500 also
    // counts as midnight.
    if (h == 0 && n == 0 && s == 0) return EscreverData(valor);
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", valor);
}

}  // namespace zv::ini
