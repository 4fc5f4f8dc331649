/*
 * Checks the dialog functions from two sides. First a script takes the place of the windows:
 * answers are queued before the calls, and each request is recorded to be compared afterwards.
 * Then, with no backend installed, the real Qt windows open and a handler given to onModal
 * beforehand reads and presses their widgets, because the dialog call returns only once the window
 * is closed. The installed backend is shared by all the tests, so a script has to put the previous
 * one back when it ends.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "platform/password_dialog.h"
#include "platform/touch_keyboard.h"
#include "support/dialog_script.h"
#include "support/on_modal.h"

using zv::DialogButton;
using zv::DialogButtons;
using zv::DialogKind;
namespace dialogs = zv::dialogs;

namespace {

// ---- the service's contract, answered by a script ---------------------------

TEST(DialogService, InputBoxGivesTheTypedTextOnOkAndItsDefaultOtherwise) {
    // With typed false the script answers with a button alone and the field keeps its default, so
    // Ok on "150,5" returns "150,5". With typed true the text replaces the default even when
    // empty: Ok over "antigo" returns "". Any button but Ok gives the default back.
    struct Case {
        QString defaultText;
        DialogButton button;
        bool typed;
        QString text;
        QString expected;
    } cases[] = {
        {"0,00", DialogButton::Cancel, false, "", "0,00"},
        {"Sangria", DialogButton::Cancel, true, "outra coisa", "Sangria"},
        {"", DialogButton::Cancel, false, "", ""},
        {"17/12/2024", DialogButton::None, false, "", "17/12/2024"},
        {"1", DialogButton::Ok, true, "3", "3"},
        {"antigo", DialogButton::Ok, true, "", ""},
        {"150,5", DialogButton::Ok, false, "", "150,5"},
    };
    // A new script for each row, so that the record starts empty and no answer is carried over.
    for (const Case& c : cases) {
        zv::test::ScriptedDialogs script;
        if (c.typed)
            script.answerText(c.text, c.button);
        else
            script.answer(c.button);
        // A dialog closed with no button cannot be scripted by button; None
        // stands for the close box.
        EXPECT_EQ(dialogs::input("Valor", "Digite o valor da retirada", c.defaultText), c.expected)
            << c.defaultText.toStdString();
        ASSERT_EQ(script.shown().size(), 1);
        const zv::DialogRequest& r = script.shown()[0].request;
        EXPECT_EQ(r.kind, DialogKind::Input);
        EXPECT_EQ(r.title, "Valor");
        EXPECT_EQ(r.text, "Digite o valor da retirada");
        EXPECT_EQ(r.defaultText, c.defaultText);
    }
}

// Unlike the input box, the password dialog hands back what was typed whichever button closed it.
// A caller must therefore look at accepted(), which holds only for Ok; an empty password with Ok
// is accepted as well.
TEST(DialogService, PasswordDialogReportsTheButtonAndTheText) {
    struct Case {
        DialogButton button;
        QString typed;
    } cases[] = {{DialogButton::Ok, "1234"},
                 {DialogButton::Cancel, "1234"},
                 {DialogButton::None, "senha"},
                 {DialogButton::Ok, ""}};
    for (const Case& c : cases) {
        zv::test::ScriptedDialogs script;
        script.answerText(c.typed, c.button);
        zv::DialogAnswer a = dialogs::password(QStringLiteral("Senha de um administrador para abrir a gaveta"));
        EXPECT_EQ(a.button, c.button);
        EXPECT_EQ(a.text, c.typed);
        EXPECT_EQ(a.accepted(), c.button == DialogButton::Ok);
        EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Password);
        EXPECT_EQ(script.shown()[0].request.title, "Senha");
        EXPECT_EQ(script.shown()[0].request.text, "Senha de um administrador para abrir a gaveta");
    }
}

TEST(DialogService, QuestionsAndMessagesAreRecordedWithTheirKindAndButtons) {
    // Answers are used in the order they are added. The optional second argument is a piece of
    // text the dialog has to contain, such as "CPF/CNPJ" in the third question.
    zv::test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, "Imprimir as fichas?")
        .answer(DialogButton::Cancel)
        .answer(DialogButton::Yes, "CPF/CNPJ")
        .answer(DialogButton::No)
        .answer(DialogButton::Cancel)
        .answer(DialogButton::Ok)
        .answer(DialogButton::Ok);
    EXPECT_TRUE(dialogs::confirm("Imprimir as fichas?"));
    EXPECT_FALSE(dialogs::confirm("Continuar?"));
    // Yes counts as true just as Ok does; No and Cancel are both false.
    EXPECT_TRUE(dialogs::confirm("Deseja CPF/CNPJ na nota?", {}, DialogButtons::YesNo));
    EXPECT_FALSE(dialogs::confirm("Você deseja cadastrar os cheques?", {}, DialogButtons::YesNo));
    // Asked without a button set, a warning gets OK and Cancel, while the plain warning() below
    // has OK alone.
    EXPECT_EQ(dialogs::ask(DialogKind::Warning, "Deseja verificar as formas de pagamento?", "Atenção"),
              DialogButton::Cancel);
    dialogs::warning("Caixa não aberto");
    dialogs::error("Senha incorreta", "Erro");

    ASSERT_EQ(script.shown().size(), 7);
    // One row per call above, in the same order. A title that was not given is recorded as empty;
    // it is the real window that puts the application's name there.
    struct Seen {
        DialogKind kind;
        DialogButtons buttons;
        QString title;
    } expected[] = {
        {DialogKind::Confirmation, DialogButtons::OkCancel, ""},
        {DialogKind::Confirmation, DialogButtons::OkCancel, ""},
        {DialogKind::Confirmation, DialogButtons::YesNo, ""},
        {DialogKind::Confirmation, DialogButtons::YesNo, ""},
        {DialogKind::Warning, DialogButtons::OkCancel, "Atenção"},
        {DialogKind::Warning, DialogButtons::Ok, ""},
        {DialogKind::Error, DialogButtons::Ok, "Erro"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(script.shown()[i].request.kind, expected[i].kind) << i;
        EXPECT_EQ(script.shown()[i].request.buttons, expected[i].buttons) << i;
        EXPECT_EQ(script.shown()[i].request.title, expected[i].title) << i;
    }
    EXPECT_EQ(script.texts().last(), "Senha incorreta");
}

// An amount box never proposes what it would refuse: a proposal below zero,
// below a cent or past the limit is left out and the box starts empty; a
// good one is shown as given.
TEST(DialogService, AnAmountBoxProposesOnlyAnAmountItTakes) {
    // The comma is the decimal mark and the point groups thousands, so the third proposal is one
    // million, past the limit, and the second is less than half a cent.
    const struct {
        const char* proposal;
        const char* shown;
    } cases[] = {{"-5,00", ""}, {"0,004", ""}, {"1.000.000,00", ""}, {"25,00", "25,00"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        zv::test::ScriptedDialogs script;
        // The same amount is typed in each row, to show that a proposal left out does not change
        // how the answer is read.
        script.answerText("10,00");
        const std::optional<Currency> typed =
            dialogs::amount("Valor", "Digite o valor para CARTAO", c.proposal, "O valor para CARTAO");
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].request.defaultText, QString::fromLatin1(c.shown));
        EXPECT_EQ(typed, std::optional<Currency>(Currency(10)));
    }
}

// Uses the bare script with its own failure handler, so that the deliberate mistakes are collected
// in a list and can be compared.
TEST(DialogScript, DialogsOutsideTheScriptFailClearly) {
    zv::DialogScript script;
    QStringList reported;
    script.setFailureHandler([&](const QString& why) { reported << why; });

    // Nothing scripted: recorded, reported, answered as closed.
    EXPECT_EQ(dialogs::input("Obs.", "Digite a observação para a venda", "antiga"), "antiga");
    EXPECT_FALSE(dialogs::confirm("Você deseja mesmo iniciar uma nova venda?"));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].contains("Digite a observação para a venda")) << reported[0].toStdString();
    EXPECT_TRUE(reported[1].contains("Você deseja mesmo iniciar uma nova venda?"));
    EXPECT_FALSE(script.shown()[0].scripted);

    // A different dialog than the one expected.
    script.answer(DialogButton::Ok, "Imprimir as fichas?");
    // The scripted text is not in this question, so the Ok is not given and the dialog counts as
    // closed.
    EXPECT_FALSE(dialogs::confirm("Continuar?"));
    // A button the dialog does not have.
    script.answer(DialogButton::Yes);
    // A confirmation has OK and Cancel unless told otherwise, so Yes cannot be pressed.
    EXPECT_FALSE(dialogs::confirm("Continuar?"));
    // Two dialogs without an answer, one with the wrong text and one with a missing button.
    EXPECT_EQ(reported.size(), 4);
    EXPECT_EQ(script.failures(), reported);
    // An answer that did not fit is used up all the same; it does not wait for a later dialog.
    EXPECT_EQ(script.pending(), 0);
}

// Scripts nest: the inner one takes all the dialogs until its block ends, then the outer one is in
// place again with its own answer unused.
TEST(DialogScript, AcknowledgesPlainMessagesOnlyWhenAskedAndRestoresThePreviousBackend) {
    zv::test::ScriptedDialogs outer;
    outer.answer(DialogButton::Ok);
    {
        zv::test::ScriptedDialogs inner;
        // The two messages must pass without taking the queued Cancel, which is meant for the
        // question after them.
        inner.acknowledgeMessages().answer(DialogButton::Cancel);
        dialogs::warning("A abertura da gaveta só pode ser feita por usuários administradores");
        dialogs::information("Comando alterado com sucesso");
        EXPECT_FALSE(dialogs::confirm("Continuar?")) << "questions still need a scripted answer";
        // Messages acknowledged this way are still recorded, next to the question.
        EXPECT_EQ(inner.shown().size(), 3);
    }
    EXPECT_TRUE(dialogs::confirm("Continuar?"));
    EXPECT_EQ(outer.shown().size(), 1);
}

// ---- the real windows ---------------------------------------------------------

using zvtest::onModal;

// Compares the whole caption, accents included, and gives null when no button has it.
QPushButton* buttonCaptioned(QWidget* w, const QString& caption) {
    const auto buttons = w->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->text() == caption) return b;
    return nullptr;
}

// Sorted so that the order of the buttons in the window does not matter; the expected lists must
// be in sorted order too.
QStringList captionsOf(QWidget* w) {
    QStringList out;
    const auto buttons = w->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) out << b->text();
    out.sort();
    return out;
}

// Base for the tests that open real windows.
class RealDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // One call does two things: it removes the backend, so that real windows are shown, and it
        // fails if an earlier test left one installed.
        ASSERT_EQ(zv::setDialogBackend(nullptr), nullptr) << "a script was left installed";
        // A message box without a title shows this name, which the tests below compare with.
        QCoreApplication::setApplicationName("Zovar");
    }
};

TEST_F(RealDialogs, MessageBoxesHavePortugueseButtonsAndTellWhichWasPressed) {
    // A question is answered Sim or Não, also where the caller asks
    // OK/Cancelar; a statement to go on from keeps OK and Cancelar.
    const QString question = QStringLiteral("Deseja CPF/CNPJ na nota?");
    // The wording decides the captions: under the same OK/Cancel set, the question shows Sim and
    // Não and this one OK and Cancelar. The caller still gets Ok or Cancel, so Sim comes back as
    // Ok there and as Yes only under YesNo.
    const QString statement = QStringLiteral("Essa ação não terá retorno.");
    // Escape takes the way out that the box has: Cancel with OK/Cancel, No with Yes/No, and Ok
    // where OK is the only button.
    struct Case {
        DialogButtons buttons;
        QString text;
        QStringList captions;
        QString press;  // empty: Escape
        DialogButton expected;
    } cases[] = {
        {DialogButtons::Ok, question, {"OK"}, "OK", DialogButton::Ok},
        {DialogButtons::Ok, question, {"OK"}, "", DialogButton::Ok},
        {DialogButtons::OkCancel, statement, {"Cancelar", "OK"}, "Cancelar", DialogButton::Cancel},
        {DialogButtons::OkCancel, statement, {"Cancelar", "OK"}, "", DialogButton::Cancel},
        {DialogButtons::OkCancel, question, {"Não", "Sim"}, "Sim", DialogButton::Ok},
        {DialogButtons::OkCancel, question, {"Não", "Sim"}, "Não", DialogButton::Cancel},
        {DialogButtons::OkCancel, question, {"Não", "Sim"}, "", DialogButton::Cancel},
        {DialogButtons::YesNo, question, {"Não", "Sim"}, "Sim", DialogButton::Yes},
        {DialogButtons::YesNo, question, {"Não", "Sim"}, "", DialogButton::No},
        {DialogButtons::YesNoCancel, question, {"Cancelar", "Não", "Sim"}, "Não", DialogButton::No},
    };
    for (const Case& c : cases) {
        QString title, text;
        QStringList captions;
        // Set before the call to ask, which does not return while the box is open. Title, text and
        // captions are copied out here and compared once it has closed.
        onModal([&](QWidget* w) {
            title = w->windowTitle();
            // The text stays empty for any other kind of window, so the comparison below also
            // proves that a message box was shown.
            if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
            captions = captionsOf(w);
            if (c.press.isEmpty())
                QTest::keyClick(w, Qt::Key_Escape);
            else
                buttonCaptioned(w, c.press)->click();
        });
        EXPECT_EQ(dialogs::ask(DialogKind::Confirmation, c.text, {}, c.buttons), c.expected)
            << c.press.toStdString();
        EXPECT_EQ(title, "Zovar");
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(captions, c.captions);
    }
}

// A warning that asks (the deletion of a table, "Finalizar todas", an
// advance that cannot be undone) is answered Sim or Não as well.
TEST_F(RealDialogs, AWarningThatAsksIsAnsweredSimOrNao) {
    for (const auto& [press, expected] : {std::pair{"Sim", DialogButton::Ok}, std::pair{"Não", DialogButton::Cancel}}) {
        QStringList captions;
        // press comes from a structured binding, which a lambda cannot capture by reference before
        // C++20, hence the copy.
        onModal([&, press = press](QWidget* w) {
            captions = captionsOf(w);
            buttonCaptioned(w, QString::fromUtf8(press))->click();
        });
        EXPECT_EQ(dialogs::ask(DialogKind::Warning,
                               QStringLiteral("Essa ação não terá retorno. Tem certeza que deseja continuar?")),
                  expected);
        EXPECT_EQ(captions, (QStringList{"Não", "Sim"}));
    }
    // A statement still has OK and Cancelar.
    QStringList captions;
    // Same kind and same buttons as above; only the text, no longer a question, changes the
    // captions.
    onModal([&](QWidget* w) {
        captions = captionsOf(w);
        buttonCaptioned(w, "OK")->click();
    });
    EXPECT_EQ(dialogs::ask(DialogKind::Warning, QStringLiteral("Essa ação finalizará todas as comandas.")),
              DialogButton::Ok);
    EXPECT_EQ(captions, (QStringList{"Cancelar", "OK"}));
}

// The input box has the screen's own keys: the whole keyboard under a text,
// the numeric pad under a number; they type into its field.
TEST_F(RealDialogs, TheInputBoxTypesOnItsOnScreenKeys) {
    for (zv::InputKeys keys : {zv::InputKeys::Text, zv::InputKeys::Number}) {
        onModal([&](QWidget* w) {
            auto* kb = w->findChild<zv::TouchKeyboard*>();
            ASSERT_NE(kb, nullptr);
            EXPECT_TRUE(kb->isVisible());
            EXPECT_EQ(kb->keyboardLayout(), keys == zv::InputKeys::Text ? zv::TouchKeyboard::Layout::Standard
                                                                    : zv::TouchKeyboard::Layout::Numeric);
            // The first key deletes the proposed "0"; the rest then type "12,5". Both layouts must
            // have keys with these captions.
            for (const char* k : {"Apagar", "1", "2", ",", "5"}) kb->key(QString::fromUtf8(k))->click();
            kb->key("Enter")->click();  // the default button: OK
        });
        // This variant returns the button along with the text, where input() gives the text alone.
        const zv::DialogAnswer a = dialogs::inputAnswer("Valor", "Digite o valor da retirada", "0", keys);
        EXPECT_EQ(a.button, DialogButton::Ok);
        EXPECT_EQ(a.text, "12,5");
    }
}

// Cancel first, then OK by keyboard. The label and the field are found by their object names, so
// renaming them in the dialog breaks these lookups.
TEST_F(RealDialogs, InputBoxShowsItsDefaultAndGivesItBackOnCancel) {
    QString shownDefault;
    onModal([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Valor");
        EXPECT_EQ(w->findChild<QLabel*>("Prompt")->text(), "Digite o valor do início do movimento");
        auto* edit = w->findChild<QLineEdit*>("Edit");
        // Copied before the field is overwritten. The 999 must then be lost, since Cancel gives
        // back the default.
        shownDefault = edit->text();
        edit->setText("999");
        buttonCaptioned(w, "Cancelar")->click();
    });
    EXPECT_EQ(dialogs::input("Valor", "Digite o valor do início do movimento", "150,5"), "150,5");
    EXPECT_EQ(shownDefault, "150,5");

    onModal([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>("Edit");
        edit->clear();
        QTest::keyClicks(edit, "Mesa 4");
        // Return in the field presses the default button, so OK is reported without a click.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    zv::DialogAnswer a = dialogs::inputAnswer("Obs.", "Digite a observação para o produto", "");
    EXPECT_EQ(a.button, DialogButton::Ok);
    EXPECT_EQ(a.text, "Mesa 4");
}

TEST_F(RealDialogs, PasswordDialogIsMaskedStartsEmptyAndReportsItsButton) {
    // One dialog serves all four rounds. The "Ab12" typed in one round would still be there in the
    // next if the field were not emptied on showing.
    TPasswordDlg dlg;
    // The password function shows the dialog this pointer names, which the handler confirms by
    // comparing addresses.
    PasswordDlg = &dlg;
    struct Case {
        QString how;  // "OK", "Cancelar", "Escape", "close"
        DialogButton expected;
    } cases[] = {{"OK", DialogButton::Ok},
                 {"Cancelar", DialogButton::Cancel},
                 {"Escape", DialogButton::Cancel},
                 {"close", DialogButton::None}};
    // Escape counts as Cancel, but closing the window reports no button at all. The typed text
    // comes back in all four rounds.
    for (const Case& c : cases) {
        QString startText;
        onModal([&](QWidget* w) {
            EXPECT_EQ(w, &dlg);
            EXPECT_EQ(w->windowTitle(), "Senha");
            auto* field = w->findChild<QLineEdit*>("Password");
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            startText = field->text();
            QTest::keyClicks(field, "Ab12");
            if (c.how == "Escape")
                QTest::keyClick(w, Qt::Key_Escape);
            else if (c.how == "close")
                w->close();
            else
                buttonCaptioned(w, c.how)->click();
        });
        zv::DialogAnswer a = dialogs::password(QStringLiteral("Senha de um administrador para abrir a gaveta"));
        EXPECT_EQ(startText, "") << "the field is emptied at each showing";
        EXPECT_EQ(a.button, c.expected) << c.how.toStdString();
        EXPECT_EQ(a.text, "Ab12");
    }
    // The dialog is a local and is destroyed on return, so the global pointer must let go of it
    // first.
    PasswordDlg = nullptr;
}

TEST_F(RealDialogs, OnScreenKeyboardTypesIntoThePasswordField) {
    onModal([&](QWidget* w) {
        auto* kb = w->findChild<zv::TouchKeyboard*>();
        ASSERT_NE(kb, nullptr);
        // The first Maiúsc. makes the Ç a capital and the second switches back, so "A" types a
        // small a though its key is still found by the capital. Apagar removes the 1, which leaves
        // "Ça9 @".
        for (const char* k : {"Maiúsc.", "Ç", "Maiúsc.", "A", "1", "Apagar", "9", "Espaço", "@"})
            kb->key(QString::fromUtf8(k))->click();
        // Checked while the window is still open, before Enter closes it.
        EXPECT_EQ(w->findChild<QLineEdit*>("Password")->text(), QString::fromUtf8("Ça9 @"));
        kb->key("Enter")->click();  // the default button: OK
    });
    zv::DialogAnswer a = dialogs::password(QStringLiteral("Senha de um administrador para abrir a gaveta"));
    EXPECT_EQ(a.button, DialogButton::Ok);
    EXPECT_EQ(a.text, QString::fromUtf8("Ça9 @"));
}

}  // namespace
