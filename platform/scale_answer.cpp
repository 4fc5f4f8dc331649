/*
 * Turns the bytes received from a scale so far into a reading, or into nothing while the answer
 * still lacks its terminator, so that a caller can append bytes and parse again. parseScaleAnswer
 * picks the parser of the framing, and both parsers fall back on the same status letters when
 * there is no number. No state is kept between calls.
 */
#include "platform/scale_answer.h"

#include <QRegularExpression>

namespace zv {
namespace {

constexpr char kStxByte = 0x02;
constexpr char kEtxByte = 0x03;

// The status letter of an answer without a weight.
std::optional<Currency> statusCode(QChar c) {
    switch (c.toUpper().unicode()) {
        case 'I':
            return scale_code::Unstable;
        case 'N':
            return scale_code::Negative;
        case 'S':
            return scale_code::Overweight;
        default:
            return std::nullopt;
    }
}

std::optional<Currency> parseGrams(const QByteArray& answer) {
    const qsizetype start = answer.indexOf(kStxByte);
    if (start < 0) return std::nullopt;
    // The search starts after the STX, so an ETX left over from an earlier answer cannot close
    // this one.
    const qsizetype end = answer.indexOf(kEtxByte, start + 1);
    if (end < 0) return std::nullopt;
    const QString body = QString::fromLatin1(answer.mid(start + 1, end - start - 1)).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    // The raw unit is a ten-thousandth and a gram is ten of them: "01250" gives 12500, that is
    // 1,25 kg. Twelve digits at most keep the product well within 64 bits.
    if (digits.match(body).hasMatch()) return Currency::fromRaw(body.toLongLong() * 10);
    for (QChar c : body)
        if (auto code = statusCode(c)) return code;
    return scale_code::TimeOut;  // an answer that gives no weight
}

std::optional<Currency> parseKilograms(const QByteArray& answer) {
    // The answer ends at the first terminator after some text; terminators
    // before any text close an earlier answer.
    qsizetype end = -1;
    bool seenText = false;
    // With CR LF "1,250" CR, the first two bytes are passed over because no text was seen yet, and
    // the last CR sets `end` to 7.
    for (qsizetype i = 0; i < answer.size() && end < 0; ++i) {
        const char c = answer.at(i);
        if (c == '\r' || c == '\n' || c == kEtxByte) {
            if (seenText) end = i;
        } else if (c != kStxByte && c != ' ') {
            seenText = true;
        }
    }
    if (end < 0) return std::nullopt;
    QString body = QString::fromLatin1(answer.left(end));
    // trimmed() does not take STX for white space; left in place, it would hide a leading status
    // letter from the check below.
    body.remove(QChar(kStxByte));
    body.remove(QLatin1Char('\r'));
    body.remove(QLatin1Char('\n'));
    body = body.trimmed();
    if (!body.isEmpty())
        if (auto code = statusCode(body.at(0))) return code;
    static const QRegularExpression number(QStringLiteral("(-?)\\s*([0-9]+(?:[.,][0-9]+)?)"));
    const QRegularExpressionMatch m = number.match(body);
    if (!m.hasMatch()) {
        for (QChar c : body)
            if (auto code = statusCode(c)) return code;
        return scale_code::TimeOut;
    }
    // The sign may stand apart from the digits: "- 0,500" gives the code -2, not a weight of -0,5.
    if (!m.captured(1).isEmpty()) return scale_code::Negative;
    QString text = m.captured(2);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Currency> kg = Currency::parse(text.toStdString());
    return kg ? *kg : scale_code::TimeOut;
}

}  // namespace

std::optional<Currency> parseScaleAnswer(ScaleProtocol protocol, const QByteArray& answer) {
    switch (protocol) {
        case ScaleProtocol::Grams:
            return parseGrams(answer);
        case ScaleProtocol::Kilograms:
            return parseKilograms(answer);
        case ScaleProtocol::None:
            break;
    }
    return std::nullopt;
}

QString visibleBytes(const QByteArray& bytes) {
    QString out;
    for (char ch : bytes) {
        // Where char is signed, byte 0xE7 would otherwise come out as "#-25" instead of "#231".
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\'' && c != '`')
            out += QLatin1Char(static_cast<char>(c));
        else
            out += QLatin1Char('#') + QString::number(c);
        out += QLatin1Char(' ');
    }
    return out;
}

}  // namespace zv
