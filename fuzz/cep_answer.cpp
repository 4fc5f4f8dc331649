// The postal-code service's answer on arbitrary text: only the program's
// Portuguese exception comes out, and every text of an address it gives is
// UTF-8 without a control byte (a NUL, an ESC or a line break never reaches
// a form, a record or a printer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"
#include "platform/net/cep_lookup.h"

using namespace zv;

namespace {

void check(const std::string& t) {
    if (!str::IsValidUtf8(t)) std::abort();
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (b < 0x20 || b == 0x7F) std::abort();
        if (b == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(t[i + 1]) <= 0x9F)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    try {
        for (const TZvCEPEndereco& e : LerRespostaCEP(json))
            for (const std::string* t : {&e.CEP, &e.Tipo_Logradouro, &e.Logradouro, &e.Complemento, &e.Bairro,
                                         &e.Municipio, &e.UF, &e.IBGE_Municipio})
                check(*t);
    } catch (const EZvException&) {
    }
    return 0;
}
