// Every field of a note as the layout and the authority take it, through the
// real counter and the SEFAZ stand-in: a product, a customer, a payment
// method or the shop that the note cannot carry is found before the note's
// number is taken, in words that say what to mend; the same note, numbered
// and signed as the station would send it, is refused by the official
// schema (checked here with the tests' own validator) or by the authority.
// The shop's state and city code in disagreement; the cash handed over and
// the change, declared and printed as the cashier's ledger has them.
#include <QtTest/QTest>

#include <algorithm>

#include "books/sale_ledger.h"
#include "support/books_check.h"
#include "counter_station.h"
#include "nfce/nfce_conferencia.h"
#include "nfe/model/nfe_document.h"
#include "support/note_figures.h"
#include "support/pdf_text.h"
#include "xsd_validator.h"

namespace zv::test {
namespace {

Currency brlField(const char* text) { return *Currency::parseBR(text); }

class NoteFields : public CounterStation {
protected:
    Currency paid(qint64 sale) { return zvtest::salePaid(*db, sale); }
    // The note the check refused, as the station would have sent it: the
    // next number, a numeric code, signed (QR code included).
    std::string refusedNoteAsSent() {
        NotaFiscal& nota = nfceConsole().nfe().NotasFiscais()[0];
        nota.NFe().Ide.nNF = 1;
        nota.NFe().Ide.cNF = 20481632;
        nota.Assinar();
        const std::string xml = nota.XMLAssinado();
        const std::size_t inicio = xml.find("<NFe"), fim = xml.find("</NFe>");
        return xml.substr(inicio, fim == std::string::npos ? std::string::npos : fim + 6 - inicio);
    }
    // The note kept under `number`, with its protocol, as the station
    // stores it.
    std::string issuedNote(int number) {
        return db->scalar(QStringLiteral("select XML from NFCEletr where Numero = :PAR1"), {{"PAR1", number}})
            .toString()
            .toStdString();
    }
    // The three drinks rung up, the sale named after the registered
    // customer `customer` when there is one. The sale.
    qint64 ringDrinksFor(const char* customer) {
        const qint64 sale = ringDrinks();
        if (customer) {
            db->execute(QStringLiteral("update Venda set Cliente = :C where Codigo = :PAR1"),
                        {{"C", QString::fromUtf8(customer)}, {"PAR1", sale}});
            DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", sale}});
        }
        return sale;
    }
    // F7 on the current sale, its 21,50 paid by `method` on the form, every
    // message acknowledged. Whether the form closed on the finished sale.
    bool receiveBy(const QString& method) {
        bool finished = false;
        QTimer::singleShot(0, [&] {
            finished = payOnForm({{method, QStringLiteral("21,50")}},
                                 [](ScriptedDialogs& s) { s.acknowledgeMessages(); });
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        return finished;
    }
    // The sale `sale` received by `method`, its note issued under the number
    // after `number`, which `number` becomes. The note as issued.
    std::string issuedUnderTheNextNumber(qint64 sale, const QString& method, int& number) {
        EXPECT_TRUE(receiveBy(method)) << shown.join(u'|').toStdString();
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
            << saleField(sale, "MotivoNFCE").toString().toStdString();
        EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), ++number) << "the next number, none skipped";
        return issuedNote(number);
    }
};

// Each case breaks one thing the note carries and is received through the
// payment form with its NFC-e: refused before the number, in words naming
// what to mend; the sale stays open, nothing was received, sent, numbered
// or printed. The note as it would have gone is refused by the official
// schema, or is one the authority refuses, or says nothing ("?" for an
// emoji). Then the thing is mended and the same road issues the note.
TEST_F(NoteFields, WhatTheLayoutOrTheAuthorityRefusesIsToldBeforeANumber) {
    addCustomer(77, QStringLiteral("JOANA COSTA"));
    db->insert(QStringLiteral("TabFormas"), {{"FormaPGTO", QStringLiteral("V")},
                                             {"Tipo", QStringLiteral("VISTA")},
                                             {"Desconsiderar", QStringLiteral("4")}});
    // A description mended in the catalogue reaches the sale with the item
    // registered again (the item keeps the description it was rung up with).
    const char* kGuarana = "update Cad_prod set Descricao = 'GUARANÁ LATA 350ML' where Codigo = 6";
    const char* kItemRegistradoDeNovo =
        "update VendaDados set Descricao = 'GUARANÁ LATA 350ML' where CodigoProduto = (select cast(Indice as "
        "varchar(10)) from Cad_prod where Codigo = 6)";
    const QString longName = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA PEREIRA DE ALBUQUERQUE LI");
    ASSERT_EQ(longName.size(), 61);
    struct Case {
        const char* what;
        const char* breaks;  // SQL run before the drinks are rung up (:V the value)
        QString value;
        std::vector<const char*> mends;
        const char* customer;  // the sale's customer; none: the walk-in one
        const char* method;    // the method paid with
        std::vector<const char*> told;
        bool schemaRefuses;  // the note as sent fails the official schema
    };
    const Case cases[] = {
        {"an EAN of three digits",
         "update Cad_prod set CodAp1 = '123' where Codigo = 6",
         {},
         {"update Cad_prod set CodAp1 = null where Codigo = 6"},
         nullptr,
         "DINHEIRO",
         {"O código de barras (EAN) \"123\" do item 2", "Corrija o produto 6 no cadastro de produtos"},
         true},
        {"an EAN whose check digit is wrong",
         "update Cad_prod set CodAp1 = '7891000315508' where Codigo = 6",
         {},
         {"update Cad_prod set CodAp1 = '7891000315507' where Codigo = 6"},
         nullptr,
         "DINHEIRO",
         {"\"7891000315508\" do item 2", "não é um GTIN"},
         false},
        {"a unit of eight letters",
         "update Cad_prod set UN = 'UNIDADES' where Codigo = 6",
         {},
         {"update Cad_prod set UN = 'UN' where Codigo = 6"},
         nullptr,
         "DINHEIRO",
         {"O item 2", "a unidade (UN) \"UNIDADES\" tem 8 caracteres, e a NFC-e aceita no máximo 6",
          "Corrija o produto 6 no cadastro de produtos"},
         true},
        {"an emoji alone as the name",
         "update Cad_prod set Descricao = :V where Codigo = 6",
         QString::fromUtf8("🍔"),
         {kGuarana, kItemRegistradoDeNovo},
         nullptr,
         "DINHEIRO",
         {"A descrição do item 2 (\"🍔\") não serve para a NFC-e", "Corrija o produto 6",
          "tire o item 2 da venda e registre-o de novo"},
         false},
        {"control characters alone as the name",
         "update Cad_prod set Descricao = :V where Codigo = 6",
         QString(QChar(1)) + QChar(2) + QChar(27),
         {kGuarana, kItemRegistradoDeNovo},
         nullptr,
         "DINHEIRO",
         {"A descrição do item 2", "não serve para a NFC-e", "Corrija o produto 6"},
         true},
        {"a street of 73 characters",
         "update Cli_fornec set Endereco = 'RUA PROFESSORA MARIA DE LOURDES ALBUQUERQUE CAVALCANTI DOS "
         "SANTOS "
         "ANDRADE' where Nome = 'JOANA COSTA'",
         {},
         {"update Cli_fornec set Endereco = 'RUA DAS PALMEIRAS' where Nome = 'JOANA COSTA'"},
         "JOANA COSTA",
         "DINHEIRO",
         {"O cliente JOANA COSTA: o endereço", "tem 73 caracteres, e a NFC-e aceita no máximo 60",
          "Complete o cadastro do cliente JOANA COSTA"},
         true},
        {"a customer's name of 61 characters",
         "update Cli_fornec set RazaoSocial = :V where Nome = 'JOANA COSTA'",
         longName,
         {"update Cli_fornec set RazaoSocial = 'JOANA COSTA' where Nome = 'JOANA COSTA'"},
         "JOANA COSTA",
         "DINHEIRO",
         {"O cliente MARIA APARECIDA DOS SANTOS", "o nome tem 61 caracteres, e a NFC-e aceita no máximo 60"},
         false},  // in homologation the note names the customer with the authority's own text
        {"a phone of five digits",
         "update Cli_fornec set Fone1 = '12345' where Nome = 'JOANA COSTA'",
         {},
         {"update Cli_fornec set Fone1 = '4432220000' where Nome = 'JOANA COSTA'"},
         "JOANA COSTA",
         "DINHEIRO",
         {"O cliente JOANA COSTA: o telefone \"12345\"", "Complete o cadastro do cliente JOANA COSTA"},
         true},
        {"a city code of another state",
         "update Cli_fornec set CodCidade = '3550308' where Nome = 'JOANA COSTA'",
         {},
         {"update Cli_fornec set CodCidade = '4115200' where Nome = 'JOANA COSTA'"},
         "JOANA COSTA",
         "DINHEIRO",
         {"O código da cidade (IBGE) 3550308 do cliente JOANA COSTA não é o de uma cidade de PR"},
         false},
        {"a payment method named with one letter",
         "",
         {},
         {"update TabFormas set FormaPGTO = 'VALE' where FormaPGTO = 'V'"},
         nullptr,
         "V",
         {"A forma de pagamento \"V\"", "tem 1 caracteres, e a NFC-e pede ao menos 2",
          "cadastro de formas de pagamento"},
         true},
    };
    const std::string esquemaDaNota = std::filesystem::path(pastaEsquemas()) / "nfe_v4.00.xsd";
    const std::string esquemaProcessado = std::filesystem::path(pastaEsquemas()) / "procNFe_v4.00.xsd";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = [&](const char* sql, const QString& value = {}) {
            if (*sql) db->execute(QString::fromUtf8(sql), value.isNull() ? Params{} : Params{{"V", value}});
        };
        run(c.breaks, c.value);
        DM1->TabFormas.requery();
        const qint64 sale = ringDrinksFor(c.customer);
        const QString method = QString::fromUtf8(c.method);
        printer->clear();
        const bool finished = receiveBy(method);
        const QString told = shown.join(u'|');
        EXPECT_FALSE(finished) << told.toStdString();
        for (const char* t : c.told)
            EXPECT_TRUE(told.contains(QString::fromUtf8(t))) << t << "\n" << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("A venda continua em aberto e nada foi recebido")))
            << told.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), number) << "no number taken";
        EXPECT_TRUE(sefaz->calls("NFeAutorizacao4").size() == static_cast<std::size_t>(number))
            << "nothing sent";
        EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
        EXPECT_EQ(paid(sale), Currency()) << "nothing received";
        EXPECT_EQ(printer->jobCount(), 0) << "no DANFCe";

        // The note as the station would have sent it.
        const std::string sent = refusedNoteAsSent();
        const std::vector<std::string> schema = validateAgainstSchema(sent, esquemaDaNota);
        EXPECT_EQ(!schema.empty(), c.schemaRefuses) << (schema.empty() ? std::string() : schema.front());

        // Mended, the same sale goes through the same road with the next
        // number.
        for (const char* sql : c.mends) run(sql);
        DM1->TabFormas.requery();
        if (QLatin1String(c.method) == QLatin1String("V")) {
            db->execute(QStringLiteral("update pagamentos set FormaPGTO = 'VALE' where NumVenda = :PAR1 and "
                                       "FormaPGTO = 'V'"),
                        {{"PAR1", sale}});
        }
        DM1->TabPagamentos.requery();
        const QString pay = QLatin1String(c.method) == QLatin1String("V") ? QStringLiteral("VALE") : method;
        // The note issued, with its protocol, passes the official schema.
        const std::vector<std::string> issued =
            validateAgainstSchema(issuedUnderTheNextNumber(sale, pay, number), esquemaProcessado);
        EXPECT_TRUE(issued.empty()) << issued.front();
    }
    EXPECT_TRUE(numerosAInutilizar(*db, serieNFCeDaEstacao()).empty()) << "no number to void";
    EXPECT_BOOKS_BALANCE(db);
}

// The near-copies of the cases above that the layout takes, each at its
// edge: issued through the same road under the next number, none refused
// before it, none refused by the authority, each note as issued passing the
// official schema and carrying the field as the shop wrote it.
TEST_F(NoteFields, WhatTheLayoutTakesAtItsEdgesIsIssuedUnderTheNextNumber) {
    addCustomer(77, QStringLiteral("JOANA COSTA"));
    const QString name60 = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA PEREIRA DE ALBUQUERQUE L");
    const QString street60 = QStringLiteral("RUA PROFESSORA MARIA DE LOURDES ALBUQUERQUE CAVALCANTI SANTO");
    const QString description120 =
        QStringLiteral("GUARANÁ ANTARCTICA LATA 350ML ZERO AÇÚCAR ").repeated(3).left(120);
    ASSERT_EQ(name60.size(), 60);
    ASSERT_EQ(street60.size(), 60);
    ASSERT_EQ(description120.size(), 120);
    struct Case {
        const char* what;
        const char* sets;  // SQL run before the drinks are rung up (:V the value)
        QString value;
        const char* restores;
        const char* customer;  // the sale's customer; none: the walk-in one
        QString carried;       // what the issued note carries of it
    };
    const Case cases[] = {
        {"a unit of six letters",
         "update Cad_prod set UN = 'PACOTE' where Codigo = 6",
         {},
         "update Cad_prod set UN = 'UN' where Codigo = 6",
         nullptr,
         QStringLiteral("<uCom>PACOTE</uCom>")},
        {"an EAN-8 whose check digit is right",
         "update Cad_prod set CodAp1 = '96385074' where Codigo = 6",
         {},
         "update Cad_prod set CodAp1 = null where Codigo = 6",
         nullptr,
         QStringLiteral("<cEAN>96385074</cEAN>")},
        {"an EAN-13 whose check digit is right",
         "update Cad_prod set CodAp1 = '7891000315507' where Codigo = 6",
         {},
         "update Cad_prod set CodAp1 = null where Codigo = 6",
         nullptr,
         QStringLiteral("<cEANTrib>7891000315507</cEANTrib>")},
        {"a description of 120 characters", "update Cad_prod set Descricao = :V where Codigo = 6",
         description120, "update Cad_prod set Descricao = 'GUARANÁ LATA 350ML' where Codigo = 6", nullptr,
         QStringLiteral("ZERO A")},
        {"a description with symbols the layout carries",
         "update Cad_prod set Descricao = :V where Codigo = 6",
         QStringLiteral("SUCO 1/2 LITRO UVA & MAÇÃ (50%)"),
         "update Cad_prod set Descricao = 'GUARANÁ LATA 350ML' where Codigo = 6", nullptr,
         QStringLiteral("SUCO 1/2 LITRO UVA &amp; MA")},
        {"a customer's name of 60 characters",
         "update Cli_fornec set RazaoSocial = :V where Nome = 'JOANA COSTA'", name60,
         "update Cli_fornec set RazaoSocial = 'JOANA COSTA' where Nome = 'JOANA COSTA'", "JOANA COSTA",
         QStringLiteral("<CPF>52998224725</CPF>")},
        {"a street of 60 characters", "update Cli_fornec set Endereco = :V where Nome = 'JOANA COSTA'",
         street60, "update Cli_fornec set Endereco = 'RUA DAS PALMEIRAS' where Nome = 'JOANA COSTA'",
         "JOANA COSTA", QStringLiteral("<xLgr>%1</xLgr>").arg(street60)},
        {"another city of the shop's state",
         "update Cli_fornec set CodCidade = '4106902', Cidade = 'CURITIBA' where Nome = 'JOANA COSTA'",
         {},
         "update Cli_fornec set CodCidade = '4115200', Cidade = 'MARINGÁ' where Nome = 'JOANA COSTA'",
         "JOANA COSTA",
         QStringLiteral("<cMun>4106902</cMun><xMun>CURITIBA</xMun>")},
    };
    const std::string esquemaProcessado = std::filesystem::path(pastaEsquemas()) / "procNFe_v4.00.xsd";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->execute(QString::fromUtf8(c.sets), c.value.isNull() ? Params{} : Params{{"V", c.value}});
        const qint64 sale = ringDrinksFor(c.customer);
        const std::string xml = issuedUnderTheNextNumber(sale, QStringLiteral("DINHEIRO"), number);
        const std::vector<std::string> issued = validateAgainstSchema(xml, esquemaProcessado);
        EXPECT_TRUE(issued.empty()) << issued.front();
        EXPECT_NE(xml.find(c.carried.toStdString()), std::string::npos) << xml;
        db->execute(QString::fromUtf8(c.restores));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), number) << "one number a note";
    EXPECT_TRUE(numerosAInutilizar(*db, serieNFCeDaEstacao()).empty()) << "no number to void";
    EXPECT_BOOKS_BALANCE(db);
}

// A shop whose state (AM) and city code (a city of Paraná) disagree: the
// note would carry Amazonas' time and Paraná's code. The cashier is told
// before any note, the station's console too; nothing is numbered or sent.
// The shop's state mended, the note carries Paraná's time and code.
TEST_F(NoteFields, AShopWhoseStateAndCityDisagreeIsToldBeforeAnyNote) {
    db->execute(QStringLiteral("update Empresa set UF = 'AM'"));
    DM1->Empresa.requery();
    const qint64 sale = ringDrinks();
    const bool finished = receiveBy(QStringLiteral("DINHEIRO"));
    const QString told = shown.join(u'|');
    EXPECT_TRUE(
        told.contains(QStringLiteral("O código da cidade do emitente (4115200) é de uma cidade de PR, e a UF "
                                     "do emitente é AM")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Corrija o cadastro da empresa"))) << told.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0) << "no number taken";
    EXPECT_TRUE(sefaz->calls().empty()) << "nothing sent";
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_TRUE(nfceConsole().impedimentoLocal().contains(QStringLiteral("é de uma cidade de PR")));
    const bool open = !finished;
    EXPECT_TRUE(open || saleField(sale, "Status").toString() != QStringLiteral("NFCE ENVIADA"));

    db->execute(QStringLiteral("update Empresa set UF = 'PR'"));
    DM1->Empresa.requery();
    const qint64 next = open ? sale : ringDrinks();
    if (open) DM1->TabPagamentos.requery();
    ASSERT_TRUE(receiveBy(QStringLiteral("DINHEIRO"))) << shown.join(u'|').toStdString();
    ASSERT_EQ(saleField(next, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString xml = saleField(next, "NotaCompleta").toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cUF>41</cUF>"))) << xml.left(400).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("-03:00</dhEmi>"))) << xml.left(600).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<UF>PR</UF>")));
    EXPECT_BOOKS_BALANCE(db);
}

// Paid with 50,00 for 21,50: the note declares the cash handed over and the
// change (vPag 50,00, vTroco 28,50), the DANFCe prints both, the sale keeps
// its 21,50 in cash; all as the cashier's own ledger has it.
TEST_F(NoteFields, TheCashHandedOverAndTheChangeAreDeclaredAndPrinted) {
    const Currency due = brlField("21,50"), handed = brlField("50,00"), change = handed - due;
    const qint64 sale = sell(QString::fromStdString(handed.formatBR(2, false)), [](ScriptedDialogs&) {});
    EXPECT_EQ(boxAmount(this->change), change) << "the change on the form";
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
        << saleField(sale, "MotivoNFCE").toString().toStdString();
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held) << "authorised";
    const NoteFigures note = noteFigures(QString::fromStdString(held->xml));
    EXPECT_EQ(note.total, due);
    ASSERT_EQ(note.payments.size(), 1u);
    EXPECT_EQ(note.payments[0].code, QStringLiteral("01"));
    EXPECT_EQ(note.payments[0].amount, handed) << "the cash handed over";
    EXPECT_EQ(note.change, change);
    EXPECT_EQ(paid(sale), due) << "the sale keeps what it kept";
    ASSERT_TRUE(printer->waitForJobs(1));
    bool both = false;
    for (const QByteArray& job : printer->jobs()) {
        const QString text = QString::fromLatin1(job);
        both = both || (text.contains(QString::fromStdString(handed.formatBR(2))) &&
                        text.contains(QStringLiteral("Troco R$")) &&
                        text.contains(QString::fromStdString(change.formatBR(2))));
    }
    EXPECT_TRUE(both) << "the DANFCe prints the cash and the change";
    EXPECT_BOOKS_BALANCE(db);
}

// The same sale paid on the form in the ways a cashier takes money, with
// change or without: the note's lines declare what was handed over by each
// method, vTroco the change the form showed, the lines less the change are
// the note's total, the register holds the cash the sale kept
// (what was handed over in cash less the change), and the DANFCe, on the
// receipt printer or as the report form, prints the change when there is
// one and only then.
TEST_F(NoteFields, WhatANoteDeclaresOfItsPaymentAgreesWithTheCashiersLedger) {
    struct Paid {
        const char* method;
        const char* amount;
        const char* code;  // the note's tPag
    };
    struct Case {
        const char* what;
        std::vector<Paid> paid;
        const char* change;  // on the form and the note; "" when none
        bool reportForm;     // the DANFCe as the report form's PDF
    };
    const Case cases[] = {
        {"the exact amount in cash", {{"DINHEIRO", "21,50", "01"}}, "", false},
        {"a card and cash beyond", {{"CARTAO", "10,00", "04"}, {"DINHEIRO", "20,00", "01"}}, "8,50", false},
        {"a credit card and cash beyond",
         {{"CARTAO CREDITO", "10,00", "03"}, {"DINHEIRO", "20,00", "01"}},
         "8,50",
         false},
        {"PIX alone, as a new station declares it", {{"PIX", "21,50", "17"}}, "", false},
        {"a note of 100,00 in cash", {{"DINHEIRO", "100,00", "01"}}, "78,50", false},
        {"a note of 100,00 in cash, printed as the report form",
         {{"DINHEIRO", "100,00", "01"}},
         "78,50",
         true},
    };
    const Currency due = brlField("21,50");
    const std::string esquemaProcessado = std::filesystem::path(pastaEsquemas()) / "procNFe_v4.00.xsd";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reportForm) {
            writeStationFile(QStringLiteral("Impressora.txt"), "PDF");
            changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
        }
        printer->clear();
        // The cash the cashier's sales took in since the register opened,
        // as its closing counts it.
        const QDateTime opened = QDateTime::currentDateTime().addDays(-1);
        const Currency cashBefore = cashReceived(*db, QStringLiteral("caixa"), opened);
        std::vector<Line> lines;
        Currency handed, handedInCash, pix;
        for (const Paid& p : c.paid) {
            lines.push_back({QString::fromUtf8(p.method), QString::fromUtf8(p.amount)});
            handed += brlField(p.amount);
            if (QLatin1String(p.method) == QLatin1String("DINHEIRO")) handedInCash += brlField(p.amount);
            if (QLatin1String(p.method) == QLatin1String("PIX")) pix += brlField(p.amount);
        }
        const Currency change = *c.change ? brlField(c.change) : Currency();
        ASSERT_EQ(handed - change, due) << "the case pays the sale";
        const qint64 sale = sellPaying(lines, [&](ScriptedDialogs& s) {
            s.acknowledgeMessages();
            // The charge was paid at the provider (its own road is tested
            // against the provider stand-in).
            if (pix > Currency())
                db->insert(QStringLiteral("PixCobrancas"), {{"NumVenda", DM1->Venda["Codigo"].asInt64()},
                                                            {"TxID", QStringLiteral("tx-troco")},
                                                            {"Valor", QVariant::fromValue(pix)},
                                                            {"Status", QStringLiteral("CONCLUIDA")}});
        });
        EXPECT_EQ(boxAmount(this->change), change) << "the change on the form";
        ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
            << saleField(sale, "MotivoNFCE").toString().toStdString();
        const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
        ASSERT_TRUE(held) << "authorised";
        const std::vector<std::string> schema =
            validateAgainstSchema(issuedNote(saleField(sale, "NumNFCE").toInt()), esquemaProcessado);
        EXPECT_TRUE(schema.empty()) << schema.front();

        const NoteFigures note = noteFigures(QString::fromStdString(held->xml));
        EXPECT_EQ(note.total, due);
        ASSERT_EQ(note.payments.size(), c.paid.size()) << held->xml;
        Currency declared;
        for (const NotePayment& p : note.payments) declared += p.amount.value_or(Currency());
        // Each method's line with what was handed over by it.
        for (const Paid& p : c.paid) {
            const bool found =
                std::any_of(note.payments.begin(), note.payments.end(), [&](const NotePayment& n) {
                    return n.code == QString::fromUtf8(p.code) && n.amount == brlField(p.amount);
                });
            EXPECT_TRUE(found) << p.method << " " << p.amount << " handed over\n" << held->xml;
        }
        if (change.isZero()) {
            EXPECT_FALSE(note.change) << "no vTroco without change";
        } else {
            EXPECT_EQ(note.change, change);
        }
        EXPECT_EQ(declared - note.change.value_or(Currency()), due) << "the lines less the change";
        // The cashier's ledger: the sale's lines hold what it owes, the
        // register the cash it kept.
        EXPECT_EQ(paid(sale), due) << "the sale keeps what it kept";
        EXPECT_EQ(cashReceived(*db, QStringLiteral("caixa"), opened) - cashBefore, handedInCash - change)
            << "the register holds the cash less the change";

        const QString troco = QStringLiteral("Troco R$");
        if (c.reportForm) {
            const QString pdf = nfceConsole().ultimoPdf();
            ASSERT_TRUE(QFile::exists(pdf));
            const QString text = pdfToText(pdf).simplified();
            EXPECT_TRUE(text.contains(troco) && text.contains(QString::fromStdString(change.formatBR(2))) &&
                        text.contains(QString::fromStdString(handed.formatBR(2))))
                << text.toStdString();
        } else {
            ASSERT_TRUE(printer->waitForJobs(1));
            QString printed;
            for (const QByteArray& job : printer->jobs()) printed += QString::fromLatin1(job);
            for (const Paid& p : c.paid)
                EXPECT_TRUE(printed.contains(QString::fromStdString(brlField(p.amount).formatBR(2)))) << p.method;
            EXPECT_EQ(printed.contains(troco), !change.isZero()) << printed.toStdString();
            if (!change.isZero()) {
                EXPECT_TRUE(printed.contains(QString::fromStdString(change.formatBR(2))))
                    << printed.toStdString();
            }
        }
    }
    EXPECT_BOOKS_BALANCE(db);
}

}  // namespace
}  // namespace zv::test
