/*
 * Scans XML or JSON bytes once, counting structure without building a tree, and returns a
 * Portuguese reason at the first count that passes its bound. Neither scanner judges whether the
 * text is well formed: stray closers are tolerated and an unfinished piece simply ends the scan.
 * For XML a running depth is enough, while JSON needs a stack of open levels, because a comma adds
 * a member in an object but not in a list.
 */
#include "platform/core/parse_bounds.h"

#include <vector>

namespace zv {

namespace {

bool startsAt(std::string_view text, std::size_t at, std::string_view what) {
    return text.substr(at, what.size()) == what;
}

// Past the end of `close` from `from`; the end of `text` when it is not there.
std::size_t past(std::string_view text, std::size_t from, std::string_view close) {
    const std::size_t at = text.find(close, from);
    // Returning the size for an unclosed piece makes the caller's loop end there.
    return at == std::string_view::npos ? text.size() : at + close.size();
}

}  // namespace

std::string xmlBeyondBounds(std::string_view t, const XmlBounds& b) {
    std::size_t elements = 0, depth = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t open = t.find('<', i);
        if (open == std::string_view::npos) break;
        // The longer openers are tested before the plain "<!", which would otherwise end a comment
        // or CDATA section at the first ">" inside it.
        if (startsAt(t, open, "<!--")) {
            i = past(t, open + 4, "-->");
        } else if (startsAt(t, open, "<![CDATA[")) {
            i = past(t, open + 9, "]]>");
        } else if (startsAt(t, open, "<?")) {
            i = past(t, open + 2, "?>");
        } else if (startsAt(t, open, "<!")) {
            // A declaration (DOCTYPE): the readers refuse it themselves.
            i = past(t, open + 2, ">");
        } else if (startsAt(t, open, "</")) {
            // Without this guard a stray end tag would wrap the unsigned depth to a huge value.
            if (depth > 0) --depth;
            i = past(t, open + 2, ">");
        } else {
            if (++elements > b.elements)
                return "o documento XML tem mais de " + std::to_string(b.elements) + " elementos";
            std::size_t attributes = 0;
            // Inside quotes "=" and ">" are plain text, so a="x>y=z" counts as one attribute and
            // does not end the tag.
            char quote = 0;
            std::size_t j = open + 1;
            for (; j < t.size(); ++j) {
                const char c = t[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > b.attributesPerElement)
                        return "o documento XML tem um elemento com mais de " +
                               std::to_string(b.attributesPerElement) + " atributos";
                } else if (c == '>') {
                    break;
                }
            }
            // A tag ending in "/>" counts as an element but opens no level, and neither does one
            // cut off by the end of the text.
            if (j < t.size() && t[j - 1] != '/' && ++depth > b.depth)
                return "o documento XML tem mais de " + std::to_string(b.depth) + " níveis de elementos";
            i = j + 1;
        }
    }
    return {};
}

std::string jsonBeyondBounds(std::string_view t, const JsonBounds& b) {
    struct Level {
        bool object = false;
        std::size_t members = 1;
    };
    std::vector<Level> levels;
    std::size_t values = 0;
    bool inString = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                if (levels.size() >= b.depth)
                    return "o documento JSON tem mais de " + std::to_string(b.depth) + " níveis";
                // A container counts one on opening and one per comma, so [1,2,3] adds 1 + 2 = 3
                // values.
                if (++values > b.values)
                    return "o documento JSON tem mais de " + std::to_string(b.values) + " valores";
                // Members start at 1 because n members are separated by only n - 1 commas.
                levels.push_back({c == '{', 1});
                break;
            case '}':
            case ']':
                if (!levels.empty()) levels.pop_back();
                break;
            case ',':
                if (++values > b.values)
                    return "o documento JSON tem mais de " + std::to_string(b.values) + " valores";
                if (!levels.empty() && levels.back().object && ++levels.back().members > b.membersPerObject)
                    return "o documento JSON tem um objeto com mais de " + std::to_string(b.membersPerObject) +
                           " campos";
                break;
            default:
                break;
        }
    }
    return {};
}

}  // namespace zv
