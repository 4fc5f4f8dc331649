// A counter sale all the way through the program's own screens, offscreen,
// against the SEFAZ stand-in over mutual TLS: start-up makes the screens,
// the operator logs in, opens the register, rings up three items by barcode,
// receives with F7, pays cash with change and finishes; the sale's NFC-e is
// issued and its DANFCe reaches the printer stand-in (or a PDF). Then the
// same with the authority denying, refusing, repeating, answering slowly and
// not answering at all (and the note sent later from "Gerar NFCE").
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/frm_login.h"
#include "app/login.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_status.h"
#include "nfe/transport/dfe_ssl.h"
#include "payment/frm_troco.h"
#include "sefaz_station.h"
#include "support/pdf_text.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_frm_troco.h"

namespace zv::test {
namespace {

class CounterSale : public SefazStation {
protected:
    void SetUp() override {
        SefazStation::SetUp();
        loginState().reset();
        loginHooks().showLoginWindow = [] {
            FrmLogin->loadUsers();
            const auto found =
                FrmLogin->ui->DBLookupListBox1->findItems(QStringLiteral("caixa"), Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.first());
            FrmLogin->ui->Edit1->setText(QStringLiteral("1234"));
            FrmLogin->OkClick();
        };
        // Start-up makes the screens and plugs the issuing into the finish.
        for (const StartupStep& step : programSteps(DataModuleSteps{}))
            if (step.run) step.run();
        ASSERT_TRUE(FrmMenu && FrmTroco && FrmImportaNFCE);
        FrmMenu->FormShow();
        {
            ScriptedDialogs script;
            script.acknowledgeMessages();
            FrmMenu->FormActivate();  // the login; the register is still closed
            EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Zovar não aberto")});
        }
        {
            ScriptedDialogs script;
            script.answerText(QStringLiteral("100"), DialogButton::Ok, QStringLiteral("início do movimento"))
                .cancel(QStringLiteral("Deseja imprimir a abertura?"));
            FrmMenu->ui->Speedbutton1->click();  // "ABRIR CAIXA"
        }
        FrmMenu->ui->CHNaoImprimir->setChecked(true);  // no kitchen tickets in these sales
    }
    void TearDown() override {
        setNfceIssuer({});
        destroyScreens();
        SefazStation::TearDown();
    }

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }

    // Three drinks by barcode (21,50), F7, cash of `cash`, then the finish: `script`
    // answers what the finish and the issuing ask.
    qint64 sell(const QString& cash, const std::function<void(ScriptedDialogs&)>& answers) {
        ScriptedDialogs entry;  // nothing is asked while the items go in
        for (int code : {5, 6, 7}) {
            const QString barcode =
                db->scalar(QStringLiteral("select CodBarras from Cad_prod where Codigo = :PAR1"),
                           {{"PAR1", code}})
                    .toString();
            QTest::keyClicks(ui().DBEdit6, barcode);
            QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
            QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        }
        const qint64 sale = DM1->Venda["Codigo"].asInt64();
        EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                        {{"PAR1", sale}}),
                  3);
        bool finished = false;
        QTimer::singleShot(0, [&] {
            struct Fecha {
                ~Fecha() {
                    if (FrmTroco->isVisible()) FrmTroco->reject();
                }
            } fecha;
            ASSERT_TRUE(FrmTroco->isVisible());
            Ui::TFrmTroco& t = *FrmTroco->ui;
            ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
            const QModelIndex cell = t.DBGrid1->model()->index(DM1->TabPagamentos.currentIndex(), 3);
            t.DBGrid1->setCurrentIndex(cell);
            t.DBGrid1->edit(cell);
            QLineEdit* editor = t.DBGrid1->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, cash);
            QTest::keyClick(editor, Qt::Key_Return);
            change = t.Edit3->text();
            ScriptedDialogs script;
            script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            answers(script);
            QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
            finished = !FrmTroco->isVisible();
            shown = script.texts();
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        EXPECT_TRUE(finished) << shown.join(QStringLiteral(" | ")).toStdString();
        return sale;
    }

    QString change;
    QStringList shown;
};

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
    // The next counter sale is current.
    EXPECT_GT(DM1->Venda["Codigo"].asInt64(), sale);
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
    changeSettings([](NFCeSettings& s) { s.webService.timeOut = QStringLiteral("1000"); });
    sefaz->setMode(standin::SefazMode::slow);
    sefaz->setDelay(6000);
    const auto start = std::chrono::steady_clock::now();
    const qint64 sale = sell(QStringLiteral("100"), [](ScriptedDialogs&) {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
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
    ASSERT_TRUE(printer->waitForJobs(1));
    EXPECT_NE(printer->jobs()[0].toStdString().find("CONTING"), std::string::npos)
        << "the contingency DANFCe";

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

}  // namespace
}  // namespace zv::test
