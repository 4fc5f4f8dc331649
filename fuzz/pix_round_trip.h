// One input of a PIX model fuzz target: the first byte chooses the message
// class (`make`), the rest is the JSON text. Only the JSON layer's, the PIX
// and the date conversion exceptions may come out of the read, and what was
// read must write back as a JSON text that reads again without error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pix/pix_schemas.h"

namespace zv::fuzz {

template <class Make, class Prepare>
int pixRoundTrip(const std::uint8_t* data, std::size_t size, Make make, Prepare prepare) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<TZvPIXSchema> message = make(data[0]);
    prepare(*message);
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
    std::unique_ptr<TZvPIXSchema> again = make(data[0]);
    try {
        again->setAsJSON(out);
    } catch (const EZvException&) {
        std::abort();  // what the model wrote must read again
    }
    return 0;
}

}  // namespace zv::fuzz
