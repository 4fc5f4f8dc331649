// The ticket operations' rules: which printer an item goes to and when it
// counts as printed, add-on texts appended once, the reserve ticket after a
// failed printer, the report-form production tickets (selection, one ticket
// per item, items whose group is not found), the customer and delivery
// tickets' choices, and the ticket report forms exported to PDF, read back
// and rendered.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include "orders/tables.h"
#include "orders/ticket_fixture.h"
#include "orders/ticket_forms.h"
#include "support/pdf_text.h"
#include "support/printer_stand_in.h"

using namespace zv;
using orders::ItemScope;

namespace {

// The fixture adds three things to the shared ticket station: a bare sale to hang items on, a run
// over the three production printers, and a form's text as one string. Raw tickets end up in files
// that the tests read with take(), report forms in forms.printed and forms.previewed, so a test
// can tell by where the output landed which way a ticket went.
class Tickets : public test::TicketStationTest {
protected:
    // Returns the new sale's code. The total of 20 and the 5 in Valor5 are fixed and do not follow
    // the items a test adds, so tests built on this sale check routing and flags, not sums. Mind
    // the parameter order: Status2 comes before Status.
    qint64 sale(const QString& status2 = QStringLiteral("Mesa"),
                const QString& status = QStringLiteral("Aberta")) {
        // The sale's row alone, as the tickets read it (its items added
        // after): written past the sale ledger's rules.
        const UncheckedWrites straight(*db);
        return db
            ->insert(QStringLiteral("Venda"), {{"Data", QDateTime::currentDateTime()},
                                               {"Cliente", QStringLiteral("ANA")},
                                               {"Status", status},
                                               {"Status2", status2},
                                               {"Mesa", QStringLiteral("5")},
                                               {"Valor5", 5.0},
                                               {"TotalGeral", QVariant::fromValue(Currency(20))}})
            .toLongLong();
    }
    // Which of the three production printers printed a ticket for `sale`.
    QString printers(qint64 code, const orders::TicketStation& st) {
        // The result has one character per printer in the order 1, 2, 3: the digit if that printer
        // got a ticket, a dash if not, so "1--" means the first one alone. The call is not a mere
        // query: it prints and flags the items, so calling it again on the same sale gives a
        // different answer.
        QString out;
        for (int p = 1; p <= 3; ++p) {
            // The returned flag is held against the printer's own file: true must go with a file
            // that has bytes, false with none. take() consumes the file, or the second round of a
            // test would still find the first round's ticket. With production forms the output
            // goes to forms.printed, so there is no file to compare.
            const bool printed = orders::printProductionTicket(*db, code, p, st);
            if (!st.files.productionForms) {
                EXPECT_EQ(printed, !take(QStringLiteral("producao%1.prn").arg(p)).isEmpty()) << p;
            }
            out += printed ? QString::number(p) : QStringLiteral("-");
        }
        return out;
    }
    // Lines are joined with a newline, so a test can look for a caption and the value on the line
    // below it in one search, as with "Senha:\n42".
    static QString text(const ReportForm& f) { return f.textLines().join(QLatin1Char('\n')); }
};

// Each case gets a sale of its own and two rounds over the printers. The first round shows where
// the items go, the second that an item printed once is not printed again by any of the three.
TEST_F(Tickets, EachItemPrintsOnceOnTheFirstPrinterOfItsGroup) {
    // This group asks for printers 1 and 2 at once. Printer 1 runs first and flags the item, so
    // nothing is left for printer 2 and the expected result is "1--", not "12-".
    db->insert(QStringLiteral("Grupos"), {{"Descricao", QStringLiteral("COMBOS")},
                                          {"Imprimir", QStringLiteral("Sim")},
                                          {"Imprimir2", QStringLiteral("Sim")}});
    db->insert(QStringLiteral("Cad_prod"), {{"Codigo", 90},
                                            {"Descricao", QStringLiteral("COMBO DA CASA")},
                                            {"Grupo", QStringLiteral("COMBOS")},
                                            {"TipoProduto", QStringLiteral("Produto")}});
    struct Case {
        const char* name;
        std::vector<const char*> items;
        QString first, second;  // printers of the first run and of a second run
    };
    // The product without a record is expected on printer 1: an item that cannot be matched must
    // still reach someone instead of vanishing. The last case mixes three destinations in one
    // sale, and each printer has to take its own item only.
    const std::vector<Case> cases = {
        {"drinks only", {"COCA-COLA LATA 350ML"}, "-2-", "---"},
        {"a group that names printers 1 and 2", {"COMBO DA CASA"}, "1--", "---"},
        {"a product nobody knows", {"SOPA DO DIA"}, "1--", "---"},
        {"kitchen, bar and oven", {"X-SALADA", "GUARANÁ LATA 350ML", "PIZZA MUSSARELA"}, "123", "---"},
    };
    const orders::TicketStation st = station();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 code = sale();
        for (const char* d : c.items)
            item(code, QString::fromUtf8(d), "1", "5,00", {}, product(QString::fromUtf8(d)));
        EXPECT_EQ(printers(code, st), c.first);
        EXPECT_EQ(printers(code, st), c.second);
        // The star in Local is the mark of a printed item. The count is limited to this case's
        // sale, so rows left by earlier cases do not disturb it.
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :S and Local <> '*'"),
                  {{"S", code}}),
            0);
    }
}

// A hidden add-on gets no line of its own and no printed mark either. After the round the burger
// holds "*" while the cheddar row still holds "P1", so code that looks for unprinted rows must
// expect hidden ones among them.
TEST_F(Tickets, AHiddenAddOnRowIsNeverWrittenAndKeepsItsFlag) {
    const qint64 code = sale();
    item(code, QStringLiteral("X-BACON"), "1", "24,00");
    // The "(IA)" text is what makes this row a hidden add-on; the product code 0 gives it no
    // product of its own.
    item(code, QStringLiteral("ADICIONAL CHEDDAR"), "1", "3,00", QStringLiteral("(IA)"), 0);
    EXPECT_EQ(printers(code, station()), QStringLiteral("1--"));
    EXPECT_EQ(local(QStringLiteral("ADICIONAL CHEDDAR")), QStringLiteral("P1"));
    EXPECT_EQ(local(QStringLiteral("X-BACON")), QStringLiteral("*"));
}

// The add-ons' texts are joined to the item's text on the first print and the joined text is
// stored back in ClassFiscal. Later prints start from that stored text, so the joining has to
// notice what is already there. The test goes through a first print, a second round, a forced
// reprint, the add-ons-in-text setting and a text too long to store.
TEST_F(Tickets, AddOnTextsAreAppendedOnceAcrossRoundsUnlessTheyAreInTheTextAlready) {
    fixtureSale();
    orders::TicketStation st = station();
    ASSERT_TRUE(orders::printProductionTicket(*db, kSale, 1, st));
    // The closing "\r\n" is part of the check: it pins the end of the line, so a text appended
    // twice would fail here.
    EXPECT_TRUE(
        take(QStringLiteral("producao1.prn")).contains("2       X-BURGUER * BACON OVO SEM CEBOLA\r\n"));
    // A second round of the table: the burger's text stays as it was.
    item(kSale, QStringLiteral("X-SALADA"), "1", "21,50");
    ASSERT_TRUE(orders::printProductionTicket(*db, kSale, 1, st));
    const QByteArray second = take(QStringLiteral("producao1.prn"));
    // An item without a text still has the space that separates the name from it, hence the blank
    // before the line end.
    EXPECT_TRUE(second.contains("1       X-SALADA \r\n"));
    EXPECT_FALSE(second.contains("X-BURGUER"));
    // Compared as a whole, not with contains(): the stored text must be the star and the three
    // add-ons exactly once.
    EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where Descricao = 'X-BURGUER'"))
                  .toString(),
              QStringLiteral("* BACON OVO SEM CEBOLA"));
    // Every item printed again: still once.
    orders::flagForReprint(*db, kSale);
    ASSERT_TRUE(orders::printProductionTicket(*db, kSale, 1, st));
    EXPECT_TRUE(take(QStringLiteral("producao1.prn")).contains("X-BURGUER * BACON OVO SEM CEBOLA\r\n"));

    // "Formato 7.2": the add-ons are in the text already; nothing is appended.
    fixtureSale();
    // The fixture sale was just rebuilt, so the burger's text is back to its lone star. With this
    // setting the add-on rows are ignored and the line ends right after the star.
    st.addOnsInText = true;
    ASSERT_TRUE(orders::printProductionTicket(*db, kSale, 1, st));
    EXPECT_TRUE(take(QStringLiteral("producao1.prn")).contains("2       X-BURGUER *\r\n"));

    // A kitchen text that its add-ons would take past the column: the ticket
    // has the whole, the column keeps the item's own text, never a cut one.
    fixtureSale();
    st.addOnsInText = false;
    // The item's own 195 characters plus a space and the 20 of "BACON OVO SEM CEBOLA" make 216.
    // The ticket must carry all of them, while ClassFiscal must still equal the 195 afterwards.
    const QString own(195, QLatin1Char('N'));
    db->execute(QStringLiteral("update VendaDados set ClassFiscal = :T where Descricao = 'X-BURGUER'"),
                {{"T", own}});
    ASSERT_TRUE(orders::printProductionTicket(*db, kSale, 1, st));
    EXPECT_TRUE(take(QStringLiteral("producao1.prn")).contains((own + QStringLiteral(" BACON OVO SEM CEBOLA\r\n")).toLatin1()));
    EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where Descricao = 'X-BURGUER'")).toString(),
              own);
}

// A production printer that fails raises an error and leaves its items unflagged, which is what
// lets the reserve ticket pick them up on the ticket printer. If the items were flagged before the
// data was sent, the reserve ticket would have nothing to print and the order would be lost.
TEST_F(Tickets, AFailedFirstPrinterLeavesItsItemsToTheReserveTicket) {
    test::PrinterStandIn kitchen(0, test::PrinterStandIn::Mode::Refuse);
    fixtureSale();
    orders::TicketStation st = station();
    // The device list counts from 0 and the printer numbers from 1, so entry 0 is the one used by
    // the call for printer 1.
    st.productionDevices[0] = kitchen.address();
    EXPECT_THROW(orders::printProductionTicket(*db, kSale, 1, st), RawPortError);
    EXPECT_EQ(local(QStringLiteral("X-BURGUER")), QStringLiteral("P1"));
    EXPECT_TRUE(
        orders::printReserveTicket(*db, kSale, orders::loadTicketItems(*db, kSale, ItemScope::All), st));
    // Once the reserve ticket is out, its items are flagged like any printed item. The cola is
    // neither on it nor flagged: drinks belong to printer 2, which has not been tried yet and must
    // still find the item waiting.
    const QByteArray reserve = take(QStringLiteral("ticket.prn"));
    // The expected lines are converted to the printer's bytes first, because the raw file is not
    // UTF-8 and accented names would not match otherwise. Names without a text end in the
    // separating blank.
    for (const char* line :
         {"2       X-BURGUER * BACON OVO SEM CEBOLA", "0,5       PORÇÃO DE BATATA FRITA bem passada",
          "1       CAFÉ ESPECIAL ", "1       PÃO DE QUEIJO "})
        EXPECT_TRUE(reserve.contains(ansiBytes(QString::fromUtf8(line)) + "\r\n")) << line;
    EXPECT_FALSE(reserve.contains("COCA-COLA"));
    EXPECT_EQ(local(QStringLiteral("X-BURGUER")), QStringLiteral("*"));
    EXPECT_EQ(local(QStringLiteral("COCA-COLA LATA 350ML")), QStringLiteral("P1"));

    // The reserve printer down as well: said, and nothing flagged.
    fixtureSale();
    // Both printers now point at the device that refuses. Unlike the production ticket, the
    // reserve ticket does not throw: it shows the message, returns false and leaves the items at
    // "P1", so they can still be printed later.
    st.ticketDevice = kitchen.address();
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("IMPRESSORA COM PROBLEMA"));
    EXPECT_FALSE(
        orders::printReserveTicket(*db, kSale, orders::loadTicketItems(*db, kSale, ItemScope::All), st));
    EXPECT_EQ(local(QStringLiteral("X-BURGUER")), QStringLiteral("P1"));
}

// The same routing as with raw tickets, but printed through report forms on named printers. The
// file has to be written before station() is called, since the station takes its list of ticket
// files when it is built.
TEST_F(Tickets, ProductionReportFormsSelectPrintAndFlagTheirItems) {
    writeStationFile(QStringLiteral("ImpDir3.txt"));
    fixtureSale();
    orders::TicketStation st = station();
    EXPECT_EQ(printers(kSale, st), QStringLiteral("123"));
    ASSERT_EQ(forms.printed.size(), 3u);
    EXPECT_EQ(forms.printed[0].printer, QStringLiteral("Cozinha"));
    EXPECT_EQ(forms.printed[1].printer, QStringLiteral("Bar"));
    // A printer name not installed prints on the default printer.
    EXPECT_EQ(forms.printed[2].printer, QStringLiteral("Caixa"));
    // On the form each add-on starts a line of its own, parted by "\r", where the raw ticket puts
    // blanks. The total is that of the whole sale, the same 144,15 the customer's form shows,
    // although the cola is not on this ticket.
    const QString kitchen = text(forms.printed[0].form);
    for (const char* part :
         {"P R O D U Ç Ã O", "Senha: 42", "Mesa: 12", "Comanda: 4321", "X-BURGUER",
          "Obs.: * \rBACON \rOVO \rSEM CEBOLA", "CAFÉ ESPECIAL", "PÃO DE QUEIJO", "Valor Total: 144,15"})
        EXPECT_TRUE(kitchen.contains(QString::fromUtf8(part))) << part << "\n" << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(QStringLiteral("COCA-COLA")));
    EXPECT_EQ(
        db->scalar(QStringLiteral("select Selecionado from VendaDados where Descricao = 'PIZZA CALABRESA'"))
            .toString(),
        QStringLiteral("4"));

    // Items whose group is not found print once, like the others: the next
    // rounds of every printer print nothing.
    forms.printed.clear();
    EXPECT_EQ(printers(kSale, st), QStringLiteral("---"));
    EXPECT_EQ(printers(kSale, st), QStringLiteral("---"));
    EXPECT_TRUE(forms.printed.empty());
    EXPECT_EQ(local(QStringLiteral("CAFÉ ESPECIAL")), QStringLiteral("*"));
}

// With items cut apart, each item yields two forms: a slip with the call number, then the ticket
// with that item alone. Three items therefore make six forms, with slips at the even positions and
// tickets at the odd ones.
TEST_F(Tickets, CuttingItemsApartGivesEachItemItsTicketAndItsCallNumber) {
    writeStationFile(QStringLiteral("ImpDir3.txt"));
    const qint64 code = sale(QStringLiteral("Balcão"));
    for (const char* d : {"X-BURGUER", "X-SALADA", "X-BACON"}) item(code, QString::fromUtf8(d), "1", "20,00");
    orders::TicketStation st = station();
    st.cutItems = true;
    int taken = 0;
    // The first item uses the number the station already has, 42. A new one is taken after each
    // item: 43 for the second, 44 for the third, and 45 after the last, which appears on none of
    // these forms. That is why three numbers are taken although only two of them are printed.
    st.nextCallNumber = [&] { return QString::number(43 + taken++); };
    ASSERT_TRUE(orders::printProductionTicket(*db, code, 1, st));
    EXPECT_EQ(taken, 3);
    ASSERT_EQ(forms.printed.size(), 6u);
    const char* burgers[] = {"X-BURGUER", "X-SALADA", "X-BACON"};
    for (int i = 0; i < 3; ++i) {
        const QString number = QString::number(42 + i);
        EXPECT_TRUE(text(forms.printed[2 * i].form).contains(QStringLiteral("Senha:\n") + number));
        const QString ticket = text(forms.printed[2 * i + 1].form);
        EXPECT_TRUE(ticket.contains(QStringLiteral("Senha: ") + number)) << ticket.toStdString();
        EXPECT_TRUE(ticket.contains(QString::fromUtf8(burgers[i])));
        for (int j = 0; j < 3; ++j)
            if (j != i) {
                EXPECT_FALSE(ticket.contains(QString::fromUtf8(burgers[j]) + QLatin1Char('\n')));
            }
    }
}

// Each case sets the sale's state, the ticket files present and the station's switches, then
// states what must come out: a raw ticket, one report form, or nothing, with or without a question
// first.
TEST_F(Tickets, TheCustomerTicketsChoices) {
    // The cases fill these fields by position, so a field added or moved here shifts the values of
    // every case below. Status comes first in this struct, whereas sale() takes Status2 first.
    struct Case {
        const char* name;
        QString status, status2;
        QStringList files;
        bool noTicketAfterNfce = false, danfceInPlace = true, cutItems = false;
        // The answer to script for the question; left empty, no answer is scripted for the case.
        std::optional<DialogButton> question;  // "Deseja imprimir a comanda de senha?"
        bool raw = false;                      // a raw ticket printed
        QString form;                          // a text of the report form printed; empty: none
    };
    // Read together, the raw cases show the order of the rules. An external sale whose DANFCe
    // printed gets neither ticket nor question. If it did not print, the ticket follows, after a
    // question when the invoice is authorised. With ImpDir.txt present the external sale prints
    // its form even though the DANFCe is in place. Cutting items apart drops the call-number
    // ticket here, since those slips come with the production tickets.
    const std::vector<Case> cases = {
        {"a counter sale", "Faturada", "Gerado", {}, false, true, false, {}, true, {}},
        {"NFC-e sent, no ticket after it", "NFCE ENVIADA", "Gerado", {}, true, true, false, {}, false, {}},
        {"NFC-e offline, asked, OK",
         "NFCE OFFLINE",
         "Gerado",
         {},
         false,
         true,
         false,
         DialogButton::Ok,
         true,
         {}},
        {"NFC-e sent, asked, Cancel",
         "NFCE ENVIADA",
         "Gerado",
         {},
         false,
         true,
         false,
         DialogButton::Cancel,
         false,
         {}},
        {"an external sale with its DANFCe",
         "Faturada",
         "Venda Externa",
         {},
         false,
         true,
         false,
         {},
         false,
         {}},
        {"an external sale whose DANFCe did not print",
         "Faturada",
         "Venda Externa",
         {},
         false,
         false,
         false,
         {},
         true,
         {}},
        {"an authorised external sale with its DANFCe: nothing to ask for",
         "NFCE ENVIADA",
         "Venda Externa",
         {},
         false,
         true,
         false,
         {},
         false,
         {}},
        {"an authorised external sale whose DANFCe did not print: asked, OK",
         "NFCE ENVIADA",
         "Venda Externa",
         {},
         false,
         false,
         false,
         DialogButton::Ok,
         true,
         {}},
        {"an external sale on a report form",
         "Faturada",
         "Venda Externa",
         {"ImpDir.txt"},
         false,
         true,
         false,
         {},
         false,
         "Pago: 150,00"},
        {"a pickup on a report form",
         "Faturada",
         "Balcão",
         {"ImpDir.txt"},
         false,
         true,
         false,
         {},
         false,
         "Retirar"},
        {"the call-number ticket",
         "Faturada",
         "Gerado",
         {"ImpDir.txt", "ImpDirS.txt"},
         false,
         true,
         false,
         {},
         false,
         "Senha:\n42"},
        {"the call-number ticket, items cut apart",
         "Faturada",
         "Gerado",
         {"ImpDir.txt", "ImpDirS.txt"},
         false,
         true,
         true,
         {},
         false,
         {}},
        {"the sales order",
         "Faturada",
         "Gerado",
         {"ImpDir.txt", "ImpDir2.txt"},
         false,
         true,
         false,
         {},
         false,
         "PEDIDO DE VENDA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before station() is called, which reads them, and removed at the end of the pass
        // so that the next case starts without them.
        for (const QString& f : c.files) writeStationFile(f);
        const qint64 code = sale(c.status2, c.status);
        item(code, QStringLiteral("X-BURGUER"), "1", "18,90");
        orders::TicketStation st = station();
        st.noTicketAfterNfce = c.noTicketAfterNfce;
        st.danfceInPlace = c.danfceInPlace;
        st.cutItems = c.cutItems;
        // Cases without ImpDir.txt run as a delivery and must leave the marker alone. Those with
        // the file run with delivery off and must clear it, even the cut-apart case that prints
        // nothing.
        st.delivery = true;
        bool cleared = false;
        st.clearDeliveryMarker = [&] { cleared = true; };
        if (c.files.contains(QStringLiteral("ImpDir.txt"))) st.delivery = false;
        test::ScriptedDialogs script;
        if (c.question) script.answer(*c.question, QStringLiteral("Deseja imprimir a comanda de senha?"));
        forms.printed.clear();
        orders::printCustomerTicket(*db, code, orders::loadTicketItems(*db, code, ItemScope::All), st);
        EXPECT_EQ(!take(QStringLiteral("ticket.prn")).isEmpty(), c.raw);
        if (c.form.isEmpty()) {
            EXPECT_TRUE(forms.printed.empty());
        } else {
            // An assertion, because the lines after it index the first form. The pickup check
            // further down relies on it too: its case names a form text, so it always passes
            // through this branch.
            ASSERT_EQ(forms.printed.size(), 1u);
            EXPECT_TRUE(text(forms.printed[0].form).contains(c.form))
                << text(forms.printed[0].form).toStdString();
        }
        if (c.status2 == QStringLiteral("Balcão")) {
            EXPECT_FALSE(text(forms.printed[0].form).contains("Pago:"));
        }
        EXPECT_EQ(cleared, c.files.contains(QStringLiteral("ImpDir.txt")));
        for (const QString& f : c.files) QFile::remove(dir.filePath(f));
    }
}

// One station is changed step by step and its settings add up, so the order of the steps matters:
// each one is checked on top of the switches set before it.
TEST_F(Tickets, TheDeliveryTicketsCopies) {
    fixtureSale();
    const std::vector<orders::TicketItem> all = orders::loadTicketItems(*db, kSale, ItemScope::All);
    orders::TicketStation st = station();
    // A courier copy whose printer cannot be reached: said once, the customer's copy printed.
    st.courierDevice = QStringLiteral("naoexiste/entregador.prn");
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("IMPRESSORA COM PROBLEMA"));
        // The courier's copy points into a folder that does not exist. The failure must be
        // reported in a single message and must not stop the customer's copy, which is looked for
        // in ticket.prn right after.
        orders::printDeliveryTicket(*db, kSale, all, st);
        EXPECT_EQ(script.shown().size(), 1);
    }
    // The ticket is compared byte by byte: \xCA is the single byte for the accented E, and the
    // escape ends there because N is not a hexadecimal digit.
    EXPECT_TRUE(take(QStringLiteral("ticket.prn")).contains("------------CONFER\xCANCIA----------------"));

    // Report forms: two copies, the second on its own printer or on the same one.
    writeStationFile(QStringLiteral("ImpDir.txt"));
    // The station was built before ImpDir.txt existed, so its list of files has to be read again
    // or the raw ticket would still be used.
    st.files = orders::TicketFiles::read();
    st.secondDeliveryPrinter = QStringLiteral("Bar");
    orders::printDeliveryTicket(*db, kSale, all, st);
    ASSERT_EQ(forms.printed.size(), 2u);
    EXPECT_EQ(forms.printed[0].printer, QStringLiteral("Caixa"));
    EXPECT_EQ(forms.printed[1].printer, QStringLiteral("Bar"));
    EXPECT_TRUE(text(forms.printed[0].form).contains(QStringLiteral("ENTREGA")));
    forms.printed.clear();
    // Without a printer of its own the second copy is not dropped: it goes to the same printer as
    // the first. Dropping it takes the separate switch set below.
    st.secondDeliveryPrinter.clear();
    orders::printDeliveryTicket(*db, kSale, all, st);
    ASSERT_EQ(forms.printed.size(), 2u);
    EXPECT_EQ(forms.printed[1].printer, QStringLiteral("Caixa"));
    forms.printed.clear();
    st.noSecondDeliveryCopy = true;
    orders::printDeliveryTicket(*db, kSale, all, st);
    EXPECT_EQ(forms.printed.size(), 1u);
    // A4: a preview, nothing printed; "Imprimir Delivery 6.0": raw text after all.
    forms.printed.clear();
    st.deliveryA4 = true;
    orders::printDeliveryTicket(*db, kSale, all, st);
    EXPECT_TRUE(forms.printed.empty());
    // The previews were not cleared along the way, so a count of one also shows that none of the
    // earlier deliveries opened a preview.
    ASSERT_EQ(forms.previewed.size(), 1u);
    EXPECT_EQ(forms.previewed[0].form.page().paperMm, QSizeF(210, 297));
    // Set while the A4 switch is still on and ImpDir.txt still present: raw text wins over both.
    // The courier's device is now a file that can be written, so the copy that failed at the start
    // arrives.
    st.rawDelivery = true;
    st.courierDevice = QStringLiteral("entregador.prn");
    orders::printDeliveryTicket(*db, kSale, all, st);
    EXPECT_FALSE(take(QStringLiteral("entregador.prn")).isEmpty());
}

// A preview follows the print whether the ticket went out raw or as a form, so the count goes from
// one to two. station() is called anew each time and so picks up ImpDir.txt once it is written.
TEST_F(Tickets, TheStatementPrintsThenShowsItsPreview) {
    fixtureSale();
    const std::vector<orders::TicketItem> visible = orders::loadTicketItems(*db, kSale, ItemScope::Visible);
    orders::printStatement(*db, kSale, visible, station());
    EXPECT_TRUE(
        take(QStringLiteral("ticket.prn")).contains(ansiBytes(QStringLiteral("Extrato de conferência"))));
    ASSERT_EQ(forms.previewed.size(), 1u);
    writeStationFile(QStringLiteral("ImpDir.txt"));
    orders::printStatement(*db, kSale, visible, station());
    ASSERT_EQ(forms.printed.size(), 1u);
    EXPECT_EQ(forms.printed[0].printer, QStringLiteral("Caixa"));
    EXPECT_EQ(forms.previewed.size(), 2u);
    // A printer that fails: the error reaches the caller.
    forms.failing = true;
    EXPECT_THROW(orders::printStatement(*db, kSale, visible, station()), ReportError);
}

// Two answers are queued for two calls of the dialog: the first picks an installed printer, the
// second cancels and must give an empty result. The raw ticket printer heads the list, so choosing
// a name after it means a report form.
TEST_F(Tickets, TheTokenPrintDialogOffersTheTicketPrinterAndTheInstalledOnes) {
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("Bar"), DialogButton::Ok, QStringLiteral("Imprimir as fichas em:"))
        .cancel();
    const std::optional<orders::TokenDestination> bar = orders::chooseTokenPrinter(station());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->raw);
    EXPECT_EQ(bar->printer, QStringLiteral("Bar"));
    EXPECT_EQ(script.shown()[0].request.choices,
              (QStringList{"Impressora de tickets (ticket.prn)", "Caixa", "Cozinha", "Bar"}));
    EXPECT_FALSE(orders::chooseTokenPrinter(station()));

    // Filled by hand instead of being loaded from a sale's items. The expected text shows the
    // units followed by the price of one, "2 6,00", and not their product.
    orders::TokenTicket token;
    token.sale = 77;
    token.number = QStringLiteral("31337");
    token.description = QStringLiteral("GUARANÁ LATA 350ML");
    token.unitPrice = *Currency::parseBR("6,00");
    token.units = 2;
    orders::printTokenTicket(*db, token, *bar, station());
    ASSERT_EQ(forms.printed.size(), 1u);
    EXPECT_EQ(forms.printed[0].printer, QStringLiteral("Bar"));
    const QString t = text(forms.printed[0].form);
    for (const char* part :
         {"LANCHONETE ZOVAR DEMO", "Núm. Ficha: 31337", "GUARANÁ LATA 350ML 2 6,00", "Comanda: 77"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(part))) << part << "\n" << t.toStdString();
}

// ------------------------------------------------------------ report forms

TEST_F(Tickets, TheTicketFormsAsPdfReadBackAndRendered) {
    fixtureSale();
    const orders::TicketSale s = orders::loadTicketSale(*db, kSale);
    const std::vector<orders::TicketItem> items = orders::loadTicketItems(*db, kSale, ItemScope::Visible);
    const orders::ShopLines shop = orders::loadShopLines(*db);
    orders::Company company = orders::loadCompany(*db);
    const orders::TicketCustomer customer;
    // A fixed moment instead of the current time, so that the dates and times on the forms do not
    // change from run to run.
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 5, 7));
    const orders::ProductionCaptions mesa = orders::ProductionCaptions::forSale(s.status2, false);
    // The file name serves both the PDF and the picture, so it must be unique in the list. The
    // paper is in millimetres: rolls 74 or 40 wide and 400 long, and A4 at 210 by 297.
    struct Form {
        const char* file;
        ReportForm form;
        QSizeF paper;
        std::vector<const char*> texts;
    };
    const std::vector<Form> list = {
        {"producao",
         orders::productionForm(orders::ProductionLayout::Standard, s, items, "42", now, mesa),
         {74, 400},
         {"PRODUÇÃO", "Senha: 42", "Mesa: 12", "PORÇÃO DE BATATA FRITA", "Valor Total: 144,15"}},
        {"producao-40",
         orders::productionForm(orders::ProductionLayout::Forty, s, items, "42", now, mesa),
         {40, 400},
         {"PRODUÇÃO", "Atendente: MARIA", "JOSÉ DA CONCEIÇÃO", "Comanda: 4321"}},
        {"producao-menor",
         orders::productionForm(orders::ProductionLayout::Smaller, s, items, "42", now, mesa),
         {74, 400},
         {"PRODUÇÃO", "Comanda: 4321", "Obs.: Sem pressa, é aniversário"}},
        {"item", orders::itemCutForm(s, items[0], "42", now, mesa), {74, 400}, {"X-BURGUER", "Mesa: 12"}},
        {"senha",
         orders::callNumberForm(shop, s, "42", now),
         {74, 400},
         {"AV. BRASIL, 1000 - MARINGÁ", "42"}},
        {"cliente",
         orders::customerForm(orders::CustomerLayout::Standard, shop, s, items, "42", now, {}),
         {74, 400},
         {"JOSÉ DA CONCEIÇÃO", "PÃO DE QUEIJO", "Valor Total: 144,15", "Troco: 0,00"}},
        {"cliente-40",
         orders::customerForm(orders::CustomerLayout::Forty, shop, s, items, "42", now, {}),
         {40, 400},
         {"Valor Total: 144,15"}},
        {"pedido",
         orders::salesOrderForm(company, shop, s, items, now),
         {74, 400},
         {"PEDIDO DE VENDA", "Pedido: 4321"}},
        {"entrega",
         orders::deliveryForm(shop, s, customer, items, "42", now),
         {74, 400},
         {"ENTREGA", "Senha: 42"}},
        {"entrega-a4",
         orders::deliveryA4Form(shop, s, customer, items, now),
         {210, 297},
         {"ENTREGA", "bem passada"}},
        {"extrato",
         orders::statementForm(shop, s, items, now),
         {74, 400},
         {"Extrato de conferência", "Mesa: 12"}},
        {"ficha",
         orders::tokenForm(company, s, {"31337", "COCA-COLA LATA 350ML", *Currency::parseBR("6,50"), 3}, now),
         {74, 400},
         {"Núm. Ficha: 31337", "COCA-COLA LATA 350ML", "Qtd. Unit. 3 6,50"}},
    };
    const QString out = QStringLiteral(ZV_TEST_OUTPUT_DIR "/tickets");
    ASSERT_TRUE(QDir().mkpath(out));
    for (const Form& f : list) {
        SCOPED_TRACE(f.file);
        EXPECT_EQ(f.form.page().paperMm, f.paper);
        const QString pdf = out + QLatin1Char('/') + QLatin1String(f.file) + QStringLiteral(".pdf");
        f.form.exportPdf(pdf);
        // Text extracted from a PDF may hold ligatures or accents split from their letters, so
        // both sides are brought to the same normal form. Runs of blanks and line breaks become
        // one space, which lets an expected text such as "Qtd. Unit. 3 6,50" span columns.
        const QString read = test::pdfToText(pdf).normalized(QString::NormalizationForm_KC).simplified();
        for (const char* t : f.texts)
            EXPECT_TRUE(read.contains(QString::fromUtf8(t).normalized(QString::NormalizationForm_KC)))
                << t << "\n"
                << read.toStdString();
        EXPECT_EQ(test::pdfInfoField(pdf, QStringLiteral("Title")), QStringLiteral("Quelta PDV"));
        // The first page as a picture beside the PDF.
        QProcess render;
        // Needs poppler's pdftoppm on the path. With -singlefile the picture gets the given name
        // plus ".png" and no page number, which is the name loaded below.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      QStringLiteral("-singlefile"), pdf, out + QLatin1Char('/') + QLatin1String(f.file)});
        // False if the program could not be started as well as after 30 seconds without an end;
        // either one stops the test.
        ASSERT_TRUE(render.waitForFinished(30000));
        const QImage page(out + QLatin1Char('/') + QLatin1String(f.file) + QStringLiteral(".png"));
        EXPECT_FALSE(page.isNull());
        // Millimetres to inches to pixels at the 96 dpi asked for above: 74 mm gives about 280
        // pixels, 40 mm about 151 and A4 about 794. Two pixels are allowed for rounding.
        EXPECT_NEAR(page.width(), f.paper.width() / 25.4 * 96, 2);
    }
}

}  // namespace
