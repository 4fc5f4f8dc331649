/*
 * Builds the slip text and the drawer pulse as one block of bytes and writes it raw to the chosen
 * destination.
 */
#include "sale/cash_drawer.h"

#include <QStringList>

#include "platform/raw_port.h"

namespace zv {

// The length is explicit because the third byte is zero: read as a C string, the command would end
// after two bytes.
QByteArray drawerKick() { return QByteArray("\x1b\x70\x00\x19\xfa", 5); }

QByteArray drawerSlip(const QDateTime& when) {
    const QStringList lines = {
        QStringLiteral("Abertura de caixa ") + when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
        QString(),
        QString(),
        QStringLiteral("________________________________"),
        QStringLiteral("Assinatura"),
        QString(),
    };
    return rawBytes(lines) + drawerKick();
}

QString drawerDestination(const QString& drawerSetting, const QString& ticketPrinter) {
    const QString own = drawerSetting.trimmed();
    // When both settings are blank the result is empty.
    return own.isEmpty() ? ticketPrinter.trimmed() : own;
}

void openCashDrawer(const QString& destination, const QDateTime& when) {
    writeRawBytes(destination, drawerSlip(when));
}

}  // namespace zv
