// The customer ticket (and bill), the delivery ticket with its courier
// copy, the statement of a table and the token tickets.
#include <tuple>

#include "orders/deliveries.h"
#include "orders/ticket_forms.h"
#include "orders/ticket_text.h"
#include "orders/tickets.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "platform/raw_port.h"
#include "platform/report_form.h"
#include "station/printer_trouble.h"

namespace zv::orders {

namespace {

// Both parts come from the one `now` that the caller read from the station clock, so the date and
// the time can't fall on different sides of midnight.
QString dateLine(const ShopLines& shop, const QDateTime& now) {
    return shop(7) + ticketDate(now) + QStringLiteral(" - ") + ticketTime(now);
}

// Prints every item of the list it is given, hidden ones included. A hidden item is only set apart
// by the caller's marker, "=>" on the customer ticket and the statement, "**" on the delivery
// ticket; the others get an empty marker. A ticket without hidden items therefore needs a list
// loaded without them.
void items(RawTicket& t, const std::vector<TicketItem>& list, const QString& hiddenMarker) {
    for (const TicketItem& it : list)
        t.line(alignedLine(it.quant, it.valorUnit, it.valorTotal, it.descricao, it.classFiscal,
                           it.hidden() ? hiddenMarker : QString()));
}

void closingShopLines(RawTicket& t, const ShopLines& shop) {
    t.lineIfSet(shop(14)).lineIfSet(shop(16)).lineIfSet(shop(17));
}

// Only builds the bytes; printCustomerTicket sends them. Nothing has reached the printer if
// building them fails halfway.
QByteArray customerRaw(const TicketSale& sale, const std::vector<TicketItem>& list, const ShopLines& shop,
                       const TicketStation& st) {
    RawTicket t(st.machineCut());
    const QDateTime now = st.clock();
    // The empty test is written out here because a style has to be chosen for the line, which the
    // plain lineIfSet below does not do.
    if (!shop(1).isEmpty()) {
        if (st.files.expandido)
            t.boldDoubleWidth(shop(1));
        else
            t.line(shop(1));
    }
    t.lineIfSet(shop(2)).lineIfSet(shop(3)).line(shop(6));
    t.line(dashes(40)).blank(1);
    // The styles are printer state and stay on until switched off, so each one turned on before
    // the call number is turned off again in the same chain. Without that the rest of the ticket
    // would come out wide or bold. Both branches print the same text, so a change to it has to be
    // made twice.
    if (st.files.negrito)
        t.bytes(esc::kDoubleWidthOn + esc::kBoldOn + esc::kOneLineWide + esc::kCondensedOff)
            .text(QStringLiteral("=> ") + shop(4) + st.callNumber + QStringLiteral(" <="))
            .bytes(esc::kBoldOff + esc::kLineEnd + esc::kOneLineWideOff + esc::kDoubleWidthOff +
                   esc::kLineEnd)
            .endLine();
    else
        t.line(QStringLiteral("=> ") + shop(4) + st.callNumber + QStringLiteral(" <="));
    t.blank(1).line(dashes(40));
    t.line(shop(5) + st.operatorName);
    t.line(QStringLiteral("Cliente: ") + sale.cliente);
    t.line(dateLine(shop, now));
    t.line(shop(8));
    t.line(QStringLiteral("Qtd X Unt. Total Descrição"));
    t.line(shop(9));
    items(t, list, QStringLiteral("=>"));
    t.line(shop(10));
    t.line(shop(11) + ticketMoney(sale.totalGeral));
    // The amount received and the change are texts handed over by the station and are printed as
    // they stand; only the total is formatted here, from the sale.
    t.line(shop(12) + st.amountReceived);
    t.line(shop(13) + st.change);
    closingShopLines(t, shop);
    t.line(QStringLiteral("Comanda: ") + QString::number(sale.codigo));
    t.blank(2);
    // Either switch cuts this ticket, whereas the statement and the token ticket look at `corte`
    // alone. With neither set, 2 more blank lines follow the 2 above, 4 in all, to move the text
    // clear for tearing by hand.
    if (st.files.corte || st.files.cortePrinc)
        t.cut();
    else
        t.blank(2);
    return t.data();
}

// Builds one of the two copies, and printDeliveryTicket calls it once for each. The courier's copy
// differs in its heading and in lacking the ruled sale number near the top; customer data, items,
// totals and the sale number at the foot are the same on both.
QByteArray deliveryRaw(const TicketSale& sale, const std::vector<TicketItem>& list, const ShopLines& shop,
                       const TicketStation& st, bool courier) {
    RawTicket t(st.machineCut());
    const QDateTime now = st.clock();
    t.lineIfSet(shop(1)).lineIfSet(shop(2)).lineIfSet(shop(3)).line(shop(6));
    if (st.files.negrito)
        t.bytes(esc::kDoubleWidthOn + esc::kBoldOn + esc::kOneLineWide + esc::kCondensedOff)
            .text(shop(4) + st.callNumber)
            .bytes(esc::kBoldOff + esc::kLineEnd + esc::kOneLineWideOff + esc::kDoubleWidthOff +
                   esc::kLineEnd)
            .endLine();
    else
        t.line(shop(4) + st.callNumber);
    if (!courier)
        t.line(dashes(39)).line(QStringLiteral("Comanda: ") + QString::number(sale.codigo)).line(dashes(39));
    t.line(QStringLiteral("      **** E N T R E G A ****"));
    t.line(courier ? QStringLiteral("------------ENTREGADOR----------------")
                   : QStringLiteral("------------CONFERÊNCIA----------------"));
    t.line(QStringLiteral("Dados do cliente:"));
    t.line(QStringLiteral("Nome: ") + sale.cliente);
    t.line(QStringLiteral("Endereço: ") + sale.endereco);
    t.line(QStringLiteral("Bairro: ") + sale.bairro);
    t.line(QStringLiteral("Fone: ") + sale.foneCliente);
    t.line(QStringLiteral("Celular: ") + sale.celular);
    t.line(QStringLiteral("Cidade: ") + sale.cidade);
    t.line(QStringLiteral("Referência: ") + sale.pontoRef);
    t.line(QStringLiteral("Obs.: ") + sale.observacao);
    t.line(dashes(40));
    t.line(shop(5) + st.operatorName);
    t.line(shop(6));
    t.line(dateLine(shop, now));
    t.line(shop(8));
    t.line(QStringLiteral("Qtd X Unt. Total Descrição"));
    t.line(shop(9));
    items(t, list, QStringLiteral("**"));
    t.line(shop(10));
    t.line(shop(11) + ticketMoney(sale.totalGeral));
    // What the customer hands over and the change: those of the registration
    // printing now, else of the payment being finished, else those the
    // delivery was registered with.
    QString paid = st.deliveryPaid.isEmpty() ? st.amountReceived : st.deliveryPaid;
    // Each value falls back on its own: with deliveryPaid "50,00" and deliveryChange empty, the
    // change is taken from st.change.
    QString change = st.deliveryChange.isEmpty() ? st.change : st.deliveryChange;
    // The stored pair is used only when both texts are still empty, and it replaces both together,
    // so a stored change is never printed beside an amount from another source. When nothing is
    // stored, the two lines print with their captions alone.
    if (paid.isEmpty() && change.isEmpty())
        if (const auto kept = DeliveryChange::stored(sale.vTroco, sale.troco)) std::tie(paid, change) = *kept;
    t.line(shop(12) + paid);
    t.line(shop(13) + change);
    closingShopLines(t, shop);
    t.line(QStringLiteral("Comanda: ") + QString::number(sale.codigo));
    t.blank(2);
    // The ending is left to deliveryEnd, so the `corte` switches are not consulted here as they
    // are on the other tickets.
    t.deliveryEnd();
    return t.data();
}

QByteArray statementRaw(const TicketSale& sale, const std::vector<TicketItem>& list, const ShopLines& shop,
                        const TicketStation& st) {
    RawTicket t(st.machineCut());
    const QDateTime now = st.clock();
    t.lineIfSet(shop(1)).lineIfSet(shop(2));
    t.line(QStringLiteral("Extrato de conferência"));
    t.line(dashes(40));
    t.line(QStringLiteral("Data: ") + ticketDate(now) + QLatin1Char(' ') + ticketTime(now));
    t.line(QStringLiteral("Atendente: ") + sale.vendedor);
    t.line(QStringLiteral("Cliente: ") + sale.cliente);
    t.line(QStringLiteral("Mesa: ") + sale.tableNumber());
    t.line(QStringLiteral("Comanda: ") + QString::number(sale.codigo));
    t.line(dashes(40));
    t.line(QStringLiteral("Qtd X Unt. Total Descrição"));
    items(t, list, QStringLiteral("=>"));
    t.line(dashes(40));
    t.line(QStringLiteral("Valor Total: ") + ticketMoney(sale.totalGeral));
    t.blank(2);
    if (st.files.corte)
        t.cut();
    else
        t.blank(2);
    return t.data();
}

// The heading comes from the company record and not from the shop's lines, so this ticket needs no
// ShopLines.
QByteArray tokenRaw(const Company& company, const TokenTicket& token, const TicketStation& st) {
    RawTicket t(st.machineCut());
    const QDateTime now = st.clock();
    t.bytes(esc::kBoldOn).text(company.nome).bytes(esc::kBoldOff).endLine();
    t.line(company.endereco);
    t.line(dashes(40));
    t.line(QStringLiteral("Data: ") + ticketDate(now) + QLatin1Char(' ') + ticketTime(now));
    t.line(QStringLiteral("Atendente: ") + token.seller);
    t.line(QStringLiteral("Cliente: ") + token.customer);
    if (!token.number.isEmpty()) t.line(QStringLiteral("Núm. Ficha: ") + token.number);
    t.line(dashes(40));
    // The columns are 26 + 5 + 9 = 40 characters, the width of the dashed rules. The widths must
    // stay equal to those of the value row below, or the figures leave their captions.
    t.line(QStringLiteral("Descrição").leftJustified(26) + QStringLiteral("Qtd.").rightJustified(5) +
           QStringLiteral("Unit.").rightJustified(9));
    t.line(token.description);
    // The description has its own line above, so 26 spaces stand in for its column here. 12 units
    // become three spaces and "12". Justifying pads but does not cut: a figure wider than its
    // column is printed whole and pushes the row past 40.
    t.line(QString(26, QLatin1Char(' ')) + QString::number(token.units).rightJustified(5) +
           ticketMoney(token.unitPrice).rightJustified(9));
    t.line(dashes(40));
    t.line(QStringLiteral("Comanda: ") + QString::number(token.sale));
    t.blank(2);
    if (st.files.corte)
        t.cut();
    else
        t.blank(2);
    return t.data();
}

// This text is both what the operator sees and what chooseTokenPrinter compares the answer with,
// so both uses must go through this function.
QString ticketPrinterChoice(const TicketStation& st) {
    return QStringLiteral("Impressora de tickets (%1)").arg(st.ticketDevice.trimmed());
}

}  // namespace

// Prints at most one kind of ticket: a report form when customerForms is on, otherwise the raw
// ticket, unless a DANFCe takes its place. An empty item list prints nothing and asks nothing. The
// reads from the database before the raw branch are not guarded, so their errors reach the caller.
void printCustomerTicket(Database& db, qint64 saleCode, const std::vector<TicketItem>& list,
                         const TicketStation& st) {
    const TicketSale sale = loadTicketSale(db, saleCode);
    if (list.empty()) return;
    // A sale that carries an NFC-e gets its DANFCe in place of the raw
    // ticket, unless the finish knows that no DANFCe printed.
    const bool danfceInPlace =
        !st.files.customerForms && sale.status2 == QLatin1String("Venda Externa") && st.danfceInPlace;
    // The operator is asked only when an answer of OK prints something.
    const bool printsNothing =
        danfceInPlace || (st.files.customerForms && st.files.callNumberOnly && st.cutItems);
    // Only these two statuses lead to the question. noTicketAfterNfce is tested first, so that
    // station setting ends the matter without asking.
    if (sale.status == QLatin1String("NFCE ENVIADA") || sale.status == QLatin1String("NFCE OFFLINE")) {
        if (st.noTicketAfterNfce) return;
        if (!printsNothing && !dialogs::confirm(QStringLiteral("Deseja imprimir a comanda de senha?")))
            return;
    }
    const QDateTime now = st.clock();
    const QString ticket = QStringLiteral("a comanda do cliente");
    if (st.files.customerForms) {
        const auto print = [&](const ReportForm& f) {
            printTicketForm(StationPrinter::Ticket, st.ticketPrinter, ticket, f);
        };
        const ShopLines shop = loadShopLines(db);
        // callNumberOnly wins over salesOrder: with both on, this test fails and the next one
        // holds, so just the call number is printed. The sales order needs salesOrder on and
        // callNumberOnly off.
        if (!st.files.salesOrder && !st.files.callNumberOnly) {
            CustomerCaptions c;
            c.paid = st.amountReceived;
            c.change = st.change;
            // The captions set here serve customerForm only; a delivery takes the other branch and
            // ignores them.
            c.pickup = sale.status2 == QStringLiteral("Balcão");
            if (st.delivery)
                print(deliveryForm(shop, sale, loadTicketCustomer(db, sale.codCli), list, st.callNumber, now));
            else
                print(customerForm(st.fortyColumns ? CustomerLayout::Forty : CustomerLayout::Standard, shop,
                                   sale, list, st.callNumber, now, c));
        } else if (st.files.callNumberOnly) {
            // The same condition is part of printsNothing above. Change both together, or the
            // operator will be asked about a ticket that then does not print.
            if (!st.cutItems) print(callNumberForm(shop, sale, st.callNumber, now));
        } else {
            print(salesOrderForm(loadCompany(db), shop, sale, list, now));
        }
        // Runs after every form branch, even when cutItems held the call number back. The callback
        // is optional, hence the test.
        if (st.clearDeliveryMarker) st.clearDeliveryMarker();
        return;
    }
    if (danfceInPlace) return;
    // The shop's lines are loaded and the ticket is built inside the try as well, so a failure
    // there is also told to the operator instead of being thrown at the caller.
    try {
        sendTicket(StationPrinter::Ticket, st.ticketDevice, ticket, customerRaw(sale, list, loadShopLines(db), st));
    } catch (const PrinterTrouble& trouble) {
        tellPrinterTrouble(trouble);
    } catch (const std::exception& e) {
        dialogs::message(printerProblemMessage() + QStringLiteral("\nA comanda do cliente não saiu: ") +
                         QString::fromUtf8(e.what()));
    }
}

// Has two routes: report forms, or two raw copies. rawDelivery forces the raw route even on a
// station that uses customer forms. Unlike the customer ticket, an empty item list does not stop
// it.
void printDeliveryTicket(Database& db, qint64 saleCode, const std::vector<TicketItem>& list,
                         const TicketStation& st) {
    const TicketSale sale = loadTicketSale(db, saleCode);
    const ShopLines shop = loadShopLines(db);
    const QString ticket = QStringLiteral("a comanda da entrega");
    if (st.files.customerForms && !st.rawDelivery) {
        selectReportPrinter(st.ticketPrinter);
        const TicketCustomer customer = loadTicketCustomer(db, sale.codCli);
        const QDateTime now = st.clock();
        // The A4 delivery is only previewed, and returning here means that no second copy is made.
        if (st.deliveryA4) {
            previewReport(deliveryA4Form(shop, sale, customer, list, now));
            return;
        }
        const ReportForm f = deliveryForm(shop, sale, customer, list, st.callNumber, now);
        printTicketForm(StationPrinter::Ticket, st.ticketPrinter, ticket, f);
        // Reuses the form built above, so both copies carry the same time. A printer name made
        // only of spaces counts as none.
        if (!st.noSecondDeliveryCopy) {
            // On its own printer when one is named, else on the first's.
            if (!st.secondDeliveryPrinter.trimmed().isEmpty())
                printTicketForm(StationPrinter::SecondDelivery, st.secondDeliveryPrinter,
                                QStringLiteral("a segunda via da entrega"), f);
            else
                printTicketForm(StationPrinter::Ticket, st.ticketPrinter, QStringLiteral("a segunda via da entrega"),
                                f);
        }
        return;
    }
    // The copy without the courier heading goes first. The try stands inside the loop so that
    // trouble with the first copy does not keep the courier's from being sent to its own device.
    for (bool courier : {false, true}) {
        try {
            sendTicket(courier ? StationPrinter::Courier : StationPrinter::Ticket,
                       courier ? st.courierDevice : st.ticketDevice,
                       courier ? QStringLiteral("a via do entregador") : ticket,
                       deliveryRaw(sale, list, shop, st, courier));
        } catch (const PrinterTrouble& trouble) {
            tellPrinterTrouble(trouble);
        } catch (const std::exception& e) {
            dialogs::message(printerProblemMessage() + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        }
    }
}

// Prints the statement and then shows it. The form is built on the raw route too, because the
// preview at the end needs it. Nothing is caught here: an error while printing goes to the caller
// and the preview does not open.
void printStatement(Database& db, qint64 saleCode, const std::vector<TicketItem>& list,
                    const TicketStation& st) {
    const TicketSale sale = loadTicketSale(db, saleCode);
    const ShopLines shop = loadShopLines(db);
    const ReportForm f = statementForm(shop, sale, list, st.clock());
    if (st.files.customerForms) {
        selectReportPrinter(st.ticketPrinter);
        printReport(f);
    } else {
        writeRawBytes(st.ticketDevice, statementRaw(sale, list, shop, st));
    }
    previewReport(f);
}

// Loads its own items, visible ones only, so hidden items are left out of the bill rather than
// marked. It goes through a report form whatever customerForms says.
void printTableBill(Database& db, qint64 saleCode, const TicketStation& st) {
    const TicketSale sale = loadTicketSale(db, saleCode);
    const ReportForm f =
        billForm(loadShopLines(db), sale, loadTicketItems(db, saleCode, ItemScope::Visible), st.clock());
    selectReportPrinter(st.ticketPrinter);
    printReport(f);
}

// Returns nothing when the dialog is refused or the answer is empty, and the caller then has no
// destination to print to.
std::optional<TokenDestination> chooseTokenPrinter(const TicketStation& st) {
    QStringList choices{ticketPrinterChoice(st)};
    choices << reportPrinter().printerNames();
    const DialogAnswer a =
        dialogs::choose(QStringLiteral("Imprimir"), QStringLiteral("Imprimir as fichas em:"), choices);
    if (!a.accepted() || a.text.isEmpty()) return std::nullopt;
    TokenDestination d;
    // The raw choice is recognised by its text, so the ticket device's entry has to stay first in
    // the list. `printer` is filled only for a report printer.
    d.raw = a.text == choices.first();
    if (!d.raw) d.printer = a.text;
    return d;
}

void printTokenTicket(Database& db, const TokenTicket& token, const TokenDestination& where,
                      const TicketStation& st) {
    const Company company = loadCompany(db);
    if (where.raw) {
        writeRawBytes(st.ticketDevice, tokenRaw(company, token, st));
        return;
    }
    // The form takes a TicketSale, so one is put together from the token instead of being read
    // from the database. Only these three fields are filled; a form that needs another would find
    // its default.
    TicketSale sale;
    sale.codigo = token.sale;
    sale.vendedor = token.seller;
    sale.cliente = token.customer;
    selectReportPrinter(where.printer);
    // The token's values are passed by position, the unit price before the units.
    printReport(
        tokenForm(company, sale, {token.number, token.description, token.unitPrice, token.units}, st.clock()));
}

}  // namespace zv::orders
