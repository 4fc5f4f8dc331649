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

#include "fuzz/pix_round_trip.h"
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
    return zv::fuzz::pixRoundTrip(data, size, make, [](TZvPIXSchema& m) { m.setIsBacen(true); });
}
