/*
 * Hides credential values in log texts by scanning characters, without parsing, so cut-off or
 * malformed input is handled as well. mascararCorpo makes two passes per name over one working
 * copy, first for JSON members and then for form fields. mascararURL hands it what follows the
 * "?", while mascararCabecalho works alone and decides by the header's name.
 */
#include "pix/pix_log_mask.h"

#include "platform/core/text_utils.h"

namespace zv {

namespace {

bool brancoDoJson(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string mascararCorpo(const std::string& texto, const std::vector<std::string>& nomes) {
    std::string out = texto;
    for (const std::string& nome : nomes) {
        if (nome.empty()) continue;
        // JSON: "name" : "value"
        const std::string chave = "\"" + nome + "\"";
        // Replacements happen after p, so p stays valid and the search resumes one character
        // further on.
        for (std::size_t p = out.find(chave); p != std::string::npos; p = out.find(chave, p + 1)) {
            std::size_t i = p + chave.size();
            while (i < out.size() && brancoDoJson(out[i])) ++i;
            // A quoted name without a colon after it is itself a value, as in ["token"], and is
            // passed over.
            if (i >= out.size() || out[i] != ':') continue;
            ++i;
            while (i < out.size() && brancoDoJson(out[i])) ++i;
            if (i >= out.size() || out[i] != '"') continue;
            std::size_t f = i + 1;
            while (f < out.size() && out[f] != '"') f += out[f] == '\\' ? 2 : 1;
            // A backslash at the very end moves f one past the text; an unclosed value is masked
            // up to the end.
            if (f > out.size()) f = out.size();
            out.replace(i + 1, f - (i + 1), kMascaraPix);
        }
        // Form or query: name=value, at the start or after "&" or "?".
        for (std::size_t p = out.find(nome + "="); p != std::string::npos; p = out.find(nome + "=", p + 1)) {
            // Keeps "token" from matching inside "access_token=abc".
            if (p != 0 && out[p - 1] != '&' && out[p - 1] != '?') continue;
            const std::size_t i = p + nome.size() + 1;
            std::size_t f = out.find('&', i);
            if (f == std::string::npos) f = out.size();
            out.replace(i, f - i, kMascaraPix);
        }
    }
    return out;
}

std::string mascararURL(const std::string& url, const std::vector<std::string>& nomes) {
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return url;
    // The cut puts the first field at position 0, where mascararCorpo accepts it without a "&"
    // before it.
    return url.substr(0, q + 1) + mascararCorpo(url.substr(q + 1), nomes);
}

std::string mascararCabecalho(const std::string& linha) {
    const std::size_t c = linha.find(':');
    if (c == std::string::npos) return linha;
    const std::string nome = str::LowerCase(str::Trim(linha.substr(0, c)));
    const bool secreto =
        nome == "authorization" || nome == "proxy-authorization" || nome.find("token") != std::string::npos ||
        nome.find("secret") != std::string::npos || nome.find("password") != std::string::npos ||
        nome.find("senha") != std::string::npos || nome.find("api-key") != std::string::npos ||
        nome.find("apikey") != std::string::npos;
    if (!secreto) return linha;
    const std::string valor = str::Trim(linha.substr(c + 1));
    // The scheme stays readable ("Bearer", "Basic").
    const std::size_t b = valor.find(' ');
    // Keeps the space, so "Bearer abc" gives "Bearer " and the mask can follow directly.
    const std::string esquema = b == std::string::npos ? std::string() : valor.substr(0, b + 1);
    const bool temEsquema =
        str::SameText(str::Trim(esquema), "Bearer") || str::SameText(str::Trim(esquema), "Basic");
    return linha.substr(0, c + 1) + (linha.size() > c + 1 && linha[c + 1] == ' ' ? " " : "") +
           (temEsquema ? esquema : std::string()) + kMascaraPix;
}

}  // namespace zv
