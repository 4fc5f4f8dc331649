// The bounds checked on a document from outside before it is parsed, on
// arbitrary text: one pass, whatever the text (an unclosed comment, quote
// or tag, brackets that never close), and a refusal for a text beyond
// bounds made small enough to be crossed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/parse_bounds.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    xmlBeyondBounds(text);
    jsonBeyondBounds(text);
    XmlBounds xml;
    xml.attributesPerElement = 3;
    xml.elements = 20;
    xml.depth = 4;
    xmlBeyondBounds(text, xml);
    JsonBounds json;
    json.membersPerObject = 3;
    json.values = 20;
    json.depth = 4;
    jsonBeyondBounds(text, json);
    return 0;
}
