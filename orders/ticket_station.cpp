/*
 * Gathers the settings a ticket prints with, from a source function when one is installed and from
 * the station's files otherwise. setTicketStationSource() and ticketStation() share one stored
 * source, and an empty one selects the files. The file path builds a fresh TicketStation on each
 * call and keeps nothing for the next.
 */
#include "orders/ticket_station.h"

#include "station/station_settings.h"

namespace zv::orders {

namespace {

TicketStationSource& source() {
    static TicketStationSource s;
    return s;
}

bool has(const char* file) { return station::flag(QString::fromLatin1(file)); }

// The fallback replaces a missing value only; an empty string returned by station::value() is
// kept.
QString valueOf(const char* file, const QString& fallback = {}) {
    return station::value(QString::fromLatin1(file)).value_or(fallback);
}

}  // namespace

TicketFiles TicketFiles::read() {
    TicketFiles f;
    f.corte = has("Corte.tvk");
    f.cortePrinc = has("CortePrinc.tvk");
    f.negrito = has("Negrito.tvk");
    f.expandido = has("Expandido.tvk");
    f.noDashLines = has("Line.txt");
    f.noTotal = has("Totv.txt");
    f.productionForms = has("ImpDir3.txt");
    f.customerForms = has("ImpDir.txt");
    f.salesOrder = has("ImpDir2.txt");
    f.callNumberOnly = has("ImpDirS.txt");
    f.noMachineCut = has("SemGuilhotina.tvk");
    return f;
}

void setTicketStationSource(TicketStationSource s) { source() = std::move(s); }

// A source's answer is returned unchanged: the files are not merged in, so the source must fill
// `files` itself.
TicketStation ticketStation() {
    if (source()) return source()();
    return ticketStationFromFiles();
}

// Members not set here keep their defaults: nextCallNumber and clearDeliveryMarker stay empty and
// must be tested before a call, and the invalid `now` makes clock() take the current time.
TicketStation ticketStationFromFiles() {
    TicketStation s;
    s.ticketDevice = valueOf("Print1.txt", QStringLiteral("LPT1"));
    s.productionDevices = {valueOf("Localcomanda2.txt"), valueOf("Localcomanda3.txt"),
                           valueOf("Localcomanda4.txt")};
    s.courierDevice = valueOf("Localcomanda6.txt");
    s.ticketPrinter = valueOf("Impressora.txt");
    s.productionPrinters = {valueOf("Impressora2.txt"), valueOf("Impressora3.txt"),
                            valueOf("Impressora4.txt")};
    s.secondDeliveryPrinter = valueOf("Impressora6.txt");
    s.addOnsInText = has("CHForm.tvk");
    s.cutItems = has("CorteIn.tvk");
    s.fortyColumns = has("CH40.tvk");
    s.smaller = has("chmenor.tvk");
    s.noValue = has("CHSemValor.tvk");
    s.noTicketAfterNfce = has("ImpNF.tvk");
    s.rawDelivery = has("chold.tvk");
    s.deliveryA4 = has("CHA4.tvk");
    s.noSecondDeliveryCopy = has("SegDel.tvk");
    s.files = TicketFiles::read();
    return s;
}

}  // namespace zv::orders
