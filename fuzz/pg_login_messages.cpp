// The guard of a clear database link reading a server's log-in messages,
// on arbitrary bytes cut at arbitrary places: it never passes on more than
// it was given, never passes a request it refuses, and once it refused
// takes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/db/login_messages.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t cut = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    LoginReader reader;
    std::string pass;
    bool refused = false;
    for (std::size_t at = 0; at < bytes.size(); at += cut) {
        const std::size_t before = pass.size();
        const bool ok = reader.take(bytes.substr(at, cut), pass);
        if (refused && (ok || pass.size() != before)) std::abort();
        if (!ok) refused = true;
    }
    if (pass.size() > bytes.size()) std::abort();
    if (!reader.loggedIn() && pass != bytes.substr(0, pass.size())) std::abort();
    if (refused != (reader.refusal() != LoginRefusal::None)) std::abort();
    return 0;
}
