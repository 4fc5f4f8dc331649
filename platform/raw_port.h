// Raw text to a ticket printer: the bytes of a ticket (lines ended by CR LF,
// in the printers' single-byte code page Windows-1252, the program's own
// control sequences inside the lines) are sent as they stand to the printer named by a station
// setting. The setting names one of:
//
//   "/dev/usb/lp0", "/dev/ttyUSB0"   a character device under /dev (USB,
//                                    parallel or serial printer); a terminal
//                                    gets no output processing, so every byte
//                                    arrives unchanged
//   "192.168.0.50:9100"              a network printer, raw TCP (port 9100
//                                    style): the job is sent, the sending side
//                                    closed, and the printer's close awaited
//   "cups:COZINHA", "cups:COZINHA@servidor:631", "\\servidor\COZINHA"
//                                    a CUPS queue, printed raw ("lp -o raw")
//   "Ticket.txt"                     a file of the station's print folder
//                                    (rawPrintFolder()); a name, relative or
//                                    absolute, that leads outside that folder
//                                    is refused, never written
//   "LPT1" ... "LPT9", "PRN", "COM1" ... "COM9"
//                                    the station's port names: the value file
//                                    of the same name ("LPT1.txt") holds the
//                                    destination; without it LPTn is the first
//                                    of /dev/usb/lp(n-1) and /dev/lp(n-1) that
//                                    exists, COMn is /dev/ttyS(n-1), PRN is LPT1
//
// Every send is bounded: opening, connecting, writing and the printer's
// answer together take at most rawPrintTimeoutMs(); a printer that does not
// take the job in that time is a failure, never a wait.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/core/exceptions.h"

namespace zv {

// The printer could not be reached, refused the job or did not take it in
// time; the message is Portuguese and names the destination.
class RawPortError : public EZvException {
public:
    using EZvException::EZvException;
};

struct RawDestination {
    enum class Kind { Device, Network, Queue, File };
    Kind kind = Kind::File;
    QString path;      // Device, File: the full path
    QString host;      // Network; Queue: the CUPS server ("" = the station's own)
    quint16 port = 0;  // Network; Queue: the server's port (0 = its default)
    QString queue;     // Queue
    QString setting;   // the setting as it was written

    // "a impressora 192.168.0.50:9100", "o dispositivo /dev/usb/lp0" ... for messages.
    QString describe() const;
};

// The station's print folder (the station folder's "Impressoes"), created
// when missing.
QString rawPrintFolder();

// The longest a raw send may take, in milliseconds: the seconds of the station
// file "TempoImpressao.txt" (1 to 60), 5 s when it is missing or not a number.
int rawPrintTimeoutMs();
inline constexpr int kDefaultRawPrintTimeoutMs = 5000;

// Where the setting `setting` prints. Throws RawPortError for an empty
// setting, a port name without a printer, or a name outside the print folder.
RawDestination rawDestination(const QString& setting);

// Sends `bytes` to `destination` within `timeoutMs`. A file is created or
// emptied and then written. Throws RawPortError.
void sendRaw(const RawDestination& destination, const QByteArray& bytes, int timeoutMs);

// `text` with every control character (C0 but TAB, DEL, C1) made a blank,
// CR and LF included: what reaches a printer from a customer, an order or the
// database is printed, never obeyed, and never adds a line of its own.
QString printableText(const QString& text);
// The bytes of `text` in the printers' code page (Windows-1252; a character
// it does not have becomes "?"), without a line end; printable characters
// only (printableText): the control sequences of a ticket travel apart.
QByteArray ansiBytes(const QString& text);
// ESC "t" 16: the receipt printer's code page, Windows-1252, selected at the
// start of every ticket (and of the DANFCe, which writes the same page), so
// that each prints its accents right whatever the printer printed before.
QByteArray codePageCommand();
// The bytes sent for `lines`: the code page command, then each line in the
// code page, ended by CR LF.
QByteArray rawBytes(const QStringList& lines);

// Sends `bytes` to the printer of the setting `target` within the station's
// time-out (rawDestination, sendRaw). Throws RawPortError.
void writeRawBytes(const QString& target, const QByteArray& bytes);
// Sends `lines` (rawBytes) the same way. Throws RawPortError.
void writeRawLines(const QString& target, const QStringList& lines);

}  // namespace zv
