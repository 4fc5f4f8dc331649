/*
 * Collects a ticket as one byte string in memory, while the free functions format the quantities,
 * money and item lines that go into it. Each RawTicket method appends and returns the same object,
 * so the order of calls is the order on paper. Texts pass through ansiBytes(), control sequences
 * are added as they are. Nothing is sent from here: the caller takes data() once the ticket is
 * complete.
 */
#include "orders/ticket_text.h"

#include <QRegularExpression>

#include "platform/raw_port.h"

namespace zv::orders {

RawTicket::RawTicket(bool machineCut) : data_(codePageCommand()), machineCut_(machineCut) {}

RawTicket& RawTicket::line(const QString& text) {
    data_ += ansiBytes(text) + esc::kLineEnd;
    return *this;
}

RawTicket& RawTicket::lineIfSet(const QString& text) {
    if (!text.isEmpty()) line(text);
    return *this;
}

RawTicket& RawTicket::blank(int n) {
    for (int i = 0; i < n; ++i) data_ += esc::kLineEnd;
    return *this;
}

RawTicket& RawTicket::text(const QString& text) {
    data_ += ansiBytes(text);
    return *this;
}

RawTicket& RawTicket::bytes(const QByteArray& bytes) {
    data_ += bytes;
    return *this;
}

RawTicket& RawTicket::endLine() {
    data_ += esc::kLineEnd;
    return *this;
}

RawTicket& RawTicket::boldDoubleWidth(const QString& text) {
    data_ += esc::kDoubleWidthOn + esc::kBoldOn + ansiBytes(text) + esc::kDoubleWidthOff + esc::kLineEnd +
             esc::kBoldOff + esc::kLineEnd + esc::kLineEnd;
    return *this;
}

RawTicket& RawTicket::doubleWidthHeading(const QString& text) {
    data_ += esc::kDoubleWidthOn + ansiBytes(text) + esc::kLineEnd;
    return *this;
}

RawTicket& RawTicket::cut() {
    data_ += esc::kPartialCut + esc::kLineEnd;
    if (machineCut_) data_ += esc::kCutCommand;
    return *this;
}

RawTicket& RawTicket::deliveryEnd() {
    data_ += esc::kFullCut + esc::kLineEnd;
    return cut();
}

QString dashes(int count) { return QString(count, QLatin1Char('-')); }

QString ticketQuantity(Currency quantity) {
    return QString::fromStdString(quantity.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Rounded before formatting, so the two decimals shown follow the half-up rule: 2.345 becomes
// 2,35.
QString ticketMoney(Currency value) { return QString::fromStdString(value.roundedHalfUp(2).formatBR(2)); }

QString ticketDate(const QDateTime& when) { return when.toString(QStringLiteral("dd/MM/yyyy")); }

// Without an AM/PM mark in the format, hh counts 24 hours: 21:05:07.
QString ticketTime(const QDateTime& when) { return when.toString(QStringLiteral("hh:mm:ss")); }

QString productionLine(Currency quantity, const QString& description, const QString& text) {
    return ticketQuantity(quantity) + QStringLiteral("       ") + description + QLatin1Char(' ') + text;
}

QString productionLineWithValue(Currency quantity, const QString& description, const QString& text,
                                Currency total) {
    return productionLine(quantity, description, text) + QStringLiteral(" -> R$") + ticketMoney(total);
}

QString addOnLine(Currency quantity, const QString& description, const QString& text) {
    return ticketQuantity(quantity) + QStringLiteral("         |--> ") + description + QLatin1Char(' ') +
           text;
}

QString alignedLine(Currency quantity, Currency unitPrice, Currency total, const QString& description,
                    const QString& text, const QString& marker) {
    const QString left = ticketQuantity(quantity) + QLatin1Char(' ') + ticketMoney(unitPrice) +
                         QLatin1Char(' ') + ticketMoney(total);
    // Descriptions line up at column 15 while the left part is short: "1 5,00 5,00" has 11
    // characters and gets 3 blanks. From 14 characters on the subtraction would give none, so one
    // blank still separates the parts, as after "10 10,00 100,00" (15).
    const int pad = left.size() >= 9 && left.size() <= 13 ? 14 - static_cast<int>(left.size()) : 1;
    return left + QString(pad, QLatin1Char(' ')) + marker + description + QLatin1Char(' ') + text;
}

QString kitchenObservation(const QString& observation) {
    // Static, so the pattern is built once. The tax text is matched up to the nearest "Fonte:
    // IBPT". A courier line needs a CR before it and is removed up to the next CR, which stays to
    // introduce the following line: "Sem sal\rForma pgto.: Pix\rA pagar (cliente): 20,00" leaves
    // "Sem sal".
    static const QRegularExpression fiscal(QStringLiteral(
        "\\s*\\*\\* SENHA ATEND\\.:[^*]*\\*\\* Troco: [-0-9.,]*"
        "|\\s*(Val Aprox )?Tribut\\. TOTAIS R\\$.*?Fonte: IBPT;?"
        "|\\r(Forma pgto\\.|A pagar \\(cliente\\)|Valor do troco): [^\\r]*"));
    // remove() changes the string in place, hence the copy. An observation made up of such texts
    // alone comes back empty.
    QString o = observation;
    return o.remove(fiscal).trimmed();
}

}  // namespace zv::orders
