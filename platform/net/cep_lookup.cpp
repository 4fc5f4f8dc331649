/*
 * Looks up a postal code with one bounded HTTPS GET and turns the JSON answer into address
 * records. BuscarPorCEP checks the code, sends the request, sorts the status codes, inflates a
 * compressed body and hands the text to LerRespostaCEP, which can also be used alone. A code the
 * service does not know gives an empty list, while a failed request or an unusable answer is
 * thrown as EZvException.
 */
#include "platform/net/cep_lookup.h"

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/parse_bounds.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"
#include "platform/net/content_decoding.h"
#include "platform/net/http_send.h"

namespace zv {

namespace {

// A text of the answer as the address takes it: every control character
// (C0, DEL, C1: a NUL, an ESC, a line break) a blank, blanks at the ends
// trimmed. The parser has checked the text is UTF-8.
std::string cleanText(const std::string& t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (b < 0x20 || b == 0x7F) {
            out += ' ';
        } else if (b == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(t[i + 1]) <= 0x9F) {
            out += ' ';  // C1
            // Steps over the second byte of the pair, so C2 85 becomes one blank and leaves no
            // stray byte behind.
            ++i;
        } else {
            out += t[i];
        }
    }
    return str::Trim(out);
}

// A missing key, a null, or a value that is neither text nor integer gives an empty text, so one
// odd field does not cost the whole address.
std::string textOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return cleanText(it->get<std::string>());
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

TZvCEPEndereco addressOf(const nlohmann::json& o) {
    TZvCEPEndereco e;
    e.CEP = textOf(o, "cep");
    e.Logradouro = textOf(o, "logradouro");
    e.Complemento = textOf(o, "complemento");
    e.Bairro = textOf(o, "bairro");
    e.Municipio = textOf(o, "localidade");
    e.UF = textOf(o, "uf");
    e.IBGE_Municipio = textOf(o, "ibge");
    return e;
}

}  // namespace

std::vector<TZvCEPEndereco> LerRespostaCEP(std::string_view json) {
    if (!jsonBeyondBounds(json).empty())
        throw EZvException("A consulta de CEP respondeu algo que não é um endereço.");
    // With exceptions turned off, bad JSON comes back as a discarded value instead of a parser
    // exception.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw EZvException("A consulta de CEP respondeu algo que não é um endereço.");
    std::vector<TZvCEPEndereco> out;
    auto take = [&out](const nlohmann::json& o) {
        if (!o.is_object()) throw EZvException("A consulta de CEP respondeu algo que não é um endereço.");
        // `erro` counts when it is true, or any non-null value that is not a boolean, such as the
        // text "true"; false or null keeps the address.
        const auto erro = o.find("erro");
        if (erro != o.end() && (erro->is_boolean() ? erro->get<bool>() : !erro->is_null())) return;
        out.push_back(addressOf(o));
    };
    if (doc.is_array())
        for (const nlohmann::json& o : doc) take(o);
    else
        take(doc);
    return out;
}

std::vector<TZvCEPEndereco> TZvCEP::BuscarPorCEP(std::string_view cep) const {
    const std::string problem = TZvValidador::ValidarCEP(cep);
    if (!problem.empty()) throw EZvException(problem);
    std::string base = URL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    TZvHTTPSend http;
    http.CABundle = CABundle;
    http.ConnectTimeout = TimeoutMs;
    http.ReadTimeout = TimeoutMs;
    // The deadline covers the whole call, so the connection and read limits do not add up past
    // TimeoutMs.
    http.Deadline = TimeoutMs;
    http.MaxResponseSize = kLimiteRespostaCEP;
    http.SomenteHttps = true;
    http.Headers.push_back("Accept: application/json");
    if (!http.HTTPMethod("GET", base + "/" + FiltrarDigitos(cep) + "/json/"))
        throw EZvException("Não foi possível consultar o CEP: " + http.LastErrorText);
    if (http.ResultCode == 400) throw EZvException("CEP inválido para o serviço de consulta.");
    // Same outcome as an `erro` answer: an empty list, no exception.
    if (http.ResultCode == 404) return {};
    if (http.ResultCode != 200)
        throw EZvException("A consulta de CEP respondeu " + std::to_string(http.ResultCode) + " " +
                           http.ResultString + ".");
    std::string body = http.ResponseBody;
    // The HTTP layer does not decode bodies. JSON cannot begin with one of these signatures, so a
    // plain answer passes unchanged.
    if (TemAssinaturaCompactada(body)) {
        std::string plain;
        if (!Descompactar(body, plain, kLimiteRespostaCEP))
            throw EZvException("A consulta de CEP respondeu algo que não é um endereço.");
        body = std::move(plain);
    }
    return LerRespostaCEP(body);
}

}  // namespace zv
