// The BR Code reader on arbitrary text, then the writer on what was read:
// only the PIX exception is raised; a payload the writer gives ends with the
// CRC of what comes before it; and from its second round on, reading and
// writing again gives the same text.
//
// The first byte chooses the kind (bit 0: dynamic) and whether errors are
// reported on the first writing (bit 1); the rest is the payload text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pix/pix_brcode.h"

using namespace zv;

namespace {

std::unique_ptr<TZvBRCode> make(bool dynamic) {
    if (dynamic) return std::make_unique<TZvPIXQRCodeDinamico>();
    return std::make_unique<TZvPIXQRCodeEstatico>();
}

void touchProperties(TZvBRCode& qr, bool dynamic) {
    qr.PayloadFormatIndicator();
    qr.PointOfInformationMethod();
    qr.MerchantCategoryCode();
    qr.TransactionCurrency();
    qr.TransactionAmount();
    qr.MerchantName();
    qr.TxId();
    qr.CRC16();
    if (dynamic) {
        static_cast<TZvPIXQRCodeDinamico&>(qr).URL();
    } else {
        auto& st = static_cast<TZvPIXQRCodeEstatico&>(qr);
        st.PixKeyType();
        st.pss();
        st.AdditionalInfo();
    }
}

// Read and write once more; neither may fail on a payload the writer made.
std::string roundTrip(const std::string& payload, bool dynamic) {
    auto qr = make(dynamic);
    qr->setIgnoreErrors(true);
    try {
        qr->setAsString(payload);
        return qr->AsString();
    } catch (const EZvPixException&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool dynamic = (data[0] & 1) != 0;
    const bool reportErrors = (data[0] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    auto qr = make(dynamic);
    qr->setIgnoreErrors(!reportErrors);
    try {
        qr->setAsString(text);
    } catch (const EZvPixException&) {
        return 0;
    }
    touchProperties(*qr, dynamic);

    std::string out;
    try {
        out = qr->AsString();
    } catch (const EZvPixException&) {
        return 0;
    }
    if (out.size() < 8 || out.compare(out.size() - 8, 4, "6304") != 0 ||
        out.substr(out.size() - 4) != CRC16BRCode(out.substr(0, out.size() - 4)))
        std::abort();

    const std::string second = roundTrip(out, dynamic);
    if (roundTrip(second, dynamic) != second) std::abort();
    return 0;
}
