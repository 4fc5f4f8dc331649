// The cash drawer, opened with F12 by an administrator: a short slip
// "Abertura de caixa" with the moment and a signature line, and the
// drawer-kick command (ESC p 0 25 250) that the ticket printer passes to the
// drawer on its kick-out socket. Sent raw (platform/raw_port.h) to the
// drawer's own setting (ComandoAbreFecha.txt) or, when that is empty, to the
// ticket printer (Print1.txt).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/clock.h"

namespace zv {

// ESC p 0 25 250: pulse on pin 2, 50 ms on, 500 ms off.
QByteArray drawerKick();

// The bytes sent: the slip's lines (CR LF) and the kick.
QByteArray drawerSlip(const QDateTime& when);

// Where the drawer is opened: `drawerSetting` when not blank, else `ticketPrinter`.
QString drawerDestination(const QString& drawerSetting, const QString& ticketPrinter);

// Sends the slip and the kick within the station's time-out. Throws RawPortError.
void openCashDrawer(const QString& destination, const QDateTime& when = zv::currentDateTime());

}  // namespace zv
