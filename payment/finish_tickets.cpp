// The tickets printed once a sale is finished: the production tickets
// always, the customer's ticket as the options say or the cashier answers.
#include "payment/finish_sale.h"

#include <stdexcept>

#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "station/printer_trouble.h"

namespace zv {

bool saleHasSecondPrinter(Database& db, qint64 saleCode) {
    const QVariant n = db.scalar(
        QStringLiteral("select count(*) from VendaDados d join Cad_prod p on p.Descricao = d.Descricao "
                       "join Grupos g on g.Descricao = p.Grupo "
                       "where d.CodigoVenda = :PAR1 and coalesce(g.Imprimir2, '') <> ''"),
        {{"PAR1", saleCode}});
    return n.toLongLong() > 0;
}

bool danfceReplacesCustomerTicket(const TicketOptions& o) { return o.nfceBox && o.danfcePrinted; }

QString customerTicketQuestion() {
    return QStringLiteral("Imprimir a ficha do cliente?\nAs comandas da cozinha, do bar e do forno são impressas de "
                          "qualquer forma.");
}

void printTickets(const TicketOptions& o, const TicketPrinter& p) {
    // What a printer did not print is said once per printer, at the end.
    PrintRound round(o.sale);
    auto guarded = [](const std::function<void()>& op, const QString& failure) {
        try {
            if (!op) throw std::logic_error("no ticket operation");
            op();
            return true;
        } catch (const PrinterTrouble& trouble) {
            tellPrinterTrouble(trouble);
            return false;
        } catch (const std::exception& e) {
            dialogs::message(failure + QLatin1Char('\n') + QString::fromUtf8(e.what()));
            return false;
        }
    };
    // The kitchen, the bar and the oven first, for every order: nothing the
    // cashier answers about the customer's ticket keeps an order from them.
    if (!guarded(p.group1, QStringLiteral("Impressão secundária")))
        guarded(p.reserve, QStringLiteral("Problemas com a impressão reserva"));
    guarded(p.group2, QStringLiteral("Problemas com a impressão da segunda comanda."));
    guarded(p.group3, QStringLiteral("Problemas com a impressão da terceira comanda."));
    if (o.secondPrinter) guarded(p.group2, QStringLiteral("Problemas com a impressão da segunda comanda."));
    // Asked only when the options leave the customer's ticket to the
    // cashier: a delivery prints its own, a printed DANFCe takes its place.
    const bool asked = !o.printAlways && !o.neverPrint && !o.delivery && !danfceReplacesCustomerTicket(o) &&
                       dialogs::confirm(customerTicketQuestion());
    // The customer's ticket: the delivery ticket, the DANFCe in its place,
    // or the ticket itself as the options say or the cashier answers.
    const std::function<void()>* first = nullptr;
    if (o.delivery)
        first = &p.delivery;
    else if (danfceReplacesCustomerTicket(o))
        first = nullptr;
    else if (o.printAlways)
        first = o.skipFirst ? nullptr : &p.customer;
    else if (asked)
        first = &p.customer;
    const bool customer = first == &p.customer;
    if (customer && o.askFirstTicket && !dialogs::confirm(QStringLiteral("Deseja imprimir a 1ª ficha?")))
        first = nullptr;
    const QString firstFailure = QStringLiteral("Problemas com a impressão da primeira comanda.");
    if (first && guarded(*first, firstFailure) && customer && o.secondTicket)
        guarded(p.customer, firstFailure);
    round.tell();
}

}  // namespace zv
