// The 1-based text helpers, accent removal, number and ISO 8601 reading on
// arbitrary input and positions: nothing reads past a text, results keep the
// promised sizes, and a date-time read back from its own text is the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"

using namespace zv;

// Bytes 0 to 5 hold three numbers, byte 6 the padding character, and the text starts at byte 8;
// all eight leading bytes serve again as a double at the end. Shorter inputs are dropped, which
// keeps these reads in bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    // Low byte first, then narrowed to 16 bits so that negatives occur: FE FF gives -2.
    auto num = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::int16_t>(data[at] | (data[at + 1] << 8)));
    };
    const int a = num(0), b = num(2), c = num(4);
    const char fill = static_cast<char>(data[6]);
    const std::string s(reinterpret_cast<const char*>(data) + 8, size - 8);
    // Cut from s itself so that the searches below often have a match; c % 8 keeps its sign, so
    // the count runs from -7 to 7.
    const std::string sub = str::Copy(s, a, c % 8);

    const int len = static_cast<int>(s.size());
    const int p = str::Pos(sub, s, b);
    if (p < 0 || p > len) std::abort();
    // Positions count from 1 and 0 means not found, hence the p - 1: "b" in "abc" is at 2, offset
    // 1.
    if (p > 0 && s.compare(static_cast<std::size_t>(p - 1), sub.size(), sub) != 0) std::abort();
    const int lp = str::LastPos(sub, s);
    if (lp < 0 || lp > len) std::abort();
    str::PosText(sub, s, b);

    const std::string cp = str::Copy(s, a, b);
    // A negative count must give an empty text.
    if (static_cast<int>(cp.size()) > std::max(0, b) || cp.size() > s.size()) std::abort();
    if (str::LeftStr(s, a).size() > s.size() || str::RightStr(s, b).size() > s.size()) std::abort();

    std::string d = s;
    str::Delete(d, a, b);
    if (d.size() > s.size()) std::abort();
    std::string ins = s;
    str::Insert(sub, ins, a);
    // Insert must add all of sub wherever a points, even outside the text.
    if (ins.size() != s.size() + sub.size()) std::abort();

    // Markers are at most two bytes; for s under two bytes, len / 2 is 0, a start before the first
    // position.
    const std::string marker1 = str::Copy(s, 1, 1 + (a & 1)), marker2 = str::Copy(s, len / 2, 1 + (b & 1));
    if (str::Between(s, marker1, marker2).size() > s.size()) std::abort();
    str::Between(s, marker1, marker2, true);

    const int w = c % 64;
    // The width is exact, so longer text must be cut: ten bytes at width 4 give 4.
    const std::string pl = str::PadLeft(s, w, fill), pr = str::PadRight(s, w, fill);
    if (pl.size() != static_cast<std::size_t>(std::max(0, w)) || pr.size() != pl.size()) std::abort();
    str::ZeroPad(s, w);
    if (!str::IsAllDigits(str::OnlyNumber(s)) && !str::OnlyNumber(s).empty()) std::abort();
    const std::string t = str::Trim(s);
    if (!t.empty() &&
        (static_cast<unsigned char>(t.front()) <= ' ' || static_cast<unsigned char>(t.back()) <= ' '))
        std::abort();
    str::StringReplace(s, sub, marker1, a & 1, b & 1);
    str::Format(s, {sub, marker1});
    str::TryStrToInt64(s);
    str::StrToIntDef(s, 0);

    const std::string plain = str::RemoveAccents(s);
    for (char ch : plain) {
        // Unsigned, or bytes from 0x80 up could compare as negative.
        const auto u = static_cast<unsigned char>(ch);
        if (!(u >= 32 && u <= 126) && u != 8 && u != 10 && u != 13) std::abort();
    }
    if (static_cast<int>(plain.size()) != str::Utf8Length(s)) std::abort();
    if (str::Utf8Copy(s, a, b).size() > s.size()) std::abort();
    str::AnsiToUtf8(str::Utf8ToAnsi(s));

    // The text is written with an offset only if one was read; instant and offset must both
    // survive.
    if (auto r = TryISO8601ToDateTime(s)) {
        const std::string back = r->hasOffset ? DateTimeToISO8601Offset(r->value, r->offsetMinutes, true)
                                              : DateTimeToISO8601(r->value, true);
        auto again = TryISO8601ToDateTime(back);
        if (!again || MilliSecondsBetween(again->value, r->value) != 0 ||
            again->offsetMinutes != r->offsetMinutes)
            std::abort();
    }
    TextToUtcOffset(s);
    double dt = 0;
    // Any bit pattern may arise, NaN and infinities included.
    std::copy(data, data + sizeof dt, reinterpret_cast<std::uint8_t*>(&dt));
    FormatDateTime(s.substr(0, 32), dt);
    DecodeDateTime(dt);
    IncMinute(dt, a);
    return 0;
}
