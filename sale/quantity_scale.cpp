/*
 * Turns typed or stored texts into checked answers, screen messages and scale parameters, and
 * keeps the scale's settings in an ini file. Reading and writing share one key table. Writing
 * first reads the file again, replaces only the keys of that table within their section and
 * commits the whole text at once. Applying translates the stored texts into list positions and
 * numbers for the scale object.
 */
#include "sale/quantity_scale.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/scale.h"
#include "sale/item_entry.h"

namespace zv {
namespace {

const QString kSection = QStringLiteral("Balanca");

struct Key {
    const char* name;
    QString ScaleSettings::*field;
};

// The order here is the order in which the keys are saved. A new field of ScaleSettings needs an
// entry, or it is neither loaded nor saved.
const Key kKeys[] = {
    {"Tipo", &ScaleSettings::tipo},
    {"Porta", &ScaleSettings::porta},
    {"Baud", &ScaleSettings::baud},
    {"DataBits", &ScaleSettings::dataBits},
    {"Parity", &ScaleSettings::parity},
    {"StopBits", &ScaleSettings::stopBits},
    {"HandShaking", &ScaleSettings::handShaking},
};

bool isSectionLine(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return false;
    if (name) *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The key of a "key=value" line; empty for any other line.
QString keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq > 0 ? line.left(eq).trimmed() : QString();
}

// A file that cannot be opened gives no lines, like an empty one. Carriage returns are dropped, so
// both line-end styles read alike, and the last line end adds no extra line: "a\r\nb\r\n" gives
// "a" and "b".
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

int positionIn(const QStringList& list, const QString& text) { return static_cast<int>(list.indexOf(text)); }

int wholeNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

QuantityAnswer checkQuantityAnswer(const QString& text) {
    const std::optional<Currency> q = readQuantity(text);
    if (!q) return QuantityAnswer::NotANumber;
    return *q > Currency() ? QuantityAnswer::Ok : QuantityAnswer::NotPositive;
}

QString notPositiveQuantityMessage() {
    return QStringLiteral("A quantidade não pode ser menor ou igual a zero");
}

QString weightText(Currency kg) { return QString::fromStdString(kg.formatBR(3, false)); }

QString scaleMessage(Currency weight, Currency lastRead, const QString& current) {
    // A weight above zero wins over any code; only otherwise is the last-read value taken as one.
    if (weight > Currency()) return QStringLiteral("Leitura OK !");
    switch (lastRead.truncated()) {
        case -10:
            return QStringLiteral("Sobrepeso !");
        case -2:
            return QStringLiteral("Peso Negativo !");
        case -1:
            return QStringLiteral("Peso Instavel ! \nTente Nova Leitura");
        case 0:
            return QStringLiteral("TimeOut !\nColoque o produto sobre a Balança!");
        default:
            return current;
    }
}

const QStringList& scalePortChoices() {
    static const QStringList l = [] {
        QStringList ports;
        for (int i = 1; i <= 8; ++i) ports << QStringLiteral("COM%1").arg(i);
        return ports;
    }();
    return l;
}

const QStringList& scaleBaudChoices() {
    static const QStringList l{"110",  "300",   "600",   "1200",  "2400",  "4800",
                               "9600", "14400", "19200", "38400", "56000", "57600"};
    return l;
}

const QStringList& scaleDataBitsChoices() {
    static const QStringList l{"5", "6", "7", "8"};
    return l;
}

const QStringList& scaleParityChoices() {
    static const QStringList l{"none", "odd", "even", "mark", "space"};
    return l;
}

const QStringList& scaleStopBitsChoices() {
    static const QStringList l{"s1", "s1,5", "s2", ""};
    return l;
}

const QStringList& scaleHandShakeChoices() {
    static const QStringList l{"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    return l;
}

QString scaleSettingsPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath();
    return QDir(dir).filePath(QStringLiteral("ConfigurarBalanca.ini"));
}

ScaleSettings readScaleSettings(const QString& path) {
    ScaleSettings s;
    bool inSection = false;
    // Kept across sections, so a later section of the same name fills only the fields still unset.
    QList<QString ScaleSettings::*> seen;
    for (const QString& line : fileLines(path)) {
        QString section;
        if (isSectionLine(line, &section)) {
            inSection = section.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const QString key = keyOf(line);
        for (const Key& k : kKeys) {
            // Of two equal keys the first counts.
            if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) != 0 || seen.contains(k.field))
                continue;
            // Only the first "=" separates, so a further one stays in the value: "Porta=a=b" gives
            // "a=b".
            s.*k.field = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
            seen << k.field;
        }
    }
    return s;
}

bool writeScaleSettings(const ScaleSettings& settings, const QString& path, QString* reason) {
    QStringList lines = fileLines(path);
    // Drop the section's own keys, then write them all at the section's end.
    qsizetype start = -1;
    // The section is the lines after start and before end; end is the next section's header, or
    // the file's end when none follows.
    qsizetype end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString section;
        if (!isSectionLine(lines[i], &section)) continue;
        if (start >= 0) {
            end = i;
            break;
        }
        if (section.compare(kSection, Qt::CaseInsensitive) == 0) start = i;
    }
    if (start < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QStringLiteral("[%1]").arg(kSection);
        start = lines.size() - 1;
        end = lines.size();
    }
    // Runs backwards so that a removal does not shift the lines still to be looked at; end moves
    // down with each removal to stay on the section's end.
    for (qsizetype i = end - 1; i > start; --i) {
        const QString key = keyOf(lines[i]);
        for (const Key& k : kKeys)
            if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
                lines.removeAt(i);
                --end;
                break;
            }
    }
    // Keys go before the blank lines that close the section.
    qsizetype at = end;
    while (at - 1 > start && lines[at - 1].trimmed().isEmpty()) --at;
    // With the lines "[Balanca]", "Tipo=A", "X=1", a blank one and "[Outra]", start is 0 and end
    // 4. Removing Tipo makes end 3, stepping back over the blank line makes at 2, and the seven
    // keys land after "X=1", with the blank line still before "[Outra]".
    for (const Key& k : kKeys)
        lines.insert(at++, QStringLiteral("%1=%2").arg(QLatin1String(k.name), settings.*k.field));

    QDir().mkpath(QFileInfo(path).absolutePath());
    // The text goes to a temporary file that commit() puts in place of the old one, so a failed
    // save leaves the previous settings as they were.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (reason) *reason = f.errorString();
        return false;
    }
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // An error during write() also makes commit() fail, so this one check covers both.
    if (!f.commit()) {
        if (reason) *reason = f.errorString();
        return false;
    }
    return true;
}

void applyScaleSettings(TZvBAL& scale, const ScaleSettings& s, const QString& logPath) {
    const int model = positionIn(scaleModelNames(), s.tipo);
    // No model at all means "no scale": the activation says so.
    scale.setModelo(model);
    // A text not in the list gives -1, which max turns into the first entry. The comparison minds
    // case: parity "even" becomes 2, "Even" becomes 0.
    scale.setHandShake(std::max(0, positionIn(scaleHandShakeChoices(), s.handShaking)));
    scale.setParity(std::max(0, positionIn(scaleParityChoices(), s.parity)));
    scale.setStopBits(std::max(0, positionIn(scaleStopBitsChoices(), s.stopBits)));
    scale.setDataBits(wholeNumber(s.dataBits));
    scale.setBaud(wholeNumber(s.baud));
    scale.setPorta(s.porta);
    scale.setArqLog(logPath);
}

int scaleTimeOut(const QString& text) {
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    // A zero passes as 0; a number too large for an int gives 2000, like any text that is not a
    // number.
    return ok ? ms : 2000;
}

bool timeOutKeyAccepted(int key, const QString& text) {
    // Tested before the text, because Backspace and Enter arrive with a control character as their
    // text, which the digit test would refuse.
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    if (text.isEmpty()) return true;  // keys that type nothing (arrows) are not typing
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

}  // namespace zv
