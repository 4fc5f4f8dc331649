// A counter sale all the way through the program's own screens, offscreen,
// against the SEFAZ stand-in over mutual TLS: start-up makes the screens,
// the operator logs in, opens the register, rings up three items by barcode,
// receives with F7, pays cash with change and finishes; the sale's NFC-e is
// issued and its DANFCe reaches the printer stand-in (or a PDF). Then the
// same with the authority denying, refusing, repeating, answering slowly and
// not answering at all (and the note sent later from "Gerar NFCE").
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <cstdlib>

#include "app/frm_login.h"
#include "app/login.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "nfce/frm_status.h"
#include "nfce/nfce_numbering.h"
#include "nfe/transport/dfe_ssl.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/table_screens.h"
#include "payment/cash_closing.h"
#include "payment/frm_troco.h"
#include "counter_station.h"
#include "sefaz_station.h"
#include "support/https_stand_in.h"
#include "support/pdf_text.h"
#include "support/smtp_stand_in.h"
#include "ui_frm_composicao.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_frm_nfce.h"
#include "ui_frm_troco.h"

namespace zv::test {
namespace {

class CounterSale : public CounterStation {};

TEST_F(CounterSale, TheSaleEndsWithItsNfceAuthorisedAndItsDanfcePrinted) {
    db->insert(QStringLiteral("ContasReceber"), {{"Codigo", 900}, {"NumDocumento", QStringLiteral("x")}});
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    EXPECT_EQ(change, QStringLiteral("28,50"));
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    const QString key = saleField(sale, "ChaveNFE").toString();
    const auto held = sefaz->note(key.toStdString());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->cStat, 100);
    // The XML with its protocol in the station folder and in NFCEletr:
    // schema-valid, its signature verified by the stock xmlsec1.
    const QString xml = fileText(saleField(sale, "LocalXML2").toString());
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + QString::fromStdString(held->nProt)));
    EXPECT_EQ(db->scalar(QStringLiteral("select XML from NFCEletr where Numero = 1")).toString(),
              xml.trimmed());
    TDFeSSL ssl;
    std::string erro;
    EXPECT_TRUE(ssl.Validar(xml.toStdString(), pastaEsquemas() + "procNFe_v4.00.xsd", erro)) << erro;
    std::string log;
    EXPECT_EQ(verificarComXmlsec1(xml.toStdString(), std::filesystem::path(dir.path().toStdString()), log), 0)
        << log;
    // The cash receipt carries the number.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1 and NumNFE = 1"),
              {{"PAR1", QString::number(sale)}}),
        1);
    // The DANFCe went to the receipt printer with the QR code's address.
    ASSERT_TRUE(printer->waitForJobs(1));
    EXPECT_NE(printer->jobs()[0].toStdString().find("fazenda.pr.gov.br/nfce/qrcode"), std::string::npos);
    // Printed from the note the finish held, it is the DANFCe its file
    // gives (printed by a console that reads it).
    NFCeConsole().imprimirArquivo(saleField(sale, "LocalXML2").toString());
    ASSERT_TRUE(printer->waitForJobs(2));
    EXPECT_EQ(printer->jobs()[1], printer->jobs()[0]);
    // The next counter sale is current.
    EXPECT_GT(DM1->Venda["Codigo"].asInt64(), sale);
}

// The DANFCe the finish prints from the processed note it holds is, byte
// for byte, the one a console that reads the note's file prints, for a
// note whose texts the layout changes (accents, runs of spaces, the first
// item's description in homologation), with the consumer's document and
// two methods of payment.
TEST_F(CounterSale, TheDanfcePrintedFromTheNoteHeldIsTheOneItsFileGives) {
    db->execute(QStringLiteral("update Cad_prod set Descricao = 'PÃO DE  QUEIJO   c/ AÇÚCAR ' where Codigo = 5"));
    db->execute(QStringLiteral("update Cad_prod set Descricao = 'GUARANÁ LATA 350ML' where Codigo = 6"));
    const qint64 sale = sellPaying({{QStringLiteral("CARTAO"), QStringLiteral("10,00")},
                                    {QStringLiteral("DINHEIRO"), QStringLiteral("20")}},
                                   [](ScriptedDialogs& s) {
                                       s.answerText(QStringLiteral("52998224725"), DialogButton::Ok,
                                                    QStringLiteral("Digite o CPF / CNPJ"))
                                           .answerText(QStringLiteral("52998224725"), DialogButton::Ok,
                                                       QStringLiteral("Confirme o CPF/CNPJ"));
                                   },
                                   {}, DialogButton::Yes);
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
        << saleField(sale, "MotivoNFCE").toString().toStdString();
    const QString file = saleField(sale, "LocalXML2").toString();
    EXPECT_TRUE(fileText(file).contains(QStringLiteral("<CPF>52998224725</CPF>")));
    ASSERT_TRUE(printer->waitForJobs(1));
    NFCeConsole().imprimirArquivo(file);
    ASSERT_TRUE(printer->waitForJobs(2));
    EXPECT_EQ(printer->jobs()[1], printer->jobs()[0]);
    // Once printed, the note is no longer held: the station's console
    // prints it again from its file, the same DANFCe.
    nfceConsole().imprimirNotaProcessada(file);
    ASSERT_TRUE(printer->waitForJobs(3));
    EXPECT_EQ(printer->jobs()[2], printer->jobs()[0]);
}

TEST_F(CounterSale, WithTheReportFormatTheDanfceIsAPdfHoldingTheKey) {
    writeStationFile(QStringLiteral("Impressora.txt"), "PDF");
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString pdf = nfceConsole().ultimoPdf();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString key = saleField(sale, "ChaveNFE").toString();
    QString grouped;
    for (int i = 0; i < 44; i += 4) grouped += key.mid(i, 4) + (i < 40 ? QStringLiteral(" ") : QString());
    EXPECT_TRUE(pdfToText(pdf).simplified().contains(grouped));
}

TEST_F(CounterSale, DeniedRefusedAndRepeatedAnswers) {
    struct Case {
        standin::SefazMode mode;
        const char* message;  // what the operator is told; empty: nothing
        const char* status;
        const char* numberState;
    };
    const Case cases[] = {
        {standin::SefazMode::deny, "NOTA DENEGADA PELA SEFAZ", "NFCE DENEGADA", "DENEGADA"},
        {standin::SefazMode::reject, "NOTA REJEITADA PELA SEFAZ. MOTIVO:\r778", "NFCE REJEITADA",
         "INUTILIZAR"},
        {standin::SefazMode::duplicate, "", "NFCE ENVIADA", "AUTORIZADA"},
    };
    int numero = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(standin::sefazModeName(c.mode));
        sefaz->setMode(c.mode);
        printer->clear();
        const qint64 sale = sell(QStringLiteral("80"), [&](ScriptedDialogs& s) {
            if (*c.message) s.answer(DialogButton::Ok, QString::fromUtf8(c.message));
        });
        ++numero;
        EXPECT_EQ(saleField(sale, "Status").toString(), QString::fromUtf8(c.status));
        EXPECT_EQ(numberState(numero), QString::fromUtf8(c.numberState));
        EXPECT_NE(saleField(sale, "Status").toString(), QStringLiteral("Faturada"));
        if (c.mode == standin::SefazMode::duplicate) {
            EXPECT_TRUE(printer->waitForJobs(1));
        } else {
            EXPECT_FALSE(saleField(sale, "MotivoNFCE").toString().isEmpty());
            EXPECT_TRUE(printer->jobs().empty()) << "no DANFCe for a note without authorisation";
        }
    }
}

// Each sale's payment is declared to the authority as what it was paid
// with: store credit in instalments as store credit "a prazo", the debit
// and the credit card each as what it is, with its card group, PIX as an instant payment; the stand-in refuses
// a payment group that does not fit the sale.
TEST_F(CounterSale, EachPaymentIsDeclaredToTheAuthorityAsWhatItIs) {
    changeSettings([](NFCeSettings& s) { s.geral.pixPagamentoInstantaneo = true; });
    db->execute(QStringLiteral("update Cli_fornec set Credito = 1000 where Nome = 'CONSUMIDOR'"));
    struct Case {
        const char* method;
        const char* plan;
        standin::SefazPayment declared;
        std::function<void(ScriptedDialogs&)> credit;
    };
    const Case cases[] = {
        {"CREDIARIO", "1+1", {"05", "1"},
         [](ScriptedDialogs& s) {
             s.answer(DialogButton::Ok, QStringLiteral("Venda a prazo"))
                 .answerText(QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")),
                             DialogButton::Ok, QStringLiteral("primeiro recebimento"));
         }},
        {"CARTAO", "", {"04", ""}, [](ScriptedDialogs&) {}},
        {"CARTAO CREDITO", "", {"03", ""}, [](ScriptedDialogs&) {}},
        {"PIX", "", {"17", ""}, [](ScriptedDialogs&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        sefaz->expectPayments({c.declared});
        const QString method = QString::fromUtf8(c.method);
        const qint64 sale = sellPaying({{method, QStringLiteral("21,50"), QString::fromUtf8(c.plan)}},
                                       [&](ScriptedDialogs&) {
                                           // The charge was paid at the provider (the PIX form's own
                                           // road is tested against the provider stand-in).
                                           if (method == QLatin1String("PIX"))
                                               db->insert(QStringLiteral("PixCobrancas"),
                                                          {{"NumVenda", DM1->Venda["Codigo"].asInt64()},
                                                           {"TxID", QStringLiteral("tx-balcao")},
                                                           {"Valor", 21.5},
                                                           {"Status", QStringLiteral("CONCLUIDA")}});
                                       },
                                       c.credit);
        EXPECT_EQ(sefaz->pendingPaymentExpectations(), 0u);
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
            << saleField(sale, "MotivoNFCE").toString().toStdString();
        const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
        ASSERT_TRUE(held);
        EXPECT_NE(held->xml.find("<tPag>" + c.declared.tPag + "</tPag>"), std::string::npos);
        // A card, credit or debit, carries its card group.
        if (method.startsWith(QLatin1String("CARTAO"))) {
            EXPECT_NE(held->xml.find("<card><tpIntegra>2</tpIntegra></card>"), std::string::npos) << held->xml;
        }
    }

    // A payment group that does not fit the sale's method is refused.
    sefaz->expectPayments({{"01", ""}});
    const qint64 sale = sellPaying({{QStringLiteral("CARTAO"), QStringLiteral("21,50")}}, [](ScriptedDialogs& s) {
        s.answer(DialogButton::Ok, QStringLiteral("NOTA REJEITADA PELA SEFAZ"));
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
    EXPECT_TRUE(saleField(sale, "MotivoNFCE").toString().startsWith(QStringLiteral("998")))
        << saleField(sale, "MotivoNFCE").toString().toStdString();
}

// An NFC-e that could not even be built: the operator is told, and the sale
// says its NFC-e is missing instead of ending "Faturada".
TEST_F(CounterSale, ANoteThatCannotBeBuiltLeavesTheSaleSayingSo) {
    db->execute(QStringLiteral("update Empresa set UF = ''"));  // no issuer to copy
    DM1->Empresa.requery();
    changeSettings([](NFCeSettings& s) { s.emitente.cnpj.clear(); });
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs& s) {
        s.answer(DialogButton::Ok, QStringLiteral("Verifique o CNPJ do EMISSOR."))
            .answer(DialogButton::Ok, QStringLiteral("A NFC-e desta venda não foi emitida"));
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0) << "no number taken";
}

TEST_F(CounterSale, ASlowAuthorityShowsProgressAndIsWaitedForABoundedTime) {
    // A second's time-out: the note reaches the authority, the send gives up
    // and the consult after it is answered; the answer to the send is held
    // far longer: the sale ends long before it would come.
    changeSettings([](NFCeSettings& s) { s.webService.timeOut = QStringLiteral("1000"); });
    sefaz->setMode(standin::SefazMode::slow);
    sefaz->setDelay(90000);
    const auto start = std::chrono::steady_clock::now();
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs&) {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45000));
    EXPECT_TRUE(linhasDeStatusMostradas().contains(QStringLiteral("Enviando dados da NFe...")));
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
}

TEST_F(CounterSale, WithTheAuthorityDownTheNoteIsIssuedOfflineAndSentLater) {
    sefaz->setMode(standin::SefazMode::down);
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) {
        s.answer(DialogButton::Ok, QStringLiteral("A SEFAZ não respondeu"));
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    EXPECT_TRUE(
        fileText(saleField(sale, "LocalXML2").toString()).contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    // Two copies: the consumer's, then the one the shop keeps.
    ASSERT_TRUE(printer->waitForJobs(2));
    for (const QByteArray& job : printer->jobs())
        EXPECT_NE(job.toStdString().find("CONTING"), std::string::npos) << "the contingency DANFCe";
    EXPECT_TRUE(printer->jobs()[0].contains("Via Consumidor"));
    EXPECT_TRUE(printer->jobs()[1].contains("Via Empresa"));
    EXPECT_FALSE(printer->waitForJobs(3, 500)) << "two copies, no more";
    // Printed from the note just signed, they are what its file gives.
    NFCeConsole().imprimirArquivo(saleField(sale, "LocalXML2").toString());
    ASSERT_TRUE(printer->waitForJobs(4));
    EXPECT_EQ(printer->jobs()[2], printer->jobs()[0]);
    EXPECT_EQ(printer->jobs()[3], printer->jobs()[1]);
    // The printer's one code page, selected and written: ESC "t" 16, Windows-1252.
    for (const QByteArray& job : printer->jobs()) {
        EXPECT_TRUE(job.contains(QByteArray("\x1bt\x10", 3)));
        EXPECT_FALSE(job.contains(QByteArray("\x1bt\x02", 3))) << "no other code page";
    }

    // Back up: "Gerar NFCE", the sale picked in the list, "Enviar Nota para a Receita".
    sefaz->setMode(standin::SefazMode::authorise);
    bool sent = false;
    QTimer::singleShot(0, [&] {
        Ui::TFrmImportaNFCE& i = *FrmImportaNFCE->ui;
        ASSERT_TRUE(FrmImportaNFCE->vendas().locate(QStringLiteral("Codigo"), sale));
        const QModelIndex row = i.DBGrid1->model()->index(FrmImportaNFCE->vendas().currentIndex(), 0);
        i.DBGrid1->setCurrentIndex(row);
        QTest::mouseClick(i.DBGrid1->viewport(), Qt::LeftButton, {}, i.DBGrid1->visualRect(row).center());
        ScriptedDialogs script;
        EXPECT_TRUE(i.btnCriarEnviar->isEnabled());
        QTest::mouseClick(i.btnCriarEnviar, Qt::LeftButton);
        sent = true;
        FrmImportaNFCE->accept();
    });
    QTest::mouseClick(ui().But, Qt::LeftButton);
    EXPECT_TRUE(sent);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->tpEmis, 9);
    EXPECT_EQ(numberState(1), kNumeroAutorizado);
}

// A sale refused for want of a CFOP is mended on the issuing screen the
// warning sends the operator to: the CFOP typed brings its nature of
// operation, the fields are stored, and "Gerar NFe" issues the note.
TEST_F(CounterSale, TheFiscalFieldsMendedOnTheIssuingScreenAreStoredAndTheNoteIsIssued) {
    const qint64 sale = sell(QStringLiteral("50"), [&](ScriptedDialogs& s) {
        db->execute(QStringLiteral("update Venda set CFOP = '', CFOP1 = '' where Codigo = :PAR1"),
                    {{"PAR1", DM1->Venda["Codigo"].asInt64()}});
        s.answer(DialogButton::Ok, QStringLiteral("A NFC-e desta venda não foi emitida"));
    });
    ASSERT_TRUE(saleField(sale, "NumNFCE").isNull());
    ASSERT_NE(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        EXPECT_TRUE(i.CB1->currentText().isEmpty());
        i.CB1->setFocus();
        i.CB1->lineEdit()->selectAll();
        QTest::keyClicks(i.CB1, QStringLiteral("5102"));
        QTest::keyClick(i.CB1, Qt::Key_Return);
        EXPECT_EQ(i.DBComboBox1->currentText(),
                  QStringLiteral("VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS"));
        i.Memo1->setFocus();
        i.Memo1->selectAll();
        QTest::keyClicks(i.Memo1, QStringLiteral("Entrega na mesa 4"));
        EXPECT_TRUE(i.Salvar->isEnabled());
        QTest::mouseClick(i.Salvar, Qt::LeftButton);
        EXPECT_FALSE(i.Salvar->isEnabled());
        EXPECT_EQ(saleField(sale, "CFOP").toString(), QStringLiteral("5102"));
        EXPECT_EQ(saleField(sale, "DestinoOperacao").toString(), QStringLiteral("Interna"));
        EXPECT_EQ(saleField(sale, "Observacao").toString(), QStringLiteral("Entrega na mesa 4"));
        script.answer(DialogButton::Ok, QStringLiteral("Você confirma a geração da NFCE"))
            .answer(DialogButton::No, QStringLiteral("Deseja CNPJ/CPF na nota?"));
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "CFOP1").toString(),
              QStringLiteral("VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS"));
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    EXPECT_NE(held->xml.find("Entrega na mesa 4"), std::string::npos);
}

// Opening the console from the issuing screen leaves no sale's note chosen
// there: the next step must pick the sale again.
TEST_F(CounterSale, OpeningTheConsoleResetsTheIssuingScreensChosenNote) {
    db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        EXPECT_EQ(i.Lblocal->text(), saleField(sale, "LocalXML2").toString());
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = FormNFCE->isVisible();
            FormNFCE->accept();
        });
        QTest::mouseClick(i.SpeedButton1, Qt::LeftButton);  // "NFE - Utilitário"
        EXPECT_TRUE(opened);
        EXPECT_EQ(i.Lblocal->text(), QStringLiteral("Local do arquivo"));
    });
}


TEST_F(CounterSale, CancellingFromTheSaleListReversesTheSaleAndARefusalChangesNothing) {
    db->execute(QStringLiteral(
        "update Cad_usu set Estorno = 'Sim', Estoque = 'QuantFilial01' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    ui().CheckBox2->setChecked(true);  // "Verificar estoque"
    auto stock = [&] {
        return db->scalar(QStringLiteral("select sum(QuantFilial01) from Cad_prod where Codigo in (5, 6, 7)"))
            .toDouble();
    };
    auto receivables = [&](qint64 sale) {
        return count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                     {{"PAR1", QString::number(sale)}});
    };
    const double before = stock();
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const double sold = stock();
    EXPECT_EQ(sold, before - 3);
    EXPECT_EQ(receivables(sale), 1);
    ASSERT_TRUE(printer->waitForJobs(1));
    printer->clear();
    const std::string key = saleField(sale, "ChaveNFE").toString().toStdString();

    // Out of its window: the authority refuses, and nothing changes here.
    sefaz->setMode(standin::SefazMode::reject);
    sefaz->setRejection(501, "Rejeição: Prazo de Cancelamento superior ao previsto na Legislação");
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        // The reversal is asked before the authority is.
        script.answerText(kMotivo, DialogButton::Ok, QStringLiteral("motivo do cancelamento"))
            .answer(DialogButton::Ok, QStringLiteral("estorno dessa venda"));
        QTest::mouseClick(i.Button2, Qt::LeftButton);
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(QStringLiteral("Código:501")))
            << script.texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(stock(), sold);
    EXPECT_EQ(receivables(sale), 1);
    EXPECT_EQ(sefaz->note(key)->cStat, 100);
    EXPECT_EQ(numberState(1), kNumeroAutorizado);

    // Accepted: the event is registered, and the sale is reversed.
    sefaz->setMode(standin::SefazMode::authorise);
    {
        const QStringList told = cancelReversing(sale);
        // The cancellation is said as soon as the authority registered it.
        EXPECT_TRUE(told.join(QLatin1Char('|')).contains(QStringLiteral("NFC-e nº 1 cancelada na SEFAZ")))
            << told.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Contas a Receber excluidas.")));
        EXPECT_TRUE(told.join(QLatin1Char('|')).contains(QStringLiteral("Estorno de processos concluido")));
    }
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1) << "the sale keeps its number";
    const auto held = sefaz->note(key);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->cStat, 101);
    ASSERT_EQ(held->events.size(), 1u);
    // The processed event beside the note, with the event's protocol.
    const QString evento =
        fileText(QFileInfo(saleField(sale, "LocalXML2").toString())
                     .dir()
                     .filePath(QString::fromStdString(key) + QStringLiteral("-can-procEventoNFe.xml")));
    EXPECT_TRUE(evento.contains(QStringLiteral("<tpEvento>110111</tpEvento>")));
    EXPECT_TRUE(evento.contains(QStringLiteral("<cStat>135</cStat>")));
    EXPECT_TRUE(evento.contains(kMotivo));
    // Stock, receivables and payments back as before the sale; the cash
    // received leaves the account again; the history says so.
    EXPECT_EQ(stock(), before);
    EXPECT_EQ(receivables(sale), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}), 0);
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from LancBancario where Operacao = :PAR1 and Historico like :PAR2"),
                    {{"PAR1", QStringLiteral("Débito")},
                     {"PAR2", QStringLiteral("ESTORNO VENDA NÚM.: %1 %").arg(sale)}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico like :PAR1"),
                    {{"PAR1", QStringLiteral("%ESTORNOU OS PROCESSOS DA VENDA: %1 %").arg(sale)}}),
              1);
    EXPECT_EQ(numberState(1), kNumeroCancelado);
    // The event receipt on the receipt printer.
    ASSERT_TRUE(printer->waitForJobs(1));
    const std::string recibo = printer->jobs()[0].toStdString();
    EXPECT_NE(recibo.find("EVENTO"), std::string::npos);
    EXPECT_NE(recibo.find("Cancelamento"), std::string::npos);
    EXPECT_NE(recibo.find(kMotivo.toStdString()), std::string::npos);
    // The authority answers in Brasilia time; the receipt shows the shop's
    // state's clock (Paraná, UTC−3), whatever zone the machine runs in.
    const auto registro = recibo.find("Registro:");
    ASSERT_NE(registro, std::string::npos) << recibo;
    const QDateTime registrado = QDateTime::fromString(
        QString::fromStdString(recibo.substr(recibo.find_first_not_of(' ', registro + 9), 19)),
        QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    ASSERT_TRUE(registrado.isValid()) << recibo;
    const QDateTime noParana = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    EXPECT_LT(std::abs(registrado.secsTo(QDateTime(noParana.date(), noParana.time()))), 600)
        << registrado.toString().toStdString();
    // With the report format ("Cupom") the receipt is the DANFCe's own
    // cancelled receipt, a roll and not an A4 page (here as a PDF).
    writeStationFile(QStringLiteral("Impressora.txt"), "PDF");
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
    nfceConsole().imprimirEvento(saleField(sale, "LocalXML2").toString());
    ASSERT_TRUE(QFile::exists(nfceConsole().ultimoPdf())) << nfceConsole().ultimoPdf().toStdString();
    const QString texto = pdfToText(nfceConsole().ultimoPdf()).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("DOCUMENTO CANCELADO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("NFC-e CANCELADA"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("135 - Evento registrado"))) << "not the A4 event report";
    EXPECT_LT(pdfPageSizeMm(nfceConsole().ultimoPdf()).width(), 100.0) << "a receipt roll";
    // With "A4", the event report.
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("A4"); });
    nfceConsole().imprimirEvento(saleField(sale, "LocalXML2").toString());
    const QString a4 = pdfToText(nfceConsole().ultimoPdf()).simplified();
    EXPECT_TRUE(a4.contains(kMotivo)) << a4.toStdString();
    EXPECT_TRUE(a4.contains(QStringLiteral("135 - Evento registrado"))) << a4.toStdString();
    EXPECT_GT(pdfPageSizeMm(nfceConsole().ultimoPdf()).width(), 200.0);
}

// The console's operations that talk to the authority or spend numbers
// need the NFE right: an operator without it is asked for the password of an
// administrator who has it; a refusal leaves everything as it was.
TEST_F(CounterSale, TheConsoleOperationsNeedTheNfeRight) {
    struct Case {
        const char* button;
        std::function<QAbstractButton*(Ui::TFormNFCE&)> of;
    };
    const Case cases[] = {
        {"Status Serviço", [](Ui::TFormNFCE& c) { return c.btnStatusServ; }},
        {"Criar e Enviar", [](Ui::TFormNFCE& c) { return c.btnCriarEnviar; }},
        {"OK (Início da NFE)", [](Ui::TFormNFCE& c) { return c.Button2; }},
        {"Inutilizar Numeração", [](Ui::TFormNFCE& c) { return c.btnInutilizar; }},
        {"Enviar notas em contingência", [](Ui::TFormNFCE& c) { return c.btnEnviarContingencia; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        onConsole([&](Ui::TFormNFCE& c) {
            ScriptedDialogs script;
            script.answer(DialogButton::Ok, QStringLiteral("Operação da NFC-e restrita"))
                .answerText(QStringLiteral("1234"))  // the operator's own password: no right
                .answer(DialogButton::Ok, QStringLiteral("Usuário sem permissão"));
            QTest::mouseClick(k.of(c), Qt::LeftButton);
        });
    }
    EXPECT_TRUE(sefaz->calls().empty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0);
    // The manager's password lets the operation through.
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Operação da NFC-e restrita"))
            .answerText(QStringLiteral("4321"))
            .answer(DialogButton::Ok, QStringLiteral("Número da NFE alterado com sucesso"));
        QTest::mouseClick(c.BtAmpliar, Qt::LeftButton);
        QTest::mouseClick(c.Button2, Qt::LeftButton);
    });
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
}

TEST_F(CounterSale, KeptNumbersAreVoidedFromTheConsoleWithTheirReceipt) {
    db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    sefaz->setMode(standin::SefazMode::reject);
    sell(QStringLiteral("80"),
         [](ScriptedDialogs& s) { s.answer(DialogButton::Ok, QStringLiteral("NOTA REJEITADA")); });
    ASSERT_EQ(numberState(1), kNumeroInutilizar);
    // "Ampliar" twice and "OK": numbers 2 and 3 skipped by hand, both kept
    // for voiding too.
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        EXPECT_EQ(c.SP1->value(), 1);
        QTest::mouseClick(c.BtAmpliar, Qt::LeftButton);
        QTest::mouseClick(c.BtAmpliar, Qt::LeftButton);
        QTest::mouseClick(c.Button2, Qt::LeftButton);
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Número da NFE alterado com sucesso")});
    });
    ASSERT_EQ(numberState(2), kNumeroInutilizar);
    ASSERT_EQ(numberState(3), kNumeroInutilizar);

    // Never above the last number: a number not reached yet is not voided.
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.answerText(QStringLiteral("1-5"), DialogButton::Ok, QStringLiteral("inutilizar"))
            .answer(DialogButton::Ok, QStringLiteral("Não é possível inutilizar o número 5"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        EXPECT_EQ(script.shown().value(0).request.defaultText, QStringLiteral("1-3")) << "the kept numbers offered";
    });
    EXPECT_TRUE(sefaz->voided().empty());

    // A refusal leaves them kept.
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1-3"), DialogButton::Ok, QStringLiteral("inutilizar"))
            .answerText(QStringLiteral("Numeracao nao utilizada por rejeicao"), DialogButton::Ok,
                        QStringLiteral("motivo da inutilização"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(QStringLiteral("Código: 778")));
        EXPECT_EQ(script.shown().value(0).request.defaultText, QStringLiteral("1-3"))
            << "the kept numbers offered";
    });
    EXPECT_EQ(numberState(1), kNumeroInutilizar);
    EXPECT_TRUE(sefaz->voided().empty());

    sefaz->setMode(standin::SefazMode::authorise);
    printer->clear();
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("1-3"), DialogButton::Ok, QStringLiteral("inutilizar"))
            .answerText(QStringLiteral("Numeracao nao utilizada por rejeicao"), DialogButton::Ok,
                        QStringLiteral("motivo da inutilização"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        EXPECT_TRUE(
            script.texts().join(QLatin1Char('|')).contains(QStringLiteral("Números 1 a 3 inutilizados")))
            << script.texts().join(QLatin1Char('|')).toStdString();
    });
    ASSERT_EQ(sefaz->voided().size(), 1u);
    EXPECT_NE(sefaz->voided()[0].find("|65|1|1|3"), std::string::npos) << sefaz->voided()[0];
    EXPECT_EQ(numberState(1), kNumeroInutilizado);
    EXPECT_EQ(numberState(2), kNumeroInutilizado);
    EXPECT_EQ(numberState(3), kNumeroInutilizado);
    ASSERT_TRUE(printer->waitForJobs(1));
    const std::string recibo = printer->jobs()[0].toStdString();
    EXPECT_NE(recibo.find("NUM. INUTILIZADA:"), std::string::npos);
    EXPECT_NE(recibo.find("1 a 3"), std::string::npos);
    EXPECT_NE(recibo.find("102 - "), std::string::npos);

    // With the report format the A4 voiding report is kept as a PDF, never
    // sent to the receipt roll.
    writeStationFile(QStringLiteral("Impressora.txt"), "PDF");
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
    nfceConsole().imprimirInutilizacao();
    ASSERT_TRUE(QFile::exists(nfceConsole().ultimoPdf())) << nfceConsole().ultimoPdf().toStdString();
    const QString texto = pdfToText(nfceConsole().ultimoPdf()).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("INUTILIZAÇÃO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Numeracao nao utilizada por rejeicao")))
        << texto.toStdString();
}

TEST_F(CounterSale, ContingencyNotesAreSentFromTheConsoleOnceTheAuthorityIsBack) {
    db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    // A note another station issued offline: its file is on that station.
    const qint64 other = db->insert(QStringLiteral("Venda"),
                                    {{"Data", QDateTime::currentDateTime()},
                                     {"Status", QStringLiteral("NFCE OFFLINE")},
                                     {"Cliente", QStringLiteral("CONSUMIDOR")},
                                     {"NumNFCE", 90},
                                     {"ChaveNFE", QString(44, QLatin1Char('4'))},
                                     {"LocalXML2", QStringLiteral("/outra-estacao/Logs/nota-nfe.xml")}})
                             .toLongLong();
    sefaz->setMode(standin::SefazMode::down);
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs& s) {
        s.answer(DialogButton::Ok, QStringLiteral("A SEFAZ não respondeu"));
    });
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    // The counter's next sale, current when the console is opened.
    const qint64 next = DM1->Venda["Codigo"].asInt64();
    ASSERT_GT(next, sale);
    sefaz->setMode(standin::SefazMode::authorise);
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        printer->clear();
        QTest::mouseClick(c.btnEnviarContingencia, Qt::LeftButton);
        const QString said = script.texts().join(QLatin1Char('|'));
        EXPECT_TRUE(said.contains(QStringLiteral("1 de 1 NFC-e em contingência enviada(s) à SEFAZ.")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("1 NFC-e em contingência de outras estações")) &&
                    said.contains(QStringLiteral("vendas %1").arg(other)))
            << said.toStdString();
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(other, "Status").toString(), QStringLiteral("NFCE OFFLINE")) << "left to its station";
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->tpEmis, 9);
    EXPECT_FALSE(printer->waitForJobs(1, 1000)) << "the DANFCe printed in contingency is not printed again";
    // Back on the sale screen, the next barcodes go on the counter's sale,
    // not on the last sale the console sent.
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), next);
    EXPECT_EQ(ringDrinks(), next);
    EXPECT_EQ(saleField(next, "Status").toString(), QStringLiteral("Efetuada"));
}

TEST_F(CounterSale, TheNoteIsMailedOverTlsWithItsXmlAndDanfce) {
    standin::SmtpOptions o;
    o.user = "nfce@loja.com.br";
    o.password = "senha-do-smtp";
    standin::SmtpStandIn smtp(o);
    writeStationFile(QStringLiteral("ca-smtp.pem"), QByteArray::fromStdString(standin::pki().caPem));
    changeSettings([&](NFCeSettings& s) {
        s.email.host = QStringLiteral("127.0.0.1");
        s.email.port = QString::number(smtp.port());
        s.email.user = QStringLiteral("nfce@loja.com.br");
        s.email.pass = QStringLiteral("senha-do-smtp");
        s.email.assunto = QStringLiteral("Sua NFC-e");
        s.email.mensagem = {QStringLiteral("Segue a nota da sua compra.")};
        s.email.arquivoCA = dir.filePath(QStringLiteral("ca-smtp.pem"));
    });
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script
            .answer(DialogButton::No, QStringLiteral("seu programa de e-mail"))  // not the desktop's: SMTP
            .answerText(QStringLiteral("cliente@exemplo.com.br"), DialogButton::Ok,
                        QStringLiteral("Email de destino"));
        QTest::mouseClick(i.btnEnviarEmail, Qt::LeftButton);
        EXPECT_TRUE(script.texts().contains(QStringLiteral("E-mail enviado")))
            << script.texts().join(QLatin1Char('|')).toStdString();
    });
    const auto mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1u);
    const standin::SmtpMessage& m = mails[0];
    EXPECT_TRUE(m.overTls);
    EXPECT_EQ(m.user, "nfce@loja.com.br");
    EXPECT_EQ(m.to, std::vector<std::string>{"cliente@exemplo.com.br"});
    EXPECT_EQ(m.header("Subject"), "Sua NFC-e");
    const QString key = saleField(sale, "ChaveNFE").toString();
    std::string xml, pdf;
    for (const standin::MailPart& p : m.attachments()) {
        if (p.fileName == key.toStdString() + "-nfe.xml") xml = p.bytes;
        if (QString::fromStdString(p.fileName).endsWith(QStringLiteral(".pdf"))) pdf = p.bytes;
    }
    EXPECT_EQ(QString::fromStdString(xml).trimmed(),
              fileText(saleField(sale, "LocalXML2").toString()).trimmed());
    ASSERT_TRUE(pdf.starts_with("%PDF"));
    const QString pdfFile = dir.filePath(QStringLiteral("anexo.pdf"));
    {
        QFile f(pdfFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf.data(), static_cast<qint64>(pdf.size()));
    }
    QString grouped;
    for (int k = 0; k < 44; k += 4) grouped += key.mid(k, 4) + (k < 40 ? QStringLiteral(" ") : QString());
    EXPECT_TRUE(pdfToText(pdfFile).simplified().contains(grouped));
}

// A server that cannot upgrade to TLS but would take the password in clear:
// the mail is not sent, the password never leaves, and the cashier is told.
TEST_F(CounterSale, TheMailPasswordNeverGoesToAServerWithoutTls) {
    standin::SmtpOptions o;
    o.user = "nfce@loja.com.br";
    o.password = "senha-do-smtp";
    o.offersStarttls = false;
    o.authInClear = true;
    standin::SmtpStandIn smtp(o);
    changeSettings([&](NFCeSettings& s) {
        s.email.host = QStringLiteral("127.0.0.1");
        s.email.port = QString::number(smtp.port());
        s.email.user = QStringLiteral("nfce@loja.com.br");
        s.email.pass = QStringLiteral("senha-do-smtp");
        s.email.ssl = false;  // "SMTP exige conexão segura" left unticked
    });
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("seu programa de e-mail"))
            .answerText(QStringLiteral("cliente@exemplo.com.br"), DialogButton::Ok,
                        QStringLiteral("Email de destino"))
            .answer(DialogButton::Ok, QStringLiteral("Problemas ao enviar E-mail"));
        QTest::mouseClick(i.btnEnviarEmail, Qt::LeftButton);
        EXPECT_TRUE(script.texts().last().contains(QStringLiteral("não oferece conexão segura")))
            << script.texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_TRUE(smtp.messages().empty());
    for (const std::string& line : smtp.transcript()) EXPECT_NE(line.rfind("AUTH", 0), 0u) << line;
}

TEST_F(CounterSale, TheAccessKeyButtonShowsTheStoredNoteInTheConsolesTree) {
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        QTest::mouseClick(i.Button8, Qt::LeftButton);  // "Chave de acesso"
    });
    QTreeWidget& tree = *FormNFCE->ui->trvwNFe;
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* nota = tree.topLevelItem(0);
    EXPECT_EQ(nota->text(0), QStringLiteral("NFe") + saleField(sale, "ChaveNFE").toString());
    QStringList grupos;
    for (int k = 0; k < nota->childCount(); ++k) grupos << nota->child(k)->text(0);
    EXPECT_TRUE(grupos.contains(QStringLiteral("Produto003")) &&
                !grupos.contains(QStringLiteral("Produto004")))
        << grupos.join(QLatin1Char(',')).toStdString();
    const auto items = tree.findItems(QStringLiteral("cStat= 100"), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(items.size(), 1);
    EXPECT_FALSE(tree.findItems(QStringLiteral("ICMS"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

// A cashier without the reversal right cancels a note: the authority
// registers the cancellation, and the reversal asks for the password of a
// user who has the right (the manager's); with it the sale's money leaves
// the books and the period's payments.
TEST_F(CounterSale, ACashierCancelsANoteAndAnApproverReversesItsMoney) {
    db->execute(QStringLiteral("update Cad_usu set Estorno = 'Não' where Usuario = 'caixa'"));
    db->execute(QStringLiteral("update Cad_usu set Estorno = 'Sim' where Usuario = 'gerente'"));
    DM1->Usuario.requery();
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    ASSERT_TRUE(printer->waitForJobs(1));
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(kMotivo, DialogButton::Ok, QStringLiteral("motivo do cancelamento"))
            .answer(DialogButton::Ok, QStringLiteral("estorno dessa venda"))
            .answerText(QStringLiteral("4321"), DialogButton::Ok);
        QTest::mouseClick(i.Button2, Qt::LeftButton);
        const QString told = script.texts().join(u'|');
        EXPECT_TRUE(told.contains(QStringLiteral("Peça a senha de um usuário com permissão de estorno")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Estorno de processos concluido"))) << told.toStdString();
    });
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where Historico like :PAR1"),
                    {{"PAR1", QStringLiteral("%gerente AUTORIZOU O ESTORNO DA VENDA: %1").arg(sale)}}),
              1);
    // The cancelled note's money is no longer the period's.
    const ClosingPeriod period{QDateTime(QDate::currentDate(), QTime(0, 0)), QDateTime::currentDateTime()};
    EXPECT_TRUE(paymentSums(*db, QStringLiteral("caixa"), period).empty());
}

// The justification an operator types is text on the event receipt, never
// printer markup: the drawer tag in it opens no drawer (only an approver
// opens the drawer), and its line breaks add no lines.
TEST_F(CounterSale, TheDrawerTagInAJustificationOpensNoDrawer) {
    db->execute(QStringLiteral("update Cad_usu set Estorno = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    ASSERT_TRUE(printer->waitForJobs(1));
    printer->clear();
    const QString motivo = QStringLiteral("Cliente desistiu </abre_gaveta></abre_gaveta>\r\nPAGO da compra");
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(motivo, DialogButton::Ok, QStringLiteral("motivo do cancelamento"))
            .answer(DialogButton::Ok, QStringLiteral("estorno dessa venda"));
        QTest::mouseClick(i.Button2, Qt::LeftButton);
    });
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    ASSERT_TRUE(printer->waitForJobs(1));
    const QByteArray recibo = printer->jobs()[0];
    EXPECT_TRUE(recibo.contains("EVENTO"));
    EXPECT_FALSE(recibo.contains(QByteArray("\x1bp", 2))) << "a drawer pulse";
    EXPECT_TRUE(recibo.contains("Cliente desistiu </abre_gaveta></abre_gaveta>")) << recibo.toStdString();
    EXPECT_TRUE(recibo.contains(" PAGO da compra")) << recibo.toStdString();
    EXPECT_FALSE(recibo.contains("\nPAGO") || recibo.contains("\rPAGO")) << "a line of its own";
}

// The document typed at the payment is refused by the note, which takes the
// one the operator confirms: the sale keeps the one that went on the note.
TEST_F(CounterSale, TheSaleKeepsTheDocumentOnItsNote) {
    const qint64 sale = sell(QStringLiteral("50"), [](ScriptedDialogs& s) {
        s.answerText(QStringLiteral("12345678900"), DialogButton::Ok, QStringLiteral("Digite o CPF / CNPJ"))
            .answer(DialogButton::Ok, QStringLiteral("CPF/CNPJ incorreto"))
            .answerText(QStringLiteral("52998224725"), DialogButton::Ok, QStringLiteral("Confirme o CPF/CNPJ"));
    }, DialogButton::Yes);
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_TRUE(saleField(sale, "NotaCompleta").toString().contains(QStringLiteral("<CPF>52998224725</CPF>")));
    EXPECT_EQ(saleField(sale, "FaxCliente").toString(), QStringLiteral("52998224725"));
}

// The note is authorised and the sale's record fails (the disk full a
// moment): the sale keeps its note and waits; F9 again writes the record
// once, without sending the note again.
TEST_F(CounterSale, AnAuthorisedNoteWhoseRecordFailedIsCompletedByTheNextAttempt) {
    db->execute(QStringLiteral("create trigger sem_historico before insert on HistoricoSistema when "
                               "new.Historico like '%INSERIU A VENDA%' begin select raise(abort, 'disco cheio'); end"));
    ScriptedDialogs entry;
    for (int code : {5, 6}) {
        QTest::keyClicks(ui().DBEdit6,
                         db->scalar(QStringLiteral("select CodBarras from Cad_prod where Codigo = :PAR1"), {{"PAR1", code}})
                             .toString());
        QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
        QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    }
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    bool failedOpen = false, finished = false;
    QTimer::singleShot(0, [&] {
        struct Fecha {
            ~Fecha() {
                if (FrmTroco->isVisible()) FrmTroco->reject();
            }
        } fecha;
        Ui::TFrmTroco& t = *FrmTroco->ui;
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        lines.edit();
        lines["Valor"].setCurrency(Dialect::normalize(saleField(sale, "TotalGeral"), FieldKind::Decimal).value<Currency>());
        lines.post();
        {
            ScriptedDialogs script;
            script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?")).acknowledgeMessages();
            QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
            EXPECT_TRUE(script.texts().join(u'|').contains(QStringLiteral("O banco de dados recusou a operação")))
                << script.texts().join(u'|').toStdString();
        }
        failedOpen = FrmTroco->isVisible();
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                        {{"PAR1", QString::number(sale)}}),
                  0);
        db->execute(QStringLiteral("drop trigger sem_historico"));
        ScriptedDialogs script;
        QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
        finished = !FrmTroco->isVisible();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_TRUE(failedOpen) << "the failed record leaves the form open";
    EXPECT_TRUE(finished);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(saleField(sale, "NumNFCE").toInt(), 1);
    EXPECT_EQ(sefaz->notes().size(), 1u) << "the note went once";
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1 and NumNFE = 1"),
                    {{"PAR1", QString::number(sale)}}),
              1);
}

// A tab paid in part in advance by card, the rest in cash at its close:
// the advance is money on account and gets no note of its own (not even
// from "Gerar NFCE"); the tab's note declares its items at their full
// value and pays them with the card's advance and the cash, change
// included, as the authority checks.
TEST_F(CounterSale, ATabsAdvanceIsDeclaredOnTheTabsNoteByItsOwnMethod) {
    const qint64 tab = drinksTab("7", "ANA");
    // 10,00 in advance by card.
    qint64 advance = 0;
    {
        ScriptedDialogs script;
        advance = payTabInAdvance(tab, "10", "CARTAO", script, [](Ui::TFrmTroco& t) {
            // No note for an advance: "Emissão da NFC-E" is not ticked and
            // cannot be ticked.
            EXPECT_FALSE(t.CheckEmissao->isChecked());
            EXPECT_FALSE(t.CheckEmissao->isEnabled());
            QTest::mouseClick(t.CheckEmissao, Qt::LeftButton, {}, QPoint(6, t.CheckEmissao->height() / 2));
            EXPECT_FALSE(t.CheckEmissao->isChecked());
        });
        const QString told = script.texts().join(u'|');
        EXPECT_FALSE(told.contains(QStringLiteral("CPF/CNPJ"))) << told.toStdString();
    }
    ASSERT_NE(advance, 0);
    ASSERT_NE(advance, tab);
    EXPECT_EQ(saleField(advance, "Status").toString(), QStringLiteral("Faturada"));
    EXPECT_TRUE(saleField(advance, "NumNFCE").isNull());
    EXPECT_TRUE(sefaz->notes().empty()) << "no note for money on account";
    EXPECT_EQ(Dialect::normalize(saleField(tab, "TotalGeral"), FieldKind::Decimal).value<Currency>(),
              Currency::fromDouble(11.5));

    // The rest, 11,50, paid with 20,00 in cash: the tab's note.
    sefaz->expectPayments({{"04", ""}, {"01", ""}});
    chooseTab(tab);
    bool paid = false;
    QTimer::singleShot(0, [&] {
        paid = payOnForm({{QStringLiteral("DINHEIRO"), QStringLiteral("20")}}, [](ScriptedDialogs&) {});
    });
    QTest::mouseClick(ui().Salvar, Qt::LeftButton);
    EXPECT_TRUE(paid) << shown.join(u'|').toStdString();
    EXPECT_EQ(change, QStringLiteral("8,50"));
    ASSERT_EQ(saleField(tab, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
        << saleField(tab, "MotivoNFCE").toString().toStdString();
    EXPECT_EQ(sefaz->pendingPaymentExpectations(), 0u);
    const auto held = sefaz->note(saleField(tab, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    const QString xml = QString::fromStdString(held->xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<vProd>21.50</vProd>"))) << "the items at their full value";
    EXPECT_TRUE(xml.contains(QStringLiteral("<vNF>21.50</vNF>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<tPag>04</tPag><vPag>10.00</vPag>"))) << xml.toStdString();
    // The cash line as it was handed over (the 11,50 the sale keeps and the
    // change), and the change declared.
    const Currency cash = Dialect::normalize(db->scalar(QStringLiteral("select Valor from pagamentos where "
                                                                       "NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"),
                                                        {{"PAR1", tab}}),
                                             FieldKind::Decimal)
                              .value<Currency>();
    EXPECT_EQ(cash, Currency::fromDouble(11.5)) << "the sale keeps the net amount";
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<tPag>01</tPag><vPag>%1</vPag>")
                         .arg(QString::fromStdString((cash + *Currency::parseBR("8,50")).toString(2)))))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<vTroco>8.50</vTroco>"))) << xml.toStdString();
    EXPECT_EQ(sefaz->notes().size(), 1u);

    // "Gerar NFCE" refuses the advance a note of its own.
    onIssuingScreen(advance, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("é o pagamento antecipado de uma comanda"));
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
    });
    EXPECT_TRUE(saleField(advance, "NumNFCE").isNull());
    EXPECT_EQ(sefaz->notes().size(), 1u);
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 1);

    // Nor does it list it among the sales still to issue ("Abertas").
    onIssuingScreen(tab, [&](Ui::TFrmImportaNFCE& i) {
        i.RBAbertas->setChecked(true);
        QTest::mouseClick(i.Label41, Qt::LeftButton);
        EXPECT_TRUE(FrmImportaNFCE->vendas().isOpen());
        EXPECT_FALSE(FrmImportaNFCE->vendas().locate(QStringLiteral("Codigo"), advance));
    });
}

}  // namespace
}  // namespace zv::test
