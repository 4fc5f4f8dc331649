// What a weighing scale answers on its serial port, read: the two framings
// of platform/scale.h, apart from the port, so that they are checked on
// arbitrary bytes. Qt Core only.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "platform/core/currency.h"

namespace zv {

enum class ScaleProtocol { None, Grams, Kilograms };

// The codes a reading gives when there is no weight.
namespace scale_code {
inline const Currency TimeOut = Currency(0);
inline const Currency Unstable = Currency(-1);
inline const Currency Negative = Currency(-2);
inline const Currency Overweight = Currency(-10);
}  // namespace scale_code

// The reading held in `answer` (what the scale sent since the request);
// nothing while the answer is not complete yet.
std::optional<Currency> parseScaleAnswer(ScaleProtocol protocol, const QByteArray& answer);

// Bytes as a person can read them: each printable ASCII character (blank to
// "~", except the double quote, the apostrophe and the backquote) as itself
// followed by a blank, every other byte as "#", its decimal code and a
// blank. STX "0" "1" ETX gives "#2 0 1 #3 ".
QString visibleBytes(const QByteArray& bytes);

}  // namespace zv
