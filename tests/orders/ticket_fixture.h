// A station for the ticket tests: the demo station of the sale tests (demo
// products and groups: LANCHES to production printer 1, BEBIDAS to 2, PIZZAS
// to 3), the shop's ticket lines, a fixture table with accented texts (add-
// ons, a hidden add-on row, items whose product is not in the catalogue), the
// printers as files of the print folder, and report printers that keep what
// they were given.
#pragma once

#include <QDir>
#include <QFile>

#include <map>

#include "orders/ticket_station.h"
#include "orders/tickets.h"
#include "platform/raw_port.h"
#include "platform/report_form.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"

namespace zv::test {

// The report printers of the station: the names installed, and the forms
// printed (on which printer) and previewed. `failing`: every print fails.
class TicketFormPrinter : public ReportPrinter {
public:
    struct Job {
        QString printer;
        ReportForm form;
    };
    // Registration happens while previous_ is initialised. As previous_ is declared last, the name
    // list and both job lists already exist when this object becomes the active report printer.
    TicketFormPrinter() : previous_(setReportPrinter(this)) { selectReportPrinter(QStringLiteral("-")); }
    // Puts back the printer that was active before, so nested instances must be destroyed in
    // reverse order of construction.
    ~TicketFormPrinter() override { setReportPrinter(previous_); }
    QStringList printerNames() override { return installed; }
    // The first installed name is the default, and an empty list gives an empty string instead of
    // failing.
    QString defaultPrinter() override { return installed.value(0); }
    // The failure is thrown before anything is recorded, so `printed` holds successful jobs only.
    // An empty name is stored as the default printer's name: with the initial list, a job sent to
    // "" is kept under "Caixa".
    void print(const ReportForm& form, const QString& name) override {
        if (failing) throw ReportError("Impressora desligada");
        printed.push_back({name.isEmpty() ? defaultPrinter() : name, form});
    }
    // Previews are kept with an empty printer name, and `failing` does not affect them.
    void preview(const ReportForm& form) override { previewed.push_back({{}, form}); }

    // Order matters, since the first entry is the default printer. "Forno", which station() names
    // as its third production printer, is not in this list.
    QStringList installed{QStringLiteral("Caixa"), QStringLiteral("Cozinha"), QStringLiteral("Bar")};
    bool failing = false;
    std::vector<Job> printed;
    std::vector<Job> previewed;

private:
    // Not owned; held only to be restored.
    ReportPrinter* previous_;
};

class TicketStationTest : public SaleStation {
protected:
    // A fixed code, so fixtureSale() can delete its earlier rows and write the same sale again.
    static constexpr qint64 kSale = 4321;

    void SetUp() override {
        SaleStation::SetUp();
        // Runs after the base set-up, so that the row inserted next is the only one in the table
        // and a select without a condition finds it.
        db->execute(QStringLiteral("delete from Impresso"));
        // The blanks that end labels such as "TROCO: R$ " are part of the stored text. Linha15 is
        // not set here.
        db->insert(QStringLiteral("Impresso"),
                   {{"Linha1", QStringLiteral("LANCHONETE ZOVAR DEMO")},
                    {"Linha2", QStringLiteral("AV. BRASIL, 1000 - MARINGÁ")},
                    {"Linha3", QString()},
                    {"Linha4", QStringLiteral("SENHA: ")},
                    {"Linha5", QStringLiteral("Atendente: ")},
                    {"Linha6", QStringLiteral("========================================")},
                    {"Linha7", QStringLiteral("Data: ")},
                    {"Linha8", QString()},
                    {"Linha9", QStringLiteral("----------------------------------------")},
                    {"Linha10", QStringLiteral("----------------------------------------")},
                    {"Linha11", QStringLiteral("TOTAL: R$ ")},
                    {"Linha12", QStringLiteral("RECEBIDO: R$ ")},
                    {"Linha13", QStringLiteral("TROCO: R$ ")},
                    {"Linha14", QStringLiteral("Volte sempre, obrigado pela preferência!")},
                    {"Linha16", QString()},
                    {"Linha17", QStringLiteral("www.zovar.com.br")}});
    }

    qint64 product(const QString& description) {
        return db
            ->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :D"), {{"D", description}})
            .toLongLong();
    }

    // Writes one item row and returns its key, which addOn() takes. A negative `productIndex`
    // looks the product up by description, 0 stores the item without a product, and a positive
    // value is used as given.
    qint64 item(qint64 sale, const QString& description, const char* quant, const char* unit,
                const QString& text = {}, qint64 productIndex = -1) {
        // Both texts must be valid Brazilian numbers with a decimal comma, because the parsed
        // results are used without a check.
        const Currency q = *Currency::parseBR(quant), u = *Currency::parseBR(unit);
        const qint64 index = productIndex >= 0 ? productIndex : product(description);
        // An item of a sale the test made: written past the sale ledger's rules.
        const zv::UncheckedWrites straight(*db);
        // The total is derived here: "0,5" times "29,90" stores 14,95. An empty `text` is stored
        // as null, not as an empty string. `straight` stays alive until the insert is done.
        return db
            ->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", sale},
                      {"CodigoProduto", index > 0 ? QVariant(QString::number(index)) : QVariant()},
                      {"Descricao", description},
                      {"Quant", QVariant::fromValue(q)},
                      {"ValorUnit", QVariant::fromValue(u)},
                      {"ValorTotal", QVariant::fromValue(q * u)},
                      {"ClassFiscal", text.isEmpty() ? QVariant() : QVariant(text)},
                      {"Local", QStringLiteral("P1")}})
            .toLongLong();
    }

    // Ties the add-on to its item by the key item() returned, always with quantity 1. `tipo` is
    // read as Latin-1, so keep it to ASCII.
    void addOn(qint64 item, const char* tipo, const QString& description) {
        db->insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", item},
                                                     {"Descricao", description},
                                                     {"Quant", 1.0},
                                                     {"Tipo", QString::fromLatin1(tipo)}});
    }

    // The fixture table: table 12 of JOSÉ DA CONCEIÇÃO, sale 4321 (made anew).
    void fixtureSale() {
        // Clears the add-ons of every sale, as these rows are written with an item key and no sale
        // code. Items and then the sale row follow, children before parent.
        db->execute(QStringLiteral("delete from TempAdicional"));
        db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :S"), {{"S", kSale}});
        db->execute(QStringLiteral("delete from Venda where Codigo = :S"), {{"S", kSale}});
        // TotalGeral is a literal, not computed: 37,80 + 4,00 + 14,95 + 19,50 + 52,90 + 5,00 +
        // 10,00 = 144,15. Changing an item below means changing it too, along with the change in
        // station().
        db->insert(QStringLiteral("Venda"),
                   {{"Codigo", kSale},
                    {"Data", QDateTime(QDate(2025, 3, 14), QTime(9, 0))},
                    {"Cliente", QStringLiteral("JOSÉ DA CONCEIÇÃO")},
                    {"Vendedor", QStringLiteral("MARIA")},
                    {"Status", QStringLiteral("Aberta")},
                    {"Status2", QStringLiteral("Mesa")},
                    {"Mesa", QStringLiteral("12")},
                    {"Valor5", 12.0},
                    {"Comanda", QStringLiteral("12")},
                    {"Observacao", QStringLiteral("Sem pressa, é aniversário")},
                    {"Endereco", QStringLiteral("RUA SÃO JOÃO, 45")},
                    {"Bairro", QStringLiteral("CENTRO")},
                    {"Cidade", QStringLiteral("MARINGÁ")},
                    {"FoneCliente", QStringLiteral("(44) 3222-0000")},
                    {"Celular", QStringLiteral("(44) 98888-7777")},
                    {"PontoRef", QStringLiteral("ao lado da praça")},
                    {"TotalGeral", QVariant::fromValue(*Currency::parseBR("144,15"))}});
        const qint64 burger = item(kSale, QStringLiteral("X-BURGUER"), "2", "18,90", QStringLiteral("*"));
        addOn(burger, "A", QStringLiteral("OVO"));
        addOn(burger, "A", QStringLiteral("BACON"));
        addOn(burger, "R", QStringLiteral("SEM CEBOLA"));
        // The final 0 skips the catalogue lookup and leaves CodigoProduto null; the row's 4,00
        // still counts in the sale's total.
        item(kSale, QStringLiteral("ADICIONAIS DO X-BURGUER"), "1", "4,00", QStringLiteral("(IA)"), 0);
        item(kSale, QStringLiteral("PORÇÃO DE BATATA FRITA"), "0,5", "29,90", QStringLiteral("bem passada"));
        item(kSale, QStringLiteral("COCA-COLA LATA 350ML"), "3", "6,50");
        item(kSale, QStringLiteral("PIZZA CALABRESA"), "1", "52,90", QStringLiteral("metade sem cebola"));
        // The empty braces only fill the text's place so that 0 can be passed as the product.
        item(kSale, QStringLiteral("CAFÉ ESPECIAL"), "1", "5,00", {}, 0);
        item(kSale, QStringLiteral("PÃO DE QUEIJO"), "1", "10,00", {}, 0);
    }

    // The station's printers as files of the print folder, the values of a
    // fixed moment, and the marker files as they are now.
    orders::TicketStation station() {
        orders::TicketStation s;
        s.ticketDevice = QStringLiteral("ticket.prn");
        // List position 0 is production printer 1, here and in productionPrinters.
        s.productionDevices = {QStringLiteral("producao1.prn"), QStringLiteral("producao2.prn"),
                               QStringLiteral("producao3.prn")};
        s.courierDevice = QStringLiteral("entregador.prn");
        s.ticketPrinter = QStringLiteral("Caixa");
        s.productionPrinters = {QStringLiteral("Cozinha"), QStringLiteral("Bar"), QStringLiteral("Forno")};
        s.callNumber = QStringLiteral("42");
        s.operatorName = QStringLiteral("caixa");
        s.amountReceived = QStringLiteral("150,00");
        // Agrees with the fixture sale: 150,00 received less 144,15 leaves 5,85.
        s.change = QStringLiteral("5,85");
        s.now = QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7));
        // Read at the moment of the call, so a test that alters the marker files must do so before
        // calling station().
        s.files = orders::TicketFiles::read();
        return s;
    }

    // What the printer file `name` of the print folder holds (and empties it).
    QByteArray take(const QString& name) {
        const QString path = rawPrintFolder() + QLatin1Char('/') + name;
        QFile f(path);
        // A file that cannot be opened, such as one never written, gives the same empty result as
        // an empty file.
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        f.close();
        // Removed so that the next call sees only what was printed since; closed first because
        // Windows does not delete an open file.
        QFile::remove(path);
        return bytes;
    }

    // Searches by description alone, across all sales, so the description must be unique in the
    // table for the answer to be definite.
    QString local(const QString& description) {
        return db
            ->scalar(QStringLiteral("select Local from VendaDados where Descricao = :D"),
                     {{"D", description}})
            .toString();
    }

    // As a member it is registered before SetUp() runs and stays so until the fixture is
    // destroyed, after TearDown().
    TicketFormPrinter forms;
};

}  // namespace zv::test
