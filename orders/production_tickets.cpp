// Production tickets per printer group, the reserve ticket, the reprint
// ticket and the app-order tickets.
#include <QSqlQuery>

#include <algorithm>
#include <map>

#include "orders/ticket_forms.h"
#include "orders/ticket_text.h"
#include "orders/tickets.h"
#include "payment/finish_sale.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "platform/raw_port.h"
#include "platform/report_form.h"
#include "station/printer_trouble.h"

namespace zv::orders {

namespace {

const QString kPrinted = QStringLiteral("*");
const QString kConference = QStringLiteral("  COMANDA DE CONFERÊNCIA");
const QString kDelivery = QStringLiteral("  E N T R E G A");
constexpr int kTextWidth = 200;  // VendaDados.ClassFiscal

QString selectionCode(int printer) { return QString::number(printer + 1); }

// Item codes at most a statement names in its list (under every engine's
// limit of bound values). The codes are bound one value each, not as one
// list value the way the ledger reads its sets: SQLite may plan an UPDATE
// whose codes come from a JSON list as a walk of the whole table.
constexpr std::size_t kCodesAtATime = 300;

// `codes[begin, end)` as ":<prefix>0, :<prefix>1, ...", their values in `params`.
QString codeList(const std::vector<qint64>& codes, std::size_t begin, std::size_t end, Params& params) {
    QStringList marks;
    for (std::size_t i = begin; i < end; ++i) {
        const QString name = QStringLiteral("K%1").arg(i - begin);
        marks << u':' + name;
        params.add(name, codes[i]);
    }
    return marks.join(QStringLiteral(", "));
}

// `update VendaDados set <assignments> where CodigoItem in (...)<tail>` for
// every code of `items`, a few hundred to a statement; `values` binds the
// assignments' and the tail's parameters.
void updateItems(Database& db, const std::vector<qint64>& items, const QString& assignments, const Params& values,
                 const QString& tail = {}) {
    std::vector<qint64> codes = items;
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (std::size_t at = 0; at < codes.size(); at += kCodesAtATime) {
        const std::size_t end = std::min(codes.size(), at + kCodesAtATime);
        Params params = values;
        const QString list = codeList(codes, at, end, params);
        db.execute(QStringLiteral("update VendaDados set %1 where CodigoItem in (%2)%3").arg(assignments, list, tail),
                   params);
    }
}

// Flags the items printed, in one transaction: a statement for a few
// hundred items, not one an item.
void markPrinted(Database& db, const std::vector<qint64>& items, const QDateTime& stampEmptyData = {}) {
    if (items.empty()) return;
    Transaction tx(db);
    updateItems(db, items, QStringLiteral("Local = :L"), {{"L", kPrinted}});
    if (stampEmptyData.isValid())
        updateItems(db, items, QStringLiteral("Data = :D"), {{"D", stampEmptyData}}, QStringLiteral(" and Data is null"));
    tx.commit();
}

// The items marked selected for the report-form run of code `code`.
void markSelected(Database& db, const std::vector<qint64>& items, const QString& code) {
    Transaction tx(db);
    if (!items.empty()) updateItems(db, items, QStringLiteral("Selecionado = :S"), {{"S", code}});
    tx.commit();
}

// The add-on texts of the items, appended to their texts once each: every
// TempAdicional row of an item (by Tipo, Descricao) not yet in its text adds
// " " + its description (" " + CR under "ImpDir3.txt", so that the report
// memo starts a new line) and is then marked as taken. The ticket gets the
// whole text; when the whole does not fit the column, the column keeps the
// item's own text, never a cut one, and the add-ons stay to be appended to
// the item's next ticket again.
void appendAddOnTexts(Database& db, std::vector<TicketItem>& items, bool forForms, const QDateTime& stamp) {
    Transaction tx(db);
    // The add-on rows of every visible item, read a few hundred items at a
    // time rather than one item at a time; each item's in their order.
    struct AddOn {
        qint64 id;
        QString description;
    };
    std::map<qint64, std::vector<AddOn>> addOns;
    {
        std::vector<qint64> codes;
        for (const TicketItem& it : items)
            if (!it.hidden()) codes.push_back(it.codigo);
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        for (std::size_t at = 0; at < codes.size(); at += kCodesAtATime) {
            Params params;
            const QString list = codeList(codes, at, std::min(codes.size(), at + kCodesAtATime), params);
            QSqlQuery q = db.run(QStringLiteral("select IDVendaDados, ID, Descricao from TempAdicional where "
                                                "IDVendaDados in (%1) and NoTexto is null "
                                                "order by IDVendaDados, Tipo, Descricao, ID")
                                     .arg(list),
                                 params);
            while (q.next())
                addOns[q.value(0).toLongLong()].push_back({q.value(1).toLongLong(), q.value(2).toString()});
            db.checkFetched(q, QStringLiteral("adicionais dos itens"));
        }
    }
    for (TicketItem& it : items) {
        if (it.hidden()) continue;
        const auto found = addOns.find(it.codigo);
        if (found == addOns.end()) continue;
        std::vector<qint64> taken;
        QString text = it.classFiscal;
        for (const AddOn& a : found->second) {
            taken.push_back(a.id);
            text += (forForms ? QStringLiteral(" \r") : QStringLiteral(" ")) + a.description;
        }
        it.classFiscal = text;
        if (stamp.isValid() && !it.data.isValid()) {
            db.execute(QStringLiteral("update VendaDados set Data = :D where CodigoItem = :ID"),
                       {{"D", stamp}, {"ID", it.codigo}});
            it.data = stamp;
        }
        if (text.size() > kTextWidth) continue;
        db.execute(QStringLiteral("update VendaDados set ClassFiscal = :T where CodigoItem = :ID"),
                   {{"T", text}, {"ID", it.codigo}});
        for (qint64 id : taken)
            db.execute(QStringLiteral("update TempAdicional set NoTexto = :M where ID = :ID"),
                       {{"M", kPrinted}, {"ID", id}});
    }
    tx.commit();
}

QString productionDateLine(const ShopLines& shop, const QDateTime& now) {
    return shop(7) + ticketDate(now) + QStringLiteral(" - ") + ticketTime(now);
}

// The place line of the production tickets; nothing for a place that has none.
std::optional<QString> placeLine(const TicketSale& sale, const QString& pickup, const QString& delivery) {
    if (sale.status2 == QLatin1String("Mesa")) return QStringLiteral("Mesa: ") + sale.mesa;
    if (sale.status2 == QStringLiteral("Balcão")) return pickup;
    if (sale.status2 == QLatin1String("Entrega")) return delivery;
    return std::nullopt;
}

void heading(RawTicket& t, const TicketStation& st, bool expandedConference) {
    if (expandedConference && st.files.expandido)
        t.doubleWidthHeading(kConference);
    else
        t.line(st.delivery ? kDelivery : kConference);
}

void itemDashes(RawTicket& t, const TicketStation& st) {
    if (!st.files.noDashLines) t.line(dashes(40));
}

void totalLine(RawTicket& t, const TicketSale& sale, const TicketStation& st) {
    if (!st.files.noTotal) t.line(QStringLiteral("TOTAL GERAL DA VENDA: ") + ticketMoney(sale.totalGeral));
}

const QString kProductionTicket = QStringLiteral("a comanda de produção");

// The raw ticket of production printer `printer` (1 to 3) to its device.
void sendToProduction(int printer, const TicketStation& st, const RawTicket& t,
                      const QString& ticket = kProductionTicket) {
    sendTicket(productionPrinter(printer), st.productionDevices.at(static_cast<size_t>(printer - 1)), ticket,
               t.data());
}

// A report form of production printer `printer` on its printer.
void printOnProduction(int printer, const TicketStation& st, const ReportForm& form) {
    printTicketForm(productionPrinter(printer), st.productionPrinters.at(static_cast<size_t>(printer - 1)),
                    kProductionTicket, form);
}

// -------------------------------------------------------- report forms

ProductionLayout layoutOf(const TicketStation& st) {
    if (st.fortyColumns) return ProductionLayout::Forty;
    if (st.smaller) return ProductionLayout::Smaller;
    return ProductionLayout::Standard;
}

// Prints `items` as production report forms on the printer of production
// printer `printer`: one call-number ticket and one item ticket per item
// under "Cortar itens separados" (the call number advancing after each),
// else one form. Each item is flagged printed as soon as its ticket printed.
void printProductionForms(Database& db, int printer, const TicketSale& sale, const std::vector<TicketItem>& items,
                          const TicketStation& st, const QDateTime& stampEmptyData = {}) {
    const QDateTime now = st.clock();
    const ProductionCaptions captions = ProductionCaptions::forSale(sale.status2, st.noValue);
    if (st.cutItems) {
        const ShopLines shop = loadShopLines(db);
        QString call = st.callNumber;
        for (const TicketItem& it : items) {
            printOnProduction(printer, st, callNumberForm(shop, sale, call, now));
            printOnProduction(printer, st, itemCutForm(sale, it, call, now, captions));
            markPrinted(db, {it.codigo}, stampEmptyData);
            if (st.nextCallNumber) call = st.nextCallNumber();
        }
        return;
    }
    printOnProduction(printer, st, productionForm(layoutOf(st), sale, items, st.callNumber, now, captions));
    std::vector<qint64> codes;
    for (const TicketItem& it : items) codes.push_back(it.codigo);
    markPrinted(db, codes, stampEmptyData);
}

// The report-form run of printer `printer`: the items of `list` that go to
// it are selected (Selecionado), then the selected items not yet printed print.
// An item whose group is not found is selected like the others and, once
// printed, flagged like them: it does not come back at the next run.
bool productionFormRun(Database& db, const TicketSale& sale, const std::vector<TicketItem>& list, int printer,
                       const TicketStation& st, PrinterGroups& groups) {
    const QString code = selectionCode(printer);
    {
        std::vector<qint64> selected;
        for (const TicketItem& it : list) {
            const std::optional<PrinterGroups::Group> g =
                groups.groupOf(it, PrinterGroups::Lookup::Description);
            if (g ? g->prints.at(static_cast<size_t>(printer - 1)) : !it.hidden()) selected.push_back(it.codigo);
        }
        markSelected(db, selected, code);
    }
    std::vector<TicketItem> chosen;
    for (TicketItem& it : loadTicketItems(db, sale.codigo, ItemScope::NotPrinted))
        if (it.selecionado == code) chosen.push_back(it);
    if (chosen.empty()) return false;
    printProductionForms(db, printer, sale, chosen, st);
    return true;
}

// -------------------------------------------------------- raw

struct RawRun {
    RawTicket ticket;
    std::vector<qint64> written;
};

void productionHeader(RawTicket& t, int printer, const TicketSale& sale, const ShopLines& shop,
                      const TicketStation& st, const QDateTime& now) {
    if (printer == 1) {
        heading(t, st, false);
        t.line(dashes(31));
        t.line(QStringLiteral("Senha: ") + st.callNumber);
        t.line(dashes(32));
        t.line(QStringLiteral("Cliente: ") + sale.cliente);
        t.boldDoubleWidth(shop(1));
        t.line(shop(5) + st.operatorName);
        if (auto place = placeLine(sale, QStringLiteral("Para Retirada"), QStringLiteral("Para  Entrega")))
            t.line(*place);
        t.line(productionDateLine(shop, now));
        t.line(QStringLiteral("Quant.   Descrição"));
        t.line(shop(6));
        return;
    }
    heading(t, st, true);
    t.line(shop(4) + st.callNumber);
    t.line(shop(5) + st.operatorName);
    const bool second = printer == 2;
    if (auto place = placeLine(sale, second ? QStringLiteral("Retirada") : QStringLiteral("Para Retirada"),
                               second ? QStringLiteral("Entrega") : QStringLiteral("Para  Entrega")))
        t.line(*place);
    t.line(QStringLiteral("Cliente: ") + sale.cliente);
    t.line(shop(6));
    t.line(productionDateLine(shop, now));
    t.line(shop(8));
    t.line(QStringLiteral("Quant.   Descrição"));
    t.line(shop(6));
}

RawRun productionRaw(int printer, const TicketSale& sale, const std::vector<TicketItem>& items,
                     PrinterGroups& groups, const ShopLines& shop, const TicketStation& st) {
    RawRun run{RawTicket(st.machineCut()), {}};
    RawTicket& t = run.ticket;
    const QDateTime now = st.clock();
    productionHeader(t, printer, sale, shop, st, now);
    const bool withValue = printer == 2 && !st.files.noTotal;
    for (const TicketItem& it : items) {
        if (!it.printed() && !it.hidden() &&
            groups.belongsTo(it, printer, PrinterGroups::Lookup::IndexThenDescription)) {
            t.line(withValue ? productionLineWithValue(it.quant, it.descricao, it.classFiscal, it.valorTotal)
                             : productionLine(it.quant, it.descricao, it.classFiscal));
            run.written.push_back(it.codigo);
        }
        itemDashes(t, st);
    }
    t.line(QStringLiteral("Observações: ") + kitchenObservation(sale.observacao));
    totalLine(t, sale, st);
    if (printer != 1) t.line(shop(10));
    t.line(QStringLiteral("Comanda: ") + QString::number(sale.codigo));
    t.blank(2);
    if (st.files.corte)
        t.cut();
    else
        t.blank(printer == 1 ? 9 : 2);
    return run;
}

}  // namespace

QString printerProblemMessage() { return QStringLiteral("IMPRESSORA COM PROBLEMA"); }

bool printProductionTicket(Database& db, qint64 saleCode, int printer, const TicketStation& st) {
    if (printer < 1 || printer > 3) return false;
    const TicketSale sale = loadTicketSale(db, saleCode);
    PrinterGroups groups(db);
    std::vector<TicketItem> items =
        loadTicketItems(db, saleCode, printer == 1 ? ItemScope::All : ItemScope::NotPrinted);
    if (!st.addOnsInText)
        appendAddOnTexts(db, items, st.files.productionForms, printer == 1 ? st.clock() : QDateTime());

    // Something to print: an item not printed yet that goes to this printer.
    // A hidden add-on row counts only where it would print (on a report
    // form, with its group found): otherwise an empty ticket would come out
    // at every run.
    const auto prints = [&](const TicketItem& it) {
        if (it.printed()) return false;
        if (!it.hidden()) return groups.belongsTo(it, printer, PrinterGroups::Lookup::IndexThenDescription);
        const std::optional<PrinterGroups::Group> g = groups.groupOf(it, PrinterGroups::Lookup::Description);
        return st.files.productionForms && g && g->prints.at(static_cast<size_t>(printer - 1));
    };
    if (std::none_of(items.begin(), items.end(), prints)) return false;

    if (st.files.productionForms) return productionFormRun(db, sale, items, printer, st, groups);

    std::vector<TicketItem> open;
    for (const TicketItem& it : items)
        if (!it.printed()) open.push_back(it);
    const RawRun run = productionRaw(printer, sale, open, groups, loadShopLines(db), st);
    sendToProduction(printer, st, run.ticket);
    markPrinted(db, run.written);
    return true;
}

void printProductionRound(Database& db, qint64 sale, const TicketStation& st, bool secondAgain) {
    TicketPrinter p;
    p.group1 = [&] { printProductionTicket(db, sale, 1, st); };
    p.group2 = [&] { printProductionTicket(db, sale, 2, st); };
    p.group3 = [&] { printProductionTicket(db, sale, 3, st); };
    p.reserve = [&] { printReserveTicket(db, sale, loadTicketItems(db, sale, ItemScope::All), st); };
    TicketOptions o;
    o.printAlways = true;
    o.skipFirst = true;
    o.secondPrinter = secondAgain;
    o.sale = sale;
    printTickets(o, p);
}

bool printReserveTicket(Database& db, qint64 saleCode, const std::vector<TicketItem>& items,
                        const TicketStation& st) {
    try {
        const TicketSale sale = loadTicketSale(db, saleCode);
        const ShopLines shop = loadShopLines(db);
        PrinterGroups groups(db);
        const QDateTime now = st.clock();
        RawTicket t(st.machineCut());
        heading(t, st, true);
        t.line(shop(4) + st.callNumber + QStringLiteral(" Cliente: ") + sale.cliente);
        t.line(shop(5) + st.operatorName);
        t.line(productionDateLine(shop, now));
        t.line(QStringLiteral("Quant.   Descrição"));
        t.line(shop(6));
        std::vector<qint64> written;
        for (const TicketItem& it : items) {
            if (!it.printed() && !it.hidden() &&
                groups.belongsTo(it, 1, PrinterGroups::Lookup::IndexThenDescription)) {
                t.line(productionLine(it.quant, it.descricao, it.classFiscal));
                written.push_back(it.codigo);
            }
            itemDashes(t, st);
        }
        t.line(QStringLiteral("Observações: ") + kitchenObservation(sale.observacao));
        totalLine(t, sale, st);
        t.line(QStringLiteral("Comanda: ") + QString::number(sale.codigo));
        t.blank(2);
        if (st.files.corte)
            t.cut();
        else
            t.blank(9);
        sendTicket(StationPrinter::Ticket, st.ticketDevice, QStringLiteral("a comanda reserva"), t.data());
        markPrinted(db, written);
        if (!written.empty()) reserveTookProductionItems();
        return true;
    } catch (const PrinterTrouble& trouble) {
        tellPrinterTrouble(trouble);
        return false;
    } catch (const std::exception& e) {
        dialogs::message(printerProblemMessage() + QStringLiteral("\nA comanda reserva não saiu: ") +
                         QString::fromUtf8(e.what()));
        return false;
    }
}

void printReprintTicket(Database& db, qint64 saleCode, const TicketStation& st) {
    const TicketSale sale = loadTicketSale(db, saleCode);
    const std::vector<TicketItem> items = loadTicketItems(db, saleCode, ItemScope::All);
    const QDateTime now = st.clock();
    if (st.files.productionForms) {
        if (!items.empty()) printProductionForms(db, 1, sale, items, st, now);
        return;
    }
    const ShopLines shop = loadShopLines(db);
    PrinterGroups groups(db);
    RawTicket t(st.machineCut());
    const QString title = st.delivery ? kDelivery : kConference;
    if (st.files.expandido)
        t.doubleWidthHeading(title);
    else
        t.line(title);
    t.line(dashes(31));
    t.blank(1);
    if (st.files.expandido)
        t.bytes(esc::kDoubleWidthOn + esc::kBoldOn)
            .text(shop(4))
            .bytes(esc::kDoubleWidthOff + esc::kLineEnd + esc::kBoldOff + esc::kLineEnd)
            .line(st.callNumber);
    else
        t.bytes(esc::kDoubleWidthOn + esc::kBoldOn)
            .text(shop(4) + st.callNumber)
            .bytes(esc::kDoubleWidthOff + esc::kLineEnd + esc::kBoldOff + esc::kLineEnd)
            .endLine();
    t.blank(1);
    t.line(dashes(32));
    t.line(QStringLiteral("Cliente: ") + sale.cliente);
    t.boldDoubleWidth(shop(1));
    t.line(shop(5) + st.operatorName);
    if (auto place = placeLine(sale, QStringLiteral("Retirada"), QStringLiteral("Entrega"))) t.line(*place);
    t.line(productionDateLine(shop, now));
    t.line(QStringLiteral("Quant.   Descrição"));
    t.line(shop(6));
    // Every item of the sale is listed, so that the ticket can be checked
    // against the table; the items it stands for on production printer 1
    // (and those of no known group) count as printed there.
    std::vector<qint64> written;
    for (const TicketItem& it : items) {
        if (!it.hidden()) {
            t.line(productionLine(it.quant, it.descricao, it.classFiscal));
            const std::optional<PrinterGroups::Group> g =
                groups.groupOf(it, PrinterGroups::Lookup::IndexThenDescription);
            if (g ? !it.printed() && g->prints[0] : true) written.push_back(it.codigo);
        }
        itemDashes(t, st);
    }
    t.line(QStringLiteral("Observações: ") + kitchenObservation(sale.observacao));
    totalLine(t, sale, st);
    t.line(QStringLiteral("Comanda: ") + QString::number(sale.codigo));
    t.blank(2);
    if (st.files.corte)
        t.cut();
    else
        t.blank(2);
    sendToProduction(1, st, t, QStringLiteral("a comanda de conferência (reimpressão)"));
    markPrinted(db, written, now);
}

bool printAppOrderTicket(Database& db, qint64 orderCode, int printer, const TicketStation& st) {
    if (printer < 1 || printer > 3) return false;
    const TicketSale order = loadTicketSale(db, orderCode);
    PrinterGroups groups(db);
    std::vector<TicketItem> items = loadTicketItems(db, orderCode, ItemScope::All);
    if (!st.addOnsInText) appendAddOnTexts(db, items, st.files.productionForms, QDateTime());
    const auto belongs = [&](const TicketItem& it) {
        return groups.belongsTo(it, printer, PrinterGroups::Lookup::Description);
    };
    if (std::none_of(items.begin(), items.end(),
                     [&](const TicketItem& it) { return !it.printed() && belongs(it); }))
        return false;
    const QDateTime now = st.clock();

    if (st.files.productionForms && !st.addOnsInText) {
        const QString code = selectionCode(printer);
        {
            std::vector<qint64> selected;
            for (const TicketItem& it : items) {
                const std::optional<PrinterGroups::Group> g =
                    groups.groupOf(it, PrinterGroups::Lookup::Description);
                if (g ? g->prints.at(static_cast<size_t>(printer - 1)) : !it.hidden()) selected.push_back(it.codigo);
            }
            markSelected(db, selected, code);
        }
        std::vector<TicketItem> chosen;
        for (TicketItem& it : loadTicketItems(db, orderCode, ItemScope::NotPrinted))
            if (it.selecionado == code) chosen.push_back(it);
        if (chosen.empty()) return false;
        const ProductionCaptions captions = ProductionCaptions::forSale(order.status2, false);
        if (st.cutItems) {
            printProductionForms(db, printer, order, chosen, st);
            return true;
        }
        printOnProduction(printer, st, appOrderForm(order, chosen, st.callNumber, now, captions));
        std::vector<qint64> codes;
        for (const TicketItem& it : chosen) codes.push_back(it.codigo);
        markPrinted(db, codes);
        return true;
    }

    const ShopLines shop = loadShopLines(db);
    RawTicket t(st.machineCut());
    heading(t, st, true);
    t.line(shop(4) + st.callNumber);
    t.line(shop(5) + st.operatorName);
    if (auto place = placeLine(order, QStringLiteral("Para Retirada"), QStringLiteral("Para  Entrega")))
        t.line(*place);
    t.line(QStringLiteral("Cliente: ") + order.cliente);
    t.line(shop(6));
    t.line(productionDateLine(shop, now));
    t.line(shop(8));
    t.line(QStringLiteral("Quant.   Descrição"));
    t.line(shop(6));
    std::vector<qint64> written;
    for (const TicketItem& it : items) {
        if (!it.printed() && belongs(it)) {
            t.line(it.hidden()
                       ? addOnLine(it.quant, it.descricao, it.classFiscal)
                       : productionLineWithValue(it.quant, it.descricao, it.classFiscal, it.valorTotal));
            written.push_back(it.codigo);
        }
        itemDashes(t, st);
    }
    t.line(QStringLiteral("Observações: ") + kitchenObservation(order.observacao));
    totalLine(t, order, st);
    t.line(shop(10));
    t.line(QStringLiteral("Obs: ") + kitchenObservation(order.observacao));
    t.line(QStringLiteral("Comanda: ") + QString::number(order.codigo));
    t.blank(4);
    if (st.files.corte)
        t.cut();
    else
        t.blank(9);
    sendToProduction(printer, st, t, QStringLiteral("a comanda do pedido do aplicativo"));
    markPrinted(db, written);
    return true;
}

}  // namespace zv::orders
