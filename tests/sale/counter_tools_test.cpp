// The main screen's counter tools through the screen: the cash drawer (F12
// and its button) against a network printer stand-in, the media player, and
// "Atualizar sistema" against an HTTPS update server on loopback.
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "nfce/frm_status.h"
#include "sale/cash_drawer.h"
#include "sale/media_player.h"
#include "sale/program_update.h"
#include "platform/raw_port.h"
#include "support/dialog_script.h"
#include "support/https_stand_in.h"
#include "support/printer_stand_in.h"
#include "counter_station.h"
#include "support/sale_station.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_frm_troco.h"

using namespace zv;

namespace {

// A ticket's bytes with its hh:mm:ss printing times blanked.
QByteArray withoutTime(QByteArray ticket) {
    static const QRegularExpression time(QStringLiteral("\\b\\d\\d:\\d\\d:\\d\\d\\b"));
    return QString::fromLatin1(ticket).replace(time, QStringLiteral("hh:mm:ss")).toLatin1();
}

const QString kDrawerWarning =
    QStringLiteral("A abertura da gaveta só pode ser feita por usuários administradores");

class CounterTools : public test::CounterStation {
protected:
    void SetUp() override {
        CounterStation::SetUp();
        ASSERT_TRUE(printer.ok());
    }

    test::PrinterStandIn printer;
};

// F12 (and its button) asks for an administrator's password: only an
// administrator who may delete opens the drawer; the kick goes to the
// drawer's port, or to the ticket printer when the drawer has none.
TEST_F(CounterTools, F12OpensTheDrawerThroughThePrinterAfterAnAdministratorsPassword) {
    struct Case {
        const char* password;
        const char* said;  // the last thing said
        bool opened;
    };
    const Case cases[] = {
        {"9999", "Senha incorreta: nenhum usuário tem essa senha.", false},
        {"1234", "Senha incorreta ou usuário não é administrador", false},  // an operator
        {"7777", "Senha incorreta ou usuário não é administrador", false},  // may not delete
        {"4321", "Comando de abertura enviado à gaveta.", true},
    };
    start(printer.address(), QStringLiteral("LPT1"));
    int jobs = 0;
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QString::fromLatin1(c.password));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F12);
        ASSERT_EQ(script.shown().size(), 3) << script.texts().join(" | ").toStdString();
        EXPECT_EQ(script.shown()[0].request.text, kDrawerWarning);
        // Whose password the prompt wants, and every ending said.
        EXPECT_EQ(script.shown()[1].request.text, QStringLiteral("Senha de um administrador para abrir a gaveta"));
        EXPECT_EQ(script.texts().last(), QString::fromUtf8(c.said)) << c.password;
        if (c.opened) ++jobs;
    }
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobCount(), jobs);
    EXPECT_TRUE(printer.jobs()[0].endsWith(drawerKick()));
    EXPECT_TRUE(printer.jobs()[0].startsWith(codePageCommand() + "Abertura de caixa "));

    // No drawer port of its own: the ticket printer's channel, from the button.
    delete FrmMenu;
    FrmMenu = nullptr;
    printer.clear();
    start(QString(), printer.address());
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answerText(QStringLiteral("4321"));
    ui().BtnF12->click();
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(printer.jobs()[0].endsWith(drawerKick()));
}

TEST_F(CounterTools, ADrawerPrinterThatRefusesIsSaid) {
    printer.setMode(test::PrinterStandIn::Mode::Refuse);
    start(printer.address(), QString());
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answerText(QStringLiteral("4321"));
    QTest::keyClick(ui().DBEdit6, Qt::Key_F12);
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_TRUE(script.texts().last().startsWith(QStringLiteral("Não foi possível abrir a gaveta: ")))
        << script.texts().last().toStdString();
}

TEST_F(CounterTools, ExibirPlayerShowsThePlayerWithTheStationsAlertSound) {
    start(QString(), QString());
    EXPECT_FALSE(FrmMenu->MP2->isVisibleTo(FrmMenu));
    ui().ExibirPlayer1->trigger();
    EXPECT_TRUE(FrmMenu->MP2->isVisibleTo(FrmMenu));
    // Without "Alerta.wav" the player says it has no sound.
    EXPECT_EQ(FrmMenu->MP2->FileName->text(), QStringLiteral("Sem som de alerta"));
}

// "Remover foco Valor total" sends the price fields back to an empty code
// field; "Usar leitor de códigos" sends the description there.
TEST_F(CounterTools, TheFocusRulesOfTheEntryFields) {
    start(QString(), QString());
    for (QWidget* field : {static_cast<QWidget*>(ui().Edit2), static_cast<QWidget*>(ui().dbedit10)}) {
        ui().ChRemoverFoco->setChecked(false);
        FrmMenu->focusField(field);
        EXPECT_EQ(FrmMenu->focusedField(), field);
        ui().ChRemoverFoco->setChecked(true);
        FrmMenu->focusField(ui().DBEdit6);
        FrmMenu->focusField(field);
        EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6) << field->objectName().toStdString();
    }
    ui().CHLeitor->setChecked(false);
    FrmMenu->focusField(ui().DBEdit7);
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit7);
    ui().CHLeitor->setChecked(true);
    FrmMenu->focusField(ui().DBEdit6);
    FrmMenu->focusField(ui().DBEdit7);
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

// The station's marker "Imagem2.tvk" shows the second picture of the
// counter-sale page in place of the logo.
TEST_F(CounterTools, TheCounterPageShowsTheSecondPictureWhenTheStationSaysSo) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("Logo2.jpg"))));
    start(QString(), QString());
    EXPECT_FALSE(ui().Image41->isVisibleTo(FrmMenu));
    writeStationFile(QStringLiteral("Imagem2.tvk"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    ui().PageControl2->setCurrentWidget(ui().TabSheet3);
    EXPECT_TRUE(ui().Image41->isVisibleTo(FrmMenu));
    EXPECT_FALSE(ui().Image40->isVisibleTo(FrmMenu));
    EXPECT_FALSE(ui().Image41->pixmap().isNull());
}

// ------------------------------------------------------------ the finish

// "Imprimir Sempre" with "Imprimir segunda ficha" prints the customer ticket
// twice; "Perguntar impressão" asks for it first ("Deseja imprimir a 1ª
// ficha?"), Cancel printing none.
TEST_F(CounterTools, TheTicketOptionsChangeTheCustomerTicketsOfTheFinish) {
    start(QString(), printer.address());
    ui().CHPrint->click();
    struct Case {
        bool second, ask;
        DialogButton answer;
        int tickets;
    };
    const Case cases[] = {
        {false, false, DialogButton::None, 1},
        {true, false, DialogButton::None, 2},
        {false, true, DialogButton::Cancel, 0},
        {true, true, DialogButton::Ok, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second " << c.second << " ask " << c.ask);
        ui().CHImpSeg->setChecked(c.second);
        ui().ChImpSempre->setChecked(c.ask);
        printer.clear();
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        const qint64 code = sell(script, [&] {
            if (c.ask) script.answer(c.answer, QStringLiteral("Deseja imprimir a 1ª ficha?"));
        });
        EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada"));
        if (c.tickets) {
            ASSERT_TRUE(printer.waitForJobs(c.tickets));
        }
        EXPECT_EQ(printer.jobCount(), c.tickets) << script.texts().join(" | ").toStdString();
        // The second copy is the same ticket; only its printing time may
        // have moved on by a second.
        if (c.tickets == 2) {
            EXPECT_EQ(withoutTime(printer.jobs()[0]), withoutTime(printer.jobs()[1]));
        }
    }
}

// "Gerar Rascunho": the finish keeps the sale as a draft, with nothing
// received, and the next counter sale starts.
TEST_F(CounterTools, ADraftSaleStaysADraftAndTheNextSaleStarts) {
    start(QString(), printer.address());
    ui().ChRasc->click();
    ui().CHPrint->click();
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("guardada como rascunho"));  // said when done
    const qint64 code = sell(script, {}, true);
    EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Rascunho"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                    {{"PAR1", QString::number(code)}}),
              0);
    EXPECT_EQ(printer.jobCount(), 0);
    EXPECT_GT(DM1->Venda["Codigo"].asInt64(), code);
    EXPECT_EQ(script.shown().size(), 1) << script.texts().join(" | ").toStdString();
}

// The counter sale that follows a finish: the finish's defaults, the
// station's default customer without blanks, a zero line per method.
TEST_F(CounterTools, TheNextCounterSaleHasTheDefaultsOfTheFinish) {
    writeStationFile(QStringLiteral("Cli.txt"), "  BALCÃO \n");
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    test::ScriptedDialogs script;
    const qint64 finished = sell(script);
    const qint64 next = DM1->Venda["Codigo"].asInt64();
    ASSERT_GT(next, finished);
    EXPECT_EQ(saleField(next, "CFOP"), QStringLiteral("5102"));
    EXPECT_EQ(saleField(next, "CFOP1"), QStringLiteral("Venda de Mercadorias - DE"));
    EXPECT_EQ(saleField(next, "FormaPGTO"), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(saleField(next, "Status"), QStringLiteral("Efetuada"));
    EXPECT_EQ(saleField(next, "Cliente"), QStringLiteral("BALCÃO"));
    EXPECT_EQ(saleField(next, "QuemAtende"), QStringLiteral("caixa"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor = 0"),
                    {{"PAR1", next}}),
              count(QStringLiteral("select count(*) from TabFormas")));
    EXPECT_TRUE(DM1->CadCliFornec.locate(QStringLiteral("Nome"), QStringLiteral("CONSUMIDOR")));
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

// ------------------------------------------------------------ second payment form

// With "Troco.txt" the receive opens the second payment form: the methods
// on function keys, each key adding the amount typed to its method.
TEST_F(CounterTools, TheSecondPaymentFormPutsAmountsOnMethodsByFunctionKey) {
    writeStationFile(QStringLiteral("Troco.txt"));
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    QStringList methods;
    {
        Dataset formas(db, QStringLiteral("select FormaPGTO from TabFormas order by FormaPGTO"));
        formas.open();
        for (formas.first(); !formas.eof(); formas.next()) methods << formas["FormaPGTO"].asString();
    }
    ASSERT_GE(methods.size(), 2);
    ASSERT_LT(methods.size(), 8) << "the eighth key (F10) is to have no method";
    test::ScriptedDialogs script;
    QString first;
    const qint64 code = receive([&](TFrmTroco& form) {
        auto* two = qobject_cast<TFrmTroco2*>(&form);
        ASSERT_NE(two, nullptr);
        QTableWidget* grid = two->SGComandos;
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Comando"));
        EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Forma de pgto"));
        const QStringList labels = {"F1", "F2", "F3", "F5", "F6", "F7", "F8", "F10", "F11", "F12"};
        for (int r = 0; r < labels.size(); ++r) {
            EXPECT_EQ(grid->item(r, 0)->text(), labels[r]);
            EXPECT_EQ(grid->item(r, 1)->text(), methods.value(r));
        }
        first = methods[0];
        QWidget* keys = form.ui->DBGrid1;
        // Nothing paid yet: the proposal is what is missing, as a positive amount.
        script.answerText(QStringLiteral("10"), DialogButton::Ok,
                          QStringLiteral("Digite o valor para ") + first);
        QTest::keyClick(keys, Qt::Key_F1);
        EXPECT_EQ(script.shown().last().request.defaultText, QStringLiteral("25,00"));
        script.answerText(QStringLiteral("5"), DialogButton::Ok);
        QTest::keyClick(keys, Qt::Key_F1);
        EXPECT_EQ(script.shown().last().request.defaultText, QStringLiteral("15,00"));
        // A text that is no number is told, never dropped without a word,
        // and asked again; cancelled, like any cancel, it changes nothing.
        script.answerText(QStringLiteral("dez"), DialogButton::Ok)
            .answer(DialogButton::Ok, QStringLiteral("O valor para ") + first +
                                          QStringLiteral(" não é um valor: digite um número como 10,50."))
            .cancel(QStringLiteral("Digite o valor para ") + first);
        QTest::keyClick(keys, Qt::Key_F1);
        script.answerText(QStringLiteral("3"), DialogButton::Cancel);
        QTest::keyClick(keys, Qt::Key_F1);
        // A key without a method.
        script.acknowledgeMessages();
        QTest::keyClick(keys, Qt::Key_F10);
        EXPECT_EQ(script.texts().last(), QStringLiteral("Comando não atrelado a forma de pagamento"));
        EXPECT_EQ(form.ui->Edit3->text(), QStringLiteral("-10,00"));
        // F4 finishes; what is missing goes to cash.
        script.cancel(QStringLiteral("Deseja verificar as formas de pagamento?"));
        QTest::keyClick(keys, Qt::Key_F4);
        EXPECT_FALSE(form.isVisible()) << script.texts().join(" | ").toStdString();
    });
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and FormaPGTO = :PAR2 "
                             "and Valor = 15"),
              {{"PAR1", code}, {"PAR2", first}}),
        1);
    EXPECT_EQ(saleField(code, "Status"), QStringLiteral("Faturada"))
        << script.texts().join(" | ").toStdString();
}

// F9 on either payment form asks for the NFC-e and finishes, as its
// button says ("[F9] Fechar/Receb. venda - NFC-e"), whatever window the
// system takes for the active one.
class F9OnThePaymentForm : public CounterTools, public ::testing::WithParamInterface<bool> {};

TEST_P(F9OnThePaymentForm, FinishesTheSale) {
    const bool second = GetParam();
    if (second) writeStationFile(QStringLiteral("Troco.txt"));
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
    bool finishing = false;
    const qint64 code = receive([&](TFrmTroco& form) {
        EXPECT_EQ(qobject_cast<TFrmTroco2*>(&form) != nullptr, second);
        db->execute(QStringLiteral("update pagamentos set Valor = 25 where NumVenda = :PAR1 and "
                                   "FormaPGTO = 'DINHEIRO'"),
                    {{"PAR1", DM1->Venda["Codigo"].asInt64()}});
        DM1->TabPagamentos.requery();
        form.finishing = [&, previous = form.finishing] {
            finishing = true;
            EXPECT_TRUE(form.ui->CheckEmissao->isChecked()) << "the NFC-e asked for";
            previous();
        };
        QTest::keyClick(form.ui->DBGrid1, Qt::Key_F9);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(finishing) << script.texts().join(" | ").toStdString();
    EXPECT_NE(saleField(code, "Status"), QStringLiteral("Efetuada")) << script.texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothForms, F9OnThePaymentForm, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "Second" : "First");
                         });

// ------------------------------------------------------------ program update

const QByteArray kOldProgram = "programa antigo\n";
// A program file of another version (its mark as the build puts it).
QByteArray programOfVersion(const char* version) {
    return QByteArray("programa\nZovarVersao=") + version + "\n";
}
// Newer than the running program and larger than the answers of the other
// services (a program file is megabytes).
const QByteArray kNewProgram = programOfVersion("999999.1") + QByteArray(5 << 20, 'z');
const QString kReopen =
    QStringLiteral("Clique em Aplicar Atualizações e abra novamente para as atualizações tenham efeito");

// An Ed25519 key pair of the publisher: the public key (PEM) and a signer.
struct Publisher {
    Publisher() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key.get());
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        publicPem = QByteArray(data, static_cast<int>(n));
        BIO_free(bio);
    }
    QByteArray sign(const QByteArray& bytes) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t n = 64;
        QByteArray out(64, 0);
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<size_t>(bytes.size()));
        EVP_MD_CTX_free(ctx);
        out.resize(static_cast<int>(n));
        return out;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
    QByteArray publicPem;
};

class ProgramUpdateScreen : public CounterTools {
protected:
    void SetUp() override {
        CounterTools::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("programa")));
        program = dir.filePath(QStringLiteral("programa/zovar"));
        writeFile(program, kOldProgram);
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        writeStationFile(QStringLiteral("ac.pem"), QByteArray::fromStdString(standin::pki().caPem));
        server.setHandler([this](const standin::Request& r) { return answer(r); });
        start(QString(), QString());
        FrmMenu->programFile = program;
    }

    // The update settings with the digest published beside the file, or
    // (`signature`) the publisher's key.
    void settings(bool signature, const QString& extra = {}) {
        const QString base = QString::fromStdString(server.url());
        QString ini = QStringLiteral("[Atualizacao]\nEndereco=%1/zovar\nAutoridadesTLS=ac.pem\n").arg(base);
        if (signature) {
            writeStationFile(QStringLiteral("editor.pem"), publisher.publicPem);
            ini += QStringLiteral("ChavePublica=editor.pem\n");
        } else {
            ini += QStringLiteral("Resumo=%1/zovar.sha256\nSomenteResumo=Sim\n").arg(base);
        }
        writeStationFile(updateSettingsFile(), (ini + extra).toUtf8());
    }

    standin::Answer answer(const standin::Request& r) {
        standin::Answer a;
        const std::string path = r.path();
        if (path == "/zovar") {
            a.body = published.toStdString();
            if (fileStatus != 200) {
                a.status = fileStatus;
                a.reason = "Not Found";
                a.body = "nada aqui";
            }
            if (stall) a.stallAfter = 1000;
        } else if (path == "/zovar.sha256") {
            a.body = (digest + "  zovar\n").toStdString();
        } else if (path == "/zovar.sig") {
            a.body = signature.toStdString();
        } else {
            a.status = 404;
            a.reason = "Not Found";
        }
        return a;
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString previous() const { return dir.filePath(QStringLiteral("programa/") + previousProgramName()); }
    QStringList programFolder() const {
        return QDir(dir.filePath(QStringLiteral("programa"))).entryList(QDir::Files | QDir::Hidden);
    }

    // "Atualizar sistema" clicked and confirmed; the texts shown.
    QStringList update() {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Continuar?"));
        script.acknowledgeMessages();
        ui().SpeedButton49->click();
        EXPECT_TRUE(FrmMenu->findChildren<TfrmStatus*>().isEmpty()) << "the status window stays";
        return script.texts().mid(1);
    }

    standin::Server server;
    QString program;

public:  // what the server publishes, changed by the cases
    Publisher publisher;
    QByteArray published = kNewProgram;
    QString digest =
        QString::fromLatin1(QCryptographicHash::hash(kNewProgram, QCryptographicHash::Sha256).toHex());
    QByteArray signature = publisher.sign(kNewProgram);
    int fileStatus = 200;
    bool stall = false;
    QString extra;  // more settings
};

TEST_F(ProgramUpdateScreen, CancelAtTheQuestionChangesNothing) {
    settings(false);
    test::ScriptedDialogs script;
    script.cancel(QStringLiteral("Continuar?"));
    ui().SpeedButton49->click();
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(readFile(program), kOldProgram);
    EXPECT_EQ(programEnds, 0);
}

// A verified file takes the program's place, the running one is kept as
// the previous program (an older one there is replaced), and the program ends.
TEST_F(ProgramUpdateScreen, AVerifiedFileReplacesTheProgramAndKeepsThePreviousOne) {
    for (const bool bySignature : {false, true}) {
        SCOPED_TRACE(bySignature ? "signature" : "digest");
        writeFile(program, kOldProgram);
        writeFile(previous(), "geração mais antiga");
        settings(bySignature);
        EXPECT_EQ(update(), QStringList{kReopen});
        EXPECT_EQ(readFile(program), kNewProgram);
        EXPECT_EQ(readFile(previous()), kOldProgram);
        EXPECT_TRUE(QFileInfo(program).isExecutable());
        EXPECT_EQ(programFolder(), (QStringList{previousProgramName(), QStringLiteral("zovar")}));
    }
    EXPECT_EQ(programEnds, 2);
}

// A wrong digest or signature, an HTTP error and a download that stalls
// halfway each leave the program file byte for byte as it was, with their
// message, and nothing else in the program folder.
TEST_F(ProgramUpdateScreen, EveryFailureLeavesTheProgramAsItWas) {
    struct Case {
        const char* name;
        bool bySignature;
        std::function<void(ProgramUpdateScreen&)> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"wrong digest", false, [](ProgramUpdateScreen& t) { t.digest = QString(64, QLatin1Char('0')); },
         "o resumo SHA-256 do arquivo baixado não confere com o publicado."},
        {"another file", false, [](ProgramUpdateScreen& t) { t.published = "programa trocado"; },
         "o resumo SHA-256 do arquivo baixado não confere com o publicado."},
        {"wrong signature", true, [](ProgramUpdateScreen& t) { t.signature = Publisher().sign(kNewProgram); },
         "a assinatura do fornecedor não confere com o arquivo baixado."},
        {"http error", false, [](ProgramUpdateScreen& t) { t.fileStatus = 404; }, "o servidor respondeu 404"},
        {"stall", false, [](ProgramUpdateScreen& t) { t.stall = true; }, "Falha no download de "},
        {"older, signed", true,
         [](ProgramUpdateScreen& t) {
             t.published = programOfVersion("0.0.1");
             t.signature = t.publisher.sign(t.published);
         },
         "a versão baixada (0.0.1) não é mais nova que a versão em uso"},
        {"the same version, signed", true,
         [](ProgramUpdateScreen& t) {
             t.published = programOfVersion(programVersion().toLatin1().constData());
             t.signature = t.publisher.sign(t.published);
         },
         "não é mais nova que a versão em uso (" },
        {"no version, signed", true,
         [](ProgramUpdateScreen& t) {
             t.published = "programa sem versão";
             t.signature = t.publisher.sign(t.published);
         },
         "o arquivo baixado não traz a versão do programa."},
        {"older, by digest", false,
         [](ProgramUpdateScreen& t) {
             t.published = programOfVersion("0.0.1");
             t.digest = sha256Hex(t.published);
         },
         "a versão baixada (0.0.1) não é mais nova que a versão em uso"},
        {"too large", false, [](ProgramUpdateScreen& t) { t.extra = QStringLiteral("TamanhoMaximo=1\n"); },
         "A resposta do servidor passou do tamanho permitido"},
    };
    writeFile(previous(), "geração mais antiga");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        published = kNewProgram;
        digest =
            QString::fromLatin1(QCryptographicHash::hash(kNewProgram, QCryptographicHash::Sha256).toHex());
        signature = publisher.sign(kNewProgram);
        fileStatus = 200;
        stall = false;
        extra.clear();
        c.arrange(*this);
        settings(c.bySignature, QStringLiteral("TempoLimite=5\n") + extra);
        const QStringList shown = update();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.message))) << shown[0].toStdString();
        EXPECT_EQ(readFile(program), kOldProgram);
        EXPECT_EQ(readFile(previous()), QByteArray("geração mais antiga"));
        EXPECT_EQ(programFolder(), (QStringList{previousProgramName(), QStringLiteral("zovar")}));
    }
    EXPECT_EQ(programEnds, 0);
}

// An update checked by the published digest alone says so in the status
// window; a signed one does not.
TEST_F(ProgramUpdateScreen, ADigestAloneIsWarnedOfInTheStatusWindow) {
    for (const bool bySignature : {false, true}) {
        writeFile(program, kOldProgram);
        settings(bySignature);
        ProgramUpdate update(UpdateSettings::read(), program);
        QStringList lines;
        update.status = [&lines](const QString& line) { lines << line; };
        EXPECT_TRUE(update.run().updated);
        EXPECT_EQ(lines.contains(digestOnlyWarning()), !bySignature) << lines.join(" | ").toStdString();
    }
}

// Versions compare part by part as numbers; a file's version is its one mark.
TEST(ProgramVersion, VersionsAndTheirMarks) {
    EXPECT_FALSE(programVersion().isEmpty());
    EXPECT_GT(compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("1.2"), QStringLiteral("1.2.0")), 0);
    EXPECT_LT(compareVersions(QStringLiteral("0.9.9"), QStringLiteral("1")), 0);
    const std::pair<QByteArray, QString> files[] = {
        {"abc\nZovarVersao=1.4.2\nxyz", QStringLiteral("1.4.2")},
        {"\nZovarVersao=1.4.2\n...\nZovarVersao=1.4.2\n", QStringLiteral("1.4.2")},
        {"\nZovarVersao=1.4.2\n...\nZovarVersao=9.0\n", QString()},  // two that differ
        {"\nZovarVersao=", QString()},
        {"\nZovarVersao=1.a\n", QString()},
        {"\nZovarVersao=1.2.3.4.5\n", QString()},
        {"\nZovarVersao=1234567890\n", QString()},
        {QByteArray("\nZovarVersao=") + '\0' + "\nZovarVersao=2\n", QStringLiteral("2")},
    };
    for (const auto& [bytes, version] : files) EXPECT_EQ(versionInProgramFile(bytes), version) << bytes.toStdString();
}

// Settings that cannot give a safe update are refused before any download.
TEST_F(ProgramUpdateScreen, AnAddressThatIsNotHttpsOrHasNoVerificationIsRefused) {
    const QString base = QString::fromStdString(server.url());
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("O endereço de atualização não está configurado")},
        {QStringLiteral("Endereco=http://127.0.0.1:1/zovar\nResumo=https://x/y\n"),
         QStringLiteral("deve começar com https://")},
        {QStringLiteral("Endereco=%1/zovar\n").arg(base), QStringLiteral("Falta a chave pública")},
        // A digest alone only when the settings say so.
        {QStringLiteral("Endereco=%1/zovar\nResumo=%1/zovar.sha256\n").arg(base),
         QStringLiteral("o resumo SHA-256 sozinho (Resumo) só é aceito com SomenteResumo=Sim")},
    };
    for (const auto& [ini, message] : cases) {
        writeStationFile(updateSettingsFile(), ("[Atualizacao]\n" + ini).toUtf8());
        const QStringList shown = update();
        ASSERT_EQ(shown.size(), 1) << ini.toStdString();
        EXPECT_TRUE(shown[0].contains(message)) << shown[0].toStdString();
    }
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(readFile(program), kOldProgram);
}

}  // namespace
