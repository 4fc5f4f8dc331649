// The one dialog service: every message box, question, input box and password
// prompt of the program goes through these functions, so that the buttons are
// the same Portuguese ones everywhere and tests can script the answers
// (platform/dialog_script.h) instead of real windows.
//
//   zv::dialogs::warning("Caixa não aberto");
//   if (!zv::dialogs::confirm("Imprimir as fichas?")) ...;            // Sim / Não
//   if (zv::dialogs::ask(zv::DialogKind::Confirmation, "Deseja CPF/CNPJ na nota?", {},
//                        zv::DialogButtons::YesNo) == zv::DialogButton::Yes) ...;
//   QString obs = zv::dialogs::input("Obs.", "Digite a observação para a venda", current);
//   QString mesa = zv::dialogs::input("Mesa", "Digite o número da mesa", {}, zv::InputKeys::Number);
//   std::optional<Currency> v = zv::dialogs::amount("Valor", "Digite o valor da retirada", {}, "O valor da retirada");
//   zv::DialogAnswer pw = zv::dialogs::password();                    // "Senha"
//
// Contract:
//   - input(): OK gives the text typed; Cancel (or closing the box) gives the
//     default text back, exactly as it was passed.
//   - password(): reports the button that closed it (Ok, Cancel; None for
//     the window's close box) and the text typed, whichever button it was.
//     The field starts empty each time.
//   - input() shows on-screen keys under its field (a touch counter has no
//     keyboard): the whole keyboard for a text, the numeric pad for a number
//     or an amount.
//   - amount(): the text must read as an amount (readTypedAmount,
//     platform/core/typed_amount.h), and pass the caller's own check; one
//     that does not is refused with its message and the box asked again
//     with what was typed, before anything is written; a proposal it would
//     refuse ("-5,00") is not shown.
//   - An empty title is shown as the program's name.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/core/currency.h"

class QLineEdit;

namespace zv {

enum class DialogKind {
    Plain,  // no icon
    Information,
    Warning,
    Error,
    Confirmation,  // a question
    Input,         // input box: prompt, a text field and a default text
    Password,      // password prompt, masked field
    Choice,        // a list to choose one entry from (a printer ...)
};

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel };

// The on-screen keys of an input box: the whole keyboard, or the numeric pad.
enum class InputKeys { Text, Number };

// The button that closed a dialog; None when it was closed otherwise.
enum class DialogButton { None, Ok, Cancel, Yes, No };

struct DialogRequest {
    DialogKind kind = DialogKind::Information;
    QString title;
    QString text;  // the message, or the prompt of an input or password box
    DialogButtons buttons = DialogButtons::Ok;
    DialogButton defaultButton = DialogButton::None;  // None: the first button
    QString defaultText;                              // input box only; a choice: the entry selected first
    QStringList choices;                              // choice only: the entries, in order
    InputKeys keys = InputKeys::Text;                 // input box only
};

struct DialogAnswer {
    DialogButton button = DialogButton::None;
    QString text;  // input and password boxes: the field's text when closed; a choice: the entry chosen
    bool accepted() const { return button == DialogButton::Ok || button == DialogButton::Yes; }
};

// What shows the dialogs: real windows, or a script in tests.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual DialogAnswer show(const DialogRequest& request) = 0;
};

// Installs `backend` (not owned) and returns the previous one; nullptr puts
// the real windows back.
DialogBackend* setDialogBackend(DialogBackend* backend);
DialogBackend& dialogBackend();

// Portuguese caption of a button: "OK", "Cancelar", "Sim", "Não".
QString buttonCaption(DialogButton button);
// The buttons of a set, in the order they are shown.
QList<DialogButton> buttonsOf(DialogButtons buttons);
// The title shown for `title` (the program's name when empty).
QString dialogTitle(const QString& title);

namespace dialogs {

// Message boxes with one "OK" button.
void message(const QString& text, const QString& title = {});  // no icon
void information(const QString& text, const QString& title = {});
void warning(const QString& text, const QString& title = {});
void error(const QString& text, const QString& title = {});

// A question; returns the button pressed (None when closed otherwise).
DialogButton ask(DialogKind kind, const QString& text, const QString& title = {},
                 DialogButtons buttons = DialogButtons::OkCancel,
                 DialogButton defaultButton = DialogButton::None);
// A confirmation with OK/Cancelar (or another set): true on OK or Sim. A
// question (a text with "?", asked as a confirmation or a warning) with
// OK/Cancelar shows "Sim" and "Não" for them.
bool confirm(const QString& text, const QString& title = {}, DialogButtons buttons = DialogButtons::OkCancel);

// Input box: the text typed on OK, `defaultText` on Cancel.
QString input(const QString& title, const QString& prompt, const QString& defaultText = {},
              InputKeys keys = InputKeys::Text);
// Input box that also tells which button closed it.
DialogAnswer inputAnswer(const QString& title, const QString& prompt, const QString& defaultText = {},
                         InputKeys keys = InputKeys::Text);
// An amount of money in an input box with the numeric pad: asked until the
// text reads as an amount or the box is cancelled (nullopt). `what` opens
// the refusal ("O valor da retirada" → "O valor da retirada não pode ser
// negativo."); an amount past R$ 999.999,99 is refused as past the limit.
// `check`, when given, holds the amount read to the caller's rules: the
// refusal it answers (empty: none) is shown and the box asked again with
// what was typed, as for a text that is no amount.
std::optional<Currency> amount(const QString& title, const QString& prompt, const QString& defaultText,
                               const QString& what, const std::function<QString(Currency)>& check = {});
// Whether the amount typed in `box` is in whole cents: a fraction of a cent
// ("0,004") is refused, `what` opening the refusal, and the box is given
// back with its text selected to be typed again (false). Any other text is
// left to the box's own reading.
bool wholeCentsIn(QLineEdit* box, const QString& what);

// A list to choose from ("OK" and "Cancelar"): on OK the entry chosen is
// the answer's text; `current` is selected first (the first entry when it
// is not one of them).
DialogAnswer choose(const QString& title, const QString& prompt, const QStringList& choices,
                    const QString& current = {});

// The password dialog (caption "Senha"): `prompt` says whose password it
// wants and what for ("Senha de um administrador para abrir a gaveta").
DialogAnswer password(const QString& prompt);

}  // namespace dialogs
}  // namespace zv
