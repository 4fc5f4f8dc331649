/*
 * Turns failed prints into Portuguese warnings that name the printer, what did not come out and
 * what to do next. The two sending functions throw a PrinterTrouble; handed to tellPrinterTrouble,
 * it is shown at once or, while a PrintRound is current, stored in that round. A round shows its
 * troubles grouped by printer when it is told or destroyed, but a nested one passes them to its
 * outer round instead. The current round is a plain static pointer without locking, so rounds must
 * nest strictly and stay on one thread.
 */
#include "station/printer_trouble.h"

#include <QMap>

#include "platform/dialogs.h"
#include "platform/raw_port.h"
#include "platform/report_form.h"

namespace zv {

namespace {

// Returned by reference so that a round can install and remove itself through it; null means no
// round is running.
PrintRound*& currentRound() {
    static PrintRound* round = nullptr;
    return round;
}

// Case and outer blanks of the setting do not count: a raw " LPT1 " gives "raw:lpt1". The prefix
// keeps a form printer and a raw port of the same text apart. The role is left out, so two roles
// on one printer share a message.
QString printerKey(const PrinterTrouble& t) {
    return (t.reportForm ? QStringLiteral("form:") : QStringLiteral("raw:")) + t.setting.trimmed().toLower();
}

// "a, b e c"
QString listed(const QStringList& items) {
    // With fewer than two items there is no " e " to place: the result is empty or the item
    // itself.
    if (items.size() < 2) return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + items.last();
}

// Keeps the order of first appearance; an empty ticket or reason adds nothing.
void appendOnce(QStringList& list, const QString& text) {
    if (!text.isEmpty() && !list.contains(text)) list << text;
}

// What to do once the printer of `role` is back.
QString whatToDo(StationPrinter role, bool reserveTook, qint64 sale) {
    // Sale 0 stands for no known sale, and the advice then names none.
    const QString ofSale = sale ? QStringLiteral(" da venda %1").arg(sale) : QString();
    switch (role) {
        case StationPrinter::Production1:
            // Only this role has a reserve ticket; without one it falls through to the reprint
            // advice shared by the production printers.
            if (reserveTook)
                return QStringLiteral(
                    "Os itens dela saíram na impressora de tickets, na comanda reserva: "
                    "leve-a à produção.");
            [[fallthrough]];
        case StationPrinter::Production2:
        case StationPrinter::Production3:
            return QStringLiteral(
                       "Os itens%1 continuam por imprimir nela: com a impressora de volta, imprima-os "
                       "por \"Imprimir 2ª via\" em \"Vendas Gerais\" (ou \"Imprimir itens (novos)\" "
                       "na lista de retiradas e entregas).")
                .arg(ofSale);
        case StationPrinter::Ticket:
            return QStringLiteral(
                       "Com a impressora de volta, a comanda do cliente%1 sai de novo por \"Imprimir "
                       "Comanda\" em \"Vendas Gerais\".")
                .arg(ofSale);
        case StationPrinter::Courier:
        case StationPrinter::SecondDelivery:
            return QStringLiteral(
                       "Com a impressora de volta, a entrega%1 sai de novo por \"Reimprimir 1ª via\" "
                       "na lista de entregas.")
                .arg(ofSale);
    }
    return {};
}

}  // namespace

StationPrinter productionPrinter(int printer) {
    switch (printer) {
        case 2:
            return StationPrinter::Production2;
        case 3:
            return StationPrinter::Production3;
        // Any number but 2 and 3, zero and negatives included, gives the first production printer.
        default:
            return StationPrinter::Production1;
    }
}

QString printerRole(StationPrinter printer) {
    switch (printer) {
        case StationPrinter::Ticket:
            return QStringLiteral("impressora de tickets");
        case StationPrinter::Production1:
            return QStringLiteral("impressora de produção 1");
        case StationPrinter::Production2:
            return QStringLiteral("impressora de produção 2");
        case StationPrinter::Production3:
            return QStringLiteral("impressora de produção 3");
        case StationPrinter::Courier:
            return QStringLiteral("impressora da via do entregador");
        case StationPrinter::SecondDelivery:
            return QStringLiteral("impressora da segunda via da entrega");
    }
    return {};
}

// The last two roles have one file each, whatever reportForm says.
QString printerFile(StationPrinter printer, bool reportForm) {
    switch (printer) {
        case StationPrinter::Ticket:
            return reportForm ? QStringLiteral("Impressora.txt") : QStringLiteral("Print1.txt");
        case StationPrinter::Production1:
            return reportForm ? QStringLiteral("Impressora2.txt") : QStringLiteral("Localcomanda2.txt");
        case StationPrinter::Production2:
            return reportForm ? QStringLiteral("Impressora3.txt") : QStringLiteral("Localcomanda3.txt");
        case StationPrinter::Production3:
            return reportForm ? QStringLiteral("Impressora4.txt") : QStringLiteral("Localcomanda4.txt");
        case StationPrinter::Courier:
            return QStringLiteral("Localcomanda6.txt");
        case StationPrinter::SecondDelivery:
            return QStringLiteral("Impressora6.txt");
    }
    return {};
}

namespace {

QString nameOf(StationPrinter printer, bool reportForm, const QString& setting) {
    // For Production1, raw, set to LPT2, the result is "impressora de produção 1
    // (Localcomanda2.txt: LPT2)"; an empty setting is put into words instead.
    const QString where = !setting.isEmpty() ? setting
                          : reportForm       ? QStringLiteral("nenhuma indicada, a impressora padrão")
                                             : QStringLiteral("nenhuma porta indicada");
    return QStringLiteral("%1 (%2: %3)").arg(printerRole(printer), printerFile(printer, reportForm), where);
}

// The whole text of one trouble, as an exception's message wherever it is
// shown on its own.
std::string wholeText(StationPrinter printer, bool reportForm, const QString& setting, const QString& ticket,
                      const QString& reason) {
    QString text = QStringLiteral("IMPRESSORA COM PROBLEMA: ") +
                   nameOf(printer, reportForm, setting.trimmed()) + QLatin1Char('.');
    if (!ticket.isEmpty()) text += QStringLiteral("\nNão saiu: ") + ticket + QLatin1Char('.');
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    return text.toStdString();
}

}  // namespace

// The base class needs its message before the members exist, so the text is built from the
// parameters. The parts are kept as well, because printerTroubleTexts regroups them.
PrinterTrouble::PrinterTrouble(StationPrinter printer_, bool reportForm_, const QString& setting_,
                               const QString& ticket_, const QString& reason_)
    : RawPortError(wholeText(printer_, reportForm_, setting_, ticket_, reason_)),
      printer(printer_),
      reportForm(reportForm_),
      setting(setting_.trimmed()),
      ticket(ticket_),
      reason(reason_) {}

QString PrinterTrouble::printerName() const { return nameOf(printer, reportForm, setting); }

void sendTicket(StationPrinter printer, const QString& setting, const QString& ticket,
                const QByteArray& bytes) {
    // Any EZvException from the write becomes a PrinterTrouble carrying its message as the reason;
    // other exception types pass through unchanged.
    try {
        writeRawBytes(setting, bytes);
    } catch (const EZvException& e) {
        throw PrinterTrouble(printer, false, setting, ticket, QString::fromStdString(e.Message()));
    }
}

void printTicketForm(StationPrinter printer, const QString& printerName, const QString& ticket,
                     const ReportForm& form) {
    try {
        // Selecting inside the try makes a ReportError raised here count as printer trouble, just
        // like one from the printing.
        selectReportPrinter(printerName);
        printReport(form);
    } catch (const ReportError& e) {
        throw PrinterTrouble(printer, true, printerName, ticket, QString::fromStdString(e.Message()));
    }
}

// The initialiser reads the round in force before the body replaces it, which links nested rounds
// back to null.
PrintRound::PrintRound(qint64 sale) : outer_(currentRound()), sale_(sale) { currentRound() = this; }

PrintRound::~PrintRound() {
    // A round destroyed while an exception is unwinding shows no dialog and passes nothing on.
    if (!told_ && std::uncaught_exceptions() == 0) {
        try {
            // An exception leaving a destructor would end the program, so whatever tell() throws
            // is swallowed.
            tell();
        } catch (...) {
        }
    }
    // Does nothing after tell(), which has already put the outer round back.
    if (currentRound() == this) currentRound() = outer_;
}

void PrintRound::tell() {
    if (told_) return;
    // Set before any dialog opens, so a second call, such as the destructor's, repeats nothing.
    told_ = true;
    // Stepping down first means that a trouble reported while the dialogs are open is shown on its
    // own, not added to a list already being told.
    if (currentRound() == this) currentRound() = outer_;
    if (outer_) {
        outer_->troubles_ += troubles_;
        outer_->reserveTook_ = outer_->reserveTook_ || reserveTook_;
        // An outer round with its own sale keeps it; one started with 0 takes 12 from an inner
        // round of sale 12.
        if (!outer_->sale_) outer_->sale_ = sale_;
        return;
    }
    for (const QString& text : said()) dialogs::warning(text);
}

QStringList PrintRound::said() const { return printerTroubleTexts(troubles_, sale_, reserveTook_); }

void tellPrinterTrouble(const PrinterTrouble& trouble) {
    if (PrintRound* round = currentRound()) {
        round->troubles_ << trouble;
        return;
    }
    // Outside a round neither a sale nor a reserve ticket is known, hence 0 and false.
    for (const QString& text : printerTroubleTexts({trouble}, 0, false)) dialogs::warning(text);
}

void reserveTookProductionItems() {
    // Without a current round the fact is dropped, as nothing would use it later.
    if (PrintRound* round = currentRound()) round->reserveTook_ = true;
}

// No troubles give an empty list, so a round in which nothing failed opens no dialog.
QStringList printerTroubleTexts(const QList<PrinterTrouble>& troubles, qint64 sale, bool reserveTook) {
    // By printer, in the order they first failed.
    QStringList order;
    // QMap iterates by sorted key, so the order of first failure is held separately.
    QMap<QString, QList<PrinterTrouble>> byPrinter;
    for (const PrinterTrouble& t : troubles) {
        const QString key = printerKey(t);
        if (!byPrinter.contains(key)) order << key;
        byPrinter[key] << t;
    }
    QStringList out;
    for (const QString& key : order) {
        const QList<PrinterTrouble>& ts = byPrinter[key];
        QStringList names, tickets, reasons, todo;
        for (const PrinterTrouble& t : ts) {
            appendOnce(names, t.printerName());
            appendOnce(tickets, t.ticket);
            appendOnce(reasons, t.reason);
        }
        // A reason that already says "confira", in any case, replaces the general advice on power,
        // paper and cable.
        bool checkSaid = false;
        for (const QString& r : reasons)
            checkSaid = checkSaid || r.contains(QStringLiteral("confira"), Qt::CaseInsensitive);
        // Advice goes by role: Production2 and Production3 on one port yield the same text once,
        // while Ticket on that port adds its own line.
        for (const PrinterTrouble& t : ts) appendOnce(todo, whatToDo(t.printer, reserveTook, sale));
        QString text = QStringLiteral("IMPRESSORA COM PROBLEMA: ") + listed(names) + QLatin1Char('.');
        // Tickets A and B of sale 12 give "Não saíram: A e B da venda 12."; one ticket takes the
        // singular.
        if (!tickets.isEmpty())
            text += (tickets.size() > 1 ? QStringLiteral("\nNão saíram: ") : QStringLiteral("\nNão saiu: ")) +
                    listed(tickets) +
                    (sale ? QStringLiteral(" da venda %1.").arg(sale) : QStringLiteral("."));
        if (!reasons.isEmpty()) text += QLatin1Char('\n') + reasons.join(QLatin1Char('\n'));
        if (!checkSaid)
            text += QStringLiteral("\nConfira se ela está ligada, com papel e conectada (cabo ou rede).");
        text += QLatin1Char('\n') + todo.join(QLatin1Char('\n'));
        out << text;
    }
    return out;
}

}  // namespace zv
