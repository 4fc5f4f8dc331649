// The JSON objects and arrays the PIX messages are written to and read from.
//
// Members keep the order in which they were added (an order-preserving
// object underneath), and the text comes out compact. Writers take a flag
// that writes the member even when it is empty; readers never fail on
// content: a missing member, or one of another type, reads as the neutral
// value (empty text, 0, false, an empty object or array).
//
// A TZvJSONObject or TZvJSONArray is a handle: the one made by the default
// constructor or by Parse owns a new document, the ones given by AddObject,
// AsObject, Items... refer to a place inside the same document and stay
// valid while the document lives, whatever is added to it meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/currency.h"
#include "platform/core/exceptions.h"

namespace zv {

// A text that is not a JSON object given to Parse.
class EZvJSONException : public EZvException {
public:
    using EZvException::EZvException;
};

class TZvJSONArray;

namespace jsondetail {
// One step from a document's root to a place inside it: a member name or an
// array index.
struct Step {
    std::string key;
    std::size_t index = 0;
    bool isIndex = false;
};
}  // namespace jsondetail

class TZvJSONObject {
public:
    // A new, empty document.
    TZvJSONObject();
    // A blank text gives an empty object; a text that is not a JSON object
    // raises EZvJSONException.
    static TZvJSONObject Parse(std::string_view text);
    // Compact text: no added white space, UTF-8 kept as it is.
    std::string ToJSON() const;

    int Count() const;
    bool Has(std::string_view name) const;
    bool IsJSONObject(std::string_view name) const;

    // Writers. A member already there keeps its place and takes the new
    // value. Without addEmpty an empty text, a zero or false is left out.
    void AddString(std::string_view name, std::string_view value, bool addEmpty = true);
    void AddInteger(std::string_view name, std::int64_t value, bool addEmpty = true);
    void AddBoolean(std::string_view name, bool value, bool addEmpty = true);
    // A JSON number (12.5, not the text "12.50").
    void AddNumber(std::string_view name, double value, bool addEmpty = true);
    void AddCurrency(std::string_view name, Currency value, bool addEmpty = true);
    // The member object (made empty when missing or not an object).
    TZvJSONObject AddObject(std::string_view name);
    // The member array (made empty when missing or not an array).
    TZvJSONArray AddArray(std::string_view name);

    // Readers with neutral defaults.
    // A text as it is; a number or Boolean as its JSON text.
    std::string AsString(std::string_view name) const;
    // A JSON integer, a number (its whole part) or a text holding an
    // integer; 0 otherwise and when out of range.
    std::int64_t AsInt64(std::string_view name) const;
    int AsInteger(std::string_view name) const;
    bool AsBoolean(std::string_view name) const;
    // A JSON number or a numeric text with "." for decimals, rounded to four
    // decimals; 0 otherwise.
    Currency AsCurrency(std::string_view name) const;
    // A JSON number or a numeric text with "." for decimals; 0 otherwise.
    double AsDouble(std::string_view name) const;
    // The member object or array; an empty, detached one when missing.
    TZvJSONObject AsObject(std::string_view name) const;
    TZvJSONArray AsArray(std::string_view name) const;

private:
    friend class TZvJSONArray;
    using Step = jsondetail::Step;
    TZvJSONObject(std::shared_ptr<nlohmann::ordered_json> root, std::vector<Step> path);

    nlohmann::ordered_json& node();
    const nlohmann::ordered_json* find() const;
    const nlohmann::ordered_json* member(std::string_view name) const;

    std::shared_ptr<nlohmann::ordered_json> root_;
    std::vector<Step> path_;
};

class TZvJSONArray {
public:
    int Count() const;
    // The element object; an empty, detached one for an element that is not
    // an object. index must be within 0..Count()-1.
    TZvJSONObject Items(int index) const;
    // Appends an empty object and returns it.
    TZvJSONObject AddObject();
    std::string ToJSON() const;

private:
    friend class TZvJSONObject;
    TZvJSONArray(std::shared_ptr<nlohmann::ordered_json> root, std::vector<jsondetail::Step> path);

    nlohmann::ordered_json& node();
    const nlohmann::ordered_json* find() const;

    std::shared_ptr<nlohmann::ordered_json> root_;
    std::vector<jsondetail::Step> path_;
};

}  // namespace zv
