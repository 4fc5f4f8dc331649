// The ticket report forms: what the tickets print on a printer chosen by
// name (the station's marker files choose them over raw text), in a preview
// or as PDF. Roll paper 74 x 400 mm unless said otherwise (40 x 400 mm for
// the 40-column layouts, A4 portrait for the A4 delivery ticket); a form
// longer than its paper goes on over more pages.
//
//   ReportForm f = productionForm(ProductionLayout::Standard, sale, items, callNumber, now, {});
//   selectReportPrinter(station.productionPrinters[0]);
//   printReport(f);          // or previewReport(f), f.exportPdf(path)
//
// Every form is named "Quelta PDV" and carries the brand "Quelta" in its
// summary.
#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

#include "orders/ticket_data.h"
#include "platform/report_form.h"

namespace zv::orders {

inline constexpr double kRollWidthMm = 74;
inline constexpr double kNarrowRollWidthMm = 40;
inline constexpr double kRollLengthMm = 400;

// The roll paper of the ticket forms, `widthMm` wide.
PageSetup rollPage(double widthMm = kRollWidthMm);

// ---------------------------------------------------------- production

enum class ProductionLayout {
    Standard,  // 74 mm: title, call number, date, seller, customer, table, sale; items; total
    Forty,     // 40 mm ("40 Col.")
    Smaller,   // 74 mm, shorter ("Impresso menor")
};

// The caption changes the production tickets make by the sale's place.
struct ProductionCaptions {
    QString title = QStringLiteral("P R O D U Ç Ã O");  // "ENTREGA IFOOD" for an iFood order
    QString place = QStringLiteral("Mesa:");            // "Retirar", "Entrega"
    bool hideTable = false;                             // the table number is left out
    bool hideTotal = false;                             // "Imp. Sem Valor"

    // The captions for a sale whose Status2 is `status2` ("Balcão",
    // "Entrega", "IFOOD" ...), with or without the total.
    static ProductionCaptions forSale(const QString& status2, bool noValue);
};

// The production ticket of `items` (one detail band per item).
ReportForm productionForm(ProductionLayout layout, const TicketSale& sale,
                          const std::vector<TicketItem>& items, const QString& callNumber,
                          const QDateTime& now, const ProductionCaptions& captions);
// The ticket of one item ("Cortar itens separados").
ReportForm itemCutForm(const TicketSale& sale, const TicketItem& item, const QString& callNumber,
                       const QDateTime& now, const ProductionCaptions& captions);
// The call-number ticket: the shop's first lines, the call number, the date and the sale.
ReportForm callNumberForm(const ShopLines& shop, const TicketSale& sale, const QString& callNumber,
                          const QDateTime& now);
// The production ticket of an app order (its items, its table number).
ReportForm appOrderForm(const TicketSale& order, const std::vector<TicketItem>& items,
                        const QString& callNumber, const QDateTime& now, const ProductionCaptions& captions);

// ---------------------------------------------------------- customer

enum class CustomerLayout { Standard, Forty };

struct CustomerCaptions {
    QString paid = QStringLiteral("0,00");    // amount received
    QString change = QStringLiteral("0,00");  // change
    bool pickup = false;  // a pickup paid later: "Retirar", no table, no amount received nor change
};

// The customer ticket (and the bill).
ReportForm customerForm(CustomerLayout layout, const ShopLines& shop, const TicketSale& sale,
                        const std::vector<TicketItem>& items, const QString& callNumber, const QDateTime& now,
                        const CustomerCaptions& captions);
// The sales-order layout: company picture, "PEDIDO DE VENDA", the shop's
// lines, items with prices, total, a bar code of the sale, payment, discount.
ReportForm salesOrderForm(const Company& company, const ShopLines& shop, const TicketSale& sale,
                          const std::vector<TicketItem>& items, const QDateTime& now);

// ---------------------------------------------------------- delivery

ReportForm deliveryForm(const ShopLines& shop, const TicketSale& sale, const TicketCustomer& customer,
                        const std::vector<TicketItem>& items, const QString& callNumber,
                        const QDateTime& now);
// The customer copy of a delivery taken in from the online-ordering
// service ("ENTREGA - Zarpo"), printed when it arrives.
ReportForm onlineDeliveryForm(const ShopLines& shop, const TicketSale& sale, const TicketCustomer& customer,
                              const std::vector<TicketItem>& items, const QDateTime& now);
// The same on A4, with the items' texts and without the call number.
ReportForm deliveryA4Form(const ShopLines& shop, const TicketSale& sale, const TicketCustomer& customer,
                          const std::vector<TicketItem>& items, const QDateTime& now);

// ---------------------------------------------------------- bill

// "FECHAMENTO MESA": the bill of a table when it asks for it, also of a
// table order of the app (the shop's lines 1 and 2, date, seller, customer,
// table number, the items with quantity, unit price and total, the total
// and the sale's code).
ReportForm billForm(const ShopLines& shop, const TicketSale& sale, const std::vector<TicketItem>& items,
                    const QDateTime& now);

// ---------------------------------------------------------- statement and token

// "Extrato de conferência" of a table: what it consumed so far.
ReportForm statementForm(const ShopLines& shop, const TicketSale& sale, const std::vector<TicketItem>& items,
                         const QDateTime& now);

// One token ticket: the company, date, seller, customer, token number, the
// line of the description, the units it stands for and the unit price, and
// a bar code of the sale.
struct TokenLine {
    QString number;  // "Núm. Ficha"; empty when only printed
    QString description;
    Currency unitPrice;
    int units = 1;  // "Qtd."
};
ReportForm tokenForm(const Company& company, const TicketSale& sale, const TokenLine& token,
                     const QDateTime& now);

}  // namespace zv::orders
