// The answers of the PIX providers with a model of their own (Shipay,
// PixPDV) read on arbitrary text: only the JSON layer's, the PIX and the
// date conversion exceptions come out, and what was read writes back as a
// JSON text that reads again without error.
//
// The first byte chooses the answer's class; the rest is the JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/pix_round_trip.h"
#include "pix/pix_schemas_pixpdv.h"
#include "pix/pix_schemas_shipay.h"

using namespace zv;

namespace {

std::unique_ptr<TZvPIXSchema> make(std::uint8_t kind) {
    switch (kind % 13) {
        case 0:
            return std::make_unique<TShipayOrderCreated>();
        case 1:
            return std::make_unique<TShipayOrderInfo>();
        case 2:
            return std::make_unique<TShipayOrderData>();
        case 3:
            return std::make_unique<TShipayOrdersList>();
        case 4:
            return std::make_unique<TShipayOrderError>();
        case 5:
            return std::make_unique<TShipayOrderDueDate>();
        case 6:
            return std::make_unique<TPixPDVError>();
        case 7:
            return std::make_unique<TPixPDVStatusTokenDados>();
        case 8:
            return std::make_unique<TPixPDVQrGerado>();
        case 9:
            return std::make_unique<TPixPDVQrStatus>();
        case 10:
            return std::make_unique<TPixPDVQrRefund>();
        case 11:
            return std::make_unique<TPixPDVQrResumo>();
        default:
            return std::make_unique<TPixPDVExtrato>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return zv::fuzz::pixRoundTrip(data, size, make, [](TZvPIXSchema&) {});
}
