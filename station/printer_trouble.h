// Printer trouble told plainly: a ticket that did not reach its printer is
// said once per printer for a whole round of tickets (a finish, a pickup or
// delivery registration, a reprint), naming the printer by its part at the
// station and its station file with the address written there, the tickets
// that did not print, the printer's own answer and what to do.
//
//   zv::PrintRound round(sale);               // collects what fails
//   sendTicket(StationPrinter::Production1, st.productionDevices[0], bytes);  // throws PrinterTrouble
//   ... catch (const PrinterTrouble& t) { tellPrinterTrouble(t); }
//   round.tell();                              // one warning per printer that failed
//
// Outside a round a trouble is said at once. Rounds nest: an inner round
// leaves what it collected to the outer one, which tells it all at its end.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/raw_port.h"

namespace zv {

class ReportForm;

// The printers of a station, each named by two station files: its raw
// device and its report printer's name.
enum class StationPrinter {
    Ticket,          // Print1.txt / Impressora.txt: customer, delivery, reserve, token tickets
    Production1,     // Localcomanda2.txt / Impressora2.txt
    Production2,     // Localcomanda3.txt / Impressora3.txt
    Production3,     // Localcomanda4.txt / Impressora4.txt
    Courier,         // Localcomanda6.txt: the courier's copy of a delivery
    SecondDelivery,  // Impressora6.txt: the second copy of the delivery form
};

// Production printer 1, 2 or 3.
StationPrinter productionPrinter(int printer);

// "impressora de tickets", "impressora de produção 1", ...
QString printerRole(StationPrinter printer);
// The station file that names it: "Print1.txt" (raw) or "Impressora.txt" (report forms).
QString printerFile(StationPrinter printer, bool reportForm);

// A ticket that did not reach its printer (a report form's printer too):
// a RawPortError whose message names the printer.
class PrinterTrouble : public RawPortError {
public:
    PrinterTrouble(StationPrinter printer, bool reportForm, const QString& setting, const QString& ticket,
                   const QString& reason);

    StationPrinter printer;
    bool reportForm;
    QString setting;  // what the station file holds (a device, an address, a printer's name)
    QString ticket;   // "a comanda de produção", "a comanda do cliente", ...
    QString reason;   // the printer's own answer, in Portuguese

    // "impressora de produção 1 (Localcomanda2.txt: 127.0.0.1:9101)"
    QString printerName() const;
};

// Sends a raw ticket to the printer `setting` of `printer`, or prints a
// report form on its printer `printerName` (selected first; none named:
// the default one). Throw PrinterTrouble naming the printer.
void sendTicket(StationPrinter printer, const QString& setting, const QString& ticket,
                const QByteArray& bytes);
void printTicketForm(StationPrinter printer, const QString& printerName, const QString& ticket,
                     const ReportForm& form);

// The round of tickets in progress, collecting what fails.
class PrintRound {
public:
    // `sale`: the sale printed, named in what to do.
    explicit PrintRound(qint64 sale = 0);
    ~PrintRound();  // tells what is left untold, unless an exception is on its way
    PrintRound(const PrintRound&) = delete;
    PrintRound& operator=(const PrintRound&) = delete;

    // One warning per printer that failed (the outermost round; an inner
    // one hands its troubles over). Nothing when all printed.
    void tell();
    // The printers that failed so far, as they will be said (tests, logs).
    QStringList said() const;

private:
    PrintRound* outer_;
    qint64 sale_;
    bool told_ = false;
    friend void tellPrinterTrouble(const PrinterTrouble& trouble);
    friend void reserveTookProductionItems();
    QList<PrinterTrouble> troubles_;
    bool reserveTook_ = false;
};

// A ticket's failure: kept by the round in progress, said at once outside one.
void tellPrinterTrouble(const PrinterTrouble& trouble);
// The reserve ticket printed the items production printer 1 did not: said
// with that printer's trouble.
void reserveTookProductionItems();

// The warning of the troubles of one round, one text per printer (by its
// setting): exposed for the round and for tests.
QStringList printerTroubleTexts(const QList<PrinterTrouble>& troubles, qint64 sale, bool reserveTook);

}  // namespace zv
