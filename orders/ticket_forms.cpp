/*
 * Builds the printed tickets as ReportForm values from data already loaded; it runs no query and
 * sends nothing to a printer. The usual builder picks a page, fills the header band, lets
 * productionItems or pricedItems add the column heads and one detail band per item, then fills the
 * summary band and returns the form. The column heads are appended to the header band, so a
 * builder must add its own header lines before the items.
 */
#include "orders/ticket_forms.h"

#include "orders/ticket_text.h"
#include "platform/barcode_painter.h"

namespace zv::orders {

namespace {

const QString kFormName = QStringLiteral("Quelta PDV");
const QString kBrand = QStringLiteral("Quelta");
const ReportFont kTitle{10, true};
const ReportFont kBold{8, true};
const ReportFont kSmall{7};

QString dateTime(const QDateTime& now) { return ticketDate(now) + QLatin1Char(' ') + ticketTime(now); }

ReportForm form(const PageSetup& page) { return ReportForm(kFormName, page); }

void brand(ReportBand& band) { band.text(kBrand, kSmall, ReportAlign::Right); }

// A bold label and its value right after it; a long value goes on over
// more lines (narrow paper).
void field(ReportBand& band, const QString& label, const QString& value, ReportFont valueFont = {}) {
    ReportCell l = ReportCell::label(label, kBold, ReportAlign::Left, false);
    ReportCell v = ReportCell::label(value, valueFont);
    // A negative left is no position in millimetres: it makes the value follow the label wherever
    // that ends, so labels of different length need no fixed column.
    v.left = -1;
    band.line({l, v});
}

// Column heads and one detail band per item: quantity and description, the
// item's text under "Obs.:" when `withText`.
void productionItems(ReportForm& f, const std::vector<TicketItem>& items, bool withText, bool obsLabel) {
    const double w = f.bandWidthMm();
    f.header().line({ReportCell::label(QStringLiteral("Qtd."), kBold), [&] {
                         ReportCell c = ReportCell::label(QStringLiteral("Descrição:"), kBold);
                         // The head starts at 9 mm to stand over the description cells below; the
                         // quantity cell takes 8 mm, which leaves a gap of 1 mm.
                         c.left = 9;
                         return c;
                     }()});
    for (const TicketItem& it : items) {
        ReportBand& d = f.addDetail();
        ReportCell q = ReportCell::label(ticketQuantity(it.quant), kTitle);
        q.width = 8;
        ReportCell desc = ReportCell::label(it.descricao, kTitle);
        desc.left = 9;
        desc.width = w - 9;
        d.line({q, desc});
        if (withText && !it.classFiscal.isEmpty()) {
            // With the label, the text keeps to the description column; without it, as the Smaller
            // layout and appOrderForm ask, the text goes in as a memo.
            if (obsLabel)
                d.line({ReportCell::label(QStringLiteral("Obs.:"), kBold), [&] {
                            ReportCell c = ReportCell::label(it.classFiscal);
                            c.left = 9;
                            return c;
                        }()});
            else
                d.memo(it.classFiscal);
        }
        d.rule();
    }
}

// The priced items: description, quantity, unit price and total.
void pricedItems(ReportForm& f, const std::vector<TicketItem>& items, bool withText = false) {
    const double w = f.bandWidthMm();
    auto cell = [](const QString& text, double left, double width, ReportAlign align, ReportFont font = {}) {
        ReportCell c = ReportCell::label(text, font, align, false);
        c.left = left;
        c.width = width;
        return c;
    };
    // Quantity and the two money columns have fixed widths and the description gets what is left,
    // w - 34. A 60 mm band puts the columns at 0, 26, 34 and 47 mm, the last one ending at 60.
    // Heads and rows use the same offsets, so a width changed here moves both together.
    const double money = 13, qty = 8;
    const double descWidth = w - qty - 2 * money;
    f.header().line(
        {cell(QStringLiteral("Descrição:"), 0, descWidth, ReportAlign::Left, kBold),
         cell(QStringLiteral("Qtd."), descWidth, qty, ReportAlign::Right, kBold),
         cell(QStringLiteral("Unit."), descWidth + qty, money, ReportAlign::Right, kBold),
         cell(QStringLiteral("Total"), descWidth + qty + money, money, ReportAlign::Right, kBold)});
    f.header().rule();
    for (const TicketItem& it : items) {
        ReportBand& d = f.addDetail();
        ReportCell desc = cell(it.descricao, 0, descWidth, ReportAlign::Left);
        desc.wrap = true;
        d.line({desc, cell(ticketQuantity(it.quant), descWidth, qty, ReportAlign::Right),
                cell(ticketMoney(it.valorUnit), descWidth + qty, money, ReportAlign::Right),
                cell(ticketMoney(it.valorTotal), descWidth + qty + money, money, ReportAlign::Right)});
        if (withText && !it.classFiscal.isEmpty()) d.memo(it.classFiscal, kSmall);
    }
}

// The numbers are the Linha numbers themselves, from 1. shop(n) is a checked access to 18 slots,
// so a number above 17 throws std::out_of_range.
void shopHeader(ReportBand& h, const ShopLines& shop, std::initializer_list<int> lines) {
    for (int n : lines) h.text(shop(n), kBold, ReportAlign::Center);
}

// Draws the sale code in decimal digits. A std::exception from the painter ends here as a null
// image, so a failed barcode costs the ticket its bars and not the whole print.
QImage saleBarcode(qint64 code) {
    try {
        return PaintCode128(std::to_string(code), 10);
    } catch (const std::exception&) {
        return {};
    }
}

void barcodeLine(ReportBand& band, qint64 code, double widthMm) {
    const QImage bars = saleBarcode(code);
    if (bars.isNull()) return;
    // The bars are at most 50 mm wide and shrink with a narrower band: a 70 mm band gives 50, a 45
    // mm band gives 45.
    ReportCell c = ReportCell::picture(bars, std::min(widthMm, 50.0), 10, true);
    c.stretch = true;
    band.line({c});
}

}  // namespace

// Only the width varies between rolls: the Forty layouts pass kNarrowRollWidthMm, and builders
// that pass nothing take the default from the declaration. Length and margins are the same for
// both.
PageSetup rollPage(double widthMm) {
    PageSetup p;
    p.paperMm = {widthMm, kRollLengthMm};
    p.marginsMm = {2.5, 3, 1, 3};
    p.innerMarginMm = 1.2;
    return p;
}

// Chooses the captions from the sale's Status2; a status that matches no test keeps the defaults
// of ProductionCaptions. The first two tests are exact, so "entrega" does not match "Entrega",
// while the last one ignores case and changes the title alone.
ProductionCaptions ProductionCaptions::forSale(const QString& status2, bool noValue) {
    ProductionCaptions c;
    if (status2 == QStringLiteral("Balcão")) {
        c.place = QStringLiteral("Retirar");
        c.hideTable = true;
    } else if (status2 == QLatin1String("Entrega")) {
        c.place = QStringLiteral("Entrega");
        c.hideTable = true;
    }
    if (status2.compare(QLatin1String("IFOOD"), Qt::CaseInsensitive) == 0)
        c.title = QStringLiteral("ENTREGA IFOOD");
    // Of the builders here only productionForm reads hideTotal; the other two that take these
    // captions print no total.
    c.hideTotal = noValue;
    return c;
}

// Builds the production ticket in one of three layouts. They share title, items and closing lines;
// the switch sets which header fields appear and in what order. Forty also takes the narrow roll
// and moves "Comanda:" from the header to the summary, and Smaller prints no total.
ReportForm productionForm(ProductionLayout layout, const TicketSale& sale,
                          const std::vector<TicketItem>& items, const QString& callNumber,
                          const QDateTime& now, const ProductionCaptions& captions) {
    ReportForm f = form(rollPage(layout == ProductionLayout::Forty ? kNarrowRollWidthMm : kRollWidthMm));
    ReportBand& h = f.header();
    h.text(captions.title, kTitle, ReportAlign::Center);
    // With hideTable the place stands alone as bold text; otherwise it becomes the label of the
    // value. Standard and Smaller pass the Mesa text, Forty the number from Valor5, so the two can
    // differ for one sale.
    auto table = [&](const QString& value) {
        if (captions.hideTable)
            h.text(captions.place, kBold);
        else
            field(h, captions.place, value, kTitle);
    };
    switch (layout) {
        case ProductionLayout::Standard:
            field(h, QStringLiteral("Senha:"), callNumber, kTitle);
            field(h, QStringLiteral("Data:"), dateTime(now));
            field(h, QStringLiteral("Atend.:"), sale.vendedor);
            field(h, QStringLiteral("Cliente:"), sale.cliente);
            table(sale.mesa);
            field(h, QStringLiteral("Comanda:"), QString::number(sale.codigo));
            break;
        case ProductionLayout::Forty:
            field(h, QStringLiteral("Senha:"), callNumber, kTitle);
            field(h, QStringLiteral("Data:"), dateTime(now));
            field(h, QStringLiteral("Atendente:"), sale.vendedor);
            field(h, QStringLiteral("Cliente:"), sale.cliente);
            table(sale.tableNumber());
            break;
        case ProductionLayout::Smaller:
            field(h, QStringLiteral("Data:"), dateTime(now));
            table(sale.mesa);
            field(h, QStringLiteral("Comanda:"), QString::number(sale.codigo));
            field(h, QStringLiteral("Senha:"), callNumber, kTitle);
            break;
    }
    h.rule();
    productionItems(f, items, true, layout != ProductionLayout::Smaller);
    ReportBand& s = f.summary();
    if (layout != ProductionLayout::Smaller && !captions.hideTotal)
        field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    if (layout == ProductionLayout::Forty) field(s, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    brand(s);
    field(s, QStringLiteral("Obs.:"), sale.observacao);
    return f;
}

// Takes one item, so a sale of three items needs three calls. Only the title is read from the
// captions; the table line is printed whatever hideTable says.
ReportForm itemCutForm(const TicketSale& sale, const TicketItem& item, const QString& callNumber,
                       const QDateTime& now, const ProductionCaptions& captions) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    h.text(captions.title, kTitle, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), dateTime(now));
    field(h, QStringLiteral("Atend.:"), sale.vendedor);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    field(h, QStringLiteral("Senha:"), callNumber, kTitle);
    field(h, QStringLiteral("Mesa:"), sale.tableNumber(), kTitle);
    h.rule();
    productionItems(f, {item}, true, true);
    ReportBand& s = f.summary();
    field(s, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    brand(s);
    field(s, QStringLiteral("Obs.:"), sale.observacao);
    return f;
}

// Prints no items: the call number, in the largest font of these forms, is the content. Only the
// date is shown, without the time.
ReportForm callNumberForm(const ShopLines& shop, const TicketSale& sale, const QString& callNumber,
                          const QDateTime& now) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    shopHeader(h, shop, {1, 2});
    h.line({ReportCell::label(QStringLiteral("Senha:"), {14, true}, ReportAlign::Center)});
    h.text(callNumber, {24, true}, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), ticketDate(now));
    ReportBand& s = f.summary();
    field(s, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    brand(s);
    return f;
}

// Close to the Standard production ticket, but it has no attendant and no total, reads the table
// from Valor5 and prints item texts without the "Obs.:" label.
ReportForm appOrderForm(const TicketSale& order, const std::vector<TicketItem>& items,
                        const QString& callNumber, const QDateTime& now, const ProductionCaptions& captions) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    h.text(captions.title, kTitle, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), dateTime(now));
    field(h, QStringLiteral("Cliente:"), order.cliente);
    field(h, QStringLiteral("Senha:"), callNumber, kTitle);
    // The same choice as the table lambda of productionForm, so a change to how hideTable prints
    // belongs in both places.
    if (captions.hideTable)
        h.text(captions.place, kBold);
    else
        field(h, captions.place, order.tableNumber(), kTitle);
    field(h, QStringLiteral("Comanda:"), QString::number(order.codigo));
    h.rule();
    productionItems(f, items, true, false);
    ReportBand& s = f.summary();
    brand(s);
    field(s, QStringLiteral("Obs.:"), order.observacao);
    return f;
}

// Builds the customer's ticket with prices. Forty drops the table or pickup line altogether and
// prints "Comanda:" in the summary; the other layout keeps both in the header.
ReportForm customerForm(CustomerLayout layout, const ShopLines& shop, const TicketSale& sale,
                        const std::vector<TicketItem>& items, const QString& callNumber, const QDateTime& now,
                        const CustomerCaptions& captions) {
    const bool forty = layout == CustomerLayout::Forty;
    ReportForm f = form(rollPage(forty ? kNarrowRollWidthMm : kRollWidthMm));
    ReportBand& h = f.header();
    shopHeader(h, shop, {1, 2});
    field(h, QStringLiteral("Senha:"), callNumber, kTitle);
    field(h, QStringLiteral("Data:"), dateTime(now));
    field(h, QStringLiteral("Atendente:"), sale.vendedor);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    if (!forty) {
        if (captions.pickup)
            h.text(QStringLiteral("Retirar"), kBold);
        else
            field(h, QStringLiteral("Mesa:"), sale.tableNumber());
        field(h, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    }
    pricedItems(f, items);
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    if (forty) field(s, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    brand(s);
    // A pickup ticket has no payment lines. Otherwise both are printed even when no amount was
    // passed, with "0,00" in place of an empty text.
    if (!captions.pickup) {
        field(s, QStringLiteral("Pago:"), captions.paid.isEmpty() ? QStringLiteral("0,00") : captions.paid);
        field(s, QStringLiteral("Troco:"),
              captions.change.isEmpty() ? QStringLiteral("0,00") : captions.change);
    }
    return f;
}

ReportForm salesOrderForm(const Company& company, const ShopLines& shop, const TicketSale& sale,
                          const std::vector<TicketItem>& items, const QDateTime& now) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    if (!company.foto.isNull()) h.line({ReportCell::picture(company.foto, 30, 18)});
    h.text(QStringLiteral("PEDIDO DE VENDA"), kTitle, ReportAlign::Center);
    for (int n : {1, 2, 3, 4}) {
        // An empty shop line keeps its place.
        ReportCell c = ReportCell::label(shop(n), kBold, ReportAlign::Center);
        // The fixed 3.5 mm per line gives the same four-line block whichever shop texts are filled
        // in.
        c.height = 3.5;
        h.line({c});
    }
    field(h, QStringLiteral("Pedido:"), QString::number(sale.codigo), kTitle);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    field(h, QStringLiteral("Data:"), dateTime(now));
    h.rule();
    pricedItems(f, items);
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    brand(s);
    barcodeLine(s, sale.codigo, f.bandWidthMm());
    field(s, QStringLiteral("Forma Pgto.:"), sale.formaPgto);
    field(s, QStringLiteral("Desconto:"), ticketMoney(sale.descontoReal));
    field(s, QStringLiteral("Obs.:"), sale.observacao);
    return f;
}

namespace {

// Shared head of the three delivery tickets. Address and phones come from the customer record but
// the name comes from the sale, so an empty TicketCustomer still leaves a named ticket. A null
// callNumber leaves out the "Senha:" line, while an empty text would still add the label.
void deliveryHeader(ReportBand& h, const ShopLines& shop, const TicketSale& sale,
                    const TicketCustomer& customer, const QString* callNumber, const QDateTime& now,
                    const QString& title = QStringLiteral("ENTREGA")) {
    shopHeader(h, shop, {1, 2});
    h.text(title, kTitle, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), dateTime(now));
    if (callNumber) field(h, QStringLiteral("Senha:"), *callNumber, kTitle);
    field(h, QStringLiteral("Atendente:"), sale.vendedor);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    h.line({ReportCell::label(QStringLiteral("Endereço:"), kBold)});
    h.memo(customer.endereco);
    field(h, QStringLiteral("Núm.:"), customer.numero);
    field(h, QStringLiteral("Bairro:"), customer.bairro);
    field(h, QStringLiteral("Cidade:"), customer.cidade);
    field(h, QStringLiteral("Fone:"), customer.fone1);
    field(h, QStringLiteral("Celular:"), customer.celular);
    field(h, QStringLiteral("Ponto ref.:"), customer.pontoReferencia);
    field(h, QStringLiteral("Obs.:"), customer.observacao);
    field(h, QStringLiteral("Comanda:"), QString::number(sale.codigo), kTitle);
}

}  // namespace

ReportForm deliveryForm(const ShopLines& shop, const TicketSale& sale, const TicketCustomer& customer,
                        const std::vector<TicketItem>& items, const QString& callNumber,
                        const QDateTime& now) {
    ReportForm f = form(rollPage());
    deliveryHeader(f.header(), shop, sale, customer, &callNumber, now);
    pricedItems(f, items);
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    // Here the Troco column is printed as the amount paid and VTroco as the change;
    // onlineDeliveryForm reads the two the other way round. VTroco is text and is printed as
    // stored, while Troco is a Currency and goes through ticketMoney.
    field(s, QStringLiteral("Valor Pago:"), ticketMoney(sale.troco));
    field(s, QStringLiteral("Troco:"), sale.vTroco);
    s.line({ReportCell::label(QStringLiteral("Obs.:"), kBold)});
    s.memo(sale.observacao);
    brand(s);
    return f;
}

ReportForm onlineDeliveryForm(const ShopLines& shop, const TicketSale& sale, const TicketCustomer& customer,
                              const std::vector<TicketItem>& items, const QDateTime& now) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    deliveryHeader(h, shop, sale, customer, nullptr, now, QStringLiteral("ENTREGA - Zarpo"));
    // Added after deliveryHeader and before the items, so the notice stands between the address
    // block and the column heads.
    h.text(QStringLiteral("Via CLIENTE, para as outras imprima  na entrega"));
    pricedItems(f, items);
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    field(s, QStringLiteral("Valor Pago:"), sale.vTroco);
    field(s, QStringLiteral("Troco:"), ticketMoney(sale.troco));
    s.line({ReportCell::label(QStringLiteral("Obs.:"), kBold)});
    s.memo(sale.observacao);
    brand(s);
    return f;
}

// The one form here on sheet paper, and the one that prints item texts under the priced rows. The
// price columns keep their fixed widths, so the extra width goes to the description: the 15 mm
// margins leave 180 mm, of which it can take up to 146.
ReportForm deliveryA4Form(const ShopLines& shop, const TicketSale& sale, const TicketCustomer& customer,
                          const std::vector<TicketItem>& items, const QDateTime& now) {
    PageSetup a4;
    a4.paperMm = {210, 297};
    a4.marginsMm = {15, 15, 15, 15};
    ReportForm f = form(a4);
    deliveryHeader(f.header(), shop, sale, customer, nullptr, now);
    pricedItems(f, items, true);
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    field(s, QStringLiteral("Obs.:"), customer.observacao);
    field(s, QStringLiteral("Valor Pago:"), ticketMoney(sale.troco));
    field(s, QStringLiteral("Troco:"), sale.vTroco);
    brand(s);
    return f;
}

ReportForm billForm(const ShopLines& shop, const TicketSale& sale, const std::vector<TicketItem>& items,
                    const QDateTime& now) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    h.text(shop(1), kBold, ReportAlign::Center);
    h.text(shop(2), {}, ReportAlign::Center);
    h.text(QStringLiteral("FECHAMENTO MESA"), {12, true}, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), dateTime(now));
    field(h, QStringLiteral("Atendente:"), sale.vendedor);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    field(h, QStringLiteral("Mesa:"), sale.tableNumber(), {12, true});
    pricedItems(f, items);
    ReportBand& s = f.summary();
    s.rule();
    // What was paid before: the total is what is left to pay.
    if (sale.advances > Currency())
        field(s, QStringLiteral("Pagamento adiantado:"), QStringLiteral("-") + ticketMoney(sale.advances));
    // The advances are already off TotalGeral, so nothing is subtracted here. Items of 100,00 with
    // 30,00 paid before and no discount show -30,00 and a total of 70,00; taking the advance off
    // again would print 40,00.
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    field(s, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    brand(s);
    return f;
}

// Shares the bill's items and total but has no line for advances, and "Comanda:" stands in the
// header instead of the summary.
ReportForm statementForm(const ShopLines& shop, const TicketSale& sale, const std::vector<TicketItem>& items,
                         const QDateTime& now) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    shopHeader(h, shop, {1, 2});
    h.text(QStringLiteral("Extrato de conferência"), kTitle, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), dateTime(now));
    field(h, QStringLiteral("Atendente:"), sale.vendedor);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    field(h, QStringLiteral("Mesa:"), sale.tableNumber(), kTitle);
    field(h, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    pricedItems(f, items);
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Valor Total:"), ticketMoney(sale.totalGeral), kTitle);
    brand(s);
    return f;
}

// Prints a single token: heads and values both go into the header band, and the form has no detail
// bands. Description, units and unit price come from the token and not from the sale's items.
ReportForm tokenForm(const Company& company, const TicketSale& sale, const TokenLine& token,
                     const QDateTime& now) {
    ReportForm f = form(rollPage());
    ReportBand& h = f.header();
    h.text(company.nome, {10, true}, ReportAlign::Center);
    h.text(company.endereco, {}, ReportAlign::Center);
    field(h, QStringLiteral("Data:"), dateTime(now));
    field(h, QStringLiteral("Atendente:"), sale.vendedor);
    field(h, QStringLiteral("Cliente:"), sale.cliente);
    field(h, QStringLiteral("Núm. Ficha:"), token.number, {14, true});
    const double w = f.bandWidthMm();
    auto cell = [](const QString& text, double left, double width, ReportAlign align, ReportFont font) {
        ReportCell c = ReportCell::label(text, font, align, false);
        c.left = left;
        c.width = width;
        return c;
    };
    // The description takes w - 24, the units 8 and the price 16, so a 60 mm band starts them at
    // 0, 36 and 44 mm. The value line below repeats these offsets and has to change with them.
    h.line({cell(QStringLiteral("Descrição:"), 0, w - 24, ReportAlign::Left, kBold),
            cell(QStringLiteral("Qtd."), w - 24, 8, ReportAlign::Right, kBold),
            cell(QStringLiteral("Unit."), w - 16, 16, ReportAlign::Right, kBold)});
    ReportCell desc = cell(token.description, 0, w - 24, ReportAlign::Left, kTitle);
    desc.wrap = true;
    h.line({desc, cell(QString::number(token.units), w - 24, 8, ReportAlign::Right, kTitle),
            cell(ticketMoney(token.unitPrice), w - 16, 16, ReportAlign::Right, kTitle)});
    ReportBand& s = f.summary();
    s.rule();
    field(s, QStringLiteral("Comanda:"), QString::number(sale.codigo));
    barcodeLine(s, sale.codigo, w);
    return f;
}

}  // namespace zv::orders
