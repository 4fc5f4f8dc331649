/*
 * Stands in for the dialog windows by registering itself as the backend and matching each request
 * against the front of a queue. show() lets acknowledged OK-only messages through first, then
 * takes one entry and tests its text and its button before using it. A mismatch goes through
 * fail() and gives a None answer. Each request is recorded with the answer it got, whether or not
 * an entry fitted.
 */
#include "platform/dialog_script.h"

#include <QtGlobal>

namespace zv {
namespace {

QString kindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::Plain:
            return QStringLiteral("Mensagem");
        case DialogKind::Information:
            return QStringLiteral("Informação");
        case DialogKind::Warning:
            return QStringLiteral("Aviso");
        case DialogKind::Error:
            return QStringLiteral("Erro");
        case DialogKind::Confirmation:
            return QStringLiteral("Confirmação");
        case DialogKind::Input:
            return QStringLiteral("Caixa de entrada");
        case DialogKind::Password:
            return QStringLiteral("Senha");
        case DialogKind::Choice:
            return QStringLiteral("Escolha");
    }
    return QString();
}

bool isMessageWithOkOnly(const DialogRequest& r) {
    return r.kind != DialogKind::Input && r.kind != DialogKind::Password && r.kind != DialogKind::Choice &&
           r.buttons == DialogButtons::Ok;
}

}  // namespace

// Scripts nest: the destructor puts back the backend found here, so they must be destroyed in the
// reverse order of their creation.
DialogScript::DialogScript() { previous_ = setDialogBackend(this); }

DialogScript::~DialogScript() { setDialogBackend(previous_); }

DialogScript& DialogScript::answer(DialogButton button, const QString& expect) {
    // The false marks that no text was typed, so show() gives an input box its default text rather
    // than an empty one.
    queue_.append({{button, {}}, expect, false});
    return *this;
}

DialogScript& DialogScript::answerText(const QString& text, DialogButton button, const QString& expect) {
    queue_.append({{button, text}, expect, true});
    return *this;
}

DialogScript& DialogScript::acknowledgeMessages(bool on) {
    acknowledge_ = on;
    return *this;
}

QStringList DialogScript::pendingExpected() const {
    QStringList out;
    for (const Scripted& s : queue_) out << (s.expect.isEmpty() ? QStringLiteral("(qualquer)") : s.expect);
    return out;
}

QStringList DialogScript::texts() const {
    QStringList out;
    for (const ShownDialog& s : shown_) out << s.request.text;
    return out;
}

QString DialogScript::describe(const DialogRequest& r) {
    QString d = kindName(r.kind);
    if (!r.title.isEmpty()) d += QStringLiteral(" \"%1\"").arg(r.title);
    return d + QStringLiteral(": \"%1\"").arg(r.text);
}

void DialogScript::fail(const QString& why) {
    failures_ << why;
    if (onFailure_)
        onFailure_(why);
    else
        qWarning("%s", qPrintable(why));
}

DialogAnswer DialogScript::show(const DialogRequest& r) {
    ShownDialog s{r, {}, true};
    if (acknowledge_ && isMessageWithOkOnly(r)) {
        s.answer = {DialogButton::Ok, {}};
    } else if (queue_.isEmpty()) {
        s.scripted = false;
        s.answer = {DialogButton::None, r.defaultText};
        fail(QStringLiteral("Diálogo sem resposta no roteiro: ") + describe(r));
    } else {
        // The entry is used up even when it does not fit. With "A" and "B" queued, a dialog "B"
        // coming first takes "A" and fails, and a later dialog "A" then meets "B" and fails too.
        Scripted next = queue_.takeFirst();
        const bool textFits =
            next.expect.isEmpty() || r.text.contains(next.expect) || r.title.contains(next.expect);
        const bool isBox =
            r.kind == DialogKind::Input || r.kind == DialogKind::Password || r.kind == DialogKind::Choice;
        // None fits any dialog, as it stands for closing without a button. A question with
        // OK/Cancelar needs Ok here, not Yes, although its window shows "Sim".
        const bool buttonFits =
            next.answer.button == DialogButton::None || buttonsOf(r.buttons).contains(next.answer.button);
        if (!textFits) {
            s.scripted = false;
            s.answer = {DialogButton::None, r.defaultText};
            fail(QStringLiteral("Diálogo diferente do esperado (\"%1\"): ").arg(next.expect) + describe(r));
        } else if (!buttonFits) {
            s.scripted = false;
            s.answer = {DialogButton::None, r.defaultText};
            fail(QStringLiteral("O roteiro responde \"%1\", botão que o diálogo não tem: ")
                     .arg(buttonCaption(next.answer.button)) +
                 describe(r));
        } else {
            s.answer = next.answer;
            // A message box has no field, so text scripted for it is dropped.
            if (!isBox) s.answer.text.clear();
            if (isBox && !next.hasText)
                s.answer.text = r.kind != DialogKind::Password ? r.defaultText : QString();
        }
    }
    shown_.append(s);
    return s.answer;
}

}  // namespace zv
