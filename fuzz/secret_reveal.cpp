// Stored secrets come from files a user can edit: reading one must either
// give the clear text back or refuse it, whatever the bytes.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/secret_box.h"

namespace {
std::string& keyPath() {
    static std::string p = "/tmp/zv-fuzz-secret-" + std::to_string(::getpid()) + ".key";
    return p;
}
void removeKey() { ::unlink(keyPath().c_str()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        zv::secret::setKeyFile(keyPath());
        std::atexit(removeKey);
        zv::secret::protect("x");
        return true;
    }();
    (void)ready;
    std::string input(reinterpret_cast<const char*>(data), size);
    try {
        std::string clear = zv::secret::reveal(input);
        if (!zv::secret::isProtected(input) && clear != input) std::abort();
    } catch (const zv::secret::Error&) {
    }
    try {
        std::string stored = std::string(zv::secret::kPrefix) + input;
        zv::secret::reveal(stored);
    } catch (const zv::secret::Error&) {
    }
    return 0;
}
