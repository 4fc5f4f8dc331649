// A weighing scale's answer read on arbitrary bytes: the first byte picks
// the framing, the rest is what the scale sent. A reading is nothing (the
// answer not complete), a code (0, -1, -2, -10) or a weight of zero or
// more, in whole grams for the grams framing; once complete, bytes that
// follow never change it; and the bytes as the log shows them read back to
// the same bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/scale_answer.h"

using namespace zv;

namespace {

bool isCode(const Currency& c) {
    return c == scale_code::TimeOut || c == scale_code::Unstable || c == scale_code::Negative ||
           c == scale_code::Overweight;
}

// visibleBytes read back.
QByteArray fromVisible(const QString& shown) {
    QByteArray out;
    const QStringList parts = shown.split(QLatin1Char(' '));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty()) {
            // A blank shown as itself: the part is empty and the next one too.
            out += ' ';
            ++i;
            continue;
        }
        if (p.size() > 1 && p[0] == QLatin1Char('#')) {
            bool ok = false;
            const int code = p.mid(1).toInt(&ok);
            if (!ok || code < 0 || code > 255) std::abort();
            out += static_cast<char>(code);
        } else if (p.size() == 1) {
            out += p[0].toLatin1();
        } else {
            std::abort();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    static constexpr ScaleProtocol protocols[] = {ScaleProtocol::Grams, ScaleProtocol::Kilograms,
                                                  ScaleProtocol::None};
    const ScaleProtocol protocol = protocols[data[0] % 3];
    const QByteArray answer(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    const std::optional<Currency> reading = parseScaleAnswer(protocol, answer);
    if (protocol == ScaleProtocol::None && reading) std::abort();
    if (reading) {
        if (!isCode(*reading) && *reading < Currency()) std::abort();
        // Grams: a weight is a whole number of grams.
        if (protocol == ScaleProtocol::Grams && !isCode(*reading) && reading->raw() % 10 != 0) std::abort();
        // A complete answer stays what it was, whatever follows it.
        for (const char* more : {"\x02" "12345" "\x03", "\r\n", "-5 kg\r", "IIIII"})
            if (parseScaleAnswer(protocol, answer + QByteArray(more)) != reading) std::abort();
    }

    const QString shown = visibleBytes(answer);
    for (const QChar c : shown)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
            c == QLatin1Char('`'))
            std::abort();
    if (fromVisible(shown) != answer) std::abort();
    return 0;
}
