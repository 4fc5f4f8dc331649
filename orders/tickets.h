// The ticket operations: production tickets per printer group, the reserve
// and reprint tickets, the customer ticket (also the bill of a table), the
// delivery ticket with its courier copy, the statement of a table, app-order
// production tickets and token tickets. Each reads the sale from the
// database and the station's settings given (orders/ticket_station.h), and
// prints as raw text (orders/ticket_text.h, platform/raw_port.h) or as a
// report form (orders/ticket_forms.h) as the station's files choose.
//
// Every print is bounded by the station's time-out (platform/raw_port.h) and
// every failure is said or raised, never taken for a ticket that printed:
//   - production, app-order and reprint tickets raise their failure to the
//     caller: a printer's as PrinterTrouble (station/printer_trouble.h, a
//     RawPortError naming the printer and its station file), else DbError;
//   - the raw customer, delivery and reserve tickets tell their printer's
//     trouble themselves (tellPrinterTrouble: once per printer for the round
//     of tickets in progress); their report forms raise.
// An item is flagged printed (VendaDados.Local "*") only once its ticket
// has reached the printer: a failed ticket leaves its items to the next run
// or to the reserve ticket.
//
//   zv::orders::TicketStation st = zv::orders::ticketStation();
//   zv::orders::printProductionRound(db, sale, st);       // printers 1, 2, 3 with their messages
//   zv::orders::printCustomerTicket(db, sale, loadTicketItems(db, sale, ItemScope::Visible), st);
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "orders/ticket_data.h"
#include "orders/ticket_station.h"
#include "orders/tokens.h"

namespace zv {
class Database;
}

namespace zv::orders {

// "IMPRESSORA COM PROBLEMA"
QString printerProblemMessage();

// ------------------------------------------------------------ production

// The production ticket of production printer `printer` (1, 2 or 3) for
// the sale `sale`: the items not yet printed whose product group sends them
// to that printer (or whose group is not found), raw to the printer's device
// or, with "ImpDir3.txt", as a report form on its printer (one ticket per
// item under "Cortar itens separados"). Without "Formato 7.2" the items'
// add-on texts are first appended to their texts, once. Returns true when a
// ticket printed, false when there was nothing to print (no device opened).
// Throws PrinterTrouble or DbError.
bool printProductionTicket(Database& db, qint64 sale, int printer, const TicketStation& station);

// Production printers 1, 2 and 3 in that order, the next one still tried
// after a failure: printer 1 failing prints the reserve ticket; each
// printer that failed is said once at the end, by name. With
// `secondAgain`, printer 2 runs once more at the end.
void printProductionRound(Database& db, qint64 sale, const TicketStation& station, bool secondAgain = false);

// The reserve ticket: the items of production printer 1 among `items`, raw
// on the ticket printer, after production printer 1 failed. Its printer's
// failure is told (tellPrinterTrouble); false then.
bool printReserveTicket(Database& db, qint64 sale, const std::vector<TicketItem>& items,
                        const TicketStation& station);

// The reprint ticket of production printer 1 ("Imprimir Comanda"): every
// visible item of the sale, printed before or not, raw to printer 1's device
// or, with "ImpDir3.txt", as a report form; the items of printer 1 (and of no
// known group) are flagged printed. Throws.
void printReprintTicket(Database& db, qint64 sale, const TicketStation& station);

// The production ticket of production printer `printer` for an app order
// (the order's items, looked up by description; add-on rows as "|--> "
// lines). Returns true when a ticket printed. Throws.
bool printAppOrderTicket(Database& db, qint64 order, int printer, const TicketStation& station);

// ------------------------------------------------------------ customer side

// The customer ticket of the sale with `items` (also the bill of a table).
// A sale with an NFC-e ("NFCE ENVIADA", "NFCE OFFLINE") prints nothing under
// "Não imprimir senha após NF" and asks "Deseja imprimir a comanda de senha?"
// otherwise, unless nothing would print anyway (the raw ticket of a sale whose
// DANFCe took its place; the call number of items cut apart). No items:
// nothing, and nothing asked. A raw ticket's printer failing is told
// (tellPrinterTrouble); report forms (ImpDir.txt) raise PrinterTrouble, and
// untick the delivery marker.
void printCustomerTicket(Database& db, qint64 sale, const std::vector<TicketItem>& items,
                         const TicketStation& station);

// The delivery ticket of the sale with `items`: the customer's copy on the
// ticket printer and the courier's copy on its device (raw; each copy's
// printer failing is told and the other copy is still tried), or the report
// forms (ImpDir.txt without "Imprimir Delivery 6.0"), which raise.
void printDeliveryTicket(Database& db, qint64 sale, const std::vector<TicketItem>& items,
                         const TicketStation& station);

// The bill of a table ("FECHAMENTO MESA"): its visible items and its total
// as they stand, as a report form on the station's ticket printer
// (MemoPrinter; none named: the default printer). Failures raise.
void printTableBill(Database& db, qint64 sale, const TicketStation& station);

// "IMPRIMIR EXTRATO": the statement of the sale with `items`, as a report
// form on the station's printer (ImpDir.txt) or raw on the ticket printer,
// then shown in a preview (from which it can be printed again or saved as
// PDF). Failures raise.
void printStatement(Database& db, qint64 sale, const std::vector<TicketItem>& items,
                    const TicketStation& station);

// ------------------------------------------------------------ tokens

// Where token tickets print: the ticket printer as raw text, or a report
// printer by name.
struct TokenDestination {
    bool raw = true;
    QString printer;  // a report printer's name when not raw
};
// The print dialog of the tokens: the ticket printer and the installed
// printers; nothing when it was cancelled.
std::optional<TokenDestination> chooseTokenPrinter(const TicketStation& station);
// One copy of a token ticket. Throws.
void printTokenTicket(Database& db, const TokenTicket& token, const TokenDestination& where,
                      const TicketStation& station);

}  // namespace zv::orders
