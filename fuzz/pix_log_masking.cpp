// The masking of the PIX clients' log lines on arbitrary text: nothing but
// a text comes out, and a credential's value never survives it. The input
// is a text; it is masked as it stands, then three documents are built from
// it, each carrying a known secret where a credential goes:
//   - a form: the text, then "&<credential>=<secret>";
//   - a JSON document: the text read as JSON (when it is), with every
//     object of it given "<credential>": "<secret>", written back;
//   - a header line: a name made of the text and a word that speaks of a
//     secret, then ": Bearer <secret>"; and an authorization header.
// The first byte chooses the credential.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pix/pix_log_mask.h"

using namespace zv;

namespace {

const std::string kSecret = "Zv9SegredoDaLojaZv9";

const std::vector<std::string> kNames = {"client_secret", "access_token", "refresh_token", "gw-dev-app-key",
                                         "gw-app-key",    "access_key",   "secret_key"};
// Words that make any header name a secret's, and names that are one by
// themselves.
const std::vector<std::string> kHeaderWords = {"X-Token", "Client-Secret", "Senha", "Api-Key", "Password"};
const std::vector<std::string> kHeaderNames = {"Authorization", "proxy-authorization", "AUTHORIZATION"};

void mustHide(const std::string& masked) {
    if (masked.find(kSecret) != std::string::npos) std::abort();
}

void giveEveryObject(nlohmann::json& j, const std::string& name, int depth) {
    if (depth > 64) return;
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) giveEveryObject(value, name, depth + 1);
        j[name] = kSecret;
    } else if (j.is_array()) {
        for (auto& value : j) giveEveryObject(value, name, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    const std::string& name = kNames[data[0] % kNames.size()];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // As it stands.
    (void)mascararCorpo(text, kNames);
    (void)mascararURL(text, kNames);
    (void)mascararCabecalho(text);

    // The secret is known only where it is put below.
    if (text.find("Zv9") != std::string::npos) return 0;

    // A form (or a URL's query) that carries the credential.
    mustHide(mascararCorpo(text + "&" + name + "=" + kSecret, kNames));
    mustHide(mascararURL("https://psp.exemplo/oauth?" + text + "&" + name + "=" + kSecret, kNames));

    // A JSON document whose every object carries it.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_discarded() && (j.is_object() || j.is_array())) {
        giveEveryObject(j, name, 0);
        const std::string doc = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        mustHide(mascararCorpo(doc, kNames));
        const std::string pretty = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        mustHide(mascararCorpo(pretty, kNames));
    }

    // A header whose name speaks of a secret, or is one.
    std::string prefix;
    for (char c : text.substr(0, 32))
        if (c != ':' && c != '\r' && c != '\n') prefix += c;
    mustHide(mascararCabecalho(prefix + kHeaderWords[data[0] % kHeaderWords.size()] + ": Bearer " + kSecret));
    mustHide(mascararCabecalho(std::string(data[0] % 3, ' ') + kHeaderNames[data[0] % kHeaderNames.size()] +
                               std::string(data[0] % 2, '\t') + ":" + std::string(data[0] % 4, ' ') + kSecret));
    return 0;
}
