// The quantity prompt and the scale screen: the answer checks, the weight
// and message texts, the scale settings file, and readings from a stand-in
// scale on a pseudo-terminal through both screens.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "platform/core/station_folder.h"
#include "sale/frm_balanca.h"
#include "sale/frm_quantidade.h"
#include "sale/quantity_scale.h"
#include "support/dialog_script.h"
#include "support/pty_scale.h"
#include "ui_frm_balanca.h"
#include "ui_frm_quantidade.h"

using namespace zv;

namespace {

// Drives the real quantity prompt and scale screen through their widgets, with a scripted scale
// answering on a pseudo-terminal. The fixtures build on each other: a private settings folder,
// then a scale whose port is written to the settings file, then a helper that works the modal
// prompt from inside its own event loop. A weight travels as a framed answer from the port to the
// scale screen, and from there into the prompt's text answer. The settings file has to be written
// before a screen is built or activated, and the expected messages scripted before the step that
// raises them.
const QString kNotPositiveQuantity = QStringLiteral("A quantidade não pode ser menor ou igual a zero");
// Frame bytes are kept apart from the digits because a hex escape swallows every hex digit after
// it: "\x0201250" would not be byte 2 followed by 01250.
const QByteArray kStx("\x02");
const QByteArray kEtx("\x03");

// The parse result is dereferenced unchecked, so pass only valid numbers with a decimal comma,
// such as "1,25".
Currency kg(const char* text) { return *Currency::parseBR(text); }

// Not positive and not a number are separate results because the prompt treats them differently:
// the first closes it with 1, the second leaves it open for another try.
TEST(QuantityAnswers, OkTakesNumbersAboveZero) {
    struct Case {
        const char* text;
        QuantityAnswer expected;
    } cases[] = {
        {"2", QuantityAnswer::Ok},           {"1,250", QuantityAnswer::Ok},
        {"0,001", QuantityAnswer::Ok},       {"0", QuantityAnswer::NotPositive},
        {"-1", QuantityAnswer::NotPositive}, {"0,000", QuantityAnswer::NotPositive},
        {"", QuantityAnswer::NotANumber},    {"abc", QuantityAnswer::NotANumber},
    };
    for (const Case& c : cases) EXPECT_EQ(checkQuantityAnswer(c.text), c.expected) << c.text;
}

// Zero and some negative weights are status codes: 0 is a time-out, -1 unstable, -2 a negative
// weight and -10 overweight. weightText formats them like any weight, so -1 becomes "-1,000"; only
// scaleMessage gives them a meaning.
TEST(ScaleTexts, WeightAndMessage) {
    EXPECT_EQ(weightText(kg("1,25")), "1,250");
    EXPECT_EQ(weightText(kg("1234,5")), "1234,500");
    EXPECT_EQ(weightText(Currency(0)), "0,000");
    EXPECT_EQ(weightText(Currency(-1)), "-1,000");
    struct Case {
        Currency weight;
        Currency lastRead;
        const char* expected;
    } cases[] = {
        {kg("0,5"), kg("0,5"), "Leitura OK !"},
        {Currency(-10), Currency(-10), "Sobrepeso !"},
        {Currency(-2), Currency(-2), "Peso Negativo !"},
        {Currency(-1), Currency(-1), "Peso Instavel ! \nTente Nova Leitura"},
        {Currency(0), Currency(0), "TimeOut !\nColoque o produto sobre a Balança!"},
        {Currency(-5), Currency(-5), "antes"},  // no known code: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleMessage(c.weight, c.lastRead, QStringLiteral("antes")), QString::fromUtf8(c.expected));
    // Editing keys have to pass along with the digits, or the field could not be corrected. The
    // comma is refused because the time-out is a whole number.
    EXPECT_TRUE(timeOutKeyAccepted(Qt::Key_5, "5"));
    EXPECT_TRUE(timeOutKeyAccepted(Qt::Key_Backspace, "\b"));
    EXPECT_TRUE(timeOutKeyAccepted(Qt::Key_Return, "\r"));
    EXPECT_FALSE(timeOutKeyAccepted(Qt::Key_A, "a"));
    EXPECT_FALSE(timeOutKeyAccepted(Qt::Key_Comma, ","));
    EXPECT_EQ(scaleTimeOut("3500"), 3500);
    // Text that is not wholly a number falls back to 2000; "12x" is not cut down to 12.
    EXPECT_EQ(scaleTimeOut(""), 2000);
    EXPECT_EQ(scaleTimeOut("12x"), 2000);
}

// A settings folder of its own (the scale settings live in the user's
// settings folder) and a station folder for the log.
class ScaleFolder : public ::testing::Test {
protected:
    // The old variable is saved before it is replaced, so TearDown can put it back. From here on
    // scaleSettingsPath() resolves inside the temporary folder, and the user's own file stays
    // untouched.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        setStationFolder(dir.path().toStdString());
    }
    // A variable that was unset comes back as empty, which the XDG rules treat the same way.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", oldConfig); }

    // Replaces the whole file and writes the bytes as given, so a test controls the line ends and
    // the case of the keys.
    void writeIni(const QByteArray& text) {
        QFile f(scaleSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened reads as empty, so a test sees a failed comparison instead of a
    // crash.
    QByteArray readIni() {
        QFile f(scaleSettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The values are matched to the fields by position, and they are all text: reordering the
    // fields of ScaleSettings would still compile but put the port or speed in the wrong place.
    ScaleSettings on(const QString& port, const QString& model = QStringLiteral("balToledo")) {
        return {model, port, "9600", "8", "none", "s1", "Nenhum"};
    }

    // A new folder for each test, deleted with the fixture, so no settings or log carry over to
    // the next one.
    QTemporaryDir dir;
    QByteArray oldConfig;
};

TEST_F(ScaleFolder, SettingsFileRoundTrip) {
    EXPECT_EQ(scaleSettingsPath(), dir.filePath("ConfigurarBalanca.ini"));
    EXPECT_EQ(readScaleSettings(), ScaleSettings{});  // no file: every key empty
    // Section and keys are in another case, with spaces around one equals sign, and all must still
    // be found. The Tipo under [Outra] must not be taken for the scale's model, and the absent
    // Porta reads as empty.
    writeIni("[Outra]\nTipo=fica\n\n[balanca]\ntipo=balFilizola\nBaud = 2400\nExtra=1\n\n[Fim]\nA=1\n");
    ScaleSettings s = readScaleSettings();
    EXPECT_EQ(s.tipo, "balFilizola");
    EXPECT_EQ(s.baud, "2400");
    EXPECT_TRUE(s.porta.isEmpty());

    const ScaleSettings written{"balToledo", "COM3", "9600", "7", "even", "s1,5", "DTR/DSR"};
    ASSERT_TRUE(writeScaleSettings(written));
    EXPECT_EQ(readScaleSettings(), written);
    const QString text = QString::fromUtf8(readIni());
    // Foreign sections and unknown keys survive the write, but the line ends of the whole file
    // become CRLF.
    EXPECT_TRUE(text.contains("[Outra]\r\nTipo=fica")) << text.toStdString();
    EXPECT_TRUE(text.contains("Extra=1")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Fim]\r\nA=1")) << text.toStdString();
    // One Tipo belongs to [Outra] and one to the scale. A third would mean the write added a key
    // beside the lower-case "tipo" instead of replacing it.
    EXPECT_EQ(text.count("Tipo=", Qt::CaseInsensitive), 2);
    // A file without the section gets it.
    QFile::remove(scaleSettingsPath());
    ASSERT_TRUE(writeScaleSettings(written));
    EXPECT_TRUE(readIni().startsWith("[Balanca]\r\nTipo=balToledo\r\nPorta=COM3\r\n"));
}

TEST_F(ScaleFolder, TheScreenShowsTheFileAndSavesThePanel) {
    writeIni(
        "[Balanca]\nTipo=balToledo\nPorta=COM3\nBaud=9600\nDataBits=7\nParity=odd\nStopBits=s2\n"
        "HandShaking=RTS/CTS\n");
    test::ScriptedDialogs script;
    TFrmBalanca screen;
    EXPECT_EQ(screen.windowTitle(), "Receber Peso");
    EXPECT_EQ(screen.ui->cmbBalanca->count(), 37);
    // The saved model name selects its entry in the list; balToledo is at index 2.
    EXPECT_EQ(screen.ui->cmbBalanca->currentIndex(), 2);
    EXPECT_EQ(screen.ui->cmbPortaSerial->currentText(), "COM3");
    EXPECT_EQ(screen.ui->cmbParity->currentText(), "odd");
    EXPECT_EQ(screen.ui->cmbStopBits->currentText(), "s2");
    EXPECT_EQ(screen.ui->cmbHandShaking->currentText(), "RTS/CTS");
    // The time-out and log name are not among the saved settings, so they show their defaults.
    EXPECT_EQ(screen.ui->edtTimeOut->text(), "2000");
    EXPECT_EQ(screen.ui->edLog->text(), "BalLog.txt");
    // The screen is built but not shown, and it is the showing that activates the scale; until
    // then there is nothing to disconnect or read.
    EXPECT_FALSE(screen.ui->btnDesconectar->isEnabled());
    EXPECT_FALSE(screen.ui->btnLerPeso->isEnabled());

    screen.ui->cmbPortaSerial->setCurrentText("COM5");
    // Saves the panel to the file: the port changes to COM5, while the data bits loaded earlier
    // are written back as 7.
    screen.Button2Click();
    EXPECT_EQ(readScaleSettings().porta, "COM5");
    EXPECT_EQ(readScaleSettings().dataBits, "7");
    // "Configurações" reads the file again, then shows and hides the panel.
    EXPECT_TRUE(screen.ui->pnConfig->isHidden());
    // COM7 is never saved, so opening the panel must replace it with COM5 from the file.
    screen.ui->cmbPortaSerial->setCurrentText("COM7");
    screen.Button1Click();
    EXPECT_FALSE(screen.ui->pnConfig->isHidden());
    EXPECT_EQ(screen.ui->cmbPortaSerial->currentText(), "COM5");
    screen.Button1Click();
    EXPECT_TRUE(screen.ui->pnConfig->isHidden());

    // Only digits reach the TimeOut field.
    screen.ui->edtTimeOut->clear();
    // Sent as key events so that each key meets the filter, which setText would bypass. The "a"
    // and the comma are dropped, leaving 150.
    QTest::keyClicks(screen.ui->edtTimeOut, "1a5,0");
    EXPECT_EQ(screen.ui->edtTimeOut->text(), "150");
}

TEST_F(ScaleFolder, AScaleThatCannotBeActivatedSaysWhy) {
    // First run: no settings file, so no model and no data bits.
    test::ScriptedDialogs script;
    // Scripted before show(), because showing the screen tries to activate the scale and raises
    // this message.
    script.answer(DialogButton::Ok, "Selecione o modelo da balança");
    TFrmBalanca screen;
    screen.show();
    EXPECT_FALSE(screen.ZvBAL1.Ativo());
    // Connecting stays possible, so the operator can choose a model and try again.
    EXPECT_TRUE(screen.ui->btnConectar->isEnabled());
    EXPECT_FALSE(screen.ui->btnLerPeso->isEnabled());
    screen.btnLerPesoClick();  // nothing to read
    EXPECT_TRUE(screen.ui->sttPeso->text().isEmpty());
}

class ScaleScreens : public ScaleFolder {
protected:
    // The base goes first because it redirects the settings path; writing the port earlier would
    // touch the user's real file.
    void SetUp() override {
        ScaleFolder::SetUp();
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(writeScaleSettings(on(pty.path())));
    }
    test::PtyScale pty;
};

TEST_F(ScaleScreens, ReadingAWeightFillsTheScreen) {
    test::ScriptedDialogs script;
    TFrmBalanca screen;
    // One activation then serves all the readings below.
    screen.ui->CheckBox1->setChecked(false);  // stays open
    screen.show();
    ASSERT_TRUE(screen.ZvBAL1.Ativo());
    EXPECT_FALSE(screen.ui->btnConectar->isEnabled());
    EXPECT_FALSE(screen.ui->pnConfig->isEnabled());
    EXPECT_TRUE(screen.ui->btnLerPeso->isEnabled());
    // The last three of the five digits are decimals, so 01250 is 1,250. Five I's give the code -1
    // and five S's give -10, both shown as weights. The raw field lists the frame bytes by number
    // (#2, #3) and the rest as characters.
    struct Case {
        QByteArray answer;
        const char* weight;
        const char* raw;
        const char* message;
    } cases[] = {
        {kStx + "01250" + kEtx, "1,250", "#2 0 1 2 5 0 #3 ", "Leitura OK !"},
        {kStx + "IIIII" + kEtx, "-1,000", "#2 I I I I I #3 ", "Peso Instavel ! \nTente Nova Leitura"},
        {kStx + "SSSSS" + kEtx, "-10,000", "#2 S S S S S #3 ", "Sobrepeso !"},
    };
    for (const Case& c : cases) {
        pty.answer(c.answer);
        screen.btnLerPesoClick();
        EXPECT_EQ(screen.ui->sttPeso->text(), c.weight);
        EXPECT_EQ(screen.ui->sttResposta->text(), c.raw);
        EXPECT_EQ(screen.ui->Memo1->toPlainText(), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(screen.isVisible());
    // A silent scale is waited for until the time-out, so 200 ms replaces the default 2000 to keep
    // the test short.
    screen.ui->edtTimeOut->setText("200");
    pty.answer(std::nullopt);
    screen.btnLerPesoClick();
    EXPECT_EQ(screen.ui->sttPeso->text(), "0,000");
    EXPECT_EQ(screen.ui->Memo1->toPlainText(),
              QString::fromUtf8("TimeOut !\nColoque o produto sobre a Balança!"));
    // The log goes to the station folder.
    EXPECT_TRUE(QFile::exists(dir.filePath("BalLog.txt")));
    // Closing the screen also deactivates the scale.
    screen.close();
    EXPECT_FALSE(screen.ZvBAL1.Ativo());
}

TEST_F(ScaleScreens, ActivationTakesTheFileNotThePanel) {
    test::ScriptedDialogs script;
    TFrmBalanca screen;
    screen.show();
    ASSERT_TRUE(screen.ZvBAL1.Ativo());
    screen.btnDesconectarClick();
    EXPECT_FALSE(screen.ZvBAL1.Ativo());
    EXPECT_TRUE(screen.ui->pnConfig->isEnabled());
    screen.ui->cmbBalanca->setCurrentIndex(0);  // unsaved: lost on "Ativar"
    // Activation loads the settings file into the panel again, so the unsaved entry 0 gives way to
    // balToledo.
    screen.btnConectarClick();
    EXPECT_TRUE(screen.ZvBAL1.Ativo());
    EXPECT_EQ(screen.ui->cmbBalanca->currentText(), "balToledo");
}

TEST_F(ScaleScreens, MonitoringShowsEachNewWeight) {
    test::ScriptedDialogs script;
    TFrmBalanca screen;
    screen.show();
    ASSERT_TRUE(screen.ZvBAL1.Ativo());
    pty.answer(kStx + "00420" + kEtx);
    screen.ui->chbMonitorar->click();
    EXPECT_TRUE(screen.ZvBAL1.MonitorarBalanca());
    // Monitored weights arrive through the event loop, so events are pumped until the text
    // appears. The 5-second limit turns a missing weight into a failed check instead of a hang.
    QElapsedTimer t;
    t.start();
    while (screen.ui->sttPeso->text() != "0,420" && t.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(screen.ui->sttPeso->text(), "0,420");
    EXPECT_EQ(screen.ui->Memo1->toPlainText(), "Leitura OK !");
    screen.ui->chbMonitorar->click();
    EXPECT_FALSE(screen.ZvBAL1.MonitorarBalanca());
}

class QuantityPrompt : public ScaleScreens {
protected:
    // Runs `step` once the prompt shows, then asks.
    QString askWith(std::function<void(TFrmQuantidade&)> step,
                    TFrmQuantidade::Mode mode = TFrmQuantidade::Full) {
        // ask() blocks in the prompt's own event loop, so the step is queued first and runs once
        // that loop starts. A step that leaves the prompt open is followed by a cancel, without
        // which ask() would not return; such a test therefore gets "0".
        QTimer::singleShot(0, [step] {
            auto* d = qobject_cast<TFrmQuantidade*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            step(*d);
            if (d->isVisible()) d->Button3Click();  // the test did not end it
        });
        return TFrmQuantidade::ask(QStringLiteral("Quantidade"), mode);
    }
};

TEST_F(QuantityPrompt, OkCancelAndTheCloseBox) {
    struct Case {
        const char* typed;
        const char* answer;
        const char* message;
    } cases[] = {
        {"2,5", "2,5", nullptr},
        {"0", "1", "A quantidade não pode ser menor ou igual a zero"},
        {"-1", "1", "A quantidade não pode ser menor ou igual a zero"},
        // No number: said once, and the prompt stays open (here for Cancelar).
        {"", "0", "não é um número válido"},
        {"abc", "0", "'abc' não é um número válido."},
    };
    // "0" and "-1" are refused, yet the prompt closes with 1. Text that is no number leaves it
    // open, so the "0" expected there comes from the helper's cancel.
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        if (c.message) script.answer(DialogButton::Ok, QString::fromUtf8(c.message));
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(askWith([&](TFrmQuantidade& d) {
                      EXPECT_EQ(d.ui->Edit1->text(), "1");
                      d.ui->Edit1->setText(typed);
                      QTest::keyClick(d.ui->Edit1, Qt::Key_Return);  // Enter is OK
                  }),
                  QString::fromUtf8(c.answer))
            << c.typed;
    }
    {
        // Letters: one message, and the cashier types the quantity again.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("'2x' não é um número válido."));
        EXPECT_EQ(askWith([](TFrmQuantidade& d) {
                      d.ui->Edit1->setText(QStringLiteral("2x"));
                      QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
                      EXPECT_TRUE(d.isVisible());
                      d.ui->Edit1->setText(QStringLiteral("2"));
                      QTest::keyClick(d.ui->Edit1, Qt::Key_Return);
                  }),
                  "2");
        // The second Enter must pass without repeating the message.
        EXPECT_EQ(script.shown().size(), 1);
    }
    // Nothing is scripted here, as none of the ways out below should raise a message.
    test::ScriptedDialogs script;
    EXPECT_EQ(askWith([](TFrmQuantidade& d) { d.ui->Button3->click(); }), "0");
    // Esc cancels also in the token prompt, whose Cancelar is hidden.
    EXPECT_EQ(askWith(
                  [](TFrmQuantidade& d) {
                      // A text-only prompt hides Cancelar, the scale button and the direct-reading
                      // box, so Esc has to give the cancel answer "0" and drop the typed text.
                      EXPECT_FALSE(d.ui->Button3->isVisible());
                      EXPECT_FALSE(d.ui->Button2->isVisible());
                      EXPECT_FALSE(d.ui->CheckBox1->isVisible());
                      d.ui->Edit1->setText("ABC123");
                      QTest::keyClick(d.ui->Edit1, Qt::Key_Escape);
                  },
                  TFrmQuantidade::TextOnly),
              "0");
    // The close box keeps the text as typed, without the check.
    EXPECT_EQ(askWith([](TFrmQuantidade& d) {
                  d.ui->Edit1->setText("-3");
                  d.close();
              }),
              "-3");
    // The keypad types into the answer.
    EXPECT_EQ(askWith([](TFrmQuantidade& d) {
                  // The field opens with 1, so it is cleared for the keys alone to make up 3,5.
                  d.ui->Edit1->clear();
                  d.ui->Teclado->key("3")->click();
                  d.ui->Teclado->key(",")->click();
                  d.ui->Teclado->key("5")->click();
                  d.Button1Click();
              }),
              "3,5");
}

TEST_F(QuantityPrompt, F4ReadsTheScaleDirectly) {
    test::ScriptedDialogs script;
    pty.answer(kStx + "01250" + kEtx);
    // No click on OK is needed: the weight itself ends the prompt. Had it stayed open, the
    // helper's cancel would have given "0".
    EXPECT_EQ(askWith([](TFrmQuantidade& d) { QTest::keyClick(d.ui->Edit1, Qt::Key_F4); }), "1,250");
    // Shows that the weight was asked for over the port; repeated requests are allowed.
    EXPECT_GE(pty.requests(), 1);
}

TEST_F(QuantityPrompt, NoWeightLeavesThePromptOpenWithOne) {
    // Time-out: the scale's default time-out is 2000 ms, so the stand-in
    // answers "unstable" instead, which is refused the same way.
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, kNotPositiveQuantity);
    pty.answer(kStx + "IIIII" + kEtx);
    bool stayedOpen = false;
    // The unstable code -1 is refused as not positive. Unlike a typed "0", it leaves the prompt
    // open with the field at 1, which has to be checked inside the step because the helper cancels
    // right after it.
    EXPECT_EQ(askWith([&](TFrmQuantidade& d) {
                  d.Button2Click();
                  stayedOpen = d.isVisible();
                  EXPECT_EQ(d.ui->Edit1->text(), "1");
              }),
              "0");  // then cancelled by the test
    EXPECT_TRUE(stayedOpen);
}

TEST_F(QuantityPrompt, WithoutReceberDiretoTheOperatorReads) {
    test::ScriptedDialogs script;
    pty.answer(kStx + "00750" + kEtx);
    EXPECT_EQ(askWith([](TFrmQuantidade& d) {
                  d.ui->CheckBox1->setChecked(false);
                  // Queued before Button2Click, which blocks while the scale screen is open; the
                  // timer then fires inside that screen's loop.
                  QTimer::singleShot(0, [&d] {
                      TFrmBalanca* s = d.scaleScreen();
                      ASSERT_NE(s, nullptr);
                      s->ui->CheckBox1->setChecked(false);
                      s->ui->btnLerPeso->click();
                      EXPECT_TRUE(s->isVisible());  // "Fechar Tela" off: stays open
                      // Closing the screen hands its last weight to the prompt, which ends with
                      // 0,750.
                      s->close();
                  });
                  d.Button2Click();
              }),
              "0,750");
}

TEST_F(QuantityPrompt, AScaleThatCannotStartGivesNoWeight) {
    // Replaces the working port written by SetUp before the prompt reads the settings.
    ASSERT_TRUE(writeScaleSettings(on("/dev/nao-existe-zovar")));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, "Não foi possível abrir a porta da balança");
    EXPECT_EQ(askWith([](TFrmQuantidade& d) {
                  d.Button2Click();
                  // The failed start neither closes the prompt nor changes the quantity, so the
                  // final "0" is the helper's cancel.
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_EQ(d.ui->Edit1->text(), "1");
              }),
              "0");
}

}  // namespace
