// What the PIX clients' log lines never show: the values of the credentials
// a request or an answer carries (client secrets, tokens, API keys). Plain
// functions over texts, so that they are checked on arbitrary input.
//
//   mascararCorpo(R"({"access_token":"abc"})", {"access_token"})  // {"access_token":"********"}
//   mascararCorpo("grant_type=x&client_secret=abc", {"client_secret"})  // ...client_secret=********
//   mascararCabecalho("Authorization: Bearer abc")                // Authorization: Bearer ********
#pragma once

#include <string>
#include <vector>

namespace zv {

inline constexpr const char* kMascaraPix = "********";

// `texto` with the value of every credential named in `nomes` masked: as a
// JSON member ("name" : "value") and as a form or query field (name=value,
// at the start or after "&" or "?").
std::string mascararCorpo(const std::string& texto, const std::vector<std::string>& nomes);
// A URL with its query masked as mascararCorpo masks a form.
std::string mascararURL(const std::string& url, const std::vector<std::string>& nomes);
// A header line whose name speaks of a secret (authorization, a token, a
// secret, a password, an API key) with its value masked; the scheme
// ("Bearer", "Basic") stays readable.
std::string mascararCabecalho(const std::string& linha);

}  // namespace zv
