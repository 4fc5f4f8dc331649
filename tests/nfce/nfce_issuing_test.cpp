// The NFC-e of a sale issued against the SEFAZ stand-in over mutual TLS:
// what each answer of the authority makes of the sale, its number, its
// files and its DANFCe, and that the item values the builder lays add up as
// the authority adds them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "nfce/frm_status.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/nfe_webservices.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "sefaz_station.h"
#include "support/books_check.h"
#include "support/pdf_text.h"

namespace zv::test {
namespace {

class Issuing : public SefazStation {
protected:
    NfceOutcome issue(qint64 sale) {
        selectSale(sale);
        return emitirNfceDaVenda(sale);
    }
    QString lastNote(qint64 sale) { return saleField(sale, "LocalXML2").toString(); }
};

TEST_F(Issuing, AnAuthorisedNoteIsRecordedOnTheSaleTheNumberAndTheReceivables) {
    const qint64 sale = counterSale();
    db->insert(QStringLiteral("ContasReceber"), {{"Codigo", 1}, {"NumDocumento", QString::number(sale)}});
    ScriptedDialogs script;
    ASSERT_EQ(issue(sale), NfceOutcome::Sent);

    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    const QString key = saleField(sale, "ChaveNFE").toString();
    ASSERT_EQ(key.size(), 44);
    const auto held = sefaz->note(key.toStdString());
    ASSERT_TRUE(held) << "the stand-in holds no such note";
    EXPECT_EQ(held->cStat, 100);
    EXPECT_EQ(saleField(sale, "ProtocoloNFE").toString(), QString::fromStdString(held->nProt));
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumNFE = 1")), 1);

    // The processed note (signed note and protocol) in the station folder,
    // on the sale and with its number.
    const QString path = lastNote(sale);
    EXPECT_TRUE(path.startsWith(dir.path()));
    const QString xml = fileText(path);
    EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc"))) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + QString::fromStdString(held->nProt)));
    EXPECT_EQ(saleField(sale, "NotaCompleta").toString(), xml.trimmed());
    EXPECT_EQ(db->scalar(QStringLiteral("select XML from NFCEletr where Numero = 1")).toString(),
              xml.trimmed());
    TDFeSSL ssl;
    std::string erro;
    EXPECT_TRUE(ssl.Validar(xml.toStdString(), pastaEsquemas() + "procNFe_v4.00.xsd", erro)) << erro;
    std::string log;
    EXPECT_EQ(verificarComXmlsec1(xml.toStdString(), std::filesystem::path(dir.path().toStdString()), log), 0)
        << log;

    // The DANFCe went to the receipt printer, QR code and all.
    ASSERT_TRUE(printer->waitForJobs(1));
    const std::string bytes = printer->jobs()[0].toStdString();
    EXPECT_NE(bytes.find("fazenda.pr.gov.br"), std::string::npos);
    EXPECT_NE(bytes.find("\x1d(k"), std::string::npos) << "no QR code command";
    EXPECT_EQ(bytes.find("CONTING"), std::string::npos);
}

TEST_F(Issuing, TheReportDanfceGoesToAPdfHoldingTheKeyWhenNoPrinterIsSet) {
    writeStationFile(QStringLiteral("Impressora.txt"), "PDF");
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    ASSERT_EQ(issue(sale), NfceOutcome::Sent);
    const QString pdf = nfceConsole().ultimoPdf();
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    EXPECT_TRUE(pdf.startsWith(dir.filePath(QStringLiteral("DANFCe"))));
    const QString key = saleField(sale, "ChaveNFE").toString();
    QString grouped;
    for (int i = 0; i < 44; i += 4) grouped += key.mid(i, 4) + (i < 40 ? QStringLiteral(" ") : QString());
    const QString text = pdfToText(pdf).simplified();
    EXPECT_TRUE(text.contains(grouped) || text.contains(key)) << text.toStdString();
    EXPECT_FALSE(lastNfceIssue().danfcePrinted) << "a PDF is not a printed DANFCe: the ticket follows";
}

// A system without any printer: the DANFCe is written to a PDF, the operator
// is told so, and it does not count as printed.
TEST_F(Issuing, WithoutAnyPrinterTheDanfceIsAPdfAndTheOperatorIsTold) {
    struct SemImpressoras : ReportPrinter {
        QStringList printerNames() override { return {}; }
        QString defaultPrinter() override { return {}; }
        void print(const ReportForm&, const QString&) override { throw ReportError("sem impressora"); }
        void preview(const ReportForm&) override {}
    } nenhuma;
    ReportPrinter* antes = setReportPrinter(&nenhuma);
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
    const qint64 sale = counterSale();
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Nenhuma impressora instalada"));
        EXPECT_EQ(issue(sale), NfceOutcome::Sent);
        EXPECT_TRUE(script.texts().value(0).contains(nfceConsole().ultimoPdf()));
    }
    setReportPrinter(antes);
    EXPECT_TRUE(QFile::exists(nfceConsole().ultimoPdf()));
    EXPECT_FALSE(lastNfceIssue().danfcePrinted);
}

// Answers that are not an authorisation are never recorded as one.
// What keeps the station from signing and sending is found before a number
// is taken, told as what it is, and leaves the sale pending its NFC-e;
// nothing reaches the authority.
TEST_F(Issuing, AFailureOfTheStationIsToldAsSuchBeforeANumberIsTaken) {
    struct Case {
        const char* what;
        std::function<void(NFCeSettings&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"no certificate", [](NFCeSettings& s) { s.certificado.caminho.clear(); },
         "Certificado digital não informado (Config. NFCE)"},
        {"certificate not there",
         [&](NFCeSettings& s) { s.certificado.caminho = dir.filePath(QStringLiteral("nenhum.pfx")); },
         "Não foi possível ler o certificado digital"},
        {"wrong password", [](NFCeSettings& s) { s.certificado.senha = QStringLiteral("outra"); },
         "Certificado digital recusado"},
        {"no CSC", [](NFCeSettings& s) { s.geral.token.clear(); }, "CSC (IdToken e Token) da NFC-e não informado"},
        {"no schemas", [&](NFCeSettings& s) { s.geral.pathSchemas = dir.filePath(QStringLiteral("sem")); },
         "Schemas da NF-e não encontrados"},
        {"no authorities' file",
         [&](NFCeSettings& s) { s.webService.arquivoCA = dir.filePath(QStringLiteral("sem-ca.pem")); },
         "Não foi possível ler o arquivo de autoridades"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NFCeSettings antes = nfceConsole().settings();
        changeSettings(c.change);
        const qint64 sale = counterSale();
        {
            ScriptedDialogs script;
            script.answer(DialogButton::Ok, QString::fromUtf8(c.message));
            EXPECT_EQ(issue(sale), NfceOutcome::NotSent);
            EXPECT_FALSE(script.texts().join(QLatin1Char('|')).contains(QStringLiteral("SEFAZ. MOTIVO")));
        }
        EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
        EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().contains(QString::fromUtf8(c.message)));
        EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0) << "no number taken";
        changeSettings([&](NFCeSettings& s) { s = antes; });
    }
    EXPECT_TRUE(sefaz->calls().empty());

    // Mended in the console: the same sale is issued, with the first number.
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    EXPECT_EQ(issue(sale), NfceOutcome::Sent);
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
}

// What the authority's layout refuses of an item or of the customer is
// found before the note's number is taken: the cashier is told which
// product or customer to mend, no number is spent and nothing is sent; the
// sale mended, its note takes the first number.
TEST_F(Issuing, WhatTheLayoutRefusesIsToldBeforeTheNumberIsTaken) {
    struct Case {
        const char* what;
        const char* mend;  // SQL that breaks the sale
        const char* undo;  // SQL that mends it
        const char* told;
    };
    const Case cases[] = {
        {"an NCM that is no NCM", "update Cad_prod set NCM = 'ABC'", "update Cad_prod set NCM = '21069090'",
         "está sem NCM válido (\"ABC\")"},
        {"a description of symbols alone", "update VendaDados set Descricao = '€' where CodigoVenda = %1",
         "update VendaDados set Descricao = 'X-BURGUER' where CodigoVenda = %1",
         "A descrição do item 1 (\"€\") não serve para a NFC-e"},
        {"an item whose product is nowhere",
         "update VendaDados set CodigoProduto = '999999', Descricao = 'COMBO QUE NAO EXISTE' where CodigoVenda = %1",
         "update VendaDados set CodigoProduto = (select max(Indice) from Cad_prod), Descricao = 'X-BURGUER' "
         "where CodigoVenda = %1",
         "não corresponde a nenhum produto do cadastro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 sale = counterSale(3, "10", "30");
        auto run = [&](const char* sql) {
            const QString text = QString::fromUtf8(sql);
            db->execute(text.contains(QLatin1String("%1")) ? text.arg(sale) : text);
        };
        run(c.mend);
        const qint64 numbers = count(QStringLiteral("select count(*) from NFCEletr"));
        const std::size_t calls = sefaz->calls().size();
        {
            // The finish's issuing: nothing shown, the refusal handed on.
            ScriptedDialogs script;
            resetNfceIssue();
            EXPECT_EQ(issue(sale), NfceOutcome::NotSent);
            ASSERT_TRUE(lastNfceIssue().refused);
            EXPECT_TRUE(lastNfceIssue().refused->contains(QString::fromUtf8(c.told)))
                << lastNfceIssue().refused->toStdString();
        }
        EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().contains(QString::fromUtf8(c.told)))
            << saleField(sale, "MotivoNFCE").toString().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), numbers) << "no number spent";
        EXPECT_EQ(sefaz->calls().size(), calls) << "nothing sent";
        EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());

        run(c.undo);
        db->execute(QStringLiteral("update Venda set Status2 = 'Venda Externa'"));
        ScriptedDialogs script;
        ASSERT_EQ(issue(sale), NfceOutcome::Sent) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), numbers + 1) << "the next number, none skipped";
    }
    EXPECT_BOOKS_BALANCE(db);
}

// A note the schema refuses after its number was taken (here its text
// changed as it is signed, after every check made before the number: the
// customer's phone, which the check found right) never left: the cashier is
// told in words which field of whom, the number is kept for voiding with
// its reason, and the sale's note, mended, takes another.
TEST_F(Issuing, ANoteRefusedAfterItsNumberLeavesTheNumberForVoiding) {
    const qint64 sale = counterSale(3, "10", "30");
    addCustomer(7, QStringLiteral("JOANA COSTA"));
    nfceConsole().nfe().SetOnAntesDeAssinar([](std::string& xml, std::string_view, std::string_view) {
        const std::string certo = "<fone>4432220000</fone>";
        if (const std::size_t p = xml.find(certo); p != std::string::npos)
            xml.replace(p, certo.size(), "<fone>12345</fone>");
    });
    db->execute(QStringLiteral("update Venda set Cliente = 'JOANA COSTA' where Codigo = :PAR1"), {{"PAR1", sale}});
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("O número 1 não foi usado e fica para inutilização"));
        EXPECT_EQ(issue(sale), NfceOutcome::NotSent);
        const QString told = script.texts().join(u'|');
        EXPECT_TRUE(told.contains(QStringLiteral("telefone do cliente"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("TAG:"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("Falha na validação"))) << told.toStdString();
    }
    EXPECT_TRUE(sefaz->calls("NFeAutorizacao4").empty());
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
    EXPECT_TRUE(db->scalar(QStringLiteral("select Motivo from NFCEletr where Numero = 1"))
                    .toString()
                    .contains(QStringLiteral("telefone do cliente")));
    EXPECT_EQ(numerosAInutilizar(*db, serieNFCeDaEstacao()), std::vector<int>{1}) << "offered for voiding";
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_TRUE(saleField(sale, "LocalXML2").toString().isEmpty()) << "no note of the sale to send";

    nfceConsole().nfe().SetOnAntesDeAssinar({});
    ScriptedDialogs script;
    EXPECT_EQ(issue(sale), NfceOutcome::Sent);
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2) << "a number of its own";
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
    EXPECT_BOOKS_BALANCE(db);
}

// An online order's customer of the shop's city whose register has no city
// code takes the shop's, and the note carries the address; a customer of
// another city without one is told before a number, by name.
TEST_F(Issuing, ACustomersAddressGoesWithItsCityOrIsToldBeforeANumber) {
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 30},
                                              {"Nome", QStringLiteral("MARIA DA SILVA")},
                                              {"CPF-CNPJ", QStringLiteral("11144477735")},
                                              {"Endereco", QStringLiteral("RUA DAS FLORES")},
                                              {"Numero", QStringLiteral("120")},
                                              {"Bairro", QStringLiteral("CENTRO")},
                                              {"Cidade", QStringLiteral("Maringá")},
                                              {"UF", QStringLiteral("PR")}});
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 31},
                                              {"Nome", QStringLiteral("JOSE DE LONDRINA")},
                                              {"CPF-CNPJ", QStringLiteral("39053344705")},
                                              {"Endereco", QStringLiteral("AV. HIGIENOPOLIS")},
                                              {"Numero", QStringLiteral("9")},
                                              {"Bairro", QStringLiteral("CENTRO")},
                                              {"Cidade", QStringLiteral("LONDRINA")},
                                              {"UF", QStringLiteral("PR")}});
    const qint64 online = counterSale(3, "10", "30");
    db->execute(QStringLiteral("update Venda set Cliente = 'MARIA DA SILVA' where Codigo = :PAR1"), {{"PAR1", online}});
    {
        ScriptedDialogs script;
        ASSERT_EQ(issue(online), NfceOutcome::Sent) << script.texts().join(u'|').toStdString();
    }
    const QString xml = saleField(online, "NotaCompleta").toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<xLgr>RUA DAS FLORES</xLgr>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cMun>4115200</cMun><xMun>Maringa</xMun><UF>PR</UF>"))) << xml.toStdString();

    const qint64 other = counterSale(3, "10", "30");
    db->execute(QStringLiteral("update Venda set Cliente = 'JOSE DE LONDRINA' where Codigo = :PAR1"), {{"PAR1", other}});
    ScriptedDialogs script;
    resetNfceIssue();
    EXPECT_EQ(issue(other), NfceOutcome::NotSent);
    ASSERT_TRUE(lastNfceIssue().refused);
    EXPECT_TRUE(lastNfceIssue().refused->contains(
        QStringLiteral("O endereço do cliente JOSE DE LONDRINA está incompleto para a NFC-e: falta código da cidade "
                       "(IBGE). Complete o cadastro do cliente JOSE DE LONDRINA")))
        << lastNfceIssue().refused->toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 1) << "no number spent";
    EXPECT_BOOKS_BALANCE(db);
}

TEST_F(Issuing, ADeniedNoteKeepsItsDenialAndSpendsTheNumber) {
    sefaz->setMode(standin::SefazMode::deny);
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("NOTA DENEGADA PELA SEFAZ"));
    EXPECT_EQ(issue(sale), NfceOutcome::Rejected);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE DENEGADA"));
    EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().startsWith(QStringLiteral("301 - Uso Denegado")));
    EXPECT_EQ(numberState(1), kNumeroDenegado);
    EXPECT_FALSE(saleField(sale, "ProtocoloNFE").toString().isEmpty());
    EXPECT_EQ(printer->jobCount(), 0);
}

TEST_F(Issuing, ARejectedNoteKeepsItsReasonAndItsNumberIsKeptForVoiding) {
    sefaz->setMode(standin::SefazMode::reject);
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("NOTA REJEITADA PELA SEFAZ. MOTIVO:\r778 - Rejeição"));
    EXPECT_EQ(issue(sale), NfceOutcome::Rejected);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(saleField(sale, "MotivoNFCE").toString(),
              QStringLiteral("778 - Rejeição: Informado NCM inexistente"));
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
    EXPECT_TRUE(sefaz->notes().empty());
    EXPECT_EQ(printer->jobCount(), 0);

    // Issued again once the cause is mended: the next number.
    sefaz->setMode(standin::SefazMode::authorise);
    ScriptedDialogs again;
    db->execute(QStringLiteral("update Venda set Status = 'Efetuada' where Codigo = :PAR1"),
                {{"PAR1", sale}});
    EXPECT_EQ(issue(sale), NfceOutcome::Sent);
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 2);
}

TEST_F(Issuing, ADuplicateTakesTheProtocolTheAuthorityHolds) {
    sefaz->setMode(standin::SefazMode::duplicate);
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    ASSERT_EQ(issue(sale), NfceOutcome::Sent);
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    EXPECT_EQ(saleField(sale, "ProtocoloNFE").toString(), QString::fromStdString(held->nProt));
    ASSERT_EQ(sefaz->calls("NFeAutorizacao4").size(), 1u);
    EXPECT_EQ(sefaz->calls("NFeAutorizacao4")[0].cStat, 204);
    EXPECT_EQ(sefaz->calls("NFeConsultaProtocolo4").size(), 1u);
    EXPECT_EQ(sefaz->notes().size(), 1u);  // no second number was sent
}

// The send waits at most the time-out, with the progress pop-up showing;
// the authority got the note meanwhile, and the consult takes its protocol
// instead of sending a new number.
TEST_F(Issuing, ASlowAnswerIsWaitedForWithProgressThenTheKeyIsConsulted) {
    changeSettings([](NFCeSettings& s) { s.webService.timeOut = QStringLiteral("1000"); });
    sefaz->setMode(standin::SefazMode::slow);
    const auto held = std::chrono::milliseconds(15000);
    sefaz->setDelay(static_cast<int>(held.count()));
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    EXPECT_EQ(issue(sale), NfceOutcome::Sent);
    // The station gave up the send after its time-out and consulted while
    // the authority still held the send's answer back.
    const auto sends = sefaz->calls("NFeAutorizacao4");
    const auto consults = sefaz->calls("NFeConsultaProtocolo4");
    ASSERT_EQ(sends.size(), 1u);
    ASSERT_EQ(consults.size(), 1u);
    const auto waited = consults[0].received - sends[0].received;
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << "the send is waited for up to its time-out";
    EXPECT_LT(waited, held) << "the wait is bounded by the time-out, not by the answer";
    EXPECT_TRUE(linhasDeStatusMostradas().contains(QStringLiteral("Enviando dados da NFe...")));
    EXPECT_TRUE(linhasDeStatusMostradas().contains(QStringLiteral("Consultando NFe...")));
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_FALSE(frmStatus() && frmStatus()->isVisible()) << "the pop-up goes when the call ends";
}

TEST_F(Issuing, DownGoesOfflineAndTheNoteIsSentLater) {
    sefaz->setMode(standin::SefazMode::down);
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("A SEFAZ não respondeu"));
    ASSERT_EQ(issue(sale), NfceOutcome::Offline);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    EXPECT_EQ(numberState(1), kNumeroContingencia);
    const QString path = lastNote(sale);
    const QString xml = fileText(path);
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>FALTA DE CONEXAO COM INTERNET</xJust>")) ||
                xml.contains(QStringLiteral("<xJust>FALTA DE CONEXÃO COM INTERNET</xJust>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<qrCode>")));
    EXPECT_FALSE(nfceConsole().contingencia()) << "the switch is back off";
    // The contingency DANFCe, the consumer's copy and the shop's.
    ASSERT_TRUE(printer->waitForJobs(2));
    EXPECT_NE(printer->jobs()[0].toStdString().find("CONTING"), std::string::npos);
    EXPECT_NE(printer->jobs()[0].toStdString().find("Via Consumidor"), std::string::npos);
    EXPECT_NE(printer->jobs()[1].toStdString().find("Via Empresa"), std::string::npos);
    EXPECT_TRUE(sefaz->notes().empty());

    // The note built again offline kept the random code of the note first
    // sent under the same number, as the number's row keeps it.
    QStringList codigos;
    const QDir pasta = QFileInfo(path).dir();
    for (const QString& nome : pasta.entryList({QStringLiteral("*-nfe.xml")})) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<cNF>(\\d{8})</cNF>")).match(fileText(pasta.filePath(nome)));
        if (m.hasMatch()) codigos << m.captured(1);
    }
    ASSERT_EQ(codigos.size(), 2) << "the note first sent and the one issued offline";
    EXPECT_EQ(codigos[0], codigos[1]);
    EXPECT_EQ(db->scalar(QStringLiteral("select CodigoNumerico from NFCEletr where Numero = 1")).toString(),
              codigos[0]);
    EXPECT_NE(codigos[0].toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select Estacao from NFCEletr where Numero = 1")).toString(), stationId());

    // The authority is back: the note is sent from the issuing screen; its
    // DANFCe, printed when it was issued offline, is not printed again.
    sefaz->setMode(standin::SefazMode::authorise);
    printer->clear();
    selectSale(sale);
    NFCeEmissao e(nfceConsole());
    ASSERT_TRUE(e.selecionarVenda());
    ScriptedDialogs later;
    EXPECT_EQ(e.enviar(), NfceOutcome::Sent);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->tpEmis, 9);
    EXPECT_FALSE(printer->waitForJobs(1, 1000)) << "no second DANFCe";
}

// The approximate taxes of the additional information add the items' own
// amounts in cents, as the note's total does: both read alike.
TEST_F(Issuing, TheTaxTextAndTheNotesTaxTotalAgree) {
    db->insert(QStringLiteral("NCM"), {{"CODIGO_NCM", QStringLiteral("21069090")}, {"Indice", 13.45}});
    const qint64 sale = counterSale();  // three items of 10,00: 1,345 each, 1,34 in cents
    ScriptedDialogs script;
    ASSERT_EQ(issue(sale), NfceOutcome::Sent);
    const QString xml = fileText(lastNote(sale));
    EXPECT_TRUE(xml.contains(QStringLiteral("<vTotTrib>4.02</vTotTrib>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("Tribut. TOTAIS R$ 4,02 (13,40%)"))) << xml.toStdString();
}

TEST_F(Issuing, TheAuthorityMayAnswerByReceipt) {
    sefaz->setMode(standin::SefazMode::receipt);
    const qint64 sale = counterSale();
    ScriptedDialogs script;
    ASSERT_EQ(issue(sale), NfceOutcome::Sent);
    EXPECT_EQ(sefaz->calls("NFeRetAutorizacao4").size(), 1u);
}

// The builder's item values add up to the note's totals as the authority
// adds them: each case of freight, discount and item values is authorised.
TEST_F(Issuing, ApportionedNotesAreAuthorised) {
    struct Case {
        const char* discount;
        const char* freight;
        const char* other;
        std::vector<const char*> totals;
    };
    const Case cases[] = {
        {"0", "10", "0", {"1", "2", "3"}},
        {"5", "0", "0", {"30", "7", "6"}},
        {"0.05", "0.05", "0.05", {"1", "1", "1", "1", "1", "1", "1"}},
        // The discount in whole cents, as a sale holds it; the freight of a
        // fraction of a cent still apportioned.
        {"1.01", "2.005", "0", {"0.99", "0.99"}},
        {"33.33", "9.99", "1.11", {"10.01", "20.02", "30.03", "0.33"}},
    };
    const qint64 product = addProduct({QStringLiteral("PAO")});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.discount) + "/" + c.freight + "/" + c.other);
        Currency total;
        for (const char* t : c.totals) total += money(t);
        const qint64 sale = addFiscalSale({{"DescontoReal", QVariant::fromValue(money(c.discount))},
                                           {"ValorFrete", QVariant::fromValue(money(c.freight))},
                                           {"OutrosValores", QVariant::fromValue(money(c.other))},
                                           {"TotalGeral", QVariant::fromValue(total)},
                                           {"CFOP1", QStringLiteral("Venda de Mercadorias - DE")}});
        for (const char* t : c.totals)
            addItemRow(sale, product, QStringLiteral("PAO"), Currency(1), money(t), money(t));
        addPayment(sale, QStringLiteral("DINHEIRO"), total + Currency(20));
        ScriptedDialogs script;
        EXPECT_EQ(issue(sale), NfceOutcome::Sent) << sefaz->calls().back().xMotivo;
    }
    for (const auto& c : sefaz->calls("NFeAutorizacao4")) EXPECT_EQ(c.cStat, 100) << c.xMotivo;
}

// Selecting a sale gives each item its product's NCM (a product without NCM
// or unit gets the defaults), adds the approximate taxes of the NCM table,
// warns of an NCM the table lacks, and takes the missing tax situations
// from the product of the last item.
TEST_F(Issuing, TheSelectedSaleTakesItsItemsNcmTaxesAndDefaults) {
    const qint64 beer = addProduct({QStringLiteral("CERVEJA"), QStringLiteral("22030000")});
    const qint64 bare = addProduct({QStringLiteral("AVULSO"), QString()});
    db->execute(QStringLiteral("update Cad_prod set UN = '' where Indice = :PAR1"), {{"PAR1", bare}});
    db->execute(QStringLiteral("update Cad_prod set CSOSN = 'csosn500', CSOSNEntrada = 'csosn500' where "
                               "Indice = :PAR1"),
                {{"PAR1", beer}});
    db->insert(QStringLiteral("NCM"),
               {{"CODIGO_NCM", QStringLiteral("22030000")}, {"Indice", QVariant::fromValue(money("13.45"))}});
    const qint64 sale = addFiscalSale({{"TotalGeral", QVariant::fromValue(money("38"))}});
    addItemRow(sale, beer, QStringLiteral("CERVEJA"), Currency(1), money("10"), money("10"));
    addItemRow(sale, bare, QStringLiteral("AVULSO"), Currency(1), money("5"), money("5"));
    addItemRow(sale, beer, QStringLiteral("DIVERSOS"), Currency(1), money("3"), money("3"),
               {{"CodigoProduto", QStringLiteral("X1")}, {"NCM", QStringLiteral("99999999")}});
    addItemRow(sale, beer, QStringLiteral("CERVEJA"), Currency(2), money("10"), money("20"));
    selectSale(sale);

    NFCeEmissao e(nfceConsole());
    ASSERT_TRUE(e.selecionarVenda());
    const auto ncms = [&] {
        QStringList r;
        Dataset items(db.get());
        items.open(QStringLiteral("select NCM from VendaDados where CodigoVenda = :PAR1 order by CodigoItem"),
                   {{"PAR1", sale}});
        for (items.first(); !items.eof(); items.next()) r << items["NCM"].asString();
        return r;
    }();
    EXPECT_EQ(ncms, (QStringList{QStringLiteral("22030000"), QStringLiteral("00000000"),
                                 QStringLiteral("99999999"), QStringLiteral("22030000")}));
    EXPECT_EQ(db->scalar(QStringLiteral("select NCM || '/' || UN from Cad_prod where Indice = :PAR1"),
                         {{"PAR1", bare}})
                  .toString(),
              QStringLiteral("00000000/UND"));
    EXPECT_TRUE(e.estado.avisoNcm) << "00000000 is not in the NCM table";
    EXPECT_EQ(e.estado.impostos, QStringLiteral("4,03"));  // 13,45 % of each item, in cents: 1,34 + 2,69
    EXPECT_TRUE(
        saleField(sale, "NFE").toString().startsWith(QStringLiteral("Tribut. TOTAIS R$ 4,03 (10,61%)")))
        << saleField(sale, "NFE").toString().toStdString();
    EXPECT_EQ(saleField(sale, "CSOSN").toString(), QStringLiteral("csosn500"));
    EXPECT_EQ(DM1->CadProd["Indice"].asInt64(), beer) << "the last item's product stays current";
}

// The authority's answer is recorded whole or not at all: when a part of
// the record cannot be written (here the receivables refuse the number), the
// sale, the number's row and the history say nothing of the note, and the
// number stays the sale's for the note built again.
TEST_F(Issuing, AnAuthorisationThatCannotBeRecordedLeavesNothingHalfWritten) {
    const qint64 sale = counterSale();
    db->insert(QStringLiteral("ContasReceber"), {{"Codigo", 1}, {"NumDocumento", QString::number(sale)}});
    db->execute(QStringLiteral("create trigger recusa_numero before update of NumNFE on ContasReceber "
                               "begin select raise(abort, 'recusado pelo teste'); end"));
    const qint64 history = count(QStringLiteral("select count(*) from HistoricoSistema"));
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Não foi possível emitir a NFC-e da venda"));
        EXPECT_EQ(issue(sale), NfceOutcome::NotSent);
    }
    EXPECT_EQ(sefaz->calls("NFeAutorizacao4").size(), 1u) << "the note went out and was authorised";
    EXPECT_NE(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_TRUE(saleField(sale, "ProtocoloNFE").toString().isEmpty());
    EXPECT_EQ(numberState(1), kNumeroEmEmissao);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema")), history);
    EXPECT_NE(DM1->Venda["Status"].asString(), QStringLiteral("NFCE ENVIADA")) << "the sale as the database holds it";

    // The number's random code was kept with the number when it was taken.
    EXPECT_EQ(db->scalar(QStringLiteral("select CodigoNumerico from NFCEletr where Numero = 1")).toString().size(),
              8);
    EXPECT_BOOKS_BALANCE(*db);
}

// The note this station just built, signed or had authorised is used from
// memory: what comes out (the signed note, the DANFCe) is what reading its
// file again gives, and a file changed meanwhile is read again.
TEST_F(Issuing, TheNoteHeldInMemoryGivesWhatItsFileGives) {
    // Signed from memory right after the build, and from its file by a
    // console that never saw it.
    counterSale(4, "6.35", "30");
    ScriptedDialogs script;
    NFCeEmissao e(nfceConsole());
    ASSERT_TRUE(e.selecionarVenda());
    e.estado.tudo = false;
    ASSERT_EQ(e.gerar(), NfceOutcome::NotSent);
    const QString path = e.estado.lblocal;
    const QString built = fileText(path);
    ASSERT_TRUE(built.contains(QStringLiteral("<infNFe"))) << path.toStdString();
    e.assinar();
    const QString fromMemory = fileText(path);
    ASSERT_TRUE(fromMemory.contains(QStringLiteral("<SignatureValue>")));
    auto rewrite = [&](const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    rewrite(built);
    descartarNfceConsole();
    nfceConsole().nfe().Configuracoes().WebServices().TimeZoneConf = {tzManual, "-03:00"};
    nfceConsole().assinarArquivo(path, false);
    EXPECT_EQ(fileText(path), fromMemory);

    // A file changed after the build is the one signed.
    rewrite(built);
    NFCeEmissao outra(nfceConsole());
    ASSERT_TRUE(outra.selecionarVenda());
    nfceConsole().notaGravada(path);
    QString changed = built;
    changed.replace(QStringLiteral("<xProd>X-BURGUER</xProd>"), QStringLiteral("<xProd>X-SALADA</xProd>"));
    ASSERT_NE(changed, built);
    rewrite(changed);
    nfceConsole().assinarArquivo(path, false);
    EXPECT_TRUE(fileText(path).contains(QStringLiteral("X-SALADA")));

    // The DANFCe printed at the authorisation from memory, and printed
    // again from the processed note's file by a new console.
    const qint64 other = counterSale(3, "7.10", "50");
    ASSERT_EQ(issue(other), NfceOutcome::Sent);
    ASSERT_TRUE(printer->waitForJobs(1));
    descartarNfceConsole();
    selectSale(other);
    NFCeEmissao reimpressao(nfceConsole());
    ASSERT_TRUE(reimpressao.selecionarVenda());
    reimpressao.imprimir();
    ASSERT_TRUE(printer->waitForJobs(2));
    EXPECT_EQ(printer->jobs()[1].toStdString(), printer->jobs()[0].toStdString());
}

// The stand-in refuses what the authority refuses.
TEST_F(Issuing, TheStandInRefusesTotalsThatDifferFromTheItems) {
    const qint64 sale = counterSale();
    selectSale(sale);
    // The component on the stand-in's services before the build (which
    // writes the note's QR code, as the signing does).
    auto& c = nfe.Configuracoes();
    c.Arquivos().SetIniServicos(dir.filePath(QStringLiteral("ZvNFeServicos.ini")).toStdString());
    c.WebServices().SetArquivoCA(dir.filePath(QStringLiteral("ca-sefaz.pem")).toStdString());
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC(kCscTeste);
    ScriptedDialogs script;
    NFCeBuildResult r = gerarNFCe(nfe, settings, options);
    ASSERT_TRUE(r.gerada);
    TNFe& d = nfe.NotasFiscais()[0].NFe();
    d.Total.ICMSTot.vPIS += money("0.01");
    EXPECT_ANY_THROW(nfe.Enviar("1", false, true));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 602);
    d.Total.ICMSTot.vPIS -= money("0.01");
    // Payments that do not add up to the note's total and its change: a
    // change that is not what the payments pass the total by, payments
    // short of the total, payments past it without the change.
    ASSERT_EQ(d.pag.vTroco, money("20"));
    struct Pagamento {
        const char* vPag;
        const char* vTroco;
        int cStat;
    };
    for (const Pagamento& p :
         {Pagamento{"49.99", "20", 869}, Pagamento{"29.99", "0", 865}, Pagamento{"50", "0", 866}}) {
        SCOPED_TRACE(p.vPag);
        d.pag[0].vPag = money(p.vPag);
        d.pag.vTroco = money(p.vTroco);
        EXPECT_ANY_THROW(nfe.Enviar("1", false, true));
        EXPECT_EQ(nfe.WebServices().Enviar().cStat(), p.cStat);
    }
    d.pag[0].vPag = money("50");
    d.pag.vTroco = money("20");
    // Codes the authority checks: a bar code that is no GTIN, a customer's
    // city of another state than the customer's, the issuer's state against
    // its state code.
    d.Det[0].Prod.cEAN = d.Det[0].Prod.cEANTrib = "7891000315508";
    EXPECT_ANY_THROW(nfe.Enviar("1", false, true));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 611);
    d.Det[0].Prod.cEAN = d.Det[0].Prod.cEANTrib = "7891000315507";
    d.Emit.EnderEmit.UF = "AM";
    EXPECT_ANY_THROW(nfe.Enviar("1", false, true));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 247);
    d.Emit.EnderEmit.UF = "PR";
    c.Geral().SetCSC("OUTRO-CSC");
    EXPECT_ANY_THROW(nfe.Enviar("1", false, true));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 464);
}

}  // namespace
}  // namespace zv::test
