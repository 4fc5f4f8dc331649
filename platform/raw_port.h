// Raw text to a ticket printer: the lines are written to the printer's port
// or to a file, replacing what it held, in the printers' single-byte code
// page (Windows-1252), each line ended by CR LF. A name without a folder is
// taken beside the program (the station folder), so a name such as "LPT1"
// becomes a file there; a device ("/dev/usb/lp0") or a full path is used as
// it stands.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/core/exceptions.h"

namespace zv {

// The port or file could not be opened or written; the message is Portuguese.
class RawPortError : public EZvException {
public:
    using EZvException::EZvException;
};

// Full path of the port or file `target`.
QString rawPortPath(const QString& target);

// The bytes sent for `lines`.
QByteArray rawBytes(const QStringList& lines);

// Writes `bytes` as they stand (printer markup already encoded) to
// `target`, replacing what a file held. Throws RawPortError.
void writeRawBytes(const QString& target, const QByteArray& bytes);

// Writes `lines` to `target` (rawBytes). Throws RawPortError.
void writeRawLines(const QString& target, const QStringList& lines);

}  // namespace zv
