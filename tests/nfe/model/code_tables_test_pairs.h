// A converter pair seen through bytes, so one table-driven test can walk
// every pair of the code tables whatever its enumeration.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "nfe/model/code_tables_lookup.h"

struct ConverterPair {
    std::string name;
    int count = 0;                                     // named values
    std::function<std::string(int)> write;             // byte -> code
    std::function<int(bool&, std::string_view)> read;  // code -> byte
    std::string codes;                                 // codes of the named values by ordinal, "|" between
    int firstRow = 0;                                  // value of the table's first row
    bool hasMarker = false;                            // 255 pairs with the empty code
};

inline std::ostream& operator<<(std::ostream& os, const ConverterPair& pair) { return os << pair.name; }

template <typename E>
ConverterPair Pair(std::string name, std::string (*write)(E), E (*read)(bool&, std::string_view),
                   std::string codes, E firstRow) {
    ConverterPair pair;
    pair.name = std::move(name);
    pair.count = kEnumCount<E>;
    pair.write = [write](int b) { return write(static_cast<E>(b)); };
    pair.read = [read](bool& ok, std::string_view s) { return static_cast<int>(read(ok, s)); };
    pair.codes = std::move(codes);
    pair.firstRow = firstRow;
    pair.hasMarker = kHasNoValueMarker<E>;
    return pair;
}

inline std::string JoinedCodes(const ConverterPair& pair) {
    std::string joined;
    for (int v = 0; v < pair.count; ++v) {
        if (v > 0) joined += '|';
        joined += pair.write(v);
    }
    return joined;
}

inline std::string AsciiCase(std::string_view text, bool upper) {
    std::string result(text);
    for (char& c : result) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}
