// Text helpers with 1-based positions, for code that works on positions in
// fixed layouts (access keys, registrations, tags). The rules never throw and
// never read past the text:
//  - a position is counted from 1; 0 means "not found";
//  - Copy past the end gives a shorter text, a start below 1 counts as 1,
//    a negative count gives an empty text;
//  - Delete and Insert outside the text change nothing / append.
// Texts are UTF-8 std::string; positions count bytes, except in the Utf8*
// functions, which count characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zv::str {

constexpr int kMaxCount = std::numeric_limits<int>::max();

// Position of sub in s at or after offset; 0 when absent, when sub is empty or
// when offset is outside 1..length(s).
int Pos(std::string_view sub, std::string_view s, int offset = 1);
// Position of the last occurrence of sub in s; 0 when absent.
int LastPos(std::string_view sub, std::string_view s);
// Up to count bytes from index.
std::string Copy(std::string_view s, int index, int count = kMaxCount);
std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);
// Removes count bytes from index (in place); nothing outside the text.
void Delete(std::string& s, int index, int count);
// Inserts sub before position index (in place); index below 1 inserts at the
// front, past the end appends.
void Insert(std::string_view sub, std::string& s, int index);

// The text between the first start marker and the next end marker after it;
// empty when either is missing. With includeMarkers the markers are kept.
std::string Between(std::string_view s, std::string_view startMarker, std::string_view endMarker,
                    bool includeMarkers = false);

// The characters 0-9 of s, in order.
std::string OnlyNumber(std::string_view s);
// Not empty and made only of 0-9.
bool IsAllDigits(std::string_view s);

// Pads on the left (right) with fill up to width bytes; a longer text keeps
// its first width bytes.
std::string PadLeft(std::string_view s, int width, char fill = ' ');
std::string PadRight(std::string_view s, int width, char fill = ' ');
// Digits zero-padded on the left to width; longer keeps the leftmost.
std::string ZeroPad(std::string_view s, int width);
std::string ZeroPad(std::int64_t n, int width);

// Removes the bytes up to and including the blank (control characters and
// space) from the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII letters only; other bytes unchanged.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);  // ASCII case-blind
bool StartsStr(std::string_view prefix, std::string_view s);
bool EndsStr(std::string_view suffix, std::string_view s);
// Case-blind (ASCII) Pos.
int PosText(std::string_view sub, std::string_view s, int offset = 1);

// Replaces every occurrence (or the first only) of from by to.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all = true,
                          bool ignoreCase = false);

// Integers: optional blanks before, optional sign, decimal digits, nothing
// else. StrToInt raises EZvConvertError with "'x' não é um valor inteiro
// válido".
std::optional<std::int64_t> TryStrToInt64(std::string_view s);
bool TryStrToInt(std::string_view s, int& value);
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);
std::int64_t StrToInt64(std::string_view s);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);

// Replaces each %s, %d, %x (or any %<letter>) of fmt by the next argument,
// "%%" by "%". Missing arguments leave the specifier as it is.
std::string Format(std::string_view fmt, std::initializer_list<std::string_view> args);

// UTF-8 text counted in characters (an invalid byte counts as one).
int Utf8Length(std::string_view s);
// Bytes taken by the character that starts at byte `at` (1 for an invalid
// byte, 0 at or past the end): steps through a text as Utf8Length counts it.
std::size_t Utf8CharSize(std::string_view s, std::size_t at);
std::string Utf8Copy(std::string_view s, int index, int count = kMaxCount);
// Every byte belongs to a well-formed UTF-8 character (no overlong forms,
// surrogates or values past Unicode).
bool IsValidUtf8(std::string_view s);
// Appends the UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Reduces a UTF-8 text to printable ASCII: accented Latin letters lose their
// accents (Ç to C, ã to a, Ø to 0, ß to B, ÷ to /, × to x ...), backspace,
// line feed and carriage return stay, every other character outside 32-126
// becomes one blank.
std::string RemoveAccents(std::string_view s);

}  // namespace zv::str

namespace zv::str {

// Windows-1252 ("ANSI") bytes of a UTF-8 text and back. Characters that code
// page cannot hold become '?'; an invalid UTF-8 byte is read as the
// Windows-1252 character of that byte.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace zv::str
