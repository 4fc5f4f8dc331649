// Scale labels split by arbitrary masks: a label either splits into fields
// that are pieces of it, or is refused with one of the two messages; nothing
// reads past the label, and weight and total keep the promised relation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/ean13_label.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t split = data[0] % (size - 1) + 1;
    const std::string label(reinterpret_cast<const char*>(data) + 1, split - 1);
    const std::string mask(reinterpret_cast<const char*>(data) + split, size - split);
    const Currency price = Currency::fromRaw(static_cast<std::int64_t>(data[0]) * 1000);
    try {
        const ScaleLabel s = SplitScaleLabel(label, mask, [&](const std::string&) { return price; });
        if (!IsValidEan13(label) || mask.size() < 13) std::abort();
        if (label.find(s.code) == std::string::npos) std::abort();
        if (s.checkDigit != label.substr(12)) std::abort();
        if (s.weight < Currency() || s.total < Currency()) std::abort();
        // The weight read gives the total; or the total read gives the weight.
        const bool fromWeight = s.total == price * s.weight;
        const bool fromTotal = price > Currency() && s.weight == s.total / price;
        if (s.weight > Currency() && !fromWeight && !fromTotal) std::abort();
    } catch (const EZvScaleLabelError& e) {
        const std::string m = e.Message();
        if (m != "Codificação inválida!" && m != "Digito verificador do código EAN13 inválido!") std::abort();
    }
    return 0;
}
