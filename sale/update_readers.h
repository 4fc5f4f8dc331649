// The readers of what an update brings from outside: the version a program
// file carries and the digest a published digest file gives (Qt Core only,
// so they are checked on arbitrary bytes).
#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

// The mark a program file carries its version after, up to a line end.
inline constexpr char kVersionKey[] = "\nZovarVersao=";

// "1", "1.4", "1.4.2.7": up to four parts of up to nine digits.
bool wellFormedVersion(const QByteArray& text);
// The version a program file carries; empty when it carries none, or
// several that differ.
QString versionInProgramFile(const QByteArray& bytes);
// Compares versions part by part as numbers ("1.10" > "1.9"; a missing part
// is 0): negative, zero or positive.
int compareVersions(const QString& a, const QString& b);
// The digest a published digest file gives (its first 64 hexadecimal
// digits, lower case); empty when it holds none.
QString publishedDigest(const QByteArray& text);

}  // namespace zv
