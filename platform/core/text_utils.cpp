/*
 * String helpers that work on bytes with 1-based positions, next to a group that walks UTF-8
 * characters and converts to and from Windows-1252. The UTF-8 readers all step with decodeAt(),
 * which takes a malformed byte as a unit of one, so they get through damaged text without
 * stopping. Case changes touch ASCII letters only and keep the length, which lets the case-blind
 * searches use positions found in an upper-cased copy on the original. The integer parsers all end
 * in TryStrToInt64() and differ in range and in how they report failure.
 */
#include "platform/core/text_utils.h"

#include <algorithm>
#include <array>

#include "platform/core/exceptions.h"

namespace zv::str {
namespace {

// Counts control characters as blank, not just the space. The unsigned parameter matters: as
// signed chars, the bytes of accented letters would be negative and pass as blanks.
bool isBlank(unsigned char c) { return c <= ' '; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One decoded character: code point and the bytes it took. An invalid
// sequence gives the byte itself with valid = false.
struct Utf8Char {
    char32_t cp;
    int len;
    bool valid;
};

// `i` must lie inside the text. "é" is C3 A9: the lead byte gives length 2 and bits 3, the next
// adds 0x29, so (3 << 6) | 0x29 = 0xE9.
Utf8Char decodeAt(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        // A continuation byte in lead position, or a lead of F8 and above.
        return {b0, 1, false};
    }
    // Checked before the continuation bytes are read, so a character cut off at the end of the
    // text does not read past it.
    if (i + static_cast<std::size_t>(len) > s.size()) return {b0, 1, false};
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Just the lead byte is given up; the next call starts on the byte that broke the
        // sequence, which may begin a good character.
        if ((b & 0xC0) != 0x80) return {b0, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are invalid.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return {b0, 1, false};
    return {cp, len, true};
}

// Surrogates and values past 0x10FFFF are not checked for, so the caller must pass a valid code
// point. 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 0x80..0x9F; 0 marks the five unassigned positions.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t cp1252ToUnicode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) {
        char16_t u = kCp1252High[b - 0x80];
        // An unassigned byte maps to the code point of the same number, so 0x80 gives 0x20AC but
        // 0x81 stays 0x81. unicodeToCp1252() relies on this to turn such bytes back.
        return u ? u : b;
    }
    return b;
}

// Windows-1252 byte of a code point, or -1.
int unicodeToCp1252(char32_t cp) {
    // These ranges have the same number in both sets. Returning here for small values also keeps a
    // zero code point from matching the zeros in the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[static_cast<std::size_t>(i)] == cp) return 0x80 + i;
    // The five unassigned positions carry their own C1 code.
    if (cp >= 0x80 && cp < 0xA0 && kCp1252High[cp - 0x80] == 0) return static_cast<int>(cp);
    return -1;
}

// Accent table for 0xC0..0xFF, in Windows-1252 order.
constexpr char kAccentMap[] =
    "AAAAAAACEEEEIIII"   // C0-CF
    "DNOOOOOxOUUUUYbB"   // D0-DF (D8 is replaced below by '0')
    "aaaaaaaceeeeiiii"   // E0-EF
    "onooooo/ouuuuyby";  // F0-FF (F8 is replaced below by '0')

// Gives one output byte per character. Backspace, line feed and carriage return are kept; a tab,
// the euro sign and whatever else has no entry become a space.
char accentFree(char32_t cp) {
    if (cp == 8 || cp == 10 || cp == 13) return static_cast<char>(cp);
    if (cp >= 32 && cp <= 126) return static_cast<char>(cp);
    // Must come before the table lookup, which holds letters at these two places.
    if (cp == 0xD8 || cp == 0xF8) return '0';
    if (cp >= 0xC0 && cp <= 0xFF) return kAccentMap[cp - 0xC0];
    return ' ';
}

}  // namespace

// Positions count bytes from 1, and 0 means not found: "b" in "abc" gives 2. An empty `sub` or an
// offset outside the text also gives 0.
int Pos(std::string_view sub, std::string_view s, int offset) {
    if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
    auto p = s.find(sub, static_cast<std::size_t>(offset - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int LastPos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    auto p = s.rfind(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int PosText(std::string_view sub, std::string_view s, int offset) {
    // Upper-casing keeps the byte length, so the position holds for the original text.
    return Pos(UpperCase(sub), UpperCase(s), offset);
}

std::string Copy(std::string_view s, int index, int count) {
    // An index below 1 moves to the start without shortening count. Copy("abcdef", 3, 2) gives
    // "cd".
    if (index < 1) index = 1;
    if (count <= 0 || index > static_cast<int>(s.size())) return {};
    const auto start = static_cast<std::size_t>(index - 1);
    // Limited by what remains rather than by index + count, so a very large count means "to the
    // end" without overflowing.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), s.size() - start);
    return std::string(s.substr(start, n));
}

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, int count) {
    if (count <= 0) return {};
    const int len = static_cast<int>(s.size());
    return count >= len ? std::string(s) : std::string(s.substr(static_cast<std::size_t>(len - count)));
}

void Delete(std::string& s, int index, int count) {
    // An index outside the text leaves it unchanged; a count past the end removes what is left.
    if (index < 1 || index > static_cast<int>(s.size()) || count <= 0) return;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void Insert(std::string_view sub, std::string& s, int index) {
    if (index < 1) index = 1;
    // A position past the end appends.
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(index - 1), s.size());
    s.insert(at, sub);
}

// With "a<x>b</x>", "<x>" and "</x>": i is 2, from is 5 and j is 6, so the result is "b", or the 8
// bytes from position 2 with the markers. A missing or empty marker gives an empty text, the same
// as nothing between them.
std::string Between(std::string_view s, std::string_view startMarker, std::string_view endMarker,
                    bool includeMarkers) {
    const int i = Pos(startMarker, s);
    if (i == 0) return {};
    const int from = i + static_cast<int>(startMarker.size());
    const int j = from > static_cast<int>(s.size()) ? 0 : Pos(endMarker, s, from);
    if (j == 0) return {};
    if (includeMarkers) return Copy(s, i, j + static_cast<int>(endMarker.size()) - i);
    return Copy(s, from, j - from);
}

std::string OnlyNumber(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

bool IsAllDigits(std::string_view s) {
    // The empty text is excluded by hand, since all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string PadLeft(std::string_view s, int width, char fill) {
    if (width <= 0) return {};
    const auto w = static_cast<std::size_t>(width);
    // The width counts bytes and is exact: a longer text keeps its first bytes, also when padding
    // on the left, so "12345" at 3 gives "123". The column functions are the ones to use for
    // accented text.
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), fill) + std::string(s);
}

std::string PadRight(std::string_view s, int width, char fill) {
    if (width <= 0) return {};
    const auto w = static_cast<std::size_t>(width);
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(s) + std::string(w - s.size(), fill);
}

// Trims first, so that blanks around a number do not end up among the zeros.
std::string ZeroPad(std::string_view s, int width) { return PadLeft(Trim(s), width, '0'); }

std::string ZeroPad(std::int64_t n, int width) { return ZeroPad(std::to_string(n), width); }

std::string TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && isBlank(static_cast<unsigned char>(s[n - 1]))) --n;
    return std::string(s.substr(0, n));
}

// The temporary from TrimRight() lives until the whole expression ends, so the view into it stays
// valid.
std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Accented letters are compared byte by byte, so "É" and "é" differ.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool StartsText(std::string_view prefix, std::string_view s) {
    // The size is tested first so that substr() covers the whole prefix; an empty prefix matches.
    return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

bool StartsStr(std::string_view prefix, std::string_view s) { return s.substr(0, prefix.size()) == prefix; }

bool EndsStr(std::string_view suffix, std::string_view s) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all,
                          bool ignoreCase) {
    // An empty search text would be found at the same place forever.
    if (from.empty()) return std::string(s);
    // The search runs on a folded copy, while the output is cut from `s`, so the parts outside a
    // match keep their case.
    const std::string hay = ignoreCase ? UpperCase(s) : std::string(s);
    const std::string needle = ignoreCase ? UpperCase(from) : std::string(from);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto hit = hay.find(needle, pos);
        if (hit == std::string::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // Continues after the match and does not look at the inserted text, so `to` may contain
        // `from`. Replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
        if (!all) break;
    }
    out.append(s.substr(pos));
    return out;
}

std::optional<std::int64_t> TryStrToInt64(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Covers an empty text, only blanks, and a sign with no digit after it.
    if (i >= s.size()) return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    std::int64_t v = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < s.size(); ++i) {
        // Blanks are accepted before the number but not after it: " 12" is 12 and "12 " is no
        // number.
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        const int d = s[i] - '0';
        // Tests whether v * 10 - d would pass the minimum before computing it. With v =
        // -922337203685477580, a digit 8 gives a limit equal to v and fits exactly; a digit 9
        // gives -922337203685477579, so v is below it and the number is refused.
        if (v < (kMin + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
        if (v == kMin) return std::nullopt;
        v = -v;
    }
    return v;
}

bool TryStrToInt(std::string_view s, int& value) {
    auto v = TryStrToInt64(s);
    // `value` is written only on success; on failure the caller's content stays.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(*v);
    return true;
}

int StrToInt(std::string_view s) {
    int v = 0;
    if (!TryStrToInt(s, v)) throw EZvConvertError("'" + std::string(s) + "' não é um valor inteiro válido");
    return v;
}

int StrToIntDef(std::string_view s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

std::int64_t StrToInt64(std::string_view s) {
    auto v = TryStrToInt64(s);
    if (!v) throw EZvConvertError("'" + std::string(s) + "' não é um valor inteiro válido");
    return *v;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def) { return TryStrToInt64(s).value_or(def); }

// The letter after "%" does not select a type: the arguments are texts and are used in order. "%s:
// 5%%" with "a" gives "a: 5%". There are no widths, so the "%" of "%5d" is copied as it stands and
// uses up no argument.
std::string Format(std::string_view fmt, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            const char c = fmt[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            // With the arguments used up, the "%" and its letter stay in the output.
            if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && next != args.end()) {
                out.append(*next++);
                ++i;
                continue;
            }
        }
        out += fmt[i];
    }
    return out;
}

// A malformed byte counts as one character, in step with Utf8CharSize() and Utf8Copy().
int Utf8Length(std::string_view s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(decodeAt(s, i).len)) ++n;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = decodeAt(s, i);
        if (!c.valid) return false;
        i += static_cast<std::size_t>(c.len);
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) { appendUtf8(out, cp); }

std::size_t Utf8CharSize(std::string_view s, std::size_t at) {
    // 0 marks the end of the text; inside it the size is 1 to 4.
    return at < s.size() ? static_cast<std::size_t>(decodeAt(s, at).len) : 0;
}

std::string Utf8Copy(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0) return {};
    std::size_t i = 0;
    int ch = 1;
    // Walks from the start because characters differ in size. Utf8Copy("ação", 2, 2) skips one
    // byte and takes the next four, "çã"; an index past the end gives an empty text.
    while (i < s.size() && ch < index) {
        i += static_cast<std::size_t>(decodeAt(s, i).len);
        ++ch;
    }
    const std::size_t start = i;
    int taken = 0;
    while (i < s.size() && taken < count) {
        i += static_cast<std::size_t>(decodeAt(s, i).len);
        ++taken;
    }
    return std::string(s.substr(start, i - start));
}

std::string RemoveAccents(std::string_view s) {
    std::string out;
    // Each character gives exactly one byte, so the result is no longer than the input: "ação"
    // takes 6 bytes and becomes "acao".
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = decodeAt(s, i);
        i += static_cast<std::size_t>(c.len);
        // A stray byte is read as the Windows-1252 character it would be.
        out += accentFree(c.valid ? c.cp : cp1252ToUnicode(static_cast<unsigned char>(c.cp)));
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = decodeAt(utf8, i);
        i += static_cast<std::size_t>(c.len);
        // A malformed byte is passed through as it is, so bytes that were already Windows-1252 and
        // do not happen to form valid UTF-8 survive.
        if (!c.valid) {
            out += static_cast<char>(c.cp);
            continue;
        }
        const int b = unicodeToCp1252(c.cp);
        // "?" stands for a character that Windows-1252 lacks, so the conversion can lose text.
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    // Each byte has a code point, so this cannot fail and the result is valid UTF-8. It can grow:
    // 0x80 becomes three bytes. Utf8ToAnsi() turns the result back into the same bytes.
    for (char c : ansi) appendUtf8(out, cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace zv::str
