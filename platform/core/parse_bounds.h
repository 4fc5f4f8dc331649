// Bounds on the work of reading a document from outside (a SEFAZ or PIX
// provider's answer, a note file, the CEP lookup, the update's manifest),
// checked in one pass over its bytes before any parser sees it. The size of
// a text is bounded where it is received; these bound what a parser does
// with it, which size alone does not: an XML reader checks each attribute
// of an element against every earlier one (200,000 attributes in 2.3 MB
// take minutes), a JSON reader that keeps members in order looks each new
// one up among the others, and every reader's memory grows with the number
// of elements. A document beyond a bound is refused whole, with the reason
// in Portuguese; one within them is left to its parser as it is (a broken
// one is refused there).
//
//   if (std::string why = xmlBeyondBounds(text); !why.empty()) throw EZvException(why);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

struct XmlBounds {
    // An element of the documents read here has a few attributes (versao,
    // Id, its namespaces).
    std::size_t attributesPerElement = 64;
    // A note of 990 items has about 80,000 elements.
    std::size_t elements = 250000;
    // A note inside its answer's envelope is about 20 levels deep.
    std::size_t depth = 100;
};

// Empty when `text` is within `bounds`; else why not ("a resposta XML tem
// um elemento com mais de 64 atributos"). Comments, CDATA sections and
// processing instructions are passed over; a tag left open at the end is
// for the parser to refuse.
std::string xmlBeyondBounds(std::string_view text, const XmlBounds& bounds = {});

struct JsonBounds {
    std::size_t membersPerObject = 1000;
    // Values of every object and list together.
    std::size_t values = 200000;
    std::size_t depth = 64;
};

// The same for a JSON text.
std::string jsonBeyondBounds(std::string_view text, const JsonBounds& bounds = {});

}  // namespace zv
