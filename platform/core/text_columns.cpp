/*
 * Measures, cuts, pads and wraps text by columns instead of bytes. unitAt() is the common step for
 * measuring and wrapping: it gives the byte length of the next tag or character and whether it
 * fills a column. Wrapping first splits the text into views of its lines, breaks each one and
 * joins the pieces, while the padding functions first cut to the width and then fill what is left.
 */
#include "platform/core/text_columns.h"

#include <vector>

#include "platform/core/text_utils.h"

namespace zv::str {
namespace {

// Length in bytes of a markup tag starting at `at`, 0 when none starts there.
std::size_t tagAt(std::string_view s, std::size_t at) {
    // `at` must lie inside the text. "</ce>" gives 5; "<>", "<N>" and an unclosed "<n" give 0 and
    // are then counted as ordinary characters.
    if (s[at] != '<') return 0;
    std::size_t i = at + 1;
    if (i < s.size() && s[i] == '/') ++i;
    const std::size_t nameStart = i;
    while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '_')) ++i;
    if (i == nameStart || i >= s.size() || s[i] != '>') return 0;
    return i + 1 - at;
}

// Steps through a text: the byte length of the unit at `at` and whether it
// takes a column.
std::size_t unitAt(std::string_view s, std::size_t at, bool markup, bool& visible) {
    if (markup) {
        if (const std::size_t t = tagAt(s, at)) {
            visible = false;
            return t;
        }
    }
    visible = true;
    // At least 1 for a position inside the text, even on a malformed byte, so the loops that add
    // this length move forward.
    return Utf8CharSize(s, at);
}

// Gives at least one line, even for an empty text, and a final "\n" adds an empty one: "a\r\nb\n"
// gives "a", "b" and "". The views point into `text`, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        std::size_t end = i;
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Needs cols of at least 1. With 0 the overflow would come at the first character, nothing would
// be removed from the line, and the loop would not end.
void wrapLine(std::string_view line, int cols, bool markup, std::vector<std::string>& out) {
    while (true) {
        // Walk until the line would pass `cols` columns, remembering the last blank.
        std::size_t i = 0, lastBlank = std::string_view::npos;
        int used = 0;
        bool overflow = false;
        while (i < line.size()) {
            bool visible = false;
            const std::size_t n = unitAt(line, i, markup, visible);
            if (visible) {
                // Tested only for units that take a column, so tags right after the last one stay
                // on this line: "abcd</n>ef" at 4 gives "abcd</n>" and "ef".
                if (used == cols) {
                    overflow = true;
                    break;
                }
                if (line[i] == ' ') lastBlank = i;
                ++used;
            }
            i += n;
        }
        if (!overflow) {
            out.emplace_back(line);
            return;
        }
        // One blank is dropped, further ones open the next line: "abcd  ef" at 4 gives "abcd" and
        // " ef".
        if (line[i] == ' ') {  // the break falls on a blank
            out.emplace_back(line.substr(0, i));
            line.remove_prefix(i + 1);
        } else if (lastBlank != std::string_view::npos && lastBlank > 0) {
            out.emplace_back(line.substr(0, lastBlank));
            line.remove_prefix(lastBlank + 1);
        } else {
            // No usable blank: "abcdef" at 4 gives "abcd" and "ef". A blank at position 0 does not
            // count, since breaking there would put out an empty line.
            out.emplace_back(line.substr(0, i));
            line.remove_prefix(i);
        }
    }
}

}  // namespace

int Columns(std::string_view s, bool markup) {
    int n = 0;
    for (std::size_t i = 0; i < s.size();) {
        bool visible = false;
        i += unitAt(s, i, markup, visible);
        n += visible;
    }
    return n;
}

std::string CutColumns(std::string_view s, int n) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Utf8CharSize(s, i);
        // Stops between characters, so a multi-byte one is not split; n of 0 or less gives an
        // empty text.
        if (used >= n) break;
        out.append(s.substr(i, len));
        ++used;
        i += len;
    }
    return out;
}

std::string PadRightCols(std::string_view s, int n, char fill) {
    std::string out = CutColumns(s, n);
    const int w = Columns(out);
    // The fill is a single byte counted as one column, so it should be an ASCII character.
    if (w < n) out.append(static_cast<std::size_t>(n - w), fill);
    return out;
}

std::string PadLeftCols(std::string_view s, int n, char fill) {
    std::string out = CutColumns(s, n);
    const int w = Columns(out);
    if (w < n) out.insert(0, static_cast<std::size_t>(n - w), fill);
    return out;
}

std::string PadCenterCols(std::string_view s, int n, char fill) {
    std::string out = CutColumns(s, n);
    const int gap = n - Columns(out);
    if (gap <= 0) return out;
    // A gap of 5 puts 2 on the left and 3 on the right.
    return std::string(static_cast<std::size_t>(gap / 2), fill) + out +
           std::string(static_cast<std::size_t>(gap - gap / 2), fill);
}

std::string WrapColumns(std::string_view text, int cols, bool markup) {
    std::vector<std::string> out;
    for (std::string_view line : splitLines(text)) {
        // Without a usable width the lines are kept whole, though their endings still become
        // "\r\n".
        if (cols <= 0)
            out.emplace_back(line);
        else
            wrapLine(line, cols, markup, out);
    }
    std::string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i) joined += "\r\n";
        joined += out[i];
    }
    return joined;
}

std::string SpreadColumns(std::string_view text, int n) {
    std::string t = CutColumns(text, n);
    // The test comes after the cut, so a "|" beyond column n no longer counts.
    if (t.find('|') == std::string::npos) return PadRightCols(t, n);
    t = Trim(t);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t p; (p = t.find('|', start)) != std::string::npos; start = p + 1)
        parts.push_back(t.substr(start, p - start));
    parts.push_back(t.substr(start));
    // At least 1, because Trim() removes blanks and control characters but not "|"; the division
    // below relies on it.
    const int seps = static_cast<int>(parts.size()) - 1;
    int length = 0;
    for (const std::string& p : parts) length += Columns(p);
    // The text was cut to n with its separators included, so there is at least one blank for each
    // of them.
    const int free = n - length;
    const int each = free > 0 ? free / seps : 0;
    const int extra = free > 0 ? free - each * seps : 0;
    std::string out = parts[0];
    for (int k = 1; k <= seps; ++k) {
        // "a|b|c" at 10 leaves 7 blanks for 2 runs: each is 3 and extra is 1, so the runs are 3
        // and 4 long.
        const int run = each + (k > seps - extra ? 1 : 0);
        out.append(static_cast<std::size_t>(run), ' ');
        out += parts[static_cast<std::size_t>(k)];
    }
    return out;
}

int LineCount(std::string_view text) { return static_cast<int>(splitLines(text).size()); }

}  // namespace zv::str
