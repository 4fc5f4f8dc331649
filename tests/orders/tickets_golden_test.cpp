// Every raw ticket, byte for byte, from the fixture table (accented texts in
// Windows-1252): the production tickets of printers 1, 2 and 3 (and of an
// app order), the
// customer ticket (the table's bill), the reserve ticket, the reprint ticket,
// the delivery ticket's two copies, the statement and a token, under the
// station files that choose their endings (feed lines, the cut with or
// without the cut command) and their switches (double-width headings, bold
// call number, no dash lines, no totals).
//
// The expected bytes are in golden/tickets-<variant>.prn, one section per
// ticket. ZV_UPDATE_GOLDEN=1 writes them anew from what the program prints.
#include <QFile>

#include "orders/ticket_fixture.h"
#include "orders/tokens.h"

using namespace zv;

namespace {

// The bytes with control characters as \xNN, one printed line per ticket line.
std::string readable(const QByteArray& bytes) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray section(const QString& name) { return QByteArray("##### ") + name.toLatin1() + " #####\n"; }

class TicketGolden : public test::TicketStationTest {
protected:
    // Prints every raw ticket under the station files `files` and returns
    // them by name.
    std::vector<std::pair<QString, QByteArray>> printAll(const QStringList& files, bool delivery) {
        for (const QString& f : files) writeStationFile(f);
        test::ScriptedDialogs script;  // a failure would be said: none is expected
        orders::TicketStation st = station();
        st.delivery = delivery;
        std::vector<std::pair<QString, QByteArray>> out;

        // The reserve ticket takes printer 1's items while they are unprinted.
        fixtureSale();
        EXPECT_TRUE(orders::printReserveTicket(
            *db, kSale, orders::loadTicketItems(*db, kSale, orders::ItemScope::All), st));
        out.emplace_back(QStringLiteral("reserva"), take(QStringLiteral("ticket.prn")));

        // The same table as an app order: its kitchen ticket.
        fixtureSale();
        EXPECT_TRUE(orders::printAppOrderTicket(*db, kSale, 1, st));
        out.emplace_back(QStringLiteral("aplicativo-producao1"), take(QStringLiteral("producao1.prn")));

        fixtureSale();
        for (int printer = 1; printer <= 3; ++printer) {
            EXPECT_TRUE(orders::printProductionTicket(*db, kSale, printer, st));
            out.emplace_back(QStringLiteral("producao%1").arg(printer),
                             take(QStringLiteral("producao%1.prn").arg(printer)));
        }
        // Every item printed: the reprint takes the items whose group is not found.
        orders::printReprintTicket(*db, kSale, st);
        out.emplace_back(QStringLiteral("reimpressao"), take(QStringLiteral("producao1.prn")));

        const std::vector<orders::TicketItem> all =
            orders::loadTicketItems(*db, kSale, orders::ItemScope::All);
        orders::printCustomerTicket(*db, kSale, all, st);
        out.emplace_back(QStringLiteral("cliente"), take(QStringLiteral("ticket.prn")));

        orders::TicketStation delivering = st;
        delivering.deliveryPaid = QStringLiteral("200,00");
        delivering.deliveryChange = QStringLiteral("55,85");
        orders::printDeliveryTicket(*db, kSale, all, delivering);
        out.emplace_back(QStringLiteral("entrega-conferencia"), take(QStringLiteral("ticket.prn")));
        out.emplace_back(QStringLiteral("entrega-entregador"), take(QStringLiteral("entregador.prn")));

        orders::printStatement(*db, kSale, orders::loadTicketItems(*db, kSale, orders::ItemScope::Visible),
                               st);
        out.emplace_back(QStringLiteral("extrato"), take(QStringLiteral("ticket.prn")));

        orders::TokenTicket token;
        token.sale = kSale;
        token.number = QStringLiteral("31337");
        token.description = QStringLiteral("COCA-COLA LATA 350ML");
        token.unitPrice = *Currency::parseBR("6,50");
        token.units = 3;
        token.seller = QStringLiteral("MARIA");
        token.customer = QStringLiteral("JOSÉ DA CONCEIÇÃO");
        orders::printTokenTicket(*db, token, {}, st);
        out.emplace_back(QStringLiteral("ficha"), take(QStringLiteral("ticket.prn")));
        for (const QString& f : files) QFile::remove(dir.filePath(f));
        return out;
    }

    void compare(const QString& variant, const std::vector<std::pair<QString, QByteArray>>& tickets) {
        const QString path = QStringLiteral(ZV_TICKET_GOLDEN_DIR "/tickets-%1.prn").arg(variant);
        QByteArray actual;
        for (const auto& [name, bytes] : tickets) actual += section(name) + bytes;
        if (!qEnvironmentVariable("ZV_UPDATE_GOLDEN").isEmpty()) {
            // Rewritten, then read back and compared like any other.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(actual), actual.size());
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray expected = f.readAll();
        for (const auto& [name, bytes] : tickets) {
            const QByteArray head = section(name);
            const qsizetype from = expected.indexOf(head);
            ASSERT_GE(from, 0) << "no section " << name.toStdString() << " in " << path.toStdString();
            const qsizetype start = from + head.size();
            qsizetype end = expected.indexOf("##### ", start);
            if (end < 0) end = expected.size();
            EXPECT_EQ(readable(bytes), readable(expected.mid(start, end - start)))
                << variant.toStdString() << ": " << name.toStdString();
        }
        EXPECT_EQ(actual.size(), expected.size()) << variant.toStdString();
    }
};

TEST_F(TicketGolden, EndingsFeedLines) { compare(QStringLiteral("avanco"), printAll({}, false)); }

TEST_F(TicketGolden, EndingsCutWithTheCutCommand) {
    compare(QStringLiteral("corte"), printAll({QStringLiteral("Corte.tvk")}, false));
}

TEST_F(TicketGolden, EndingsCutWithoutTheCutCommand) {
    compare(QStringLiteral("corte-sem-guilhotina"),
            printAll({QStringLiteral("Corte.tvk"), QStringLiteral("SemGuilhotina.tvk")}, false));
}

TEST_F(TicketGolden, SwitchesOfADelivery) {
    compare(
        QStringLiteral("chaves-entrega"),
        printAll({QStringLiteral("Expandido.tvk"), QStringLiteral("Negrito.tvk"), QStringLiteral("Line.txt"),
                  QStringLiteral("Totv.txt"), QStringLiteral("CortePrinc.tvk")},
                 true));
}

}  // namespace
