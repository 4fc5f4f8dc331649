// What the quantity prompt and the scale screen decide, apart from their
// windows: the check of an answer, the weight and raw-answer texts, the
// scale's message, and the scale settings file.
//
// The settings file "ConfigurarBalanca.ini" is the station's, not the
// program folder's: it lives in the user's settings folder
// ($XDG_CONFIG_HOME, else ~/.config), section "Balanca", text keys Tipo,
// Porta, Baud, DataBits, Parity, StopBits, HandShaking. A missing file or
// key reads as an empty text.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/core/currency.h"

namespace zv {

class TZvBAL;

// The answer of the quantity prompt when OK is pressed.
enum class QuantityAnswer {
    Ok,           // a number above 0
    NotPositive,  // 0 or less: "A quantidade não pode ser menor ou igual a zero", answer "1"
    NotANumber,   // the conversion error is shown, the answer stays as typed
};
QuantityAnswer checkQuantityAnswer(const QString& text);
QString notPositiveQuantityMessage();  // "A quantidade não pode ser menor ou igual a zero"

// The weight as the scale screen shows it: three decimals, decimal comma,
// no grouping ("1,250", "0,000", "-1,000").
QString weightText(Currency kg);

// The scale screen's message after a reading of `weight`, whose last-read
// value (weight or code) is `lastRead`; `current` when the code is none of
// the known ones.
QString scaleMessage(Currency weight, Currency lastRead, const QString& current);

// The choices of the settings panel, position 0 first.
const QStringList& scalePortChoices();       // "COM1" ... "COM8"
const QStringList& scaleBaudChoices();       // "110" ... "57600"
const QStringList& scaleDataBitsChoices();   // "5" ... "8"
const QStringList& scaleParityChoices();     // "none", "odd", "even", "mark", "space"
const QStringList& scaleStopBitsChoices();   // "s1", "s1,5", "s2", ""
const QStringList& scaleHandShakeChoices();  // "Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"

struct ScaleSettings {
    QString tipo;
    QString porta;
    QString baud;
    QString dataBits;
    QString parity;
    QString stopBits;
    QString handShaking;
    bool operator==(const ScaleSettings&) const = default;
};

// The settings file's path.
QString scaleSettingsPath();
// Reads the section "Balanca" of `path` (names without regard to case).
ScaleSettings readScaleSettings(const QString& path = scaleSettingsPath());
// Writes the seven keys into the section "Balanca" of `path`, keeping the
// file's other sections and keys. False, with the reason, when it cannot be
// written.
bool writeScaleSettings(const ScaleSettings& settings, const QString& path = scaleSettingsPath(),
                        QString* reason = nullptr);

// Gives the scale the settings: the model, parity, stop bits and handshake
// by the positions of their texts (a model that is none of the list's is no
// scale, and activation refuses it; any other unknown text is the first
// entry), baud rate and data bits as whole numbers (0 when not one, which
// activation refuses), the port as written, and the log file.
void applyScaleSettings(TZvBAL& scale, const ScaleSettings& settings, const QString& logPath);

// The TimeOut field as milliseconds; 2000 when it is not a whole number.
int scaleTimeOut(const QString& text);
// The TimeOut field takes only digits, Backspace and Enter.
bool timeOutKeyAccepted(int key, const QString& text);

}  // namespace zv
