// The raw text of the tickets: the printer control sequences, the composite
// elements built from them, the common lines, the number formats and the
// item line formats that every raw ticket (production, customer, delivery,
// reserve, reprint, statement, token) is written with.
//
//   zv::orders::RawTicket t(ending);
//   t.line(QStringLiteral("  COMANDA DE CONFERENCIA")).line(dashes(31));
//   t.boldDoubleWidth(shop.line(1));
//   t.line(productionLine(item.quant, item.descricao, item.classFiscal));
//   t.cut();                             // ESC "m" line, then the cut command
//   writeRawBytes(device, t.data());
//
// Every line ends with CR LF. Texts are in the printers' code page
// (Windows-1252), which every ticket selects first (ESC "t" 16); the control
// sequences travel inside the lines, the NUL byte of ESC "W" 0 included.
//
// The paper cut: after the line holding ESC "m" (partial cut of the ESC/P
// dot-matrix and of older receipt printers) comes the standard cut command
// of receipt printers, GS "V" 66 0 (feed to the cutter, then a partial cut),
// through the same channel. A printer that
// obeys both would cut twice: the station file "SemGuilhotina.tvk" leaves
// the second one out.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/core/currency.h"

namespace zv::orders {

// Control sequences, byte for byte.
namespace esc {
inline const QByteArray kDoubleWidthOn("\x1bW\x01", 3);   // ESC "W" 1
inline const QByteArray kDoubleWidthOff("\x1bW\x00", 3);  // ESC "W" 0
inline const QByteArray kBoldOn(
    "\x1b"
    "E",
    2);  // ESC "E"
inline const QByteArray kBoldOff(
    "\x1b"
    "F",
    2);                                                   // ESC "F"
inline const QByteArray kOneLineWide("\x1b\x0e", 2);      // ESC SO: double width for one line
inline const QByteArray kCondensedOff("\x12", 1);         // DC2
inline const QByteArray kOneLineWideOff("\x1b\x14", 2);   // ESC DC4
inline const QByteArray kPartialCut("\x1bm", 2);          // ESC "m"
inline const QByteArray kFullCut("\x1bw", 2);             // ESC "w"
inline const QByteArray kCutCommand("\x1dV\x42\x00", 4);  // GS "V" 66 0: feed to the cutter, cut
inline const QByteArray kLineEnd("\r\n", 2);
}  // namespace esc

class RawTicket {
public:
    // machineCut: the cut command follows every cut sequence ("SemGuilhotina.tvk" absent).
    // Every ticket starts by selecting the printer's code page
    // (codePageCommand), in which its texts are written.
    explicit RawTicket(bool machineCut = true);

    // A line: the text and CR LF.
    RawTicket& line(const QString& text = {});
    // A line only when `text` is not empty (the shop's lines marked "if set").
    RawTicket& lineIfSet(const QString& text);
    // `n` empty lines.
    RawTicket& blank(int n);
    // Text or bytes without a line end, and the line end alone.
    RawTicket& text(const QString& text);
    RawTicket& bytes(const QByteArray& bytes);
    RawTicket& endLine();

    // ESC "W" 1, ESC "E", T, ESC "W" 0, CR LF, ESC "F", CR LF, CR LF: T
    // followed by two empty lines on paper.
    RawTicket& boldDoubleWidth(const QString& text);
    // ESC "W" 1, T, CR LF (double width stays on to the ticket's end).
    RawTicket& doubleWidthHeading(const QString& text);
    // A line holding ESC "m", then the cut command.
    RawTicket& cut();
    // The end of the delivery ticket: a line holding ESC "w", a line holding
    // ESC "m", then the cut command.
    RawTicket& deliveryEnd();

    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
    bool machineCut_;
};

// "-" repeated: the 31-, 32-, 39- and 40-dash lines.
QString dashes(int count);

// Quantities in the shortest general form with the decimal comma: 1; 0,5; 2,25.
QString ticketQuantity(Currency quantity);
// Money with two decimals, decimal comma and thousands separators: 1.234,56; 0,00.
QString ticketMoney(Currency value);
// The station's short date and long time: "14/03/2025" and "09:05:07".
QString ticketDate(const QDateTime& when);
QString ticketTime(const QDateTime& when);

// Production line: quantity + 7 blanks + description + " " + text; with a
// value, + " -> R$" + the item's total in money format.
QString productionLine(Currency quantity, const QString& description, const QString& text);
QString productionLineWithValue(Currency quantity, const QString& description, const QString& text,
                                Currency total);
// Add-on line of an app order's hidden row: quantity + 9 blanks + "|--> " +
// description + " " + text.
QString addOnLine(Currency quantity, const QString& description, const QString& text);

// The aligned line of the customer and delivery tickets: the left part
// quantity + " " + unit price + " " + total, then a pad (14 - its length
// blanks when it has 9 to 13 characters, else one blank), then `marker`
// (on hidden add-on rows), description, " " and text.
QString alignedLine(Currency quantity, Currency unitPrice, Currency total, const QString& description,
                    const QString& text, const QString& marker = {});

// The sale's observation as the kitchen reads it: without the texts the
// finish writes there for the NFC-e (" ** SENHA ATEND.: 12 ** Troco: 0,00"
// and the approximate taxes "Tribut. TOTAIS R$ 6,56 (14,94%) Fonte: IBPT;"),
// which are for the consumer's note, and without the money a delivery's
// registration writes there for the courier (its lines "Forma pgto.: ",
// "A pagar (cliente): " and "Valor do troco: "): no money reaches the cook.
QString kitchenObservation(const QString& observation);

}  // namespace zv::orders
