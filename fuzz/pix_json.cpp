// PSP answers read into the PIX API model on arbitrary text: only the JSON
// layer's, the PIX and the date conversion exceptions come out, and what
// was read writes back as a JSON text that reads again without error.
//
// The first byte chooses the message class; the rest is the JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cob.h"
#include "pix/pix_schemas_cobv.h"

using namespace zv;

namespace {

std::unique_ptr<TZvPIXSchema> make(std::uint8_t kind) {
    switch (kind % 8) {
        case 0:
            return std::make_unique<TZvPIXCobCompleta>();
        case 1:
            return std::make_unique<TZvPIXCobVCompleta>();
        case 2:
            return std::make_unique<TZvPIXCobsConsultadas>();
        case 3:
            return std::make_unique<TZvPIXCobsVConsultadas>();
        case 4:
            return std::make_unique<TZvPIXConsultados>();
        case 5:
            return std::make_unique<TZvPIXProblema>();
        case 6:
            return std::make_unique<TZvPIXDevolucao>();
        default:
            return std::make_unique<TZvPIXCobVRevisada>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto message = make(data[0]);
    message->setIsBacen(true);
    try {
        message->setAsJSON(text);
    } catch (const EZvJSONException&) {
        return 0;
    } catch (const EZvPixException&) {
        return 0;
    } catch (const EZvConvertError&) {
        return 0;
    }
    const std::string out = message->AsJSON();
    auto again = make(data[0]);
    try {
        again->setAsJSON(out);
    } catch (const EZvException&) {
        std::abort();  // what the model wrote must read again
    }
    return 0;
}
