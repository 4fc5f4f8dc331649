// The station's printing settings at the moment a ticket prints: the
// printers (raw devices and report printers by name), the sale screen's
// option boxes, the station's marker files, and the values of the moment
// (call number, operator, amounts of the last payment).
//
// The sale screen hands its own state over (setTicketStationSource, at
// start-up); every ticket operation reads ticketStation() when it runs, so a
// changed file or option applies from the next ticket on.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

#include "platform/clock.h"

namespace zv::orders {

// Marker files of the station folder; presence switches, contents unread.
struct TicketFiles {
    bool corte = false;            // Corte.tvk: raw tickets end with the cut
    bool cortePrinc = false;       // CortePrinc.tvk: the customer ticket ends with the cut
    bool negrito = false;          // Negrito.tvk: bold call-number block
    bool expandido = false;        // Expandido.tvk: double-width headings
    bool noDashLines = false;      // Line.txt: no 40-dash line after each item
    bool noTotal = false;          // Totv.txt: no total line (nor item values on printer 2)
    bool productionForms = false;  // ImpDir3.txt: production tickets as report forms
    bool customerForms = false;    // ImpDir.txt: customer and delivery tickets as report forms
    bool salesOrder = false;       // ImpDir2.txt: the sales-order layout of the customer ticket
    bool callNumberOnly = false;   // ImpDirS.txt: the customer ticket is the call-number ticket
    bool noMachineCut = false;     // SemGuilhotina.tvk: no cut command after ESC "m"

    // The files as they are now.
    static TicketFiles read();
};

struct TicketStation {
    // Raw devices: the ticket printer (Print1.txt), production printers 1
    // to 3 (Localcomanda2/3/4.txt) and the courier copy (Localcomanda6.txt).
    QString ticketDevice = QStringLiteral("LPT1");
    std::array<QString, 3> productionDevices;
    QString courierDevice;
    // Report printers by name (Impressora.txt, Impressora2/3/4.txt, Impressora6.txt).
    QString ticketPrinter;
    std::array<QString, 3> productionPrinters;
    QString secondDeliveryPrinter;

    // Option boxes of the sale screen.
    bool delivery = false;              // CH1: the sale is a delivery
    bool addOnsInText = false;          // CHForm "Formato 7.2": add-ons are not appended when printing
    bool cutItems = false;              // CHCorte "Cortar itens separados"
    bool fortyColumns = false;          // CH40 "40 Col."
    bool smaller = false;               // CHMenor "Impresso menor"
    bool noValue = false;               // CHSemValor "Imp. Sem Valor"
    bool noTicketAfterNfce = false;     // CHImp "Não imprimir senha após NF"
    bool rawDelivery = false;           // CHOld "Imprimir Delivery 6.0"
    bool deliveryA4 = false;            // CHA4 "Impresso Entrega A4"
    bool noSecondDeliveryCopy = false;  // CheckBox9 "Não Perguntar sobre 2ª imp deliv."

    // Values of the moment.
    QString callNumber;      // the call number shown (DBText1)
    QString operatorName;    // the logged-in operator (Label7)
    QString amountReceived;  // the payment form's "VALOR RECEBIDO"
    QString change;          // the payment form's "TROCO"
    QString deliveryPaid;    // amount handed over, while a delivery registration prints
    QString deliveryChange;  // its change
    QDateTime now;           // invalid: the clock
    // A sale marked "Venda Externa" (it carries an NFC-e) has its DANFCe in
    // place of the raw customer ticket; false when the finish knows that the
    // DANFCe did not print, so that the customer still gets a ticket.
    bool danfceInPlace = true;

    TicketFiles files;

    // Takes the next call number and returns it (per-item tickets); unset:
    // the number stays.
    std::function<QString()> nextCallNumber;
    // Unticks the delivery marker (CH1) after a report-form customer ticket.
    std::function<void()> clearDeliveryMarker;

    QDateTime clock() const { return now.isValid() ? now : zv::currentDateTime(); }
    bool machineCut() const { return !files.noMachineCut; }
};

using TicketStationSource = std::function<TicketStation()>;
void setTicketStationSource(TicketStationSource source);

// The station now: from the sale screen when it is up, else from the
// station files alone (devices, printer names, options' marker files).
TicketStation ticketStation();
TicketStation ticketStationFromFiles();

}  // namespace zv::orders
