// The readers of what a program update brings on arbitrary bytes: the
// version a program file carries is empty or well formed (digits and dots,
// up to four parts), compares equal to itself, and the published digest is
// empty or 64 lower-case hexadecimal digits.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sale/update_readers.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString version = versionInProgramFile(bytes);
    if (!version.isEmpty()) {
        if (!wellFormedVersion(version.toLatin1())) std::abort();
        if (compareVersions(version, version) != 0) std::abort();
        if (compareVersions(version, version + QStringLiteral(".1")) >= 0) std::abort();
    }
    const QString digest = publishedDigest(bytes);
    if (!digest.isEmpty()) {
        if (digest.size() != 64) std::abort();
        for (const QChar c : digest)
            if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) std::abort();
    }
    // Two arbitrary texts compare one way round and the other the opposite.
    const qsizetype half = bytes.size() / 2;
    const QString a = QString::fromLatin1(bytes.left(half)), b = QString::fromLatin1(bytes.mid(half));
    if (compareVersions(a, b) != -compareVersions(b, a)) std::abort();
    return 0;
}
