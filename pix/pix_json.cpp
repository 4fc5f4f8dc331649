/*
 * Gives the objects and arrays of one shared JSON tree light handles, each made of the root and a
 * path of names and indexes. The path is walked again on each access, because ordered_json keeps
 * members in a vector and adding one can move the others, which would leave a stored pointer
 * dangling. Writers go through node(), which creates what is missing; readers go through find(),
 * which changes nothing, and named members that are absent or of an unsuitable type read as empty,
 * zero or false. What is written through a nested handle shows up in the text of the outer one.
 */
#include "pix/pix_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/parse_bounds.h"
#include "platform/core/text_utils.h"

namespace zv {

using nlohmann::ordered_json;

namespace {

// Indent -1 puts the text on one line, and false leaves non-ASCII characters as UTF-8 instead of
// escaping them.
std::string dump(const ordered_json& j) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole message.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

using jsondetail::Step;

// The place the path leads to, made where missing (objects along the way).
ordered_json& resolve(ordered_json& root, const std::vector<Step>& path) {
    ordered_json* n = &root;
    for (const Step& s : path) {
        if (s.isIndex) {
            // Array elements are not created on the way: at() throws when the index is missing or
            // the value is not an array.
            n = &n->at(s.index);
        } else {
            // A value of another type in the way is replaced and lost. This also turns the null
            // that operator[] creates for a new name into an object.
            if (!n->is_object()) *n = ordered_json::object();
            n = &(*n)[s.key];
        }
    }
    return *n;
}

// The place the path leads to, or nullptr when it is not there.
const ordered_json* lookup(const ordered_json& root, const std::vector<Step>& path) {
    const ordered_json* n = &root;
    for (const Step& s : path) {
        if (s.isIndex) {
            // The check is needed because the const operator[] does not test the index itself.
            if (!n->is_array() || s.index >= n->size()) return nullptr;
            n = &(*n)[s.index];
        } else {
            if (!n->is_object()) return nullptr;
            auto it = n->find(s.key);
            if (it == n->end()) return nullptr;
            n = &*it;
        }
    }
    return n;
}

}  // namespace

// ---- TZvJSONObject ---------------------------------------------------------

TZvJSONObject::TZvJSONObject() : root_(std::make_shared<ordered_json>(ordered_json::object())) {}

// Shares ownership of the root, so a nested handle stays usable after the handle it came from is
// gone.
TZvJSONObject::TZvJSONObject(std::shared_ptr<ordered_json> root, std::vector<Step> path)
    : root_(std::move(root)), path_(std::move(path)) {}

TZvJSONObject TZvJSONObject::Parse(std::string_view text) {
    TZvJSONObject out;
    // Blank text counts as an empty object. Positions in error messages are bytes counted in this
    // trimmed text.
    const std::string t = str::Trim(text);
    if (t.empty()) return out;
    // Bounded before it is parsed: an object keeps its members in order and
    // looks each new one up among the others.
    if (const std::string beyond = jsonBeyondBounds(t); !beyond.empty())
        throw EZvJSONException("JSON inválido: " + beyond);
    // parse_error derives from exception, so its handler must stand first for the position to be
    // reported.
    try {
        *out.root_ = ordered_json::parse(t);
    } catch (const ordered_json::parse_error& e) {
        throw EZvJSONException("JSON inválido (posição " + std::to_string(e.byte) + ")");
    } catch (const ordered_json::exception&) {
        // A number too large for any numeric type, among others.
        throw EZvJSONException("JSON inválido");
    }
    // Valid JSON such as "[1]" or "5" is refused too, since the handle works on an object root.
    if (!out.root_->is_object()) throw EZvJSONException("JSON inválido: um objeto era esperado");
    return out;
}

// For writing: creates the path and replaces a value of another type with an empty object. Use the
// reference before anything else is added to the tree.
ordered_json& TZvJSONObject::node() {
    ordered_json& n = resolve(*root_, path_);
    if (!n.is_object()) n = ordered_json::object();
    return n;
}

// For reading: a missing path and a value that is not an object both give nullptr, and the tree
// stays as it is.
const ordered_json* TZvJSONObject::find() const {
    const ordered_json* n = lookup(*root_, path_);
    return n && n->is_object() ? n : nullptr;
}

// The pointer leads into the tree and holds only until the next write.
const ordered_json* TZvJSONObject::member(std::string_view name) const {
    const ordered_json* n = find();
    if (!n) return nullptr;
    auto it = n->find(std::string(name));
    return it == n->end() ? nullptr : &*it;
}

std::string TZvJSONObject::ToJSON() const {
    const ordered_json* n = find();
    return n ? dump(*n) : std::string("{}");
}

int TZvJSONObject::Count() const {
    const ordered_json* n = find();
    return n ? static_cast<int>(n->size()) : 0;
}

// A member holding JSON null counts as present.
bool TZvJSONObject::Has(std::string_view name) const { return member(name) != nullptr; }

bool TZvJSONObject::IsJSONObject(std::string_view name) const {
    const ordered_json* m = member(name);
    return m && m->is_object();
}

void TZvJSONObject::AddString(std::string_view name, std::string_view value, bool addEmpty) {
    // Returning before node() means that a skipped value neither creates the path nor changes an
    // existing member of that name. The other Add methods for plain values do the same.
    if (value.empty() && !addEmpty) return;
    node()[std::string(name)] = std::string(value);
}

void TZvJSONObject::AddInteger(std::string_view name, std::int64_t value, bool addEmpty) {
    if (value == 0 && !addEmpty) return;
    node()[std::string(name)] = value;
}

void TZvJSONObject::AddBoolean(std::string_view name, bool value, bool addEmpty) {
    if (!value && !addEmpty) return;
    node()[std::string(name)] = value;
}

void TZvJSONObject::AddNumber(std::string_view name, double value, bool addEmpty) {
    if (value == 0 && !addEmpty) return;
    // JSON has no text for infinity or NaN, so 0.0 is stored instead.
    node()[std::string(name)] = std::isfinite(value) ? value : 0.0;
}

// An amount with a fraction goes out as a double: 12.30 is written as 12.3, and AsCurrency reads
// it back from that text.
void TZvJSONObject::AddCurrency(std::string_view name, Currency value, bool addEmpty) {
    if (value.isZero() && !addEmpty) return;
    // A whole amount goes out as an integer ("10", not "10.0").
    if (value.raw() % Currency::kScale == 0)
        node()[std::string(name)] = value.truncated();
    else
        node()[std::string(name)] = value.toDouble();
}

TZvJSONObject TZvJSONObject::AddObject(std::string_view name) {
    ordered_json& m = node()[std::string(name)];
    // An object already there is kept, so a second call with the same name adds to it; a value of
    // another type is replaced.
    if (!m.is_object()) m = ordered_json::object();
    std::vector<Step> path = path_;
    path.push_back({std::string(name), 0, false});
    return TZvJSONObject(root_, std::move(path));
}

TZvJSONArray TZvJSONObject::AddArray(std::string_view name) {
    ordered_json& m = node()[std::string(name)];
    // As in AddObject, an existing array keeps its elements and further ones are appended.
    if (!m.is_array()) m = ordered_json::array();
    std::vector<Step> path = path_;
    path.push_back({std::string(name), 0, false});
    return TZvJSONArray(root_, std::move(path));
}

std::string TZvJSONObject::AsString(std::string_view name) const {
    const ordered_json* m = member(name);
    if (!m) return {};
    if (m->is_string()) return m->get<std::string>();
    // Numbers and booleans come back as their JSON text, such as "12.5" or "true"; null, objects
    // and arrays give an empty string.
    if (m->is_number() || m->is_boolean()) return dump(*m);
    return {};
}

std::int64_t TZvJSONObject::AsInt64(std::string_view name) const {
    const ordered_json* m = member(name);
    if (!m) return 0;
    // Must come before the integer test, which is also true for unsigned numbers:
    // 9223372036854775808 would otherwise turn negative instead of giving 0.
    if (m->is_number_unsigned()) {
        const auto v = m->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? 0
                   : static_cast<std::int64_t>(v);
    }
    if (m->is_number_integer()) return m->get<std::int64_t>();
    if (m->is_number_float()) {
        const double d = std::trunc(m->get<double>());
        // Converting a double outside the 64-bit range is undefined, so the limits sit just inside
        // it, at 9.2e18. The fraction is dropped towards zero: -3.7 gives -3.
        return (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) ? static_cast<std::int64_t>(d) : 0;
    }
    if (m->is_string()) return str::TryStrToInt64(str::Trim(m->get<std::string>())).value_or(0);
    return 0;
}

int TZvJSONObject::AsInteger(std::string_view name) const {
    const std::int64_t v = AsInt64(name);
    // A value that does not fit gives 0 rather than a wrapped number: 3000000000 would become
    // -1294967296.
    return (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) ? 0
                                                                                        : static_cast<int>(v);
}

double TZvJSONObject::AsDouble(std::string_view name) const {
    const ordered_json* m = member(name);
    if (!m) return 0;
    if (m->is_number()) return m->get<double>();
    if (m->is_string()) {
        const std::string t = str::Trim(m->get<std::string>());
        if (t.empty()) return 0;
        double d = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        // The whole text must be a number, with a point whatever the locale: "12.5" is read,
        // "12,5" and "12.5x" give 0. The finite test also turns "inf" into 0.
        return (r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(d)) ? d : 0;
    }
    return 0;
}

bool TZvJSONObject::AsBoolean(std::string_view name) const {
    const ordered_json* m = member(name);
    // There is no conversion: the number 1 and the text "true" both read as false.
    return m && m->is_boolean() && m->get<bool>();
}

Currency TZvJSONObject::AsCurrency(std::string_view name) const {
    const ordered_json* m = member(name);
    if (!m) return {};
    if (m->is_string()) return Currency::parse(str::Trim(m->get<std::string>())).value_or(Currency());
    if (!m->is_number()) return {};
    // The shortest text that gives the number back keeps 12.3 exact; a
    // number written with an exponent goes through the double.
    if (auto c = Currency::parse(dump(*m))) return *c;
    try {
        return Currency::fromDouble(m->get<double>());
    } catch (const std::overflow_error&) {
        // An amount that overflows Currency reads as zero, like other unusable values.
        return {};
    }
}

TZvJSONObject TZvJSONObject::AsObject(std::string_view name) const {
    const ordered_json* m = member(name);
    // The empty object returned here has its own root, so writes to it do not reach this tree. In
    // the normal case the handle shares the root and writes do.
    if (!m || !m->is_object()) return TZvJSONObject();
    std::vector<Step> path = path_;
    path.push_back({std::string(name), 0, false});
    return TZvJSONObject(root_, std::move(path));
}

TZvJSONArray TZvJSONObject::AsArray(std::string_view name) const {
    const ordered_json* m = member(name);
    // This empty array is detached from the tree as well, so a caller can loop over it without
    // testing for absence.
    if (!m || !m->is_array()) return TZvJSONArray(std::make_shared<ordered_json>(ordered_json::array()), {});
    std::vector<Step> path = path_;
    path.push_back({std::string(name), 0, false});
    return TZvJSONArray(root_, std::move(path));
}

// ---- TZvJSONArray ----------------------------------------------------------

TZvJSONArray::TZvJSONArray(std::shared_ptr<ordered_json> root, std::vector<Step> path)
    : root_(std::move(root)), path_(std::move(path)) {}

// The array counterpart of the object's node(): anything else at the path is replaced with an
// empty array.
ordered_json& TZvJSONArray::node() {
    ordered_json& n = resolve(*root_, path_);
    if (!n.is_array()) n = ordered_json::array();
    return n;
}

const ordered_json* TZvJSONArray::find() const {
    const ordered_json* n = lookup(*root_, path_);
    return n && n->is_array() ? n : nullptr;
}

int TZvJSONArray::Count() const {
    const ordered_json* n = find();
    return n ? static_cast<int>(n->size()) : 0;
}

TZvJSONObject TZvJSONArray::Items(int index) const {
    const ordered_json* n = find();
    // A bad index raises, whereas an element that is not an object gives a detached empty one, so
    // a loop up to Count() can visit mixed arrays.
    if (!n || index < 0 || static_cast<std::size_t>(index) >= n->size()) throw EZvArgumentOutOfRange();
    if (!(*n)[static_cast<std::size_t>(index)].is_object()) return TZvJSONObject();
    auto path = path_;
    path.push_back({std::string(), static_cast<std::size_t>(index), true});
    return TZvJSONObject(root_, std::move(path));
}

TZvJSONObject TZvJSONArray::AddObject() {
    ordered_json& n = node();
    n.push_back(ordered_json::object());
    auto path = path_;
    // The index is taken after the push, so it names the new element: 0 for the first one. Later
    // additions go behind it and leave it valid.
    path.push_back({std::string(), n.size() - 1, true});
    return TZvJSONObject(root_, std::move(path));
}

std::string TZvJSONArray::ToJSON() const {
    const ordered_json* n = find();
    return n ? dump(*n) : std::string("[]");
}

}  // namespace zv
