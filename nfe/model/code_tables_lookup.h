// The one structure behind every code conversion of the fiscal documents: a
// code table, an ordered list of rows (code text, enumeration value), and its
// two lookups.
//
// Row order is behaviour:
// - value to code: every row is visited and the LAST row holding the value
//   gives the code; a value on no row gives the empty text;
// - code to value: letters are compared without regard to case, the text is
//   NOT trimmed, the LAST matching row wins; when no row matches, `ok` is
//   false and the result is the value of the table's FIRST row (not the
//   enumeration's first value).
// A row with the empty code stands for a field that is not informed.
//
// Every fiscal enumeration has an 8-bit underlying type, so any byte is a
// valid object of it; bytes beyond the named values (and the no-value marker
// 255 of the enumerations that have it) simply stand on no row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

// One row of a code table. `Value` is usually a fiscal enumeration; the
// printed-text tables of integer codes use int.
template <typename Value>
struct CodeRow {
    std::string_view code;
    Value value;
};

// Number of named values of a fiscal enumeration (last value + 1); each
// enumeration specialises it beside its declaration.
template <typename E>
inline constexpr int kEnumCount = 0;

// The byte that means "no value given" in TpcnDeterminacaoBaseIcmsST,
// TpcnMotivoDesoneracaoICMS and TpcnBandeiraCartao. It is none of their named
// values; their code tables pair it with the empty code on their last row.
inline constexpr std::uint8_t kNoValueByte = 255;

template <typename E>
inline constexpr bool kHasNoValueMarker = false;

template <typename E>
requires kHasNoValueMarker<E>
constexpr E NoValue() { return static_cast<E>(kNoValueByte); }

// Raised by the few conversions that have no fallback value.
class EZvCodeTableError : public zv::EZvException {
public:
    using zv::EZvException::EZvException;
};

template <typename Value>
std::string BuscarTextoPorValor(Value value, std::span<const CodeRow<Value>> table) {
    std::string_view result;
    for (const CodeRow<Value>& row : table) {
        if (row.value == value) result = row.code;
    }
    return std::string(result);
}

template <typename Value, std::size_t N>
std::string BuscarTextoPorValor(Value value, const CodeRow<Value> (&table)[N]) {
    return BuscarTextoPorValor(value, std::span<const CodeRow<Value>>(table));
}

template <typename Value>
Value BuscarValorPorTexto(bool& ok, std::string_view text, std::span<const CodeRow<Value>> table) {
    ok = false;
    Value result{};
    for (const CodeRow<Value>& row : table) {
        if (zv::str::SameText(row.code, text)) {
            result = row.value;
            ok = true;
        }
    }
    if (!ok && !table.empty()) result = table.front().value;
    return result;
}

template <typename Value, std::size_t N>
Value BuscarValorPorTexto(bool& ok, std::string_view text, const CodeRow<Value> (&table)[N]) {
    return BuscarValorPorTexto(ok, text, std::span<const CodeRow<Value>>(table));
}
