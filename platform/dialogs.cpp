/*
 * Turns dialog requests into modal Qt windows, or hands them to another backend when one is
 * installed. The functions in the dialogs namespace fill a DialogRequest and pass it to
 * dialogBackend().show(), which by default reaches WidgetDialogs and there the box for the
 * request's kind. Each box blocks in exec() until it closes and gives back a DialogAnswer.
 * inputAnswer() and choose() then adjust that answer, so their callers can rely on its text
 * whichever backend gave it. The installed backend is a bare pointer, so it must stay alive until
 * it is replaced.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "platform/password_dialog.h"
#include "platform/plain_text.h"
#include "platform/touch_keyboard.h"

namespace zv {
namespace {

constexpr int kTouchButtonWidth = 110;
// Also the minimum height of the input box's text field.
constexpr int kTouchButtonHeight = 44;

// The modal window is tried first, so that a dialog opened from another dialog sits on top of it.
// With no active window the result is null and the dialog has no parent.
QWidget* dialogParent() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    return w;
}

QPushButton* addTouchButton(QDialogButtonBox* box, DialogButton b, QDialogButtonBox::ButtonRole role) {
    QPushButton* p = box->addButton(buttonCaption(b), role);
    p->setMinimumSize(kTouchButtonWidth, kTouchButtonHeight);
    return p;
}

// The input box: caption, prompt, one text field with the default text
// selected, the on-screen keys (the keyboard, or the numeric pad for a
// number), "OK" and "Cancelar".
DialogAnswer showInputBox(const DialogRequest& r) {
    // The dialog lives on the stack and owns the widgets created below, which go with it on
    // return.
    QDialog dlg(dialogParent());
    dlg.setObjectName("InputBox");
    dlg.setWindowTitle(dialogTitle(r.title));
    dlg.setMinimumWidth(420);
    auto* layout = new QVBoxLayout(&dlg);
    auto* prompt = new QLabel(r.text, &dlg);
    prompt->setObjectName("Prompt");
    showAsPlainText(prompt);
    prompt->setWordWrap(true);
    auto* edit = new QLineEdit(r.defaultText, &dlg);
    edit->setObjectName("Edit");
    edit->setMinimumHeight(kTouchButtonHeight);
    // With the whole text selected, the first character typed on a keyboard replaces the proposal.
    edit->selectAll();
    auto* keys = new TouchKeyboard(&dlg);
    keys->setObjectName("Teclado");
    keys->setKeyboardLayout(r.keys == InputKeys::Number ? TouchKeyboard::Layout::Numeric
                                                        : TouchKeyboard::Layout::Standard);
    keys->setTarget(edit);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* ok = addTouchButton(buttons, DialogButton::Ok, QDialogButtonBox::AcceptRole);
    ok->setObjectName("OK");
    ok->setDefault(true);
    addTouchButton(buttons, DialogButton::Cancel, QDialogButtonBox::RejectRole)->setObjectName("Cancelar");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(keys);
    layout->addWidget(buttons);
    edit->setFocus();
    if (dlg.exec() == QDialog::Accepted) return {DialogButton::Ok, edit->text()};
    // Escape and the window's close box also end in reject(), so they are reported as Cancel and
    // not as None.
    return {DialogButton::Cancel, r.defaultText};
}

// The choice box: caption, prompt, the entries as a list (touch-sized rows),
// "OK" and "Cancelar". A double tap on an entry is OK.
DialogAnswer showChoiceBox(const DialogRequest& r) {
    QDialog dlg(dialogParent());
    dlg.setObjectName("ChoiceBox");
    dlg.setWindowTitle(dialogTitle(r.title));
    dlg.setMinimumWidth(420);
    auto* layout = new QVBoxLayout(&dlg);
    auto* prompt = new QLabel(r.text, &dlg);
    showAsPlainText(prompt);
    prompt->setWordWrap(true);
    auto* list = new QListWidget(&dlg);
    list->setObjectName("Choices");
    list->setStyleSheet(QStringLiteral("QListWidget::item { min-height: 40px; }"));
    list->addItems(r.choices);
    const int current = r.choices.indexOf(r.defaultText);
    // A default that is not among the entries selects the first row. With no entries at all,
    // nothing becomes current.
    list->setCurrentRow(current < 0 ? 0 : current);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* ok = addTouchButton(buttons, DialogButton::Ok, QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    addTouchButton(buttons, DialogButton::Cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(prompt);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // The test for a current item covers an empty list: OK is then reported as Cancel, so an Ok
    // from this box comes with an entry that was in the list.
    if (dlg.exec() == QDialog::Accepted && list->currentItem())
        return {DialogButton::Ok, list->currentItem()->text()};
    return {DialogButton::Cancel, {}};
}

DialogAnswer showPasswordBox(const DialogRequest& r) {
    // The instance made at start-up when there is one; otherwise one for this use.
    QPointer<TPasswordDlg> dlg = PasswordDlg.get();
    // Filled only when the dialog is made for this call, and destroys it on return; the start-up
    // instance is left alive for the next prompt.
    std::unique_ptr<TPasswordDlg> own;
    if (!dlg) {
        own = std::make_unique<TPasswordDlg>(dialogParent());
        dlg = own.get();
    }
    dlg->setWindowTitle(dialogTitle(r.title));
    dlg->setPrompt(r.text);
    dlg->exec();
    // The text comes back after Cancel as well, so the caller must look at the button before using
    // it.
    return {dlg->closedBy(), dlg->password()};
}

DialogAnswer showMessageBox(const DialogRequest& r) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (r.kind) {
        case DialogKind::Information:
            icon = QMessageBox::Information;
            break;
        case DialogKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case DialogKind::Error:
            icon = QMessageBox::Critical;
            break;
        case DialogKind::Confirmation:
            icon = QMessageBox::Question;
            break;
        default:
            break;
    }
    QMessageBox box(icon, dialogTitle(r.title), QString(), QMessageBox::NoButton, dialogParent());
    // Messages carry outside text (a SEFAZ reason, a customer's name): never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    QList<DialogButton> order = buttonsOf(r.buttons);
    // A question asked with OK/Cancelar (a confirmation, or a warning that
    // asks) is answered "Sim" or "Não" on the screen; the caller still hears
    // OK or Cancelar.
    const bool question = r.buttons == DialogButtons::OkCancel && r.kind != DialogKind::Error &&
                          r.text.contains(QLatin1Char('?'));
    // Runs parallel to `order`: the same index means the same button in both. The default button,
    // the escape button and the answer are all found through that index, so the two lists must be
    // filled together.
    QList<QPushButton*> pushes;
    for (DialogButton b : order) {
        QMessageBox::ButtonRole role = b == DialogButton::Ok || b == DialogButton::Yes
                                           ? QMessageBox::AcceptRole
                                       : b == DialogButton::No ? QMessageBox::NoRole
                                                               : QMessageBox::RejectRole;
        // Only the caption changes; the role and the answer still come from b. For "Imprimir as
        // fichas?" with OK/Cancelar the buttons read "Sim" and "Não", and a click on "Não" is
        // index 1, which is answered as Cancel.
        const DialogButton shown = !question             ? b
                                   : b == DialogButton::Ok ? DialogButton::Yes
                                                           : DialogButton::No;
        QPushButton* p = box.addButton(buttonCaption(shown), role);
        p->setMinimumSize(kTouchButtonWidth, kTouchButtonHeight);
        pushes.append(p);
    }
    // None, or a button the set does not have, gives -1 and so the first button. For YesNo, a
    // default of No gives index 1.
    int def = order.indexOf(r.defaultButton);
    box.setDefaultButton(pushes.at(def < 0 ? 0 : def));
    // Escape and the close box: Cancelar when there is one, else Não, else OK.
    int esc = order.indexOf(DialogButton::Cancel);
    if (esc < 0) esc = order.indexOf(DialogButton::No);
    if (esc < 0) esc = 0;
    // The index is 2 for YesNoCancel, 1 for YesNo and OkCancel, and 0 for OK alone.
    box.setEscapeButton(pushes.at(esc));
    box.exec();
    // Qt counts Escape as a click on the escape button, so it maps to a real answer. None is left
    // for a box that closed without any of its buttons.
    int clicked = pushes.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return {clicked < 0 ? DialogButton::None : order.at(clicked), {}};
}

// The backend used while no other is installed. It keeps no state between calls, so a dialog may
// open another one while its own show() is still waiting.
class WidgetDialogs : public DialogBackend {
public:
    DialogAnswer show(const DialogRequest& r) override {
        switch (r.kind) {
            case DialogKind::Input:
                return showInputBox(r);
            case DialogKind::Password:
                return showPasswordBox(r);
            case DialogKind::Choice:
                return showChoiceBox(r);
            // All the kinds without a field or a list share the message box, which differs between
            // them in its icon and in whether OK/Cancelar can turn into "Sim" and "Não".
            default:
                return showMessageBox(r);
        }
    }
};

// The pointer is a local static, so it is set up before its first use even when that comes from
// the constructor of a static object. It is returned by reference so that setDialogBackend() can
// assign to it.
DialogBackend*& installed() {
    static DialogBackend* b = nullptr;
    return b;
}

}  // namespace

// The result is nullptr when nothing was installed; passing it back later brings the widgets back,
// so a caller can restore it without a special case.
DialogBackend* setDialogBackend(DialogBackend* backend) {
    DialogBackend* previous = installed();
    installed() = backend;
    return previous;
}

DialogBackend& dialogBackend() {
    static WidgetDialogs widgets;
    return installed() ? *installed() : widgets;
}

QString buttonCaption(DialogButton button) {
    switch (button) {
        case DialogButton::Ok:
            return QStringLiteral("OK");
        case DialogButton::Cancel:
            return QStringLiteral("Cancelar");
        case DialogButton::Yes:
            return QStringLiteral("Sim");
        case DialogButton::No:
            return QStringLiteral("Não");
        case DialogButton::None:
            break;
    }
    return QString();
}

// The order matters: the first button is the default when the request names none, and
// showMessageBox() finds its answers by position. DialogScript checks its scripted buttons against
// the same list.
QList<DialogButton> buttonsOf(DialogButtons buttons) {
    switch (buttons) {
        case DialogButtons::Ok:
            return {DialogButton::Ok};
        case DialogButtons::OkCancel:
            return {DialogButton::Ok, DialogButton::Cancel};
        case DialogButtons::YesNo:
            return {DialogButton::Yes, DialogButton::No};
        case DialogButtons::YesNoCancel:
            return {DialogButton::Yes, DialogButton::No, DialogButton::Cancel};
    }
    // A value outside the enum still gives one button, since showMessageBox() takes element 0 as
    // its fallback and needs a list that is not empty.
    return {DialogButton::Ok};
}

QString dialogTitle(const QString& title) {
    if (!title.isEmpty()) return title;
    QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("Zovar") : app;
}

namespace dialogs {
namespace {
// The request keeps its default of a single OK button and the answer is dropped. These are the
// boxes that a script with acknowledgeMessages() on answers without using its queue.
void note(DialogKind kind, const QString& text, const QString& title) {
    DialogRequest r;
    r.kind = kind;
    r.title = title;
    r.text = text;
    dialogBackend().show(r);
}
}  // namespace

void message(const QString& text, const QString& title) { note(DialogKind::Plain, text, title); }
void information(const QString& text, const QString& title) { note(DialogKind::Information, text, title); }
void warning(const QString& text, const QString& title) { note(DialogKind::Warning, text, title); }
void error(const QString& text, const QString& title) { note(DialogKind::Error, text, title); }

// Returns the button of the set that was asked for, not the caption on the screen: with
// OK/Cancelar a "Sim" comes back as Ok, so a test against Yes works only with the YesNo sets.
DialogButton ask(DialogKind kind, const QString& text, const QString& title, DialogButtons buttons,
                 DialogButton defaultButton) {
    DialogRequest r;
    r.kind = kind;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return dialogBackend().show(r).button;
}

// Cancel, No and None all count as a refusal, so closing the box never confirms. No default button
// is passed on, so the affirmative one, first in its set, is the default.
bool confirm(const QString& text, const QString& title, DialogButtons buttons) {
    DialogButton b = ask(DialogKind::Confirmation, text, title, buttons);
    return b == DialogButton::Ok || b == DialogButton::Yes;
}

DialogAnswer inputAnswer(const QString& title, const QString& prompt, const QString& defaultText,
                         InputKeys keys) {
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.title = title;
    r.text = prompt;
    r.buttons = DialogButtons::OkCancel;
    r.defaultText = defaultText;
    r.keys = keys;
    DialogAnswer a = dialogBackend().show(r);
    // Whatever text the backend left is replaced unless the button was Ok. A script that types "7"
    // and then cancels, with a default of "1", gives "1".
    if (a.button != DialogButton::Ok) a.text = defaultText;
    return a;
}

DialogAnswer choose(const QString& title, const QString& prompt, const QStringList& choices,
                    const QString& current) {
    DialogRequest r;
    r.kind = DialogKind::Choice;
    r.title = title;
    r.text = prompt;
    r.buttons = DialogButtons::OkCancel;
    r.choices = choices;
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    r.defaultText = choices.contains(current) ? current : choices.value(0);
    DialogAnswer a = dialogBackend().show(r);
    // The button is left as it was, so an Ok answer naming something outside the list reaches the
    // caller as Ok with an empty text.
    if (a.button != DialogButton::Ok || !choices.contains(a.text)) a.text.clear();
    return a;
}

// Cancel and an OK on the unchanged default give the same result here; a caller that must tell
// them apart needs inputAnswer().
QString input(const QString& title, const QString& prompt, const QString& defaultText, InputKeys keys) {
    return inputAnswer(title, prompt, defaultText, keys).text;
}

DialogAnswer password(const QString& prompt) {
    DialogRequest r;
    r.kind = DialogKind::Password;
    r.title = QStringLiteral("Senha");
    r.text = prompt;
    r.buttons = DialogButtons::OkCancel;
    return dialogBackend().show(r);
}

}  // namespace dialogs
}  // namespace zv
